// The cover moves on a real actor: the animation each start chooses and the tracks it builds, the
// cover states they impose as their animations play, the corner slide and the stop's share of its
// animation, and the records from a player's machine they refuse.

#include <cmath>
#include <limits>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_cover.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
using talmor_moves_fixture::uANIM_SET;

// Every key the cover moves choose; each names an animation of the same hash, 2 s long.
const u32 auCVR_KEYS[] = {0x07483209, 0x28E422EE, 0xADB263C0, 0x1E45F257, 0x35EB2523, 0x5BB0369A, 0x3689E7A5,
                          0xC4E69A7E, 0x35CE3A71, 0xCC8ACC4F, 0x5656A6FB, 0x4F83447F, 0x960F1702, 0x31A89E51,
                          0x6466A220, 0xA782A5FD, 0x83C359FF, 0x566E1C85, 0x92E9FC98, 0xB4347D04, 0xFC836EEA};
// Expected durations are shares of this length: 0.2 of it is 0.4 s and 0.5 of it is 1 s. All keys
// have the same length, so a duration does not depend on which key was chosen.
const f32 fCVR_LENGTH = 2.0f;

// Gives every cover test one animation set in which the key and the animation hash are the same
// number, plus helpers to build a record, start a move with it and put an actor into a cover
// state.
class TalmorMovesCoverTest : public talmor_moves_fixture::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        std::vector<TestParam> axKeys;
        // With key and hash equal, GetAnimHash tells directly which key a move chose. A key a move
        // can choose has to be listed in auCVR_KEYS, or this set has no animation for it.
        for (u32 uKey : auCVR_KEYS)
        {
            axKeys.push_back(TestParam{uKey, 0, 3, uKey, ""});
            m_xSkin.m_xAnimation.m_axAnims[uKey].fLength = fCVR_LENGTH;
        }
        LoadBlueprints({{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE, {{uANIM_SET, uANIM_SET, 0, axKeys}}}});
    }
    // Returns null when the move is missing or is not a MOVE. Asking for the base Talmor_Move lets
    // a test loop over moves by name.
    template <class MOVE> MOVE* Move(talmor_moves_fixture::Actor* pxActor, const char* szName)
    {
        return dynamic_cast<MOVE*>(SystemOf(pxActor).FindMove(Talmor_GetMoveID(szName)));
    }
    // Builds a record of the common start data with no extra floats behind it. A key of 0 leaves
    // the choice of animation to the move, and a zero auxiliary vector is the default.
    static std::vector<u8> Cover(u32 uMove, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                 const Kelto_Vector_3& xAuxiliary = Kelto_Vector_3(0.0f, 0.0f, 0.0f), u32 uKey = 0)
    {
        Talmor_MoveStartData x;
        x.m_xStartPosition = xPosition;
        x.m_xStartDirection = xDirection;
        x.m_xAuxiliaryVector = xAuxiliary;
        x.m_uAnimationKey = uKey;
        return Record(uMove, x, Talmor_MoveStartData::uSIZE, {});
    }
    bool StartWith(talmor_moves_fixture::Actor* pxActor, Talmor_Move* pxMove, const std::vector<u8>& auc)
    {
        // The request lasts for this one call, and the caller's bytes outlive it.
        const Kelto_Message_MoveStart xRequest = Request(auc);
        return SystemOf(pxActor).StartMove(pxMove, &xRequest);
    }
    // The actor's own cover state, as the cover logic leaves it.
    static void PutInState(talmor_moves_fixture::Actor* pxActor, u32 uState)
    {
        // Goes through NONE first, so the wanted state is entered afresh even if the last case
        // left the actor in that same state.
        pxActor->SetMovementState(TALMOR_MOVEMENTSTATE_NONE);
        pxActor->SetMovementState(uState);
    }
    static void MakeLocalPlayer(talmor_moves_fixture::Actor* pxActor)
    {
        // Clears the AI setting as well as setting both player flags, since the fixture's actors
        // may have been made as AI.
        pxActor->SetAI(false);
        pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER | Talmor_ClientEntity_Actor::FLAG_PLAYER,
                              true);
    }
    static Kelto_Vector_3 At(const Kelto_AVector3& x) { return Kelto_Vector_3(x.x, x.y, x.z); }
};

