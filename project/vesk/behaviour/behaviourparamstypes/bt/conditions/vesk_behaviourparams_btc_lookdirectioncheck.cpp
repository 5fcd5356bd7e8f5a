/*
 * Builds the look direction parameters, answers type queries for them and moves them to and from a
 * chunk stream. The target and the angle follow the version and the base's block in both
 * directions.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_lookdirectioncheck.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

Vesk_BehaviourParams_BTC_LookDirectionCheck::Vesk_BehaviourParams_BTC_LookDirectionCheck(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType)
{
}

Vesk_BehaviourParams_BTC_LookDirectionCheck::~Vesk_BehaviourParams_BTC_LookDirectionCheck() {}

bool Vesk_BehaviourParams_BTC_LookDirectionCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    // An id other than this class's own is handed to the base, so the test climbs the class chain.
    return uType == VESK_BT_TYPE_BTC_LOOK_DIRECTION_CHECK || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_LookDirectionCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_LookDirectionCheck", uVersion) ||
        !Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // If the target fails to load, the angle is not read and keeps its earlier value.
    return m_xTarget.ReadFromChunkStream(xStream) && m_xAngle.ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTC_LookDirectionCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xTarget.WriteToChunkStream(xStream);
    m_xAngle.WriteToChunkStream(xStream);
}
