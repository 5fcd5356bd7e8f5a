#include "kelto/independent/loadandsave/kelto_loadandsave.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_compressedsaveblock.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{

// One entry per reader call, in the order the load made them.
struct Seen
{
    std::string sCode;
    std::vector<u8> aucData;
    // Sampled while the reader runs, because the flag is expected to be false again once Load has
    // returned.
    bool bLoadingSave;
};

std::vector<Seen> g_axSeen;
int g_iResets = 0;
bool g_bProjectWriteResult = true;
bool g_bProfileWriteResult = true;
// Bytes of data in each profile and state chunk. With the 16-byte chunk header a payload of 40
// makes a chunk of 56 bytes.
u32 g_uPayloadSize = 40;

u32 Code(const char* sz)
{
    return KELTO_CHUNK_ID(sz[0], sz[1], sz[2], sz[3]);
}

// The bytes count up from the first letter of the code, so a test can work out the expected data
// from the code alone. Failure is asked for after EndChunk, so a block that runs out while the
// chunk is being closed counts as well.
bool WriteChunk(Kelto_SaveBlockBase* pxBlock, const char* szCode, u32 uVersion, u32 uPayload)
{
    Kelto_Chunk_SaveBlock_Stream xStream(pxBlock);
    xStream.BeginChunk(Code(szCode), uVersion, 0);
    const std::vector<u8> auc = CountingBytes(uPayload, (u8)szCode[0]);
    if (uPayload)
        xStream.Write(uPayload, auc.data());
    xStream.EndChunk();
    return !xStream.HasWriteFailed();
}

// The chunk is written before the global is looked at, so a forced failure still leaves bytes in
// the block for Save to deal with.
bool WriteProfile(Kelto_SaveBlockBase* pxBlock)
{
    return WriteChunk(pxBlock, "cpnf", 3, g_uPayloadSize) && g_bProfileWriteResult;
}

// The result of the write is dropped, so this hook answers true even when the block is full. Save
// then has to notice the lack of room by itself.
bool WriteProject(Kelto_SaveBlockBase* pxBlock)
{
    WriteChunk(pxBlock, "rwrd", 0, 0);
    return g_bProjectWriteResult;
}

// The code is a template argument so that each state chunk gets a plain function of its own, which
// can be installed as a writer.
template <char A, char B, char C, char D> bool WriteState(Kelto_SaveBlockBase* pxBlock)
{
    const char acCode[5] = {A, B, C, D, 0};
    return WriteChunk(pxBlock, acCode, 0, g_uPayloadSize);
}

// Reads what its chunk holds after a header of HEADER bytes, plus EXTRA, and answers RESULT.
template <u32 HEADER, int EXTRA, bool RESULT> bool Reader(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    // puHeader[1] is the chunk's size with its header: 56 - 16 gives the 40 bytes of a state
    // chunk. The sum is signed, so a chunk smaller than its header gives a negative count, which
    // becomes an empty read and not a huge one.
    const s32 iData = (s32)puHeader[1] - (s32)HEADER + EXTRA;
    std::vector<u8> auc(iData > 0 ? (size_t)iData : 0);
    if (!auc.empty())
        xStream.Read((u32)auc.size(), auc.data());
    g_axSeen.push_back(
        {std::string(reinterpret_cast<const char*>(puHeader), 4), auc, Kelto_LoadAndSave::IsLoadingSave()});
    return RESULT;
}

bool ProjectChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    const std::string sCode(reinterpret_cast<const char*>(puHeader), 4);
    // Any other code is turned down before the stream is touched. The "zzzz" case relies on this
    // to end a load.
    if (sCode != "cpnf" && sCode != "rwrd" && sCode != "inpt")
        return false;
    // Reader works from the size in the header, so the 16 header bytes are fetched before it is
    // called.
    xStream.GetNewChunkHeader(puHeader, 16);
    return Reader<16, 0, true>(puHeader, xStream);
}

void ResetHook()
{
    ++g_iResets;
}

std::vector<std::string> CodesSeen()
{
    std::vector<std::string> as;
    for (const Seen& x : g_axSeen)
        as.push_back(x.sCode);
    return as;
}

class LoadAndSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_axSeen.clear();
        g_iResets = 0;
        g_bProjectWriteResult = true;
        g_bProfileWriteResult = true;
        g_uPayloadSize = 40;
        Kelto_LoadAndSave::SetProjectHooks({&WriteProfile, &WriteProject, &ProjectChunk, &ResetHook});
        InstallState("DYMG", &WriteState<'D', 'Y', 'M', 'G'>, &Reader<16, 0, true>);
        InstallState("SMXG", &WriteState<'S', 'M', 'X', 'G'>, &Reader<16, 0, true>);
        InstallState("ATIG", &WriteState<'A', 'T', 'I', 'G'>, &Reader<16, 0, true>);
        // "ENTI" is not an in-game state code, so its reader is swapped through the chunk system
        // and kept apart from m_axOld. Its header is 24 bytes here: the usual 16 and 8 more.
        m_pfnOldEntity = Kelto_Chunk_SetStreamReader(Code("ENTI"), &Reader<24, 0, true>);
    }
    void TearDown() override
    {
        Kelto_LoadAndSave::SetProjectHooks({nullptr, nullptr, nullptr, nullptr});
        for (const Old& x : m_axOld)
        {
            Kelto_LoadAndSave::SetSaveChunkWriter(x.uCode, x.pfnWriter);
            Kelto_LoadAndSave::SetSaveChunkReader(x.uCode, x.pfnReader);
        }
        Kelto_Chunk_SetStreamReader(Code("ENTI"), m_pfnOldEntity);
        // The compression settings are static and the survey changes them. The test of a failed
        // survey expects to find 10 and 4 again.
        Kelto_CompressedSaveBlock::SetWindowBits(10);
        Kelto_CompressedSaveBlock::SetMemLevel(4);
    }
    void Install(u32 uCode, Kelto_Chunk_StreamReader pfnReader)
    {
        // Both setters return the handler they replace. Elements of a braced list are evaluated
        // left to right, so the record holds the old writer and the old reader.
        m_axOld.push_back({uCode, Kelto_LoadAndSave::SetSaveChunkWriter(uCode, nullptr),
                           Kelto_LoadAndSave::SetSaveChunkReader(uCode, pfnReader)});
    }
    void InstallState(const char* szCode, Kelto_LoadAndSave_ChunkWriter pfnWriter, Kelto_Chunk_StreamReader pfnReader)
    {
        m_axOld.push_back({Code(szCode), Kelto_LoadAndSave::SetSaveChunkWriter(Code(szCode), pfnWriter),
                           Kelto_LoadAndSave::SetSaveChunkReader(Code(szCode), pfnReader)});
    }

    struct Old
    {
        u32 uCode;
        Kelto_LoadAndSave_ChunkWriter pfnWriter;
        Kelto_Chunk_StreamReader pfnReader;
    };
    std::vector<Old> m_axOld;
    Kelto_Chunk_StreamReader m_pfnOldEntity = nullptr;
};

TEST_F(LoadAndSaveTest, SavedStateLoadsBackInOrderAfterTheReset)
{
    Kelto_SaveBlock xBlock;
    ASSERT_TRUE(Kelto_LoadAndSave::Save(&xBlock));
    // The profile hook's chunk comes first and the project hook's last, with the three state
    // chunks between them.
    const std::vector<std::string> asOrder = {"cpnf", "DYMG", "SMXG", "ATIG", "rwrd"};

    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Kelto_LoadAndSave::Load(&xBlock, true));
    EXPECT_EQ(CodesSeen(), asOrder);
    EXPECT_EQ(g_iResets, 1);
    for (const Seen& x : g_axSeen)
    {
        EXPECT_TRUE(x.bLoadingSave) << x.sCode;
        // The four chunks with data start at different letters, so data that reached the wrong
        // reader would show up here.
        EXPECT_EQ(x.aucData, x.sCode == "rwrd" ? std::vector<u8>() : CountingBytes(40, (u8)x.sCode[0])) << x.sCode;
    }
    EXPECT_FALSE(Kelto_LoadAndSave::IsLoadingSave());

    // Without the reset the state goes on top of what is there.
    g_axSeen.clear();
    EXPECT_TRUE(Kelto_LoadAndSave::Load(&xBlock, false));
    EXPECT_EQ(CodesSeen(), asOrder);
    EXPECT_EQ(g_iResets, 1);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
}

