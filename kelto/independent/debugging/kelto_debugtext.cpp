/*
 * Text is queued during a frame and drawn at its end. Queue formats each text into one shared
 * character buffer and records a block holding its cell position, colour, flags and a pointer into
 * that buffer. Kelto_DebugText_Render draws the blocks as textured quads, then rebuilds the queue
 * from those with lifetime left. Everything lives in file-level statics, so Initialise has to load
 * the font texture before the first Render. Positions are in character cells, not pixels.
 */
#include "kelto/independent/debugging/kelto_debugtext.h"

#include <cstdarg>
#include <cstring>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/rendering/kelto_render.h"

namespace
{

const int CHAR_WIDTH = 10;
const int CHAR_HEIGHT = 14;
const int LINE_CURSOR_START = 4;

// Texts lie back to back, each with its terminator, and blocks point straight into this array.
// Space is reclaimed only when the whole queue is emptied.
char s_acBuffer[KELTO_DEBUGTEXT_BUFFER_CHARS];
int s_iNumCharsUsed = 0;
Kelto_DebugText_Block s_axBlocks[KELTO_DEBUGTEXT_MAX_BLOCKS];
u32 s_uNumBlocks = 0;
// The PrintLine cursor, in cells. Render puts it back to the start, so each frame's lines begin
// again at the top.
int s_iLineColumn = LINE_CURSOR_START;
int s_iLineRow = LINE_CURSOR_START;

void Empty()
{
    s_iNumCharsUsed = 0;
    s_uNumBlocks = 0;
}

// Once the block array or the character buffer is full, further text is silently dropped until the
// queue is emptied.
void Queue(int iColumn, int iRow, u32 uARGB, u32 uFlags, const char* szFormat, va_list xArgs)
{
    if (s_uNumBlocks >= KELTO_DEBUGTEXT_MAX_BLOCKS)
        return;
    const int iNumCharsRemaining = (int)KELTO_DEBUGTEXT_BUFFER_CHARS - s_iNumCharsUsed;
    if (iNumCharsRemaining < 0)
    {
        KELTO_ASSERT(iNumCharsRemaining >= 0, "Sanity check");
        return;
    }
    if (iNumCharsRemaining == 0)
        return;
    char* pcText = s_acBuffer + s_iNumCharsUsed;
    Kelto_PrintfToBfr_VaList(pcText, szFormat, xArgs, (u32)iNumCharsRemaining, true);

    // A non-zero ID already in the queue has its block overwritten in place, so repeated prints
    // show only the newest text. The replaced text still occupies the buffer. ID 0 means no ID and
    // takes a new slot.
    u32 uSlot = s_uNumBlocks;
    const u32 uID = uFlags & KELTO_DEBUGTEXT_ID_MASK;
    if (uID)
    {
        for (u32 u = 0; u < s_uNumBlocks; ++u)
        {
            if ((s_axBlocks[u].uFlags & KELTO_DEBUGTEXT_ID_MASK) == uID)
            {
                uSlot = u;
                break;
            }
        }
    }
    // Lifetime counts Render calls and sits in the top bits of the flags. Zero becomes 1, so a
    // plain print shows once.
    if ((uFlags >> KELTO_DEBUGTEXT_LIFETIME_SHIFT) == 0)
        uFlags |= 1u << KELTO_DEBUGTEXT_LIFETIME_SHIFT;
    KELTO_ASSERT(uARGB & 0xff000000, "Did you intend to make a fully alpha'd debug text block?");
    Kelto_DebugText_Block& rxBlock = s_axBlocks[uSlot];
    rxBlock.iColumn = iColumn;
    rxBlock.iRow = iRow;
    rxBlock.uARGB = uARGB;
    rxBlock.uFlags = uFlags;
    rxBlock.szText = pcText;
    // The extra 1 keeps the terminator, so the next text starts after it.
    s_iNumCharsUsed += (int)std::strlen(pcText) + 1;
    if (uSlot == s_uNumBlocks)
        ++s_uNumBlocks;
}

// Gives Render a way to requeue through Queue, which takes a va_list.
void QueueText(int iColumn, int iRow, u32 uARGB, u32 uFlags, const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    Queue(iColumn, iRow, uARGB, uFlags, szFormat, xArgs);
    va_end(xArgs);
}

s32 s_iFontTexture = KELTO_TEXTURE_NONE;

// The font is 16 by 16 cells of 16 by 16 texels in a 256 by 256 texture; a character shows the
// 10 by 14 texels one texel inside its cell.
void DrawGlyph(int iX, int iY, unsigned char ucChar, u32 uARGB)
{
    static Kelto_Primitive_Render_Quad s_xQuad;
    const float fTexel = 1.0f / 256.0f;
    const float fU = (float)((ucChar & 15) * 16 + 1) * fTexel;
    const float fV = (float)((ucChar >> 4) * 16 + 1) * fTexel;
    s_xQuad.m_iTexture = s_iFontTexture;
    for (u32& ru : s_xQuad.m_auColours)
        ru = uARGB;
    s_xQuad.SetRectangle((float)iX, (float)iY, (float)CHAR_WIDTH, (float)CHAR_HEIGHT);
    s_xQuad.SetUVRectangle(fU, fV, (float)CHAR_WIDTH * fTexel, (float)CHAR_HEIGHT * fTexel);
    s_xQuad.Render(true);
}

} // namespace

