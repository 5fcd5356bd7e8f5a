/*
 * Keeps the menus' modal dialogs in two collections inside one static state object: a list of
 * every box made and a linked list of the open ones. A box enters the first in its constructor and
 * the second through Open, which Update also calls for a closed box whose own test asks for it.
 * Update keeps the shared page open and focused while a box is open, asks the open boxes for an
 * answer and refreshes the console variables that the page reads. Button commands arrive through
 * Accept, and both routes end in HandleAnswer. Code that unlinks a box must also settle the page.
 */
#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"

#include <cstdint>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_lock.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"

namespace
{
typedef Kelto_GUIMenu_MessageBox Box;
typedef Kelto_GUIMenu_MsgBoxes Boxes;

// Every box made, in the order made; the front box of the open ones (the rest are linked
// through the boxes); the page focused before the message-box page; the console items'
// storage. Boxes are static objects made before main, so this is made on first use and uses
// no heap.
struct Kelto_GUIMenu_MsgBoxState
{
    Box* apxBoxes[Boxes::MAX_BOXES] = {};
    u32 uBoxCount = 0;
    bool bErrorCreatingMessageBoxes = false;
    Box* pxFirstOpen = nullptr;
    u32 uPreviousPageID = 0;
    // Flags of the front box when the items below were last set. MakeCorrectButtonsVisible does
    // nothing while they match, so code that resets the button items must reset this too.
    u32 uLastAppliedFlags = 0;
    bool bVisibleButtonYes = false;
    bool bVisibleButtonNo = false;
    bool bVisibleButtonConfirm = false;
    bool bVisibleNumericInput = false;
    bool bVisibleTextInput = false;
    bool bVisibleActivity = false;
    Kelto_UnicodeChar awcTextInput[Boxes::MAX_TEXT_INPUT + 1] = {};
    int iNumericInput = 0;
    unsigned uStatusTextButtonYes = 0;
    unsigned uStatusTextButtonNo = 0;
    unsigned uStatusTextButtonConfirm = 0;
};

Kelto_GUIMenu_MsgBoxState& BoxState()
{
    static Kelto_GUIMenu_MsgBoxState s_xState;
    return s_xState;
}

// Each pass clears the lowest set bit, so the loop runs once per set bit: 0x0C becomes 0x08, then
// 0, which counts 2.
u32 CountFlagBits(u32 uFlags)
{
    u32 uCount = 0;
    for (; uFlags; uFlags &= uFlags - 1)
        ++uCount;
    return uCount;
}

bool IsMessageBoxPageOpen()
{
    return Kelto_GUIMenu_System::IsMenuPageOpen(Boxes::MESSAGE_BOX_PAGE_ID);
}

// The page selects its default widget, which is highlighted.
void HighlightDefaultWidget()
{
    Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(Boxes::MESSAGE_BOX_PAGE_ID);
    if (!pxPage || !pxPage->SelectDefaultWidget())
        return;
    Kelto_GUIMenu_Root* pxActive = pxPage->GetActiveWidget();
    const bool bWidget = pxActive && Kelto_GUIMenu_IsWidgetType(pxActive->GetType());
    KELTO_ASSERT(bWidget, "sanity check");
    if (bWidget)
        pxActive->SetFlag(Kelto_GUIMenu_Root::FLAG_STATE_HIGHLIGHTED, true);
}

bool Command_Open(const char* szName, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter || !szName)
        return true;
    const u32 uHash = Kelto_GetHashID(szName);
    Kelto_GUIMenu_MsgBoxState& s = BoxState();
    Box* pxBoxToOpen = nullptr;
    // Names are compared by hash and the search stops at the first match, so of two boxes with the
    // same name the one made earlier is opened.
    for (u32 u = 0; u < s.uBoxCount && !pxBoxToOpen; ++u)
        if (s.apxBoxes[u]->GetNameHash() == uHash)
            pxBoxToOpen = s.apxBoxes[u];
    if (!pxBoxToOpen)
    {
        KELTO_ASSERTF(pxBoxToOpen, "Couldn't find messagebox named %s to open", szName);
        return true;
    }
    if (pxBoxToOpen->IsOpen())
    {
        KELTO_ASSERTF(!pxBoxToOpen->IsOpen(), "messagebox named %s is already open", szName);
        return true;
    }
    pxBoxToOpen->Open(false);
    return true;
}

