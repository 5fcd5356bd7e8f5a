/*
 * Runs automatic matchmaking as a state machine: search for lobbies, score the results, join the
 * best one, or host a lobby and wait for players. BeginAutomatch enters the searching state, and
 * from then on Update, meant to be called once a frame, reads the lobby system's state and moves
 * on through SetState, which does the entry work of the new state and tells the event callback.
 * When no lobby is good enough, RelaxThresholds lowers the demands before the next search, so a
 * long wait accepts poorer matches. State, tunables and game hooks live in one file-level object,
 * so there is a single matchmaking run at a time. Initialise must come before BeginAutomatch and
 * Update, and Shutdown frees what it allocated.
 */
#include "kelto/independent/network/online/kelto_matchmaking.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_callback.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobby_hostscore.h"
#include "kelto/independent/network/online/kelto_lobby_searchresults.h"
#include "kelto/independent/network/online/kelto_lobbyapi.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_onlinelog.h"

namespace
{
// One past the last valid result index, so a test for an index below
// KELTO_LOBBY_MAX_SEARCH_RESULTS also answers whether a lobby was chosen.
constexpr u32 kuNoLobby = KELTO_LOBBY_MAX_SEARCH_RESULTS;
// Equals the widest gap between two skills in the range 0 to 20, so a gap of 20 lands exactly on
// fMQForWorstSkillMatch in GetMatchQuality.
constexpr f32 kfSkillScale = 20.0f;

// Settings that outlive Shutdown and Initialise; ResetForTest puts these defaults back. The two
// initial thresholds are copied into working values, so a change to them shows at the next
// Initialise or ResetThresholds and not in the middle of a run.
struct Tunables
{
    u32 uMinPlayers = 6;
    u32 uMaxPlayers = 12;
    f32 fInitialMQT = 0.9f;
    f32 fMQTIncrement = 0.15f;
    f32 fMinMatchQuality = 0.0f;
    f32 fMQForWorstSkillMatch = 0.4f;
    s32 iHostScoreInitialThreshold = 8;
    s32 iHostScoreThresholdIncrement = 3;
    u32 uMinSearchResults = 20;
    // The initialiser sets the first element, and any further ones start at zero. Update widens a
    // search only to a larger threshold, so a zero entry ends the widening.
    u32 auSkillThresholds[uKELTO_MATCHMAKING_NUM_SKILLTHRESHOLDS] = {9999};
    // In milliseconds, compared with the millisecond clock, unlike the float times below, which
    // are compared with summed frame times.
    u32 uStaleTimeMs = 10000;
    f32 fTimeBetweenSearches = 30.0f;
    f32 fTimeBetweenSearchesHostingAlone = 60.0f;
    f32 fTimeBetweenSearchesHosting = 300.0f;
    f32 fTimeBetweenHostingPrompts = 30.0f;
    // Hosting time during which a full lobby is wanted. After it the wanted count falls over
    // fLerpToMinPlayersTime, so with these defaults it starts to drop at 60 and reaches the
    // minimum at 90.
    f32 fMaxPlayersTime = 60.0f;
    f32 fLerpToMinPlayersTime = 30.0f;
    f32 fPlayerJoinedPauseTime = 5.0f;
    // The ping scales multiply the match quality. At 0.8 an otherwise perfect lobby misses the
    // initial threshold of 0.9 and passes after one relaxation to 0.75.
    f32 fPingScaleUnknown = 0.8f;
    f32 fPingScaleFailed = 0.8f;
    f32 fPingScaleError = 0.0f;
    f32 fPingCutoffBest = 50.0f;
    f32 fPingCutoffWorst = 250.0f;
};

// Holds raw owning pointers with no destructor, so Shutdown has to run before an instance is
// overwritten.
struct Statics
{
    Tunables xTune;
    bool bInitialised = false;
    u32 eState = KELTO_MATCHMAKING_STATE_NONE;
    u32 ePreviousState = KELTO_MATCHMAKING_STATE_NONE;
    // Working threshold that PickBestLobby compares with. It starts at fInitialMQT and is lowered
    // by RelaxThresholds.
    f32 fMQT = 0.9f;
    s32 iHostScoreThreshold = 8;
    u32 uSkillIndex = 0;
    u32 uSkillThreshold = 9999;
    u32 uBestLobby = kuNoLobby;
    // Indexed like the current search results, so its marks mean nothing for a later result set;
    // entering the searching state clears them.
    bool* pbLobbyAttempted = nullptr;
    // Splits the connecting state in two: waiting for the old lobby to finish terminating, then
    // waiting for the outcome of the join.
    bool bJoinStarted = false;
    bool bPromptToCreateAccepted = false;
    bool bPromptToCreateDeclined = false;
    u32 uSearchResultsTimeStamp = 0;
    f32 fStateTime = 0.0f;
    // Advances in every state, so it must be zeroed when this machine becomes host, either by
    // creating a lobby or by taking one over.
    f32 fHostingAttemptTime = 0.0f;
    f32 fTimeSinceAnyoneJoined = 0.0f;
    // Also runs in every state. The choosing state reads it to decide whether stale results lead
    // to a hosting prompt or to another search.
    f32 fPromptTimer = 0.0f;
    u32 uLastPlayerCount = 0;
    Kelto_Lobby_HostScoreCalculator* pxCalculator = nullptr;
    // Null-terminated list, hence the extra element. These items are owned here, while items
    // passed to Initialise stay with the caller.
    Kelto_Lobby_HostScoreItem* apxDefaultItems[uKELTO_MATCHMAKING_NUM_DEFAULT_HOSTSCORE_ITEMS + 1] = {};
    u32 uNumHostScoreItems = 0;
    Kelto_Matchmaking_System::EventCallback pfnEventCallback = nullptr;
    // The console is given this field's address, so the object must stay where it is; ResetForTest
    // assigns over it in place for that reason.
    bool bShowDebug = false;
    Kelto_Matchmaking_ProjectHooks xHooks = {};
};
Statics s;

void Log(const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    Kelto_Online_LogV("MATCHMAKING", szFormat, xArgs);
    va_end(xArgs);
}

// Some callers pass the address of a stack local, so a callback must copy the data it wants before
// it returns. Its return value is ignored here, unlike in PostEvent.
void SendEvent(u32 uEvent, const void* pData)
{
    if (s.pfnEventCallback)
        s.pfnEventCallback(uEvent, pData);
}

Kelto_Lobby* HostedLobby() { return Kelto_Lobby_System::GetLobby(); }

// Does nothing without a lobby, which lets SetState use it on entry to the finished state whether
// or not one exists.
void SetLobbyAutomatch(bool bAutomatch)
{
    if (Kelto_Lobby_System::GetLobby())
        Kelto_Lobby_System::SetAutomatch(bAutomatch);
}

bool IsLobbyAutomatch() { return Kelto_Lobby_System::IsAutomatch(); }

// Turns the console's help and initialisation checks into one answer.
bool CanRun(bool bHelp)
{
    // A help request ends with false before anything else runs, so asking for help never starts or
    // cancels matchmaking.
    if (bHelp)
        return false;
    KELTO_ASSERT(Kelto_Matchmaking_System::IsInitialised(), "not intialised");
    return Kelto_Matchmaking_System::IsInitialised();
}

// The short circuit matters: BeginAutomatch is reached only after CanRun has agreed, and its
// refusal becomes the command's result.
bool Cmd_BeginAutomatch(bool bHelp) { return CanRun(bHelp) && Kelto_Matchmaking_System::BeginAutomatch(); }
bool Cmd_CancelAutomatch(bool bHelp)
{
    if (!CanRun(bHelp))
        return false;
    Kelto_Matchmaking_System::CancelAutomatch();
    return true;
}
bool Cmd_ForceAutomatchStart(bool bHelp)
{
    if (!CanRun(bHelp))
        return false;
    Kelto_Matchmaking_System::ForceAutomatchStart();
    return true;
}
// The text comes from the game's hook. Without a hook the command prints nothing and still counts
// as handled.
bool Cmd_PrintAutomatchStatus(unsigned uLine, bool bNoParameter, bool bHelp)
{
    if (bNoParameter || !CanRun(bHelp))
        return false;
    if (s.xHooks.pfnPrintMatchmakingOutputLine)
        s.xHooks.pfnPrintMatchmakingOutputLine(uLine);
    return true;
}
// The commands that print "1" or "0" for one query.
struct FlagCommand
{
    const char16_t* pwcName;
    bool (*pfnQuery)();
};
// Needs static storage because RegisterConsoleCommands binds pointers to these elements into the
// console's handlers.
const FlagCommand s_axFlagCommands[] = {
    {u"Network.Matchmaking.AutomatchActive", &Kelto_Matchmaking_System::IsActive},
    {u"Network.Matchmaking.AutomatchComplete", &Kelto_Matchmaking_System::IsFinished},
    {u"Network.Matchmaking.ErrorOccured", &Kelto_Matchmaking_System::IsError},
    {u"Network.Matchmaking.ShouldPromptToCreate", &Kelto_Matchmaking_System::IsPromptingToCreate},
};
bool RunFlagCommand(bool bHelp, const FlagCommand* pxCommand)
{
    if (!CanRun(bHelp))
        return false;
    Kelto_CommandConsole::Printf("%s", pxCommand->pfnQuery() ? "1" : "0");
    // Reports that the command ran; the query's own answer is in the printed digit.
    return true;
}
bool Cmd_AcceptCreateGame(bool bHelp) { return CanRun(bHelp) && Kelto_Matchmaking_System::AcceptCreateGame(); }
bool Cmd_DeclineCreateGame(bool bHelp) { return CanRun(bHelp) && Kelto_Matchmaking_System::DeclineCreateGame(); }

// Outside text for a log line: anything beyond ASCII shows as '?'.
void NarrowName(const char16_t* pwcName, char (&szOut)[KELTO_LOBBY_SEARCH_NAME_LENGTH])
{
    u32 u = 0;
    // Stops one short of the buffer so the terminator fits, cutting longer names. Control
    // characters become '?' as well, so a name with a line break cannot split a log line, and a
    // character stored as two UTF-16 units shows as two marks.
    for (; pwcName[u] && u + 1 < KELTO_LOBBY_SEARCH_NAME_LENGTH; ++u)
        szOut[u] = pwcName[u] >= 0x20 && pwcName[u] < 0x7F ? static_cast<char>(pwcName[u]) : '?';
    szOut[u] = 0;
}

bool IsSearchStale()
{
    // Strictly less than: results stamped at 5000 with the default 10000 are still fresh at 15000
    // and stale at 15001.
    return s.uSearchResultsTimeStamp + s.xTune.uStaleTimeMs < Kelto_Timers::GetMSecsSinceStart();
}
} // namespace

