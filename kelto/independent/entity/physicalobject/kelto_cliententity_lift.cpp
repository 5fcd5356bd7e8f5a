/*
 * Drives the client copy of a lift from network messages. Client updates go to the physical
 * object's ApplyClientUpdate, and sound events replace the lift's current sound. The handle
 * m_iLiftSoundHandle joins the parts: PlayLiftSound keeps it for a looping sound, Update moves
 * that sound with the lift, and StopLiftSound, also run by the destructor, ends it.
 */
#include "kelto/independent/entity/physicalobject/kelto_cliententity_lift.h"

#include <cstring>

#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_ClientEntity_Lift::Kelto_ClientEntity_Lift(u16 usClassification, bool)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      m_iLiftSoundHandle(-1)
{
    AddToUpdatableList();
}

Kelto_ClientEntity_Lift::~Kelto_ClientEntity_Lift()
{
    // A looping sound has no end of its own, so it must be stopped before the handle is lost with
    // the object.
    StopLiftSound();
}

// The lift's sounds go through the effects of the client physical objects, whose sound members
// the sound event system installs.
void Kelto_ClientEntity_Lift::StopLiftSound()
{
    if (m_iLiftSoundHandle == -1)
        return;
    if (Kelto_PhysicalObject_Effects* pxEffects = GetEffects())
        pxEffects->StopSound(m_iLiftSoundHandle, -1.0f, 1);
    m_iLiftSoundHandle = -1;
}

// The running loop is stopped before the new event is looked up, so an event that has no sound
// still silences the lift. On each return without a new loop the handle is -1.
void Kelto_ClientEntity_Lift::PlayLiftSound(u32 uSoundHash)
{
    StopLiftSound();
    Kelto_PhysicalObject_Effects* pxEffects = GetEffects();
    if (!pxEffects || !pxEffects->HasSoundEvent(uSoundHash))
        return;
    s32 iHandle = pxEffects->PlaySound(uSoundHash, GetPosition(), 1.0f, GetGuid(), 1.0f);
    if (iHandle == -1)
        return;
    // Only a looping sound stays on the lift; a one-shot plays out where it started.
    if (pxEffects->IsSoundLooping(iHandle))
        m_iLiftSoundHandle = iHandle;
    else
        pxEffects->FinishSound(iHandle);
}

bool Kelto_ClientEntity_Lift::HandleMessage(Kelto_Message* pxMessage)
{
    KELTO_ASSERT(pxMessage, "No message");
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_CLIENTUPDATE:
        if (CheckPayload(pxMessage, Kelto_PhysicalObject_ClientUpdate::uSIZE, "Client update"))
        {
            // The record's fields lie at their registered offsets, which are those of the structure.
            Kelto_PhysicalObject_ClientUpdate xRecord;
            // The copy gives aligned access to the fields whatever the address of the payload;
            // CheckPayload has already refused one that is short or null.
            std::memcpy(&xRecord, pxMessage->GetConstData(), sizeof(xRecord));
            ApplyClientUpdate(&xRecord, pxMessage->GetTime(), true, KELTO_MSG_CLIENTUPDATE);
        }
        return true;
    case KELTO_MSG_PLAYSOUNDEVENT:
        if (CheckPayload(pxMessage, 4, "Sound event"))
            PlayLiftSound(Kelto_Endian_LoadLE32(static_cast<const u8*>(pxMessage->GetConstData())));
        return true;
    default:
        return false;
    }
}

void Kelto_ClientEntity_Lift::Update()
{
    if (m_iLiftSoundHandle == -1)
        return;
    if (Kelto_PhysicalObject_Effects* pxEffects = GetEffects())
        pxEffects->SetSoundPosition(m_iLiftSoundHandle, GetPosition());
}
