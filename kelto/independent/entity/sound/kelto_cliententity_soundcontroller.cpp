/*
 * Builds a client entity from a level chunk and turns its state into calls on one phonon, held by
 * GUID and looked up afresh for each call. The constructor reads the stream, applies position and
 * on/off state, then joins the static list that FindByGUID searches; the destructor leaves it.
 * Later messages reach the same SetPlaying and TriggerPhonon that other code can call directly.
 * Each of these goes through FindPhonon, so a missing audio system or phonon turns the call into a
 * no-op.
 */
#include "kelto/independent/entity/sound/kelto_cliententity_soundcontroller.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/sound/kelto_serverentity_soundcontroller.h"
#include "kelto/independent/entity/sound/kelto_soundcontroller_phononsystem.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
// Every switch of a controller whose phonon is missing reports; a level can hold many.
Kelto_ReportLimiter s_xMissingPhonon;

// The phonon, or null (reported when bReport) when the audio system does not know it.
Kelto_Phonon* FindPhonon(u32 uPhononGuid, bool bReport)
{
    // A missing system gives null without a report, whatever bReport says. A non-null result
    // therefore proves the system exists, which is why callers use GetInstance() again without
    // testing it.
    Kelto_SoundController_PhononSystem* pxSystem = Kelto_SoundController_PhononSystem::GetInstance();
    if (!pxSystem)
        return nullptr;
    Kelto_Phonon* pxPhonon = pxSystem->Find(uPhononGuid);
    if (!pxPhonon && bReport)
        KELTO_LIMITED_ASSERTF(s_xMissingPhonon, "%s",
                              "Failed to find phonon.\nThis ought to have been resolved at the start of level export.");
    return pxPhonon;
}
} // namespace

Kelto_HashedList<Kelto_ClientEntity_SoundController>& Kelto_ClientEntity_SoundController::GetList()
{
    static Kelto_HashedList<Kelto_ClientEntity_SoundController> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ClientEntity_SoundController* Kelto_ClientEntity_SoundController::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_ClientEntity_SoundController::Kelto_ClientEntity_SoundController(u16 usClassification, u32 uGuid,
                                                                       Kelto_Chunk_Stream& xStream)
    : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, true),
      m_uPhononGuid(KELTO_GUID_UNREGISTERED)
{
    // The state read only decides the phonon's; the entity itself stays as constructed.
    Kelto_Entity_StateFlags ucState = static_cast<Kelto_Entity_StateFlags>(0);
    // The stream is read in order, so the activatable part has to be consumed before the sound
    // part that follows it.
    Kelto_ServerEntity_Activatable::SkipChunkData(xStream, ucState);
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    // ReadSoundPart fills in m_uPhononGuid, which SetPosition and SetPlaying need for their
    // lookup. When it fails the position is not applied, but the on/off state still is.
    if (Kelto_ServerEntity_SoundController::ReadSoundPart(xStream, m_uPhononGuid, xPosition))
        SetPosition(xPosition);
    // A clear active flag disables the phonon explicitly rather than leaving it as it was.
    SetPlaying((ucState & KELTO_ENTITY_STATE_ACTIVE) != 0);
    GetList().AddToList(this, true);
}

Kelto_ClientEntity_SoundController::~Kelto_ClientEntity_SoundController() { GetList().RemoveFromList(this); }

Kelto_Entity_Client* Kelto_ClientEntity_SoundController::CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream)
{
    // The client base takes the pending GUID when it is built with none.
    Kelto_Entity_System::SetPendingCreationGuid(uGuid);
    // The GUID travels through the pending slot, not the argument, so no other entity may be
    // created between these two calls.
    return KELTO_NEW Kelto_ClientEntity_SoundController(KeltoEntityClass_SoundController, KELTO_GUID_UNREGISTERED,
                                                        xStream);
}

bool Kelto_ClientEntity_SoundController::HandleMessage(Kelto_Message* pxMessage)
{
    if (pxMessage)
    {
        switch (pxMessage->GetID())
        {
        // The three handled messages end here and do not reach the base handler; other IDs and a
        // null message do.
        case KELTO_MSG_ACTIVATE:
            SetPlaying(true);
            return true;
        case KELTO_MSG_DEACTIVATE:
            SetPlaying(false);
            return true;
        case KELTO_MSG_TRIGGER:
            TriggerPhonon();
            return true;
        default:
            break;
        }
    }
    return Kelto_Entity::HandleMessage(pxMessage);
}

void Kelto_ClientEntity_SoundController::SetPlaying(bool bPlaying)
{
    Kelto_Phonon* pxPhonon = FindPhonon(m_uPhononGuid, true);
    if (!pxPhonon)
        return;
    if (bPlaying)
        Kelto_SoundController_PhononSystem::GetInstance()->Enable(*pxPhonon);
    else
        Kelto_SoundController_PhononSystem::GetInstance()->Disable(*pxPhonon);
}

void Kelto_ClientEntity_SoundController::TriggerPhonon()
{
    if (Kelto_Phonon* pxPhonon = FindPhonon(m_uPhononGuid, true))
        Kelto_SoundController_PhononSystem::GetInstance()->Trigger(*pxPhonon);
}

void Kelto_ClientEntity_SoundController::SetPosition(const Kelto_Vector_3& xPosition)
{
    // The lookup is silent because the constructor calls SetPlaying right afterwards, which
    // reports the same missing phonon.
    if (Kelto_Phonon* pxPhonon = FindPhonon(m_uPhononGuid, false))
        Kelto_SoundController_PhononSystem::GetInstance()->SetPosition(*pxPhonon, xPosition);
}
