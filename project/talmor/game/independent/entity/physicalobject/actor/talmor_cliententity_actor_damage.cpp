// The client actor's side of being hurt and killed: flinches, the impulse its ragdoll will take,
// kill statistics for the local player, the voice lines with their priority rule and the local
// player's sound mixes.

#include <cmath>

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mp.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/vesk/animtemplates/talmor_gs2_animsequencedata_handler.h"
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/decals/kelto_decal_manager.h"
#include "kelto/independent/decals/kelto_decal_system.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/triggers/talmor_trigger_localplayer.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamemessagesystem.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"

namespace
{
const u32 DAMAGETYPE_SILENT = 126698779;
const u32 DAMAGETYPE_CAMERA_SHAKE = 109399814;
const u32 DAMAGETYPE_SILENT_KILL = 0xE2AF55FB;
// Unlike the three hashes above, which are parameters read from a damage type's blueprint, this
// one is a damage type itself and is compared directly with a hit's m_uDamageTypeHash.
const u32 DAMAGETYPE_DEFAULT = 0xD2C22890;
const u32 ANIMSTATE_BLUEPRINT_TYPE = 0xAA552ABC;
const u32 ANIMSTATE_RAGDOLL_IMPULSE_SCALE = 0xCBB9E2CC;
const u32 WEAPON_BLUEPRINT_TYPE = 0x9372777F;
const u32 WEAPON_BLUEPRINT_TYPE_OTHER = 761430776;
const u32 WEAPON_CLASS_PARAMETER = 1373496150;
const u32 VOCAL_PARAMETER_THRESHOLD = 352372554;
const u32 VOCAL_PARAMETER_FALL_TIME = 136931309;
const u32 PRESET_LOW_HEALTH = 0xFAF8B5A7;
const u32 PRESET_DEAD = 95457908;
const u32 PRESET_SCOPED = 1707730503;
const u32 BLOOD_BLUEPRINT = 0xBCA00068;
const u32 BLOOD_RAY_LENGTH = 938155655;
const u32 BLOOD_SPREAD = 1151549625;
const u32 BLOOD_DECAL_SET = 95459245;
const u32 SKIN_SLOT_TEMPORARY = 2;
const u32 SKIN_SLOTS_ALL = 3;
const f32 HIT_BLEND_WEIGHT = 100.0f;

// The index is the vocal type: LoadVocalSounds stores the sound named by entry u in
// m_auVocalSoundHashes[u], and PlayVocal looks it up by type. Reordering entries would give types
// each other's sounds.
const u32 auVOCAL_PARAMETERS[Talmor_ClientEntity_Actor::NUM_VOCAL_SOUNDS] = {
    0xDE2593E7, 1312425391, 0xF87FA081, 738689803,  0xAF18BD5F, 1433777002, 1899417386, 706233095,  2135346239,
    0xE107B979, 998923645,  0x9D4B4AB7, 1717947075, 0x900910BD, 1701099555, 1194478507, 0xBFBDF707, 0xC7033B58};

// The numbers serve both as indexes into auVOCAL_PARAMETERS and as priorities, since PlayVocal
// lets a lower type interrupt a higher one up to type 8. Renumbering therefore changes both the
// sound and who may interrupt whom.
enum : u32
{
    VOCAL_DEATH_FLAGGED = 0,
    VOCAL_DEATH_SILENT = 1,
    VOCAL_DEATH = 2,
    VOCAL_DEATH_INCAPACITATED = 3,
    VOCAL_HURT = 4,
    VOCAL_HEART_RATE = 10,
    VOCAL_BREATHING_START = 12,
    VOCAL_BREATHING_STOP = 13,
};

// One pointer is shared by all actors. It is returned by reference so that SetSounds can assign
// it, and it is null until then, which is why callers test it before use.
Talmor_ClientActor_Sounds*& Sounds()
{
    static Talmor_ClientActor_Sounds* s_pxSounds = nullptr;
    return s_pxSounds;
}

const Kelto_Blueprint* DamageType(u32 uHash)
{
    return uHash ? Kelto_Blueprint_System::GetBlueprint(Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE, uHash) : nullptr;
}

// The local player's actor or player by GUID; nobody is on the dedicated server.
bool IsLocalPlayersGuid(u32 uGuid)
{
    // An unset attacker or instigator must be rejected first, as it would otherwise match a local
    // actor or player GUID that is itself unregistered.
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return false;
    const Talmor_Trigger_LocalPlayer& rxLocal = Talmor_Trigger_LocalPlayer::Get();
    if (uGuid == rxLocal.GetActorGuid() || uGuid == rxLocal.GetPlayerGuid())
        return true;
    const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    return pxActor && pxActor->IsLocalPlayer();
}
} // namespace

