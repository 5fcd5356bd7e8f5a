/*
 * Registers small part definitions, builds server instance trees from them and checks how those
 * trees are searched, switched, saved, read back and drawn. A test first adds its leaf parts with
 * AddKind and its collections with AddCollection, then lets InstanceTree create and initialise the
 * instances against DoubleOwner, which plays the entity. State enters through SetInputState or
 * through byte blocks composed with Header and read by ReadInstanceData; it is checked through
 * getters or by comparing written bytes. Instances keep using the registered definition objects,
 * so a test can alter a definition after its tree exists and see the effect at once.
 */
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/container/kelto_containerwrapper.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"

using namespace container_test;

namespace
{
const u32 S_ON = Kelto_ContainerState::uON_STATE_HASH;
const u32 S_OFF = Kelto_ContainerState::uOFF_STATE_HASH;
// The tests need these values to be distinct where they meet in one tree. Some are also spelled
// out in expected texts: INSTANCE_ROOT in the invalid ID report, STATE_IDLE and STATE_B in the
// debug lines. Changing one of those means changing the text too.
const u32 STATE_A = 0x51A79DD4u;
const u32 STATE_B = 0x51A79DD5u;
const u32 STATE_IDLE = 0x51A79DD6u;
const u32 INSTANCE_ROOT = 0x51A79DC7u;
const u32 INSTANCE_INNER = 0x51A79DC8u;
const u32 MESH_1 = 0x51A79DC9u;
const u32 MESH_2 = 0x51A79DCAu;
const u32 HEALTH = 0x51A79DCBu;
const u32 SOUND = 0x51A79DCCu;
const u32 EFFECT = 0x51A79DCDu;
const u32 BLOCKER = 0x51A79DCEu;
const u32 ATTACHMENT = 0x51A79DD7u;
const u32 CONSTRAINT_1 = 0x51A79DDAu;
const u32 CONSTRAINT_2 = 0x51A79DDBu;
// DoubleOwner answers with this GUID and the init record carries it, so it is what GetOwnerGUID
// gives anywhere in an InstanceTree.
const u32 INSTANCE_GUID = 9560;

// One state of a collection's machine. An assignment names a child, the state it receives and
// which of the child's inputs receives it. A threshold names another state to use instead when
// health has dropped to its percentage.
struct StateSpec
{
    u32 uHash;
    std::vector<Kelto_ContainerState::ChildAssignment> axAssignments;
    std::vector<Kelto_ContainerState::HealthThreshold> axThresholds;
};

// The content of one collection record. The constructor puts hash and children first and gives the
// rest defaults, so a plain collection is just {hash, {children}} with one input and no states of
// its own.
struct CollectionSpec
{
    CollectionSpec(u32 uHash_, std::vector<u32> auChildren_, u32 uFlags_ = 0, u32 uNumEvents_ = 0, u32 uNumInputs_ = 1,
                   std::vector<StateSpec> axStates_ = {})
        : uHash(uHash_), auChildren(std::move(auChildren_)), uFlags(uFlags_), uNumEvents(uNumEvents_),
          uNumInputs(uNumInputs_), axStates(std::move(axStates_))
    {
    }
    u32 uHash;
    std::vector<u32> auChildren;
    u32 uFlags;
    u32 uNumEvents;
    // Not a constructor argument, so it stays empty unless a caller fills it; the record then
    // still carries the list's head with a count of 0.
    std::vector<u32> auExtra;
    u32 uNumInputs;
    std::vector<StateSpec> axStates;
};

// A list is the number 1, the count and then the hashes, so {SOUND, EFFECT} takes 16 bytes. An
// empty list still writes its first two words, which keeps the reader in step.
void WriteList(Kelto_Chunk_Stream& s, const std::vector<u32>& au)
{
    s << (u32)1 << (u32)au.size();
    for (u32 u : au)
        s << u;
}

// A collection read from its record by the definitions' own reader and handed to the system.
void AddCollection(const CollectionSpec& x)
{
    // The stream holds bare values without names, so the order of the writes below is the format
    // itself. A field moved or left out would make the reader take every later value from the
    // wrong place.
    std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& s) {
        s << (s32)4 << x.uFlags;
        WriteList(s, x.auChildren);
        s << (u32)1 << x.uNumEvents;
        // These events are default-constructed and have no action. Raising one therefore gives the
        // "No action set" report, which the pending events test uses as proof that the raise
        // arrived.
        for (u32 u = 0; u < x.uNumEvents; ++u)
            Kelto_Event().WriteToChunkStream(s);
        WriteList(s, x.auExtra);
        s << (s32)1 << (u32)x.axStates.size() << x.uNumInputs;
        for (const StateSpec& xState : x.axStates)
        {
            // Both inner lists are preceded by their counts, and the thresholds follow the
            // assignments of the same state before the next state begins.
            s << (s32)2 << xState.uHash << (u32)xState.axAssignments.size();
            for (const auto& a : xState.axAssignments)
                s << a.m_uChildHash << a.m_uStateHash << a.m_uInputIndex;
            s << (u32)xState.axThresholds.size();
            for (const auto& t : xState.axThresholds)
                s << t.m_uStateHash << t.m_fHealthPercentage;
        }
        WriteBase(s, x.uHash);
    });
    std::unique_ptr<Kelto_Container_Collection> px = ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, auc);
    // ASSERT leaves only this helper, not the test that called it. The test goes on and notices
    // the missing definition when its tree has no root.
    ASSERT_TRUE(px);
    // The hash travels in the base part, which is written last, so a match also shows that the
    // reader consumed the fields before it in the same layout.
    ASSERT_EQ(px->GetHash(), x.uHash);
    px->SetDefinitionVersion(1);
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    // Ownership passes to the system once AddContainer has accepted the raw pointer. Releasing
    // earlier would leak a refused definition; not releasing would delete one that the system
    // still holds.
    px.release();
}

// Registers a default part of the given kind and returns the registered object itself, so fields
// set through the pointer are what the instances see. The cast is unchecked: T has to be the class
// that belongs to uClassification.
template <class T>
T* AddKind(u32 uClassification, u32 uHash)
{
    EXPECT_TRUE(AddPart(uClassification, uHash));
    return static_cast<T*>(Kelto_Container_System::FindContainer(uHash));
}

// Plays the entity for a tree. The GUID and the active flag are plain fields a test can set, and
// requests for link blocks are logged instead of carried out.
class DoubleOwner : public Kelto_ServerContainerInstance_Owner
{
public:
    u32 GetOwnerGUID() const override { return m_uGuid; }
    bool IsOwnerActive() const override { return m_bActive; }
    // The owner offers no event context; the pending events test passes its own collection to
    // RaisePendingEvents.
    Kelto_EventContextCollection* GetOwnerEventContext() override { return nullptr; }
    bool SetPartLinkBlocks(Kelto_ServerContainerInstance& rxInstance, bool bBlock) override
    {
        // Blocking and unblocking are both logged in order of arrival, so the list's size counts
        // requests and not blocks in force. A blocker turned on and off again leaves two entries.
        m_axBlocks.push_back({rxInstance.GetUniqueID(), bBlock});
        return true;
    }
    u32 m_uGuid = INSTANCE_GUID;
    bool m_bActive = true;
    std::vector<std::pair<u32, bool>> m_axBlocks;
};

// A tree as the entity builds it: root ID 0, initialised with the entity's record.
struct InstanceTree
{
    // ASSERT cannot be used in a constructor, so a hash that gives no instance simply leaves
    // m_pxRoot null, and it is left to the test to check that before using the tree.
    explicit InstanceTree(u32 uHash)
    {
        m_pxRoot = Kelto_Container_System::CreateServerInstance(uHash, &m_xContext, nullptr);
        if (!m_pxRoot)
            return;
        // The root's ID is 0, which adds nothing to the IDs below it: its first child is 0x01, and
        // that child's second child 0x0102.
        m_pxRoot->SetUniqueID(0);
        m_xInit.m_pxEntity = &m_xOwner;
        m_xInit.m_uGuid = m_xOwner.m_uGuid;
        // The root has no parent, hence the null. Initialising also adds up counts in m_xInit,
        // such as health parts and float parameters, which tests read afterwards.
        m_pxRoot->Initialise(nullptr, m_xInit);
    }
    // The body runs before the members are destroyed, so the instances go while the context and
    // the owner they point to still exist.
    ~InstanceTree() { Kelto_Container_System::DestroyServerInstance(m_pxRoot); }
    // An unchecked cast, valid only for a tree whose hash names a collection.
    Kelto_ServerContainerInstance_Collection* Root() { return static_cast<Kelto_ServerContainerInstance_Collection*>(m_pxRoot); }
    // Null both for an ID that names no place and for a place that holds no instance.
    Kelto_ServerContainerInstance* Find(u32 uID) { return Kelto_ServerContainerInstance::FindInstanceByUniqueID(m_pxRoot, uID); }

    // Declared first because m_xContext takes its address; members are destroyed in reverse order,
    // so the owner also outlives the context.
    DoubleOwner m_xOwner;
    Kelto_ServerContainerInstanceContext m_xContext{&m_xOwner};
    Kelto_ServerContainerInstance_InitContext m_xInit;
    Kelto_ServerContainerInstance* m_pxRoot = nullptr;
};

// Makes an input state with exactly as many inputs as the vector has entries, input n being au[n].
// Tests use it both to feed SetInputState and as the expected value of GetInputState.
Kelto_Container_InputState MakeInputs(std::vector<u32> au)
{
    Kelto_Container_InputState x;
    x.SetCount((u32)au.size());
    for (u32 u = 0; u < au.size(); ++u)
        x.SetInput(u, au[u]);
    return x;
}

// Keeps the IDs in the order of the walk, so comparing the whole vector catches a wrong order or a
// double visit as well as a missing instance.
class IDRecorder : public Kelto_ContainerInstanceVisitor
{
public:
    void Visit(Kelto_ServerContainerInstance& rxInstance) override { m_auIDs.push_back(rxInstance.GetUniqueID()); }
    std::vector<u32> m_auIDs;
};

class ServerContainerInstanceTest : public ContainerFixture
{
};
} // namespace

