/*
 * Answers the end-of-mission page's console commands by printing the text to be shown. OnInit
 * deals seven statistic numbers into one shared state and starts its timer; OnUpdate counts the
 * timer down and turns the list, and the random name and value commands read slots 0 to 2 of it.
 * The column commands keep no state: they choose a statistic by game type, then read it from the
 * local statistics or from a remote member's lobby record. OnInit has to run before the random
 * slots are read, because until then they hold 0.
 */
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_missioncomplete.h"

#include <algorithm>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/network/talmor_client.h"
#include "project/talmor/game/independent/network/talmor_stats.h"

namespace
{

typedef Talmor_FrontEnd_MissionComplete Complete;

constexpr u32 COMPLETE_TEXTPAGE_MENU = 0x0033155Fu;
constexpr u32 COMPLETE_TITLE = 0x17259534u;
constexpr u32 COMPLETE_TITLE_NOT_CLEARED = 0x7E1E54ECu;
constexpr u32 COMPLETE_SUBTITLE_NOT_CLEARED = 0xC12B4DA7u;
constexpr u32 COMPLETE_NUM_GAMETYPES = 4;
constexpr u8 COMPLETE_ACTION_NEXT_LEVEL = 2;
// The numbers that OnInit deals into the slots. Its length is tied to NUM_RANDOM_STATS, since the
// dealt order is used directly as an index here.
constexpr u32 s_auCompleteRandomTable[Complete::NUM_RANDOM_STATS] = {1015, 1018, 1016, 1011, 1019, 1022, 1032};
// One row per game type, one entry per column. A 0 means the row has no such column, and the
// header, player and sum commands then print an empty text.
constexpr u32 s_auCompleteColumns[COMPLETE_NUM_GAMETYPES][3] = {
    {1011, 1012, 1014}, {1004, 1024, 1026}, {1011, 1031, 0}, {1011, 1020, 0}};
// The 32-bit values of a remote member's lobby record for columns 0, 1, 2.
constexpr u32 s_auCompleteRecordOffsets[3] = {4, 8, 12};

struct CompleteState
{
    // Seconds until the next turn. It holds exactly ROTATE_SECONDS from a deal or turn until the
    // next update, which CompleteRandomValue relies on.
    f32 fTimer = 0.0f;
    // Statistic numbers, not values: slots 0 to 2 can be shown, and the other four wait for their
    // turn.
    u32 auStats[Complete::NUM_RANDOM_STATS] = {};
    // Supplies indexes into s_auCompleteRandomTable; a negative one is taken to mean that there is
    // none.
    Kelto_PrimeSearch xOrder{static_cast<int>(Complete::NUM_RANDOM_STATS)};
};

// The state is built on the first call and then lives as long as the program, so it outlasts the
// page and keeps its last deal until the next OnInit or ResetState.
CompleteState& MC()
{
    static CompleteState s_xState;
    return s_xState;
}

bool IsClearedMission()
{
    return Talmor_Client::GetEndLevelData()[0] != 0;
}

// The texts for a mission not cleared are kept to multiplayer; in single player the title stays
// the ordinary one whatever the result.
bool IsUnclearedMultiplayer()
{
    return Talmor_Settings::IsMultiplayer() && !IsClearedMission();
}

void PrintCompleteText(u32 uText)
{
    Kelto_CommandConsole::Printf_Wide(u"%s", Kelto_HashedLocalisedText::GetString(COMPLETE_TEXTPAGE_MENU, uText));
}

// Callers test with this before PrintCompleteText, so that they can fall back to another text. An
// ID of 0 counts as no text and is not looked up.
bool HasCompleteText(u32 uText)
{
    return uText && Kelto_HashedLocalisedText::HasString(COMPLETE_TEXTPAGE_MENU, uText);
}

s32 LocalStat(u32 uStat)
{
    return static_cast<s32>(Talmor_Leaderboards::GetStatValue(uStat, 0));
}

void PrintStatValue(u32 uStat, s32 iValue)
{
    // The time statistic is taken as seconds and printed as a clock: 3725 gives 01:02:05. A
    // negative time prints as 00:00:00, and hours are not wrapped, so 100 hours print three
    // digits.
    if (uStat == Complete::STAT_TIME)
    {
        const s32 iSeconds = std::max(0, iValue);
        Kelto_CommandConsole::Printf("%02d:%02d:%02d", iSeconds / 3600, (iSeconds / 60) % 60, iSeconds % 60);
    }
    else
        Kelto_CommandConsole::Printf("%d", static_cast<int>(iValue));
}

// The column's statistic of the game type's row; false ends the command (a negative type).
bool ColumnStat(u32 uColumn, u32* puStat)
{
    // The type is made signed so that a negative one can be turned away before it becomes an
    // index. The remainder then keeps the row inside the table: type 2 with column 1 gives 1031.
    const s32 iType = static_cast<s32>(Talmor_Settings::GetGameType());
    KELTO_ASSERT(Talmor_Settings::GetGameType() <= COMPLETE_NUM_GAMETYPES, "Invalid game type");
    if (iType < 0)
        return false;
    *puStat = s_auCompleteColumns[static_cast<u32>(iType) % COMPLETE_NUM_GAMETYPES][uColumn];
    return true;
}

// A lobby member's value of the column: its own statistic when local (or missing), else its record.
s32 MemberValue(const Kelto_Lobby_Player* pxMember, u32 uStat, u32 uColumn)
{
    if (!pxMember || pxMember->IsLocal())
        return LocalStat(uStat);
    // A remote value is found by column, not by statistic number, so the record must hold the same
    // columns in the same order. Column 1, for example, is bytes 8 to 11.
    const u8* puc = pxMember->GetData().aucProjectClientData + s_auCompleteRecordOffsets[uColumn];
    // The bytes are joined lowest first, which needs no alignment and does not depend on the
    // machine's byte order: 0x2C, 0x01, 0, 0 gives 300. Each is widened to unsigned before its
    // shift, so a high top byte does not overflow a signed int.
    return static_cast<s32>(static_cast<u32>(puc[0]) | static_cast<u32>(puc[1]) << 8 | static_cast<u32>(puc[2]) << 16 |
                            static_cast<u32>(puc[3]) << 24);
}

// Gives null without a lobby or past its last member. CompletePlayerName fails on that, while
// CompletePlayerStat goes on and prints the local statistic, so a game without a lobby still has
// figures to show.
const Kelto_Lobby_Player* LobbyMember(u32 uIndex)
{
    return Kelto_Lobby_System::GetLobby() && uIndex < Kelto_Lobby_System::GetNumPlayers()
               ? Kelto_Lobby_System::GetPlayer(uIndex)
               : nullptr;
}

bool CompleteOnInit(bool bHelp)
{
    if (bHelp)
        return true;
    CompleteState& s = MC();
    // The search starts afresh for each page, so a deal does not carry on from where the last one
    // stopped.
    s.xOrder.Reset();
    s.fTimer = Complete::ROTATE_SECONDS;
    for (u32 u = 0; u < Complete::NUM_RANDOM_STATS; ++u)
    {
        const int iNext = s.xOrder.GetNext();
        // If the search yields nothing, the slot takes the table entry of its own position, so no
        // slot is left at 0.
        s.auStats[u] = iNext >= 0 ? s_auCompleteRandomTable[iNext] : s_auCompleteRandomTable[u];
    }
    return true;
}

bool CompleteOnUpdate(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Mission complete menu update");
        return true;
    }
    CompleteState& s = MC();
    // The turn comes on the update after the timer has reached 0 or less, so each group stays for
    // slightly more than the set time.
    if (s.fTimer > 0.0f)
    {
        s.fTimer -= Kelto_Timers::GetFrameTime();
        return true;
    }
    // Moves the first three slots to the end: a b c d e f g becomes d e f g a b c, then g a b c d
    // e f. As 3 and 7 share no factor, the original order returns after seven turns.
    std::rotate(s.auStats, s.auStats + 3, s.auStats + Complete::NUM_RANDOM_STATS);
    s.fTimer = Complete::ROTATE_SECONDS;
    return true;
}