// Facing comes first: a direction the actor already faces takes 0x07483209. Otherwise distance
// decides (1.5 m takes 0x3689E7A5), then running (speed 2), then stance. The side-on row shows
// that a walking speed of 1 does not count as running.
TEST_F(TalmorMovesCoverTest, EnterCoverChoosesItsAnimationAndTracksByFacingDistanceAndSpeed)
{
    // The actor stands at the origin facing +z; the wall's direction is the start direction.
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xPosition, xDirection;
        s32 iSpeed;
        bool bStanding;
        u32 uKey;
        // Share of the animation the position track lasts: 0.4 * 2 s = 0.8 s when the actor
        // already faces the direction, and 0.5 * 2 s = 1 s in the other rows.
        f32 fPositionFactor;
    };
    const Case axCases[] = {
        {"facing away from the wall", Kelto_Vector_3(0.0f, 0.0f, 0.5f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0, true,
         0x07483209, 0.4f},
        {"facing the wall 1.5 m away", Kelto_Vector_3(0.0f, 0.0f, 1.5f), Kelto_Vector_3(0.0f, 0.0f, -1.0f), 0, true,
         0x3689E7A5, 0.5f},
        {"running at the wall, crouched", Kelto_Vector_3(0.0f, 0.0f, 0.5f), Kelto_Vector_3(0.0f, 0.0f, -1.0f), 2, false,
         0xC4E69A7E, 0.5f},
        {"near the wall, standing", Kelto_Vector_3(0.0f, 0.0f, 0.5f), Kelto_Vector_3(0.0f, 0.0f, -1.0f), 0, true,
         0x35CE3A71, 0.5f},
        {"near the wall, crouched", Kelto_Vector_3(0.0f, 0.0f, 0.5f), Kelto_Vector_3(0.0f, 0.0f, -1.0f), 1, false,
         0x1E45F257, 0.5f},
        {"side on to the wall, walking", Kelto_Vector_3(0.0f, 0.0f, 0.5f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), 1, true,
         0x35CE3A71, 0.5f},
    };
    talmor_moves_fixture::Actor* pxActor = MakeActor(9300, true);
    Talmor_Move_EnterCover* pxEnter = Move<Talmor_Move_EnterCover>(pxActor, "Talmor_Move_EnterCover");
    ASSERT_NE(pxEnter, nullptr);
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // Stance and speed are inputs to the choice made inside StartMove, so they have to be set
        // before it.
        pxActor->ChangeStance(x.bStanding ? TALMOR_ACTORSTANCE_STANDING : TALMOR_ACTORSTANCE_CROUCHING, true);
        pxActor->SetMoveSpeed(x.iSpeed);
        ASSERT_TRUE(StartWith(pxActor, pxEnter, Cover(pxEnter->GetHash(), x.xPosition, x.xDirection)));
        EXPECT_EQ(pxEnter->GetAnimationMoveData()->GetAnimHash(), x.uKey);
        // Kind 4 is the plain entry. The same move becomes kind 14 when it starts from an emerged
        // state.
        EXPECT_EQ(pxEnter->GetMoveKind(), 4u);
        EXPECT_EQ(pxEnter->GetCoverState(), 9u);
        // The state is put on the actor by the start itself, before a frame has run.
        EXPECT_EQ(pxActor->GetMovementState(false), 9u) << "the entry is imposed";
        Kelto_MoveData_PositionInterpolation* pxPosition = pxEnter->GetGamePositionTrack();
        Kelto_MoveData_OrientationInterpolation* pxOrientation = pxEnter->GetGameOrientationTrack();
        ASSERT_NE(pxPosition, nullptr);
        ASSERT_NE(pxOrientation, nullptr);
        EXPECT_NEAR(pxPosition->GetDuration(), x.fPositionFactor * fCVR_LENGTH, 1e-5f);
        EXPECT_EQ(pxPosition->GetMovementOffsetOperation(), 3u);
        EXPECT_NEAR(pxPosition->m_xFinal.z, x.xPosition.z, 1e-6f);
        EXPECT_NEAR(pxOrientation->GetDuration(), 0.2f * fCVR_LENGTH, 1e-5f);
        EXPECT_EQ(pxOrientation->GetMovementOffsetOperation(), 2u);
        Kelto_Matrix_3x3 xFinal;
        pxOrientation->m_xFinal.ToMatrix(xFinal);
        // A dot product of 1 means that the final forward is the record's direction, whichever
        // animation was chosen.
        EXPECT_NEAR(xFinal.GetColumn2().Dot(x.xDirection), 1.0f, 1e-4f) << "turned to the wall's direction";
        EXPECT_EQ(pxEnter->GetPositionControl(), 2u);
        // The next row reuses the actor, so the move and the state it imposes are ended here.
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesCoverTest, EnterCoverFromAnEmergeBecomesKind14WithItsTurnKeys)
{
    struct Case
    {
        const char* szName;
        bool bPlayer;
        u32 uEmergeState;
        Kelto_Vector_3 xDirection;
        Kelto_Vector_3 xView;
        u32 uKey;
        u32 uPositionMode;
    };
    // Facing +z; f x d has y > 0 for d toward +x.
    const Kelto_Vector_3 xView(0.0f, 0.0f, 1.0f);
    // The side is the sign of y in f x d. For f = (0, 0, 1) and d = (0.6, 0, -0.8) it is 0.6,
    // which picks 0xADB263C0. For d = (0, 0, -1) it is 0, so the view v takes the place of f: (1,
    // 0, 0.01) x d has y = 1, which picks the same key.
    const Case axCases[] = {
        {"over the top, still facing the wall", true, 4, Kelto_Vector_3(0.0f, 0.0f, 1.0f), xView, 0x07483209, 3},
        {"over the top, turned from it, toward +x", true, 4, Kelto_Vector_3(0.6f, 0.0f, -0.8f), xView, 0xADB263C0, 2},
        {"over the top, turned from it, toward -x", true, 4, Kelto_Vector_3(-0.6f, 0.0f, -0.8f), xView, 0x28E422EE, 2},
        // Straight behind: the side comes from the view instead of the facing.
        {"straight behind, looking to +x", true, 4, Kelto_Vector_3(0.0f, 0.0f, -1.0f), Kelto_Vector_3(1.0f, 0.0f, 0.01f),
         0xADB263C0, 2},
        {"straight behind, looking to -x", true, 4, Kelto_Vector_3(0.0f, 0.0f, -1.0f), Kelto_Vector_3(-1.0f, 0.0f, 0.01f),
         0x28E422EE, 2},
        {"an AI soldier over the top", false, 4, Kelto_Vector_3(0.0f, 0.0f, -1.0f), xView, 0x1E45F257, 2},
        {"round the end of side 1", true, 6, Kelto_Vector_3(0.0f, 0.0f, -1.0f), xView, 0x35EB2523, 2},
        {"round the end of side 2", true, 5, Kelto_Vector_3(0.0f, 0.0f, -1.0f), xView, 0x5BB0369A, 2},
    };
    talmor_moves_fixture::Actor* pxActor = MakeActor(9301, true);
    Talmor_Move_EnterCover* pxEnter = Move<Talmor_Move_EnterCover>(pxActor, "Talmor_Move_EnterCover");
    ASSERT_NE(pxEnter, nullptr);
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // One actor plays both parts; the AI row takes a key of its own, whatever the view.
        pxActor->SetAI(!x.bPlayer);
        // View and own state are read when the move starts, so both are in place first. An own
        // state of 4, 5 or 6 is what turns the entry into kind 14.
        AimAtOnce(pxActor, x.xView);
        PutInState(pxActor, x.uEmergeState);
        ASSERT_TRUE(StartWith(pxActor, pxEnter, Cover(pxEnter->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 0.3f), x.xDirection)));
        EXPECT_EQ(pxEnter->GetAnimationMoveData()->GetAnimHash(), x.uKey);
        EXPECT_EQ(pxEnter->GetMoveKind(), 14u);
        ASSERT_NE(pxEnter->GetGamePositionTrack(), nullptr);
        // 0.2 * 2 s = 0.4 s, shorter than the 0.8 s or 1 s of a plain entry.
        EXPECT_NEAR(pxEnter->GetGamePositionTrack()->GetDuration(), 0.2f * fCVR_LENGTH, 1e-5f);
        EXPECT_EQ(pxEnter->GetGamePositionTrack()->GetMovementOffsetOperation(), x.uPositionMode);
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesCoverTest, EnterCoverStatesFollowTheAnimation)
{
    struct Case
    {
        const char* szName;
        u32 uOwnState; // 0: a plain entry (kind 4)
        bool bWindow;
        f32 fProgress;
        u32 uAfter;
    };
    // The entry leaves state 9 when progress goes past 0.5 or the break window opens, whichever is
    // first; 0.5 itself is not past. Kind 14 goes back to the side it emerged from, 6 to 1 and 5
    // to 2, while over the top and the plain entry both lead to 11.
    const Case axCases[] = {
        {"kind 4 at half way", 0, false, 0.5f, 9},
        {"kind 4 past half way", 0, false, 0.51f, 11},
        {"kind 14 from side 1, past half way", 6, false, 0.51f, 1},
        {"kind 14 from side 2, at the window", 5, true, 0.1f, 2},
        {"kind 14 over the top, at the window", 4, true, 0.1f, 11},
        {"kind 14 before either", 6, false, 0.4f, 9},
    };
    Kelto_TestAssertCapture xAsserts;
    // A new actor with its own id for each row, so no cover state carries over from the row
    // before.
    u32 uGuid = 9302;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        talmor_moves_fixture::Actor* pxActor = MakeActor(uGuid++, true);
        Talmor_Move_EnterCover* pxEnter = Move<Talmor_Move_EnterCover>(pxActor, "Talmor_Move_EnterCover");
        ASSERT_NE(pxEnter, nullptr);
        // Zero leaves the actor as it was made, which gives the plain entry.
        if (x.uOwnState)
            PutInState(pxActor, x.uOwnState);
        ASSERT_TRUE(StartWith(pxActor, pxEnter,
                              Cover(pxEnter->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 0.3f), Kelto_Vector_3(0.0f, 0.0f, -1.0f))));
        RunFrame(pxActor);
        kelto_move_test::ControllerRecord& rxController = m_xSkin.m_xAnimation.Last();
        // The test sets the animation's progress by hand, from 0 to 1, instead of playing it.
        rxController.fParametric = x.fProgress;
        if (x.bWindow)
            rxController.uTags = Talmor_Move::uTAG_BREAK_WINDOW;
        // The window the animation marks counts from the frame after it is seen.
        RunFrame(pxActor);
        RunFrame(pxActor);
        // The open window must not have ended the move here: the actor is still in cover, so the
        // entry changes its state and runs on.
        ASSERT_EQ(SystemOf(pxActor).GetCurrentMove(), pxEnter);
        EXPECT_EQ(pxEnter->GetCoverState(), x.uAfter);
        // GetCoverState goes on reporting the state reached, while GetMovementState falls to 0
        // once the entry no longer imposes one.
        EXPECT_EQ(pxEnter->GetMovementState(), x.uAfter == 9 ? 9u : 0u) << "imposed only while entering";
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesCoverTest, TheLocalPlayersEntryLeadsItsOwnStateAndABreakKeepsThePosition)
{
    talmor_moves_fixture::Actor* pxActor = MakeActor(9310, true);
    MakeLocalPlayer(pxActor);
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_STANDING, true);
    // A pending stance set beforehand, so that its disappearance at the start can be seen.
    pxActor->SetTransitionStance(TALMOR_ACTORSTANCE_PRONE);
    Talmor_Move_EnterCover* pxEnter = Move<Talmor_Move_EnterCover>(pxActor, "Talmor_Move_EnterCover");
    ASSERT_NE(pxEnter, nullptr);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(StartWith(pxActor, pxEnter,
                          Cover(pxEnter->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 0.3f), Kelto_Vector_3(0.0f, 0.0f, -1.0f))));
    // The true argument asks for the actor's own state, which the entry also writes for the local
    // player; other tests here read with false.
    EXPECT_EQ(pxActor->GetMovementState(true), 9u);
    EXPECT_EQ(pxActor->GetTransitionStance(), TALMOR_ACTORSTANCE_NONE) << "the pending stance is dropped";
    RunFrame(pxActor);
    kelto_move_test::ControllerRecord& rxController = m_xSkin.m_xAnimation.Last();
    // Past the halfway point, so the state moves from 9 to 11.
    rxController.fParametric = 0.6f;
    RunFrame(pxActor);
    EXPECT_EQ(pxActor->GetMovementState(true), 11u) << "the player's own state follows";

    // With the window open and the actor out of every state, the entry breaks and keeps the body
    // where it got to.
    pxActor->SetMovementState(TALMOR_MOVEMENTSTATE_NONE);
    // The break needs both the window and an actor without a movement state; the window alone
    // leaves the entry running.
    rxController.uTags = Talmor_Move::uTAG_BREAK_WINDOW;
    RunFrame(pxActor);
    RunFrame(pxActor);
    EXPECT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr);
    EXPECT_TRUE(pxEnter->GetGameFlags() & TALMOR_MOVEFLAG_KEEP_POSITION);
    EXPECT_TRUE(pxEnter->GetGameFlags() & TALMOR_MOVEFLAG_PLACE_BODY_AT_END);
    EXPECT_EQ(pxActor->GetNoCollisionHandle(), -1) << "no body ahead";

    // A later start clears both again.
    ASSERT_TRUE(StartWith(pxActor, pxEnter,
                          Cover(pxEnter->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 0.3f), Kelto_Vector_3(0.0f, 0.0f, -1.0f))));
    // The flags belong to the entry that was broken off. Left set, they would make the next entry
    // keep its position as well.
    EXPECT_FALSE(pxEnter->GetGameFlags() & (TALMOR_MOVEFLAG_KEEP_POSITION | TALMOR_MOVEFLAG_PLACE_BODY_AT_END));
    SystemOf(pxActor).StopCurrentMove(true, true);
}

