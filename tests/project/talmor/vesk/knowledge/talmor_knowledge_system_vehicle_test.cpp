/*
 * Tests how a vehicle's knowledge system turns sightings and shoot-at orders into target entries,
 * run against a fake world. A test usually calls Make to place a vehicle at the origin with a
 * brain and a knowledge system, feeds in knowledge with Sighted or ShootAt, then calls Update,
 * which is where the targets are chosen. Tanks and armoured cars keep a main and a secondary
 * entry, while trucks and passenger cars keep a single nearest entry. A target GUID of 999 means
 * that an entry holds no target. Entries come from a shared pool, so senses have to be destroyed
 * before their system is deleted, and TearDown checks that the pool is empty again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_vehicledriving.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_vehicle.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_vehicle.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/knowledge/talmor_vehicle_perception_test_support.h"

namespace
{
using talmor_vehicle_perception_test::VehicleWorldFixture;
typedef Talmor_Knowledge_System_Vehicle KSV;

// Counts the events the system fires on its vehicle.
class RecordingVehicleKnowledge : public Talmor_Knowledge_System_Vehicle
{
public:
    explicit RecordingVehicleKnowledge(Talmor_Brain_Vehicle* pxBrain) : Talmor_Knowledge_System_Vehicle(pxBrain) {}
    // Records the event without calling the base class, so a test sees both the number of events
    // and their order.
    void FireOwnerEvent(u16 usEventID) override { m_ausEvents.push_back(usEventID); }
    std::vector<u16> m_ausEvents;
};

// The test owns m_pxBrain and m_pxSystem and deletes them itself, while the vehicle belongs to the
// entity system. The vehicle can also have a brain of its own, separate from m_pxBrain, which is
// why pool counts may include entries that this fixture did not request.
class VehicleKnowledgeTest : public VehicleWorldFixture
{
protected:
    void TearDown() override
    {
        // Tests that let the brain build its own system, or that use the truck's own brain, leave
        // this pointer null.
        if (m_pxSystem)
        {
            // Deleting the system comes after this call so that its entries are back in the pool
            // before the count below. The brain is deleted last of the three, since the system was
            // built on a pointer to it.
            m_pxSystem->DestroySenses();
            delete m_pxSystem;
            m_pxSystem = nullptr;
        }
        delete m_pxBrain;
        m_pxBrain = nullptr;
        // The vehicles' own brains hold entries until their vehicles go.
        Kelto_Entity_System::DestroyAllEntities();
        EXPECT_EQ(PoolCount(), 0u) << "every entry went back to the pool";
        delete m_pxBrain;
        VehicleWorldFixture::TearDown();
    }
    // A vehicle of the kind at the origin, its brain and its knowledge system.
    void Make(Kelto_Entity_Server* (*pfnCreate)(u32))
    {
        m_pxVehicle = AddVehicle(pfnCreate, uVEHICLE, Kelto_Vector_3(0, 0, 0), 1);
        ASSERT_NE(m_pxVehicle, nullptr);
        // This order is fixed: the system takes the brain in its constructor, and the target
        // entries exist only after CreateSenses.
        m_pxBrain = new Talmor_Brain_Vehicle(&m_xOwner);
        m_pxSystem = new RecordingVehicleKnowledge(m_pxBrain);
        m_pxSystem->CreateSenses();
    }
    // What the vision knows without having seen it itself: a Historical entry.
    void Sighted(u32 uGuid, u32 uClassification, const Kelto_Vector_3& xAt)
    {
        Vesk_Knowledge x;
        x.m_uGUID = uGuid;
        x.m_uClassification = uClassification;
        // Sense type 0 with subtype 1 is the same pair that the shoot-at test expects on a target
        // entry.
        x.m_eSenseType = 0;
        x.m_uSenseSubType = 1;
        x.m_xPosition = xAt;
        x.m_xEntityPosition = xAt;
        // This only stores the knowledge. The target entries do not change until the next Update.
        m_pxSystem->AddVisionKnowledge(x);
    }
    // Valid only for an armed vehicle whose entries were supplied, because the pointer is not
    // checked. On a truck the main and secondary entries are null.
    u32 MainGuid() const { return m_pxSystem->GetMainTargetKnowledge()->m_uGUID; }
    u32 SecondaryGuid() const { return m_pxSystem->GetSecondaryTargetKnowledge()->m_uGUID; }

    Talmor_ServerEntity_Vehicle* m_pxVehicle = nullptr;
    Talmor_Brain_Vehicle* m_pxBrain = nullptr;
    RecordingVehicleKnowledge* m_pxSystem = nullptr;
};

TEST_F(VehicleKnowledgeTest, EachKindKeepsItsOwnTargetEntriesAndNoHearing)
{
    struct Case
    {
        const char* szKind;
        Kelto_Entity_Server* (*pfnCreate)(u32);
        bool bArmed;
    };
    const Case axCases[] = {{"tank", &Talmor_ServerVehicle_Tank::Create, true},
                            {"armoured car", &Talmor_ServerVehicle_ArmouredCar::Create, true},
                            {"truck", &Talmor_ServerVehicle_Truck::Create, false},
                            {"passenger car", &Talmor_ServerVehicle_PassengerCar::Create, false}};
    for (const Case& c : axCases)
    {
        // Measured again for each kind, so the arithmetic below covers just what this pass adds.
        const u32 uBefore = PoolCount();
        Make(c.pfnCreate);
        // The vehicle's own brain may hold entries of its own.
        const u32 uOwn = PoolCount() - uBefore - (c.bArmed ? 2 : 1);
        EXPECT_EQ(m_pxSystem->GetMainTargetKnowledge() != nullptr, c.bArmed) << c.szKind;
        EXPECT_EQ(m_pxSystem->GetSecondaryTargetKnowledge() != nullptr, c.bArmed) << c.szKind;
        EXPECT_EQ(m_pxSystem->GetNearestTargetKnowledge() != nullptr, !c.bArmed) << c.szKind;
        EXPECT_NE(m_pxSystem->GetVehicleVisionSense(), nullptr);
        EXPECT_NE(m_pxSystem->GetTouchSense(), nullptr);
        EXPECT_EQ(m_pxSystem->GetHearingSense(), nullptr) << "a vehicle does not hear";
        m_pxSystem->DestroySenses();
        EXPECT_EQ(PoolCount(), uBefore + uOwn) << c.szKind;
        delete m_pxSystem;
        // Nulled so that TearDown, which runs after the last kind, does not destroy and delete the
        // system a second time.
        m_pxSystem = nullptr;
        delete m_pxBrain;
        m_pxBrain = nullptr;
        // Every kind is created under the same uVEHICLE GUID, so the previous vehicle goes before
        // the next one is made.
        Kelto_Entity_System::DestroyAllEntities();
    }
}

TEST_F(VehicleKnowledgeTest, APreferredEntryIsBothTargetsThoughASoldierIsNearer)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    AddActor(7001, Kelto_Vector_3(0, 0, 5));
    AddActor(7002, Kelto_Vector_3(0, 0, 20));
    Sighted(7001, 0x8001, Kelto_Vector_3(0, 0, 5));
    Sighted(7002, 0x8001, Kelto_Vector_3(0, 0, 20));
    Talmor_TargetingPriority xRule;
    // With 7002 preferred, its 20 units beat the 5 units of 7001. Plain nearest-first selection
    // would give 7001 for both targets.
    xRule.m_eMode = Talmor_TargetingPriority::MODE_PREFER;
    xRule.m_eType = Talmor_TargetingPriority::TYPE_GUID;
    xRule.m_uGUID = 7002;
    m_pxSystem->SetTargetingPriority(xRule);
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(MainGuid(), 7002u);
    EXPECT_EQ(SecondaryGuid(), 7002u);
    // The secondary target went from none to 7002, which counts as new.
    EXPECT_TRUE(m_pxSystem->HasNewSecondaryTarget());

    // Excluded instead: the nearer soldier is both, the excluded one neither.
    xRule.m_eMode = Talmor_TargetingPriority::MODE_EXCLUDE;
    // Ruling out 7001 leaves 7002 as the sole candidate, so both targets stay on it although it is
    // farther away.
    xRule.m_uGUID = 7001;
    m_pxSystem->SetTargetingPriority(xRule);
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(MainGuid(), 7002u);
    EXPECT_EQ(SecondaryGuid(), 7002u);
}

// The nearest soldier, at 8 units, is sighted second of three, between those at 30 and 15. A
// selection that merely kept the first or the last entry would therefore fail here.
TEST_F(VehicleKnowledgeTest, WithOnlySoldiersSeenTheSecondPassMakesTheNearestTheSecondaryTarget)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    AddActor(7001, Kelto_Vector_3(0, 0, 30));
    AddActor(7002, Kelto_Vector_3(0, 0, 8));
    AddActor(7003, Kelto_Vector_3(0, 0, 15));
    Sighted(7001, 0x8001, Kelto_Vector_3(0, 0, 30));
    Sighted(7002, 0x8001, Kelto_Vector_3(0, 0, 8));
    Sighted(7003, 0x8001, Kelto_Vector_3(0, 0, 15));
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(MainGuid(), 7002u);
    EXPECT_EQ(SecondaryGuid(), 7002u);
    // Sighted knowledge is Historical, so finding that state on the target shows that more than
    // the GUID and position was carried over.
    EXPECT_EQ(m_pxSystem->GetMainTargetKnowledge()->m_eState, Vesk_Knowledge::STATE_HISTORICAL) << "copied whole";

    // A tank seen is the secondary target of the first pass, however far; the soldier stays main.
    AddVehicle(&Talmor_ServerVehicle_Tank::Create, 7100, Kelto_Vector_3(0, 0, 90), 2);
    // At 90 units the tank is the farthest candidate, yet it replaces the soldier at 8 as
    // secondary target. The kind of entity outweighs distance for that entry, while the main
    // target ignores the tank.
    Sighted(7100, TALMOR_ENTITYCLASS_TANK, Kelto_Vector_3(0, 0, 90));
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(MainGuid(), 7002u);
    EXPECT_EQ(SecondaryGuid(), 7100u);
}

TEST_F(VehicleKnowledgeTest, ATruckFiresItsEventOnceAtTheFirstSighting)
{
    Make(&Talmor_ServerVehicle_Truck::Create);
    m_pxSystem->Update(0.5f);
    EXPECT_TRUE(m_pxSystem->m_ausEvents.empty()) << "nothing seen yet";
    // Without any knowledge the nearest entry still exists but is reset, so it can be read without
    // a null check on a truck.
    EXPECT_EQ(m_pxSystem->GetNearestTargetKnowledge()->m_uGUID, 999u);
    AddActor(7001, Kelto_Vector_3(0, 0, 30));
    // This actor stands nearer than 7001 but has not been sighted yet, so the next Update must
    // still choose 7001. Being present in the world is not enough.
    AddActor(7002, Kelto_Vector_3(0, 0, 10));
    Sighted(7001, 0x8001, Kelto_Vector_3(0, 0, 30));
    m_pxSystem->Update(0.5f);
    ASSERT_EQ(m_pxSystem->m_ausEvents.size(), 1u);
    EXPECT_EQ(m_pxSystem->m_ausEvents[0], 10005);
    EXPECT_EQ(m_pxSystem->GetNearestTargetKnowledge()->m_uGUID, 7001u);
    Sighted(7002, 0x8001, Kelto_Vector_3(0, 0, 10));
    m_pxSystem->Update(0.5f);
    // A second Update with nothing changed shows that the event is not repeated while a target
    // persists, nor when the nearest target moves from 7001 to 7002.
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(m_pxSystem->m_ausEvents.size(), 1u) << "later targets fire nothing";
    EXPECT_EQ(m_pxSystem->GetNearestTargetKnowledge()->m_uGUID, 7002u);
}

TEST_F(VehicleKnowledgeTest, AShootAtEntityAimedAtItselfIsAnUnknownTargetAtItsPosition)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    AddShootAt(7200, Kelto_Vector_3(3, 0, 4));
    // The last argument selects the entry: true sets the secondary target's shoot-at entity, false
    // the main target's.
    ShootAt(*m_pxBrain, 7200, true);
    m_pxSystem->Update(0.5f);
    const Vesk_Knowledge* pxSecondary = m_pxSystem->GetSecondaryTargetKnowledge();
    EXPECT_EQ(pxSecondary->m_uGUID, 7200u);
    EXPECT_EQ(pxSecondary->m_eState, Vesk_Knowledge::STATE_UNKNOWN);
    EXPECT_EQ(pxSecondary->m_eSenseType, 0);
    EXPECT_EQ(pxSecondary->m_uSenseSubType, 1u);
    EXPECT_FLOAT_EQ(pxSecondary->m_xPosition.x, 3.0f);
    EXPECT_FLOAT_EQ(pxSecondary->m_xPosition.z, 4.0f);
    // From the vehicle at the origin to (3, 0, 4) is the square root of 9 + 16, which is 5.
    EXPECT_FLOAT_EQ(pxSecondary->m_fDistance, 5.0f);
    EXPECT_TRUE(m_pxSystem->HasNewSecondaryTarget());
    EXPECT_EQ(MainGuid(), 999u) << "no machine-gun target and nothing seen";

    // The machine gun's shoot-at entity is the main target.
    AddShootAt(7201, Kelto_Vector_3(0, 0, 9));
    ShootAt(*m_pxBrain, 7201, false);
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(MainGuid(), 7201u);
    EXPECT_EQ(SecondaryGuid(), 7200u);
    // A GUID that names no shoot-at entity leaves the entry reset.
    ShootAt(*m_pxBrain, 7299, false);
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(MainGuid(), 999u);
}

TEST_F(VehicleKnowledgeTest, AShootAtEntityAimedAtThePlayersTakesTheNearerPlayersActorOrTheOnlyOne)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    Talmor_ServerEntity_ShootAt* pxNode = AddShootAt(7200, Kelto_Vector_3(0, 0, 1));
    ASSERT_NE(pxNode, nullptr);
    // Without this flag the node itself, one unit away, would be the target under GUID 7200, as in
    // the test above.
    pxNode->m_bShootAtPlayer = true;
    ShootAt(*m_pxBrain, 7200, true);
    Talmor_ServerEntity_Actor* pxFar = AddActor(7301, Kelto_Vector_3(0, 0, 40));
    Talmor_ServerEntity_PlayerInfo* pxInfo1 =
        Talmor_ServerEntity_PlayerInfo::Create(1001, *Talmor_PlayerInfo_Stats::FindOrCreate(1001), false);
    ASSERT_TRUE(pxFar && pxInfo1);
    // The link is made from both sides: the player info names its actor, and the actor is told
    // which player it is.
    pxInfo1->ChangePuppetGuid(7301);
    pxFar->BecomePlayer(1001);
    // One player, however far: its actor (the lone player is 1001, not 1000).
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(SecondaryGuid(), 7301u);
    Kelto_Vector_3 xTarget;
    // The expected height and depth are taken from the actor, because the aim goes to its target
    // point and not to its raw position.
    pxFar->GetTargetPoint(xTarget);
    EXPECT_FLOAT_EQ(m_pxSystem->GetSecondaryTargetKnowledge()->m_xPosition.z, xTarget.z) << "the actor's target point";
    EXPECT_EQ(m_pxSystem->GetSecondaryTargetKnowledge()->m_eState, Vesk_Knowledge::STATE_CURRENT) << "a clear line";

    Talmor_ServerEntity_Actor* pxNear = AddActor(7302, Kelto_Vector_3(0, 0, 10));
    Talmor_ServerEntity_PlayerInfo* pxInfo2 =
        Talmor_ServerEntity_PlayerInfo::Create(1002, *Talmor_PlayerInfo_Stats::FindOrCreate(1002), false);
    ASSERT_TRUE(pxNear && pxInfo2);
    pxInfo2->ChangePuppetGuid(7302);
    pxNear->BecomePlayer(1002);
    // Blocking the line does not drop the target. It only changes the state from Current to
    // Historical.
    m_xWorld.m_bWorldBlocks = true;
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(SecondaryGuid(), 7302u) << "the nearer of two players";
    EXPECT_EQ(m_pxSystem->GetSecondaryTargetKnowledge()->m_eState, Vesk_Knowledge::STATE_HISTORICAL) << "a blocked line";
    // Moves this player from 10 to 80 units, beyond the other at 40, so the choice must be made
    // afresh on each Update and not stick to the earlier player.
    pxNear->SetPosition(Kelto_Vector_3(0, 0, 80));
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(SecondaryGuid(), 7301u);
}

TEST_F(VehicleKnowledgeTest, OnlyAChangeToANewEntitySetsTheNewSecondaryTargetFlag)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    AddShootAt(5, Kelto_Vector_3(0, 0, 5));
    AddShootAt(7, Kelto_Vector_3(0, 0, 7));
    ShootAt(*m_pxBrain, 5, true);
    m_pxSystem->Update(0.5f);
    EXPECT_TRUE(m_pxSystem->HasNewSecondaryTarget());
    // The flag is cleared by hand so that the next check shows whether Update raises it again.
    m_pxSystem->ClearNewSecondaryTarget();
    m_pxSystem->Update(0.5f);
    EXPECT_FALSE(m_pxSystem->HasNewSecondaryTarget()) << "the same target";
    ShootAt(*m_pxBrain, 7, true);
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(SecondaryGuid(), 7u);
    // The last GUID holds the target before the current one, here 5 after the switch to 7.
    EXPECT_EQ(m_pxSystem->GetLastSecondaryTargetGUID(), 5u);
    EXPECT_TRUE(m_pxSystem->HasNewSecondaryTarget()) << "5 to 7";
    m_pxSystem->ClearNewSecondaryTarget();
    // Ordering 999 removes the shoot-at target. The GUID does change, from 7 to 999, but losing a
    // target must not raise the flag.
    ShootAt(*m_pxBrain, 999, true);
    m_pxSystem->Update(0.5f);
    EXPECT_EQ(SecondaryGuid(), 999u);
    EXPECT_FALSE(m_pxSystem->HasNewSecondaryTarget()) << "7 to none";
}

TEST_F(VehicleKnowledgeTest, TheBlockRestoresItsThreeValuesOnlyFromVersionTwo)
{
    Make(&Talmor_ServerVehicle_Truck::Create);
    AddActor(7001, Kelto_Vector_3(0, 0, 30));
    Sighted(7001, 0x8001, Kelto_Vector_3(0, 0, 30));
    m_pxSystem->Update(0.5f);
    // A truck has no secondary entry that could raise this flag, so it is set directly to give the
    // stream a value that differs from the default.
    m_pxSystem->SetNewSecondaryTarget(true);
    const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { m_pxSystem->WriteToChunkStream(x); });
    // The knowledge-system block alone, as version 1 wrote it.
    const std::vector<u8> auBase =
        Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { m_pxSystem->Talmor_Knowledge_System::WriteToChunkStream(x); });
    // The full block is a four-byte version, the base system's block, and six bytes for the three
    // values that version 2 added.
    ASSERT_EQ(au.size(), 4 + auBase.size() + 6);

    RecordingVehicleKnowledge xRestored(m_pxBrain);
    xRestored.CreateSenses();
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        EXPECT_TRUE(xRestored.ReadFromChunkStream(xIn));
        // Reading has to stop exactly at the end, or whatever follows this block in a stream would
        // be read from the wrong place.
        EXPECT_EQ(xIn.GetPosition(), au.size());
    }
    EXPECT_TRUE(xRestored.HasNewSecondaryTarget());
    EXPECT_TRUE(xRestored.IsNearestTargetEventFired());
    EXPECT_EQ(xRestored.GetLastSecondaryTargetGUID(), 999u);
    EXPECT_NE(xRestored.FindVisionKnowledge(7001), nullptr) << "the vision's records";
    // These local systems are not known to TearDown, so they must give their entries back here for
    // the final pool count to reach zero.
    xRestored.DestroySenses();

    std::vector<u8> auOld = {1, 0, 0, 0};
    auOld.insert(auOld.end(), auBase.begin(), auBase.end());
    // These bytes are as long as the three newer values and are deliberately not blank. A reader
    // that took them despite version 1 would show it in the stream position and in the restored
    // values.
    auOld.insert(auOld.end(), {1, 5, 0, 0, 0, 1});
    RecordingVehicleKnowledge xOld(m_pxBrain);
    xOld.CreateSenses();
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auOld.size()), static_cast<const void*>(auOld.data()));
        EXPECT_TRUE(xOld.ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), 4 + auBase.size()) << "only the system block";
    }
    EXPECT_FALSE(xOld.HasNewSecondaryTarget());
    EXPECT_FALSE(xOld.IsNearestTargetEventFired());
    EXPECT_EQ(xOld.GetLastSecondaryTargetGUID(), 999u);
    xOld.DestroySenses();
}

TEST_F(VehicleKnowledgeTest, TargetEntriesThePoolCouldNotSupplyCountAsNoTargetUntilItCan)
{
    m_pxVehicle = AddVehicle(&Talmor_ServerVehicle_Tank::Create, uVEHICLE, Kelto_Vector_3(0, 0, 0), 1);
    m_pxBrain = new Talmor_Brain_Vehicle(&m_xOwner);
    Kelto_Entity_System::DestroyAllEntities();
    m_pxVehicle = AddVehicle(&Talmor_ServerVehicle_Tank::Create, uVEHICLE, Kelto_Vector_3(0, 0, 0), 1);
    // Set after the vehicle and brain exist so that their entries are already counted. This leaves
    // room for exactly one more: the main target gets it and the secondary target gets null.
    Vesk_Knowledge_System::SetStorageLimit(PoolCount() + 1);
    m_pxSystem = new RecordingVehicleKnowledge(m_pxBrain);
    m_pxSystem->CreateSenses();
    EXPECT_NE(m_pxSystem->GetMainTargetKnowledge(), nullptr);
    EXPECT_EQ(m_pxSystem->GetSecondaryTargetKnowledge(), nullptr);
    AddActor(7001, Kelto_Vector_3(0, 0, 30));
    // Runs with a null secondary entry, so Update has to cope with a target entry that was never
    // supplied.
    m_pxSystem->Update(0.5f);
    EXPECT_FALSE(m_pxSystem->IsMainTargetInView());
    // Zero lifts the limit. It comes before Sighted, so the next Update can obtain the missing
    // secondary entry and fill it.
    Vesk_Knowledge_System::SetStorageLimit(0);
    Sighted(7001, 0x8001, Kelto_Vector_3(0, 0, 30));
    m_pxSystem->Update(0.5f);
    ASSERT_NE(m_pxSystem->GetSecondaryTargetKnowledge(), nullptr) << "asked for again";
    EXPECT_EQ(MainGuid(), 7001u);
    EXPECT_EQ(SecondaryGuid(), 7001u);
}

TEST_F(VehicleKnowledgeTest, TheViewpointIsTheMarkerOncePosedElseTwoBelowThePosition)
{
    Make(&Talmor_ServerVehicle_Truck::Create);
    m_pxVehicle->SetPosition(Kelto_Vector_3(10, 5, 0));
    Kelto_Vector_3 xPosition, xDirection;
    // The marker is set at a height of 8, but without a pose it must be ignored. The fallback is
    // the vehicle's height of 5 minus 2, which is 3.
    m_xWorld.SetMarker(uVEHICLE, KSV::uTRUCK_VIEWPOINT_MARKER, Kelto_Vector_3(10, 8, 1));
    m_pxSystem->GetVisionOriginAndDirection(xPosition, xDirection);
    EXPECT_FLOAT_EQ(xPosition.y, 3.0f) << "no pose yet";
    EXPECT_FLOAT_EQ(xDirection.z, 1.0f);
    // Adding the vehicle's entry to m_xPoses is what makes the marker count in this test, even
    // though the value stored is false.
    m_xWorld.m_xPoses[uVEHICLE] = false;
    m_pxSystem->GetVisionOriginAndDirection(xPosition, xDirection);
    EXPECT_TRUE(m_pxSystem->IsViewpointMarkerReady());
    EXPECT_FLOAT_EQ(xPosition.y, 8.0f);
    EXPECT_FLOAT_EQ(xPosition.z, 1.0f);
    // With the pose still present but the marker gone, the origin returns to the fallback height
    // of 3.
    m_xWorld.m_xMarkers.clear();
    m_pxSystem->GetVisionOriginAndDirection(xPosition, xDirection);
    EXPECT_FLOAT_EQ(xPosition.y, 3.0f) << "the marker missing";
}

TEST_F(VehicleKnowledgeTest, TheVehicleBrainMakesTheSystemAndAnswersThroughIt)
{
    m_pxVehicle = AddVehicle(&Talmor_ServerVehicle_Tank::Create, uVEHICLE, Kelto_Vector_3(0, 0, 0), 1);
    m_pxBrain = new Talmor_Brain_Vehicle(&m_xOwner);
    // Initialise builds the system here, so m_pxSystem stays null and Shutdown, not TearDown, has
    // to release the senses.
    m_pxBrain->Initialise();
    Talmor_Knowledge_System_Vehicle* pxSystem = m_pxBrain->GetVehicleKnowledgeSystem();
    ASSERT_NE(pxSystem, nullptr);
    EXPECT_EQ(m_pxBrain->GetMainTargetKnowledge(), pxSystem->GetMainTargetKnowledge());
    EXPECT_NE(m_pxBrain->GetSecondaryTargetKnowledge(), nullptr);
    EXPECT_EQ(m_pxBrain->GetNearestTargetKnowledge(), nullptr);
    AddActor(7001, Kelto_Vector_3(0, 0, 12));
    Talmor_Brain_VehicleView xView(m_pxBrain);
    // Reports the soldier through the view instead of AddVisionKnowledge. The knowledge can be
    // found at once, but it becomes the target only after UpdateKnowledge.
    xView.LearnOfAttacker(7001, 0x8001, Kelto_Vector_3(0, 0, 12), Kelto_Vector_3(0, 0, 1), 12.0f);
    Talmor_VehicleKnowledge xKnown;
    ASSERT_TRUE(xView.FindKnowledge(7001, xKnown));
    EXPECT_EQ(xKnown.m_uState, Vesk_Knowledge::STATE_HISTORICAL);
    EXPECT_FALSE(xView.FindKnowledge(7002, xKnown));
    m_pxBrain->UpdateKnowledge(0.5f);
    EXPECT_EQ(xView.GetTargetGuid(), 7001u);
    EXPECT_FLOAT_EQ(xView.GetTargetPosition().z, 12.0f);
    // The tank's driving reads the same entries as its guns.
    Talmor_VehicleDrivingTarget xDriving;
    ASSERT_TRUE(Talmor_VehicleDriving_World::Get().GetMainTarget(*m_pxBrain, xDriving));
    EXPECT_EQ(xDriving.m_uGuid, m_pxBrain->GetMainTargetKnowledge()->m_uGUID);
    EXPECT_EQ(xDriving.m_uGuid, 7001u);
    EXPECT_FLOAT_EQ(xDriving.m_xPosition.z, 12.0f);
    // True because a lone soldier fills the secondary entry as well as the main one.
    EXPECT_TRUE(Talmor_VehicleDriving_World::Get().GetSecondaryTarget(*m_pxBrain, xDriving));
    EXPECT_FALSE(Talmor_VehicleDriving_World::Get().GetNearestTarget(*m_pxBrain, xDriving)) << "a tank keeps no nearest";
    EXPECT_EQ(Talmor_VehicleDriving_World::Get().IsMainTargetInView(*m_pxBrain), m_pxBrain->IsMainTargetInView());
    m_pxBrain->Shutdown();
    EXPECT_EQ(PoolCount(), 0u);
}

// An unarmed truck keeps no main target, only the nearest thing it saw: that is the target its
// unload goes by, or a truck the level tells to unload on target would never unload.
TEST_F(VehicleKnowledgeTest, AStandingTruckTheLevelTellsToUnloadOnTargetUnloadsOnceItsNearestTargetIsKnown)
{
    Talmor_ServerVehicle_Truck* pxTruck =
        dynamic_cast<Talmor_ServerVehicle_Truck*>(AddVehicle(&Talmor_ServerVehicle_Truck::Create, uVEHICLE, Kelto_Vector_3(0, 0, 0), 1));
    ASSERT_NE(pxTruck, nullptr);
    // From here on the truck's own brain is used, since its unload decision reads that one. The
    // fixture's brain and system stay null.
    ASSERT_NE(pxTruck->GetAIBrain(), nullptr);
    pxTruck->SetDismountOnTarget(true);
    pxTruck->Update();
    EXPECT_FALSE(pxTruck->IsDismountOnTargetDone()) << "nothing known yet";
    AddActor(7001, Kelto_Vector_3(0, 0, 20));
    Talmor_VehicleBrainView* pxView = pxTruck->GetVehicleBrain();
    ASSERT_NE(pxView, nullptr);
    pxView->LearnOfAttacker(7001, 0x8001, Kelto_Vector_3(0, 0, 20), Kelto_Vector_3(0, 0, -1), 20.0f);
    // Updates the knowledge directly so that the nearest entry is filled before the truck's next
    // Update looks at it.
    pxTruck->GetAIBrain()->UpdateKnowledge(0.5f);
    ASSERT_EQ(pxTruck->GetAIBrain()->GetNearestTargetKnowledge()->m_uGUID, 7001u);
    // For an unarmed vehicle the view answers with the nearest target, so callers need not know
    // which entries the vehicle keeps.
    EXPECT_EQ(pxView->GetTargetGuid(), 7001u);
    EXPECT_FLOAT_EQ(pxView->GetTargetPosition().z, 20.0f);
    pxTruck->Update();
    EXPECT_TRUE(pxTruck->IsDismountOnTargetDone());
    EXPECT_TRUE(pxTruck->IsDismountOrdered());
}
} // namespace
