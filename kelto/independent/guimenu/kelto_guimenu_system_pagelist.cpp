// The render/update list of Kelto_GUIMenu_System: the live pages in render order with their
// holders, activation and closing, the focus taken from it, the two notify senders and the GUI
// sound slots. Runs under the GUI lock, on the main thread.

#include <cstdio>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_lock.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_systemstate.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"

namespace
{
// Tracks pages by a holder count that is separate from list membership: an entry whose count
// reaches 0 is dead for lookup, update, drawing and focus at once, but stays linked until
// CleanUpRenderUpdateList runs at the end of the main render pass. A page normally joins as open,
// is told to initialise by UpdatePageList, becomes drawable when ProcessActivateEventRequest sets
// bRender, and loses its holder in ProcessDeactivateEventRequest. Its layers are held and released
// along with it, but start out activated. Functions that call into pages copy the page pointers
// first, since those calls may change the list.
typedef Kelto_GUIMenu_RenderUpdateEntry Entry;

struct GUISoundSlot
{
    u32 uSoundEventID = 0;
    // -1 marks the slot as free; the searches and the in-use count go by this value alone.
    s32 iHandle = -1;
    // Compared by address to find the sounds of one owner; never dereferenced here.
    const void* pxOwner = nullptr;
};

// The list's state: the pool, the order of the entries in use, the sound slots and the one
// input record handed to pages.
struct PageListState
{
    // Entries stay in their pool slot while the order changes, so an Entry pointer survives other
    // pages joining or leaving. It goes stale once its own entry is unlinked, because the slot is
    // reset and can be given to another page.
    Entry axPool[KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES];
    bool abPoolUsed[KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES] = {};
    // Highest priority first.
    Entry* apxOrder[KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES] = {};
    // Length of the used front part of apxOrder, counting entries that have no holders left but
    // are not yet cleaned up.
    u32 uCount = 0;
    GUISoundSlot axSounds[KELTO_GUIMENU_MAX_GUI_SOUNDS];
    // Shared by all pages and refilled before each ProcessInput call, so a page must not count on
    // its contents after that call.
    Kelto_GUIMenu_InputData xInput;
    // Restarts at false with each RenderPageList call, so it describes the latest pass alone.
    bool bSomethingDrawn = false;
};
PageListState s_xList;

Kelto_GUIMenu_SoundSlotHooks s_xEngineSoundHooks;
// Never null: Install puts the engine's own object back when it is given null, so Get can
// dereference without a check.
Kelto_GUIMenu_SoundSlotHooks* s_pxSoundHooks = &s_xEngineSoundHooks;
Kelto_GUIMenu_FrameSource s_xEngineFrameSource;
Kelto_GUIMenu_FrameSource* s_pxFrameSource = &s_xEngineFrameSource;

// Gives an empty string for a null page or a null name, because passing null to a %s format is
// undefined.
const char* PageName(const Kelto_GUIMenu_Menu_Page* pxPage)
{
    return pxPage && pxPage->GetName().GetString() ? pxPage->GetName().GetString() : "";
}

// Goes through the installed frame source, so a replaced source also decides what counts as "this
// frame" in the list.
u32 CurrentFrame()
{
    return Kelto_GUIMenu_FrameSource::Get().GetFrameCount();
}

// The entry of the page, those without holders too.
Entry* FindAnyEntry(const Kelto_GUIMenu_Menu_Page* pxPage)
{
    // The first match is enough: AddMenuPageToRenderUpdateList looks here before linking, so a
    // page has at most one entry.
    for (u32 u = 0; u < s_xList.uCount; ++u)
        if (s_xList.apxOrder[u]->pxMenuPage == pxPage)
            return s_xList.apxOrder[u];
    return nullptr;
}

// The test that separates a usable entry from one waiting for clean-up; it accepts null so lookups
// can be passed straight in.
bool IsLive(const Entry* pxEntry)
{
    return pxEntry && pxEntry->uCount > 0 && pxEntry->pxMenuPage;
}

// Removes the entry at this index and closes the gap. With four entries, unlinking index 1 moves 2
// and 3 down to 1 and 2, clears index 3 and leaves a count of 3. A caller looping over the list
// must look at the same index again afterwards.
void Unlink(u32 uIndex)
{
    Entry* pxEntry = s_xList.apxOrder[uIndex];
    for (u32 u = uIndex + 1; u < s_xList.uCount; ++u)
        s_xList.apxOrder[u - 1] = s_xList.apxOrder[u];
    s_xList.apxOrder[--s_xList.uCount] = nullptr;
    // The slot number comes from the entry's distance to the start of the pool, which works
    // because linked entries always point into axPool.
    const u32 uSlot = (u32)(pxEntry - s_xList.axPool);
    s_xList.abPoolUsed[uSlot] = false;
    *pxEntry = Entry();
}

// A page can take the focus when it is live, open, activated, focusable and not waiting for
// another page to close. The waiting test may clear an expired wait as a side effect.
bool IsFocusCandidate(const Entry* pxEntry)
{
    return IsLive(pxEntry) && pxEntry->bOpen && pxEntry->bRender &&
           !Kelto_GUIMenu_System::IsWaitingToClose(pxEntry->pxMenuPage) && pxEntry->pxMenuPage->IsFocusable();
}

// Visits the page's layer pages, and theirs in turn, each with the page that owns it; fVisit
// answers whether to go into the layer's own layers. Layers naming each other would recurse
// without end, and no data nests deeper than the pool.
template <class F> void WalkLayers(Kelto_GUIMenu_Menu_Page* pxPage, F&& fVisit, u32 uDepth = 0)
{
    // The top page is depth 0. Two layers that name each other therefore stop after a bounded
    // number of levels instead of overflowing the stack.
    if (uDepth > KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES)
        return;
    for (u32 u = 0; u < pxPage->GetLayerCount(); ++u)
    {
        Kelto_GUIMenu_Menu_Page* pxLayer = Kelto_GUIMenu_System::GetMenuPageByID(pxPage->GetLayerID(u));
        // The test against pxPage skips a page that lists itself as a layer; longer loops are left
        // to the depth limit.
        if (pxLayer && pxLayer != pxPage && fVisit(pxLayer, pxPage))
            WalkLayers(pxLayer, fVisit, uDepth + 1);
    }
}

void SetLayerEntriesWaiting(Kelto_GUIMenu_Menu_Page* pxPage, u32 uOtherID)
{
    WalkLayers(pxPage, [uOtherID](Kelto_GUIMenu_Menu_Page* pxLayer, Kelto_GUIMenu_Menu_Page*) {
        Entry* pxEntry = Kelto_GUIMenu_System::FindRenderUpdateEntry(pxLayer);
        // A count of 1 means no other page holds the layer. A layer shared by two pages has a
        // count of 2 and keeps its state, since the second page may not be waiting.
        if (pxEntry && pxEntry->uCount == 1)
            pxEntry->uWaitingToCloseID = uOtherID;
        // A layer that is not live ends the walk on its branch, while a shared one is still
        // entered to reach the layers below it.
        return pxEntry != nullptr;
    });
}

// One holder more for each layer; a new layer entry joins activated, and a closing one opens again,
// in the direction its owner moves.
bool HoldLayer(Kelto_GUIMenu_Menu_Page* pxLayer, Kelto_GUIMenu_Menu_Page* pxOwner)
{
    if (Entry* pxEntry = Kelto_GUIMenu_System::FindRenderUpdateEntry(pxLayer))
    {
        // The count is what lets two pages share a layer: each owner adds one here and
        // ReleaseLayer takes one off, so the layer outlives the first owner to close.
        ++pxEntry->uCount;
        // MarkMenuPageClosing may already have started closing this layer for its previous owner.
        // Without the new InitLayer and the cleared flag it would go on closing under the page
        // that has just taken it.
        if (pxEntry->bClosing)
        {
            pxLayer->InitLayer(pxOwner);
            pxEntry->bRender = true;
            pxEntry->bClosing = false;
        }
        return true;
    }
    // The new entry already starts with a count of 1, which stands for this owner, so nothing is
    // added here.
    Entry* pxEntry = Kelto_GUIMenu_System::AddMenuPageToRenderUpdateList(pxLayer);
    // With the pool full the layer is left out, and false keeps the walk from adding its sublayers
    // without it.
    if (!pxEntry)
        return false;
    pxEntry->bLayer = true;
    pxLayer->InitLayer(pxOwner);
    // Set straight away, so UpdatePageList updates the layer and does not send it the page-init
    // notify.
    pxEntry->bRender = true;
    // A layer does not take the focus.
    pxLayer->SetFocusable(false);
    return true;
}

bool ReleaseLayer(Kelto_GUIMenu_Menu_Page* pxLayer, Kelto_GUIMenu_Menu_Page*)
{
    // A live entry has a count of at least 1, so the decrement cannot wrap below zero. At 0 the
    // entry stays linked until the clean-up.
    if (Entry* pxEntry = Kelto_GUIMenu_System::FindRenderUpdateEntry(pxLayer))
        --pxEntry->uCount;
    // The walk goes on even when this layer is not live, as layers below it may still be held.
    return true;
}

// Gives the handle back in one of two ways: a sound still playing or looping is stopped when bStop
// asks for it, otherwise the handle is just finished with. The slot is reset last, since the hooks
// need the handle.
void FreeSlot(GUISoundSlot& rxSlot, bool bStop)
{
    Kelto_GUIMenu_SoundSlotHooks& rxHooks = Kelto_GUIMenu_SoundSlotHooks::Get();
    if (bStop && (rxHooks.IsPlaying(rxSlot.iHandle) || rxHooks.IsLooping(rxSlot.iHandle)))
        rxHooks.StopEvent(&rxSlot.iHandle);
    else
        rxHooks.FinishWithHandle(&rxSlot.iHandle);
    rxSlot = GUISoundSlot();
}
} // namespace

