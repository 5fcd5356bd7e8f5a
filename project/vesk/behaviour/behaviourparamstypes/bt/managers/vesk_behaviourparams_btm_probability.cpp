#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_probability.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// The fewest bytes of one version-1 weight: the node ID, then a meta value's version,
// source and value record.
const u32 uMIN_WEIGHT_PAIR_BYTES = 4 + 4 + 4 + Kelto_Any_Type::MIN_RECORD_BYTES;
} // namespace

Vesk_BehaviourParams_BTM_Probability::Vesk_BehaviourParams_BTM_Probability(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTM_Base(uParamsType, uBehaviourType), m_xWeights(uNUM_WEIGHT_BUCKETS)
{
    m_iExecutionMode = EXECUTE_ONE;
}

Vesk_BehaviourParams_BTM_Probability::~Vesk_BehaviourParams_BTM_Probability() {}

bool Vesk_BehaviourParams_BTM_Probability::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTM_PROBABILITY || Vesk_BehaviourParams_BTM_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTM_Probability::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTM_Probability", uVersion) ||
        !Vesk_BehaviourParams_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    if (m_iExecutionMode == EXECUTE_ALL)
    {
        KELTO_ASSERTF(false, "Changed Probability manager '%s' to use EXECUTE_ONE execution scheme.", GetName());
        m_iExecutionMode = EXECUTE_ONE;
    }
    u32 uCount = 0;
    xStream >> uCount;
    const u32 uEntryBytes = uVersion >= 1 ? uMIN_WEIGHT_PAIR_BYTES : static_cast<u32>(sizeof(f32));
    if (uCount > xStream.GetBytesLeft() / uEntryBytes)
    {
        KELTO_ASSERTF(false,
                      "Vesk_BehaviourParams_BTM_Probability::ReadFromChunkStream - %u weights do not fit the data",
                      uCount);
        return false;
    }
    if (uVersion >= 1)
    {
        for (u32 u = 0; u < uCount; ++u)
        {
            u32 uNodeID = 0;
            Vesk_MetaValue xWeight;
            xStream >> uNodeID;
            if (!xWeight.ReadFromChunkStream(xStream))
                return false;
            AddWeight(uNodeID, xWeight);
        }
        return true;
    }
    // Version 0: one float per child in order; the children were read before this block,
    // so their node IDs are known.
    const Vesk_BehaviourParams* pxChild = GetFirstChild();
    for (u32 u = 0; u < uCount; ++u)
    {
        f32 fWeight = 0.0f;
        xStream >> fWeight;
        // Floats beyond the children are read and dropped, so the next block is found.
        if (!pxChild)
            continue;
        AddWeight(pxChild->GetNodeID(), Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(fWeight)));
        pxChild = pxChild->GetSibling();
    }
    return true;
}

void Vesk_BehaviourParams_BTM_Probability::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTM_Base::WriteToChunkStream(xStream);
    xStream << m_xWeights.GetSize();
    // Bucket by bucket, and within a bucket in the order the weights were added: read back,
    // the table is built in the same order, so a rewritten tree writes the same bytes.
    Kelto_Collection_Vector<u32> xBucket;
    xBucket.Reserve(m_xWeights.GetSize());
    for (u32 uBucket = 0; uBucket < m_xWeights.GetBucketCount(); ++uBucket)
    {
        xBucket.Clear();
        for (auto xIt = m_xWeights.Begin(); xIt.IsValid(); ++xIt)
            if (xIt.GetBucket() == uBucket)
                xBucket.PushBack(*xIt.GetKey());
        for (u32 u = xBucket.GetSize(); u-- > 0;)
        {
            xStream << xBucket[u];
            m_xWeights.Find(xBucket[u])->WriteToChunkStream(xStream);
        }
    }
}
