/*
 * Feeds override list chunks, which map a source hash to a replacement hash, through the chunk
 * loader and checks what the owning systems end up with. ListBytes and Join build the bodies, and
 * the fixture's Load wraps them in a file and appends a marker chunk that shows whether loading
 * went on to the end. The doubles install themselves on construction and put back what they
 * replaced on destruction, so nested doubles must go in reverse order of creation. They keep maps
 * by map hash and record how they were called. The tests cover merging, versions, counts that do
 * not fit, and absent systems.
 */
#include "kelto/independent/chunksystem/kelto_chunk_overrides.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{

// A list of pairs rather than a map, because the tests need repeated sources and a fixed order to
// see which pair wins.
typedef std::vector<std::pair<u32, u32>> Pairs;
// A map list: (map hash, pairs) in file order.
typedef std::vector<std::pair<u32, Pairs>> MapList;

// Writes the number of maps, then for each map its hash, its pair count and its pairs.
// iPairCountAdjust falsifies the stored pair counts without changing the pairs: with 1, a map of
// one pair claims two.
std::vector<u8> ListBytes(const MapList& axMaps, s32 iPairCountAdjust = 0)
{
    ChunkFileBuilder x(nullptr);
    x.Word((u32)axMaps.size());
    for (const auto& xMap : axMaps)
    {
        // The sum is made in signed arithmetic and then cast, so an empty map adjusted by -1
        // stores 0xFFFFFFFF pairs.
        x.Word(xMap.first).Word((u32)((s32)xMap.second.size() + iPairCountAdjust));
        for (const auto& xPair : xMap.second)
            x.Word(xPair.first).Word(xPair.second);
    }
    return x.Bytes();
}

// Lays lists end to end with nothing between them, the form in which an "APFO" body carries its
// two or three lists.
std::vector<u8> Join(const std::vector<std::vector<u8>>& aauc)
{
    std::vector<u8> auc;
    for (const auto& a : aauc)
        auc.insert(auc.end(), a.begin(), a.end());
    return auc;
}

// Handed to the readers as a base pointer and cast back by the doubles below. The static_cast
// holds because the doubles give out no other type of map.
class MapDouble : public Kelto_Chunk_OverrideMap
{
public:
    std::map<u32, u32> m_xPairs;
    // Records the size asked for at creation; the std::map itself has no use for it.
    u32 m_uBuckets = 0;
};

class TemplateSetDouble : public Kelto_Chunk_OverrideTemplateSet
{
public:
    // The set it replaces goes back, so that later tests load into the program's own storage.
    explicit TemplateSetDouble(Kind eKind) : m_eKind(eKind), m_pxReplaced(GetInstance(eKind)) { Install(eKind, this); }
    ~TemplateSetDouble() override { Install(m_eKind, m_pxReplaced); }
    // A null result tells the reader that the map has yet to be added.
    Kelto_Chunk_OverrideMap* FindOverrideMap(u32 uMapHash) override
    {
        auto it = m_xMaps.find(uMapHash);
        return it == m_xMaps.end() ? nullptr : it->second.get();
    }
    Kelto_Chunk_OverrideMap* AddOverrideMap(u32 uMapHash) override
    {
        // Adding a hash a second time would replace its map and lose the pairs, so the count lets
        // a test see that a known map was found rather than added again.
        ++m_iMapsAdded;
        m_xMaps[uMapHash].reset(new MapDouble);
        return m_xMaps[uMapHash].get();
    }
    u32 Remap(Kelto_Chunk_OverrideMap* pxMap, u32 uHash) override
    {
        const std::map<u32, u32>& x = static_cast<MapDouble*>(pxMap)->m_xPairs;
        auto it = x.find(uHash);
        // A hash without an entry maps to itself, so the result alone cannot tell a missing entry
        // from one that maps a hash to itself.
        return it == x.end() ? uHash : it->second;
    }
    void AddOverride(Kelto_Chunk_OverrideMap* pxMap, u32 uSource, u32 uReplacement) override
    {
        // emplace refuses a source that is already there and the expectation then fails, so the
        // reader has to check for an existing pair before it adds one.
        EXPECT_TRUE(static_cast<MapDouble*>(pxMap)->m_xPairs.emplace(uSource, uReplacement).second);
    }
    // A missing map and an empty one both give an empty result; tests that care about the
    // difference look in m_xMaps.
    std::map<u32, u32> Pairs(u32 uMapHash) const
    {
        auto it = m_xMaps.find(uMapHash);
        return it == m_xMaps.end() ? std::map<u32, u32>() : it->second->m_xPairs;
    }
    Kind m_eKind;
    Kelto_Chunk_OverrideTemplateSet* m_pxReplaced;
    std::map<u32, std::unique_ptr<MapDouble>> m_xMaps;
    int m_iMapsAdded = 0;
};

