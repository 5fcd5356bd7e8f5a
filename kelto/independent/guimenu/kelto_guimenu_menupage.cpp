/*
 * Runs a menu page through its life: loading from a chunk stream, opening, per-frame update and
 * drawing, and closing. Control arrives mainly as notifications through Whisper and HandleNotify;
 * types 7 and 8 start the opening and closing transitions, and Update counts the shared state
 * timer down and finishes them. SetPageState is where state changes raise trigger events, so the
 * order of the steps around it decides what the triggers and console commands see. The page also
 * keeps its active widget as both a pointer and an ID, and the two are set and cleared together
 * here. Reading follows the stream field by field, with each version adding or dropping fields.
 */
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_lock.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"
#include "kelto/independent/rendering/kelto_render.h"

namespace
{
// Shared by all pages; null means no hook is installed, which CallLogHook checks before each call.
Kelto_GUIMenu_Menu_Page::LogHook s_pfnLogHook = nullptr;

// The events a state raises when it is entered and when it is left (0 for none).
u32 EnteringEvent(u32 uState)
{
    switch (uState)
    {
    // States are compared as whole values, not as bit masks, so a value with extra bits would
    // raise nothing.
    case Kelto_GUIMenu_Menu_Page::STATE_OPEN: return KELTO_GUIMENU_TRIGGER_EVENT_PAGE_OPEN;
    case Kelto_GUIMenu_Root::PAGE_STATE_OPENING_FORWARDS: return KELTO_GUIMENU_TRIGGER_EVENT_PAGE_OPENING_FORWARDS;
    case Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_FORWARDS: return KELTO_GUIMENU_TRIGGER_EVENT_PAGE_CLOSING_FORWARDS;
    case Kelto_GUIMenu_Root::PAGE_STATE_OPENING_BACKWARDS: return KELTO_GUIMENU_TRIGGER_EVENT_PAGE_OPENING_BACKWARDS;
    case Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_BACKWARDS: return KELTO_GUIMENU_TRIGGER_EVENT_PAGE_CLOSING_BACKWARDS;
    default: return 0;
    }
}
u32 LeavingEvent(u32 uState)
{
    // The closed event fires as the page leaves the open state, so at the start of a closing
    // transition and not at its end. A page closed while still opening never raises it, since it
    // was never open.
    return uState == Kelto_GUIMenu_Menu_Page::STATE_OPEN ? (u32)KELTO_GUIMENU_TRIGGER_EVENT_PAGE_CLOSED : 0u;
}
bool IsTransition(u32 uState)
{
    return uState == Kelto_GUIMenu_Root::PAGE_STATE_OPENING_FORWARDS ||
           uState == Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_FORWARDS ||
           uState == Kelto_GUIMenu_Root::PAGE_STATE_OPENING_BACKWARDS ||
           uState == Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_BACKWARDS;
}
} // namespace

Kelto_GUIMenu_Menu_Page::Kelto_GUIMenu_Menu_Page() : m_xBackgroundColour(0.0f, 0.0f, 0.0f, 1.0f)
{
    // Copy relies on this type ID before it casts a root object to a page.
    SetType(KELTO_GUIMENU_TYPEID_MENUPAGE);
}

Kelto_GUIMenu_Menu_Page::~Kelto_GUIMenu_Menu_Page()
{
    // A page deleted while listed must not stay in the list or the fast lookup.
    Kelto_GUIMenu_System::ForgetDestroyedMenuPage(this);
    // Clears the system's loading pointer if it still names this page, so that it can't outlive
    // the object.
    if (Kelto_GUIMenu_System::GetLoadingPage() == this)
        Kelto_GUIMenu_System::SetLoadingPage(nullptr);
    delete[] m_puInitialWidgets;
    delete[] m_puLayers;
}

void Kelto_GUIMenu_Menu_Page::SetLogHook(LogHook pfnHook)
{
    s_pfnLogHook = pfnHook;
}

void Kelto_GUIMenu_Menu_Page::Log(const char* szFormat, ...)
{
    // A longer line is cut to 255 characters plus the terminator, since vsnprintf never writes
    // past the size it is given.
    char acLine[256];
    va_list xArgs;
    va_start(xArgs, szFormat);
    vsnprintf(acLine, sizeof(acLine), szFormat, xArgs);
    va_end(xArgs);
    // The finished text goes through "%s" because it may hold percent signs of its own, for
    // example from a page name, which must not be read as formats.
    Kelto_GUIMenu_System::Log("%s", acLine);
}