// A unique ID holds one byte per level, each being the child's index + 1. In 0x0102 the byte 0x01
// picks the root's first child and 0x02 the second child of that one. The + 1 keeps a first child
// apart from the root's 0.
TEST_F(ServerContainerInstanceTest, TheTreeKeepsEmptyPlacesAndIsSearchedByUniqueIDAndHash)
{
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_2);
    // Sounds and effects get no server instance. Their places 1 and 2 in the root stay empty
    // instead of closing up, since closing up would change the IDs of the children after them.
    AddPart(KeltoContainerClass_SoundEvent, SOUND);
    AddPart(KeltoContainerClass_PFX, EFFECT);
    Kelto_Container_Attachment* pxAttachment = AddKind<Kelto_Container_Attachment>(KeltoContainerClass_Attachment, ATTACHMENT);
    // The attachment has no instance of its own kind; its place 4 is filled with an instance of
    // the part named here.
    pxAttachment->m_uAttachedPartHash = MESH_2;
    AddCollection({INSTANCE_INNER, {MESH_1, MESH_2}});
    AddCollection({INSTANCE_ROOT, {INSTANCE_INNER, SOUND, EFFECT, MESH_1, ATTACHMENT}});
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);

    Kelto_ServerContainerInstance_Collection* pxRoot = xTree.Root();
    // The count covers places, so the two empty ones are included: five children listed, three
    // instances made.
    ASSERT_EQ(pxRoot->GetNumChildren(), 5u);
    EXPECT_EQ(pxRoot->GetChildInstance(1), nullptr);
    EXPECT_EQ(pxRoot->GetChildInstance(2), nullptr);
    EXPECT_EQ(pxRoot->GetChildInstance(9), nullptr);
    ASSERT_NE(pxRoot->GetChildInstance(3), nullptr);
    EXPECT_EQ(pxRoot->GetChildInstance(3)->GetUniqueID(), 0x04u) << "later children keep index + 1";
    ASSERT_NE(pxRoot->GetChildInstance(4), nullptr);
    EXPECT_EQ(pxRoot->GetChildInstance(4)->GetContainerHash(), MESH_2) << "an attachment is the attached part";
    EXPECT_EQ(pxRoot->GetChildInstance(4)->GetOwnerGUID(), INSTANCE_GUID);

    EXPECT_EQ(xTree.Find(0), pxRoot);
    // 0x02 and 0x03 are valid places, indices 1 and 2, that hold nothing.
    EXPECT_EQ(xTree.Find(0x02), nullptr);
    EXPECT_EQ(xTree.Find(0x03), nullptr);
    EXPECT_EQ(xTree.Find(uKELTO_CONTAINER_UNIQUE_ID_INVALID), nullptr);
    Kelto_ServerContainerInstance* pxSecond = xTree.Find(0x0102);
    ASSERT_NE(pxSecond, nullptr);
    EXPECT_EQ(pxSecond->GetContainerHash(), MESH_2);
    EXPECT_EQ(pxSecond->GetParent(), pxRoot->GetChildInstance(0));
    {
        Kelto_TestAssertCapture xReports;
        // Byte 0x09 asks the inner collection for index 8 although it has two children. That is a
        // malformed ID, so it is reported as well as answered with null.
        EXPECT_EQ(xTree.Find(0x0109), nullptr);
        EXPECT_TRUE(xReports.Has("Invalid child ID")) << xReports.Text();
    }

    // The owning collection of a leaf is its parent, while a collection counts as its own owner:
    // 0x0102 and 0x01 both give the inner collection, and 0x04, a direct child mesh, gives the
    // root.
    EXPECT_EQ(Kelto_ServerContainerInstance::FindOwningCollection(pxRoot, 0x0102), pxRoot->GetChildInstance(0));
    EXPECT_EQ(Kelto_ServerContainerInstance::FindOwningCollection(pxRoot, 0x01), pxRoot->GetChildInstance(0));
    EXPECT_EQ(Kelto_ServerContainerInstance::FindOwningCollection(pxRoot, 0x04), pxRoot);
    EXPECT_EQ(Kelto_ServerContainerInstance::FindOwningCollection(pxRoot, 0), pxRoot);
    // The typed searches also check the kind: 0x04 exists but is a mesh, so asking for a
    // collection there gives null.
    EXPECT_EQ(Kelto_ServerContainerInstance::FindCollection(pxRoot, 0x04), nullptr);
    EXPECT_EQ(Kelto_ServerContainerInstance::FindMesh(pxRoot, 0x04), pxRoot->GetChildInstance(3));

    // Depth first in index order: the inner collection's MESH_1 comes before the root's own.
    Kelto_ServerContainerInstance* pxFound = Kelto_ServerContainerInstance::FindByContainerHash(pxRoot, MESH_1);
    ASSERT_NE(pxFound, nullptr);
    EXPECT_EQ(pxFound->GetUniqueID(), 0x0101u);
    // The search starts with the root itself. SOUND has a definition in the root's list but no
    // instance, so it cannot be found.
    EXPECT_EQ(Kelto_ServerContainerInstance::FindByContainerHash(pxRoot, INSTANCE_ROOT), pxRoot);
    EXPECT_EQ(Kelto_ServerContainerInstance::FindByContainerHash(pxRoot, SOUND), nullptr);
}

// A child's ID byte is its index + 1, so 255 is the highest that fits. Index 254 gets 0xFF; index
// 255 would need 256 and gets the invalid ID instead.
TEST_F(ServerContainerInstanceTest, TheTwoHundredFiftySixthChildGetsTheInvalidIDAndStillInitialises)
{
    AddKind<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
    // One definition may fill many places; each place still gets an instance of its own, which the
    // count of 256 health parts below confirms.
    AddCollection({INSTANCE_ROOT, std::vector<u32>(256, HEALTH)});
    // The capture has to exist before the tree, because the report comes while the tree is being
    // built.
    Kelto_TestAssertCapture xReports;
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    EXPECT_EQ(xTree.Root()->GetChildInstance(254)->GetUniqueID(), 0xFFu);
    EXPECT_EQ(xTree.Root()->GetChildInstance(255)->GetUniqueID(), uKELTO_CONTAINER_UNIQUE_ID_INVALID);
    // The hash in the report is that of the collection, INSTANCE_ROOT, and not that of the child
    // that could not be numbered. One report means the other 255 children were numbered without
    // complaint.
    EXPECT_EQ(xReports.Count("Invalid Unique ID generated for server container instance (0x51a79dc7)."), 1u) << xReports.Text();
    EXPECT_EQ(xTree.m_xInit.m_uNumHealthParts, 256u) << "the child still initialises";
    EXPECT_EQ(xTree.m_xInit.m_uNumFloatParam, 256u);
}

TEST_F(ServerContainerInstanceTest, LeavesSwitchByTheirInputsAndBlockersAskForLinkBlocksOnlyWhenOn)
{
    // Declared outside the block so that the clock outlives the capture, which is wanted for its
    // construction only.
    std::unique_ptr<Kelto_TestClock> pxClock;
    {
        // The timers look for their console variables.
        Kelto_TestAssertCapture xReports;
        pxClock = std::make_unique<Kelto_TestClock>();
    }
    Kelto_TestClock& xClock = *pxClock;
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    Kelto_Container_WaypointBlocker* pxBlocker =
        AddKind<Kelto_Container_WaypointBlocker>(KeltoContainerClass_WaypointBlocker, BLOCKER);
    pxBlocker->m_uBlockerFlags = Kelto_Container_WaypointBlocker::BLOCKERFLAG_DIRECT;
    AddCollection({INSTANCE_ROOT, {MESH_1, BLOCKER}});
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    Kelto_ServerContainerInstance* pxMesh = xTree.Find(0x01);
    Kelto_ServerContainerInstance* pxBlock = xTree.Find(0x02);
    EXPECT_TRUE(pxBlock->IsOff()) << "a blocker starts off";
    EXPECT_FALSE(pxBlock->IsBlocking());
    // Being off from the start is not a change, so building the tree sends the owner no request to
    // unblock.
    EXPECT_TRUE(xTree.m_xOwner.m_axBlocks.empty());

    // The inputs given, whether the leaf is then off, and whether the call should say that
    // something changed.
    struct Case
    {
        std::vector<u32> auInputs;
        bool bOff;
        bool bChanged;
    };
    // The cases run in order on one mesh, and each starts from the result of the one before. A
    // single on input is enough: {S_OFF, S_ON} switches it on although the first input says off. A
    // 0 counts as off.
    for (const Case& x : {Case{{S_OFF, 0}, true, true}, Case{{S_OFF, 0}, true, false}, Case{{S_OFF, S_ON}, false, true},
                          Case{{S_ON}, false, false}, Case{{0}, true, true}})
    {
        EXPECT_EQ(pxMesh->SetInputState(MakeInputs(x.auInputs), nullptr), x.bChanged);
        EXPECT_EQ(pxMesh->IsOff(), x.bOff);
        // Whatever was passed in, the leaf keeps the combined result in input 0: {S_OFF, S_ON} is
        // stored as S_ON and {0} as S_OFF.
        EXPECT_EQ(pxMesh->GetInputState().GetInput(0), x.bOff ? S_OFF : S_ON);
    }

    // The switch-on time is taken at the change from off to on only.
    xClock.StepFrames(10, 0.5f);
    const f32 fOnAt = Kelto_Timers::GetGameTime();
    // The last case left the mesh off with an older switch-on time. Unless the clock has moved
    // past that time, the equality below would hold even if nothing had been recorded.
    ASSERT_GT(fOnAt, pxMesh->GetSwitchOnTime());
    pxMesh->SetInputState(MakeInputs({S_ON}), nullptr);
    EXPECT_EQ(pxMesh->GetSwitchOnTime(), fOnAt);
    xClock.StepFrames(4, 0.5f);
    // The mesh is already on, so this call changes nothing and must keep the earlier time although
    // the clock has moved on.
    pxMesh->SetInputState(MakeInputs({S_ON}), nullptr);
    EXPECT_EQ(pxMesh->GetSwitchOnTime(), fOnAt);

    // Through the root's machine (the on state writes on to every child) the blocker blocks its links.
    xTree.m_pxRoot->SetInputState(MakeInputs({S_ON}), nullptr);
    EXPECT_FALSE(pxBlock->IsOff());
    EXPECT_TRUE(pxBlock->IsBlocking());
    ASSERT_EQ(xTree.m_xOwner.m_axBlocks.size(), 1u);
    // The request carries the blocker's own ID, 0x02 for its place at index 1, so an entity with
    // several blockers can tell them apart.
    EXPECT_EQ(xTree.m_xOwner.m_axBlocks[0], std::make_pair(0x02u, true));
    xTree.m_pxRoot->SetInputState(MakeInputs({S_OFF}), nullptr);
    EXPECT_FALSE(pxBlock->IsBlocking());
    // Switching off sent the matching request to unblock, which is the second entry.
    EXPECT_EQ(xTree.m_xOwner.m_axBlocks.size(), 2u);

    // An inactive entity keeps its links free.
    xTree.m_xOwner.m_bActive = false;
    xTree.m_pxRoot->SetInputState(MakeInputs({S_ON}), nullptr);
    EXPECT_FALSE(pxBlock->IsBlocking());
    // The blocker was switched on, yet it neither counts as blocking nor sends a request; the two
    // entries are those from before.
    EXPECT_EQ(xTree.m_xOwner.m_axBlocks.size(), 2u);

    // The mesh is on here, because the root's last input switched its children on. The first call
    // reports a change, the second finds the mesh already forced off.
    EXPECT_TRUE(pxMesh->ForceOff());
    EXPECT_FALSE(pxMesh->ForceOff());
    EXPECT_TRUE(pxMesh->IsOff());
    EXPECT_TRUE(pxMesh->IsForcedOff());
}

