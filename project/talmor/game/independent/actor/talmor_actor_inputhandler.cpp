/*
 * Turns a player's controls into actions on an actor and into the player-commands message for the
 * network. The constructor allocates four control maps, puts the first-person one on the control
 * manager's default stack and has the services bind it; SelectControlMap then lays the cutscene,
 * bullet-camera or death map over it. Update picks one mode for the frame, drives the actor in
 * ordinary play and returns a message when a send tick is due. GetControlValue gives zero for a
 * disabled control and while the GUI captures input. Console values and tuning are function
 * statics shared by all instances; locks, disabled flags and sprint settings belong to each
 * handler.
 */
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"

#include <cstring>
#include <random>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// One row of the control table. The row's position is the control number, so rows may not be
// reordered on their own: control 16, for example, yields "pause" from GetControlName and
// 0x065825F6 from GetControlHash.
struct ControlEntry
{
    const char* szName;
    u32 uHash;
};

// The slots' names; the three that data names only by hash carry names of our own.
const ControlEntry s_axControls[Talmor_Actor_InputHandler::NUM_CONTROLS] = {
    {"look_rl", 0x14D933DA},
    {"look_ud", 0x14D9342F},
    {"look_rl_ads", 0xDB345ECB},
    {"look_ud_ads", 0xDFE22CA0},
    {"look_rl_scoped", 0x320C2C95},
    {"look_ud_scoped", 0xAFD012A0},
    {"look_rl_turret", 0x34C010F5},
    {"look_ud_turret", 0xB283F700},
    {"look_rl_emptylung", 0x469E99AA},
    {"look_ud_emptylung", 0xB68DF3BF},
    {"move_fb", 0x4A1F57EA},
    {"move_rl", 0x4A1F5968},
    {"zoom_io", 0xF9715912},
    {"ads_or_scope", 0x17D0F7A7},
    {"ads_only", 0xCFED4DDB},
    {"binoculars", 0x9656E430},
    {"pause", 0x065825F6},
    {"dvs", 0x00018621},
    {"stop_time", 0x6129B4EA},
    {"step_time", 0x502B6460},
    {"skip_cutscene", 0x7932BA4A},
    {"weapon_last", 0xE8B07AD9},
    {"weapon_next", 0xE8B17336},
    {"weapon_rifle", 0x2DB6DEE5},
    {"weapon_pistol", 0x85C154FA},
    {"weapon_other", 0x2D919F2D},
    {"item_last", 0x805CC442},
    {"item_next", 0x805DBC9F},
    {"slow", 0x0035EA01},
    {"fast", 0x002FD85C},
    {"crouch", 0xAF6A75BA},
    {"prone", 0x065FC924},
    {"reload", 0xC84A8199},
    {"fire", 0x002FF636},
    {"item_third_action", 0xA8C170BB},
    {"use_item", 0xEF1BCACB},
    {"item_ready", 0x746DE050},
    {"context_move", 0x428FF461},
    {"objectives", 0x3FA06E5A},
    {"compass", 0x38A73D12},
    {"mp_chat", 0x4A8F4C74},
    {"camera_next", 0x7AB9AFCD},
    {"camera_previous", 0x82E7E2D1},
    {"respawn", 0x4168CD28},
    {"empty_lung", 0xC0DB58B4},
    {"interact", 0x21FF9636},
    {"cover", 0x05A753B7},
    {"camera_swap_side", 0xBFE65BE9},
    {"mp_team_chat", 0x0771945E},
    {"carry_corpse", 0x9DA82B20},
    {"pickup", 0xC5150A7C},
    {"zoom_in_tap", 0xC0395775},
    {"zoom_out_tap", 0x91678EC6},
    {"scope_ads_toggle", 0x3937B48E},
    {"weapon_direct_last", 0xDFA98F89},
    {"weapon_direct_next", 0xDFAA87E6},
    {"zoom_in", 0xF9715911},
    {"zoom_out", 0x34B9E0E2},
    {"tag", 0x1E6F0559},
    {"scope_toggle", 0x3C8C739F},
    {"ads_toggle", 0x926519C3},
    {"select_grenade", 0xD2652D0B},
    {"search", 0xC9FA65A8},
    {"binoculars_toggle", 0x30C7BE43},
};

// Written first in the chunk and compared on reading. A chunk with another version is refused
// whole, so a change to the layout of WriteToChunkStream needs a new value here.
const u32 uINPUT_CHUNK_VERSION = 0;
const u32 uACTION_OBJECTIVES_PRESSED = 0xA0F8C73D;