void Kelto_GUIMenu_Menu_Page::CallLogHook(const char* szLine)
{
    if (s_pfnLogHook)
        s_pfnLogHook(szLine);
}

bool Kelto_GUIMenu_Menu_Page::IsBusy() const
{
    // An ID of 0 means that this page waits for nothing. The other page is looked up by ID on each
    // call, so no pointer to it has to stay valid.
    return m_uLinkedPageID != 0 && Kelto_GUIMenu_System::IsMenuPageClosing(m_uLinkedPageID);
}

void Kelto_GUIMenu_Menu_Page::SetPageState(u32 uState)
{
    // Setting the current state again raises no events and so doesn't repeat the triggers.
    if (uState == m_uPageState)
        return;
    const u32 uLeaving = LeavingEvent(m_uPageState);
    // The new state is stored before either event is raised, so a trigger that asks for the page
    // state during the leaving event already gets the new one.
    m_uPageState = uState;
    if (uLeaving)
        TriggerEvent(uLeaving, true);
    if (const u32 uEntering = EnteringEvent(uState))
        TriggerEvent(uEntering, true);
}

f32 Kelto_GUIMenu_Menu_Page::GetTransitionTimeLeft() const
{
    // The timer counts down only in a transition. In the open state the same field counts up, so
    // it would be wrong to report it as time left.
    return IsTransition(m_uPageState) ? m_fStateTime : 0.0f;
}

f32 Kelto_GUIMenu_Menu_Page::GetFocusedTime() const
{
    // The stored time is reset only by the next Update, so the focus is checked here too; a page
    // that has just lost it answers 0 at once.
    return Kelto_GUIMenu_System::GetFocusedMenuPage() == this ? m_fFocusedTime : 0.0f;
}

bool Kelto_GUIMenu_Menu_Page::GetPageDesignSize(Kelto_Vector_2& rxSize) const
{
    // Both sides must be at least 1. On false the caller's vector is left untouched.
    if (!HasDesignSize())
        return false;
    rxSize = m_xDesignSize;
    return true;
}

void Kelto_GUIMenu_Menu_Page::SetSize(f32 fWidth, f32 fHeight)
{
    // The top-left corner stays fixed and the other corner moves: with x0 at 20 and a width of
    // 600, x1 becomes 620.
    const Kelto_Rect& xRect = GetRect();
    Kelto_Rect xNew = xRect;
    xNew.x1 = xRect.x0 + fWidth;
    xNew.y1 = xRect.y0 + fHeight;
    Resize(xNew);
}

bool Kelto_GUIMenu_Menu_Page::IsRenderable() const
{
    // A closed layer passes this test because Render itself switches it to the open state.
    if (m_uPageState == STATE_CLOSED && !m_bIsLayer)
        return false;
    if (Kelto_GUIMenu_System::IsWaitingToClose(this))
        return false;
    if (m_iRenderPriority < Kelto_GUIMenu_System::GetMinRenderPriority())
        return false;
    // Without the rendering front end's flag 19 (off on this server) only pages above 70 qualify.
    if (!Kelto_Render::GetStaticFlag(19) && m_iRenderPriority <= 70)
        return false;
    return !IsFlagSet(FLAG_HIDDEN);
}

void Kelto_GUIMenu_Menu_Page::Render(u32 /*uState*/)
{
    if (m_uPageState == STATE_CLOSED)
    {
        if (!m_bIsLayer)
            return;
        // A layer that is drawn while closed becomes open here, with no opening transition, and
        // raises the page-open event.
        SetPageState(STATE_OPEN);
    }
    if (IsFlagSet(FLAG_HIDDEN))
        return;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (!pxChild || pxChild->IsFlagSet(FLAG_HIDDEN))
            continue;
        // Widgets get the page state as it is, while other objects get it with the bits of 0x43F
        // added: an open page passes 0x2000 to a widget and 0x243F to the rest.
        pxChild->Render(Kelto_GUIMenu_IsWidgetType(pxChild->GetType()) ? m_uPageState : (m_uPageState | 0x43F));
    }
    // Asked for on each drawn frame; a hidden or closed page has already returned and makes no
    // request.
    if (m_uPageFlags & PAGE_FLAG_LETTERBOX)
        Kelto_GUIMenu_System::RequestLetterbox();
}

