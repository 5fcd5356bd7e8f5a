/*
 * Keeps the settings of the running game in one State object, s, which the console variables point
 * into, so a console write and a setter change the same value. SetLevel derives the level's
 * hashes, game type and image names from its path. A difficulty is split into weapon, tactical and
 * AI parts, held as hashes and looked up at each read. A host packs level, session text and
 * difficulty with FillNetworkSession; a joining machine checks and takes them over with
 * ApplyNetworkSession. Once level data is loaded, ApplyLoadedDifficulty repeats a choice whose
 * blueprint may have been absent before.
 */
#include "project/talmor/game/independent/core/talmor_settings.h"

#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"

namespace
{
const u32 DIFFICULTY_BLUEPRINT_TYPE = 0x6D0BF7BBu;
// The weapon, tactical and AI values serve twice: as the blueprint type of that part's settings,
// and as the parameter of the whole difficulty's blueprint that names the part.
const u32 WEAPON_DIFFICULTY_TYPE = 0x7699AF20u;
const u32 TACTICAL_DIFFICULTY_TYPE = 0x2F4D2B67u;
const u32 AI_DIFFICULTY_TYPE = 0xE3B31B2Cu;
const u32 USE_WIND_PARAM = 0x8837EEB1u;
const u32 TACTICAL_VALUE_PARAM = 0x1C4938ABu;
const u32 LEVEL_BLUEPRINT_TYPE = 0x85253153u;
const u32 LEVEL_TEXT_BANK_PARAM = 0xA7193E5Du;
const u32 LEVEL_TEXT_PARAM = 0x07D3E1FDu;
// Equal to the 32-byte text field of the session block, so the stored session text and the field
// have the same capacity.
const u32 TEXT_SIZE = 32;

// The initialisers are the values ResetState restores. The console variables hold addresses of
// these members, so the object must stay where it is while they are registered.
struct State
{
    unsigned uGameType = 0;
    bool bShowContextMovesTestVolumes = false;
    bool bUseSpectatorCamera = false;
    bool bUseKillCamera = false;
    bool bShowHeartRate = false;
    bool bIsGameEnding = false;
    bool bIsChallengeMode = false;
    // Set by the frontend for the network session kinds other than 0, 1 and 4.
    bool bSessionFlag = false;
    bool bScopeGlint = true;
    bool bUseBulletDrop = true;
    bool bUseWind = true;
    bool bFriendlyFire = false;
    u8 ucLocalTeam = Talmor_Settings::NO_LOCAL_TEAM;
    unsigned uWindSpeedStrength = 0;
    bool bIsServer = true;
    bool bIsSinglePlayer = true;
    bool bIsSubmissionBuild = false;