// -------------------------------------------------------------------------------------------
// Hooks

Kelto_SoundEvent* Kelto_GUIMenu_SoundSlotHooks::FindEvent(u32 uHashID)
{
    return Kelto_SoundEvent_System::FindEvent(uHashID);
}

void Kelto_GUIMenu_SoundSlotHooks::PlayEvent(Kelto_SoundEvent* pxEvent, s32* piHandle)
{
    Kelto_SoundEvent_System::PlayEvent(pxEvent, piHandle, nullptr, 1.0f, iKELTO_SOUND_EVENT_NO_SOURCE, 1.0f);
}

bool Kelto_GUIMenu_SoundSlotHooks::IsPlaying(s32 iHandle)
{
    return Kelto_SoundEvent_System::IsEventPlaying(iHandle);
}

bool Kelto_GUIMenu_SoundSlotHooks::IsLooping(s32 iHandle)
{
    return Kelto_SoundEvent_System::IsEventEndless(iHandle);
}

void Kelto_GUIMenu_SoundSlotHooks::StopEvent(s32* piHandle)
{
    Kelto_SoundEvent_System::StopEvent(piHandle, -1.0f);
}

void Kelto_GUIMenu_SoundSlotHooks::FinishWithHandle(s32* piHandle)
{
    Kelto_SoundEvent_System::FinishWithHandle(piHandle);
}

