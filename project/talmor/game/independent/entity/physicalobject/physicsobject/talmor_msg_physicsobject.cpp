/*
 * Describes the physics object's update record to the network layer and fills one from a server
 * entity. RegisterUpdateMessage lists the fields once for a message and class, and SetFromObject
 * copies the base state and then the flags.
 */
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_msg_physicsobject.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_serverentity_physicsobject.h"

bool Talmor_Msg_PhysicsObject_ClientUpdate::RegisterUpdateMessage(u16 usMessageID, u16 usClassification)
{
    if (usMessageID != KELTO_MSG_CLIENTUPDATE)
        return false;
    if (Kelto_NetMsg::FindNetMsgObject(usMessageID, usClassification))
    {
        KELTO_ASSERT(false, "!Kelto_NetMsg::FindNetMsgObject( usMsgID, usEntityClassification ) - already exists");
        return false;
    }
    Kelto_NetMsg* pxNetMsg = new Kelto_NetMsg;
    pxNetMsg->BeginRegistration(usMessageID, usClassification, ucNUM_FIELDS, uSIZE);
    Talmor_Msg_PhysicalObject_ClientUpdate::RegisterFields(*pxNetMsg);
    // Offsets 60 to 62 directly follow the 60-byte base record and must match the header's layout.
    // Byte 63 is left unregistered.
    pxNetMsg->RegisterField("m_bIgnoreForMoves", Kelto_FieldType_char, 60, 8, 1, Kelto_Threshold_AnyChange, 0.0f);
    pxNetMsg->RegisterField("m_bIgnoreForCover", Kelto_FieldType_char, 61, 8, 1, Kelto_Threshold_AnyChange, 0.0f);
    pxNetMsg->RegisterField("m_bIgnoreForProne", Kelto_FieldType_char, 62, 8, 1, Kelto_Threshold_AnyChange, 0.0f);
    pxNetMsg->EndRegistration();
    return true;
}

void Talmor_Msg_PhysicsObject_ClientUpdate::SetFromObject(const Talmor_ServerEntity_PhysicsObject& xObject)
{
    m_xBase.SetFromObject(xObject);
    // Flags are stored as exactly 0 or 1, while the receiving client takes any non-zero byte as
    // set.
    m_bIgnoreForMoves = xObject.IsIgnoredForMoves() ? 1 : 0;
    m_bIgnoreForCover = xObject.IsIgnoredForCover() ? 1 : 0;
    m_bIgnoreForProne = xObject.IsIgnoredForProne() ? 1 : 0;
    m_ucUnused = 0;
}
