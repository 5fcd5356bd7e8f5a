// The fall and its landing, and the climb, mantle and vault over obstacles, on a real actor: the
// fall's animation and its end when the actor lands, the landing's animation by how far it fell and
// its camera dip, the vault's hold on the body and its release, and the generic moves' states.

#include <cmath>
#include <string>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
using talmor_moves_fixture::uANIM_SET;

// These hashes only need to differ from each other and from the fall blueprints that SetUp numbers
// from 0x51A79D28 upwards; a new one here must stay out of that run.
const u32 uFLL_GENERIC_KEY = 0x51A79D20;
const u32 uFLL_VAULT_BLUEPRINT = 0x51A79D21;
const u32 uFLL_VAULT_BLUEPRINT_NO_THRESHOLD = 0x51A79D22;
const f32 fFLL_LENGTH = 2.0f;

// The fall type's minimum drop and the camera offset it dips the view to.
const f32 afFLL_HEIGHTS[TALMOR_NUM_FALL_TYPES] = {2.0f, 4.0f, 6.0f, 8.0f, 10.0f};
// Entry u goes with height u. The 0 of type 0 means no dip at all, so the camera is not touched.
// The others lie below the -2.0 offset that a fall gives the view, so a type 1 landing moves it
// from -2.0 to -2.5 and back.
const f32 afFLL_DIPS[TALMOR_NUM_FALL_TYPES] = {0.0f, -2.5f, -3.0f, -3.5f, -4.0f};

// Keeps each offset it is given in call order, so a test can check both the values and how many
// times the view was set. Tests clear the list just before the step they measure.
class FLLCamera : public Talmor_Move_LocalPlayerCamera
{
public:
    void SetVerticalOffset(f32 fOffset) override { m_afOffsets.push_back(fOffset); }
    std::vector<f32> m_afOffsets;
};

// Stands in for the actor's physics and has no body behind it: it only logs who asked for external
// control to begin or end, in call order.
class FLLPhysicsHandler : public Talmor_ClientActor_PhysicsHandler
{
public:
    void SetupPhysics(u32, Kelto_CollisionObject*, s32, u16) override {}
    Kelto_Physics_Object* GetPhysicsObject() override { return nullptr; }
    void EnableExternalControlPhysics(u32 uRequester) override { m_asLog.push_back("enable " + std::to_string(uRequester)); }
    void DisableExternalControlPhysics(u32 uRequester, bool bKeepPosition) override
    {
        // The suffix makes the keep-position flag part of the text: requester 1 gives "disable 1"
        // without it and "disable 1 keep" with it.
        m_asLog.push_back("disable " + std::to_string(uRequester) + (bKeepPosition ? " keep" : ""));
    }
    std::vector<std::string> m_asLog;
};

// Lets the actor begin a fall where it stands, as its own fall update does when its body starts to
// drop, and puts it the given drop lower.
void FLLDrop(talmor_moves_fixture::Actor& rxActor, f32 fDrop)
{
    // Off the ground, dropping.
    const u32 uGround = rxActor.GetGroundType();
    // With a ground type still set the actor would count as standing. The old type is read first
    // so that it can be put back below.
    rxActor.SetActorFlag(Talmor_ClientEntity_Actor::FLAG_GROUND_TYPE_MASK, false);
    rxActor.ResetFall();
    // The y axis points down here: a positive y velocity is a drop, and adding fDrop to y further
    // on lowers the actor.
    rxActor.m_xVelocity = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    rxActor.UpdateFall(nullptr);
    // Velocity and ground go back to rest once the fall has begun, so later frames see a standing
    // actor that still remembers where its fall started.
    rxActor.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    rxActor.SetActorFlag(uGround, true);
    Kelto_Vector_3 xPosition = rxActor.GetPosition();
    xPosition.y += fDrop;
    // The qualified call runs the base class's SetTransform and passes by any override in the
    // actor's own classes. The position was read after the fall began, so the drop counts from its
    // start; a negative fDrop leaves the actor higher than it began.
    rxActor.Talmor_ClientEntity_PhysicalObject::SetTransform(xPosition, rxActor.GetOrientation());
}

