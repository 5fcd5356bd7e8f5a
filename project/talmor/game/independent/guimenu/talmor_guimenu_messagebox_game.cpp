/*
 * Runs the game's message boxes: questions, match and error notices, and the quick-match search. A
 * box is either activated by a caller, which first fills in its fields, or opens itself when its
 * ShouldOpen finds the game in the right state. From then on OnOpen sets it up, OnUpdate closes it
 * when the game has moved on, OnYes and OnNo carry out the answer, and PopulateDialog prints its
 * text. Apart from the generic boxes, which are made on the heap for one use, the boxes are single
 * shared objects, so whatever an earlier use left in their fields has to be reset.
 */
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"

#include <new>

#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_matchmaking.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_network.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"

namespace
{
typedef Kelto_GUIMenu_MessageBox Box;

// Frame number at which the last generic box went (one past it, so 0 means never).
u32 s_uGenericGoneFrame = 0;

// A text ID of 0 gives null without a lookup. Callers must be ready for null and print words of
// their own instead.
const Kelto_UnicodeChar* MenuText(u32 uTextID)
{
    return uTextID ? Kelto_HashedLocalisedText::GetString(Box::DEFAULT_TEXT_PAGE_ID, uTextID) : nullptr;
}

// The text goes in as an argument and not as the format, so a percent sign in a translated string
// is printed as it is.
void PrintText(const Kelto_UnicodeChar* wszText)
{
    Kelto_CommandConsole::Printf_Wide(u"%s", wszText);
}

bool IsSyncingState(Talmor_GameState eState)
{
    return eState == TALMOR_GAMESTATE_WAITFORCLIENTS || eState == TALMOR_GAMESTATE_JOINING ||
           eState == TALMOR_GAMESTATE_FINISHINGINITIALISATION;
}

// A start time of exactly 0 stands for a match that has none yet.
bool HasStartTime()
{
    return Talmor_Game_Core::GetMatchStartTime() != 0.0f;
}

// Opens a page in place of every open one; the page, when it loaded, goes back to uBackPageID.
void OpenPageAlone(u32 uPageID, u32 uBackPageID)
{
    // Closing comes first, or the new page would be closed with the others. If the open then
    // fails, the closing is not undone.
    Kelto_GUIMenu_System::CloseAllMenuPages(false);
    if (!Kelto_GUIMenu_System::OpenMenuPage(uPageID, true, true))
        return;
    if (Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(uPageID))
        pxPage->SetBackLink(uBackPageID, 0);
}

// Callbacks are optional. Running one does not free it; that is left to the destructor of the box
// that owns it.
void RunCallback(Kelto_Callback* pxCallback)
{
    if (pxCallback)
        pxCallback->Call();
}
} // namespace

// The common condition for the boxes here: without a local player, activations are ignored and the
// boxes that open themselves stay shut.
bool Talmor_GUIMenu_MessageBox_CanShow()
{
    return Talmor_Core::GetNumLocalPlayers() > 0;
}

// -------------------------------------------------------------------------------------------
// The program's boxes, made in this order before main (the engine lists them in it, and the
// boxes that open themselves are asked in it each frame).

namespace
{
Talmor_GUIMenu_MessageBox_Confirm s_xConfirmBox;
Talmor_GUIMenu_MessageBox_Game s_xGameBox;
Talmor_GUIMenu_MessageBox_Lobby_State s_xLobbyStateBox;
Talmor_GUIMenu_MessageBox_Netlink_State s_xNetlinkStateBox;
Talmor_GUIMenu_MessageBox_Netlink_Prompt s_xNetlinkPromptBox;
Talmor_GUIMenu_MessageBox_Game_Error s_xGameErrorBox;
Talmor_GUIMenu_MessageBox_Profile s_xProfileBox;
Talmor_GUIMenu_MessageBox_QuickMatch s_xQuickMatchBox;
Talmor_GUIMenu_MessageBox_Restart s_xRestartBox;
} // namespace

