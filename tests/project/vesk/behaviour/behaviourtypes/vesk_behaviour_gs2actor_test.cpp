/*
 * Drives a GS2 actor behaviour over small graphs of nodes and one-way links and checks its state,
 * its current GUID, its child behaviour and the counts it leaves on the graph. Messages sent
 * through the fixture put the actor on a node or change its flags and lists, and DoPerFrameUpdate
 * then carries it along links, sometimes over several places in one call. The children are
 * scripted: a test sets Scripts() by child type to decide how a child acts, and reads ChildLog()
 * to see what reached it. GUID 999 stands for no node, link or owner in the checks. Two rules
 * recur: an actor counts as occupier of the place where it is, and a raised pending count comes
 * back to 0.
 */
#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2actor.h"
#include "tests/project/vesk/behaviour/behaviourtypes/vesk_gs2_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace vesk_gs2_test;

namespace
{
typedef Vesk_Behaviour_GS2Actor Actor;
// The attractor test compares GetAttractedGuid() with this value, so it has to match the GUID of
// the owner that the fixture gives the actor.
const u32 uOWNER = 12345;
// These numbers serve both as the key into Scripts() and as the prefix of the lines in ChildLog().
// They have to differ, or ChildType() could not tell a node's child from a link's child.
const u32 uNODE_CHILD = 5060, uLINK_CHILD = 5061, uOTHER_CHILD = 5062, uATTRACTOR_CHILD = 5063;

class GS2ActorTest : public GS2ActorFixture
{
protected:
    // A -> B over link L1 (4 m), B -> C over L2 (4 m); C has no links.
    void BuildLine()
    {
        // Node A takes the default position. Its link list holds L1 alone, so leaving A involves
        // no random choice.
        NewNode(8901, {8911}, ChildTree(uNODE_CHILD));
        // B stands 4 m along x, the value that the teleport check reads back from the owner.
        NewNode(8902, {8912}, ChildTree(uNODE_CHILD), {4, 0, 0});
        // The empty link list is what ends a walk: an actor that leaves C has nowhere to go and
        // becomes FINISHED without failing.
        NewNode(8903, {}, ChildTree(uNODE_CHILD), {8, 0, 0});
        NewLink(8911, 8901, 8902, ChildTree(uLINK_CHILD));
        NewLink(8912, 8902, 8903, ChildTree(uLINK_CHILD));
    }
    static Kelto_ServerNode_GS2Node* Node(u32 uGuid) { return Kelto_ServerNode_GS2Node::FindByGUID(uGuid); }
    static Kelto_ServerNode_GS2Spline* Link(u32 uGuid) { return Kelto_ServerNode_GS2Spline::FindByGUID(uGuid); }
    // Accepts a node or a link GUID by trying the node table first. The link lookup is
    // dereferenced without a test, so pass a GUID that the test has already built.
    static u32 Occupiers(u32 uGuid)
    {
        if (Kelto_ServerNode_GS2Node* pxNode = Node(uGuid))
            return pxNode->GetOccupierGuids().GetCount();
        return Link(uGuid)->GetOccupierGuids().GetCount();
    }
    static std::vector<u8> Saved(Actor* pxActor)
    {
        Kelto_Chunk_Memory_Stream xOut(256, true);
        // Copies up to the write position and not the whole buffer, so unused space after the data
        // cannot disturb a byte-for-byte comparison.
        pxActor->WriteToChunkStream(xOut);
        return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    }
};

TEST_F(GS2ActorTest, TheFrameworkKnowsTheActorsSizeAndBuildsIt)
{
    // The qualified call runs the Vesk_Brain implementation itself, even where the class of
    // m_pxBrain overrides the method.
    EXPECT_GT(m_pxBrain->Vesk_Brain::GetBehaviourSize(6), 0u);
    // With false the actor is built but not started, so the values checked below are those it has
    // before Start() or a message touches them.
    Actor* pxActor = NewActor(false);
    ASSERT_NE(pxActor, nullptr);
    EXPECT_STREQ(pxActor->GetName(), "GS2 Actor");
    EXPECT_EQ(m_pxBrain->GetGS2ActorCount(), 1u);
    EXPECT_EQ(pxActor->GetStartNodeGuid(), 999u);
    EXPECT_TRUE(pxActor->GetTeleportToStartNode());
    EXPECT_STREQ(pxActor->GetStateName(), "UNSET");
}

TEST_F(GS2ActorTest, UseNodeEntersTheNodeAndTeleportsOnlyWhenAsked)
{
    BuildLine();
    Actor* pxActor = NewActor();
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8902, true)));
    EXPECT_EQ(pxActor->GetState(), Actor::AT_NODE);
    EXPECT_EQ(pxActor->GetCurrentGuid(), 8902u);
    ASSERT_EQ(m_xGS2Owner.m_axTeleports.size(), 1u);
    // The teleport target is the position of node 8902, which BuildLine() put at x = 4.
    EXPECT_EQ(m_xGS2Owner.m_axTeleports[0].x, 4.0f);
    EXPECT_EQ(ChildType(pxActor), uNODE_CHILD);
    EXPECT_EQ(Occupiers(8902), 1u);
    // The same node again does nothing.
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8902, true)));
    EXPECT_EQ(m_xGS2Owner.m_axTeleports.size(), 1u);
    EXPECT_EQ(Occupiers(8902), 1u);
    // Another node without teleport: the first is left.
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8901, false)));
    EXPECT_EQ(m_xGS2Owner.m_axTeleports.size(), 1u);
    // The old node must lose its occupier in the same message that fills the new one; otherwise
    // the actor would be counted twice.
    EXPECT_EQ(Occupiers(8902), 0u);
    EXPECT_EQ(Occupiers(8901), 1u);
    // A missing node reports, fails and finishes.
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8999, false)));
        // The capture holds reports raised during its scope, so the Send has to happen inside the
        // same block as this check.
        EXPECT_TRUE(xCapture.Has("Vesk_Behaviour_GS2Actor::HandleMessage - could not find node 8999 to teleport to."));
    }
    EXPECT_EQ(pxActor->GetState(), Actor::FINISHED);
    EXPECT_TRUE(pxActor->IsFinished());
    EXPECT_TRUE(pxActor->HasFailed());
    // A failed move still gives up the node held before it: the actor was on 8901 when 8999 could
    // not be found.
    EXPECT_EQ(Occupiers(8901), 0u);
}