    char acLevel[Talmor_Settings::LEVEL_PATH_SIZE] = {};
    u32 uLevelID = 0;
    u32 uLevelShortNameHash = 0;
    // Worked out anew by SetLevel: false for game type 3, true otherwise.
    bool bStandardCoopLevel = true;
    bool bCompetitiveLevel = false;
    u8 ucNumTeams = 1;
    char acSessionText[TEXT_SIZE] = {};
    char acServerAddress[TEXT_SIZE] = {};
    // Hash of the chosen whole difficulty. 0 means none, which is also the state after one of its
    // parts was set by itself.
    u32 uDifficulty = 0;
    // The chosen settings by name: a level's load that brings their types again replaces the blueprints,
    // so each read finds the one there now.
    u32 uWeaponDifficulty = 0;
    u32 uTacticalDifficulty = 0;
    u32 uAIDifficulty = 0;
};
State s;

// Hands bHelp back, so a command can print its help and decide whether to run in a single test.
bool ShowHelp(bool bHelp, const char* szText)
{
    if (bHelp && szText)
        Kelto_CommandConsole::Printf("%s", szText);
    return bHelp;
}

bool Command_ChangeInvertedLook(bool bHelp)
{
    if (bHelp)
        return true;
    // Works on a copy and hands it back through SetControlSettings, so the profile receives the
    // change through its own setter.
    Talmor_PlayerProfile_ControlSettings xControls = g_xPlayerProfile.GetControlSettings();
    xControls.bInvertLook = !xControls.bInvertLook;
    g_xPlayerProfile.SetControlSettings(xControls);
    return true;
}

bool Command_SetChallengeMode(unsigned uValue, bool bNoParameter, bool bHelp)
{
    // A call without a value counts as a request for help, so it leaves the mode as it is.
    if (ShowHelp(bHelp || bNoParameter, "Set if in challenge mode"))
        return true;
    Talmor_Settings::SetChallengeMode(uValue != 0);
    return true;
}

bool Command_IsTeamGame(bool bHelp)
{
    if (!ShowHelp(bHelp, "Return true is playing a team game mode."))
        Kelto_CommandConsole::Printf("%s", Talmor_Settings::IsTeamGameType(4) ? "1" : "0");
    return true;
}

bool Command_NumOfTeams(bool bHelp)
{
    if (!ShowHelp(bHelp, "Return number of teams."))
        Kelto_CommandConsole::Printf("%d", (int)Talmor_Settings::GetNumOfTeams());
    return true;
}

bool Command_IsCampaign(bool bHelp)
{
    if (!ShowHelp(bHelp, "Returns true is playing a campaign."))
        Kelto_CommandConsole::Printf("%s", (s.uGameType == 0 || s.uGameType == 4) ? "1" : "0");
    return true;
}

bool Command_DisplayLevelName(bool bHelp)
{
    if (bHelp)
        return true;
    u32 uLevelID = s.uLevelID;
    // In the frontend the level shown is the last one the profile recorded for the current kind of
    // play, not the one SetLevel stored.
    if (Talmor_Core::GetState() == TALMOR_CORESTATE_FRONTEND)
    {
        const Talmor_GeneralGameSettings& rxGeneral = g_xPlayerProfile.GetGeneralGameSettings();
        uLevelID = Talmor_Settings::IsSinglePlayer() ? rxGeneral.m_uLastSinglePlayerLevel : rxGeneral.m_uLastCoopLevel;
    }
    // 0 stands for no level; entry 0 of the campaign list for the current kind of play is shown
    // instead.
    if (uLevelID == 0)
        uLevelID = Talmor_LevelList::GetCampaignLevelHash(0, Talmor_Settings::IsMultiplayer());
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(LEVEL_BLUEPRINT_TYPE, uLevelID);
    if (!pxBlueprint)
        return true;
    const Kelto_String xBank = pxBlueprint->GetBlueprintValueString(LEVEL_TEXT_BANK_PARAM, "");
    // The bank is stored as a name and has to be hashed here, while the text is stored as a hash
    // already.
    const u32 uBank = Kelto_GetHashID(xBank.GetString() ? xBank.GetString() : "");
    const u32 uText = pxBlueprint->GetBlueprintValueHash(LEVEL_TEXT_PARAM, 0);
    if (Kelto_HashedLocalisedText::HasString(uBank, uText))
        Kelto_CommandConsole::Printf_Wide(u"%s", Kelto_HashedLocalisedText::GetString(uBank, uText));
    return true;
}

// Read-only binds the console; the setters of Talmor_Settings still change the variable. A
// registration that returns null is passed over.
void AddReadOnlyBool(const Kelto_UnicodeChar* wszName, bool* pbValue)
{
    if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_Bool(wszName, pbValue))
        pxVar->SetReadOnly();
}

// A missing blueprint trips the assert, yet null still reaches the caller, which must cope with
// it: the setters then store 0 for that part. szFormat must take exactly one 32-bit value, the
// hash.
const Kelto_Blueprint* FindDifficultyBlueprint(u32 uType, u32 uHash, const char* szFormat)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uType, uHash);
    KELTO_ASSERTF(pxBlueprint != nullptr, szFormat, uHash);
    return pxBlueprint;
}

// A chosen setting's blueprint as the types hold it now; none while none is chosen.
const Kelto_Blueprint* ChosenDifficultyBlueprint(u32 uType, u32 uHash)
{
    return uHash != 0 ? Kelto_Blueprint_System::GetBlueprint(uType, uHash) : nullptr;
}

// uSize is the full size of the destination, not the length of the text. Null is replaced by a
// literal, so Copy never gets a null source.
void CopyText(char* szOut, u32 uSize, const char* szText)
{
    Kelto_StringUtil::Copy(szOut, szText ? szText : "", uSize);
}

