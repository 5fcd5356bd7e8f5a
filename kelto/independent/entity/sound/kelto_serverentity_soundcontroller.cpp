/*
 * Passes activate, deactivate and trigger messages on to the client entities that share this GUID,
 * as messages without a payload. The server never switches the phonon itself: it stores the
 * phonon's GUID and looks the emitter up only to write its position into the chunk. Changes of
 * active state go through the base class after the relay, and the entity is kept out of the update
 * list because it has no work between messages.
 */
#include "kelto/independent/entity/sound/kelto_serverentity_soundcontroller.h"

#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/sound/kelto_soundcontroller_phononsystem.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

Kelto_HashedList<Kelto_ServerEntity_SoundController>& Kelto_ServerEntity_SoundController::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_SoundController> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerEntity_SoundController* Kelto_ServerEntity_SoundController::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_ServerEntity_SoundController::Kelto_ServerEntity_SoundController(u32 uGuid)
    : Kelto_ServerEntity_Activatable(KeltoEntityClass_SoundController, uGuid), m_uPhononGuid(KELTO_GUID_UNREGISTERED)
{
    GetList().AddToList(this, true);
    SetUpdatesDisabled(true);
}

Kelto_ServerEntity_SoundController::~Kelto_ServerEntity_SoundController() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Kelto_ServerEntity_SoundController::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_SoundController(uGuid);
}

bool Kelto_ServerEntity_SoundController::HandleMessage(Kelto_Message* pxMessage)
{
    // Tested before the null check: a destroyed controller reports every message as handled, so
    // nothing reaches the base class or the clients.
    if (IsDestroyed())
        return true;
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_ACTIVATE:
        // A change of state relays once more from OnActivated: clients that missed the first
        // copy still switch.
        OnActivate();
        SetActive(true);
        return true;
    case KELTO_MSG_DEACTIVATE:
        // Relayed without looking at the current state, so a repeated deactivate still goes out to
        // the clients even when this controller is already inactive.
        OnDeactivate();
        SetActive(false);
        return true;
    case KELTO_MSG_TRIGGER:
        // A trigger also activates an inactive controller. The test avoids a needless SetActive on
        // one that is already on, and the trigger itself is relayed in both cases.
        if (!IsActive())
            SetActive(true);
        OnTrigger();
        // Activation put it back in the update list; it has no per-frame work.
        SetUpdatesDisabled(true);
        return true;
    default:
        return Kelto_ServerEntity_Activatable::HandleMessage(pxMessage);
    }
}

void Kelto_ServerEntity_SoundController::Relay(u16 usMessageID)
{
    // The payload size is 0 because the message ID says everything. If no message can be
    // allocated, the relay is dropped and not tried again.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usMessageID, 0, GetClassification());
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(false);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

void Kelto_ServerEntity_SoundController::OnActivate() { Relay(KELTO_MSG_ACTIVATE); }
void Kelto_ServerEntity_SoundController::OnDeactivate() { Relay(KELTO_MSG_DEACTIVATE); }
void Kelto_ServerEntity_SoundController::OnTrigger() { Relay(KELTO_MSG_TRIGGER); }

bool Kelto_ServerEntity_SoundController::ReadSoundPart(Kelto_Chunk_Stream& xStream, u32& ruPhononGuid,
                                                       Kelto_Vector_3& rxPosition)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERT(iVersion <= KELTO_SERVERENTITY_SOUNDCONTROLLER_VERSION_NUMBER, "unknown sound controller version number");
    xStream >> ruPhononGuid;
    // A version 0 record ends after the GUID. Stopping here keeps the stream from running into the
    // next data, and leaves rxPosition as the caller set it.
    if (iVersion < 1)
        return false;
    xStream >> rxPosition.x >> rxPosition.y >> rxPosition.z;
    return true;
}

void Kelto_ServerEntity_SoundController::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
    // The server does nothing with the position: the phonon is the clients'.
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    ReadSoundPart(xStream, m_uPhononGuid, xPosition);
    // Repeated after the base class's read, so the controller ends up without updates whatever
    // that read restored.
    SetUpdatesDisabled(true);
}

void Kelto_ServerEntity_SoundController::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::WriteToChunkStream(xStream);
    xStream << KELTO_SERVERENTITY_SOUNDCONTROLLER_VERSION_NUMBER << m_uPhononGuid;
    // The entity keeps no position of its own, so it is fetched from the live phonon at each
    // write. With no phonon system, or no phonon of this GUID, zeros are written, because a
    // version 1 record must hold three coordinates for ReadSoundPart to consume.
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_SoundController_PhononSystem* pxSystem = Kelto_SoundController_PhononSystem::GetInstance();
    if (const Kelto_Phonon* pxPhonon = pxSystem ? pxSystem->Find(m_uPhononGuid) : nullptr)
        xPosition = pxPhonon->m_xPosition;
    xStream << xPosition.x << xPosition.y << xPosition.z;
}
