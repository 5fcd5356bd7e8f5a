/*
 * Gives menu elements their shared draw entry, copying, page notifications and element block.
 * Drawing comes in through the one-argument Render, which hands the merged state and screen
 * rectangle to the derived class's two-argument Render. Notifications travel down the tree through
 * Whisper, which passes them to HandleNotify and so to the page handlers.
 */
#include "kelto/independent/guimenu/kelto_guimenu_element.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"

namespace
{
// Every state bit of the root with the editing state.
const u32 ELEMENT_START_FLAGS = 0x43F;
} // namespace

Kelto_GUIMenu_Element_Base::Kelto_GUIMenu_Element_Base()
{
    SetFlag(ELEMENT_START_FLAGS, true);
}

Kelto_GUIMenu_Element_Base::~Kelto_GUIMenu_Element_Base() = default;

void Kelto_GUIMenu_Element_Base::Render(u32 uState)
{
    if (IsFlagSet(FLAG_HIDDEN))
        return;
    Render(uState | m_uRenderFlags, GetScreenRect());
}

void Kelto_GUIMenu_Element_Base::Reset()
{
    Kelto_GUIMenu_Root::Reset();
    m_uRenderFlags = 0;
    m_bClipToParent = false;
}

void Kelto_GUIMenu_Element_Base::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Root::Copy(pxSource);
    // The type is checked before the cast below, since a source that is not an element has no clip
    // flag to read.
    if (!pxSource || pxSource == this || !Kelto_GUIMenu_IsElementType(pxSource->GetType()))
        return;
    m_bClipToParent = static_cast<const Kelto_GUIMenu_Element_Base*>(pxSource)->m_bClipToParent;
}

bool Kelto_GUIMenu_Element_Base::HandleNotify(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (!pxNotify)
        return false;
    // Only the low 16 bits choose the handler, so 0x10007 is treated as 7, the page initialise
    // type.
    switch (pxNotify->uType & 0xFFFF)
    {
    case NOTIFY_MENU_PAGE_INIT:
        return OnMenuPageInit(pxNotify);
    case NOTIFY_MENU_PAGE_DEINIT:
        return OnMenuPageDeInit(pxNotify);
    default:
        return false;
    }
}

bool Kelto_GUIMenu_Element_Base::OnMenuPageInit(Kelto_Message_GUIMenu_Notify*)
{
    return false;
}

bool Kelto_GUIMenu_Element_Base::OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*)
{
    return false;
}

bool Kelto_GUIMenu_Element_Base::Whisper(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // The answer is dropped so that children still hear a page notification their parent has
    // handled.
    HandleNotify(pxNotify);
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (pxChild && pxChild->Whisper(pxNotify))
            return true;
    }
    return false;
}

bool Kelto_GUIMenu_Element_Base::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                     u32 uVersion)
{
    if (!Kelto_GUIMenu_Root::ReadFromChunkStream(rxStream, pxParent, uVersion))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu ELEMENT");
    u32 v = 0;
    if (!xReader.ReadU32(v))
        return false;
    if (v > HIGHEST_ELEMENT_VERSION)
    {
        // The kind's own fields follow a block whose size is not known: nothing after it can
        // be placed.
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", v);
        return false;
    }
    // Versions 0 to 3 store a width and height, applied from the rectangle's top left corner: x0 =
    // 10 with a width of 100 gives x1 = 110.
    if (v < 4)
    {
        f32 afSize[2];
        if (!xReader.ReadFloats(afSize, 2))
            return false;
        Kelto_Rect xRect = GetRect();
        xRect.x1 = xRect.x0 + afSize[0];
        xRect.y1 = xRect.y0 + afSize[1];
        SetRect(xRect);
    }
    if (v == 1 || v == 2)
    {
        u8 ucSizeFlags = 0;
        u32 auUnused[2];
        if (!xReader.ReadByte(ucSizeFlags) || !xReader.ReadU32(auUnused[0]) || !xReader.ReadU32(auUnused[1]))
            return false;
        // In version 1, bit 0 stands for both follow flags and replaces the whole byte; version 2
        // uses the byte as it is.
        if (v == 1 && (ucSizeFlags & 0x1))
            ucSizeFlags = LEGACY_SIZE_FLAGS;
        // The eight flags are cleared first, so that flags set earlier do not mix with those from
        // the block.
        SetSizeFlag(0xFF, false);
        SetSizeFlag(ucSizeFlags, true);
        // Old data with size flags also makes the parent follow its own parent's size, unless that
        // parent is a page.
        if (ucSizeFlags && pxParent && pxParent->GetType() != KELTO_GUIMENU_TYPEID_MENUPAGE)
        {
            pxParent->SetSizeFlag(0xFF, false);
            pxParent->SetSizeFlag(LEGACY_SIZE_FLAGS, true);
        }
    }
    if (v >= 5)
    {
        u8 ucClip = 0;
        if (!xReader.ReadByte(ucClip))
            return false;
        m_bClipToParent = ucClip != 0;
    }
    return true;
}
