#ifndef KELTO_LEADERBOARDS_H
#define KELTO_LEADERBOARDS_H

// The leaderboard browser. Every leaderboard the game defines has two
// objects, one over all players and one over the local player's friends; each
// holds a window of up to 100 rows read from the platform and shows one page
// of it. Only one read runs in the whole system at a time. The frontend drives
// it through the "Network.Leaderboards." console items. The platform derives
// its read objects from Kelto_Leaderboard and fills the rows.

#include "kelto/independent/network/online/api/kelto_onlineapi.h"

constexpr u32 uKELTO_LEADERBOARD_MAX_COLUMNS = 15;
constexpr u32 uKELTO_LEADERBOARD_INVALID_NUM_ENTRIES = 0xFFFFFFFFu;
constexpr u32 uKELTO_LEADERBOARD_WINDOW_ROWS = 100;
constexpr u32 uKELTO_LEADERBOARD_INVALID_POSITION = 0xFFFFFFFFu;
constexpr u32 KELTO_LOBBY_PLAYER_NAME_BUFFER_SIZE = 32;

struct Kelto_LeaderboardRow
{
    u32 uRank = 0;
    char16_t awcName[KELTO_LOBBY_PLAYER_NAME_BUFFER_SIZE] = {};
    f32 afColumns[uKELTO_LEADERBOARD_MAX_COLUMNS] = {};
};

class Kelto_Leaderboard
{
public:
    Kelto_Leaderboard(u32 uLeaderboard, bool bFriendsOnly);
    virtual ~Kelto_Leaderboard();
    Kelto_Leaderboard(const Kelto_Leaderboard&) = delete;
    Kelto_Leaderboard& operator=(const Kelto_Leaderboard&) = delete;

    virtual void Initialise() {}
    virtual void Shutdown() {}
    // The platform's read: when complete it has set the rows, their count, the total, the
    // first row's position and the logged-in user's position, or the error flag.
    virtual bool IsReadComplete() = 0;
    virtual bool StartRead() = 0;

    u32 GetTotalEntries() const { return m_uTotalEntries; }
    bool IsDataPending() const { return !m_bDataValid; }
    bool HasError() const { return m_bError; }
    void ClearError() { m_bError = false; }
    u32 GetNumVisibleRows() const;
    u32 GetRank(u32 uRow) const;
    const char16_t* GetName(u32 uRow) const;
    f32 GetColumnValue(u32 uRow, u32 uColumn) const;
    bool IsOnFirstPage() const { return GetTopRow() == 0; }
    bool IsOnLastPage() const;
    u32 GetLoggedInUserPosition() const { return m_uLoggedInUserPosition; }
    u32 GetTopRow() const { return m_uFirstRow + m_uViewOffset; }

    void SetView(u32 uWanted, u32 uKeep);
    void PageUp();
    void PageDown();
    void GotoTop() { SetView(0, 0); }
    void FindLoggedInUser();
    void Update();

    u32 GetLeaderboardIndex() const { return m_uLeaderboard; }
    bool IsFriendsOnly() const { return m_bFriendsOnly; }
    u32 GetNumColumns() const { return m_uNumColumns; }
    u32 GetNumRows() const { return m_uNumRows; }
    u32 GetFirstRow() const { return m_uFirstRow; }
    u32 GetViewOffset() const { return m_uViewOffset; }
    bool IsDataValid() const { return m_bDataValid; }
    bool IsFetching() const { return m_bFetching; }
    bool IsQueued() const { return m_bQueued; }
    bool IsFindingLoggedInUser() const { return m_bFindLoggedInUser; }

