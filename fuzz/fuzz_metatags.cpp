// Hands arbitrary bytes to the meta-tag chunk reader as the loader does: a chunk
// header of 16 bytes, then the body, which replaces the global tag library and
// rebuilds the ancestors table. The relations between the tags read are used after.
#include <cstddef>
#include <cstdint>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_metatag_library_animation.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{

void UseTags()
{
    const Kelto_MetaTag_Library& xLibrary = Kelto_MetaTag_Library::GetGlobal();
    const Kelto_MetaTag_Library::TagTable& xTags = xLibrary.GetTags();
    Kelto_MetaTag_List xAll;
    for (u32 uBucket = 0; uBucket < xTags.GetBucketCount() && xAll.GetSize() < 32; ++uBucket)
        for (auto* pxNode = xTags.GetBucketHead(uBucket); pxNode && xAll.GetSize() < 32; pxNode = pxNode->m_pxNext)
        {
            xAll.PushBack(pxNode->m_xPair.m_tValue.GetHashID());
            Kelto_MetaTag_Library::FindAncestors(pxNode->m_xPair.m_tValue.GetHashID());
        }
    Kelto_MetaTag_List xFirstHalf;
    Kelto_MetaTag_List xSecondHalf;
    for (u32 u = 0; u < xAll.GetSize(); ++u)
        (u * 2 < xAll.GetSize() ? xFirstHalf : xSecondHalf).PushBack(xAll[u]);
    for (u32 u = 0; u < xAll.GetSize(); ++u)
        xLibrary.ContainsRelatedTag(xAll[u], xSecondHalf, true);
    Kelto_MetaTag_List xMerged = xFirstHalf;
    xLibrary.MergeTagLists(xMerged, xSecondHalf);
    xLibrary.RemoveCoveredTags(xMerged, xFirstHalf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > (1u << 20))
        return 0;
    Kelto_Assert_IgnoreAll(true);
    {
        Kelto_Chunk_Memory_Stream xStream((u32)uSize, (const void*)pucData);
        alignas(4) u32 auHeader[4] = {};
        if (xStream.GetNewChunkID(auHeader) &&
            xStream.GetNewChunkHeader(auHeader, Kelto_Chunk_MetaTag_Library_Animation::HEADER_SIZE))
        {
            Kelto_Chunk_MetaTag_Library_Animation::Process(auHeader, xStream);
            xStream.EndChunkRead(false);
        }
        UseTags();
    }
    Kelto_MetaTag_Library::GetGlobal().Clear();
    Kelto_MetaTag_Library::ClearMetaTagsTable();
    return 0;
}
