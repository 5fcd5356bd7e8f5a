/*
 * Turns activation and deactivation into one network message that carries the new state and the
 * whole list of attractor IDs. The list comes from the chunk and is held in an array this entity
 * owns, with the count kept in step with it: the count is non-zero only when the array is
 * allocated and filled. Sending, saving and the accessors rely on that. Nothing is sent on load;
 * the first message waits for an activation change.
 */
#include "kelto/independent/entity/attractors/kelto_serverentity_attractorcontroller.h"

#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

Kelto_ServerEntity_AttractorController::Kelto_ServerEntity_AttractorController(u32 uGuid)
    : Kelto_Entity_Server(KeltoEntityClass_AttractorController, uGuid), m_uNumAttractors(0),
      m_puAttractorIDs(nullptr), m_uDataValue(0)
{
    RemoveFromPeriodicClientUpdateList();
    SetUpdatesDisabled(true);
}

Kelto_ServerEntity_AttractorController::~Kelto_ServerEntity_AttractorController() { delete[] m_puAttractorIDs; }

Kelto_Entity_Server* Kelto_ServerEntity_AttractorController::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_AttractorController(uGuid);
}

Kelto_Entity_Server* Kelto_ServerEntity_AttractorController::CreateFromChunkStream(u32 uGuid, Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_AttractorController* pxEntity = KELTO_NEW Kelto_ServerEntity_AttractorController(uGuid);
    pxEntity->ReadFromChunkStream(xStream);
    return pxEntity;
}

void Kelto_ServerEntity_AttractorController::OnActivated()
{
    SendFlags(1);
    Kelto_Entity_Server::OnActivated();
}

void Kelto_ServerEntity_AttractorController::OnDeactivated()
{
    SendFlags(0);
    Kelto_Entity_Server::OnDeactivated();
}

void Kelto_ServerEntity_AttractorController::SendFlags(u32 uValue)
{
    // An empty list, including one left empty by a refused or failed read, sends no message.
    if (m_uNumAttractors == 0)
        return;
    // Three words of header come before the IDs, four bytes each: three attractors need 12 + 4 * 3
    // = 24 bytes, with the last ID at offset 20.
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_ATTRACTOR_FLAGS, 12 + 4 * m_uNumAttractors, GetClassification());
    if (!pxMessage)
        return;
    pxMessage->WriteU32(0, 1);
    pxMessage->WriteU32(4, uValue);
    pxMessage->WriteU32(8, m_uNumAttractors);
    for (u32 u = 0; u < m_uNumAttractors; ++u)
        pxMessage->WriteU32(12 + 4 * u, m_puAttractorIDs[u]);
    SendMessage(pxMessage, KELTO_GUID_ALL_CLIENTMACHINES);
}

void Kelto_ServerEntity_AttractorController::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERTF(iVersion <= CHUNK_VERSION, "Unknown chunk version %d for attractor controller", iVersion);
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    u32 uCount = 0;
    xStream >> m_uDataValue >> uCount;
    // A re-read replaces the list; a count the chunk cannot hold is refused.
    delete[] m_puAttractorIDs;
    // Pointer and count are cleared before the early returns below, so none of them leaves a
    // dangling array or a count without one.
    m_puAttractorIDs = nullptr;
    m_uNumAttractors = 0;
    // The product is taken in 64 bits because it could wrap in 32: a count of 0x40000001 would
    // come out as 4 bytes and pass the test.
    if (static_cast<u64>(uCount) * 4u > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Attractor controller %u lists %u attractors in %u bytes; none read.", GetGuid(), uCount,
                      xStream.GetBytesLeft());
        return;
    }
    if (uCount == 0)
        return;
    // The non-throwing form gives null when memory runs out, and the entity then carries on with
    // an empty list.
    m_puAttractorIDs = new (std::nothrow) u32[uCount];
    if (!m_puAttractorIDs)
        return;
    for (u32 u = 0; u < uCount; ++u)
        xStream >> m_puAttractorIDs[u];
    // The count is set last, once every ID it covers has been read.
    m_uNumAttractors = uCount;
}

void Kelto_ServerEntity_AttractorController::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << static_cast<s32>(CHUNK_VERSION);
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    // The data value goes before the count, and the count before the IDs, as the read expects.
    // With no attractors the count is 0 and the loop writes nothing.
    xStream << m_uDataValue << m_uNumAttractors;
    for (u32 u = 0; u < m_uNumAttractors; ++u)
        xStream << m_puAttractorIDs[u];
}
