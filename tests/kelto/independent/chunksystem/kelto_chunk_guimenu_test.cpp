/*
 * Tests the GUI menu chunk readers in three steps: a table of bodies handed straight to a reader,
 * a check that the loader knows the readers, and a text page chunk that makes a second file load
 * from disk. The table compares the reader's result, the bytes it left unread and its report, so
 * it pins down how far a refused chunk was read. The last test swaps in its own text chunk reader
 * to look at the GUI lock in the middle of the load, and has to put the former one back.
 */
#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_localisedtext.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_lock.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "tools/leveldata/talmor_leveldata_menupages.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
// Copies the chunk header over a record and lets the record read the body from the stream. This
// works only for record types that are plain header words, no larger than the header puHeader
// points to.
template <class TRecord> bool ProcessRecord(Kelto_Chunk_Stream& rxStream, const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(rxStream);
}

// The text chunk reader in place while a test runs: it asks, from another thread, whether the
// GUI lock is free, then reads the chunk as the loader's own reader does.
Kelto_Chunk_HandleReader g_pfnGUIMenuChunksTextReader = nullptr;
bool g_bGUIMenuChunksTextRead = false;
// Written by the helper thread and read by the test after the join, so plain bools are enough.
bool g_bGUIMenuChunksLockFreeWhileReading = false;
bool GUIMenuChunksWatchingTextReader(u32* puHeader, s32 iFileHandle)
{
    // The mutex is recursive: try_lock on the loading thread would succeed even while that thread
    // holds it, so the question has to come from another thread. That thread must also do the
    // unlocking, and the join makes sure the lock is given back before the real reader runs.
    std::thread xOther([] {
        std::recursive_mutex& rxMutex = Kelto_GUIMenu_Lock::GetMutex();
        g_bGUIMenuChunksLockFreeWhileReading = rxMutex.try_lock();
        if (g_bGUIMenuChunksLockFreeWhileReading)
            rxMutex.unlock();
    });
    xOther.join();
    g_bGUIMenuChunksTextRead = true;
    return g_pfnGUIMenuChunksTextReader(puHeader, iFileHandle);
}
} // namespace