void Kelto_DebugText_Printf(int iColumn, int iRow, u32 uARGB, u32 uFlags, const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    Queue(iColumn, iRow, uARGB, uFlags, szFormat, xArgs);
    va_end(xArgs);
}

void Kelto_DebugText_PrintLine(u32 uARGB, u32 uFlags, const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    Queue(s_iLineColumn, s_iLineRow, uARGB, uFlags, szFormat, xArgs);
    va_end(xArgs);
    // The row advances even when Queue dropped the text.
    ++s_iLineRow;
}

void Kelto_DebugText_SkipLines(int iRows)
{
    s_iLineRow += iRows;
}

// Converts cells to the top-left pixel. With 5 characters at column 40, x is 350 right-aligned and
// 375 centred; right alignment wins if both flags are set. The length covers the whole string,
// newlines included.
void Kelto_DebugText_GetBlockOrigin(const Kelto_DebugText_Block& rxBlock, int* piX, int* piY)
{
    int iX = rxBlock.iColumn * CHAR_WIDTH;
    int iY = rxBlock.iRow * CHAR_HEIGHT;
    const int iLength = (int)std::strlen(rxBlock.szText);
    if (rxBlock.uFlags & KELTO_DEBUGTEXT_RIGHT_ALIGN)
        iX -= CHAR_WIDTH * iLength;
    else if (rxBlock.uFlags & KELTO_DEBUGTEXT_CENTRE)
        iX -= CHAR_WIDTH * iLength / 2;
    if (rxBlock.uFlags & KELTO_DEBUGTEXT_MULTILINE_CENTRED)
    {
        int iLines = 1;
        for (const char* pc = rxBlock.szText; *pc; ++pc)
            iLines += *pc == '\n';
        // Moves up by half the block's height: 3 lines at row 10 give 140 - 21 = 119.
        iY -= iLines * CHAR_HEIGHT / 2;
    }
    if (piX)
        *piX = iX;
    if (piY)
        *piY = iY;
}

