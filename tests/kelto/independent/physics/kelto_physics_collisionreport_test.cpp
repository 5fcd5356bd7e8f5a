/*
 * Checks how rigid bodies record what they touch during a frame: a list of other bodies, a list of
 * environment polygons, and effect reports kept in one list for all bodies. Flags on a body decide
 * which of these it fills, and repeated contacts are merged. List entries come from static pools
 * shared by all bodies, so the tests also follow entries and blocks through body destruction, a
 * physics update and a full clear.
 */
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/physics/kelto_physics_collisionreport.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_clock.h"

namespace
{
// Builds bodies that share one box shape and flattens their linked report lists into vectors,
// which makes order and length easy to compare.
class KeltoPhysicsCollisionReport : public KeltoPhysicsTest
{
protected:
    // Takes the factory as a pointer so that one helper serves dynamic, static and externally
    // controlled bodies. The definition has to be in place before SetDefinition is called. The
    // owner guid is the handle plus 100, so a report that mixed up the two values would fail its
    // check.
    Kelto_Physics_RigidBodyInstance* Body(int (*pfnCreate)(), u32 uFlags)
    {
        Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xShape);
        pxBody->SetDefinition();
        pxBody->SetFlag(uFlags, true);
        pxBody->SetOwnerGuid(100u + static_cast<u32>(pxBody->GetHandle()));
        return pxBody;
    }
    // Keeps the list order, head first, so the result also shows where new entries are inserted.
    static std::vector<int> ObjectHandles(const Kelto_Physics_RigidBodyInstance& xBody)
    {
        std::vector<int> aiHandles;
        for (const Kelto_Physics_ObjectCollisionReport* r = xBody.GetObjectCollisionReportList(); r; r = r->m_pxNextReport)
            aiHandles.push_back(r->m_iHandle);
        return aiHandles;
    }
    static std::vector<u32> PolygonIds(const Kelto_Physics_RigidBodyInstance& xBody)
    {
        std::vector<u32> auIds;
        for (const Kelto_Physics_EnvironmentCollisionReport* r = xBody.GetEnvironmentCollisionReportList(); r;
             r = r->m_pxNextReport)
            auIds.push_back(r->m_uPolygonId);
        return auIds;
    }
    static u32 NumFXReports()
    {
        u32 uCount = 0;
        for (const Kelto_Physics_CollisionFXReport* r = Kelto_Physics_CollisionFXReport::GetFirst(); r; r = r->GetNext())
            ++uCount;
        return uCount;
    }
    // A unit cube about the origin, so the contact point (0, -0.5, 0) used below is the middle of
    // its bottom face in body space.
    Kelto_CollisionObject_Box m_xShape{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
};

const u32 s_uBothReports = KELTO_RB_REPORT_OBJECT_COLLISIONS | KELTO_RB_REPORT_ENVIRONMENT_COLLISIONS;
} // namespace

TEST_F(KeltoPhysicsCollisionReport, OneObjectEntryPerOtherBodyOnEachSide)
{
    Kelto_Physics_RigidBodyInstance* pxA = Body(&Kelto_Physics_RigidBodyInstance::CreateDynamic, s_uBothReports);
    Kelto_Physics_RigidBodyInstance* pxB = Body(&Kelto_Physics_RigidBodyInstance::CreateDynamic, s_uBothReports);
    Kelto_Physics_RigidBodyInstance* pxC =
        Body(&Kelto_Physics_RigidBodyInstance::CreateExternallyControlled, s_uBothReports);
    // Two contacts of the pair A-B, one of A-C, each reported both ways.
    for (auto [pxFirst, pxSecond] : {std::pair{pxA, pxB}, std::pair{pxA, pxB}, std::pair{pxA, pxC}})
    {
        // A is given B, B again and then C. The second B adds nothing, and new entries go to the
        // front, so A's list reads C, B.
        pxFirst->AddObjectCollisionReport(*pxSecond);
        pxSecond->AddObjectCollisionReport(*pxFirst);
    }
    EXPECT_EQ(ObjectHandles(*pxA), (std::vector<int>{pxC->GetHandle(), pxB->GetHandle()}));
    EXPECT_EQ(ObjectHandles(*pxB), (std::vector<int>{pxA->GetHandle()}));
    EXPECT_EQ(ObjectHandles(*pxC), (std::vector<int>{pxA->GetHandle()}));
    // The head entry is the one for C, and it carries the guid of the body touched, not of the
    // body that holds the list.
    EXPECT_EQ(pxA->GetObjectCollisionReportList()->m_uOwnerGuid, pxC->GetOwnerGuid());
    EXPECT_TRUE(pxB->HasFlag(KELTO_RB_TOUCHED_ANYTHING | KELTO_RB_TOUCHED_BODY));
    // Touching bodies leaves this list empty even though its flag is set.
    EXPECT_EQ(pxA->GetEnvironmentCollisionReportList(), nullptr);
}

