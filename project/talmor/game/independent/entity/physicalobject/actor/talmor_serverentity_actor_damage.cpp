// The server actor's damage, death and dialogue.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

#include <cstdio>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/locations/spawncontroller/kelto_servernode_spawncontroller.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// The damage's three flag bytes, as the damage report carries them on.
bool DamageFlag(const Talmor_PhysicalObject_DamageRequest& xRequest, u32 uIndex)
{
    typedef Talmor_EntityDamage_RequestVictim Victim;
    static const u32 s_auHITFLAG[3] = {Victim::uHIT_FLAG_BULLET_CAMERA, Victim::uHIT_FLAG_ZONE_KILL,
                                       Victim::uHIT_FLAG_SPHERE_B};
    return xRequest.m_abHitFlags[s_auHITFLAG[uIndex]];
}

bool DamageTypeBool(u32 uDamageType, u32 uKey)
{
    const Kelto_Blueprint* pxType =
        Kelto_Blueprint_System::GetBlueprint(Talmor_ServerEntity_PhysicalObject::uDAMAGE_TYPE_BLUEPRINT_TYPE, uDamageType);
    return pxType && pxType->GetBlueprintValueBool(uKey, false);
}

// Control-mode bits of an actor that drives a vehicle.
const u32 uCONTROL_MODE_RIDING = 1u << 0;
const u32 uCONTROL_MODE_DRIVING = (1u << 1) | (1u << 9);
const s32 iTEAM_GAME_TYPE = 4;
// The touch sense's kinds ("Talmor AI Touch Type"): 0 a collision, 1 damage.
const u32 uTOUCH_KIND_DAMAGE = 1;
} // namespace

const u32 Talmor_ServerEntity_Actor::s_auDIALOGUE_KEYS[iNUM_DIALOGUE_TYPES] = {
    0xDAD6EEA3, 0x74F0B3D1, 0xB4B82B93, 0x9409DE4E, 0x6A416A7C, 0x3E6F133E, 0xF9726C92, 0x742F9E40, 0xD9F9E72E, 0x31E1DCC1,
    0xDB00BD53, 0x79A72EF9, 0x9956650B, 0x6FD82BDD, 0x244F9C09, 0x67056157, 0xF46E2105, 0x9E131247, 0x67054626, 0xF46E05D4,
    0xD20F1CC2, 0xA125F436, 0xC0D52A48, 0x9756F11A, 0xF8426518, 0x816A2BC6, 0x6927231F, 0x45F018A6, 0x576B2805, 0xC0CAB0CB,
    0x7B479558, 0x43B90B9A, 0xB1F8D913, 0x86ED3EFD, 0x8AF040EE, 0x5CD0DC77, 0x367DEDA8, 0xF52186A5, 0xAE67E885, 0xB1A984CB,
    0xF192C165, 0xBBC3DC07, 0xAB2D812A, 0xD8327146, 0x0D2661E6, 0xA8503C9D, 0xE4522842};

void Talmor_ServerEntity_Actor::ApplyDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bForceKill, bool bUnused)
{
    ApplyActorDamage(xRequest, bForceKill, bUnused);
}

