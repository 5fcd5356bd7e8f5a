// The page table of Kelto_GUIMenu_System: loaded pages, focus, opening and closing by ID,
// unloading, notifications and the fast lookup of widgets.

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_lock.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_systemstate.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/pc-cli/guimenu/kelto_platform_guimenuinput.h"

namespace
{
// Bits of aucPageStatus, which runs parallel to apxMenuPages: slot n of one describes slot n of
// the other, so whatever moves or clears a page must do the same to its status byte. The two bits
// are independent; a byte of 0x3 is a page that is both open and code driven.
const u8 STATUS_OPEN = 0x1;
const u8 STATUS_CODE_DRIVEN = 0x2;

// Linear search by GetID over the used slots, giving -1 when nothing matches. It takes no lock
// itself, so the caller must hold the GUI lock, and the index it gives is good only until a page
// is unloaded, because unloading shifts the later slots down.
s32 FindIndex(u32 uHashID)
{
    const Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    for (u32 u = 0; u < s.uMenuPageCount; ++u)
        if (s.apxMenuPages[u] && s.apxMenuPages[u]->GetID() == uHashID)
            return (s32)u;
    return -1;
}

// A null object or a null name string becomes an empty string, so the log calls can hand the
// result straight to %s.
const char* NameOf(const Kelto_GUIMenu_Root* pxObject)
{
    return pxObject && pxObject->GetName().GetString() ? pxObject->GetName().GetString() : "";
}

// The GUI map leaves the override stack, wherever it is on it, so the game's controls speak again.
void PopControlMap()
{
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    // Makes the call harmless when nothing was pushed, so the focus code can call it on every loss
    // of focus without tracking whether a page had it.
    if (!s.bControlMapPushed)
        return;
    // The flag can be set with no map behind it, when the platform gave none at the time of the
    // push, so the pointer is tested separately.
    if (s.pxPushedControlMap)
        Kelto_ControlManager::RemoveOverride(s.pxPushedControlMap);
    s.pxPushedControlMap = nullptr;
    s.bControlMapPushed = false;
}
} // namespace

// Only forgets the pages: the pointers are dropped without a delete, so pages still in the table
// must have been freed or be owned elsewhere. Unloading with deletion is the work of
// UnloadAllMenuPages. No lock is taken here.
void Kelto_GUIMenu_System::ClearPageTableState()
{
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    for (u32 u = 0; u < KELTO_GUIMENU_MAX_MENU_PAGES; ++u)
    {
        s.apxMenuPages[u] = nullptr;
        s.aucPageStatus[u] = 0;
    }
    s.uMenuPageCount = 0;
    // -1 is the no-focus value, since 0 is the index of the first page; iFocusedPage holds an ID
    // instead, where 0 means none.
    s.iSelectedMenuIndex = -1;
    s.iFocusedPage = 0;
    s.pfnExternalCallback = nullptr;
}

// True only when pxMenu itself went into the table, which from then on deletes it on unload. On
// false (null, table full, or a page of that name already there) the table holds no pointer to
// pxMenu and it remains the caller's.
bool Kelto_GUIMenu_System::AddToMenuList(Kelto_GUIMenu_Menu_Page* pxMenu)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if (!pxMenu)
    {
        KELTO_ASSERT(false, "NULL pointer in Kelto_GUIMenu_System::AddToMenuList");
        return false;
    }
    // Tested before the search for a duplicate, so with a full table even a page that is already
    // loaded is turned away and gains no reference.
    if (s.uMenuPageCount >= KELTO_GUIMENU_MAX_MENU_PAGES)
    {
        KELTO_ASSERT(false, "too many menus - need to increase KELTO_GUIMENU_MAX_MENU_PAGES. If in tools, some menus "
                            "will not be saved so you should exit tools before saving anything.");
        return false;
    }
    s32 iIndex = -1;
    for (u32 u = 0; u < s.uMenuPageCount; ++u)
        if (s.apxMenuPages[u] && s.apxMenuPages[u]->GetNameHashID() == pxMenu->GetNameHashID())
            iIndex = (s32)u;
    bool bAppended = false;
    if (iIndex >= 0)
    {
        KELTO_ASSERT(false, "Trying to add a menu page that already exists");
    }
    else
    {
        iIndex = (s32)s.uMenuPageCount++;
        s.apxMenuPages[iIndex] = pxMenu;
        s.aucPageStatus[iIndex] = 0;
        bAppended = true;
    }
    Kelto_GUIMenu_Menu_Page* pxInTable = s.apxMenuPages[iIndex];
    // The reference goes to the page in the table, not to the duplicate. A page added twice goes
    // from 0 to 1 to 2, so the first unforced UnloadMenuPage brings it to 1 and answers false, and
    // the second brings it to 0 and deletes it.
    const u32 uCount = pxInTable->GetReferenceCount();
    pxInTable->SetReferenceCount(uCount + 1);
    KELTO_ASSERT(uCount == 0, "Kelto_GUIMenu_System::AddToMenuList - This menu page has already been loaded.  "
                              "Returning pointer to original data.  This menu instance has been ignored.");
    // The page's own flag is copied into the status byte so that IsMenuPageCodeDrivenAt can answer
    // by index without touching the page. For a page already present this sets the bit again but
    // never clears it.
    if (pxInTable->IsCodeDriven())
        s.aucPageStatus[iIndex] |= STATUS_CODE_DRIVEN;
    return bAppended;
}