// The front box's text (or its number field's label) with 0; false with another index; true
// with nothing to ask.
bool PopulateFrontBox(bool (Box::*pfnPopulate)(), unsigned uIndex, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
        return true;
    Box* pxFront = Boxes::GetFrontBox();
    if (!pxFront)
        return true;
    return uIndex == 0 && (pxFront->*pfnPopulate)();
}

bool Command_PopulateDialog(unsigned uIndex, bool bNoParameter, bool bHelp)
{
    return PopulateFrontBox(&Box::PopulateDialog, uIndex, bNoParameter, bHelp);
}

bool Command_PopulateNumericLabel(unsigned uIndex, bool bNoParameter, bool bHelp)
{
    return PopulateFrontBox(&Box::PopulateNumericLabel, uIndex, bNoParameter, bHelp);
}
} // namespace

// -------------------------------------------------------------------------------------------
// One box

Kelto_GUIMenu_MessageBox::Kelto_GUIMenu_MessageBox(u32 uFlags, s32 iPriority, u32 uTextID, const char* szName)
    : m_iPriority(iPriority), m_uTextID(uTextID)
{
    SetFlags(uFlags);
    if (szName)
        m_uNameHash = Kelto_GetHashID(szName);
    Kelto_GUIMenu_MsgBoxState& s = BoxState();
    bool bKnown = false;
    for (u32 u = 0; u < s.uBoxCount; ++u)
        bKnown = bKnown || s.apxBoxes[u] == this;
    bool bResult = false;
    if (!bKnown)
    {
        const bool bRoom = s.uBoxCount < Boxes::MAX_BOXES;
        KELTO_ASSERT(bRoom, "Array size has reached capacity");
        if (bRoom)
        {
            // Slots 0 to uBoxCount - 1 are filled without gaps. The twentieth box takes slot 19; a
            // twenty-first is turned away, and Update then never asks it whether to open, nor can
            // the console command find it.
            s.apxBoxes[s.uBoxCount++] = this;
            bResult = true;
        }
    }
    KELTO_ASSERT(bResult, "Error adding messagebox to list");
    if (!bResult)
        s.bErrorCreatingMessageBoxes = true;
}

// OnClose could not reach a derived override from here, as the derived part is already destroyed.
// If Close or CloseAllMessageBoxes has unlinked the box before deleting it, UnlinkOpenBox answers
// false and the page is not handled a second time.
Kelto_GUIMenu_MessageBox::~Kelto_GUIMenu_MessageBox()
{
    Kelto_GUIMenu_MsgBoxState& s = BoxState();
    if (Boxes::UnlinkOpenBox(this))
    {
        if (!s.pxFirstOpen)
            Boxes::CloseMessageBoxPage();
        else
            Boxes::MakeCorrectButtonsVisible();
    }
    bool bResult = false;
    for (u32 u = 0; u < s.uBoxCount; ++u)
        if (s.apxBoxes[u] == this)
        {
            // Later boxes move down one slot, which keeps the list packed and in creation order:
            // removing B from A, B, C leaves A, C and a null third slot.
            for (u32 v = u + 1; v < s.uBoxCount; ++v)
                s.apxBoxes[v - 1] = s.apxBoxes[v];
            s.apxBoxes[--s.uBoxCount] = nullptr;
            bResult = true;
            break;
        }
    KELTO_ASSERT(bResult, "Error removing messagebox from list");
}

bool Kelto_GUIMenu_MessageBox::PopulateDialog()
{
    if (m_uTextID == 0)
        return false;
    const Kelto_UnicodeChar* wszText = Kelto_HashedLocalisedText::GetString(m_uTextPageID, m_uTextID);
    if (!wszText)
        return false;
    Kelto_CommandConsole::OutputLine(wszText);
    return true;
}

