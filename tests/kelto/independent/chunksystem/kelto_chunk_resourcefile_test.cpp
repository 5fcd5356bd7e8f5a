/*
 * Writes small chunk files into a scratch folder, loads them through Kelto_Chunk_LoadFile and
 * judges the outcome by two records: the reports captured during the load and the markers that
 * BLUE chunks leave in g_asMarkers. The fixture installs RecordMarker as the BLUE reader, so an
 * entry shows that a file was opened, under which spelling, and in what order nested loads ran. A
 * marker placed after the chunk under test also shows that the loader found the next chunk. The
 * last test needs no files and drives the module index conversion, whose state carries over from
 * call to call.
 */
#include "kelto/independent/chunksystem/kelto_chunk_resourcefile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_localisedtext.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{

// The language whose localised files end in ".fr", as the expected names a.fr and x.fr show.
const u32 uFRENCH = 1;

// Each marker chunk read: its marker and the name the file was opened under.
std::vector<std::string> g_asMarkers;

// Consumes exactly four bytes, so a BLUE body has to be the single u32 that Marker builds. It
// returns true for every marker.
bool RecordMarker(u32*, Kelto_Chunk_Stream& rxStream)
{
    u32 uMarker = 0;
    rxStream >> uMarker;
    // Marker 5 read from x.fr gives "5 ", then the folder, then "\x.fr". Entries are compared as
    // plain strings, so the tests also pin the case and the separators of the name.
    g_asMarkers.push_back(std::to_string(uMarker) + " " + Kelto_FileAccess::GetFileName(rxStream.GetFileHandle()));
    return true;
}

std::vector<u8> Marker(u32 uMarker)
{
    return Kelto_TestBytes().U32(uMarker).Get();
}

// A resource-file chunk: its type, subtype and data size in the header, then the name and data.
ChunkFileBuilder& ResourceFile(ChunkFileBuilder& rxFile, u32 uType, const std::string& sName, u32 uFlags = 0,
                               const std::vector<u8>& aucData = {}, s32 iDataSize = -1)
{
    // A negative iDataSize writes the true length. Any other value goes into the header as given,
    // so 13 with 12 bytes of data makes a chunk that claims more than it holds.
    const u32 uDataSize = iDataSize < 0 ? (u32)aucData.size() : (u32)iDataSize;
    return rxFile.Chunk("RSCF", Kelto_TestBytes().U32(uType).U32(7).U32(uDataSize).Get(),
                        Kelto_TestBytes().String(sName.c_str()).Bytes(aucData).Get(), 0, uFlags);
}

// The BLUE reader and the current language outlive a test, so both are saved before a test and put
// back after it.
class ResourceFileChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        Kelto_Texture_Management::Initialise();
        // The previous reader is kept because other code in the same process may load BLUE chunks
        // after this test.
        m_pfnOldReader = Kelto_Chunk_SetStreamReader(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), &RecordMarker);
        g_asMarkers.clear();
        m_uOldLanguage = Kelto_LocalisedText::GetCurrentLanguage();
        std::filesystem::create_directories(m_xFolder.PathOf("levels"));
        std::filesystem::create_directories(m_xFolder.PathOf("data"));
    }
    void TearDown() override
    {
        Kelto_LocalisedText::SetCurrentLanguage(m_uOldLanguage);
        Kelto_Chunk_SetStreamReader(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), m_pfnOldReader);
        // The loading thread is stopped first, so that it is not running while the texture and
        // file systems go down in the reverse order of SetUp.
        Kelto_Texture_Streaming_System::StopLoadingThread();
        Kelto_Texture_Management::Shutdown();
        Kelto_FileAccess::Shutdown();
    }
    // Ends the builder and writes its bytes, so all chunks must have been added by then. The
    // returned path, with '/' before the file name, is what most tests hand to the loader.
    std::string Write(const std::string& sName, ChunkFileBuilder& rxFile) { return m_xFolder.Write(sName, rxFile.End().Bytes()); }
    // The scratch folder's path with every letter's case flipped and '/' written as '\'.
    std::string OtherSpelling(const std::string& sPath) const
    {
        std::string s = sPath;
        // "levels/b" becomes "LEVELS\B". Characters without a case, such as digits, stay as they
        // are.
        for (char& c : s)
            c = c == '/' ? '\\' : std::isupper((unsigned char)c) ? (char)std::tolower(c) : (char)std::toupper(c);
        return s;
    }

    ScratchFolder m_xFolder;
    Kelto_Chunk_StreamReader m_pfnOldReader = nullptr;
    u32 m_uOldLanguage = 0;
};

} // namespace

