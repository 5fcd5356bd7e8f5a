// The stance moves, the movement-state transition and the prone edge turn on a real actor: the
// animation key each start chooses, when the new stance counts as reached, the incapacitation
// chain, the transition's permissions, break-out and facing, and the edge turn's animation and slide.

#include <cmath>

#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
using talmor_moves_fixture::uANIM_SET;

// Every key the stance moves choose; each names an animation of the same hash.
const u32 auSTK_KEYS[] = {0x083A40F3, 0x62CE588F, 0x772AE7C1, 0x209AEBDD, 0x4ADB6550, 0x23F47B12, 0x87B1AEE4,
                          0x995C50B9, 0xD25617FA, 0xCC8ACC4F, 0x2247575E, 0x28896177, 0xEC0625AF, 0xFD898CF2,
                          0xDFBAD805, 0x54A31EF9, 0x6E069963, 0xD74B4715, 0xE76456A0};

// Records the collision proxies the moves hand the body.
class STKPhysicsHandler : public Talmor_ClientActor_PhysicsHandler
{
public:
    // These three overrides do nothing, so a change to the recorded proxy or to the body's flags
    // during a test comes from the code under test and not from the double.
    void SetupPhysics(u32, Kelto_CollisionObject*, s32, u16) override {}
    Kelto_Physics_Object* GetPhysicsObject() override { return m_pxBody; }
    void EnableExternalControlPhysics(u32) override {}
    void DisableExternalControlPhysics(u32, bool) override {}
    void SetCollisionProxy(Kelto_CollisionObject* pxProxy, s32 iKind) override
    {
        m_pxProxy = pxProxy;
        m_iKind = iKind;
    }
    // Null and -1 are the values before a proxy has been handed over, which lets a test tell "no
    // capsule was set" from "a capsule was set".
    Kelto_CollisionObject* m_pxProxy = nullptr;
    s32 m_iKind = -1;
    // Set by the test that looks at the body's flags; null otherwise.
    Kelto_Physics_Object* m_pxBody = nullptr;
};

// Puts every key of the stance table into the animation set that the fixture's actors use, and
// gives the tests short cuts for forcing a stance pair, starting an animation at once and finding
// a move by name. The actor's current and previous stance decide most results here, so tests call
// PutInStance before they start a move.
class TalmorMovesStanceTest : public talmor_moves_fixture::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        LoadKeys(true);
    }
    // With false the table lacks 0xDFBAD805, the key ToCrouch chooses for a standing actor at
    // speed 0. That one start then finds no animation while the other keys still resolve.
    void LoadKeys(bool bWithToCrouch)
    {
        // The key doubles as the animation hash, so a test that reads back the animation hash
        // learns directly which key the move chose.
        std::vector<TestParam> axKeys;
        for (u32 uKey : auSTK_KEYS)
            if (bWithToCrouch || uKey != 0xDFBAD805)
                axKeys.push_back(TestParam{uKey, 0, 3, uKey, ""});
        LoadBlueprints({{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE, {{uANIM_SET, uANIM_SET, 0, axKeys}}}});
        // The 2 s length is what derived durations are checked against: a track over a fifth of
        // the animation must last 0.4 s.
        for (u32 uKey : auSTK_KEYS)
            m_xSkin.m_xAnimation.m_axAnims[uKey].fLength = 2.0f;
    }
    // The actor's stance now and before.
    static void PutInStance(talmor_moves_fixture::Actor* pxActor, u32 uPrevious, u32 uCurrent)
    {
        Kelto_TestAssertCapture xAsserts;
        // The first change goes to a stance other than uPrevious, so the second is a real change
        // whatever stance the actor held. For previous crouching and current standing the calls
        // are standing, crouching, standing. The last call then leaves uPrevious recorded as the
        // stance before.
        pxActor->ChangeStance(uPrevious == TALMOR_ACTORSTANCE_STANDING ? TALMOR_ACTORSTANCE_CROUCHING
                                                                        : TALMOR_ACTORSTANCE_STANDING,
                              true);
        pxActor->ChangeStance(uPrevious, true);
        pxActor->ChangeStance(uCurrent, true);
    }
    // Starts the move's animation now and gives it time left: an animation in the states group
    // with an early tween-out ends once its remaining time is within the tween.
    kelto_move_test::ControllerRecord& PlayNow(Talmor_Move* pxMove)
    {
        pxMove->StartAnimationData();
        // Last() is the newest controller, so it has to be read straight after the start. Another
        // animation started in between would be returned in its place.
        kelto_move_test::ControllerRecord& rxController = m_xSkin.m_xAnimation.Last();
        rxController.fRemaining = 1.0f;
        return rxController;
    }
    // The result is null when the actor has no such move or when the move is not a stance change,
    // so callers check it before use.
    Talmor_Move_StanceChange* Move(talmor_moves_fixture::Actor* pxActor, const char* szName)
    {
        return dynamic_cast<Talmor_Move_StanceChange*>(SystemOf(pxActor).FindMove(Talmor_GetMoveID(szName)));
    }
};

