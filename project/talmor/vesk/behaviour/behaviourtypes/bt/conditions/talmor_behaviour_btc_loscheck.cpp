/*
 * Wraps the framework's sight line test with two choices of the game: whether it runs as an AI
 * query, and whether it uses bounding boxes only. DoTest sets up the first around the base's test,
 * and GetQueryFlag answers the second by looking at the target's movement state. The trace itself
 * stays with the framework.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/conditions/talmor_behaviour_btc_loscheck.h"

#include <optional>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/conditions/talmor_behaviourparams_btc_loscheck.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTC_LOS_CHECK, Talmor_Behaviour_BTC_LOSCheck)

namespace
{
// Movement states in which the actor's body shapes still answer a sight line.
bool BodyShapesServe(u32 uState)
{
    // States not listed fall to the default and get bounding boxes, so a newly added movement
    // state does too until it is named here.
    switch (uState)
    {
    case TALMOR_MOVEMENTSTATE_NONE:
    case TALMOR_MOVEMENTSTATE_EMERGE_1:
    case TALMOR_MOVEMENTSTATE_EMERGE_2:
    case TALMOR_MOVEMENTSTATE_EMERGE_3:
    case 8: // a state with no name of its own
    case TALMOR_MOVEMENTSTATE_ENTERING_COVER:
        return true;
    default:
        return false;
    }
}
} // namespace

Talmor_Behaviour_BTC_LOSCheck::Talmor_Behaviour_BTC_LOSCheck(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTC_LOSCheck(TALMOR_BT_TYPE_BTC_LOS_CHECK, pxBrain)
{
}

bool Talmor_Behaviour_BTC_LOSCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTC_LOS_CHECK || Vesk_Behaviour_BTC_LOSCheck::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTC_LOSCheck::DoTest(s32 iReason)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTC_LOS_CHECK))
        return false;
    // Parameters may pass the type check and still not be the game's class. The cast then gives
    // null and the test runs as an ordinary query instead of failing.
    const auto* pxGameParams = dynamic_cast<const Talmor_BehaviourParams_BTC_LOSCheck*>(pxParams);
    // The scope clears the flag however the framework's test ends, early answers included.
    std::optional<Talmor_LOS_AIQueryScope> xAIQuery;
    if (pxGameParams && pxGameParams->m_bAILineOfSight)
        xAIQuery.emplace();
    return Vesk_Behaviour_BTC_LOSCheck::DoTest(iReason);
}

// The reason plays no part: evaluating and any other kind of test get the same answer.
bool Talmor_Behaviour_BTC_LOSCheck::GetQueryFlag(s32, const Vesk_BehaviourParams_BTC_LOSCheck& xParams)
{
    return UseBoundingBoxesOnly(xParams);
}

bool Talmor_Behaviour_BTC_LOSCheck::UseBoundingBoxesOnly(const Vesk_BehaviourParams_BTC_LOSCheck& xParams)
{
    // A flag set in the parameters wins outright, and the target is then not looked up.
    if (xParams.m_bQueryFlag)
        return true;
    Kelto_Any_Type xValue;
    Kelto_Any_Object xTarget;
    // A target that cannot be read, or is not an actor, has no movement state to judge, so the
    // flag stays off.
    if (!xParams.m_xTargetObject.GetValue(this, xValue, Kelto_Any_Type()) || !xValue.GetValue(xTarget) ||
        xTarget.m_uClassification != TALMOR_ENTITYCLASS_ACTOR)
        return false;
    // The state is taken from the client's entity of the target, found by GUID. If there is none,
    // the answer is false and bounding boxes are not forced.
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(xTarget.m_uGuid);
    return pxActor && !BodyShapesServe(pxActor->GetMovementState(false));
}

bool Talmor_Behaviour_BTC_LOSCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // Stops at a refused version, leaving the base block unread.
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTC_LOSCheck") &&
           Vesk_Behaviour_BTC_LOSCheck::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTC_LOSCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_LOSCheck::WriteToChunkStream(xStream);
}
