// Level-data records read from arbitrary bytes; the first byte chooses the record:
// 0: an oriented spline, then positions and orientations asked along it and the record
//    written again; 1: a curve of the kind the second byte names, evaluated across its range
//    and past it; 2: a graph store, its curves looked up by every word of the input as a
//    hash and evaluated; 3: a meta-tag query, shown as text and written back, which must
//    read back equal.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_graph_store.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"

namespace
{

// The result of the read is not looked at, so the lookups, the copy and the write all run on
// whatever the bytes left in xSpline.
void UseSpline(const uint8_t* pucData, size_t uSize)
{
    Kelto_OrientedSpline xSpline;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xSpline.ReadFromChunkStream(s); });
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    // Both ends are tried as well as the stretch between: -1 lies before the start, and 1.0e9 lies
    // past the end of a spline of ordinary length.
    for (float fDistance : {-1.0f, 0.0f, 0.5f, 1.0f, 7.25f, 1.0e9f})
        xSpline.GetPositionAndOrientation(fDistance, xPosition, xOrientation);
    for (u32 u = 0; u < 4; ++u)
        xSpline.GetOrientation(u);
    // The write goes through a copy, so it also exercises what CopyFrom carried over. The bytes
    // are dropped; the write only has to finish.
    Kelto_OrientedSpline xCopy;
    xCopy.CopyFrom(xSpline);
    kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xCopy.WriteToChunkStream(s); });
}

// Evaluates the curve whether or not the read succeeded, so a refused record must still leave an
// object that can be evaluated, copied and assigned.
template <class T> void UseGraph(const uint8_t* pucData, size_t uSize)
{
    Kelto_Graph<T> xGraph(4, T(), T(), -1.0f, 3.0f);
    bool bRead = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bRead = xGraph.ReadFromChunkStream(s); });
    // A refused read must leave no discrete samples behind. The trap ends the process, which the
    // fuzzer records as a crash on this input.
    if (!bRead && xGraph.GetNumberOfDiscreteSamples() != 0)
        __builtin_trap();
    // The constructor was given -1 and 3: the points fall outside them (-5, 100), exactly on them,
    // and just short of the upper one (2.999).
    for (float fX : {-5.0f, -1.0f, 0.0f, 0.3f, 1.7f, 2.999f, 3.0f, 100.0f})
    {
        xGraph.Evaluate(fX);
        xGraph.EvaluateDiscreteSamples(fX);
    }
    Kelto_Graph<T> xCopy(xGraph);
    // Assigns over a copy that already holds its own contents, a different path from the copy
    // construction above.
    xCopy = xGraph;
    xCopy.SetClamping(3, 0.0f, 1.0f);
    xCopy.Evaluate(0.5f);
}

void UseGraphStore(const uint8_t* pucData, size_t uSize)
{
    Kelto_GraphStore xStore;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xStore.ReadFromChunkStream(s); });
    // The bytes that built the store also serve as the hashes, at most 64 words of them (offsets 0
    // to 252). In the "store" seed the word at offset 4 is 0xABCD, the hash of its one curve, so
    // the lookup there succeeds.
    for (size_t u = 0; u + 4 <= uSize && u < 256; u += 4)
    {
        u32 uHash;
        // Copied rather than cast, because the data starts one byte into the input and need not be
        // aligned for a u32.
        std::memcpy(&uHash, pucData + u, 4);
        const Kelto_GraphStoreNode* pxNode = xStore.FindNode(uHash);
        if (!pxNode)
            continue;
        // The getter's result is used unchecked: for a node FindNode returned, the getter of its
        // kind must return a curve. A kind outside these four must not have got into the store.
        switch (pxNode->GetType())
        {
        case KELTO_GRAPH_KIND_FLOAT: xStore.GetFloatGraph(uHash)->Evaluate(0.5f); break;
        case KELTO_GRAPH_KIND_VECTOR2: xStore.GetVector2Graph(uHash)->Evaluate(0.5f); break;
        case KELTO_GRAPH_KIND_VECTOR3: xStore.GetVector3Graph(uHash)->Evaluate(0.5f); break;
        case KELTO_GRAPH_KIND_RGBA: xStore.GetRGBAGraph(uHash)->Evaluate(0.5f); break;
        default: __builtin_trap();
        }
        // Asking for another kind is refused, never misread.
        if (pxNode->GetType() != KELTO_GRAPH_KIND_FLOAT && xStore.GetFloatGraph(uHash))
            __builtin_trap();
    }
}