void Talmor_ClientEntity_Actor::SetSounds(Talmor_ClientActor_Sounds* pxSounds) { Sounds() = pxSounds; }

Talmor_ClientActor_Sounds* Talmor_ClientEntity_Actor::GetSounds() { return Sounds(); }

bool Talmor_ClientEntity_Actor::IsSilentKillDamageType(u32 uDamageTypeHash)
{
    const Kelto_Blueprint* pxType = DamageType(uDamageTypeHash);
    return pxType && pxType->GetBlueprintValueBool(DAMAGETYPE_SILENT_KILL, false);
}

bool Talmor_ClientEntity_Actor::IsSilentDamageType(u32 uDamageTypeHash)
{
    const Kelto_Blueprint* pxType = DamageType(uDamageTypeHash);
    return pxType && pxType->GetBlueprintValueBool(DAMAGETYPE_SILENT, false);
}

// Tilts the hit direction toward the ground by the spread angle and returns a unit vector.
// Direction (0, 0, 2) with 30 degrees gives forward (0, 0, 1), side (1, 0, 0) and down (0, 1, 0),
// so the ray is (0, 0.5, 0.87). A direction with no usable length returns false and leaves rxRay
// untouched.
bool Talmor_ClientEntity_Actor::GetBloodDecalRay(const Kelto_Vector_3& xDirection, f32 fSpreadDegrees,
                                                 Kelto_Vector_3& rxRay)
{
    const f32 fLength = xDirection.Magnitude();
    // Written as a negated comparison so that a NaN length is rejected too, before the division
    // below.
    if (!(fLength > 1e-6f))
        return false;
    const Kelto_Vector_3 xForward = xDirection * (1.0f / fLength);
    // A frame whose third axis is the direction; its second axis leans toward the engine's down (+Y).
    Kelto_Vector_3 xDown(0.0f, 1.0f, 0.0f);
    Kelto_Vector_3 xSide = xDown ^ xForward;
    // A direction straight up or down is parallel to xDown, so the cross product vanishes and has
    // no direction to normalise. The X axis takes its place, and the spread then tilts the ray
    // along Z.
    if (xSide.MagnitudeSquared() < 1e-12f)
        xSide = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    // The cross product of two unit vectors is shorter than one unless they are perpendicular.
    // Without this scaling xDown would be short too, and the ray would be neither unit length nor
    // at the requested angle.
    xSide = xSide * (1.0f / xSide.Magnitude());
    xDown = xForward ^ xSide;
    const f32 fAngle = fSpreadDegrees * (3.14159265f / 180.0f);
    rxRay = xDown * std::sin(fAngle) + xForward * std::cos(fAngle);
    return true;
}

// Looks from the hit position along the tilted ray and puts a random decal of the blood set on
// what it meets. True means a decal was requested. Without the blood blueprint the length falls
// back to 3, the spread to 0 and the set hash to 0.
bool Talmor_ClientEntity_Actor::CastBloodDecalRay(const Talmor_ClientPhysicalObject_Hit& xHit)
{
    const Kelto_Blueprint* pxBlood = Kelto_Blueprint_System::GetBlueprint(BLOOD_BLUEPRINT, BLOOD_BLUEPRINT);
    const f32 fLength = pxBlood ? pxBlood->GetBlueprintValueFloat(BLOOD_RAY_LENGTH, 3.0f) : 3.0f;
    const f32 fSpread = pxBlood ? pxBlood->GetBlueprintValueFloat(BLOOD_SPREAD, 0.0f) : 0.0f;
    const Kelto_Decal_Set* pxDecalSet =
        Kelto_Decal_Manager::FindSet(pxBlood ? pxBlood->GetBlueprintValueHash(BLOOD_DECAL_SET, 0) : 0);
    KELTO_ASSERT(pxDecalSet, "Null DecalSet pointer");
    if (!pxDecalSet)
        return false;
    KELTO_ASSERTF(pxDecalSet->GetNumDecals(), "No Decals in Set %s", pxDecalSet->m_xName.GetString());
    if (!pxDecalSet->GetNumDecals())
        return false;
    Kelto_Vector_3 xRay;
    if (!GetBloodDecalRay(xHit.m_xDirection, fSpread, xRay))
        return false;
    const Kelto_LOS_InputData xInput(xHit.m_xPosition, xRay, GetGuid(), fLength);
    const Kelto_LOS_Result* pxResult = Talmor_LOS::QueryWorldAndEntities(xInput, 0, nullptr, 0, nullptr);
    // A result counts only when it is strictly nearer than the ray length and names the world or
    // an entity; with a length of 3, an intersection reported at 3 places nothing.
    const bool bHit = pxResult && pxResult->m_fDistanceToIntersection < fLength &&
                      (pxResult->m_bHitWorld || pxResult->m_uEntityHit != 0);
    if (bHit)
    {
        // A set of four decals gives the bounds 0 and 3. The early return for an empty set keeps
        // this subtraction from going below zero.
        const u32 uIndex = (u32)Kelto_Random::GetIntInRange(0, pxDecalSet->GetNumDecals() - 1);
        const Kelto_Decal_Info xInfo(pxDecalSet->m_uSetID, uIndex, 1.0f, 0.0f, 0u);
        // The ray has unit length, so multiplying it by the distance lands exactly on the
        // intersection.
        const Kelto_Vector_3 xAt = xHit.m_xPosition + xRay * pxResult->m_fDistanceToIntersection;
        Kelto_Decal_System::CreateDecal(Kelto_Decal(Kelto_Decal::SOURCE_SET, xAt, pxResult->m_xNormal, xInfo));
    }
    return bHit;
}