// One player runs through a table of starts. The from-stance is the current stance unless that is
// already the destination, in which case it is the previous one. The from-stance, the speed, the
// direction of travel and a given start position together choose the key and the variant.
TEST_F(TalmorMovesStanceTest, StanceStartsChooseTheirKeyAndVariant)
{
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(7601, false);
    ASSERT_NE(pxPlayer->GetAnimationHandler(), nullptr);
    ASSERT_EQ(pxPlayer->GetAnimSetHash(), uANIM_SET);
    const u32 C = TALMOR_ACTORSTANCE_CROUCHING, P = TALMOR_ACTORSTANCE_PRONE, S = TALMOR_ACTORSTANCE_STANDING,
              I = TALMOR_ACTORSTANCE_INCAPACITATED;
    // The pair lies closely on both sides of a limit. At speed 2, standing to prone gives
    // 0x23F47B12 with variant 2 for a dot of 0.71, and falls back to 0x209AEBDD with variant 0 for
    // 0.69. Both vectors are about one unit long, so the direction makes the difference and not
    // the magnitude.
    const Kelto_Vector_3 xAlong(0.71f, 0.0f, 0.704f);   // dot with +x: 0.71
    const Kelto_Vector_3 xAcross(0.69f, 0.0f, 0.7238f); // 0.69
    const Kelto_Vector_3 xStill(0.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* szMove;
        u32 uPrevious, uCurrent;
        s32 iSpeed;
        // A given start position also changes the choice: standing to prone at speed 1 goes from
        // 0x4ADB6550 with variant 1 to 0x209AEBDD with variant 0.
        bool bStartPosition;
        Kelto_Vector_3 xVelocity;
        u32 uKey;
        s32 iVariant;
    };
    const Case axCases[] = {
        {"Talmor_Move_ToProne", C, S, 0, false, xAlong, 0x209AEBDD, 0},
        {"Talmor_Move_ToProne", C, S, 1, false, xAlong, 0x4ADB6550, 1},
        {"Talmor_Move_ToProne", C, S, 1, true, xAlong, 0x209AEBDD, 0},
        {"Talmor_Move_ToProne", C, S, 2, false, xAlong, 0x23F47B12, 2},
        {"Talmor_Move_ToProne", C, S, 2, false, xAcross, 0x209AEBDD, 0},
        {"Talmor_Move_ToProne", S, C, 2, false, xAlong, 0x62CE588F, 2},
        {"Talmor_Move_ToProne", S, C, 2, true, xAlong, 0x772AE7C1, 0},
        {"Talmor_Move_ToProne", S, I, 0, false, xStill, 0x083A40F3, 0},
        // A player's stance is changed before the move: the previous one is the from-stance.
        {"Talmor_Move_ToProne", S, P, 1, false, xAlong, 0x4ADB6550, 1},
        {"Talmor_Move_ToStand", C, P, 2, false, xAlong, 0x87B1AEE4, 2},
        {"Talmor_Move_ToStand", C, P, 1, false, xAlong, 0x995C50B9, 0},
        {"Talmor_Move_ToStand", S, C, 2, false, xStill, 0xD25617FA, 0},
        {"Talmor_Move_ToStand", S, C, 2, false, xAlong, 0xD25617FA, 2},
        {"Talmor_Move_ToStand", S, C, 1, false, xAlong, 0xCC8ACC4F, 0},
        {"Talmor_Move_ToCrouch", S, P, 2, false, xAlong, 0x2247575E, 1},
        {"Talmor_Move_ToCrouch", S, P, 2, false, xAcross, 0x28896177, 0},
        {"Talmor_Move_ToCrouch", S, I, 0, false, xStill, 0xEC0625AF, 0},
        {"Talmor_Move_ToCrouch", C, S, 1, false, xAlong, 0xFD898CF2, 1},
        {"Talmor_Move_ToCrouch", C, S, 0, false, xAlong, 0xDFBAD805, 0},
    };
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(std::string(x.szMove) + " " + std::to_string(x.uPrevious) + ">" + std::to_string(x.uCurrent) +
                     " speed " + std::to_string(x.iSpeed) + " key " + std::to_string(x.uKey));
        // Stance, speed and velocity are set before StartMove because the key and the variant are
        // chosen during the start. Setting them afterwards would leave the values of the row
        // before in effect.
        PutInStance(pxPlayer, x.uPrevious, x.uCurrent);
        pxPlayer->SetMoveSpeed(x.iSpeed);
        pxPlayer->m_xVelocity = x.xVelocity;
        Talmor_Move_StanceChange* pxMove = Move(pxPlayer, x.szMove);
        ASSERT_NE(pxMove, nullptr);
        Talmor_MoveStartData xData;
        // The start direction for ToStand, the auxiliary vector for the others: +x.
        xData.m_xStartDirection = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        xData.m_xAuxiliaryVector = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        // For a stand from crouching the direction is +z, so the dot of xAlong is its z component,
        // 0.704, and the row expects variant 2. The still velocity gives 0 and variant 0, with the
        // same key.
        if (std::string(x.szMove) == "Talmor_Move_ToStand" && x.uCurrent == C)
            xData.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f); // the body's forward
        if (x.bStartPosition)
            xData.m_xStartPosition = Kelto_Vector_3(0.0f, 0.0f, 0.5f);
        const std::vector<u8> auc = Record(pxMove->GetHash(), xData, Talmor_MoveStartData::uSIZE, {});
        const Kelto_Message_MoveStart xRequest = Request(auc);
        ASSERT_TRUE(SystemOf(pxPlayer).StartMove(pxMove, &xRequest));
        // LoadKeys maps each key to an animation of the same hash, so this compares the chosen key
        // itself.
        EXPECT_EQ(pxMove->GetAnimationMoveData()->GetAnimHash(), x.uKey);
        EXPECT_EQ(pxMove->GetVariant(), x.iVariant);
        EXPECT_EQ(pxPlayer->GetStance(false), x.uCurrent) << "a player's stance is not changed by its move";
        // A player's prone start position is reached over a fifth of the animation.
        const bool bTrack = x.bStartPosition && std::string(x.szMove) == "Talmor_Move_ToProne";
        ASSERT_EQ(pxMove->GetGamePositionTrack() != nullptr, bTrack);
        if (bTrack)
        {
            // The 2 s animation length from LoadKeys divided by five gives 0.4 s.
            EXPECT_FLOAT_EQ(pxMove->GetGamePositionTrack()->GetDuration(), 0.4f);
            EXPECT_EQ(pxMove->GetPositionControl(), 2u);
        }
        // All rows share one actor and its move objects, so the running move is stopped before the
        // next row forces another stance pair.
        SystemOf(pxPlayer).StopCurrentMove(true, true);
    }
}

