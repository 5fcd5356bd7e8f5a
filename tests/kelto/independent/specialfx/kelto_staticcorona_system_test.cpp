/*
 * Checks the static corona array against a live corona system: how it grows, how a record's Apply
 * makes, updates or releases the one corona it owns, and how the chunk target reaches the same
 * array. Records are looked up by index, edited in place and then applied, and the corona system
 * is read back through the handle the record keeps. Refused calls are confirmed by captured assert
 * texts as well as by unchanged sizes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_corona.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"
#include "kelto/independent/specialfx/kelto_staticcorona_system.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
typedef Kelto_StaticCorona_System StaticCoronas;

class StaticCoronaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The corona system goes up first and down last, because shutting the static array down
        // releases the coronas its records hold.
        Kelto_Corona_System::Initialise();
        StaticCoronas::Initialise();
    }
    void TearDown() override
    {
        StaticCoronas::Shutdown();
        Kelto_Corona_System::Shutdown();
    }
    // The number of coronas the corona system holds.
    static u32 LiveCoronas()
    {
        // Counts the occupied ones among the first 64 slots; a null pointer marks a free slot. The
        // tests here hold at most one corona at a time, so the answer is 0 or 1.
        u32 uCount = 0;
        for (s32 i = 0; i < 64; ++i)
            uCount += Kelto_Corona_System::GetCoronaPointer(i) ? 1 : 0;
        return uCount;
    }
};
} // namespace

TEST_F(StaticCoronaTest, TheArrayGrowsByCheckedCountsAndKeepsItsRecords)
{
    // Nothing to allocate on an empty array.
    {
        Kelto_TestAssertCapture xAsserts;
        // The call returns the index of the first new record, or the unchanged size when it
        // refuses. On an empty array both are 0, so the assert text and the size have to tell this
        // refusal from the success of the next call.
        EXPECT_EQ(StaticCoronas::AddCoronas(0), 0);
        EXPECT_TRUE(xAsserts.Has("Failed to allocate coronas")) << xAsserts.Text();
        EXPECT_EQ(StaticCoronas::GetArraySize(), 0);
        EXPECT_EQ(StaticCoronas::GetCorona(0), nullptr);
        EXPECT_TRUE(xAsserts.Has("m_pxCoronas"));
    }
    ASSERT_EQ(StaticCoronas::AddCoronas(2), 0);
    Kelto_StaticCorona* pxFirst = StaticCoronas::GetCorona(0);
    ASSERT_NE(pxFirst, nullptr);
    EXPECT_EQ(pxFirst->m_afColour[0], 1.0f);
    EXPECT_EQ(pxFirst->m_fSize, 0.5f);
    EXPECT_EQ(pxFirst->m_iTexture, -1);
    EXPECT_EQ(pxFirst->m_fValue, 0.0f);
    EXPECT_EQ(pxFirst->m_xDirection, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(pxFirst->m_uFlags, 1u);
    EXPECT_FALSE(pxFirst->m_bNotAllocated);
    EXPECT_EQ(pxFirst->m_iLiveCorona, -1);
    pxFirst->m_iTexture = 8;
    pxFirst->Apply();
    const s32 iLive = pxFirst->m_iLiveCorona;
    ASSERT_NE(iLive, -1);

    // Growing copies every record, the owned corona's handle included.
    ASSERT_EQ(StaticCoronas::AddCoronas(3), 2);
    EXPECT_EQ(StaticCoronas::GetArraySize(), 5);
    EXPECT_EQ(StaticCoronas::GetCorona(0)->m_iTexture, 8);
    EXPECT_EQ(StaticCoronas::GetCorona(0)->m_iLiveCorona, iLive);
    EXPECT_EQ(StaticCoronas::GetCorona(4)->m_iTexture, -1);

    // Counts that would wrap the size, leave it below 1 or shrink the array are refused and
    // change nothing.
    struct Case
    {
        const char* szName;
        s32 iCount;
    };
    // With 5 records held, 5 + INT_MAX does not fit an s32, 5 - 5 leaves 0, 5 - 1 leaves 4, and 5
    // + INT_MIN is far below 1. Each refusal hands back 5, the old size.
    for (const Case& c : {Case{"wraps", INT_MAX}, Case{"none left", -5}, Case{"shrinks", -1}, Case{"most negative", INT_MIN}})
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(StaticCoronas::AddCoronas(c.iCount), 5);
        EXPECT_TRUE(xAsserts.Has("Failed to allocate coronas")) << xAsserts.Text();
        EXPECT_EQ(StaticCoronas::GetArraySize(), 5);
        EXPECT_EQ(StaticCoronas::GetCorona(0)->m_iLiveCorona, iLive);
    }
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(StaticCoronas::GetCorona(5), nullptr);
    EXPECT_EQ(StaticCoronas::GetCorona(-1), nullptr);
    EXPECT_TRUE(xAsserts.Has("iIndex>=0 && iIndex < m_iArraySize")) << xAsserts.Text();

    // A level reset releases the owned coronas and empties the array.
    StaticCoronas::Reset();
    EXPECT_EQ(StaticCoronas::GetArraySize(), 0);
    EXPECT_EQ(LiveCoronas(), 0u);
}

TEST_F(StaticCoronaTest, ApplyFollowsTheTextureAndSetsTheOptionBitsFromTheFlags)
{
    ASSERT_EQ(StaticCoronas::AddCoronas(1), 0);
    Kelto_StaticCorona& rx = *StaticCoronas::GetCorona(0);
    // Without a texture there is no corona.
    rx.Apply();
    EXPECT_EQ(rx.m_iLiveCorona, -1);
    EXPECT_EQ(LiveCoronas(), 0u);

    struct Case
    {
        u32 uFlags;
        u32 uOptions;
    };
    // The option names are bit positions, hence the shifts. Flag 0x1 maps to A, 0x2 to B and 0x4
    // to C.
    const u32 A = 1u << Kelto_Corona::OPTION_RENDER_A;
    const u32 B = 1u << Kelto_Corona::OPTION_RENDER_B;
    const u32 C = 1u << Kelto_Corona::OPTION_RENDER_C;
    rx.m_iTexture = 3;
    rx.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    rx.m_xDirection = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    rx.m_fSize = 2.5f;
    rx.m_afColour[1] = 0.5f;
    rx.m_fValue = 0.75f;
    // Going from 0x7 to 0x5 on the same corona shows that Apply also clears a bit, here B, and
    // does not merely add bits.
    for (const Case& c : {Case{0x0u, 0u}, Case{0x1u, A}, Case{0x2u, B}, Case{0x4u, C}, Case{0x7u, A | B | C}, Case{0x5u, A | C}})
    {
        SCOPED_TRACE(c.uFlags);
        rx.m_uFlags = c.uFlags;
        rx.Apply();
        const Kelto_Corona* pxCorona = Kelto_Corona_System::GetCoronaPointer(rx.m_iLiveCorona);
        ASSERT_NE(pxCorona, nullptr);
        EXPECT_EQ(pxCorona->m_uFlags, c.uOptions);
        EXPECT_EQ(pxCorona->m_xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(pxCorona->m_xDirection, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
        EXPECT_EQ(pxCorona->m_fRadius, 2.5f);
        EXPECT_EQ(pxCorona->m_iTexture, 3);
        EXPECT_EQ(pxCorona->m_afColour[1], 0.5f);
        EXPECT_EQ(pxCorona->m_fParameter, 0.75f);
        EXPECT_EQ(LiveCoronas(), 1u) << "one corona, kept across applies";
    }

    // Its texture gone, the corona is released at the next Apply; back, a new one is made.
    rx.m_iTexture = -1;
    EXPECT_EQ(LiveCoronas(), 1u);
    rx.Apply();
    EXPECT_EQ(rx.m_iLiveCorona, -1);
    EXPECT_EQ(LiveCoronas(), 0u);
    rx.m_iTexture = 4;
    rx.Apply();
    ASSERT_NE(rx.m_iLiveCorona, -1);
    EXPECT_EQ(Kelto_Corona_System::GetCoronaPointer(rx.m_iLiveCorona)->m_iTexture, 4);

    // Without a corona system the corona cannot be made: Apply stays without one and tries
    // again next time.
    rx.Release();
    Kelto_Corona_System::Shutdown();
    rx.Apply();
    EXPECT_EQ(rx.m_iLiveCorona, -1);
    Kelto_Corona_System::Initialise();
    rx.Apply();
    EXPECT_NE(rx.m_iLiveCorona, -1);
}

TEST_F(StaticCoronaTest, TheCoronaChunksReachTheArrayThroughTheInstalledTarget)
{
    Kelto_Chunk_CoronaTarget* pxTarget = Kelto_Chunk_CoronaTarget::GetInstance();
    ASSERT_NE(pxTarget, nullptr);
    EXPECT_EQ(pxTarget->AllocateCoronas(2), 0);
    EXPECT_EQ(pxTarget->AllocateCoronas(1), 2);
    EXPECT_EQ(pxTarget->GetCorona(2), StaticCoronas::GetCorona(2));
    {
        // A count beyond the array's range has no index.
        Kelto_TestAssertCapture xAsserts;
        // 0x80000000 is negative as an s32, and 3 + INT_MAX does not fit one. AddCoronas hands
        // back the old size on a refusal, but the target answers -1, which cannot be taken for an
        // index.
        EXPECT_EQ(pxTarget->AllocateCoronas(0x80000000u), -1);
        EXPECT_EQ(pxTarget->AllocateCoronas((u32)INT_MAX), -1);
        EXPECT_TRUE(xAsserts.Has("Failed to allocate coronas"));
        EXPECT_EQ(StaticCoronas::GetArraySize(), 3);
    }
    Kelto_StaticCorona& rx = *pxTarget->GetCorona(1);
    rx.m_iTexture = 6;
    pxTarget->ApplyCorona(rx);
    EXPECT_EQ(LiveCoronas(), 1u);

    // Shutdown releases what is held and takes the target away.
    StaticCoronas::Shutdown();
    EXPECT_EQ(LiveCoronas(), 0u);
    EXPECT_EQ(Kelto_Chunk_CoronaTarget::GetInstance(), nullptr);
    // Brought up again so that the fixture's TearDown finds a running system. The target comes
    // back at the same address, with an empty array behind it.
    StaticCoronas::Initialise();
    EXPECT_EQ(Kelto_Chunk_CoronaTarget::GetInstance(), pxTarget);
    EXPECT_EQ(StaticCoronas::GetArraySize(), 0);
}