// ---------------------------------------------------------------------------
// Damage and death

// Asked only while the actor is registered with the local player's bullet camera.
bool Talmor_ClientEntity_Actor::IsLocalBulletCameraRunning() const
{
    if (!IsRegisteredWithBulletCam())
        return false;
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    return pxPlayer && pxPlayer->IsBulletCameraActive();
}

// Runs the local player's own feedback first, then the base class's handling, then the reactions
// that depend on the health it leaves: ragdoll push, flinch, blood, voice and hit blend. Steps
// that read GetHealth must stay after the base call, or they would judge the actor by its health
// before the hit.
void Talmor_ClientEntity_Actor::OnDamage(const Talmor_ClientPhysicalObject_Hit& xHit, bool bKilled)
{
    // A soldier playing a scripted sequence takes no hit reaction of its own.
    const Vesk_GS2_AnimSequenceData_Handler* pxSequence = GetAnimSequenceHandler();
    // Taken before the base handler runs, so the flinch test further down judges the sequence as
    // it stood when the hit arrived.
    const bool bScripted = pxSequence && pxSequence->HasQueuedOrActiveEntry();
    const bool bSilent = IsSilentDamageType(xHit.m_uDamageTypeHash);
    if (IsLocalPlayer())
    {
        if (const Kelto_Blueprint* pxType = DamageType(xHit.m_uDamageTypeHash))
            Kelto_Shake_System::StartShake(pxType->GetBlueprintValueHash(DAMAGETYPE_CAMERA_SHAKE, 0), GetGuid());
        if (Talmor_Settings::IsMultiplayer())
            Talmor_FrontEnd_InGame::CloseMap(false);
    }
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    // An actor that was already dead when created becomes a ragdoll on its first hit that is not
    // silent. This has to precede the impulse step below, which pushes only an existing ragdoll.
    if (!bSilent && IsDeadAtCreation() && !IsRagdoll())
        MakeRagdoll(xZero, xZero, nullptr, nullptr);

    Talmor_ClientEntity_PhysicalObject::OnDamage(xHit, bKilled);

    const bool bBulletCamRunning = IsLocalBulletCameraRunning();

    // Only a body already in ragdoll is pushed here, and not while it is linked to a parent. The
    // push of a fresh death is prepared in OnKilled instead.
    if (GetHealth() <= 0.0f && GetLinkedParentGuid() == KELTO_GUID_UNREGISTERED && !bSilent)
    {
        Kelto_Ragdoll_Wrapper* pxWrapper = GetRagdollWrapper();
        if (pxWrapper && pxWrapper->GetRagdoll())
            ApplyRagdollImpulse(*pxWrapper,
                                xHit.m_xDirection * (xHit.m_fImpulse * Talmor_Core::GetExistingRagdollImpulseModifier()),
                                xHit.m_xPosition, xZero);
    }
    m_xLastHitImpulse = xHit.m_xDirection * xHit.m_fImpulse;

    // The IsHitMarked test keeps later hits from marking the same idle thrown projectile again.
    if (IsAI())
        if (Talmor_Inventory_Item* pxItem = GetCurrentItem())
            if (pxItem->GetItemClass() == Talmor_Inventory_Item::CLASS_THROWN_PROJECTILE && pxItem->IsIdling(true) &&
                !pxItem->IsHitMarked())
                pxItem->SetHitMarker();

    bool bReactionAllowed = true;
    // PlayVehicleHitReaction is asked only for an actor linked to a parent. When it returns true
    // it has taken the reaction over, and the flinch below is skipped.
    if (GetLinkedParentGuid() != KELTO_GUID_UNREGISTERED && PlayVehicleHitReaction(xHit))
        bReactionAllowed = false;
    // A move in progress blocks a player's flinch, while an AI still flinches in mid-move unless
    // it is incapacitated. With no move playing, incapacitation does not matter here. A killing
    // hit is left out because OnKilled chooses the death animation.
    if (bReactionAllowed && !bScripted && !bKilled && m_pxAnimHandler && !m_pxAnimHandler->IsRagdoll() &&
        !bBulletCamRunning && m_eCarriedState == TALMOR_ACTORCARRIED_NONE &&
        (!IsPlayingMove() || (IsAI() && !IsIncapacitated())))
        PlayFlinchOrDeath(xHit, false);

    const bool bCausedByOther =
        xHit.m_uAttackerGuid != KELTO_GUID_UNREGISTERED && xHit.m_uAttackerGuid != GetGuid();
    // Blood needs real damage and either a damage type or someone else as the attacker. A hit with
    // type 0 whose attacker is the actor itself leaves none, but the same hit with a nonzero type
    // does.
    if (xHit.m_fDamage > 0.0f && !IsRagdoll() && (xHit.m_uDamageTypeHash != 0 || bCausedByOther) &&
        m_uDecalSuppressionGuid == KELTO_GUID_UNREGISTERED)
        CastBloodDecalRay(xHit);

    if (GetHealth() > 0.0f && !bBulletCamRunning)
    {
        if (m_pxHUDHandler)
            m_pxHUDHandler->OnPlayerDamaged(xHit.m_uAttackerGuid);
        if (IsPlayer())
            PlayVocal(VOCAL_HURT);
    }
    // This blend does not depend on the flinch, so a hit during a scripted sequence or a blocked
    // move still shows on the struck part.
    if (!bBulletCamRunning && m_pxAnimHandler)
        m_pxAnimHandler->StartHitBlend(xHit.m_iPart, HIT_BLEND_WEIGHT);
}

