#ifndef KELTO_PLATFORM_SHADOW_SYSTEM_H
#define KELTO_PLATFORM_SHADOW_SYSTEM_H

// The shadow settings that dynamic lights and light-projecting containers keep in
// level data. The record has no chunk header of its own: it sits inside its owner's
// chunk, a version word followed by the settings.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

class Kelto_Platform_ShadowSettings
{
public:
    static const u32 CURRENT_VERSION = 1;

    Kelto_Platform_ShadowSettings() : m_uFirst(0), m_fSecond(150.0f), m_fThird(0.0f), m_fFourth(0.0f) {}

    // Version 0 records carry three settings (the fourth becomes 1.0); later unknown
    // versions are reported and read as the current one. False when the stream ran out.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    // Always writes the current version with all four settings.
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

    static const Kelto_Platform_ShadowSettings& GetDefault();

    u32 m_uFirst;
    f32 m_fSecond;
    f32 m_fThird;
    f32 m_fFourth;
};

#endif
