/*
 * Reads one full-screen-effect template from its chunk and hands it to the installed system. The
 * registered reader turns the header words into a record, Process() lets the template read itself
 * from a stream limited to the chunk's body, and ownership then moves to the system.
 */
#include "kelto/independent/chunksystem/kelto_chunk_fsfx.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Kelto_Chunk_FSFXSystem* s_pxFSFXSystem = nullptr;

bool ReadFSFXChunk(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_FSFX::FromHeader(puHeader).Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xRegistrar(KELTO_CHUNK_ID('F', 'S', 'X', '2'), &ReadFSFXChunk);
} // namespace

void Kelto_Chunk_FSFXSystem::Install(Kelto_Chunk_FSFXSystem* pxSystem)
{
    s_pxFSFXSystem = pxSystem;
}

Kelto_Chunk_FSFXSystem* Kelto_Chunk_FSFXSystem::GetInstance()
{
    return s_pxFSFXSystem;
}

Kelto_Chunk_FSFX Kelto_Chunk_FSFX::FromHeader(const u32* puHeader)
{
    Kelto_Chunk_FSFX xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool Kelto_Chunk_FSFX::Process(s32 iFileHandle) const
{
    const u32 Version = m_xHeader.m_uVersion;
    // An out-of-range version is read as the nearest one the reader knows.
    KELTO_ASSERT((Version > 0) && (Version <= CHUNK_VERSION), "Wrong version number");
    Kelto_Chunk_Body_Stream xBody(iFileHandle, Kelto_Chunk_Body_Stream::GetBodyBytes(&m_xHeader.m_uType, 16));
    std::unique_ptr<Kelto_FSFX_Template> pxTemplate(new Kelto_FSFX_Template);
    // Both tests are needed before the hand-over: the template may refuse its data, or the stream
    // may have run past the body. Either way the unique_ptr destroys the half-read template.
    if (!pxTemplate->Read(xBody, Version) || xBody.HasOverrun())
        return false;
    // The full-screen-effect system installs its registry here when it starts.
    if (s_pxFSFXSystem)
        s_pxFSFXSystem->AddTemplate(std::move(pxTemplate));
    xBody.SkipToAlignment();
    return true;
}
