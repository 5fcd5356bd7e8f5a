// The waypoint blocker's world volumes: built on request, placed by rotating about the origin and
// then moving, and left alone by transforms that do not change.

#include <gtest/gtest.h>

#include "kelto/independent/entity/container/kelto_clientcontainerinstance_waypointblocker.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "tests/kelto/independent/entity/container/container_part_test_support.h"

using namespace container_part_test;

namespace
{
const u32 B_BLOCKER = 0x51A7B227u;

// The quaternion is (0, 0, sin 45°, cos 45°). It stores half the angle, so 0.7071 in z and w gives
// a turn of 90 degrees.
Kelto_Matrix_3x3 BlockerQuarterTurnAboutZ()
{
    Kelto_Matrix_3x3 x;
    Kelto_Quat(0.0f, 0.0f, 0.70710678f, 0.70710678f).ToMatrix(x);
    return x;
}

class ContainerWaypointBlockerTest : public PartFixture
{
protected:
    // The definition must be registered under B_BLOCKER, and given its sphere, before Make builds
    // the instance from that hash. With bWithSphere false the definition's group stays empty.
    Kelto_ClientContainerInstance_WaypointBlocker* MakeBlocker(bool bWithSphere)
    {
        Kelto_Container_WaypointBlocker& rxDefinition = Define<Kelto_Container_WaypointBlocker>(KeltoContainerClass_WaypointBlocker, B_BLOCKER);
        if (bWithSphere)
        {
            Kelto_Volume_Sphere* pxSphere = new Kelto_Volume_Sphere();
            pxSphere->SetPosition(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
            pxSphere->SetRadius(0.5f);
            rxDefinition.m_xVolumes.AddVolume(pxSphere);
        }
        return Kelto_ClientContainerInstance_WaypointBlocker::Cast(Make<Kelto_ClientContainerInstance>(B_BLOCKER));
    }
    // The cast is unchecked, so volume 0 must be a sphere, as MakeBlocker adds it. An empty group
    // gives a far-off point, so that a comparison fails instead of reading through null.
    static Kelto_Vector_3 Centre(const Kelto_VolumeGroup& xGroup)
    {
        const Kelto_Volume_Sphere* px = static_cast<const Kelto_Volume_Sphere*>(xGroup.GetVolume(0));
        return px ? px->GetCentre() : Kelto_Vector_3(-99.0f, -99.0f, -99.0f);
    }
};
} // namespace

TEST_F(ContainerWaypointBlockerTest, VolumesAreBuiltOnRequestAtTheCurrentTransform)
{
    Kelto_ClientContainerInstance_WaypointBlocker* px = MakeBlocker(true);
    ASSERT_NE(px, nullptr);
    EXPECT_TRUE(px->AreVolumesDirty());
    // Never placed: the zero position and identity orientation.
    EXPECT_NEAR((Centre(px->GetVolumeGroup()) - Kelto_Vector_3(1.0f, 0.0f, 0.0f)).Magnitude(), 0.0f, 1e-5f);
    // Asking for the group is what rebuilds it and clears the flag, so the two dirty checks must
    // stand on either side of that request.
    EXPECT_FALSE(px->AreVolumesDirty());
    // Turned about the origin first, then moved: (1,0,0) -> (0,1,0) -> (10,1,0).
    px->UpdateTransform(Kelto_Vector_3(10.0f, 0.0f, 0.0f), BlockerQuarterTurnAboutZ());
    EXPECT_TRUE(px->AreVolumesDirty());
    EXPECT_NEAR((Centre(px->GetVolumeGroup()) - Kelto_Vector_3(10.0f, 1.0f, 0.0f)).Magnitude(), 0.0f, 1e-4f);
    EXPECT_EQ(px->GetVolumeGroup().GetNumberOfVolumes(), 1u);
}

TEST_F(ContainerWaypointBlockerTest, OnlyAChangedTransformMakesTheVolumesDirty)
{
    enum Op { UPDATE, TELEPORT, SET };
    struct Case
    {
        Op eOp;
        Kelto_Vector_3 xMove;
        bool bRotate;
        bool bDirty;
    };
    // The first two rows bracket a tolerance near 0.001: a move of 0.0009 is ignored and one of
    // 0.0011 counts. The fourth moves 0.0005 on two axes, about 0.0007 in length, and stays below
    // it. The third does not move at all, so the rotation alone must raise the flag.
    const Case axCases[] = {
        {UPDATE, Kelto_Vector_3(0.0009f, 0.0f, 0.0f), false, false},
        {UPDATE, Kelto_Vector_3(0.0011f, 0.0f, 0.0f), false, true},
        {TELEPORT, Kelto_Vector_3(0.0f, 0.0f, 0.0f), true, true},
        {TELEPORT, Kelto_Vector_3(0.0005f, 0.0005f, 0.0f), false, false},
        {SET, Kelto_Vector_3(0.0f, 2.0f, 0.0f), false, true},
        {SET, Kelto_Vector_3(0.0f, 0.0f, 0.0f), false, false},
    };
    Kelto_ClientContainerInstance_WaypointBlocker* px = MakeBlocker(true);
    ASSERT_NE(px, nullptr);
    for (const Case& x : axCases)
    {
        px->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3, false);
        // This read also builds the volumes at the origin and so clears the flag. Without it, a
        // flag left by the reset above or by the row before would hide what the operation did.
        const Kelto_Vector_3 xBefore = Centre(px->GetVolumeGroup());
        const Kelto_Matrix_3x3 xOrientation = x.bRotate ? BlockerQuarterTurnAboutZ() : Kelto_Maths::IdentityMatrix3x3;
        if (x.eOp == UPDATE)
            px->UpdateTransform(x.xMove, xOrientation);
        else if (x.eOp == TELEPORT)
            px->Teleport(x.xMove, xOrientation);
        else
            px->SetTransform(x.xMove, xOrientation, true);
        EXPECT_EQ(px->AreVolumesDirty(), x.bDirty) << (int)x.eOp << " " << x.xMove.x;
        if (!x.bDirty)
        {
            // The flag was clear, so this request must return the volumes as they were; the centre
            // may not even drift by the ignored move.
            EXPECT_NEAR((Centre(px->GetVolumeGroup()) - xBefore).Magnitude(), 0.0f, 1e-7f);
        }
    }
}

TEST_F(ContainerWaypointBlockerTest, ADefinitionWithoutVolumesGivesAnEmptyGroup)
{
    Kelto_ClientContainerInstance_WaypointBlocker* px = MakeBlocker(false);
    ASSERT_NE(px, nullptr);
    px->UpdateTransform(Kelto_Vector_3(3.0f, 0.0f, 0.0f), BlockerQuarterTurnAboutZ());
    EXPECT_EQ(px->GetVolumeGroup().GetNumberOfVolumes(), 0u);
    // An empty result also counts as built. Otherwise a blocker without volumes would stay dirty
    // after the request.
    EXPECT_FALSE(px->AreVolumesDirty());
}
