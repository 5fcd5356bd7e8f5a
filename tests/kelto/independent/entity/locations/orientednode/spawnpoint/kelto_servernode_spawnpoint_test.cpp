/*
 * Drives a spawn point by messages and checks which requests it accepts, which level events it
 * raises and what it saves. The fixture binds the events and records them; the tests read them
 * with EventsOf and empty the record with Fired().clear() before the step they care about. Success
 * of a request is judged by the total spawned count, which is also what the quota is measured
 * against. A killed object raises events, while a destroyed one lowers the in-play count silently.
 * Destruction by message is deferred, so ProcessDeletions must run before the counts are checked.
 * The chunk tests write a stream and read it into a second point.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/locations/orientednode/spawnpoint/kelto_servernode_spawnpoint.h"
#include "tests/kelto/independent/entity/locations/kelto_spawner_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_spawner_test;

namespace
{
typedef Kelto_ServerNode_SpawnPoint Point;
const u32 POINT_GUID = 5201;

class SpawnPointTest : public SpawnerFixture
{
protected:
    // The position set here is the one that spawned objects are expected to start at when no scene
    // node overrides it. A test that needs a second point must pass another GUID.
    Point* MakePoint(u32 uGuid = POINT_GUID)
    {
        Point* pxPoint = new Point(uGuid);
        BindEvents(pxPoint);
        pxPoint->SetPosition(Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        return pxPoint;
    }
    // Weights may be fewer than blueprints; the types left over keep the weight that
    // SetNumSpawnTypes gave them.
    static void SetTypes(Point* pxPoint, const std::vector<u32>& auBlueprints, const std::vector<f32>& afWeights = {})
    {
        pxPoint->SetNumSpawnTypes((u32)auBlueprints.size());
        for (u32 u = 0; u < auBlueprints.size(); ++u)
        {
            pxPoint->GetSpawnType(u)->m_uBlueprintHash = auBlueprints[u];
            pxPoint->GetSpawnType(u)->m_uBlueprintTypeHash = TYPE_HASH;
            // The lists are matched by index, and a missing weight is skipped instead of being
            // written as zero, which would keep the type from being picked.
            if (u < afWeights.size())
                pxPoint->GetSpawnType(u)->m_fWeight = afWeights[u];
        }
    }
    // Sends a spawn request and answers whether exactly one object came of it. A blueprint of 0
    // goes with a type hash of 0 and leaves the choice to the point's own types. The total is
    // compared, not the in-play count, because the total does not fall when an object dies.
    static bool Spawn(Point* pxPoint, u32 uBlueprint = BP_SOLDIER, bool bIgnore = false)
    {
        const s32 iBefore = pxPoint->GetTotalSpawned();
        Deliver(pxPoint, KELTO_MSG_SPAWN, SpawnPayload(uBlueprint, uBlueprint ? TYPE_HASH : 0, 999, bIgnore));
        return pxPoint->GetTotalSpawned() == iBefore + 1;
    }
};

TEST_F(SpawnPointTest, QuotasRefuseAndTheEventsFollowTheQuotaAndTheLastDeath)
{
    Kelto_TestAssertCapture xCapture;
    Point* pxPoint = MakePoint();
    // The in-play limit is below the total limit, so the third plain request fails on the first
    // and the fourth object on the second.
    pxPoint->SetMaxInPlay(2);
    pxPoint->SetMaxToSpawn(3);
    ASSERT_TRUE(Spawn(pxPoint));
    ASSERT_TRUE(Spawn(pxPoint));
    EXPECT_FALSE(Spawn(pxPoint));
    EXPECT_TRUE(xCapture.Has("HandleMessage - reached spawn quota - will not spawn"));
    // Ignoring the in-play quota spawns the third; the total quota then refuses even that.
    EXPECT_TRUE(Spawn(pxPoint, BP_SOLDIER, true));
    EXPECT_FALSE(Spawn(pxPoint, BP_SOLDIER, true));
    // One 223 for each object spawned. The third reaches the total quota, and its 250 comes before
    // its own 223; the refused requests raise nothing.
    EXPECT_EQ(EventsOf(POINT_GUID), (std::vector<u16>{223, 223, 250, 223}));
    EXPECT_EQ(pxPoint->GetInPlayCount(), 3);

    // Spawned objects start at the point, numbered from the first game-created GUID.
    const u32 uFirst = pxPoint->GetInPlayGuid(0);
    EXPECT_GE(uFirst, GAME_CREATED_FIRST);
    EXPECT_EQ(Object(uFirst)->GetPosition(), Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    // Three are in play, so index 3 is past the end and answers 999 instead of reading beyond the
    // list.
    EXPECT_EQ(pxPoint->GetInPlayGuid(3), 999u);

    Fired().clear();
    // The GUIDs are copied first because each kill takes an entry out of the in-play list and the
    // indices would no longer fit.
    const std::vector<u32> auGuids = {pxPoint->GetInPlayGuid(0), pxPoint->GetInPlayGuid(1), pxPoint->GetInPlayGuid(2)};
    Object(auGuids[0])->Kill();
    Object(auGuids[1])->Kill();
    EXPECT_EQ(EventsOf(POINT_GUID), (std::vector<u16>{3, 3}));
    Object(auGuids[2])->Kill();
    // 120 needs both the total quota reached and nothing left in play, so it waits for the third
    // death.
    EXPECT_EQ(EventsOf(POINT_GUID), (std::vector<u16>{3, 3, 3, 120}));
    EXPECT_NE(pxPoint->GetSpawnPointFlags() & Point::FLAG_EXHAUSTED, 0u);
    EXPECT_EQ(pxPoint->GetInPlayCount(), 0);
    // The dead leave the spawned-object registry; their later destruction tells nobody.
    Fired().clear();
    Destroy(auGuids[0]);
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(Point::GetSpawnedObjectList().GetNumEntries(), 0u);

    // Resetting the counter returns to counting: the quota flags clear, in-play stays.
    Deliver(pxPoint, KELTO_MSG_SPAWNER_RESET_SPAWN_COUNTER, {});
    // Both flags have to go along with the count, as the point would otherwise still look finished
    // with a total of 0.
    EXPECT_EQ(pxPoint->GetTotalSpawned(), 0);
    EXPECT_EQ(pxPoint->GetSpawnPointFlags() & (Point::FLAG_EXHAUSTED | Point::FLAG_QUOTA_REACHED), 0u);
}

TEST_F(SpawnPointTest, SetMaxMessagesAbsoluteAndRelative)
{
    Point* pxPoint = MakePoint();
    // Max To Spawn -1 by message: unlimited, 250 never comes.
    Deliver(pxPoint, KELTO_MSG_SPAWNER_SET_MAX_TO_SPAWN, SetMaxPayload(false, -1));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Spawn(pxPoint));
    EXPECT_EQ(EventsOf(POINT_GUID), (std::vector<u16>{223, 223, 223, 223}));
    // Relative +5 starts from the stored -1.
    Point* pxOther = MakePoint(POINT_GUID + 1);
    Deliver(pxOther, KELTO_MSG_SPAWNER_SET_MAX_TO_SPAWN, SetMaxPayload(true, 5));
    // The sum is -1 + 5 = 4, so the unlimited marker is treated as a plain number here.
    EXPECT_EQ(pxOther->GetMaxToSpawn(), 4);
    // Lowering the total below what was spawned raises 250 at once, and 120 when nothing is in play.
    Fired().clear();
    // Four were spawned and all four still live. The new limit of 2 is therefore already passed
    // and raises 250, but 120 has to wait.
    Deliver(pxPoint, KELTO_MSG_SPAWNER_SET_MAX_TO_SPAWN, SetMaxPayload(false, 2));
    EXPECT_EQ(EventsOf(POINT_GUID), (std::vector<u16>{250}));

    // A relative change is held between 1 and 9999: -1 - 5 = -6 becomes 1, and 5 + 20000 = 20005
    // becomes 9999. An absolute value is stored as given, even 20000 or -3.
    const struct
    {
        s32 iStart;
        bool bRelative;
        s32 iValue;
        s32 iExpected;
    } axCases[] = {{-1, true, -5, 1}, {5, true, 20000, 9999}, {5, false, 20000, 20000}, {5, false, -3, -3}};
    for (const auto& x : axCases)
    {
        pxOther->SetMaxInPlay(x.iStart);
        Deliver(pxOther, KELTO_MSG_SPAWNER_SET_MAX_IN_PLAY, SetMaxPayload(x.bRelative, x.iValue));
        EXPECT_EQ(pxOther->GetMaxInPlay(), x.iExpected) << x.iStart << " " << x.iValue;
    }
}

TEST_F(SpawnPointTest, RequestedBlueprintMustBeATypeOrDescendOfOne)
{
    Kelto_TestAssertCapture xCapture;
    Point* pxPoint = MakePoint();
    // With one type listed, BP_OTHER is refused, while BP_CHILD passes as a descendant of
    // BP_SOLDIER.
    SetTypes(pxPoint, {BP_SOLDIER});
    EXPECT_FALSE(Spawn(pxPoint, BP_OTHER));
    EXPECT_TRUE(xCapture.Has("requested blueprint does not match the blueprints on the SpawnPoint"));
    EXPECT_TRUE(Spawn(pxPoint, BP_CHILD));
    EXPECT_TRUE(Spawn(pxPoint, BP_SOLDIER));
    // No types: anything goes; no types and no blueprint: nothing.
    Point* pxOpen = MakePoint(POINT_GUID + 1);
    EXPECT_TRUE(Spawn(pxOpen, BP_OTHER));
    xCapture.Clear();
    EXPECT_FALSE(Spawn(pxOpen, 0));
    EXPECT_TRUE(xCapture.Has("no blueprint set and SpawnPoint has no Types to Spawn"));
}

TEST_F(SpawnPointTest, TypeSchemesPickByWeightOrInTurn)
{
    Kelto_TestAssertCapture xCapture;
    Point* pxZero = MakePoint();
    // With all weights zero there is nothing to pick. Several attempts are made because the pick
    // is by chance and one refusal would prove little.
    SetTypes(pxZero, {BP_SOLDIER, BP_OTHER}, {0.0f, 0.0f});
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Spawn(pxZero, 0));

    Point* pxSequential = MakePoint(POINT_GUID + 1);
    SetTypes(pxSequential, {BP_SOLDIER, BP_OTHER, BP_CHILD});
    pxSequential->SetSpawnTypeScheme(Kelto_SpawnTypeSchemeFunctor::SCHEME_SEQUENTIAL);
    std::vector<u32> auSpawned;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(Spawn(pxSequential, 0));
        // Nothing dies in this loop, so the in-play index i is also the order of spawning.
        auSpawned.push_back(Object(pxSequential->GetInPlayGuid(i))->GetBlueprintHash());
    }
    // The fourth spawn wraps round to the first type.
    EXPECT_EQ(auSpawned, (std::vector<u32>{BP_SOLDIER, BP_OTHER, BP_CHILD, BP_SOLDIER}));

    // A scheme ID outside 0-2 is reported and spawns nothing.
    Point* pxBad = MakePoint(POINT_GUID + 2);
    SetTypes(pxBad, {BP_SOLDIER});
    // The setter takes any ID; the fault is reported when a spawn needs the functor.
    pxBad->SetSpawnTypeScheme(7);
    EXPECT_FALSE(Spawn(pxBad, 0));
    EXPECT_TRUE(xCapture.Has("Unable to Create SpawnTypeScheme Functor"));
}

TEST_F(SpawnPointTest, UnspawnableBlueprintsCountNothing)
{
    Kelto_TestAssertCapture xCapture;
    Point* pxPoint = MakePoint();
    EXPECT_FALSE(Spawn(pxPoint, BP_NO_CLASS));
    EXPECT_TRUE(xCapture.Has("has no Registry Classification parameter set on it"));
    // A class that is no physical object: created, marked for destruction, not counted.
    const u32 uNext = Kelto_Entity_System::GenerateGameCreatedGuid() + 1;
    EXPECT_FALSE(Spawn(pxPoint, BP_NODE));
    EXPECT_TRUE(xCapture.Has("You should not spawn anything that is not a PhysicalObject"));
    // This lookup still finds an entity that is marked for destruction, which makes the mark
    // itself visible.
    Kelto_Entity_Server* pxNode = Kelto_Entity_System::FindServerEntity(uNext, false);
    ASSERT_NE(pxNode, nullptr);
    EXPECT_TRUE(pxNode->IsMarkedForDestruction());
    EXPECT_EQ(pxPoint->GetInPlayCount(), 0);
    EXPECT_TRUE(EventsOf(POINT_GUID).empty());
}

TEST_F(SpawnPointTest, DestroySpawnedLowersInPlayWithoutTheDeathEvent)
{
    Point* pxPoint = MakePoint();
    ASSERT_TRUE(Spawn(pxPoint));
    ASSERT_TRUE(Spawn(pxPoint));
    Fired().clear();
    Deliver(pxPoint, KELTO_MSG_SPAWNER_DESTROY_SPAWNED, {});
    // The message only requests the destruction. The in-play count falls when the deletions are
    // processed.
    Kelto_Entity_System::ProcessDeletions();
    EXPECT_EQ(pxPoint->GetInPlayCount(), 0);
    EXPECT_TRUE(EventsOf(POINT_GUID).empty());
    EXPECT_EQ(Point::GetSpawnedObjectList().GetNumEntries(), 0u);
}

TEST_F(SpawnPointTest, DestroySpawnedWithoutAMessageToSpareLeavesThemInPlay)
{
    Point* pxPoint = MakePoint();
    ASSERT_TRUE(Spawn(pxPoint));
    ASSERT_TRUE(Spawn(pxPoint));
    Kelto_TestAssertCapture xCapture;
    // The request counts as handled even though no destroy message could be sent. What matters is
    // that the objects stay listed, so that a later request can still reach them.
    EXPECT_TRUE(DeliverWithThePoolExhausted(pxPoint, KELTO_MSG_SPAWNER_DESTROY_SPAWNED));
    EXPECT_TRUE(xCapture.Has("failed to allocate network message"));
    Kelto_Entity_System::ProcessDeletions();
    EXPECT_EQ(pxPoint->GetInPlayCount(), 2);
    // With messages to spare it destroys them.
    Deliver(pxPoint, KELTO_MSG_SPAWNER_DESTROY_SPAWNED, {});
    Kelto_Entity_System::ProcessDeletions();
    EXPECT_EQ(pxPoint->GetInPlayCount(), 0);
}

TEST_F(SpawnPointTest, InactivePointRefusesAndLeavesItsFlagsAlone)
{
    Kelto_TestAssertCapture xCapture;
    Point* pxPoint = MakePoint();
    // With a quota of 1 the first spawn already reaches it, so an active point would raise 3 and
    // 120 on the death below.
    pxPoint->SetMaxToSpawn(1);
    ASSERT_TRUE(Spawn(pxPoint));
    pxPoint->SetActive(false);
    EXPECT_FALSE(Spawn(pxPoint));
    EXPECT_TRUE(xCapture.Has("HandleMessage - we are currently inactive"));
    Fired().clear();
    Object(pxPoint->GetInPlayGuid(0))->Kill();
    // The count is kept up to date even while the point is inactive; just the events and the
    // exhausted flag are held back.
    EXPECT_EQ(pxPoint->GetInPlayCount(), 0);
    EXPECT_TRUE(EventsOf(POINT_GUID).empty());
    EXPECT_EQ(pxPoint->GetSpawnPointFlags() & Point::FLAG_EXHAUSTED, 0u);
}

TEST_F(SpawnPointTest, InPlayCapacityIsTheNextMultipleOfFourAbove)
{
    Point* pxPoint = MakePoint();
    // A positive count is rounded down to a multiple of four and four is added: 3 gives 0 + 4, 4
    // gives 4 + 4 and 9 gives 8 + 4. An exact multiple therefore gains spare room, and 0 stays 0
    // with no storage.
    const struct
    {
        s32 iCount;
        s32 iCapacity;
    } axCases[] = {{3, 4}, {4, 8}, {1, 4}, {9, 12}, {0, 0}};
    for (const auto& x : axCases)
    {
        pxPoint->SetInPlayCapacity(x.iCount);
        EXPECT_EQ(pxPoint->GetInPlayCapacity(), x.iCapacity) << x.iCount;
    }
}

TEST_F(SpawnPointTest, SpawnTransformComesFromTheGameSceneNodeOnlyWithBit4)
{
    const u32 NODE_GUID = 5210;
    Kelto_ServerNode_GS2Node* pxNode = new Kelto_ServerNode_GS2Node(NODE_GUID);
    pxNode->SetPosition(Kelto_Vector_3(50.0f, 0.0f, 7.0f));
    // An oriented node that is not a game scene node. Its GUID is valid, but its position must not
    // be used.
    Kelto_ServerNode_OrientedNode* pxPlain = new Kelto_ServerNode_OrientedNode(NODE_GUID + 1);
    pxPlain->SetPosition(Kelto_Vector_3(-50.0f, 0.0f, 0.0f));
    // The first case has both the flag and a scene node and moves the object there. The other
    // three fall back to the point's own position: no flag, a node of the wrong class, and a GUID
    // that names no such node.
    const struct
    {
        u32 uFlags;
        u32 uNode;
        Kelto_Vector_3 xExpected;
    } axCases[] = {{Point::FLAG_TELEPORT_TO_GS2_NODE, NODE_GUID, Kelto_Vector_3(50.0f, 0.0f, 7.0f)},
                   {0, NODE_GUID, Kelto_Vector_3(1.0f, 2.0f, 3.0f)},
                   {Point::FLAG_TELEPORT_TO_GS2_NODE, NODE_GUID + 1, Kelto_Vector_3(1.0f, 2.0f, 3.0f)},
                   {Point::FLAG_TELEPORT_TO_GS2_NODE, 999, Kelto_Vector_3(1.0f, 2.0f, 3.0f)}};
    u32 uGuid = POINT_GUID;
    for (const auto& x : axCases)
    {
        Point* pxPoint = MakePoint(uGuid++);
        pxPoint->SetSpawnPointFlags(x.uFlags);
        pxPoint->SetGS2NodeGuid(x.uNode);
        ASSERT_TRUE(Spawn(pxPoint));
        EXPECT_EQ(Object(pxPoint->GetInPlayGuid(0))->GetPosition(), x.xExpected) << x.uFlags << " " << x.uNode;
    }
}

// An oriented-node part, then the spawn point's body of the given version.
void WriteNodePart(Kelto_Chunk_Stream& xOut)
{
    // A throwaway node writes its own part, so the chunks built by hand follow the node's current
    // format.
    Kelto_ServerNode_OrientedNode xNode(5299);
    xNode.WriteToChunkStream(xOut);
}

TEST_F(SpawnPointTest, ChunkRoundTripsAndVersionZeroTakesTheDefaults)
{
    Point* pxPoint = MakePoint();
    SetTypes(pxPoint, {BP_SOLDIER, BP_OTHER}, {2.0f, 0.5f});
    // Set on the second type, so a reader that lost its place after the first entry would be
    // noticed.
    pxPoint->GetSpawnType(1)->m_uBehaviourTreeHash = 0xBEEF;
    pxPoint->SetMaxInPlay(4);
    pxPoint->SetMaxToSpawn(9);
    pxPoint->SetSpawnTypeScheme(2);
    pxPoint->SetSpawnPointFlags(0x13);
    // One object is put in play before saving, so the list of in-play GUIDs is not empty in the
    // chunk. The request names no blueprint, so the point's own types supply it.
    ASSERT_TRUE(Spawn(pxPoint, 0));
    Kelto_Chunk_Memory_Stream xOut(1024, true);
    pxPoint->WriteToChunkStream(xOut);

    Point xRead(5290);
    // The input is cut to the bytes written, so equal positions afterwards mean that the reader
    // took exactly what the writer produced.
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    xRead.ReadFromChunkStream(xIn);
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(xRead.GetMaxInPlay(), 4);
    EXPECT_EQ(xRead.GetMaxToSpawn(), 9);
    EXPECT_EQ(xRead.GetSpawnTypeScheme(), 2);
    EXPECT_EQ(xRead.GetSpawnPointFlags(), 0x13u);
    ASSERT_EQ(xRead.GetNumSpawnTypes(), 2u);
    EXPECT_EQ(xRead.GetSpawnType(1)->m_fWeight, 0.5f);
    EXPECT_EQ(xRead.GetSpawnType(1)->m_uBehaviourTreeHash, 0xBEEFu);
    EXPECT_EQ(xRead.GetInPlayCount(), 1);
    EXPECT_EQ(xRead.GetInPlayGuid(0), pxPoint->GetInPlayGuid(0));

    // Version 0: inline types, weight 1, scheme 0 and the teleport bit forced on.
    Kelto_Chunk_Memory_Stream xOld(256, true);
    xOld << u32(0);
    WriteNodePart(xOld);
    // Each type is stored here as two words, blueprint and type hash, without a weight.
    xOld << u32(0x01) << s32(5) << s32(2) << 1.0f << 0.0f << u32(1) << BP_SOLDIER << TYPE_HASH << u32(999) << s32(0)
         << s32(0) << s32(0);
    Point xZero(5291);
    Kelto_Chunk_Memory_Stream xOldIn(xOld.GetPosition(), (const void*)xOld.GetBuffer());
    xZero.ReadFromChunkStream(xOldIn);
    EXPECT_EQ(xOldIn.GetPosition(), xOld.GetPosition());
    // The stored 0x01 with the teleport bit 0x10 added gives 0x11.
    EXPECT_EQ(xZero.GetSpawnPointFlags(), 0x11u);
    ASSERT_EQ(xZero.GetNumSpawnTypes(), 1u);
    EXPECT_EQ(xZero.GetSpawnType(0)->m_fWeight, 1.0f);
    EXPECT_EQ(xZero.GetSpawnType(0)->m_uBlueprintHash, BP_SOLDIER);
    EXPECT_EQ(xZero.GetSpawnTypeScheme(), 0);
}

TEST_F(SpawnPointTest, CountsBeyondTheChunkAreRefused)
{
    Kelto_TestAssertCapture xCapture;
    // 0x40000000 entries of any size that is a multiple of four bytes come to 0 in 32-bit
    // arithmetic, so a size check that multiplied would let them through. The negative count must
    // also end as an empty list, but no report is asked for.
    const struct
    {
        u32 uTypes;
        s32 iInPlay;
        const char* szReport;
    } axCases[] = {{0x40000000u, 0, "spawn types exceed"}, {0, 0x7FFFFFFF, "in-play GUIDs exceed"}, {0, -4, nullptr}};
    u32 uGuid = 5280;
    for (const auto& x : axCases)
    {
        Kelto_Chunk_Memory_Stream xOut(256, true);
        xOut << u32(4);
        WriteNodePart(xOut);
        xOut << u32(0x10) << s32(-1) << s32(-1) << 1.0f << 0.0f << x.uTypes << u32(999) << s32(0) << x.iInPlay << s32(0);
        Point xRead(uGuid++);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        // Cleared for each case, so a report from the previous one cannot satisfy this one.
        xCapture.Clear();
        xRead.ReadFromChunkStream(xIn);
        EXPECT_EQ(xRead.GetNumSpawnTypes(), 0u);
        EXPECT_EQ(xRead.GetInPlayCount(), 0);
        if (x.szReport)
        {
            EXPECT_TRUE(xCapture.Has(x.szReport)) << x.szReport;
        }
    }
}

TEST_F(SpawnPointTest, PropertiesAnswerTheCounts)
{
    Point* pxPoint = MakePoint();
    ASSERT_TRUE(Spawn(pxPoint));
    Kelto_Any_Type xValue;
    ASSERT_TRUE(pxPoint->GetProperty(Point::PROPERTY_NUM_IN_PLAY, xValue, Kelto_Any_Type()));
    s32 iValue = 0;
    // GetValue fills iValue and answers whether the stored type fits, so the count is known to be
    // held as an s32.
    EXPECT_TRUE(xValue.GetValue(iValue));
    EXPECT_EQ(iValue, 1);
    ASSERT_TRUE(pxPoint->GetProperty(Point::PROPERTY_TOTAL_NUM_SPAWNED, xValue, Kelto_Any_Type()));
    EXPECT_TRUE(xValue.GetValue(iValue));
    EXPECT_EQ(iValue, 1);
}
} // namespace

namespace
{
TEST_F(SpawnPointTest, LevelTeardownRaisesNoEventsAndEmptiesTheSpawnedRegistry)
{
    Point* pxPoint = MakePoint();
    // The quota equals the number spawned, so the point is one step from raising 120 when its last
    // object goes. Tearing down the level must not set that off.
    pxPoint->SetMaxToSpawn(2);
    ASSERT_TRUE(Spawn(pxPoint));
    ASSERT_TRUE(Spawn(pxPoint));
    Fired().clear();
    Kelto_Entity_System::DestroyAllEntities();
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(Point::GetSpawnedObjectList().GetNumEntries(), 0u);
    EXPECT_EQ(Point::GetList().GetNumEntries(), 0u);
}
} // namespace