TEST_F(ServerContainerInstanceTest, CollectionsRunTheirMachineWithTheirHealthAndPushInputsDown)
{
    Kelto_Container_Health* pxHealth = AddKind<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
    // The definition's maximum is left at its default of 100, so 30 health is 30 %.
    pxHealth->m_fInitialHealth = 30.0f;
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_2);
    // Both thresholds belong to the idle state. At 30 % the one at 25 has not been reached but the
    // one at 50 has, so state B replaces idle. State A would need health to fall further.
    const StateSpec xIdle{STATE_IDLE, {{MESH_1, S_ON, 0}, {MESH_2, S_ON, 0}}, {{STATE_A, 25.0f}, {STATE_B, 50.0f}}};
    const StateSpec xA{STATE_A, {{MESH_1, S_OFF, 0}, {MESH_2, S_OFF, 0}}, {}};
    const StateSpec xB{STATE_B, {{MESH_1, S_ON, 0}, {MESH_2, S_OFF, 0}}, {}};
    AddCollection({INSTANCE_ROOT, {HEALTH, MESH_1, MESH_2}, 0, 0, 1, {xIdle, xA, xB}});
    // The same machine without a health part. With nothing to measure the collection counts as
    // fully healthy and no threshold applies.
    AddCollection({INSTANCE_INNER, {MESH_1, MESH_2}, 0, 0, 1, {xIdle, xA, xB}});

    for (bool bWithHealth : {true, false})
    {
        InstanceTree xTree(bWithHealth ? INSTANCE_ROOT : INSTANCE_INNER);
        ASSERT_NE(xTree.m_pxRoot, nullptr);
        // The health part takes index 0 in the first collection, which moves the meshes from 0x01
        // and 0x02 to 0x02 and 0x03.
        const u32 uFirstMesh = bWithHealth ? 0x02 : 0x01;
        EXPECT_TRUE(xTree.m_pxRoot->SetInputState(MakeInputs({STATE_IDLE}), nullptr));
        // At 30 % state B holds: MESH_1 on, MESH_2 off; at 100 % the idle state turns both on.
        EXPECT_FALSE(xTree.Find(uFirstMesh)->IsOff()) << bWithHealth;
        EXPECT_EQ(xTree.Find(uFirstMesh + 1)->IsOff(), bWithHealth) << bWithHealth;
        // The threshold changes what the machine puts out and not what was put in. Keeping the
        // input as STATE_IDLE is what lets the next call recognise an unchanged state.
        EXPECT_EQ(xTree.Root()->GetInputState().GetInput(0), STATE_IDLE);
        EXPECT_FALSE(xTree.m_pxRoot->SetInputState(MakeInputs({STATE_IDLE}), nullptr)) << "an unchanged state";
    }
}

TEST_F(ServerContainerInstanceTest, ForceOffAndOverridesOfACollection)
{
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    // Three inputs, and two states without assignments, which exist so that the overrides below
    // can name them.
    AddCollection({INSTANCE_ROOT, {MESH_1}, 0, 0, 3, {{STATE_A, {}, {}}, {STATE_B, {}, {}}}});
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    Kelto_ServerContainerInstance_Collection* pxRoot = xTree.Root();
    pxRoot->SetInputState(MakeInputs({S_ON, S_ON, S_ON}), nullptr);
    EXPECT_FALSE(xTree.Find(0x01)->IsOff());
    EXPECT_TRUE(pxRoot->ForceOff());
    EXPECT_FALSE(pxRoot->ForceOff());
    // Forcing off overwrites each input, not just the first, so no remaining on input can hold the
    // collection on.
    EXPECT_EQ(pxRoot->GetInputState(), MakeInputs({S_OFF, S_OFF, S_OFF}));
    EXPECT_TRUE(xTree.Find(0x01)->IsOff()) << "the children follow through the machine";

    // A held override of input 1 survives every later state; a one-shot one only the first.
    pxRoot->StoreInputOverride(MakeInputs({S_ON, STATE_A, S_ON}), 1u << 1);
    for (int i = 0; i < 3; ++i)
    {
        pxRoot->SetInputState(MakeInputs({S_OFF, S_OFF, S_OFF}), nullptr);
        EXPECT_EQ(pxRoot->GetInputState(), MakeInputs({S_OFF, STATE_A, S_OFF})) << i;
    }
    // The upper half of the mask holds the one-shot bits, 16 above the input they belong to: 17 -
    // 16 = 1. Storing also replaces the earlier mask, so once this override is used up input 1
    // falls back to S_OFF and not to STATE_A.
    pxRoot->StoreInputOverride(MakeInputs({S_ON, STATE_B, S_ON}), (1u << 17) | uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED);
    pxRoot->SetInputState(MakeInputs({S_OFF, S_OFF, S_OFF}), nullptr);
    EXPECT_EQ(pxRoot->GetInputState(), MakeInputs({S_OFF, STATE_B, S_OFF}));
    pxRoot->SetInputState(MakeInputs({S_OFF, S_OFF, S_OFF}), nullptr);
    EXPECT_EQ(pxRoot->GetInputState(), MakeInputs({S_OFF, S_OFF, S_OFF}));
}

// Pending events are keyed by unique ID. The IDs collected from the map come out in ascending
// order, which the comparisons below rely on.
TEST_F(ServerContainerInstanceTest, PendingEventsGatherChangedCollectionsTheirAncestorsAndWatchers)
{
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    // INSTANCE_INNER watches its parent; the root marks its watchers; MESH_2's collection has no events.
    AddCollection({INSTANCE_INNER, {MESH_1}, Kelto_Container_Collection::FLAG_WATCHES_PARENT_STATE, 1});
    // MESH_2 names a collection here, not a mesh: the root's third child, 0x03, with one event and
    // a mesh of its own at 0x0301.
    AddCollection({MESH_2, {MESH_1}, 0, 1});
    AddCollection({INSTANCE_ROOT, {MESH_1, INSTANCE_INNER, MESH_2}, Kelto_Container_Collection::FLAG_STATE_CHANGE_MARKS_WATCHERS, 2});
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    Kelto_ServerContainerInstance_Collection* pxRoot = xTree.Root();
    EXPECT_EQ(pxRoot->GetNumEventCaches(), 2u);

    // Only the third child changes: it and the root are marked; the root's change marks INSTANCE_INNER.
    auto* pxThird = static_cast<Kelto_ServerContainerInstance_Collection*>(xTree.Find(0x03));
    EXPECT_TRUE(pxThird->SetInputState(MakeInputs({S_ON}), nullptr));
    std::vector<u32> auPending;
    for (const auto& x : xTree.m_xContext.m_xPendingEvents)
        auPending.push_back(x.first);
    // The change at 0x03 also marks its ancestor 0x00. The watcher 0x02 is not pending yet; it
    // joins once the root itself is marked as changed below.
    EXPECT_EQ(auPending, (std::vector<u32>{0x00, 0x03}));
    // The call doubles as a question: false means the entity was already on the list of changed
    // ones, put there by the SetInputState above.
    EXPECT_FALSE(Kelto_Container_System::MarkServerEntityChanged(INSTANCE_GUID)) << "the entity is marked changed";

    // This marks the root with a state change of its own. The root carries the flag for marking
    // watchers and 0x02 the flag for watching its parent, so 0x02 becomes pending as well.
    EXPECT_TRUE(Kelto_ServerContainerInstance::MarkPendingEvents(xTree.m_xContext, pxRoot, false, true));
    auPending.clear();
    for (const auto& x : xTree.m_xContext.m_xPendingEvents)
        auPending.push_back(x.first);
    EXPECT_EQ(auPending, (std::vector<u32>{0x00, 0x02, 0x03}));

    Kelto_EventContextCollection xEvents(KELTO_EVENTCONTEXT_FLAG_SERVER);
    {
        // Events without an action report that they do nothing: the raise reached them.
        Kelto_TestAssertCapture xReports;
        Kelto_ServerContainerInstance::RaisePendingEvents(xTree.m_xContext, xEvents);
        EXPECT_TRUE(xReports.Has("No action set for this event")) << xReports.Text();
    }
    // Raising consumes the list, so the same change cannot raise its events a second time.
    EXPECT_TRUE(xTree.m_xContext.m_xPendingEvents.empty());

    // Unchanged inputs mark nothing.
    pxRoot->SetInputState(MakeInputs({S_ON}), nullptr);
    // The first call may really change something and mark events. Clearing them leaves only what
    // the repeated call would add.
    xTree.m_xContext.m_xPendingEvents.clear();
    EXPECT_FALSE(pxRoot->SetInputState(MakeInputs({S_ON}), nullptr));
    EXPECT_TRUE(xTree.m_xContext.m_xPendingEvents.empty());

    // A switched-off child hides its subtree from a kinds-filtered walk.
    class MeshVisitor : public IDRecorder
    {
    public:
        void GetFilter(Kelto_ContainerTraversalMask& rxFilter) const override
        {
            rxFilter = Kelto_ContainerTraversalMask();
            rxFilter.m_uKinds = Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_Mesh);
            // The kinds mask counts only with this flag; a mask without it would not narrow the
            // walk by kind.
            rxFilter.m_bKindsValid = true;
        }
    };
    MeshVisitor xAll;
    Kelto_ServerContainerInstance::VisitTree(pxRoot, xAll);
    // Collections are visited too, even though only meshes were asked for, because they hold
    // meshes further down. Parents come before their children.
    EXPECT_EQ(xAll.m_auIDs, (std::vector<u32>{0x00, 0x01, 0x02, 0x0201, 0x03, 0x0301}));
    EXPECT_TRUE(pxThird->ForceOff());
    // The walk is steered by stored masks. They are recomputed so that the second walk sees that
    // 0x03 is off.
    pxRoot->RecomputeTraversalMask();
    MeshVisitor xSome;
    Kelto_ServerContainerInstance::VisitTree(pxRoot, xSome);
    // Both 0x03 and the mesh 0x0301 below it are gone.
    EXPECT_EQ(xSome.m_auIDs, (std::vector<u32>{0x00, 0x01, 0x02, 0x0201}));
}

