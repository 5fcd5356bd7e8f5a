// The moves two soldiers play together, on two real actors in one movement world: the stealth
// kill and its victim, the grab, pick-up, carry and drop of a body, and the moves a soldier plays
// over something at its feet (the revival chain, the corpse search, the crate use).

#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/animation/kelto_animation_ragdollview.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_paired.h"
#include "tests/kelto/independent/physics/kelto_physics_ragdoll_test_support.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
using talmor_moves_fixture::uANIM_SET;
using kelto_move_test::ControllerRecord;

// The killer, victim and third GUIDs are given to actors by Make and reused across tests, so
// uPR_KILLER is also the carrier, the reviver and the searcher. uPR_NOBODY is never made, which is
// what a start against a missing partner needs.
const u32 uPR_KILLER = 9350;
const u32 uPR_VICTIM = 9351;
const u32 uPR_THIRD = 9352;
const u32 uPR_NOBODY = 9399;
const u32 uPR_GRAB_POINT = 0x51A79D40;
// Load gives this hash no blueprint, so a grab that names it has no grab point to read.
const u32 uPR_MISSING_GRAB_POINT = 0x51A79D41;
// A carrier drop key other than 0x8E398EB5. It stands in auPR_KEYS so that it has an animation to
// play, and it makes the body answer with 0x965F8A31 instead of 0xDC07AA3A.
const u32 uPR_OTHER_DROP_KEY = 0x51A79D42;
// The grab point's four animations.
const u32 uPR_GRAB = 0x51A79D43, uPR_GRABBED = 0x51A79D44, uPR_PICKUP = 0x51A79D45, uPR_PICKEDUP = 0x51A79D46;
// The two blueprints carry no parameters. A record names one of them beside the matching killer
// key, standing with 0x5DBB8516 and crouched with 0x81CA4C69.
const u32 uPR_STEALTH_STANDING_BP = 0x9356C105, uPR_STEALTH_CROUCHED_BP = 0x9B4A7182;
// The actors' body: a chain of the fixture skin's four bones.
const char* const szPR_RAGDOLL = "paired_moves_ragdoll";

// Every key the moves read from the animation set; each names an animation of its own hash.
const u32 auPR_KEYS[] = {0x5DBB8516, 0x81CA4C69, 0x1E9B9257, 0x7A15D0EA, 0x1661BDB9, 0x8E398EB5, 0xDC07AA3A,
                         0x965F8A31, 0x2A6DE81B, 0x35D2D7C2, 0xCFD2237B, 0x22330324, 0xEF57FA9C, uPR_OTHER_DROP_KEY};

// An actor whose weapon handling the test reads.
class PRActor : public talmor_moves_fixture::Actor
{
public:
    // Both named bases are virtual, so this most derived class has to construct them itself. The
    // GUID passed here is the unregistered one; Make announces the real one to the entity system
    // just before the constructor runs.
    PRActor()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID)
    {
    }
    // Replaces the real stowing with a flag and a count, so no weapon animation or entity is
    // touched. The argument is ignored.
    void StowWeapon(bool) override
    {
        m_bStowed = true;
        ++m_uStows;
    }
    void DrawWeapon(bool) override
    {
        m_bStowed = false;
        ++m_uDraws;
    }
    // Answers from the same flag that StowWeapon and DrawWeapon set, so a move that asks sees the
    // result of its own earlier call.
    bool IsWeaponStowed() override { return m_bStowed; }
    bool m_bStowed = false;
    u32 m_uStows = 0;
    // Tests compare this with a value read beforehand, since the flag alone cannot tell one draw
    // from two.
    u32 m_uDraws = 0;
};

// The actor's own handler, whose ragdoll is real; the test sets whether it was made by the handler, and the
// animation's flags.
class PRHandler : public Talmor_ClientActor_AnimationHandler
{
public:
    // Keeps a reference to the real handler without owning it. The real one must outlive the
    // wrapper, and TearDown puts it back on the actor before the wrapper is destroyed.
    explicit PRHandler(Talmor_ClientActor_AnimationHandler& rxReal) : m_rxReal(rxReal) {}
    // Answers from the test's flag, while IsRagdollActive and IsRagdollBodyActive below ask the
    // real handler. A test can therefore claim a ragdoll made by the handler without any physics
    // body behind it, or have a real ragdoll while this still says false.
    bool IsRagdoll() override { return m_bRagdoll; }
    // The real handler does the work and m_bRagdoll stays as it was; a test that wants IsRagdoll
    // to answer true sets the flag itself.
    bool MakeRagdoll(const Kelto_Vector_3& p, const Kelto_Matrix_3x3& o) override { return m_rxReal.MakeRagdoll(p, o); }
    s32 GetRagdollID() override { return -1; }
    // Clears the flag alone and leaves the real handler untouched, so a test can see from
    // m_bRagdoll that a move asked for the ragdoll to stop.
    void SetNotRagdoll() override { m_bRagdoll = false; }
    bool IsRagdollActive() override { return m_rxReal.IsRagdollActive(); }
    bool IsRagdollBodyActive() override { return m_rxReal.IsRagdollBodyActive(); }
    void SetRagdollActive(bool b) override { m_rxReal.SetRagdollActive(b); }
    bool StartRecoveryAnimation(u32, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, const void*) override { return false; }
    bool HasAnimation() override { return m_rxReal.HasAnimation(); }
    // Gives the flags the test has set instead of those of a playing animation, so an action point
    // can be raised in a chosen frame and held for as long as needed.
    u32 GetControllerFlags() override { return m_uFlags; }
    u32 GetEventFlags() override { return 0; }
    // Counts the call and does not pass it on; the victim's ragdoll test expects exactly one.
    void ClearRootGroupTween() override { ++m_uRootTweenClears; }
    bool GetRootMotion(Kelto_Vector_3& x) override { return m_rxReal.GetRootMotion(x); }
    bool GetRootDeltaRotation(Kelto_Quat& q) override { return m_rxReal.GetRootDeltaRotation(q); }
    bool IsSkinSlotUsed(u32 u) override { return m_rxReal.IsSkinSlotUsed(u); }
    void SetSkin(u32 u, u32 h) override { m_rxReal.SetSkin(u, h); }
    void ClearSkin(u32 u) override { m_rxReal.ClearSkin(u); }
    void ResetTextureAnimation() override {}
    void CreateDeadPoseAnimation(u32) override {}
    u32 GetStateIndex() override { return m_rxReal.GetStateIndex(); }
    bool GetAnimStateData(Talmor_ClientActor_AnimStateData& x) override { return m_rxReal.GetAnimStateData(x); }
    void PlayDeathPair(u32, u32) override {}
    bool PlayFlinch(s32, f32, const Kelto_Vector_3&, bool, bool, bool) override { return false; }
    void StartDeathAnimation(u32) override {}
    void PlayVehicleHitReaction(u32, u32) override {}
    void StartHitBlend(s32, f32) override {}
    void SetFirstSkinHitWeight(f32) override {}

    Talmor_ClientActor_AnimationHandler& m_rxReal;
    bool m_bRagdoll = false;
    u32 m_uFlags = 0;
    u32 m_uRootTweenClears = 0;
};