// ---------------------------------------------------------------------------
// Life cycle

void Kelto_Matchmaking_System::Initialise(Kelto_Lobby_HostScoreItem* const* ppxHostScoreItems)
{
    KELTO_ASSERT(!s.bInitialised, "already initialised?");
    // A second call leaves the running state untouched. Shutdown must come first if new host score
    // items are to be used.
    if (s.bInitialised)
        return;
    s.bInitialised = true;
    s.eState = KELTO_MATCHMAKING_STATE_NONE;
    // A null list selects the built-in item. A caller's own list is used as it is and is not freed
    // by Shutdown.
    if (!ppxHostScoreItems)
    {
        KELTO_ASSERT(!s.uNumHostScoreItems, "already setup default host migration settings");
        // Ties the array size to the single item created below, so raising the constant without
        // adding an item fails to build.
        static_assert(uKELTO_MATCHMAKING_NUM_DEFAULT_HOSTSCORE_ITEMS == 1, "constant needs updating");
        if (!s.uNumHostScoreItems)
        {
            s.apxDefaultItems[s.uNumHostScoreItems++] = new Kelto_Lobby_HostScoreItem_Completion;
            // The count was raised on the line before, so this writes the terminator just behind
            // the last item.
            s.apxDefaultItems[s.uNumHostScoreItems] = nullptr;
        }
        ppxHostScoreItems = s.apxDefaultItems;
    }
    delete s.pxCalculator;
    s.pxCalculator = new Kelto_Lobby_HostScoreCalculator(ppxHostScoreItems);
    s.uBestLobby = kuNoLobby;
    s.fStateTime = s.fHostingAttemptTime = s.fTimeSinceAnyoneJoined = s.fPromptTimer = 0.0f;
    s.uSearchResultsTimeStamp = 0;
    s.uLastPlayerCount = 0;
    // The working thresholds are copied from the tunables, so setters called before Initialise
    // take effect. The tunables, event callback and hooks themselves are not touched here.
    s.fMQT = s.xTune.fInitialMQT;
    s.iHostScoreThreshold = s.xTune.iHostScoreInitialThreshold;
    KELTO_ASSERT(!s.pbLobbyAttempted, "memory leak?");
    delete[] s.pbLobbyAttempted;
    // The empty parentheses value-initialise the array, so no lobby starts out marked as
    // attempted.
    s.pbLobbyAttempted = new bool[KELTO_LOBBY_MAX_SEARCH_RESULTS]();
    s.bJoinStarted = false;
    RegisterConsoleCommands();
}

void Kelto_Matchmaking_System::Shutdown()
{
    // Set directly and not through SetState, so no state change event is sent. The lobby is not
    // left here either; CancelAutomatch does that.
    s.eState = KELTO_MATCHMAKING_STATE_NONE;
    delete[] s.pbLobbyAttempted;
    s.pbLobbyAttempted = nullptr;
    // The calculator was built from the item list, so it goes before the items are deleted.
    delete s.pxCalculator;
    s.pxCalculator = nullptr;
    s.bInitialised = false;
    // Covers the built-in items only, as the count stays zero when the caller supplied a list.
    // Zeroing the count afterwards lets a later Initialise build them again.
    for (u32 u = 0; u < s.uNumHostScoreItems; ++u)
    {
        delete s.apxDefaultItems[u];
        s.apxDefaultItems[u] = nullptr;
    }
    s.uNumHostScoreItems = 0;
}

void Kelto_Matchmaking_System::RegisterConsoleCommands()
{
    // One name stands for the whole set: if it exists, the others were added with it. This makes
    // another Initialise after a Shutdown harmless, and a new command belongs below this check.
    if (Kelto_CommandConsole::CmdExists(u"Network.Matchmaking.BeginAutomatch"))
        return;
    Kelto_CommandConsole::AddCmd_Void(u"Network.Matchmaking.BeginAutomatch", &Cmd_BeginAutomatch);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Matchmaking.CancelAutomatch", &Cmd_CancelAutomatch);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Matchmaking.ForceAutomatchStart", &Cmd_ForceAutomatchStart);
    Kelto_CommandConsole::AddCmd_UInt(u"Network.Matchmaking.PrintAutomatchStatus", &Cmd_PrintAutomatchStatus);
    for (const FlagCommand& rxCommand : s_axFlagCommands)
    {
        // Binds the table entry, so one function serves the whole table and a new query needs just
        // a new row.
        const Kelto_CommandConsole_BoundFunctor<const FlagCommand*, bool> xRun(&RunFlagCommand, &rxCommand);
        Kelto_CommandConsole::AddCmd_Void(rxCommand.pwcName, Kelto_CommandConsole_Handler_Void(xRun));
    }
    Kelto_CommandConsole::AddCmd_Void(u"Network.Matchmaking.AcceptCreateGame", &Cmd_AcceptCreateGame);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Matchmaking.DeclineCreateGame", &Cmd_DeclineCreateGame);
    Kelto_CommandConsole::AddVar_Bool(u"Network.Matchmaking.ShowDebug", &s.bShowDebug);
}

