/*
 * Draws a menu image as one textured quad, or as two during a UV cross-fade, and loads, copies and
 * reads the values behind it. A draw copies the fields into a DrawValues, lets modifiers and then
 * animators change that copy, and hands it to DrawQuad, which places, clips, culls, colours and
 * submits it. The fields stay untouched by a draw, so each frame starts again from the same
 * values. An image with a tiled texture hash takes the tile path, where UVs are relative to the
 * tile until just before submission; the others use a quad shared between images. Textures are
 * identified by full name, so loading, copying and reading all go through SetTexture.
 */
#include "kelto/independent/guimenu/kelto_guimenu_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_tiledtexture_management.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"

namespace
{
const char GUI_TEXTURE_FOLDER[] = "\\GUI\\";
const u32 TEXTURE_NAME_BUFFER = 256;

// Shared by every image's RenderTexture (images draw one at a time, on the main thread).
Kelto_Primitive_Render_Quad s_xImageQuad;

void IgnoreOutput(const Kelto_UnicodeChar*)
{
}

u32 AlphaByte(u32 uARGB)
{
    return uARGB >> 24;
}
// The alpha must already fit in a byte, since higher bits are shifted out: 256 would turn into
// alpha 0.
u32 WithAlpha(u32 uARGB, u32 uAlpha)
{
    return (uARGB & 0x00FFFFFFu) | (uAlpha << 24);
}
// The alpha byte times the factor, truncated toward zero and kept in a byte.
u32 ScaleAlpha(u32 uARGB, f32 fScale)
{
    f32 f = (f32)AlphaByte(uARGB) * fScale;
    // Written as a negated test so that NaN also becomes 0; converting a NaN or a negative float
    // to u32 is undefined.
    if (!(f > 0.0f))
        f = 0.0f;
    // Without this cap, a scale above 1 could wrap an opaque corner round to a nearly clear one.
    // Below it the fraction is dropped: alpha 255 times 0.5 is 127.5, stored as 127.
    if (f > 255.0f)
        f = 255.0f;
    return WithAlpha(uARGB, (u32)f);
}
// The corner keeps its alpha and takes the colour's red, green and blue.
u32 TakeRGB(u32 uCorner, const Kelto_RGBA& xColour)
{
    return (uCorner & 0xFF000000u) | (xColour.GetARGB(true) & 0x00FFFFFFu);
}

Kelto_GUIMenu_UV_Set UVSet(const Kelto_Vector_2& xTopLeft, const Kelto_Vector_2& xBottomRight)
{
    Kelto_GUIMenu_UV_Set x;
    x.uL = xTopLeft.x;
    x.vT = xTopLeft.y;
    x.uR = xBottomRight.x;
    x.vB = xBottomRight.y;
    return x;
}

// The offset of the owning page's screen size, nothing without a page.
void AddRelativePosition(Kelto_GUIMenu_Root& rxObject, const Kelto_Vector_2& xRelative, f32& rfX, f32& rfY)
{
    Kelto_GUIMenu_Root* pxPage = rxObject.GetMenuPage();
    if (!pxPage)
        return;
    const Kelto_Rect& xPage = pxPage->GetScreenRect();
    // The offset is a fraction of the page, not pixels: (0.5, 0.25) on a page of 1280 by 720 adds
    // 640 and 180.
    rfX += xRelative.x * xPage.GetWidth();
    rfY += xRelative.y * xPage.GetHeight();
}

// Turns UVs relative to the tile into UVs of the whole atlas texture; the rectangle is left, top,
// right, bottom. With a tile spanning u 0.25 to 0.5, an input of 0.5 gives 0.25 + 0.25 * 0.5 =
// 0.375. Nothing is clamped, so input outside 0 to 1 reaches atlas texels beyond the tile.
Kelto_GUIMenu_UV_Set MapIntoTile(const Kelto_GUIMenu_UV_Set& x, const Kelto_TiledTexture& rxTile)
{
    const f32* pf = rxTile.m_afRectangle;
    Kelto_GUIMenu_UV_Set xOut;
    xOut.uL = pf[0] + (pf[2] - pf[0]) * x.uL;
    xOut.uR = pf[0] + (pf[2] - pf[0]) * x.uR;
    xOut.vT = pf[1] + (pf[3] - pf[1]) * x.vT;
    xOut.vB = pf[1] + (pf[3] - pf[1]) * x.vB;
    return xOut;
}

// Moves both ends towards each other whichever is larger, so mirrored UVs shrink too. With an
// amount of 0.01, 0 to 1 becomes 0.01 to 0.99, and 1 to 0 becomes 0.99 to 0.01.
void Inset(f32& rfLow, f32& rfHigh, f32 fAmount)
{
    const f32 fSign = rfHigh - rfLow >= 0.0f ? 1.0f : -1.0f;
    rfLow += fSign * fAmount;
    rfHigh -= fSign * fAmount;
}
} // namespace

