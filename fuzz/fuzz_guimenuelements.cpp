// The GUI menu elements' readers on arbitrary bytes, through the object factory as a menu page's
// data carries them: the bytes are one child list read into a page inside one chunk, whose
// objects are made by the program's own allocation rows (custom elements, images, texts, status
// texts, paths with their curve blocks, videos and models, with their element blocks, command
// blocks, status entries, reveal and depth-field settings blocks); every other type reads as
// unknown. The elements read are then
// used as a page uses them: laid out, updated (their commands run against a console that holds
// only this target's own commands and variables), drawn down to the platform's empty hooks with
// a loaded font and a tile, told of their page's initialisation, measured, hit-tested and
// copied. No count or length read may make a reader pass its chunk or allocate beyond what the
// bytes can describe, and no draw may divide by a size of zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_console_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_tiledtexture_management.h"
#include "kelto/independent/guimenu/kelto_guimenu_allocators.h"
#include "kelto/independent/guimenu/kelto_guimenu_custom.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_statustext.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
const char FONT_NAME[] = "FzFont";
const u32 TILE_HASH = 0x7117;

kelto_fuzz::TimeSetup* g_pxTime = nullptr;

// A page that lays its children out at their authored rectangles.
class FuzzPage : public Kelto_GUIMenu_Root
{
public:
    FuzzPage() { SetType(KELTO_GUIMENU_TYPEID_MENUPAGE); }
    void Render(u32 uState) override
    {
        for (u32 u = 0; u < GetContainerPartCount(); ++u)
            if (Kelto_GUIMenu_Root* px = GetContainerPart(u))
                px->Render(uState | 0x43F);
    }
};

bool ElmSay(const char* szText, bool, bool bHelp)
{
    if (!bHelp && *szText)
        Kelto_CommandConsole::Printf("%s", szText);
    return true;
}
bool ElmFail(const char*, bool, bool)
{
    return false;
}

void StartConsole()
{
    Kelto_CommandConsole::SetIOFactory(&kelto_fuzz::CreateConsoleWindow);
    Kelto_CommandConsole::Initialise();
    // Only this target's commands: a command named by the input must not touch files or the process.
    Kelto_CommandConsole::RemoveAllCmds();
    Kelto_CommandConsole::AddCmd_String(u"Fz.Say", ElmSay);
    Kelto_CommandConsole::AddCmd_String(u"Fz.Fail", ElmFail);
    static int s_iVar = 0;
    Kelto_CommandConsole::AddVar_Int(u"Fz.Int", &s_iVar, -100, 100);
}

// A font of 10-pixel glyphs with the depth-field flag, and one tile of 64 x 64 pixels.
void StartDrawing()
{
    Kelto_Texture_Management::Initialise();
    Kelto_TiledTextureManagement::Initialise();
    Kelto_GUIMenu_System::SetScreenSize(800, 600);
    Kelto_Font* pxFont = new Kelto_Font;
    std::strncpy(pxFont->m_szFileName, FONT_NAME, sizeof(pxFont->m_szFileName) - 1);
    pxFont->m_fHeight = 10.0f;
    pxFont->m_bFlag = true;
    Kelto_Font_GlyphPage xPage;
    xPage.m_cFirst = 0x20;
    xPage.m_cLast = 0x7E;
    for (u32 c = 0x20; c <= 0x7E; ++c)
    {
        Kelto_Font_CharData xGlyph;
        xGlyph.m_fWidth = 10.0f;
        xGlyph.m_uCharacter = (u16)c;
        xPage.m_axGlyphs.push_back(xGlyph);
    }
    pxFont->m_axPages.push_back(xPage);
    Kelto_Font_System::AddFont(pxFont);
    Kelto_TiledTexture xTile;
    xTile.m_afRectangle[2] = 0.5f;
    xTile.m_afRectangle[3] = 0.5f;
    xTile.m_fTextureWidth = 128.0f;
    xTile.m_fTextureHeight = 128.0f;
    Kelto_TiledTextureManagement::AddTileWithHash(TILE_HASH, xTile);
}

