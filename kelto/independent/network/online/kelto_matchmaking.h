#ifndef KELTO_MATCHMAKING_H
#define KELTO_MATCHMAKING_H

// Automatch: puts the local player into a suitable lobby without a server
// browser. It searches, scores every result by skill, ping and the game's
// filters against a match-quality threshold that falls over time, joins the
// best one, or offers to host and keeps its own lobby open until enough
// players came. It drives the lobby system only; everything is static and
// runs on the main thread.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_Lobby_Attributes;
struct Kelto_Lobby_SearchCriterion;
struct Kelto_Lobby_SearchResult;
class Kelto_Lobby_HostScoreItem;

enum Kelto_Matchmaking_State : u32
{
    KELTO_MATCHMAKING_STATE_NONE = 0,
    KELTO_MATCHMAKING_STATE_SEARCHING = 1,
    KELTO_MATCHMAKING_STATE_CONNECTING = 2,
    KELTO_MATCHMAKING_STATE_HOSTING = 3,
    KELTO_MATCHMAKING_STATE_CHOOSING = 4,
    KELTO_MATCHMAKING_STATE_PROMPTING_TO_CREATE = 5,
    KELTO_MATCHMAKING_STATE_WAITING_TO_SEARCH = 6,
    KELTO_MATCHMAKING_STATE_CREATING = 7,
    KELTO_MATCHMAKING_STATE_WAITING = 8,
    KELTO_MATCHMAKING_STATE_FINISHED = 9,
    KELTO_MATCHMAKING_STATE_ERROR = 10,
};

enum
{
    KELTO_MATCHMAKING_EVENT_STATE_CHANGED = 0,
    KELTO_MATCHMAKING_EVENT_THRESHOLDS_RELAXED = 1,
    KELTO_MATCHMAKING_EVENT_SEARCH_RESULTS = 2,
    KELTO_MATCHMAKING_EVENT_STARTED = 3,
};

constexpr u32 uKELTO_MATCHMAKING_NUM_SKILLTHRESHOLDS = 1;
constexpr u32 uKELTO_MATCHMAKING_NUM_DEFAULT_HOSTSCORE_ITEMS = 1;

// The game's side of matchmaking, installed by the game (tests install their own).
struct Kelto_Matchmaking_ProjectHooks
{
    // Fills up to 7 criteria for the skill threshold and sets the count.
    void (*pfnSetAutomatchSearchFilters)(u32 uSkillThreshold, Kelto_Lobby_SearchCriterion* pxCriteria, u32& ruNumCriteria);
    // Creates and hosts the game's lobby for automatch.
    void (*pfnCreateLobbyForAutomatch)();
    // The result's skill attribute.
    int (*pfnGetLobbySkill)(const Kelto_Lobby_Attributes& xAttributes);
    // 1 when every filter the game set matches the result, else 0.
    f32 (*pfnGetFilterMatchQuality)(const Kelto_Lobby_Attributes& xAttributes);
    // Prints one line of the front end's matchmaking output (the status command).
    void (*pfnPrintMatchmakingOutputLine)(u32 uLine);
};

class Kelto_Matchmaking_System
{
public:
    typedef bool (*EventCallback)(u32 uEvent, const void* pData);

    // Null items: one default completion item is made and owned here.
    static void Initialise(Kelto_Lobby_HostScoreItem* const* ppxHostScoreItems);
    static void Shutdown();
    static void Update();
    static void RegisterConsoleCommands();

    static bool BeginAutomatch();
    static void CancelAutomatch();
    static void ForceAutomatchStart();
    static bool AcceptCreateGame();
    static bool DeclineCreateGame();
    static void SetEventCallback(EventCallback pfnCallback);
    static bool PostEvent(u32 uEvent, const void* pData);

    static bool IsInitialised();
    static bool IsIdle();
    static bool IsFinished();
    static bool IsActive();
    static bool IsError();
    static bool IsPromptingToCreate();
    static bool IsInAutomatchLobby();
    static u32 GetAutomatchOpenSlots();
    static u32 GetState();
    static const char* GetStateName(u32 eState);

    // Tunables.
    static void SetMinMaxPlayers(u32 uMinPlayers, u32 uMaxPlayers);
    static void SetInitialMatchQualityThreshold(f32 fInitialMatchThreshold);
    static void SetMatchQualityThresholdIncrement(f32 fMatchThresholdIncrement);
    static void SetMinMatchQuality(f32 fMinMQ);
    static void SetMatchQualityForWorstSkillMatch(f32 fMQForWorstSkillMatch);
    static u32 GetSkillThreshold(u32 uIndex);
    static void SetSkillThreshold(u32 uIndex, u32 uValue);
    static void SetSearchResultsStaleTime(u32 uStaleTimeInMSecs);
    static void SetTimeBetweenSearches(f32 fTimeBetweenSearches);
    static void SetTimeBetweenSearchesHostingAlone(f32 fTimeBetweenSearches);
    static void SetTimeBetweenSearchesHosting(f32 fTimeBetweenSearches);
    static void SetTimeBetweenHostingPrompts(f32 fTimeBetweenHostingPrompts);
    static void SetMaxPlayersTime(f32 fMaxPlayersTime);
    static void SetLerpToMinPlayersTime(f32 fLerpToMinPlayersTime);
    static void SetPlayerJoinedPauseTime(f32 fPlayerJoinedPauseTime);
    static void SetPingScaleUnknown(f32 fScale);
    static void SetPingScaleFailed(f32 fScale);
    static void SetPingScaleError(f32 fScale);
    static void SetPingCutoffs(f32 fBest, f32 fWorst);
    static void SetHostScoreInitialThreshold(s32 iHostScoreInitialThreshold);
    static void SetHostScoreThresholdIncrement(s32 iHostScoreThresholdIncrement);
    static void SetMinSearchResults(u32 uMinSearchResults);

    // Scoring, for the hosted lobby and the search results.
    static u32 GetSufficientPlayers();
    static bool HasEnoughPlayers();
    static f32 GetMatchQuality(const Kelto_Lobby_SearchResult& xResult);
    static f32 GetPingQuality(s16 sPing);
    static u32 PickBestLobby();
    static void RelaxThresholds();
    static void ResetThresholds();
    static f32 GetMatchQualityThreshold();
    static s32 GetHostScoreThreshold();
    static f32 GetHostingAttemptTime();

    static void SetProjectHooks(const Kelto_Matchmaking_ProjectHooks& xHooks);
    static const Kelto_Matchmaking_ProjectHooks& GetProjectHooks();
    static void Project_SetAutomatchSearchFilters(u32 uSkillThreshold, Kelto_Lobby_SearchCriterion* pxCriteria,
                                                  u32& ruNumCriteria);
    static void Project_CreateLobbyForAutomatch();
    static int Project_GetLobbySkill(const Kelto_Lobby_Attributes& xAttributes);
    static f32 Project_GetFilterMatchQuality(const Kelto_Lobby_Attributes& xAttributes);

    // Back to the state of a process that never ran matchmaking, tunables included (tests).
    static void ResetForTest();

private:
    static void SetState(u32 eNewState);
    static void PerformSearch();
};

#endif
