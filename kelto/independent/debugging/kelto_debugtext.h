#ifndef KELTO_DEBUGTEXT_H
#define KELTO_DEBUGTEXT_H

// The engine's simplest on-screen output: formatted blocks queued at a text
// position (character cells of 10 by 14 pixels) with a colour, drawn once per
// frame by the platform's end-of-render step with a fixed-width font and then
// cleared, except the blocks that asked to live for more frames. All text of a
// frame goes into one fixed buffer; nothing is allocated. Main thread only.

#include "kelto/independent/core/kelto_types.h"

static const u32 KELTO_DEBUGTEXT_BUFFER_CHARS = 8192;
static const u32 KELTO_DEBUGTEXT_MAX_BLOCKS = 256;

// Flags of a block.
static const u32 KELTO_DEBUGTEXT_RIGHT_ALIGN = 1u << 0;
static const u32 KELTO_DEBUGTEXT_CENTRE = 1u << 1;
static const u32 KELTO_DEBUGTEXT_MULTILINE = 1u << 2;
static const u32 KELTO_DEBUGTEXT_MULTILINE_CENTRED = 1u << 3;
// Bits 16 to 23: a non-zero identifier replaces the earlier block of that identifier.
static const u32 KELTO_DEBUGTEXT_ID_MASK = 0x00FF0000u;
// Bits 24 to 31: the lifetime in frames (0 counts as 1).
static const u32 KELTO_DEBUGTEXT_LIFETIME_SHIFT = 24;

void Kelto_DebugText_Printf(int iColumn, int iRow, u32 uARGB, u32 uFlags, const char* szFormat, ...);
// At the line cursor (column 4, row 4 at the start of each frame); the cursor moves one row down.
void Kelto_DebugText_PrintLine(u32 uARGB, u32 uFlags, const char* szFormat, ...);
void Kelto_DebugText_SkipLines(int iRows);
void Kelto_DebugText_Render();
void Kelto_DebugText_Initialise();
void Kelto_DebugText_Shutdown();
void Kelto_DebugText_Reset();

// The queue as it stands, for tools and tests.
struct Kelto_DebugText_Block
{
    int iColumn;
    int iRow;
    u32 uARGB;
    u32 uFlags;
    const char* szText;
};
u32 Kelto_DebugText_GetNumBlocks();
const Kelto_DebugText_Block* Kelto_DebugText_GetBlock(u32 uIndex);
u32 Kelto_DebugText_GetNumCharsUsed();
// Where the block's first glyph is drawn, in pixels.
void Kelto_DebugText_GetBlockOrigin(const Kelto_DebugText_Block& rxBlock, int* piX, int* piY);

#endif
