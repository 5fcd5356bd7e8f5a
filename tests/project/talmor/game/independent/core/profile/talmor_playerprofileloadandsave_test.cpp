/*
 * Tests saving and loading of checkpoints, the padded profile stream, the queue of pending
 * requests and the console items. The checkpoint code reaches the game through a table of function
 * pointers, which the fixture aims at a global double, so a test sets the double, saves, wipes it,
 * loads and compares. WrittenCheckpointChunk() supplies real chunk bytes that tests cut, extend or
 * damage before LoadBytes() feeds them back. The module's state is static, so SetUp and TearDown
 * both reset it, and Initialise comes after the hooks and the profile values are set.
 */
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{

// The game core's side of the checkpoint, as a double.
struct GameDouble
{
    u32 uBegun = 0;
    u32 uCompleted = 0;
    bool bContinuing = false;
    std::vector<std::vector<u8>> aauPlacements;
    int iCountersSet = 0;
    int iPlacementsRead = 0;
    int iRestored = 0;
};
GameDouble g_xGame;

void GetCounters(u32& ruBegun, u32& ruCompleted)
{
    ruBegun = g_xGame.uBegun;
    ruCompleted = g_xGame.uCompleted;
}

void SetCounters(u32 uBegun, u32 uCompleted)
{
    g_xGame.uBegun = uBegun;
    g_xGame.uCompleted = uCompleted;
    ++g_xGame.iCountersSet;
}

bool IsContinuing() { return g_xGame.bContinuing; }

// Writes the count and then the raw bytes with no length per entry, so each entry must be exactly
// PLACEMENT_BYTES long for ReadPlacements to find the next one.
void WritePlacements(Kelto_Chunk_Stream& rxStream)
{
    rxStream << (u32)g_xGame.aauPlacements.size();
    for (const std::vector<u8>& au : g_xGame.aauPlacements)
        rxStream.Write((u32)au.size(), au.data());
}

bool ReadPlacements(Kelto_Chunk_Stream& rxStream)
{
    ++g_xGame.iPlacementsRead;
    u32 uCount = 0;
    rxStream >> uCount;
    // Dividing the bytes left avoids the overflow that multiplying could cause: with 28-byte
    // entries, 0x10000000 * 28 does not fit in 32 bits. With 28 bytes left, a count of 1 passes
    // and 2 fails. The check comes before the assign, so a false count allocates nothing.
    if (uCount > rxStream.GetBytesLeft() / Talmor_PlayerProfileLoadAndSave::PLACEMENT_BYTES)
        return false;
    // Replaces the old list instead of adding to it, which the tests rely on when they load over
    // existing placements.
    g_xGame.aauPlacements.assign(uCount, std::vector<u8>(Talmor_PlayerProfileLoadAndSave::PLACEMENT_BYTES));
    for (std::vector<u8>& au : g_xGame.aauPlacements)
        rxStream.Read((u32)au.size(), au.data());
    return true;
}

void OnRestored() { ++g_xGame.iRestored; }

const u32 LEVEL_ID = 0x1234ABCDu;

class ProfileLoadAndSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_xGame = GameDouble();
        Talmor_PlayerProfileLoadAndSave::ResetState();
        Talmor_PlayerProfileLoadAndSave::SetCheckpointGameHooks(
            {&GetCounters, &SetCounters, &IsContinuing, &WritePlacements, &ReadPlacements, &OnRestored});
        m_xProfile.GetGeneralGameSettings().m_uLastSinglePlayerLevel = LEVEL_ID;
        // One higher than the single-player level, so a test can tell which of the two went into
        // the chunk.
        m_xProfile.GetGeneralGameSettings().m_uLastCoopLevel = LEVEL_ID + 1;
        Talmor_Settings::SetIsSinglePlayer(true);
        Talmor_PlayerStats::GetGameStats().Clear();
        // Comes last because it already writes the profile into the stream, so the values set
        // above are part of that first image.
        Talmor_PlayerProfileLoadAndSave::Initialise(&m_xProfile);
    }
    void TearDown() override
    {
        // Initialise was given the address of m_xProfile, so the shutdown has to happen before the
        // fixture and its profile are destroyed.
        Talmor_PlayerProfileLoadAndSave::Shutdown();
        Talmor_PlayerProfileLoadAndSave::SetCheckpointGameHooks({});
        Talmor_PlayerProfileLoadAndSave::ResetState();
        Kelto_LoadAndSave::SetProjectHooks({nullptr, nullptr, nullptr, nullptr});
        Talmor_PlayerStats::GetGameStats().Clear();
        Talmor_Settings::ResetState();
    }

    // The bytes of the "cpnf" chunk the game writes first into a save.
    static std::vector<u8> WrittenCheckpointChunk()
    {
        Kelto_SaveBlock xBlock;
        EXPECT_TRUE(Kelto_LoadAndSave::Project_WriteFirstChunks(&xBlock));
        // Skips the magic, so the result starts with the 16-byte chunk header and callers add 16
        // to get to the payload.
        const u8* puc = xBlock.GetBuffer() + KELTO_SAVEBLOCK_MAGIC_SIZE;
        return std::vector<u8>(puc, puc + xBlock.GetSpaceUsed() - KELTO_SAVEBLOCK_MAGIC_SIZE);
    }

    // Takes the bytes by value: the block works directly on this copy, which lives until the load
    // returns and leaves the caller's vector unchanged.
    static bool LoadBytes(std::vector<u8> auc)
    {
        Kelto_ExternalSaveBlock xBlock(auc.data(), (s32)auc.size(), (s32)auc.size());
        return Kelto_LoadAndSave::Load(&xBlock, true);
    }

    Talmor_PlayerProfile m_xProfile;
};