TEST_F(KeltoPhysicsCollisionReport, FlagsDecideWhatIsListedButEveryTouchIsFlagged)
{
    // The last three fields are the counts expected after the same five touches: two of one body
    // and three of the environment.
    struct Case
    {
        const char* szName;
        bool bStatic;
        u32 uFlags;
        size_t uObjectEntries;
        size_t uEnvironmentEntries;
        u32 uEffects;
    };
    const u32 uAll = s_uBothReports | KELTO_RB_ENVIRONMENT_COLLISION_EFFECTS;
    // Each flag is tried alone to show that the outputs do not depend on one another. The static
    // row shows that such a body records nothing whatever its flags.
    const Case axCases[] = {
        {"all flags", false, uAll, 1, 2, 1},
        {"object list only", false, KELTO_RB_REPORT_OBJECT_COLLISIONS, 1, 0, 0},
        {"environment list only", false, KELTO_RB_REPORT_ENVIRONMENT_COLLISIONS, 0, 2, 0},
        {"effects only", false, KELTO_RB_ENVIRONMENT_COLLISION_EFFECTS, 0, 0, 1},
        {"no flags", false, 0, 0, 0, 0},
        {"static with every flag", true, uAll, 0, 0, 0},
    };
    for (const Case& c : axCases)
    {
        // Effect reports are not tied to one test case, so those left by the previous row would be
        // counted in this one.
        Kelto_Physics_CollisionFXReport::ClearAll();
        Kelto_Physics_RigidBodyInstance* pxBody = Body(
            c.bStatic ? &Kelto_Physics_RigidBodyInstance::CreateStatic : &Kelto_Physics_RigidBodyInstance::CreateDynamic,
            c.uFlags);
        // Has no flags and is never told of the contact, so the pool counts at the end come from
        // pxBody alone.
        Kelto_Physics_RigidBodyInstance* pxOther = Body(&Kelto_Physics_RigidBodyInstance::CreateDynamic, 0);
        pxBody->AddObjectCollisionReport(*pxOther);
        pxBody->AddObjectCollisionReport(*pxOther);
        // Three polygons, two of them with one id; the first touch fixes the stored normal.
        const Kelto_AVector3 xPoint(0.0f, -0.5f, 0.0f);
        // Ids arrive as 7, 9, 7. The third touch finds 7 already listed and leaves its entry
        // alone, so the list is 9, 7 and the entry for 7 keeps the normal (0, 1, 0) instead of (0,
        // 0, 1).
        pxBody->AddEnvironmentCollisionReport(7, Kelto_AVector3(0.0f, 1.0f, 0.0f), xPoint);
        pxBody->AddEnvironmentCollisionReport(9, Kelto_AVector3(1.0f, 0.0f, 0.0f), xPoint);
        pxBody->AddEnvironmentCollisionReport(7, Kelto_AVector3(0.0f, 0.0f, 1.0f), xPoint);
        EXPECT_EQ(ObjectHandles(*pxBody).size(), c.uObjectEntries) << c.szName;
        EXPECT_EQ(PolygonIds(*pxBody).size(), c.uEnvironmentEntries) << c.szName;
        if (c.uEnvironmentEntries)
        {
            EXPECT_EQ(PolygonIds(*pxBody), (std::vector<u32>{9, 7})) << c.szName;
            EXPECT_EQ(pxBody->GetEnvironmentCollisionReportList()->m_pxNextReport->m_xNormal,
                      Kelto_AVector3(0.0f, 1.0f, 0.0f));
        }
        // Three environment touches yield at most one effect, because a body sends only one per
        // frame.
        EXPECT_EQ(NumFXReports(), c.uEffects) << c.szName;
        // Holds for every row, including the static body and the one without flags: touch flags
        // are set even when nothing is listed.
        EXPECT_TRUE(pxBody->HasFlag(KELTO_RB_TOUCHED_ANYTHING | KELTO_RB_TOUCHED_BODY)) << c.szName;
        Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
        Kelto_Physics_RigidBodyInstance::Destroy(pxOther->GetHandle());
    }
    // Destroyed bodies gave every entry back.
    EXPECT_EQ(Kelto_Physics_ObjectCollisionReport::Pool().GetNumBlocks(), 0u);
    // Counts blocks and not just entries, which asks for more than the update test below, where
    // the entries return but the blocks stay.
    EXPECT_EQ(Kelto_Physics_EnvironmentCollisionReport::Pool().GetNumBlocks(), 0u);
}

