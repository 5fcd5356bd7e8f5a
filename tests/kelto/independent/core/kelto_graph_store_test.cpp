/*
 * Builds serialized graph stores byte by byte and checks what the store's reader makes of them:
 * which curves it keeps, how far it reads and what it reports. The tests write a curve count and
 * then one record per curve (hash, kind, layout word, sizes, samples), pass the bytes through a
 * shared helper that wraps them in a memory stream, and query the store by hash. Refusals are
 * checked by capturing assert messages as well as by return value. The last test reaches the
 * curves through the blueprint system's static interface, which must be reset before loading and
 * shut down afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_graph_store.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
// Reads straight from the buffer held by b, so b must stay alive and unchanged during the call.
// The position is written whether or not the read succeeds.
bool ReadGraphStore(Kelto_GraphStore& xStore, const Kelto_TestBytes& b, u32* puPosition = nullptr)
{
    Kelto_Chunk_Memory_Stream xStream(b.Size(), static_cast<const void*>(b.Get().data()));
    const bool bOk = xStore.ReadFromChunkStream(xStream);
    if (puPosition)
        *puPosition = xStream.GetPosition();
    return bOk;
}

Kelto_TestBytes& Floats(Kelto_TestBytes& b, std::vector<f32> af)
{
    for (f32 f : af)
        b.F32(f);
    return b;
}
} // namespace

TEST(GraphStore, CurvesOfEveryKindAndLayoutAreRead)
{
    Kelto_TestBytes b;
    b.U32(4);
    // Current form: flags with the samples bit, three float samples.
    b.U32(0x10).S32(1).U32(10002).U32(1).U32(3);
    Floats(b, {0.0f, 0.5f, 2.0f});
    // Oldest form: the first word is the key-point count (2 of 12 bytes each).
    b.U32(0x20).S32(2).U32(2).Raw(std::vector<u8>(24, 0xEE).data(), 24).U32(2);
    Floats(b, {1, 2, 3, 4});
    // 10001: a key-point count and 12 extra bytes are skipped.
    b.U32(0x30).S32(3).U32(10001).U32(1).Raw(std::vector<u8>(16 + 12, 0xEE).data(), 28).U32(1);
    Floats(b, {7, 8, 9});
    // Layout 10000 has a key-point count like 10001 but no 12 extra bytes after the key points;
    // here that count is zero and two colour samples follow.
    b.U32(0x40).S32(4).U32(10000).U32(0).U32(2);
    Floats(b, {0, 0, 0, 0, 1, 0.5f, 0.25f, 1});
    Kelto_GraphStore xStore;
    u32 uPosition = 0;
    ASSERT_TRUE(ReadGraphStore(xStore, b, &uPosition));
    // Ending exactly at the buffer's end shows that the skipped sections of all four layouts were
    // measured correctly.
    EXPECT_EQ(uPosition, b.Size());
    EXPECT_EQ(xStore.GetNumGraphs(), 4u);

    Kelto_Graph<f32>* pxFloat = xStore.GetFloatGraph(0x10);
    ASSERT_NE(pxFloat, nullptr);
    EXPECT_EQ(pxFloat->GetNumberOfDiscreteSamples(), 3u);
    EXPECT_EQ(pxFloat->GetMinX(), 0.0f);
    EXPECT_EQ(pxFloat->GetMaxX(), 1.0f);
    EXPECT_EQ(pxFloat->GetControlPoints(), nullptr) << "the server keeps no key points";
    // Three samples spread over 0 to 1 put x = 0.75 at sample position 1.5, halfway between 0.5
    // and 2.0, which gives 1.25.
    EXPECT_FLOAT_EQ(pxFloat->EvaluateDiscreteSamples(0.75f), 1.25f);

    Kelto_Graph<Kelto_Vector_2>* pxVector2 = xStore.GetVector2Graph(0x20);
    ASSERT_NE(pxVector2, nullptr);
    EXPECT_EQ(pxVector2->GetDiscreteSamples()[1].x, 3.0f);
    EXPECT_FLOAT_EQ(pxVector2->EvaluateDiscreteSamples(0.5f).y, 3.0f);

    Kelto_Graph<Kelto_Vector_3>* pxVector3 = xStore.GetVector3Graph(0x30);
    ASSERT_NE(pxVector3, nullptr);
    EXPECT_EQ(pxVector3->GetNumberOfDiscreteSamples(), 1u);
    EXPECT_EQ(pxVector3->GetDiscreteSamples()[0].z, 9.0f);

    Kelto_Graph<Kelto_RGBA>* pxColour = xStore.GetRGBAGraph(0x40);
    ASSERT_NE(pxColour, nullptr);
    // Halfway between (0, 0, 0, 0) and (1, 0.5, 0.25, 1), so each component is half of the second
    // sample's.
    const Kelto_RGBA xMiddle = pxColour->EvaluateDiscreteSamples(0.5f);
    EXPECT_FLOAT_EQ(xMiddle.r, 0.5f);
    EXPECT_FLOAT_EQ(xMiddle.g, 0.25f);
    EXPECT_FLOAT_EQ(xMiddle.b, 0.125f);
    EXPECT_FLOAT_EQ(xMiddle.a, 0.5f);
    EXPECT_EQ(xStore.FindNode(0x40)->GetType(), 4u);
}

TEST(GraphStore, LookupsOfTheWrongKindOrAnAbsentHashYieldNull)
{
    Kelto_TestBytes b;
    b.U32(1).U32(0x10).S32(1).U32(10002).U32(1).U32(1).F32(1.0f);
    Kelto_GraphStore xStore;
    ASSERT_TRUE(ReadGraphStore(xStore, b));
    // Capture starts after the read, so the messages checked below come from the lookups and from
    // AddGraph.
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(xStore.GetVector2Graph(0x10), nullptr);
    EXPECT_TRUE(xAsserts.Has("Attempting to get a graph of one type from a graph node of a different type"));
    // An absent hash yields null here with a report, whereas FindNode simply returns null.
    EXPECT_EQ(xStore.GetFloatGraph(0x11), nullptr);
    EXPECT_TRUE(xAsserts.Has("Asking for a graph from a graph store node and passing in NULL is probably a bad idea!"));
    EXPECT_EQ(xStore.FindNode(0x11), nullptr);
    EXPECT_FALSE(xStore.AddGraph(nullptr, 0x12));
    EXPECT_TRUE(xAsserts.Has("Attempting to add graph to graph store, but no GraphStoreNode passed in."));
}

TEST(GraphStore, DuplicatesUnknownKindsAndDamagedStoresAreRefused)
{
    {
        // The first curve of a hash stays.
        Kelto_TestBytes b;
        b.U32(2);
        b.U32(0x10).S32(1).U32(10002).U32(1).U32(1).F32(1.0f);
        b.U32(0x10).S32(1).U32(10002).U32(1).U32(1).F32(2.0f);
        Kelto_TestAssertCapture xAsserts;
        Kelto_GraphStore xStore;
        // A duplicate does not fail the read: it returns true with one graph stored, although the
        // header announced two.
        ASSERT_TRUE(ReadGraphStore(xStore, b));
        EXPECT_EQ(xStore.GetNumGraphs(), 1u);
        EXPECT_EQ(xStore.GetFloatGraph(0x10)->GetDiscreteSamples()[0], 1.0f);
        EXPECT_TRUE(xAsserts.Has("Graph with hash ID 0x00000010 already in graph store"));
    }
    {
        // An unknown kind ends the store; the curves before it stay.
        Kelto_TestBytes b;
        b.U32(2);
        b.U32(0x10).S32(1).U32(10002).U32(1).U32(1).F32(1.0f);
        b.U32(0x11).S32(7).U32(10002).U32(1).U32(1).F32(2.0f);
        Kelto_TestAssertCapture xAsserts;
        Kelto_GraphStore xStore;
        EXPECT_FALSE(ReadGraphStore(xStore, b));
        EXPECT_EQ(xStore.GetNumGraphs(), 1u);
        EXPECT_TRUE(xAsserts.Has("Unknown graph type in node (7)"));
    }
    {
        Kelto_TestBytes b;
        // The count is 0x01000000 = 16777216, yet only 8 bytes follow it.
        b.U32(0x01000000).U32(0x10).S32(1);
        Kelto_TestAssertCapture xAsserts;
        Kelto_GraphStore xStore;
        EXPECT_FALSE(ReadGraphStore(xStore, b));
        EXPECT_TRUE(xAsserts.Has("Graph store of 16777216 curves cannot fit in the data left"));
    }
    {
        // A sample count beyond the data.
        Kelto_TestBytes b;
        // 1000 three-float samples would need 12000 bytes and none follow, so the read fails and
        // no partial curve is stored.
        b.U32(1).U32(0x10).S32(3).U32(10002).U32(1).U32(1000);
        Kelto_TestAssertCapture xAsserts;
        Kelto_GraphStore xStore;
        EXPECT_FALSE(ReadGraphStore(xStore, b));
        EXPECT_EQ(xStore.GetNumGraphs(), 0u);
    }
    {
        // An empty store reads its count only.
        Kelto_TestBytes b;
        // The second word is a sentinel: the position must stop at 4, leaving it unread.
        b.U32(0).U32(0xABCD);
        Kelto_GraphStore xStore;
        u32 uPosition = 0;
        EXPECT_TRUE(ReadGraphStore(xStore, b, &uPosition));
        EXPECT_EQ(uPosition, 4u);
        EXPECT_EQ(xStore.GetNumGraphs(), 0u);
    }
}

TEST(GraphStore, TheBlueprintChunkFillsEachTypesStore)
{
    Kelto_Blueprint_System::Reset();
    const u32 TYPE = 0x6001;
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{TYPE, {{0x10, 0x10, 0, {}}}}, TestType{0x6002, {}}}), false),
              0u);
    // Each type of the test body carries a float curve 0x51 and a two-component curve 0x52.
    EXPECT_EQ(Kelto_Blueprint_System::GetGraphType(TYPE, 0x51), 1u);
    EXPECT_EQ(Kelto_Blueprint_System::GetGraphType(TYPE, 0x52), 2u);
    // Zero means no curve, both for an unknown hash in a known type and for an unknown type.
    EXPECT_EQ(Kelto_Blueprint_System::GetGraphType(TYPE, 0x53), 0u);
    EXPECT_EQ(Kelto_Blueprint_System::GetGraphType(0x7777, 0x51), 0u);
    Kelto_Graph<f32>* pxFloat = Kelto_Blueprint_System::GetFloatGraph(TYPE, 0x51);
    ASSERT_NE(pxFloat, nullptr);
    EXPECT_FLOAT_EQ(pxFloat->EvaluateDiscreteSamples(0.25f), 0.25f);
    Kelto_Graph<Kelto_Vector_2>* pxVector = Kelto_Blueprint_System::GetVector2Graph(0x6002, 0x52);
    ASSERT_NE(pxVector, nullptr);
    EXPECT_EQ(pxVector->GetDiscreteSamples()[0].y, 2.0f);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(Kelto_Blueprint_System::GetFloatGraph(0x7777, 0x51), nullptr);
        EXPECT_EQ(xAsserts.Count(), 0u) << "a missing type is not reported";
        // Here the type exists and 0x51 is a float curve, so asking for three components is
        // reported, unlike the missing type above.
        EXPECT_EQ(Kelto_Blueprint_System::GetVector3Graph(TYPE, 0x51), nullptr);
        EXPECT_TRUE(xAsserts.Has("Attempting to get a graph of one type from a graph node of a different type"));
    }
    Kelto_Blueprint_System::Shutdown();
}