// Different first bytes give entries that can be told apart, so a lost or swapped placement shows
// in a comparison.
std::vector<u8> Placement(u8 ucFirst)
{
    return CountingBytes(Talmor_PlayerProfileLoadAndSave::PLACEMENT_BYTES, ucFirst);
}

TEST_F(ProfileLoadAndSaveTest, BlocksAreFixedAtTheirCapacitiesAndALevelSaveLoadsBack)
{
    Kelto_FixedSaveBlock& rxStart = Talmor_PlayerProfileLoadAndSave::GetLevelStartBlock();
    Kelto_FixedSaveBlock& rxCheckpoint = Talmor_PlayerProfileLoadAndSave::GetCheckpointBlock();
    EXPECT_EQ(rxStart.GetCapacity(), 1572864u);
    EXPECT_EQ(rxCheckpoint.GetCapacity(), 3145728u);
    // Initialise empties the checkpoint block without writing the magic again.
    EXPECT_EQ(rxCheckpoint.GetSpaceUsed(), 0u);

    g_xGame.uBegun = 4;
    g_xGame.uCompleted = 2;
    g_xGame.aauPlacements = {Placement(1), Placement(100)};
    for (Kelto_FixedSaveBlock* pxBlock : {&rxStart, &rxCheckpoint})
    {
        // Initialise left the checkpoint block without its magic; resetting with true gives both
        // blocks the magic that the offsets below count on.
        pxBlock->Reset(true);
        ASSERT_TRUE(Kelto_LoadAndSave::Save(pxBlock));
        // What the level start report gives: the bytes used of the whole block.
        EXPECT_EQ(pxBlock->GetSpaceUsed() + pxBlock->GetFreeSpace(), pxBlock->GetCapacity());
        // Magic, then "cpnf" version 3 first; the game's "rwrd" right before the end marker.
        const u8* puc = pxBlock->GetBuffer();
        // The magic takes bytes 0 to 7, so the chunk header starts at 8 with the code, then the
        // size at 12 and the version at 16.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(puc + 8), 4), "cpnf");
        u32 uVersion = 0;
        std::memcpy(&uVersion, puc + 16, 4);
        EXPECT_EQ(uVersion, 3u);
        // Counted from the end: 16 bytes for the end marker and 16 for "rwrd", which is a header
        // without a body.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(puc + pxBlock->GetSpaceUsed() - 32), 4), "rwrd");
    }

    // Wiped so that the values compared after the load can only have come from the block.
    g_xGame = GameDouble();
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(Kelto_LoadAndSave::Load(&rxCheckpoint, true));
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetCheckpointLevelID(), LEVEL_ID);
    EXPECT_EQ(g_xGame.uBegun, 4u);
    EXPECT_EQ(g_xGame.uCompleted, 2u);
    EXPECT_EQ(g_xGame.aauPlacements, (std::vector<std::vector<u8>>{Placement(1), Placement(100)}));
    EXPECT_EQ(g_xGame.iRestored, 1);

    // In a co-op game the chunk carries the co-op level.
    Talmor_Settings::SetIsSinglePlayer(false);
    rxStart.Reset(true);
    ASSERT_TRUE(Kelto_LoadAndSave::Save(&rxStart));
    EXPECT_TRUE(Kelto_LoadAndSave::Load(&rxStart, true));
    EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetCheckpointLevelID(), LEVEL_ID + 1);
}