// ---------------------------------------------------------------------------
// Control

bool Kelto_Matchmaking_System::BeginAutomatch()
{
    KELTO_ASSERT(Kelto_Lobby_System::GetState() != KELTO_LOBBY_STATE_TERMINATING,
                 "Must wait for lobby to terminate before starting matchmaking - crash likely.");
    // The error state is neither idle nor finished, so after an error CancelAutomatch has to bring
    // the state back to none before a new run can begin.
    const bool bCanStart = s.bInitialised && (IsIdle() || IsFinished());
    KELTO_ASSERT(bCanStart, "can't start");
    if (!bCanStart)
        return false;
    // Sent ahead of SetState, so the callback hears of the start before the first state change and
    // before the first search goes out.
    SendEvent(KELTO_MATCHMAKING_EVENT_STARTED, nullptr);
    SetState(KELTO_MATCHMAKING_STATE_SEARCHING);
    // Starts the interval after which stale results lead to a hosting prompt.
    s.fPromptTimer = 0.0f;
    return true;
}

void Kelto_Matchmaking_System::CancelAutomatch()
{
    if (!s.bInitialised)
        return;
    // The lobby and any search are dropped even when the machine is idle, so this also serves to
    // leave a lobby after matchmaking has finished.
    Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT);
    Kelto_Lobby_System::CancelSearch();
    // SetState asserts on a change to the same state, so an idle machine must skip it.
    if (s.eState != KELTO_MATCHMAKING_STATE_NONE)
        SetState(KELTO_MATCHMAKING_STATE_NONE);
    // Without this the next run would begin with thresholds already relaxed by the cancelled one.
    ResetThresholds();
}

// Ends the wait for players early. Entering the finished state resets the thresholds and takes the
// automatch mark off the lobby.
void Kelto_Matchmaking_System::ForceAutomatchStart()
{
    const bool bHost = Kelto_Lobby_System::IsHost();
    KELTO_ASSERT(bHost, "only expected when host");
    if (bHost && s.bInitialised && s.eState != KELTO_MATCHMAKING_STATE_FINISHED)
        SetState(KELTO_MATCHMAKING_STATE_FINISHED);
}

bool Kelto_Matchmaking_System::AcceptCreateGame()
{
    if (s.eState != KELTO_MATCHMAKING_STATE_PROMPTING_TO_CREATE)
    {
        KELTO_ASSERT(false, "unexpected state");
        return false;
    }
    KELTO_ASSERT(!s.bPromptToCreateAccepted, "already accepted");
    KELTO_ASSERT(!s.bPromptToCreateDeclined, "already declined");
    // Records the answer only; the next Update acts on it. That Update looks at the host score
    // first, so a band below the threshold sends the machine to wait even though the player
    // accepted.
    s.bPromptToCreateAccepted = true;
    return true;
}

// The counterpart of AcceptCreateGame: Update answers a refusal by waiting for
// fTimeBetweenSearches and then searching with relaxed thresholds.
bool Kelto_Matchmaking_System::DeclineCreateGame()
{
    if (s.eState != KELTO_MATCHMAKING_STATE_PROMPTING_TO_CREATE)
    {
        KELTO_ASSERT(false, "unexpected state");
        return false;
    }
    KELTO_ASSERT(!s.bPromptToCreateAccepted, "already accepted");
    KELTO_ASSERT(!s.bPromptToCreateDeclined, "already declined");
    s.bPromptToCreateDeclined = true;
    return true;
}

void Kelto_Matchmaking_System::SetEventCallback(EventCallback pfnCallback) { s.pfnEventCallback = pfnCallback; }

bool Kelto_Matchmaking_System::PostEvent(u32 uEvent, const void* pData)
{
    // While matchmaking is active an event from outside is swallowed and reported as handled. At
    // other times the callback's answer is passed back, or false if there is no callback.
    if (IsActive())
    {
        KELTO_ASSERT(false, "Shouldn't getting this when active");
        return true;
    }
    return s.pfnEventCallback ? s.pfnEventCallback(uEvent, pData) : false;
}

// ---------------------------------------------------------------------------
// Queries

bool Kelto_Matchmaking_System::IsInitialised() { return s.bInitialised; }
bool Kelto_Matchmaking_System::IsIdle() { return s.eState == KELTO_MATCHMAKING_STATE_NONE; }
bool Kelto_Matchmaking_System::IsFinished() { return s.eState == KELTO_MATCHMAKING_STATE_FINISHED; }
// The error state counts as active, so PostEvent keeps swallowing events until the error is
// cancelled.
bool Kelto_Matchmaking_System::IsActive() { return !IsIdle() && !IsFinished(); }
bool Kelto_Matchmaking_System::IsError() { return s.eState == KELTO_MATCHMAKING_STATE_ERROR; }
bool Kelto_Matchmaking_System::IsPromptingToCreate() { return s.eState == KELTO_MATCHMAKING_STATE_PROMPTING_TO_CREATE; }
u32 Kelto_Matchmaking_System::GetState() { return s.eState; }

bool Kelto_Matchmaking_System::IsInAutomatchLobby()
{
    // A host counts in any state but error, because it keeps its lobby while it searches for a
    // better one. The states below cover a client waiting in someone else's lobby.
    if (s.bInitialised && Kelto_Lobby_System::IsHost() && !IsError())
        return true;
    return s.eState == KELTO_MATCHMAKING_STATE_HOSTING || s.eState == KELTO_MATCHMAKING_STATE_WAITING;
}

u32 Kelto_Matchmaking_System::GetAutomatchOpenSlots() { return Kelto_Lobby_System::GetAutomatchOpenSlots(); }

const char* Kelto_Matchmaking_System::GetStateName(u32 eState)
{
    // Indexed by state number, so the order must follow the KELTO_MATCHMAKING_STATE_ values. A
    // number past the end gives "Unknown".
    static const char* const s_apszNames[] = {"None",      "Searching",          "Connecting",
                                              "Hosting",   "Choosing",           "Prompting to Create",
                                              "Waiting to Search", "Creating", "Waiting",
                                              "Finished",  "Error"};
    return eState < sizeof(s_apszNames) / sizeof(s_apszNames[0]) ? s_apszNames[eState] : "Unknown";
}

f32 Kelto_Matchmaking_System::GetMatchQualityThreshold() { return s.fMQT; }
s32 Kelto_Matchmaking_System::GetHostScoreThreshold() { return s.iHostScoreThreshold; }
f32 Kelto_Matchmaking_System::GetHostingAttemptTime() { return s.fHostingAttemptTime; }

// ---------------------------------------------------------------------------
// Tunables

