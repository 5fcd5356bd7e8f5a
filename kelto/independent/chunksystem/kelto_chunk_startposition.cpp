/*
 * Stores one start position in the current environment's table, growing the table when the index
 * lies beyond it. Orientation and position come from the fixed record the loader has already read,
 * while the index and the extra value follow in the body. The environment has to exist before the
 * first of these chunks arrives.
 */
#include "kelto/independent/chunksystem/kelto_chunk_startposition.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/mesh/kelto_env_system.h"

// FromHeader copies the whole record out of the loader's header buffer, so the record must not
// outgrow that buffer.
static_assert(sizeof(Kelto_Chunk_StartPosition) <= uKELTO_MAX_CHUNKHEADER_SIZE,
              "sizeof(Kelto_Chunk_StartPosition) <= uKELTO_MAX_CHUNKHEADER_SIZE");

namespace
{
bool ReadStartPositionChunk(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_StartPosition::FromHeader(puHeader).Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xRegistrar(KELTO_CHUNK_ID('S', 'T', 'P', 'S'), &ReadStartPositionChunk);
} // namespace

Kelto_Chunk_StartPosition Kelto_Chunk_StartPosition::FromHeader(const u32* puHeader)
{
    Kelto_Chunk_StartPosition xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool Kelto_Chunk_StartPosition::Process(s32 iFileHandle) const
{
    Kelto_Env* env = Kelto_Env_System::GetCurrent();
    if (!env)
    {
        KELTO_ASSERT(false, "Start position chunk without an environment: the level's \"EMOD\" chunk must come first");
        return false;
    }
    const u32 uVersion = m_xHeader.m_uVersion;
    Kelto_Chunk_Body_Stream xBody(iFileHandle, Kelto_Chunk_Body_Stream::GetBodyBytes(&m_xHeader.m_uType, RECORD_SIZE));
    // Versions below 2 store no index and always fill entry 0.
    u32 uIndex = 0;
    if (uVersion >= 2)
        xBody >> uIndex;
    // Checked before the index is used, since a value from a truncated body must not size the
    // table.
    if (xBody.HasOverrun())
    {
        KELTO_ASSERT(false, "Start position chunk ends before its index");
        return false;
    }

    // With an empty table, index 7 makes eight entries, and indices 0 to 6 then need no resize. A
    // higher index arriving later asserts but still grows the table.
    if (uIndex >= env->GetNumberOfStartPositions())
    {
        KELTO_ASSERT(env->GetNumberOfStartPositions() == 0, "Not getting the start positions in the expected order");
        // Index + 1 entries: an index at the table's limit or beyond (0xFFFFFFFF would wrap to
        // none) sizes no table.
        if (uIndex >= Kelto_Env::MAX_START_POSITIONS || !env->ResizeStartPositions(uIndex + 1))
        {
            KELTO_ASSERTF(false, "Start position index %u is beyond the %u entries a table holds", uIndex,
                          Kelto_Env::MAX_START_POSITIONS);
            return false;
        }
    }

    Kelto_Env_StartPosition* pxEntry = env->GetStartPosition(uIndex);
    if (!pxEntry)
        return false;
    const f32* o = m_afOrientation;
    pxEntry->m_xOrientation = Kelto_Matrix_3x3(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
    pxEntry->m_xPosition = Kelto_Vector_3(m_afPosition[0], m_afPosition[1], m_afPosition[2]);
    // Older versions leave m_uValue as the entry had it. If the body ends here the result is
    // false, although orientation and position are already stored.
    if (uVersion >= 3)
        xBody >> pxEntry->m_uValue;
    return !xBody.HasOverrun();
}