// Settles the actor's ties before the base class handles the death: statistics, scripted sequence,
// carried or carrying state, death view and turret. It then picks one voice line, stores the
// ragdoll push and may start the death animation. The sequence and carry state are undone on both
// sides here, so a new early return would leave a carrier or prop behind.
void Talmor_ClientEntity_Actor::OnKilled(const Talmor_ClientPhysicalObject_Hit& xHit)
{
    // Joining both tests with one condition records the kill once even when attacker and
    // instigator are both the local player.
    if (IsLocalPlayersGuid(xHit.m_uAttackerGuid) || IsLocalPlayersGuid(xHit.m_uInstigatorGuid))
        RecordKillStatistics(xHit);
    // The qualified call asks the physical object's own rule and bypasses any override in the
    // actor.
    if (Talmor_ClientEntity_PhysicalObject::IsValidTarget(false) && Talmor_Settings::GetGameType() == 1)
        Talmor_SetRemainingTargetCount(Talmor_GetRemainingTargetCount() - 1);
    // The "Health" blueprint's death-handling hash names the music of the local player's death.
    if (IsLocalPlayersActor() && m_uDeathHandlingHash != 0)
        Kelto_Dynamic_Music_System::ActivateTrigger(m_uDeathHandlingHash);
    if (Vesk_GS2_AnimSequenceData_Handler* pxSequence = GetAnimSequenceHandler())
    {
        // The prop a sequence put in the actor's hands goes with it, or with the bullet camera's release.
        const auto* pxGame = dynamic_cast<const Talmor_GS2_AnimSequenceData_Handler*>(pxSequence);
        if (const u32 uProp = pxGame ? pxGame->GetAttachedProp() : 0)
        {
            // While the bullet camera runs, the prop stays attached and its hash is kept in
            // m_uAttachmentBlueprintHash, the same field the create data fills. Otherwise it is
            // removed at once.
            if (IsLocalBulletCameraRunning())
                m_uAttachmentBlueprintHash = uProp;
            else if (Kelto_PhysicalObject_AttachmentManager* pxAttachments = GetAttachmentManager())
                pxAttachments->RemoveAttachment(uProp);
        }
        // Comes after the prop has been read from the handler, since the attachment step above
        // still needs the sequence's data.
        pxSequence->Deactivate();
    }

    if (m_eCarriedState == TALMOR_ACTORCARRIED_CARRIED)
    {
        // The carrier's record of this body has to be cleared as well, or it would go on carrying
        // an actor that no longer counts itself as carried. This actor's own state is reset below
        // even when the carrier cannot be found.
        if (Talmor_ClientEntity_Actor* pxCarrier = FindByGUID(m_uCarrierGuid))
        {
            pxCarrier->SetCarriedBodyGuid(KELTO_GUID_UNREGISTERED);
            pxCarrier->SetCarryingBody(false);
        }
        else
            KELTO_ASSERT(false, "Got killed while being carried but could not get carrier client actor!");
        m_uCarrierGuid = KELTO_GUID_UNREGISTERED;
        m_eCarriedState = TALMOR_ACTORCARRIED_NONE;
    }
    else
        DropCarriedBody();

    // Being registered with the bullet camera blocks the animation only while FLAG_BULLETCAM_STATE
    // is clear. The death reaction flag, a stealth kill move or the default damage type each block
    // it alone.
    const bool bDeathAnimationAllowed =
        !((IsRegisteredWithBulletCam() && (m_uActorFlags & FLAG_BULLETCAM_STATE) == 0) ||
          (m_uActorFlags & FLAG_BULLETCAM_DEATH_REACTION) != 0 || IsPlayingStealthKilledMove() ||
          xHit.m_uDamageTypeHash == DAMAGETYPE_DEFAULT);
    if (IsLocalPlayersActor() && m_pxCamera && Kelto_CommandConsole::GetVar_Bool("Player.UseKillCamera"))
        if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
        {
            pxPlayer->StartDeathView(*m_pxCamera, xHit.m_uAttackerGuid, 0);
            if (Talmor_Actor_InputHandler* pxInput = pxPlayer->GetInputHandler())
                pxInput->SetActorDead(true);
        }
    ReleaseTurret();
    // Hit flag 2 affects the voice only when a death animation is allowed. If it is not, a hit
    // with flag 2 alone falls through to the ordinary death cry.
    const bool bGore = bDeathAnimationAllowed && xHit.m_abFlags[2];
    if (Talmor_Settings::IsMultiplayer() && !Talmor_Settings::IsCoopGame())
    {
        Talmor_Multiplayer_GameMessageSystem::OnPlayerKilled(xHit.m_uAttackerGuid, GetGuid());
        if (IsLocalPlayersActor())
            Talmor_FrontEnd_MP::OpenPlayerStatusPage();
    }

    const bool bSilentKill = IsSilentKillDamageType(xHit.m_uDamageTypeHash);
    // The order of the branches decides which line is heard: a silent kill wins over hit flag 0
    // even when both hold. Only players speak in any branch.
    if (bSilentKill)
    {
        if (IsPlayer())
            PlayVocal(VOCAL_DEATH_SILENT);
        if (xHit.m_iPart != -1 && m_pxAnimHandler)
            m_pxAnimHandler->SetFirstSkinHitWeight(1.0f);
    }
    else if (xHit.m_abFlags[0] || bGore)
    {
        if (IsPlayer())
            PlayVocal(VOCAL_DEATH_FLAGGED);
    }
    else if (IsPlayer())
        PlayVocal(IsIncapacitated() ? VOCAL_DEATH_INCAPACITATED : VOCAL_DEATH);

    Kelto_Vector_3 xDirection = xHit.m_xDirection;
    // The engine's down is +Y, so a positive y points at the ground. For a silent kill (0, 0.5,
    // 0.8) becomes (0, -0.5, 0.8), which lifts the body instead of pressing it down; upward
    // directions are kept.
    if (bSilentKill && xDirection.y > 0.0f)
        xDirection.y = -xDirection.y;
    // The scale stays 1 when there is no animation handler, state data, state blueprint or
    // parameter. An impulse of 20 in a state with scale 0.5 is stored as 10 along the direction.
    f32 fScale = 1.0f;
    Talmor_ClientActor_AnimStateData xData;
    if (m_pxAnimHandler && m_pxAnimHandler->GetAnimStateData(xData))
        if (const Kelto_Blueprint* pxState =
                Kelto_Blueprint_System::GetBlueprint(ANIMSTATE_BLUEPRINT_TYPE, xData.m_uAnimStateBlueprintHash))
            fScale = pxState->GetBlueprintValueFloat(ANIMSTATE_RAGDOLL_IMPULSE_SCALE, 1.0f);
    // Stored before the death animation and the base handler run, so that this hit's push is in
    // place for either of them.
    m_xRagdollImpulse = xDirection * (xHit.m_fImpulse * fScale);
    m_xRagdollImpulsePosition = xHit.m_xPosition;

    if (bDeathAnimationAllowed && m_pxAnimHandler)
        PlayDeathAnimation(xHit);

    Talmor_ClientEntity_PhysicalObject::OnKilled(xHit);
    if (m_iLoopingSoundHandle != -1)
    {
        if (Talmor_ClientActor_Sounds* pxSounds = GetSounds())
        {
            pxSounds->Stop(m_iLoopingSoundHandle);
            pxSounds->Release(m_iLoopingSoundHandle);
        }
        // Forgetting the handle, even when there is no sound service, keeps it from being stopped
        // or released a second time.
        m_iLoopingSoundHandle = -1;
    }
    m_fDeathCountdown = 2.0f;
}

