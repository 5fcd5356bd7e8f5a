/*
 * Checks how a brain learns of the obstacles near it: the bodies it gathers on a refresh, and the
 * records that others push into its set. Helpers place bodies and actors in a live physics system,
 * a test refreshes a brain, and the resulting records are compared with the bodies and entities
 * they came from. The two lists have different lives: a refresh rebuilds the nearby list, while a
 * pushed record stays until it is removed by GUID. Positions, velocities and swept or collision
 * boxes must be set before the refresh that is meant to see them. The main vehicle test joins both
 * lists, since a truck's refresh gathers bodies and also pushes the truck into the sets of actors
 * ahead of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_movement.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/core/talmor_obstacleset.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
// The order of these values matters: ObstacleGuids sorts ascending, so the expected lists name the
// constants from the lowest to the highest.
const u32 uOBS_OWNER = 6301;
const u32 uOBS_RESTING = 6302;
const u32 uOBS_MOVING = 6303;
const u32 uOBS_VEHICLE = 6310;
const u32 uOBS_AHEAD = 6311;
const u32 uOBS_BEHIND = 6312;
const u32 uOBS_ASIDE = 6313;
const u32 uOBS_DEAD = 6314;

// A soldier-sized body: the feet at y 0, up is -y.
Kelto_CollisionObject_Box& ObstacleActorShape()
{
    // Static because ObstacleBody hands out its address, so it has to outlive the bodies using it.
    // They share this one box, so changing it would change them together. It spans y -1.8 to 0,
    // which gives the half extent 0.9 and the centre y -0.9 that the resting actor's test expects.
    static Kelto_CollisionObject_Box s_xShape(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    return s_xShape;
}

Kelto_CollisionObject_Box& ObstacleVehicleShape()
{
    // The nose is at z 3 when the truck stands at the origin; the expected MaxZ values below build
    // on that.
    static Kelto_CollisionObject_Box s_xShape(-2.0f, 2.0f, -2.0f, 0.0f, -3.0f, 3.0f);
    return s_xShape;
}

// An entity's own body when given, else a body of its own.
Kelto_Physics_Object* ObstacleBody(const Kelto_Vector_3& xAt, u32 uCategory,
                                   Kelto_CollisionObject_Box& rxShape = ObstacleActorShape(),
                                   Kelto_Physics_Object* pxBody = nullptr)
{
    // A body made here belongs to no entity until the caller attaches it or gives it an owner
    // GUID; TearDown destroys it with the rest.
    if (!pxBody)
        pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    pxBody->SetCollisionProxyData(&rxShape);
    pxBody->SetCollisionCategory(uCategory);
    pxBody->SetDisabled(false);
    // Puts the body into the grid, so a test that wants it left out must set the flag again after
    // this helper returns.
    pxBody->SetExcludedFromBroadphaseC(false);
    pxBody->SetPosition(xAt);
    return pxBody;
}

// Creates the actor, then reuses the body it came with or attaches a new one, so callers can rely
// on GetPhysicsObject either way.
Talmor_ServerEntity_Actor* ObstacleActor(u32 uGuid, const Kelto_Vector_3& xAt, u32 uCategory = 1)
{
    Talmor_ServerEntity_Actor::Create(uGuid);
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    Kelto_Physics_Object* pxOwn = pxActor->GetPhysicsObject();
    Kelto_Physics_Object* pxBody = ObstacleBody(xAt, uCategory, ObstacleActorShape(), pxOwn);
    if (!pxOwn)
        pxActor->SetPhysicsObject(pxBody);
    // ObstacleBody has placed the body; the actor is given the same position so that entity and
    // body agree from the start.
    pxActor->SetPosition(xAt);
    return pxActor;
}

// Sorted so that a comparison checks which obstacles are listed, not the order in which they were
// gathered. Duplicates are kept and would make the comparison fail.
std::vector<u32> ObstacleGuids(const Talmor_ObstacleSet::Records& axRecords)
{
    std::vector<u32> au;
    for (const Talmor_ObstacleRecord& x : axRecords)
        au.push_back(x.m_uGuid);
    std::sort(au.begin(), au.end());
    return au;
}

// The result points into the given records, so read it before the next refresh rebuilds them. Null
// means that the GUID is not listed.
const Talmor_ObstacleRecord* ObstacleOf(const Talmor_ObstacleSet::Records& axRecords, u32 uGuid)
{
    for (const Talmor_ObstacleRecord& x : axRecords)
        if (x.m_uGuid == uGuid)
            return &x;
    return nullptr;
}

void ExpectSameLanes(const Kelto_AVector3& xA, const Kelto_AVector3& xB, const char* szWhat, const char* szPart)
{
    EXPECT_NEAR(xA.x, xB.x, 1e-5f) << szWhat << " " << szPart;
    EXPECT_NEAR(xA.y, xB.y, 1e-5f) << szWhat << " " << szPart;
    EXPECT_NEAR(xA.z, xB.z, 1e-5f) << szWhat << " " << szPart;
}

// Compares axis by axis, so two boxes filling the same space with swapped or flipped axes count as
// different.
void ExpectSameBox(const Kelto_OBB& xA, const Kelto_OBB& xB, const char* szWhat)
{
    ExpectSameLanes(xA.GetCentre(), xB.GetCentre(), szWhat, "centre");
    ExpectSameLanes(xA.GetHalfExtents(), xB.GetHalfExtents(), szWhat, "half extents");
    for (int i = 0; i < 3; ++i)
        ExpectSameLanes(xA.GetOrientation().m_axColumns[i], xB.GetOrientation().m_axColumns[i], szWhat, "axis");
}

class ObstacleSetTest : public talmor_bt_test::GameNodeFixture
{
protected:
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        Kelto_Physics_System::Initialise();
        // Gives each test a time scale of 1, whatever value the system held before.
        Kelto_Physics_System::SetTimeScale(1.0f);
    }
    void TearDown() override
    {
        // Entities go before the physics objects because actors and vehicles hold on to them.
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Physics_Object::DestroyAll();
        // Clearing the objects' pool leaves their bodies behind.
        for (Kelto_Physics_RigidBodyInstance** ppxList :
             {&Kelto_Physics_System::s_pxDynamicList, &Kelto_Physics_System::s_pxExternallyControlledList,
              &Kelto_Physics_System::s_pxStaticList})
            while (*ppxList)
                Kelto_Physics_RigidBodyInstance::Destroy((*ppxList)->GetHandle());
        // The three lists are empty by now: the loop above takes the head until it is null, which
        // ends because Destroy unlinks the instance it is given.
        Kelto_Physics_System::Shutdown();
        GameNodeFixture::TearDown();
    }
};

// Needs no fixture: the records are filled by hand, and the set refreshed at the end has no brain
// to gather for.
TEST(ObstacleSetPushes, OneRecordAGuidASecondPushTakesTheNewBoxBoundsAndVelocityButKeepsTheFlags)
{
    Talmor_ObstacleSet xSet;
    Talmor_ObstacleRecord xFirst;
    xFirst.m_uGuid = 71;
    xFirst.m_uFlags = Talmor_ObstacleRecord::FLAG_VEHICLE_MOVEMENT;
    xFirst.m_xVelocity = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    xFirst.m_xBox = Kelto_OBB(1.0f);
    xFirst.m_xBounds = Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    // Differs from the first record in its GUID alone, so the GUID must be what keeps the two
    // apart.
    Talmor_ObstacleRecord xOther = xFirst;
    xOther.m_uGuid = 72;
    xSet.PushObstacle(xFirst);
    xSet.PushObstacle(xOther);

    Talmor_ObstacleRecord xNewer;
    xNewer.m_uGuid = 71;
    // Differs from the first record's flag, so the check below can tell kept flags from replaced
    // ones.
    xNewer.m_uFlags = 0;
    xNewer.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 3.0f);
    xNewer.m_xBox = Kelto_OBB(Kelto_Bounding_Box(4.0f, 6.0f, 0.0f, 2.0f, 4.0f, 8.0f));
    xNewer.m_xBounds = Kelto_Bounding_Box(4.0f, 6.0f, 0.0f, 2.0f, 4.0f, 8.0f);
    xSet.PushObstacle(xNewer);
    ASSERT_EQ(xSet.GetPushedObstacles().size(), 2u);
    // Still at the front, ahead of 72: the second push updates the record in place and does not
    // append it anew.
    const Talmor_ObstacleRecord& xKept = xSet.GetPushedObstacles()[0];
    EXPECT_EQ(xKept.m_uGuid, 71u);
    EXPECT_EQ(xKept.m_uFlags, Talmor_ObstacleRecord::FLAG_VEHICLE_MOVEMENT);
    EXPECT_EQ(xKept.m_xVelocity, xNewer.m_xVelocity);
    EXPECT_EQ(xKept.m_xBounds, xNewer.m_xBounds);
    ExpectSameBox(xKept.m_xBox, xNewer.m_xBox, "replaced");

    // Removing a GUID that was never pushed leaves the list as it was.
    xSet.RemovePushedObstacle(999);
    EXPECT_EQ(xSet.GetPushedObstacles().size(), 2u);
    xSet.RemovePushedObstacle(71);
    ASSERT_EQ(xSet.GetPushedObstacles().size(), 1u);
    EXPECT_EQ(xSet.GetPushedObstacles()[0].m_uGuid, 72u);
    // Without a brain an actor's set gathers nothing.
    Talmor_ObstacleSet_Actor xUnbound;
    xUnbound.Refresh();
    EXPECT_TRUE(xUnbound.GetNearbyObstacles().empty());
}

TEST_F(ObstacleSetTest, AnActorListsTheBodiesAroundItButNotItsOwnMaskedOrUngriddedOnes)
{
    Talmor_ServerEntity_Actor* pxOwner = ObstacleActor(uOBS_OWNER, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // The mask covers categories 0x1 and 0x2. Category 0x4 shares no bit with it (0x4 & 0x3 is 0),
    // which is what leaves 7003 out.
    pxOwner->GetPhysicsObject()->SetCollideWithMask(0x3);
    struct Case
    {
        u32 uGuid;
        Kelto_Vector_3 xAt;
        u32 uCategory;
        bool bUngridded;
        bool bListed;
        const char* szWhy;
    };
    // Each unlisted case fails for one reason only: 7003 and 7004 are well within reach, and 7005
    // has a fitting category and is in the grid.
    const Case axCases[] = {
        {7001, Kelto_Vector_3(2.0f, 0.0f, 0.0f), 0x1, false, true, "near, category in the mask"},
        {7002, Kelto_Vector_3(0.0f, 0.0f, 7.5f), 0x2, false, true, "at the edge of the reach"},
        {7003, Kelto_Vector_3(3.0f, 0.0f, 0.0f), 0x4, false, false, "category outside the mask"},
        {7004, Kelto_Vector_3(-2.0f, 0.0f, 0.0f), 0x1, true, false, "kept out of the broadphase grid"},
        {7005, Kelto_Vector_3(20.0f, 0.0f, 0.0f), 0x1, false, false, "out of reach"},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_Object* pxBody = ObstacleBody(c.xAt, c.uCategory);
        // No entity has these GUIDs; the records take them from the body's owner GUID.
        pxBody->SetOwnerGuid(c.uGuid);
        // Must follow ObstacleBody, which clears this flag.
        pxBody->SetExcludedFromBroadphaseC(c.bUngridded);
    }
    Vesk_Project_Brain* pxBrain = pxOwner->GetProjectBrain();
    ASSERT_NE(pxBrain, nullptr);
    pxBrain->RefreshObstacles(0.5f);
    const Talmor_ObstacleSet::Records& axNearby = pxBrain->GetObstacleSet().GetNearbyObstacles();
    for (const Case& c : axCases)
        EXPECT_EQ(ObstacleOf(axNearby, c.uGuid) != nullptr, c.bListed) << c.szWhy;
    EXPECT_EQ(ObstacleOf(axNearby, uOBS_OWNER), nullptr) << "the owner's own body";
    // The loop looks only for known GUIDs; the count also catches a record that belongs to none of
    // the cases.
    EXPECT_EQ(axNearby.size(), 2u);

    // A refresh starts the list anew.
    pxOwner->SetPosition(Kelto_Vector_3(100.0f, 0.0f, 0.0f));
    // The owner now stands 80 units from the nearest of the bodies, the one at x 20, so records
    // left over from the first refresh would show up here.
    pxBrain->RefreshObstacles(0.5f);
    EXPECT_TRUE(pxBrain->GetObstacleSet().GetNearbyObstacles().empty());
}

TEST_F(ObstacleSetTest, TheSoldiersMovementReadsTheBodiesAndPushedObstaclesOfItsBrainsSet)
{
    Talmor_ServerEntity_Actor* pxOwner = ObstacleActor(uOBS_OWNER, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Kelto_Physics_Object* pxBody = ObstacleBody(Kelto_Vector_3(2.0f, 0.0f, 0.0f), 0x1);
    pxBody->SetOwnerGuid(7011);
    Vesk_Project_Brain* pxBrain = pxOwner->GetProjectBrain();
    ASSERT_NE(pxBrain, nullptr);
    pxBrain->RefreshObstacles(0.5f);
    Talmor_MovementWorld xWorld;
    std::vector<Talmor_MovementWorld::CollisionEntry> axEntries;
    xWorld.GetCollisionList(*pxBrain, axEntries);
    const Talmor_ObstacleSet::Records& axNearby = pxBrain->GetObstacleSet().GetNearbyObstacles();
    ASSERT_EQ(axEntries.size(), axNearby.size());
    // Without this the loop below would pass on two empty lists.
    ASSERT_FALSE(axEntries.empty());
    for (size_t u = 0; u < axEntries.size(); ++u)
    {
        // The same index on both sides: the movement world must keep the set's order as well as
        // its contents.
        EXPECT_EQ(axEntries[u].m_uGuid, axNearby[u].m_uGuid);
        EXPECT_EQ(axEntries[u].m_uFlags, axNearby[u].m_uFlags);
        EXPECT_EQ(axEntries[u].m_xBounds.MinX, axNearby[u].m_xBounds.MinX);
        EXPECT_EQ(axEntries[u].m_xBox.GetCentre().x, axNearby[u].m_xBox.GetCentre().x);
    }

    u32 uGuid = 0;
    Kelto_OBB xBox;
    // A nearby body is listed at this point, yet there is no avoidance record: those come from the
    // pushed list. The miss also overwrites the 0 in uGuid.
    EXPECT_FALSE(xWorld.GetFirstAvoidanceRecord(*pxBrain, uGuid, xBox));
    EXPECT_EQ(uGuid, KELTO_GUID_UNREGISTERED);
    Talmor_ObstacleRecord xPushed;
    xPushed.m_uGuid = 7012;
    xPushed.m_uFlags = Talmor_ObstacleRecord::FLAG_VEHICLE_MOVEMENT;
    // The box is borrowed from a gathered record just to have a real one to recognise; 7012 itself
    // names no entity.
    xPushed.m_xBox = axNearby.front().m_xBox;
    pxBrain->PushObstacle(xPushed);
    ASSERT_TRUE(xWorld.GetFirstAvoidanceRecord(*pxBrain, uGuid, xBox));
    EXPECT_EQ(uGuid, 7012u);
    EXPECT_EQ(xBox.GetCentre().z, xPushed.m_xBox.GetCentre().z);
    xWorld.RemoveAvoidanceRecord(*pxBrain, 7012);
    EXPECT_FALSE(xWorld.GetFirstAvoidanceRecord(*pxBrain, uGuid, xBox));
}

TEST_F(ObstacleSetTest, ARestingActorKeepsItsBodysBoxAndAMovingOneGetsItsOwnBox)
{
    Talmor_ServerEntity_Actor* pxOwner = ObstacleActor(uOBS_OWNER, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Talmor_ServerEntity_Actor* pxResting = ObstacleActor(uOBS_RESTING, Kelto_Vector_3(0.0f, 0.0f, 3.0f));
    Talmor_ServerEntity_Actor* pxMoving = ObstacleActor(uOBS_MOVING, Kelto_Vector_3(0.0f, 0.0f, -3.0f));
    Kelto_Physics_RigidBodyInstance* pxMovingBody = pxMoving->GetPhysicsObject()->GetRigidBodyInstance();
    // Body and actor hold velocity in different units, 0.05 against 3.0, a factor of 60. The last
    // check of this test shows which of them the record takes.
    pxMovingBody->SetLinearVelocity(Kelto_AVector3(0.05f, 0.0f, 0.0f));
    pxMoving->SetLinearVelocity(Kelto_Vector_3(3.0f, 0.0f, 0.0f));
    // Called after the velocities are set, so that the actor's own box includes its movement.
    pxMoving->UpdateSweptBox();
    // A crawl below the resting speed keeps the body's box.
    pxResting->GetPhysicsObject()->GetRigidBodyInstance()->SetLinearVelocity(Kelto_AVector3(0.0005f, 0.0f, 0.0f));
    pxResting->UpdateSweptBox();

    Vesk_Project_Brain* pxBrain = pxOwner->GetProjectBrain();
    pxBrain->RefreshObstacles(0.5f);
    const Talmor_ObstacleSet::Records& axNearby = pxBrain->GetObstacleSet().GetNearbyObstacles();
    EXPECT_EQ(ObstacleGuids(axNearby), (std::vector<u32>{uOBS_RESTING, uOBS_MOVING}));

    const Talmor_ObstacleRecord* pxRest = ObstacleOf(axNearby, uOBS_RESTING);
    ASSERT_NE(pxRest, nullptr);
    const Kelto_Physics_RigidBodyInstance* pxRestBody = pxResting->GetPhysicsObject()->GetRigidBodyInstance();
    // Exact equality, as the resting actor's bounds are the body's own and not recomputed.
    EXPECT_EQ(pxRest->m_xBounds, pxRestBody->GetBoundingBox());
    EXPECT_NEAR(pxRest->m_xBox.GetHalfExtentX(), 0.3f, 1e-5f);
    EXPECT_NEAR(pxRest->m_xBox.GetHalfExtentY(), 0.9f, 1e-5f);
    EXPECT_NEAR(pxRest->m_xBox.GetCentre().z, 3.0f, 1e-5f);
    EXPECT_NEAR(pxRest->m_xBox.GetCentre().y, -0.9f, 1e-5f);
    // The crawl is too slow to change the box, but the record still reports it and does not round
    // it to zero.
    EXPECT_NEAR(pxRest->m_xVelocity.x, 0.0005f, 1e-7f);

    const Talmor_ObstacleRecord* pxMove = ObstacleOf(axNearby, uOBS_MOVING);
    ASSERT_NE(pxMove, nullptr);
    ExpectSameBox(pxMove->m_xBox, pxMoving->GetOrientedBox(), "the moving actor's own box");
    Kelto_Bounding_Box xOwnBounds;
    pxMoving->GetOrientedBox().GetBounds(xOwnBounds);
    EXPECT_EQ(pxMove->m_xBounds, xOwnBounds);
    // Proves that the check above means something: were the two bounds equal, it could not tell
    // which box the record had used.
    EXPECT_NE(pxMove->m_xBounds, pxMovingBody->GetBoundingBox());
    // Per step, as the body holds it.
    EXPECT_FLOAT_EQ(pxMove->m_xVelocity.x, pxMovingBody->m_xLinearVelocity.x);
}

TEST_F(ObstacleSetTest, ADrivingVehiclePushesItselfIntoTheLivingActorsItsBoxMeetsOnceEach)
{
    Talmor_ServerVehicle_Truck::Create(uOBS_VEHICLE);
    Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(uOBS_VEHICLE);
    ASSERT_NE(pxVehicle, nullptr);
    // The truck may come without a body; the next call needs one, or it would create a body that
    // the vehicle does not own.
    if (!pxVehicle->GetPhysicsObject())
        pxVehicle->SetupPhysics();
    ObstacleBody(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1, ObstacleVehicleShape(), pxVehicle->GetPhysicsObject());
    Talmor_ServerEntity_Actor* pxAhead = ObstacleActor(uOBS_AHEAD, Kelto_Vector_3(0.0f, 0.0f, 8.0f));
    Talmor_ServerEntity_Actor* pxBehind = ObstacleActor(uOBS_BEHIND, Kelto_Vector_3(0.0f, 0.0f, -15.0f));
    Talmor_ServerEntity_Actor* pxAside = ObstacleActor(uOBS_ASIDE, Kelto_Vector_3(10.0f, 0.0f, 8.0f));
    Talmor_ServerEntity_Actor* pxDead = ObstacleActor(uOBS_DEAD, Kelto_Vector_3(1.0f, 0.0f, 12.0f));
    // Standing at x 1, z 12, this actor is inside the truck's long box, so its health is the only
    // thing that keeps the push away.
    pxDead->SetHealth(0.0f);
    // A crate in the way is no actor to tell.
    ObstacleBody(Kelto_Vector_3(-1.0f, 0.0f, 5.0f), 1)->SetOwnerGuid(7100);

    // The brain finds its truck through this GUID, and the velocity it pushes is the one set here
    // on the owner, not one read from the truck.
    m_xOwner.m_uGuid = uOBS_VEHICLE;
    m_xOwner.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 4.0f);
    Talmor_Brain_Vehicle xBrain(&m_xOwner);
    // The return type is spelled out so that a reference comes back. Plain deduction would copy
    // the list, and xPushed below would then refer to an element of a destroyed temporary.
    auto Pushed = [](Talmor_ServerEntity_Actor* pxActor) -> const Talmor_ObstacleSet::Records& {
        return pxActor->GetProjectBrain()->GetObstacleSet().GetPushedObstacles();
    };

    // Standing still: nothing is gathered or pushed.
    pxVehicle->SetMovementMode(Talmor_ServerEntity_Vehicle::MOVEMENT_MODE_STOPPED);
    pxVehicle->UpdateCollisionBox();
    xBrain.RefreshObstacles(1.0f);
    EXPECT_TRUE(xBrain.GetObstacleSet().GetNearbyObstacles().empty());
    EXPECT_TRUE(Pushed(pxAhead).empty());

    pxVehicle->SetMovementMode(Talmor_ServerEntity_Vehicle::MOVEMENT_MODE_LONG_BOX);
    // The box is not refreshed by the brain, so it is recomputed after each change of mode or
    // position.
    pxVehicle->UpdateCollisionBox();
    xBrain.RefreshObstacles(1.0f);
    // Gathering is wider than pushing: the actors behind, aside and dead are all listed here, but
    // the next loop finds nothing pushed to them.
    EXPECT_EQ(ObstacleGuids(xBrain.GetObstacleSet().GetNearbyObstacles()),
              (std::vector<u32>{uOBS_AHEAD, uOBS_BEHIND, uOBS_ASIDE, uOBS_DEAD, 7100}))
        << "its own body is never listed";
    for (Talmor_ServerEntity_Actor* px : {pxBehind, pxAside, pxDead})
        EXPECT_TRUE(Pushed(px).empty()) << px->GetGuid();
    ASSERT_EQ(Pushed(pxAhead).size(), 1u);
    const Talmor_ObstacleRecord& xPushed = Pushed(pxAhead)[0];
    EXPECT_EQ(xPushed.m_uGuid, uOBS_VEHICLE);
    EXPECT_EQ(xPushed.m_uFlags, Talmor_ObstacleRecord::FLAG_VEHICLE_MOVEMENT);
    EXPECT_EQ(xPushed.m_xVelocity, Kelto_Vector_3(0.0f, 0.0f, 4.0f));
    ExpectSameBox(xPushed.m_xBox, pxVehicle->GetCollisionBox(), "the vehicle's box reaching ahead");
    // The body ends at z 3 and the long box reaches 20 further, so 3 + 20 = 23. The living actor
    // at z 8 lies inside it; those at z -15 and x 10 do not.
    EXPECT_NEAR(xPushed.m_xBounds.MaxZ, 23.0f, 1e-4f);

    // Driven on, it pushes again: still one record, with the newer box, bounds and velocity.
    pxVehicle->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 2.0f));
    pxVehicle->UpdateCollisionBox();
    // The brain keeps a pointer to the owner, so it sees the new velocity without being built
    // again.
    m_xOwner.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 6.0f);
    xBrain.RefreshObstacles(1.0f);
    ASSERT_EQ(Pushed(pxAhead).size(), 1u);
    EXPECT_EQ(Pushed(pxAhead)[0].m_xVelocity, Kelto_Vector_3(0.0f, 0.0f, 6.0f));
    // The truck moved 2 along z and so did the far end: 23 + 2 = 25. The higher velocity does not
    // lengthen the box.
    EXPECT_NEAR(Pushed(pxAhead)[0].m_xBounds.MaxZ, 25.0f, 1e-4f);
    ExpectSameBox(Pushed(pxAhead)[0].m_xBox, pxVehicle->GetCollisionBox(), "pushed again");

    // The actor's own refresh makes the record follow the vehicle's box...
    pxVehicle->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 3.0f));
    pxVehicle->UpdateCollisionBox();
    // Only the actor refreshes here, the truck's brain does not, so the new box cannot come from
    // another push. At z 3 the far end is 23 + 3 = 26.
    pxAhead->GetProjectBrain()->RefreshObstacles(0.5f);
    ExpectSameBox(Pushed(pxAhead)[0].m_xBox, pxVehicle->GetCollisionBox(), "followed");
    EXPECT_NEAR(Pushed(pxAhead)[0].m_xBounds.MaxZ, 26.0f, 1e-4f) << "the bounds follow the box";
    EXPECT_EQ(Pushed(pxAhead)[0].m_xVelocity, Kelto_Vector_3(0.0f, 0.0f, 6.0f)) << "the velocity waits for a push";
    // ... until the vehicle is gone: then it keeps the last one.
    const Kelto_OBB xLast = pxVehicle->GetCollisionBox();
    // Marking alone does not remove the truck; ProcessDeletions does, and pxVehicle must not be
    // used after it. That is why the box was copied first.
    pxVehicle->MarkForDestruction();
    Kelto_Entity_System::ProcessDeletions();
    ASSERT_EQ(Talmor_ServerEntity_Vehicle::FindByGUID(uOBS_VEHICLE), nullptr);
    pxAhead->GetProjectBrain()->RefreshObstacles(0.5f);
    ExpectSameBox(Pushed(pxAhead)[0].m_xBox, xLast, "kept");
    // The record outlives its vehicle, and a refresh does not drop it; it goes when it is removed
    // by GUID.
    pxAhead->GetProjectBrain()->GetObstacleSet().RemovePushedObstacle(uOBS_VEHICLE);
    EXPECT_TRUE(Pushed(pxAhead).empty());
}

TEST_F(ObstacleSetTest, AVehicleWithoutABodyOrEntityRefreshesNothing)
{
    Talmor_ServerVehicle_Truck::Create(uOBS_VEHICLE);
    Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(uOBS_VEHICLE);
    pxVehicle->DestroyPhysics();
    // The mode and the actor ahead are those that led to a push in the driving test, so the
    // missing body is what leaves the list empty.
    pxVehicle->SetMovementMode(Talmor_ServerEntity_Vehicle::MOVEMENT_MODE_LONG_BOX);
    ObstacleActor(uOBS_AHEAD, Kelto_Vector_3(0.0f, 0.0f, 8.0f));
    m_xOwner.m_uGuid = uOBS_VEHICLE;
    Talmor_Brain_Vehicle xBrain(&m_xOwner);
    xBrain.RefreshObstacles(1.0f);
    EXPECT_TRUE(xBrain.GetObstacleSet().GetNearbyObstacles().empty());

    // A vehicle set without a brain has no vehicle to look up, and its refresh must cope with that
    // as the actor's set does.
    Talmor_ObstacleSet_Vehicle xUnbound;
    xUnbound.Refresh();
    EXPECT_TRUE(xUnbound.GetNearbyObstacles().empty());
}
} // namespace