// A save that could not be written completely must never be restored from.
TEST_F(LoadAndSaveTest, FailedSaveLeavesABlockThatLoadRefuses)
{
    struct Case
    {
        const char* szName;
        u32 uCapacity;
        u32 uPayload;
        bool bProjectResult;
        bool bProfileResult;
    };
    // The first capacity is 140: 8 bytes of magic, two whole chunks of 56, then 20, which takes
    // the third chunk's header and only 4 of its 40 bytes. The second is 248, where all five
    // chunks fit but only 8 bytes remain for the end marker. With 4096 bytes there is ample room,
    // so only the hook's answer can make the save fail.
    const Case axCases[] = {
        {"block fills in a state chunk", 8 + 56 + 56 + 20, 40, true, true},
        {"no room for the end marker", 8 + 4 * 56 + 16 + 8, 40, true, true},
        {"game's writer fails", 4096, 40, false, true},
        {"game's first chunks fail", 4096, 40, true, false},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        g_uPayloadSize = xCase.uPayload;
        g_bProjectWriteResult = xCase.bProjectResult;
        g_bProfileWriteResult = xCase.bProfileResult;
        g_axSeen.clear();
        g_iResets = 0;
        Kelto_FixedSaveBlock xBlock(xCase.uCapacity);
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(Kelto_LoadAndSave::Save(&xBlock));
        // A failed save empties the block, so the load stops at the missing magic word instead of
        // restoring half a state.
        EXPECT_EQ(xBlock.GetSpaceUsed(), 0u);
        EXPECT_FALSE(Kelto_LoadAndSave::Load(&xBlock, true));
        EXPECT_TRUE(xReports.Has("Not a valid Kelto file.")) << xReports.Text();
        // The refusal has to come before the reset, or a bad block would cost the player the
        // running state.
        EXPECT_EQ(g_iResets, 0);
        EXPECT_TRUE(g_axSeen.empty());
        EXPECT_FALSE(Kelto_LoadAndSave::IsLoadingSave());
    }
}

TEST_F(LoadAndSaveTest, LoadResultFollowsHowTheSequenceEnded)
{
    Install(Code("DLIG"), &Reader<16, 2, true>);   // overruns by 2
    Install(Code("SBIG"), &Reader<16, -4, false>); // fails, skipped cleanly
    struct Case
    {
        const char* szName;
        std::vector<u8> aucBlock;
        bool bResult;
        std::vector<std::string> asCodes;
    };
    // A chunk is built from its code, its extra header bytes and its data. A reader that fails
    // within its chunk does not stop the load, so "cpnf" is still seen after "SBIG". The "DLIG"
    // reader asks for 10 bytes of 8, and that ends the load before "cpnf".
    const Case axCases[] = {
        {"magic and end marker only", ChunkFileBuilder().End().Bytes(), true, {}},
        {"entity chunk goes to the level loader's reader",
         ChunkFileBuilder().Chunk("ENTI", CountingBytes(8, 0), {1, 2, 3, 4}).End().Bytes(),
         true,
         {"ENTI"}},
        {"failed reader",
         ChunkFileBuilder().Chunk("SBIG", {}, CountingBytes(8, 0)).Chunk("cpnf", {}, {}).End().Bytes(),
         true,
         {"SBIG", "cpnf"}},
        {"overrun",
         ChunkFileBuilder().Chunk("DLIG", {}, CountingBytes(8, 0)).Chunk("cpnf", {}, {}).End().Bytes(),
         false,
         {"DLIG"}},
        {"chunk refused by the game",
         ChunkFileBuilder().Chunk("zzzz", {}, {}).Chunk("cpnf", {}, {}).End().Bytes(),
         false,
         {}},
        {"no end marker", ChunkFileBuilder().Chunk("cpnf", {}, {}).Bytes(), false, {"cpnf"}},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        g_axSeen.clear();
        g_iResets = 0;
        std::vector<u8> aucBuffer = xCase.aucBlock;
        Kelto_ExternalSaveBlock xBlock(aucBuffer.data(), (s32)aucBuffer.size(), (s32)aucBuffer.size());
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_LoadAndSave::Load(&xBlock, true), xCase.bResult);
        EXPECT_EQ(CodesSeen(), xCase.asCodes);
        // The magic is valid in all these cases, so the reset has already happened even where the
        // load fails later on.
        EXPECT_EQ(g_iResets, 1);
        EXPECT_FALSE(Kelto_LoadAndSave::IsLoadingSave());
    }
}