// The menu readers' refusals and what they read; the audio table takes its chunks whole.
TEST(GUIMenuChunks, VersionsAndRefusals)
{
    struct Case
    {
        const char* szName;
        bool (*pfnRead)(Kelto_Chunk_Stream&, const u32*);
        u32 uVersion;
        Kelto_TestBytes xBody;
        bool bResult;
        // Bytes of the body still unread when the reader returns. A version refusal leaves the
        // whole body, such as 8 for two words, while UIMP object type 2 leaves 4 because two of
        // its three words were read first.
        u32 uBytesLeft;
        const char* szReport; // null: none expected
    };
    // A report does not imply a false result: eight sounds and a text page whose file cannot be
    // loaded are both reported, yet the body is consumed and the reader returns true. In the count
    // cases the reader stops right after the count, so 3 sounds of 4 bytes are weighed against the
    // 4 bytes left.
    const Case axCases[] = {
        {"UIMP version 1", &ProcessRecord<Kelto_Chunk_GUIMenu>, 1, Kelto_TestBytes().U32(0).U32(1), false, 8,
         "Unknown chunk version 1 for Kelto_Chunk_GUIMenu"},
        {"UIMP object type 2", &ProcessRecord<Kelto_Chunk_GUIMenu>, 0, Kelto_TestBytes().U32(5).U32(2).U32(9), false, 4,
         "Kelto_Chunk_GUIMenu::ReadChunkData - This isn't a menu_page chunk."},
        {"UIAU version 0", &ProcessRecord<Kelto_Chunk_GUIMenu_Audio>, 0, Kelto_TestBytes().U32(1).U32(0xA0), true, 0,
         nullptr},
        {"UIAU version 0 with eight sounds", &ProcessRecord<Kelto_Chunk_GUIMenu_Audio>, 0,
         Kelto_TestBytes().U32(8).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).U32(7).U32(8), true, 0,
         "Kelto_GUIMenu_Audio::ReadFromChunkStream - Too many sound types in GUIMenu audio file."},
        {"UIAU version 0 with more sounds than bytes", &ProcessRecord<Kelto_Chunk_GUIMenu_Audio>, 0,
         Kelto_TestBytes().U32(3).U32(1), false, 4, "GUIMenu audio: 3 sound types do not fit the 4 bytes left"},
        {"UIAU version 1", &ProcessRecord<Kelto_Chunk_GUIMenu_Audio>, 1, Kelto_TestBytes().U32(0), false, 4,
         "Unknown chunk version 1 for Kelto_Chunk_GUIMenu"},
        {"UIAN version 2", &ProcessRecord<Kelto_Chunk_GUIMenu_AnimatorSequences>, 2, Kelto_TestBytes().U32(0), false, 4,
         "Unknown chunk version 2 for Kelto_Chunk_GUIMenu_AnimatorSequences"},
        {"UIAN version 0 with more sequences than bytes", &ProcessRecord<Kelto_Chunk_GUIMenu_AnimatorSequences>, 0,
         Kelto_TestBytes().U32(2).String("Fade").U32(9).U32(9), false, 16,
         "GUIMenu animator sequences: 2 sequences do not fit the 16 bytes left"},
        {"UIAN version 0 without sequences", &ProcessRecord<Kelto_Chunk_GUIMenu_AnimatorSequences>, 0,
         Kelto_TestBytes().U32(0), true, 0, nullptr},
        {"UIAN version 1 with a folder of version 5", &ProcessRecord<Kelto_Chunk_GUIMenu_AnimatorSequences>, 1,
         Kelto_TestBytes().U32(0).U32(5), false, 0, "GUIMenu Animator folder version unknown (5 > 0)"},
        {"UITP version 1", &ProcessRecord<Kelto_Chunk_GUIMenu_TextPage>, 1, Kelto_TestBytes().String("Menus").U32(7), false, 12,
         "Unknown chunk version 1 for GUImenu text page chunk"},
        // The text page's file is loaded, which fails here without file access.
        {"UITP version 0 reads its name and page and loads its file", &ProcessRecord<Kelto_Chunk_GUIMenu_TextPage>, 0,
         Kelto_TestBytes().String("Menus").U32(7), true, 0, "Kelto_FileAccess has not been initialised."},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xReports;
        // Starts as the wrong answer, so the case fails if the reader is not called at all.
        bool bResult = !c.bResult;
        // The chunk ID matches none of the readers under test; the case names its reader directly
        // and nothing is looked up by ID.
        const u32 uLeft = Kelto_TestReadChunk(c.xBody.AsChunk(KELTO_CHUNK_ID('U', 'I', 'X', 'X'), c.uVersion, 0),
                                              [&](Kelto_Chunk_Stream& rxStream, const u32* puHeader) {
                                                  bResult = c.pfnRead(rxStream, puHeader);
                                              });
        EXPECT_EQ(c.bResult, bResult) << c.szName;
        // The audio table is static, so what one case read must not be there for the next.
        Kelto_GUIMenu_Audio::Reset();
        EXPECT_EQ(c.uBytesLeft, uLeft) << c.szName;
        if (c.szReport)
            EXPECT_TRUE(xReports.Has(c.szReport)) << c.szName << "\n" << xReports.Text();
        else
            EXPECT_EQ(0u, xReports.Count()) << c.szName << "\n" << xReports.Text();
    }
}

TEST(GUIMenuChunks, ReadersAreInstalledWithTheLoader)
{
    // No reader is installed by the test itself; looking them up must be enough.
    for (const char* sz : {"UIMP", "UIAU", "UIAN", "UITP"})
        EXPECT_NE(Kelto_Chunk_GetStreamReader(KELTO_CHUNK_ID(sz[0], sz[1], sz[2], sz[3])), nullptr) << sz;
}