TEST_F(GS2ActorTest, MessagesOutsideTheirStatesAndShortPayloadsAreHandledAndChangeNothing)
{
    BuildLine();
    Actor* pxActor = NewActor();
    // Short payloads of every reading message.
    struct Case
    {
        u16 usID;
        // The payloads stop before the last field that the message needs. For example, Words({1})
        // is the first word of a two-word message; a handler that acted on it without the second
        // word would set the flag for any node, which is why that flag is checked after the loop.
        std::vector<u8> aucData;
    } axShort[] = {{KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE, {1, 2}},      {KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({1})},
                   {KELTO_MSG_VESK_GS2_TAKE_LINK, {1}},                 {KELTO_MSG_VESK_GS2_USE_NODE, Words({8901})},
                   {KELTO_MSG_VESK_SET_BEHAVIOUR_TREE, Words({0})},     {KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE, {}}};
    for (const Case& c : axShort)
    {
        // True means the message was handled, not that it had an effect. The message ID is
        // streamed so that a failure shows which row broke.
        EXPECT_TRUE(Send(pxActor, c.usID, c.aucData)) << c.usID;
        EXPECT_EQ(pxActor->GetState(), Actor::UNSET) << c.usID;
    }
    EXPECT_FALSE(pxActor->GetDontStopAtAnyNode());
    EXPECT_EQ(pxActor->GetForcedLinks().GetCount(), 0u);
    // A cancel outside MOVING_TO_ATTRACTOR and a leave request outside AT_NODE.
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL, Words({0})));
    EXPECT_EQ(pxActor->GetState(), Actor::UNSET);
    // Puts the actor in AT_NODE, which the next two cases need: the pulse must be ignored there,
    // and the leave request must be accepted there.
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8901, false)));
    // A pulse outside UNSET.
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE, Words({8901})));
    EXPECT_EQ(pxActor->GetState(), Actor::AT_NODE);
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_LEAVE_NODE));
    EXPECT_TRUE(pxActor->IsLeaveNodeRequested());
    // Leaving clears the request; on the link a further one is cleared, not set.
    Scripts()[uNODE_CHILD].bFinishOnFrame = true;
    pxActor->DoPerFrameUpdate(0.1f);
    // The node's child finishes and L1 is the sole link, but the link's child has no script to
    // finish it, so the update comes to rest on the link.
    ASSERT_EQ(pxActor->GetState(), Actor::ON_LINK);
    EXPECT_FALSE(pxActor->IsLeaveNodeRequested());
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_LEAVE_NODE));
    EXPECT_FALSE(pxActor->IsLeaveNodeRequested());
}

TEST_F(GS2ActorTest, DontStopKindsSetClearAndReport)
{
    Actor* pxActor = NewActor();
    // The first word picks the kind: 0 sets the flag for the next node, 1 the flag for any node, 2
    // adds the GUID in the second word to the list, and 3 clears both flags and the list. Anything
    // else is reported.
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({0, 0})));
    EXPECT_TRUE(pxActor->GetDontStopAtNextNode());
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({1, 0})));
    EXPECT_TRUE(pxActor->GetDontStopAtAnyNode());
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({2, 999})));
    // 999 means no node, so it is accepted as a message but not put into the list.
    EXPECT_EQ(pxActor->GetDontStopNodes().GetCount(), 0u);
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({2, 8901})));
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({2, 8902})));
    // New entries go to the front: 8901 was sent first and 8902 second, and the list reads 8902,
    // 8901.
    EXPECT_EQ(ListOf(pxActor->GetDontStopNodes()), (std::vector<u32>{8902, 8901}));
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({4, 8903})));
        EXPECT_TRUE(xCapture.Has("Vesk_Behaviour_GS2Actor::HandleMessage - bad node type"));
    }
    // The unknown kind carried a valid-looking GUID, 8903; the count of two shows that it was not
    // added.
    EXPECT_EQ(pxActor->GetDontStopNodes().GetCount(), 2u);
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({3, 0})));
    EXPECT_FALSE(pxActor->GetDontStopAtNextNode());
    EXPECT_FALSE(pxActor->GetDontStopAtAnyNode());
    EXPECT_EQ(pxActor->GetDontStopNodes().GetCount(), 0u);
}

