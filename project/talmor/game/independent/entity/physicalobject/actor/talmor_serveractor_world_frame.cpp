// The server's answers to what the actor's message table, properties and frame update ask of
// the client twin, the AI and the level's other entities.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"

#include <algorithm>
#include <unordered_map>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_serverentity_pickup.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_msg_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_trap.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/vesk/core/vesk_system.h"

bool Talmor_ServerActor_World::GetTwinTargetPoint(u32 uGuid, bool bEyes, bool bNode, Kelto_Vector_3& rxPoint)
{
    Talmor_ClientEntity_Actor* pxTwin = FindTwin(uGuid);
    if (!pxTwin)
        return false;
    // The twin's head point is the chest point others aim at.
    if (bEyes)
        pxTwin->GetEyesPosition(rxPoint, bNode);
    else
        pxTwin->GetHeadPosition(rxPoint, bNode);
    return true;
}

bool Talmor_ServerActor_World::GetTwinFrame(u32 uGuid, Talmor_ServerActor_TwinFrame& rxFrame)
{
    Talmor_ClientEntity_Actor* pxTwin = FindTwin(uGuid);
    if (!pxTwin)
        return false;
    const u32 uCountedTurret = rxFrame.m_uCountedTurretGuid;
    rxFrame = Talmor_ServerActor_TwinFrame();
    rxFrame.m_uCountedTurretGuid = uCountedTurret;
    rxFrame.m_xPosition = pxTwin->GetPosition();
    rxFrame.m_xOrientation = pxTwin->GetOrientation();
    rxFrame.m_uTurretGuid = pxTwin->GetMountedTurretGuid();
    // Two lookups of the twin's move, every frame of every actor, for an answer read only on a change of turret.
    rxFrame.m_bTurretMove = rxFrame.m_uTurretGuid != uCountedTurret &&
                            (pxTwin->IsPlayingTurretMountMove() || pxTwin->IsPlayingTurretDismountMove());
    rxFrame.m_bActive = pxTwin->IsActive();
    // The server actor waits for the twin's ragdoll only while the twin's handler can make one: a handler without
    // an animation (the actor's body skin is missing) or without a ragdoll for its blueprint makes no body, and a
    // dead actor waiting for one would keep its physics body, and its player his respawn, for good.
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxTwin->GetAnimationHandler();
    rxFrame.m_bHasAnimationHandler = pxHandler && (pxHandler->IsRagdoll() || pxHandler->CanStartRagdoll());
    rxFrame.m_bModelReady = pxTwin->GetAnimHandler() && pxTwin->GetAnimHandler()->HasAnimation();
    rxFrame.m_bPlayingBodyAnimations = pxHandler && pxHandler->IsPlayingBodyAnimations();
    rxFrame.m_uKillRequestGuid = pxTwin->GetKillRequestGuid();
    if (Kelto_Ragdoll_Wrapper* pxWrapper = pxTwin->GetRagdollWrapper())
    {
        rxFrame.m_bHasRagdoll = true;
        if (const Kelto_Physics_Ragdoll* pxRagdoll = pxWrapper->GetRagdoll())
        {
            rxFrame.m_bRagdollFlag0 = pxRagdoll->IsAsleep();
            pxRagdoll->GetRootPosition(rxFrame.m_xRagdollRoot);
        }
    }
    rxFrame.m_bWeaponDropped = pxTwin->IsWeaponDropped();
    return true;
}

namespace
{
// The twin's physics handler and body while a game-scene sequence has them, by actor GUID. The
// server actor's own physics handler is of another kind, so they wait here until given back.
struct TwinPhysics
{
    Talmor_ClientActor_PhysicsHandler* pxHandler = nullptr;
    Kelto_Physics_Object* pxBody = nullptr;
};
std::unordered_map<u32, TwinPhysics>& HeldTwinPhysics()
{
    static std::unordered_map<u32, TwinPhysics> s_xHeld;
    return s_xHeld;
}
} // namespace

void Talmor_ServerActor_World::HandOverTwinPhysics(Talmor_ServerEntity_Actor& xActor)
{
    Talmor_ClientEntity_Actor* pxTwin = Talmor_ClientEntity_Actor::FindByGUID(xActor.GetGuid());
    if (!pxTwin)
        return;
    TwinPhysics xHeld;
    pxTwin->HandOverPhysics(xHeld.pxHandler, xHeld.pxBody);
    // A second hand-over gives nothing and must not drop what the first gave.
    if (xHeld.pxHandler || xHeld.pxBody)
        HeldTwinPhysics()[xActor.GetGuid()] = xHeld;
}