bool Talmor_ServerEntity_Actor::ApplyActorDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bForceKill,
                                                 bool bUnused)
{
    // Once the level has ended nobody is hurt any more, whatever road the damage came by (a trap,
    // a level's blast or hazard, a kill request): the end has told the result.
    if (Talmor_Multiplayer_Game::IsMatchEnding())
        return false;
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    const u32 uSquadGuid = m_uSquadGuid;
    const bool bAware = rxWorld.HasBrain(*this) && !IsDead() && rxWorld.BrainKnowsOf(*this, xRequest.m_uInstigatorGuid);
    const bool bFlagA = DamageTypeBool(xRequest.m_uDamageTypeHash, uBP_DAMAGE_FLAG_A);

    if ((m_uControlModeFlags & uCONTROL_MODE_RIDING) && GetParentGuid() != KELTO_GUID_UNREGISTERED)
    {
        if (!IsDamageFromFront(xRequest, bFlagA))
            return false;
    }
    else if (HasControlMode() && bFlagA)
    {
        return true;
    }

    // A game scene's forced-reaction mark covers this damage only.
    m_bForceNextDamageReaction = false;
    bool bKill = bForceKill;
    if (m_ucOneShotDamage)
    {
        bKill = true;
        m_ucOneShotDamage = 0;
    }
    Talmor_ServerEntity_PhysicalObject::ApplyDamage(xRequest, bKill, bUnused);
    // A soldier feels who hit it: its touch sense makes the attacker a threat it knows of.
    if (IsAIControlled() && !IsDead() && xRequest.m_uAttackerGuid != GetGuid())
        rxWorld.ReportTouch(*this, xRequest.m_uAttackerGuid, xRequest.m_fAmount, uTOUCH_KIND_DAMAGE);

    if (DamageFlag(xRequest, 2))
    {
        FireEvent(EVENT_DAMAGE_FLAGGED);
        if (Kelto_ServerNode_SpawnController* pxController = Kelto_ServerNode_SpawnController::FindByGUID(m_uSpawnControllerGuid))
            pxController->FireEvent(EVENT_DAMAGE_FLAGGED);
    }

    if (bAware && IsDead())
    {
        const Kelto_Blueprint* pxSource =
            Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_DAMAGE_SOURCE, xRequest.m_uSourceBlueprintHash);
        if (!pxSource)
            pxSource = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_ITEM, xRequest.m_uSourceBlueprintHash);
        if (pxSource && pxSource->GetBlueprintValueInt(uBP_ITEM_TYPE, 0) == iITEM_TYPE_REWARDED_KILL)
            SendReward(xRequest.m_uInstigatorGuid, uREWARD_AWARE_KILL);
    }

    const bool bFlagB = DamageTypeBool(xRequest.m_uDamageTypeHash, uBP_DAMAGE_FLAG_B);
    if (!IsDead())
    {
        PlayDialogue(iDIALOGUE_HURT);
        if (IsAIControlled() && m_iMoveSpeed == 2 && m_iStance == STANCE_STANDING)
        {
            const Talmor_ServerEntity_Actor* pxAttacker = FindByGUID(xRequest.m_uAttackerGuid);
            if (pxAttacker && pxAttacker->IsPlayer() && bFlagB)
                OnNearMiss();
        }
        return true;
    }

    if (StopDialogueOnDeath(xRequest, bFlagA))
        PlayDialogue(iDIALOGUE_DEATH);
    if (!bFlagB)
    {
        m_ucFollowBody = 1;
        SetUpdatesDisabled(false);
        AddToPeriodicClientUpdateList(true);
    }
    if (!DamageFlag(xRequest, 0) && uSquadGuid != KELTO_GUID_UNREGISTERED)
    {
        u32 uMember = KELTO_GUID_UNREGISTERED;
        f32 fDistanceSquared = 0.0f;
        if (rxWorld.FindNearestSquadMember(uSquadGuid, GetPosition(), uMember, fDistanceSquared) &&
            uMember != KELTO_GUID_UNREGISTERED && fDistanceSquared < fSQUAD_REACTION_DISTANCE_SQUARED)
        {
            if (Talmor_ServerEntity_Actor* pxMate = FindByGUID(uMember))
                pxMate->PlayDialogue(iDIALOGUE_SQUAD_MATE_DIED);
        }
    }
    return true;
}

bool Talmor_ServerEntity_Actor::IsDamageFromFront(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bFlagA)
{
    bool bTankFlag = false;
    if (!Talmor_ServerActor_World::Get().IsTank(GetParentGuid(), bTankFlag))
        return true;
    if (bFlagA && xRequest.m_uDamageTypeHash != uDAMAGE_TYPE_FROM_ANY_SIDE)
    {
        Kelto_Vector_3 xToDamage = xRequest.m_xHitPosition - GetPosition();
        const f32 fLength = xToDamage.Magnitude();
        if (fLength > 0.0f && xToDamage.y / fLength < 0.0f)
            return false;
    }
    return !(!bTankFlag && bFlagA);
}

