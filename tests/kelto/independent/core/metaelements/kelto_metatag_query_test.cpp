/*
 * Tests how queries over a family tree of tags find registered resources. The fixture fills the
 * global tag library and its ancestors table, a test library files resources under their tag
 * lists, and a query tries its tags and then their ancestors as each element's mode allows. The
 * table also counts how many resources carry a tag; those counts are shared state that outlives
 * any one library, so the fixture resets it around each test. Other tests cover the stored and
 * printed forms of a query, hash collisions between lists, and the cache in front of the search.
 */
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_library.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

using namespace Kelto_MetaTag_FallbackModes;

namespace
{
u32 H(const char* sz)
{
    return Kelto_GetHashID(sz);
}

// The least a resource needs here: a tag list the library can ask for, and an ID to be registered
// under.
struct TestResource
{
    explicit TestResource(const std::vector<const char*>& aszTags)
    {
        m_xTags.Reserve(static_cast<u32>(aszTags.size()));
        for (const char* sz : aszTags)
            m_xTags.PushBack(H(sz));
    }
    const Kelto_MetaTag_List& GetMetaTagList() const { return m_xTags; }
    Kelto_MetaTag_List m_xTags;
    // Taken from a shared counter, so objects made in one run get different IDs, also across
    // tests. A test that wants a clash has to assign the ID itself.
    u32 m_uID = NextID()++;
    static u32& NextID()
    {
        static u32 s_uNext = 1;
        return s_uNext;
    }
};

// Wraps the library for the tests and makes FileTagList callable, so a list can be filed under a
// hash of the test's choosing.
class TestLibrary : public Kelto_MetaTaggedResource_Library<TestResource>
{
public:
    using Kelto_MetaTaggedResource_LibraryBase::FileTagList;

    bool Add(TestResource* px) { return Register(px->m_uID, px); }
    bool Drop(TestResource* px) { return Unregister(px->m_uID); }

    // The one resource a query finds, or null.
    const TestResource* Find(const std::vector<std::pair<const char*, u32>>& axElements)
    {
        Kelto_MetaTag_Query xQuery;
        // Elements keep the order of the argument, which matters because it decides which one
        // falls back first. The count doubles as the write position, so callers must stay within
        // the 16 elements a query holds.
        for (const auto& x : axElements)
            xQuery.axElements[xQuery.uNumElements++] = Kelto_MetaTag_QueryElement(H(x.first), x.second);
        ResourceList xFound;
        if (!FindResource(xQuery, xFound))
        {
            // A failed search must also leave the result list empty.
            EXPECT_EQ(xFound.GetSize(), 0u);
            return nullptr;
        }
        EXPECT_EQ(xFound.GetSize(), 1u);
        return xFound[0];
    }
};

Kelto_MetaTag_List List(const std::vector<u32>& au)
{
    Kelto_MetaTag_List x;
    x.Reserve(static_cast<u32>(au.size()));
    for (u32 u : au)
        x.PushBack(u);
    return x;
}

class MetaTagQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset before the test as well as after it, because the library is global and may already
        // hold tags.
        Reset();
        // Two families, stances sorted before weapons: Stand <- Crouch <- Prone, Weapon <- Rifle, Pistol.
        Kelto_MetaTag_Library& xLibrary = Kelto_MetaTag_Library::GetGlobal();
        // Each tag takes its name, the hash of its parent (0 for a root) and its sort key.
        const Kelto_MetaTag axTags[] = {
            Kelto_MetaTag("Stand", 0, 1),        Kelto_MetaTag("Crouch", H("Stand"), 1), Kelto_MetaTag("Prone", H("Crouch"), 1),
            Kelto_MetaTag("Weapon", 0, 5),       Kelto_MetaTag("Rifle", H("Weapon"), 5), Kelto_MetaTag("Pistol", H("Weapon"), 5),
        };
        for (const Kelto_MetaTag& x : axTags)
            xLibrary.AddTag(x.GetHashID(), x);
        // Run after all tags are in, since a tag's chain is built from its parents. It also starts
        // the counts at 0.
        xLibrary.RebuildAncestorsTable();
    }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        Kelto_MetaTag_Library::GetGlobal().Clear();
        Kelto_MetaTag_Library::ClearMetaTagsTable();
    }
};
} // namespace