// These UVs are in atlas space, ready for an image that draws its texture directly. The hash of
// the tile is not carried along.
Kelto_GUIMenu_ImageSettings::Kelto_GUIMenu_ImageSettings(const Kelto_TiledTexture& rxTile)
    : bSetUVs(true), iTextureIndex(rxTile.m_iTextureIndex)
{
    axUV[0] = Kelto_Vector_2(rxTile.m_afRectangle[0], rxTile.m_afRectangle[1]);
    axUV[1] = Kelto_Vector_2(rxTile.m_afRectangle[2], rxTile.m_afRectangle[3]);
}

void ApplyImageSettings(const Kelto_GUIMenu_ImageSettings& rxSettings)
{
    Kelto_GUIMenu_Root* pxObject = Kelto_GUIMenu_Root::GetCurrentCommandObject();
    // The exact type test is what makes the static_cast below valid.
    if (!pxObject || pxObject->GetType() != KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE)
        return;
    Kelto_GUIMenu_Element_Image* pxImage = static_cast<Kelto_GUIMenu_Element_Image*>(pxObject);
    // Only KEEP_TEXTURE (-2) leaves the index alone; -1 is passed on and means no texture. The
    // image's tiled texture hash is not changed by any setting, so an image that has one goes on
    // drawing its tile.
    if (rxSettings.iTextureIndex != Kelto_GUIMenu_ImageSettings::KEEP_TEXTURE)
        pxImage->SetTextureIndex(rxSettings.iTextureIndex);
    if (rxSettings.bSetUVs)
    {
        pxImage->SetUV(0, rxSettings.axUV[0]);
        pxImage->SetUV(1, rxSettings.axUV[1]);
    }
    // The settings hold a corner and a size, while the rectangle wants two corners, hence the
    // sums.
    if (rxSettings.bSetRectangle)
        pxImage->SetRect(Kelto_Rect(rxSettings.fX, rxSettings.fY, rxSettings.fX + rxSettings.xSize.x,
                                    rxSettings.fY + rxSettings.xSize.y));
    if (rxSettings.bSetColour)
        pxImage->SetColour(&rxSettings.xColour);
}

Kelto_GUIMenu_Element_Image::Kelto_GUIMenu_Element_Image()
{
    SetType(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE);
    // On from the start, so a size changed by a modifier or animator grows or shrinks about the
    // pivot instead of the top-left corner (see DrawQuad).
    SetFlag(FLAG_KEEP_PIVOT, true);
}

Kelto_GUIMenu_Element_Image::~Kelto_GUIMenu_Element_Image() = default;

Kelto_Vector_2 Kelto_GUIMenu_Element_Image::GetUV(u32 uIndex) const
{
    // The bounds test stands outside the assert, so a bad index never reaches the array even where
    // the assert does not halt.
    if (uIndex >= KELTO_GUIMENU_MAX_UVLIST_SIZE)
    {
        KELTO_ASSERT(uIndex < KELTO_GUIMENU_MAX_UVLIST_SIZE, "Kelto_GUIMenu_Element_Image::GetUV - uIndex >= MAX_UVLIST_SIZE");
        return Kelto_Vector_2(0.0f, 0.0f);
    }
    return m_axUVs[uIndex];
}