// Called by Update once a closing timer has run out. It runs the command, takes the page out of
// the open list and only then marks it closed.
void Kelto_GUIMenu_Menu_Page::FinishClosing(bool bBackwards)
{
    m_fStateTime = 0.0f;
    // A layer ran its de-initialise command when its owner closed it (CloseAsLayer).
    if (m_bIsLayer)
        return;
    m_xDeInitCommand.Execute();
    if (!m_xDeInitCommand.GetName().IsEmpty())
        Log("Call Deinit Command (%s) for Page (%s)", m_xDeInitCommand.GetName().GetString(),
            GetName().GetString() ? GetName().GetString() : "");
    if (!bBackwards)
        Log("Update() deactivate page (%s)", GetName().GetString() ? GetName().GetString() : "");
    // The list runs the back command when it takes out a page closing backwards.
    Kelto_GUIMenu_System::SetMenuPageOpen(GetID(), false);
    // Raises no event: neither leaving a closing state nor entering the closed one has an event of
    // its own.
    SetPageState(STATE_CLOSED);
}

void Kelto_GUIMenu_Menu_Page::Update(f32 fDeltaTime)
{
    // A page opened while the one it replaces still closes waits: it must not open before it can be
    // drawn or focused.
    if (Kelto_GUIMenu_System::IsWaitingToClose(this))
        return;
    // Taken once, before the update command runs, so a command that moves the focus changes the
    // focused time only from the next update.
    const bool bFocused = Kelto_GUIMenu_System::GetFocusedMenuPage() == this;
    if (bFocused)
        Kelto_GUIMenu_System::SetActiveWidget(m_uHashActiveWidget);
    Kelto_GUIMenu_Root::Update(fDeltaTime);
    m_xUpdateCommand.Execute();
    // The state is read after the update command, so a change made by that command is already
    // acted on in this frame.
    switch (m_uPageState)
    {
    case STATE_OPEN: m_fStateTime += fDeltaTime; break;
    case PAGE_STATE_OPENING_FORWARDS:
    case PAGE_STATE_OPENING_BACKWARDS:
        // The timer counts down and is clamped at zero: with 0.3 s left, a step of 0.2 s leaves
        // 0.1 s and the next one opens the page. A transition of zero length ends on the first
        // update that gets here.
        m_fStateTime -= fDeltaTime;
        if (m_fStateTime <= 0.0f)
        {
            m_fStateTime = 0.0f;
            SetPageState(STATE_OPEN);
        }
        break;
    case PAGE_STATE_CLOSING_FORWARDS:
    case PAGE_STATE_CLOSING_BACKWARDS:
        m_fStateTime -= fDeltaTime;
        if (m_fStateTime <= 0.0f)
            FinishClosing(m_uPageState == PAGE_STATE_CLOSING_BACKWARDS);
        break;
    case STATE_CLOSED: break;
    default: KELTO_ASSERT(false, "unhandled case"); break;
    }
    // Any update without the focus restarts the count, so this is the length of the current
    // unbroken focus.
    m_fFocusedTime = bFocused ? m_fFocusedTime + fDeltaTime : 0.0f;
    // Pointer and ID are dropped directly, without ClearActiveWidget and its notification, because
    // the object is not a widget.
    if (m_pxActiveWidget && !Kelto_GUIMenu_IsWidgetType(m_pxActiveWidget->GetType()))
    {
        KELTO_ASSERT(false, "m_pxActiveWidget is not a widget");
        m_pxActiveWidget = nullptr;
        m_uHashActiveWidget = 0;
    }
    // A widget that can no longer be selected, or is hidden by its conditions, stops being active;
    // the next input picks the default widget.
    if (m_pxActiveWidget && (!IsWidgetSelectable(m_pxActiveWidget) ||
                             m_pxActiveWidget->IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED) ||
                             Kelto_GUIMenu_Widget_Base::IsInConditionHiddenWidget(m_pxActiveWidget)))
        ClearActiveWidget();
    // The layout is redone during a drag and while the scroll is still off its target, not on
    // every frame.
    if (m_bScrollDragging || m_fScrollPosition != m_fScrollTarget)
        UpdateLayout();
}

