/*
 * Draws a menu text whose wording and colour are chosen by comparing an integer with a list of
 * entries, and holds font and drawing steps that the text element shares. Update refreshes the
 * integer and keeps the page, text ID and colour of the first entry that matches. Render puts
 * these into a set of draw values, lets modifiers and then animators change them, and passes the
 * result to Kelto_GUIMenu_PrintText, which prints one to three times through the installed hook.
 * Depth-field settings are not part of the print: they go through the shared
 * Kelto_Font_DFSettings::GetCurrent(), so their order relative to each print matters. Loading must
 * read the fields in stream order, with the version deciding which are present.
 */
#include "kelto/independent/guimenu/kelto_guimenu_statustext.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
Kelto_GUIMenu_TextHooks s_xDefaultTextHooks;
// Not null at any time, since Install swaps a null for the default; Get can therefore return a
// reference without a check.
Kelto_GUIMenu_TextHooks* s_pxTextHooks = &s_xDefaultTextHooks;

const u32 FONT_NAME_BUFFER = 1024;
// The reveal block: a word, delay, switch, rate, fade, direction, scramble switch, interval and
// duration, cursor switch, blink period and time limit.
const u32 SPECIAL_EFFECTS_BYTES = 39;
// The depth-field block of version 0, what version 1 adds, what version 2 adds.
const u32 DF_BYTES_V0 = 63;
const u32 DF_BYTES_V1 = 33;
const u32 DF_BYTES_V2 = 1;
// An entry of a status text: comparison, value, page (from version 1), text ID, four floats.
const u32 ENTRY_BYTES_V0 = 28;

u32 ScaledAlphaByte(u32 uARGB, f32 fScale)
{
    KELTO_ASSERT(fScale >= 0.0f && fScale <= 1.0f, "alpha scale out of range");
    const f32 fAlpha = std::round((f32)(uARGB >> 24) * fScale);
    // Converting a float that does not fit an s32 is undefined, so huge products are cut to a
    // million either way before the cast; the clamp to a byte follows on the integer.
    s32 iAlpha = fAlpha > 1.0e6f ? 1000000 : (fAlpha < -1.0e6f ? -1000000 : (s32)fAlpha);
    // A factor outside 0 to 1 would leave the byte: the alpha is held in it.
    KELTO_ASSERT(iAlpha >= 0 && iAlpha <= 255, "alpha out of range");
    iAlpha = iAlpha < 0 ? 0 : (iAlpha > 255 ? 255 : iAlpha);
    return (uARGB & 0x00FFFFFFu) | ((u32)iAlpha << 24);
}

void MoveRect(Kelto_Rect& rx, f32 fX, f32 fY)
{
    rx.x0 += fX;
    rx.x1 += fX;
    rx.y0 += fY;
    rx.y1 += fY;
}

