/*
 * Runs the authoritative armoured car: it builds a slave inventory with two weapon groups from
 * blueprint hashes, keeps the turret state and sends both to the client half. ApplyBlueprint has
 * to supply the hashes before PostLoadInitialise creates the weapons from them. Destruction,
 * shutdown and the destructor share one way of deleting the inventory, so code here tests the
 * pointer before using it. Create data and update records are written in the layout the client car
 * reads. Fuel-cap questions are answered through the client car of the same GUID and through the
 * blueprint's wreck states.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_servervehicle_armouredcar.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_clientvehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
Kelto_HashedList<Talmor_ServerVehicle_ArmouredCar>& Cars()
{
    // Built on the first call, so it exists however early the first car is created or looked up.
    static Kelto_HashedList<Talmor_ServerVehicle_ArmouredCar> s_xServerArmouredCarList(2);
    return s_xServerArmouredCarList;
}

// Attachment indices of the client car that hold the fuel-cap parts 0 to 5.
const u32 FUEL_CAP_ATTACHMENTS[Talmor_ServerVehicle_ArmouredCar::uNUM_FUEL_CAPS] = {5, 6, 7, 8, 10, 12};

// The first item found in slot 0, else 2, else 1.
u32 FirstSelectableItem(const Talmor_Inventory_Group& xGroup)
{
    for (u32 uSlot : {0u, 2u, 1u})
        if (const u32 uHash = xGroup.FindItemHashBySlot(uSlot))
            return uHash;
    // Reached when slots 0, 2 and 1 are all empty, so an item in another slot can still be chosen.
    // A result of 0 makes the caller select nothing.
    return xGroup.GetFirstItem();
}
} // namespace

Talmor_ServerVehicle_ArmouredCar::Talmor_ServerVehicle_ArmouredCar(u16 usClassification, u32 uGuid, bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Talmor_ServerEntity_Vehicle(usClassification, uGuid, bMostDerived), m_pxInventorySystem(nullptr),
      m_uVehicleGunBlueprintHash(0), m_uWeaponBlueprintHash(0), m_fMovementAngle(0.0f),
      m_xTargetTurnDirection(0.0f, 0.0f, 0.0f), m_xTurretAimDir(0.0f, 0.0f, 0.0f), m_xAimDirection(0.0f, 0.0f, 0.0f),
      m_fTimeToPlayTurretAnimUntil(0.0f), m_uTurretAnimDirectionIsLeft(false)
{
    // The car can be found by GUID from here on, but it has no inventory until PostLoadInitialise.
    Cars().AddToList(this, true);
}

Talmor_ServerVehicle_ArmouredCar::~Talmor_ServerVehicle_ArmouredCar()
{
    DeleteInventory();
    // The entry is removed only if the list holds this very object under the GUID; another car
    // registered under the same GUID keeps its place.
    if (Cars().FindEntity(GetGuid(), false) == this)
        Cars().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerVehicle_ArmouredCar::Create(u32 uGuid)
{
    Talmor_ServerVehicle_ArmouredCar* pxCar =
        KELTO_NEW Talmor_ServerVehicle_ArmouredCar(TALMOR_ENTITYCLASS_ARMOUREDCAR, uGuid, true);
    if (!pxCar)
        return nullptr;
    // Called once the constructor has finished, so virtual calls made for the brain reach this
    // class.
    pxCar->CreateAndInitialiseBrain();
    return pxCar;
}

Talmor_ServerVehicle_ArmouredCar* Talmor_ServerVehicle_ArmouredCar::FindByGUID(u32 uGuid)
{
    return Cars().FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ServerVehicle_ArmouredCar>& Talmor_ServerVehicle_ArmouredCar::GetList() { return Cars(); }

Talmor_ClientVehicle_ArmouredCar* Talmor_ServerVehicle_ArmouredCar::FindClientArmouredCar(u32 uGuid)
{
    return Talmor_ClientVehicle_ArmouredCar::FindByGUID(uGuid);
}

void Talmor_ServerVehicle_ArmouredCar::GetAimPoint(Talmor_ServerEntity_Vehicle& rxVehicle, Kelto_Vector_3& rxPosition)
{
    // A marker on the model wins. Otherwise the point is offset along the hull's own axis, so it
    // tilts with the car on a slope.
    if (Talmor_Vehicle_World::Get().FindMarker(rxVehicle, uAIM_MARKER, &rxPosition))
        return;
    // Above the hull: the model's -y is up, as the skins' markers have it.
    rxPosition = rxVehicle.GetPosition() - rxVehicle.GetOrientation().GetColumn1() * fAIM_POINT_HEIGHT;
}

void Talmor_ServerVehicle_ArmouredCar::DeleteInventory()
{
    // Deleting null does nothing, and the pointer is cleared at once, so the callers may follow
    // one another: a car destroyed by damage comes through here again at shutdown and in the
    // destructor.
    delete m_pxInventorySystem;
    m_pxInventorySystem = nullptr;
}

void Talmor_ServerVehicle_ArmouredCar::PreDestructionShutdown()
{
    // The base class shuts down first, while the inventory still exists.
    Talmor_ServerEntity_Vehicle::PreDestructionShutdown();
    DeleteInventory();
}

void Talmor_ServerVehicle_ArmouredCar::PostLoadInitialise()
{
    Talmor_ServerEntity_Vehicle::PostLoadInitialise();
    // A car saved as destroyed carries no weapons.
    if (IsDestroyed())
        return;
    // An inventory from an earlier call is kept, since CreateWeapons empties it before filling it
    // again. SetupItems must come after the weapons have been made.
    if (!m_pxInventorySystem)
        m_pxInventorySystem = KELTO_NEW Talmor_Inventory_System(this);
    CreateWeapons();
    if (m_pxInventorySystem)
        m_pxInventorySystem->SetupItems();
}

void Talmor_ServerVehicle_ArmouredCar::CreateWeapons()
{
    if (!m_pxInventorySystem)
    {
        KELTO_ASSERT(false, "Failed to create inventory-system for this server-side actor.");
        return;
    }
    // Old groups go first, so a repeated call rebuilds the weapons instead of adding second groups
    // under the same hashes.
    m_pxInventorySystem->DeleteAllGroups();
    // The server copy follows the client's master copy.
    m_pxInventorySystem->SetSlave();
    // Cleared before the groups are made, because making a group marks its weapon's ammunition as
    // unlimited in this same store.
    if (Talmor_AmmoStore* pxStore = m_pxInventorySystem->GetAmmoStore())
        pxStore->Clear();
    else
        KELTO_ASSERT(false, "Can't find Ammo Store");
    CreateWeaponGroup(uVEHICLE_GUN_GROUP, m_uVehicleGunBlueprintHash);
    CreateWeaponGroup(uWEAPONS_GROUP, m_uWeaponBlueprintHash);
}

void Talmor_ServerVehicle_ArmouredCar::CreateWeaponGroup(u32 uGroupHash, u32 uWeaponHash)
{
    Talmor_InventoryGroup_Weapons* pxGroup = KELTO_NEW Talmor_InventoryGroup_Weapons(m_pxInventorySystem, uGroupHash);
    // The constructor is given the inventory, and the group counts as accepted only if the
    // inventory now returns this very object for the hash. A refused group has no other owner and
    // is deleted here; an accepted one is left to the inventory.
    if (m_pxInventorySystem->GetGroup(uGroupHash) != pxGroup)
    {
        delete pxGroup;
        return;
    }
    // A hash of 0 means the blueprint names no weapon: the group still exists, but no weapon is
    // made for it.
    Talmor_InventoryWeapon_RangedWeapon* pxWeapon =
        uWeaponHash != 0 ? Talmor_InventoryWeapon_RangedWeapon::Create(pxGroup, uWeaponHash) : nullptr;
    Talmor_AmmoStore* pxStore = m_pxInventorySystem->GetAmmoStore();
    // Unlimited supply is set per ammunition type, not per weapon, so weapons of this car that
    // share a type share it.
    if (pxWeapon && pxStore)
        pxStore->SetInfiniteAmmo(pxWeapon->GetAmmoType());
    if (const u32 uFirst = FirstSelectableItem(*pxGroup))
        pxGroup->SetCurrentItem(uFirst, true, false, false);
}

Talmor_Inventory_Item* Talmor_ServerVehicle_ArmouredCar::GetVehicleGun() const
{
    // Null once the car has been destroyed, so callers must test the result.
    return m_pxInventorySystem ? m_pxInventorySystem->GetCurrentItem(uVEHICLE_GUN_GROUP) : nullptr;
}

Talmor_Inventory_Item* Talmor_ServerVehicle_ArmouredCar::GetWeapon() const
{
    return m_pxInventorySystem ? m_pxInventorySystem->GetCurrentItem(uWEAPONS_GROUP) : nullptr;
}

bool Talmor_ServerVehicle_ArmouredCar::HandleMessage(Kelto_Message* pxMessage)
{
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_ITEM_BEGIN_USING:
    case TALMOR_MSGID_ITEM_BEGIN_IDLING:
        // Without an inventory the message is dropped but still counts as handled, so it does not
        // fall through to the base class after the car is destroyed.
        if (m_pxInventorySystem)
            m_pxInventorySystem->HandleMessage(pxMessage);
        return true;
    default: return Talmor_ServerEntity_Vehicle::HandleMessage(pxMessage);
    }
}

void Talmor_ServerVehicle_ArmouredCar::Update()
{
    Talmor_ServerEntity_Vehicle::Update();
    if (m_pxInventorySystem)
        m_pxInventorySystem->Update();
}

void Talmor_ServerVehicle_ArmouredCar::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Talmor_ServerEntity_Vehicle::ApplyBlueprint(pxBlueprint);
    if (!pxBlueprint)
        return;
    // The present hash is passed as the default, so a blueprint without the key leaves it
    // unchanged. Weapons that already exist are not rebuilt here; the new hashes count at the next
    // CreateWeapons.
    m_uVehicleGunBlueprintHash = pxBlueprint->GetBlueprintValueHash(uVEHICLE_GUN, m_uVehicleGunBlueprintHash);
    m_uWeaponBlueprintHash = pxBlueprint->GetBlueprintValueHash(uWEAPON, m_uWeaponBlueprintHash);
}

void Talmor_ServerVehicle_ArmouredCar::Activate()
{
    Talmor_ServerEntity_Vehicle::Activate();
    if (m_pxInventorySystem)
        m_pxInventorySystem->ActivateCurrentItems();
}

void Talmor_ServerVehicle_ArmouredCar::Deactivate()
{
    // The reverse of Activate: the items are deactivated before the vehicle. The extra inventory
    // update runs after they have been told and before the base class deactivates the car.
    if (m_pxInventorySystem)
    {
        m_pxInventorySystem->DeactivateCurrentItems();
        m_pxInventorySystem->Update();
    }
    Talmor_ServerEntity_Vehicle::Deactivate();
}

void Talmor_ServerVehicle_ArmouredCar::ApplyDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bForceKill,
                                                   bool bUnused)
{
    // Tested before and after the base call, so the inventory is deleted by the hit that destroys
    // the car, and later hits on the wreck change nothing.
    if (IsDestroyed())
        return;
    Talmor_ServerEntity_Vehicle::ApplyDamage(xRequest, bForceKill, bUnused);
    if (IsDestroyed())
        DeleteInventory();
}

void Talmor_ServerVehicle_ArmouredCar::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Only one version was ever written; the word is read past.
    u32 uVersion = 0;
    // The word comes before the vehicle's data, as WriteToChunkStream puts it; leaving the read
    // out would shift everything after it.
    xStream >> uVersion;
    Talmor_ServerEntity_Vehicle::ReadFromChunkStream(xStream);
}

void Talmor_ServerVehicle_ArmouredCar::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Talmor_ServerEntity_Vehicle::WriteToChunkStream(xStream);
}

void Talmor_ServerVehicle_ArmouredCar::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    // The client car's ReadClientCreateData reads in exactly this order. The inventory is left out
    // for a destroyed car, and the client skips it on the same condition, so the two tests must
    // change together.
    Talmor_ServerEntity_Vehicle::WriteClientCreateData(xStream);
    xStream << m_fTimeToPlayTurretAnimUntil << m_uTurretAnimDirectionIsLeft;
    if (!IsDestroyed() && m_pxInventorySystem)
        m_pxInventorySystem->WriteToClientCreateStream(xStream);
}

void Talmor_ServerVehicle_ArmouredCar::SendClientUpdate()
{
    Talmor_Msg_ArmouredCar_ClientUpdate xRecord;
    // The record holds the vehicle's state as well as the turret's, and the client applies both
    // from this one message.
    xRecord.Fill(*this, m_fTimeToPlayTurretAnimUntil, m_uTurretAnimDirectionIsLeft, m_xTurretAimDir);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, Talmor_Msg_ArmouredCar_ClientUpdate::uSIZE,
                                                              GetClassification());
    // If no message can be allocated, this update is skipped and the state of the car stays as it
    // is.
    if (!pxMessage)
        return;
    xRecord.Serialise(static_cast<u8*>(pxMessage->GetData()));
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

u32 Talmor_ServerVehicle_ArmouredCar::GetFuelCapPartKey(u32 uIndex)
{
    // The key comes from the client car, so the result is 0 where this machine has none with this
    // GUID. Cap 4 maps to attachment 10 and returns that key, whether or not its part group is
    // enabled.
    const Talmor_ClientVehicle_ArmouredCar* pxClient = FindClientArmouredCar(GetGuid());
    if (!pxClient || uIndex >= uNUM_FUEL_CAPS)
        return 0;
    return pxClient->GetAttachmentKey(FUEL_CAP_ATTACHMENTS[uIndex]);
}

u32 Talmor_ServerVehicle_ArmouredCar::GetDestroyedContainerState(bool bViaFuelCap, u32 uFuelCap)
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return 0;
    // Caps 0 to 3 share this key, and so does any number above 5. Cap 2 therefore keeps it, cap 4
    // takes its own, and without a fuel cap the number is ignored.
    u32 uKey = uWRECK_STATE_FUEL_CAPS_0_TO_3;
    if (!bViaFuelCap)
        uKey = uWRECK_STATE;
    else if (uFuelCap == 4)
        uKey = uWRECK_STATE_FUEL_CAP_4;
    else if (uFuelCap == 5)
        uKey = uWRECK_STATE_FUEL_CAP_5;
    return pxBlueprint->GetBlueprintValueHash(uKey, 0);
}
