#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"

using namespace container_test;

namespace
{
const u32 S_ON = Kelto_ContainerState::uON_STATE_HASH;
const u32 S_OFF = Kelto_ContainerState::uOFF_STATE_HASH;
const u32 STATE_A = 0x51A79DD4u;
const u32 STATE_B = 0x51A79DD5u;
const u32 STATE_IDLE = 0x51A79DD6u;
const u32 ROOT = 0x51A79DC7u;
const u32 INNER = 0x51A79DC8u;
const u32 MESH_1 = 0x51A79DC9u;
const u32 MESH_2 = 0x51A79DCAu;
const u32 HEALTH = 0x51A79DCBu;
const u32 SOUND = 0x51A79DCCu;
const u32 EFFECT = 0x51A79DCDu;
const u32 BLOCKER = 0x51A79DCEu;
const u32 ATTACHMENT = 0x51A79DD7u;
const u32 CONSTRAINT_1 = 0x51A79DDAu;
const u32 CONSTRAINT_2 = 0x51A79DDBu;
const u32 GUID = 9560;

struct StateSpec
{
    u32 uHash;
    std::vector<Kelto_ContainerState::ChildAssignment> axAssignments;
    std::vector<Kelto_ContainerState::HealthThreshold> axThresholds;
};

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
    std::vector<u32> auExtra;
    u32 uNumInputs;
    std::vector<StateSpec> axStates;
};

void WriteList(Kelto_Chunk_Stream& s, const std::vector<u32>& au)
{
    s << (u32)1 << (u32)au.size();
    for (u32 u : au)
        s << u;
}