// Writes two floats in a row, so the pointer must have room for both: passing the address of
// element 2 fills elements 2 and 3.
void Set(f32* pf, const Kelto_Vector_2& x)
{
    pf[0] = x.x;
    pf[1] = x.y;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The print hook

void Kelto_GUIMenu_TextHooks::Print(const Kelto_GUIMenu_TextPrint& rx)
{
    // Points into the caller's print, so it is valid just for the length of this call; null stands
    // for no clip.
    const Kelto_Rect* pxClip = rx.bClip ? &rx.xClip : nullptr;
    if (rx.pxEffects)
    {
        Kelto_Font_TextWithEffects xText;
        xText.m_wszText = rx.wszText;
        // The print's rectangle goes into m_pxClip and the optional clip into m_pxLayout, so go by
        // these assignments and not by the field names. The cursor is not handed over on this
        // path.
        xText.m_pxClip = &rx.xRect;
        xText.m_fX = rx.fX;
        xText.m_fY = rx.fY;
        xText.m_fLineSpacing = rx.fLineSpacing;
        xText.m_fScale = rx.fScale;
        xText.m_uColour = rx.uColour;
        xText.m_uFlags = rx.uFlags;
        xText.m_pxLayout = pxClip;
        xText.m_pxSpecialEffectsSettings = rx.pxEffects;
        Kelto_Font_System::DrawTextWithEffects(xText);
        return;
    }
    // A negative cursor means none and is passed as null. The address given is that of this local.
    const s32 iCursor = rx.iCursor;
    Kelto_Font_System::DrawText(rx.wszText, &rx.xRect, rx.fX, rx.fY, rx.fLineSpacing, rx.fScale, rx.uColour, rx.uFlags,
                                iCursor >= 0 ? &iCursor : nullptr, pxClip);
}

// The hook is borrowed, not owned: it must outlive its use, and passing null brings the default
// back.
void Kelto_GUIMenu_TextHooks::Install(Kelto_GUIMenu_TextHooks* pxHooks)
{
    s_pxTextHooks = pxHooks ? pxHooks : &s_xDefaultTextHooks;
}

Kelto_GUIMenu_TextHooks& Kelto_GUIMenu_TextHooks::Get()
{
    return *s_pxTextHooks;
}

// ---------------------------------------------------------------------------------------------
// The font of a menu text

Kelto_GUIMenu_TextFont::~Kelto_GUIMenu_TextFont()
{
    // The font settings own both blocks, and either may be null when its feature was not used.
    delete m_pxSpecialEffects;
    delete m_pxDFSettings;
}

void Kelto_GUIMenu_TextFont::SetFont(const char* szName)
{
    // A null name is hashed as an empty string, so the hash function gets a real string in both
    // cases.
    SetFontHash(Kelto_GetHashID(szName ? szName : ""));
}

void Kelto_GUIMenu_TextFont::SetFontHash(u32 uHash)
{
    m_uFontHash = uHash;
    // Forgets the ID found for the previous hash; without this LookUpFontID would go on returning
    // the old font.
    m_iFontID = -1;
}

// Looks the font up on first use and keeps the ID. While the ID is still -1 each call tries again,
// so a font that becomes available later can be picked up. A hash of 0 means no font and is not
// looked up. bQuiet has no effect once an ID is held.
s32 Kelto_GUIMenu_TextFont::LookUpFontID(bool bQuiet)
{
    if (m_iFontID == -1 && m_uFontHash)
        m_iFontID = bQuiet ? Kelto_Font_System::FindFontInternalByHash(m_uFontHash)
                           : Kelto_Font_System::FindFontByHash(m_uFontHash);
    return m_iFontID;
}

bool Kelto_GUIMenu_TextFont::IsDepthFieldFont()
{
    // Resolves the font if need be, and a font that cannot be had counts as not being a
    // depth-field font.
    const Kelto_Font* pxFont = Kelto_Font_System::GetFont(LookUpFontID());
    return pxFont && pxFont->m_bFlag;
}

// Enabling twice keeps the existing settings and their progress; disabling frees them. A non-null
// pointer is what marks the effects as on.
void Kelto_GUIMenu_TextFont::EnableSpecialEffects(bool bEnable)
{
    if (bEnable && !m_pxSpecialEffects)
        m_pxSpecialEffects = KELTO_NEW Kelto_Font_SFXSettings;
    else if (!bEnable)
    {
        delete m_pxSpecialEffects;
        m_pxSpecialEffects = nullptr;
    }
}

void Kelto_GUIMenu_TextFont::RestartSpecialEffects()
{
    if (m_pxSpecialEffects)
        m_pxSpecialEffects->Start();
}

void Kelto_GUIMenu_TextFont::AdvanceSpecialEffects()
{
    if (!m_pxSpecialEffects)
        return;
    // Starts the effects over when the frame number they hold is more than one behind. If they
    // hold 10, frame 11 carries on (11 < 11 is false), while frame 12 restarts (11 < 12). A text
    // that was not drawn for a while thus plays its effects from the beginning.
    if (m_pxSpecialEffects->GetFrameNumber() + 1 < Kelto_Timers::GetFrameNumber())
        m_pxSpecialEffects->Start();
    m_pxSpecialEffects->Update();
}

// Needs the font hash to be set beforehand, since the font decides whether settings are made at
// all. For another kind of font the pointer stays null, and callers must allow for that.
void Kelto_GUIMenu_TextFont::CreateDFSettings()
{
    if (!m_pxDFSettings && IsDepthFieldFont())
        m_pxDFSettings = KELTO_NEW Kelto_Font_DFSettings;
}

void Kelto_GUIMenu_TextFont::CopyFrom(const Kelto_GUIMenu_TextFont& rxSource, bool bWithDF)
{
    // The hash has to be copied first, because CreateDFSettings below looks up this object's own
    // font.
    SetFontHash(rxSource.m_uFontHash);
    EnableSpecialEffects(rxSource.m_pxSpecialEffects != nullptr);
    // Copies the contents and not the pointer, so each object goes on owning and freeing its own
    // block.
    if (m_pxSpecialEffects && rxSource.m_pxSpecialEffects)
        *m_pxSpecialEffects = *rxSource.m_pxSpecialEffects;
    // When the source has no depth-field settings, those already held here are left as they are.
    if (bWithDF && rxSource.m_pxDFSettings)
    {
        CreateDFSettings();
        if (m_pxDFSettings)
            *m_pxDFSettings = *rxSource.m_pxDFSettings;
    }
}

bool Kelto_GUIMenu_TextFont::ReadSpecialEffects(Kelto_GUIMenu_BlockReader& rxReader)
{
    if (!rxReader.CheckCount(1, SPECIAL_EFFECTS_BYTES, "special-effects settings"))
        return false;
    // If effects are off, the block is still read, into a throwaway, so that the stream ends up at
    // the field after it.
    Kelto_Font_SFXSettings xThrownAway;
    (m_pxSpecialEffects ? *m_pxSpecialEffects : xThrownAway).ReadFromChunkStream(rxReader.GetStream());
    return true;
}

bool Kelto_GUIMenu_TextFont::ReadDFSettings(Kelto_GUIMenu_BlockReader& rxReader, const Kelto_GUIMenu_Root& rxElement)
{
    // May yield nothing if the font is missing or is not a depth-field font. The assert reports
    // that, and the block is then read into a throwaway below to keep the stream in step.
    CreateDFSettings();
    if (!m_pxDFSettings)
        KELTO_ASSERTF(m_pxDFSettings,
                      "Failed to create depth field font settings for text element '%s' (ID 0x%x). Text rendering "
                      "may be broken.",
                      rxElement.GetName().GetString() ? rxElement.GetName().GetString() : "", rxElement.GetID());
    // The block's size follows from its version, which the record's reader reads.
    if (!rxReader.CheckCount(1, DF_BYTES_V0, "depth-field settings"))
        return false;
    // Peeking leaves the version word in the stream, as Read expects to find it there. The check
    // above for the smallest block comes first so that there is a word to peek at.
    const u32 uVersion = rxReader.GetStream().PeekU32();
    // Sizes add up by version: 63 bytes for version 0, 63 + 33 = 96 for version 1, and 96 + 1 = 97
    // from version 2 on.
    const u32 uBytes = DF_BYTES_V0 + (uVersion >= 1 ? DF_BYTES_V1 : 0) + (uVersion >= 2 ? DF_BYTES_V2 : 0);
    if (!rxReader.CheckCount(1, uBytes, "depth-field settings"))
        return false;
    Kelto_Font_DFSettings xThrownAway;
    (m_pxDFSettings ? *m_pxDFSettings : xThrownAway).Read(rxReader.GetStream());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing shared with the text element

f32 Kelto_GUIMenu_GetLayoutScale(const Kelto_GUIMenu_Root& rxElement)
{
    const Kelto_Rect& xAuthored = rxElement.GetRect();
    const f32 fW = xAuthored.GetWidth(), fH = xAuthored.GetHeight();
    // An authored size of zero in either direction would divide by zero below, so the scale is
    // left at 1.
    if (fW == 0.0f || fH == 0.0f)
        return 1.0f;
    const Kelto_Rect& xScreen = rxElement.GetScreenRect();
    const f32 fX = xScreen.GetWidth() / fW, fY = xScreen.GetHeight() / fH;
    // The smaller ratio makes the text fit in both directions. A 200 by 50 element shown at 300 by
    // 100 has ratios 1.5 and 2, and gets 1.5.
    return fX < fY ? fX : fY;
}

// Changes the draw values in place, first by the element's modifiers in list order, then by the
// animators of the element and its ancestors. Order matters, as some types replace a value and
// others build on it. pxDF may be null; bTextElement switches on the types that apply just to the
// text element.
void Kelto_GUIMenu_ApplyTextModifiers(Kelto_GUIMenu_Root& rxElement, u32 uState, Kelto_GUIMenu_TextDrawValues& rx,
                                      Kelto_Font_DFSettings* pxDF, u32 uTextPage, bool bTextElement)
{
    for (u32 u = 0; u < rxElement.GetModifierCount(); ++u)
    {
        Kelto_GUIMenu_Modifier* pxMod = rxElement.GetModifier(u);
        if (!pxMod || !pxMod->IsAppliedInState(uState))
            continue;
        switch (pxMod->GetModifyType())
        {
        case KELTO_GUIMENU_MODIFY_TYPE_POSITION:
        {
            const Kelto_Vector_2 x = pxMod->GetVector2Data();
            MoveRect(rx.xRect, x.x, x.y);
            // The text element's clip moves along with its rectangle here; the relative move and
            // the animated moves below shift the rectangle alone.
            if (bTextElement)
                MoveRect(rx.xClip, x.x, x.y);
            break;
        }
        // Replaces the alpha too. A colour with alpha 200 followed by an alpha scale of 0.5 gives
        // 100, but in the reverse order the scale is lost.
        case KELTO_GUIMENU_MODIFY_TYPE_COLOUR: rx.uColour = pxMod->GetColourData().GetARGB(true); break;
        case KELTO_GUIMENU_MODIFY_TYPE_TRANSLUCENCY_MODE: rx.eTranslucencyMode = (u32)pxMod->GetIntData(); break;
        // Sets the size from the left edge (or the top, for height), so a position change made
        // before or after it gives the same width.
        case KELTO_GUIMENU_MODIFY_TYPE_WIDTH: rx.xRect.x1 = rx.xRect.x0 + pxMod->GetFloatData(); break;
        case KELTO_GUIMENU_MODIFY_TYPE_HEIGHT: rx.xRect.y1 = rx.xRect.y0 + pxMod->GetFloatData(); break;
        case KELTO_GUIMENU_MODIFY_TYPE_TEXT_STRING: rx.wszText = pxMod->GetUnicodeCharStringData(); break;
        case KELTO_GUIMENU_MODIFY_TYPE_TEXT_X_OFFSET: rx.fX = pxMod->GetFloatData(); break;
        case KELTO_GUIMENU_MODIFY_TYPE_TEXT_Y_OFFSET: rx.fY = pxMod->GetFloatData(); break;
        case KELTO_GUIMENU_MODIFY_TYPE_TEXT_RENDER_FLAGS: rx.uFlags = pxMod->GetUIntData(); break;
        case KELTO_GUIMENU_MODIFY_TYPE_TEXT_ID:
        {
            const Kelto_GUIMenu_TextPageAndID x = pxMod->GetTextPageAndIDData();
            // A page of 0 in the modifier stands for the page the caller passed in.
            rx.wszText = Kelto_HashedLocalisedText::GetString(x.uTextPage ? x.uTextPage : uTextPage, x.uTextID);
            break;
        }
        case KELTO_GUIMENU_MODIFY_TYPE_FONT_SCALE: rx.fScale = pxMod->GetFloatData(); break;
        case KELTO_GUIMENU_MODIFY_TYPE_FONT:
            rx.iFont = Kelto_Font_System::FindFont(pxMod->GetCharStringData());
            break;
        case KELTO_GUIMENU_MODIFY_TYPE_ALPHA_SCALE:
            rx.uColour = ScaledAlphaByte(rx.uColour, pxMod->GetFloatData());
            break;
        case KELTO_GUIMENU_MODIFY_TYPE_RELATIVE_POSITION:
        {
            Kelto_GUIMenu_Root* pxPage = rxElement.GetMenuPage();
            if (pxPage)
            {
                const Kelto_Vector_2 x = pxMod->GetVector2Data();
                // The offset is a fraction of the menu page's size on screen: 0.25 on a page 800
                // wide moves the text by 200. Without a page nothing moves.
                MoveRect(rx.xRect, x.x * pxPage->GetScreenRect().GetWidth(), x.y * pxPage->GetScreenRect().GetHeight());
            }
            break;
        }
        case KELTO_GUIMENU_MODIFY_TYPE_TEXT_SCROLL_RATE:
            if (bTextElement)
            {
                rx.fScrollRate = pxMod->GetFloatData();
                break;
            }
            KELTO_ASSERT(false, "unhandled modify type");
            break;
        default: KELTO_ASSERT(false, "unhandled modify type"); break;
        }
    }

    // Climbs from the element through its parents, so an animator on a container also changes the
    // text inside it. The element's own animators come first.
    for (Kelto_GUIMenu_Root* pxOwner = &rxElement; pxOwner; pxOwner = pxOwner->GetParent())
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
                // An inactive animator is rewound, so it begins at its first frame when it next
                // becomes active.
                pxAnim->SetToFirstFrame();
                continue;
            }
            const u32 eType = pxAnim->GetModifierType();
            switch (eType)
            {
            case KELTO_GUIMENU_MODIFY_TYPE_POSITION:
            {
                const Kelto_Vector_2 x = pxAnim->GetVector2Value();
                MoveRect(rx.xRect, x.x, x.y);
                break;
            }
            case KELTO_GUIMENU_MODIFY_TYPE_COLOUR:
                // Takes red, green and blue from the animator but keeps the current alpha, so
                // earlier fades survive: 0x80FFFFFF animated to 0xFF102030 becomes 0x80102030.
                rx.uColour = (rx.uColour & 0xFF000000u) | (pxAnim->GetRGBAValue().GetARGB(true) & 0x00FFFFFFu);
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_TEXT_X_OFFSET: rx.fX = pxAnim->GetFloatValue(); break;
            case KELTO_GUIMENU_MODIFY_TYPE_TEXT_Y_OFFSET: rx.fY = pxAnim->GetFloatValue(); break;
            case KELTO_GUIMENU_MODIFY_TYPE_ALPHA_SCALE:
                rx.uColour = ScaledAlphaByte(rx.uColour, pxAnim->GetFloatValue());
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_WIDTH_SCALE:
                // Scales about the left edge, which stays put: edges 100 and 300 with a factor of
                // 0.5 become 100 and 200.
                rx.xRect.x1 = rx.xRect.x0 + (rx.xRect.x1 - rx.xRect.x0) * pxAnim->GetFloatValue();
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_HEIGHT_SCALE:
                rx.xRect.y1 = rx.xRect.y0 + (rx.xRect.y1 - rx.xRect.y0) * pxAnim->GetFloatValue();
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_RELATIVE_POSITION:
            {
                Kelto_GUIMenu_Root* pxPage = rxElement.GetMenuPage();
                if (pxPage)
                {
                    const Kelto_Vector_2 x = pxAnim->GetVector2Value();
                    MoveRect(rx.xRect, x.x * pxPage->GetScreenRect().GetWidth(),
                             x.y * pxPage->GetScreenRect().GetHeight());
                }
                break;
            }
            case KELTO_GUIMENU_MODIFY_TYPE_FONT_SCALE:
                // Multiplies the scale, where the font-scale modifier above replaces it. A status
                // text ignores this type.
                if (bTextElement)
                    rx.fScale *= pxAnim->GetFloatValue();
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_TEXT_SCROLL_RATE:
                if (bTextElement)
                    rx.fScrollRate = pxAnim->GetFloatValue();
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_SIZE_SCALE:
                if (bTextElement)
                {
                    const Kelto_Vector_2 x = pxAnim->GetVector2Value();
                    rx.xRect.x1 = rx.xRect.x0 + (rx.xRect.x1 - rx.xRect.x0) * x.x;
                    rx.xRect.y1 = rx.xRect.y0 + (rx.xRect.y1 - rx.xRect.y0) * x.y;
                }
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_DF_RENDER_TOLERANCE:
                // This and the cases below write into the settings object passed in, not into the
                // draw values, so the result stays there after the call.
                if (pxDF)
                    pxDF->m_fGeneralValue = pxAnim->GetFloatValue();
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_DF_DROPSHADOW_OFFSET:
                if (pxDF)
                    Set(&pxDF->m_afFourthEffectValues[0], pxAnim->GetVector2Value());
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_DF_DROPSHADOW_MIN_MAX:
                if (pxDF)
                    Set(&pxDF->m_afFourthEffectValues[2], pxAnim->GetVector2Value());
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_DF_DROPSHADOW_COLOUR:
                if (pxDF)
                    pxDF->m_xFourthEffectColour = pxAnim->GetRGBAValue();
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_DF_OUTERGLOW_MIN_MAX:
                if (pxDF)
                    Set(pxDF->m_afThirdEffectValues, pxAnim->GetVector2Value());
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_DF_OUTERGLOW_COLOUR:
                if (pxDF)
                    pxDF->m_xThirdEffectColour = pxAnim->GetRGBAValue();
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_DF_OUTERGLOW_INNER_ALPHA:
                if (pxDF)
                    pxDF->m_fThirdEffectValue = pxAnim->GetFloatValue();
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_DF_OUTLINE_THICKNESS:
                if (pxDF)
                    pxDF->m_fFirstEffectSize = pxAnim->GetFloatValue();
                break;
            case KELTO_GUIMENU_MODIFY_TYPE_DF_OUTLINE_COLOUR:
                if (pxDF)
                    pxDF->m_xFirstEffectColour = pxAnim->GetRGBAValue();
                break;
            // Types not handled here are passed over in silence, whereas an unknown modifier type
            // asserts.
            default: break;
            }
        }
}