TEST_F(MetaTagQueryTest, StoredQueriesKeepAtMostSixteenElements)
{
    Kelto_TestBytes xBytes;
    xBytes.U32(1).U32(20);
    // A stored element is a tag hash followed by a mode.
    for (u32 u = 0; u < 20; ++u)
        xBytes.U32(100 + u).U32(u % 4);
    // A marker behind the query. Reading it back shows that the four dropped elements were still
    // consumed, so the stream stands at the right place for whatever follows.
    xBytes.U32(0xFEEDu);
    const std::vector<u8> auChunk = xBytes.AsChunk(KELTO_CHUNK_ID('Q', 'C', 'H', 'A'), 0, 0);
    Kelto_TestAssertCapture xAsserts;
    Kelto_MetaTag_Query xQuery;
    u32 uAfter = 0;
    Kelto_TestReadChunk(auChunk, [&](Kelto_Chunk_Stream& s, const u32*) {
        EXPECT_TRUE(xQuery.ReadFromChunkStream(s));
        s >> uAfter;
    });
    EXPECT_EQ(uAfter, 0xFEEDu);
    EXPECT_EQ(xQuery.uNumElements, 16u);
    EXPECT_EQ(xQuery.axElements[15].uTagHash, 115u);
    // Reported at the first dropped element (a site reports once until re-armed).
    EXPECT_TRUE(xAsserts.Has("Too many elements in query chunk"));

    // Written and read back equal; order matters to equality.
    const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xQuery.WriteToChunkStream(s); });
    // Version and count take 8 bytes and each of the 16 elements takes 8 more, 136 in all.
    EXPECT_EQ(au.size(), 8u + 16u * 8u);
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    Kelto_MetaTag_Query xRead;
    EXPECT_TRUE(xRead.ReadFromChunkStream(xStream));
    EXPECT_TRUE(xRead == xQuery);
    std::swap(xRead.axElements[0], xRead.axElements[1]);
    EXPECT_FALSE(xRead == xQuery);

    Kelto_MetaTag_Query xNewer;
    // Version 2 is newer than the version 1 used above and must be refused, even with no elements.
    const Kelto_TestBytes xNewerBytes = Kelto_TestBytes().U32(2).U32(0);
    Kelto_Chunk_Memory_Stream xNewerStream(xNewerBytes.Size(), static_cast<const void*>(xNewerBytes.Get().data()));
    EXPECT_FALSE(xNewer.ReadFromChunkStream(xNewerStream));
}

TEST_F(MetaTagQueryTest, QueryTextNamesKnownTags)
{
    Kelto_MetaTag_Query xQuery;
    xQuery.uNumElements = 2;
    xQuery.axElements[0] = Kelto_MetaTag_QueryElement(H("Crouch"), MODE_REQUIRED);
    // No tag has this hash, so the text shows the number in place of a name.
    xQuery.axElements[1] = Kelto_MetaTag_QueryElement(0x1234ABCDu, MODE_FALLBACK_TO_ROOT);
    Kelto_StringBuffer<256> xText;
    xQuery.AppendToText(xText, &Kelto_MetaTag_Library::GetGlobal());
    EXPECT_STREQ(xText.GetString(), "<Crouch: Required> / <0x1234ABCD: FallBackToRoot>");

    Kelto_MetaTag_Query xLong;
    xLong.uNumElements = 16;
    for (u32 u = 0; u < 16; ++u)
        xLong.axElements[u] = Kelto_MetaTag_QueryElement(u, MODE_FALLBACK_TO_NO_TAG);
    Kelto_StringBuffer<256> xCut;
    // Without a library the hashes are printed. Sixteen elements do not fit, so the text is cut at
    // 255 characters, which leaves room for the terminator.
    xLong.AppendToText(xCut, nullptr);
    EXPECT_EQ(xCut.GetLength(), 255u);
}

