/*
 * Keeps an ordered list of maps to play, each with a game type, limits and a team count, and hands
 * the one due next to the front-end lobby. The console commands parse and check the operator's
 * text, then edit the list through the class's static methods; both work on the file-level state
 * below. A map is put forward through RotateTo, which writes the lobby's settings at once between
 * matches but only notes the slot while a match runs. BeginMatch and EndMatch must therefore
 * bracket a match: EndMatch applies the noted slot or steps on to the next one. Slots are
 * positions, so removing an entry also has to shift the stored slot numbers.
 */
#include "project/talmor/game/independent/core/talmor_maprotation.h"

#include <climits>
#include <cstring>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_refusal.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"

namespace
{
// Slots 0 to s_uNumEntries - 1 are live, without gaps and in playing order; whatever lies beyond
// them is left over and must not be read.
Talmor_MapRotation_Entry s_axEntries[Talmor_MapRotation::MAX_MAPS];
u32 s_uNumEntries = 0;
// The slot last handed to the lobby. During a match it stays on the match's slot, moving only when
// a removal shifts the list. Clearing the list leaves it as it was, so compare it with the count
// before indexing.
u32 s_uRotationIndex = 0;
// While a match runs its entry is kept as it was when the match began (the rotation may lose
// it meanwhile), and a slot chosen meanwhile waits for the match's end (-1: none chosen).
bool s_bMatchRunning = false;
Talmor_MapRotation_Entry s_xPlaying = {};
s32 s_iChosenSlot = -1;
// The operator emptied a rotation that had maps: the lobby plays nothing until a map is added.
bool s_bLeftEmpty = false;

// The rotation's game-type names; only named types are enabled.
const Kelto_UnicodeChar* const GAMETYPE_NAMES[Talmor_Settings::NUM_GAMETYPES] = {u"COOP", nullptr, nullptr, nullptr};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A key of a configuration file's name (any case), never 0.
u32 SourceFileKey(const Kelto_UnicodeChar* pwcFileName)
{
    u32 uKey = 2166136261u;
    for (const Kelto_UnicodeChar* p = pwcFileName; p && *p; ++p)
    {
        // Only A to Z are folded; other characters that differ in case give different keys.
        const Kelto_UnicodeChar wc = (*p >= u'A' && *p <= u'Z') ? static_cast<Kelto_UnicodeChar>(*p - u'A' + u'a') : *p;
        uKey = (uKey ^ wc) * 16777619u;
    }
    // 0 marks an entry that came from no file, so a hash that happens to be 0 becomes 1.
    return uKey ? uKey : 1u;
}

// A file run again (an edited host.cfg) finds the entries its earlier run added: the n-th line
// of a map in this run takes the n-th such entry of an earlier run, in slot order, rather than
// adding the map twice. -1 when there is none left.
s32 FindEntryOfAnEarlierRun(u32 uLevelID, u32 uGameType, u32 uSourceFile, u32 uSourceRun)
{
    for (u32 u = 0; u < s_uNumEntries; ++u)
    {
        const Talmor_MapRotation_Entry& rxEntry = s_axEntries[u];
        // An entry taken by this run carries this run's number and is passed over from then on. If
        // a file lists one map twice, its second run finds slot 0 for the first line, stamps it,
        // and so finds slot 1 for the second.
        if (rxEntry.uSourceFile == uSourceFile && rxEntry.uSourceRun != uSourceRun && rxEntry.uLevelID == uLevelID &&
            rxEntry.ucGameType == uGameType)
            return static_cast<s32>(u);
    }
    return -1;
}

bool SlotValid(u32 uSlot)
{
    // The test is made again for the return value, so a caller backs out even when execution
    // continues past the assert.
    KELTO_ASSERT(uSlot < s_uNumEntries, "Invalid map rotation slot.");
    return uSlot < s_uNumEntries;
}

// The level named by its mission name or its display name, both without regard to case.
Talmor_Asset_Metadata_Level* ResolveMap(const char* szName)
{
    // Mission names are tried first through the level list's own lookup, so they win over a
    // display name that hashes the same.
    const u32 uHash = Kelto_GetHashID(szName);
    if (Talmor_Asset_Metadata_Level* pxLevel = Talmor_LevelList::FindLevel(uHash))
        return pxLevel;
    for (Talmor_Asset_Metadata_Level* pxLevel = Talmor_Asset_Metadata_Level::GetFirst(); pxLevel;
         pxLevel = pxLevel->GetNext())
    {
        const Kelto_UnicodeChar* wszName = pxLevel->GetPrintableName();
        // The display name is narrowed to compare it with the typed text: a character outside
        // ASCII becomes '?', and only the first 255 characters count.
        char acName[256];
        u32 u = 0;
        for (; wszName[u] && u + 1 < sizeof(acName); ++u)
            acName[u] = wszName[u] < 0x80 ? (char)wszName[u] : '?';
        acName[u] = 0;
        // Levels without a display name are skipped, so they are never matched by this pass.
        if (acName[0] && Kelto_GetHashID(acName) == uHash)
            return pxLevel;
    }
    return nullptr;
}

// Names the entry of the slot as the next map; false when its level is unknown.
bool AnnounceNextMap(u32 uSlot)
{
    // The slot must already be known to be below s_uNumEntries; it is not checked here.
    const Talmor_MapRotation_Entry& rxEntry = s_axEntries[uSlot];
    const Talmor_Asset_Metadata_Level* pxLevel = Talmor_LevelList::FindLevel(rxEntry.uLevelID);
    if (!pxLevel)
    {
        Kelto_CommandConsole::Printf("%s", "There is an error with the next map");
        return false;
    }
    Kelto_CommandConsole::Printf("Next map will be %S (%S)", pxLevel->GetPrintableName(),
                                 Talmor_MapRotation::GetGameTypeName(rxEntry.ucGameType));
    return true;
}

// Makes a slot the next map. True means the slot was accepted, not that the lobby changed: during
// a match it is only noted, and for an entry whose level is unknown the index moves but the lobby
// keeps its settings. A bad slot is refused with a message; with 3 entries the highest accepted is
// 2.
bool RotateTo(u32 uSlot)
{
    if (s_uNumEntries == 0)
    {
        Kelto_CommandConsole_PrintRefusal("%s", "The map rotation list is empty.");
        return false;
    }
    if (uSlot >= s_uNumEntries)
    {
        Kelto_CommandConsole_PrintRefusal("Invalid value, max is %u.", s_uNumEntries - 1);
        return false;
    }
    // The lobby's settings are the running match's rules: the chosen map waits for its end.
    if (s_bMatchRunning)
    {
        // s_uRotationIndex is left alone, since it still marks the match being played. A later
        // choice in the same match replaces this one.
        s_iChosenSlot = static_cast<s32>(uSlot);
        AnnounceNextMap(uSlot);
        return true;
    }
    s_uRotationIndex = uSlot;
    const Talmor_MapRotation_Entry& rxEntry = s_axEntries[uSlot];
    if (!AnnounceNextMap(uSlot))
        return true;
    // The lobby's host settings take the entry; limits left unset keep the previous map's.
    Talmor_FrontEnd_Lobby::SetMap(rxEntry.uLevelID);
    Talmor_FrontEnd_Lobby::SetGameType(rxEntry.ucGameType);
    // The team count only matters to team games; the lobby itself keeps its own count.
    if (Talmor_Settings::IsTeamGameType(rxEntry.ucGameType))
        Talmor_FrontEnd_Lobby::SetNumTeams(rxEntry.ucNumTeams);
    // -1 means unset and skips the call, while 0 is a real value and is passed on. After a map
    // with a limit of 30, an entry with -1 is therefore played with 30 as well.
    if (rxEntry.iTimeLimit >= 0)
        Talmor_FrontEnd_Lobby::SetTimeLimit(static_cast<u32>(rxEntry.iTimeLimit));
    if (rxEntry.iScoreLimit >= 0)
        Talmor_FrontEnd_Lobby::SetScoreLimit(static_cast<u32>(rxEntry.iScoreLimit));
    // Comes last, once the map, game type, teams and limits have been handed over.
    Talmor_FrontEnd_Lobby::ApplyMapAndTeams();
    return true;
}

// Adds one map from a console line such as "my map" coop TL=30 SL=5. The checks run from syntax to
// limits, map name and game type, and nothing in the rotation changes until they have passed. A
// line read from a file may then update an entry it added earlier instead of adding a new one.
bool Command_AddMap(const char* szText, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s", "Adds map on specified gametype, with optional setting of time limit and score limit");
        Kelto_CommandConsole::Printf("Syntax: %S \"<map>\" <gametype> [%s<timelimit>] [%s<scorelimit>]", u"MapRotation.AddMap",
                                     "TL=", "SL=");
        return true;
    }
    Talmor_MapRotation::AddMapRequest xRequest;
    if (!Talmor_MapRotation::ParseAddMap(szText, xRequest))
    {
        Kelto_CommandConsole_PrintRefusal("%s", "Must specify a valid gametype.");
        return false;
    }
    // A limit that was typed wrong is not taken as no limit at all: the map waits for a good one.
    if (xRequest.bTimeLimitInvalid)
        Kelto_CommandConsole_PrintRefusal("%s", "Invalid timelimit.");
    if (xRequest.bScoreLimitInvalid)
        Kelto_CommandConsole_PrintRefusal("%s", "Invalid scorelimit.");
    // Both limits are reported before giving up, so a line with two bad limits shows both
    // messages.
    if (xRequest.bTimeLimitInvalid || xRequest.bScoreLimitInvalid)
    {
        Kelto_CommandConsole_PrintRefusal("Map %s not added.", xRequest.acMapName);
        return false;
    }
    const Talmor_Asset_Metadata_Level* pxLevel = ResolveMap(xRequest.acMapName);
    if (!pxLevel)
    {
        Kelto_CommandConsole_PrintRefusal("Unknown map %s", xRequest.acMapName);
        return false;
    }
    // Co-op, the one enabled type, also hosts the co-op levels that are in no campaign.
    const bool bCoopOutsideCampaign = xRequest.uGameType == 0 && pxLevel->IsOutsideCampaign();
    // A level is taken for its own game mode only, apart from the co-op exception above: type 0
    // also accepts a level outside the campaign whatever mode it states.
    if ((u32)pxLevel->GetGameMode() != xRequest.uGameType && !bCoopOutsideCampaign)
    {
        Kelto_CommandConsole_PrintRefusal("Map %s cannot be used with gametype %S", xRequest.acMapName,
                                          Talmor_MapRotation::GetGameTypeName(xRequest.uGameType));
        return false;
    }
    const Kelto_UnicodeChar* pwcFile = nullptr;
    u32 uRun = 0;
    // A line with no source file gets key 0, which skips the search below, so typing the same map
    // twice adds it twice.
    const u32 uFile = Kelto_CommandConsole::GetLineSource(&pwcFile, &uRun) ? SourceFileKey(pwcFile) : 0;
    const s32 iKept = uFile ? FindEntryOfAnEarlierRun(pxLevel->GetMissionHash(), xRequest.uGameType, uFile, uRun) : -1;
    if (iKept >= 0)
    {
        // The slot and team count stay; both limits are overwritten, so a limit dropped from the
        // line goes back to -1. Stamping the run keeps the next identical line of this run from
        // taking the same entry. RotateTo is not called, so the new limits reach the lobby when
        // the slot is next rotated to.
        Talmor_MapRotation_Entry& rxEntry = s_axEntries[iKept];
        rxEntry.iTimeLimit = xRequest.iTimeLimit;
        rxEntry.iScoreLimit = xRequest.iScoreLimit;
        rxEntry.uSourceRun = uRun;
        Kelto_CommandConsole::Printf("Map %s is in the rotation from this file already (slot %d): kept, with this "
                                     "line's limits",
                                     xRequest.acMapName, iKept);
        return true;
    }
    // The 2 is the team count for team games; AddMapToRotation stores 1 for other types.
    if (!Talmor_MapRotation::AddMapToRotation(pxLevel->GetMissionHash(), xRequest.uGameType, xRequest.iTimeLimit,
                                              xRequest.iScoreLimit, 2))
    {
        // A failed add leaves the count untouched, so it still tells a full list from another
        // failure.
        if (s_uNumEntries >= Talmor_MapRotation::MAX_MAPS)
            Kelto_CommandConsole_PrintRefusal("Map rotation queue is full, cannot add %s", xRequest.acMapName);
        else
            Kelto_CommandConsole_PrintRefusal("Failed to add map %s to rotation", xRequest.acMapName);
        return false;
    }
    // AddMapToRotation appends and clears the source fields, so the new entry is the last one and
    // is stamped only now. This relies on new maps going to the end of the list.
    s_axEntries[s_uNumEntries - 1].uSourceFile = uFile;
    s_axEntries[s_uNumEntries - 1].uSourceRun = uRun;
    return true;
}

