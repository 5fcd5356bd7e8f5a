// The sorted entity queue: gating, views of transparent animations, the order after sorting,
// overflow, batching runs and the custom-renderer stack.

#include "kelto/independent/rendering/kelto_sortedrender.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "support/kelto_test_asserts.h"

namespace
{
const char* const SORTED_TEST_SKIN = "TestLevel55_sorted_skin";
// Holds the first index and the length of each run drawn. It is global because the observer is a
// plain function pointer and can't carry a context.
std::vector<std::pair<u32, u32>> g_axSortedRuns;
void CollectSortedRun(u32 uFirst, u32 uCount)
{
    g_axSortedRuns.push_back({uFirst, uCount});
}

// Gives each test an empty run list and three cameras at the origin, and owns the animations it
// queues. The queue keeps raw pointers to them. The vector is destroyed after TearDown has run, so
// they still exist when End draws there.
class SortedRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_TestAnimationSkin(SORTED_TEST_SKIN, 2);
        Kelto_SortedRender::SetObservers(&CollectSortedRun, nullptr);
        g_axSortedRuns.clear();
        Kelto_Camera::SetNumberOfCameras(3);
        for (u32 u = 0; u < 3; ++u)
        {
            // SetPosition acts on the current camera, so each one is selected first. With all of
            // them at the origin, an item is equally far away in every view.
            Kelto_Camera::SetCurrentCamera(u);
            Kelto_Camera::SetPosition(Kelto_Vector_3(0, 0, 0), true);
        }
    }
    void TearDown() override
    {
        // A test that stops on a failed ASSERT can leave its frame open. End comes before the
        // observers are removed because it still reports runs to them.
        if (Kelto_SortedRender::IsActive())
            Kelto_SortedRender::End();
        Kelto_SortedRender::ClearRenderList();
        Kelto_SortedRender::SetObservers(nullptr, nullptr);
        // The number of cameras and the current camera are static and would carry over to other
        // tests.
        Kelto_Camera::SetNumberOfCameras(1);
        Kelto_Camera::SetCurrentCamera(0);
    }
    // Makes an animation at a position, half transparent if asked. The fixture owns it; the vector
    // may grow, but it moves only its pointers, so the address returned stays good for the whole
    // test.
    Kelto_Animation* Make(const Kelto_Vector_3& xPosition, bool bTransparent)
    {
        m_apxAnimations.emplace_back(new Kelto_Animation(Kelto_GetHashID(SORTED_TEST_SKIN)));
        Kelto_Animation* pxAnimation = m_apxAnimations.back().get();
        Kelto_Matrix_3x3 m;
        Kelto_Quat(0, 0, 0, 1).ToMatrix(m);
        pxAnimation->SetPositionAndOrientation(xPosition, m);
        if (bTransparent)
            pxAnimation->SetAlpha(0.5f, false);
        return pxAnimation;
    }
    const Kelto_SortedRenderAnimationItem* Item(u32 u)
    {
        // The cast is unchecked, so this fits only items queued by AddAnimation, at an index below
        // the queue size.
        return static_cast<const Kelto_SortedRenderAnimationItem*>(Kelto_SortedRender::GetQueuedItem(u));
    }

    Kelto_TestAssertCapture m_xReports;
    std::vector<std::unique_ptr<Kelto_Animation>> m_apxAnimations;
};

TEST_F(SortedRenderTest, NothingIsQueuedOutsideAFrame)
{
    Kelto_Animation* pxAnimation = Make(Kelto_Vector_3(0, 0, 1), false);
    // False is also the result for an animation that is queued normally; true comes back when a
    // custom renderer takes it. The report and the queue size are therefore what show the refusal.
    EXPECT_FALSE(Kelto_SortedRender::AddAnimation(pxAnimation, 1, 0));
    EXPECT_TRUE(m_xReports.Has("s_bActive"));
    Kelto_SortedRender::Start();
    Kelto_SortedRender::AddAnimation(pxAnimation, 1, 0);
    Kelto_SortedRender::End();
    // End draws the queue but leaves its entries readable. The next Start begins with an empty
    // one.
    EXPECT_EQ(Kelto_SortedRender::GetQueueSize(), 1u);
    EXPECT_FALSE(Kelto_SortedRender::AddAnimation(pxAnimation, 1, 0));
    EXPECT_EQ(Kelto_SortedRender::GetQueueSize(), 1u);
}

