/*
 * Turns a press into page changes and console commands. Presses come from Update (auto-click and
 * hot keys), HandleInput and OnInputAction, and all of them go through Press. Press claims the
 * frame's pressed page, picks the settings entry for the input bits, lets UseHotLink open a page,
 * move the focus or go back, then runs the entry's commands and closes the button's page last if
 * UseHotLink asked for it. The widget state set by Press also keeps an auto-click from repeating,
 * so Update and Press depend on each other. The rest loads older data versions into the current
 * settings, copies them and prints them for debugging.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_button.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"

namespace
{
typedef Kelto_GUIMenu_Widget_Button Button;

// Gives an empty string for a null object and for a null name alike, so the result can go straight
// to a %s.
const char* NameOf(const Kelto_GUIMenu_Root* pxObject)
{
    return pxObject && pxObject->GetName().GetString() ? pxObject->GetName().GetString() : "";
}

// The type ID is tested before the static_cast; null and objects of another type both give null,
// so callers need one check only.
Kelto_GUIMenu_Menu_Page* AsPage(Kelto_GUIMenu_Root* pxObject)
{
    return pxObject && pxObject->GetType() == KELTO_GUIMENU_TYPEID_MENUPAGE ? static_cast<Kelto_GUIMenu_Menu_Page*>(pxObject)
                                                                           : nullptr;
}

// The page the back link reaches, following past pages that are not back destinations (each
// skipped page's own link is taken and cleared). A chain that comes back on itself ends with none.
void FollowBackLink(Kelto_GUIMenu_Menu_Page* pxPage, u32& ruBackPage, u32& ruBackWidget)
{
    // For example, page 10 links back to page 20, widget 7. If page 20 is not a back destination
    // and links to page 30, widget 3, the result is 30 and 3, and page 20's link is cleared. The
    // link of pxPage itself is left for the caller to clear.
    ruBackPage = pxPage->GetBackMenu();
    ruBackWidget = pxPage->GetBackWidget();
    for (u32 uSteps = 0; ruBackPage != 0; ++uSteps)
    {
        Kelto_GUIMenu_Menu_Page* pxBack = Kelto_GUIMenu_System::GetMenuPageByID(ruBackPage);
        // An ID that finds no page also stops the walk and is handed back non-zero, so the caller
        // has to look the page up again and allow for null.
        if (!pxBack || (pxBack->GetPageFlags() & Kelto_GUIMenu_Menu_Page::PAGE_FLAG_BACK_DESTINATION))
            return;
        // At most KELTO_GUIMENU_MAX_MENU_PAGES pages are skipped; needing one more means the chain
        // does not end.
        if (uSteps == KELTO_GUIMENU_MAX_MENU_PAGES)
        {
            ruBackPage = 0;
            ruBackWidget = 0;
            return;
        }
        // Both values must be taken before SetBackLink wipes them.
        ruBackPage = pxBack->GetBackMenu();
        ruBackWidget = pxBack->GetBackWidget();
        pxBack->SetBackLink(0, 0);
    }
}
} // namespace

Kelto_GUIMenu_Widget_Button::Kelto_GUIMenu_Widget_Button()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_BUTTON);
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_Button::Create()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_Button;
}

Kelto_GUIMenu_Menu_Page* Kelto_GUIMenu_Widget_Button::GetOwnPage()
{
    return AsPage(GetMenuPage());
}

// Looks at the direct parts of the page only, not at their children, and the first match in
// container order wins. It is a member of the widget base but needs the full button type for the
// cast and the option test.
Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_Base::FindBackButton(Kelto_GUIMenu_Root* pxPage)
{
    if (!pxPage)
        return nullptr;
    for (u32 u = 0; u < pxPage->GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = pxPage->GetContainerPart(u);
        Button* pxButton = pxChild && pxChild->GetType() == KELTO_GUIMENU_TYPEID_WIDGET_BUTTON ? dynamic_cast<Button*>(pxChild)
                                                                                              : nullptr;
        // A trapping button that is disabled or held back by its display conditions is passed
        // over, so a later one can still take the back key.
        if (pxButton && pxButton->IsButtonFlagSet(Button::KELTO_GUIMENU_BUTTON_TRAP_BACK) && pxButton->IsSelectable() &&
            !pxButton->IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
            return pxButton;
    }
    return nullptr;
}

// -------------------------------------------------------------------------------------------
// Pressing

void Kelto_GUIMenu_Widget_Button::Press(u32 uInputBits)
{
    Kelto_GUIMenu_Menu_Page* pxPage = GetOwnPage();
    const u32 uPageID = pxPage ? pxPage->GetID() : 0;
    const u32 uPressed = Kelto_GUIMenu_System::GetPressedPage();
    // Zero means that no page has taken a press yet. If page 12 holds the claim, buttons on page
    // 12 go on and a button on page 15 stops here. A button without a page counts as page 0: it is
    // refused once a page holds the claim, and makes no claim of its own.
    if (uPressed != 0 && uPressed != uPageID)
        return;
    // The claim comes before the busy and entry checks, so a press that then does nothing still
    // keeps other pages out for this frame.
    Kelto_GUIMenu_System::SetPressedPage(uPageID);
    if (pxPage && pxPage->IsBusy())
        return;
    // Entries are looked up by the whole bit pattern, so the click bit has to be replaced, not
    // just joined by ACCEPT. Click and ACCEPT together become plain ACCEPT.
    if (uInputBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK)
        uInputBits = (uInputBits & ~KELTO_GUIMENU_INPUT_CURSOR_CLICK) | KELTO_GUIMENU_INPUT_ACCEPT;
    Kelto_GUIMenu_ButtonSettings* pxEntry = m_xButtonSettings.FindButtonSettings(uInputBits);
    if (!pxEntry)
        return;
    // Set only once an entry is found. Update reads this state to hold back a second auto-click,
    // so a press refused above is tried again on a later frame.
    SetState(KELTO_GUIMENU_WIDGET_STATE_PRESSED);
    bool bHandled = false;
    // The page is not closed yet: the result is kept until the commands have run.
    const bool bClose = UseHotLink(*pxEntry, bHandled);
    // An auto-click counts as handled even if it followed no link, so Execute gets false as its
    // second argument.
    if (IsButtonFlagSet(KELTO_GUIMENU_BUTTON_AUTO_CLICK))
        bHandled = true;
    m_xButtonSettings.Execute(uInputBits, !bHandled, this);
    if (bClose && pxPage)
        Kelto_GUIMenu_System::CloseMenuPage(pxPage->GetID(), false);
}

// Tries three things in order: the entry's hot link, the go-back option, then the plain close. A
// non-zero hot link ends the search even when it fails, so GO_BACK has an effect only on entries
// without one. A false result stops the closing, not the commands, which Press runs either way.
// rbHandled is set where PlayPressSound has been called.
bool Kelto_GUIMenu_Widget_Button::UseHotLink(Kelto_GUIMenu_ButtonSettings& rxEntry, bool& rbHandled)
{
    rbHandled = false;
    Kelto_GUIMenu_Menu_Page* pxOwn = GetOwnPage();
    const u32 uHotLink = rxEntry.GetHotLinkID();
    if (uHotLink != 0)
    {
        Kelto_GUIMenu_Root* pxTarget = Kelto_GUIMenu_System::FindRootObjectByID(uHotLink);
        // The page stays open when the link leads nowhere, even with CLOSE_ON_CLICK set.
        if (!pxTarget)
        {
            KELTO_ASSERTF(false, "Failed to find hotlinked menu (ID: 0x%X)", uHotLink);
            return false;
        }
        Kelto_GUIMenu_Menu_Page* pxTargetPage = AsPage(pxTarget->GetMenuPage());
        if (pxOwn && !pxOwn->AcceptsInput())
            return false;
        // IsButtonFlagSet is true if any of the given bits is set, so either option turns the
        // normal back link off. With flags 65 (CLOSE_ON_CLICK 1 and PASS_BACK_LINK 64), 65 & 68 is
        // 64, and bSetBackLink is false.
        const bool bSetBackLink = !IsButtonFlagSet(KELTO_GUIMENU_BUTTON_NO_BACK_LINK | KELTO_GUIMENU_BUTTON_PASS_BACK_LINK);
        Kelto_GUIMenu_Menu_Page* pxOpened = nullptr;
        if (Kelto_GUIMenu_IsWidgetType(pxTarget->GetType()))
        {
            // A target on the same page needs the focus moved by hand: the target is told it
            // gained it, then the previous holder that it lost it.
            if (pxTargetPage == pxOwn)
            {
                Kelto_GUIMenu_System::SendNotifyToObject(pxTarget, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
                // An auto-click can fire while another widget is active, so the page's active
                // widget gives up the focus. On a normal press it is this button.
                const u32 uPrevious =
                    IsButtonFlagSet(KELTO_GUIMENU_BUTTON_AUTO_CLICK) ? (pxOwn ? pxOwn->GetActiveWidgetID() : 0) : GetID();
                // Skips the case of no active widget, and keeps the target from losing the focus
                // it was just given.
                if (uPrevious && uPrevious != pxTarget->GetID())
                    Kelto_GUIMenu_System::SendNotify(uPrevious, uPrevious, KELTO_GUIMENU_NOTIFY_FOCUS_LOST, 0, 0);
            }
            PlayPressSound();
            rbHandled = true;
            // A widget that sits on no page opens nothing; the press still counts as handled and
            // pxOpened stays null.
            if (pxTargetPage)
                Kelto_GUIMenu_System::OpenMenuPageOnWidget(pxTargetPage->GetID(), pxTarget->GetID(), true, bSetBackLink);
            pxOpened = pxTargetPage;
        }
        else if (pxTarget == pxOwn)
        {
            KELTO_ASSERTF(false,
                          "Kelto_GUIMenu_Widget_Button::UseHotLink - The hotlink set in %s on Menu Page %s is set to "
                          "activate the same menu page.  This will do nothing.",
                          NameOf(this), NameOf(pxOwn));
            return false;
        }
        else if (Kelto_GUIMenu_Menu_Page* pxPage = AsPage(pxTarget))
        {
            PlayPressSound();
            rbHandled = true;
            Kelto_GUIMenu_System::OpenMenuPage(pxPage->GetID(), true, bSetBackLink);
            pxOpened = pxPage;
        }
        else
        {
            // An element can be neither opened nor focused.
            KELTO_ASSERTF(false, "Failed to find hotlinked menu (ID: 0x%X)", uHotLink);
            return false;
        }
        // The opened page takes over this page's back link, so going back from it skips this page.
        // If page 5 links back to page 2, widget 9, and opens page 8, then page 8 gets 2 and 9.
        // The page was opened above without a link of its own, so nothing else competes with this
        // one.
        if (IsButtonFlagSet(KELTO_GUIMENU_BUTTON_PASS_BACK_LINK) && pxOpened && pxOwn && pxOpened != pxOwn)
            pxOpened->SetBackLink(pxOwn->GetBackMenu(), pxOwn->GetBackWidget());
        if (IsButtonFlagSet(KELTO_GUIMENU_BUTTON_CLOSE_ON_CLICK) && pxOwn)
        {
            // A page never waits for its own closing.
            if (pxOpened && pxOpened != pxOwn)
                Kelto_GUIMenu_System::SetWaitingToClose(pxOpened, pxOwn, false);
            return true;
        }
        return false;
    }
    if (IsButtonFlagSet(KELTO_GUIMENU_BUTTON_GO_BACK))
    {
        // A page that does not allow going back ignores the option: no sound, no link followed,
        // nothing closed.
        if (!pxOwn || !pxOwn->AllowsBack())
            return false;
        if (!(GetSilencedSounds() & KELTO_GUIMENU_SILENCE_BACK))
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_BACK);
        u32 uBackPage = 0;
        u32 uBackWidget = 0;
        // Has to run before the page's own link is cleared below, since the walk starts from that
        // link.
        FollowBackLink(pxOwn, uBackPage, uBackWidget);
        // No page to return to, whether the link is empty or its ID finds nothing, is not a
        // failure: the own page still closes.
        Kelto_GUIMenu_Menu_Page* pxBack = uBackPage ? Kelto_GUIMenu_System::GetMenuPageByID(uBackPage) : nullptr;
        if (pxBack)
        {
            // A code-driven page is set up through its page data, and the widget part of the link
            // is not used for it. The other kind opens on the linked widget with the back link
            // argument false; otherwise the page gone back to would point at the page just left.
            if (pxBack->IsCodeDriven())
                Kelto_GUIMenu_System::InitMenuPageData(uBackPage, true);
            else
                Kelto_GUIMenu_System::OpenMenuPageOnWidget(uBackPage, uBackWidget, true, false);
            pxBack->SetReverseTransition();
        }
        pxOwn->SetReverseTransition();
        pxOwn->SetBackLink(0, 0);
        // Such a page is shut down here, before Press runs the entry's commands. For other pages
        // the closing is left to Press, through the true result.
        if (pxOwn->GetPageFlags() & Kelto_GUIMenu_Menu_Page::PAGE_FLAG_CLOSE_ON_BACK)
        {
            if (pxOwn->IsCodeDriven())
                Kelto_GUIMenu_System::DeInitMenuPageData(pxOwn->GetID());
            else
                Kelto_GUIMenu_System::CloseMenuPage(pxOwn->GetID(), false);
        }
        // The chain can lead back to the page it started from, which must not wait for itself.
        if (pxBack && pxBack != pxOwn)
            Kelto_GUIMenu_System::SetWaitingToClose(pxBack, pxOwn, false);
        return true;
    }
    // Reached only with no hot link and no GO_BACK: the press just closes the page. A button
    // without a page has nothing to close and falls through to false.
    if (IsButtonFlagSet(KELTO_GUIMENU_BUTTON_CLOSE_ON_CLICK) && pxOwn)
    {
        PlayPressSound();
        rbHandled = true;
        return true;
    }
    return false;
}

// Auto-clicks make no sound here. A button that traps the back key sounds like going back, and
// each of the two sounds has its own silence bit, so silencing ACCEPT does not mute a TRAP_BACK
// button.
void Kelto_GUIMenu_Widget_Button::PlayPressSound()
{
    if (IsButtonFlagSet(KELTO_GUIMENU_BUTTON_AUTO_CLICK))
        return;
    const s32 iSilenced = GetSilencedSounds();
    if (IsButtonFlagSet(KELTO_GUIMENU_BUTTON_TRAP_BACK))
    {
        if (!(iSilenced & KELTO_GUIMENU_SILENCE_BACK))
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_BACK);
    }
    else if (!(iSilenced & KELTO_GUIMENU_SILENCE_ACCEPT))
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ACCEPT);
}

// -------------------------------------------------------------------------------------------
// Per frame and input

void Kelto_GUIMenu_Widget_Button::Update(f32 fDeltaTime)
{
    Kelto_GUIMenu_Menu_Page* pxPage = GetOwnPage();
    if (!pxPage)
    {
        KELTO_ASSERT(false, "pxMenuPage && pxMenuPage->GetType() == Kelto_GUIMenu_Root::KELTO_GUIMENU_TYPEID_MENUPAGE");
        return;
    }
    // The comparison is strict: with a time of 2.0 the button is held back at 1.9 seconds of page
    // focus and released at 2.0. It is set again on each update, so the hold returns if the page's
    // focused time starts over.
    GetDisplayConditions().SetForcedUnmet(m_fTimeBeforeActive > pxPage->GetFocusedTime());
    UpdateRootOnly(fDeltaTime);
    // Only FLAG_HIDDEN restarts the count here. The time runs on while the page lacks the focus or
    // the display conditions fail, so an auto-click can be due as soon as those checks pass.
    if (IsFlagSet(FLAG_HIDDEN))
        m_fAutoClickTimer = 0.0f;
    else
        m_fAutoClickTimer += fDeltaTime;
    // From here on a button that is not displayed does nothing: no auto-click, no hot key and no
    // state change.
    if (IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
        return;
    const bool bFocusedPage = Kelto_GUIMenu_System::GetFocusedMenuPage() == pxPage;
    if (pxPage->AcceptsInput() && IsButtonFlagSet(KELTO_GUIMENU_BUTTON_AUTO_CLICK) && m_fAutoClickTimer >= m_fAutoClickTime &&
        bFocusedPage)
    {
        // The PRESSED state marks the auto-click as done. The return below skips the state switch,
        // which would turn PRESSED into FOCUSED and let the button fire again on the next frame.
        if (GetCurrentState() != KELTO_GUIMENU_WIDGET_STATE_PRESSED)
        {
            // Logged first, so the log shows what the press then opens and closes.
            Kelto_GUIMenu_System::Log("Auto-click (%s)", NameOf(this));
            Press(KELTO_GUIMENU_INPUT_ACCEPT);
        }
        return;
    }
    // The active widget is left out, because this path is for keys pressed while another widget is
    // active.
    if (IsSelectable() && bFocusedPage && IsButtonFlagSet(KELTO_GUIMENU_BUTTON_HOT_KEY) &&
        pxPage->GetActiveWidgetID() != GetID())
    {
        // Drops all bits that are not buttons, as a stray one would spoil the exact match in
        // Press. Two keys in the same frame match only an entry made for both.
        const u32 uBits = Kelto_GUIMenu_System::GetFrameInputBits() & KELTO_GUIMENU_INPUT_BUTTONS;
        if (uBits)
        {
            Press(uBits);
            return;
        }
    }
    // PRESSED, FOCUSING and UNFOCUSING are passing states that end at the next update to get this
    // far.
    switch (GetCurrentState())
    {
    case KELTO_GUIMENU_WIDGET_STATE_PRESSED:
    case KELTO_GUIMENU_WIDGET_STATE_FOCUSING: SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSED); break;
    case KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING: SetState(KELTO_GUIMENU_WIDGET_STATE_NORMAL); break;
    default: break;
    }
    // A button that can no longer be selected must not keep the focus. The first exit with an ID,
    // in index order, receives it; without any exit the button stays focused.
    if (GetCurrentState() == KELTO_GUIMENU_WIDGET_STATE_FOCUSED && !IsSelectable())
        for (u32 uExit = 0; uExit < KELTO_GUIMENU_UI_NAV_EXIT_MAX; ++uExit)
            if (const u32 uTarget = GetNavExitID(uExit))
            {
                Kelto_GUIMenu_System::SendNotify(uTarget, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
                Kelto_GUIMenu_System::SendNotify(GetID(), GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_LOST, 0, 0);
                break;
            }
}

u32 Kelto_GUIMenu_Widget_Button::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    if (IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
        return 0;
    bool bTaken = false;
    const u32 uResult = CollectInput(pxInput, &bTaken);
    // Bits taken by a button that is not selectable are still returned, although nothing is
    // pressed.
    if (bTaken && IsSelectable())
        Press(uResult);
    return uResult;
}

bool Kelto_GUIMenu_Widget_Button::OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnMenuPageInit(pxNotify);
    m_fAutoClickTimer = 0.0f;
    // The page has gathered no focused time yet, so any positive delay holds the button back. The
    // refresh that follows applies this at once, without waiting for the first Update.
    GetDisplayConditions().SetForcedUnmet(m_fTimeBeforeActive > 0.0f);
    RefreshDisplayConditions();
    return true;
}

bool Kelto_GUIMenu_Widget_Button::OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*)
{
    m_fAutoClickTimer = 0.0f;
    // Lifts the hold, so a delay that had not run out does not outlast the page.
    GetDisplayConditions().SetForcedUnmet(false);
    return true;
}

bool Kelto_GUIMenu_Widget_Button::OnInputAction(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (!IsSelectable() || !pxNotify)
        return false;
    // uValue2 carries the input bits of the action.
    Press(pxNotify->uValue2);
    return true;
}

bool Kelto_GUIMenu_Widget_Button::OnFocusGained(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnFocusGained(pxNotify);
    SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSING);
    return true;
}

bool Kelto_GUIMenu_Widget_Button::OnFocusLost(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnFocusLost(pxNotify);
    SetState(KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING);
    return true;
}

bool Kelto_GUIMenu_Widget_Button::OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // A missing message counts as a disable. A button enabled again goes back to FOCUSED if it
    // still holds the focus, not always to NORMAL.
    if (pxNotify && pxNotify->uValue2 != 0)
        SetState(IsFocused() ? KELTO_GUIMENU_WIDGET_STATE_FOCUSED : KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    else
        SetState(KELTO_GUIMENU_WIDGET_STATE_DISABLED);
    return true;
}

// -------------------------------------------------------------------------------------------
// Copies and the menu data

void Kelto_GUIMenu_Widget_Button::CopyButtonSettings(const Kelto_GUIMenu_Root* pxSource)
{
    // A source that is no button, or this button itself, changes nothing. The running auto-click
    // timer is not copied, so the count of the copy stays its own.
    const Button* pxButton = dynamic_cast<const Button*>(pxSource);
    if (!pxButton || pxButton == this)
        return;
    m_uButtonFlags = pxButton->m_uButtonFlags;
    m_xButtonSettings.Copy(pxButton->m_xButtonSettings);
    m_fTimeBeforeActive = pxButton->m_fTimeBeforeActive;
    m_fAutoClickTime = pxButton->m_fAutoClickTime;
}

void Kelto_GUIMenu_Widget_Button::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Widget_Base::Copy(pxSource);
    CopyButtonSettings(pxSource);
}

void Kelto_GUIMenu_Widget_Button::CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart)
{
    Kelto_GUIMenu_Widget_Base::CopyPart(pxSource, ePart);
    // The button's settings have no copy part of their own and go along with the colour part.
    if (ePart == COPY_PART_COLOUR)
        CopyButtonSettings(pxSource);
}

// Takes over the entry with this mask if there is one, replacing its link but keeping its
// commands; otherwise it adds an entry.
void Kelto_GUIMenu_Widget_Button::StoreOldHotLink(u32 uHotLinkID, u32 uInputMask)
{
    if (Kelto_GUIMenu_ButtonSettings* pxEntry = m_xButtonSettings.FindButtonSettings(uInputMask))
    {
        pxEntry->SetHotLinkID(uHotLinkID);
        return;
    }
    // The manager holds only the entries it read: a copy with room for one more takes them.
    const u32 uCount = m_xButtonSettings.GetButtonSettingsCount();
    // With all entries in use the old link is dropped and the settings stay as they were.
    if (uCount >= KELTO_GUIMENU_MAX_ALLOWED_MANAGER_COMMANDS)
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_CommandManager::SetActionButtonCount - Max allowed action buttons is 4.");
        return;
    }
    Kelto_GUIMenu_ButtonSettings_Manager xGrown;
    // With 2 entries read, room is made for 3: the two are copied under their own masks, the third
    // takes the old link, and the result replaces the manager.
    xGrown.AllocateButtonSettings(uCount + 1);
    for (u32 u = 0; u < uCount; ++u)
        if (const Kelto_GUIMenu_ButtonSettings* pxOld = m_xButtonSettings.GetButtonSettingsData(u))
            if (Kelto_GUIMenu_ButtonSettings* pxNew = xGrown.AddButtonSettings(pxOld->GetInputMask()))
                pxNew->Copy(*pxOld);
    if (Kelto_GUIMenu_ButtonSettings* pxAdded = xGrown.AddButtonSettings(uInputMask))
        pxAdded->SetHotLinkID(uHotLinkID);
    m_xButtonSettings.Copy(xGrown);
    // A key other than ACCEPT has to work while another widget is active, which Update allows only
    // with HOT_KEY. The loader must have stored the flags before this call, or they would
    // overwrite the bit.
    if (uInputMask != Kelto_GUIMenu_ButtonSettings::ACCEPT_INPUT_MASK)
        SetButtonFlag(KELTO_GUIMENU_BUTTON_HOT_KEY, true);
}

bool Kelto_GUIMenu_Widget_Button::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                     u32 uVersion)
{
    if (uVersion > HIGHEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uVersion);
        return false;
    }
    if (!Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxParent, uVersion) ||
        !Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    // The fields follow in a fixed order. Version 4 has the old hot link, flags, settings, two
    // times, input mask and an unused word; version 5 has only flags, settings and two times.
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu Button");
    u32 uOldHotLink = 0;
    u32 uFlags = 0;
    // The old hot link is read up to version 4 to keep the stream in step, although only version 4
    // stores it. The short circuit lets version 5 go straight to the flags.
    if ((uVersion <= 4 && !xReader.ReadU32(uOldHotLink)) || !xReader.ReadU32(uFlags))
        return false;
    Kelto_GUIMenu_ButtonSettings_Manager xSettings;
    // Version 1 had a single command and no entries; it becomes the only command of an ACCEPT
    // entry.
    if (uVersion == 1)
    {
        Kelto_GUIMenu_ConsoleCmd xCommand;
        if (!xCommand.ReadFromChunkStream(rxStream))
            return false;
        xSettings.AllocateButtonSettings(1);
        if (Kelto_GUIMenu_ButtonSettings* pxEntry = xSettings.AddButtonSettings(Kelto_GUIMenu_ButtonSettings::ACCEPT_INPUT_MASK))
        {
            pxEntry->GetCommands().AllocateCommands(1);
            pxEntry->GetCommands().SetActionButtonCount(1);
            if (Kelto_GUIMenu_ConsoleCmd* pxCommand = pxEntry->GetCommands().GetActionButtonCommandData(0))
                pxCommand->Copy(&xCommand);
        }
    }
    if (uVersion >= 2 && !xSettings.ReadFromChunkStream(rxStream))
        return false;
    // Starting from the current values leaves both times unchanged for versions below 3.
    f32 fTimeBeforeActive = m_fTimeBeforeActive;
    f32 fAutoClickTime = m_fAutoClickTime;
    if (uVersion >= 3 && (!xReader.ReadFloat(fTimeBeforeActive) || !xReader.ReadFloat(fAutoClickTime)))
        return false;
    u32 uInputMask = Kelto_GUIMenu_ButtonSettings::ACCEPT_INPUT_MASK;
    u32 uUnused = 0;
    if (uVersion == 4 && (!xReader.ReadU32(uInputMask) || !xReader.ReadU32(uUnused)))
        return false;
    // The button's own fields are written only after every read has succeeded, so a short stream
    // leaves them as they were. The base part and the children may have changed by then.
    m_uButtonFlags = uFlags;
    if (uVersion >= 1)
        m_xButtonSettings.Copy(xSettings);
    m_fTimeBeforeActive = fTimeBeforeActive;
    m_fAutoClickTime = fAutoClickTime;
    // Must come last, because it edits the settings and flags stored just above.
    if (uVersion == 4)
        StoreOldHotLink(uOldHotLink, uInputMask);
    return true;
}

// -------------------------------------------------------------------------------------------
// Debug information

void Kelto_GUIMenu_Widget_Button::RenderFunctionalInfo(u32* puLineCount, s32 iColumn)
{
    if (!puLineCount)
        return;
    // All four texts together take 61 characters and the end mark, so a new option has 34
    // characters left before the buffer must grow.
    char acOptions[96] = {};
    if (IsButtonFlagSet(KELTO_GUIMENU_BUTTON_AUTO_CLICK))
        strcat(acOptions, "(Auto-Click) ");
    if (IsButtonFlagSet(KELTO_GUIMENU_BUTTON_CLOSE_ON_CLICK))
        strcat(acOptions, "(Close On Click) ");
    if (IsButtonFlagSet(KELTO_GUIMENU_BUTTON_TRAP_BACK))
        strcat(acOptions, "(Trap Back KeyPress) ");
    if (IsButtonFlagSet(KELTO_GUIMENU_BUTTON_GO_BACK))
        strcat(acOptions, "(Go Back) ");
    if (acOptions[0])
        Kelto_DebugText_Printf(iColumn, (int)(*puLineCount)++, 0xff0000ffu, 0, "%s", acOptions);
    Kelto_GUIMenu_Menu_Page* pxPage = GetOwnPage();
    if (m_fTimeBeforeActive > 0.0f && pxPage)
    {
        // Time already used up gives a negative rest, which is printed as 0: 2.0 minus 3.5 shows
        // as 0, not -1.5.
        const f32 fLeft = m_fTimeBeforeActive - pxPage->GetFocusedTime();
        Kelto_DebugText_Printf(iColumn, (int)(*puLineCount)++, 0xff00ffffu, 0, "Time Before Active (%f)  Time Remaining = %f",
                               (double)m_fTimeBeforeActive, (double)(fLeft > 0.0f ? fLeft : 0.0f));
    }
    if (IsButtonFlagSet(KELTO_GUIMENU_BUTTON_AUTO_CLICK))
    {
        const f32 fLeft = m_fAutoClickTime - m_fAutoClickTimer;
        Kelto_DebugText_Printf(iColumn, (int)(*puLineCount)++, 0xff00ffffu, 0, "Auto-Click Time (%f) Time Remaining = %f",
                               (double)m_fAutoClickTime, (double)(fLeft > 0.0f ? fLeft : 0.0f));
    }
    for (u32 u = 0; u < m_xButtonSettings.GetButtonSettingsCount(); ++u)
    {
        Kelto_GUIMenu_ButtonSettings* pxEntry = m_xButtonSettings.GetButtonSettingsData(u);
        if (!pxEntry)
            continue;
        if (pxEntry->GetHotLinkID())
        {
            if (Kelto_GUIMenu_Root* pxTarget = Kelto_GUIMenu_System::FindRootObjectByID(pxEntry->GetHotLinkID()))
                Kelto_DebugText_Printf(iColumn, (int)(*puLineCount)++, 0xffffff00u, 0, "%s : Hotlink = (%s)",
                                       pxEntry->GetInputName(), NameOf(pxTarget));
            else
                Kelto_DebugText_Printf(iColumn, (int)(*puLineCount)++, 0xffffff00u, 0, "%s : Hotlink not found",
                                       pxEntry->GetInputName());
        }
        Kelto_GUIMenu_CommandManager& rxCommands = pxEntry->GetCommands();
        // The count in use and the allocated count are separate numbers, so the index has to stay
        // below both.
        for (u32 c = 0; c < rxCommands.GetActionButtonCount() && c < rxCommands.GetAllocatedCommandCount(); ++c)
        {
            Kelto_GUIMenu_ConsoleCmd* pxCommand = rxCommands.GetActionButtonCommandData(c);
            if (!pxCommand || pxCommand->IsBlank())
                continue;
            const char* szName = pxCommand->GetName().GetString();
            const char* szArguments = pxCommand->GetArguments().GetString();
            if (!szArguments || !szArguments[0])
                Kelto_DebugText_Printf(iColumn, (int)(*puLineCount)++, 0xff5ee1ffu, 0, "%s()", szName ? szName : "");
            else
                Kelto_DebugText_Printf(iColumn, (int)(*puLineCount)++, 0xff5ee1ffu, 0, "%s(%s)", szName ? szName : "",
                                       szArguments);
        }
    }
}
