// The menu page and text page chunk readers on arbitrary bytes, as a level carries them: the
// first byte chooses the reader (bit 0: "UIMP" or "UITP") and the chunk's version (bit 1), the
// rest is the chunk's body. A menu page is made through the allocation table (the page itself,
// and a group row for its children); a text page asks for "Text\<name>_<language>.klt" below
// the working directory (where the server's data is, but not a fuzz run's, so the file is not
// found and the reader's own handling of the name is what runs). What was read is then used as the server uses its pages: each page in the table is looked up,
// opened, updated through its state machine (its initialise, update and de-initialise commands
// run against a console that holds only this target's own commands and variables), sized,
// moved, closed and unloaded. No count or length read may make a reader pass its chunk or
// allocate beyond what the bytes can describe; a page the table refuses must leave nothing on
// the heap (the leak check at exit).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_console_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/guimenu/kelto_guimenu_allocators.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "tools/leveldata/talmor_leveldata_menupages.h"

namespace
{
void RecordOutput(const Kelto_UnicodeChar*)
{
}

// A group that reads its root block and its child list, draws nothing and takes its update
// command's output.
class FuzzGroup : public Kelto_GUIMenu_Root
{
public:
    FuzzGroup() { SetType(KELTO_GUIMENU_TYPEID_WIDGET_GROUP); }
    void Render(u32) override {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override
    {
        return Kelto_GUIMenu_Root::ReadFromChunkStream(rxStream, pxParent, uVersion) &&
               Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this);
    }
    Kelto_CommandConsole::OutputHook GetCommandOutputCallback() const override { return &RecordOutput; }
};

Kelto_GUIMenu_Root* MakeGroup()
{
    return KELTO_NEW FuzzGroup;
}

kelto_fuzz::TimeSetup* g_pxTime = nullptr;

bool FzSay(const char* szText, bool, bool bHelp)
{
    if (!bHelp && *szText)
        Kelto_CommandConsole::Printf("%s", szText);
    return true;
}
bool FzFail(const char*, bool, bool) { return false; }

void StartConsole()
{
    Kelto_CommandConsole::SetIOFactory(&kelto_fuzz::CreateConsoleWindow);
    Kelto_CommandConsole::Initialise();
    // Only this target's commands: a command named by the input must not touch files or the process.
    Kelto_CommandConsole::RemoveAllCmds();
    Kelto_CommandConsole::AddCmd_String(u"Fz.Say", FzSay);
    Kelto_CommandConsole::AddCmd_String(u"Fz.Fail", FzFail);
    static bool s_bVar = false;
    Kelto_CommandConsole::AddVar_Bool(u"Fz.Bool", &s_bVar);
}

// The seeds: the menu level's page and text page as the level generator writes them, a page with
// a group child holding a child of its own, and a text page whose name just fits its file name.
void Seed(const char* szName, u8 ucSelector, void (*pfnWrite)(Kelto_Chunk_Stream&))
{
    Kelto_Chunk_Memory_Stream xChunk(64, true);
    pfnWrite(xChunk);
    // The body only: what follows the chunk's 16-byte header, without the end marker.
    std::vector<u8> aucInput(1, ucSelector);
    if (xChunk.GetPosition() > 16)
        aucInput.insert(aucInput.end(), xChunk.GetBuffer() + 16, xChunk.GetBuffer() + xChunk.GetPosition());
    kelto_fuzz::WriteSeed(szName, aucInput);
}

void WriteSeeds()
{
    Seed("serverpage", 0, &Talmor_LevelData_WriteMenuPageChunk);
    Seed("menus", 1, &Talmor_LevelData_WriteMenuTextPageChunk);
    Seed("longname", 1, [](Kelto_Chunk_Stream& s) {
        s.BeginChunk(KELTO_CHUNK_ID('U', 'I', 'T', 'P'), 0, 0);
        s.WriteChunkString("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJK", 37);
        s << 0x1234u;
        s.EndChunk();
    });
    Seed("children", 0, [](Kelto_Chunk_Stream& s) {
        s.BeginChunk(KELTO_CHUNK_ID('U', 'I', 'M', 'P'), 0, 0);
        s << 15u << 1u;
        Talmor_LevelData_WriteMenuRootBlock(s, "Paged", Kelto_GetHashID("Paged"));
        s << 1u << 2u << (u32)KELTO_GUIMENU_TYPEID_WIDGET_GROUP;
        Talmor_LevelData_WriteMenuRootBlock(s, "Group", Kelto_GetHashID("Paged/Group"));
        s << 1u << 2u << (u32)KELTO_GUIMENU_TYPEID_WIDGET_GROUP;
        Talmor_LevelData_WriteMenuRootBlock(s, "Inner", Kelto_GetHashID("Paged/Group/Inner"));
        s << 0u;
        s << 2u << Kelto_GetHashID("Paged/Group") << 7u;
        Talmor_LevelData_WriteMenuString(s, "");
        Talmor_LevelData_WriteMenuCommand(s, "Fz.Say", "init");
        Talmor_LevelData_WriteMenuCommand(s, "Fz.Fail", "");
        Talmor_LevelData_WriteMenuCommand(s, "Fz.Bool", "1");
        Talmor_LevelData_WriteMenuCommand(s, "Fz.Say", "back");
        s << 0x147u << 640.0f << 528.0f;
        s << (u8)1 << (s32)80 << 1u << 0x55u;
        s << (u8)0 << 0.0f << 0.0f << 0.0f << 1.0f;
        s.EndChunk();
    });
}

template <class TRecord> void Process(const u32* puHeader, Kelto_Chunk_Stream& rxStream)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    (void)xRecord.Process(rxStream);
}

