/*
 * Tests the behaviour-tree actions that idle, leave a game-scene node, exit a game scene, use a
 * node and teleport the owner. A test fills in a parameter object, builds the action from it,
 * starts it and reads what the recording brain m_pxActor collected: messages in m_axPosted,
 * teleports in m_axTeleports. Old parameter versions are written by hand as a version word, the
 * base block and the old fields, then read back; a marker word behind most of them shows that the
 * reader stopped at the right byte.
 */
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_exitgamescene.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_idle.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_leavegs2node.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_teleportto.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_usegs2.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_exitgamescene.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_idle.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_leavegs2node.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_teleportto.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_usegs2.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_actor_doubles.h"
#include "tests/support/kelto_test_asserts.h"

using namespace vesk_bt_test;

namespace
{
// Keys of the variables behind the link and node parameters. A test sets or clears them before
// Start to make a parameter resolve or fail to.
const u32 uGS_LINK = 0x81, uGS_NODE = 0x82;

// The brain's owner as the entity system knows it, turned a quarter about y.
class GameSceneOwnerObject : public Kelto_ServerEntity_PhysicalObject
{
public:
    // Kelto_Entity_Server is a virtual base, so the most derived class has to construct it itself;
    // both initialisers must get the same class and GUID.
    explicit GameSceneOwnerObject(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid)
    {
    }
    ~GameSceneOwnerObject() override
    {
        // The shutdown has to run here, before the base destructors take the object apart, and is
        // skipped if it has already happened.
        if (!HasBeenShutdown())
            PreDestructionShutdown();
    }
    Kelto_Matrix_3x3 GetOrientation() const override
    {
        Kelto_Matrix_3x3 x;
        // Each column is where an axis ends up: x goes to (0, 0, -1) and z to (1, 0, 0). Column 2,
        // the forward direction, is therefore +x, which the teleport test expects when the
        // orientation is kept.
        x.SetColumns(Kelto_Vector_3(0.0f, 0.0f, -1.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
        return x;
    }
};

// Stands in for the game-scene actor: records the payloads of the messages it is passed.
class GameSceneActorStandIn : public vesk_test::TestBehaviour
{
public:
    using vesk_test::TestBehaviour::TestBehaviour;
    bool HandleMessage(const Kelto_Message* pxMessage) override
    {
        // The payload is copied byte by byte into the list, because the record has to outlive the
        // message.
        const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
        Passed().emplace_back(puc, puc + pxMessage->GetDataSize());
        return vesk_test::TestBehaviour::HandleMessage(pxMessage);
    }
    static std::vector<std::vector<u8>>& Passed()
    {
        // One list serves all instances: the brain creates the child in the middle of an update,
        // so the test has no pointer to it beforehand. The list also outlives the test, hence the
        // clear before it is used.
        static std::vector<std::vector<u8>> s_a;
        return s_a;
    }
};

class GameSceneTest : public ActorNodeFixture
{
protected:
    // The cast is unchecked, so PARAMS must be the class that Node makes for uType.
    template <class PARAMS> PARAMS* Params(u32 uType) { return static_cast<PARAMS*>(Node(uType)); }
    Vesk_Behaviour_BTA_UseGS2* UseGS2(const Vesk_MetaValue& xNode, bool bRunAsChild, bool bTeleport)
    {
        auto* pxParams = Params<Vesk_BehaviourParams_BTA_UseGS2>(VESK_BT_TYPE_BTA_USE_GS2);
        pxParams->m_xNode = xNode;
        pxParams->m_bRunAsChild = bRunAsChild;
        pxParams->m_bTeleportToNode = bTeleport;
        return static_cast<Vesk_Behaviour_BTA_UseGS2*>(Build(pxParams));
    }
    Vesk_Behaviour_BTA_TeleportTo* TeleportTo(const Vesk_MetaValue& xPosition, const Vesk_MetaValue& xOrientation, bool bUse)
    {
        auto* pxParams = Params<Vesk_BehaviourParams_BTA_TeleportTo>(VESK_BT_TYPE_BTA_TELEPORT_TO);
        pxParams->m_xPosition = xPosition;
        pxParams->m_xOrientation = xOrientation;
        pxParams->m_bUseOrientation = bUse;
        return static_cast<Vesk_Behaviour_BTA_TeleportTo*>(Build(pxParams));
    }
    std::vector<u16> PostedIDs() const
    {
        std::vector<u16> aus;
        // The order of posting is kept, so a comparison with an expected list checks the sequence
        // as well as the number of messages.
        for (const PostedMessage& x : m_pxActor->m_axPosted)
            aus.push_back(x.usID);
        return aus;
    }
};

TEST_F(GameSceneTest, IdleRunsUntilStoppedAndItsOldBlocksKeepTheStreamInStep)
{
    Vesk_Behaviour* pxIdle = Build(Node(VESK_BT_TYPE_BTA_IDLE));
    ASSERT_TRUE(pxIdle->Start());
    // Fifty seconds pass through both update paths, to show that no time limit ends the action.
    for (int i = 0; i < 50; ++i)
    {
        pxIdle->DoPerFrameUpdate(1.0f);
        Tick(pxIdle, 1.0f);
    }
    EXPECT_FALSE(pxIdle->IsFinished());
    EXPECT_EQ(pxIdle->GetStartOutcome(), VESK_EVAL_RUN);
    pxIdle->Stop();
    EXPECT_FALSE(pxIdle->IsActive());
    EXPECT_EQ(pxIdle->CountChildren(false), 0u);

    // Parameters of version 0 hold one float; the behaviour's block of version 0 two.
    Kelto_Chunk_Memory_Stream xParams(128, true);
    // Version word, base block, the one old float, then a marker. A reader that forgot the float
    // would return the bits of 1.5f, 0x3FC00000, as the next word instead of 0xAB01.
    xParams << 0u;
    Vesk_BehaviourParams_BTA_Base(VESK_BT_TYPE_BTA_IDLE, VESK_BT_TYPE_BTA_IDLE).WriteToChunkStream(xParams);
    xParams << 1.5f << 0xAB01u;
    // The same stream is written and then read, so it has to be rewound first.
    xParams.SetPosition(0);
    Vesk_BehaviourParams_BTA_Idle xReadParams(VESK_BT_TYPE_BTA_IDLE, VESK_BT_TYPE_BTA_IDLE);
    ASSERT_TRUE(xReadParams.ReadFromChunkStream(xParams));
    u32 uNext = 0;
    xParams >> uNext;
    EXPECT_EQ(uNext, 0xAB01u);

    Kelto_Chunk_Memory_Stream xBlock(128, true);
    xBlock << 0u;
    // The qualified call bypasses the idle action's own override and writes the base part alone;
    // the version word before it and the two floats after it are put there by hand.
    static_cast<Vesk_Behaviour_BTA_Idle*>(pxIdle)->Vesk_Behaviour_BTA_Base::WriteToChunkStream(xBlock);
    xBlock << 1.5f << 2.5f << 0xAB02u;
    xBlock.SetPosition(0);
    ASSERT_TRUE(pxIdle->ReadFromChunkStream(xBlock));
    xBlock >> uNext;
    EXPECT_EQ(uNext, 0xAB02u);
}

TEST_F(GameSceneTest, LeaveNodePostsTheLinkOnlyWhenOneResolves)
{
    struct Case
    {
        const char* szName;
        bool bDefault;
        bool bSetLink;
        std::vector<u16> ausPosted;
    } axCases[] = {
        {"the default link (none)", true, false, {KELTO_MSG_VESK_GS2_LEAVE_NODE}},
        {"an unset blackboard link", false, false, {KELTO_MSG_VESK_GS2_LEAVE_NODE}},
        {"a link", false, true, {KELTO_MSG_VESK_GS2_TAKE_LINK, KELTO_MSG_VESK_GS2_LEAVE_NODE}},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The actor is shared by all cases, so messages of the previous case would otherwise count
        // in this one.
        m_pxActor->m_axPosted.clear();
        ClearVariable(uGS_LINK);
        if (x.bSetLink)
            SetVariable(uGS_LINK, Kelto_Any_Type(Kelto_Any_Object(0x01020304u, 81)));
        auto* pxParams = Params<Vesk_BehaviourParams_BTA_LeaveGS2Node>(VESK_BT_TYPE_BTA_LEAVE_GS2_NODE);
        // In the first case m_xLink is left as the constructor set it. The second case points it
        // at a variable that was just cleared, so both have no link but get there differently.
        if (!x.bDefault)
            pxParams->m_xLink = Variable(uGS_LINK);
        Vesk_Behaviour* pxLeave = Build(pxParams);
        EXPECT_TRUE(pxLeave->Start());
        EXPECT_FALSE(pxLeave->IsFinished());
        // With a link, the order matters: the link is posted first and the leave message second.
        EXPECT_EQ(PostedIDs(), x.ausPosted);
        if (x.bSetLink)
        {
            // The payload is the GUID alone, lowest byte first: 0x01020304 becomes 4, 3, 2, 1. The
            // object's second value, 81, is not sent.
            EXPECT_EQ(m_pxActor->m_axPosted[0].aucData, (std::vector<u8>{4, 3, 2, 1}));
        }
        // The last message is the leave message in every case, and it carries no data.
        EXPECT_TRUE(m_pxActor->m_axPosted.back().aucData.empty());
    }
}

TEST_F(GameSceneTest, ExitGamescenePostsOneByteOnEveryStart)
{
    auto* pxParams = Params<Vesk_BehaviourParams_BTA_ExitGamescene>(VESK_BT_TYPE_BTA_EXIT_GAMESCENE);
    pxParams->m_bContinueMovement = true;
    Vesk_Behaviour* pxExit = Build(pxParams);
    ASSERT_TRUE(pxExit->Start());
    pxExit->DoPerFrameUpdate(0.1f);
    EXPECT_FALSE(pxExit->IsFinished());
    // The action does not finish by itself, so it is stopped before it is started again. Two
    // starts with an update in between must give exactly two messages: the update posts nothing.
    pxExit->Stop();
    ASSERT_TRUE(pxExit->Start());
    ASSERT_EQ(m_pxActor->m_axPosted.size(), 2u);
    for (const PostedMessage& x : m_pxActor->m_axPosted)
    {
        EXPECT_EQ(x.usID, KELTO_MSG_VESK_GS2_EXIT_GAMESCENE);
        EXPECT_EQ(x.aucData, (std::vector<u8>{1}));
    }

    // Version 0 holds no flag: it stays false, and the next word is still where it was.
    Kelto_Chunk_Memory_Stream xStream(128, true);
    xStream << 0u;
    Vesk_BehaviourParams_BTA_Base(VESK_BT_TYPE_BTA_EXIT_GAMESCENE, VESK_BT_TYPE_BTA_EXIT_GAMESCENE).WriteToChunkStream(xStream);
    // The marker consists of bytes that are all 1. A reader that wrongly took a flag from it would
    // get true, and the word read afterwards would no longer be complete.
    xStream << 0x01010101u;
    xStream.SetPosition(0);
    Vesk_BehaviourParams_BTA_ExitGamescene xRead(VESK_BT_TYPE_BTA_EXIT_GAMESCENE, VESK_BT_TYPE_BTA_EXIT_GAMESCENE);
    ASSERT_TRUE(xRead.ReadFromChunkStream(xStream));
    EXPECT_FALSE(xRead.m_bContinueMovement);
    u32 uNext = 0;
    xStream >> uNext;
    EXPECT_EQ(uNext, 0x01010101u);
}

TEST_F(GameSceneTest, UseGS2HandsTheNodeToTheBrainUnlessItIsInUse)
{
    // The GUID has four different bytes, so the payload check below also catches a wrong byte
    // order.
    SetVariable(uGS_NODE, Kelto_Any_Type(Kelto_Any_Object(0x0A0B0C0Du, 0)));
    Vesk_Behaviour_BTA_UseGS2* pxUse = UseGS2(Variable(uGS_NODE), false, true);
    ASSERT_TRUE(pxUse->Start());
    ASSERT_EQ(m_pxActor->m_axPosted.size(), 1u);
    EXPECT_EQ(m_pxActor->m_axPosted[0].usID, KELTO_MSG_VESK_GS2_USE_NODE);
    // GUID, teleport 1, force 1, two unused bytes.
    EXPECT_EQ(m_pxActor->m_axPosted[0].aucData, (std::vector<u8>{0x0D, 0x0C, 0x0B, 0x0A, 1, 1, 0, 0}));
    // Start only posts the message; the action finishes at its next per-frame update, without
    // failing.
    EXPECT_FALSE(pxUse->IsFinished());
    pxUse->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxUse->IsFinished());
    EXPECT_FALSE(pxUse->HasFailed());

    // A second node asking for the node the brain's game-scene actor uses refuses its start.
    m_pxActor->m_uNodeInUse = 0x0A0B0C0Du;
    Vesk_Behaviour_BTA_UseGS2* pxSecond = UseGS2(Variable(uGS_NODE), false, false);
    // A refused start leaves the action unfinished and posts nothing, so the count stays at the
    // one message of the first action.
    EXPECT_FALSE(pxSecond->Start());
    EXPECT_FALSE(pxSecond->IsFinished());
    EXPECT_EQ(m_pxActor->m_axPosted.size(), 1u);
    // A node that does not resolve refuses too.
    ClearVariable(uGS_NODE);
    EXPECT_FALSE(UseGS2(Variable(uGS_NODE), false, false)->Start());
}

TEST_F(GameSceneTest, UseGS2RunAsChildMakesItsChildAtTheFirstUpdateAndMirrorsIt)
{
    vesk_test::Configs()[VESK_BEHAVIOUR_TYPE_GS2_ACTOR].bGS2Actor = false;
    // The plain test brain stands in for the game-scene actor's class.
    delete m_pxBrain;
    struct GS2Brain : public ActorDoubleBrain
    {
        using ActorDoubleBrain::ActorDoubleBrain;
        // The size given here must match the class constructed in CreateBehaviourHere, since that
        // object is placed in memory of this size. Other types are left to the base brain in both
        // methods.
        u32 GetBehaviourSize(u32 uType) override
        {
            return uType == VESK_BEHAVIOUR_TYPE_GS2_ACTOR ? static_cast<u32>(sizeof(GameSceneActorStandIn))
                                                          : ActorDoubleBrain::GetBehaviourSize(uType);
        }
        Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
        {
            // Placement new builds the object in the memory handed in and allocates none; the
            // leading :: selects the global form even if the class has its own operator new.
            if (uType == VESK_BEHAVIOUR_TYPE_GS2_ACTOR)
                return ::new (pMemory) GameSceneActorStandIn(uType, this);
            return ActorDoubleBrain::CreateBehaviourHere(uType, pMemory);
        }
    };
    // The old brain has been deleted, so both fixture pointers have to be moved to the new one
    // before an action is built.
    m_pxActor = new GS2Brain(&m_xActorOwner);
    m_pxBrain = m_pxActor;
    SetVariable(uGS_NODE, Kelto_Any_Type(Kelto_Any_Object(77, 0)));
    Vesk_Behaviour_BTA_UseGS2* pxUse = UseGS2(Variable(uGS_NODE), true, true);
    ASSERT_TRUE(pxUse->Start());
    // Start alone makes no child and posts nothing; the work waits for the first per-frame update.
    EXPECT_EQ(pxUse->CountChildren(true), 0u);
    EXPECT_TRUE(m_pxActor->m_axPosted.empty());
    // Both records are emptied here, so that what is found below can only come from the update.
    vesk_test::Log().clear();
    GameSceneActorStandIn::Passed().clear();
    pxUse->DoPerFrameUpdate(0.1f);
    Vesk_Behaviour* pxChild = pxUse->FindChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, false);
    ASSERT_NE(pxChild, nullptr);
    // The child hears the use-node message; the brain is not told.
    EXPECT_TRUE(Logged("6:Activate"));
    EXPECT_TRUE(Logged("6:Msg105"));
    // GUID 77, teleport 1, force 0.
    ASSERT_EQ(GameSceneActorStandIn::Passed().size(), 1u);
    // GUID 77 fills the first four bytes as 77, 0, 0, 0. Unlike the message posted to the brain in
    // the test above, the force byte is 0 here.
    EXPECT_EQ(GameSceneActorStandIn::Passed()[0], (std::vector<u8>{77, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(m_pxActor->m_axPosted.empty());
    EXPECT_FALSE(pxUse->IsFinished());
    // The child's failure and its end are set together, and the parent shows both only after its
    // next update.
    static_cast<vesk_test::TestBehaviour*>(pxChild)->SetFailed(true);
    static_cast<vesk_test::TestBehaviour*>(pxChild)->SetFinished(true);
    pxUse->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxUse->IsFinished());
    EXPECT_TRUE(pxUse->HasFailed());
    // Stopping destroys the child.
    pxUse->Stop();
    EXPECT_EQ(pxUse->CountChildren(true), 0u);
    EXPECT_TRUE(Logged("6:Destroy"));
}

TEST_F(GameSceneTest, UseGS2ParametersOfVersionFourLeaveTeleportOff)
{
    Kelto_Chunk_Memory_Stream xStream(256, true);
    xStream << 4u;
    Vesk_BehaviourParams_BTA_Base(VESK_BT_TYPE_BTA_USE_GS2, VESK_BT_TYPE_BTA_USE_GS2).WriteToChunkStream(xStream);
    Constant(Kelto_Any_Type(Kelto_Any_Object(5, 0))).WriteToChunkStream(xStream);
    // Version 4 ends with a single flag, the one for running as a child. A reader that looked for
    // a teleport flag as well would take the first byte of the marker, 0x51.
    xStream << true << 0x5151u;
    xStream.SetPosition(0);
    Vesk_BehaviourParams_BTA_UseGS2 xRead(VESK_BT_TYPE_BTA_USE_GS2, VESK_BT_TYPE_BTA_USE_GS2);
    ASSERT_TRUE(xRead.ReadFromChunkStream(xStream));
    EXPECT_TRUE(xRead.m_bRunAsChild);
    EXPECT_FALSE(xRead.m_bTeleportToNode);
    u32 uNext = 0;
    xStream >> uNext;
    EXPECT_EQ(uNext, 0x5151u);
}

TEST_F(GameSceneTest, TeleportToMovesTheOwnerAndKeepsItsOrientationUnlessTold)
{
    // Declared outside the loop so that the owner exists during both cases.
    GameSceneOwnerObject xOwner(12345);
    Kelto_Quat xHalf;
    // Half a turn about y takes forward from +z to -z, which gives the (0, -1) expected for x and
    // z in the second case. Half a turn is not exact in floats, hence the tolerance of 1e-5.
    xHalf.FromAxisAngle(Kelto_Maths::Pi, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    const Vesk_MetaValue xTo = Constant(Kelto_Any_Type(Kelto_Vector_3(10.0f, 0.0f, -4.0f)));
    struct Case
    {
        const char* szName;
        bool bUseOrientation;
        f32 fForwardX;
        f32 fForwardZ;
    } axCases[] = {
        {"keeping the owner's orientation", false, 1.0f, 0.0f},
        {"taking the given one", true, 0.0f, -1.0f},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        m_pxActor->m_axTeleports.clear();
        // The half turn is passed in both cases, so only bUseOrientation can account for the
        // different result.
        Vesk_Behaviour_BTA_TeleportTo* pxTeleport = TeleportTo(xTo, Constant(Kelto_Any_Type(xHalf)), x.bUseOrientation);
        EXPECT_TRUE(pxTeleport->Start());
        // The teleport is complete within Start, so no update is needed before the checks.
        EXPECT_TRUE(pxTeleport->IsFinished());
        EXPECT_FALSE(pxTeleport->HasFailed());
        ASSERT_EQ(m_pxActor->m_axTeleports.size(), 1u);
        const FacingRecord& xDone = m_pxActor->m_axTeleports[0];
        // The record's xDirection field holds the target position for a teleport.
        EXPECT_EQ(xDone.xDirection.x, 10.0f);
        EXPECT_EQ(xDone.xDirection.z, -4.0f);
        EXPECT_NEAR(xDone.xOrientation.GetColumn2().x, x.fForwardX, 1e-5f);
        EXPECT_NEAR(xDone.xOrientation.GetColumn2().z, x.fForwardZ, 1e-5f);
        // The clients are told.
        EXPECT_TRUE(xDone.xRequest.IsImmediate());
    }
}

TEST_F(GameSceneTest, OldTeleportParametersNeverTeleport)
{
    for (u32 uVersion : {0u, 5u})
    {
        SCOPED_TRACE(uVersion);
        Kelto_Chunk_Memory_Stream xStream(128, true);
        xStream << uVersion;
        // Nothing follows the base block, so reading succeeds only if these versions expect no
        // position or orientation.
        Vesk_BehaviourParams_BTA_Base(VESK_BT_TYPE_BTA_TELEPORT_TO, VESK_BT_TYPE_BTA_TELEPORT_TO).WriteToChunkStream(xStream);
        xStream.SetPosition(0);
        auto* pxParams = Params<Vesk_BehaviourParams_BTA_TeleportTo>(VESK_BT_TYPE_BTA_TELEPORT_TO);
        ASSERT_TRUE(pxParams->ReadFromChunkStream(xStream));
        Vesk_Behaviour* pxTeleport = Build(pxParams);
        // The refused start also marks the action finished, without failure; a refused UseGS2
        // stays unfinished instead.
        EXPECT_FALSE(pxTeleport->Start());
        EXPECT_TRUE(pxTeleport->IsFinished());
        EXPECT_FALSE(pxTeleport->HasFailed());
    }
    // The list is not cleared between the versions, so this one check covers both.
    EXPECT_TRUE(m_pxActor->m_axTeleports.empty());
}
} // namespace
