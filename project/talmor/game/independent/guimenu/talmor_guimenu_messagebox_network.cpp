/*
 * Turns the live state of the lobby system and the net link into three message boxes. ShouldOpen
 * reads the services and answers whether there is something to report, OnUpdate refreshes what is
 * shown or asks to close, and PopulateDialog prints the text. The two state boxes print from a
 * captured copy, because a box can linger after the service has moved on. The ShouldOpen tests
 * also settle who speaks: a net-link error silences the lobby box, and a link that expects a reply
 * silences the net-link state box in favour of the prompt.
 */
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_network.h"

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_mainmenu.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"

namespace
{
typedef Kelto_GUIMenu_MessageBox Box;

u32 NetworkTextPageID()
{
    static const u32 s_uPageID = Kelto_GetHashID("Network");
    return s_uPageID;
}

// Stable: 0 Invalid, 2 Pre Game, 15 Playing Game. Settled: stable or 17 Post Game.
bool IsStableLobbyState(u32 uState)
{
    // The engine's "settled" is the narrower set here: Post Game fails this test and is added by
    // IsSettledLobbyState. An error reason in Post Game therefore opens the lobby box but gives it
    // no button.
    return Kelto_Lobby_System::IsSettledState(&uState);
}

bool IsSettledLobbyState(u32 uState)
{
    return IsStableLobbyState(uState) || uState == KELTO_LOBBY_STATE_POST_GAME;
}

u32 LobbyReason()
{
    return static_cast<u32>(Kelto_Lobby_System::GetErrorCode());
}

// A client quit is a non-zero reason and so can open the lobby box, yet it counts as no error: it
// gets no Confirm button, no error text and a longer linger.
bool IsErrorReason(u32 uReason)
{
    return uReason != 0 && uReason != KELTO_NDR_CLIENTQUIT;
}

// A page is up to show a box over and it is not on its way out.
// A focused page that is not closing, in front of a player: the dedicated server's operator may open
// a page, but nobody there reads a box over it.
bool HasSteadyPage()
{
    if (!Talmor_GUIMenu_MessageBox_CanShow())
        return false;
    const u32 uPageID = Kelto_GUIMenu_System::GetFocusedMenuPageID();
    return uPageID != 0 && !Kelto_GUIMenu_System::IsMenuPageClosing(uPageID);
}

bool HasNetLinkError()
{
    return Kelto_NetLinkManager::HasDroppedError() || Kelto_NetLinkManager::HasFailedError();
}

// The user waits on a link of this level: the full one, or any while the main menu waits for
// leaderboard data.
bool IsWantedLevel(u32 uLevel)
{
    return uLevel == KELTO_NETLINK_FULL || Talmor_FrontEnd_MainMenu::IsWaitingForLeaderboards();
}

void PrintWithDebugCode(const Kelto_GUIMenu_MessageBox& rxBox, const Kelto_UnicodeChar* wszText, u32 uCode)
{
    // A box without a button shows the bare text. Otherwise the code follows in at least three
    // hexadecimal digits, so 26 prints as 0x01a.
    if (rxBox.GetFlags() & Box::FLAG_ACTIVITY)
        Kelto_CommandConsole::Printf_Wide(u"%s", wszText);
    else
        Kelto_CommandConsole::Printf_Wide(u"%s\n Debug Code 0x%03x", wszText, uCode);
}
} // namespace

// -------------------------------------------------------------------------------------------
// Lobby state

Talmor_GUIMenu_MessageBox_Lobby_State::Talmor_GUIMenu_MessageBox_Lobby_State()
    : Kelto_GUIMenu_MessageBox(FLAG_ACTIVITY, 1, 0, nullptr)
{
}

u32 Talmor_GUIMenu_MessageBox_Lobby_State::GetStateTextID(u32 uState)
{
    switch (uState)
    {
    case KELTO_LOBBY_STATE_CREATING: return 0xbb361a30u;
    case KELTO_LOBBY_STATE_WAIT_FOR_PASSWORD:
    case KELTO_LOBBY_STATE_PLATFORM_EARLY_INIT:
    case KELTO_LOBBY_STATE_WAIT_FOR_CONNECTION:
    case KELTO_LOBBY_STATE_PLATFORM_LATE_INIT: return 0xf7963c21u;
    case KELTO_LOBBY_STATE_MIGRATING_DEADHOST:
    case KELTO_LOBBY_STATE_MIGRATING_PREGAME:
    case KELTO_LOBBY_STATE_MIGRATING_TEST: return 0x5516f711u;
    case KELTO_LOBBY_STATE_MIGRATING_GAME: return 0x818d060u;
    case KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS:
    case KELTO_LOBBY_STATE_REGISTERING:
    case KELTO_LOBBY_STATE_INITIALISING_GAME:
    case KELTO_LOBBY_STATE_STARTING_GAME: return 0x68bf337au;
    case KELTO_LOBBY_STATE_ENDING_GAME:
    // Post Game has a text although it counts as settled, since a non-zero reason can open the box
    // in that state.
    case KELTO_LOBBY_STATE_POST_GAME:
    case KELTO_LOBBY_STATE_RETURNING_TO_LOBBY: return 0xece49f9u;
    case KELTO_LOBBY_STATE_TERMINATING: return 0xa0625407u;
    default: return 0;
    }
}