// Covers starts that must be refused: a stand whose from-stance does not allow it, and a crouch
// whose animation is not in the set. In both cases the refused start has to leave the stance as it
// was.
TEST_F(TalmorMovesStanceTest, AStartIntoTheStanceHeldFailsAndToCrouchWithoutAnimationClearsItsFlag)
{
    // An actor is made standing, and was standing: the from-stance of a stand.
    talmor_moves_fixture::Actor* pxAI = MakeActor(7602, true);
    {
        // Each block has its own capture, so the report expected in the second block cannot be
        // satisfied by the text of the first.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(SystemOf(pxAI).StartMove(Move(pxAI, "Talmor_Move_ToStand"), nullptr));
        EXPECT_TRUE(xAsserts.Has("Talmor_Move_ToStand called whilst already standing up!"));
    }
    // Standing is now the previous stance and incapacitated the current one. The stand is refused
    // with the same report as before, and the actor stays incapacitated.
    PutInStance(pxAI, TALMOR_ACTORSTANCE_STANDING, TALMOR_ACTORSTANCE_INCAPACITATED);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(SystemOf(pxAI).StartMove(Move(pxAI, "Talmor_Move_ToStand"), nullptr)) << "nor from incapacitated";
        EXPECT_TRUE(xAsserts.Has("Talmor_Move_ToStand called whilst already standing up!"));
        EXPECT_TRUE(pxAI->IsIncapacitated());
    }

    // From here the set has no entry for the crouch from standing, so the start fails for want of
    // an animation and not because of the stance.
    LoadKeys(false);
    PutInStance(pxAI, TALMOR_ACTORSTANCE_CROUCHING, TALMOR_ACTORSTANCE_STANDING);
    // The flag is raised beforehand so that finding it cleared shows the failed start did it. A
    // flag left set would keep the actor marked as crouched for an interaction that never began.
    pxAI->SetCrouchedForInteraction(true);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(SystemOf(pxAI).StartMove(Move(pxAI, "Talmor_Move_ToCrouch"), nullptr));
    EXPECT_FALSE(pxAI->IsCrouchedForInteraction());
    EXPECT_TRUE(pxAI->IsStanding()) << "a failed start changes no stance";
}

