/*
 * Steps the physics system one 90 Hz frame at a time and checks what conveyor force fields do to
 * crates: carrying one inside a turned box, leaving one outside it alone, and stopping when
 * disabled. It also covers deletion by mark and the numbering after a reset. Crates have gravity
 * switched off, so a change of position comes from the belt. The tests only construct a conveyor
 * and never register it, yet Update acts on it. A conveyor marked for deletion is deleted during
 * Update, so the test must not delete it as well.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_forcefield.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// A conveyor that tells when it goes.
class CountedConveyor : public Kelto_Physics_ForceField_Conveyor
{
public:
    CountedConveyor(const Kelto_AVector3& v, const Kelto_OBB& xBox, bool* pbDeleted)
        : Kelto_Physics_ForceField_Conveyor(v, xBox), m_pbDeleted(pbDeleted)
    {
    }
    // The flag belongs to the test and must outlive the conveyor, because this writes through the
    // pointer whenever the delete comes.
    ~CountedConveyor() override { *m_pbDeleted = true; }

private:
    bool* m_pbDeleted;
};

class KeltoPhysicsForceField : public KeltoPhysicsTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsTest::SetUp();
        Kelto_Timers::SetGameTimeScale(1.0f);
    }
    Kelto_Physics_RigidBodyInstance* Crate(const Kelto_AVector3& xAt)
    {
        Kelto_Physics_RigidBodyInstance* p =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
        // The definition has to be in place before SetDefinition is called. All crates of a test
        // share the fixture's 1 m box.
        p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xShape);
        p->SetDefinition();
        p->TeleportPosition(xAt);
        p->SetFlag(KELTO_RB_GRAVITY_ENABLED, false);
        return p;
    }
    void Frame()
    {
        // The clock moves first so that Update sees a step of 1/90 s: at 9 m/s that is 9 / 90 =
        // 0.1 m.
        m_xClock.StepFrames(1, 1.0f / 90.0f);
        Kelto_Physics_System::Update();
    }
    Kelto_CollisionObject_Box m_xShape{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    Kelto_TestClock m_xClock;
};

const Kelto_AVector3 s_xBelt(9.0f, 0.0f, 0.0f); // 0.1 m per step
} // namespace

TEST_F(KeltoPhysicsForceField, ConveyorCarriesWhatIsInsideItsBoxEveryStep)
{
    // A belt 4 m square turned 45 degrees about y; one crate in it, one in a corner of its bounds but outside it.
    const float c = std::cos(0.78539816f);
    const Kelto_AMatrix3x3 xTurn(c, 0.0f, c, 0.0f, 1.0f, 0.0f, -c, 0.0f, c);
    Kelto_Physics_ForceField_Conveyor* pxBelt = new Kelto_Physics_ForceField_Conveyor(
        s_xBelt, Kelto_OBB(Kelto_AVector3(2.0f, 0.5f, 2.0f), Kelto_AVector3(0.0f, 0.0f, 0.0f), xTurn));
    Kelto_Physics_RigidBodyInstance* pxIn = Crate(Kelto_AVector3(-0.5f, 0.0f, 0.0f));
    // The crate's nearest corner, (1.8, 1.8) in x and z, is 1.8 * 1.414 = 2.55 m out along the
    // diagonal, past the belt's half width of 2, while the belt's bounds reach 2.83 on both axes.
    Kelto_Physics_RigidBodyInstance* pxOut = Crate(Kelto_AVector3(2.3f, 0.0f, 2.3f));
    // The crate inside rests: asleep, and woken and moved every step all the same.
    pxIn->SetFlag(KELTO_RB_ASLEEP, true);
    pxOut->SetFlag(KELTO_RB_ASLEEP, true);
    for (int i = 1; i <= 5; ++i)
    {
        Frame();
        EXPECT_NEAR(pxIn->m_xPosition.x, -0.5f + 0.1f * static_cast<float>(i), 1e-4f) << i;
        EXPECT_FALSE(pxIn->IsAsleep()) << i;
    }
    EXPECT_VEC_NEAR(pxOut->m_xPosition, Kelto_AVector3(2.3f, 0.0f, 2.3f), 0.0f);
    EXPECT_TRUE(pxOut->IsAsleep());
    pxBelt->SetEnabled(false);
    const Kelto_AVector3 xStopped = pxIn->m_xPosition;
    Frame();
    // A disabled belt moves nothing.
    EXPECT_VEC_NEAR(pxIn->m_xPosition, xStopped, 1e-6f);
    delete pxBelt;
}

TEST_F(KeltoPhysicsForceField, DeleteBitDeletesEvenADisabledOneAndResetRestartsIDs)
{
    bool bDeleted = false;
    CountedConveyor* pxBelt =
        new CountedConveyor(s_xBelt, Kelto_OBB(Kelto_AVector3(1.0f, 1.0f, 1.0f), Kelto_AVector3(0.0f, 0.0f, 0.0f),
                                               Kelto_Maths::IdentityAMatrix3x3),
                            &bDeleted);
    Kelto_Physics_RigidBodyInstance* pxCrate = Crate(Kelto_AVector3(0.0f, 0.0f, 0.0f));
    pxBelt->SetEnabled(false);
    pxBelt->MarkForDeletion();
    Frame();
    EXPECT_TRUE(bDeleted);
    // An enabled belt would have carried the crate 0.1 m in this frame.
    EXPECT_VEC_NEAR(pxCrate->m_xPosition, Kelto_AVector3(0.0f, 0.0f, 0.0f), 1e-6f);

    const Kelto_OBB xBox(Kelto_AVector3(1.0f, 1.0f, 1.0f), Kelto_AVector3(0.0f, 0.0f, 0.0f),
                         Kelto_Maths::IdentityAMatrix3x3);
    // This belt takes an ID before the reset, so the 0 expected below shows that numbering started
    // over.
    new Kelto_Physics_ForceField_Conveyor(s_xBelt, xBox);
    Kelto_Physics_System::Reset();
    Kelto_Physics_ForceField_Conveyor* pxNext = new Kelto_Physics_ForceField_Conveyor(s_xBelt, xBox);
    EXPECT_EQ(pxNext->GetID(), 0);
    delete pxNext;
}