bool Command_RemoveMap(unsigned uSlot, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s", "Removes map rotation entry at specified index.");
        return true;
    }
    // Checked before the last-map rule, so on an empty list any index is reported as out of range.
    if (uSlot >= s_uNumEntries)
    {
        Kelto_CommandConsole_PrintRefusal("%s", "Map rotation index out of range.");
        return false;
    }
    // From the console, only MapRotation.ClearMapRotation empties the list.
    if (s_uNumEntries == 1)
    {
        Kelto_CommandConsole_PrintRefusal("%s", "Cannot remove the last map from rotation");
        return false;
    }
    Talmor_MapRotation::RemoveMapFromRotation(uSlot);
    return true;
}

bool Command_RotateMapIndex(unsigned uSlot, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Sets the index in the map rotation of the next map to be played.");
        return true;
    }
    // Unlike the add and remove commands, a missing parameter here is a question and prints the
    // current index instead of the help.
    if (bNoParameter)
    {
        Kelto_CommandConsole::Printf("Current rotation index = %u.", s_uRotationIndex);
        return true;
    }
    return RotateTo(uSlot);
}

bool Command_ClearMapRotation(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Removes all entries from map rotation list.");
        return true;
    }
    Talmor_MapRotation::ClearMapRotation();
    Kelto_CommandConsole::Printf("%s", "Map rotation list is now empty.");
    return true;
}