void Kelto_GUIMenu_SoundSlotHooks::Install(Kelto_GUIMenu_SoundSlotHooks* pxHooks)
{
    // The hook object is not copied, so it must outlive its use here; passing null restores the
    // engine's hooks.
    s_pxSoundHooks = pxHooks ? pxHooks : &s_xEngineSoundHooks;
}

Kelto_GUIMenu_SoundSlotHooks& Kelto_GUIMenu_SoundSlotHooks::Get()
{
    return *s_pxSoundHooks;
}

u32 Kelto_GUIMenu_FrameSource::GetFrameCount()
{
    return Kelto_Timers::GetFrameNumber();
}

u64 Kelto_GUIMenu_FrameSource::GetPerformanceTicks()
{
    return Kelto_Timers::GetPerformanceTicks();
}

f32 Kelto_GUIMenu_FrameSource::TicksToSeconds(u64 uTicks)
{
    return Kelto_Timers::PerformanceTicksToSeconds(uTicks);
}

void Kelto_GUIMenu_FrameSource::Install(Kelto_GUIMenu_FrameSource* pxSource)
{
    s_pxFrameSource = pxSource ? pxSource : &s_xEngineFrameSource;
}

Kelto_GUIMenu_FrameSource& Kelto_GUIMenu_FrameSource::Get()
{
    return *s_pxFrameSource;
}

// -------------------------------------------------------------------------------------------
// The list

Kelto_GUIMenu_RenderUpdateEntry* Kelto_GUIMenu_System::AddMenuPageToRenderUpdateList(Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    if (!pxPage)
        return nullptr;
    if (Entry* pxEntry = FindAnyEntry(pxPage))
    {
        // A page already live is returned unchanged and gains no holder. Callers that need another
        // hold must raise the count themselves, as HoldLayer does.
        if (pxEntry->uCount > 0)
            return pxEntry;
        // An entry that lost its holders is only waiting for the clean-up: the page joins anew.
        for (u32 u = 0; u < s_xList.uCount; ++u)
            if (s_xList.apxOrder[u] == pxEntry)
            {
                Unlink(u);
                break;
            }
    }
    u32 uSlot = 0;
    while (uSlot < KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES && s_xList.abPoolUsed[uSlot])
        ++uSlot;
    if (uSlot == KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES)
    {
        KELTO_ASSERTF(false, "AddMenuPageToRenderUpdateList - no free entry for menu page %s (%u pages are live)",
                      PageName(pxPage), KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES);
        return nullptr;
    }
    s_xList.abPoolUsed[uSlot] = true;
    Entry* pxEntry = &s_xList.axPool[uSlot];
    *pxEntry = Entry();
    // Null pages were turned away above, so linked entries always have a page and loops may read
    // it without a check.
    pxEntry->pxMenuPage = pxPage;
    pxEntry->uCount = 1;
    pxEntry->uFrameAdded = CurrentFrame();
    Log("AddMenuPageToRenderUpdateList (%s)", PageName(pxPage));
    u32 uAt = 0;
    // Stops at the first entry that does not rank ahead of the new page, so on a tie the newcomer
    // goes in front. If the comparisons give -1, 0, 1, it lands at index 1, is drawn over its
    // equal and is considered for the focus before it.
    while (uAt < s_xList.uCount && ComparePagePriority(s_xList.apxOrder[uAt]->pxMenuPage, pxPage) < 0)
        ++uAt;
    // Shifts from the back so nothing is overwritten. Each linked entry occupies a pool slot and
    // one was free above, so there is room for one more.
    for (u32 u = s_xList.uCount; u > uAt; --u)
        s_xList.apxOrder[u] = s_xList.apxOrder[u - 1];
    s_xList.apxOrder[uAt] = pxEntry;
    ++s_xList.uCount;
    return pxEntry;
}