const u32 uBLUEPRINT_TYPE_PLAYER = 0xC53E9AE1;
const u32 uBLUEPRINT_SPRINT = 0xCA9D021A;
const u32 uPARAM_SPRINT_MAX_TIME = 0xD5C3F74F;
const u32 uPARAM_SPRINT_COOL_DOWN = 0x0D134E3A;
const u32 uPARAM_SPRINT_TURN_SCALE = 0x60CD97AE;
const u32 uBLUEPRINT_AIM_ASSIST = 0xE845FEA3;
// The value of this parameter is itself a hash: it names the blueprint of type
// uBLUEPRINT_TYPE_SCOPE_MOVEMENT that holds the actual sway and recoil numbers.
const u32 uPARAM_SCOPE_MOVEMENT = 0xF4E12DD5;
const u32 uBLUEPRINT_TYPE_SCOPE_MOVEMENT = 0x06ABAB03;
const u32 uPARAM_AIM_FAR_RANGE = 0x5F28555F;
const u32 uPARAM_AIM_NEAR_RANGE = 0x60DFB45C;
const u32 uPARAM_AIM_OUTER = 0xE910A57B;
const u32 uPARAM_AIM_INNER = 0xDF72D0C0;

// Leaves rfValue untouched and answers false when the blueprint is null or lacks the parameter.
// Callers rely on this to keep a default or an earlier value without testing for it.
bool ReadBlueprintFloat(const Kelto_Blueprint* pxBlueprint, u32 uHash, f32& rfValue)
{
    Kelto_Value xValue;
    if (!pxBlueprint || !pxBlueprint->GetParameterValue(uHash, xValue))
        return false;
    rfValue = xValue.GetFloat();
    return true;
}

// One object, made at the first call and shared by all handlers that were constructed without
// services of their own.
Talmor_Actor_InputHandler_Services& DefaultServices()
{
    static Talmor_Actor_InputHandler_Services s_xServices;
    return s_xServices;
}
} // namespace

f32 Talmor_Actor_InputHandler_Services::GetGameFrameTime() { return Kelto_Timers::GetGameFrameTime(); }
f32 Talmor_Actor_InputHandler_Services::GetRealFrameTime() { return Kelto_Timers::GetFrameTime(); }
f32 Talmor_Actor_InputHandler_Services::GetSyncedTime() { return Kelto_Timers::GetSyncedTime(); }

f32 Talmor_Actor_InputHandler_Services::Random()
{
    // The fixed seed gives the same sequence on each run of the program. The engine is static, so
    // all handlers draw from that one sequence, and one handler's draws shift what another gets.
    static std::minstd_rand s_xEngine(0x51A795u);
    return std::uniform_real_distribution<f32>(0.0f, 1.0f)(s_xEngine);
}

bool Talmor_Actor_InputHandler_Services::IsSendTickDue() { return Kelto_Network::IsSendTickDue(); }

// A multiplayer host counts as a server and so answers false, as single player does.
// BuildPlayerCommandsMessage uses this to choose between the packed and the plain message.
bool Talmor_Actor_InputHandler_Services::IsMultiplayerClient()
{
    return Talmor_Settings::IsMultiplayer() && !Kelto_Network::IsServer();
}

void Talmor_Actor_InputHandler_Services::FireActionTrigger(u32 uHash)
{
    Kelto_ServerEntity_ActionTrigger::TriggerAction(uHash);
}

