/*
 * Covers how a vehicle brain creates or refuses behaviours by type number, how shoot-at targets
 * reach it by message and come through a save, and how a vehicle entity gains and drops its brain.
 * Tests that need no vehicle build a brain directly on the fixture's owner. Type 5 depends on the
 * vehicle with the owner's GUID, so that entity has to exist before the behaviour is created. The
 * table of behaviour makers is shared state, which is why a test that changes it restores it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/locations/shootat/talmor_serverentity_shootat.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_servervehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_servervehicle_passengercar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"
#include "tests/support/talmor_test_cheats.h"

namespace
{
using talmor_bt_test::RowRestorer;
const u32 uVEHICLE_GUID = 6201;

class VehicleBrainUnderTest : public Talmor_Brain_Vehicle
{
public:
    explicit VehicleBrainUnderTest(Vesk_BrainOwner* pxOwner) : Talmor_Brain_Vehicle(pxOwner) {}
    ~VehicleBrainUnderTest() override { Shutdown(); }
    // The framework sizes the game-scene types once their classes exist.
    u32 GetBehaviourSize(u32 uType) override
    {
        // CreateBehaviour looks up the size first and gives up when there is none, so without this
        // the game-scene types would never reach CreateBehaviourHere. The switch lets a test get
        // past that step; 64 bytes is enough because no object is built in the block.
        return m_bSizeGameScene && uType >= 6 && uType <= 9 ? 64 : Talmor_Brain_Vehicle::GetBehaviourSize(uType);
    }
    bool m_bSizeGameScene = false;
};

// Stands for a movement class of the vehicles, telling which row built it.
template <u32 uKIND, u32 uPAD>
class VehicleTestMovement : public Vesk_Behaviour_BTA_Base
{
public:
    explicit VehicleTestMovement(Talmor_Brain_Vehicle* pxBrain) : Vesk_Behaviour_BTA_Base(5, pxBrain) {}
    u32 Kind() const { return uKIND; }
    // Padding only sets the size: 64 bytes for the tank's class against 8 for the truck's makes
    // the tank's the larger of the two.
    u8 m_aucPad[uPAD] = {};
};
typedef VehicleTestMovement<1, 64> TankTestMovement;
typedef VehicleTestMovement<2, 8> TruckTestMovement;

class VehicleBrainTest : public talmor_bt_test::GameNodeFixture
{
protected:
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        // Has to follow the base SetUp, which sets a different GUID.
        m_xOwner.m_uGuid = uVEHICLE_GUID;
    }
    void TearDown() override
    {
        GameNodeFixture::TearDown();
    }
    static void Shoot(Vesk_Brain& rxBrain, const std::vector<u8>& auData)
    {
        Kelto_Message* pxMessage = vesk_test::NewMessage(TALMOR_MSGID_SHOOTATTARGET, auData, uVEHICLE_GUID);
        // The result is not checked here, so that malformed messages can be sent through the same
        // helper.
        rxBrain.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    static std::vector<u8> Save(Talmor_Brain_Vehicle& rxBrain)
    {
        return Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { rxBrain.WriteToChunkStream(x); });
    }
    static u32 Load(Talmor_Brain_Vehicle& rxBrain, const std::vector<u8>& au)
    {
        // Returns the number of bytes consumed, which tells a test whether the whole record was
        // read or where reading stopped.
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        rxBrain.ReadFromChunkStream(xIn);
        return xIn.GetPosition();
    }
};

TEST_F(VehicleBrainTest, TypeFiveIsTheTanksMovementForATankAndTheTrucksForEveryOtherVehicle)
{
    // Both restorers come before the registrations, so they copy the original makers. As locals
    // they also put them back when an ASSERT leaves the test early.
    RowRestorer xTank(5, TALMOR_BT_BRAIN_TANK_MOVEMENT);
    RowRestorer xTruck(5, TALMOR_BT_BRAIN_TRUCK_MOVEMENT);
    Talmor_BT_NodeTypes::RegisterBehaviour(5, TALMOR_BT_BRAIN_TANK_MOVEMENT, sizeof(TankTestMovement),
                                           [](void* p, Vesk_Brain* pxBrain) -> Vesk_Behaviour* {
                                               // Builds the object in the block the brain has
                                               // already allocated, so the size registered with the
                                               // row must cover the class.
                                               return ::new (p) TankTestMovement(static_cast<Talmor_Brain_Vehicle*>(pxBrain));
                                           });
    Talmor_BT_NodeTypes::RegisterBehaviour(5, TALMOR_BT_BRAIN_TRUCK_MOVEMENT, sizeof(TruckTestMovement),
                                           [](void* p, Vesk_Brain* pxBrain) -> Vesk_Behaviour* {
                                               return ::new (p) TruckTestMovement(static_cast<Talmor_Brain_Vehicle*>(pxBrain));
                                           });
    struct Case
    {
        const char* szVehicle;
        Kelto_Entity_Server* (*pfnCreate)(u32);
        u32 uKind;
    };
    const Case axCases[] = {{"tank", &Talmor_ServerVehicle_Tank::Create, 1},
                            {"truck", &Talmor_ServerVehicle_Truck::Create, 2},
                            {"armoured car", &Talmor_ServerVehicle_ArmouredCar::Create, 2},
                            {"passenger car", &Talmor_ServerVehicle_PassengerCar::Create, 2}};
    for (const Case& c : axCases)
    {
        Kelto_Entity_Server* pxVehicle = c.pfnCreate(uVEHICLE_GUID);
        ASSERT_NE(pxVehicle, nullptr) << c.szVehicle;
        {
            // The inner scope ends the brain before its vehicle is destroyed below.
            VehicleBrainUnderTest xBrain(&m_xOwner);
            Kelto_String sName;
            EXPECT_STREQ(xBrain.GetBehaviourName(sName, 5).GetString(), "Talmor_Behaviour_Tank_Movement") << c.szVehicle;
            // The size is asked for by type alone, so one answer has to fit whichever of the two
            // classes is built. The name, too, is the tank's for each of the four vehicles.
            EXPECT_EQ(xBrain.GetBehaviourSize(5), sizeof(TankTestMovement)) << "the larger class";
            Vesk_Behaviour* pxMovement = xBrain.CreateBehaviour(5);
            ASSERT_NE(pxMovement, nullptr) << c.szVehicle;
            EXPECT_EQ(pxMovement->GetBrain(), &xBrain);
            EXPECT_EQ(c.uKind == 1 ? static_cast<TankTestMovement*>(pxMovement)->Kind()
                                   : static_cast<TruckTestMovement*>(pxMovement)->Kind(),
                      c.uKind)
                << c.szVehicle;
            xBrain.DestroyBehaviour(pxMovement);
        }
        // Frees the GUID for the next case, and after the last one leaves no vehicle for the check
        // that follows the loop.
        Kelto_Entity_System::DestroyAllEntities();
    }
    // No vehicle of the owner's GUID: reported, no movement.
    VehicleBrainUnderTest xBrain(&m_xOwner);
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(xBrain.CreateBehaviour(5), nullptr);
    EXPECT_TRUE(xReports.Has(" Talmor_Brain_Vehicle::GetOwnerVehicle - Vehicle entity not found this shouldn't be possible! "));
}

TEST_F(VehicleBrainTest, GameSceneTypesAreRefusedAndTheActorsTypesAreUnsized)
{
    VehicleBrainUnderTest xBrain(&m_xOwner);
    xBrain.m_bSizeGameScene = true;
    for (u32 uType : {6u, 7u, 8u, 9u})
    {
        Kelto_TestAssertCapture xReports;
        // Counted before the attempt, since the block is allocated before the type is refused; an
        // equal count afterwards shows that it was returned.
        const u32 uPooled = Vesk_Brain::GetNumSmallBehaviours();
        EXPECT_EQ(xBrain.CreateBehaviour(uType), nullptr) << uType;
        EXPECT_EQ(Vesk_Brain::GetNumSmallBehaviours(), uPooled) << "the block goes back to its pool";
        EXPECT_TRUE(xReports.Has(" Talmor_Brain_Vehicle::CreateBehaviourHere tanks don't use GS2, did you set GS2 node to use "
                                 "rather than vehicle start node?"))
            << uType;
        EXPECT_TRUE(xReports.Has("Vesk_Brain::CreateBehaviour - failed to create behaviour")) << uType;
    }
    xBrain.m_bSizeGameScene = false;
    // Called directly with no memory at all, so the type has to be turned down before anything is
    // constructed.
    EXPECT_EQ(xBrain.CreateBehaviourHere(1018, nullptr), nullptr);
    // An actor brain's game types are no vehicle's.
    for (u32 uType : {1011u, 1032u, 3003u, 4001u})
    {
        Kelto_TestAssertCapture xReports;
        // With no size for these types, creation stops one step earlier than for 6 to 9, and the
        // report is a different one.
        EXPECT_EQ(xBrain.CreateBehaviour(uType), nullptr) << uType;
        EXPECT_TRUE(xReports.Has("Vesk_Brain::CreateBehaviour - unable to find size of behaviour " + std::to_string(uType)))
            << uType;
    }
}

TEST_F(VehicleBrainTest, ShootAtTargetsFollowTheFlagAndOnlyThePrimaryIsSaved)
{
    VehicleBrainUnderTest xBrain(&m_xOwner);
    // The record is a 4-byte GUID and a flag byte: 1 sets the primary target and 0 the secondary.
    Shoot(xBrain, Kelto_TestBytes().U32(700).U8(1).Get());
    Shoot(xBrain, Kelto_TestBytes().U32(701).U8(0).Get());
    EXPECT_EQ(xBrain.GetPrimaryShootAtTarget(), 700u);
    EXPECT_EQ(xBrain.GetSecondaryShootAtTarget(), 701u);
    // Short records name no target.
    for (u32 uLength = 0; uLength < 5; ++uLength)
    {
        Kelto_TestAssertCapture xReports;
        std::vector<u8> au = Kelto_TestBytes().U32(702).U8(1).Get();
        // Cuts the 5-byte record to 0 to 4 bytes. At length 4 the GUID 702 is complete and only
        // the flag is absent, and even then neither target may change.
        au.resize(uLength);
        Shoot(xBrain, au);
        EXPECT_EQ(xBrain.GetPrimaryShootAtTarget(), 700u) << uLength;
        EXPECT_EQ(xBrain.GetSecondaryShootAtTarget(), 701u) << uLength;
    }
    xBrain.SetStartNodeGUID(55);
    const std::vector<u8> auSaved = Save(xBrain);
    VehicleBrainUnderTest xRestored(&m_xOwner);
    // Reading must consume exactly what was written, or whatever follows the brain in a longer
    // stream would be read from the wrong place.
    EXPECT_EQ(Load(xRestored, auSaved), auSaved.size());
    EXPECT_TRUE(xRestored.WasSavedStateReadWhole());
    EXPECT_EQ(xRestored.GetStartNodeGUID(), 55u);
    EXPECT_EQ(xRestored.GetPrimaryShootAtTarget(), 700u);
    EXPECT_EQ(xRestored.GetSecondaryShootAtTarget(), KELTO_GUID_UNREGISTERED) << "the secondary is not saved";
}

TEST_F(VehicleBrainTest, OlderSavesReadTheirFieldsAndANewerOneIsRefused)
{
    VehicleBrainUnderTest xFresh(&m_xOwner);
    // The qualified call bypasses the vehicle brain's own override and writes the framework's part
    // alone, so each case can put its own version in front and its own fields behind.
    const std::vector<u8> auBase = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xFresh.Vesk_Brain::WriteToChunkStream(x); });
    struct Case
    {
        u32 uVersion;
        std::vector<u8> auFields;
        u32 uStartNode;
        u32 uPrimary;
        bool bWhole;
    };
    // Each version adds to the one before: 1 has no fields, 2 adds the start node and 3 the
    // primary target. A field the save lacks keeps the value the brain had, which is 999 for an
    // untouched start node and 700 for the target sent below. Version 3 therefore replaces 700
    // with 800, while version 4 is refused and changes nothing.
    const Case axCases[] = {
        {1, {}, 999, 700, true},
        {2, Kelto_TestBytes().U32(55).Get(), 55, 700, true},
        {3, Kelto_TestBytes().U32(56).U32(800).Get(), 56, 800, true},
        {4, Kelto_TestBytes().U32(57).U32(801).Get(), 999, 700, false},
    };
    for (const Case& c : axCases)
    {
        VehicleBrainUnderTest xBrain(&m_xOwner);
        // Gives the brain a target before loading, so that a kept value can be told from one that
        // was read.
        Shoot(xBrain, Kelto_TestBytes().U32(700).U8(1).Get());
        const std::vector<u8> au = Kelto_TestBytes().U32(c.uVersion).Bytes(auBase).Bytes(c.auFields).Get();
        Kelto_TestAssertCapture xReports;
        const u32 uRead = Load(xBrain, au);
        EXPECT_EQ(xBrain.GetStartNodeGUID(), c.uStartNode) << c.uVersion;
        EXPECT_EQ(xBrain.GetPrimaryShootAtTarget(), c.uPrimary) << c.uVersion;
        EXPECT_EQ(xBrain.WasSavedStateReadWhole(), c.bWhole) << c.uVersion;
        if (c.bWhole)
            EXPECT_EQ(uRead, au.size()) << c.uVersion;
        else
        {
            // Even the framework's part is left unread, so a refused save cannot leave the brain
            // half loaded.
            EXPECT_EQ(uRead, 4u) << "nothing after the version";
            EXPECT_TRUE(xReports.Has("Talmor_Brain_Vehicle::ReadFromChunkStream - unhandled chunk version (4)"));
        }
    }
}

TEST_F(VehicleBrainTest, AMarkerAimingAtPlayersIsNoTargetWhilePlayersAreInvisible)
{
    Kelto_Entity_Server* pxMarker = Talmor_ServerEntity_ShootAt::Create(6301);
    ASSERT_NE(pxMarker, nullptr);
    // Set on the first marker only; the second keeps its default and serves as the control.
    dynamic_cast<Talmor_ServerEntity_ShootAt*>(pxMarker)->m_bShootAtPlayer = true;
    Talmor_ServerEntity_ShootAt::Create(6302);
    VehicleBrainUnderTest xBrain(&m_xOwner);
    Shoot(xBrain, Kelto_TestBytes().U32(6301).U8(1).Get());
    Shoot(xBrain, Kelto_TestBytes().U32(6302).U8(0).Get());
    // Asked before the cheat object below exists, so the getter has to cope without one.
    EXPECT_EQ(xBrain.GetPrimaryShootAtTarget(), 6301u) << "outside a game no cheat is on";
    Talmor_TestCheats xCheats;
    EXPECT_EQ(xBrain.GetPrimaryShootAtTarget(), 6301u) << "every cheat starts off";
    Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE, true);
    // The filter works when the target is asked for and does not clear what is stored, so turning
    // the cheat off brings 6301 back without another message.
    EXPECT_EQ(xBrain.GetPrimaryShootAtTarget(), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(xBrain.GetSecondaryShootAtTarget(), 6302u) << "a marker that does not aim at the players";
    Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE, false);
    EXPECT_EQ(xBrain.GetPrimaryShootAtTarget(), 6301u);
}

TEST_F(VehicleBrainTest, AVehicleGetsAVehicleBrainAndItsViewPassesMessagesOn)
{
    Kelto_Entity_Server* pxEntity = Talmor_ServerVehicle_Truck::Create(uVEHICLE_GUID);
    Talmor_ServerEntity_Vehicle* pxVehicle = dynamic_cast<Talmor_ServerEntity_Vehicle*>(pxEntity);
    ASSERT_NE(pxVehicle, nullptr);
    // The entity makes both objects here: the AI brain, and the view that GetVehicleBrain returns
    // in front of it.
    pxVehicle->CreateAndInitialiseBrain();
    ASSERT_NE(pxVehicle->GetAIBrain(), nullptr);
    Talmor_Brain_VehicleView* pxView = dynamic_cast<Talmor_Brain_VehicleView*>(pxVehicle->GetVehicleBrain());
    ASSERT_NE(pxView, nullptr);
    EXPECT_EQ(pxView->GetBrain(), pxVehicle->GetAIBrain());
    const std::vector<u8> auTarget = Kelto_TestBytes().U32(900).U8(1).Get();
    Kelto_Message* pxMessage = vesk_test::NewMessage(TALMOR_MSGID_SHOOTATTARGET, auTarget, uVEHICLE_GUID);
    pxView->PostMessage(pxMessage);
    // The message is freed before the target is checked, so the brain must have taken the GUID out
    // of it by then.
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(pxVehicle->GetAIBrain()->GetPrimaryShootAtTarget(), 900u);
    // The view's own target is separate from the brain's primary shoot-at target and stays unset
    // after the message.
    EXPECT_EQ(pxView->GetTargetGuid(), KELTO_GUID_UNREGISTERED);
    pxVehicle->DestroyBrain();
    EXPECT_EQ(pxVehicle->GetVehicleBrain(), nullptr) << "the view goes with the brain";
    EXPECT_EQ(pxVehicle->GetAIBrain(), nullptr);
}
} // namespace
