/*
 * Runs a browser of online leaderboards: each board index has a general and a friends-only object,
 * and the index and friends flag pick the current one. An object holds a window of loaded rows
 * with a smaller visible page inside it; paging moves the page while the window covers it and
 * otherwise queues a read, which Update starts. One shared slot allows a single read at a time
 * across the boards. Project hooks supply counts and formats and must be set before Initialise,
 * which sizes its arrays from them. Console commands drive it all from the menu.
 */
#include "kelto/independent/network/online/kelto_leaderboards.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_callback.h"
#include "kelto/independent/interface/kelto_commandconsole_cmd.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"

namespace
{
// Browser state shared by the leaderboard classes and the console commands. A non-null
// ppxLeaderboards is what counts as initialised. pxCurrent caches the answer of SelectCurrent, so
// it must be refreshed whenever the index, the friends flag or the arrays change. pxFetching is
// not owned; it points at the board whose read is under way.
struct Statics
{
    Kelto_Leaderboard** ppxLeaderboards = nullptr;
    Kelto_Leaderboard** ppxFriendsLeaderboards = nullptr;
    u32 uNumLeaderboards = 0;
    u32 uCurrentLeaderboard = 0;
    Kelto_Leaderboard* pxCurrent = nullptr;
    bool bError = false;
    bool bFriendsOnly = false;
    bool bShowDebug = false;
    Kelto_Leaderboard* pxFetching = nullptr;
    Kelto_Leaderboards_ProjectHooks xHooks = {};
    Kelto_LeaderboardStats::NotifyCallback pfnNotify = nullptr;
};
Statics s;

// At least one row, and no more than the window holds.
u32 PageSize()
{
    const u32 uPage = Kelto_Leaderboards::Project_GetLeaderboardPageSize();
    // A page of 0 would make PageUp divide by zero, and one larger than the window could never be
    // loaded whole.
    return uPage == 0 ? 1 : (uPage > uKELTO_LEADERBOARD_WINDOW_ROWS ? uKELTO_LEADERBOARD_WINDOW_ROWS : uPage);
}

Kelto_Leaderboard* SelectCurrent()
{
    if (!s.ppxLeaderboards || s.uCurrentLeaderboard >= s.uNumLeaderboards)
        return nullptr;
    // The entry itself can be null when the platform created no such board, so callers have to
    // test the answer even with a valid index.
    return s.bFriendsOnly ? s.ppxFriendsLeaderboards[s.uCurrentLeaderboard] : s.ppxLeaderboards[s.uCurrentLeaderboard];
}

u32 WideLength(const char16_t* pwc)
{
    u32 u = 0;
    while (pwc && pwc[u])
        ++u;
    return u;
}
} // namespace

// ---------------------------------------------------------------------------
// One leaderboard

Kelto_Leaderboard::Kelto_Leaderboard(u32 uLeaderboard, bool bFriendsOnly)
    : m_bFriendsOnly(bFriendsOnly), m_uLeaderboard(uLeaderboard),
      m_uNumColumns(Kelto_Leaderboards::Project_GetNumLeaderboardColumns(uLeaderboard)),
      m_pxRows(new Kelto_LeaderboardRow[uKELTO_LEADERBOARD_WINDOW_ROWS]())
{
}

Kelto_Leaderboard::~Kelto_Leaderboard()
{
    delete[] m_pxRows;
    // Frees the shared slot, or the next Update would ask a deleted board whether its read is
    // complete.
    if (s.pxFetching == this)
        s.pxFetching = nullptr;
}

u32 Kelto_Leaderboard::GetNumVisibleRows() const
{
    // An empty board has valid data but no rows, so it leaves before the assertion below, which
    // expects a row past the offset.
    if (!m_bDataValid || m_uTotalEntries == 0)
        return 0;
    KELTO_ASSERT(m_uNumRows > m_uViewOffset, "view offset past end of data");
    if (m_uNumRows <= m_uViewOffset)
        return 0;
    // The last page can be short: with 25 loaded rows, an offset of 20 and pages of 10, 5 rows are
    // visible.
    return std::min(PageSize(), m_uNumRows - m_uViewOffset);
}

bool Kelto_Leaderboard::IsOnLastPage() const
{
    // The top row counts from the board's first entry, not the window's. Top row 20 with 5 visible
    // rows of 25 entries gives 25 >= 25, the last page. The sum is 64-bit so that it cannot wrap.
    return static_cast<u64>(GetTopRow()) + GetNumVisibleRows() >= m_uTotalEntries;
}

// Maps a row of the page to its slot in the window by adding the view offset: row 3 at offset 20
// is slot 23. A row past the page but still inside the loaded window is answered too, so callers
// that want only visible rows test GetNumVisibleRows first. Null means no valid data or a slot
// that is not loaded.
const Kelto_LeaderboardRow* Kelto_Leaderboard::VisibleRow(u32 uRow) const
{
    KELTO_ASSERT(m_bDataValid, "no valid data, returning 0");
    if (!m_bDataValid)
        return nullptr;
    const u64 uRowOffset = static_cast<u64>(uRow) + m_uViewOffset;
    KELTO_ASSERT(uRowOffset < m_uNumRows, "invalid row offset");
    if (uRowOffset >= m_uNumRows || uRowOffset >= uKELTO_LEADERBOARD_WINDOW_ROWS)
        return nullptr;
    return &m_pxRows[uRowOffset];
}