// These return file-scope objects, so they must not be called from a static initialiser in another
// source file, which may run before the boxes are constructed.
Talmor_GUIMenu_MessageBox_Confirm& Talmor_GUIMenu_MessageBox_Confirm::Get() { return s_xConfirmBox; }
Talmor_GUIMenu_MessageBox_Game& Talmor_GUIMenu_MessageBox_Game::Get() { return s_xGameBox; }
Talmor_GUIMenu_MessageBox_Lobby_State& Talmor_GUIMenu_MessageBox_Lobby_State::Get() { return s_xLobbyStateBox; }
Talmor_GUIMenu_MessageBox_Netlink_State& Talmor_GUIMenu_MessageBox_Netlink_State::Get() { return s_xNetlinkStateBox; }
Talmor_GUIMenu_MessageBox_Netlink_Prompt& Talmor_GUIMenu_MessageBox_Netlink_Prompt::Get() { return s_xNetlinkPromptBox; }
Talmor_GUIMenu_MessageBox_Game_Error& Talmor_GUIMenu_MessageBox_Game_Error::Get() { return s_xGameErrorBox; }
Talmor_GUIMenu_MessageBox_Profile& Talmor_GUIMenu_MessageBox_Profile::Get() { return s_xProfileBox; }
Talmor_GUIMenu_MessageBox_QuickMatch& Talmor_GUIMenu_MessageBox_QuickMatch::Get() { return s_xQuickMatchBox; }
Talmor_GUIMenu_MessageBox_Restart& Talmor_GUIMenu_MessageBox_Restart::Get() { return s_xRestartBox; }

// -------------------------------------------------------------------------------------------
// Confirm

Talmor_GUIMenu_MessageBox_Confirm::Talmor_GUIMenu_MessageBox_Confirm()
    : Kelto_GUIMenu_MessageBox(FLAG_YES_NO, PRIORITY, 0, nullptr)
{
}

// Each activation calls this first. The box is shared, so without it a target page or callback
// from the previous question would act on the answer to the next one.
void Talmor_GUIMenu_MessageBox_Confirm::ResetFields()
{
    m_uTargetPageID = 0;
    m_uConfirmTextID = DEFAULT_TEXT_ID;
    m_bGoBack = false;
    m_pfnYes = nullptr;
    m_pfnNo = nullptr;
}

// Asks before going to a page. The ignored case returns before ResetFields, so it leaves the
// fields of an earlier question untouched.
void Talmor_GUIMenu_MessageBox_Confirm::ActivateWithPage(u32 uPageID, u32 uFlags)
{
    if (!Talmor_GUIMenu_MessageBox_CanShow())
        return;
    ResetFields();
    SetFlags(uFlags);
    m_uTargetPageID = uPageID;
    Activate(false);
}

void Talmor_GUIMenu_MessageBox_Confirm::ActivateGoBack(u32 uFlags)
{
    if (!Talmor_GUIMenu_MessageBox_CanShow())
        return;
    ResetFields();
    m_bGoBack = true;
    SetFlags(uFlags);
    Activate(false);
}

// Either function may be null, and its answer then just closes the box. With bGoBack set, a yes
// runs pfnYes and afterwards steps back from the page under the box.
void Talmor_GUIMenu_MessageBox_Confirm::ActivateWithCallbacks(Function pfnYes, Function pfnNo, u32 uFlags,
                                                              bool bGoBack)
{
    if (!Talmor_GUIMenu_MessageBox_CanShow())
        return;
    ResetFields();
    SetFlags(uFlags);
    m_bGoBack = bGoBack;
    m_pfnYes = pfnYes;
    m_pfnNo = pfnNo;
    Activate(false);
}

// Carries out whichever actions the activation set, in a fixed order: target page, function, step
// back. The activations never set a target page together with the step back, so the page just
// opened is not left again at once.
u32 Talmor_GUIMenu_MessageBox_Confirm::OnYes()
{
    // The page under the box, taken before any page is closed or opened.
    const u32 uUnderID = Kelto_GUIMenu_MsgBoxes::GetPreviousPageID();
    if (m_uTargetPageID)
        OpenPageAlone(m_uTargetPageID, uUnderID);
    if (m_pfnYes)
        m_pfnYes();
    // The page is looked up by its ID only now, after the function has run, because that function
    // may have closed it; a pointer taken earlier could be stale.
    if (m_bGoBack && uUnderID)
        if (Kelto_GUIMenu_Menu_Page* pxUnder = Kelto_GUIMenu_System::GetMenuPageByID(uUnderID))
            pxUnder->GoBack();
    return ANSWER_CLOSE;
}