bool Talmor_ServerEntity_Actor::StopDialogueOnDeath(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bFlagA)
{
    if (m_ucDeathDialogueDone)
        return false;
    if (!DamageFlag(xRequest, 0) && !DamageFlag(xRequest, 1) && !DamageFlag(xRequest, 2) && !IsIncapacitated() && !bFlagA)
        return true;
    SendToClientEntities(TALMOR_MSGID_STOP_DIALOGUE, nullptr, 0, false);
    m_ucDeathDialogueDone = 1;
    return false;
}

bool Talmor_ServerEntity_Actor::IsSparedByFriendlyFireOf(u32 uGuid) const
{
    if (Talmor_Settings::IsFriendlyFireOn() ||
        !(Talmor_Settings::IsTeamGameType(iTEAM_GAME_TYPE) || Talmor_Settings::IsCoopGame()))
        return false;
    const Talmor_ServerEntity_PlayerInfo* pxOwn = Talmor_ServerEntity_PlayerInfo::FindByGUID(m_uPlayerInfoGuid);
    const Talmor_ServerEntity_PlayerInfo* pxTheirs = FindPlayerSideOf(uGuid);
    // A body's own harm (a fall, its own grenade) is no fire of a friend.
    return pxOwn && pxTheirs && pxOwn != pxTheirs && pxOwn->GetTeam() == pxTheirs->GetTeam();
}

namespace
{
// The player whose actor mans the turret or rides the vehicle of that GUID; null when none does.
const Talmor_ServerEntity_PlayerInfo* FindPlayerManning(u32 uGuid)
{
    for (Kelto_HashedList_It<Talmor_ServerEntity_PlayerInfo> it(&Talmor_ServerEntity_PlayerInfo::GetList(), true);
         !it.IsFinished(); it.Next())
    {
        const Talmor_ServerEntity_Actor* pxActor = dynamic_cast<const Talmor_ServerEntity_Actor*>(it.GetCurrent()->GetActor());
        if (pxActor && (pxActor->GetMountedTurretGuid() == uGuid || pxActor->GetVehicleGuid() == uGuid))
            return it.GetCurrent();
    }
    return nullptr;
}
} // namespace

const Talmor_ServerEntity_PlayerInfo* Talmor_ServerEntity_Actor::FindPlayerSideOf(u32 uGuid)
{
    // A claim names its player as a client's weapon does, or its actor, or the turret or vehicle that
    // actor mans; the server's own damage names the projectile or trap, whose owner (a player, an actor,
    // a turret or a vehicle) is the side: each step goes to an owner, a manned gun's to the actor manning it.
    for (u32 uStep = 0; uStep < 4 && uGuid != KELTO_GUID_UNREGISTERED; ++uStep)
    {
        if (const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid))
            return pxInfo;
        if (const Talmor_ServerEntity_Actor* pxActor = FindByGUID(uGuid))
            return Talmor_ServerEntity_PlayerInfo::FindByGUID(pxActor->GetPlayerInfoGuid());
        Kelto_Entity_Server* pxEntity = Kelto_Entity_System::FindServerEntity(uGuid, true);
        if (const Talmor_ServerEntity_Projectile* pxProjectile = dynamic_cast<const Talmor_ServerEntity_Projectile*>(pxEntity))
            uGuid = pxProjectile->GetOwnerGuid();
        else if (const Talmor_ServerEntity_Trap* pxTrap = dynamic_cast<const Talmor_ServerEntity_Trap*>(pxEntity))
            uGuid = pxTrap->GetOwnerGuid();
        else
            return FindPlayerManning(uGuid);
    }
    return nullptr;
}

