/*
 * Runs a soldier's shooting as a small state machine, updated once per frame, that moves between
 * idle, firing and reloading. Activate picks the target and raises the aim, idle counts down a
 * pause, firing asks the weapon to begin and waits until it is ready again, and an empty magazine
 * leads to a reload child. The weapon is steered by requests and watched through its ready state,
 * with m_bFiring recording that a burst was asked for. OnStop puts the aim back as Activate found
 * it.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_fireweapon.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_weapon.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_weapon.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_FIRE_WEAPON, Talmor_Behaviour_BTA_FireWeapon)

namespace
{
// Gives null when the node has no params or params of another type, so the cast is made after the
// type check. Callers treat null as a node on defaults: current threat as target, first usage,
// finish on a dead target.
const Talmor_BehaviourParams_BTA_FireWeapon* FireParamsOf(const Vesk_Behaviour& xBehaviour)
{
    const Vesk_BehaviourParams* pxParams = xBehaviour.GetParams();
    return pxParams && pxParams->IsBaseOrDerivativeOf(Talmor_BehaviourParams_BTA_FireWeapon::uTYPE)
               ? static_cast<const Talmor_BehaviourParams_BTA_FireWeapon*>(pxParams)
               : nullptr;
}

// Weapons of this item type wait the scope-glint delay before each burst; those of the turret
// type take the turret's burst pauses.
const s32 iITEM_TYPE_SCOPED = 1;
const s32 iITEM_TYPE_TURRET = 4;
const u32 uUSAGE_FIRE = 3;
const u32 uUSAGE_SECOND_FIRE = 2;
} // namespace

Talmor_Behaviour_BTA_FireWeapon::Talmor_Behaviour_BTA_FireWeapon(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uTYPE, pxBrain),
      m_uTargetGuid(KELTO_GUID_UNREGISTERED),
      m_bFiring(false),
      m_bFinishInsteadOfReloading(false),
      m_fPreFireDelay(0.0f),
      m_bPreFireDelayStarted(false),
      m_bFriendlyStopSent(false),
      m_bWasAimingAtStart(false),
      m_uUpdateState(UPDATE_STATE_IDLE),
      m_fNextShotDelay(0.0f)
{
}

bool Talmor_Behaviour_BTA_FireWeapon::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uTYPE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// ---------------------------------------------------------------------------
// Saved state

bool Talmor_Behaviour_BTA_FireWeapon::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_FireWeapon") ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Blocks before version 2 have no m_bFinishInsteadOfReloading, so it keeps the value it had,
    // false in a newly built node. The dropped value must still be read, or the GUID would be
    // taken from its bytes.
    if (xReader.GetVersion() < 2)
    {
        // The older blocks kept the params' target beside the GUID it resolved to.
        Vesk_MetaValue xDropped;
        if (!xDropped.ReadFromChunkStream(xStream))
            return false;
        xStream >> m_uTargetGuid;
        return true;
    }
    xStream >> m_uTargetGuid;
    xStream >> m_bFinishInsteadOfReloading;
    return true;
}

void Talmor_Behaviour_BTA_FireWeapon::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Beyond the base data, the target and one flag are saved. The state and the delays are not,
    // so a newly built node that is loaded begins idle with zero delays.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_uTargetGuid;
    xStream << m_bFinishInsteadOfReloading;
}

// ---------------------------------------------------------------------------
// Start and stop

bool Talmor_Behaviour_BTA_FireWeapon::Activate()
{
    Vesk_Behaviour_BTA_Base::Activate();
    if (const Talmor_BehaviourParams_BTA_FireWeapon* pxParams = FireParamsOf(*this))
    {
        Kelto_Any_Type xValue;
        Kelto_Any_Object xTarget;
        if (pxParams->m_xTarget.GetValue(this, xValue, Kelto_Any_Type()) && xValue.GetValue(xTarget))
            m_uTargetGuid = xTarget.m_uGuid;
        m_bFinishInsteadOfReloading = pxParams->m_bFinishInsteadOfReloading;
    }
    else
    {
        // Without params the target is the brain's threat at this moment; it is not followed if
        // the threat changes later.
        const Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
        m_uTargetGuid = pxBrain ? pxBrain->GetCurrentThreatGUID() : KELTO_GUID_UNREGISTERED;
    }
    Talmor_ServerEntity_Actor* pxActor = Talmor_WeaponActions::GetActor(*this);
    m_bWasAimingAtStart = pxActor && pxActor->IsAiming();
    if (m_bWasAimingAtStart)
    {
        // The idle state fires below zero, not at zero, so the first update with a positive frame
        // time can already leave idle. A soldier who has to raise the weapon first waits
        // fFIRST_BURST_DELAY, 1.0 second.
        m_fNextShotDelay = 0.0f;
    }
    else
    {
        if (pxActor)
            pxActor->SetAiming(true);
        m_fNextShotDelay = fFIRST_BURST_DELAY;
    }
    m_bFiring = false;
    m_uUpdateState = UPDATE_STATE_IDLE;
    m_fPreFireDelay = 0.0f;
    m_bPreFireDelayStarted = false;
    m_bFriendlyStopSent = false;
    return true;
}

bool Talmor_Behaviour_BTA_FireWeapon::OnStop()
{
    DestroyChildWithType(uRELOAD_TYPE, true, false);
    Talmor_ServerEntity_Actor* pxActor = Talmor_WeaponActions::GetActor(*this);
    if (pxActor)
    {
        pxActor->SetAiming(m_bWasAimingAtStart);
        // Once the node stops, UpdateFiring no longer watches the burst, so for an actor killed in
        // the middle of one the weapon is told to end here.
        if (pxActor->IsDead() && m_bFiring)
            if (Talmor_Inventory_Item* pxWeapon = pxActor->GetCurrentWeapon())
                pxWeapon->RequestEndUsage(false, 0);
    }
    return Vesk_Behaviour_BTA_Base::OnStop();
}

bool Talmor_Behaviour_BTA_FireWeapon::CanBeInterrupted()
{
    // A burst under way is held against interruption until the weapon is ready again, unless the
    // brain is reacting to a grenade. Without a brain it stays held.
    if (!m_bFiring)
        return true;
    const Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    return pxBrain && pxBrain->IsReactingToGrenade();
}

// ---------------------------------------------------------------------------
// The state machine

void Talmor_Behaviour_BTA_FireWeapon::SetUpdateState(u32 uState)
{
    m_uUpdateState = uState;
    // A node set to finish instead of reloading does not enter the reloading state: it goes idle
    // and finishes, without being marked failed here.
    if (uState == UPDATE_STATE_RELOADING && m_bFinishInsteadOfReloading)
    {
        m_uUpdateState = UPDATE_STATE_IDLE;
        SetFinished(true);
    }
}

bool Talmor_Behaviour_BTA_FireWeapon::FinishesWhenTargetDead() const
{
    const Talmor_BehaviourParams_BTA_FireWeapon* pxParams = FireParamsOf(*this);
    return !pxParams || pxParams->m_bFinishWhenTargetDead;
}

bool Talmor_Behaviour_BTA_FireWeapon::IsTargetDeadAndFinishing() const
{
    // A target that can't be found does not count as dead, so the node carries on; MayFire takes a
    // missing target the same way and allows the shot.
    const Kelto_ServerEntity_PhysicalObject* pxTarget = Kelto_ServerEntity_PhysicalObject::FindByGUID(m_uTargetGuid);
    return pxTarget && pxTarget->IsDead() && FinishesWhenTargetDead();
}

bool Talmor_Behaviour_BTA_FireWeapon::NeedsReload(const Talmor_Inventory_Item* pxWeapon) const
{
    const u32 uRounds = pxWeapon ? pxWeapon->GetRoundsInMagazine() : 0;
    return uRounds == 0 && m_uUpdateState != UPDATE_STATE_RELOADING;
}

bool Talmor_Behaviour_BTA_FireWeapon::MayFire(const Talmor_Inventory_Item* pxWeapon)
{
    if (!pxWeapon || pxWeapon->GetRoundsInMagazine() == 0)
        return false;
    if (IsFriendlyInLineOfFire())
        return false;
    const Kelto_ServerEntity_PhysicalObject* pxTarget = Kelto_ServerEntity_PhysicalObject::FindByGUID(m_uTargetGuid);
    return !pxTarget || !pxTarget->IsDead() || !FinishesWhenTargetDead();
}

void Talmor_Behaviour_BTA_FireWeapon::PerFrameUpdate(f32 fSeconds)
{
    Talmor_Inventory_Item* pxWeapon = Talmor_WeaponActions::GetCurrentWeapon(*this);
    // No return here: the state below still runs this frame, so a burst already begun goes on
    // being watched. MayFire refuses a new one on the same dead target.
    if (IsTargetDeadAndFinishing())
    {
        SetFailed(true);
        SetFinished(true);
    }
    if (!pxWeapon)
    {
        m_bFiring = false;
        SetFailed(true);
        SetFinished(true);
    }
    // Waits for the weapon to be ready, so a last burst ends before the reload starts. This runs
    // ahead of the switch, so an empty magazine skips the pause draw in UpdateFiring and the
    // reload child is made in the same frame.
    if (NeedsReload(pxWeapon) && pxWeapon && pxWeapon->IsReadyToUse())
    {
        m_bFiring = false;
        SetUpdateState(UPDATE_STATE_RELOADING);
    }
    switch (m_uUpdateState)
    {
    case UPDATE_STATE_IDLE:
        // Goes on falling while MayFire refuses, so a soldier held back by a friendly leaves idle
        // in the first frame the line is clear. From a 1.0 second delay with frames of 0.25, the
        // fourth leaves 0.0, which is not below zero, and the fifth passes.
        m_fNextShotDelay -= fSeconds;
        if (m_fNextShotDelay < 0.0f && MayFire(pxWeapon))
            SetUpdateState(UPDATE_STATE_FIREING);
        break;
    case UPDATE_STATE_RELOADING: UpdateReloading(pxWeapon); break;
    case UPDATE_STATE_FIREING: UpdateFiring(pxWeapon, fSeconds); break;
    default:
        m_bFiring = false;
        SetFinished(true);
        SetFailed(false);
        break;
    }
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
}

void Talmor_Behaviour_BTA_FireWeapon::UpdateReloading(const Talmor_Inventory_Item* pxWeapon)
{
    // The first call while reloading finds no child and creates one, later calls wait for it to
    // finish, and the last removes it and goes idle. Should the magazine still be empty, a later
    // update starts another reload.
    const Vesk_Behaviour* pxReload = FindChildWithType(uRELOAD_TYPE, false);
    if (pxReload)
    {
        if (!pxReload->IsFinished())
            return;
        DestroyChildWithType(uRELOAD_TYPE, true, false);
        m_fNextShotDelay =
            pxWeapon && pxWeapon->GetWeaponKind() == Talmor_Inventory_Item::WEAPON_KIND_RIFLE ? fRIFLE_RELOAD_PAUSE : 0.0f;
        SetUpdateState(UPDATE_STATE_IDLE);
        return;
    }
    if (!CreateChildWithType(uRELOAD_TYPE, nullptr, true))
    {
        SetFinished(true);
        SetFailed(true);
        SetUpdateState(UPDATE_STATE_IDLE);
    }
}

void Talmor_Behaviour_BTA_FireWeapon::UpdateFiring(Talmor_Inventory_Item* pxWeapon, f32 fSeconds)
{
    const bool bReady = pxWeapon && pxWeapon->IsReadyToUse();
    if (bReady && !m_bFiring)
    {
        // Checked again before the burst, because a friendly may step in during the pre-fire
        // delay. Going idle keeps what is left of that delay, since it is cleared in BeginBurst
        // and Activate.
        if (!MayFire(pxWeapon))
        {
            SetUpdateState(UPDATE_STATE_IDLE);
            return;
        }
        // The flag makes the delay be read once per burst, even when it comes out as zero. With a
        // delay of 1.0 and frames of 0.25, call one loads it, calls two to five bring it to 0.0
        // and call six begins the burst.
        if (pxWeapon->GetItemType() == iITEM_TYPE_SCOPED && !m_bPreFireDelayStarted)
        {
            if (Talmor_Settings::IsScopeGlintEnabled())
            {
                const Kelto_Blueprint* pxTactical = Talmor_Settings::GetTacticalDifficultyBlueprint();
                m_fPreFireDelay = pxTactical ? pxTactical->GetBlueprintValueFloat(uPRE_FIRE_DELAY_KEY, 0.0f) : 0.0f;
            }
            m_bPreFireDelayStarted = true;
            return;
        }
        if (m_fPreFireDelay > 0.0f)
        {
            m_fPreFireDelay -= fSeconds;
            return;
        }
        BeginBurst(pxWeapon);
        return;
    }
    if (!m_bFiring)
        return;
    // The weapon is still busy with the burst: a friendly stepping into the line ends it early.
    // The flag keeps this to one request per burst, and m_bFiring stays set until the weapon is
    // ready.
    if (!bReady)
    {
        if (!m_bFriendlyStopSent && IsFriendlyInLineOfFire())
        {
            if (pxWeapon)
                pxWeapon->RequestEndUsage(false, 0);
            m_bFriendlyStopSent = true;
        }
        return;
    }
    // Ready again with m_bFiring set means the burst is over, by itself or by the request above,
    // and the next pause counts from here.
    m_bFiring = false;
    m_fNextShotDelay = DrawNextShotDelay(pxWeapon);
    SetUpdateState(UPDATE_STATE_IDLE);
}

void Talmor_Behaviour_BTA_FireWeapon::BeginBurst(Talmor_Inventory_Item* pxWeapon)
{
    // No soldier opens fire once the level has ended.
    if (!pxWeapon || pxWeapon->GetRoundsInMagazine() == 0 || !pxWeapon->IsReadyToUse() ||
        pxWeapon->GetItemClass() != Talmor_Inventory_Item::CLASS_WEAPON || Talmor_Multiplayer_Game::IsMatchEnding())
        return;
    const Talmor_BehaviourParams_BTA_FireWeapon* pxParams = FireParamsOf(*this);
    const bool bSecond = pxWeapon->HasAlternativeUsage() && pxParams && pxParams->m_bUseSecondUsage;
    pxWeapon->RequestBeginUsage(bSecond ? uUSAGE_SECOND_FIRE : uUSAGE_FIRE, 0);
    m_bFiring = true;
    m_fPreFireDelay = 0.0f;
    m_bPreFireDelayStarted = false;
    m_bFriendlyStopSent = false;
}

f32 Talmor_Behaviour_BTA_FireWeapon::DrawNextShotDelay(const Talmor_Inventory_Item* pxWeapon) const
{
    // Stays at 50 when the target or the actor is missing, so that a pause is still drawn from the
    // brain's tuning.
    f32 fDistance = fUNKNOWN_TARGET_DISTANCE;
    const Kelto_ServerEntity_PhysicalObject* pxTarget = Kelto_ServerEntity_PhysicalObject::FindByGUID(m_uTargetGuid);
    const Talmor_ServerEntity_Actor* pxActor = Talmor_WeaponActions::GetActor(*this);
    if (pxTarget && pxActor)
        fDistance = (pxTarget->GetPosition() - pxActor->GetPosition()).Magnitude();
    const Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    if (!pxBrain)
        return 0.0f;
    const bool bTurret = pxWeapon && pxWeapon->GetItemType() == iITEM_TYPE_TURRET;
    // The pause curves read at the distance; a brain without a curve answers its fixed pauses.
    f32 fMin = 0.0f;
    f32 fMax = 0.0f;
    if (bTurret)
        pxBrain->GetTurretBurstPause(fMin, fMax, fDistance);
    else
        pxBrain->GetBurstPause(fMin, fMax, fDistance);
    return Kelto_Random::GetFloatInRange(fMin, fMax);
}

// ---------------------------------------------------------------------------
// The friendly-fire test

bool Talmor_Behaviour_BTA_FireWeapon::BlocksLineOfFire(const Kelto_Vector_3& xMuzzle,
                                                       const Kelto_Matrix_3x3& xMuzzleOrientation,
                                                       const Kelto_Vector_3& xAimPoint, f32 fTargetDistance,
                                                       f32 fRange, f32 fHorizontalSine, f32 fVerticalSine)
{
    // Below, z counts as ahead of the muzzle, x as sideways and y as up or down. Dividing x and y
    // by the distance gives sines to hold against the limits: within range and with a horizontal
    // limit of 0.1, a local point (1, 0, 10) has distance about 10.05 and sine 0.0995 and blocks,
    // while (2, 0, 10) gives 0.196 and does not.
    const Kelto_Vector_3 xLocal = xMuzzleOrientation * (xAimPoint - xMuzzle);
    // Every soldier walks every actor each frame of a burst: most are out of range or behind, and
    // are told apart on the squared length before any root or division.
    const f32 fDistanceSquared = xLocal.MagnitudeSquared();
    // The negated comparisons also reject a NaN distance. The 1e18 test skips the square of the
    // 1e30 that stands for no target, which would overflow a float.
    if (!(fDistanceSquared <= fRange * fRange) || xLocal.z < 0.0f ||
        (fTargetDistance < 1e18f && !(fDistanceSquared <= fTargetDistance * fTargetDistance)))
        return false;
    const f32 fDistance = Kelto_Maths::Sqrt(fDistanceSquared);
    // An aim point on the muzzle itself has no direction to lie in.
    if (!(fDistance > 0.0f))
        return false;
    return fDistance <= fTargetDistance && fDistance <= fRange && std::fabs(xLocal.x) / fDistance < fHorizontalSine &&
           std::fabs(xLocal.y) / fDistance < fVerticalSine;
}

bool Talmor_Behaviour_BTA_FireWeapon::FindMuzzle(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    Talmor_ServerEntity_Actor* pxActor = Talmor_WeaponActions::GetActor(*this);
    // The weapon's own model carries the same marker; the server's actor world answers for the
    // actor's skin, which holds the weapon while it is drawn.
    return pxActor && Talmor_ServerActor_World::Get().GetMarkerTransform(*pxActor, uMUZZLE_MARKER, rxPosition, rxOrientation);
}

bool Talmor_Behaviour_BTA_FireWeapon::IsFriendlyInLineOfFire()
{
    Kelto_Vector_3 xMuzzle;
    Kelto_Matrix_3x3 xOrientation;
    // Without a muzzle position the answer is no friendly, so the shot is not held back.
    if (!FindMuzzle(xMuzzle, xOrientation))
        return false;
    const Talmor_ServerEntity_Actor* pxShooter = Talmor_WeaponActions::GetActor(*this);
    if (!pxShooter)
        return false;
    const u32 uAllegiance = pxShooter->GetAllegiance();
    // With no target found this stays so large that the test range alone limits how far away a
    // friendly counts.
    f32 fTargetDistance = 1e30f;
    if (const Kelto_ServerEntity_PhysicalObject* pxTarget = Kelto_ServerEntity_PhysicalObject::FindByGUID(m_uTargetGuid))
        fTargetDistance = (pxTarget->GetPosition() - xMuzzle).Magnitude();
    const Vesk_Project_Brain::FriendlyFireTuning& rxTest = Vesk_Project_Brain::GetFriendlyFireTuning();
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&Talmor_ServerEntity_Actor::GetList(), true); !it.IsFinished();
         it.Next())
    {
        const Talmor_ServerEntity_Actor* pxActor = it.GetCurrent();
        if (!pxActor->IsActive() || !pxActor->IsAIControlled() || pxActor->GetAllegiance() != uAllegiance ||
            pxActor->IsDead())
            continue;
        Kelto_Vector_3 xAimPoint;
        pxActor->GetTargetPoint(xAimPoint, false);
        if (BlocksLineOfFire(xMuzzle, xOrientation, xAimPoint, fTargetDistance, rxTest.m_fRange,
                             rxTest.m_fHorizontalHalfSine, rxTest.m_fVerticalHalfSine))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Debug text

const char* Talmor_Behaviour_BTA_FireWeapon::GetStateName(u32 uState)
{
    switch (uState)
    {
    case UPDATE_STATE_UNSET: return "UPDATE_STATE_UNSET";
    case UPDATE_STATE_IDLE: return "UPDATE_STATE_IDLE";
    case UPDATE_STATE_RELOADING: return "UPDATE_STATE_RELOADING";
    case UPDATE_STATE_FIREING: return "UPDATE_STATE_FIREING";
    default: return "UPDATE_STATE_UNSET";
    }
}

bool Talmor_Behaviour_BTA_FireWeapon::GetDebugText(Kelto_String& rsText)
{
    // The firing line's draw belongs to the debug renderer, which the server has none of.
    char acLine[96];
    // The longest state name gives 67 characters, so 96 leaves room.
    std::snprintf(acLine, sizeof(acLine), "A: Fire Weapon at target: 0x%08X, state %s ", m_uTargetGuid,
                  GetStateName(m_uUpdateState));
    rsText = acLine;
    return true;
}
