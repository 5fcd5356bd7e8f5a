/*
 * Checks behaviour-tree conditions that put questions to the world: sight lines, lines of fire,
 * cover, swept shapes and waypoint zones. A test fills a params node with constant values, turns
 * it into a condition through Cond and compares the answer of Test with a table of cases. The
 * fixture starts the static physics, renderable and navigation systems and clears them again
 * afterwards, so a test has to build its own walls, bodies, boxes or waypoint graph before it asks
 * anything. A replaced brain supplies what the conditions learn about their owner. Other tests
 * assemble chunk bytes by hand to pin down which fields belong to which version and that later
 * versions are refused.
 */
#include <string>
#include <vector>

#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_lofcheck.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_loscheck.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_physicscheck.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_providescoverfrom.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_waypointzonecheck.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_loscheck.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_physicscheck.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_waypointzonecheck.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"
#include "tests/kelto/independent/entity/kelto_los_test_support.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"
#include "tests/support/kelto_test_physicsenvironment.h"

using namespace vesk_bt_test;

namespace
{
// The constant source also serves as evidence in the chunk tests: an object field that was read
// from a stream reports this source, while one left alone does not.
Vesk_MetaValue WorldConstant(const Kelto_Any_Type& xValue)
{
    return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue);
}

Vesk_MetaValue WorldPoint(f32 x, f32 y, f32 z)
{
    return WorldConstant(Kelto_Any_Type(Kelto_Vector_3(x, y, z)));
}

// Only the guid is stored, so the value may name something that does not exist. The tests use 999
// and 6199 in that way.
Vesk_MetaValue WorldObject(u32 uGuid)
{
    return WorldConstant(Kelto_Any_Type(Kelto_Any_Object(uGuid)));
}

// The brain's answers about its owner's body and its waypoint searches, as the test sets them.
class WorldBrain : public BTTestBrain
{
public:
    explicit WorldBrain(Vesk_BrainOwner* pxOwner) : BTTestBrain(pxOwner) {}
    // The box is written even when the answer is false, so a caller has to go by the return value
    // and not by the contents of rxBox.
    bool GetCollisionBounds(Kelto_Bounding_Box& rxBox) override
    {
        rxBox = m_xBox;
        return m_bHasBox;
    }
    bool GetPhysicsIdentifiers(s32& riKind, s32& riHandle) override
    {
        riKind = m_iKind;
        riHandle = m_iHandle;
        return true;
    }
    // Returns the member by reference, so a test can change the search limits between two calls of
    // Test on the same condition and the next search works under the new ones.
    const Kelto_Navigation::TestParams& GetPathSearchParameters() override { return m_xSearch; }
    bool m_bHasBox = true;
    // Minimum and maximum per axis. The half extents come to 0.5, 1.0 and 0.25 around a centre at
    // the origin, the figures expected of a sweep that takes its shape from the owner. All three
    // differ, so swapped axes would show.
    Kelto_Bounding_Box m_xBox{-0.5f, 0.5f, -1.0f, 1.0f, -0.25f, 0.25f};
    s32 m_iKind = 2;
    s32 m_iHandle = -1;
    Kelto_Navigation::TestParams m_xSearch;
};

// Renders nothing; records what each line-of-sight query asked of it.
class WorldRecordingBox : public kelto_los_test::BoxRenderable
{
public:
    // Kelto_Entity is a virtual base, so this most derived class has to initialise it itself; an
    // initialiser for it in BoxRenderable would be ignored for objects of this type.
    WorldRecordingBox(u32 uGuid, const Kelto_Bounding_Box& xBox) : Kelto_Entity(KeltoEntityClass_Objective, uGuid),
                                                                    BoxRenderable(uGuid, xBox)
    {
    }
    // Stores a copy of the query before passing it on, so the box still decides whether the line
    // is blocked and recording does not change the outcome.
    bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override
    {
        m_axInputs.push_back(xInput);
        return BoxRenderable::TestLineOfSight(xInput, rxResult);
    }
    // In call order, one entry per query that reached this box. A test that counts entries has to
    // clear the list before a second round.
    std::vector<Kelto_LOS_InputData> m_axInputs;
};

