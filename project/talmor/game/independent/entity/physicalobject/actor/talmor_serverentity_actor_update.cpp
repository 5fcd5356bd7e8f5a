// The server actor's frame: it follows its client twin, runs its timers, makes the noises AI
// hears, and leaves the update list once its body has come to rest.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/actor/talmor_actor_ghostimagecontroller.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/vesk_project_system.h"

namespace
{
// Compared with squared lengths, so it stands for a length of 0.001.
const f32 fNEAR_ZERO_SQUARED = 1e-6f;

bool IsLoudNoiseType(u32 uType) { return uType == 0x10000 || uType == 0x10002 || uType == 2 || uType == 1; }
} // namespace

// Takes one snapshot of the client twin and uses it for the whole frame: first the turret, kill
// request and death handling, then movement, noises and timers, and last the saved body transform
// and the test for sleep. An actor whose position is invalid is destroyed before any of this.
void Talmor_ServerEntity_Actor::Update()
{
    if (m_uFlagsB & FLAGB_POSITION_INVALID)
    {
        Destroy();
        return;
    }
    const f32 fFrameTime = Kelto_Timers::GetGameFrameTime();
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    const u32 uGuid = GetGuid();

    const u32 uPending = FLAGA_PLAYER_CONVERTED_TO_AI | FLAGA_AI_TO_PLAYER_PENDING;
    // Both flags must be set. The pending one is cleared here, so the conversion is asked for once
    // and not every frame.
    if ((m_uFlagsA & uPending) == uPending)
    {
        m_uFlagsA &= ~static_cast<u32>(FLAGA_AI_TO_PLAYER_PENDING);
        if (Kelto_Message* pxConvert = Kelto_Network::AllocateMessage(TALMOR_MSGID_CONVERT_AI_TO_PLAYER, 0, 0))
            SendMessage(pxConvert, uGuid);
    }

    Talmor_ServerActor_TwinFrame xTwin;
    xTwin.m_uCountedTurretGuid = m_uMountedTurretGuid;
    const bool bTwin = rxWorld.GetTwinFrame(uGuid, xTwin);
    // The twin's turret is taken over unless the twin is in a turret move, during which the server
    // keeps its own value.
    if (bTwin && xTwin.m_uTurretGuid != m_uMountedTurretGuid && !xTwin.m_bTurretMove)
        m_uMountedTurretGuid = xTwin.m_uTurretGuid;

    if (IsAIControlled())
    {
        m_uFlagsB = IsMounted() ? (m_uFlagsB & ~static_cast<u32>(FLAGB_NOT_ON_TURRET)) : (m_uFlagsB | FLAGB_NOT_ON_TURRET);
        // The dead test keeps a request that still stands from damaging the actor again once it
        // has been killed.
        if (bTwin && xTwin.m_uKillRequestGuid != KELTO_GUID_UNREGISTERED && !IsDead())
        {
            Talmor_PhysicalObject_DamageRequest xRequest;
            xRequest.m_uDamageTypeHash = uDAMAGE_TYPE_DEFAULT;
            xRequest.m_fAmount = GetMaxHealth();
            xRequest.m_uAttackerGuid = xTwin.m_uKillRequestGuid;
            xRequest.m_fTime = Kelto_Timers::GetSyncedTime();
            xRequest.m_uVictimGuid = uGuid;
            xRequest.m_xHitPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
            xRequest.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
            xRequest.m_xSecondVector = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
            xRequest.m_abHitFlags[0] = true;
            ApplyDamage(xRequest, false, true);
        }
    }

    if (IsDead())
    {
        if (IsMounted())
            m_uMountedTurretGuid = KELTO_GUID_UNREGISTERED;
        if (bTwin && (!xTwin.m_bHasAnimationHandler || xTwin.m_bHasRagdoll))
        {
            // The twin's body is the body now.
            DeletePhysicsHandler();
            Teleport(xTwin.m_xPosition, xTwin.m_xOrientation, false);
        }
        // The flag makes the drop happen once. It is set even when there is no weapon group,
        // because the sleep test at the end of the frame looks at it.
        if (bTwin && !(m_uFlagsA & FLAGA_WEAPON_DROPPED) && xTwin.m_bWeaponDropped)
        {
            m_uFlagsA |= FLAGA_WEAPON_DROPPED;
            Talmor_Inventory_Group* pxWeapons =
                m_pxInventory ? m_pxInventory->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
            if (pxWeapons)
                DropWeapon(pxWeapons->GetCurrentItemHash(), false, IsIncapacitated() ? 0u : 1u);
        }
    }

    UpdateLoudestNoise();
    UpdatePosition(fFrameTime);
    RecordPlace();
    UpdateFootsteps(fFrameTime);
    // The controller is made once the twin's model is ready, and gets its first update in the next
    // frame.
    if (m_pxGhostImageController)
        m_pxGhostImageController->Update();
    else if (IsPlayerControlled() && bTwin && xTwin.m_bModelReady)
        m_pxGhostImageController = KELTO_NEW Talmor_Actor_GhostImageController(uGuid);
    if (m_pxInventory)
        m_pxInventory->Update();
    Talmor_ServerEntity_PhysicalObject::Update();

    if (!IsControlledByPlayerInfo() && Talmor_Settings::IsMultiplayer() &&
        (!bTwin || xTwin.m_bHasRagdoll || !xTwin.m_bActive) && !Talmor_Settings::IsGameEnding() &&
        rxWorld.IsRespawnRequested(m_uPlayerInfoGuid))
    {
        // Spaces the requests out: after one, the timer runs from 1 second down to zero, and the
        // next goes out in the frame after that if the conditions still hold.
        if (m_fRespawnTimer > 0.0f)
        {
            m_fRespawnTimer -= fFrameTime;
            if (m_fRespawnTimer < 0.0f)
                m_fRespawnTimer = 0.0f;
        }
        else
        {
            RequestPlayerActor(1);
            m_fRespawnTimer = 1.0f;
        }
    }

    if (IsRestoringHealth())
        UpdateRestoreHealth(fFrameTime);
    if (IsPlayer() && !IsDead() && !IsIncapacitated())
        UpdateHealthRegeneration(fFrameTime);
    // UpdateResuscitation comes after the two calls that count invulnerability and duck time down,
    // so values it sets on a revive lose nothing in the same frame.
    UpdateInvulnerabilityAndBleedOut(fFrameTime);
    UpdateNearMissDuck(fFrameTime);
    UpdateResuscitation(fFrameTime);
    UpdateSweptBox();
    // The server's position and orientation drawing has nothing to draw on here.

    if (m_uAnchorGuid != KELTO_GUID_UNREGISTERED)
    {
        // If the anchor cannot be found, the flag keeps its last value.
        if (Talmor_ServerNode_AnchorPoint* pxAnchor = Talmor_ServerNode_AnchorPoint::FindByGUID(m_uAnchorGuid))
            m_uFlagsB = pxAnchor->ContainsPosition(GetPosition()) ? (m_uFlagsB | FLAGB_INSIDE_ANCHOR)
                                                                   : (m_uFlagsB & ~static_cast<u32>(FLAGB_INSIDE_ANCHOR));
    }
    UpdateMarkupVolume();

    if (m_ucFollowBody)
    {
        m_xSavedPosition = GetPosition();
        m_xSavedOrientation = GetOrientation();
        m_ucSavedTransformValid = 1;
        if (bTwin && xTwin.m_bHasRagdoll)
        {
            m_ucBodyHeld = xTwin.m_bRagdollFlag0 ? 0 : 1;
            Kelto_Vector_3 xChest;
            GetTargetPoint(xChest, true);
            Kelto_Vector_3 xAlong = xTwin.m_xRagdollRoot - xChest;
            if (!(xAlong.MagnitudeSquared() < fNEAR_ZERO_SQUARED))
            {
                xAlong.Normalise();
                const Kelto_Vector_3 xUp(0.0f, 1.0f, 0.0f);
                // Builds axes with the third along the line from chest to ragdoll root. For a line
                // of (0,0,1) the side is (1,0,0) and the middle axis (0,1,0). A line close to
                // vertical leaves almost no cross product to normalise, so the saved orientation
                // is turned a quarter about its first column instead.
                Kelto_Vector_3 xSide = xUp ^ xAlong;
                if (xSide.MagnitudeSquared() < fNEAR_ZERO_SQUARED)
                {
                    const Kelto_Vector_3 xOldColumn1 = m_xSavedOrientation.GetColumn1();
                    const Kelto_Vector_3 xOldColumn2 = m_xSavedOrientation.GetColumn2();
                    m_xSavedOrientation.SetColumns(m_xSavedOrientation.GetColumn0(), xOldColumn2 * -1.0f, xOldColumn1);
                }
                else
                {
                    xSide.Normalise();
                    m_xSavedOrientation.SetColumns(xSide, xAlong ^ xSide, xAlong);
                }
            }
        }
        else if (bTwin)
        {
            // Without a ragdoll the body is followed only while the twin still plays body
            // animations; once this is zero it no longer keeps the actor awake.
            m_ucFollowBody = xTwin.m_bHasAnimationHandler && xTwin.m_bPlayingBodyAnimations ? 1 : 0;
        }
        else
        {
            m_ucFollowBody = 0;
        }
    }

    // Asleep once the body has come to rest for good.
    if (GetPhysicsObject() || m_ucBodyHeld || m_ucFollowBody)
        return;
    // A body that is no corpse may still sleep if its health is exactly zero and its weapon drop
    // has been dealt with.
    if (!IsCorpse() && !(GetHealth() == 0.0f && (m_uFlagsA & FLAGA_WEAPON_DROPPED)))
        return;
    SetUpdatesDisabled(true);
    RemoveFromPeriodicClientUpdateList();
}

