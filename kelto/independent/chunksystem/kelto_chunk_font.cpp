/*
 * Builds a bitmap font, and the kerning table that belongs to it, from two registered chunk
 * readers. A font is read page by page into an object owned here, its texture coordinates are
 * shifted, and it is then offered to the installed target. The kerning chunk carries no font name:
 * it goes to whatever font the target calls current, so it has to follow its font chunk. Every
 * stored count is checked against the bytes left before memory is sized by it.
 */
#include "kelto/independent/chunksystem/kelto_chunk_font.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Kelto_Chunk_FontTarget* s_pxFontTarget = nullptr;

// Copies sizeof(TRecord) bytes out of the header words, so puHeader must point to at least that
// many; both records used here are 16 bytes.
template <class TRecord> TRecord FromHeader(const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}
bool ReadFontChunk(u32* puHeader, s32 iFileHandle)
{
    return FromHeader<Kelto_Chunk_Font>(puHeader).Process(iFileHandle);
}
bool ReadKerningChunk(u32* puHeader, s32 iFileHandle)
{
    return FromHeader<Kelto_Chunk_Font_Kerning>(puHeader).Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xFont(KELTO_CHUNK_ID('F', 'O', 'N', 'T'), &ReadFontChunk);
const Kelto_Chunk_ReaderRegistrar g_xKerning(KELTO_CHUNK_ID('F', 'N', 'T', 'K'), &ReadKerningChunk);

// A page's texture name, two s32, two characters and three u32.
const u32 PAGE_BYTES = KELTO_FONT_NAME_BYTES + 8 + 4 + 12;
// Version 3 glyphs lack the m_afUnused pair: three floats, then 4 bytes for the character and the
// kerning index.
const u32 OLD_GLYPH_BYTES = 16;

// A stored name of 100 raw bytes need not end in 0.
void ReadName(Kelto_Chunk_Body_Stream& rxBody, char* szName)
{
    rxBody.Read(KELTO_FONT_NAME_BYTES, szName);
    szName[KELTO_FONT_NAME_BYTES - 1] = 0;
}

// Half a texel towards the origin; a size of 0 leaves the coordinate.
float HalfTexelShifted(float f, u32 uSize)
{
    return uSize ? f - 0.5f / (float)uSize : f;
}

// Reads one page's fixed part and then its glyphs. False means the page is incomplete, and the
// caller gives up the whole font.
bool ReadPage(Kelto_Chunk_Body_Stream& rxBody, u32 v, Kelto_Chunk_FontTarget* pxTarget, Kelto_FontPage& rx)
{
    ReadName(rxBody, rx.m_szTextureName);
    s32 iDropped = 0;
    u16 uFirst = 0;
    u16 uLast = 0;
    u32 uGlyphs = 0;
    rxBody >> rx.m_iTextureID >> iDropped >> uFirst >> uLast >> rx.m_uTextureWidth >> rx.m_uTextureHeight >> uGlyphs;
    rx.m_cFirst = (char16_t)uFirst;
    rx.m_cLast = (char16_t)uLast;
    // Without a target (tools, tests) no texture is looked up.
    if (pxTarget)
    {
        // The stored texture ID is replaced by the index found under the hash of the name; only
        // when that gives -1 is the texture loaded by name. Without a target the stored ID stays.
        rx.m_iTextureID = pxTarget->GetTextureIndex(Kelto_GetHashID_NoExtension(rx.m_szTextureName));
        if (rx.m_iTextureID == -1)
            rx.m_iTextureID = pxTarget->LoadTexture(rx.m_szTextureName);
    }
    const u32 uGlyphBytes = v == 3 ? OLD_GLYPH_BYTES : (u32)sizeof(Kelto_FontGlyph);
    // The product is taken in 64 bits: 0x10000000 glyphs of 16 bytes would wrap to 0 in 32 bits,
    // pass the check and reach resize().
    if (rxBody.HasOverrun() || (u64)uGlyphs * uGlyphBytes > rxBody.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Font chunk: %u glyphs do not fit the %u bytes left", uGlyphs, rxBody.GetBytesLeft());
        return false;
    }
    rx.m_axGlyphs.resize(uGlyphs);
    for (Kelto_FontGlyph& rxGlyph : rx.m_axGlyphs)
    {
        rxBody >> rxGlyph.m_fU >> rxGlyph.m_fV >> rxGlyph.m_fWidth;
        if (v != 3)
            rxBody >> rxGlyph.m_afUnused[0] >> rxGlyph.m_afUnused[1];
        rxBody >> rxGlyph.m_uCharacter >> rxGlyph.m_uKerningIndex;
    }
    return !rxBody.HasOverrun();
}
} // namespace

void Kelto_Chunk_FontTarget::Install(Kelto_Chunk_FontTarget* pxTarget)
{
    s_pxFontTarget = pxTarget;
}

