/*
 * Drives rigid bodies against small hand-made environment scenes and checks the contacts, reports
 * and position corrections that come out. Most tests load a scene, place a body, set where its
 * vertices were before the step where that matters, and call DetectEnvironmentContacts, which
 * leaves its clusters in a list on the body. Others hand contacts straight to
 * AddEnvironmentContact and need no scene. ResolvePenetration works on clusters the body already
 * has, so contacts must come first. The last test goes through Integrate, where a sweep can stop a
 * body before it reaches a polygon.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_collisionreport.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"

namespace
{
// Vertices 0-3: a 20 m floor at y = 0. 4-7: a ledge at y = 0 ending at x = 0
// whose edge along z collides on its own. 8-10: a triangle with two corners at
// one place and that edge marked.
std::vector<Kelto_Vector_3> SceneVerticesPhysicsEnvcontact()
{
    // The floor and the ledge lie at the same height, so a test loads one or the other. Polygons
    // pick their vertices by index, and the vertices they don't name play no part.
    return {{-10.0f, 0.0f, -10.0f}, {-10.0f, 0.0f, 10.0f}, {10.0f, 0.0f, 10.0f}, {10.0f, 0.0f, -10.0f},
            {-5.0f, 0.0f, -5.0f},   {-5.0f, 0.0f, 5.0f},   {0.0f, 0.0f, 5.0f},   {0.0f, 0.0f, -5.0f},
            {20.0f, 0.0f, 0.0f},    {20.0f, 0.0f, 0.0f},   {21.0f, 0.0f, 1.0f}};
}

class KeltoPhysicsEnvironmentContact : public KeltoPhysicsSceneTest
{
protected:
    // The scenes stand on +y, so gravity points the other way here.
    void SetUp() override
    {
        KeltoPhysicsSceneTest::SetUp();
        Kelto_Physics_System::SetGravityDirection(Kelto_AVector3(0.0f, -1.0f, 0.0f));
    }
    void LoadFloor() { Load({Kelto_TestQuad(0, 1, 2, 3)}); }
    void LoadLedge() { Load({Kelto_TestQuad(4, 5, 6, 7, 0, 0, 0x04)}); } // edge 2: (0, 0, 5) to (0, 0, -5)
    void Load(std::vector<Kelto_TestEnvironmentPolygon> axPolys)
    {
        ASSERT_TRUE(LoadScene(axPolys, SceneVerticesPhysicsEnvcontact()));
    }
    Kelto_Physics_RigidBodyInstance* Body(Kelto_CollisionObject_Box& xShape, const Kelto_AVector3& xCentre,
                                          int iProxy = COLLISION_PROXY_BOX)
    {
        // Gravity is switched off so that a body moves only by the velocity or the contacts a test
        // gives it. The teleport comes after SetDefinition, so the body already has its shape when
        // it is put in place.
        Kelto_Physics_RigidBodyInstance* pxBody =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
        pxBody->SetCollisionProxyKind(iProxy);
        pxBody->SetDefinition();
        pxBody->TeleportPosition(xCentre);
        pxBody->SetFlag(KELTO_RB_GRAVITY_ENABLED, false);
        pxBody->Wake();
        return pxBody;
    }
    // The pose before the step, as integration leaves it.
    static void SetPreviousVertices(Kelto_Physics_RigidBodyInstance& xBody, const Kelto_AVector3& xOffset)
    {
        // Works from the present world vertices, so the body must already stand where the test
        // wants it. An offset of +0.3 in y means that the vertices were 0.3 higher before the
        // step; a zero offset means that they did not move.
        for (u32 i = 0; i < xBody.GetNumHullVertices(); ++i)
            xBody.m_pxPreviousWorldVertices[i] = xBody.m_pxWorldVertices[i] + xOffset;
    }
    static std::vector<u32> Counts(const Kelto_Physics_RigidBodyInstance& xBody)
    {
        // One entry per cluster, in list order: an empty vector means no contact, and {4} means
        // one cluster holding four contacts.
        std::vector<u32> auCounts;
        for (const Kelto_Physics_ContactCluster* c = xBody.m_xContactClusters.m_pxFirst; c; c = c->m_pxNext)
            auCounts.push_back(c->m_uNumberOfContacts);
        return auCounts;
    }
    Kelto_CollisionObject_Box m_xUnitBox{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    Kelto_CollisionObject_Box m_xSmallBox{-0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f};
};

const Kelto_AVector3 s_xEnvContactUp(0.0f, 1.0f, 0.0f);
} // namespace

TEST_F(KeltoPhysicsEnvironmentContact, BoxOnTheFloorTouchesWithItsFourBottomVertices)
{
    LoadFloor();
    // The bottom of the box lies at 0.49 - 0.5 = -0.01, which gives the depth of 0.01 expected
    // below.
    Kelto_Physics_RigidBodyInstance* pxBox = Body(m_xUnitBox, Kelto_AVector3(1.0f, 0.49f, 2.0f));
    SetPreviousVertices(*pxBox, Kelto_AVector3(0.0f, 0.0f, 0.0f));
    pxBox->SetFlag(KELTO_RB_REPORT_ENVIRONMENT_COLLISIONS, true);
    pxBox->DetectEnvironmentContacts();
    // A failed ASSERT leaves the test here, before an empty list's null m_pxFirst would be
    // dereferenced.
    ASSERT_EQ(Counts(*pxBox), (std::vector<u32>{4}));
    const Kelto_Physics_ContactCluster& xCluster = *pxBox->m_xContactClusters.m_pxFirst;
    EXPECT_VEC_NEAR(xCluster.m_xNormal, s_xEnvContactUp, 1e-6f);
    EXPECT_NEAR(Kelto_Physics_ContactCluster::GetDepth(xCluster, pxBox->m_xPosition), 0.01f, 1e-5f);
    // A vertex contact is stored at the vertex itself, 0.01 under the floor, and not at its
    // projection onto y = 0.
    for (u32 i = 0; i < 4; ++i)
        EXPECT_NEAR(xCluster.m_axContacts[i].y, -0.01f, 1e-5f);
    EXPECT_TRUE(pxBox->HasFlag(KELTO_RB_GROUND_CONTACT | KELTO_RB_ON_GROUND));
    // The quad's two faces: each touched vertex reports the face it lies on.
    ASSERT_NE(pxBox->GetEnvironmentCollisionReportList(), nullptr);
    EXPECT_EQ(pxBox->GetEnvironmentCollisionReportList()->m_xNormal, xCluster.m_xNormal);
}

TEST_F(KeltoPhysicsEnvironmentContact, VertexThatCrossedAThinPolygonInOneStepStillTouches)
{
    LoadFloor();
    struct Case
    {
        const char* szName;
        float fVertexTravel; // upwards to the vertices' previous places
        size_t uClusters;
    };
    const Case axCases[] = {{"came through from above", 0.3f, 1}, {"was already behind", 0.0f, 0}};
    for (const Case& c : axCases)
    {
        // The whole box lies behind the polygon now, its centre too; the centre came from above.
        Kelto_Physics_RigidBodyInstance* pxBox = Body(m_xSmallBox, Kelto_AVector3(0.0f, -0.15f, 0.0f));
        // The box spans y -0.25 to -0.05, and its centre went from 0.15 to -0.15 in both cases.
        // Only the vertices' previous places differ, so they decide whether there is a contact.
        pxBox->m_xPreviousPosition = pxBox->m_xPosition + Kelto_AVector3(0.0f, 0.3f, 0.0f);
        SetPreviousVertices(*pxBox, Kelto_AVector3(0.0f, c.fVertexTravel, 0.0f));
        pxBox->DetectEnvironmentContacts();
        ASSERT_EQ(Counts(*pxBox).size(), c.uClusters) << c.szName;
        if (c.uClusters)
        {
            // All eight vertices came from above the floor, at 0.05 and 0.25, yet the cluster
            // keeps four contacts and its depth is that of the lowest vertices, 0.15 + 0.1 = 0.25.
            EXPECT_EQ(Counts(*pxBox), (std::vector<u32>{4})) << c.szName;
            EXPECT_NEAR(Kelto_Physics_ContactCluster::GetDepth(*pxBox->m_xContactClusters.m_pxFirst, pxBox->m_xPosition),
                        0.25f, 1e-5f);
        }
        Kelto_Physics_RigidBodyInstance::Destroy(pxBox->GetHandle());
    }
}

TEST_F(KeltoPhysicsEnvironmentContact, SpheresMeetFacesWithReportsAndEdgesWithout)
{
    struct Case
    {
        const char* szName;
        bool bLedge;
        Kelto_AVector3 xCentre;
        Kelto_AVector3 xNormal;
        float fDepth;
        Kelto_AVector3 xPoint;
        bool bReported;
    };
    const float fDiagonal = 0.70710677f;
    // The second ball's centre is sqrt(0.09 + 0.09) = 0.424 m from the ledge's edge at x = 0, y =
    // 0, so a radius of 0.5 overlaps the edge by about 0.076.
    const float fEdgeDepth = 0.5f - std::sqrt(0.18f);
    // The first ball is 0.5 - 0.4 = 0.1 deep in the floor. The second has its centre beyond the
    // ledge's end and below its plane, so only the marked edge is there to meet; its normal points
    // from the edge to the ball's centre.
    const Case axCases[] = {
        {"face below the centre", false, Kelto_AVector3(1.0f, 0.4f, 1.0f), s_xEnvContactUp, 0.1f,
         Kelto_AVector3(1.0f, 0.0f, 1.0f), true},
        {"edge only", true, Kelto_AVector3(0.3f, -0.3f, 1.0f), Kelto_AVector3(fDiagonal, -fDiagonal, 0.0f),
         fEdgeDepth, Kelto_AVector3(0.0f, 0.0f, 1.0f), false},
    };
    for (const Case& c : axCases)
    {
        if (c.bLedge)
            LoadLedge();
        else
            LoadFloor();
        // With the sphere proxy the unit box collides as a ball whose radius is the box's half
        // size, 0.5.
        Kelto_Physics_RigidBodyInstance* pxBall = Body(m_xUnitBox, c.xCentre, COLLISION_PROXY_SPHERE);
        pxBall->SetFlag(KELTO_RB_REPORT_ENVIRONMENT_COLLISIONS, true);
        pxBall->DetectEnvironmentContacts();
        ASSERT_EQ(Counts(*pxBall), (std::vector<u32>{1})) << c.szName;
        const Kelto_Physics_ContactCluster& xCluster = *pxBall->m_xContactClusters.m_pxFirst;
        EXPECT_VEC_NEAR(xCluster.m_xNormal, c.xNormal, 1e-5f);
        EXPECT_NEAR(Kelto_Physics_ContactCluster::GetDepth(xCluster, pxBall->m_xPosition), c.fDepth, 1e-5f) << c.szName;
        EXPECT_VEC_NEAR(xCluster.m_axContacts[0], c.xPoint, 1e-5f);
        // The report flag is set in both rounds, so the null list in the second shows that an edge
        // contact makes a cluster but no report.
        EXPECT_EQ(pxBall->GetEnvironmentCollisionReportList() != nullptr, c.bReported) << c.szName;
        Kelto_Physics_RigidBodyInstance::Destroy(pxBall->GetHandle());
    }
}

TEST_F(KeltoPhysicsEnvironmentContact, ZeroLengthEdgeIsReportedAndSkipped)
{
    // Bit 0x01 marks the edge from the first corner to the second. Both lie at (20, 0, 0), so the
    // edge has no length and no direction can be made from it.
    Load({Kelto_TestTriangle(8, 9, 10, 0, 0, 0x01)});
    // The box spans x 19.7 to 20.7 and y and z -0.3 to 0.7, so the doubled corner lies inside it
    // and the edge is not passed over for distance.
    Kelto_Physics_RigidBodyInstance* pxBox = Body(m_xUnitBox, Kelto_AVector3(20.2f, 0.2f, 0.2f));
    SetPreviousVertices(*pxBox, Kelto_AVector3(0.0f, 0.0f, 0.0f));
    Kelto_TestAssertCapture xCapture;
    pxBox->DetectEnvironmentContacts();
    EXPECT_TRUE(xCapture.Has("invalid vector passed to Normalise"));
    // No contact is demanded here, but whatever clusters exist must hold finite numbers: one NaN
    // would spread through the push below into the body's position.
    for (const Kelto_Physics_ContactCluster* c = pxBox->m_xContactClusters.m_pxFirst; c; c = c->m_pxNext)
        for (u32 i = 0; i < c->m_uNumberOfContacts; ++i)
            EXPECT_TRUE(std::isfinite(c->m_xNormal.x) && std::isfinite(c->m_axContacts[i].x));
    pxBox->ResolvePenetration();
    EXPECT_TRUE(std::isfinite(pxBox->m_xPosition.x) && std::isfinite(pxBox->m_xPosition.y));
}

TEST_F(KeltoPhysicsEnvironmentContact, ContactsNeedTheEnvironmentFlag)
{
    // No scene is loaded. The contacts are handed in directly, so the first outcome hangs on the
    // flag and the second on the normal.
    Kelto_Physics_RigidBodyInstance* pxBox = Body(m_xUnitBox, Kelto_AVector3(0.0f, 0.0f, 0.0f));
    pxBox->SetFlag2(KELTO_RB2_COLLIDE_WITH_ENVIRONMENT, false);
    const u32 uFlags = pxBox->GetFlags();
    pxBox->AddEnvironmentContact(Kelto_AVector3(0.0f, -0.5f, 0.0f), s_xEnvContactUp, 0.1f);
    EXPECT_EQ(pxBox->m_xContactClusters.m_pxFirst, nullptr);
    // Comparing the whole flag word shows that the refused contact marked neither a touch nor
    // ground.
    EXPECT_EQ(pxBox->GetFlags(), uFlags);
    // A wall's normal marks a touch but no ground.
    pxBox->SetFlag2(KELTO_RB2_COLLIDE_WITH_ENVIRONMENT, true);
    pxBox->AddEnvironmentContact(Kelto_AVector3(0.5f, 0.0f, 0.0f), Kelto_AVector3(-1.0f, 0.0f, 0.0f), 0.1f);
    EXPECT_TRUE(pxBox->HasFlag(KELTO_RB_TOUCHED_ANYTHING));
    EXPECT_FALSE(pxBox->HasFlag(KELTO_RB_GROUND_CONTACT));
}

TEST_F(KeltoPhysicsEnvironmentContact, PenetrationPushesActorsFullyAndCratesByHalfWithATurn)
{
    struct Case
    {
        const char* szName;
        bool bActor;
        float fDepth;
        u32 uPasses;
        float fShare; // of each push that moves the centre
        bool bTurns;
    };
    // The pass count is a limit that only the stuck actor uses up. The 0.01 actor first moves
    // 0.0102 * 0.5 = 0.0051, and its sixth push takes the depth below zero. The 0.2 crate first
    // moves 0.2002 * 0.5 * 0.5 = 0.05005 and begins its sixth pass about 0.047 deep, which makes
    // that pass its last.
    const Case axCases[] = {
        {"actor 0.01", true, 0.01f, 9, 1.0f, false},
        {"crate 0.01 stops after one pass", false, 0.01f, 1, 0.5f, true},
        {"actor stuck 0.2", true, 0.2f, 9, 1.0f, false},
        {"crate 0.2", false, 0.2f, 9, 0.5f, true},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_RigidBodyInstance* pxBody = Body(m_xUnitBox, Kelto_AVector3(0.0f, 0.5f, 0.0f));
        pxBody->SetFlag(KELTO_RB_ACTOR, c.bActor);
        // One contact off the centre, at the bottom corner, c.fDepth deep.
        pxBody->AddEnvironmentContact(Kelto_AVector3(0.5f, 0.0f, 0.5f), s_xEnvContactUp, c.fDepth);
        // The upward push at (0.5, 0, 0.5) acts beside the centre at (0, 0.5, 0), so it has a
        // lever to turn the body with. The copy taken here shows whether it did.
        const Kelto_AMatrix3x3 xBefore = pxBody->m_xOrientation;
        pxBody->ResolvePenetration();

        float fExpected = 0.5f;
        float fDepth = c.fDepth;
        for (u32 i = 0; i < c.uPasses && fDepth > 0.0f; ++i)
        {
            // Each pass takes half the way to a point 0.0002 beyond the surface. Without that
            // extra, halving would only creep towards the surface and the depth would not pass
            // zero.
            const float fMove = (fDepth + 0.0002f) * 0.5f * c.fShare;
            fExpected += fMove;
            fDepth -= fMove;
            // The sum is the depth at the start of this pass. A crate stops after a pass that
            // began under 0.05, so at 0.01 it moves just once, by 0.0102 * 0.25 = 0.00255.
            if (!c.bActor && fDepth + fMove < 0.05f)
                break;
        }
        EXPECT_NEAR(pxBody->m_xPosition.y, fExpected, 1e-6f) << c.szName;
        EXPECT_EQ(pxBody->m_xPosition.x, 0.0f) << c.szName;
        bool bTurned = false;
        // The elements are compared exactly: an actor's matrix has to stay the same, and the
        // smallest change counts as a turn.
        for (unsigned r = 0; r < 3; ++r)
            for (unsigned k = 0; k < 3; ++k)
                bTurned |= pxBody->m_xOrientation.GetElement(r, k) != xBefore.GetElement(r, k);
        EXPECT_EQ(bTurned, c.bTurns) << c.szName;
        Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
    }
}

TEST_F(KeltoPhysicsEnvironmentContact, IntegrationSweepsThinBodiesAlwaysAndShortStepsNever)
{
    LoadFloor();
    Kelto_CollisionObject_Box xThin(-0.5f, 0.5f, -0.004f, 0.004f, -0.5f, 0.5f);
    struct Case
    {
        const char* szName;
        Kelto_CollisionObject_Box* pxShape;
        float fStartY;
        float fEndY;
        bool bTouched;
    };
    // Thin: one sphere of radius 0.002 stops 0.005 short of the floor; the unit box moves 0.02 < 0.5 unswept.
    const Case axCases[] = {{"thin body", &xThin, 0.01f, 0.007f, true},
                            {"short step", &m_xUnitBox, 0.51f, 0.49f, false}};
    for (const Case& c : axCases)
    {
        Kelto_Physics_RigidBodyInstance* pxBody = Body(*c.pxShape, Kelto_AVector3(0.0f, c.fStartY, 0.0f));
        // A keep factor of 1 leaves the velocity undamped, so the step covers the full 0.02.
        pxBody->SetLinearKeepFactor(1.0f);
        pxBody->SetLinearVelocity(Kelto_AVector3(0.0f, -0.02f, 0.0f));
        pxBody->Integrate();
        // Unswept, the thin body would end at 0.01 - 0.02 = -0.01, under the floor. The sweep
        // holds it at 0.002 + 0.005 = 0.007.
        EXPECT_NEAR(pxBody->m_xPosition.y, c.fEndY, 1e-5f) << c.szName;
        // The unit box ends with its bottom at -0.01 and still has no touch flag, because
        // Integrate moved it without a sweep and this test does not call
        // DetectEnvironmentContacts.
        EXPECT_EQ(pxBody->HasFlag(KELTO_RB_TOUCHED_ANYTHING), c.bTouched) << c.szName;
        Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
    }
}