TEST_F(GS2ActorTest, AWalkOverTheLineKeepsOccupiersAndPendingCountsExact)
{
    BuildLine();
    Actor* pxActor = NewActor();
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8901, false)));
    // Scripts are held by child type, so this one line finishes the children at A, B and C alike.
    Scripts()[uNODE_CHILD].bFinishOnFrame = true;
    // The link child runs on: the walk stops on the link.
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxActor->GetState(), Actor::ON_LINK);
    EXPECT_EQ(pxActor->GetCurrentGuid(), 8911u);
    EXPECT_EQ(Occupiers(8901), 0u);
    EXPECT_EQ(Occupiers(8911), 1u);
    // While the actor is on L1 it is counted as pending at the far end, B, and as occupier of the
    // link, not of B.
    EXPECT_EQ(Node(8902)->GetPendingCount(), 1u);
    EXPECT_EQ(ChildType(pxActor), uLINK_CHILD);
    // The link child finishes: at the end node, the count back to 0, then on the next link.
    Scripts()[uLINK_CHILD].bFinishOnFrame = true;
    // The leftover differs from the frame time of 0.1 on purpose. A log line ending in 0.25 can
    // then come only from time handed on by the link's child, not from the ordinary update.
    Scripts()[uLINK_CHILD].fLeftover = 0.25f;
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(Node(8902)->GetPendingCount(), 0u);
    EXPECT_EQ(Occupiers(8911), 0u);
    // Node B's child finished in the same frame (its leftover came from the link), so the
    // actor went on to L2, whose child finished too, and arrived at C, which ends the scene.
    EXPECT_EQ(pxActor->GetState(), Actor::FINISHED);
    EXPECT_FALSE(pxActor->HasFailed());
    // The walk passed through all five places in two updates, so a missed enter or exit on the way
    // would show here as a count other than 0.
    for (u32 uGuid : {8901u, 8902u, 8903u, 8911u, 8912u})
        EXPECT_EQ(Occupiers(uGuid), 0u) << uGuid;
    for (u32 uGuid : {8901u, 8902u, 8903u})
        EXPECT_EQ(Node(uGuid)->GetPendingCount(), 0u) << uGuid;
    // The node child at B was updated in the same frame with the link's leftover.
    bool bSawLeftover = false;
    for (const std::string& s : ChildLog())
        bSawLeftover = bSawLeftover || s == std::to_string(uNODE_CHILD) + ":Frame:0.25";
    EXPECT_TRUE(bSawLeftover);
}

TEST_F(GS2ActorTest, FrameTimeZeroOrTheFailedBitChangeNothing)
{
    BuildLine();
    Actor* pxActor = NewActor();
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8901, false)));
    Scripts()[uNODE_CHILD].bFinishOnFrame = true;
    // The child is scripted to finish on a frame, so staying at the node shows that a zero frame
    // time stops the update before it acts on that.
    pxActor->DoPerFrameUpdate(0.0f);
    EXPECT_EQ(pxActor->GetState(), Actor::AT_NODE);
    // The failed bit comes second because it also blocks normal frame times; set earlier, it would
    // hide what the zero-time case proves.
    pxActor->SetFailed(true);
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxActor->GetState(), Actor::AT_NODE);
    EXPECT_EQ(pxActor->GetCurrentGuid(), 8901u);
}

TEST_F(GS2ActorTest, DontStopNodesBuildNoChildAndLeavingClearsOnlyTheNextNodeFlag)
{
    BuildLine();
    Actor* pxActor = NewActor();
    // The flag has to be set before the actor arrives, since whether a child is built is decided
    // on entering the node.
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({0, 0})));
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8901, false)));
    EXPECT_EQ(pxActor->GetFirstChild(), nullptr);
    // Sets the second flag after arrival, so that both are set on leaving and the checks below can
    // tell the cleared one from the one that lasts.
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({1, 0})));
    // No child: the next update chooses the only link at once.
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxActor->GetState(), Actor::ON_LINK);
    EXPECT_FALSE(pxActor->GetDontStopAtNextNode());
    EXPECT_TRUE(pxActor->GetDontStopAtAnyNode());
    // Listed nodes: no child either.
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({3, 0})));
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({2, 8903})));
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8903, false)));
    EXPECT_EQ(pxActor->GetFirstChild(), nullptr);
    // Counter-example: 8902 is not listed and no flag is set, so its child is built as usual.
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8902, false)));
    EXPECT_EQ(ChildType(pxActor), uNODE_CHILD);
}

TEST_F(GS2ActorTest, ARingOfDontStopNodesStopsAfterThirtyTwoPassesAndGoesOnNextFrame)
{
    // Two nodes joined both ways by links whose children finish at once.
    NewNode(8921, {8931});
    NewNode(8922, {8932});
    NewLink(8931, 8921, 8922, ChildTree(uLINK_CHILD));
    NewLink(8932, 8922, 8921, ChildTree(uLINK_CHILD));
    Scripts()[uLINK_CHILD].bFinishOnFrame = true;
    Actor* pxActor = NewActor();
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8921, false)));
    // Clears what was logged while the actor was placed, so the sizes compared below count the
    // work of the two updates alone.
    ChildLog().clear();
    {
        Kelto_TestAssertCapture xCapture;
        pxActor->DoPerFrameUpdate(0.1f);
        // Reaching the limit is reported but is not a failure: the actor stays on the ring and the
        // next update carries on from there.
        EXPECT_EQ(xCapture.Count(), 1u);
        const size_t uFirst = ChildLog().size();
        EXPECT_GT(uFirst, 0u);
        pxActor->DoPerFrameUpdate(0.1f);
        // Reported once per behaviour; the ring goes on.
        EXPECT_EQ(xCapture.Count(), 1u);
        EXPECT_GT(ChildLog().size(), uFirst);
    }
    EXPECT_FALSE(pxActor->HasFailed());
    // Where the limit happens to stop the actor does not matter. The sum of 1 says that it holds
    // exactly one of the four places, with none left occupied behind it.
    EXPECT_EQ(Occupiers(8921) + Occupiers(8922) + Occupiers(8931) + Occupiers(8932), 1u);
}

