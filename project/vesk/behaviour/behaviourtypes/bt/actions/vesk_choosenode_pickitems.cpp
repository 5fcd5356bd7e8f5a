/*
 * Picks one candidate index from a scored array, by one of four rules. Create builds the item for
 * a type number and ReadFromChunkStream fills its parameter, if it has one. For a choice,
 * PrepareForPicking resolves that parameter into a cached member and PickNode reads the cache, so
 * the two must run in that order for the same behaviour. PickNode reorders the records so that the
 * eligible ones come first, then draws an index below their number.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_pickitems.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Vesk_ChooseNode_PickItem::ProjectFactory s_pfnProjectPickFactory = nullptr;

// One draw in [0, uCount - 1]; uCount is at least 1.
u32 DrawIndexBelow(u32 uCount) { return static_cast<u32>(Kelto_Random::GetIntInRange(0, static_cast<int>(uCount) - 1)); }
} // namespace

void Vesk_ChooseNode_PickItem::SetProjectFactory(ProjectFactory pfnFactory) { s_pfnProjectPickFactory = pfnFactory; }

Vesk_ChooseNode_PickItem::ProjectFactory Vesk_ChooseNode_PickItem::GetProjectFactory() { return s_pfnProjectPickFactory; }

Vesk_ChooseNode_PickItem* Vesk_ChooseNode_PickItem::Create(u32 uType)
{
    if (s_pfnProjectPickFactory)
        if (Vesk_ChooseNode_PickItem* pxItem = s_pfnProjectPickFactory(uType))
            return pxItem;
    switch (uType)
    {
    case VESK_CHOOSENODE_PICKITEM_BEST: return new Vesk_ChooseNode_PickItem_Best;
    case VESK_CHOOSENODE_PICKITEM_RANDOM_FROM_TOP_COUNT: return new Vesk_ChooseNode_PickItem_RandomFromTopCount;
    case VESK_CHOOSENODE_PICKITEM_RANDOM_FROM_TOP_PERCENT: return new Vesk_ChooseNode_PickItem_RandomFromTopPercent;
    case VESK_CHOOSENODE_PICKITEM_RANDOM_NEAR_BEST: return new Vesk_ChooseNode_PickItem_RandomNearBest;
    default:
        // An unknown type asserts and gives null, so the caller must be ready to get no item.
        KELTO_ASSERTF(false, "Vesk_ChooseNode_PickItem::Create - unhandled item type (%u)", uType);
        return nullptr;
    }
}

bool Vesk_ChooseNode_PickItem::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion == 0)
        return true;
    KELTO_ASSERTF(false, "Vesk_ChooseNode_PickItem::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
    return false;
}

void Vesk_ChooseNode_PickItem::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const { xStream << u32(0); }

bool Vesk_ChooseNode_PickItem::ReadKindHeader(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // The qualified call runs the base reader directly. A virtual call would land in the derived
    // reader, which calls this method, and never end.
    return xReader.ReadVersion(0, 0xFFFFFFFFu) && Vesk_ChooseNode_PickItem::ReadFromChunkStream(xStream);
}

void Vesk_ChooseNode_PickItem::WriteKindHeader(Kelto_Chunk_Stream& xStream) const
{
    // Two version words come first, both 0: the kind's own here and the base block's in the call
    // below, as ReadKindHeader takes them.
    xStream << u32(0);
    Vesk_ChooseNode_PickItem::WriteToChunkStream(xStream);
}

void Vesk_ChooseNode_PickItem::SortByScore(Vesk_ChooseNode_ObjectData* pxData, u32 uCount)
{
    // std::sort needs a strict ordering, so the comparison must stay > and not become >=.
    std::sort(pxData, pxData + uCount, [](const Vesk_ChooseNode_ObjectData& a, const Vesk_ChooseNode_ObjectData& b) {
        return a.m_fScore > b.m_fScore;
    });
}

// Keeps the best records seen so far in the first uBest places. For scores 3, 5, 5 the 3 leads at
// first, the first 5 takes place 0 and sets uBest back to 1, the second 5 is swapped into place 1,
// and the draw is between 0 and 1.
bool Vesk_ChooseNode_PickItem_Best::PickNode(Vesk_ChooseNode_ObjectData* pxData, u32 uCount, u32& ruIndex)
{
    f32 fBest = -1.0f;
    u32 uBest = 0;
    // Records are swapped rather than copied over, so the array still holds every candidate.
    for (u32 j = 0; j < uCount; ++j)
    {
        if (pxData[j].m_fScore > fBest)
        {
            fBest = pxData[j].m_fScore;
            std::swap(pxData[0], pxData[j]);
            uBest = 1;
        }
        else if (pxData[j].m_fScore == fBest)
        {
            std::swap(pxData[uBest], pxData[j]);
            ++uBest;
        }
    }
    // Still 0 when no score reaches -1, the starting best; a score that is no number fails both
    // comparisons too.
    if (uBest == 0)
        return false;
    // A single best takes no draw.
    ruIndex = uBest == 1 ? 0u : DrawIndexBelow(uBest);
    return true;
}

Vesk_ChooseNode_PickItem_RandomFromTopCount::Vesk_ChooseNode_PickItem_RandomFromTopCount()
    : Vesk_ChooseNode_PickItem(VESK_CHOOSENODE_PICKITEM_RANDOM_FROM_TOP_COUNT),
      m_xCount(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(s32(5)))
{
}

bool Vesk_ChooseNode_PickItem_RandomFromTopCount::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadKindHeader(xStream) && m_xCount.ReadFromChunkStream(xStream);
}

void Vesk_ChooseNode_PickItem_RandomFromTopCount::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteKindHeader(xStream);
    m_xCount.WriteToChunkStream(xStream);
}

// The cached count keeps its old value when the meta value does not resolve or cannot be read as
// an s32.
bool Vesk_ChooseNode_PickItem_RandomFromTopCount::PrepareForPicking(Vesk_Behaviour* pxBehaviour)
{
    Kelto_Any_Type xValue;
    s32 iCount = 0;
    if (!m_xCount.GetValue(pxBehaviour, xValue, Kelto_Any_Type()) || !xValue.GetValue(iCount))
        return false;
    m_uCachedCount = static_cast<u32>(iCount);
    return true;
}

bool Vesk_ChooseNode_PickItem_RandomFromTopCount::PickNode(Vesk_ChooseNode_ObjectData* pxData, u32 uCount,
                                                           u32& ruIndex)
{
    SortByScore(pxData, uCount);
    // The clamp keeps the draw inside the array: a count of 5 over 3 candidates draws from 0 to 2,
    // and a count of 0 gives the best record.
    ruIndex = DrawIndexBelow(Kelto_Maths::ClampToRange<u32>(m_uCachedCount, 1u, uCount));
    return true;
}

Vesk_ChooseNode_PickItem_Percent::Vesk_ChooseNode_PickItem_Percent(u32 uType)
    : Vesk_ChooseNode_PickItem(uType), m_xPercent(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(10.0f))
{
}

bool Vesk_ChooseNode_PickItem_Percent::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadKindHeader(xStream) && m_xPercent.ReadFromChunkStream(xStream);
}

void Vesk_ChooseNode_PickItem_Percent::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteKindHeader(xStream);
    m_xPercent.WriteToChunkStream(xStream);
}

bool Vesk_ChooseNode_PickItem_Percent::PrepareForPicking(Vesk_Behaviour* pxBehaviour)
{
    Kelto_Any_Type xValue;
    return m_xPercent.GetValue(pxBehaviour, xValue, Kelto_Any_Type()) && xValue.GetValue(m_fCachedPercent);
}

bool Vesk_ChooseNode_PickItem_RandomFromTopPercent::PickNode(Vesk_ChooseNode_ObjectData* pxData, u32 uCount,
                                                             u32& ruIndex)
{
    SortByScore(pxData, uCount);
    const f32 fPercent = Kelto_Maths::ClampToRange<f32>(m_fCachedPercent, 1.0f, 100.0f);
    // Halves round to even: 10 percent of 25 gives 2, 30 percent of 5 gives 2. Worked out in
    // double and divided last, so that a whole percentage gives its half exactly (in float,
    // 30 x 0.01 x 5 comes to just below 1.5).
    const f64 dShare = std::nearbyint(static_cast<f64>(fPercent) * static_cast<f64>(uCount) / 100.0);
    const u32 uShare = dShare <= 0.0 ? 0u : static_cast<u32>(dShare);
    // A share that rounds to 0 still leaves one record: 10 percent of 4 is 0.4, which rounds to 0,
    // is raised to 1 and gives index 0.
    ruIndex = DrawIndexBelow(Kelto_Maths::ClampToRange<u32>(uShare, 1u, uCount));
    return true;
}

bool Vesk_ChooseNode_PickItem_RandomNearBest::PickNode(Vesk_ChooseNode_ObjectData* pxData, u32 uCount, u32& ruIndex)
{
    SortByScore(pxData, uCount);
    const f32 fPercent = Kelto_Maths::ClampToRange<f32>(m_fCachedPercent, 0.0f, 100.0f);
    // With 10 percent and a best score of 0.8 the threshold is 0.72, so 0.75 stays in and 0.7
    // drops out.
    const f32 fThreshold = (100.0f - fPercent) * 0.01f * pxData[0].m_fScore;
    // Starts at 1 so that the best record is eligible whatever the threshold comes to. The array
    // is sorted, so the first score below the threshold ends the run.
    u32 i = 1;
    while (i < uCount && pxData[i].m_fScore >= fThreshold)
        ++i;
    ruIndex = DrawIndexBelow(i);
    return true;
}