class TalmorMovesFallTest : public talmor_moves_fixture::Fixture
{
protected:
    // The order matters: the base fixture comes first, then the blueprints, then the fall types
    // that are read from them.
    void SetUp() override
    {
        Fixture::SetUp();
        // Every animation key the set must answer for: the fall, the generic moves, and one
        // crouching and one other landing per fall type.
        std::vector<u32> auAnims = {Talmor_Move_Fall::uKEY_FALL, uFLL_GENERIC_KEY};
        for (u32 u = 0; u < TALMOR_NUM_FALL_TYPES; ++u)
        {
            auAnims.push_back(Talmor_Move_Impact::uKEY_BASE_CROUCHING + u);
            auAnims.push_back(Talmor_Move_Impact::uKEY_BASE_OTHER + u);
        }
        // Each key maps to an animation whose hash is the key itself, so the tests can compare
        // GetAnimHash() directly with a key.
        std::vector<TestParam> axKeys;
        for (u32 uKey : auAnims)
            axKeys.push_back(TestParam{uKey, 0, 3, uKey, ""});
        for (u32 uKey : auAnims)
            m_xSkin.m_xAnimation.m_axAnims[uKey].fLength = fFLL_LENGTH;
        // This animation gets a length but no entry in the set, because the move names it by hash
        // and does not look it up by key.
        m_xSkin.m_xAnimation.m_axAnims[Talmor_Move_Fall::uFALL_FROM_COVER_ANIMATION].fLength = fFLL_LENGTH;
        const u32 uParent = Talmor_ClientEntity_Actor::uFALL_BLUEPRINT_PARENT;
        std::vector<TestBlueprint> axFalls = {TestBlueprint{uParent, uParent, 0, {}}};
        // Each fall type is a child of the parent blueprint and carries its height, its dip and
        // its own index u, which ties a row of the two tables to a type number.
        for (u32 u = 0; u < TALMOR_NUM_FALL_TYPES; ++u)
            axFalls.push_back(TestBlueprint{0x51A79D28 + u, 0x51A79D28 + u, uParent,
                                            {Float(0xB893D8A7u, afFLL_HEIGHTS[u]), Float(0x9C0717B4u, afFLL_DIPS[u]),
                                             TestParam{0x7E73E57Eu, 0, 0, u, ""}}});
        // The two vault blueprints differ only in the threshold: one sets 0.4, the other has no
        // parameters at all, which lets the tests see what the vault does by default.
        LoadBlueprints({{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE, {{uANIM_SET, uANIM_SET, 0, axKeys}}},
                        {Talmor_Move::uMOVE_BLUEPRINT_TYPE,
                         {{uFLL_VAULT_BLUEPRINT, uFLL_VAULT_BLUEPRINT, 0,
                           {Float(Talmor_Move_Vault::uKEY_PHYSICS_THRESHOLD, 0.4f)}},
                          {uFLL_VAULT_BLUEPRINT_NO_THRESHOLD, uFLL_VAULT_BLUEPRINT_NO_THRESHOLD, 0, {}}}},
                        {Talmor_ClientEntity_Actor::uBLUEPRINT_TYPE_PLAYER, axFalls}});
        Talmor_ClientEntity_Actor::LoadFallTypes();
        // The moves hold this as a shared pointer to a member of the fixture. GoogleTest destroys
        // the fixture after each test, so TearDown has to clear it.
        Talmor_Move::SetLocalPlayerCamera(&m_xCamera);
    }
    // Undoes SetUp in reverse, so the shared camera and fall types are gone before the base
    // fixture takes down what they were built on.
    void TearDown() override
    {
        Talmor_Move::SetLocalPlayerCamera(nullptr);
        Talmor_ClientEntity_Actor::ClearFallTypes();
        Fixture::TearDown();
    }
    // Builds a float parameter under a raw hash. The helper takes a name, so an empty one is
    // passed and the hash it yields is overwritten.
    static TestParam Float(u32 uKey, f32 f)
    {
        TestParam x = TestParam::Float("", f);
        x.uHash = uKey;
        return x;
    }
    // Gives null both when the system has no such move and when the move is of another class, so
    // callers check the result before using it.
    template <class MOVE> MOVE* Move(talmor_moves_fixture::Actor* pxActor, const char* szName)
    {
        return dynamic_cast<MOVE*>(SystemOf(pxActor).FindMove(Talmor_GetMoveID(szName)));
    }
    // Starts a move the way a received message would: the start data is packed into a record, and
    // the request is read from that record. The start position and auxiliary vector keep their
    // defaults. Returns whether the system accepted the move.
    bool StartGenericMove(talmor_moves_fixture::Actor* pxActor, Talmor_Move* pxMove, u32 uBlueprint)
    {
        Talmor_MoveStartData x;
        x.m_uAnimationKey = uFLL_GENERIC_KEY;
        x.m_uMoveBlueprintHash = uBlueprint;
        x.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
        const std::vector<u8> auc = Record(pxMove->GetHash(), x, Talmor_MoveStartData::uSIZE, {});
        const Kelto_Message_MoveStart xRequest = Request(auc);
        return SystemOf(pxActor).StartMove(pxMove, &xRequest);
    }
    static void MakeLocalPlayer(talmor_moves_fixture::Actor* pxActor)
    {
        pxActor->SetAI(false);
        pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER | Talmor_ClientEntity_Actor::FLAG_PLAYER,
                              true);
    }
    // Puts a logging handler into the actor, with a null body to go with it. The returned pointer
    // is for reading the log; the tests never delete it. Call it before the move starts, or the
    // first requests are missed.
    FLLPhysicsHandler* GivePhysics(talmor_moves_fixture::Actor* pxActor)
    {
        FLLPhysicsHandler* pxPhysics = new FLLPhysicsHandler();
        Talmor_ClientActor_PhysicsHandler* pxHandler = pxPhysics;
        Kelto_Physics_Object* pxBody = nullptr;
        pxActor->TakeBackPhysics(pxHandler, pxBody);
        return pxPhysics;
    }
    FLLCamera m_xCamera;
};