// The rules are all checked before anything is stored, so one call can report several faults, and
// a refused value leaves the old flags in force. In the constructor that means 0.
bool Kelto_GUIMenu_MessageBox::SetFlags(u32 uFlags)
{
    const u32 uButton = uFlags & BUTTON_FLAGS;
    bool bValid = true;
    if ((uFlags & FLAG_ACTIVITY) && uButton != 0 && uButton != FLAG_CANCEL)
    {
        KELTO_ASSERT(false, "Can't show buttons other than cancel with activity style");
        bValid = false;
    }
    if (CountFlagBits(uButton) > 1)
    {
        KELTO_ASSERT(false, "Must only set one button flag");
        bValid = false;
    }
    if (CountFlagBits(uFlags & STYLE_FLAGS) > 1)
    {
        KELTO_ASSERT(false, "Must only set one style flag");
        bValid = false;
    }
    if (bValid)
        m_uFlags = uFlags;
    return bValid;
}

bool Kelto_GUIMenu_MessageBox::Open(bool bDeleteOnClose)
{
    Kelto_GUIMenu_Lock xLock;
    // Opening an open box is not an error, but it keeps its place in the list, its open time and
    // its delete-on-close setting, and OnOpen does not run again.
    if (m_bInList)
    {
        if (!IsMessageBoxPageOpen())
            Boxes::OpenMessageBoxPage();
        return true;
    }
    // Linked before the page work, because MakeCorrectButtonsVisible takes its flags from the
    // front of the list, which may now be this box.
    Boxes::LinkOpenBox(this);
    if (!IsMessageBoxPageOpen())
        Boxes::OpenMessageBoxPage();
    Boxes::MakeCorrectButtonsVisible();
    m_bDeleteOnClose = bDeleteOnClose;
    m_uOpenTime = Kelto_Timers::GetMSecsSinceStart();
    OnOpen();
    return true;
}

bool Kelto_GUIMenu_MessageBox::Close()
{
    Kelto_GUIMenu_Lock xLock;
    if (!Boxes::UnlinkOpenBox(this))
        return false;
    if (!BoxState().pxFirstOpen)
        Boxes::CloseMessageBoxPage();
    else
        Boxes::MakeCorrectButtonsVisible();
    OnClose();
    // After the delete no member may be touched. A caller must not use its pointer after Close
    // unless it knows that the box is not delete-on-close.
    if (m_bDeleteOnClose)
        delete this;
    return true;
}

// -------------------------------------------------------------------------------------------
// The shared part

void Kelto_GUIMenu_MsgBoxes::LinkOpenBox(Box* pxBox)
{
    // ppxLink points at the link to change, either pxFirstOpen or some box's m_pxNextOpen, so an
    // empty list and a new front box need no case of their own. Into priorities 30, 20, 10 a new
    // 20 goes after the 30 and before the older 20, because the walk passes only strictly higher
    // priorities.
    Box** ppxLink = &BoxState().pxFirstOpen;
    while (*ppxLink && (*ppxLink)->m_iPriority > pxBox->m_iPriority)
        ppxLink = &(*ppxLink)->m_pxNextOpen;
    pxBox->m_pxNextOpen = *ppxLink;
    *ppxLink = pxBox;
    pxBox->m_bInList = true;
}

bool Kelto_GUIMenu_MsgBoxes::UnlinkOpenBox(Box* pxBox)
{
    if (!pxBox->m_bInList)
        return false;
    for (Box** ppxLink = &BoxState().pxFirstOpen; *ppxLink; ppxLink = &(*ppxLink)->m_pxNextOpen)
        if (*ppxLink == pxBox)
        {
            *ppxLink = pxBox->m_pxNextOpen;
            break;
        }
    pxBox->m_pxNextOpen = nullptr;
    // This mark must follow the list exactly: IsOpen, Open and the destructor rely on it and do
    // not search the list.
    pxBox->m_bInList = false;
    return true;
}