// A collection read from its record by the definitions' own reader and handed to the system.
void AddCollection(const CollectionSpec& x)
{
    std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& s) {
        s << (s32)4 << x.uFlags;
        WriteList(s, x.auChildren);
        s << (u32)1 << x.uNumEvents;
        for (u32 u = 0; u < x.uNumEvents; ++u)
            Kelto_Event().WriteToChunkStream(s);
        WriteList(s, x.auExtra);
        s << (s32)1 << (u32)x.axStates.size() << x.uNumInputs;
        for (const StateSpec& xState : x.axStates)
        {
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
    ASSERT_TRUE(px);
    ASSERT_EQ(px->GetHash(), x.uHash);
    px->SetDefinitionVersion(1);
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    px.release();
}

template <class T>
T* AddKind(u32 uClassification, u32 uHash)
{
    EXPECT_TRUE(AddPart(uClassification, uHash));
    return static_cast<T*>(Kelto_Container_System::FindContainer(uHash));
}

class DoubleOwner : public Kelto_ServerContainerInstance_Owner
{
public:
    u32 GetOwnerGUID() const override { return m_uGuid; }
    bool IsOwnerActive() const override { return m_bActive; }
    Kelto_EventContextCollection* GetOwnerEventContext() override { return nullptr; }
    bool SetPartLinkBlocks(Kelto_ServerContainerInstance& rxInstance, bool bBlock) override
    {
        m_axBlocks.push_back({rxInstance.GetUniqueID(), bBlock});
        return true;
    }
    u32 m_uGuid = GUID;
    bool m_bActive = true;
    std::vector<std::pair<u32, bool>> m_axBlocks;
};

// A tree as the entity builds it: root ID 0, initialised with the entity's record.
struct InstanceTree
{
    explicit InstanceTree(u32 uHash)
    {
        m_pxRoot = Kelto_Container_System::CreateServerInstance(uHash, &m_xContext, nullptr);
        if (!m_pxRoot)
            return;
        m_pxRoot->SetUniqueID(0);
        m_xInit.m_pxEntity = &m_xOwner;
        m_xInit.m_uGuid = m_xOwner.m_uGuid;
        m_pxRoot->Initialise(nullptr, m_xInit);
    }
    ~InstanceTree() { Kelto_Container_System::DestroyServerInstance(m_pxRoot); }
    Kelto_ServerContainerInstance_Collection* Root() { return static_cast<Kelto_ServerContainerInstance_Collection*>(m_pxRoot); }
    Kelto_ServerContainerInstance* Find(u32 uID) { return Kelto_ServerContainerInstance::FindInstanceByUniqueID(m_pxRoot, uID); }

    DoubleOwner m_xOwner;
    Kelto_ServerContainerInstanceContext m_xContext{&m_xOwner};
    Kelto_ServerContainerInstance_InitContext m_xInit;
    Kelto_ServerContainerInstance* m_pxRoot = nullptr;
};

Kelto_Container_InputState MakeInputs(std::vector<u32> au)
{
    Kelto_Container_InputState x;
    x.SetCount((u32)au.size());
    for (u32 u = 0; u < au.size(); ++u)
        x.SetInput(u, au[u]);
    return x;
}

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

TEST_F(ServerContainerInstanceTest, TheTreeKeepsEmptyPlacesAndIsSearchedByUniqueIDAndHash)
{
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_2);
    AddPart(KeltoContainerClass_SoundEvent, SOUND);
    AddPart(KeltoContainerClass_PFX, EFFECT);
    Kelto_Container_Attachment* pxAttachment = AddKind<Kelto_Container_Attachment>(KeltoContainerClass_Attachment, ATTACHMENT);
    pxAttachment->m_uAttachedPartHash = MESH_2;
    AddCollection({INNER, {MESH_1, MESH_2}});
    AddCollection({ROOT, {INNER, SOUND, EFFECT, MESH_1, ATTACHMENT}});
    InstanceTree xTree(ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);

    Kelto_ServerContainerInstance_Collection* pxRoot = xTree.Root();
    ASSERT_EQ(pxRoot->GetNumChildren(), 5u);
    EXPECT_EQ(pxRoot->GetChildInstance(1), nullptr);
    EXPECT_EQ(pxRoot->GetChildInstance(2), nullptr);
    EXPECT_EQ(pxRoot->GetChildInstance(9), nullptr);
    ASSERT_NE(pxRoot->GetChildInstance(3), nullptr);
    EXPECT_EQ(pxRoot->GetChildInstance(3)->GetUniqueID(), 0x04u) << "later children keep index + 1";
    ASSERT_NE(pxRoot->GetChildInstance(4), nullptr);
    EXPECT_EQ(pxRoot->GetChildInstance(4)->GetContainerHash(), MESH_2) << "an attachment is the attached part";
    EXPECT_EQ(pxRoot->GetChildInstance(4)->GetOwnerGUID(), GUID);

    EXPECT_EQ(xTree.Find(0), pxRoot);
    EXPECT_EQ(xTree.Find(0x02), nullptr);
    EXPECT_EQ(xTree.Find(0x03), nullptr);
    EXPECT_EQ(xTree.Find(uKELTO_CONTAINER_UNIQUE_ID_INVALID), nullptr);
    Kelto_ServerContainerInstance* pxSecond = xTree.Find(0x0102);
    ASSERT_NE(pxSecond, nullptr);
    EXPECT_EQ(pxSecond->GetContainerHash(), MESH_2);
    EXPECT_EQ(pxSecond->GetParent(), pxRoot->GetChildInstance(0));
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(xTree.Find(0x0109), nullptr);
        EXPECT_TRUE(xReports.Has("Invalid child ID")) << xReports.Text();
    }

    EXPECT_EQ(Kelto_ServerContainerInstance::FindOwningCollection(pxRoot, 0x0102), pxRoot->GetChildInstance(0));
    EXPECT_EQ(Kelto_ServerContainerInstance::FindOwningCollection(pxRoot, 0x01), pxRoot->GetChildInstance(0));
    EXPECT_EQ(Kelto_ServerContainerInstance::FindOwningCollection(pxRoot, 0x04), pxRoot);
    EXPECT_EQ(Kelto_ServerContainerInstance::FindOwningCollection(pxRoot, 0), pxRoot);
    EXPECT_EQ(Kelto_ServerContainerInstance::FindCollection(pxRoot, 0x04), nullptr);
    EXPECT_EQ(Kelto_ServerContainerInstance::FindMesh(pxRoot, 0x04), pxRoot->GetChildInstance(3));

    // Depth first in index order: the inner collection's MESH_1 comes before the root's own.
    Kelto_ServerContainerInstance* pxFound = Kelto_ServerContainerInstance::FindByContainerHash(pxRoot, MESH_1);
    ASSERT_NE(pxFound, nullptr);
    EXPECT_EQ(pxFound->GetUniqueID(), 0x0101u);
    EXPECT_EQ(Kelto_ServerContainerInstance::FindByContainerHash(pxRoot, ROOT), pxRoot);
    EXPECT_EQ(Kelto_ServerContainerInstance::FindByContainerHash(pxRoot, SOUND), nullptr);
}