TEST_F(TalmorMovesFallTest, AFallPlaysItsAnimationAndTheLocalPlayersFromCoverLeavesCover)
{
    struct Case
    {
        const char* szName;
        bool bLocal;
        bool bOtherPlayer;
        // The actor's movement state before the fall. Only the local player's cover state is
        // expected to be cleared: the local player goes from 2 to 0, while the AI soldier stays in
        // 1.
        u32 uOwnState;
        u32 uAnim;
        u32 uStateAfter;
        bool bCamera;
    };
    const Case axCases[] = {
        {"an AI soldier", false, false, 0, Talmor_Move_Fall::uKEY_FALL, 0, false},
        {"an AI soldier in cover", false, false, 1, Talmor_Move_Fall::uKEY_FALL, 1, false},
        {"the local player", true, false, 0, Talmor_Move_Fall::uKEY_FALL, 0, true},
        {"the local player from cover", true, false, 2, Talmor_Move_Fall::uFALL_FROM_COVER_ANIMATION, 0, true},
        // Another machine's player, whose actor here has not noticed the fall yet.
        {"another player", false, true, 0, Talmor_Move_Fall::uKEY_FALL, 0, false},
    };
    Kelto_TestAssertCapture xAsserts;
    u32 uGuid = 9335;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // Each case gets a fresh actor with its own id, so no state, stance or move carries over
        // from the case before.
        talmor_moves_fixture::Actor* pxActor = MakeActor(uGuid++, !x.bOtherPlayer);
        if (x.bLocal)
            MakeLocalPlayer(pxActor);
        pxActor->SetMovementState(x.uOwnState);
        // The other player's actor starts as not falling, so the IsFalling check at the end of the
        // case can only pass if the move itself set it.
        pxActor->SetFalling(!x.bOtherPlayer);
        m_xCamera.m_afOffsets.clear();
        Talmor_Move_Fall* pxFall = Move<Talmor_Move_Fall>(pxActor, "Talmor_Move_Fall");
        ASSERT_NE(pxFall, nullptr);
        ASSERT_EQ(pxFall->GetHash(), 0x5765030Du);
        // A fall needs no start record, so the request is null.
        ASSERT_TRUE(SystemOf(pxActor).StartMove(pxFall, nullptr));
        const Talmor_MoveData_Animation* pxData = pxFall->GetAnimationMoveData();
        EXPECT_EQ(pxData->GetAnimHash(), x.uAnim);
        EXPECT_EQ(pxActor->GetMovementState(true), x.uStateAfter);
        EXPECT_FALSE(pxFall->IsNotUpright());
        EXPECT_TRUE(pxData->m_uControllerFlags & 0x10000u);
        EXPECT_TRUE(pxData->IsHoldAtEnd());
        EXPECT_FLOAT_EQ(pxData->m_fDuration, Talmor_Move_Fall::fDURATION);
        EXPECT_EQ(pxFall->GetMoveKind(), 17u);
        // Comparing whole lists checks the count too: the local player's view is set exactly once,
        // to -2.0, and the other actors never touch the camera.
        EXPECT_EQ(m_xCamera.m_afOffsets, x.bCamera ? std::vector<f32>{-2.0f} : std::vector<f32>{});
        EXPECT_FALSE(pxFall->ShouldBreakOut(pxActor));
        EXPECT_TRUE(pxActor->IsFalling()) << "the other player's actor is set falling";
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesFallTest, TheFallEndsWhenTheActorLandsAndTheImpactFollowsUnlessFallDamageIsPending)
{
    // Both passes run the same fall and landing; only the flag differs, so it alone decides
    // whether the impact follows.
    for (const bool bPending : {false, true})
    {
        SCOPED_TRACE(bPending ? "fall damage pending" : "landed");
        talmor_moves_fixture::Actor* pxActor = MakeActor(bPending ? 9340 : 9339, true);
        Talmor_Move_Fall* pxFall = Move<Talmor_Move_Fall>(pxActor, "Talmor_Move_Fall");
        Talmor_Move_Impact* pxImpact = Move<Talmor_Move_Impact>(pxActor, "Talmor_Move_Impact");
        ASSERT_NE(pxImpact, nullptr);
        Kelto_TestAssertCapture xAsserts;
        pxActor->SetFalling(true);
        ASSERT_TRUE(SystemOf(pxActor).StartMove(pxFall, nullptr));
        RunFrame(pxActor);
        RunFrame(pxActor);
        // Two frames with the falling state still set must not end the move, or the landing below
        // would prove nothing.
        ASSERT_EQ(SystemOf(pxActor).GetCurrentMove(), pxFall) << "still falling";
        // The flag has to be in place before the landing frame, since that frame decides whether
        // the impact may start.
        pxActor->SetActorFlag(Talmor_Move_Impact::uACTOR_FLAG_FALL_DAMAGE_PENDING, bPending);
        FLLDrop(*pxActor, 5.0f);
        // Comes after FLLDrop because the drop begins a fall of its own. The next frame then sees
        // an actor that has landed 5 m below its start.
        pxActor->SetFalling(false);
        RunFrame(pxActor);
        EXPECT_EQ(SystemOf(pxActor).GetCurrentMove(), bPending ? nullptr : pxImpact);
        if (!bPending)
        {
            // 5.0 reaches the second height, 4.0, but not the third, 6.0, so the index is 1 and
            // the key is the base plus 1.
            EXPECT_EQ(pxImpact->GetAnimationMoveData()->GetAnimHash(), Talmor_Move_Impact::uKEY_BASE_OTHER + 1)
                << "a 5 m drop is fall type 1";
            EXPECT_EQ(pxImpact->GetMoveKind(), 17u);
            EXPECT_TRUE(pxActor->IsPlayingFallOrImpactMove());
        }
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesFallTest, TheImpactKeyIsItsBasePlusTheFallType)
{
    struct Case
    {
        f32 fDrop;
        bool bCrouching;
        u32 uKey;
        f32 fDip;
    };
    const u32 C = Talmor_Move_Impact::uKEY_BASE_CROUCHING, O = Talmor_Move_Impact::uKEY_BASE_OTHER;
    // The type is the highest one whose height the drop reaches: 7.0 passes 6.0 but not 8.0,
    // giving type 2 and a dip of -3.0. The ends are clamped: 1.0 and even -3.0 (landing higher
    // than the start) give type 0, and 50.0 gives the last type, 4. Stance changes only the base
    // of the key, not the type or the dip.
    const Case axCases[] = {
        {1.0f, false, O + 0, 0.0f},   {1.0f, true, C + 0, 0.0f},   {2.0f, false, O + 0, 0.0f},
        {2.5f, false, O + 0, 0.0f},   {5.0f, true, C + 1, -2.5f},  {7.0f, false, O + 2, -3.0f},
        {9.0f, true, C + 3, -3.5f},   {50.0f, false, O + 4, -4.0f}, {-3.0f, false, O + 0, 0.0f},
    };
    // One actor serves all the cases. FLLDrop resets the fall each time, so the drops do not add
    // up although the actor's position does.
    talmor_moves_fixture::Actor* pxActor = MakeActor(9341, true);
    Talmor_Move_Impact* pxImpact = Move<Talmor_Move_Impact>(pxActor, "Talmor_Move_Impact");
    ASSERT_NE(pxImpact, nullptr);
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(std::to_string(x.fDrop) + (x.bCrouching ? " crouching" : ""));
        // The stance is set before the move starts, because the start picks the base of the key.
        pxActor->ChangeStance(x.bCrouching ? TALMOR_ACTORSTANCE_CROUCHING : TALMOR_ACTORSTANCE_STANDING, true);
        FLLDrop(*pxActor, x.fDrop);
        ASSERT_TRUE(SystemOf(pxActor).StartMove(pxImpact, nullptr));
        EXPECT_EQ(pxImpact->GetAnimationMoveData()->GetAnimHash(), x.uKey);
        EXPECT_FLOAT_EQ(pxImpact->GetCameraDip(), x.fDip);
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
    // Checked before the flag is set, so that the refusal below can only come from the flag.
    EXPECT_TRUE(pxImpact->CanStart());
    pxActor->SetActorFlag(Talmor_Move_Impact::uACTOR_FLAG_FALL_DAMAGE_PENDING, true);
    EXPECT_FALSE(pxImpact->CanStart()) << "flag 0x800 set";
}

TEST_F(TalmorMovesFallTest, TheLocalPlayersLandingDipsTheViewThereAndBack)
{
    struct Case
    {
        f32 fDrop;
        f32 fProgress;
        f32 fOffset; // NaN: the camera is left alone
    };
    // NaN marks a case in which no offset is expected. It does not compare equal even to itself,
    // so the loop tests for it with std::isnan.
    const f32 fNone = std::nanf("");
    // The view moves in a straight line from -2.0 to the dip at half way and back. For a 5 m drop
    // the dip is -2.5: at 0.25 it is half way there, -2.0 - 0.5 * 0.5 = -2.25, and at 0.75 it is
    // at -2.25 again on the way back.
    const Case axCases[] = {
        {5.0f, 0.0f, -2.0f},  {5.0f, 0.25f, -2.25f}, {5.0f, 0.5f, -2.5f},
        {5.0f, 0.75f, -2.25f}, {5.0f, 1.0f, -2.0f},  {1.0f, 0.5f, fNone},
    };
    talmor_moves_fixture::Actor* pxActor = MakeActor(9342, true);
    MakeLocalPlayer(pxActor);
    Talmor_Move_Impact* pxImpact = Move<Talmor_Move_Impact>(pxActor, "Talmor_Move_Impact");
    ASSERT_NE(pxImpact, nullptr);
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(std::to_string(x.fDrop) + " at " + std::to_string(x.fProgress));
        FLLDrop(*pxActor, x.fDrop);
        ASSERT_TRUE(SystemOf(pxActor).StartMove(pxImpact, nullptr));
        // A frame runs first so that the landing's animation is playing and Last() refers to it.
        RunFrame(pxActor);
        m_xSkin.m_xAnimation.Last().fParametric = x.fProgress;
        // Drops whatever the start and the first frame wrote, so exactly one offset is expected
        // from the frame at the chosen progress.
        m_xCamera.m_afOffsets.clear();
        RunFrame(pxActor);
        if (std::isnan(x.fOffset))
        {
            EXPECT_TRUE(m_xCamera.m_afOffsets.empty()) << "a dip of 0 leaves the camera alone";
        }
        else
        {
            ASSERT_EQ(m_xCamera.m_afOffsets.size(), 1u);
            EXPECT_NEAR(m_xCamera.m_afOffsets[0], x.fOffset, 1e-5f);
        }
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesFallTest, TheVaultHoldsTheBodyOutOfThePhysicsUntilItsThreshold)
{
    struct Case
    {
        const char* szName;
        u32 uBlueprint;
        f32 fFirstProgress;
        bool bHeldAfterFirst;
    };
    // The hold ends once progress reaches the threshold: 0.39 still holds and 0.4 itself releases.
    // Without the parameter the threshold acts as 0, so the first frame releases the body even at
    // progress 0.0.
    const Case axCases[] = {
        {"no threshold parameter", uFLL_VAULT_BLUEPRINT_NO_THRESHOLD, 0.0f, false},
        {"threshold 0.4, before it", uFLL_VAULT_BLUEPRINT, 0.39f, true},
        {"threshold 0.4, at it", uFLL_VAULT_BLUEPRINT, 0.4f, false},
    };
    talmor_moves_fixture::Actor* pxActor = MakeActor(9343, true);
    Talmor_Move_Vault* pxVault = Move<Talmor_Move_Vault>(pxActor, "Talmor_Move_Vault");
    ASSERT_NE(pxVault, nullptr);
    // The hold is already on before any start. The same check inside the loop shows that each
    // start turns it on again after the previous case released it.
    EXPECT_TRUE(pxVault->IsNotUpright()) << "held from construction";
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        ASSERT_TRUE(StartGenericMove(pxActor, pxVault, x.uBlueprint));
        EXPECT_TRUE(pxVault->IsNotUpright());
        EXPECT_TRUE(pxActor->IsVaulting());
        EXPECT_EQ(pxVault->GetMoveKind(), 1u);
        EXPECT_TRUE(pxVault->GetAnimationMoveData()->IsHoldAtEnd());
        // Starts the animation by hand so that its progress can be set before the first frame.
        // Otherwise that frame would be judged at a progress the case did not choose.
        pxVault->StartAnimationData();
        m_xSkin.m_xAnimation.Last().fParametric = x.fFirstProgress;
        RunFrame(pxActor);
        EXPECT_EQ(pxVault->IsNotUpright(), x.bHeldAfterFirst);
        // 0.45 is past the 0.4 threshold, so the held case must release now and the released ones
        // must stay released.
        m_xSkin.m_xAnimation.Last().fParametric = 0.45f;
        RunFrame(pxActor);
        EXPECT_FALSE(pxVault->IsNotUpright());
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesFallTest, AFallingVaulterBreaksAndTheFinishReleasesTheBodyKeepingItsPlace)
{
    talmor_moves_fixture::Actor* pxActor = MakeActor(9344, true);
    // Given before the vault starts, so that the handler is the one the vault makes its requests
    // to.
    FLLPhysicsHandler* pxPhysics = GivePhysics(pxActor);
    Talmor_Move_Vault* pxVault = Move<Talmor_Move_Vault>(pxActor, "Talmor_Move_Vault");
    ASSERT_NE(pxVault, nullptr);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(StartGenericMove(pxActor, pxVault, uFLL_VAULT_BLUEPRINT));
    EXPECT_EQ(pxVault->GetPhysicsThreshold(), 0.4f);
    // One frame without falling shows that the vault survives by itself and that the break below
    // is due to the fall.
    RunFrame(pxActor);
    ASSERT_EQ(SystemOf(pxActor).GetCurrentMove(), pxVault);
    pxActor->SetFalling(true);
    // Leaves only what the breaking frame logs. Only the last entry is compared, since the vault's
    // own release comes at the end.
    pxPhysics->m_asLog.clear();
    RunFrame(pxActor);
    EXPECT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr) << "falling forces the break";
    EXPECT_TRUE(pxVault->GetGameFlags() & TALMOR_MOVEFLAG_BREAK_REQUESTED);
    // The generic move's tracks, then the vault's own release with the move's keep-position flag.
    ASSERT_FALSE(pxPhysics->m_asLog.empty());
    EXPECT_EQ(pxPhysics->m_asLog.back(), "disable 1");
    // Must be cleared before the second vault, or its first frame would break it too.
    pxActor->SetFalling(false);

    // Set before the start and expected to survive it: the release at the end has to carry the
    // flag, seen as " keep" in the log.
    pxVault->SetMoveFlags(TALMOR_MOVEFLAG_KEEP_POSITION, true);
    ASSERT_TRUE(StartGenericMove(pxActor, pxVault, uFLL_VAULT_BLUEPRINT));
    pxPhysics->m_asLog.clear();
    RunFrame(pxActor);
    m_xSkin.m_xAnimation.FinishAll();
    // The vault may take some frames to end after its animation has finished. The limit of 40
    // turns a vault that never ends into a failed check below instead of a test that hangs.
    for (u32 u = 0; u < 40 && SystemOf(pxActor).GetCurrentMove() == pxVault; ++u)
        RunFrame(pxActor);
    EXPECT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr);
    ASSERT_FALSE(pxPhysics->m_asLog.empty());
    EXPECT_EQ(pxPhysics->m_asLog.back(), "disable 1 keep");
}

