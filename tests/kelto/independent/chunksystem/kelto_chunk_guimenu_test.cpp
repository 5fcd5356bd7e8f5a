#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
template <class TRecord> bool ProcessRecord(Kelto_Chunk_Stream& rxStream, const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(rxStream);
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
        u32 uBytesLeft;
        const char* szReport; // null: none expected
    };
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
        bool bResult = !c.bResult;
        const u32 uLeft = Kelto_TestReadChunk(c.xBody.AsChunk(KELTO_CHUNK_ID('U', 'I', 'X', 'X'), c.uVersion, 0),
                                              [&](Kelto_Chunk_Stream& rxStream, const u32* puHeader) {
                                                  bResult = c.pfnRead(rxStream, puHeader);
                                              });
        EXPECT_EQ(c.bResult, bResult) << c.szName;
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
    for (const char* sz : {"UIMP", "UIAU", "UIAN", "UITP"})
        EXPECT_NE(Kelto_Chunk_GetStreamReader(KELTO_CHUNK_ID(sz[0], sz[1], sz[2], sz[3])), nullptr) << sz;
}
