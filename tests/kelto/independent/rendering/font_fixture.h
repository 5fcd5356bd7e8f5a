#ifndef FONT_FIXTURE_H
#define FONT_FIXTURE_H

// Fixture fonts written as "FONT"/"FNTK" chunks and loaded through the chunk readers into the
// font system, and a recorder of the quads the font system hands to the platform.

#include <functional>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_font.h"
#include "kelto/independent/core/kelto_localisedtext.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

struct FixturePage
{
    u16 uFirst;
    u16 uLast;
    std::vector<u16> auCodes;
    // Per code; 10 pixels where not given.
    std::vector<float> afWidths = {};
    std::vector<u16> auKerningIndices = {};
};

struct FixtureFont
{
    std::string sName;
    float fHeight = 10.0f;
    std::vector<FixturePage> axPages;
    std::vector<u16> auKerning = {};
};

// Every glyph's u is its code / 65536 before the reader's half-texel shift: texture
// 65536 x 16, so a quad's u tells which glyph it shows.
inline void WriteFixtureFont(Kelto_Chunk_Stream& s, const FixtureFont& rxFont)
{
    auto WriteName = [&s](const std::string& sName) {
        std::string sBytes = sName;
        sBytes.resize(KELTO_FONT_NAME_BYTES, '\0');
        s.Write(KELTO_FONT_NAME_BYTES, sBytes.data());
    };
    s.BeginChunk(KELTO_CHUNK_ID('F', 'O', 'N', 'T'), 4, 0);
    WriteName(rxFont.sName);
    s << rxFont.fHeight << (u32)rxFont.axPages.size() << false;
    for (const FixturePage& p : rxFont.axPages)
    {
        WriteName("fonts\\" + rxFont.sName + "_page.tga");
        s << (s32)-1 << (s32)0 << p.uFirst << p.uLast << 65536u << 16u << (u32)p.auCodes.size();
        for (size_t i = 0; i < p.auCodes.size(); ++i)
        {
            const float fWidth = i < p.afWidths.size() ? p.afWidths[i] : 10.0f;
            const u16 uKerning = i < p.auKerningIndices.size() ? p.auKerningIndices[i] : KELTO_FONT_NO_KERNING;
            s << (float)p.auCodes[i] / 65536.0f << 0.0f << fWidth << 0.0f << 0.0f << p.auCodes[i] << uKerning;
        }
    }
    s.EndChunk();
    if (!rxFont.auKerning.empty())
    {
        s.BeginChunk(KELTO_CHUNK_ID('F', 'N', 'T', 'K'), 0, 0);
        s << (u32)rxFont.auKerning.size();
        for (u16 u : rxFont.auKerning)
            s << u;
        s.EndChunk();
    }
}

inline FixturePage DensePage(u16 uFirst, u16 uLast)
{
    FixturePage p{uFirst, uLast, {}};
    for (u32 c = uFirst; c <= uLast; ++c)
        p.auCodes.push_back((u16)c);
    return p;
}

// Printable ASCII at 10 pixels each, height 10, the size-prefix mark blank.
inline FixtureFont AsciiFont(const std::string& sName)
{
    FixtureFont x;
    x.sName = sName;
    x.axPages.push_back(DensePage(0x20, 0x7E));
    FixturePage xMark{0xE000, 0xE000, {0xE000}, {0.0f}};
    x.axPages.push_back(xMark);
    return x;
}

struct RecordedQuad
{
    float fX0, fY0, fX1, fY1;
    float fU0, fV0, fU1, fV1;
    u32 uColour;
    s32 iTexture;
};

inline std::vector<RecordedQuad>& RecordedQuads()
{
    static std::vector<RecordedQuad> s_ax;
    return s_ax;
}

inline void RecordQuad(const void* pxQuad)
{
    const Kelto_Primitive_Render_Quad& q = *static_cast<const Kelto_Primitive_Render_Quad*>(pxQuad);
    RecordedQuads().push_back(
        {q.m_afX[0], q.m_afY[0], q.m_afX[2], q.m_afY[2], q.m_afU[0], q.m_afV[0], q.m_afU[2], q.m_afV[2], q.m_auColours[0], q.m_iTexture});
}

// The character a fixture glyph quad shows, from its (unclipped) u.
inline u32 QuadCharacter(const RecordedQuad& q)
{
    return (u32)std::lround((q.fU0 + 0.5f / 65536.0f) * 65536.0f);
}

// Font system, texture table and file access up; fonts loaded from written chunks; quads recorded.
class FontSystemFixture
{
public:
    FontSystemFixture()
    {
        Kelto_FileAccess::Initialise();
        Kelto_Texture_Management::Initialise();
        Kelto_Font_System::Initialise();
        Kelto_LocalisedText::SetCurrentLanguage(0);
        RecordedQuads().clear();
        Platform_SetDrawQuadObserver(&RecordQuad);
    }
    ~FontSystemFixture()
    {
        Platform_SetDrawQuadObserver(nullptr);
        Kelto_Font_System::Shutdown();
        Kelto_Texture_Management::Shutdown();
        Kelto_FileAccess::Shutdown();
        Kelto_LocalisedText::SetCurrentLanguage(0);
        Kelto_Font_System::SetCurrentStyle(0);
    }
    bool Load(const std::vector<FixtureFont>& axFonts)
    {
        return LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
            for (const FixtureFont& x : axFonts)
                WriteFixtureFont(s, x);
        });
    }

    ScratchFolder m_xFolder;
};

#endif