u32 Talmor_GUIMenu_MessageBox_Confirm::OnNo()
{
    if (m_pfnNo)
        m_pfnNo();
    return ANSWER_CLOSE;
}

// The quit question is recognised by its function pointer. A quit passed as some other function,
// such as a wrapper around QuitToFrontend, would not be closed here.
u32 Talmor_GUIMenu_MessageBox_Confirm::OnUpdate()
{
    // A quit question goes when the multiplayer match starts synchronising.
    const bool bQuitWhileSyncing = Talmor_Settings::IsMultiplayer() && HasStartTime() &&
                                   m_pfnYes == &Talmor_Core::QuitToFrontend && IsSyncingState(Talmor_Game::GetState());
    return bQuitWhileSyncing ? ANSWER_CLOSE : ANSWER_NONE;
}

// A missing text is reported but the question still appears, with a built-in wording.
bool Talmor_GUIMenu_MessageBox_Confirm::PopulateDialog()
{
    const Kelto_UnicodeChar* wszText = MenuText(m_uConfirmTextID);
    KELTO_ASSERT(wszText, "Couldn't find confirmation text");
    PrintText(wszText ? wszText : u"Confirm?");
    return true;
}

// -------------------------------------------------------------------------------------------
// Game

Talmor_GUIMenu_MessageBox_Game::Talmor_GUIMenu_MessageBox_Game() : Kelto_GUIMenu_MessageBox(FLAG_ACTIVITY, 3, 0, nullptr)
{
}

// This, IsSyncing and IsPartnerLeft exclude one another: syncing needs a different game state, and
// the other two need different match end reasons. The order in which the methods below test them
// therefore does not change the result.
bool Talmor_GUIMenu_MessageBox_Game::IsNotEnoughPlayers()
{
    return Talmor_Settings::IsMultiplayer() && Talmor_Game::GetState() == TALMOR_GAMESTATE_FINISHINGPLAYING &&
           Talmor_Multiplayer_Game::GetMatchEndReason() == TALMOR_MATCHEND_NOT_ENOUGH_PLAYERS;
}

bool Talmor_GUIMenu_MessageBox_Game::IsSyncing()
{
    return Talmor_Settings::IsMultiplayer() && HasStartTime() && IsSyncingState(Talmor_Game::GetState());
}

// The PLAYER_LEFT reason is excluded because OnYes sets it: once the player has confirmed, this
// turns false and the box does not open again for the same departure.
bool Talmor_GUIMenu_MessageBox_Game::IsPartnerLeft()
{
    const u32 uReason = Talmor_Multiplayer_Game::GetMatchEndReason();
    return Talmor_Settings::IsMultiplayer() && Talmor_Game::GetState() == TALMOR_GAMESTATE_FINISHINGPLAYING &&
           uReason != TALMOR_MATCHEND_NOT_ENOUGH_PLAYERS && uReason != TALMOR_MATCHEND_PLAYER_LEFT &&
           Talmor_Multiplayer_Game::IsBelowMinimumPlayers();
}

// A pending termination keeps the box shut even while one of the three conditions still holds.
bool Talmor_GUIMenu_MessageBox_Game::ShouldOpen()
{
    return Talmor_GUIMenu_MessageBox_CanShow() && Talmor_Game::GetPendingState() != TALMOR_GAMESTATE_TERMINATED &&
           (IsNotEnoughPlayers() || IsSyncing() || IsPartnerLeft());
}

// The timer restarts because the same object serves each opening. The confirm and restart boxes
// are taken down, as their questions no longer fit a match that is synchronising or ending. Only
// the partner notice gets a button to confirm; the other two cases show activity.
void Talmor_GUIMenu_MessageBox_Game::OnOpen()
{
    m_fTimer = 0.0f;
    Talmor_GUIMenu_MessageBox_Confirm::Get().Deactivate();
    Talmor_GUIMenu_MessageBox_Restart::Get().Deactivate();
    SetFlags(IsNotEnoughPlayers() || IsSyncing() ? FLAG_ACTIVITY : FLAG_CONFIRM_ALTERNATE);
}