bool Command_ListMapRotation(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Displays all entries in map rotation list.");
        return true;
    }
    if (s_uNumEntries == 0)
    {
        Kelto_CommandConsole::Printf("%s", "Map rotation list is empty.");
        return true;
    }
    Kelto_CommandConsole::Printf("%u maps in rotation:", s_uNumEntries);
    // These start from the limits in force and then run down the list, as RotateTo would leave
    // them: an unset limit shows the last one set above it. With 30 in force and entries of -1, 20
    // and -1, the list shows (30), 20 and (20).
    u32 uTimeLimit = Talmor_Multiplayer_GameRules::GetTimeLimitSecs();
    u32 uScoreLimit = Talmor_Multiplayer_GameRules::GetScoreLimit();
    bool bAnyCarried = false;
    for (u32 u = 0; u < s_uNumEntries; ++u)
    {
        const Talmor_MapRotation_Entry& rxEntry = s_axEntries[u];
        const Talmor_Asset_Metadata_Level* pxLevel = Talmor_LevelList::FindLevel(rxEntry.uLevelID);
        if (!pxLevel)
        {
            // The entry's limits are not carried on, just as RotateTo leaves the lobby alone for
            // an unknown level.
            Kelto_CommandConsole::Printf("%2u: Error", u);
            continue;
        }
        const bool bTimeCarried = rxEntry.iTimeLimit < 0;
        const bool bScoreCarried = rxEntry.iScoreLimit < 0;
        if (!bTimeCarried)
            uTimeLimit = (u32)rxEntry.iTimeLimit;
        if (!bScoreCarried)
            uScoreLimit = (u32)rxEntry.iScoreLimit;
        bAnyCarried = bAnyCarried || bTimeCarried || bScoreCarried;
        const Kelto_UnicodeChar* wszType = Talmor_MapRotation::GetGameTypeName(rxEntry.ucGameType);
        // The name column is one narrower here to make room for a one-digit team count: 19 + space
        // + digit and 20 + space both put the game type after 21 characters.
        if (Talmor_Settings::IsTeamGameType(rxEntry.ucGameType))
            Kelto_CommandConsole::Printf("%2u: %-19S %d%-6S %sTL=%3u%s %sSL=%3u%s", u, pxLevel->GetPrintableName(),
                                         (int)rxEntry.ucNumTeams, wszType, bTimeCarried ? "(" : " ", uTimeLimit,
                                         bTimeCarried ? ")" : " ", bScoreCarried ? "(" : " ", uScoreLimit,
                                         bScoreCarried ? ")" : " ");
        else
            Kelto_CommandConsole::Printf("%2u: %-20S %-6S %sTL=%3u%s %sSL=%3u%s", u, pxLevel->GetPrintableName(), wszType,
                                         bTimeCarried ? "(" : " ", uTimeLimit, bTimeCarried ? ")" : " ",
                                         bScoreCarried ? "(" : " ", uScoreLimit, bScoreCarried ? ")" : " ");
    }
    if (bAnyCarried)
        Kelto_CommandConsole::Printf("%s", "(Limits in brackets are using the settings from the previous map)");
    Kelto_CommandConsole::Printf("Current rotation index = %u.", s_uRotationIndex);
    return true;
}