void Kelto_GUIMenu_Menu_Page::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Root::Copy(pxSource);
    // The base part is copied from any object, the page fields only from another page. Copying
    // from itself must stop here, since the array deleted below would also be the source.
    if (!pxSource || pxSource->GetType() != KELTO_GUIMENU_TYPEID_MENUPAGE || pxSource == this)
        return;
    const Kelto_GUIMenu_Menu_Page* pxPage = static_cast<const Kelto_GUIMenu_Menu_Page*>(pxSource);
    delete[] m_puInitialWidgets;
    m_puInitialWidgets = nullptr;
    m_uInitialWidgetCount = pxPage->m_uInitialWidgetCount;
    if (m_uInitialWidgetCount)
    {
        m_puInitialWidgets = new u32[m_uInitialWidgetCount];
        std::copy(pxPage->m_puInitialWidgets, pxPage->m_puInitialWidgets + m_uInitialWidgetCount, m_puInitialWidgets);
    }
    m_xInitCommand.Copy(&pxPage->m_xInitCommand);
    m_xDeInitCommand.Copy(&pxPage->m_xDeInitCommand);
    m_xUpdateCommand.Copy(&pxPage->m_xUpdateCommand);
    m_xBackCommand.Copy(&pxPage->m_xBackCommand);
    // Only authored settings are taken over. The page state, its timers, the active widget and the
    // back link are not copied here.
    m_uPageFlags = pxPage->m_uPageFlags;
    m_xDesignSize = pxPage->m_xDesignSize;
    m_iRenderPriority = pxPage->m_iRenderPriority;
    m_bIsLayer = pxPage->m_bIsLayer;
    // Starting again from zero replaces this page's layers; otherwise the source's would be
    // appended to them.
    m_uLayerCount = 0;
    for (u32 u = 0; u < pxPage->m_uLayerCount; ++u)
        AddLayer(pxPage->m_puLayers[u]);
}

void Kelto_GUIMenu_Menu_Page::WhisperToChild(Kelto_GUIMenu_Root* pxChild, u32 uType)
{
    // The message lives on the stack, so it is valid only for the duration of the call.
    Kelto_Message_GUIMenu_Notify xNotify;
    xNotify.uType = uType;
    xNotify.uTargetID = pxChild->GetID();
    xNotify.uSourceID = GetID();
    pxChild->Whisper(&xNotify);
}

bool Kelto_GUIMenu_Menu_Page::HandleNotify(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (!pxNotify)
        return false;
    // Only the low 16 bits choose the handler: 0x10007 is handled as type 7.
    switch (pxNotify->uType & 0xFFFF)
    {
    case 4:
        // A target of 0 or the page itself names no widget, so the active widget stays as it is.
        if (pxNotify->uTargetID != 0 && pxNotify->uTargetID != GetID())
        {
            // The ID is kept even when the lookup finds nothing, so the pointer can be null while
            // the ID is set.
            m_uHashActiveWidget = pxNotify->uTargetID;
            m_pxActiveWidget = FindContainerPartByPathHash(pxNotify->uTargetID);
            if (m_pxActiveWidget && !Kelto_GUIMenu_IsWidgetType(m_pxActiveWidget->GetType()))
            {
                KELTO_ASSERTF(false, "initial widget %s on page %s is not widget type",
                              m_pxActiveWidget->GetName().GetString(), GetName().GetString());
                m_pxActiveWidget = nullptr;
                m_uHashActiveWidget = 0;
            }
        }
        return OnWidgetActivated(pxNotify);
    case 1: return OnNotify1(pxNotify);
    case 2: return OnNotifyBroadcast(pxNotify);
    case 3: return OnNotify3(pxNotify);
    case 5: return OnWidgetDeactivated(pxNotify);
    case 6: return OnNotify6(pxNotify);
    case 7: return OnInit(pxNotify);
    case 8: return OnDeInit(pxNotify);
    default: return false;
    }
}