TEST_F(SortedRenderTest, ATransparentAnimationIsQueuedOncePerViewFromTheHighest)
{
    Kelto_Animation* pxAnimation = Make(Kelto_Vector_3(0, 0, 5), true);
    Kelto_SortedRender::Start();
    // The mask 0b101 asks for views 0 and 2. The animation becomes two items with one bit each,
    // the higher view first, and both carry the argument 7.
    Kelto_SortedRender::AddAnimation(pxAnimation, 0b101, 7);
    ASSERT_EQ(Kelto_SortedRender::GetQueueSize(), 2u);
    EXPECT_EQ(Item(0)->m_uViewMask, 0b100u);
    EXPECT_EQ(Item(1)->m_uViewMask, 0b001u);
    EXPECT_EQ(Item(0)->m_uRenderArgument, 7u);
    Kelto_SortedRender::End();
    Kelto_Camera::SetNumberOfCameras(2);
    Kelto_SortedRender::Start();
    Kelto_SortedRender::AddAnimation(pxAnimation, 0b101, 7);
    // With two cameras view 2 no longer exists, so its bit is dropped and one item is left.
    ASSERT_EQ(Kelto_SortedRender::GetQueueSize(), 1u);
    EXPECT_EQ(Item(0)->m_uViewMask, 0b001u);
    Kelto_SortedRender::End();
}

// Near, far and opaque items are added in mixed order, so the order after End comes from sorting
// and not from the calls.
TEST_F(SortedRenderTest, TransparentItemsFollowOpaqueOnesFarthestFirst)
{
    Kelto_Animation* pxNear = Make(Kelto_Vector_3(0, 0, 5), true);
    Kelto_Animation* pxFar = Make(Kelto_Vector_3(0, 0, 50), true);
    Kelto_Animation* pxOpaqueA = Make(Kelto_Vector_3(0, 0, 100), false);
    Kelto_Animation* pxOpaqueB = Make(Kelto_Vector_3(0, 0, 1), false);
    Kelto_SortedRender::Start();
    Kelto_SortedRender::AddAnimation(pxNear, 1, 0);
    Kelto_SortedRender::AddAnimation(pxOpaqueA, 1, 0);
    Kelto_SortedRender::AddAnimation(pxFar, 1, 0);
    Kelto_SortedRender::AddAnimation(pxOpaqueB, 1, 0);
    Kelto_SortedRender::End();
    ASSERT_EQ(Kelto_SortedRender::GetQueueSize(), 4u);
    // Two opaque items take indices 0 and 1, so the transparent ones start at 2.
    EXPECT_EQ(Kelto_SortedRender::GetFirstTransparentIndex(), 2);
    EXPECT_EQ(Item(2)->m_pxAnimation, pxFar);
    EXPECT_EQ(Item(3)->m_pxAnimation, pxNear);
    // The distance 50 counts as 50000 thousandths and is taken from 0x7FFFFFFF, so farther items
    // get smaller keys and come first in a rising sort. The top bit puts every transparent item
    // behind the opaque ones, whose keys have it clear.
    EXPECT_EQ(Item(2)->m_uSortKey, (0x7FFFFFFFu - 50000u) | 0x80000000u);
    for (u32 u = 0; u < 2; ++u)
        EXPECT_EQ(Item(u)->m_uSortKey & 0x80000000u, 0u);
    // The opaque items of one skin run together; each transparent one is drawn alone.
    EXPECT_EQ(g_axSortedRuns, (std::vector<std::pair<u32, u32>>{{0, 2}, {2, 1}, {3, 1}}));
    Kelto_SortedRender::RenderTransparentItems();
    // Drawing the transparent items sets the index back to -1.
    EXPECT_EQ(Kelto_SortedRender::GetFirstTransparentIndex(), -1);
}

