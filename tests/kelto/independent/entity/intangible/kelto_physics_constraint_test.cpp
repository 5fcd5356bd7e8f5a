/*
 * Checks the server entities that tie one or two rigid bodies together through a record in the
 * physics constraint manager. An entity has a record from construction on, reading a chunk fills
 * it in, and PostLoadInitialise looks up the bodies by GUID and part ID and binds them. Containers
 * are reached through a double that maps parts to body handles and notes what was asked. The tests
 * also cover rebuilds of a container, records removed behind an entity's back, destruction, and
 * the order in which a level reset tears things down.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/intangible/kelto_serverentity_physics_constraint.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/affector/kelto_serverentity_affector.h"
#include "kelto/independent/entity/affector/kelto_serverentity_affector_wind.h"
#include "kelto/independent/entity/intangible/kelto_serverentity_forcefield_conveyor.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_waypointblockervolume.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_rigidbodydefinition.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_triggers_test;

namespace
{
typedef Kelto_ServerEntity_Physics_Constraint_OneBody OneBody;
typedef Kelto_ServerEntity_Physics_Constraint_TwoBody TwoBody;

// SetUp creates a container under the first GUID; nothing is created under the second, so looking
// it up must fail.
const u32 CONTAINER = 6620;
const u32 MISSING = 6621;

// The client containers as the constraints reach them through their server containers: which part
// gives which body, and what was asked.
class Containers : public Kelto_ServerEntity_Container_ClientSide
{
public:
    bool GetPhysicsEntries(u32, std::vector<PhysicsEntry>&) override { return false; }
    bool GetBlockingParts(u32, Kelto_Container_UniqueID, std::vector<BlockingPart>&) override { return false; }
    bool GetMeshAnimationTime(u32, Kelto_Container_UniqueID, f32&) override { return false; }
    const Kelto_ClientContainerInstance* FindClientInstance(u32, Kelto_Container_UniqueID) override { return nullptr; }
    s32 GetPartPhysicsHandle(u32, u32 uPartID, bool bSecond) override
    {
        // Noted before the lookup, so that a question about a part without a body is recorded too.
        // The container's GUID is not kept, only the part and whether the second body was meant.
        m_axAsked.push_back(std::make_pair(uPartID, bSecond ? 1u : 0u));
        const auto it = m_xParts.find(uPartID);
        return it == m_xParts.end() ? KELTO_INVALID_HANDLE : it->second;
    }
    std::map<u32, s32> m_xParts;
    std::vector<std::pair<u32, u32>> m_axAsked;
};

class ConstraintTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        Kelto_Physics_System::Initialise();
        // The double is put in place before the container is made, so that the container finds it
        // from the start.
        Kelto_ServerEntity_Container_ClientSide::Set(&m_xContainers);
        m_pxContainer = new Kelto_ServerEntity_Container(CONTAINER);
    }
    void TearDown() override
    {
        // The entities go first, while their records and the double still exist. Bodies follow,
        // and the physics system that holds them goes last.
        TriggerFixture::TearDown();
        Kelto_ServerEntity_Container_ClientSide::Set(nullptr);
        for (s32 iHandle : m_aiBodies)
            Kelto_Physics_RigidBodyInstance::Destroy(iHandle);
        Kelto_Physics_System::Shutdown();
    }
    // Returns the handle rather than the pointer, because handles are what the container double
    // gives out and what the records are compared with.
    s32 Body(float fX)
    {
        const s32 iHandle = Kelto_Physics_RigidBodyInstance::CreateDynamic();
        m_aiBodies.push_back(iHandle);
        Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_RigidBodyInstance::FromHandle(iHandle);
        p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xShape);
        p->SetDefinition();
        p->TeleportPosition(Kelto_AVector3(fX, 0, 0));
        return iHandle;
    }
    // Stops after reading. Bodies are resolved in PostLoadInitialise, which a test calls itself,
    // often with an assert capture set up in between.
    template <class T> static T* Make(u32 uGuid, const std::vector<u8>& auc)
    {
        T* px = static_cast<T*>(T::Create(uGuid));
        Read(*px, auc);
        return px;
    }
    // The part IDs are written from version 1 on; with version 0 the two arguments are ignored.
    // The record comes last, written by a local object used only for its format. A tolerance of
    // 0.125 is exact in binary, so the tests can compare it with EXPECT_EQ.
    static std::vector<u8> TwoBodyChunk(u32 uVersion, u32 uA, u32 uB, u32 uPartA, u32 uPartB)
    {
        return Bytes([&](Kelto_Chunk_Stream& x) {
            x << uVersion << uA << uB;
            if (uVersion >= 1)
                x << uPartA << uPartB;
            Kelto_Physics_Constraint_TwoBody xRecord;
            xRecord.m_fTolerance = 0.125f;
            xRecord.WriteToChunkStream(x);
        });
    }
    // Same scheme with one body. Its tolerance of 0.25 differs from the two-body one, so the two
    // cannot be mixed up unnoticed.
    static std::vector<u8> OneBodyChunk(u32 uVersion, u32 uBody, u32 uPart)
    {
        return Bytes([&](Kelto_Chunk_Stream& x) {
            x << uVersion << uBody;
            if (uVersion >= 1)
                x << uPart;
            Kelto_Physics_Constraint_OneBody xRecord;
            xRecord.m_fTolerance = 0.25f;
            xRecord.WriteToChunkStream(x);
        });
    }

    Containers m_xContainers;
    Kelto_ServerEntity_Container* m_pxContainer = nullptr;
    Kelto_CollisionObject_Box m_xShape{-0.25f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f};
    std::vector<s32> m_aiBodies;
};

// An unregistered GUID means that no body was set, which is not an error: no report is made and no
// container is asked, even though part 4 is given.
TEST_F(ConstraintTest, OneBodyWithoutABodyResolvesNothing)
{
    Kelto_TestAssertCapture xAsserts;
    OneBody* px = Make<OneBody>(6622, OneBodyChunk(1, KELTO_GUID_UNREGISTERED, 4));
    px->PostLoadInitialise();
    EXPECT_EQ(xAsserts.Count(), 0u);
    EXPECT_TRUE(m_xContainers.m_axAsked.empty());
    ASSERT_NE(px->GetRecord(), nullptr);
    // The record exists and keeps its loaded tolerance; it is merely not valid while no body is
    // bound.
    EXPECT_FALSE(px->GetRecord()->IsValid());
    EXPECT_EQ(px->GetRecord()->GetTolerance(), 0.25f);
    EXPECT_FALSE(px->HasBodies());
}

TEST_F(ConstraintTest, TwoBodyLooksUpBothBodiesEvenWhenOneIsMissing)
{
    m_xContainers.m_xParts[7] = Body(0.0f);
    TwoBody* px = Make<TwoBody>(6623, TwoBodyChunk(1, CONTAINER, MISSING, 7, 8));
    // The capture starts after the load, so the single report counted below comes from the lookup.
    Kelto_TestAssertCapture xAsserts;
    px->PostLoadInitialise();
    EXPECT_EQ(xAsserts.Count(), 1u);
    // Body B has no entity to ask, so the double sees the question for part 7 alone.
    EXPECT_TRUE(xAsserts.Has("Failed to find physical object or container entity with GUID 6621"));
    // Body A was still looked up and the constraint registered with its container.
    EXPECT_EQ(m_xContainers.m_axAsked, (std::vector<std::pair<u32, u32>>{{7, 0}}));
    EXPECT_TRUE(m_pxContainer->HasAttachedConstraint(6623));
    EXPECT_EQ(m_pxContainer->GetNumAttachedConstraints(), 1u);
    Kelto_Physics_Constraint_TwoBody* pxRecord = px->GetRecord();
    ASSERT_NE(pxRecord, nullptr);
    EXPECT_FALSE(pxRecord->IsValid());
    // Although part 7 has a body, A is not bound either: when an entity is missing, both sides
    // stay unbound.
    EXPECT_EQ(pxRecord->m_xBodyA.GetHandle(), KELTO_INVALID_HANDLE);
    EXPECT_EQ(pxRecord->m_xBodyB.GetHandle(), KELTO_INVALID_HANDLE);
}

// Unlike a missing entity, a part that has lost its body clears its own side and leaves the other
// bound.
TEST_F(ConstraintTest, ContainerRebuildRebindsAndABodyThatWentUnbinds)
{
    const s32 iA = Body(0.0f);
    const s32 iB = Body(1.0f);
    m_xContainers.m_xParts[1] = iA;
    m_xContainers.m_xParts[2] = iB;
    TwoBody* px = Make<TwoBody>(6624, TwoBodyChunk(1, CONTAINER, CONTAINER, 1, 2));
    px->PostLoadInitialise();
    ASSERT_TRUE(px->GetRecord()->IsValid());
    EXPECT_EQ(px->GetRecord()->m_xBodyB.GetHandle(), iB);
    // Both bodies come from one container, so the second value of each pair tells them apart: part
    // 1 is asked for as the first body, part 2 as the second.
    EXPECT_EQ(m_xContainers.m_axAsked, (std::vector<std::pair<u32, u32>>{{1, 0}, {2, 1}}));

    // The container rebuilt without part 2 and calls the constraint it knows of again.
    m_xContainers.m_xParts.erase(2);
    ASSERT_EQ(Kelto_ServerEntity_Physics_Constraint::FindByGUID(6624), px);
    EXPECT_TRUE(m_pxContainer->HasAttachedConstraint(6624));
    m_pxContainer->RefreshAttachedConstraints();
    EXPECT_EQ(px->GetRecord()->m_xBodyA.GetHandle(), iA);
    EXPECT_EQ(px->GetRecord()->m_xBodyB.GetHandle(), KELTO_INVALID_HANDLE);
    // A two-body record is valid only while both sides are bound, so losing B is enough.
    EXPECT_FALSE(px->GetRecord()->IsValid());
    // This goes by the stored GUIDs and not by the bound bodies, so it still holds for the
    // container after the unbinding.
    EXPECT_TRUE(px->IsConstrainedTo(CONTAINER));
    EXPECT_FALSE(px->IsConstrainedTo(MISSING));
}

TEST_F(ConstraintTest, ChunkVersions)
{
    // Version 0: no part IDs, the description follows the GUIDs.
    TwoBody* pxOld = Make<TwoBody>(6625, TwoBodyChunk(0, 11, 12, 0, 0));
    EXPECT_EQ(pxOld->GetBodyAGUID(), 11u);
    EXPECT_EQ(pxOld->GetBodyBGUID(), 12u);
    EXPECT_EQ(pxOld->GetBodyAPartID(), 0u);
    EXPECT_EQ(pxOld->GetBodyBPartID(), 0u);
    ASSERT_NE(pxOld->GetRecord(), nullptr);
    // The tolerance comes out right only if the record is read directly after the two GUIDs. A
    // reader that expected part IDs there would be off by eight bytes.
    EXPECT_EQ(pxOld->GetRecord()->GetTolerance(), 0.125f);
    OneBody* pxOldOne = Make<OneBody>(6626, OneBodyChunk(0, 13, 0));
    EXPECT_EQ(pxOldOne->GetBodyGUID(), 13u);
    EXPECT_EQ(pxOldOne->GetRecord()->GetTolerance(), 0.25f);

    // Version 2: one report, nothing read, the default record from construction stays.
    for (bool bTwo : {false, true})
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_ServerEntity_Physics_Constraint* px =
            bTwo ? static_cast<Kelto_ServerEntity_Physics_Constraint*>(TwoBody::Create(bTwo ? 6627 : 6628))
                 : static_cast<Kelto_ServerEntity_Physics_Constraint*>(OneBody::Create(6628));
        // Taken before the read, to show below that a refused chunk neither replaces nor frees the
        // record the entity was built with.
        const s32 iDefault = px->GetConstraintHandle();
        Read(*px, bTwo ? TwoBodyChunk(2, 11, 12, 3, 4) : OneBodyChunk(2, 13, 3));
        EXPECT_EQ(xAsserts.Count(), 1u);
        EXPECT_TRUE(xAsserts.Has(bTwo ? "Kelto_ServerEntity_Physics_Constraint_TwoBody: Unknown chunk version (2)"
                                      : "Kelto_ServerEntity_Physics_Constraint_OneBody: Unknown chunk version (2)"));
        EXPECT_EQ(px->GetConstraintHandle(), iDefault);
        ASSERT_NE(px->GetConstraint(), nullptr);
        // The GUIDs 11, 12 and 13 in the refused chunks were not taken over either.
        EXPECT_FALSE(px->HasBodies());
    }
}

// Both kinds draw handles that must differ, since an entity or the manager is given a bare number.
// The kinds alternate in the list, so ai[0] belongs to a one-body and ai[1] to a two-body
// constraint.
TEST_F(ConstraintTest, OneAndTwoBodyHandlesNeverCoincide)
{
    std::vector<s32> ai;
    for (int i = 0; i < 3; ++i)
    {
        ai.push_back(static_cast<OneBody*>(OneBody::Create(6630 + 2 * i))->GetConstraintHandle());
        ai.push_back(static_cast<TwoBody*>(TwoBody::Create(6631 + 2 * i))->GetConstraintHandle());
    }
    // Compares each handle with those after it, which is 15 pairs for the six handles.
    for (size_t i = 0; i < ai.size(); ++i)
        for (size_t j = i + 1; j < ai.size(); ++j)
            EXPECT_NE(ai[i], ai[j]);
    // Asking for the wrong kind gives null instead of a record of the other type.
    EXPECT_EQ(Kelto_Physics_ConstraintManager::GetTwoBody(ai[0]), nullptr);
    EXPECT_EQ(Kelto_Physics_ConstraintManager::GetOneBody(ai[1]), nullptr);
}

TEST_F(ConstraintTest, OnlyTheDestructMessageIsHandled)
{
    OneBody* px = static_cast<OneBody*>(OneBody::Create(6640));
    const s32 iHandle = px->GetConstraintHandle();
    // These messages are turned down with false and, as checked after the loop, leave the record
    // in place.
    for (u16 usID : {(u16)KELTO_MSG_ACTIVATE, (u16)KELTO_MSG_DEACTIVATE, (u16)KELTO_MSG_TRIGGER, (u16)KELTO_MSG_EXPRESSION})
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
        EXPECT_FALSE(px->HandleMessage(pxMessage)) << usID;
        Kelto_Network::FreeMessage(pxMessage);
    }
    // A null message is turned down in the same way and must not be read.
    EXPECT_FALSE(px->HandleMessage(nullptr));
    EXPECT_EQ(px->GetConstraintHandle(), iHandle);
    // Destruct takes effect within the call: the record is gone from the manager, the entity's
    // handle is reset and its GUID no longer finds it, while the object itself can still be
    // questioned.
    Kelto_Message* pxDestruct = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 0, 0);
    EXPECT_TRUE(px->HandleMessage(pxDestruct));
    Kelto_Network::FreeMessage(pxDestruct);
    EXPECT_TRUE(px->IsMarkedForDestruction());
    EXPECT_EQ(px->GetConstraintHandle(), KELTO_INVALID_HANDLE);
    EXPECT_EQ(Kelto_Physics_ConstraintManager::GetOneBody(iHandle), nullptr);
    EXPECT_EQ(Kelto_ServerEntity_Physics_Constraint::FindByGUID(6640), nullptr);
}

// Physics can remove a record without telling the entity, which then holds a handle that leads
// nowhere. The entity has to put up with that in its other calls and still save a chunk that
// loads.
TEST_F(ConstraintTest, ABrokenRecordStillWritesAReadableChunk)
{
    TwoBody* px = Make<TwoBody>(6641, TwoBodyChunk(1, CONTAINER, CONTAINER, 5, 6));
    const s32 iHandle = px->GetConstraintHandle();
    // The physics system removed the broken record.
    ASSERT_TRUE(Kelto_Physics_ConstraintManager::Destroy(iHandle));
    EXPECT_EQ(px->GetConstraint(), nullptr);
    // With no record to destroy this returns false and leaves the old handle as it was, unlike the
    // destruct message, which resets it.
    EXPECT_FALSE(px->DestroyConstraint());
    EXPECT_EQ(px->GetConstraintHandle(), iHandle);
    {
        Kelto_TestAssertCapture xAsserts;
        px->InitialiseConstraint();
        EXPECT_TRUE(xAsserts.Has("Failed to find physics constraint for initialisation"));
    }
    // Neither call has a result to check; the point is that both return when there is no record
    // behind the handle.
    px->SetConstraintFrame(Kelto_AVector3(1, 2, 3), Kelto_Maths::IdentityAMatrix3x3);
    px->RenderConstraintDebug();

    // The first pass saves the two-body entity from above; the second breaks a one-body entity in
    // the same way and saves that.
    for (bool bOne : {false, true})
    {
        Kelto_ServerEntity_Physics_Constraint* pxBroken = px;
        if (bOne)
        {
            OneBody* pxOne = Make<OneBody>(6642, OneBodyChunk(1, CONTAINER, 5));
            Kelto_Physics_ConstraintManager::Destroy(pxOne->GetConstraintHandle());
            pxBroken = pxOne;
        }
        Kelto_Chunk_Memory_Stream xOut(64, true);
        pxBroken->WriteToChunkStream(xOut);
        Kelto_TestAssertCapture xAsserts;
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        Kelto_ServerEntity_Physics_Constraint* pxCopy =
            bOne ? static_cast<Kelto_ServerEntity_Physics_Constraint*>(OneBody::Create(6643))
                 : static_cast<Kelto_ServerEntity_Physics_Constraint*>(TwoBody::Create(6644));
        pxCopy->ReadFromChunkStream(xIn);
        // Equal positions mean that the reader used up exactly what was written, so the writer
        // must have put a full record in the chunk even though its own was gone.
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition()) << bOne;
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        EXPECT_NE(pxCopy->GetConstraint(), nullptr);
        // The GUIDs live in the entity and not in the record, so they survive the loss.
        EXPECT_TRUE(pxCopy->IsConstrainedTo(CONTAINER));
    }
}

// Calls GetBodyHandle directly on an object that exists but has no physics body. The outcome is a
// report and an invalid handle, not a search among the containers.
TEST_F(ConstraintTest, PhysicalObjectsWithoutABodyAreReported)
{
    Kelto_Entity_Server* pxObject = Kelto_ServerEntity_PhysicalObject::Create(6645);
    ASSERT_EQ(Kelto_ServerEntity_PhysicalObject::FindByGUID(6645), pxObject);
    OneBody* px = Make<OneBody>(6646, OneBodyChunk(1, 6645, 0));
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(px->GetBodyHandle(6645, 0, 0), KELTO_INVALID_HANDLE);
    EXPECT_TRUE(xAsserts.Has("Unexpected Physical object with invalid physics handle"));
    // Physical objects come before containers.
    EXPECT_TRUE(m_xContainers.m_axAsked.empty());
}

// The GUID can be used again because the entity reset has removed the first holder. The handle is
// 0 because the physics reset starts numbering afresh, which is also why a surviving entity could
// hit a new record.
TEST_F(ConstraintTest, LevelResetLeavesTheNextLevelsRecordsAlone)
{
    OneBody* pxOld = static_cast<OneBody*>(OneBody::Create(6647));
    ASSERT_NE(pxOld->GetConstraint(), nullptr);
    Kelto_Entity_System::Reset();
    Kelto_Physics_System::Reset();
    OneBody* pxNew = static_cast<OneBody*>(OneBody::Create(6647));
    EXPECT_EQ(pxNew->GetConstraintHandle(), 0);
    EXPECT_NE(pxNew->GetConstraint(), nullptr);
}

// The level's classes of constraints, conveyors, blockers and affectors are made by the registry, server side only.
TEST_F(ConstraintTest, RegistryCreatesTheServerOnlyClasses)
{
    // The fixture does not register the classes, so this test does it and undoes it at the end.
    Kelto_EntityClass_Registry::RegisterAll();
    const struct
    {
        u16 usClass;
        // The creation function is compared as a pointer, so a class ID wired to another class's
        // Create is caught even if that one returns an entity.
        Kelto_EntityClass_CreateServerFn pfnCreate;
    } axCases[] = {
        {KeltoEntityClass_Affector, &Kelto_ServerEntity_Affector::Create},
        {KeltoEntityClass_Affector_Wind, &Kelto_ServerEntity_Affector_Wind::Create},
        {KeltoEntityClass_ForceField_Conveyor, &Kelto_ServerEntity_ForceField_Conveyor::Create},
        {KeltoEntityClass_WaypointBlockerVolume, &Kelto_ServerEntity_WaypointBlockerVolume::Create},
        {KeltoEntityClass_Physics_OneBodyConstraint, &OneBody::Create},
        {KeltoEntityClass_Physics_TwoBodyConstraint, &TwoBody::Create},
    };
    for (const auto& c : axCases)
    {
        const Kelto_EntityClass_Server* pxClass = Kelto_EntityClass_Registry::GetServerClass(c.usClass);
        ASSERT_NE(pxClass, nullptr) << c.usClass;
        EXPECT_EQ(pxClass->m_pfnCreateServer, c.pfnCreate) << c.usClass;
        EXPECT_EQ(Kelto_EntityClass_Registry::GetClientClass(c.usClass), nullptr) << c.usClass;
        Kelto_Entity_Server* px = Kelto_EntityClass_Registry::CreateServerEntity(c.usClass, 6648);
        ASSERT_NE(px, nullptr);
        EXPECT_TRUE(px->IsClassification(c.usClass));
        // Frees GUID 6648 for the next class in the table.
        Kelto_Entity_System::DestroyAllEntities();
    }
    Kelto_EntityClass_Registry::Shutdown();
}

// A constraint entity left alive across the physics reset would remove the next level's record
// with the same handle: the level reset destroys entities first.
TEST(ConstraintLevelReset, EntitiesGoBeforeThePhysicsRestartsHandles)
{
    u32 uNumSteps = 0;
    const Kelto_Core::Step* pxSteps = Kelto_Core::GetTable(Kelto_Core::TABLE_RESETFORLEVEL, uNumSteps);
    // Stays at -1 when no step has the name, so the two ASSERT_GE checks fail on a missing step
    // before the indexes are compared or used.
    int iEntities = -1, iPhysics = -1;
    for (u32 u = 0; u < uNumSteps; ++u)
    {
        if (std::string(pxSteps[u].szOperation) == "Kelto_Entity_System::Reset")
            iEntities = (int)u;
        if (std::string(pxSteps[u].szOperation) == "Kelto_Physics_System::Reset")
            iPhysics = (int)u;
    }
    ASSERT_GE(iEntities, 0);
    ASSERT_GE(iPhysics, 0);
    // The position in the table stands for the order of the reset, so the lower index has to be
    // the entity step.
    EXPECT_LT(iEntities, iPhysics);
    EXPECT_NE(pxSteps[iEntities].pfnOperation, nullptr);
    EXPECT_NE(pxSteps[iPhysics].pfnOperation, nullptr);
}
} // namespace