// Makes a noise at each interval while the actor moves fast enough. A stop shorter than the linger
// time leaves the step timer as it was, so the rhythm resumes; after a longer one the timer is
// reset and the next noise waits for that time again.
void Talmor_ServerEntity_Actor::UpdateFootsteps(f32 fFrameTime)
{
    const f32 fLinger = Talmor_ClientEntity_Actor::GetFootstepSoundTimer();
    if (GetVelocity().Magnitude() > fFOOTSTEP_SPEED)
    {
        m_fFootstepTimer -= fFrameTime;
        if (m_fFootstepTimer <= 0.0f)
        {
            // Adding the interval keeps the overshoot: a timer at 0.01 after a 0.03 frame stands
            // at -0.02, so the next step comes 0.02 sooner.
            m_fFootstepTimer += fFOOTSTEP_INTERVAL;
            MakeFootstepNoise();
        }
        m_fFootstepLinger = fLinger;
    }
    else if (m_fFootstepLinger > 0.0f)
    {
        m_fFootstepLinger -= fFrameTime;
    }
    else
    {
        m_fFootstepTimer = fLinger;
    }
}

// Only move speeds 2 and 3 are heard, and neither while crouching or prone. The cheat silences
// players, not AI.
void Talmor_ServerEntity_Actor::MakeFootstepNoise()
{
    f32 fRadius = 0.0f;
    u32 uType = 0;
    if (m_iMoveSpeed == 2)
    {
        fRadius = fNOISE_WALK_RADIUS;
        uType = uNOISE_WALK;
    }
    else if (m_iMoveSpeed == 3)
    {
        fRadius = fNOISE_RUN_RADIUS;
        uType = uNOISE_RUN;
    }
    else
    {
        return;
    }
    if (m_iStance == STANCE_CROUCHING || m_iStance == STANCE_PRONE)
        return;
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    if (IsPlayer() && rxWorld.IsSilentFootstepsCheatOn())
        return;
    rxWorld.RegisterProjectSound(GetGuid(), GetPosition(), uType, fRadius);
}