    // For the platform's read.
    void SetColumnValue(u32 uRow, u32 uColumn, f32 fValue);
    void SetRow(u32 uRow, const char* szName, u32 uRank);
    void SetRow(u32 uRow, const char16_t* pwcName, u32 uRank);
    void SetRowUTF8(u32 uRow, const char* szName, u32 uRank);
    void SortRowsByRank();

protected:
    bool m_bFriendsOnly;
    u32 m_uLeaderboard;
    u32 m_uNumColumns;
    Kelto_LeaderboardRow* m_pxRows;
    u32 m_uNumRows = 0;
    u32 m_uFirstRow = 0;
    u32 m_uViewOffset = 0;
    u32 m_uTotalEntries = uKELTO_LEADERBOARD_INVALID_NUM_ENTRIES;
    bool m_bDataValid = false;
    bool m_bError = false;
    bool m_bFetching = false;
    bool m_bQueued = false;
    bool m_bFindLoggedInUser = false;
    u32 m_uLoggedInUserPosition = uKELTO_LEADERBOARD_INVALID_POSITION;

private:
    void OnReadComplete();
    const Kelto_LeaderboardRow* VisibleRow(u32 uRow) const;
    Kelto_LeaderboardRow* WritableRow(u32 uRow);
};

// The game's leaderboard definitions, installed by the game (tests install their own).
struct Kelto_Leaderboards_ProjectHooks
{
    u32 (*pfnGetNumLeaderboards)();
    u32 (*pfnGetNumLeaderboardColumns)(u32 uLeaderboard);
    u32 (*pfnGetLeaderboardPageSize)();
    u32 (*pfnGetLeaderboardStatFormat)(u32 uLeaderboard, u32 uColumn);
    const char* (*pfnGetLeaderboardColumnFormat)(u32 uLeaderboard, u32 uColumn);
    bool (*pfnPrintLeaderboardColumn)(u32 uLeaderboard, u32 uColumn);
};

class Kelto_Leaderboards : public Kelto_OnlineAPI<Kelto_Leaderboards>
{
public:
    virtual void PlatformInitialise() = 0;
    virtual void PlatformShutdown() = 0;
    virtual Kelto_Leaderboard* CreateLeaderboard(u32 uLeaderboard, bool bFriendsOnly) = 0;
    virtual void DoPlayerListAction(u32 uVisibleRow) = 0;

    static void RegisterCommands();
    static void Initialise();
    static void Shutdown();
    static bool IsInitialised();
    static Kelto_Leaderboard* GetCurrentLeaderboard();
    static u32 GetCurrentIndex();
    static bool IsFriendsOnly();
    static bool HasError();
    static bool SetCurrent(u32 uIndex);
    static bool ToggleFriendsOnly();
    static void ResetErrorFlag();
    // The one object whose read is in flight, or null.
    static Kelto_Leaderboard* GetFetchingLeaderboard();
    static void SetFetchingLeaderboard(Kelto_Leaderboard* pxLeaderboard);

    static void SetProjectHooks(const Kelto_Leaderboards_ProjectHooks& xHooks);
    static u32 Project_GetNumLeaderboards();
    static u32 Project_GetNumLeaderboardColumns(u32 uLeaderboard);
    static u32 Project_GetLeaderboardPageSize();
    static u32 Project_GetLeaderboardStatFormat(u32 uLeaderboard, u32 uColumn);
    static const char* Project_GetLeaderboardColumnFormat(u32 uLeaderboard, u32 uColumn);
    static bool Project_PrintLeaderboardColumn(u32 uLeaderboard, u32 uColumn);

    // Back to a process that never opened the leaderboards (tests).
    static void ResetForTest();
};

class Kelto_LeaderboardStats : public Kelto_OnlineAPI<Kelto_LeaderboardStats>
{
public:
    typedef void (*NotifyCallback)();

    virtual bool IsStatsReady() = 0;
    virtual void RefreshStats() = 0;
    virtual s32 PlatformGetStatInt(u32 uLeaderboard, u32 uColumn) = 0;
    virtual f32 PlatformGetStatFloat(u32 uLeaderboard, u32 uColumn) = 0;

    // The column's stat format must be integer (0) or float (1) respectively.
    static s32 GetStatInt(u32 uLeaderboard, u32 uColumn);
    static f32 GetStatFloat(u32 uLeaderboard, u32 uColumn);
    static void SetNotifyCallback(NotifyCallback pfnCallback);
    static void NotifyStatsCallback();
};

#endif
