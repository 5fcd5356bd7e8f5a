// The input side of a menu page: which widget is active and how it is chosen, the frame's
// input handed to it, the back input with the page's back button, input held back while
// another page closes, and the horizontal scroll that a pointer drags a screen at a time.
//
// On the console server the input mask is always 0 and no pointer exists, so a page only keeps
// an active widget (the default one when none is) and passes it an empty record.

#include <cmath>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_systemstate.h"
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_button.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_group.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/pc-cli/guimenu/kelto_platform_guimenuinput.h"

// Drives a page's focus and scroll from one call per frame, HandleInput. It first lets the pointer
// move the focus, then gives the frame to the back action or to the active widget, picks a default
// widget if none is left, and last drags or eases the scroll. The active widget is held as a
// pointer and an ID that have to change together, so that one can be checked against the other.
// Scrolling works on a target, which moves by whole page widths, and a position that follows it.
// The drag origin below is a single value for all pages, so it serves one drag at a time.
f32 Kelto_GUIMenu_Menu_Page::s_fScrollDragOrigin = 0.0f;

namespace
{
// The audio type a change of widget under the pointer plays.
constexpr s32 POINTER_FOCUS_AUDIO_TYPE = 5;
// The trigger event of the widget a page opens on.
constexpr u32 INITIAL_WIDGET_SELECTION_EVENT = 24;
// A release flips the page when the pointer moves faster than this.
constexpr f32 FLICK_SPEED = 10.0f;
// A drag against missing content stops this share of the page's width out.
constexpr f32 SCROLL_SLACK = 0.1f;

// Both ends belong to the range: 2000 and 2999 pass, 1999 and 3000 do not. FindWidget drops a part
// outside it even when the ID matches.
bool IsFindableWidgetType(u32 uType)
{
    return uType >= 2000 && uType <= 2999;
}

// Accepts null and gives null back. The type ID is compared before the cast, so an object that
// derives from the button class but reports another type ID is not taken as a button.
Kelto_GUIMenu_Widget_Button* AsInputButton(Kelto_GUIMenu_Root* pxObject)
{
    return pxObject && pxObject->GetType() == KELTO_GUIMENU_TYPEID_WIDGET_BUTTON
               ? dynamic_cast<Kelto_GUIMenu_Widget_Button*>(pxObject)
               : nullptr;
}

// The object must not be null, as it is dereferenced at once; GetDefaultWidget calls this last in
// its chain of tests for that reason.
bool FailsItselfOrAbove(const Kelto_GUIMenu_Root* pxObject)
{
    return pxObject->IsFlagSet(Kelto_GUIMenu_Root::FLAG_DISPLAY_CONDITIONS_FAILED) ||
           Kelto_GUIMenu_Widget_Base::IsInConditionHiddenWidget(pxObject);
}

// Adds up the commands over all settings entries and skips null ones. HandleInput uses a total of
// 0 to tell that pressing the back button would do nothing, and then turns to the page's own back
// navigation.
u32 CountButtonCommands(Kelto_GUIMenu_Widget_Button* pxButton)
{
    Kelto_GUIMenu_ButtonSettings_Manager& rxSettings = pxButton->GetButtonSettings();
    u32 uCommands = 0;
    for (u32 u = 0; u < rxSettings.GetButtonSettingsCount(); ++u)
        if (Kelto_GUIMenu_ButtonSettings* pxEntry = rxSettings.GetButtonSettingsData(u))
            uCommands += pxEntry->GetCommands().GetActionButtonCount();
    return uCommands;
}

// The first back button in the subtree; below the page (inside groups) without the
// selectable and condition tests.
Kelto_GUIMenu_Root* FindBackButtonUnder(Kelto_GUIMenu_Root* pxParent, bool bTopLevel)
{
    // Depth first in child order, so a match inside a group at index 0 wins over a button that
    // sits directly on the page at index 1. Only groups are entered; parts inside a button are not
    // looked at.
    for (u32 u = 0; u < pxParent->GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = pxParent->GetContainerPart(u);
        if (!pxChild)
            continue;
        if (Kelto_GUIMenu_Widget_Button* pxButton = AsInputButton(pxChild))
        {
            if (pxButton->IsButtonFlagSet(Kelto_GUIMenu_Widget_Button::KELTO_GUIMENU_BUTTON_TRAP_BACK) &&
                (!bTopLevel || (Kelto_GUIMenu_Menu_Page::IsWidgetSelectable(pxButton) &&
                                !pxButton->IsFlagSet(Kelto_GUIMenu_Root::FLAG_DISPLAY_CONDITIONS_FAILED))))
                return pxButton;
        }
        else if (pxChild->GetType() == KELTO_GUIMENU_TYPEID_WIDGET_GROUP)
        {
            if (Kelto_GUIMenu_Root* pxFound = FindBackButtonUnder(pxChild, false))
                return pxFound;
        }
    }
    return nullptr;
}

// Whether the position lies on an object of the subtree that follows the page scroll.
bool IsOverScrollingPart(const Kelto_GUIMenu_Root* pxObject, const Kelto_Vector_2& xPosition)
{
    // The object passed in is not tested itself, only what lies below it. A child that does not
    // follow the scroll is still searched, since one of its own parts may.
    for (u32 u = 0; u < pxObject->GetContainerPartCount(); ++u)
    {
        const Kelto_GUIMenu_Root* pxChild = pxObject->GetContainerPart(u);
        if (!pxChild)
            continue;
        if ((pxChild->FollowsPageScroll() && pxChild->IsInside(xPosition)) || IsOverScrollingPart(pxChild, xPosition))
            return true;
    }
    return false;
}

f32 ScreenWidthOf(const Kelto_GUIMenu_Root* pxObject)
{
    const Kelto_Rect& xRect = pxObject->GetScreenRect();
    return xRect.x1 - xRect.x0;
}
} // namespace