// Same idea as TemplateSetDouble, but there is one system instead of one per kind, a bucket count
// comes with each new map, and a duplicate source is answered with false instead of failing the
// test.
class ResponseOverridesDouble : public Kelto_Chunk_MaterialResponseOverrideSystem
{
public:
    ResponseOverridesDouble() : m_pxReplaced(GetInstance()) { Install(this); }
    ~ResponseOverridesDouble() override { Install(m_pxReplaced); }
    Kelto_Chunk_OverrideMap* GetOverrideMap(u32 uMapHash) override
    {
        auto it = m_xMaps.find(uMapHash);
        return it == m_xMaps.end() ? nullptr : it->second.get();
    }
    Kelto_Chunk_OverrideMap* CreateOverrideMap(u32 uMapHash, u32 uBuckets) override
    {
        m_xMaps[uMapHash].reset(new MapDouble);
        m_xMaps[uMapHash]->m_uBuckets = uBuckets;
        return m_xMaps[uMapHash].get();
    }
    bool FindOverride(Kelto_Chunk_OverrideMap* pxMap, u32 uSource) override
    {
        return static_cast<MapDouble*>(pxMap)->m_xPairs.count(uSource) != 0;
    }
    bool CreateOverride(Kelto_Chunk_OverrideMap* pxMap, u32 uSource, u32 uReplacement) override
    {
        return static_cast<MapDouble*>(pxMap)->m_xPairs.emplace(uSource, uReplacement).second;
    }
    Kelto_Chunk_MaterialResponseOverrideSystem* m_pxReplaced;
    std::map<u32, std::unique_ptr<MapDouble>> m_xMaps;
};

class OverrideChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }

    // The chunks (code, version, body) of one file, then an "AFSO" marker map 0xE0D.
    bool Load(const std::vector<std::tuple<const char*, u32, std::vector<u8>>>& axChunks)
    {
        ChunkFileBuilder xFile;
        // The tuples hold code, version and body, while the builder takes code, header, body and
        // version, hence the changed order. The header is empty for these chunks.
        for (const auto& x : axChunks)
            xFile.Chunk(std::get<0>(x), {}, std::get<2>(x), std::get<1>(x));
        // Written last, so map 0xE0D appears in the FSFX set just when the loader got past the
        // chunks under test. Counts of that set's maps must include it.
        xFile.Chunk("AFSO", {}, ListBytes({{0xE0Du, {{1u, 2u}}}}), 0);
        xFile.End();
        return Kelto_Chunk_LoadFile(m_xFolder.Write("overrides.klt", xFile.Bytes()).c_str());
    }

    ScratchFolder m_xFolder;
    TemplateSetDouble m_xFSFX{Kelto_Chunk_OverrideTemplateSet::KIND_FSFX};
    TemplateSetDouble m_xSource{Kelto_Chunk_OverrideTemplateSet::KIND_PFX_SOURCE};
    TemplateSetDouble m_xParticle{Kelto_Chunk_OverrideTemplateSet::KIND_PFX_PARTICLE};
    TemplateSetDouble m_xTrail{Kelto_Chunk_OverrideTemplateSet::KIND_PFX_TRAIL};
    ResponseOverridesDouble m_xResponses;
};

} // namespace

TEST_F(OverrideChunkTest, TemplateSetMapsMergeAndTheFirstPairWins)
{
    Kelto_TestAssertCapture xReports;
    // The first list names no maps at all. Source 0xA is then offered three times, as 0xB and 0xD
    // within one chunk and as 0xE in a later one, so the first must win both inside a chunk and
    // across chunks.
    ASSERT_TRUE(Load({
        {"AFSO", 0, ListBytes({})},
        {"AFSO", 0, ListBytes({{0x10u, {{0xAu, 0xBu}, {0u, 0xCu}, {0xAu, 0xDu}}}, {0x20u, {}}})},
        {"AFSO", 0, ListBytes({{0x10u, {{0xAu, 0xEu}, {0xFu, 0x1u}}}})},
    }));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    // Source 0 is never stored; the first chunk's pair for 0xA stays.
    EXPECT_EQ(m_xFSFX.Pairs(0x10u), (std::map<u32, u32>{{0xAu, 0xBu}, {0xFu, 0x1u}}));
    // A map named with no pairs exists; a map named twice is made once.
    EXPECT_EQ(m_xFSFX.m_xMaps.count(0x20u), 1u);
    // Maps 0x10 and 0x20 and the marker's 0xE0D make three, although 0x10 is named by two chunks.
    EXPECT_EQ(m_xFSFX.m_iMapsAdded, 3);
    EXPECT_TRUE(m_xSource.m_xMaps.empty());
}

