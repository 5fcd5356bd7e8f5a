/*
 * Runs a dialogue flow graph and checks the messages it sends against the results it gets back.
 * AddLine makes play-line nodes and Chain wires them between start and end. After Start, an Update
 * sends message 209 for the active node; Notify brings the line's result in as message 175, and a
 * further Update shows what the graph made of it. Synced time stands still unless a test moves it,
 * which is what lets the retry delay be checked. The last test feeds hand-built streams to the
 * readers of the graph and the node.
 */
#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/sound/kelto_dialogue_flowgraph.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "tests/kelto/independent/entity/sound/kelto_sound_test_support.h"

namespace
{
using namespace kelto_sound_test;

const u32 GRAPH_OWNER = 11930;

class DialogueFlowGraphTest : public SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        bool bExisted = false;
        for (const char* sz : {"FlowLineA", "FlowLineB"})
            Kelto_Dialogue_Data::CreateLine(sz, &bExisted);
        m_xGraph.SetOwnerGUID(GRAPH_OWNER);
        // Puts synced time at a known 100 s; the retry test counts its times from here.
        Synced(100.0f);
    }
    void TearDown() override
    {
        // The server's own client plays the lines it sends.
        Kelto_Dialogue_System::StopAll(true);
        // The records go after StopAll, so that no line is still active when its data is cleared.
        Kelto_Dialogue_Data::ClearAll();
        SoundFixture::TearDown();
    }
    static void Synced(f32 fTime) { Kelto_Timers::UpdateSyncedTime(fTime, 0.0f, true); }
    // Start -> A -> B -> end, or start -> A -> end.
    Kelto_Dialogue_PlayLineNode* AddLine(const char* szLine)
    {
        // The downcast holds because the node was created with the play-line type on this very
        // call.
        auto* px = static_cast<Kelto_Dialogue_PlayLineNode*>(
            m_xGraph.GetNode(m_xGraph.CreateNode(KELTO_FLOWGRAPH_NODE_DIALOGUE_PLAYLINE)));
        px->m_uLineHash = Kelto_GetHashID(szLine);
        return px;
    }
    void Chain(const std::vector<Kelto_FlowGraph_Node*>& apx)
    {
        // Node 0 is the start and handle 1 the end. Their direct link is taken out first, or the
        // graph could reach its end without passing through the chain. The list must not be empty,
        // since front() and back() are used unchecked.
        m_xGraph.GetNode(0)->RemoveOutput(1);
        m_xGraph.GetNode(0)->AddOutput(apx.front());
        for (u32 u = 0; u + 1 < apx.size(); ++u)
            apx[u]->AddOutput(apx[u + 1]);
        apx.back()->AddOutput(1);
    }
    void Notify(s32 iNode, s32 iResult)
    {
        // The payload of 175 is two words, the node's handle and then the result, hence the size
        // of 8. The message stays with the caller, which frees it after the graph has handled it.
        const std::vector<u8> auc = Words({(u32)iNode, (u32)iResult});
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(175, 8, 0, auc.data());
        m_xGraph.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    Kelto_Dialogue_FlowGraph m_xGraph;
};

