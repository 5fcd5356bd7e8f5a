/*
 * Loads written material response chunks of versions 7 to 30 and checks field values, indices,
 * skipping and reports against the sample records they were made from. The installed double keeps
 * responses by hash and logs texture resolving and change notices in call order, so the tests can
 * tell new, known, failed and patched records apart. What a record's second word means depends on
 * the version: an index relative to the base up to 28, a link to another response's hash in 29.
 * Many checks look at the record after the interesting one, since it reads correctly only if the
 * one before it took exactly its own bytes.
 */
#include "kelto/independent/chunksystem/kelto_chunk_materialresponse.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_navigation_materials.h"

namespace
{

// Given to a response at creation, so a blueprint hash that was not read from the record stands
// out from the sample's.
const u32 DEFAULT_BLUEPRINT = 0xDEFA0001u;
// Not zero, so that a stored index whose base was left out shows: stored 5 must become 105.
const s32 BASE = 100;

class ResponseSystemDouble : public Kelto_Chunk_MaterialResponseSystem
{
public:
    // The two results together give three outcomes: a new response is returned, a known one comes
    // back through ppxExisting with a null return, and a failure leaves both null. The loader has
    // to look at both to tell a record to skip quietly from one to report.
    Kelto_MaterialResponse* CreateMaterialResponse(u32 uHash, Kelto_MaterialResponse** ppxExisting) override
    {
        *ppxExisting = nullptr;
        // Tested before the lookup, so a hash listed as failing fails even when a response for it
        // exists.
        if (m_auFailing.count(uHash))
            return nullptr;
        auto it = m_xResponses.find(uHash);
        if (it != m_xResponses.end())
        {
            *ppxExisting = it->second.get();
            return nullptr;
        }
        // The map owns the responses through unique_ptr, so pointers handed out stay valid while
        // later records are added, as they must for links resolved after the last record.
        std::unique_ptr<Kelto_MaterialResponse>& rp = m_xResponses[uHash];
        rp.reset(new Kelto_MaterialResponse());
        rp->m_uMaterialHash = uHash;
        rp->m_uBlueprintHash = DEFAULT_BLUEPRINT;
        return rp.get();
    }
    void ResolveTextureIndices(Kelto_MaterialResponse& rxResponse) override { m_auResolved.push_back(rxResponse.m_uMaterialHash); }
    void NotifyResponseChanged(Kelto_MaterialResponse* pxResponse) override
    {
        m_auNotified.push_back(pxResponse->m_uMaterialHash);
    }
    s32 GetIndexBase() override { return BASE; }
    // An unknown hash falls back to the default response if there is one, and gives null
    // otherwise. The test of missing patch destinations depends on both outcomes.
    Kelto_MaterialResponse* GetMaterialResponse(u32 uHash, bool bConvert) override
    {
        EXPECT_TRUE(bConvert);
        auto it = m_xResponses.find(uHash);
        if (it == m_xResponses.end())
            it = m_xResponses.find(KELTO_MATERIALRESPONSE_DEFAULT_HASH);
        return it == m_xResponses.end() ? nullptr : it->second.get();
    }
    // An existing response, as an earlier chunk left it.
    Kelto_MaterialResponse& Known(u32 uHash, s32 iIndex)
    {
        Kelto_MaterialResponse* pxExisting = nullptr;
        Kelto_MaterialResponse* px = CreateMaterialResponse(uHash, &pxExisting);
        px->m_iResponseIndex = iIndex;
        return *px;
    }
    const Kelto_MaterialResponse* Find(u32 uHash) const
    {
        auto it = m_xResponses.find(uHash);
        return it == m_xResponses.end() ? nullptr : it->second.get();
    }
    // Returns -999 for an absent response, which keeps it distinct from the -1 of one that exists
    // but got no index.
    s32 IndexOf(u32 uHash) const { return Find(uHash) ? Find(uHash)->m_iResponseIndex : -999; }