// Closing the page has nothing to release, as its state is static and the next OnInit deals again.
bool CompleteSucceeds(bool) { return true; }

bool CompleteTitle(unsigned, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
        return true;
    // A missing text falls through to the next choice: the not-cleared title, the ordinary title,
    // then the fixed English words.
    if (IsUnclearedMultiplayer() && HasCompleteText(COMPLETE_TITLE_NOT_CLEARED))
        PrintCompleteText(COMPLETE_TITLE_NOT_CLEARED);
    else if (HasCompleteText(COMPLETE_TITLE))
        PrintCompleteText(COMPLETE_TITLE);
    else
        Kelto_CommandConsole::Printf("Mission Success / Failed");
    return true;
}

bool CompleteSubtitle(unsigned, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
        return true;
    const u32 uText = Talmor_FrontEnd_InGame::GetMissionCompleteText();
    // A text set by the game wins over the not-cleared one. If its ID is not in the text page the
    // subtitle is empty; the not-cleared subtitle is not tried.
    if (uText != 0)
        Kelto_CommandConsole::Printf_Wide(u"%s", HasCompleteText(uText)
                                                     ? Kelto_HashedLocalisedText::GetString(COMPLETE_TEXTPAGE_MENU, uText)
                                                     : u"");
    else if (IsUnclearedMultiplayer() && HasCompleteText(COMPLETE_SUBTITLE_NOT_CLEARED))
        PrintCompleteText(COMPLETE_SUBTITLE_NOT_CLEARED);
    else
        Kelto_CommandConsole::Printf("");
    return true;
}