u32 Kelto_Leaderboard::GetRank(u32 uRow) const
{
    const Kelto_LeaderboardRow* pxRow = VisibleRow(uRow);
    return pxRow ? pxRow->uRank : 0;
}

const char16_t* Kelto_Leaderboard::GetName(u32 uRow) const
{
    const Kelto_LeaderboardRow* pxRow = VisibleRow(uRow);
    return pxRow ? pxRow->awcName : u"";
}

f32 Kelto_Leaderboard::GetColumnValue(u32 uRow, u32 uColumn) const
{
    const Kelto_LeaderboardRow* pxRow = VisibleRow(uRow);
    if (!pxRow)
        return 0.0f;
    KELTO_ASSERT(uColumn < m_uNumColumns, "invalid leaderboard column");
    // The column count comes from a project hook and could exceed the row's fixed array, so both
    // limits are tested.
    if (uColumn >= m_uNumColumns || uColumn >= uKELTO_LEADERBOARD_MAX_COLUMNS)
        return 0.0f;
    return pxRow->afColumns[uColumn];
}

// Puts entry uWanted at the top of the page. When the loaded window covers the whole page only the
// offset changes; otherwise a new window is chosen and a read queued. uKeep is the number of rows
// to load above uWanted, so that paging back can reuse them.
void Kelto_Leaderboard::SetView(u32 uWanted, u32 uKeep)
{
    const u32 uPage = PageSize();
    if (m_bDataValid)
    {
        KELTO_ASSERT(m_uTotalEntries != uKELTO_LEADERBOARD_INVALID_NUM_ENTRIES, "valid data should set total entries");
        if (m_uTotalEntries > 0)
            uWanted = std::min(uWanted, m_uTotalEntries - 1);
        const u64 uEnd = std::min<u64>(static_cast<u64>(uWanted) + uPage, m_uTotalEntries);
        // With rows 100 to 149 loaded and pages of 10, uWanted 120 ends at 130, inside the window,
        // so the offset becomes 20 and nothing is read.
        if (uWanted >= m_uFirstRow && uEnd <= static_cast<u64>(m_uFirstRow) + m_uNumRows)
        {
            m_uViewOffset = uWanted - m_uFirstRow;
            return;
        }
    }
    m_uViewOffset = 0;
    // A window that already starts at the wanted row is not queued again; if its data is not
    // valid, Update reads it anyway.
    if (m_uFirstRow == uWanted)
        return;
    // The window starts uKeep rows above the wanted one, but never before the first entry
    // nor so late that it would run past the last.
    s64 iStart = static_cast<s64>(uWanted) - static_cast<s64>(uKeep);
    // For example, with 130 entries and a window of 100 rows, uWanted 120 and uKeep 10 ask for a
    // start of 110. That window would run to 210, so the start is pulled back to 30 and the page
    // sits at offset 90.
    if (iStart <= 0)
        iStart = 0;
    else if (static_cast<u64>(iStart) + uKELTO_LEADERBOARD_WINDOW_ROWS > m_uTotalEntries)
    {
        iStart = static_cast<s64>(m_uTotalEntries) - uKELTO_LEADERBOARD_WINDOW_ROWS;
        if (iStart < 0)
            iStart = 0;
    }
    const u32 uStart = static_cast<u32>(iStart);
    // A uKeep as large as the window, or a uWanted left unclamped because no data is valid, can
    // put the wanted row outside this window. The window then starts at the wanted row itself.
    if (static_cast<u64>(uWanted) < static_cast<u64>(uStart) + uKELTO_LEADERBOARD_WINDOW_ROWS)
    {
        m_uFirstRow = uStart;
        m_uViewOffset = uWanted - uStart;
    }
    else
    {
        m_uFirstRow = uWanted;
        m_uViewOffset = 0;
    }
    // Moving the window drops a pending search for the user; otherwise the completed read would
    // pull the page back to that user.
    m_bFindLoggedInUser = false;
    m_bQueued = true;
}

void Kelto_Leaderboard::PageUp()
{
    const u32 uPage = PageSize();
    const u32 uTop = GetTopRow();
    if (uTop > uPage)
    {
        // Paging up loads mostly rows above the page and leaves one page below it. If the window
        // held 100 rows with pages of 10, uKeep would be 80: from top row 200 the page moves to
        // 190 and the window to 110 to 209. With fewer than two pages to a window nothing is kept
        // above.
        const u32 uPages = uKELTO_LEADERBOARD_WINDOW_ROWS / uPage;
        SetView(uTop - uPage, uPage * (uPages < 2 ? 0 : uPages - 2));
    }
    else if (!IsOnFirstPage())
        SetView(0, 0);
}