// Its settings come from elsewhere than the parameters.
class WorldGameLOSCheck : public Vesk_Behaviour_BTC_LOSCheck
{
public:
    WorldGameLOSCheck(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_LOSCheck(uType, pxBrain) {}
    // Ignores the params altogether. The value differs from the 0xFFFFFFFF that the params hold by
    // default, so a recorded query shows which of the two was used.
    u32 GetPolyFlags(s32, const Vesk_BehaviourParams_BTC_LOSCheck&) override { return 0x40u; }
};

class WorldConditionTest : public BTFixture
{
protected:
    void SetUp() override
    {
        // Has to come first, because the brain it leaves in m_pxBrain is deleted and replaced just
        // below.
        BTFixture::SetUp();
        delete m_pxBrain;
        m_pxWorldBrain = new WorldBrain(&m_xOwner);
        // Both pointers name the same object: what a test sets through the typed pointer is what
        // code using m_pxBrain gets as its answer.
        m_pxBrain = m_pxWorldBrain;
        Kelto_Physics_System::Initialise();
        // These three are static state of the physics system, set outright so that a test does not
        // depend on the values an earlier one left.
        Kelto_Physics_System::SetTimeScale(1.0f);
        Kelto_Physics_System::SetStepsThisFrame(1.0f);
        Kelto_Physics_System::SetFirstSubStep(true);
        Kelto_Entity_Renderable::ResetRenderableBVH();
        Kelto_AI_Navigation_System::Initialise();
    }
    void TearDown() override
    {
        // The base is torn down while navigation and physics are still up, so anything it destroys
        // can still reach them.
        BTFixture::TearDown();
        Kelto_AI_Navigation_System::Shutdown();
        Kelto_Entity_Renderable::ResetRenderableBVH();
        Kelto_Physics_Environment::Reset();
        // Holds the addresses of the list heads, not the heads themselves, because destroying a
        // body changes the head that the loop below has to read again.
        Kelto_Physics_RigidBodyInstance** appxLists[3] = {&Kelto_Physics_System::s_pxDynamicList,
                                                          &Kelto_Physics_System::s_pxExternallyControlledList,
                                                          &Kelto_Physics_System::s_pxStaticList};
        // Takes the first body of a list until the list is empty. This ends only because Destroy
        // unlinks the body; holding on to a next pointer instead would risk following a destroyed
        // body.
        for (Kelto_Physics_RigidBodyInstance** ppxList : appxLists)
            while (*ppxList)
                Kelto_Physics_RigidBodyInstance::Destroy((*ppxList)->GetHandle());
        // Comes after the lists are emptied, since bodies are destroyed through their handles and
        // that needs the system running.
        Kelto_Physics_System::Shutdown();
    }
    // Square walls across the x axis at the given x, 4 m each side of it, facing -x (the
    // side a sweep from the origin meets) and two-sided for sight lines.
    static void WorldWalls(const std::vector<f32>& afX)
    {
        std::vector<Kelto_Vector_3> axVertices;
        std::vector<Kelto_TestEnvironmentPolygon> axPolys;
        for (f32 x : afX)
        {
            // Index of this wall's first vertex: 0 for the first wall, 4 for the second. The
            // polygon's corners are counted from it.
            const u32 u = static_cast<u32>(axVertices.size());
            axVertices.push_back(Kelto_Vector_3(x, -4, -4));
            axVertices.push_back(Kelto_Vector_3(x, 4, -4));
            axVertices.push_back(Kelto_Vector_3(x, 4, 4));
            axVertices.push_back(Kelto_Vector_3(x, -4, 4));
            // The corners are named in reverse to turn the face towards -x: the edge from u to u +
            // 3 runs along +z and the next one along +y, and their cross product points along -x.
            // Naming them in ascending order would turn the wall round.
            axPolys.push_back(Kelto_TestQuad(u, u + 3, u + 2, u + 1, Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED));
        }
        // A fatal assertion leaves only this helper; the calling test carries on without its
        // walls. It also requires the helper to return void.
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    }
    // To be called once the boxes exist and before the first sight line is cast, as the entity
    // queries find boxes through this tree.
    void WorldUpdateBVH()
    {
        Frame(0.02);
        Kelto_Entity_Renderable::UpdateRenderableBVH();
        Kelto_Entity_Renderable::EndRenderableBVHUse();
    }
    // Both ends share fY, so the line runs along x at that height. At 2 it passes over the boxes
    // placed at y = 0 but still meets the walls, which reach up to 4. Range, target and ignored
    // object keep the defaults of a new node.
    Vesk_BehaviourParams_BTC_LOSCheck* LOSParams(f32 fToX, s32 iTestAgainst, f32 fY = 0.0f)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_LOSCheck*>(Node(VESK_BT_TYPE_BTC_LOS_CHECK));
        pxParams->m_xFrom = WorldPoint(0, fY, 0);
        pxParams->m_xTo = WorldPoint(fToX, fY, 0);
        pxParams->m_iTestAgainst = iTestAgainst;
        return pxParams;
    }
    // The cast is unchecked, so only condition params may be passed. Params that go through here
    // are not deleted by the tests, whereas nodes that never do are deleted by hand.
    Vesk_Behaviour_BTC_Base* Cond(Vesk_BehaviourParams* pxParams)
    {
        return static_cast<Vesk_Behaviour_BTC_Base*>(Build(pxParams));
    }
    // Sweeps from the origin along x. The half extent of 0.5 matters to the cube source only.
    // iSource is stored unchecked, which lets a test pass a value that names no source.
    Vesk_BehaviourParams_BTC_PhysicsCheck* PhysicsParams(s32 iSource, f32 fToX)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_PhysicsCheck*>(Node(VESK_BT_TYPE_BTC_PHYSICS_CHECK));
        pxParams->m_xFrom = WorldPoint(0, 0, 0);
        pxParams->m_xTo = WorldPoint(fToX, 0, 0);
        pxParams->m_iShapeSource = iSource;
        pxParams->m_xHalfExtent.SetConstant(0.5f);
        return pxParams;
    }
    // With a null pxCollision the object has a physics object and a handle but no box to take a
    // shape from.
    Kelto_ServerEntity_PhysicalObject* WorldBody(u32 uGuid, Kelto_CollisionObject* pxCollision)
    {
        Kelto_ServerEntity_PhysicalObject* pxObject =
            dynamic_cast<Kelto_ServerEntity_PhysicalObject*>(Kelto_ServerEntity_PhysicalObject::Create(uGuid));
        // Must precede the collision data, which is stored through GetPhysicsObject().
        pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
        if (pxCollision)
            pxObject->GetPhysicsObject()->SetCollisionProxyData(pxCollision);
        return pxObject;
    }
    // Makes a static body 1 m thick along x and 4 m along y and z. The body stays in the static
    // list until TearDown destroys it.
    Kelto_Physics_RigidBodyInstance* WorldPillar(const Kelto_AVector3& xCentre)
    {
        Kelto_Physics_RigidBodyInstance* pxBody =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateStatic());
        // The definition has to be in place before SetDefinition, which takes no argument and so
        // can only work from what the body already holds. It points at a box owned by the fixture.
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xPillar);
        pxBody->SetDefinition();
        pxBody->TeleportPosition(xCentre);
        return pxBody;
    }
    // A chain of three waypoints 10 m apart along x: 0 and 1 in zone 1, 2 in zone 2.
    static void WorldGraph()
    {
        kelto_ai_test::WaypointDesc w0, w1, w2;
        w0.xPosition = Kelto_Vector_3(0, 0, 0);
        // Links are listed from both ends, here 0 to 1 and on the next waypoint 1 to 0, so a
        // search can walk the chain in either direction.
        w0.ausTargets = {1};
        // The group is what the zone check compares, and it is also what the brain's required
        // group filters on.
        w0.usGroup = 1;
        w1.xPosition = Kelto_Vector_3(10, 0, 0);
        w1.ausTargets = {0, 2};
        w1.usGroup = 1;
        w2.xPosition = Kelto_Vector_3(20, 0, 0);
        w2.ausTargets = {1};
        w2.usGroup = 2;
        // Empties the navigation system first, so the graph does not depend on what was installed
        // before.
        Kelto_AI_Navigation_System::Clear();
        ASSERT_TRUE(Kelto_AI_Navigation_System::InstallNavigationData(kelto_ai_test::MakeGraph({w0, w1, w2})));
    }
    // Returns the params' chunk without its leading version word, so a test can put another number
    // in front of an otherwise genuine body.
    static Kelto_TestBytes WorldBytesAfterVersion(const Vesk_BehaviourParams& xParams)
    {
        Kelto_Chunk_Memory_Stream xOut(256, true);
        xParams.WriteToChunkStream(xOut);
        // The version is a u32, hence the 4 bytes skipped at the front and taken off the length.
        return Kelto_TestBytes().Raw(static_cast<const u8*>(xOut.GetBuffer()) + 4, xOut.GetPosition() - 4);
    }
    WorldBrain* m_pxWorldBrain = nullptr;
    // A fixture member and not a local of WorldPillar, because the body's definition keeps
    // pointing at it until TearDown has destroyed the body.
    Kelto_CollisionObject_Box m_xPillar{-0.5f, 0.5f, -2.0f, 2.0f, -2.0f, 2.0f};
};

