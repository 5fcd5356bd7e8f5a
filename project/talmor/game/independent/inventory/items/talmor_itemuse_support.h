#ifndef TALMOR_ITEMUSE_SUPPORT_H
#define TALMOR_ITEMUSE_SUPPORT_H

// Small pieces the health, thrown and placed items share.

#include "kelto/independent/core/kelto_types.h"

class Talmor_Inventory_Item;

namespace Talmor_ItemUse
{
// The owner's GUID of the item's inventory; 999 without one.
u32 GetOwnerGuid(const Talmor_Inventory_Item& xItem);
// The same item (by item hash) in the inventory of the client object with the owner's GUID on
// this machine; null when any step is missing.
Talmor_Inventory_Item* FindClientTwin(const Talmor_Inventory_Item& xItem);
// Sends a payload from and to the owner with guaranteed delivery; false when no message could
// be made (nothing was sent).
bool SendToOwner(const Talmor_Inventory_Item& xItem, u16 usID, const u8* pucData, u32 uSize);
bool SendMessage(u16 usID, u32 uFrom, u32 uTo, const u8* pucData, u32 uSize);
// Little-endian words into a payload.
void PutU32(u8* pucData, u32 uOffset, u32 uValue);
void PutF32(u8* pucData, u32 uOffset, f32 fValue);
} // namespace Talmor_ItemUse

#endif