TEST_F(ServerContainerInstanceTest, TheTwoHundredFiftySixthChildGetsTheInvalidIDAndStillInitialises)
{
    AddKind<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
    AddCollection({ROOT, std::vector<u32>(256, HEALTH)});
    Kelto_TestAssertCapture xReports;
    InstanceTree xTree(ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    EXPECT_EQ(xTree.Root()->GetChildInstance(254)->GetUniqueID(), 0xFFu);
    EXPECT_EQ(xTree.Root()->GetChildInstance(255)->GetUniqueID(), uKELTO_CONTAINER_UNIQUE_ID_INVALID);
    EXPECT_EQ(xReports.Count("Invalid Unique ID generated for server container instance (0x51a79dc7)."), 1u) << xReports.Text();
    EXPECT_EQ(xTree.m_xInit.m_uNumHealthParts, 256u) << "the child still initialises";
    EXPECT_EQ(xTree.m_xInit.m_uNumFloatParam, 256u);
}

TEST_F(ServerContainerInstanceTest, LeavesSwitchByTheirInputsAndBlockersAskForLinkBlocksOnlyWhenOn)
{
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
    AddCollection({ROOT, {MESH_1, BLOCKER}});
    InstanceTree xTree(ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    Kelto_ServerContainerInstance* pxMesh = xTree.Find(0x01);
    Kelto_ServerContainerInstance* pxBlock = xTree.Find(0x02);
    EXPECT_TRUE(pxBlock->IsOff()) << "a blocker starts off";
    EXPECT_FALSE(pxBlock->IsBlocking());
    EXPECT_TRUE(xTree.m_xOwner.m_axBlocks.empty());

    struct Case
    {
        std::vector<u32> auInputs;
        bool bOff;
        bool bChanged;
    };
    for (const Case& x : {Case{{S_OFF, 0}, true, true}, Case{{S_OFF, 0}, true, false}, Case{{S_OFF, S_ON}, false, true},
                          Case{{S_ON}, false, false}, Case{{0}, true, true}})
    {
        EXPECT_EQ(pxMesh->SetInputState(MakeInputs(x.auInputs), nullptr), x.bChanged);
        EXPECT_EQ(pxMesh->IsOff(), x.bOff);
        EXPECT_EQ(pxMesh->GetInputState().GetInput(0), x.bOff ? S_OFF : S_ON);
    }

    // The switch-on time is taken at the change from off to on only.
    xClock.StepFrames(10, 0.5f);
    const f32 fOnAt = Kelto_Timers::GetGameTime();
    ASSERT_GT(fOnAt, pxMesh->GetSwitchOnTime());
    pxMesh->SetInputState(MakeInputs({S_ON}), nullptr);
    EXPECT_EQ(pxMesh->GetSwitchOnTime(), fOnAt);
    xClock.StepFrames(4, 0.5f);
    pxMesh->SetInputState(MakeInputs({S_ON}), nullptr);
    EXPECT_EQ(pxMesh->GetSwitchOnTime(), fOnAt);

    // Through the root's machine (the on state writes on to every child) the blocker blocks its links.
    xTree.m_pxRoot->SetInputState(MakeInputs({S_ON}), nullptr);
    EXPECT_FALSE(pxBlock->IsOff());
    EXPECT_TRUE(pxBlock->IsBlocking());
    ASSERT_EQ(xTree.m_xOwner.m_axBlocks.size(), 1u);
    EXPECT_EQ(xTree.m_xOwner.m_axBlocks[0], std::make_pair(0x02u, true));
    xTree.m_pxRoot->SetInputState(MakeInputs({S_OFF}), nullptr);
    EXPECT_FALSE(pxBlock->IsBlocking());
    EXPECT_EQ(xTree.m_xOwner.m_axBlocks.size(), 2u);

    // An inactive entity keeps its links free.
    xTree.m_xOwner.m_bActive = false;
    xTree.m_pxRoot->SetInputState(MakeInputs({S_ON}), nullptr);
    EXPECT_FALSE(pxBlock->IsBlocking());
    EXPECT_EQ(xTree.m_xOwner.m_axBlocks.size(), 2u);

    EXPECT_TRUE(pxMesh->ForceOff());
    EXPECT_FALSE(pxMesh->ForceOff());
    EXPECT_TRUE(pxMesh->IsOff());
    EXPECT_TRUE(pxMesh->IsForcedOff());
}

TEST_F(ServerContainerInstanceTest, CollectionsRunTheirMachineWithTheirHealthAndPushInputsDown)
{
    Kelto_Container_Health* pxHealth = AddKind<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
    pxHealth->m_fInitialHealth = 30.0f;
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_2);
    const StateSpec xIdle{STATE_IDLE, {{MESH_1, S_ON, 0}, {MESH_2, S_ON, 0}}, {{STATE_A, 25.0f}, {STATE_B, 50.0f}}};
    const StateSpec xA{STATE_A, {{MESH_1, S_OFF, 0}, {MESH_2, S_OFF, 0}}, {}};
    const StateSpec xB{STATE_B, {{MESH_1, S_ON, 0}, {MESH_2, S_OFF, 0}}, {}};
    AddCollection({ROOT, {HEALTH, MESH_1, MESH_2}, 0, 0, 1, {xIdle, xA, xB}});
    AddCollection({INNER, {MESH_1, MESH_2}, 0, 0, 1, {xIdle, xA, xB}});

    for (bool bWithHealth : {true, false})
    {
        InstanceTree xTree(bWithHealth ? ROOT : INNER);
        ASSERT_NE(xTree.m_pxRoot, nullptr);
        const u32 uFirstMesh = bWithHealth ? 0x02 : 0x01;
        EXPECT_TRUE(xTree.m_pxRoot->SetInputState(MakeInputs({STATE_IDLE}), nullptr));
        // At 30 % state B holds: MESH_1 on, MESH_2 off; at 100 % the idle state turns both on.
        EXPECT_FALSE(xTree.Find(uFirstMesh)->IsOff()) << bWithHealth;
        EXPECT_EQ(xTree.Find(uFirstMesh + 1)->IsOff(), bWithHealth) << bWithHealth;
        EXPECT_EQ(xTree.Root()->GetInputState().GetInput(0), STATE_IDLE);
        EXPECT_FALSE(xTree.m_pxRoot->SetInputState(MakeInputs({STATE_IDLE}), nullptr)) << "an unchanged state";
    }
}

TEST_F(ServerContainerInstanceTest, ForceOffAndOverridesOfACollection)
{
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    AddCollection({ROOT, {MESH_1}, 0, 0, 3, {{STATE_A, {}, {}}, {STATE_B, {}, {}}}});
    InstanceTree xTree(ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    Kelto_ServerContainerInstance_Collection* pxRoot = xTree.Root();
    pxRoot->SetInputState(MakeInputs({S_ON, S_ON, S_ON}), nullptr);
    EXPECT_FALSE(xTree.Find(0x01)->IsOff());
    EXPECT_TRUE(pxRoot->ForceOff());
    EXPECT_FALSE(pxRoot->ForceOff());
    EXPECT_EQ(pxRoot->GetInputState(), MakeInputs({S_OFF, S_OFF, S_OFF}));
    EXPECT_TRUE(xTree.Find(0x01)->IsOff()) << "the children follow through the machine";

    // A held override of input 1 survives every later state; a one-shot one only the first.
    pxRoot->StoreInputOverride(MakeInputs({S_ON, STATE_A, S_ON}), 1u << 1);
    for (int i = 0; i < 3; ++i)
    {
        pxRoot->SetInputState(MakeInputs({S_OFF, S_OFF, S_OFF}), nullptr);
        EXPECT_EQ(pxRoot->GetInputState(), MakeInputs({S_OFF, STATE_A, S_OFF})) << i;
    }
    pxRoot->StoreInputOverride(MakeInputs({S_ON, STATE_B, S_ON}), (1u << 17) | uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED);
    pxRoot->SetInputState(MakeInputs({S_OFF, S_OFF, S_OFF}), nullptr);
    EXPECT_EQ(pxRoot->GetInputState(), MakeInputs({S_OFF, STATE_B, S_OFF}));
    pxRoot->SetInputState(MakeInputs({S_OFF, S_OFF, S_OFF}), nullptr);
    EXPECT_EQ(pxRoot->GetInputState(), MakeInputs({S_OFF, S_OFF, S_OFF}));
}

TEST_F(ServerContainerInstanceTest, PendingEventsGatherChangedCollectionsTheirAncestorsAndWatchers)
{
    AddKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_1);
    // INNER watches its parent; the root marks its watchers; MESH_2's collection has no events.
    AddCollection({INNER, {MESH_1}, Kelto_Container_Collection::FLAG_WATCHES_PARENT_STATE, 1});
    AddCollection({MESH_2, {MESH_1}, 0, 1});
    AddCollection({ROOT, {MESH_1, INNER, MESH_2}, Kelto_Container_Collection::FLAG_STATE_CHANGE_MARKS_WATCHERS, 2});
    InstanceTree xTree(ROOT);
    ASSERT_NE(xTree.m_pxRoot, nullptr);
    Kelto_ServerContainerInstance_Collection* pxRoot = xTree.Root();
    EXPECT_EQ(pxRoot->GetNumEventCaches(), 2u);

    // Only the third child changes: it and the root are marked; the root's change marks INNER.
    auto* pxThird = static_cast<Kelto_ServerContainerInstance_Collection*>(xTree.Find(0x03));
    EXPECT_TRUE(pxThird->SetInputState(MakeInputs({S_ON}), nullptr));
    std::vector<u32> auPending;
    for (const auto& x : xTree.m_xContext.m_xPendingEvents)
        auPending.push_back(x.first);
    EXPECT_EQ(auPending, (std::vector<u32>{0x00, 0x03}));
    EXPECT_FALSE(Kelto_Container_System::MarkServerEntityChanged(GUID)) << "the entity is marked changed";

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
    EXPECT_TRUE(xTree.m_xContext.m_xPendingEvents.empty());

    // Unchanged inputs mark nothing.
    pxRoot->SetInputState(MakeInputs({S_ON}), nullptr);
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
            rxFilter.m_bKindsValid = true;
        }
    };
    MeshVisitor xAll;
    Kelto_ServerContainerInstance::VisitTree(pxRoot, xAll);
    EXPECT_EQ(xAll.m_auIDs, (std::vector<u32>{0x00, 0x01, 0x02, 0x0201, 0x03, 0x0301}));
    EXPECT_TRUE(pxThird->ForceOff());
    pxRoot->RecomputeTraversalMask();
    MeshVisitor xSome;
    Kelto_ServerContainerInstance::VisitTree(pxRoot, xSome);
    EXPECT_EQ(xSome.m_auIDs, (std::vector<u32>{0x00, 0x01, 0x02, 0x0201}));
}
