/*
 * Casts a ray between two positions and accepts it when it gets all the way, or when what stopped
 * it is the target object itself. DoTest resolves the positions and the two optional objects,
 * builds one query from them and sends it to the world, the entities or both. The three small
 * getters supply the query's filter settings from the parameters.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_loscheck.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_loscheck.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_LOS_CHECK, Vesk_Behaviour_BTC_LOSCheck, Vesk_BehaviourParams_BTC_LOSCheck)

namespace
{
// GUID 999 names no entity.
const u32 uLOS_NO_OBJECT = 999;
} // namespace

bool Vesk_Behaviour_BTC_LOSCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_LOS_CHECK || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

// The reason is passed in by DoTest but ignored here and in the two getters below, so every reason
// gets the same filter.
bool Vesk_Behaviour_BTC_LOSCheck::GetQueryFlag(s32, const Vesk_BehaviourParams_BTC_LOSCheck& xParams)
{
    return xParams.m_bQueryFlag;
}

u32 Vesk_Behaviour_BTC_LOSCheck::GetQueryClass(s32, const Vesk_BehaviourParams_BTC_LOSCheck& xParams)
{
    return xParams.m_uQueryClass;
}

u32 Vesk_Behaviour_BTC_LOSCheck::GetPolyFlags(s32, const Vesk_BehaviourParams_BTC_LOSCheck& xParams)
{
    return xParams.m_uPolyFlags;
}

bool Vesk_Behaviour_BTC_LOSCheck::DoTest(s32 iReason)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_LOS_CHECK))
        return false;
    const Vesk_BehaviourParams_BTC_LOSCheck& xParams = *static_cast<const Vesk_BehaviourParams_BTC_LOSCheck*>(pxBase);
    Kelto_Any_Type xFromAny, xToAny, xTargetAny, xIgnoreAny;
    Kelto_Vector_3 xFrom(0.0f, 0.0f, 0.0f), xTo(0.0f, 0.0f, 0.0f);
    // Each position's marker hash is handed over as the default value for its lookup. Whatever
    // comes back must still read as a vector, or the test is false.
    if (!xParams.m_xFrom.GetValue(this, xFromAny, Kelto_Any_Type(Kelto_Any_HashID(xParams.m_uFromMarker))) ||
        !xFromAny.GetValue(xFrom) ||
        !xParams.m_xTo.GetValue(this, xToAny, Kelto_Any_Type(Kelto_Any_HashID(xParams.m_uToMarker))) ||
        !xToAny.GetValue(xTo))
        return false;
    Kelto_Any_Object xTarget, xIgnore;
    // An unresolved target is no failure; it only switches off the exception for hitting the
    // target at the end.
    const bool bTargetKnown = xParams.m_xTargetObject.GetValue(this, xTargetAny, Kelto_Any_Type()) &&
                              xTargetAny.GetValue(xTarget);
    u32 uIgnore = Kelto_LOS::uNO_ENTITY;
    // An ignore object naming no entity ignores nothing; handed on as it is it would be
    // reported on every test.
    if (xParams.m_xIgnoreObject.GetValue(this, xIgnoreAny, Kelto_Any_Type()) && xIgnoreAny.GetValue(xIgnore) &&
        xIgnore.m_uGuid != uLOS_NO_OBJECT)
        uIgnore = xIgnore.m_uGuid;

    Kelto_Vector_3 xDirection = xTo - xFrom;
    // Normalise returns the length and turns the offset into a direction, so one call yields both
    // inputs of the ray.
    const f32 fLength = xDirection.Normalise();
    // Two positions this close together leave no usable direction, and the test is false for them,
    // not trivially clear.
    if (fLength < fMIN_LENGTH)
        return false;
    // The ray stops at the target position or the maximum range, whichever is nearer: a length of
    // 20 with a maximum of 50 casts 20, a length of 80 casts 50. The results below are still held
    // against the full length.
    const f32 fRange = fLength < xParams.m_fMaxRange ? fLength : xParams.m_fMaxRange;
    Kelto_LOS_InputData xInput;
    xInput.Initialise(xFrom, xDirection, uIgnore, fRange, GetQueryFlag(iReason, xParams),
                      GetQueryClass(iReason, xParams), GetPolyFlags(iReason, xParams));
    const Kelto_LOS_Result* pxResult = nullptr;
    switch (xParams.m_iTestAgainst)
    {
    case VESK_LOS_TEST_AGAINST_ENVIRONMENT:
        // Returns directly because a world query has no entity to match against the target object.
        return Kelto_LOS::QueryWorld(xInput)->m_fDistanceToIntersection >= fLength;
    case VESK_LOS_TEST_AGAINST_ENTITIES:
        pxResult = Kelto_LOS::QueryEntities(xInput);
        break;
    // Any other value, not just a named one, tests against both world and entities.
    default:
        pxResult = Kelto_LOS::QueryWorldAndEntities(xInput);
        break;
    }
    // With the target position 20 away, a hit at 18 blocks the line unless the entity hit is the
    // known target.
    return pxResult->m_fDistanceToIntersection >= fLength || (bTargetKnown && pxResult->m_uEntityHit == xTarget.m_uGuid);
}

bool Vesk_Behaviour_BTC_LOSCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_LOSCheck", uVersion) &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTC_LOSCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
