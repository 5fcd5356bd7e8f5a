/*
 * Reads and writes the shadow settings as untagged 4-byte words, version first, so reader and
 * writer must keep the same order.
 */
#include "kelto/pc-cli/shadows/kelto_platform_shadow_system.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{

// Built during static construction; its fourth setting stays 0.
const Kelto_Platform_ShadowSettings s_xDefault;

bool ReadWord(Kelto_Chunk_Stream& rxStream, void* pDestination)
{
    // A partial read, such as 2 of 4 bytes, counts as failure.
    return rxStream.Read(4, pDestination) == 4;
}

} // namespace

const Kelto_Platform_ShadowSettings& Kelto_Platform_ShadowSettings::GetDefault()
{
    return s_xDefault;
}

bool Kelto_Platform_ShadowSettings::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    if (!ReadWord(rxStream, &uVersion))
        return false;
    KELTO_ASSERT(uVersion <= CURRENT_VERSION, "Unknown chunk version!");
    // Stops at the first failed word; settings read before it keep their new values.
    if (!ReadWord(rxStream, &m_uFirst) || !ReadWord(rxStream, &m_fSecond) || !ReadWord(rxStream, &m_fThird))
        return false;
    if (uVersion == 0)
    {
        // No fourth word is read here, since those bytes would belong to the owner's next data.
        m_fFourth = 1.0f;
        return true;
    }
    return ReadWord(rxStream, &m_fFourth);
}

void Kelto_Platform_ShadowSettings::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << CURRENT_VERSION << m_uFirst << m_fSecond << m_fThird << m_fFourth;
}
