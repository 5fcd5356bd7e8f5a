#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"
#include "kelto/independent/specialfx/kelto_dynamicbvh_pooltree.h"
#include "kelto/independent/specialfx/kelto_lightshaft_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "tests/kelto/independent/specialfx/kelto_specialfx_test_hooks.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
// Sees the items the render steps find visible, in the order they are found.
struct PoolTreeOrder : public Kelto_Corona_Observer, public Kelto_LightShaft_Observer
{
    void OnCoronaVisible(Kelto_Corona& rxCorona) override { m_apxSeen.push_back(&rxCorona); }
    void OnLightShaftVisible(Kelto_LightShaft& rxShaft) override { m_apxSeen.push_back(&rxShaft); }
    std::vector<const void*> m_apxSeen;
};

// The corona tree's items: a corona's box is its position grown by its radius.
struct CoronaTreeItems
{
    typedef Kelto_Corona Item;
    static void Start() { Kelto_Corona_System::Initialise(); }
    static void Stop() { Kelto_Corona_System::Shutdown(); }
    static Item* Add(const Kelto_Vector_3& xPosition)
    {
        const s32 iCorona = Kelto_Corona_System::CreateCorona();
        Kelto_Corona_System::SetPosition(iCorona, xPosition);
        Kelto_Corona_System::SetRadius(iCorona, 0.5f);
        return Kelto_Corona_System::GetCoronaPointer(iCorona);
    }
    static void Move(Item* pxItem, const Kelto_Vector_3& xPosition) { pxItem->m_xPosition = xPosition; }
    static Kelto_Bounding_Box Box(const Item* pxItem)
    {
        const Kelto_Vector_3& p = pxItem->m_xPosition;
        return Kelto_Bounding_Box(p.x - 0.5f, p.x + 0.5f, p.y - 0.5f, p.y + 0.5f, p.z - 0.5f, p.z + 0.5f);
    }
    static void Observe(Item* pxItem, PoolTreeOrder* pxObserver) { pxItem->m_pxObserver = pxObserver; }
    static void Render() { Kelto_Corona_System::Render(); }
    static const Kelto_DynamicBVHOf<Item>& Tree() { return Kelto_Corona_System::GetTree(); }
    static const char* SubmitPrefix() { return "corona at"; }
};

// The light-shaft tree's items: a shaft's box is its stored bounds.
struct ShaftTreeItems
{
    typedef Kelto_LightShaft Item;
    static void Start() { Kelto_LightShaft_System::Initialise(); }
    static void Stop() { Kelto_LightShaft_System::Shutdown(); }
    static Item* Add(const Kelto_Vector_3& xPosition)
    {
        Kelto_LightShaft* pxShaft = Kelto_LightShaft_System::CreateLightShaft();
        pxShaft->SetPosition(xPosition);
        return pxShaft;
    }
    static void Move(Item* pxItem, const Kelto_Vector_3& xPosition) { pxItem->SetPosition(xPosition); }
    static Kelto_Bounding_Box Box(const Item* pxItem) { return pxItem->m_xBounds; }
    static void Observe(Item* pxItem, PoolTreeOrder* pxObserver) { pxItem->m_pxObserver = pxObserver; }
    static void Render() { Kelto_LightShaft_System::Render(); }
    static const Kelto_DynamicBVHOf<Item>& Tree() { return Kelto_LightShaft_System::GetTree(); }
    static const char* SubmitPrefix() { return "shaft at"; }
};

template <class TItems> class PoolTreeTest : public ::testing::Test
{
protected:
    typedef typename TItems::Item Item;

    void SetUp() override
    {
        Kelto_CommandConsole::Initialise();
        Kelto_CPUProfile::Initialise();
        m_pxClock.reset(new Kelto_TestClock);
        Kelto_Random::SetSeed(229);
        m_xHooks.SetCubeView(1.0e13f);
        TItems::Start();
        m_pxClock->StepFrames(1);
    }
    void TearDown() override
    {
        TItems::Stop();
        m_pxClock.reset();
        Kelto_CPUProfile::Shutdown();
        Kelto_CommandConsole::Shutdown();
    }
    // One frame: the frame number moves on, then the render step runs.
    void NextFrame()
    {
        m_pxClock->StepFrames(1);
        TItems::Render();
    }
    size_t Submitted() { return m_xHooks.CountPrefix(TItems::SubmitPrefix()); }

    // Made once the console is there: the timers register their variables.
    std::unique_ptr<Kelto_TestClock> m_pxClock;
    SpecialFXRecordingHooks m_xHooks;
};