// A level's information chunk loads its localised companion, which does not load itself again.
TEST_F(ResourceFileChunkTest, FileInformationLoadsTheLocalisedCompanion)
{
    Kelto_LocalisedText::SetCurrentLanguage(uFRENCH);
    // The level is written with '/' but opened with '\', so the marker has to show the spelling
    // given to the loader.
    const std::string sLevel = m_xFolder.PathOf("levels") + "\\a.klt";
    ChunkFileBuilder xLevel;
    // The last argument, 1, is the flag that asks for the companion. FNFO comes before BLUE, so a
    // companion is loaded before the level's own marker is read.
    Write("levels/a.klt", xLevel.Chunk("FNFO", {}, Marker(0), 0, 1).Chunk("BLUE", {}, Marker(1)));
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(Kelto_Chunk_LoadFile(sLevel.c_str()));
        // With no a.fr on disk the load still succeeds. The failed attempt appears in the debug
        // output and does not count as an assert.
        EXPECT_EQ(g_asMarkers, std::vector<std::string>{"1 " + sLevel});
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        const std::string sMissing = m_xFolder.PathOf("levels") + "\\a.fr";
        // The loader's line for loads.txt, also written to the debug output.
        EXPECT_TRUE(xReports.Has("failed to load " + sMissing)) << xReports.DebugOutput();
    }

    g_asMarkers.clear();
    ChunkFileBuilder xCompanion;
    // The companion carries a flagged FNFO of its own. If that were followed, a.fr would be asked
    // for again, giving a second marker 2 or a report, and the checks below allow neither.
    Write("levels/a.fr", xCompanion.Chunk("FNFO", {}, Kelto_TestBytes().U32(0).U32(0).Get(), 1, 1).Chunk("BLUE", {}, Marker(2)));
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Kelto_Chunk_LoadFile(sLevel.c_str()));
    EXPECT_EQ(g_asMarkers, (std::vector<std::string>{"2 " + m_xFolder.PathOf("levels") + "\\a.fr", "1 " + sLevel}));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
}

