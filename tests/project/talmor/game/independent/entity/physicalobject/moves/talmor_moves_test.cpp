// The game moves on an owner whose animation is a recording double: the animation track's
// controller flags, looping stop, duration override, states-group end and relaxed pose; the
// base move's break-out, forced end, exit speed and direction; the targeted AI moves and the
// cover hold they chain into.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_ai.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_factory.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/animation/talmor_animationevent_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"

namespace
{
using kelto_move_test::AnimationDouble;
using kelto_move_test::ControllerRecord;

// SetUp gives the first animation a length of 2 s and the second 1 s; the expected timers and
// durations below are worked out from these.
const u32 uGM_OWNER = 7301;
const u32 uGM_ANIM = 0xA1;
const u32 uGM_ANIM_2 = 0xA2;
const f32 fGM_NAN = std::numeric_limits<f32>::quiet_NaN();

// A local player whose stick deflection the test sets.
class GMLocalPlayer : public Talmor_Move_LocalPlayerInput
{
public:
    // The guid defaults to 0 and is compared exactly, so this player controls nobody until a test
    // sets an id.
    bool ControlsActor(u32 uGuid) override { return uGuid == m_uGuid; }
    // The value is the squared deflection, so 1 is a stick pushed fully and 0 a stick at rest.
    f32 GetMovementInputSquared() override { return m_fInputSquared; }
    u32 m_uGuid = 0;
    f32 m_fInputSquared = 0.0f;
};

// A game move with no start of its own: the test configures it through the base's setters.
class GMPlainMove : public Talmor_Move
{
public:
    // The hash is passed in because tests make several of these moves and each needs an identity
    // of its own.
    GMPlainMove(Kelto_Movement_System* pxSystem, u32 uHash) : Talmor_Move(pxSystem, uHash) {}
    const char* GetName() const override { return "GMPlainMove"; }
    using Talmor_Move::m_uMoveFlags;
};

// An owner that runs the game's movement system in place of the one its base would use, which is
// what lets game moves be started on it.
class GMOwner : public kelto_move_test::OwnerObj
{
public:
    // Kelto_Entity is a virtual base, so this most derived class has to construct it itself; the
    // arguments the intermediate class gives it are not used.
    explicit GMOwner(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), kelto_move_test::OwnerObj(uGuid, false)
    {
        SetMovementSystem(new Talmor_Movement_System(this, nullptr));
    }
    // The cast is unchecked and rests on the constructor having installed a
    // Talmor_Movement_System. Replacing the system with another type would break it.
    Talmor_Movement_System& GameSystem() { return *static_cast<Talmor_Movement_System*>(GetMovementSystem()); }
};

// The 108-byte targeted record.
std::vector<u8> GMTargetRecord(u32 uMove, const Kelto_Vector_3& xTarget, u32 uAnim, bool bDurationFromMove,
                               f32 fDuration)
{
    Talmor_TargetPosAndOriStartData x;
    x.SetMoveHash(uMove);
    x.m_xTargetPosition = xTarget;
    x.m_uAnimHash = uAnim;
    x.m_bDurationFromMove = bDurationFromMove;
    x.m_fDuration = fDuration;
    // The buffer gets the record's full size before Write fills it through the bare pointer.
    std::vector<u8> aucData(Talmor_TargetPosAndOriStartData::uSIZE, 0);
    x.Write(aucData.data());
    return aucData;
}

// The message keeps a pointer into the given vector and does not copy it. The vector must outlive
// the message, which is why the tests hold each record in a named local and do not pass a
// temporary.
Kelto_Message_MoveStart GMRequest(const std::vector<u8>& aucPayload)
{
    Kelto_Message_MoveStart x;
    // Read takes the header fields from the front of the bytes. The payload pointer is then set to
    // the same start, so a move reads its record with the header included.
    x.Read(aucPayload.data(), static_cast<u32>(aucPayload.size()));
    x.m_pucPayload = aucPayload.data();
    x.m_uPayloadSize = static_cast<u32>(aucPayload.size());
    return x;
}

// Gives each test a fresh owner with two known animations and removes shared state afterwards. The
// usual course of a test is to start a move, run one frame so that its animation is playing, then
// change the newest controller record by hand and run on.
class TalmorMovesTest : public kelto_move_test::MoveFixture
{
protected:
    void SetUp() override
    {
        MoveFixture::SetUp();
        // The limiter on start data reports outlives a single test. Without the reset, reports
        // from an earlier test could use it up and a report expected here would not appear.
        Talmor_MoveStartData_GetReportLimiter().Reset();
        m_pxOwner = new GMOwner(uGM_OWNER);
        Anim().m_axAnims[uGM_ANIM].fLength = 2.0f;
        Anim().m_axAnims[uGM_ANIM_2].fLength = 1.0f;
    }
    void TearDown() override
    {
        Kelto_Blueprint_System::Reset();
        // The input pointer is static, while the player it points to is a local of the test body
        // and is already gone by now. It must not stay set for the next test.
        Talmor_Move::SetLocalPlayerInput(nullptr);
        // The shutdown has to come before the delete, while the owner is still a complete object.
        m_pxOwner->PreDestructionShutdown();
        delete m_pxOwner;
        MoveFixture::TearDown();
    }
    AnimationDouble& Anim() { return m_pxOwner->Animation(); }
    Talmor_Movement_System& System() { return m_pxOwner->GameSystem(); }
    // One frame of the movement system.
    void RunFrame()
    {
        // The clock is stepped first, so the update sees the time of the new frame. One step is
        // 1/8 s.
        Step();
        System().Update();
    }
    GMOwner* m_pxOwner = nullptr;
};

// ---------------------------------------------------------------------------
// Animation track

TEST_F(TalmorMovesTest, ControllerFlagsFollowTheOptionsLoopAndOutPhase)
{
    struct Case
    {
        bool bOption3, bOption4, bLoop, bHold;
        f32 fTweenOut;
        u32 uExpected;
    };
    // Leaving option 3 off adds 0x1400000 and leaving option 4 off adds 0x1800000; the two share a
    // bit, so both together give 0x1C00000. The first three rows have no loop, hold or tween-out
    // and expect 0x2. The last three have one of these each and expect 0x8, with 0x10000 added for
    // the loop.
    const Case axCases[] = {
        {false, false, false, false, 0.0f, 0x1 | 0x1400000 | 0x1800000 | 0x2},
        {true, false, false, false, 0.0f, 0x1 | 0x1800000 | 0x2},
        {false, true, false, false, 0.0f, 0x1 | 0x1400000 | 0x2},
        {true, true, true, false, 0.0f, 0x1 | 0x10000 | 0x8},
        {true, true, false, true, 0.0f, 0x1 | 0x8},
        {true, true, false, false, 0.25f, 0x1 | 0x8},
    };
    for (const Case& x : axCases)
    {
        // The 0x40 passed here must come through beside the derived flags. With option 3 alone the
        // full word is 0x1800043.
        Talmor_MoveData_Animation xData(nullptr, uGM_ANIM, 0x40, 0x8000, 0);
        xData.SetOption3(x.bOption3);
        xData.SetOption4(x.bOption4);
        xData.SetHoldAtEnd(x.bHold);
        xData.SetTween(0.2f, x.fTweenOut, false);
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(xData.Start(x.bLoop, &Anim()));
        EXPECT_EQ(Anim().Last().uFlags, x.uExpected | 0x40u)
            << "options " << x.bOption3 << x.bOption4 << " loop " << x.bLoop << " hold " << x.bHold;
        xData.Reset();
    }
}

// Ending a looping track does not cut it off when it has a tween-out: the controller gets a target
// time that leaves just enough room for the blend.
TEST_F(TalmorMovesTest, StopLoopingFinishesAtOnceOrPlaysItsTweenOut)
{
    Talmor_MoveData_Animation xData(nullptr, uGM_ANIM, 0, 0x8000, 0);
    xData.SetTween(0.2f, 0.25f, true);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(xData.Start(true, &Anim()));
    ControllerRecord& rxController = Anim().Last();
    rxController.fParametric = 0.5f; // 1.0 s of 2.0 s
    xData.End();
    // 1.0 s played plus 0.25 s of tween-out is 1.25 s, which is 0.625 of the 2 s animation.
    EXPECT_FLOAT_EQ(rxController.fTargetTimer, 0.625f);
    EXPECT_FALSE(rxController.bFinished);

    // The value is changed on the controller while the track still has its own 0.25 s, so the
    // expected result shows that End goes by the controller's blend.
    rxController.xBlend.fTweenOut = 0.0f;
    xData.End();
    EXPECT_TRUE(rxController.bFinished) << "a looping controller without out phase ends at once";
}

// A duration set on the track applies to one start. A track that is reset and started again must
// not play the next animation at the old length.
TEST_F(TalmorMovesTest, DurationOverrideHoldsForOneStart)
{
    Talmor_MoveData_Animation xData(nullptr, uGM_ANIM, 0, 0x8000, 0);
    xData.m_fDuration = 3.5f;
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(xData.Start(false, &Anim()));
    EXPECT_FLOAT_EQ(Anim().Last().fDuration, 3.5f);
    xData.Reset();
    ASSERT_TRUE(xData.Start(false, &Anim()));
    // -1 is what the controller is given when no duration is imposed.
    EXPECT_FLOAT_EQ(Anim().Last().fDuration, -1.0f) << "the second start plays the animation's own length";
}

// A held animation in the states group never finishes by itself, so the track has to report its
// own end once the remaining time is down to the early tween-out.
TEST_F(TalmorMovesTest, StatesGroupTrackEndsWhenOnlyItsEarlyTweenOutIsLeft)
{
    Talmor_MoveData_Animation xData(nullptr, uGM_ANIM, 0, 0x8000, 0);
    // Holding at the end is required for the states group; the second half of the test leaves it
    // out and gets the report.
    xData.SetHoldAtEnd(true);
    xData.SetPlayInStatesGroup(true);
    xData.SetTween(0.1f, 0.3f, true);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(xData.Start(false, &Anim()));
    ControllerRecord& rxController = Anim().Last();
    // The limit is the 0.3 s tween-out: with 0.31 s left Update returns true and the track goes
    // on, with 0.29 s left it returns false.
    rxController.fRemaining = 0.31f;
    EXPECT_TRUE(xData.Update(0.1f));
    rxController.fRemaining = 0.29f;
    EXPECT_FALSE(xData.Update(0.1f)) << "0.3 s of tween-out are left: the track has ended";
    EXPECT_FALSE(xAsserts.Has("m_bLeaveAnimAtEnd"));

    Talmor_MoveData_Animation xLoose(nullptr, uGM_ANIM, 0, 0x8000, 0);
    xLoose.SetPlayInStatesGroup(true);
    // The start still succeeds without the hold. The mistake is reported and does not refuse the
    // start.
    ASSERT_TRUE(xLoose.Start(false, &Anim()));
    EXPECT_TRUE(xAsserts.Has("Must leave the animation at the end if playing in the movement group."));
}

// 0xDEAD has no entry in the double, so no controller can be made. The start must then return
// false and leave both controller hashes at zero.
TEST_F(TalmorMovesTest, FailedControllerRefusesTheStart)
{
    Talmor_MoveData_Animation xData(nullptr, 0xDEAD, 0, 0x8000, 0);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(xData.Start(false, &Anim()));
    // The report writes the hash as eight upper-case hexadecimal digits with leading zeros.
    EXPECT_TRUE(xAsserts.Has("Failed to create animation for hash-ID 0000DEAD."));
    EXPECT_EQ(xData.GetControllerHash(), 0u);
    EXPECT_EQ(xData.GetRelaxedControllerHash(), 0u) << "no tag range, no relaxed pose";
}

// ---------------------------------------------------------------------------
// Base move

TEST_F(TalmorMovesTest, BreakOutOnlyInsideTheWindowAndOnStrongInput)
{
    GMLocalPlayer xPlayer;
    Talmor_Move::SetLocalPlayerInput(&xPlayer);
    // The owner is no actor: without one nothing breaks out on input, as on the server.
    GMPlainMove* pxMove = new GMPlainMove(&System(), 0x600);
    pxMove->SetAnimHash(uGM_ANIM);
    pxMove->SetMoveFlags(TALMOR_MOVEFLAG_BREAKABLE, true);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(System().StartMove(pxMove, nullptr));
    // The animation's controller has to exist before its tags can be set, so one frame runs first.
    RunFrame();
    ControllerRecord& rxController = Anim().Last();
    rxController.uTags = Talmor_Move::uTAG_BREAK_WINDOW;
    xPlayer.m_fInputSquared = 1.0f;
    RunFrame();
    EXPECT_EQ(System().GetCurrentMove(), pxMove) << "no actor: no local player controls it";
    // The window flag follows the animation's tag whether or not anybody breaks out.
    EXPECT_TRUE(pxMove->GetGameFlags() & TALMOR_MOVEFLAG_BREAK_WINDOW);

    // Forced: ends at the next track update without input or window.
    rxController.uTags = 0;
    // Input, tag and window flag are all taken away before the frame, so the force flag is the one
    // remaining reason for the move to end.
    xPlayer.m_fInputSquared = 0.0f;
    pxMove->SetMoveFlags(TALMOR_MOVEFLAG_FORCE_BREAK, true);
    pxMove->SetMoveFlags(TALMOR_MOVEFLAG_BREAK_WINDOW, false);
    RunFrame();
    EXPECT_EQ(System().GetCurrentMove(), nullptr);
    EXPECT_TRUE(pxMove->GetGameFlags() & TALMOR_MOVEFLAG_BREAK_REQUESTED);
}

// ForceAnimationToEnd shortens the animation by setting a target time, but only when the early
// tween-out still fits into what is left.
TEST_F(TalmorMovesTest, ForcedEndPlaysOnlyTheEarlyTweenOutThatFits)
{
    GMPlainMove* pxMove = new GMPlainMove(&System(), 0x602);
    pxMove->SetAnimHash(uGM_ANIM);
    pxMove->SetTween(0.2f, 0.3f, true);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(System().StartMove(pxMove, nullptr));
    RunFrame();
    ControllerRecord& rxController = Anim().Last();
    rxController.fParametric = 0.5f; // 1.0 s of 2.0 s left
    pxMove->ForceAnimationToEnd();
    // 1.0 s played plus 0.3 s of tween-out is 1.3 s, a target of 0.65.
    EXPECT_FLOAT_EQ(rxController.fTargetTimer, (1.0f + 0.3f) / 2.0f);

    // Resetting to -1 makes a second write visible: the value has to be still there after the
    // call.
    rxController.fTargetTimer = -1.0f;
    // 1.8 s are played and 0.2 s remain, less than the 0.3 s tween-out, so the animation simply
    // runs out.
    rxController.fParametric = 0.9f; // 0.2 s left: the tween-out does not fit
    pxMove->ForceAnimationToEnd();
    EXPECT_FLOAT_EQ(rxController.fTargetTimer, -1.0f);
}

// The exit speed is the flat speed of the animation's root sorted into four categories. The second
// half shows that the movement direction leaves out the vertical part in the same way.
TEST_F(TalmorMovesTest, ExitSpeedCategoriesAndFlatDirection)
{
    struct Case
    {
        f32 fSpeed;
        u32 uCategory;
    };
    // The limits are 1.25, 2 and 6, and each belongs to the category above it. The vertical travel
    // of 8 over 2 s adds 4 to the velocity; if it counted, the 1.2 row would come to about 4.2 and
    // land in category 2 instead of 0.
    const Case axCases[] = {{1.2f, 0}, {1.25f, 1}, {1.99f, 1}, {2.0f, 2}, {5.9f, 2}, {6.0f, 3}};
    for (const Case& x : axCases)
    {
        // The double's root velocity is the travel over the length (2 s), plus a vertical part.
        Anim().m_axAnims[uGM_ANIM].xTravel = Kelto_AVector3(0.0f, 8.0f, x.fSpeed * 2.0f);
        // The speed goes into the hash so that the rows' moves differ: 1.25 gives 0x700 + 125.
        GMPlainMove* pxMove = new GMPlainMove(&System(), 0x700 + static_cast<u32>(x.fSpeed * 100.0f));
        pxMove->SetAnimHash(uGM_ANIM);
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(System().StartMove(pxMove, nullptr));
        RunFrame();
        EXPECT_EQ(pxMove->GetExitSpeed(), x.uCategory) << x.fSpeed;
        System().StopCurrentMove(true, true);
    }

    GMPlainMove* pxMove = new GMPlainMove(&System(), 0x7FF);
    // This move is never started and has no animation, so the direction comes from the velocity of
    // the movement system.
    System().SetVelocity(Kelto_AVector3(0.0f, -9.0f, 0.0f));
    // The outputs are filled with values that cannot be the answer, so the zeros below must have
    // been written by the call. It returns true even though the direction is zero.
    Kelto_Vector_3 xDirection(1.0f, 1.0f, 1.0f);
    u32 uCategory = 7;
    EXPECT_TRUE(pxMove->GetMovementDirection(xDirection, uCategory));
    EXPECT_EQ(xDirection.x, 0.0f);
    EXPECT_EQ(xDirection.y, 0.0f);
    EXPECT_EQ(xDirection.z, 0.0f);
    EXPECT_EQ(uCategory, 0u) << "a vertical-only velocity has no direction";
}

// An animation held at its end with no tween-out would stay on the body if its move were aborted.
// The abort therefore gives the controller a short tween-out of its own.
TEST_F(TalmorMovesTest, AbortedHeldAnimationGetsAShortTweenOut)
{
    GMPlainMove* pxMove = new GMPlainMove(&System(), 0x603);
    pxMove->SetAnimHash(uGM_ANIM);
    pxMove->SetHoldAtEnd(true);
    pxMove->SetTween(0.2f, 0.0f, false);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(System().StartMove(pxMove, nullptr));
    RunFrame();
    ControllerRecord& rxController = Anim().Last();
    // A quarter of the 2 s animation is 0.5 s; with 0.2 s of tween-out the expected target is
    // 0.35.
    rxController.fParametric = 0.25f;
    System().StopCurrentMove(true, true);
    // Right away: 0.2 s of early tween-out from 0.5 s into the 2 s animation.
    EXPECT_FLOAT_EQ(rxController.fTargetTimer, (0.5f + 0.2f) / 2.0f);
    // The short tween-out goes to the running controller alone, so the next start of the move uses
    // the settings it was given.
    EXPECT_FLOAT_EQ(pxMove->GetAnimationMoveData()->m_fTweenOutDuration, 0.0f) << "the move's own setting stays";
    EXPECT_FALSE(xAsserts.Has("m_bEnsureAnimationFinishesCalled"));
}

// With a hold, no tween-out and no next move, nothing takes the animation away again. The move
// still ends, and the report points to the leftover pose.
TEST_F(TalmorMovesTest, HeldAnimationWithoutFollowUpIsReportedAtFinish)
{
    GMPlainMove* pxMove = new GMPlainMove(&System(), 0x604);
    pxMove->SetAnimHash(uGM_ANIM);
    pxMove->SetHoldAtEnd(true);
    pxMove->SetTween(0.2f, 0.0f, false);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(System().StartMove(pxMove, nullptr));
    RunFrame();
    Anim().FinishAll();
    RunFrame();
    EXPECT_EQ(System().GetCurrentMove(), nullptr);
    EXPECT_TRUE(xAsserts.Has("which leaves its anim at end and does not tween it out"));
}

// Events are triggered from the tags of the move's own controller, not from those passed in by the
// actor.
TEST_F(TalmorMovesTest, OnlyTheMovesOwnTagsTriggerEvents)
{
    GMPlainMove* pxMove = new GMPlainMove(&System(), 0x607);
    pxMove->SetAnimHash(uGM_ANIM);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(System().StartMove(pxMove, nullptr));
    RunFrame();
    // 0x5 sets bits 0 and 2, so the last event is 2. The break window tag is set as well and must
    // not turn into an event.
    Anim().Last().uTags = 0x5 | Talmor_Move::uTAG_BREAK_WINDOW;
    // The whole animation's tags given by the actor do not count.
    pxMove->HandleAnimationTags(0x8);
    EXPECT_EQ(Talmor_AnimationEvent_System::GetLastFlag(), 2u) << "bits 0 and 2, the last one 2";
    Anim().Last().uTags = 0x2;
    // The argument has bits 0 to 3 set and would give 3 as the last event. Bit 1 on the controller
    // gives 1, so the argument was not used.
    pxMove->HandleAnimationTags(0xF);
    EXPECT_EQ(Talmor_AnimationEvent_System::GetLastFlag(), 1u);
}

// The getters have to cope with a move that has no animation: length 0 and null data. Such a move
// may start, but with no track to wait for it ends at once.
TEST_F(TalmorMovesTest, MoveWithoutAnimationRunsOnItsTracks)
{
    GMPlainMove* pxMove = new GMPlainMove(&System(), 0x605);
    EXPECT_EQ(pxMove->GetAnimLength(), 0.0f);
    EXPECT_EQ(pxMove->GetAnimStateEntry(), nullptr);
    EXPECT_EQ(pxMove->GetMoveData(), nullptr);
    EXPECT_EQ(pxMove->GetGameFlags(), static_cast<u32>(TALMOR_MOVEFLAG_ALLOW_RELAXED_IDLE));
    ASSERT_TRUE(System().StartMove(pxMove, nullptr));
    RunFrame();
    EXPECT_EQ(System().GetCurrentMove(), nullptr) << "no track: finished at the first update";
}

// ---------------------------------------------------------------------------
// Targeted AI moves and the cover hold

TEST_F(TalmorMovesTest, ShortPayloadRefusesEveryMoveThatReadsARecord)
{
    struct Case
    {
        const char* szName;
        u32 uSize;
    };
    // 107 is one byte short of the 108-byte targeted record, and 8 bytes hold hardly more than the
    // header. The entries are paired with apxMoves by index, so the two lists must stay in the
    // same order.
    const Case axCases[] = {
        {"Talmor_GenericMove_With_Pos_And_Ori", 107}, {"Talmor_Move_AICover_Enter", 8},
        {"Talmor_Move_AICover_ReturnHigh", 60},       {"Talmor_Generic_Move", 59},
    };
    Talmor_GenericMove_With_Pos_And_Ori* pxTargeted = new Talmor_GenericMove_With_Pos_And_Ori(&System());
    Talmor_Move_AICover_Enter* pxEnter = new Talmor_Move_AICover_Enter(&System());
    Talmor_Move_AICover_ReturnHigh* pxReturn = new Talmor_Move_AICover_ReturnHigh(&System());
    Talmor_Generic_Move* pxGeneric = new Talmor_Generic_Move(&System(), Talmor_GetMoveID("Talmor_Generic_Move"));
    Kelto_Move* apxMoves[] = {pxTargeted, pxEnter, pxReturn, pxGeneric};
    for (u32 u = 0; u < 4; ++u)
    {
        // The payload is zeroed and then gets a valid header with the right move hash, which
        // leaves the length as the reason for the refusal.
        std::vector<u8> aucPayload(axCases[u].uSize, 0);
        Kelto_Message_MoveStart xHeader;
        xHeader.SetMoveHash(apxMoves[u]->GetHash());
        xHeader.Write(aucPayload.data());
        const Kelto_Message_MoveStart xRequest = GMRequest(aucPayload);
        // Reset for each case so that the limiter cannot swallow the report of a later one.
        Talmor_MoveStartData_GetReportLimiter().Reset();
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(System().StartMove(apxMoves[u], &xRequest)) << axCases[u].szName;
        EXPECT_TRUE(xAsserts.Has("fewer than the")) << axCases[u].szName;
    }
}

// The record's flag decides where the length of the position and orientation tracks comes from:
// the animation, or the duration carried in the record.
TEST_F(TalmorMovesTest, TargetedMoveTakesItsDurationFromTheAnimationWhenAsked)
{
    Talmor_Move_AICover_Enter* pxEnter = new Talmor_Move_AICover_Enter(&System());
    Kelto_TestAssertCapture xAsserts;
    // Offset 100 set: the animation's 2 s, whatever offset 104 says.
    const std::vector<u8> aucRecord =
        GMTargetRecord(pxEnter->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 3.0f), uGM_ANIM, true, 9.0f);
    const Kelto_Message_MoveStart xRequest = GMRequest(aucRecord);
    ASSERT_TRUE(System().StartMove(pxEnter, &xRequest));
    ASSERT_NE(pxEnter->GetGamePositionTrack(), nullptr);
    // 2 s is the length of the animation; the 9 s in the record must be ignored.
    EXPECT_FLOAT_EQ(pxEnter->GetGamePositionTrack()->GetDuration(), 2.0f);
    EXPECT_FLOAT_EQ(pxEnter->GetGameOrientationTrack()->GetDuration(), 2.0f);
    EXPECT_TRUE(pxEnter->GetGameFlags() & TALMOR_MOVEFLAG_ALLOW_WEAPON);
    EXPECT_EQ(pxEnter->GetAnimationMoveData()->m_uControllerFlags & 0x8000000u, 0x8000000u);
    System().StopCurrentMove(true, true);