u32 Kelto_GUIMenu_System::GetNumberOfPages()
{
    return g_xGUIMenuState.uMenuPageCount;
}

// Meant for walking the table with GetNumberOfPages. An index does not identify a page for long:
// after an unload, the pages behind the removed one are found one slot lower.
Kelto_GUIMenu_Menu_Page* Kelto_GUIMenu_System::GetContainerItem(u32 uIndex)
{
    Kelto_GUIMenu_Lock xLock;
    if (uIndex >= g_xGUIMenuState.uMenuPageCount)
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_System::GetContainerItem -  u_int uIndex >= Menu Page Entries");
        return nullptr;
    }
    return g_xGUIMenuState.apxMenuPages[uIndex];
}

// Asking for ID 0 is reported as a mistake, which is why the other methods here test their hash
// for 0 before they call this one. An unknown ID is not reported and gives null.
Kelto_GUIMenu_Menu_Page* Kelto_GUIMenu_System::GetMenuPageByID(u32 uHashID)
{
    Kelto_GUIMenu_Lock xLock;
    if (uHashID == 0)
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_System::GetMenuPageByID -  requested hash == KELTO_HASH_ID_UNSET");
        return nullptr;
    }
    const Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    for (u32 u = 0; u < s.uMenuPageCount; ++u)
    {
        KELTO_ASSERT(s.apxMenuPages[u] != nullptr, "menu page pointer is NULL");
        if (s.apxMenuPages[u] && s.apxMenuPages[u]->GetID() == uHashID)
            return s.apxMenuPages[u];
    }
    return nullptr;
}

// The quiet form of the lookup: ID 0 and unknown IDs both give false without a report.
bool Kelto_GUIMenu_System::DoesMenuPageExist(u32 uHashID)
{
    Kelto_GUIMenu_Lock xLock;
    return uHashID != 0 && FindIndex(uHashID) >= 0;
}

// Goes through the pages in table order and tests the page's own ID before its parts, so the
// result may be a page as well as a widget. It searches the loaded pages directly and does not
// depend on the fast lookup being filled.
Kelto_GUIMenu_Root* Kelto_GUIMenu_System::FindRootObjectByID(u32 uHashID)
{
    Kelto_GUIMenu_Lock xLock;
    if (uHashID == 0)
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_System::FindRootObjectByID -  requested hash == KELTO_HASH_ID_UNSET");
        return nullptr;
    }
    const Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    for (u32 u = 0; u < s.uMenuPageCount; ++u)
    {
        Kelto_GUIMenu_Menu_Page* pxPage = s.apxMenuPages[u];
        if (!pxPage)
            continue;
        if (pxPage->GetID() == uHashID)
            return pxPage;
        if (Kelto_GUIMenu_Root* pxObject = pxPage->FindContainerPartByPathHash(uHashID))
            return pxObject;
    }
    return nullptr;
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_System::FindWidgetByID(u32 uHashID)
{
    Kelto_GUIMenu_Root* pxObject = FindRootObjectByID(uHashID);
    // A hash that belongs to a page or another object that is no widget is answered with null,
    // just like an unknown one.
    return pxObject && Kelto_GUIMenu_IsWidgetType(pxObject->GetType()) ? pxObject : nullptr;
}