// Writers of the data, for the seeds.
void String(Kelto_Chunk_Stream& s, const char* sz)
{
    s.WriteChunkString(sz, (u32)std::strlen(sz));
}
void CommandBlock(Kelto_Chunk_Stream& s, const char* szName, const char* szArguments)
{
    s << 0u;
    String(s, szName);
    String(s, szArguments);
}
// The header, a root block of version 27 with an update command, and an element block of
// version 5 that clips to the parent.
void Head(Kelto_Chunk_Stream& s, u32 uType, u32 uVersion, const char* szName, const char* szUpdate)
{
    s << uVersion << uType << 27u;
    String(s, szName);
    s << 1.0f << 1.0f << 1.0f << 1.0f << 10.0f << 210.0f << 20.0f << 50.0f << 0x1234u << 0x2u;
    s << 1u << 0u << 0u << 0 << 1u << 0u << 0u;
    s << (u8)0 << (u8)0 << 0u << 0u << 0u << 0.0f << 0.0f << (u8)0 << 0u << (u8)0;
    s << (u8)1;
    CommandBlock(s, szUpdate, "");
    CommandBlock(s, "", "");
    s << 0u << 0u << 1.0f << (u8)0;
    s << 5u << (u8)1;
}
void RevealBlock(Kelto_Chunk_Stream& s)
{
    s << (u8)1 << 0u << 0.0f << (u8)1 << 20u << 0.0f << 0u << (u8)0 << 0.0f << 0.0f << (u8)0 << 0.0f << 0.0f;
}
void DepthFieldBlock(Kelto_Chunk_Stream& s)
{
    s << (u8)1 << 2u << 0.75f << (u8)1 << 0.05f << (u8)1 << 0.3f << 0.5f << 0.0f << 0.0f << 0.0f << 1.0f << 1.0f;
    s << (u8)1 << 0.015f << 0.0f << 0.0f << 0.0f << 1.0f;
    s << (u8)1 << 2.0f << 3.0f << 0.3f << 0.6f << 0.0f << 0.0f << 0.0f << 1.0f << (u8)1;
}
void Seed(const char* szName, void (*pfnWrite)(Kelto_Chunk_Stream&))
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    pfnWrite(xStream);
    kelto_fuzz::WriteSeed(szName, std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition()));
}

void WriteSeeds()
{
    Seed("elements", [](Kelto_Chunk_Stream& s) {
        s << 4u;
        Head(s, KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM, 0, "Custom", "");
        CommandBlock(s, "Fz.Say", "drawn");
        CommandBlock(s, "Fz.Say", "ticked");
        s << 0u;

        Head(s, KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, 5, "Image", "Fz.Say");
        s << 0.0f << 0.0f << 1.0f << 1.0f << (u8)1 << 0u;
        String(s, "\\GUI\\Fz.tga");
        s << TILE_HASH << 0.5f << 0xFF00FF00u << 0xFFFFFFFFu << 0x80FFFFFFu << 0u << 0u;

        Head(s, KELTO_GUIMENU_TYPEID_ELEMENT_TEXT, 12, "Text", "Fz.Say");
        s << 0x0033155Fu << 0u << Kelto_GetHashID(FONT_NAME) << 1.0f << 0x8004u << 50.0f << 1.0f << 4.0f << 0.0f;
        s << 0u;
        RevealBlock(s);
        DepthFieldBlock(s);

        Head(s, KELTO_GUIMENU_TYPEID_ELEMENT_STATUSTEXT, 5, "Status", "");
        s << Kelto_GetHashID(FONT_NAME) << 1.0f << 0x8000u << 0u;
        String(s, "Fz.Int");
        s << 2u << 1u << 0 << 0x0033155Fu << 1u << 1.0f << 1.0f << 1.0f << 1.0f;
        s << 0u << 0 << 0x0033155Fu << 2u << 1.0f << 0.0f << 0.0f << 1.0f;
        s << 0u;
        RevealBlock(s);
        DepthFieldBlock(s);
    });
    Seed("pathvideomodel", [](Kelto_Chunk_Stream& s) {
        s << 4u;
        // A path with a curve block of three samples.
        Head(s, KELTO_GUIMENU_TYPEID_ELEMENT_PATH, 1, "Path", "");
        s << 10002u << 1u << 3u << 0.0f << 0.0f << 50.0f << 30.0f << 100.0f << 0.0f << 0u;
        // An old path: a three-component curve that is read past.
        Head(s, KELTO_GUIMENU_TYPEID_ELEMENT_PATH, 0, "OldPath", "");
        s << 10002u << 1u << 2u << 0.0f << 0.0f << 0.0f << 10.0f << 0.0f << 0.0f << 0u;
        // A video into a texture.
        Head(s, KELTO_GUIMENU_TYPEID_ELEMENT_FMV, 1, "Video", "");
        s << 0.0f << 0.0f << 1.0f << 1.0f << 0u;
        String(s, "\\GUI\\FzVideo.tga");
        s << 0.25f;
        String(s, "FzIntro");
        s << 1u << (u8)1 << (u8)1 << (u8)0 << 0u;
        // A turning model of a skin that is not loaded.
        Head(s, KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION, 5, "Model", "");
        s << 0xF00Du << 0xBEEFu << 1u << 0.654f << 1.0f << 0.0f << 0.0f << -1.0f << 0.0f << 3.1415927f << 0.0f;
        s << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 1.0f << 0.0f << (u8)0 << (u8)0 << (u8)1 << 0u;
    });
    Seed("oldversions", [](Kelto_Chunk_Stream& s) {
        s << 2u;
        Head(s, KELTO_GUIMENU_TYPEID_ELEMENT_TEXT, 4, "Old", "Fz.Fail");
        s << 3u << (u16)'a' << (u16)'b' << (u16)'c' << 0u;
        String(s, FONT_NAME);
        s << 1.0f << 0x4u << 0u;
        Head(s, KELTO_GUIMENU_TYPEID_ELEMENT_STATUSTEXT, 0, "OldStatus", "");
        String(s, FONT_NAME);
        s << 1.0f << 0u << 0u;
        String(s, "Fz.Int");
        s << 1u << 0u << 0 << 1u << 1.0f << 1.0f << 1.0f << 1.0f << 0u;
    });
}