// For an AI the start itself sets the new stance, but the transition counts as done only later.
// Four ways to get there are run in turn on the same move: enough progress, an open break window,
// an abort and the natural end.
TEST_F(TalmorMovesStanceTest, AnAIStanceIsSetAtStartAndCountsAsReachedLater)
{
    talmor_moves_fixture::Actor* pxAI = MakeActor(7603, true);
    Talmor_Move_StanceChange* pxToProne = Move(pxAI, "Talmor_Move_ToProne");
    ASSERT_NE(pxToProne, nullptr);
    Kelto_TestAssertCapture xAsserts;
    enum End
    {
        PROGRESS,
        WINDOW,
        ABORT,
        FINISH
    };
    for (End eEnd : {PROGRESS, WINDOW, ABORT, FINISH})
    {
        SCOPED_TRACE(eEnd);
        // Each round leaves the actor prone, so the stance pair is forced again; otherwise the
        // next start would be into the stance already held.
        PutInStance(pxAI, TALMOR_ACTORSTANCE_CROUCHING, TALMOR_ACTORSTANCE_STANDING);
        ASSERT_TRUE(SystemOf(pxAI).StartMove(pxToProne, nullptr));
        EXPECT_TRUE(pxAI->IsProne());
        EXPECT_FALSE(pxAI->IsStanceTransitionDone());
        EXPECT_EQ(pxAI->GetStance(true), TALMOR_ACTORSTANCE_STANDING) << "the previous stance is shown meanwhile";
        // PlayNow leaves 1 s of remaining time on the controller, which keeps the move alive while
        // the test sets progress and tags by hand.
        kelto_move_test::ControllerRecord& rxController = PlayNow(pxToProne);
        RunFrame(pxAI);
        ASSERT_EQ(SystemOf(pxAI).GetCurrentMove(), pxToProne);
        // 0.375 is three eighths and exact in binary, so this lands precisely on the limit and
        // shows that the limit itself does not count.
        rxController.fParametric = 0.375f;
        RunFrame(pxAI);
        EXPECT_FALSE(pxAI->IsStanceTransitionDone()) << "0.375 is not past it";
        Kelto_Vector_3 xDirection;
        u32 uCategory = 0;
        // The move supplies a movement direction until its break window opens. The same call is
        // expected to return false in the window round below.
        EXPECT_TRUE(pxToProne->GetMovementDirection(xDirection, uCategory)) << "no window yet";
        if (eEnd == PROGRESS)
        {
            // The first value clearly past the limit; no tag is set in this round, so progress
            // alone completes the transition.
            rxController.fParametric = 0.38f;
            RunFrame(pxAI);
            EXPECT_TRUE(pxAI->IsStanceTransitionDone());
            SystemOf(pxAI).StopCurrentMove(true, true);
        }
        else if (eEnd == WINDOW)
        {
            // Progress stays at 0.375, which was just shown not to be enough, so the open window
            // alone must complete the transition here.
            rxController.uTags = Talmor_Move::uTAG_BREAK_WINDOW;
            RunFrame(pxAI);
            EXPECT_TRUE(pxAI->IsStanceTransitionDone());
            EXPECT_FALSE(pxToProne->GetMovementDirection(xDirection, uCategory)) << "the window is open";
            SystemOf(pxAI).StopCurrentMove(true, true);
        }
        else if (eEnd == ABORT)
        {
            // No frame runs between the abort and the check, so stopping the move has to complete
            // the transition by itself. Otherwise an interrupted AI would go on showing its
            // previous stance.
            SystemOf(pxAI).StopCurrentMove(true, true);
            EXPECT_TRUE(pxAI->IsStanceTransitionDone());
        }
        else
        {
            // Ending the controller is not enough by itself: the following frame notices it, ends
            // the move and completes the transition.
            m_xSkin.m_xAnimation.FinishAll();
            RunFrame(pxAI);
            EXPECT_EQ(SystemOf(pxAI).GetCurrentMove(), nullptr);
            EXPECT_TRUE(pxAI->IsStanceTransitionDone());
        }
    }
}