Kelto_Chunk_FontTarget* Kelto_Chunk_FontTarget::GetInstance()
{
    return s_pxFontTarget;
}

bool Kelto_Chunk_Font::Process(s32 iFileHandle) const
{
    const u32 v = m_xHeader.m_uVersion;
    if (v != 3 && v != 4)
    {
        KELTO_ASSERT(false, "Unsupported version number");
        return false;
    }
    // Held by the unique_ptr until AddFont, so each early return below also frees the pages read
    // so far.
    std::unique_ptr<Kelto_Font> pxFont(new Kelto_Font);
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, sizeof(*this));
    char szName[KELTO_FONT_NAME_BYTES];
    ReadName(xBody, szName);
    // At most 100 characters: a long name is cut.
    static const char s_szFolder[] = "\\fonts\\";
    const u32 uFolder = sizeof(s_szFolder) - 1;
    // The limit leaves room for the folder prefix and the closing zero, so the two copies and the
    // zero written after them stay inside m_szFileName.
    const size_t uName = strnlen(szName, sizeof(pxFont->m_szFileName) - 1 - uFolder);
    std::memcpy(pxFont->m_szFileName, s_szFolder, uFolder);
    std::memcpy(pxFont->m_szFileName + uFolder, szName, uName);
    pxFont->m_szFileName[uFolder + uName] = 0;
    // Cuts at the first dot, not the last: a stored "menu.big.fnt" becomes "\fonts\menu". The
    // folder prefix has no dot, so it survives whole.
    if (char* pcDot = std::strchr(pxFont->m_szFileName, '.'))
        *pcDot = 0;
    u32 uPages = 0;
    xBody >> pxFont->m_fHeight >> uPages;
    if (v == 4)
        xBody >> pxFont->m_bFlag;
    // PAGE_BYTES is what a page takes with no glyphs at all, so this only bounds the page count
    // before resize(); ReadPage checks each page's glyphs itself.
    if (xBody.HasOverrun() || (u64)uPages * PAGE_BYTES > xBody.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Font chunk: %u pages do not fit the %u bytes left", uPages, xBody.GetBytesLeft());
        return false;
    }
    Kelto_Chunk_FontTarget* pxTarget = s_pxFontTarget;
    pxFont->m_axPages.resize(uPages);
    for (Kelto_FontPage& rxPage : pxFont->m_axPages)
        if (!ReadPage(xBody, v, pxTarget, rxPage))
            return false;
    for (Kelto_FontPage& rxPage : pxFont->m_axPages)
        for (Kelto_FontGlyph& rxGlyph : rxPage.m_axGlyphs)
        {
            // Each page uses its own texture size: with a width of 256 the shift is 0.5 / 256 =
            // 0.00195, so a U of 0.25 becomes about 0.24805.
            rxGlyph.m_fU = HalfTexelShifted(rxGlyph.m_fU, rxPage.m_uTextureWidth);
            rxGlyph.m_fV = HalfTexelShifted(rxGlyph.m_fV, rxPage.m_uTextureHeight);
        }
    // Without a target the font is read, checked and dropped.
    if (pxTarget && !pxTarget->AddFont(pxFont))
        KELTO_ASSERT(false, "ERROR - Could not process new font");
    return true;
}

bool Kelto_Chunk_Font_Kerning::Process(s32 iFileHandle) const
{
    KELTO_ASSERT(m_xHeader.m_uVersion == VERSION, "Unsupported version number");
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, sizeof(*this));
    u32 uCount = 0;
    xBody >> uCount;
    // Two bytes per value, again multiplied in 64 bits: a count of 0x80000000 would otherwise wrap
    // to 0 and pass.
    if (xBody.HasOverrun() || (u64)uCount * 2 > xBody.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Font kerning chunk: %u values do not fit the %u bytes left", uCount, xBody.GetBytesLeft());
        return false;
    }
    // The table is read before the target is consulted, so a chunk that is too short is refused
    // even where there is no font system to receive it.
    std::vector<u16> auKerning(uCount);
    for (u16& u : auKerning)
        xBody >> u;
    Kelto_Chunk_FontTarget* pxTarget = s_pxFontTarget;
    Kelto_Font* pxFont = pxTarget ? pxTarget->GetCurrentFont() : nullptr;
    if (!pxTarget)
        return true;
    if (!pxFont)
    {
        KELTO_ASSERT(false, "Font kerning chunk without a font before it");
        return true;
    }
    // A second table replaces the first, which is freed with the local vector.
    KELTO_ASSERT(pxFont->m_auKerning.empty(), "!pxFont->m_pxKerningData");
    pxFont->m_auKerning.swap(auKerning);
    // Cleared along with the swap, so the new table does not inherit the flag's state from the one
    // it replaces.
    pxFont->m_bBadKerningReported = false;
    return true;
}