// The actors made here share the one skin m_xSkin, so the controllers of both partners are
// recorded in the same place and are told apart by controller hash. Tests drive an animation by
// writing to its record (progress, tags, finished) and then running frames.
class TalmorMovesPairedTest : public talmor_moves_fixture::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Physics must run before ragdolls are made, and the ragdoll description has to exist by
        // the time actors are built from the blueprint that Load ties to its name.
        Kelto_Physics_System::Initialise();
        Kelto_TestRagdollSpec xChain;
        xChain.m_uBones = 4;
        ASSERT_NE(Kelto_TestRagdollDescription(szPR_RAGDOLL, xChain), nullptr);
        // The source is static and so outlives the test; TearDown sets it back to null to keep it
        // out of the tests that follow.
        Talmor_Vertebrate_AnimationHandler::SetRagdollAnimationSource(&Kelto_Animation_RagdollView::Of);
        Load({});
        // The lengths carry the timing the tests check: three tenths of the 2 s grab is 0.6 s, and
        // three quarters of the 2 s grabbed animation is 1.5 s, longer than the 0.5 s limit of its
        // tween. Load sets lengths for auPR_KEYS alone, so these four are set here.
        m_xSkin.m_xAnimation.m_axAnims[uPR_GRAB].fLength = 2.0f;
        m_xSkin.m_xAnimation.m_axAnims[uPR_GRABBED].fLength = 2.0f;
        m_xSkin.m_xAnimation.m_axAnims[uPR_PICKUP].fLength = 1.0f;
        m_xSkin.m_xAnimation.m_axAnims[uPR_PICKEDUP].fLength = 1.0f;
    }
    void TearDown() override
    {
        // The real handlers go back first. Were the wrappers freed before this loop, the actors
        // would hold pointers to destroyed handlers while the rest of the teardown runs.
        for (size_t u = 0; u < m_axHandlers.size(); ++u)
            m_axHandlers[u].first->SetAnimHandler(m_axHandlers[u].second);
        m_axHandlers.clear();
        m_apxOwnHandlers.clear();
        // Ragdolls are destroyed while the physics system still runs; its shutdown comes last,
        // after the base fixture has been torn down too.
        Kelto_Ragdoll_Wrapper::DestroyAll();
        Talmor_Vertebrate_AnimationHandler::SetRagdollAnimationSource(nullptr);
        Fixture::TearDown();
        Kelto_Physics_System::Shutdown();
    }
    // The animation set with every key but those left out, the stealth blueprints and the grab point.
    void Load(const std::vector<u32>& auLeftOut)
    {
        // A key left out is missing from the animation set but keeps its length in the skin below,
        // so a start that needs it fails at the set's lookup. Load can be called again in the
        // middle of a test to swap the set under living actors.
        std::vector<TestParam> axKeys;
        for (u32 uKey : auPR_KEYS)
            if (std::find(auLeftOut.begin(), auLeftOut.end(), uKey) == auLeftOut.end())
                axKeys.push_back(TestParam{uKey, 0, 3, uKey, ""});
        // These four bind the grab point's own keys to animations. That is why a grab is started
        // with animation key 0: carrier and body both take their animations from the grab point
        // named in the record.
        const std::vector<TestParam> axGrabPoint = {
            TestParam{Talmor_GrabPoint::uKEY_GRAB_ANIMATION, 0, 3, uPR_GRAB, ""},
            TestParam{Talmor_GrabPoint::uKEY_GRABBED_ANIMATION, 0, 3, uPR_GRABBED, ""},
            TestParam{Talmor_GrabPoint::uKEY_PICKUP_ANIMATION, 0, 3, uPR_PICKUP, ""},
            TestParam{Talmor_GrabPoint::uKEY_PICKEDUP_ANIMATION, 0, 3, uPR_PICKEDUP, ""},
        };
        // In the animation set each key maps to an animation of the same hash, so a test can
        // compare the playing animation directly with the key it expects.
        LoadBlueprints({{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE, {{uANIM_SET, uANIM_SET, 0, axKeys}}},
                        {Talmor_Move::uMOVE_BLUEPRINT_TYPE,
                         {{uPR_STEALTH_STANDING_BP, uPR_STEALTH_STANDING_BP, 0, {}},
                          {uPR_STEALTH_CROUCHED_BP, uPR_STEALTH_CROUCHED_BP, 0, {}},
                          {uPR_GRAB_POINT, uPR_GRAB_POINT, 0, axGrabPoint}}}},
                       {TestParam::Hash("ragdoll", Kelto_GetHashID(szPR_RAGDOLL))});
        for (u32 uKey : auPR_KEYS)
            m_xSkin.m_xAnimation.m_axAnims[uKey].fLength = 2.0f;
    }
    // Builds an actor with a real animation handler, then exchanges its skin for the shared
    // recording one. The order matters: GUID, blueprints, weapon and animations come first, one
    // step and one handler update let them settle, and the transform is set last. The actor is
    // kept in the fixture's m_apxActors.
    PRActor* Make(u32 uGuid, const Kelto_Vector_3& xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f))
    {
        // The constructor passes no GUID of its own, so the pending one has to be set immediately
        // before the new.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        PRActor* pxActor = new PRActor();
        m_apxActors.push_back(pxActor);
        pxActor->SetBlueprintTypeHash(talmor_moves_fixture::uACTOR_BP_TYPE);
        pxActor->SetBlueprintHash(talmor_moves_fixture::uACTOR_BP);
        pxActor->SetHealth(100.0f, 0.0f);
        pxActor->m_pxWeapon = m_xWeapon.get();
        // Collects asserts raised from here to the end of Make, so that setting up an actor does
        // not disturb the counts a test takes later with its own capture.
        Kelto_TestAssertCapture xAsserts;
        pxActor->CreateAnimations();
        Step();
        if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
            pxHandler->Update();
        // The actor's own skin is remembered before it is replaced, as after SetSkin the actor no
        // longer leads to it.
        m_apxOwnSkins.push_back(pxActor->GetSkin());
        pxActor->SetSkin(&m_xSkin);
        pxActor->SetTransform(xPosition, Kelto_Maths::IdentityMatrix3x3);
        return pxActor;
    }
    // Puts a PRHandler in front of the actor's handler and returns it for the test to steer. Call
    // it once per actor: TearDown restores the saved handlers in the order they were saved, so a
    // second wrapper's saved handler would be the first wrapper.
    PRHandler& HandlerOf(PRActor* pxActor)
    {
        m_apxOwnHandlers.push_back(std::make_unique<PRHandler>(*pxActor->GetAnimHandler()));
        // Saved before SetAnimHandler, because afterwards GetAnimHandler would return the wrapper
        // and the real handler could not be restored.
        m_axHandlers.push_back({pxActor, pxActor->GetAnimHandler()});
        pxActor->SetAnimHandler(m_apxOwnHandlers.back().get());
        // The reference stays good when the vector grows, since the wrapper lives behind a
        // unique_ptr and only the pointer is moved.
        return *m_apxOwnHandlers.back();
    }
    static Kelto_Move* Current(PRActor* pxActor) { return SystemOf(pxActor).GetCurrentMove(); }
    // Gives "none" when no move runs, so a comparison of names fails with readable text instead of
    // reading through a null pointer.
    static std::string CurrentName(PRActor* pxActor)
    {
        return Current(pxActor) ? Current(pxActor)->GetName() : "none";
    }
    template <class MOVE> static MOVE* MoveOf(PRActor* pxActor, const char* szName)
    {
        return dynamic_cast<MOVE*>(SystemOf(pxActor).FindMove(Talmor_GetMoveID(szName)));
    }
    // Starts the actor's move from a whole start record.
    bool StartOn(PRActor* pxActor, const char* szMove, const Talmor_MoveStartData& xData)
    {
        // The record is copied so that the move's hash can be filled in without changing the
        // caller's data, then written out as the bytes a start message would carry. The result is
        // whatever StartMove returns, so a refusal comes back as false.
        std::vector<u8> auc(Talmor_MoveStartData::uSIZE, 0);
        Talmor_MoveStartData x = xData;
        x.SetMoveHash(Talmor_GetMoveID(szMove));
        x.Write(auc.data());
        // The bytes are held in a member so that they outlive this call. When the outer vector
        // grows, the inner vectors are moved and their bytes stay at the same address, so records
        // of earlier starts are not disturbed.
        m_aaucRecords.push_back(auc);
        const Kelto_Message_MoveStart xRequest = Request(m_aaucRecords.back());
        return SystemOf(pxActor).StartMove(SystemOf(pxActor).FindMove(Talmor_GetMoveID(szMove)), &xRequest);
    }
    // The controller the actor's current move plays (its animation started).
    ControllerRecord& PlayingOf(PRActor* pxActor)
    {
        // The caller must know that a Talmor_Move is current. The EXPECT reports a null move but
        // does not stop the function, and the next line uses the pointer.
        Talmor_Move* pxMove = dynamic_cast<Talmor_Move*>(Current(pxActor));
        EXPECT_NE(pxMove, nullptr);
        // The animation is started by hand so that its controller exists in the skin's records
        // before it is looked up, even when no frame has run since the move began.
        pxMove->StartAnimationData();
        return m_xSkin.m_xAnimation.m_axControllers[pxMove->GetAnimationMoveData()->GetControllerHash()];
    }
    // Asking is not passive: it goes through PlayingOf and so starts the move's animation.
    u32 PlayingAnimOf(PRActor* pxActor) { return PlayingOf(pxActor).uAnimHash; }
    // Each frame steps the world once and then updates the listed actors' moves in the order
    // given. An actor left out does not advance its move, which tests use to look at one partner
    // while the other waits.
    void Frames(std::initializer_list<PRActor*> apxActors, u32 uCount)
    {
        for (u32 u = 0; u < uCount; ++u)
        {
            Step();
            for (PRActor* pxActor : apxActors)
                SystemOf(pxActor).Update();
        }
    }
    // Frames until the actor's move is over (its tracks run out after its animation), at most a few seconds.
    void UntilOver(PRActor* pxActor, const char* szMove)
    {
        // At 1/8 s a frame, 40 frames are 5 s. The loop also ends when a chained move takes over,
        // since the name then differs. Running out of frames is not reported here, so the caller
        // checks the current move afterwards.
        for (u32 u = 0; u < 40 && CurrentName(pxActor) == szMove; ++u)
            Frames({pxActor}, 1);
    }
    // A start one unit ahead of the origin, facing +Z, which is also the way an actor from Make
    // faces. The move hash is left for StartOn to fill in, and a test overwrites the position or
    // direction where it wants a real approach or turn.
    static Talmor_MoveStartData Record(u32 uTarget, u32 uKey, u32 uBlueprint)
    {
        Talmor_MoveStartData x;
        x.m_xStartPosition = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        x.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        x.m_uTargetGuid = uTarget;
        x.m_uAnimationKey = uKey;
        x.m_uMoveBlueprintHash = uBlueprint;
        return x;
    }
    // The actor's own handler hands its body to a ragdoll, as a death does; the body itself is still falling.
    static bool GoLimp(PRActor* pxActor)
    {
        // This is the actor's own handler, reached by another getter than the one HandlerOf wraps,
        // so the wrapper's m_bRagdoll stays false even though a real ragdoll now runs.
        Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler();
        if (!pxHandler || !pxHandler->StartRagdoll(pxActor->GetPosition(), pxActor->GetOrientation()))
            return false;
        // Pins down the state the tests need: the ragdoll has taken over but its body is not yet
        // reported active, so a move that ends in the next frame did not wait for the body.
        EXPECT_FALSE(pxHandler->IsRagdollBodyActive());
        return true;
    }
    // Gives -1 when the actor has no handler or no IK solver. A test that depends on the solver
    // first asserts a value of at least 0, so that a missing one is not taken for a shift.
    static f32 Override(PRActor* pxActor)
    {
        Kelto_Animation_IK_Solver* pxSolver =
            pxActor->GetAnimationHandler() ? pxActor->GetAnimationHandler()->GetIKSolver() : nullptr;
        return pxSolver ? pxSolver->GetRootBoneShiftOverride() : -1.0f;
    }

    std::vector<std::vector<u8>> m_aaucRecords;
    std::vector<std::unique_ptr<PRHandler>> m_apxOwnHandlers;
    // Each actor with the handler it had before HandlerOf replaced it; TearDown walks this list to
    // put them back.
    std::vector<std::pair<PRActor*, Talmor_ClientActor_AnimationHandler*>> m_axHandlers;
};