// A fixed text field of the block, up to its last byte, which is always its end.
void ReadField(const u8* puc, u32 uFieldSize, char* szOut, u32 uSize)
{
    // Sized for the level path, the longest text field, so uFieldSize must lie between 1 and 96. A
    // copy is needed because the block is const and its text may lack an end. For the 32-byte
    // session text, byte 31 becomes 0 and at most 31 characters survive.
    char acField[Talmor_Settings_NetworkSession::LEVEL_PATH_SIZE];
    std::memcpy(acField, puc, uFieldSize);
    acField[uFieldSize - 1] = 0;
    CopyText(szOut, uSize, acField);
}

// Whether the path names the file of a registered level (case and slash kind ignored).
bool IsKnownLevelPath(const char* szPath)
{
    // Paths are compared by hash: the registered levels are walked, and each one's file path is
    // hashed until one matches. A level for which no file path is found is skipped.
    const u32 uPathHash = Kelto_GetHashID(szPath);
    for (Talmor_Asset_Metadata_Level* pxLevel = Talmor_Asset_Metadata_Level::GetFirst(); pxLevel;
         pxLevel = pxLevel->GetNext())
    {
        Kelto_String xPath("");
        if (Talmor_LevelList::GetLevelFilePath(pxLevel->GetMissionHash(), xPath, nullptr) &&
            Kelto_GetHashID(xPath.GetString() ? xPath.GetString() : "") == uPathHash)
            return true;
    }
    return false;
}
} // namespace

// Hands out addresses inside s, so a console write takes effect at once and bypasses the setters.
// The range 0 to 3 given for the wind strength therefore repeats the limit in
// SetWindSpeedStrength, and the two must change together.
void Talmor_Settings::RegisterConsoleItems()
{
    g_xPlayerProfile.RegisterConsoleItems();
    Kelto_CommandConsole::AddVar_UInt(u"Talmor.Settings.GameType", &s.uGameType, 0, 3);
    Kelto_CommandConsole::AddVar_Bool(u"Player.ShowContextMovesTestVolumes", &s.bShowContextMovesTestVolumes);
    Kelto_CommandConsole::AddVar_Bool(u"Player.UseSpectatorCamera", &s.bUseSpectatorCamera);
    Kelto_CommandConsole::AddVar_Bool(u"Player.UseKillCamera", &s.bUseKillCamera);
    Kelto_CommandConsole::AddVar_Bool(u"Player.ShowHeartRate", &s.bShowHeartRate);
    AddReadOnlyBool(u"Talmor.Settings.IsGameEnding", &s.bIsGameEnding);
    AddReadOnlyBool(u"Talmor.Settings.IsChallengeMode", &s.bIsChallengeMode);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.ScopeGlint.Enabled", &s.bScopeGlint);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Settings.UseBulletDrop", &s.bUseBulletDrop);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Settings.UseWind", &s.bUseWind);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Settings.FriendlyFireOn", &s.bFriendlyFire);
    Kelto_CommandConsole::AddVar_UInt(u"Talmor.Settings.WindSpeedStrength", &s.uWindSpeedStrength, 0, 3);
    AddReadOnlyBool(u"Talmor.Settings.IsServer", &s.bIsServer);
    AddReadOnlyBool(u"Talmor.Settings.IsSinglePlayer", &s.bIsSinglePlayer);
    AddReadOnlyBool(u"Talmor.Settings.IsSubmissionBuild", &s.bIsSubmissionBuild);

    Kelto_CommandConsole::AddCmd_Void(u"Player.ChangeInvertedLook", &Command_ChangeInvertedLook);
    Kelto_CommandConsole::AddCmd_UInt(u"Talmor.Settings.SetChallengeMode", &Command_SetChallengeMode);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Settings.IsTeamGame", &Command_IsTeamGame);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Settings.NumOfTeams", &Command_NumOfTeams);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Settings.DisplayLevelName", &Command_DisplayLevelName);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Settings.IsCampaign", &Command_IsCampaign);
}

// Assigns into the existing object, so the addresses given to the console stay valid.
void Talmor_Settings::ResetState() { s = State(); }

