/*
 * Runs a vehicle's vision sense through its knowledge system, in a world whose blockers, markers
 * and poses the tests set by hand. Make builds one vehicle, its sensor blueprint, a brain and a
 * system; a test then places targets, steps the system in half seconds and looks records up with
 * FindSeen. The fixture owns brain and system through raw pointers and borrows the sense from the
 * system. A test that calls Make twice must therefore release the first set itself, in the order
 * TearDown uses, before the pointers are overwritten.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "support/kelto_test_bytes.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_vehicle.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_vehicle.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/project/talmor/vesk/knowledge/talmor_vehicle_perception_test_support.h"
#include "tests/support/talmor_test_cheats.h"

namespace
{
using talmor_vehicle_perception_test::VehicleWorldFixture;
typedef Talmor_Sense_Vision_Vehicle SVV;
typedef kelto_attachment_test::Param SensorParam;

class VehicleVisionTest : public VehicleWorldFixture
{
protected:
    // Base value for blueprint hashes. Make adds a growing counter to it, so the first call
    // registers 0x5E51 and the next 0x5E52.
    static constexpr u32 uSENSOR_BP = 0x5E50;
    static constexpr u32 uBRAIN_BP_TYPE = 0x51A79301;
    static constexpr u32 uMARKER_1 = 0x51A79310;
    static constexpr u32 uMARKER_2 = 0x51A79311;
    static constexpr u32 uMARKER_3 = 0x51A79312;

    // The system goes before the brain it was built on, and its senses before the system. The pool
    // count is read after the entities are destroyed, because the records held by their brains
    // come back only then; a record leaked by a test fails here and not in the test body.
    void TearDown() override
    {
        if (m_pxSystem)
        {
            m_pxSystem->DestroySenses();
            delete m_pxSystem;
        }
        delete m_pxBrain;
        m_pxBrain = nullptr;
        // The vehicles' own brains hold entries until their vehicles go.
        Kelto_Entity_System::DestroyAllEntities();
        EXPECT_EQ(PoolCount(), 0u) << "every record went back to the pool";
        delete m_pxBrain;
        VehicleWorldFixture::TearDown();
    }
    // A vehicle at the origin facing +z whose three sensors (50 m; 45, 22.5 and 22.5 degrees; the third's
    // horizontal the fixed 89) sit at its position; bThird clear leaves the third sensor out.
    void Make(Kelto_Entity_Server* (*pfnCreate)(u32), bool bThird = true)
    {
        m_pxVehicle = AddVehicle(pfnCreate, uVEHICLE, Kelto_Vector_3(0, 0, 0), 1);
        ASSERT_NE(m_pxVehicle, nullptr);
        // Marker keys carry hashes, the rest metres and degrees. The third sensor has one angle
        // fewer than the others, because its horizontal angle is not read from the blueprint.
        std::vector<SensorParam> ax = {SensorParam::HashKey(0x49877048, uMARKER_1), SensorParam::FloatKey(0x7D039A7E, 50.0f),
                                       SensorParam::FloatKey(0x1EC87C3E, 45.0f),    SensorParam::FloatKey(0x0AD211C0, 22.5f),
                                       SensorParam::FloatKey(0x3217AB39, 22.5f),    SensorParam::HashKey(0xECA47996, uMARKER_2),
                                       SensorParam::FloatKey(0x2D016670, 50.0f),    SensorParam::FloatKey(0xA2BC250C, 45.0f),
                                       SensorParam::FloatKey(0x6ABB0E32, 22.5f),    SensorParam::FloatKey(0x2C991C2B, 22.5f),
                                       SensorParam::FloatKey(0x6BCF5E7A, 50.0f),    SensorParam::FloatKey(0x50492CBC, 22.5f),
                                       SensorParam::FloatKey(0xDF515535, 22.5f)};
        // The third sensor's range and angles stay in the list either way. Leaving out its marker
        // alone is enough to take the sensor out.
        if (bThird)
            ax.push_back(SensorParam::HashKey(0xCBC68DCC, uMARKER_3));
        // The counter is static, so it keeps growing across calls and tests and no two calls
        // register a blueprint under the same hash.
        static u32 s_uNext = 0;
        const u32 uSensors = uSENSOR_BP + ++s_uNext;
        kelto_attachment_test::AddBlueprint(SVV::uSENSOR_BLUEPRINT_TYPE, uSensors, ax);
        // The brain blueprint shares the sensor blueprint's hash but lies under another type. Its
        // one parameter is the link from the brain's blueprint to the sensor values.
        Kelto_Blueprint* pxBrainBlueprint =
            kelto_attachment_test::AddBlueprint(uBRAIN_BP_TYPE, uSensors, {SensorParam::HashKey(SVV::uBP_SENSOR_BLUEPRINT, uSensors)});
        for (u32 uMarker : {uMARKER_1, uMARKER_2, uMARKER_3})
            m_xWorld.SetMarker(uVEHICLE, uMarker, Kelto_Vector_3(0, 0, 0));
        m_pxBrain = new Talmor_Brain_Vehicle(&m_xOwner);
        m_pxSystem = new Talmor_Knowledge_System_Vehicle(m_pxBrain);
        // CreateSenses has to come before Initialise, which hands the blueprint to the senses, and
        // before the vision sense is fetched.
        m_pxSystem->CreateSenses();
        m_pxSystem->Initialise(pxBrainBlueprint);
        m_pxVision = m_pxSystem->GetVehicleVisionSense();
    }
    // A posed enemy actor.
    Talmor_ServerEntity_Actor* Foe(u32 uGuid, const Kelto_Vector_3& xAt)
    {
        // No side is passed, which makes the actor an enemy of the vehicle on side 1. The pose
        // flag matters too: an actor without it gets no record from the sensors.
        Talmor_ServerEntity_Actor* pxActor = AddActor(uGuid, xAt);
        m_xWorld.m_xPoses[uGuid] = true;
        return pxActor;
    }
    Talmor_ServerEntity_Vehicle* m_pxVehicle = nullptr;
    Talmor_Brain_Vehicle* m_pxBrain = nullptr;
    Talmor_Knowledge_System_Vehicle* m_pxSystem = nullptr;
    // Borrowed from m_pxSystem and never deleted here. It has to be fetched again once the system
    // is replaced.
    SVV* m_pxVision = nullptr;
};

TEST_F(VehicleVisionTest, TheSensorBlueprintSetsMarkersRangesAndTangents)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    EXPECT_EQ(m_pxVision->GetSensorMarker(0), uMARKER_1);
    EXPECT_EQ(m_pxVision->GetSensorMarker(2), uMARKER_3);
    EXPECT_FLOAT_EQ(m_pxVision->GetSensorRange(1), 50.0f);
    EXPECT_NEAR(m_pxVision->GetSensorTangent(0, 0), 1.0f, 1e-5f);
    // The tangent of 89 degrees is about 57.29 and very steep there, so small rounding in the
    // angle grows large. That is why the tolerance is 1e-2 and not the 1e-5 used for 45 degrees.
    EXPECT_NEAR(m_pxVision->GetSensorTangent(2, 0), std::tan(89.0f * 3.14159265f / 180.0f), 1e-2f) << "fixed";
    EXPECT_FLOAT_EQ(m_pxVision->GetNoticeTime(), 2.0f);
    EXPECT_FLOAT_EQ(m_pxVision->GetMemoryTime(), 10.0f);
    m_pxSystem->Initialise(nullptr);
    EXPECT_EQ(m_pxVision->GetSensorMarker(0), 0u) << "without the blueprint the sensors are gone";
}

TEST_F(VehicleVisionTest, OnlyTheThirdSensorSeesBehind)
{
    Make(&Talmor_ServerVehicle_Tank::Create, false);
    const Kelto_Vector_3 xBehind(0, 0, -10), xAhead(0, 0, 10), xFar(0, 0, 60);
    EXPECT_TRUE(m_pxVision->IsOutsideSensors(0.0f, xBehind)) << "sensors 1 and 2 look ahead only";
    EXPECT_FALSE(m_pxVision->IsOutsideSensors(0.0f, xAhead));
    EXPECT_TRUE(m_pxVision->IsOutsideSensors(0.0f, xFar)) << "out of range";
    // Make overwrites the pointers without freeing what they held, so the first set is released by
    // hand. The entities go as well, since the second Make adds a vehicle under the same uVEHICLE
    // id.
    m_pxSystem->DestroySenses();
    delete m_pxSystem;
    delete m_pxBrain;
    m_pxSystem = nullptr;
    m_pxBrain = nullptr;
    Kelto_Entity_System::DestroyAllEntities();
    Make(&Talmor_ServerVehicle_Tank::Create, true);
    EXPECT_FALSE(m_pxVision->IsOutsideSensors(0.0f, xBehind)) << "the third sensor looks both ways";
    // The first sensor's cone at any distance, ahead only.
    EXPECT_TRUE(m_pxVision->IsPositionInFieldOfView(Kelto_Vector_3(0, 0, 1000)));
    EXPECT_FALSE(m_pxVision->IsPositionInFieldOfView(xBehind));
    // 20 m sideways at 10 m ahead is a ratio of 2, above the tangent of 45 degrees, which is 1.
    EXPECT_FALSE(m_pxVision->IsPositionInFieldOfView(Kelto_Vector_3(20, 0, 10))) << "outside 45 degrees";
    // Without a vehicle nothing is seen.
    m_pxSystem->DestroySenses();
    delete m_pxSystem;
    m_pxSystem = nullptr;
    Kelto_Entity_System::DestroyAllEntities();
    // The brain is kept and only the system is new, so the brain now has no vehicle to find. The
    // sense is read through the new system because m_pxVision came from the old one.
    m_pxSystem = new Talmor_Knowledge_System_Vehicle(m_pxBrain);
    m_pxSystem->CreateSenses();
    EXPECT_TRUE(m_pxSystem->GetVehicleVisionSense()->IsOutsideSensors(0.0f, xAhead));
}

TEST_F(VehicleVisionTest, ASightingIsCurrentOnlyAfterTheNoticeTime)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    Foe(7001, Kelto_Vector_3(0, 0, 20));
    // The last argument puts this actor on side 1, the vehicle's own. It has a pose and stands in
    // view, so its side is what keeps it out.
    AddActor(7002, Kelto_Vector_3(0, 0, 22), 1);
    m_xWorld.m_xPoses[7002] = true;
    AddActor(7003, Kelto_Vector_3(0, 0, 24));
    // The update that creates the record does not count towards the notice time: the timer still
    // holds the full 2.0 afterwards. Three more steps make 1.5 s and leave the state unknown, the
    // fourth makes 2.0 s and turns it current.
    m_pxSystem->Update(0.5f);
    const Vesk_Knowledge* pxRecord = m_pxVision->FindSeen(7001);
    ASSERT_NE(pxRecord, nullptr);
    EXPECT_EQ(m_pxVision->FindSeen(7002), nullptr) << "an ally";
    EXPECT_EQ(m_pxVision->FindSeen(7003), nullptr) << "no pose";
    EXPECT_EQ(pxRecord->m_eState, Vesk_Knowledge::STATE_UNKNOWN);
    EXPECT_FLOAT_EQ(pxRecord->m_fNoticeTimer, 2.0f);
    EXPECT_TRUE(m_xWorld.m_bAIFlagEveryQuery);
    for (u32 u = 0; u < 3; ++u)
        m_pxSystem->Update(0.5f);
    EXPECT_EQ(m_pxVision->FindSeen(7001)->m_eState, Vesk_Knowledge::STATE_UNKNOWN) << "1.5 s";
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(m_pxVision->FindSeen(7001)->m_eState, Vesk_Knowledge::STATE_CURRENT) << "2.0 s";
    EXPECT_EQ(m_pxVision->FindSeen(7001)->m_fTimeSinceUpdate, 0.0f);
}

TEST_F(VehicleVisionTest, ALostActorStillUnknownIsDroppedAndALostVehicleIsHistorical)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    Talmor_ServerEntity_Actor* pxActor = Foe(7001, Kelto_Vector_3(0, 0, 20));
    Talmor_ServerEntity_Vehicle* pxTruck = AddVehicle(&Talmor_ServerVehicle_Truck::Create, 7100, Kelto_Vector_3(5, 0, 20), 2);
    ASSERT_TRUE(pxActor && pxTruck);
    m_xWorld.m_xPoses[7100] = true;
    m_pxSystem->Update(0.5f);
    ASSERT_NE(m_pxVision->FindSeen(7001), nullptr);
    ASSERT_NE(m_pxVision->FindSeen(7100), nullptr);
    // Blocks the line of sight to both targets at once, after a single sighting, so neither record
    // has reached the current state. The two outcomes differ by the kind of target alone.
    m_xWorld.m_bWorldBlocks = true;
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(m_pxVision->FindSeen(7001), nullptr);
    const Vesk_Knowledge* pxTruckRecord = m_pxVision->FindSeen(7100);
    ASSERT_NE(pxTruckRecord, nullptr);
    EXPECT_EQ(pxTruckRecord->m_eState, Vesk_Knowledge::STATE_HISTORICAL);
    // 2.1 is 0.1 above the 2.0 s notice time.
    EXPECT_FLOAT_EQ(pxTruckRecord->m_fNoticeTimer, 2.1f);
}

TEST_F(VehicleVisionTest, TheVehiclesOwnPassengersNeverBlockItsLineOfSight)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    static_cast<Talmor_ServerVehicle_Tank*>(m_pxVehicle)->SetCommanderGuid(7500);
    Talmor_ServerEntity_Actor* pxFoe = Foe(7001, Kelto_Vector_3(0, 0, 20));
    m_xWorld.m_auBlockers = {7500};
    EXPECT_FALSE(m_pxVision->IsLineOfSightBlocked(*pxFoe)) << "the commander";
    // The list is compared whole, so a tank passes its commander and nothing more. The target is
    // not in it, yet the target does not count as a blocker in the last case below.
    EXPECT_EQ(m_xWorld.m_auLastExceptions, std::vector<u32>{7500});
    m_xWorld.m_auBlockers = {7600};
    EXPECT_TRUE(m_pxVision->IsLineOfSightBlocked(*pxFoe)) << "anyone else";
    m_xWorld.m_auBlockers = {7001};
    EXPECT_FALSE(m_pxVision->IsLineOfSightBlocked(*pxFoe)) << "the target itself";

    // A truck passes over all eight seats.
    m_pxSystem->DestroySenses();
    delete m_pxSystem;
    delete m_pxBrain;
    m_pxSystem = nullptr;
    m_pxBrain = nullptr;
    Kelto_Entity_System::DestroyAllEntities();
    Make(&Talmor_ServerVehicle_Truck::Create);
    pxFoe = Foe(7001, Kelto_Vector_3(0, 0, 20));
    // The blocker 7001 set above has the same id as the new foe, so the list is emptied to start
    // the truck's case afresh.
    m_xWorld.m_auBlockers.clear();
    EXPECT_FALSE(m_pxVision->IsLineOfSightBlocked(*pxFoe));
    // The expected list is read from the vehicle seat by seat, so the order and number of
    // exceptions must match the seats, including those where no passenger was put.
    std::vector<u32> auSeats;
    for (u32 u = 0; u < Talmor_ServerEntity_Vehicle::uNUM_SEATS; ++u)
        auSeats.push_back(m_pxVehicle->GetPassengerGuid(u));
    EXPECT_EQ(m_xWorld.m_auLastExceptions, auSeats);
}

TEST_F(VehicleVisionTest, ARecordNotRefreshedForTheMemoryTimeIsForgotten)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    AddActor(7001, Kelto_Vector_3(0, 0, 20));
    Vesk_Knowledge x;
    x.m_uGUID = 7001;
    x.m_uClassification = 0x8001;
    x.m_xPosition = Kelto_Vector_3(0, 0, 20);
    // Puts the record in without a sighting, as a report would arrive. It starts out historical
    // and skips the notice time.
    m_pxSystem->AddVisionKnowledge(x);
    ASSERT_NE(m_pxVision->FindSeen(7001), nullptr);
    EXPECT_EQ(m_pxVision->FindSeen(7001)->m_eState, Vesk_Knowledge::STATE_HISTORICAL);
    // No pose: the sensors never refresh it.
    for (u32 u = 0; u < 19; ++u)
        m_pxSystem->Update(0.5f);
    EXPECT_NE(m_pxVision->FindSeen(7001), nullptr) << "9.5 s";
    // The twentieth step brings the age to exactly 10.0 s, as 0.5 adds up without rounding.
    // Reaching the memory time is enough; it need not be exceeded.
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(m_pxVision->FindSeen(7001), nullptr) << "10 s";

    // A dead entity and an invisible player are forgotten at once.
    Talmor_ServerEntity_Actor* pxPlayer = Foe(7002, Kelto_Vector_3(0, 0, 20));
    pxPlayer->BecomePlayer(1001);
    m_pxSystem->Update(0.5f);
    ASSERT_NE(m_pxVision->FindSeen(7002), nullptr);
    Talmor_TestCheats xCheats;
    Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE, true);
    // Half a second is far short of the 10 s memory time, so the record is dropped because of the
    // cheat and not because of its age.
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(m_pxVision->FindSeen(7002), nullptr);
}

TEST_F(VehicleVisionTest, WithoutASensorBlueprintNothingIsSeen)
{
    // Built by hand because Make always supplies a sensor blueprint.
    m_pxVehicle = AddVehicle(&Talmor_ServerVehicle_Tank::Create, uVEHICLE, Kelto_Vector_3(0, 0, 0), 1);
    m_pxBrain = new Talmor_Brain_Vehicle(&m_xOwner);
    m_pxSystem = new Talmor_Knowledge_System_Vehicle(m_pxBrain);
    m_pxSystem->CreateSenses();
    m_pxSystem->Initialise(nullptr);
    m_pxVision = m_pxSystem->GetVehicleVisionSense();
    EXPECT_EQ(m_pxVision->GetSensorMarker(0), 0u);
    EXPECT_NEAR(m_pxVision->GetSensorTangent(0, 0), 1.0f, 1e-5f) << "constructed degrees";
    m_pxSystem->Initialise(nullptr);
    // If the stored tangent 1.0 were taken for degrees and converted again, the result would be
    // about 0.0175.
    EXPECT_NEAR(m_pxVision->GetSensorTangent(0, 0), 1.0f, 1e-5f) << "a second blueprint pass takes no tangent of a tangent";
    Foe(7001, Kelto_Vector_3(0, 0, 20));
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(m_pxVision->GetNumSeen(), 0u);
    EXPECT_FALSE(m_pxVision->IsPositionInFieldOfView(Kelto_Vector_3(0, 0, 20)));
}

TEST_F(VehicleVisionTest, TheBlockRoundTripsItsRecords)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    Foe(7001, Kelto_Vector_3(0, 0, 20));
    m_pxSystem->Update(0.5f);
    const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& xOut) { m_pxVision->WriteToChunkStream(xOut); });
    ASSERT_GE(au.size(), 4u);
    EXPECT_EQ(au[0], 1u);
    // Built on the same brain and never given a blueprint, so reading records back does not depend
    // on the sensors being set up.
    Talmor_Knowledge_System_Vehicle xOther(m_pxBrain);
    xOther.CreateSenses();
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    EXPECT_TRUE(xOther.GetVehicleVisionSense()->ReadFromChunkStream(xIn));
    // The reader must consume exactly what the writer produced; a shorter or longer read would
    // shift whatever follows in a larger stream.
    EXPECT_EQ(xIn.GetPosition(), au.size());
    ASSERT_NE(xOther.GetVehicleVisionSense()->FindSeen(7001), nullptr);
    EXPECT_EQ(xOther.GetVehicleVisionSense()->FindSeen(7001)->m_uID, m_pxVision->FindSeen(7001)->m_uID);
    // A local system needs the same release by hand. Its records must be back in the pool before
    // TearDown counts them.
    xOther.DestroySenses();
}
} // namespace
