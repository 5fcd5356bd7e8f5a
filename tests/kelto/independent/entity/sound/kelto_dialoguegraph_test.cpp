/*
 * Drives a dialogue graph entity through its chunk and through messages, and checks what becomes
 * of the flow graph it holds. The graph is obtained through the installed dialogue system, so the
 * double has to be in place before an entity is created, except where a test wants an entity
 * without a graph. GraphChunk() is both the input that sets an entity up and the output expected
 * back from it. Tests that need a graph to keep running put a long pause between start and end,
 * because the default graph finishes by itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_flowgraph_nodes.h"
#include "kelto/independent/entity/sound/kelto_serverentity_dialoguegraph.h"
#include "tests/kelto/independent/entity/sound/kelto_sound_test_support.h"

using namespace kelto_sound_test;

namespace
{
typedef Kelto_ServerEntity_DialogueGraph Graph;
const u32 GRAPH = 6660;

// The version sits between the entity part and the graph. The entity accepts version 0, while
// version 1 makes it refuse the chunk and keep the graph it has.
std::vector<u8> GraphChunk(bool bActive, s32 iVersion = 0)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << (s32)4;
        ServerEntityPart(x, bActive, false);
        x << iVersion;
        Kelto_FlowGraph xGraph;
        xGraph.WriteToChunkStream(x);
    });
}

class DialogueGraphTest : public SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // Make() depends on this: an entity created with no dialogue system installed has a null
        // flow graph.
        Kelto_DialogueEntity_DialogueSystem::Install(&m_xDialogue);
    }
    Graph* Make(bool bActive = true, u32 uGuid = GRAPH)
    {
        Graph* px = static_cast<Graph*>(Graph::Create(uGuid));
        Read(*px, GraphChunk(bActive));
        px->PostLoadInitialise();
        return px;
    }
    // Start -> a pause node that waits far longer than any test -> end.
    static Kelto_FlowGraph_PauseNode* GiveWaitingGraph(Graph& xGraph)
    {
        Kelto_FlowGraph* pxGraph = xGraph.GetFlowGraph();
        auto* pxPause =
            static_cast<Kelto_FlowGraph_PauseNode*>(pxGraph->GetNode(pxGraph->CreateNode(KELTO_FLOWGRAPH_NODE_PAUSE)));
        pxPause->m_fDuration = 1000.0f;
        // Handles 0 and 1 are the start and end nodes of a default graph. The direct link 0 -> 1
        // has to be removed, or the start would still lead to the end alongside the pause.
        pxGraph->GetNode(0)->RemoveOutput(1);
        pxGraph->GetNode(0)->AddOutput(pxPause);
        pxPause->AddOutput(1);
        return pxPause;
    }
    DialogueDouble m_xDialogue;
};
} // namespace

TEST_F(DialogueGraphTest, TriggerStartsPauseHaltsAndTheNextTriggerResumes)
{
    Graph* px = Make();
    ASSERT_NE(px->GetFlowGraph(), nullptr);
    EXPECT_EQ(px->GetFlowGraph()->GetOwnerGUID(), GRAPH);
    Kelto_FlowGraph_PauseNode* pxPause = GiveWaitingGraph(*px);

    // A pause to a graph that is not running is still handled.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_FLOWGRAPH_PAUSE));
    EXPECT_FALSE(px->GetFlowGraph()->IsPaused());

    Kelto_TestAssertCapture xAsserts;
    Deliver(px, KELTO_MSG_TRIGGER);
    Pass();
    EXPECT_TRUE(px->IsRunning());
    EXPECT_TRUE(pxPause->IsActivated());
    EXPECT_TRUE(Deliver(px, KELTO_MSG_FLOWGRAPH_PAUSE));
    EXPECT_TRUE(px->GetFlowGraph()->IsPaused());
    // There is no Pass() before the checks, so the resume has to happen while the message is being
    // handled. The pause node staying activated shows that the graph carried on from where it was.
    Deliver(px, KELTO_MSG_TRIGGER);
    EXPECT_FALSE(px->GetFlowGraph()->IsPaused());
    EXPECT_TRUE(pxPause->IsActivated());
    EXPECT_FALSE(xAsserts.Has("already executing")) << "resumed, not started again";

    Deliver(px, KELTO_MSG_UNTRIGGER);
    EXPECT_FALSE(px->IsRunning());
}

TEST_F(DialogueGraphTest, UntriggerOfAFinishedGraphAndMessagesToAnInactiveEntityDoNothing)
{
    // Start leads straight to the end: a trigger runs it to its finish.
    Graph* px = Make();
    Deliver(px, KELTO_MSG_TRIGGER);
    Pass();
    EXPECT_FALSE(px->IsRunning());
    Kelto_TestAssertCapture xAsserts;
    Deliver(px, KELTO_MSG_UNTRIGGER);
    EXPECT_FALSE(px->IsRunning());
    EXPECT_EQ(xAsserts.Count(), 0u);

    Graph* pxInactive = Make(false, GRAPH + 1);
    // Deactivating leaves a running graph alone, and the untrigger that follows is ignored. Only a
    // graph that cannot finish by itself can show this, hence the waiting one.
    GiveWaitingGraph(*pxInactive);
    Deliver(pxInactive, KELTO_MSG_TRIGGER);
    EXPECT_FALSE(pxInactive->IsRunning());
    Deliver(pxInactive, KELTO_MSG_ACTIVATE);
    Deliver(pxInactive, KELTO_MSG_TRIGGER);
    EXPECT_TRUE(pxInactive->IsRunning());
    Deliver(pxInactive, KELTO_MSG_DEACTIVATE);
    Deliver(pxInactive, KELTO_MSG_UNTRIGGER);
    EXPECT_TRUE(pxInactive->IsRunning()) << "untrigger while inactive";
}

TEST_F(DialogueGraphTest, AMessageANodeTakesNeverReachesTheActivatable)
{
    Graph* px = Make();
    // The cast holds because the installed double's CreateFlowGraph() makes TestGraph objects.
    // Destruct is chosen because its effect is easy to see: had the entity acted on it too, it
    // would be marked for destruction.
    TakingNode* pxNode = static_cast<TestGraph*>(px->GetFlowGraph())->AddTakingNode(KELTO_MSG_DESTRUCT);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_DESTRUCT));
    EXPECT_EQ(pxNode->m_uTaken, 1u);
    EXPECT_FALSE(px->IsMarkedForDestruction());
    EXPECT_TRUE(px->IsActive());
}

TEST_F(DialogueGraphTest, TheGraphIsSavedWithTheEntityAndAMissingOneIsWrittenAsADefaultGraph)
{
    Graph* px = Make();
    Kelto_Any_Type xValue;
    EXPECT_TRUE(px->GetProperty(Kelto_Entity::PROPERTY_BLACKBOARD, xValue, Kelto_Any_Type()));
    EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); }), GraphChunk(true));

    // A newer version is refused and the graph stays.
    Kelto_TestAssertCapture xAsserts;
    // Comparing the pointer, not just testing for null, shows that the refused read did not
    // replace the graph with a new one.
    Kelto_FlowGraph* pxBefore = px->GetFlowGraph();
    Read(*px, GraphChunk(true, 1));
    EXPECT_TRUE(xAsserts.Has("Read wrong chunk version from dialogue graph entity"));
    EXPECT_EQ(px->GetFlowGraph(), pxBefore);

    // Made while there was no dialogue system: no graph, no blackboard, and the chunk ends
    // after its version.
    Kelto_DialogueEntity_DialogueSystem::Install(nullptr);
    // Only created, never read or initialised from a chunk, so the missing graph comes from
    // creation alone.
    Graph* pxBare = static_cast<Graph*>(Graph::Create(GRAPH + 1));
    EXPECT_EQ(pxBare->GetFlowGraph(), nullptr);
    EXPECT_FALSE(pxBare->GetProperty(Kelto_Entity::PROPERTY_BLACKBOARD, xValue, Kelto_Any_Type()));
    Deliver(pxBare, KELTO_MSG_TRIGGER);
    EXPECT_FALSE(pxBare->IsRunning());
    const std::vector<u8> aucBare = Bytes([&](Kelto_Chunk_Stream& x) { pxBare->WriteToChunkStream(x); });

    // Once there is a dialogue system a graph-less entity writes a default graph after its
    // version, which a reader reads whole.
    Kelto_DialogueEntity_DialogueSystem::Install(&m_xDialogue);
    const std::vector<u8> aucDefault = Bytes([&](Kelto_Chunk_Stream& x) { pxBare->WriteToChunkStream(x); });
    EXPECT_TRUE(xAsserts.Has("No flowgraph in dialogue graph entity"));
    // The wanted bytes are built from two separate writes: the chunk that ended after its version,
    // followed by a default graph written by itself.
    std::vector<u8> aucWant = aucBare;
    const std::vector<u8> aucGraph = Bytes([](Kelto_Chunk_Stream& x) { Kelto_FlowGraph().WriteToChunkStream(x); });
    aucWant.insert(aucWant.end(), aucGraph.begin(), aucGraph.end());
    EXPECT_EQ(aucDefault, aucWant);
    Graph* pxRead = static_cast<Graph*>(Graph::Create(GRAPH + 2));
    // The stream is opened here instead of through Read() so that its final position can be
    // checked: stopping short of the size would mean part of the graph was left unread.
    Kelto_Chunk_Memory_Stream xStream((u32)aucDefault.size(), (const void*)aucDefault.data());
    pxRead->ReadFromChunkStream(xStream);
    EXPECT_EQ(xStream.GetPosition(), (u32)aucDefault.size());
    ASSERT_NE(pxRead->GetFlowGraph(), nullptr);
    // The bytes were written by entity GRAPH + 1, yet the owner is the entity that read them.
    EXPECT_EQ(pxRead->GetFlowGraph()->GetOwnerGUID(), GRAPH + 2);
}