namespace
{
// Answers for the client side of a part. It registers itself while it lives and unregisters when
// destroyed, so the scope of the object decides when twins can be asked. A second one alive at the
// same time would take over the place of the first.
class DoubleTwins : public Kelto_ServerContainerInstance_ClientTwins
{
public:
    DoubleTwins() { Set(this); }
    ~DoubleTwins() override { Set(nullptr); }
    bool GetMeshBoundingBox(u32, Kelto_Container_UniqueID, Kelto_Bounding_Box& rxBox) override
    {
        // False leaves rxBox untouched and stands for a mesh without a twin.
        if (!m_bHasBox)
            return false;
        rxBox = m_xBox;
        return true;
    }
    bool GetSharedMeshCachedData(u32, Kelto_Container_UniqueID, Kelto_Container_SharedMeshCachedData&) override
    {
        return false;
    }
    // The argument is ignored, so any twin passed to a constraint reports the same strength.
    f32 GetConstraintStrength(const Kelto_ClientContainerInstance&) override { return m_fStrength; }
    bool GetConstraintBodyFrames(const Kelto_ClientContainerInstance&, Kelto_Vector_3 axPosition[2],
                                 Kelto_Quat axOrientation[2]) override
    {
        if (!m_bFrames)
            return false;
        // The two bodies get different positions, so a test can tell whether the frames were
        // swapped on the way.
        axPosition[0] = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
        axPosition[1] = Kelto_Vector_3(4.0f, 5.0f, 6.0f);
        axOrientation[0] = axOrientation[1] = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    }
    bool m_bHasBox = false;
    Kelto_Bounding_Box m_xBox;
    // Starts as the value that stands for a broken constraint; tests set it to a positive strength
    // first.
    f32 m_fStrength = -1.0f;
    bool m_bFrames = false;
};

// The bytes an instance adds to the float parameter message: its ID and value, or nothing when
// there is nothing to send. Comparing bytes checks the layout along with the value.
std::vector<u8> FloatRecords(const Kelto_ServerContainerInstance& x)
{
    return Bytes([&](Kelto_Chunk_Stream& s) { x.WriteFloatParams(s); });
}

// The complete saved block for a tree: a leading number, the records and a closing -1. A null root
// gives a single 0 and no terminator.
std::vector<u8> Block(const Kelto_ServerContainerInstance* pxRoot)
{
    return Bytes([&](Kelto_Chunk_Stream& s) { Kelto_ServerContainerInstance::WriteInstanceData(s, pxRoot); });
}

// The 16 bytes before each payload: two u16 and three u32. usSize counts the payload alone, so a
// health record with one float says 4 and takes 20 bytes in all. The reader uses it to find the
// next record.
void Header(Kelto_Chunk_Stream& s, u16 usSize, u16 usVersion, u32 uID, u32 uHash, u32 uClassification)
{
    s << usSize << usVersion << uID << uHash << uClassification;
}
} // namespace

TEST_F(ServerContainerInstanceTest, HealthIsClampedAndReplicatedWhenItDiffersFromItsInitialValue)
{
    Kelto_Container_Health* pxPart = AddKind<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
    pxPart->m_fMaximumHealth = 200.0f;
    // Set above the maximum on purpose: the instance starts at 200 and not at 250.
    pxPart->m_fInitialHealth = 250.0f;
    AddCollection({INSTANCE_ROOT, {HEALTH}});
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    auto* pxHealth = static_cast<Kelto_ServerContainerInstance_Health*>(xTree.Find(0x01));
    EXPECT_EQ(xTree.Root()->GetHealthInstance(false), pxHealth);
    EXPECT_EQ(pxHealth->GetHealth(), 200.0f);
    EXPECT_EQ(pxHealth->GetHealthPercentage(), 100.0f);
    // The stored 200 differs from the definition's 250, so a record is written although no one has
    // touched the health.
    EXPECT_EQ(FloatRecords(*pxHealth), Bytes([](Kelto_Chunk_Stream& s) { s << (u32)0x01 << 200.0f; }));

    pxHealth->SetHealth(50.0f);
    EXPECT_EQ(pxHealth->GetHealthPercentage(), 25.0f);
    // 50 - 60 stops at 0, and true says that the value changed. Taking 10 more from 0 changes
    // nothing, hence the false after it.
    EXPECT_TRUE(pxHealth->SubtractHealth(60.0f));
    EXPECT_EQ(pxHealth->GetHealth(), 0.0f);
    EXPECT_FALSE(pxHealth->SubtractHealth(10.0f));
    EXPECT_TRUE(pxHealth->SubtractHealth(-1000.0f));
    EXPECT_EQ(pxHealth->GetHealth(), 200.0f) << "a negative amount heals up to the maximum";

    // At its initial value a health part writes no float record, but always its payload.
    pxPart->m_fInitialHealth = 200.0f;
    EXPECT_TRUE(FloatRecords(*pxHealth).empty());
    // The block holds the health record alone. The root has neither physics nor overrides to save,
    // so it adds no record.
    EXPECT_EQ(Block(xTree.m_pxRoot), Bytes([](Kelto_Chunk_Stream& s) {
                  s << (s32)1;
                  Header(s, 4, 0, 0x01, HEALTH, KeltoContainerClass_Health);
                  s << 200.0f << (s32)-1;
              }));

    // With a maximum of 0 the percentage would be a division by zero; the instance answers 100
    // instead, which also keeps health thresholds from triggering.
    pxPart->m_fMaximumHealth = 0.0f;
    pxHealth->SetHealth(-5.0f);
    EXPECT_EQ(pxHealth->GetHealthPercentage(), 100.0f) << "no maximum is always full health";
}

