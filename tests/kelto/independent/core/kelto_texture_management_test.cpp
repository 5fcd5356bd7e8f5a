/*
 * Checks the texture table of Kelto_Texture_Management: how names map to indices, how indices are
 * freed and reused, and how groups decide which textures a reset destroys. The first fixture works
 * on the table alone, from one thread, with helpers that register names and give them a group. The
 * second has the asynchronous loader insert names from chunk files while the main thread looks
 * them up. All tests share static state, so each fixture initialises the systems before a test and
 * shuts them down after it. Initialising the table also starts the streaming thread, which must be
 * stopped before the table goes.
 */
#include "kelto/independent/core/kelto_texture_management.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

namespace
{
// Gives each test an empty table, so the first name loaded gets index 0 and the tests can expect
// exact indices and counts.
class TextureManagementTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_Texture_Management::Initialise(); }
    void TearDown() override
    {
        // Stopped ahead of the table's shutdown, so that the streaming thread is not running while
        // the table is taken down.
        Kelto_Texture_Streaming_System::StopLoadingThread();
        Kelto_Texture_Management::Shutdown();
    }
    // Loads into whatever group is current. As that changes no group, nothing is flushed and a new
    // texture still counts as new afterwards. The new-texture answer is copied out when the caller
    // passes a pointer for it.
    static s32 Load(const char* szName, bool* pbIsNew = nullptr)
    {
        bool bIsNew = false;
        const s32 iIndex = Kelto_Texture_Management::LoadTexture(szName, Kelto_Texture_Management::GetCurrentGroup(), bIsNew);
        if (pbIsNew)
            *pbIsNew = bIsNew;
        return iIndex;
    }
    // Registers the name and gives it data in the group, as a resource file does.
    static s32 LoadInGroup(const char* szName, s32 iGroup)
    {
        // Registering a name leaves its state at not loaded. SetTextureLoadedInCurrentGroup then
        // makes the current group the texture's state, so the wanted group is made current around
        // that call and the old one put back for later loads.
        const s32 iIndex = Load(szName);
        const s32 iOld = Kelto_Texture_Management::GetCurrentGroup();
        Kelto_Texture_Management::SetCurrentGroup(iGroup);
        Kelto_Texture_Management::SetTextureLoadedInCurrentGroup(iIndex);
        Kelto_Texture_Management::SetCurrentGroup(iOld);
        return iIndex;
    }
};

TEST_F(TextureManagementTest, SpellingsOfOneNameAreOneTexture)
{
    Kelto_TestAssertCapture xAsserts;
    // The stored name mixes case, has a backslash and ends in .DDS. The cases below each differ
    // from it in case, extension or slash and must still come back as index 0.
    const s32 iFirst = Load("Textures\\Rock.DDS");
    ASSERT_EQ(iFirst, 0);
    struct Case
    {
        const char* szName;
        bool bReportsSlash;
    };
    const Case axCases[] = {
        {"textures\\rock.tga", false},
        {"TEXTURES\\ROCK", false},
        {"textures/rock.dds", true},
    };
    for (const Case& c : axCases)
    {
        // Cleared for each spelling, so that a slash report from one case cannot count for the
        // next.
        xAsserts.Clear();
        // Starts as true, so the false expected below must have been written by the call.
        bool bIsNew = true;
        EXPECT_EQ(Load(c.szName, &bIsNew), iFirst) << c.szName;
        EXPECT_FALSE(bIsNew) << c.szName;
        EXPECT_EQ(xAsserts.Has("Textures must not contain '/' in them"), c.bReportsSlash) << c.szName;
    }
    // The first spelling is kept.
    EXPECT_STREQ(Kelto_Texture_Management::GetTextureName(iFirst), "Textures\\Rock.DDS");
    EXPECT_EQ(Kelto_Texture_Management::GetTextureCount(), 1);
    EXPECT_EQ(Kelto_TextureManager::FindTextureByName("textures/rock.png"), iFirst);
    // The stored hash equals that of the lower-case name without its extension, which is why the
    // spellings above meet in one entry.
    EXPECT_EQ(Kelto_Texture_Management::GetTextureNameHash(iFirst), Kelto_GetHashID_NoExtension("textures\\rock"));
    // Index 5 has no texture and gives a null name, and a hash of 0 finds nothing, so callers have
    // to test for both answers.
    EXPECT_EQ(Kelto_Texture_Management::GetTextureName(5), nullptr);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureIndex(0), KELTO_TEXTURE_NONE);
}

