#include "project/talmor/vesk/behaviour/behaviourtypes/bt/decorators/talmor_behaviour_btd_lockrescue.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_lockrescue.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTD_LOCK_RESCUE, Talmor_Behaviour_BTD_LockRescue)

Talmor_Behaviour_BTD_LockRescue::Talmor_Behaviour_BTD_LockRescue(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTD_Base(TALMOR_BT_TYPE_BTD_LOCK_RESCUE, pxBrain), m_pxProjectBrain(pxBrain),
      m_uLockedGuid(KELTO_GUID_UNREGISTERED)
{
}

bool Talmor_Behaviour_BTD_LockRescue::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTD_LOCK_RESCUE || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTD_LockRescue::Activate()
{
    if (!Vesk_Behaviour_BTD_Base::Activate())
    {
        SetFailed(true);
        return false;
    }
    m_uLockedGuid = m_pxProjectBrain->GetRescueActorGUID();
    Talmor_ServerEntity_Actor* pxLocked =
        m_uLockedGuid == KELTO_GUID_UNREGISTERED ? nullptr : Talmor_ServerEntity_Actor::FindByGUID(m_uLockedGuid);
    if (!pxLocked || pxLocked->IsDead())
    {
        SetFailed(true);
        SetFinished(true);
        return false;
    }
    pxLocked->SetRescueLocked(true);
    // The rescuer's way to the place beside the ally may run into the ally's body (a place on its
    // far side, the near one found taken as it fell). Bumped, the body slides ahead of the rescuer,
    // and the place with it, a little at each step: the walk then gains enough never to count as
    // stuck, and never arrives. For as long as the claim holds the two pass through each other.
    Talmor_ServerEntity_Actor::SetBodiesPassEachOther(m_pxProjectBrain->GetServerActor(), pxLocked, true);
    m_pxProjectBrain->TestAndSetRescuePositionAsLeftOrRight();
    m_pxProjectBrain->DecideResuscitateOnTheSpot();
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        SetFailed(true);
        SetFinished(true);
        return true;
    }
    if (!pxChild->Activate())
    {
        SetFailed(true);
        SetFinished(true);
        return false;
    }
    SetFailed(pxChild->HasFailed());
    SetFinished(pxChild->IsFinished());
    return true;
}

void Talmor_Behaviour_BTD_LockRescue::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    if (IsFinished())
        return;
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild || pxChild->IsFinished())
    {
        SetFailed(!pxChild || pxChild->HasFailed());
        SetFinished(true);
        return;
    }
    const Talmor_ServerEntity_Actor* pxLocked = Talmor_ServerEntity_Actor::FindByGUID(m_uLockedGuid);
    const bool bGone = !pxLocked || m_pxProjectBrain->GetRescueActorGUID() != m_uLockedGuid;
    const bool bDead = pxLocked && pxLocked->IsDead();
    if ((bGone || bDead) && pxChild->IsInterruptible())
    {
        // An ally that died has been seen to: only losing it otherwise is a failure.
        SetFailed(bGone);
        SetFinished(true);
    }
}

bool Talmor_Behaviour_BTD_LockRescue::OnStop()
{
    // The lock is this node's while its brain still holds the rescue: a brain that let the rescue
    // go (its rescuer felled) released the lock with it, and a lock found since is a second
    // rescuer's, whose revive must not end with this one.
    const bool bOwnLock = m_pxProjectBrain->GetRescueActorGUID() == m_uLockedGuid;
    // A rescue that ended without a revive (its subtree failed: the ally could not be reached or
    // revived) gives the ally up, with no time left to bleed. One cut off while it still ran, by a
    // branch above it in the tree (a grenade to get away from), gave nothing up: the ally bleeds on
    // from what it had left, and its squad sends a rescuer again.
    const bool bGivenUp = IsFinished();
    m_pxProjectBrain->SetRescueActorGUID(KELTO_GUID_UNREGISTERED);
    Talmor_ServerEntity_Actor::SetBodiesPassEachOther(m_pxProjectBrain->GetServerActor(),
                                                      Talmor_ServerEntity_Actor::FindByGUID(m_uLockedGuid), false);
    if (Talmor_ServerEntity_Actor* pxLocked = bOwnLock ? Talmor_ServerEntity_Actor::FindByGUID(m_uLockedGuid) : nullptr)
        if (pxLocked->IsRescueLocked())
        {
            pxLocked->SetRescueLocked(false);
            if (bGivenUp)
                pxLocked->ClearIncapacitationDuration();
        }
    return Vesk_Behaviour_BTD_Base::OnStop();
}

bool Talmor_Behaviour_BTD_LockRescue::GetDebugText(Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    char acLine[96];
    std::snprintf(acLine, sizeof(acLine), "D: %s (%d)", pxParams ? pxParams->GetName() : "Lock Rescue",
                  static_cast<int>(m_uLockedGuid));
    rsText = acLine;
    return true;
}

bool Talmor_Behaviour_BTD_LockRescue::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTD_LockRescue") ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_uLockedGuid;
    return true;
}

void Talmor_Behaviour_BTD_LockRescue::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
    xStream << m_uLockedGuid;
}