void Kelto_GUIMenu_Element_Image::SetUV(u32 uIndex, f32 fU, f32 fV)
{
    if (uIndex >= KELTO_GUIMENU_MAX_UVLIST_SIZE)
    {
        KELTO_ASSERT(uIndex < KELTO_GUIMENU_MAX_UVLIST_SIZE, "Kelto_GUIMenu_Element_Image::SetUV - uIndex >= MAX_UVLIST_SIZE");
        return;
    }
    m_axUVs[uIndex] = Kelto_Vector_2(fU, fV);
}

// Looks the texture up by the hash of its full name first and loads it into the current group only
// when that finds nothing. If loading fails too, the index stays -1 but name and hash are still
// stored, so a later copy of this image tries the name again.
void Kelto_GUIMenu_Element_Image::SetTexture(const char* szName, bool bNoFolderPrefix)
{
    if (!szName || !szName[0])
    {
        m_iTextureIndex = -1;
        m_xTextureName = szName ? szName : "";
        m_uTextureNameHash = 0;
        return;
    }
    Kelto_String xFullName;
    if (bNoFolderPrefix)
        xFullName = szName;
    else
    {
        // Room for the folder, a name of up to 256 characters and the terminator; snprintf cuts a
        // longer name short instead of overrunning.
        char acName[TEXTURE_NAME_BUFFER + sizeof(GUI_TEXTURE_FOLDER)];
        std::snprintf(acName, sizeof(acName), "%s%s", GUI_TEXTURE_FOLDER, szName);
        xFullName = acName;
    }
    m_iTextureIndex = Kelto_Texture_Management::GetTextureIndex(Kelto_GetHashID_NoExtension(xFullName.GetString()));
    if (m_iTextureIndex == -1)
    {
        bool bIsNew = false;
        m_iTextureIndex = Kelto_Texture_Management::LoadTexture(xFullName.GetString(),
                                                                Kelto_Texture_Management::GetCurrentGroup(), bIsNew);
        // Flags are set only on a texture loaded by this call. One that was already present keeps
        // its flags, because other users may share it.
        if (m_iTextureIndex != -1)
            Kelto_Texture_Management::SetTextureFlags(m_iTextureIndex, m_bTextureFlagsChoice ? TEXTURE_FLAGS_CHOSEN
                                                                                             : TEXTURE_FLAGS_DEFAULT);
    }
    // The stored name includes the folder, so anything that feeds it back into SetTexture must
    // pass bNoFolderPrefix as true or the folder would be added twice.
    m_xTextureName = xFullName;
    m_uTextureNameHash = Kelto_GetHashID_NoExtension(xFullName.GetString());
}

Kelto_CommandConsole::OutputHook Kelto_GUIMenu_Element_Image::GetCommandOutputCallback() const
{
    return &IgnoreOutput;
}

void Kelto_GUIMenu_Element_Image::CopyImageValues(const Kelto_GUIMenu_Element_Image& rx)
{
    // The texture is found again from the source's full name, so an index put on the source with
    // SetTextureIndex does not carry over.
    SetTexture(rx.m_xTextureName.GetString(), true);
    m_axUVs[0] = rx.m_axUVs[0];
    m_axUVs[1] = rx.m_axUVs[1];
    m_fRotation = rx.m_fRotation;
    m_uTiledTextureHash = rx.m_uTiledTextureHash;
    for (u32 u = 0; u < 4; ++u)
        m_auCornerColours[u] = rx.m_auCornerColours[u];
}

void Kelto_GUIMenu_Element_Image::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Element_Base::Copy(pxSource);
    // The base part is copied whatever the source is; image values follow only from an object of
    // the same type, which also keeps the cast valid.
    if (!pxSource || pxSource == this || pxSource->GetType() != GetType())
        return;
    CopyImageValues(*static_cast<const Kelto_GUIMenu_Element_Image*>(pxSource));
}

void Kelto_GUIMenu_Element_Image::CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart)
{
    Kelto_GUIMenu_Element_Base::CopyPart(pxSource, ePart);
    if (!pxSource || pxSource == this || pxSource->GetType() != KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE ||
        ePart != COPY_PART_COLOUR)
        return;
    CopyImageValues(*static_cast<const Kelto_GUIMenu_Element_Image*>(pxSource));
}