bool Kelto_GUIMenu_Menu_Page::OnNotifyBroadcast(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // The relayed message below carries target 0 and so fails this test on the pages that receive
    // it, which is what stops it from being relayed again.
    if (!pxNotify || pxNotify->uTargetID != GetID())
        return false;
    // Target 0: every page hands it to all its objects, and no page sends it on again.
    Kelto_Message_GUIMenu_Notify xBroadcast;
    xBroadcast.uType = 2;
    xBroadcast.uTargetID = 0;
    xBroadcast.uSourceID = pxNotify->uSourceID;
    Kelto_GUIMenu_System::DispatchNotify(&xBroadcast);
    return true;
}

bool Kelto_GUIMenu_Menu_Page::OnWidgetDeactivated(Kelto_Message_GUIMenu_Notify* /*pxNotify*/)
{
    return false;
}

bool Kelto_GUIMenu_Menu_Page::OnInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (!pxNotify || pxNotify->uTargetID != GetID())
        return false;
    // An immediate close requested for an earlier showing must not cut short the next close.
    m_bCloseImmediately = false;
    // A code-driven page is not entered in the open list here.
    if (!IsCodeDriven())
        Kelto_GUIMenu_System::SetMenuPageOpen(GetID(), true);
    // Objects are reset and their display conditions applied before any event or command of the
    // opening, so these work on the fresh state.
    Reset();
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
            pxChild->ApplyDisplayConditionsNow();
    m_fFocusedTime = 0.0f;
    u32 uState = PAGE_STATE_OPENING_FORWARDS;
    // The reverse flag serves one transition and is cleared on use; the next one runs forwards
    // unless it is set again.
    if (m_bReverseTransition)
    {
        uState = PAGE_STATE_OPENING_BACKWARDS;
        m_bReverseTransition = false;
    }
    // Caps the authored duration: 7.5 s becomes 5 s, while 1.2 s stays as it is. The timer is set
    // before the state, so triggers raised by the change already see the right time left.
    m_fStateTime = std::min(MAX_TRANSITION_TIME, GetTransitionDuration(uState));
    SetPageState(uState);
    m_xInitCommand.Execute();
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
            WhisperToChild(pxChild, 7);
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (pxChild && !Kelto_GUIMenu_IsWidgetType(pxChild->GetType()))
            pxChild->TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ALL_STATES, true);
    }
    // Comes after the children have had their own initialise notification, so the choice is made
    // among initialised widgets.
    SelectInitialActiveWidget();
    // The scroll is reset before the layout is computed, and the limits are updated after it.
    m_fScrollPosition = 0.0f;
    m_fScrollTarget = 0.0f;
    m_bScrollDragging = false;
    UpdateLayout();
    UpdateScrollLimits();
    return true;
}

bool Kelto_GUIMenu_Menu_Page::OnDeInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // Any de-initialise ends a wait for another page to close: a stale wait would hold input back.
    m_uLinkedPageID = 0;
    if (!pxNotify || pxNotify->uTargetID != GetID())
        return false;
    // A second request must not restart the timer of a close in progress; it asserts and answers
    // true.
    if (m_uPageState == PAGE_STATE_CLOSING_FORWARDS || m_uPageState == PAGE_STATE_CLOSING_BACKWARDS)
    {
        KELTO_ASSERT(false, "Trying to call OnDeInit for a page already transitioning out");
        return true;
    }
    u32 uState = PAGE_STATE_CLOSING_FORWARDS;
    if (m_bReverseTransition)
    {
        uState = PAGE_STATE_CLOSING_BACKWARDS;
        m_bReverseTransition = false;
    }
    m_fStateTime = std::min(MAX_TRANSITION_TIME, GetTransitionDuration(uState));
    SetPageState(uState);
    // The closing state and its events still happen, but the timer is emptied, so the next update
    // that reaches it finishes the close. The de-initialise command runs then, not here.
    if (m_bCloseImmediately)
        m_fStateTime = 0.0f;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
            WhisperToChild(pxChild, 8);
    return true;
}

