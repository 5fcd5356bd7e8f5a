/*
 * Builds the orientation parameters, answers type queries for them and moves them to and from a
 * chunk stream. Plain values and meta values alternate in the block: kind, target, angle, then the
 * up-axis flag.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_orientationcheck.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

// A new node tests against a position, kind 0, and leaves the up axis out.
Vesk_BehaviourParams_BTC_OrientationCheck::Vesk_BehaviourParams_BTC_OrientationCheck(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType), m_iTargetKind(0), m_bIgnoreUpAxis(true)
{
}

Vesk_BehaviourParams_BTC_OrientationCheck::~Vesk_BehaviourParams_BTC_OrientationCheck() {}

bool Vesk_BehaviourParams_BTC_OrientationCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_ORIENTATION_CHECK || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_OrientationCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_OrientationCheck", uVersion) ||
        !Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // The kind comes before the target in the block but doesn't change how the target is read:
    // both kinds share one meta value.
    xStream >> m_iTargetKind;
    if (!m_xTarget.ReadFromChunkStream(xStream) || !m_xAngle.ReadFromChunkStream(xStream))
        return false;
    // Reached only when both meta values loaded, so a failure above leaves the flag unchanged.
    xStream >> m_bIgnoreUpAxis;
    return true;
}

void Vesk_BehaviourParams_BTC_OrientationCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    xStream << m_iTargetKind;
    m_xTarget.WriteToChunkStream(xStream);
    m_xAngle.WriteToChunkStream(xStream);
    xStream << m_bIgnoreUpAxis;
}