    // The same animation with the flag off: the record's 1 s wins over the animation's 2 s, and
    // the same move object can be started again after being stopped.
    const std::vector<u8> aucOwn =
        GMTargetRecord(pxEnter->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 3.0f), uGM_ANIM, false, 1.0f);
    const Kelto_Message_MoveStart xOwn = GMRequest(aucOwn);
    ASSERT_TRUE(System().StartMove(pxEnter, &xOwn));
    EXPECT_FLOAT_EQ(pxEnter->GetGamePositionTrack()->GetDuration(), 1.0f);
}

// A target that is not a number would spread into the body's position through the track, so the
// start has to refuse it.
TEST_F(TalmorMovesTest, NonFiniteTargetIsRefusedAndLeavesTheBodyWhereItIs)
{
    Talmor_Move_AICover_Enter* pxEnter = new Talmor_Move_AICover_Enter(&System());
    const Kelto_Vector_3 xBefore = m_pxOwner->GetPosition();
    const std::vector<u8> aucRecord =
        GMTargetRecord(pxEnter->GetHash(), Kelto_Vector_3(fGM_NAN, 0.0f, 3.0f), 0, false, 1.0f);
    const Kelto_Message_MoveStart xRequest = GMRequest(aucRecord);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(System().StartMove(pxEnter, &xRequest));
    EXPECT_TRUE(xAsserts.Has("Invalid target position for move"));
    EXPECT_EQ(System().GetCurrentMove(), nullptr);
    // A frame is run after the refusal, because a track left behind by the failed start would move
    // the body only now.
    RunFrame();
    EXPECT_EQ(m_pxOwner->GetPosition().x, xBefore.x);
    EXPECT_EQ(m_pxOwner->GetPosition().z, xBefore.z);
}

