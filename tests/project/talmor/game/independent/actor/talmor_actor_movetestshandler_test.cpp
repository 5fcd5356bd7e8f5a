/*
 * Exercises the move tests handler against small levels and blueprints built in memory, so that
 * each expected distance, shift or move follows from the geometry in the test. Blocks and quads
 * become polygons in a scene that is written out and loaded as the physics environment, while
 * blueprint tables supply the tunables and collision boxes. The fixture brings the physics scene
 * and the blueprint system up and down around each test, and resets the handler's shared
 * parameters at both ends. Most checks are tables of named cases, and loops that load a new level
 * reset the environment first.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_cliententity_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_msg_physicsobject.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"
#include "tests/kelto/independent/physics/kelto_physics_test_support.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
typedef Talmor_Actor_MoveTestsHandler MoveTests;

// Radians in one degree, pi / 180: 75 degrees becomes about 1.309. Blueprint angles are given in
// degrees and the loaded parameters hold radians, so the expectations are multiplied by this.
const f32 fMOVETESTS_DEGREE = 0.017453293f;
const u32 uMOVETESTS_OWNED_GUID = 24501;
const u32 uMOVETESTS_STRANGER_GUID = 24502;

// A blueprint as plain data: its hash and its float parameters, each a hashed key with a value.
// Integer parameters do not fit in here, so a test that needs one has to build its blueprint by
// hand.
struct MoveTestsBlueprint
{
    u32 uHash;
    std::vector<std::pair<u32, f32>> axFloats;
};

// Replaces the whole type: every blueprint of it is given at once.
void MoveTestsSetBlueprints(u32 uType, const std::vector<MoveTestsBlueprint>& axBlueprints)
{
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(uType, 8);
    // A failed ASSERT returns from this helper and not from the test that called it; such macros
    // also need a function returning void, as this one does.
    ASSERT_NE(pxType, nullptr);
    for (const MoveTestsBlueprint& rxBlueprint : axBlueprints)
    {
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(rxBlueprint.uHash, 0);
        // One more than the number of values, so that a blueprint without parameters still asks
        // for one entry and not for none.
        pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(rxBlueprint.axFloats.size()) + 1);
        for (const auto& x : rxBlueprint.axFloats)
        {
            Kelto_Blueprint_Parameter xRecord;
            xRecord.m_uHashID = x.first;
            xRecord.m_xValue.SetFloat(x.second);
            pxBlueprint->GetParameterTable().Add(xRecord);
        }
        pxType->GetBlueprints().Insert(rxBlueprint.uHash, pxBlueprint);
    }
}

// Spells a box as the six float parameters that box blueprints are read from. The bounding box
// itself is written in the order MinX, MaxX, MinY, MaxY, MinZ, MaxZ throughout these tests, so a
// literal such as {-0.3, 0.3, -1.8, 0, -0.3, 0.3} is a body 1.8 high standing on y = 0.
std::vector<std::pair<u32, f32>> MoveTestsBoxKeys(const Kelto_Bounding_Box& xBox)
{
    return {{Kelto_GetHashID("CollisionBoxXMin"), xBox.MinX}, {Kelto_GetHashID("CollisionBoxXMax"), xBox.MaxX},
            {Kelto_GetHashID("CollisionBoxYMin"), xBox.MinY}, {Kelto_GetHashID("CollisionBoxYMax"), xBox.MaxY},
            {Kelto_GetHashID("CollisionBoxZMin"), xBox.MinZ}, {Kelto_GetHashID("CollisionBoxZMax"), xBox.MaxZ}};
}

// An axis-aligned block of the level (Y down: fTop is the smaller Y), each face turned outwards.
struct MoveTestsBlock
{
    Kelto_Bounding_Box xBox;
    // Goes onto each of the block's six polygons. A test whose filter shares a bit with it passes
    // through the block, and 0 makes the block solid to every filter.
    u16 usFlags;
};

// Gathers vertices and polygons until Load writes them out as an environment. Polygons refer to
// vertices by index, so vertices are appended and not reordered.
class MoveTestsScene
{
public:
    void Add(const MoveTestsBlock& xBlock)
    {
        const Kelto_Bounding_Box& b = xBlock.xBox;
        // Corners 0 to 3 go round the top (MinY) and 4 to 7 round the bottom (MaxY) in the same
        // order, so corner i + 4 lies straight below corner i.
        const Kelto_Vector_3 axCorner[8] = {{b.MinX, b.MinY, b.MinZ}, {b.MaxX, b.MinY, b.MinZ}, {b.MaxX, b.MinY, b.MaxZ},
                                            {b.MinX, b.MinY, b.MaxZ}, {b.MinX, b.MaxY, b.MinZ}, {b.MaxX, b.MaxY, b.MinZ},
                                            {b.MaxX, b.MaxY, b.MaxZ}, {b.MinX, b.MaxY, b.MaxZ}};
        struct Face
        {
            u32 a, b, c, d;
            Kelto_Vector_3 xOut;
        };
        const Face axFaces[6] = {{0, 1, 2, 3, {0, -1, 0}}, {4, 5, 6, 7, {0, 1, 0}},  {0, 1, 5, 4, {0, 0, -1}},
                                 {3, 2, 6, 7, {0, 0, 1}},  {0, 3, 7, 4, {-1, 0, 0}}, {1, 2, 6, 5, {1, 0, 0}}};
        for (const Face& f : axFaces)
        {
            // Each face gets four vertices of its own, 24 for a block. Its polygon can then use
            // four consecutive indices from uBase, and turning one face round leaves its
            // neighbours alone.
            const u32 uBase = static_cast<u32>(m_axVertices.size());
            u32 au[4] = {f.a, f.b, f.c, f.d};
            // The winding decides which way a face looks. The top and the bottom list their
            // corners the same way round but must look in opposite directions, so one of the two
            // has its second and fourth corners swapped: a, b, c, d becomes a, d, c, b, the same
            // quad seen from the other side.
            const Kelto_Vector_3 n = (axCorner[au[1]] - axCorner[au[0]]) ^ (axCorner[au[2]] - axCorner[au[0]]);
            if (n.Dot(f.xOut) < 0.0f)
                std::swap(au[1], au[3]);
            for (u32 u : au)
                m_axVertices.push_back(axCorner[u]);
            m_axPolys.push_back(Kelto_TestQuad(uBase, uBase + 1, uBase + 2, uBase + 3, xBlock.usFlags));
        }
    }
    // A quad of four corners, turned to face along xOut.
    void AddQuad(const Kelto_Vector_3 (&axCorner)[4], const Kelto_Vector_3& xOut)
    {
        const u32 uBase = static_cast<u32>(m_axVertices.size());
        for (const Kelto_Vector_3& x : axCorner)
            m_axVertices.push_back(x);
        // The first three corners give the normal, so they must not lie on one line, and the four
        // must follow each other round the quad. Here the vertices stay as given and the indices
        // are reversed instead. xOut has only to be on the right side of the quad: neither its
        // length nor an exact right angle matters.
        const Kelto_Vector_3 n = (axCorner[1] - axCorner[0]) ^ (axCorner[2] - axCorner[0]);
        if (n.Dot(xOut) < 0.0f)
            m_axPolys.push_back(Kelto_TestQuad(uBase, uBase + 3, uBase + 2, uBase + 1));
        else
            m_axPolys.push_back(Kelto_TestQuad(uBase, uBase + 1, uBase + 2, uBase + 3));
    }
    bool Load() { return Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(m_axPolys, m_axVertices)); }

private:
    std::vector<Kelto_Vector_3> m_axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> m_axPolys;
};

// The ground: 0.2 thick, its top at y = 0, from fNearZ on.
MoveTestsBlock MoveTestsFloor(f32 fNearZ = -20.0f) { return {{-20.0f, 20.0f, 0.0f, 0.2f, fNearZ, 20.0f}, 0}; }
// A wall 0.2 thick across the z axis, its near face at z.
MoveTestsBlock MoveTestsWallAcrossZ(f32 fFrom, f32 fTo) { return {{-5.0f, 5.0f, -3.0f, 0.0f, fFrom, fTo}, 0}; }

const Kelto_Vector_3 s_xMoveTestsForward(0.0f, 0.0f, 1.0f);
const Kelto_Vector_3 s_xMoveTestsZero(0.0f, 0.0f, 0.0f);

// Each test starts with an empty blueprint type list of its own making and with the handler's
// built-in tunables. Tests that need blueprints create them before calling the handler.
class MoveTestsHandlerTest : public KeltoPhysicsSceneTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsSceneTest::SetUp();
        Kelto_Blueprint_System::Initialise();
        // The parameters are static and would otherwise carry over what an earlier test loaded.
        MoveTests::ResetParameters();
    }
    void TearDown() override
    {
        // Parameters and descriptors are dropped while the blueprint system is still up, and the
        // physics scene goes last, in the reverse order of SetUp.
        MoveTests::ResetParameters();
        Talmor_CollisionDescriptor::Clear();
        Kelto_Blueprint_System::Shutdown();
        KeltoPhysicsSceneTest::TearDown();
    }
    void Load(const std::vector<MoveTestsBlock>& axBlocks)
    {
        MoveTestsScene xScene;
        for (const MoveTestsBlock& x : axBlocks)
            xScene.Add(x);
        // On failure this leaves Load and the calling test runs on, so the failures that follow
        // may only be the result of a missing level.
        ASSERT_TRUE(xScene.Load());
    }
    // A prone body 0.6 wide and 1.8 long, 1.0 of it behind the feet.
    static void SetProneDescriptor()
    {
        MoveTestsSetBlueprints(Talmor_CollisionDescriptor::uBLUEPRINT_TYPE,
                               {{MoveTests::uDESCRIPTOR_PRONE, MoveTestsBoxKeys({-0.3f, 0.3f, -0.4f, 0.0f, -1.0f, 0.8f})}});
    }
    // Puts a fixed body into the scene at xCentre, which is the origin of the shape's own frame: a
    // box from -0.5 to 0.5 in z placed at z = 2 has its near face at 1.5. The owner GUID ties the
    // body to an entity, and whether an entity has that GUID decides how probes treat the body.
    static Kelto_Physics_RigidBodyInstance* StaticBody(Kelto_CollisionObject_Box& rxShape, const Kelto_Vector_3& xCentre,
                                                       u32 uOwner)
    {
        Kelto_Physics_RigidBodyInstance* pxBody =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateStatic());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&rxShape);
        pxBody->SetDefinition();
        pxBody->TeleportPosition(Kelto_AVector3(xCentre));
        pxBody->SetOwnerGuid(uOwner);
        return pxBody;
    }
};
} // namespace

TEST_F(MoveTestsHandlerTest, TunablesComeFromTheBlueprintWithKeyDefaultsOrFromTheBuiltInsUntilOneLoads)
{
    {
        Kelto_TestAssertCapture xCapture;
        MoveTests::LoadParameters(false);
        EXPECT_TRUE(xCapture.Has("Talmor_Actor_MoveTestsHandler: Unable to get ContextMoves_Param blueprint, default "
                                 "hardcoded values will be used!"));
    }
    // This reference is taken once and read after each later load, so it must keep seeing the
    // handler's current values and not a copy of the built-in ones.
    const MoveTests::Parameters& x = MoveTests::GetParameters();
    EXPECT_FALSE(MoveTests::AreParametersLoaded());
    EXPECT_NEAR(x.fCoverWallMinAngle, 75.0f * fMOVETESTS_DEGREE, 1e-5f);
    EXPECT_NEAR(x.fWallNormalMinAngle, 85.0f * fMOVETESTS_DEGREE, 1e-5f);
    EXPECT_FLOAT_EQ(x.fObstacleReach, 0.75f);
    EXPECT_EQ(x.iCoverSearchRays, 8);
    EXPECT_FLOAT_EQ(x.fCoverDistance, 0.56f);

    // The blueprint lacks both angle keys and the cover posture is missing; the next call loads it.
    MoveTestsSetBlueprints(MoveTests::uBLUEPRINT_TYPE,
                           {{MoveTests::uPARAM_BLUEPRINT, {{0x0A76A653, 2.0f}, {0x857488BB, 30.0f}, {0x2F215C99, 3.0f}}}});
    {
        // The failed load above left the parameters marked as not loaded, which is why an unforced
        // call tries again and finds the blueprint this time.
        Kelto_TestAssertCapture xCapture;
        MoveTests::LoadParameters(false);
        EXPECT_FALSE(xCapture.Has("Unable to get ContextMoves_Param"));
        EXPECT_TRUE(xCapture.Has("Talmor_Actor_MoveTestsHandler: Unable to get Actor cover posture, default distance "
                                 "to cover will be used"));
    }
    EXPECT_TRUE(MoveTests::AreParametersLoaded());
    // Two of the three values arrive as written, while the slope of 30 is converted to about 0.524
    // radians.
    EXPECT_FLOAT_EQ(x.fObstacleReach, 2.0f);
    EXPECT_FLOAT_EQ(x.fClimbUpHeight, 3.0f);
    EXPECT_NEAR(x.fMaxSlopeAngle, 30.0f * fMOVETESTS_DEGREE, 1e-6f);
    EXPECT_NEAR(x.fCoverWallMinAngle, 75.0f * fMOVETESTS_DEGREE, 1e-5f);
    // 90 minus the key default 0: no face tilted by any angle is a wall.
    EXPECT_NEAR(x.fWallNormalMinAngle, 90.0f * fMOVETESTS_DEGREE, 1e-5f);
    // A key missing from a blueprint that did load takes that key's own default, which may differ
    // from the built-in value: the wall angle was 85 degrees before the load and is 90 after it.
    EXPECT_FLOAT_EQ(x.fTestMargin, 0.0f);
    EXPECT_FLOAT_EQ(x.fCoverEmergeSideOffsetRight, 1.5f);
    // Without the crouching descriptor the cover box takes fixed values and the distance stays at
    // 0.56. Once the descriptor exists, a forced load replaces both.
    EXPECT_EQ(x.xCoverBox, Kelto_Bounding_Box(-0.3f, 0.45f, -1.0f, 0.0f, -0.375f, 0.5f));
    EXPECT_FLOAT_EQ(x.fCoverDistance, 0.56f);

    // Loaded once: a changed blueprint is read only when forced, and then the cover posture too.
    MoveTestsSetBlueprints(MoveTests::uBLUEPRINT_TYPE, {{MoveTests::uPARAM_BLUEPRINT, {{0x0A76A653, 5.0f}}}});
    MoveTestsSetBlueprints(Talmor_CollisionDescriptor::uBLUEPRINT_TYPE,
                           {{MoveTests::uDESCRIPTOR_CROUCHING, MoveTestsBoxKeys({-0.25f, 0.25f, -1.2f, 0.0f, -0.4f, 0.4f})}});
    MoveTests::LoadParameters(false);
    EXPECT_FLOAT_EQ(x.fObstacleReach, 2.0f);
    {
        Kelto_TestAssertCapture xCapture;
        MoveTests::LoadParameters(true);
        EXPECT_FALSE(xCapture.Has("cover posture"));
    }
    // The forced load replaces the obstacle reach of 2.0 and, from the crouching box that now
    // exists, both the cover distance and the cover box.
    EXPECT_FLOAT_EQ(x.fObstacleReach, 5.0f);
    EXPECT_FLOAT_EQ(x.fCoverDistance, 0.41f);
    EXPECT_FLOAT_EQ(x.xCoverBox.MinY, -1.2f);
}

TEST_F(MoveTestsHandlerTest, VolumeBoxesFailWhenMissingFlatOrNotFiniteAndLoadInvertedWithTheAssertion)
{
    // NaN makes the width NaN, and NaN compared with zero is false, so a check for an extent of
    // exactly zero would let this box through. It has to fail as the flat one does.
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    struct Case
    {
        // bBlueprint false gives a type that exists but is empty, so the lookup of the box is what
        // fails. A null szReport means that nothing at all may be reported.
        const char* szName;
        bool bBlueprint;
        Kelto_Bounding_Box xBox;
        bool bLoads;
        const char* szReport;
    };
    const Case axCases[] = {
        {"missing", false, {}, false, "Could not load volume test params from blueprint, test will fail"},
        {"flat in Y", true, {-0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f}, false,
         "Width and/or height and/or depth of volume test is Zero!!, test will fail"},
        {"not finite", true, {-0.5f, fNaN, -1.0f, 0.0f, 0.0f, 1.0f}, false, "volume test is Zero!!"},
        {"inverted in X", true, {0.5f, -0.5f, -1.0f, 0.0f, 0.0f, 1.0f}, true,
         "Volume Box 0BADB0C5, has its dimensions incorrectly set up, this is likely to cause volume tests errors"},
        {"sound", true, {-0.5f, 0.5f, -1.0f, 0.0f, 0.0f, 1.0f}, true, nullptr},
    };
    // The leading zero matters: the report prints the hash as eight hexadecimal digits, which the
    // inverted case looks for in its text.
    const u32 uBox = 0x0BADB0C5;
    for (const Case& c : axCases)
    {
        MoveTestsSetBlueprints(MoveTests::uBLUEPRINT_TYPE,
                               c.bBlueprint ? std::vector<MoveTestsBlueprint>{{uBox, MoveTestsBoxKeys(c.xBox)}}
                                            : std::vector<MoveTestsBlueprint>{});
        Kelto_TestAssertCapture xCapture;
        Kelto_Bounding_Box xOut;
        EXPECT_EQ(MoveTests::LoadVolumeBox(xOut, uBox), c.bLoads) << c.szName;
        if (c.szReport)
        {
            EXPECT_TRUE(xCapture.Has(c.szReport)) << c.szName;
        }
        else
        {
            EXPECT_TRUE(xCapture.Reports().empty()) << c.szName;
        }
        // The box is compared only when the load succeeds. The inverted one comes back as it was
        // written, MinX 0.5 and MaxX -0.5: it is reported but not put right.
        if (c.bLoads)
        {
            EXPECT_EQ(xOut, c.xBox) << c.szName;
        }
    }
}

TEST_F(MoveTestsHandlerTest, ProbesMeasureToTheFirstSurfaceTheTestCountsAndBoxesFindWalls)
{
    // A wall across z at 2, a no-prone wall across x at -2.
    Load({MoveTestsFloor(), MoveTestsWallAcrossZ(2.0f, 2.2f), {{-2.2f, -2.0f, -3.0f, 0.0f, -5.0f, 5.0f}, 0x2000}});
    // Half a metre above the floor, so level probes run clear of it and meet the walls alone.
    const Kelto_Vector_3 xChest(0.0f, -0.5f, 0.0f);
    Kelto_Vector_3 n;
    // The distance runs from the given point to the surface, and the normal looks back along the
    // ray, hence -1 in z.
    EXPECT_NEAR(MoveTests::Probe(-1, 0, xChest, 3.0f, s_xMoveTestsForward, 0.0f, &n), 2.0f, 0.01f);
    EXPECT_NEAR(n.z, -1.0f, 1e-4f);
    // A start offset is counted in.
    EXPECT_NEAR(MoveTests::Probe(-1, 0, xChest, 3.0f, s_xMoveTestsForward, 1.0f, nullptr), 2.0f, 0.01f);
    // The wall at 2.0 is out of reach of 1.5. No hit is a fixed value and not a distance, so it is
    // compared exactly.
    EXPECT_EQ(MoveTests::Probe(-1, 0, xChest, 1.5f, s_xMoveTestsForward, 0.0f, nullptr), MoveTests::fNO_HIT);
    // A polygon sharing a bit with the filter is not there for the test.
    const Kelto_Vector_3 xLeft(-1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(MoveTests::Probe(-1, 0, xChest, 3.0f, xLeft, 0.0f, nullptr), 2.0f, 0.01f);
    EXPECT_EQ(MoveTests::Probe(-1, MoveTests::FILTER_PRONE, xChest, 3.0f, xLeft, 0.0f, nullptr), MoveTests::fNO_HIT);
    // The floor is 0.5 below the chest.
    EXPECT_NEAR(MoveTests::VerticalProbe(-1, 0, 1.0f, -1.0f, xChest), -0.5f, 0.01f);
    // Vertical results are heights relative to the point, positive upwards although Y runs down:
    // the floor at y = 0 seen from y = -0.5 gives -0.5. The two limits are heights of the same
    // kind, and between 1.0 and 0.8 above the chest there is no surface to find.
    EXPECT_EQ(MoveTests::VerticalProbe(-1, 0, 1.0f, 0.8f, xChest), MoveTests::fNO_HIT);

    const Kelto_Bounding_Box xBox(-0.3f, 0.3f, -1.0f, 0.0f, -0.3f, 0.3f);
    // Lifts the bottom of the box 0.1 off the floor, so that touching the ground cannot decide the
    // result.
    const Kelto_Vector_3 xRaised(0.0f, -0.1f, 0.0f);
    EXPECT_TRUE(MoveTests::TestBox(-1, 0, xBox, xRaised, Kelto_Maths::IdentityMatrix3x3, true, false, true));
    // Moved 1.9 forward, the box covers z from 1.6 to 2.2 and so overlaps the wall that begins at
    // 2.0.
    EXPECT_FALSE(MoveTests::TestBox(-1, 0, xBox, xRaised + s_xMoveTestsForward * 1.9f, Kelto_Maths::IdentityMatrix3x3,
                                    true, false, true));
    // Without the environment the wall is not looked at.
    EXPECT_TRUE(MoveTests::TestBox(-1, 0, xBox, xRaised + s_xMoveTestsForward * 1.9f, Kelto_Maths::IdentityMatrix3x3,
                                   true, false, false));
}

TEST_F(MoveTestsHandlerTest, BodiesOfOtherKindsAreIgnoredByProbesButBlockBoxesThatTestDynamicBodies)
{
    Load({MoveTestsFloor()});
    Kelto_CollisionObject_Box xPillar(-0.5f, 0.5f, -2.0f, 0.0f, -0.5f, 0.5f);
    // No entity with this GUID is created in the test, so the body belongs to nothing the probe
    // knows. Its near face at z = 1.5 is within the reach of 3.0, and still the probe reports no
    // hit.
    Kelto_Physics_RigidBodyInstance* pxBody = StaticBody(xPillar, Kelto_Vector_3(0.0f, 0.0f, 2.0f), uMOVETESTS_STRANGER_GUID);
    ASSERT_NE(pxBody, nullptr);
    const Kelto_Vector_3 xChest(0.0f, -0.5f, 0.0f);
    EXPECT_EQ(MoveTests::Probe(-1, 0, xChest, 3.0f, s_xMoveTestsForward, 0.0f, nullptr), MoveTests::fNO_HIT);

    const Kelto_Bounding_Box xBox(-0.3f, 0.3f, -1.0f, 0.0f, -0.3f, 0.3f);
    // The box spans z from 1.5 to 2.1, inside the pillar, with its bottom 0.1 above the floor. The
    // two results differ only by the flag for dynamic bodies.
    const Kelto_Vector_3 xInside(0.0f, -0.1f, 1.8f);
    EXPECT_TRUE(MoveTests::TestBox(-1, 0, xBox, xInside, Kelto_Maths::IdentityMatrix3x3, true, false, true));
    EXPECT_FALSE(MoveTests::TestBox(-1, 0, xBox, xInside, Kelto_Maths::IdentityMatrix3x3, true, true, true));
}

TEST_F(MoveTestsHandlerTest, AnObjectIgnoredForMovesIsNotMetUnderTheMovesFilter)
{
    Load({MoveTestsFloor()});
    // Initialised only if it is not yet up, since it is shared state and TearDown does not shut it
    // down.
    if (!Kelto_ClassifiedList_System::IsInitialised())
        Kelto_ClassifiedList_System::Initialise();
    // The GUID has to be pending before the constructor runs, because the entity registers itself
    // under it. It is then set back to unregistered, so that an entity made later does not take
    // the same one. The lookup below proves the registration.
    Kelto_Entity_System::SetPendingCreationGuid(uMOVETESTS_OWNED_GUID);
    Talmor_ClientEntity_PhysicsObject* pxObject =
        new Talmor_ClientEntity_PhysicsObject(KeltoEntityClass_PhysicsObject, true);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    ASSERT_EQ(Talmor_ClientEntity_PhysicsObject::FindByGUID(uMOVETESTS_OWNED_GUID), pxObject);
    Talmor_Msg_PhysicsObject_ClientUpdate xRecord;
    // The message is a plain record without defaults: zeroing it first means that the update
    // carries nothing but the health and the ignore flag set below.
    std::memset(&xRecord, 0, sizeof(xRecord));
    xRecord.m_xBase.m_fHealth = 1.0f;
    xRecord.m_bIgnoreForMoves = 1;
    pxObject->ApplyPhysicsObjectUpdate(xRecord, 1.0f);
    ASSERT_TRUE(pxObject->IsIgnoredForMoves());

    // The same shape and place as a stranger's pillar, but owned by the physics object created
    // above, so probes do meet it, at 2.0 - 0.5 = 1.5.
    Kelto_CollisionObject_Box xCrate(-0.5f, 0.5f, -2.0f, 0.0f, -0.5f, 0.5f);
    StaticBody(xCrate, Kelto_Vector_3(0.0f, 0.0f, 2.0f), uMOVETESTS_OWNED_GUID);
    const Kelto_Vector_3 xChest(0.0f, -0.5f, 0.0f);
    struct Case
    {
        u16 usFilter;
        bool bMet;
    };
    // The ignore flag counts for the moves filter alone. With no filter, or with the cover filter,
    // the crate is still there.
    for (const Case& c : {Case{0, true}, Case{MoveTests::FILTER_COVER, true}, Case{MoveTests::FILTER_MOVES, false}})
    {
        const f32 f = MoveTests::Probe(-1, c.usFilter, xChest, 3.0f, s_xMoveTestsForward, 0.0f, nullptr);
        if (c.bMet)
        {
            EXPECT_NEAR(f, 1.5f, 0.01f) << c.usFilter;
        }
        else
        {
            EXPECT_EQ(f, MoveTests::fNO_HIT) << c.usFilter;
        }
    }
    // A box in the crate is free for a test that ignores it, blocked for one that does not.
    const Kelto_Bounding_Box xBox(-0.3f, 0.3f, -1.0f, 0.0f, -0.3f, 0.3f);
    const Kelto_Vector_3 xInside(0.0f, -0.1f, 1.8f);
    EXPECT_TRUE(MoveTests::TestBox(-1, MoveTests::FILTER_MOVES, xBox, xInside, Kelto_Maths::IdentityMatrix3x3, true,
                                   true, true));
    EXPECT_FALSE(MoveTests::TestBox(-1, 0, xBox, xInside, Kelto_Maths::IdentityMatrix3x3, true, true, true));
    delete pxObject;
}

TEST_F(MoveTestsHandlerTest, ObstacleFacesMustBeWideAndTheLateralFitShiftsOffTheNearerWall)
{
    // A low wall ahead 4 m wide, and a post 0.4 m wide further along x.
    Load({MoveTestsFloor(), {{-2.0f, 2.0f, -1.0f, 0.0f, 0.5f, 0.9f}, 0}, {{9.8f, 10.2f, -1.0f, 0.0f, 0.5f, 0.9f}, 0}});
    // A handler without an actor can be tested on its own: it starts at the origin with a physics
    // handle of -1, and the test supplies the position and direction that it needs.
    MoveTests xHandler(nullptr);
    EXPECT_EQ(xHandler.GetStateFlags(), 4u);
    EXPECT_EQ(xHandler.GetPhysicsHandle(), -1);
    xHandler.SetTestDirection(s_xMoveTestsForward);
    EXPECT_TRUE(xHandler.TestObstacleFace(0.5f, 0.75f));
    // In front of x = 10 stands the post, which reaches just 0.2 to either side and is too narrow
    // to count as an obstacle face. At x = 5, further down, the wall has ended at 2 and the post
    // has not begun.
    xHandler.SetPosition(Kelto_Vector_3(10.0f, 0.0f, 0.0f));
    EXPECT_FALSE(xHandler.TestObstacleFace(0.5f, 0.75f));
    // Nothing ahead at all.
    xHandler.SetPosition(Kelto_Vector_3(5.0f, 0.0f, 0.0f));
    EXPECT_FALSE(xHandler.TestObstacleFace(0.5f, 0.75f));
}

TEST_F(MoveTestsHandlerTest, LateralFitMovesTheBoxClearOfTheSideWallItOverlaps)
{
    // A corridor 2 m wide along z.
    Load({MoveTestsFloor(), {{-1.2f, -1.0f, -3.0f, 0.0f, -5.0f, 5.0f}, 0}, {{1.0f, 1.2f, -3.0f, 0.0f, -5.0f, 5.0f}, 0}});
    MoveTests xHandler(nullptr);
    const Kelto_Vector_3 xPoint(0.0f, -0.5f, 0.0f);
    const Kelto_Vector_3 xRight(1.0f, 0.0f, 0.0f);
    struct Case
    {
        // fExtent is the room needed along xRight and fBehind the room needed against it. The flag
        // before is the opposite of the one expected wherever a shift happens, so a flag that is
        // not written shows up.
        const char* szName;
        f32 fExtent, fBehind;
        u32 uFlagBefore;
        f32 fShiftX;
        u32 uFlagAfter;
    };
    // The walls are 1.0 to each side. An extent of 1.2 goes 0.2 too far, and the shift adds 0.02
    // of clearance, giving 0.22 away from that wall. A shift to the left clears the variant flag
    // and one to the right sets it; with no shift the flag stays. Needing 1.5 on both sides asks
    // for 3 m of a 2 m corridor, so nothing is moved.
    const Case axCases[] = {
        {"too far right", 1.2f, 0.5f, MoveTests::TEST_VARIANT, -0.22f, 0},
        {"too far left", 0.5f, 1.2f, 0, 0.22f, MoveTests::TEST_VARIANT},
        {"fits", 0.5f, 0.5f, MoveTests::TEST_VARIANT, 0.0f, MoveTests::TEST_VARIANT},
        {"no room", 1.5f, 1.5f, 0, 0.0f, 0},
    };
    for (const Case& c : axCases)
    {
        // One handler serves all the cases, so its flags are set afresh for each.
        xHandler.SetTestFlags(c.uFlagBefore);
        const Kelto_Vector_3 xShift = xHandler.FitLaterally(xPoint, xRight, c.fExtent, c.fBehind);
        EXPECT_NEAR(xShift.x, c.fShiftX, 0.01f) << c.szName;
        EXPECT_EQ(xShift.z, 0.0f) << c.szName;
        EXPECT_EQ(xHandler.GetTestFlags() & MoveTests::TEST_VARIANT, c.uFlagAfter) << c.szName;
    }
}

TEST_F(MoveTestsHandlerTest, ADownedBodyLiesBehindOrIsShiftedForwardOrFitsNowhere)
{
    SetProneDescriptor();
    struct Case
    {
        const char* szName;
        std::vector<MoveTestsBlock> axBlocks;
        bool bFits;
        f32 fShiftZ;
    };
    // The body needs 1.0 behind its start, and the shift is the part of that which is missing.
    // With the ground ending 0.6 behind, steps of 1.8 / 5 = 0.36 find ground at 0.36 but none at
    // 0.72, so the shift is 1.0 - 0.36 = 0.64. Between walls at -0.5 and 0.5 there is 1.0 for a
    // body of 1.8, which fits nowhere.
    const Case axCases[] = {
        {"open ground", {MoveTestsFloor()}, true, 0.0f},
        // Blocked 1.405 m of 1.8: the body moves forward so its feet end 0.395 m behind.
        {"wall 0.5 m behind", {MoveTestsFloor(), MoveTestsWallAcrossZ(-0.7f, -0.5f)}, true, 0.605f},
        // The ground ends 0.6 m behind: only the first of five steps finds it.
        {"ground falls away behind", {MoveTestsFloor(-0.6f)}, true, 0.64f},
        {"walls behind and ahead", {MoveTestsFloor(), MoveTestsWallAcrossZ(-0.7f, -0.5f), MoveTestsWallAcrossZ(0.5f, 0.7f)},
         false, 0.0f},
    };
    for (const Case& c : axCases)
    {
        // Clears the level of the case before, whose walls would otherwise still be there.
        Kelto_Physics_Environment::Reset();
        Load(c.axBlocks);
        // Starts at the origin, so the checks below also show that a placement that fails leaves
        // it where it was.
        Kelto_Vector_3 xStart = s_xMoveTestsZero;
        EXPECT_EQ(MoveTests::TestIncapacitatedPlacement(s_xMoveTestsZero, Kelto_Maths::IdentityMatrix3x3, -1, 0, xStart),
                  c.bFits)
            << c.szName;
        EXPECT_NEAR(xStart.z, c.fShiftZ, 0.02f) << c.szName;
        EXPECT_NEAR(xStart.x, 0.0f, 1e-4f) << c.szName;
    }
}

TEST_F(MoveTestsHandlerTest, WithoutAProneDescriptorOrWithABadLengthNothingIsPlaced)
{
    Load({MoveTestsFloor()});
    Kelto_Vector_3 xStart = s_xMoveTestsZero;
    // The fixture creates no prone descriptor, so even open ground gives no placement. The
    // overload taking an actor must likewise refuse a null one.
    EXPECT_FALSE(MoveTests::TestIncapacitatedPlacement(s_xMoveTestsZero, Kelto_Maths::IdentityMatrix3x3, -1, 0, xStart));
    EXPECT_FALSE(MoveTests::TestIncapacitatedPlacement(nullptr, xStart));

    for (f32 fLength : {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(), -1.0f})
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_Vector_3 xFrom = s_xMoveTestsZero, xAxis = s_xMoveTestsForward, xNormal = s_xMoveTestsZero;
        // A value no result can have: reading 0 afterwards proves that the remaining length is
        // written on failure too, while the starting point is left alone.
        f32 fRemaining = -5.0f;
        EXPECT_FALSE(MoveTests::FollowGround(-1, 0, xFrom, xAxis, fLength, s_xMoveTestsForward, xNormal, &fRemaining));
        EXPECT_EQ(xFrom, s_xMoveTestsZero);
        EXPECT_EQ(fRemaining, 0.0f);
        EXPECT_TRUE(xCapture.Has("is not a length, the test fails"));
    }
    // A sound length over flat ground walks its steps and gathers one upward normal per step.
    Kelto_Vector_3 xFrom = s_xMoveTestsZero, xAxis = s_xMoveTestsForward, xNormal = s_xMoveTestsZero;
    f32 fRemaining = -5.0f;
    EXPECT_TRUE(MoveTests::FollowGround(-1, 0, xFrom, xAxis, 1.0f, s_xMoveTestsForward, xNormal, &fRemaining));
    EXPECT_NEAR(xFrom.z, 1.0f, 1e-4f);
    EXPECT_NEAR(xFrom.y, 0.0f, 0.01f);
    // The normals are summed and not averaged, so xNormal must start at zero. Three steps over
    // flat ground give -3 in y, since up is negative.
    EXPECT_NEAR(xNormal.y, -3.0f, 1e-3f);
    EXPECT_EQ(fRemaining, 0.0f);
}

TEST_F(MoveTestsHandlerTest, MovementIntoAWallStopsSlowsOrKeepsItsSpeedByHowFarItIsDeflected)
{
    // A wall across z whose near face is 0.005 in front of the body.
    Load({MoveTestsWallAcrossZ(1.0f, 1.2f)});
    const Kelto_Bounding_Box xProxy(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    // The front of the proxy is at 0.695 + 0.3 = 0.995, just short of the wall at 1.0, so the
    // movement meets the wall at once.
    const Kelto_Vector_3 xFeet(0.0f, -0.05f, 0.695f);
    // The angle is measured from the wall's normal: 0 runs straight into the wall and 90 would run
    // along it.
    auto fnDirection = [](f32 fDegreesOffNormal) {
        return Kelto_Vector_3(std::sin(fDegreesOffNormal * fMOVETESTS_DEGREE), 0.0f,
                              std::cos(fDegreesOffNormal * fMOVETESTS_DEGREE));
    };
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xDirection;
        u32 uAsked;
        f32 fMinSprintDP;
        u32 uLevel;
    };
    // Sliding along the wall keeps the sine of the angle off its normal: 0.05 at 3 degrees, 0.5 at
    // 30 and 0.77 at 50. At 3 degrees the body stops. At 30 the sprint drops to level 1, as 0.5 is
    // under the threshold of 0.7, while at 50 it goes on. A threshold of 0.9 makes 0.77 too little
    // for a sprint (3) but does not touch normal speed (2).
    const Case axCases[] = {
        {"head-on", s_xMoveTestsForward, 2, 0.7f, 0},
        {"3 degrees off: deflected too far", fnDirection(3.0f), 2, 0.7f, 0},
        {"30 degrees off: slides slowly", fnDirection(30.0f), 3, 0.7f, 1},
        {"50 degrees off at normal speed", fnDirection(50.0f), 2, 0.7f, 2},
        {"50 degrees off sprinting", fnDirection(50.0f), 3, 0.7f, 3},
        {"50 degrees off sprinting, sprint threshold raised", fnDirection(50.0f), 3, 0.9f, 1},
        {"50 degrees off at normal speed, sprint threshold raised", fnDirection(50.0f), 2, 0.9f, 2},
        {"away from the wall", -s_xMoveTestsForward, 3, 0.7f, 3},
    };
    for (const Case& c : axCases)
    {
        MoveTests::GetConsoleValues().fMinSprintDeflectionDP = c.fMinSprintDP;
        Kelto_Vector_3 xDeflected = s_xMoveTestsZero;
        EXPECT_EQ(MoveTests::TestMovement(-1, xProxy, Kelto_Maths::IdentityMatrix3x3, xFeet, c.xDirection, c.uAsked,
                                          0.75f, &xDeflected),
                  c.uLevel)
            << c.szName;
    }
    // The console values are shared and outlive the loop, so the whole set returns to its defaults
    // before anything else is measured.
    MoveTests::GetConsoleValues() = MoveTests::ConsoleValues();
    // A glancing run keeps going along the wall.
    Kelto_Vector_3 xDeflected = s_xMoveTestsZero;
    EXPECT_EQ(MoveTests::TestMovement(-1, xProxy, Kelto_Maths::IdentityMatrix3x3, xFeet, fnDirection(70.0f), 2, 0.75f,
                                      &xDeflected),
              2u);
    // The deflected direction runs along the wall at nearly unit length, although just 0.94 of the
    // 70 degree direction pointed that way.
    EXPECT_GT(xDeflected.x, 0.99f);
}

TEST_F(MoveTestsHandlerTest, ASteepSlopeSlowsARunToWalkingAndAGentleOneDoesNot)
{
    const Kelto_Bounding_Box xProxy(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    for (f32 fSlope : {50.0f, 20.0f})
    {
        Kelto_Physics_Environment::Reset();
        MoveTestsScene xScene;
        // The sweep is a row of spheres of radius 0.3, the lowest centred 0.35 above the feet: the ramp
        // starts where that sphere is 0.005 off it, so the run is up the slope from the first step.
        const f32 fRadians = fSlope * fMOVETESTS_DEGREE;
        // The sphere's distance from the ramp is 0.35 * cos + fStart * sin; setting that to 0.305,
        // the radius plus the gap, and solving for fStart gives this line. It comes to about 0.10
        // at 50 degrees and -0.07 at 20, so the gentler ramp begins behind the body.
        const f32 fStart = (0.305f - 0.35f * std::cos(fRadians)) / std::sin(fRadians);
        const f32 fRise = 3.0f * std::tan(fRadians);
        const Kelto_Vector_3 axRamp[4] = {{-5.0f, 0.0f, fStart}, {5.0f, 0.0f, fStart}, {5.0f, -fRise, fStart + 3.0f},
                                          {-5.0f, -fRise, fStart + 3.0f}};
        xScene.AddQuad(axRamp, Kelto_Vector_3(0.0f, -1.0f, -1.0f));
        ASSERT_TRUE(xScene.Load());
        Kelto_Vector_3 xDeflected = s_xMoveTestsZero;
        // The 45 in the expected value merely tells the two slopes of the loop apart; it is not
        // the handler's own limit.
        EXPECT_EQ(MoveTests::TestMovement(-1, xProxy, Kelto_Maths::IdentityMatrix3x3, Kelto_Vector_3(0.0f, -0.05f, 0.0f),
                                          s_xMoveTestsForward, 2, 0.75f, &xDeflected),
                  fSlope > 45.0f ? 1u : 2u)
            << fSlope << ": " << xDeflected.y << " " << xDeflected.z;
    }
}

TEST_F(MoveTestsHandlerTest, PlacementLandsOnGroundWithinHalfAMetreForTheThreeKindsOnly)
{
    Load({MoveTestsFloor()});
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xFeet;
        s32 iKind;
        bool bPlaced;
    };
    // Kinds 0, 1 and 2 are placed and 3 is refused on the same good ground. Of the two cases above
    // the ground, 0.2 is within the half metre that may be dropped and 1.0 is not.
    const Case axCases[] = {
        {"on the ground", s_xMoveTestsZero, 0, true},
        {"kind 2", s_xMoveTestsZero, 2, true},
        {"kind 3", s_xMoveTestsZero, 3, false},
        {"a metre above the ground", Kelto_Vector_3(0.0f, -1.0f, 0.0f), 1, false},
        {"0.2 above the ground", Kelto_Vector_3(0.0f, -0.2f, 0.0f), 1, true},
    };
    for (const Case& c : axCases)
    {
        Kelto_Vector_3 xPosition = s_xMoveTestsZero;
        Kelto_Quat xRotation;
        xRotation.SetIdentity();
        // Starts at a value that no case expects, so the zero checked below must have been
        // written, whether the body was placed or not.
        f32 fOut = 5.0f;
        EXPECT_EQ(MoveTests::TestPlacement(-1, c.xFeet, s_xMoveTestsForward, xPosition, xRotation, c.iKind, fOut, 0.6f),
                  c.bPlaced)
            << c.szName;
        EXPECT_EQ(fOut, 0.0f) << c.szName;
        if (!c.bPlaced)
            continue;
        // The position is 0.6 ahead of the feet, the distance passed in, and is brought down to
        // the floor even from 0.2 above it. Facing along z gives no rotation.
        EXPECT_NEAR(xPosition.z, 0.6f, 1e-4f) << c.szName;
        EXPECT_NEAR(xPosition.y, 0.0f, 0.01f) << c.szName;
        Kelto_Matrix_3x3 xMatrix;
        xRotation.ToMatrix(xMatrix);
        EXPECT_TRUE(xMatrix.ApproxEquals(Kelto_Maths::IdentityMatrix3x3, 1e-3f)) << c.szName;
    }
}

TEST_F(MoveTestsHandlerTest, StandingUpNeedsHeadroomCrouchingLessAndFromACrouchOnlyTheTopCounts)
{
    MoveTestsSetBlueprints(Talmor_CollisionDescriptor::uBLUEPRINT_TYPE,
                           {{MoveTests::uDESCRIPTOR_STANDING, MoveTestsBoxKeys({-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f})},
                            {MoveTests::uDESCRIPTOR_CROUCHING,
                             MoveTestsBoxKeys({-0.3f, 0.45f, -1.0f, 0.0f, -0.375f, 0.5f})}});
    // A roof 1.5 m up over x < 5; a ledge 1.2 m high beside the body at x = 10.
    Load({MoveTestsFloor(), {{-5.0f, 5.0f, -3.0f, -1.5f, -5.0f, 5.0f}, 0}, {{10.2f, 11.0f, -1.2f, 0.0f, -1.0f, 1.0f}, 0}});
    struct Case
    {
        const char* szName;
        f32 fX;
        bool bFromProneStanding, bFromProneCrouching, bFromCrouch;
    };
    // Under the roof at 1.5 the standing height of 1.8 does not fit but the crouching height of
    // 1.0 does. At x = 10 both boxes reach at least 0.3 to the side and so enter the ledge that
    // begins at 10.2.
    const Case axCases[] = {
        {"under the roof", 0.0f, false, true, false},
        // The ledge reaches into both boxes from prone, not into the part a crouched body tests.
        {"beside the ledge", 10.0f, false, false, true},
        {"in the open", 20.0f, true, true, true},
    };
    for (const Case& c : axCases)
    {
        MoveTests xHandler(nullptr);
        xHandler.SetPosition(Kelto_Vector_3(c.fX, 0.0f, 0.0f));
        xHandler.SetViewDirection(s_xMoveTestsForward);
        // The argument chooses the posture: true asks for standing, false for crouching. Each
        // successful test overwrites the context move, so the move is read straight after the call
        // it belongs to.
        EXPECT_EQ(xHandler.TestStand(true), c.bFromProneStanding) << c.szName;
        EXPECT_EQ(xHandler.TestStand(false), c.bFromProneCrouching) << c.szName;
        if (c.bFromProneCrouching)
        {
            EXPECT_EQ(xHandler.GetContextMove(), MoveTests::eMOVE_CROUCH) << c.szName;
            EXPECT_EQ(xHandler.GetMoveStartPosition().x, c.fX) << c.szName;
        }
        EXPECT_EQ(xHandler.TestStandUp(), c.bFromCrouch) << c.szName;
        if (c.bFromCrouch)
        {
            EXPECT_EQ(xHandler.GetContextMove(), MoveTests::eMOVE_STAND) << c.szName;
        }
    }
    // A running body crouches on its way: the start is its run's direction from where the move finds it.
    MoveTests xRunner(nullptr);
    xRunner.SetPosition(Kelto_Vector_3(20.0f, 0.0f, 0.0f));
    xRunner.SetViewDirection(s_xMoveTestsForward);
    xRunner.SetStateFlags(MoveTests::STATE_STANDING | 2);
    EXPECT_TRUE(xRunner.TestCrouch());
    // For a body at rest the start is its place in the world, as the check against fX above shows.
    // For a running one it is an offset, so at x = 20 with no run given it is zero and not 20.
    EXPECT_EQ(xRunner.GetMoveStartPosition(), s_xMoveTestsZero);
}

namespace
{
// The traversal clearance boxes, in the frame of the obstacle's face (Z into it, Y down).
void MoveTestsSetTraversalBoxes()
{
    // This replaces the whole type, and the tunables blueprint is not among the five, so tests
    // that call it work with the built-in values. Heights are negative: the landing box from -2.8
    // to -1.0 is a body 1.8 tall standing 1.0 up.
    MoveTestsSetBlueprints(
        MoveTests::uBLUEPRINT_TYPE,
        {{0x4FB5DF88, MoveTestsBoxKeys({-0.3f, 0.3f, -1.8f, -0.05f, 0.0f, 1.0f})},   // clearance past the obstacle
         {0x3F1A0F83, MoveTestsBoxKeys({-0.3f, 0.3f, -2.8f, -1.0f, -0.6f, 0.6f})},   // landing on the top
         {0x6C8BD467, MoveTestsBoxKeys({-0.3f, 0.3f, -2.8f, -1.12f, 0.2f, 1.0f})},   // mantling onto it
         {0x0ABD79D7, MoveTestsBoxKeys({-0.3f, 0.3f, -1.0f, -0.02f, 0.2f, 0.8f})},   // room on the ledge
         {0xF92D4FBE, MoveTestsBoxKeys({-0.3f, 0.3f, -1.8f, -0.1f, -0.6f, -0.05f})}}); // the climbing body
}
} // namespace

TEST_F(MoveTestsHandlerTest, ObstaclesAheadOfferAVaultAMantleOrAClimbByTheirHeightAndDepth)
{
    MoveTestsSetTraversalBoxes();
    struct Case
    {
        const char* szName;
        f32 fHeight, fDepth;
        Talmor_ContextMove eVault, eClimb;
        f32 fRaised;
    };
    // A move of 0 means that none is offered. A wall 0.25 deep is too thin to vault where one of
    // 0.4 is not, and a 2 m ledge 0.3 deep is too shallow to climb onto. The mantle onto the 1.1 m
    // block starts 0.1 up, while the vault over 1.0 and the climb start at ground level.
    const Case axCases[] = {
        {"1.0 m wall 0.4 m deep", 1.0f, 0.4f, MoveTests::eMOVE_VAULT, 0, 0.0f},
        {"1.0 m wall 0.25 m deep", 1.0f, 0.25f, 0, 0, 0.0f},
        {"1.1 m block 2 m deep", 1.1f, 2.0f, MoveTests::eMOVE_MANTLE, 0, 0.1f},
        {"2.0 m ledge 2 m deep", 2.0f, 2.0f, 0, MoveTests::eMOVE_CLIMB_UP, 0.0f},
        {"2.0 m ledge 0.3 m deep", 2.0f, 0.3f, 0, 0, 0.0f},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_Environment::Reset();
        Load({MoveTestsFloor(), {{-3.0f, 3.0f, -c.fHeight, 0.0f, 0.5f, 0.5f + c.fDepth}, 0}});
        MoveTests xHandler(nullptr);
        xHandler.SetTestDirection(s_xMoveTestsForward);
        const bool bVault = xHandler.TestVaultAndMantle();
        EXPECT_EQ(bVault, c.eVault != 0) << c.szName;
        EXPECT_EQ(xHandler.GetContextMove(), c.eVault) << c.szName;
        if (bVault)
        {
            EXPECT_NEAR(xHandler.GetMoveStartPosition().y, -c.fRaised, 0.01f) << c.szName;
            // The start direction looks back out of the obstacle's face, against the direction of
            // the test.
            EXPECT_NEAR(xHandler.GetMoveStartDirection().z, -1.0f, 1e-3f) << c.szName;
            // A mantle leaves no climb to test this frame.
            EXPECT_EQ((xHandler.GetTestFlags() & MoveTests::TEST_SKIP_CLIMB) != 0, c.eVault == MoveTests::eMOVE_MANTLE)
                << c.szName;
        }
        // Clears what the vault test may have left, so that the move read below can only come from
        // the climb test.
        xHandler.SetContextMove(0);
        const bool bClimb = xHandler.TestClimbUp(false);
        EXPECT_EQ(bClimb, c.eClimb != 0) << c.szName;
        EXPECT_EQ(xHandler.GetContextMove(), c.eClimb) << c.szName;
        if (bClimb)
        {
            EXPECT_NEAR(xHandler.GetMoveStartPosition().y, -c.fRaised, 0.01f) << c.szName;
            // The climb starts at the face itself, which stands at z = 0.5 in all the cases.
            EXPECT_NEAR(xHandler.GetMoveStartPosition().z, 0.5f, 0.01f) << c.szName;
        }
    }
}

TEST_F(MoveTestsHandlerTest, CoverSearchRaysFromTheBlueprintAreKeptBetweenOneAndThirtyTwo)
{
    struct Row
    {
        s32 iBlueprint;
        s32 iLoaded;
        bool bReported;
    };
    for (const Row& x : {Row{0, 1, true}, Row{-3, 1, true}, Row{1000, 32, true}, Row{12, 12, false}})
    {
        SCOPED_TRACE(x.iBlueprint);
        // The handler is reset for each row, so a count kept from the row before cannot pass for
        // this one's.
        MoveTests::ResetParameters();
        Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(MoveTests::uBLUEPRINT_TYPE, 8);
        ASSERT_NE(pxType, nullptr);
        // Built by hand because the count is an integer parameter and the shared helper writes
        // floats.
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(MoveTests::uPARAM_BLUEPRINT, 0);
        pxBlueprint->GetParameterTable().Preallocate(2);
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = 0xDE718751;
        xRecord.m_xValue.SetInt(x.iBlueprint);
        pxBlueprint->GetParameterTable().Add(xRecord);
        pxType->GetBlueprints().Insert(MoveTests::uPARAM_BLUEPRINT, pxBlueprint);
        Kelto_TestAssertCapture xCapture;
        MoveTests::LoadParameters(true);
        // The count is clamped and a report made when that changes it: 0 and -3 become 1, 1000
        // becomes 32, and 12 passes in silence.
        EXPECT_EQ(MoveTests::GetParameters().iCoverSearchRays, x.iLoaded);
        EXPECT_EQ(xCapture.Has("CoverSearchRays"), x.bReported);
    }
}

// Something waist high ahead with room on top and beyond is an obstacle to rest on; a tall wall, a deep block or
// nothing at all is not. The answer is kept for the actor's input flag.
TEST_F(MoveTestsHandlerTest, AWaistHighObstacleAheadWithRoomOnTopIsOneToRestOn)
{
    MoveTestsSetTraversalBoxes();
    struct Case
    {
        const char* szName;
        f32 fHeight, fDepth;
        bool bRest;
    };
    const Case axCases[] = {
        {"1.0 m wall 0.4 m deep", 1.0f, 0.4f, true},
        {"2.0 m wall 0.4 m deep", 2.0f, 0.4f, false},
        {"1.0 m block 2 m deep", 1.0f, 2.0f, false},
        {"nothing ahead", 0.0f, 0.0f, false},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_Environment::Reset();
        // A height of 0 stands for no obstacle at all; a block of no height is not added to the
        // level.
        if (c.fHeight > 0.0f)
            Load({MoveTestsFloor(), {{-3.0f, 3.0f, -c.fHeight, 0.0f, 0.5f, 0.5f + c.fDepth}, 0}});
        else
            Load({MoveTestsFloor()});
        MoveTests xHandler(nullptr);
        xHandler.SetViewDirection(s_xMoveTestsForward);
        xHandler.SetFacingDirection(s_xMoveTestsForward);
        // A filter other than 0, so that the check at the end can tell one that was put back from
        // one that was merely cleared. The blocks have no flags, so it hides none of them.
        xHandler.SetTestFilter(0x400);
        EXPECT_EQ(xHandler.TestLowObstacle(), c.bRest) << c.szName;
        // The stored answer must agree with the returned one in both directions, a refusal
        // included.
        EXPECT_EQ(xHandler.IsObstacleToRestOn(), c.bRest) << c.szName;
        // The actor's place and the filter are its own again afterwards.
        EXPECT_EQ(xHandler.GetPosition(), s_xMoveTestsZero) << c.szName;
        EXPECT_EQ(xHandler.GetTestFilter(), 0x400) << c.szName;
    }
}

// A ledge 2 m high whose face leans back from the vertical by more than 5 degrees is no wall to climb: tilted by
// 10 degrees nothing is offered where the upright face offers the climb.
TEST_F(MoveTestsHandlerTest, ALedgeWhoseFaceLeansBackTenDegreesOffersNoClimb)
{
    MoveTestsSetTraversalBoxes();
    for (f32 fTilt : {0.0f, 10.0f})
    {
        SCOPED_TRACE(fTilt);
        Kelto_Physics_Environment::Reset();
        MoveTestsScene xScene;
        xScene.Add(MoveTestsFloor());
        // Over a height of 2 m, 10 degrees set the top edge back by 2 * tan(10) = 0.35, to z =
        // 0.85. The foot of the face stays at 0.5 for both tilts, so the reach to it is the same.
        const f32 fTopZ = 0.5f + 2.0f * std::tan(fTilt * fMOVETESTS_DEGREE);
        const Kelto_Vector_3 axFace[4] = {{-3.0f, 0.0f, 0.5f}, {3.0f, 0.0f, 0.5f}, {3.0f, -2.0f, fTopZ}, {-3.0f, -2.0f, fTopZ}};
        xScene.AddQuad(axFace, Kelto_Vector_3(0.0f, -std::sin(fTilt * fMOVETESTS_DEGREE), -1.0f));
        // The top begins where the face ends, leaving no gap between them. The upright ledge is
        // thus 2 m high and 2 m deep, the size that offers a climb in the traversal test above.
        const Kelto_Vector_3 axTop[4] = {{-3.0f, -2.0f, fTopZ}, {3.0f, -2.0f, fTopZ}, {3.0f, -2.0f, 2.5f}, {-3.0f, -2.0f, 2.5f}};
        xScene.AddQuad(axTop, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
        ASSERT_TRUE(xScene.Load());
        MoveTests xHandler(nullptr);
        xHandler.SetTestDirection(s_xMoveTestsForward);
        // The built-in wall limit is 85 degrees. An upright face has its normal at 90 degrees to
        // the vertical and passes; tilted by 10 it has 80 and is refused.
        EXPECT_EQ(xHandler.TestClimbUp(false), fTilt == 0.0f);
        EXPECT_EQ(xHandler.GetContextMove(), fTilt == 0.0f ? MoveTests::eMOVE_CLIMB_UP : 0u);
    }
}