void Kelto_GUIMenu_PrintText(Kelto_GUIMenu_TextFont& rxFont, Kelto_GUIMenu_TextPrint xPrint)
{
    // Null for ordinary fonts, which are then printed once with the shared settings left
    // untouched.
    Kelto_Font_DFSettings* pxDF = rxFont.IsDepthFieldFont() ? rxFont.GetDFSettings() : nullptr;
    Kelto_GUIMenu_TextHooks& rxHooks = Kelto_GUIMenu_TextHooks::Get();
    if (pxDF && pxDF->m_bFourthEffect)
    {
        // The shadow is a print of its own beneath the text, made by lending the fourth effect's
        // range and colour to the third effect and turning the first off. Working on a copy keeps
        // the font's settings intact.
        Kelto_Font_DFSettings xShadow = *pxDF;
        xShadow.m_fGeneralValue = 1.0f;
        xShadow.m_bFirstEffect = false;
        xShadow.m_bThirdEffect = true;
        xShadow.m_afThirdEffectValues[0] = pxDF->m_afFourthEffectValues[2];
        xShadow.m_afThirdEffectValues[1] = pxDF->m_afFourthEffectValues[3];
        xShadow.m_xThirdEffectColour = pxDF->m_xFourthEffectColour;
        Kelto_Font_DFSettings::GetCurrent() = xShadow;
        Kelto_GUIMenu_TextPrint xShadowPrint = xPrint;
        // The offset grows with the text: an offset of 2 at a font scale of 1.5 moves the shadow
        // by 3.
        MoveRect(xShadowPrint.xRect, pxDF->m_afFourthEffectValues[0] * xPrint.fScale,
                 pxDF->m_afFourthEffectValues[1] * xPrint.fScale);
        rxHooks.Print(xShadowPrint);
        // Takes the shadow's settings out of the shared slot again; otherwise the main print would
        // use them.
        Kelto_Font_DFSettings::GetCurrent() = *pxDF;
    }
    // Splits the third effect from the main text: one print with it on and the first effect off,
    // then the last print with it off. Text with special effects skips the split and is printed in
    // a single pass after the shadow.
    if (!xPrint.pxEffects && pxDF && pxDF->m_bFifthEffect && pxDF->m_bThirdEffect)
    {
        Kelto_Font_DFSettings xGlow = *pxDF;
        xGlow.m_fGeneralValue = 1.0f;
        xGlow.m_bFirstEffect = false;
        Kelto_Font_DFSettings::GetCurrent() = xGlow;
        rxHooks.Print(xPrint);
        Kelto_Font_DFSettings xMain = *pxDF;
        xMain.m_bThirdEffect = false;
        Kelto_Font_DFSettings::GetCurrent() = xMain;
    }
    // The main text goes last so that it lies over the passes before it.
    rxHooks.Print(xPrint);
}

