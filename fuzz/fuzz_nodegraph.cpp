// Reads arbitrary bytes as a stored node graph: the first byte chooses a plain
// node graph (default factory) or a node-graph flow graph (every flow-graph
// node kind, child graphs, a blackboard). A graph that was read is used: links
// walked, a node removed and added, a flow graph run for a bounded number of
// updates with pausing, a restart and a stop; then it is written back and
// that is read again.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_flowgraph_nodes.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/nodegraph/kelto_fg_nodes.h"
#include "kelto/independent/core/nodegraph/kelto_flowgraph_wip.h"
#include "kelto/independent/core/nodegraph/kelto_nodegraph.h"

namespace
{

constexpr u32 MAX_UPDATES = 24;

std::vector<u8> WriteGraph(const Kelto_NodeGraph& xGraph, u8 ucMode)
{
    std::vector<u8> auc = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xGraph.WriteToChunkStream(s); });
    auc.insert(auc.begin(), ucMode);
    return auc;
}

// Output port uPort of pxFrom to the input port 1 of pxTo.
void Link(Kelto_NodeGraph& xGraph, s32 iFrom, s32 iTo, u32 uPort = 1)
{
    Kelto_NodeGraph_Node* pxFrom = xGraph.GetNode(iFrom);
    if (!pxFrom || !xGraph.GetNode(iTo))
        return;
    Kelto_NodeGraph_Port* const* ppxPort = pxFrom->GetOutputPorts().Find(uPort);
    Kelto_NodeGraph_Port* pxPort = ppxPort ? *ppxPort : nullptr;
    if (!pxPort)
    {
        pxPort = KELTO_NEW Kelto_NodeGraph_Port;
        pxPort->m_uPortID = uPort;
        pxFrom->AddOutputPort(pxPort);
    }
    Kelto_NodeGraph_Link* pxLink = KELTO_NEW Kelto_NodeGraph_Link;
    pxLink->m_iLinkID = Kelto_NodeGraph::GetNextUniqueID();
    pxLink->m_iFromNodeHandle = iFrom;
    pxLink->m_uFromPortID = uPort;
    pxLink->m_iToNodeHandle = iTo;
    pxLink->m_uToPortID = 1;
    pxPort->AddLink(pxLink);
}

void WriteSeeds()
{
    {
        Kelto_NodeGraph xPlain;
        kelto_fuzz::WriteSeed("plain_empty", WriteGraph(xPlain, 0));
        const s32 iA = xPlain.AddNode(Kelto_NodeGraph_Node::uDEFAULT_TYPE_HASH);
        const s32 iB = xPlain.AddNode(Kelto_NodeGraph_Node::uDEFAULT_TYPE_HASH);
        Link(xPlain, iA, iB);
        Link(xPlain, iB, iA, 2);
        kelto_fuzz::WriteSeed("plain_two", WriteGraph(xPlain, 0));
    }
    static const u32 s_auTypes[] = {KELTO_FLOWGRAPH_NODE_WAYPOINT, KELTO_FLOWGRAPH_NODE_PAUSE,
                                    KELTO_FLOWGRAPH_NODE_RANDOM, KELTO_FLOWGRAPH_NODE_SENDMESSAGE,
                                    KELTO_FLOWGRAPH_NODE_BRANCH, KELTO_FLOWGRAPH_NODE_ASSIGN,
                                    KELTO_FLOWGRAPH_NODE_SWITCH, KELTO_FLOWGRAPH_NODE_FLOWGRAPH};
    Kelto_FG_FlowGraph xChain;
    s32 iPrevious = xChain.AddNode(KELTO_FLOWGRAPH_NODE_START);
    xChain.SetStartNodeHandle(iPrevious);
    const s32 iChainEnd = xChain.AddNode(KELTO_FLOWGRAPH_NODE_END);
    xChain.SetEndNodeHandle(iChainEnd);
    for (u32 uType : s_auTypes)
    {
        Kelto_FG_FlowGraph xGraph;
        const s32 iStart = xGraph.AddNode(KELTO_FLOWGRAPH_NODE_START);
        const s32 iEnd = xGraph.AddNode(KELTO_FLOWGRAPH_NODE_END);
        xGraph.SetStartNodeHandle(iStart);
        xGraph.SetEndNodeHandle(iEnd);
        const s32 iNode = xGraph.AddNode(uType);
        Link(xGraph, iStart, iNode);
        Link(xGraph, iNode, iEnd);
        Link(xGraph, iNode, iEnd, 2);
        char acName[32];
        std::snprintf(acName, sizeof(acName), "fg_%08x", uType);
        kelto_fuzz::WriteSeed(acName, WriteGraph(xGraph, 1));

        const s32 iLink = xChain.AddNode(uType);
        Link(xChain, iPrevious, iLink);
        iPrevious = iLink;
    }
    Link(xChain, iPrevious, iChainEnd);
    std::vector<u8> aucChain = WriteGraph(xChain, 1);
    kelto_fuzz::WriteSeed("fg_chain", aucChain);
    aucChain.back() = 1;
    const u32 auBoard[] = {0x11, 1, 0x101, 7};
    aucChain.insert(aucChain.end(), (const u8*)auBoard, (const u8*)auBoard + sizeof(auBoard));
    kelto_fuzz::WriteSeed("fg_chain_board", aucChain);
}

