/*
 * Runs the server half of a tank, from blueprint to wreck. ApplyBlueprint stores the two gun
 * hashes, PostLoadInitialise turns them into an inventory of two weapon groups, and Update ticks
 * that inventory and puts the commander into the hatch. Damage, messages and the save record
 * change a small set of fields (aim directions, driver flag, commander GUID), which
 * SendClientUpdate and WriteClientCreateData copy to the clients. The inventory exists only
 * between load and destruction, so code that uses it has to cope with a null pointer. Most
 * overrides call the vehicle base as well, and whether that call comes first or last matters.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_clientvehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// The list is built on the first call, so it does not depend on the order in which static objects
// of other source files are constructed. The constructor, the destructor and the lookups all share
// this one instance.
Kelto_HashedList<Talmor_ServerVehicle_Tank>& Tanks()
{
    static Kelto_HashedList<Talmor_ServerVehicle_Tank> s_xTanks(2);
    return s_xTanks;
}
} // namespace

// The first two bases are not direct bases of this class, so they are virtual ones and the most
// derived class has to initialise them; when a further derived class is built, the arguments given
// here are ignored. The aim vectors start at zero, which GetGunFallbackMuzzle takes to mean that
// the turret has not been aimed yet.
Talmor_ServerVehicle_Tank::Talmor_ServerVehicle_Tank(u16 usClassification, u32 uGuid, bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Talmor_ServerEntity_Vehicle(usClassification, uGuid, bMostDerived), m_fTimeToPlayTurretAnimUntil(0.0f),
      m_bTurretAnimDirectionIsLeft(false), m_pxInventorySystem(nullptr), m_uMainGunBlueprint(0),
      m_uMachineGunBlueprint(0), m_xAimDirection(0.0f, 0.0f, 0.0f), m_bSavedFlag1(true),
      m_uCommanderGuid(KELTO_GUID_UNREGISTERED), m_bCommanderAttached(false), m_xMGAimDir(0.0f, 0.0f, 0.0f),
      m_xTurretAimDir(0.0f, 0.0f, 0.0f), m_bDriverKilled(false), m_bSavedFlag2(false)
{
    Tanks().AddToList(this, true);
}

Talmor_ServerVehicle_Tank::~Talmor_ServerVehicle_Tank()
{
    // The inventory may already be gone through PreDestructionShutdown or ApplyDamage; the pointer
    // is then null and this does nothing.
    DeleteInventory();
    // The entry is removed only if it is this very object, so another tank listed under the same
    // GUID keeps its place.
    if (Tanks().FindEntity(GetGuid(), false) == this)
        Tanks().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerVehicle_Tank::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerVehicle_Tank(TALMOR_ENTITYCLASS_TANK, uGuid, true);
}

Talmor_ServerVehicle_Tank* Talmor_ServerVehicle_Tank::FindByGUID(u32 uGuid) { return Tanks().FindEntity(uGuid, true); }

Kelto_HashedList<Talmor_ServerVehicle_Tank>& Talmor_ServerVehicle_Tank::GetList() { return Tanks(); }

u32 Talmor_ServerVehicle_Tank::GetGermanHash()
{
    // The hash is computed once, on the first call, and GetPassengerCount compares it with the
    // allegiance value of the blueprint.
    static const u32 s_uHash = Kelto_GetHashID("german");
    return s_uHash;
}

u32 Talmor_ServerVehicle_Tank::GetRussianHash()
{
    static const u32 s_uHash = Kelto_GetHashID("russian");
    return s_uHash;
}

u32 Talmor_ServerVehicle_Tank::GetCommanderIdleMoveHash()
{
    static const u32 s_uHash = Kelto_GetHashID("Talmor_Move_TankCommanderIdle");
    return s_uHash;
}

void Talmor_ServerVehicle_Tank::DeleteInventory()
{
    delete m_pxInventorySystem;
    // The null tells the rest of the class that there are no guns: Update skips the inventory, and
    // GetMainGun and GetMachineGun return null.
    m_pxInventorySystem = nullptr;
}

void Talmor_ServerVehicle_Tank::CreateInventory()
{
    if (!m_pxInventorySystem)
        m_pxInventorySystem = KELTO_NEW Talmor_Inventory_System(this);
}

// ---------------------------------------------------------------------------
// Life cycle

void Talmor_ServerVehicle_Tank::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Talmor_ServerEntity_Vehicle::ApplyBlueprint(pxBlueprint);
    if (pxBlueprint)
        ReadWeaponBlueprints(*pxBlueprint);
}

void Talmor_ServerVehicle_Tank::ReadWeaponBlueprints(const Kelto_Blueprint& xBlueprint)
{
    // A key the blueprint lacks leaves the earlier hash alone, which is 0 after construction, and
    // CreateWeapons makes no gun for 0.
    if (xBlueprint.FindParameter(uMAIN_GUN, true))
        m_uMainGunBlueprint = xBlueprint.GetBlueprintValueHash(uMAIN_GUN, 0);
    if (xBlueprint.FindParameter(uMACHINE_GUN, true))
        m_uMachineGunBlueprint = xBlueprint.GetBlueprintValueHash(uMACHINE_GUN, 0);
}

void Talmor_ServerVehicle_Tank::PostLoadInitialise()
{
    Talmor_ServerEntity_Vehicle::PostLoadInitialise();
    // A tank loaded as a wreck gets no inventory, which matches ApplyDamage deleting it when the
    // tank is destroyed.
    if (m_bIsDestroyed)
        return;
    CreateInventory();
    CreateWeapons();
    // This comes last because it needs the groups and guns that CreateWeapons has just put in.
    if (m_pxInventorySystem)
        m_pxInventorySystem->SetupItems();
}

// Rebuilds the whole inventory from the two stored blueprint hashes: one group per gun, at most
// one weapon in each, with that weapon made current.
void Talmor_ServerVehicle_Tank::CreateWeapons()
{
    if (!m_pxInventorySystem)
    {
        KELTO_ASSERT(false, "Failed to create inventory-system for this server-side actor.");
        return;
    }
    // Starting from no groups and a cleared ammo store lets a repeated call replace the guns
    // instead of adding a second set.
    m_pxInventorySystem->DeleteAllGroups();
    m_pxInventorySystem->SetSlave();
    Talmor_AmmoStore* pxAmmoStore = m_pxInventorySystem->GetAmmoStore();
    KELTO_ASSERT(pxAmmoStore, "Can't find Ammo Store");
    if (!pxAmmoStore)
        return;
    pxAmmoStore->Clear();
    const u32 auGroups[2] = {uMAIN_GUN_GROUP, uMACHINE_GUN_GROUP};
    const u32 auWeapons[2] = {m_uMainGunBlueprint, m_uMachineGunBlueprint};
    for (u32 u = 0; u < 2; ++u)
    {
        Talmor_InventoryGroup_Weapons* pxGroup = KELTO_NEW Talmor_InventoryGroup_Weapons(m_pxInventorySystem, auGroups[u]);
        // Nothing here adds the group to the inventory, so this lookup checks that constructing it
        // did. A group the inventory does not return for its hash is deleted here and its gun is
        // skipped.
        if (m_pxInventorySystem->GetGroup(auGroups[u]) != pxGroup)
        {
            delete pxGroup;
            continue;
        }
        // Infinite ammo is set per ammo type in the shared store, not per gun. With no blueprint
        // hash, or when Create returns null, the group stays without a weapon.
        if (auWeapons[u] != 0)
            if (Talmor_InventoryWeapon_RangedWeapon* pxWeapon =
                    Talmor_InventoryWeapon_RangedWeapon::Create(pxGroup, auWeapons[u]))
                pxAmmoStore->SetInfiniteAmmo(pxWeapon->GetAmmoType());
        // An item key of 0 means the group is empty. Otherwise the first item has to be made
        // current, because GetMainGun and GetMachineGun return only the group's current item.
        const u32 uFirst = pxGroup->GetFirstItem();
        if (uFirst != 0)
            pxGroup->SetCurrentItem(uFirst, true, false, false);
    }
}

void Talmor_ServerVehicle_Tank::PreDestructionShutdown()
{
    // The base shuts down first, while GetInventorySystem still returns a live inventory.
    Talmor_ServerEntity_Vehicle::PreDestructionShutdown();
    DeleteInventory();
}

void Talmor_ServerVehicle_Tank::Activate()
{
    Talmor_ServerEntity_Vehicle::Activate();
    if (m_pxInventorySystem)
        m_pxInventorySystem->ActivateCurrentItems();
    if (Talmor_ServerEntity_Actor::FindByGUID(m_uCommanderGuid))
        SendVehicleMessage(KELTO_MSG_ACTIVATE, nullptr, 0, m_uCommanderGuid);
}

void Talmor_ServerVehicle_Tank::Deactivate()
{
    // The commander is told and unlinked before the tank itself deactivates, so it is no longer a
    // child of the tank when the base call runs.
    if (Talmor_ServerEntity_Actor* pxCommander = Talmor_ServerEntity_Actor::FindByGUID(m_uCommanderGuid))
    {
        HandMessageTo(*pxCommander, KELTO_MSG_DEACTIVATE, nullptr, 0, GetGuid());
        if (pxCommander->GetParentGuid() != KELTO_GUID_UNREGISTERED)
            pxCommander->UnlinkFromParent();
    }
    if (m_pxInventorySystem)
    {
        m_pxInventorySystem->DeactivateCurrentItems();
        // The extra update runs straight after the items are deactivated and before the base
        // deactivates the tank.
        m_pxInventorySystem->Update();
    }
    Talmor_ServerEntity_Vehicle::Deactivate();
}

// ---------------------------------------------------------------------------
// Frame and messages

void Talmor_ServerVehicle_Tank::Update()
{
    Talmor_ServerEntity_Vehicle::Update();
    if (m_pxInventorySystem)
        m_pxInventorySystem->Update();
    // The commander goes into the hatch once both client halves exist; until then every frame tries again.
    if (!m_bCommanderAttached && Talmor_ClientVehicle_Tank::FindByGUID(GetGuid()) &&
        Talmor_ClientEntity_Actor::FindByGUID(m_uCommanderGuid))
    {
        AttachCommander();
        // The flag is not part of the save record and starts false, so a tank rebuilt from its
        // record links its commander again.
        m_bCommanderAttached = true;
    }
}

bool Talmor_ServerVehicle_Tank::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_COMMANDER_EMERGE:
    case TALMOR_MSGID_COMMANDER_UNEMERGE:
        // The request goes on twice, to the commander and to the client entities, both times with
        // the tank as sender and the delivery mode it arrived with. If the commander has no client
        // half yet, the request is dropped but still counts as handled.
        if (m_uCommanderGuid != KELTO_GUID_UNREGISTERED && Talmor_ClientEntity_Actor::FindByGUID(m_uCommanderGuid))
        {
            const bool bGuaranteed = pxMessage->IsUsingGuaranteedDelivery();
            Kelto_Network::ForwardMessage(pxMessage, m_uCommanderGuid, GetGuid(), bGuaranteed, false);
            Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(), bGuaranteed, false);
        }
        return true;
    case TALMOR_MSGID_ITEM_BEGIN_USING:
    case TALMOR_MSGID_ITEM_BEGIN_IDLING:
        // Without an inventory, as on a wreck, these messages are swallowed and do not reach the
        // vehicle base.
        if (m_pxInventorySystem)
            m_pxInventorySystem->HandleMessage(pxMessage);
        return true;
    default:
        return Talmor_ServerEntity_Vehicle::HandleMessage(pxMessage);
    }
}

// Links the commander to the hatch marker, then starts either the idle move for a living commander
// or the death idle for a dead one. Each missing piece ends the method early, and the steps
// already taken stay in force.
void Talmor_ServerVehicle_Tank::AttachCommander()
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return;
    Talmor_ServerEntity_Actor* pxCommander = Talmor_ServerEntity_Actor::FindByGUID(m_uCommanderGuid);
    KELTO_ASSERT(pxCommander, "CreateAndAddPassenger() - Failed to find Passenger Actor.");
    if (!pxCommander)
        return;
    const u32 uHatch = pxBlueprint->GetBlueprintValueHash(uHATCH_MARKER, 0);
    pxCommander->LinkToParent(GetGuid(), uHatch, true);
    // If the model lacks the marker, the commander stays linked but gets no vehicle GUID, no
    // animations and no move.
    if (!Talmor_Vehicle_World::Get().FindMarker(*this, uHatch, nullptr))
        return;
    pxCommander->SetVehicleGuid(GetGuid());
    if (!pxCommander->IsDead())
    {
        // The first animation key stands for the whole set: without it nothing more is sent, while
        // a missing key among the other three is sent as 0.
        if (!pxBlueprint->FindParameter(uCOMMANDER_ANIM_0, true))
            return;
        u8 aucAnims[uCOMMANDER_ANIMS_SIZE];
        const u32 auKeys[4] = {uCOMMANDER_ANIM_0, uCOMMANDER_ANIM_1, uCOMMANDER_ANIM_2, uCOMMANDER_ANIM_3};
        // The four hashes lie little-endian at offsets 0, 4, 8 and 12 and fill the 16-byte payload
        // exactly.
        for (u32 u = 0; u < 4; ++u)
            Kelto_Endian_StoreLE32(aucAnims + 4 * u, pxBlueprint->GetBlueprintValueHash(auKeys[u], 0));
        SendVehicleMessage(TALMOR_MSGID_SET_TANK_COMMANDER_ANIMS, aucAnims, sizeof(aucAnims), m_uCommanderGuid);
        u8 aucMove[uCOMMANDER_IDLE_MOVE_SIZE] = {};
        // The hash takes the first four of the 60 bytes; the other 56 stay zero from the
        // initialiser.
        Kelto_Endian_StoreLE32(aucMove, GetCommanderIdleMoveHash());
        SendVehicleMessage(KELTO_MSG_MOVE_START, aucMove, sizeof(aucMove), m_uCommanderGuid);
        // The bit is added with an OR so that the actor's other control flags survive. The branch
        // for a dead commander below tests this same bit.
        pxCommander->SetControlModeFlags(pxCommander->GetControlModeFlags() | uTANK_COMMANDER_FLAG);
        return;
    }
    if ((pxCommander->GetControlModeFlags() & uTANK_COMMANDER_FLAG) && pxBlueprint->FindParameter(uCOMMANDER_DEATH_IDLE, true))
    {
        u8 aucMove[uDEATH_IDLE_MOVE_SIZE] = {};
        Kelto_Endian_StoreLE32(aucMove, GetDeathIdleMoveHash());
        // The move hash goes at the start of the payload and the animation hash into its last four
        // bytes; whatever lies between stays zero.
        Kelto_Endian_StoreLE32(aucMove + uDEATH_IDLE_MOVE_SIZE - 4,
                               pxBlueprint->GetBlueprintValueHash(uCOMMANDER_DEATH_IDLE, 0));
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, sizeof(aucMove), 0, aucMove);
        if (!pxMessage)
            return;
        pxMessage->SetGuaranteedDelivery(true);
        pxMessage->SetFromGuid(m_uCommanderGuid);
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
}

// ---------------------------------------------------------------------------
// Damage, crew and fuel caps

void Talmor_ServerVehicle_Tank::ApplyDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bForceKill,
                                            bool bUnused)
{
    if (m_bIsDestroyed)
        return;
    // The signed hit part is cast so that it compares with the unsigned part hash. The amount of
    // damage plays no role: one hit on this part is enough to stop the tank and mark the driver as
    // killed.
    if (static_cast<u32>(xRequest.m_iHitPart) == uDRIVER_PART)
    {
        const u8 ucStop = 1;
        HandMessageTo(*this, TALMOR_MSGID_STOP_VEHICLE, &ucStop, 1, GetGuid());
        m_bDriverKilled = true;
    }
    Talmor_ServerEntity_Vehicle::ApplyDamage(xRequest, bForceKill, bUnused);
    // The flag was clear on entry, so finding it set here means this hit destroyed the tank, and
    // its guns go with it.
    if (m_bIsDestroyed)
        DeleteInventory();
}

void Talmor_ServerVehicle_Tank::KillPassengers(const Talmor_PhysicalObject_DamageRequest& xDamage)
{
    Talmor_ServerEntity_Actor* pxCommander = Talmor_ServerEntity_Actor::FindByGUID(m_uCommanderGuid);
    if (!pxCommander)
        return;
    // This has to precede the damage request, since the commander may have been set indestructible
    // until now.
    pxCommander->SetDestructible(true);
    // The clients are sent this notice before the damage is applied, so it is queued ahead of
    // whatever the death itself sends.
    if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_IS_INSIDE_EXPLODING_VEHICLE, 0, 0))
    {
        pxMessage->SetGuaranteedDelivery(true);
        pxMessage->SetFromGuid(m_uCommanderGuid);
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
    Talmor_PhysicalObject_DamageRequest xKill;
    // Attacker and instigator are copied over, so the commander's death is put down to whoever
    // destroyed the tank.
    xKill.m_uAttackerGuid = xDamage.m_uAttackerGuid;
    xKill.m_uInstigatorGuid = xDamage.m_uInstigatorGuid;
    xKill.m_uVictimGuid = m_uCommanderGuid;
    xKill.m_fAmount = fPASSENGER_KILL_DAMAGE;
    xKill.m_xHitPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    xKill.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xKill.m_xSecondVector = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    xKill.m_fImpulse = 0.0f;
    pxCommander->ApplyDamage(xKill, true, false);
}

bool Talmor_ServerVehicle_Tank::IsPassenger(u32 uGuid)
{
    // A tank without a commander holds the unregistered GUID itself, so without the first test
    // that value would pass as a passenger.
    return uGuid != KELTO_GUID_UNREGISTERED && uGuid == m_uCommanderGuid;
}

u32 Talmor_ServerVehicle_Tank::GetPassengerCount()
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return 0;
    const u32 uAllegiance = pxBlueprint->GetBlueprintValueHash(uALLEGIANCE_KEY, 0);
    u32 uCount = uAllegiance == GetGermanHash() ? uGERMAN_CREW : (uAllegiance == GetRussianHash() ? uRUSSIAN_CREW : 0);
    const Talmor_ServerEntity_Actor* pxCommander = Talmor_ServerEntity_Actor::FindByGUID(m_uCommanderGuid);
    // Only a commander who is found and dead lowers the count: a German tank then goes from 5 to
    // 4, a Russian one from 4 to 3. The test for a count above zero keeps an unknown allegiance at
    // 0 instead of wrapping round. A killed driver is not subtracted.
    if (uCount > 0 && pxCommander && pxCommander->IsDead())
        --uCount;
    return uCount;
}

u32 Talmor_ServerVehicle_Tank::GetFuelCapPartKey(u32 uIndex)
{
    const Talmor_ClientVehicle_Tank* pxClient = Talmor_ClientVehicle_Tank::FindByGUID(GetGuid());
    if (!pxClient || uIndex > 1)
        return 0;
    // Index 0 gives part 4 and index 1 gives part 5. A higher index, or a tank whose client half
    // does not exist, yields 0.
    return pxClient->GetPartKey(Talmor_ClientVehicle_Tank::uFIRST_FUEL_CAP_PART + uIndex);
}

u32 Talmor_ServerVehicle_Tank::GetDestroyedContainerState(bool bViaFuelCap, u32 uFuelCap)
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return 0;
    // The fuel-cap index counts only when the destruction came through a cap, and every index
    // other than 1 uses the key of cap 0.
    const u32 uKey = !bViaFuelCap ? uDESTROYED_STATE : (uFuelCap == 1 ? uDESTROYED_STATE_FUELCAP_1 : uDESTROYED_STATE_FUELCAP_0);
    return pxBlueprint->GetBlueprintValueHash(uKey, 0);
}

Talmor_Inventory_Item* Talmor_ServerVehicle_Tank::GetMainGun() const
{
    const Talmor_Inventory_Group* pxGroup = m_pxInventorySystem ? m_pxInventorySystem->GetGroup(uMAIN_GUN_GROUP) : nullptr;
    return pxGroup ? pxGroup->GetCurrentItem() : nullptr;
}

Talmor_Inventory_Item* Talmor_ServerVehicle_Tank::GetMachineGun() const
{
    const Talmor_Inventory_Group* pxGroup =
        m_pxInventorySystem ? m_pxInventorySystem->GetGroup(uMACHINE_GUN_GROUP) : nullptr;
    return pxGroup ? pxGroup->GetCurrentItem() : nullptr;
}

void Talmor_ServerVehicle_Tank::GetGunFirePoint(Kelto_Vector_3& rxPosition)
{
    if (Talmor_Vehicle_World::Get().FindMarker(*this, uGUN_MARKER, &rxPosition))
        return;
    // Above the hull: the model's -y is up, as the skins' markers have it.
    rxPosition = GetPosition() - GetOrientation().GetColumn1() * 1.5f;
}

bool Talmor_ServerVehicle_Tank::GetGunFallbackMuzzle(u32 uGroupHash, Kelto_Vector_3& rxPosition,
                                                     Kelto_Vector_3& rxDirection)
{
    GetGunFirePoint(rxPosition);
    // Every group hash other than the machine gun's takes the turret's aim. Both guns share the
    // same fire point.
    rxDirection = uGroupHash == uMACHINE_GUN_GROUP ? m_xMGAimDir : m_xTurretAimDir;
    // Before the turret has been aimed the gun points where the tank faces.
    if (rxDirection.Normalise() <= 1e-6f)
        rxDirection = GetOrientation().GetColumn2();
    return true;
}

// ---------------------------------------------------------------------------
// Records

void Talmor_ServerVehicle_Tank::SendClientUpdate()
{
    Talmor_Msg_Tank_ClientUpdate xRecord;
    xRecord.Fill(*this, m_fTimeToPlayTurretAnimUntil, m_bTurretAnimDirectionIsLeft, m_xMGAimDir, m_xTurretAimDir,
                 m_bDriverKilled);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, Talmor_Msg_Tank_ClientUpdate::uSIZE, GetClassification());
    // If no message can be allocated this update is skipped; the record is filled from the current
    // state on each call, so a later one carries everything.
    if (!pxMessage)
        return;
    xRecord.Serialise(static_cast<u8*>(pxMessage->GetData()));
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

void Talmor_ServerVehicle_Tank::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    Talmor_ServerEntity_Vehicle::WriteClientCreateData(xStream);
    // The client has to read these fields in the same order, straight after the vehicle's own
    // data.
    xStream << m_fTimeToPlayTurretAnimUntil << m_bTurretAnimDirectionIsLeft << m_bDriverKilled;
    // Nothing is written here to say whether an inventory block follows, so the reader must work
    // that out from the data before it.
    if (!m_bIsDestroyed && m_pxInventorySystem)
        m_pxInventorySystem->WriteToClientCreateStream(xStream);
}

void Talmor_ServerVehicle_Tank::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version goes ahead of the vehicle block, because ReadFromChunkStream needs it to choose
    // how to read the tail after that block.
    xStream << uCHUNK_VERSION;
    Talmor_ServerEntity_Vehicle::WriteToChunkStream(xStream);
    // The bool that versions 3 and 4 dropped keeps its place, always false: entity chunks are padded
    // to four bytes, so the bytes left after the vehicle block cannot tell the reader a record that
    // left it out.
    const bool bDropped = false;
    // The order is fixed by the reader, and the tail takes 1 + 4 + 1 + 1 + 1 = 8 bytes, the length
    // uV5_LONG_TAIL tests for. A change here needs a new version number and a matching case in the
    // reader.
    xStream << m_bSavedFlag1 << m_uCommanderGuid << bDropped << m_bDriverKilled << m_bSavedFlag2;
}

void Talmor_ServerVehicle_Tank::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Talmor_ServerEntity_Vehicle::ReadFromChunkStream(xStream);
    bool bDropped = false;
    // Fields that an older record lacks keep the value they had. A version 1 record, for example,
    // sets only the first flag, so a newly built tank still has the unregistered commander GUID.
    // An unknown version reads nothing past the vehicle block.
    switch (uVersion)
    {
    case 0:
    case 1:
        xStream >> m_bSavedFlag1;
        break;
    case 2:
        xStream >> m_bSavedFlag1 >> m_uCommanderGuid;
        break;
    case 3:
        // The dropped bool is read only to move the stream past its byte; the value is not used.
        xStream >> m_bSavedFlag1 >> m_uCommanderGuid >> bDropped;
        break;
    case 4:
        xStream >> m_bSavedFlag1 >> m_uCommanderGuid >> bDropped >> m_bDriverKilled;
        break;
    case 5:
        // Version 5 is written with the bool of versions 3 and 4 after the commander; an unpadded record
        // written without it is seven bytes short of the eight and still loads.
        if (xStream.GetBytesLeft() >= uV5_LONG_TAIL)
            xStream >> m_bSavedFlag1 >> m_uCommanderGuid >> bDropped >> m_bDriverKilled >> m_bSavedFlag2;
        else
            xStream >> m_bSavedFlag1 >> m_uCommanderGuid >> m_bDriverKilled >> m_bSavedFlag2;
        break;
    default:
        break;
    }
}
