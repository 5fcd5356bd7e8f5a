// The AI's turn and reaction moves on a real actor: the turn's animation by size and sign, its
// target and end, its refusals; the reactions' shared sequences and the grenade dodge.

#include <cmath>
#include <set>

#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
using talmor_moves_fixture::auTURNS;
// Turn angles go into the record in radians, while the cases are written in degrees: 90 becomes
// about 1.5708.
const f32 fAIT_DEG = 3.14159265f / 180.0f;

// Each test starts with one AI actor and its turn move already looked up. Tests that need another
// actor or an animation set add them on top, so SetUp loads no blueprint entries of its own.
class TalmorMovesAITest : public talmor_moves_fixture::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        LoadBlueprints({});
        m_pxActor = MakeActor(7501, true);
        // The cast leaves null both when the move is not found and when it has another type, so
        // the tests that use m_pxTurn assert on it first.
        m_pxTurn = dynamic_cast<Talmor_Move_AITurn*>(SystemOf(m_pxActor).FindMove(Talmor_GetMoveID("Talmor_Move_AITurn")));
    }
    // Builds a turn request: default start data followed by the angle as one extra float. uSize is
    // a parameter so that a test can make the record too short; 63 is one byte under the 64 the
    // move asks for.
    std::vector<u8> TurnRecord(f32 fAngle, u32 uSize = Talmor_Move_AITurn::uSIZE)
    {
        return Record(Talmor_GetMoveID("Talmor_Move_AITurn"), Talmor_MoveStartData(), uSize, {fAngle});
    }
    talmor_moves_fixture::Actor* m_pxActor = nullptr;
    Talmor_Move_AITurn* m_pxTurn = nullptr;
};