TEST_F(MetaTagQueryTest, FallbackModesWalkTheAncestors)
{
    TestLibrary xLibrary;
    TestResource xStand({"Stand"});
    ASSERT_TRUE(xLibrary.Add(&xStand));

    // Crouch itself carries nothing, so falling back reaches Stand.
    EXPECT_EQ(xLibrary.Find({{"Crouch", MODE_FALLBACK}}), &xStand);
    // Starts two levels below the root and still ends at Stand.
    EXPECT_EQ(xLibrary.Find({{"Prone", MODE_FALLBACK_TO_ROOT}}), &xStand);
    EXPECT_EQ(xLibrary.Find({{"Crouch", MODE_REQUIRED}}), nullptr);
    // The tag is dropped instead of replaced by its parent, and a query left with no tags finds
    // nothing.
    EXPECT_EQ(xLibrary.Find({{"Crouch", MODE_FALLBACK_TO_NO_TAG}}), nullptr);
    EXPECT_EQ(xLibrary.Find({{"Stand", MODE_REQUIRED}}), &xStand);
    EXPECT_EQ(xLibrary.Find({{"Unknown", MODE_FALLBACK}}), nullptr);

    // Every element must be met (and): Stand plus a weapon nobody carries.
    EXPECT_EQ(xLibrary.Find({{"Stand", MODE_REQUIRED}, {"Rifle", MODE_REQUIRED}}), nullptr);
    // Nobody carries Rifle or its parent Weapon, so plain fallback finally gives the element up
    // and Stand alone matches.
    EXPECT_EQ(xLibrary.Find({{"Stand", MODE_REQUIRED}, {"Rifle", MODE_FALLBACK}}), &xStand);
    // Falling back to the root has to end at Weapon and may not drop the element, so the same
    // query fails.
    EXPECT_EQ(xLibrary.Find({{"Stand", MODE_REQUIRED}, {"Rifle", MODE_FALLBACK_TO_ROOT}}), nullptr);

    // A new element's mode is taken as required after a report.
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(xLibrary.Find({{"Stand", MODE_UNSET}}), &xStand);
    EXPECT_TRUE(xAsserts.Has("MetaTagQueryData::MetaTagQueryData Unexpected mode"));
    // A mode beyond the known ones contributes no tag.
    EXPECT_EQ(xLibrary.Find({{"Stand", MODE_REQUIRED}, {"Rifle", 9}}), &xStand);
}

TEST_F(MetaTagQueryTest, TheLastElementFallsBackFirst)
{
    TestLibrary xLibrary;
    TestResource xProneWeapon({"Prone", "Weapon"});
    TestResource xCrouchRifle({"Rifle", "Crouch"});
    TestResource xProneRifle({"Rifle", "Prone"});
    ASSERT_TRUE(xLibrary.Add(&xProneWeapon));
    ASSERT_TRUE(xLibrary.Add(&xCrouchRifle));

    // [Prone, Rifle] carries nothing; the last element of the query falls back
    // first, so [Prone, Weapon] is tried before [Crouch, Rifle].
    EXPECT_EQ(xLibrary.Find({{"Prone", MODE_FALLBACK}, {"Rifle", MODE_FALLBACK}}), &xProneWeapon);
    EXPECT_EQ(xLibrary.Find({{"Rifle", MODE_FALLBACK}, {"Prone", MODE_FALLBACK}}), &xCrouchRifle);
    // With Rifle fixed only the stance can move, from Prone to Crouch.
    EXPECT_EQ(xLibrary.Find({{"Prone", MODE_FALLBACK}, {"Rifle", MODE_REQUIRED}}), &xCrouchRifle);
    // Pistol carries nothing: skipped at once.
    EXPECT_EQ(xLibrary.Find({{"Prone", MODE_REQUIRED}, {"Pistol", MODE_FALLBACK}}), &xProneWeapon);

    // Tags are filed in sort-key order, whatever order a resource lists them in.
    ASSERT_TRUE(xLibrary.Add(&xProneRifle));
    // The query names the tags in the opposite order and still finds the list, because both sides
    // are brought into the same order.
    EXPECT_EQ(xLibrary.Find({{"Rifle", MODE_REQUIRED}, {"Prone", MODE_REQUIRED}}), &xProneRifle);
    // An exact match wins before any fallback, although both other resources would fit after one
    // step.
    EXPECT_EQ(xLibrary.Find({{"Prone", MODE_FALLBACK}, {"Rifle", MODE_FALLBACK}}), &xProneRifle);

    // Once it is gone, [Prone, Rifle] is empty again and the stance falls back.
    ASSERT_TRUE(xLibrary.Drop(&xProneRifle));
    EXPECT_EQ(xLibrary.Find({{"Prone", MODE_FALLBACK}, {"Rifle", MODE_REQUIRED}}), &xCrouchRifle);
    // A second removal finds nothing and says so.
    EXPECT_FALSE(xLibrary.Drop(&xProneRifle));
}