// Takes away one holder, or all with bAll, without unlinking. That keeps indices steady for a walk
// in progress; the entry goes in CleanUpRenderUpdateList.
void Kelto_GUIMenu_System::RemoveMenuPageFromRenderUpdateList(Kelto_GUIMenu_Menu_Page* pxPage, bool bAll)
{
    Kelto_GUIMenu_Lock xLock;
    Entry* pxEntry = FindAnyEntry(pxPage);
    if (!pxEntry)
        return;
    Log("RemoveMenuPageFromRenderUpdateList (%s) Count = (%u)", PageName(pxPage), pxEntry->uCount);
    if (pxEntry->uCount > 0)
        --pxEntry->uCount;
    if (bAll)
        pxEntry->uCount = 0;
}

void Kelto_GUIMenu_System::CleanUpRenderUpdateList()
{
    Kelto_GUIMenu_Lock xLock;
    bool bRemoved = false;
    for (u32 u = 0; u < s_xList.uCount;)
    {
        if (s_xList.apxOrder[u]->uCount == 0)
        {
            Log("CleanUpRenderUpdateList");
            // The next entry slides into this index, so u must not advance or that entry would be
            // skipped.
            Unlink(u);
            bRemoved = true;
        }
        else
            ++u;
    }
    // The focus may have been on a page that has just gone; with nothing removed there is no
    // reason to choose again.
    if (bRemoved)
        UpdateFocusedPage();
}

bool Kelto_GUIMenu_System::AddOpenedMenuPage(Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    // Returning early keeps a second open request from holding the layers twice, which a single
    // close would not undo.
    if (FindRenderUpdateEntry(pxPage))
        return true;
    Entry* pxEntry = AddMenuPageToRenderUpdateList(pxPage);
    if (!pxEntry)
        return false;
    // The page is open but not yet activated. UpdatePageList sends it the page-init notify until
    // bRender is set.
    pxEntry->bOpen = true;
    AddLayersToRenderUpdateList(pxPage);
    return true;
}

void Kelto_GUIMenu_System::ProcessActivateEventRequest(Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    if (!pxPage)
        return;
    Entry* pxEntry = FindRenderUpdateEntry(pxPage);
    if (!pxEntry)
    {
        // A layer comes in through its owner, which also gives it its holder. Activating one that
        // is not live would create a holder no owner releases.
        if (pxPage->IsLayer())
        {
            KELTO_ASSERT(false, "ProcessActivateEventRequest. Should never be called for layers");
            return;
        }
        pxEntry = AddMenuPageToRenderUpdateList(pxPage);
        if (!pxEntry)
            return;
        pxEntry->bOpen = true;
        AddLayersToRenderUpdateList(pxPage);
    }
    // Makes the page eligible for updates and the focus. Drawing still waits for its first update,
    // which sets bUpdated.
    pxEntry->bRender = true;
    UpdateFocusedPage();
}

void Kelto_GUIMenu_System::ProcessDeactivateEventRequest(Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    if (!pxPage)
        return;
    // The page's back command is its deactivation binding, run when it closes backwards.
    if (pxPage->GetPageState() == Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_BACKWARDS)
        pxPage->GetBackCommand().Execute();
    // A layer's holders belong to its owners and are taken off when those close, so only its back
    // command runs here.
    if (pxPage->IsLayer())
        return;
    // The live test stops a repeated deactivation from releasing the layers again once the page's
    // last holder is gone.
    if (FindRenderUpdateEntry(pxPage))
    {
        ReleaseLayers(pxPage);
        RemoveMenuPageFromRenderUpdateList(pxPage, false);
    }
}

void Kelto_GUIMenu_System::AddLayersToRenderUpdateList(Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    if (pxPage)
        WalkLayers(pxPage, &HoldLayer);
}

void Kelto_GUIMenu_System::ReleaseLayers(Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    if (pxPage)
        WalkLayers(pxPage, &ReleaseLayer);
}