void Use(FuzzPage& rxPage)
{
    rxPage.UpdatePathHashID();
    rxPage.Resize(Kelto_Rect(0.0f, 0.0f, 800.0f, 600.0f));
    Kelto_Message_GUIMenu_Notify xInit;
    xInit.uType = 7;
    for (u32 u = 0; u < rxPage.GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* px = rxPage.GetContainerPart(u))
            px->Whisper(&xInit);
    for (int i = 0; i < 3; ++i)
    {
        g_pxTime->Tick();
        rxPage.Update(0.25f);
        rxPage.Render(0x2);
    }
    const u32 uCount = rxPage.GetContainerPartCount();
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_GUIMenu_Root* px = rxPage.GetContainerPart(u);
        if (!px)
            continue;
        (void)px->GetBoundingRect();
        (void)px->IsInside(Kelto_Vector_2(50.0f, 30.0f));
        (void)px->IsLayoutChanged();
        Kelto_GUIMenu_Allocators::AllocateFunction pfnMake = Kelto_GUIMenu_Allocators::Find(px->GetType());
        if (!pfnMake)
            continue;
        Kelto_GUIMenu_Root* pxCopy = pfnMake();
        pxCopy->Copy(px);
        pxCopy->CopyPart(px, Kelto_GUIMenu_Root::COPY_PART_COLOUR);
        pxCopy->CopyPart(px, 8);
        pxCopy->Resize(px->GetScreenRect());
        pxCopy->Render(0x2);
        delete pxCopy;
    }
    Kelto_Message_GUIMenu_Notify xDeInit;
    xDeInit.uType = 8;
    for (u32 u = 0; u < rxPage.GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* px = rxPage.GetContainerPart(u))
            px->Whisper(&xDeInit);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    StartConsole();
    g_pxTime = new kelto_fuzz::TimeSetup;
    StartDrawing();
    std::atexit([] {
        Kelto_Font_System::DeleteAllFonts();
        Kelto_TiledTextureManagement::Shutdown();
        Kelto_Texture_Management::Shutdown();
        delete g_pxTime;
        Kelto_CommandConsole::Shutdown();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& rxStream) {
        FuzzPage xPage;
        xPage.SetName("Main");
        xPage.SetRect(Kelto_Rect(0.0f, 0.0f, 800.0f, 600.0f));
        Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, &xPage);
        Use(xPage);
    });
    return 0;
}