TEST_F(TalmorMovesFallTest, ClimbAndMantleLeaveCoverHalfWayAndEndOutOfIt)
{
    struct Case
    {
        const char* szMove;
        u32 uKind;
        u32 uOwnState;
        u32 uFirst, uSecond;
    };
    // An actor that starts in a nonzero state gets 7 in the first half and 8 from half way,
    // whichever of the states 1, 2 or 11 it had. One that starts in 0 stays in 0 throughout, as
    // the second ClimbUp row shows. All of them end in 0.
    const Case axCases[] = {
        {"Talmor_Move_ClimbUp", 3, 1, 7, 8},
        {"Talmor_Move_MantleOn", 2, 2, 7, 8},
        {"Talmor_Move_ClimbUp", 3, 0, 0, 0},
        {"Talmor_Move_Vault", 1, 11, 7, 8},
    };
    Kelto_TestAssertCapture xAsserts;
    u32 uGuid = 9345;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(std::string(x.szMove) + " from state " + std::to_string(x.uOwnState));
        talmor_moves_fixture::Actor* pxActor = MakeActor(uGuid++, true);
        pxActor->SetMovementState(x.uOwnState);
        // Fetched by the base type, because the rows name different move classes and only the
        // common interface is used.
        Talmor_Move* pxMove = Move<Talmor_Move>(pxActor, x.szMove);
        ASSERT_NE(pxMove, nullptr);
        ASSERT_TRUE(StartGenericMove(pxActor, pxMove, 0));
        EXPECT_EQ(pxMove->GetMoveKind(), x.uKind);
        EXPECT_EQ(pxMove->GetMovementState(), x.uFirst);
        RunFrame(pxActor);
        // Exactly half way must already count as the second half: state 8 is expected at 0.5, not
        // just beyond it.
        m_xSkin.m_xAnimation.Last().fParametric = 0.5f;
        RunFrame(pxActor);
        EXPECT_EQ(pxMove->GetMovementState(), x.uSecond);
        m_xSkin.m_xAnimation.FinishAll();
        for (u32 u = 0; u < 40 && SystemOf(pxActor).GetCurrentMove() == pxMove; ++u)
            RunFrame(pxActor);
        EXPECT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr);
        EXPECT_EQ(pxMove->GetMovementState(), 0u);
    }
}