// ---------------------------------------------------------------------------
// Stealth kill

TEST_F(TalmorMovesPairedTest, StealthKillStartsItsVictimInTheSameStartWithTheKeyOfItsVariant)
{
    struct Case
    {
        u32 uKillerKey, uBlueprint, uVictimKey;
    };
    // The victim's key is not in the record; it follows from the killer's variant. The standing
    // 0x5DBB8516 has to give 0x1E9B9257 and the crouched 0x81CA4C69 has to give 0x7A15D0EA.
    const Case axCases[] = {{0x5DBB8516, uPR_STEALTH_STANDING_BP, 0x1E9B9257},
                            {0x81CA4C69, uPR_STEALTH_CROUCHED_BP, 0x7A15D0EA}};
    PRActor* pxKiller = Make(uPR_KILLER);
    PRActor* pxVictim = Make(uPR_VICTIM, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uKillerKey);
        // The second case would otherwise find the victim still in the move of the first, and its
        // name would prove nothing about the new start. In the first case there is no move to
        // stop.
        SystemOf(pxVictim).StopCurrentMove(true, true);
        ASSERT_TRUE(StartOn(pxKiller, "Talmor_Move_StealthKill", Record(uPR_VICTIM, x.uKillerKey, x.uBlueprint)));
        // No frame has run since StartOn, so the victim's move can only have been started from
        // within the killer's own start.
        ASSERT_EQ(CurrentName(pxVictim), "Talmor_Move_StealthKilled");
        EXPECT_EQ(Current(pxVictim)->GetStartFrame(), Current(pxKiller)->GetStartFrame()) << "one frame for both";
        EXPECT_EQ(PlayingAnimOf(pxVictim), x.uVictimKey);
        EXPECT_EQ(pxVictim->GetStealthKillerGuid(), uPR_KILLER);
        EXPECT_TRUE(pxKiller->m_bStowed);
    }
}

TEST_F(TalmorMovesPairedTest, AVictimAboveTheStartPositionIsLoweredOntoIt)
{
    PRActor* pxKiller = Make(uPR_KILLER);
    PRActor* pxVictim = Make(uPR_VICTIM);
    // The helper's -1 for a missing solver would make the comparisons below fail for the wrong
    // reason, so the solver is asserted first.
    ASSERT_GE(Override(pxVictim), 0.0f) << "the victim's handler has its IK solver";
    // Y points down: -0.3 is above the start position at y = 0.
    const struct
    {
        // Only the height above the start position becomes a shift: a victim at -0.3 over a start
        // at 0 gets 0.3. One level with the start or 0.4 below it gets no override.
        f32 fVictimY, fOverride;
    } axCases[] = {{-0.3f, 0.3f}, {0.0f, Kelto_Animation_IK_Solver::NO_OVERRIDE}, {0.4f, Kelto_Animation_IK_Solver::NO_OVERRIDE}};
    Kelto_TestAssertCapture xAsserts;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.fVictimY);
        // The first case leaves 0.3 in the solver. Without this reset the later cases would read
        // that old value instead of what their own start did.
        pxVictim->GetAnimationHandler()->GetIKSolver()->SetRootBoneShiftOverride(Kelto_Animation_IK_Solver::NO_OVERRIDE);
        pxVictim->SetTransform(Kelto_Vector_3(0.0f, x.fVictimY, 1.0f), Kelto_Maths::IdentityMatrix3x3);
        Talmor_MoveStartData xData = Record(uPR_VICTIM, 0x5DBB8516, uPR_STEALTH_STANDING_BP);
        xData.m_xStartPosition = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        ASSERT_TRUE(StartOn(pxKiller, "Talmor_Move_StealthKill", xData));
        ASSERT_EQ(CurrentName(pxVictim), "Talmor_Move_StealthKilled");
        // The tolerance grows with the expected value, so one line serves both the 0.3 shift,
        // compared to within 1e-5, and the NO_OVERRIDE constant.
        EXPECT_NEAR(Override(pxVictim), x.fOverride, 1e-5f * std::max(1.0f, x.fOverride));
    }
}