    std::map<u32, std::unique_ptr<Kelto_MaterialResponse>> m_xResponses;
    std::set<u32> m_auFailing;
    std::vector<u32> m_auResolved;
    std::vector<u32> m_auNotified;
};

typedef Talmor_LevelData_ResponseRecord Record;

// uField1 is the stored index for versions 8 to 28 and the link hash for version 29, where 0 means
// no link. Different seeds give records whose fields can be told apart.
Record R(u32 uHash, u32 uField1, u32 uSeed = 1)
{
    return {uHash, uField1, Talmor_LevelData_SampleMaterialResponse(uSeed)};
}

class MaterialResponseChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        Kelto_Chunk_MaterialResponseSystem::Install(&m_xSystem);
    }
    void TearDown() override
    {
        // Runs before m_xSystem is destroyed, and also drops a pointer to a local double that a
        // test left installed.
        Kelto_Chunk_MaterialResponseSystem::Install(nullptr);
        Kelto_FileAccess::Shutdown();
    }
    // As for materials, -1 stores the true number of records and other values are stored
    // unchanged.
    bool Load(u32 uVersion, const std::vector<Record>& axRecords, s32 iStoredCount = -1)
    {
        return LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_WriteMaterialResponseChunk(s, uVersion, axRecords, iStoredCount);
        });
    }

    ScratchFolder m_xFolder;
    ResponseSystemDouble m_xSystem;
};

} // namespace

TEST_F(MaterialResponseChunkTest, AKnownHashIsSkippedByExactlyTheBytesANewRecordReads)
{
    // The record body lengths by version, 8 to 29.
    const u32 auLengths[] = {240, 252, 216, 217, 219, 223, 224, 232, 256, 260, 264,
                             268, 272, 308, 312, 312, 288, 284, 288, 284, 292, 292};
    for (u32 uVersion = 8; uVersion <= 29; ++uVersion)
    {
        SCOPED_TRACE(uVersion);
        const u32 uLength = auLengths[uVersion - 8];
        EXPECT_EQ(Kelto_Chunk_MaterialResponse::GetRecordBodyBytes(uVersion), uLength);
        Kelto_Chunk_Memory_Stream xRecord(512, true);
        Talmor_LevelData_WriteMaterialResponseRecord(xRecord, uVersion, 1, Talmor_LevelData_SampleMaterialResponse(1), 0);
        // For version 29 this is 4 + 292 = 296 bytes, the record size that the report about too
        // many records quotes.
        EXPECT_EQ(xRecord.GetPosition(), 4 + uLength);

        ResponseSystemDouble xSystem;
        Kelto_Chunk_MaterialResponseSystem::Install(&xSystem);
        // Made known before the load, so that the middle one of three records is the one skipped.
        xSystem.Known(0x2222u, 7);
        Kelto_TestAssertCapture xReports;
        // Records of odd lengths (versions 11 to 13) follow each other without realignment.
        EXPECT_TRUE(Load(uVersion, {R(0x1111u, 0, 1), R(0x2222u, 0, 2), R(0x3333u, 0, 3)}));
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        // The known response keeps its values; its textures are resolved again.
        EXPECT_EQ(xSystem.IndexOf(0x2222u), 7);
        // Its own value from creation, not the one from the record with seed 2.
        EXPECT_EQ(xSystem.Find(0x2222u)->m_fScalar5, 1.0f);
        EXPECT_EQ(xSystem.m_auResolved, (std::vector<u32>{0x1111u, 0x2222u, 0x3333u}));
        // No notice for 0x2222, since nothing but its texture indices was worked out again.
        EXPECT_EQ(xSystem.m_auNotified, (std::vector<u32>{0x1111u, 0x3333u}));
        // The record after the skipped one is read in step, to its last field.
        const Kelto_MaterialResponse& x = *xSystem.Find(0x3333u);
        const Kelto_MaterialResponse xSample = Talmor_LevelData_SampleMaterialResponse(3);
        EXPECT_EQ(x.m_auTextureHash[0], xSample.m_auTextureHash[0]);
        EXPECT_EQ(x.m_fScalar5, xSample.m_fScalar5);
        EXPECT_EQ(x.m_uBlueprintHash, xSample.m_uBlueprintHash);
        EXPECT_EQ(x.m_fScalar6, xSample.m_fScalar6);
        // From here on each check names the first version that stores the field; for older ones
        // the response must show the fixed value on the right.
        EXPECT_EQ(x.m_fScalar7, uVersion >= 9 ? xSample.m_fScalar7 : 0.04f);
        EXPECT_EQ(x.m_fScalar12, uVersion >= 15 ? xSample.m_fScalar12 : 1.0f);
        EXPECT_EQ(x.m_xColour4.a, uVersion >= 21 ? xSample.m_xColour4.a : 0.0f);
        EXPECT_EQ(x.m_xColour5.a, uVersion >= 23 ? xSample.m_xColour5.a : 0.0f);
        EXPECT_EQ(x.m_fScalar16, uVersion >= 26 ? xSample.m_fScalar16 : 1.0f);
        EXPECT_EQ(x.m_fScalar4, uVersion >= 13 ? xSample.m_fScalar4 : 1.0f);
        EXPECT_EQ(x.m_auTextureHash[9], uVersion >= 16 ? xSample.m_auTextureHash[9] : 0u);
        EXPECT_EQ(x.m_uColourCallbackID, uVersion >= 18 ? xSample.m_uColourCallbackID : 0u);
        EXPECT_EQ(x.m_fScalar14, uVersion >= 28 ? xSample.m_fScalar14 : 0.0f);
        // Versions 8 to 28: the stored index (0) plus the base; version 29: the running index,
        // which the skipped record moved on too.
        EXPECT_EQ(x.m_iResponseIndex, uVersion == 29 ? BASE + 2 : BASE);
    }
}