TEST_F(LoadAndSaveTest, OnlyTheMagicWordIsCheckedWithoutRegardToCase)
{
    struct Case
    {
        const char* szMagic;
        bool bValid;
    };
    // Five letters count and the other three bytes of the magic are free. "KeltaXXX" differs at
    // the fifth letter and "Xelto   " at the first.
    const Case axCases[] = {{"KELTOxyz", true}, {"kelto\x01\x02\x03", true}, {"KeltaXXX", false}, {"Xelto   ", false}};
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szMagic);
        std::vector<u8> aucBuffer = ChunkFileBuilder(xCase.szMagic).End().Bytes();
        Kelto_ExternalSaveBlock xBlock(aucBuffer.data(), (s32)aucBuffer.size(), (s32)aucBuffer.size());
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_LoadAndSave::Load(&xBlock, false), xCase.bValid);
        EXPECT_EQ(xReports.Has("Not a valid Kelto file."), !xCase.bValid);
    }
    // The word matches, but five bytes are fewer than the eight of a full magic. The load asks for
    // a reset, and the count of 0 shows that it was refused before that.
    std::vector<u8> aucShort = {'K', 'e', 'l', 't', 'o'};
    Kelto_ExternalSaveBlock xShort(aucShort.data(), 5, 5);
    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(Kelto_LoadAndSave::Load(&xShort, true));
    EXPECT_EQ(g_iResets, 0);
}

TEST_F(LoadAndSaveTest, SurveyChoosesTheSmallestSettingsAndTheirBlocksLoad)
{
    g_uPayloadSize = 200;
    Kelto_CompressedSaveBlock xBlock(64 * 1024, true);
    Kelto_TestAssertCapture xReports;
    Kelto_LoadAndSave::SurveyCompression(&xBlock);
    // With a small state the window and memory level dominate: 2^10 + c + 2^10 bytes.
    EXPECT_EQ(Kelto_CompressedSaveBlock::GetWindowBits(), 8u);
    EXPECT_EQ(Kelto_CompressedSaveBlock::GetMemLevel(), 1u);
    // Closing the logs first makes sure the survey's text is in the file before it is read.
    Kelto_LogFile_CloseAll();
    std::ifstream xFile(std::string(Kelto_LogFile_GetDirectory()) + "/debugger_output.txt", std::ios::binary);
    std::stringstream xText;
    xText << xFile.rdbuf();
    EXPECT_NE(xText.str().find("Best result - mem level 1, window bits 8, total mem used 2Kb"), std::string::npos);
    EXPECT_NE(xText.str().find("Mem\tWindow\tCompressed size\tTotal mem usage"), std::string::npos);

    // A block deflated with window bits 8 is read back.
    xBlock.Reset(true);
    // The survey leaves its choice in the static settings, so this save is deflated with window
    // bits 8 and memory level 1.
    ASSERT_TRUE(Kelto_LoadAndSave::Save(&xBlock));
    g_axSeen.clear();
    EXPECT_TRUE(Kelto_LoadAndSave::Load(&xBlock, true));
    EXPECT_EQ(CodesSeen(), (std::vector<std::string>{"cpnf", "DYMG", "SMXG", "ATIG", "rwrd"}));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
}

TEST_F(LoadAndSaveTest, SurveyIgnoresSettingsWhoseSaveDidNotFit)
{
    // No setting squeezes these chunks into 64 bytes, so there is no best result, and the settings
    // from before the survey must be in force afterwards.
    g_uPayloadSize = 4000;
    Kelto_CompressedSaveBlock xBlock(64, true);
    Kelto_TestAssertCapture xReports;
    Kelto_LoadAndSave::SurveyCompression(&xBlock);
    EXPECT_TRUE(xReports.Has("no settings could save the level state")) << xReports.Text();
    EXPECT_EQ(Kelto_CompressedSaveBlock::GetWindowBits(), 10u);
    EXPECT_EQ(Kelto_CompressedSaveBlock::GetMemLevel(), 4u);
}

TEST_F(LoadAndSaveTest, OnlyInGameStateCodesTakeReadersAndWriters)
{
    Kelto_TestAssertCapture xReports;
    // A refused code returns null and installs nothing, so this test leaves no handler for
    // TearDown to restore.
    EXPECT_EQ(Kelto_LoadAndSave::SetSaveChunkReader(Code("ENTI"), &Reader<16, 0, true>), nullptr);
    EXPECT_TRUE(xReports.Has("'ENTI' is not an in-game state chunk"));
    xReports.Clear();
    EXPECT_EQ(Kelto_LoadAndSave::SetSaveChunkWriter(Code("BLUE"), &WriteProfile), nullptr);
    EXPECT_TRUE(xReports.Has("'BLUE' is not an in-game state chunk"));
}

} // namespace