TEST_F(WorldConditionTest, LOSCheckCastsTheChosenQueryUpToItsRange)
{
    WorldWalls({50.0f});
    new WorldRecordingBox(21001, kelto_los_test::BoxAround(5, 0, 0));
    WorldUpdateBVH();
    // An entity that is hit counts as seen only if it is the target. A line of 20 at height 0
    // meets the box at 5, which gives false for target 999 and true for 21001. The range is a
    // limit of its own: a line of 45 with a range of 30 fails although the wall stands farther
    // off, at 50.
    struct Case
    {
        const char* szName;
        f32 fToX;
        f32 fY;
        s32 iTestAgainst;
        f32 fMaxRange;
        u32 uTarget;
        bool bResult;
    } axCases[] = {
        {"ends closer than 0.0001", 0.00005f, 0, VESK_LOS_TEST_AGAINST_ENVIRONMENT, 100.0f, 999, false},
        {"environment: clear line of 40", 40.0f, 0, VESK_LOS_TEST_AGAINST_ENVIRONMENT, 100.0f, 999, true},
        {"environment: the wall at 50 stops a line of 80", 80.0f, 0, VESK_LOS_TEST_AGAINST_ENVIRONMENT, 100.0f, 999,
         false},
        {"environment: a line of 45 longer than the range 30", 45.0f, 0, VESK_LOS_TEST_AGAINST_ENVIRONMENT, 30.0f, 999,
         false},
        {"environment: the box does not count", 40.0f, 0, VESK_LOS_TEST_AGAINST_ENVIRONMENT, 100.0f, 999, true},
        {"entities: the box at 5 stops the line", 20.0f, 0, VESK_LOS_TEST_AGAINST_ENTITIES, 100.0f, 999, false},
        {"entities: the box hit nearer than the end is the target", 20.0f, 0, VESK_LOS_TEST_AGAINST_ENTITIES, 100.0f,
         21001, true},
        {"entities: the wall does not count", 80.0f, 2, VESK_LOS_TEST_AGAINST_ENTITIES, 100.0f, 999, true},
        {"everything: the wall counts", 80.0f, 2, VESK_LOS_TEST_AGAINST_EVERYTHING, 100.0f, 999, false},
        {"5 runs everything: the wall counts", 80.0f, 2, 5, 100.0f, 999, false},
        {"everything: the target before the wall", 80.0f, 0, VESK_LOS_TEST_AGAINST_EVERYTHING, 100.0f, 21001, true},
    };
    for (const Case& c : axCases)
    {
        // New params and a new condition for each row, so nothing one row leaves in a condition
        // can reach the next.
        Vesk_BehaviourParams_BTC_LOSCheck* pxParams = LOSParams(c.fToX, c.iTestAgainst, c.fY);
        pxParams->m_fMaxRange = c.fMaxRange;
        pxParams->m_xTargetObject = WorldObject(c.uTarget);
        EXPECT_EQ(Cond(pxParams)->Test(VESK_TEST_REASON_EVALUATE), c.bResult) << c.szName;
    }
}

// The range is left at its default of 100, so the end at 150 is out of reach and the one at 80 is
// within it.
TEST_F(WorldConditionTest, LOSCheckWithoutWorldSeesUpToItsRangeOnly)
{
    // No wall and nothing hit: the ray stops at the range, never beyond it.
    for (auto [fToX, bSeen] : {std::pair{150.0f, false}, std::pair{80.0f, true}})
        EXPECT_EQ(Cond(LOSParams(fToX, VESK_LOS_TEST_AGAINST_ENVIRONMENT))->Test(VESK_TEST_REASON_EVALUATE), bSeen)
            << fToX;
}

TEST_F(WorldConditionTest, LOSCheckHandsItsSettingsAndIgnoresNothingForAnObjectOfGuid999)
{
    // Has to exist before the tree is updated below, or the queries would not find it.
    auto* pxBlocker = new WorldRecordingBox(21002, kelto_los_test::BoxAround(5, 0, 0));
    WorldUpdateBVH();
    Vesk_BehaviourParams_BTC_LOSCheck* pxParams = LOSParams(20.0f, VESK_LOS_TEST_AGAINST_ENTITIES);
    // No object has this guid. The query must then carry the "no entity" value and not 999 itself,
    // as checked further down.
    pxParams->m_xIgnoreObject = WorldObject(999);
    // Longer than the line of 20, so the range handed on should be min(20, 30) = 20.
    pxParams->m_fMaxRange = 30.0f;
    Vesk_Behaviour_BTC_Base* pxCheck = Cond(pxParams);
    {
        // Limited to this block, so only reports made during the three tests are counted.
        Kelto_TestAssertCapture xReports;
        // Re-tested whenever game time moves on, with nothing to report each time.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FALSE(pxCheck->Test(VESK_TEST_REASON_UPDATE)) << "the blocker is not ignored";
            // Moves the clock between tests, so each of the three has to cast its own query; the
            // box must hold three records afterwards.
            AdvanceGameTime(0.1);
        }
        EXPECT_FALSE(xReports.Has("KELTO_GUID_UNREGISTERED")) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    // Fatal, because the first record is read right after it.
    ASSERT_EQ(pxBlocker->m_axInputs.size(), 3u);
    const Kelto_LOS_InputData& xInput = pxBlocker->m_axInputs[0];
    EXPECT_EQ(xInput.m_uEntityToIgnore, u32(Kelto_LOS::uNO_ENTITY));
    EXPECT_EQ(xInput.m_fInitialMaximumRange, 20.0f) << "the shorter of the line and the range";
    // The settings arrive under other names than they have in the params: the query class in this
    // field and the query flag in m_bBoundingBoxOnly. Params left at their defaults give 10, a
    // full mask and true.
    EXPECT_EQ(xInput.m_uPolyFlagsToIgnore, 10u) << "the query class";
    EXPECT_EQ(xInput.m_uPolyFlagsToTestFor, 0xFFFFFFFFu);
    EXPECT_EQ(xInput.m_bBoundingBoxOnly, 1u) << "the query flag";
    // The direction is of unit length: (20, 0, 0) becomes (1, 0, 0), and the distance travels
    // separately as the range.
    EXPECT_EQ(xInput.m_xDirection, Kelto_Vector_3(1, 0, 0));

    // A resolved ignore object is handed on and passed through.
    Vesk_BehaviourParams_BTC_LOSCheck* pxIgnoring = LOSParams(20.0f, VESK_LOS_TEST_AGAINST_ENTITIES);
    pxIgnoring->m_xIgnoreObject = WorldObject(21002);
    // The box is the only thing on the line, so a clear result can come only from its being
    // ignored.
    EXPECT_TRUE(Cond(pxIgnoring)->Test(VESK_TEST_REASON_EVALUATE));

    // A derived class supplies its own settings through the getters.
    pxBlocker->m_axInputs.clear();
    // The buffer is sized for the derived class. That class adds no members, so the alignment of
    // its base is enough.
    alignas(Vesk_Behaviour_BTC_LOSCheck) unsigned char aucMemory[sizeof(WorldGameLOSCheck)];
    // The global placement new bypasses any operator new of the class. An object made this way
    // must not be deleted; it needs the explicit destructor call below.
    WorldGameLOSCheck* pxGame = ::new (aucMemory) WorldGameLOSCheck(VESK_BT_TYPE_BTC_LOS_CHECK, m_pxBrain);
    Vesk_BehaviourParams_BTC_LOSCheck* pxGameParams = LOSParams(20.0f, VESK_LOS_TEST_AGAINST_ENTITIES);
    // This condition does not go through Cond, so it has to be given its params by hand before the
    // first Test.
    pxGame->HandleParams(pxGameParams);
    pxGame->Test(VESK_TEST_REASON_EVALUATE);
    ASSERT_EQ(pxBlocker->m_axInputs.size(), 1u);
    EXPECT_EQ(pxBlocker->m_axInputs[0].m_uPolyFlagsToTestFor, 0x40u);
    // The condition goes before the params it was handed, so it does not outlive what it may still
    // point at.
    pxGame->~WorldGameLOSCheck();
    delete pxGameParams;
}