TEST_F(TalmorMovesPairedTest, AVictimGoneToRagdollEndsItsMoveAtOnce)
{
    PRActor* pxKiller = Make(uPR_KILLER);
    PRActor* pxVictim = Make(uPR_VICTIM);
    PRHandler& rxHandler = HandlerOf(pxVictim);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(StartOn(pxKiller, "Talmor_Move_StealthKill", Record(uPR_VICTIM, 0x5DBB8516, uPR_STEALTH_STANDING_BP)));
    pxVictim->SetStealthKillerGuid(uPR_KILLER);
    // Two frames without a ragdoll show that the victim's move keeps running on its own, so the
    // end seen further down is owed to the ragdoll.
    Frames({pxKiller, pxVictim}, 2);
    ASSERT_EQ(CurrentName(pxVictim), "Talmor_Move_StealthKilled") << "its animation still plays";
    ASSERT_TRUE(GoLimp(pxVictim));
    // Only the victim is updated. One frame has to be enough to end its move, forget the killer
    // and clear the root tween once, while the killer's move goes on.
    Frames({pxVictim}, 1);
    EXPECT_EQ(Current(pxVictim), nullptr);
    EXPECT_EQ(pxVictim->GetStealthKillerGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(rxHandler.m_uRootTweenClears, 1u);
    EXPECT_EQ(CurrentName(pxKiller), "Talmor_Move_StealthKill");
}

TEST_F(TalmorMovesPairedTest, KillerRunsAloneWithoutAVictimThatStarts)
{
    PRActor* pxKiller = Make(uPR_KILLER);
    PRActor* pxVictim = Make(uPR_VICTIM);
    Kelto_TestAssertCapture xAsserts;
    // Nobody of that GUID.
    ASSERT_TRUE(StartOn(pxKiller, "Talmor_Move_StealthKill", Record(uPR_NOBODY, 0x5DBB8516, uPR_STEALTH_STANDING_BP)));
    // The start succeeded although no actor has the target's GUID: a missing victim does not hold
    // the killer back.
    EXPECT_EQ(CurrentName(pxKiller), "Talmor_Move_StealthKill");
    // A victim without the animation of its key.
    Load({0x1E9B9257});
    // The set just loaded lacks only the standing victim's key. The killer's own key is still
    // there, so its start goes through and the victim's alone fails.
    ASSERT_TRUE(StartOn(pxKiller, "Talmor_Move_StealthKill", Record(uPR_VICTIM, 0x5DBB8516, uPR_STEALTH_STANDING_BP)));
    EXPECT_EQ(CurrentName(pxKiller), "Talmor_Move_StealthKill");
    EXPECT_EQ(Current(pxVictim), nullptr);
    // A victim whose move did not start must not be left with a killer's GUID.
    EXPECT_EQ(pxVictim->GetStealthKillerGuid(), KELTO_GUID_UNREGISTERED);
}

TEST_F(TalmorMovesPairedTest, KillerFinishRestoresWhatAnAbortLeaves)
{
    PRActor* pxKiller = Make(uPR_KILLER);
    PRActor* pxVictim = Make(uPR_VICTIM);
    Kelto_TestAssertCapture xAsserts;
    // Aborted: the victim stays named and the weapon away.
    pxKiller->SetStealthKillVictimGuid(uPR_VICTIM);
    ASSERT_TRUE(StartOn(pxKiller, "Talmor_Move_StealthKill", Record(uPR_VICTIM, 0x5DBB8516, uPR_STEALTH_STANDING_BP)));
    // The second argument separates the two ways to stop in these tests: false is the abort, which
    // skips the restoring that a normal finish does.
    ASSERT_TRUE(SystemOf(pxKiller).StopCurrentMove(true, false));
    EXPECT_EQ(pxKiller->GetStealthKillVictimGuid(), uPR_VICTIM);
    EXPECT_TRUE(pxKiller->m_bStowed);
    // Finished: the victim named no more, the weapon out and the root override cleared.
    pxKiller->GetAnimationHandler()->GetIKSolver()->SetRootBoneShiftOverride(0.25f);
    // The override of 0.25 was set before this start so that its clearing can be seen. The weapon
    // is still away from the aborted kill, and the victim is still named.
    ASSERT_TRUE(StartOn(pxKiller, "Talmor_Move_StealthKill", Record(uPR_VICTIM, 0x5DBB8516, uPR_STEALTH_STANDING_BP)));
    // A finished animation does not end the kill at once; UntilOver gives the move the frames its
    // tracks still need.
    PlayingOf(pxKiller).bFinished = true;
    UntilOver(pxKiller, "Talmor_Move_StealthKill");
    EXPECT_EQ(Current(pxKiller), nullptr);
    EXPECT_EQ(pxKiller->GetStealthKillVictimGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(pxKiller->m_bStowed);
    EXPECT_EQ(Override(pxKiller), Kelto_Animation_IK_Solver::NO_OVERRIDE);
    (void)pxVictim;
}

TEST_F(TalmorMovesPairedTest, APartnerNamedAsTheActorItselfIsRefusedBeforeAnythingStarts)
{
    PRActor* pxActor = Make(uPR_KILLER);
    PRActor* pxBody = Make(uPR_VICTIM);
    // Actor and body are already linked as carrier and carried, so the drop has its partner state
    // in place and what remains to refuse it is the target GUID being the actor's own.
    pxBody->SetCarrierGuid(uPR_KILLER);
    pxActor->SetCarryingBody(true);
    pxActor->SetCarriedBodyGuid(uPR_VICTIM);
    const struct
    {
        const char* szMove;
        u32 uKey, uBlueprint;
    } axCases[] = {{"Talmor_Move_StealthKill", 0x5DBB8516, uPR_STEALTH_STANDING_BP},
                   {"Talmor_Move_GrabBody", 0, uPR_GRAB_POINT},
                   {"Talmor_Move_DropBody", 0x8E398EB5, 0}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szMove);
        // A new capture for each case, so one move's report cannot satisfy the count of the next.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(StartOn(pxActor, x.szMove, Record(uPR_KILLER, x.uKey, x.uBlueprint)));
        EXPECT_EQ(Current(pxActor), nullptr);
        EXPECT_EQ(Current(pxBody), nullptr);
        EXPECT_GE(xAsserts.Count(), 1u) << "the refusal is reported";
    }
}

// ---------------------------------------------------------------------------
// Grab, carry and drop

TEST_F(TalmorMovesPairedTest, GrabBringsTheCarrierToTheStartOverThreeTenthsOfItsAnimation)
{
    // The carrier has to travel from (-1, 0, 0) to (0, 0, 1) and turn a quarter from +Z to +X, so
    // both position and facing show whether the approach is complete.
    PRActor* pxCarrier = Make(uPR_KILLER, Kelto_Vector_3(-1.0f, 0.0f, 0.0f));
    PRActor* pxBody = Make(uPR_VICTIM, Kelto_Vector_3(0.0f, 0.0f, 2.0f));
    Kelto_TestAssertCapture xAsserts;
    Talmor_MoveStartData xData = Record(uPR_VICTIM, 0, uPR_GRAB_POINT);
    xData.m_xStartPosition = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xData.m_xStartDirection = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(StartOn(pxCarrier, "Talmor_Move_GrabBody", xData));
    ASSERT_EQ(CurrentName(pxBody), "Talmor_Move_Grabbed");
    // The links on both actors and the body's carried state are set within the start, before any
    // frame has run.
    EXPECT_EQ(pxCarrier->GetCarriedBodyGuid(), uPR_VICTIM);
    EXPECT_EQ(pxBody->GetCarrierGuid(), uPR_KILLER);
    EXPECT_EQ(pxBody->GetCarriedState(), TALMOR_ACTORCARRIED_GRABBED);
    EXPECT_EQ(PlayingAnimOf(pxCarrier), uPR_GRAB);
    EXPECT_EQ(PlayingAnimOf(pxBody), uPR_GRABBED);
    // 0.3 of the 2 s grab: 0.6 s, reached on the fifth frame of 1/8 s.
    Frames({pxCarrier}, 4);
    // Four frames are 0.5 s, short of the 0.6 s, so some distance must be left. The position is
    // read from the move system and not from the actor.
    const Kelto_AVector3 xHalfWay = SystemOf(pxCarrier).GetPosition();
    EXPECT_GT(std::fabs(xHalfWay.x - 0.0f) + std::fabs(xHalfWay.z - 1.0f), 0.01f) << "still on its way";
    // Six frames in all make 0.75 s, past the end of the approach but well inside the 2 s
    // animation, so the grab itself must still be current.
    Frames({pxCarrier}, 2);
    const Kelto_AVector3 xThere = SystemOf(pxCarrier).GetPosition();
    EXPECT_NEAR(xThere.x, 0.0f, 1e-4f);
    EXPECT_NEAR(xThere.z, 1.0f, 1e-4f);
    Kelto_Matrix_3x3 xOrientation;
    SystemOf(pxCarrier).GetOrientation().ToMatrix(xOrientation);
    // Column 2 of the orientation is the forward axis.
    const Kelto_Vector_3 xForward = xOrientation.GetColumn2();
    EXPECT_NEAR(xForward.x, 1.0f, 1e-4f);
    EXPECT_NEAR(xForward.z, 0.0f, 1e-4f);
    EXPECT_EQ(CurrentName(pxCarrier), "Talmor_Move_GrabBody");
}

TEST_F(TalmorMovesPairedTest, CarryingFlagSwitchesPastHalfOfTheGrabAndOfTheDrop)
{
    PRActor* pxCarrier = Make(uPR_KILLER);
    Make(uPR_VICTIM);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(StartOn(pxCarrier, "Talmor_Move_GrabBody", Record(uPR_VICTIM, 0, uPR_GRAB_POINT)));
    ControllerRecord& rxGrab = PlayingOf(pxCarrier);
    // Exactly half must not switch the flag yet; the change comes strictly past it, so 0.5 leaves
    // the carrier not carrying and 0.55 makes it carry. The drop below follows the same rule the
    // other way round.
    rxGrab.fParametric = 0.5f;
    Frames({pxCarrier}, 1);
    EXPECT_FALSE(pxCarrier->IsCarryingBody());
    rxGrab.fParametric = 0.55f;
    Frames({pxCarrier}, 1);
    EXPECT_TRUE(pxCarrier->IsCarryingBody());

    // Stopping the grab leaves the carrying flag set. The drop needs that, as it starts from a
    // carrier that is carrying and clears the flag only past its own half.
    SystemOf(pxCarrier).StopCurrentMove(true, true);
    Talmor_MoveStartData xDrop = Record(uPR_VICTIM, 0x8E398EB5, 0);
    ASSERT_TRUE(StartOn(pxCarrier, "Talmor_Move_DropBody", xDrop));
    ControllerRecord& rxDrop = PlayingOf(pxCarrier);
    rxDrop.fParametric = 0.5f;
    Frames({pxCarrier}, 1);
    EXPECT_TRUE(pxCarrier->IsCarryingBody());
    rxDrop.fParametric = 0.55f;
    Frames({pxCarrier}, 1);
    EXPECT_FALSE(pxCarrier->IsCarryingBody());
    // One frame after the animation is marked finished the drop is already over, and the carrier
    // has forgotten the body's GUID.
    rxDrop.bFinished = true;
    Frames({pxCarrier}, 1);
    EXPECT_EQ(Current(pxCarrier), nullptr);
    EXPECT_EQ(pxCarrier->GetCarriedBodyGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(pxCarrier->m_bStowed) << "the drop's end brings the weapon back";
}

TEST_F(TalmorMovesPairedTest, BreakingOutOfThePickupBreaksTheBodysMoveInTheSameFrame)
{
    PRActor* pxCarrier = Make(uPR_KILLER);
    PRActor* pxBody = Make(uPR_VICTIM);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(StartOn(pxCarrier, "Talmor_Move_GrabBody", Record(uPR_VICTIM, 0, uPR_GRAB_POINT)));
    // Both grab animations are marked finished. The body gets one frame, then the carrier runs
    // alone until its grab chains into the pick-up, at which point the body must be in its own
    // half of the pick-up.
    PlayingOf(pxCarrier).bFinished = true;
    PlayingOf(pxBody).bFinished = true;
    Frames({pxBody}, 1);
    UntilOver(pxCarrier, "Talmor_Move_GrabBody");
    ASSERT_EQ(CurrentName(pxCarrier), "Talmor_Move_PickupBody");
    ASSERT_EQ(CurrentName(pxBody), "Talmor_Move_Pickedup");
    EXPECT_EQ(pxBody->GetCarriedState(), TALMOR_ACTORCARRIED_PICKEDUP);
    EXPECT_EQ(PlayingAnimOf(pxCarrier), uPR_PICKUP);
    EXPECT_EQ(PlayingAnimOf(pxBody), uPR_PICKEDUP);
    Frames({pxCarrier, pxBody}, 1);
    ASSERT_EQ(CurrentName(pxBody), "Talmor_Move_Pickedup");

    // Asks the carrier's current move to break out, though its pick-up animation has not finished.
    SystemOf(pxCarrier).SetCurrentMoveFlagBit3();
    Step();
    // The two updates are made by hand after a single step, not through Frames, so that the flag
    // the carrier leaves on the body's move can be read between them. The body's update below
    // still belongs to the same frame.
    SystemOf(pxCarrier).Update();
    EXPECT_EQ(Current(pxCarrier), nullptr);
    // An assert and not an expect, because the next line reads the flags through this pointer.
    ASSERT_NE(SystemOf(pxBody).GetCurrentGameMove(), nullptr);
    EXPECT_TRUE(SystemOf(pxBody).GetCurrentGameMove()->GetGameFlags() & TALMOR_MOVEFLAG_FORCE_BREAK);
    SystemOf(pxBody).Update();
    EXPECT_EQ(CurrentName(pxBody), "Talmor_Move_Carried") << "the body left its pick-up in the carrier's frame";
    EXPECT_EQ(pxBody->GetCarriedState(), TALMOR_ACTORCARRIED_CARRIED);
    EXPECT_EQ(PlayingAnimOf(pxBody), 0x1661BDB9u);
}

TEST_F(TalmorMovesPairedTest, ABodyCarriedByAnotherIsTakenOver)
{
    PRActor* pxOld = Make(uPR_KILLER);
    PRActor* pxBody = Make(uPR_VICTIM);
    PRActor* pxNew = Make(uPR_THIRD);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(StartOn(pxOld, "Talmor_Move_GrabBody", Record(uPR_VICTIM, 0, uPR_GRAB_POINT)));
    // Puts the old carrier in the state of a finished grab, carrying and with its weapon away, so
    // that the checks below have something to see undone.
    pxOld->SetCarryingBody(true);
    pxOld->m_bStowed = true;
    ASSERT_TRUE(StartOn(pxNew, "Talmor_Move_GrabBody", Record(uPR_VICTIM, 0, uPR_GRAB_POINT)));
    // No frame has run since the second grab started, so the old carrier was released from inside
    // the new carrier's start: move, flag, GUID and weapon together.
    EXPECT_EQ(Current(pxOld), nullptr);
    EXPECT_FALSE(pxOld->IsCarryingBody());
    EXPECT_EQ(pxOld->GetCarriedBodyGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(pxOld->m_bStowed) << "its weapon comes back";
    EXPECT_EQ(pxBody->GetCarrierGuid(), uPR_THIRD);
    EXPECT_EQ(CurrentName(pxBody), "Talmor_Move_Grabbed");
    EXPECT_EQ(CurrentName(pxNew), "Talmor_Move_GrabBody");
}

TEST_F(TalmorMovesPairedTest, DropSendsTheBodyTheKeyOfTheCarriersDropAndARagdollEndsIt)
{
    PRActor* pxCarrier = Make(uPR_KILLER);
    PRActor* pxBody = Make(uPR_VICTIM);
    const struct
    {
        // The body's key follows from the carrier's: 0x8E398EB5 gives 0xDC07AA3A, and the other
        // drop key gives 0x965F8A31.
        u32 uCarrierKey, uBodyKey;
    } axCases[] = {{0x8E398EB5, 0xDC07AA3A}, {uPR_OTHER_DROP_KEY, 0x965F8A31}};
    Kelto_TestAssertCapture xAsserts;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.uCarrierKey);
        // The first case leaves the body in a ragdoll. It has to be stopped, or the second drop
        // would be ended by the old ragdoll and not by its own.
        pxBody->GetAnimationHandler()->StopRagdoll(true);
        ASSERT_FALSE(pxBody->GetAnimationHandler()->IsRagdollActive());
        // The end of a drop clears the carrier's GUID, so each case names the carrier again.
        pxBody->SetCarrierGuid(uPR_KILLER);
        Talmor_MoveStartData xDrop = Record(uPR_VICTIM, x.uCarrierKey, 0);
        xDrop.m_xAuxiliaryVector = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        ASSERT_TRUE(StartOn(pxCarrier, "Talmor_Move_DropBody", xDrop));
        ASSERT_EQ(CurrentName(pxBody), "Talmor_Move_Dropped");
        EXPECT_EQ(PlayingAnimOf(pxBody), x.uBodyKey);
        EXPECT_EQ(pxBody->GetCarriedState(), TALMOR_ACTORCARRIED_DROPPED);
        // One frame without a ragdoll must leave the drop running; only then does the frame after
        // GoLimp show that the ragdoll ended it.
        Frames({pxBody}, 1);
        ASSERT_EQ(CurrentName(pxBody), "Talmor_Move_Dropped");
        ASSERT_TRUE(GoLimp(pxBody));
        Frames({pxBody}, 1);
        EXPECT_EQ(Current(pxBody), nullptr);
        EXPECT_EQ(pxBody->GetCarrierGuid(), KELTO_GUID_UNREGISTERED);
        EXPECT_EQ(pxBody->GetCarriedState(), TALMOR_ACTORCARRIED_NONE);
        // The carrier's half of the drop is not ended by the body's ragdoll, so it is stopped here
        // before the next case.
        SystemOf(pxCarrier).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesPairedTest, AMissingGrabPointStartsNothingOnEitherActor)
{
    PRActor* pxCarrier = Make(uPR_KILLER);
    PRActor* pxBody = Make(uPR_VICTIM);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(StartOn(pxCarrier, "Talmor_Move_GrabBody", Record(uPR_VICTIM, 0, uPR_MISSING_GRAB_POINT)));
    EXPECT_EQ(Current(pxCarrier), nullptr);
    EXPECT_EQ(Current(pxBody), nullptr);
    // The refusal has to come before the two actors are linked; otherwise a carrier without a move
    // would still name a body.
    EXPECT_EQ(pxCarrier->GetCarriedBodyGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxBody->GetCarrierGuid(), KELTO_GUID_UNREGISTERED);
    // The body's own start reports a start without its record.
    const size_t uBefore = xAsserts.Count();
    // A null request is refused and reported. The count was taken after the failed grab above, so
    // reports from that grab do not pass for this one.
    EXPECT_FALSE(SystemOf(pxBody).StartMove(SystemOf(pxBody).FindMove(Talmor_GetMoveID("Talmor_Move_Grabbed")), nullptr));
    EXPECT_GT(xAsserts.Count(), uBefore);
}

// ---------------------------------------------------------------------------
// Revival

TEST_F(TalmorMovesPairedTest, RevivalCompletedDuringStartGoesToEndWithoutLoop)
{
    PRActor* pxActor = Make(uPR_KILLER);
    Kelto_TestAssertCapture xAsserts;
    // Setting the state is enough to start the chain; the test starts no move itself.
    pxActor->SetResuscitating(true);
    ASSERT_EQ(CurrentName(pxActor), "Talmor_Move_ResuscitationStart");
    EXPECT_TRUE(pxActor->m_bStowed);
    Frames({pxActor}, 1);
    ASSERT_EQ(CurrentName(pxActor), "Talmor_Move_ResuscitationStart");
    // The revival completes as the complete message says.
    pxActor->SetResuscitating(false);
    pxActor->SetResuscitationBlocked(true);
    // The start's animation was not marked finished, so the jump to the end comes from the changed
    // state alone and passes over the loop.
    Frames({pxActor}, 1);
    EXPECT_EQ(CurrentName(pxActor), "Talmor_Move_ResuscitationEnd");
    EXPECT_FALSE(pxActor->IsResuscitationBlocked()) << "the end move takes the completed revival";
    EXPECT_TRUE(pxActor->m_bStowed) << "the weapon stays away into the end";
}

TEST_F(TalmorMovesPairedTest, RevivalStoppedDuringLoopTweensOutAndDrawsTheWeapon)
{
    PRActor* pxActor = Make(uPR_KILLER);
    Kelto_TestAssertCapture xAsserts;
    pxActor->SetResuscitating(true);
    // Finishing the start animation while the revival still goes on is what leads into the loop,
    // one frame later.
    PlayingOf(pxActor).bFinished = true;
    Frames({pxActor}, 1);
    ASSERT_EQ(CurrentName(pxActor), "Talmor_Move_ResuscitationLoop");
    ControllerRecord& rxLoop = PlayingOf(pxActor);
    EXPECT_TRUE(rxLoop.uFlags & Talmor_Move_ResuscitationLoop::uLOOPED);
    Frames({pxActor}, 1);
    ASSERT_EQ(CurrentName(pxActor), "Talmor_Move_ResuscitationLoop") << "it loops while the revival goes on";
    const u32 uDraws = pxActor->m_uDraws;
    // Stopped without the blocked flag that marks a completed revival, so the loop has no reason
    // to go to the end move. It therefore has to draw the weapon itself.
    pxActor->SetResuscitating(false);
    Frames({pxActor}, 1);
    EXPECT_EQ(Current(pxActor), nullptr) << "no end move";
    EXPECT_EQ(pxActor->m_uDraws, uDraws + 1);
    EXPECT_GE(rxLoop.fTargetTimer, 0.0f) << "the loop is brought to its end";
}

// Another machine's chain announces each stage with the bare 8-byte header; it starts the stage
// here without a report, as the revival state allows it.
TEST_F(TalmorMovesPairedTest, RevivalStagesStartFromAnotherMachinesBareAnnouncement)
{
    struct Case
    {
        const char* szMove;
        bool bResuscitating;
        bool bComplete;
    };
    // Each stage is given the state that allows it: start and loop need a revival in progress, the
    // end needs one that is over and marked complete.
    const Case axCases[] = {{"Talmor_Move_ResuscitationStart", true, false},
                            {"Talmor_Move_ResuscitationLoop", true, false},
                            {"Talmor_Move_ResuscitationEnd", false, true}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szMove);
        PRActor* pxActor = Make(uPR_KILLER);
        pxActor->SetResuscitating(x.bResuscitating);
        pxActor->SetResuscitationBlocked(x.bComplete);
        // Allocated at the size of the header alone, so no start record follows it.
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, Kelto_Message_MoveStart::uSIZE, pxActor->GetClassification());
        ASSERT_NE(pxMessage, nullptr);
        Kelto_Message_MoveStart xHeader;
        xHeader.Clear();
        xHeader.SetMoveHash(Talmor_GetMoveID(x.szMove));
        xHeader.SetFlag0(true);
        xHeader.Write(static_cast<u8*>(pxMessage->GetData()));
        pxMessage->SetToGuid(pxActor->GetGuid());
        pxMessage->SetFromGuid(pxActor->GetGuid());
        // The limiter is shared between starts. Reset here, it cannot hold back a report because
        // of earlier ones, so finding none below means that none was made.
        Talmor_MoveStartData_GetReportLimiter().Reset();
        Kelto_TestAssertCapture xAsserts;
        pxActor->HandleMessage(pxMessage);
        // The test allocated the message and frees it once it has been handled.
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(CurrentName(pxActor), x.szMove);
        EXPECT_FALSE(xAsserts.Has("Move start data")) << xAsserts.Count() << " reports";
        SystemOf(pxActor).CancelCurrentMove();
    }
}

