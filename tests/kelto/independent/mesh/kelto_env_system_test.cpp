#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/mesh/kelto_env_system.h"
#include "support/kelto_test_asserts.h"

namespace
{
class KeltoEnvSystem : public testing::Test
{
protected:
    void SetUp() override { Kelto_Env_System::Reset(); }
    void TearDown() override { Kelto_Env_System::Reset(); }
};

// Children before their parent, as the tree lists its keys.
std::vector<u32> PostOrder(const Kelto_TemplateTree<u32, int>& xTree)
{
    std::vector<u32> au;
    u32* puKeys = xTree.GetKeys();
    for (s32 i = 0; i < xTree.GetNumberOfNodes(); ++i)
        au.push_back(puKeys[i]);
    delete[] puKeys;
    return au;
}
} // namespace

TEST_F(KeltoEnvSystem, ANameTwiceAnswersTheFirstEnvironmentWithOneReport)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_Env* pxFirst = Kelto_Env_System::Create("Level_Docks");
    ASSERT_NE(pxFirst, nullptr);
    EXPECT_STREQ(pxFirst->GetName().GetString(), "Level_Docks");
    EXPECT_EQ(xCapture.Count(), 0u);
    EXPECT_EQ(Kelto_Env_System::Create("Level_Docks"), pxFirst);
    EXPECT_EQ(xCapture.Count("Already have an environment-system with this hash-ID."), 1u);
    EXPECT_EQ(Kelto_Env_System::GetOrCreate("Level_Docks"), pxFirst);
    EXPECT_EQ(xCapture.Count(), 1u);
    EXPECT_EQ(Kelto_Env_System::Find(Kelto_GetHashID("Level_Docks")), pxFirst);
    EXPECT_EQ(Kelto_Env_System::Find(Kelto_GetHashID("Level_Other")), nullptr);
}

TEST_F(KeltoEnvSystem, TheFirstEnvironmentIsCurrentUntilAReset)
{
    Kelto_Env* pxFirst = Kelto_Env_System::Create("A");
    Kelto_Env* pxSecond = Kelto_Env_System::GetOrCreate("B");
    ASSERT_NE(pxSecond, nullptr);
    EXPECT_NE(pxSecond, pxFirst);
    EXPECT_EQ(Kelto_Env_System::GetCurrent(), pxFirst);

    pxFirst->SetWorkingValue(0, 5);
    pxFirst->SetWorkingValue(1, 6);
    Kelto_Env_System::ClearCurrentWorkingValues();
    EXPECT_EQ(pxFirst->GetWorkingValue(0), 0u);
    EXPECT_EQ(pxFirst->GetWorkingValue(1), 0u);

    Kelto_Env_System::Reset();
    EXPECT_EQ(Kelto_Env_System::GetCurrent(), nullptr);
    EXPECT_EQ(Kelto_Env_System::Find(Kelto_GetHashID("A")), nullptr);
    Kelto_Env* pxAfter = Kelto_Env_System::Create("B");
    EXPECT_EQ(Kelto_Env_System::GetCurrent(), pxAfter);
}

TEST_F(KeltoEnvSystem, RemovalDuringAnIterationIsDeferred)
{
    Kelto_Env_System::Create("A");
    Kelto_Env_System::Create("B");
    const u32 uB = Kelto_GetHashID("B");
    Kelto_Env_System::Tree& xTree = Kelto_Env_System::GetTree();
    {
        Kelto_TemplateTree_It<u32, Kelto_Env> it(&xTree);
        EXPECT_TRUE(Kelto_Env_System::Remove(uB));
        EXPECT_NE(Kelto_Env_System::Find(uB), nullptr);
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Kelto_Env_System::Create("C"), nullptr);
        EXPECT_TRUE(xCapture.Has("Cannot add a binary-tree node during iteration."));
    }
    EXPECT_EQ(Kelto_Env_System::Find(uB), nullptr);
    EXPECT_EQ(xTree.GetNumberOfNodes(), 1);
    EXPECT_FALSE(Kelto_Env_System::Remove(uB));
}

TEST_F(KeltoEnvSystem, ModulesAreBoundedAndMarkTheEnvironmentValid)
{
    Kelto_Env* pxEnv = Kelto_Env_System::Create("A");
    EXPECT_FALSE(pxEnv->IsValid());
    EXPECT_EQ(pxEnv->GetNumberOfModules(), 0u);
    EXPECT_TRUE(pxEnv->CreateModules(3));
    EXPECT_TRUE(pxEnv->IsValid());
    EXPECT_EQ(pxEnv->GetModules()[2].m_uRegion, 0u);
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(pxEnv->CreateModules(Kelto_Env::MAX_MODULES + 1));
    EXPECT_EQ(pxEnv->GetNumberOfModules(), 3u);
}

TEST(KeltoEnvSystemTree, InsertionOrderDecidesTheRotation)
{
    struct Case
    {
        std::vector<u32> auInsert;
        std::vector<u32> auPostOrder;
        u32 uDepth;
    };
    // 1, 2, 3 rotates once to 2 over 1 and 3. 3, 1, 2 rotates right at 3 only
    // (the lower child leans by one), leaving 1 at the root, 3 above it and 2 under 3.
    const Case axCases[] = {{{1, 2, 3}, {1, 3, 2}, 2}, {{3, 1, 2}, {2, 3, 1}, 3}};
    for (const Case& c : axCases)
    {
        Kelto_TemplateTree<u32, int> xTree;
        for (u32 u : c.auInsert)
            ASSERT_NE(xTree.Add(u), nullptr);
        EXPECT_EQ(PostOrder(xTree), c.auPostOrder);
        EXPECT_EQ(xTree.GetDepth(), c.uDepth);
        for (u32 u : c.auInsert)
            EXPECT_NE(xTree.Find(u, false), nullptr);
        Kelto_TestAssertCapture xCapture;
        xTree.RemoveAll();
    }
}