bool Talmor_Settings::IsServer() { return s.bIsServer; }
void Talmor_Settings::SetIsServer(bool bServer) { s.bIsServer = bServer; }
bool Talmor_Settings::IsSinglePlayer() { return s.bIsSinglePlayer; }
void Talmor_Settings::SetIsSinglePlayer(bool bSinglePlayer) { s.bIsSinglePlayer = bSinglePlayer; }
bool Talmor_Settings::IsMultiplayer() { return !s.bIsSinglePlayer; }
bool Talmor_Settings::IsGameEnding() { return s.bIsGameEnding; }
bool Talmor_Settings::GetSessionFlag() { return s.bSessionFlag; }
void Talmor_Settings::SetSessionFlag(bool bSet) { s.bSessionFlag = bSet; }
void Talmor_Settings::SetIsGameEnding(bool bEnding) { s.bIsGameEnding = bEnding; }
u32 Talmor_Settings::GetGameType() { return s.uGameType; }
void Talmor_Settings::SetGameType(u32 uGameType) { s.uGameType = uGameType; }
// A networked game counts as co-op until its level is marked competitive. SetLevel clears that
// mark, so SetCompetitiveLevel has to come after it.
bool Talmor_Settings::IsCoopGame() { return IsMultiplayer() && !s.bCompetitiveLevel; }
bool Talmor_Settings::IsCompetitiveLevel() { return s.bCompetitiveLevel; }
void Talmor_Settings::SetCompetitiveLevel(bool bCompetitive) { s.bCompetitiveLevel = bCompetitive; }
bool Talmor_Settings::IsStandardCoopLevel() { return s.bStandardCoopLevel; }
u32 Talmor_Settings::GetWindSpeedStrength() { return s.uWindSpeedStrength; }
u32 Talmor_Settings::GetNumOfTeams() { return s.ucNumTeams; }
void Talmor_Settings::SetChallengeMode(bool bOn) { s.bIsChallengeMode = bOn; }
bool Talmor_Settings::IsChallengeMode() { return s.bIsChallengeMode; }
bool Talmor_Settings::UseWind() { return s.bUseWind; }
bool Talmor_Settings::IsShowHeartRate() { return s.bShowHeartRate; }
// A later SetWeaponDifficulty that finds its blueprint overwrites this value, and so does
// SetDifficulty through it; an explicit choice has to come last.
void Talmor_Settings::SetUseWind(bool bUseWind) { s.bUseWind = bUseWind; }
bool Talmor_Settings::UseBulletDrop() { return s.bUseBulletDrop; }
void Talmor_Settings::SetUseBulletDrop(bool bUseBulletDrop) { s.bUseBulletDrop = bUseBulletDrop; }
bool Talmor_Settings::IsScopeGlintEnabled() { return s.bScopeGlint; }
void Talmor_Settings::SetScopeGlintEnabled(bool bEnabled) { s.bScopeGlint = bEnabled; }
bool Talmor_Settings::IsFriendlyFireOn() { return s.bFriendlyFire; }
void Talmor_Settings::SetFriendlyFire(bool bOn) { s.bFriendlyFire = bOn; }
u8 Talmor_Settings::GetLocalTeam() { return s.ucLocalTeam; }
void Talmor_Settings::SetLocalTeam(u8 ucTeam) { s.ucLocalTeam = ucTeam; }

void Talmor_Settings::SetWindSpeedStrength(u32 uStrength)
{
    // A strength of 4 or more is ignored and the old one stays.
    if (uStrength < 4)
        s.uWindSpeedStrength = uStrength;
}

void Talmor_Settings::SetNumOfTeams(u32 uNumTeams)
{
    // 0, or 3 and up, leaves the old count in place. The test looks at the full value before the
    // cast, which would turn 257 into 1.
    if (uNumTeams == 1 || uNumTeams == 2)
        s.ucNumTeams = (u8)uNumTeams;
}

bool Talmor_Settings::IsTeamGameType(u32 uGameType)
{
    const u8 ucType = (u8)uGameType;
    KELTO_ASSERT(ucType <= 4, "Invalid game type argument in Talmor_Settings::IsTeamGameType");
    return false;
}

