#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kelto/independent/core/kelto_hashid.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/vesk/core/vesk_project_move_registry.h"

// Data files and peers carry these numbers: a change here breaks every saved level and every
// peer, so the table is pinned value by value.
TEST(MoveIDs, TheAuthoredIdentifiersArePinned)
{
    const struct
    {
        const char* szClass;
        u32 uID;
    } axPinned[] = {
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
        // Hashed under the names they had when their identifiers were made.
        {"Talmor_Move_GrabBody", Kelto_GetHashID("Talmor_GrabBody")},
        {"Talmor_Move_Pickedup", Kelto_GetHashID("Talmor_Pickedup")},
        // Every other move is the hash of its class name.
        {"Talmor_Move_AICover_Enter", Kelto_GetHashID("Talmor_Move_AICover_Enter")},
        {"Talmor_Move_Carried", Kelto_GetHashID("Talmor_Move_Carried")},
    };
    for (const auto& rxRow : axPinned)
        EXPECT_EQ(Talmor_GetMoveID(rxRow.szClass), rxRow.uID) << rxRow.szClass;
    EXPECT_EQ(g_uTalmorNumFixedMoveIDs, 19u);
    EXPECT_EQ(Talmor_GetMoveID(nullptr), 0u);
}

// Each side that names a move by number must agree with the table, or a move started by one is
// not found by the other.
TEST(MoveIDs, EveryReaderAgreesWithTheTable)
{
    EXPECT_EQ(Talmor_ClientEntity_Actor::uMOVE_FALL, Talmor_GetMoveID("Talmor_Move_Fall"));
    EXPECT_EQ(Talmor_ClientEntity_Actor::uMOVE_VEHICLE_DEATH, Talmor_GetMoveID("Talmor_Move_VehicleDeath"));
    EXPECT_EQ(Talmor_ClientEntity_Actor::uMOVE_VEHICLE_DEATH_IDLE_FROM_CHECKPOINT,
              Talmor_GetMoveID("Talmor_Move_VehicleDeathIdleFromCheckPoint"));
    EXPECT_EQ(Talmor_ClientEntity_Actor::uMOVE_VEHICLE_DEATH_SPECIAL,
              Talmor_GetMoveID("Talmor_Move_VehicleDeathSpecial"));
    EXPECT_EQ(Talmor_ServerEntity_Actor::uMOVE_VEHICLE_PASSENGER_DISMOUNT,
              Talmor_GetMoveID("Talmor_Move_VehiclePassengerDismount"));
    EXPECT_EQ(Talmor_ServerEntity_Actor::uMOVE_VEHICLE_PASSENGER_DISMOUNT_LAND,
              Talmor_GetMoveID("Talmor_Move_VehiclePassengerDismountLand"));
    EXPECT_EQ(Talmor_ServerEntity_Actor::uMOVE_VEHICLE_PASSENGER_DISMOUNT_LAND_SIDE,
              Talmor_GetMoveID("Talmor_Move_VehiclePassengerDismountLandSide"));
    EXPECT_EQ(Talmor_ServerEntity_Actor::uMOVE_DROPPED, Talmor_GetMoveID("Talmor_Move_Dropped"));
    EXPECT_EQ(Talmor_Animation_BodyRig::TURRET_TURN_MOVE_HASH, Talmor_GetMoveID("Talmor_Move_Turret_Turn"));

    for (u32 u = 0; u < Vesk_Project_Move_Registry::uNUM_MOVES; ++u)
    {
        const Vesk_Project_Move_Registry::MoveRow& rxRow = Vesk_Project_Move_Registry::GetMoveRow(u);
        EXPECT_EQ(Vesk_Project_Move_Registry::GetMoveID(rxRow), Talmor_GetMoveID(rxRow.m_szMoveClass))
            << rxRow.m_szMoveClass;
    }

    // The client actor makes its moves under the table's identifiers, no two alike.
    std::set<u32> xSeen;
    bool bHasGeneric = false;
    for (u32 u = 0; u < Talmor_ClientEntity_Actor::GetNumMoveSetClasses(); ++u)
    {
        const u32 uID = Talmor_ClientEntity_Actor::GetMoveSetClassHash(u);
        EXPECT_TRUE(xSeen.insert(uID).second) << "index " << u;
        bHasGeneric = bHasGeneric || uID == 0x12FDFE6Du;
    }
    EXPECT_TRUE(bHasGeneric);
    EXPECT_TRUE(xSeen.count(Kelto_GetHashID("Talmor_GrabBody")));
    EXPECT_TRUE(xSeen.count(0x7DA488E7u));
}
