/*
 * Builds META chunk bodies in memory, loads them through the chunk reader and checks the global
 * tag library and the ancestors table that comes out of it. MetaBody turns tag specs into bytes,
 * LoadMeta feeds them to the chunk processor, and Chain reads one tag's ancestor hashes back. The
 * library and its table are global state, so the fixture clears both around a test, and a block
 * that loads again within a test calls Reset first.
 */
#include "kelto/independent/core/metaelements/kelto_metatag.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_metatag_library_animation.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
// One tag record as MetaBody writes it. A null szParent makes a root, because its hash is written
// as 0.
struct TagSpec
{
    const char* szName;
    const char* szParent;
    u32 uSortKey;
    u32 uRecordVersion;
};

// Null gives 0, the value that stands for "no parent" and that also closes a chain in the
// ancestors table.
u32 METATAG_H(const char* sz)
{
    return sz ? Kelto_GetHashID(sz) : 0;
}

// Writes library version, collection version and tag count, then for each tag its key hash, record
// version, name and parent hash. The versions are parameters so that a test can raise one and
// leave the rest valid.
Kelto_TestBytes MetaBody(const std::vector<TagSpec>& axTags, u32 uLibraryVersion = 2, u32 uCollectionVersion = 1)
{
    Kelto_TestBytes b;
    b.U32(uLibraryVersion).U32(uCollectionVersion).U32(static_cast<u32>(axTags.size()));
    for (const TagSpec& x : axTags)
    {
        b.U32(METATAG_H(x.szName)).U32(x.uRecordVersion).String(x.szName).U32(METATAG_H(x.szParent));
        // A version 1 record ends after the parent hash; a sort key written there would be read as
        // the start of the next record.
        if (x.uRecordVersion == 2)
            b.U32(x.uSortKey);
    }
    return b;
}

bool LoadMeta(const Kelto_TestBytes& xBody, u32 uChunkVersion = 1)
{
    // Starts false, so a chunk that never reaches the callback counts as a failed load.
    bool bResult = false;
    Kelto_TestReadChunk(xBody.AsChunk(KELTO_CHUNK_ID('M', 'E', 'T', 'A'), uChunkVersion, 0),
                        [&](Kelto_Chunk_Stream& s, const u32* puHeader) {
                            bResult = Kelto_Chunk_MetaTag_Library_Animation::Process(puHeader, s);
                        });
    return bResult;
}

// An empty result means that the tag has no entry. A root with an entry gives two values, its own
// hash and the closing 0.
std::vector<u32> Chain(const char* szTag)
{
    std::vector<u32> au;
    const Kelto_MetaTag_AncestorsEntry* pxEntry = Kelto_MetaTag_Library::FindAncestors(METATAG_H(szTag));
    if (pxEntry)
        for (u32 u = 0; u < pxEntry->m_xNodes.GetSize(); ++u)
            au.push_back(pxEntry->m_xNodes[u].m_uTagHashID);
    return au;
}

Kelto_MetaTag_List ListMetatag(const std::vector<const char*>& asz)
{
    Kelto_MetaTag_List x;
    x.Reserve(static_cast<u32>(asz.size()));
    for (const char* sz : asz)
        x.PushBack(METATAG_H(sz));
    return x;
}

std::vector<u32> Hashes(const Kelto_MetaTag_List& x)
{
    // Keeps list order and duplicates, so comparisons check both and not just membership.
    return std::vector<u32>(x.GetArray(), x.GetArray() + x.GetSize());
}

class MetaTagTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // The tags and the ancestors table are cleared by separate calls; clearing one alone would
    // leave stale data for the next load.
    static void Reset()
    {
        Kelto_MetaTag_Library::GetGlobal().Clear();
        Kelto_MetaTag_Library::ClearMetaTagsTable();
    }
    // Dereferences the result of FindTag, so the tag must have been loaded. The reference points
    // into the global library; don't keep it across a Reset.
    static const Kelto_MetaTag& Tag(const char* sz) { return *Kelto_MetaTag_Library::GetGlobal().FindTag(METATAG_H(sz)); }
    // Stand <- Crouch <- Prone; Weapon <- Rifle; the order in the data is scrambled.
    static void LoadFamily()
    {
        // Prone and Crouch come before their parents, so the load must cope with a parent that
        // appears later in the data. A failing ASSERT here leaves only this helper, not the test
        // that called it.
        ASSERT_TRUE(LoadMeta(MetaBody({{"Prone", "Crouch", 3, 2},
                                       {"Rifle", "Weapon", 7, 2},
                                       {"Crouch", "Stand", 2, 2},
                                       {"Stand", nullptr, 1, 2},
                                       {"Weapon", nullptr, 5, 1}})));
    }
};
} // namespace