TEST_F(WorldConditionTest, LOSCheckParamsTakeEachFieldFromTheVersionThatBroughtIt)
{
    auto* pxWritten = static_cast<Vesk_BehaviourParams_BTC_LOSCheck*>(Node(VESK_BT_TYPE_BTC_LOS_CHECK));
    Kelto_Any_Type xInterval;
    // Starts at a value that is not expected, so a GetValue that succeeds without writing would be
    // noticed.
    f32 fInterval = -5.0f;
    EXPECT_TRUE(pxWritten->GetTestInterval().GetValueAny().GetValue(fInterval));
    EXPECT_EQ(fInterval, 0.0f);
    // The nested blocks are produced by their own writers. Only the order of the fields around
    // them is spelled out by hand below.
    Vesk_BehaviourParams_BTC_Base xBase(VESK_BP_TYPE_BT_NODE, 900);
    Kelto_Chunk_Memory_Stream xBaseOut(64, true);
    xBase.WriteToChunkStream(xBaseOut);
    Kelto_Chunk_Memory_Stream xMetaOut(64, true);
    WorldPoint(1, 2, 3).WriteToChunkStream(xMetaOut);
    Kelto_Chunk_Memory_Stream xObjectOut(64, true);
    WorldObject(4321).WriteToChunkStream(xObjectOut);
    auto Meta = [&](Kelto_TestBytes& b) -> Kelto_TestBytes& { return b.Raw(xMetaOut.GetBuffer(), xMetaOut.GetPosition()); };
    auto Obj = [&](Kelto_TestBytes& b) -> Kelto_TestBytes& {
        return b.Raw(xObjectOut.GetBuffer(), xObjectOut.GetPosition());
    };
    // Version 0 holds the base and the two points. Version 1 adds the range and the closing group
    // of four settings, version 2 a marker after each point, and version 3 two objects, one on
    // either side of the range. A field the version lacks must keep its default, so the version 0
    // row lists 100, 10 and 0.
    struct Case
    {
        u32 uVersion;
        u32 uMarker;
        bool bObjects;
        f32 fRange;
        u32 uClass;
        s32 iTestAgainst;
    } axCases[] = {{0, 0, false, 100.0f, 10, 0}, {1, 0, false, 55.0f, 3, 2}, {2, 0x77, false, 55.0f, 3, 2},
                   {3, 0x77, true, 55.0f, 3, 2}};
    for (const Case& c : axCases)
    {
        Kelto_TestBytes b;
        b.U32(c.uVersion).Raw(xBaseOut.GetBuffer(), xBaseOut.GetPosition());
        Meta(b);
        if (c.uVersion >= 2)
            b.U32(0x77);
        Meta(b);
        if (c.uVersion >= 2)
            b.U32(0x78);
        if (c.uVersion >= 3)
            Obj(b);
        if (c.uVersion >= 1)
            b.F32(55.0f);
        if (c.uVersion >= 3)
            Obj(b);
        // Query class, polygon mask, query flag and test-against, in that order. The flag takes a
        // single byte. All four differ from the defaults, so a skipped field cannot pass
        // unnoticed.
        if (c.uVersion >= 1)
            b.U32(3).U32(0x0F).U8(0).U32(2);
        // Not part of the chunk. Reading must stop exactly before it, 4 bytes from the end, so a
        // reader that takes one field too many or too few is caught even when the values look
        // right.
        b.U32(0xABCD1234u);
        auto* pxRead = static_cast<Vesk_BehaviourParams_BTC_LOSCheck*>(Node(VESK_BT_TYPE_BTC_LOS_CHECK));
        Kelto_Chunk_Memory_Stream xIn(b.Size(), static_cast<const void*>(b.Get().data()));
        ASSERT_TRUE(pxRead->ReadFromChunkStream(xIn)) << c.uVersion;
        EXPECT_EQ(xIn.GetPosition(), b.Size() - 4) << c.uVersion;
        EXPECT_EQ(pxRead->m_uFromMarker, c.uMarker) << c.uVersion;
        EXPECT_EQ(pxRead->m_uToMarker, c.uMarker ? 0x78u : 0u) << c.uVersion;
        EXPECT_EQ(pxRead->m_fMaxRange, c.fRange) << c.uVersion;
        EXPECT_EQ(pxRead->m_uQueryClass, c.uClass) << c.uVersion;
        EXPECT_EQ(pxRead->m_uPolyFlags, c.uVersion >= 1 ? 0x0Fu : 0xFFFFFFFFu) << c.uVersion;
        // True only in version 0, where the default stands; the later rows read the 0 written
        // above.
        EXPECT_EQ(pxRead->m_bQueryFlag, c.uVersion == 0) << c.uVersion;
        EXPECT_EQ(pxRead->m_iTestAgainst, c.iTestAgainst) << c.uVersion;
        Kelto_Any_Object xTarget;
        // Judged by the source alone: an object field missing from the stream is left without a
        // constant source.
        EXPECT_EQ(pxRead->m_xTargetObject.GetSource() == VESK_METAVALUE_SOURCE_CONSTANT, c.bObjects) << c.uVersion;
        EXPECT_EQ(pxRead->m_xIgnoreObject.GetSource() == VESK_METAVALUE_SOURCE_CONSTANT, c.bObjects) << c.uVersion;
        delete pxRead;
    }
    // The newest layout reads back as written; a later version is refused with its report.
    pxWritten->m_uFromMarker = 5;
    pxWritten->m_iTestAgainst = 1;
    Kelto_Chunk_Memory_Stream xOut(256, true);
    pxWritten->WriteToChunkStream(xOut);
    auto* pxCopy = static_cast<Vesk_BehaviourParams_BTC_LOSCheck*>(Node(VESK_BT_TYPE_BTC_LOS_CHECK));
    {
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        ASSERT_TRUE(pxCopy->ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    }
    EXPECT_EQ(pxCopy->m_uFromMarker, 5u);
    EXPECT_EQ(pxCopy->m_iTestAgainst, 1);
    Kelto_TestAssertCapture xReports;
    Kelto_TestBytes xLater;
    // The body is complete and valid, so the refusal can only come from the version number.
    xLater.U32(4).Bytes(WorldBytesAfterVersion(*pxWritten).Get());
    Kelto_Chunk_Memory_Stream xIn(xLater.Size(), static_cast<const void*>(xLater.Get().data()));
    EXPECT_FALSE(pxCopy->ReadFromChunkStream(xIn));
    EXPECT_TRUE(xReports.Has("Unhandled chunk version (4)"));
    // Only the version word has been consumed; a refused chunk is not read any further.
    EXPECT_EQ(xIn.GetPosition(), 4u);
    // An out-of-range value gets the name of the mode it actually runs as, in line with the
    // sight-line case that passes 5.
    EXPECT_STREQ(Vesk_GetLOSTestAgainstName(5), "Test Against Everything");
    delete pxWritten;
    delete pxCopy;
}

TEST_F(WorldConditionTest, LOFCheckAnswersFromTheDataAtTheNearestWaypoints)
{
    WorldGraph();
    Kelto_AI_LOFData* pxData = Kelto_AI_LOFData::GetInstance();
    ASSERT_NE(pxData, nullptr);
    // The line starts at waypoint 0. Ending it at (0, 0, 3) leaves waypoint 0 the nearest at both
    // ends, while (10, 0, 0) lies on waypoint 1.
    auto LOF = [&](f32 fToX, f32 fToZ, bool bSingle) {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_LOFCheck*>(Node(VESK_BT_TYPE_BTC_LOF_CHECK));
        pxParams->m_xFrom = WorldPoint(0, 0, 0);
        pxParams->m_xTo = WorldPoint(fToX, 0, fToZ);
        pxParams->m_xSingleWaypointTest = WorldConstant(Kelto_Any_Type(bSingle));
        return Cond(pxParams)->Test(VESK_TEST_REASON_EVALUATE);
    };
    // These two calls have to stay ahead of Initialise, after which records exist.
    EXPECT_FALSE(LOF(0, 3, true)) << "no data loaded";
    EXPECT_FALSE(LOF(0, 3, false)) << "no data loaded";

    pxData->Initialise();
    // Sets every sector of all three waypoints to zero, so nothing is clear except what is written
    // next and the result does not rest on what Initialise leaves there.
    for (u16 us = 0; us < 3; ++us)
        for (u32 u = 0; u < Kelto_AI_LOFData::NUM_SECTORS; ++u)
            pxData->GetRecordForWrite(us)->m_aucSecondSet[u] = 0;
    // Out of waypoint 0: 5 m clear towards +z (sector 0), 2 m towards +x (sector 2).
    pxData->GetRecordForWrite(0)->m_aucSecondSet[0] = 5;
    pxData->GetRecordForWrite(0)->m_aucSecondSet[2] = 2;
    // The length must be strictly below the stored distance: 4.99 passes against 5, while 5 does
    // not, and 3 fails against the 2 stored towards +x. In the last row both waypoints hold only
    // zeros in the sectors that matter, since waypoint 0 has 2 towards +x against a length of 10.
    struct Case
    {
        const char* szName;
        f32 fToX, fToZ;
        bool bSingle;
        bool bResult;
    } axCases[] = {
        {"3 m towards +z, 5 m clear", 0, 3, true, true},
        {"4.99 m towards +z", 0, 4.99f, true, true},
        {"5 m is not below 5", 0, 5, true, false},
        {"3 m towards +x, 2 m clear", 3, 0, true, false},
        {"one waypoint at both ends", 0, 3, false, true},
        {"two waypoints with nothing clear", 10, 0, false, false},
    };
    for (const Case& c : axCases)
        EXPECT_EQ(LOF(c.fToX, c.fToZ, c.bSingle), c.bResult) << c.szName;
    // The same line of 3 m passes above. Only the unset choice between one and two waypoints makes
    // it fail here.
    auto* pxUnresolved = static_cast<Vesk_BehaviourParams_BTC_LOFCheck*>(Node(VESK_BT_TYPE_BTC_LOF_CHECK));
    pxUnresolved->m_xFrom = WorldPoint(0, 0, 0);
    pxUnresolved->m_xTo = WorldPoint(0, 0, 3);
    EXPECT_FALSE(Cond(pxUnresolved)->Test(VESK_TEST_REASON_EVALUATE)) << "the test kind does not resolve";
}

TEST_F(WorldConditionTest, ProvidesCoverFromAsksOnlyAnEnabledActiveCoverPoint)
{
    // Cover points facing +z with an arc of 90 degrees and no generated data.
    auto MakePoint = [](u32 uGuid, u32 uNodeFlags) {
        auto* pxPoint = new Kelto_ServerNode_Coverpoint(uGuid);
        Kelto_TestBytes b;
        b.U32(12);
        // The identity orientation makes the point face +z. The flags vary from point to point,
        // while the data that follows is the same for all.
        kelto_node_test::OrientedPart(b, Kelto_CompressedQuatF(Kelto_Maths::IdentityQuat).GetBits(), uNodeFlags);
        b.F32(90.0f).F32(0.0f).F32(40.0f).U32(0xFFFF0000u);
        // Not a fatal assertion, because those need a function returning void and this lambda
        // returns the point.
        EXPECT_EQ(kelto_node_test::ReadInto(*pxPoint, b.Get()), 0u);
        return pxPoint;
    };
    // 0x2001 sets bits 13 and 0. The third point has bit 0 only, so it differs from this one in
    // the very bit under test.
    Kelto_ServerNode_Coverpoint* pxActive = MakePoint(5701, 0x2001);
    Kelto_ServerNode_Coverpoint* pxInactive = MakePoint(5702, 0x2001);
    pxInactive->SetActive(false);
    MakePoint(5703, 0x0001);
    // Shows that a point is active once read, so the failure of 5702 below is due to its
    // SetActive(false).
    ASSERT_TRUE(pxActive->IsActive());
    auto Cover = [&](u32 uGuid, f32 fThreatX, bool bCanSee) {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_ProvidesCoverFrom*>(Node(VESK_BT_TYPE_BTC_PROVIDES_COVER_FROM));
        pxParams->m_xCoverpoint = WorldObject(uGuid);
        // Seen from the origin, (0, 0, 10) is straight ahead, while (20, 0, 10) lies about 63
        // degrees off +z and so outside the 45 degrees that the arc allows on each side.
        pxParams->m_xThreatPosition = WorldPoint(fThreatX, 0, 10);
        pxParams->m_bAndCanSeePosition = bCanSee;
        return Cond(pxParams)->Test(VESK_TEST_REASON_EVALUATE);
    };
    EXPECT_TRUE(Cover(5701, 0.0f, false)) << "threat in front";
    EXPECT_FALSE(Cover(5701, 20.0f, false)) << "threat outside the arc";
    EXPECT_FALSE(Cover(5702, 0.0f, false)) << "inactive";
    EXPECT_FALSE(Cover(5703, 0.0f, false)) << "without flag bit 13";
    EXPECT_FALSE(Cover(999, 0.0f, false)) << "no cover point";
    {
        Kelto_TestAssertCapture xReports;
        // The same point and threat gave true without the sight question. Asking for sight needs
        // generated data, and its absence must give false together with a report.
        EXPECT_FALSE(Cover(5701, 0.0f, true));
        EXPECT_TRUE(xReports.Has("Not using auto generated data. This function cannot be used"));
    }
}

TEST_F(WorldConditionTest, PhysicsCheckSweepsItsShapeThroughWhatItsOptionsTest)
{
    WorldWalls({5.0f});
    // Stands on the other side of the origin from the wall, so a sweep meets one or the other and
    // never both.
    WorldPillar(Kelto_AVector3(-3.0f, 0.0f, 0.0f));
    // With a half extent of 0.5, a sweep to 3 ends with its front at 3.5, short of the wall at 5,
    // while one to 8 is stopped with its centre at 4.5. Towards -6 the pillar fills x from -3.5 to
    // -2.5 and blocks only when grid 1 is tested. The owner's box is equally thick along x, so it
    // gives the same answers.
    struct Case
    {
        const char* szName;
        s32 iSource;
        f32 fToX;
        bool bGrid1;
        bool bEnvironment;
        bool bResult;
    } axCases[] = {
        {"to the same point", VESK_PHYSICSCHECK_SHAPE_CUBE, 0.0f, false, true, true},
        {"clear of the wall", VESK_PHYSICSCHECK_SHAPE_CUBE, 3.0f, false, true, true},
        {"the wall stops it", VESK_PHYSICSCHECK_SHAPE_CUBE, 8.0f, false, true, false},
        {"the wall left out", VESK_PHYSICSCHECK_SHAPE_CUBE, 8.0f, false, false, true},
        {"the body not tested by default", VESK_PHYSICSCHECK_SHAPE_CUBE, -6.0f, false, true, true},
        {"the body tested in grid 1", VESK_PHYSICSCHECK_SHAPE_CUBE, -6.0f, true, true, false},
        {"the owner's box", VESK_PHYSICSCHECK_SHAPE_OWNER, 8.0f, false, true, false},
        {"the owner's box, clear", VESK_PHYSICSCHECK_SHAPE_OWNER, 3.0f, false, true, true},
    };
    for (const Case& c : axCases)
    {
        Vesk_BehaviourParams_BTC_PhysicsCheck* pxParams = PhysicsParams(c.iSource, c.fToX);
        pxParams->m_bTestObjectGrid1 = c.bGrid1;
        pxParams->m_bTestEnvironment = c.bEnvironment;
        EXPECT_EQ(Cond(pxParams)->Test(VESK_TEST_REASON_EVALUATE), c.bResult) << c.szName;
    }
    // The sweep has no length, which passes for a cube above, so only the missing box can make
    // this fail.
    m_pxWorldBrain->m_bHasBox = false;
    EXPECT_FALSE(Cond(PhysicsParams(VESK_PHYSICSCHECK_SHAPE_OWNER, 0.0f))->Test(VESK_TEST_REASON_EVALUATE))
        << "an owner without a collision box";
    Vesk_BehaviourParams_BTC_PhysicsCheck* pxUnresolved = PhysicsParams(VESK_PHYSICSCHECK_SHAPE_CUBE, 0.0f);
    // A default value has nothing to resolve to, and without a half extent there is no cube to
    // sweep.
    pxUnresolved->m_xHalfExtent = Vesk_MetaValue();
    EXPECT_FALSE(Cond(pxUnresolved)->Test(VESK_TEST_REASON_EVALUATE)) << "a half extent that does not resolve";
}

TEST_F(WorldConditionTest, PhysicsCheckTakesItsShapeKindAndIgnoredHandlesFromItsSource)
{
    // The half extents are 1, 0.5 and 2, all different, so a mixed-up axis would show in the
    // query.
    Kelto_CollisionObject_Box xCrate(-1.0f, 1.0f, -0.5f, 0.5f, -2.0f, 2.0f);
    Kelto_ServerEntity_PhysicalObject* pxCrate = WorldBody(6101, &xCrate);
    Kelto_ServerEntity_PhysicalObject* pxBare = WorldBody(6102, nullptr);
    Kelto_ServerEntity_PhysicalObject* pxIgnored = WorldBody(6103, nullptr);
    // Makes sure the handle is a real one, so it cannot match the -1 that stands for no handle in
    // the table.
    ASSERT_GE(pxCrate->GetPhysicsObjectHandle(), 0);
    // A value that is easy to recognise: wherever 77 turns up in a query, it came from the owner.
    m_pxWorldBrain->m_iHandle = 77;
    // The cube has kind 1, an owner of kind 2 keeps its kind, and an owner of kind 5 or an object
    // is swept as kind 0. The first ignored handle belongs to the owner, except when the shape
    // comes from an object, which then ignores itself. The second belongs to the ignore object, or
    // is -1 if there is none.
    struct Case
    {
        const char* szName;
        s32 iSource;
        s32 iOwnerKind;
        u32 uShapeObject;
        u32 uIgnoreObject;
        bool bBuilt;
        Kelto_AVector3 xHalfExtents;
        s32 iKind;
        s32 iIgnore;
        s32 iSecondIgnore;
    } axCases[] = {
        {"cube", VESK_PHYSICSCHECK_SHAPE_CUBE, 2, 999, 999, true, Kelto_AVector3(0.5f, 0.5f, 0.5f), 1, 77, -1},
        {"owner of kind 2", VESK_PHYSICSCHECK_SHAPE_OWNER, 2, 999, 999, true, Kelto_AVector3(0.5f, 1.0f, 0.25f), 2,
         77, -1},
        {"owner of kind 5 sweeps the box", VESK_PHYSICSCHECK_SHAPE_OWNER, 5, 999, 999, true,
         Kelto_AVector3(0.5f, 1.0f, 0.25f), 0, 77, -1},
        {"object", VESK_PHYSICSCHECK_SHAPE_OBJECT, 2, 6101, 999, true, Kelto_AVector3(1.0f, 0.5f, 2.0f), 0,
         pxCrate->GetPhysicsObjectHandle(), -1},
        {"ignore object", VESK_PHYSICSCHECK_SHAPE_CUBE, 2, 999, 6103, true, Kelto_AVector3(0.5f, 0.5f, 0.5f), 1, 77,
         pxIgnored->GetPhysicsObjectHandle()},
        {"object without a box", VESK_PHYSICSCHECK_SHAPE_OBJECT, 2, 6102, 999, false, Kelto_AVector3(), 0, -1, -1},
        {"no such object", VESK_PHYSICSCHECK_SHAPE_OBJECT, 2, 6199, 999, false, Kelto_AVector3(), 0, -1, -1},
    };
    for (const Case& c : axCases)
    {
        m_pxWorldBrain->m_iKind = c.iOwnerKind;
        Vesk_BehaviourParams_BTC_PhysicsCheck* pxParams = PhysicsParams(c.iSource, 2.0f);
        pxParams->m_xShapeObject = WorldObject(c.uShapeObject);
        pxParams->m_xIgnoreObject = WorldObject(c.uIgnoreObject);
        auto* pxCheck = static_cast<Vesk_Behaviour_BTC_PhysicsCheck*>(Cond(pxParams));
        Vesk_Behaviour_BTC_PhysicsCheck::Sweep xSweep;
        // Compared with the expected answer and not just required to be true, as the last two rows
        // must fail to build. The sweep is used only when this succeeds.
        ASSERT_EQ(pxCheck->BuildSweep(*pxParams, xSweep), c.bBuilt) << c.szName;
        if (!c.bBuilt)
        {
            // The condition must also answer false when no shape can be built, and not treat the
            // missing sweep as a clear one.
            EXPECT_FALSE(pxCheck->Test(VESK_TEST_REASON_EVALUATE)) << c.szName;
            continue;
        }
        // Works from the params and the built sweep alone, so the query can be examined without
        // being run against the world.
        const Kelto_Physics_MovementQuery xQuery = Vesk_Behaviour_BTC_PhysicsCheck::MakeQuery(*pxParams, xSweep);
        EXPECT_EQ(xQuery.GetShape().GetHalfExtents(), c.xHalfExtents) << c.szName;
        EXPECT_EQ(xQuery.GetShape().GetCentre(), Kelto_AVector3(0.0f, 0.0f, 0.0f)) << c.szName;
        EXPECT_EQ(xQuery.GetKind(), c.iKind) << c.szName;
        EXPECT_EQ(xQuery.GetIgnoreHandle(), c.iIgnore) << c.szName;
        EXPECT_EQ(xQuery.GetSecondIgnoreHandle(), c.iSecondIgnore) << c.szName;
        EXPECT_EQ(xQuery.GetDisplacement(), Kelto_AVector3(2.0f, 0.0f, 0.0f)) << c.szName;
        EXPECT_EQ(xQuery.GetFlagsToIgnore(), 4u) << c.szName;
        EXPECT_EQ(xQuery.GetOptions(), Kelto_Physics_MovementQuery::OPTION_SINGLE_PASS |
                                           Kelto_Physics_MovementQuery::OPTION_TEST_ENVIRONMENT)
            << c.szName;
    }
    // The option bits in their order.
    Vesk_BehaviourParams_BTC_PhysicsCheck* pxAll = PhysicsParams(VESK_PHYSICSCHECK_SHAPE_CUBE, 1.0f);
    pxAll->m_bTestObjectGrid1 = pxAll->m_bTestObjectGrid2 = pxAll->m_bTestAwakeBodies = pxAll->m_bTestRestingBodies = true;
    // On by default, so it has to be switched off to see that its bit disappears.
    pxAll->m_bTestEnvironment = false;
    Vesk_Behaviour_BTC_PhysicsCheck::Sweep xSweep;
    ASSERT_TRUE(static_cast<Vesk_Behaviour_BTC_PhysicsCheck*>(Cond(pxAll))->BuildSweep(*pxAll, xSweep));
    // 0x2F has five bits set, 0 to 3 and 5: the four tests switched on above and the single pass,
    // which is there without being asked for.
    EXPECT_EQ(Vesk_Behaviour_BTC_PhysicsCheck::MakeQuery(*pxAll, xSweep).GetOptions(), 0x2Fu);
    (void)pxBare;
}

TEST_F(WorldConditionTest, PhysicsCheckReportsAnUnknownShapeSourceOncePerParams)
{
    // 7 names no shape source. The sweep has no length, so a false answer comes from the source
    // and not from an obstacle.
    Vesk_BehaviourParams_BTC_PhysicsCheck* pxParams = PhysicsParams(7, 0.0f);
    Vesk_Behaviour_BTC_Base* pxCheck = Cond(pxParams);
    // Starts after the condition is built, so only what Test reports is counted.
    Kelto_TestAssertCapture xReports;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(pxCheck->Test(VESK_TEST_REASON_UPDATE));
        AdvanceGameTime(0.1);
    }
    EXPECT_TRUE(xReports.Has("Unknown physics check type 7"));
    // Three tests at three different times, but a single report: the condition goes on answering
    // false without repeating it.
    EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();

    // Versions 0 and 1: the ignore object only from 1.
    Kelto_TestBytes xAfter = WorldBytesAfterVersion(*pxParams);
    Kelto_Chunk_Memory_Stream xIgnoreOut(64, true);
    pxParams->m_xIgnoreObject.WriteToChunkStream(xIgnoreOut);
    // The ignore object is the last field of the block, so its written size is exactly what must
    // be cut from the tail to get a version 0 body.
    const u32 uIgnoreBytes = xIgnoreOut.GetPosition();
    for (u32 uVersion : {0u, 1u})
    {
        std::vector<u8> auBody = xAfter.Get();
        if (uVersion == 0)
            auBody.resize(auBody.size() - uIgnoreBytes);
        Kelto_TestBytes b;
        b.U32(uVersion).Bytes(auBody).U32(0xABCD1234u);
        auto* pxRead = static_cast<Vesk_BehaviourParams_BTC_PhysicsCheck*>(Node(VESK_BT_TYPE_BTC_PHYSICS_CHECK));
        Kelto_Chunk_Memory_Stream xIn(b.Size(), static_cast<const void*>(b.Get().data()));
        ASSERT_TRUE(pxRead->ReadFromChunkStream(xIn)) << uVersion;
        // The same position is demanded of both versions: version 0 must not reach for the missing
        // object, and version 1 must consume it.
        EXPECT_EQ(xIn.GetPosition(), b.Size() - 4) << uVersion;
        EXPECT_EQ(pxRead->m_iShapeSource, 7) << uVersion;
        EXPECT_TRUE(pxRead->m_bTestEnvironment) << uVersion;
        delete pxRead;
    }
}