// A closing page takes no input. An opening one takes it from the moment its focused time reaches
// the delay, even if the transition is still running; the time has to restart at 0 on each opening
// for the delay to count.
bool Kelto_GUIMenu_Menu_Page::IsAcceptingInput() const
{
    switch (m_uPageState)
    {
    case PAGE_STATE_CLOSING_FORWARDS:
    case PAGE_STATE_CLOSING_BACKWARDS: return false;
    case PAGE_STATE_OPENING_FORWARDS:
    case PAGE_STATE_OPENING_BACKWARDS: return m_fFocusedTime >= OPENING_INPUT_DELAY;
    default: return true;
    }
}

// Null and objects that are not widgets count as not selectable, so callers may pass the result of
// a failed search straight in.
bool Kelto_GUIMenu_Menu_Page::IsWidgetSelectable(const Kelto_GUIMenu_Root* pxWidget)
{
    const Kelto_GUIMenu_Widget_Base* pxBase =
        pxWidget && Kelto_GUIMenu_IsWidgetType(pxWidget->GetType()) ? dynamic_cast<const Kelto_GUIMenu_Widget_Base*>(pxWidget)
                                                                    : nullptr;
    return pxBase && pxBase->IsSelectable();
}

// Copies the IDs, so the caller keeps its own array. The old list is freed before the copy, which
// means the page's present list must not be passed back in. Order matters: GetDefaultWidget takes
// the first usable entry.
void Kelto_GUIMenu_Menu_Page::SetInitialWidgets(const u32* puWidgetIDs, u32 uCount)
{
    delete[] m_puInitialWidgets;
    m_puInitialWidgets = uCount ? new u32[uCount] : nullptr;
    // A null list with a count above 0 is stored as empty, so the loops over the list never read
    // the unfilled array.
    m_uInitialWidgetCount = puWidgetIDs ? uCount : 0;
    for (u32 u = 0; u < m_uInitialWidgetCount; ++u)
        m_puInitialWidgets[u] = puWidgetIDs[u];
}

// Sends no focus notifications; a caller that needs them sends them itself. Null resets both the
// pointer and the ID.
void Kelto_GUIMenu_Menu_Page::SetActive(Kelto_GUIMenu_Root* pxWidget)
{
    m_pxActiveWidget = pxWidget;
    m_uHashActiveWidget = pxWidget ? pxWidget->GetID() : 0;
}

