/*
 * Drives the wander action, which picks walks around a home point, waits between them and walks
 * back when its owner is too far away. Most tests replace navigation and the movement child with
 * scripted ones: Script() records the searches asked for, and EndWalk ends a child's walk on
 * demand. The first test also runs real movement over a graph to measure where walks end. The
 * owner's position is set through m_xMover before Start, because Start chooses the first state
 * from it.
 */
#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_wander.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_wander.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bta_movement_test_support.h"

using namespace vesk_bta_move_test;

namespace
{
class WanderTest : public MoveActionFixture
{
protected:
    // A wanderer with the default radius and waits unless the test sets them; no home given
    // resolves to nothing.
    Vesk_Behaviour_BTA_Wander* MakeWander(const Kelto_Vector_3* pxHome, f32 fRadius = 10.0f, f32 fMinWait = 1.0f,
                                          f32 fMaxWait = 2.0f)
    {
        // With a null pxHome the parameter keeps its default, which is how the tests reach the
        // fallback to the owner's starting place.
        auto* pxParams = MakeParams<Vesk_BehaviourParams_BTA_Wander>(VESK_BT_TYPE_BTA_WANDER);
        if (pxHome)
            pxParams->m_xHome = Constant(Kelto_Any_Type(*pxHome));
        pxParams->m_fRadius = fRadius;
        pxParams->m_fMinWait = fMinWait;
        pxParams->m_fMaxWait = fMaxWait;
        return BuildNode<Vesk_Behaviour_BTA_Wander>(pxParams);
    }
    // Reads the vector stored in a recorded search bound. The initial (-1, -1, -1) matches no
    // place these tests expect, so a result that was never filled in cannot pass for a real one.
    static Kelto_Vector_3 BoundValue(const Vesk_MetaValue& xValue)
    {
        Kelto_Vector_3 x(-1.0f, -1.0f, -1.0f);
        xValue.GetValueAny().GetValue(x);
        return x;
    }
};
} // namespace