TEST_F(WorldConditionTest, WaypointZoneCheckComparesZonesAndMovesItsWaypointsOneConnectionATest)
{
    WorldGraph();
    auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_WaypointZoneCheck*>(Node(VESK_BT_TYPE_BTC_WAYPOINT_ZONE_CHECK));
    pxParams->m_xPositionA = WorldPoint(0, 0, 0);
    pxParams->m_xPositionB = WorldPoint(1, 0, 0);
    auto* pxCheck = static_cast<Vesk_Behaviour_BTC_WaypointZoneCheck*>(Cond(pxParams));
    // 0xFFFF means no waypoint yet; the condition does not search until it is tested.
    EXPECT_EQ(pxCheck->GetWaypointA(), 0xFFFFu);
    EXPECT_TRUE(pxCheck->Test(VESK_TEST_REASON_EVALUATE)) << "both nearest waypoint 0";
    EXPECT_EQ(pxCheck->GetWaypointA(), 0u);
    EXPECT_EQ(pxCheck->GetWaypointB(), 0u);

    // A jumps beside waypoint 2 (zone 2): one connection a test, so the zone lags.
    pxParams->m_xPositionA = WorldPoint(20, 0, 0);
    // A's waypoint moves from 0 to 1, still in zone 1 like B's, hence true although the position
    // itself is in zone 2. The next test reaches waypoint 2 and gives false.
    EXPECT_TRUE(pxCheck->Test(VESK_TEST_REASON_EVALUATE));
    EXPECT_EQ(pxCheck->GetWaypointA(), 1u);
    EXPECT_FALSE(pxCheck->Test(VESK_TEST_REASON_EVALUATE));
    EXPECT_EQ(pxCheck->GetWaypointA(), 2u);

    // Saved and restored, the next searches start from the saved waypoints (the block names
    // its parameters, which A now puts back beside waypoint 0).
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxCheck->WriteToChunkStream(xOut);
    pxParams->m_xPositionA = WorldPoint(0, 0, 0);
    auto* pxOther = static_cast<Vesk_BehaviourParams_BTC_WaypointZoneCheck*>(Node(VESK_BT_TYPE_BTC_WAYPOINT_ZONE_CHECK));
    // A matches the position just set in the saved condition's params, and B is nearest to
    // waypoint 0 in both, so the expected answers hold whichever of the two params the restored
    // condition works from.
    pxOther->m_xPositionA = WorldPoint(0, 0, 0);
    pxOther->m_xPositionB = WorldPoint(0, 0, 0);
    auto* pxRestored = static_cast<Vesk_Behaviour_BTC_WaypointZoneCheck*>(Cond(pxOther));
    {
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        ASSERT_TRUE(pxRestored->ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    }
    // Read before any test, so it shows the saved waypoint itself and not the result of a new
    // search.
    EXPECT_EQ(pxRestored->GetWaypointA(), 2u);
    EXPECT_TRUE(pxRestored->Test(VESK_TEST_REASON_EVALUATE)) << "1 and 0 share zone 1";
    EXPECT_EQ(pxRestored->GetWaypointA(), 1u) << "moved one connection from the saved 2";

    // No waypoint the brain accepts near A: false, and the next test searches afresh.
    m_pxWorldBrain->m_xSearch.m_usRequiredGroup = 9;
    auto* pxNone = static_cast<Vesk_BehaviourParams_BTC_WaypointZoneCheck*>(Node(VESK_BT_TYPE_BTC_WAYPOINT_ZONE_CHECK));
    pxNone->m_xPositionA = WorldPoint(0, 0, 0);
    pxNone->m_xPositionB = WorldPoint(0, 0, 0);
    auto* pxLost = static_cast<Vesk_Behaviour_BTC_WaypointZoneCheck*>(Cond(pxNone));
    EXPECT_FALSE(pxLost->Test(VESK_TEST_REASON_EVALUATE));
    EXPECT_EQ(pxLost->GetWaypointA(), 0xFFFFu);
    EXPECT_EQ(pxLost->GetWaypointB(), 0xFFFFu) << "B is not searched";
    // Lifts the restriction. With no waypoint kept from the failed test, the search finds 0
    // directly and does not step along connections.
    m_pxWorldBrain->m_xSearch.m_usRequiredGroup = 0xFFFF;
    EXPECT_TRUE(pxLost->Test(VESK_TEST_REASON_EVALUATE));
    EXPECT_EQ(pxLost->GetWaypointA(), 0u);
}

TEST_F(WorldConditionTest, WaypointZoneBlocksOfVersion0KeepTheWaypointsAndLaterVersionsAreRefused)
{
    WorldGraph();
    auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_WaypointZoneCheck*>(Node(VESK_BT_TYPE_BTC_WAYPOINT_ZONE_CHECK));
    // Both positions lie on waypoint 1. That makes the kept waypoint differ both from 0 and from
    // the unset 0xFFFF.
    pxParams->m_xPositionA = WorldPoint(10, 0, 0);
    pxParams->m_xPositionB = WorldPoint(10, 0, 0);
    auto* pxCheck = static_cast<Vesk_Behaviour_BTC_WaypointZoneCheck*>(Cond(pxParams));
    ASSERT_TRUE(pxCheck->Test(VESK_TEST_REASON_EVALUATE));
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxCheck->WriteToChunkStream(xOut);
    // Version 0 held the condition base block only.
    Kelto_TestBytes xV0;
    // The 12 bytes left out are the 4 of the version word at the front and 8 at the end, which
    // hold the two waypoints. What remains is the base block, followed by a word that must stay
    // unread.
    xV0.U32(0).Raw(static_cast<const u8*>(xOut.GetBuffer()) + 4, xOut.GetPosition() - 12).U32(0xABCD1234u);
    {
        Kelto_Chunk_Memory_Stream xIn(xV0.Size(), static_cast<const void*>(xV0.Get().data()));
        ASSERT_TRUE(pxCheck->ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), xV0.Size() - 4);
    }
    // Reading a block without waypoints leaves the ones found by the earlier Test in place; they
    // are not reset to 0xFFFF.
    EXPECT_EQ(pxCheck->GetWaypointA(), 1u) << "as it was";
    Kelto_TestAssertCapture xReports;
    Kelto_TestBytes xV2;
    // The whole body of the current version follows the number 2, so nothing but that number can
    // cause the refusal.
    xV2.U32(2).Raw(static_cast<const u8*>(xOut.GetBuffer()) + 4, xOut.GetPosition() - 4);
    Kelto_Chunk_Memory_Stream xIn(xV2.Size(), static_cast<const void*>(xV2.Get().data()));
    EXPECT_FALSE(pxCheck->ReadFromChunkStream(xIn));
    EXPECT_TRUE(xReports.Has("Vesk_Behaviour_BTC_WaypointZoneCheck::ReadFromChunkStream - unhandled chunk version (2)"));
}
} // namespace