void Kelto_Matchmaking_System::SetMinMaxPlayers(u32 uMinPlayers, u32 uMaxPlayers)
{
    KELTO_ASSERT(uMinPlayers <= uMaxPlayers, "Requested Minimum Player value is higher than the maximum.  New settings "
                                             "have been ignored for stability reasons.");
    // Equal values are accepted and make the wanted player count constant over time. The pair is
    // stored together so the minimum never exceeds the maximum.
    if (uMinPlayers > uMaxPlayers)
        return;
    s.xTune.uMinPlayers = uMinPlayers;
    s.xTune.uMaxPlayers = uMaxPlayers;
}

namespace
{
// NaN fails both comparisons, so it is refused like any value out of range.
bool IsUnit(f32 f) { return f >= 0.0f && f <= 1.0f; }

// Stores a tunable when the value is in its range; reports it otherwise.
template <class T> void StoreChecked(T& rxTunable, T xValue, bool bInRange, const char* szReport)
{
    KELTO_ASSERT(bInRange, szReport);
    if (bInRange)
        rxTunable = xValue;
}
} // namespace

void Kelto_Matchmaking_System::SetInitialMatchQualityThreshold(f32 fInitialMatchThreshold)
{
    StoreChecked(s.xTune.fInitialMQT, fInitialMatchThreshold, fInitialMatchThreshold > s.xTune.fMQTIncrement,
                 "New Initial Match Threshold is smaller than current Threshold Increment.");
}

void Kelto_Matchmaking_System::SetMatchQualityThresholdIncrement(f32 fMatchThresholdIncrement)
{
    StoreChecked(s.xTune.fMQTIncrement, fMatchThresholdIncrement, fMatchThresholdIncrement <= s.xTune.fInitialMQT,
                 "New Initial Match Threshold increment is larger than current initial threshold.");
}

void Kelto_Matchmaking_System::SetMinMatchQuality(f32 fMinMQ)
{
    // The floor that RelaxThresholds cannot go below. At zero, enough relaxing lets any lobby with
    // a free slot through, whatever its quality.
    StoreChecked(s.xTune.fMinMatchQuality, fMinMQ, IsUnit(fMinMQ), "invalid value");
}

void Kelto_Matchmaking_System::SetMatchQualityForWorstSkillMatch(f32 fMQForWorstSkillMatch)
{
    StoreChecked(s.xTune.fMQForWorstSkillMatch, fMQForWorstSkillMatch, IsUnit(fMQForWorstSkillMatch), "invalid value");
}

u32 Kelto_Matchmaking_System::GetSkillThreshold(u32 uIndex)
{
    KELTO_ASSERT(uIndex < uKELTO_MATCHMAKING_NUM_SKILLTHRESHOLDS, "Passed index is bigger than the threshold array.");
    // An index out of range reads as zero, the same as an entry that was never set.
    return uIndex < uKELTO_MATCHMAKING_NUM_SKILLTHRESHOLDS ? s.xTune.auSkillThresholds[uIndex] : 0;
}

void Kelto_Matchmaking_System::SetSkillThreshold(u32 uIndex, u32 uValue)
{
    KELTO_ASSERT(uIndex < uKELTO_MATCHMAKING_NUM_SKILLTHRESHOLDS, "Passed index is bigger than the threshold array.");
    // Values should rise with the index, since Update stops widening at the first entry that is
    // not larger. With 2, 5, 5 the search widens once, to 5, and then stays there.
    if (uIndex < uKELTO_MATCHMAKING_NUM_SKILLTHRESHOLDS)
        s.xTune.auSkillThresholds[uIndex] = uValue;
}

void Kelto_Matchmaking_System::SetSearchResultsStaleTime(u32 uStaleTimeInMSecs)
{
    KELTO_ASSERT(uStaleTimeInMSecs > 0, "This value should probably not be set to zero.");
    s.xTune.uStaleTimeMs = uStaleTimeInMSecs;
}

void Kelto_Matchmaking_System::SetTimeBetweenSearches(f32 fTimeBetweenSearches)
{
    StoreChecked(s.xTune.fTimeBetweenSearches, fTimeBetweenSearches, fTimeBetweenSearches >= 15.0f,
                 "time interval too small");
}

// Applies while the hosted lobby holds at most one player; SetTimeBetweenSearchesHosting covers a
// lobby with company. Both count from entry to the hosting state.
void Kelto_Matchmaking_System::SetTimeBetweenSearchesHostingAlone(f32 fTimeBetweenSearches)
{
    StoreChecked(s.xTune.fTimeBetweenSearchesHostingAlone, fTimeBetweenSearches, fTimeBetweenSearches >= 15.0f,
                 "time interval too small");
}

void Kelto_Matchmaking_System::SetTimeBetweenSearchesHosting(f32 fTimeBetweenSearches)
{
    StoreChecked(s.xTune.fTimeBetweenSearchesHosting, fTimeBetweenSearches, fTimeBetweenSearches >= 15.0f,
                 "time interval too small");
}

void Kelto_Matchmaking_System::SetTimeBetweenHostingPrompts(f32 fTimeBetweenHostingPrompts)
{
    StoreChecked(s.xTune.fTimeBetweenHostingPrompts, fTimeBetweenHostingPrompts, fTimeBetweenHostingPrompts > 0.0f,
                 "time interval too small");
}

void Kelto_Matchmaking_System::SetMaxPlayersTime(f32 fMaxPlayersTime)
{
    KELTO_ASSERT(fMaxPlayersTime >= 5.0f && fMaxPlayersTime < 99.9f, "unexpected wait time");
    s.xTune.fMaxPlayersTime = fMaxPlayersTime;
}

void Kelto_Matchmaking_System::SetLerpToMinPlayersTime(f32 fLerpToMinPlayersTime)
{
    // Must be above zero because GetSufficientPlayers divides by it.
    StoreChecked(s.xTune.fLerpToMinPlayersTime, fLerpToMinPlayersTime, fLerpToMinPlayersTime > 0.0f,
                 "unexpected wait time");
}

void Kelto_Matchmaking_System::SetPlayerJoinedPauseTime(f32 fPlayerJoinedPauseTime)
{
    // HasEnoughPlayers holds a lobby that is not full for this long after the latest join, so a
    // group arriving one by one is not cut off.
    StoreChecked(s.xTune.fPlayerJoinedPauseTime, fPlayerJoinedPauseTime, fPlayerJoinedPauseTime > 0.0f,
                 "unexpected wait time");
}

void Kelto_Matchmaking_System::SetPingScaleUnknown(f32 fScale)
{
    StoreChecked(s.xTune.fPingScaleUnknown, fScale, IsUnit(fScale), "invalid scale");
}

void Kelto_Matchmaking_System::SetPingScaleFailed(f32 fScale)
{
    StoreChecked(s.xTune.fPingScaleFailed, fScale, IsUnit(fScale), "invalid scale");
}

void Kelto_Matchmaking_System::SetPingScaleError(f32 fScale)
{
    StoreChecked(s.xTune.fPingScaleError, fScale, IsUnit(fScale), "invalid scale");
}

void Kelto_Matchmaking_System::SetPingCutoffs(f32 fBest, f32 fWorst)
{
    // The strict comparison keeps the divisor in GetPingQuality above zero, and storing both
    // cutoffs together means no half-updated pair is ever seen.
    const bool bOK = fBest < fWorst && fBest >= 0.0f;
    KELTO_ASSERT(bOK, "invalid ping cutoffs");
    if (bOK)
    {
        s.xTune.fPingCutoffBest = fBest;
        s.xTune.fPingCutoffWorst = fWorst;
    }
}

void Kelto_Matchmaking_System::SetHostScoreInitialThreshold(s32 iHostScoreInitialThreshold)
{
    StoreChecked(s.xTune.iHostScoreInitialThreshold, iHostScoreInitialThreshold,
                 iHostScoreInitialThreshold >= 0 && iHostScoreInitialThreshold <= 126, "invalid intial threshold");
}