TEST_F(WanderTest, EachWalkGoesBeyondItsDrawnDistanceAndStaysWithinTheRadiusOfHome)
{
    // The search is told so...
    const Kelto_Vector_3 xHome(0.0f, 0.0f, 0.0f);
    // The owner stands about 1.4 from home, well inside the radius of 10, so Start goes directly
    // to a wander walk. It is also off the home point, which lets the checks below tell the centre
    // of the bound from the origin of the flight.
    m_xMover.m_xPosition = Kelto_Vector_3(1.0f, 0.0f, 1.0f);
    Vesk_Behaviour_BTA_Wander* pxWander = MakeWander(&xHome);
    ASSERT_TRUE(pxWander->Start());
    EXPECT_EQ(pxWander->GetWanderState(), Vesk_Behaviour_BTA_Wander::MOVING_TO_POSITION);
    ASSERT_EQ(Script().axBounds.size(), 1u);
    const Kelto_Navigation::BoundedFleeParams& xBounds = Script().axBounds[0];
    EXPECT_FLOAT_EQ(xBounds.m_fBoundRadius, 10.0f);
    EXPECT_EQ(BoundValue(xBounds.m_xCentralPosition), xHome);
    EXPECT_EQ(BoundValue(xBounds.m_xFleeOrigin), m_xMover.m_xPosition);
    // The search is a flight from the owner's own position, limited to a circle around home. The
    // distance to exceed is the one drawn for this walk, and for a radius of 10 it must lie
    // between a quarter and three quarters of it.
    EXPECT_FLOAT_EQ(xBounds.m_fFleeDistance, pxWander->GetLastWalkDistance());
    EXPECT_GE(xBounds.m_fFleeDistance, 2.5f);
    EXPECT_LE(xBounds.m_fFleeDistance, 7.5f);
    ASSERT_EQ(Script().apxFindPathRefines.size(), 1u);
    EXPECT_NE(Script().apxFindPathRefines[0], nullptr);
    EXPECT_EQ(Script().iStartWalks, 1);
    EXPECT_EQ(m_pxBrain->m_uOut, 0);
    pxWander->Stop();

    // ...and over the graph the walks end so.
    InstallLine();
    // From here the wanderer's children are real movements, so they carry a route whose last point
    // can be measured. The scripted child used above was stopped first.
    m_pxBrain->m_iChild = MoveActionBrain::CHILD_REAL;
    int iWalks = 0;
    for (int iSeed : {1, 2, 3, 4, 5, 6, 7, 8})
    {
        // Seeding makes each draw repeatable, and a different seed per round varies the distance.
        Kelto_Random::Seed(iSeed);
        m_xMover.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        Vesk_Behaviour_BTA_Wander* pxWalker = MakeWander(&xHome);
        ASSERT_TRUE(pxWalker->Start());
        // A draw may find no end point. That is accepted only for distances above 8; with a
        // smaller one the walk must have started.
        if (pxWalker->GetWanderState() != Vesk_Behaviour_BTA_Wander::MOVING_TO_POSITION)
        {
            // Nothing beyond the distance within the radius: the node waits.
            EXPECT_GT(pxWalker->GetLastWalkDistance(), 8.0f) << iSeed;
            pxWalker->Stop();
            continue;
        }
        auto* pxWalk = static_cast<Vesk_Behaviour_Movement*>(pxWalker->FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false));
        ASSERT_NE(pxWalk, nullptr);
        ASSERT_NE(pxWalk->GetRawRoute().GetTail(), nullptr);
        // The tail of the raw route is where the walk will end, so the check needs no simulated
        // movement.
        const Kelto_Vector_3 xEnd = pxWalk->GetRawRoute().GetTail()->GetValue().m_xPosition;
        ++iWalks;
        // Owner and home are both at the origin here, so both limits are measured from one point:
        // a draw of 5 needs an end farther than 5 and at most 10 away. The lower limit is
        // exclusive, the upper one inclusive.
        EXPECT_GT((xEnd - m_xMover.m_xPosition).Magnitude(), pxWalker->GetLastWalkDistance()) << iSeed;
        EXPECT_LE((xEnd - xHome).Magnitude(), 10.0f) << iSeed;
        pxWalker->Stop();
        EXPECT_EQ(m_pxBrain->m_uOut, 0) << iSeed;
    }
    // Guards the test itself: if most seeds took the waiting branch, the distance checks would
    // hardly run.
    EXPECT_GE(iWalks, 4);
}

TEST_F(WanderTest, AnOwnerFarFromHomeWalksHomeAndWandersOnceInside)
{
    const Kelto_Vector_3 xHome(0.0f, 0.0f, 0.0f);
    // At 30 the owner is outside the radius of 10, so the first walk is a plain search to the home
    // point and not a bounded flight. An update without progress must not change the state.
    m_xMover.m_xPosition = Kelto_Vector_3(30.0f, 0.0f, 0.0f);
    Vesk_Behaviour_BTA_Wander* pxWander = MakeWander(&xHome);
    ASSERT_TRUE(pxWander->Start());
    EXPECT_EQ(pxWander->GetWanderState(), Vesk_Behaviour_BTA_Wander::MOVING_INTO_RANGE);
    ASSERT_EQ(Script().axFindTo.size(), 1u);
    EXPECT_EQ(Script().axFindTo[0], xHome);
    pxWander->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxWander->GetWanderState(), Vesk_Behaviour_BTA_Wander::MOVING_INTO_RANGE);
    // Inside the radius, not home yet: the walk home is dropped for a wander walk.
    m_xMover.m_xPosition = Kelto_Vector_3(9.0f, 0.0f, 0.0f);
    pxWander->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxWander->GetWanderState(), Vesk_Behaviour_BTA_Wander::MOVING_TO_POSITION);
    // Two children were made, the walk home and the wander walk, but only one is left: the first
    // is removed when the second replaces it. Only the second used the bounded search, hence a
    // single entry here.
    EXPECT_EQ(Script().apxFindPathSearches.size(), 1u);
    EXPECT_EQ(pxWander->CountChildren(true), 1u);
    EXPECT_EQ(Script().iMade, 2);
}