// The menu level's text page chunk loads the page's file, which the level generator writes;
// the GUI stays free for other threads while that file loads.
TEST(GUIMenuChunks, ATextPageLoadsItsFileWithoutHoldingTheGUILock)
{
    Kelto_FileAccess::Initialise();
    Kelto_Resource_System::Initialise();
    // The path is relative to the working directory and carries the current language code, the
    // name under which the text page "Menus" is looked for.
    const std::string sFile = std::string("Text/Menus_") + Kelto_LocalisedText::GetCurrentLanguageCode() + ".klt";
    std::filesystem::create_directories("Text");
    {
        // The inner scope closes the stream, and so flushes the file, before anything loads it.
        const std::vector<u8> aucFile = Talmor_LevelData_BuildMenuTextFile();
        std::ofstream xFile(sFile, std::ios::binary | std::ios::trunc);
        xFile.write(reinterpret_cast<const char*>(aucFile.data()), (std::streamsize)aucFile.size());
    }
    const u32 uText = KELTO_CHUNK_ID('H', 'T', 'X', 'T');
    // The call returns the reader it replaces. The watching reader passes the chunk on to that
    // one, so it must be stored, and not null, before the load starts.
    g_pfnGUIMenuChunksTextReader = Kelto_Chunk_SetHandleReader(uText, &GUIMenuChunksWatchingTextReader);
    ASSERT_NE(g_pfnGUIMenuChunksTextReader, nullptr);
    g_bGUIMenuChunksTextRead = false;
    g_bGUIMenuChunksLockFreeWhileReading = false;

    Kelto_Chunk_Memory_Stream xWriter(64, true);
    Talmor_LevelData_WriteMenuTextPageChunk(xWriter);
    Kelto_TestAssertCapture xReports;
    bool bRead = false;
    // Takes just the bytes written so far, up to the stream's position, not the whole buffer.
    const u32 uLeft = Kelto_TestReadChunk(std::vector<u8>(xWriter.GetBuffer(), xWriter.GetBuffer() + xWriter.GetPosition()),
                                          [&](Kelto_Chunk_Stream& rxStream, const u32* puHeader) {
                                              bRead = ProcessRecord<Kelto_Chunk_GUIMenu_TextPage>(rxStream, puHeader);
                                          });
    // Put back before the checks, since a failing ASSERT below leaves the test early and the
    // watching reader would stay in place for later tests.
    Kelto_Chunk_SetHandleReader(uText, g_pfnGUIMenuChunksTextReader);
    EXPECT_TRUE(bRead);
    EXPECT_EQ(0u, uLeft);
    EXPECT_EQ(0u, xReports.Count()) << xReports.Text();
    EXPECT_TRUE(g_bGUIMenuChunksTextRead);
    EXPECT_TRUE(g_bGUIMenuChunksLockFreeWhileReading);
    // A text is found by two hashes, the page's name and the string's own name.
    const Kelto_UnicodeChar* wszText =
        Kelto_HashedLocalisedText::GetString(Kelto_GetHashID("Menus"), Kelto_GetHashID(TALMOR_LEVELDATA_MENU_PAGE));
    ASSERT_NE(wszText, nullptr);
    EXPECT_EQ(std::u16string(u"Server page"), std::u16string(wszText));
    // A page already loaded is not read again: its file is gone, and the load still succeeds quietly.
    std::filesystem::remove_all("Text");
    EXPECT_TRUE(Kelto_GUIMenu_System::LoadTextPage("Menus", Kelto_GetHashID("Menus"), 0, false));
    EXPECT_EQ(0u, xReports.Count()) << xReports.Text();

    // The texts are let go while the resource system still runs, then the systems stop in the
    // reverse order of their start.
    Kelto_HashedLocalisedText::ReleaseAll();
    Kelto_Resource_System::Shutdown();
    Kelto_FileAccess::Shutdown();
}