TEST_F(MetaTagTest, AncestorsTableListsEveryChainRootLast)
{
    LoadFamily();
    EXPECT_EQ(Kelto_MetaTag_Library::GetGlobal().GetSize(), 5u);
    EXPECT_EQ(Kelto_MetaTag_Library::GetMetaTagsTable().GetSize(), 5u);
    EXPECT_EQ(Chain("Stand"), (std::vector<u32>{METATAG_H("Stand"), 0}));
    EXPECT_EQ(Chain("Crouch"), (std::vector<u32>{METATAG_H("Crouch"), METATAG_H("Stand"), 0}));
    EXPECT_EQ(Chain("Prone"), (std::vector<u32>{METATAG_H("Prone"), METATAG_H("Crouch"), METATAG_H("Stand"), 0}));
    EXPECT_EQ(Kelto_MetaTag_Library::FindAncestors(METATAG_H("Prone"))->m_uSortKey, 3u);
    // A tag record of version 1 has no sort key.
    EXPECT_EQ(Kelto_MetaTag_Library::FindAncestors(METATAG_H("Weapon"))->m_uSortKey, 0xFFFFFFFFu);
    EXPECT_STREQ(Tag("Prone").GetName().GetString(), "Prone");

    // The stored tag form reads back.
    const Kelto_MetaTag xTag("Kneel", METATAG_H("Crouch"), 9);
    const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xTag.WriteToChunkStream(s); });
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    Kelto_MetaTag xRead;
    ASSERT_TRUE(xRead.ReadFromChunkStream(xStream));
    // The constructor was given only the name, so this hash has to be derived from it.
    EXPECT_EQ(xRead.GetHashID(), METATAG_H("Kneel"));
    EXPECT_EQ(xRead.GetParentHashID(), METATAG_H("Crouch"));
    EXPECT_EQ(xRead.GetSortKey(), 9u);
}

// A missing parent or an unknown tag record version is reported, yet the load returns true. A
// wrong collection or library version, a repeated key, an impossible count or an unhandled chunk
// version returns false.
TEST_F(MetaTagTest, BrokenLibrariesAreReportedAndKeepWhatWasRead)
{
    {
        // A parent that is not in the library: no entry for the tag or its children.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(LoadMeta(MetaBody({{"Stand", nullptr, 1, 2}, {"Orphan", "Missing", 1, 2}, {"Child", "Orphan", 1, 2}})));
        EXPECT_TRUE(xAsserts.Has("BuildMetaTagsAncestorsTable - could not advance there must be some bug"));
        EXPECT_TRUE(xAsserts.Has("!bWorkRequired || bWorkInProgress"));
        EXPECT_EQ(Chain("Orphan").size(), 0u);
        EXPECT_EQ(Chain("Stand").size(), 2u);
    }
    {
        // Parents in a circle never reach a root: reported, and walks end.
        Reset();
        Kelto_TestAssertCapture xAsserts;
        LoadMeta(MetaBody({{"Ping", "Pong", 1, 2}, {"Pong", "Ping", 1, 2}, {"Root", nullptr, 1, 2}}));
        EXPECT_TRUE(xAsserts.Has("could not advance"));
        // Walking up from Ping goes to Pong and back to Ping. Root is not in that circle, so the
        // call can only answer by giving up the walk.
        EXPECT_FALSE(Kelto_MetaTag_Library::GetGlobal().IsSameOrAncestor(Tag("Root"), Tag("Ping")));
    }
    {
        Reset();
        Kelto_TestAssertCapture xAsserts;
        Kelto_TestBytes xBody;
        xBody.U32(2).U32(1).U32(1).U32(METATAG_H("Bad")).U32(3).String("Bad").U32(0);
        EXPECT_TRUE(LoadMeta(xBody));
        EXPECT_TRUE(xAsserts.Has(
            "Unexpected chunk-version found in \"Kelto_MetaTag::ReadFromChunkStream()\" (found 3 expecting 2)"));
        const Kelto_MetaTag* pxBad = Kelto_MetaTag_Library::GetGlobal().FindTag(METATAG_H("Bad"));
        ASSERT_NE(pxBad, nullptr);
        // The key precedes the record in the data, so the tag is filed under it although the
        // record is refused; the tag's own hash stays 0.
        EXPECT_EQ(pxBad->GetHashID(), 0u);
    }
    {
        Reset();
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(LoadMeta(MetaBody({{"Stand", nullptr, 1, 2}}, 2, 2)));
        EXPECT_TRUE(xAsserts.Has("Unexpected chunk-version found when reading collection"));
        EXPECT_EQ(Kelto_MetaTag_Library::GetGlobal().GetSize(), 0u);
    }
    {
        // A repeated key: the first tag stays, the read fails there.
        Reset();
        EXPECT_FALSE(LoadMeta(MetaBody({{"Stand", nullptr, 1, 2}, {"Stand", nullptr, 4, 2}, {"Walk", nullptr, 1, 2}})));
        // The table is built from what was read before the failure: Stand has the key 1 of its
        // first record, not 4, and Walk, which follows the repeat, was never reached.
        EXPECT_EQ(Kelto_MetaTag_Library::FindAncestors(METATAG_H("Stand"))->m_uSortKey, 1u);
        EXPECT_EQ(Kelto_MetaTag_Library::FindAncestors(METATAG_H("Walk")), nullptr);
    }
    {
        // A newer library version is reported by the versioned reader; the tags are still read.
        Reset();
        Kelto_TestAssertCapture xAsserts;
        // False does not mean an empty library here: Stand is loaded and has its chain.
        EXPECT_FALSE(LoadMeta(MetaBody({{"Stand", nullptr, 1, 2}}, 3)));
        EXPECT_GT(xAsserts.Count(), 0u);
        EXPECT_EQ(Chain("Stand").size(), 2u);
    }
    {
        // A count the chunk cannot hold.
        Reset();
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(LoadMeta(Kelto_TestBytes().U32(2).U32(1).U32(0x10000000u)));
        // 0x10000000 is 268435456 in decimal.
        EXPECT_TRUE(xAsserts.Has("268435456 tags"));
    }
    {
        Reset();
        Kelto_TestAssertCapture xAsserts;
        // This 2 goes to LoadMeta as the chunk version, not to MetaBody; the body itself is well
        // formed.
        EXPECT_FALSE(LoadMeta(MetaBody({{"Stand", nullptr, 1, 2}}), 2));
        EXPECT_TRUE(xAsserts.Has("Kelto_Chunk_MetaTag_Library_Animation::Process - unhandled chunk version (2)"));
    }
}