TEST_F(WanderTest, WaitsOfNoTimeStartTheNextWalkInTheSameUpdate)
{
    const Kelto_Vector_3 xHome(0.0f, 0.0f, 0.0f);
    // Both limits of the wait are zero, so a single update has to notice the ended walk, pass
    // through the wait and begin a new search. Without that, the node would stand idle for a frame
    // between walks.
    Vesk_Behaviour_BTA_Wander* pxWander = MakeWander(&xHome, 10.0f, 0.0f, 0.0f);
    ASSERT_TRUE(pxWander->Start());
    ASSERT_EQ(Script().apxFindPathSearches.size(), 1u);
    ChildOf(pxWander)->EndWalk(false);
    pxWander->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxWander->GetWanderState(), Vesk_Behaviour_BTA_Wander::MOVING_TO_POSITION);
    EXPECT_EQ(Script().apxFindPathSearches.size(), 2u);

    // With a wait of a second a failed walk waits first.
    Vesk_Behaviour_BTA_Wander* pxPatient = MakeWander(&xHome, 10.0f, 1.0f, 1.0f);
    ASSERT_TRUE(pxPatient->Start());
    ChildOf(pxPatient)->EndWalk(true);
    pxPatient->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxPatient->GetWanderState(), Vesk_Behaviour_BTA_Wander::WAITING_AT_POSITION);
    EXPECT_EQ(pxPatient->CountChildren(true), 0u);
    // Four steps of 0.25 add up to exactly 1.0, with no rounding in binary, and the node is still
    // waiting. It takes the fifth update to start the next walk, so reaching the limit is not yet
    // enough.
    for (int i = 0; i < 4; ++i)
        pxPatient->DoPerFrameUpdate(0.25f);
    EXPECT_EQ(pxPatient->GetWanderState(), Vesk_Behaviour_BTA_Wander::WAITING_AT_POSITION);
    pxPatient->DoPerFrameUpdate(0.25f);
    EXPECT_EQ(pxPatient->GetWanderState(), Vesk_Behaviour_BTA_Wander::MOVING_TO_POSITION);
    // A failed walk does not end the wanderer; it goes on with another one.
    EXPECT_FALSE(pxPatient->IsFinished());
}

TEST_F(WanderTest, WithoutAHomeTheOwnersStartingPlaceIsHome)
{
    m_xMover.m_xPosition = Kelto_Vector_3(3.0f, 0.0f, 4.0f);
    Vesk_Behaviour_BTA_Wander* pxWander = MakeWander(nullptr);
    ASSERT_TRUE(pxWander->Start());
    EXPECT_EQ(pxWander->GetHome(), Kelto_Vector_3(3.0f, 0.0f, 4.0f));
    EXPECT_TRUE(pxWander->IsAtHome());

    // Parameters of version 2 carry no home at all.
    Vesk_BehaviourParams_BTA_Base xBase(VESK_BT_TYPE_BTA_WANDER, VESK_BT_TYPE_BTA_WANDER);
    Kelto_Chunk_Memory_Stream xBaseOut(64, true);
    xBase.WriteToChunkStream(xBaseOut);
    Kelto_TestBytes b;
    b.U32(2).Bytes(std::vector<u8>(xBaseOut.GetBuffer(), xBaseOut.GetBuffer() + xBaseOut.GetPosition()));
    b.F32(6.0f).F32(0.5f).F32(1.5f);
    auto* pxParams = MakeParams<Vesk_BehaviourParams_BTA_Wander>(VESK_BT_TYPE_BTA_WANDER);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(b.Get().size()), static_cast<const void*>(b.Get().data()));
    ASSERT_TRUE(pxParams->ReadFromChunkStream(xIn));
    // Nothing left over shows that the reader took radius, shortest wait and longest wait and
    // looked for no home behind them.
    EXPECT_EQ(xIn.GetBytesLeft(), 0u);
    EXPECT_FLOAT_EQ(pxParams->m_fRadius, 6.0f);
    EXPECT_FLOAT_EQ(pxParams->m_fMinWait, 0.5f);
    EXPECT_FLOAT_EQ(pxParams->m_fMaxWait, 1.5f);
    // A different place from the first wanderer's, so the home found below can only come from this
    // node's own start.
    m_xMover.m_xPosition = Kelto_Vector_3(-2.0f, 0.0f, 7.0f);
    auto* pxOld = BuildNode<Vesk_Behaviour_BTA_Wander>(pxParams);
    ASSERT_TRUE(pxOld->Start());
    EXPECT_EQ(pxOld->GetHome(), Kelto_Vector_3(-2.0f, 0.0f, 7.0f));
    EXPECT_FLOAT_EQ(pxOld->GetRadius(), 6.0f);
}

