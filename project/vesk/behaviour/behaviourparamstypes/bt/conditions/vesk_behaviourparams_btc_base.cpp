/*
 * Streams the part that condition parameter classes share, under a version of its own that is
 * independent of the derived class's version. Older blocks gave the test interval another meaning,
 * so reading converts them to the present rule, in which a negative interval means no result is
 * kept.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

Vesk_BehaviourParams_BTC_Base::Vesk_BehaviourParams_BTC_Base(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BT_Base(uParamsType, uBehaviourType),
      m_xTestInterval(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(fALWAYS_TEST)),
      m_bKeepRunning(false)
{
}

bool Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_CATEGORY_CONDITION || Vesk_BehaviourParams_BT_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_Base", uVersion) ||
        !Vesk_BehaviourParams_BT_Base::ReadFromChunkStream(xStream))
        return false;
    // The flag comes before the interval in every version, and the conversions below depend on it.
    xStream >> m_bKeepRunning;
    if (uVersion == 0)
    {
        f32 fInterval = 0.0f;
        xStream >> fInterval;
        // Only a condition that keeps running ever kept a result; 0 meant "test every time".
        m_xTestInterval.SetConstant((!m_bKeepRunning || fInterval == 0.0f) ? fALWAYS_TEST : fInterval);
        return true;
    }
    if (!m_xTestInterval.ReadFromChunkStream(xStream))
        return false;
    if (uVersion == 1)
    {
        f32 fInterval = 0.0f;
        // An interval that does not come from a constant cannot be judged here, so it is left
        // alone if the condition keeps running.
        const bool bConstantZero = m_xTestInterval.GetSource() == VESK_METAVALUE_SOURCE_CONSTANT &&
                                   m_xTestInterval.GetValueAny().GetValue(fInterval) && fInterval == 0.0f;
        // In version 1, a constant 0 becomes -1 and a constant 2.5 survives only with the flag
        // set. Version 2 blocks skip this, so their 0 stays 0.
        if (!m_bKeepRunning || bConstantZero)
            m_xTestInterval.SetConstant(fALWAYS_TEST);
    }
    return true;
}

void Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BT_Base::WriteToChunkStream(xStream);
    xStream << m_bKeepRunning;
    m_xTestInterval.WriteToChunkStream(xStream);
}