// ---------------------------------------------------------------------------------------------
// The status text element

Kelto_GUIMenu_Element_StatusText::Kelto_GUIMenu_Element_StatusText()
{
    SetType(KELTO_GUIMENU_TYPEID_ELEMENT_STATUSTEXT);
}

Kelto_GUIMenu_Element_StatusText::~Kelto_GUIMenu_Element_StatusText()
{
    delete[] m_pxTextInfoEntries;
}

// Returns null for an index out of range. The pointer reaches into the array, so it is stale once
// AddTextInfo has to grow it, and RemoveTextInfo may move another entry into its place.
Kelto_GUIMenu_Element_StatusText::Entry* Kelto_GUIMenu_Element_StatusText::GetTextEntry(u32 uIndex)
{
    if (uIndex >= m_uEntryCount)
    {
        KELTO_ASSERT(uIndex < GetTextEntryCount(),
                     "Kelto_GUIMenu_Element_StatusText::GetTextEntry - Index given is greater than amount contained.");
        return nullptr;
    }
    return &m_pxTextInfoEntries[uIndex];
}

// Reserves room but adds no entries. It works once: a second request is refused, so existing
// entries cannot be lost. A count of 0 leaves the array null, and AddTextInfo then allocates it
// when needed.
void Kelto_GUIMenu_Element_StatusText::AllocateStatusTextArraySpace(u32 uCount)
{
    if (m_pxTextInfoEntries)
    {
        KELTO_ASSERT(m_pxTextInfoEntries == NULL,
                     "Kelto_GUIMenu_Element_StatusText::AllocateStatusTextArraySpace - container array is already "
                     "allocated.  Ignoring new request.");
        return;
    }
    if (!uCount)
        return;
    m_pxTextInfoEntries = KELTO_NEW Entry[uCount]();
    if (m_pxTextInfoEntries)
        m_uEntryCapacity = uCount;
    m_uEntryCount = 0;
}