bool Command_ListMaps(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Displays available maps and their applicable gametypes.");
        return true;
    }
    Kelto_CommandConsole::Printf("%s", "Available maps:");
    for (const Talmor_Asset_Metadata_Level* pxLevel = Talmor_Asset_Metadata_Level::GetFirst(); pxLevel;
         pxLevel = pxLevel->GetNext())
    {
        // Levels outside the campaign are listed as type 0, because MapRotation.AddMap accepts
        // them for it.
        const int iGameMode = pxLevel->IsOutsideCampaign() ? 0 : pxLevel->GetGameMode();
        // The range is tested before the name is looked up; levels of types without a name are
        // left out, as no such type can be typed.
        if (iGameMode < 0 || iGameMode >= (int)Talmor_Settings::NUM_GAMETYPES || !GAMETYPE_NAMES[iGameMode])
            continue;
        char acLine[KELTO_COMMAND_CONSOLE_LINE_LENGTH];
        Kelto_PrintfToBfr(acLine, " %-20S (%-2u players) %S", sizeof(acLine), true, pxLevel->GetPrintableName(),
                          (u32)pxLevel->GetNumPlayers(), GAMETYPE_NAMES[iGameMode]);
        // The finished line goes in as an argument, not as the format, so a percent sign in a map
        // name is printed as it is.
        Kelto_CommandConsole::Printf("%s", acLine);
    }
    return true;
}

// Prints the help when it was asked for or the slot is missing. True tells the caller to stop and
// report success.
bool ListBoxHelp(bool bHelp, bool bNoParameter, const char* szHelp)
{
    if (bHelp || bNoParameter)
        Kelto_CommandConsole::Printf("%s", szHelp);
    return bHelp || bNoParameter;
}
} // namespace