bool CompleteMissionCleared(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Check if mission was cleared (succesful)");
        return true;
    }
    Kelto_CommandConsole::Printf(IsClearedMission() ? "1" : "0");
    return true;
}

bool CompleteContinue(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Continue to the next level in the campaign");
        return true;
    }
    // Only sends the query; the command succeeds without looking at any outcome.
    Talmor_Game_Core::SendActionQuery(COMPLETE_ACTION_NEXT_LEVEL);
    return true;
}

bool CompleteRandomName(unsigned uRow, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
        return true;
    if (uRow > 2)
        return false;
    const Kelto_UnicodeChar* wszName = Talmor_Stats::GetStatName(MC().auStats[uRow]);
    Kelto_CommandConsole::Printf_Wide(u"%s", wszName ? wszName : u"");
    return true;
}

bool CompleteRandomValue(unsigned uRow, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
        return true;
    // The frame of a refill or turn shows a blank.
    if (MC().fTimer == Complete::ROTATE_SECONDS)
    {
        Kelto_CommandConsole::Printf(" ");
        return true;
    }
    if (uRow > 2)
        return false;
    const u32 uStat = MC().auStats[uRow];
    PrintStatValue(uStat, LocalStat(uStat));
    return true;
}

bool CompleteStatHeader(unsigned uColumn, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
        return true;
    if (uColumn > 2)
        return false;
    u32 uStat = 0;
    if (!ColumnStat(uColumn, &uStat))
        return false;
    const Kelto_UnicodeChar* wszName = uStat ? Talmor_Stats::GetStatName(uStat) : nullptr;
    Kelto_CommandConsole::Printf_Wide(u"%s", wszName ? wszName : u"");
    return true;
}

bool CompletePlayerName(unsigned uIndex, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
        return true;
    const Kelto_Lobby_Player* pxMember = LobbyMember(uIndex);
    if (!pxMember)
        return false;
    // The name is held to its record, terminated or not.
    char16_t awcName[KELTO_LOBBY_NAME_LENGTH + 1] = {};
    const char16_t* pwc = pxMember->GetData().awcName;
    // Stops at a zero or at the record's full length. The array has one zeroed element more than
    // that, so a name that fills its record still ends properly.
    for (u32 u = 0; u < KELTO_LOBBY_NAME_LENGTH && pwc[u]; ++u)
        awcName[u] = pwc[u];
    Kelto_CommandConsole::Printf_Wide(u"%s", awcName);
    return true;
}

bool CompletePlayerStat(unsigned uIndex, bool bNoValue, bool bHelp, u32 uColumn)
{
    if (bHelp || bNoValue)
        return true;
    const Kelto_Lobby_Player* pxMember = LobbyMember(uIndex);
    u32 uStat = 0;
    if (!ColumnStat(uColumn, &uStat))
        return false;
    if (uStat == 0)
    {
        Kelto_CommandConsole::Printf("");
        return true;
    }
    // A plain number is enough here, because no column of the table holds STAT_TIME.
    Kelto_CommandConsole::Printf("%d", static_cast<int>(MemberValue(pxMember, uStat, uColumn)));
    return true;
}