// Older chunks are prefixes of the current one: each version reads what it holds and leaves
// the rest of the game as it was. A newer version reads as the current one.
TEST_F(ProfileLoadAndSaveTest, CheckpointChunkVersionsZeroToThreeAndNewer)
{
    g_xGame.uBegun = 7;
    g_xGame.uCompleted = 5;
    g_xGame.aauPlacements = {Placement(9)};
    Talmor_PlayerStats::GetGameStats().SetStat(3, 33);
    const std::vector<u8> auChunk = WrittenCheckpointChunk();
    const u32 uStatsBytes = 220;
    // Header 16, level ID and two counters 12, statistics 220, placement count 4 and one placement
    // of 28 make 280 bytes. The payload lengths in the table depend on this layout.
    ASSERT_EQ(auChunk.size(), 16u + 12u + uStatsBytes + 4u + 28u);

    struct Case
    {
        u32 uVersion;
        u32 uPayload; // bytes of the written payload the chunk keeps
        u32 uExtra;   // bytes a newer writer appended
        bool bCounters;
        bool bStats;
        bool bPlacements;
    };
    // Each version keeps a longer part of the payload: 4 bytes for the level ID, 12 with the
    // counters, 232 with the statistics and 264 with the placements. Version 4 has those 264 and 8
    // unknown bytes.
    const Case axCases[] = {
        {0, 4, 0, false, false, false},
        {1, 12, 0, true, false, false},
        {2, 12 + uStatsBytes, 0, true, true, false},
        {3, 12 + uStatsBytes + 32, 0, true, true, true},
        {4, 12 + uStatsBytes + 32, 8, true, true, true},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.uVersion);
        std::vector<u8> auPayload(auChunk.begin() + 16, auChunk.begin() + 16 + xCase.uPayload);
        auPayload.insert(auPayload.end(), xCase.uExtra, 0xEE);
        const std::vector<u8> auBlock = ChunkFileBuilder().Chunk("cpnf", {}, auPayload, xCase.uVersion).End().Bytes();

        // Every starting value differs from the saved one (100 against 7, 1 against 33, two
        // placements against one), so both a read and a skipped part can be recognised.
        g_xGame = GameDouble();
        g_xGame.uBegun = 100;
        g_xGame.aauPlacements = {Placement(50), Placement(60)};
        Talmor_PlayerStats::GetGameStats().Clear();
        Talmor_PlayerStats::GetGameStats().SetStat(3, 1);
        // Forgets the level ID of the previous case. The game hooks stay set through this, since
        // the load below still reaches the double.
        Talmor_PlayerProfileLoadAndSave::ResetState();

        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(LoadBytes(auBlock));
        EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetCheckpointLevelID(), LEVEL_ID);
        EXPECT_EQ(g_xGame.iRestored, 1);
        EXPECT_EQ(g_xGame.uBegun, xCase.bCounters ? 7u : 100u);
        // The fresh double starts at 0 completed, which is what version 0 must leave in place.
        EXPECT_EQ(g_xGame.uCompleted, xCase.bCounters ? 5u : 0u);
        EXPECT_EQ(Talmor_PlayerStats::GetGameStats().GetStat(3), xCase.bStats ? 33 : 1);
        const std::vector<std::vector<u8>> aauExpected =
            xCase.bPlacements ? std::vector<std::vector<u8>>{Placement(9)}
                              : std::vector<std::vector<u8>>{Placement(50), Placement(60)};
        EXPECT_EQ(g_xGame.aauPlacements, aauExpected);
        // Only the newer chunk leaves bytes for the load to pass over.
        EXPECT_EQ(xAsserts.Has("didn't read 8 bytes"), xCase.uExtra != 0) << xAsserts.Text();
    }
}

