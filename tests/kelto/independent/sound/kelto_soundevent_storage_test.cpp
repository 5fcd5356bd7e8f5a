/*
 * Checks how long sound events and samples live in the storage, which is shared static state.
 * Adding goes to the current resource bank, so a test chooses the bank first and then adds an
 * event, a sample or a mapping. An entry lasts until the last bank holding it is destroyed, and an
 * event lasts as long as some key still maps to it. The fixture makes two banks before each test
 * and clears the storage on both sides of it.
 */
#include "kelto/independent/sound/kelto_soundevent_storage.h"

#include <gtest/gtest.h>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "support/kelto_test_asserts.h"

namespace
{
const u32 uSTORAGE_BANK_A = 0x51A7B0B5u;
const u32 uSTORAGE_BANK_B = 0x51A7B0B6u;
// A key with no event of its own, used as a second name for an event.
const u32 uSTORAGE_ALIAS = 0x51A7B0B7u;

class SoundEventStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops whatever earlier tests left in the static storage, so that the resource counts
        // start from zero.
        Kelto_SoundEvent_Storage::Shutdown();
        Kelto_Resource_System::CreateResourceBank(uSTORAGE_BANK_A, "TestLevel51", 0);
        Kelto_Resource_System::CreateResourceBank(uSTORAGE_BANK_B, "TestLevel51B", 0);
        // Reports made while the banks were created don't belong to the test.
        m_xAsserts.Clear();
    }
    void TearDown() override
    {
        for (u32 uBank : {uSTORAGE_BANK_A, uSTORAGE_BANK_B})
            if (Kelto_Resource_System::FindResourceBankIndex(uBank) >= 0)
                Kelto_Resource_System::DestroyResourceBank(uBank);
        Kelto_SoundEvent_Storage::Shutdown();
    }
    // The bank must exist, as the index is used as a shift count and a missing bank has a negative
    // one. Index 3, for example, gives 8.
    static u32 Bit(u32 uBank) { return 1u << Kelto_Resource_System::FindResourceBankIndex(uBank); }
    static Kelto_SoundEvent* AddEventIn(u32 uBank, const char* szName, bool* pbExisted)
    {
        // The bank stays current after the call, so later additions in the same test go there too.
        Kelto_Resource_System::SetCurrentResourceBank(uBank);
        // A hash of 0 makes the storage take the hash of the name as the key.
        return Kelto_SoundEvent_Storage::AddEvent(szName, pbExisted, 0);
    }

    Kelto_TestAssertCapture m_xAsserts;
};
} // namespace