TEST_F(ServerContainerInstanceTest, MeshesAnswerAnimationPositionAndBoxes)
{
    Kelto_Container_Mesh* pxPart = AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    struct Case
    {
        u32 uFlags;
        u32 uAnimation;
        bool bAnimated;
    };
    const u32 B4 = 1u << 4, B6 = 1u << 6, B17 = 1u << 17, B23 = 1u << 23;
    // Bit 17 animates a mesh by itself. Otherwise bits 23 and 6 are both needed along with a
    // non-zero animation hash, and bit 4 cancels that combination.
    for (const Case& x : {Case{B17, 0, true}, Case{B23 | B6, 7, true}, Case{B23 | B6, 0, false}, Case{B23 | B6 | B4, 7, false},
                          Case{B23, 7, false}, Case{B6, 7, false}, Case{0x8000u, 7, false}})
    {
        pxPart->m_uMeshFlags = x.uFlags;
        pxPart->m_uAnimationHash = x.uAnimation;
        // Built by hand without context or parent, which is enough because the answer comes from
        // the definition alone.
        Kelto_ServerContainerInstance_Mesh xMesh(pxPart, nullptr, nullptr);
        EXPECT_EQ(xMesh.IsAnimated(), x.bAnimated) << std::hex << x.uFlags << " " << x.uAnimation;
    }

    pxPart->m_uMeshFlags = 0;
    AddCollection({INSTANCE_ROOT, {MESH_1}});
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    auto* pxMesh = static_cast<Kelto_ServerContainerInstance_Mesh*>(xTree.Find(0x01));
    // The tree is built with the flags at 0, so the mesh is not counted among the parts that send
    // a float.
    EXPECT_EQ(xTree.m_xInit.m_uNumFloatParam, 0u);
    pxMesh->SetAnimationTime(2.5f);
    EXPECT_TRUE(FloatRecords(*pxMesh).empty()) << "an unanimated mesh writes no float record";
    EXPECT_EQ(Block(xTree.m_pxRoot), Bytes([](Kelto_Chunk_Stream& s) { s << (s32)1 << (s32)-1; }));

    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    // Neither the mesh nor its collection has a stored position yet, so there is nothing to fall
    // back on.
    EXPECT_FALSE(pxMesh->GetPosition(xPosition));
    // A saved collection record of version 0 gives the collection a position and no velocities.
    Reader xReader(Bytes([](Kelto_Chunk_Stream& s) {
        s << (s32)1;
        // 28 bytes are a position of 12 and an orientation of 16. ID 0 addresses the root itself.
        Header(s, 28, 0, 0, INSTANCE_ROOT, KeltoContainerClass_Collection);
        s << Kelto_Vector_3(1.0f, 2.0f, 3.0f) << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f) << (s32)-1;
    }));
    Kelto_ServerContainerInstance::ReadInstanceData(xReader.m_xStream, xTree.m_pxRoot, &xTree.m_xOwner);
    EXPECT_EQ(xReader.m_xStream.GetBytesLeft(), 0u);
    // Reading also counts the physics parameters it stored, in the owner, so the entity knows how
    // many it has.
    EXPECT_EQ(xTree.m_xOwner.m_uNumPhysicsParam, 1u);
    ASSERT_TRUE(pxMesh->GetPosition(xPosition));
    EXPECT_EQ(xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f)) << "the collection's position";
    // Filled with 9 so that the zeros below must have been written by the call and are not left
    // over.
    Kelto_Vector_3 xLinear(9.0f, 9.0f, 9.0f), xAngular(9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(xTree.m_pxRoot->GetVelocities(xLinear, xAngular));
    EXPECT_EQ(xLinear, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(xAngular, Kelto_Vector_3(0.0f, 0.0f, 0.0f));

    // Without a twin the box keeps its cache.
    Kelto_Bounding_Box xBox;
    // No twin is registered and no box was fetched before, so there is no cache to answer from
    // either.
    EXPECT_FALSE(pxMesh->GetBoundingBox(xBox));
    {
        DoubleTwins xTwins;
        xTwins.m_bHasBox = true;
        xTwins.m_xBox = Kelto_Bounding_Box(Kelto_Vector_3(1.0f, 1.0f, 1.0f));
        EXPECT_TRUE(pxMesh->GetBoundingBox(xBox));
    }
    Kelto_Bounding_Box xCached;
    // The twins object is gone by now. The answer comes from the box the mesh kept when it last
    // got one.
    EXPECT_TRUE(pxMesh->GetBoundingBox(xCached));
    EXPECT_EQ(xCached, xBox);
}

TEST_F(ServerContainerInstanceTest, ConstraintsTakeTheirTwinsStrengthAndFrames)
{
    Kelto_Container_TwoBodyConstraint* pxPart =
        AddKind<Kelto_Container_TwoBodyConstraint>(KeltoContainerClass_TwoBodyConstraint, CONSTRAINT_1);
    // The definition's strength. At 0 it matches the new instance's break strength, so no float
    // record is written until a sync or a read changes it.
    pxPart->m_xParam.m_afValues[0] = 0.0f;
    AddKind<Kelto_Container_OneBodyConstraint>(KeltoContainerClass_OneBodyConstraint, CONSTRAINT_2);
    AddCollection({INSTANCE_ROOT, {CONSTRAINT_1, CONSTRAINT_2}});
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    // Constraints enter themselves in the context as the tree is built, one entry for each of the
    // two parts.
    EXPECT_EQ(xTree.m_xContext.m_xConstraints.size(), 2u);
    EXPECT_EQ(xTree.m_xInit.m_uNumFloatParam, 2u);
    auto* pxTwoBody = static_cast<Kelto_ServerContainerInstance_TwoBodyConstraint*>(xTree.Find(0x01));
    EXPECT_TRUE(FloatRecords(*pxTwoBody).empty());

    // Without a twin nothing changes; the client side's own answer for a twin that holds no physics
    // constraint (every part on a client) is -1, with no frames to keep.
    Kelto_ClientContainerInstance xTwin(pxPart, nullptr, nullptr);
    // The twin stands outside the tree and gets the ID of the constraint it is compared with. A
    // different ID is tried further down.
    xTwin.SetUniqueID(0x01);
    pxTwoBody->SyncFromClientInstance(nullptr);
    EXPECT_EQ(pxTwoBody->GetBreakStrength(), 0.0f);
    pxTwoBody->SyncFromClientInstance(&xTwin);
    EXPECT_EQ(pxTwoBody->GetBreakStrength(), -1.0f);
    {
        Kelto_Vector_3 xA, xB;
        Kelto_Quat xQA, xQB;
        // The earlier sync brought a strength but no frames, so there are no transforms to hand
        // out.
        EXPECT_FALSE(pxTwoBody->GetBodyTransforms(xA, xQA, xB, xQB));
    }

    DoubleTwins xTwins;
    xTwins.m_bFrames = true;
    xTwins.m_fStrength = 3.0f;
    pxTwoBody->SyncFromClientInstance(nullptr);
    EXPECT_EQ(pxTwoBody->GetBreakStrength(), -1.0f) << "no twin changes nothing";
    pxTwoBody->SyncFromClientInstance(&xTwin);
    EXPECT_EQ(pxTwoBody->GetBreakStrength(), 3.0f);
    xTwins.m_fStrength = -1.0f;
    pxTwoBody->SyncFromClientInstance(&xTwin);
    EXPECT_EQ(pxTwoBody->GetBreakStrength(), -1.0f) << "a broken constraint";
    // -1 differs from the definition's 0, so the break goes out as a float record.
    EXPECT_EQ(FloatRecords(*pxTwoBody), Bytes([](Kelto_Chunk_Stream& s) { s << (u32)0x01 << -1.0f; }));
    Kelto_Vector_3 xA(0.0f, 0.0f, 0.0f), xB(0.0f, 0.0f, 0.0f);
    Kelto_Quat xQA, xQB;
    ASSERT_TRUE(pxTwoBody->GetBodyTransforms(xA, xQA, xB, xQB));
    EXPECT_EQ(xB, Kelto_Vector_3(4.0f, 5.0f, 6.0f));

    // A twin of another ID is reported and copied all the same.
    xTwin.SetUniqueID(0x02);
    xTwins.m_fStrength = 7.0f;
    {
        Kelto_TestAssertCapture xReports;
        pxTwoBody->SyncFromClientInstance(&xTwin);
        EXPECT_TRUE(xReports.Has("UIDs differ (2, 1)")) << xReports.Text();
    }
    EXPECT_EQ(pxTwoBody->GetBreakStrength(), 7.0f);

    // The two-body payload with transforms is 64 bytes; a version-0 record leaves them untouched.
    const std::vector<u8> aucBlock = Block(xTree.m_pxRoot);
    // 108 bytes: 4 before the records, 16 + 64 for the two-body constraint, 16 + 4 for the
    // one-body constraint and 4 for the terminator.
    EXPECT_EQ(aucBlock.size(), 4u + 16u + 64u + 16u + 4u + 4u);
    Reader xReader(Bytes([](Kelto_Chunk_Stream& s) {
        s << (s32)1;
        // A payload of 4 bytes holds the strength alone.
        Header(s, 4, 0, 0x01, CONSTRAINT_1, KeltoContainerClass_TwoBodyConstraint);
        s << 3.0f;
        Header(s, 4, 0, 0x02, CONSTRAINT_2, KeltoContainerClass_OneBodyConstraint);
        s << 4.0f << (s32)-1;
    }));
    Kelto_ServerContainerInstance::ReadInstanceData(xReader.m_xStream, xTree.m_pxRoot, &xTree.m_xOwner);
    EXPECT_EQ(pxTwoBody->GetBreakStrength(), 3.0f);
    EXPECT_EQ(static_cast<Kelto_ServerContainerInstance_Constraint*>(xTree.Find(0x02))->GetBreakStrength(), 4.0f);
    ASSERT_TRUE(pxTwoBody->GetBodyTransforms(xA, xQA, xB, xQB));
    // The position is still the one taken from the twin, although the strength has been replaced
    // by the record's.
    EXPECT_EQ(xA, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
}

TEST_F(ServerContainerInstanceTest, TheInstanceDataBlockIsWrittenAndReadBack)
{
    // Bit 17 makes the mesh animated, which gives it a time to save.
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1)->m_uMeshFlags = 1u << 17;
    AddKind<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
    AddCollection({INSTANCE_ROOT, {MESH_1, HEALTH}, 0, 0, 2, {{STATE_A, {}, {}}}});
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    Kelto_ServerContainerInstance_Collection* pxRoot = xTree.Root();
    auto* pxMesh = static_cast<Kelto_ServerContainerInstance_Mesh*>(xTree.Find(0x01));
    auto* pxHealth = static_cast<Kelto_ServerContainerInstance_Health*>(xTree.Find(0x02));

    EXPECT_EQ(Block(nullptr), Bytes([](Kelto_Chunk_Stream& s) { s << (s32)0; }));

    // A mesh payload with only a time, then with both.
    pxMesh->SetAnimationTime(1.5f);
    Kelto_Chunk_Memory_Stream xSaved(64, true);
    pxMesh->WriteToChunkStream(xSaved);
    EXPECT_EQ(xSaved.GetPosition(), 16u + 4u);
    // The header is little-endian: byte 0 is the low byte of the size and byte 2 the low byte of
    // the version. Version 2 marks a payload with the time alone, version 3 one with physics and
    // time.
    EXPECT_EQ(xSaved.GetBuffer()[0], 4u);
    EXPECT_EQ(xSaved.GetBuffer()[2], 2u);
    Reader xPhysics(Bytes([](Kelto_Chunk_Stream& s) {
        s << (s32)1;
        // Version 1 is physics alone, in 52 bytes: position 12, orientation 16, and linear and
        // angular velocity 12 each.
        Header(s, 52, 1, 0x01, MESH_1, KeltoContainerClass_Mesh);
        s << Kelto_Vector_3(5.0f, 0.0f, 0.0f) << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f) << Kelto_Vector_3(1.0f, 0.0f, 0.0f)
          << Kelto_Vector_3(0.0f, 1.0f, 0.0f) << (s32)-1;
    }));
    Kelto_ServerContainerInstance::ReadInstanceData(xPhysics.m_xStream, xTree.m_pxRoot, &xTree.m_xOwner);
    ASSERT_NE(pxMesh->GetPhysicsParam(), nullptr);
    Kelto_Chunk_Memory_Stream xBoth(64, true);
    pxMesh->WriteToChunkStream(xBoth);
    // 52 bytes of physics and 4 of time. The time set before the read is still there, since a
    // record without one leaves it alone.
    EXPECT_EQ(xBoth.GetPosition(), 16u + 56u);
    EXPECT_EQ(xBoth.GetBuffer()[0], 56u);
    EXPECT_EQ(xBoth.GetBuffer()[2], 3u);

    // A collection with a physics parameter and overrides on 2 inputs: 4 + 52 + 16 bytes, type 3.
    Reader xRootPhysics(Bytes([](Kelto_Chunk_Stream& s) {
        s << (s32)1;
        Header(s, 52, 1, 0, INSTANCE_ROOT, KeltoContainerClass_Collection);
        s << Kelto_Vector_3(1.0f, 0.0f, 0.0f) << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f) << Kelto_Vector_3(0.0f, 0.0f, 0.0f)
          << Kelto_Vector_3(0.0f, 0.0f, 0.0f) << (s32)-1;
    }));
    Kelto_ServerContainerInstance::ReadInstanceData(xRootPhysics.m_xStream, xTree.m_pxRoot, &xTree.m_xOwner);
    pxRoot->StoreInputOverride(MakeInputs({STATE_A, S_ON}), 0x3u);
    pxHealth->SetHealth(40.0f);
    const std::vector<u8> aucBlock = Block(xTree.m_pxRoot);
    // The children's records come before the root's, so the root's starts at 4 + 72 + 20 = 96. The
    // 72 is the mesh with physics and time, the 20 the health part.
    const u32 uRootRecord = 4 + (16 + 56) + (16 + 4);
    ASSERT_EQ(aucBlock.size(), uRootRecord + 16 + 72 + 4);
    // 4 for the type, 52 for physics and 16 for the mask, the count and two inputs make 72.
    EXPECT_EQ(aucBlock[uRootRecord], 72u);
    EXPECT_EQ(aucBlock[uRootRecord + 2], 2u) << "collection records are version 2";
    EXPECT_EQ(aucBlock[uRootRecord + 16], 3u) << "physics and overrides";

    // Read back into a fresh tree: every value and every count.
    InstanceTree xCopy(INSTANCE_ROOT);
    {
        Reader xReader(aucBlock);
        Kelto_ServerContainerInstance::ReadInstanceData(xReader.m_xStream, xCopy.m_pxRoot, &xCopy.m_xOwner);
        EXPECT_EQ(xReader.m_xStream.GetBytesLeft(), 0u);
    }
    // A read mask is marked just applied; everything else is written back as it was read.
    auto* pxCopyRoot = static_cast<Kelto_ServerContainerInstance_Collection*>(xCopy.m_pxRoot);
    EXPECT_EQ(pxCopyRoot->GetInputOverrideMask(), 0x3u | uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED);
    EXPECT_EQ(pxCopyRoot->GetInputState(), MakeInputs({STATE_A, S_ON}));
    // Stored again without the flag, because the flag is part of the mask that is written and
    // would make the blocks differ.
    pxCopyRoot->StoreInputOverride(pxCopyRoot->GetInputState(), 0x3u);
    EXPECT_EQ(Block(xCopy.m_pxRoot), aucBlock);
    // One for the mesh and one for the root.
    EXPECT_EQ(xCopy.m_xOwner.m_uNumPhysicsParam, 2u);
    EXPECT_EQ(xCopy.m_xOwner.m_uNumOverrideStatesToSend, 1u);
    EXPECT_EQ(static_cast<Kelto_ServerContainerInstance_Health*>(xCopy.Find(0x02))->GetHealth(), 40.0f);

    // A record for an instance the definition lacks is skipped by its size and the next one read.
    Reader xStranger(Bytes([](Kelto_Chunk_Stream& s) {
        s << (s32)1;
        // ID 0x07 means index 6 in a collection of two. The payload is an odd 6 bytes, so the
        // reader can reach the next record only by trusting the size field and not by guessing
        // from the kind.
        Header(s, 6, 0, 0x07, HEALTH, KeltoContainerClass_Health);
        s << (u32)0xDEADBEEFu << (u16)0xBEEF;
        Header(s, 4, 0, 0x02, HEALTH, KeltoContainerClass_Health);
        // The last word lies behind the terminator and belongs to whoever reads next, so it has to
        // be left in the stream.
        s << 10.0f << (s32)-1 << (u32)0xA5A5A5A5u;
    }));
    {
        Kelto_TestAssertCapture xReports;
        Kelto_ServerContainerInstance::ReadInstanceData(xStranger.m_xStream, xCopy.m_pxRoot, &xCopy.m_xOwner);
        EXPECT_TRUE(xReports.Has("Server instance not found.")) << xReports.Text();
    }
    EXPECT_EQ(static_cast<Kelto_ServerContainerInstance_Health*>(xCopy.Find(0x02))->GetHealth(), 10.0f);
    EXPECT_EQ(xStranger.m_xStream.GetBytesLeft(), 4u) << "the entity's next field";
}