TEST_F(GS2ActorTest, ChooseLinkFollowsThePathThenForcedLinksThenWeightsThenChance)
{
    // A hub with three links to three leaves.
    NewNode(8940, {8941, 8942, 8943});
    // Link 8941 + u leads to leaf 8944 + u, so for u = 1 link 8942 ends at node 8945.
    for (u32 u = 0; u < 3; ++u)
    {
        NewNode(8944 + u, {});
        NewLink(8941 + u, 8940, 8944 + u, ChildTree(uLINK_CHILD));
    }
    Actor* pxActor = NewActor();
    u32 uLink = 0;
    // The path's next entry first.
    pxActor->GetLinkPath().AddTail(8942);
    pxActor->GetLinkPath().AddTail(8943);
    EXPECT_EQ(pxActor->ChooseLink(8940, uLink), Actor::CHOOSE_CHOSEN);
    EXPECT_EQ(uLink, 8942u);
    // The entry used is taken off the front, which leaves 8943 for the next choice.
    EXPECT_EQ(ListOf(pxActor->GetLinkPath()), (std::vector<u32>{8943}));
    // An occupied next entry drops the whole path; the forced link is taken and removed.
    Link(8943)->EnterSpline(777);
    // The path is now 8943, 8941 and its head is occupied by 777. The free 8941 behind it must not
    // be used from the path, because a route with a missing step no longer fits.
    pxActor->GetLinkPath().AddTail(8941);
    pxActor->GetForcedLinks().AddTail(8941);
    EXPECT_EQ(pxActor->ChooseLink(8940, uLink), Actor::CHOOSE_CHOSEN);
    EXPECT_EQ(uLink, 8941u);
    EXPECT_EQ(pxActor->GetLinkPath().GetCount(), 0u);
    // This count shows where 8941 came from: had the path supplied it, the forced list would still
    // hold its entry.
    EXPECT_EQ(pxActor->GetForcedLinks().GetCount(), 0u);
    // Frees the link again, since the random choice below expects three usable links.
    Link(8943)->ExitSpline(777);
    // Never weighted: uniform over the usable links, the draw as the shared generator gives it.
    Kelto_Random::SetSeed(1234);
    for (int i = 0; i < 6; ++i)
    {
        // Working on a copy predicts the coming draw without advancing the shared generator. The
        // copy must be taken right before ChooseLink, as another draw in between would shift the
        // result.
        Kelto_RandomGenerator xCopy = Kelto_Random::GetGenerator();
        // Both bounds are included, so the draw is an index from 0 to 2; a draw of 2 means link
        // 8943.
        const int iExpected = xCopy.GetInt(0, 2);
        EXPECT_EQ(pxActor->ChooseLink(8940, uLink), Actor::CHOOSE_CHOSEN);
        EXPECT_EQ(uLink, 8941u + static_cast<u32>(iExpected));
    }
    // Disabled or inactive links leave fewer usable ones; none at all waits.
    Link(8941)->SetActive(false);
    Link(8942)->SetActive(false);
    // With a single usable link the draw cannot matter, so repeated calls must keep giving 8943.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pxActor->ChooseLink(8940, uLink), Actor::CHOOSE_CHOSEN);
        EXPECT_EQ(uLink, 8943u);
    }
    Link(8943)->SetActive(false);
    // The hub still has links, though none is usable now, so the answer is to wait with 999 as the
    // link. A node with an empty link list gives CHOOSE_NO_LINKS instead, which ends the scene.
    EXPECT_EQ(pxActor->ChooseLink(8940, uLink), Actor::CHOOSE_WAIT);
    EXPECT_EQ(uLink, 999u);
    // No links: the scene ends there; an unknown node is an error.
    EXPECT_EQ(pxActor->ChooseLink(8944, uLink), Actor::CHOOSE_NO_LINKS);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(pxActor->ChooseLink(8999, uLink), Actor::CHOOSE_ERROR);
    }
}

TEST_F(GS2ActorTest, WeightedChoiceWalksTheRunningSumAndZeroWeightsFallBackToChance)
{
    // The last list gives the weights in the order of the links: 1 for 8961 and 3 for 8962,
    // together 4.
    NewNode(8960, {8961, 8962}, 0, {0, 0, 0}, {1.0f, 3.0f});
    // Shares the two links with 8960, although they start there: the choice goes by the node's own
    // link list and weights.
    NewNode(8963, {8961, 8962}, 0, {0, 0, 0}, {0.0f, 0.0f});
    NewNode(8964, {});
    NewLink(8961, 8960, 8964, ChildTree(uLINK_CHILD));
    NewLink(8962, 8960, 8964, ChildTree(uLINK_CHILD));
    Actor* pxActor = NewActor();
    u32 uLink = 0;
    Kelto_Random::SetSeed(99);
    for (int i = 0; i < 8; ++i)
    {
        Kelto_RandomGenerator xCopy = Kelto_Random::GetGenerator();
        const float fDraw = xCopy.GetFloat(0.0f, 4.0f);
        EXPECT_EQ(pxActor->ChooseLink(8960, uLink), Actor::CHOOSE_CHOSEN);
        // The running sum is 1 after the first link and 4 after the second. A draw of 0.7 stops at
        // 8961, a draw of 2.5 goes on to 8962, and exactly 1.0 still belongs to the first.
        EXPECT_EQ(uLink, fDraw <= 1.0f ? 8961u : 8962u) << fDraw;
    }
    for (int i = 0; i < 4; ++i)
    {
        Kelto_RandomGenerator xCopy = Kelto_Random::GetGenerator();
        // The weights add up to 0, so a weighted draw could not tell the links apart; the choice
        // becomes an even draw of index 0 or 1.
        const int iExpected = xCopy.GetInt(0, 1);
        EXPECT_EQ(pxActor->ChooseLink(8963, uLink), Actor::CHOOSE_CHOSEN);
        EXPECT_EQ(uLink, 8961u + static_cast<u32>(iExpected));
    }
}