// The counters add up rather than exclude one another. A silent kill with a class 1 weapon and hit
// flags 1 and 2 raises stats 0, 32, 23, 4 and 7. The general ones come first, so a kill whose
// weapon has no blueprint still counts in them.
void Talmor_ClientEntity_Actor::RecordKillStatistics(const Talmor_ClientPhysicalObject_Hit& xHit)
{
    Talmor_PlayerStats::AddToStat(0, 1);
    if (xHit.m_uDamageTypeHash == DAMAGETYPE_DEFAULT)
        Talmor_PlayerStats::AddToStat(21, 1);
    if (IsSilentKillDamageType(xHit.m_uDamageTypeHash))
        Talmor_PlayerStats::AddToStat(32, 1);

    const Kelto_Blueprint* pxWeapon = Kelto_Blueprint_System::GetBlueprint(WEAPON_BLUEPRINT_TYPE, xHit.m_uWeaponHash);
    // The same weapon hash may belong to either of two blueprint types, so the second is tried
    // before giving up.
    if (!pxWeapon)
        pxWeapon = Kelto_Blueprint_System::GetBlueprint(WEAPON_BLUEPRINT_TYPE_OTHER, xHit.m_uWeaponHash);
    if (!pxWeapon)
        return;
    switch (pxWeapon->GetBlueprintValueInt(WEAPON_CLASS_PARAMETER, 0))
    {
    case 1:
    {
        Talmor_PlayerStats::AddToStat(23, 1);
        if (xHit.m_abFlags[1])
        {
            Talmor_PlayerStats::AddToStat(4, 1);
            if (xHit.m_abFlags[2])
                Talmor_PlayerStats::AddToStat(7, 1);
        }
        if (Talmor_ClientEntity_PhysicalObject* pxAttacker =
                Talmor_ClientEntity_PhysicalObject::FindByGUID(xHit.m_uAttackerGuid, true))
        {
            // Kills at distances 50, 120 and 80 leave 120 in the maximum and add 250 to the sum.
            // If the attacker can't be found, both stay as they are though the kill itself has
            // been counted.
            const f32 fDistance = (pxAttacker->GetPosition() - GetPosition()).Magnitude();
            Talmor_PlayerStats::SetFloatStatMax(0, fDistance);
            Talmor_PlayerStats::AddToFloatStat(1, fDistance);
        }
        break;
    }
    case 2:
        Talmor_PlayerStats::AddToStat(8, 1);
        if (xHit.m_abFlags[0])
            Talmor_PlayerStats::AddToStat(22, 1);
        break;
    case 3: Talmor_PlayerStats::AddToStat(9, 1); break;
    case 4: Talmor_PlayerStats::AddToStat(10, 1); break;
    case 7: Talmor_PlayerStats::AddToStat(13, 1); break;
    case 8: Talmor_PlayerStats::AddToStat(17, 1); break;
    case 9: Talmor_PlayerStats::AddToStat(15, 1); break;
    case 10: Talmor_PlayerStats::AddToStat(19, 1); break;
    default: break;
    }
}