TEST_F(MetaTagQueryTest, RegistrationKeepsTagCounts)
{
    TestLibrary xLibrary;
    TestResource xA({"Stand"});
    TestResource xB({"Stand"});
    TestResource xNoTags({});
    TestResource xUnknownTag({"Stand", "Elsewhere"});
    ASSERT_TRUE(xLibrary.Add(&xA));
    ASSERT_TRUE(xLibrary.Add(&xB));
    EXPECT_FALSE(xLibrary.Add(&xNoTags));
    // One unknown tag rejects the whole resource. The counts below stay at 2, so its valid tag
    // Stand has not been counted either.
    EXPECT_FALSE(xLibrary.Add(&xUnknownTag));

    // Stand is counted in its own entry and in its descendants' entries.
    EXPECT_EQ(Kelto_MetaTag_Library::FindAncestors(H("Stand"))->m_xNodes[0].m_uNumberOfRegistersAnimations, 2u);
    // An entry lists the tag itself first and then its ancestors up to the root: Prone, Crouch,
    // Stand. Index 2 is therefore Stand again.
    EXPECT_EQ(Kelto_MetaTag_Library::FindAncestors(H("Prone"))->m_xNodes[2].m_uNumberOfRegistersAnimations, 2u);

    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(xLibrary.Add(&xA));
    EXPECT_TRUE(xAsserts.Has("Kelto_MetaTaggedResource_Library::Register - registering Resource that twice"));
    // The refused second registration must not raise the count.
    EXPECT_EQ(Kelto_MetaTag_Library::FindAncestors(H("Stand"))->m_xNodes[0].m_uNumberOfRegistersAnimations, 2u);

    TestLibrary::ResourceList xFound;
    Kelto_MetaTag_Query xQuery;
    xQuery.uNumElements = 1;
    xQuery.axElements[0] = Kelto_MetaTag_QueryElement(H("Stand"), MODE_REQUIRED);
    ASSERT_TRUE(xLibrary.FindResource(xQuery, xFound));
    EXPECT_EQ(xFound.GetSize(), 2u);

    EXPECT_TRUE(xLibrary.Drop(&xA));
    EXPECT_TRUE(xLibrary.Drop(&xB));
    EXPECT_FALSE(xLibrary.FindResource(xQuery, xFound));
    EXPECT_EQ(Kelto_MetaTag_Library::FindAncestors(H("Stand"))->m_xNodes[0].m_uNumberOfRegistersAnimations, 0u);

    // A rebuilt table starts its counts at 0: unregistering then reports the mismatch.
    ASSERT_TRUE(xLibrary.Add(&xA));
    Kelto_MetaTag_Library::GetGlobal().RebuildAncestorsTable();
    // Drops the report of the double registration, so the checks below see only what the removal
    // causes.
    xAsserts.Clear();
    // The removal itself succeeds; only the count disagrees, and it stays at 0 instead of dropping
    // below.
    EXPECT_TRUE(xLibrary.Drop(&xA));
    EXPECT_TRUE(xAsserts.Has("UpdateAnimationRegisterForTag mismatch for 0x"));
    EXPECT_TRUE(xAsserts.Has("xTagNode.m_uNumberOfRegistersAnimations > 0"));
    EXPECT_EQ(Kelto_MetaTag_Library::FindAncestors(H("Stand"))->m_xNodes[0].m_uNumberOfRegistersAnimations, 0u);
}