// Appends an entry, which therefore has the lowest priority when Update looks for a match. Returns
// false with the list unchanged if the array cannot grow.
bool Kelto_GUIMenu_Element_StatusText::AddTextInfo(u32 uTextPage, u32 uTextID, u32 uComparison,
                                                   s32 iComparisonValue, const Kelto_RGBA& xColour)
{
    if (m_uEntryCount >= m_uEntryCapacity)
    {
        u32 uNewCapacity = 0;
        Entry* pxNewStatusTextInfo = nullptr;
        // Guards both the sum and the size in bytes. The product is worked out in 64 bits so that
        // it cannot wrap round and pass the limit by accident.
        if (Kelto_GUIMenu_CheckedAdd(m_uEntryCapacity, ENTRY_GROWTH, uNewCapacity) &&
            (u64)uNewCapacity * sizeof(Entry) <= 0x7FFFFFFFu)
            pxNewStatusTextInfo = KELTO_NEW Entry[uNewCapacity]();
        if (!pxNewStatusTextInfo)
        {
            KELTO_ASSERT(pxNewStatusTextInfo != NULL, "Out of memory!");
            return false;
        }
        // The old entries must be copied before their array is freed.
        for (u32 u = 0; u < m_uEntryCount; ++u)
            pxNewStatusTextInfo[u] = m_pxTextInfoEntries[u];
        delete[] m_pxTextInfoEntries;
        m_pxTextInfoEntries = pxNewStatusTextInfo;
        m_uEntryCapacity = uNewCapacity;
    }
    Entry& rx = m_pxTextInfoEntries[m_uEntryCount++];
    rx.iComparisonValue = iComparisonValue;
    rx.eComparison = uComparison;
    rx.uTextPage = uTextPage;
    rx.uTextID = uTextID;
    rx.xColour = xColour;
    return true;
}

