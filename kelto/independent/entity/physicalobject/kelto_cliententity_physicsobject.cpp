/*
 * Copies a client-update message into a record and hands it, with the message's time, to the
 * inherited ApplyClientUpdate; a null or other message returns false, so a derived class can go on
 * to its own.
 */
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicsobject.h"

#include <cstring>

#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"

static_assert(sizeof(Kelto_PhysicalObject_ClientUpdate) == Kelto_PhysicalObject_ClientUpdate::uSIZE,
              "the client-update record is copied as it lies in the message");

Kelto_ClientEntity_PhysicsObject::Kelto_ClientEntity_PhysicsObject(u16 usClassification)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification)
{
}

bool Kelto_ClientEntity_PhysicsObject::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTUPDATE)
        return false;
    if (CheckPayload(pxMessage, Kelto_PhysicalObject_ClientUpdate::uSIZE, "Client update"))
    {
        // The record's fields lie at their registered offsets, which are those of the structure.
        Kelto_PhysicalObject_ClientUpdate xRecord;
        // Copying the bytes avoids reading the structure through a payload pointer that may not be
        // aligned for it.
        std::memcpy(&xRecord, pxMessage->GetConstData(), sizeof(xRecord));
        ApplyClientUpdate(&xRecord, pxMessage->GetTime(), true, KELTO_MSG_CLIENTUPDATE);
    }
    // An update that fails the payload check is dropped, yet still counts as handled.
    return true;
}
