/*
 * Saves and loads the range parameters and answers type queries for the node. The writer produces
 * only the version 3 layout, while the reader has a branch for each older one and turns its data
 * into the current fields. Fields that an old layout lacks keep the values they had before the
 * load.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_rangecheck.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTC_RangeCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_RANGE_CHECK || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_RangeCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_RangeCheck", uVersion) ||
        !Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    switch (uVersion)
    {
    case 3:
        if (!m_xPositionA.ReadFromChunkStream(xStream))
            return false;
        xStream >> m_iShape >> m_iComparison;
        return m_xRange.ReadFromChunkStream(xStream) && m_xHeight.ReadFromChunkStream(xStream) &&
               m_xOuterRange.ReadFromChunkStream(xStream) && m_xOuterHeight.ReadFromChunkStream(xStream) &&
               m_xPositionB.ReadFromChunkStream(xStream);
    // Has no shape or heights, so on a fresh object the shape stays a sphere.
    case 2:
        if (!m_xPositionA.ReadFromChunkStream(xStream))
            return false;
        xStream >> m_iComparison;
        return m_xRange.ReadFromChunkStream(xStream) && m_xOuterRange.ReadFromChunkStream(xStream) &&
               m_xPositionB.ReadFromChunkStream(xStream);
    case 1:
    {
        if (!m_xPositionA.ReadFromChunkStream(xStream))
            return false;
        f32 fRange = 0.0f, fOuterRange = 0.0f;
        // Ranges were plain floats in this layout. Stored values of 5 and 10 become constant meta
        // values, so later code needs to handle just one form.
        xStream >> m_iComparison >> fRange >> fOuterRange;
        m_xRange.SetConstant(fRange);
        m_xOuterRange.SetConstant(fOuterRange);
        return m_xPositionB.ReadFromChunkStream(xStream);
    }
    default:
    {
        // The first blocks measured from the owner's own position.
        u32 uDropped = 0;
        f32 fRange = 0.0f, fOuterRange = 0.0f;
        // The leading u32 is not used, but it has to be consumed, or the comparison would be read
        // from its bytes.
        xStream >> uDropped >> m_iComparison >> fRange >> fOuterRange;
        m_xRange.SetConstant(fRange);
        m_xOuterRange.SetConstant(fOuterRange);
        // The block names no position, so B is built as the owner's position property;
        // m_xPositionA is left untouched.
        m_xPositionB = Vesk_MetaValue(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type(Kelto_Any_Object()));
        m_xPositionB.SetPropertyHash(0, uPOSITION_PROPERTY);
        return true;
    }
    }
}

void Vesk_BehaviourParams_BTC_RangeCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    // Position B comes last, after all four thresholds, and the version 3 branch of the reader
    // depends on that.
    m_xPositionA.WriteToChunkStream(xStream);
    xStream << m_iShape << m_iComparison;
    m_xRange.WriteToChunkStream(xStream);
    m_xHeight.WriteToChunkStream(xStream);
    m_xOuterRange.WriteToChunkStream(xStream);
    m_xOuterHeight.WriteToChunkStream(xStream);
    m_xPositionB.WriteToChunkStream(xStream);
}