TEST_F(TalmorMovesPairedTest, EndDrawsTheWeaponOnceAtItsTagElseAtItsFinish)
{
    PRActor* pxActor = Make(uPR_KILLER);
    Kelto_TestAssertCapture xAsserts;
    for (const bool bTag : {true, false})
    {
        SCOPED_TRACE(bTag);
        // Set again in each pass, because the end move takes the flag when it starts.
        pxActor->SetResuscitationBlocked(true);
        ASSERT_TRUE(StartOn(pxActor, "Talmor_Move_ResuscitationEnd", Record(0, 0, 0)));
        ASSERT_TRUE(pxActor->m_bStowed);
        const u32 uDraws = pxActor->m_uDraws;
        ControllerRecord& rxEnd = PlayingOf(pxActor);
        Frames({pxActor}, 1);
        EXPECT_EQ(pxActor->m_uDraws, uDraws);
        if (bTag)
        {
            // The tag stays raised for two frames and still has to give a single draw.
            rxEnd.uTags = Talmor_Move::uTAG_TAKE_WEAPON_OUT;
            Frames({pxActor}, 2);
            EXPECT_EQ(pxActor->m_uDraws, uDraws + 1);
        }
        rxEnd.bFinished = true;
        Frames({pxActor}, 1);
        EXPECT_EQ(Current(pxActor), nullptr);
        // Both passes end one draw up. With the tag the finish must not draw again; without it the
        // finish makes the only draw.
        EXPECT_EQ(pxActor->m_uDraws, uDraws + 1);
    }
}