void Kelto_Leaderboard::PageDown()
{
    // Until a read has set the number of entries there is no end to clamp to, so the request is
    // dropped.
    if (m_uTotalEntries == uKELTO_LEADERBOARD_INVALID_NUM_ENTRIES || IsOnLastPage())
        return;
    const u64 uNext = static_cast<u64>(GetTopRow()) + PageSize();
    // One page is kept above the new one, so a PageUp straight after it is served from the window
    // without a read.
    SetView(static_cast<u32>(std::min<u64>(m_uTotalEntries - 1, uNext)), PageSize());
}

void Kelto_Leaderboard::FindLoggedInUser()
{
    // Only records the wish and queues a read; the page moves in OnReadComplete, once the user's
    // position is known. A user without a position leaves the view where it is.
    m_bFindLoggedInUser = true;
    m_bQueued = true;
}

void Kelto_Leaderboard::OnReadComplete()
{
    m_bFetching = false;
    // Has to be settled before SetView, which reads m_bDataValid to decide whether the loaded rows
    // can be reused.
    m_bDataValid = !m_bError;
    if (m_bFindLoggedInUser && m_uLoggedInUserPosition != uKELTO_LEADERBOARD_INVALID_POSITION)
    {
        // Places the user about mid-page: position 57 with pages of 10 gives top row 52, so the
        // user is the sixth visible row. If that page is not in the window, SetView queues a
        // second read.
        const u32 uHalf = PageSize() / 2;
        SetView(m_uLoggedInUserPosition > uHalf ? m_uLoggedInUserPosition - uHalf : 0, 0);
    }
}

// Called on one board, but completes whichever board's read is under way, so a read begun before a
// switch of boards still gets finished. A board with its error set does nothing here until that
// error is cleared.
void Kelto_Leaderboard::Update()
{
    if (m_bError)
        return;
    if (s.pxFetching && s.pxFetching->IsReadComplete())
    {
        Kelto_Leaderboard* pxDone = s.pxFetching;
        // Freed before OnReadComplete, so that a reload queued there by SetView can start further
        // down in this same call when the finished board is this one.
        s.pxFetching = nullptr;
        pxDone->OnReadComplete();
    }
    // Nothing starts while another board holds the slot; a queued request simply waits for a later
    // Update.
    if (m_bFetching || (!m_bQueued && (m_bDataValid || m_bError)) || s.pxFetching)
        return;
    m_bFetching = StartRead();
    // The old rows stop being valid as soon as a new read begins. If StartRead answers false the
    // data stays invalid and the slot free, so the next Update tries again.
    m_bQueued = m_bDataValid = m_bError = false;
    if (m_bFetching)
        s.pxFetching = this;
}

// Counts rows from the start of the window, not of the page as VisibleRow does, and does not ask
// for valid data, since rows are filled before their read completes. m_uNumRows has to be set
// first, or the rows are refused.
Kelto_LeaderboardRow* Kelto_Leaderboard::WritableRow(u32 uRow)
{
    KELTO_ASSERT(uRow < m_uNumRows, "invalid row offset");
    if (uRow >= m_uNumRows || uRow >= uKELTO_LEADERBOARD_WINDOW_ROWS)
        return nullptr;
    return &m_pxRows[uRow];
}

void Kelto_Leaderboard::SetColumnValue(u32 uRow, u32 uColumn, f32 fValue)
{
    Kelto_LeaderboardRow* pxRow = WritableRow(uRow);
    KELTO_ASSERT(uColumn < m_uNumColumns, "invalid leaderboard column");
    if (pxRow && uColumn < m_uNumColumns && uColumn < uKELTO_LEADERBOARD_MAX_COLUMNS)
        pxRow->afColumns[uColumn] = fValue;
}

void Kelto_Leaderboard::SetRow(u32 uRow, const char* szName, u32 uRank)
{
    Kelto_LeaderboardRow* pxRow = WritableRow(uRow);
    if (!pxRow)
        return;
    const char* szText = szName ? szName : "";
    KELTO_ASSERT(std::strlen(szText) < KELTO_LOBBY_PLAYER_NAME_BUFFER_SIZE, "player name too long");
    u32 u = 0;
    for (; szText[u] && u + 1 < KELTO_LOBBY_PLAYER_NAME_BUFFER_SIZE; ++u)
        pxRow->awcName[u] = static_cast<unsigned char>(szText[u]);
    // Each byte became one character, the cast keeping bytes above 127 from turning negative: 0xE9
    // is stored as U+00E9. Multi-byte text therefore belongs in SetRowUTF8.
    pxRow->awcName[u] = 0;
    pxRow->uRank = uRank;
}

void Kelto_Leaderboard::SetRow(u32 uRow, const char16_t* pwcName, u32 uRank)
{
    Kelto_LeaderboardRow* pxRow = WritableRow(uRow);
    if (!pxRow)
        return;
    KELTO_ASSERT(WideLength(pwcName) < KELTO_LOBBY_PLAYER_NAME_BUFFER_SIZE, "player name too long");
    u32 u = 0;
    // A null name gives an empty string, and an overlong one is cut to leave room for the
    // terminator.
    for (; pwcName && pwcName[u] && u + 1 < KELTO_LOBBY_PLAYER_NAME_BUFFER_SIZE; ++u)
        pxRow->awcName[u] = pwcName[u];
    pxRow->awcName[u] = 0;
    pxRow->uRank = uRank;
}