TEST_F(MaterialResponseChunkTest, VersionsBeyondTheRangeAreRefused)
{
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Load(7, {R(0x1111u, 0)}));
    EXPECT_TRUE(Load(30, {R(0x1111u, 0)}));
    EXPECT_TRUE(xReports.Has("Material response chunk is too old (version 7, should be 29.) Re-export the level."));
    EXPECT_TRUE(xReports.Has("Material response chunk is too new (version 30, should be 29.) You need a new build."));
    // Exactly one report for each refused chunk, so leaving its records unread adds no further
    // one.
    EXPECT_EQ(xReports.Count(), 2u) << xReports.Text();
    EXPECT_TRUE(m_xSystem.m_xResponses.empty());
}

TEST_F(MaterialResponseChunkTest, VersionTwentyNineLinksShareIndicesOnceAllRecordsAreRead)
{
    const u32 D = 0xD000000Du;
    // 0xA2 links to a record that comes later in the chunk, so its index can't be settled when it
    // is read. It takes no running index either: 0xA1 gets 100, 0xA3 gets 101, D gets 102, and
    // 0xA2 then shares 102.
    ASSERT_TRUE(Load(29, {R(0xA1u, 0), R(0xA2u, D), R(0xA3u, 0), R(D, 0)}));
    EXPECT_EQ(m_xSystem.IndexOf(0xA1u), BASE);
    EXPECT_EQ(m_xSystem.IndexOf(0xA2u), BASE + 2);
    EXPECT_EQ(m_xSystem.IndexOf(0xA3u), BASE + 1);
    EXPECT_EQ(m_xSystem.IndexOf(D), BASE + 2);
    // The patched one is announced once, after its index is known.
    EXPECT_EQ(m_xSystem.m_auNotified, (std::vector<u32>{0xA1u, 0xA3u, D, 0xA2u}));

    // A known hash between two link-0 records takes a running index of its own.
    ResponseSystemDouble xSystem;
    Kelto_Chunk_MaterialResponseSystem::Install(&xSystem);
    xSystem.Known(0xB2u, 55);
    // In contrast to a linked record, the known 0xB2 uses up 101 although it keeps its 55, which
    // leaves 102 for 0xB3.
    ASSERT_TRUE(Load(29, {R(0xB1u, 0), R(0xB2u, 0), R(0xB3u, 0)}));
    EXPECT_EQ(xSystem.IndexOf(0xB1u), BASE);
    EXPECT_EQ(xSystem.IndexOf(0xB2u), 55);
    EXPECT_EQ(xSystem.IndexOf(0xB3u), BASE + 2);
}

