/*
 * Checks four small helpers on their own, without a server or fixture: a variant that holds a
 * cloned fetcher, a reader that takes a state byte only from a given version on, the min, max and
 * abs templates, and the copying of a property record. A common theme is what stays untouched: a
 * refused read must leave its output and the stream as they were, and a copy must not lean on its
 * source.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_blackboardfetcher.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/entity/kelto_entity.h"

namespace
{
class CountingFetcher : public Kelto_BlackboardFetcher
{
public:
    explicit CountingFetcher(int iTag) : m_iTag(iTag) {}
    Kelto_Blackboard* Fetch(u32) const override { return nullptr; }
    // The clone is a new object with the same tag, so a test can tell which fetcher it got by tag
    // and whether it is a separate one by address.
    Kelto_BlackboardFetcher* Clone() const override { return new CountingFetcher(m_iTag); }
    int m_iTag;
};

TEST(SmallServices, ABlackboardFetcherIsReadOnlyFromItsOwnKind)
{
    Kelto_Any_BlackboardFetcher xOut(new CountingFetcher(1));
    const Kelto_Any_Type xInt(static_cast<s32>(5));
    // The variant holds an integer, so the read fails and xOut must still hold the fetcher tagged
    // 1.
    EXPECT_FALSE(xInt.GetValue(xOut));
    EXPECT_EQ(static_cast<const CountingFetcher*>(xOut.GetFetcher())->m_iTag, 1);
    Kelto_Any_Type xHeld;
    // The temporary dies at the end of this statement, so later reads depend on what xHeld keeps
    // for itself.
    xHeld = Kelto_Any_BlackboardFetcher(new CountingFetcher(7));
    EXPECT_EQ(xHeld.GetType(), 19u);
    ASSERT_TRUE(xHeld.GetValue(xOut));
    EXPECT_EQ(static_cast<const CountingFetcher*>(xOut.GetFetcher())->m_iTag, 7);
    Kelto_Any_BlackboardFetcher xAgain;
    ASSERT_TRUE(xHeld.GetValue(xAgain));
    EXPECT_NE(xAgain.GetFetcher(), xOut.GetFetcher()) << "each read holds its own clone";
}

TEST(SmallServices, AStateByteIsReadOnlyFromItsFirstVersion)
{
    struct Case
    {
        u32 uVersion;
        bool bRead;
    };
    for (const Case& x : {Case{4, false}, Case{5, true}, Case{6, true}})
    {
        // The second byte is a guard: a read that took more than one byte would move the position
        // past 1.
        const std::vector<u8> au = {3, 0xAA};
        Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        Kelto_Chunk_VersionedReader<> xReader(xStream);
        xReader.SetVersion(x.uVersion, 6, 0xFFFF);
        Kelto_Entity_StateFlags ucState = 0x40;
        EXPECT_EQ(xReader.ReadStateFlagsIfVersion(5, ucState), x.bRead) << x.uVersion;
        EXPECT_EQ(ucState, x.bRead ? 3 : 0x40);
        EXPECT_EQ(xStream.GetPosition(), x.bRead ? 1u : 0u);
    }
}

TEST(SmallServices, MathsCopiesCompareAsTheirTypes)
{
    // Compared as signed numbers, 0xFFFFFFFF would be -1 and lose to 1.
    EXPECT_EQ(Kelto_Maths::Max<u32>(0xFFFFFFFFu, 1u), 0xFFFFFFFFu);
    EXPECT_EQ(Kelto_Maths::Min<u32>(3u, 3u), 3u);
    EXPECT_EQ(Kelto_Maths::Max<float>(-1.0f, 2.0f), 2.0f);
    EXPECT_EQ(Kelto_Maths::Min<float>(-1.0f, 2.0f), -1.0f);
    EXPECT_EQ(Kelto_Maths::Abs(-2.5f), 2.5f);
}

TEST(SmallServices, ACopiedPropertyRecordOutlivesItsSource)
{
    Kelto_Entity_PropertyRecord* pxSource = new Kelto_Entity_PropertyRecord{
        0x1234u, Kelto_Any_Type(static_cast<s32>(9)), 3, 1, Kelto_String("Guid"), Kelto_String("The unique ID."),
        Kelto_String(), Kelto_String()};
    const Kelto_Entity_PropertyRecord xCopy = *pxSource;
    // The source goes before the first check, so a copy that shared its strings or value would be
    // caught here.
    delete pxSource;
    EXPECT_EQ(xCopy.m_uNameHash, 0x1234u);
    s32 iValue = 0;
    ASSERT_TRUE(xCopy.m_xValue.GetValue(iValue));
    EXPECT_EQ(iValue, 9);
    EXPECT_EQ(xCopy.m_uKind, 3u);
    EXPECT_EQ(xCopy.m_uAccess, 1u);
    EXPECT_TRUE(xCopy.m_xName == "Guid");
    EXPECT_TRUE(xCopy.m_xDescription == "The unique ID.");
}
} // namespace