// The entry's finish takes a body just ahead of the actor's own as the one it does not collide with, so that the
// two can stay pressed together; a body further off is none.
TEST_F(TalmorMovesCoverTest, TheEntrysFinishTakesABodyJustAheadAsItsNoCollisionPartner)
{
    Kelto_Physics_System::Initialise();
    // Both bodies share this local box, so they have to be destroyed before the function returns.
    Kelto_CollisionObject_Box xBox(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    talmor_moves_fixture::Actor* pxActor = MakeActor(9893, true);
    Kelto_Physics_Object* pxOwn = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    pxOwn->SetCollisionProxyData(&xBox);
    pxOwn->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    pxActor->SetPhysicsObject(pxOwn);
    Kelto_Physics_Object* pxOther = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    pxOther->SetCollisionProxyData(&xBox);
    Talmor_Move_EnterCover* pxEnter = Move<Talmor_Move_EnterCover>(pxActor, "Talmor_Move_EnterCover");
    ASSERT_NE(pxEnter, nullptr);
    struct Case
    {
        const char* szName;
        // Centre of the other body, whose near face is 0.3 closer. At 0.605 the face is at 0.305,
        // inside the reach of 0.3 + 0.01; at 1.6 it is at 1.3, far outside.
        f32 fOtherZ;
        bool bPartner;
    };
    // The actor's body reaches 0.3 ahead; the finish looks 0.01 further.
    const Case axCases[] = {{"a body 0.005 ahead", 0.605f, true}, {"a body 1 m ahead", 1.6f, false}};
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        pxOther->SetPosition(Kelto_Vector_3(0.0f, 0.0f, x.fOtherZ));
        // Cleared in each row; otherwise the partner found in the first row could pass for a
        // result of the second.
        pxActor->SetNoCollisionHandle(-1);
        // The record's position and direction are where the actor already stands and faces, so the
        // entry leaves the gap between the bodies unchanged.
        ASSERT_TRUE(StartWith(pxActor, pxEnter,
                              Cover(pxEnter->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f))));
        RunFrame(pxActor);
        m_xSkin.m_xAnimation.FinishAll();
        // The frame limit makes an entry that never ends fail at the assertion below instead of
        // hanging the test.
        for (u32 u = 0; u < 40 && SystemOf(pxActor).GetCurrentMove() == pxEnter; ++u)
            RunFrame(pxActor);
        ASSERT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr);
        EXPECT_EQ(pxActor->GetNoCollisionHandle(), x.bPartner ? pxOther->GetHandle() : -1);
    }
    // Detached before the body is destroyed, so the actor is not left pointing at a dead object.
    // The physics system goes last, after both bodies.
    pxActor->SetPhysicsObject(nullptr);
    Kelto_Physics_Object::Destroy(pxOwn);
    Kelto_Physics_Object::Destroy(pxOther);
    Kelto_Physics_System::Shutdown();
}

