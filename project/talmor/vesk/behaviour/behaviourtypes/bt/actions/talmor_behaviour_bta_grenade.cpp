/*
 * Runs two soldier actions: throwing a grenade and reacting to one. The throw asks the item to
 * begin in Activate, then follows the item's state and count each frame until it has been thrown
 * and a short delay is over. The reaction waits for the sound of a grenade nearby, keeps its GUID,
 * and passes through state handlers that lead to cowering, or to a reaction move and recovery. It
 * borrows path searches from the brain for a movement child to run, and it plays moves by message,
 * then watches the client actor to see them start and end.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_grenade.h"

#include <cstdio>

#include "kelto/independent/ai/kelto_navigation_path.h"
#include "kelto/independent/ai/kelto_navigation_refine.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_weapon.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_THROW_GRENADE, Talmor_Behaviour_BTA_ThrowGrenade)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_REACT_TO_GRENADE, Talmor_Behaviour_BTA_ReactToGrenade)

// ---------------------------------------------------------------------------
// Throw grenade

Talmor_Behaviour_BTA_ThrowGrenade::Talmor_Behaviour_BTA_ThrowGrenade(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uTYPE, pxBrain),
      m_pxGrenade(nullptr),
      m_bDone(true),
      m_bReleased(false),
      m_fPostThrowDelay(0.0f),
      m_bPostThrowDelayStarted(false),
      m_bUsageSeen(false),
      m_uCountAtStart(0),
      m_fTimeToRelease(0.0f)
{
}

bool Talmor_Behaviour_BTA_ThrowGrenade::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uTYPE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_ThrowGrenade::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_ThrowGrenade") &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTA_ThrowGrenade::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

Talmor_Inventory_Item* Talmor_Behaviour_BTA_ThrowGrenade::FindGrenade() const
{
    // Looked up anew by Activate and in each update, so m_pxGrenade is not relied on from one
    // frame to the next. Null means no actor, no inventory or no such item.
    Talmor_ServerEntity_Actor* pxActor = Talmor_WeaponActions::GetActor(*this);
    const Talmor_Inventory_System* pxInventory = pxActor ? pxActor->GetInventorySystem() : nullptr;
    return pxInventory ? pxInventory->FindItemByClass(Talmor_Inventory_System::uGROUP_ITEM,
                                                      Talmor_Inventory_Item::CLASS_THROWN_PROJECTILE)
                       : nullptr;
}

bool Talmor_Behaviour_BTA_ThrowGrenade::Activate()
{
    bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    // The node may be activated again, so all traces of the last throw go first; a leftover
    // m_bReleased or m_bUsageSeen would make the new one look thrown.
    m_bDone = true;
    m_bReleased = false;
    m_fPostThrowDelay = 0.0f;
    m_bPostThrowDelayStarted = false;
    m_bUsageSeen = false;
    m_uCountAtStart = 0;
    m_fTimeToRelease = 0.0f;
    if (bStarted)
    {
        bStarted = false;
        Talmor_ServerEntity_Actor* pxActor = Talmor_WeaponActions::GetActor(*this);
        const Talmor_Inventory_System* pxInventory = pxActor ? pxActor->GetInventorySystem() : nullptr;
        const Talmor_Inventory_Item* pxWeapon =
            pxInventory ? pxInventory->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
        m_pxGrenade = FindGrenade();
        // No soldier throws once the level has ended.
        if (pxWeapon && pxWeapon->IsReadyToUse() && m_pxGrenade && m_pxGrenade->GetCount() != 0 &&
            !Talmor_Multiplayer_Game::IsMatchEnding())
        {
            // Taken before the begin request, as PerFrameUpdate spots a throw by the count falling
            // below this: 3 at the start and 2 later means thrown.
            m_uCountAtStart = m_pxGrenade->GetCount();
            bStarted = m_pxGrenade->RequestBeginUsage(1, 0);
            if (Talmor_ServerEntity_Squad* pxSquad = Talmor_WeaponActions::GetProjectBrain(*this)->GetSquad())
                pxSquad->ResetGrenadeTimer();
            m_bDone = false;
        }
    }
    if (!bStarted)
    {
        SetFinished(true);
        SetFailed(true);
    }
    return bStarted;
}

void Talmor_Behaviour_BTA_ThrowGrenade::PerFrameUpdate(f32 fSeconds)
{
    m_pxGrenade = FindGrenade();
    if (!m_pxGrenade)
    {
        SetFinished(true);
        SetFailed(true);
        Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
        return;
    }
    if (!m_bDone)
    {
        // Remembers that the usage was seen running. Without it, a ready item could be one that
        // has not begun yet as well as one that has finished.
        if (m_pxGrenade->IsUsing(false))
            m_bUsageSeen = true;
        if (m_pxGrenade->IsInUse() && !m_bReleased)
        {
            m_pxGrenade->RequestEndUsage(false, Talmor_Inventory_Item::TRANSITION_USE_RELEASED);
            m_bReleased = true;
        }
        // Without a hold animation the master passes through in use within one frame and throws
        // by itself: this copy may see only the usage's other states, or only the count drop.
        if (!m_bReleased && ((m_bUsageSeen && m_pxGrenade->IsReadyToUse()) ||
                             m_pxGrenade->GetCount() < m_uCountAtStart))
            m_bReleased = true;
        // Times the stretch up to the release and the item's return to ready. Once the post-throw
        // delay starts the time-out no longer applies, so that delay can't turn a throw into a
        // failure.
        if (!m_bPostThrowDelayStarted)
        {
            m_fTimeToRelease += fSeconds;
            if (m_fTimeToRelease >= fTHROW_TIME_OUT)
            {
                // A lost begin or an item stuck before its throw: give the tree back.
                if (!m_pxGrenade->IsReadyToUse())
                    m_pxGrenade->RequestEndUsage(true, Talmor_Inventory_Item::TRANSITION_CANCELLED);
                m_bDone = true;
                SetFinished(true);
                SetFailed(true);
                Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
                return;
            }
        }
        // Released is not enough: the item must be ready again before the delay starts, and the
        // flag keeps the delay from being set twice.
        if (m_pxGrenade->IsReadyToUse() && m_bReleased && !m_bPostThrowDelayStarted)
        {
            m_bPostThrowDelayStarted = true;
            m_fPostThrowDelay = fPOST_THROW_DELAY;
        }
        // Runs in the frame that sets the delay too: a delay of 0.5 with frames of 0.25 is over in
        // the second update, not the third.
        if (m_fPostThrowDelay > 0.0f)
            m_fPostThrowDelay -= fSeconds;
    }
    if (m_fPostThrowDelay <= 0.0f && m_bReleased && m_bPostThrowDelayStarted)
    {
        m_bDone = true;
        SetFinished(true);
        SetFailed(false);
    }
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
}

bool Talmor_Behaviour_BTA_ThrowGrenade::CanBeInterrupted()
{
    // m_bDone is true before a throw and after it, so the node holds on just while one is under
    // way. What breaks in on a throw is the brain's reacting flag, which the reaction node below
    // sets.
    if (m_bDone)
        return true;
    const Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    return pxBrain && pxBrain->IsReactingToGrenade();
}

// ---------------------------------------------------------------------------
// React to grenade

Talmor_Behaviour_BTA_ReactToGrenade::Talmor_Behaviour_BTA_ReactToGrenade(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uTYPE, pxBrain),
      m_iState(RTG_NUM_STATES),
      m_uGrenadeGuid(KELTO_GUID_UNREGISTERED),
      m_pxFleeSearch(nullptr),
      m_pxFleeRefiner(nullptr),
      m_xFleeDirection(0.0f, 0.0f, 0.0f)
{
}

Talmor_Behaviour_BTA_ReactToGrenade::~Talmor_Behaviour_BTA_ReactToGrenade()
{
    // The searches are on loan from the brain and must go back even if the node is destroyed
    // without OnStop; after Reset both pointers are null.
    if (Vesk_Brain* pxBrain = GetBrain())
    {
        pxBrain->ReleasePathSearch(m_pxFleeSearch);
        pxBrain->ReleasePathSearch(m_pxFleeRefiner);
    }
}

bool Talmor_Behaviour_BTA_ReactToGrenade::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uTYPE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_ReactToGrenade::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_ReactToGrenade") ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 0 holds the base data alone, version 1 adds the state and the GUID, version 2 the
    // flee direction; what a block lacks keeps its present value. The searches are not stored, so
    // a newly built node loaded in the analyse state starts a new one.
    if (xReader.GetVersion() >= 1)
    {
        xStream >> m_iState;
        xStream >> m_uGrenadeGuid;
    }
    if (xReader.GetVersion() >= 2)
        xStream >> m_xFleeDirection.x >> m_xFleeDirection.y >> m_xFleeDirection.z;
    return true;
}

void Talmor_Behaviour_BTA_ReactToGrenade::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_iState << m_uGrenadeGuid;
    xStream << m_xFleeDirection.x << m_xFleeDirection.y << m_xFleeDirection.z;
}

bool Talmor_Behaviour_BTA_ReactToGrenade::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(uTYPE))
        return false;
    m_uGrenadeGuid = KELTO_GUID_UNREGISTERED;
    m_iState = RTG_NUM_STATES;
    if (!bStarted)
    {
        SetFinished(true);
        SetFailed(true);
    }
    return bStarted;
}

bool Talmor_Behaviour_BTA_ReactToGrenade::OnStop()
{
    const bool bResult = Vesk_Behaviour_BTA_Base::OnStop();
    // The search is stopped while the child and the functors still exist; Reset then destroys the
    // child and gives the functors back.
    StopFleeSearch();
    Reset();
    return bResult;
}

void Talmor_Behaviour_BTA_ReactToGrenade::SetState(s32 iState)
{
    // Speech is tied to entering a state, so it is asked for once per entry and not once per
    // frame. RTG_NUM_STATES stands for no reaction, and entering it clears the grenade so that the
    // next one can be taken up.
    m_iState = iState;
    if (iState == RTG_STATE_COWER || iState == RTG_STATE_REACT)
    {
        if (Talmor_ServerEntity_Actor* pxActor = Talmor_WeaponActions::GetActor(*this))
            pxActor->PlayDialogue(iDIALOGUE_GRENADE);
    }
    else if (iState == RTG_NUM_STATES)
    {
        Reset();
    }
}

void Talmor_Behaviour_BTA_ReactToGrenade::Reset()
{
    // Forgets the grenade but leaves m_iState alone, which HandleCower relies on to stay in its
    // state. Clearing the brain's flag lets bursts and throws hold against interruption again.
    m_uGrenadeGuid = KELTO_GUID_UNREGISTERED;
    Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    if (pxBrain)
        pxBrain->SetReactingToGrenade(false);
    // The movement child works with the borrowed functors, so it goes before they are released.
    DestroyChildWithType(uMOVEMENT_TYPE, true, false);
    if (pxBrain)
    {
        pxBrain->ReleasePathSearch(m_pxFleeSearch);
        pxBrain->ReleasePathSearch(m_pxFleeRefiner);
    }
    m_pxFleeSearch = nullptr;
    m_pxFleeRefiner = nullptr;
    m_xFleeDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

void Talmor_Behaviour_BTA_ReactToGrenade::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    if (IsFinished())
        return;
    Talmor_ServerEntity_Actor* pxActor = Talmor_WeaponActions::GetActor(*this);
    if (pxActor && pxActor->GetStance() == Talmor_ServerEntity_Actor::STANCE_INCAPACITATED)
        return;
    Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    if (m_uGrenadeGuid == KELTO_GUID_UNREGISTERED && pxBrain && pxBrain->GetKnowledgeSystem())
    {
        Kelto_Vector_3 xHeardAt(0.0f, 0.0f, 0.0f);
        u32 uOrigin = KELTO_GUID_UNREGISTERED;
        if (pxBrain->GetKnowledgeSystem()->GetMostRecentSoundOfType(uSOUND_GRENADE, xHeardAt, uOrigin))
        {
            Kelto_Vector_3 xOwner;
            pxBrain->GetPosition(xOwner, 0);
            const Talmor_ServerProjectile_GenericProjectile* pxProjectile =
                Talmor_ServerProjectile_GenericProjectile::FindByGUID(uOrigin);
            // Compared on squares, without a root: a sound at offset (3, 0, 4) gives 25 against
            // the radius squared. The projectile must still be found, so an old sound whose
            // grenade has gone does not start a new reaction.
            if ((xHeardAt - xOwner).MagnitudeSquared() < fREACTION_RADIUS * fREACTION_RADIUS && pxProjectile &&
                pxProjectile->IsReactedToByAI())
            {
                m_uGrenadeGuid = pxProjectile->GetGuid();
                SetState(RTG_STATE_ANALYSE);
                pxBrain->SetReactingToGrenade(true);
            }
        }
    }
    // Also runs in the frame the grenade is first heard. After HandleCower clears the GUID, the
    // handlers rest until another grenade is heard.
    if (m_uGrenadeGuid != KELTO_GUID_UNREGISTERED)
        RunHandlers();
}

void Talmor_Behaviour_BTA_ReactToGrenade::RunHandlers()
{
    // A chain of handlers in one frame is no longer than the states there are: none loops.
    for (u32 uStep = 0; uStep < RTG_NUM_STATES && m_iState != RTG_NUM_STATES; ++uStep)
    {
        // A changed state is handled at once, an unchanged one ends the frame. When the flee
        // search completes, analyse, react and recover can all run in one frame.
        const s32 iBefore = m_iState;
        switch (m_iState)
        {
        case RTG_STATE_ANALYSE: HandleAnalyse(); break;
        case RTG_STATE_LOOK: HandleLook(); break;
        case RTG_STATE_COWER: HandleCower(); break;
        case RTG_STATE_REACT: HandleReact(); break;
        case RTG_STATE_RECOVER: HandleRecover(); break;
        case RTG_STATE_WAITFORRECOVERY: HandleWaitForRecovery(); break;
        default: break;
        }
        if (m_iState == iBefore)
            return;
    }
}

bool Talmor_Behaviour_BTA_ReactToGrenade::GetGrenadePosition(Kelto_Vector_3& rxPosition) const
{
    // A failed lookup is how the handlers learn that the grenade is gone; rxPosition is then left
    // as it was.
    const Talmor_ServerEntity_Projectile* pxGrenade = Talmor_ServerEntity_Projectile::FindByGUID(m_uGrenadeGuid);
    if (!pxGrenade)
        return false;
    rxPosition = pxGrenade->GetPosition();
    return true;
}

namespace
{
Kelto_Vector_3 FlatUnit(const Kelto_Vector_3& xVector)
{
    // Height is dropped, so a grenade up a slope is judged by its bearing alone: (3, 7, 4) becomes
    // (3, 0, 4) with length 5 and returns (0.6, 0, 0.8). No horizontal length gives a zero vector
    // and not a division by zero.
    Kelto_Vector_3 xFlat(xVector.x, 0.0f, xVector.z);
    const f32 fLength = xFlat.Magnitude();
    return fLength > 0.0f ? xFlat * (1.0f / fLength) : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}
} // namespace

void Talmor_Behaviour_BTA_ReactToGrenade::HandleAnalyse()
{
    Kelto_Vector_3 xGrenade;
    if (!GetGrenadePosition(xGrenade))
    {
        SetState(RTG_NUM_STATES);
        return;
    }
    Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    const Talmor_ServerEntity_Actor* pxActor = pxBrain->GetServerActor();
    const Talmor_ClientEntity_Actor* pxClient = pxBrain->GetClientActor();
    // A soldier on a turret or climbing off one stays in analyse and tries again next frame.
    if ((pxClient && pxClient->IsPlayingTurretDismountMove()) ||
        (pxActor && pxActor->GetMountedTurretGuid() != KELTO_GUID_UNREGISTERED))
        return;
    Kelto_Vector_3 xOwner;
    pxBrain->GetPosition(xOwner, 0);
    Kelto_Matrix_3x3 xOrientation;
    pxBrain->GetOrientation(xOrientation);
    // The dot product of flat unit vectors is the cosine of the angle between facing and grenade:
    // 1 ahead, 0 to the side, -1 behind. A soldier sent to look goes on to cower from there, not
    // to flee.
    if (FlatUnit(xOrientation.GetColumn2()).Dot(FlatUnit(xGrenade - xOwner)) < fBEHIND_COSINE)
    {
        SetState(RTG_STATE_LOOK);
        return;
    }
    // The search is set up once and polled from the same frame on, so it must not be acquired
    // again while m_pxFleeSearch is held.
    if (!m_pxFleeSearch)
    {
        Kelto_Navigation::NavigationFunctor* pxSearch = pxBrain->AcquirePathSearch(uFLEE_SEARCH_KIND);
        if (!pxSearch)
        {
            SetState(RTG_STATE_COWER);
            return;
        }
        pxSearch->SetTestParams(pxBrain->GetPathSearchParameters());
        pxSearch->SetArrivalParams(pxBrain->GetPathRefineParameters());
        if (pxSearch->IsOfType(uFLEE_SEARCH_KIND))
        {
            Kelto_Navigation::TacticalFleeFunctor* pxFlee = static_cast<Kelto_Navigation::TacticalFleeFunctor*>(pxSearch);
            pxFlee->SetStartPosition(xOwner);
            pxFlee->SetFleeFrom(xGrenade, fREACTION_RADIUS);
        }
        m_pxFleeSearch = pxSearch;
        m_pxFleeRefiner = pxBrain->AcquirePathSearch(uFLEE_REFINER_KIND);
        if (m_pxFleeRefiner)
        {
            m_pxFleeRefiner->SetTestParams(pxBrain->GetPathSearchParameters());
            m_pxFleeRefiner->SetArrivalParams(pxBrain->GetPathRefineParameters());
        }
        StartFleeSearch(m_pxFleeSearch, m_pxFleeRefiner);
    }
    Kelto_Vector_3 xProbe;
    const s32 iStatus = PollFleeSearch(xProbe);
    if (iStatus == FLEE_FAILED)
    {
        SetState(RTG_STATE_COWER);
        return;
    }
    if (iStatus != FLEE_COMPLETE)
        return;
    // Fleeing must not bring the soldier nearer: 4 away now and 3 at the probe gives 16 > 9, so he
    // cowers. An equal distance still flees.
    if ((xOwner - xGrenade).MagnitudeSquared() > (xProbe - xGrenade).MagnitudeSquared())
    {
        SetState(RTG_STATE_COWER);
        return;
    }
    const Kelto_Vector_3 xAway = xProbe - xOwner;
    const f32 fLength = xAway.Magnitude();
    m_xFleeDirection = fLength > 0.0f ? xAway * (1.0f / fLength) : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    SetState(RTG_STATE_REACT);
}

void Talmor_Behaviour_BTA_ReactToGrenade::HandleLook()
{
    Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    // While this move plays the soldier is not turned: the move is stopped and the node goes
    // straight to cowering.
    if (IsPlayingMove(uMOVE_WITH_TARGET_POS_AND_ORI))
    {
        Talmor_ClientEntity_Actor* pxClient = pxBrain->GetClientActor();
        if (Kelto_Movement_System* pxMovement = pxClient ? pxClient->GetMovementSystem() : nullptr)
            pxMovement->StopCurrentMove(true, false);
        SetState(RTG_STATE_COWER);
        return;
    }
    Kelto_Vector_3 xGrenade;
    if (!GetGrenadePosition(xGrenade))
    {
        SetState(RTG_NUM_STATES);
        return;
    }
    Kelto_Vector_3 xEyes;
    pxBrain->GetPosition(xEyes, uEYES_MARKER);
    Kelto_Vector_3 xDirection = xGrenade - xEyes;
    const f32 fLength = xDirection.Magnitude();
    if (!(fLength > 0.0f))
        return;
    xDirection = xDirection * (1.0f / fLength);
    // Asked again each frame until the look direction is within the cosine limit, as turning takes
    // time.
    pxBrain->FaceDirection(xDirection, Vesk_Brain_FacingRequest(0, uTYPE));
    Kelto_Vector_3 xFacing;
    pxBrain->GetLookDirection(xFacing);
    if (xFacing.Dot(xDirection) > fFACING_COSINE)
        SetState(RTG_STATE_COWER);
}

void Talmor_Behaviour_BTA_ReactToGrenade::HandleCower()
{
    Kelto_Vector_3 xGrenade;
    if (GetGrenadePosition(xGrenade))
    {
        // Sent again each frame until the client actor shows the move playing. m_xFleeDirection is
        // zero on this path, as HandleAnalyse sets it just on the way to react, where the same
        // move is sent.
        if (!IsPlayingMove(uMOVE_REACTION))
            SendMoveStart(uMOVE_REACTION, uREACTION_PAYLOAD_SIZE);
        return;
    }
    // The state stays: the node waits in it for the next grenade.
    Reset();
    SendMoveAbort(uMOVE_REACTION);
}

void Talmor_Behaviour_BTA_ReactToGrenade::HandleReact()
{
    SendMoveStart(uMOVE_REACTION, uREACTION_PAYLOAD_SIZE);
    SetState(RTG_STATE_RECOVER);
}

void Talmor_Behaviour_BTA_ReactToGrenade::HandleRecover()
{
    // Two waits: the reaction move has to end and the grenade has to be gone. The second also
    // holds the state in the frame the move was asked for, should it not be seen playing yet.
    if (IsPlayingMove(uMOVE_REACTION))
        return;
    Kelto_Vector_3 xGrenade;
    if (GetGrenadePosition(xGrenade))
        return;
    SendMoveStart(uMOVE_LOOK_AROUND, uLOOK_AROUND_PAYLOAD_SIZE);
    SetState(RTG_STATE_WAITFORRECOVERY);
}

void Talmor_Behaviour_BTA_ReactToGrenade::HandleWaitForRecovery()
{
    // Ending through RTG_NUM_STATES resets the node, which then listens for the next grenade
    // without finishing.
    if (!IsPlayingMove(uMOVE_LOOK_AROUND))
        SetState(RTG_NUM_STATES);
}

bool Talmor_Behaviour_BTA_ReactToGrenade::IsPlayingMove(u32 uMoveHash) const
{
    const Talmor_ClientEntity_Actor* pxClient = Talmor_WeaponActions::GetProjectBrain(*this)->GetClientActor();
    const Kelto_Movement_System* pxMovement = pxClient ? pxClient->GetMovementSystem() : nullptr;
    const Kelto_Move* pxMove = pxMovement ? pxMovement->GetCurrentMove() : nullptr;
    return pxMove && pxMove->GetHash() == uMoveHash;
}

void Talmor_Behaviour_BTA_ReactToGrenade::SendMoveStart(u32 uMoveHash, u32 uPayloadSize) const
{
    // A failed allocation drops the request quietly; HandleCower asks again next frame, as it does
    // not see the move play.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, uPayloadSize, 0);
    if (!pxMessage)
        return;
    u8* pucData = static_cast<u8*>(pxMessage->GetData());
    // Zeroed first, because the start data and the direction need not fill the payload and the
    // rest is sent as well.
    for (u32 u = 0; u < uPayloadSize; ++u)
        pucData[u] = 0;
    Kelto_Message_MoveStart xStart;
    xStart.Clear();
    xStart.SetMoveHash(uMoveHash);
    xStart.Write(pucData);
    // Three floats take 12 bytes, so the direction is written just when the payload reaches that
    // far: with an offset of 20, 32 bytes are enough and 31 are not.
    if (uPayloadSize >= uDIRECTION_OFFSET + 12)
    {
        pxMessage->WriteF32(uDIRECTION_OFFSET, m_xFleeDirection.x);
        pxMessage->WriteF32(uDIRECTION_OFFSET + 4, m_xFleeDirection.y);
        pxMessage->WriteF32(uDIRECTION_OFFSET + 8, m_xFleeDirection.z);
    }
    pxMessage->SetFromGuid(GetBrain()->GetOwnerGUID());
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Talmor_Behaviour_BTA_ReactToGrenade::SendMoveAbort(u32 uMoveHash) const
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_ABORT, Kelto_Message_MoveStart::uSIZE, 0);
    if (!pxMessage)
        return;
    Kelto_Message_MoveStart xAbort;
    xAbort.Clear();
    xAbort.SetMoveHash(uMoveHash);
    xAbort.Write(static_cast<u8*>(pxMessage->GetData()));
    pxMessage->SetFromGuid(GetBrain()->GetOwnerGUID());
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

namespace
{
Vesk_Behaviour_Movement* AsMovement(Vesk_Behaviour* pxChild)
{
    return pxChild && pxChild->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_MOVEMENT) ? static_cast<Vesk_Behaviour_Movement*>(pxChild)
                                                                                 : nullptr;
}
} // namespace

void Talmor_Behaviour_BTA_ReactToGrenade::StartFleeSearch(Kelto_Navigation::NavigationFunctor* pxSearch,
                                                          Kelto_Navigation::NavigationFunctor* pxRefiner)
{
    Vesk_Behaviour* pxChild = FindChildWithType(uMOVEMENT_TYPE, false);
    if (!pxChild)
        pxChild = CreateChildWithType(uMOVEMENT_TYPE, nullptr, true);
    Vesk_Behaviour_Movement* pxMovement = AsMovement(pxChild);
    if (!pxMovement || !pxSearch || !pxSearch->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_ASTAR))
        return;
    // Types are checked before the casts below: an A* search is required, while a refiner that is
    // missing or of the wrong type is left out.
    const bool bRefine = pxRefiner && pxRefiner->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_PATH_REFINE);
    // The functors stay lent to this node: the child does not own them.
    pxMovement->AsynchFindPath(static_cast<Kelto_Navigation::AStarFunctor*>(pxSearch),
                               bRefine ? static_cast<Kelto_Navigation::PathRefineFunctor*>(pxRefiner) : nullptr);
}

s32 Talmor_Behaviour_BTA_ReactToGrenade::PollFleeSearch(Kelto_Vector_3& rxProbe)
{
    Vesk_Behaviour* pxChild = FindChildWithType(uMOVEMENT_TYPE, false);
    Vesk_Behaviour_Movement* pxMovement = AsMovement(pxChild);
    // A missing child counts as failure, so HandleAnalyse cowers and does not wait for a search
    // that nothing runs.
    if (!pxMovement || pxMovement->HasFailed())
        return FLEE_FAILED;
    const u32 uStatus = pxMovement->GetSearchStatus();
    if (uStatus == Kelto_Navigation::STATUS_FAILED)
        return FLEE_FAILED;
    if (uStatus != Kelto_Navigation::STATUS_COMPLETE)
        return FLEE_WORKING;
    // A complete search can still have an empty route, which would leave nothing to probe.
    Kelto_Navigation::PathPointNode* pxFirst = pxMovement->GetRefinedRoute().GetHead();
    if (!pxFirst)
        return FLEE_FAILED;
    bool bAtEnd = false;
    // bAtEnd is not read afterwards, so a route that ends before the probe distance counts as
    // complete too.
    Kelto_Navigation::UpdateNearestPositionOnPath(pxFirst, pxFirst->GetValue().m_xPosition, fPROBE_DISTANCE, rxProbe,
                                                  bAtEnd);
    return FLEE_COMPLETE;
}

void Talmor_Behaviour_BTA_ReactToGrenade::StopFleeSearch()
{
    if (Vesk_Behaviour_Movement* pxMovement = AsMovement(FindChildWithType(uMOVEMENT_TYPE, false)))
        pxMovement->AsynchStopWork();
}

const char* Talmor_Behaviour_BTA_ReactToGrenade::GetStateName(s32 iState)
{
    // Indexed by the state's number, so the names must keep the enum's order. RTG_NUM_STATES is a
    // valid index and has the last entry; numbers outside the table fall back to its name.
    static const char* const s_aszNames[] = {"RTG_STATE_LOOK",    "RTG_STATE_BARK",    "RTG_STATE_RUN",
                                             "RTG_STATE_ANALYSE", "RTG_STATE_COWER",   "RTG_STATE_REACT",
                                             "RTG_STATE_RECOVER", "RTG_STATE_WAITFORRECOVERY", "RTG_NUM_STATES"};
    return iState >= 0 && iState <= RTG_NUM_STATES ? s_aszNames[iState] : "RTG_NUM_STATES";
}

bool Talmor_Behaviour_BTA_ReactToGrenade::GetDebugText(Kelto_String& rsText)
{
    rsText = "A: ";
    rsText += GetName();
    rsText += ": ";
    rsText += GetStateName(m_iState);
    return true;
}