void Talmor_MapRotation::RegisterConsoleCommands()
{
    // Lives until the function returns, so it spans the registrations below; a command added after
    // it is gone would not be under it.
    Kelto_CommandConsole_AccessScope xScope(1);
    Kelto_CommandConsole::AddCmd_String(u"MapRotation.AddMap", &Command_AddMap);
    Kelto_CommandConsole::AddCmd_UInt(u"MapRotation.RemoveMap", &Command_RemoveMap);
    Kelto_CommandConsole::AddCmd_UInt(u"MapRotation.RotateMapIndex", &Command_RotateMapIndex);
    Kelto_CommandConsole::AddCmd_Void(u"MapRotation.ClearMapRotation", &Command_ClearMapRotation);
    Kelto_CommandConsole::AddCmd_Void(u"MapRotation.ListMapRotation", &Command_ListMapRotation);
    Kelto_CommandConsole::AddCmd_Void(u"MapRotation.ListMaps", &Command_ListMaps);
}

// Returns to the state at program start. The old entries stay in the array but are out of reach
// with a count of 0. Clearing s_bLeftEmpty makes the list count as never filled rather than
// emptied by the operator.
void Talmor_MapRotation::ResetState()
{
    s_uNumEntries = 0;
    s_uRotationIndex = 0;
    s_bMatchRunning = false;
    s_xPlaying = {};
    s_iChosenSlot = -1;
    s_bLeftEmpty = false;
}

// Reads a decimal or 0x-prefixed number with an optional sign, up to a blank or the end of the
// text. "30" gives 30, "0x1F" gives 31 and "-5" gives -5, which ParseAddMap then turns down.
// riValue is written only on success, and szText must not be null.
bool Talmor_MapRotation::ParseLimit(const char* szText, s32& riValue)
{
    const char* pc = szText;
    bool bNegative = false;
    if (*pc == '+' || *pc == '-')
        bNegative = *pc++ == '-';
    u32 uBase = 10;
    if (pc[0] == '0' && (pc[1] == 'x' || pc[1] == 'X'))
    {
        uBase = 16;
        pc += 2;
    }
    else if (pc[0] == '0' && pc[1] >= '0' && pc[1] <= '9')
    {
        // A leading zero before another digit is refused, so "030" fails while a plain "0" passes.
        return false;
    }
    s64 iValue = 0;
    u32 uDigits = 0;
    for (; *pc && !IsBlank(*pc); ++pc, ++uDigits)
    {
        u32 uDigit;
        if (*pc >= '0' && *pc <= '9')
            uDigit = (u32)(*pc - '0');
        else if (uBase == 16 && *pc >= 'a' && *pc <= 'f')
            uDigit = (u32)(*pc - 'a' + 10);
        else if (uBase == 16 && *pc >= 'A' && *pc <= 'F')
            uDigit = (u32)(*pc - 'A' + 10);
        else
            return false;
        iValue = iValue * uBase + uDigit;
        // Tested after each digit, so the 64-bit value is at most INT_MAX before the next
        // multiplication and cannot overflow, however long the text. It also keeps the negated
        // value within s32.
        if (iValue > INT_MAX)
            return false;
    }
    // Catches a bare sign, "0x" without digits and an empty value such as "TL=" at the end of the
    // line.
    if (uDigits == 0)
        return false;
    riValue = (s32)(bNegative ? -iValue : iValue);
    return true;
}

// Splits the line into map name, game type and limits without looking the map up. The result
// speaks for the game type only: a bad limit still returns true and is reported through its own
// flag, which the caller must check.
bool Talmor_MapRotation::ParseAddMap(const char* szText, AddMapRequest& rxRequest)
{
    rxRequest = AddMapRequest();
    rxRequest.iTimeLimit = -1;
    rxRequest.iScoreLimit = -1;
    rxRequest.uGameType = INVALID_GAMETYPE;
    const char* pc = szText ? szText : "";
    u32 uLength = 0;
    if (*pc == '"')
    {
        ++pc;
        while (*pc && *pc != '"')
        {
            // A name too long for the buffer is cut, but its remaining characters are still read
            // past, so the game type is found in the right place. The spare byte holds the
            // terminator.
            if (uLength + 1 < sizeof(rxRequest.acMapName))
                rxRequest.acMapName[uLength++] = *pc;
            ++pc;
        }
        if (*pc == '"')
            ++pc;
    }
    else
    {
        while (*pc && !IsBlank(*pc))
        {
            if (uLength + 1 < sizeof(rxRequest.acMapName))
                rxRequest.acMapName[uLength++] = *pc;
            ++pc;
        }
    }
    rxRequest.acMapName[uLength] = 0;
    while (IsBlank(*pc))
        ++pc;
    if (*pc)
        rxRequest.uGameType = GameTypeFromName(pc);
    // The keys are searched for from the game type on, so a map name containing "TL=" is not taken
    // for a limit. They may come in either order, must be in capitals, and the first of each
    // counts.
    const char* const szRest = pc;
    const char* const apcKeys[2] = {"TL=", "SL="};
    for (u32 u = 0; u < 2; ++u)
    {
        const char* pcKey = std::strstr(szRest, apcKeys[u]);
        if (!pcKey)
            continue;
        s32 iValue = -1;
        // An absent key leaves -1 with its flag clear; a malformed or negative value also leaves
        // -1 but sets the flag. That is how the caller tells "no limit given" from a typing error.
        const bool bValid = ParseLimit(pcKey + 3, iValue) && iValue >= 0;
        (u == 0 ? rxRequest.bTimeLimitInvalid : rxRequest.bScoreLimitInvalid) = !bValid;
        (u == 0 ? rxRequest.iTimeLimit : rxRequest.iScoreLimit) = bValid ? iValue : -1;
    }
    return rxRequest.uGameType != INVALID_GAMETYPE;
}

