/*
 * Checks how the render queue builds sort keys, orders sources by them and draws them. The key
 * test passes positions measured from camera 0 to MakeSortKey and reads the fields back out of the
 * result. The queue tests use sources with fixed keys instead, whose Render appends their number
 * to the vector s_paiDrawn points at, so the order of drawing can be compared with a list. A test
 * sets that pointer before it draws and clears it again before the vector goes out of scope.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_renderqueue.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source.h"
#include "support/kelto_test_asserts.h"

namespace
{
std::vector<int>* s_paiDrawn = nullptr;

// A source with a key of its own that writes down when it is drawn.
class KeyedSource : public Kelto_PFX_Source
{
public:
    KeyedSource(int iName, u32 uKey)
        : Kelto_PFX_Source(nullptr, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Matrix_3x3()), m_iName(iName), m_uKey(uKey)
    {
    }
    void Update(bool, const Kelto_Spline*) override {}
    void Render() override
    {
        if (s_paiDrawn)
            s_paiDrawn->push_back(m_iName);
    }
    void Kill(bool) override {}
    void Restart() override {}
    void ComputeBounds(Kelto_Bounding_Box&, float) override {}
    bool HasParticles() const override { return true; }
    void Move(const Kelto_Vector_3&, const Kelto_Matrix_3x3*, bool) override {}
    void SetAge(float) override {}
    void Pregenerate(float) override {}
    void UpdatePhotons(std::vector<Kelto_Photon*>&, u32&) override {}
    bool GetRandomParticlePosition(Kelto_Vector_3&, float) override { return false; }
    // The argument is ignored, so the order in the queue depends on the keys a test picks and not
    // on the camera.
    u32 GetRenderSortKey(u32) const override { return m_uKey; }

private:
    int m_iName;
    u32 m_uKey;
};

// Without a camera 0 the distances are measured from the origin; this has to agree with the point
// MakeSortKey measures from, or the expected indices no longer hold.
Kelto_Vector_3 CameraPosition()
{
    const Kelto_Camera* pxCamera = Kelto_Camera::GetCamera(0);
    return pxCamera ? pxCamera->Position() : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

Kelto_Vector_3 AtDistance(float fDistance)
{
    // The offset lies along one axis, so its length is fDistance itself.
    return CameraPosition() + Kelto_Vector_3(fDistance, 0.0f, 0.0f);
}
} // namespace

TEST(PFXRenderQueue, SortKeyFields)
{
    const u32 uNear = Kelto_PFX_RenderQueue::MakeSortKey(AtDistance(0.0f), 1, 0, false, 0);
    // The low byte is 255 minus the last argument: 0 gives 255 and 7 gives 248. A smaller argument
    // therefore makes a greater key, which is drawn earlier.
    EXPECT_EQ(uNear & 0xFFu, 255u);
    EXPECT_EQ(Kelto_PFX_RenderQueue::MakeSortKey(AtDistance(0.0f), 1, 0, false, 7) & 0xFFu, 248u);
    EXPECT_EQ(Kelto_PFX_RenderQueue::GetDistanceIndex(uNear), 0u);

    // Every distance past the limit takes the largest index.
    const u32 uLimit = Kelto_PFX_RenderQueue::GetDistanceIndex(Kelto_PFX_RenderQueue::MakeSortKey(AtDistance(10000.0f), 1, 0, false, 0));
    EXPECT_EQ(uLimit, (u32)Kelto_PFX_RenderQueue::KEY_DISTANCE_MAX_INDEX);
    for (float fFar : {10001.0f, 25000.0f, 1.0e7f})
        EXPECT_EQ(Kelto_PFX_RenderQueue::GetDistanceIndex(Kelto_PFX_RenderQueue::MakeSortKey(AtDistance(fFar), 1, 0, false, 0)),
                  uLimit);

    // The class bits stay the class at every distance, and far sorts before near within one.
    struct Case
    {
        // Mode 0 gives 0x08000000 with or without the flag. For the other modes here the flag
        // gives 0x04000000, even for mode 11, which has the highest class without it. Mode 5
        // without the flag has class 0.
        s32 iRenderMode;
        bool bClassFlag;
        u32 uClass;
    } axCases[] = {{11, false, 0x0C000000u}, {0, false, 0x08000000u}, {0, true, 0x08000000u},
                   {5, true, 0x04000000u},   {11, true, 0x04000000u}, {5, false, 0u}};
    for (const Case& c : axCases)
    {
        u32 uPrevious = 0;
        for (float fDistance : {0.0f, 100.0f, 624.0f, 626.0f, 5000.0f, 9999.0f, 20000.0f})
        {
            const u32 uKey = Kelto_PFX_RenderQueue::MakeSortKey(AtDistance(fDistance), c.iRenderMode, 0, c.bClassFlag, 3);
            EXPECT_EQ(uKey & Kelto_PFX_RenderQueue::KEY_CLASS_MASK, c.uClass)
                << c.iRenderMode << " " << c.bClassFlag << " at " << fDistance;
            // Equal keys are allowed because distances can share an index, as 10000 and 25000 do
            // above.
            EXPECT_GE(uKey, uPrevious) << "at " << fDistance;
            uPrevious = uKey;
        }
    }
}

TEST(PFXRenderQueue, OverflowIsReportedPerRefusedSourceAndFillsTheQueue)
{
    Kelto_PFX_RenderQueue xQueue(4);
    std::vector<KeyedSource*> apxSources;
    // The keys rise from 100 to 106, so the three sources refused later hold the greatest ones: a
    // place in the queue goes by arrival, not by key.
    for (int i = 0; i < 7; ++i)
        apxSources.push_back(new KeyedSource(i, 100u + (u32)i));
    {
        Kelto_TestAssertCapture xAsserts;
        for (int i = 0; i < 4; ++i)
            xQueue.AddToQueue(apxSources[i], 0);
        EXPECT_TRUE(xQueue.IsFull());
        EXPECT_EQ(xAsserts.Count(), 0u);
        for (int i = 4; i < 7; ++i)
            xQueue.AddToQueue(apxSources[i], 0);
        // Each refusal goes to the engine's assertion, which writes a site once per run.
        EXPECT_TRUE(xAsserts.Has("Too many PFX sources this frame"));
    }
    EXPECT_TRUE(xQueue.IsFull());
    // The count can exceed the capacity, here 7 against 4, so it must not be used as the number of
    // entries that can be drawn.
    EXPECT_EQ(xQueue.GetCount(), 7u) << "the refused ones are counted";
    std::vector<int> aiDrawn;
    s_paiDrawn = &aiDrawn;
    xQueue.Render();
    s_paiDrawn = nullptr;
    EXPECT_EQ(aiDrawn, (std::vector<int>{3, 2, 1, 0})) << "only the queued ones, greatest key first";
    // Cleared before the sources are deleted, so that the queue is not left with pointers to them.
    xQueue.Clear();
    EXPECT_FALSE(xQueue.IsFull());
    for (KeyedSource* px : apxSources)
        delete px;
}

TEST(PFXRenderQueue, RenderHoldsBackHeatHazeForRenderAll)
{
    const u32 uHaze = Kelto_PFX_RenderQueue::KEY_CLASS_HEAT_HAZE;
    const u32 uMode0 = Kelto_PFX_RenderQueue::KEY_CLASS_RENDER_MODE_0;
    KeyedSource axSources[] = {KeyedSource(0, 5u), KeyedSource(1, uHaze | 10u), KeyedSource(2, uMode0 | 1u),
                               KeyedSource(3, uHaze | 20u), KeyedSource(4, 7u), KeyedSource(5, 5u)};
    Kelto_PFX_RenderQueue xQueue(16);
    std::vector<int> aiDrawn;
    s_paiDrawn = &aiDrawn;
    xQueue.Render();
    EXPECT_TRUE(aiDrawn.empty()) << "an empty queue draws nothing";
    for (KeyedSource& rx : axSources)
        xQueue.AddToQueue(&rx, 0);
    xQueue.Render();
    // Equal keys go by address, lower first.
    const int iLowFive = &axSources[0] < &axSources[5] ? 0 : 5;
    // Source 2 leads through its class bits although its low part is only 1, then key 7, then the
    // two fives. The haze sources 1 and 3 stay behind, which leaves a count of 2.
    EXPECT_EQ(aiDrawn, (std::vector<int>{2, 4, iLowFive, 5 - iLowFive}));
    EXPECT_EQ(xQueue.GetCount(), 2u);
    aiDrawn.clear();
    xQueue.RenderAll();
    EXPECT_EQ(aiDrawn, (std::vector<int>{3, 1}));
    EXPECT_EQ(xQueue.GetCount(), 0u);
    s_paiDrawn = nullptr;

    Kelto_TestAssertCapture xAsserts;
    // The null is reported when it is added, yet still reaches the sort, where RenderAll reports
    // it a second time.
    xQueue.AddToQueue(nullptr, 0);
    EXPECT_TRUE(xAsserts.Has("Null source passed to Kelto_PFX_RenderQueue::AddToQueue"));
    xQueue.RenderAll();
    EXPECT_TRUE(xAsserts.Has("Missing source after sort"));
}
