/*
 * Drives one global affector of Kelto_Affector_System from a server entity, which holds it by
 * handle from construction to destruction. Activate() and Deactivate() run the base class first
 * and then switch the affector's active flag. A chunk read normally destroys the affector and
 * fills a new one, so the handle is only good until the next read.
 */
#include "kelto/independent/entity/affector/kelto_serverentity_affector_wind.h"

#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_HashedList<Kelto_ServerEntity_Affector_Wind>& Kelto_ServerEntity_Affector_Wind::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_Affector_Wind> s_xList(2);
    return s_xList;
}

Kelto_ServerEntity_Affector_Wind::Kelto_ServerEntity_Affector_Wind(u32 uGuid)
    : Kelto_Entity_Server(KeltoEntityClass_Affector_Wind, uGuid),
      m_iAffectorHandle(Kelto_Affector_System::CreateGlobalAffector())
{
    // Registration happens even when no global affector could be created; users of the list must
    // expect GetAffector() to return null.
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_Affector_Wind::~Kelto_ServerEntity_Affector_Wind()
{
    Kelto_Affector_System::DestroyGlobalAffector(m_iAffectorHandle);
    GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerEntity_Affector_Wind::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_Affector_Wind(uGuid);
}

Kelto_Affector_Global* Kelto_ServerEntity_Affector_Wind::GetAffector() const
{
    if (m_iAffectorHandle == KELTO_INVALID_HANDLE)
        return nullptr;
    // Looked up afresh at each call because ReadFromChunkStream() can change the handle.
    return Kelto_Affector_System::GetGlobalAffector(m_iAffectorHandle);
}

void Kelto_ServerEntity_Affector_Wind::Activate()
{
    Kelto_Entity_Server::Activate();
    Kelto_Affector_Global* pxAffector = GetAffector();
    if (!pxAffector)
    {
        KELTO_ASSERT(false, "Failed to find global-affector to activate.");
        return;
    }
    pxAffector->m_uFlags |= Kelto_Affector_Global::FLAG_ACTIVE;
}

void Kelto_ServerEntity_Affector_Wind::Deactivate()
{
    Kelto_Entity_Server::Deactivate();
    Kelto_Affector_Global* pxAffector = GetAffector();
    if (!pxAffector)
    {
        KELTO_ASSERT(false, "Failed to find global-affector to deactivate.");
        return;
    }
    // The cast makes the inverted mask a u32, so the other 31 bits of the flags stay as they are.
    pxAffector->m_uFlags &= ~u32(Kelto_Affector_Global::FLAG_ACTIVE);
}

void Kelto_ServerEntity_Affector_Wind::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Version 1 has no server-entity block. The block is read before the version is judged, so a
    // chunk that is too new still has it consumed, while the entity keeps its current global
    // affector.
    if (uVersion >= 2)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    if (uVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Unexpected chunk version for global-affector entity.");
    }
    else
    {
        // The handle is replaced before it is tested: if creation fails, the entity is left
        // without an affector and the record stays unread.
        Kelto_Affector_System::DestroyGlobalAffector(m_iAffectorHandle);
        m_iAffectorHandle = Kelto_Affector_System::CreateGlobalAffector();
        if (m_iAffectorHandle == KELTO_INVALID_HANDLE)
            KELTO_ASSERT(false, "Failed to create global-affector for reading.");
        else if (Kelto_Affector_Global* pxAffector = GetAffector())
            pxAffector->ReadFromChunkStream(xStream);
    }
    // Nothing of the wind entity runs per frame.
    SetUpdatesDisabled(true);
}

void Kelto_ServerEntity_Affector_Wind::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const Kelto_Affector_Global* pxAffector = GetAffector();
    // Version first, then the base block, then the record, as the reader takes them.
    xStream << CURRENT_CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    if (pxAffector)
    {
        pxAffector->WriteToChunkStream(xStream);
        return;
    }
    KELTO_ASSERT(false, "Failed to find global-affector to write.");
    // A reader always expects the record: a default one keeps the chunk readable.
    Kelto_Affector_Global().WriteToChunkStream(xStream);
}
