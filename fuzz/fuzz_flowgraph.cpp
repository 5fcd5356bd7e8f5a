// Reads arbitrary bytes as a stored flow graph (nodes of every registered
// kind, annotations, child graphs, a blackboard) and runs a graph that was
// read: a bounded number of updates with game time passing, pausing, a
// restart and a stop; then writes it back and reads that again.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/kelto_flowgraph_nodes.h"

namespace
{

constexpr u32 MAX_UPDATES = 24;

std::vector<u8> WriteGraph(const Kelto_FlowGraph& xGraph)
{
    return kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xGraph.WriteToChunkStream(s); });
}

void WriteSeeds()
{
    static const u32 s_auTypes[] = {KELTO_FLOWGRAPH_NODE_WAYPOINT, KELTO_FLOWGRAPH_NODE_PAUSE,
                                    KELTO_FLOWGRAPH_NODE_RANDOM, KELTO_FLOWGRAPH_NODE_SENDMESSAGE,
                                    KELTO_FLOWGRAPH_NODE_BRANCH, KELTO_FLOWGRAPH_NODE_ASSIGN,
                                    KELTO_FLOWGRAPH_NODE_SWITCH, KELTO_FLOWGRAPH_NODE_FLOWGRAPH};
    // An empty graph, one node of each kind between start and end, and all of them in a chain.
    {
        Kelto_FlowGraph xGraph;
        kelto_fuzz::WriteSeed("empty", WriteGraph(xGraph));
    }
    Kelto_FlowGraph xChain;
    Kelto_FlowGraph_Node* pxPrevious = xChain.GetNode(Kelto_FlowGraph_Node::START_NODE_HANDLE);
    pxPrevious->RemoveOutput(Kelto_FlowGraph_Node::END_NODE_HANDLE);
    for (u32 uType : s_auTypes)
    {
        Kelto_FlowGraph xGraph;
        Kelto_FlowGraph_Node* pxStart = xGraph.GetNode(Kelto_FlowGraph_Node::START_NODE_HANDLE);
        Kelto_FlowGraph_Node* pxNode = xGraph.GetNode(xGraph.CreateNode(uType));
        if (!pxStart || !pxNode)
            continue;
        pxStart->RemoveOutput(Kelto_FlowGraph_Node::END_NODE_HANDLE);
        pxStart->AddOutput(pxNode);
        pxNode->AddOutput(Kelto_FlowGraph_Node::END_NODE_HANDLE);
        char acName[32];
        std::snprintf(acName, sizeof(acName), "node_%08x", uType);
        kelto_fuzz::WriteSeed(acName, WriteGraph(xGraph));

        Kelto_FlowGraph_Node* pxLink = xChain.GetNode(xChain.CreateNode(uType));
        pxPrevious->AddOutput(pxLink);
        pxPrevious = pxLink;
    }
    pxPrevious->AddOutput(Kelto_FlowGraph_Node::END_NODE_HANDLE);
    std::vector<u8> aucChain = WriteGraph(xChain);
    kelto_fuzz::WriteSeed("chain", aucChain);
    // The same with a blackboard holding one variable.
    aucChain.back() = 1;
    const u32 auBoard[] = {0x11, 1, 0x101, 7};
    aucChain.insert(aucChain.end(), (const u8*)auBoard, (const u8*)auBoard + sizeof(auBoard));
    kelto_fuzz::WriteSeed("chain_board", aucChain);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kelto_Assert_IgnoreAll(true);
    if (kelto_fuzz::WantSeeds())
    {
        kelto_fuzz::Services xServices;
        WriteSeeds();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    kelto_fuzz::Services xServices;
    kelto_fuzz::TimeSetup xTime;
    bool bRead = false;
    {
        Kelto_FlowGraph xGraph;
        kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bRead = xGraph.ReadFromChunkStream(s); });
        if (bRead)
        {
            xGraph.SetOwnerGUID(5);
            xGraph.Start();
            for (u32 u = 0; u < MAX_UPDATES && xGraph.IsRunning(); ++u)
            {
                xTime.Tick();
                xGraph.Update();
                if (u == 3)
                    xGraph.Pause();
                if (u == 5)
                    xGraph.Resume();
                if (u == 9)
                    xGraph.Restart();
            }
            xGraph.IsFinished();
            xGraph.Stop();

            const std::vector<u8> aucWritten = WriteGraph(xGraph);
            Kelto_FlowGraph xReread;
            kelto_fuzz::RequireEqualRewrite(
                aucWritten, [&](Kelto_Chunk_Stream& s) { return xReread.ReadFromChunkStream(s); },
                [&](Kelto_Chunk_Stream& s) { xReread.WriteToChunkStream(s); });
        }
    }
    // Every blackboard a graph made is gone with the graph.
    if (xServices.NumBoards() != 0)
        __builtin_trap();
    return 0;
}
