/*
 * Describes the full and the compact client-update record to the network layer and fills both from
 * a server object. The two share their body and link fields through common helpers; the full
 * record adds the skin and animation between them, which moves its links further back. The offsets
 * registered here must match the layout of the structs, so a member moved there has to be moved
 * here as well.
 */
#include "project/talmor/game/independent/entity/physicalobject/talmor_msg_physicalobject.h"

#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_netmsg.h"

namespace
{
// The largest health each record's field holds (8 and 9 bits over 0 and up).
const f32 fHEALTH_MAX = 255.0f;
const f32 fCOMPACT_HEALTH_MAX = 511.0f;

// Vehicles and other sturdy objects hold more health than the field carries: the field says
// the most it can, and the encoder is never handed a value outside its range.
f32 HealthForField(f32 fHealth, f32 fMax)
{
    // A health of 400 goes out as 255 in the full record but as 400 in the compact one; -5 becomes
    // 0 in both.
    return fHealth > fMax ? fMax : (fHealth < 0.0f ? 0.0f : fHealth);
}

// The fields both records share, from the orientation to the health.
void RegisterBody(Kelto_NetMsg& rxNetMsg, u32 uHealthBits, f32 fHealthMax)
{
    // Offsets count bytes and sizes count bits: the orientation's 128 bits from 4 end at 20, the
    // position's 96 bits end at 32, and the health's 32 bits end at 36, where the next field of
    // either record starts.
    rxNetMsg.RegisterField("m_xOrientation", Kelto_FieldType_CompressedQuat, 4, 128, 1, Kelto_Threshold_Magnitude, 0.01f);
    rxNetMsg.RegisterField("m_xPosition", Kelto_FieldType_CompressedVector3, 20, 96, 1, Kelto_Threshold_Magnitude, 0.01f);
    // The bit count and the maximum belong together: 8 bits have 256 codes for 0 to 255, and 9
    // bits have 512 for 0 to 511, one for each whole point of health.
    rxNetMsg.RegisterField_CompressedFloat("m_fHealth", Kelto_FieldType_CompressedFloat, 32, 32, uHealthBits, 0.0f,
                                           fHealthMax, 1, Kelto_Threshold_Magnitude, 1.0f);
}

void RegisterLinks(Kelto_NetMsg& rxNetMsg, u32 uFirstOffset)
{
    // Four 32-bit words in a row: at 44, 48, 52 and 56 in the full record, and at 36, 40, 44 and
    // 48 in the compact one.
    rxNetMsg.RegisterField_uint_bits("m_uPhysicalObjectFlags", Kelto_FieldType_uint_bits, uFirstOffset, 32, 15, 1,
                                     Kelto_Threshold_AnyChange);
    rxNetMsg.RegisterField("m_uParentGuid", Kelto_FieldType_Guid, uFirstOffset + 4, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    rxNetMsg.RegisterField("m_uParentMarkerHashID", Kelto_FieldType_uint, uFirstOffset + 8, 32, 1,
                           Kelto_Threshold_AnyChange, 0.0f);
    rxNetMsg.RegisterField("m_uBlueprintHashID", Kelto_FieldType_uint, uFirstOffset + 12, 32, 1,
                           Kelto_Threshold_AnyChange, 0.0f);
}

// Bit 0 destructible, bit 1 (when asked for) the brain; the bit above those is never set.
u32 GameFlags(const Kelto_ServerEntity_PhysicalObject& xObject, bool bWithBrain)
{
    u32 uFlags = xObject.IsDestructible() ? TALMOR_PHYSICALOBJECT_FLAG_DESTRUCTIBLE : 0u;
    // The compact record passes false, so a clear brain bit there does not mean that the object
    // has no brain.
    if (bWithBrain && xObject.GetBrain())
        uFlags |= TALMOR_PHYSICALOBJECT_FLAG_HAS_BRAIN;
    return uFlags;
}
} // namespace

void Talmor_Msg_PhysicalObject_ClientUpdate::RegisterFields(Kelto_NetMsg& rxNetMsg)
{
    rxNetMsg.RegisterField_uint_Bitfield("m_uTalmorPhysicalObjectFlags", Kelto_FieldType_uint_Bitfield, 0, 32, 3, 0,
                                         Kelto_Threshold_AnyChange, nullptr);
    RegisterBody(rxNetMsg, 8, fHEALTH_MAX);
    // These two words, at 36 and 40, are the ones the compact record lacks; they push the links to
    // 44.
    rxNetMsg.RegisterField("m_uShapeFileID", Kelto_FieldType_uint, 36, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    rxNetMsg.RegisterField("m_uAnimID", Kelto_FieldType_uint, 40, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    RegisterLinks(rxNetMsg, 44);
}

void Talmor_Msg_PhysicalObject_ClientUpdateCompact::RegisterFields(Kelto_NetMsg& rxNetMsg)
{
    rxNetMsg.RegisterField_uint_Bitfield("m_uTalmorPhysicalObjectFlags", Kelto_FieldType_uint_Bitfield, 0, 32, 2, 0,
                                         Kelto_Threshold_AnyChange, nullptr);
    RegisterBody(rxNetMsg, 9, fCOMPACT_HEALTH_MAX);
    RegisterLinks(rxNetMsg, 36);
}

void Talmor_Msg_PhysicalObject_ClientUpdate::SetFromObject(const Kelto_ServerEntity_PhysicalObject& xObject)
{
    m_uTalmorPhysicalObjectFlags = GameFlags(xObject, true);
    // The orientation is converted because the field is registered as a compressed quaternion.
    m_xOrientation = Kelto_Quat(xObject.GetOrientation());
    m_xPosition = xObject.GetPosition();
    m_fHealth = HealthForField(xObject.GetHealth(), fHEALTH_MAX);
    // Only the skin in slot 0 is sent.
    m_uShapeFileID = xObject.GetSkinID(0);
    m_uAnimID = xObject.GetAnimID();
    m_uPhysicalObjectFlags = xObject.GetFlags();
    m_uParentGuid = xObject.GetParentGuid();
    m_uParentMarkerHashID = xObject.GetParentMarkerHashID();
    m_uBlueprintHashID = xObject.GetBlueprintHash();
}

// Skin, animation and brain are left out, so a receiver cannot learn them from this record.
void Talmor_Msg_PhysicalObject_ClientUpdateCompact::SetFromObject(const Kelto_ServerEntity_PhysicalObject& xObject)
{
    m_uTalmorPhysicalObjectFlags = GameFlags(xObject, false);
    m_xOrientation = Kelto_Quat(xObject.GetOrientation());
    m_xPosition = xObject.GetPosition();
    // The limit must be the one this record registers its health field with; the full record's
    // would cut everything above 255.
    m_fHealth = HealthForField(xObject.GetHealth(), fCOMPACT_HEALTH_MAX);
    m_uPhysicalObjectFlags = xObject.GetFlags();
    m_uParentGuid = xObject.GetParentGuid();
    m_uParentMarkerHashID = xObject.GetParentMarkerHashID();
    m_uBlueprintHashID = xObject.GetBlueprintHash();
}