void Kelto_Matchmaking_System::SetHostScoreThresholdIncrement(s32 iHostScoreThresholdIncrement)
{
    // Has to be positive, or RelaxThresholds would never bring the host score threshold down.
    StoreChecked(s.xTune.iHostScoreThresholdIncrement, iHostScoreThresholdIncrement, iHostScoreThresholdIncrement > 0,
                 "invalid increment");
}

void Kelto_Matchmaking_System::SetMinSearchResults(u32 uMinSearchResults)
{
    // Zero turns widening off, since no result count is below it.
    StoreChecked(s.xTune.uMinSearchResults, uMinSearchResults, uMinSearchResults <= KELTO_LOBBY_MAX_SEARCH_RESULTS,
                 "invalid max search results");
}

// ---------------------------------------------------------------------------
// Game hooks

void Kelto_Matchmaking_System::SetProjectHooks(const Kelto_Matchmaking_ProjectHooks& xHooks) { s.xHooks = xHooks; }
const Kelto_Matchmaking_ProjectHooks& Kelto_Matchmaking_System::GetProjectHooks() { return s.xHooks; }

void Kelto_Matchmaking_System::Project_SetAutomatchSearchFilters(u32 uSkillThreshold, Kelto_Lobby_SearchCriterion* pxCriteria,
                                                                 u32& ruNumCriteria)
{
    // Cleared before the hook is asked, so without a hook the caller sees zero criteria and not a
    // leftover count. The hook writes both the criteria and their number.
    ruNumCriteria = 0;
    if (s.xHooks.pfnSetAutomatchSearchFilters)
        s.xHooks.pfnSetAutomatchSearchFilters(uSkillThreshold, pxCriteria, ruNumCriteria);
    else
        KELTO_ASSERT(false, "Cannot set automatch search filters");
}

void Kelto_Matchmaking_System::Project_CreateLobbyForAutomatch()
{
    if (s.xHooks.pfnCreateLobbyForAutomatch)
        s.xHooks.pfnCreateLobbyForAutomatch();
    else
        KELTO_ASSERT(false, "Cannot create lobby for automatch");
}

int Kelto_Matchmaking_System::Project_GetLobbySkill(const Kelto_Lobby_Attributes& xAttributes)
{
    // Without a hook the skill is taken from the third attribute value, so a game that stores it
    // elsewhere has to supply the hook.
    return s.xHooks.pfnGetLobbySkill ? s.xHooks.pfnGetLobbySkill(xAttributes) : static_cast<int>(xAttributes.auValues[2]);
}

f32 Kelto_Matchmaking_System::Project_GetFilterMatchQuality(const Kelto_Lobby_Attributes& xAttributes)
{
    // One is neutral in GetMatchQuality's product, so without a hook skill and ping decide alone.
    return s.xHooks.pfnGetFilterMatchQuality ? s.xHooks.pfnGetFilterMatchQuality(xAttributes) : 1.0f;
}

// ---------------------------------------------------------------------------
// Scoring

void Kelto_Matchmaking_System::RelaxThresholds()
{
    if (s.fMQT > 0.0f)
    {
        // With the defaults the threshold goes 0.9, 0.75, 0.6 and so on, down to zero after about
        // six rounds. The clamp stops it at fMinMatchQuality.
        s.fMQT = Kelto_Maths::ClampToRange(s.fMQT - s.xTune.fMQTIncrement, s.xTune.fMinMatchQuality, 1.0f);
        Log("New MQT = %.02f\n", (double)s.fMQT);
    }
    if (s.iHostScoreThreshold > 0)
    {
        // With the defaults this runs 8, 5, 2, 0; the last step would give -1 and is clamped. At
        // zero a machine needs only a band that is not negative to be allowed to host.
        s.iHostScoreThreshold = Kelto_Maths::ClampToRange(s.iHostScoreThreshold - s.xTune.iHostScoreThresholdIncrement, 0,
                                                          s.xTune.iHostScoreInitialThreshold);
        Log("New host score threshold = %d\n", (int)s.iHostScoreThreshold);
    }
    // The data is the match quality threshold as an f32; the host score threshold is not part of
    // it. The event is sent even when both values already sit at their floor.
    SendEvent(KELTO_MATCHMAKING_EVENT_THRESHOLDS_RELAXED, &s.fMQT);
}

void Kelto_Matchmaking_System::ResetThresholds()
{
    s.fMQT = s.xTune.fInitialMQT;
    s.iHostScoreThreshold = s.xTune.iHostScoreInitialThreshold;
}

// Gives the player count that is enough to start, which shrinks with hosting time. For a lobby of
// 12 slots and 2 teams with the defaults, the bounds are 12 and 6. At 75 seconds the extra is (60
// + 30 - 75) * 6 / 30 = 3, so 9 players suffice; up to 60 seconds it is 12 and from 90 on it is 6.
u32 Kelto_Matchmaking_System::GetSufficientPlayers()
{
    const Kelto_Lobby* pxLobby = HostedLobby();
    if (!pxLobby)
    {
        KELTO_ASSERT(false, "no lobby, can't compute sufficient players!");
        return s.xTune.uMaxPlayers;
    }
    // The lobby may have fewer slots than the tunable, and waiting for more than fit would never
    // end.
    const u32 uUpper = Kelto_Maths::Min<u32>(pxLobby->GetMaxPlayers(), s.xTune.uMaxPlayers);
    KELTO_ASSERT(s.xTune.uMinPlayers <= uUpper, "invalid min/max players");
    // At least one player per team, even if the tunable minimum is lower.
    u32 uLower = Kelto_Maths::Max<u32>(pxLobby->GetNumTeams(), Kelto_Maths::Min(s.xTune.uMinPlayers, uUpper));
    // An empty upper bound (a lobby of no slots) must not make the clamp's range inverted.
    uLower = Kelto_Maths::ClampToRange<u32>(uLower, 1, Kelto_Maths::Max<u32>(uUpper, 1));
    const f32 fLerp = s.xTune.fLerpToMinPlayersTime;
    // The difference is taken in signed numbers because a lobby of no slots gives an upper bound
    // of 0 and a lower bound of 1, which would wrap as unsigned.
    const f32 fExtra = (s.xTune.fMaxPlayersTime + fLerp - s.fHostingAttemptTime) *
                       static_cast<f32>(static_cast<s32>(uUpper) - static_cast<s32>(uLower)) / fLerp;
    // Signed and wide because the extra turns negative late on: at 120 seconds it is -6, giving 0,
    // which the next test lifts back to the lower bound of 6. Early on it overshoots instead, 6 +
    // 18 = 24 at the start, and is capped at 12.
    const s64 iWanted = static_cast<s64>(uLower) + static_cast<s64>(std::nearbyint(fExtra));
    if (iWanted < static_cast<s64>(uLower))
        return uLower;
    if (iWanted > static_cast<s64>(Kelto_Maths::Max(uUpper, uLower)))
        return Kelto_Maths::Max(uUpper, uLower);
    return static_cast<u32>(iWanted);
}

bool Kelto_Matchmaking_System::HasEnoughPlayers()
{
    const Kelto_Lobby* pxLobby = HostedLobby();
    if (!pxLobby)
    {
        KELTO_ASSERT(false, "no lobby");
        return false;
    }
    const u32 uCount = pxLobby->GetNumPlayers();
    if (uCount < GetSufficientPlayers())
        return false;
    // A full lobby starts at once, as nobody else can join and the pause would gain nothing.
    if (uCount >= pxLobby->GetMaxPlayers())
        return true;
    return s.fTimeSinceAnyoneJoined > s.xTune.fPlayerJoinedPauseTime;
}