Kelto_GUIMenu_Menu_Page* Kelto_GUIMenu_System::FindMenuPageOfObject(u32 uHashID)
{
    Kelto_GUIMenu_Lock xLock;
    // The walk starts at the object itself, so the ID of a page gives that page. Otherwise it
    // climbs the parents to the nearest page, and gives null if the chain ends without one.
    for (Kelto_GUIMenu_Root* pxObject = FindRootObjectByID(uHashID); pxObject; pxObject = pxObject->GetParent())
        if (pxObject->GetType() == KELTO_GUIMENU_TYPEID_MENUPAGE)
            return static_cast<Kelto_GUIMenu_Menu_Page*>(pxObject);
    return nullptr;
}

// The object is sought by its name hash within one page, unlike FindRootObjectByID, which takes a
// path hash and searches all pages. Both a missing page and a missing object are reported.
Kelto_GUIMenu_Root* Kelto_GUIMenu_System::FindMenuPageObject(u32 uPageHash, u32 uObjectHash)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_Menu_Page* pxPage = uPageHash ? GetMenuPageByID(uPageHash) : nullptr;
    if (!pxPage)
    {
        KELTO_ASSERT(false, "couldn't find menu page");
        return nullptr;
    }
    Kelto_GUIMenu_Root* pxObject = pxPage->FindContainerPartByNameHash(uObjectHash, true);
    KELTO_ASSERT(pxObject != nullptr, "couldn't find widget");
    return pxObject;
}

// Drops one reference and removes the page only when none is left or bForce is set. False
// therefore also covers a page that is known but still in use. After true, pointers to the page or
// its widgets are dangling.
bool Kelto_GUIMenu_System::UnloadMenuPage(u32 uHashID, bool bForce)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    const s32 iIndex = uHashID ? FindIndex(uHashID) : -1;
    if (iIndex < 0)
        return false;
    Kelto_GUIMenu_Menu_Page* pxPage = s.apxMenuPages[iIndex];
    const u32 uCount = pxPage->GetReferenceCount();
    // Held at 0, because an unsigned count would wrap to its maximum and the page would then never
    // be unloaded without force.
    pxPage->SetReferenceCount(uCount ? uCount - 1 : 0);
    if (pxPage->GetReferenceCount() != 0 && !bForce)
        return false;
    // The focus is kept by index, and the shift below changes indices, so the focused page's ID is
    // saved first. With pages A, B, C and C focused at 2, unloading A moves C to 1, and the search
    // by ID afterwards finds it there.
    const u32 uFocused = s.iSelectedMenuIndex >= 0 && s.apxMenuPages[s.iSelectedMenuIndex]
                             ? s.apxMenuPages[s.iSelectedMenuIndex]->GetID()
                             : 0;
    // Closes the gap so the used slots stay contiguous and in order. With four pages and index 1
    // removed, slots 2 and 3 move to 1 and 2, and slot 3, now a stale copy, is cleared below.
    for (u32 u = (u32)iIndex; u + 1 < s.uMenuPageCount; ++u)
    {
        s.apxMenuPages[u] = s.apxMenuPages[u + 1];
        s.aucPageStatus[u] = s.aucPageStatus[u + 1];
    }
    --s.uMenuPageCount;
    s.apxMenuPages[s.uMenuPageCount] = nullptr;
    s.aucPageStatus[s.uMenuPageCount] = 0;
    // The lookup must not keep widgets of a deleted page.
    for (auto it = s.xLookup.begin(); it != s.xLookup.end();)
        it = it->second.pxPage == pxPage ? s.xLookup.erase(it) : std::next(it);
    // Deleted only after the table and the lookup have let go of it, so neither can hand out the
    // page while its destructor runs.
    delete pxPage;
    // If the unloaded page was the focused one, its ID is no longer in the table and the search
    // gives -1, which leads into the loss of focus below.
    s.iSelectedMenuIndex = uFocused ? FindIndex(uFocused) : -1;
    if (s.iSelectedMenuIndex < 0)
    {
        s.iFocusedPage = 0;
        PopControlMap();
        // The page left the render/update list with its deletion: the focus goes to the next.
        UpdateFocusedPage();
    }
    return true;
}