bool Talmor_ServerEntity_Actor::IsDamageAllowed(const Talmor_PhysicalObject_DamageRequest& xRequest)
{
    // Either name may carry the side: a client's claim names its player or actor in both or in one.
    if (IsSparedByFriendlyFireOf(xRequest.m_uInstigatorGuid) || IsSparedByFriendlyFireOf(xRequest.m_uAttackerGuid))
        return false;
    if (IsAIControlled() && xRequest.m_uAttackerGuid != GetGuid())
    {
        if (const Talmor_ServerEntity_Actor* pxAttacker = FindByGUID(xRequest.m_uAttackerGuid))
        {
            if (pxAttacker->IsAIControlled() && pxAttacker->GetAllegiance() == GetAllegiance())
                return false;
        }
        else
        {
            u32 uAllegiance = 0;
            if (Talmor_ServerActor_World::Get().GetVehicleAllegiance(xRequest.m_uAttackerGuid, uAllegiance) &&
                uAllegiance == GetAllegiance())
                return false;
        }
    }
    return Talmor_ServerEntity_PhysicalObject::CanBeDamagedBy(xRequest);
}

void Talmor_ServerEntity_Actor::SendReward(u32 uToGuid, u32 uRewardHash)
{
    // The hash, then a word that is always zero.
    u8 aucData[8] = {};
    for (u32 i = 0; i < 4; ++i)
        aucData[i] = static_cast<u8>(uRewardHash >> (8 * i));
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER_REWARD_EVENT, sizeof(aucData), GetClassification(), aucData);
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(true);
    SendMessage(pxMessage, uToGuid);
}

void Talmor_ServerEntity_Actor::OnKilledBy(u32 uKillerGuid)
{
    if (m_pxInventory)
        if (Talmor_Inventory_Item* pxWeapon = m_pxInventory->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON))
            pxWeapon->Deactivate(true, 0);
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    const Talmor_ServerEntity_Actor* pxKiller = FindByGUID(uKillerGuid);
    if (pxKiller && pxKiller->IsPlayer() && rxWorld.HasBrain(*this))
    {
        if (rxWorld.GetRescueActorGuid(*this) != KELTO_GUID_UNREGISTERED)
            SendReward(uKillerGuid, uREWARD_RESCUER_KILL);
        if (rxWorld.GetRewardState(*this) == 0)
            SendReward(uKillerGuid, uREWARD_KILL);
    }
    Talmor_ServerEntity_PhysicalObject::OnKilledBy(uKillerGuid);
}

void Talmor_ServerEntity_Actor::Kill()
{
    m_bDeathUntold = true;
    OnDeath();
    // The died event below may complete the level there and then (its objective's last count):
    // the level's end then tells this death to the clients ahead of itself.
    Talmor_ServerEntity_PhysicalObject::Kill();
    if (m_bDeathUntold)
        TellClientsOfDeath();
}

void Talmor_ServerEntity_Actor::TellClientsOfDeath()
{
    m_bDeathUntold = false;
    // The clients hear of the death (health 0 in its record) before what it sets off reaches them:
    // the record goes out reliably, on the road the level's end takes too.
    TellClientsReliably();
}

void Talmor_ServerEntity_Actor::TellClientsReliably()
{
    // The ordinary records leave out a change of health of 1 or less (a downed player's last step)
    // and the clients keep what the ordinary records last said, so the next one says the whole record
    // again. After a pass in which nothing of the actor changed, the clients would take the next
    // ordinary record as the end of a still spell and repeat what they held before it behind this
    // one (the living actor behind its death); this record ends that spell.
    if (Kelto_Network::IsServer() && Kelto_NetMsg_System::IsInitialised())
    {
        Kelto_NetMsg_System::ForceFullUpdate(KELTO_MSG_CLIENTUPDATE, GetClassification(), GetGuid());
        Kelto_NetMsg_System::NoteRecordSentOutside(KELTO_MSG_CLIENTUPDATE, GetClassification(), GetGuid());
    }
    SendClientUpdate(true);
}