// Flags the page and the layers that it alone holds as closing, without touching the holder
// counts; those drop in ProcessDeactivateEventRequest.
void Kelto_GUIMenu_System::MarkMenuPageClosing(Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    Entry* pxEntry = FindRenderUpdateEntry(pxPage);
    if (!pxEntry)
        return;
    pxEntry->bClosing = true;
    for (u32 u = 0; u < s_xList.uCount; ++u)
    {
        Entry* pxLayer = s_xList.apxOrder[u];
        // A layer with a count of 2 is still in use by another page and must stay open when this
        // one closes.
        if (IsLive(pxLayer) && pxLayer->bLayer && pxLayer->uCount == 1 && pxPage->OwnsLayer(pxLayer->pxMenuPage))
        {
            pxLayer->pxMenuPage->DeInitLayer(pxPage);
            pxLayer->bClosing = true;
        }
    }
}

Kelto_GUIMenu_RenderUpdateEntry* Kelto_GUIMenu_System::FindRenderUpdateEntry(const Kelto_GUIMenu_Menu_Page* pxPage)
{
    // Many callers already hold the lock when they get here, so it has to allow being taken again
    // by the same thread.
    Kelto_GUIMenu_Lock xLock;
    Entry* pxEntry = pxPage ? FindAnyEntry(pxPage) : nullptr;
    return IsLive(pxEntry) ? pxEntry : nullptr;
}

bool Kelto_GUIMenu_System::IsInRenderUpdateList(const Kelto_GUIMenu_Menu_Page* pxPage)
{
    return FindRenderUpdateEntry(pxPage) != nullptr;
}

// Includes entries without holders that await the clean-up, so a caller walking by index has to
// check uCount on each entry.
u32 Kelto_GUIMenu_System::GetRenderUpdateEntryCount()
{
    return s_xList.uCount;
}

// Index 0 is the highest priority and an index past the end gives null. An index means the same
// entry only until the list next changes.
const Kelto_GUIMenu_RenderUpdateEntry* Kelto_GUIMenu_System::GetRenderUpdateEntry(u32 uIndex)
{
    return uIndex < s_xList.uCount ? s_xList.apxOrder[uIndex] : nullptr;
}

void Kelto_GUIMenu_System::UpdatePageList(f32 fDeltaTime, u32 uInputBits)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    const u32 uFrame = CurrentFrame();
    // A page's update may open or close pages: the walk takes the pages of this frame first.
    Kelto_GUIMenu_Menu_Page* apxPages[KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES];
    u32 uPages = 0;
    for (u32 u = 0; u < s_xList.uCount; ++u)
        apxPages[uPages++] = s_xList.apxOrder[u]->pxMenuPage;
    for (u32 u = 0; u < uPages; ++u)
    {
        // Looked up again rather than remembered, because an update earlier in this walk may have
        // closed the page.
        Entry* pxEntry = FindRenderUpdateEntry(apxPages[u]);
        // The frame check keeps a second call in the same frame from updating a page twice.
        if (!pxEntry || !pxEntry->bRender || pxEntry->uLastUpdateFrame == uFrame)
            continue;
        Kelto_GUIMenu_Menu_Page* pxPage = pxEntry->pxMenuPage;
        pxEntry->bUpdated = true;
        pxEntry->uLastUpdateFrame = uFrame;
        // The focus is read afresh for each page, so a change made by one page's update counts for
        // the pages after it.
        if (GetFocusedMenuPage() == pxPage || (pxPage->GetPageFlags() & Kelto_GUIMenu_Menu_Page::PAGE_FLAG_INPUT_WHEN_UNFOCUSED))
        {
            // Starting from a fresh record keeps anything one page writes into it from reaching
            // the next.
            s_xList.xInput = Kelto_GUIMenu_InputData();
            s_xList.xInput.uInputBits = uInputBits;
            KELTO_ASSERT(!s.bUseCursor, "Cursor support not enabled");
            if (pxPage->AcceptsInput())
                pxPage->ProcessInput(&s_xList.xInput);
        }
        pxPage->Update(fDeltaTime);
    }
    // Gathered after the updates, so pages opened during them get their notify in this same call.
    uPages = 0;
    for (u32 u = 0; u < s_xList.uCount; ++u)
        if (IsLive(s_xList.apxOrder[u]) && !s_xList.apxOrder[u]->bRender)
            apxPages[uPages++] = s_xList.apxOrder[u]->pxMenuPage;
    for (u32 u = 0; u < uPages; ++u)
        if (Entry* pxEntry = FindRenderUpdateEntry(apxPages[u]))
            if (!pxEntry->bRender)
                SendNotifyToObject(pxEntry->pxMenuPage, 0, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
}