// An aborted vault can leave the weapon hanging where the vault put it, out of the hand: the abort draws it
// again. An aborted climb leaves the weapon alone.
TEST_F(TalmorMovesFallTest, AnAbortedVaultDrawsTheWeaponItLeftOutOfTheHand)
{
    talmor_moves_fixture::Actor* pxActor = MakeActor(9892, true);
    // The actor gets a plain pointer; the fixture goes on owning the gun.
    pxActor->m_pxWeapon = m_xGun.get();
    Kelto_TestAssertCapture xAsserts;
    // The climb first: a draw it made would show, as the gun is not yet on its way out.
    for (const char* szMove : {"Talmor_Move_ClimbUp", "Talmor_Move_Vault"})
    {
        SCOPED_TRACE(szMove);
        Talmor_Move* pxMove = Move<Talmor_Move>(pxActor, szMove);
        ASSERT_NE(pxMove, nullptr);
        ASSERT_TRUE(StartGenericMove(pxActor, pxMove, uFLL_VAULT_BLUEPRINT));
        RunFrame(pxActor);
        ASSERT_EQ(SystemOf(pxActor).GetCurrentMove(), pxMove);
        // Draws are counted as a difference, so earlier ones do not matter: the vault must add
        // exactly one, the climb none.
        const u32 uBefore = m_xGun->m_uDraws;
        // The second argument is false here, unlike in the other tests, which pass true when they
        // clear a move away between cases.
        ASSERT_TRUE(SystemOf(pxActor).StopCurrentMove(true, false));
        EXPECT_EQ(m_xGun->m_uDraws - uBefore, std::string(szMove) == "Talmor_Move_Vault" ? 1u : 0u);
    }
    // Without a weapon of the weapon class nothing is drawn.
    pxActor->m_pxWeapon = m_xWeapon.get();
    // The same abort as in the loop, but with the fixture's other weapon in the actor's place, so
    // the gun's count must not move.
    Talmor_Move* pxVault = Move<Talmor_Move>(pxActor, "Talmor_Move_Vault");
    ASSERT_TRUE(StartGenericMove(pxActor, pxVault, uFLL_VAULT_BLUEPRINT));
    RunFrame(pxActor);
    const u32 uBefore = m_xGun->m_uDraws;
    ASSERT_TRUE(SystemOf(pxActor).StopCurrentMove(true, false));
    EXPECT_EQ(m_xGun->m_uDraws, uBefore);
}

