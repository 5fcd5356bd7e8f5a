/*
 * Exercises the shared module list across level changes: building it from an environment,
 * resetting it, offering it a different count and clearing it. Every test works on the one list
 * that Get() returns, so the fixture clears it after each test. Meshes that count their own
 * deletions show whether a step destroyed modules or left them alone.
 */
#include "kelto/independent/rendering/kelto_modulelist.h"

#include <gtest/gtest.h>

#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/independent/mesh/kelto_env_system.h"
#include "support/kelto_test_asserts.h"

namespace
{

// A collision mesh that counts its deletions.
class CountedMesh : public Kelto_CollisionMesh
{
public:
    explicit CountedMesh(int& riDeleted) : m_riDeleted(riDeleted) {}
    ~CountedMesh() override { ++m_riDeleted; }

private:
    int& m_riDeleted;
};

class ModuleListTest : public ::testing::Test
{
protected:
    void TearDown() override { Kelto_ModuleList::Get().Clear(); }
};

TEST_F(ModuleListTest, ALevelResetDeletesEveryModulesMeshAndTheListCanBeMadeAgain)
{
    Kelto_Env xEnvironment;
    ASSERT_TRUE(xEnvironment.CreateModules(3));
    Kelto_ModuleList& rxList = Kelto_ModuleList::Get();
    rxList.Create(xEnvironment);
    ASSERT_TRUE(rxList.IsCreated());
    ASSERT_EQ(rxList.GetNumberOfModules(), 3);
    int iDeleted = 0;
    for (s32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(rxList.GetModule(i)->m_pxCollisionMesh, nullptr);
        // The test never deletes these meshes itself; each module takes its mesh over, and the
        // count of 3 after the reset proves it.
        rxList.GetModule(i)->m_pxCollisionMesh = new CountedMesh(iDeleted);
    }
    // The reset is called on the module class, yet it also empties the list and marks it as not
    // created.
    Kelto_Module::Reset();
    EXPECT_EQ(iDeleted, 3);
    EXPECT_FALSE(rxList.IsCreated());
    EXPECT_EQ(rxList.GetNumberOfModules(), 0);

    // The next level's chunk makes a list of its own count.
    Kelto_Env xNext;
    ASSERT_TRUE(xNext.CreateModules(1));
    rxList.Create(xNext);
    EXPECT_EQ(rxList.GetNumberOfModules(), 1);
    Kelto_Module::Shutdown();
    EXPECT_FALSE(rxList.IsCreated());
}

TEST_F(ModuleListTest, ASecondCreateWithAnotherCountIsReportedAndKeepsTheModules)
{
    Kelto_Env xEnvironment;
    ASSERT_TRUE(xEnvironment.CreateModules(2));
    Kelto_ModuleList& rxList = Kelto_ModuleList::Get();
    rxList.Create(xEnvironment);
    int iDeleted = 0;
    rxList.GetModule(1)->m_pxCollisionMesh = new CountedMesh(iDeleted);
    Kelto_Module* pxFirst = rxList.GetModule(0);

    Kelto_Env xOther;
    ASSERT_TRUE(xOther.CreateModules(5));
    Kelto_TestAssertCapture xReports;
    rxList.Create(xOther);
    EXPECT_TRUE(xReports.Has("Module count changed."));
    EXPECT_EQ(rxList.GetNumberOfModules(), 2);
    // The same pointer and a deletion count of 0 show that the two modules were kept, not rebuilt.
    EXPECT_EQ(rxList.GetModule(0), pxFirst);
    EXPECT_EQ(iDeleted, 0);

    // The same count again is no change.
    xReports.Clear();
    rxList.Create(xEnvironment);
    EXPECT_EQ(xReports.Count(), 0u);

    // With two modules the valid numbers are 0 and 1, so one past the end and a negative number
    // both give null.
    EXPECT_EQ(rxList.GetModule(2), nullptr);
    EXPECT_EQ(rxList.GetModule(-1), nullptr);
    EXPECT_TRUE(xReports.Has("Module number is out of bounds"));
}

TEST_F(ModuleListTest, ClearingAListNeverMadeChangesNothingAndNoModulesMakeNone)
{
    Kelto_ModuleList& rxList = Kelto_ModuleList::Get();
    Kelto_TestAssertCapture xReports;
    rxList.Clear();
    EXPECT_FALSE(rxList.IsCreated());
    EXPECT_EQ(rxList.GetNumberOfModules(), 0);
    EXPECT_EQ(xReports.Count(), 0u);

    Kelto_Env xEmpty;
    rxList.Create(xEmpty);
    // Being created is separate from having modules: an environment without any still makes a
    // list, of length 0.
    EXPECT_TRUE(rxList.IsCreated());
    EXPECT_EQ(rxList.GetNumberOfModules(), 0);
}

} // namespace
