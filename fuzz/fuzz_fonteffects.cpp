// Teletype settings and text-effect blocks read from arbitrary bytes, as menu text elements read
// them from their chunk data. The first byte chooses the reader, the flags and the number of frames; the
// teletype settings then run (start, frames, stop) and draw a text of the input's bytes through
// the teletype renderer with a small font, and the effect block is copied and compared. No
// value read may make the reveal, fade, scramble or cursor arithmetic undefined.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_fontteletype.h"
#include "kelto/independent/rendering/kelto_texteffectparameters.h"

namespace
{
kelto_fuzz::TimeSetup* g_pxTime = nullptr;

// Printable ASCII at 8 pixels, the glyphs the scrambler picks from included.
Kelto_Font* MakeFont()
{
    Kelto_Font* pxFont = new Kelto_Font;
    std::strcpy(pxFont->m_szFileName, "\\fonts\\fuzz");
    pxFont->m_fHeight = 12.0f;
    pxFont->m_axPages.resize(1);
    Kelto_Font_GlyphPage& rxPage = pxFont->m_axPages[0];
    rxPage.m_cFirst = 0x20;
    rxPage.m_cLast = 0x7E;
    rxPage.m_uTextureWidth = 1024;
    rxPage.m_uTextureHeight = 16;
    for (u16 c = 0x20; c <= 0x7E; ++c)
    {
        Kelto_Font_CharData xGlyph;
        xGlyph.m_fU = (float)(c - 0x20) / 128.0f;
        xGlyph.m_fWidth = 8.0f;
        xGlyph.m_uCharacter = c;
        rxPage.m_axGlyphs.push_back(xGlyph);
    }
    return pxFont;
}

void WriteSeeds()
{
    Kelto_Chunk_Memory_Stream xSettings(64, true);
    xSettings << 0u << 0.5f << true << 100u << 0.2f << 4u << true << 0.05f << 0.5f << true << 0.5f << 3.0f;
    std::vector<u8> auc = {0};
    auc.insert(auc.end(), xSettings.GetBuffer(), xSettings.GetBuffer() + xSettings.GetPosition());
    kelto_fuzz::WriteSeed("teletype", auc);
    for (u32 uVersion = 0; uVersion <= 2; ++uVersion)
    {
        Kelto_Chunk_Memory_Stream xBlock(128, true);
        xBlock << uVersion << 0.5f << true << 0.05f << true;
        for (int i = 0; i < 12; ++i)
            xBlock << 0.25f * (float)i;
        xBlock << true << true;
        for (int i = 0; i < 8; ++i)
            xBlock << 0.5f;
        xBlock << true;
        std::vector<u8> aucBlock = {1};
        aucBlock.insert(aucBlock.end(), xBlock.GetBuffer(), xBlock.GetBuffer() + xBlock.GetPosition());
        kelto_fuzz::WriteSeed(("texteffect_v" + std::to_string(uVersion)).c_str(), aucBlock);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    g_pxTime = new kelto_fuzz::TimeSetup;
    Kelto_Font_System::AddFont(MakeFont());
    std::atexit([] {
        Kelto_Font_System::DeleteAllFonts();
        delete g_pxTime;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Kelto_Chunk_Memory_Stream xStream((u32)(uSize - 1), (const void*)(pucData + 1));
    if (pucData[0] & 1)
    {
        Kelto_TextEffectParameters xBlock;
        xBlock.Read(xStream);
        Kelto_TextEffectParameters::GetCurrent() = xBlock;
        Kelto_TextEffectParameters xCopy(Kelto_TextEffectParameters::GetCurrent());
        (void)(xCopy == xBlock);
        return 0;
    }
    Kelto_Font_SpecialEffectsSettings xSettings;
    xSettings.ReadFromChunkStream(xStream);
    std::vector<Kelto_UnicodeChar> acText;
    for (size_t u = 1; u < uSize && acText.size() < 96; ++u)
        acText.push_back((Kelto_UnicodeChar)(pucData[u] % 2 ? u'\n' + (pucData[u] & 0x70) : 0x20 + pucData[u] % 95));
    acText.push_back(0);
    Kelto_Font_TextWithEffects xText;
    xText.m_wszText = acText.data();
    xText.m_fX = 20.0f;
    xText.m_fY = 30.0f;
    xText.m_uFlags = pucData[0] & 0x0C;
    xText.m_pxSpecialEffectsSettings = &xSettings;
    Kelto_Font_System::DrawTextWithEffects(xText);
    xSettings.Start();
    const u32 uFrames = 1 + (pucData[0] >> 4);
    for (u32 u = 0; u < uFrames; ++u)
    {
        g_pxTime->Tick();
        xSettings.Update();
        Kelto_Font_System::DrawTextWithEffects(xText);
        xSettings.GetCharacterTime(u, (u32)acText.size(), 0, (u32)acText.size());
        xSettings.GetFadeFactor(xSettings.GetElapsedTime());
    }
    Kelto_Font_SpecialEffectsSettings xCopy;
    xCopy = xSettings;
    xCopy.Stop();
    Kelto_Font_System::DrawTextWithEffects(xText);
    return 0;
}