// ---------------------------------------------------------------------------
// Corpse search and crate use

TEST_F(TalmorMovesPairedTest, SearchSearchesAtItsTagOrAtANormalFinishButNeverOnAbort)
{
    PRActor* pxSearcher = Make(uPR_KILLER);
    PRActor* pxCorpse = Make(uPR_VICTIM);
    // Wrapped so that the test can raise the search tag through the handler's controller flags.
    PRHandler& rxHandler = HandlerOf(pxSearcher);
    pxSearcher->SetCorpseGuid(uPR_VICTIM);
    Kelto_TestAssertCapture xAsserts;
    enum End { FINISH, ABORT, TAG };
    const struct
    {
        End eEnd;
        bool bSearched;
    } axCases[] = {{ABORT, false}, {FINISH, true}, {TAG, true}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.eEnd);
        pxCorpse->SetCorpseSearched(false);
        rxHandler.m_uFlags = 0;
        // The record carries a key that belongs to no animation here, to show that the search does
        // not take its animation from the record.
        ASSERT_TRUE(StartOn(pxSearcher, "Talmor_Move_SearchCorpse", Record(uPR_VICTIM, 0x51A79D47, 0)));
        EXPECT_EQ(PlayingAnimOf(pxSearcher), Talmor_Move_SearchCorpse::uKEY) << "its own key, not the record's";
        Frames({pxSearcher}, 1);
        EXPECT_FALSE(pxCorpse->IsCorpseSearched());
        if (x.eEnd == TAG)
        {
            // The tag stays raised until the next case resets it, so the frames up to the finish
            // run with it still set and must not search again.
            rxHandler.m_uFlags = Talmor_Move_SearchCorpse::uTAG_SEARCH;
            Frames({pxSearcher}, 1);
            EXPECT_TRUE(pxCorpse->IsCorpseSearched()) << "at the action point, before the end";
            // Cleared by hand after the search at the tag, so that a second search at the finish
            // would show up in the last check.
            pxCorpse->SetCorpseSearched(false);
        }
        if (x.eEnd == ABORT)
            SystemOf(pxSearcher).StopCurrentMove(true, false);
        else
        {
            PlayingOf(pxSearcher).bFinished = true;
            UntilOver(pxSearcher, "Talmor_Move_SearchCorpse");
        }
        EXPECT_EQ(Current(pxSearcher), nullptr);
        // After an abort the corpse stays unsearched and after a plain finish it is searched. In
        // the tag case false is expected, because the flag was cleared above and the finish must
        // not set it again.
        EXPECT_EQ(pxCorpse->IsCorpseSearched(), x.bSearched && x.eEnd != TAG) << "searched once per move";
    }
}