TEST_F(SoundEventStorageTest, AnEventOfTwoBanksLivesUntilBothAreFreed)
{
    // Starts as true, so the check below shows that the call wrote false.
    bool bExisted = true;
    Kelto_SoundEvent* px = AddEventIn(uSTORAGE_BANK_A, "Shared", &bExisted);
    EXPECT_FALSE(bExisted);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetHashID(), Kelto_GetHashID("Shared"));
    // The event's own key counts as its first mapping.
    EXPECT_EQ(px->m_uMappingCount, 1u);
    EXPECT_EQ(AddEventIn(uSTORAGE_BANK_B, "Shared", &bExisted), px);
    EXPECT_TRUE(bExisted);
    const u32 uKey = Kelto_GetHashID("Shared");
    EXPECT_EQ(Kelto_SoundEvent_Storage::GetEventSet().GetBanksOfResource(uKey), Bit(uSTORAGE_BANK_A) | Bit(uSTORAGE_BANK_B));
    // The second bank adds its bit to the existing entry. It is no new mapping, so the count stays
    // at 1.
    EXPECT_EQ(px->m_uMappingCount, 1u);
    // Samples likewise; a sample is keyed by its name's hash.
    Kelto_Resource_System::SetCurrentResourceBank(uSTORAGE_BANK_A);
    Kelto_SoundSample* pxSample = Kelto_SoundEvent_Storage::AddSample("SharedSample", &bExisted);
    Kelto_Resource_System::SetCurrentResourceBank(uSTORAGE_BANK_B);
    EXPECT_EQ(Kelto_SoundEvent_Storage::AddSample("SharedSample", &bExisted), pxSample);
    EXPECT_TRUE(bExisted);

    // Bank B still holds both entries, so the same pointers must be found until it is destroyed as
    // well.
    Kelto_Resource_System::DestroyResourceBank(uSTORAGE_BANK_A);
    EXPECT_EQ(Kelto_SoundEvent_System::FindEvent(uKey), px);
    EXPECT_EQ(Kelto_SoundEvent_Storage::FindSample(Kelto_GetHashID("SharedSample")), pxSample);
    Kelto_Resource_System::DestroyResourceBank(uSTORAGE_BANK_B);
    EXPECT_EQ(Kelto_SoundEvent_System::FindEvent(uKey), nullptr);
    EXPECT_EQ(Kelto_SoundEvent_Storage::FindSample(Kelto_GetHashID("SharedSample")), nullptr);
    EXPECT_EQ(Kelto_SoundEvent_Storage::GetEventSet().GetNumResources(), 0u);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(SoundEventStorageTest, AMappingOfAnotherBankKeepsTheEventAlive)
{
    bool bExisted = false;
    Kelto_SoundEvent* px = AddEventIn(uSTORAGE_BANK_A, "Mapped", &bExisted);
    Kelto_Resource_System::SetCurrentResourceBank(uSTORAGE_BANK_B);
    EXPECT_TRUE(Kelto_SoundEvent_Storage::AddMapping(uSTORAGE_ALIAS, px->GetHashID()));
    // The own key in bank A and the alias in bank B.
    EXPECT_EQ(px->m_uMappingCount, 2u);
    EXPECT_EQ(Kelto_SoundEvent_System::FindEvent(uSTORAGE_ALIAS), px);
    EXPECT_EQ(Kelto_SoundEvent_System::GetEvent(uSTORAGE_ALIAS, false), px);
    // A second mapping of the key in its bank re-banks it and keeps its event.
    EXPECT_TRUE(Kelto_SoundEvent_Storage::AddMapping(uSTORAGE_ALIAS, px->GetHashID()));
    EXPECT_EQ(px->m_uMappingCount, 2u);

    Kelto_Resource_System::DestroyResourceBank(uSTORAGE_BANK_A);
    // The own key went with its bank, while the event object stays for the alias. Reading px is
    // therefore still valid here, and the count has dropped from 2 to 1.
    EXPECT_EQ(Kelto_SoundEvent_System::FindEvent(px->GetHashID()), nullptr);
    EXPECT_EQ(Kelto_SoundEvent_System::FindEvent(uSTORAGE_ALIAS), px);
    EXPECT_EQ(px->m_uMappingCount, 1u);
    EXPECT_STREQ(px->GetName(), "Mapped");
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    // Takes the last mapping away. From here on the checks go by the key and don't read px.
    Kelto_Resource_System::DestroyResourceBank(uSTORAGE_BANK_B);
    EXPECT_EQ(Kelto_SoundEvent_System::FindEvent(uSTORAGE_ALIAS), nullptr);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(SoundEventStorageTest, MissingTargetsAndRepeatsInOneBankAreReported)
{
    Kelto_Resource_System::SetCurrentResourceBank(uSTORAGE_BANK_A);
    EXPECT_FALSE(Kelto_SoundEvent_Storage::AddMapping(uSTORAGE_ALIAS, 0x51A7B0B8u));
    EXPECT_TRUE(m_xAsserts.Has("Failed to find target event for sound event mapping"));
    // A refused mapping leaves nothing behind under its key.
    EXPECT_EQ(Kelto_SoundEvent_System::FindEvent(uSTORAGE_ALIAS), nullptr);
    EXPECT_EQ(Kelto_SoundEvent_System::GetEvent(uSTORAGE_ALIAS, true), nullptr);
    m_xAsserts.Clear();
    Kelto_SoundEvent_System::GetEvent(0x51A7B0B8u, false);
    EXPECT_TRUE(m_xAsserts.Has("Failed to find sound event with hash ID 0x51A7B0B8"));

    // The readers skip what is already present: adding it again in its own bank is quiet.
    m_xAsserts.Clear();
    bool bExisted = false;
    Kelto_SoundEvent* px = Kelto_SoundEvent_Storage::AddEvent("Again", &bExisted, 0x51A7B0B9u);
    // A hash given by the caller is the key, and the name is not hashed.
    EXPECT_EQ(px->GetHashID(), 0x51A7B0B9u);
    EXPECT_EQ(Kelto_SoundEvent_Storage::AddEvent("Again", &bExisted, 0x51A7B0B9u), px);
    EXPECT_TRUE(bExisted);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(SoundEventStorageTest, ShutdownFreesEverythingQuietly)
{
    bool bExisted = false;
    Kelto_Resource_System::SetCurrentResourceBank(uSTORAGE_BANK_A);
    Kelto_SoundSample* pxSample = Kelto_SoundEvent_Storage::AddSample("Leaf", &bExisted);
    Kelto_SoundEvent* pxInner = Kelto_SoundEvent_Storage::AddEvent("Inner", &bExisted, 0);
    // The playables are plain pointers from event to event and from event to sample. Shutdown has
    // to free such a chain without an entry reaching for one that is already gone.
    pxInner->m_apxPlayables.push_back(pxSample);
    Kelto_SoundEvent* pxOuter = Kelto_SoundEvent_Storage::AddEvent("Outer", &bExisted, 0);
    pxOuter->m_apxPlayables.push_back(pxInner);
    Kelto_SoundEvent_Storage::AddMapping(uSTORAGE_ALIAS, pxOuter->GetHashID());
    // Inner, Outer and the alias: a mapping is a resource of its own in the event set, and samples
    // are in another set.
    EXPECT_EQ(Kelto_SoundEvent_Storage::GetEventSet().GetNumResources(), 3u);
    Kelto_SoundEvent_Storage::Shutdown();
    EXPECT_EQ(Kelto_SoundEvent_Storage::GetEventSet().GetNumResources(), 0u);
    EXPECT_EQ(Kelto_SoundEvent_Storage::GetSampleSet().GetNumResources(), 0u);
    EXPECT_EQ(Kelto_SoundEvent_System::FindEvent(uSTORAGE_ALIAS), nullptr);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}