bool Talmor_GUIMenu_MessageBox_Lobby_State::ShouldOpen()
{
    // The quick-match box covers a running search, so this one waits until the search is idle or
    // complete.
    const u32 uSearch = Kelto_Lobby_System::GetSearchState();
    if (uSearch != KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING && uSearch != KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE)
        return false;
    // The net-link box speaks while the link has an error.
    if (!Kelto_AsyncLoader::IsLoadFinished() || !HasSteadyPage() || Kelto_NetLinkManager::GetError() != 0)
        return false;
    // Pre Game with reason 0 is settled and gives false; Pre Game with an error reason, or
    // Creating with reason 0, gives true. A client quit is held back in every state while an
    // invitation is pending.
    const u32 uState = Kelto_Lobby_System::GetState();
    const u32 uReason = LobbyReason();
    return (uReason != KELTO_NDR_CLIENTQUIT || !Talmor_FrontEnd_Lobby::IsLobbyInvitePending()) &&
           (!IsSettledLobbyState(uState) || uReason != 0);
}

void Talmor_GUIMenu_MessageBox_Lobby_State::Capture()
{
    // State and reason are taken together with the time, so the text, the button and the linger
    // all follow from one moment. Each capture restarts the linger.
    m_uState = Kelto_Lobby_System::GetState();
    m_uReason = LobbyReason();
    m_uCaptureTime = Kelto_Timers::GetMSecsSinceStart();
    // An error gets its Confirm button once the lobby rests in a stable state; while the lobby
    // still moves, the box stays a plain activity notice.
    SetFlags(IsErrorReason(m_uReason) && IsStableLobbyState(m_uState) ? FLAG_CONFIRM_ALTERNATE : FLAG_ACTIVITY);
}

void Talmor_GUIMenu_MessageBox_Lobby_State::OnOpen()
{
    // The fields still hold the values of the previous showing until this runs.
    Capture();
}

u32 Talmor_GUIMenu_MessageBox_Lobby_State::OnUpdate()
{
    const u32 uState = Kelto_Lobby_System::GetState();
    const u32 uReason = LobbyReason();
    // ShouldOpen decides here whether to capture again, not whether to close. Once the lobby is
    // settled with reason 0 it answers false, so the last notice stays on show while it lingers.
    if (ShouldOpen() && (uState != m_uState || uReason != m_uReason))
        Capture();
    // A non-zero reason keeps the box open without a time limit, until OnYes or other code clears
    // it.
    if (!IsSettledLobbyState(uState) || uReason != 0)
        return ANSWER_NONE;
    // The captured reason picks the linger, as the live one is 0 by now. Time runs from the last
    // capture, not from the moment the lobby settled: a notice captured 800 ms ago closes at once
    // after an ordinary change (800 > 500), but stays after a client quit (800 < 3000).
    const u32 uLinger = m_uReason == KELTO_NDR_CLIENTQUIT ? CLIENT_QUIT_LINGER_MS : LINGER_MS;
    return Kelto_Timers::GetMSecsSinceStart() - m_uCaptureTime > uLinger ? ANSWER_CLOSE : ANSWER_NONE;
}

u32 Talmor_GUIMenu_MessageBox_Lobby_State::OnYes()
{
    if (IsErrorReason(m_uReason))
    {
        Kelto_GUIMenu_Menu_Page* pxPregame = Kelto_GUIMenu_System::GetMenuPageByID(PAGE_PREGAME);
        if (pxPregame && pxPregame->GetPageState() == Kelto_GUIMenu_Menu_Page::STATE_OPEN)
        {
            // The back link has to be set before GoBack, which is meant to lead to the multiplayer
            // page and not to wherever the lobby page was opened from.
            pxPregame->SetBackLink(PAGE_MULTIPLAYER, 0);
            pxPregame->GoBack();
        }
    }
    // A reason left in place would make ShouldOpen answer true again. The termination reason goes
    // too, because the game-error box reports it.
    Kelto_Lobby_System::ClearError();
    Talmor_Game::ClearTerminationReason();
    return ANSWER_CLOSE;
}