TEST_F(TalmorMovesPairedTest, CrateFacesItsDirectionWithinItsTurnAndBothNeedARecord)
{
    PRActor* pxActor = Make(uPR_KILLER);
    Kelto_TestAssertCapture xAsserts;
    for (const char* szMove : {"Talmor_Move_UseCrate", "Talmor_Move_SearchCorpse"})
    {
        SCOPED_TRACE(szMove);
        // Without a request there is no record to read a position, direction or target from, so
        // both moves refuse to start.
        EXPECT_FALSE(SystemOf(pxActor).StartMove(SystemOf(pxActor).FindMove(Talmor_GetMoveID(szMove)), nullptr));
        EXPECT_EQ(Current(pxActor), nullptr);
    }
    Talmor_MoveStartData xData = Record(0, 0, 0);
    xData.m_xStartDirection = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(StartOn(pxActor, "Talmor_Move_UseCrate", xData));
    EXPECT_EQ(PlayingAnimOf(pxActor), Talmor_Move_UseCrate::uKEY);
    // The actor begins facing +Z and has to turn to +X. Three frames, 0.375 s, must leave the turn
    // unfinished, and six, 0.75 s, must complete it.
    Frames({pxActor}, 3);
    Kelto_Matrix_3x3 xOrientation;
    SystemOf(pxActor).GetOrientation().ToMatrix(xOrientation);
    EXPECT_LT(xOrientation.GetColumn2().x, 0.99f) << "still turning";
    Frames({pxActor}, 3);
    SystemOf(pxActor).GetOrientation().ToMatrix(xOrientation);
    EXPECT_NEAR(xOrientation.GetColumn2().x, 1.0f, 1e-4f);
    EXPECT_NEAR(xOrientation.GetColumn2().z, 0.0f, 1e-4f);
}