// Draws one of two groups of pages: those meant for the render target, or the rest together with
// the debug panels. The main pass also ends with the clean-up, after its walk, so no entry
// disappears while being drawn.
void Kelto_GUIMenu_System::RenderPageList(bool bTargetPass)
{
    Kelto_GUIMenu_Lock xLock;
    const Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    s_xList.bSomethingDrawn = false;
    if (!bTargetPass)
        RenderDebugInfoPanel();
    // Without a target its pages have nowhere else to be drawn.
    const bool bAll = !bTargetPass && !s.pxRenderTarget;
    // Runs backwards so the highest priority is drawn last, on top of the others. With three
    // entries it visits 2, 1, 0, and with none the test fails before any access.
    for (u32 u = s_xList.uCount; u-- > 0;)
    {
        Entry* pxEntry = s_xList.apxOrder[u];
        // Skipping pages not yet updated keeps a page activated after this frame's update from
        // being drawn in a state it has not prepared.
        if (!IsLive(pxEntry) || !pxEntry->bRender || !pxEntry->bUpdated)
            continue;
        Kelto_GUIMenu_Menu_Page* pxPage = pxEntry->pxMenuPage;
        if (!bAll && pxPage->IsRenderToTarget() != bTargetPass)
            continue;
        if (pxPage->IsRendering())
        {
            s_xList.bSomethingDrawn = true;
            pxPage->Render(0xFFFFFFFFu);
        }
        if (s.bRenderDebugBounds)
            pxPage->RenderDebugBounds(true);
    }
    if (!bTargetPass)
    {
        RenderAnimatorInfoPanel();
        RenderFunctionalInfoPanel();
        CleanUpRenderUpdateList();
    }
}

Kelto_GUIMenu_Menu_Page* Kelto_GUIMenu_System::FindRenderTargetPage()
{
    Kelto_GUIMenu_Lock xLock;
    for (u32 u = s_xList.uCount; u-- > 0;)
    {
        Entry* pxEntry = s_xList.apxOrder[u];
        // The same conditions as the target pass in RenderPageList, so null means that pass would
        // have no page to draw. The result is the lowest-priority match, the first that would be
        // drawn.
        if (IsLive(pxEntry) && pxEntry->bRender && pxEntry->bUpdated && pxEntry->pxMenuPage->IsRenderToTarget() &&
            pxEntry->pxMenuPage->IsRendering())
            return pxEntry->pxMenuPage;
    }
    return nullptr;
}

// Gives the focus to the first candidate in priority order, or clears it with ID 0 when there is
// none. It must run after changes to what IsFocusCandidate tests.
void Kelto_GUIMenu_System::UpdateFocusedPage()
{
    Kelto_GUIMenu_Lock xLock;
    for (u32 u = 0; u < s_xList.uCount; ++u)
        if (IsFocusCandidate(s_xList.apxOrder[u]))
        {
            SetFocusedMenuPage(s_xList.apxOrder[u]->pxMenuPage->GetID());
            return;
        }
    SetFocusedMenuPage(0);
}

Kelto_GUIMenu_Menu_Page* Kelto_GUIMenu_System::GetNextFocusedPageFromList(const Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    bool bFound = false;
    for (u32 u = 0; u < s_xList.uCount; ++u)
    {
        Entry* pxEntry = s_xList.apxOrder[u];
        // Entries up to and including the given page are passed over, so the search never wraps
        // round to higher priorities. For A, B, C and page B, only C is considered.
        if (!bFound)
            bFound = IsLive(pxEntry) && pxEntry->pxMenuPage == pxPage;
        else if (IsFocusCandidate(pxEntry))
            return pxEntry->pxMenuPage;
    }
    // Also reached when the page was found but nothing behind it can take the focus; that is a
    // normal null result and does not assert.
    KELTO_ASSERT(bFound, "Couldnt find the menu page entered as first focus in GetNextFocusedPageFromList");
    return nullptr;
}

bool Kelto_GUIMenu_System::IsMenuPageOpen(const Kelto_GUIMenu_Menu_Page* pxPage)
{
    const Entry* pxEntry = FindRenderUpdateEntry(pxPage);
    return pxEntry && pxEntry->bOpen;
}

bool Kelto_GUIMenu_System::IsMenuPageClosing(const Kelto_GUIMenu_Menu_Page* pxPage)
{
    const Entry* pxEntry = FindRenderUpdateEntry(pxPage);
    return pxEntry && pxEntry->bClosing;
}

bool Kelto_GUIMenu_System::IsMenuPageClosing(u32 uHashID)
{
    Kelto_GUIMenu_Lock xLock;
    const Kelto_GUIMenu_Menu_Page* pxPage = uHashID ? GetMenuPageByID(uHashID) : nullptr;
    return pxPage && IsMenuPageClosing(pxPage);
}

// Active means activated for update and drawing, which differs from open: a page just added by
// AddOpenedMenuPage is open before it is active.
bool Kelto_GUIMenu_System::IsMenuPageActive(u32 uHashID)
{
    Kelto_GUIMenu_Lock xLock;
    const Kelto_GUIMenu_Menu_Page* pxPage = uHashID ? GetMenuPageByID(uHashID) : nullptr;
    const Entry* pxEntry = pxPage ? FindRenderUpdateEntry(pxPage) : nullptr;
    return pxEntry && pxEntry->bRender;
}

