/*
 * Exercises the game's spawn point and spawn controller from outside: saved chunks, alert state,
 * squad and anchor choice, co-op quotas, respawn timing and target search. Spawns are started by
 * delivering messages or by stepping frames and updating a controller, and the results are then
 * looked up through the in-play GUIDs. Expected values are written out by hand, with 999 standing
 * for no GUID. The game settings and the server's player infos are shared statics, so whatever a
 * test puts there must be undone before the next one runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/locations/spawncontroller/talmor_servernode_spawncontroller.h"
#include "project/talmor/game/independent/entity/locations/spawnpoint/talmor_servernode_spawnpoint.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "tests/kelto/independent/entity/locations/kelto_spawner_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_spawner_test;

namespace
{
typedef Talmor_ServerNode_SpawnPoint GamePoint;
typedef Talmor_ServerNode_SpawnController GameController;
const u32 BP_ACTOR = 0x5A000020u;
// The gaps between these GUIDs matter: tests add 1 or 2 to get further nodes, so points reach 5252
// and controllers 5257, still short of the anchors at 5260.
const u32 POINT_GUID = 5250;
const u32 CONTROLLER_GUID = 5255;
const u32 ANCHOR_POINT = 5260;
const u32 ANCHOR_CONTROLLER = 5261;

// Keeps the creation data the game's set-up saw.
class RecordingPoint : public GamePoint
{
public:
    explicit RecordingPoint(u32 uGuid) : GamePoint(uGuid) {}
    // Runs the game's set-up first, so the values kept are those left in the data afterwards. Each
    // spawn overwrites the last one's record, so a test must check before it spawns again.
    void SetupSpawnedEntity(Kelto_ServerEntity_PhysicalObject* pxObject, Kelto_EntityCreationData* pxData) override
    {
        GamePoint::SetupSpawnedEntity(pxObject, pxData);
        // The cast gives null when the data is not of the game's type; the flag then goes false
        // and the alert fields keep what an earlier spawn left, so check m_bGameData first.
        const Talmor_EntityCreationData* pxGame = dynamic_cast<const Talmor_EntityCreationData*>(pxData);
        m_bGameData = pxGame != nullptr;
        if (pxGame)
        {
            m_xAlertState = pxGame->m_xAlertState;
            m_bAlertToPlayers = pxGame->m_bAlertToPlayers;
        }
    }
    bool m_bGameData = false;
    Kelto_Any_Type m_xAlertState;
    bool m_bAlertToPlayers = false;
};

// Unwraps an alert state for comparison. A value that holds no enumeration gives -1, which matches
// no expected state here; an enumeration of the wrong type fails the test but still returns its
// number.
s32 AlertOf(const Kelto_Any_Type& xValue)
{
    Kelto_Any_Enumeration xEnum;
    if (!xValue.GetValue(xEnum))
        return -1;
    EXPECT_EQ(xEnum.m_uEnumerationType, TALMOR_ALERT_STATE_ENUMERATION);
    return xEnum.m_iValue;
}

// Adds an actor blueprint to the engine fixture and puts the game in co-op, so a test that wants
// single player has to switch it on itself.
class GameSpawnerTest : public SpawnerFixture
{
protected:
    void SetUp() override
    {
        SpawnerFixture::SetUp();
        // The actor gets its own type, TYPE_HASH + 1, beside the TYPE_HASH used with BP_SOLDIER. A
        // spawn message must pair each blueprint with its own type.
        Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(TYPE_HASH + 1, 1);
        AddBlueprint(pxType, BP_ACTOR, 0, TALMOR_ENTITYCLASS_ACTOR);
        Talmor_Settings::SetIsSinglePlayer(false);
        Talmor_Settings::SetCompetitiveLevel(false);
    }
    void TearDown() override
    {
        // The setting outlives the fixture object, so co-op would leak into later tests in the
        // same process without this.
        Talmor_Settings::SetIsSinglePlayer(true);
        SpawnerFixture::TearDown();
    }
    // Spawns one actor by message. With piAlert null the payload carries no alert part, and the
    // receiver falls back to state 0 and alert to players, whatever bToPlayers says.
    static bool SpawnActor(Kelto_Entity_Server* pxSpawner, const s32* piAlert = nullptr, bool bToPlayers = true,
                           u32 uPoint = 999)
    {
        return Deliver(pxSpawner, KELTO_MSG_SPAWN,
                       SpawnPayload(BP_ACTOR, TYPE_HASH + 1, uPoint, false, false, 0, piAlert, bToPlayers));
    }
    // Builds a controller linked to the given points, with BP_SOLDIER as its single spawn type.
    // Points are linked by GUID, and the callers create them beforehand.
    GameController* MakeController(const std::vector<u32>& auPoints)
    {
        GameController* pxController = new GameController(CONTROLLER_GUID);
        BindEvents(pxController);
        std::vector<Kelto_SpawnPointLink> axLinks(auPoints.size());
        for (u32 u = 0; u < auPoints.size(); ++u)
            axLinks[u].m_uSpawnPointGuid = auPoints[u];
        pxController->SetSpawnPointLinks(axLinks.data(), (u32)axLinks.size());
        // The count is set first so that entry 0 exists when the next lines fill it in.
        pxController->SetNumSpawnTypes(1);
        pxController->GetSpawnType(0)->m_uBlueprintHash = BP_SOLDIER;
        pxController->GetSpawnType(0)->m_uBlueprintTypeHash = TYPE_HASH;
        // -1 puts no cap on the total; the respawn test counts on this to get a fourth spawn.
        pxController->SetMaxToSpawn(-1);
        return pxController;
    }
    // Steps the world and then the controller, in that order, so each update sees the time of its
    // own frame.
    void Run(GameController* pxController, f64 dSeconds, f64 dFrame = 0.1)
    {
        // The small margin absorbs rounding. Ten additions of 0.1 give 0.9999999999999999, which
        // is still below 1.0 and would run an eleventh frame in a one-second run.
        for (f64 d = 0.0; d < dSeconds - 1e-9; d += dFrame)
        {
            Frame(dFrame);
            pxController->Update();
        }
    }
};

// ---------------------------------------------------------------------------
// Game spawn point

TEST_F(GameSpawnerTest, PointChunkIsTheEnginesBelow1000AndRoundTripsAt1002)
{
    Kelto_TestAssertCapture xCapture;
    GamePoint xPoint(POINT_GUID);
    xPoint.SetSquadGuid(77);
    xPoint.SetAnchorPointGuid(78);
    xPoint.SetNumSpawnTypes(1);
    xPoint.GetSpawnType(0)->m_uBlueprintHash = BP_SOLDIER;
    // The accessor returns the engine's type, so the game fields need a cast. It is valid because
    // a game point creates game entries; the dynamic_cast on the read side checks just that.
    static_cast<Talmor_SpawnTypeBlueprintAndWeight*>(xPoint.GetSpawnType(0))->m_xAlertState =
        Kelto_Any_Enumeration(2, TALMOR_ALERT_STATE_ENUMERATION);
    static_cast<Talmor_SpawnTypeBlueprintAndWeight*>(xPoint.GetSpawnType(0))->m_bAlertToPlayers = false;
    Kelto_Chunk_Memory_Stream xOut(512, true);
    xPoint.WriteToChunkStream(xOut);
    // The record opens with its version, which is how a reader tells a game record (1000 and up)
    // from an engine one.
    EXPECT_EQ(*reinterpret_cast<const u32*>(xOut.GetBuffer()), 1002u);
    GamePoint xRead(POINT_GUID + 1);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    xRead.ReadFromChunkStream(xIn);
    // Equal positions show that the reader consumed exactly what was written. A field missed on
    // either side would shift whatever follows in a real chunk.
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(xRead.GetSquadGuid(), 77u);
    EXPECT_EQ(xRead.GetAnchorPointGuid(), 78u);
    const Talmor_SpawnTypeBlueprintAndWeight* pxType =
        dynamic_cast<const Talmor_SpawnTypeBlueprintAndWeight*>(xRead.GetSpawnType(0));
    ASSERT_NE(pxType, nullptr);
    EXPECT_EQ(AlertOf(pxType->m_xAlertState), 2);
    EXPECT_FALSE(pxType->m_bAlertToPlayers);

    // The engine's own record: both GUIDs stay none.
    Kelto_Chunk_Memory_Stream xEngine(512, true);
    // The qualified name bypasses the override and writes the engine's part alone, so the 77 and
    // 78 set above are not in this stream.
    xPoint.Kelto_ServerNode_SpawnPoint::WriteToChunkStream(xEngine);
    GamePoint xPlain(POINT_GUID + 2);
    Kelto_Chunk_Memory_Stream xEngineIn(xEngine.GetPosition(), (const void*)xEngine.GetBuffer());
    xPlain.ReadFromChunkStream(xEngineIn);
    EXPECT_EQ(xEngineIn.GetPosition(), xEngine.GetPosition());
    EXPECT_EQ(xPlain.GetSquadGuid(), 999u);
    EXPECT_EQ(xPlain.GetAnchorPointGuid(), 999u);
}

TEST_F(GameSpawnerTest, TypeRecordVersions)
{
    Kelto_TestAssertCapture xCapture;
    const struct
    {
        // Version 0 stands for a record with no game version word. 1000 has the alert state but
        // not the flag, which stays true; 1001 has both; 1002 is refused.
        u32 uVersion;
        bool bRead;
        bool bExpectedToPlayers;
        s32 iExpectedAlert;
    } axCases[] = {{0, false, true, 0}, {1000, true, true, 3}, {1001, true, false, 3}, {1002, false, true, 0}};
    for (const auto& x : axCases)
    {
        Kelto_Chunk_Memory_Stream xOut(256, true);
        // Without this word the record starts with the 1 written below, and since that is under
        // 1000 it is read as an engine record.
        if (x.uVersion >= 1000)
            xOut << x.uVersion;
        xOut << u32(1) << BP_SOLDIER << TYPE_HASH << 2.0f << u32(0);
        Kelto_Any_Type(Kelto_Any_Enumeration(3, TALMOR_ALERT_STATE_ENUMERATION)).WriteToChunkStream(xOut);
        // Written for every version, with the value opposite to the default. Only 1001 may pick it
        // up: if 1000 read this byte too, its flag would come out false and the check would fail.
        xOut << u8(0);
        Talmor_SpawnTypeBlueprintAndWeight xType;
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        const bool bAccepted = xType.ReadFromChunkStream(xIn);
        EXPECT_EQ(bAccepted, x.uVersion != 1002) << x.uVersion;
        if (x.uVersion == 1002)
        {
            // The refusal must be reported as well as returned, and the capture holds the message
            // for this check. The fields of a refused record are not looked at.
            EXPECT_TRUE(xCapture.Has("Talmor_SpawnTypeBlueprintAndWeight::ReadFromChunkStream - unhandled chunk version"));
            continue;
        }
        EXPECT_EQ(xType.m_uBlueprintHash, BP_SOLDIER);
        EXPECT_EQ(xType.m_fWeight, 2.0f);
        EXPECT_EQ(AlertOf(xType.m_xAlertState), x.iExpectedAlert) << x.uVersion;
        EXPECT_EQ(xType.m_bAlertToPlayers, x.bExpectedToPlayers) << x.uVersion;
    }
}

TEST_F(GameSpawnerTest, MessageAlertStateReachesTheCreationDataAndForeignBlueprintsSpawn)
{
    RecordingPoint* pxPoint = new RecordingPoint(POINT_GUID);
    pxPoint->SetNumSpawnTypes(1);
    // The point lists only BP_SOLDIER while the messages ask for BP_ACTOR, so these spawns show
    // that a message may name a blueprint outside the point's own list.
    pxPoint->GetSpawnType(0)->m_uBlueprintHash = BP_SOLDIER;
    pxPoint->GetSpawnType(0)->m_uBlueprintTypeHash = TYPE_HASH;
    const s32 iAlert = 2;
    ASSERT_TRUE(SpawnActor(pxPoint, &iAlert, false));
    ASSERT_EQ(pxPoint->GetTotalSpawned(), 1);
    ASSERT_TRUE(pxPoint->m_bGameData);
    EXPECT_EQ(AlertOf(pxPoint->m_xAlertState), 2);
    EXPECT_FALSE(pxPoint->m_bAlertToPlayers);
    // The engine's 20 bytes: alert state 0, alert to players.
    ASSERT_TRUE(SpawnActor(pxPoint));
    EXPECT_EQ(AlertOf(pxPoint->m_xAlertState), 0);
    EXPECT_TRUE(pxPoint->m_bAlertToPlayers);
    EXPECT_EQ(pxPoint->GetTotalSpawned(), 2);
    EXPECT_NE(Talmor_ServerEntity_Actor::FindByGUID(pxPoint->GetInPlayGuid(0)), nullptr);
    // The alert state reaches the spawned actor's brain, where "Alert State" reads it back.
    const struct
    {
        // Indices follow the order of spawning: actor 0 came from the message with alert state 2,
        // actor 1 from the one without, which means 0.
        u32 uIndex;
        s32 iAlert;
    } axSpawned[] = {{0, 2}, {1, 0}};
    for (const auto& x : axSpawned)
    {
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxPoint->GetInPlayGuid(x.uIndex));
        ASSERT_NE(pxActor, nullptr) << x.uIndex;
        ASSERT_NE(pxActor->GetProjectBrain(), nullptr) << x.uIndex;
        EXPECT_EQ(pxActor->GetProjectBrain()->GetAlertState(), x.iAlert) << x.uIndex;
        Kelto_Any_Type xRead;
        ASSERT_TRUE(pxActor->GetProperty(0x2423AA43, xRead, Kelto_Any_Type())) << x.uIndex;
        EXPECT_EQ(AlertOf(xRead), x.iAlert) << x.uIndex;
    }
}

// Through a controller, the squad comes from the controller alone, while the anchor comes from the
// point if it has one and otherwise from the controller. With squads 41 and 42 the actor gets 42;
// with anchors 5260 and 5261 it gets 5260.
TEST_F(GameSpawnerTest, SquadAndAnchorChoice)
{
    new Talmor_ServerNode_AnchorPoint(ANCHOR_POINT);
    new Talmor_ServerNode_AnchorPoint(ANCHOR_CONTROLLER);
    GamePoint* pxPoint = new GamePoint(POINT_GUID);
    pxPoint->SetSquadGuid(41);
    GameController* pxController = MakeController({POINT_GUID});
    pxController->SetSquadGuid(999);
    pxController->SetAnchorPointGuid(ANCHOR_CONTROLLER);

    // Alone: the point's squad, no anchor.
    ASSERT_TRUE(SpawnActor(pxPoint));
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxPoint->GetInPlayGuid(0));
    ASSERT_NE(pxActor, nullptr);
    EXPECT_EQ(pxActor->GetSquadGuid(), 41u);
    EXPECT_EQ(pxActor->GetAnchorPointGuid(), 999u);

    // Through a controller of squad 999: the squad is left alone; the controller's anchor is used.
    Deliver(pxController, KELTO_MSG_SPAWN, SpawnPayload(BP_ACTOR, TYPE_HASH + 1, POINT_GUID));
    ASSERT_EQ(pxController->GetTotalSpawned(), 1);
    pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxController->GetInPlayGuid(0));
    ASSERT_NE(pxActor, nullptr);
    // The point's 41 must not slip in when the controller has no squad; what squad the actor does
    // have is left open.
    EXPECT_NE(pxActor->GetSquadGuid(), 41u);
    EXPECT_EQ(pxActor->GetAnchorPointGuid(), ANCHOR_CONTROLLER);
    EXPECT_EQ(pxActor->GetSpawnControllerGuid(), CONTROLLER_GUID);

    // Both anchors set: the point's wins; the controller's squad wins.
    pxPoint->SetAnchorPointGuid(ANCHOR_POINT);
    pxController->SetSquadGuid(42);
    Deliver(pxController, KELTO_MSG_SPAWN, SpawnPayload(BP_ACTOR, TYPE_HASH + 1, POINT_GUID));
    pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxController->GetInPlayGuid(1));
    ASSERT_NE(pxActor, nullptr);
    EXPECT_EQ(pxActor->GetSquadGuid(), 42u);
    EXPECT_EQ(pxActor->GetAnchorPointGuid(), ANCHOR_POINT);
    // One and not three: the first actor had no anchor and the second went to the controller's
    // anchor, so only the third is counted here.
    EXPECT_EQ(Talmor_ServerNode_AnchorPoint::FindByGUID(ANCHOR_POINT)->GetNumActors(), 1u);

    // A non-actor gets nothing and breaks nothing.
    Deliver(pxPoint, KELTO_MSG_SPAWN, SpawnPayload(BP_SOLDIER, TYPE_HASH));
    // The newest spawn is last in the in-play list. The actor lookup gives null for it because it
    // exists as another kind of entity.
    EXPECT_EQ(Talmor_ServerEntity_Actor::FindByGUID(pxPoint->GetInPlayGuid(pxPoint->GetInPlayCount() - 1)), nullptr);
    EXPECT_EQ(Talmor_ServerNode_AnchorPoint::FindByGUID(ANCHOR_POINT)->GetNumActors(), 1u);
}

// ---------------------------------------------------------------------------
// Game spawn controller

TEST_F(GameSpawnerTest, CoopLimitsApplyOnlyWhenAskedAndInACoopGame)
{
    new GamePoint(POINT_GUID);
    GameController* pxController = MakeController({POINT_GUID});
    pxController->SetMaxInPlay(5);
    // The co-op quotas of 3 and 6 need both the flag and a co-op game; otherwise the base values 5
    // and -1 show through. Keep the last row last: it leaves the controller in co-op for the rest
    // of the test.
    const struct
    {
        bool bUse;
        bool bSinglePlayer;
        s32 iMaxInPlay;
        s32 iMaxToSpawn;
    } axCases[] = {{false, false, 5, -1}, {true, true, 5, -1}, {true, false, 3, 6}};
    for (const auto& x : axCases)
    {
        pxController->SetUseCoopLimitsFlag(x.bUse);
        Talmor_Settings::SetIsSinglePlayer(x.bSinglePlayer);
        EXPECT_EQ(pxController->GetMaxInPlay(), x.iMaxInPlay);
        EXPECT_EQ(pxController->GetMaxToSpawn(), x.iMaxToSpawn);
        EXPECT_EQ(pxController->GetSpawnsPerUpdate(), 1);
    }
    // In co-op, 135 changes only the co-op value.
    Deliver(pxController, KELTO_MSG_SPAWNER_SET_MAX_IN_PLAY, SetMaxPayload(false, 2));
    EXPECT_EQ(pxController->GetCoopMaxInPlay(), 2);
    EXPECT_EQ(pxController->GetBaseMaxInPlay(), 5);
    Deliver(pxController, KELTO_MSG_SPAWNER_SET_MAX_IN_PLAY, SetMaxPayload(false, 3));

    // Defaults in co-op: at most 3 in play, 6 in all, one per update.
    new GamePoint(POINT_GUID + 1);
    Kelto_SpawnPointLink axLinks[2];
    axLinks[0].m_uSpawnPointGuid = POINT_GUID;
    axLinks[1].m_uSpawnPointGuid = POINT_GUID + 1;
    pxController->SetSpawnPointLinks(axLinks, 2);
    pxController->SetSpawnsPerUpdate(4);
    // Each round frees a place by killing one actor. Three places plus six kills leave room for up
    // to nine spawns, so a total of 6 has to come from the quota.
    for (int iRound = 0; iRound < 6; ++iRound)
    {
        s32 iBefore = pxController->GetTotalSpawned();
        Run(pxController, 3.0);
        EXPECT_LE(pxController->GetInPlayCount(), 3);
        (void)iBefore;
        // Once the quota is used up nothing replaces the dead, so the list can be empty and index
        // 0 would name nobody.
        if (pxController->GetInPlayCount() > 0)
            Object(pxController->GetInPlayGuid(0))->Kill();
    }
    Run(pxController, 5.0);
    EXPECT_EQ(pxController->GetTotalSpawned(), 6);
}

TEST_F(GameSpawnerTest, ChunkVersion1003TurnsCoopLimitsOnAnd1005RoundTrips)
{
    GameController xController(CONTROLLER_GUID);
    xController.SetSquadGuid(12);
    xController.SetRespawnDelay(2.0f, 4.0f);
    xController.SetRespawnDelayTimer(1.5f);
    xController.SetUseCoopLimitsFlag(true);
    Kelto_Chunk_Memory_Stream xOut(512, true);
    xController.WriteToChunkStream(xOut);
    GameController xRead(CONTROLLER_GUID + 1);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    xRead.ReadFromChunkStream(xIn);
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(xRead.GetSquadGuid(), 12u);
    EXPECT_TRUE(xRead.GetUseCoopLimitsFlag());
    // 1.5 is exact in binary, so plain equality is right after a trip through the stream.
    EXPECT_EQ(xRead.GetRespawnDelayTimer(), 1.5f);

    // 1003: the engine record, squad, anchor and the two co-op quotas; no flag stored.
    Kelto_Chunk_Memory_Stream xOld(512, true);
    xOld << u32(1003);
    xController.Kelto_ServerNode_SpawnController::WriteToChunkStream(xOld);
    // In order: squad 5, anchor 6, 4 in play at most and 8 in all. The quotas differ from the
    // defaults of 3 and 6, so a reader that skipped them would be noticed.
    xOld << u32(5) << u32(6) << s32(4) << s32(8);
    GameController xOldRead(CONTROLLER_GUID + 2);
    Kelto_Chunk_Memory_Stream xOldIn(xOld.GetPosition(), (const void*)xOld.GetBuffer());
    xOldRead.ReadFromChunkStream(xOldIn);
    EXPECT_EQ(xOldIn.GetPosition(), xOld.GetPosition());
    // The flag is not in the record, so the reader itself must turn it on; otherwise the quotas of
    // such a record would have no effect.
    EXPECT_TRUE(xOldRead.GetUseCoopLimitsFlag());
    EXPECT_EQ(xOldRead.GetCoopMaxInPlay(), 4);
    EXPECT_EQ(xOldRead.GetCoopMaxToSpawn(), 8);
    EXPECT_EQ(xOldRead.GetAnchorPointGuid(), 6u);
}

TEST_F(GameSpawnerTest, RespawnDelayWaitsAfterTheFirstPopulation)
{
    new GamePoint(POINT_GUID);
    new GamePoint(POINT_GUID + 1);
    new GamePoint(POINT_GUID + 2);
    GameController* pxController = MakeController({POINT_GUID, POINT_GUID + 1, POINT_GUID + 2});
    // Both delay values are 5, the length that the runs below are timed against.
    pxController->SetRespawnDelay(5.0f, 5.0f);
    // The first three at the base pace: one a second.
    Run(pxController, 5.0);
    EXPECT_EQ(pxController->GetTotalSpawned(), 3);
    // Nobody has died, so three more seconds must add nothing.
    Run(pxController, 3.0);
    EXPECT_EQ(pxController->GetTotalSpawned(), 3);
    Object(pxController->GetInPlayGuid(0))->Kill();
    // The base timer has long run out; 5 s of free-place time follow.
    Run(pxController, 4.5);
    EXPECT_EQ(pxController->GetTotalSpawned(), 3);
    Run(pxController, 1.0);
    EXPECT_EQ(pxController->GetTotalSpawned(), 4);

    // 137 restores the fast first population and keeps the respawn timer.
    const f32 fTimer = pxController->GetRespawnDelayTimer();
    Deliver(pxController, KELTO_MSG_SPAWNER_RESET_SPAWN_COUNTER, {});
    EXPECT_EQ(pxController->GetRespawnDelayTimer(), fTimer);
    Object(pxController->GetInPlayGuid(0))->Kill();
    // The reset put the total back to 0. At one spawn a second, 1.5 s yields exactly one, whereas
    // the 5 s respawn delay would yield none.
    Run(pxController, 1.5);
    EXPECT_EQ(pxController->GetTotalSpawned(), 1);
}

// Players in slots: (player GUID, slot, actor GUID).
class SlotInfos : public Talmor_Server_PlayerInfos
{
public:
    struct Entry
    {
        u32 uGuid;
        u32 uSlot;
        u32 uActor;
    };
    std::vector<Entry> m_axEntries;
    // The pointer leads into m_axEntries and holds only until that vector changes. Null means an
    // unknown player.
    const Entry* Find(u32 uGuid) const
    {
        for (const Entry& x : m_axEntries)
            if (x.uGuid == uGuid)
                return &x;
        return nullptr;
    }
    bool Exists(u32 uGuid) const override { return Find(uGuid) != nullptr; }
    bool Create(u32, u32, u32, u32) override { return false; }
    u32 GetNumPlayers() const override { return (u32)m_axEntries.size(); }
    u32 GetPlayerGuid(u32 uIndex) const override { return m_axEntries[uIndex].uGuid; }
    // 99 is neither slot 0 nor slot 1, so an unknown player cannot be taken for a target.
    u32 GetSlot(u32 uGuid) const override { return Find(uGuid) ? Find(uGuid)->uSlot : 99; }
    u32 GetTeam(u32) const override { return 0; }
    u32 GetActorGuid(u32 uGuid) const override { return Find(uGuid) ? Find(uGuid)->uActor : 999; }
    void SetActorGuid(u32, u32) override {}
    bool IsPauseOwner(u32) const override { return false; }
    void SetPauseOwner(u32, bool) override {}
    bool HasAskedToUnpause(u32) const override { return false; }
    void SetAskedToUnpause(u32, bool) override {}
    u32 GetLoadoutCapacity(u32) const override { return 0; }
    void SetLoadout(u32, const Talmor_Loadout&) override {}
};

TEST_F(GameSpawnerTest, TargetIsTheLivingActorOfSlotZeroElseSlotOne)
{
    GamePoint* pxPoint = new GamePoint(POINT_GUID);
    ASSERT_TRUE(SpawnActor(pxPoint));
    ASSERT_TRUE(SpawnActor(pxPoint, nullptr, true));
    const u32 uFirst = pxPoint->GetInPlayGuid(0);
    const u32 uSecond = pxPoint->GetInPlayGuid(1);
    SlotInfos xInfos;
    // The slot 1 player is listed first on purpose: a search that went by list order instead of
    // slot would return uSecond and fail.
    xInfos.m_axEntries = {{1001, 1, uSecond}, {1002, 0, uFirst}};
    Talmor_Server::SetPlayerInfos(&xInfos);
    GameController* pxController = MakeController({POINT_GUID});
    EXPECT_EQ(pxController->FindSpawnTarget(), Talmor_ServerEntity_Actor::FindByGUID(uFirst));
    Talmor_ServerEntity_Actor::FindByGUID(uFirst)->Kill();
    // The slot 0 entry still names the dead actor, so the search has to check for life and not
    // just for an entry.
    EXPECT_EQ(pxController->FindSpawnTarget(), Talmor_ServerEntity_Actor::FindByGUID(uSecond));
    Talmor_ServerEntity_Actor::FindByGUID(uSecond)->Kill();
    EXPECT_EQ(pxController->FindSpawnTarget(), nullptr);
    // The server holds a pointer to a local object, so it must be cleared before xInfos goes out
    // of scope. The checks since it was set are EXPECTs, which carry on after a failure; an ASSERT
    // there would return early and skip this line.
    Talmor_Server::SetPlayerInfos(nullptr);
}
} // namespace