void Kelto_Leaderboard::SetRowUTF8(u32 uRow, const char* szName, u32 uRank)
{
    // Larger than a stored name, so that the length assertion and the cut to size stay with the
    // wide SetRow.
    char16_t awcName[KELTO_LOBBY_PLAYER_NAME_BUFFER_SIZE * 4] = {};
    Kelto_StringUtil::UTF8ToWide(szName ? szName : "", awcName, KELTO_LOBBY_PLAYER_NAME_BUFFER_SIZE * 4);
    SetRow(uRow, awcName, uRank);
}

void Kelto_Leaderboard::SortRowsByRank()
{
    const u32 uCount = std::min(m_uNumRows, uKELTO_LEADERBOARD_WINDOW_ROWS);
    // Stable, so players who share a rank keep the order in which their rows were written.
    std::stable_sort(m_pxRows, m_pxRows + uCount,
                     [](const Kelto_LeaderboardRow& a, const Kelto_LeaderboardRow& b) { return a.uRank < b.uRank; });
}

// ---------------------------------------------------------------------------
// The browser

void Kelto_Leaderboards::Initialise()
{
    if (IsInitialised())
        return;
    Kelto_Leaderboards* pxInstance = GetInstance();
    // The platform comes up before any board is created; Shutdown goes the other way round. With
    // no platform instance the browser still counts as initialised, but its entries stay null.
    if (pxInstance)
        pxInstance->PlatformInitialise();
    KELTO_ASSERT(!s.ppxLeaderboards, "memory leak");
    const u32 uCount = Project_GetNumLeaderboards();
    s.uNumLeaderboards = uCount;
    // The parentheses zero the entries, which the null tests in Shutdown and SelectCurrent's
    // callers rely on.
    s.ppxLeaderboards = new Kelto_Leaderboard*[uCount + 1]();
    s.ppxFriendsLeaderboards = new Kelto_Leaderboard*[uCount + 1]();
    for (u32 u = 0; pxInstance && u < uCount; ++u)
    {
        s.ppxLeaderboards[u] = pxInstance->CreateLeaderboard(u, false);
        if (s.ppxLeaderboards[u])
            s.ppxLeaderboards[u]->Initialise();
        s.ppxFriendsLeaderboards[u] = pxInstance->CreateLeaderboard(u, true);
        if (s.ppxFriendsLeaderboards[u])
            s.ppxFriendsLeaderboards[u]->Initialise();
    }
    KELTO_ASSERT(s.uCurrentLeaderboard < uCount || uCount == 0, "invalid leaderboard");
    // The index outlives Shutdown, so a new start with fewer boards can find it out of range.
    if (s.uCurrentLeaderboard >= uCount)
        s.uCurrentLeaderboard = 0;
    s.pxCurrent = SelectCurrent();
    ResetErrorFlag();
}

void Kelto_Leaderboards::Shutdown()
{
    if (!IsInitialised())
        return;
    // The index and the friends flag are left alone, so a later Initialise opens on the same
    // choice.
    for (u32 u = 0; u < s.uNumLeaderboards; ++u)
    {
        if (s.ppxFriendsLeaderboards[u])
            s.ppxFriendsLeaderboards[u]->Shutdown();
        delete s.ppxFriendsLeaderboards[u];
        if (s.ppxLeaderboards[u])
            s.ppxLeaderboards[u]->Shutdown();
        delete s.ppxLeaderboards[u];
    }
    delete[] s.ppxFriendsLeaderboards;
    delete[] s.ppxLeaderboards;
    s.ppxFriendsLeaderboards = s.ppxLeaderboards = nullptr;
    s.uNumLeaderboards = 0;
    s.pxCurrent = nullptr;
    s.pxFetching = nullptr;
    if (Kelto_Leaderboards* pxInstance = GetInstance())
        pxInstance->PlatformShutdown();
}

bool Kelto_Leaderboards::IsInitialised() { return s.ppxLeaderboards != nullptr; }
Kelto_Leaderboard* Kelto_Leaderboards::GetCurrentLeaderboard() { return s.pxCurrent; }
u32 Kelto_Leaderboards::GetCurrentIndex() { return s.uCurrentLeaderboard; }
bool Kelto_Leaderboards::IsFriendsOnly() { return s.bFriendsOnly; }
bool Kelto_Leaderboards::HasError() { return s.bError; }
Kelto_Leaderboard* Kelto_Leaderboards::GetFetchingLeaderboard() { return s.pxFetching; }
void Kelto_Leaderboards::SetFetchingLeaderboard(Kelto_Leaderboard* pxLeaderboard) { s.pxFetching = pxLeaderboard; }