f32 Kelto_Matchmaking_System::GetPingQuality(s16 sPing)
{
    // Negative values are codes and not times. Each of the three known codes has its own scale, so
    // a lobby whose ping is merely unknown need not be ruled out.
    switch (sPing)
    {
    case -1: return s.xTune.fPingScaleUnknown;
    case -2: return s.xTune.fPingScaleFailed;
    case -3: return s.xTune.fPingScaleError;
    default: break;
    }
    // Any other negative value scores zero, so it cannot pass while the threshold is above zero.
    if (sPing < 0)
    {
        KELTO_ASSERT(false, "Invalid ping");
        return 0.0f;
    }
    const f32 fBest = s.xTune.fPingCutoffBest;
    const f32 fWorst = s.xTune.fPingCutoffWorst;
    if (!(fBest < fWorst))
    {
        KELTO_ASSERT(false, "invalid values set for matchmaking ping thresholds");
        return 0.0f;
    }
    const f32 fPing = static_cast<f32>(sPing);
    if (fPing <= fBest)
        return 1.0f;
    if (fPing >= fWorst)
        return 0.0f;
    // Falls linearly between the cutoffs: with 50 and 250, a ping of 150 gives 1 - 100 / 200 =
    // 0.5.
    return 1.0f - (fPing - fBest) / (fWorst - fBest);
}

// Multiplies skill, ping and filter quality, so one poor factor drags the whole score down. With
// the defaults, skills of 5 and 15 give 1 - 0.6 * 10 / 20 = 0.7, a ping of 100 gives 0.75, and a
// neutral filter leaves 0.525, which passes once the threshold has come down to 0.45.
f32 Kelto_Matchmaking_System::GetMatchQuality(const Kelto_Lobby_SearchResult& xResult)
{
    f32 fSkill = 1.0f;
    if (Kelto_Lobby_System::IsUsingRankedLobbies())
    {
        const s32 iMine = Kelto_Lobby_System::GetMeritSkill();
        const s32 iLobby = Project_GetLobbySkill(xResult.xAttributes);
        KELTO_ASSERT(iMine >= 0 && iMine <= 20, "invalid player skill");
        // The lobby's skill comes from another machine.
        if (iLobby < 0 || iLobby > 20)
            KELTO_NET_REPORT("invalid lobby skill");
        const f32 fWorst = s.xTune.fMQForWorstSkillMatch;
        // Widened first, because subtracting two extreme 32-bit values could overflow, and the
        // lobby's value can be any number.
        const s64 iDifference = static_cast<s64>(iLobby) - static_cast<s64>(iMine);
        const f32 fDifference = static_cast<f32>(iDifference < 0 ? -iDifference : iDifference);
        // The clamp bounds the effect of a skill out of range: a lobby claiming 1000 scores
        // fWorst, not a large negative value.
        fSkill = Kelto_Maths::ClampToRange(1.0f - (1.0f - fWorst) * fDifference / kfSkillScale, fWorst, 1.0f);
    }
    return fSkill * GetPingQuality(xResult.GetPing()) * Project_GetFilterMatchQuality(xResult.xAttributes);
}

u32 Kelto_Matchmaking_System::PickBestLobby()
{
    const u32 uNumResults = Kelto_Lobby_System::GetNumSearchResults();
    Log("PickBestLobby() from %u (my skill = %d)...\n", uNumResults, (int)Kelto_Lobby_System::GetMeritSkill());
    // Below any real quality, so a lobby scoring zero can still win once the threshold has dropped
    // to zero.
    f32 fBestQuality = -1.0f;
    u32 uBest = kuNoLobby;
    Kelto_Lobby* pxOwn = Kelto_Lobby_System::IsHost() ? HostedLobby() : nullptr;
    Kelto_LobbyAPI* pxAPI = Kelto_LobbyAPI::GetInstance();
    // A walk over no results would build a search of no elements, which reports itself.
    if (uNumResults > 0)
    {
        Kelto_PrimeSearch xSearch(static_cast<int>(uNumResults));
        for (int i = xSearch.GetNext(); i >= 0; i = xSearch.GetNext())
        {
            const u32 uIndex = static_cast<u32>(i);
            // Guards the attempted array, which has exactly this many elements.
            if (uIndex >= KELTO_LOBBY_MAX_SEARCH_RESULTS)
                continue;
            const Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetSearchResult(uIndex, false);
            // Skipping attempted lobbies makes a failed join move on to the next best result when
            // the choosing state runs again.
            if (!pxResult || (s.pbLobbyAttempted && s.pbLobbyAttempted[uIndex]) || pxResult->bBlacklisted)
                continue;
            if (pxResult->uNumPlayers >= pxResult->uMaxPlayers)
                KELTO_NET_REPORT("why are search results returning full lobbies?");
            if (pxOwn)
            {
                // A host gives up its lobby only for one with at least as many players, so small
                // lobbies fold into larger ones and not the other way round.
                if (pxResult->uNumPlayers < pxOwn->GetNumPlayers())
                    continue;
                // Breaks the tie when two hosts of equal size find each other. With IDs 7 and 4,
                // host 7 may join 4 while host 4 stays; without an order both could leave and each
                // try to join a lobby that is gone. Without the API the host stays put.
                if (pxResult->uNumPlayers == pxOwn->GetNumPlayers() &&
                    !(pxAPI && pxAPI->GetOwnServerID() >= pxAPI->GetServerID(*pxResult)))
                    continue;
            }
            const f32 fQuality = GetMatchQuality(*pxResult);
            // Full lobbies are reported above and ruled out here. Strictly greater means that
            // among equals the first one visited wins, so the order of the walk decides ties.
            if (pxResult->uNumPlayers < pxResult->uMaxPlayers && fQuality >= s.fMQT && fQuality > fBestQuality)
            {
                fBestQuality = fQuality;
                uBest = uIndex;
            }
            char szName[KELTO_LOBBY_SEARCH_NAME_LENGTH];
            NarrowName(pxResult->GetName(), szName);
            Log(" Lobby %u: Skill: %d, MQ: %f, MinMQ: %f, NumPlayers: %u, MaxPlayers: %u, Ping = %u, Name = %s\n", uIndex,
                Project_GetLobbySkill(pxResult->xAttributes), (double)fQuality, (double)s.fMQT, pxResult->uNumPlayers,
                pxResult->uMaxPlayers, (unsigned)pxResult->usPing, szName);
        }
    }
    if (uBest == kuNoLobby)
        Log("No suitable lobby found (cur MQT = %.02f)\n", (double)s.fMQT);
    else
        Log("Lobby [%u] found with MQ = %.02f (cur MQT = %.02f)\n", uBest, (double)fBestQuality, (double)s.fMQT);
    return uBest;
}

// ---------------------------------------------------------------------------
// The state machine

void Kelto_Matchmaking_System::PerformSearch()
{
    Log("Perform Search with Skill threshold = %u\n", s.uSkillThreshold);
    Kelto_Lobby_SearchCriterion axCriteria[KELTO_LOBBY_MAX_SEARCH_CRITERIA + 1];
    u32 uNumCriteria = 0;
    Project_SetAutomatchSearchFilters(s.uSkillThreshold, axCriteria, uNumCriteria);
    KELTO_ASSERT(uNumCriteria > 0, "didn't specify all search filters");
    KELTO_ASSERT(uNumCriteria <= KELTO_LOBBY_MAX_SEARCH_CRITERIA, "memory overrun");
    // Keeps the count handed to the search within the limit even where the assertion does not stop
    // the program.
    if (uNumCriteria > KELTO_LOBBY_MAX_SEARCH_CRITERIA)
        uNumCriteria = KELTO_LOBBY_MAX_SEARCH_CRITERIA;
    Kelto_Lobby_System::SearchForLobby(axCriteria, uNumCriteria);
}