TEST_F(GS2ActorTest, GS2ChildrenChooseTheNextLinkOrEndTheScene)
{
    BuildLine();
    Actor* pxActor = NewActor();
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8901, false)));
    // The node's child already exists at this point. Changes made through this reference still
    // steer it, and they also apply to the child built later at 8902.
    ChildScript& rxNode = Scripts()[uNODE_CHILD];
    rxNode.bFinishOnFrame = true;
    rxNode.bHasNextLink = true;
    // A finished child that supplies its own next link overrides the normal choice. With 999 the
    // actor stays at the node, although L1 is free.
    rxNode.uNextLink = 999;
    // Next link not chosen yet: nothing this time.
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxActor->GetState(), Actor::AT_NODE);
    // The next link is still 999, so this also shows that the exit answer counts without a chosen
    // link.
    rxNode.bExit = true;
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxActor->GetState(), Actor::FINISHED);
    EXPECT_FALSE(pxActor->HasFailed());
    EXPECT_EQ(Occupiers(8901), 0u);
    // A failed child fails the actor.
    rxNode.bExit = false;
    rxNode.bFail = true;
    // A FINISHED actor can be put to use again by this message, which is why the same one serves
    // for the failing child.
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8902, false)));
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxActor->GetState(), Actor::FINISHED);
    EXPECT_TRUE(pxActor->HasFailed());
}

TEST_F(GS2ActorTest, LeaveRequestsWaitForAnInterruptibleChild)
{
    BuildLine();
    Actor* pxActor = NewActor();
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8901, false)));
    Scripts()[uNODE_CHILD].bInterruptible = false;
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_LEAVE_NODE));
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxActor->GetState(), Actor::AT_NODE);
    // The update passes the interrupt to the child and keeps the request pending, because the
    // child may not be left yet.
    EXPECT_EQ(ChildLog().back(), std::to_string(uNODE_CHILD) + ":Interrupt");
    Scripts()[uNODE_CHILD].bInterruptible = true;
    pxActor->DoPerFrameUpdate(0.1f);
    // No second leave message was sent: the request from before is still held and takes effect
    // once the child allows it.
    EXPECT_EQ(pxActor->GetState(), Actor::ON_LINK);
}

TEST_F(GS2ActorTest, TreeReplacementSwapsAtOnceOrAfterTheInterruptAndOnlyOnce)
{
    BuildLine();
    const u32 uOther = ChildTree(uOTHER_CHILD);
    Actor* pxActor = NewActor();
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8901, false)));
    // Interruptible: at once.
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_SET_BEHAVIOUR_TREE, Words({0, uOther})));
    // The second word of the message is the key of the new tree. The actor remains at the same
    // node and only its child changes.
    EXPECT_EQ(ChildType(pxActor), uOTHER_CHILD);
    EXPECT_EQ(pxActor->GetPendingTreeKey(), 0u);
    // Not interruptible: interrupted now, swapped at a later update.
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8902, false)));
    Scripts()[uNODE_CHILD].bInterruptible = false;
    ASSERT_EQ(ChildType(pxActor), uNODE_CHILD);
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_SET_BEHAVIOUR_TREE, Words({0, uOther})));
    EXPECT_EQ(ChildType(pxActor), uNODE_CHILD);
    // The key waits in the actor until the child can be interrupted, and the child of the old tree
    // stays in place meanwhile.
    EXPECT_EQ(pxActor->GetPendingTreeKey(), uOther);
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(ChildType(pxActor), uNODE_CHILD);
    Scripts()[uNODE_CHILD].bInterruptible = true;
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(ChildType(pxActor), uOTHER_CHILD);
    // Once built, the key is cleared: the new child is not rebuilt at every update.
    EXPECT_EQ(pxActor->GetPendingTreeKey(), 0u);
    // A rebuilt child would have the same type, so ChildType() could not show it; the pointer is
    // compared instead.
    Vesk_Behaviour* pxBuilt = pxActor->GetFirstChild();
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxActor->GetFirstChild(), pxBuilt);
    // An unknown tree changes nothing.
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_SET_BEHAVIOUR_TREE, Words({0, 0xDEAD})));
    EXPECT_EQ(pxActor->GetFirstChild(), pxBuilt);
}