TEST_F(WanderTest, ALoadedWandererKeepsTheHomeOfItsStart)
{
    const Kelto_Vector_3 xHome(5.0f, 0.0f, 5.0f);
    // One unit from home: close enough to begin with a wander walk, yet not the home point itself.
    // If loading took the owner's position as home, the checks would see (6, 0, 5) instead of (5,
    // 0, 5).
    m_xMover.m_xPosition = Kelto_Vector_3(6.0f, 0.0f, 5.0f);
    Vesk_Behaviour_BTA_Wander* pxWander = MakeWander(&xHome, 8.0f, 2.0f, 3.0f);
    ASSERT_TRUE(pxWander->Start());
    ASSERT_EQ(pxWander->GetWanderState(), Vesk_Behaviour_BTA_Wander::MOVING_TO_POSITION);
    // Taken before the round trip, so that loading can be shown to ask for exactly one new search.
    const size_t uSearches = Script().axBounds.size();
    auto* pxLoaded = static_cast<Vesk_Behaviour_BTA_Wander*>(SaveAndLoad(pxWander));
    ASSERT_NE(pxLoaded, nullptr);
    EXPECT_EQ(pxLoaded->GetHome(), xHome);
    EXPECT_FLOAT_EQ(pxLoaded->GetRadius(), 8.0f);
    EXPECT_FLOAT_EQ(pxLoaded->GetMinWait(), 2.0f);
    EXPECT_FLOAT_EQ(pxLoaded->GetMaxWait(), 3.0f);
    // The saved walk is replaced by a new one around the same home.
    EXPECT_EQ(pxLoaded->GetWanderState(), Vesk_Behaviour_BTA_Wander::MOVING_TO_POSITION);
    EXPECT_EQ(pxLoaded->CountChildren(true), 1u);
    ASSERT_EQ(Script().axBounds.size(), uSearches + 1);
    EXPECT_EQ(BoundValue(Script().axBounds.back().m_xCentralPosition), xHome);
}

TEST_F(WanderTest, UnderAChildThatIsNoMovementTheWandererFails)
{
    m_pxBrain->m_iChild = MoveActionBrain::CHILD_NOT_A_MOVEMENT;
    // The two starts cover both ways of creating a child: at 0 the owner is inside the radius and
    // asks for a wander walk, at 40 it is outside and asks for the walk home.
    for (f32 fStartX : {0.0f, 40.0f})
    {
        m_xMover.m_xPosition = Kelto_Vector_3(fStartX, 0.0f, 0.0f);
        const Kelto_Vector_3 xHome(0.0f, 0.0f, 0.0f);
        Vesk_Behaviour_BTA_Wander* pxWander = MakeWander(&xHome);
        pxWander->Start();
        EXPECT_TRUE(pxWander->IsFinished()) << fStartX;
        EXPECT_TRUE(pxWander->HasFailed()) << fStartX;
        EXPECT_EQ(pxWander->CountChildren(true), 0u) << fStartX;
        // Five seconds is longer than the longest default wait of 2, so a node that was merely
        // waiting would try again here. A failed one must not create another child.
        pxWander->DoPerFrameUpdate(5.0f);
        EXPECT_EQ(pxWander->CountChildren(true), 0u) << fStartX;
        pxWander->Stop();
    }
}
