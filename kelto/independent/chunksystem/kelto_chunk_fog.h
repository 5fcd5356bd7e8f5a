#ifndef KELTO_CHUNK_FOG_H
#define KELTO_CHUNK_FOG_H

// "FOG " (read from the file handle, a plain 16-byte header): header flag bit 0 switches
// the level's fog on, bit 1 the density curve of the default and current fog parameters;
// version 1 carries the fog values, set on both. The fog system is reached through
// Kelto_Chunk_FogTarget (Kelto_Fog installs it); without one the values are read and dropped.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

class Kelto_Fog_Parameters;

class Kelto_Chunk_FogTarget
{
public:
    virtual ~Kelto_Chunk_FogTarget() {}
    virtual void SetFogEnabled(bool bEnabled) = 0;
    virtual Kelto_Fog_Parameters& GetDefaultParameters() = 0;
    virtual Kelto_Fog_Parameters& GetCurrentParameters() = 0;
    // After the chunk has written the sets through the two references.
    virtual void ParametersChanged() {}

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_FogTarget* pxTarget);
    static Kelto_Chunk_FogTarget* GetInstance();
};

struct Kelto_Chunk_Fog
{
    static const u32 VERSION = 1;
    static const u32 FLAG_ENABLED = 0x1u;
    static const u32 FLAG_CURVE = 0x2u;

    Kelto_Chunk_Header m_xHeader;
    // True in every case.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_Fog) == 16, "the fog header record is the plain 16-byte header");

#endif
