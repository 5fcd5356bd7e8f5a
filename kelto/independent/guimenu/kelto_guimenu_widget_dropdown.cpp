/*
 * Runs the drop-down around a list box child that is either closed or open. Update makes
 * m_uSelectedIndex follow the list's output variable while closed, fills the face by running the
 * population commands with that index, and settles the focus state. HandleInput lets an open list
 * take the input first and commits its choice; what the list leaves alone can reach
 * ProcessOpenCloseInput, which opens the list or backs out of it. Both change state through
 * SetListOpen. The commands sit in a tree keyed by child ID, which must stay in step with the
 * container.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_dropdown.h"

#include <cstdio>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listbox.h"

// The population callbacks are static functions that get only the printed text, so these two
// statics tell them where it belongs. Null means that no face is being populated.
Kelto_GUIMenu_Widget_DropDown* Kelto_GUIMenu_Widget_DropDown::s_pxPopulatingDropDown = nullptr;
u32 Kelto_GUIMenu_Widget_DropDown::s_uPopulatingChild = 0;

namespace
{
typedef Kelto_GUIMenu_Widget_ListBox ListBox;

// Bit 14 lies inside DROPDOWN_BUTTONS (0x4000 & 0x7FFF is 0x4000), so the mask in HandleInput lets
// BACK through to ProcessOpenCloseInput.
const u32 DROPDOWN_BACK = 0x4000;
// Bits 0 to 14: the buttons and BACK.
const u32 DROPDOWN_BUTTONS = 0x7FFF;

bool IsListBox(const Kelto_GUIMenu_Root* pxObject)
{
    return pxObject && pxObject->GetType() == KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX;
}
} // namespace

Kelto_GUIMenu_Widget_DropDown::Kelto_GUIMenu_Widget_DropDown()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_DROPDOWN);
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_DropDown::Create()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_DropDown;
}

// ---------------------------------------------------------------------------------------------
// Population functions

Kelto_GUIMenu_ConsoleCmd* Kelto_GUIMenu_Widget_DropDown::AddPopulationFunction(u32 uItem)
{
    const bool bPresent = m_xPopulationFunctionTree.Find(uItem, false) != nullptr;
    KELTO_ASSERTF(!bPresent, "Population for item '%x' already exists.", uItem);
    return bPresent ? nullptr : m_xPopulationFunctionTree.Add(uItem);
}

bool Kelto_GUIMenu_Widget_DropDown::RemovePopulationFunction(u32 uItem)
{
    return m_xPopulationFunctionTree.Remove(uItem);
}

bool Kelto_GUIMenu_Widget_DropDown::RenamePopulationFunction(u32 uOld, u32 uNew)
{
    if (uOld == uNew || m_xPopulationFunctionTree.Find(uNew, false) || !m_xPopulationFunctionTree.Find(uOld, false))
        return false;
    return m_xPopulationFunctionTree.ReplaceKey(uOld, uNew);
}

Kelto_GUIMenu_ConsoleCmd* Kelto_GUIMenu_Widget_DropDown::GetPopulationFunction(u32 uItem)
{
    return m_xPopulationFunctionTree.Find(uItem, false);
}

// When a child's ID changes, its command has to move to the new key, or PopulateFace would find
// nothing under the new ID and skip the child. An old hash of 0 is taken as no earlier key.
void Kelto_GUIMenu_Widget_DropDown::OnChildPathHashChanged(u32 uOldHash, u32 uNewHash)
{
    Kelto_GUIMenu_Widget_Base::OnChildPathHashChanged(uOldHash, uNewHash);
    if (uOldHash != 0)
        RenamePopulationFunction(uOldHash, uNewHash);
}

bool Kelto_GUIMenu_Widget_DropDown::AddToThisContainer(Kelto_GUIMenu_Root* pxObject)
{
    if (!Kelto_GUIMenu_Widget_Base::AddToThisContainer(pxObject))
        return false;
    if (!IsListBox(pxObject))
    {
        // The ID is brought up to date first because it becomes the command's key. A list box gets
        // no command, which is why PopulateFace passes over it.
        pxObject->UpdatePathHashID();
        AddPopulationFunction(pxObject->GetID());
    }
    return true;
}

bool Kelto_GUIMenu_Widget_DropDown::RemoveFromContainer(Kelto_GUIMenu_Root* pxObject)
{
    const bool bRemoved = Kelto_GUIMenu_Widget_Base::RemoveFromContainer(pxObject);
    // The object is still read after the base call took it out. A refused removal keeps child and
    // command paired.
    if (bRemoved && !IsListBox(pxObject))
        RemovePopulationFunction(pxObject->GetID());
    return bRemoved;
}

// Looked up on every use and not stored, so no pointer needs clearing when a list box leaves the
// container. Callers must handle null; SetListOpen then does nothing, so m_bOpen becomes true only
// with a list present.
Kelto_GUIMenu_Widget_ListBox* Kelto_GUIMenu_Widget_DropDown::FindList() const
{
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u); IsListBox(pxChild))
            return dynamic_cast<ListBox*>(pxChild);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The face

void Kelto_GUIMenu_Widget_DropDown::PopulateText(const Kelto_UnicodeChar* wszOutput)
{
    Kelto_GUIMenu_Root* pxChild =
        s_pxPopulatingDropDown ? s_pxPopulatingDropDown->GetContainerPart(s_uPopulatingChild) : nullptr;
    if (pxChild && pxChild->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_TEXT)
        static_cast<Kelto_GUIMenu_Element_Text*>(pxChild)->SetText(wszOutput);
}

void Kelto_GUIMenu_Widget_DropDown::PopulateImage(const Kelto_UnicodeChar*)
{
}

void Kelto_GUIMenu_Widget_DropDown::PopulateFace()
{
    // The callbacks find their child through the statics: a face command populating another
    // drop-down meanwhile would have this one's children written by the other's output.
    if (s_pxPopulatingDropDown)
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_Widget_DropDown - a drop-down's face was populated while another one's "
                            "is; refused");
        return;
    }
    char acIndex[12];
    std::snprintf(acIndex, sizeof(acIndex), "%u", m_uSelectedIndex);
    s_pxPopulatingDropDown = this;
    for (u32 k = 0; k < GetContainerPartCount(); ++k)
    {
        s_uPopulatingChild = k;
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(k);
        if (!pxChild)
            continue;
        Kelto_GUIMenu_ConsoleCmd* pxCommand = GetPopulationFunction(pxChild->GetID());
        // A child that is neither text nor image passes quietly while its command is blank; only a
        // filled-in command on it reaches the assert below.
        if (!HasPopulationCommand(pxCommand))
            continue;
        if (pxChild->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_TEXT)
            pxCommand->Execute(acIndex, &PopulateText);
        else if (pxChild->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE)
            pxCommand->Execute(acIndex, &PopulateImage);
        else
            KELTO_ASSERT(false, "Unhandled element type in drop down");
    }
    // A pointer left here would make each later PopulateFace, this drop-down's own included,
    // refuse to run.
    s_pxPopulatingDropDown = nullptr;
    s_uPopulatingChild = 0;
}

// ---------------------------------------------------------------------------------------------
// Update and drawing

void Kelto_GUIMenu_Widget_DropDown::Update(f32 fDeltaTime)
{
    ListBox* pxList = FindList();
    // The first Update after a page init adopts the list's index. Without an output variable this
    // is where the initial choice comes from; with one, the block below may replace it at once.
    if (!m_bSelectionInitialised)
    {
        if (pxList)
            m_uSelectedIndex = pxList->GetSelectedIndex();
        m_bSelectionInitialised = true;
    }
    // Followed only while closed, since an open list may hold a selection that is not committed
    // yet. If the index is 2 and the variable becomes 5, the next Update sets m_uSelectedIndex and
    // the list to 5.
    if (pxList && !m_bOpen && !pxList->GetSelectionOutputVariable().IsBlank())
    {
        s32 iValue = 0;
        pxList->GetSelectionOutputVariable().GetInt(iValue);
        if ((u32)iValue != m_uSelectedIndex)
        {
            m_uSelectedIndex = (u32)iValue;
            pxList->SetSelectedIndex(m_uSelectedIndex);
        }
    }
    Kelto_GUIMenu_Root* pxPage = GetMenuPage();
    KELTO_ASSERT(pxPage && pxPage->GetType() == KELTO_GUIMENU_TYPEID_MENUPAGE,
                 "pxMenuPage && pxMenuPage->GetType() == Kelto_GUIMenu_Root::KELTO_GUIMENU_TYPEID_MENUPAGE");
    if (!pxPage)
        return;
    UpdateRootOnly(fDeltaTime);
    if (IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
        return;
    PopulateFace();
    switch (GetCurrentState())
    {
    case KELTO_GUIMENU_WIDGET_STATE_PRESSED:
    case KELTO_GUIMENU_WIDGET_STATE_FOCUSING: SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSED); break;
    case KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING:
        SetState(KELTO_GUIMENU_WIDGET_STATE_NORMAL);
        // Losing the focus closes an open list without a commit: m_uSelectedIndex keeps its value.
        SetListOpen(false);
        break;
    case KELTO_GUIMENU_WIDGET_STATE_FOCUSED:
        if (!IsSelectable())
        {
            static const u32 s_auExits[] = {KELTO_GUIMENU_UI_NAV_EXIT_LEFT, KELTO_GUIMENU_UI_NAV_EXIT_RIGHT,
                                            KELTO_GUIMENU_UI_NAV_EXIT_UP, KELTO_GUIMENU_UI_NAV_EXIT_DOWN};
            for (u32 uExit : s_auExits)
                if (const u32 uTarget = GetNavExitID(uExit))
                {
                    Kelto_GUIMenu_System::SendNotify(uTarget, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
                    break;
                }
            // Sent even when no exit was found. OnFocusLost then sets UNFOCUSING, and a later
            // Update brings the state to NORMAL and closes the list.
            Kelto_GUIMenu_System::SendNotifyToObject(this, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_LOST, 0, 0);
        }
        break;
    default: break;
    }
}

void Kelto_GUIMenu_Widget_DropDown::Render(u32 uStateFlags)
{
    if (IsFlagSet(FLAG_HIDDEN))
        return;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
            pxChild->Render(Kelto_GUIMenu_IsWidgetType(pxChild->GetType()) ? uStateFlags
                                                                           : uStateFlags | GetCurrentState());
}

// ---------------------------------------------------------------------------------------------
// Input

void Kelto_GUIMenu_Widget_DropDown::WriteBackSelection(ListBox* pxList)
{
    // Variable and list must change together. With 3 chosen and the variable still at 1, the next
    // Update with the list closed would read 1 and undo the choice.
    if (!pxList->GetSelectionOutputVariable().IsBlank())
        pxList->GetSelectionOutputVariable().SetInt((s32)m_uSelectedIndex);
    pxList->SetSelectedIndex(m_uSelectedIndex);
}

u32 Kelto_GUIMenu_Widget_DropDown::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    if (!pxInput || IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
        return 0;
    ListBox* pxList = FindList();
    if (m_bOpen && pxList)
    {
        pxList->SetClickActivates(true);
        const u32 uListResult = pxList->HandleInput(pxInput);
        if (uListResult & (KELTO_GUIMENU_INPUT_CURSOR_CLICK | KELTO_GUIMENU_INPUT_ACCEPT))
        {
            // While the scroll bar is dragged a click is no choice: the list stays open, and the
            // write-back below returns it and its variable to the committed index.
            if (!pxList->IsDraggingScrollBar())
            {
                SetListOpen(false);
                m_uSelectedIndex = pxList->GetSelectedIndex();
            }
            WriteBackSelection(pxList);
        }
        // Input the list has used stops here, so BACK closes the drop-down only if the list
        // returned 0 for it.
        if (uListResult)
            return uListResult;
    }
    const u32 uBits = pxInput->uInputBits;
    u32 uResult = Navigate(uBits);
    bool bTaken = false;
    // The button bits are claimed only when Navigate reports nothing. They are returned even if
    // the widget is not selectable, but then nothing opens or closes.
    if (uResult == 0 && (uBits & DROPDOWN_BUTTONS))
    {
        uResult |= uBits & DROPDOWN_BUTTONS;
        bTaken = true;
    }
    if (pxInput->bHasCursor && IsInside(pxInput->xCursor) && (uBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK))
    {
        uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
        bTaken = true;
    }
    if (bTaken && IsSelectable())
        ProcessOpenCloseInput(uResult);
    return uResult;
}

void Kelto_GUIMenu_Widget_DropDown::ProcessOpenCloseInput(u32 uBits)
{
    // A click counts as ACCEPT alone, so a BACK in the same input is dropped. ACCEPT acts here
    // only while closed; an open list is committed in HandleInput.
    if (uBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK)
        uBits = KELTO_GUIMENU_INPUT_ACCEPT;
    if ((uBits & KELTO_GUIMENU_INPUT_ACCEPT) && !m_bOpen)
    {
        SetListOpen(true);
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ACCEPT);
    }
    if ((uBits & DROPDOWN_BACK) && m_bOpen)
    {
        // The list may have moved off the committed index while open. m_uSelectedIndex was not
        // touched by that, so writing it back cancels the choice.
        if (ListBox* pxList = FindList())
            WriteBackSelection(pxList);
        SetListOpen(false);
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_BACK);
    }
}

void Kelto_GUIMenu_Widget_DropDown::SetListOpen(bool bOpen)
{
    ListBox* pxList = FindList();
    if (!pxList)
        return;
    // Runs on each call; repeating the state already in force leaves rectangle, focus and m_bOpen
    // alone.
    pxList->SetEnabled(bOpen);
    if (bOpen && !m_bOpen)
    {
        pxList->SetWriteSelectionVariable(m_bUpdateVarWhileOpen);
        // The closed rectangle is kept for closing; the open one is the union of face and list. A
        // face of (100, 100, 300, 130) and a list of (100, 130, 300, 330) give (100, 100, 300,
        // 330).
        m_xClosedBounds = GetScreenRect();
        const Kelto_Rect& a = m_xClosedBounds;
        const Kelto_Rect& b = pxList->GetScreenRect();
        SetScreenRect(Kelto_Rect(a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1,
                                 a.y1 > b.y1 ? a.y1 : b.y1));
        pxList->SetSelectedIndex(m_uSelectedIndex);
        pxList->SetHidden(false, false);
        Kelto_GUIMenu_System::SendNotifyToObject(pxList, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
        m_bOpen = true;
    }
    else if (!bOpen && m_bOpen)
    {
        SetScreenRect(m_xClosedBounds);
        pxList->SetHidden(true, false);
        Kelto_GUIMenu_System::SendNotifyToObject(pxList, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_LOST, 0, 0);
        pxList->SetWriteSelectionVariable(true);
        m_bOpen = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Notifies

bool Kelto_GUIMenu_Widget_DropDown::OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnMenuPageInit(pxNotify);
    m_bOpen = false;
    if (ListBox* pxList = FindList())
        if (!pxList->IsFlagSet(FLAG_HIDDEN))
        {
            pxList->SetHidden(true, true);
            pxList->SetEnabled(false);
        }
    m_bSelectionInitialised = false;
    return true;
}

bool Kelto_GUIMenu_Widget_DropDown::OnFocusGained(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnFocusGained(pxNotify);
    SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSING);
    return true;
}

bool Kelto_GUIMenu_Widget_DropDown::OnFocusLost(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnFocusLost(pxNotify);
    SetState(KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING);
    return true;
}

bool Kelto_GUIMenu_Widget_DropDown::OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // A missing notify counts as a disable. On enabling, the state is taken from the present
    // focus.
    if (pxNotify && pxNotify->uValue2 != 0)
        SetState(IsFocused() ? KELTO_GUIMENU_WIDGET_STATE_FOCUSED : KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    else
        SetState(KELTO_GUIMENU_WIDGET_STATE_DISABLED);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool Kelto_GUIMenu_Widget_DropDown::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                       u32 uVersion)
{
    if (uVersion > HIGHEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uVersion);
        return false;
    }
    // The children must be read first: the entries below are matched by ID with the commands made
    // when children were added.
    if (!Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxParent, uVersion) ||
        !Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu DropDown");
    u32 uCount = 0;
    // An ID and a command block (version and two strings) each.
    if (!xReader.ReadU32(uCount) || !xReader.CheckCount(uCount, 4 + 12, "population entries"))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uItem = 0;
        if (!xReader.ReadU32(uItem))
            return false;
        Kelto_GUIMenu_ConsoleCmd* pxCommand = GetPopulationFunction(uItem);
        const Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        KELTO_ASSERTF(pxCommand, "Failed to find population function for entry template item '%s' (ID: 0x%x)\n"
                                 "Population function data for this item will be lost!",
                      pxChild && pxChild->GetName().GetString() ? pxChild->GetName().GetString() : "", uItem);
        // An entry without a matching command is still read, into a scratch object, because its
        // bytes must be consumed for the next entry to start at the right place.
        Kelto_GUIMenu_ConsoleCmd xScratch;
        if (!(pxCommand ? pxCommand : &xScratch)->ReadFromChunkStream(rxStream))
            return false;
    }
    if (uVersion >= 1)
    {
        u8 ucUpdate = 0;
        if (!xReader.ReadByte(ucUpdate))
            return false;
        m_bUpdateVarWhileOpen = ucUpdate != 0;
    }
    return true;
}