TEST_F(MetaTagTest, ChainsDeeperThanTheLimitGetNoEntry)
{
    // Every entry copies its chain: a chain as long as the library would cost its
    // square, so the tags below the deepest allowed level get no entry.
    const u32 uLimit = Kelto_MetaTag_Library::MAX_TAG_DEPTH;
    std::vector<std::string> asNames;
    // Two levels past the limit: one tag that is itself too deep and one whose parent already has
    // no entry.
    for (u32 u = 0; u < uLimit + 2; ++u)
        asNames.push_back("Level" + std::to_string(u));
    // The specs keep c_str() pointers into asNames, so that vector must be complete first; growing
    // it later could move the strings.
    std::vector<TagSpec> axTags;
    // Children first, so that each pass can add one level only.
    for (u32 u = uLimit + 2; u-- > 0;)
        axTags.push_back({asNames[u].c_str(), u ? asNames[u - 1].c_str() : nullptr, u, 2});
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(LoadMeta(MetaBody(axTags)));
    // Two tags are refused, but the load reports them once.
    EXPECT_EQ(xAsserts.Count("tags deeper than 64 levels get no entry"), 1u) << xAsserts.Text();
    // LevelN has N + 1 tags in its chain plus the closing 0. With a limit of 64 the deepest
    // allowed tag is Level63, giving 64 + 1 = 65 values.
    EXPECT_EQ(Chain(asNames[uLimit - 1].c_str()).size(), uLimit + 1);
    EXPECT_EQ(Chain(asNames[uLimit - 1].c_str()).front(), METATAG_H(asNames[uLimit - 1].c_str()));
    EXPECT_EQ(Chain(asNames[uLimit].c_str()).size(), 0u);
    EXPECT_EQ(Chain(asNames[uLimit + 1].c_str()).size(), 0u);
    EXPECT_EQ(Kelto_MetaTag_Library::GetMetaTagsTable().GetSize(), uLimit);
}