// The widget is told of the loss while it is still the page's active one; the pointer and ID are
// reset afterwards.
void Kelto_GUIMenu_Menu_Page::ClearActiveWidget()
{
    if (m_pxActiveWidget)
        Kelto_GUIMenu_System::SendNotifyToObject(m_pxActiveWidget, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_LOST, 0, 0);
    m_pxActiveWidget = nullptr;
    m_uHashActiveWidget = 0;
}

// The old widget loses the focus before the new one is looked up. An unknown ID therefore returns
// false and leaves the page with no active widget, not with the previous one.
bool Kelto_GUIMenu_Menu_Page::SetActiveWidgetByID(u32 uWidgetID)
{
    ClearActiveWidget();
    Kelto_GUIMenu_Root* pxWidget = FindWidget(uWidgetID);
    if (!pxWidget)
        return false;
    Kelto_GUIMenu_System::SendNotifyToObject(pxWidget, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
    m_pxActiveWidget = pxWidget;
    m_uHashActiveWidget = uWidgetID;
    if (!Kelto_GUIMenu_IsWidgetType(pxWidget->GetType()))
    {
        KELTO_ASSERTF(false, "initial widget %s on page %s is not widget type", pxWidget->GetName().GetString(),
                      GetName().GetString());
        SetActive(nullptr);
    }
    return true;
}

// With no default to offer, this returns false before touching anything, so the present active
// widget stays.
bool Kelto_GUIMenu_Menu_Page::SelectDefaultWidget()
{
    Kelto_GUIMenu_Root* pxDefault = GetDefaultWidget();
    return pxDefault && SetActiveWidgetByID(pxDefault->GetID());
}

// Tries the system's shared lookup first and walks the page's children only when that fails. A
// lookup entry counts only if it names this page and its widget still carries the ID.
Kelto_GUIMenu_Root* Kelto_GUIMenu_Menu_Page::FindWidget(u32 uWidgetID)
{
    if (const Kelto_GUIMenu_System::LookupEntry* pxEntry = Kelto_GUIMenu_System::FindWidgetInLookup(uWidgetID))
        if (pxEntry->pxPage == this && pxEntry->pxWidget && pxEntry->pxWidget->GetID() == uWidgetID)
            return pxEntry->pxWidget;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (!pxChild)
            continue;
        // A direct child is matched by its own ID, anything deeper by its path hash. A match of an
        // unfit type does not end the search; the next child is tried.
        Kelto_GUIMenu_Root* pxFound = pxChild->GetID() == uWidgetID ? pxChild : pxChild->FindContainerPartByPathHash(uWidgetID);
        if (pxFound && IsFindableWidgetType(pxFound->GetType()))
        {
            // Storing the result lets the next search for this ID skip the walk.
            Kelto_GUIMenu_System::AddWidgetToLookup(pxFound, this);
            return pxFound;
        }
    }
    return nullptr;
}