bool CompleteCombinedStat(unsigned, bool bNoValue, bool bHelp, u32 uColumn)
{
    if (bHelp || bNoValue)
        return true;
    u32 uStat = 0;
    if (!ColumnStat(uColumn, &uStat))
        return false;
    if (uStat == 0)
    {
        Kelto_CommandConsole::Printf("");
        return true;
    }
    s32 iSum = 0;
    // Without a lobby the loop does not run and the sum prints as 0, unlike the single player's
    // figure.
    const u32 uMembers = Kelto_Lobby_System::GetLobby() ? Kelto_Lobby_System::GetNumPlayers() : 0;
    for (u32 u = 0; u < uMembers; ++u)
        iSum += MemberValue(Kelto_Lobby_System::GetPlayer(u), uStat, uColumn);
    Kelto_CommandConsole::Printf("%d", static_cast<int>(iSum));
    return true;
}

// A UInt command handler receives just the value and two flags, so the column is fixed by having
// one small function for each.
bool CompleteStat1(unsigned u, bool b, bool h) { return CompletePlayerStat(u, b, h, 0); }
bool CompleteStat2(unsigned u, bool b, bool h) { return CompletePlayerStat(u, b, h, 1); }
bool CompleteStat3(unsigned u, bool b, bool h) { return CompletePlayerStat(u, b, h, 2); }
bool CompleteCombined1(unsigned u, bool b, bool h) { return CompleteCombinedStat(u, b, h, 0); }
bool CompleteCombined2(unsigned u, bool b, bool h) { return CompleteCombinedStat(u, b, h, 1); }
bool CompleteCombined3(unsigned u, bool b, bool h) { return CompleteCombinedStat(u, b, h, 2); }

} // namespace

void Talmor_FrontEnd_MissionComplete::RegisterConsoleCommands()
{
    typedef Kelto_CommandConsole C;
    C::AddCmd_Void(u"Frontend.InGame.MissionComplete.OnInit", &CompleteOnInit);
    C::AddCmd_Void(u"Frontend.InGame.MissionComplete.OnUpdate", &CompleteOnUpdate);
    C::AddCmd_Void(u"Frontend.InGame.MissionComplete.OnDeInit", &CompleteSucceeds);
    C::AddCmd_UInt(u"FrontEnd.InGame.MissionComplete.PopulateTitleText", &CompleteTitle);
    C::AddCmd_UInt(u"FrontEnd.InGame.MissionComplete.PopulateSubtitleText", &CompleteSubtitle);
    C::AddCmd_Void(u"FrontEnd.InGame.MissionComplete.MissionCleared", &CompleteMissionCleared);
    C::AddCmd_Void(u"FrontEnd.InGame.MissionComplete.ContinueToNextLevel", &CompleteContinue);
    C::AddCmd_UInt(u"FrontEnd.InGame.MissionComplete.PopulateRandomStatName", &CompleteRandomName);
    C::AddCmd_UInt(u"FrontEnd.InGame.MissionComplete.PopulateRandomStatValue", &CompleteRandomValue);
    C::AddCmd_UInt(u"FrontEnd.InGame.MissionComplete.PopulateStatHeaders", &CompleteStatHeader);
    C::AddCmd_UInt(u"Frontend.InGame.MissionComplete.PopulatePlayerName", &CompletePlayerName);
    C::AddCmd_UInt(u"Frontend.InGame.MissionComplete.PopulateStat1", &CompleteStat1);
    C::AddCmd_UInt(u"Frontend.InGame.MissionComplete.PopulateStat2", &CompleteStat2);
    C::AddCmd_UInt(u"Frontend.InGame.MissionComplete.PopulateStat3", &CompleteStat3);
    C::AddCmd_UInt(u"Frontend.InGame.MissionComplete.PopulateCombinedStat1", &CompleteCombined1);
    C::AddCmd_UInt(u"Frontend.InGame.MissionComplete.PopulateCombinedStat2", &CompleteCombined2);
    C::AddCmd_UInt(u"Frontend.InGame.MissionComplete.PopulateCombinedStat3", &CompleteCombined3);
}

u32 Talmor_FrontEnd_MissionComplete::GetRandomStat(u32 uSlot)
{
    return uSlot < NUM_RANDOM_STATS ? MC().auStats[uSlot] : 0;
}

f32 Talmor_FrontEnd_MissionComplete::GetRandomStatTimer() { return MC().fTimer; }

// Leaves xOrder alone, as OnInit resets it. With the timer at 0, an update without a new OnInit
// would turn the zeroed slots at once and restart the timer.
void Talmor_FrontEnd_MissionComplete::ResetState()
{
    CompleteState& s = MC();
    s.fTimer = 0.0f;
    for (u32& ru : s.auStats)
        ru = 0;
}