// Each case ends differently. Too few players answers itself with yes after
// NOT_ENOUGH_PLAYERS_SECONDS, the partner notice waits for the player, and the syncing box waits
// for play to start.
u32 Talmor_GUIMenu_MessageBox_Game::OnUpdate()
{
    m_fTimer += Kelto_Timers::GetFrameTime();
    if (IsNotEnoughPlayers())
        return m_fTimer >= NOT_ENOUGH_PLAYERS_SECONDS ? OnButtonYes() : ANSWER_NONE;
    if (IsPartnerLeft())
        return ANSWER_NONE;
    // Tests for the playing state and not for the end of syncing, so the box also stays up through
    // any other state that comes in between.
    return Talmor_Game::GetState() == TALMOR_GAMESTATE_PLAYING ? ANSWER_CLOSE : ANSWER_NONE;
}

// The condition is tested again at the moment of the answer, so the action fits the present state
// of the match and not the one in which the box opened.
u32 Talmor_GUIMenu_MessageBox_Game::OnYes()
{
    if (IsNotEnoughPlayers())
    {
        // Only the client-quit error is cleared before the match is terminated; any other lobby
        // error is left in place.
        if (Kelto_Lobby_System::GetErrorCode() == KELTO_NDR_CLIENTQUIT)
            Kelto_Lobby_System::ClearError();
        Talmor_Game::Terminate(0);
    }
    else if (IsPartnerLeft())
        Talmor_Multiplayer_Game::SetMatchEndReason(TALMOR_MATCHEND_PLAYER_LEFT);
    return ANSWER_CLOSE;
}

// The text is chosen from the current state each time this runs. If none of the three conditions
// holds any more, nothing is printed and the result is still true.
bool Talmor_GUIMenu_MessageBox_Game::PopulateDialog()
{
    const Kelto_UnicodeChar* wszText = nullptr;
    if (IsNotEnoughPlayers())
    {
        wszText = MenuText(TEXT_NOT_ENOUGH_PLAYERS);
        KELTO_ASSERT(wszText, "Couldn't find empty game error text");
        if (!wszText)
            wszText = u"Not enough players to play the game";
    }
    else if (IsSyncing())
    {
        wszText = MenuText(TEXT_SYNCING);
        KELTO_ASSERT(wszText, "Couldn't find syncing text");
        if (!wszText)
            wszText = u"Syncing...";
    }
    else if (IsPartnerLeft())
    {
        wszText = MenuText(TEXT_PARTNER_LEFT);
        KELTO_ASSERT(wszText, "Couldn't find empty lobby error text");
        if (!wszText)
            wszText = u"Your partner has left the game";
    }
    if (wszText)
        PrintText(wszText);
    return true;
}

// -------------------------------------------------------------------------------------------
// Generic

Talmor_GUIMenu_MessageBox_Generic::Talmor_GUIMenu_MessageBox_Generic(u32 uTextID, u32 uTextPageID, s32 iPriority,
                                                                     Kelto_Callback* pxYes, Kelto_Callback* pxNo,
                                                                     u32 uFlags, Kelto_Callback* pxText)
    : Kelto_GUIMenu_MessageBox(uFlags, iPriority, uTextID, nullptr), m_pxYes(pxYes), m_pxNo(pxNo), m_pxText(pxText)
{
    // The base constructor is given the text ID only, so the page that the ID belongs to is set
    // separately.
    SetTextPageID(uTextPageID);
}

Talmor_GUIMenu_MessageBox_Generic::~Talmor_GUIMenu_MessageBox_Generic()
{
    // The text callback is the box's as the other two are: it would be lost otherwise.
    delete m_pxYes;
    delete m_pxNo;
    delete m_pxText;
    // A box destroyed in frame 41 stores 42. Adding one keeps 0 free for never, even for a box
    // that goes in frame 0.
    s_uGenericGoneFrame = Kelto_Timers::GetFrameNumber() + 1;
}