void Talmor_Actor_InputHandler_Services::SendMessage(Kelto_Message* pxMessage)
{
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// The values live in a function static, so they exist from the first call and keep one address
// until the program ends. RegisterConsoleVariables depends on that, because it hands out pointers
// to the members.
Talmor_Actor_InputHandler::ConsoleValues& Talmor_Actor_InputHandler::GetConsoleValues()
{
    static ConsoleValues s_xValues;
    return s_xValues;
}

// Shared by all handlers and kept between reads: ReadBlueprintSettings overwrites just the members
// whose parameters it finds, and the others hold what they had before.
Talmor_Actor_InputHandler::Tuning& Talmor_Actor_InputHandler::GetTuning()
{
    static Tuning s_xTuning;
    return s_xTuning;
}

// Answers null for a number outside the table, so a caller must test the result before using it as
// a string. GetControlHash answers 0 in the same case.
const char* Talmor_Actor_InputHandler::GetControlName(u32 uControl)
{
    return uControl < NUM_CONTROLS ? s_axControls[uControl].szName : nullptr;
}

u32 Talmor_Actor_InputHandler::GetControlHash(u32 uControl)
{
    return uControl < NUM_CONTROLS ? s_axControls[uControl].uHash : 0;
}

void Talmor_Actor_InputHandler::RegisterConsoleVariables()
{
    ConsoleValues& c = GetConsoleValues();
    Kelto_CommandConsole::AddVar_Bool(u"Player.ContextMovePrompted", &c.bContextMovePrompted);
    Kelto_CommandConsole::AddVar_Bool(u"Player.ScopeUseDefaultZoom", &c.bScopeUseDefaultZoom);
    Kelto_CommandConsole::AddVar_Bool(u"Player.UseRunAtWallTests", &c.bUseRunAtWallTests);
    Kelto_CommandConsole::AddVar_Float(u"Player.FirstPersonTurnSpeedX", &c.fFirstPersonTurnSpeedX, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Player.FirstPersonTurnSpeedY", &c.fFirstPersonTurnSpeedY, 0.0f, 1.0f);
    // The one value in this list that the handler also writes: its constructor and Reset set it
    // back to zero, which discards anything entered at the console.
    Kelto_CommandConsole::AddVar_Float(u"TLM.HUD.TimeInLockedAirlock", &c.fTimeInLockedAirlock, 0.0f, 1e30f);
    Kelto_CommandConsole::AddVar_Float(u"Player.Scope.RecoilVelScale", &c.fScopeRecoilVelScale, 0.0f, 10.0f);
    Kelto_CommandConsole::AddVar_Bool(u"Player.Scope.ThreeStepZoom", &c.bScopeThreeStepZoom);
    Kelto_CommandConsole::AddVar_Bool(u"Player.Scope.UseScopeMomentum", &c.bScopeUseMomentum);
    Kelto_CommandConsole::AddVar_Float(u"Player.Scope.ScopeMomentumTurn", &c.fScopeMomentumTurn, -100.0f, 100.0f);
    Kelto_CommandConsole::AddVar_Float(u"Player.Scope.ScopeMomentumDecay", &c.fScopeMomentumDecay, -100.0f, 100.0f);
    Kelto_CommandConsole::AddVar_Float(u"Player.FastTurnSpeedValue", &c.fFastTurnSpeedValue, 0.0f, 100.0f);
    Kelto_CommandConsole::AddVar_Float(u"Player.WeaponCycleDelay", &c.fWeaponCycleDelay, 0.0f, 10.0f);
}

// With null services the shared default object is used. The handler never deletes the services, so
// an object passed in must outlive it. The sprint limit, rest time and turn scale start at the
// same 5, 3 and 0.05 that ReadBlueprintSettings falls back on, so they hold even when no sprint
// blueprint exists.
Talmor_Actor_InputHandler::Talmor_Actor_InputHandler(u32 uPlayerGuid, Talmor_Actor_InputHandler_Services* pxServices)
    : m_pxServices(pxServices ? pxServices : &DefaultServices()), m_uPlayerGuid(uPlayerGuid),
      m_uActorGuid(NO_GUID), m_xLastMoveDirection(0.0f, 0.0f, 0.0f), m_xMoveInput(0.0f, 0.0f, 0.0f),
      m_pxCurrentControlMap(nullptr), m_fAccumulatedTurn(0.0f), m_xSwayOffset(0.0f, 0.0f), m_fSwayPhaseYaw(0.0f),
      m_fSwayPhasePitch(0.0f), m_fSwayWeight(1.0f), m_fSwaySuppressionTimer(0.0f), m_fPendingRecoil(0.0f),
      m_xRecoilOffset(0.0f, 0.0f), m_xRecoilVelocity(0.0f, 0.0f), m_fLastHealth(0.0f), m_xScopeMomentum(0.0f, 0.0f),
      m_uAimingType(AIM_NONE), m_fTimeInAimingType(0.0f), m_uRequestedAimingType(AIM_NONE),
      m_bScopeToSightsSwitch(false), m_bScopeToggle(false), m_bSightsToggle(false), m_bBinocularsToggle(false),
      m_fCurrentZoom(0.0f), m_uPendingWeapon(0), m_fWeaponChangeTimer(0.0f), m_bCameraLock(false), m_bZoomLock(false),
      m_uLockTarget(NO_GUID), m_fLockCone(0.0f), m_bActorDead(false), m_fSprintTime(0.0f), m_fSprintLimit(5.0f),
      m_fRestTime(3.0f), m_fRestTimer(0.0f), m_fSprintTurnScale(0.05f), m_bExhausted(false), m_uStatusBits(0),
      m_pxFrameActor(nullptr)
{
    // The maps must be allocated before anything refers to them: the stack and
    // m_pxCurrentControlMap take the first-person map's address, and BindControls fills its
    // mappings.
    CreateMaps(true);
    m_pxCurrentControlMap = &m_xMapFirstPerson;
    Kelto_ControlManager::AddDefaultStack(m_uPlayerGuid, &m_xMapFirstPerson);
    ReadBlueprintSettings();
    m_pxServices->BindControls(m_xMapFirstPerson);
    // The profile shows bindings from the first-person map; on this platform its own hook is empty.
    g_xPlayerProfile.SetControlMap(&m_xMapFirstPerson);
    std::memset(m_abControlDisabled, 0, sizeof(m_abControlDisabled));
    GetConsoleValues().fTimeInLockedAirlock = 0.0f;
}

Talmor_Actor_InputHandler::~Talmor_Actor_InputHandler()
{
    // The stack refers to m_xMapFirstPerson, so it is removed before the maps are freed.
    Kelto_ControlManager::RemoveDefaultStack(m_uPlayerGuid);
    // The profile is global and may by now point at the map of another handler made later. It is
    // cleared only while it still points at this one, so that the other handler's map stays
    // registered.
    if (g_xPlayerProfile.GetControlMap() == &m_xMapFirstPerson)
        g_xPlayerProfile.SetControlMap(nullptr);
    m_xMapBulletCamera.Free();
    m_xMapDeath.Free();
    m_xMapCutscene.Free();
    m_xMapFirstPerson.Free();
}

// Each map is freed before it is allocated, so the method can also run on maps already in use;
// their mappings are then lost and must be bound again. With bDeathMapToo false the death map
// keeps its mappings.
void Talmor_Actor_InputHandler::CreateMaps(bool bDeathMapToo)
{
    m_xMapFirstPerson.Free();
    m_xMapFirstPerson.Allocate(NUM_CONTROLS);
    m_xMapBulletCamera.Free();
    m_xMapBulletCamera.Allocate(NUM_CONTROLS);
    m_xMapCutscene.Free();
    m_xMapCutscene.Allocate(NUM_CONTROLS);
    if (bDeathMapToo)
    {
        m_xMapDeath.Free();
        m_xMapDeath.Allocate(NUM_CONTROLS);
    }
}

// Binds the keys again without a new handler. The death map is not in the loop and keeps its
// mappings. The settings are read before binding, in the same order as in the constructor.
void Talmor_Actor_InputHandler::RebuildControlMaps()
{
    // The maps stay where they are on the stack; only their mappings are made anew.
    for (Kelto_ControlMap* pxMap : {&m_xMapFirstPerson, &m_xMapBulletCamera, &m_xMapCutscene})
        for (u32 u = 0; u < NUM_CONTROLS; ++u)
            pxMap->DeleteMappings(u);
    ReadBlueprintSettings();
    m_pxServices->BindControls(m_xMapFirstPerson);
}

// Reads three independent sources: sprint values for this handler, then scope sway and recoil,
// then aim assist, the last two into the shared tuning. A missing blueprint skips its own part
// only, so what was there before stays in force.
void Talmor_Actor_InputHandler::ReadBlueprintSettings()
{
    if (const Kelto_Blueprint* pxSprint = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_PLAYER, uBLUEPRINT_SPRINT))
    {
        // The defaults are restored before reading, so a blueprint without a maximum sprint time
        // gives 5 and not whatever an earlier read left. The tuning below has no such step and
        // keeps its earlier values.
        m_fSprintLimit = 5.0f;
        m_fRestTime = 3.0f;
        m_fSprintTurnScale = 0.05f;
        ReadBlueprintFloat(pxSprint, uPARAM_SPRINT_MAX_TIME, m_fSprintLimit);
        ReadBlueprintFloat(pxSprint, uPARAM_SPRINT_COOL_DOWN, m_fRestTime);
        ReadBlueprintFloat(pxSprint, uPARAM_SPRINT_TURN_SCALE, m_fSprintTurnScale);
    }
    Tuning& t = GetTuning();
    Kelto_Value xScopeName;
    const Kelto_Blueprint* pxDifficulty = Talmor_Settings::GetWeaponDifficultyBlueprint();
    // The lookup takes two steps: the weapon difficulty blueprint names a scope movement
    // blueprint, and that one supplies the parameters. If either is missing, the sway and recoil
    // tuning stays as it is.
    if (pxDifficulty && pxDifficulty->GetParameterValue(uPARAM_SCOPE_MOVEMENT, xScopeName))
        if (const Kelto_Blueprint* pxScope =
                Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_SCOPE_MOVEMENT, xScopeName.GetHash()))
        {
            const f32 fRadians = 3.14159265f / 180.0f;
            struct Parameter
            {
                u32 uHash;
                f32* pfTarget;
                // True for angles, which the data gives in degrees and the tuning holds in
                // radians: 1.5 in the blueprint is stored as about 0.026.
                bool bDegrees;
            };
            const Parameter axParameters[] = {
                {0xDEA5119E, &t.fTurnThreshold, false},       {0xFE200AB5, &t.fSwaySuppressionTurn, true},
                {0xCE024445, &t.fSwaySuppressionTime, false}, {0x9EEB0C0B, &t.fStandingRecoilBonus, false},
                {0xD293BA57, &t.fHeartRateRecoilFactor, false}, {0x831E87FD, &t.fHitKickMin, false},
                {0x831E870F, &t.fHitKickMax, false},          {0xCA9D020D, &t.fSpring, false},
                {0x002EEEE0, &t.fDamp, false},                {0x06CB1AF0, &t.fXFreq, false},
                {0x562763E9, &t.fXFreqHeartRate, false},      {0xC917847D, &t.fXFreqStand, false},
                {0x06D93271, &t.fYFreq, false},               {0x5DD90948, &t.fYFreqHeartRate, false},
                {0x22F2EEBE, &t.fYFreqStand, false},          {0x0038064C, &t.fXAmp, true},
                {0x3458390D, &t.fXAmpHeartRate, true},        {0x00387AAB, &t.fYAmp, true},
            };
            // The conversion runs only after a successful read. Otherwise a missing parameter
            // would convert the radians already stored a second time, turning 0.035 into about
            // 0.0006, and again at each later read.
            for (const Parameter& rxParameter : axParameters)
                if (ReadBlueprintFloat(pxScope, rxParameter.uHash, *rxParameter.pfTarget) && rxParameter.bDegrees)
                    *rxParameter.pfTarget *= fRadians;
        }
    if (const Kelto_Blueprint* pxAim = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_PLAYER, uBLUEPRINT_AIM_ASSIST))
    {
        // Parameter and member names do not pair off word for word: the far range fills
        // fAimAssistRange, the outer value the far factor and the inner value the near factor.
        ReadBlueprintFloat(pxAim, uPARAM_AIM_FAR_RANGE, t.fAimAssistRange);
        ReadBlueprintFloat(pxAim, uPARAM_AIM_NEAR_RANGE, t.fAimAssistNearRange);
        ReadBlueprintFloat(pxAim, uPARAM_AIM_OUTER, t.fAimAssistFarFactor);
        ReadBlueprintFloat(pxAim, uPARAM_AIM_INNER, t.fAimAssistNearFactor);
    }
}