TEST_F(TextureManagementTest, AnEmptyNameGivesNoneAtOnce)
{
    // Returned before anything else: the new-texture answer is left as it was. A name that is
    // only an extension could never be found again by its name.
    bool bIsNew = true;
    // ".tga" and "." have nothing left once the extension is taken off, so they are refused like
    // the empty string.
    for (const char* szName : {"", ".tga", "."})
    {
        EXPECT_EQ(Kelto_Texture_Management::LoadTexture(szName, 3, bIsNew), KELTO_TEXTURE_NONE) << szName;
        EXPECT_EQ(Kelto_TextureManager::FindTextureByName(szName), KELTO_TEXTURE_NONE) << szName;
    }
    EXPECT_EQ(Kelto_Texture_Management::LoadTexture(nullptr, 3, bIsNew), KELTO_TEXTURE_NONE);
    // Still true after four refused calls, the null name included: none of them wrote to it.
    EXPECT_TRUE(bIsNew);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureCount(), 0);
    EXPECT_FALSE(Kelto_Texture_Management::HasNewTextures());
}

TEST_F(TextureManagementTest, TheTableHolds2048AndReusesTheLastFreedIndexFirst)
{
    // Indices are handed out in rising order from an empty table, so name t<i> lands at index i,
    // up to 2047.
    for (int i = 0; i < KELTO_TEXTURE_MAX_TEXTURES; ++i)
        ASSERT_EQ(Load(("t" + std::to_string(i) + ".dds").c_str()), i);
    Kelto_TestAssertCapture xAsserts;
    bool bIsNew = false;
    // The flag is true even though the load fails: the name was not in the table, and that answer
    // is given whether or not an index is left for it.
    EXPECT_EQ(Load("one_too_many.dds", &bIsNew), KELTO_TEXTURE_NONE);
    EXPECT_TRUE(bIsNew);
    EXPECT_TRUE(xAsserts.Has("Too many textures loaded. 2048 maximum.")) << xAsserts.Text();
    // Freed indices come back last in, first out. After freeing 100 and then 7, the next two names
    // get 7 and then 100, and a third finds the table full again.
    Kelto_Texture_Management::DestroyTexture(100);
    Kelto_Texture_Management::DestroyTexture(7);
    EXPECT_EQ(Kelto_TextureManager::FindTextureByName("t7.dds"), KELTO_TEXTURE_NONE);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureState(7), KELTO_TEXTURE_UNUSED);
    EXPECT_EQ(Load("late_a.dds"), 7);
    EXPECT_EQ(Load("late_b.dds"), 100);
    EXPECT_EQ(Load("late_c.dds"), KELTO_TEXTURE_NONE);
}

TEST_F(TextureManagementTest, ResetsDestroyTheirGroupsOnly)
{
    // The spare takes index 0 and gives it back, so named_only.dds, loaded next, gets that index
    // again.
    const s32 iUnused = Load("spare.dds");
    Kelto_Texture_Management::DestroyTexture(iUnused);
    const s32 iNotLoaded = Load("named_only.dds");
    // Slot 0 stays unset so that a group's number is also its place in the array.
    s32 aiGroups[8];
    for (s32 g = 1; g <= 7; ++g)
        aiGroups[g] = LoadInGroup(("group" + std::to_string(g) + ".dds").c_str(), g);
    // This group has the number 5, so of states 1 to 7 the texture in state 5 alone becomes
    // unused. The texture that has just a name belongs to no group and keeps its state.
    Kelto_Texture_Management::ResetGroup(KELTO_TEXTURE_RESETTABLE_GROUP01);
    for (s32 g = 1; g <= 7; ++g)
        EXPECT_EQ(Kelto_Texture_Management::GetTextureState(aiGroups[g]), g == 5 ? KELTO_TEXTURE_UNUSED : g) << g;
    EXPECT_EQ(Kelto_Texture_Management::GetTextureState(iNotLoaded), KELTO_TEXTURE_NOT_LOADED);
    // Destroys groups 2 to 7 and also the texture that was named but never loaded. Group 1, the
    // permanent one, keeps its state, its index and its name, which leaves a count of 1.
    Kelto_Texture_Management::ResetAll();
    EXPECT_EQ(Kelto_Texture_Management::GetTextureState(aiGroups[1]), KELTO_TEXTURE_LOADED_PERMANENT);
    EXPECT_EQ(Kelto_TextureManager::FindTextureByName("group1.dds"), aiGroups[1]);
    for (s32 g = 2; g <= 7; ++g)
        EXPECT_EQ(Kelto_TextureManager::FindTextureByName(("group" + std::to_string(g) + ".dds").c_str()),
                  KELTO_TEXTURE_NONE)
            << g;
    EXPECT_EQ(Kelto_TextureManager::FindTextureByName("named_only.dds"), KELTO_TEXTURE_NONE);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureCount(), 1);
}