TEST_F(MaterialResponseChunkTest, AMissingPatchDestinationIsReportedOrTakesTheDefault)
{
    Kelto_TestAssertCapture xReports;
    ASSERT_TRUE(Load(29, {R(0xA1u, 0xBADu)}));
    EXPECT_TRUE(xReports.Has("Cannot find destination-material 00000BAD to patch")) << xReports.Text();
    // The response stays in the system without an index, and no change is announced for it.
    EXPECT_EQ(m_xSystem.IndexOf(0xA1u), -1);
    EXPECT_TRUE(m_xSystem.m_auNotified.empty());

    ResponseSystemDouble xSystem;
    Kelto_Chunk_MaterialResponseSystem::Install(&xSystem);
    // With a default response present, the lookup of 0xBAD returns that one, and 0xA1 takes its
    // index 3 in place of the report.
    xSystem.Known(KELTO_MATERIALRESPONSE_DEFAULT_HASH, 3);
    ASSERT_TRUE(Load(29, {R(0xA1u, 0xBADu)}));
    EXPECT_EQ(xSystem.IndexOf(0xA1u), 3);
}

TEST_F(MaterialResponseChunkTest, FlagsBlockAndShaderHashByVersion)
{
    struct Case
    {
        const char* szName;
        u32 uVersion;
        u32 uFlagsWritten, uModeWritten, uModeA;
        u32 uFlags, uMode;
    };
    // Version 16 packs both in a word P (written 0x7, 0x3 and 0x4 here); versions 8 to 10
    // take flag bit 0 from mode A; version 11 from its own byte.
    const Case axCases[] = {
        {"v16 P 0x7", 16, 1, 2, 0, 1, 2}, {"v16 P 0x3", 16, 0, 2, 0, 0, 2}, {"v16 P 0x4", 16, 1, 0, 0, 1, 0},
        {"v13 C and D set", 13, 1, 2, 0, 1, 2}, {"v12 C and D clear", 12, 0, 0, 0, 0, 0},
        {"v10 mode A set", 10, 0, 0, 5, 1, 0}, {"v10 mode A clear", 10, 1, 2, 0, 0, 0},
        {"v11 own byte", 11, 1, 2, 0, 1, 0}, {"v11 own byte clear", 11, 0, 0, 5, 0, 0},
        {"v17 whole words", 17, 0x30005u, 7, 0, 0x30005u, 7},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        ResponseSystemDouble xSystem;
        Kelto_Chunk_MaterialResponseSystem::Install(&xSystem);
        Record x = R(0x1u, 0);
        x.xResponse.m_uFlags = c.uFlagsWritten;
        x.xResponse.m_uPolygonMode = c.uModeWritten;
        x.xResponse.m_uModeA = c.uModeA;
        ASSERT_TRUE(Load(c.uVersion, {x}));
        EXPECT_EQ(xSystem.Find(0x1u)->m_uFlags, c.uFlags);
        EXPECT_EQ(xSystem.Find(0x1u)->m_uPolygonMode, c.uMode);
    }

    // The doubles of the loop are gone, so the fixture's own must be installed again before the
    // next load.
    Kelto_Chunk_MaterialResponseSystem::Install(&m_xSystem);
    // Versions 19 to 21 store the low half; the terminator bit is set over it.
    Record x = R(0x1u, 0);
    x.xResponse.m_uPartialShaderHash = 0x12345678u;
    ASSERT_TRUE(Load(20, {x}));
    EXPECT_EQ(m_xSystem.Find(0x1u)->m_uPartialShaderHash, 0x8000000012345678ull);
    // From version 22 the whole hash; one without the terminator is reported and kept.
    x.uHash = 0x2u;
    x.xResponse.m_uPartialShaderHash = 0x0000000112345678ull;
    Kelto_TestAssertCapture xReports;
    // The record has moved to hash 0x2 because 0x1 is known by now: its body would be skipped and
    // the shader hash not read.
    ASSERT_TRUE(Load(22, {x}));
    EXPECT_TRUE(xReports.Has("Invalid 64bit shader HashID"));
    EXPECT_EQ(m_xSystem.Find(0x2u)->m_uPartialShaderHash, 0x0000000112345678ull);
}