// Statistics 6, 42 and float 1 run across the whole play-through: a restart from a checkpoint
// keeps their current values, a continued saved game takes them from the checkpoint.
TEST_F(ProfileLoadAndSaveTest, StatisticsKeepTheirPlayThroughValuesUnlessContinuing)
{
    Talmor_PlayerStats_Table& rxStats = Talmor_PlayerStats::GetGameStats();
    // These are the checkpoint's values. Statistic 3 and float 0 are the ordinary ones, taken from
    // the chunk in both runs.
    rxStats.SetStat(3, 33);
    rxStats.SetStat(6, 60);
    rxStats.SetStat(42, 420);
    rxStats.SetFloatStat(0, 0.5f);
    rxStats.SetFloatStat(1, 1.5f);
    const std::vector<u8> auChunk = WrittenCheckpointChunk();
    const std::vector<u8> auBlock =
        ChunkFileBuilder().Chunk("cpnf", {}, std::vector<u8>(auChunk.begin() + 16, auChunk.end()), 3).End().Bytes();
    for (const bool bContinuing : {false, true})
    {
        SCOPED_TRACE(bContinuing);
        rxStats.Clear();
        // The current values of the play-through differ from the saved ones: statistic 6 stays 7
        // after a restart but becomes 60 when continuing.
        rxStats.SetStat(6, 7);
        rxStats.SetStat(42, 8);
        rxStats.SetFloatStat(1, 9.0f);
        g_xGame.bContinuing = bContinuing;
        EXPECT_TRUE(LoadBytes(auBlock));
        EXPECT_EQ(rxStats.GetStat(3), 33);
        EXPECT_FLOAT_EQ(rxStats.GetFloatStat(0), 0.5f);
        EXPECT_EQ(rxStats.GetStat(6), bContinuing ? 60 : 7);
        EXPECT_EQ(rxStats.GetStat(42), bContinuing ? 420 : 8);
        EXPECT_FLOAT_EQ(rxStats.GetFloatStat(1), bContinuing ? 1.5f : 9.0f);
    }
}

TEST_F(ProfileLoadAndSaveTest, UnknownOrDamagedGameChunksFailTheLoad)
{
    const std::vector<u8> auChunk = WrittenCheckpointChunk();
    const std::vector<u8> auCpnf(auChunk.begin() + 16, auChunk.end());
    // A placement count far beyond the chunk.
    std::vector<u8> auHugeCount = auCpnf;
    const u32 uHuge = 0x10000000u;
    // This payload has no header, so the placement count lies after 12 bytes of ID and counters
    // and 220 of statistics, at offset 232.
    std::memcpy(auHugeCount.data() + 12 + 220, &uHuge, 4);
    struct Case
    {
        const char* szName;
        std::vector<u8> auBlock;
        bool bLoads;
    };
    const Case axCases[] = {
        {"cpnf, inpt and rwrd", ChunkFileBuilder().Chunk("cpnf", {}, auCpnf, 3).Chunk("inpt", {}, {}).Chunk("rwrd", {}, {}).End().Bytes(), true},
        {"unknown type", ChunkFileBuilder().Chunk("cpnf", {}, auCpnf, 3).Chunk("abcd", {}, {}).End().Bytes(), false},
        {"placement count beyond the chunk", ChunkFileBuilder().Chunk("cpnf", {}, auHugeCount, 3).End().Bytes(), false},
        {"cut inside the level ID", ChunkFileBuilder().Chunk("cpnf", {}, {1, 2}, 0).End().Bytes(), false},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        g_xGame = GameDouble();
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(LoadBytes(xCase.auBlock), xCase.bLoads) << xAsserts.Text();
    }
    // Without the game core's list the placements are passed over, within the chunk.
    Talmor_PlayerProfileLoadAndSave::SetCheckpointGameHooks({});
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(LoadBytes(ChunkFileBuilder().Chunk("cpnf", {}, auCpnf, 3).End().Bytes())) << xAsserts.Text();
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    EXPECT_FALSE(LoadBytes(ChunkFileBuilder().Chunk("cpnf", {}, auHugeCount, 3).End().Bytes()));
}

