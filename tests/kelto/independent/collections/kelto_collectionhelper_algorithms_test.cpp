/*
 * Runs the sorted-range, comparison, copying and sorting helpers on small hand-made collections
 * whose results can be worked out by eye. Inputs reach the algorithms as pairs of iterators, while
 * results are appended to an output vector that must already have room. The sorted helpers rely on
 * inputs ordered by the same comparison they use, either the element's own or one passed in.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cctype>
#include <string>
#include <vector>

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/collections/kelto_collectionhelper_algorithms.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto_collection_testsupport.h"

using ::testing::HasSubstr;
namespace Algo = Kelto_CollectionHelper_Algorithms;

namespace
{
// Reserves room for the current size plus the new values, so it also works on a vector that
// already holds elements.
template <class T>
void FillCollectionhelperAlgorithms(Kelto_Collection_Vector<T>& x, std::initializer_list<T> xValues)
{
    x.Reserve(x.GetSize() + static_cast<u32>(xValues.size()));
    for (const T& t : xValues)
        x.PushBack(t);
}

template <class T>
std::vector<T> ContentsAlgorithms(Kelto_Collection_Vector<T>& x)
{
    std::vector<T> xOut;
    for (auto it = x.GetBegin(); it.IsValid(); ++it)
        xOut.push_back(*it.GetData());
    return xOut;
}

// Two characters count as equal when neither is less than the other, so 'b' and 'B' match in the
// sorted algorithms.
struct CaseInsensitiveLess
{
    bool operator()(char a, char b) const { return std::tolower(a) < std::tolower(b); }
};
} // namespace

TEST(CollectionAlgorithms, LowerBoundAndFindSorted)
{
    Kelto_Collection_Vector<int> x;
    FillCollectionhelperAlgorithms(x, {1, 3, 5});
    // The expected index is that of the first element not less than the key. In {1, 3, 5} the key
    // 4 gives 2, the position of 5, and 9 gives 3, the end.
    const struct
    {
        int iKey;
        u32 uLowerBound;
    } axCases[] = {{4, 2}, {0, 0}, {1, 0}, {3, 1}, {5, 2}, {9, 3}};
    for (const auto& c : axCases)
        EXPECT_EQ(Algo::LowerBound_Sorted(x.GetBegin(), x.GetEnd(), c.iKey).GetIndex(), c.uLowerBound) << c.iKey;

    Kelto_Collection_Vector<int> xEmpty;
    EXPECT_EQ(Algo::LowerBound_Sorted(xEmpty.GetBegin(), xEmpty.GetEnd(), 3), xEmpty.GetBegin());

    Kelto_Collection_Vector<int> xDup;
    FillCollectionhelperAlgorithms(xDup, {1, 3, 3, 5});
    // Of the repeated 3s the first is found. For 4 the lower bound stops at 5, which isn't equal,
    // and for 6 it is the end itself; both count as not found.
    EXPECT_EQ(Algo::Find_Sorted(xDup.GetBegin(), xDup.GetEnd(), 3).GetIndex(), 1u);
    EXPECT_EQ(Algo::Find_Sorted(xDup.GetBegin(), xDup.GetEnd(), 4), xDup.GetEnd());
    EXPECT_EQ(Algo::Find_Sorted(xDup.GetBegin(), xDup.GetEnd(), 6), xDup.GetEnd());
}

TEST(CollectionAlgorithms, UnionKeepsTheLargerRepeatCount)
{
    Kelto_Collection_Vector<int> xA, xB, xOut;
    FillCollectionhelperAlgorithms(xA, {1, 3, 5, 7, 9, 11});
    FillCollectionhelperAlgorithms(xB, {1, 1, 2, 3, 5, 8, 13});
    // The union does not enlarge its output, so room is reserved up front. The value 1 occurs once
    // in the first input and twice in the second, hence twice in the result.
    xOut.Reserve(16);
    Algo::Union_Sorted(xA.GetBegin(), xA.GetEnd(), xB.GetBegin(), xB.GetEnd(), xOut);
    EXPECT_EQ(ContentsAlgorithms(xOut), (std::vector<int>{1, 1, 2, 3, 5, 7, 8, 9, 11, 13}));

    Kelto_Collection_Vector<char> xC, xD, xText;
    FillCollectionhelperAlgorithms(xC, {'a', 'b', 'B', 'B', 'f', 'H'});
    FillCollectionhelperAlgorithms(xD, {'A', 'B', 'b', 'C', 'D', 'F', 'F', 'h', 'h'});
    xText.Reserve(16);
    // Matching elements come from the first range, and the second adds only its surplus. So 'f'
    // against 'F', 'F' yields 'f', 'F', while three b's against two yield the first range's three
    // in their own spelling.
    Algo::Union_Sorted(xC.GetBegin(), xC.GetEnd(), xD.GetBegin(), xD.GetEnd(), xText, CaseInsensitiveLess());
    EXPECT_EQ(ContentsAlgorithms(xText), (std::vector<char>{'a', 'b', 'B', 'B', 'C', 'D', 'f', 'F', 'H', 'h'}));

    // Engine texts order without regard to case by themselves.
    Kelto_Collection_Vector<Kelto_String> xE, xF, xWords;
    FillCollectionhelperAlgorithms<Kelto_String>(xE, {"apple", "Banana", "cherry"});
    FillCollectionhelperAlgorithms<Kelto_String>(xF, {"APPLE", "banana", "BANANA", "date"});
    xWords.Reserve(8);
    Algo::Union_Sorted(xE.GetBegin(), xE.GetEnd(), xF.GetBegin(), xF.GetEnd(), xWords);
    std::vector<std::string> xWordTexts;
    for (auto it = xWords.GetBegin(); it.IsValid(); ++it)
        xWordTexts.push_back(it.GetData()->GetString());
    EXPECT_EQ(xWordTexts, (std::vector<std::string>{"apple", "Banana", "BANANA", "cherry", "date"}));
    // The first two words, "apple" and "Banana", have counterparts in other spellings in the
    // second list; "cherry" has none, so the full range fails.
    EXPECT_TRUE(Algo::Includes_Sorted(xF.GetBegin(), xF.GetEnd(), xE.GetBegin(), xE.GetBegin() + 2));
    EXPECT_FALSE(Algo::Includes_Sorted(xF.GetBegin(), xF.GetEnd(), xE.GetBegin(), xE.GetEnd()));

    // A full output drops the rest with the capacity report.
    Kelto_Collection_Vector<int> xSmall(2, nullptr);
    Algo::Union_Sorted(xA.GetBegin(), xA.GetEnd(), xB.GetBegin(), xB.GetEnd(), xSmall);
    EXPECT_EQ(ContentsAlgorithms(xSmall), (std::vector<int>{1, 1}));
}

// The step from 5 down to 2 triggers the report, yet all four values are still written. The test
// checks their number and not their order, which unsorted input leaves open.
TEST(CollectionAlgorithms, UnsortedInputIsReportedAndTheWalkGoesOn)
{
    Kelto_Collection_Vector<int> xA, xB, xOut;
    FillCollectionhelperAlgorithms(xA, {1, 5, 2});
    FillCollectionhelperAlgorithms(xB, {3});
    xOut.Reserve(8);
    ReportCapture xReports;
    Algo::Union_Sorted(xA.GetBegin(), xA.GetEnd(), xB.GetBegin(), xB.GetEnd(), xOut);
    EXPECT_THAT(xReports.Take(), HasSubstr("Iterator is not from a sorted-collection."));
    EXPECT_EQ(xOut.GetSize(), 4u);
}

TEST(CollectionAlgorithms, IncludesEqualTransformCopy)
{
    Kelto_Collection_Vector<int> xA, xB, xC, xEmpty;
    FillCollectionhelperAlgorithms(xA, {1, 2, 3, 4});
    FillCollectionhelperAlgorithms(xB, {2, 4});
    FillCollectionhelperAlgorithms(xC, {2, 2});
    EXPECT_TRUE(Algo::Includes_Sorted(xA.GetBegin(), xA.GetEnd(), xB.GetBegin(), xB.GetEnd()));
    // Repeats count: {2, 2} needs two 2s in the larger range, and {1, 2, 3, 4} has one. An empty
    // range is included in anything.
    EXPECT_FALSE(Algo::Includes_Sorted(xA.GetBegin(), xA.GetEnd(), xC.GetBegin(), xC.GetEnd()));
    EXPECT_TRUE(Algo::Includes_Sorted(xA.GetBegin(), xA.GetEnd(), xEmpty.GetBegin(), xEmpty.GetEnd()));

    // The first range sets the length of the comparison. An empty one equals anything and {1, 2}
    // equals the start of {1, 2, 3, 4}, but the reverse fails once the second range is used up.
    EXPECT_TRUE(Algo::Equal(xEmpty.GetBegin(), xEmpty.GetEnd(), xA.GetBegin()));
    EXPECT_FALSE(Algo::Equal(xB.GetBegin(), xB.GetEnd(), xA.GetBegin() + 1));
    // With the offset, 2 and 4 are compared to 2 and 3: plain equality fails on the second pair,
    // while the passed test holds for both.
    EXPECT_TRUE(Algo::Equal(xB.GetBegin(), xB.GetEnd(), xA.GetBegin() + 1, [](int a, int b) { return a >= b; }));
    Kelto_Collection_Vector<int> xPrefix;
    FillCollectionhelperAlgorithms(xPrefix, {1, 2});
    EXPECT_TRUE(Algo::Equal(xPrefix.GetBegin(), xPrefix.GetEnd(), xA.GetBegin()));
    EXPECT_FALSE(Algo::Equal(xA.GetBegin(), xA.GetEnd(), xPrefix.GetBegin())); // second range runs out

    Kelto_Collection_Vector<int> xOut(8, nullptr);
    Algo::Transform(xB.GetBegin(), xB.GetEnd(), xOut, [](int i) { return i * 10; });
    // Copy appends behind what Transform wrote, so both results end up in one vector.
    Algo::Copy(xC.GetBegin(), xC.GetEnd(), xOut);
    EXPECT_EQ(ContentsAlgorithms(xOut), (std::vector<int>{20, 40, 2, 2}));
}

TEST(CollectionAlgorithms, SortOfFourByteArrays)
{
    // The values straddle the sign bit. Read as signed, 0x80000000 would be the lowest and come
    // first; the unsigned comparison places it last.
    u32 auValues[] = {5, 0x80000000u, 1, 0x7FFFFFFFu, 3};
    Algo::Sort(auValues, 5, [](const void* a, const void* b) {
        const u32 x = *static_cast<const u32*>(a), y = *static_cast<const u32*>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    EXPECT_THAT(auValues, ::testing::ElementsAre(1u, 3u, 5u, 0x7FFFFFFFu, 0x80000000u));
}
