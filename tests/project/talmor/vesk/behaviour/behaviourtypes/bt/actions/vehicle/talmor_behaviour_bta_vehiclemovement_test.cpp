/*
 * Exercises the behaviour tree action made under id 1018, which drives a vehicle. Params are
 * written to a versioned chunk, read back and handed to the action, and its Start then creates one
 * child movement chosen by the vehicle: the tank movement for a tank, the truck movement for a
 * truck or an armoured car. The tests look at that child through the action's getters. Where a
 * vehicle is used, it is made before the action, and the action is destroyed before the world is
 * reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_servervehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/vehicle/talmor_behaviourparams_bta_vehiclemovement.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/vehicle/talmor_behaviour_bta_vehiclemovement.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_tank_movement.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_truck_movement.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/behaviour/behaviourtypes/talmor_vehicledriving_test_support.h"

namespace
{
using talmor_driving_test::DrivingFixture;
typedef Talmor_BehaviourParams_BTA_VehicleMovement VehicleMovementParams;

class VehicleMovementActionTest : public DrivingFixture
{
protected:
    // The params as written by a version: 0 has no flag.
    static std::unique_ptr<VehicleMovementParams> ParamsOf(u32 uVersion, bool bFlag)
    {
        // The chunk is produced by the class's own writer and then altered. The first four bytes
        // are overwritten with the wanted version, and for version 0 the last byte, which holds
        // the flag, is dropped.
        VehicleMovementParams xSource(1018, 1018);
        xSource.m_bStopForAnyThreat = bFlag;
        std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xSource.WriteToChunkStream(x); });
        std::memcpy(au.data(), &uVersion, 4);
        if (uVersion == 0)
            au.pop_back();
        std::unique_ptr<VehicleMovementParams> pxParams(new VehicleMovementParams(1018, 1018));
        // The target starts with the opposite of the written flag, so a version 1 read that left
        // the field alone would show: with false written it starts as true and has to end as
        // false.
        pxParams->m_bStopForAnyThreat = !bFlag;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), au.data());
        EXPECT_TRUE(pxParams->ReadFromChunkStream(xIn)) << uVersion;
        // The read must end exactly at the end of the buffer, for the shorter version 0 chunk as
        // well as for version 1.
        EXPECT_EQ(xIn.GetPosition(), au.size()) << uVersion;
        return pxParams;
    }
};

TEST_F(VehicleMovementActionTest, ParamsOfVersionZeroStopForAnyThreatAndTheFlagReachesTheTanksMovement)
{
    struct Case
    {
        // For version 0 bWritten never reaches the reader, so the expected flag is true although
        // false was written. For version 1 the two are equal.
        u32 uVersion;
        bool bWritten;
        bool bExpected;
    };
    for (const Case& c : {Case{0, false, true}, Case{1, false, false}, Case{1, true, true}})
    {
        m_xNet.Node(8681, {0, 0, 0});
        std::unique_ptr<VehicleMovementParams> pxParams = ParamsOf(c.uVersion, c.bWritten);
        EXPECT_EQ(pxParams->m_bStopForAnyThreat, c.bExpected) << c.uVersion;
        MakeVehicle(&Talmor_ServerVehicle_Tank::Create, 8681);
        Vesk_Behaviour* pxAction = m_pxBrain->CreateBehaviour(1018);
        ASSERT_NE(pxAction, nullptr);
        // The params go in before Start, because the flag is expected on the tank movement as soon
        // as Start has returned.
        pxAction->HandleParams(pxParams.get());
        ASSERT_TRUE(pxAction->Start());
        // CreateBehaviour hands back the base type. The static_cast checks nothing at run time, so
        // it relies on id 1018 being registered for this class.
        Talmor_Behaviour_BTA_VehicleMovement* pxMovement = static_cast<Talmor_Behaviour_BTA_VehicleMovement*>(pxAction);
        ASSERT_NE(pxMovement->GetTankMovement(), nullptr);
        EXPECT_EQ(pxMovement->GetTruckMovement(), nullptr);
        EXPECT_EQ(pxAction->GetFirstChild(), pxMovement->GetTankMovement());
        EXPECT_TRUE(pxMovement->GetTankMovement()->IsActive()) << "started";
        EXPECT_EQ(pxMovement->GetTankMovement()->GetStopForAnyThreat(), c.bExpected) << c.uVersion;
        Kelto_String sText;
        pxMovement->GetDebugText(sText);
        EXPECT_STREQ(sText.GetString(), "A: Vehicle Movement ");
        pxAction->Stop();
        m_pxBrain->DestroyBehaviour(pxAction);
        ResetWorld();
    }
    // Other versions are refused with the class's text.
    Kelto_TestBytes b;
    // Version 2 is followed by four more bytes, so there is still data to read after the version
    // and the refusal rests on the version number.
    b.U32(2).U32(0);
    VehicleMovementParams xParams(1018, 1018);
    // Constructed before the read, so that the report made during it is captured.
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(b.Get().size()), b.Get().data());
    EXPECT_FALSE(xParams.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xReports.Has("Talmor_BehaviourParams_BTA_VehicleMovement::ReadFromChunkStream - unhandled chunk version (2)"));
}

TEST_F(VehicleMovementActionTest, AnyOtherVehicleGetsTheWheeledMovementAndTheFlagHasNoEffect)
{
    for (Kelto_Entity_Server* (*pfnCreate)(u32) : {&Talmor_ServerVehicle_Truck::Create, &Talmor_ServerVehicle_ArmouredCar::Create})
    {
        m_xNet.Node(8681, {0, 0, 0});
        std::unique_ptr<VehicleMovementParams> pxParams = ParamsOf(1, false);
        MakeVehicle(pfnCreate, 8681);
        Vesk_Behaviour* pxAction = m_pxBrain->CreateBehaviour(1018);
        ASSERT_NE(pxAction, nullptr);
        pxAction->HandleParams(pxParams.get());
        ASSERT_TRUE(pxAction->Start());
        Talmor_Behaviour_BTA_VehicleMovement* pxMovement = static_cast<Talmor_Behaviour_BTA_VehicleMovement*>(pxAction);
        EXPECT_EQ(pxMovement->GetTankMovement(), nullptr);
        ASSERT_NE(pxMovement->GetTruckMovement(), nullptr);
        EXPECT_STREQ(pxMovement->GetTruckMovement()->GetName(), "Talmor_Behaviour_Truck_Movement");
        // No update has run since Start, so the movement still stands at its first traversal
        // state.
        EXPECT_EQ(pxMovement->GetTruckMovement()->GetTraversalState(), Talmor_Behaviour_Truck_Movement::TRAVERSAL_STATE_BEGIN);
        pxAction->Stop();
        m_pxBrain->DestroyBehaviour(pxAction);
        ResetWorld();
    }
}

TEST_F(VehicleMovementActionTest, AChildThatCannotBeCreatedOrAMissingVehicleRefusesTheStart)
{
    m_xNet.Node(8681, {0, 0, 0});
    {
        talmor_bt_test::RowRestorer xTank(5, TALMOR_BT_BRAIN_TANK_MOVEMENT);
        // The replacement factory returns null, so Start is left without a child: it has to return
        // false, and no first child may be attached.
        Talmor_BT_NodeTypes::RegisterBehaviour(5, TALMOR_BT_BRAIN_TANK_MOVEMENT, 64,
                                               [](void*, Vesk_Brain*) -> Vesk_Behaviour* { return nullptr; });
        MakeVehicle(&Talmor_ServerVehicle_Tank::Create, 8681);
        Vesk_Behaviour* pxAction = m_pxBrain->CreateBehaviour(1018);
        ASSERT_NE(pxAction, nullptr);
        EXPECT_FALSE(pxAction->Start());
        EXPECT_EQ(pxAction->GetFirstChild(), nullptr);
        m_pxBrain->DestroyBehaviour(pxAction);
        ResetWorld();
    }
    // No vehicle of the owner's GUID: nothing to drive.
    m_pxBrain.reset(new talmor_driving_test::RecordingVehicleBrain(&m_xOwner));
    // Creating the action still works without a vehicle. It is Start that has to refuse.
    Vesk_Behaviour* pxAction = m_pxBrain->CreateBehaviour(1018);
    ASSERT_NE(pxAction, nullptr);
    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(pxAction->Start());
    EXPECT_EQ(pxAction->GetFirstChild(), nullptr);
    m_pxBrain->DestroyBehaviour(pxAction);
}
} // namespace