bool Talmor_GUIMenu_MessageBox_Lobby_State::PopulateDialog()
{
    const Kelto_UnicodeChar* wszText = u"Talmor_GUIMenu_MessageBox_Lobby_State";
    // Either state being stable is enough for the error text, so it holds when the lobby moves on
    // before the next capture.
    if (IsErrorReason(m_uReason) && (IsStableLobbyState(Kelto_Lobby_System::GetState()) || IsStableLobbyState(m_uState)))
    {
        const Kelto_UnicodeChar* wszError = nullptr;
        Talmor_FrontEnd_Lobby::GetLobbyErrorText(static_cast<s32>(m_uReason), &wszError);
        if (wszError)
            wszText = wszError;
    }
    else
    {
        const u32 uTextID = GetStateTextID(m_uState);
        if (uTextID == 0)
        {
            if (m_uState > KELTO_LOBBY_STATE_TERMINATING)
                KELTO_ASSERTF(false, "Unhandled lobby state %d", m_uState);
            else
                KELTO_ASSERTF(false, "Invalid lobby state %d", m_uState);
        }
        else if (const Kelto_UnicodeChar* wszStateText =
                     Kelto_HashedLocalisedText::GetString(DEFAULT_TEXT_PAGE_ID, uTextID))
            wszText = wszStateText;
        else
            KELTO_ASSERTF(false, "Couldn't get text for lobby state %d", m_uState);
    }
    PrintWithDebugCode(*this, wszText, m_uReason);
    return true;
}

bool Talmor_GUIMenu_MessageBox_Lobby_State::IsClientQuitPending()
{
    // An open box is judged by its captured values, since the lobby's own reason may already be
    // cleared while the notice lingers. A box not yet open is judged by the live values and by
    // ShouldOpen, so a quit hidden by a pending invitation does not count.
    const u32 uState = Kelto_Lobby_System::GetState();
    const bool bShowing = IsOpen() && m_uReason == KELTO_NDR_CLIENTQUIT &&
                          (IsStableLobbyState(m_uState) || m_uState == KELTO_LOBBY_STATE_TERMINATING);
    return bShowing || (ShouldOpen() && LobbyReason() == KELTO_NDR_CLIENTQUIT &&
                        (IsStableLobbyState(uState) || uState == KELTO_LOBBY_STATE_TERMINATING));
}

// -------------------------------------------------------------------------------------------
// Net-link state

Talmor_GUIMenu_MessageBox_Netlink_State::Talmor_GUIMenu_MessageBox_Netlink_State()
    : Kelto_GUIMenu_MessageBox(FLAG_ACTIVITY, 4, 0, nullptr)
{
}

u32 Talmor_GUIMenu_MessageBox_Netlink_State::GetTextID(u32 uWord)
{
    if (uWord == KELTO_NETLINK_FETCHING_ONLINE_DATA)
        uWord = KELTO_NETLINK_CONNECTING;
    // Room for every digit of the word and the terminator: a key cut short names another text.
    char szKey[KEY_SIZE];
    // The word is part of the key: status 1 gives "Netlink_0x001", and the fetching status gives
    // the same key after the swap above. Ten characters, at most eight digits and the terminator
    // make 19, within KEY_SIZE.
    Kelto_PrintfToBfr(szKey, "Netlink_0x%03x", sizeof(szKey), true, uWord);
    return Kelto_GetHashID(szKey);
}

bool Talmor_GUIMenu_MessageBox_Netlink_State::ShouldOpen()
{
    // While the link waits for the player's answer the prompt speaks for it: this box, in front of
    // the prompt, would take the answer and the link would wait for ever.
    if (!Kelto_AsyncLoader::IsLoadFinished() || !HasSteadyPage() || Kelto_NetLinkManager::IsExpectingReply())
        return false;
    // There is no OnOpen in this class, so this test also captures the word that PopulateDialog
    // prints. A box that opens on an error holds the status word until OnUpdate puts the error in
    // its place.
    m_uWord = Kelto_NetLinkManager::GetStatus();
    m_uLastTargetLevel = Kelto_NetLinkManager::GetLastTargetLevel();
    // A link in motion is judged by the level it is heading for, an error by the last target
    // level. Changes at a level the user does not wait for pass without a box.
    const bool bMoving = Kelto_NetLinkManager::IsConnecting() || m_uWord == KELTO_NETLINK_DISCONNECTING;
    if (bMoving && IsWantedLevel(Kelto_NetLinkManager::GetTargetLevel()))
        return true;
    if (Kelto_NetLinkManager::HasDroppedError() && IsWantedLevel(m_uLastTargetLevel))
        return true;
    const u32 uError = Kelto_NetLinkManager::GetError();
    if (!Kelto_NetLinkManager::HasFailedError() || uError == ERROR_NO_BOX)
        return false;
    // A parental-control failure is reported at any level, the generic and not-signed-in failures
    // at a wanted level, and other failures not at all.
    return uError == KELTO_NETLINK_ERROR_FAILED_PARENTAL_CONTROL ||
           ((uError == KELTO_NETLINK_ERROR_FAILED_GENERIC || uError == KELTO_NETLINK_ERROR_FAILED_NOT_SIGNED_IN) &&
            IsWantedLevel(m_uLastTargetLevel));
}

