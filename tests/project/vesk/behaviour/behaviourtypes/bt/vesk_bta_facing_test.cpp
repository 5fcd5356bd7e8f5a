/*
 * Checks the nodes that turn an actor's look or body towards a target, and the conditions that
 * measure the same angles. The fixture's actor supplies the look direction, eyes and root
 * orientation, and records each look or turn request for the tests to inspect. Looking is measured
 * from the eyes and turning from the root, so several tests place the two far apart. An angle
 * passes when the dot product of two unit directions is strictly above the cosine of the
 * tolerance. The last tests cover saved node state and the reading of an older parameter layout.
 */
#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_lookat.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_turnto.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_lookdirectioncheck.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_orientationcheck.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_lookat.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_turnto.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_lookdirectioncheck.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_orientationcheck.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_actor_doubles.h"
#include "tests/support/kelto_test_asserts.h"

using namespace vesk_bt_test;

namespace
{
// One key serves to set, clear and read the variable target, so a change to the variable reaches
// the node already built on it.
const u32 uFACING_TARGET = 0x71;

// The look direction at an angle (degrees) from +z, turned about y.
Kelto_Vector_3 FacingAtDegrees(f32 fDegrees)
{
    const f32 f = fDegrees * Kelto_Maths::DegreesToRadians;
    // Sine and cosine keep the vector at unit length, so its z is also its dot product with +z: 0
    // degrees gives 1, and 3 degrees gives about 0.99863.
    return Kelto_Vector_3(std::sin(f), 0.0f, std::cos(f));
}

// The helpers fill a new parameter block before building from it. Those for actions return the
// node unstarted, so a test chooses when Start runs, while those for conditions evaluate at once
// and return the verdict. Angles are passed in degrees.
class FacingTest : public ActorNodeFixture
{
protected:
    Vesk_Behaviour_BTA_LookAt* LookAt(const Vesk_MetaValue& xTarget, f32 fTolerance, bool bWait)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTA_LookAt*>(Node(VESK_BT_TYPE_BTA_LOOK_AT));
        pxParams->m_xTarget = xTarget;
        pxParams->m_xAngleTolerance = Constant(Kelto_Any_Type(fTolerance));
        pxParams->m_bWaitUntilFacing = bWait;
        return static_cast<Vesk_Behaviour_BTA_LookAt*>(Build(pxParams));
    }
    Vesk_Behaviour_BTA_TurnTo* TurnTo(const Vesk_MetaValue& xTarget, f32 fTolerance, bool bWait, bool bKeepUp)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTA_TurnTo*>(Node(VESK_BT_TYPE_BTA_TURN_TO));
        pxParams->m_xTarget = xTarget;
        pxParams->m_xAngleTolerance = Constant(Kelto_Any_Type(fTolerance));
        pxParams->m_bWaitUntilFacing = bWait;
        pxParams->m_bKeepUpAxis = bKeepUp;
        return static_cast<Vesk_Behaviour_BTA_TurnTo*>(Build(pxParams));
    }
    bool LookCheck(const Kelto_Vector_3& xTarget, f32 fDegrees)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_LookDirectionCheck*>(Node(VESK_BT_TYPE_BTC_LOOK_DIRECTION_CHECK));
        pxParams->m_xTarget = Constant(Kelto_Any_Type(xTarget));
        pxParams->m_xAngle = Constant(Kelto_Any_Type(fDegrees));
        return static_cast<Vesk_Behaviour_BTC_Base*>(Build(pxParams))->DoTest(VESK_TEST_REASON_EVALUATE);
    }
    // Kind 0 reads the target as a position and kind 1 as an orientation. The target is taken as
    // an untyped value so that a test can also pass one that does not fit the kind.
    bool OrientationCheck(s32 iKind, const Kelto_Any_Type& xTarget, f32 fDegrees, bool bIgnoreUp)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_OrientationCheck*>(Node(VESK_BT_TYPE_BTC_ORIENTATION_CHECK));
        pxParams->m_iTargetKind = iKind;
        pxParams->m_xTarget = Constant(xTarget);
        pxParams->m_xAngle = Constant(Kelto_Any_Type(fDegrees));
        pxParams->m_bIgnoreUpAxis = bIgnoreUp;
        return static_cast<Vesk_Behaviour_BTC_Base*>(Build(pxParams))->DoTest(VESK_TEST_REASON_EVALUATE);
    }
};