// Reads the fields in their stored order, with the version deciding which are present; fields
// absent from an older version keep the values they had. A failed read returns false at once and
// leaves what was read so far in place.
bool Kelto_GUIMenu_Element_Image::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                      u32 v)
{
    if (!Kelto_GUIMenu_Element_Base::ReadFromChunkStream(rxStream, pxParent, v))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu IMAGE");
    f32 afUVs[4];
    if (!xReader.ReadFloats(afUVs, 4))
        return false;
    m_axUVs[0] = Kelto_Vector_2(afUVs[0], afUVs[1]);
    m_axUVs[1] = Kelto_Vector_2(afUVs[2], afUVs[3]);
    // Must be read before SetTexture runs below, since that call uses the choice when it has to
    // load the texture.
    if (v >= 5)
    {
        u8 uc = 0;
        if (!xReader.ReadByte(uc))
            return false;
        m_bTextureFlagsChoice = uc != 0;
    }
    Kelto_String xName;
    // The hash is read to move past it in the stream; SetTexture then replaces it with one
    // computed from the name, or with 0 for an empty name.
    if (!xReader.ReadU32(m_uTextureNameHash) || !xReader.ReadString(xName))
        return false;
    SetTexture(xName.GetString(), true);
    if (v >= 1)
    {
        if (!xReader.ReadU32(m_uTiledTextureHash))
            return false;
        Kelto_String xTileName;
        // Versions 1 to 4 store the tile's name after its hash. The name is not used, but it has
        // to be consumed or the rotation and colours after it would be read from the wrong place.
        if (v <= 4 && !xReader.ReadString(xTileName))
            return false;
    }
    if (v >= 2 && !xReader.ReadFloat(m_fRotation))
        return false;
    if (v >= 4)
        for (u32& ru : m_auCornerColours)
            if (!xReader.ReadU32(ru))
                return false;
    return Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this);
}

void Kelto_GUIMenu_Element_Image::Render(u32 uState)
{
    // The image's render state is the platform quad hook's, which draws every image quad.
    Kelto_GUIMenu_Element_Base::Render(uState);
}

void Kelto_GUIMenu_Element_Image::Render(u32 uState, const Kelto_Rect& xRect)
{
    if (m_uTiledTextureHash)
        RenderTiledTexture(uState, xRect);
    else
        RenderTexture(uState, xRect);
}

Kelto_GUIMenu_Element_Image::DrawValues Kelto_GUIMenu_Element_Image::StartDrawValues(const Kelto_Rect& xRect) const
{
    DrawValues x;
    x.fX = xRect.x0;
    x.fY = xRect.y0;
    x.fWidth = xRect.x1 - xRect.x0;
    x.fHeight = xRect.y1 - xRect.y0;
    x.xColour = GetColour();
    for (u32 u = 0; u < 4; ++u)
        x.auCorners[u] = m_auCornerColours[u];
    x.eTranslucencyMode = GetTranslucencyMode();
    x.iTextureIndex = m_iTextureIndex;
    // Both sets start equal and the blend starts at 0, so without a UV animation one quad is
    // drawn.
    x.axUVs[0] = x.axUVs[1] = UVSet(m_axUVs[0], m_axUVs[1]);
    x.fRotation = m_fRotation;
    x.fBlend = 0.0f;
    return x;
}