Box* Kelto_GUIMenu_MsgBoxes::GetFrontBox()
{
    return BoxState().pxFirstOpen;
}

u32 Kelto_GUIMenu_MsgBoxes::GetBoxCount()
{
    return BoxState().uBoxCount;
}

u32 Kelto_GUIMenu_MsgBoxes::GetPreviousPageID()
{
    return BoxState().uPreviousPageID;
}

void Kelto_GUIMenu_MsgBoxes::ClearCreationErrorForTest()
{
    BoxState().bErrorCreatingMessageBoxes = false;
}

void Kelto_GUIMenu_MsgBoxes::CheckMessageBoxes()
{
    const bool bError = BoxState().bErrorCreatingMessageBoxes;
    KELTO_ASSERT(!bError, "Failed to create some message boxes.  Its likely that the list has reached capacity");
}

// Each item is added only if it is absent, so a repeated call adds nothing twice. The variables
// are bound to addresses inside the static state, which therefore has to stay where it is.
void Kelto_GUIMenu_MsgBoxes::RegisterConsoleItems()
{
    Kelto_GUIMenu_MsgBoxState& s = BoxState();
    // Menu data runs these; from the operator's console they answer once GUI menu access is on.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_GUIMENU);
    if (!Kelto_CommandConsole::CmdExists(u"GUIMenu.Messagebox.Open"))
        Kelto_CommandConsole::AddCmd_String(u"GUIMenu.Messagebox.Open", &Command_Open);
    if (!Kelto_CommandConsole::CmdExists(u"GUIMenu.Messagebox.PopulateDialog"))
        Kelto_CommandConsole::AddCmd_UInt(u"GUIMenu.Messagebox.PopulateDialog", &Command_PopulateDialog);
    if (!Kelto_CommandConsole::CmdExists(u"GUIMenu.Messagebox.PopulateNumericLabel"))
        Kelto_CommandConsole::AddCmd_UInt(u"GUIMenu.Messagebox.PopulateNumericLabel", &Command_PopulateNumericLabel);
    if (!Kelto_CommandConsole::CmdExists(u"GUIMenu.Messagebox.AcceptXButtonYes"))
        Kelto_CommandConsole::AddCmd_Void(u"GUIMenu.Messagebox.AcceptXButtonYes", &AcceptYes);
    if (!Kelto_CommandConsole::CmdExists(u"GUIMenu.Messagebox.AcceptXButtonNo"))
        Kelto_CommandConsole::AddCmd_Void(u"GUIMenu.Messagebox.AcceptXButtonNo", &AcceptNo);
    if (!Kelto_CommandConsole::CmdExists(u"GUIMenu.Messagebox.AcceptXButtonConfirm"))
        Kelto_CommandConsole::AddCmd_Void(u"GUIMenu.Messagebox.AcceptXButtonConfirm", &AcceptYes);
    static const struct
    {
        const Kelto_UnicodeChar* wszName;
        bool Kelto_GUIMenu_MsgBoxState::*pbValue;
    } axVisible[] = {
        {u"GUIMenu.Messagebox.VisibleButtonYes", &Kelto_GUIMenu_MsgBoxState::bVisibleButtonYes},
        {u"GUIMenu.Messagebox.VisibleButtonNo", &Kelto_GUIMenu_MsgBoxState::bVisibleButtonNo},
        {u"GUIMenu.Messagebox.VisibleButtonConfirm", &Kelto_GUIMenu_MsgBoxState::bVisibleButtonConfirm},
        {u"GUIMenu.Messagebox.VisibleNumericInput", &Kelto_GUIMenu_MsgBoxState::bVisibleNumericInput},
        {u"GUIMenu.Messagebox.VisibleTextInput", &Kelto_GUIMenu_MsgBoxState::bVisibleTextInput},
        {u"GUIMenu.Messagebox.VisibleActivity", &Kelto_GUIMenu_MsgBoxState::bVisibleActivity},
    };
    for (const auto& rxItem : axVisible)
        if (!Kelto_CommandConsole::VarExists(rxItem.wszName))
            Kelto_CommandConsole::AddVar_Bool(rxItem.wszName, &(s.*rxItem.pbValue));
    if (!Kelto_CommandConsole::VarExists(u"GUIMenu.Messagebox.TextInput"))
        Kelto_CommandConsole::AddVar_String(u"GUIMenu.Messagebox.TextInput", s.awcTextInput, (int)MAX_TEXT_INPUT + 1);
    if (!Kelto_CommandConsole::VarExists(u"GUIMenu.Messagebox.NumericInput"))
        Kelto_CommandConsole::AddVar_Int(u"GUIMenu.Messagebox.NumericInput", &s.iNumericInput, INT32_MIN, INT32_MAX);
    static const struct
    {
        const Kelto_UnicodeChar* wszName;
        unsigned Kelto_GUIMenu_MsgBoxState::*puValue;
    } axStatus[] = {
        {u"GUIMenu.Messagebox.StatusTextButtonYes", &Kelto_GUIMenu_MsgBoxState::uStatusTextButtonYes},
        {u"GUIMenu.Messagebox.StatusTextButtonNo", &Kelto_GUIMenu_MsgBoxState::uStatusTextButtonNo},
        {u"GUIMenu.Messagebox.StatusTextButtonConfirm", &Kelto_GUIMenu_MsgBoxState::uStatusTextButtonConfirm},
    };
    for (const auto& rxItem : axStatus)
        if (!Kelto_CommandConsole::VarExists(rxItem.wszName))
            Kelto_CommandConsole::AddVar_UInt(rxItem.wszName, &(s.*rxItem.puValue), 0, 100);
}