// Works in two passes. The configured initial widgets are tried in order, and the first that is
// selectable and shown wins outright. Otherwise the page's direct children compete, with groups
// putting forward a widget of their own, and buttons are ranked by their number of navigation
// exits. Returns null when nothing qualifies, so callers must check.
Kelto_GUIMenu_Root* Kelto_GUIMenu_Menu_Page::GetDefaultWidget()
{
    for (u32 u = 0; u < m_uInitialWidgetCount; ++u)
    {
        Kelto_GUIMenu_Root* pxWidget = FindWidget(m_puInitialWidgets[u]);
        if (pxWidget && Kelto_GUIMenu_IsWidgetType(pxWidget->GetType()) && IsWidgetSelectable(pxWidget) &&
            !FailsItselfOrAbove(pxWidget))
            return pxWidget;
    }
    const u32 uFirstInitial = GetFirstInitialWidget();
    Kelto_GUIMenu_Root* pxBest = nullptr;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (!pxChild || !Kelto_GUIMenu_IsWidgetType(pxChild->GetType()))
            continue;
        // A group that offers a widget is replaced by it, and the tests the group itself failed no
        // longer count. A group with nothing to offer stands as its own candidate under the normal
        // tests.
        Kelto_GUIMenu_Root* pxCandidate = pxChild;
        bool bRuledOut = !IsWidgetSelectable(pxChild) || Kelto_GUIMenu_Widget_Base::IsInConditionHiddenWidget(pxChild);
        if (pxChild->GetType() == KELTO_GUIMENU_TYPEID_WIDGET_GROUP)
            if (Kelto_GUIMenu_Widget_Group* pxGroup = dynamic_cast<Kelto_GUIMenu_Widget_Group*>(pxChild))
                if (Kelto_GUIMenu_Root* pxOffered = pxGroup->FindDefaultFocusWidget())
                {
                    pxCandidate = pxOffered;
                    bRuledOut = false;
                }
        // A widget without any container parts is passed over, whatever its other tests gave.
        if (bRuledOut || pxCandidate->GetContainerPartCount() == 0)
            continue;
        // The first candidate is taken whatever its type. After that only buttons can replace it:
        // any button beats a non-button, and between buttons more exits win. With exits of 2, 3
        // and 3 the second button is kept, because a tie does not replace the earlier one.
        if (!pxBest)
            pxBest = pxCandidate;
        else if (Kelto_GUIMenu_Widget_Button* pxButton = AsInputButton(pxCandidate))
        {
            Kelto_GUIMenu_Widget_Button* pxBestButton = AsInputButton(pxBest);
            if (!pxBestButton || pxButton->CountNavExits() > pxBestButton->CountNavExits())
                pxBest = pxCandidate;
        }
        // Ends the scan as soon as the best so far is the page's first initial widget or the one
        // it was asked to open on, so later children with more exits cannot displace it.
        if (pxBest->GetID() == uFirstInitial || (m_uHashOpenOnWidget != 0 && pxBest->GetID() == m_uHashOpenOnWidget))
            return pxBest;
    }
    return pxBest;
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Menu_Page::FindBackButton()
{
    return FindBackButtonUnder(this, true);
}

// Holds one page at a time, by ID; 0 means none, so passing null stores no page. The assert
// catches a second call while an earlier page is still being waited for.
void Kelto_GUIMenu_Menu_Page::SuppressInputUntilClosed(const Kelto_GUIMenu_Menu_Page* pxPage)
{
    KELTO_ASSERT(m_uLinkedPageID == 0, "Calling SuppressInputUntilClosed() but we already have a menu for that purpose");
    m_uLinkedPageID = pxPage ? pxPage->GetID() : 0;
}