TEST_F(FacingTest, LookAtRequestsFromTheEyesEveryFrameAndFinishesOnlyPastTheToleranceCosine)
{
    // The target straight ahead of the eyes: the requested direction is +z.
    const Kelto_Vector_3 xAhead(0.0f, 1.7f, 10.0f);
    // With a tolerance of 3 degrees the limit is 0.99863. A look 1 degree off gives 0.99985 and
    // finishes, and 3.2 degrees gives 0.99844 and does not. The last row is perfectly aligned, yet
    // it keeps running because the node was not told to wait for the facing.
    struct Case
    {
        const char* szName;
        f32 fLookDegrees;
        bool bWait;
        bool bFinished;
    } axCases[] = {
        {"well inside 3 degrees", 1.0f, true, true},
        {"just outside", 3.2f, true, false},
        {"inside but not waiting", 0.0f, false, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The actor is shared by the cases, so its record is emptied to keep the count of four
        // requests per case.
        m_pxActor->m_axLooks.clear();
        m_pxActor->m_xLook = FacingAtDegrees(x.fLookDegrees);
        Vesk_Behaviour_BTA_LookAt* pxLook = LookAt(Constant(Kelto_Any_Type(xAhead)), 3.0f, x.bWait);
        ASSERT_TRUE(pxLook->Start());
        EXPECT_EQ(pxLook->IsFinished(), x.bFinished);
        EXPECT_FALSE(pxLook->HasFailed());
        // The frames are run even on a node that finished at its start, which shows that it goes
        // on sending requests.
        for (int i = 0; i < 3; ++i)
            pxLook->DoPerFrameUpdate(0.02f);
        // One request at the start and one per frame, never immediate, at priority 4.
        ASSERT_EQ(m_pxActor->m_axLooks.size(), 4u);
        for (const FacingRecord& xLook : m_pxActor->m_axLooks)
        {
            // This pins the measuring point. From the eyes at height 1.7 the direction is exactly
            // +z, whereas from the root it would have a z of about 0.986 and miss the margin.
            EXPECT_NEAR(xLook.xDirection.z, 1.0f, 1e-6f);
            EXPECT_FALSE(xLook.xRequest.IsImmediate());
            EXPECT_EQ(xLook.xRequest.m_uPriority, 4u);
        }
        EXPECT_EQ(pxLook->IsFinished(), x.bFinished);
    }
    EXPECT_EQ(m_pxActor->m_auMarkersAsked.front(), 3128418u);
}

TEST_F(FacingTest, LookAtAtExactlyTheToleranceCosineDoesNotFinish)
{
    // A tolerance whose cosine is exactly the dot product of the two unit vectors.
    const Kelto_Vector_3 xLook = FacingAtDegrees(3.0f);
    // The target lies straight along +z from the eyes, so the z of the look is the whole dot
    // product.
    const f32 fDot = xLook.z;
    const f32 fTolerance = std::acos(fDot) * Kelto_Maths::RadiansToDegrees;
    // Guards the premise of the test: if the trip through acos and cos lost a bit, the node would
    // be tested beside the limit instead of exactly on it.
    ASSERT_EQ(std::cos(fTolerance * Kelto_Maths::DegreesToRadians), fDot);
    m_pxActor->m_xLook = xLook;
    Vesk_Behaviour_BTA_LookAt* pxLook = LookAt(Constant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 1.7f, 5.0f))), fTolerance, true);
    ASSERT_TRUE(pxLook->Start());
    EXPECT_FALSE(pxLook->IsFinished());
    // cos 3 degrees is 0.99863: a look a little inside it finishes.
    m_pxActor->m_xLook = FacingAtDegrees(2.9f);
    // The same node finishes on a later frame, so the angle is measured again in the update and
    // not just in Start. At 2.9 degrees the dot product is about 0.99872.
    pxLook->DoPerFrameUpdate(0.02f);
    EXPECT_TRUE(pxLook->IsFinished());
}