// Takes ownership of the three callbacks in every case, shown or not, so a caller must not delete
// them or use them after this call. Any of them may be null.
void Talmor_GUIMenu_MessageBox_Generic::Create(u32 uTextID, u32 uTextPageID, s32 iPriority, Kelto_Callback* pxYes,
                                               Kelto_Callback* pxNo, u32 uFlags, Kelto_Callback* pxText)
{
    if (!Talmor_GUIMenu_MessageBox_CanShow())
    {
        delete pxYes;
        delete pxNo;
        delete pxText;
        return;
    }
    Talmor_GUIMenu_MessageBox_Generic* pxBox =
        new (std::nothrow) Talmor_GUIMenu_MessageBox_Generic(uTextID, uTextPageID, iPriority, pxYes, pxNo, uFlags, pxText);
    // The constructor has not run when the allocation fails, so no destructor will free the
    // callbacks and it has to be done here.
    if (!pxBox)
    {
        delete pxYes;
        delete pxNo;
        delete pxText;
        return;
    }
    pxBox->Activate(true);
}

// Still true for the rest of the frame in which a generic box went. With 42 stored, frame 41
// compares 42 with 42 and answers true, while frame 42 compares 42 with 43 and answers false. Code
// that runs later in that frame thus does not take the screen to be free already.
bool Talmor_GUIMenu_MessageBox_Generic::IsAnyMessageBoxShown()
{
    return Kelto_GUIMenu_MsgBoxes::IsMessageBoxActive() || s_uGenericGoneFrame == Kelto_Timers::GetFrameNumber() + 1;
}

// The callback runs while the box still exists and still owns it, so the callback must not delete
// itself.
u32 Talmor_GUIMenu_MessageBox_Generic::OnYes()
{
    RunCallback(m_pxYes);
    return ANSWER_CLOSE;
}

u32 Talmor_GUIMenu_MessageBox_Generic::OnNo()
{
    RunCallback(m_pxNo);
    return ANSWER_CLOSE;
}

// A text callback does the printing itself and replaces the text ID altogether; without one, the
// base class fills the dialog.
bool Talmor_GUIMenu_MessageBox_Generic::PopulateDialog()
{
    if (!m_pxText)
        return Kelto_GUIMenu_MessageBox::PopulateDialog();
    m_pxText->Call();
    return true;
}

// -------------------------------------------------------------------------------------------
// Game error

Talmor_GUIMenu_MessageBox_Game_Error::Talmor_GUIMenu_MessageBox_Game_Error()
    : Kelto_GUIMenu_MessageBox(FLAG_CONFIRM_ALTERNATE, 1, 0, nullptr)
{
}

// Waits until loading has finished and a page that is not closing has the focus, so the error
// appears over a settled menu. It also needs a lobby, which OnUpdate goes on checking.
bool Talmor_GUIMenu_MessageBox_Game_Error::ShouldOpen()
{
    if (!Talmor_GUIMenu_MessageBox_CanShow())
        return false;
    const u32 uPageID = Kelto_GUIMenu_System::GetFocusedMenuPageID();
    return Kelto_AsyncLoader::IsLoadFinished() && uPageID != 0 && !Kelto_GUIMenu_System::IsMenuPageClosing(uPageID) &&
           Talmor_Game::GetTerminationReason() != 0 && Kelto_Lobby_System::GetLobby();
}

// When the lobby goes, the error goes with it. The reason is cleared too, or the old error would
// open the box again as soon as there was another lobby.
u32 Talmor_GUIMenu_MessageBox_Game_Error::OnUpdate()
{
    if (Kelto_Lobby_System::GetLobby())
        return ANSWER_NONE;
    Talmor_Game::ClearTerminationReason();
    return ANSWER_CLOSE;
}

// ShouldOpen looks for a reason other than 0, so closing without clearing it would bring the box
// straight back.
u32 Talmor_GUIMenu_MessageBox_Game_Error::OnYes()
{
    Talmor_Game::ClearTerminationReason();
    return ANSWER_CLOSE;
}

// The code is printed in hexadecimal with at least three digits: reason 26 appears as 0x01a.
bool Talmor_GUIMenu_MessageBox_Game_Error::PopulateDialog()
{
    if (GetFlags() & FLAG_ACTIVITY)
        PrintText(u"A Game Error Occurred");
    else
        Kelto_CommandConsole::Printf_Wide(u"%s\n Debug Code 0x%03x", u"A Game Error Occurred",
                                          Talmor_Game::GetTerminationReason());
    return true;
}