void Talmor_ClientEntity_Actor::OnDeath()
{
    // Takes the idle mix off the queue before the base class handles the death. The flag is
    // cleared with it because UpdateIdleMix tests the same flag and would otherwise unqueue the
    // preset again.
    if (IsLocalPlayer() && m_bIdleMixerPresetOn)
    {
        if (Talmor_ClientActor_Sounds* pxSounds = GetSounds())
            pxSounds->UnqueueMixerPreset(uIDLE_MIX_PRESET);
        m_bIdleMixerPresetOn = false;
    }
    Talmor_ClientEntity_PhysicalObject::OnDeath();
}

// ---------------------------------------------------------------------------
// Vocals

void Talmor_ClientEntity_Actor::PlayVocal(u32 uType)
{
    // Types above 7 are heard only from the local player. Up to type 8 a request must be lower
    // than the current type: while 4 plays, another 4 is refused but 2 cuts in. This also requires
    // uVOCAL_NONE to be greater than 8, or type 8 could not start from silence. Types above 8 are
    // not held to the rule.
    if (m_bVocalsMuted || (uType > 7 && !IsLocalPlayer()))
        return;
    // Lower types take precedence: a death cry is never cut by a grunt of pain.
    if (uType <= 8 && uType >= m_uCurrentVocalType)
        return;
    if (uType == VOCAL_BREATHING_START)
    {
        if (m_uCurrentVocalType == VOCAL_BREATHING_START)
            return;
        // Adding the frame time makes the timer nonzero, which is the sign UpdateVocals looks for
        // to keep it running.
        m_fBreathTimer += Kelto_Timers::GetGameFrameTime();
    }
    else if (uType == VOCAL_BREATHING_STOP)
    {
        const f32 fRun = m_fBreathTimer;
        m_fBreathTimer = 0.0f;
        // With a threshold of 3, a stop after 2 becomes uVOCAL_NONE, which ends the sound in
        // progress without playing type 13. A stop after 4 plays it. The timer is reset either
        // way.
        if (fRun < m_fBreathThreshold)
            uType = uVOCAL_NONE;
    }
    Talmor_ClientActor_Sounds* pxSounds = GetSounds();
    // The old sound must be stopped and released before its handle is overwritten below, as
    // nothing else keeps it.
    if (m_iVocalSoundHandle != -1)
    {
        if (pxSounds)
        {
            pxSounds->Stop(m_iVocalSoundHandle);
            pxSounds->Release(m_iVocalSoundHandle);
        }
        m_iVocalSoundHandle = -1;
    }
    m_uCurrentVocalType = uType;
    if (uType < NUM_VOCAL_SOUNDS && m_auVocalSoundHashes[uType] != 0 && pxSounds)
        m_iVocalSoundHandle = pxSounds->StartEvent(m_auVocalSoundHashes[uType], GetGuid());
}