// Also reads the blueprints again, unlike the plain assignment in Update, which only changes the
// GUID.
void Talmor_Actor_InputHandler::SetActorGuid(u32 uGuid)
{
    m_uActorGuid = uGuid;
    ReadBlueprintSettings();
}

Talmor_Actor_InputHandler_Actor* Talmor_Actor_InputHandler::FindActor(u32 uGuid)
{
    return uGuid == NO_GUID ? nullptr : m_pxServices->FindActor(uGuid);
}

// Returns movement, sway, toggles, sprint, locks and disabled flags to their starting state. The
// control map on the stack, the aiming type and the pending weapon are not assigned here.
void Talmor_Actor_InputHandler::Reset()
{
    ResetMovement();
    ResetScopeSway();
    m_bScopeToSightsSwitch = m_bScopeToggle = m_bSightsToggle = m_bBinocularsToggle = false;
    m_bActorDead = false;
    m_fSprintTime = 0.0f;
    m_fRestTimer = 0.0f;
    m_bExhausted = false;
    Unlock();
    m_uLockTarget = NO_GUID;
    m_fLockCone = 0.0f;
    GetConsoleValues().fTimeInLockedAirlock = 0.0f;
    std::memset(m_abControlDisabled, 0, sizeof(m_abControlDisabled));
}