// The three opaque animations are separate objects with one skin. They still form a single run {0,
// 3}, so runs go by skin and not by animation.
TEST_F(SortedRenderTest, BatchingDrawsOneRunPerSkin)
{
    Kelto_SortedRender::Start();
    for (int i = 0; i < 3; ++i)
        Kelto_SortedRender::AddAnimation(Make(Kelto_Vector_3(0, 0, 1.0f + i), false), 1, 0);
    Kelto_SortedRender::AddAnimation(Make(Kelto_Vector_3(0, 0, 9), true), 1, 0);
    Kelto_SortedRender::End();
    EXPECT_EQ(g_axSortedRuns, (std::vector<std::pair<u32, u32>>{{0, 3}, {3, 1}}));
}

// The queue holds 512 items. One more is reported and draws what is there, then starts the queue
// again within the same frame, so nothing is lost.
TEST_F(SortedRenderTest, The513thItemFlushesTheFirst512)
{
    Kelto_Animation* pxAnimation = Make(Kelto_Vector_3(0, 0, 1), false);
    Kelto_SortedRender::Start();
    for (int i = 0; i < 512; ++i)
        Kelto_SortedRender::AddAnimation(pxAnimation, 1, 0);
    // While there is room nothing is drawn before End.
    EXPECT_TRUE(g_axSortedRuns.empty());
    EXPECT_FALSE(m_xReports.Has("Too many items to sort this frame"));
    Kelto_SortedRender::AddAnimation(pxAnimation, 1, 0);
    EXPECT_TRUE(m_xReports.Has("Too many items to sort this frame"));
    EXPECT_EQ(g_axSortedRuns, (std::vector<std::pair<u32, u32>>{{0, 512}}));
    EXPECT_TRUE(Kelto_SortedRender::IsActive());
    // The 513th item is now alone in the queue, and End draws it as the run {0, 1}.
    EXPECT_EQ(Kelto_SortedRender::GetQueueSize(), 1u);
    Kelto_SortedRender::End();
    EXPECT_EQ(g_axSortedRuns.back(), (std::pair<u32, u32>{0, 1}));
    // The peak is the fullest the queue has been, not its size after the flush.
    EXPECT_EQ(Kelto_SortedRender::GetPeakQueueSize(), 512u);
}

