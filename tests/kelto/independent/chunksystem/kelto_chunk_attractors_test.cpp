/*
 * Builds attractor ("ATRT") chunk bodies word by word, loads them through the chunk loader from a
 * scratch file, and checks what the attractor system then holds. Body and AddEntry lay out one
 * format version, deriving most values from an entry's ID so that a test can predict them. The
 * fixture sets up file access and a new system for each test; since the system refuses a second
 * attractor chunk, tests that load repeatedly reset it in between. The in-game flags ("ATIG") are
 * tested both through a whole save block and by handing single chunks to their reader.
 */
#include "kelto/independent/chunksystem/kelto_chunk_attractors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/attractors/kelto_attractor_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{

// The tests fill this by position: {10, 1, 2} is ID 10 with one link, starting at index 2 of the
// body's link table. Flags left out are 1, which enables the attractor.
struct Entry
{
    u32 uID;
    u32 uNumLinks = 0;
    u32 uFirstLink = 0;
    u32 uFlags = 1;
    bool bRelative = false;
};

Kelto_TestBytes& Vector(Kelto_TestBytes& rx, f32 fX, f32 fY, f32 fZ)
{
    return rx.F32(fX).F32(fY).F32(fZ);
}

// An entry whose value, radius, nodes, parent and vector are derived from its ID.
void AddEntry(Kelto_TestBytes& rx, u32 uVersion, const Entry& rxEntry)
{
    const f32 f = (f32)rxEntry.uID;
    // ID 10 gives data word 1000, radius 1.0 and nodes (10, 0, 0) and (10, 0, 5). The order of
    // these writes is the file layout.
    rx.U32(rxEntry.uID * 100).F32(f / 10.0f);
    Vector(rx, f, 0.0f, 0.0f);
    Vector(rx, f, 0.0f, 5.0f);
    rx.U32(rxEntry.uID).U32(rxEntry.uNumLinks);
    // The index is left out of the bytes when there are no links, so a compiled version 6 entry
    // takes 56 bytes without links and 60 with them.
    if (rxEntry.uNumLinks > 0)
        rx.U32(rxEntry.uFirstLink);
    if (rxEntry.bRelative)
    {
        rx.U32(rxEntry.uID + 5000);
        Vector(rx, 1.0f, f, 0.0f);
        Vector(rx, 2.0f, f, 0.0f);
    }
    if (uVersion >= 5)
        Vector(rx, 0.0f, 1.0f, f);
    if (uVersion >= 6)
        rx.U32(rxEntry.uFlags);
}

// An attractor chunk body in the version's layout, with an empty bounds tree.
std::vector<u8> Body(u32 uVersion, const std::vector<u32>& auLinks, const std::vector<Entry>& axCompiled,
                     const std::vector<Entry>& axRelative)
{
    Kelto_TestBytes x;
    x.U32((u32)auLinks.size());
    for (u32 u : auLinks)
        x.U32(u);
    x.S32((s32)axCompiled.size());
    for (const Entry& e : axCompiled)
        AddEntry(x, uVersion, e);
    // A version 3 body has no relative count at all, so entries passed in axRelative are dropped
    // for it.
    if (uVersion >= 4)
    {
        x.S32((s32)axRelative.size());
        for (const Entry& e : axRelative)
        {
            Entry xRelative = e;
            xRelative.bRelative = true;
            AddEntry(x, uVersion, xRelative);
        }
    }
    // The empty tree is a zero word and six zero floats, 28 bytes; the tests that damage a body
    // count back from its end by this 28.
    x.U32(0);
    for (u32 u = 0; u < 6; ++u)
        x.F32(0.0f);
    return x.Get();
}

class AttractorChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        Kelto_Attractor_System::Create();
        m_pxSystem = Kelto_Attractor_System::GetInstance();
    }
    void TearDown() override
    {
        Kelto_Attractor_System::Destroy();
        Kelto_FileAccess::Shutdown();
    }
    bool Load(const ChunkFileBuilder& rxFile)
    {
        // The file name is the same for each load, so a later file overwrites an earlier one.
        // Write's stream is closed by the time it returns, so the loader finds the complete bytes.
        return Kelto_Chunk_LoadFile(m_xFolder.Write("attractors.klt", rxFile.Bytes()).c_str());
    }
    // Two compiled attractors (10 with link 8, 11 disabled) and one relative (20 with links 7-8).
    void LoadLevel()
    {
        ASSERT_TRUE(Load(ChunkFileBuilder()
                             .Chunk("ATRT", {}, Body(6, {7, 8}, {{10, 1, 1, 1}, {11, 0, 0, 0}}, {{20, 2, 0, 1}}), 6)
                             .End()));
        ASSERT_EQ(m_pxSystem->GetNumCompiledAttractors(), 2);
        ASSERT_EQ(m_pxSystem->GetNumRelativeAttractors(), 1);
    }
    // Compiled attractors come first, then relative ones, as in the saved state; after LoadLevel
    // this is {1, 0, 1}.
    std::vector<u32> Flags() const
    {
        std::vector<u32> au;
        for (s32 i = 0; i < m_pxSystem->GetNumCompiledAttractors(); ++i)
            au.push_back(m_pxSystem->GetCompiledAttractor(i)->GetFlags());
        for (s32 i = 0; i < m_pxSystem->GetNumRelativeAttractors(); ++i)
            au.push_back(m_pxSystem->GetRelativeAttractor(i)->GetFlags());
        return au;
    }

    ScratchFolder m_xFolder;
    Kelto_Attractor_System* m_pxSystem = nullptr;
};

} // namespace