void Talmor_ClientEntity_Actor::UpdateVocals()
{
    // Zero means that no breath is being timed, so the timer is advanced only once PlayVocal has
    // started it.
    if (m_fBreathTimer != 0.0f)
        m_fBreathTimer += Kelto_Timers::GetGameFrameTime();
    if (m_iVocalSoundHandle == -1)
        return;
    Talmor_ClientActor_Sounds* pxSounds = GetSounds();
    if (pxSounds && pxSounds->IsPlaying(m_iVocalSoundHandle))
    {
        pxSounds->SetPosition(m_iVocalSoundHandle, GetPosition());
        return;
    }
    if (pxSounds)
        pxSounds->Release(m_iVocalSoundHandle);
    // A finished vocal of type 0, 1 or 2 mutes the actor, and PlayVocal then refuses every request
    // while the flag is set. The incapacitated death, type 3, does not mute.
    if (m_uCurrentVocalType <= VOCAL_DEATH)
        m_bVocalsMuted = true;
    // Handle and type are cleared before PlayVocal is called again. With the old handle still set,
    // it would stop and release a sound that has just been released.
    m_iVocalSoundHandle = -1;
    const u32 uFinished = m_uCurrentVocalType;
    m_uCurrentVocalType = uVOCAL_NONE;
    // In the scope the heart-rate breathing goes on.
    const Talmor_Actor_InputHandler* pxInput = GetInputHandler();
    if (uFinished == 10 && pxInput && pxInput->IsScoped())
        PlayVocal(9);
}

void Talmor_ClientEntity_Actor::LoadVocalSounds(u32 uBlueprintType, u32 uBlueprintHash)
{
    // A missing type, hash or blueprint leaves the sounds loaded earlier in place. Once the
    // blueprint is found every entry is overwritten, and a parameter it lacks becomes 0, which
    // PlayVocal treats as no sound.
    if (uBlueprintType == 0 || uBlueprintHash == 0)
        return;
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uBlueprintType, uBlueprintHash);
    if (!pxBlueprint)
        return;
    for (u32 u = 0; u < NUM_VOCAL_SOUNDS; ++u)
        m_auVocalSoundHashes[u] = pxBlueprint->GetBlueprintValueHash(auVOCAL_PARAMETERS[u], 0);
    m_fBreathThreshold = pxBlueprint->GetBlueprintValueFloat(VOCAL_PARAMETER_THRESHOLD, 3.0f);
    m_fFallVocalTime = pxBlueprint->GetBlueprintValueFloat(VOCAL_PARAMETER_FALL_TIME, 0.55f);
}

// ---------------------------------------------------------------------------
// The local player's sound mixes