TEST_F(OverrideChunkTest, ParticleChunksCarryTwoOrThreeListsByVersion)
{
    // The map hash and the source differ from list to list, so a list that ends up in the wrong
    // set cannot pass for the right one.
    const std::vector<u8> aucSource = ListBytes({{0x1u, {{0x11u, 0x12u}}}});
    const std::vector<u8> aucParticle = ListBytes({{0x2u, {{0x21u, 0x22u}}}});
    const std::vector<u8> aucTrail = ListBytes({{0x3u, {{0x31u, 0x32u}}}});
    for (u32 uVersion : {0u, 1u, 2u})
    {
        SCOPED_TRACE(uVersion);
        // These take the place of the fixture's doubles for one round and give it back at the end
        // of the round, so each version starts with empty sets.
        TemplateSetDouble xSource(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_SOURCE);
        TemplateSetDouble xParticle(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_PARTICLE);
        TemplateSetDouble xTrail(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_TRAIL);
        Kelto_TestAssertCapture xReports;
        // Versions 0 and 1 carry source and particle lists; version 2 adds the trail list after
        // them.
        const std::vector<u8> auc =
            uVersion == 2 ? Join({aucSource, aucParticle, aucTrail}) : Join({aucSource, aucParticle});
        ASSERT_TRUE(Load({{"APFO", uVersion, auc}}));
        // The whole body is read: the loader finds nothing left over.
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        EXPECT_EQ(xSource.Pairs(0x1u), (std::map<u32, u32>{{0x11u, 0x12u}}));
        EXPECT_EQ(xParticle.Pairs(0x2u), (std::map<u32, u32>{{0x21u, 0x22u}}));
        EXPECT_EQ(xTrail.m_xMaps.size(), uVersion == 2 ? 1u : 0u);
        EXPECT_EQ(xTrail.Pairs(0x3u).size(), uVersion == 2 ? 1u : 0u);
    }
}

TEST_F(OverrideChunkTest, NewerVersionsAreRefusedAndNothingChanges)
{
    const std::vector<u8> auc = ListBytes({{0x1u, {{0x11u, 0x12u}}}});
    // Each version is one above the highest that other tests here load: 0 for "AFSO", 2 for "APFO"
    // and 1 for "AMRO". The body holds three lists, so it is not short for any of them.
    for (const auto& x : {std::make_pair("AFSO", 1u), std::make_pair("APFO", 3u), std::make_pair("AMRO", 2u)})
    {
        SCOPED_TRACE(x.first);
        Kelto_TestAssertCapture xReports;
        ASSERT_TRUE(Load({{x.first, x.second, Join({auc, auc, auc})}}));
        EXPECT_EQ(xReports.Count("Unexpected chunk version found."), 1u) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        EXPECT_EQ(m_xFSFX.m_xMaps.count(0x1u), 0u);
        EXPECT_TRUE(m_xSource.m_xMaps.empty());
        EXPECT_TRUE(m_xResponses.m_xMaps.empty());
        // The chunk after it is read.
        EXPECT_EQ(m_xFSFX.m_xMaps.count(0xE0Du), 1u);
    }
}

TEST_F(OverrideChunkTest, MaterialResponseMapsKeepSourceZeroAndSizeTheirBuckets)
{
    // The result is the largest power of two that does not exceed the pair count, and 1 for an
    // empty map: 7 gives 4, 8 gives 8, and the largest 32-bit count gives its top bit.
    const std::pair<u32, u32> axBuckets[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {7, 4}, {8, 8},
                                             {0xFFFFFFFFu, 0x80000000u}};
    for (const auto& x : axBuckets)
        EXPECT_EQ(Kelto_Chunk_MaterialResponseOverrideSystem::GetBucketCount(x.first), x.second) << x.first;

    Kelto_TestAssertCapture xReports;
    // Source 0 is kept here, unlike in the template sets, and source 1 appears twice so that the
    // first replacement has to win.
    Pairs axFive = {{0u, 0x50u}, {0x1u, 0x51u}, {0x2u, 0x52u}, {0x1u, 0x53u}, {0x3u, 0x54u}};
    ASSERT_TRUE(Load({
        {"AMRO", 0, ListBytes({{0x100u, axFive}, {0x200u, {}}, {0x300u, {{0x9u, 0x90u}}}})},
        {"AMRO", 1, ListBytes({{0x100u, {{0x2u, 0x99u}, {0x4u, 0x55u}, {0x5u, 0x56u}, {0x6u, 0x57u}, {0x7u, 0x58u}, {0x8u, 0x59u}}}})},
    }));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    const MapDouble& x = *m_xResponses.m_xMaps.at(0x100u);
    // Made for 5 pairs; the later chunk's six leave its buckets as they were.
    EXPECT_EQ(x.m_uBuckets, 4u);
    EXPECT_EQ(x.m_xPairs.at(0u), 0x50u);
    EXPECT_EQ(x.m_xPairs.at(0x1u), 0x51u);
    EXPECT_EQ(x.m_xPairs.at(0x2u), 0x52u);
    // Sources 0 to 3 from the first chunk and 4 to 8 from the second make nine; the second chunk's
    // pair for source 2 is dropped.
    EXPECT_EQ(x.m_xPairs.size(), 9u);
    EXPECT_EQ(m_xResponses.m_xMaps.at(0x200u)->m_uBuckets, 1u);
    EXPECT_EQ(m_xResponses.m_xMaps.at(0x300u)->m_uBuckets, 1u);
}