TEST_F(TalmorMovesCoverTest, ExitCoverKeysTracksStatesAndThePendingStance)
{
    struct Case
    {
        const char* szName;
        u32 uOwnState;
        s32 iSpeed;
        f32 fDirectionZ;
        u32 uRecordKey;
        u32 uKey;
    };
    // The rows show the order of the choice. A key in the record wins over everything; then an
    // emerged state, even with z > 0; then the sign of the direction's z; then whether the actor
    // is moving; and idle is what remains.
    const Case axCases[] = {
        {"emerging", 4, 0, 1.0f, 0, 0xCC8ACC4F},
        {"z > 0", 1, 0, 0.5f, 0, 0x5656A6FB},
        {"z < 0", 1, 0, -0.5f, 0, 0x4F83447F},
        {"moving, z = 0", 1, 2, 0.0f, 0, 0x960F1702},
        {"idle", 1, 0, 0.0f, 0, 0x31A89E51},
        {"the record's own key", 4, 0, 1.0f, 0x566E1C85, 0x566E1C85},
    };
    talmor_moves_fixture::Actor* pxActor = MakeActor(9311, true);
    Talmor_Move_ExitCover* pxExit = Move<Talmor_Move_ExitCover>(pxActor, "Talmor_Move_ExitCover");
    ASSERT_NE(pxExit, nullptr);
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        PutInState(pxActor, x.uOwnState);
        pxActor->SetMoveSpeed(x.iSpeed);
        ASSERT_TRUE(StartWith(pxActor, pxExit,
                              Cover(pxExit->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                    Kelto_Vector_3(0.0f, 0.0f, x.fDirectionZ), Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                    x.uRecordKey)));
        EXPECT_EQ(pxExit->GetAnimationMoveData()->GetAnimHash(), x.uKey);
        ASSERT_NE(pxExit->GetGamePositionTrack(), nullptr);
        // A position of zero counts as none given, and the track then uses mode 1 instead of the
        // mode 2 checked further down.
        EXPECT_EQ(pxExit->GetGamePositionTrack()->GetMovementOffsetOperation(), 1u) << "no start position";
        EXPECT_NEAR(pxExit->GetGamePositionTrack()->GetDuration(), 0.2f * fCVR_LENGTH, 1e-5f);
        SystemOf(pxActor).StopCurrentMove(true, true);
    }

    // A start position: the track goes there in target mode 2; the state halves at 0.325.
    pxActor->SetMoveSpeed(0);
    PutInState(pxActor, 1);
    ASSERT_TRUE(StartWith(pxActor, pxExit,
                          Cover(pxExit->GetHash(), Kelto_Vector_3(0.5f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f))));
    EXPECT_EQ(pxExit->GetGamePositionTrack()->GetMovementOffsetOperation(), 2u);
    EXPECT_NEAR(pxExit->GetGamePositionTrack()->m_xFinal.x, 0.5f, 1e-6f);
    // The exit imposes state 7 from its start and 8 from the point past 0.325.
    EXPECT_EQ(pxActor->GetMovementState(false), 7u);
    RunFrame(pxActor);
    kelto_move_test::ControllerRecord& rxController = m_xSkin.m_xAnimation.Last();
    // Exactly on the limit, to show that the comparison is strict.
    rxController.fParametric = 0.325f;
    RunFrame(pxActor);
    EXPECT_EQ(pxActor->GetMovementState(false), 7u) << "0.325 is not past it";
    rxController.fParametric = 0.33f;
    RunFrame(pxActor);
    EXPECT_EQ(pxActor->GetMovementState(false), 8u);

    // The local player's pending stance breaks the move in its window and is applied after it.
    MakeLocalPlayer(pxActor);
    // Crouched now with standing pending, so that standing at the end can only come from the
    // pending stance being applied.
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
    pxActor->SetTransitionStance(TALMOR_ACTORSTANCE_STANDING);
    rxController.uTags = Talmor_Move::uTAG_BREAK_WINDOW;
    RunFrame(pxActor);
    RunFrame(pxActor);
    EXPECT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr);
    EXPECT_TRUE(pxExit->GetGameFlags() & TALMOR_MOVEFLAG_KEEP_POSITION);
    EXPECT_TRUE(pxActor->IsStanding()) << "the pending stance is applied";
}