void Kelto_GUIMenu_Element_StatusText::RemoveTextInfo(u32 uIndex)
{
    const u32 uCount = m_uEntryCount;
    if (uIndex >= uCount)
    {
        KELTO_ASSERT(uIndex < uCount,
                     "Kelto_GUIMenu_Element_StatusText::RemoveTextInfo - Index given is greater than amount contained.");
        return;
    }
    // Moves later entries down by one instead of filling the gap with the last, because order is
    // priority. Removing index 1 from A, B, C, D leaves A, C, D. The capacity stays the same.
    for (u32 u = uIndex; u + 1 < uCount; ++u)
        m_pxTextInfoEntries[u] = m_pxTextInfoEntries[u + 1];
    m_pxTextInfoEntries[uCount - 1] = Entry();
    --m_uEntryCount;
}

// Swapping two entries changes which of them is tested first, and so which text wins when both
// match.
void Kelto_GUIMenu_Element_StatusText::SwapTextEntries(u32 uIndex1, u32 uIndex2)
{
    if (uIndex1 >= GetTextEntryCount())
    {
        KELTO_ASSERT(uIndex1 < GetTextEntryCount(),
                     "Kelto_GUIMenu_Element_StatusText::SwapTextEntries - Index 1 given is greater than amount contained.");
        return;
    }
    if (uIndex2 >= GetTextEntryCount())
    {
        KELTO_ASSERT(uIndex2 < GetTextEntryCount(),
                     "Kelto_GUIMenu_Element_StatusText::SwapTextEntries - Index 2 given is greater than amount contained.");
        return;
    }
    const Entry x = m_pxTextInfoEntries[uIndex1];
    m_pxTextInfoEntries[uIndex1] = m_pxTextInfoEntries[uIndex2];
    m_pxTextInfoEntries[uIndex2] = x;
}