// Deletes the pages whatever their reference counts. Focus and open pages are dealt with first,
// while the table is still whole, because CloseAllMenuPages finds its pages again by ID.
void Kelto_GUIMenu_System::UnloadAllMenuPages()
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    ClearLookup();
    SetFocusedMenuPage(0);
    CloseAllMenuPages(false);
    // The decrement sits in the condition so an unsigned index can count down to 0: three pages
    // give 2, 1, 0, and an empty table skips the body.
    for (u32 u = s.uMenuPageCount; u-- > 0;)
    {
        Kelto_GUIMenu_Menu_Page* pxPage = s.apxMenuPages[u];
        // The slot is emptied before the delete, since uMenuPageCount still covers it and a search
        // started from a destructor must not reach the dying page.
        s.apxMenuPages[u] = nullptr;
        s.aucPageStatus[u] = 0;
        delete pxPage;
    }
    s.uMenuPageCount = 0;
}

// Records the open state and then raises the matching activate or deactivate request. It does not
// put the page on the render/update list; OpenMenuPageOnWidget does that through
// AddOpenedMenuPage.
void Kelto_GUIMenu_System::SetMenuPageOpen(u32 uHashID, bool bOpen)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    const s32 iIndex = uHashID ? FindIndex(uHashID) : -1;
    if (iIndex < 0)
        return;
    // The bit changes before the request is made, so code reached from the request already sees
    // the new state through IsMenuPageOpenAt.
    if (bOpen)
        s.aucPageStatus[iIndex] |= STATUS_OPEN;
    else
        s.aucPageStatus[iIndex] &= (u8)~STATUS_OPEN;
    if (bOpen)
        ProcessActivateEventRequest(s.apxMenuPages[iIndex]);
    else
        ProcessDeactivateEventRequest(s.apxMenuPages[iIndex]);
}

// An index past the used slots counts as not open and is not reported, unlike in GetContainerItem.
bool Kelto_GUIMenu_System::IsMenuPageOpenAt(u32 uIndex)
{
    Kelto_GUIMenu_Lock xLock;
    return uIndex < g_xGUIMenuState.uMenuPageCount && (g_xGUIMenuState.aucPageStatus[uIndex] & STATUS_OPEN) != 0;
}

bool Kelto_GUIMenu_System::IsMenuPageOpen(u32 uHashID)
{
    Kelto_GUIMenu_Lock xLock;
    const Kelto_GUIMenu_Menu_Page* pxPage = uHashID ? GetMenuPageByID(uHashID) : nullptr;
    return pxPage && IsMenuPageOpen(pxPage);
}

void Kelto_GUIMenu_System::SetMenuPageCodeDriven(u32 uHashID, bool bCodeDriven)
{
    Kelto_GUIMenu_Lock xLock;
    const s32 iIndex = uHashID ? FindIndex(uHashID) : -1;
    if (iIndex < 0)
        return;
    if (bCodeDriven)
        g_xGUIMenuState.aucPageStatus[iIndex] |= STATUS_CODE_DRIVEN;
    else
        g_xGUIMenuState.aucPageStatus[iIndex] &= (u8)~STATUS_CODE_DRIVEN;
}

bool Kelto_GUIMenu_System::IsMenuPageCodeDrivenAt(u32 uIndex)
{
    Kelto_GUIMenu_Lock xLock;
    return uIndex < g_xGUIMenuState.uMenuPageCount &&
           (g_xGUIMenuState.aucPageStatus[uIndex] & STATUS_CODE_DRIVEN) != 0;
}

bool Kelto_GUIMenu_System::IsMenuPageOnSamePage(u32 uPageHash, u32 uWidgetHash)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_Menu_Page* pxPage = uPageHash ? GetMenuPageByID(uPageHash) : nullptr;
    // The widget hash is tested before the search because FindMenuPageOfObject would report a hash
    // of 0.
    return pxPage && uWidgetHash && FindMenuPageOfObject(uWidgetHash) == pxPage;
}

// -------------------------------------------------------------------------------------------
// Focus