TEST_F(TextureManagementTest, ChangingTheGroupFlushesNewTexturesOnce)
{
    // The load runs in the group that is already current, so a.dds stays new until the group
    // changes or a flush is asked for.
    Load("a.dds");
    EXPECT_TRUE(Kelto_Texture_Management::HasNewTextures());
    // The same group flushes nothing.
    Kelto_Texture_Management::SetCurrentGroup(KELTO_TEXTURE_RESETTABLE_GROUP_DEFAULT);
    EXPECT_TRUE(Kelto_Texture_Management::HasNewTextures());
    Kelto_Texture_Management::SetCurrentGroup(KELTO_TEXTURE_RESETTABLE_GROUP02);
    EXPECT_FALSE(Kelto_Texture_Management::HasNewTextures());
    EXPECT_EQ(Kelto_Texture_Management::GetCurrentGroup(), KELTO_TEXTURE_RESETTABLE_GROUP02);
    // LoadTexture's group is current only during the call: going back to the caller's group
    // hands the new texture over.
    bool bIsNew = false;
    // The call switches from group 02 to 03 and back again. The texture is added between the two
    // switches, so the second one flushes it.
    Kelto_Texture_Management::LoadTexture("b.dds", KELTO_TEXTURE_RESETTABLE_GROUP03, bIsNew);
    EXPECT_TRUE(bIsNew);
    EXPECT_FALSE(Kelto_Texture_Management::HasNewTextures());
    EXPECT_EQ(Kelto_Texture_Management::GetCurrentGroup(), KELTO_TEXTURE_RESETTABLE_GROUP02);
    // In the current group it stays new until a flush.
    Kelto_Texture_Management::LoadTexture("c.dds", KELTO_TEXTURE_RESETTABLE_GROUP02, bIsNew);
    EXPECT_TRUE(Kelto_Texture_Management::HasNewTextures());
    Kelto_Texture_Management::FlushNewTextures();
    EXPECT_FALSE(Kelto_Texture_Management::HasNewTextures());
}

TEST_F(TextureManagementTest, TheConversionListAnswersNoneOutsideItself)
{
    Kelto_TestAssertCapture xAsserts;
    // No list size has been set yet, so even index 0 has nothing to convert to, and the report
    // names the missing list.
    EXPECT_EQ(Kelto_Texture_Management::ConvertIndex(0), KELTO_TEXTURE_NONE);
    EXPECT_TRUE(xAsserts.Has("ConversionList")) << xAsserts.Text();
    // Makes original indices 0 and 1 valid. They are positions in the list, while the values
    // stored there are indices into the texture table.
    Kelto_Texture_Management::SetConversionListSize(2);
    const s32 iA = Kelto_Texture_Management::LoadTextureWithConversion("a.dds", 0, 3);
    const s32 iB = Kelto_Texture_Management::LoadTextureWithConversion("b.dds", 1, 3);
    xAsserts.Clear();
    // Original index 2 is one past the list, so no conversion is recorded. The texture is loaded
    // all the same, and the 2 returned is its table index, the next one after a.dds and b.dds.
    EXPECT_EQ(Kelto_Texture_Management::LoadTextureWithConversion("c.dds", 2, 3), 2);
    EXPECT_TRUE(xAsserts.Has("Invalid original index.")) << xAsserts.Text();
    EXPECT_EQ(Kelto_Texture_Management::ConvertIndex(0), iA);
    EXPECT_EQ(Kelto_Texture_Management::ConvertIndex(1), iB);
    struct Case
    {
        s32 iOriginal;
    };
    // Covers the first index past the end, a negative one and one far outside.
    for (const Case& c : {Case{2}, Case{-1}, Case{1000}})
    {
        xAsserts.Clear();
        EXPECT_EQ(Kelto_Texture_Management::ConvertIndex(c.iOriginal), KELTO_TEXTURE_NONE) << c.iOriginal;
        EXPECT_TRUE(xAsserts.Has("Invalid texture index passed for conversion.")) << c.iOriginal;
    }
    // No texture takes no flags and reports nothing; a bad index reports.
    xAsserts.Clear();
    // ConvertIndex(0) gives the index of a.dds, so these flags must be found on iA. The call after
    // it, with no texture, must leave them at 0x10.
    Kelto_Texture_Management::SetTextureFlags(Kelto_Texture_Management::ConvertIndex(0), 0x10u);
    Kelto_Texture_Management::SetTextureFlags(KELTO_TEXTURE_NONE, 0x20u);
    EXPECT_EQ(Kelto_Texture_Management::GetTextureFlags(iA), 0x10u);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    // 2048 is the first index past the table, whose last one is 2047.
    Kelto_Texture_Management::SetTextureFlags(2048, 1u);
    EXPECT_TRUE(xAsserts.Has("Invalid parameter passed to Kelto_Texture_Management::SetTextureFlags()."));
    // A level reset drops the list.
    Kelto_Texture_Management::ResetAll();
    xAsserts.Clear();
    EXPECT_EQ(Kelto_Texture_Management::ConvertIndex(0), KELTO_TEXTURE_NONE);
    EXPECT_TRUE(xAsserts.Has("ConversionList"));
}