// The current value stands on the left: an entry with COMPARE_GREATER and 10 matches 11 but not
// 10. A comparison that is not listed matches every value, so entries placed after such a one are
// not reached.
bool Kelto_GUIMenu_Element_StatusText::Matches(const Entry& rx, s32 iValue)
{
    switch (rx.eComparison)
    {
    case COMPARE_EQUAL: return iValue == rx.iComparisonValue;
    case COMPARE_GREATER: return iValue > rx.iComparisonValue;
    case COMPARE_GREATER_OR_EQUAL: return iValue >= rx.iComparisonValue;
    case COMPARE_LESS: return iValue < rx.iComparisonValue;
    case COMPARE_LESS_OR_EQUAL: return iValue <= rx.iComparisonValue;
    case COMPARE_NOT_EQUAL: return iValue != rx.iComparisonValue;
    default: return true;
    }
}

void Kelto_GUIMenu_Element_StatusText::Update(f32 fDeltaTime)
{
    Kelto_GUIMenu_Element_Base::Update(fDeltaTime);
    // The variable is refreshed before it is read, so the match below uses this update's value.
    m_xValueVar.Refresh();
    m_xValueVar.GetInt(m_iCurrentValue);
    // Cleared first so that no match means no text. The colour is not reset and stays that of the
    // last match.
    m_uCurrentTextPage = 0;
    m_uCurrentTextID = 0;
    // The first match wins, so narrow conditions belong before wide ones. With "at most 0" and
    // then "at most 50", a value of -5 takes the first and 30 the second.
    for (u32 u = 0; u < m_uEntryCount; ++u)
        if (Matches(m_pxTextInfoEntries[u], m_iCurrentValue))
        {
            m_uCurrentTextPage = m_pxTextInfoEntries[u].uTextPage;
            m_uCurrentTextID = m_pxTextInfoEntries[u].uTextID;
            m_xCurrentColour = m_pxTextInfoEntries[u].xColour;
            break;
        }
}

void Kelto_GUIMenu_Element_StatusText::Render(u32 uState, const Kelto_Rect& xRect)
{
    Kelto_GUIMenu_TextDrawValues x;
    x.xRect = xRect;
    x.fScale = m_fFontScale;
    // Multiplies the font scale by the ratio of screen size to authored size, so the text grows
    // and shrinks with its element.
    if (IsTextRenderFlagSet(FLAG_SCALE_WITH_LAYOUT))
        x.fScale *= Kelto_GUIMenu_GetLayoutScale(*this);
    x.fX = m_fTextXOffset;
    x.fY = m_fTextYOffset;
    x.uFlags = m_uTextRenderFlags;

    x.iFont = m_xFont.LookUpFontID();
    KELTO_ASSERT(x.iFont != -1 || !m_xFont.GetFontHash(), "Kelto_GUIMenu_Element_StatusText::Render - Font ID == -1");
    // Drops the fraction of the left and top edges, so 10.75 becomes 10. The modifiers run later
    // and can bring a fraction back.
    x.xRect.x0 = std::trunc(x.xRect.x0);
    x.xRect.y0 = std::trunc(x.xRect.y0);
    x.uColour = m_xCurrentColour.GetARGB(true);
    x.eTranslucencyMode = GetTranslucencyMode();
    Kelto_Font_DFSettings* pxDF = m_xFont.IsDepthFieldFont() ? m_xFont.GetDFSettings() : nullptr;
    if (pxDF)
        Kelto_Font_DFSettings::GetCurrent() = *pxDF;
    // Both numbers must be non-zero, which is how Update marks that an entry matched.
    if (m_uCurrentTextPage && m_uCurrentTextID)
        x.wszText = Kelto_HashedLocalisedText::GetString(m_uCurrentTextPage, m_uCurrentTextID);

    // Runs after the text is chosen, as a modifier may replace it, and before the font and draw
    // mode are set, as both may be changed too.
    Kelto_GUIMenu_ApplyTextModifiers(*this, uState, x, m_xFont.GetDFSettings(), m_uCurrentTextPage, false);

    // The draw mode is shared by the font system, so the previous one is kept and put back at the
    // end, even when nothing is printed.
    const s32 iPreviousMode = Kelto_Font_System::SetTextDrawMode((s32)x.eTranslucencyMode);
    Kelto_Font_System::SelectFont(x.iFont);
    if (x.wszText && x.fScale != 0.0f)
    {
        // Tests the offset as the modifiers left it. Exactly 0 sets bits 0x100 and 0x80, any other
        // offset just 0x100; flags already set are kept.
        x.uFlags |= x.fX == 0.0f ? 0x180u : 0x100u;
        // Called just when there is text to print, so frames without text leave a gap that makes
        // the effects restart when it returns.
        m_xFont.AdvanceSpecialEffects();
        Kelto_GUIMenu_TextPrint xPrint;
        xPrint.wszText = x.wszText;
        xPrint.xRect = x.xRect;
        xPrint.fX = x.fX;
        xPrint.fY = x.fY;
        xPrint.fLineSpacing = 1.0f;
        xPrint.fScale = x.fScale;
        xPrint.uColour = x.uColour;
        xPrint.uFlags = x.uFlags;
        xPrint.pxEffects = m_xFont.GetSpecialEffects();
        Kelto_GUIMenu_PrintText(m_xFont, xPrint);
    }
    Kelto_Font_System::SetTextDrawMode(iPreviousMode);
}