TEST_F(TalmorMovesCoverTest, CornerTurnSpeedCategoryAndSideFromTheWall)
{
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xDirection;
        s32 iSpeedLevel;
        u32 uOwnState;
        // 1.0 when the new wall is perpendicular to the facing and 1.767 otherwise. The last row
        // is about 6 degrees off perpendicular and already gets 1.767.
        f32 fSpeed;
        // Category 2 needs the faster slide and a speed level other than 1. Walking along the wall
        // gives 1, and so does a perpendicular turn even when running.
        u32 uCategory;
        // Side 1 travels along the first column of the new direction and side 2 the opposite way,
        // so the sign flips between states 1 and 2. State 13 counts as side 1. Zero marks a row
        // whose travel is not checked.
        f32 fTravelX; // the travel direction's x
    };
    // Facing +z. A direction along -x is perpendicular to it; FromDirection((0,0,-1)) has its
    // first column along -x.
    const Case axCases[] = {
        {"perpendicular, side 1", Kelto_Vector_3(-1.0f, 0.0f, 0.0f), 0, 1, 1.0f, 1, 0.0f},
        {"along, side 1", Kelto_Vector_3(0.0f, 0.0f, -1.0f), 0, 1, 1.767f, 2, -1.0f},
        {"along, side 2", Kelto_Vector_3(0.0f, 0.0f, -1.0f), 0, 2, 1.767f, 2, 1.0f},
        {"along, changing toward side 1", Kelto_Vector_3(0.0f, 0.0f, -1.0f), 0, 13, 1.767f, 2, -1.0f},
        {"along, walking", Kelto_Vector_3(0.0f, 0.0f, -1.0f), 1, 2, 1.767f, 1, 1.0f},
        {"perpendicular, running", Kelto_Vector_3(-1.0f, 0.0f, 0.0f), 2, 2, 1.0f, 1, 0.0f},
        {"just off perpendicular", Kelto_Vector_3(-0.994f, 0.0f, -0.105f), 0, 2, 1.767f, 2, 0.0f},
    };
    talmor_moves_fixture::Actor* pxActor = MakeActor(9312, true);
    Talmor_Move_Cover_CornerTurn* pxTurn = Move<Talmor_Move_Cover_CornerTurn>(pxActor, "Talmor_Move_Cover_CornerTurn");
    ASSERT_NE(pxTurn, nullptr);
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        PutInState(pxActor, x.uOwnState);
        pxActor->SetMoveSpeed(x.iSpeedLevel);
        ASSERT_TRUE(StartWith(pxActor, pxTurn, Cover(pxTurn->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 2.0f), x.xDirection)));
        EXPECT_NEAR(pxTurn->GetSpeed(), x.fSpeed, 1e-6f);
        EXPECT_EQ(pxTurn->GetSpeedCategory(), x.uCategory);
        if (x.fTravelX != 0.0f)
        {
            EXPECT_NEAR(pxTurn->GetTravelDirection().x, x.fTravelX, 1e-5f);
        }
        ASSERT_NE(pxTurn->GetGameOrientationTrack(), nullptr);
        // The corner is 2 m ahead and the turn lasts as long as the slide to it: 2 s at speed 1.0,
        // about 1.13 s at 1.767.
        EXPECT_NEAR(pxTurn->GetGameOrientationTrack()->GetDuration(), 2.0f / x.fSpeed, 1e-4f);
        // No position track is made, since the slide works out the body's place frame by frame;
        // the control value is still 2.
        EXPECT_EQ(pxTurn->GetGamePositionTrack(), nullptr);
        EXPECT_EQ(pxTurn->GetPositionControl(), 2u) << "the move places the body itself";
        EXPECT_FALSE(pxTurn->IsPastCorner());
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesCoverTest, CornerTurnSlidesToTheCornerCarriesTheRestOnAndFinishesOnlyPastIt)
{
    talmor_moves_fixture::Actor* pxActor = MakeActor(9313, true);
    Talmor_Move_Cover_CornerTurn* pxTurn = Move<Talmor_Move_Cover_CornerTurn>(pxActor, "Talmor_Move_Cover_CornerTurn");
    ASSERT_NE(pxTurn, nullptr);
    PutInState(pxActor, 1);
    Kelto_TestAssertCapture xAsserts;
    // The corner 0.3 m ahead, the new wall along -z: on side 1 the slide goes on along -x.
    ASSERT_TRUE(StartWith(pxActor, pxTurn,
                          Cover(pxTurn->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 0.3f), Kelto_Vector_3(0.0f, 0.0f, -1.0f))));
    const Kelto_Vector_3 xTravel = pxTurn->GetTravelDirection();
    ASSERT_NEAR(xTravel.x, -1.0f, 1e-5f);
    RunFrame(pxActor);
    // The frame time is read after RunFrame, so it is the one that frame used.
    const f32 fStep = 1.767f * Kelto_Timers::GetGameFrameTime();
    ASSERT_GT(fStep, 0.0f);
    // Together with the overshoot check further down, this guards the test's own setup: the corner
    // must fall within the second frame. With a frame of 0.1 s, for example, the first step is
    // 0.1767 m, which leaves 0.1233 m.
    ASSERT_LT(fStep, 0.3f) << "the first frame stops short of the corner";
    Kelto_Vector_3 p = At(SystemOf(pxActor).GetPosition());
    EXPECT_NEAR(p.z, fStep, 1e-5f);
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(SystemOf(pxActor).GetVelocity().z, 1.767f, 1e-5f);
    EXPECT_FALSE(pxTurn->IsPastCorner());

    // The animation ends; the move goes on until the corner is passed.
    m_xSkin.m_xAnimation.FinishAll();
    RunFrame(pxActor);
    ASSERT_EQ(SystemOf(pxActor).GetCurrentMove(), pxTurn) << "short of the corner it does not finish";
    const f32 fStep2 = 1.767f * Kelto_Timers::GetGameFrameTime();
    // What is left to the corner, taken from the first frame's position before p is overwritten.
    // With 0.1 s frames, the second step of 0.1767 m uses up 0.1233 m and carries 0.0534 m on
    // along -x.
    const f32 r = 0.3f - p.z;
    ASSERT_LT(r, fStep2) << "this frame overshoots";
    p = At(SystemOf(pxActor).GetPosition());
    EXPECT_NEAR(p.z, 0.3f, 1e-5f);
    EXPECT_NEAR(p.x, -(fStep2 - r), 1e-5f) << "the rest of the step along the new wall";
    // The velocity already points along the new wall at full speed, although part of this frame
    // went into reaching the corner.
    EXPECT_NEAR(SystemOf(pxActor).GetVelocity().x, -1.767f, 1e-5f);
    EXPECT_TRUE(pxTurn->IsPastCorner());
    Kelto_Vector_3 xDirection;
    u32 uCategory = 0;
    EXPECT_TRUE(pxTurn->GetMovementDirection(xDirection, uCategory));
    EXPECT_EQ(uCategory, 2u);
    // Marks the animation as finished again, now that the corner is behind and nothing else holds
    // the move open.
    m_xSkin.m_xAnimation.FinishAll();
    for (u32 u = 0; u < 30 && SystemOf(pxActor).GetCurrentMove() == pxTurn; ++u)
        RunFrame(pxActor);
    EXPECT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr) << "past the corner it finishes";
}