TEST_F(TextureManagementTest, ReportsListTheGroupsTextures)
{
    // The state of a loaded texture is its group number, so group 5 lists menu.dds.
    LoadInGroup("menu.dds", 5);
    Kelto_String xList;
    Kelto_Texture_Management::ListGroupTextures(5, xList);
    // Appends to the same string without clearing it. Group 6 is empty and still writes a line,
    // with None in place of a name.
    Kelto_Texture_Management::ListGroupTextures(6, xList);
    EXPECT_STREQ(xList.GetString(), "Texture:\t\t\tmenu.dds\nTexture:\t\t\tNone\n");
    EXPECT_STREQ(Kelto_Texture_Management::GetStateName(5), "KELTO_TEXTURE_RESETTABLE_GROUP01");
    EXPECT_STREQ(Kelto_Texture_Management::GetStateName(9), "<<Unknown>>");
}

// Texture chunks read on the asynchronous loader's thread while the main thread looks names
// up and runs the streaming pass, and the streaming thread waits for work: every look-up
// answers none or the texture's own index, and after the load every name has its own.
class TextureLoadingThreadsTest : public ::testing::Test
{
protected:
    // The loader comes last because its thread needs the file access, the resource system and the
    // texture table. TearDown goes through them in the opposite order.
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        Kelto_Resource_System::Initialise();
        Kelto_Texture_Management::Initialise();
        Kelto_AsyncLoader::Initialise(false);
    }
    void TearDown() override
    {
        // The test turns progress tracking off. Turning it on here and not at the end of the test
        // puts it back even when a failed ASSERT leaves the test early.
        Kelto_AsyncLoader::SetProgressTrackingEnabled(true);
        Kelto_AsyncLoader::SetReadyToContinue(true);
        Kelto_AsyncLoader::SetAutoFinish(true);
        // The loader goes before the table, since its chunks add textures to it.
        Kelto_AsyncLoader::Shutdown();
        Kelto_Texture_Streaming_System::StopLoadingThread();
        Kelto_Texture_Management::Shutdown();
        Kelto_Resource_System::Shutdown();
        Kelto_FileAccess::Shutdown();
    }
    // Members are destroyed after TearDown, so the folder outlives the loader that reads files
    // from it.
    ScratchFolder m_xFolder;
    Kelto_TestClock m_xClock;
};

