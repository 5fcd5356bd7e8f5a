/*
 * Checks the sorted vector with text elements, then the multimap and the map, whose entries are
 * kept in ascending key order. The multimap accepts equal keys and puts the newest in front, while
 * the map refuses a key it already holds. Listing flattens a map into "key:text" strings, so a
 * single comparison covers order, keys and values. The capacity is set at construction, and going
 * past it is refused with a check report that ReportCapture collects.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "kelto/independent/collections/kelto_collection_map.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto_collection_testsupport.h"

using ::testing::HasSubstr;

namespace
{
typedef Kelto_Collection_MultiMap<u32, Kelto_String> TextMultiMap;
typedef Kelto_Collection_Map<u32, Kelto_String> TextMap;

// Takes the map by non-const reference and works for both map types, as they share the iterator
// interface and the entry's m_tKey and m_tValue.
template <class TMap>
std::vector<std::string> Listing(TMap& xMap)
{
    std::vector<std::string> xOut;
    for (auto it = xMap.GetBegin(); it.IsValid(); ++it)
        xOut.push_back(std::to_string(it.GetData()->m_tKey) + ":" + it.GetData()->m_tValue.GetString());
    return xOut;
}
} // namespace

TEST(CollectionSortedVectorText, FindIteratorIgnoresCaseAndGivesFirstOccurrence)
{
    Kelto_Collection_SortedVector<Kelto_String> xTexts(8, nullptr);
    for (const char* pc : {"Twelve", "Eleven", "one", "ELEVEN", "Two"})
        ASSERT_TRUE(xTexts.Insert(Kelto_String(pc)));

    // Inserted in front of an equal element, so the later "ELEVEN" comes first.
    EXPECT_STREQ(xTexts[0].GetString(), "ELEVEN");
    EXPECT_STREQ(xTexts[1].GetString(), "Eleven");
    EXPECT_STREQ(xTexts[2].GetString(), "one");

    struct Case
    {
        const char* pcWanted;
        int iIndex; // -1: not found
    };
    // The sorted order is ELEVEN, Eleven, one, Twelve, Two, at indices 0 to 4. "Three" would fall
    // between "one" and "Twelve" and "zzz" behind the last element, so misses inside the range and
    // past its end are both covered.
    const Case axCases[] = {{"eleven", 0}, {"TWELVE", 3}, {"two", 4}, {"Three", -1}, {"zzz", -1}, {"", -1}};
    for (const Case& xCase : axCases)
    {
        auto it = xTexts.FindIterator(Kelto_String(xCase.pcWanted));
        if (xCase.iIndex < 0)
            EXPECT_FALSE(it.IsValid()) << xCase.pcWanted;
        else
            EXPECT_EQ(it.GetIndex(), static_cast<u32>(xCase.iIndex)) << xCase.pcWanted;
    }
}

TEST(CollectionMultiMap, InsertsBeforeEqualKeysAndFindsTheNewest)
{
    TextMultiMap xMap(8, nullptr);
    EXPECT_EQ(xMap.GetFront(), nullptr);
    ASSERT_TRUE(xMap.Insert(5, "five"));
    ASSERT_TRUE(xMap.Insert(1, "one"));
    ASSERT_TRUE(xMap.Insert(5, "FIVE"));
    // A key above the signed range. Compared as a signed number it would be -16 and sort first; as
    // u32 it is 4294967280 and sorts last.
    ASSERT_TRUE(xMap.Insert(0xFFFFFFF0u, "big"));
    EXPECT_EQ(Listing(xMap), (std::vector<std::string>{"1:one", "5:FIVE", "5:five", "4294967280:big"}));

    EXPECT_STREQ(xMap.Find(5).GetData()->m_tValue.GetString(), "FIVE");
    EXPECT_FALSE(xMap.Find(3).IsValid());
    EXPECT_FALSE(xMap.Contains(6));
    EXPECT_STREQ(xMap.GetFront()->GetString(), "one");
    EXPECT_STREQ(xMap.GetBack()->GetString(), "big");

    auto it = xMap.InsertIterator(5, "Five");
    ASSERT_TRUE(it.IsValid());
    // Index 1 is right behind key 1 and in front of the two older entries with key 5.
    EXPECT_EQ(it.GetIndex(), 1u);
    ASSERT_TRUE(xMap.Erase(it));
    // With "Five" erased again, Find gives the next newest, "FIVE". Erasing that leaves the oldest
    // entry, "five".
    auto xFound = xMap.Find(5);
    ASSERT_TRUE(xMap.Erase(xFound));
    EXPECT_EQ(Listing(xMap), (std::vector<std::string>{"1:one", "5:five", "4294967280:big"}));

    xMap.Clear();
    EXPECT_TRUE(xMap.IsEmpty());
    // Clear drops the entries but keeps the storage, so the map can be filled again up to 8.
    EXPECT_EQ(xMap.GetCapacity(), 8u);
}

TEST(CollectionMultiMap, FullMapAssertsAndKeepsItsEntries)
{
    TextMultiMap xMap(2, nullptr);
    ASSERT_TRUE(xMap.Insert(2, "two"));
    ASSERT_TRUE(xMap.Insert(1, "one"));
    // The capture has to be alive before the refused insert, as it collects just the reports made
    // during its lifetime.
    ReportCapture xReports;
    // Key 0 would go in front of both entries and key 3 behind them. The final listing shows that
    // neither attempt shifted or overwrote an element.
    EXPECT_FALSE(xMap.Insert(0, "zero"));
    EXPECT_THAT(xReports.Take(), HasSubstr("Array size has reached capacity"));
    EXPECT_FALSE(xMap.InsertIterator(3, "three").IsValid());
    EXPECT_EQ(Listing(xMap), (std::vector<std::string>{"1:one", "2:two"}));
}

TEST(CollectionMap, RefusesAPresentKeyEveryWay)
{
    TextMap xMap(8, nullptr);
    ASSERT_TRUE(xMap.Insert(7, "seven"));
    ASSERT_TRUE(xMap.Insert(3, "three"));

    // Each of the three ways to insert finds the key present and leaves the stored text as it was;
    // the new value does not replace the old one.
    EXPECT_FALSE(xMap.Insert(7, "SEVEN"));
    EXPECT_FALSE(xMap.InsertEntry(TextMap::Entry(3, "THREE")));
    EXPECT_FALSE(xMap.InsertIterator(7, "Seven").IsValid());
    EXPECT_EQ(Listing(xMap), (std::vector<std::string>{"3:three", "7:seven"}));

    EXPECT_TRUE(xMap.InsertEntry(TextMap::Entry(4, "four")));
    auto it = xMap.InsertIterator(9, "nine");
    ASSERT_TRUE(it.IsValid());
    EXPECT_EQ(it.GetData()->m_tKey, 9u);

    // Copies are independent.
    TextMap xCopy(xMap);
    // Clearing the copy must not touch the original, which would happen if the two shared storage.
    xCopy.Clear();
    EXPECT_EQ(Listing(xMap), (std::vector<std::string>{"3:three", "4:four", "7:seven", "9:nine"}));
    xCopy = xMap;
    EXPECT_EQ(Listing(xCopy), Listing(xMap));
}
