/*
 * Looks up the game's node types in two fixed tables and builds parameter objects and behaviours
 * from them. Rows start with their keys and names but no maker; RegisterParams and
 * RegisterBehaviour write the rest in place, and the factory calls then read it back. Both tables
 * are constinit, so they hold their starting values before any dynamic initialiser runs, and
 * classes in other source files can register in any order. A lookup made before a class has
 * registered gets the same answer as for a type that has no row.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"

#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Parameter classes the game's hook builds: its own types, and 111 and 905, whose game
// classes replace the framework's. 4001's class keeps an older name of the condition.
constinit Talmor_BT_ParamsRow s_axParamsRows[] = {
    {111, VESK_BT_CATEGORY_ACTION, "Play Move", "Talmor_BehaviourParams_BTA_PlayMove", nullptr},
    {905, VESK_BT_CATEGORY_CONDITION, "LOS Check", "Talmor_BehaviourParams_BTC_LOSCheck", nullptr},
    {1002, VESK_BT_CATEGORY_ACTION, "Fire Weapon", "Talmor_BehaviourParams_BTA_FireWeapon", nullptr},
    {1003, VESK_BT_CATEGORY_ACTION, "Reload Weapon", "Talmor_BehaviourParams_BTA_ReloadWeapon", nullptr},
    {1006, VESK_BT_CATEGORY_ACTION, "Change Weapon", "Talmor_BehaviourParams_BTA_ChangeWeapon", nullptr},
    {1009, VESK_BT_CATEGORY_ACTION, "Create Tactical Route", "Talmor_BehaviourParams_BTA_CreateTacticalRoute", nullptr},
    {1010, VESK_BT_CATEGORY_ACTION, "Increment Tactical Route Index", "Talmor_BehaviourParams_BTA_IncrementTacticalRouteIndex", nullptr},
    {1011, VESK_BT_CATEGORY_ACTION, "Set Knowledge State", "Talmor_BehaviourParams_BTA_SetKnowledgeState", nullptr},
    {1012, VESK_BT_CATEGORY_ACTION, "Throw Grenade", "Talmor_BehaviourParams_BTA_ThrowGrenade", nullptr},
    {1013, VESK_BT_CATEGORY_ACTION, "Find Position Behind Node", "Talmor_BehaviourParams_BTA_FindPositionBehindNode", nullptr},
    {1014, VESK_BT_CATEGORY_ACTION, "Select Emerge Point", "Talmor_BehaviourParams_BTA_SelectEmergePoint", nullptr},
    {1015, VESK_BT_CATEGORY_ACTION, "Get Squad Targeting Data", "Talmor_BehaviourParams_BTA_GetSquadTargetingData", nullptr},
    {1016, VESK_BT_CATEGORY_ACTION, "Mount Turret", "Talmor_BehaviourParams_BTA_MountTurret", nullptr},
    {1017, VESK_BT_CATEGORY_ACTION, "Dismount Turret", "Talmor_BehaviourParams_BTA_DismountTurret", nullptr},
    {1018, VESK_BT_CATEGORY_ACTION, "Vehicle Movement", "Talmor_BehaviourParams_BTA_VehicleMovement", nullptr},
    {1019, VESK_BT_CATEGORY_ACTION, "Pickup Incapacitated AI", "Talmor_BehaviourParams_BTA_PickupIncapacitatedAI", nullptr},
    {1020, VESK_BT_CATEGORY_ACTION, "Drop Incapacitated AI", "Talmor_BehaviourParams_BTA_DropIncapacitatedAI", nullptr},
    {1021, VESK_BT_CATEGORY_ACTION, "Resuscitate Incapacitated AI", "Talmor_BehaviourParams_BTA_ResuscitateIncapacitatedAI", nullptr},
    {1022, VESK_BT_CATEGORY_ACTION, "Tank Turret", "Talmor_BehaviourParams_BTA_TankTurret", nullptr},
    {1023, VESK_BT_CATEGORY_ACTION, "Player Post GS2", "Talmor_BehaviourParams_BTA_PlayerPostGS2", nullptr},
    {1024, VESK_BT_CATEGORY_ACTION, "Tank Machine Gun", "Talmor_BehaviourParams_BTA_TankMachineGun", nullptr},
    {1025, VESK_BT_CATEGORY_ACTION, "Set At Sniper Point", "Talmor_BehaviourParams_BTA_SetAtSniperPoint", nullptr},
    {1026, VESK_BT_CATEGORY_ACTION, "Leave Sniper Point", "Talmor_BehaviourParams_BTA_LeaveSniperPoint", nullptr},
    {1027, VESK_BT_CATEGORY_ACTION, "Passive Sniping", "Talmor_BehaviourParams_BTA_PassiveSniping", nullptr},
    {1028, VESK_BT_CATEGORY_ACTION, "Alert Sniping", "Talmor_BehaviourParams_BTA_AlertSniping", nullptr},
    {1029, VESK_BT_CATEGORY_ACTION, "TL Play Dialogue", "Talmor_BehaviourParams_BTA_PlayDialogue", nullptr},
    {1030, VESK_BT_CATEGORY_ACTION, "Strafe", "Talmor_BehaviourParams_BTA_Strafe", nullptr},
    {1031, VESK_BT_CATEGORY_ACTION, "React To Grenade", "Talmor_BehaviourParams_BTA_ReactToGrenade", nullptr},
    {1032, VESK_BT_CATEGORY_ACTION, "Set Fidget Override", "Talmor_BehaviourParams_BTA_SetFidgetOverride", nullptr},
    {1033, VESK_BT_CATEGORY_ACTION, "Car Turret", "Talmor_BehaviourParams_BTA_CarTurret", nullptr},
    {1034, VESK_BT_CATEGORY_ACTION, "Active Avoidance", "Talmor_BehaviourParams_BTA_ActiveAvoidance", nullptr},
    {1035, VESK_BT_CATEGORY_ACTION, "Stop Move", "Talmor_BehaviourParams_BTA_StopMove", nullptr},
    {2000, VESK_BT_CATEGORY_MANAGER, "Cover", "Talmor_BehaviourParams_BTM_Cover", nullptr},
    {3000, VESK_BT_CATEGORY_DECORATOR, "Lock Rescue", "Talmor_BehaviourParams_BTD_LockRescue", nullptr},
    {3001, VESK_BT_CATEGORY_DECORATOR, "Attach", "Talmor_BehaviourParams_BTD_Attach", nullptr},
    {3002, VESK_BT_CATEGORY_DECORATOR, "Modify Traversal", "Talmor_BehaviourParams_BTD_ModifyTraversal", nullptr},
    {3003, VESK_BT_CATEGORY_DECORATOR, "Set Fidget Override", "Talmor_BehaviourParams_BTD_SetFidgetOverride", nullptr},
    {4001, VESK_BT_CATEGORY_CONDITION, "Should Use Tactical Node", "Talmor_BehaviourParams_BTC_HasEncounteredEnemy", nullptr},
    {4002, VESK_BT_CATEGORY_CONDITION, "Is At Emerge Point", "Talmor_BehaviourParams_BTC_IsAtEmergePoint", nullptr},
    {4003, VESK_BT_CATEGORY_CONDITION, "Can Hear", "Talmor_BehaviourParams_BTC_CanHear", nullptr},
    {4004, VESK_BT_CATEGORY_CONDITION, "Can Choose Position", "Talmor_BehaviourParams_BTC_CanChoosePosition", nullptr},
};

// Behaviour classes the game's brains build: the actor brain's replacements of framework
// types (5, 6, 104, 111, 901, 905), the vehicle brain's two movements for 5, and every game
// type but 4001, whose condition no brain builds.
constinit Talmor_BT_BehaviourRow s_axBehaviourRows[] = {
    {5, TALMOR_BT_KIND_MOVEMENT, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_Movement", 0, nullptr},
    {6, TALMOR_BT_KIND_GS2_ACTOR, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_GS2Actor", 0, nullptr},
    {104, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_LookAt", 0, nullptr},
    {111, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_PlayMove", 0, nullptr},
    {901, VESK_BT_CATEGORY_CONDITION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTC_HasThreat", 0, nullptr},
    {905, VESK_BT_CATEGORY_CONDITION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTC_LOSCheck", 0, nullptr},
    {5, TALMOR_BT_KIND_MOVEMENT, TALMOR_BT_BRAIN_TANK_MOVEMENT, "Talmor_Behaviour_Tank_Movement", 0, nullptr},
    {5, TALMOR_BT_KIND_MOVEMENT, TALMOR_BT_BRAIN_TRUCK_MOVEMENT, "Talmor_Behaviour_Truck_Movement", 0, nullptr},
    {1002, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_FireWeapon", 0, nullptr},
    {1003, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_ReloadWeapon", 0, nullptr},
    {1006, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_ChangeWeapon", 0, nullptr},
    {1009, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_CreateTacticalRoute", 0, nullptr},
    {1010, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_IncrementTacticalRouteIndex", 0, nullptr},
    {1011, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_SetKnowledgeState", 0, nullptr},
    {1012, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_ThrowGrenade", 0, nullptr},
    {1013, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_FindPositionBehindNode", 0, nullptr},
    {1014, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_SelectEmergePoint", 0, nullptr},
    {1015, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_GetSquadTargetingData", 0, nullptr},
    {1016, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_MountTurret", 0, nullptr},
    {1017, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_DismountTurret", 0, nullptr},
    {1018, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_VEHICLE, "Talmor_Behaviour_BTA_VehicleMovement", 0, nullptr},
    {1019, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_PickupIncapacitatedAI", 0, nullptr},
    {1020, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_DropIncapacitatedAI", 0, nullptr},
    {1021, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI", 0, nullptr},
    {1022, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_VEHICLE, "Talmor_Behaviour_BTA_TankTurret", 0, nullptr},
    {1023, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_PlayerPostGS2", 0, nullptr},
    {1024, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_VEHICLE, "Talmor_Behaviour_BTA_TankMachineGun", 0, nullptr},
    {1025, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_SetAtSniperPoint", 0, nullptr},
    {1026, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_LeaveSniperPoint", 0, nullptr},
    {1027, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_PassiveSniping", 0, nullptr},
    {1028, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_AlertSniping", 0, nullptr},
    {1029, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_PlayDialogue", 0, nullptr},
    {1030, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_Strafe", 0, nullptr},
    {1031, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_ReactToGrenade", 0, nullptr},
    {1032, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_SetFidgetOverride", 0, nullptr},
    {1033, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_VEHICLE, "Talmor_Behaviour_BTA_CarTurret", 0, nullptr},
    {1034, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_ActiveAvoidance", 0, nullptr},
    {1035, VESK_BT_CATEGORY_ACTION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTA_StopMove", 0, nullptr},
    {2000, VESK_BT_CATEGORY_MANAGER, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTM_Cover", 0, nullptr},
    {3000, VESK_BT_CATEGORY_DECORATOR, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTD_LockRescue", 0, nullptr},
    {3001, VESK_BT_CATEGORY_DECORATOR, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTD_Attach", 0, nullptr},
    {3002, VESK_BT_CATEGORY_DECORATOR, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTD_ModifyTraversal", 0, nullptr},
    {3003, VESK_BT_CATEGORY_DECORATOR, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTD_SetFidgetOverride", 0, nullptr},
    {4002, VESK_BT_CATEGORY_CONDITION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTC_IsAtEmergePoint", 0, nullptr},
    {4003, VESK_BT_CATEGORY_CONDITION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTC_CanHear", 0, nullptr},
    {4004, VESK_BT_CATEGORY_CONDITION, TALMOR_BT_BRAIN_ACTOR, "Talmor_Behaviour_BTC_CanChoosePosition", 0, nullptr},
};

// Both counts come from the array sizes, so a new row needs no second edit. The parameter table
// now gives 41 and the behaviour table 46.
constexpr u32 uNUM_PARAMS_ROWS = sizeof(s_axParamsRows) / sizeof(s_axParamsRows[0]);
constexpr u32 uNUM_BEHAVIOUR_ROWS = sizeof(s_axBehaviourRows) / sizeof(s_axBehaviourRows[0]);

// The scan returns the first match, so a type must appear once in this table: a second row with
// the same number would never be reached. The pointer is to a mutable row because RegisterParams
// writes the maker through it.
Talmor_BT_ParamsRow* FindParamsRow(u32 uType)
{
    // The loop variable has to be a reference. With a copy, the returned address would be that of
    // a dead local and a registration would never reach the table.
    for (Talmor_BT_ParamsRow& rxRow : s_axParamsRows)
        if (rxRow.m_uType == uType)
            return &rxRow;
    return nullptr;
}

// Type and brain form the key together, since a type may have several rows. Type 5 with the actor
// brain finds Talmor_Behaviour_Movement and with the tank kind Talmor_Behaviour_Tank_Movement, but
// with TALMOR_BT_BRAIN_VEHICLE it finds nothing: a vehicle must ask for its movement by the tank
// or truck kind.
Talmor_BT_BehaviourRow* FindBehaviourRow(u32 uType, u32 uBrain)
{
    for (Talmor_BT_BehaviourRow& rxRow : s_axBehaviourRows)
        if (rxRow.m_uType == uType && rxRow.m_uBrain == uBrain)
            return &rxRow;
    return nullptr;
}

// A row counts for its brain once its class has filled it.
const Talmor_BT_BehaviourRow* FindBuiltRow(u32 uType, u32 uBrain)
{
    // The plain lookup also returns rows still waiting for their class, so the factory calls go
    // through this function instead. For example, type 104 has an actor row from the start, with
    // size 0 and a null maker, and stays null here until both are set.
    const Talmor_BT_BehaviourRow* pxRow = FindBehaviourRow(uType, uBrain);
    // Size and maker are both tested so that the three factory calls agree: a row that reported
    // size 0 but still built an object would contradict itself, as size 0 tells the brain that the
    // type is not the game's.
    return pxRow && pxRow->m_pfnCreateHere && pxRow->m_uSize ? pxRow : nullptr;
}
} // namespace

u32 Talmor_BT_NodeTypes::GetNumParamsRows() { return uNUM_PARAMS_ROWS; }

// An index past the end yields row 0 instead of reading outside the array. Index 41 therefore
// gives type 111 again, so a loop has to stop at GetNumParamsRows and cannot detect the end from
// the row itself.
const Talmor_BT_ParamsRow& Talmor_BT_NodeTypes::GetParamsRow(u32 uIndex)
{
    return s_axParamsRows[uIndex < uNUM_PARAMS_ROWS ? uIndex : 0];
}

// Counts rows, not types, and includes those no class has filled. Type 5 takes three of the 46
// rows, which leaves 44 different types.
u32 Talmor_BT_NodeTypes::GetNumBehaviourRows() { return uNUM_BEHAVIOUR_ROWS; }

// Falls back to row 0 in the same way: index 46 gives the actor's type 5 row.
const Talmor_BT_BehaviourRow& Talmor_BT_NodeTypes::GetBehaviourRow(u32 uIndex)
{
    return s_axBehaviourRows[uIndex < uNUM_BEHAVIOUR_ROWS ? uIndex : 0];
}

// Finds the row whether or not its class has registered, so a result here does not mean that
// CreateParams will build anything; m_pfnCreate tells that.
const Talmor_BT_ParamsRow* Talmor_BT_NodeTypes::FindParams(u32 uType) { return FindParamsRow(uType); }

// Also answers for unfilled rows, unlike GetBehaviourName, which stays null until the class has
// registered. The returned row is const, which leaves RegisterBehaviour as the way to change it.
const Talmor_BT_BehaviourRow* Talmor_BT_NodeTypes::FindBehaviour(u32 uType, u32 uBrain)
{
    return FindBehaviourRow(uType, uBrain);
}

// The parameter type alone picks the row; the behaviour type is just handed on to the maker. Null
// comes back for a type without a parameter row, such as 5, which has behaviour rows only, and for
// a row still without a maker. The table keeps no pointer to the new object, so it is the caller's
// to look after.
Vesk_BehaviourParams* Talmor_BT_NodeTypes::CreateParams(u32 uParamsType, u32 uBehaviourType)
{
    const Talmor_BT_ParamsRow* pxRow = FindParamsRow(uParamsType);
    return pxRow && pxRow->m_pfnCreate ? pxRow->m_pfnCreate(uParamsType, uBehaviourType) : nullptr;
}

// Gives the number of bytes to set aside before CreateBehaviourHere is called with the same type
// and brain. Type 4001 has no behaviour row, so it gives 0 for every brain kind.
u32 Talmor_BT_NodeTypes::GetBehaviourSize(u32 uType, u32 uBrain)
{
    const Talmor_BT_BehaviourRow* pxRow = FindBuiltRow(uType, uBrain);
    return pxRow ? pxRow->m_uSize : 0;
}

// The name is a string literal held by the table, so it stays valid for the whole run and must not
// be freed. A caller has to test for null before printing it.
const char* Talmor_BT_NodeTypes::GetBehaviourName(u32 uType, u32 uBrain)
{
    const Talmor_BT_BehaviourRow* pxRow = FindBuiltRow(uType, uBrain);
    return pxRow ? pxRow->m_szClass : nullptr;
}

// Builds the behaviour in memory the caller supplies, which must hold at least GetBehaviourSize
// bytes for the same pair. The maker from the registration macro casts pxBrain statically to the
// brain class named there, so uBrain has to match the real class of pxBrain; nothing here checks
// that.
Vesk_Behaviour* Talmor_BT_NodeTypes::CreateBehaviourHere(u32 uType, u32 uBrain, void* pMemory, Vesk_Brain* pxBrain)
{
    const Talmor_BT_BehaviourRow* pxRow = FindBuiltRow(uType, uBrain);
    // Null memory ends the call before the maker runs, so no constructor is started on it.
    return pxRow && pMemory ? pxRow->m_pfnCreateHere(pMemory, pxBrain) : nullptr;
}

// The registration macro calls this from the initialiser of a namespace constant, which is why it
// returns a value at all. Registering the same type twice keeps the later maker.
bool Talmor_BT_NodeTypes::RegisterParams(u32 uType, ParamsMaker pfnParams)
{
    Talmor_BT_ParamsRow* pxRow = FindParamsRow(uType);
    KELTO_ASSERTF(pxRow, "Talmor_BT_NodeTypes::RegisterParams - %u is not a game parameter type", uType);
    // Tested apart from the assert, so a null row is not written through even where execution
    // carries on after the report.
    if (!pxRow)
        return false;
    pxRow->m_pfnCreate = pfnParams;
    return true;
}

// Fills one type and brain pair only: registering type 5 for the tank kind leaves the actor and
// truck rows as they were. A class that serves two brain kinds needs a row and a registration for
// each. The pair must already be in the table, so a new node type starts with a row there; 4001
// for the actor brain would be refused.
bool Talmor_BT_NodeTypes::RegisterBehaviour(u32 uType, u32 uBrain, u32 uSize, BehaviourMaker pfnBehaviour)
{
    Talmor_BT_BehaviourRow* pxRow = FindBehaviourRow(uType, uBrain);
    KELTO_ASSERTF(pxRow, "Talmor_BT_NodeTypes::RegisterBehaviour - the game has no behaviour %u for brain kind %u", uType,
                  uBrain);
    if (!pxRow)
        return false;
    // Size and maker are stored together because FindBuiltRow ignores a row that lacks either. The
    // size must be that of the class the maker constructs, as the caller reserves memory by it;
    // the macro takes both from the same class name.
    pxRow->m_uSize = uSize;
    pxRow->m_pfnCreateHere = pfnBehaviour;
    return true;
}