// The same fall is run for an AI and for a player. Both use the same animation from crouching, but
// only the player's move is followed by a second one when it finishes.
TEST_F(TalmorMovesStanceTest, OnlyAPlayerGoesOnIntoThePlayersIncapacitation)
{
    for (const bool bAI : {true, false})
    {
        SCOPED_TRACE(bAI ? "AI" : "player");
        talmor_moves_fixture::Actor* pxActor = MakeActor(bAI ? 7604 : 7605, bAI);
        Kelto_TestAssertCapture xAsserts;
        PutInStance(pxActor, TALMOR_ACTORSTANCE_STANDING, TALMOR_ACTORSTANCE_CROUCHING);
        Talmor_Move_StanceChange* pxDown = Move(pxActor, "Talmor_Move_ToIncapacitated");
        ASSERT_NE(pxDown, nullptr);
        ASSERT_TRUE(SystemOf(pxActor).StartMove(pxDown, nullptr));
        EXPECT_EQ(pxDown->GetAnimationMoveData()->GetAnimHash(), 0x54A31EF9u) << "from crouching";
        // The AI is incapacitated as soon as the move starts. The player is still crouching here,
        // because its stance is not changed by the move.
        EXPECT_EQ(pxActor->IsIncapacitated(), bAI);
        // The first frame gets the animation playing, so that FinishAll has a controller to end.
        // The second frame sees the end and either clears the move or starts the follow-up.
        RunFrame(pxActor);
        m_xSkin.m_xAnimation.FinishAll();
        RunFrame(pxActor);
        Kelto_Move* pxNext = SystemOf(pxActor).GetCurrentMove();
        if (bAI)
            EXPECT_EQ(pxNext, nullptr);
        else
        {
            ASSERT_NE(pxNext, nullptr);
            EXPECT_EQ(pxNext->GetHash(), Talmor_GetMoveID("Talmor_Move_ToPlayerIncapacitated"));
            EXPECT_EQ(static_cast<Talmor_Move*>(pxNext)->GetAnimationMoveData()->GetAnimHash(), 0xE76456A0u);
        }
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

// With no valid placement for the lying body, the start hands the physics handler a capsule chosen
// by the stance the actor fell from and by whether it is an AI. A fall from prone needs no capsule
// and must leave the body's flags alone.
TEST_F(TalmorMovesStanceTest, IncapacitationOnASlopeTakesTheCapsuleOfThePreviousStance)
{
    struct Case
    {
        bool bAI;
        u32 uPrevious;
        // Zero marks the row in which no capsule is expected.
        u32 uDescriptor;
    };
    const Case axCases[] = {{true, TALMOR_ACTORSTANCE_CROUCHING, 0x6908B903},
                            {true, TALMOR_ACTORSTANCE_STANDING, 0x33E5E679},
                            {false, TALMOR_ACTORSTANCE_CROUCHING, 0x49FB7D25},
                            {false, TALMOR_ACTORSTANCE_STANDING, 0xD1FC336F},
                            {true, TALMOR_ACTORSTANCE_PRONE, 0}};
    // The body the handler hands out, with its flags.
    Kelto_Physics_Object* pxLyingBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_ACTOR);
    ASSERT_TRUE(pxLyingBody && pxLyingBody->GetRigidBodyInstance());
    // Each of the five rows gets an actor of its own, with the ids 7610 to 7614, so neither stance
    // nor handler carries over from row to row.
    u32 uGuid = 7610;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(std::to_string(x.bAI) + " from " + std::to_string(x.uPrevious));
        talmor_moves_fixture::Actor* pxActor = MakeActor(uGuid++, x.bAI);
        STKPhysicsHandler* pxPhysics = new STKPhysicsHandler();
        Talmor_ClientActor_PhysicsHandler* pxHandler = pxPhysics;
        Kelto_Physics_Object* pxBody = nullptr;
        // From here on the actor's proxy changes are recorded in pxPhysics, which the test keeps a
        // typed pointer to for reading them back.
        pxActor->TakeBackPhysics(pxHandler, pxBody);
        Kelto_TestAssertCapture xAsserts;
        // A player's stance changes before its move: the previous stance is the one it went down from.
        PutInStance(pxActor, x.uPrevious == TALMOR_ACTORSTANCE_STANDING ? TALMOR_ACTORSTANCE_CROUCHING
                                                                       : TALMOR_ACTORSTANCE_STANDING,
                    x.uPrevious);
        // This makes x.uPrevious the previous stance for a player. For an AI it is still the
        // current one and becomes the previous one when the start sets the new stance, so both
        // reach the capsule choice with the same history.
        if (!x.bAI)
            pxActor->ChangeStance(TALMOR_ACTORSTANCE_INCAPACITATED, true);
        // Drops whatever the forced stance changes recorded, so a proxy found later was set by the
        // start of the move.
        pxPhysics->m_pxProxy = nullptr;
        // The body is handed out only after the stance setup, which ran with a null physics
        // object.
        pxPhysics->m_pxBody = pxLyingBody;
        // The flag is raised first so that the start can be seen to lower it, or to leave it
        // raised in the prone row.
        pxLyingBody->SetUseVehicleMovement(true);
        Talmor_MoveStartData xData;
        // This is the field of the start record that asks for the capsule.
        xData.m_bNoValidPlacement = true;
        Talmor_Move* pxDown = Move(pxActor, "Talmor_Move_ToIncapacitated");
        const std::vector<u8> auc = Record(pxDown->GetHash(), xData, Talmor_MoveStartData::uSIZE, {});
        const Kelto_Message_MoveStart xRequest = Request(auc);
        ASSERT_TRUE(SystemOf(pxActor).StartMove(pxDown, &xRequest));
        if (x.uDescriptor == 0)
        {
            EXPECT_EQ(pxPhysics->m_pxProxy, nullptr) << "no capsule for a prone fall";
            EXPECT_TRUE(pxLyingBody->GetUseVehicleMovement()) << "the body is left as it was";
        }
        else
        {
            EXPECT_EQ(pxPhysics->m_pxProxy, Talmor_CollisionDescriptor::Get(x.uDescriptor)->GetProxyData());
            EXPECT_EQ(pxPhysics->m_iKind, Talmor_Actor_PhysicsObjectHandler::COLLISION_PROXY_CAPSULE);
            EXPECT_FALSE(pxLyingBody->GetUseVehicleMovement()) << "the slope correction runs on the capsule";
        }
        SystemOf(pxActor).StopCurrentMove(true, true);
        // The five rows share one body. The handler lets go of it here, so that no handler still
        // hands it out once it is destroyed after the loop.
        pxPhysics->m_pxBody = nullptr;
    }
    Kelto_Physics_Object::Destroy(pxLyingBody);
    Talmor_CollisionDescriptor::Clear();
}

