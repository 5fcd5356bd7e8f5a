/*
 * Registers a loader callback that copies the header words into a record and passes the chunk's
 * body to whichever occlusion target is installed at that moment. The target is one file-wide
 * pointer, which Install replaces and Process only borrows.
 */
#include "kelto/independent/chunksystem/kelto_chunk_occlusionmesh.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"

namespace
{
Kelto_Chunk_OcclusionTarget* s_pxOcclusionTarget = nullptr;

bool ReadOcclusionMeshChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_OcclusionMesh xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xOcclusionMesh(KELTO_CHUNK_ID('O', 'C', 'M', 'H'), &ReadOcclusionMeshChunk);
} // namespace

void Kelto_Chunk_OcclusionTarget::Install(Kelto_Chunk_OcclusionTarget* pxTarget)
{
    s_pxOcclusionTarget = pxTarget;
}

Kelto_Chunk_OcclusionTarget* Kelto_Chunk_OcclusionTarget::GetInstance()
{
    return s_pxOcclusionTarget;
}

bool Kelto_Chunk_OcclusionMesh::Process(s32 iFileHandle) const
{
    // The visibility system installs the target when it starts; without it the chunk is skipped.
    if (!s_pxOcclusionTarget)
        return false;
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, sizeof(*this));
    // The overrun test has to come after the read: a mesh the target accepted still counts as
    // failed when the body stream ran out.
    return s_pxOcclusionTarget->ReadOcclusionMesh(xBody, m_xHeader.m_uVersion) && !xBody.HasOverrun();
}