TEST_F(TalmorMovesAITest, TurnPlaysTheAnimationOfItsSizeAndSign)
{
    ASSERT_NE(m_pxTurn, nullptr);
    ASSERT_NE(m_pxActor->GetAnimationHandler(), nullptr);
    struct Case
    {
        f32 fDegrees;
        u32 uAnim;
    };
    // 67.5 and 135 are the first sizes of their pairs, so a change to fAIT_DEG or to the order of
    // the multiplication could tip them into the pair below.
    const Case axCases[] = {{67.5f, auTURNS[3]}, {135.0f, auTURNS[5]}, {-30.0f, auTURNS[0]}, {30.0f, auTURNS[1]},
                            {-67.4f, auTURNS[0]}, {-100.0f, auTURNS[2]}, {-180.0f, auTURNS[4]}, {0.0f, auTURNS[1]}};
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.fDegrees);
        // Kept in a named local so that the bytes stay alive until StartMove has returned.
        const std::vector<u8> auc = TurnRecord(x.fDegrees * fAIT_DEG);
        const Kelto_Message_MoveStart xRequest = Request(auc);
        ASSERT_TRUE(SystemOf(m_pxActor).StartMove(m_pxTurn, &xRequest));
        EXPECT_EQ(m_pxTurn->GetAnimationMoveData()->GetAnimHash(), x.uAnim);
        EXPECT_TRUE(m_pxTurn->GetGameFlags() & TALMOR_MOVEFLAG_BREAKABLE);
        // The same actor and move serve each row, so the turn is ended here and the next row
        // starts with no move running.
        SystemOf(m_pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesAITest, TurnTargetsTheForwardTurnedAboutTheUpColumnAndEndsAtTheBreakWindow)
{
    ASSERT_NE(m_pxTurn, nullptr);
    // A speed other than zero beforehand, so that the zero checked after the start shows that the
    // turn stopped the actor.
    m_pxActor->SetMoveSpeed(2);
    // 90 degrees lies between 67.5 and 135 and is positive, so the turn plays auTURNS[3]. Its
    // length has to be set before the start, which derives the track's duration from it: 0.2 * 1.5
    // = 0.3 s.
    m_xSkin.m_xAnimation.m_axAnims[auTURNS[3]].fLength = 1.5f;
    const std::vector<u8> auc = TurnRecord(90.0f * fAIT_DEG);
    const Kelto_Message_MoveStart xRequest = Request(auc);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(SystemOf(m_pxActor).StartMove(m_pxTurn, &xRequest));
    Kelto_MoveData_OrientationInterpolation* pxTrack = m_pxTurn->GetGameOrientationTrack();
    ASSERT_NE(pxTrack, nullptr);
    EXPECT_NEAR(pxTrack->GetDuration(), 0.2f * 1.5f, 1e-5f);
    Kelto_Matrix_3x3 xFinal;
    pxTrack->m_xFinal.ToMatrix(xFinal);
    // Identity body, up column (0, 1, 0): the forward (0, 0, 1) turned a quarter about it.
    Kelto_Quat xTurn;
    // The expected forward comes from the same kind of rotation the maths library makes, so the
    // test follows that library's sign for a positive angle instead of fixing one. The check that
    // |x| is 1 proves the expectation itself is a real quarter turn.
    xTurn.FromRotationAligned(90.0f * fAIT_DEG, Kelto_AVector3(0.0f, 1.0f, 0.0f));
    const Kelto_Vector_3 xExpected = xTurn.RotateVector(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(xFinal.GetColumn2().x, xExpected.x, 1e-4f);
    EXPECT_NEAR(xFinal.GetColumn2().z, xExpected.z, 1e-4f);
    EXPECT_NEAR(std::fabs(xExpected.x), 1.0f, 1e-4f) << "a quarter turn";
    EXPECT_EQ(m_pxActor->GetMoveSpeed(), 0);

    RunFrame(m_pxActor);
    RunFrame(m_pxActor);
    EXPECT_EQ(SystemOf(m_pxActor).GetCurrentMove(), m_pxTurn) << "no window yet";
    // Last() is the controller of the turn's animation. Tagging it by hand opens the break window
    // without having to play the animation up to it.
    m_xSkin.m_xAnimation.Last().uTags = Talmor_Move::uTAG_BREAK_WINDOW;
    // Two frames are run because the window counts from the frame after its tag is seen.
    RunFrame(m_pxActor);
    RunFrame(m_pxActor);
    EXPECT_EQ(SystemOf(m_pxActor).GetCurrentMove(), nullptr) << "the window ends the turn";
}

// Each row spoils one thing the start needs and leaves the others right, so a refusal can be put
// down to that one thing. A null szReport means that the refusal alone is checked, not a message.
TEST_F(TalmorMovesAITest, TurnRefusals)
{
    ASSERT_NE(m_pxTurn, nullptr);
    struct Case
    {
        const char* szName;
        f32 fAngle;
        u32 uSize;
        bool bWeapon;
        bool bStateData;
        const char* szReport;
    };
    const Case axCases[] = {
        {"NaN angle", std::nanf(""), 64, true, true, "Invalid turn angle for move.\n"},
        {"short record", 0.5f, 63, true, true, "fewer than the 64"},
        {"no weapon", 0.5f, 64, false, true, nullptr},
        {"no state entry", 0.5f, 64, true, false, nullptr},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // Reports are rate limited. Without the reset, a report made earlier could keep this row's
        // message from appearing.
        Talmor_MoveStartData_GetReportLimiter().Reset();
        // Set again in each row, so the row after "no weapon" has its weapon back.
        m_pxActor->m_pxWeapon = x.bWeapon ? m_xWeapon.get() : nullptr;
        // The loop never fills the cells again, so this row has to stay last: a row added after it
        // would lack its state entry as well.
        if (!x.bStateData)
            Talmor_Actor_AnimStateData::ClearWeaponCells(m_ppxCells);
        const Kelto_Matrix_3x3 xBefore = m_pxActor->GetOrientation();
        const std::vector<u8> auc = TurnRecord(x.fAngle, x.uSize);
        const Kelto_Message_MoveStart xRequest = Request(auc);
        // A capture for each row, so that a message from an earlier row cannot satisfy this one.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(SystemOf(m_pxActor).StartMove(m_pxTurn, &xRequest));
        EXPECT_EQ(SystemOf(m_pxActor).GetCurrentMove(), nullptr);
        if (x.szReport)
        {
            EXPECT_TRUE(xAsserts.Has(x.szReport));
        }
        // Compared without a tolerance, because a refused start must not touch the orientation at
        // all.
        EXPECT_EQ(m_pxActor->GetOrientation().GetColumn2().z, xBefore.GetColumn2().z);
    }
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(SystemOf(m_pxActor).StartMove(m_pxTurn, nullptr)) << "no record at all";
}

TEST_F(TalmorMovesAITest, SharedSequencePlaysEveryEntryBeforeARepeatAcrossActors)
{
    // Replaces the random source with one that returns the lower bound, which makes the order of
    // the shared sequence repeatable. It is static state, so the end of the test hands it back
    // with nullptr.
    Kelto_PrimeSearch::SetRandomFunction([](int iMin, int) { return iMin; });
    LoadBlueprints({{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE,
                     {{Talmor_Move_ShotReaction::uBLUEPRINT, Talmor_Move_ShotReaction::uBLUEPRINT, 0,
                       {TestParam::Hash("Anim.01", 0xE01), TestParam::Hash("Anim.02", 0xE02),
                        TestParam::Hash("Anim.03", 0xE03), TestParam::Hash("Anim.05", 0xE05)}}}}});
    talmor_moves_fixture::Actor* pxOther = MakeActor(7502, true);
    for (u32 uAnim : {0xE01u, 0xE02u, 0xE03u})
        m_xSkin.m_xAnimation.m_axAnims[uAnim].fLength = 1.0f;
    Kelto_Move* apxMoves[2] = {SystemOf(m_pxActor).FindMove(Talmor_GetMoveID("Talmor_Move_ShotReaction")),
                               SystemOf(pxOther).FindMove(Talmor_GetMoveID("Talmor_Move_ShotReaction"))};
    ASSERT_NE(apxMoves[0], nullptr);
    ASSERT_NE(apxMoves[1], nullptr);
    Kelto_TestAssertCapture xAsserts;
    std::vector<u32> auPlayed;
    // Even starts go to m_pxActor and odd ones to pxOther, so the first three plays are split two
    // to one between the actors. If each actor kept its own sequence, those three could hold a
    // repeat.
    for (u32 u = 0; u < 6; ++u)
    {
        talmor_moves_fixture::Actor* pxActor = (u % 2) ? pxOther : m_pxActor;
        ASSERT_TRUE(SystemOf(pxActor).StartMove(apxMoves[u % 2], nullptr));
        auPlayed.push_back(static_cast<Talmor_Move*>(apxMoves[u % 2])->GetAnimationMoveData()->GetAnimHash());
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
    // A set drops duplicates, so three plays fill a set of three only if none was repeated. The
    // order within a round is left open.
    EXPECT_EQ(std::set<u32>(auPlayed.begin(), auPlayed.begin() + 3), (std::set<u32>{0xE01, 0xE02, 0xE03}))
        << "the gap before Anim.05 ends the list";
    EXPECT_EQ(std::set<u32>(auPlayed.begin() + 3, auPlayed.end()), (std::set<u32>{0xE01, 0xE02, 0xE03}));

    // Freed, the next use counts the list as it is then.
    LoadBlueprints({{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE,
                     {{Talmor_Move_ShotReaction::uBLUEPRINT, Talmor_Move_ShotReaction::uBLUEPRINT, 0,
                       {TestParam::Hash("Anim.01", 0xE01), TestParam::Hash("Anim.02", 0xE02),
                        TestParam::Hash("Anim.03", 0xE03), TestParam::Hash("Anim.04", 0xE04),
                        TestParam::Hash("Anim.05", 0xE05)}}}}});
    Talmor_Moves_FreeSharedData();
    // The second call finds nothing left to free and must do no harm.
    Talmor_Moves_FreeSharedData();
    std::set<u32> auAfter;
    // Picks straight from the shared sequence without an actor. Five picks give five different
    // animations only if the list was counted again after Anim.04 closed the gap; the old count
    // was three.
    for (u32 u = 0; u < 5; ++u)
        auAfter.insert(Talmor_Moves_PickSharedAnimation(Talmor_Move_ShotReaction::uBLUEPRINT));
    EXPECT_EQ(auAfter, (std::set<u32>{0xE01, 0xE02, 0xE03, 0xE04, 0xE05}));
    Kelto_PrimeSearch::SetRandomFunction(nullptr);
}

// The level's end frees the shared sequence of each of the four reactions that made one.
TEST_F(TalmorMovesAITest, FreeingTheSharedDataFreesTheSequenceOfEachReaction)
{
    const u32 auBlueprints[] = {Talmor_Move_ShotReaction::uBLUEPRINT, Talmor_Move_LookAround::uBLUEPRINT,
                                Talmor_Move_GrenadeReaction::uBLUEPRINT, Talmor_Move_ReturnToPassive::uBLUEPRINT};
    std::vector<TestBlueprint> axSets;
    for (u32 uBlueprint : auBlueprints)
        axSets.push_back({uBlueprint, uBlueprint, 0, {TestParam::Hash("Anim.01", 0xE01), TestParam::Hash("Anim.02", 0xE02)}});
    LoadBlueprints({{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE, axSets}});
    // Clears sequences that earlier use may have left, so that the byte counts below start from
    // none.
    Talmor_Moves_FreeSharedData();
    // Pass uMade creates the sequences of the first uMade blueprints. A reaction missed by the
    // freeing therefore shows up in the first pass that includes it: if 2 passes and 3 fails, the
    // third entry, the grenade reaction, is the one.
    for (u32 uMade = 0; uMade <= 4; ++uMade)
    {
        const std::size_t uBefore = Kelto_MemoryManagement_GetCurrentBytes();
        for (u32 u = 0; u < uMade; ++u)
            EXPECT_NE(Talmor_Moves_PickSharedAnimation(auBlueprints[u]), 0u) << u;
        // Compares two truth values: with none made the byte count must not have grown, and with
        // one or more made it must have.
        EXPECT_EQ(Kelto_MemoryManagement_GetCurrentBytes() > uBefore, uMade > 0) << uMade;
        Talmor_Moves_FreeSharedData();
        EXPECT_EQ(Kelto_MemoryManagement_GetCurrentBytes(), uBefore) << uMade << " made";
        Talmor_Moves_FreeSharedData();
        EXPECT_EQ(Kelto_MemoryManagement_GetCurrentBytes(), uBefore) << "a second call frees nothing";
    }
}

TEST_F(TalmorMovesAITest, PointForwardDrawsFromTheWholeListAndEmptyReactionsFail)
{
    LoadBlueprints({{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE,
                     {{Talmor_Move_PointForward::uBLUEPRINT, Talmor_Move_PointForward::uBLUEPRINT, 0,
                       {TestParam::Hash("Anim.01", 0xF01), TestParam::Hash("Anim.02", 0xF02),
                        TestParam::Hash("Anim.03", 0xF03)}},
                      {Talmor_Move_ShotReaction::uBLUEPRINT, Talmor_Move_ShotReaction::uBLUEPRINT, 0, {}}}}});
    // A fixed seed gives the same draws on each run. With 40 even draws from three entries, the
    // chance of missing one would be below one in a million in any case.
    Kelto_Random::GetGenerator().Seed(1234);
    Kelto_Move* pxPoint = SystemOf(m_pxActor).FindMove(Talmor_GetMoveID("Talmor_Move_PointForward"));
    ASSERT_NE(pxPoint, nullptr);
    Kelto_TestAssertCapture xAsserts;
    std::set<u32> auSeen;
    for (u32 u = 0; u < 40; ++u)
    {
        ASSERT_TRUE(SystemOf(m_pxActor).StartMove(pxPoint, nullptr));
        auSeen.insert(static_cast<Talmor_Move*>(pxPoint)->GetAnimationMoveData()->GetAnimHash());
        SystemOf(m_pxActor).StopCurrentMove(true, true);
    }
    EXPECT_EQ(auSeen, (std::set<u32>{0xF01, 0xF02, 0xF03}));

    // The shot reaction has a blueprint with an empty list, while the other two have no blueprint
    // loaded. Both situations must make the start fail.
    for (const char* szMove : {"Talmor_Move_ShotReaction", "Talmor_Move_LookAround", "Talmor_Move_ReturnToPassive"})
    {
        SCOPED_TRACE(szMove);
        EXPECT_FALSE(SystemOf(m_pxActor).StartMove(SystemOf(m_pxActor).FindMove(Talmor_GetMoveID(szMove)), nullptr))
            << "an empty list or no blueprint";
    }
}

TEST_F(TalmorMovesAITest, GrenadeDodgesAwayFromTheThreatOrAtRandom)
{
    using Grenade = Talmor_Move_GrenadeReaction;
    struct Case
    {
        Kelto_Vector_3 d;
        u32 uKey;
    };
    // The body's first axis is +x, its forward +z.
    const Case axCases[] = {{Kelto_Vector_3(-1.0f, 0.0f, -1.0f), Grenade::uKEY_BEHIND_NEGATIVE},
                            {Kelto_Vector_3(1.0f, 0.0f, -1.0f), Grenade::uKEY_BEHIND_POSITIVE},
                            {Kelto_Vector_3(-1.0f, 0.0f, 1.0f), Grenade::uKEY_FRONT_NEGATIVE},
                            {Kelto_Vector_3(1.0f, 0.5f, 1.0f), Grenade::uKEY_FRONT_POSITIVE}};
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetColumns(Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    // The sign of the vector along the body's first axis gives positive or negative, and its sign
    // along the forward gives front or behind. (-1, 0, -1) is therefore behind and negative, and
    // the 0.5 of height in the last row changes nothing.
    for (const Case& x : axCases)
        EXPECT_EQ(Grenade::GetDirectionalKey(xIdentity, x.d), x.uKey) << x.d.x << " " << x.d.z;

    LoadBlueprints({{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE,
                     {{Grenade::uBLUEPRINT, Grenade::uBLUEPRINT, 0,
                       {TestParam::Hash("Anim.01", 0xA01), TestParam{Grenade::uKEY_BEHIND_POSITIVE, 0, 3, 0xA10, ""}}}}}});
    // The set just loaded has one numbered animation for the random dodge and one directional key,
    // behind and positive, so the two starts below can be told apart by hash: 0xA01 or 0xA10.
    Grenade* pxGrenade = dynamic_cast<Grenade*>(SystemOf(m_pxActor).FindMove(Talmor_GetMoveID("Talmor_Move_GrenadeReaction")));
    ASSERT_NE(pxGrenade, nullptr);
    Kelto_TestAssertCapture xAsserts;

    // No direction: the random dodge runs on until replaced.
    const std::vector<u8> aucZero = Record(pxGrenade->GetHash(), Talmor_MoveStartData(), Grenade::uSIZE, {0.0f, 0.0f, 0.0f});
    const Kelto_Message_MoveStart xZero = Request(aucZero);
    ASSERT_TRUE(SystemOf(m_pxActor).StartMove(pxGrenade, &xZero));
    EXPECT_EQ(pxGrenade->GetAnimationMoveData()->GetAnimHash(), 0xA01u);
    EXPECT_TRUE(pxGrenade->HasFlags(KELTO_MOVEFLAG_LOOPING));
    EXPECT_EQ(pxGrenade->GetAnimationMoveData()->GetAnimStateReference().m_uMoveSpeed, 0u);
    EXPECT_FALSE(pxGrenade->GetGameFlags() & TALMOR_MOVEFLAG_ALLOW_WEAPON);
    EXPECT_TRUE(pxGrenade->GetGameFlags() & TALMOR_MOVEFLAG_ALLOW_STANCE_CHANGE);
    SystemOf(m_pxActor).StopCurrentMove(true, true);

    const std::vector<u8> aucThreat = Record(pxGrenade->GetHash(), Talmor_MoveStartData(), Grenade::uSIZE, {1.0f, 0.0f, -1.0f});
    const Kelto_Message_MoveStart xThreat = Request(aucThreat);
    // (1, 0, -1) selects the behind-positive key. Unlike the random dodge, this one does not loop
    // and plays at move speed 2.
    ASSERT_TRUE(SystemOf(m_pxActor).StartMove(pxGrenade, &xThreat));
    EXPECT_EQ(pxGrenade->GetAnimationMoveData()->GetAnimHash(), 0xA10u);
    EXPECT_FALSE(pxGrenade->HasFlags(KELTO_MOVEFLAG_LOOPING));
    EXPECT_EQ(pxGrenade->GetAnimationMoveData()->GetAnimStateReference().m_uMoveSpeed, 2u);
    Kelto_Vector_3 xDirection;
    u32 uCategory = 0;
    EXPECT_TRUE(pxGrenade->GetMovementDirection(xDirection, uCategory));
    // The vector comes back as the record gave it, not scaled to unit length, which would make it
    // about 0.707.
    EXPECT_EQ(xDirection.x, 1.0f);
    EXPECT_EQ(xDirection.z, -1.0f);
    EXPECT_EQ(uCategory, 2u);

    // Only another grenade reaction interrupts it.
    Kelto_Message_MoveStart xOther;
    // The hash alone is enough to ask the question; the message needs no record. A null request
    // may interrupt too.
    xOther.SetMoveHash(Talmor_GetMoveID("Talmor_Move_AITurn"));
    EXPECT_FALSE(pxGrenade->CanBeInterruptedBy(&xOther));
    xOther.SetMoveHash(pxGrenade->GetHash());
    EXPECT_TRUE(pxGrenade->CanBeInterruptedBy(&xOther));
    EXPECT_TRUE(pxGrenade->CanBeInterruptedBy(nullptr));
    SystemOf(m_pxActor).StopCurrentMove(true, true);

    // A record shorter than 72 bytes is none: a directed dodge with no direction finds no key.
    Talmor_MoveStartData_GetReportLimiter().Reset();
    // 68 bytes hold two of the vector's three floats, 4 bytes short of 72.
    const std::vector<u8> aucShort = Record(pxGrenade->GetHash(), Talmor_MoveStartData(), 68, {1.0f, 0.0f});
    const Kelto_Message_MoveStart xShort = Request(aucShort);
    EXPECT_FALSE(SystemOf(m_pxActor).StartMove(pxGrenade, &xShort));
    EXPECT_TRUE(xAsserts.Has("fewer than the 72"));
}
} // namespace
