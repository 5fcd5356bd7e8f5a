/*
 * Links an inventory item to its owner's GUID and uses that GUID both to find the matching item on
 * the client object and to address messages. A payload is filled with PutU32 and PutF32 before it
 * goes to SendToOwner or SendMessage, because its bytes are handed over when the message is
 * allocated.
 */
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_support.h"

#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

u32 Talmor_ItemUse::GetOwnerGuid(const Talmor_Inventory_Item& xItem)
{
    const Talmor_Inventory_System* pxSystem = xItem.GetParentSystem();
    return pxSystem ? pxSystem->GetOwnerGuid() : KELTO_GUID_UNREGISTERED;
}

Talmor_Inventory_Item* Talmor_ItemUse::FindClientTwin(const Talmor_Inventory_Item& xItem)
{
    // An item without a system still reaches this lookup, with KELTO_GUID_UNREGISTERED as the
    // GUID; the null checks below end the chain.
    Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(GetOwnerGuid(xItem), true);
    Talmor_Inventory_System* pxSystem = pxObject ? pxObject->GetInventorySystem() : nullptr;
    return pxSystem ? pxSystem->FindItem(xItem.GetBlueprint()) : nullptr;
}

bool Talmor_ItemUse::SendMessage(u16 usID, u32 uFrom, u32 uTo, const u8* pucData, u32 uSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0, pucData);
    if (!pxMessage)
        return false;
    pxMessage->SetToGuid(uTo);
    pxMessage->SetFromGuid(uFrom);
    // Addressing and delivery mode have to be set before the send, which is the last use of the
    // message here.
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
    return true;
}

bool Talmor_ItemUse::SendToOwner(const Talmor_Inventory_Item& xItem, u16 usID, const u8* pucData, u32 uSize)
{
    const u32 uOwner = GetOwnerGuid(xItem);
    return SendMessage(usID, uOwner, uOwner, pucData, uSize);
}

void Talmor_ItemUse::PutU32(u8* pucData, u32 uOffset, u32 uValue)
{
    // uOffset counts bytes, not words: the second word of a payload goes at 4, and the caller
    // provides four bytes of room from there.
    Kelto_Endian_StoreLE32(pucData + uOffset, uValue);
}

void Talmor_ItemUse::PutF32(u8* pucData, u32 uOffset, f32 fValue)
{
    Kelto_Endian_StoreLEF32(pucData + uOffset, fValue);
}