// Clears both the handler's own vectors and the actor's speed and direction; clearing only the
// first would leave the actor with the movement it was last given. During Update the actor already
// found for the frame is used, otherwise it is looked up by GUID, and a missing actor is simply
// skipped.
void Talmor_Actor_InputHandler::ResetMovement()
{
    m_xLastMoveDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xMoveInput = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (Talmor_Actor_InputHandler_Actor* pxActor = m_pxFrameActor ? m_pxFrameActor : FindActor(m_uActorGuid))
    {
        pxActor->SetMoveSpeed(0);
        pxActor->SetMoveDirection(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    }
}

// The order of the fields is the format: ReadFromChunkStream takes them back in exactly this
// sequence. The number of flags is stored before them, so a reader with a different NUM_CONTROLS
// still knows how many to consume.
void Talmor_Actor_InputHandler::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    u32 uVersion = uINPUT_CHUNK_VERSION;
    rxStream << uVersion << m_bCameraLock << m_bZoomLock << m_uLockTarget << m_fLockCone;
    u32 uCount = NUM_CONTROLS;
    rxStream << uCount;
    for (u32 u = 0; u < NUM_CONTROLS; ++u)
        rxStream << m_abControlDisabled[u];
}

// On a version mismatch it answers false and changes nothing in the handler. On a count that is
// too large it also answers false, but by then the locks and the flags that could be read have
// been taken over.
bool Talmor_Actor_InputHandler::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion != uINPUT_CHUNK_VERSION)
    {
        KELTO_ASSERT(0, "Old version of Talmor_Actor_InputHandler chunk, ignoring");
        return false;
    }
    rxStream >> m_bCameraLock >> m_bZoomLock >> m_uLockTarget >> m_fLockCone;
    u32 uCount = 0;
    rxStream >> uCount;
    // The count comes from the file: never read past what the chunk still holds.
    bool bWhole = true;
    const u32 uBytesLeft = rxStream.GetBytesLeft();
    if (uCount > uBytesLeft)
    {
        KELTO_ASSERTF(false, "Talmor_Actor_InputHandler chunk claims %u control flags with %u bytes left", uCount,
                      uBytesLeft);
        uCount = uBytesLeft;
        bWhole = false;
    }
    // Flags beyond NUM_CONTROLS are read and dropped, so the stream still moves past them; with
    // fewer flags the remaining controls keep their state. A chunk that claims 1000 flags with 70
    // bytes left has its count cut to 70 and the result is false.
    for (u32 u = 0; u < uCount; ++u)
    {
        bool bDisabled = false;
        rxStream >> bDisabled;
        if (u < NUM_CONTROLS)
            m_abControlDisabled[u] = bDisabled;
    }
    return bWhole;
}