// Every page in the table opened, run through its states, sized, moved and closed.
void UsePages()
{
    std::vector<u32> auPages;
    for (u32 u = 0; u < Kelto_GUIMenu_System::GetNumberOfPages() + 1 && u < KELTO_GUIMENU_MAX_MENU_PAGES; ++u)
        if (Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetContainerItem(u))
            auPages.push_back(pxPage->GetID());
    for (u32 uID : auPages)
    {
        Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(uID);
        if (!pxPage)
            continue;
        (void)Kelto_GUIMenu_System::FindRootObjectByID(uID);
        (void)Kelto_GUIMenu_System::OpenMenuPage(uID, true, true);
        for (int i = 0; i < 3; ++i)
        {
            g_pxTime->Tick();
            Kelto_GUIMenu_System::Update(0.25f);
        }
        (void)Kelto_GUIMenu_System::SetMenuPageSize(uID, 300.0f, 200.0f);
        (void)Kelto_GUIMenu_System::MoveMenuPage(uID, Kelto_Vector_2(10.0f, 20.0f));
        (void)pxPage->IsRenderable();
        (void)Kelto_GUIMenu_System::CloseMenuPage(uID, (uID & 1) != 0);
        for (int i = 0; i < 2; ++i)
            Kelto_GUIMenu_System::Update(0.25f);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    Kelto_FileAccess::Initialise();
    Kelto_Resource_System::Initialise();
    StartConsole();
    g_pxTime = new kelto_fuzz::TimeSetup;
    Kelto_GUIMenu_System::SetLoadAudio(false);
    Kelto_GUIMenu_System::Initialise();
    Kelto_GUIMenu_Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, &MakeGroup);
    std::atexit([] {
        Kelto_GUIMenu_System::Shutdown();
        Kelto_GUIMenu_Allocators::ClearTestRows();
        delete g_pxTime;
        Kelto_HashedLocalisedText::ReleaseAll();
        Kelto_CommandConsole::Shutdown();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucSelector = pucData[0];
    const bool bTextPage = (ucSelector & 1) != 0;
    const u32 uChunkVersion = (ucSelector >> 1) & 1;
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& rxStream) {
        const u32 auHeader[4] = {bTextPage ? KELTO_CHUNK_ID('U', 'I', 'T', 'P') : KELTO_CHUNK_ID('U', 'I', 'M', 'P'),
                                 (u32)(16 + uSize - 1), uChunkVersion, 0};
        if (bTextPage)
            Process<Kelto_Chunk_GUIMenu_TextPage>(auHeader, rxStream);
        else
            Process<Kelto_Chunk_GUIMenu>(auHeader, rxStream);
    });
    UsePages();
    Kelto_GUIMenu_System::UnloadAllMenuPages();
    Kelto_HashedLocalisedText::ReleaseAll();
    return 0;
}