// Refusal has to cover the whole chunk. A list that runs out late must not leave the maps that
// came before it behind.
TEST_F(OverrideChunkTest, CountsBeyondTheChunkRefuseItBeforeAnythingIsMade)
{
    struct Case
    {
        const char* szCode;
        u32 uVersion;
        std::vector<u8> auc;
    };
    // With the counts raised by one, the first map takes the second map's hash and count as its
    // second pair and still fits. The next map is then read as hash 0x21 with 0x22 pairs, and that
    // is where the bytes run out, so checking each map just before making it would come too late.
    const MapList axTwo = {{0x1u, {{0x11u, 0x12u}}}, {0x2u, {{0x21u, 0x22u}}}};
    std::vector<u8> aucManyMaps = ListBytes(axTwo);
    // Changes the low byte of the map count from 2 to 3, while two maps follow.
    aucManyMaps[0] = 3;
    // The "APFO" bodies are one list short: two lists for version 2 and one for version 1. The
    // lists that are there are well formed, yet the source set must stay empty, so all lists are
    // checked before the first is stored. The last case has no room even for a map count.
    const Case axCases[] = {
        {"AMRO", 0, ListBytes(axTwo, 1)},
        {"AMRO", 1, aucManyMaps},
        {"AMRO", 0, ListBytes({{0x1u, {}}}, -1)},
        {"AFSO", 0, ListBytes(axTwo, 1)},
        {"APFO", 2, Join({ListBytes(axTwo), ListBytes(axTwo)})},
        {"APFO", 1, ListBytes(axTwo)},
        {"AMRO", 0, {}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szCode);
        Kelto_TestAssertCapture xReports;
        ASSERT_TRUE(Load({{c.szCode, c.uVersion, c.auc}}));
        EXPECT_TRUE(xReports.Has("does not fit")) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        EXPECT_TRUE(m_xResponses.m_xMaps.empty());
        EXPECT_TRUE(m_xSource.m_xMaps.empty());
        EXPECT_TRUE(m_xParticle.m_xMaps.empty());
        // The single map is the marker's, which also stays at one over the repeated loads.
        EXPECT_EQ(m_xFSFX.m_xMaps.size(), 1u);
    }
}

TEST_F(OverrideChunkTest, WithoutTheOwningSystemsListsAreReadAndDropped)
{
    // Nothing has to be reinstalled afterwards: the doubles' destructors put back the instances
    // they replaced.
    Kelto_Chunk_OverrideTemplateSet::Install(Kelto_Chunk_OverrideTemplateSet::KIND_FSFX, nullptr);
    Kelto_Chunk_OverrideTemplateSet::Install(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_SOURCE, nullptr);
    Kelto_Chunk_MaterialResponseOverrideSystem::Install(nullptr);
    Kelto_TestAssertCapture xReports;
    const std::vector<u8> auc = ListBytes({{0x1u, {{0x11u, 0x12u}}}});
    ASSERT_TRUE(Load({{"AFSO", 0, auc}, {"APFO", 1, Join({auc, auc})}, {"AMRO", 1, auc}}));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    // The marker is missing too, since the set that would receive it is the one taken away.
    EXPECT_TRUE(m_xFSFX.m_xMaps.empty());
    // The particle set is still installed and gets its list, so the ownerless source list in front
    // of it was read to its end.
    EXPECT_EQ(m_xParticle.Pairs(0x1u).size(), 1u);
    EXPECT_TRUE(m_xResponses.m_xMaps.empty());
}