// The animation is made for 1 m. A shorter stretch plays the matching share: 0.2 m ends the range
// at 0.2 and takes 0.2 * 2 s = 0.4 s. At 1.5 m the range stops at 1.0, but the track still covers
// the whole way in 3 s.
TEST_F(TalmorMovesCoverTest, StopAtEndPlaysTheShareOfItsAnimationTheStretchIsLong)
{
    struct Case
    {
        const char* szName;
        u32 uOwnState;
        f32 fDistance;
        u32 uKey;
        f32 fRangeEnd;
        f32 fDuration;
        // Blend time both in and out. The 0.4 s stop gets 0.16 and the longer ones 0.2.
        f32 fTween;
    };
    const Case axCases[] = {
        {"0.2 m on side 2", 2, 0.2f, 0x6466A220, 0.2f, 0.4f, 0.16f},
        {"0.5 m changing toward side 2", 12, 0.5f, 0x6466A220, 0.5f, 1.0f, 0.2f},
        {"0.5 m on side 1", 1, 0.5f, 0xA782A5FD, 0.5f, 1.0f, 0.2f},
        // Beyond the reference distance the whole animation plays, and no more.
        {"1.5 m on side 1", 1, 1.5f, 0xA782A5FD, 1.0f, 3.0f, 0.2f},
    };
    talmor_moves_fixture::Actor* pxActor = MakeActor(9314, true);
    Talmor_Move_Cover_StopAtEnd* pxStop = Move<Talmor_Move_Cover_StopAtEnd>(pxActor, "Talmor_Move_Cover_StopAtEnd");
    ASSERT_NE(pxStop, nullptr);
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The side picks the key: states 2 and 12 take 0x6466A220, state 1 takes 0xA782A5FD.
        PutInState(pxActor, x.uOwnState);
        ASSERT_TRUE(StartWith(pxActor, pxStop,
                              Cover(pxStop->GetHash(), Kelto_Vector_3(x.fDistance, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f))));
        const Talmor_MoveData_Animation* pxData = pxStop->GetAnimationMoveData();
        EXPECT_EQ(pxData->GetAnimHash(), x.uKey);
        EXPECT_FLOAT_EQ(pxData->m_fStartTime, 0.0f);
        EXPECT_NEAR(pxData->m_fEndTime, x.fRangeEnd, 1e-5f);
        EXPECT_NEAR(pxData->m_fTweenInDuration, x.fTween, 1e-5f);
        EXPECT_NEAR(pxData->m_fTweenOutDuration, x.fTween, 1e-5f);
        EXPECT_TRUE(pxData->IsEarlyTweenOut());
        ASSERT_NE(pxStop->GetGamePositionTrack(), nullptr);
        EXPECT_NEAR(pxStop->GetGamePositionTrack()->GetDuration(), x.fDuration, 1e-5f);
        EXPECT_NEAR(pxStop->GetGamePositionTrack()->m_xFinal.x, x.fDistance, 1e-6f) << "the whole stretch";
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

// Started without a record, the moves that carry the body to the record's position refuse (the
// entry and the corner turn would carry it to the world's origin); the exit plays on the spot.
TEST_F(TalmorMovesCoverTest, OnlyTheExitStartsWithoutItsRecord)
{
    talmor_moves_fixture::Actor* pxActor = MakeActor(9315, true);
    // Away from the origin, so that a track aimed at a default position of zero could not pass for
    // one aimed at the actor.
    Kelto_Vector_3 xPosition(2.0f, 0.0f, 3.0f);
    // The qualified name calls this class's own SetTransform directly, not an override of it.
    pxActor->Talmor_ClientEntity_PhysicalObject::SetTransform(xPosition, pxActor->GetOrientation());
    PutInState(pxActor, 2);
    const char* const aszRefusing[] = {"Talmor_Move_EnterCover", "Talmor_Move_Cover_CornerTurn",
                                       "Talmor_Move_Cover_StopAtEnd", "Talmor_Move_CoverEmerge"};
    for (const char* szMove : aszRefusing)
    {
        SCOPED_TRACE(szMove);
        // Each move reports its own name, and the limiter must not hold back the later ones.
        Talmor_MoveStartData_GetReportLimiter().Reset();
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(SystemOf(pxActor).StartMove(Move<Talmor_Move>(pxActor, szMove), nullptr));
        EXPECT_TRUE(xAsserts.Has((std::string(szMove) + " started without its start data").c_str()));
    }
    Kelto_TestAssertCapture xAsserts;
    Talmor_Move_ExitCover* pxExit = Move<Talmor_Move_ExitCover>(pxActor, "Talmor_Move_ExitCover");
    ASSERT_TRUE(SystemOf(pxActor).StartMove(pxExit, nullptr));
    // No record means no key and no direction, and the actor is not moving, so the choice falls
    // through to the idle key.
    EXPECT_EQ(pxExit->GetAnimationMoveData()->GetAnimHash(), 0x31A89E51u);
    ASSERT_NE(pxExit->GetGamePositionTrack(), nullptr);
    EXPECT_NEAR(pxExit->GetGamePositionTrack()->m_xFinal.x, 2.0f, 1e-6f) << "where the actor is";
    EXPECT_NEAR(pxExit->GetGamePositionTrack()->m_xFinal.z, 3.0f, 1e-6f);
    SystemOf(pxActor).StopCurrentMove(true, true);
}

TEST_F(TalmorMovesCoverTest, EmergeKeysStatesAimAndContextMoves)
{
    struct Case
    {
        const char* szName;
        bool bPlayer;
        u32 uOwnState;
        // 1.0 asks for an emerge over the top, while 0 and 0.5 go round the end. An actor in state
        // 11 has no side to go round, so it goes over the top even at 0.
        f32 fAuxiliaryZ;
        // Matters for a player going over the top. With d = (0, 0, 1), a view of (-1, 0, 0) gives
        // y = 1 and key 0xB4347D04, and the opposite view gives 0xFC836EEA. Going round an end
        // ignores it.
        Kelto_Vector_3 xView;
        u32 uKey;
        // State reached past 0.275: 4 over the top, 5 round side 2, 6 round side 1. These are the
        // states from which a later entry becomes kind 14.
        u32 uEmerged;
    };
    // Start direction +z: a view to -x gives (view x d).y > 0.
    const Case axCases[] = {
        {"over the top from side 2", false, 2, 1.0f, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0x83C359FF, 4},
        {"round side 2", false, 2, 0.0f, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0x566E1C85, 5},
        {"round side 1", false, 1, 0.0f, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0x92E9FC98, 6},
        {"no side", false, 11, 0.0f, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0x83C359FF, 4},
        {"a player over the top, looking to -x", true, 1, 1.0f, Kelto_Vector_3(-1.0f, 0.0f, 0.0f), 0xB4347D04, 4},
        {"a player over the top, looking to +x", true, 2, 1.0f, Kelto_Vector_3(1.0f, 0.0f, 0.0f), 0xFC836EEA, 4},
        {"a player round side 1", true, 1, 0.5f, Kelto_Vector_3(1.0f, 0.0f, 0.0f), 0x92E9FC98, 6},
    };
    Kelto_TestAssertCapture xAsserts;
    u32 uGuid = 9320;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        talmor_moves_fixture::Actor* pxActor = MakeActor(uGuid++, !x.bPlayer);
        Talmor_Move_CoverEmerge* pxEmerge = Move<Talmor_Move_CoverEmerge>(pxActor, "Talmor_Move_CoverEmerge");
        ASSERT_NE(pxEmerge, nullptr);
        // The key is chosen inside StartMove, so the view and the cover side are set before it.
        AimAtOnce(pxActor, x.xView);
        PutInState(pxActor, x.uOwnState);
        ASSERT_TRUE(StartWith(pxActor, pxEmerge,
                              Cover(pxEmerge->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f),
                                    Kelto_Vector_3(0.0f, 0.0f, x.fAuxiliaryZ))));
        EXPECT_EQ(pxEmerge->GetAnimationMoveData()->GetAnimHash(), x.uKey);
        // State 3 and aim mode 1 hold while the actor is coming out; the emerged state and aim
        // mode 4 take over together.
        EXPECT_EQ(pxActor->GetMovementState(false), 3u);
        EXPECT_EQ(pxEmerge->GetAimMode(), 1u);
        EXPECT_FALSE(pxEmerge->GetGameFlags() & TALMOR_MOVEFLAG_ALLOW_CONTEXT_MOVES);
        RunFrame(pxActor);
        kelto_move_test::ControllerRecord& rxController = m_xSkin.m_xAnimation.Last();
        rxController.fParametric = 0.275f;
        RunFrame(pxActor);
        EXPECT_EQ(pxActor->GetMovementState(false), 3u) << "0.275 is not past it";
        rxController.fParametric = 0.28f;
        RunFrame(pxActor);
        EXPECT_EQ(pxActor->GetMovementState(false), x.uEmerged);
        EXPECT_EQ(pxEmerge->GetAimMode(), 4u);
        // A player's aim is pulled to the start direction, +z, even in the rows where the view was
        // along x.
        if (x.bPlayer)
        {
            EXPECT_EQ(pxActor->GetActiveAimDirectionMode(), 4);
            Kelto_AVector3 xAim;
            pxActor->GetAimRequestDirection(xAim);
            EXPECT_NEAR(xAim.z, 1.0f, 1e-5f) << "the start direction";
        }
        // A single frame is enough here: the flag for context moves comes back as soon as the tag
        // is seen.
        rxController.uTags = Talmor_Move::uTAG_BREAK_WINDOW;
        RunFrame(pxActor);
        EXPECT_TRUE(pxEmerge->GetGameFlags() & TALMOR_MOVEFLAG_ALLOW_CONTEXT_MOVES) << "back at the window";
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesCoverTest, EmergeBreaksWhenTheAimPassesTheTurnThresholdOrTheStateIsLost)
{
    talmor_moves_fixture::Actor* pxActor = MakeActor(9330, true);
    Talmor_Move_CoverEmerge* pxEmerge = Move<Talmor_Move_CoverEmerge>(pxActor, "Talmor_Move_CoverEmerge");
    ASSERT_NE(pxEmerge, nullptr);
    Talmor_Animation_BodyRig* pxRig = pxActor->GetAnimationHandler()->GetBodyRig();
    ASSERT_NE(pxRig, nullptr);
    PutInState(pxActor, 2);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(StartWith(pxActor, pxEmerge,
                          Cover(pxEmerge->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f))));
    EXPECT_FALSE(pxEmerge->ShouldBreakOut(pxActor)) << "aim straight ahead";
    // The threshold is 0.9 of the yaw range the rig has from the weapon's entry, either way.
    const f32 afShare[] = {0.85f, 0.95f, -0.85f, -0.95f};
    // The aim is set at once and ShouldBreakOut is asked directly, so no frame has to run. 0.85 of
    // the range stays and 0.95 breaks, the same to both sides.
    for (f32 fShare : afShare)
    {
        const f32 a = fShare * pxRig->GetYawRange();
        // (sin a, 0, cos a) is the facing +z turned by the yaw a.
        pxRig->SetAimDirectionNow(Kelto_Vector_3(std::sin(a), 0.0f, std::cos(a)));
        EXPECT_EQ(pxEmerge->ShouldBreakOut(pxActor), std::fabs(fShare) > 0.9f) << fShare;
    }
    // Back to straight ahead, so that the last two checks depend on the movement state alone.
    pxRig->SetAimDirectionNow(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    SystemOf(pxActor).StopCurrentMove(true, true);
    // With the move stopped, the actor still has its own state 2 from before the start, which
    // counts as cover; clearing that state is what makes the break-out true.
    EXPECT_FALSE(pxEmerge->ShouldBreakOut(pxActor)) << "still in cover";
    pxActor->SetMovementState(TALMOR_MOVEMENTSTATE_NONE);
    EXPECT_TRUE(pxEmerge->ShouldBreakOut(pxActor)) << "no movement state at all";
}