// Applies this image's modifiers in list order, then the animators of the image and of each
// ancestor going outwards. Order matters: positions add up and scales multiply, but a plain
// assignment such as rotation is won by the last one applied, so an ancestor's rotation animator
// overrides the image's own. Absolute widths and heights come from modifiers and are therefore in
// place before an animator scales them.
void Kelto_GUIMenu_Element_Image::ApplyModifiersAndAnimators(u32 uState, DrawValues& rx)
{
    for (u32 u = 0; u < GetModifierCount(); ++u)
    {
        Kelto_GUIMenu_Modifier* pxMod = GetModifier(u);
        if (!pxMod)
        {
            KELTO_ASSERT(pxMod, "modifier count / modifiers out of sync?");
            continue;
        }
        // Modifiers not meant for the current state are passed over and leave the values as they
        // stand.
        if (!pxMod->IsAppliedInState(uState))
            continue;
        switch (pxMod->GetModifyType())
        {
        case KELTO_GUIMENU_MODIFY_TYPE_POSITION:
        {
            const Kelto_Vector_2 x = pxMod->GetVector2Data();
            rx.fX += x.x;
            rx.fY += x.y;
            break;
        }
        case KELTO_GUIMENU_MODIFY_TYPE_COLOUR:
            // Replaces the single colour's alpha as well, so an alpha scale earlier in the list is
            // lost for it. The corners take only red, green and blue and keep their alpha.
            rx.xColour = pxMod->GetColourData();
            for (u32& ruCorner : rx.auCorners)
                ruCorner = TakeRGB(ruCorner, rx.xColour);
            break;
        case KELTO_GUIMENU_MODIFY_TYPE_TRANSLUCENCY_MODE: rx.eTranslucencyMode = (u32)pxMod->GetIntData(); break;
        case KELTO_GUIMENU_MODIFY_TYPE_WIDTH: rx.fWidth = pxMod->GetFloatData(); break;
        case KELTO_GUIMENU_MODIFY_TYPE_HEIGHT: rx.fHeight = pxMod->GetFloatData(); break;
        case KELTO_GUIMENU_MODIFY_TYPE_TEXTURE: rx.iTextureIndex = pxMod->GetTextureIndexData(); break;
        // Only the first set changes; the second is seen only when an animator raises the blend.
        case KELTO_GUIMENU_MODIFY_TYPE_UVS: rx.axUVs[0] = pxMod->GetUVSetData(); break;
        case KELTO_GUIMENU_MODIFY_TYPE_ALPHA_SCALE:
        {
            const f32 f = pxMod->GetFloatData();
            rx.xColour.a *= f;
            for (u32& ruCorner : rx.auCorners)
                ruCorner = ScaleAlpha(ruCorner, f);
            break;
        }
        case KELTO_GUIMENU_MODIFY_TYPE_IMAGE_ROTATE: rx.fRotation = pxMod->GetFloatData(); break;
        case KELTO_GUIMENU_MODIFY_TYPE_RELATIVE_POSITION:
            AddRelativePosition(*this, pxMod->GetVector2Data(), rx.fX, rx.fY);
            break;
        default: KELTO_ASSERT(false, "unhandled modify type"); break;
        }
    }

    for (Kelto_GUIMenu_Root* pxOwner = this; pxOwner; pxOwner = pxOwner->GetParent())
        for (u32 u = 0; u < pxOwner->GetAnimatorCount(); ++u)
        {
            Kelto_GUIMenu_Animator* pxAnim = pxOwner->GetAnimator(u);
            if (!pxAnim)
            {
                KELTO_ASSERT(pxAnim, "shouldn't fail");
                continue;
            }
            if (!pxAnim->IsActive(uState))
            {
                // An inactive animator is rewound at every draw, so it starts from its first frame
                // once its state becomes active.
                pxAnim->SetToFirstFrame();
                continue;
            }
            switch (pxAnim->GetModifierType())
            {
            case KELTO_GUIMENU_MODIFY_TYPE_POSITION:
            {
                const Kelto_Vector_2 x = pxAnim->GetVector2Value();
                rx.fX += x.x;
                rx.fY += x.y;
                break;
            }
            case KELTO_GUIMENU_MODIFY_TYPE_COLOUR:
            {
                const Kelto_RGBA x = pxAnim->GetRGBAValue();
                // Unlike the colour modifier, the animator keeps the current alpha, so alpha
                // scales applied earlier still hold.
                rx.xColour = Kelto_RGBA(x.r, x.g, x.b, rx.xColour.a);
                for (u32& ruCorner : rx.auCorners)
                    ruCorner = TakeRGB(ruCorner, x);
                break;
            }
            case KELTO_GUIMENU_MODIFY_TYPE_UVS:
            {
                f32 fFraction = 0.0f;
                // The blend changes only when the animator reports a cross-fade by returning true;
                // otherwise the second set is never drawn on its account.
                if (pxAnim->GetUVSetValue(rx.axUVs[0], &rx.axUVs[1], &fFraction))
                    rx.fBlend = fFraction;
                break;
            }
            case KELTO_GUIMENU_MODIFY_TYPE_ALPHA_SCALE:
            {
                const f32 f = pxAnim->GetFloatValue();
                rx.xColour.a *= f;
                for (u32& ruCorner : rx.auCorners)
                    ruCorner = ScaleAlpha(ruCorner, f);
                break;
            }
            case KELTO_GUIMENU_MODIFY_TYPE_WIDTH_SCALE: rx.fWidth *= pxAnim->GetFloatValue(); break;
            case KELTO_GUIMENU_MODIFY_TYPE_HEIGHT_SCALE: rx.fHeight *= pxAnim->GetFloatValue(); break;
            case KELTO_GUIMENU_MODIFY_TYPE_IMAGE_ROTATE: rx.fRotation = pxAnim->GetFloatValue(); break;
            case KELTO_GUIMENU_MODIFY_TYPE_RELATIVE_POSITION:
                AddRelativePosition(*this, pxAnim->GetVector2Value(), rx.fX, rx.fY);
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_SIZE_SCALE:
            {
                const Kelto_Vector_2 x = pxAnim->GetVector2Value();
                rx.fWidth *= x.x;
                rx.fHeight *= x.y;
                break;
            }
            // Types without an animated form here, such as the texture, are ignored silently,
            // whereas an unknown modifier type is reported.
            default: break;
            }
        }
}

