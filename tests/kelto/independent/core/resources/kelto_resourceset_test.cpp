/*
 * Drives a 16-bucket hashed resource set together with the static resource system whose banks
 * decide how long a resource lives. An added resource is marked with the bank that is current at
 * that moment, and destroying a bank frees what no other bank still holds. The fixture starts the
 * system before a test; afterwards it empties the set, shuts the system down and checks that a
 * live-object counter is back at zero. Resources are handed over as raw pointers and the tests
 * never delete one, so that counter shows leaks and double deletes alike.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"

namespace
{
// Counts its living instances in a static, so a forgotten delete leaves the count above zero and a
// second delete takes it below.
struct Resource
{
    explicit Resource(int iValue) : m_iValue(iValue) { ++s_iLive; }
    ~Resource() { --s_iLive; }
    int m_iValue;
    static int s_iLive;
};
int Resource::s_iLive = 0;

typedef Kelto_HashedResourceSet<Resource, 16> TestSet;

class ResourceTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_Resource_System::Initialise(); }
    void TearDown() override
    {
        // The set is a fixture member and is destroyed only after TearDown returns, so it has to
        // be emptied by hand before the counter can be checked.
        m_xSet.Clear();
        Kelto_Resource_System::Shutdown();
        EXPECT_EQ(0, Resource::s_iLive);
    }
    TestSet m_xSet{"TestSet"};
};

const u32 uHASH_A = 0x1111, uHASH_B = 0x2222;
} // namespace

TEST_F(ResourceTest, PermanentBankAndBankLimit)
{
    // Initialise leaves the permanent bank at index 0 and makes it current, which is why the loops
    // below start at 1.
    EXPECT_EQ(0, Kelto_Resource_System::FindResourceBankIndex(uKELTO_RESOURCE_BANK_HASH_PERMANENT));
    EXPECT_EQ(0, Kelto_Resource_System::GetCurrentResourceBank());
    EXPECT_EQ(1, Kelto_Resource_System::GetBankTextureGroup(0));
    for (u32 i = 1; i < 32; ++i)
    {
        ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(0x100 + i, "Level", 7));
        EXPECT_EQ(static_cast<int>(i), Kelto_Resource_System::GetCurrentResourceBank());
    }
    // The loop took indices 1 to 31 and the permanent bank holds 0, so the 32 places are used up.
    // The refused bank must leave no trace: neither the lookup nor the destroy finds its hash.
    EXPECT_FALSE(Kelto_Resource_System::CreateResourceBank(0x999, "Thirty-third", 7));
    EXPECT_EQ(-1, Kelto_Resource_System::FindResourceBankIndex(0x999));
    EXPECT_FALSE(Kelto_Resource_System::DestroyResourceBank(0x999));
    for (u32 i = 1; i < 32; ++i)
        EXPECT_TRUE(Kelto_Resource_System::DestroyResourceBank(0x100 + i));
}

TEST_F(ResourceTest, AddingAKeyTwiceKeepsTheFirstResource)
{
    // The flag must not change the outcome, so both values go through the same steps.
    for (bool bAssert : {true, false})
    {
        Resource* pxFirst = KELTO_NEW Resource(1);
        ASSERT_TRUE(m_xSet.AddResource(42, pxFirst, bAssert));
        EXPECT_TRUE(m_xSet.AddResource(42, KELTO_NEW Resource(2), bAssert)); // the second object is deleted
        EXPECT_TRUE(m_xSet.AddResource(42, pxFirst, bAssert));              // the same object is kept
        EXPECT_EQ(1u, m_xSet.GetNumResources());
        EXPECT_EQ(pxFirst, m_xSet.GetResource(42));
        // Three adds leave one survivor: object 2 was deleted on arrival, and adding pxFirst again
        // neither deleted it nor made a second entry.
        EXPECT_EQ(1, Resource::s_iLive);
        m_xSet.Clear();
        EXPECT_EQ(0, Resource::s_iLive);
    }
}

TEST_F(ResourceTest, BanksReleaseOnlyWhatNoOtherBankHolds)
{
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uHASH_A, "LevelA", 10));
    m_xSet.AddResource(1, KELTO_NEW Resource(1), true);
    m_xSet.AddResource(2, KELTO_NEW Resource(2), true);
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uHASH_B, "LevelB", 11));
    m_xSet.AddResource(2, KELTO_NEW Resource(22), true); // shared with A; the first object stays
    m_xSet.AddResource(3, KELTO_NEW Resource(3), true);
    EXPECT_EQ(3u, m_xSet.GetNumResources());

    // Resource 1 is held by A alone and goes with it. Resource 2 is held by A and B, so it
    // outlives A with its first value 2, not 22.
    EXPECT_TRUE(Kelto_Resource_System::DestroyResourceBank(uHASH_A));
    EXPECT_EQ(nullptr, m_xSet.GetResource(1));
    ASSERT_NE(nullptr, m_xSet.GetResource(2));
    EXPECT_EQ(2, m_xSet.GetResource(2)->m_iValue);
    EXPECT_TRUE(m_xSet.IsConsistent());

    EXPECT_TRUE(Kelto_Resource_System::DestroyResourceBank(uHASH_B));
    EXPECT_EQ(0u, m_xSet.GetNumResources());
    EXPECT_EQ(0, Resource::s_iLive);
    // B was current: none is now, and a resource added then carries bit 31.
    EXPECT_EQ(-1, Kelto_Resource_System::GetCurrentResourceBank());
    // No bank in this test owns this resource, so it stays until the Clear in TearDown.
    m_xSet.AddResource(5, KELTO_NEW Resource(5), true);
    EXPECT_EQ(0x80000000u, m_xSet.GetBanksOfResource(5));
    EXPECT_EQ(0x80000000u, Kelto_ResourceSet_GetBankMask(-1));
    EXPECT_EQ(1u, Kelto_ResourceSet_GetBankMask(0));
}

TEST_F(ResourceTest, BucketsStaySortedAndLookupsMiss)
{
    // The bucket is the key modulo 16: 0x50, 0x10, 0x30, 0x40 and 0x20 share bucket 0, while 0x11
    // and 0x01 share bucket 1. Both groups arrive out of order, so the order has to come from the
    // set.
    const u32 auKeys[] = {0x50, 0x10, 0x30, 0x11, 0x40, 0x20, 0x01};
    for (u32 uKey : auKeys)
        m_xSet.AddResource(uKey, KELTO_NEW Resource(static_cast<int>(uKey)), true);
    EXPECT_TRUE(m_xSet.IsConsistent());
    m_xSet.Verify();
    for (u32 uKey : auKeys)
        ASSERT_EQ(static_cast<int>(uKey), m_xSet.GetResource(uKey)->m_iValue);
    EXPECT_EQ(nullptr, m_xSet.GetResource(0x00)); // below every key of bucket 0
    EXPECT_EQ(nullptr, m_xSet.GetResource(0x25)); // between keys
    // 0x60 also falls in bucket 0, above its largest key 0x50, so the search runs off the end.
    EXPECT_EQ(nullptr, m_xSet.GetResource(0x60)); // past the end
}

TEST_F(ResourceTest, EfficiencyReportClassifiesBuckets)
{
    // 16 buckets, 40 nodes: average 3, half 1.
    const u32 auSizes[16] = {1, 3, 4, 6, 7, 3, 3, 3, 3, 3, 3, 1, 0, 0, 0, 0};
    // Keys that differ by a multiple of 16 land in one bucket: bucket 4 gets 4, 20, 36 and so on
    // up to 100, seven keys.
    for (u32 uBucket = 0; uBucket < 16; ++uBucket)
        for (u32 n = 0; n < auSizes[uBucket]; ++n)
            m_xSet.AddResource(uBucket + 16 * n, KELTO_NEW Resource(0), true);
    Kelto_ResourceSet_EfficiencyReport x;
    m_xSet.GetEfficiencyReport(x);
    EXPECT_EQ(40u, x.m_uNumNodes);
    EXPECT_EQ(16u, x.m_uNumBuckets);
    // 40 / 16 is 2.5, reported as 3. Against that average size 1 is light, 3 is average, 4 and 6
    // are heavy, and 7 is very heavy because it exceeds twice the average.
    EXPECT_EQ(3u, x.m_uAverageBucketSize);
    EXPECT_EQ(4u, x.m_uEmptyBuckets);
    EXPECT_EQ(0u, x.m_uVeryLightBuckets);
    EXPECT_EQ(2u, x.m_uLightBuckets);
    EXPECT_EQ(7u, x.m_uAverageBuckets);
    EXPECT_EQ(2u, x.m_uHeavyBuckets);
    EXPECT_EQ(1u, x.m_uVeryHeavyBuckets);
    EXPECT_EQ(7u, x.m_uLargestBucket);
    EXPECT_EQ(0u, x.m_uSmallestBucket);

    // The depth is the base-2 logarithm rounded up: 40 lies between 32 and 64 and gives 6, as does
    // 64 itself.
    EXPECT_EQ(0u, Kelto_ResourceSet::GetBinaryTreeDepth(1));
    EXPECT_EQ(6u, Kelto_ResourceSet::GetBinaryTreeDepth(40));
    EXPECT_EQ(6u, Kelto_ResourceSet::GetBinaryTreeDepth(64));
    EXPECT_TRUE(Kelto_Resource_System::Command_OutputEfficiencyReportAll(false));
    EXPECT_TRUE(Kelto_Resource_System::Command_VerifyAll(false));
}

TEST_F(ResourceTest, ShutdownDestroysLeftoverBanksAndSetsRegisterUpToTheLimit)
{
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uHASH_A, "LevelA", 10));
    m_xSet.AddResource(1, KELTO_NEW Resource(1), true);
    Kelto_Resource_System::Shutdown(); // reports LevelA, then frees it and the permanent bank
    EXPECT_EQ(0u, m_xSet.GetNumResources());
    EXPECT_EQ(-1, Kelto_Resource_System::FindResourceBankIndex(uHASH_A));
    // TearDown calls Shutdown once more, so the system is brought up again first.
    Kelto_Resource_System::Initialise();

    const u32 uBefore = Kelto_Resource_System::GetNumResourceSets();
    std::vector<std::unique_ptr<TestSet>> axSets;
    // Makes two sets more than there are places left. They sit behind unique_ptr so that growth of
    // the vector does not move a set to another address.
    for (u32 i = uBefore; i < KELTO_RESOURCE_MAX_SETS + 2; ++i)
        axSets.push_back(std::make_unique<TestSet>("Extra"));
    EXPECT_EQ(static_cast<u32>(KELTO_RESOURCE_MAX_SETS), Kelto_Resource_System::GetNumResourceSets());
    axSets.clear(); // the two unregistered ones report on the way out
    EXPECT_EQ(uBefore, Kelto_Resource_System::GetNumResourceSets());
}

// The set keeps its own copy of the whole name, however long; none gives "".
TEST_F(ResourceTest, SetKeepsACopyOfItsWholeName)
{
    std::string sName(100, 'n');
    sName += "-end";
    TestSet xLong(sName.c_str());
    // Changing the source after construction would show through if the set had kept the pointer.
    sName[0] = 'X';
    EXPECT_EQ(std::string(xLong.GetName()), std::string(100, 'n') + "-end");
    TestSet xUnnamed(nullptr);
    EXPECT_STREQ(xUnnamed.GetName(), "");
    EXPECT_STREQ(m_xSet.GetName(), "TestSet");
}