bool Kelto_GUIMenu_Menu_Page::Whisper(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    KELTO_ASSERT(pxNotify != nullptr, "Kelto_GUIMenu_Menu_Page::Whisper - Kelto_Message_GUIMenu_Notify* pxNotify == NULL");
    if (!pxNotify)
        return false;
    // Target 0 is a broadcast: the page tries it first and hands it to its children only if it was
    // not handled. A message addressed to the page never goes further than its own handlers.
    if (pxNotify->uTargetID == GetID() || pxNotify->uTargetID == 0)
    {
        const bool bHandled = HandleNotify(pxNotify);
        if (pxNotify->uTargetID != 0 || bHandled)
            return bHandled;
        bool bResult = false;
        for (u32 u = 0; u < GetContainerPartCount(); ++u)
            if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
                bResult = pxChild->Whisper(pxNotify);
        return bResult;
    }
    Kelto_GUIMenu_Root* pxWidget = FindContainerPartByPathHash(pxNotify->uTargetID);
    if (!pxWidget || !Kelto_GUIMenu_IsWidgetType(pxWidget->GetType()))
        return false;
    // The page sees a widget's message first, so that type 4 records the active widget before the
    // widget is told. OnInit and OnDeInit compare the target with the page's ID, so a widget's
    // type 7 or 8 doesn't open or close the page.
    HandleNotify(pxNotify);
    return pxWidget->Whisper(pxNotify);
}

bool Kelto_GUIMenu_Menu_Page::AddToThisContainer(Kelto_GUIMenu_Root* pxObject)
{
    KELTO_ASSERT(pxObject != nullptr, "Kelto_GUIMenu_Menu_Page::AddToThisContainer - Kelto_GUIMenu_Root* pxObject == NULL");
    if (!pxObject)
        return false;
    return Kelto_GUIMenu_Root::AddToThisContainer(pxObject);
}

f32 Kelto_GUIMenu_Menu_Page::GetStateDuration(u32 uStateMask)
{
    return Kelto_GUIMenu_Root::GetStateDuration(uStateMask);
}

f32 Kelto_GUIMenu_Menu_Page::GetTransitionDuration(u32 uState)
{
    return Kelto_GUIMenu_Root::GetTransitionDuration(uState);
}