void Kelto_GUIMenu_System::SetFocusedMenuPage(u32 uHashID)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if (uHashID == 0)
    {
        s.iSelectedMenuIndex = -1;
        s.iFocusedPage = 0;
        PopControlMap();
        return;
    }
    const s32 iIndex = FindIndex(uHashID);
    if (iIndex < 0 || iIndex == s.iSelectedMenuIndex)
        return;
    s.iSelectedMenuIndex = iIndex;
    // The ID is stored beside the index, and the two must change together.
    s.iFocusedPage = (int)uHashID;
    // Pushed only on going from no focus to some. Moving from one page to another keeps the map
    // already there, so a single PopControlMap undoes it however many pages had the focus in
    // between.
    if (!s.bControlMapPushed)
    {
        // An override: while a page holds the input, the game's controls go quiet.
        if (Kelto_ControlMap* pxMap = Platform_GetGUIMenuControlMap())
            s.pxPushedControlMap = Kelto_ControlManager::PushOverride(pxMap);
        s.bInputValid = false;
        // Set even when the platform had no map to give, so the push is not tried again until the
        // focus has been dropped.
        s.bControlMapPushed = true;
    }
}

Kelto_GUIMenu_Menu_Page* Kelto_GUIMenu_System::GetFocusedMenuPage()
{
    Kelto_GUIMenu_Lock xLock;
    const Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if (!IsAnyMenuPageFocused())
        return nullptr;
    KELTO_ASSERT(s.apxMenuPages[s.iSelectedMenuIndex] != nullptr, "no menu at that index");
    return s.apxMenuPages[s.iSelectedMenuIndex];
}

u32 Kelto_GUIMenu_System::GetFocusedMenuPageID()
{
    Kelto_GUIMenu_Menu_Page* pxPage = GetFocusedMenuPage();
    return pxPage ? pxPage->GetID() : 0;
}

bool Kelto_GUIMenu_System::IsAnyMenuPageFocused()
{
    const s32 i = g_xGUIMenuState.iSelectedMenuIndex;
    return i != -1 && i >= 0 && i < (s32)KELTO_GUIMENU_MAX_MENU_PAGES;
}

// Setting the widget that is already active changes nothing; otherwise the last active widget
// would become the same as the current one and the previous one would be lost.
void Kelto_GUIMenu_System::SetActiveWidget(u32 uHashID)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if ((u32)s.iActiveWidget == uHashID)
        return;
    s.iLastActiveWidget = s.iActiveWidget;
    s.iActiveWidget = (int)uHashID;
}

// -------------------------------------------------------------------------------------------
// Opening and closing

bool Kelto_GUIMenu_System::OpenMenuPage(u32 uHashID, bool bFocusable, bool bSetBackLink)
{
    return OpenMenuPageOnWidget(uHashID, 0, bFocusable, bSetBackLink);
}

// Opens a page and names the widget it opens on, 0 for none in particular. It fails for an unknown
// page, a code-driven page, a widget that lies on another page, or a full list.
bool Kelto_GUIMenu_System::OpenMenuPageOnWidget(u32 uHashID, u32 uWidgetHash, bool bFocusable, bool bSetBackLink)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_Menu_Page* pxPage = uHashID ? GetMenuPageByID(uHashID) : nullptr;
    if (!pxPage)
        return false;
    // Counts as success, but nothing is applied: the focusable setting, back link and widget of
    // the earlier open stay as they were.
    if (IsMenuPageOpen(uHashID))
    {
        Kelto_GUIMenu_Menu_Page::Log("Menu Page already open (%s)", NameOf(pxPage));
        return true;
    }
    Kelto_GUIMenu_Menu_Page::Log("Open Menu Page (%s)", NameOf(pxPage));
    if (pxPage->IsCodeDriven())
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_System::OpenMenuPageOnWidget - The code driven flag is set on this menu.\n"
                            "This means that this menu cannot be opened using this function.\nUse InitMenuPageData() "
                            "instead.");
        return false;
    }
    bool bResult = false;
    if (uWidgetHash == 0 || FindMenuPageOfObject(uWidgetHash) == pxPage)
    {
        // The link is taken before the page is added below, so it names the page and active widget
        // that had the focus when the call was made. With no page focused, the old link is cleared
        // to 0, 0.
        if (bSetBackLink && pxPage->AllowsBack())
        {
            Kelto_GUIMenu_Menu_Page* pxFocused = GetFocusedMenuPage();
            if (pxFocused == pxPage)
                KELTO_ASSERT(false, "Kelto_GUIMenu_System::OpenMenuPageOnWidget, attempting to set the back menu hash to itself!");
            else if (pxFocused)
                pxPage->SetBackLink(pxFocused->GetID(), pxFocused->GetActiveWidgetID());
            else
                pxPage->SetBackLink(0, 0);
        }
        pxPage->SetFocusable(bFocusable);
        // A page the list could not take (its pool is full, reported) does not open.
        if (!AddOpenedMenuPage(pxPage))
        {
            pxPage->RefreshDisplayConditions();
            return false;
        }
        pxPage->SetOpenOnWidget(uWidgetHash);
        bResult = true;
    }
    pxPage->RefreshDisplayConditions();
    return bResult;
}

