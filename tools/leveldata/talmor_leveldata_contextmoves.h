#ifndef TALMOR_LEVELDATA_CONTEXTMOVES_H
#define TALMOR_LEVELDATA_CONTEXTMOVES_H

#include "tools/leveldata/talmor_leveldata_writer.h"

// The context-move parameters ("ContextMoves_Param", type 0x43563E73) every level with the actors'
// collision proxies carries: the values the game would otherwise fall back on, angles in degrees, so that
// the level says what the game assumes and nothing about a missing blueprint is reported.
// A type's blueprints all come in one record: the body-carry level's grab point joins them here.
// The two places beside a soldier lying hurt from which a squad mate rescues it (a metre to its
// left and to its right, in its own frame) are blueprints of the type as well, which the
// parameters name.
static const u32 TALMOR_LEVELDATA_RESCUE_OFFSET_BLUEPRINTS[2] = {0x51A7D030u, 0x51A7D031u};
static const f32 TALMOR_LEVELDATA_RESCUE_OFFSET_SIDE = 1.0f;
void Talmor_LevelData_WriteContextMoveParameters(Kelto_Chunk_Stream& rxStream, bool bGrabPoint = false);

#endif
