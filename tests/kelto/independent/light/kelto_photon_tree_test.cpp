/*
 * Tests the tree built over the bounding boxes of the usable lights, with node 0 as its root and
 * one light in each leaf. An update builds it anew after a change of the set or after 100 refits,
 * and otherwise refits the boxes of the existing leaves, so a light's colour counts only when a
 * build happens. Building also picks the one sun, which is kept out of the leaves. Lookups by
 * point and by view are compared with what the lights' own boxes say.
 */
#include "kelto/independent/light/kelto_photon_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/light/light_test_support.h"

namespace
{
class PhotonTreeTest : public ::testing::Test
{
protected:
    // One frame: the freeze ended, the next frame number, the tree updated.
    Kelto_Photon_Tree* Frame()
    {
        m_xWorld.NextFrame();
        Kelto_Photon_System::UpdatePhotonBVH();
        return Kelto_Photon_System::GetPhotonBVH();
    }

    // Returns a set, so comparisons do not depend on the order in which the tree is walked; a
    // light visited twice would not show.
    std::set<Kelto_Photon*> QueryPoint(const Kelto_Vector_3& xPoint)
    {
        std::set<Kelto_Photon*> xFound;
        auto fnVisit = [&](Kelto_Photon* px) { xFound.insert(px); };
        Kelto_Photon_System::GetPhotonBVH()->QueryPoint(xPoint, fnVisit);
        return xFound;
    }

    LightTestWorld m_xWorld;
};
} // namespace

TEST_F(PhotonTreeTest, OnePhotonIsOneLeafAndTwoAtOnePositionSplitAtTheMiddle)
{
    Kelto_Photon* pxA = MakeSphereLight(Kelto_Vector_3(1.0f, 2.0f, 3.0f), 4.0f);
    Kelto_Photon_Tree* pxTree = Frame();
    ASSERT_NE(pxTree, nullptr);
    ASSERT_EQ(pxTree->GetNumNodes(), 1u);
    EXPECT_EQ(pxTree->GetNodes()[0].m_pxObject, pxA);
    // Zero marks a leaf. It cannot be a real child index, because node 0 is the root.
    EXPECT_EQ(pxTree->GetNodes()[0].m_uFirstChild, 0u);
    EXPECT_EQ(pxTree->GetNodes()[0].m_xBox, pxA->GetBoundingBox());

    m_xWorld.NextFrame();
    // Equal centres give no position to divide by, so the split has to go by count; otherwise one
    // side would stay empty.
    Kelto_Photon* pxB = MakeSphereLight(Kelto_Vector_3(1.0f, 2.0f, 3.0f), 4.0f);
    pxTree = Frame();
    ASSERT_NE(pxTree, nullptr);
    // Two leaves and their parent. The children lie next to each other, so the parent stores only
    // the index of the first, here 1, and the second is at 2.
    ASSERT_EQ(pxTree->GetNumNodes(), 3u);
    EXPECT_EQ(pxTree->GetNodes()[0].m_uFirstChild, 1u);
    const std::set<Kelto_Photon*> xLeaves = {pxTree->GetNodes()[1].m_pxObject, pxTree->GetNodes()[2].m_pxObject};
    EXPECT_EQ(xLeaves, (std::set<Kelto_Photon*>{pxA, pxB}));
}

TEST_F(PhotonTreeTest, ASetChangeBuildsAtTheNextUpdateAndOtherwiseTheTreeIsRefitted)
{
    Kelto_Photon* pxA = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 2.0f);
    MakeSphereLight(Kelto_Vector_3(10.0f, 0.0f, 0.0f), 2.0f);
    Kelto_Photon_Tree* pxTree = Frame();
    ASSERT_NE(pxTree, nullptr);
    EXPECT_EQ(pxTree->GetNumLeaves(), 2u);
    EXPECT_EQ(pxTree->GetRefitsSinceRebuild(), 0u);

    // A move is picked up by the refit; a second update in the frame does nothing.
    pxA->SetPosition(Kelto_Vector_3(0.0f, 5.0f, 0.0f));
    pxTree = Frame();
    EXPECT_EQ(pxTree->GetRefitsSinceRebuild(), 1u);
    // The moved light reaches 5 + 2 = 7 in y, so the refit has carried its new box up to the root.
    EXPECT_EQ(pxTree->GetNodes()[0].m_xBox.MaxY, 7.0f);
    // Lifts the freeze without starting a new frame, so it is the frame number alone that keeps
    // the second update from counting as another refit.
    Kelto_Photon_System::EndRendering();
    Kelto_Photon_System::UpdatePhotonBVH();
    EXPECT_EQ(pxTree->GetRefitsSinceRebuild(), 1u);

    // A light grown too dark stays a leaf until the next build.
    pxA->SetColour(0.0f, 0.0f, 0.0f);
    pxTree = Frame();
    EXPECT_EQ(pxTree->GetNumLeaves(), 2u);
    EXPECT_EQ(QueryPoint(Kelto_Vector_3(0.0f, 5.0f, 0.0f)).count(pxA), 1u);

    // A change of the set: stale until the next update, which builds.
    m_xWorld.NextFrame();
    // Needs the frame step above, because the set is frozen after Frame().
    MakeSphereLight(Kelto_Vector_3(20.0f, 0.0f, 0.0f), 2.0f);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(Kelto_Photon_System::GetPhotonBVH(), nullptr);
        EXPECT_TRUE(xAsserts.Has("Code bug: Photon BVH being used when invalid!"));
    }
    Kelto_Photon_System::UpdatePhotonBVH();
    pxTree = Kelto_Photon_System::GetPhotonBVH();
    ASSERT_NE(pxTree, nullptr);
    EXPECT_EQ(pxTree->GetNumLeaves(), 2u) << "the dark light has left, the new one come";
    EXPECT_EQ(pxTree->GetRefitsSinceRebuild(), 0u);

    // 100 refits force a build.
    pxA->SetColour(1.0f, 1.0f, 1.0f);
    // A new colour is not a change of the set, so the relit light stays out while refits 1 to 100
    // go by and the leaves remain 2. The frame after the hundredth builds instead, and the count
    // starts again at 0.
    for (u32 u = 1; u <= 100; ++u)
    {
        pxTree = Frame();
        ASSERT_EQ(pxTree->GetRefitsSinceRebuild(), u);
        ASSERT_EQ(pxTree->GetNumLeaves(), 2u);
    }
    pxTree = Frame();
    EXPECT_EQ(pxTree->GetRefitsSinceRebuild(), 0u);
    EXPECT_EQ(pxTree->GetNumLeaves(), 3u) << "the relit light is back after the build";
}