void Kelto_GUIMenu_Element_Image::RenderTexture(u32 uState, const Kelto_Rect& xRect)
{
    DrawValues x = StartDrawValues(xRect);
    // The size before the pass is kept because DrawQuad needs the difference to hold the pivot
    // still.
    const f32 fWidthBefore = x.fWidth, fHeightBefore = x.fHeight;
    ApplyModifiersAndAnimators(uState, x);
    s_xImageQuad.m_iTexture = x.iTextureIndex;
    DrawQuad(s_xImageQuad, x, fWidthBefore, fHeightBefore, true, nullptr);
}

void Kelto_GUIMenu_Element_Image::RenderTiledTexture(u32 uState, const Kelto_Rect& xRect)
{
    const Kelto_TiledTexture* pxTile =
        m_uTiledTextureHash ? Kelto_TiledTextureManagement::GetTiledTexture(m_uTiledTextureHash) : nullptr;
    if (!pxTile)
        return;
    DrawValues x = StartDrawValues(xRect);
    // Used as a marker: after the pass, any other value means a texture modifier ran. The value -1
    // could not serve, as a modifier may set it to mean no texture.
    x.iTextureIndex = Kelto_GUIMenu_ImageSettings::KEEP_TEXTURE;
    const f32 fWidthBefore = x.fWidth, fHeightBefore = x.fHeight;
    ApplyModifiersAndAnimators(uState, x);
    if (x.iTextureIndex != Kelto_GUIMenu_ImageSettings::KEEP_TEXTURE)
    {
        // A "Texture" modifier draws the image with that texture instead of the tile.
        RenderTexture(uState, xRect);
        // RenderTexture starts from fresh draw values, so the offsets and scales already applied
        // to x are not counted twice.
        return;
    }
    // The half-texel inset divides by the drawn size and by the tile's: with either 0 the
    // UVs would be infinite or NaN, and nothing would show anyway.
    const f32 fTileWidth = pxTile->GetPixelWidth(), fTileHeight = pxTile->GetPixelHeight();
    if (x.fWidth == 0.0f || x.fHeight == 0.0f || fTileWidth == 0.0f || fTileHeight == 0.0f)
        return;
    // Zero when the tile is drawn at its own pixel size, where texels and pixels line up and no
    // inset is wanted. A tile 64 wide drawn 128 wide gives 0.5, so its UVs move in by 0.5 / 64 =
    // 0.0078 at each side, which keeps filtering from picking up neighbouring tiles.
    const f32 fKX = std::fabs(1.0f - fTileWidth / x.fWidth);
    const f32 fKY = std::fabs(1.0f - fTileHeight / x.fHeight);
    for (Kelto_GUIMenu_UV_Set& rxUVs : x.axUVs)
    {
        if (fKX > 0.000001f)
            Inset(rxUVs.uL, rxUVs.uR, 0.5f / fTileWidth);
        if (fKY > 0.000001f)
            Inset(rxUVs.vT, rxUVs.vB, 0.5f / fTileHeight);
    }
    Kelto_Primitive_Render_Quad xQuad;
    xQuad.m_iTexture = pxTile->m_iTextureIndex;
    DrawQuad(xQuad, x, fWidthBefore, fHeightBefore, false, pxTile);
}