TEST_F(FacingTest, AnUnresolvedTargetRefusesTheStartQuietlyAndFailsALaterUpdate)
{
    for (bool bTurn : {false, true})
    {
        SCOPED_TRACE(bTurn ? "Turn To" : "Look At");
        // The first pass leaves a number in the variable, so it is cleared for the second node to
        // begin with no target again.
        ClearVariable(uFACING_TARGET);
        Vesk_Behaviour* pxNode = bTurn ? static_cast<Vesk_Behaviour*>(TurnTo(Variable(uFACING_TARGET), 3.0f, true, true))
                                       : LookAt(Variable(uFACING_TARGET), 3.0f, true);
        // A refused start leaves the node neither finished nor failed, and the same node can be
        // started later once the target resolves.
        EXPECT_FALSE(pxNode->Start());
        EXPECT_FALSE(pxNode->IsFinished());
        EXPECT_FALSE(pxNode->HasFailed());
        // This point is roughly 45 degrees off the actor's facing, far outside the tolerance of 3,
        // so the node is still running when the target is taken away.
        SetVariable(uFACING_TARGET, Kelto_Any_Type(Kelto_Vector_3(5.0f, 0.0f, 5.0f)));
        ASSERT_TRUE(pxNode->Start());
        EXPECT_FALSE(pxNode->IsFinished());
        // The target stops resolving (a value of another kind counts as none).
        SetVariable(uFACING_TARGET, Kelto_Any_Type(2.0f));
        pxNode->DoPerFrameUpdate(0.02f);
        // Losing the target while running ends the node as a failure, unlike the refused start
        // above, which reports none.
        EXPECT_TRUE(pxNode->IsFinished());
        EXPECT_TRUE(pxNode->HasFailed());
    }
}

TEST_F(FacingTest, WithoutALookDirectionTheNodesWorkFromTheZeroVector)
{
    // The framework brain leaves the look direction unset; the nodes must not read garbage.
    m_pxActor->m_bHasLookDirection = false;
    const Kelto_Vector_3 xAhead(0.0f, 1.7f, 10.0f);
    Vesk_Behaviour_BTA_LookAt* pxLook = LookAt(Constant(Kelto_Any_Type(xAhead)), 89.0f, true);
    ASSERT_TRUE(pxLook->Start());
    // Dot product 0 is not above cos 89 degrees.
    EXPECT_FALSE(pxLook->IsFinished());
    // A tolerance past 90 degrees has a negative cosine: zero is above it.
    Vesk_Behaviour_BTA_LookAt* pxWide = LookAt(Constant(Kelto_Any_Type(xAhead)), 91.0f, true);
    ASSERT_TRUE(pxWide->Start());
    EXPECT_TRUE(pxWide->IsFinished());
    // The condition follows the same rule as the action. A zero look direction gives a dot product
    // of 0, which is below cos 89 degrees (0.0175) and above cos 91 degrees (-0.0175).
    EXPECT_FALSE(LookCheck(xAhead, 89.0f));
    EXPECT_TRUE(LookCheck(xAhead, 91.0f));
}