TEST_F(TextureLoadingThreadsTest, LookUpsWhileTheLoaderInsertsSeeWholeTextures)
{
    // 4 x 300 = 1200 names, which fit in the 2048 entries of the table.
    const u32 uFiles = 4, uNamesPerFile = 300;
    std::vector<std::string> asNames;
    std::vector<u32> auHashes;
    for (u32 uFile = 0; uFile < uFiles; ++uFile)
    {
        std::vector<std::string> asFileNames;
        for (u32 u = 0; u < uNamesPerFile; ++u)
            asFileNames.push_back("levels\\threads\\t" + std::to_string(uFile) + "_" + std::to_string(u) + ".dds");
        // Each file holds a TEXT chunk with a count and the names, then a TXFL chunk with the same
        // count and one flag word per name in the same order. The words run from 1 to 300, never
        // 0, so a texture that missed its word shows.
        const std::vector<u8> aucBytes = WrittenChunkFileBytes([&](Kelto_Chunk_Stream& s) {
            s.BeginChunk(KELTO_CHUNK_ID('T', 'E', 'X', 'T'), 3, 0);
            s << (s32)asFileNames.size();
            for (const std::string& sName : asFileNames)
                s << Kelto_String(sName.c_str());
            s.EndChunk();
            s.BeginChunk(KELTO_CHUNK_ID('T', 'X', 'F', 'L'), 1, 0);
            s << (s32)asFileNames.size();
            for (u32 u = 0; u < asFileNames.size(); ++u)
                s << (u + 1);
            s.EndChunk();
        });
        const std::string sPath = m_xFolder.Write("threads" + std::to_string(uFile) + ".klt", aucBytes);
        ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(sPath.c_str()));
        for (const std::string& sName : asFileNames)
        {
            // The two lists run in step over all files: name p of file f is at f x 300 + p in
            // both.
            asNames.push_back(sName);
            auHashes.push_back(Kelto_GetHashID_NoExtension(sName.c_str()));
        }
    }
    // The loader's progress and the frame clock are not this test's concern: neither is
    // touched while the worker reads.
    Kelto_AsyncLoader::SetProgressTrackingEnabled(false);
    Kelto_AsyncLoader::StartLoad(uKELTO_RESOURCE_BANK_HASH_PERMANENT, "Permanent", KELTO_TEXTURE_LOADED_PERMANENT);
    bool bFinished = false;
    u32 uWrong = 0;
    // The limit on passes turns a load that hangs into a failed assertion below.
    for (int iPass = 0; iPass < 20000 && !bFinished; ++iPass)
    {
        // Asked before Update and the look-ups, so the pass that learns of the finish still
        // completes one full round of both.
        bFinished = Kelto_AsyncLoader::IsLoadFinished();
        Kelto_AsyncLoader::Update();
        // Every seventh name makes 172 look-ups a pass. As 7 does not divide 300, the positions
        // tried differ from file to file.
        for (u32 u = 0; u < auHashes.size(); u += 7)
        {
            const s32 iIndex = Kelto_Texture_Management::GetTextureIndex(auHashes[u]);
            // None is a correct answer here, since the loader may not have reached this name yet.
            if (iIndex == KELTO_TEXTURE_NONE)
                continue;
            const char* szName = Kelto_Texture_Management::GetTextureName(iIndex);
            // The null test has to come before the comparison, because comparing a std::string
            // with a null pointer is undefined.
            if (iIndex < 0 || iIndex >= KELTO_TEXTURE_MAX_TEXTURES || !szName || asNames[u] != szName)
                ++uWrong;
        }
        // Runs the streaming pass on the main thread while the loader may be adding textures to
        // the same table.
        Kelto_Texture_Streaming_System::Update();
    }
    ASSERT_TRUE(bFinished) << "the load did not finish";
    EXPECT_EQ(uWrong, 0u);
    for (u32 u = 0; u < uFiles; ++u)
        EXPECT_TRUE(Kelto_AsyncLoader::WasItemLoadedSuccessfully(u)) << u;
    // A set drops duplicates, so it ends up as large as the list of hashes only if no two names
    // share an index.
    std::set<s32> xIndices;
    // The modulo turns a place in the joined list back into a place in its file. For u = 301, the
    // second name of file 1, the expected flag word is 301 % 300 + 1 = 2.
    for (u32 u = 0; u < auHashes.size(); ++u)
    {
        const s32 iIndex = Kelto_Texture_Management::GetTextureIndex(auHashes[u]);
        ASSERT_NE(iIndex, KELTO_TEXTURE_NONE) << asNames[u];
        xIndices.insert(iIndex);
        // Each file's flag words reached its own textures.
        EXPECT_EQ(Kelto_Texture_Management::GetTextureFlags(iIndex), u % uNamesPerFile + 1) << asNames[u];
    }
    EXPECT_EQ(xIndices.size(), auHashes.size());
    EXPECT_EQ(Kelto_Texture_Management::GetTextureCount(), (s32)auHashes.size());
    EXPECT_TRUE(Kelto_Texture_Streaming_System::IsLoadingThreadRunning());
}
} // namespace