bool Kelto_GUIMenu_System::OpenMenuPageWithSize(u32 uHashID, f32 fWidth, f32 fHeight, bool bFocusable,
                                                bool bSetBackLink)
{
    Kelto_GUIMenu_Lock xLock;
    if (!OpenMenuPage(uHashID, bFocusable, bSetBackLink))
        return false;
    // A page that was already open also gets here, since OpenMenuPage answers true for it, so the
    // call can be used to resize an open page.
    SetMenuPageSize(uHashID, fWidth, fHeight);
    return true;
}

// Starts the closing of a page; with bImmediate the page is also updated before the call returns.
// A page already marked as closing gives true, but is not hurried by bImmediate; CloseAllMenuPages
// has its own path for that.
bool Kelto_GUIMenu_System::CloseMenuPage(u32 uHashID, bool bImmediate)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_Menu_Page* pxPage = uHashID ? GetMenuPageByID(uHashID) : nullptr;
    if (!pxPage)
        return false;
    if (IsMenuPageClosing(pxPage))
        return true;
    Kelto_GUIMenu_Menu_Page::Log("Close Menu Page (%s)", NameOf(pxPage));
    if (pxPage->IsCodeDriven())
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_System::CloseMenuPage - The code driven flag is set on this menu.\n"
                            "This means that this menu cannot be closed using this function.\nUse DeInitMenuPageData() "
                            "instead.");
        return false;
    }
    const u32 uState = pxPage->GetPageState();
    if (uState == Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_BACKWARDS || uState == Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_FORWARDS)
        return false;
    if (!IsInRenderUpdateList(pxPage))
        return false;
    // Marked before the notification goes out, so a handler that asks for the same page to be
    // closed again is answered early instead of starting a second close.
    MarkMenuPageClosing(pxPage);
    Kelto_Message_GUIMenu_Notify xNotify;
    xNotify.uType = 8;
    xNotify.uTargetID = pxPage->GetID();
    // Has to be set before the notification, so the page already knows to close at once when it
    // receives it.
    if (bImmediate)
        pxPage->SetCloseImmediately(true);
    DispatchNotify(&xNotify);
    // A step of zero time runs the page's update now, so the close need not wait for the next
    // frame's update.
    if (bImmediate)
        pxPage->Update(0.0f);
    return true;
}

// Works in two passes over the render/update list. For an immediate call with A open, B closing
// slowly and C already closing immediately, A and B are gathered: A goes through CloseMenuPage, B
// is hurried along, and C is left alone.
void Kelto_GUIMenu_System::CloseAllMenuPages(bool bImmediate)
{
    Kelto_GUIMenu_Lock xLock;
    // Closing may take pages out of the list: their IDs are gathered first.
    u32 auPages[KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES];
    u32 uCount = 0;
    for (u32 u = 0; u < GetRenderUpdateEntryCount() && uCount < KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES; ++u)
    {
        const Kelto_GUIMenu_RenderUpdateEntry* pxEntry = GetRenderUpdateEntry(u);
        Kelto_GUIMenu_Menu_Page* pxPage = pxEntry && pxEntry->uCount ? pxEntry->pxMenuPage : nullptr;
        // Entries without a count, without a page or marked as layers are not closed here.
        if (!pxPage || pxEntry->bLayer)
            continue;
        const bool bClosing = IsMenuPageClosing(pxPage);
        if (!bClosing || (bImmediate && !pxPage->IsClosingImmediately()))
            auPages[uCount++] = pxPage->GetID();
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        // Looked up again by ID because closing an earlier page may have unloaded this one, and a
        // pointer kept from the first pass would then dangle.
        Kelto_GUIMenu_Menu_Page* pxPage = GetMenuPageByID(auPages[u]);
        if (!pxPage)
            continue;
        if (bImmediate && IsMenuPageClosing(pxPage))
        {
            // A page already closing at its own pace finishes now.
            pxPage->SetCloseImmediately(true);
            pxPage->Update(0.0f);
            continue;
        }
        CloseMenuPage(auPages[u], bImmediate);
    }
}