// A vault's record can come from a player's machine: a value that is not a number places nothing.
TEST_F(TalmorMovesFallTest, AVaultRefusesANonFiniteRecord)
{
    talmor_moves_fixture::Actor* pxActor = MakeActor(9349, true);
    Talmor_Move_Vault* pxVault = Move<Talmor_Move_Vault>(pxActor, "Talmor_Move_Vault");
    ASSERT_NE(pxVault, nullptr);
    const f32 fNaN = std::nanf("");
    // One pass for each of the start position, the direction and the auxiliary vector, so a check
    // left out for one of them cannot hide behind the others.
    for (u32 uField = 0; uField < 3; ++uField)
    {
        SCOPED_TRACE(uField);
        // The report limiter keeps its state between passes. Without the reset, the repeated
        // message could be held back and the check for its text would fail.
        Talmor_MoveStartData_GetReportLimiter().Reset();
        Talmor_MoveStartData x;
        x.m_uAnimationKey = uFLL_GENERIC_KEY;
        x.m_uMoveBlueprintHash = uFLL_VAULT_BLUEPRINT;
        Kelto_Vector_3* apx[3] = {&x.m_xStartPosition, &x.m_xStartDirection, &x.m_xAuxiliaryVector};
        // Only y of one vector is spoiled; the rest keeps its defaults, so the refusal must come
        // from this single component.
        apx[uField]->y = fNaN;
        const std::vector<u8> auc = Record(pxVault->GetHash(), x, Talmor_MoveStartData::uSIZE, {});
        const Kelto_Message_MoveStart xRequest = Request(auc);
        // Created inside the loop, so each pass has to raise the message itself and cannot pass on
        // one captured earlier.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(SystemOf(pxActor).StartMove(pxVault, &xRequest));
        EXPECT_TRUE(xAsserts.Has("Invalid start position, direction or vector for move"));
        EXPECT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr);
        // A frame is run after the refusal to show that no part of the record reached the actor:
        // its position is still finite once it has been updated.
        RunFrame(pxActor);
        EXPECT_TRUE(std::isfinite(pxActor->GetPosition().y));
    }
}
} // namespace
