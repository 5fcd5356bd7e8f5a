/*
 * Checks how a vision sense scores targets, records them, promotes them to Current and forgets
 * them, with the line of sight scripted. The fixture writes cone and scoring parameters into a
 * blueprint, builds a knowledge system for the owner and routes line-of-sight queries to one
 * shared script object. Tests then place actors, run updates and inspect the records, or score
 * target data they have adjusted by hand. Messages, streaming and debug drawing are checked on the
 * same kind of records.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_actor.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/project/talmor/vesk/knowledge/talmor_knowledge_test_support.h"

namespace
{
using talmor_knowledge_test::KnowledgeWorldFixture;
typedef talmor_knowledge_test::Param VisionParam;
typedef Talmor_Sense_Vision_Actor SVA;
typedef Talmor_VisionTargetData VTD;
typedef Vesk_Knowledge VKR;

// The scripted line of sight: blocked or clear, and whether each query ran with the AI flag.
struct VisionLineOfSight
{
    // Query is installed as a plain function and has no object of its own, so its switches and
    // counters live in this one shared instance. SetUp assigns a fresh one over it so that no test
    // inherits another's settings.
    static VisionLineOfSight& Get()
    {
        static VisionLineOfSight s_x;
        return s_x;
    }
    static const Kelto_LOS_Result* Query(const Kelto_LOS_InputData& xInput)
    {
        VisionLineOfSight& r = Get();
        ++r.uQueries;
        // Sticky: a single query made without the AI flag turns it false for the rest of the test.
        // It starts true, so it proves something only when queries have run.
        r.bFlagSeen = r.bFlagSeen && Talmor_LOS::IsAIQuery();
        // A blocked query reports its hit halfway, for example 5 m for a 10 m range. The caller
        // gets a pointer to the shared result, which the next query overwrites.
        r.xResult.Initialise(xInput.m_fInitialMaximumRange);
        r.xResult.m_bHitWorld = r.bBlocked;
        if (r.bBlocked)
            r.xResult.m_fDistanceToIntersection = xInput.m_fInitialMaximumRange * 0.5f;
        return r.bAnswerNull ? nullptr : &r.xResult;
    }
    bool bBlocked = false;
    bool bAnswerNull = false;
    bool bFlagSeen = true;
    u32 uQueries = 0;
    Kelto_LOS_Result xResult;
};

class VisionActorTest : public KnowledgeWorldFixture
{
protected:
    // Visibility score a target needs before it gets a record. For a live target straight ahead
    // the cone in SetUp gives 100 less the distance in metres, so this is reached at 50 m and
    // missed at 51 m.
    static constexpr f32 fT = 50.0f;
    static constexpr u32 uVISION_BP = 0xB10;

    void SetUp() override
    {
        KnowledgeWorldFixture::SetUp();
        VisionLineOfSight::Get() = VisionLineOfSight();
        SVA::SetLineOfSightQuery(&VisionLineOfSight::Query);
        // One cone of 100 m and 90 degrees scoring 100 at the eye; standing targets count whole.
        std::vector<VisionParam> axVision = Cone(0, 100.0f, 90.0f, 45.0f, 45.0f, 100.0f);
        axVision.push_back(VisionParam::FloatKey(0xCA199AC0, fT));
        axVision.push_back(VisionParam::FloatKey(0x2666301A, 20.0f));
        axVision.push_back(VisionParam::FloatKey(0xAAAE3428, 1.0f));
        axVision.push_back(VisionParam::FloatKey(0xCDB64B8F, 0.0f));
        axVision.push_back(VisionParam::FloatKey(0x1003D031, 10.0f));
        AddAI(uVISION_BP, axVision);
        SetOwnerBlueprint({VisionParam::HashKey(uVISION_KEY, uVISION_BP)});
        m_pxSystem = new Talmor_Knowledge_System_Actor(m_pxBrain);
        m_pxSystem->CreateSenses();
        m_pxSystem->GetSettings().Update();
        m_pxVision = m_pxSystem->GetActorVisionSense();
    }
    void TearDown() override
    {
        // The query hook is static on the sense class, so it is cleared here or it would stay in
        // place for later tests.
        SVA::SetLineOfSightQuery(nullptr);
        m_pxSystem->DestroySenses();
        delete m_pxSystem;
        KnowledgeWorldFixture::TearDown();
    }
    // An enemy straight ahead at the distance from the owner's eyes (both without eye markers).
    Talmor_ServerEntity_Actor* Foe(u32 uGuid, f32 fDistance, u32 uAllegiance = 2)
    {
        // At -0.2 in y the target is level with the owner's eyes, so the distance measured is
        // exactly fDistance and the expected scores come out as whole numbers.
        return AddActor(uGuid, uAllegiance, Kelto_Vector_3(0.0f, -0.2f, fDistance));
    }
    // CalculateVisibility takes only the target data, so the owner's facing is stored in the sense
    // first. The actor has to exist, since the lookup is dereferenced.
    VTD Target(u32 uGuid)
    {
        Kelto_Vector_3 xEye, xFacing;
        m_pxSystem->GetEyePositionAndDirection(xEye, xFacing);
        m_pxVision->SetFacing(xFacing);
        return m_pxVision->BuildTargetData(*Talmor_ServerEntity_Actor::FindByGUID(uGuid), xEye);
    }
    Talmor_Knowledge_System_Actor* m_pxSystem = nullptr;
    SVA* m_pxVision = nullptr;
};

TEST_F(VisionActorTest, TheScoreFollowsConesStanceLightAndDeath)
{
    Foe(6601, 50.0f);
    VTD x = Target(6601);
    EXPECT_FLOAT_EQ(x.m_fDistance, 50.0f);
    EXPECT_FLOAT_EQ(m_pxVision->CalculateVisibility(x), 50.0f) << "half the range scores half";
    x.m_uFlags |= VTD::VISION_TARGET_INVISIBLE;
    EXPECT_EQ(m_pxVision->CalculateVisibility(x), 0.0f) << "the invisible cheat";
    // Built anew because the flag set above stays in the data. Dead targets have a hard limit:
    // 20.5 m gives -1, distinct from the 0 of an unseen one, while 20 m still scores 100 - 20 =
    // 80.
    x = Target(6601);
    x.m_uFlags |= VTD::VISION_TARGET_DEAD;
    x.m_fDistance = 20.5f;
    EXPECT_EQ(m_pxVision->CalculateVisibility(x), -1.0f) << "a dead target beyond 20 m";
    x.m_fDistance = 20.0f;
    EXPECT_FLOAT_EQ(m_pxVision->CalculateVisibility(x), 80.0f);
    // Behind the owner scores nothing.
    x = Target(6601);
    x.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
    EXPECT_EQ(m_pxVision->CalculateVisibility(x), 0.0f);

    // A player loses to the light and is clamped; a soldier is not clamped.
    struct Case
    {
        // At 50 m the cone gives 50, and the expected score starts as 50 x fStanding. A player
        // then loses (1 - t) x fPenalty, where t is 1 in full light and 0 at or below fMin, and
        // the result is kept from going below 0: 50 - 10 = 40 in the dark, while 50 - 80 = -30
        // gives 0.
        f32 fMin, fMax, fLight, fPenalty;
        bool bPlayer;
        f32 fScore;
        f32 fStanding = 1.0f;
    };
    const Case axCases[] = {
        {0.1f, 2.0f, 3.0f, 10.0f, true, 50.0f},     // full light: no penalty
        {0.1f, 2.0f, 0.0f, 10.0f, true, 40.0f},     // dark: the whole penalty
        {0.1f, 2.0f, 0.0f, 80.0f, true, 0.0f},      // clamped at 0
        {2.0f, 2.0f, 2.0f, 10.0f, true, 40.0f},     // min = max: divisor 1, t = 0
        {2.0f, 1.0f, 1.5f, 10.0f, true, 40.0f},     // min > max: t = 0 below min
        {0.1f, 2.0f, 0.0f, 80.0f, false, 50.0f},    // not a player: no light penalty
        {0.1f, 2.0f, 3.0f, 0.0f, false, -50.0f, -1.0f}, // not a player: not clamped
        {0.1f, 2.0f, 3.0f, 0.0f, true, 0.0f, -1.0f},    // a player: clamped at 0
    };
    for (const Case& c : axCases)
    {
        m_pxSystem->DestroySenses();
        std::vector<VisionParam> axVision = Cone(0, 100.0f, 90.0f, 45.0f, 45.0f, 100.0f);
        axVision.push_back(VisionParam::FloatKey(0xAAAE3428, c.fStanding));
        axVision.push_back(VisionParam::FloatKey(0x1C9EFC19, c.fMin));
        axVision.push_back(VisionParam::FloatKey(0x0057D147, c.fMax));
        axVision.push_back(VisionParam::FloatKey(0x20959C6F, 1.0f));
        axVision.push_back(VisionParam::FloatKey(0xCDB64B8F, c.fPenalty));
        static u32 s_uNext = 0x2000;
        AddAI(++s_uNext, axVision);
        SetOwnerBlueprint({VisionParam::HashKey(uVISION_KEY, s_uNext)});
        delete m_pxSystem;
        m_pxSystem = new Talmor_Knowledge_System_Actor(m_pxBrain);
        m_pxSystem->CreateSenses();
        m_pxSystem->GetSettings().Update();
        m_pxVision = m_pxSystem->GetActorVisionSense();
        VTD xPlayer = Target(6601);
        xPlayer.m_fLightLevel = c.fLight;
        if (c.bPlayer)
            xPlayer.m_uFlags |= VTD::VISION_TARGET_PLAYER;
        Kelto_TestAssertCapture xQuiet;
        EXPECT_FLOAT_EQ(m_pxVision->CalculateVisibility(xPlayer), c.fScore) << c.fMin << " " << c.fMax << " " << c.fLight;
    }
}

TEST_F(VisionActorTest, ASightingIsNoticedOverUpdatesByTheThresholdMinusThePreviousScore)
{
    struct Case
    {
        f32 fDistance;
        // 0 marks a target that gets a record but stays Unknown through all six updates; 99 marks
        // one that gets no record.
        u32 uUpdatesToNotice; // 0: never seen
    };
    // Scores 50 (exactly the threshold), 60 and 90; 49 is not visible.
    const Case axCases[] = {{50.0f, 0}, {40.0f, 3}, {10.0f, 2}, {51.0f, 99}};
    u32 uGuid = 6610;
    for (const Case& c : axCases)
    {
        m_pxVision->ClearAll();
        Foe(++uGuid, c.fDistance);
        u32 uUpdates = 0;
        for (; uUpdates < 6; ++uUpdates)
        {
            // The first update makes the record with a timer of 20. Each later one adds the
            // threshold minus the previous score, and the target is noticed once the timer is down
            // to 0. At 40 m the score is 60, so the timer runs 20, 10, 0 and the third update
            // notices; at 10 m it runs 20, -20 and the second does.
            m_pxVision->Update(0.3f);
            const VKR* px = m_pxVision->FindSeen(uGuid);
            if (c.uUpdatesToNotice == 99)
            {
                EXPECT_EQ(px, nullptr) << "49 is below the threshold";
                continue;
            }
            ASSERT_NE(px, nullptr) << c.fDistance << " update " << uUpdates;
            if (px->m_eState == VKR::STATE_CURRENT)
                break;
            EXPECT_EQ(px->m_eState, VKR::STATE_UNKNOWN);
        }
        if (c.uUpdatesToNotice == 0)
        {
            // At exactly the threshold the timer never falls: 20 + 0 each update.
            EXPECT_EQ(uUpdates, 6u);
            EXPECT_EQ(m_pxVision->FindSeen(uGuid)->m_fNoticeTimer, 20.0f);
        }
        else if (c.uUpdatesToNotice != 99)
        {
            EXPECT_EQ(uUpdates + 1, c.uUpdatesToNotice) << c.fDistance;
        }
        // Out of view for the next case.
        Talmor_ServerEntity_Actor::FindByGUID(uGuid)->SetPosition(Kelto_Vector_3(0.0f, -0.2f, -50.0f));
    }
}

TEST_F(VisionActorTest, AHiddenTargetIsHeldBelowTheThresholdAndNeverNoticed)
{
    Foe(6620, 10.0f);
    m_pxVision->Update(0.3f);
    ASSERT_NE(m_pxVision->FindSeen(6620), nullptr);
    VisionLineOfSight::Get().bBlocked = true;
    // Held at T - 5 the timer (20 - 40 after the first score of 90) climbs by 5 each update until it
    // passes the limit of 20 and the sighting is dropped, never noticed.
    u32 uHeld = 0;
    for (; uHeld < 20; ++uHeld)
    {
        // The first hidden update still counts the earlier clear score: 20 + 50 - 90 = -20. The
        // timer is then below 0, yet the target stays Unknown because its score is held at 45,
        // under the threshold. From there each update adds 50 - 45 = 5.
        m_pxVision->Update(0.3f);
        const VKR* px = m_pxVision->FindSeen(6620);
        if (!px)
            break;
        EXPECT_EQ(px->m_eState, VKR::STATE_UNKNOWN);
        EXPECT_EQ(px->m_fScore, fT - 5.0f);
    }
    EXPECT_EQ(uHeld, 9u) << "-20, -15, ... 20 held; 25 passes the limit";
    // A blocked first sighting makes no record at all.
    VisionLineOfSight::Get().bBlocked = true;
    m_pxVision->Update(0.3f);
    EXPECT_EQ(m_pxVision->FindSeen(6620), nullptr);
    EXPECT_TRUE(VisionLineOfSight::Get().bFlagSeen) << "every query ran with the AI flag set";
    EXPECT_FALSE(Talmor_LOS::IsAIQuery()) << "and it is clear after";
    // The script still counts the call and checks the flag before it returns null, so this covers
    // clearing the flag when no result comes back.
    VisionLineOfSight::Get().bAnswerNull = true;
    m_pxVision->Update(0.3f);
    EXPECT_FALSE(Talmor_LOS::IsAIQuery()) << "also after a query that answers at once";
}

TEST_F(VisionActorTest, DeadBodiesAllyCurrentAtOnceFoeForgottenInEveryState)
{
    Talmor_ServerEntity_Actor* pxMate = Foe(6630, 10.0f, 1);
    Talmor_ServerEntity_Actor* pxFoe = Foe(6631, 10.0f, 2);
    pxFoe->SetPosition(Kelto_Vector_3(1.0f, -0.2f, 10.0f));
    m_pxVision->Update(0.3f);
    EXPECT_EQ(m_pxVision->FindSeen(6630), nullptr) << "a live ally is not looked at";
    ASSERT_NE(m_pxVision->FindSeen(6631), nullptr);
    // A dead ally skips the notice timer: one update makes its record and sets it Current, where a
    // live foe at this distance takes two.
    pxMate->SetHealth(0.0f);
    m_pxVision->Update(0.3f);
    const VKR* pxBody = m_pxVision->FindSeen(6630);
    ASSERT_NE(pxBody, nullptr);
    EXPECT_EQ(pxBody->m_eState, VKR::STATE_CURRENT);
    EXPECT_EQ(pxBody->m_uSenseSubType, VKR::VISION_DEAD);
    // A dead foe is dropped from Unknown, Current and Historical alike.
    for (u32 uState : {VKR::STATE_UNKNOWN, VKR::STATE_CURRENT, VKR::STATE_HISTORICAL})
    {
        // Health is restored first so that this update brings the foe's record back after the
        // previous round dropped it. The state is then written straight into the record, so the
        // same death is met in each state.
        pxFoe->SetHealth(100.0f);
        m_pxVision->Update(0.3f);
        VKR* px = m_pxVision->FindSeen(6631);
        ASSERT_NE(px, nullptr);
        px->m_eState = uState;
        pxFoe->SetHealth(0.0f);
        m_pxVision->Update(0.3f);
        EXPECT_EQ(m_pxVision->FindSeen(6631), nullptr) << uState;
    }
}

TEST_F(VisionActorTest, TheCurrentThreatNearbyStaysVisibleAndTheFrameRefreshMakesNoQuery)
{
    Foe(6640, 10.0f);
    m_pxVision->Update(0.3f);
    m_pxVision->Update(0.3f);
    VKR* px = m_pxVision->FindSeen(6640);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(px->m_eState, VKR::STATE_CURRENT);
    // The per-frame refresh follows the target without a line-of-sight query.
    const u32 uQueries = VisionLineOfSight::Get().uQueries;
    Talmor_ServerEntity_Actor::FindByGUID(6640)->SetPosition(Kelto_Vector_3(0.0f, -0.2f, 12.0f));
    m_pxVision->UpdateCurrentKnowledge(0.016f);
    EXPECT_EQ(VisionLineOfSight::Get().uQueries, uQueries);
    EXPECT_FLOAT_EQ(px->m_fDistance, 12.0f);
    EXPECT_FLOAT_EQ(px->m_fScore, 88.0f);

    // Inside the full-visibility range (2 m) the aggressive soldier's threat scores at least T.
    VTD x = Target(6640);
    x.m_fDistance = 1.5f;
    x.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
    EXPECT_EQ(m_pxVision->CalculateVisibility(x), 0.0f);
    Talmor_ServerEntity_Actor::FindByGUID(6640)->SetPosition(Kelto_Vector_3(0.0f, -0.2f, -1.5f));
    m_pxBrain->SetAlertState(Vesk_Project_Brain::ALERT_AGGRESSIVE);
    m_pxSystem->SelectCurrentThreat(0.0f);
    ASSERT_EQ(m_pxSystem->GetCurrentThreat(), px);
    // The record was last refreshed at 12 m, so its distance is set by hand to fall inside the 2 m
    // range before the update looks at it.
    px->m_fDistance = 1.5f;
    m_pxVision->Update(0.3f);
    EXPECT_EQ(px->m_eState, VKR::STATE_CURRENT) << "behind the soldier yet kept Current";
    EXPECT_EQ(px->m_fScore, fT);
    // Without the aggressive state the floor no longer applies, the score behind the owner falls
    // back to 0 and one update turns the record Historical.
    m_pxBrain->SetAlertState(Vesk_Project_Brain::ALERT_PASSIVE);
    m_pxVision->Update(0.3f);
    EXPECT_EQ(px->m_eState, VKR::STATE_HISTORICAL) << "not the aggressive soldier's threat any more";
}

TEST_F(VisionActorTest, TheFrameRefreshRewritesEveryCurrentRecordInTheListsOrderAndNoOther)
{
    // Foes at several distances; one is then made Historical and one dies before the refresh.
    struct Row
    {
        u32 uGuid;
        f32 fMovedTo;
        u32 uStateBefore;
        bool bDies;
    };
    const Row axRows[] = {
        {6700, 14.0f, VKR::STATE_CURRENT, false},    {6701, 21.0f, VKR::STATE_CURRENT, false},
        {6702, 30.0f, VKR::STATE_HISTORICAL, false}, {6703, 17.0f, VKR::STATE_CURRENT, true},
        {6704, 45.0f, VKR::STATE_CURRENT, false},
    };
    for (const Row& x : axRows)
        Foe(x.uGuid, x.fMovedTo - 2.0f)->SetPosition(Kelto_Vector_3(0.1f * static_cast<f32>(x.uGuid - 6700), -0.2f, x.fMovedTo - 2.0f));
    // The farther a foe, the more updates it takes to be noticed.
    const auto AllCurrent = [&] {
        for (const Row& x : axRows)
            if (!m_pxVision->FindSeen(x.uGuid) || m_pxVision->FindSeen(x.uGuid)->m_eState != VKR::STATE_CURRENT)
                return false;
        return true;
    };
    // The farthest foe starts at 43 m with a score of about 57, so its timer runs 20, 13, 6, -1
    // and it is Current after four updates. The bound of 20 ends the loop if a foe never gets
    // there, and the asserts below then fail.
    for (u32 u = 0; u < 20 && !AllCurrent(); ++u)
        m_pxVision->Update(0.3f);
    std::vector<f32> afDistanceBefore;
    for (const Row& x : axRows)
    {
        VKR* px = m_pxVision->FindSeen(x.uGuid);
        ASSERT_NE(px, nullptr) << x.uGuid;
        ASSERT_EQ(px->m_eState, VKR::STATE_CURRENT) << x.uGuid;
        afDistanceBefore.push_back(px->m_fDistance);
        px->m_eState = x.uStateBefore;
        // 3.0 is a marker: a refresh of a live Current record resets it to 0, so finding 3.0
        // afterwards shows that the reset did not happen.
        px->m_fTimeSincePerceived = 3.0f;
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(x.uGuid);
        pxActor->SetPosition(Kelto_Vector_3(0.0f, -0.2f, x.fMovedTo));
        if (x.bDies)
            pxActor->SetHealth(0.0f);
    }
    // The walk without a copy visits what the copy lists, in the same order.
    std::vector<Vesk_Knowledge*> apxWalked;
    m_pxVision->ForEachSeen([&](Vesk_Knowledge* px) { apxWalked.push_back(px); });
    EXPECT_EQ(apxWalked, m_pxVision->GetSeenRecords());
    EXPECT_EQ(apxWalked.size(), std::size(axRows));

    m_pxVision->UpdateCurrentKnowledge(0.016f);
    for (size_t i = 0; i < std::size(axRows); ++i)
    {
        const Row& x = axRows[i];
        const VKR* px = m_pxVision->FindSeen(x.uGuid);
        ASSERT_NE(px, nullptr) << x.uGuid;
        if (x.uStateBefore != VKR::STATE_CURRENT)
        {
            EXPECT_EQ(px->m_fDistance, afDistanceBefore[i]) << x.uGuid << " is not refreshed";
            EXPECT_EQ(px->m_fTimeSincePerceived, 3.0f) << x.uGuid;
        }
        else if (x.bDies)
        {
            // Death is written into the record with a score of 0, but the refresh neither resets
            // the perceived time nor removes the record; for a foe the removal comes with Update.
            EXPECT_EQ(px->m_uSenseSubType, VKR::VISION_DEAD) << x.uGuid;
            EXPECT_EQ(px->m_fScore, 0.0f) << x.uGuid;
            EXPECT_EQ(px->m_fTimeSincePerceived, 3.0f) << x.uGuid;
        }
        else
        {
            EXPECT_FLOAT_EQ(px->m_fDistance, x.fMovedTo) << x.uGuid;
            EXPECT_FLOAT_EQ(px->m_fScore, 100.0f - x.fMovedTo) << x.uGuid;
            EXPECT_EQ(px->m_fTimeSincePerceived, 0.0f) << x.uGuid;
        }
    }
}

TEST_F(VisionActorTest, AFirstSightingOfAPlayerSendsOneRewardEvent)
{
    std::vector<kelto_network_test::SeenMessage> axSeen;
    // The message callback is a lambda without captures, so it reaches the local list through this
    // static pointer.
    static std::vector<kelto_network_test::SeenMessage>* s_paxSeen = nullptr;
    s_paxSeen = &axSeen;
    kelto_network_test::TestServerEntity* pxPlayerInfo = new kelto_network_test::TestServerEntity(0x8100, 7001);
    pxPlayerInfo->m_pfnOnMessage = [](kelto_network_test::TestServerEntity*, Kelto_Message* pxMessage) {
        s_paxSeen->push_back(kelto_network_test::See(pxMessage));
    };
    Talmor_ServerEntity_Actor* pxPlayer = Foe(6650, 10.0f);
    pxPlayer->BecomePlayer(7001);
    ASSERT_TRUE(pxPlayer->IsPlayer());
    for (u32 u = 0; u < 4; ++u)
        m_pxVision->Update(0.3f);
    ASSERT_EQ(axSeen.size(), 1u) << "once, on the first sighting";
    EXPECT_EQ(axSeen[0].usID, 140u);
    EXPECT_EQ(axSeen[0].uTo, 7001u) << "the seen player's own player GUID";
    EXPECT_EQ(axSeen[0].uFrom, uOWNER);
    EXPECT_TRUE(axSeen[0].bGuaranteed);
    ASSERT_EQ(axSeen[0].auWords.size(), 2u);
    EXPECT_EQ(axSeen[0].auWords[0], 0x88DE0FD1u);
    // Out of view and back while the record lives: no second event.
    pxPlayer->SetPosition(Kelto_Vector_3(0.0f, -0.2f, -10.0f));
    m_pxVision->Update(0.3f);
    pxPlayer->SetPosition(Kelto_Vector_3(0.0f, -0.2f, 10.0f));
    m_pxVision->Update(0.3f);
    EXPECT_EQ(axSeen.size(), 1u);
    s_paxSeen = nullptr;
}

TEST_F(VisionActorTest, TheDebugRenderDrawsTheFacingAndGivesEachSeenPlayerAScoreTextColouredByState)
{
    Kelto_Primitive_Render::Initialise();
    Kelto_Primitive_Render::SetActive(true);
    Talmor_ServerEntity_Actor* pxPlayer = Foe(6660, 10.0f);
    pxPlayer->BecomePlayer(7002);
    Foe(6661, 12.0f);
    m_pxVision->Update(0.3f);
    ASSERT_EQ(m_pxVision->GetNumSeen(), 2u);
    Vesk_Knowledge* pxRecord = m_pxVision->FindSeen(6660);
    ASSERT_NE(pxRecord, nullptr);
    struct Case
    {
        // The colour follows state and notice timer together: a Historical record whose timer is
        // running is drawn like an Unknown one, and takes its own colour when the timer is fNEVER.
        u32 eState;
        f32 fNoticeTimer;
        u32 uColour;
    };
    const Case axCases[] = {
        {VKR::STATE_CURRENT, VKR::fNEVER, 0xFFFF0000u},
        {VKR::STATE_UNKNOWN, 1.0f, 0xFFFFFF00u},
        {VKR::STATE_HISTORICAL, 1.0f, 0xFFFFFF00u},
        {VKR::STATE_HISTORICAL, VKR::fNEVER, 0xFF00FF00u},
        {VKR::STATE_DONT_CARE, VKR::fNEVER, 0xFFFFFFFFu},
    };
    // The text shows the score rounded by adding 0.5 and cutting off: 41.6 gives 42. It rises by
    // 10 per case, so a text left over from the case before would fail the comparison.
    f32 fScore = 41.6f;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uColour);
        pxRecord->m_eState = c.eState;
        pxRecord->m_fNoticeTimer = c.fNoticeTimer;
        pxRecord->m_fScore = fScore;
        // The growth of the frame list must equal one line command, the facing; the score text is
        // kept by the brain and adds nothing here.
        const u32 uUsedBefore = Kelto_Primitive_Render::GetFrameListUsed();
        m_pxVision->DebugRender();
        EXPECT_EQ(Kelto_Primitive_Render::GetFrameListUsed() - uUsedBefore,
                  Kelto_Primitive_Render::GetCommandSize(Kelto_Primitive_Render::KELTO_DO_LINE));
        // One text for the player, replaced as its score moves; none for the other actor.
        ASSERT_EQ(m_pxBrain->GetNumDebugTexts(), 1u);
        EXPECT_EQ(std::string(m_pxBrain->GetDebugText(0).m_sText.GetString()),
                  "Vis: " + std::to_string(static_cast<int>(fScore + 0.5f)) + "\n");
        EXPECT_EQ(m_pxBrain->GetDebugText(0).m_uColour, c.uColour);
        fScore += 10.0f;
    }
    Kelto_Primitive_Render::Shutdown();
}

TEST_F(VisionActorTest, RecordsAreForgottenByAgeOnlyInASquadThatLetsThemExpireAndAtOnceWhenTheirEntityIsGone)
{
    Talmor_ServerEntity_Actor* pxFoe = Foe(6660, 10.0f);
    m_pxVision->Update(0.3f);
    m_pxVision->Update(0.3f);
    ASSERT_EQ(m_pxVision->FindSeen(6660)->m_eState, VKR::STATE_CURRENT);
    pxFoe->SetPosition(Kelto_Vector_3(0.0f, -0.2f, -10.0f));
    // No squad: never forgotten by age, whatever the memory time (10 s).
    EXPECT_FALSE(m_pxSystem->CanForgetKnowledge());
    // 60 updates of 0.3 s make 18 s, well past the 10 s memory time, so age alone would have
    // removed the record by now.
    for (u32 u = 0; u < 60; ++u)
        m_pxVision->Update(0.3f);
    ASSERT_NE(m_pxVision->FindSeen(6660), nullptr);
    EXPECT_GT(m_pxVision->FindSeen(6660)->m_fTimeSinceUpdate, 10.0f);
    // In a squad whose targets expire the next update forgets it.
    Talmor_ServerEntity_Squad* pxSquad = static_cast<Talmor_ServerEntity_Squad*>(Talmor_ServerEntity_Squad_Infantry::Create(6690));
    ASSERT_NE(pxSquad, nullptr);
    pxSquad->AddMember(uOWNER);
    ASSERT_TRUE(m_pxSystem->CanForgetKnowledge());
    m_pxVision->Update(0.3f);
    EXPECT_EQ(m_pxVision->FindSeen(6660), nullptr);

    // A record of an entity that no longer exists is dropped at the next update.
    Vesk_Knowledge xTold;
    xTold.m_uGUID = 6661;
    xTold.m_eSenseType = 0;
    xTold.m_uSenseSubType = 1;
    m_pxVision->AddExternalKnowledge(xTold);
    ASSERT_NE(m_pxVision->FindSeen(6661), nullptr);
    m_pxVision->Update(0.3f);
    EXPECT_EQ(m_pxVision->FindSeen(6661), nullptr);
    pxSquad->RemoveMember(uOWNER);
}

TEST_F(VisionActorTest, KnowledgeMessagesNeedTheirWholePayload)
{
    Foe(6670, 30.0f);
    struct Case
    {
        // The rows run in order on one sense and build on each other: a full 0x8009 message of 16
        // bytes makes the record, an 0x800A one of 11 bytes leaves it alone, and one of 12 bytes
        // removes it. A full-length 0x8009 naming sense 1 is refused.
        u16 usID;
        u32 uBytes;
        u32 uSense;
        bool bHandled;
        bool bKnownAfter;
    };
    const Case axCases[] = {
        {0x8009, 15, 0, false, false}, {0x8009, 16, 1, false, false}, {0x8009, 16, 0, true, true},
        {0x800A, 11, 0, false, true},  {0x800A, 12, 0, true, false},
    };
    for (const Case& c : axCases)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(c.usID, c.uBytes, 0);
        ASSERT_NE(pxMessage, nullptr);
        // The last word is the bit pattern of 1.0f, which comes back as the record's score.
        // Copying only uBytes cuts it short in the 15-byte row; the 0x800A rows never carry it.
        const u32 auWords[4] = {c.uSense, 1, 6670, 0x3F800000};
        std::memcpy(pxMessage->GetData(), auWords, c.uBytes);
        EXPECT_EQ(m_pxVision->HandleMessage(pxMessage), c.bHandled) << c.usID << " " << c.uBytes;
        // The handler does not take over the message; it is freed here whether or not it was
        // handled.
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(m_pxVision->FindSeen(6670) != nullptr, c.bKnownAfter) << c.usID << " " << c.uBytes;
        if (const VKR* px = m_pxVision->FindSeen(6670))
        {
            EXPECT_EQ(px->m_eState, VKR::STATE_HISTORICAL);
            EXPECT_EQ(px->m_fScore, 1.0f);
            EXPECT_EQ(px->m_fTimeSincePerceived, 1e30f);
        }
    }
}

TEST_F(VisionActorTest, TheBlockRoundTripsItsRecordsAndCone)
{
    Foe(6680, 10.0f);
    m_pxVision->Update(0.3f);
    Kelto_Chunk_Memory_Stream xOut(0, true);
    m_pxVision->WriteToChunkStream(xOut);
    // The exact size pins the written layout for one record, 133 bytes in all, so a field added or
    // dropped on the writing side shows up here.
    EXPECT_EQ(xOut.GetPosition(), 4u + 28u + 101u);
    Talmor_Knowledge_System_Actor xOther(m_pxBrain);
    xOther.CreateSenses();
    Kelto_Chunk_Memory_Stream xIn = Reader(xOut);
    ASSERT_TRUE(xOther.GetActorVisionSense()->ReadFromChunkStream(xIn));
    const VKR* px = xOther.GetActorVisionSense()->FindSeen(6680);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->m_uID, m_pxVision->FindSeen(6680)->m_uID);
    EXPECT_EQ(xOther.GetActorVisionSense()->GetConeRange(), m_pxVision->GetConeRange());
    // xOther is a local, so its senses are destroyed by hand before it goes out of scope, as
    // TearDown does for the fixture's system.
    xOther.DestroySenses();
}
} // namespace

namespace
{
TEST_F(VisionActorTest, ARecordOfAnUnknownStateIsReportedWithoutFloodingAndLeftAlone)
{
    Foe(6685, 10.0f);
    m_pxVision->Update(0.3f);
    VKR* px = m_pxVision->FindSeen(6685);
    ASSERT_NE(px, nullptr);
    // 7 is none of the states the update handles, which takes it to its reporting branch.
    px->m_eState = 7;
    Kelto_TestAssertCapture xReports;
    for (u32 u = 0; u < 40; ++u)
        m_pxVision->Update(0.3f);
    u32 uReports = 0;
    for (const auto& r : xReports.Reports())
        uReports += r.sMessage.find("Unhandled vision knowledge type!") != std::string::npos ? 1u : 0u;
    EXPECT_GE(uReports, 1u);
    // At least one report must appear, but far fewer than one per update: a bound of 8 for 40
    // updates fails if the limit on repeated reports is lost.
    EXPECT_LE(uReports, 8u) << "40 updates, a handful of reports";
    EXPECT_EQ(m_pxVision->FindSeen(6685), px);
    EXPECT_EQ(px->m_eState, 7u);
}
} // namespace