TEST_F(MetaTagQueryTest, ListHashCollisionsAreReported)
{
    TestLibrary xLibrary;
    const u32 uA = H("Stand");
    // Files lists under invented hashes, which allows a collision without having to find two lists
    // that really share one.
    xLibrary.FileTagList(0x1111, List({uA}));
    xLibrary.FileTagList(0x2222, List({uA, H("Crouch")}));

    Kelto_TestAssertCapture xAsserts;
    // Nothing is filed under this hash, so there is nothing to collide with.
    EXPECT_TRUE(xLibrary.CheckListHashCollision("FindResource", 0x3333, List({uA})));
    // Zero entries are skipped in the comparison wherever they stand, so both lists count as the
    // filed one.
    EXPECT_TRUE(xLibrary.CheckListHashCollision("FindResource", 0x1111, List({uA, 0})));
    EXPECT_TRUE(xLibrary.CheckListHashCollision("FindResource", 0x1111, List({0, uA})));
    EXPECT_EQ(xAsserts.Count(), 0u);
    EXPECT_FALSE(xLibrary.CheckListHashCollision("Register", 0x2222, List({uA, H("Prone")})));
    EXPECT_TRUE(xAsserts.Has("Register : The Two meta tag lists <<"));
    EXPECT_TRUE(xAsserts.Has("Have the same hash value. Change one of the tags names."));
    // A list of zeros counts as empty and differs from the two filed tags. The caller's name may
    // be null.
    EXPECT_FALSE(xLibrary.CheckListHashCollision(nullptr, 0x2222, List({0, 0})));

    EXPECT_EQ(Kelto_MetaTaggedResource_LibraryBase::GetListHash(List({})), 0u);
    // The hash depends on the order, which is why lists have to be brought into one common order
    // before they are filed or looked up.
    EXPECT_NE(Kelto_MetaTaggedResource_LibraryBase::GetListHash(List({uA, 1})),
              Kelto_MetaTaggedResource_LibraryBase::GetListHash(List({1, uA})));
}

TEST_F(MetaTagQueryTest, TagsWithoutAnAncestorsEntryKeepTheirOrder)
{
    // A tag of the library whose chain is broken has no entry: registering
    // reports it and files the list in the given order.
    Kelto_MetaTag_Library& xTags = Kelto_MetaTag_Library::GetGlobal();
    const Kelto_MetaTag xLost("Lost", H("Nowhere"), 0);
    // The ancestors table is not rebuilt after this, so the library knows the tag while the table
    // has no entry for it. A tag missing from the library as well would be refused.
    xTags.AddTag(xLost.GetHashID(), xLost);
    TestLibrary xLibrary;
    TestResource xResource({"Rifle", "Lost"});
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(xLibrary.Add(&xResource));
    EXPECT_TRUE(xAsserts.Has("Register with unkown tag 0x"));
    // Removal has to arrive at the same unsorted list, or it would not find the resource.
    EXPECT_TRUE(xLibrary.Drop(&xResource));
}

TEST_F(MetaTagQueryTest, QueriesFallBackInElementOrderOverCanonicalLists)
{
    TestLibrary xLibrary;
    TestResource xBothOrders({"Rifle", "Stand"});
    ASSERT_TRUE(xLibrary.Add(&xBothOrders));
    EXPECT_EQ(xLibrary.Find({{"Stand", MODE_REQUIRED}, {"Rifle", MODE_REQUIRED}}), &xBothOrders);
    EXPECT_EQ(xLibrary.Find({{"Rifle", MODE_REQUIRED}, {"Stand", MODE_REQUIRED}}), &xBothOrders);

    // [Crouch FallBack, Rifle Required]: (Crouch, Rifle) is tried while Crouch counts through
    // another resource, then (Stand, Rifle).
    TestResource xStandRifle({"Stand", "Rifle"});
    TestResource xCrouchPistol({"Crouch", "Pistol"});
    // Raises the count of Crouch above 0, so Crouch is no longer skipped at once. The pair of
    // Crouch and Rifle is then tried, finds no list, and the search moves on to Stand.
    ASSERT_TRUE(xLibrary.Add(&xCrouchPistol));
    EXPECT_EQ(xLibrary.Find({{"Crouch", MODE_FALLBACK}, {"Rifle", MODE_REQUIRED}}), &xBothOrders);
    ASSERT_TRUE(xLibrary.Drop(&xBothOrders));
    ASSERT_TRUE(xLibrary.Add(&xStandRifle));
    EXPECT_EQ(xLibrary.Find({{"Crouch", MODE_FALLBACK}, {"Rifle", MODE_REQUIRED}}), &xStandRifle);

    // [Stand Required, Rifle FallBack] ends at (Stand) alone.
    TestResource xStand({"Stand"});
    ASSERT_TRUE(xLibrary.Add(&xStand));
    // Pistol is counted through xCrouchPistol, but no list holds Stand with Pistol, and nobody
    // carries Weapon. The element is given up, and the list of Stand alone answers, not the one
    // with Rifle.
    EXPECT_EQ(xLibrary.Find({{"Stand", MODE_REQUIRED}, {"Pistol", MODE_FALLBACK}}), &xStand);
    // Required with a tag nobody carries fails at once; mode 7 adds no tag.
    EXPECT_EQ(xLibrary.Find({{"Prone", MODE_REQUIRED}, {"Stand", MODE_FALLBACK}}), nullptr);
    EXPECT_EQ(xLibrary.Find({{"Stand", MODE_REQUIRED}, {"Pistol", 7}}), &xStand);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(xLibrary.Find({{"Stand", 4}}), &xStand);
    EXPECT_TRUE(xAsserts.Has("MetaTagQueryData::MetaTagQueryData Unexpected mode"));
    // Mode 4 is treated as required after its report, so Crouch may not fall back to Stand. Crouch
    // is carried only together with Pistol, and no list holds it alone.
    EXPECT_EQ(xLibrary.Find({{"Crouch", 4}}), nullptr);
}