// The single way to change state during a run. It records the old state, does the entry work, then
// sends the event, so the callback already sees the new state and its effects.
void Kelto_Matchmaking_System::SetState(u32 eNewState)
{
    KELTO_ASSERT(s.bInitialised, "not intialised");
    // Entering a state again is refused, which is why a widened search in Update calls
    // PerformSearch directly and stays in the searching state.
    if (eNewState == s.eState)
    {
        KELTO_ASSERT(false, "can't change to same state");
        return;
    }
    Log("state = %s\n", GetStateName(eNewState));
    s.ePreviousState = s.eState;
    s.eState = eNewState;
    switch (eNewState)
    {
    case KELTO_MATCHMAKING_STATE_SEARCHING:
        // The marks belong to the previous results; kept, they would hide unrelated lobbies that
        // now have the same index.
        if (s.pbLobbyAttempted)
            std::memset(s.pbLobbyAttempted, 0, KELTO_LOBBY_MAX_SEARCH_RESULTS * sizeof(bool));
        // Each new search starts from the first skill threshold, even if the one before had to be
        // widened.
        s.uSkillIndex = 0;
        s.uSkillThreshold = s.xTune.auSkillThresholds[0];
        PerformSearch();
        break;
    case KELTO_MATCHMAKING_STATE_CONNECTING:
        // The caller has to pick the lobby before entering this state, since the join uses the
        // stored index.
        KELTO_ASSERT(s.uBestLobby < KELTO_LOBBY_MAX_SEARCH_RESULTS, "invalid lobby");
        s.bJoinStarted = false;
        break;
    case KELTO_MATCHMAKING_STATE_CHOOSING: s.uBestLobby = kuNoLobby; break;
    case KELTO_MATCHMAKING_STATE_PROMPTING_TO_CREATE:
        // An answer left over from an earlier prompt must not settle this one.
        s.bPromptToCreateAccepted = s.bPromptToCreateDeclined = false;
        s.fPromptTimer = 0.0f;
        break;
    case KELTO_MATCHMAKING_STATE_CREATING:
        Project_CreateLobbyForAutomatch();
        // Comes after the creation because the mark is only set when there is a lobby to carry it.
        SetLobbyAutomatch(true);
        s.fHostingAttemptTime = 0.0f;
        // Zero makes the first count seen in Update look like a join, which starts the joining
        // pause.
        s.uLastPlayerCount = 0;
        s.fTimeSinceAnyoneJoined = 0.0f;
        break;
    case KELTO_MATCHMAKING_STATE_FINISHED:
        ResetThresholds();
        SetLobbyAutomatch(false);
        break;
    default: break;
    }
    // New state in the low 16 bits, previous one in the high 16: a move from state 3 to state 9
    // gives 0x00030009.
    const u32 uData = (eNewState & 0xFFFF) | ((s.ePreviousState & 0xFFFF) << 16);
    SendEvent(KELTO_MATCHMAKING_EVENT_STATE_CHANGED, &uData);
    // Cleared last, so during the callback the timer still holds the time spent in the old state.
    s.fStateTime = 0.0f;
}