// Enter moves the body along a straight track to its target and then hands over to its next move.
// That move holds the cover animation it finds in its blueprint until something replaces it.
TEST_F(TalmorMovesTest, EnterWalksToTheTargetAndChainsIntoTheHold)
{
    // The hold takes its animation from this blueprint when it starts, so the data must be loaded
    // before Enter ends.
    LoadTestBody(WriteTestBody(1, false,
                               {{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE,
                                 {{Talmor_Move_AICover_In::uBLUEPRINT, Talmor_Move_AICover_In::uBLUEPRINT, 0,
                                   {TestParam{Talmor_Move_AICover_In::uANIMATION_KEY, 0, 3, uGM_ANIM_2, ""}}}}}}),
                 false);
    Talmor_Move_AICover_Enter* pxEnter = new Talmor_Move_AICover_Enter(&System());
    Talmor_Move_AICover_In* pxIn = new Talmor_Move_AICover_In(&System());
    pxEnter->AddNextMove(pxIn);
    EXPECT_EQ(pxIn->GetHash(), 0x7DA488E7u);
    EXPECT_TRUE(pxEnter->ExpectsFollowUpMove());
    // No animation, a 1 s track to 3 m ahead.
    const std::vector<u8> aucRecord =
        GMTargetRecord(pxEnter->GetHash(), Kelto_Vector_3(0.0f, 0.0f, 3.0f), 0, false, 1.0f);
    const Kelto_Message_MoveStart xRequest = GMRequest(aucRecord);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(System().StartMove(pxEnter, &xRequest));
    EXPECT_EQ(pxEnter->GetPositionControl(), 2u);
    f32 fLastZ = 0.0f;
    u32 uFrames = 0;
    // The limit of 12 frames ends the loop even if the hold never takes over; eight are expected
    // for a 1 s track.
    for (; uFrames < 12 && System().GetCurrentMove() == pxEnter; ++uFrames)
    {
        // The position is read before the frame runs, so the last value kept is the one after
        // seven of the eight frames: 3 m times 7/8 is 2.625 m.
        fLastZ = System().GetPosition().z;
        RunFrame();
    }
    ASSERT_EQ(System().GetCurrentMove(), pxIn) << "In starts by itself when Enter ends";
    EXPECT_EQ(uFrames, 8u) << "eight frames of 1/8 s";
    EXPECT_NEAR(fLastZ, 3.0f * 0.875f, 1e-4f) << "along the straight track to the target";
    // In holds its cover animation in the states group with no tweens, until replaced.
    const ControllerRecord& rxHold = Anim().Last();
    EXPECT_EQ(rxHold.uAnimHash, uGM_ANIM_2);
    EXPECT_EQ(rxHold.xBlend.fTweenIn, 0.0f);
    EXPECT_EQ(rxHold.xBlend.fTweenOut, 0.0f);
    EXPECT_TRUE(pxIn->PlaysInStatesGroup());
    EXPECT_TRUE(pxIn->HasFlags(KELTO_MOVEFLAG_LOOPING));
    // Ending the animation must not end the move. Two frames are run so that an end delayed by one
    // frame would show as well.
    Anim().FinishAll();
    RunFrame();
    RunFrame();
    EXPECT_EQ(System().GetCurrentMove(), pxIn) << "the hold keeps running after its animation";
}

