#ifndef KELTO_CHUNK_CONTAINER_H
#define KELTO_CHUNK_CONTAINER_H

// "CONA": one container definition (a data-driven composite object of typed parts). The
// version word packs the definition version (high 16 bits) over a chunk format version that
// must be 0; the body is the classification, then the definition's own data. The container
// system is reached through Kelto_Chunk_ContainerSystem, which it installs; without one the
// chunk's version and classification are checked and the definition's data is left unread.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

class Kelto_SaveBlockBase;

// What the chunk needs of a container definition (Kelto_Container).
class Kelto_Chunk_ContainerDefinition
{
public:
    virtual ~Kelto_Chunk_ContainerDefinition() {}
    virtual u32 GetClassification() const = 0;
    // False when the record stopped early; the chunk reader offers the definition all the same.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) = 0;
    virtual bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const = 0;
    virtual void SetDefinitionVersion(u16 usVersion) = 0;
};

// What the chunk needs of the container registry and system.
class Kelto_Chunk_ContainerSystem
{
public:
    virtual ~Kelto_Chunk_ContainerSystem() {}
    // Kelto_ContainerRegistry::CreateContainer: a new definition, or null (reported by the
    // registry).
    virtual Kelto_Chunk_ContainerDefinition* CreateContainer(u32 uClassification) = 0;
    // Kelto_Container_System::AddContainer: true when the system kept (and now owns) it.
    virtual bool AddContainer(Kelto_Chunk_ContainerDefinition* pxDefinition) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_ContainerSystem* pxSystem);
    static Kelto_Chunk_ContainerSystem* GetInstance();
};

struct Kelto_Chunk_Container
{
    static const u32 RECORD_SIZE = 16;

    Kelto_Chunk_Header m_xHeader;

    static Kelto_Chunk_Container FromHeader(const u32* puHeader);
    // True when a definition was read (also when the system did not keep it).
    bool Process(Kelto_Chunk_Stream& xStream) const;

    // One "CONA" chunk for the definition; a null definition writes nothing.
    static void Write(const Kelto_Chunk_ContainerDefinition* pxContainer, Kelto_Chunk_Stream& xStream,
                      u16 usDefinitionVersion);
    static void WriteToSaveBlock(const Kelto_Chunk_ContainerDefinition* pxContainer, Kelto_SaveBlockBase* pxSaveBlock,
                                 u16 usDefinitionVersion);
};
static_assert(sizeof(Kelto_Chunk_Container) == 16, "the container record is the 16-byte chunk header");

#endif