TEST_F(FacingTest, TurnToClampsItsToleranceAndRequestsAtPriorityThree)
{
    // Facing +z; a target behind and a little to the side.
    struct Case
    {
        // Both rows rest on the clamp to 180 degrees. The first target has a dot product of -10 /
        // sqrt(101), about -0.995, which is above -1 but would fail against the unclamped cos 200
        // degrees, about -0.94. The second gives exactly -1, which is not above the limit.
        const char* szName;
        Kelto_Vector_3 xTarget;
        bool bFinished;
    } axCases[] = {
        {"behind at an angle", Kelto_Vector_3(1.0f, 0.0f, -10.0f), true},
        {"exactly away", Kelto_Vector_3(0.0f, 0.0f, -10.0f), false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        m_pxActor->m_axTurns.clear();
        // 200 degrees works as 180: cosine -1.
        Vesk_Behaviour_BTA_TurnTo* pxTurn = TurnTo(Constant(Kelto_Any_Type(x.xTarget)), 200.0f, true, true);
        f32 fDegrees = 0.0f;
        ASSERT_TRUE(pxTurn->GetAngleTolerance(fDegrees));
        EXPECT_EQ(fDegrees, 180.0f);
        ASSERT_TRUE(pxTurn->Start());
        EXPECT_EQ(pxTurn->IsFinished(), x.bFinished);
        // One request goes out from Start in both cases, even when the node finishes there and
        // then.
        ASSERT_EQ(m_pxActor->m_axTurns.size(), 1u);
        EXPECT_FALSE(m_pxActor->m_axTurns[0].xRequest.IsImmediate());
        EXPECT_EQ(m_pxActor->m_axTurns[0].xRequest.m_uPriority, 3u);
        Kelto_Vector_3 xExpected = x.xTarget;
        // The third column of the requested orientation is its forward axis and has unit length,
        // so the offset from the root at the origin must be normalised before the two are
        // compared.
        xExpected.Normalise();
        const Kelto_Vector_3 xForward = m_pxActor->m_axTurns[0].xOrientation.GetColumn2();
        EXPECT_NEAR(xForward.x, xExpected.x, 1e-5f);
        EXPECT_NEAR(xForward.z, xExpected.z, 1e-5f);
    }
    // TurnTo measures from the root, not the eyes.
    EXPECT_TRUE(m_pxActor->m_auMarkersAsked.empty());
}

TEST_F(FacingTest, TurnToKeepsTheUpAxisAndLeavesADegenerateTargetToTheOrientationBuilder)
{
    // The owner rolled: its up axis is +x, forward +z.
    m_pxActor->m_xOrientation.SetColumns(Kelto_Vector_3(0.0f, -1.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f),
                                         Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    // The up axis is +x, so the 3 along x is dropped from (3, 4, 0). The remaining (0, 4, 0)
    // normalises to +y, which becomes the new forward axis.
    Vesk_Behaviour_BTA_TurnTo* pxTurn = TurnTo(Constant(Kelto_Any_Type(Kelto_Vector_3(3.0f, 4.0f, 0.0f))), 3.0f, false, true);
    ASSERT_TRUE(pxTurn->Start());
    ASSERT_EQ(m_pxActor->m_axTurns.size(), 1u);
    // This refers into the actor's record, so it must not be used after the record is cleared
    // below.
    const Kelto_Matrix_3x3& xKept = m_pxActor->m_axTurns[0].xOrientation;
    EXPECT_NEAR(xKept.GetColumn1().x, 1.0f, 1e-5f);
    // The direction flattened onto the plane of that up axis: +y.
    EXPECT_NEAR(xKept.GetColumn2().y, 1.0f, 1e-5f);

    // Straight along the up axis: whatever the builder makes, it is an orthonormal orientation.
    m_pxActor->m_axTurns.clear();
    m_pxActor->m_xOrientation.SetIdentity();
    Vesk_Behaviour_BTA_TurnTo* pxAbove = TurnTo(Constant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 10.0f, 0.0f))), 3.0f, false, true);
    ASSERT_TRUE(pxAbove->Start());
    ASSERT_EQ(m_pxActor->m_axTurns.size(), 1u);
    Kelto_Matrix_3x3 xExpected;
    // The expectation comes from the same builder, given a direction parallel to the up axis. The
    // test therefore follows the builder if its fallback for that case changes, instead of fixing
    // one particular orientation.
    Kelto_Maths::OrientationFromDirection(xExpected, Kelto_Vector_3(0.0f, -1.0f, 0.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(m_pxActor->m_axTurns[0].xOrientation.ApproximatelyEquals(xExpected, 1e-6f));
    // Flattening this target leaves a zero direction, so the length is checked to show that no
    // zero axis reached the actor.
    EXPECT_NEAR(m_pxActor->m_axTurns[0].xOrientation.GetColumn2().Magnitude(), 1.0f, 1e-5f);
}

TEST_F(FacingTest, OrientationCheckComparesForwardAxesFromTheRoot)
{
    // Root at the origin facing +z; eyes high above the root.
    m_pxActor->m_xEyes = Kelto_Vector_3(0.0f, 50.0f, 0.0f);
    // A roll about +z leaves the forward axis where it was, so this target passes even a 1 degree
    // limit. Comparing whole orientations would reject it, since the roll is about 69 degrees.
    Kelto_Quat xRolled;
    xRolled.FromAxisAngle(1.2f, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    // Half a radian is about 28.6 degrees, which falls between the limits of 25 and 30 used below.
    Kelto_Quat xTurned;
    xTurned.FromAxisAngle(0.5f, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    // A target with no direction left fails even at 180 degrees, whether it sits on the root or
    // vanishes when its height is ignored. The row with the target at the root also shows where
    // the check measures from: seen from the eyes it would lie straight down, 90 degrees off, and
    // pass. For the target at (0, 100, 1), ignoring the height turns an angle of about 89.4
    // degrees into 0.
    struct Case
    {
        const char* szName;
        s32 iKind;
        Kelto_Any_Type xTarget;
        f32 fDegrees;
        bool bIgnoreUp;
        bool bResult;
    } axCases[] = {
        {"a target ahead and far above, up axis ignored", 0, Kelto_Any_Type(Kelto_Vector_3(0.0f, 100.0f, 1.0f)), 5.0f, true, true},
        {"the same with the up axis counted", 0, Kelto_Any_Type(Kelto_Vector_3(0.0f, 100.0f, 1.0f)), 5.0f, false, false},
        {"a target at the root", 0, Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f)), 180.0f, false, false},
        {"a target straight up, flattened away", 0, Kelto_Any_Type(Kelto_Vector_3(0.0f, 7.0f, 0.0f)), 180.0f, true, false},
        {"an orientation rolled about the forward axis", 1, Kelto_Any_Type(xRolled), 1.0f, false, true},
        {"an orientation turned 29 degrees", 1, Kelto_Any_Type(xTurned), 25.0f, false, false},
        {"the same within 30 degrees", 1, Kelto_Any_Type(xTurned), 30.0f, false, true},
        {"an orientation target given as a position", 1, Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 1.0f)), 30.0f, false, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        EXPECT_EQ(OrientationCheck(x.iKind, x.xTarget, x.fDegrees, x.bIgnoreUp), x.bResult);
    }
}