// Version 1 reads 8 body bytes and version 0 reads 4 (more is left over, and reported);
// without the flag, or without an extension, nothing is loaded; a path the companion's name
// cannot hold loads nothing.
TEST_F(ResourceFileChunkTest, FileInformationBodiesAndPathsThatNameNoCompanion)
{
    Kelto_LocalisedText::SetCurrentLanguage(uFRENCH);
    struct Case
    {
        const char* szName;
        std::string sFile;
        u32 uVersion;
        u32 uFlags;
        u32 uBodyBytes;
        // Null means that the case must load without any report.
        const char* szReport;
    };
    // The parts come to 262 characters with their separators, before the scratch folder's path and
    // "/a.klt" are added. They are split because file systems commonly limit a single name to 255.
    const std::string sLongFolder = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(60, 'f');
    std::filesystem::create_directories(m_xFolder.PathOf(sLongFolder));
    // The first four cases leave the flag at 0 and vary the version and body size. The last two
    // set it, so there the path alone stops the companion.
    const Case axCases[] = {
        {"version 1, 8 bytes", "levels/v1.klt", 1, 0, 8, nullptr},
        {"version 0, 4 bytes", "levels/v0.klt", 0, 0, 4, nullptr},
        {"version 0, 8 bytes", "levels/v0long.klt", 0, 0, 8, "didn't read 4 bytes of chunk"},
        {"version 2", "levels/v2.klt", 2, 0, 8, "Unknown chunk version"},
        {"no extension", "levels/plain", 0, 1, 4, nullptr},
        {"path too long", sLongFolder + "/a.klt", 0, 1, 4, "is too long to name its localised file; none is loaded"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        g_asMarkers.clear();
        ChunkFileBuilder xFile;
        const std::string sPath =
            Write(c.sFile, xFile.Chunk("FNFO", {}, CountingBytes(c.uBodyBytes, 0), c.uVersion, c.uFlags).Chunk("BLUE", {}, Marker(3)));
        Kelto_TestAssertCapture xReports;
        // Even the cases that raise a report return true, so a refused information chunk does not
        // fail the load.
        EXPECT_TRUE(Kelto_Chunk_LoadFile(sPath.c_str()));
        // Only the file's own marker: nothing nested was loaded, or even tried, and the body
        // ended where it should.
        EXPECT_EQ(g_asMarkers.size(), 1u);
        EXPECT_FALSE(xReports.Has("failed to load")) << xReports.DebugOutput();
        if (c.szReport)
        {
            EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
            EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        }
        else
            EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
}

// The resource types read here, the ones refused (their data skipped without a message), and
// the texture's checks.
TEST_F(ResourceFileChunkTest, ResourceTypes)
{
    struct Case
    {
        const char* szName;
        // 100 is a value of this test alone: it picks an RSFL chunk in place of a resource-file
        // chunk, and the case's name and data then go unused.
        u32 uType;
        std::string sResource;
        std::vector<u8> aucData;
        // Passed on to ResourceFile, where -1 means the true size of aucData.
        s32 iDataSize;
        const char* szReport;
    };
    // Two leading spaces before a texture name raise no report. " textures" is refused because
    // nothing follows the prefix. In the case with 13, the header asks for one byte more than the
    // 12 that follow the name.
    const Case axCases[] = {
        {"platform", 0, "res", CountingBytes(8, 0), -1, nullptr},
        {"unused", 1, "res", CountingBytes(8, 0), -1, nullptr},
        {"sound", 3, "res", CountingBytes(8, 0), -1, nullptr},
        {"sound properties", 4, "res", CountingBytes(8, 0), -1, "Sound properties chunks are obsolete"},
        {"sound mapping", 5, "res", CountingBytes(8, 0), -1, "Sound mapping chunks are obsolete"},
        {"unknown", 7, "res", CountingBytes(8, 0), -1, "Unknown Resource Type"},
        {"texture", 2, "  textures\\rock.tga", CountingBytes(12, 0), -1, nullptr},
        {"texture of 0 size", 2, "textures\\rock.tga", {}, -1, "Resource file texture textures\\rock.tga is of 0 size."},
        {"texture name within its prefix", 2, " textures", CountingBytes(12, 0), -1,
         "Failed to add texture \" textures\" from resource-file."},
        {"texture data beyond the chunk", 2, "textures\\rock.tga", CountingBytes(12, 0), 13,
         "Resource file texture textures\\rock.tga: 13 bytes of data do not fit the 12 bytes left of the chunk"},
        {"file list", 100, "", CountingBytes(8, 0), -1, nullptr},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        g_asMarkers.clear();
        ChunkFileBuilder xFile;
        if (c.uType == 100)
            xFile.Chunk("RSFL", Marker(0), CountingBytes(10, 0));
        else
            ResourceFile(xFile, c.uType, c.sResource, 0, c.aucData, c.iDataSize);
        // Each case writes the same file name again, so the load has to follow the write within
        // the round.
        const std::string sPath = Write("levels/types.klt", xFile.Chunk("BLUE", {}, Marker(4)));
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(Kelto_Chunk_LoadFile(sPath.c_str()));
        // Holds for refused types too: whatever became of the resource, the loader must reach the
        // BLUE chunk behind it.
        EXPECT_EQ(g_asMarkers.size(), 1u);
        if (c.szReport)
        {
            EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
            EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        }
        else
            EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
}

// Texture data registers the name after its prefix; an unloaded texture joins the current group
// with the data's size and its subtype in its flags; a loaded one's data is skipped.
TEST_F(ResourceFileChunkTest, TextureDataJoinsTheCurrentGroupOnce)
{
    // Set before the load, because the texture joins the group that is current when its chunk is
    // read.
    Kelto_Texture_Management::SetCurrentGroup(KELTO_TEXTURE_RESETTABLE_GROUP01);
    ChunkFileBuilder xFile;
    // The two chunks share a name but differ in subtype (0x40 and 0) and size (12 and 8), so the
    // values checked below tell which of them took effect.
    xFile.Chunk("RSCF", Kelto_TestBytes().U32(2).U32(0x40).U32(12).Get(),
                Kelto_TestBytes().String("textures\\rock.tga").Bytes(CountingBytes(12, 0)).Get());
    xFile.Chunk("RSCF", Kelto_TestBytes().U32(2).U32(0).U32(8).Get(),
                Kelto_TestBytes().String("textures\\rock.tga").Bytes(CountingBytes(8, 0)).Get());
    const std::string sPath = Write("levels/textures.klt", xFile.Chunk("BLUE", {}, Marker(4)));
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Kelto_Chunk_LoadFile(sPath.c_str()));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    // The marker after both chunks was read: each chunk's data was consumed.
    EXPECT_EQ(g_asMarkers.size(), 1u);
    // "textures\rock.tga" is found as "rock.dds": the folder prefix is gone and the extension
    // replaced.
    const s32 iTexture = Kelto_TextureManager::FindTextureByName("rock.dds");
    // Stops the test here on failure, since the queries below need a valid index.
    ASSERT_NE(iTexture, KELTO_TEXTURE_NONE);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureState(iTexture), KELTO_TEXTURE_RESETTABLE_GROUP01);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureSize(iTexture), 12u);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureFlags(iTexture), 0x40u);
    Kelto_Texture_Management::SetCurrentGroup(KELTO_TEXTURE_RESETTABLE_GROUP_DEFAULT);
}