TEST_F(DialogueFlowGraphTest, ALineIsSentWithItsSettingsAndARefusalIsRetriedATenthLater)
{
    Kelto_Dialogue_PlayLineNode* pxA = AddLine("FlowLineA");
    Chain({pxA});
    // The line is given no character of its own, so the entry for key 0 supplies the speaker
    // expected at byte 4 of the message.
    m_xGraph.m_xCharacterMap = {{0u, 11931u}};
    m_xGraph.m_ucPriority = 70;
    m_xGraph.Start();
    m_xGraph.Update();
    // Sent hands over what has gone out since the last call and drops it, so each later look
    // counts new messages alone.
    std::vector<SentMessage> ax = Sent(209);
    ASSERT_EQ(ax.size(), 1u);
    ASSERT_EQ(ax[0].aucData.size(), 20u);
    EXPECT_EQ(U32At(ax[0].aucData, 0), Kelto_GetHashID("FlowLineA"));
    EXPECT_EQ(U32At(ax[0].aucData, 4), 11931u);
    EXPECT_EQ(ax[0].aucData[8], 70);
    EXPECT_EQ(U32At(ax[0].aucData, 12), Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH);
    EXPECT_EQ((s32)U32At(ax[0].aucData, 16), pxA->GetHandle());
    EXPECT_EQ(ax[0].uFrom, GRAPH_OWNER);

    // Round 0 is refused at 100.0: the update at 100.05 is too early and the one at 100.2 sends
    // again. Round 1 is refused at 100.2 and looks at 100.25 and 100.4, which shows that a retry
    // can itself be refused and retried.
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        Notify(pxA->GetHandle(), KELTO_DIALOGUE_RESULT_REFUSED);
        Synced(100.05f + 0.2f * (f32)iRound);
        m_xGraph.Update();
        EXPECT_TRUE(Sent(209).empty());
        Synced(100.2f + 0.2f * (f32)iRound);
        m_xGraph.Update();
        EXPECT_EQ(Sent(209).size(), 1u) << iRound;
    }
    Notify(pxA->GetHandle(), KELTO_DIALOGUE_RESULT_FINISHED);
    m_xGraph.Update();
    EXPECT_TRUE(m_xGraph.IsFinished());
    EXPECT_TRUE(Sent(210).empty()) << "a finished line is not stopped";
}

TEST_F(DialogueFlowGraphTest, ResultsApplyTheGraphsActions)
{
    const struct
    {
        // The first two columns are the graph's action settings and the third is the result
        // reported for line A. In these rows action 2 moves on to B and action 0 starts A again; a
        // failed line moves on, and the unknown result 7 causes no message at all.
        s32 iRefused, iInterrupted, iResult;
        bool bPassesOn, bRestarts;
    } axCases[] = {
        {2, 2, KELTO_DIALOGUE_RESULT_REFUSED, true, false},
        {1, 2, KELTO_DIALOGUE_RESULT_INTERRUPTED, true, false},
        {1, 0, KELTO_DIALOGUE_RESULT_INTERRUPTED, false, true},
        {1, 2, KELTO_DIALOGUE_RESULT_FAILED, true, false},
        {1, 2, 7, false, false},
    };
    for (const auto& x : axCases)
    {
        // The reset drops the nodes of the row before. The actions are set after it, so that the
        // row's own values are in force.
        m_xGraph.Reset();
        m_xGraph.m_iActionWhenRefused = x.iRefused;
        m_xGraph.m_iActionWhenInterrupted = x.iInterrupted;
        Kelto_Dialogue_PlayLineNode* pxA = AddLine("FlowLineA");
        Kelto_Dialogue_PlayLineNode* pxB = AddLine("FlowLineB");
        Chain({pxA, pxB});
        m_xGraph.Start();
        m_xGraph.Update();
        // Takes A's first message off, so that a later 209 for A can only be a restart.
        Sent(209);
        Notify(pxA->GetHandle(), x.iResult);
        m_xGraph.Update();
        m_xGraph.Update();
        const std::vector<SentMessage> ax = Sent(209);
        // B counts as reached if the last message names it. Messages without B at the end mean
        // that A was sent again, and no message means neither, as with result 7.
        const bool bBSent = !ax.empty() && U32At(ax.back().aucData, 0) == Kelto_GetHashID("FlowLineB");
        EXPECT_EQ(bBSent, x.bPassesOn) << x.iResult << " " << x.iInterrupted;
        EXPECT_EQ(!ax.empty() && !bBSent, x.bRestarts) << x.iResult << " " << x.iInterrupted;
        m_xGraph.Stop();
        // Any stop message from this row is taken off before the next one.
        Sent(210);
    }
}

