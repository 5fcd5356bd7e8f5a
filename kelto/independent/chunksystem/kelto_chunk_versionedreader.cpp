/*
 * The version gate shared by the versioned field readers. A version that the caller marks as
 * unsupported is reported and refused before the upper limit is looked at; the limit itself is
 * still accepted.
 */
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"

#include "kelto/independent/debugging/kelto_assert.h"

bool Kelto_Chunk_CheckVersion(u32 uVersion, bool bSupported, u32 uHighestRecognised)
{
    if (!bSupported)
    {
        KELTO_ASSERTF(false, "This chunk version (%d) is no longer supported outside tools", (int)uVersion);
        return false;
    }
    const bool bKnownVersion = uVersion <= uHighestRecognised;
    if (!bKnownVersion)
    {
        KELTO_ASSERTF(bKnownVersion, "Unknown chunk version (%d), max version recognised is %d", (int)uVersion,
                      (int)uHighestRecognised);
        return false;
    }
    return true;
}
