/*
 * Turns a container chunk into a definition object and writes definitions back in the same layout.
 * Process checks the format version, reads the classification, has the installed system create an
 * empty definition for it, and lets that object read the rest of the body. It then stamps the
 * definition version and offers the object to the system. Between CreateContainer and AddContainer
 * the definition belongs to Process.
 */
#include "kelto/independent/chunksystem/kelto_chunk_container.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

// FromHeader copies this many bytes out of the loader's header, so the record must not outgrow the
// largest header.
static_assert(sizeof(Kelto_Chunk_Container) <= uKELTO_MAX_CHUNKHEADER_SIZE,
              "sizeof(Kelto_Chunk_Container) <= uKELTO_MAX_CHUNKHEADER_SIZE");

namespace
{
Kelto_Chunk_ContainerSystem* s_pxContainerSystem = nullptr;

bool ReadContainerChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_Container::FromHeader(puHeader).Process(xStream);
}
const Kelto_Chunk_ReaderRegistrar g_xRegistrar(KELTO_CHUNK_ID('C', 'O', 'N', 'A'), &ReadContainerChunk);
} // namespace

void Kelto_Chunk_ContainerSystem::Install(Kelto_Chunk_ContainerSystem* pxSystem)
{
    s_pxContainerSystem = pxSystem;
}

Kelto_Chunk_ContainerSystem* Kelto_Chunk_ContainerSystem::GetInstance()
{
    return s_pxContainerSystem;
}

Kelto_Chunk_Container Kelto_Chunk_Container::FromHeader(const u32* puHeader)
{
    Kelto_Chunk_Container xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool Kelto_Chunk_Container::Process(Kelto_Chunk_Stream& xStream) const
{
    // A word of 0x00030000 has format version 0 and passes; the 3 in its high half becomes the
    // definition version further down.
    const u32 uFormatVersion = m_xHeader.m_uVersion & 0xFFFFu;
    if (uFormatVersion != 0)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for Kelto_Container", (int)uFormatVersion);
        return false;
    }
    if (xStream.GetBytesLeft() < 4)
    {
        KELTO_ASSERT(false, "Container chunk ends before its classification");
        return false;
    }
    u32 uClassification = 0;
    xStream >> uClassification;
    // The rest of the body is the definition's own data.
    if (!s_pxContainerSystem)
        return false;
    Kelto_Chunk_ContainerDefinition* pxDefinition = s_pxContainerSystem->CreateContainer(uClassification);
    if (!pxDefinition)
        return false;
    // The definition's reader sees a view that ends with the chunk; what it makes of a damaged
    // record it has reported, and the definition is offered all the same.
    if (xStream.GetFileHandle() == KELTO_INVALID_HANDLE)
        pxDefinition->ReadFromChunkStream(xStream);
    else
    {
        // The view covers what remains behind the classification: 96 bytes of a 100-byte body.
        Kelto_Chunk_Body_Stream xView(xStream.GetFileHandle(), xStream.GetBytesLeft());
        pxDefinition->ReadFromChunkStream(xView);
    }
    pxDefinition->SetDefinitionVersion((u16)(m_xHeader.m_uVersion >> 16));
    // A refused definition is still owned here and has to be deleted; an accepted one must not be
    // touched again.
    if (!s_pxContainerSystem->AddContainer(pxDefinition))
        delete pxDefinition;
    return true;
}

void Kelto_Chunk_Container::Write(const Kelto_Chunk_ContainerDefinition* pxContainer, Kelto_Chunk_Stream& xStream,
                                  u16 usDefinitionVersion)
{
    KELTO_ASSERT(pxContainer, "Null pointer");
    // Returning before BeginChunk keeps a null definition from leaving an empty chunk.
    if (!pxContainer)
        return;
    // Multiplying by 0x10000 moves the version to the high half and leaves the format version 0: 3
    // becomes 0x00030000, which Process shifts back to 3.
    xStream.BeginChunk(KELTO_CHUNK_ID('C', 'O', 'N', 'A'), (u32)usDefinitionVersion * 0x10000u, 0);
    xStream << pxContainer->GetClassification();
    pxContainer->WriteToChunkStream(xStream);
    xStream.EndChunk();
}

void Kelto_Chunk_Container::WriteToSaveBlock(const Kelto_Chunk_ContainerDefinition* pxContainer,
                                             Kelto_SaveBlockBase* pxSaveBlock, u16 usDefinitionVersion)
{
    Kelto_Chunk_SaveBlock_Stream xStream(pxSaveBlock);
    Write(pxContainer, xStream, usDefinitionVersion);
}