// -------------------------------------------------------------------------------------------
// Profile

Talmor_GUIMenu_MessageBox_Profile::Talmor_GUIMenu_MessageBox_Profile() : Kelto_GUIMenu_MessageBox(FLAG_ACTIVITY, 3, 0, nullptr)
{
}

bool Talmor_GUIMenu_MessageBox_Profile::ShouldOpen()
{
    return Talmor_GUIMenu_MessageBox_CanShow() && Talmor_PlayerProfileLoadAndSave::IsCreatingProfile();
}

// Uses the same query as ShouldOpen, so the box stays for exactly as long as the condition that
// opened it.
u32 Talmor_GUIMenu_MessageBox_Profile::OnUpdate()
{
    return Talmor_PlayerProfileLoadAndSave::IsCreatingProfile() ? ANSWER_NONE : ANSWER_CLOSE;
}

bool Talmor_GUIMenu_MessageBox_Profile::PopulateDialog()
{
    // The platform profile layer of this program creates and loads nothing itself (its creating
    // and loading queries answer false), so only the save shows its own line.
    PrintText(Talmor_PlayerProfileLoadAndSave::IsSaving() ? u"Saving profile..." : u"Profile error...");
    return true;
}

// -------------------------------------------------------------------------------------------
// Quick match

Talmor_GUIMenu_MessageBox_QuickMatch::Talmor_GUIMenu_MessageBox_QuickMatch()
    : Kelto_GUIMenu_MessageBox(FLAG_ACTIVITY | FLAG_CANCEL, 3, 0, nullptr)
{
}

// The lobby settings are brought up to date before the search begins, so that it does not start
// from old ones.
void Talmor_GUIMenu_MessageBox_QuickMatch::OnOpen()
{
    Talmor_FrontEnd_Lobby::UpdateCreateSettings();
    Kelto_Matchmaking_System::BeginAutomatch();
}

// The counterpart of OnOpen. It does not ask why the box closes, so the cancel is also issued
// after a match has been found.
void Talmor_GUIMenu_MessageBox_QuickMatch::OnClose()
{
    Kelto_Matchmaking_System::CancelAutomatch();
}

// A pending lobby invitation takes precedence and counts as a no, which ends the search. Otherwise
// the box waits until the search is complete and a lobby exists; either one alone is not enough.
u32 Talmor_GUIMenu_MessageBox_QuickMatch::OnUpdate()
{
    if (Talmor_FrontEnd_Lobby::IsLobbyInvitePending())
        return OnButtonNo();
    if (Kelto_Lobby_System::GetSearchState() != KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE || !Kelto_Lobby_System::GetLobby())
        return ANSWER_NONE;
    OpenPageAlone(PAGE_PREGAME, PAGE_MULTIPLAYER);
    Talmor_FrontEnd_3DMenuHandler::ActivateCutscene("searching-pregame", false, false);
    return ANSWER_CLOSE;
}

// Giving up leads to the search page and success to the pregame page; both go back to the
// multiplayer page.
u32 Talmor_GUIMenu_MessageBox_QuickMatch::OnNo()
{
    OpenPageAlone(PAGE_SEARCH, PAGE_MULTIPLAYER);
    Talmor_FrontEnd_3DMenuHandler::ActivateCutscene("searching-quickmatch", false, false);
    return ANSWER_CLOSE;
}

bool Talmor_GUIMenu_MessageBox_QuickMatch::PopulateDialog()
{
    // There may be no matchmaking output yet. An empty string takes its place, because the line is
    // passed to a %s below.
    const Kelto_UnicodeChar* wszLine = Talmor_FrontEnd_Lobby::GetLatestMatchmakingOutput();
    if (!wszLine)
        wszLine = u"";
    // Without its text the matchmaking line shows alone.
    if (const Kelto_UnicodeChar* wszText = MenuText(TEXT_SEARCHING))
        Kelto_CommandConsole::Printf_Wide(u"%s\n%s", wszText, wszLine);
    else
        PrintText(wszLine);
    return true;
}

// -------------------------------------------------------------------------------------------
// Restart