// The counterpart of OpenMenuPage for code-driven pages: it sends the page a notification and does
// not add it to the render/update list. Pages that are not code driven are refused, so a page has
// just one of the two ways in.
bool Kelto_GUIMenu_System::InitMenuPageData(u32 uHashID, bool bFocusable)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_Menu_Page* pxPage = uHashID ? GetMenuPageByID(uHashID) : nullptr;
    if (!pxPage)
        return false;
    if (!pxPage->IsCodeDriven())
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_System::InitMenuPageData - The code driven flag isn't set on this menu.\n"
                            "This means that this menu cannot be opened using this function.\nUse OpenMenuPage() instead.");
        return false;
    }
    pxPage->SetFocusable(bFocusable);
    Kelto_Message_GUIMenu_Notify xNotify;
    xNotify.uType = 7;
    xNotify.uTargetID = pxPage->GetID();
    DispatchNotify(&xNotify);
    return true;
}

bool Kelto_GUIMenu_System::DeInitMenuPageData(u32 uHashID)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_Menu_Page* pxPage = uHashID ? GetMenuPageByID(uHashID) : nullptr;
    if (!pxPage)
        return false;
    if (!pxPage->IsCodeDriven())
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_System::DeInitMenuPageData - The code driven flag isn't set on this menu.\n"
                            "This means that this menu cannot be closed using this function.\nUse CloseMenuPage() instead.");
        return false;
    }
    Kelto_Message_GUIMenu_Notify xNotify;
    // The same type CloseMenuPage sends, so a page gets the same notification on either route.
    xNotify.uType = 8;
    xNotify.uTargetID = pxPage->GetID();
    DispatchNotify(&xNotify);
    return true;
}

bool Kelto_GUIMenu_System::SetMenuPageSize(u32 uHashID, f32 fWidth, f32 fHeight)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_Menu_Page* pxPage = uHashID ? GetMenuPageByID(uHashID) : nullptr;
    if (!pxPage)
        return false;
    pxPage->SetSize(fWidth, fHeight);
    return true;
}

bool Kelto_GUIMenu_System::MoveMenuPage(u32 uHashID, const Kelto_Vector_2& xPosition)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_Menu_Page* pxPage = uHashID ? GetMenuPageByID(uHashID) : nullptr;
    if (!pxPage)
        return false;
    pxPage->SetPosition(xPosition);
    return true;
}

// Looks at the open bit in the table, not at the render/update list, so a page counts from the
// moment SetMenuPageOpen sets its bit until it is cleared. One open page with the pause flag is
// enough.
bool Kelto_GUIMenu_System::IsAnyOpenPageFlagged()
{
    Kelto_GUIMenu_Lock xLock;
    const Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    for (u32 u = 0; u < s.uMenuPageCount; ++u)
        if ((s.aucPageStatus[u] & STATUS_OPEN) && s.apxMenuPages[u] &&
            (s.apxMenuPages[u]->GetPageFlags() & Kelto_GUIMenu_Menu_Page::PAGE_FLAG_PAUSES_GAME))
            return true;
    return false;
}

// -------------------------------------------------------------------------------------------
// Notifications

void Kelto_GUIMenu_System::DispatchNotify(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if (!pxNotify)
        return;
    if (pxNotify->uTargetID == 0xFFFFFFFFu)
    {
        if (s.pfnExternalCallback)
            s.pfnExternalCallback(pxNotify);
        return;
    }
    // A page may unload pages while it handles the notification: the count is read each time.
    for (u32 u = 0; u < s.uMenuPageCount; ++u)
    {
        Kelto_GUIMenu_Menu_Page* pxPage = s.apxMenuPages[u];
        // The test on the target comes last, so Whisper has run whatever the target is; for target
        // 0 its answer is ignored and the walk goes on.
        if (pxPage && pxPage->Whisper(pxNotify) && pxNotify->uTargetID != 0)
            return;
    }
}