TEST_F(MetaTagQueryTest, ResourcesAreFiledByIDAndClearKeepsTheCounts)
{
    TestLibrary xLibrary;
    TestResource xA({"Stand"});
    TestResource xB({"Stand"});
    TestResource xNoTags({});
    ASSERT_TRUE(xLibrary.Add(&xA));
    ASSERT_TRUE(xLibrary.Add(&xB));
    EXPECT_FALSE(xLibrary.Add(&xNoTags));
    // Both resources have the same tags and share one list.
    EXPECT_EQ(xLibrary.GetNumTagLists(), 1u);

    // The same ID under one tag list is reported; another object of that ID too.
    TestResource xSameID({"Stand"});
    xSameID.m_uID = xA.m_uID;
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(xLibrary.Register(xA.m_uID, &xSameID));
        EXPECT_TRUE(xAsserts.Has("registering Resource that twice"));
    }

    // A reference into the global table, read again after each step; the test must not rebuild the
    // table while it is in use.
    const Kelto_MetaTag_Node& xStandCount = Kelto_MetaTag_Library::FindAncestors(H("Stand"))->m_xNodes[0];
    EXPECT_EQ(xStandCount.m_uNumberOfRegistersAnimations, 2u);
    // Empties the library's lists but leaves the global counts alone, so they now include
    // resources that are no longer filed.
    xLibrary.Clear();
    EXPECT_EQ(xLibrary.Find({{"Stand", MODE_REQUIRED}}), nullptr);
    EXPECT_EQ(xStandCount.m_uNumberOfRegistersAnimations, 2u);
    // Unregistering after a clear finds nothing to remove: the counts stay.
    EXPECT_FALSE(xLibrary.Drop(&xA));
    EXPECT_EQ(xStandCount.m_uNumberOfRegistersAnimations, 2u);

    // Registering again and unregistering restores them.
    ASSERT_TRUE(xLibrary.Add(&xA));
    // Two left over from before the clear, plus this registration.
    EXPECT_EQ(xStandCount.m_uNumberOfRegistersAnimations, 3u);
    ASSERT_TRUE(xLibrary.Drop(&xA));
    EXPECT_EQ(xStandCount.m_uNumberOfRegistersAnimations, 2u);
    // Takes off the two leftover counts by hand, one per call.
    Kelto_MetaTaggedResource_LibraryBase::UpdateAnimationRegisterForTag(H("Stand"), false);
    Kelto_MetaTaggedResource_LibraryBase::UpdateAnimationRegisterForTag(H("Stand"), false);
    EXPECT_EQ(xStandCount.m_uNumberOfRegistersAnimations, 0u);
}