void Talmor_ServerActor_World::TakeBackTwinPhysics(Talmor_ServerEntity_Actor& xActor)
{
    Talmor_ClientEntity_Actor* pxTwin = Talmor_ClientEntity_Actor::FindByGUID(xActor.GetGuid());
    if (!pxTwin)
        return;
    TwinPhysics xHeld;
    auto it = HeldTwinPhysics().find(xActor.GetGuid());
    if (it != HeldTwinPhysics().end())
    {
        xHeld = it->second;
        HeldTwinPhysics().erase(it);
    }
    pxTwin->TakeBackPhysics(xHeld.pxHandler, xHeld.pxBody);
}

bool Talmor_ServerActor_World::IsTwinInAICover(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxTwin = FindTwin(uGuid);
    Kelto_Movement_System* pxSystem = pxTwin ? pxTwin->GetMovementSystem() : nullptr;
    const Kelto_Move* pxMove = pxSystem ? pxSystem->GetCurrentMove() : nullptr;
    if (!pxMove)
        return false;
    static const u32 s_uIn = Talmor_GetMoveID("Talmor_Move_AICover_In");
    static const u32 s_uInHigh = Talmor_GetMoveID("Talmor_Move_AICover_InHigh");
    return pxMove->GetHash() == s_uIn || pxMove->GetHash() == s_uInHigh;
}

const Vesk_Project_Sound_Registry* Talmor_ServerActor_World::GetSoundRegistry()
{
    return Vesk_Project_System::GetProjectSoundRegistry();
}

void Talmor_ServerActor_World::RegisterProjectSound(u32 uSourceGuid, const Kelto_Vector_3& xPosition, u32 uSoundType,
                                                    f32 fRadius)
{
    Vesk_Project_System::RegisterProjectSound(uSourceGuid, xPosition, uSoundType, fRadius);
}

bool Talmor_ServerActor_World::IsSilentFootstepsCheatOn()
{
    return Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_SILENTFOOTSTEPS) != 0;
}

bool Talmor_ServerActor_World::IsTurretActive(u32 uTurretGuid)
{
    const Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(uTurretGuid);
    return pxTurret && pxTurret->IsActive();
}

void Talmor_ServerActor_World::BrainUseTurret(Talmor_ServerEntity_Actor& rxActor, u32 uTurretGuid)
{
    if (Vesk_Project_Brain* pxBrain = rxActor.GetProjectBrain())
        pxBrain->RequestTurret(uTurretGuid, true);
}

void Talmor_ServerActor_World::BrainLeaveTurret(Talmor_ServerEntity_Actor& rxActor)
{
    if (Vesk_Project_Brain* pxBrain = rxActor.GetProjectBrain())
        pxBrain->RequestTurretDismount();
}

void Talmor_ServerActor_World::CreateGenericProjectile(const Kelto_Message& rxMessage, Talmor_Inventory_System* pxHolder)
{
    // This machine's own items (the AI's) spend their units themselves.
    Talmor_GenericProjectileCreateData xData;
    if (!rxMessage.IsReceived() || !Talmor_ReadProjectileRecord(xData, rxMessage))
    {
        Talmor_ServerProjectile_GenericProjectile::CreateFromMessage(&rxMessage);
        return;
    }
    const u32 uSender = rxMessage.GetFromGuid();
    // A client's items make a projectile held in the hand and launch it from there: one made
    // already flying would come from nothing the actor holds, wherever its record says.
    if (xData.m_bLaunched)
    {
        Talmor_InventoryItem_Projectile::ReportRefusedCreation(xData.m_uBlueprintHash, uSender,
                                                               "a client's projectile is launched only from the hand");
        return;
    }
    // A held projectile is a throw from the hand: a unit of the item that makes it, spent with the
    // projectile made, and never more in the hand than the item holds (an endless item included).
    Talmor_InventoryItem_Projectile* pxItem =
        Talmor_InventoryItem_Projectile::FindMakingItem(pxHolder, xData.m_uBlueprintHash, uSender);
    if (!pxItem)
        return;
    const u32 uMost = std::max(pxItem->GetMaxQuantity(), 1u);
    if (Talmor_ServerProjectile_GenericProjectile::CountHeldBy(uSender) >= uMost)
    {
        Talmor_InventoryItem_Projectile::ReportRefusedCreation(xData.m_uBlueprintHash, uSender, "it holds its most already");
        return;
    }
    if (Talmor_ServerProjectile_GenericProjectile::CreateFromMessage(&rxMessage) && !pxItem->IsInfinite())
        pxItem->RemoveQuantity(1);
}