// Nodes are written in the order of the graph's node table, and a table filled by reading
// lists nodes of one bucket in the reverse of the order they came in: a graph read back holds
// the same nodes but writes them in another order. Two readings restore the order, so the
// graph written, read, written, read and written again must give the first bytes back.
template <class TGraph> void CheckRewrite(const TGraph& xGraph)
{
    const std::vector<u8> aucFirst = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xGraph.WriteToChunkStream(s); });
    TGraph xOnce;
    bool bRead = false;
    kelto_fuzz::ReadInChunk(aucFirst.data(), aucFirst.size(),
                            [&](Kelto_Chunk_Stream& s) { bRead = xOnce.ReadFromChunkStream(s); });
    if (!bRead)
        __builtin_trap();
    const std::vector<u8> aucSecond = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xOnce.WriteToChunkStream(s); });
    if (aucSecond.size() != aucFirst.size())
        __builtin_trap();
    TGraph xTwice;
    bRead = false;
    kelto_fuzz::ReadInChunk(aucSecond.data(), aucSecond.size(),
                            [&](Kelto_Chunk_Stream& s) { bRead = xTwice.ReadFromChunkStream(s) && s.GetBytesLeft() == 0; });
    if (!bRead)
        __builtin_trap();
    kelto_fuzz::RequireEqualRewrite(
        aucFirst, [&](Kelto_Chunk_Stream& s) { return TGraph().ReadFromChunkStream(s); },
        [&](Kelto_Chunk_Stream& s) { xTwice.WriteToChunkStream(s); });
}

void UsePlain(Kelto_NodeGraph& xGraph)
{
    s32 iFirst = -1;
    u32 uLinks = 0;
    for (auto it = xGraph.GetNodes().Begin(); it.IsValid(); ++it)
    {
        const Kelto_NodeGraph_Node* pxNode = *it.GetData();
        if (iFirst == -1)
            iFirst = pxNode->GetHandle();
        for (int iSide = 0; iSide < 2; ++iSide)
            for (Kelto_NodeGraph_LinkIterator xLinks(*pxNode, iSide != 0); xLinks.IsValid() && uLinks < 100000;
                 xLinks.Next())
            {
                ++uLinks;
                xGraph.GetNode(xLinks.GetLink()->m_iToNodeHandle);
            }
    }
    CheckRewrite(xGraph);
    if (iFirst != -1)
        xGraph.RemoveNode(iFirst);
    xGraph.AddNode(Kelto_NodeGraph_Node::uDEFAULT_TYPE_HASH);
    CheckRewrite(xGraph);
}

void RunFlowGraph(Kelto_FG_FlowGraph& xGraph, kelto_fuzz::TimeSetup& xTime)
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
    CheckRewrite(xGraph);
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
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    kelto_fuzz::Services xServices;
    kelto_fuzz::TimeSetup xTime;
    const bool bFlowGraph = (pucData[0] & 1) != 0;
    {
        Kelto_NodeGraph xPlain;
        Kelto_FG_FlowGraph xFlow;
        Kelto_NodeGraph& xGraph = bFlowGraph ? xFlow : xPlain;
        bool bRead = false;
        kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { bRead = xGraph.ReadFromChunkStream(s); });
        if (bRead)
        {
            if (bFlowGraph)
                RunFlowGraph(xFlow, xTime);
            else
                UsePlain(xPlain);
        }
    }
    if (xServices.NumBoards() != 0)
        __builtin_trap();
    return 0;
}
