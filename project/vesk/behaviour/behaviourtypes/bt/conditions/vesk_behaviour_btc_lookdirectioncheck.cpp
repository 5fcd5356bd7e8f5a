/*
 * Compares the cosine of the angle between two directions with the cosine of a limit, which avoids
 * an inverse cosine. DoTest reads the limit and the target position from the parameters, then asks
 * the brain for its eye position and look direction. A parameter value that cannot be read gives
 * false without marking the node failed.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_lookdirectioncheck.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_lookdirectioncheck.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_LOOK_DIRECTION_CHECK, Vesk_Behaviour_BTC_LookDirectionCheck,
                      Vesk_BehaviourParams_BTC_LookDirectionCheck)

bool Vesk_Behaviour_BTC_LookDirectionCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_LOOK_DIRECTION_CHECK || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_LookDirectionCheck::DoTest(s32)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_LOOK_DIRECTION_CHECK))
        return false;
    const Vesk_BehaviourParams_BTC_LookDirectionCheck* pxParams =
        static_cast<const Vesk_BehaviourParams_BTC_LookDirectionCheck*>(pxBase);
    f32 fDegrees = 0.0f;
    if (!pxParams->m_xAngle.GetValueAs(this, fDegrees))
        return false;
    // The cosine falls steadily only from 0 to 180 degrees. Unclamped, 270 would give the same
    // limit as 90; clamped, it becomes 180.
    fDegrees = Kelto_Maths::ClampToRange<f32>(fDegrees, 0.0f, 180.0f);
    const f32 fCos = std::cos(fDegrees * Kelto_Maths::DegreesToRadians);
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
    if (!pxParams->m_xTarget.GetValueAs(this, xTarget))
        return false;
    Vesk_Brain* pxBrain = GetBrain();
    Kelto_Vector_3 xEyes(0.0f, 0.0f, 0.0f);
    pxBrain->GetPosition(xEyes, Kelto_GetHashID("eyes"));
    Kelto_Vector_3 xDirection = xTarget - xEyes;
    // Unit length is needed for the dot product below to be a cosine, so that distance to the
    // target has no influence.
    xDirection.Normalise();
    // A brain without a look direction leaves it at zero.
    Kelto_Vector_3 xLook(0.0f, 0.0f, 0.0f);
    pxBrain->GetLookDirection(xLook);
    // A smaller angle has a larger cosine, hence the greater-than. With a limit of 60 degrees,
    // whose cosine is 0.5, a target 45 degrees off gives about 0.707 and passes.
    return xDirection.Dot(xLook) > fCos;
}

bool Vesk_Behaviour_BTC_LookDirectionCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_LookDirectionCheck", uVersion) &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTC_LookDirectionCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
