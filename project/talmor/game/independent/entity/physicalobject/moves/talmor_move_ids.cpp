#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"

#include <cstring>

#include "kelto/independent/core/kelto_hashid.h"

const Talmor_MoveID_Row g_axTalmorFixedMoveIDs[] = {
    {"Talmor_GenericMove_With_Pos_And_Ori", 0x12FDFE6D},
    {"Talmor_Move_AICover_In", 0x7DA488E7},
    {"Talmor_Move_AICover_InHigh", 0x95089B09},
    {"Talmor_Move_LookAround", 0x5E3C8F3E},
    {"Talmor_Move_GrenadeReaction", 0x0676FEA5},
    {"Talmor_Move_Fall", 0x5765030D},
    {"Talmor_Move_MovementStateTransition", 0xF8485345},
    {"Talmor_Move_Turret_Turn", 0x3449EA9A},
    {"Talmor_Move_VehicleDeath", 0xE725185A},
    {"Talmor_Move_VehicleDeathIdle", 603888430},
    {"Talmor_Move_VehicleDeathIdleFromCheckPoint", 543609696},
    {"Talmor_Move_VehicleDeathSpecial", 0xDEE2EF1F},
    {"Talmor_Move_StealthKill", 0xB074560F},
    {"Talmor_Move_StealthKilled", 0x64B71AEE},
    {"Talmor_Move_ResuscitationStart", 0x514A0B6F},
    {"Talmor_Move_Dropped", 0xE741BAEE},
    {"Talmor_Move_VehiclePassengerDismount", 0x0EA857CB},
    {"Talmor_Move_VehiclePassengerDismountLand", 0x50040C36},
    {"Talmor_Move_VehiclePassengerDismountLandSide", 0x5A4CDE8D},
};
const u32 g_uTalmorNumFixedMoveIDs = sizeof(g_axTalmorFixedMoveIDs) / sizeof(g_axTalmorFixedMoveIDs[0]);

namespace
{
// Two moves were known by shorter names when their identifiers were made.
const char* const aszHASHED_AS[][2] = {
    {"Talmor_Move_GrabBody", "Talmor_GrabBody"},
    {"Talmor_Move_Pickedup", "Talmor_Pickedup"},
};
} // namespace

u32 Talmor_GetMoveID(const char* szClassName)
{
    if (!szClassName)
        return 0;
    // Every move of every actor made is looked up here: the name is hashed once and compared in
    // full only with a listed name of the same hash. Trivially destroyed, so that a lookup from a
    // destructor at exit still finds it.
    struct Listed
    {
        u32 uNameHash;
        const char* szName;
        u32 uMoveID;
    };
    struct Table
    {
        Listed ax[sizeof(g_axTalmorFixedMoveIDs) / sizeof(g_axTalmorFixedMoveIDs[0]) +
                  sizeof(aszHASHED_AS) / sizeof(aszHASHED_AS[0])];
        u32 uCount;
    };
    static const Table s_xTable = [] {
        Table xTable{};
        for (u32 u = 0; u < g_uTalmorNumFixedMoveIDs; ++u)
            xTable.ax[xTable.uCount++] = {Kelto_GetHashID(g_axTalmorFixedMoveIDs[u].m_szClassName),
                                          g_axTalmorFixedMoveIDs[u].m_szClassName, g_axTalmorFixedMoveIDs[u].m_uMoveID};
        for (const auto& aszName : aszHASHED_AS)
            xTable.ax[xTable.uCount++] = {Kelto_GetHashID(aszName[0]), aszName[0], Kelto_GetHashID(aszName[1])};
        return xTable;
    }();
    const u32 uHash = Kelto_GetHashID(szClassName);
    for (u32 u = 0; u < s_xTable.uCount; ++u)
        if (s_xTable.ax[u].uNameHash == uHash && std::strcmp(s_xTable.ax[u].szName, szClassName) == 0)
            return s_xTable.ax[u].uMoveID;
    return uHash;
}

namespace
{
const char* const aszPLAYER_STARTED_MOVES[] = {
    // Offered by the move tests and started on the player's input or stance request.
    "Talmor_Move_Vault", "Talmor_Move_MantleOn", "Talmor_Move_ClimbUp", "Talmor_Move_EnterCover",
    "Talmor_Move_ExitCover", "Talmor_Move_Cover_CornerTurn", "Talmor_Move_CoverEmerge", "Talmor_Move_Cover_StopAtEnd",
    "Talmor_Move_ToProne", "Talmor_Move_ToStand", "Talmor_Move_ToCrouch", "Talmor_Move_ToIncapacitated",
    "Talmor_Move_Prone_EdgeTurn", "Talmor_Move_ResuscitationStart", "Talmor_Move_Mount", "Talmor_Move_Dismount",
    "Talmor_Move_DropBody", "Talmor_Move_StealthKill", "Talmor_Move_SearchCorpse", "Talmor_Move_UseCrate",
    // The local player's fall.
    "Talmor_Move_Fall",
    // Handed over to on the player's machine, which sends their start as it does its own.
    "Talmor_Move_Impact", "Talmor_Move_ToPlayerIncapacitated", "Talmor_Move_ResuscitationLoop",
    "Talmor_Move_ResuscitationEnd",
};
} // namespace

bool Talmor_IsMoveStartedByPlayersMachine(u32 uMoveID)
{
    struct Table
    {
        u32 au[sizeof(aszPLAYER_STARTED_MOVES) / sizeof(aszPLAYER_STARTED_MOVES[0])];
    };
    static const Table s_xTable = [] {
        Table xTable{};
        u32 u = 0;
        for (const char* szName : aszPLAYER_STARTED_MOVES)
            xTable.au[u++] = Talmor_GetMoveID(szName);
        return xTable;
    }();
    for (u32 uListed : s_xTable.au)
        if (uListed == uMoveID)
            return uMoveID != 0;
    return false;
}