void Talmor_ServerEntity_Actor::TellWhatTheLevelsEndCounts()
{
    Kelto_HashedList<Talmor_ServerEntity_Actor>& rxActors = GetList();
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&rxActors, false); !it.IsFinished(); it.Next())
    {
        Talmor_ServerEntity_Actor* pxActor = it.GetCurrent();
        if (pxActor->IsMarkedForDestruction())
            continue;
        if (pxActor->m_bDeathUntold && pxActor->IsDead())
            pxActor->TellClientsOfDeath();
        else if (pxActor->IsPlayer() && pxActor->IsActive() && !pxActor->IsDead())
            pxActor->TellClientsReliably();
    }
}

void Talmor_ServerEntity_Actor::OnDeath()
{
    // A seat bit without a vehicle is a soldier the vehicle never seated (its model lacks the
    // seat's marker): there is no vehicle to stop, and a message to no one would come back here.
    if ((m_uControlModeFlags & uCONTROL_MODE_DRIVING) && m_uVehicleGuid != KELTO_GUID_UNREGISTERED)
    {
        const u8 ucStop = 1;
        if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_STOP_VEHICLE, 1, GetClassification(), &ucStop))
            SendMessage(pxMessage, m_uVehicleGuid);
        Talmor_ServerActor_World::Get().DismountVehicle(m_uVehicleGuid);
    }
    // The brain is deactivated by the physical object's death step below.
    if (m_ucRestoreRunning)
    {
        m_ucRestoreRunning = 0;
        m_fRestoreAmount = 0.0f;
        m_fRestoreElapsed = 0.0f;
    }
    m_xSavedPosition = GetPosition();
    m_xSavedOrientation = GetOrientation();
    m_ucFollowBody = 1;
}

void Talmor_ServerEntity_Actor::PlayDialogue(s32 iType)
{
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    if (rxWorld.IsCameraCutscenePlaying() || rxWorld.IsBulletCameraActive() || IsPlayer())
        return;
    if (m_bAIIgnored && iType != iDIALOGUE_HURT && iType != iDIALOGUE_DEATH)
        return;
    if (IsDead() && iType != iDIALOGUE_DEATH)
        return;
    if (iType < 0 || iType >= iNUM_DIALOGUE_TYPES)
    {
        KELTO_ASSERT(false, " Talmor_ServerEntity_Actor::PlayDialogue - Dialogue type out of range ");
        return;
    }
    if (const Kelto_Blueprint* pxDialogue = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_DIALOGUE, m_uDialogueBlueprintHash))
    {
        const u32 uLine = pxDialogue->GetBlueprintValueHash(s_auDIALOGUE_KEYS[iType], 0);
        if (uLine != 0)
        {
            if (iType == iDIALOGUE_DEATH)
                m_ucDeathDialogueDone = 1;
            PlayDialogueEvent(uLine, iType == iDIALOGUE_HURT || iType == iDIALOGUE_DEATH);
        }
    }
    m_iLastDialogueType = iType;
}

void Talmor_ServerEntity_Actor::ChooseDialogueBlueprint()
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return;
    const u32 uSetHash = pxBlueprint->GetBlueprintValueHash(uBP_DIALOGUE_SET, 0);
    const Kelto_Blueprint* pxSet = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_DIALOGUE, uSetHash);
    if (!pxSet)
        return;
    const u32 uNumChoices = pxSet->GetNumParameters(false);
    if (uNumChoices == 0)
        return;
    char acName[32];
    std::snprintf(acName, sizeof(acName), "DialogueBP%u", GetGuid() % uNumChoices);
    m_uDialogueBlueprintHash = pxSet->GetBlueprintValueHash(Kelto_GetHashID(acName), m_uDialogueBlueprintHash);
}