void Talmor_Settings::SetLevel(const char* szPath)
{
    // Everything below is derived from this stored copy, not from szPath, so the hashes and image
    // names belong to the text GetLevel returns.
    CopyText(s.acLevel, sizeof(s.acLevel), szPath);
    s.uLevelShortNameHash = HashLevelShortName(s.acLevel);
    s.uLevelID = HashLevelName(s.acLevel);
    u32 uType = s.uGameType;
    s.bStandardCoopLevel = true;
    s.bCompetitiveLevel = false;
    // A level outside every game type's list keeps the type it is hosted with (co-op).
    const Talmor_Asset_Metadata_Level* pxLevel = FindLevelByID(s.uLevelID);
    if (pxLevel && !pxLevel->IsOutsideCampaign())
    {
        // For a campaign level its own mode wins over an earlier SetGameType.
        uType = (u32)pxLevel->GetGameMode();
        s.uGameType = uType;
    }
    // uType is the level's own mode or, for a level that is unregistered or outside the campaign,
    // the type already set. Such a level hosted with type 3 is therefore not a standard co-op
    // level either.
    if (uType == 3)
        s.bStandardCoopLevel = false;
    Talmor_PlayerStats::BuildLevelImageNames(s.acLevel);
    Talmor_PlayerStats::BuildBriefingImageName(s.acLevel);
}

const char* Talmor_Settings::GetLevel() { return s.acLevel; }
u32 Talmor_Settings::GetLevelID() { return s.uLevelID; }
u32 Talmor_Settings::GetLevelShortNameHash() { return s.uLevelShortNameHash; }

// Returns the first registered level whose blueprint hash matches, or null. SetLevel passes the
// hash of the file name here, so a level is found only if its file name and its blueprint hash
// alike.
Talmor_Asset_Metadata_Level* Talmor_Settings::FindLevelByID(u32 uLevelID)
{
    for (Talmor_Asset_Metadata_Level* pxLevel = Talmor_Asset_Metadata_Level::GetFirst(); pxLevel;
         pxLevel = pxLevel->GetNext())
        if (pxLevel->GetBlueprintHash() == uLevelID)
            return pxLevel;
    return nullptr;
}

// Keeps the directories in the hash, unlike HashLevelName: equal file names in different folders
// share a hash there but, collisions aside, not here.
u32 Talmor_Settings::HashPathWithoutExtension(const char* szPath)
{
    Kelto_String xPath(szPath ? szPath : "");
    xPath.RemoveExtension();
    return Kelto_GetHashID(xPath.GetString() ? xPath.GetString() : "");
}

u32 Talmor_Settings::HashLevelName(const char* szPath)
{
    Kelto_String xPath(szPath ? szPath : "");
    Kelto_String xName("");
    xPath.SplitPath(nullptr, &xName, nullptr);
    return Kelto_GetHashID(xName.GetString() ? xName.GetString() : "");
}

u32 Talmor_Settings::HashLevelShortName(const char* szPath)
{
    Kelto_String xPath(szPath ? szPath : "");
    Kelto_String xName("");
    xPath.SplitPath(nullptr, &xName, nullptr);
    const char* szName = xName.GetString() ? xName.GetString() : "";
    // Splits at the first underscore, so the name m01_harbour_night is hashed as harbour_night. A
    // name without an underscore gives 0.
    const char* pcUnderscore = std::strchr(szName, '_');
    return pcUnderscore ? Kelto_GetHashID(pcUnderscore + 1) : 0;
}

void Talmor_Settings::SetDifficulty(u32 uDifficultyHash)
{
    // Without the blueprint the three parts stay as they were, but the hash is still stored below,
    // so that ApplyLoadedDifficulty can try again after a load.
    if (const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(DIFFICULTY_BLUEPRINT_TYPE, uDifficultyHash))
    {
        const u32 uWeapon = pxBlueprint->GetBlueprintValueHash(WEAPON_DIFFICULTY_TYPE, 0);
        const u32 uTactical = pxBlueprint->GetBlueprintValueHash(TACTICAL_DIFFICULTY_TYPE, 0);
        const u32 uAI = pxBlueprint->GetBlueprintValueHash(AI_DIFFICULTY_TYPE, 0);
        SetWeaponDifficulty(uWeapon);
        SetTacticalDifficulty(uTactical);
        SetAIDifficulty(uAI);
    }
    // Has to follow the part setters, since each of them resets uDifficulty to 0.
    s.uDifficulty = uDifficultyHash;
}

