/*
 * Runs the shared life of a menu widget: notifies come in through Whisper, HandleNotify sorts them
 * by type into virtual handlers, and the handlers move the widget between states through SetState,
 * which raises the trigger events. Input takes a parallel path from HandleInput through
 * CollectInput and Navigate, and comes back to the widget as an INPUT or focus notify. The current
 * state is the value most of this turns on: it gates input and focus handlers and picks the
 * children Render draws. Loading has a fixed order, with the root block first, then the widget
 * block, then entry into the page lookup that navigation searches by ID.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

#include <cmath>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"

namespace
{
// The trigger events a widget state raises when it is entered and when it is left.
u32 StateEnterEvent(u32 uState)
{
    // The cases are single bits compared whole, so a combination of states matches none of them
    // and gives 0.
    switch (uState)
    {
    case KELTO_GUIMENU_WIDGET_STATE_DISABLED: return KELTO_GUIMENU_TRIGGER_EVENT_ENTER_DISABLED;
    case KELTO_GUIMENU_WIDGET_STATE_NORMAL: return KELTO_GUIMENU_TRIGGER_EVENT_ENTER_DEFAULT;
    case KELTO_GUIMENU_WIDGET_STATE_PRESSED: return KELTO_GUIMENU_TRIGGER_EVENT_ENTER_CLICKED;
    case KELTO_GUIMENU_WIDGET_STATE_FOCUSING: return KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ROLL_ON;
    case KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING: return KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ROLL_OFF;
    case KELTO_GUIMENU_WIDGET_STATE_FOCUSED: return KELTO_GUIMENU_TRIGGER_EVENT_ENTER_HIGHLIGHTED;
    case KELTO_GUIMENU_WIDGET_STATE_EDITING: return KELTO_GUIMENU_TRIGGER_EVENT_ENTER_EDITING;
    default: return 0;
    }
}
u32 StateLeaveEvent(u32 uState)
{
    // Each state's leave event follows its enter event.
    const u32 uEnter = StateEnterEvent(uState);
    // An unknown state has enter event 0 and must stay 0 here; adding one would turn it into event
    // 1.
    return uEnter ? uEnter + 1 : 0;
}

// The fallback also covers an object whose name string is null, so the result can go straight into
// a %s format as long as szNone is not null.
const char* ObjectName(const Kelto_GUIMenu_Root* pxObject, const char* szNone)
{
    return pxObject && pxObject->GetName().GetString() ? pxObject->GetName().GetString() : szNone;
}

Kelto_GUIMenu_Widget_Base* AsWidget(Kelto_GUIMenu_Root* pxObject)
{
    // The type check comes before the cast, and a null object or one that is not a widget gives
    // null.
    return pxObject && Kelto_GUIMenu_IsWidgetType(pxObject->GetType()) ? dynamic_cast<Kelto_GUIMenu_Widget_Base*>(pxObject)
                                                                       : nullptr;
}
} // namespace

Kelto_GUIMenu_Widget_Base::~Kelto_GUIMenu_Widget_Base()
{
    // A widget of a refused second page shares its ID with the loaded page's: only its own
    // entry leaves the lookup.
    const Kelto_GUIMenu_System::LookupEntry* pxEntry = Kelto_GUIMenu_System::FindWidgetInLookup(GetID());
    if (pxEntry && pxEntry->pxWidget == this)
        Kelto_GUIMenu_System::RemoveWidgetFromLookup(GetID());
}

// -------------------------------------------------------------------------------------------
// States

void Kelto_GUIMenu_Widget_Base::SetState(u32 uState)
{
    // The events go out while m_uCurrentState still holds the old state, so code they run sees the
    // widget as it was. The assignment afterwards has the last word, even over a state set from
    // inside such an event.
    if (uState != m_uCurrentState)
        FireStateChangeEvents(m_uCurrentState, uState);
    m_uCurrentState = uState;
}

void Kelto_GUIMenu_Widget_Base::FireStateChangeEvents(u32 uOldState, u32 uNewState)
{
    if (uOldState == uNewState)
        return;
    // The old state is left before the new one is entered. A state without events still makes the
    // call, with event 0.
    TriggerEvent(StateLeaveEvent(uOldState), true);
    TriggerEvent(StateEnterEvent(uNewState), true);
}

void Kelto_GUIMenu_Widget_Base::Update(f32 fDeltaTime)
{
    // The root updates first, while a passing FOCUSING or UNFOCUSING state is still current. The
    // state then settles, so it lasts from the notify to the end of the next update.
    Kelto_GUIMenu_Root::Update(fDeltaTime);
    if (m_uCurrentState == KELTO_GUIMENU_WIDGET_STATE_FOCUSING)
        SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSED);
    else if (m_uCurrentState == KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING)
        SetState(KELTO_GUIMENU_WIDGET_STATE_NORMAL);
}

// With a delay of 0.5, an interval of 0.2 and calls 0.3 apart, the first call acts and sets the
// timer to 0.5. The second leaves 0.2 and does nothing, the third reaches -0.1, acts and sets 0.1,
// and the fourth reaches -0.2 and acts again.
bool Kelto_GUIMenu_KeyRepeat::Gate(bool bRequested, f32 fDeltaSeconds)
{
    if (!bRequested)
    {
        Restart();
        return false;
    }
    if (uPhase == 0)
    {
        uPhase = 1;
        fTimer = fDelay;
        return true;
    }
    fTimer -= fDeltaSeconds;
    // A timer of exactly zero still waits for the next call.
    if (!(fTimer < 0.0f))
        return false;
    // Adding the interval instead of assigning it keeps the overshoot, so the average rate holds
    // when frames are uneven. After a long frame the timer can stay negative, and the calls that
    // follow then act one after another until it catches up.
    fTimer += fInterval;
    uPhase = 2;
    return true;
}

bool Kelto_GUIMenu_Widget_Base::EnterFocusState(bool bGained)
{
    // Only the state changes here; the focus flag is set by HandleNotify before the handler runs.
    SetState(bGained ? KELTO_GUIMENU_WIDGET_STATE_FOCUSING : KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING);
    return true;
}

bool Kelto_GUIMenu_Widget_Base::EnterEnabledState(u32 uEnabled)
{
    // HandleNotify keeps the focus flag up to date even while the widget is disabled, so enabling
    // it again restores the state that matches the present focus.
    if (uEnabled != 0)
        SetState(IsFocused() ? KELTO_GUIMENU_WIDGET_STATE_FOCUSED : KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    else
        SetState(KELTO_GUIMENU_WIDGET_STATE_DISABLED);
    return true;
}

u32 Kelto_GUIMenu_Widget_Base::RoundToNotifyWord(f32 fValue)
{
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    const double d = std::nearbyint((double)fValue);
    // NaN is the one value that differs from itself. It has to leave here, because both range
    // tests below would fail and the cast would be undefined.
    if (!(d == d))
        return 0;
    // The cast goes through s64 because converting a negative double straight to u32 is undefined.
    // So -1.0 becomes 0xFFFFFFFF, the same word as 4294967295; the reader of the notify has to
    // know whether the value is signed.
    return d >= 4294967295.0 ? 0xFFFFFFFFu : (d <= -2147483648.0 ? 0x80000000u : (u32)(s64)d);
}

// -------------------------------------------------------------------------------------------
// Notifies

bool Kelto_GUIMenu_Widget_Base::Whisper(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    KELTO_ASSERT(pxNotify != nullptr, "Kelto_GUIMenu_Widget_Base::Whisper - Kelto_Message_GUIMenu_Notify* pxNotify == NULL");
    if (!pxNotify)
        return false;
    bool bResult = false;
    // Target 0 is a broadcast, which this widget handles and then still passes on to its children.
    if (pxNotify->uTargetID == 0 || pxNotify->uTargetID == GetID())
        bResult = HandleNotify(pxNotify);
    // A notify with a target stops at the first object that handles it. If this widget is the
    // target but its handler answers false, the children are still asked.
    if (bResult && pxNotify->uTargetID != 0)
        return true;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (!pxChild)
            continue;
        // Each child overwrites the result, so a broadcast answers with what the last child said.
        bResult = pxChild->Whisper(pxNotify);
        if (bResult && pxNotify->uTargetID != 0)
            return true;
    }
    return bResult;
}

bool Kelto_GUIMenu_Widget_Base::HandleNotify(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (!pxNotify)
        return false;
    const bool bDisabled = m_uCurrentState == KELTO_GUIMENU_WIDGET_STATE_DISABLED;
    // Only the lower half of the type word selects the handler; the upper half may carry a command
    // for the handler to read.
    switch (pxNotify->uType & 0xFFFF)
    {
    case KELTO_GUIMENU_NOTIFY_VALUE_CHANGED: return OnValueChanged(pxNotify);
    case KELTO_GUIMENU_NOTIFY_VALUE_REQUEST: return OnValueRequest(pxNotify);
    // A disabled widget refuses input but still takes value, enable and page notifies; without the
    // enable notify it could not leave the DISABLED state.
    case KELTO_GUIMENU_NOTIFY_INPUT: return !bDisabled && OnInputAction(pxNotify);
    // The flag is set before the disabled test, so the focus is recorded even when the handler is
    // skipped.
    case KELTO_GUIMENU_NOTIFY_FOCUS_GAINED: SetFocused(true); return !bDisabled && OnFocusGained(pxNotify);
    case KELTO_GUIMENU_NOTIFY_FOCUS_LOST: SetFocused(false); return !bDisabled && OnFocusLost(pxNotify);
    case KELTO_GUIMENU_NOTIFY_SET_ENABLED: return OnEnableChanged(pxNotify);
    case KELTO_GUIMENU_NOTIFY_PAGE_INIT: return OnMenuPageInit(pxNotify);
    case KELTO_GUIMENU_NOTIFY_PAGE_DEINIT: return OnMenuPageDeInit(pxNotify);
    default: return false;
    }
}

bool Kelto_GUIMenu_Widget_Base::OnMenuPageInit(Kelto_Message_GUIMenu_Notify*)
{
    // Child widgets are initialised before this widget enters its own state; children that are not
    // widgets get no notify.
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (pxChild && Kelto_GUIMenu_IsWidgetType(pxChild->GetType()))
            Kelto_GUIMenu_System::SendNotifyToObject(pxChild, GetID(), KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    }
    if (m_bStateEntered)
        FireStateChangeEvents(m_uCurrentState, KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    else
    {
        // On the first initialisation the state is NORMAL from construction, and
        // FireStateChangeEvents would raise nothing for an unchanged state. The enter event is
        // therefore raised directly, once, with no leave event.
        TriggerEvent(StateEnterEvent(KELTO_GUIMENU_WIDGET_STATE_NORMAL), true);
        m_bStateEntered = true;
    }
    // The state is assigned directly because the events have already been raised above; in a later
    // initialisation a widget already in NORMAL raises none.
    m_uCurrentState = KELTO_GUIMENU_WIDGET_STATE_NORMAL;
    return false;
}

bool Kelto_GUIMenu_Widget_Base::OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*)
{
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (pxChild && Kelto_GUIMenu_IsWidgetType(pxChild->GetType()))
            Kelto_GUIMenu_System::SendNotifyToObject(pxChild, GetID(), KELTO_GUIMENU_NOTIFY_PAGE_DEINIT, 0, 0);
    }
    // The state is left as it is, so the next page initialisation raises the leave event of
    // whatever state the widget was in.
    return true;
}

bool Kelto_GUIMenu_Widget_Base::OnFocusGained(Kelto_Message_GUIMenu_Notify*)
{
    m_xFocusCommand.Execute();
    return true;
}

bool Kelto_GUIMenu_Widget_Base::OnFocusLost(Kelto_Message_GUIMenu_Notify*)
{
    m_xUnfocusCommand.Execute();
    return true;
}

// -------------------------------------------------------------------------------------------
// Input and navigation

bool Kelto_GUIMenu_Widget_Base::ProcessInput(Kelto_GUIMenu_InputData* pxInput)
{
    return HandleInput(pxInput) != 0;
}

u32 Kelto_GUIMenu_Widget_Base::CollectInput(Kelto_GUIMenu_InputData* pxInput, bool* pbTaken)
{
    *pbTaken = false;
    if (!pxInput)
        return 0;
    // Navigation goes first and hides the buttons: when a direction finds a target, button bits in
    // the same input are not taken. A direction without a target gives 0 and lets them through.
    u32 uResult = Navigate(pxInput->uInputBits);
    if (uResult == 0 && (pxInput->uInputBits & KELTO_GUIMENU_INPUT_BUTTONS))
    {
        uResult |= pxInput->uInputBits & KELTO_GUIMENU_INPUT_BUTTONS;
        *pbTaken = true;
    }
    // The click is tested whether or not navigation succeeded, so the result can hold a direction
    // bit and the click together.
    if (pxInput->bHasCursor && (pxInput->uInputBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK) && IsInside(pxInput->xCursor))
    {
        uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
        *pbTaken = true;
    }
    return uResult;
}

u32 Kelto_GUIMenu_Widget_Base::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    bool bTaken = false;
    const u32 uResult = CollectInput(pxInput, &bTaken);
    if (bTaken)
    {
        // Text entry in progress is finished before the widget receives its INPUT notify.
        // Navigation alone does not set bTaken and so does not come through here.
        if (Kelto_GUIMenu_System::IsDoingTextInput())
            Kelto_GUIMenu_System::FinishTextInput(true);
        Kelto_GUIMenu_System::SendNotifyToObject(this, GetID(), KELTO_GUIMENU_NOTIFY_INPUT, GetType(), uResult);
    }
    return uResult;
}

u32 Kelto_GUIMenu_Widget_Base::Navigate(u32 uInputBits)
{
    // The two tables run in step, and their order is the priority when several directions are
    // held: up, down, left, right. The exit indices are numbered in another order, so a bit's
    // position here cannot serve as an exit index.
    static const u32 s_auBits[] = {KELTO_GUIMENU_INPUT_UP, KELTO_GUIMENU_INPUT_DOWN, KELTO_GUIMENU_INPUT_LEFT,
                                   KELTO_GUIMENU_INPUT_RIGHT};
    static const u32 s_auExits[] = {KELTO_GUIMENU_UI_NAV_EXIT_UP, KELTO_GUIMENU_UI_NAV_EXIT_DOWN,
                                    KELTO_GUIMENU_UI_NAV_EXIT_LEFT, KELTO_GUIMENU_UI_NAV_EXIT_RIGHT};
    u32 uDirection = 0;
    u32 uExit = 0;
    for (u32 u = 0; u < 4 && !uDirection; ++u)
        if (uInputBits & s_auBits[u])
        {
            uDirection = s_auBits[u];
            uExit = s_auExits[u];
        }
    if (!uDirection)
        return 0;
    const u32 uTarget = GetNavExitID(uExit);
    const u32 uResult = uTarget ? uDirection : 0;
    // An exit that leads back to this widget consumes the direction and plays the sound, but sends
    // no focus notifies.
    if (uTarget && uTarget != GetID())
    {
        // The target gains focus before this widget loses it, so for a moment both can be flagged
        // as focused.
        Kelto_GUIMenu_System::SendNotify(uTarget, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, uDirection);
        Kelto_GUIMenu_System::SendNotifyToObject(this, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_LOST, 0, 0);
    }
    const s32 iSilenced = GetSilencedSounds();
    if (uTarget)
    {
        if (!(iSilenced & KELTO_GUIMENU_SILENCE_NAVIGATE))
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_NAVIGATE);
    }
    else
    {
        // The error sound needs at least one exit that leads somewhere; a widget with no reachable
        // exits stays silent.
        bool bAnyExit = false;
        for (u32 u = 0; u < KELTO_GUIMENU_UI_NAV_EXIT_MAX && !bAnyExit; ++u)
            bAnyExit = GetNavExitID(u) != 0;
        if (bAnyExit && !(iSilenced & KELTO_GUIMENU_SILENCE_ERROR))
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ERROR);
    }
    return uResult;
}

// Follows the same exit from widget to widget until one can take focus. If down leads from A to B
// to C and B is not selectable, B is noted as visited and C is answered.
u32 Kelto_GUIMenu_Widget_Base::GetNavExitID(u32 uExit) const
{
    if (uExit >= KELTO_GUIMENU_UI_NAV_EXIT_MAX)
    {
        KELTO_ASSERT(uExit < KELTO_GUIMENU_UI_NAV_EXIT_MAX, "Kelto_GUIMenu_Widget_Base::GetNavExitID - uExit >= KELTO_GUIMENU_UI_NAV_EXIT_MAX");
        return 0;
    }
    u32 auVisited[MAX_NAV_SEARCH];
    u32 uVisited = 0;
    u32 uCandidate = m_auNavExitIDs[uExit];
    while (uCandidate != 0)
    {
        // Meeting a skipped widget again means the links form a ring with nothing selectable in
        // it, so there is no exit.
        for (u32 u = 0; u < uVisited; ++u)
            if (auVisited[u] == uCandidate)
                return 0;
        Kelto_GUIMenu_Widget_Base* pxWidget = AsWidget(Kelto_GUIMenu_System::FindWidgetByID(uCandidate));
        if (!pxWidget)
        {
            Kelto_GUIMenu_Root* pxPage = const_cast<Kelto_GUIMenu_Widget_Base*>(this)->GetMenuPage();
            KELTO_ASSERTF(false, "broken navigation link in widget %s on menu page %s", ObjectName(this, ""),
                          ObjectName(pxPage, "unknown"));
            return uCandidate;
        }
        // A widget can be selectable itself and still sit inside a group whose display conditions
        // failed, so its ancestors are checked too.
        const bool bSkip = !pxWidget->IsSelectable() || IsInConditionHiddenWidget(pxWidget);
        // The full array ends the search before the write below could run past its end.
        if (!bSkip || uVisited == MAX_NAV_SEARCH)
            return uCandidate;
        auVisited[uVisited++] = uCandidate;
        uCandidate = pxWidget->m_auNavExitIDs[uExit];
    }
    return 0;
}

void Kelto_GUIMenu_Widget_Base::SetNavExitID(u32 uExit, u32 uID)
{
    if (uExit < KELTO_GUIMENU_UI_NAV_EXIT_MAX)
        m_auNavExitIDs[uExit] = uID;
}

void Kelto_GUIMenu_Widget_Base::SetNavExits(u32 uUp, u32 uDown, u32 uLeft, u32 uRight)
{
    // The arguments come in the order up, down, left, right while the array is indexed left,
    // right, up, down, so each one is stored by name.
    m_auNavExitIDs[KELTO_GUIMENU_UI_NAV_EXIT_UP] = uUp;
    m_auNavExitIDs[KELTO_GUIMENU_UI_NAV_EXIT_DOWN] = uDown;
    m_auNavExitIDs[KELTO_GUIMENU_UI_NAV_EXIT_LEFT] = uLeft;
    m_auNavExitIDs[KELTO_GUIMENU_UI_NAV_EXIT_RIGHT] = uRight;
}

u32 Kelto_GUIMenu_Widget_Base::CountNavExits() const
{
    u32 uCount = 0;
    for (u32 uExit : m_auNavExitIDs)
        uCount += uExit ? 1u : 0u;
    return uCount;
}

s32 Kelto_GUIMenu_Widget_Base::GetSilencedSounds()
{
    const Kelto_GUIMenu_Modifier* pxModifier = FindModifier(KELTO_GUIMENU_MODIFY_TYPE_DISABLE_SOUND_EFFECTS);
    return pxModifier ? pxModifier->GetIntData() : 0;
}

bool Kelto_GUIMenu_Widget_Base::IsInConditionHiddenWidget(const Kelto_GUIMenu_Root* pxObject)
{
    // Menu trees are at most a few levels deep; the bound keeps a damaged parent chain finite.
    u32 uDepth = 0;
    // The walk starts at the parent and does not look at the object's own flag.
    for (const Kelto_GUIMenu_Root* px = pxObject ? pxObject->GetParent() : nullptr; px && uDepth < 64;
         px = px->GetParent(), ++uDepth)
        if (Kelto_GUIMenu_IsWidgetType(px->GetType()) && px->IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
            return true;
    return false;
}

// -------------------------------------------------------------------------------------------
// Drawing, hit tests and clipping

void Kelto_GUIMenu_Widget_Base::Render(u32 uStateFlags)
{
    // A hidden widget hides its whole subtree, since the children are drawn only from here.
    if (IsFlagSet(FLAG_HIDDEN))
        return;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        // A child's flags hold the states it is drawn in, using the same bits as the widget
        // states. One with bits 2 and 32 shows in NORMAL and FOCUSED and is skipped in DISABLED.
        if (!pxChild || !(pxChild->GetFlags() & m_uCurrentState))
            continue;
        KELTO_ASSERT(!(uStateFlags & m_uCurrentState), "widget state overlaps with parent");
        // The flags passed down gather the states of all the widgets above the child.
        pxChild->Render(uStateFlags | m_uCurrentState);
    }
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_Base::FindPartAt(const Kelto_Vector_2& xPosition)
{
    // A hit on a direct child is answered with this widget, so the cursor finds the selectable
    // widget and not the image or text inside it. The position must lie inside both; otherwise the
    // root's own search decides.
    if (IsSelectable() && IsInside(xPosition))
        for (u32 u = 0; u < GetContainerPartCount(); ++u)
            if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
                if (pxChild->IsInside(xPosition))
                    return this;
    return Kelto_GUIMenu_Root::FindPartAt(xPosition);
}

Kelto_Rect Kelto_GUIMenu_Widget_Base::IntersectClip(const Kelto_Rect& a, const Kelto_Rect& b)
{
    // Rectangles that only touch pass this test and give a zero-width or zero-height result below.
    // With x from 0 to 100 against 150 to 200 the answer collapses to 0 to 0; against 50 to 200 it
    // is 50 to 100.
    if (a.x0 > b.x1 || b.x0 > a.x1 || a.y0 > b.y1 || b.y0 > a.y1)
    {
        Kelto_Rect xEmpty = a;
        xEmpty.x1 = a.x0;
        xEmpty.y1 = a.y0;
        return xEmpty;
    }
    Kelto_Rect x = a;
    x.x0 = a.x0 > b.x0 ? a.x0 : b.x0;
    x.y0 = a.y0 > b.y0 ? a.y0 : b.y0;
    x.x1 = a.x1 < b.x1 ? a.x1 : b.x1;
    x.y1 = a.y1 < b.y1 ? a.y1 : b.y1;
    return x;
}

bool Kelto_GUIMenu_Widget_Base::GetClipRect(Kelto_Rect& rxRect) const
{
    Kelto_Rect xParent;
    // The parent's rectangle is already cut by its own ancestors, so one intersection per level is
    // enough.
    if (GetParent() && GetParent()->GetClipRect(xParent))
        rxRect = IntersectClip(xParent, GetScreenRect());
    else
        rxRect = GetScreenRect();
    return true;
}

void Kelto_GUIMenu_Widget_Base::SetDisplayConditionsFailed(bool bFailed)
{
    Kelto_GUIMenu_Root::SetDisplayConditionsFailed(bFailed);
    // This overwrites whatever SetEnabled stored before. It changes only whether the widget can be
    // selected; the DISABLED state is separate and stays untouched.
    m_bEnabled = !bFailed;
}

// -------------------------------------------------------------------------------------------
// Copies and the menu data

void Kelto_GUIMenu_Widget_Base::CopyWidgetSettings(const Kelto_GUIMenu_Root* pxSource)
{
    const Kelto_GUIMenu_Widget_Base* pxWidget = dynamic_cast<const Kelto_GUIMenu_Widget_Base*>(pxSource);
    // A source that is not a widget copies nothing here, and copying from itself is skipped.
    if (!pxWidget || pxWidget == this)
        return;
    m_xFocusCommand.Copy(&pxWidget->m_xFocusCommand);
    m_xUnfocusCommand.Copy(&pxWidget->m_xUnfocusCommand);
    m_bSelectable = pxWidget->m_bSelectable;
    m_bAlwaysSelectable = pxWidget->m_bAlwaysSelectable;
}

void Kelto_GUIMenu_Widget_Base::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Root::Copy(pxSource);
    CopyWidgetSettings(pxSource);
}

void Kelto_GUIMenu_Widget_Base::CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart)
{
    Kelto_GUIMenu_Root::CopyPart(pxSource, ePart);
    // The commands and selectable flags travel with the colour part; copying another part leaves
    // them alone.
    if (ePart == COPY_PART_COLOUR)
        CopyWidgetSettings(pxSource);
}

// The whole block is read into locals and stored only at the end, so a failed read leaves the
// widget's settings as they were.
bool Kelto_GUIMenu_Widget_Base::ReadWidgetBaseBlock(Kelto_Chunk_Stream& rxStream)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu WIDGET_BASE");
    u32 uVersion = 0;
    if (!xReader.ReadU32(uVersion))
        return false;
    if (uVersion > HIGHEST_WIDGET_BASE_VERSION)
    {
        // The block's length is not stored, so nothing after it can be placed.
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uVersion);
        return false;
    }
    // The exits are stored in index order: left, right, up, down.
    u32 auExits[KELTO_GUIMENU_UI_NAV_EXIT_MAX];
    for (u32& ruExit : auExits)
        if (!xReader.ReadU32(ruExit))
            return false;
    Kelto_GUIMenu_ConsoleCmd xFocus;
    Kelto_GUIMenu_ConsoleCmd xUnfocus;
    // The read order is fixed by the data: exits, commands, selectable byte, always-selectable
    // byte. The commands came with version 2 yet stand before the selectable byte of version 1, so
    // these reads cannot be sorted by version.
    if (uVersion >= 2 && (!xFocus.ReadFromChunkStream(rxStream) || !xUnfocus.ReadFromChunkStream(rxStream)))
        return false;
    // The present values are the defaults, so a block too old to hold a flag leaves it unchanged.
    // A version 0 block sets only the exits.
    u8 ucSelectable = m_bSelectable ? 1 : 0;
    u8 ucAlways = m_bAlwaysSelectable ? 1 : 0;
    if (uVersion >= 1 && !xReader.ReadByte(ucSelectable))
        return false;
    if (uVersion >= 3 && !xReader.ReadByte(ucAlways))
        return false;
    for (u32 u = 0; u < KELTO_GUIMENU_UI_NAV_EXIT_MAX; ++u)
        m_auNavExitIDs[u] = auExits[u];
    if (uVersion >= 2)
    {
        m_xFocusCommand.Copy(&xFocus);
        m_xUnfocusCommand.Copy(&xUnfocus);
    }
    m_bSelectable = ucSelectable != 0;
    m_bAlwaysSelectable = ucAlways != 0;
    return true;
}

bool Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                   u32 uVersion)
{
    // When the root block fails, the widget does not join the lookup.
    if (!Kelto_GUIMenu_Root::ReadFromChunkStream(rxStream, pxParent, uVersion))
        return false;
    const bool bRead = ReadWidgetBaseBlock(rxStream);
    // The widget is in its parent now, so it joins the lookup whatever its own block held.
    Kelto_GUIMenu_System::AddWidgetToLoadingPageLookup(this);
    return bRead;
}