// A data file named by a resource-file chunk loads at once, localised when flagged, under the
// loading file's own spelling of its folder.
TEST_F(ResourceFileChunkTest, DataFileReferencesLoadNested)
{
    Kelto_LocalisedText::SetCurrentLanguage(uFRENCH);
    ChunkFileBuilder xLocalised;
    Write("data/x.fr", xLocalised.Chunk("BLUE", {}, Marker(5)));
    ChunkFileBuilder xNested;
    Write("levels/b.klt", xNested.Chunk("BLUE", {}, Marker(6)));
    const std::string sLevels = m_xFolder.PathOf("levels");
    ChunkFileBuilder xLevel;
    // The flag adds ".fr" to the name, so "x" opens x.fr. In a level's companion the extension is
    // replaced instead, a.klt giving a.fr.
    ResourceFile(xLevel, 6, m_xFolder.PathOf("data") + "\\x", 1);
    // The folder differs from the loading file's path in case and separators, yet marker 6 must
    // show it as sLevels with '/'.
    ResourceFile(xLevel, 6, OtherSpelling(sLevels) + "\\b.klt");
    // Names the copy cannot hold: 200 characters, and 198 that ".fr" would take past 199.
    ResourceFile(xLevel, 6, std::string(200, 'n'));
    ResourceFile(xLevel, 6, std::string(198, 'm'), 1);
    const std::string sLevel = Write("levels/a.klt", xLevel.Chunk("BLUE", {}, Marker(7)));

    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Kelto_Chunk_LoadFile(sLevel.c_str()));
    // Each nested file is read when its chunk is met, so the level's marker 7 comes last. x.fr
    // lies outside the level's folder and keeps the '\' its chunk gave it.
    EXPECT_EQ(g_asMarkers, (std::vector<std::string>{"5 " + m_xFolder.PathOf("data") + "\\x.fr",
                                                     "6 " + sLevels + "/b.klt", "7 " + sLevel}));
    EXPECT_TRUE(xReports.Has("Resource file: the data file name nnnn")) << xReports.Text();
    EXPECT_TRUE(xReports.Has("Resource file: the localised name of data file mmmm")) << xReports.Text();
    EXPECT_EQ(xReports.Count(), 2u) << xReports.Text();
    // The two overlong names are refused before any attempt to open a file.
    EXPECT_FALSE(xReports.Has("failed to load")) << xReports.DebugOutput();
}