TEST_F(MetaTagQueryTest, ListsGrowByDoublingAndSearchesDoNotAllocate)
{
    TestLibrary xLibrary;
    std::vector<std::unique_ptr<TestResource>> axResources;
    for (u32 u = 0; u < 5; ++u)
    {
        axResources.emplace_back(new TestResource({"Rifle"}));
        ASSERT_TRUE(xLibrary.Add(axResources.back().get()));
    }
    TestLibrary::ResourceList xFound;
    // Makes room for all five results beforehand, so the result list has no reason to grow during
    // the measured search.
    ASSERT_TRUE(xFound.Reserve(8));
    Kelto_MetaTag_Query xQuery;
    // The largest query there is: Rifle finds the resources, and the other 15 elements name tags
    // that nobody carries and drop out.
    xQuery.uNumElements = 16;
    xQuery.axElements[0] = Kelto_MetaTag_QueryElement(H("Rifle"), MODE_FALLBACK);
    for (u32 u = 1; u < 16; ++u)
        xQuery.axElements[u] = Kelto_MetaTag_QueryElement(H(u % 2 ? "Prone" : "Pistol"), MODE_FALLBACK_TO_NO_TAG);
    // A first search outside the measurement, so anything set up only once is not counted below.
    ASSERT_TRUE(xLibrary.FindResource(xQuery, xFound));
    EXPECT_EQ(xFound.GetSize(), 5u);
    const u64 uBefore = Kelto_MemoryManagement_GetNumAllocations();
    EXPECT_TRUE(xLibrary.FindResource(xQuery, xFound));
    EXPECT_EQ(Kelto_MemoryManagement_GetNumAllocations(), uBefore);
    // Still 5 and not 10: a search refills the result list and does not append to it.
    EXPECT_EQ(xFound.GetSize(), 5u);
}

TEST_F(MetaTagQueryTest, TheQueryCacheStoresEveryAnswerItSearched)
{
    TestLibrary xLibrary;
    TestResource xStand({"Stand"});
    ASSERT_TRUE(xLibrary.Add(&xStand));
    // Passed to the finder as an untyped pointer, since the lambda captures nothing. The count
    // shows how often the cache really searched. It must live as long as the cache may call the
    // finder.
    struct Searches
    {
        TestLibrary* pxLibrary;
        int iCount;
    } xSearches{&xLibrary, 0};
    Kelto_MetaTaggedResource_QueryCache xCache(16);
    xCache.SetFinder(
        [](const Kelto_MetaTag_Query& xQuery, Kelto_MetaTaggedResource_QueryCache::ResourceList& rxOut, void* p) {
            Searches& x = *static_cast<Searches*>(p);
            ++x.iCount;
            TestLibrary::ResourceList xFound;
            // A search without results and a failed reservation both answer false, and the cache's
            // list stays unfilled.
            if (!x.pxLibrary->FindResource(xQuery, xFound) || !rxOut.Reserve(xFound.GetSize()))
                return false;
            for (u32 u = 0; u < xFound.GetSize(); ++u)
                rxOut.PushBack(xFound[u]);
            return true;
        },
        &xSearches);
    Kelto_MetaTag_Query xHit;
    xHit.uNumElements = 1;
    xHit.axElements[0] = Kelto_MetaTag_QueryElement(H("Crouch"), MODE_FALLBACK);
    Kelto_MetaTag_Query xMiss = xHit;
    // Same tag, different mode: the two queries need separate entries, as one finds Stand and the
    // other finds nothing.
    xMiss.axElements[0].uFallbackMode = MODE_REQUIRED;

    const Kelto_MetaTaggedResource_QueryCache::ResourceList* pxHit = xCache.GetResults(xHit);
    ASSERT_TRUE(pxHit);
    ASSERT_EQ(pxHit->GetSize(), 1u);
    EXPECT_EQ((*pxHit)[0], &xStand);
    const Kelto_MetaTaggedResource_QueryCache::ResourceList* pxMiss = xCache.GetResults(xMiss);
    // A query without results still gets a list, an empty one, so null does not stand for "nothing
    // found".
    ASSERT_TRUE(pxMiss);
    EXPECT_EQ(pxMiss->GetSize(), 0u);
    // Equal pointers show that the stored lists are handed out again, and that adding the second
    // entry did not move the first.
    EXPECT_EQ(xCache.GetResults(xHit), pxHit);
    EXPECT_EQ(xCache.GetResults(xMiss), pxMiss);
    // Four requests but two searches: the empty answer was remembered just like the other.
    EXPECT_EQ(xSearches.iCount, 2);
    EXPECT_EQ(xCache.GetSize(), 2u);
    // The context value is part of the key.
    EXPECT_NE(xCache.GetResults(xHit, 1), pxHit);
}