// A block that ran out of room in the game's first or last chunks is no save.
TEST_F(ProfileLoadAndSaveTest, GameChunksThatDoNotFitFailTheSave)
{
    // No placements are set here, so the chunk is 16 + 12 + 220 + 4 = 252 bytes.
    const u32 uCpnf = (u32)WrittenCheckpointChunk().size();
    struct Case
    {
        const char* szName;
        u32 uCapacity;
        bool bFirstWritten;
    };
    // With 8 bytes of magic, the first capacity is 256, four short of the end of "cpnf". The
    // second is 268, which holds "cpnf" but only half of the 16-byte "rwrd" header.
    const Case axCases[] = {
        {"no room for cpnf", 8 + uCpnf - 4, false},
        {"no room for rwrd", 8 + uCpnf + 8, true},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        Kelto_TestAssertCapture xAsserts;
        // The probe runs the two writing steps one at a time to show which of them fails.
        Kelto_FixedSaveBlock xProbe(xCase.uCapacity);
        EXPECT_EQ(Kelto_LoadAndSave::Project_WriteFirstChunks(&xProbe), xCase.bFirstWritten);
        if (xCase.bFirstWritten)
        {
            EXPECT_FALSE(Kelto_LoadAndSave::Project_WriteLastChunks(&xProbe));
        }

        // A new block, as the probe is already partly filled. The failed save must leave nothing
        // in it, so that loading it fails too instead of finding half a save.
        Kelto_FixedSaveBlock xBlock(xCase.uCapacity);
        EXPECT_FALSE(Kelto_LoadAndSave::Save(&xBlock));
        EXPECT_EQ(xBlock.GetSpaceUsed(), 0u);
        EXPECT_FALSE(Kelto_LoadAndSave::Load(&xBlock, true));
        EXPECT_TRUE(xAsserts.Has("No more free space in save block!"));
    }
}

TEST_F(ProfileLoadAndSaveTest, ProfileStreamHoldsTheImageZeroPadded)
{
    const Kelto_Chunk_Memory_Stream* pxStream = Talmor_PlayerProfileLoadAndSave::GetProfileStream();
    ASSERT_NE(pxStream, nullptr);
    ASSERT_GE(pxStream->GetMemorySize(), 4096u);
    EXPECT_EQ(pxStream->GetPosition(), 0u);
    u32 uVersion = 0;
    std::memcpy(&uVersion, pxStream->GetBuffer(), 4);
    EXPECT_EQ(uVersion, Talmor_PlayerProfile::VERSION);

    // An image written separately from the same profile, used to find where the real data ends and
    // the padding begins.
    Kelto_Chunk_Memory_Stream xImage(4096, true);
    m_xProfile.WriteToChunkStream(xImage);
    const u32 uImage = xImage.GetPosition();
    ASSERT_LT(uImage, 4096u);
    // Dirty the padding; a rewrite clears it again.
    std::memset(pxStream->GetBuffer() + uImage, 0xAB, 4096 - uImage);
    Talmor_PlayerProfileLoadAndSave::WriteProfileToStream();
    EXPECT_EQ(std::memcmp(pxStream->GetBuffer(), xImage.GetBuffer(), uImage), 0);
    EXPECT_EQ(std::vector<u8>(pxStream->GetBuffer() + uImage, pxStream->GetBuffer() + 4096),
              std::vector<u8>(4096 - uImage, 0));

    // A second Initialise reports itself and leaves one stream.
    Kelto_TestAssertCapture xAsserts;
    Talmor_PlayerProfileLoadAndSave::Initialise(&m_xProfile);
    EXPECT_TRUE(xAsserts.Has("s_pxProfileStream is initialised and it should't be!"));
}

TEST_F(ProfileLoadAndSaveTest, ProfileOperationsEndFailedOrNotNeededOnThisServer)
{
    Kelto_TestAssertCapture xAsserts;
    // A valid profile without changes needs no save.
    Talmor_PlayerProfileLoadAndSave::AutosaveProfile();
    EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetResult(), TALMOR_LOADSAVE_NOT_NEEDED);
    EXPECT_FALSE(xAsserts.Has("profile save failed"));

    Talmor_GeneralGameSettings xChanged = m_xProfile.GetGeneralGameSettings();
    // Inverting the flag guarantees a difference from the current settings whatever their default
    // is.
    xChanged.m_bShakes = !xChanged.m_bShakes;
    m_xProfile.SetGeneralGameSettings(xChanged);
    Talmor_PlayerProfileLoadAndSave::AutosaveProfile();
    EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetResult(), TALMOR_LOADSAVE_FAILED);
    EXPECT_TRUE(xAsserts.Has("profile save failed"));

    // The save above already left TALMOR_LOADSAVE_FAILED, so the result is reset to make sure that
    // the next check sees the one from the load.
    Talmor_PlayerProfileLoadAndSave::ResetState();
    Talmor_PlayerProfileLoadAndSave::LoadProfile();
    EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetResult(), TALMOR_LOADSAVE_FAILED);
    EXPECT_FALSE(Talmor_PlayerProfileLoadAndSave::IsOperationInProgress());
    EXPECT_FALSE(Talmor_PlayerProfileLoadAndSave::IsSaving());
    // Nothing starts a profile creation here, so none finishes.
    EXPECT_FALSE(Talmor_PlayerProfileLoadAndSave::FinishProfileCreation());
}