// Files naming themselves or each other are read once each; each cycle is reported once and the
// rest of every file still loads.
TEST_F(ResourceFileChunkTest, NestedLoadsNeverCycle)
{
    const std::string sSelf = m_xFolder.PathOf("levels/self.klt");
    const std::string sFirst = m_xFolder.PathOf("levels/first.klt");
    const std::string sSecond = m_xFolder.PathOf("levels/second.klt");
    ChunkFileBuilder xSelf;
    // Named through another spelling of the same path.
    ResourceFile(xSelf, 6, m_xFolder.PathOf("levels/./../levels//SELF.klt"));
    Write("levels/self.klt", xSelf.Chunk("BLUE", {}, Marker(8)));
    ChunkFileBuilder xFirst;
    ResourceFile(xFirst, 6, sSecond);
    Write("levels/first.klt", xFirst.Chunk("BLUE", {}, Marker(9)));
    ChunkFileBuilder xSecond;
    ResourceFile(xSecond, 6, sFirst);
    Write("levels/second.klt", xSecond.Chunk("BLUE", {}, Marker(10)));
    ChunkFileBuilder xLevel;
    ResourceFile(xLevel, 6, sSelf);
    ResourceFile(xLevel, 6, sFirst);
    const std::string sLevel = Write("levels/a.klt", xLevel.Chunk("BLUE", {}, Marker(11)));

    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Kelto_Chunk_LoadFile(sLevel.c_str()));
    // first.klt opens second.klt, whose reference back to first.klt is refused. second.klt then
    // reads its marker 10, and after that first.klt goes on to its 9.
    EXPECT_EQ(g_asMarkers, (std::vector<std::string>{"8 " + sSelf, "10 " + sSecond, "9 " + sFirst, "11 " + sLevel}));
    // One refusal comes from self.klt and one from the pair.
    EXPECT_EQ(xReports.Count("refused: that file is already being loaded"), 2u) << xReports.Text();
    EXPECT_EQ(xReports.Count(), 2u) << xReports.Text();
    // -1 is the depth with no load in progress, so the refused loads left the count balanced.
    EXPECT_EQ(Kelto_Chunk_GetLoadDepth(), -1);

    // Loading the same file again afterwards is no cycle.
    g_asMarkers.clear();
    EXPECT_TRUE(Kelto_Chunk_LoadFile(sSecond.c_str()));
    // Starting from the other end of the pair turns the order round: first.klt is now the nested
    // file and finishes first.
    EXPECT_EQ(g_asMarkers, (std::vector<std::string>{"9 " + sFirst, "10 " + sSecond}));
}

TEST_F(ResourceFileChunkTest, ModuleIndexConversion)
{
    {
        Kelto_TestAssertCapture xReports;
        // Without a table the two counts must be equal. After a mismatch each conversion gives -1
        // without a further report, and after a match index 2 comes back unchanged.
        EXPECT_FALSE(Kelto_Chunk_ModuleLinking::CheckModuleCount(3, 4));
        EXPECT_TRUE(xReports.Has("Unexpected number of modules")) << xReports.Text();
        EXPECT_EQ(Kelto_Chunk_ModuleLinking::ConvertModuleIndex(2), -1);
        EXPECT_TRUE(Kelto_Chunk_ModuleLinking::CheckModuleCount(4, 4));
        EXPECT_EQ(Kelto_Chunk_ModuleLinking::ConvertModuleIndex(2), 2);
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
    }

    // Maps 0 to 2, 1 to 0 and 2 to 1.
    const s32 aiTable[3] = {2, 0, 1};
    Kelto_Chunk_ModuleLinking::SetConversionTable(aiTable, 3);
    struct Case
    {
        s32 iIndex;
        s32 iConverted;
        const char* szReport;
    };
    // With a table set, the first count is held against the table's 3 entries, and the differing
    // 99 does not make the check fail.
    EXPECT_TRUE(Kelto_Chunk_ModuleLinking::CheckModuleCount(3, 99));
    // Index 3 is one past the table, so it is reported and gives -1. 0x10000 is also past the end
    // but comes back unchanged and without a report.
    const Case axCases[] = {{0, 2, nullptr}, {2, 1, nullptr}, {3, -1, "Module index out of range"}, {0x10000, 0x10000, nullptr}};
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xCase;
        EXPECT_EQ(Kelto_Chunk_ModuleLinking::ConvertModuleIndex(c.iIndex), c.iConverted) << c.iIndex;
        EXPECT_EQ(xCase.Count(), c.szReport ? 1u : 0u) << xCase.Text();
    }
    Kelto_TestAssertCapture xInvalid;
    // The counts agree with each other but not with the table's 3 entries. The failed check also
    // makes index 0, which converted before, give -1.
    EXPECT_FALSE(Kelto_Chunk_ModuleLinking::CheckModuleCount(4, 4));
    EXPECT_TRUE(xInvalid.Has("Module index conversion data not valid.")) << xInvalid.Text();
    EXPECT_EQ(Kelto_Chunk_ModuleLinking::ConvertModuleIndex(0), -1);
    // Removes the table and then passes a matching check, in that order, so the failed state does
    // not carry over into later tests.
    Kelto_Chunk_ModuleLinking::SetConversionTable(nullptr, 0);
    Kelto_Chunk_ModuleLinking::CheckModuleCount(1, 1);
}
