/*
 * Exercises the ring buffer that holds a material's decals: adding, dropping the oldest,
 * compacting indices, expiry by game time, lookup along a list of buffers, and the tangent frame
 * of decal vertices. A test loads one material into the decal manager and builds a buffer from
 * template 1, and the buffer takes its capacity from that material. AddDecal makes room and writes
 * indices, but the caller has to advance the vertex write position, which BufferBackEnd does here.
 * Time passes only through the test clock.
 */
#include "kelto/independent/decals/kelto_decal_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/decals/kelto_decal_manager.h"
#include "kelto/independent/decals/kelto_decal_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// Game time moves by frames of at most a tenth of a second.
void Play(Kelto_TestClock& rxClock, float fSeconds)
{
    // Rounding up keeps a frame at about 0.05 s or less: 0.12 s becomes 3 frames of 0.04 s.
    // fSeconds must be above zero, or the next line divides by no frames.
    const u32 uFrames = (u32)std::ceil(fSeconds / 0.05f);
    rxClock.StepFrames(uFrames, fSeconds / (float)uFrames);
}

// A render back end's side of a buffer: it writes a decal's vertices at the write position.
struct BufferBackEnd
{
    explicit BufferBackEnd(Kelto_Decal_Buffer& rx) : rxBuffer(rx) {}
    bool Add(u32 uNumVertices)
    {
        if (!rxBuffer.AddDecal(uNumVertices))
            return false;
        // Advanced only after AddDecal has succeeded, because the decal's indices are built from
        // the position as it was before. It wraps at the vertex capacity, as the ring does.
        rxBuffer.m_uVertexWritePosition = (rxBuffer.m_uVertexWritePosition + uNumVertices) % rxBuffer.m_uVertexCapacity;
        return true;
    }
    // Copies the slot's range out of the shared index array, so a test can compare it wherever
    // compaction has moved it.
    std::vector<u16> IndicesOf(u32 uSlot) const
    {
        const Kelto_Decal_Buffer::Record& r = rxBuffer.GetRecord(uSlot);
        return std::vector<u16>(rxBuffer.GetIndices() + r.m_iFirstIndex, rxBuffer.GetIndices() + r.m_iFirstIndex + r.m_iNumIndices);
    }
    Kelto_Decal_Buffer& rxBuffer;
};

class DecalBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_CommandConsole::Initialise();
        // The manager's tables are static, so any left by another test are dropped first.
        Kelto_Decal_Manager::Shutdown();
    }
    void TearDown() override
    {
        Kelto_Decal_Manager::Shutdown();
        Kelto_CommandConsole::Shutdown();
    }
    // Fills the manager without a file: one material and one set with one decal. Slot 0 of the
    // tables is the default, so these become material slot 1 and template 1. BuildTables must come
    // last, since it works from the data set just before it.
    static void LoadMaterial(s32 iMaxDecals, bool bTimed, float fLifeTime, float fFadeOut)
    {
        std::vector<Kelto_Decal_Material_Data> axData(1);
        axData[0].m_uMaterialID = 0x51A7B078u;
        axData[0].m_iMaxDecals = iMaxDecals;
        axData[0].m_bTimed = bTimed;
        axData[0].m_fLifeTime = fLifeTime;
        axData[0].m_fFadeOutTime = fFadeOut;
        std::vector<Kelto_Decal_Set> axSets(1);
        axSets[0].m_uSetID = 0x51A7B079u;
        axSets[0].m_uMaterialID = 0x51A7B078u;
        axSets[0].m_axDecals.resize(1);
        Kelto_Decal_Manager::SetMaterialData(axData);
        Kelto_Decal_Manager::SetSets(axSets);
        Kelto_Decal_Manager::BuildTables(false);
    }
};
} // namespace

