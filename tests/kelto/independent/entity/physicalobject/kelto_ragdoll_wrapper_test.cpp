/*
 * Exercises the pool of ragdoll wrappers: how IDs are handed out, which wrapper gives way when the
 * pool is full, how a fade runs down, and what destroying a wrapper does to its owner. The
 * fixture's Make builds an owner entity if needed, an animation and a wrapper whose ragdoll is at
 * rest, and returns the ID that later lookups use. Wrappers and their ID counter are shared
 * between tests, so setup and teardown both clear them. A fade advances as the test runs a frame
 * and then calls Update.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/kelto/independent/physics/kelto_physics_ragdoll_test_support.h"

using namespace kelto_network_test;

namespace
{
const Kelto_Matrix_3x3 s_xIdentity(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Kelto_Vector_3 s_xZero(0.0f, 0.0f, 0.0f);

class RagdollOwner : public Kelto_Entity_Renderable
{
public:
    explicit RagdollOwner(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_TimeTrigger, uGuid), Kelto_Entity_Renderable(KeltoEntityClass_TimeTrigger)
    {
    }
    void Render() override {}
};

class RagdollWrapperTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        // Wrappers made by earlier tests moved the ID counter on; every test starts from ID 0.
        Kelto_Ragdoll_Wrapper::DestroyAll();
        m_pxDescription = Kelto_TestRagdollDescription("WrapperChain", Kelto_TestRagdollSpec());
    }
    void TearDown() override
    {
        // Wrappers go first, while the physics system and the animations they were created with
        // still exist.
        Kelto_Ragdoll_Wrapper::DestroyAll();
        Kelto_Physics_System::Shutdown();
        NetworkFixture::TearDown();
    }
    // A wrapper for a body of the GUID (made when missing), its ragdoll at rest.
    s32 Make(u32 uOwner, u32 uProtected, s32 iPriority = 0, bool bWithBody = true)
    {
        if (bWithBody && !Kelto_Entity_Renderable::FindByGUID(uOwner))
            new RagdollOwner(uOwner);
        // The wrapper is given a raw pointer to the animation. Holding each one by unique_ptr
        // keeps its address fixed when the vector grows, and the fixture member outlives the
        // wrappers, which TearDown destroys.
        m_apxAnims.push_back(std::make_unique<Kelto_TestRagdollAnimation>(3));
        const s32 iID = Kelto_Ragdoll_Wrapper::Create(uOwner, uProtected, iPriority, m_pxDescription,
                                                      m_apxAnims.back().get(), Kelto_Vector_3(0.0f, 5.0f, 0.0f),
                                                      s_xIdentity, s_xZero, s_xZero, s_xZero, 0.0f);
        // Create gives -1 when it refuses, and the lookup then finds nothing. A ragdoll at rest
        // does not count as awake, which the full pool test checks before it adds one more.
        if (Kelto_Ragdoll_Wrapper* pxWrapper = Kelto_Ragdoll_Wrapper::FindByID(iID))
            pxWrapper->SetRagdollAtRest();
        return iID;
    }
    // The ID must belong to a live wrapper: the result of the lookup is dereferenced directly.
    static Kelto_Physics_Ragdoll* Ragdoll(s32 iID) { return Kelto_Ragdoll_Wrapper::FindByID(iID)->GetRagdoll(); }

    const Kelto_Physics_Ragdoll_Description* m_pxDescription = nullptr;
    std::vector<std::unique_ptr<Kelto_TestRagdollAnimation>> m_apxAnims;
};
} // namespace

TEST_F(RagdollWrapperTest, IDsStartAtZeroAndNeverRepeat)
{
    EXPECT_EQ(0, Make(2000, 2000));
    EXPECT_EQ(1, Make(2001, 2001));
    Kelto_Ragdoll_Wrapper::DestroyByID(0, false);
    EXPECT_EQ(nullptr, Kelto_Ragdoll_Wrapper::FindByID(0));
    // Wrapper 0 is gone, but its ID is not handed out again: the next one gets 2.
    EXPECT_EQ(2, Make(2002, 2002));
    EXPECT_EQ(2001u, Kelto_Ragdoll_Wrapper::FindByOwner(2001)->GetOwnerGuid());
    EXPECT_EQ(nullptr, Kelto_Ragdoll_Wrapper::FindByOwner(2000));
    // An unknown ID destroys nothing.
    Kelto_Ragdoll_Wrapper::DestroyByID(77, true);
    EXPECT_EQ(2u, Kelto_Ragdoll_Wrapper::GetNumInUse());
}

TEST_F(RagdollWrapperTest, AFullPoolRemovesTheOldestAndFadesUntilNineAreLeftUnfaded)
{
    for (u32 i = 0; i < 15; ++i)
        ASSERT_NE(-1, Make(2100 + i, 2100 + i));
    ASSERT_EQ(15u, Kelto_Ragdoll_Wrapper::GetNumInUse());
    ASSERT_EQ(0u, Kelto_Physics_Ragdoll::GetNumAwake());
    const s32 iNew = Make(2200, 2200);
    EXPECT_NE(-1, iNew);
    EXPECT_EQ(15u, Kelto_Ragdoll_Wrapper::GetNumInUse());
    // One of the 15 is removed for the new wrapper, which leaves 14 old ones. Fading 5 of them
    // brings the unfaded old ones to 9; the new one is not counted among these.
    EXPECT_EQ(5u, Kelto_Ragdoll_Wrapper::CountFading());
    EXPECT_EQ(15u, Kelto_Physics_Ragdoll::GetNumRagdolls());
    EXPECT_FALSE(Kelto_Ragdoll_Wrapper::FindByID(iNew)->IsFading());
}

TEST_F(RagdollWrapperTest, TheProtectedOwnerAndOwnersThatAreGoneAreNeverChosen)
{
    std::vector<s32> aiIDs;
    for (u32 i = 0; i < 15; ++i)
        aiIDs.push_back(Make(2300 + i, 2300 + i, 0, i != 3));
    // Wrapper 3's owner does not exist: it is skipped. Wrapper 7 is the oldest, 9 the next.
    for (s32 iID : aiIDs)
        if (Kelto_Physics_Ragdoll* pxRagdoll = Ragdoll(iID))
            pxRagdoll->m_fAge = 1.0f;
    // By age alone the order would be wrapper 3 (50), 7 (9), 9 (5). With 3 skipped and 7
    // protected, 9 is the one removed.
    Ragdoll(aiIDs[3])->m_fAge = 50.0f;
    Ragdoll(aiIDs[7])->m_fAge = 9.0f;
    Ragdoll(aiIDs[9])->m_fAge = 5.0f;
    // The game protects the owner it makes the new ragdoll for.
    Make(2307, 2307);
    EXPECT_NE(nullptr, Kelto_Ragdoll_Wrapper::FindByID(aiIDs[3]));
    EXPECT_NE(nullptr, Kelto_Ragdoll_Wrapper::FindByID(aiIDs[7]));
    EXPECT_EQ(nullptr, Kelto_Ragdoll_Wrapper::FindByID(aiIDs[9]));
    EXPECT_FALSE(Kelto_Ragdoll_Wrapper::FindByID(aiIDs[7])->IsFading());
    EXPECT_FALSE(Kelto_Ragdoll_Wrapper::FindByID(aiIDs[3])->IsFading());
}

TEST_F(RagdollWrapperTest, AFadeSetsTheAlphaAndEndsInDestruction)
{
    const s32 iID = Make(2400, 2400);
    Kelto_Ragdoll_Wrapper* pxWrapper = Kelto_Ragdoll_Wrapper::FindByID(iID);
    Kelto_TestRagdollAnimation& xAnim = *m_apxAnims.back();
    pxWrapper->StartFade();
    EXPECT_TRUE(pxWrapper->IsFading());
    for (int i = 0; i < 5; ++i)
    {
        Frame(0.15);
        pxWrapper->Update(&xAnim);
    }
    // Five frames of 0.15 take 0.75 off a timer that starts at 1, and the alpha follows the timer.
    EXPECT_NEAR(0.25f, pxWrapper->GetFadeTimer(), 1e-4f);
    EXPECT_NEAR(0.25f, xAnim.m_fAlpha, 1e-4f);
    // A second StartFade does not restart it.
    pxWrapper->StartFade();
    EXPECT_NEAR(0.25f, pxWrapper->GetFadeTimer(), 1e-4f);
    Frame(0.15);
    pxWrapper->Update(&xAnim);
    // After the sixth frame 0.1 is left; the seventh takes the timer past zero and the wrapper is
    // destroyed. From then on pxWrapper must not be used, so the last lookup goes by ID.
    ASSERT_EQ(pxWrapper, Kelto_Ragdoll_Wrapper::FindByID(iID));
    Frame(0.15);
    pxWrapper->Update(&xAnim);
    EXPECT_EQ(nullptr, Kelto_Ragdoll_Wrapper::FindByID(iID));
    EXPECT_EQ(0u, Kelto_Physics_Ragdoll::GetNumRagdolls());
}

TEST_F(RagdollWrapperTest, ARefusedRagdollLeavesNoWrapper)
{
    Kelto_TestRagdollAnimation xFourBones(4);
    // The owner exists, so the refusal is due to the four bones; Make uses three with the same
    // description.
    new RagdollOwner(2500);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(-1, Kelto_Ragdoll_Wrapper::Create(2500, 2500, 0, m_pxDescription, &xFourBones, s_xZero, s_xIdentity,
                                                 s_xZero, s_xZero, s_xZero, 0.0f));
    EXPECT_TRUE(xAsserts.Has("Couldn't create ragdoll, bad things might happen!"));
    EXPECT_EQ(0u, Kelto_Ragdoll_Wrapper::GetNumInUse());
}

TEST_F(RagdollWrapperTest, DestroyingWithOwnerEffectsDestroysTheOwnersServerEntityFromMachineZero)
{
    ASSERT_TRUE(StartServer(false, 0));
    ASSERT_TRUE(Kelto_Network::IsDedicatedServer());
    TestServerEntity* pxOwner = new TestServerEntity(KeltoEntityClass_TimeTrigger, 2600);
    // The handler below is a lambda without captures, so its results go into statics. They are set
    // again before use because statics keep their values if the test is repeated in one run.
    static u32 s_uFrom;
    static u32 s_uDestructs;
    // Starts from a value other than 0, so the final 0 must come from a message.
    s_uFrom = 12345;
    s_uDestructs = 0;
    pxOwner->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
        if (pxMessage->GetID() != KELTO_MSG_DESTRUCT)
            return;
        ++s_uDestructs;
        s_uFrom = pxMessage->GetFromGuid();
    };
    const s32 iKept = Make(2600, 2600);
    const s32 iGone = Make(2601, 2601);
    Kelto_Ragdoll_Wrapper::FindByID(iKept)->SetDestroyOwnerServerEntity(true);
    // Destroyed by the game without owner effects: the owner stays.
    Kelto_Ragdoll_Wrapper::DestroyByID(iKept, false);
    Kelto_Network::FlushMessageBuffers();
    Kelto_Entity_System::Update();
    EXPECT_EQ(0u, s_uDestructs);
    (void)iGone;
    const s32 iAgain = Make(2600, 2600);
    Kelto_Ragdoll_Wrapper::FindByID(iAgain)->SetDestroyOwnerServerEntity(true);
    Kelto_Ragdoll_Wrapper::DestroyByID(iAgain, true);
    Kelto_Network::FlushMessageBuffers();
    Kelto_Entity_System::Update();
    EXPECT_EQ(1u, s_uDestructs);
    EXPECT_EQ(0u, s_uFrom);
}