void Kelto_GUIMenu_System::SetWaitingToClose(Kelto_GUIMenu_Menu_Page* pxPage, Kelto_GUIMenu_Menu_Page* pxOther,
                                             bool bAnyFrame)
{
    Kelto_GUIMenu_Lock xLock;
    if (!pxPage)
        return;
    // Such a page handles the wait itself by holding back its input, so nothing is recorded in the
    // list and IsWaitingToClose does not report it on account of this call.
    if (pxPage->GetPageFlags() & Kelto_GUIMenu_Menu_Page::PAGE_FLAG_KEEPS_WAITING_PAGE)
    {
        pxPage->SuppressInputUntilClosed(pxOther);
        return;
    }
    Entry* pxEntry = FindRenderUpdateEntry(pxPage);
    if (!pxEntry || !pxOther || !FindRenderUpdateEntry(pxOther))
        return;
    // Without bAnyFrame the wait applies just to a page that joined in this frame: one added in
    // frame 100 is left alone by a call in frame 101.
    if (!bAnyFrame && pxEntry->uFrameAdded != CurrentFrame())
        return;
    // Stored as an ID rather than a pointer, so it is looked up again on each query. In the list
    // the wait holds back the focus, not updates or drawing.
    pxEntry->uWaitingToCloseID = pxOther->GetID();
    SetLayerEntriesWaiting(pxPage, pxOther->GetID());
}

// Ends the wait lazily: the first query after the other page has lost its holders clears the ID.
// Without that, reopening the other page later would make this one wait again.
bool Kelto_GUIMenu_System::IsWaitingToClose(const Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    Entry* pxEntry = FindRenderUpdateEntry(pxPage);
    if (!pxEntry || pxEntry->uWaitingToCloseID == 0)
        return false;
    const Kelto_GUIMenu_Menu_Page* pxOther = GetMenuPageByID(pxEntry->uWaitingToCloseID);
    if (pxOther && FindRenderUpdateEntry(pxOther))
        return true;
    pxEntry->uWaitingToCloseID = 0;
    return false;
}

Kelto_GUIMenu_Menu_Page* Kelto_GUIMenu_System::GetWaitingToClosePage(const Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    const Entry* pxEntry = FindRenderUpdateEntry(pxPage);
    // Does not check that the other page is still live; IsWaitingToClose answers that and drops an
    // expired wait.
    return pxEntry && pxEntry->uWaitingToCloseID ? GetMenuPageByID(pxEntry->uWaitingToCloseID) : nullptr;
}

bool Kelto_GUIMenu_System::IsAnyPageBusy()
{
    Kelto_GUIMenu_Lock xLock;
    for (u32 u = 0; u < s_xList.uCount; ++u)
        if (IsLive(s_xList.apxOrder[u]) && s_xList.apxOrder[u]->pxMenuPage->IsBusy())
            return true;
    return false;
}

void Kelto_GUIMenu_System::ForgetDestroyedMenuPage(Kelto_GUIMenu_Menu_Page* pxPage)
{
    Kelto_GUIMenu_Lock xLock;
    if (!pxPage)
        return;
    // The caller recomputes the focus: the page table may be part-way through a change.
    for (u32 u = 0; u < s_xList.uCount;)
    {
        // Unlinked whatever its holder count, since waiting for the clean-up would leave a pointer
        // to a destroyed page in the list.
        if (s_xList.apxOrder[u]->pxMenuPage == pxPage)
            Unlink(u);
        else
        {
            // Drops waits on the page by its ID, so the object must still be readable when this is
            // called.
            if (s_xList.apxOrder[u]->uWaitingToCloseID == pxPage->GetID())
                s_xList.apxOrder[u]->uWaitingToCloseID = 0;
            ++u;
        }
    }
}

void Kelto_GUIMenu_System::ShutdownPageLists()
{
    Kelto_GUIMenu_Lock xLock;
    // A page's command may reach the list: the activated pages are gathered first.
    Kelto_GUIMenu_Menu_Page* apxPages[KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES];
    u32 uPages = 0;
    for (u32 u = 0; u < s_xList.uCount; ++u)
        if (IsLive(s_xList.apxOrder[u]) && s_xList.apxOrder[u]->bRender)
            apxPages[uPages++] = s_xList.apxOrder[u]->pxMenuPage;
    for (u32 u = 0; u < s_xList.uCount; ++u)
        s_xList.apxOrder[u] = nullptr;
    for (u32 u = 0; u < KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES; ++u)
    {
        s_xList.abPoolUsed[u] = false;
        s_xList.axPool[u] = Entry();
    }
    s_xList.uCount = 0;
    // Run after the reset, so the commands find an empty list and the reset cannot wipe out
    // anything they add.
    for (u32 u = 0; u < uPages; ++u)
        apxPages[u]->GetDeInitCommand().Execute();
}