TEST_F(ServerContainerInstanceTest, MalformedBlocksStayInStepAndWithinTheChunk)
{
    AddKind<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
    AddCollection({INSTANCE_ROOT, {HEALTH}, 0, 0, 1, {}});
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    auto* pxHealth = static_cast<Kelto_ServerContainerInstance_Health*>(xTree.Find(0x01));
    // The bytes of a block, the report they must cause, what is left in the stream afterwards and
    // the health the part then has.
    struct Case
    {
        const char* szName;
        std::function<void(Kelto_Chunk_Stream&)> fnWrite;
        const char* szReport;
        u32 uBytesLeft;
        f32 fHealth;
    };
    const std::vector<Case> axCases = {
        // An unknown payload version reads nothing: the next record is still found where the size says.
        {"unknown payload version",
         [](Kelto_Chunk_Stream& s) {
             s << (s32)1;
             // The size says 8 although a health payload is 4 bytes. Skipping by the size lands on
             // the second record, which sets 30; the word after the terminator stays unread.
             Header(s, 8, 5, 0x01, HEALTH, KeltoContainerClass_Health);
             s << 1.0f << 2.0f;
             Header(s, 4, 0, 0x01, HEALTH, KeltoContainerClass_Health);
             s << 30.0f << (s32)-1 << (u32)7;
         },
         "Unknown chunk version (5) in Kelto_ServerContainerInstance_Health", 4, 30.0f},
        // A record smaller than what its version reads cannot take the next record's bytes.
        {"short record",
         [](Kelto_Chunk_Stream& s) {
             s << (s32)1;
             // Version 0 needs 4 bytes and the record claims 0. Reading on would take the first
             // bytes of the next header as health and shift everything behind it.
             Header(s, 0, 0, 0x01, HEALTH, KeltoContainerClass_Health);
             Header(s, 4, 0, 0x01, HEALTH, KeltoContainerClass_Health);
             s << 35.0f << (s32)-1 << (u32)7;
         },
         "Not enough data to be read.", 4, 35.0f},
        // No terminator: reading stops at the end of the chunk.
        {"no terminator",
         [](Kelto_Chunk_Stream& s) {
             s << (s32)1;
             // The record itself is complete, so its 45 is kept; the report concerns just the
             // missing -1.
             Header(s, 4, 0, 0x01, HEALTH, KeltoContainerClass_Health);
             s << 45.0f;
         },
         "Unexpectedly reached end of chunkstream.", 0, 45.0f},
        {"a size beyond the chunk",
         [](Kelto_Chunk_Stream& s) {
             s << (s32)1;
             // 400 bytes are claimed where 4 remain. The record is not read at all: the 4 bytes
             // are left over and the health keeps the 45 of the case before.
             Header(s, 400, 0, 0x01, HEALTH, KeltoContainerClass_Health);
             s << 50.0f;
         },
         "Unexpectedly reached end of chunkstream.", 4, 45.0f},
        {"a bad block version",
         [](Kelto_Chunk_Stream& s) { s << (s32)3 << (u32)7; },
         "Invalid version (3) for server container instance data header", 4, 45.0f},
    };
    // One tree serves the whole table, so the health carries over from case to case. The last two
    // cases expect 45 because they must change nothing; their order after the third one matters.
    for (const Case& x : axCases)
    {
        Reader xReader(Bytes(x.fnWrite));
        Kelto_TestAssertCapture xReports;
        Kelto_ServerContainerInstance::ReadInstanceData(xReader.m_xStream, xTree.m_pxRoot, &xTree.m_xOwner);
        EXPECT_TRUE(xReports.Has(x.szReport)) << x.szName << "\n" << xReports.Text();
        EXPECT_EQ(xReader.m_xStream.GetBytesLeft(), x.uBytesLeft) << x.szName;
        EXPECT_EQ(pxHealth->GetHealth(), x.fHealth) << x.szName;
    }
}

TEST_F(ServerContainerInstanceTest, OverrideRecordsWhoseInputsDoNotFitAreRefused)
{
    AddKind<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
    AddCollection({INSTANCE_INNER, {HEALTH}, 0, 0, 1, {}});
    AddCollection({INSTANCE_ROOT, {INSTANCE_INNER, HEALTH}, 0, 0, 1, {}});
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    Reader xReader(Bytes([](Kelto_Chunk_Stream& s) {
        s << (s32)1;
        // Overrides claiming 1000 inputs in a record of 16 bytes.
        Header(s, 16, 2, 0x01, INSTANCE_INNER, KeltoContainerClass_Collection);
        // Type 2 is overrides without physics. The mask selects input 0 and the count says 1000,
        // but the record has room for one input. Believing the count would read far past the
        // record.
        s << (u32)2 << (u32)1 << (u32)1000 << (u32)S_ON;
        Header(s, 4, 0, 0x02, HEALTH, KeltoContainerClass_Health);
        s << 20.0f << (s32)-1;
    }));
    Kelto_TestAssertCapture xReports;
    Kelto_ServerContainerInstance::ReadInstanceData(xReader.m_xStream, xTree.m_pxRoot, &xTree.m_xOwner);
    auto* pxInner = static_cast<Kelto_ServerContainerInstance_Collection*>(xTree.Find(0x01));
    // The record is refused as a whole: no mask is stored, although the one input present could
    // have been read, and the owner counts no override to send.
    EXPECT_EQ(pxInner->GetInputOverrideMask(), 0u);
    EXPECT_EQ(xTree.m_xOwner.m_uNumOverrideStatesToSend, 0u);
    // The refused record is still passed over by its size, so the one behind it is read normally.
    EXPECT_EQ(static_cast<Kelto_ServerContainerInstance_Health*>(xTree.Find(0x02))->GetHealth(), 20.0f);
    EXPECT_EQ(xReader.m_xStream.GetBytesLeft(), 0u);
}