TEST_F(KeltoPhysicsCollisionReport, EffectCarriesTheCentresVelocityPerSecond)
{
    // The second and third rows differ only in the step count, and the first shows that a body
    // without the actor flag ignores it.
    struct Case
    {
        bool bActor;
        float fStepsThisFrame;
        float fExpectedSpeed;
    };
    // 0.01 m over one step is 0.9 m/s; an actor's centre moved over the whole frame.
    const Case axCases[] = {{false, 3.0f, 0.9f}, {true, 1.0f, 0.9f}, {true, 3.0f, 0.3f}};
    for (const Case& c : axCases)
    {
        Kelto_Physics_CollisionFXReport::ClearAll();
        // Must be set before the touch is added, since the report's velocity is worked out from
        // it.
        Kelto_Physics_System::SetStepsThisFrame(c.fStepsThisFrame);
        Kelto_Physics_RigidBodyInstance* pxBody = Body(&Kelto_Physics_RigidBodyInstance::CreateDynamic,
                                                       KELTO_RB_ENVIRONMENT_COLLISION_EFFECTS |
                                                           (c.bActor ? KELTO_RB_ACTOR : 0u));
        // Makes the displacement exactly 0.01 m along x. At 90 steps a second that is 0.9 m/s, and
        // for an actor over three steps 0.01 * 90 / 3 = 0.3 m/s.
        pxBody->m_xPreviousPosition = pxBody->m_xPosition;
        pxBody->m_xPosition += Kelto_AVector3(0.01f, 0.0f, 0.0f);
        pxBody->AddEnvironmentCollisionReport(42, Kelto_AVector3(-1.0f, 0.0f, 0.0f), Kelto_AVector3(0.5f, 0.0f, 0.0f));
        const Kelto_Physics_CollisionFXReport* pxFX = Kelto_Physics_CollisionFXReport::GetFirst();
        ASSERT_NE(pxFX, nullptr);
        EXPECT_NEAR(pxFX->GetVelocity().x, c.fExpectedSpeed, 1e-4f) << c.bActor << " " << c.fStepsThisFrame;
        // The polygon id handed to the collision report comes back as the effect's surface value.
        EXPECT_EQ(pxFX->GetSurfaceValue(), 42u);
        EXPECT_EQ(pxFX->GetFirstGuid(), pxBody->GetOwnerGuid());
        EXPECT_EQ(pxFX->GetFirstHandle(), pxBody->GetHandle());
        EXPECT_EQ(pxFX->GetPosition(), Kelto_AVector3(0.5f, 0.0f, 0.0f));
        Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
    }
}