void Kelto_DebugText_Render()
{
    Kelto_Render::Begin2D();
    // Runs backwards, so the block queued first is drawn last.
    for (u32 u = s_uNumBlocks; u-- > 0;)
    {
        const Kelto_DebugText_Block& rxBlock = s_axBlocks[u];
        int iX, iY;
        Kelto_DebugText_GetBlockOrigin(rxBlock, &iX, &iY);
        const int iStartX = iX;
        const bool bMultiLine = (rxBlock.uFlags & (KELTO_DEBUGTEXT_MULTILINE | KELTO_DEBUGTEXT_MULTILINE_CENTRED)) != 0;
        for (const char* pc = rxBlock.szText; *pc; ++pc)
        {
            // Without a multi-line flag a newline is drawn as an ordinary glyph.
            if (*pc == '\n' && bMultiLine)
            {
                iY += CHAR_HEIGHT;
                iX = iStartX;
            }
            else if (*pc != ' ')
                DrawGlyph(iX, iY, (unsigned char)*pc, rxBlock.uARGB);
            iX += CHAR_WIDTH;
        }
    }
    Kelto_Render::End2D();

    // The survivors are queued again into the buffer they came from: their texts are
    // taken from a snapshot, since the rebuilt queue overwrites the old texts.
    static char s_acSnapshot[KELTO_DEBUGTEXT_BUFFER_CHARS];
    static Kelto_DebugText_Block s_axOld[KELTO_DEBUGTEXT_MAX_BLOCKS];
    const u32 uNumOld = s_uNumBlocks;
    const int iOldChars = s_iNumCharsUsed < (int)KELTO_DEBUGTEXT_BUFFER_CHARS ? s_iNumCharsUsed
                                                                             : (int)KELTO_DEBUGTEXT_BUFFER_CHARS;
    std::memcpy(s_acSnapshot, s_acBuffer, (size_t)iOldChars);
    std::memcpy(s_axOld, s_axBlocks, sizeof(Kelto_DebugText_Block) * uNumOld);
    // Must follow both copies and precede the loop, because Queue appends from the start of the
    // emptied buffer.
    Empty();
    for (u32 u = 0; u < uNumOld; ++u)
    {
        const Kelto_DebugText_Block& rxOld = s_axOld[u];
        const u32 uLifetime = rxOld.uFlags >> KELTO_DEBUGTEXT_LIFETIME_SHIFT;
        // A lifetime of 1 was used up by the drawing above.
        if (uLifetime <= 1)
            continue;
        // The saved pointer still refers to the live buffer, so its offset is applied to the
        // snapshot.
        const char* szText = s_acSnapshot + (rxOld.szText - s_acBuffer);
        // Replaces only the lifetime bits, keeping ID and alignment: 3 becomes 2, giving three
        // Renders in total.
        const u32 uFlags = (rxOld.uFlags & ~(0xFFu << KELTO_DEBUGTEXT_LIFETIME_SHIFT)) |
                           ((uLifetime - 1) << KELTO_DEBUGTEXT_LIFETIME_SHIFT);
        // Passing the text through "%s" keeps any percent signs in it from being read as format
        // codes.
        QueueText(rxOld.iColumn, rxOld.iRow, rxOld.uARGB, uFlags, "%s", szText);
    }
    s_iLineColumn = LINE_CURSOR_START;
    s_iLineRow = LINE_CURSOR_START;
}

void Kelto_DebugText_Initialise()
{
    bool bIsNew = false;
    s_iFontTexture = Kelto_Texture_Management::LoadTexture("\\tools\\font.dds", KELTO_TEXTURE_LOADED_PERMANENT, bIsNew);
    Empty();
}

void Kelto_DebugText_Shutdown()
{
    Empty();
}

void Kelto_DebugText_Reset()
{
    Empty();
    Kelto_DebugText_Initialise();
}

u32 Kelto_DebugText_GetNumBlocks()
{
    return s_uNumBlocks;
}

// Returns null past the end. The pointer is into the live array, so the next Render may change
// what it shows.
const Kelto_DebugText_Block* Kelto_DebugText_GetBlock(u32 uIndex)
{
    return uIndex < s_uNumBlocks ? &s_axBlocks[uIndex] : nullptr;
}

u32 Kelto_DebugText_GetNumCharsUsed()
{
    return (u32)s_iNumCharsUsed;
}
