/*
 * Sets up and clears the physics system's global state around each test, and supplies helpers for
 * scenes, body lists and vector checks. The base fixture starts the system at normal time scale
 * with one step a frame, and its teardown destroys whatever bodies the test left before shutting
 * the system down. The scene fixture adds a loader that writes polygons and vertices out as an
 * environment and loads the result.
 */
#ifndef KELTO_PHYSICS_TEST_SUPPORT_H
#define KELTO_PHYSICS_TEST_SUPPORT_H

// A fresh physics state for every test: the system initialised, every body
// and object gone afterwards and the pools empty again.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "support/kelto_test_physicsenvironment.h"

class KeltoPhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Physics_System::Initialise();
        Kelto_Physics_System::SetTimeScale(1.0f);
        Kelto_Physics_System::SetStepsThisFrame(1.0f);
        Kelto_Physics_System::SetFirstSubStep(true);
    }
    void TearDown() override
    {
        // These are the addresses of the list heads, not copies, so the loop below sees the new
        // head after each Destroy. It ends only because Destroy takes the body off its list.
        Kelto_Physics_RigidBodyInstance** appxLists[3] = {&Kelto_Physics_System::s_pxDynamicList,
                                                          &Kelto_Physics_System::s_pxExternallyControlledList,
                                                          &Kelto_Physics_System::s_pxStaticList};
        for (Kelto_Physics_RigidBodyInstance** ppxList : appxLists)
        {
            while (*ppxList)
                Kelto_Physics_RigidBodyInstance::Destroy((*ppxList)->GetHandle());
        }
        Kelto_Physics_System::Shutdown();
        Kelto_Physics_System::SetTimeScale(1.0f);
    }
};

// The same with a static environment made of the test's polygons, emptied afterwards.
class KeltoPhysicsSceneTest : public KeltoPhysicsTest
{
protected:
    // Bodies are destroyed while the environment is still loaded; only then is it emptied.
    void TearDown() override
    {
        KeltoPhysicsTest::TearDown();
        Kelto_Physics_Environment::Reset();
    }
    static bool LoadScene(std::vector<Kelto_TestEnvironmentPolygon> axPolys, const std::vector<Kelto_Vector_3>& axVertices)
    {
        return Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices));
    }
};

// Compares addresses, not contents. An empty list or a null pxBody gives false, as the walk stops
// at the null end before comparing.
inline bool ListHolds(Kelto_Physics_RigidBodyInstance* pxList, const Kelto_Physics_RigidBodyInstance* pxBody)
{
    for (; pxList; pxList = pxList->m_pxNextInstance)
    {
        if (pxList == pxBody)
            return true;
    }
    return false;
}

// The do-while makes the three checks a single statement, usable in an unbraced if. Each argument
// is evaluated three times, so it should have no side effects. A tolerance of 0 demands equal
// components.
#define EXPECT_VEC_NEAR(a, b, tol)                                                                                      \
    do                                                                                                                  \
    {                                                                                                                   \
        EXPECT_NEAR((a).x, (b).x, tol);                                                                                 \
        EXPECT_NEAR((a).y, (b).y, tol);                                                                                 \
        EXPECT_NEAR((a).z, (b).z, tol);                                                                                 \
    } while (0)

#endif
