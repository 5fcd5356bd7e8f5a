#ifndef TALMOR_MAPROTATION_H
#define TALMOR_MAPROTATION_H

// The ordered list of levels a dedicated server hosts one after the other, each with a
// game type and optional time and score limits, filled by the operator's "MapRotation."
// commands and advanced by one after every match.

#include "kelto/independent/core/kelto_types.h"

struct Talmor_MapRotation_Entry
{
    u32 uLevelID;
    u8 ucGameType;
    s32 iTimeLimit;  // seconds, -1 = not set
    s32 iScoreLimit; // -1 = not set
    u8 ucNumTeams;
    // The configuration file whose "MapRotation.AddMap" line added the entry (a key of its
    // name, 0 for a typed line) and that file's run, so that running the file again keeps it.
    u32 uSourceFile;
    u32 uSourceRun;
};

class Talmor_MapRotation
{
public:
    static constexpr u32 MAX_MAPS = 64;
    static constexpr u32 INVALID_GAMETYPE = 4;

    static void RegisterConsoleCommands();
    // Empties the list and sets the index to 0 (used between test runs).
    static void ResetState();

    static bool AddMapToRotation(u32 uLevelID, u32 uGameType, s32 iTimeLimit, s32 iScoreLimit, u32 uNumTeams);
    static u32 GetNumMapsInRotation();
    static u32 GetRotationIndex();
    static void RemoveMapFromRotation(u32 uSlot);
    static void ClearMapRotation();
    // The operator emptied a rotation that had maps (a match ending then starts none).
    static bool IsLeftEmpty();
    static bool AdvanceToNextMap();
    static bool SetRotationIndex(u32 uSlot);

    // A match of the current entry begins: until it ends, the rotation's commands change only
    // what follows it (a slot chosen or removed meanwhile is applied at its end).
    static void BeginMatch();
    // The match is over: the map chosen during it becomes the lobby's, else (bAdvance) the
    // entry after it; without either the lobby keeps its map. False when nothing was applied.
    static bool EndMatch(bool bAdvance);
    static bool IsMatchRunning();
    // The running match's entry as it began, else the current slot's; null when there is none.
    static const Talmor_MapRotation_Entry* GetCurrentEntry();

    static u32 GetMapLevelID(u32 uSlot);
    static u32 GetMapGameType(u32 uSlot);
    static s32 GetMapTimeLimit(u32 uSlot);
    static s32 GetMapScoreLimit(u32 uSlot);
    static u32 GetMapNumTeams(u32 uSlot);

    // 0 for a text starting with "COOP" (any case), else 4.
    static u32 GameTypeFromName(const char* szText);
    static const Kelto_UnicodeChar* GetGameTypeName(u32 uGameType);

    // Parses the text of "MapRotation.AddMap" ("<map>" <gametype> [TL=<n>] [SL=<n>]).
    struct AddMapRequest
    {
        char acMapName[256];
        u32 uGameType;
        s32 iTimeLimit;
        s32 iScoreLimit;
        bool bTimeLimitInvalid;
        bool bScoreLimitInvalid;
    };
    static bool ParseAddMap(const char* szText, AddMapRequest& rxRequest);
    // A limit after "TL=" or "SL=": optional sign, decimal digits or "0x" and hexadecimal
    // digits, ending at a blank or the end; a leading 0 followed by digits is refused.
    static bool ParseLimit(const char* szText, s32& riValue);

    // The list-box handlers of the lobby pages (unsigned-parameter command form).
    static bool ListBoxMapName(unsigned uSlot, bool bNoParameter, bool bHelp);
    static bool ListBoxGameType(unsigned uSlot, bool bNoParameter, bool bHelp);
    static bool ListBoxTimeLimit(unsigned uSlot, bool bNoParameter, bool bHelp);
    static bool ListBoxScoreLimit(unsigned uSlot, bool bNoParameter, bool bHelp);
};

#endif