// A transition takes its animation, turn angle and speed straight from its start record. The test
// runs it twice and changes one animation state each time: the change is ignored while the break
// window is closed and ends the move once it opens.
TEST_F(TalmorMovesStanceTest, TransitionFacesTheHeadingPlusItsAngleAndBreaksOnStateChangesInItsWindow)
{
    talmor_moves_fixture::Actor* pxActor = MakeActor(7606, true);
    Talmor_Move_MovementStateTransition* pxTransition = dynamic_cast<Talmor_Move_MovementStateTransition*>(
        SystemOf(pxActor).FindMove(Talmor_GetMoveID("Talmor_Move_MovementStateTransition")));
    ASSERT_NE(pxTransition, nullptr);
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    // This hash is in the key list, so the animation exists with a length of 2 s. The record names
    // it directly and no stance is involved.
    const u32 uANIM = 0xD25617FA;
    Talmor_MoveStartData_MovementStateTransition xData;
    xData.SetMoveHash(pxTransition->GetHash());
    xData.m_uAnimationHash = uANIM;
    xData.m_fTurnAngle = 0.5f;
    xData.m_iMoveSpeed = 2;
    xData.m_iAimingState = 2;
    xData.m_iMoveState = 0;
    // The buffer must be uSIZE bytes long before Write fills it, since Write gets only a bare
    // pointer.
    std::vector<u8> auc(Talmor_MoveStartData_MovementStateTransition::uSIZE, 0);
    xData.Write(auc.data());
    const Kelto_Message_MoveStart xRequest = Request(auc);
    Kelto_TestAssertCapture xAsserts;
    for (const bool bChangeAiming : {true, false})
    {
        SCOPED_TRACE(bChangeAiming ? "aiming changes" : "move state changes");
        // Both states are kept so that the end of the round can restore them; the second round
        // then differs from its start in the move state alone.
        const s32 iAiming = pxHandler->GetAimingStateValue();
        const s32 iMoveState = pxHandler->GetMoveStateValue();
        ASSERT_TRUE(SystemOf(pxActor).StartMove(pxTransition, &xRequest));
        // Identity body: heading 0, so the facing is the turn angle's.
        EXPECT_NEAR(std::atan2(pxTransition->GetTargetFacing().x, pxTransition->GetTargetFacing().z), 0.5f, 1e-5f);
        Kelto_Vector_3 xDirection;
        u32 uCategory = 0;
        EXPECT_TRUE(pxTransition->GetMovementDirection(xDirection, uCategory));
        // The category is the m_iMoveSpeed of 2 from the record, not a speed measured on the
        // actor, which has not moved.
        EXPECT_EQ(uCategory, 2u);
        EXPECT_EQ(pxTransition->GetAnimationMoveData()->GetAnimStateReference().m_uMoveSpeed, 2u);

        kelto_move_test::ControllerRecord& rxController = PlayNow(pxTransition);
        RunFrame(pxActor);
        // The tag withdraws the weapon permission while it is present, and the permission returns
        // once the tag is gone. The permission to change stance is not touched by it.
        rxController.uTags = Talmor_Move_MovementStateTransition::uTAG_NO_WEAPON;
        RunFrame(pxActor);
        EXPECT_FALSE(pxTransition->GetGameFlags() & TALMOR_MOVEFLAG_ALLOW_WEAPON);
        EXPECT_FALSE(pxTransition->GetGameFlags() & TALMOR_MOVEFLAG_ALLOW_CONTEXT_MOVES);
        EXPECT_TRUE(pxTransition->GetGameFlags() & TALMOR_MOVEFLAG_ALLOW_STANCE_CHANGE);

        // Outside the window a change ends nothing.
        pxHandler->SetLocomotionSnapshot(pxHandler->GetSpeedBlend(), bChangeAiming ? iMoveState : iMoveState + 1,
                                         bChangeAiming ? iAiming + 1 : iAiming, {0, 0}, {0, 0});
        // The changed state is already in place but the window is closed, so the move has to
        // survive this frame.
        rxController.uTags = 0;
        RunFrame(pxActor);
        EXPECT_TRUE(pxTransition->GetGameFlags() & TALMOR_MOVEFLAG_ALLOW_WEAPON);
        EXPECT_EQ(SystemOf(pxActor).GetCurrentMove(), pxTransition);
        // The state was changed before the window opened and still counts, so the move compares
        // with the state it started in and not with the last frame. Two frames leave room for a
        // break asked for in one frame to end the move in the next.
        rxController.uTags = Talmor_Move::uTAG_BREAK_WINDOW;
        RunFrame(pxActor);
        RunFrame(pxActor);
        EXPECT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr) << "inside the window the change breaks it";
        // Puts back the states saved at the top of the round.
        pxHandler->SetLocomotionSnapshot(pxHandler->GetSpeedBlend(), iMoveState, iAiming, {0, 0}, {0, 0});
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

// The edge turn takes one of two animations from the actor's body rig, by the sign of the cross
// product of start direction and auxiliary vector, and slides the body to the start position for
// the whole length of that animation.
TEST_F(TalmorMovesStanceTest, EdgeTurnPicksTheRigsAnimationByTheCrossProductAndSlidesToTheStart)
{
    talmor_moves_fixture::Actor* pxActor = MakeActor(7607, false);
    Talmor_Move* pxTurn = dynamic_cast<Talmor_Move*>(SystemOf(pxActor).FindMove(Talmor_GetMoveID("Talmor_Move_Prone_EdgeTurn")));
    ASSERT_NE(pxTurn, nullptr);
    Talmor_Animation_BodyRig* pxRig = pxActor->GetAnimationHandler()->GetBodyRig();
    ASSERT_NE(pxRig, nullptr);
    // The first animation belongs to a positive y of the cross product, the second to a negative
    // one or to zero.
    pxRig->SetProneEdgeTurnAnimations(0xB01, 0xB02);
    // The two lengths differ, so the duration of the slide also shows which animation it was taken
    // from.
    m_xSkin.m_xAnimation.m_axAnims[0xB01].fLength = 1.5f;
    m_xSkin.m_xAnimation.m_axAnims[0xB02].fLength = 1.0f;
    struct Case
    {
        // D goes into the record as the start direction and A as the auxiliary vector. The
        // parallel row uses an A of length 2, which still gives 0.
        Kelto_Vector_3 D, A;
        u32 uAnim;
    };
    // (D x A).y: z cross x is +y; x cross z is -y; parallel is 0.
    const Case axCases[] = {{Kelto_Vector_3(0.0f, 0.0f, 1.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), 0xB01},
                            {Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0xB02},
                            {Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(2.0f, 0.0f, 0.0f), 0xB02}};
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uAnim);
        Talmor_MoveStartData xData;
        xData.m_xStartDirection = x.D;
        xData.m_xAuxiliaryVector = x.A;
        xData.m_xStartPosition = Kelto_Vector_3(0.5f, 0.0f, 0.25f);
        const std::vector<u8> auc = Record(pxTurn->GetHash(), xData, Talmor_MoveStartData::uSIZE, {});
        const Kelto_Message_MoveStart xRequest = Request(auc);
        ASSERT_TRUE(SystemOf(pxActor).StartMove(pxTurn, &xRequest));
        EXPECT_EQ(pxTurn->GetAnimationMoveData()->GetAnimHash(), x.uAnim);
        Kelto_MoveData_PositionInterpolation* pxTrack = pxTurn->GetGamePositionTrack();
        ASSERT_NE(pxTrack, nullptr);
        EXPECT_FLOAT_EQ(pxTrack->GetDuration(), x.uAnim == 0xB01 ? 1.5f : 1.0f);
        // 0.5 and 0.25 are exact in binary, so plain equality is right here: the start position
        // must reach the track unchanged.
        EXPECT_EQ(pxTrack->m_xFinal.x, 0.5f);
        EXPECT_EQ(pxTrack->m_xFinal.z, 0.25f);
        EXPECT_EQ(pxTurn->GetPositionControl(), 2u) << "the body is placed by the track";
        SystemOf(pxActor).StopCurrentMove(true, true);
    }

    // Zero stands for "no animation" on both sides, and the start must then be refused.
    pxRig->SetProneEdgeTurnAnimations(0, 0);
    const std::vector<u8> auc = Record(pxTurn->GetHash(), Talmor_MoveStartData(), Talmor_MoveStartData::uSIZE, {});
    const Kelto_Message_MoveStart xRequest = Request(auc);
    EXPECT_FALSE(SystemOf(pxActor).StartMove(pxTurn, &xRequest)) << "a rig without the turn";
}
} // namespace

