/*
 * Decorator that ties its brain's owner to a parent entity while its child runs. Activation
 * resolves the parent and marker from the parameters into two members, links the owner with them
 * and only then starts the child. Updates copy the child's end through Talmor_BTD_Mirror, and the
 * stop unlinks before the base class stops. The two members go into the saved state, and a refresh
 * resolves and links again if the decorator is active.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/decorators/talmor_behaviour_btd_attach.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_attach.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/decorators/talmor_behaviour_btd_modifytraversal.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTD_ATTACH, Talmor_Behaviour_BTD_Attach)

Talmor_Behaviour_BTD_Attach::Talmor_Behaviour_BTD_Attach(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTD_Base(TALMOR_BT_TYPE_BTD_ATTACH, pxBrain), m_uParentGuid(KELTO_GUID_UNREGISTERED), m_uMarkerHash(0)
{
}

bool Talmor_Behaviour_BTD_Attach::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTD_ATTACH || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

// Both values are read into locals first, and the members change only once parent and marker have
// each resolved to the right kind. On false the GUID and hash keep what they held before, so the
// result has to be checked before Attach uses them.
bool Talmor_Behaviour_BTD_Attach::ResolveAttachment()
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTD_ATTACH))
        return false;
    const Talmor_BehaviourParams_BTD_Attach& xParams = *static_cast<const Talmor_BehaviourParams_BTD_Attach*>(pxParams);
    Kelto_Any_Type xParent;
    Kelto_Any_Type xMarker;
    Kelto_Any_Object xObject;
    Kelto_Any_HashID xHash;
    if (!xParams.m_xParent.GetValue(this, xParent, Kelto_Any_Type()) || !xParent.GetValue(xObject) ||
        !xParams.m_xMarker.GetValue(this, xMarker, Kelto_Any_Type()) || !xMarker.GetValue(xHash))
        return false;
    m_uParentGuid = xObject.m_uGuid;
    m_uMarkerHash = xHash.m_uHashID;
    return true;
}

// Finds the owner by GUID at each call, as Detach does, so no pointer to the entity is kept
// between calls.
bool Talmor_Behaviour_BTD_Attach::Attach()
{
    Kelto_ServerEntity_PhysicalObject* pxOwner =
        GetBrain() ? Kelto_ServerEntity_PhysicalObject::FindByGUID(GetBrain()->GetOwnerGUID()) : nullptr;
    if (!pxOwner)
    {
        KELTO_ASSERT(false, "Attach() - failed to get owner");
        return false;
    }
    // An owner on another parent keeps it: the decorator does not take it away.
    if (pxOwner->GetParentGuid() != KELTO_GUID_UNREGISTERED)
        return false;
    pxOwner->LinkToParent(m_uParentGuid, m_uMarkerHash, true);
    return true;
}

void Talmor_Behaviour_BTD_Attach::Detach()
{
    Kelto_ServerEntity_PhysicalObject* pxOwner =
        GetBrain() ? Kelto_ServerEntity_PhysicalObject::FindByGUID(GetBrain()->GetOwnerGUID()) : nullptr;
    if (pxOwner && pxOwner->GetParentGuid() != KELTO_GUID_UNREGISTERED)
        pxOwner->UnlinkFromParent();
}

bool Talmor_Behaviour_BTD_Attach::Activate()
{
    if (!Vesk_Behaviour_BTD_Base::Activate())
        return false;
    // The order matters: Attach reads the GUID and hash that ResolveAttachment has just stored.
    // When either fails the child is not started and the decorator ends as failed.
    if (!ResolveAttachment() || !Attach())
    {
        SetFailed(true);
        SetFinished(true);
        return false;
    }
    return Talmor_BTD_Mirror::StartChild(*this);
}

void Talmor_Behaviour_BTD_Attach::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    Talmor_BTD_Mirror::FollowChild(*this);
}

void Talmor_Behaviour_BTD_Attach::OnRefresh()
{
    Vesk_Behaviour_BTD_Base::OnRefresh();
    if (!IsActive())
        return;
    // The parameters are resolved afresh, so values read from a saved state are replaced when they
    // resolve; a failure ends the decorator as it does in Activate.
    if (!ResolveAttachment() || !Attach())
    {
        SetFailed(true);
        SetFinished(true);
    }
}

bool Talmor_Behaviour_BTD_Attach::OnStop()
{
    Detach();
    return Vesk_Behaviour_BTD_Base::OnStop();
}

bool Talmor_Behaviour_BTD_Attach::GetDebugText(Kelto_String& rsText)
{
    rsText = "D: Attach";
    return true;
}

bool Talmor_Behaviour_BTD_Attach::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTD_Attach") ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // The two u32 values take 8 bytes; with fewer left, the read stops before either member is
    // changed.
    if (xStream.GetBytesLeft() < 2 * sizeof(u32))
    {
        KELTO_ASSERT(false, "Talmor_Behaviour_BTD_Attach::ReadFromChunkStream - saved state cut short");
        return false;
    }
    xStream >> m_uParentGuid;
    xStream >> m_uMarkerHash;
    return true;
}

void Talmor_Behaviour_BTD_Attach::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
    xStream << m_uParentGuid;
    xStream << m_uMarkerHash;
}