// A record from a player's machine with a value that is not a number places nothing.
TEST_F(TalmorMovesCoverTest, NonFiniteRecordsAreRefusedReported)
{
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    const f32 fInf = std::numeric_limits<f32>::infinity();
    const char* const aszMoves[] = {"Talmor_Move_EnterCover", "Talmor_Move_ExitCover", "Talmor_Move_Cover_CornerTurn",
                                    "Talmor_Move_Cover_StopAtEnd", "Talmor_Move_CoverEmerge"};
    struct Vectors
    {
        const char* szName;
        Kelto_Vector_3 xPosition, xDirection, xAuxiliary;
    };
    const Kelto_Vector_3 O(0.0f, 0.0f, 0.0f), Z(0.0f, 0.0f, 1.0f);
    // Each row spoils one component of one vector. The infinities are there because a test for NaN
    // alone would let them through.
    const Vectors axVectors[] = {
        {"position", Kelto_Vector_3(fNaN, 0.0f, 1.0f), Z, O},
        {"direction", Kelto_Vector_3(0.0f, 0.0f, 1.0f), Kelto_Vector_3(0.0f, fInf, 1.0f), O},
        {"auxiliary", Kelto_Vector_3(0.0f, 0.0f, 1.0f), Z, Kelto_Vector_3(0.0f, 0.0f, -fInf)},
    };
    talmor_moves_fixture::Actor* pxActor = MakeActor(9331, true);
    for (const char* szMove : aszMoves)
        for (const Vectors& x : axVectors)
        {
            SCOPED_TRACE(std::string(szMove) + " " + x.szName);
            Talmor_MoveStartData_GetReportLimiter().Reset();
            // Each pairing of move and vector starts from side 2 of cover, whatever the pairing
            // before it did.
            PutInState(pxActor, 2);
            Talmor_Move* pxMove = Move<Talmor_Move>(pxActor, szMove);
            ASSERT_NE(pxMove, nullptr);
            Kelto_TestAssertCapture xAsserts;
            EXPECT_FALSE(StartWith(pxActor, pxMove, Cover(pxMove->GetHash(), x.xPosition, x.xDirection, x.xAuxiliary)));
            EXPECT_TRUE(xAsserts.Has("Invalid start position, direction or vector for move"));
            EXPECT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr);
            // A frame is run after the refusal, since a track or state left behind by it would
            // move the body only on update.
            RunFrame(pxActor);
            const Kelto_Vector_3 p = pxActor->GetPosition();
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            // Each record has z = 1 in its position, so a move that had taken it would carry the
            // body off zero.
            EXPECT_EQ(p.z, 0.0f) << "the body did not move";
        }
    // A short record is refused as well.
    Talmor_Move* pxEnter = Move<Talmor_Move>(pxActor, "Talmor_Move_EnterCover");
    Kelto_TestAssertCapture xAsserts;
    std::vector<u8> auc = Cover(pxEnter->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 1.0f), Z);
    // The values are finite and just the length is wrong: 40 bytes of the 60 needed.
    auc.resize(40);
    EXPECT_FALSE(StartWith(pxActor, pxEnter, auc));
    EXPECT_TRUE(xAsserts.Has("fewer than the 60"));
}
} // namespace
