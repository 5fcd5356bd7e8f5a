/*
 * Drives a server pickup through blueprint setup, pick up, respawn, drop, timed destruction,
 * saving and loading, spatial lookup and the skin it takes from a container. The fixture starts a
 * server and the physics system, Make registers a blueprint and builds a pickup from it, and
 * FramesUntil then steps the clock and updates that pickup until a condition holds. Durations are
 * therefore checked as frame counts. The time scale, the pickup tree and the container systems are
 * static state that outlives a single pickup, so the time scale and the container systems are put
 * back when a test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_pickupobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_network_test;
using namespace kelto_attachment_test;

namespace
{
typedef Kelto_ServerEntity_PickupObject Pickup;

const u32 PICKUPS = Pickup::uPICKUPS_TYPE_HASH;
const u32 BP_PICKUPOBJECT = 0xB0000001u;
// Seconds per frame. The expected counts below follow from it: 2.5 s is 50 frames, 5 s is 100 and
// 10 s is 200.
const f32 FRAME = 0.05f;

class PickupTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
    }
    void TearDown() override
    {
        // The freeze test ends with the scale at 0. Without this reset a later test could inherit
        // it, and its timers would stand still.
        Kelto_Timers::SetGameTimeScale(1.0f);
        NetworkFixture::TearDown();
        Kelto_Blueprint_System::Shutdown();
        // Physics objects go before the physics system that they belong to.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }

    // A pickup of a blueprint with the given respawn time, limit and dropped lifetime.
    Pickup* Make(f32 fRespawnTime, s32 iMaxToSpawn, f32 fDroppedLifetime = 0.0f, u32 uBlueprint = BP_PICKUPOBJECT)
    {
        // The hash must be new for a second pickup with other settings in the same test, which is
        // why callers pass their own. The quantity of 7 is what the setup and save tests look for.
        AddBlueprint(PICKUPS, uBlueprint,
                     {Param::Hash("Skin", 0x5C1), Param::Hash("Animation", 0xA1), Param::Float("RespawnTime", fRespawnTime),
                      Param::Int("MaxToSpawn", iMaxToSpawn), Param::Int("Quantity", 7),
                      Param::FloatKey(Pickup::uDROPPED_LIFETIME_KEY, fDroppedLifetime)});
        Pickup* pxPickup = Pickup::Create(Kelto_Vector_3(1, 2, 3), Kelto_Maths::IdentityMatrix3x3, uBlueprint);
        // The spawn place differs from the creation place at (1, 2, 3), so a test can tell a
        // respawn from a pickup that was never moved.
        pxPickup->SetSpawnTransform(Kelto_Vector_3(10, 0, 0), Kelto_Maths::IdentityMatrix3x3);
        return pxPickup;
    }

    // Runs frames (updating the pickup) until the condition holds; the frame count, or uMax + 1.
    template <class TCondition> u32 FramesUntil(Pickup* pxPickup, TCondition fnDone, u32 uMax = 1000)
    {
        // The clock moves before the update, so the first update already sees a full step. The
        // condition is tested only after an update, so the smallest result is 1, even if it held
        // beforehand. With uMax at 400, a condition that never holds gives 401.
        for (u32 u = 1; u <= uMax; ++u)
        {
            Frame(FRAME);
            pxPickup->Update();
            if (fnDone())
                return u;
        }
        return uMax + 1;
    }
};
} // namespace

TEST_F(PickupTest, ABlueprintSetsThePickupUpAndItIsAPickupOnly)
{
    Pickup* pxPickup = Make(2.5f, -1, 4.0f);
    EXPECT_EQ(pxPickup->GetBlueprintHash(), BP_PICKUPOBJECT);
    EXPECT_EQ(pxPickup->GetSkinID(0), 0x5C1u);
    EXPECT_EQ(pxPickup->GetAnimID(), 0xA1u);
    // The start value is not fixed, only its range: from 0 up to but not including 1.
    EXPECT_GE(pxPickup->GetAnimTimer(), 0.0f);
    EXPECT_LT(pxPickup->GetAnimTimer(), 1.0f);
    EXPECT_EQ(pxPickup->GetRespawnTime(), 2.5f);
    EXPECT_EQ(pxPickup->GetDroppedLifetime(), 4.0f);
    EXPECT_EQ(pxPickup->GetQuantity(), 7);
    EXPECT_EQ(pxPickup->GetPosition(), Kelto_Vector_3(1, 2, 3));
    EXPECT_TRUE(pxPickup->HasPhysicsObject());
    EXPECT_EQ(Pickup::GetRegistry()->FindEntity(pxPickup->GetGuid(), true), pxPickup);
    // Classification matches the exact class, not its bases: the pickup answers no to the physical
    // object class, yet the cast to that type below still succeeds.
    EXPECT_TRUE(pxPickup->IsClassification(KeltoEntityClass_PickupObject));
    EXPECT_FALSE(pxPickup->IsClassification(KeltoEntityClass_PhysicalObject));
    EXPECT_NE(Kelto_ServerEntity_PhysicalObject::FromEntity(pxPickup), nullptr);

    AddBlueprint(PICKUPS, 0xB0000009u, {Param::Float("RespawnTime", 1.0f)});
    // The capture has to be alive before Create runs, because the message is raised while the
    // blueprint is being applied.
    Kelto_TestAssertCapture xAsserts;
    Pickup::Create(Kelto_Vector_3(0, 0, 0), Kelto_Maths::IdentityMatrix3x3, 0xB0000009u);
    EXPECT_TRUE(xAsserts.Has("Pickup blueprint has no container or skin set!"));
}

TEST_F(PickupTest, APickedUpPickupRespawnsAtItsSpawnPlaceAsOftenAsItsLimitAllows)
{
    struct Case
    {
        // The limit counts the first placement too: 3 allows two respawns and 1 allows none. With
        // -1 there is no limit, so all four rounds respawn.
        s32 iMaxToSpawn;
        u32 uRespawns;
    } axCases[] = {{-1, 4}, {1, 0}, {3, 2}};
    u32 uBlueprint = BP_PICKUPOBJECT;
    for (const Case& x : axCases)
    {
        // Each case takes the next hash, so three blueprints with different limits stand side by
        // side.
        Pickup* pxPickup = Make(2.5f, x.iMaxToSpawn, 0.0f, uBlueprint++);
        u32 uRespawns = 0;
        for (u32 uRound = 0; uRound < 4; ++uRound)
        {
            // Moved off the spawn place, so that the position check after the respawn proves that
            // the respawn put it back.
            pxPickup->SetPosition(Kelto_Vector_3(-5, 0, 0));
            pxPickup->PickUp();
            ASSERT_TRUE(pxPickup->IsPickedUp());
            EXPECT_TRUE(pxPickup->GetPhysicsObject()->IsDisabled());
            // 200 frames are 10 s, four times the respawn time, so a result of 201 means that the
            // limit has been reached.
            const u32 uFrames = FramesUntil(pxPickup, [&] { return !pxPickup->IsPickedUp(); }, 200);
            if (uFrames > 200)
                break;
            ++uRespawns;
            // 2.5 s of 0.05 s frames, or the first frame after.
            EXPECT_GE(uFrames, 50u);
            EXPECT_LE(uFrames, 51u);
            EXPECT_EQ(pxPickup->GetPosition(), Kelto_Vector_3(10, 0, 0));
            EXPECT_FALSE(pxPickup->GetPhysicsObject()->IsDisabled());
            // The count starts at 1 for the first placement, so it reads 2 after the first
            // respawn.
            EXPECT_EQ(pxPickup->GetSpawnCount(), static_cast<s32>(uRespawns) + 1);
        }
        EXPECT_EQ(uRespawns, x.uRespawns) << "max to spawn " << x.iMaxToSpawn;
        // Picked up for good: its own timers never destroy it.
        EXPECT_FALSE(pxPickup->IsMarkedForDestruction());
        EXPECT_FALSE(pxPickup->IsDestroyPending());
    }
}

TEST_F(PickupTest, APickupThatDoesNotRespawnOrWasDroppedDiesFiveSecondsAfterThePickup)
{
    // A respawn time of 0 means no respawn, so picking it up starts the 5 s destroy timer instead.
    // At 0.05 s a frame that is exactly 100 frames, with no spare frame allowed.
    Pickup* pxOnce = Make(0.0f, -1);
    pxOnce->PickUp();
    EXPECT_EQ(pxOnce->GetDestroyTimer(), 5.0f);
    EXPECT_EQ(FramesUntil(pxOnce, [&] { return pxOnce->IsMarkedForDestruction(); }), 100u);

    // Dropped with no lifetime: it lies until picked up, then dies after 5 s even though it could respawn.
    Pickup* pxDropped = Make(2.5f, -1, 0.0f, 0xB0000002u);
    pxDropped->SetDropped(true);
    EXPECT_TRUE(pxDropped->IsDropped());
    // 401 is the "never happened" result: after 400 frames, or 20 s, a lifetime of 0 has not ended
    // the pickup.
    EXPECT_EQ(FramesUntil(pxDropped, [&] { return pxDropped->IsMarkedForDestruction(); }, 400), 401u);
    pxDropped->PickUp();
    EXPECT_TRUE(pxDropped->IsDestroyPending());
    EXPECT_EQ(FramesUntil(pxDropped, [&] { return pxDropped->IsMarkedForDestruction(); }), 100u);
    // The 2.5 s respawn time runs out halfway through the 5 s wait, so a respawn would have had
    // time to show here.
    EXPECT_TRUE(pxDropped->IsPickedUp()) << "no respawn while dying";
}

TEST_F(PickupTest, ADroppedPickupDiesOnceItHasLainLongerThanItsLifetime)
{
    Pickup* pxPickup = Make(2.5f, -1, 10.0f);
    pxPickup->SetDropped(true);
    const u32 uFrames = FramesUntil(pxPickup, [&] { return pxPickup->IsMarkedForDestruction(); });
    // This timer counts up and must pass the lifetime, not just reach it. Rounding in the summed
    // frames decides between frame 200 and 201.
    EXPECT_GT(pxPickup->GetDroppedTimer(), 10.0f);
    EXPECT_GE(uFrames, 200u);
    EXPECT_LE(uFrames, 201u);
    pxPickup->SetDropped(false);
    EXPECT_FALSE(pxPickup->IsDropped());
}

TEST_F(PickupTest, TimeScaleZeroFreezesEveryTimer)
{
    // One pickup for each timer: respawn, dropped and destroy.
    Pickup* pxRespawning = Make(2.5f, -1);
    Pickup* pxDropped = Make(2.5f, -1, 10.0f, 0xB0000002u);
    Pickup* pxDying = Make(0.0f, -1, 0.0f, 0xB0000003u);
    pxRespawning->PickUp();
    pxDropped->SetDropped(true);
    pxDying->PickUp();
    // One frame at normal speed gets the timers going, so the later comparison is with running
    // timers, not with ones that never started.
    Frame(FRAME);
    for (Pickup* px : {pxRespawning, pxDropped, pxDying})
        px->Update();
    const f32 fRespawn = pxRespawning->GetRespawnTimer();
    const f32 fDropped = pxDropped->GetDroppedTimer();
    const f32 fDestroy = pxDying->GetDestroyTimer();
    EXPECT_GT(fRespawn, 0.0f);
    Kelto_Timers::SetGameTimeScale(0.0f);
    // 300 frames are 15 s, longer than the 2.5 s, 5 s and 10 s that these timers need to run out.
    for (u32 u = 0; u < 300; ++u)
    {
        Frame(FRAME);
        for (Pickup* px : {pxRespawning, pxDropped, pxDying})
            px->Update();
    }
    EXPECT_EQ(pxRespawning->GetRespawnTimer(), fRespawn);
    EXPECT_EQ(pxDropped->GetDroppedTimer(), fDropped);
    EXPECT_EQ(pxDying->GetDestroyTimer(), fDestroy);
    EXPECT_TRUE(pxRespawning->IsPickedUp());
    EXPECT_FALSE(pxDying->IsMarkedForDestruction());
}

TEST_F(PickupTest, SaveBlocksOfEveryVersionAreRead)
{
    Pickup* pxSource = Make(2.5f, 3);
    // A quarter turn, so e12 is 1 where an identity matrix has 0. A reader that skipped the
    // orientation would be noticed.
    pxSource->SetSpawnTransform(Kelto_Vector_3(4, 5, 6), Kelto_Matrix_3x3(0, 1, 0, -1, 0, 0, 0, 0, 1));
    pxSource->PickUp();
    // The respawn raises the spawn count to 2, which sets it apart from the 1 expected of versions
    // that do not store it.
    ASSERT_LE(FramesUntil(pxSource, [&] { return !pxSource->IsPickedUp(); }), 1000u);
    // Dropping it before the second pick up sets both flags and starts the destroy timer, so those
    // fields are not zero in the saved block.
    pxSource->SetDropped(true);
    pxSource->PickUp();
    Frame(FRAME);
    pxSource->Update();
    ASSERT_EQ(pxSource->GetSpawnCount(), 2);
    ASSERT_GT(pxSource->GetDestroyTimer(), 0.0f);

    // The physical-object block of the source.
    Kelto_Chunk_Memory_Stream xObject(4096, true);
    // The qualified call bypasses the pickup's own override and writes the base class part alone.
    pxSource->Kelto_ServerEntity_PhysicalObject::WriteToChunkStream(xObject);
    const std::vector<u8> aucObject(static_cast<const u8*>(xObject.GetBuffer()),
                                    static_cast<const u8*>(xObject.GetBuffer()) + xObject.GetPosition());
    // The fields after the version word, as version 1003 writes them.
    Kelto_Chunk_Memory_Stream xOwn(256, true);
    pxSource->WriteToChunkStream(xOwn);
    const std::vector<u8> aucOwn(static_cast<const u8*>(xOwn.GetBuffer()) + 4,
                                 static_cast<const u8*>(xOwn.GetBuffer()) + xOwn.GetPosition());
    // Three words of position, nine of orientation and six single fields make 18 words, or 72
    // bytes. A field added to the writer fails here first, before the older layouts cut from this
    // block go wrong.
    ASSERT_EQ(aucOwn.size(), 4u * (3 + 9 + 6));

    auto Word = [](s32 i) {
        std::vector<u8> auc(4);
        std::memcpy(auc.data(), &i, 4);
        return auc;
    };
    auto Cat = [](std::initializer_list<std::vector<u8>> a) {
        std::vector<u8> auc;
        for (const auto& x : a)
            auc.insert(auc.end(), x.begin(), x.end());
        return auc;
    };
    // Version 1001 has neither spawn count nor destroy timer: the last two words drop out.
    const std::vector<u8> aucOwn1001(aucOwn.begin(), aucOwn.end() - 8);
    // Version 1002 lacks only the destroy timer, which is the last word: 68 bytes remain, against
    // 64 for version 1001.
    const std::vector<u8> aucOwn1002(aucOwn.begin(), aucOwn.end() - 4);
    struct Case
    {
        const char* szName;
        std::vector<u8> aucBlock;
        // True where the block carries the physical object data, which is the only source of
        // health. In these cases it follows the version word at 1000 and precedes it at 999.
        bool bObjectBlock;
        s32 iSpawnCount;
        bool bDestroyTimer;
        bool bReport;
    } axCases[] = {
        {"old: object block, then version 999", Cat({aucObject, Word(999), aucOwn1001}), true, 1, false, false},
        {"1000: version, object block", Cat({Word(1000), aucObject, aucOwn1001}), true, 1, false, false},
        {"1001", Cat({Word(1001), aucOwn1001}), false, 1, false, false},
        {"1002", Cat({Word(1002), aucOwn1002}), false, 2, false, false},
        {"1003", Cat({Word(1003), aucOwn}), false, 2, true, false},
        {"1004", Cat({Word(1004), aucOwn}), false, 2, true, true},
    };
    for (const Case& x : axCases)
    {
        // Built directly, without a blueprint, so the quantity and spawn place checked below have
        // to come from the stream.
        Pickup* pxRead = new Pickup(KeltoEntityClass_PickupObject, 60000, true);
        // A marker value: it survives unless an object block is read over it.
        pxRead->SetHealth(0.25f);
        Kelto_TestAssertCapture xAsserts;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(x.aucBlock.size()), x.aucBlock.data());
        pxRead->ReadFromChunkStream(xIn);
        // The reader must use up the block exactly, since a wrong length would shift whatever is
        // read next from the same stream.
        EXPECT_EQ(xIn.GetPosition(), x.aucBlock.size()) << x.szName;
        EXPECT_EQ(pxRead->GetSpawnPosition(), Kelto_Vector_3(4, 5, 6)) << x.szName;
        EXPECT_EQ(pxRead->GetSpawnOrientation().e12, 1.0f) << x.szName;
        EXPECT_EQ(pxRead->GetPickupFlags(), Pickup::FLAG_PICKED_UP | Pickup::FLAG_DROPPED) << x.szName;
        EXPECT_EQ(pxRead->GetRespawnTimer(), pxSource->GetRespawnTimer()) << x.szName;
        EXPECT_EQ(pxRead->GetQuantity(), 7) << x.szName;
        EXPECT_EQ(pxRead->GetSpawnCount(), x.iSpawnCount) << x.szName;
        EXPECT_EQ(pxRead->GetDestroyTimer(), x.bDestroyTimer ? pxSource->GetDestroyTimer() : 0.0f) << x.szName;
        EXPECT_EQ(pxRead->GetHealth(), x.bObjectBlock ? pxSource->GetHealth() : 0.25f) << x.szName;
        // A version that is too new is reported but still read with the 1003 layout, so the field
        // checks above hold for 1004 as well.
        EXPECT_EQ(xAsserts.Has("Unknown chunk version (1004), max version recognised is 1003"), x.bReport) << x.szName;
        pxRead->PreDestructionShutdown();
        delete pxRead;
    }
}

TEST_F(PickupTest, TheTreeHoldsTheLivePickupsAndRebuildsWhenOneComesOrGoes)
{
    Pickup* pxA = Make(2.5f, -1);
    Pickup* pxB = Make(2.5f, -1, 0.0f, 0xB0000002u);
    pxB->SetPosition(Kelto_Vector_3(50, 0, 0));
    Frame(FRAME);
    // The reference stays bound to the one shared tree, but it is GetTree that brings the contents
    // up to date. That is why later steps call it again before looking through rxTree.
    Pickup::Tree& rxTree = Pickup::GetTree();
    EXPECT_EQ(rxTree.GetNumLeaves(), 2u);
    struct Collect
    {
        void Visit(Pickup* px) { m_apx.push_back(px); }
        std::vector<Pickup*> m_apx;
    } xNear;
    // The box spans x from 40 to 60: it takes in pxB at 50 and leaves out pxA at 1.
    rxTree.VisitOverlapping(Kelto_Bounding_Box(40, 60, -10, 10, -10, 10), xNear);
    EXPECT_EQ(xNear.m_apx, (std::vector<Pickup*>{pxB}));
    EXPECT_TRUE(pxA->GetWorldBoundingBox().Contains(Kelto_Vector_3(1, 2, 3)));

    // The same frame: nothing more; a new pickup: rebuilt at the next query.
    Frame(FRAME);
    Pickup::GetTree();
    // No pickup came or went since the last query, so the new frame costs a refit, not a rebuild.
    // A rebuild sets this counter back to 0.
    EXPECT_EQ(rxTree.GetRefitsSinceRebuild(), 1u);
    Pickup* pxC = Make(2.5f, -1, 0.0f, 0xB0000003u);
    Pickup::GetTree();
    EXPECT_EQ(rxTree.GetNumLeaves(), 3u);
    EXPECT_EQ(rxTree.GetRefitsSinceRebuild(), 0u);
    // Marked ones are left out; a deleted one makes the tree rebuild.
    pxC->Destroy();
    pxA->PreDestructionShutdown();
    delete pxA;
    Frame(FRAME);
    // Of three pickups one is marked and one deleted, which leaves pxB. The tree hands out plain
    // pointers, so a deleted pickup must not remain in it.
    EXPECT_EQ(Pickup::GetTree().GetNumLeaves(), 1u);
    Pickup::ClearTree();
    EXPECT_TRUE(rxTree.IsEmpty());
}

TEST_F(PickupTest, ASpawnCountReadAtItsTopStaysThereOnTheNextRespawn)
{
    Pickup* pxSource = Make(2.5f, -1);
    Kelto_Chunk_Memory_Stream xOut(256, true);
    pxSource->WriteToChunkStream(xOut);
    std::vector<u8> auc(static_cast<const u8*>(xOut.GetBuffer()), static_cast<const u8*>(xOut.GetBuffer()) + xOut.GetPosition());
    // After the version: the spawn place (12 + 36 bytes), two timers, the quantity, the flags, the count.
    const u32 uFlagsAt = 4 + 12 + 36 + 12;
    const u32 uPickedUp = Kelto_ServerEntity_PickupObject::FLAG_PICKED_UP;
    const s32 iTop = std::numeric_limits<s32>::max();
    std::memcpy(auc.data() + uFlagsAt, &uPickedUp, 4);
    std::memcpy(auc.data() + uFlagsAt + 4, &iTop, 4);
    // The 2.5 s respawn time comes from this blueprint, as the save block holds the timers but not
    // that setting.
    Pickup* pxLoaded = Make(2.5f, -1, 0.0f, BP_PICKUPOBJECT + 1);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    pxLoaded->ReadFromChunkStream(xIn);
    ASSERT_TRUE(pxLoaded->IsPickedUp());
    ASSERT_EQ(pxLoaded->GetSpawnCount(), iTop);
    ASSERT_LE(FramesUntil(pxLoaded, [&] { return !pxLoaded->IsPickedUp(); }, 200), 200u);
    // The respawn did happen, but adding one to the largest s32 would overflow, so the count has
    // to hold at that value.
    EXPECT_EQ(pxLoaded->GetSpawnCount(), iTop);
}

namespace
{
// A server tree whose first skinned mesh is known, counting its destructions.
class PickupWrapperTree : public Kelto_ContainerWrapper_ServerTree
{
public:
    explicit PickupWrapperTree(int* piDestroyed) : m_piDestroyed(piDestroyed) {}
    // The counter belongs to the systems object, which therefore has to outlive every tree it
    // hands out.
    ~PickupWrapperTree() override { ++*m_piDestroyed; }
    bool FindFirstMeshWithSkin(u32& ruSkinHash, u32& ruAnimHash) override
    {
        ruSkinHash = 0x5C2;
        ruAnimHash = 0xA2;
        return true;
    }
    int* m_piDestroyed;
};

class PickupWrapperSystems : public Kelto_ContainerWrapper_Systems
{
public:
    Kelto_AnimationAttachment* CreateMarkerAttachment(u32, const Kelto_PhysicalObject_InputState&, u32) override
    {
        return nullptr;
    }
    Kelto_AnimationAttachment_BoneRelative* CreateBoneAttachment(u32, const Kelto_PhysicalObject_InputState&,
                                                                 u32) override
    {
        return nullptr;
    }
    Kelto_ContainerWrapper_Instance* GetInstance(Kelto_AnimationAttachment&) override { return nullptr; }
    // Records what was asked for and returns a new tree. The caller owns it, and its deletion
    // shows up in m_iDestroyed.
    Kelto_ContainerWrapper_ServerTree* CreateServerInstance(u32 uDefinition,
                                                            const Kelto_PhysicalObject_InputState& xState) override
    {
        m_auDefinitions.push_back(uDefinition);
        m_xLastState = xState;
        return new PickupWrapperTree(&m_iDestroyed);
    }
    std::vector<u32> m_auDefinitions;
    Kelto_PhysicalObject_InputState m_xLastState;
    int m_iDestroyed = 0;
};
} // namespace

// A container pickup takes the skin of the container's mesh from the tree its wrapper keeps.
TEST_F(PickupTest, AContainerPickupWearsTheSkinOfItsContainersMesh)
{
    PickupWrapperSystems xSystems;
    // Set before Create, because the pickup asks for its tree while the blueprint is being
    // applied.
    Kelto_ContainerWrapper::SetSystems(&xSystems);
    // No skin or animation is given here, so the 0x5C2 and 0xA2 checked below can only come from
    // the tree.
    AddBlueprint(PICKUPS, 0xB0000011u, {Param::HashKey(Pickup::uCONTAINER_KEY, 0xC0C0)});
    Pickup* pxPickup = Pickup::Create(Kelto_Vector_3(0, 0, 0), Kelto_Maths::IdentityMatrix3x3, 0xB0000011u);
    ASSERT_NE(pxPickup, nullptr);
    EXPECT_EQ(pxPickup->GetContainerHash(), 0xC0C0u);
    EXPECT_EQ(xSystems.m_auDefinitions, (std::vector<u32>{0xC0C0u}));
    EXPECT_EQ(xSystems.m_xLastState.GetNumInputs(), 1u);
    EXPECT_EQ(xSystems.m_xLastState.GetInput(0), Pickup::uCONTAINER_STATE_ON);
    EXPECT_EQ(pxPickup->GetSkinID(0), 0x5C2u);
    EXPECT_EQ(pxPickup->GetAnimID(), 0xA2u);
    EXPECT_TRUE(pxPickup->GetContainerWrapper().HasServerTree());

    // A blueprint applied again releases the old tree before making the new one.
    pxPickup->ApplyBlueprint(pxPickup->GetBlueprint());
    EXPECT_EQ(xSystems.m_auDefinitions.size(), 2u);
    EXPECT_EQ(xSystems.m_iDestroyed, 1);
    // Deleted by hand while xSystems is still alive: the tree's destructor writes to a counter
    // inside it.
    delete pxPickup;
    EXPECT_EQ(xSystems.m_iDestroyed, 2);
    // xSystems is a local, so the static pointer to it must be cleared before it goes out of
    // scope.
    Kelto_ContainerWrapper::SetSystems(nullptr);
}