// The final check depends on the clamp. Its target gives a dot product of about -0.995, which
// passes against cos 180 degrees, while an unclamped 400 degrees would act like 40, with a limit
// of about 0.766, and reject it.
TEST_F(FacingTest, LookDirectionCheckMeasuresFromTheEyes)
{
    // The eyes look along +z; a target level with the eyes but far above the root.
    m_pxActor->m_xEyes = Kelto_Vector_3(0.0f, 50.0f, 0.0f);
    // Measured from the root, this target would be about 78.7 degrees off and fail.
    EXPECT_TRUE(LookCheck(Kelto_Vector_3(0.0f, 50.0f, 10.0f), 1.0f));
    // The reverse case: the target is dead ahead of the root but about 78.7 degrees below the line
    // of sight from the eyes.
    EXPECT_FALSE(LookCheck(Kelto_Vector_3(0.0f, 0.0f, 10.0f), 45.0f));
    // Over 180 degrees works as 180: everything but exactly behind passes.
    EXPECT_TRUE(LookCheck(Kelto_Vector_3(1.0f, 50.0f, -10.0f), 400.0f));
}

TEST_F(FacingTest, SavedFacingBlocksRestoreTheCachedFlagsAndOldVersionsStayInStep)
{
    // Both flags are false here and true in the node that reads the block, so the values found
    // after reading show which source was used.
    Vesk_Behaviour_BTA_TurnTo* pxTurn = TurnTo(Constant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 5.0f))), 3.0f, false, false);
    ASSERT_TRUE(pxTurn->Start());
    Kelto_Chunk_Memory_Stream xStream(256, true);
    pxTurn->WriteToChunkStream(xStream);
    // A marker behind the block. It reads back intact at the end only if the node consumed exactly
    // as many bytes as it wrote.
    xStream << 0xCAFEF00Du;
    xStream.SetPosition(0);
    // A fresh node reads the cached flags: its own parameters say otherwise and are not asked.
    Vesk_Behaviour_BTA_TurnTo* pxRead = TurnTo(Constant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 5.0f))), 3.0f, true, true);
    ASSERT_TRUE(pxRead->ReadFromChunkStream(xStream));
    // Starts as true, so the false expected below has to be written by the getter.
    bool bWait = true;
    EXPECT_TRUE(pxRead->GetWaitUntilFacing(bWait));
    EXPECT_FALSE(bWait);
    EXPECT_FALSE(pxRead->GetKeepUpAxis());
    u32 uNext = 0;
    xStream >> uNext;
    EXPECT_EQ(uNext, 0xCAFEF00Du);

    // Created before the failing read so that it can catch the report made during it.
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xNewer(64, true);
    // The block opens with its version number, so this one value is enough to make the reader
    // refuse. It returns false and reports the version it found.
    xNewer << 4u;
    xNewer.SetPosition(0);
    EXPECT_FALSE(LookAt(Constant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 1.0f))), 3.0f, true)->ReadFromChunkStream(xNewer));
    EXPECT_TRUE(xReports.Has("Vesk_Behaviour_BTA_LookAt::ReadFromChunkStream - unhandled chunk version (4)"));
}