void Kelto_GUIMenu_MsgBoxes::OpenMessageBoxPage()
{
    Kelto_GUIMenu_MsgBoxState& s = BoxState();
    s.uPreviousPageID = Kelto_GUIMenu_System::GetFocusedMenuPageID();
    const bool bSucceeded = Kelto_GUIMenu_System::OpenMenuPage(MESSAGE_BOX_PAGE_ID, true, true);
    // With 0 as the last applied flags, a front box with any flag set counts as changed, so the
    // next MakeCorrectButtonsVisible fills the items in again even for the same box as before.
    s.uLastAppliedFlags = 0;
    s.bVisibleButtonYes = false;
    s.bVisibleButtonNo = false;
    s.bVisibleButtonConfirm = false;
    s.uStatusTextButtonYes = 0;
    s.uStatusTextButtonNo = 0;
    KELTO_ASSERTF(bSucceeded, "Failed to open page: 0x%08x.", MESSAGE_BOX_PAGE_ID);
}

void Kelto_GUIMenu_MsgBoxes::CloseMessageBoxPage()
{
    const bool bSucceeded = Kelto_GUIMenu_System::CloseMenuPage(MESSAGE_BOX_PAGE_ID, false);
    KELTO_ASSERTF(bSucceeded, "Failed to close menu page: 0x%08x", MESSAGE_BOX_PAGE_ID);
}

void Kelto_GUIMenu_MsgBoxes::ClosePreviousPage()
{
    Kelto_GUIMenu_MsgBoxState& s = BoxState();
    if (s.uPreviousPageID == 0)
        return;
    Kelto_GUIMenu_System::CloseMenuPage(s.uPreviousPageID, false);
    // Forgotten once closed, so a second call cannot close a page that has since been opened
    // again.
    s.uPreviousPageID = 0;
}