void Kelto_Matchmaking_System::Update()
{
    KELTO_ASSERT(s.bInitialised, "not intialised");
    if (!s.bInitialised)
        return;
    const f32 fFrameTime = Kelto_Timers::GetFrameTime();
    // The timers advance before the switch, so the tests below already include this frame.
    s.fStateTime += fFrameTime;
    s.fHostingAttemptTime += fFrameTime;
    s.fTimeSinceAnyoneJoined += fFrameTime;
    s.fPromptTimer += fFrameTime;

    if (Kelto_Lobby_System::IsHost())
    {
        if (Kelto_Lobby* pxLobby = HostedLobby())
        {
            const u32 uCount = pxLobby->GetNumPlayers();
            // Only a rise restarts the pause; a player leaving does not delay the start.
            if (uCount > s.uLastPlayerCount)
                s.fTimeSinceAnyoneJoined = 0.0f;
            s.uLastPlayerCount = uCount;
            const u32 uSufficient = GetSufficientPlayers();
            // The test before the subtraction keeps the unsigned difference from wrapping. With 9
            // wanted and 7 present, 2 slots are open.
            Kelto_Lobby_System::SetAutomatchOpenSlots(static_cast<u8>(uSufficient > uCount ? uSufficient - uCount : 0));
        }
    }

    // Read once ahead of the switch, so the tests below use the state from before any lobby call
    // made in this pass.
    const u32 eLobbyState = Kelto_Lobby_System::GetState();
    switch (s.eState)
    {
    case KELTO_MATCHMAKING_STATE_SEARCHING:
        if (Kelto_Lobby_System::GetSearchState() == KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE)
        {
            s.uSearchResultsTimeStamp = Kelto_Timers::GetMSecsSinceStart();
            u32 uCount = Kelto_Lobby_System::GetNumSearchResults();
            Log("Got %u search results\n", uCount);
            // Too few results with a larger threshold available means searching again more widely
            // before any result is judged. A next entry that is equal or smaller ends this, so the
            // loop always terminates.
            if (s.uSkillIndex + 1 < uKELTO_MATCHMAKING_NUM_SKILLTHRESHOLDS && uCount < s.xTune.uMinSearchResults &&
                s.xTune.auSkillThresholds[s.uSkillIndex + 1] > s.uSkillThreshold)
            {
                s.uSkillThreshold = s.xTune.auSkillThresholds[++s.uSkillIndex];
                PerformSearch();
                break;
            }
            SendEvent(KELTO_MATCHMAKING_EVENT_SEARCH_RESULTS, &uCount);
            SetState(KELTO_MATCHMAKING_STATE_CHOOSING);
        }
        break;
    case KELTO_MATCHMAKING_STATE_CHOOSING:
        // Checked before choosing because lobbies fill up and close. If failed joins have used up
        // the prompt interval, the player is offered to host instead of searching yet again.
        if (IsSearchStale())
        {
            SetState(s.fPromptTimer > s.xTune.fTimeBetweenHostingPrompts ? KELTO_MATCHMAKING_STATE_PROMPTING_TO_CREATE
                                                                        : KELTO_MATCHMAKING_STATE_SEARCHING);
            break;
        }
        s.uBestLobby = PickBestLobby();
        if (s.uBestLobby < KELTO_LOBBY_MAX_SEARCH_RESULTS)
        {
            // A host has to leave its own lobby before joining another. The connecting state then
            // waits until that lobby has finished terminating.
            if (Kelto_Lobby_System::IsHost())
                Kelto_Lobby_System::LeaveLobby(KELTO_NDR_MATCHMAKING_SERVERQUIT);
            SetState(KELTO_MATCHMAKING_STATE_CONNECTING);
        }
        else
            SetState(Kelto_Lobby_System::IsHost() ? KELTO_MATCHMAKING_STATE_HOSTING
                                                  : KELTO_MATCHMAKING_STATE_PROMPTING_TO_CREATE);
        break;
    case KELTO_MATCHMAKING_STATE_CONNECTING:
        if (!s.bJoinStarted)
        {
            // The join is held back while an old lobby is still shutting down and is tried again
            // on the next Update.
            if (eLobbyState != KELTO_LOBBY_STATE_TERMINATING && s.uBestLobby < KELTO_LOBBY_MAX_SEARCH_RESULTS)
            {
                // Marked before the join, so if it fails and the lobby state becomes invalid, the
                // choosing state passes over this lobby.
                s.pbLobbyAttempted[s.uBestLobby] = true;
                Kelto_Lobby_System::JoinLobby(s.uBestLobby, false);
                SetLobbyAutomatch(true);
                s.bJoinStarted = true;
            }
        }
        else if (eLobbyState == KELTO_LOBBY_STATE_INVALID)
            SetState(KELTO_MATCHMAKING_STATE_CHOOSING);
        else if (eLobbyState == KELTO_LOBBY_STATE_PRE_GAME)
            SetState(KELTO_MATCHMAKING_STATE_WAITING);
        else if (eLobbyState == KELTO_LOBBY_STATE_STARTING_GAME || eLobbyState == KELTO_LOBBY_STATE_PLAYING_GAME)
            SetState(KELTO_MATCHMAKING_STATE_FINISHED);
        break;
    case KELTO_MATCHMAKING_STATE_PROMPTING_TO_CREATE:
        if (s.pxCalculator)
            s.pxCalculator->Update();
        // Tested ahead of the player's answer: a machine below the threshold is sent to wait
        // without needing one. Each wait lowers the threshold, so a weaker host gets its chance
        // after a few rounds.
        if (s.pxCalculator && s.pxCalculator->GetBand() < s.iHostScoreThreshold)
        {
            Log("Host Score too low (%d < %d)\n", (int)s.pxCalculator->GetBand(), (int)s.iHostScoreThreshold);
            SetState(KELTO_MATCHMAKING_STATE_WAITING_TO_SEARCH);
        }
        else if (s.bPromptToCreateAccepted)
            SetState(KELTO_MATCHMAKING_STATE_HOSTING);
        else if (s.bPromptToCreateDeclined)
            SetState(KELTO_MATCHMAKING_STATE_WAITING_TO_SEARCH);
        break;
    case KELTO_MATCHMAKING_STATE_WAITING_TO_SEARCH:
        if (s.fStateTime > s.xTune.fTimeBetweenSearches)
        {
            // Restarts the prompt interval, so the new search gets its full time before stale
            // results lead to a prompt.
            s.fPromptTimer = 0.0f;
            RelaxThresholds();
            SetState(KELTO_MATCHMAKING_STATE_SEARCHING);
        }
        break;
    case KELTO_MATCHMAKING_STATE_HOSTING:
        // An accepted prompt arrives here before there is a lobby, so the machine goes on to
        // create one and comes back once the creation is over.
        if (!Kelto_Lobby_System::IsHost())
            SetState(KELTO_MATCHMAKING_STATE_CREATING);
        else if (eLobbyState == KELTO_LOBBY_STATE_INVALID)
            SetState(KELTO_MATCHMAKING_STATE_ERROR);
        else if (HasEnoughPlayers() || !IsLobbyAutomatch())
            SetState(KELTO_MATCHMAKING_STATE_FINISHED);
        else
        {
            const Kelto_Lobby* pxLobby = HostedLobby();
            // With company the host searches far less often, since finding a match means leaving
            // the players it has gathered.
            const f32 fInterval = pxLobby && pxLobby->GetNumPlayers() > 1 ? s.xTune.fTimeBetweenSearchesHosting
                                                                           : s.xTune.fTimeBetweenSearchesHostingAlone;
            if (s.fStateTime > fInterval)
            {
                // The lobby stays open during this search. If nothing suitable turns up, the
                // choosing state returns to hosting, which also restarts the interval.
                RelaxThresholds();
                SetState(KELTO_MATCHMAKING_STATE_SEARCHING);
            }
        }
        break;
    case KELTO_MATCHMAKING_STATE_CREATING:
        // An invalid lobby here means the creation failed. Update has no way out of the error
        // state, so the caller must cancel.
        if (eLobbyState == KELTO_LOBBY_STATE_INVALID)
            SetState(KELTO_MATCHMAKING_STATE_ERROR);
        else if (eLobbyState != KELTO_LOBBY_STATE_CREATING)
            SetState(KELTO_MATCHMAKING_STATE_HOSTING);
        break;
    case KELTO_MATCHMAKING_STATE_WAITING:
        // Losing the automatch mark tells a waiting client that matchmaking for this lobby is
        // over. It is tested before the host check, so a new host does not reopen a finished run.
        if (Kelto_Lobby_System::GetLobby() && !IsLobbyAutomatch())
            SetState(KELTO_MATCHMAKING_STATE_FINISHED);
        else if (Kelto_Lobby_System::IsHost())
        {
            Log("taking over matchmaking due to host migration\n");
            // The same resets as in the creating state, which a host that took over never entered.
            // Without them the hosting time would include the time spent as a client and lower the
            // wanted count too soon.
            s.fHostingAttemptTime = 0.0f;
            s.uLastPlayerCount = 0;
            s.fTimeSinceAnyoneJoined = 0.0f;
            SetState(KELTO_MATCHMAKING_STATE_HOSTING);
        }
        else if (eLobbyState == KELTO_LOBBY_STATE_INVALID)
        {
            // The lobby is gone, so the machine starts over with a fresh prompt interval and
            // looser thresholds.
            s.fPromptTimer = 0.0f;
            RelaxThresholds();
            SetState(KELTO_MATCHMAKING_STATE_SEARCHING);
        }
        else if (eLobbyState == KELTO_LOBBY_STATE_STARTING_GAME || eLobbyState == KELTO_LOBBY_STATE_PLAYING_GAME)
            SetState(KELTO_MATCHMAKING_STATE_FINISHED);
        break;
    case KELTO_MATCHMAKING_STATE_NONE:
    case KELTO_MATCHMAKING_STATE_FINISHED:
    case KELTO_MATCHMAKING_STATE_ERROR: break;
    default: KELTO_ASSERT(false, "unhandled state"); break;
    }

    // Drawn after the switch, so it shows the state just entered and not the one this pass began
    // with.
    if (s.bShowDebug)
    {
        const u32 WHITE = 0xFFFFFFFF;
        s32 iLine = 0;
        const s32 iX = 5;
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Matchmaking State: %s (%.2fs)", GetStateName(s.eState),
                               (double)s.fStateTime);
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Skill Threshold: %d", (int)s.uSkillThreshold);
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Match Quality Threshold: %.2f", (double)s.fMQT);
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Host Score Threshold: %d", (int)s.iHostScoreThreshold);
        if (s.pxCalculator)
            s.pxCalculator->PrintDebug(iX, iLine);
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Time since anyone joined: %.2fs", (double)s.fTimeSinceAnyoneJoined);
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Hosting Attempt Time: %.2fs", (double)s.fHostingAttemptTime);
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Search Results Timestamp age: %dms",
                               (int)(Kelto_Timers::GetMSecsSinceStart() - s.uSearchResultsTimeStamp));
    }
}

void Kelto_Matchmaking_System::ResetForTest()
{
    // Frees the arrays and items first, because the assignment below overwrites the pointers to
    // them.
    if (s.bInitialised)
        Shutdown();
    // Carried across the reset, while the tunables, event callback and debug flag go back to their
    // defaults.
    const Kelto_Matchmaking_ProjectHooks xHooks = s.xHooks;
    s = Statics();
    s.xHooks = xHooks;
}