void Talmor_Settings::SetWeaponDifficulty(u32 uHash)
{
    // A part set by itself no longer belongs to a named difficulty: GetDifficulty and the session
    // block then report 0, and ApplyLoadedDifficulty leaves the parts alone.
    s.uDifficulty = 0;
    const Kelto_Blueprint* pxWeapon =
        FindDifficultyBlueprint(WEAPON_DIFFICULTY_TYPE, uHash, "Weapon difficulty blueprint 0x%08x not found");
    // A hash without a blueprint is stored as 0, so the part counts as not chosen and does not
    // appear by itself after a later load.
    s.uWeaponDifficulty = pxWeapon ? uHash : 0;
    // The weapon part also decides the wind, and a blueprint that does not mention it turns wind
    // on. If no blueprint was found, the present wind setting stays.
    if (pxWeapon)
        s.bUseWind = pxWeapon->GetBlueprintValueBool(USE_WIND_PARAM, true);
}

void Talmor_Settings::SetTacticalDifficulty(u32 uHash)
{
    s.uDifficulty = 0;
    s.uTacticalDifficulty =
        FindDifficultyBlueprint(TACTICAL_DIFFICULTY_TYPE, uHash, "tactical difficulty blueprint 0x%08x not found") ? uHash : 0;
}

void Talmor_Settings::SetAIDifficulty(u32 uHash)
{
    s.uDifficulty = 0;
    s.uAIDifficulty = FindDifficultyBlueprint(AI_DIFFICULTY_TYPE, uHash, "AI difficulty blueprint 0x%08x not found") ? uHash : 0;
}

// Runs the whole of SetDifficulty again, so wind also returns to what the weapon blueprint says
// and a SetUseWind made in between is lost.
void Talmor_Settings::ApplyLoadedDifficulty()
{
    // A difficulty chosen before the level that holds it was loaded (the lobby's, or the one a load
    // starts with) took nothing then; a difficulty the loaded data does not hold leaves the settings be.
    if (s.uDifficulty != 0 && Kelto_Blueprint_System::GetBlueprint(DIFFICULTY_BLUEPRINT_TYPE, s.uDifficulty))
        SetDifficulty(s.uDifficulty);
}

// Looked up at each call, so the pointer should not be kept across a level load. Null means that
// no weapon part is chosen or that its blueprint is not there at the moment; the tactical and AI
// getters work alike.
const Kelto_Blueprint* Talmor_Settings::GetWeaponDifficultyBlueprint()
{
    return ChosenDifficultyBlueprint(WEAPON_DIFFICULTY_TYPE, s.uWeaponDifficulty);
}
const Kelto_Blueprint* Talmor_Settings::GetTacticalDifficultyBlueprint()
{
    return ChosenDifficultyBlueprint(TACTICAL_DIFFICULTY_TYPE, s.uTacticalDifficulty);
}
const Kelto_Blueprint* Talmor_Settings::GetAIDifficultyBlueprint()
{
    return ChosenDifficultyBlueprint(AI_DIFFICULTY_TYPE, s.uAIDifficulty);
}
u32 Talmor_Settings::GetDifficulty() { return s.uDifficulty; }

f32 Talmor_Settings::GetTacticalDifficultyValue()
{
    const Kelto_Blueprint* pxTactical = GetTacticalDifficultyBlueprint();
    // 0.0 results both when no tactical blueprint is at hand and when it lacks the value, so a
    // caller cannot tell the two apart.
    return pxTactical ? pxTactical->GetBlueprintValueFloat(TACTICAL_VALUE_PARAM, 0.0f) : 0.0f;
}

void Talmor_Settings::FillNetworkSession(Talmor_Settings_NetworkSession& rxBlock)
{
    // Clearing first makes the bytes behind the end of each text go out as 0 rather than as
    // leftover memory. The fields then fill the block without gaps: 4 + 96 = 100, 100 + 32 = 132,
    // 132 + 4 = 136.
    std::memset(rxBlock.aucBytes, 0, sizeof(rxBlock.aucBytes));
    Kelto_Endian_StoreLE32(rxBlock.aucBytes, Talmor_Settings_NetworkSession::SIZE);
    CopyText((char*)rxBlock.aucBytes + Talmor_Settings_NetworkSession::LEVEL_PATH_OFFSET,
             Talmor_Settings_NetworkSession::LEVEL_PATH_SIZE, s.acLevel);
    CopyText((char*)rxBlock.aucBytes + Talmor_Settings_NetworkSession::TEXT_OFFSET,
             Talmor_Settings_NetworkSession::TEXT_SIZE, s.acSessionText);
    Kelto_Endian_StoreLE32(rxBlock.aucBytes + Talmor_Settings_NetworkSession::DIFFICULTY_OFFSET, s.uDifficulty);
}