// The tests are in order of priority: a dead actor in a cutscene gets the cutscene map. Repeated
// calls in an unchanged state do nothing, because both push and pop return early when the wanted
// map is already current.
void Talmor_Actor_InputHandler::SelectControlMap()
{
    if (m_pxServices->IsCameraCutscenePlaying())
        PushControlMap(&m_xMapCutscene);
    else if (m_pxServices->IsBulletCameraRunning())
        PushControlMap(&m_xMapBulletCamera);
    else if (m_bActorDead)
        PushControlMap(&m_xMapDeath);
    else
        PopControlMap();
}

// At most one map may lie on top of the first-person map, so that must be the current one when
// another is pushed. Movement is reset after the switch, so that a direction held under the old
// map does not carry on under the new one.
void Talmor_Actor_InputHandler::PushControlMap(Kelto_ControlMap* pxMap)
{
    if (pxMap == m_pxCurrentControlMap)
        return;
    KELTO_ASSERT(&m_xMapFirstPerson == m_pxCurrentControlMap, "Didn't expect more than one level of controls to be pushed");
    m_pxCurrentControlMap = Kelto_ControlManager::PushControlMap(m_uPlayerGuid, pxMap);
    ResetMovement();
}

void Talmor_Actor_InputHandler::PopControlMap()
{
    if (m_pxCurrentControlMap == &m_xMapFirstPerson)
        return;
    m_pxCurrentControlMap = Kelto_ControlManager::PopControlMap(m_uPlayerGuid);
    KELTO_ASSERT(&m_xMapFirstPerson == m_pxCurrentControlMap, "Didn't expect more than one level of controls to be pushed");
}

// The range test comes first because it guards the array index at the end of the same condition. A
// disabled control gives exactly zero, the same as a released one, so callers can compare with
// 0.0f and cannot tell the two apart.
f32 Talmor_Actor_InputHandler::GetControlValue(u32 uControl) const
{
    if (uControl >= NUM_CONTROLS || m_pxServices->IsGUICapturingInput() || m_abControlDisabled[uControl])
        return 0.0f;
    KELTO_ASSERT(m_pxCurrentControlMap != NULL, "Cannot find control-map to use when getting value.");
    if (!m_pxCurrentControlMap)
        return 0.0f;
    return m_pxCurrentControlMap->GetValue(uControl);
}