bool Kelto_Leaderboards::SetCurrent(u32 uIndex)
{
    // Choosing the board that is already current succeeds at once, even before Initialise, and
    // leaves the error flags as they are.
    if (uIndex == s.uCurrentLeaderboard)
        return true;
    KELTO_ASSERT(IsInitialised(), "not initialised");
    if (!IsInitialised() || uIndex >= s.uNumLeaderboards)
        return false;
    s.uCurrentLeaderboard = uIndex;
    s.pxCurrent = SelectCurrent();
    // The shared flag described the previous board, so it is cleared along with the new board's
    // own error, which would otherwise stop its Update.
    s.bError = false;
    if (s.pxCurrent)
        s.pxCurrent->ClearError();
    return true;
}

// Each object keeps its own window and offset, so switching shows the other one's rows and page as
// they were left.
bool Kelto_Leaderboards::ToggleFriendsOnly()
{
    KELTO_ASSERT(IsInitialised(), "not initialised");
    if (!IsInitialised() || s.uCurrentLeaderboard >= s.uNumLeaderboards)
        return false;
    s.bFriendsOnly = !s.bFriendsOnly;
    s.pxCurrent = SelectCurrent();
    return true;
}

void Kelto_Leaderboards::ResetErrorFlag()
{
    s.bError = false;
    for (u32 u = 0; s.ppxLeaderboards && u < s.uNumLeaderboards; ++u)
        if (s.ppxLeaderboards[u])
            s.ppxLeaderboards[u]->ClearError();
}

void Kelto_Leaderboards::ResetForTest()
{
    Shutdown();
    // The hooks are kept so that the project's definitions survive. The state is overwritten in
    // place, so console variables bound to its members stay valid; the notify callback is dropped.
    const Kelto_Leaderboards_ProjectHooks xHooks = s.xHooks;
    s = Statics();
    s.xHooks = xHooks;
}

// ---------------------------------------------------------------------------
// The game's definitions

void Kelto_Leaderboards::SetProjectHooks(const Kelto_Leaderboards_ProjectHooks& xHooks) { s.xHooks = xHooks; }

u32 Kelto_Leaderboards::Project_GetNumLeaderboards()
{
    return s.xHooks.pfnGetNumLeaderboards ? s.xHooks.pfnGetNumLeaderboards() : 0;
}

u32 Kelto_Leaderboards::Project_GetNumLeaderboardColumns(u32 uLeaderboard)
{
    return s.xHooks.pfnGetNumLeaderboardColumns ? s.xHooks.pfnGetNumLeaderboardColumns(uLeaderboard) : 0;
}

u32 Kelto_Leaderboards::Project_GetLeaderboardPageSize()
{
    return s.xHooks.pfnGetLeaderboardPageSize ? s.xHooks.pfnGetLeaderboardPageSize() : 10;
}

u32 Kelto_Leaderboards::Project_GetLeaderboardStatFormat(u32 uLeaderboard, u32 uColumn)
{
    // GetStatInt accepts format 0 and GetStatFloat format 1, so without a hook each column counts
    // as a whole number.
    return s.xHooks.pfnGetLeaderboardStatFormat ? s.xHooks.pfnGetLeaderboardStatFormat(uLeaderboard, uColumn) : 0;
}

const char* Kelto_Leaderboards::Project_GetLeaderboardColumnFormat(u32 uLeaderboard, u32 uColumn)
{
    const char* szFormat =
        s.xHooks.pfnGetLeaderboardColumnFormat ? s.xHooks.pfnGetLeaderboardColumnFormat(uLeaderboard, uColumn) : nullptr;
    // Used for a missing hook and for a hook that answers null. It prints no decimals: 12.7 comes
    // out as 13.
    return szFormat ? szFormat : "%.f";
}

bool Kelto_Leaderboards::Project_PrintLeaderboardColumn(u32 uLeaderboard, u32 uColumn)
{
    // True means the hook has printed the value itself, and RunColumn then prints nothing more.
    // Without a hook the answer is false.
    return s.xHooks.pfnPrintLeaderboardColumn && s.xHooks.pfnPrintLeaderboardColumn(uLeaderboard, uColumn);
}

// ---------------------------------------------------------------------------
// Statistics values

s32 Kelto_LeaderboardStats::GetStatInt(u32 uLeaderboard, u32 uColumn)
{
    // A column is read only through the getter of its own format; a mismatch asserts and answers 0
    // without asking the platform.
    if (Kelto_Leaderboards::Project_GetLeaderboardStatFormat(uLeaderboard, uColumn) != 0)
    {
        KELTO_ASSERT(false, "incorrect stat format");
        return 0;
    }
    Kelto_LeaderboardStats* pxInstance = GetInstance();
    return pxInstance ? pxInstance->PlatformGetStatInt(uLeaderboard, uColumn) : 0;
}

f32 Kelto_LeaderboardStats::GetStatFloat(u32 uLeaderboard, u32 uColumn)
{
    if (Kelto_Leaderboards::Project_GetLeaderboardStatFormat(uLeaderboard, uColumn) != 1)
    {
        KELTO_ASSERT(false, "incorrect stat format");
        return 0.0f;
    }
    Kelto_LeaderboardStats* pxInstance = GetInstance();
    return pxInstance ? pxInstance->PlatformGetStatFloat(uLeaderboard, uColumn) : 0.0f;
}

