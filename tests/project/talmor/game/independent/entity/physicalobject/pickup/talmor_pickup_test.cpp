/*
 * Exercises dropped pickups on the server and their client copies inside one process, from
 * creation through network records and save chunks to what the HUD and the actors' world read. The
 * fixture loads five small blueprints and starts a server; tests then make server pickups with
 * Drop and, where the client side matters, feed the create data of one into Mirror to get a client
 * object with the same guid. Updates reach a client object as hand-built messages passed straight
 * to HandleMessage. Server pickups are left to the teardown, while client mirrors belong to the
 * test, which deletes them. Time moves only when a test calls Frame, so ages and scores are exact.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_cliententity_pickup.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_serverentity_pickup.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef Talmor_ServerEntity_Pickup Pickup;
typedef Talmor_ClientEntity_Pickup ClientPickup;

const u32 TYPE = Pickup::uBLUEPRINT_TYPE;
const u32 AMMO = 0x6500, RANGED = 0x6501, PROP = 0x6502, GOLD = 0x6503, ENTRIES = 0x6504;

// The helpers differ in the third member, the kind of value: 0 for integers, 2 for bools, 3 for
// hashes. The value itself travels as 32 unsigned bits, so I(key, -5) stores 0xFFFFFFFB and reads
// back as -5 once it is taken as signed again.
TestParam I(u32 uKey, s32 i) { return {uKey, 0, 0, static_cast<u32>(i), ""}; }
TestParam B(u32 uKey, bool b) { return {uKey, 0, 2, b ? 1u : 0u, ""}; }
TestParam H(u32 uKey, u32 u) { return {uKey, 0, 3, u, ""}; }

// Entry keys are numbered from one with two digits while indices start at zero: index 0 hashes
// "01" and index 1 hashes "02". The hash continues from a fixed seed, so the seed and the text
// format must both match what IsEntryEnabled looks up, or the blueprint's bool is never found and
// the default applies.
u32 EntryKey(u32 uIndex)
{
    char sz[8];
    std::snprintf(sz, sizeof(sz), "%02u", uIndex + 1);
    return Kelto_GetHashID_FromSeed(0xC6785237, sz);
}

const Kelto_Vector_3 PICKUP_ZERO(0.0f, 0.0f, 0.0f);

// Every test gets fresh blueprints, physics and a running server. Drop and Mirror are static and
// keep no state of their own, so a test can mix any number of server and client objects.
class TalmorPickupTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        Talmor_Settings::SetIsSinglePlayer(false);
        Kelto_Blueprint_System::Reset();
        // The integer under 0xC689FBB6 is the pickup's kind, which GetPickupType returns: 1 for
        // AMMO, 2 for RANGED, 4 for PROP, 5 for GOLD, 3 for ENTRIES. AMMO gives its hashes and
        // numbers distinct values, so a getter that reads the wrong field shows up. RANGED holds
        // the quantity range 3 to 5, and ENTRIES switches off only its second entry.
        const TestType xPickups = {
            TYPE,
            {{AMMO, AMMO, 0,
              {I(0xC689FBB6, 1), H(0xA2AC3708, 0x1A), H(0x86DFF4E0, 0x2B), H(0x9AB887F7, 0x3C), I(0x51DDE356, -5),
               I(0x463E48CD, 6), I(0xB368648B, 30), H(0x0AA2EC13, 0x41), H(0x98322A24, 0x42), H(0xB53A9ACE, 0x43),
               H(0x7965491A, 0x44)}},
             {RANGED, RANGED, 0, {I(0xC689FBB6, 2), I(0xD79E6671, 3), I(0x4446AF1F, 5)}},
             {PROP, PROP, 0, {I(0xC689FBB6, 4)}},
             {GOLD, GOLD, 0, {I(0xC689FBB6, 5)}},
             {ENTRIES, ENTRIES, 0, {I(0xC689FBB6, 3), B(EntryKey(1), false)}}}};
        LoadTestBody(WriteTestBody(3, false, {xPickups}), false);
        ASSERT_TRUE(StartServer(false, 1));
        // A fixed seed makes the random quantity draws the same on every run.
        Kelto_Random::SetSeed(1234);
        // The client objects share one report limiter with every earlier test: this test's reports are written in full.
        Talmor_ClientEntity_PhysicalObject::GetReportLimiter().Reset();
    }
    void TearDown() override
    {
        // The gold callback is shared by all client pickups and outlives the test that set it, so
        // it is cleared here even for tests that never touched it.
        ClientPickup::SetGoldFoundTest(nullptr);
        NetworkFixture::TearDown();
        // The multiplayer switch set up above would change how later tests' messages are packed.
        Talmor_Settings::ResetState();
        Talmor_PlayerInfo_Stats::DestroyAll();
        // A second registration for the same message and class is refused, so a description left
        // behind would make a later RegisterNetMsg fail.
        Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_PickupObject);
        // Bodies still alive are destroyed while the physics system is running; its shutdown comes
        // after.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Shutdown();
    }

    // Each call takes a new guid, so pickups never collide. A negative iQuantity asks for a draw
    // from the blueprint's range, bRemoveAtRest keeps the pickup out of the capped dropped list,
    // and bKeepEnabled false creates it with its body disabled. The result is null when the
    // blueprint is unknown.
    static Pickup* Drop(u32 uBlueprint, s32 iQuantity = 1, bool bRemoveAtRest = false, bool bKeepEnabled = true,
                        const Kelto_Vector_3& xAt = PICKUP_ZERO)
    {
        return Pickup::Create(Kelto_Entity_System::GenerateGameCreatedGuid(), xAt, Kelto_Maths::IdentityMatrix3x3, PICKUP_ZERO,
                              PICKUP_ZERO, uBlueprint, iQuantity, bRemoveAtRest, bKeepEnabled);
    }

    // The client mirror made from the pickup's create data.
    static ClientPickup* Mirror(Pickup& rxPickup, u32 uCutBytes = 0)
    {
        Kelto_Chunk_Memory_Stream xStream(4096, true);
        rxPickup.WriteClientCreateData(xStream);
        const u32 uSize = xStream.GetPosition() - uCutBytes;
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, uSize, KeltoEntityClass_PickupObject);
        std::memcpy(pxMessage->GetData(), xStream.GetBuffer(), uSize);
        pxMessage->SetFromGuid(rxPickup.GetGuid());
        // The guid is published around the factory call, because Create is given only the message.
        // It is set back to unregistered straight afterwards so that the next entity made does not
        // pick up this one's guid.
        Kelto_Entity_System::SetPendingCreationGuid(rxPickup.GetGuid());
        ClientPickup* pxClient = dynamic_cast<ClientPickup*>(ClientPickup::Create(pxMessage));
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        Kelto_Network::FreeMessage(pxMessage);
        return pxClient;
    }

    // The initialised client mirror of a new pickup of the blueprint that holds the gold index
    // (the pickup in rpxServer); null when either could not be made.
    static ClientPickup* MirrorWithGold(u32 uBlueprint, s32 iGold, Pickup*& rpxServer)
    {
        rpxServer = Drop(uBlueprint);
        if (!rpxServer)
            return nullptr;
        // The gold index must be set before mirroring, because the client learns it from the
        // create data. rpxServer is written in either case, so it can be valid while the returned
        // mirror is null.
        rpxServer->SetGoldIndex(iGold);
        ClientPickup* pxMirror = Mirror(*rpxServer);
        if (pxMirror)
            pxMirror->PostCreateInitialise();
        return pxMirror;
    }
};
} // namespace

TEST_F(TalmorPickupTest, CreationSetsTheDescriptionAndUnknownBlueprintsMakeNothing)
{
    Pickup* px = Drop(AMMO, 12);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetClassification(), KeltoEntityClass_PickupObject);
    EXPECT_EQ(px->GetPickupType(), 1);
    EXPECT_EQ(px->GetCollectHashA(), 0x1Au);
    EXPECT_EQ(px->GetItemBlueprint(), 0x2Bu);
    EXPECT_EQ(px->GetWeaponBlueprint(), 0x3Cu);
    EXPECT_EQ(px->GetValueB(), -5);
    EXPECT_EQ(px->GetValueC(), 6);
    EXPECT_EQ(px->GetPickupQuantity(), 12u);
    EXPECT_EQ(px->GetExtraHash(3), 0x44u);
    EXPECT_TRUE(px->IsCreatedAtRunTime());
    EXPECT_TRUE(px->IsWrittenToEntityChunk());
    EXPECT_EQ(Pickup::FindByGUID(px->GetGuid()), px);
    EXPECT_EQ(Pickup::GetDroppedList().GetNumEntries(), 1u);
    // 1 / the default mass of 30.
    EXPECT_NEAR(px->GetPhysicsObject()->GetInverseMass(false), 1.0f / 30.0f, 1e-6f);

    // With bRemoveAtRest the pickup is made as usual but does not join the dropped list, so the
    // count below stays at 1 from the first drop.
    Pickup* pxResting = Drop(AMMO, 1, true);
    ASSERT_NE(pxResting, nullptr);
    EXPECT_FALSE(pxResting->IsWrittenToEntityChunk());
    EXPECT_EQ(Pickup::GetDroppedList().GetNumEntries(), 1u);

    // The capture has to exist before the failing call so that the report is counted. The hash is
    // printed padded to eight digits, hence 0x00badbad for 0xBADBAD.
    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(Drop(0xBADBAD), nullptr);
    EXPECT_EQ(xCapture.Count("unable to find pickup BP 0x00badbad"), 1u) << xCapture.Text();
}

TEST_F(TalmorPickupTest, ANegativeQuantityDrawsFromTheBlueprintsRangeInclusive)
{
    std::set<u32> xSeen;
    // Two hundred draws over three possible values leave practically no chance of missing one, so
    // the set proves that both ends of the range can occur and nothing outside it does. Each
    // pickup is destroyed at once and never enters the dropped list.
    for (int i = 0; i < 200; ++i)
    {
        Pickup* px = Drop(RANGED, -1, true);
        ASSERT_NE(px, nullptr);
        xSeen.insert(px->GetPickupQuantity());
        px->Destroy();
    }
    EXPECT_EQ(xSeen, (std::set<u32>{3, 4, 5}));
    // Without a range both ends are 1.
    Pickup* px = Drop(PROP, -1, true);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetPickupQuantity(), 1u);
}

TEST_F(TalmorPickupTest, TheThirtyThirdDroppedPickupRemovesTheLeastWanted)
{
    // All made at once: no age, no score above 0, so the list grows past the cap.
    std::vector<Pickup*> axDropped;
    for (u32 u = 0; u < 33; ++u)
        axDropped.push_back(Drop(AMMO));
    // The score is age times distance, and the clock has not moved since the first drop: 0 x 200 =
    // 0 for each of them. Only a score above 0 can be chosen, so the 33rd drop removes nothing.
    EXPECT_EQ(Pickup::GetDroppedList().GetNumEntries(), 33u);
    for (Pickup* px : axDropped)
        EXPECT_FALSE(px->IsMarkedForDestruction());

    // Older ones score higher; with no player every distance counts as 200; of equal scores the
    // first met in the list goes.
    Frame(0.1);
    // After the frame the 33 pickups tie at 0.1 x 200 = 20, so list order decides. The expected
    // victim is taken from the list's own iterator, because that order need not be the order of
    // creation in axDropped.
    Pickup* pxFirst = nullptr;
    {
        Kelto_HashedList_It<Pickup> it(&Pickup::GetDroppedList(), true);
        pxFirst = it.GetCurrent();
    }
    Pickup* pxNewer = Drop(AMMO);
    ASSERT_NE(pxNewer, nullptr);
    u32 uRemoved = 0;
    for (Pickup* px : axDropped)
        uRemoved += px->IsMarkedForDestruction() ? 1 : 0;
    // One creation marks one pickup, even though the list was already over the cap before it.
    EXPECT_EQ(uRemoved, 1u);
    EXPECT_TRUE(pxFirst->IsMarkedForDestruction());
    EXPECT_FALSE(pxNewer->IsMarkedForDestruction());

    // Remove-at-rest pickups are neither counted nor removed.
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(Drop(AMMO, 1, true), nullptr);
    // Counts over the list of all pickups rather than the dropped list, so a mark on a
    // remove-at-rest pickup would be seen too. The total of 1 is the victim from before.
    u32 uMarked = 0;
    for (Kelto_HashedList_It<Pickup> it(&Pickup::GetList(), false); !it.IsFinished(); it.Next())
        uMarked += it.GetCurrent()->IsMarkedForDestruction() ? 1 : 0;
    EXPECT_EQ(uMarked, 1u);
}

// The positions are picked so that each wrong scoring rule removes a different pickup. Measuring
// to the farther player would choose pxBehindFirst with 200, measuring to the first player alone
// would choose pxBeyondSecond with 190, and leaving out the cap would choose pxFar with 250. Only
// age times the capped distance to the nearest player gives pxBetween.
TEST_F(TalmorPickupTest, TheLeastWantedIsTheOldestFarthestFromItsNearestPlayer)
{
    // Two players' actors, at the origin and 100 m along x.
    const u32 PLAYERS[2] = {1001, 1002}, ACTORS[2] = {6710, 6711};
    const Kelto_Vector_3 STANDS[2] = {PICKUP_ZERO, Kelto_Vector_3(100.0f, 0.0f, 0.0f)};
    for (u32 u = 0; u < 2; ++u)
    {
        // The actor must exist before it can be placed, and the player info is then pointed at it,
        // since a player's position comes from the actor it controls.
        Talmor_ServerEntity_Actor::Create(ACTORS[u]);
        Talmor_ServerEntity_Actor::FindByGUID(ACTORS[u])->SetPosition(STANDS[u]);
        Talmor_ServerEntity_PlayerInfo::Create(PLAYERS[u], *Talmor_PlayerInfo_Stats::FindOrCreate(PLAYERS[u]), false)
            ->ChangePuppetGuid(ACTORS[u]);
    }
    // Scores, as age x the distance to the nearest player capped at 200, once the older ones are 1 s old:
    // 28 at the first player score 0;
    for (u32 u = 0; u < 28; ++u)
        ASSERT_NE(Drop(AMMO, 1, false, true, STANDS[0]), nullptr);
    // both players 107.4 m away: 107.4, the highest;
    Pickup* pxBetween = Drop(AMMO, 1, false, true, Kelto_Vector_3(50.0f, 0.0f, 95.0f));
    // 100 and 200 m away: 100 (the farther player, 200);
    Pickup* pxBehindFirst = Drop(AMMO, 1, false, true, Kelto_Vector_3(-100.0f, 0.0f, 0.0f));
    // 190 and 90 m away: 90 (the first player alone, 190);
    Pickup* pxBeyondSecond = Drop(AMMO, 1, false, true, Kelto_Vector_3(190.0f, 0.0f, 0.0f));
    ASSERT_NE(pxBetween, nullptr);
    ASSERT_NE(pxBehindFirst, nullptr);
    ASSERT_NE(pxBeyondSecond, nullptr);
    // and, half as old, one 500 m from both: 0.5 x 200 = 100 (uncapped, 250).
    Frame(0.5);
    Pickup* pxFar = Drop(AMMO, 1, false, true, Kelto_Vector_3(0.0f, 0.0f, -500.0f));
    ASSERT_NE(pxFar, nullptr);
    // The list is full but not over the cap, so the next drop is the one that forces a removal.
    // Nothing has been removed up to here.
    ASSERT_EQ(Pickup::GetDroppedList().GetNumEntries(), 32u);
    Frame(0.5);

    // The new pickup has age 0 and so scores 0; it pushes the list to 33 without competing for
    // removal.
    ASSERT_NE(Drop(AMMO), nullptr);
    std::vector<Pickup*> axRemoved;
    for (Kelto_HashedList_It<Pickup> it(&Pickup::GetList(), false); !it.IsFinished(); it.Next())
        if (it.GetCurrent()->IsMarkedForDestruction())
            axRemoved.push_back(it.GetCurrent());
    ASSERT_EQ(axRemoved.size(), 1u);
    EXPECT_EQ(axRemoved[0], pxBetween) << "removed the pickup at " << axRemoved[0]->GetPosition().x << " "
                                       << axRemoved[0]->GetPosition().z;
}

TEST_F(TalmorPickupTest, RestingBodiesAreDisabledOrRemoved)
{
    Pickup* pxKept = Drop(AMMO, 1, false, true);
    Pickup* pxGone = Drop(AMMO, 1, true, true);
    Pickup* pxDisabled = Drop(AMMO, 1, false, false);
    ASSERT_TRUE(pxKept && pxGone && pxDisabled);
    EXPECT_FALSE(pxKept->GetPhysicsObject()->IsDisabled());
    EXPECT_TRUE(pxDisabled->GetPhysicsObject()->IsDisabled());
    // A body that is still awake is left alone by Update whatever its removal setting, so these
    // checks separate the sleep test from mere passing of time.
    Frame(0.05);
    pxKept->Update();
    pxGone->Update();
    EXPECT_FALSE(pxKept->GetPhysicsObject()->IsDisabled());
    EXPECT_FALSE(pxGone->IsMarkedForDestruction());
    // Sleep is forced rather than waited for. On the next Update the same resting state leads two
    // ways: pxKept only loses its enabled body, while pxGone is marked for destruction.
    pxKept->GetPhysicsObject()->PutToSleep();
    pxGone->GetPhysicsObject()->PutToSleep();
    pxKept->Update();
    pxGone->Update();
    EXPECT_TRUE(pxKept->GetPhysicsObject()->IsDisabled());
    EXPECT_FALSE(pxKept->IsMarkedForDestruction());
    EXPECT_TRUE(pxGone->IsMarkedForDestruction());
}

TEST_F(TalmorPickupTest, StaticPropsGetAStaticBodyAndNoExtraOneOnTheServer)
{
    Pickup* pxProp = Drop(PROP, 1, false, true);
    // The ammunition serves as the contrast: it gets a dynamic body, along with the ignored
    // polygon flag and line-of-sight flag checked below.
    Pickup* pxAmmo = Drop(AMMO);
    ASSERT_TRUE(pxProp && pxAmmo);
    EXPECT_EQ(pxProp->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_STATIC);
    EXPECT_FALSE(pxProp->GetPhysicsObject()->IsExcludedFromBroadphaseB());
    EXPECT_EQ(pxAmmo->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_DYNAMIC);
    EXPECT_EQ(pxAmmo->GetPhysicsObject()->GetPolygonFlagsToIgnore() & 0x200, 0x200);
    EXPECT_TRUE(pxAmmo->GetFlags() & Kelto_ServerEntity_PhysicalObject::FLAG_NO_LINE_OF_SIGHT_2);
    // A static body never sleeps into anything.
    pxProp->GetPhysicsObject()->PutToSleep();
    pxProp->Update();
    EXPECT_FALSE(pxProp->IsMarkedForDestruction());

    // Server and client share this process, and the server's pickup already has its static body.
    // The mirror must therefore end up without a body even after PostCreateInitialise.
    ClientPickup* pxMirror = Mirror(*pxProp);
    ASSERT_NE(pxMirror, nullptr);
    pxMirror->PostCreateInitialise();
    EXPECT_EQ(pxMirror->GetPickupType(), 4);
    EXPECT_EQ(pxMirror->GetPhysicsObject(), nullptr);
    delete pxMirror;
}

TEST_F(TalmorPickupTest, ChunkVersionsReadTheirFields)
{
    Pickup* px = Drop(AMMO, 9);
    ASSERT_NE(px, nullptr);
    struct Case
    {
        u32 uVersion;
        s32 iGold;
        f32 fTime;
        u32 uExtra0;
    };
    // Each version adds one field: the two extra hashes, the creation time, the gold index.
    const Case axCases[] = {{0, -1, 0.0f, 0}, {1, -1, 0.0f, 0x91}, {2, -1, 12.5f, 0x91}, {3, 7, 12.5f, 0x91}};
    // Builds a chunk by hand for each version and reads it into a pickup of another blueprint. The
    // stream holds the version, the two base class parts, the fixed fields, and then the versioned
    // fields newest first: gold index, creation time, extra hashes. Version 2, for example, has
    // the time and hashes but no gold index.
    for (const Case& c : axCases)
    {
        Kelto_Chunk_Memory_Stream xOut(4096, true);
        xOut << c.uVersion;
        // The qualified calls bypass the pickup's own override, so just the base class parts are
        // written and the fields after them can be laid out by hand.
        px->Kelto_ServerEntity_PickupObject::WriteToChunkStream(xOut);
        px->Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xOut);
        xOut << u32(0x1A) << u32(0x2B) << u32(0x3C) << s32(2) << s32(-8) << s32(9) << u32(77);
        if (c.uVersion >= 3)
            xOut << s32(7);
        if (c.uVersion >= 2)
            xOut << 12.5f;
        if (c.uVersion >= 1)
            xOut << u32(0x91) << u32(0x92);
        // The reader starts as a PROP of kind 4 with none of the extra hashes, so kind 2 and hash
        // 0x91 can only have come from the stream. Its gold index is set to -1 and its creation
        // time noted, because older versions must leave both as they were.
        Pickup* pxReader = Drop(PROP, 1, true);
        ASSERT_NE(pxReader, nullptr);
        pxReader->SetGoldIndex(-1);
        const f32 fOwnTime = pxReader->GetCreationTime();
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        pxReader->ReadFromChunkStream(xIn);
        // The read position must land exactly at the end: a missed field would leave bytes over,
        // and a misread one would shift whatever follows in a larger stream.
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition()) << c.uVersion;
        EXPECT_EQ(pxReader->GetWeaponBlueprint(), 0x3Cu) << c.uVersion;
        EXPECT_EQ(pxReader->GetPickupType(), 2) << c.uVersion;
        EXPECT_EQ(pxReader->GetValueB(), -8) << c.uVersion;
        EXPECT_EQ(pxReader->GetPickupQuantity(), 77u) << c.uVersion;
        EXPECT_EQ(pxReader->GetGoldIndex(), c.iGold) << c.uVersion;
        EXPECT_FLOAT_EQ(pxReader->GetCreationTime(), c.uVersion >= 2 ? c.fTime : fOwnTime) << c.uVersion;
        EXPECT_EQ(pxReader->GetExtraHash(0), c.uExtra0) << c.uVersion;
    }
    // A version from the future reads nothing past its version word.
    Kelto_Chunk_Memory_Stream xOut(4096, true);
    px->WriteToChunkStream(xOut);
    std::vector<u8> auc(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    // The version word is stored low byte first, so changing this one byte turns version 3 into
    // version 4 and leaves the rest of the chunk intact.
    EXPECT_EQ(auc[0], 3u);
    auc[0] = 4;
    Pickup* pxReader = Drop(PROP, 1, true);
    ASSERT_NE(pxReader, nullptr);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    pxReader->ReadFromChunkStream(xIn);
    EXPECT_EQ(xIn.GetPosition(), 4u);
    // The kind is still 4 from the PROP blueprint, which shows that the refused chunk changed
    // nothing here.
    EXPECT_EQ(pxReader->GetPickupType(), 4);
    // The current version reads back what it wrote.
    auc[0] = 3;
    Kelto_Chunk_Memory_Stream xCurrent(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    pxReader->ReadFromChunkStream(xCurrent);
    EXPECT_EQ(xCurrent.GetPosition(), auc.size());
    EXPECT_EQ(pxReader->GetPickupQuantity(), 9u);
    EXPECT_EQ(pxReader->GetExtraHash(1), 0x42u);
}

TEST_F(TalmorPickupTest, RecordsAndRegistration)
{
    Pickup* px = Drop(AMMO, 3, false, true, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    ASSERT_NE(px, nullptr);
    // Picking up sets bit 0 of the flags, so the record has a known bit to look for at byte 60.
    px->PickUp();
    Talmor_PickupClientUpdate xRecord;
    Talmor_PickupClientUpdate::Fill(xRecord, *px);
    u8 auc[64];
    xRecord.Serialise(auc);
    f32 fX;
    std::memcpy(&fX, auc + 20, 4);
    EXPECT_FLOAT_EQ(fX, 1.0f);
    // The low two bytes are enough to recognise the blueprint, since 0x6500 fits in 16 bits: 0x00
    // | (0x65 << 8).
    EXPECT_EQ(auc[56] | (auc[57] << 8), AMMO);
    EXPECT_EQ(auc[60] & 1, 1);
    Talmor_PickupClientUpdate xBack;
    // One byte short of the full 64 must be refused before the record is filled from it.
    EXPECT_FALSE(xBack.Read(auc, 63));
    ASSERT_TRUE(xBack.Read(auc, 64));
    EXPECT_EQ(xBack.m_uPickupFlags & 1, 1u);
    EXPECT_EQ(xBack.m_xBase.m_xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));

    // Removes any existing description first, so that the successful registration below is really
    // the first. The attempt with the create message type fails because this record only describes
    // client updates.
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_PickupObject);
    EXPECT_FALSE(Talmor_PickupClientUpdate::RegisterNetMsg(KELTO_MSG_CLIENTCREATE, KeltoEntityClass_PickupObject));
    ASSERT_TRUE(Talmor_PickupClientUpdate::RegisterNetMsg(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_PickupObject));
    const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_PickupObject);
    ASSERT_NE(pxNetMsg, nullptr);
    EXPECT_EQ(pxNetMsg->GetDataSize(), 64u);
    EXPECT_EQ(pxNetMsg->GetNumFields(), 11u);
    // Field 10 is the last of the 11, the flags word: 60 + 4 bytes gives the full record size of
    // 64.
    EXPECT_EQ(pxNetMsg->GetField(10)->m_usByteOffset, 60u);
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(Talmor_PickupClientUpdate::RegisterNetMsg(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_PickupObject));
    EXPECT_EQ(xCapture.Count("already exists"), 1u);
}

TEST_F(TalmorPickupTest, TheClientMirrorReadsTheCreateDataAndFollowsUpdates)
{
    Pickup* px = Drop(AMMO, 3);
    ASSERT_NE(px, nullptr);
    px->SetGoldIndex(4);
    ClientPickup* pxMirror = Mirror(*px);
    ASSERT_NE(pxMirror, nullptr);
    EXPECT_EQ(ClientPickup::FindByGUID(px->GetGuid()), pxMirror);
    EXPECT_EQ(pxMirror->GetPickupType(), 1);
    EXPECT_EQ(pxMirror->GetCollectHashA(), 0x1Au);
    EXPECT_EQ(pxMirror->GetValueB(), -5);
    EXPECT_EQ(pxMirror->GetQuantity(), 3u);
    EXPECT_EQ(pxMirror->GetGoldIndex(), 4);
    EXPECT_EQ(pxMirror->GetExtraHash(2), 0x43u);
    EXPECT_TRUE(pxMirror->IsCreatedAtRunTime());
    EXPECT_FALSE(pxMirror->RemovesAtRest());
    EXPECT_FALSE(pxMirror->IsCollected());

    // Sends the server pickup's current state to the mirror, cut to uSize bytes, which must not
    // exceed the 64-byte buffer. The pickup is marked as picked up first, so a complete record
    // always carries the collected bit.
    auto Update = [&](u32 uSize) {
        px->PickUp();
        Talmor_PickupClientUpdate xRecord;
        Talmor_PickupClientUpdate::Fill(xRecord, *px);
        u8 auc[64];
        xRecord.Serialise(auc);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, uSize, KeltoEntityClass_PickupObject);
        std::memcpy(pxMessage->GetData(), auc, uSize);
        EXPECT_TRUE(pxMirror->HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
    };
    {
        Kelto_TestAssertCapture xCapture;
        // Sixty bytes end just before the flags, so the mirror cannot learn of the collection. The
        // message still counts as handled, but its size is reported and the mirror stays
        // uncollected.
        Update(60);
        EXPECT_FALSE(pxMirror->IsCollected());
        EXPECT_GE(xCapture.Count(), 1u);
    }
    Update(64);
    EXPECT_TRUE(pxMirror->IsCollected());
    delete pxMirror;

    // A create message cut short is read as far as it goes and reported.
    Kelto_TestAssertCapture xCapture;
    // The first mirror is gone before this one is made with the same guid. Losing the last 10
    // bytes does not stop creation; it yields an object and one report.
    ClientPickup* pxShort = Mirror(*px, 10);
    ASSERT_NE(pxShort, nullptr);
    EXPECT_EQ(xCapture.Count("Failed to read all data in client creation chunk"), 1u) << xCapture.Text();
    delete pxShort;
}

TEST_F(TalmorPickupTest, FoundGoldStaysHidden)
{
    ClientPickup::SetGoldFoundTest([](s32 iIndex) { return iIndex == 2; });
    struct Case
    {
        u32 uBlueprint;
        s32 iGold;
        bool bHidden;
    };
    // Index 2 counts as found. The third case gives ammunition that same index to show that the
    // kind is checked as well as the index.
    const Case axCases[] = {{GOLD, 2, true}, {GOLD, 3, false}, {AMMO, 2, false}};
    for (const Case& c : axCases)
    {
        Pickup* px = nullptr;
        ClientPickup* pxMirror = MirrorWithGold(c.uBlueprint, c.iGold, px);
        ASSERT_NE(pxMirror, nullptr) << c.uBlueprint;
        EXPECT_EQ(pxMirror->IsCollected(), c.bHidden) << c.iGold;
        // Whatever the server's flags say afterwards.
        Talmor_PickupClientUpdate xRecord;
        // The server pickup was never picked up, so this record says "not collected". For found
        // gold the client must keep its own answer instead of taking the flag from the server.
        Talmor_PickupClientUpdate::Fill(xRecord, *px);
        u8 auc[64];
        xRecord.Serialise(auc);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, 64, KeltoEntityClass_PickupObject);
        std::memcpy(pxMessage->GetData(), auc, 64);
        pxMirror->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(pxMirror->IsCollected(), c.bHidden) << c.iGold;
        delete pxMirror;
    }
}

// The HUD's pickup icons read each client pickup's kind and whether it is hidden or taken; found
// gold is taken.
TEST_F(TalmorPickupTest, TheHUDReadsEachPickupsKindAndWhetherItIsTaken)
{
    ClientPickup::SetGoldFoundTest([](s32 iIndex) { return iIndex == 2; });
    struct Case
    {
        u32 uBlueprint;
        s32 iGold;
        u32 uKind;
        bool bTaken;
    };
    const Case axCases[] = {{GOLD, 2, 5, true}, {GOLD, 3, 5, false}, {AMMO, -1, 1, false}};
    for (const Case& c : axCases)
    {
        Pickup* px = nullptr;
        ClientPickup* pxMirror = MirrorWithGold(c.uBlueprint, c.iGold, px);
        ASSERT_NE(pxMirror, nullptr) << c.uBlueprint;
        std::vector<Talmor_HUD_PickupFacts> axFacts;
        Talmor_Actor_HUD_World::Get().GetPickups(axFacts);
        // The server's pickup exists too but must not be listed. The count also relies on each
        // round deleting its mirror, otherwise the second case would find two.
        ASSERT_EQ(axFacts.size(), 1u) << "only the client pickups";
        EXPECT_EQ(axFacts[0].uPickupKind, c.uKind) << c.uBlueprint;
        EXPECT_EQ(axFacts[0].bHiddenOrTaken, c.bTaken) << c.iGold;
        delete pxMirror;
    }
    std::vector<Talmor_HUD_PickupFacts> axNone;
    Talmor_Actor_HUD_World::Get().GetPickups(axNone);
    EXPECT_TRUE(axNone.empty());
}

TEST_F(TalmorPickupTest, EntriesWithoutAQuantityFollowTheirNumberedBool)
{
    // Quantity 0 makes the entries depend on the blueprint's bools, while any entry counts as
    // enabled with quantity 2, including the one set to false.
    Pickup* pxEmpty = Drop(ENTRIES, 0);
    Pickup* pxFull = Drop(ENTRIES, 2);
    ASSERT_TRUE(pxEmpty && pxFull);
    ClientPickup* pxEmptyMirror = Mirror(*pxEmpty);
    ClientPickup* pxFullMirror = Mirror(*pxFull);
    ASSERT_TRUE(pxEmptyMirror && pxFullMirror);
    struct Case
    {
        u32 uIndex;
        bool bEmpty;
    };
    // Index 1 reads "02", which the blueprint sets false; the others are absent and default true.
    const Case axCases[] = {{0, true}, {1, false}, {2, true}};
    for (const Case& c : axCases)
    {
        EXPECT_EQ(pxEmptyMirror->IsEntryEnabled(c.uIndex), c.bEmpty) << c.uIndex;
        EXPECT_TRUE(pxFullMirror->IsEntryEnabled(c.uIndex)) << c.uIndex;
    }
    delete pxEmptyMirror;
    delete pxFullMirror;
}

TEST_F(TalmorPickupTest, AnActorsDroppedWeaponBecomesAPickupWithItsRounds)
{
    Talmor_ServerActor_World xWorld;
    Talmor_ServerActor_PickupRequest xRequest;
    xRequest.m_uGuid = 6545;
    xRequest.m_xPosition = Kelto_Vector_3(1.0f, 1.0f, 1.0f);
    xRequest.m_xOrientation = Kelto_Maths::IdentityMatrix3x3;
    xRequest.m_xVelocity = Kelto_Vector_3(0.0f, 2.0f, 0.0f);
    xRequest.m_uBlueprintHash = RANGED;
    // Seventeen lies outside RANGED's own range of 3 to 5, so finding it in the pickup proves that
    // the rounds were passed on and not drawn from the blueprint.
    xRequest.m_iRounds = 17;
    xRequest.m_bFlag = true;
    xWorld.CreatePickup(xRequest);
    Pickup* px = Pickup::FindByGUID(6545);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetPickupQuantity(), 17u);
    EXPECT_TRUE(px->RemovesAtRest());
    // Kept enabled: it flies from the hand.
    EXPECT_FALSE(px->GetPhysicsObject()->IsDisabled());
    // Weapons dropped by actors are removed at rest, so they do not use up places in the capped
    // list.
    EXPECT_EQ(Pickup::GetDroppedList().GetNumEntries(), 0u);
}

TEST_F(TalmorPickupTest, TheActorsWorldReadsAndCollectsTheServersPickups)
{
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    Pickup* pxGold = Drop(GOLD);
    Pickup* pxAmmo = Drop(AMMO, 12);
    ASSERT_NE(pxGold, nullptr);
    ASSERT_NE(pxAmmo, nullptr);
    pxGold->SetGoldIndex(7);
    const struct
    {
        const char* szName;
        u32 uGuid;
        bool bFound;
        s32 iType;
        // The expected reward is the pickup's gold index whatever its kind: 7 for the gold, and
        // for the ammunition whichever index it was created with.
        u32 uReward;
    } axCases[] = {
        {"gold", pxGold->GetGuid(), true, Pickup::TYPE_GOLD, 7},
        {"ammunition", pxAmmo->GetGuid(), true, Pickup::TYPE_AMMUNITION, static_cast<u32>(pxAmmo->GetGoldIndex())},
        {"nothing there", 424242, false, 0, 0},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        s32 iType = 0;
        // Starts with bits set so that the later check for 0 proves GetPickup wrote the flags.
        u32 uFlags = 0xFF;
        u32 uReward = 0;
        ASSERT_EQ(rxWorld.GetPickup(x.uGuid, iType, uFlags, uReward), x.bFound);
        if (!x.bFound)
        {
            // Collecting what is not there is harmless.
            rxWorld.CollectPickup(x.uGuid, 30001);
            continue;
        }
        EXPECT_EQ(iType, x.iType);
        EXPECT_EQ(uReward, x.uReward);
        EXPECT_EQ(uFlags, 0u);
        rxWorld.CollectPickup(x.uGuid, 30001);
        // Collecting does not remove the entity at once: it is still found, now with its collected
        // bit set.
        ASSERT_TRUE(rxWorld.GetPickup(x.uGuid, iType, uFlags, uReward));
        // Bit 0 now stops a second collection.
        EXPECT_EQ(uFlags, 1u);
    }
}