Talmor_GUIMenu_MessageBox_Restart::Talmor_GUIMenu_MessageBox_Restart() : Kelto_GUIMenu_MessageBox(FLAG_YES_NO, 3, 0, nullptr)
{
}

// uOption has two uses in a question: it picks the question's text and is sent back with the
// answer.
void Talmor_GUIMenu_MessageBox_Restart::Activate(u32 uMode, u32 uOption)
{
    if (!Talmor_GUIMenu_MessageBox_CanShow())
        return;
    m_uMode = uMode;
    m_uOption = uOption;
    m_fAnswerLock = ANSWER_LOCK_SECONDS;
    m_fTimeStamp = Kelto_Timers::GetSyncedTime();
    // The class name is needed here: this two-argument Activate hides the base class's one. The
    // mode must be set before the call, since OnOpen chooses the buttons from it.
    Kelto_GUIMenu_MessageBox::Activate(false);
}

void Talmor_GUIMenu_MessageBox_Restart::OnOpen()
{
    // Set again so that the lock counts from the moment the box appears, even if that is later
    // than its activation.
    m_fAnswerLock = ANSWER_LOCK_SECONDS;
    m_fTimeStamp = Kelto_Timers::GetSyncedTime();
    SetFlags(m_uMode == MODE_QUESTION ? FLAG_YES_NO : m_uMode == MODE_WAITING ? FLAG_CANCEL : FLAG_CONFIRM_ALTERNATE);
}

// The lock runs down by the synced time passed since the last update: with 0.5 left and the time
// going from 10.0 to 10.2, 0.3 remains. At 0 or below it is no longer touched. A reset of the game
// closes the box whether or not the lock has run out.
u32 Talmor_GUIMenu_MessageBox_Restart::OnUpdate()
{
    if (m_fAnswerLock > 0.0f)
    {
        const f32 fNow = Kelto_Timers::GetSyncedTime();
        m_fAnswerLock -= fNow - m_fTimeStamp;
        m_fTimeStamp = fNow;
    }
    return Talmor_Game::GetState() == TALMOR_GAMESTATE_RESETTING ? ANSWER_CLOSE : ANSWER_NONE;
}

// While the lock runs, a press is dropped and not remembered, so a button still being pressed from
// earlier play does not answer the question. The player has to press again afterwards.
u32 Talmor_GUIMenu_MessageBox_Restart::OnYes()
{
    if (m_fAnswerLock > 0.0f)
        return ANSWER_NONE;
    // The option travels as a single byte, so it must not exceed 255.
    if (m_uMode == MODE_QUESTION)
        Talmor_Game_Core::SendActionResponse(static_cast<u8>(m_uOption), 1);
    return ANSWER_CLOSE;
}

// A no to the question is sent as response 0 for its option. While waiting for the others it
// withdraws the player's own request instead, and in any other mode it sends nothing.
u32 Talmor_GUIMenu_MessageBox_Restart::OnNo()
{
    if (m_fAnswerLock > 0.0f)
        return ANSWER_NONE;
    if (m_uMode == MODE_QUESTION)
        Talmor_Game_Core::SendActionResponse(static_cast<u8>(m_uOption), 0);
    else if (m_uMode == MODE_WAITING)
        Talmor_Game_Core::SendActionResponse(OPTION_WITHDRAWN, 0);
    return ANSWER_CLOSE;
}

bool Talmor_GUIMenu_MessageBox_Restart::PopulateDialog()
{
    static const u32 s_auQuestionText[] = {0xa237157au, 0x589456du, 0xddd1bf53u};
    u32 uTextID = TEXT_WAITING;
    // Options 0 to 2 have a text of their own. Option 3 or above gives ID 0, for which MenuText
    // returns null, so the assertion reports it and the box asks "Continue?".
    if (m_uMode == MODE_QUESTION)
        uTextID = m_uOption < sizeof(s_auQuestionText) / sizeof(s_auQuestionText[0]) ? s_auQuestionText[m_uOption] : 0;
    const Kelto_UnicodeChar* wszText = MenuText(uTextID);
    KELTO_ASSERT(wszText, "Couldn't find restart text");
    if (!wszText)
        wszText = m_uMode == MODE_QUESTION ? u"Continue?" : u"Waiting for player...";
    PrintText(wszText);
    return true;
}