// There is one callback: a new one replaces the last, and null turns the notification off.
void Kelto_LeaderboardStats::SetNotifyCallback(NotifyCallback pfnCallback) { s.pfnNotify = pfnCallback; }

void Kelto_LeaderboardStats::NotifyStatsCallback()
{
    if (s.pfnNotify)
        s.pfnNotify();
}

// ---------------------------------------------------------------------------
// Console items, run by the frontend's leaderboards menu

namespace
{
void PrintDebug()
{
    const u32 WHITE = 0xFFFFFFFF;
    s32 iLine = 0;
    Kelto_DebugText_Printf(0, iLine++, WHITE, 0, "Friends Only: %s", s.bFriendsOnly ? "Yes" : "No");
    Kelto_DebugText_Printf(0, iLine++, WHITE, 0, "Current Leaderboard: %d", (int)s.uCurrentLeaderboard);
    const Kelto_Leaderboard* pxCurrent = s.pxCurrent;
    if (!pxCurrent)
        return;
    const char* szFetching = !s.pxFetching ? "None" : (s.pxFetching == pxCurrent ? "Current leaderboard" : "Other leaderboard");
    Kelto_DebugText_Printf(0, iLine++, WHITE, 0, "Fetching: %s", szFetching);
    const u32 uIndex = pxCurrent->GetLeaderboardIndex();
    Kelto_DebugText_Printf(0, iLine++, WHITE, 0, "%u: cols: num = %u   rows: total = %d  loaded: num = %u  first = %u  viewoff: %u",
                           uIndex, pxCurrent->GetNumColumns(), (int)pxCurrent->GetTotalEntries(), pxCurrent->GetNumRows(),
                           pxCurrent->GetFirstRow(), pxCurrent->GetViewOffset());
    // Index of the last row on the page, inclusive: top row 20, pages of 10 and 25 entries give
    // the smaller of 29 and 24, so 24.
    const u64 uLast = std::min<u64>(static_cast<u64>(pxCurrent->GetTopRow()) + PageSize() - 1,
                                    static_cast<u64>(pxCurrent->GetTotalEntries()) - 1);
    Kelto_DebugText_Printf(0, iLine++, WHITE, 0, "%u: page: %u -> %u  %s%s%s%s%s", uIndex, pxCurrent->GetTopRow(),
                           static_cast<u32>(uLast), pxCurrent->IsDataValid() ? "valid " : "",
                           pxCurrent->HasError() ? "error " : "", pxCurrent->IsFetching() ? "fetch " : "",
                           pxCurrent->IsQueued() ? "queued " : "", pxCurrent->IsFriendsOnly() ? "friend " : "");
}

bool Cmd_Init(bool bHelp)
{
    if (!bHelp)
        Kelto_Leaderboards::Initialise();
    return true;
}

// Reads advance only while this command is run, and only the current board gets its Update. A
// board's error is copied to the shared flag, where it stays until ResetErrorFlag or a switch of
// board clears it.
bool Cmd_Update(bool bHelp)
{
    if (bHelp)
        return true;
    if (Kelto_Leaderboard* pxCurrent = s.pxCurrent)
    {
        pxCurrent->Update();
        if (pxCurrent->HasError())
            s.bError = true;
    }
    if (s.bShowDebug)
        PrintDebug();
    return true;
}

bool Cmd_Shutdown(bool bHelp)
{
    if (!bHelp)
        Kelto_Leaderboards::Shutdown();
    return true;
}

bool Cmd_ResetErrorFlag(bool bHelp)
{
    if (!bHelp)
        Kelto_Leaderboards::ResetErrorFlag();
    return true;
}

bool Cmd_NumEntries(bool bHelp)
{
    if (bHelp || !s.pxCurrent)
        return false;
    Kelto_CommandConsole::Printf("%d", (int)s.pxCurrent->GetTotalEntries());
    return true;
}

bool Cmd_IsDataPending(bool bHelp)
{
    if (bHelp || !s.pxCurrent)
        return false;
    // An error counts as no longer pending, so a menu that polls for the end of a load sees it end
    // on failure as well.
    Kelto_CommandConsole::Printf("%d", (!s.bError && s.pxCurrent->IsDataPending()) ? 1 : 0);
    return true;
}

bool Cmd_SetCurrent(unsigned uIndex, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
        return false;
    return Kelto_Leaderboards::SetCurrent(uIndex);
}

bool Cmd_ToggleFriendsOnly(bool bHelp) { return !bHelp && Kelto_Leaderboards::ToggleFriendsOnly(); }

// Bound to RunPaging by AddPaging, so one handler serves six commands. IS_LAST has no case of its
// own there: it is the default, and a new action without a case would print the last-page answer.
enum PagingAction : u32
{
    PAGE_UP,
    PAGE_DOWN,
    GOTO_TOP,
    FIND_USER,
    IS_FIRST,
    IS_LAST,
};

bool RunPaging(bool bHelp, u32 eAction)
{
    if (bHelp || !s.pxCurrent)
        return false;
    Kelto_Leaderboard* pxCurrent = s.pxCurrent;
    switch (eAction)
    {
    case PAGE_UP: pxCurrent->PageUp(); break;
    case PAGE_DOWN: pxCurrent->PageDown(); break;
    case GOTO_TOP: pxCurrent->GotoTop(); break;
    case FIND_USER: pxCurrent->FindLoggedInUser(); break;
    case IS_FIRST: Kelto_CommandConsole::Printf("%d", pxCurrent->IsOnFirstPage() ? 1 : 0); break;
    default: Kelto_CommandConsole::Printf("%d", pxCurrent->IsOnLastPage() ? 1 : 0); break;
    }
    return true;
}

// The current object when the row is one of its visible rows.
Kelto_Leaderboard* VisibleRowOwner(unsigned uRow, bool bNoParameter, bool bHelp)
{
    // Answers null for a help call, a missing parameter or a row beyond the page, so the row
    // commands share a single test.
    if (bHelp || bNoParameter || !s.pxCurrent || uRow >= s.pxCurrent->GetNumVisibleRows())
        return nullptr;
    return s.pxCurrent;
}

bool Cmd_Rank(unsigned uRow, bool bNoParameter, bool bHelp)
{
    const Kelto_Leaderboard* pxCurrent = VisibleRowOwner(uRow, bNoParameter, bHelp);
    if (!pxCurrent)
        return false;
    Kelto_CommandConsole::Printf("%u", pxCurrent->GetRank(uRow));
    return true;
}

bool Cmd_Name(unsigned uRow, bool bNoParameter, bool bHelp)
{
    const Kelto_Leaderboard* pxCurrent = VisibleRowOwner(uRow, bNoParameter, bHelp);
    if (!pxCurrent)
        return false;
    Kelto_CommandConsole::Printf_Wide(u"%s", pxCurrent->GetName(uRow));
    return true;
}

// The column is bound when the command is registered, and the row comes from the console.
bool RunColumn(unsigned uRow, bool bNoParameter, bool bHelp, u32 uColumn)
{
    if (bHelp || bNoParameter)
        return false;
    const Kelto_Leaderboard* pxCurrent = s.pxCurrent;
    // Commands exist for the maximum number of columns, so a board with 3 columns answers Col5
    // with an empty text and still succeeds. This comes before the row test, so the row does not
    // matter here. With no current board the command fails.
    if (!pxCurrent || uColumn >= pxCurrent->GetNumColumns())
    {
        Kelto_CommandConsole::Printf("%s", "");
        return pxCurrent != nullptr;
    }
    if (uRow >= pxCurrent->GetNumVisibleRows())
        return false;
    const f32 fValue = pxCurrent->GetColumnValue(uRow, uColumn);
    const u32 uLeaderboard = pxCurrent->GetLeaderboardIndex();
    if (Kelto_Leaderboards::Project_PrintLeaderboardColumn(uLeaderboard, uColumn))
        return true;
    const char* szFormat = Kelto_Leaderboards::Project_GetLeaderboardColumnFormat(uLeaderboard, uColumn);
    // Printf is handed one double, so the format has to take a floating value. A text without both
    // a percent sign and an f prints nothing, though the command still succeeds.
    const bool bFloat = std::strstr(szFormat, "%") && std::strstr(szFormat, "f");
    KELTO_ASSERT(bFloat, "format string must be float specifier");
    if (bFloat)
        Kelto_CommandConsole::Printf(szFormat, (double)fValue);
    return true;
}

bool Cmd_DoPlayerListAction(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter || !s.pxCurrent)
        return false;
    Kelto_Leaderboards* pxInstance = Kelto_Leaderboards::GetInstance();
    // A row that is not visible is ignored, yet the command reports success.
    if (pxInstance && uRow < s.pxCurrent->GetNumVisibleRows())
        pxInstance->DoPlayerListAction(uRow);
    return true;
}