// A number outside the range is ignored silently here, while GetIsControlDisabled asserts on it
// and answers false.
void Talmor_Actor_InputHandler::SetControlDisabled(u32 uControl, bool bDisabled)
{
    if (uControl < NUM_CONTROLS)
        m_abControlDisabled[uControl] = bDisabled;
}

bool Talmor_Actor_InputHandler::GetIsControlDisabled(u32 uControl) const
{
    if (uControl >= NUM_CONTROLS)
    {
        KELTO_ASSERTF(false, "GetIsControlDisabled() - Mapping %u is greater than the max number of mappings!", uControl);
        return false;
    }
    return m_abControlDisabled[uControl];
}

// False has two forms. Without a map or with a number out of range, the outputs are not written;
// for a valid control without mappings they are written, but hold no usable key. Callers should go
// by the return value.
bool Talmor_Actor_InputHandler::GetControlMapping(u32 uControl, bool bSecondKey, u32& ruController, s32& riKey) const
{
    if (!m_pxCurrentControlMap || uControl >= NUM_CONTROLS)
        return false;
    ruController = m_pxCurrentControlMap->GetPort();
    // A combination gives one of its two keys; an empty slot the controller's key count.
    riKey = m_pxCurrentControlMap->GetKeyIDForControl(uControl, bSecondKey);
    return m_pxCurrentControlMap->GetNumMappings(uControl) != 0;
}

// The camera and zoom locks have separate flags but share one target and one cone. After
// LockCamera(5, 10) and LockZoom(7, 3) both locks are on, with target 7 and cone 3.
void Talmor_Actor_InputHandler::LockCamera(u32 uTargetGuid, f32 fCone)
{
    KELTO_ASSERT(uTargetGuid != KELTO_GUID_UNREGISTERED, "Locking to camera to nothing");
    m_bCameraLock = true;
    m_uLockTarget = uTargetGuid;
    m_fLockCone = fCone;
}

void Talmor_Actor_InputHandler::LockZoom(u32 uTargetGuid, f32 fCone)
{
    m_bZoomLock = true;
    m_uLockTarget = uTargetGuid;
    m_fLockCone = fCone;
}

// Lowers the flags only. Target and cone keep their last values until the next lock or Reset, so
// they mean something only while a flag is set.
void Talmor_Actor_InputHandler::Unlock()
{
    m_bCameraLock = false;
    m_bZoomLock = false;
}

bool Talmor_Actor_InputHandler::HasNoLookInput() const
{
    return GetControlValue(LOOK_UD) == 0.0f && GetControlValue(LOOK_RL) == 0.0f;
}

// Idle needs all eight controls at zero and no aiming through sights, scope or binoculars. Since
// GetControlValue gives zero while the GUI captures input, an open GUI does not count as activity.
// Update adds the condition that the actor is not on a turret.
bool Talmor_Actor_InputHandler::IsIdle() const
{
    for (u32 uControl : {LOOK_UD, LOOK_RL, MOVE_FB, MOVE_RL, FIRE, ITEM_ACTION, ITEM_READY, USE_ITEM})
        if (GetControlValue(uControl) != 0.0f)
            return false;
    return m_uAimingType != AIM_SIGHTS && m_uAimingType != AIM_SCOPE && m_uAimingType != AIM_BINOCULARS;
}

void Talmor_Actor_InputHandler::ClearPendingWeapon()
{
    m_uPendingWeapon = 0;
    m_fWeaponChangeTimer = 0.0f;
}

