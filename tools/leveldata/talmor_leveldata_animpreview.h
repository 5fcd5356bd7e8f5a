#ifndef TALMOR_LEVELDATA_ANIMPREVIEW_H
#define TALMOR_LEVELDATA_ANIMPREVIEW_H

// The animation-preview level ("TestLevel83"): one animation-preview object (GUID 13250) standing
// on a loaded two-bone skin with two loaded animations to step through. Both halves read it from
// the level; each machine's client half builds its model over a skin instance and loops the first
// name.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/kelto_entity.h"
#include "tools/leveldata/talmor_leveldata_animationchunks.h"

static const char* const TALMOR_LEVELDATA_PREVIEW_SKIN = "TestLevel83_PreviewSkin";
static const char* const TALMOR_LEVELDATA_PREVIEW_IDLE = "TestLevel83_PreviewIdle";
static const char* const TALMOR_LEVELDATA_PREVIEW_WAVE = "TestLevel83_PreviewWave";
static const u32 TALMOR_LEVELDATA_PREVIEW_GUID = 13250;

// A preview object's chunk body, version 3: the server-entity part (active, no events), the place,
// the names and the three skin slots.
inline std::vector<u8> Talmor_LevelData_AnimPreviewBody(const Kelto_Vector_3& xPosition,
                                                        const std::vector<const char*>& aszNames)
{
    Kelto_Chunk_Memory_Stream s(256, true);
    s << 3u;
    s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
    s << xPosition << Kelto_Matrix_3x3(Kelto_Maths::IdentityMatrix3x3);
    s << 1u << (u32)aszNames.size();
    for (const char* szName : aszNames)
        s << Kelto_String(szName);
    s << 1u << 3u << Kelto_GetHashID(TALMOR_LEVELDATA_PREVIEW_SKIN) << 0u << 0u;
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

inline void Talmor_LevelData_WriteAnimPreviewLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_PREVIEW_SKIN, 14, 2, 0);
    // A section box a metre across around each bone: a model drawn every frame needs them.
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), 1, 0);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_PREVIEW_SKIN);
    rxStream << 2u;
    for (int i = 0; i < 2; ++i)
        rxStream << -0.5f << 0.5f << (f32)i * -0.5f - 0.5f << (f32)i * -0.5f + 0.5f << -0.5f << 0.5f << 1u;
    rxStream.EndChunk();
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_PREVIEW_IDLE, 2, 1.0f, false, 0.0f);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_PREVIEW_WAVE, 2, 2.0f, false, 0.0f);
    Talmor_LevelData_WriteEntityBody(
        rxStream, TALMOR_LEVELDATA_PREVIEW_GUID, KeltoEntityClass_AnimPreviewObject,
        Talmor_LevelData_AnimPreviewBody(Kelto_Vector_3(4.0f, 0.0f, 12.0f),
                                         {TALMOR_LEVELDATA_PREVIEW_IDLE, TALMOR_LEVELDATA_PREVIEW_WAVE}),
        true);
}

#endif
