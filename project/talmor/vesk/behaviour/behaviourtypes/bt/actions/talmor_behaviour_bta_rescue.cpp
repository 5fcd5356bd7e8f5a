/*
 * Carries out the steps of a rescue on the ally whose GUID the brain holds. For the grab and the
 * drop, Activate checks the actors and asks the move tests for a move, and the shared
 * PerFrameUpdate watches the rescuer's client twin until that move is over. Resuscitation works on
 * the server actors: Activate links rescuer and rescued, and its own update waits for the revive
 * to end and then runs down a countdown. The drop needs a body in hand and the revive needs none,
 * so a carried ally has to be put down before it is revived.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_rescue.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_rescue.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_PICKUP_INCAPACITATED_AI, Talmor_Behaviour_BTA_PickupIncapacitatedAI)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_DROP_INCAPACITATED_AI, Talmor_Behaviour_BTA_DropIncapacitatedAI)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_RESUSCITATE_INCAPACITATED_AI,
                                   Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI)

namespace
{
// The brain's rescue GUID has this value while no ally is named; every step tests it before
// looking an actor up.
const u32 uNO_RESCUE = KELTO_GUID_UNREGISTERED;

// Serves the move steps and the resuscitation alike. The line holds 96 characters with its
// terminator, so after "A: " a name keeps at most 92 characters and snprintf cuts the rest.
bool WriteRescueDebugText(const Vesk_Behaviour& xNode, Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxParams = xNode.GetParams();
    char acLine[96];
    std::snprintf(acLine, sizeof(acLine), "A: %s", pxParams ? pxParams->GetName() : "");
    rsText = acLine;
    return true;
}
} // namespace

// ---------------------------------------------------------------- grab and drop

Talmor_Behaviour_BTA_RescueMove::Talmor_Behaviour_BTA_RescueMove(u32 uType, Vesk_Project_Brain* pxBrain, const char* szClass)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain), m_pxProjectBrain(pxBrain), m_szClass(szClass)
{
}

// Looks the twin up with the owner's own GUID. The result can be null, so each caller tests it
// before use.
Talmor_ClientEntity_Actor* Talmor_Behaviour_BTA_RescueMove::FindClientActor() const
{
    return Talmor_ClientEntity_Actor::FindByGUID(m_pxProjectBrain->GetOwnerGUID());
}

// Returns false without asking the move tests when the twin or the rescued actor is not found. The
// ally's position is read here, so the move gets the place where the ally is at the time of the
// request.
bool Talmor_Behaviour_BTA_RescueMove::RequestMove(u32 uMoveTest, bool bSide)
{
    Talmor_ClientEntity_Actor* pxClient = FindClientActor();
    const u32 uRescued = m_pxProjectBrain->GetRescueActorGUID();
    const Talmor_ServerEntity_Actor* pxRescued = Talmor_ServerEntity_Actor::FindByGUID(uRescued);
    if (!pxClient || !pxRescued)
        return false;
    const Kelto_Vector_3 xPosition = pxRescued->GetPosition();
    return Talmor_Actor_MoveTestsHandler::RequestAIMove(uMoveTest, pxClient, uRescued, &xPosition, bSide);
}

// Activate has already requested the move, so this only waits. Losing the ally or the twin is
// tested before the move, because a missing twin cannot be asked whether it still plays one. The
// base update runs last, also in the frame that finishes the step.
void Talmor_Behaviour_BTA_RescueMove::PerFrameUpdate(f32 fSeconds)
{
    if (!IsFinished())
    {
        const Talmor_ClientEntity_Actor* pxClient = FindClientActor();
        if (m_pxProjectBrain->GetRescueActorGUID() == uNO_RESCUE || !pxClient)
        {
            SetFailed(true);
            SetFinished(true);
        }
        else if (!pxClient->IsPlayingMove())
        {
            // The end of the move counts as success: the failed flag is left alone here.
            SetFinished(true);
        }
    }
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
}

bool Talmor_Behaviour_BTA_RescueMove::GetDebugText(Kelto_String& rsText) { return WriteRescueDebugText(*this, rsText); }

// The version is read ahead of the base block, in the order WriteToChunkStream writes them; a
// refused version leaves the base block unread. m_szClass lets the shared reader pass on the name
// of the concrete class.
bool Talmor_Behaviour_BTA_RescueMove::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, m_szClass) && Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTA_RescueMove::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

Talmor_Behaviour_BTA_PickupIncapacitatedAI::Talmor_Behaviour_BTA_PickupIncapacitatedAI(Vesk_Project_Brain* pxBrain)
    : Talmor_Behaviour_BTA_RescueMove(TALMOR_BT_TYPE_BTA_PICKUP_INCAPACITATED_AI, pxBrain,
                                      "Talmor_Behaviour_BTA_PickupIncapacitatedAI")
{
}

// Asks the action base directly, since the shared move class has no type value of its own to
// answer for.
bool Talmor_Behaviour_BTA_PickupIncapacitatedAI::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_PICKUP_INCAPACITATED_AI || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// bOk gathers the conditions in order, and the lookups give null once one has failed, so the later
// steps need no separate exits. Any failure ends in the one block that marks the node failed and
// finished.
bool Talmor_Behaviour_BTA_PickupIncapacitatedAI::Activate()
{
    bool bOk = Vesk_Behaviour_BTA_Base::Activate() && m_pxProjectBrain->GetRescueActorGUID() != uNO_RESCUE;
    Talmor_ServerEntity_Actor* pxRescuer = bOk ? m_pxProjectBrain->GetServerActor() : nullptr;
    Talmor_ServerEntity_Actor* pxRescued =
        bOk ? Talmor_ServerEntity_Actor::FindByGUID(m_pxProjectBrain->GetRescueActorGUID()) : nullptr;
    // Both actors must have a physics object before the pair is told to pass through each other.
    Kelto_Physics_Object* pxRescuerBody = pxRescuer ? pxRescuer->GetPhysicsObject() : nullptr;
    Kelto_Physics_Object* pxRescuedBody = pxRescued ? pxRescued->GetPhysicsObject() : nullptr;
    bOk = bOk && pxRescuerBody && pxRescuedBody;
    if (bOk)
    {
        // The carrier and the carried would otherwise push each other apart.
        Talmor_ServerEntity_Actor::SetBodiesPassEachOther(pxRescuer, pxRescued, true);
        // Comes after the collision change, so that the two bodies no longer push each other when
        // the move begins. The brain says on which side of the ally the rescuer stands.
        bOk = RequestMove(uMOVE_TEST_GRAB_BODY, m_pxProjectBrain->IsRescueFromLeft());
    }
    if (!bOk)
    {
        SetFailed(true);
        SetFinished(true);
    }
    return bOk;
}

Talmor_Behaviour_BTA_DropIncapacitatedAI::Talmor_Behaviour_BTA_DropIncapacitatedAI(Vesk_Project_Brain* pxBrain)
    : Talmor_Behaviour_BTA_RescueMove(TALMOR_BT_TYPE_BTA_DROP_INCAPACITATED_AI, pxBrain,
                                      "Talmor_Behaviour_BTA_DropIncapacitatedAI")
{
}

bool Talmor_Behaviour_BTA_DropIncapacitatedAI::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_DROP_INCAPACITATED_AI || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// Needs an ally named by the brain and a body already in the twin's hands, so it can only follow a
// grab that worked. The side argument is fixed here, as the drop does not choose between rescue
// positions.
bool Talmor_Behaviour_BTA_DropIncapacitatedAI::Activate()
{
    bool bOk = Vesk_Behaviour_BTA_Base::Activate() && m_pxProjectBrain->GetRescueActorGUID() != uNO_RESCUE;
    // The drop move is refused unless the twin carries a body.
    const Talmor_ClientEntity_Actor* pxClient = bOk ? FindClientActor() : nullptr;
    bOk = bOk && pxClient && pxClient->IsCarryingBody() &&
          RequestMove(uMOVE_TEST_DROP_BODY, true);
    if (!bOk)
    {
        SetFailed(true);
        SetFinished(true);
    }
    return bOk;
}

// ---------------------------------------------------------------- resuscitate

Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI::Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_RESUSCITATE_INCAPACITATED_AI, pxBrain), m_pxProjectBrain(pxBrain),
      m_fCountdown(fCOUNTDOWN)
{
}

bool Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_RESUSCITATE_INCAPACITATED_AI || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// Starts only for an ally that is still incapacitated and a rescuer whose hands are free. The
// conditions are joined with &&, so the pointers are tested before they are used.
bool Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI::Activate()
{
    const u32 uRescued = m_pxProjectBrain->GetRescueActorGUID();
    bool bOk = Vesk_Behaviour_BTA_Base::Activate() && uRescued != uNO_RESCUE;
    const Talmor_ClientEntity_Actor* pxClient =
        bOk ? Talmor_ClientEntity_Actor::FindByGUID(m_pxProjectBrain->GetOwnerGUID()) : nullptr;
    Talmor_ServerEntity_Actor* pxRescued = bOk ? Talmor_ServerEntity_Actor::FindByGUID(uRescued) : nullptr;
    Talmor_ServerEntity_Actor* pxRescuer = m_pxProjectBrain->GetServerActor();
    bOk = bOk && pxClient && pxRescued && pxRescued->IsIncapacitated() && !pxClient->IsCarryingBody() && pxRescuer;
    if (bOk)
    {
        // Both ends of the link are set: the ally learns who revives it and the rescuer learns
        // whom it revives. PerFrameUpdate later reads the rescuer's end through IsResuscitating.
        pxRescued->SetResuscitator(m_pxProjectBrain->GetOwnerGUID(), true, 0.0f);
        pxRescuer->SetResuscitationTarget(uRescued);
        // Set again on each start, because a node that ran before has used its countdown up.
        m_fCountdown = fCOUNTDOWN;
    }
    else
    {
        SetFailed(true);
        SetFinished(true);
    }
    return bOk;
}

// Has three outcomes per frame: keep waiting while the rescuer is reviving, count down once it is
// not, or fail when the ally is gone or dead.
void Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI::PerFrameUpdate(f32 fSeconds)
{
    if (!IsFinished())
    {
        const u32 uRescued = m_pxProjectBrain->GetRescueActorGUID();
        const Talmor_ServerEntity_Actor* pxRescued =
            uRescued == uNO_RESCUE ? nullptr : Talmor_ServerEntity_Actor::FindByGUID(uRescued);
        Talmor_ServerEntity_Actor* pxRescuer = m_pxProjectBrain->GetServerActor();
        if (pxRescued && !pxRescued->IsDead())
        {
            // The revive clears the rescuer's target when it is over; then the rescuer lingers.
            if (!pxRescuer || !pxRescuer->IsResuscitating())
            {
                // Finishes only below zero. With frames of 0.5 the countdown goes 1.5, 1.0, 0.5,
                // 0.0 and then -0.5, so the fourth frame ends the step.
                m_fCountdown -= fSeconds;
                if (m_fCountdown < 0.0f)
                    SetFinished(true);
            }
        }
        else
        {
            // The ally died or its actor is gone while the brain still names it, so the rescuer
            // must not keep it as a target.
            if (uRescued != uNO_RESCUE && pxRescuer)
                pxRescuer->SetResuscitationTarget(uNO_RESCUE);
            SetFailed(true);
            SetFinished(true);
        }
    }
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
}

bool Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI::GetDebugText(Kelto_String& rsText)
{
    return WriteRescueDebugText(*this, rsText);
}

bool Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI") &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

// Only the version and the base block are written; the countdown is not part of the saved data.
void Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
