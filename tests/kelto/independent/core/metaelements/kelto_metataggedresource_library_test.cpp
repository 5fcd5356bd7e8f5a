/*
 * Checks a library that files resources under their sorted tag lists and finds them again by list
 * and list hash. Registering also raises a counter per tag in the global ancestors table, so the
 * fixture fills the global tag library and rebuilds that table before a test starts. Resources are
 * locals registered by pointer, and the tests unregister them before they go out of scope.
 */
#include "kelto/independent/core/metaelements/kelto_metataggedresource_library.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "support/kelto_test_asserts.h"

namespace
{
u32 LibraryTag(const char* sz)
{
    return Kelto_GetHashID(sz);
}

// Keeps the given order; the sorting and lookup tests depend on it.
Kelto_MetaTag_List LibraryTagList(const std::vector<const char*>& aszTags)
{
    Kelto_MetaTag_List x;
    x.Reserve(static_cast<u32>(aszTags.size()));
    for (const char* sz : aszTags)
        x.PushBack(LibraryTag(sz));
    return x;
}

// Minimal resource type for the library template: an ID and a tag list. It can be copied, which
// gives a test a second object with the same ID.
struct LibraryResource
{
    LibraryResource(u32 uID, const std::vector<const char*>& aszTags) : m_uID(uID), m_xTags(LibraryTagList(aszTags)) {}
    const Kelto_MetaTag_List& GetMetaTagList() const { return m_xTags; }
    u32 m_uID;
    Kelto_MetaTag_List m_xTags;
};

// The using declaration makes FileTagList callable from the tests, so a list can be filed under a
// hash of the test's choice.
class LibraryUnderTest : public Kelto_MetaTaggedResource_Library<LibraryResource>
{
public:
    LibraryUnderTest() : Kelto_MetaTaggedResource_Library<LibraryResource>(1024) {}
    using Kelto_MetaTaggedResource_LibraryBase::FileTagList;
};

u32 LibraryCounter(const char* szTag)
{
    const Kelto_MetaTag_AncestorsEntry* px = Kelto_MetaTag_Library::FindAncestors(LibraryTag(szTag));
    // Node 0 is the tag itself. 999 marks a tag without an entry and cannot be mistaken for the
    // small counts expected here.
    return px ? px->m_xNodes[0].m_uNumberOfRegistersAnimations : 999u;
}

class MetaTaggedLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_MetaTag_Library& xLibrary = Kelto_MetaTag_Library::GetGlobal();
        xLibrary.Clear();
        Kelto_MetaTag_Library::ClearMetaTagsTable();
        // Sort keys: Aim 5, Body 2, Last has none (0xFFFFFFFF).
        const Kelto_MetaTag axTags[] = {Kelto_MetaTag("LibAim", 0, 5), Kelto_MetaTag("LibBody", 0, 2),
                                        Kelto_MetaTag("LibLast", 0, Kelto_MetaTag::NO_SORT_KEY)};
        for (const Kelto_MetaTag& x : axTags)
            xLibrary.AddTag(x.GetHashID(), x);
        // No chunk is loaded in these tests, so the table has to be built by hand once all tags
        // are in.
        xLibrary.RebuildAncestorsTable();
    }
    void TearDown() override
    {
        Kelto_MetaTag_Library::GetGlobal().Clear();
        Kelto_MetaTag_Library::ClearMetaTagsTable();
    }
};
} // namespace

TEST_F(MetaTaggedLibraryTest, ListsAreFiledInSortKeyOrder)
{
    LibraryUnderTest xLibrary;
    // Aim (5) is given before Body (2), so the list must be turned round on registering to be
    // filed as Body, Aim.
    LibraryResource xResource(1, {"LibAim", "LibBody"});
    ASSERT_TRUE(xLibrary.Register(xResource.m_uID, &xResource));
    const Kelto_MetaTag_List xSorted = LibraryTagList({"LibBody", "LibAim"});
    const Kelto_MetaTag_List xAsGiven = LibraryTagList({"LibAim", "LibBody"});
    LibraryUnderTest::ResourceList xOut;
    // The lookup does not sort for the caller: the same two tags in the unsorted order find
    // nothing.
    EXPECT_FALSE(xLibrary.FindResourcesForwarded(Kelto_MetaTaggedResource_LibraryBase::GetListHash(xAsGiven), xAsGiven, xOut));
    ASSERT_TRUE(xLibrary.FindResourcesForwarded(Kelto_MetaTaggedResource_LibraryBase::GetListHash(xSorted), xSorted, xOut));
    ASSERT_EQ(xOut.GetSize(), 1u);
    EXPECT_EQ(xOut[0], &xResource);

    // Unsigned keys: no sort key at all is the largest, whatever the list order.
    for (const std::vector<const char*>& aszTags : {std::vector<const char*>{"LibLast", "LibAim", "LibBody"},
                                                     std::vector<const char*>{"LibAim", "LibLast", "LibBody"}})
    {
        Kelto_MetaTag_List xList = LibraryTagList(aszTags);
        ASSERT_TRUE(Kelto_MetaTaggedResource_LibraryBase::SortTagList(xList, true));
        // A signed comparison would take 0xFFFFFFFF for -1 and put LibLast first.
        EXPECT_EQ(xList[0], LibraryTag("LibBody"));
        EXPECT_EQ(xList[1], LibraryTag("LibAim"));
        EXPECT_EQ(xList[2], LibraryTag("LibLast"));
    }
    xLibrary.Unregister(xResource.m_uID);
}

