/*
 * Turns a soldier's turret request into actor moves, then polls the server actor's mounted turret
 * GUID to learn how they ended. Activation reads the requested turret from the brain and asks the
 * move tests handler for the move; the per-frame update sets the finished and failed flags before
 * handing on to the base update. The brain's request is the state both actions share: mounting
 * compares against it, and dismounting hands the brain an empty one when the actor is off.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_turret.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_weapon.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_MOUNT_TURRET, Talmor_Behaviour_BTA_MountTurret)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_DISMOUNT_TURRET, Talmor_Behaviour_BTA_DismountTurret)

Talmor_Behaviour_BTA_TurretBase::Talmor_Behaviour_BTA_TurretBase(u32 uType, Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain)
{
}

void Talmor_Behaviour_BTA_TurretBase::RequestTurretMove(u32 uKind, u32 uEntityGuid)
{
    // The move is requested on the client actor found through the brain's owner GUID, while the
    // nodes watch the server actor for the result.
    const Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    Talmor_ClientEntity_Actor* pxActor = pxBrain ? Talmor_ClientEntity_Actor::FindByGUID(pxBrain->GetOwnerGUID()) : nullptr;
    Talmor_Actor_MoveTestsHandler::RequestAIMove(uKind, pxActor, uEntityGuid, nullptr, true);
}

bool Talmor_Behaviour_BTA_TurretBase::ReadBlock(Kelto_Chunk_Stream& xStream, const char* szClass)
{
    // The version comes first and a refused version stops before the base data is read. The
    // literal 1 stands apart from the classes' uCHUNK_VERSION, so a new layout has to be changed
    // here and in WriteBlock together.
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, 1, szClass) && Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTA_TurretBase::WriteBlock(Kelto_Chunk_Stream& xStream)
{
    xStream << u32(1);
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Mount

Talmor_Behaviour_BTA_MountTurret::Talmor_Behaviour_BTA_MountTurret(Vesk_Project_Brain* pxBrain)
    : Talmor_Behaviour_BTA_TurretBase(uTYPE, pxBrain)
{
}

bool Talmor_Behaviour_BTA_MountTurret::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uTYPE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_MountTurret::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadBlock(xStream, "Talmor_Behaviour_BTA_MountTurret");
}

void Talmor_Behaviour_BTA_MountTurret::WriteToChunkStream(Kelto_Chunk_Stream& xStream) { WriteBlock(xStream); }

bool Talmor_Behaviour_BTA_MountTurret::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    const Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    const u32 uTurret = pxBrain->GetRequestedTurretGuid();
    // With no turret requested the node ends at once as failed and reports not started, even if
    // the base activation succeeded.
    if (uTurret == KELTO_GUID_UNREGISTERED)
    {
        SetFinished(true);
        SetFailed(true);
        return false;
    }
    if (bStarted)
    {
        // Standing up comes before the mount request. Without a server actor only this step is
        // skipped; the move is still requested.
        if (Talmor_ServerEntity_Actor* pxActor = pxBrain->GetServerActor())
            pxActor->ChangeStance(iSTANCE_STANDING, nullptr, true);
        RequestTurretMove(uMOVE_MOUNT_TURRET, uTurret);
    }
    return bStarted;
}

void Talmor_Behaviour_BTA_MountTurret::PerFrameUpdate(f32 fSeconds)
{
    const Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    const Talmor_ServerEntity_Actor* pxActor = pxBrain->GetServerActor();
    // The request is read again on each update, so a change of turret counts: if 7 was requested
    // at activation and the brain now asks for 9, being on 7 does not finish the node.
    const u32 uRequested = pxBrain->GetRequestedTurretGuid();
    if (uRequested == KELTO_GUID_UNREGISTERED)
    {
        // The request was withdrawn (the turret gone or taken): a soldier on no turret must not
        // read as mounted.
        SetFinished(true);
        SetFailed(true);
    }
    else if (pxActor && pxActor->GetMountedTurretGuid() == uRequested)
    {
        SetFinished(true);
        SetFailed(false);
    }
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
}

// ---------------------------------------------------------------------------
// Dismount

Talmor_Behaviour_BTA_DismountTurret::Talmor_Behaviour_BTA_DismountTurret(Vesk_Project_Brain* pxBrain)
    : Talmor_Behaviour_BTA_TurretBase(uTYPE, pxBrain), m_bDone(true)
{
}

bool Talmor_Behaviour_BTA_DismountTurret::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uTYPE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_DismountTurret::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadBlock(xStream, "Talmor_Behaviour_BTA_DismountTurret");
}

void Talmor_Behaviour_BTA_DismountTurret::WriteToChunkStream(Kelto_Chunk_Stream& xStream) { WriteBlock(xStream); }

bool Talmor_Behaviour_BTA_DismountTurret::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    const u32 uTurret = pxBrain->GetRequestedTurretGuid();
    if (uTurret == KELTO_GUID_UNREGISTERED)
    {
        SetFinished(true);
        SetFailed(true);
        return false;
    }
    const Talmor_ServerEntity_Actor* pxActor = pxBrain->GetServerActor();
    // The move is requested only if the actor sits on the requested turret. Otherwise m_bDone
    // keeps its value and the update below ends the node once it finds the actor on no turret.
    if (bStarted && pxActor && pxActor->GetMountedTurretGuid() == uTurret)
    {
        RequestTurretMove(uMOVE_DISMOUNT_TURRET, KELTO_GUID_UNREGISTERED);
        // The brain's two halves of "Should Dismount Turret": dismounting set, the request taken.
        pxBrain->SetTurretRequestPending(true);
        pxBrain->SetShouldDismountTurret(false);
        // From here CanBeInterrupted refuses until PerFrameUpdate sees the dismount complete.
        m_bDone = false;
    }
    return bStarted;
}

void Talmor_Behaviour_BTA_DismountTurret::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    const Talmor_ServerEntity_Actor* pxActor = pxBrain->GetServerActor();
    const Talmor_ClientEntity_Actor* pxClient = pxBrain->GetClientActor();
    const bool bDismounting = pxClient && pxClient->IsPlayingTurretDismountMove();
    // Both sides must agree: the client's dismount move has stopped playing and the server actor
    // is on no turret. A cleared GUID with the move still playing keeps the node waiting; a
    // missing server actor counts as being off.
    if (!bDismounting && (!pxActor || pxActor->GetMountedTurretGuid() == KELTO_GUID_UNREGISTERED))
    {
        m_bDone = true;
        pxBrain->SetTurretRequestPending(false);
        pxBrain->RequestTurret(KELTO_GUID_UNREGISTERED, false);
        SetFinished(true);
        SetFailed(false);
    }
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
}
