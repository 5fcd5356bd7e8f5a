/*
 * Tests the Attach and Modify Traversal decorators on a brain whose owner shares its GUID with a
 * server actor. A test builds nodes through the brain, hands them params, starts them and then
 * reads the actor's parent GUID, which shows whether Attach has linked or released it. Root nodes
 * are collected in one list, and teardown stops and destroys them while the brain still exists.
 * Other tests write params or node state to a chunk block and read it back, with old, cut and too
 * new blocks among them. The last test puts a Serial below a series of decorators and checks that
 * its children still run one after the other.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_attach.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_modifytraversal.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/decorators/talmor_behaviour_btd_attach.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_idle.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_priority.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
const u32 uATTACHED = 6301;
const u32 uCRATE = 6302;
const u32 uOTHER_PARENT = 6303;
const u32 uCRATE_MARKER = 0x1234ABCDu;
typedef Talmor_BehaviourParams_BTD_Attach AttachParams;
typedef Talmor_BehaviourParams_BTD_ModifyTraversal TraversalParams;

class AttachTraversalTest : public talmor_bt_test::GameNodeFixture
{
protected:
    // The owner gets the GUID of the actor made next, so a link that a node makes for its owner
    // can be seen through Attached(). All three actors exist before the brain and before any node
    // starts.
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        m_xOwner.m_uGuid = uATTACHED;
        Talmor_ServerEntity_Actor::Create(uATTACHED);
        Talmor_ServerEntity_Actor::Create(uCRATE);
        Talmor_ServerEntity_Actor::Create(uOTHER_PARENT);
        m_pxBrain.reset(new talmor_bt_test::ActorBrain(&m_xOwner));
        m_pxBrain->Initialise();
        // Constant meta values resolve without a blackboard, so a node with these params is not
        // refused for want of a parent or marker.
        m_xAttach.m_xParent = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(uCRATE, 0)));
        m_xAttach.m_xMarker = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_HashID(uCRATE_MARKER)));
    }
    void TearDown() override
    {
        // Stop comes first, so an Attach that is still running gives up its link before it is
        // destroyed. The nodes go back to the brain that created them, so this loop has to run
        // before m_pxBrain is reset.
        for (Vesk_Behaviour*& rpx : m_apxNodes)
        {
            rpx->Stop();
            m_pxBrain->DestroyBehaviour(rpx);
        }
        m_pxBrain.reset();
        GameNodeFixture::TearDown();
    }
    // Looks the actor up anew at each call instead of keeping a pointer between steps.
    static Kelto_ServerEntity_PhysicalObject* Attached() { return Talmor_ServerEntity_Actor::FindByGUID(uATTACHED); }
    // A node built without a child goes straight into m_apxNodes. Don't pass it to Root as well:
    // it would be in the list twice, and TearDown would stop and destroy it twice.
    Vesk_Behaviour* Node(u32 uType, const Vesk_BehaviourParams* pxParams, Vesk_Behaviour* pxChild = nullptr)
    {
        Vesk_Behaviour* px = m_pxBrain->CreateBehaviour(uType);
        EXPECT_NE(px, nullptr);
        if (!px)
            return nullptr;
        px->HandleParams(pxParams);
        if (pxChild)
            px->AddChild(pxChild);
        else
            m_apxNodes.push_back(px);
        return px;
    }
    // A root node the fixture tears down, with its subtree.
    Vesk_Behaviour* Root(Vesk_Behaviour* px)
    {
        m_apxNodes.push_back(px);
        return px;
    }

    std::unique_ptr<talmor_bt_test::ActorBrain> m_pxBrain;
    AttachParams m_xAttach{0, TALMOR_BT_TYPE_BTD_ATTACH};
    TraversalParams m_xTraversal{0, TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL};
    // Holds root nodes only. A child added to one of them must not be listed too, since it is torn
    // down with its parent.
    std::vector<Vesk_Behaviour*> m_apxNodes;
};

TEST_F(AttachTraversalTest, AttachLinksTheSoldierWhileItRunsAndAChildFinishingAtOnceEndsItStillLinked)
{
    Kelto_TestAssertCapture xCapture;
    // A Modify Traversal without a child finishes with success as it starts.
    Vesk_Behaviour* pxChild = m_pxBrain->CreateBehaviour(TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL);
    // Checked before use, because the next line calls into the node.
    ASSERT_NE(pxChild, nullptr);
    pxChild->HandleParams(&m_xTraversal);
    Vesk_Behaviour* pxAttach = m_pxBrain->CreateBehaviour(TALMOR_BT_TYPE_BTD_ATTACH);
    pxAttach->HandleParams(&m_xAttach);
    pxAttach->AddChild(pxChild);
    Root(pxAttach);
    // The child finishes inside this call, so Attach is started and finished when Start returns,
    // without an update.
    ASSERT_TRUE(pxAttach->Start());
    EXPECT_TRUE(pxAttach->IsFinished());
    EXPECT_FALSE(pxAttach->HasFailed());
    // Finishing does not undo the link. The owner stays on the crate until Stop, which is why the
    // parent is checked once before and once after that call.
    EXPECT_EQ(Attached()->GetParentGuid(), uCRATE);
    EXPECT_EQ(static_cast<Talmor_Behaviour_BTD_Attach*>(pxAttach)->GetMarkerHash(), uCRATE_MARKER);
    pxAttach->Stop();
    EXPECT_EQ(Attached()->GetParentGuid(), KELTO_GUID_UNREGISTERED);
}

TEST_F(AttachTraversalTest, AttachRefusesAnOwnerThatHasAParentAlreadyAndKeepsThatParent)
{
    Kelto_TestAssertCapture xCapture;
    // Gives the owner a parent before the node starts. Attach must then refuse, and must neither
    // replace this link nor remove it, as the last check on uOTHER_PARENT shows.
    Attached()->LinkToParent(uOTHER_PARENT, 0, true);
    Vesk_Behaviour* pxAttach = Node(TALMOR_BT_TYPE_BTD_ATTACH, &m_xAttach);
    EXPECT_FALSE(pxAttach->Start());
    EXPECT_TRUE(pxAttach->IsFinished());
    EXPECT_TRUE(pxAttach->HasFailed());
    EXPECT_EQ(Attached()->GetParentGuid(), uOTHER_PARENT);

    // Parameters that do not resolve (blackboard values without a key) refuse as well.
    AttachParams xUnresolved(0, TALMOR_BT_TYPE_BTD_ATTACH);
    // Without this unlink the second node would be refused for the parent it finds, and the test
    // would say nothing about params that do not resolve.
    Attached()->UnlinkFromParent();
    Vesk_Behaviour* pxUnresolved = Node(TALMOR_BT_TYPE_BTD_ATTACH, &xUnresolved);
    EXPECT_FALSE(pxUnresolved->Start());
    EXPECT_TRUE(pxUnresolved->HasFailed());
    EXPECT_EQ(Attached()->GetParentGuid(), KELTO_GUID_UNREGISTERED);
}

TEST_F(AttachTraversalTest, AfterALoadOnlyAnActiveAttachLinksItsOwnerAgain)
{
    Kelto_TestAssertCapture xCapture;
    // Both rounds must begin with an unlinked owner, or Start would refuse. The Stop at the end of
    // the first round sees to that for the second.
    for (bool bActive : {true, false})
    {
        SCOPED_TRACE(bActive);
        Vesk_Behaviour* pxAttach = Node(TALMOR_BT_TYPE_BTD_ATTACH, &m_xAttach);
        ASSERT_TRUE(pxAttach->Start());
        if (!bActive)
            pxAttach->Stop();
        // The loaded owner comes without its link.
        if (Attached()->GetParentGuid() != KELTO_GUID_UNREGISTERED)
            Attached()->UnlinkFromParent();
        // With the link gone, the refresh has to decide from the node's own state: the running
        // node links its owner to uCRATE again, while the stopped one leaves the GUID at
        // KELTO_GUID_UNREGISTERED.
        pxAttach->DoRefresh();
        EXPECT_EQ(Attached()->GetParentGuid(), bActive ? uCRATE : KELTO_GUID_UNREGISTERED);
        pxAttach->Stop();
    }
}

TEST_F(AttachTraversalTest, AttachSavesItsParentAndMarker)
{
    Kelto_TestAssertCapture xCapture;
    Vesk_Behaviour* pxFrom = Node(TALMOR_BT_TYPE_BTD_ATTACH, &m_xAttach);
    // The node is written while it runs, so its block holds a parent and a marker that were really
    // resolved.
    ASSERT_TRUE(pxFrom->Start());
    std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxFrom->WriteToChunkStream(x); });
    // This second node gets the same params but is never started, so the values it reports below
    // are not the outcome of a start of its own.
    Talmor_Behaviour_BTD_Attach* pxTo = static_cast<Talmor_Behaviour_BTD_Attach*>(Node(TALMOR_BT_TYPE_BTD_ATTACH, &m_xAttach));
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), au.data());
    ASSERT_TRUE(pxTo->ReadFromChunkStream(xIn));
    // No bytes left means that the reader took exactly what the writer wrote. A field added on one
    // side only would show up here.
    EXPECT_EQ(xIn.GetBytesLeft(), 0u);
    EXPECT_EQ(pxTo->GetParentGUID(), uCRATE);
    EXPECT_EQ(pxTo->GetMarkerHash(), uCRATE_MARKER);
    // A block cut after the base refuses rather than reading past the end.
    au.resize(au.size() - 4);
    Kelto_Chunk_Memory_Stream xShort(static_cast<u32>(au.size()), au.data());
    EXPECT_FALSE(pxTo->ReadFromChunkStream(xShort));
}

TEST_F(AttachTraversalTest, ModifyTraversalParamsOfVersion0KeepTheLaterSwitchesTrueAndVersion2IsRefused)
{
    // All three switches are set to false because the later two default to true. A true read back
    // from the old block can then only be the default, not a value that was carried over.
    TraversalParams xFrom(0, TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL);
    for (Vesk_MetaValue& rx : xFrom.m_axSwitches)
        rx = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(false));
    // Version 0: the base block and the first switch.
    std::vector<u8> auOld = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) {
        x << static_cast<u32>(0);
        // The qualified call writes the base class's block alone. A plain call would go to the
        // full writer, with its own version word and all the switches.
        xFrom.Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(x);
        xFrom.m_axSwitches[0].WriteToChunkStream(x);
    });
    TraversalParams xOld(0, TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auOld.size()), auOld.data());
    ASSERT_TRUE(xOld.ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetBytesLeft(), 0u);
    const bool abExpected[3] = {false, true, true};
    for (u32 u = 0; u < 3; ++u)
    {
        // Starts as the opposite of the expected value, so a GetValue that left b untouched would
        // fail the comparison. For u = 1, true is expected and b starts as false.
        bool b = !abExpected[u];
        ASSERT_TRUE(xOld.m_axSwitches[u].GetValueAny().GetValue(b));
        EXPECT_EQ(b, abExpected[u]) << u;
    }
    std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xFrom.WriteToChunkStream(x); });
    TraversalParams xNew(0, TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL);
    Kelto_Chunk_Memory_Stream xNewIn(static_cast<u32>(au.size()), au.data());
    ASSERT_TRUE(xNew.ReadFromChunkStream(xNewIn));
    // Starts as true for the same reason. Reading false shows that the newest version saves the
    // third switch, which the version 0 block does not hold.
    bool bLast = true;
    ASSERT_TRUE(xNew.m_axSwitches[2].GetValueAny().GetValue(bLast));
    EXPECT_FALSE(bLast);
    // The version word comes first with its low byte in front, so changing this one byte makes the
    // version 2 and leaves the rest of the block valid.
    au[0] = 2;
    // Set up after the good reads and before the refused one, whose report it has to catch.
    Kelto_TestAssertCapture xCapture;
    TraversalParams xNewer(0, TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL);
    Kelto_Chunk_Memory_Stream xNewerIn(static_cast<u32>(au.size()), au.data());
    EXPECT_FALSE(xNewer.ReadFromChunkStream(xNewerIn));
    EXPECT_TRUE(xCapture.Has("Incorrect chunk version 2"));
}

TEST_F(AttachTraversalTest, ModifyTraversalRefusesUnresolvableSwitchesAndMirrorsAChildThatCannotStart)
{
    TraversalParams xUnresolved(0, TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL);
    // One switch is enough to refuse the start. The other two keep their defaults, which do
    // resolve: the fixture's m_xTraversal uses them and starts.
    xUnresolved.m_axSwitches[1] = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type(true));
    Vesk_Behaviour* pxRefused = Node(TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL, &xUnresolved);
    EXPECT_FALSE(pxRefused->Start());

    Kelto_TestAssertCapture xCapture;
    // Attach params as constructed hold no parent that resolves, so this child's Start fails. The
    // decorator above has good params of its own and can only fail through the child.
    AttachParams xNoParent(0, TALMOR_BT_TYPE_BTD_ATTACH);
    Vesk_Behaviour* pxChild = m_pxBrain->CreateBehaviour(TALMOR_BT_TYPE_BTD_ATTACH);
    pxChild->HandleParams(&xNoParent);
    Vesk_Behaviour* pxTraversal = m_pxBrain->CreateBehaviour(TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL);
    pxTraversal->HandleParams(&m_xTraversal);
    pxTraversal->AddChild(pxChild);
    Root(pxTraversal);
    // The child's failure comes up within the same call: Start returns false, and the decorator is
    // both finished and failed without an update.
    EXPECT_FALSE(pxTraversal->Start());
    EXPECT_TRUE(pxTraversal->IsFinished());
    EXPECT_TRUE(pxTraversal->HasFailed());
}
} // namespace

// A decorator starts its child as the brain starts a tree, with the child's own start: a Serial
// below it then runs its children one at a time, the second waiting for the first. Started with
// the start walk (every idle node below switched on), both would run at once.
TEST_F(AttachTraversalTest, EveryDecoratorStartsItsChildSoThatASerialBelowRunsOneChildAtATime)
{
    Kelto_TestAssertCapture xCapture;
    struct Case
    {
        const char* szName;
        u32 uType;
    };
    const Case axCases[] = {
        {"Send Messages", VESK_BT_TYPE_BTD_SEND_MESSAGES},
        {"Set Variable", VESK_BT_TYPE_BTD_SET_VARIABLE},
        {"Dbg - Output To Actor", VESK_BT_TYPE_BTD_DBG_OUTPUT_TO_ACTOR},
        {"Dbg - Breakpoint", VESK_BT_TYPE_BTD_DBG_BREAKPOINT},
        {"Expr. Set Variable", VESK_BT_TYPE_BTD_EXPR_SET_VARIABLE},
        {"Attach", TALMOR_BT_TYPE_BTD_ATTACH},
        {"Modify Traversal", TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL},
        // As the decorators that always did.
        {"Always Succeed", VESK_BT_TYPE_BTD_ALWAYS_SUCCEED},
    };
    // With EXECUTE_ALL and two children that do not finish by themselves here, the second Idle has
    // no reason to run during the test. If it is active, it was started from outside the Serial.
    Vesk_BehaviourParams_BTM_Serial xSerialParams(VESK_BT_TYPE_BTM_SERIAL, VESK_BT_TYPE_BTM_SERIAL);
    xSerialParams.SetExecutionMode(EXECUTE_ALL);
    Vesk_BehaviourParams_BTA_Idle xIdleParams(VESK_BT_TYPE_BTA_IDLE, VESK_BT_TYPE_BTA_IDLE);
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // Owns the params that the factory makes for this round, while pxParams only points at the
        // ones in use. Attach takes the fixture's params instead, because its defaults do not
        // resolve and it would refuse to start.
        std::unique_ptr<Vesk_BehaviourParams> pxOwnParams;
        const Vesk_BehaviourParams* pxParams = &m_xAttach;
        if (x.uType == TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL)
            pxParams = &m_xTraversal;
        else if (x.uType != TALMOR_BT_TYPE_BTD_ATTACH)
        {
            pxOwnParams.reset(Vesk_BehaviourParams::Create(x.uType, x.uType));
            pxParams = pxOwnParams.get();
        }
        ASSERT_NE(pxParams, nullptr);
        Vesk_Behaviour* pxFirst = m_pxBrain->CreateBehaviour(VESK_BT_TYPE_BTA_IDLE);
        Vesk_Behaviour* pxSecond = m_pxBrain->CreateBehaviour(VESK_BT_TYPE_BTA_IDLE);
        Vesk_Behaviour* pxSerial = m_pxBrain->CreateBehaviour(VESK_BT_TYPE_BTM_SERIAL);
        Vesk_Behaviour* pxDecorator = m_pxBrain->CreateBehaviour(x.uType);
        ASSERT_TRUE(pxFirst && pxSecond && pxSerial && pxDecorator);
        pxFirst->HandleParams(&xIdleParams);
        pxSecond->HandleParams(&xIdleParams);
        pxSerial->HandleParams(&xSerialParams);
        pxDecorator->HandleParams(pxParams);
        // The order of these two calls is the order of execution: the Serial begins with the child
        // added first.
        pxSerial->AddChild(pxFirst);
        pxSerial->AddChild(pxSecond);
        pxDecorator->AddChild(pxSerial);
        // Only the decorator is registered, since the Serial and both Idles are torn down as its
        // subtree.
        Root(pxDecorator);

        // As Vesk_Brain::PrepareTopBehaviour starts a tree.
        ASSERT_TRUE(pxDecorator->Activate());
        EXPECT_FALSE(pxDecorator->IsFinished());
        EXPECT_TRUE(pxSerial->IsActive());
        EXPECT_TRUE(pxFirst->IsActive());
        EXPECT_FALSE(pxSecond->IsActive()) << "the Serial's second child runs beside its first";
        // The second child must not slip in on an update either, as long as the first is still
        // running.
        pxDecorator->DoUpdate(0.1f);
        EXPECT_TRUE(pxFirst->IsActive());
        EXPECT_FALSE(pxSecond->IsActive());
        // Ends the round with the owner unlinked. If Attach left its link behind, the owner would
        // enter the next round with a parent.
        pxDecorator->Stop();
        EXPECT_EQ(Attached()->GetParentGuid(), KELTO_GUID_UNREGISTERED);
    }
}