// No blueprint is loaded in this test. The start is still accepted, but without an animation there
// is nothing to hold, so the move is over at its first update.
TEST_F(TalmorMovesTest, HoldWithoutItsBlueprintEndsAtItsFirstUpdate)
{
    Talmor_Move_AICover_InHigh* pxInHigh = new Talmor_Move_AICover_InHigh(&System());
    EXPECT_EQ(pxInHigh->GetHash(), 0x95089B09u);
    ASSERT_TRUE(System().StartMove(pxInHigh, nullptr));
    EXPECT_EQ(pxInHigh->GetAnimationMoveData(), nullptr);
    RunFrame();
    EXPECT_EQ(System().GetCurrentMove(), nullptr);
}

// The tracks are built from a start position and direction in the record and from offsets in a
// blueprint. The record alone gives (10, 1, 20) facing +z; the blueprint shifts that target back,
// aside and down and stretches the duration.
TEST_F(TalmorMovesTest, MoveBlueprintPlacesTheTargetBehindAndAside)
{
    const u32 uBLUEPRINT = 0x4411;
    // A parameter carries 32 raw bits, so the float is copied bit for bit with memcpy; a plain
    // conversion would turn 0.5 into 0. Type 1 goes with float values here, where the animation
    // hashes above use type 3.
    auto Float = [](u32 uKey, f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return TestParam{uKey, 0, 1, u, ""};
    };
    LoadTestBody(WriteTestBody(1, false,
                               {{Talmor_Move::uMOVE_BLUEPRINT_TYPE,
                                 {{uBLUEPRINT, uBLUEPRINT, 0,
                                   {Float(Talmor_Move::uKEY_BACK_DISTANCE_LESS, 0.5f),
                                    Float(Talmor_Move::uKEY_SIDEWAYS, 2.0f), Float(Talmor_Move::uKEY_BACK_DISTANCE, 1.5f),
                                    Float(Talmor_Move::uKEY_HEIGHT, 0.25f),
                                    Float(Talmor_Move::uKEY_DURATION_FACTOR, 1.5f)}}}}}),
                 false);
    GMPlainMove* pxMove = new GMPlainMove(&System(), 0x606);
    pxMove->SetAnimHash(uGM_ANIM); // 2 s
    Talmor_MoveStartData xData;
    xData.m_xStartPosition = Kelto_Vector_3(10.0f, 1.0f, 20.0f);
    xData.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xData.m_uMoveBlueprintHash = uBLUEPRINT;
    ASSERT_TRUE(pxMove->BuildTracksFromMoveBlueprint(&xData));
    Kelto_MoveData_PositionInterpolation* pxPosition = pxMove->GetGamePositionTrack();
    ASSERT_NE(pxPosition, nullptr);
    // P - D (c - a) + S b, lowered by d; S is D turned a quarter about Y.
    Kelto_Matrix_3x3 xQuarter;
    // The side vector is computed with the same matrix maths instead of being written out, so the
    // check on x follows the sign of the library's quarter turn.
    Kelto_Euler_3(0.0f, Kelto_Maths::Pi * 0.5f, 0.0f).ToMatrix(xQuarter);
    const Kelto_Vector_3 xSide = xData.m_xStartDirection * xQuarter;
    EXPECT_NEAR(std::fabs(xSide.x), 1.0f, 1e-5f) << "a quarter turn of +Z is along X";
    EXPECT_NEAR(pxPosition->m_xFinal.x, 10.0f + 2.0f * xSide.x, 1e-4f);
    // The height of 0.25 is subtracted, which puts the target at 0.75.
    EXPECT_NEAR(pxPosition->m_xFinal.y, 1.0f - 0.25f, 1e-4f);
    // The back distance is 1.5 less 0.5, so the target lies 1 m behind the start position, at 19.
    EXPECT_NEAR(pxPosition->m_xFinal.z, 20.0f - 1.0f, 1e-4f);
    // The 2 s animation times the duration factor of 1.5 gives 3 s, for the position and the
    // orientation track alike.
    EXPECT_FLOAT_EQ(pxPosition->GetDuration(), 3.0f);
    EXPECT_EQ(pxPosition->GetMovementOffsetOperation(), 2u);
    ASSERT_NE(pxMove->GetGameOrientationTrack(), nullptr);
    EXPECT_FLOAT_EQ(pxMove->GetGameOrientationTrack()->GetDuration(), 3.0f);

    Kelto_TestAssertCapture xAsserts;
    // No blueprint with this hash was loaded, so the build must return false and report it, even
    // though the earlier call on the same move succeeded.
    xData.m_uMoveBlueprintHash = 0x4412;
    EXPECT_FALSE(pxMove->BuildTracksFromMoveBlueprint(&xData));
    EXPECT_TRUE(xAsserts.Has("Unable to get Moves param blueprint, move will not start"));
}