TEST_F(ServerContainerInstanceTest, TheRegistryKnowsTheEngineServerInstancesAfterStartUp)
{
    AddCollection({INSTANCE_ROOT, {}});
    Kelto_Container* pxRootPart = Kelto_Container_System::FindContainer(INSTANCE_ROOT);
    // A kind without a server instance has no creator. This is what leaves empty places in a tree.
    EXPECT_EQ(Kelto_ContainerRegistry::GetServerInstanceCreator(KeltoContainerClass_SoundEvent), nullptr);
    for (u32 u = 1; u <= 19; ++u)
    {
        // The kinds with a server instance among the first 19. A kind that gains or loses its
        // creator has to be changed here too.
        const bool bHas = u == 1 || u == 3 || u == 12 || u == 17 || u == 18 || u == 19;
        EXPECT_EQ(Kelto_ContainerRegistry::GetServerInstanceCreator(u) != nullptr, bHas) << u;
    }
    Kelto_ServerContainerInstanceContext xContext;
    Kelto_ServerContainerInstance* px = Kelto_ContainerRegistry::CreateServerInstance(pxRootPart, &xContext, nullptr);
    EXPECT_NE(dynamic_cast<Kelto_ServerContainerInstance_Collection*>(px), nullptr);
    // Created through the registry and not through the system, so the test owns the instance. The
    // context is declared before it and is still alive here.
    delete px;

    // A game creator with override replaces the engine's mesh creator; without override it does not.
    const Kelto_ContainerRegistry::ServerInstanceCreator pfnEngine =
        Kelto_ContainerRegistry::GetServerInstanceCreator(KeltoContainerClass_Mesh);
    ASSERT_NE(pfnEngine, nullptr);
    // Any function with this signature will do. The lambda captures nothing, so it converts to a
    // plain function pointer, and making a health instance sets it clearly apart from the engine's
    // mesh creator.
    auto pfnGame = [](const Kelto_Container* pxDefinition, Kelto_ServerContainerInstanceContext* pxContext,
                      Kelto_ServerContainerInstance* pxParent) -> Kelto_ServerContainerInstance* {
        return new Kelto_ServerContainerInstance_Health(pxDefinition, pxContext, pxParent);
    };
    Kelto_ContainerRegistry::RegisterServerInstance(KeltoContainerClass_Mesh, pfnGame, false);
    EXPECT_EQ(Kelto_ContainerRegistry::GetServerInstanceCreator(KeltoContainerClass_Mesh), pfnEngine);
    Kelto_ContainerRegistry::RegisterServerInstance(KeltoContainerClass_Mesh, pfnGame, true);
    EXPECT_NE(Kelto_ContainerRegistry::GetServerInstanceCreator(KeltoContainerClass_Mesh), pfnEngine);
    // Registrations are static and outlive the test; without this, later tests in the same run
    // would get health instances for their meshes.
    Kelto_ContainerRegistry::RegisterServerInstance(KeltoContainerClass_Mesh, pfnEngine, true);
}

TEST_F(ServerContainerInstanceTest, AWrappersServerTreeFindsTheFirstMeshWithASkin)
{
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    Kelto_Container_Mesh* pxSkinned = AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_2);
    // A skin hash of 0 means no skin, so this makes MESH_2 the one mesh the search can stop at.
    pxSkinned->m_uSkinHash = 0x51A79DDBu;
    pxSkinned->m_uAnimationHash = 0x51A79DDAu;
    AddCollection({INSTANCE_INNER, {MESH_1, MESH_2}});
    AddCollection({INSTANCE_ROOT, {MESH_1, INSTANCE_INNER}});
    Kelto_PhysicalObject_InputState xState;
    xState.SetNumInputs(1);
    xState.SetInput(0, S_ON);
    std::unique_ptr<Kelto_ContainerWrapper_ServerInstanceTree> pxTree(Kelto_ContainerWrapper_ServerInstanceTree::Create(INSTANCE_ROOT, xState));
    ASSERT_TRUE(pxTree);
    EXPECT_EQ(pxTree->GetRoot()->GetUniqueID(), uKELTO_CONTAINER_UNIQUE_ID_ROOT);
    // The wrapper supplies an owner of its own, so the GUID is 999 and not INSTANCE_GUID.
    EXPECT_EQ(pxTree->GetRoot()->GetOwnerGUID(), 999u);
    EXPECT_EQ(pxTree->GetRoot()->GetInputState(), MakeInputs({S_ON}));
    u32 uSkin = 0, uAnim = 0;
    // The search passes the root's own MESH_1 and the one in the inner collection before it
    // reaches MESH_2 at 0x0202, so it has to go down a level and skip meshes without a skin.
    ASSERT_TRUE(pxTree->FindFirstMeshWithSkin(uSkin, uAnim));
    EXPECT_EQ(uSkin, 0x51A79DDBu);
    EXPECT_EQ(uAnim, 0x51A79DDAu);

    pxSkinned->m_uSkinHash = 0;
    // The skin is looked up in the definition at each search, so clearing it there takes effect in
    // a tree that already exists.
    EXPECT_FALSE(pxTree->FindFirstMeshWithSkin(uSkin, uAnim));
    EXPECT_EQ(Kelto_ContainerWrapper_ServerInstanceTree::Create(HASH_UNLOADED, xState), nullptr);
}

TEST_F(ServerContainerInstanceTest, EveryByteOfASavedBlockCanBeDamagedWithoutReadingPastTheChunk)
{
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1)->m_uMeshFlags = 1u << 17;
    AddKind<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
    AddKind<Kelto_Container_TwoBodyConstraint>(KeltoContainerClass_TwoBodyConstraint, CONSTRAINT_1);
    AddKind<Kelto_Container_OneBodyConstraint>(KeltoContainerClass_OneBodyConstraint, CONSTRAINT_2);
    AddCollection({INSTANCE_INNER, {MESH_1, CONSTRAINT_1}, 0, 0, 2, {}});
    AddCollection({INSTANCE_ROOT, {HEALTH, INSTANCE_INNER, CONSTRAINT_2, MESH_1}, 0, 0, 1, {}});
    // Filled by a tree that is gone before the sweep starts; only its bytes are carried over to
    // the second tree.
    std::vector<u8> aucBlock;
    {
        InstanceTree xTree(INSTANCE_ROOT);
        ASSERT_NE(xTree.m_pxRoot, nullptr);
        static_cast<Kelto_ServerContainerInstance_Mesh*>(xTree.Find(0x0201))->SetAnimationTime(2.0f);
        Reader xPhysics(Bytes([](Kelto_Chunk_Stream& s) {
            s << (s32)1;
            Header(s, 52, 1, 0x04, MESH_1, KeltoContainerClass_Mesh);
            // Thirteen floats are the 52 bytes of a physics payload: 3 + 4 + 3 + 3.
            for (int i = 0; i < 13; ++i)
                s << 1.0f;
            s << (s32)-1;
        }));
        Kelto_ServerContainerInstance::ReadInstanceData(xPhysics.m_xStream, xTree.m_pxRoot, &xTree.m_xOwner);
        // Gives the inner collection an override record, so the block also contains a mask and an
        // input count to damage.
        static_cast<Kelto_ServerContainerInstance_Collection*>(xTree.Find(0x02))
            ->StoreInputOverride(MakeInputs({S_ON, S_OFF}), 0x1u);
        aucBlock = Block(xTree.m_pxRoot);
    }
    // Guards against a block that came out nearly empty, in which case the sweep would pass
    // without testing much.
    ASSERT_GT(aucBlock.size(), 100u);
    // One tree takes all the damaged blocks in turn. What one of them changes is still there for
    // the next, so odd combinations of state are met as well.
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    Kelto_TestAssertCapture xReports;
    // Four values at each position, and each read at two lengths, make eight reads per byte. The
    // values cover zero, a small number, the largest signed byte and all bits set.
    for (u32 uPosition = 0; uPosition < aucBlock.size(); ++uPosition)
        for (u8 ucValue : {(u8)0x00, (u8)0x01, (u8)0x7F, (u8)0xFF})
        {
            std::vector<u8> auc = aucBlock;
            auc[uPosition] = ucValue;
            // Cut short as well, so that the end of the chunk is met inside a record.
            for (u32 uLength : {(u32)auc.size(), uPosition + 1})
            {
                Reader xReader(std::vector<u8>(auc.begin(), auc.begin() + uLength));
                Kelto_ServerContainerInstance::ReadInstanceData(xReader.m_xStream, xTree.m_pxRoot, &xTree.m_xOwner);
                // The reader may stop early, but its position must not pass the end of the bytes
                // it was given.
                ASSERT_LE(xReader.m_xStream.GetPosition(), uLength) << uPosition;
            }
        }
    // After the whole sweep the tree must still be intact enough to be walked and written.
    EXPECT_FALSE(Block(xTree.m_pxRoot).empty());
}

