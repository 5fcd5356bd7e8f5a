/*
 * Tests whether the owner's forward axis lies within a given angle of a target direction. A test
 * resolves the angle, takes the direction from a position or an orientation, optionally flattens
 * it against the owner's up axis, and compares cosines, so it needs no inverse cosine. A parameter
 * that does not resolve makes the test false.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_orientationcheck.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_orientationcheck.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_ORIENTATION_CHECK, Vesk_Behaviour_BTC_OrientationCheck,
                      Vesk_BehaviourParams_BTC_OrientationCheck)

bool Vesk_Behaviour_BTC_OrientationCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_ORIENTATION_CHECK || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_OrientationCheck::DoTest(s32)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_ORIENTATION_CHECK))
        return false;
    const Vesk_BehaviourParams_BTC_OrientationCheck* pxParams =
        static_cast<const Vesk_BehaviourParams_BTC_OrientationCheck*>(pxBase);
    f32 fDegrees = 0.0f;
    if (!pxParams->m_xAngle.GetValueAs(this, fDegrees))
        return false;
    // Over 0 to 180 degrees the cosine only falls as the angle grows, which the final comparison
    // depends on. 60 degrees gives about 0.5, 90 about 0, and an input of 200 counts as 180.
    fDegrees = Kelto_Maths::ClampToRange<f32>(fDegrees, 0.0f, 180.0f);
    const f32 fCos = std::cos(fDegrees * Kelto_Maths::DegreesToRadians);
    Vesk_Brain* pxBrain = GetBrain();
    Kelto_Matrix_3x3 xCurrent = Kelto_Maths::IdentityMatrix3x3;
    Kelto_Vector_3 xTo(0.0f, 0.0f, 0.0f);
    if (pxParams->m_iTargetKind != 0)
    {
        Kelto_Quat xOrientation;
        if (!pxParams->m_xTarget.GetValueAs(this, xOrientation))
            return false;
        Kelto_Matrix_3x3 xTarget = Kelto_Maths::IdentityMatrix3x3;
        xOrientation.ToMatrix(xTarget);
        xTo = xTarget.GetColumn2();
        pxBrain->GetOrientation(xCurrent);
    }
    else
    {
        Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
        if (!pxParams->m_xTarget.GetValueAs(this, xTarget))
            return false;
        pxBrain->GetOrientation(xCurrent);
        Kelto_Vector_3 xRoot(0.0f, 0.0f, 0.0f);
        pxBrain->GetPosition(xRoot, 0);
        xTo = xTarget - xRoot;
    }
    if (pxParams->m_bIgnoreUpAxis)
    {
        // The up axis is the owner's own, not the world's. With up at (0, 1, 0), an offset of (3,
        // 4, 0) becomes (3, 0, 0).
        const Kelto_Vector_3 xUp = xCurrent.GetColumn1();
        xTo = xTo - xUp * xTo.Dot(xUp);
    }
    const f32 fLength = xTo.Magnitude();
    // A target at the root, or one straight along the up axis, has no direction.
    if (!(fLength > 0.0f))
        return false;
    // Dividing by the length makes this the cosine of the angle, given a unit forward column. A
    // larger cosine means a smaller angle, hence the greater-than; it is strict, so a direction
    // exactly on the limit fails.
    return xTo.Dot(xCurrent.GetColumn2()) / fLength > fCos;
}

bool Vesk_Behaviour_BTC_OrientationCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_OrientationCheck", uVersion) &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTC_OrientationCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
