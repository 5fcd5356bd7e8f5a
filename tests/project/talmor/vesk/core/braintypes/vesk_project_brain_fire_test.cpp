/*
 * Checks how a soldier's brain picks the direction of a shot, how long it pauses between bursts
 * and when its scope glint may show. The fixture places a shooter at the origin and a target
 * entity, hands the brain a knowledge double that names the target as threat, and replaces the
 * world queried for near misses with a double the tests fill by hand. Tests then edit the brain's
 * tuning, ask for shot directions and convert each back to a point near the target. Further tests
 * use the real near-miss world, with and without physics objects. Random draws start from a fixed
 * seed, and a brain must be made after its tuning inputs such as the threat are in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_graph_store.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_serverentity_physicsobject.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
using talmor_bt_test::ActorBrain;
using talmor_bt_test::KnowledgeDouble;
// Both GUIDs get an entity in SetUp. Tests that need a GUID with no entity behind it use 6999
// instead.
const u32 uSHOOTER = 6401;
const u32 uTARGET = 6402;

// Objects and surface points near the target, and a line of fire that reaches what a test says.
class NearMissWorldDouble : public Vesk_Project_Brain::NearMissWorld
{
public:
    std::vector<Vesk_Project_Brain::NearMissObject> m_axObjects;
    std::vector<Kelto_Vector_3> m_axPoints;
    u32 m_uObjectQueries = 0;
    u32 m_uSurfaceQueries = 0;
    // The line reaches whatever it aims at: the candidate entity, or the surface at its distance.
    bool m_bLinesReach = true;
    u32 m_uLineTarget = KELTO_GUID_UNREGISTERED;
    // The box and the excluded GUID are ignored, so a test controls exactly what is offered and in
    // which order. Results are appended and the query is counted, which lets a test prove that no
    // query took place.
    void FindObjects(const Kelto_Bounding_Box&, u32, std::vector<Vesk_Project_Brain::NearMissObject>& rxOut) override
    {
        ++m_uObjectQueries;
        for (const auto& x : m_axObjects)
            rxOut.push_back(x);
    }
    // Points and normals are parallel lists, so each point must push one normal. The normal has
    // unit length (0.36 + 0.64 = 1) and leans back towards -z, where the shooter stands when the
    // target is at +z.
    void FindSurfacePoints(const Kelto_Bounding_Box&, const Kelto_Vector_3&, std::vector<Kelto_Vector_3>& rxPoints,
                           std::vector<Kelto_Vector_3>& rxNormals) override
    {
        ++m_uSurfaceQueries;
        for (const auto& x : m_axPoints)
        {
            rxPoints.push_back(x);
            rxNormals.push_back(Kelto_Vector_3(0.0f, 0.6f, -0.8f));
        }
    }
    bool CastLine(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength, u32, u32& ruHitGuid,
                  f32& rfHitDistance) override
    {
        // With lines switched off the cast reports no hit and leaves both outputs as the caller
        // had them.
        if (!m_bLinesReach)
            return false;
        const Kelto_Vector_3 xEnd = xStart + xDirection * fLength;
        // A line counts as reaching an object when its end lies within 1 cm of the object's point,
        // since 1e-4 is compared with a squared distance. Objects are tried before the surface, so
        // a line aimed at an object reports that object's GUID.
        for (const auto& x : m_axObjects)
            if ((x.m_xPoint - xEnd).MagnitudeSquared() < 1e-4f)
            {
                ruHitGuid = x.m_uGuid;
                rfHitDistance = fLength;
                return true;
            }
        ruHitGuid = KELTO_GUID_UNREGISTERED;
        // Any other line ends on bare surface: there is no entity to name, and the hit falls 0.1
        // short of the full length, as if the line had met the surface just before its end.
        rfHitDistance = fLength - 0.1f;
        return true;
    }
};

// Each test gets fresh entities and a fresh knowledge double. The double belongs to the fixture
// until MakeBrain passes it on, while the threat record stays in the fixture, so a test can change
// the threat after the brain exists.
class FireDecisionTest : public talmor_bt_test::GameNodeFixture
{
protected:
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        m_xOwner.m_uGuid = uSHOOTER;
        Talmor_ServerEntity_Actor::Create(uSHOOTER);
        Talmor_ServerEntity_Actor::Create(uTARGET);
        Shooter()->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        // The brain class keeps this pointer statically, so it outlives any single brain. TearDown
        // must clear it before the fixture's world double is destroyed.
        Vesk_Project_Brain::SetNearMissWorld(&m_xWorld);
        // A fixed seed makes the random misses and the hit counts repeat from run to run, which
        // the statistical bounds rely on.
        Kelto_Random::SetSeed(77);
        m_pxKnowledge = new KnowledgeDouble;
        m_xThreat.m_uGUID = uTARGET;
        m_pxKnowledge->m_pxThreat = &m_xThreat;
    }
    void TearDown() override
    {
        Vesk_Project_Brain::SetNearMissWorld(nullptr);
        // Still set only if no brain was made, or if a loop refilled it after its last brain.
        // Otherwise it is null and the delete does nothing.
        delete m_pxKnowledge;
        m_pxKnowledge = nullptr;
        GameNodeFixture::TearDown();
        // After the entities, whose bodies it holds.
        if (m_bPhysicsUp)
            Kelto_Physics_System::Shutdown();
    }
    // Called only by tests that need real bodies. The flag tells TearDown to shut physics down
    // again, so a test that skips this never touches the physics system.
    void StartPhysics()
    {
        Kelto_Physics_System::Initialise();
        m_bPhysicsUp = true;
    }
    bool m_bPhysicsUp = false;
    static Talmor_ServerEntity_Actor* Shooter() { return Talmor_ServerEntity_Actor::FindByGUID(uSHOOTER); }
    static Talmor_ServerEntity_Actor* Target() { return Talmor_ServerEntity_Actor::FindByGUID(uTARGET); }
    // The brain over the shooter, knowing the target as its threat.
    std::unique_ptr<ActorBrain> MakeBrain()
    {
        // The knowledge double goes to the brain and the fixture forgets it, which keeps TearDown
        // from deleting it too. A test that makes a second brain must therefore allocate a new
        // double and set its threat first.
        std::unique_ptr<ActorBrain> px(new ActorBrain(&m_xOwner, m_pxKnowledge));
        m_pxKnowledge = nullptr;
        px->Initialise();
        return px;
    }
    // Where the shooter's shots leave; they are aimed from there.
    static Kelto_Vector_3 Muzzle() { return Kelto_Vector_3(0.0f, 1.5f, 0.0f); }
    // Whether a shot direction points at the target's aim point.
    static bool Hits(const Kelto_Vector_3& xDirection)
    {
        // Compares unit vectors by their dot product. A limit of 0.99999 allows about 0.26
        // degrees, which is roughly 4.5 cm at 10 m and 18 cm at 40 m, so a miss has to be wider
        // than that to be counted as one.
        const Kelto_Vector_3 xEyes = Muzzle();
        Kelto_Vector_3 xAim;
        Target()->GetTargetPoint(xAim);
        Kelto_Vector_3 xTo = xAim - xEyes;
        xTo.Normalise();
        return xTo.Dot(xDirection) > 0.99999f;
    }
    // Where a shot direction crosses the target's distance.
    static Kelto_Vector_3 PointOf(const Kelto_Vector_3& xDirection)
    {
        const Kelto_Vector_3 xEyes = Muzzle();
        Kelto_Vector_3 xAim;
        Target()->GetTargetPoint(xAim);
        // The shot is followed for the distance from muzzle to aim point, so the result lies on a
        // sphere round the muzzle. For the small angles used here that is practically the plane of
        // the target.
        return xEyes + xDirection * (xAim - xEyes).Magnitude();
    }
    NearMissWorldDouble m_xWorld;
    KnowledgeDouble* m_pxKnowledge = nullptr;
    Vesk_Knowledge m_xThreat;
};

TEST_F(FireDecisionTest, InitialMissesMissFarTargetsUntilUsedAndANearTargetClearsThem)
{
    struct Case
    {
        f32 fDistance;
        std::vector<bool> abHits;
    };
    // A sure hit once no initial miss is left.
    const Case axCases[] = {{40.0f, {false, false, false, true}}, {25.0f, {true, true, true, true}}};
    for (const Case& c : axCases)
    {
        // At 40 m the three initial misses must be spent before a shot hits. At 25 m the target is
        // close enough for the brain to drop them at once, so even the first shot hits.
        Target()->SetPosition(Kelto_Vector_3(0.0f, 0.0f, c.fDistance));
        std::unique_ptr<ActorBrain> pxBrain = MakeBrain();
        // A factor of 100 makes the hit certain, so any miss seen here comes from the initial
        // misses and not from chance.
        pxBrain->EditSniperTuning().m_fHitChanceFactor = 100.0f;
        ASSERT_EQ(pxBrain->GetSniperTuning().m_uInitialMisses, 3u);
        for (size_t i = 0; i < c.abHits.size(); ++i)
        {
            Kelto_Vector_3 xDirection;
            pxBrain->GetShotDirection(Muzzle(), xDirection);
            EXPECT_EQ(Hits(xDirection), c.abHits[i]) << c.fDistance << " m, shot " << i;
            // Asking for a direction does not spend a miss at long range; this call does. It runs
            // four times for three misses, so the last call also shows that the count stops at
            // zero.
            pxBrain->UseInitialMiss();
        }
        EXPECT_EQ(pxBrain->GetSniperTuning().m_uInitialMisses, 0u);
        // MakeBrain gave the previous double away, so the next round needs its own. The one left
        // after the final round is deleted by TearDown.
        m_pxKnowledge = new KnowledgeDouble;
        m_pxKnowledge->m_pxThreat = &m_xThreat;
    }
}

TEST_F(FireDecisionTest, TheHitChanceScalesWithTheFactor)
{
    // At 10 m the initial misses are dropped by the first shot, leaving the chance alone to
    // decide.
    Target()->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    struct Case
    {
        f32 fFactor;
        u32 uMinHits;
        u32 uMaxHits;
    };
    // 2000 shots: the constructor's 50 hits about half, a blueprint's 0.5 about one in two hundred.
    const Case axCases[] = {{50.0f, 900, 1100}, {0.5f, 0, 30}};
    for (const Case& c : axCases)
    {
        std::unique_ptr<ActorBrain> pxBrain = MakeBrain();
        pxBrain->EditSniperTuning().m_fHitChanceFactor = c.fFactor;
        // A cooldown that never runs out and a surface chance of zero rule out both kinds of near
        // miss, so each shot is either a true hit or a random miss.
        pxBrain->EditSniperTuning().m_fNearMissCooldownLeft = 1e30f;
        pxBrain->EditSniperTuning().m_fSurfaceNearMissChance = 0.0f;
        u32 uHits = 0;
        for (int i = 0; i < 2000; ++i)
        {
            Kelto_Vector_3 xDirection;
            pxBrain->GetShotDirection(Muzzle(), xDirection);
            uHits += Hits(xDirection) ? 1 : 0;
        }
        // The factor acts as a percentage. 50 gives about 1000 hits in 2000 with a spread of about
        // 22, so 900 to 1100 is wide; 0.5 gives about 10, well under the limit of 30.
        EXPECT_GE(uHits, c.uMinHits) << c.fFactor;
        EXPECT_LE(uHits, c.uMaxHits) << c.fFactor;
        m_pxKnowledge = new KnowledgeDouble;
        m_pxKnowledge->m_pxThreat = &m_xThreat;
    }
}

TEST_F(FireDecisionTest, NearMissesTakeAtMostSixObjectsAndTenPointsAndTheObjectWaitsForItsCooldown)
{
    Target()->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 40.0f));
    Kelto_Vector_3 xAim;
    Target()->GetTargetPoint(xAim);
    // Objects are set out sideways at 0.1 to 0.8 and points upwards at 0.05 to 0.6. The two
    // directions tell which kind of near miss a shot took, and the offset tells which entry.
    for (u32 u = 0; u < 8; ++u)
        m_xWorld.m_axObjects.push_back({7000 + u, xAim + Kelto_Vector_3(0.1f * static_cast<f32>(u + 1), 0.0f, 0.0f), false});
    for (u32 u = 0; u < 12; ++u)
        m_xWorld.m_axPoints.push_back(xAim + Kelto_Vector_3(0.0f, 0.05f * static_cast<f32>(u + 1), 0.0f));
    std::unique_ptr<ActorBrain> pxBrain = MakeBrain();
    // The reference reads and writes the brain's own tuning, so changes the brain makes while
    // shooting show up here. The initial misses are never spent in this test, so at 40 m every
    // shot is a miss.
    Vesk_Project_Brain::SniperTuning& rxTuning = pxBrain->EditSniperTuning();
    rxTuning.m_fObjectNearMissChance = 100.0f;
    rxTuning.m_fSurfaceNearMissChance = 100.0f;
    // Objects: the first six only; each sets the cooldown, which holds the next object back.
    for (int i = 0; i < 40; ++i)
    {
        // Without this reset the first object taken would block objects for all later shots, and
        // only one entry would be sampled.
        rxTuning.m_fNearMissCooldownLeft = 0.0f;
        Kelto_Vector_3 xDirection;
        pxBrain->GetShotDirection(Muzzle(), xDirection);
        const Kelto_Vector_3 xAt = PointOf(xDirection);
        const f32 fOffset = xAt.x - xAim.x;
        // The sixth object is at 0.6 and the seventh at 0.7, so 0.65 separates the last one
        // allowed from the first one refused.
        EXPECT_LT(fOffset, 0.65f) << "the seventh and eighth are never taken";
        EXPECT_GT(fOffset, 0.05f);
        EXPECT_EQ(rxTuning.m_fNearMissCooldown, 20.0f);
        EXPECT_EQ(rxTuning.m_fNearMissCooldownLeft, rxTuning.m_fNearMissCooldown);
    }
    // The last shot above left the cooldown at its full 20 and nothing in this test runs it down.
    // From here on objects are barred and the surface is asked instead.
    const u32 uObjectQueries = m_xWorld.m_uObjectQueries;
    const u32 uSurfaceQueries = m_xWorld.m_uSurfaceQueries;
    for (int i = 0; i < 40; ++i)
    {
        Kelto_Vector_3 xDirection;
        pxBrain->GetShotDirection(Muzzle(), xDirection);
        const Kelto_Vector_3 xAt = PointOf(xDirection);
        // The tenth point is at 0.5 and the eleventh at 0.55, so the limit falls between them. The
        // height above zero shows that a surface point was taken, since objects and random misses
        // do not lie above the aim point.
        EXPECT_LT(xAt.y - xAim.y, 0.525f) << "the eleventh and twelfth points are never taken";
        EXPECT_GT(xAt.y - xAim.y, 0.0f);
    }
    EXPECT_EQ(m_xWorld.m_uObjectQueries, uObjectQueries) << "no object while the cooldown runs";
    // Exactly one surface query for each of the 40 shots.
    EXPECT_EQ(m_xWorld.m_uSurfaceQueries, uSurfaceQueries + 40);
    // Neither: the random miss, on the lower half of a circle round the target.
    m_xWorld.m_axPoints.clear();
    for (int i = 0; i < 20; ++i)
    {
        Kelto_Vector_3 xDirection;
        pxBrain->GetShotDirection(Muzzle(), xDirection);
        const Kelto_Vector_3 xAt = PointOf(xDirection);
        EXPECT_LE(xAt.y, xAim.y + 1e-3f);
        // Staying on the lower half is not enough: the miss must also clear the tolerance of Hits,
        // about 18 cm at this range.
        EXPECT_FALSE(Hits(xDirection));
    }
}

// A random miss at a target of kind 1 falls 0.8 below its aim point and at most 0.4 to either side.
TEST_F(FireDecisionTest, ARandomMissAtAKindOneTargetFallsLowAndClose)
{
    Target()->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 40.0f));
    Target()->SetActorKind(1);
    Kelto_Vector_3 xAim;
    Target()->GetTargetPoint(xAim);
    std::unique_ptr<ActorBrain> pxBrain = MakeBrain();
    // No initial miss is spent and the near-miss world is empty, so each of these shots falls
    // through to the random miss.
    for (int i = 0; i < 20; ++i)
    {
        Kelto_Vector_3 xDirection;
        pxBrain->GetShotDirection(Muzzle(), xDirection);
        // The point itself, where the shot's line reaches its depth.
        const Kelto_Vector_3 xTo = xDirection * ((xAim.z - 0.4f - Muzzle().z) / xDirection.z);
        // The miss point lies 0.4 in front of the aim point, so the direction was scaled until its
        // z reached that depth. Measuring at the full distance instead would shift the result
        // slightly. The limits of 0.7 and 0.45 leave a little slack round 0.8 and 0.4.
        const Kelto_Vector_3 xNear = Muzzle() + xTo;
        EXPECT_LT(xNear.y, xAim.y - 0.7f);
        EXPECT_LE(std::fabs(xNear.x - xAim.x), 0.45f);
        EXPECT_FALSE(Hits(xDirection));
    }
}

TEST_F(FireDecisionTest, AStaticUndamageableNearMissObjectIsReportedOnce)
{
    Target()->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 40.0f));
    Kelto_Vector_3 xAim;
    Target()->GetTargetPoint(xAim);
    // The last value marks the object as static and not damageable, which makes the brain pass
    // over it even though the chance of taking an object is 100.
    m_xWorld.m_axObjects.push_back({7100, xAim + Kelto_Vector_3(0.5f, 0.0f, 0.0f), true});
    std::unique_ptr<ActorBrain> pxBrain = MakeBrain();
    pxBrain->EditSniperTuning().m_fObjectNearMissChance = 100.0f;
    // Must exist before the shots, so that the report raised while the brain considers the object
    // is caught and counted.
    Kelto_TestAssertCapture xReports;
    for (int i = 0; i < 5; ++i)
    {
        Kelto_Vector_3 xDirection;
        pxBrain->GetShotDirection(Muzzle(), xDirection);
        EXPECT_GT((PointOf(xDirection) - (xAim + Kelto_Vector_3(0.5f, 0.0f, 0.0f))).Magnitude(), 1e-3f) << "skipped";
    }
    // Five shots meet the same object but only one report is expected, so the brain has to
    // remember that it has already complained.
    EXPECT_EQ(xReports.Count("Physics Object 7100 flagged as Use For Near Miss, but static and not damageable"), 1u);
}

TEST_F(FireDecisionTest, AShotIsAimedFromTheMuzzleItLeavesNotFromTheEyes)
{
    Target()->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    std::unique_ptr<ActorBrain> pxBrain = MakeBrain();
    pxBrain->EditSniperTuning().m_uInitialMisses = 0;
    pxBrain->EditSniperTuning().m_fHitChanceFactor = 100.0f;
    Kelto_Vector_3 xAim;
    Target()->GetTargetPoint(xAim);
    // A muzzle at the hip, half a metre ahead: aimed from the eyes, its ray would pass under the chest.
    const Kelto_Vector_3 xMuzzle(0.2f, -0.9f, 0.5f);
    Kelto_Vector_3 xDirection;
    pxBrain->GetShotDirection(xMuzzle, xDirection);
    // Follows the shot from the same muzzle for the exact distance to the aim point. Ending within
    // 1 mm of it proves that the direction was worked out from the start passed in.
    const Kelto_Vector_3 xAt = xMuzzle + xDirection * (xAim - xMuzzle).Magnitude();
    EXPECT_LT((xAt - xAim).Magnitude(), 1e-3f);
}

// The aim a soldier's record gives is the one its shots go along, whichever way its body faces:
// each shot sets it, and the facing takes it back only half a second after the last shot.
TEST_F(FireDecisionTest, TheOwnersAimIsItsShotsUntilAMomentAfterTheLast)
{
    Target()->SetPosition(Kelto_Vector_3(10.0f, 0.0f, 0.0f));
    std::unique_ptr<ActorBrain> pxBrain = MakeBrain();
    pxBrain->EditSniperTuning().m_uInitialMisses = 0;
    pxBrain->EditSniperTuning().m_fHitChanceFactor = 100.0f;
    const Kelto_Vector_3 xFacing(0.0f, 0.0f, 1.0f);
    // The target is at +x while the body is told to face +z, so the two possible aims are at right
    // angles and cannot be confused. With no shot fired yet, one update is enough for the aim to
    // follow the facing.
    pxBrain->FaceDirection(xFacing, Vesk_Brain_FacingRequest(0, 0));
    pxBrain->UpdateFacing(0.1f);
    EXPECT_GT(Shooter()->GetAimDirection().Dot(xFacing), 0.999f);
    Kelto_Vector_3 xDirection;
    pxBrain->GetShotDirection(Muzzle(), xDirection);
    ASSERT_TRUE(Hits(xDirection));
    EXPECT_GT(Shooter()->GetAimDirection().Dot(xDirection), 0.999f) << "the shot's aim, 90 degrees off the facing";
    // Four steps of 0.1 make 0.4 seconds since the shot, still inside the half second, so the
    // shot's aim holds.
    for (int i = 0; i < 4; ++i)
        pxBrain->UpdateFacing(0.1f);
    EXPECT_GT(Shooter()->GetAimDirection().Dot(xDirection), 0.999f) << "held while the burst goes on";
    // Two more steps bring the total to 0.6 seconds. Passing the limit clearly keeps the check
    // from depending on how 0.1 adds up to 0.5 in floating point.
    for (int i = 0; i < 2; ++i)
        pxBrain->UpdateFacing(0.1f);
    EXPECT_GT(Shooter()->GetAimDirection().Dot(xFacing), 0.999f) << "the facing again once the shots are over";
}

// A soldier whose skin gives no muzzle shoots from its eyes, the point its brain would aim from,
// so that the shot's start and direction agree.
TEST_F(FireDecisionTest, WithoutAMuzzleTheShotLeavesFromTheEyesTheBrainAimsFrom)
{
    Shooter()->SetPosition(Kelto_Vector_3(1.0f, 0.0f, 2.0f));
    Target()->SetPosition(Kelto_Vector_3(1.0f, 0.0f, 12.0f));
    // Get still returns a world after Set has been given null, so the lookups below run on the one
    // used when nothing else is installed.
    Talmor_RangedWeapon_ShotWorld::Set(nullptr);
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    Kelto_Vector_3 xStart;
    Kelto_Matrix_3x3 xOrientation;
    // Starts at 1 so that the check for 0 shows the failed lookup wrote the value.
    u32 uSkin = 1;
    EXPECT_FALSE(rxWorld.GetOwnerMarkerTransform(uSHOOTER, 0x0001A7D2, xStart, xOrientation, uSkin)) << "no skin";
    EXPECT_EQ(uSkin, 0u);
    ASSERT_TRUE(rxWorld.GetOwnerFallbackMuzzle(uSHOOTER, 0, xStart, xOrientation));
    Kelto_Vector_3 xEyes;
    Shooter()->GetEyesPoint(xEyes, false);
    EXPECT_LT((xStart - xEyes).Magnitude(), 1e-6f);
    // An unknown owner has no eyes to shoot from, so even the fallback fails and the caller must
    // be ready for that.
    EXPECT_FALSE(rxWorld.GetOwnerFallbackMuzzle(6999, 0, xStart, xOrientation)) << "nobody of that GUID";

    std::unique_ptr<ActorBrain> pxBrain = MakeBrain();
    pxBrain->EditSniperTuning().m_uInitialMisses = 0;
    pxBrain->EditSniperTuning().m_fHitChanceFactor = 100.0f;
    Kelto_Vector_3 xStartAgain;
    // Fetched again into its own variable, so the shot's start does not depend on what the failed
    // lookup above did with its outputs.
    rxWorld.GetOwnerFallbackMuzzle(uSHOOTER, 0, xStartAgain, xOrientation);
    Kelto_Vector_3 xDirection;
    pxBrain->GetShotDirection(xStartAgain, xDirection);
    Kelto_Vector_3 xAim;
    Target()->GetTargetPoint(xAim);
    EXPECT_LT((xStartAgain + xDirection * (xAim - xStartAgain).Magnitude() - xAim).Magnitude(), 1e-3f);
}

TEST_F(FireDecisionTest, WithoutAThreatOrAPositionedEntityTheShotFollowsTheFacing)
{
    m_xThreat.m_uGUID = KELTO_GUID_UNREGISTERED;
    Kelto_Matrix_3x3 xTurned;
    // The body is turned to +x, away from its starting +z, so following the facing cannot be
    // mistaken for a fixed default direction.
    Kelto_Matrix_3x3::FromDirection(xTurned, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    Shooter()->SetOrientation(xTurned);
    std::unique_ptr<ActorBrain> pxBrain = MakeBrain();
    for (u32 uThreat : {static_cast<u32>(KELTO_GUID_UNREGISTERED), 6999u})
    {
        // The brain reaches this record through its knowledge double, so one brain serves both
        // cases: no threat at all, and a threat whose GUID has no entity. Neither gives a point to
        // aim at.
        m_xThreat.m_uGUID = uThreat;
        Kelto_Vector_3 xDirection;
        pxBrain->GetShotDirection(Muzzle(), xDirection);
        // Column 2 of the orientation is the body's forward axis.
        EXPECT_GT(xDirection.Dot(Shooter()->GetOrientation().GetColumn2()), 0.9999f) << uThreat;
    }
}

TEST_F(FireDecisionTest, CountsBurstPausesAndTheGlintGate)
{
    std::unique_ptr<ActorBrain> pxBrain = MakeBrain();
    f32 fMin = 0.0f, fMax = 0.0f;
    // With no pause curve set, the plain minimum and maximum of 1 and 2 come back whatever the
    // distance.
    pxBrain->GetBurstPause(fMin, fMax, 50.0f);
    EXPECT_EQ(fMin, 1.0f);
    EXPECT_EQ(fMax, 2.0f);
    // Turrets have their own minimum, so this edit must show in the turret pause.
    pxBrain->EditBurstFireTuning().m_fTurretMinPause = 0.25f;
    pxBrain->GetTurretBurstPause(fMin, fMax, 50.0f);
    EXPECT_EQ(fMin, 0.25f);
    // The count is drawn at random from 3 to 5, both included; fifty draws give an out-of-range
    // value a good chance to appear.
    for (int i = 0; i < 50; ++i)
    {
        pxBrain->DrawSniperShotCount();
        EXPECT_GE(pxBrain->GetSniperTuning().m_uShotCount, 3u);
        EXPECT_LE(pxBrain->GetSniperTuning().m_uShotCount, 5u);
    }
    pxBrain->EditSniperTuning().m_uShotCount = 1;
    pxBrain->UseSniperShot();
    // The second use starts from zero. The count is unsigned, so it has to stop there and not wrap
    // to a huge number.
    pxBrain->UseSniperShot();
    EXPECT_EQ(pxBrain->GetSniperTuning().m_uShotCount, 0u);
    EXPECT_FALSE(pxBrain->HasForcedTarget());
    pxBrain->SetForcedTarget(Kelto_Any_Object(uTARGET, 0x8001));
    EXPECT_TRUE(pxBrain->IsForcedTargetAnActor());
    // A forced target may be something other than an actor, so having one and having an actor are
    // separate questions.
    pxBrain->SetForcedTarget(Kelto_Any_Object(6999, 0));
    EXPECT_TRUE(pxBrain->HasForcedTarget());
    EXPECT_FALSE(pxBrain->IsForcedTargetAnActor());

    // No player is looking away; a running timer or the glint switched off give none.
    pxBrain->EditSniperTuning().m_fGlintTimer = 0.0f;
    EXPECT_TRUE(pxBrain->CanShowScopeGlint());
    EXPECT_FALSE(Shooter()->IsShowingScopeGlint());
    // Showing the glint raises the shooter's flag and restarts the timer at the full interval, and
    // that running timer is what refuses the next glint.
    pxBrain->ShowScopeGlint();
    EXPECT_EQ(pxBrain->GetSniperTuning().m_fGlintTimer, pxBrain->GetSniperTuning().m_fGlintInterval);
    EXPECT_TRUE(Shooter()->IsShowingScopeGlint()) << "the shooter's glint flag";
    EXPECT_FALSE(pxBrain->CanShowScopeGlint());
    // The timer is put back to expired, so that only the console switch can be the cause of the
    // refusal below. The console items must be registered before the line can run.
    pxBrain->EditSniperTuning().m_fGlintTimer = -1.0f;
    Talmor_Settings::RegisterConsoleItems();
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Talmor.ScopeGlint.Enabled 0", nullptr, nullptr);
    EXPECT_FALSE(pxBrain->CanShowScopeGlint());
    // The setting is shared by the whole process, so it is switched back on for the tests that
    // follow.
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Talmor.ScopeGlint.Enabled 1", nullptr, nullptr);
}
} // namespace

namespace
{
TEST_F(FireDecisionTest, BurstPausesFollowTheirCurveAtTheDistancesFractionOfTheRange)
{
    // A two-value curve of the "Actor" blueprints: (0.5, 1.0) at no distance to (2.5, 4.0) at the range.
    Kelto_Blueprint_Type* pxActorType = Kelto_Blueprint_System::CreateType(Kelto_GetHashID("Actor"), 8);
    ASSERT_NE(pxActorType, nullptr);
    const u32 uCurve = 0x6A110C01;
    const u32 uTurretCurve = 0x6A110C02;
    // The same curve is stored under both hashes, so any difference between soldier and turret
    // pauses comes from their ranges alone.
    for (u32 uHash : {uCurve, uTurretCurve})
    {
        Kelto_GraphStoreNode_Vector2* pxNode = new Kelto_GraphStoreNode_Vector2;
        pxNode->GetGraph().SetLinear(11, Kelto_Vector_2(0.5f, 1.0f), Kelto_Vector_2(2.5f, 4.0f), 0.0f, 1.0f);
        ASSERT_TRUE(pxActorType->GetGraphStore()->AddGraph(pxNode, uHash));
    }
    std::unique_ptr<ActorBrain> pxBrain = MakeBrain();
    Vesk_Project_Brain::BurstFireTuning& rxTuning = pxBrain->EditBurstFireTuning();
    rxTuning.m_uPauseCurve = uCurve;
    rxTuning.m_fMaxDistance = 60.0f;
    rxTuning.m_uTurretPauseCurve = uTurretCurve;
    rxTuning.m_fTurretMaxDistance = 20.0f;
    struct Case
    {
        f32 fDistance;
        f32 fMinimum;
        f32 fMaximum;
        f32 fTurretMinimum;
        f32 fTurretMaximum;
    };
    // No distance, half the soldier's range (one and a half turret ranges), and beyond both.
    const Case axCases[] = {{0.0f, 0.5f, 1.0f, 0.5f, 1.0f},
                            {30.0f, 1.5f, 2.5f, 2.5f, 4.0f},
                            {10.0f, 5.0f / 6.0f, 1.5f, 1.5f, 2.5f},
                            {500.0f, 2.5f, 4.0f, 2.5f, 4.0f}};
    // The distance is divided by the range and held at 1. At 10 m a soldier is at 10/60, giving
    // 0.5 + 2/6 = 0.833 and 1 + 3/6 = 1.5, while a turret is at 10/20, giving 1.5 and 2.5. At 30 m
    // the turret's 1.5 is cut to 1, which gives the curve's end of 2.5 and 4.
    for (const Case& c : axCases)
    {
        // Negative starting values cannot pass for a pause, so an output that is never written
        // fails the check.
        f32 fMin = -1.0f, fMax = -1.0f;
        pxBrain->GetBurstPause(fMin, fMax, c.fDistance);
        EXPECT_NEAR(fMin, c.fMinimum, 1e-4f) << c.fDistance;
        EXPECT_NEAR(fMax, c.fMaximum, 1e-4f) << c.fDistance;
        pxBrain->GetTurretBurstPause(fMin, fMax, c.fDistance);
        EXPECT_NEAR(fMin, c.fTurretMinimum, 1e-4f) << c.fDistance;
        EXPECT_NEAR(fMax, c.fTurretMaximum, 1e-4f) << c.fDistance;
    }
    // A curve the blueprints do not hold leaves the plain pauses.
    rxTuning.m_uPauseCurve = 0x6A110C03;
    f32 fMin = -1.0f, fMax = -1.0f;
    {
        // Catches whatever the failed curve lookup may report; only the returned pauses are
        // checked.
        Kelto_TestAssertCapture xReports;
        pxBrain->GetBurstPause(fMin, fMax, 30.0f);
    }
    EXPECT_EQ(fMin, rxTuning.m_fMinPause);
    EXPECT_EQ(fMax, rxTuning.m_fMaxPause);
}

TEST_F(FireDecisionTest, OnePlayerLookingAwayOrOutsideTheConeGivesNoGlint)
{
    // Two players 30 m ahead of the sniper (who faces +z), each looking back at it.
    const u32 auPlayerActors[2] = {6411, 6412};
    // Seen from the sniper the second player stands about 7.6 degrees off centre (4 across, 30
    // ahead), so both begin inside the cone.
    const Kelto_Vector_3 axAt[2] = {Kelto_Vector_3(0.0f, 0.0f, 30.0f), Kelto_Vector_3(4.0f, 0.0f, 30.0f)};
    for (u32 u = 0; u < 2; ++u)
    {
        Talmor_ServerEntity_Actor::Create(auPlayerActors[u]);
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(auPlayerActors[u]);
        ASSERT_NE(pxActor, nullptr);
        pxActor->SetPosition(axAt[u]);
        Kelto_Matrix_3x3 xBack;
        // The direction to the origin is divided by its length, since the orientation is built
        // from a unit vector.
        Kelto_Matrix_3x3::FromDirection(xBack, (Kelto_Vector_3(0.0f, 0.0f, 0.0f) - axAt[u]) * (1.0f / axAt[u].Magnitude()));
        pxActor->SetOrientation(xBack);
        Talmor_ServerEntity_PlayerInfo* pxInfo =
            Talmor_ServerEntity_PlayerInfo::Create(1001 + u, *Talmor_PlayerInfo_Stats::FindOrCreate(1001 + u), false);
        ASSERT_NE(pxInfo, nullptr);
        pxInfo->SetPlayerSlot(static_cast<s32>(u));
        // The link between player and actor is made from both ends: the player info names its
        // puppet, and the actor is then told which player it belongs to.
        pxInfo->ChangePuppetGuid(auPlayerActors[u]);
        pxActor->BecomePlayer(1001 + u);
    }
    std::unique_ptr<ActorBrain> pxBrain = MakeBrain();
    pxBrain->EditSniperTuning().m_fGlintTimer = -1.0f;
    // The glint must be allowed first; otherwise the refusals below could have another cause.
    ASSERT_TRUE(pxBrain->CanShowScopeGlint()) << "both players look at the sniper inside its cone";
    // The second player turns its back.
    Talmor_ServerEntity_Actor* pxSecond = Talmor_ServerEntity_Actor::FindByGUID(auPlayerActors[1]);
    const Kelto_Matrix_3x3 xLooking = pxSecond->GetOrientation();
    Kelto_Matrix_3x3 xAway;
    Kelto_Matrix_3x3::FromDirection(xAway, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    pxSecond->SetOrientation(xAway);
    EXPECT_FALSE(pxBrain->CanShowScopeGlint()) << "a player looking away";
    // Looking at the sniper again, but standing well outside its 20 degree cone.
    pxSecond->SetOrientation(xLooking);
    // With the old orientation restored the glint is allowed again, which shows that the refusal
    // came from the turn alone and gives the next case a sound start.
    ASSERT_TRUE(pxBrain->CanShowScopeGlint());
    // About 72 degrees off the sniper's forward axis. The player is turned to face the sniper from
    // there, so its position is the only thing that can refuse the glint.
    const Kelto_Vector_3 xAside(30.0f, 0.0f, 10.0f);
    pxSecond->SetPosition(xAside);
    Kelto_Matrix_3x3 xBackFromAside;
    Kelto_Matrix_3x3::FromDirection(xBackFromAside, xAside * (-1.0f / xAside.Magnitude()));
    pxSecond->SetOrientation(xBackFromAside);
    EXPECT_FALSE(pxBrain->CanShowScopeGlint()) << "a player outside the sniper's cone";
}

TEST_F(FireDecisionTest, TheServersNearMissWorldFindsNothingInALevelWithoutStaticWorld)
{
    // The base class itself is used here, not the double, with physics left unstarted. Both
    // queries must cope with that and return empty lists.
    Vesk_Project_Brain::NearMissWorld xServer;
    const Kelto_Bounding_Box xBox(-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f);
    std::vector<Vesk_Project_Brain::NearMissObject> axObjects;
    std::vector<Kelto_Vector_3> axPoints, axNormals;
    xServer.FindObjects(xBox, uSHOOTER, axObjects);
    xServer.FindSurfacePoints(xBox, Kelto_Vector_3(0.0f, 0.0f, 0.0f), axPoints, axNormals);
    EXPECT_TRUE(axObjects.empty());
    EXPECT_TRUE(axPoints.empty());
    EXPECT_EQ(axPoints.size(), axNormals.size());
}

namespace
{
// A crate of the physics type at the point, its near-miss flag and damageability as given.
Talmor_ServerEntity_PhysicsObject* NearMissCrate(u32 uGuid, s32 iPhysicsType, bool bNearMiss, bool bDestructible,
                                                 const Kelto_Vector_3& xAt)
{
    // A first entity, with a GUID 100 higher, exists only to write its state into a stream. The
    // real crate then loads that stream, so its near-miss flag arrives by the same route as saved
    // data.
    auto* pxShape = dynamic_cast<Talmor_ServerEntity_PhysicsObject*>(Talmor_ServerEntity_PhysicsObject::Create(uGuid + 100));
    pxShape->SetPhysicsType(iPhysicsType, false);
    Kelto_Chunk_Memory_Stream xStream(1024, true);
    xStream << Talmor_ServerEntity_PhysicsObject::uCHUNK_VERSION;
    // The calls name the base classes so that only their parts are written. The object's own flags
    // are then added by hand, in the order the reader takes them, which is how the near-miss value
    // can be chosen.
    pxShape->Kelto_ServerEntity_PhysicsObject::WriteToChunkStream(xStream);
    pxShape->Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
    // Ignore for moves, for cover, destroy when dead, use for near miss, ignore for prone.
    xStream << false << false << true << bNearMiss << true;
    pxShape->PreDestructionShutdown();
    delete pxShape;
    auto* pxCrate = dynamic_cast<Talmor_ServerEntity_PhysicsObject*>(Talmor_ServerEntity_PhysicsObject::Create(uGuid));
    // Reads straight from the buffer just written, up to the write position, so the first stream
    // must live until the load is done.
    Kelto_Chunk_Memory_Stream xIn(xStream.GetPosition(), static_cast<const void*>(xStream.GetBuffer()));
    pxCrate->ReadFromChunkStream(xIn);
    pxCrate->SetDestructible(bDestructible);
    pxCrate->SetActive(true);
    pxCrate->SetPosition(xAt);
    return pxCrate;
}
} // namespace

TEST_F(FireDecisionTest, TheServersNearMissWorldOffersFlaggedPhysicsObjectsWhoseBodiesMeetTheBox)
{
    // Must come before the crates are made, because each needs a body in the physics system.
    StartPhysics();
    struct Crate
    {
        const char* szName;
        u32 uGuid;
        s32 iPhysicsType;
        bool bNearMiss;
        bool bDestructible;
        Kelto_Vector_3 xAt;
        bool bOffered;
        bool bStaticUndamageable;
    } axCrates[] = {
        {"a flagged crate that moves", 6501, KELTO_PHYSICS_OBJECT_DYNAMIC, true, false, Kelto_Vector_3(1.0f, 0.0f, 20.0f), true, false},
        {"a flagged static crate that breaks", 6502, KELTO_PHYSICS_OBJECT_STATIC, true, true, Kelto_Vector_3(-1.0f, 0.0f, 20.0f), true, false},
        {"a flagged static crate that does not", 6503, KELTO_PHYSICS_OBJECT_STATIC, true, false, Kelto_Vector_3(0.0f, 1.0f, 21.0f), true, true},
        {"an unflagged crate", 6504, KELTO_PHYSICS_OBJECT_DYNAMIC, false, true, Kelto_Vector_3(0.0f, 0.0f, 19.0f), false, false},
        {"a flagged crate outside the box", 6505, KELTO_PHYSICS_OBJECT_DYNAMIC, true, true, Kelto_Vector_3(0.0f, 0.0f, 40.0f), false, false},
    };
    std::vector<Talmor_ServerEntity_PhysicsObject*> apxCrates;
    for (const Crate& x : axCrates)
    {
        apxCrates.push_back(NearMissCrate(x.uGuid, x.iPhysicsType, x.bNearMiss, x.bDestructible, x.xAt));
        // The query works on bodies, so a crate without one would be absent from the results for
        // the wrong reason.
        ASSERT_NE(apxCrates.back()->GetPhysicsObject(), nullptr) << x.szName;
    }
    Vesk_Project_Brain::NearMissWorld xServer;
    // Spans 17 to 23 in depth. The first four crates, at 19 to 21, are inside, so only the missing
    // flag can exclude the unflagged one; the last, at 40, is far outside.
    const Kelto_Bounding_Box xBox(-3.0f, 3.0f, -3.0f, 3.0f, 17.0f, 23.0f);
    std::vector<Vesk_Project_Brain::NearMissObject> axObjects;
    xServer.FindObjects(xBox, uSHOOTER, axObjects);
    for (u32 u = 0; u < apxCrates.size(); ++u)
    {
        const Crate& x = axCrates[u];
        const Vesk_Project_Brain::NearMissObject* pxFound = nullptr;
        // Looked up by GUID, so the order in which the world returns objects does not matter.
        for (const auto& xObject : axObjects)
            if (xObject.m_uGuid == x.uGuid)
                pxFound = &xObject;
        EXPECT_EQ(pxFound != nullptr, x.bOffered) << x.szName;
        if (!pxFound)
            continue;
        // The static crate that cannot break is still offered, only marked. Passing over it and
        // reporting it is the brain's task.
        EXPECT_EQ(pxFound->m_bStaticUndamageable, x.bStaticUndamageable) << x.szName;
        EXPECT_EQ(pxFound->m_xPoint, apxCrates[u]->GetNearMissPoint()) << x.szName;
        EXPECT_LT((pxFound->m_xPoint - x.xAt).Magnitude(), 1.0f) << x.szName << ": the middle of its body";
    }
    // The crates go before TearDown shuts physics down, since they hold bodies in it.
    for (Talmor_ServerEntity_PhysicsObject* px : apxCrates)
    {
        px->PreDestructionShutdown();
        delete px;
    }
}
} // namespace
