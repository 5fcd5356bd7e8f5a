/*
 * Drives a touch sense with real bodies in the physics world. The fixture brings up physics, then
 * the knowledge world and a knowledge system. The test walks two actors into the owner, steps
 * clock and physics until both contacts show in the owner's contact list, and then runs the touch
 * update that turns contacts into records. The physics step has to come before the touch update,
 * since the sense works from the contacts that step left behind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/physics/kelto_physics_collisionreport.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_touch_actor.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/project/talmor/vesk/knowledge/talmor_knowledge_test_support.h"

namespace
{
using talmor_knowledge_test::KnowledgeWorldFixture;

// A soldier's touch fed by its body's contacts of the physics update: actors made with bodies in the physics world.
class TouchActorTest : public KnowledgeWorldFixture
{
protected:
    static constexpr u32 uMATE = 6801;
    static constexpr u32 uFOE = 6802;

    void SetUp() override
    {
        // Read before anything here can change it, so TearDown can put the same value back for
        // later tests.
        m_fTouchMemoryTime = Talmor_Sense_Touch::GetTouchMemoryTime();
        // Physics comes up before the base fixture and goes down after it, because the fixture's
        // actors have bodies in that world.
        Kelto_Physics_System::Initialise();
        KnowledgeWorldFixture::SetUp();
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_pxSystem = new Talmor_Knowledge_System_Actor(m_pxBrain);
        m_pxSystem->CreateSenses();
        m_pxSystem->GetSettings().Update();
        m_pxTouch = m_pxSystem->GetActorTouchSense();
    }
    void TearDown() override
    {
        // Senses go first, then the system, then the fixture that holds the brain the system was
        // built on.
        m_pxSystem->DestroySenses();
        delete m_pxSystem;
        KnowledgeWorldFixture::TearDown();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        // The touch update takes the memory time of the settings for every touch sense.
        Talmor_Sense_Touch::SetTouchMemoryTime(m_fTouchMemoryTime);
    }
    // An enabled body walking at 5 m/s from where it stands towards the owner at the origin.
    struct Walker
    {
        Kelto_Physics_Object* pxBody;
        Kelto_Vector_3 xVelocity;
    };
    static Walker Walk(Kelto_Physics_Object* pxBody)
    {
        pxBody->SetDisabled(false);
        Kelto_Vector_3 xTowards = Kelto_Vector_3(0.0f, 0.0f, 0.0f) - pxBody->GetPosition();
        xTowards.Normalise();
        return {pxBody, xTowards * 5.0f};
    }
    static Kelto_Physics_Object* Body(Talmor_ServerEntity_Actor* pxActor)
    {
        return pxActor ? pxActor->GetPhysicsObject() : nullptr;
    }

    Kelto_TestClock m_xClock;
    f32 m_fTouchMemoryTime = 0.0f;
    Talmor_Knowledge_System_Actor* m_pxSystem = nullptr;
    Talmor_Sense_Touch_Actor* m_pxTouch = nullptr;
};
} // namespace

TEST_F(TouchActorTest, WhatTheOwnersBodyTouchedIsFeltOnlyFromEnemyActors)
{
    // A foe and a mate walk into the owner from either side.
    Kelto_Physics_Object* pxOwnBody = Body(m_pxOwner);
    Kelto_Physics_Object* pxFoeBody = Body(AddActor(uFOE, 2, Kelto_Vector_3(0.0f, 0.0f, 1.0f)));
    Kelto_Physics_Object* pxMateBody = Body(AddActor(uMATE, 1, Kelto_Vector_3(0.0f, 0.0f, -1.0f)));
    ASSERT_NE(pxOwnBody, nullptr);
    ASSERT_NE(pxFoeBody, nullptr);
    ASSERT_NE(pxMateBody, nullptr);
    pxOwnBody->SetDisabled(false);
    const Walker axWalkers[] = {Walk(pxFoeBody), Walk(pxMateBody)};

    Kelto_TestAssertCapture xAsserts;
    u32 uContacts = 0;
    // Each step covers 5 / 90 = 0.056 m, so 40 frames allow about 2.2 m for a start distance of 1
    // m. The count restarts every frame, so both bodies must be in contact after the same update.
    for (u32 uFrame = 0; uFrame < 40 && uContacts < 2; ++uFrame)
    {
        // The velocity is set again before each step, so a collision cannot stop one walker short
        // while the other is still on its way.
        for (const Walker& x : axWalkers)
            x.pxBody->SetLinearVelocity(x.xVelocity);
        m_xClock.StepFrames(1, 1.0f / 90.0f);
        Kelto_Physics_System::Update();
        uContacts = 0;
        for (const Kelto_Physics_ObjectCollisionReport* p = pxOwnBody->GetFirstContact(); p; p = p->m_pxNextReport)
            ++uContacts;
    }
    ASSERT_EQ(uContacts, 2u) << "both reached the owner";
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    m_pxTouch->Update(0.1f);
    EXPECT_EQ(m_pxTouch->GetNumTouches(), 1u) << "the mate is not felt";
    const Vesk_Knowledge* pxFelt = m_pxTouch->FindTouch(uFOE);
    ASSERT_NE(pxFelt, nullptr);
    EXPECT_EQ(pxFelt->m_uSenseSubType, Vesk_Knowledge::TOUCH_COLLISION);
    const Kelto_Vector_3 xFoe = Talmor_ServerEntity_Actor::FindByGUID(uFOE)->GetPosition();
    EXPECT_NEAR(pxFelt->m_fDistance, (xFoe - m_pxOwner->GetPosition()).Magnitude(), 1e-4f);
    EXPECT_NEAR(pxFelt->m_xDirection.z, 1.0f, 0.05f) << "towards the foe";

    // While the last physics update names the foe, each touch update refreshes its record; once it stands clear, none
    // does.
    m_pxTouch->Update(1.0f);
    EXPECT_EQ(pxFelt->m_fTimeSinceUpdate, 0.0f);
    for (const Walker& x : axWalkers)
    {
        x.pxBody->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        // Four seconds of walking backwards puts each body 20 m further out, well beyond contact.
        x.pxBody->SetPosition(x.pxBody->GetPosition() + x.xVelocity * -4.0f);
    }
    m_xClock.StepFrames(1, 1.0f / 90.0f);
    Kelto_Physics_System::Update();
    EXPECT_EQ(pxOwnBody->GetFirstContact(), nullptr);
    m_pxTouch->Update(1.0f);
    // The record outlives the contact: the pointer stays the same and its age grows by the 1.0 s
    // passed in.
    ASSERT_EQ(m_pxTouch->FindTouch(uFOE), pxFelt);
    EXPECT_FLOAT_EQ(pxFelt->m_fTimeSinceUpdate, 1.0f);
}