TEST_F(PhotonTreeTest, TheFirstSunMetIsKeptAndTheOthersReported)
{
    // 17 photons: the 17th opens the newest block; suns at handles 3, 15 and 16.
    std::vector<Kelto_Photon*> apx;
    // Handles are given out in order in a fresh system, so apx[u] has handle u, and the last light
    // sits alone in the second block.
    for (u32 u = 0; u < 17; ++u)
        apx.push_back(MakeSphereLight(Kelto_Vector_3(static_cast<f32>(u), 0.0f, 0.0f), 1.0f));
    for (u32 u : {3u, 15u, 16u})
        apx[u]->SetSunlight(true);
    Kelto_TestAssertCapture xAsserts;
    Kelto_Photon_Tree* pxTree = Frame();
    ASSERT_NE(pxTree, nullptr);
    EXPECT_EQ(Kelto_Photon_System::GetSunlightPhoton(), apx[16]) << "newest block first";
    EXPECT_EQ(xAsserts.Count("Multiple suns active simultaneously, only one will be drawn."), 1u)
        << "one site, reported once";
    // 17 lights less the 3 suns; the two suns that were not chosen do not become ordinary leaves
    // either.
    EXPECT_EQ(pxTree->GetNumLeaves(), 14u) << "no sun is a leaf";

    // Within one block, the highest handle first; an inactive sun is not usable.
    m_xWorld.NextFrame();
    // Switching is refused while the set is frozen, so it comes after the frame step and before
    // the update in Frame() that picks the sun again.
    apx[16]->SetAsActive(false);
    Frame();
    EXPECT_EQ(Kelto_Photon_System::GetSunlightPhoton(), apx[15]);
    m_xWorld.NextFrame();
    apx[15]->SetAsActive(false);
    apx[3]->SetAsActive(false);
    Frame();
    EXPECT_EQ(Kelto_Photon_System::GetSunlightPhoton(), nullptr);
}

TEST_F(PhotonTreeTest, QueryPointAndWalkVisibleMatchEveryLeafBox)
{
    // A fixed seed makes the run repeatable, so a failing query number can be looked at again.
    std::mt19937 xRandom(77);
    std::uniform_real_distribution<f32> xCoord(-40.0f, 40.0f);
    std::uniform_real_distribution<f32> xRadius(0.5f, 12.0f);
    std::vector<Kelto_Photon*> apx;
    for (u32 u = 0; u < 150; ++u)
    {
        apx.push_back(MakeSphereLight(Kelto_Vector_3(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom)), xRadius(xRandom)));
        if (u % 10 == 0)
        {
            // Every tenth light gets a box that is not a cube around its position, so the tree
            // cannot pass by working from position and radius alone.
            apx.back()->SetSphereSegment(true);
            apx.back()->SetConeAngles(0.2f, 1.5f);
        }
    }
    Kelto_Photon_Tree* pxTree = Frame();
    ASSERT_NE(pxTree, nullptr);
    ASSERT_EQ(pxTree->GetNumLeaves(), 150u);
    for (u32 uQuery = 0; uQuery < 300; ++uQuery)
    {
        const Kelto_Vector_3 p(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom));
        std::set<Kelto_Photon*> xExpected;
        // The expected set comes from testing each light's own box, without the tree. Equality
        // rules out missed lights as well as extra ones that merely share a parent box with the
        // point.
        for (Kelto_Photon* px : apx)
            if (px->GetBoundingBox().Contains(p))
                xExpected.insert(px);
        ASSERT_EQ(QueryPoint(p), xExpected) << uQuery;
    }
    // The camera at the origin looks along +z: what is wholly behind it is not walked.
    std::set<Kelto_Photon*> xWalked;
    auto fnWalk = [&](Kelto_Photon* px) { xWalked.insert(px); };
    pxTree->WalkVisible(fnWalk);
    for (Kelto_Photon* px : apx)
    {
        const bool bBehind = px->GetBoundingBox().MaxZ < 0.0f;
        // Well inside the view whatever the screen's aspect makes of the vertical angle.
        const Kelto_Vector_3& c = px->GetPosition();
        // 12 is the largest radius drawn, so the whole sphere is inside and not just its centre:
        // at z = 40 the centre may be up to 8 off the axis. Lights that are neither behind nor
        // well inside are left unchecked.
        const bool bInside = std::fabs(c.x) + 12.0f < 0.5f * c.z && std::fabs(c.y) + 12.0f < 0.5f * c.z;
        if (bBehind)
        {
            EXPECT_EQ(xWalked.count(px), 0u);
        }
        if (bInside)
        {
            EXPECT_EQ(xWalked.count(px), 1u);
        }
    }
    // If no light happened to lie well inside, a walk that visits nothing would pass the loop
    // above.
    EXPECT_FALSE(xWalked.empty());
}