TEST_F(TalmorMovesPairedTest, FactoryMakesEveryPairedClassWithItsChains)
{
    PRActor* pxActor = Make(uPR_KILLER);
    const struct
    {
        // The ID is not always the hash of the name: the grab's comes from "Talmor_GrabBody" and
        // the picked-up body's from "Talmor_Pickedup". Look moves up through Talmor_GetMoveID, not
        // by hashing the name. A kind can be shared as well, as by the three revival stages.
        const char* szName;
        u32 uID;
        u32 uKind;
    } axMoves[] = {{"Talmor_Move_StealthKill", 0xB074560F, 28},
                   {"Talmor_Move_StealthKilled", 0x64B71AEE, 28},
                   {"Talmor_Move_GrabBody", Kelto_GetHashID("Talmor_GrabBody"), 22},
                   {"Talmor_Move_PickupBody", Kelto_GetHashID("Talmor_Move_PickupBody"), 23},
                   {"Talmor_Move_Grabbed", Kelto_GetHashID("Talmor_Move_Grabbed"), 24},
                   {"Talmor_Move_Pickedup", Kelto_GetHashID("Talmor_Pickedup"), 25},
                   {"Talmor_Move_Carried", Kelto_GetHashID("Talmor_Move_Carried"), 25},
                   {"Talmor_Move_DropBody", Kelto_GetHashID("Talmor_Move_DropBody"), 26},
                   {"Talmor_Move_Dropped", 0xE741BAEE, 27},
                   {"Talmor_Move_ResuscitationStart", 0x514A0B6F, 19},
                   {"Talmor_Move_ResuscitationLoop", Kelto_GetHashID("Talmor_Move_ResuscitationLoop"), 19},
                   {"Talmor_Move_ResuscitationEnd", Kelto_GetHashID("Talmor_Move_ResuscitationEnd"), 19},
                   {"Talmor_Move_SearchCorpse", Kelto_GetHashID("Talmor_Move_SearchCorpse"), 32},
                   {"Talmor_Move_UseCrate", Kelto_GetHashID("Talmor_Move_UseCrate"), 33}};
    for (const auto& x : axMoves)
    {
        SCOPED_TRACE(x.szName);
        Talmor_Move* pxMove = dynamic_cast<Talmor_Move*>(SystemOf(pxActor).FindMove(x.uID));
        ASSERT_NE(pxMove, nullptr);
        EXPECT_STREQ(pxMove->GetName(), x.szName);
        EXPECT_EQ(pxMove->GetMoveKind(), x.uKind);
    }
    const struct
    {
        // The revival start needs both links, since it goes to the loop when its animation ends
        // and straight to the end move when the revival completes early. Links beyond those listed
        // are not checked.
        const char* szFrom;
        const char* szTo;
    } axChains[] = {{"Talmor_Move_GrabBody", "Talmor_Move_PickupBody"},
                    {"Talmor_Move_Grabbed", "Talmor_Move_Pickedup"},
                    {"Talmor_Move_Pickedup", "Talmor_Move_Carried"},
                    {"Talmor_Move_ResuscitationStart", "Talmor_Move_ResuscitationLoop"},
                    {"Talmor_Move_ResuscitationStart", "Talmor_Move_ResuscitationEnd"},
                    {"Talmor_Move_ResuscitationLoop", "Talmor_Move_ResuscitationEnd"}};
    for (const auto& x : axChains)
        EXPECT_TRUE(SystemOf(pxActor).FindMove(Talmor_GetMoveID(x.szFrom))->HasNextMove(Talmor_GetMoveID(x.szTo)))
            << x.szFrom << " > " << x.szTo;
    const u32 uNoStartMessage = KELTO_MOVEFLAG_NO_START_MESSAGE;
    for (const char* szName : {"Talmor_Move_PickupBody", "Talmor_Move_Pickedup", "Talmor_Move_Carried"})
        EXPECT_TRUE(SystemOf(pxActor).FindMove(Talmor_GetMoveID(szName))->HasFlags(uNoStartMessage)) << szName;
}
} // namespace

namespace
{
TEST_F(TalmorMovesPairedTest, ActorsJoiningMidCarryTakeUpTheirParts)
{
    PRActor* pxBody = Make(uPR_VICTIM);
    PRActor* pxCarrier = Make(uPR_KILLER);
    Kelto_TestAssertCapture xAsserts;
    // The two GUIDs are all that ties the pair together. No move or carried state is set, so what
    // is checked below has to be worked out from them by PostCreateInitialise.
    pxBody->SetCarrierGuid(uPR_KILLER);
    pxCarrier->SetCarriedBodyGuid(uPR_VICTIM);
    ASSERT_TRUE(pxBody->IsActive());
    pxBody->PostCreateInitialise();
    pxCarrier->PostCreateInitialise();
    EXPECT_EQ(CurrentName(pxBody), "Talmor_Move_Carried");
    EXPECT_EQ(PlayingAnimOf(pxBody), 0x1661BDB9u);
    EXPECT_EQ(pxBody->GetCarriedState(), TALMOR_ACTORCARRIED_CARRIED);
    // The flag belongs to the carrier alone. The carrier in turn has no move: carrying is a state
    // on its side and a running move on the body's.
    EXPECT_FALSE(pxBody->IsCarryingBody());
    EXPECT_TRUE(pxCarrier->IsCarryingBody());
    EXPECT_EQ(Current(pxCarrier), nullptr);
}
} // namespace

namespace
{
TEST_F(TalmorMovesPairedTest, ABodyGrabbedFromItsRagdollLeavesItAtTheGrabPoint)
{
    PRActor* pxCarrier = Make(uPR_KILLER);
    PRActor* pxBody = Make(uPR_VICTIM, Kelto_Vector_3(3.0f, 0.0f, 3.0f));
    PRHandler& rxHandler = HandlerOf(pxBody);
    // The ragdoll exists in the wrapper's flag only; the move clears it through SetNotRagdoll,
    // which is what the later check on m_bRagdoll sees.
    rxHandler.m_bRagdoll = true;
    ASSERT_TRUE(pxBody->IsRagdoll());
    Kelto_TestAssertCapture xAsserts;
    Talmor_MoveStartData xData = Record(uPR_VICTIM, 0, uPR_GRAB_POINT);
    xData.m_xStartPosition = Kelto_Vector_3(1.0f, 0.0f, 2.0f);
    xData.m_xStartDirection = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(StartOn(pxCarrier, "Talmor_Move_GrabBody", xData));
    ASSERT_EQ(CurrentName(pxBody), "Talmor_Move_Grabbed");
    EXPECT_FALSE(pxBody->IsRagdoll()) << "out of its ragdoll";
    EXPECT_FALSE(rxHandler.m_bRagdoll) << "the handler's ragdoll stopped";
    // Tweened in over the shorter of 0.5 s and three quarters of its 2 s animation.
    EXPECT_FLOAT_EQ(PlayingOf(pxBody).xBlend.fTweenIn, 0.5f);
    // The body was made at (3, 0, 3) and no frame has run, so the start itself must have placed it
    // at the record's (1, 0, 2) and turned it towards +X.
    const Kelto_Vector_3 xPosition = pxBody->GetPosition();
    EXPECT_NEAR(xPosition.x, 1.0f, 1e-4f);
    EXPECT_NEAR(xPosition.z, 2.0f, 1e-4f);
    EXPECT_NEAR(pxBody->GetOrientation().GetColumn2().x, 1.0f, 1e-4f) << "facing the start direction";
}
} // namespace
