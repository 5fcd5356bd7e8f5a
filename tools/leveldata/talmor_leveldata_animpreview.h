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
std::vector<u8> Talmor_LevelData_AnimPreviewBody(const Kelto_Vector_3& xPosition,
                                                 const std::vector<const char*>& aszNames);

void Talmor_LevelData_WriteAnimPreviewLevel(Kelto_Chunk_Stream& rxStream);

#endif