// -------------------------------------------------------------------------------------------
// Notify senders

bool Kelto_GUIMenu_System::SendNotifyToObject(Kelto_GUIMenu_Root* pxObject, u32 uSenderID, u32 uType, u32 uParam,
                                              u32 uValue)
{
    if (!pxObject)
        return false;
    Kelto_Message_GUIMenu_Notify xNotify;
    xNotify.uType = uType;
    // The names cross over: uParam travels in the message's uValue, and uValue in uValue2.
    // SendNotify fills its message the same way, and receivers depend on the two agreeing.
    xNotify.uValue = uParam;
    xNotify.uTargetID = pxObject->GetID();
    xNotify.uSourceID = uSenderID;
    xNotify.uValue2 = uValue;
    return pxObject->Whisper(&xNotify);
}

// Dispatches by target ID instead of by pointer; the result is always true and says nothing about
// whether anyone received the notify.
bool Kelto_GUIMenu_System::SendNotify(u32 uTargetID, u32 uSenderID, u32 uType, u32 uParam, u32 uValue)
{
    Kelto_Message_GUIMenu_Notify xNotify;
    xNotify.uType = uType;
    xNotify.uValue = uParam;
    xNotify.uTargetID = uTargetID;
    xNotify.uSourceID = uSenderID;
    xNotify.uValue2 = uValue;
    DispatchNotify(&xNotify);
    return true;
}

// -------------------------------------------------------------------------------------------
// GUI sound slots

void Kelto_GUIMenu_System::InitialiseGUISounds()
{
    Kelto_GUIMenu_Lock xLock;
    // Forgets the handles without stopping or finishing them, so sounds still held should go
    // through StopAllGUISounds first.
    for (GUISoundSlot& rxSlot : s_xList.axSounds)
        rxSlot = GUISoundSlot();
}

void Kelto_GUIMenu_System::PlayGUISound(u32 uSoundEventID, const void* pxOwner)
{
    Kelto_GUIMenu_SoundSlotHooks& rxHooks = Kelto_GUIMenu_SoundSlotHooks::Get();
    Kelto_SoundEvent* pxEvent = rxHooks.FindEvent(uSoundEventID);
    if (!pxEvent)
    {
        KELTO_ASSERT(false, "Failed to find sound-event for GUIMenu audio.");
        return;
    }
    Kelto_GUIMenu_Lock xLock;
    for (GUISoundSlot& rxSlot : s_xList.axSounds)
        if (rxSlot.iHandle == -1)
        {
            // The hook writes the handle directly into the slot, which is what marks it as taken.
            // Event and owner are filled in only once the start has succeeded.
            rxHooks.PlayEvent(pxEvent, &rxSlot.iHandle);
            // A sound the system could not start leaves the slot free.
            if (rxSlot.iHandle == -1)
                return;
            rxSlot.uSoundEventID = uSoundEventID;
            rxSlot.pxOwner = pxOwner;
            return;
        }
    // With all slots taken the sound is dropped; no playing sound is cut off to make room.
    KELTO_ASSERT(false, "No free sound slots available. Too many sounds being played.");
}

void Kelto_GUIMenu_System::StopGUISounds(const void* pxOwner)
{
    Kelto_GUIMenu_Lock xLock;
    // The handle test matters for a null owner: free slots also have a null owner and would
    // otherwise match.
    for (GUISoundSlot& rxSlot : s_xList.axSounds)
        if (rxSlot.iHandle != -1 && rxSlot.pxOwner == pxOwner)
            FreeSlot(rxSlot, true);
}

void Kelto_GUIMenu_System::StopAllGUISounds()
{
    Kelto_GUIMenu_Lock xLock;
    for (GUISoundSlot& rxSlot : s_xList.axSounds)
        if (rxSlot.iHandle != -1)
            FreeSlot(rxSlot, true);
}

void Kelto_GUIMenu_System::UpdateGUISounds()
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SoundSlotHooks& rxHooks = Kelto_GUIMenu_SoundSlotHooks::Get();
    // Gives back the slots of sounds that have ended. It has to run regularly, as PlayGUISound
    // never reclaims finished slots itself.
    for (GUISoundSlot& rxSlot : s_xList.axSounds)
        if (rxSlot.iHandle != -1 && !rxHooks.IsPlaying(rxSlot.iHandle))
            FreeSlot(rxSlot, false);
}

// A sound that has ended still counts until UpdateGUISounds frees its slot.
u32 Kelto_GUIMenu_System::GetGUISoundsInUse()
{
    u32 uCount = 0;
    for (const GUISoundSlot& rxSlot : s_xList.axSounds)
        uCount += rxSlot.iHandle != -1 ? 1u : 0u;
    return uCount;
}