TEST_F(MaterialResponseChunkTest, ColourFourAndItsPaddingByVersion)
{
    for (u32 uVersion : {21u, 22u, 24u, 25u})
    {
        SCOPED_TRACE(uVersion);
        ResponseSystemDouble xSystem;
        Kelto_Chunk_MaterialResponseSystem::Install(&xSystem);
        // The second record is the one checked. A wrong length for the colour or its padding in
        // the first would shift its values.
        ASSERT_TRUE(Load(uVersion, {R(0x1u, 0, 4), R(0x2u, 0, 5)}));
        const Kelto_RGBA xExpected = Talmor_LevelData_SampleMaterialResponse(5).m_xColour4;
        const Kelto_RGBA& xColour = xSystem.Find(0x2u)->m_xColour4;
        EXPECT_EQ(xColour.r, xExpected.r);
        EXPECT_EQ(xColour.a, xExpected.a);
        EXPECT_EQ(xSystem.Find(0x2u)->m_fScalar13, Talmor_LevelData_SampleMaterialResponse(5).m_fScalar13);
    }
}

TEST_F(MaterialResponseChunkTest, CountsTheChunkCannotHoldAndFailedInsertions)
{
    Kelto_TestAssertCapture xReports;
    // More records than the bytes left: refused before any response is made.
    EXPECT_TRUE(Load(29, {R(0x1u, 0), R(0x2u, 0)}, 3));
    // Two records of 4 + 292 bytes leave 592, while three need 888.
    EXPECT_TRUE(xReports.Has("Material response chunk: 3 records of 296 bytes do not fit the 592 bytes left of the chunk"))
        << xReports.Text();
    EXPECT_TRUE(m_xSystem.m_xResponses.empty());
    // A negative count reads no record.
    EXPECT_TRUE(Load(29, {}, -5));
    EXPECT_TRUE(m_xSystem.m_xResponses.empty());
    // Still the one report from above: a negative count passes silently, unlike in the material
    // chunk, where it is reported as a lack of slots.
    EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();

    // A failed insertion is reported, except for the default material, and skipped.
    m_xSystem.m_auFailing = {0x1u, KELTO_MATERIALRESPONSE_DEFAULT_HASH};
    EXPECT_TRUE(Load(15, {R(0x1u, 0), R(KELTO_MATERIALRESPONSE_DEFAULT_HASH, 0), R(0x3u, 0, 3)}));
    EXPECT_EQ(xReports.Count("Code Bug: Allocation of new material unsuccessful!"), 1u) << xReports.Text();
    // Both failed records must have been skipped by their full body length for the third to read
    // its own value.
    EXPECT_EQ(m_xSystem.Find(0x3u)->m_fScalar5, Talmor_LevelData_SampleMaterialResponse(3).m_fScalar5);
    // Versions 8 to 28 add the base to the stored index, whatever the order.
    EXPECT_TRUE(Load(28, {R(0x10u, 5), R(0x11u, 2)}));
    EXPECT_EQ(m_xSystem.IndexOf(0x10u), BASE + 5);
    EXPECT_EQ(m_xSystem.IndexOf(0x11u), BASE + 2);
}

TEST_F(MaterialResponseChunkTest, WithoutTheSystemEveryVersionIsReadAndNothingKept)
{
    // The loads below have nowhere to put a response, yet must get through the chunk without a
    // report.
    Kelto_Chunk_MaterialResponseSystem::Install(nullptr);
    Kelto_TestAssertCapture xReports;
    for (u32 uVersion = 8; uVersion <= 29; ++uVersion)
        EXPECT_TRUE(Load(uVersion, Talmor_LevelData_DefaultMaterialResponses()));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    EXPECT_TRUE(m_xSystem.m_xResponses.empty());
}