TEST_F(KeltoPhysicsCollisionReport, PhysicsUpdateEmptiesListsAndPools)
{
    Kelto_TestClock xClock;
    Kelto_Timers::SetGameTimeScale(1.0f);
    const u32 uAll = s_uBothReports | KELTO_RB_ENVIRONMENT_COLLISION_EFFECTS;
    Kelto_Physics_RigidBodyInstance* pxDynamic = Body(&Kelto_Physics_RigidBodyInstance::CreateDynamic, uAll);
    Kelto_Physics_RigidBodyInstance* pxExternal =
        Body(&Kelto_Physics_RigidBodyInstance::CreateExternallyControlled, uAll);
    // Actors may keep object entries past the pairing check; this one stays where it is.
    pxDynamic->SetFlag(KELTO_RB_ACTOR, true);
    pxDynamic->SetFlag(KELTO_RB_GRAVITY_ENABLED, false);
    // More entries than one block holds.
    std::vector<Kelto_Physics_RigidBodyInstance*> apxOthers;
    // Distinct bodies and distinct polygon ids, so no entry is merged away: 20 object entries and
    // 20 environment entries, plus one more for pxDynamic below.
    for (int i = 0; i < 20; ++i)
    {
        apxOthers.push_back(Body(&Kelto_Physics_RigidBodyInstance::CreateDynamic, 0));
        pxDynamic->AddObjectCollisionReport(*apxOthers.back());
        pxExternal->AddEnvironmentCollisionReport(static_cast<u32>(i), Kelto_AVector3(0.0f, 1.0f, 0.0f),
                                                  Kelto_AVector3(0.0f, 0.0f, 0.0f));
    }
    pxDynamic->AddEnvironmentCollisionReport(1, Kelto_AVector3(0.0f, 1.0f, 0.0f), Kelto_AVector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(pxDynamic->HasFlag(KELTO_RB_ENVIRONMENT_EFFECT_SENT));
    // Twenty entries in two blocks means a block holds at least 10 and fewer than 20.
    EXPECT_EQ(Kelto_Physics_ObjectCollisionReport::Pool().GetNumBlocks(), 2u);

    // One frame exactly as long as one physics step, with game time running at normal scale.
    xClock.StepFrames(1, 1.0f / 90.0f);
    Kelto_Physics_System::Update();
    EXPECT_EQ(pxDynamic->GetObjectCollisionReportList(), nullptr);
    EXPECT_EQ(pxDynamic->GetEnvironmentCollisionReportList(), nullptr);
    // Externally controlled bodies have their lists emptied by the update as well, not just
    // dynamic ones.
    EXPECT_EQ(pxExternal->GetEnvironmentCollisionReportList(), nullptr);
    EXPECT_FALSE(pxDynamic->HasFlag(KELTO_RB_ENVIRONMENT_EFFECT_SENT));
    // Every entry is back; the blocks are kept for the next frame's entries.
    EXPECT_EQ(Kelto_Physics_ObjectCollisionReport::Pool().GetNumAllocated(), 0u);
    EXPECT_EQ(Kelto_Physics_EnvironmentCollisionReport::Pool().GetNumAllocated(), 0u);
    EXPECT_EQ(Kelto_Physics_ObjectCollisionReport::Pool().GetNumBlocks(), 2u);
    EXPECT_EQ(Kelto_Physics_EnvironmentCollisionReport::Pool().GetNumBlocks(), 2u);

    // The effect may be sent once more in the new frame.
    pxDynamic->AddEnvironmentCollisionReport(1, Kelto_AVector3(0.0f, 1.0f, 0.0f), Kelto_AVector3(0.0f, 0.0f, 0.0f));
    // Polygon 1 was already reported before the update. With the list emptied and the sent flag
    // cleared, it counts as a new touch.
    EXPECT_NE(Kelto_Physics_CollisionFXReport::GetFirst(), nullptr);

    // As many entries again take no memory, and read back as they were added, newest first.
    const std::size_t uBytesHeld = Kelto_MemoryManagement_GetCurrentBytes();
    // Twenty entries fit in the two blocks kept from before, so the byte count must not move. The
    // second reading is taken before aiExpected grows, which keeps that vector's storage out of
    // the comparison.
    for (int i = 0; i < 20; ++i)
        pxDynamic->AddObjectCollisionReport(*apxOthers[static_cast<size_t>(i)]);
    EXPECT_EQ(uBytesHeld, Kelto_MemoryManagement_GetCurrentBytes());
    std::vector<int> aiExpected;
    // Runs backwards because each entry was put at the front of the list: the last body added is
    // the first one read.
    for (int i = 19; i >= 0; --i)
        aiExpected.push_back(apxOthers[static_cast<size_t>(i)]->GetHandle());
    EXPECT_EQ(ObjectHandles(*pxDynamic), aiExpected);
    EXPECT_EQ(PolygonIds(*pxDynamic), (std::vector<u32>{1}));

    // Clearing for a new level lets go of the blocks too.
    Kelto_Physics_System::ClearCollisionReportLists();
    // The entries live inside the pool blocks, so the bodies' list heads must be reset along with
    // them, or they would point into released memory.
    EXPECT_EQ(pxDynamic->GetObjectCollisionReportList(), nullptr);
    EXPECT_EQ(Kelto_Physics_ObjectCollisionReport::Pool().GetNumBlocks(), 0u);
    EXPECT_EQ(Kelto_Physics_EnvironmentCollisionReport::Pool().GetNumBlocks(), 0u);
}