// The wanted speed is set on the actor and the animation handler's locomotion update is left to
// start the transition. An animation exists for the way into Medium alone, so a wanted speed of 1
// starts nothing, while 2 and 3 both start that one animation.
TEST_F(TalmorMovesStanceTest, LocomotionStartsTheTransitionIntoTheNewSpeedTheMovesBlueprintNames)
{
    // Only the way into Medium has an animation.
    const u32 uINTO_MEDIUM = 0x5A0C7E11;
    // The whole set is built again with the stance keys in it, so the actor keeps its usual
    // animations beside the new entry.
    std::vector<TestParam> axKeys;
    for (u32 uKey : auSTK_KEYS)
        axKeys.push_back(TestParam{uKey, 0, 3, uKey, ""});
    // Here the key is a name's hash and differs from the animation hash, so finding uINTO_MEDIUM
    // later proves that the entry was looked up by that name.
    axKeys.push_back(TestParam{Kelto_GetHashID("intoMedium"), 0, 3, uINTO_MEDIUM, ""});
    LoadBlueprints({{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE, {{uANIM_SET, uANIM_SET, 0, axKeys}}}});
    m_xSkin.m_xAnimation.m_axAnims[uINTO_MEDIUM].fLength = 2.0f;
    talmor_moves_fixture::Actor* pxActor = MakeActor(7607, true);
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    const u32 uTransition = Talmor_GetMoveID("Talmor_Move_MovementStateTransition");
    Kelto_TestAssertCapture xAsserts;
    const struct
    {
        const char* szCase;
        s32 iWanted;
        bool bStarts;
    } axCases[] = {
        {"standing still: nothing to go into", 0, false},
        {"into Slow: the blueprint names no animation", 1, false},
        {"into Medium", 2, true},
        // From Idle the walk goes through Medium on its way to Fast.
        {"into Fast, through Medium", 3, true},
    };
    for (const auto& xCase : axCases)
    {
        // Every case starts from the same idle blend, with the weight fully on the lower speed 0.
        // Otherwise the blend reached in one case would change the way to the wanted speed in the
        // next.
        Talmor_Vertebrate_AnimationHandler::SpeedBlend xIdle;
        xIdle.m_iLower = 0;
        xIdle.m_iUpper = 1;
        xIdle.m_fWeight = 0.0f;
        pxHandler->SetLocomotionSnapshot(xIdle, pxHandler->GetMoveStateValue(), pxHandler->GetAimingStateValue(),
                                         {-1, -1}, {-1, -1});
        pxActor->SetMoveSpeed(xCase.iWanted);
        // Time is stepped but the movement system is not updated, so a move found below was
        // started by UpdateLocomotion itself.
        Step();
        pxHandler->UpdateLocomotion();
        const Kelto_Move* pxMove = SystemOf(pxActor).GetCurrentMove();
        // The comparison works both ways: no move and a different move both count as "not
        // started".
        EXPECT_EQ(pxMove != nullptr && pxMove->GetHash() == uTransition, xCase.bStarts) << xCase.szCase;
        if (xCase.bStarts && pxMove)
        {
            auto* pxGame = dynamic_cast<const Talmor_Move*>(pxMove);
            ASSERT_TRUE(pxGame && pxGame->GetAnimationMoveData()) << xCase.szCase;
            EXPECT_EQ(pxGame->GetAnimationMoveData()->GetAnimHash(), uINTO_MEDIUM) << xCase.szCase;
            EXPECT_TRUE(pxHandler->HasStatesRequest()) << "the region hint waits for the next states";
        }
        // The move and the states request are both cleared. A request left by the Medium case
        // would let the check in the Fast case pass without a new one.
        SystemOf(pxActor).StopCurrentMove(true, true);
        pxHandler->GetStatesRequest().m_uFlags = 0;
    }
}

// A failed animation lookup must name the state the actor was in. Crouch, a speed above zero and
// aiming are set so that the three parts of the reported state can be told apart.
TEST_F(TalmorMovesStanceTest, AMissingMoveAnimationIsReportedWithTheActorsAnimationState)
{
    talmor_moves_fixture::Actor* pxActor = MakeActor(7608, true);
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    pxHandler->SetLocomotionSnapshot(pxHandler->GetSpeedBlend(), TALMOR_MOVESTATE_CROUCH, TALMOR_AIMINGSTATE_AIM,
                                     {-1, -1}, {-1, -1});
    pxActor->SetMoveSpeed(TALMOR_MOVESPEED_MEDIUM);
    Talmor_Move* pxMove = Move(pxActor, "Talmor_Move_ToProne");
    ASSERT_NE(pxMove, nullptr);
    Kelto_TestAssertCapture xAsserts;
    // The lookup is called directly, without starting the move. 0x5152 is not among the loaded
    // keys, so it has to fail and report.
    EXPECT_FALSE(pxMove->SetAnimationFromAnimationSet(0x5152));
    EXPECT_TRUE(xAsserts.Has("State: Crouch.Move.Aim")) << xAsserts.Text();
    pxActor->SetMoveSpeed(0);
}