// Runs one frame and returns the commands message, or null when there is no actor, no send tick is
// due or the allocation fails. The message is neither sent nor freed here, so it passes to the
// caller. The branches are exclusive and in order of priority; bPlay and bChat carry their outcome
// to the key tests further down.
Kelto_Message* Talmor_Actor_InputHandler::Update(u32 uActorGuid)
{
    m_uStatusBits &= ~u32(STATUS_FIRE_BLOCKED);
    if (uActorGuid != m_uActorGuid)
        m_uActorGuid = uActorGuid;
    Talmor_Actor_InputHandler_Actor* pxActor = FindActor(uActorGuid);
    m_pxFrameActor = pxActor;

    bool bPlay = false;
    bool bChat = false;
    // An open in-game menu stops all control of the actor and also objectives and chat, since both
    // flags stay false. The pause key, the in-game pages and the message below still get their
    // turn.
    if (m_pxServices->IsInGameMenuOpen())
    {
    }
    else if (m_pxServices->IsCameraCutscenePlaying() && m_pxServices->GetTimeScale() != 0.0f)
    {
        if (m_pxServices->CanSkipCutscene())
        {
            // Any key brings up the skip prompt except pause, which opens the pause menu further
            // down and would otherwise raise the prompt as well.
            if (m_pxServices->IsAnyKeyPressed() && GetControlValue(PAUSE) == 0.0f)
                m_pxServices->ShowSkipPrompt();
            if (Pressed(SKIP_CUTSCENE))
                m_pxServices->SkipCutscene();
        }
        if (pxActor && pxActor->IsAlive())
            pxActor->SetIdle(false);
    }
    else if (m_bActorDead)
        bChat = true;
    else if (m_pxServices->IsBulletCameraRunning())
    {
    }
    else
    {
        // Without a living actor the aiming type is dropped, so no scope or sights state outlasts
        // the actor. Compass, objectives and chat still work in this case.
        if (!pxActor || !pxActor->IsAlive())
            SetAimingType(AIM_NONE);
        else
        {
            UpdateLook(*pxActor);
            UpdateMovement(*pxActor);
            UpdateStanceControls(*pxActor);
            UpdateAimingType(*pxActor);
            UpdateWeaponSelection(*pxActor);
            UpdateItems(*pxActor);
            UpdateInteraction(*pxActor);
            // Comes last because IsIdle looks at m_uAimingType, which must already be settled for
            // this frame.
            pxActor->SetIdle(IsIdle() && !pxActor->IsOnTurret());
        }
        if (Pressed(COMPASS))
            m_pxServices->ShowObjectiveMarkers();
        bPlay = true;
        bChat = true;
    }

    // Pause is tested in every mode and wins over objectives: with both pressed in one frame only
    // the pause menu opens.
    if (Pressed(PAUSE))
        m_pxServices->OpenPauseMenu();
    else if (bPlay && Pressed(OBJECTIVES))
    {
        m_pxServices->FireActionTrigger(uACTION_OBJECTIVES_PRESSED);
        m_pxServices->OpenObjectives();
    }
    if (bChat)
    {
        if (Pressed(MP_CHAT))
            m_pxServices->OpenChat(false);
        else if (Pressed(MP_TEAM_CHAT))
            m_pxServices->OpenChat(true);
    }
    m_pxServices->UpdateInGamePages();

    Kelto_Message* pxMessage = nullptr;
    if (pxActor && m_pxServices->IsSendTickDue())
        pxMessage = BuildPlayerCommandsMessage(*pxActor);
    // The pointer is valid for this frame only. Clearing it makes a later ResetMovement look the
    // actor up again and not use one that may be gone.
    m_pxFrameActor = nullptr;
    return pxMessage;
}

// The actor fills the commands before the form is chosen, so both forms carry the same content. A
// multiplayer client gets the packed one, whose length is known only after packing; everyone else
// gets the plain one of fixed size.
Kelto_Message* Talmor_Actor_InputHandler::BuildPlayerCommandsMessage(Talmor_Actor_InputHandler_Actor& rxActor)
{
    Talmor_Message_PlayerCommands xCommands;
    rxActor.FillPlayerCommands(xCommands);
    Kelto_Message* pxMessage = nullptr;
    if (m_pxServices->IsMultiplayerClient())
    {
        Kelto_BitPacker xPacker(Talmor_Message_PlayerCommands::uMAX_PACKED_SIZE);
        xCommands.Pack(xPacker);
        u32 uLength = 0;
        const u8* pucPacked = xPacker.GetPackedData(uLength);
        // The packer's bytes die with it: the message takes a copy.
        pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED, uLength, 0);
        KELTO_ASSERT(pxMessage, "Failed to create message.");
        // A length of zero skips the copy, and the empty message is still returned.
        if (pxMessage && uLength)
        {
            void* pData = pxMessage->GetData();
            KELTO_ASSERT(pData, "Cannot find data in message.");
            if (pData)
                std::memcpy(pData, pucPacked, uLength);
        }
        return pxMessage;
    }
    pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_PLAYERCOMMANDS, Talmor_Message_PlayerCommands::uPLAIN_SIZE, 0);
    KELTO_ASSERT(pxMessage, "Failed to create message.");
    if (!pxMessage)
        return nullptr;
    u8* pucData = static_cast<u8*>(pxMessage->GetData());
    KELTO_ASSERT(pucData, "Cannot find data in message.");
    if (pucData)
        xCommands.WritePlain(pucData, pxMessage->GetDataSize());
    return pxMessage;
}