// Matches a type name at the start of the text, without regard to case, and ignores what follows.
// This is what lets ParseAddMap pass the whole rest of the line: "coop TL=30" gives type 0.
u32 Talmor_MapRotation::GameTypeFromName(const char* szText)
{
    if (!szText)
        return INVALID_GAMETYPE;
    for (u32 u = 0; u < Talmor_Settings::NUM_GAMETYPES; ++u)
    {
        const Kelto_UnicodeChar* wszName = GAMETYPE_NAMES[u];
        if (!wszName)
            continue;
        u32 c = 0;
        for (; wszName[c]; ++c)
        {
            const char cText = szText[c];
            const char cLower = (cText >= 'A' && cText <= 'Z') ? (char)(cText - 'A' + 'a') : cText;
            const char cName = (char)wszName[c];
            const char cNameLower = (cName >= 'A' && cName <= 'Z') ? (char)(cName - 'A' + 'a') : cName;
            // The end of the text breaks off here before anything beyond it is read; "CO" stops at
            // the third letter of "COOP" and does not match.
            if (!cText || cLower != cNameLower)
                break;
        }
        if (!wszName[c])
            return u;
    }
    return INVALID_GAMETYPE;
}

// Never returns null: an unnamed or out-of-range type gives an empty string, so callers can print
// the result directly.
const Kelto_UnicodeChar* Talmor_MapRotation::GetGameTypeName(u32 uGameType)
{
    if (uGameType >= Talmor_Settings::NUM_GAMETYPES)
    {
        KELTO_ASSERT(false, "Invalid gametype");
        return u"";
    }
    return GAMETYPE_NAMES[uGameType] ? GAMETYPE_NAMES[uGameType] : u"";
}

// Appends an entry and fails for an unknown level or a full list. A limit of -1 stands for unset.
// The entry is marked as coming from no file; Command_AddMap fills that in afterwards.
bool Talmor_MapRotation::AddMapToRotation(u32 uLevelID, u32 uGameType, s32 iTimeLimit, s32 iScoreLimit, u32 uNumTeams)
{
    if (!Talmor_LevelList::FindLevel(uLevelID))
    {
        KELTO_ASSERTF(false, "Map %x not allowed for gametype %S.", uLevelID, GetGameTypeName(uGameType));
        return false;
    }
    if (s_uNumEntries >= MAX_MAPS)
        return false;
    Talmor_MapRotation_Entry& rxEntry = s_axEntries[s_uNumEntries];
    rxEntry.uLevelID = uLevelID;
    rxEntry.ucGameType = (u8)uGameType;
    rxEntry.iTimeLimit = iTimeLimit;
    rxEntry.iScoreLimit = iScoreLimit;
    rxEntry.ucNumTeams = (u8)(Talmor_Settings::IsTeamGameType(uGameType) ? uNumTeams : 1);
    rxEntry.uSourceFile = 0;
    rxEntry.uSourceRun = 0;
    Kelto_CommandConsole::Printf("Map added to rotation (slot %u)", s_uNumEntries);
    ++s_uNumEntries;
    s_bLeftEmpty = false;
    // The first map becomes the next one at once. The entry and the count must be in place by now,
    // because RotateTo checks the count and reads the slot. During a match whose rotation was
    // cleared, this notes slot 0 for when the match ends.
    if (s_uNumEntries == 1)
        RotateTo(0);
    return true;
}

u32 Talmor_MapRotation::GetNumMapsInRotation() { return s_uNumEntries; }
u32 Talmor_MapRotation::GetRotationIndex() { return s_uRotationIndex; }