TEST_F(MetaTaggedLibraryTest, ForwardedFindOfAnUnknownKeyLeavesTheOutList)
{
    LibraryUnderTest xLibrary;
    LibraryResource xFirst(1, {"LibAim"});
    LibraryResource xSecond(2, {"LibAim"});
    ASSERT_TRUE(xLibrary.Register(1, &xFirst));
    ASSERT_TRUE(xLibrary.Register(2, &xSecond));
    LibraryUnderTest::ResourceList xOut;
    xOut.Reserve(3);
    // A marker: a failed lookup must leave it in place, a successful one must remove it.
    xOut.PushBack(&xSecond);
    const Kelto_MetaTag_List xAim = LibraryTagList({"LibAim"});
    const u32 uHash = Kelto_MetaTaggedResource_LibraryBase::GetListHash(xAim);
    EXPECT_FALSE(xLibrary.FindResourcesForwarded(uHash + 1, xAim, xOut));
    ASSERT_EQ(xOut.GetSize(), 1u);
    EXPECT_EQ(xOut[0], &xSecond);
    // Found: replaced, in registration order.
    ASSERT_TRUE(xLibrary.FindResourcesForwarded(uHash, xAim, xOut));
    // Two entries and not three, so the marker was replaced rather than added to.
    ASSERT_EQ(xOut.GetSize(), 2u);
    EXPECT_EQ(xOut[0], &xFirst);
    EXPECT_EQ(xOut[1], &xSecond);
    xLibrary.Unregister(1);
    xLibrary.Unregister(2);
}

TEST_F(MetaTaggedLibraryTest, PrefixListsPassTheCollisionCheck)
{
    LibraryUnderTest xLibrary;
    const Kelto_MetaTag_List xFiled = LibraryTagList({"LibBody", "LibAim"});
    // Chosen by hand instead of computed from the list, since the check compares lists that meet
    // under one hash, whatever its value.
    const u32 uHash = 0x51A79640;
    xLibrary.FileTagList(uHash, xFiled);
    Kelto_TestAssertCapture xAsserts;
    // [Body] is a prefix of the filed [Body, Aim], and zeros are skipped: the same list to the check.
    Kelto_MetaTag_List xPrefix = LibraryTagList({"LibBody"});
    EXPECT_TRUE(xLibrary.CheckListHashCollision("Register", uHash, xPrefix));
    Kelto_MetaTag_List xWithZero;
    xWithZero.Reserve(3);
    xWithZero.PushBack(0);
    xWithZero.PushBack(LibraryTag("LibBody"));
    xWithZero.PushBack(LibraryTag("LibAim"));
    EXPECT_TRUE(xLibrary.CheckListHashCollision("Register", uHash, xWithZero));
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    // Here the first tags differ, Aim against the filed Body, so this is a real collision. The
    // name passed in opens the report.
    EXPECT_FALSE(xLibrary.CheckListHashCollision("FindResourcesForwarded", uHash, LibraryTagList({"LibAim"})));
    EXPECT_TRUE(xAsserts.Has("FindResourcesForwarded : The Two meta tag lists <<"));
    EXPECT_TRUE(xAsserts.Has("Have the same hash value. Change one of the tags names."));
}

TEST_F(MetaTaggedLibraryTest, CountersAreSharedAndOnlyTheResourceItselfUnregisters)
{
    LibraryUnderTest xOne;
    LibraryUnderTest xTwo;
    LibraryResource xA(1, {"LibAim", "LibBody"});
    LibraryResource xB(2, {"LibAim"});
    ASSERT_TRUE(xOne.Register(1, &xA));
    ASSERT_TRUE(xTwo.Register(2, &xB));
    // LibAim is used by xA in one library and by xB in the other, and both count in the same
    // global entry.
    EXPECT_EQ(LibraryCounter("LibAim"), 2u);
    EXPECT_EQ(LibraryCounter("LibBody"), 1u);

    // A copy carrying the same ID leaves the registration alone.
    LibraryResource xCopy = xA;
    // ID 1 is registered, but with the address of xA; a pointer that differs makes the call fail
    // without touching the counters.
    EXPECT_FALSE(xOne.Unregister(1, &xCopy));
    EXPECT_EQ(LibraryCounter("LibAim"), 2u);
    EXPECT_TRUE(xOne.IsRegistered(1, &xA));
    EXPECT_FALSE(xOne.IsRegistered(1, &xCopy));
    EXPECT_TRUE(xOne.Unregister(1, &xA));
    EXPECT_EQ(LibraryCounter("LibAim"), 1u);
    EXPECT_EQ(LibraryCounter("LibBody"), 0u);
    // The tag list goes with its last resource.
    EXPECT_EQ(xOne.GetNumTagLists(), 0u);
    // Without a pointer the ID alone is enough.
    EXPECT_TRUE(xTwo.Unregister(2));
    EXPECT_EQ(LibraryCounter("LibAim"), 0u);
}