TEST_F(ProfileLoadAndSaveTest, PendingRequests)
{
    // Checkpoint requests wait behind anything pending; save and load replace it.
    struct Step
    {
        // A plain function pointer; the lambdas below capture nothing, so they convert to it and
        // supply the arguments that some requests need.
        void (*pfnPost)();
        s32 iPending;
    };
    // Each step starts from what the one before left pending. The resumed request would be 7 on
    // its own, as checked at the end, but 5 stays because it was there first. The last request
    // likewise leaves 10 in place.
    const Step axSteps[] = {
        {&Talmor_PlayerProfileLoadAndSave::PostCheckpointSavedRequest, 5},
        {&Talmor_PlayerProfileLoadAndSave::PostCheckpointResumedRequest, 5},
        {[] { Talmor_PlayerProfileLoadAndSave::RequestProfileLoad(false); }, 12},
        {[] { Talmor_PlayerProfileLoadAndSave::RequestProfileSave(true); }, 12},
        {[] { Talmor_PlayerProfileLoadAndSave::RequestProfileSave(false); }, 10},
        {&Talmor_PlayerProfileLoadAndSave::PostCheckpointSavedRequest, 10},
    };
    for (const Step& xStep : axSteps)
    {
        xStep.pfnPost();
        EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetPendingRequest(), xStep.iPending);
    }
    // Empties the slot, so the resumed request is accepted this time and shows its own number.
    Talmor_PlayerProfileLoadAndSave::ResetState();
    Talmor_PlayerProfileLoadAndSave::PostCheckpointResumedRequest();
    EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetPendingRequest(), 7);
}

std::vector<std::u16string> g_asLines;
// The output callback is a plain function as well, so the lines go to a global list that the test
// clears before each command.
void Collect(const Kelto_UnicodeChar* wszLine) { g_asLines.emplace_back(wszLine); }

TEST_F(ProfileLoadAndSaveTest, ConsoleItems)
{
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    Talmor_PlayerProfileLoadAndSave::RegisterConsoleItems();
    struct Case
    {
        const char16_t* wszLine;
        std::u16string sOutput;
        s32 iPending;
    };
    // The rows run in order on the same state: the load leaves 12 pending, the save replaces it
    // with 10, and reading the result variable leaves that 10 alone.
    const Case axCases[] = {
        {u"Profile.CMD.IsSaving", u"0", 0},
        {u"Profile.CMD.Control.Load", u"", 12},
        {u"Profile.CMD.Control.Save", u"", 10},
        {u"Talmor.FE.ProfileLoadAndSaveResult", u"0", 10},
    };
    for (const Case& xCase : axCases)
    {
        g_asLines.clear();
        bool bResult = false;
        EXPECT_TRUE(Kelto_CommandConsole::ExecuteLineAllAccess(xCase.wszLine, &bResult, &Collect));
        EXPECT_TRUE(bResult);
        std::u16string sAll;
        for (const std::u16string& s : g_asLines)
            sAll += s;
        // Every string contains the empty one, so the two rows without expected text are judged by
        // their results and the pending request.
        EXPECT_NE(sAll.find(xCase.sOutput), std::u16string::npos);
        EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetPendingRequest(), xCase.iPending);
    }
    EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetSavingShownTime(), 0.0f);
    EXPECT_TRUE(Kelto_CommandConsole::IsVarReadOnly(u"Talmor.FE.ProfileLoadAndSaveResult"));
    EXPECT_TRUE(Kelto_CommandConsole::IsVarReadOnly(u"Talmor.FE.ProfileAutosaveNeedPrompt"));
    // The console is shut down before its factory is removed, the reverse of how they were set up.
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
}

} // namespace