void Talmor_ServerActor_World::CreateTrap(const Kelto_Message& rxMessage, Talmor_Inventory_System* pxHolder)
{
    // The item's checks come first (a unit of a trap the actor holds and is laying, laid within
    // the actor's reach, a whole, finite placement naming a trap the game knows); the trap entity
    // then places itself, takes its blueprint and tells every client. The unit goes only with a
    // trap made.
    const u8* pucPayload = static_cast<const u8*>(rxMessage.GetConstData());
    const u32 uSize = pucPayload ? rxMessage.GetDataSize() : 0;
    const Talmor_ServerEntity_Actor* pxPlacer = Talmor_ServerEntity_Actor::FindByGUID(rxMessage.GetFromGuid());
    if (!pxPlacer)
        return;
    Talmor_InventoryItem_Trap* pxItem = Talmor_InventoryItem_Trap::FindPlacingItem(
        pxHolder, pucPayload, uSize, rxMessage.GetFromGuid(), pxPlacer->GetPosition());
    if (pxItem && Talmor_InventoryItem_Trap::CreateServerTrap(pucPayload, uSize, rxMessage.GetFromGuid()))
        pxItem->TakePlacement();
}

bool Talmor_ServerActor_World::LaunchProjectile(u32 uActorGuid, const Talmor_ProjectileLaunchData& xLaunch, u32 uIgnoreGuid)
{
    Talmor_ServerEntity_Projectile* pxProjectile =
        Talmor_ServerEntity_Projectile::FindLaunchableBy(xLaunch.m_uProjectileGuid, uActorGuid);
    if (!pxProjectile)
        return false;
    Kelto_Matrix_3x3 xOrientation;
    xLaunch.m_xOrientation.ToMatrix(xOrientation);
    // As at creation: items send 1.0, and a larger multiplier would scale the explosion without bound.
    const f32 fMultiplier = std::clamp(xLaunch.m_fDamageMultiplier, 0.0f, 1.0f);
    pxProjectile->Launch(xLaunch.m_xPosition, xOrientation, xLaunch.m_xVelocity, uIgnoreGuid, fMultiplier,
                         xLaunch.m_fFuseTime);
    return true;
}

bool Talmor_ServerActor_World::GetPickup(u32 uPickupGuid, s32& riType, u32& ruFlags, u32& ruRewardValue)
{
    const Talmor_ServerEntity_Pickup* pxPickup = Talmor_ServerEntity_Pickup::FindByGUID(uPickupGuid);
    if (!pxPickup)
        return false;
    riType = pxPickup->GetPickupType();
    ruFlags = pxPickup->IsPickedUp() ? 1u : 0u;
    ruRewardValue = static_cast<u32>(pxPickup->GetGoldIndex());
    return true;
}

bool Talmor_ServerActor_World::GetPickupPosition(u32 uPickupGuid, Kelto_Vector_3& rxPosition)
{
    const Talmor_ServerEntity_Pickup* pxPickup = Talmor_ServerEntity_Pickup::FindByGUID(uPickupGuid);
    if (!pxPickup)
        return false;
    rxPosition = pxPickup->GetPosition();
    return true;
}

void Talmor_ServerActor_World::CollectPickup(u32 uPickupGuid, u32)
{
    if (Talmor_ServerEntity_Pickup* pxPickup = Talmor_ServerEntity_Pickup::FindByGUID(uPickupGuid))
        pxPickup->Collect();
}

void Talmor_ServerActor_World::GetPickupItems(u32 uPickupGuid, u32& ruWeapon, u32& ruItem)
{
    const Talmor_ServerEntity_Pickup* pxPickup = Talmor_ServerEntity_Pickup::FindByGUID(uPickupGuid);
    ruWeapon = pxPickup ? pxPickup->GetWeaponBlueprint() : 0;
    ruItem = pxPickup ? pxPickup->GetItemBlueprint() : 0;
}

bool Talmor_ServerActor_World::RemoveVehiclePassenger(u32 uVehicleGuid, u32 uActorGuid)
{
    Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(uVehicleGuid);
    if (!pxVehicle)
        return false;
    pxVehicle->RemovePassenger(uActorGuid);
    return true;
}

void Talmor_ServerActor_World::UpdateBrainKnowledgeNow(Talmor_ServerEntity_Actor& xActor, f32 fSeconds)
{
    if (Vesk_Project_Brain* pxBrain = xActor.GetProjectBrain())
        pxBrain->UpdateKnowledge(fSeconds);
}

bool Talmor_ServerActor_World::IsRespawnRequested(u32 uPlayerInfoGuid)
{
    const Talmor_ClientEntity_PlayerInfo* pxInfo = Talmor_ClientEntity_PlayerInfo::FindByGUID(uPlayerInfoGuid);
    return pxInfo && pxInfo->CanRequestActor();
}