// Tries the widget the page was asked to open on, then the default. Whatever is chosen gets its
// selection trigger first and the focus notification second. Without any usable widget the page
// stays with none and nothing is sent.
void Kelto_GUIMenu_Menu_Page::SelectInitialActiveWidget()
{
    u32 uID = m_uHashOpenOnWidget;
    // The request is used up here, so it holds for one opening. It is already 0 when
    // GetDefaultWidget runs below and has no say in that choice.
    m_uHashOpenOnWidget = 0;
    if (uID == 0)
        if (Kelto_GUIMenu_Root* pxDefault = GetDefaultWidget())
            uID = pxDefault->GetID();
    m_pxActiveWidget = nullptr;
    m_uHashActiveWidget = 0;
    if (uID != 0)
    {
        // The ID is set even if the search then finds nothing. The fallback below rewrites both
        // fields through SetActive, which brings them back in step.
        m_uHashActiveWidget = uID;
        m_pxActiveWidget = FindWidget(uID);
        if (m_pxActiveWidget && !Kelto_GUIMenu_IsWidgetType(m_pxActiveWidget->GetType()))
        {
            KELTO_ASSERTF(false, "initial widget %s on page %s is not widget type",
                          m_pxActiveWidget->GetName().GetString(), GetName().GetString());
            SetActive(nullptr);
        }
        else if (m_pxActiveWidget && !IsWidgetSelectable(m_pxActiveWidget))
            SetActive(nullptr);
    }
    if (!m_pxActiveWidget)
        SetActive(GetDefaultWidget());
    if (!m_pxActiveWidget)
        return;
    KELTO_ASSERT(m_pxActiveWidget->GetID() == m_uHashActiveWidget, "forgot to change m_uHashActiveWidget");
    m_pxActiveWidget->TriggerEvent(INITIAL_WIDGET_SELECTION_EVENT, true);
    Kelto_GUIMenu_System::SendNotifyToObject(m_pxActiveWidget, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
}

// Returns 0 when input is blocked or held back, and in that case neither the focus nor the scroll
// moves. Otherwise the result comes from the active widget or the back handling. A null record is
// replaced by an empty one, so the rest can read it freely.
u32 Kelto_GUIMenu_Menu_Page::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    if (Platform_IsGUIInputBlocked() || IsInputSuppressed())
        return 0;
    Kelto_GUIMenu_InputData xNone;
    if (!pxInput)
        pxInput = &xNone;
    const u32 uMask = pxInput->uInputBits;
    u32 uResult = 0;

    Kelto_GUIMenu_Root* pxUnderPointer = nullptr;
    // Bit 0x80000000 without bit 0x40000000 switches off focus by pointer: a mask of 0x80000000
    // does so, 0xC0000000 does not.
    const bool bPointerOnly = (uMask & 0x80000000u) && !(uMask & 0x40000000u);
    if (pxInput->bHasCursor && !bPointerOnly)
    {
        pxUnderPointer = FindPartAt(pxInput->xCursor);
        if (pxUnderPointer && pxUnderPointer != m_pxActiveWidget)
        {
            // The new widget hears of its gain before the old one hears of its loss, and the
            // page's own fields change only after both. A pointer over nothing leaves the active
            // widget as it is.
            Kelto_GUIMenu_System::SendNotifyToObject(pxUnderPointer, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
            if (m_pxActiveWidget)
                Kelto_GUIMenu_System::SendNotifyToObject(m_pxActiveWidget, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_LOST, 0, 0);
            Kelto_GUIMenu_Audio::PlayAudioType(POINTER_FOCUS_AUDIO_TYPE);
            SetActive(pxUnderPointer);
        }
    }

    // A frame taken as back does not reach the active widget, even if neither branch below finds
    // anything to do.
    if ((m_uPageFlags & PAGE_FLAG_HANDLE_BACK) && Platform_GUIMenuIsAcceptKeyHook(uMask, uResult))
    {
        Kelto_GUIMenu_Widget_Button* pxBack = AsInputButton(FindBackButton());
        // Selectability is tested again because a button found inside a group comes back without
        // that test.
        if (pxBack && IsWidgetSelectable(pxBack) && CountButtonCommands(pxBack) > 0)
        {
            Kelto_GUIMenu_InputData xAccept;
            // The button receives a fresh record holding only accept, so back runs it as if it had
            // been pressed and the frame's other input does not leak into it.
            xAccept.uInputBits = KELTO_GUIMENU_INPUT_ACCEPT;
            pxBack->ProcessInput(&xAccept);
            uResult |= INPUT_RESULT_BACK;
        }
        else if (m_uPageFlags & PAGE_FLAG_BACK_GOES_BACK)
        {
            uResult |= INPUT_RESULT_BACK;
            GoBack();
        }
    }
    else if (m_pxActiveWidget)
    {
        if (Kelto_GUIMenu_Widget_Base* pxWidget = dynamic_cast<Kelto_GUIMenu_Widget_Base*>(m_pxActiveWidget))
            uResult = pxWidget->HandleInput(pxInput);
        else
            uResult = m_pxActiveWidget->ProcessInput(pxInput) ? 1u : 0u;
    }

    // Also catches a widget that was cleared while its input was handled above. The replacement
    // gets the focus now but sees input only from the next frame.
    if (!m_pxActiveWidget)
    {
        Kelto_GUIMenu_Root* pxDefault = GetDefaultWidget();
        SetActive(pxDefault);
        if (pxDefault)
            Kelto_GUIMenu_System::SendNotifyToObject(pxDefault, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
    }

    // Without a cursor the scroll is left alone entirely, easing included.
    if (!g_xGUIMenuState.bUseCursor)
        return uResult;

    const f32 fWidth = ScreenWidthOf(this);
    // A part found under the pointer has priority over the scroll; dragging needs a spot where
    // nothing was found but a scrolling part lies.
    if (!pxInput->bPointerReleased && pxInput->bPointerPressed && !pxUnderPointer &&
        IsOverScrollingPart(this, pxInput->xCursor))
    {
        // The position stays where it is: a first drag frame that is refused must not move the
        // page (it would also flip it on release).
        m_bScrollDragging = true;
        // Keeps the distance the page is still away from its target, so catching it in mid-glide
        // causes no jump. Position 130 with target 100 gives 30, and a drag offset of 0 then puts
        // the page at 130 again.
        s_fScrollDragOrigin = m_fScrollPosition - m_fScrollTarget;
    }
    if (m_bScrollDragging && pxInput->bPointerPressed)
    {
        // A negative drag uncovers what lies to the right. With a width of 1000 and nothing there,
        // -100 is still followed and -101 is refused; a refused frame leaves the page at its last
        // accepted position.
        const f32 fSlack = SCROLL_SLACK * fWidth;
        const f32 fDrag = pxInput->GetDragOffset().x + s_fScrollDragOrigin;
        const bool bRefused = (!m_bCanScrollRight && fDrag < -fSlack) || (!m_bCanScrollLeft && fDrag > fSlack);
        if (!bRefused)
            m_fScrollPosition = m_fScrollTarget + fDrag;
    }
    else if (m_bScrollDragging && pxInput->bPointerReleased)
    {
        // With a width of 1000, an offset of -600 is past half and moves the target by -1000,
        // while -500 is not. A speed of -12 flips at an offset of -50 too, provided there is
        // content to the right. Only the target jumps; the position glides there in later frames.
        const f32 fOff = m_fScrollPosition - m_fScrollTarget;
        const f32 fSpeed = pxInput->xPointerSpeed.x;
        const bool bFlick = std::fabs(fSpeed) > FLICK_SPEED &&
                            ((fSpeed < 0.0f && m_bCanScrollRight) || (fSpeed > 0.0f && m_bCanScrollLeft));
        if (std::fabs(fOff) > 0.5f * fWidth || bFlick)
        {
            if (fOff > 0.0f)
                m_fScrollTarget += fWidth;
            else if (fOff < 0.0f)
                m_fScrollTarget -= fWidth;
        }
        m_bScrollDragging = false;
        // The limits are measured from the target, so they have to be worked out again once it may
        // have moved.
        UpdateScrollLimits();
    }
    else if (std::fabs(m_fScrollPosition - m_fScrollTarget) >= 1e-6f)
    {
        // Covers a share of the remaining distance each frame: a frame time of 0.016 gives 0.16,
        // so 100 units shrink to 84. From 0.1 upwards the position is set directly, as a weight
        // above 1 would overshoot the target.
        const f32 fWeight = Kelto_Timers::GetFrameTime() * 10.0f;
        if (fWeight >= 1.0f)
            m_fScrollPosition = m_fScrollTarget;
        else
            m_fScrollPosition += (m_fScrollTarget - m_fScrollPosition) * fWeight;
    }
    return uResult;
}

// Finds whether content reaches past either side of the page by more than the slack. For a page
// from 0 to 1000 at scale 1 with content from 0 to 1800, target 0 allows only right (1800 > 1100).
// At target -1000 the content spans -1000 to 800 and only left is allowed.
void Kelto_GUIMenu_Menu_Page::UpdateScrollLimits()
{
    f32 fMin = INFINITY;
    f32 fMax = -INFINITY;
    GetScrollExtent(fMin, fMax);
    // The bounds start out inverted, so they are still crossed if no content widened them.
    // Collapsing them to 0 keeps infinities out of the sums below.
    if (fMin > fMax)
        fMin = fMax = 0.0f;
    const f32 fScale = Kelto_GUIMenu_System::GetVirtualScale().x;
    fMin = fMin * fScale + m_fScrollTarget;
    fMax = fMax * fScale + m_fScrollTarget;
    const f32 fSlack = SCROLL_SLACK * ScreenWidthOf(this);
    m_bCanScrollLeft = fMin < -fSlack;
    m_bCanScrollRight = fMax > GetScreenRect().x1 + fSlack;
}