TEST_F(ServerContainerInstanceTest, MessageRecordsComeInTreeOrderAndPhysicsCallsOnOtherKindsAreReported)
{
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    AddKind<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
    AddCollection({INSTANCE_INNER, {MESH_1}, 0, 0, 2, {{STATE_A, {}, {}}}});
    AddCollection({INSTANCE_ROOT, {INSTANCE_INNER, HEALTH, MESH_1}});
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    auto* pxInner = static_cast<Kelto_ServerContainerInstance_Collection*>(xTree.Find(0x01));
    // The three are forced off in the order 0x03, 0x0101, 0x01, while the message lists 0x01,
    // 0x0101, 0x03. Its order comes from the tree, each parent before its children, and not from
    // the calls.
    EXPECT_TRUE(xTree.Find(0x03)->ForceOff());
    EXPECT_TRUE(xTree.Find(0x0101)->ForceOff());
    EXPECT_TRUE(pxInner->ForceOff());
    EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& s) { xTree.m_pxRoot->WriteForcedOffInstanceParams(s); }),
              Bytes([](Kelto_Chunk_Stream& s) { s << (u32)0x01 << (u32)0x0101 << (u32)0x03; }));

    // Overrides: the overridden inputs below the count, 0 elsewhere.
    pxInner->StoreInputOverride(MakeInputs({STATE_A, S_ON}), (1u << 1) | (1u << 20));
    EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& s) { xTree.m_pxRoot->WriteOverrideStates(s); }), Bytes([](Kelto_Chunk_Stream& s) {
                  // A record is the ID, the mask and eight inputs, whatever the collection's own
                  // count; here six of them are padding.
                  s << (u32)0x01 << ((1u << 1) | (1u << 20)) << (u32)0 << S_ON;
                  for (int i = 2; i < 8; ++i)
                      s << (u32)0;
              }));

    // Physics state belongs to collections and meshes only.
    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(xTree.Find(0x02)->StorePhysicsParam(nullptr));
    xTree.Find(0x02)->ClampPosition(0, 1, 0, 1, 0, 1);
    // A collection does hold physics state, so the report here is about the null pointer and not
    // about the class.
    EXPECT_FALSE(pxInner->StorePhysicsParam(nullptr));
    EXPECT_TRUE(xReports.Has("StorePhysicsParam() not implemented for this class!")) << xReports.Text();
    EXPECT_TRUE(xReports.Has("ClampPosition() not implemented for this class!")) << xReports.Text();
    EXPECT_TRUE(xReports.Has("Null physics pointer")) << xReports.Text();

    // Clamping moves a stored position into the box; gathering stops at the count asked for.
    Reader xPhysics(Bytes([](Kelto_Chunk_Stream& s) {
        s << (s32)1;
        // The record for 0x03 stands before the one for 0x0101, so the gathering below shows that
        // it follows the tree and not the order of arrival.
        Header(s, 28, 0, 0x03, MESH_1, KeltoContainerClass_Mesh);
        s << Kelto_Vector_3(5.0f, -5.0f, 0.5f) << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        Header(s, 28, 0, 0x0101, MESH_1, KeltoContainerClass_Mesh);
        s << Kelto_Vector_3(0.0f, 0.0f, 0.0f) << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f) << (s32)-1;
    }));
    Kelto_ServerContainerInstance::ReadInstanceData(xPhysics.m_xStream, xTree.m_pxRoot, &xTree.m_xOwner);
    EXPECT_EQ(xTree.m_xOwner.m_uNumPhysicsParam, 2u);
    // The arguments are minimum and maximum per axis. (5, -5, 0.5) becomes (1, 0, 0.5): the first
    // two are pulled to the nearest side and the third is already inside.
    xTree.Find(0x03)->ClampPosition(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    Kelto_Container_GatheredPhysicsParam axGathered[2];
    // Cursor and remaining count are passed by reference and moved on by each instance that writes
    // an entry. This is how one array is filled across the tree without overrunning it.
    Kelto_Container_GatheredPhysicsParam* pxCursor = axGathered;
    u32 uRemaining = 1;
    xTree.m_pxRoot->GatherPhysicsParams(pxCursor, uRemaining);
    EXPECT_EQ(uRemaining, 0u);
    EXPECT_EQ(pxCursor, axGathered + 1);
    // With room for one, the entry is the first in depth-first order: the mesh inside the first
    // child, before the root's own mesh.
    EXPECT_EQ(axGathered[0].m_uUniqueID, 0x0101u);
    pxCursor = axGathered;
    uRemaining = 2;
    xTree.m_pxRoot->GatherPhysicsParams(pxCursor, uRemaining);
    EXPECT_EQ(axGathered[1].m_uUniqueID, 0x03u);
    EXPECT_EQ(axGathered[1].m_xPosition, Kelto_Vector_3(1.0f, 0.0f, 0.5f));
    // Called on the root, it clears the instances below as well.
    xTree.m_pxRoot->ClearPhysicsParam();
    EXPECT_EQ(xTree.Find(0x03)->GetPhysicsParam(), nullptr);
    EXPECT_EQ(xTree.Find(0x0101)->GetPhysicsParam(), nullptr);
}

namespace
{
struct ServerInstanceDebugString
{
    f32 fX;
    std::string sText;
};

// The screen strings the frame list holds, in their order, with their left edges.
std::vector<ServerInstanceDebugString> ServerInstanceDebugStrings()
{
    std::vector<ServerInstanceDebugString> ax;
    const u8* pData = Kelto_Primitive_Render::GetFrameListData();
    // Each record starts with 8 bytes of size and kind, so the loop runs only while those still
    // fit in the used part of the list.
    for (u32 uAt = 0; uAt + 8 <= Kelto_Primitive_Render::GetFrameListUsed();)
    {
        u32 uSize = 0;
        u32 uKind = 0;
        // Copied out byte by byte, since a record in a byte buffer need not be aligned for a
        // direct read.
        std::memcpy(&uSize, pData + uAt, 4);
        std::memcpy(&uKind, pData + uAt + 4, 4);
        // A size of 0 would leave uAt where it is and the loop would not end.
        if (uSize == 0)
            break;
        // The kind is in the low 16 bits; whatever the upper half holds is ignored.
        if ((uKind & 0xFFFFu) == Kelto_Primitive_Render::KELTO_DO_DEBUG_STRING)
        {
            f32 fX = 0.0f;
            std::memcpy(&fX, pData + uAt + 12, 4);
            // The left edge is at offset 12 and the text at 28, ending with a zero byte. The text
            // is copied into a string, so it stays valid when the frame list is reset or shut
            // down.
            ax.push_back({fX, reinterpret_cast<const char*>(pData + uAt + 28)});
        }
        uAt += uSize;
    }
    return ax;
}
} // namespace

TEST_F(ServerContainerInstanceTest, TheDebugLinesShowTheTreeAndItsSwitchedOffPartsOnlyWhenAsked)
{
    Kelto_Container_Health* pxHealth = AddKind<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
    pxHealth->m_fInitialHealth = 30.0f;
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_2);
    const StateSpec xIdle{STATE_IDLE, {{MESH_1, S_ON, 0}, {MESH_2, S_ON, 0}}, {{STATE_A, 25.0f}, {STATE_B, 50.0f}}};
    // State B also switches the health part on, which keeps it in the output when switched-off
    // parts are hidden. The second mesh is then the only line that differs.
    const StateSpec xB{STATE_B, {{HEALTH, S_ON, 0}, {MESH_1, S_ON, 0}, {MESH_2, S_OFF, 0}}, {}};
    AddCollection({INSTANCE_ROOT, {HEALTH, MESH_1, MESH_2}, 0, 0, 1, {xIdle, xB}});
    InstanceTree xTree(INSTANCE_ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    // At 30 % the idle input gives state B: the second mesh is switched off.
    xTree.m_pxRoot->SetInputState(MakeInputs({STATE_IDLE}), nullptr);
    ASSERT_TRUE(xTree.Find(0x03)->IsOff());

    // Without font data or a console the renderer reports; what it records is what counts here.
    Kelto_TestAssertCapture xReports;
    // The console is started before the renderer and shut down after it.
    Kelto_CommandConsole::Initialise();
    Kelto_Primitive_Render::Initialise();
    Kelto_Primitive_Render::SetActive(true);
    const auto fnRender = [&](bool bStates, bool bOffInstances) {
        Kelto_Container_System::SetRenderStates(bStates);
        Kelto_Container_System::SetRenderOffInstances(bOffInstances);
        // Emptying the list first means that the returned strings come from this run alone.
        Kelto_Primitive_Render::ResetFrameList();
        // A new cursor for each run starts at the same place, so the runs can be compared line by
        // line.
        Kelto_ContainerDebugCursor xCursor;
        xTree.m_pxRoot->DebugRender(0, xCursor);
        return ServerInstanceDebugStrings();
    };
    const std::vector<ServerInstanceDebugString> axNone = fnRender(false, true);
    const std::vector<ServerInstanceDebugString> axOn = fnRender(true, false);
    const std::vector<ServerInstanceDebugString> axAll = fnRender(true, true);
    // Both switches belong to the system and not to this tree, so they are put back for the tests
    // that follow.
    Kelto_Container_System::SetRenderStates(false);
    Kelto_Container_System::SetRenderOffInstances(false);
    Kelto_Primitive_Render::Shutdown();
    Kelto_CommandConsole::Shutdown();

    EXPECT_TRUE(axNone.empty()) << "Containers.Render.RenderStates is off";
    // Only the beginnings are compared, because each instance line goes on with its traversal
    // mask, whose value is not fixed here. The second line shows the threshold at work: STATE_IDLE
    // goes in and STATE_B comes out.
    const std::vector<std::string> asPrefixes = {
        "+ 00000000 - Collection (1 input(s), Trv: ",
        "> I/P State = 51A79DD6, O/P State = 51A79DD5",
        "+ 00000001 - Health = 30 (30%, Trv: ",
        "+ 00000002 - Mesh  (block=0, anim-timer = 0.000, Trv: ",
        "+ 00000003 - Mesh  (block=0, anim-timer = 0.000, Trv: ",
    };
    ASSERT_EQ(axAll.size(), asPrefixes.size());
    ASSERT_EQ(axOn.size(), asPrefixes.size() - 1) << "the switched-off mesh is left out";
    for (std::size_t u = 0; u < asPrefixes.size(); ++u)
    {
        // rfind with position 0 can match only at the very start, so this asks whether the line
        // begins with the prefix.
        EXPECT_EQ(axAll[u].sText.rfind(asPrefixes[u], 0), 0u) << axAll[u].sText;
        // The hidden mesh is the last line, so the shorter list lines up with the full one index
        // by index.
        if (u < axOn.size())
        {
            EXPECT_EQ(axOn[u].sText, axAll[u].sText);
        }
    }
    // The collection's own lines stand further in than its title, its children with them.
    EXPECT_GT(axAll[1].fX, axAll[0].fX);
    for (std::size_t u = 2; u < axAll.size(); ++u)
        EXPECT_EQ(axAll[u].fX, axAll[1].fX) << axAll[u].sText;
}
