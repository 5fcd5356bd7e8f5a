/*
 * Builds node graph data byte by byte, reads it through the chunk stream and checks the resulting
 * graph, the bytes it writes back and the asserts it raises. The byte builders nest: ports go into
 * nodes and nodes into a graph, which ReadGraph wraps in a chunk before handing it to the reader.
 * WriteGraph returns the written bytes without that wrapping, so they compare directly with a
 * builder's output. The unique ID counter is static and shared by the tests, so checks on it are
 * relative or lower bounds, not fixed values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/nodegraph/kelto_nodegraph.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
const u32 DEFAULT_NODE = 0xE6007BC3u;

// Holds only the link's own ID and its target node handle. The source node and port come from the
// arguments of PortBytes, so a link cannot disagree with the port that holds it.
struct LinkSpec
{
    s32 iID;
    s32 iTo;
};

// A port record with links from node iFrom.
Kelto_TestBytes PortBytes(u32 uPortID, s32 iFrom, const std::vector<LinkSpec>& axLinks, u32 uVersion = 1,
                          const char* szLabel = nullptr)
{
    Kelto_TestBytes x;
    x.U32(uVersion).U32(uPortID).U8(0).U32(static_cast<u32>(axLinks.size()));
    for (const LinkSpec& xLink : axLinks)
    {
        // For link {2000, 1064} on port 1 of node 1000 this gives 0, 2000, 1000, 1, 1064, 0.
        x.U32(0).S32(xLink.iID).S32(iFrom).U32(uPortID).S32(xLink.iTo).U32(0);
        // The null string marker is also what the writer emits, so a port built without a label
        // can serve as expected output.
        if (szLabel)
            x.String(szLabel);
        else
            x.U32(KELTO_CHUNK_NULL_STRING);
        x.U8(0).F32(0).F32(0).F32(0).F32(0).U32(0);
    }
    x.U32(KELTO_CHUNK_NULL_STRING).S32(-1);
    return x;
}

// A node record (base part) with its type hash in front.
Kelto_TestBytes NodeBytes(s32 iHandle, const std::vector<Kelto_TestBytes>& axOutputs = {}, u32 uVersion = 2,
                          u32 uType = DEFAULT_NODE)
{
    Kelto_TestBytes x;
    x.U32(uType).U32(uVersion).S32(iHandle).U32(0).U32(static_cast<u32>(axOutputs.size()));
    for (const Kelto_TestBytes& xPort : axOutputs)
        x.Bytes(xPort.Get());
    // Only version 1 carries these 20 extra bytes, between the ports and the four floats. The
    // reader has to skip exactly that many, or the floats and the following record shift.
    if (uVersion == 1)
        x.Bytes(std::vector<u8>(20, 0xEE));
    x.F32(0).F32(0).F32(0).F32(0);
    return x;
}

// Annotations are given by ID alone. Their floats and text are fixed non-neutral values, so a
// round trip shows whether they were kept or dropped. The display byte exists only in version 1,
// and uDisplay is ignored for other versions.
Kelto_TestBytes GraphBytes(const std::vector<Kelto_TestBytes>& axNodes, const std::vector<s32>& aiAnnotations = {},
                           u32 uVersion = 1, u8 uDisplay = 0)
{
    Kelto_TestBytes x;
    x.U32(uVersion).U32(static_cast<u32>(axNodes.size()));
    for (const Kelto_TestBytes& xNode : axNodes)
        x.Bytes(xNode.Get());
    x.U32(static_cast<u32>(aiAnnotations.size()));
    for (s32 iID : aiAnnotations)
        x.U32(0).S32(iID).F32(1).F32(2).F32(3).F32(4).String("note").U32(0);
    if (uVersion == 1)
        x.U8(uDisplay);
    return x;
}

// Stays false if the callback never runs, so a true result means the reader was reached and
// accepted the data.
bool ReadGraph(Kelto_NodeGraph& rxGraph, const Kelto_TestBytes& xBytes)
{
    bool bRead = false;
    Kelto_TestReadChunk(xBytes.AsChunk(KELTO_CHUNK_ID('N', 'G', 'R', 'F'), 1, 0),
                        [&](Kelto_Chunk_Stream& s, u32*) { bRead = rxGraph.ReadFromChunkStream(s); });
    return bRead;
}

std::vector<u8> WriteGraph(const Kelto_NodeGraph& xGraph)
{
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xGraph.WriteToChunkStream(s); });
}
} // namespace

TEST(NodeGraph, EmptyGraphRoundTrip)
{
    Kelto_NodeGraph xGraph;
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(ReadGraph(xGraph, GraphBytes({})));
    // 4 bytes version, 4 node count, 4 annotation count and 1 display byte make 13.
    EXPECT_EQ(13u, WriteGraph(xGraph).size());
    EXPECT_EQ(GraphBytes({}).Get(), WriteGraph(xGraph));
    EXPECT_EQ(0u, xAsserts.Count());
}

TEST(NodeGraph, NodesLinksAndAnnotationsReadAndWriteBack)
{
    // 1000 -> 1064 -> 1024; read in that order, written in bucket order:
    // 1024 (bucket 0), then bucket 40 newest first: 1064, 1000.
    const Kelto_TestBytes xA = NodeBytes(1000, {PortBytes(1, 1000, {{2000, 1064}}, 1, "label")});
    const Kelto_TestBytes xB = NodeBytes(1064, {PortBytes(1, 1064, {{2001, 1024}})});
    const Kelto_TestBytes xC = NodeBytes(1024);
    Kelto_NodeGraph xGraph;
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(ReadGraph(xGraph, GraphBytes({xA, xB, xC}, {3000})));
    EXPECT_EQ(0u, xAsserts.Count()) << xAsserts.Text();
    ASSERT_EQ(3u, xGraph.GetNodes().GetSize());
    ASSERT_EQ(1u, xGraph.GetAnnotations().GetSize());
    Kelto_NodeGraph_Node* pxA = xGraph.GetNode(1000);
    ASSERT_NE(nullptr, pxA);
    EXPECT_EQ(&xGraph, pxA->GetOwnerGraph());
    // Node 1000 has a single link, on an output port, so the iterator finds it with true and
    // starts out invalid with false.
    Kelto_NodeGraph_LinkIterator xIt(*pxA, true);
    ASSERT_TRUE(xIt.IsValid());
    EXPECT_EQ(1064, xIt.GetLink()->m_iToNodeHandle);
    xIt.Next();
    EXPECT_TRUE(xIt.IsInvalid());
    EXPECT_TRUE(Kelto_NodeGraph_LinkIterator(*pxA, false).IsInvalid());

    // Labels and annotation texts are dropped, display data neutral.
    const Kelto_TestBytes xExpectedA = NodeBytes(1000, {PortBytes(1, 1000, {{2000, 1064}})});
    Kelto_TestBytes xExpected;
    // Handles 1000 and 1064 share a bucket, and the one read last comes out first. A change to the
    // bucket count or to where nodes are inserted changes this expected order.
    xExpected.U32(1).U32(3).Bytes(xC.Get()).Bytes(xB.Get()).Bytes(xExpectedA.Get()).U32(1);
    xExpected.U32(0).S32(3000).F32(0).F32(0).F32(0).F32(0).U32(KELTO_CHUNK_NULL_STRING).U32(0).U8(0);
    EXPECT_EQ(xExpected.Get(), WriteGraph(xGraph));

    // IDs read push the counter above them.
    EXPECT_GT(Kelto_NodeGraph::GetNextUniqueID(), 3000);
    EXPECT_FALSE(xGraph.RemoveNode(77));
    EXPECT_TRUE(xGraph.RemoveNode(1064));
    // Removing a node does not clean up links in other nodes, so a link's target handle can
    // resolve to null and has to be checked after lookup.
    EXPECT_EQ(nullptr, xGraph.GetNode(1064));
    // The link that names it stays.
    EXPECT_EQ(1064, Kelto_NodeGraph_LinkIterator(*pxA, true).GetLink()->m_iToNodeHandle);
}

TEST(NodeGraph, NodeVersionsAndDuplicates)
{
    struct Case
    {
        u32 uVersion;
        bool bResult;
    };
    for (const Case& rxCase : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}})
    {
        // A new graph for each version matters because the handles repeat: nodes left from an
        // earlier pass would satisfy the lookups below.
        Kelto_NodeGraph xGraph;
        // A second node follows, so a wrong skip would misread it.
        EXPECT_EQ(rxCase.bResult, ReadGraph(xGraph, GraphBytes({NodeBytes(1100, {}, rxCase.uVersion), NodeBytes(1101)})))
            << rxCase.uVersion;
        if (rxCase.bResult)
        {
            EXPECT_NE(nullptr, xGraph.GetNode(1100));
            EXPECT_NE(nullptr, xGraph.GetNode(1101));
        }
    }
    // Two nodes with one handle: the first stays.
    Kelto_NodeGraph xGraph;
    // A duplicate handle does not fail the read. The first node has one output port and the second
    // none, so the port count of 1 tells which was kept.
    ASSERT_TRUE(ReadGraph(xGraph, GraphBytes({NodeBytes(1200, {PortBytes(4, 1200, {})}), NodeBytes(1200)})));
    EXPECT_EQ(1u, xGraph.GetNodes().GetSize());
    EXPECT_EQ(1u, xGraph.GetNode(1200)->GetOutputPorts().GetSize());
}

TEST(NodeGraph, FailuresAndReports)
{
    struct Case
    {
        const char* szName;
        Kelto_TestBytes xBytes;
        bool bResult;
        // Null means that no assert at all may be raised; otherwise the text must appear among the
        // captured reports. The result is checked separately, since a report can accompany a
        // successful read.
        const char* szReport;
    };
    Kelto_TestBytes xHugeCount;
    // Announces 268435456 nodes, and the data ends right after the count.
    xHugeCount.U32(1).U32(0x10000000u);
    const Case axCases[] = {
        {"graph version 2", GraphBytes({}, {}, 2), false, nullptr},
        {"graph version 0", GraphBytes({}, {}, 0), true, "Loading a nodegraph in non tools build?"},
        {"display settings", GraphBytes({}, {}, 1, 1), true,
         "Did not expect to be loading display settings from a nodegraph in non-tools builds \t\t\t\t\t\t\t\t\t\t\t(has "
         "display data been exported by accident?)"},
        {"unknown node type", GraphBytes({NodeBytes(1300, {}, 2, 0x12345678u)}), false, nullptr},
        {"port version 0", GraphBytes({NodeBytes(1301, {PortBytes(1, 1301, {}, 0)})}), false,
         "This chunk version (0) is no longer supported outside tools"},
        {"port version 2", GraphBytes({NodeBytes(1302, {PortBytes(1, 1302, {}, 2)})}), false,
         "Unknown chunk version (2), max version recognised is 1"},
        {"node count beyond the data", xHugeCount, false, "does not fit the data left"},
    };
    for (const Case& rxCase : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_NodeGraph xGraph;
        EXPECT_EQ(rxCase.bResult, ReadGraph(xGraph, rxCase.xBytes)) << rxCase.szName;
        if (rxCase.szReport)
        {
            EXPECT_TRUE(xAsserts.Has(rxCase.szReport)) << rxCase.szName << "\n" << xAsserts.Text();
        }
        else
        {
            EXPECT_EQ(0u, xAsserts.Count()) << rxCase.szName << "\n" << xAsserts.Text();
        }
    }
}

TEST(NodeGraph, UniqueIDsAndFactory)
{
    // Raising to a low value must not pull the counter below the first unique ID.
    Kelto_NodeGraph::RaiseUniqueID(5);
    const s32 iNext = Kelto_NodeGraph::GetNextUniqueID();
    EXPECT_GE(iNext, Kelto_NodeGraph::iFIRST_UNIQUE_ID);
    // With iNext at 5000, the counter is raised to 5500, the next ID is 5501 and AddNode then
    // takes 5502. Adding a node therefore uses exactly one ID from the same counter.
    Kelto_NodeGraph::RaiseUniqueID(iNext + 500);
    EXPECT_EQ(iNext + 501, Kelto_NodeGraph::GetNextUniqueID());

    Kelto_NodeGraph xGraph;
    const s32 iHandle = xGraph.AddNode(DEFAULT_NODE);
    EXPECT_EQ(iNext + 502, iHandle);
    ASSERT_NE(nullptr, xGraph.GetNode(iHandle));
    EXPECT_EQ(&xGraph, xGraph.GetNode(iHandle)->GetOwnerGraph());
    EXPECT_EQ(KELTO_INVALID_HANDLE, xGraph.AddNode(0x81217164u));

    Kelto_NodeGraph_NodeFactory xFactory;
    EXPECT_EQ(1u, xFactory.GetRegisteredNodeTypes().GetSize());
    EXPECT_FALSE(xFactory.UnregisterNodeType(0x1234u));
    EXPECT_TRUE(xFactory.UnregisterNodeType(DEFAULT_NODE));
    // Creation does not consult the list.
    Kelto_NodeGraph_Node* pxNode = xFactory.Create(DEFAULT_NODE);
    EXPECT_NE(nullptr, pxNode);
    // This node was never added to a graph, so the caller of Create has to delete it.
    delete pxNode;
}