bool Kelto_GUIMenu_Menu_Page::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                  u32 uVersion)
{
    // Refused before anything is read, because the layout of a later version is unknown here.
    if (uVersion > HIGHEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uVersion);
        return false;
    }
    if (!Kelto_GUIMenu_Root::ReadFromChunkStream(rxStream, pxParent, uVersion))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "Menu page");
    // Before version 8 the width and height follow the root block and are added to the corner the
    // root has read.
    if (uVersion < 8)
    {
        f32 afSize[2];
        if (!xReader.ReadFloats(afSize, 2))
            return false;
        Kelto_Rect xRect = GetRect();
        xRect.x1 = xRect.x0 + afSize[0];
        xRect.y1 = xRect.y0 + afSize[1];
        SetRect(xRect);
    }
    Kelto_GUIMenu_System::SetLoadingPage(this);
    const bool bChildren = Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this);
    // Cleared before the result is checked, so a failed read of the children doesn't leave this
    // page set as the loading one.
    Kelto_GUIMenu_System::SetLoadingPage(nullptr);
    if (!bChildren)
        return false;
    // Can only be done once all children are read, as each rectangle is fitted to the parts inside
    // it.
    if (uVersion < 8)
        for (u32 u = 0; u < GetContainerPartCount(); ++u)
            if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
                pxChild->FitRectToContainerParts();
    // Before version 15 the stream holds exactly one initial widget and no count.
    u32 uCount = 1;
    if (uVersion >= 15 && !xReader.ReadU32(uCount))
        return false;
    // The count comes from the data, so it is checked against 4 bytes per entry before it sizes an
    // allocation.
    if (!xReader.CheckCount(uCount, 4, "initial widgets"))
        return false;
    delete[] m_puInitialWidgets;
    m_puInitialWidgets = uCount ? new u32[uCount] : nullptr;
    // Grows with each stored entry, so if a read fails halfway the count covers only the entries
    // that were filled.
    m_uInitialWidgetCount = 0;
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uWidget = 0;
        if (!xReader.ReadU32(uWidget))
            return false;
        // In the older form 0 stands for no initial widget and is dropped; from version 15 the
        // list is kept as written.
        if (uVersion >= 15 || uWidget != 0)
            m_puInitialWidgets[m_uInitialWidgetCount++] = uWidget;
    }
    if (uVersion >= 1)
    {
        // Read and thrown away, as is the integer of versions 2 to 6 below, only to bring the
        // stream to the next field.
        Kelto_String xDiscarded;
        if (!xReader.ReadString(xDiscarded))
            return false;
    }
    if (uVersion >= 2 && uVersion <= 6)
    {
        s32 iDiscarded = 0;
        if (!xReader.ReadS32(iDiscarded))
            return false;
    }
    if (uVersion >= 3 && (!m_xInitCommand.ReadFromChunkStream(rxStream) || !m_xDeInitCommand.ReadFromChunkStream(rxStream)))
        return false;
    if (uVersion >= 6 && !m_xUpdateCommand.ReadFromChunkStream(rxStream))
        return false;
    if (uVersion >= 13 && !m_xBackCommand.ReadFromChunkStream(rxStream))
        return false;
    // Pages older than version 4 carry no flags and keep the ones they already have, 0x107 by
    // default.
    if (uVersion >= 4)
    {
        if (!xReader.ReadU32(m_uPageFlags))
            return false;
        // Older flags are converted to the present meaning. In a version 8 page 0x203 first gains
        // 0x100, giving 0x303, then loses 0x200, giving 0x103.
        if (uVersion < 9 && (m_uPageFlags & PAGE_FLAG_BACK_GOES_BACK))
            m_uPageFlags |= PAGE_FLAG_HANDLE_BACK;
        if (uVersion < 11)
            m_uPageFlags &= ~PAGE_FLAG_LETTERBOX;
    }
    if (uVersion >= 10)
    {
        f32 afDesign[2];
        if (!xReader.ReadFloats(afDesign, 2))
            return false;
        m_xDesignSize = Kelto_Vector_2(afDesign[0], afDesign[1]);
    }
    else
    {
        // Without a stored design size it is derived from the rectangle, whose corners may be in
        // either order. Only exactly 640 by 528 gives 640 by 480; other sizes leave the design
        // size alone, by default 0 by 0, which counts as having none.
        const Kelto_Rect& xRect = GetRect();
        const f32 fWidth = xRect.x1 > xRect.x0 ? xRect.x1 - xRect.x0 : xRect.x0 - xRect.x1;
        const f32 fHeight = xRect.y1 > xRect.y0 ? xRect.y1 - xRect.y0 : xRect.y0 - xRect.y1;
        if (fWidth == 640.0f && fHeight == 528.0f)
            m_xDesignSize = Kelto_Vector_2(640.0f, 480.0f);
    }
    // The page joins the table before its layer fields, as the data was written; a page the
    // table refused is still read to its end so that the stream stays in step.
    m_bJoinedTable = Kelto_GUIMenu_System::AddToMenuList(this);
    // From here on a failed read can return false with the page already in the table, so the
    // caller needs HasJoinedTable, not just the result, to know whether the page is still its own
    // to delete.
    if (m_bJoinedTable)
    {
        // The page is in the table now, where the main thread can reach it.
        Kelto_GUIMenu_Lock xLock;
        UpdateLayout();
    }
    if (uVersion >= 12)
    {
        u8 ucIsLayer = 0;
        u32 uLayers = 0;
        // The conditions run left to right and stop at the first failure, so this is also the
        // order of the fields in the stream. Older pages keep their priority, 500 by default.
        if (!xReader.ReadByte(ucIsLayer) || !xReader.ReadS32(m_iRenderPriority) || !xReader.ReadU32(uLayers) ||
            !xReader.CheckCount(uLayers, 4, "layer pages"))
            return false;
        m_bIsLayer = ucIsLayer != 0;
        for (u32 u = 0; u < uLayers; ++u)
        {
            u32 uLayer = 0;
            if (!xReader.ReadU32(uLayer))
                return false;
            AddLayer(uLayer);
        }
    }
    if (uVersion >= 14)
    {
        u8 ucToTarget = 0;
        f32 afColour[4];
        if (!xReader.ReadByte(ucToTarget) || !xReader.ReadFloats(afColour, 4))
            return false;
        m_bRenderToTarget = ucToTarget != 0;
        // The request is made only for pages that need the target. Before version 14 the
        // background stays opaque black unless it was set otherwise.
        if (m_bRenderToTarget)
            Kelto_GUIMenu_System::RequestRenderToTarget();
        m_xBackgroundColour = Kelto_RGBA(afColour[0], afColour[1], afColour[2], afColour[3]);
    }
    return true;
}