void Kelto_GUIMenu_System::RegisterExternalMessageCallback(ExternalMessageCallback pfnCallback)
{
    Kelto_GUIMenu_Lock xLock;
    KELTO_ASSERT(pfnCallback != nullptr, "Kelto_GUIMenu_System::RegisterExternalMessageCallback - pointer passed is NULL");
    // There is one callback at a time, and a new one replaces the old. With null stored,
    // notifications for the external target are dropped.
    g_xGUIMenuState.pfnExternalCallback = pfnCallback;
}

// -------------------------------------------------------------------------------------------
// Fast lookup

const Kelto_GUIMenu_System::LookupEntry* Kelto_GUIMenu_System::FindWidgetInLookup(u32 uWidgetHash)
{
    Kelto_GUIMenu_Lock xLock;
    auto it = g_xGUIMenuState.xLookup.find(uWidgetHash);
    if (it == g_xGUIMenuState.xLookup.end())
        return nullptr;
    KELTO_ASSERT(!it->second.pxWidget || it->second.pxWidget->GetID() == uWidgetHash,
                 "GUIMenu fast lookup tree contains invalid data - Possibly from editing/renaming in tools.");
    return &it->second;
}

void Kelto_GUIMenu_System::AddWidgetToLookup(Kelto_GUIMenu_Root* pxWidget, Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    if (!pxWidget)
        return;
    LookupEntry xEntry;
    xEntry.pxWidget = pxWidget;
    xEntry.pxPage = pxPage;
    // An entry already stored under this ID is overwritten, so the latest widget wins; the check
    // against another page's entry is made only in AddWidgetToLoadingPageLookup.
    g_xGUIMenuState.xLookup[pxWidget->GetID()] = xEntry;
}

// Used while a page loads: SetLoadingPage must have named the page first, since the widget is
// filed under it.
void Kelto_GUIMenu_System::AddWidgetToLoadingPageLookup(Kelto_GUIMenu_Root* pxWidget)
{
    Kelto_GUIMenu_Lock xLock;
    if (!g_xGUIMenuState.pxLoadingPage)
    {
        KELTO_ASSERT(false, "No loading menu set, can't add widget to tree");
        return;
    }
    // Widget IDs are path hashes, so only a second page of a loaded page's name meets an
    // entry of another page: that page is refused, and the loaded page keeps its entries.
    auto it = pxWidget ? g_xGUIMenuState.xLookup.find(pxWidget->GetID()) : g_xGUIMenuState.xLookup.end();
    if (it != g_xGUIMenuState.xLookup.end() && it->second.pxPage != g_xGUIMenuState.pxLoadingPage)
        return;
    AddWidgetToLookup(pxWidget, g_xGUIMenuState.pxLoadingPage);
}

// Erasing a hash that has no entry does nothing, so a widget that was never filed can be removed
// without a check.
void Kelto_GUIMenu_System::RemoveWidgetFromLookup(u32 uWidgetHash)
{
    Kelto_GUIMenu_Lock xLock;
    g_xGUIMenuState.xLookup.erase(uWidgetHash);
}

void Kelto_GUIMenu_System::ClearLookup()
{
    Kelto_GUIMenu_Lock xLock;
    g_xGUIMenuState.xLookup.clear();
}

u32 Kelto_GUIMenu_System::GetLookupCount()
{
    Kelto_GUIMenu_Lock xLock;
    return (u32)g_xGUIMenuState.xLookup.size();
}

// Only stores the pointer; null ends the loading phase, after which AddWidgetToLoadingPageLookup
// reports and files nothing.
void Kelto_GUIMenu_System::SetLoadingPage(Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    g_xGUIMenuState.pxLoadingPage = pxPage;
}

Kelto_GUIMenu_Menu_Page* Kelto_GUIMenu_System::GetLoadingPage()
{
    return g_xGUIMenuState.pxLoadingPage;
}