// Closes the gap left by the slot and keeps the stored slot numbers on the entries they meant.
// During a match the lobby is not touched; between matches, removing the current map first moves
// the lobby on to the following one.
void Talmor_MapRotation::RemoveMapFromRotation(u32 uSlot)
{
    if (!SlotValid(uSlot))
        return;
    if (s_bMatchRunning)
    {
        // The running match keeps its map; what follows it is the entry after the removed
        // one when that was the match's own or the chosen next map.
        const bool bNextLost = s_iChosenSlot >= 0 ? uSlot == static_cast<u32>(s_iChosenSlot) : uSlot == s_uRotationIndex;
        // Whether the next map is being lost was settled just above, because the slot numbers mean
        // different entries once the list has shifted.
        for (u32 u = uSlot; u + 1 < s_uNumEntries; ++u)
            s_axEntries[u] = s_axEntries[u + 1];
        --s_uNumEntries;
        if (uSlot < s_uRotationIndex)
            --s_uRotationIndex;
        if (s_iChosenSlot >= 0 && uSlot < static_cast<u32>(s_iChosenSlot))
            --s_iChosenSlot;
        // Nothing is left to follow the match, which goes on from its copy in s_xPlaying; EndMatch
        // then reports the empty rotation.
        if (s_uNumEntries == 0)
        {
            s_uRotationIndex = 0;
            s_iChosenSlot = -1;
            return;
        }
        if (s_uRotationIndex >= s_uNumEntries)
            s_uRotationIndex = s_uNumEntries - 1;
        if (bNextLost)
        {
            // After the shift the follower sits in the removed slot itself. Removing slot 1 of 4
            // notes slot 1, the former slot 2; removing slot 2 of 3 gives 2 % 2 = 0, back to the
            // first map.
            s_iChosenSlot = static_cast<s32>(uSlot % s_uNumEntries);
            AnnounceNextMap(static_cast<u32>(s_iChosenSlot));
        }
        return;
    }
    // Advancing comes before the shift, while the numbering still holds. With 3 maps and slot 1
    // removed, the index goes to 2 and the decrement below brings it back to 1, the same entry in
    // its new place. Removing slot 2 wraps to 0, which needs no correction.
    if (uSlot == s_uRotationIndex)
        AdvanceToNextMap();
    for (u32 u = uSlot; u + 1 < s_uNumEntries; ++u)
        s_axEntries[u] = s_axEntries[u + 1];
    --s_uNumEntries;
    if (uSlot < s_uRotationIndex)
        --s_uRotationIndex;
    if (s_uNumEntries == 0)
        s_uRotationIndex = 0;
    // A backstop: an index that was valid on entry stays below the count through the steps above.
    if (s_uNumEntries > 0 && s_uRotationIndex >= s_uNumEntries)
    {
        KELTO_ASSERT(false, "Invalid map index.");
        s_uRotationIndex = s_uNumEntries - 1;
    }
}

void Talmor_MapRotation::ClearMapRotation()
{
    // Clearing a list that never held a map does not raise the flag, and clearing twice does not
    // lower it. AddMapToRotation lowers it again.
    s_bLeftEmpty = s_bLeftEmpty || s_uNumEntries > 0;
    s_uNumEntries = 0;
    s_iChosenSlot = -1;
}

bool Talmor_MapRotation::IsLeftEmpty() { return s_bLeftEmpty && s_uNumEntries == 0; }

void Talmor_MapRotation::BeginMatch()
{
    // With an empty rotation no match is recorded, so GetCurrentEntry gives null and a map added
    // meanwhile goes straight to the lobby.
    s_bMatchRunning = s_uNumEntries > 0;
    s_iChosenSlot = -1;
    // Copied by value, since a removal moves other entries into this slot during the match.
    if (s_bMatchRunning)
        s_xPlaying = s_axEntries[s_uRotationIndex];
}

// Settles what comes next, in this order: a slot noted during the match, even when bAdvance is
// false; the same map again when not advancing; otherwise the following slot.
bool Talmor_MapRotation::EndMatch(bool bAdvance)
{
    const bool bWasRunning = s_bMatchRunning;
    // Must be cleared before RotateTo is called below, or the slot would only be noted again and
    // never reach the lobby.
    s_bMatchRunning = false;
    const s32 iChosen = s_iChosenSlot;
    s_iChosenSlot = -1;
    if (s_uNumEntries == 0)
    {
        // The lobby keeps the played map's settings: without this line it would replay it unnamed.
        if (bWasRunning)
            Kelto_CommandConsole::Printf("%s", "The map rotation is empty: no match starts until MapRotation.AddMap adds a map.");
        return false;
    }
    if (iChosen >= 0 && static_cast<u32>(iChosen) < s_uNumEntries)
        return RotateTo(static_cast<u32>(iChosen));
    if (!bAdvance)
        return bWasRunning;
    return AdvanceToNextMap();
}

bool Talmor_MapRotation::IsMatchRunning() { return s_bMatchRunning; }

// During a match this points to the match's own copy, otherwise into the list, and it is null when
// the list is empty. A list pointer shows another entry after a removal, so fetch it anew rather
// than keep it.
const Talmor_MapRotation_Entry* Talmor_MapRotation::GetCurrentEntry()
{
    if (s_bMatchRunning)
        return &s_xPlaying;
    return s_uRotationIndex < s_uNumEntries ? &s_axEntries[s_uRotationIndex] : nullptr;
}