void Kelto_GUIMenu_Element_Image::DrawQuad(Kelto_Primitive_Render_Quad& rxQuad, DrawValues& x, f32 fWidthBefore,
                                           f32 fHeightBefore, bool bRotateAlways, const Kelto_TiledTexture* pxTile)
{
    const bool bCorners = IsFlagSet(FLAG_CORNER_COLOURS);
    // The colours before fading are kept, because the second quad fades from them and not from the
    // first quad's result.
    const Kelto_RGBA xPassColour = x.xColour;
    u32 auPassCorners[4];
    for (u32 u = 0; u < 4; ++u)
        auPassCorners[u] = x.auCorners[u];

    // The first quad's colour.
    u32 auCorners[4];
    u32 uColour = 0;
    if (bCorners)
    {
        bool bAllClear = true;
        for (u32 u = 0; u < 4; ++u)
        {
            auCorners[u] = ScaleAlpha(auPassCorners[u], 1.0f - x.fBlend);
            bAllClear = bAllClear && AlphaByte(auCorners[u]) == 0;
        }
        // Clear corners end the draw only without a blend: at a blend of 1 the first quad is fully
        // clear while the second carries the whole image.
        if (x.fBlend <= 0.0f && bAllClear)
            return;
    }
    else
    {
        Kelto_RGBA xColour = xPassColour;
        xColour.a *= 1.0f - x.fBlend;
        // In the other modes a quad with zero alpha is still drawn.
        if ((x.eTranslucencyMode == 1 || x.eTranslucencyMode == 5) && xColour.a <= 0.0f && x.fBlend <= 0.0f)
            return;
        uColour = xColour.GetARGB(true);
    }
    rxQuad.m_iDrawMode = (s32)x.eTranslucencyMode;

    if (IsFlagSet(FLAG_KEEP_PIVOT))
    {
        // Shifts the corner by the pivot's share of the size change. A width going from 100 to 60
        // with pivot 0.5 moves x by 20, so the middle stays put; pivot 0 holds the left edge and
        // pivot 1 the right.
        x.fX += (fWidthBefore - x.fWidth) * GetPivot().x;
        x.fY += (fHeightBefore - x.fHeight) * GetPivot().y;
    }

    Kelto_Rect xClip;
    if (GetParent() && IsClippedToParent() && GetClipRect(xClip))
    {
        const f32 fOldL = x.fX, fOldT = x.fY, fOldR = x.fX + x.fWidth, fOldB = x.fY + x.fHeight;
        // The UVs are cut in proportion to the old size; a quad without width or height has
        // none to cut (and nothing to show).
        if (x.fWidth == 0.0f || x.fHeight == 0.0f)
            return;
        // Both edges are clamped into the clip range, so a quad wholly outside collapses to zero
        // size on the clip's border. The comparisons of opposite edges below then leave its UVs as
        // they are.
        const f32 fL = std::min(std::max(fOldL, xClip.x0), xClip.x1);
        const f32 fR = std::min(std::max(fOldR, xClip.x0), xClip.x1);
        const f32 fT = std::min(std::max(fOldT, xClip.y0), xClip.y1);
        const f32 fB = std::min(std::max(fOldB, xClip.y0), xClip.y1);
        const f32 fSX = (fR - fL) / x.fWidth, fSY = (fB - fT) / x.fHeight;
        x.fX = fL;
        x.fY = fT;
        x.fWidth = fR - fL;
        x.fHeight = fB - fT;
        Kelto_GUIMenu_UV_Set xUVs = x.axUVs[0];
        if (fT > fOldT && fT < fB)
            xUVs.vT = xUVs.vB - (xUVs.vB - xUVs.vT) * fSY;
        if (fB < fOldB && fB > fT)
            xUVs.vB = xUVs.vT + (xUVs.vB - xUVs.vT) * fSY;
        if (fL > fOldL && fL < fR)
            xUVs.uL = xUVs.uR - (xUVs.uR - xUVs.uL) * fSX;
        if (fR < fOldR && fR > fL)
            xUVs.uR = xUVs.uL + (xUVs.uR - xUVs.uL) * fSX;
        x.axUVs[0] = x.axUVs[1] = xUVs;
    }

    rxQuad.SetRectangle(x.fX, x.fY, x.fWidth, x.fHeight);
    // A plain texture takes this path even at rotation 0; a tile keeps the straight rectangle set
    // above unless it is turned.
    if (bRotateAlways || x.fRotation != 0.0f)
    {
        if (IsFlagSet(FLAG_ROTATE_UNIT_SQUARE))
        {
            // Rotates a unit square about the origin and only then stretches it to the quad's size
            // and moves it to the centre. A quad of 200 by 100 turned by a quarter still covers
            // 200 by 100, where the other branch would make it cover 100 by 200.
            rxQuad.SetRotatedRectangle(0.0f, 0.0f, 1.0f, 1.0f, x.fRotation);
            for (u32 u = 0; u < 4; ++u)
            {
                rxQuad.m_afX[u] = rxQuad.m_afX[u] * x.fWidth + x.fX + x.fWidth * 0.5f;
                rxQuad.m_afY[u] = rxQuad.m_afY[u] * x.fHeight + x.fY + x.fHeight * 0.5f;
            }
        }
        else
            rxQuad.SetRotatedRectangle(x.fX + x.fWidth * 0.5f, x.fY + x.fHeight * 0.5f, x.fWidth, x.fHeight,
                                       x.fRotation);
    }

    const f32 fScreenWidth = (f32)Kelto_GUIMenu_System::GetScreenWidth();
    const f32 fScreenHeight = (f32)Kelto_GUIMenu_System::GetScreenHeight();
    // Tested on the final, rotated corners. The quad is dropped only when all four lie beyond the
    // same screen edge; touching the edge does not count, and a quad past two different edges is
    // still submitted.
    bool bAllLeft = true, bAllRight = true, bAllAbove = true, bAllBelow = true;
    for (u32 u = 0; u < 4; ++u)
    {
        bAllLeft = bAllLeft && rxQuad.m_afX[u] < 0.0f;
        bAllRight = bAllRight && rxQuad.m_afX[u] > fScreenWidth;
        bAllAbove = bAllAbove && rxQuad.m_afY[u] < 0.0f;
        bAllBelow = bAllBelow && rxQuad.m_afY[u] > fScreenHeight;
    }
    if (bAllLeft || bAllRight || bAllAbove || bAllBelow)
        return;

    auto SetColours = [&](const u32* puCorners, u32 uSingle) {
        if (bCorners)
            rxQuad.SetCornerColours(puCorners[0], puCorners[1], puCorners[2], puCorners[3]);
        else
        {
            for (u32& ru : rxQuad.m_auColours)
                ru = uSingle;
            // Resets the per-corner mode, since the shared quad may last have drawn an image with
            // corner colours.
            rxQuad.m_ucPerCornerColours = 0;
        }
    };
    auto SetUVs = [&](const Kelto_GUIMenu_UV_Set& xSet) {
        // The mapping comes last, so insets and clipping have worked on UVs relative to the tile.
        const Kelto_GUIMenu_UV_Set xUVs = pxTile ? MapIntoTile(xSet, *pxTile) : xSet;
        rxQuad.SetUVRectangle(xUVs.uL, xUVs.vT, xUVs.uR - xUVs.uL, xUVs.vB - xUVs.vT);
    };
    SetColours(auCorners, uColour);
    SetUVs(x.axUVs[0]);
    rxQuad.Render(true);

    // The second quad goes over the first with the same geometry and the second UV set. With alpha
    // 200 and a blend of 0.25, the first is drawn at 150 and this one at 50.
    if (x.fBlend > 0.0f)
    {
        for (u32 u = 0; u < 4; ++u)
            auCorners[u] = ScaleAlpha(auPassCorners[u], x.fBlend);
        Kelto_RGBA xColour = xPassColour;
        xColour.a *= x.fBlend;
        SetColours(auCorners, xColour.GetARGB(true));
        SetUVs(x.axUVs[1]);
        rxQuad.Render(true);
    }
}