TEST_F(FacingTest, OldLookAtParametersBecomeATargetWithItsPositionProperty)
{
    // Version 1: a meta value naming an entity, then the marker; the position property is added.
    Vesk_MetaValue xEntity = Constant(Kelto_Any_Type(Kelto_Any_Object(44, 2)));
    // Slot 0 is already taken, so the reader has to put the added property behind it and keep this
    // one.
    xEntity.SetPropertyHash(0, 0xA1);
    Kelto_Chunk_Memory_Stream xStream(256, true);
    xStream << 1u;
    Vesk_BehaviourParams_BTA_Base xBase(VESK_BT_TYPE_BTA_LOOK_AT, VESK_BT_TYPE_BTA_LOOK_AT);
    // The old layout is written by hand, so the order matters: version, base block, target, marker
    // hash. Just the base class part is written here, because the current look-at writer would
    // produce its own layout.
    xBase.Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    xEntity.WriteToChunkStream(xStream);
    // The first value is the marker hash that belongs to the old block. The second lies beyond it
    // and shows that the reader stopped in the right place.
    xStream << 0x1234u << 0xFEEDu;
    xStream.SetPosition(0);
    Vesk_BehaviourParams_BTA_LookAt xRead(VESK_BT_TYPE_BTA_LOOK_AT, VESK_BT_TYPE_BTA_LOOK_AT);
    ASSERT_TRUE(xRead.ReadFromChunkStream(xStream));
    EXPECT_EQ(xRead.m_uTargetMarkerHash, 0x1234u);
    EXPECT_EQ(xRead.m_xTarget.GetPropertyHash(0), 0xA1u);
    // The added property goes into the slot after the existing one, and the zero in slot 2 shows
    // that it was added just once.
    EXPECT_EQ(xRead.m_xTarget.GetPropertyHash(1), 0x02A6AF24u);
    EXPECT_EQ(xRead.m_xTarget.GetPropertyHash(2), 0u);
    u32 uNext = 0;
    xStream >> uNext;
    EXPECT_EQ(uNext, 0xFEEDu);
}
} // namespace