u32 Talmor_GUIMenu_MessageBox_Netlink_State::OnUpdate()
{
    // These cases close the box at once, ahead of the linger and even with an error on show. The
    // reply case makes room for the prompt.
    if (Kelto_NetLinkManager::GetError() == ERROR_NO_BOX || Talmor_PlayerProfileLoadAndSave::IsOperationInProgress() ||
        Kelto_NetLinkManager::IsExpectingReply())
        return ANSWER_CLOSE;
    const u32 uStatus = Kelto_NetLinkManager::GetStatus();
    const bool bSettled = uStatus == KELTO_NETLINK_DISCONNECTED || uStatus == KELTO_NETLINK_CONNECTED;
    // The time runs from opening, so it is a minimum showing time: a link settled after 200 ms
    // keeps the box until 1000 ms have passed, one settled after 5 s closes it at the next update.
    if (bSettled && !HasNetLinkError() && Kelto_Timers::GetMSecsSinceStart() - GetOpenTime() > CONNECTED_LINGER_MS)
        return ANSWER_CLOSE;
    if (HasNetLinkError())
    {
        m_uWord = Kelto_NetLinkManager::GetError();
        SetFlags(FLAG_CONFIRM_ALTERNATE);
    }
    else
        SetFlags(FLAG_ACTIVITY);
    return ANSWER_NONE;
}

u32 Talmor_GUIMenu_MessageBox_Netlink_State::OnYes()
{
    // The lobby box keeps quiet while the link has an error. Clearing the link error alone could
    // bring it up next with a lobby reason from the same trouble, so all three are cleared
    // together.
    Kelto_NetLinkManager::ResetError();
    Kelto_Lobby_System::ClearError();
    Talmor_Game::ClearTerminationReason();
    return ANSWER_CLOSE;
}

bool Talmor_GUIMenu_MessageBox_Netlink_State::PopulateDialog()
{
    const Kelto_UnicodeChar* wszText = Kelto_HashedLocalisedText::GetString(NetworkTextPageID(), GetTextID(m_uWord));
    if (!wszText)
    {
        KELTO_ASSERTF(false, "Couldn't find netlink text for status %d", m_uWord);
        return true;
    }
    PrintWithDebugCode(*this, wszText, m_uWord);
    return true;
}

// -------------------------------------------------------------------------------------------
// Net-link prompt

Talmor_GUIMenu_MessageBox_Netlink_Prompt::Talmor_GUIMenu_MessageBox_Netlink_Prompt()
    : Kelto_GUIMenu_MessageBox(FLAG_YES_NO, 2, 0, nullptr)
{
}

bool Talmor_GUIMenu_MessageBox_Netlink_Prompt::ShouldOpen()
{
    // The platform link's sign-in question is the reply the link waits for while connecting.
    return Talmor_Core::GetState() == TALMOR_CORESTATE_FRONTEND && !Talmor_FrontEnd::IsLoading() &&
           Kelto_NetLinkManager::IsExpectingReply();
}

u32 Talmor_GUIMenu_MessageBox_Netlink_Prompt::OnUpdate()
{
    // The box has no closing rule of its own: it goes when the link stops expecting a reply or the
    // front end is left or loading.
    return ShouldOpen() ? ANSWER_NONE : ANSWER_CLOSE;
}

u32 Talmor_GUIMenu_MessageBox_Netlink_Prompt::OnYes()
{
    // The value is the link's reply, not this box's answer. Returning ANSWER_NONE leaves the
    // closing to OnUpdate, once the link has taken the reply.
    Kelto_NetLinkManager::SetReply(ANSWER_YES);
    return ANSWER_NONE;
}

u32 Talmor_GUIMenu_MessageBox_Netlink_Prompt::OnNo()
{
    Kelto_NetLinkManager::SetReply(ANSWER_NO);
    return ANSWER_NONE;
}

bool Talmor_GUIMenu_MessageBox_Netlink_Prompt::PopulateDialog()
{
    const Kelto_UnicodeChar* wszText = Kelto_HashedLocalisedText::GetString(NetworkTextPageID(), TEXT_PROMPT);
    KELTO_ASSERT(wszText, "Couldn't find net link prompt text");
    Kelto_CommandConsole::Printf_Wide(u"%s", wszText ? wszText
                                                     : u"Some features of this game are only available if you are "
                                                       u"signed into PLAYSTATION(R)Network. Do you want to sign-in now?");
    return true;
}