// Each version's layout, read whole (the loader would report bytes left over or overrun).
TEST_F(AttractorChunkTest, EachVersionReadsItsLayout)
{
    struct Case
    {
        u32 uVersion;
        u32 uLayout;
        bool bResult;
        const char* szReport;
    };
    // uVersion goes into the chunk header while uLayout picks the bytes of the body. They differ
    // for 2, which is refused, and for 7, which is reported but still read as layout 6.
    const Case axCases[] = {
        {2, 3, false, "Old version of attractor chunk not supported. Level will need to be re-exported"},
        {3, 3, true, nullptr},
        {4, 4, true, nullptr},
        {5, 5, true, nullptr},
        {6, 6, true, nullptr},
        {7, 6, true, "Wrong version number"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        Kelto_Attractor_System::Reset();
        Kelto_TestAssertCapture xReports;
        // True even for the refused version 2: the result speaks for the file, not for the single
        // chunk.
        EXPECT_TRUE(Load(ChunkFileBuilder()
                             .Chunk("ATRT", {}, Body(c.uLayout, {7, 8}, {{10, 1, 1, 0}}, {{20, 2, 0, 0}}), c.uVersion)
                             .End()));
        if (c.szReport)
        {
            EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
            EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        }
        else
            EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        if (!c.bResult)
        {
            EXPECT_EQ(m_pxSystem->GetNumCompiledAttractors(), 0);
            EXPECT_EQ(m_pxSystem->GetLinkTable(), nullptr);
            continue;
        }
        ASSERT_EQ(m_pxSystem->GetNumCompiledAttractors(), 1);
        ASSERT_EQ(m_pxSystem->GetNumRelativeAttractors(), c.uLayout >= 4 ? 1 : 0);
        Kelto_Attractor_Compiled* px = m_pxSystem->GetCompiledAttractor(0);
        EXPECT_EQ(px->GetDataWord(), 1000u);
        EXPECT_FLOAT_EQ(px->GetRadius(), 1.0f);
        EXPECT_EQ(px->GetNode(1), Kelto_Vector_3(10.0f, 0.0f, 5.0f));
        EXPECT_EQ(m_pxSystem->FindAttractor(10), px);
        ASSERT_EQ(px->GetNumLinks(), 1u);
        EXPECT_EQ(px->GetLinks()[0], 8u);
        // Filled with 9s so that the zero vector expected of versions 3 and 4 proves that
        // GetDirection wrote it.
        Kelto_Vector_3 xDirection(9.0f, 9.0f, 9.0f);
        px->GetDirection(xDirection);
        EXPECT_EQ(xDirection, c.uLayout >= 5 ? Kelto_Vector_3(0.0f, 1.0f, 10.0f) : Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        // Version 6 stores the flags (0 here); before it every attractor takes part in queries.
        EXPECT_EQ(px->GetFlags(), c.uLayout >= 6 ? 0u : 1u);
        if (c.uLayout >= 4)
        {
            Kelto_Attractor_Relative* pxRelative = m_pxSystem->GetRelativeAttractor(0);
            EXPECT_EQ(pxRelative->GetParentGuid(), 5020u);
            EXPECT_EQ(pxRelative->GetLocalNode(1), Kelto_Vector_3(2.0f, 20.0f, 0.0f));
            ASSERT_EQ(pxRelative->GetNumLinks(), 2u);
            EXPECT_EQ(pxRelative->GetLinks()[1], 8u);
            EXPECT_EQ(m_pxSystem->FindAttractor(20), pxRelative);
        }
    }
}

// No first-link index without links; a repeated ID stays in its array but is not listed; a
// link range past the table keeps no links.
TEST_F(AttractorChunkTest, LinksAndRepeatedIDs)
{
    Kelto_TestAssertCapture xReports;
    // In the table 7, 8, 9 the second entry's one link, at index 2, is 9. The third entry wants
    // indices 2 and 3; since 3 is past the end it gets no links, not a shortened range.
    EXPECT_TRUE(Load(ChunkFileBuilder()
                         .Chunk("ATRT", {}, Body(6, {7, 8, 9}, {{10, 0}, {10, 1, 2}, {12, 2, 2}}, {}), 6)
                         .End()));
    ASSERT_EQ(m_pxSystem->GetNumCompiledAttractors(), 3);
    EXPECT_EQ(m_pxSystem->GetCompiledAttractor(0)->GetNumLinks(), 0u);
    EXPECT_EQ(m_pxSystem->GetCompiledAttractor(0)->GetLinks(), nullptr);
    EXPECT_EQ(m_pxSystem->FindAttractor(10), m_pxSystem->GetCompiledAttractor(0));
    EXPECT_EQ(m_pxSystem->GetCompiledAttractor(1)->GetID(), 10u);
    EXPECT_EQ(m_pxSystem->GetCompiledAttractor(1)->GetLinks()[0], 9u);
    EXPECT_EQ(m_pxSystem->GetCompiledAttractor(2)->GetNumLinks(), 0u);
    EXPECT_TRUE(xReports.Has("Object (GUID 10) already exists in hashed list")) << xReports.Text();
    EXPECT_TRUE(xReports.Has("Attractor 12: links 2 to 3 lie beyond the level's 3 links")) << xReports.Text();
    EXPECT_EQ(xReports.Count(), 2u) << xReports.Text();
}

// A second chunk is refused before it is read, and counts beyond the chunk refuse it whole;
// the loader goes on with the next chunk either way.
TEST_F(AttractorChunkTest, SecondChunkAndCountsBeyondTheChunkAreRefused)
{
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(Load(ChunkFileBuilder()
                             .Chunk("ATRT", {}, Body(6, {7}, {{10}}, {}), 6)
                             .Chunk("ATRT", {}, Body(6, {}, {{30}, {31}}, {}), 6)
                             .End()));
        EXPECT_EQ(m_pxSystem->GetNumCompiledAttractors(), 1);
        EXPECT_NE(m_pxSystem->FindAttractor(10), nullptr);
        EXPECT_EQ(m_pxSystem->FindAttractor(30), nullptr);
        EXPECT_EQ(xReports.Count("Error, attractor data already loaded"), 1u) << xReports.Text();
    }
    struct Case
    {
        const char* szName;
        std::vector<u8> aucBody;
        const char* szReport;
    };
    std::vector<u8> aucRelativeBeyond = Body(6, {7}, {{10}}, {});
    // The relative count of the chunk claims 1000 entries.
    const u32 uRelativeCountAt = (u32)aucRelativeBeyond.size() - 28 - 4;
    // The body is 100 bytes long, so the count sits at 100 - 28 - 4 = 68. Setting its second byte,
    // in little-endian order, turns 0 into 0x0300 = 768, the number the report names.
    aucRelativeBeyond[uRelativeCountAt + 1] = 0x03;
    std::vector<u8> aucCompiledBeyond = Body(6, {}, {{10}}, {});
    // The compiled count follows the four bytes of the link count, so byte 5 is its second byte: 1
    // becomes 0x1001 = 4097.
    aucCompiledBeyond[5] = 0x10;
    const Case axCases[] = {
        {"links", Kelto_TestBytes().U32(0x40000000).Get(), "Attractor chunk: 1073741824 links do not fit"},
        {"compiled", aucCompiledBeyond, "Attractor chunk: 4097 compiled attractors do not fit"},
        {"relative", aucRelativeBeyond, "Attractor chunk: 768 relative attractors do not fit"},
        {"cut inside its entries", Body(6, {7}, {{10, 1, 0}, {11, 1, 0}}, {}), "Attractor chunk ends inside its attractors"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_Attractor_System::Reset();
        std::vector<u8> aucBody = c.aucBody;
        // Takes off the 28-byte tree, the 4-byte relative count and the last 4 bytes of the second
        // entry, its flags word. The link and compiled counts are untouched, so the shortage shows
        // only inside the entries.
        if (std::string(c.szName) == "cut inside its entries")
            aucBody.resize(aucBody.size() - 28 - 8);
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(Load(ChunkFileBuilder()
                             .Chunk("ATRT", {}, aucBody, 6)
                             .Chunk("ATRT", {}, Body(6, {}, {{40}}, {}), 6)
                             .End()));
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        // Nothing of the refused chunk stays; the next one loaded.
        ASSERT_EQ(m_pxSystem->GetNumCompiledAttractors(), 1);
        EXPECT_EQ(m_pxSystem->GetCompiledAttractor(0)->GetID(), 40u);
        EXPECT_EQ(m_pxSystem->FindAttractor(10), nullptr);
        // The chunk with ID 40 brings no links, so a link table left over from the refused chunk
        // would show here.
        EXPECT_EQ(m_pxSystem->GetNumLinks(), 0u);
    }
}

// A level reset keeps a link table loaded without attractors; the next level's chunk replaces it.
TEST_F(AttractorChunkTest, LevelResetMakesRoomForTheNextLevel)
{
    Kelto_TestAssertCapture xReports;
    // The second pass expects 9 where the first had 8, so a table left over from the first level
    // would be caught.
    for (u32 uLevel = 0; uLevel < 2; ++uLevel)
    {
        Kelto_Attractor_System::Reset();
        EXPECT_TRUE(Load(ChunkFileBuilder().Chunk("ATRT", {}, Body(6, {7, 8 + uLevel}, {}, {}), 6).End()));
        ASSERT_EQ(m_pxSystem->GetNumLinks(), 2u);
        EXPECT_EQ(m_pxSystem->GetLinkTable()[1], 8 + uLevel);
    }
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
}

TEST_F(AttractorChunkTest, InGameStateRoundTripsThroughASaveBlock)
{
    LoadLevel();
    const std::vector<u32> auSaved = {5, 0, 3};
    // The cast gives both arms of the conditional the base pointer type, as the two classes
    // differ. Indices 0 and 1 are the compiled attractors and 2 the relative one, the order
    // Flags() returns.
    for (u32 u = 0; u < 3; ++u)
        (u < 2 ? (Kelto_Attractor*)m_pxSystem->GetCompiledAttractor((s32)u) : m_pxSystem->GetRelativeAttractor(0))
            ->SetFlags(auSaved[u]);
    Kelto_SaveBlock xBlock;
    ASSERT_TRUE(Kelto_LoadAndSave::Save(&xBlock));
    // 9 is none of the saved values, so flags that equal auSaved afterwards must have come from
    // the block.
    for (u32 u = 0; u < 2; ++u)
        m_pxSystem->GetCompiledAttractor((s32)u)->SetFlags(9);
    m_pxSystem->GetRelativeAttractor(0)->SetFlags(9);
    Kelto_TestAssertCapture xReports;
    ASSERT_TRUE(Kelto_LoadAndSave::Load(&xBlock, false));
    EXPECT_EQ(Flags(), auSaved);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
}

// Saved counts other than the loaded level's, another version or a short body change no flag.
TEST_F(AttractorChunkTest, InGameStateOfAnotherLevelOrVersionIsRefused)
{
    LoadLevel();
    const std::vector<u32> auLevel = Flags();
    struct Case
    {
        const char* szName;
        u32 uVersion;
        Kelto_TestBytes xBody;
        const char* szReport;
    };
    // The saved flags are all 7, which no attractor of the level has, so even a partly applied
    // chunk would change Flags(). In the first two cases the body is complete for the counts it
    // states; only the counts disagree with the level.
    const Case axCases[] = {
        {"3 compiled saved, 2 loaded", 0, Kelto_TestBytes().S32(3).U32(7).U32(7).U32(7).S32(1).U32(7),
         "Incorrect number of attractors (env hooks) in game state chunk"},
        {"relative count differs", 0, Kelto_TestBytes().S32(2).U32(7).U32(7).S32(2).U32(7).U32(7),
         "Incorrect number of attractors (env hooks) in game state chunk"},
        {"version 1", 1, Kelto_TestBytes().S32(2).U32(7).U32(7).S32(1).U32(7),
         "Unknown chunk version 1 for attractor (env hook) in-game state"},
        {"short", 0, Kelto_TestBytes().S32(2).U32(7), "Attractor in-game state chunk: 2 flags do not fit the 4 bytes left"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xReports;
        // Starts true so that the check below also fails if the callback did not run.
        bool bResult = true;
        Kelto_TestReadChunk(c.xBody.AsChunk(KELTO_CHUNK_ID('A', 'T', 'I', 'G'), c.uVersion, 0),
                            [&](Kelto_Chunk_Stream& rxStream, const u32* puHeader) {
                                Kelto_Chunk_Attractors_InGame xRecord;
                                std::memcpy(&xRecord, puHeader, sizeof(xRecord));
                                bResult = xRecord.Process(rxStream);
                            });
        EXPECT_FALSE(bResult);
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        EXPECT_EQ(Flags(), auLevel);

        // The entry point on a body in memory refuses it alike.
        Kelto_Chunk_Attractors_InGame xRecord = {{KELTO_CHUNK_ID('A', 'T', 'I', 'G'), 16 + (s32)c.xBody.Size(), c.uVersion, 0}};
        EXPECT_FALSE(xRecord.Process(c.xBody.Get().data(), c.xBody.Size()));
        EXPECT_EQ(Flags(), auLevel);
    }
    Kelto_Chunk_Attractors_InGame xRecord = {{KELTO_CHUNK_ID('A', 'T', 'I', 'G'), 40, 0, 0}};
    // Two compiled flags and one relative flag match the level, so the entry point that refused
    // the bodies above accepts this one and sets the flags in that order.
    const Kelto_TestBytes xGood = Kelto_TestBytes().S32(2).U32(4).U32(5).S32(1).U32(6);
    EXPECT_TRUE(xRecord.Process(xGood.Get().data(), xGood.Size()));
    EXPECT_EQ(Flags(), (std::vector<u32>{4, 5, 6}));
}

TEST_F(AttractorChunkTest, WithoutTheSystemNothingIsSaved)
{
    // m_pxSystem still holds the old address, so nothing below may go through it. TearDown calls
    // Destroy again, which therefore has to cope with there being no system.
    Kelto_Attractor_System::Destroy();
    Kelto_Chunk_Memory_Stream xStream(64, true);
    Kelto_Chunk_Attractors_InGame::Write(xStream);
    EXPECT_EQ(xStream.GetPosition(), 0u);
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Load(ChunkFileBuilder().Chunk("ATRT", {}, Body(6, {}, {{10}}, {}), 6).End()));
    EXPECT_TRUE(xReports.Has("Kelto_Attractor_System not created")) << xReports.Text();
}