void Kelto_GUIMenu_MsgBoxes::MakeCorrectButtonsVisible()
{
    Kelto_GUIMenu_MsgBoxState& s = BoxState();
    const Box* pxFront = s.pxFirstOpen;
    // Flags are compared, not boxes: when one box gives way to another with equal flags, the items
    // already fit and the default widget is not selected again.
    if (!pxFront || pxFront->m_uFlags == s.uLastAppliedFlags)
        return;
    const u32 uFlags = pxFront->m_uFlags;
    // The mask drops the style bits: 0x28, yes/no with a text field, gives 0x08 here, and its 0x20
    // is looked at after the switch.
    switch (uFlags & Box::BUTTON_FLAGS)
    {
    case 0:
        s.bVisibleButtonYes = s.bVisibleButtonNo = s.bVisibleButtonConfirm = false;
        break;
    case Box::FLAG_CONFIRM:
    case Box::FLAG_CONFIRM_ALTERNATE:
        s.bVisibleButtonYes = s.bVisibleButtonNo = false;
        s.bVisibleButtonConfirm = true;
        s.uStatusTextButtonConfirm = (uFlags & Box::FLAG_CONFIRM_ALTERNATE) ? 1 : 0;
        break;
    case Box::FLAG_YES_NO_ALTERNATE:
    case Box::FLAG_YES_NO:
        s.bVisibleButtonYes = s.bVisibleButtonNo = true;
        s.bVisibleButtonConfirm = false;
        s.uStatusTextButtonYes = s.uStatusTextButtonNo = (uFlags & Box::FLAG_YES_NO_ALTERNATE) ? 1 : 0;
        break;
    // Cancel is shown as the no button with caption variant 1, and its answer comes from OnNo.
    case Box::FLAG_CANCEL:
        s.bVisibleButtonYes = s.bVisibleButtonConfirm = false;
        s.bVisibleButtonNo = true;
        s.uStatusTextButtonYes = 0;
        s.uStatusTextButtonNo = 1;
        break;
    // SetFlags never stores two button bits and each single bit has a case above, so this is
    // reached only if a button flag is added without a case.
    default:
        KELTO_ASSERT(false, "invalid value in switch inside Kelto_GUIMenu_MsgBoxes::MakeCorrectButtonsVisible function");
        break;
    }
    s.bVisibleTextInput = (uFlags & Box::FLAG_TEXT_INPUT) != 0;
    s.bVisibleNumericInput = (uFlags & Box::FLAG_NUMERIC_INPUT) != 0;
    s.bVisibleActivity = (uFlags & Box::FLAG_ACTIVITY) != 0;
    HighlightDefaultWidget();
    s.uLastAppliedFlags = uFlags;
}

bool Kelto_GUIMenu_MsgBoxes::HandleAnswer(Box* pxBox, u32 uAnswer, bool bFromUpdate)
{
    switch (uAnswer)
    {
    case Box::ANSWER_CLOSE:
        // A box whose own test still asks for it would be opened again by the next Update, so it
        // stays open. After a button press this passes in silence; from OnUpdate it is reported as
        // a contradiction.
        if (pxBox->ShouldOpen())
        {
            if (bFromUpdate)
                KELTO_ASSERT(!pxBox->ShouldOpen(), "ShouldOpen returning true while OnUpdate returns CLOSE - logic of "
                                                   "derived (project) messagebox must be faulty cause this");
        }
        else
            pxBox->Close();
        return false;
    case Box::ANSWER_CLOSE_WITH_PREVIOUS_PAGE:
        pxBox->Close();
        // This is the page that had the focus when the message-box page opened, or one that took
        // the focus later and was noticed by Update.
        ClosePreviousPage();
        return false;
    case Box::ANSWER_NOT_SUPPORTED:
        pxBox->Close();
        KELTO_ASSERT(false, "Not Supported");
        return false;
    case Box::ANSWER_CLOSE_WITH_PAGE:
        pxBox->Close();
        CloseMessageBoxPage();
        // True stops Update's walk at once, as the page has just been closed while other boxes may
        // still be open. A button press has no walk to stop.
        return bFromUpdate;
    default: return false;
    }
}

