/*
 * Ties a server entity to one affector in Kelto_Affector_System, held by handle and looked up
 * again at each use. The constructor creates the affector and the destructor destroys it;
 * activation only sets or clears a flag on it. Reading a chunk swaps the affector for a new one,
 * so a handle or pointer obtained before a read must not be used after it.
 */
#include "kelto/independent/entity/affector/kelto_serverentity_affector.h"

#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_HashedList<Kelto_ServerEntity_Affector>& Kelto_ServerEntity_Affector::GetList()
{
    // Built on the first call, so an entity can register whenever it is constructed.
    static Kelto_HashedList<Kelto_ServerEntity_Affector> s_xList(2);
    return s_xList;
}

Kelto_ServerEntity_Affector::Kelto_ServerEntity_Affector(u32 uGuid)
    : Kelto_Entity_Server(KeltoEntityClass_Affector, uGuid),
      m_iAffectorHandle(Kelto_Affector_System::CreateAffector())
{
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_Affector::~Kelto_ServerEntity_Affector()
{
    Kelto_Affector_System::DestroyAffector(m_iAffectorHandle);
    GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerEntity_Affector::Create(u32 uGuid) { return KELTO_NEW Kelto_ServerEntity_Affector(uGuid); }

// The constructor stores its handle unchecked, so a failed creation first shows up here as null.
Kelto_Affector* Kelto_ServerEntity_Affector::GetAffector() const
{
    if (m_iAffectorHandle == KELTO_INVALID_HANDLE)
        return nullptr;
    return Kelto_Affector_System::GetAffector(m_iAffectorHandle);
}

void Kelto_ServerEntity_Affector::Activate()
{
    // The base call comes first: the entity changes state even when its affector cannot be found.
    Kelto_Entity_Server::Activate();
    Kelto_Affector* pxAffector = GetAffector();
    if (!pxAffector)
    {
        KELTO_ASSERT(false, "Failed to find affector to activate.");
        return;
    }
    pxAffector->m_uFlags |= Kelto_Affector::FLAG_ACTIVE;
}

void Kelto_ServerEntity_Affector::Deactivate()
{
    Kelto_Entity_Server::Deactivate();
    Kelto_Affector* pxAffector = GetAffector();
    if (!pxAffector)
    {
        KELTO_ASSERT(false, "Failed to find affector to deactivate.");
        return;
    }
    pxAffector->m_uFlags &= ~u32(Kelto_Affector::FLAG_ACTIVE);
}

void Kelto_ServerEntity_Affector::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Leaves before anything is replaced, so the entity keeps the affector it had.
    if (uVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Unexpected chunk version for affector-entity.");
        return;
    }
    // In older chunks the affector record follows the version number directly.
    if (uVersion >= 2)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    // The record goes into a newly created affector, so no setting of the old one survives the
    // read.
    Kelto_Affector_System::DestroyAffector(m_iAffectorHandle);
    m_iAffectorHandle = Kelto_Affector_System::CreateAffector();
    if (m_iAffectorHandle == KELTO_INVALID_HANDLE)
    {
        KELTO_ASSERT(false, "Failed to create affector for reading.");
        return;
    }
    if (Kelto_Affector* pxAffector = GetAffector())
        pxAffector->ReadFromChunkStream(xStream);
}

void Kelto_ServerEntity_Affector::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const Kelto_Affector* pxAffector = GetAffector();
    // The order must match ReadFromChunkStream(): version, server-entity block, affector record.
    xStream << CURRENT_CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    if (pxAffector)
    {
        pxAffector->WriteToChunkStream(xStream);
        return;
    }
    KELTO_ASSERT(false, "Failed to find affector to write.");
    // A reader always expects the record: a default one keeps the chunk readable.
    Kelto_Affector().WriteToChunkStream(xStream);
}