TEST_F(DecalBufferTest, AFullRingDropsItsOldestAndCompactsItsIndicesWhenTheyRunOut)
{
    Kelto_TestClock xClock;
    LoadMaterial(2, true, 30.0f, 5.0f);
    Kelto_Decal_Buffer xBuffer(Kelto_Decal_Manager::GetTemplate(1), 4, nullptr);
    EXPECT_EQ(xBuffer.m_uCapacity, 2u);
    EXPECT_EQ(xBuffer.m_iMaterialSlot, 1);
    // Two decals of 4 vertices make 8. Four vertices form two triangles, or 6 indices, and 18
    // indices are room for three decals, one more than the ring holds.
    EXPECT_EQ(xBuffer.m_uVertexCapacity, 8u);
    EXPECT_EQ(xBuffer.m_uIndexCapacity, 18u);
    BufferBackEnd xBackEnd(xBuffer);

    ASSERT_TRUE(xBackEnd.Add(4));
    ASSERT_TRUE(xBackEnd.Add(4));
    // The vertices are taken as a strip and written out as a triangle list: 0 1 2, then 1 2 3.
    EXPECT_EQ(xBackEnd.IndicesOf(0), (std::vector<u16>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(xBackEnd.IndicesOf(1), (std::vector<u16>{4, 5, 6, 5, 6, 7}));
    EXPECT_EQ(xBuffer.m_uVerticesInUse, 8u);
    EXPECT_EQ(xBuffer.m_uTrianglesInUse, 4u);

    // A third: the first goes, the new one follows the second's indices and wraps the vertices.
    ASSERT_TRUE(xBackEnd.Add(4));
    EXPECT_EQ(xBuffer.m_uNumDecals, 2u);
    EXPECT_EQ(xBuffer.m_uOldest, 1u);
    // The new decal reuses slot 0, but its indices follow those of slot 1, which occupy 6 to 11.
    EXPECT_EQ(xBuffer.GetRecord(0).m_iFirstIndex, 12);
    EXPECT_EQ(xBackEnd.IndicesOf(0), (std::vector<u16>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(xBuffer.m_uVerticesInUse, 8u);

    // A fourth would run past the 18 indices: the third's are moved to the start first.
    ASSERT_TRUE(xBackEnd.Add(4));
    // The second decal was dropped first. The third sat at 12 to 17, so a further 6 indices would
    // end at 24; moved to 0, it leaves 6 onwards for the new one.
    EXPECT_EQ(xBuffer.m_uOldest, 0u);
    EXPECT_EQ(xBuffer.GetRecord(0).m_iFirstIndex, 0);
    EXPECT_EQ(xBuffer.GetRecord(1).m_iFirstIndex, 6);
    EXPECT_EQ(xBackEnd.IndicesOf(0), (std::vector<u16>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(xBackEnd.IndicesOf(1), (std::vector<u16>{4, 5, 6, 5, 6, 7}));

    // A decal larger than the empty buffer is refused and leaves the ring empty.
    EXPECT_FALSE(xBackEnd.Add(12));
    // 12 vertices do not fit into 8 however many decals are dropped, so the attempt has emptied
    // the ring before it gives up.
    EXPECT_EQ(xBuffer.m_uNumDecals, 0u);
    EXPECT_EQ(xBuffer.m_uVerticesInUse, 0u);
    EXPECT_EQ(xBuffer.m_uTrianglesInUse, 0u);
    Kelto_TestAssertCapture xAsserts;
    xBuffer.RemoveOldest();
    // On an empty ring the call reports and leaves the unsigned count at 0 instead of wrapping it
    // round.
    EXPECT_TRUE(xAsserts.Has("m_uNumDecals"));
    EXPECT_EQ(xBuffer.m_uNumDecals, 0u);
}

TEST_F(DecalBufferTest, DecalsLeaveWhenTheirLifetimeAndFadeAreOver)
{
    struct Case
    {
        bool bTimed;
        float fLifeTime;
        float fFadeOut;
        float fStaysFor;
    };
    // Untimed decals live -1 s plus their fade.
    const Case axCases[] = {{true, 10.0f, 5.0f, 15.0f}, {false, 10.0f, 5.0f, 4.0f}, {true, 2.0f, 0.0f, 2.001f}};
    // The stay is lifetime plus fade: 10 + 5 = 15 s, -1 + 5 = 4 s for the untimed one whatever its
    // lifetime says, and 2.001 s in the last case because a fade of 0 counts as 0.001 s.
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.fStaysFor);
        Kelto_TestClock xClock;
        LoadMaterial(8, c.bTimed, c.fLifeTime, c.fFadeOut);
        Kelto_Decal_Buffer xBuffer(Kelto_Decal_Manager::GetTemplate(1), 4, nullptr);
        BufferBackEnd xBackEnd(xBuffer);
        ASSERT_TRUE(xBackEnd.Add(4));
        Play(xClock, 1.0f);
        ASSERT_TRUE(xBackEnd.Add(3));
        // The first decal is already 1 s old, so this brings it to 0.01 s before its end, and the
        // 0.02 s below to 0.01 s past it. The second is a second younger and must outlast that
        // step.
        Play(xClock, c.fStaysFor - 1.0f - 0.01f);
        xBuffer.Update();
        EXPECT_EQ(xBuffer.m_uNumDecals, 2u);
        Play(xClock, 0.02f);
        xBuffer.Update();
        EXPECT_EQ(xBuffer.m_uNumDecals, 1u);
        // The 3 vertices left show that the older decal of 4 was the one removed.
        EXPECT_EQ(xBuffer.m_uVerticesInUse, 3u);
        Play(xClock, 1.0f);
        xBuffer.Update();
        EXPECT_EQ(xBuffer.m_uNumDecals, 0u);
    }
}

TEST_F(DecalBufferTest, BuffersAreFoundByMaterialAndAMaterialOfNoDecalsHoldsNone)
{
    LoadMaterial(4, true, 30.0f, 5.0f);
    Kelto_Decal_Template xNone{};
    xNone.m_iMaterialSlot = 0;
    // A list of two buffers: the head for slot 0 and, behind it, one for the loaded material in
    // slot 1. A search that reaches the end gives null.
    Kelto_Decal_Buffer* pxHead = new Kelto_Decal_Buffer(&xNone, 4, new Kelto_Decal_Buffer(Kelto_Decal_Manager::GetTemplate(1), 4, nullptr));
    EXPECT_EQ(pxHead->FindForMaterial(0), pxHead);
    EXPECT_EQ(pxHead->FindForMaterial(1), pxHead->m_pxNext);
    EXPECT_EQ(pxHead->FindForMaterial(2), nullptr);
    // Slot 0 keeps one decal; a made-up slot none.
    EXPECT_EQ(pxHead->m_uCapacity, 1u);
    Kelto_TestAssertCapture xAsserts;
    Kelto_Decal_Template xUnknown{};
    xUnknown.m_iMaterialSlot = 7;
    Kelto_Decal_Buffer xOutOfRange(&xUnknown, 4, nullptr);
    EXPECT_EQ(xOutOfRange.m_uCapacity, 1u) << "an unknown slot reads slot 0";
    // With the tables gone there is no slot 0 to fall back on either, so the buffer built next has
    // no capacity, refuses decals and must still bear an Update.
    Kelto_Decal_Manager::Shutdown();
    Kelto_Decal_Buffer xNothing(&xUnknown, 4, nullptr);
    EXPECT_EQ(xNothing.m_uCapacity, 0u);
    EXPECT_EQ(xNothing.m_uIndexCapacity, 0u);
    EXPECT_FALSE(xNothing.AddDecal(4));
    xNothing.Update();
    delete pxHead;
}

TEST_F(DecalBufferTest, TheTangentFrameOfDecalVerticesTurnsV)
{
    // U rises along +x and V falls from 1 to 0 along +z. The expected tangent is therefore +x, and
    // the bitangent, in the direction of rising V, is -z.
    Kelto_Decal_Vertex axVertices[3] = {{{0, 0, 0}, 0.0f, 1.0f}, {{1, 0, 0}, 1.0f, 1.0f}, {{0, 0, 1}, 0.0f, 0.0f}};
    Kelto_Vector_3 B, T, n;
    Kelto_Decal_Buffer::ComputeTangentFrame(axVertices, B, T, n);
    EXPECT_NEAR((T - Kelto_Vector_3(1, 0, 0)).Magnitude(), 0.0f, 1e-6f);
    EXPECT_NEAR((B - Kelto_Vector_3(0, 0, -1)).Magnitude(), 0.0f, 1e-6f);
    // The normal is checked against the one the decal system holds for its last decal, not against
    // the plane of these vertices.
    EXPECT_EQ(n, Kelto_Decal_System::GetLastDecalNormal());
}
