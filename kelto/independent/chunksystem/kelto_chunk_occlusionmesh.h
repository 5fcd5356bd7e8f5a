#ifndef KELTO_CHUNK_OCCLUSIONMESH_H
#define KELTO_CHUNK_OCCLUSIONMESH_H

// "OCMH" (read from the file handle, a plain 16-byte header): the level's occlusion mesh,
// handed to the visibility system through Kelto_Chunk_OcclusionTarget; until it is
// installed the chunk is skipped.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

class Kelto_Chunk_OcclusionTarget
{
public:
    virtual ~Kelto_Chunk_OcclusionTarget() {}
    // Kelto_Visibility_System: creates its occlusion object or clears the one it has, then
    // reads the mesh of the chunk's version; the reader's result.
    virtual bool ReadOcclusionMesh(Kelto_Chunk_Stream& rxStream, u32 uVersion) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_OcclusionTarget* pxTarget);
    static Kelto_Chunk_OcclusionTarget* GetInstance();
};

struct Kelto_Chunk_OcclusionMesh
{
    Kelto_Chunk_Header m_xHeader;
    // False while no visibility system is installed (the chunk is skipped).
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_OcclusionMesh) == 16, "the occlusion mesh header record is the plain 16-byte header");

#endif