void UseQuery(const uint8_t* pucData, size_t uSize)
{
    Kelto_MetaTag_Query xQuery;
    bool bRead = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bRead = xQuery.ReadFromChunkStream(s); });
    // Checked even after a refused read, because the loop below indexes axElements up to this
    // count.
    if (xQuery.uNumElements > KELTO_METATAG_QUERY_MAX_SIZE)
        __builtin_trap();
    Kelto_StringBuffer<256> xText;
    xQuery.AppendToText(xText, nullptr);
    for (u32 u = 0; u < xQuery.uNumElements; ++u)
        Kelto_MetaTag_Query::GetModeName(xQuery.axElements[u].uFallbackMode);
    // Only an accepted query has to survive the round trip; a refused one has just been shown as
    // text.
    if (!bRead)
        return;
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xQuery.WriteToChunkStream(s); });
    Kelto_MetaTag_Query xReread;
    kelto_fuzz::RequireEqualRewrite(
        aucWritten, [&](Kelto_Chunk_Stream& s) { return xReread.ReadFromChunkStream(s); },
        [&](Kelto_Chunk_Stream& s) { xReread.WriteToChunkStream(s); });
    // xReread was filled by the reading lambda passed above, so this comparison has to come after
    // that call.
    if (xReread != xQuery)
        __builtin_trap();
}

// Each seed starts with the selector byte that LLVMFuzzerTestOneInput expects, followed by the
// record itself.
void WriteSeeds()
{
    Kelto_MetaTag_Query xQuery;
    xQuery.uNumElements = 2;
    xQuery.axElements[0] = Kelto_MetaTag_QueryElement(0x1234, 1);
    xQuery.axElements[1] = Kelto_MetaTag_QueryElement(0x5678, 3);
    std::vector<u8> auc = {3};
    const std::vector<u8> aucQuery = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xQuery.WriteToChunkStream(s); });
    auc.insert(auc.end(), aucQuery.begin(), aucQuery.end());
    kelto_fuzz::WriteSeed("query", auc);
    Kelto_OrientedSpline xSpline;
    std::vector<u8> aucSpline = {0};
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xSpline.WriteToChunkStream(s); });
    aucSpline.insert(aucSpline.end(), aucWritten.begin(), aucWritten.end());
    kelto_fuzz::WriteSeed("spline", aucSpline);
    // A store of one float curve: count, hash, kind, then the curve (version word, flags, samples).
    const u32 auStore[] = {1, 0xABCD, KELTO_GRAPH_KIND_FLOAT, 2, 0, 3, 0, 0x3F800000u, 0x40000000u};
    std::vector<u8> aucStore = {2};
    aucStore.insert(aucStore.end(), (const u8*)auStore, (const u8*)auStore + sizeof(auStore));
    kelto_fuzz::WriteSeed("store", aucStore);
    // Selector 1, then 0 for a float curve. Starting at auStore + 3 skips count, hash and kind,
    // leaving six words: version 2, flags 0, 3 samples, and the values 0, 1 and 2. That makes 26
    // bytes in all.
    std::vector<u8> aucCurve = {1, 0};
    aucCurve.insert(aucCurve.end(), (const u8*)(auStore + 3), (const u8*)auStore + sizeof(auStore));
    kelto_fuzz::WriteSeed("curve", aucCurve);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // Two bytes are the least that lets the curve case read its kind from pucData[1]; its record
    // may then be empty.
    if (uSize < 2 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // Only the low two bits count, so 7 picks the query just as 3 does. For records other than
    // curves, the second byte already belongs to the record.
    switch (pucData[0] & 3)
    {
    case 0: UseSpline(pucData + 1, uSize - 1); break;
    case 1:
        switch (pucData[1] & 3)
        {
        case 0: UseGraph<float>(pucData + 2, uSize - 2); break;
        case 1: UseGraph<Kelto_Vector_2>(pucData + 2, uSize - 2); break;
        case 2: UseGraph<Kelto_Vector_3>(pucData + 2, uSize - 2); break;
        default: UseGraph<Kelto_RGBA>(pucData + 2, uSize - 2); break;
        }
        break;
    case 2: UseGraphStore(pucData + 1, uSize - 1); break;
    default: UseQuery(pucData + 1, uSize - 1); break;
    }
    return 0;
}