TEST_F(MetaTagTest, RelationsBetweenTagsAndTagLists)
{
    LoadFamily();
    const Kelto_MetaTag_Library& xLibrary = Kelto_MetaTag_Library::GetGlobal();
    // The first argument is the possible ancestor, the second the tag whose chain is searched.
    EXPECT_TRUE(xLibrary.IsSameOrAncestor(Tag("Stand"), Tag("Prone")));
    EXPECT_TRUE(xLibrary.IsSameOrAncestor(Tag("Prone"), Tag("Prone")));
    EXPECT_FALSE(xLibrary.IsSameOrAncestor(Tag("Prone"), Tag("Stand")));
    EXPECT_FALSE(xLibrary.IsSameOrAncestor(Tag("Weapon"), Tag("Prone")));

    // False asks for the tag itself. True also accepts a relative in either direction: Crouch
    // matches Prone below it and Stand above it, but not Weapon.
    EXPECT_TRUE(xLibrary.ContainsRelatedTag(METATAG_H("Crouch"), ListMetatag({"Rifle", "Crouch"}), false));
    EXPECT_FALSE(xLibrary.ContainsRelatedTag(METATAG_H("Crouch"), ListMetatag({"Rifle", "Prone"}), false));
    EXPECT_TRUE(xLibrary.ContainsRelatedTag(METATAG_H("Crouch"), ListMetatag({"Rifle", "Prone"}), true));
    EXPECT_TRUE(xLibrary.ContainsRelatedTag(METATAG_H("Crouch"), ListMetatag({"Stand"}), true));
    EXPECT_FALSE(xLibrary.ContainsRelatedTag(METATAG_H("Crouch"), ListMetatag({"Weapon"}), true));

    struct Case
    {
        const char* szTag;
        std::vector<const char*> aszOther;
        bool bStrict;
        bool bAdded;
    };
    // Without strict the tag is added when the other list holds it or an ancestor of it. With
    // strict those same cases are refused, and a descendant or an unrelated tag in the list lets
    // it through.
    const Case axCases[] = {
        {"Crouch", {"Stand"}, false, true},  {"Stand", {"Crouch"}, false, false}, {"Crouch", {"Stand"}, true, false},
        {"Stand", {"Crouch"}, true, true},   {"Crouch", {"Crouch"}, false, true}, {"Crouch", {"Crouch"}, true, false},
        {"Crouch", {"Rifle"}, true, true},   {"Unknown", {}, false, false},
    };
    for (const Case& xCase : axCases)
    {
        Kelto_MetaTag_List xOut;
        xOut.Reserve(1);
        const bool bResult = xLibrary.AddTagIfCompatible(METATAG_H(xCase.szTag), ListMetatag(xCase.aszOther), xCase.bStrict, xOut);
        EXPECT_EQ(bResult, xCase.bAdded) << xCase.szTag << " strict " << xCase.bStrict;
        EXPECT_EQ(xOut.GetSize(), xCase.bAdded ? 1u : 0u) << xCase.szTag;
    }

    // Merging keeps the more specific of related tags; a shared tag comes from both lists.
    Kelto_MetaTag_List xA = ListMetatag({"Stand", "Rifle"});
    EXPECT_TRUE(xLibrary.MergeTagLists(xA, ListMetatag({"Prone", "Rifle"})));
    // Stand is dropped because Prone lies below it. Rifle of xA stays first, then Prone and Rifle
    // of the other list follow.
    EXPECT_EQ(Hashes(xA), (std::vector<u32>{METATAG_H("Rifle"), METATAG_H("Prone"), METATAG_H("Rifle")}));
    Kelto_MetaTag_List xSame = ListMetatag({"Stand"});
    EXPECT_FALSE(xLibrary.MergeTagLists(xSame, ListMetatag({})));

    // Removing what the other list covers (the tag itself or an ancestor of it).
    Kelto_MetaTag_List xCovered = ListMetatag({"Prone", "Rifle", "Weapon"});
    // Crouch covers Prone, and Weapon covers both Rifle and itself.
    EXPECT_TRUE(xLibrary.RemoveCoveredTags(xCovered, ListMetatag({"Crouch", "Weapon"})));
    EXPECT_EQ(Hashes(xCovered), (std::vector<u32>{}));
    Kelto_MetaTag_List xKept = ListMetatag({"Stand", "Rifle"});
    // Covering runs downwards only: Stand is an ancestor of Crouch, so Crouch does not remove it.
    EXPECT_FALSE(xLibrary.RemoveCoveredTags(xKept, ListMetatag({"Crouch"})));
    EXPECT_EQ(Hashes(xKept), (std::vector<u32>{METATAG_H("Stand"), METATAG_H("Rifle")}));
}