TEST_F(GS2ActorTest, ExitGamescenePassesToNodeAndSplineChildrenBeforeFinishing)
{
    BuildLine();
    struct Case
    {
        // Names a behaviour type that the scripted child also claims to be. The exit message is
        // passed on for the node and spline types; 0 stands for a child that is neither.
        u32 uAnswers;
        bool bPassed;
    } axCases[] = {{VESK_BEHAVIOUR_TYPE_GS2_NODE, true}, {VESK_BEHAVIOUR_TYPE_GS2_SPLINE, true}, {0, false}};
    for (const Case& c : axCases)
    {
        Scripts()[uNODE_CHILD].uAlsoAnswers = c.uAnswers;
        Actor* pxActor = NewActor();
        ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8901, false)));
        // Building the child may write to the log, so it is emptied here. Afterwards a passed
        // message must be the sole entry.
        ChildLog().clear();
        EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_EXIT_GAMESCENE, {1}));
        EXPECT_EQ(pxActor->GetState(), Actor::FINISHED);
        EXPECT_EQ(pxActor->GetFirstChild(), nullptr);
        // The child is gone by now, so the log is the remaining proof that the message reached it
        // before it was removed. The comparison with bPassed also fails if a child that should be
        // skipped gets the message.
        EXPECT_EQ(ChildLog().size() == 1 && ChildLog()[0] == std::to_string(uNODE_CHILD) + ":Msg:101", c.bPassed)
            << c.uAnswers;
        EXPECT_EQ(Occupiers(8901), 0u);
    }
}

TEST_F(GS2ActorTest, PathfindToNodeFillsTheLinkPathOrLeavesItEmpty)
{
    BuildLine();
    Actor* pxActor = NewActor();
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8901, false)));
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE, Words({8903})));
    // The path lists links, not nodes, in travel order from the current node A: L1 to B, then L2
    // to C. ChooseLink takes them from the front.
    EXPECT_EQ(ListOf(pxActor->GetLinkPath()), (std::vector<u32>{8911, 8912}));
    // The current node as target: one node, no links.
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE, Words({8901})));
    // The new target replaces the path of two links found before; it is not added to it.
    EXPECT_EQ(pxActor->GetLinkPath().GetCount(), 0u);
    // No route back from C: emptied first, left empty.
    pxActor->GetLinkPath().AddTail(1);
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(8903, false)));
    // Links run one way and C has none, so A cannot be reached. The entry 1 added above shows that
    // an old path does not survive a failed search.
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE, Words({8901})));
    EXPECT_EQ(pxActor->GetLinkPath().GetCount(), 0u);
}

TEST_F(GS2ActorTest, AttractorPulseRaisesThePendingCountAndCancelRestoresIt)
{
    kelto_gs2_test::NodeRecord xNode;
    // The attractor is read from bytes built by hand: the GS2 node part comes first, then the
    // attractor's own fields, which end with the tree key of the child that runs on the way to it.
    Kelto_TestBytes b;
    b.U32(5);
    xNode.aucTree = kelto_gs2_test::Key(0);
    kelto_gs2_test::GS2NodePart(b, xNode);
    b.F32(5.0f).S32(0).S32(0).U32(999).U32(0).U32(0).U32(999);
    b.U8(0).U32(ChildTree(uATTRACTOR_CHILD));
    auto* pxAttractor = new Kelto_ServerNode_GS2Attractor(8970);
    ASSERT_EQ(kelto_node_test::ReadInto(*pxAttractor, b.Get()), 0u);
    pxAttractor->SetActive(true);
    Actor* pxActor = NewActor();
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE, Words({8970})));
    EXPECT_EQ(pxActor->GetState(), Actor::MOVING_TO_ATTRACTOR);
    // The pulse reserves the attractor before the actor gets there: the pending count goes up and
    // the owner's GUID is recorded. A cancel has to undo both, or the attractor would seem taken.
    EXPECT_EQ(pxAttractor->GetPendingCount(), 1u);
    EXPECT_EQ(pxAttractor->GetAttractedGuid(), uOWNER);
    EXPECT_EQ(ChildType(pxActor), uATTRACTOR_CHILD);
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL, Words({0})));
    EXPECT_EQ(pxActor->GetState(), Actor::FINISHED);
    EXPECT_EQ(pxAttractor->GetPendingCount(), 0u);
    EXPECT_EQ(pxAttractor->GetAttractedGuid(), 999u);
    // A second actor reaches the attractor's node when its en-route child finishes.
    pxAttractor->SetActive(true);
    Actor* pxSecond = NewActor();
    ASSERT_TRUE(Send(pxSecond, KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE, Words({8970})));
    // Finishing the en-route child makes the actor arrive, find no links and end, all within one
    // update. Arrival must give back the pending count and leaving must give back the occupier.
    Scripts()[uATTRACTOR_CHILD].bFinishOnFrame = true;
    pxSecond->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxSecond->GetState(), Actor::FINISHED); // the attractor's node has no links
    EXPECT_FALSE(pxSecond->HasFailed());
    EXPECT_EQ(pxAttractor->GetPendingCount(), 0u);
    EXPECT_EQ(pxAttractor->GetOccupierGuids().GetCount(), 0u);
}