typedef ::testing::Types<CoronaTreeItems, ShaftTreeItems> PoolTreeKinds;
TYPED_TEST_SUITE(PoolTreeTest, PoolTreeKinds);

TYPED_TEST(PoolTreeTest, BuildsFromThePoolInItsOrderAndHalvesIdenticalCentresByIndex)
{
    // One item: one node, a leaf.
    typename TypeParam::Item* pxFirst = TypeParam::Add(Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    TypeParam::Render();
    ASSERT_EQ(TypeParam::Tree().GetNumNodes(), 1u);
    EXPECT_EQ(TypeParam::Tree().GetNodes()[0].m_pxObject, pxFirst);
    EXPECT_EQ(TypeParam::Tree().GetNodes()[0].m_uFirstChild, 0u);
    EXPECT_EQ(TypeParam::Tree().GetNodes()[0].m_xBox, TypeParam::Box(pxFirst));
    EXPECT_EQ(this->Submitted(), 1u);

    // Seventeen items at one point fill a block and start a second: no item goes up at any
    // split, each range is halved by index and the build ends. The walk then meets the items
    // in the order of the build: the newest block first, each block from its last handle.
    PoolTreeOrder xOrder;
    std::vector<typename TypeParam::Item*> apxItems = {pxFirst};
    TypeParam::Move(pxFirst, Kelto_Vector_3(5.0f, 5.0f, 5.0f));
    for (u32 u = 1; u < 17; ++u)
        apxItems.push_back(TypeParam::Add(Kelto_Vector_3(5.0f, 5.0f, 5.0f)));
    for (typename TypeParam::Item* pxItem : apxItems)
        TypeParam::Observe(pxItem, &xOrder);
    this->NextFrame();
    EXPECT_EQ(TypeParam::Tree().GetNumLeaves(), 17u);
    EXPECT_EQ(TypeParam::Tree().GetNumNodes(), 33u);
    std::vector<const void*> apxExpected = {apxItems[16]};
    for (u32 u = 16; u-- > 0;)
        apxExpected.push_back(apxItems[u]);
    EXPECT_EQ(xOrder.m_apxSeen, apxExpected);
    // (17 + 1) / 2: the first nine records go to the second child.
    EXPECT_EQ(TypeParam::Tree().GetNodes()[0].m_uFirstChild, 1u);
}

TYPED_TEST(PoolTreeTest, UpdatesOncePerFrameRefitsMovedItemsAndRebuildsAfterAHundredRefits)
{
    typename TypeParam::Item* pxA = TypeParam::Add(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    TypeParam::Add(Kelto_Vector_3(40.0f, 0.0f, 0.0f));
    TypeParam::Render();
    const u32 uBuilt = TypeParam::Tree().GetLastUpdateFrame();
    EXPECT_EQ(TypeParam::Tree().GetNumNodes(), 3u);
    EXPECT_EQ(TypeParam::Tree().GetRefitsSinceRebuild(), 0u);

    // A second update in the same frame does nothing, even after a move.
    TypeParam::Move(pxA, Kelto_Vector_3(0.0f, 70.0f, 0.0f));
    TypeParam::Render();
    EXPECT_EQ(TypeParam::Tree().GetRefitsSinceRebuild(), 0u);
    EXPECT_EQ(TypeParam::Tree().GetLastUpdateFrame(), uBuilt);
    EXPECT_FALSE(TypeParam::Tree().GetNodes()[0].m_xBox.Contains(Kelto_Vector_3(0.0f, 70.0f, 0.0f)));

    // The next frame refits: the moved item's box reaches the root without a build.
    this->NextFrame();
    EXPECT_EQ(TypeParam::Tree().GetRefitsSinceRebuild(), 1u);
    EXPECT_EQ(TypeParam::Tree().GetLastUpdateFrame(), uBuilt + 1);
    EXPECT_TRUE(TypeParam::Tree().GetNodes()[0].m_xBox.Contains(Kelto_Vector_3(0.0f, 70.0f, 0.0f)));
    u32 uLeavesOfA = 0;
    for (u32 u = 0; u < TypeParam::Tree().GetNumNodes(); ++u)
    {
        if (TypeParam::Tree().GetNodes()[u].m_pxObject != pxA)
            continue;
        ++uLeavesOfA;
        EXPECT_EQ(TypeParam::Tree().GetNodes()[u].m_xBox, TypeParam::Box(pxA));
    }
    EXPECT_EQ(uLeavesOfA, 1u);

    // A hundred refits, then the next new frame builds again.
    for (u32 u = 2; u <= 100; ++u)
        this->NextFrame();
    EXPECT_EQ(TypeParam::Tree().GetRefitsSinceRebuild(), 100u);
    this->NextFrame();
    EXPECT_EQ(TypeParam::Tree().GetRefitsSinceRebuild(), 0u);
    EXPECT_EQ(TypeParam::Tree().GetNumLeaves(), 2u);

    // A new item changes the set: the next frame builds.
    TypeParam::Add(Kelto_Vector_3(-40.0f, 0.0f, 0.0f));
    this->NextFrame();
    this->NextFrame();
    EXPECT_EQ(TypeParam::Tree().GetNumLeaves(), 3u);
    EXPECT_EQ(TypeParam::Tree().GetRefitsSinceRebuild(), 1u);
}

TYPED_TEST(PoolTreeTest, AnOccludedNodeIsAskedAgainNextFrameAVisibleOneAfterTenToTwentyFrames)
{
    TypeParam::Add(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    bool bVisible = false;
    this->m_xHooks.m_fnVisible = [&](const Kelto_Bounding_Box&, bool bLeaf) {
        EXPECT_TRUE(bLeaf) << "the only node is a leaf";
        return bVisible;
    };
    TypeParam::Render();
    this->NextFrame();
    EXPECT_EQ(this->m_xHooks.m_uVisibilityAsks, 2u);
    EXPECT_EQ(this->Submitted(), 0u);

    // Seen once, it counts as visible without asking for 10 to 20 frames.
    bVisible = true;
    this->NextFrame();
    EXPECT_EQ(this->m_xHooks.m_uVisibilityAsks, 3u);
    bVisible = false;
    u32 uQuietFrames = 0;
    while (this->m_xHooks.m_uVisibilityAsks == 3u && uQuietFrames < 30)
    {
        this->NextFrame();
        if (this->m_xHooks.m_uVisibilityAsks == 3u)
            ++uQuietFrames;
    }
    EXPECT_GE(uQuietFrames, 10u);
    EXPECT_LE(uQuietFrames, 20u);
    EXPECT_EQ(this->Submitted(), 1u + uQuietFrames);

    // Outside the view nothing is asked or found; without a view nothing either.
    const u32 uAsks = this->m_xHooks.m_uVisibilityAsks;
    this->m_xHooks.SetCubeView(0.0f);
    this->m_xHooks.m_xPlanes.m_afDistance[1] = -100.0f;
    this->NextFrame();
    this->m_xHooks.m_bHasView = false;
    bVisible = true;
    this->NextFrame();
    EXPECT_EQ(this->m_xHooks.m_uVisibilityAsks, uAsks);
    EXPECT_EQ(this->Submitted(), 1u + uQuietFrames);
}

TYPED_TEST(PoolTreeTest, ADegenerateBuildIsReportedAndLeavesTheTreeEmpty)
{
    // Centres at -4^i: each split sends all but the lowest item up, which is built next, so
    // one range stays pending per level until 31 are.
    for (int i = 0; i < 40; ++i)
        TypeParam::Add(Kelto_Vector_3(-std::ldexp(1.0f, 2 * i), 0.0f, 0.0f));
    Kelto_TestAssertCapture xAsserts;
    TypeParam::Render();
    EXPECT_TRUE(xAsserts.Has("Code bug: stack overflow - tree must be very unbalanced")) << xAsserts.Text();
    EXPECT_TRUE(TypeParam::Tree().IsEmpty());
    EXPECT_EQ(TypeParam::Tree().GetNumLeaves(), 0u);
    EXPECT_EQ(this->Submitted(), 0u);
}
} // namespace