// Tests the leading size word alone, whose bytes must be 136, 0, 0, 0. It says nothing about the
// texts or the difficulty behind it.
bool Talmor_Settings::IsValidNetworkSession(const Talmor_Settings_NetworkSession& rxBlock)
{
    return Kelto_Endian_LoadLE32(rxBlock.aucBytes) == Talmor_Settings_NetworkSession::SIZE;
}

bool Talmor_Settings::ApplyNetworkSession(const Talmor_Settings_NetworkSession& rxBlock)
{
    // Both refusals come before the first write to s, so a rejected block leaves the running
    // settings as they were.
    if (!IsValidNetworkSession(rxBlock))
    {
        KELTO_ASSERT(false, "invalid network session");
        return false;
    }
    char acPath[Talmor_Settings_NetworkSession::LEVEL_PATH_SIZE];
    GetSessionLevelPath(rxBlock, acPath, sizeof(acPath));
    // The path comes from another machine: only the file of a level this machine knows is loaded.
    if (!IsKnownLevelPath(acPath))
    {
        KELTO_ASSERT(false, "invalid network session: unknown level");
        return false;
    }
    SetLevel(acPath);
    GetSessionTextOf(rxBlock, s.acSessionText, sizeof(s.acSessionText));
    // The host's difficulty may not be loaded on this machine yet; SetDifficulty then keeps its
    // hash for ApplyLoadedDifficulty.
    SetDifficulty(GetSessionDifficulty(rxBlock));
    return true;
}

// ReadField ends the text itself, so a path that fills all 96 bytes without a terminator cannot
// run on into the session text behind it.
void Talmor_Settings::GetSessionLevelPath(const Talmor_Settings_NetworkSession& rxBlock, char* szOut, u32 uSize)
{
    if (!IsValidNetworkSession(rxBlock))
        CopyText(szOut, uSize, "invalid");
    else
        ReadField(rxBlock.aucBytes + Talmor_Settings_NetworkSession::LEVEL_PATH_OFFSET,
                  Talmor_Settings_NetworkSession::LEVEL_PATH_SIZE, szOut, uSize);
}

void Talmor_Settings::GetSessionTextOf(const Talmor_Settings_NetworkSession& rxBlock, char* szOut, u32 uSize)
{
    if (!IsValidNetworkSession(rxBlock))
        CopyText(szOut, uSize, "invalid");
    else
        ReadField(rxBlock.aucBytes + Talmor_Settings_NetworkSession::TEXT_OFFSET,
                  Talmor_Settings_NetworkSession::TEXT_SIZE, szOut, uSize);
}

u32 Talmor_Settings::GetSessionDifficulty(const Talmor_Settings_NetworkSession& rxBlock)
{
    // The size is checked first, so a caller may pass an unchecked block; 0 is also what a host
    // without a named difficulty sends.
    return IsValidNetworkSession(rxBlock) ? Kelto_Endian_LoadLE32(rxBlock.aucBytes + Talmor_Settings_NetworkSession::DIFFICULTY_OFFSET)
                                          : 0;
}

void Talmor_Settings::SetSessionText(const char* szText) { CopyText(s.acSessionText, TEXT_SIZE, szText); }
const char* Talmor_Settings::GetSessionText() { return s.acSessionText; }
void Talmor_Settings::SetServerAddressText(const char* szText) { CopyText(s.acServerAddress, TEXT_SIZE, szText); }
const char* Talmor_Settings::GetServerAddressText() { return s.acServerAddress; }

// The address text is copied into s at once and stays on this machine: FillNetworkSession does not
// put it in the block.
void Talmor_Settings::SetServerAddressFromNetworkAddress(const Kelto_NetAddress& rxAddress, u16 usPort)
{
    CopyText(s.acServerAddress, TEXT_SIZE, Kelto_NetUtilities::GetAddressString(rxAddress, usPort));
}