// Each listed name must yield a game move that gives back the same name and hash, which catches an
// entry registered under the wrong class.
TEST_F(TalmorMovesTest, FactoryMakesTheMovesBuiltSoFar)
{
    Talmor_Moves_Factory& rxFactory = Talmor_Moves_Factory::Get();
    const char* const aszMade[] = {
        "Talmor_GenericMove_With_Pos_And_Ori", "Talmor_Move_AICover_Enter", "Talmor_Move_AICover_EnterHigh",
        "Talmor_Move_AICover_In",              "Talmor_Move_AICover_InHigh", "Talmor_Move_AICover_Return",
        "Talmor_Move_AICover_ReturnHigh",
        "Talmor_Move_EnterCover", "Talmor_Move_ExitCover", "Talmor_Move_Cover_CornerTurn", "Talmor_Move_Cover_StopAtEnd",
        "Talmor_Move_CoverEmerge", "Talmor_Move_Fall", "Talmor_Move_Impact", "Talmor_Move_ClimbUp",
        "Talmor_Move_MantleOn", "Talmor_Move_Vault",
    };
    for (const char* szName : aszMade)
    {
        Kelto_Move* pxMove = rxFactory.CreateMove(Talmor_GetMoveID(szName), &System());
        ASSERT_NE(pxMove, nullptr) << szName;
        EXPECT_STREQ(pxMove->GetName(), szName);
        EXPECT_EQ(pxMove->GetHash(), Talmor_GetMoveID(szName));
        // The factory returns the engine's base type; the cast proves that the object is a game
        // move.
        EXPECT_NE(dynamic_cast<Talmor_Move*>(pxMove), nullptr);
    }
    Kelto_Move* pxTemplate = rxFactory.CreateMove(Talmor_GetMoveID("Talmor_Move_AnimTemplateAnim"), &System());
    ASSERT_NE(pxTemplate, nullptr);
    EXPECT_NE(dynamic_cast<Talmor_Move*>(pxTemplate), nullptr) << "the template move is a game move";
    EXPECT_EQ(rxFactory.CreateMove(Kelto_GetHashID("Talmor_Move_NoSuchMove"), &System()), nullptr) << "an unknown move";
    // This id can be resolved from its name like the others, but a class that serves only as a
    // base must not be created, so the factory returns null.
    EXPECT_EQ(rxFactory.CreateMove(Talmor_GetMoveID("Talmor_Move_AICover"), &System()), nullptr) << "a base only";
}
} // namespace