void Kelto_GUIMenu_Element_StatusText::CopyValues(const Kelto_GUIMenu_Element_StatusText& rx)
{
    m_fFontScale = rx.m_fFontScale;
    m_uTextRenderFlags = rx.m_uTextRenderFlags;
    m_xValueVar.Copy(&rx.m_xValueVar);
    // Reserves the exact number for an element without an array; one that has an array relies on
    // AddTextInfo to grow it.
    if (!m_pxTextInfoEntries)
        AllocateStatusTextArraySpace(rx.m_uEntryCount);
    for (u32 u = 0; u < rx.m_uEntryCount; ++u)
    {
        const Entry& rxEntry = rx.m_pxTextInfoEntries[u];
        AddTextInfo(rxEntry.uTextPage, rxEntry.uTextID, rxEntry.eComparison, rxEntry.iComparisonValue, rxEntry.xColour);
    }
}

void Kelto_GUIMenu_Element_StatusText::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Element_Base::Copy(pxSource);
    // The type check makes the cast below valid. The test for this matters as well: CopyValues
    // appends while it walks the source's list, so copying an element to itself would lengthen the
    // very list it is walking.
    if (!pxSource || pxSource == this || pxSource->GetType() != GetType())
        return;
    const Kelto_GUIMenu_Element_StatusText& rx = *static_cast<const Kelto_GUIMenu_Element_StatusText*>(pxSource);
    CopyValues(rx);
    m_xFont.CopyFrom(rx.m_xFont, true);
}

void Kelto_GUIMenu_Element_StatusText::CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart)
{
    Kelto_GUIMenu_Element_Base::CopyPart(pxSource, ePart);
    if (!pxSource || pxSource == this || pxSource->GetType() != KELTO_GUIMENU_TYPEID_ELEMENT_STATUSTEXT ||
        ePart != COPY_PART_COLOUR)
        return;
    const Kelto_GUIMenu_Element_StatusText& rx = *static_cast<const Kelto_GUIMenu_Element_StatusText*>(pxSource);
    // The colours live in the entries, so copying the colour part brings over the entries, the
    // value variable, the font scale and the flags as well.
    CopyValues(rx);
    // Unlike Copy, this leaves the depth-field settings out.
    m_xFont.CopyFrom(rx.m_xFont, false);
}

// Reads the base element, then the font, the value, the entries, the container parts and the
// optional settings, in that order. On a failed read it returns false at once, and what was read
// up to then stays in the element.
bool Kelto_GUIMenu_Element_StatusText::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                           u32 v)
{
    if (!Kelto_GUIMenu_Element_Base::ReadFromChunkStream(rxStream, pxParent, v))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu STATUSTEXT");
    // From version 2 the font is stored as a hash; before that it is a name, which SetFont hashes,
    // so both end in the same state.
    if (v >= 2)
    {
        u32 uHash = 0;
        if (!xReader.ReadU32(uHash))
            return false;
        m_xFont.SetFontHash(uHash);
    }
    else
    {
        char acName[FONT_NAME_BUFFER];
        if (!xReader.ReadString(acName, sizeof(acName)))
            return false;
        m_xFont.SetFont(acName);
    }
    if (!xReader.ReadFloat(m_fFontScale) || !xReader.ReadU32(m_uTextRenderFlags) ||
        !m_xValueVar.ReadFromChunkStream(rxStream))
        return false;
    u32 uCount = 0;
    // The count is checked before it is used to allocate. An entry takes 28 bytes in version 0 and
    // 32 from version 1, so 10 entries of version 1 need 320.
    if (!xReader.ReadU32(uCount) || !xReader.CheckCount(uCount, ENTRY_BYTES_V0 + (v >= 1 ? 4 : 0), "status entries"))
        return false;
    AllocateStatusTextArraySpace(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        // Version 0 has no page in its entries, so the preset MENU_TEXT_PAGE stays in place for
        // them.
        u32 uComparison = 0, uPage = MENU_TEXT_PAGE, uTextID = 0;
        s32 iValue = 0;
        f32 af[4];
        // The tests run from left to right and stop at the first failure, which keeps the reads in
        // stream order; the page is skipped for version 0.
        if (!xReader.ReadU32(uComparison) || !xReader.ReadS32(iValue) || (v >= 1 && !xReader.ReadU32(uPage)) ||
            !xReader.ReadU32(uTextID) || !xReader.ReadFloats(af, 4))
            return false;
        AddTextInfo(uPage, uTextID, uComparison, iValue, Kelto_RGBA(af[0], af[1], af[2], af[3]));
    }
    if (!Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    Kelto_GUIMenu_BlockReader xTail(rxStream, "GUI Menu STATUSTEXT", 1);
    u8 uc = 0;
    if (v >= 3)
    {
        if (!xTail.ReadByte(uc))
            return false;
        // Must come before the block is read, so that the values land in the font's own settings
        // and not in a throwaway.
        m_xFont.EnableSpecialEffects(uc != 0);
        if (uc && !m_xFont.ReadSpecialEffects(xTail))
            return false;
    }
    if (v >= 4)
    {
        if (!xTail.ReadByte(uc))
            return false;
        // The font hash was set near the start of this method, which the depth-field settings rely
        // on to be created. No block follows when the byte is 0.
        if (uc && !m_xFont.ReadDFSettings(xTail, *this))
            return false;
    }
    return true;
}
