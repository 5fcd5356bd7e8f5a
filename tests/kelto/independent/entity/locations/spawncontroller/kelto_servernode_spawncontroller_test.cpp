/*
 * Runs a spawn controller frame by frame and by messages, and checks when it spawns, at which
 * point and with which events. A controller holds links to spawn points by GUID; on an update it
 * first needs a free place and an expired timer, then scores the links, lets a scheme pick one and
 * spawns there. Requests that meet a full quota wait in a queue for their point. Frame must
 * advance the time before Update, since both the controller's timer and the points' own interval
 * depend on it. The later tests call the scoring and the pick schemes directly, without spawning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/locations/spawncontroller/kelto_servernode_spawncontroller.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/entity/locations/kelto_spawner_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_spawner_test;

namespace
{
typedef Kelto_ServerNode_SpawnPoint Point;
typedef Kelto_ServerNode_SpawnController Controller;
const u32 CONTROLLER_GUID = 5230;
const u32 POINT_A = 5231;
const u32 POINT_B = 5232;
const u32 POINT_C = 5233;
const u32 TARGET_GUID = 5240;

// A controller whose target player the test chooses.
class TargetedController : public Controller
{
public:
    explicit TargetedController(u32 uGuid) : Controller(uGuid) {}
    // Looks the GUID up on each call, so a test can create the target late or switch it by
    // changing m_uTargetGuid. The initial 999 finds nothing, which means no target.
    Kelto_ServerEntity_PhysicalObject* FindSpawnTarget() override
    {
        return Kelto_ServerEntity_PhysicalObject::FindByGUID(m_uTargetGuid);
    }
    u32 m_uTargetGuid = 999;
};

class SpawnControllerTest : public SpawnerFixture
{
protected:
    void TearDown() override
    {
        // One test loads static geometry into the shared physics environment; it is dropped here
        // so that it cannot hide points in the next test.
        Kelto_Physics_Environment::Reset();
        SpawnerFixture::TearDown();
    }
    Point* MakePoint(u32 uGuid, const Kelto_Vector_3& xPosition)
    {
        Point* pxPoint = new Point(uGuid);
        BindEvents(pxPoint);
        pxPoint->SetPosition(xPosition);
        return pxPoint;
    }
    // Builds the one controller of a test under a fixed GUID, with a single spawn type. The links
    // hold GUIDs, so the points may be created before or after it, or not at all. Links without a
    // given weight get 1.
    TargetedController* MakeController(const std::vector<u32>& auPoints, const std::vector<f32>& afWeights = {})
    {
        TargetedController* pxController = new TargetedController(CONTROLLER_GUID);
        BindEvents(pxController);
        std::vector<Kelto_SpawnPointLink> axLinks(auPoints.size());
        for (u32 u = 0; u < auPoints.size(); ++u)
        {
            axLinks[u].m_uSpawnPointGuid = auPoints[u];
            axLinks[u].m_fWeight = u < afWeights.size() ? afWeights[u] : 1.0f;
        }
        pxController->SetSpawnPointLinks(axLinks.data(), (u32)axLinks.size());
        pxController->SetNumSpawnTypes(1);
        pxController->GetSpawnType(0)->m_uBlueprintHash = BP_SOLDIER;
        pxController->GetSpawnType(0)->m_uBlueprintTypeHash = TYPE_HASH;
        return pxController;
    }
    // The target player: a physical object at the origin looking down +z.
    Kelto_ServerEntity_PhysicalObject* MakeTarget()
    {
        Kelto_Entity_Server* pxEntity = Kelto_ServerEntity_PhysicalObject::Create(TARGET_GUID);
        // Create answers the base entity type, so the object is looked up again to get a pointer
        // of its own class.
        Kelto_ServerEntity_PhysicalObject* pxTarget = Kelto_ServerEntity_PhysicalObject::FindByGUID(pxEntity->GetGuid());
        pxTarget->Teleport(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3, false);
        return pxTarget;
    }
    // Frames of the given length with the controller's update, until the count of spawns is reached.
    void RunUntilSpawned(Controller* pxController, s32 iTotal, f64 dFrame = 0.25, int iMaxFrames = 200)
    {
        for (int i = 0; i < iMaxFrames && pxController->GetTotalSpawned() < iTotal; ++i)
        {
            Frame(dFrame);
            pxController->Update();
        }
    }
};

TEST_F(SpawnControllerTest, DefaultsSpawnSixWithNumberedEventsThenExhaust)
{
    MakePoint(POINT_A, Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    MakePoint(POINT_B, Kelto_Vector_3(0.0f, 0.0f, 20.0f));
    // The limits are left at their defaults of 3 in play and 6 in total, which the steps below run
    // into one after the other.
    Controller* pxController = MakeController({POINT_A, POINT_B});
    // The points' own second between spawns has not passed: nothing yet.
    Frame(0.5);
    pxController->Update();
    EXPECT_EQ(pxController->GetTotalSpawned(), 0);
    RunUntilSpawned(pxController, 3);
    EXPECT_EQ(pxController->GetInPlayCount(), 3);
    // At 3 of 3 nothing more comes.
    for (int i = 0; i < 20; ++i)
    {
        // Twenty frames make five more seconds, far beyond the time one spawn needs, so the
        // in-play quota is what holds the controller back.
        Frame(0.25);
        pxController->Update();
    }
    EXPECT_EQ(pxController->GetTotalSpawned(), 3);
    for (s32 iNext = 4; iNext <= 6; ++iNext)
    {
        // Each death frees one place, and index 0 is always the oldest one left because the list
        // closes up.
        Object(pxController->GetInPlayGuid(0))->Kill();
        RunUntilSpawned(pxController, iNext);
        ASSERT_EQ(pxController->GetTotalSpawned(), iNext);
    }
    while (pxController->GetInPlayCount() > 0)
        Object(pxController->GetInPlayGuid(0))->Kill();
    const std::vector<u16> ausEvents = EventsOf(CONTROLLER_GUID);
    // Spawn number n raises 120 + n, so six spawns give 121 to 126. The filter leaves out the
    // other events mixed in between.
    std::vector<u16> ausNumbered;
    for (u16 us : ausEvents)
        if (us >= 121 && us <= 126)
            ausNumbered.push_back(us);
    EXPECT_EQ(ausNumbered, (std::vector<u16>{121, 122, 123, 124, 125, 126}));
    // 250 with the sixth spawn, before its 223; 120 after the last death.
    const std::vector<u16> ausSixth = {126, 250, 223};
    // The search wants the three events directly after one another, so nothing may come between
    // them.
    EXPECT_NE(std::search(ausEvents.begin(), ausEvents.end(), ausSixth.begin(), ausSixth.end()), ausEvents.end());
    // The last death: 3, exhausted, then its numbered death event.
    ASSERT_GE(ausEvents.size(), 3u);
    // Death number n raises 250 + n, which makes the sixth 256.
    EXPECT_EQ(std::vector<u16>(ausEvents.end() - 3, ausEvents.end()), (std::vector<u16>{3, 120, 256}));
    // The earlier moments with nothing left to spawn or nothing in play must not raise it a second
    // time.
    EXPECT_EQ(std::count(ausEvents.begin(), ausEvents.end(), u16(120)), 1);
    EXPECT_NE(pxController->GetControllerFlags() & Controller::FLAG_EXHAUSTED, 0u);
}

TEST_F(SpawnControllerTest, DestroySpawnedWithoutAMessageToSpareLeavesThemInPlay)
{
    MakePoint(POINT_A, Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    Controller* pxController = MakeController({POINT_A});
    RunUntilSpawned(pxController, 1);
    ASSERT_EQ(pxController->GetInPlayCount(), 1);
    Kelto_TestAssertCapture xCapture;
    // Handled is answered even though the destroy message could not be allocated, so the object
    // must stay in the list for the second request.
    EXPECT_TRUE(DeliverWithThePoolExhausted(pxController, KELTO_MSG_SPAWNER_DESTROY_SPAWNED));
    EXPECT_TRUE(xCapture.Has("failed to allocate network message"));
    Kelto_Entity_System::ProcessDeletions();
    EXPECT_EQ(pxController->GetInPlayCount(), 1);
    Deliver(pxController, KELTO_MSG_SPAWNER_DESTROY_SPAWNED, {});
    Kelto_Entity_System::ProcessDeletions();
    EXPECT_EQ(pxController->GetInPlayCount(), 0);
}

TEST_F(SpawnControllerTest, TwoSpawnsPerUpdateNeedTwoFreePlacesAndUseTwoPoints)
{
    MakePoint(POINT_A, Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    MakePoint(POINT_B, Kelto_Vector_3(0.0f, 0.0f, 20.0f));
    Controller* pxController = MakeController({POINT_A, POINT_B});
    // An update spawns when there is room for the whole number asked for, here two at a time.
    pxController->SetSpawnsPerUpdate(2);
    // No limit on the total, so the in-play limit of 3 is the one thing that can stop the later
    // frames.
    pxController->SetMaxToSpawn(-1);
    // The loop asks for one, but a single update delivers both.
    RunUntilSpawned(pxController, 1);
    ASSERT_EQ(pxController->GetTotalSpawned(), 2);
    const Kelto_Vector_3 xFirst = Object(pxController->GetInPlayGuid(0))->GetPosition();
    const Kelto_Vector_3 xSecond = Object(pxController->GetInPlayGuid(1))->GetPosition();
    // A point is not free again within the same update, so the second object has to use the other
    // one.
    EXPECT_NE(xFirst, xSecond);
    // One free place of 3: never ready.
    for (int i = 0; i < 20; ++i)
    {
        Frame(0.25);
        pxController->Update();
    }
    EXPECT_EQ(pxController->GetTotalSpawned(), 2);
}

TEST_F(SpawnControllerTest, BlockedRequestIsQueuedForItsPointAndAnOccupiedPointFails)
{
    Kelto_TestAssertCapture xCapture;
    MakePoint(POINT_A, Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    Point* pxB = MakePoint(POINT_B, Kelto_Vector_3(0.0f, 0.0f, 20.0f));
    Controller* pxController = MakeController({POINT_A});
    pxController->SetMaxToSpawn(-1);
    // Three requests for the same point succeed with no frame between them, so a request by
    // message does not wait for the point's interval.
    for (int i = 0; i < 3; ++i)
        Deliver(pxController, KELTO_MSG_SPAWN, SpawnPayload(BP_SOLDIER, TYPE_HASH, POINT_A));
    ASSERT_EQ(pxController->GetInPlayCount(), 3);
    // Point B is not among the controller's links, yet it can be named in a request. All three
    // places are taken, so the request is queued together with its point.
    Deliver(pxController, KELTO_MSG_SPAWN, SpawnPayload(BP_SOLDIER, TYPE_HASH, POINT_B));
    EXPECT_EQ(pxController->GetNumPendingSpawns(), 1u);
    EXPECT_EQ(pxController->GetTotalSpawned(), 3);
    // The ignore flag spawns at once past the in-play quota.
    Deliver(pxController, KELTO_MSG_SPAWN, SpawnPayload(BP_SOLDIER, TYPE_HASH, POINT_A, true));
    EXPECT_EQ(pxController->GetInPlayCount(), 4);

    // Four are in play against a limit of 3. One death would still leave the quota full, so two
    // are needed to let the queued request through.
    Object(pxController->GetInPlayGuid(0))->Kill();
    Object(pxController->GetInPlayGuid(0))->Kill();
    Frame(0.1);
    // A timer of 0 lets the very next update spawn, whatever time was drawn before.
    pxController->SetSpawnTimer(0.0f);
    pxController->Update();
    EXPECT_EQ(pxController->GetNumPendingSpawns(), 0u);
    // The newest object is last in the list. It must stand at B, as asked, and not at the linked
    // point A. The qualified call on pxB reads the position kept by the node class itself.
    EXPECT_EQ(Object(pxController->GetInPlayGuid(pxController->GetInPlayCount() - 1))->GetPosition(),
              pxB->Kelto_ServerEntity_Node::GetPosition());

    // A named point that is not free: neither spawned nor queued.
    pxB->SetOccupied(true);
    const s32 iBefore = pxController->GetTotalSpawned();
    // The ignore flag rules out the quota as the reason for the refusal, which leaves the occupied
    // point.
    Deliver(pxController, KELTO_MSG_SPAWN, SpawnPayload(BP_SOLDIER, TYPE_HASH, POINT_B, true));
    EXPECT_EQ(pxController->GetTotalSpawned(), iBefore);
    EXPECT_EQ(pxController->GetNumPendingSpawns(), 0u);
}

TEST_F(SpawnControllerTest, QueuedRequestWhosePointWasDestroyedIsDroppedWithAReport)
{
    Kelto_TestAssertCapture xCapture;
    MakePoint(POINT_A, Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    Point* pxB = MakePoint(POINT_B, Kelto_Vector_3(0.0f, 0.0f, 20.0f));
    Controller* pxController = MakeController({POINT_A});
    // A limit of 1 makes the second request wait at once.
    pxController->SetMaxInPlay(1);
    Deliver(pxController, KELTO_MSG_SPAWN, SpawnPayload(BP_SOLDIER, TYPE_HASH, POINT_A));
    Deliver(pxController, KELTO_MSG_SPAWN, SpawnPayload(BP_SOLDIER, TYPE_HASH, POINT_B));
    ASSERT_EQ(pxController->GetNumPendingSpawns(), 1u);
    // The queue is left with the GUID of a point that is gone. The update has to look it up again
    // and must not rely on an earlier pointer.
    delete pxB;
    // Without a free place the queue would not be looked at and the report would never come.
    Object(pxController->GetInPlayGuid(0))->Kill();
    pxController->SetSpawnTimer(0.0f);
    Frame(0.1);
    pxController->Update();
    EXPECT_EQ(pxController->GetNumPendingSpawns(), 0u);
    EXPECT_TRUE(xCapture.Has("no longer exists"));
    // The dropped request is not made good by an ordinary spawn in the same update.
    EXPECT_EQ(pxController->GetTotalSpawned(), 1);
}

TEST_F(SpawnControllerTest, DeathsRaiseNumberedEventsAndDestructionOnlyShiftsThem)
{
    MakePoint(POINT_A, Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    Controller* pxController = MakeController({POINT_A});
    for (int i = 0; i < 3; ++i)
        Deliver(pxController, KELTO_MSG_SPAWN, SpawnPayload(BP_SOLDIER, TYPE_HASH, POINT_A));
    // Copied before the first kill, because the in-play indices move as objects leave.
    const std::vector<u32> auGuids = {pxController->GetInPlayGuid(0), pxController->GetInPlayGuid(1),
                                      pxController->GetInPlayGuid(2)};
    Fired().clear();
    Object(auGuids[0])->Kill();
    Destroy(auGuids[1]);
    Object(auGuids[2])->Kill();
    // The number is the count of objects out of play. The first death is 1 and gives 251; the
    // destroyed object takes number 2 without an event, so the next death is 3 and gives 253.
    EXPECT_EQ(EventsOf(CONTROLLER_GUID), (std::vector<u16>{3, 251, 3, 253}));
    EXPECT_EQ(pxController->GetOutOfPlayCount(), 3);
}

TEST_F(SpawnControllerTest, ManualControllerRefusesSetMaxInPlayButThePropertySetsIt)
{
    Kelto_TestAssertCapture xCapture;
    Controller* pxController = MakeController({POINT_A});
    pxController->SetControllerFlags(Controller::FLAG_MANUAL);
    Deliver(pxController, KELTO_MSG_SPAWNER_SET_MAX_IN_PLAY, SetMaxPayload(false, 7));
    EXPECT_EQ(pxController->GetMaxInPlay(), 3);
    EXPECT_TRUE(xCapture.Has("cannot handle a 'set max in play' message when in manual mode"));
    // The manual mode blocks the message but not the property, so this is how the limit can still
    // be changed.
    EXPECT_TRUE(pxController->SetProperty(Controller::PROPERTY_MAX_IN_PLAY, Kelto_Any_Type(s32(7))));
    EXPECT_EQ(pxController->GetMaxInPlay(), 7);
    // A value that is no integer is taken and changes nothing.
    EXPECT_TRUE(pxController->SetProperty(Controller::PROPERTY_MAX_IN_PLAY, Kelto_Any_Type(2.5f)));
    EXPECT_EQ(pxController->GetMaxInPlay(), 7);
}

// A controller chunk of the given version with a stored timer and time span.
std::vector<u8> ControllerChunkServernodeSpawncontroller(u32 uVersion, f32 fTimer, f32 fMin, f32 fMax)
{
    Kelto_Chunk_Memory_Stream xOut(512, true);
    xOut << uVersion;
    Kelto_ServerEntity_Node xNode(5298);
    xNode.WriteToChunkStream(xOut);
    // In order: most in play, most to spawn, spawns per update, the time span and the number of
    // spawn types.
    xOut << s32(3) << s32(6) << s32(1) << fMin << fMax << u32(1);
    // From version 3 on, a type entry has one more word on each side of the blueprint, type hash
    // and weight, five words instead of three.
    if (uVersion >= 3)
        xOut << u32(1) << BP_SOLDIER << TYPE_HASH << 1.0f << u32(0);
    else
        xOut << BP_SOLDIER << TYPE_HASH << 1.0f;
    // The type scheme comes first, then the link count with three words for each link, then the
    // point scheme. The timer is written for every version, even where the reader discards it.
    xOut << s32(2) << u32(2) << POINT_A << 1.0f << 0.0f << POINT_B << 3.0f << 0.0f << s32(1) << 100.0f << 1.0f << u32(0)
         << fTimer;
    // The in-play count and the total spawned. No GUIDs follow, as the count is 0.
    if (uVersion >= 1)
        xOut << s32(0) << s32(4);
    if (uVersion >= 6)
        xOut << s32(2);
    if (uVersion == 2 || uVersion == 3)
        xOut << s32(0);
    const u8* puc = static_cast<const u8*>(xOut.GetBuffer());
    // Copies just the bytes written, so the vector's size is the chunk's exact length.
    return std::vector<u8>(puc, puc + xOut.GetPosition());
}

TEST_F(SpawnControllerTest, ChunkVersionsTimerAndTimeSpanClamp)
{
    // The timer is kept from version 5 on; versions 2 and 4 read 3 and start from 0. The time span
    // is limited to 0 and 1e30, and the minimum may not exceed the maximum: 5 to 2 becomes 2 to 2,
    // and 0.5 to -1 becomes 0 to 0.
    const struct
    {
        u32 uVersion;
        f32 fTimer;
        f32 fMin;
        f32 fMax;
        f32 fExpectedTimer;
        f32 fExpectedMin;
        f32 fExpectedMax;
    } axCases[] = {{4, 3.0f, 1.0f, 2.0f, 0.0f, 1.0f, 2.0f},
                   {5, 3.0f, 1.0f, 2.0f, 3.0f, 1.0f, 2.0f},
                   {6, 3.0f, 5.0f, 2.0f, 3.0f, 2.0f, 2.0f},
                   {2, 3.0f, -1.0f, 2.0f, 0.0f, 0.0f, 2.0f},
                   {6, 0.0f, 0.5f, -1.0f, 0.0f, 0.0f, 0.0f},
                   {6, 0.0f, 1e35f, 1e36f, 0.0f, 1e30f, 1e30f}};
    u32 uGuid = 5260;
    for (const auto& x : axCases)
    {
        const std::vector<u8> auc = ControllerChunkServernodeSpawncontroller(x.uVersion, x.fTimer, x.fMin, x.fMax);
        Controller xRead(uGuid++);
        Kelto_Chunk_Memory_Stream xIn((u32)auc.size(), (const void*)auc.data());
        xRead.ReadFromChunkStream(xIn);
        // The whole chunk must be consumed in each version, including a timer that is not kept, or
        // whatever follows in the stream would be read from the wrong place.
        EXPECT_EQ(xIn.GetPosition(), auc.size()) << x.uVersion;
        EXPECT_EQ(xRead.GetSpawnTimer(), x.fExpectedTimer) << x.uVersion;
        EXPECT_EQ(xRead.GetMinTimeBetweenSpawns(), x.fExpectedMin) << x.uVersion;
        EXPECT_EQ(xRead.GetMaxTimeBetweenSpawns(), x.fExpectedMax) << x.uVersion;
        EXPECT_EQ(xRead.GetNumSpawnPointLinks(), 2u);
        EXPECT_EQ(xRead.GetSpawnPointSpawnSchemeID(), 1);
        EXPECT_EQ(xRead.GetSpawnTypeSpawnSchemeID(), 2);
        EXPECT_EQ(xRead.GetTotalSpawned(), 4);
    }
    // Version 6 round-trips.
    Controller* pxController = MakeController({POINT_A, POINT_B}, {1.0f, 2.0f});
    pxController->SetMaxToSpawn(11);
    pxController->SetSpawnTimer(0.75f);
    Kelto_Chunk_Memory_Stream xOut(512, true);
    pxController->WriteToChunkStream(xOut);
    Controller xRead(5269);
    // Sized to the written bytes, so a reader that needs more than the writer gave cannot pass the
    // position check below.
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    xRead.ReadFromChunkStream(xIn);
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(xRead.GetMaxToSpawn(), 11);
    EXPECT_EQ(xRead.GetSpawnTimer(), 0.75f);
    EXPECT_EQ(xRead.GetSpawnPointLinks()[1].m_fWeight, 2.0f);
}

TEST_F(SpawnControllerTest, ChunkCountsBeyondTheDataAreRefused)
{
    Kelto_TestAssertCapture xCapture;
    std::vector<u8> auc = ControllerChunkServernodeSpawncontroller(6, 0.0f, 1.0f, 1.0f);
    // Claim far more links than bytes follow: the count word sits after the type scheme.
    Kelto_Chunk_Memory_Stream xFind(512, true);
    xFind << u32(6);
    Kelto_ServerEntity_Node xNode(5297);
    xNode.WriteToChunkStream(xFind);
    // The position so far covers the version and the node part. Then come six words of limits,
    // time span and type count, five words for the one type and one word for the type scheme, 48
    // bytes in all.
    const u32 uLinkCountAt = xFind.GetPosition() + 6 * 4 + 5 * 4 + 4;
    // All four bytes set make a count of 0xFFFFFFFF, which no chunk of this size can hold.
    for (int i = 0; i < 4; ++i)
        auc[uLinkCountAt + i] = 0xFF;
    Controller xRead(5296);
    Kelto_Chunk_Memory_Stream xIn((u32)auc.size(), (const void*)auc.data());
    xRead.ReadFromChunkStream(xIn);
    EXPECT_TRUE(xCapture.Has("links exceed"));
    EXPECT_EQ(xRead.GetNumSpawnPointLinks(), 0u);
}

// ---------------------------------------------------------------------------
// Spawn point choice

class SpawnChoiceTest : public SpawnControllerTest
{
protected:
    // Scores the links and answers which passed.
    static std::vector<bool> Passing(Controller* pxController)
    {
        // Scoring leaves its result in the links themselves, and a score above 0 means that the
        // point may be picked.
        pxController->ScoreSpawnPoints(Kelto_Blueprint_System::GetBlueprint(TYPE_HASH, BP_SOLDIER));
        std::vector<bool> ab;
        for (u32 u = 0; u < pxController->GetNumSpawnPointLinks(); ++u)
            ab.push_back(pxController->GetSpawnPointLinks()[u].m_fScore > 0.0f);
        return ab;
    }
};

TEST_F(SpawnChoiceTest, TargetTestsOfViewAngleAndDistance)
{
    // Ahead, exactly 90 degrees to the side, behind; at 100 and 100.5 ahead.
    MakePoint(POINT_A, Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    MakePoint(POINT_B, Kelto_Vector_3(10.0f, 0.0f, 0.0f));
    MakePoint(POINT_C, Kelto_Vector_3(0.0f, 0.0f, -10.0f));
    MakePoint(POINT_C + 1, Kelto_Vector_3(0.0f, 0.0f, 100.0f));
    MakePoint(POINT_C + 2, Kelto_Vector_3(0.0f, 0.0f, 100.5f));
    TargetedController* pxController = MakeController({POINT_A, POINT_B, POINT_C, POINT_C + 1, POINT_C + 2});
    // Each point needs a second to pass before it can spawn. Without this frame all of them would
    // fail for that reason and the target tests would show nothing.
    Frame(1.5);
    // No target: every target test passes whatever the flags.
    pxController->SetControllerFlags(Controller::FLAG_TEST_IN_VIEW | Controller::FLAG_TEST_DISTANCE);
    EXPECT_EQ(Passing(pxController), (std::vector<bool>{true, true, true, true, true}));
    MakeTarget();
    pxController->m_uTargetGuid = TARGET_GUID;
    // The point at exactly 90 degrees is neither in view nor out of view, so both tests refuse it.
    // With both flags set the in-view test is the one applied. The distance limit includes 100
    // itself and refuses 100.5.
    const struct
    {
        u32 uFlags;
        std::vector<bool> abExpected;
    } axCases[] = {{0, {true, true, true, true, true}},
                   {Controller::FLAG_TEST_IN_VIEW, {true, false, false, true, true}},
                   {Controller::FLAG_TEST_OUT_OF_VIEW, {false, false, true, false, false}},
                   {Controller::FLAG_TEST_IN_VIEW | Controller::FLAG_TEST_OUT_OF_VIEW, {true, false, false, true, true}},
                   {Controller::FLAG_TEST_DISTANCE, {true, true, true, true, false}}};
    for (const auto& x : axCases)
    {
        pxController->SetControllerFlags(x.uFlags);
        EXPECT_EQ(Passing(pxController), x.abExpected) << x.uFlags;
    }
}

TEST_F(SpawnChoiceTest, StraightAheadSurvivesACosineJustAboveOne)
{
    const Kelto_Vector_3 xForward(0.0f, 0.0f, 1.0f);
    // Rounding can push the cosine of two unit vectors slightly past 1 or -1, where an arc cosine
    // has no value and gives NaN. A NaN angle would fail every comparison and turn away a point
    // straight ahead.
    EXPECT_EQ(Kelto_SpawnPointChecker::AngleBetween(xForward, Kelto_Vector_3(0.0f, 0.0f, 1.0000001f)), 0.0f);
    EXPECT_FALSE(std::isnan(Kelto_SpawnPointChecker::AngleBetween(xForward, Kelto_Vector_3(0.0f, 0.0f, -1.0000001f))));
    // A right angle comes out exactly equal to the limit, which is why the point to the side above
    // falls on neither side of it.
    EXPECT_EQ(Kelto_SpawnPointChecker::AngleBetween(xForward, Kelto_Vector_3(1.0f, 0.0f, 0.0f)),
              Kelto_SpawnPointChecker::fVIEW_ANGLE_LIMIT);
}

TEST_F(SpawnChoiceTest, HiddenPointPassesOnlyBehindStaticGeometry)
{
    // A wall across z = 5 between x = 2 and 8, from y = -5 to 5.
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 1, 2, 3)};
    const std::vector<Kelto_Vector_3> axVertices = {Kelto_Vector_3(2.0f, -5.0f, 5.0f), Kelto_Vector_3(8.0f, -5.0f, 5.0f),
                                                    Kelto_Vector_3(8.0f, 5.0f, 5.0f), Kelto_Vector_3(2.0f, 5.0f, 5.0f)};
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    // The line from the target at the origin to this point crosses z = 5 at x = 2.5, inside the
    // wall. The line to the other point crosses at x = -2.5 and meets nothing.
    Point* pxBehind = MakePoint(POINT_A, Kelto_Vector_3(5.0f, 0.0f, 10.0f));
    Point* pxOpen = MakePoint(POINT_B, Kelto_Vector_3(-5.0f, 0.0f, 10.0f));
    // The flag is set on both points, so the difference in the result comes from the wall alone.
    pxBehind->SetSpawnPointFlags(Point::FLAG_HIDDEN_SPAWN);
    pxOpen->SetSpawnPointFlags(Point::FLAG_HIDDEN_SPAWN);
    TargetedController* pxController = MakeController({POINT_A, POINT_B});
    MakeTarget();
    pxController->m_uTargetGuid = TARGET_GUID;
    Frame(1.5);
    EXPECT_EQ(Passing(pxController), (std::vector<bool>{true, false}));
}

TEST_F(SpawnChoiceTest, PointSchemesPickByScore)
{
    Kelto_TestAssertCapture xCapture;
    // No points are created, as the schemes read nothing but the scores, which the test writes
    // into the links directly.
    TargetedController* pxController = MakeController({POINT_A, POINT_B, POINT_C});
    Kelto_SpawnPointLink* pxLinks = pxController->GetSpawnPointLinks();
    const auto SetScores = [&](f32 a, f32 b, f32 c) {
        pxLinks[0].m_fScore = a;
        pxLinks[1].m_fScore = b;
        pxLinks[2].m_fScore = c;
    };
    // Weighted: 1 and 3 are picked about a quarter and three quarters of the time.
    Kelto_SpawnPointSchemeFunctor_Weighted xWeighted(pxController);
    // The shares are 1 / 4 and 3 / 4. Over 4000 picks the standard deviation is about 0.007, so a
    // tolerance of 0.03 leaves more than four of them. A score of 0 must never be picked.
    SetScores(1.0f, 3.0f, 0.0f);
    int aiPicks[3] = {0, 0, 0};
    for (int i = 0; i < 4000; ++i)
    {
        u32 uIndex = 9;
        ASSERT_TRUE(xWeighted.Pick(uIndex));
        ++aiPicks[uIndex];
    }
    EXPECT_NEAR(aiPicks[0] / 4000.0, 0.25, 0.03);
    EXPECT_NEAR(aiPicks[1] / 4000.0, 0.75, 0.03);
    EXPECT_EQ(aiPicks[2], 0);
    // With a sum of 0 there is nothing to draw from, so the pick fails with a report and chooses
    // no link.
    SetScores(0.0f, 0.0f, 0.0f);
    u32 uIndex = 9;
    EXPECT_FALSE(xWeighted.Pick(uIndex));
    EXPECT_TRUE(xCapture.Has("PickSpawner() - No Spawn Points to choose from"));

    // Sequential over 0, 1, 1.
    Kelto_SpawnPointSchemeFunctor_Sequential xSequential(pxController);
    // Link 0 has no score and is stepped over, and after link 2 the search wraps round to link 1.
    SetScores(0.0f, 1.0f, 1.0f);
    std::vector<u32> auPicked;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(xSequential.Pick(uIndex));
        auPicked.push_back(uIndex);
    }
    EXPECT_EQ(auPicked, (std::vector<u32>{1, 2, 1, 2}));

    // Prime search visits only scored links; without links it reports.
    Kelto_SpawnPointSchemeFunctor_PrimeSearch xPrime(pxController);
    SetScores(0.0f, 0.0f, 2.0f);
    int iPicked = 0;
    for (int i = 0; i < 6; ++i)
    {
        // Reset to an index that no link has, so a pick that left it unwritten could not pass as
        // the 2 expected below.
        uIndex = 9;
        // A single attempt may come up empty, so a miss is allowed as long as one of the six finds
        // the scored link.
        if (!xPrime.Pick(uIndex))
            continue;
        ++iPicked;
        EXPECT_EQ(uIndex, 2u);
    }
    EXPECT_GT(iPicked, 0);
    // A controller without links has no range to search, so the pick must fail instead of touching
    // a missing search object.
    TargetedController xEmpty(5239);
    Kelto_SpawnPointSchemeFunctor_PrimeSearch xNoLinks(&xEmpty);
    EXPECT_FALSE(xNoLinks.Pick(uIndex));
    EXPECT_TRUE(xCapture.Has("invalid m_pxPrimeSearch pointer"));
    // An unknown scheme ID leaves the controller without a functor: never ready.
    EXPECT_FALSE(pxController->CreateSpawnPointSchemeFunctor(5));
    EXPECT_TRUE(xCapture.Has("Unable to Create SpawnPointScheme Functor"));
    EXPECT_FALSE(pxController->HaveValidFunctors());
}
} // namespace

namespace
{
TEST_F(SpawnControllerTest, AFailedAttemptEndsTheFramesSpawning)
{
    // Millions of spawns per update with no point able to spawn: one attempt, not millions.
    Controller* pxController = MakeController({POINT_A});
    // The in-play limit is just as large and the total unlimited, so no quota ends the loop; the
    // failed attempt has to.
    pxController->SetSpawnsPerUpdate(0x7FFFFFFF);
    pxController->SetMaxInPlay(0x7FFFFFFF);
    pxController->SetMaxToSpawn(-1);
    Frame(0.1);
    pxController->Update();
    EXPECT_EQ(pxController->GetTotalSpawned(), 0);
    // With a point, each frame spawns what the point allows and stops at the first failure.
    MakePoint(POINT_A, Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    // Long enough for the new point's one-second interval to pass.
    Frame(1.5);
    pxController->SetSpawnTimer(0.0f);
    pxController->Update();
    // The first attempt uses the point up for another second, so the second attempt of the same
    // update fails and ends it at one.
    EXPECT_EQ(pxController->GetTotalSpawned(), 1);
}
} // namespace

namespace
{
TEST_F(SpawnControllerTest, TheOldestLayoutsUnlistedInPlayCountIsNotKept)
{
    // Version 1 stores an in-play count but no GUIDs: a huge count must neither be allocated nor block the quota.
    std::vector<u8> auc = ControllerChunkServernodeSpawncontroller(1, 0.0f, 1.0f, 1.0f);
    // A version 1 chunk ends with the in-play count and the total spawned, four bytes each, so the
    // count starts eight bytes before the end.
    const size_t uAt = auc.size() - 8;
    // The bytes are stored lowest first, so FF FF FF 7F is 0x7FFFFFFF, the largest positive count.
    auc[uAt] = 0xFF;
    auc[uAt + 1] = 0xFF;
    auc[uAt + 2] = 0xFF;
    auc[uAt + 3] = 0x7F;
    Controller* pxRead = new Controller(5295);
    Kelto_Chunk_Memory_Stream xIn((u32)auc.size(), (const void*)auc.data());
    pxRead->ReadFromChunkStream(xIn);
    EXPECT_EQ(xIn.GetPosition(), auc.size());
    // If the count were kept, objects that cannot be named could never die or be destroyed, and
    // the in-play quota would stay full for good.
    EXPECT_EQ(pxRead->GetInPlayCount(), 0);
    EXPECT_EQ(pxRead->GetInPlayCapacity(), 0);
    // The total right behind it is still read, so discarding the count does not shift the fields
    // after it.
    EXPECT_EQ(pxRead->GetTotalSpawned(), 4);
}
} // namespace