TEST_F(DialogueFlowGraphTest, ANotificationForAnotherNodeIsLeftAndAnInactiveNodeTakesItsOwn)
{
    Kelto_Dialogue_PlayLineNode* pxA = AddLine("FlowLineA");
    Chain({pxA});
    // A handle 1000 above the node's own belongs to some other node. The node is called directly
    // because its return value, whether it took the message, is what is checked.
    const std::vector<u8> auc = Words({(u32)pxA->GetHandle() + 1000u, 0u});
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(175, 8, 0, auc.data());
    EXPECT_FALSE(pxA->HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    const std::vector<u8> aucOwn = Words({(u32)pxA->GetHandle(), 0u});
    pxMessage = Kelto_Network::AllocateMessage(175, 8, 0, aucOwn.data());
    EXPECT_TRUE(pxA->HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_FALSE(pxA->m_bLineDone) << "an inactive node does nothing with its notification";
}

TEST_F(DialogueFlowGraphTest, ChunkVersionsOfGraphAndNode)
{
    // A version 0 graph: empty map, template, then the base graph.
    Kelto_Dialogue_FlowGraph xSource;
    Kelto_Chunk_Memory_Stream xBase(64, true);
    // The qualified call writes the base class's part alone, without the derived graph's fields in
    // front of it.
    static_cast<const Kelto_FlowGraph&>(xSource).Kelto_FlowGraph::WriteToChunkStream(xBase);
    Kelto_Chunk_Memory_Stream xOut(64, true);
    xOut << (s32)0 << 0u << 0u << 0x12345678u;
    xOut.Write(xBase.GetPosition(), xBase.GetBuffer());
    const std::vector<u8> aucGraph(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    Kelto_Chunk_Memory_Stream xStream((u32)aucGraph.size(), static_cast<const void*>(aucGraph.data()));
    Kelto_Dialogue_FlowGraph xRead;
    // 5 differs from the constructor's 100, so a reader that put the default back would be
    // noticed.
    xRead.m_ucPriority = 5;
    ASSERT_TRUE(xRead.ReadFromChunkStream(xStream));
    EXPECT_EQ(xRead.m_uEventTemplateHash, 0x12345678u);
    EXPECT_EQ(xRead.m_ucPriority, 5) << "version 0 leaves the priority as it was";
    EXPECT_EQ(Kelto_Dialogue_FlowGraph().m_ucPriority, 100);
    EXPECT_EQ(xRead.m_iActionWhenRefused, 1);
    EXPECT_EQ(xRead.m_iActionWhenInterrupted, 2);

    // The same bytes serve every version, and the version number decides how many are taken: the
    // hash from 0, the retry state from 1, the template override from 2 and the done flag from 3.
    // Fields beyond the version keep their defaults, and version 4 is refused.
    for (s32 iVersion = 0; iVersion <= 4; ++iVersion)
    {
        Kelto_Dialogue_PlayLineNode xNode;
        Kelto_Chunk_Memory_Stream xNodeOut(64, true);
        xNode.Kelto_FlowGraph_Node::WriteToChunkStream(xNodeOut);
        xNodeOut << iVersion << 0xABCDu << true << false << 2.5f << 0x77u << true << 0u << 0u;
        const std::vector<u8> aucNode(xNodeOut.GetBuffer(), xNodeOut.GetBuffer() + xNodeOut.GetPosition());
        Kelto_Chunk_Memory_Stream xNodeStream((u32)aucNode.size(), static_cast<const void*>(aucNode.data()));
        Kelto_TestAssertCapture xAsserts;
        Kelto_Dialogue_PlayLineNode xReadNode;
        EXPECT_EQ(xReadNode.ReadFromChunkStream(xNodeStream), iVersion <= 3) << iVersion;
        if (iVersion <= 3)
        {
            EXPECT_EQ(xReadNode.m_uLineHash, 0xABCDu);
            EXPECT_EQ(xReadNode.m_bWaitingToRetry, iVersion >= 1);
            EXPECT_EQ(xReadNode.m_uTemplateOverride, iVersion >= 2 ? 0x77u : 0u);
            EXPECT_EQ(xReadNode.m_bLineDone, iVersion >= 3);
        }
    }
}
} // namespace