TEST_F(SortedRenderTest, AnItemLargerThanTheStorageIsRefused)
{
    Kelto_SortedRender::Start();
    // 0 and 4 are too small for an item's header. The full storage size is refused too, while 8
    // bytes less is accepted further down.
    for (u32 uSize : {0u, 4u, KELTO_SORTEDRENDER_STORAGESIZE, KELTO_SORTEDRENDER_STORAGESIZE + 100})
        EXPECT_EQ(Kelto_SortedRender::AllocateItem(uSize), nullptr) << uSize;
    EXPECT_EQ(Kelto_SortedRender::GetQueueSize(), 0u);
    EXPECT_TRUE(m_xReports.Has("uSize>=sizeof(Kelto_SortedRenderItem)"));
    // An item counts as queued as soon as it is allocated, so its fields have to be filled in
    // before anything sorts or draws the queue.
    Kelto_SortedRenderItem* pxSmall = Kelto_SortedRender::AllocateItem(sizeof(Kelto_SortedRenderItem));
    ASSERT_NE(pxSmall, nullptr);
    *pxSmall = Kelto_SortedRenderItem{99, 0, 0};
    EXPECT_EQ(Kelto_SortedRender::GetQueueSize(), 1u);
    // The next largest item that fits flushes the queue and then stands alone in it.
    Kelto_SortedRenderItem* pxBig = Kelto_SortedRender::AllocateItem(KELTO_SORTEDRENDER_STORAGESIZE - 8);
    ASSERT_NE(pxBig, nullptr);
    // A type that RenderItem doesn't know, used to get its report.
    pxBig->m_uType = Kelto_SortedRenderItem::TYPE_HIERARCHY_ANIMATION + 5;
    EXPECT_TRUE(m_xReports.Has("Not enough space to store details of all items that need to be sorted."));
    EXPECT_EQ(Kelto_SortedRender::GetQueueSize(), 1u);
    Kelto_SortedRender::RenderItem(pxBig);
    EXPECT_TRUE(m_xReports.Has("Invalid item type."));
    // The frame is still open, and TearDown ends it, which sorts and draws this item. It therefore
    // needs a known type, set keys and a live animation.
    pxBig->m_uType = Kelto_SortedRenderItem::TYPE_HIERARCHY_ANIMATION;
    pxBig->m_uSortKey = 0;
    pxBig->m_uSecondaryKey = 0;
    static_cast<Kelto_SortedRenderAnimationItem*>(pxBig)->m_pxAnimation = Make(Kelto_Vector_3(0, 0, 0), false);
}

// A renderer that takes or declines animations as m_bTake says and counts the calls it gets.
class CountingRenderer : public Kelto_SortedRender_CustomRenderer
{
public:
    bool HandleAnimation(Kelto_Animation*) override { return m_bTake; }
    void Render() override { ++m_iRender; }
    void RenderTransparent() override { ++m_iTransparent; }
    bool m_bTake = false;
    int m_iRender = 0;
    int m_iTransparent = 0;
};

// Popping takes a renderer off the stack but not off the render list of the frame. It still gets
// one Render from End and one RenderTransparent afterwards.
TEST_F(SortedRenderTest, APoppedRendererStillGetsItsFramesCallsOnce)
{
    CountingRenderer xRenderer;
    xRenderer.m_bTake = true;
    Kelto_SortedRender::Start();
    Kelto_SortedRender::PushCustomRenderer(&xRenderer);
    // True means the renderer took the animation, so it doesn't enter the queue. After the pop the
    // same call gives false and queues the item, which makes the size 1 below.
    EXPECT_TRUE(Kelto_SortedRender::AddAnimation(Make(Kelto_Vector_3(0, 0, 1), false), 1, 0));
    EXPECT_EQ(Kelto_SortedRender::PopCustomRenderer(), &xRenderer);
    EXPECT_EQ(xRenderer.m_pxStackPrevious, nullptr);
    EXPECT_FALSE(Kelto_SortedRender::AddAnimation(Make(Kelto_Vector_3(0, 0, 1), false), 1, 0));
    Kelto_SortedRender::End();
    EXPECT_EQ(Kelto_SortedRender::GetQueueSize(), 1u);
    EXPECT_EQ(xRenderer.m_iRender, 1);
    Kelto_SortedRender::RenderTransparentItems();
    // The first call has emptied the render list, so this second one must not reach the renderer
    // again.
    Kelto_SortedRender::RenderTransparentItems();
    EXPECT_EQ(xRenderer.m_iTransparent, 1);
    EXPECT_EQ(Kelto_SortedRender::GetRenderListHead(), nullptr);
    // The renderer is a local object, so it has to be out of the list before the test returns.
    EXPECT_FALSE(xRenderer.m_bIsInRenderList);
    EXPECT_FALSE(Kelto_SortedRender::IsTransparentPass());
    // An empty stack.
    EXPECT_EQ(Kelto_SortedRender::PopCustomRenderer(), nullptr);
    EXPECT_TRUE(m_xReports.Has("Called PopCustomRenderer when nothing on the stack"));
}
} // namespace