TEST_F(GS2ActorTest, StartNodeIsSentOnStartAndStopSwitchesCollisionBack)
{
    BuildLine();
    Actor* pxActor = NewActor(false);
    pxActor->SetStartNodeGuid(8902);
    pxActor->SetTeleportToStartNode(true);
    // Start() puts the actor on the start node and resets that GUID to 999, so it counts once and
    // not for a later start.
    ASSERT_TRUE(pxActor->Start());
    EXPECT_EQ(pxActor->GetState(), Actor::AT_NODE);
    EXPECT_EQ(pxActor->GetCurrentGuid(), 8902u);
    EXPECT_EQ(pxActor->GetStartNodeGuid(), 999u);
    EXPECT_EQ(m_xGS2Owner.m_axTeleports.size(), 1u);
    EXPECT_EQ(m_xGS2Owner.m_iPhysicsType, 3);
    pxActor->Stop();
    EXPECT_EQ(pxActor->GetState(), Actor::FINISHED);
    EXPECT_EQ(Occupiers(8902), 0u);
    // The owner's physics type is 3 while the actor runs and goes back to 2 on Stop(), with
    // collision switched on as the last change.
    EXPECT_EQ(m_xGS2Owner.m_iPhysicsType, 2);
    ASSERT_FALSE(m_xGS2Owner.m_abCollision.empty());
    EXPECT_TRUE(m_xGS2Owner.m_abCollision.back());
}

TEST_F(GS2ActorTest, AStartNodeMessageThatCannotBeMadeOnlySetsTheFailedBit)
{
    BuildLine();
    Actor* pxActor = NewActor(false);
    pxActor->SetStartNodeGuid(8902);
    pxActor->SetTeleportToStartNode(true);
    // Every message of the network's pool taken.
    std::vector<Kelto_Message*> apxTaken;
    {
        Kelto_TestAssertCapture xCapture;
        // Asks for one message more than the pool holds, so an allocation must fail at the latest
        // on the last pass, even if no message was in use before.
        for (u32 u = 0; u <= Kelto_Network::MESSAGE_POOL_SIZE; ++u)
        {
            Kelto_Message* pxTaken = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_GS2_USE_NODE, 0, 0);
            if (!pxTaken)
                break;
            apxTaken.push_back(pxTaken);
        }
        ASSERT_TRUE(xCapture.Has("failed to allocate network message"));
        // Start() has to run while the messages are still held. It returns true all the same; the
        // failure shows in the failed bit.
        EXPECT_TRUE(pxActor->Start());
    }
    // The pool is shared by the whole process, so the messages go back before later checks or
    // tests need one.
    for (Kelto_Message* pxTaken : apxTaken)
        Kelto_Network::FreeMessage(pxTaken);
    EXPECT_TRUE(pxActor->HasFailed());
    // UNSET sets this case apart from a missing node, where the message does arrive and the actor
    // ends up FINISHED.
    EXPECT_EQ(pxActor->GetState(), Actor::UNSET);
    EXPECT_EQ(pxActor->GetCurrentGuid(), 999u);
    EXPECT_EQ(pxActor->GetFirstChild(), nullptr);
    // The start node is used up even though no message went out, so the actor does not hold on to
    // it for another try.
    EXPECT_EQ(pxActor->GetStartNodeGuid(), 999u);
    EXPECT_TRUE(m_xGS2Owner.m_axTeleports.empty());
    EXPECT_EQ(Occupiers(8902), 0u);
    // A failed actor's updates change nothing.
    pxActor->PerFrameUpdate(0.1f);
    EXPECT_EQ(pxActor->GetState(), Actor::UNSET);
    EXPECT_EQ(Occupiers(8902), 0u);
}

TEST_F(GS2ActorTest, ABrainWithAStartNodeStacksAnActorThatUsesTheNode)
{
    BuildLine();
    m_pxBrain->SetStartGS2Node(8903);
    m_pxBrain->SetGS2StartOption(false);
    m_pxBrain->CreateInitialBehaviours();
    Vesk_Behaviour* pxTop = m_pxBrain->GetTopBehaviour();
    ASSERT_NE(pxTop, nullptr);
    ASSERT_TRUE(pxTop->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_ACTOR));
    Actor* pxActor = static_cast<Actor*>(pxTop);
    EXPECT_EQ(pxActor->GetStartNodeGuid(), 8903u);
    EXPECT_FALSE(pxActor->GetTeleportToStartNode());
    // Creating the behaviour merely hands it the start node. The node is occupied from Start() on.
    EXPECT_FALSE(m_pxBrain->IsUsingGS2Node(8903));
    ASSERT_TRUE(pxActor->Start());
    EXPECT_TRUE(m_pxBrain->IsUsingGS2Node(8903));
    EXPECT_FALSE(m_pxBrain->IsUsingGS2Node(8902));
    EXPECT_TRUE(m_xGS2Owner.m_axTeleports.empty());
    // Removing the behaviours must take the actor off its node too, or 8903 would keep an occupier
    // that no longer exists.
    m_pxBrain->RemoveAllBehaviours();
    EXPECT_EQ(Occupiers(8903), 0u);
    EXPECT_EQ(m_pxBrain->GetGS2ActorCount(), 0u);
}