void Kelto_GUIMenu_MsgBoxes::Update()
{
    Kelto_GUIMenu_MsgBoxState& s = BoxState();
    // Boxes opened by their own test join in the order they were made.
    for (u32 u = 0; u < s.uBoxCount; ++u)
        if (!s.apxBoxes[u]->IsOpen() && s.apxBoxes[u]->ShouldOpen())
            s.apxBoxes[u]->Open(false);
    if (!s.pxFirstOpen)
    {
        // The list can become empty while the page is still open, and a page already on its way
        // out is not asked to close again.
        if (IsMessageBoxPageOpen() && !Kelto_GUIMenu_System::IsMenuPageClosing(MESSAGE_BOX_PAGE_ID))
            CloseMessageBoxPage();
        return;
    }
    if (!IsMessageBoxPageOpen())
    {
        OpenMessageBoxPage();
        if (!IsMessageBoxPageOpen())
            return;
        HighlightDefaultWidget();
    }
    const u32 uFocused = Kelto_GUIMenu_System::GetFocusedMenuPageID();
    if (uFocused != MESSAGE_BOX_PAGE_ID)
    {
        // Another page has taken the focus. It becomes the one that
        // ANSWER_CLOSE_WITH_PREVIOUS_PAGE closes, and the focus is taken back so that the dialog
        // stays modal.
        s.uPreviousPageID = uFocused;
        Kelto_GUIMenu_System::SetFocusedMenuPage(MESSAGE_BOX_PAGE_ID);
    }
    // The next box is taken before each answer; a box the answer took out of the list (or
    // deleted) ends the pass.
    for (Box* pxBox = s.pxFirstOpen; pxBox;)
    {
        Box* pxNext = pxBox->m_pxNextOpen;
        if (HandleAnswer(pxBox, pxBox->OnUpdate(), true))
            return;
        bool bStillOpen = false;
        // The saved pointer is only compared, not followed, until it is found in the list again,
        // because the answer may have deleted that box. At the end of the list pxNext is null,
        // matches nothing and ends the loop.
        for (Box* px = s.pxFirstOpen; px && !bStillOpen; px = px->m_pxNextOpen)
            bStillOpen = px == pxNext;
        pxBox = bStillOpen ? pxNext : nullptr;
    }
    MakeCorrectButtonsVisible();
}

bool Kelto_GUIMenu_MsgBoxes::Accept(bool bYes)
{
    Kelto_GUIMenu_Lock xLock;
    if (Box* pxFirstMessageBox = BoxState().pxFirstOpen)
        HandleAnswer(pxFirstMessageBox, bYes ? pxFirstMessageBox->OnYes() : pxFirstMessageBox->OnNo(), false);
    else if (IsMessageBoxPageOpen())
    {
        CloseMessageBoxPage();
        KELTO_ASSERT(false, "Not Supported");
    }
    return true;
}

bool Kelto_GUIMenu_MsgBoxes::AcceptYes(bool bHelp)
{
    return bHelp || Accept(true);
}

bool Kelto_GUIMenu_MsgBoxes::AcceptNo(bool bHelp)
{
    return bHelp || Accept(false);
}

void Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes()
{
    Kelto_GUIMenu_Lock xLock;
    if (!BoxState().pxFirstOpen && !IsMessageBoxPageOpen())
        return;
    // Taken out without being closed; a box made to go when it closes goes now, or nothing would
    // free it and it would hold a place in the list of boxes for good.
    while (Box* pxBox = BoxState().pxFirstOpen)
    {
        // Unlinking first makes the destructor skip its page handling, so the page is closed once,
        // below, and not while boxes remain. It also takes the head off the list, without which
        // the loop would not end.
        UnlinkOpenBox(pxBox);
        if (pxBox->m_bDeleteOnClose)
            delete pxBox;
    }
    CloseMessageBoxPage();
}

bool Kelto_GUIMenu_MsgBoxes::IsAnyMessageBoxActive()
{
    return BoxState().pxFirstOpen != nullptr || IsMessageBoxPageOpen();
}

void Kelto_GUIMenu_MsgBoxes::ShutdownMessageBoxes()
{
    // The boxes stay in the list of every box and the page is not touched; only the links and the
    // open marks go.
    while (Box* pxBox = BoxState().pxFirstOpen)
        UnlinkOpenBox(pxBox);
    BoxState().uPreviousPageID = 0;
}