void Talmor_ClientEntity_Actor::UpdateSoundMixes()
{
    // Each flag records whether its preset is queued, so presets change only when a condition
    // changes and not every frame. With a threshold of 20, health 15 queues the low-health mix and
    // health 25 removes it. At health 0 neither of those branches runs, so a low-health mix
    // already on stays and the dead mix joins it.
    if (!IsLocalPlayer())
        return;
    Talmor_ClientActor_Sounds* pxSounds = GetSounds();
    const f32 fHealth = GetHealth();
    const bool bLow = fHealth <= m_fLowHealthThreshold && fHealth > 0.0f;
    if (bLow && !m_bLowHealthMixOn)
    {
        if (pxSounds)
            pxSounds->QueueMixerPreset(PRESET_LOW_HEALTH);
        m_bLowHealthMixOn = true;
    }
    else if (fHealth > m_fLowHealthThreshold && m_bLowHealthMixOn)
    {
        if (pxSounds)
            pxSounds->UnqueueMixerPreset(PRESET_LOW_HEALTH);
        m_bLowHealthMixOn = false;
    }
    if (fHealth <= 0.0f && !m_bDeadMixOn)
    {
        if (pxSounds)
            pxSounds->QueueMixerPreset(PRESET_DEAD);
        m_bDeadMixOn = true;
    }
    const Talmor_Actor_InputHandler* pxInput = GetInputHandler();
    // Looking through the scope counts only with a weapon in hand, while binoculars are enough
    // alone.
    const bool bScoped = pxInput && ((pxInput->IsScoped() && GetCurrentWeapon()) || pxInput->IsUsingBinoculars());
    if (bScoped != m_bScopedMixOn)
    {
        if (pxSounds)
        {
            if (bScoped)
                pxSounds->QueueMixerPreset(PRESET_SCOPED);
            else
                pxSounds->UnqueueMixerPreset(PRESET_SCOPED);
        }
        m_bScopedMixOn = bScoped;
    }
    // The heart rate has no raised state of its own: its beat and breath hold play their own sounds.
}

void Talmor_ClientEntity_Actor::UpdateIdleMix()
{
    if (!IsLocalPlayer())
        return;
    Talmor_ClientActor_Sounds* pxSounds = GetSounds();
    const u32 uShown = GetStance(true);
    Talmor_Inventory_Item* pxItem = GetCurrentItem();
    const bool bIdleItem = pxItem && pxItem->IsIdling(true) && pxItem->GetItemClass() <= 2;
    // The first frame in a new stance only resets the timer, because the stance differs from the
    // one stored at the end of the last call. Counting begins on the next frame if nothing else
    // interrupts it.
    if (m_iMoveSpeed > 0 || bIdleItem || uShown != m_eIdleMixStance || uShown == TALMOR_ACTORSTANCE_STANDING)
    {
        m_fIdleMixerPresetTimer = 0.0f;
        if (m_bIdleMixerPresetOn)
        {
            if (pxSounds)
                pxSounds->UnqueueMixerPreset(uIDLE_MIX_PRESET);
            m_bIdleMixerPresetOn = false;
        }
    }
    else if (!m_bIdleMixerPresetOn)
    {
        // With a delay of 10 and frame times of 0.5, the twentieth undisturbed frame queues the
        // preset.
        m_fIdleMixerPresetTimer += Kelto_Timers::GetGameFrameTime();
        if (m_fIdleMixerPresetTimer >= m_fIdleMixerPresetDelay)
        {
            if (pxSounds)
                pxSounds->QueueMixerPreset(uIDLE_MIX_PRESET);
            m_bIdleMixerPresetOn = true;
            m_fIdleMixerPresetTimer = 0.0f;
        }
    }
    // Stored after the comparison above; storing it earlier would hide every change of stance.
    m_eIdleMixStance = uShown;
}

// ---------------------------------------------------------------------------
// Detailed line-of-sight skin

u32 Talmor_ClientEntity_Actor::ApplyDetailedLOSSkin()
{
    // The return value tells the caller which skin slot to use: the temporary slot when the
    // detailed skin was put on, or SKIN_SLOTS_ALL when there is none or no animation to wear it.
    if (m_uDetailedLOSSkinHash == 0 || !m_pxAnimHandler || !m_pxAnimHandler->HasAnimation())
        return SKIN_SLOTS_ALL;
    // The slot must be free, since SetSkin would replace its skin and RemoveDetailedLOSSkin would
    // later clear it without restoring the old one.
    KELTO_ASSERT(!m_pxAnimHandler->IsSkinSlotUsed(SKIN_SLOT_TEMPORARY),
                 "Temporary skin slot already in use, can't be safely used for detailed LOS skin");
    m_pxAnimHandler->SetSkin(SKIN_SLOT_TEMPORARY, m_uDetailedLOSSkinHash);
    return SKIN_SLOT_TEMPORARY;
}

// Undoes ApplyDetailedLOSSkin by repeating its conditions. The skin hash must therefore stay set
// between the two calls, or the temporary skin would be left on.
void Talmor_ClientEntity_Actor::RemoveDetailedLOSSkin()
{
    if (m_uDetailedLOSSkinHash != 0 && m_pxAnimHandler && m_pxAnimHandler->HasAnimation())
        m_pxAnimHandler->ClearSkin(SKIN_SLOT_TEMPORARY);
}
