/*
 * Answers from what the viewer's brain knows of a target; no line of sight is worked out here.
 * Viewer, target and time are parameters resolved against this node at each real test, so the
 * viewer need not be the entity that runs the tree. Whatever cannot be resolved makes the test
 * false, and the base caches that like any other result.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_cansee.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_cansee.h"
#include "project/vesk/core/vesk_brain.h"
#include "project/vesk/core/vesk_system.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_CAN_SEE, Vesk_Behaviour_BTC_CanSee, Vesk_BehaviourParams_BTC_CanSee)

bool Vesk_Behaviour_BTC_CanSee::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_CAN_SEE || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_CanSee::DoTest(s32)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_CAN_SEE))
        return false;
    const Vesk_BehaviourParams_BTC_CanSee* pxParams = static_cast<const Vesk_BehaviourParams_BTC_CanSee*>(pxBase);
    Kelto_Any_Type xViewerAny, xTargetAny, xTimeAny;
    Kelto_Any_Object xViewer, xTarget;
    f32 fTime = 0.0f;
    // Two steps can fail: the parameter may give no value, or its value may not convert to an
    // object.
    if (!pxParams->m_xViewer.GetValue(this, xViewerAny, Kelto_Any_Type()) || !xViewerAny.GetValue(xViewer))
        return false;
    // The brain is looked up by the GUID of its owner, and an entity without one sees nothing.
    // Target and time are resolved only after this succeeds.
    Vesk_Brain* pxViewerBrain = Vesk_System::FindBrainByOwnerGUID(xViewer.m_uGuid);
    if (!pxViewerBrain)
        return false;
    if (!pxParams->m_xTarget.GetValue(this, xTargetAny, Kelto_Any_Type()) || !xTargetAny.GetValue(xTarget) ||
        !pxParams->m_xTime.GetValue(this, xTimeAny, Kelto_Any_Type()) || !xTimeAny.GetValue(fTime))
        return false;
    return pxViewerBrain->HasKnowledgeOf(xTarget.m_uGuid, fTime);
}

bool Vesk_Behaviour_BTC_CanSee::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // A newer block has an unknown layout, so it is refused before the base reads from it.
    if (uVersion > uCHUNK_VERSION)
    {
        // The report of this class never named it.
        KELTO_ASSERTF(false, "ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    if (!Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion == 0)
    {
        // The first blocks kept copies of the three parameters.
        Vesk_MetaValue xDropped;
        // The reads run in sequence and stop at the first failure, which fails the whole load. The
        // copies are dropped because DoTest takes these values from the parameters.
        return xDropped.ReadFromChunkStream(xStream) && xDropped.ReadFromChunkStream(xStream) &&
               xDropped.ReadFromChunkStream(xStream);
    }
    return true;
}

void Vesk_Behaviour_BTC_CanSee::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version goes first because the reader needs it before it can interpret the rest.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