TEST_F(GS2ActorTest, SavedStateRoundTripsAndOlderVersionsTakeTheirDefaults)
{
    Actor* pxActor = NewActor(false);
    pxActor->SetStartNodeGuid(8901);
    pxActor->SetTeleportToStartNode(false);
    // The lists get different values and lengths, so a reader that mixed up their order would not
    // pass.
    pxActor->GetForcedLinks().AddTail(11);
    pxActor->GetForcedLinks().AddTail(12);
    pxActor->GetDontStopNodes().AddTail(21);
    pxActor->GetLinkPath().AddTail(31);
    Send(pxActor, KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE, Words({1, 0}));
    const std::vector<u8> auSaved = Saved(pxActor);
    Actor* pxLoaded = NewActor(false);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auSaved.size()), auSaved.data());
    ASSERT_TRUE(pxLoaded->ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetBytesLeft(), 0u);
    // Saving the loaded actor again compares all the written fields at once, including those that
    // have no check of their own below.
    EXPECT_EQ(Saved(pxLoaded), auSaved);
    EXPECT_EQ(pxLoaded->GetStartNodeGuid(), 8901u);
    EXPECT_FALSE(pxLoaded->GetTeleportToStartNode());
    EXPECT_EQ(ListOf(pxLoaded->GetForcedLinks()), (std::vector<u32>{11, 12}));

    // Older layouts built by hand: base block version 3, state 2, leave flag.
    for (u32 uVersion = 6; uVersion <= 12; ++uVersion)
    {
        Kelto_TestBytes b;
        // The state word 2 is read back as AT_NODE.
        b.U32(uVersion).U32(3).U32(0).S32(2).U8(0);
        // The teleport byte exists from version 11 on. Older data has none and loads as true,
        // while the 0 written here loads as false.
        if (uVersion >= 11)
            b.U8(0);
        // The start node is stored in version 6 and again from 10 on. Versions 7 to 9 lack it, so
        // it loads as 999 there.
        if (uVersion == 6 || uVersion >= 10)
            b.U32(8902);
        b.U32(8901);
        if (uVersion >= 12)
            b.U32(0x55);
        // Versions 6 and 7 carry four extra words that the reader has to step over, or the lists
        // after them would be read from the wrong place.
        if (uVersion <= 7)
            b.U32(0).U32(0).U32(0).U32(0);
        // One forced link, 41, then the flags for the next node and for any node, then two empty
        // lists. In all, version 6 comes to 59 bytes, version 8 to 39 and version 12 to 48.
        b.U32(1).U32(41).U8(1).U8(0).U32(0).U32(0);
        Actor* pxOld = NewActor(false);
        const std::vector<u8> au = b.Get();
        Kelto_Chunk_Memory_Stream xOld(static_cast<u32>(au.size()), au.data());
        ASSERT_TRUE(pxOld->ReadFromChunkStream(xOld)) << uVersion;
        // Nothing may be left over: a field read or skipped in the wrong version would show here,
        // even if the values happened to look right.
        EXPECT_EQ(xOld.GetBytesLeft(), 0u) << uVersion;
        EXPECT_EQ(pxOld->GetStartNodeGuid(), uVersion >= 7 && uVersion <= 9 ? 999u : 8902u) << uVersion;
        EXPECT_EQ(pxOld->GetTeleportToStartNode(), uVersion < 11) << uVersion;
        EXPECT_EQ(pxOld->GetPendingTreeKey(), uVersion < 12 ? 0u : 0x55u) << uVersion;
        EXPECT_EQ(pxOld->GetCurrentGuid(), 8901u) << uVersion;
        EXPECT_EQ(pxOld->GetState(), Actor::AT_NODE) << uVersion;
        EXPECT_EQ(ListOf(pxOld->GetForcedLinks()), (std::vector<u32>{41})) << uVersion;
        EXPECT_TRUE(pxOld->GetDontStopAtNextNode()) << uVersion;
    }

    // Refused versions read nothing after the version word; so does a list count the bytes cannot hold.
    struct Case
    {
        std::vector<u8> au;
        const char* szReport;
        u32 uReadUpTo;
    } axCases[] = {
        {Words({0, 3, 0}), "This chunk version (0) is no longer supported outside tools", 4},
        {Words({5, 3, 0}), "This chunk version (5) is no longer supported outside tools", 4},
        {Words({13, 3, 0}), "Unknown chunk version (13), max version recognised is 12", 4},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        Actor* pxBad = NewActor(false);
        Kelto_Chunk_Memory_Stream xBad(static_cast<u32>(c.au.size()), c.au.data());
        EXPECT_FALSE(pxBad->ReadFromChunkStream(xBad));
        EXPECT_TRUE(xCapture.Has(c.szReport)) << c.szReport;
        EXPECT_TRUE(xCapture.Has("Vesk_Behaviour_GS2Actor::ReadFromChunkStream - unhandled chunk version"));
        // The data is 12 bytes long, so a position of 4 shows that the reader stopped right after
        // the version.
        EXPECT_EQ(xBad.GetPosition(), c.uReadUpTo);
    }
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_TestBytes b;
        // The forced list claims 0x40000000 entries but a single word follows. At 4 bytes each
        // that is 0x100000000 bytes, which wraps to 0 in 32 bits, so a size check done in 32-bit
        // arithmetic would let the count through.
        b.U32(12).U32(3).U32(0).S32(0).U8(0).U8(1).U32(999).U32(999).U32(0).U32(0x40000000u).U32(7);
        const std::vector<u8> au = b.Get();
        Actor* pxBad = NewActor(false);
        Kelto_Chunk_Memory_Stream xBad(static_cast<u32>(au.size()), au.data());
        EXPECT_FALSE(pxBad->ReadFromChunkStream(xBad));
        EXPECT_TRUE(xCapture.Has("Vesk_Behaviour_GS2Actor::ReadFromChunkStream - unhandled chunk version (12)"));
        // The one word present, 7, must not end up in the list: the count is refused before
        // entries are added.
        EXPECT_EQ(pxBad->GetForcedLinks().GetCount(), 0u);
    }
}
} // namespace
