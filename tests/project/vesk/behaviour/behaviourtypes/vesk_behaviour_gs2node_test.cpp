/*
 * Checks how an actor's behaviour at a game-scene node waits, chooses its way on and finishes. A
 * node and its params tree are registered first, then a message puts the actor on the node, which
 * makes the node behaviour its child and enters WAITING. Updates sent through the actor show the
 * whole hand-over to a link or to the end of the scene, while updates sent to the node alone keep
 * its finished state open to inspection. Facings, looks, velocities and collision changes are
 * recorded by the test brain and owner. Random choices are predicted with a copy of the seeded
 * generator.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2node.h"
#include "tests/project/vesk/behaviour/behaviourtypes/vesk_gs2_behaviours_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace vesk_gs2b_test;

namespace
{
typedef Vesk_Behaviour_GS2Node NodeB;
typedef Vesk_Behaviour_GS2Actor ActorB;
const u32 uNB_TEMPLATE = 0x51A79901, uNB_OTHER_TEMPLATE = 0x51A79902;
const u32 uNB_LINK_CHILD = 5070;

class VeskGS2NodeTest : public GS2BehavioursFixture
{
protected:
    // A node record of the exit condition with equal or ranged timeouts.
    static Vesk_BehaviourParams_GS2Node* NodeParams(s32 iExit, u32 uTemplate = NodeB::uNO_TEMPLATE, f32 fMin = 0.0f,
                                                    f32 fMax = 0.0f, bool bFinishAtOnce = false)
    {
        auto* px = new Vesk_BehaviourParams_GS2Node;
        px->m_eExitCondition = iExit;
        px->m_uAnimTemplateId = uTemplate;
        px->m_fMinTimeout = fMin;
        px->m_fMaxTimeout = fMax;
        px->m_bFinishAtOnce = bFinishAtOnce;
        return px;
    }
    // The actor standing at node 9050, whose tree has the record as root; links as given.
    ActorB* StandAt(Vesk_BehaviourParams_GS2Node* pxParams, const std::vector<u32>& auLinks = {}, u32 uFlags = 1,
                    const std::vector<u32>& auPath = {})
    {
        // Node GUID and tree key are the same on every call, so a test that stands an actor here
        // more than once removes the node and shuts the tree system down in between.
        ElementRecord r;
        r.uFlags = uFlags;
        r.auLinks = auLinks;
        // A quarter turn about y, so a facing taken from the node differs clearly from an unturned
        // one.
        r.uPackedOrientation = PackedQuat(0.0f, 0.70710677f, 0.0f);
        r.aucTree = kelto_gs2_test::Key(ParamsTree(0x51A79910, pxParams));
        NewElement(9050, r);
        ActorB* pxActor = NewActor();
        Kelto_LinkList<u32> xPath;
        for (u32 u : auPath)
            xPath.AddTail(u);
        // The path must be set before the message below, because the node picks its next link from
        // it on entry. The actor's path does not depend on this local list, which is emptied right
        // after.
        pxActor->SetLinkPath(xPath);
        xPath.RemoveAll();
        EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(9050, false)));
        return pxActor;
    }
    // Null as soon as the actor has moved on to a link or finished, so comparing it with an
    // earlier pointer shows whether the node is still waiting.
    static NodeB* NodeOf(ActorB* pxActor)
    {
        Vesk_Behaviour* px = pxActor->GetFirstChild();
        return px && px->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_NODE) ? static_cast<NodeB*>(px) : nullptr;
    }
    // A link from node 9050 to a node of its own that has no links.
    void LinkTo(u32 uLink, u32 uEnd, kelto_node_test::Vec xEnd)
    {
        // The end node gets no links of its own. The link names node 9050 by GUID only, so it can
        // be made before StandAt creates that node.
        ElementRecord r;
        r.xPosition = xEnd;
        NewElement(uEnd, r);
        LinkRecord l;
        l.uStart = 9050;
        l.uEnd = uEnd;
        l.uTreeKey = ChildTree(uNB_LINK_CHILD);
        NewLinkRecord(uLink, l);
    }
    static std::string Text(const NodeB* pxNode)
    {
        char ac[96];
        pxNode->GetDebugText(ac, sizeof(ac));
        return ac;
    }
};

TEST_F(VeskGS2NodeTest, EnteringWaitingFacesTheNodeSetsCollisionPlaysTheTemplateAndTheNodeIsBuiltFromItsRecord)
{
    // Gives the template a length of five seconds in the sequence fake, so that there is something
    // to play.
    m_xSequences.m_xLengths[uNB_TEMPLATE] = 5.0f;
    EXPECT_GT(m_pxBrain->Vesk_Brain::GetBehaviourSize(VESK_BEHAVIOUR_TYPE_GS2_NODE), 0u);
    struct Case
    {
        // The lowest flag bit of the node decides whether the actor keeps its collision while
        // standing there.
        u32 uFlags;
        bool bCollision;
    } axCases[] = {{1, true}, {0, false}};
    for (const Case& c : axCases)
    {
        // The checks below expect exactly one facing and one look for each case, so earlier
        // records have to go.
        m_xGS2Owner.m_abCollision.clear();
        m_pxGS2Brain->m_axFacings.clear();
        m_pxGS2Brain->m_axLooks.clear();
        ActorB* pxActor = StandAt(NodeParams(NodeB::EXIT_NONE, uNB_TEMPLATE), {}, c.uFlags);
        NodeB* pxNode = NodeOf(pxActor);
        ASSERT_NE(pxNode, nullptr);
        EXPECT_STREQ(pxNode->GetName(), "GS2 Node");
        EXPECT_EQ(pxNode->GetState(), NodeB::WAITING);
        EXPECT_EQ(pxNode->GetStartOutcome(), 2);
        const Kelto_Matrix_3x3 xNode = Kelto_ServerNode_GS2Node::FindByGUID(9050)->GetOrientation();
        ASSERT_EQ(m_pxGS2Brain->m_axFacings.size(), 1u);
        // The facing takes the node's whole frame, while the look takes only its third axis.
        EXPECT_TRUE(m_pxGS2Brain->m_axFacings[0].xFrame.ApproximatelyEquals(xNode));
        EXPECT_EQ(m_pxGS2Brain->m_axFacings[0].uPriority, 2u);
        EXPECT_FALSE(m_pxGS2Brain->m_axFacings[0].bImmediate);
        ASSERT_EQ(m_pxGS2Brain->m_axLooks.size(), 1u);
        EXPECT_TRUE(m_pxGS2Brain->m_axLooks[0].x.ApproximatelyEquals(xNode.GetColumn2(), 1e-6f));
        // A quarter turn about y: the node looks along x.
        EXPECT_NEAR(m_pxGS2Brain->m_axLooks[0].x.x, 1.0f, 1e-3f);
        EXPECT_EQ(m_pxGS2Brain->m_axLooks[0].uPriority, 2u);
        ASSERT_FALSE(m_xGS2Owner.m_abCollision.empty());
        // Only the last change counts, as others may come before it.
        EXPECT_EQ(m_xGS2Owner.m_abCollision.back(), c.bCollision);
        EXPECT_EQ(m_pxGS2Brain->PlayingTemplate(), uNB_TEMPLATE);
        EXPECT_EQ(Text(pxNode), "GS2 Node: WAITING - no exit condition");
        // No exit condition waits for good.
        pxActor->DoPerFrameUpdate(10.0f);
        EXPECT_EQ(NodeOf(pxActor), pxNode);
        EXPECT_EQ(pxNode->GetState(), NodeB::WAITING);
        // Leaving the node stops the template.
        EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_EXIT_GAMESCENE));
        EXPECT_EQ(m_pxGS2Brain->PlayingTemplate(), u32(Vesk_GS2_AnimSequenceData::uNO_SEQUENCE));
        // The second case registers node 9050 again with other flags.
        RemoveElement(Kelto_ServerNode_GS2Node::FindByGUID(9050));
        Vesk_BehaviourTree_System::Shutdown();
    }
}

TEST_F(VeskGS2NodeTest, AnimsFinishedWithoutTemplateEndsAtTheFirstUpdateAndEqualTimeoutsWaitExactly)
{
    // Without a template: the first update finishes, and the actor (no links) ends its scene.
    {
        ActorB* pxActor = StandAt(NodeParams(NodeB::EXIT_ANIMS_FINISHED));
        NodeB* pxNode = NodeOf(pxActor);
        ASSERT_NE(pxNode, nullptr);
        EXPECT_EQ(Text(pxNode), "GS2 Node: WAITING - for anims finished");
        // One update of the actor runs the node to its end and also lets the actor react, so the
        // scene is over within the same call.
        pxActor->DoPerFrameUpdate(0.1f);
        EXPECT_EQ(pxActor->GetState(), ActorB::FINISHED);
        EXPECT_FALSE(pxActor->HasFailed());
        RemoveElement(Kelto_ServerNode_GS2Node::FindByGUID(9050));
        Vesk_BehaviourTree_System::Shutdown();
    }
    // Equal bounds: exactly one second in quarters, shown in the debug text.
    ActorB* pxActor = StandAt(NodeParams(NodeB::EXIT_TIMEOUT, NodeB::uNO_TEMPLATE, 1.0f, 1.0f));
    NodeB* pxNode = NodeOf(pxActor);
    ASSERT_NE(pxNode, nullptr);
    // With both bounds at 1.0 the draw has only one possible result, which makes the countdown
    // predictable.
    EXPECT_EQ(pxNode->GetTimeout(), 1.0f);
    EXPECT_EQ(Text(pxNode), "GS2 Node: WAITING - timeout in 1.00");
    // Quarters are exact in binary, so 1.0 less three of them is exactly 0.25 and the fourth
    // brings it to exactly zero. Steps of 0.1 would leave a rounding error here.
    for (int i = 0; i < 3; ++i)
        pxActor->DoPerFrameUpdate(0.25f);
    EXPECT_EQ(NodeOf(pxActor), pxNode);
    EXPECT_EQ(Text(pxNode), "GS2 Node: WAITING - timeout in 0.25");
    pxActor->DoPerFrameUpdate(0.25f);
    // A remaining time of exactly zero already counts as run out.
    EXPECT_EQ(pxActor->GetState(), ActorB::FINISHED);
}

TEST_F(VeskGS2NodeTest, TimeoutIsDrawnBetweenTheBoundsFromTheSharedGenerator)
{
    Kelto_Random::SetSeed(4321);
    // The copy is taken before the node is entered, since the timeout is drawn at that moment. It
    // must be the first draw after seeding, or the copy is out of step.
    Kelto_RandomGenerator xCopy = Kelto_Random::GetGenerator();
    const f32 fExpected = xCopy.GetFloat(2.0f, 6.0f);
    ActorB* pxActor = StandAt(NodeParams(NodeB::EXIT_TIMEOUT, NodeB::uNO_TEMPLATE, 2.0f, 6.0f));
    ASSERT_NE(NodeOf(pxActor), nullptr);
    EXPECT_EQ(NodeOf(pxActor)->GetTimeout(), fExpected);
    EXPECT_GE(fExpected, 2.0f);
    EXPECT_LE(fExpected, 6.0f);
}

TEST_F(VeskGS2NodeTest, NextPathLinkIsPresetDroppedFromThePathAndWaitsForItsEndNode)
{
    LinkTo(9060, 9051, {4, 0, 0});
    LinkTo(9061, 9052, {0, 0, 4});
    // The path runs against the order of the node's links, so getting 9061 shows that the path
    // decides and not the link list.
    ActorB* pxActor = StandAt(NodeParams(NodeB::EXIT_NEXT_NODE_FREE), {9060, 9061}, 1, {9061, 9060});
    NodeB* pxNode = NodeOf(pxActor);
    ASSERT_NE(pxNode, nullptr);
    EXPECT_EQ(pxNode->GetNextLinkGuid(), 9061u);
    EXPECT_TRUE(pxNode->HasNextLink());
    // The chosen link leaves the path on entry, not when the actor sets off, so the path holds
    // only what comes after it.
    EXPECT_EQ(ListOf(pxActor->GetLinkPath()), (std::vector<u32>{9060}));
    EXPECT_EQ(Text(pxNode), "GS2 Node: WAITING - for next node free");
    // Occupied, then expected by another actor: the node waits.
    Kelto_ServerNode_GS2Node* pxEnd = Kelto_ServerNode_GS2Node::FindByGUID(9052);
    // Occupation and pending count are tested apart, as either one alone has to keep the node
    // waiting.
    pxEnd->EnterNode(777);
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(NodeOf(pxActor), pxNode);
    pxEnd->ExitNode(777);
    pxEnd->IncPendingCount();
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(NodeOf(pxActor), pxNode);
    pxEnd->DecPendingCount();
    pxActor->DoPerFrameUpdate(0.1f);
    // The update that finds the end node free also puts the actor on the link.
    EXPECT_EQ(pxActor->GetState(), ActorB::ON_LINK);
    EXPECT_EQ(pxActor->GetCurrentGuid(), 9061u);
}

TEST_F(VeskGS2NodeTest, PathAndForcedLinksThatAreNotTheNodesAreHandledAsTheActorKeepsThem)
{
    LinkTo(9060, 9051, {4, 0, 0});
    LinkTo(9061, 9052, {0, 0, 4});
    // A path that does not start here is dropped; the first forced link of the node is taken and kept.
    ActorB* pxActor = NewActor();
    ElementRecord r;
    r.auLinks = {9060, 9061};
    r.aucTree = kelto_gs2_test::Key(ParamsTree(0x51A79911, NodeParams(NodeB::EXIT_NEXT_NODE_FREE)));
    NewElement(9050, r);
    Kelto_LinkList<u32> xPath;
    // The head of the path is no link of this node. The whole path is dropped for that, although
    // 9060 behind it would fit.
    xPath.AddTail(9999);
    xPath.AddTail(9060);
    pxActor->SetLinkPath(xPath);
    xPath.RemoveAll();
    // Each message puts its link at the front, so the list becomes 9998, 9061. The search passes
    // over 9998, which is not the node's, and takes 9061.
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_TAKE_LINK, Words({9061})));
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_TAKE_LINK, Words({9998})));
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(9050, false)));
    NodeB* pxNode = NodeOf(pxActor);
    ASSERT_NE(pxNode, nullptr);
    EXPECT_EQ(pxNode->GetNextLinkGuid(), 9061u);
    EXPECT_EQ(pxActor->GetLinkPath().GetCount(), 0u);
    // Unlike a path link, a forced link is not used up by being chosen, and those that do not fit
    // stay as well.
    EXPECT_EQ(ListOf(pxActor->GetForcedLinks()), (std::vector<u32>{9998, 9061}));
}

TEST_F(VeskGS2NodeTest, WithoutPathOrForcedLinksTheNodeWaitsForAFreeLinkAndEndNodeAndPicksOneAtRandom)
{
    LinkTo(9060, 9051, {4, 0, 0});
    LinkTo(9061, 9052, {0, 0, 4});
    LinkTo(9062, 9053, {-4, 0, 0});
    Kelto_ServerNode_GS2Node* pxEnd1 = Kelto_ServerNode_GS2Node::FindByGUID(9051);
    Kelto_ServerNode_GS2Node* pxEnd3 = Kelto_ServerNode_GS2Node::FindByGUID(9053);
    Kelto_ServerNode_GS2Spline* pxLink2 = Kelto_ServerNode_GS2Spline::FindByGUID(9061);
    // Nothing free: an occupied end node, an occupied link, an end node expected by someone.
    pxEnd1->EnterNode(777);
    pxLink2->EnterSpline(778);
    pxEnd3->IncPendingCount();
    ActorB* pxActor = StandAt(NodeParams(NodeB::EXIT_NEXT_NODE_FREE), {9060, 9061, 9062});
    NodeB* pxNode = NodeOf(pxActor);
    ASSERT_NE(pxNode, nullptr);
    // Without path or forced links nothing is chosen on entry, and 999 stands for no link. The
    // choice is put off until an update finds a free one.
    EXPECT_EQ(pxNode->GetNextLinkGuid(), 999u);
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(NodeOf(pxActor), pxNode);
    // Having no free link is a reason to wait, not a failure.
    EXPECT_FALSE(pxNode->HasFailed());
    // Two become free: the pick is the draw's among them, in index order.
    pxEnd1->ExitNode(777);
    pxEnd3->DecPendingCount();
    // Seeded only now because the pick happens in the next update, after the two end nodes have
    // become free.
    Kelto_Random::SetSeed(77);
    Kelto_RandomGenerator xCopy = Kelto_Random::GetGenerator();
    const u32 auFree[] = {9060, 9062};
    // The draw runs over the free links only: 0 gives 9060 and 1 gives 9062. Link 9061 is occupied
    // and takes no index.
    const u32 uExpected = auFree[xCopy.GetInt(0, 1)];
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxActor->GetState(), ActorB::ON_LINK);
    EXPECT_EQ(pxActor->GetCurrentGuid(), uExpected);
    pxLink2->ExitSpline(778);
}

TEST_F(VeskGS2NodeTest, ALinkOrEndNodeThatDoesNotResolveFailsTheNextNodeCondition)
{
    LinkTo(9060, 9051, {4, 0, 0});
    // The chosen link's end node goes while the node waits for it.
    {
        ActorB* pxActor = StandAt(NodeParams(NodeB::EXIT_NEXT_NODE_FREE), {9060}, 1, {9060});
        NodeB* pxNode = NodeOf(pxActor);
        ASSERT_NE(pxNode, nullptr);
        ASSERT_EQ(pxNode->GetNextLinkGuid(), 9060u);
        // The occupant keeps the node waiting through the first update, so the end node can be
        // removed in the middle of the wait.
        Kelto_ServerNode_GS2Node::FindByGUID(9051)->EnterNode(777);
        pxNode->DoPerFrameUpdate(0.1f);
        RemoveElement(Kelto_ServerNode_GS2Node::FindByGUID(9051));
        pxNode->DoPerFrameUpdate(0.1f);
        EXPECT_TRUE(pxNode->IsFinished());
        EXPECT_TRUE(pxNode->HasFailed());
        // The failure also clears the chosen link.
        EXPECT_EQ(pxNode->GetNextLinkGuid(), 999u);
        pxActor->DoPerFrameUpdate(0.1f);
        EXPECT_TRUE(pxActor->HasFailed());
    }
    // A link of the node that is no game-scene link.
    ElementRecord r;
    // Nothing is registered under 9069, and the node accepts it on entry all the same.
    r.auLinks = {9069};
    r.aucTree = kelto_gs2_test::Key(ParamsTree(0x51A79912, NodeParams(NodeB::EXIT_NEXT_NODE_FREE)));
    // Another GUID and tree key than in the block above, so nothing has to be cleaned up in
    // between.
    NewElement(9054, r);
    ActorB* pxActor = NewActor();
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(9054, false)));
    NodeB* pxNode = NodeOf(pxActor);
    ASSERT_NE(pxNode, nullptr);
    // The missing link shows up only when the update looks for a free one, so it is the update
    // that fails and not the start.
    pxNode->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxNode->HasFailed());
    EXPECT_TRUE(pxNode->IsFinished());
}

TEST_F(VeskGS2NodeTest, AnimChangeWorksWhileFinishedAndIsTheTemplateOfALaterAnimsCondition)
{
    m_xSequences.m_xLengths[uNB_TEMPLATE] = 5.0f;
    m_xSequences.m_xLengths[uNB_OTHER_TEMPLATE] = 2.0f;
    ActorB* pxActor = StandAt(NodeParams(NodeB::EXIT_ANIMS_FINISHED, uNB_TEMPLATE));
    NodeB* pxNode = NodeOf(pxActor);
    ASSERT_NE(pxNode, nullptr);
    EXPECT_EQ(m_pxGS2Brain->PlayingTemplate(), uNB_TEMPLATE);
    // Sent to the node and not to the actor: the node finishes but stays the actor's child, which
    // lets the test go on using it.
    EXPECT_TRUE(Send(pxNode, KELTO_MSG_VESK_GS2_EXIT_GAMESCENE));
    ASSERT_EQ(pxNode->GetState(), NodeB::FINISHED);
    // A short payload is handled and changes nothing.
    EXPECT_TRUE(Send(pxNode, KELTO_MSG_VESK_GS2_ANIM_CHANGE, {1, 2, 3}));
    EXPECT_EQ(pxNode->GetAnimTemplateId(), uNB_TEMPLATE);
    EXPECT_TRUE(Send(pxNode, KELTO_MSG_VESK_GS2_ANIM_CHANGE, Words({uNB_OTHER_TEMPLATE})));
    EXPECT_EQ(pxNode->GetAnimTemplateId(), uNB_OTHER_TEMPLATE);
    // The new template plays at once, even though the node is already finished.
    EXPECT_EQ(m_pxGS2Brain->PlayingTemplate(), uNB_OTHER_TEMPLATE);
    // Waiting again plays the new template and waits for it: the old one, not playing, would
    // count as finished at once.
    pxNode->Stop();
    // Starting again enters WAITING anew with the template id set by the message, not the one from
    // the params.
    ASSERT_TRUE(pxNode->Start());
    EXPECT_EQ(m_pxGS2Brain->PlayingTemplate(), uNB_OTHER_TEMPLATE);
    // A template that is not playing counts as finished. Had the node kept the old id, the next
    // update would have ended it.
    EXPECT_TRUE(m_pxGS2Brain->IsAnimSequenceFinished(uNB_TEMPLATE));
    pxNode->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxNode->GetState(), NodeB::WAITING);
    // Stops the playback without five or two seconds of updates, which is enough for the condition
    // to hold.
    m_pxGS2Brain->StopAnimSequence();
    pxNode->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxNode->GetState(), NodeB::FINISHED);
}

TEST_F(VeskGS2NodeTest, ExitGamesceneKeepsTheMotionOnlyWhenAskedAndAFinishedNodeLeavesItsFrameTime)
{
    m_pxGS2Brain->m_bHasMotion = true;
    m_pxGS2Brain->m_xMotion = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
    // The owner faces along x: its forward motion becomes a velocity along x.
    m_pxGS2Brain->m_xOrientation = Kelto_Matrix_3x3(0, 0, 1, 0, 1, 0, -1, 0, 0);
    struct Case
    {
        // Only a payload byte of 1 together with existing motion sets a velocity. An empty payload
        // counts as 0, and a wish to keep motion that is not there changes nothing.
        std::vector<u8> aucPayload;
        bool bMotion;
        bool bVelocity;
    } axCases[] = {{{}, true, false}, {{0}, true, false}, {{1}, false, false}, {{1}, true, true}};
    for (const Case& c : axCases)
    {
        m_pxGS2Brain->m_bHasMotion = c.bMotion;
        m_pxGS2Brain->m_axVelocities.clear();
        ActorB* pxActor = StandAt(NodeParams(NodeB::EXIT_NONE));
        NodeB* pxNode = NodeOf(pxActor);
        ASSERT_NE(pxNode, nullptr);
        EXPECT_TRUE(Send(pxNode, KELTO_MSG_VESK_GS2_EXIT_GAMESCENE, c.aucPayload));
        EXPECT_EQ(pxNode->GetState(), NodeB::FINISHED);
        EXPECT_TRUE(pxNode->IsFinished());
        EXPECT_FALSE(pxNode->HasFailed());
        ASSERT_EQ(m_pxGS2Brain->m_axVelocities.size(), c.bVelocity ? 1u : 0u);
        if (c.bVelocity)
        {
            // The motion is in the owner's own frame and has to be turned into the world before it
            // serves as a velocity.
            const Kelto_Vector_3 xExpected = m_pxGS2Brain->m_xMotion * m_pxGS2Brain->m_xOrientation;
            EXPECT_TRUE(m_pxGS2Brain->m_axVelocities[0].x.ApproximatelyEquals(xExpected, 1e-9f));
            // Turning keeps the length: 2 along the owner's forward axis becomes 2 along x. The
            // sign is left open.
            EXPECT_NEAR(std::fabs(xExpected.x), 2.0f, 1e-6f);
        }
        // A second exit does nothing; every update of the finished node leaves its frame time.
        EXPECT_TRUE(Send(pxNode, KELTO_MSG_VESK_GS2_EXIT_GAMESCENE, {1}));
        // The second message asks for the motion too, so an extra velocity would show here if a
        // finished node still acted on it.
        EXPECT_EQ(m_pxGS2Brain->m_axVelocities.size(), c.bVelocity ? 1u : 0u);
        pxNode->DoPerFrameUpdate(0.3f);
        EXPECT_EQ(pxNode->GetLeftoverTime(), 0.3f);
        pxNode->DoPerFrameUpdate(0.05f);
        // The value is replaced at each update and not summed up: 0.05 after 0.3, not 0.35.
        EXPECT_EQ(pxNode->GetLeftoverTime(), 0.05f);
        EXPECT_EQ(Text(pxNode), "GS2 Node: FINISHED");
        RemoveElement(Kelto_ServerNode_GS2Node::FindByGUID(9050));
        Vesk_BehaviourTree_System::Shutdown();
    }
}

TEST_F(VeskGS2NodeTest, FinishAtOnceAndStartsWithoutActorOrNode)
{
    // Finish at once: the first update hands the whole frame on.
    {
        // The timeout of five seconds is set on purpose, to show that finishing at once takes
        // precedence over the exit condition.
        ActorB* pxActor = StandAt(NodeParams(NodeB::EXIT_TIMEOUT, NodeB::uNO_TEMPLATE, 5.0f, 5.0f, true));
        NodeB* pxNode = NodeOf(pxActor);
        ASSERT_NE(pxNode, nullptr);
        EXPECT_EQ(pxNode->GetState(), NodeB::FINISHED);
        pxNode->DoPerFrameUpdate(0.2f);
        // No time was spent at the node, so all 0.2 seconds remain for what follows.
        EXPECT_EQ(pxNode->GetLeftoverTime(), 0.2f);
    }
    // No actor above: the start is refused with the failed bit.
    Vesk_Behaviour* pxLone = m_pxBrain->CreateBehaviour(VESK_BEHAVIOUR_TYPE_GS2_NODE);
    ASSERT_NE(pxLone, nullptr);
    EXPECT_FALSE(pxLone->Start());
    EXPECT_TRUE(pxLone->HasFailed());
    m_pxBrain->DestroyBehaviour(pxLone);
    // An exit condition outside the known ones fails on entering WAITING.
    ActorB* pxActor = NewActor();
    ElementRecord r;
    r.aucTree = kelto_gs2_test::Key(ParamsTree(0x51A79913, NodeParams(7)));
    NewElement(9055, r);
    // The message counts as handled even though the node fails while it is being started.
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(9055, false)));
    ASSERT_NE(NodeOf(pxActor), nullptr);
    // The failure is there before any update, in contrast to a link that does not resolve.
    EXPECT_TRUE(NodeOf(pxActor)->HasFailed());
    EXPECT_TRUE(NodeOf(pxActor)->IsFinished());
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxActor->HasFailed());
}

TEST_F(VeskGS2NodeTest, ParamsOfAnotherTypeAreReportedAndTheDefaultsKept)
{
    Vesk_Behaviour* pxBehaviour = m_pxBrain->CreateBehaviour(VESK_BEHAVIOUR_TYPE_GS2_NODE);
    ASSERT_NE(pxBehaviour, nullptr);
    NodeB* pxNode = static_cast<NodeB*>(pxBehaviour);
    Vesk_BehaviourParams_GS2Spline xWrong;
    // The spline record has a template id as well, so a value of 5 in the node would betray that
    // the wrong record had been read.
    xWrong.m_uAnimTemplateId = 5;
    {
        Kelto_TestAssertCapture xCapture;
        // The capture sits in its own block so that it ends before the valid params are handled.
        pxNode->HandleParams(&xWrong);
        EXPECT_TRUE(xCapture.Has("Vesk_Behaviour_GS2Node::HandleParams - unexpected params type"));
    }
    EXPECT_EQ(pxNode->GetAnimTemplateId(), NodeB::uNO_TEMPLATE);
    EXPECT_EQ(pxNode->GetExitCondition(), 0);
    EXPECT_FALSE(pxNode->GetFinishAtOnce());
    Vesk_BehaviourParams_GS2Node xRight;
    xRight.m_uAnimTemplateId = 9;
    xRight.m_eExitCondition = 2;
    xRight.m_bFinishAtOnce = true;
    // A setting of the shared params part: it reaches the flag in the base class's state word,
    // checked at the end through the qualified GetState.
    xRight.SetNotifyBrainOnFinish(false);
    pxNode->HandleParams(&xRight);
    EXPECT_EQ(pxNode->GetAnimTemplateId(), 9u);
    EXPECT_EQ(pxNode->GetExitCondition(), 2);
    EXPECT_TRUE(pxNode->GetFinishAtOnce());
    EXPECT_EQ(pxNode->Vesk_Behaviour::GetState() & Vesk_Behaviour::STATE_NOTIFY_BRAIN_ON_FINISH, 0u);
    m_pxBrain->DestroyBehaviour(pxBehaviour);
}

TEST_F(VeskGS2NodeTest, SavedBlockOfVersionZeroRoundTripsAndOtherVersionsAreReported)
{
    LinkTo(9060, 9051, {4, 0, 0});
    // Equal bounds fix the timeout at 1.5. It is set and saved although this exit condition does
    // not wait for it.
    ActorB* pxActor = StandAt(NodeParams(NodeB::EXIT_NEXT_NODE_FREE, 0x51A79903, 1.5f, 1.5f), {9060}, 1, {9060});
    NodeB* pxNode = NodeOf(pxActor);
    ASSERT_NE(pxNode, nullptr);
    const std::vector<u8> aucSaved = SavedBlock(pxNode);
    // The version, the base block, then state, flag byte, template, condition, timeout and link.
    Kelto_TestBytes b;
    // All fields together take 33 bytes: eight words and the single flag byte. The base state is
    // read from the node itself because its bits are not the subject here.
    b.U32(0).U32(3).U32(pxNode->Vesk_Behaviour::GetState()).S32(1).U8(0).U32(0x51A79903).S32(3).F32(1.5f).U32(9060);
    EXPECT_EQ(aucSaved, b.Get());

    // Reading a block needs no actor or node, so a freshly created behaviour is enough. Its fields
    // can only come from the block.
    Vesk_Behaviour* pxOther = m_pxBrain->CreateBehaviour(VESK_BEHAVIOUR_TYPE_GS2_NODE);
    ASSERT_NE(pxOther, nullptr);
    NodeB* pxRead = static_cast<NodeB*>(pxOther);
    EXPECT_EQ(ReadBlock(pxRead, aucSaved), std::make_pair(true, 0u));
    EXPECT_EQ(pxRead->GetState(), NodeB::WAITING);
    EXPECT_EQ(pxRead->GetAnimTemplateId(), 0x51A79903u);
    EXPECT_EQ(pxRead->GetExitCondition(), 3);
    EXPECT_EQ(pxRead->GetTimeout(), 1.5f);
    EXPECT_EQ(pxRead->GetNextLinkGuid(), 9060u);
    // Saving again must give the same bytes, which also covers fields that have no getter check
    // above.
    EXPECT_EQ(SavedBlock(pxRead), aucSaved);
    // The largest value shows that the version is compared and reported as unsigned.
    for (u32 uVersion : {1u, 2u, 0xFFFFFFFFu})
    {
        std::vector<u8> auc = aucSaved;
        // Only the leading version word is overwritten, so the version alone can be the cause of
        // the refusal.
        std::memcpy(auc.data(), &uVersion, 4);
        Kelto_TestAssertCapture xCapture;
        // Of the 33 bytes, 29 stay unread: the reader gives up right after the version.
        EXPECT_EQ(ReadBlock(pxRead, auc), std::make_pair(false, (u32)auc.size() - 4)) << uVersion;
        char ac[96];
        std::snprintf(ac, sizeof(ac), "Vesk_Behaviour_GS2Node::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        EXPECT_TRUE(xCapture.Has(ac)) << uVersion;
    }
    m_pxBrain->DestroyBehaviour(pxOther);
}
} // namespace