// Finds the type of the player's own sound with the largest radius, or 0 if there is none. Update
// calls it before UpdateFootsteps, so a step made in the same frame is not counted yet.
void Talmor_ServerEntity_Actor::UpdateLoudestNoise()
{
    if (!IsPlayer())
        return;
    m_uLoudestNoiseType = 0;
    const Vesk_Project_Sound_Registry* pxSounds = Talmor_ServerActor_World::Get().GetSoundRegistry();
    if (!pxSounds)
        return;
    f32 fLoudest = -1.0f;
    for (const VESK_PROJECT_SOUND_ENTRY* pxEntry = pxSounds->GetFirstEntry(); pxEntry; pxEntry = pxEntry->m_pxNext)
    {
        if (pxEntry->m_uSourceGuid != GetGuid() || !IsLoudNoiseType(pxEntry->m_uSoundType))
            continue;
        // On a tie the later entry wins: with radii 10, 25 and 25 the third one's type is kept.
        // Starting from -1 lets a radius of zero count.
        if (pxEntry->m_fRadius >= fLoudest)
        {
            fLoudest = pxEntry->m_fRadius;
            m_uLoudestNoiseType = pxEntry->m_uSoundType;
        }
    }
}

// Reaches actors through the player infos, so an actor that is no player info's puppet keeps its
// setting.
void Talmor_ServerEntity_Actor::SetFootstepNoiseForAll(u8 ucEnabled)
{
    for (Talmor_ServerEntity_PlayerInfo_It xIt(&Talmor_ServerEntity_PlayerInfo::GetList(), true); !xIt.IsFinished(); xIt.Next())
    {
        if (Talmor_ServerEntity_Actor* pxActor = FindByGUID(xIt.GetCurrent()->GetPuppetGUID()))
            pxActor->m_ucFootstepNoiseEnabled = ucEnabled;
    }
}