bool Cmd_LoggedInUserVis(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s", "Can be used as the Visibility function in a listbox, to highlight the "
                                           "logged-in user in a leaderboard");
        return false;
    }
    const Kelto_Leaderboard* pxCurrent = VisibleRowOwner(uRow, bNoParameter, bHelp);
    if (!pxCurrent)
        return false;
    // Turns the page row into a position on the whole board: top row 52 and row 5 give 57, which
    // prints 1 when the user's position is 57.
    const u64 uPosition = static_cast<u64>(pxCurrent->GetTopRow()) + uRow;
    Kelto_CommandConsole::Printf("%d", uPosition == pxCurrent->GetLoggedInUserPosition() ? 1 : 0);
    return true;
}

void ReadOnly(Kelto_CommandConsole::Var* pxVar)
{
    if (pxVar)
        pxVar->SetReadOnly();
}

void AddPaging(const char16_t* pwcName, u32 eAction)
{
    const Kelto_CommandConsole_BoundFunctor<u32, bool> xRun(&RunPaging, eAction);
    Kelto_CommandConsole::AddCmd_Void(pwcName, Kelto_CommandConsole_Handler_Void(xRun));
}
} // namespace

// Can be called again: the Init command stands for the whole set, so nothing is registered twice.
// The column check at the end runs on every call.
void Kelto_Leaderboards::RegisterCommands()
{
    if (!Kelto_CommandConsole::CmdExists(u"Network.Leaderboards.Init"))
    {
        Kelto_CommandConsole::AddCmd_Void(u"Network.Leaderboards.Init", &Cmd_Init);
        Kelto_CommandConsole::AddCmd_Void(u"Network.Leaderboards.Update", &Cmd_Update);
        Kelto_CommandConsole::AddCmd_Void(u"Network.Leaderboards.Shutdown", &Cmd_Shutdown);
        Kelto_CommandConsole::AddVar_Bool(u"Network.Leaderboards.ShowDebug", &s.bShowDebug);
        static_assert(sizeof(unsigned) == sizeof(u32), "the current index is mirrored as unsigned");
        // Read-only because a direct write would change the index without refreshing pxCurrent;
        // changes go through SetCurrent and ToggleFriendsOnly.
        ReadOnly(Kelto_CommandConsole::AddVar_UInt(u"Network.Leaderboards.Current", &s.uCurrentLeaderboard, 0, 0x7FFFFFFFu));
        ReadOnly(Kelto_CommandConsole::AddVar_Bool(u"Network.Leaderboards.Error", &s.bError));
        ReadOnly(Kelto_CommandConsole::AddVar_Bool(u"Network.Leaderboards.FriendsOnly", &s.bFriendsOnly));
        Kelto_CommandConsole::AddCmd_Void(u"Network.Leaderboards.ResetErrorFlag", &Cmd_ResetErrorFlag);
        Kelto_CommandConsole::AddCmd_Void(u"Network.Leaderboards.NumEntries", &Cmd_NumEntries);
        Kelto_CommandConsole::AddCmd_Void(u"Network.Leaderboards.IsDataPending", &Cmd_IsDataPending);
        Kelto_CommandConsole::AddCmd_UInt(u"Network.Leaderboards.SetCurrent", &Cmd_SetCurrent);
        Kelto_CommandConsole::AddCmd_Void(u"Network.Leaderboards.ToggleFriendsOnly", &Cmd_ToggleFriendsOnly);
        AddPaging(u"Network.Leaderboards.PageUp", PAGE_UP);
        AddPaging(u"Network.Leaderboards.PageDown", PAGE_DOWN);
        AddPaging(u"Network.Leaderboards.GotoTop", GOTO_TOP);
        AddPaging(u"Network.Leaderboards.FindLoggedInUser", FIND_USER);
        AddPaging(u"Network.Leaderboards.IsOnFirstPage", IS_FIRST);
        AddPaging(u"Network.Leaderboards.IsOnLastPage", IS_LAST);
        Kelto_CommandConsole::AddCmd_UInt(u"Network.Leaderboards.Rank", &Cmd_Rank);
        Kelto_CommandConsole::AddCmd_UInt(u"Network.Leaderboards.Name", &Cmd_Name);
        for (u32 uColumn = 0; uColumn < uKELTO_LEADERBOARD_MAX_COLUMNS; ++uColumn)
        {
            char16_t awcName[40];
            const char16_t* pwcPrefix = u"Network.Leaderboards.Col";
            u32 u = 0;
            for (; pwcPrefix[u]; ++u)
                awcName[u] = pwcPrefix[u];
            // Builds the number by hand with at most two digits and no leading zero: column 3
            // gives Col3 and column 12 gives Col12. The 24-character prefix, two digits and the
            // terminator take 27 of the 40 characters.
            if (uColumn >= 10)
                awcName[u++] = static_cast<char16_t>(u'0' + uColumn / 10);
            awcName[u++] = static_cast<char16_t>(u'0' + uColumn % 10);
            awcName[u] = 0;
            const Kelto_CommandConsole_BoundFunctor<u32, unsigned, bool, bool> xRun(&RunColumn, uColumn);
            Kelto_CommandConsole::AddCmd(awcName, new Kelto_CommandConsole_Cmd_UInt(awcName, Kelto_CommandConsole_Handler_UInt(xRun)),
                                         Kelto_CommandConsole_LifetimeScope::GetCurrent(),
                                         Kelto_CommandConsole_AccessScope::GetCurrent());
        }
        Kelto_CommandConsole::AddCmd_UInt(u"Network.Leaderboards.DoPlayerListAction", &Cmd_DoPlayerListAction);
        Kelto_CommandConsole::AddCmd_UInt(u"Network.Leaderboards.LoggedInUserVis", &Cmd_LoggedInUserVis);
    }
    // A board with more columns than this would have some that no Col command reaches.
    for (u32 u = 0; u < Project_GetNumLeaderboards(); ++u)
        KELTO_ASSERT(Project_GetNumLeaderboardColumns(u) <= uKELTO_LEADERBOARD_MAX_COLUMNS, "need to add column accessor");
}