// Wraps at the end: with 3 maps, slot 2 leads to (2 + 1) % 3 = 0. During a match the index does
// not move, so a second call notes the same slot instead of going one further.
bool Talmor_MapRotation::AdvanceToNextMap()
{
    if (s_uNumEntries == 0)
        return false;
    return SetRotationIndex((s_uRotationIndex + 1) % s_uNumEntries);
}

bool Talmor_MapRotation::SetRotationIndex(u32 uSlot)
{
    // An empty list returns false here without the refusal message that RotateTo would print.
    return s_uNumEntries != 0 && RotateTo(uSlot);
}

u32 Talmor_MapRotation::GetMapLevelID(u32 uSlot)
{
    return SlotValid(uSlot) ? s_axEntries[uSlot].uLevelID : 0;
}

u32 Talmor_MapRotation::GetMapGameType(u32 uSlot)
{
    if (!SlotValid(uSlot))
        return INVALID_GAMETYPE;
    // In the development front end the current settings decide the type, not the entry.
    return Talmor_Core::GetState() == TALMOR_CORESTATE_DEVFRONTEND ? Talmor_Settings::GetGameType()
                                                                   : s_axEntries[uSlot].ucGameType;
}

// An unset limit comes back as -1 and an invalid slot as 0, which is also a possible limit; check
// the slot first if the difference matters.
s32 Talmor_MapRotation::GetMapTimeLimit(u32 uSlot)
{
    return SlotValid(uSlot) ? s_axEntries[uSlot].iTimeLimit : 0;
}

s32 Talmor_MapRotation::GetMapScoreLimit(u32 uSlot)
{
    return SlotValid(uSlot) ? s_axEntries[uSlot].iScoreLimit : 0;
}

u32 Talmor_MapRotation::GetMapNumTeams(u32 uSlot)
{
    if (!SlotValid(uSlot))
        return 0;
    // 0 stands for an invalid slot and is also the answer in the development front end; entries
    // themselves hold 1 for types that are not team games.
    return Talmor_Core::GetState() == TALMOR_CORESTATE_DEVFRONTEND ? 0 : s_axEntries[uSlot].ucNumTeams;
}

// Prints the bare value of one slot, with no slot number or label. Like its siblings below, it
// returns false for a slot out of range without a message or an assert.
bool Talmor_MapRotation::ListBoxMapName(unsigned uSlot, bool bNoParameter, bool bHelp)
{
    if (ListBoxHelp(bHelp, bNoParameter, "Populate listbox with rotation map name."))
        return true;
    if (uSlot >= s_uNumEntries)
        return false;
    const Talmor_Asset_Metadata_Level* pxLevel = Talmor_LevelList::FindLevel(s_axEntries[uSlot].uLevelID);
    if (pxLevel)
        Kelto_CommandConsole::Printf("%S", pxLevel->GetPrintableName());
    else
        Kelto_CommandConsole::Printf("%s", "NAME MISSING");
    return true;
}

bool Talmor_MapRotation::ListBoxGameType(unsigned uSlot, bool bNoParameter, bool bHelp)
{
    if (ListBoxHelp(bHelp, bNoParameter, "Populate listbox with rotation map gametype."))
        return true;
    if (uSlot >= s_uNumEntries)
        return false;
    const Talmor_MapRotation_Entry& rxEntry = s_axEntries[uSlot];
    // Team games have their team count in front of the type name, as in the full listing.
    if (Talmor_Settings::IsTeamGameType(rxEntry.ucGameType))
        Kelto_CommandConsole::Printf("%u %S", (u32)rxEntry.ucNumTeams, GetGameTypeName(rxEntry.ucGameType));
    else
        Kelto_CommandConsole::Printf("%S", GetGameTypeName(rxEntry.ucGameType));
    return true;
}

bool Talmor_MapRotation::ListBoxTimeLimit(unsigned uSlot, bool bNoParameter, bool bHelp)
{
    if (ListBoxHelp(bHelp, bNoParameter, "Populate listbox with rotation map time limit."))
        return true;
    if (uSlot >= s_uNumEntries)
        return false;
    // Prints the stored value, so an unset limit appears as -1 rather than as the carried one
    // MapRotation.ListMapRotation shows.
    Kelto_CommandConsole::Printf("%d", (int)s_axEntries[uSlot].iTimeLimit);
    return true;
}

bool Talmor_MapRotation::ListBoxScoreLimit(unsigned uSlot, bool bNoParameter, bool bHelp)
{
    if (ListBoxHelp(bHelp, bNoParameter, "Populate listbox with rotation map score limit."))
        return true;
    if (uSlot >= s_uNumEntries)
        return false;
    Kelto_CommandConsole::Printf("%d", (int)s_axEntries[uSlot].iScoreLimit);
    return true;
}
