// The human animation handler's idle moods: the mood its alert state wants, the animation drawn
// from that mood's list in the actor's mood choices, the behaviour flag's alert mood that turns
// aggressive once played, and the timer that keeps a mood's animation for ten seconds.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"

namespace
{
typedef Talmor_Vertebrate_AnimationHandler VMH;
const u32 uVMT_BP_TYPE = 0x0585A9F5; // "actor"
const u32 uVMT_BP = 0xAB0002B1;
// The hashes form a chain: the actor's blueprint names the choices, the choices name one list for
// each mood, and each list names its animations.
const u32 uVMT_CHOICES = 0xAB0002B2;
const u32 uVMT_LIST_PASSIVE = 0xAB0002B3;
const u32 uVMT_LIST_SUSPICIOUS = 0xAB0002B4;
const u32 uVMT_LIST_ALERT = 0xAB0002B5;
const u32 uVMT_LIST_AGGRESSIVE = 0xAB0002B6;

// An actor whose alert state the test sets, as the server's updates would.
class VertebrateMoodActor : public Talmor_ClientEntity_Actor
{
public:
    // Kelto_Entity and the physical object are virtual bases, so the most derived class has to
    // construct them itself; the calls inside the actor's own constructor are skipped for them.
    VertebrateMoodActor()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID),
          Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID)
    {
    }
    // Virtual, so the handler reads the test's value whenever it asks the actor for its alert
    // state.
    u32 GetCurrentAlertState() const override { return m_uAlert; }
    u32 m_uAlert = 0;
};

// For parameters whose key is known as a number, where TestParam::Hash would need the name.
TestParam VertebrateMoodHashParam(u32 uKey, u32 uValue) { return {uKey, 0, 3, uValue, ""}; }

class VertebrateMoodTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_TestAnimationSkin("vertebrate_mood_skin", 4);
        for (const char* szName : {"mood_passive", "mood_suspicious_a", "mood_suspicious_b", "mood_alert", "mood_aggressive"})
        {
            Kelto_HierarchyAnim* pxAnim = nullptr;
            Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim);
            pxAnim->m_fLength = 1.0f;
            pxAnim->m_fSpeed = 1.0f;
        }
        // Builds one mood's list: the number of versions and one key for each animation.
        const auto List = [](u32 uHash, std::vector<const char*> aszAnims) {
            TestBlueprint x{uHash, uHash, 0, {TestParam::Int("NumberOfVersions", static_cast<s32>(aszAnims.size()))}};
            for (std::size_t i = 0; i < aszAnims.size(); ++i)
            {
                // The keys count from 1, so the two suspicious animations become Anim1 and Anim2
                // with NumberOfVersions 2.
                const std::string sKey = "Anim" + std::to_string(i + 1);
                x.axParams.push_back(TestParam::Hash(sKey.c_str(), Kelto_GetHashID(aszAnims[i])));
            }
            return x;
        };
        LoadTestBody(
            WriteTestBody(
                1, false,
                {{uVMT_BP_TYPE,
                  {{uVMT_BP, uVMT_BP, 0,
                    {TestParam::Hash("skin", Kelto_GetHashID("vertebrate_mood_skin")),
                     VertebrateMoodHashParam(VMH::uMOOD_CHOICE_KEY, uVMT_CHOICES)}}}},
                 {Kelto_GetHashID(VMH::szMOOD_CHOICE_TYPE),
                  {{uVMT_CHOICES, uVMT_CHOICES, 0,
                    {TestParam::Hash("Passive", uVMT_LIST_PASSIVE), TestParam::Hash("Suspicious", uVMT_LIST_SUSPICIOUS),
                     VertebrateMoodHashParam(VMH::uMOOD_ALERT_LIST_KEY, uVMT_LIST_ALERT),
                     TestParam::Hash("Aggressive", uVMT_LIST_AGGRESSIVE)}},
                   List(uVMT_LIST_PASSIVE, {"mood_passive"}),
                   List(uVMT_LIST_SUSPICIOUS, {"mood_suspicious_a", "mood_suspicious_b"}),
                   List(uVMT_LIST_ALERT, {"mood_alert"}), List(uVMT_LIST_AGGRESSIVE, {"mood_aggressive"})}}}),
            false);
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        // Gives the timers a frame to report; the timer test divides by that frame time.
        m_xClock.StepFrames(1, 0.1f);
    }
    void TearDown() override
    {
        for (Talmor_ClientEntity_Actor* pxActor : m_apxActors)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        Kelto_Blueprint_System::Reset();
    }
    // The GUID has to be pending before the constructor runs, and blueprint and health must be set
    // before PostCreateInitialise. The actor is listed for TearDown before it is initialised, so
    // the fixture owns it from then on and the tests never delete it.
    VertebrateMoodActor* Make(u32 uGuid)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        auto* pxActor = new VertebrateMoodActor();
        pxActor->SetBlueprintTypeHash(uVMT_BP_TYPE);
        pxActor->SetBlueprintHash(uVMT_BP);
        pxActor->SetHealth(100.0f, 0.0f);
        m_apxActors.push_back(pxActor);
        pxActor->PostCreateInitialise();
        return pxActor;
    }
    // The mood animation playing in the handler's mood group, 0 when none.
    static u32 MoodAnimation(VMH& rxHandler)
    {
        // The handler may still hold the hash of a controller that has gone, so the hash counts
        // only if the lookup finds something. It equals the hash of the animation's name, which is
        // what the tests compare it with.
        const Kelto_AnimationController* pxController =
            rxHandler.GetAnimation()->GetControllerAnimation(rxHandler.GetMoodAnimationHash());
        return pxController ? rxHandler.GetMoodAnimationHash() : 0;
    }
    bool m_bOwnLists = false;
    Kelto_TestClock m_xClock;
    std::vector<Talmor_ClientEntity_Actor*> m_apxActors;
};
} // namespace

TEST_F(VertebrateMoodTest, EachAlertStatePlaysAnAnimationFromItsOwnList)
{
    VertebrateMoodActor* pxActor = Make(4311);
    VMH* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    ASSERT_NE(pxHandler->GetMoodGroupHash(), 0u);
    EXPECT_EQ(pxHandler->GetMood(), VMH::iMOOD_NONE);
    // Runs on one actor, so each case also tests the change from the mood before. The suspicious
    // list holds two animations and either may be drawn. State 7 is kept as the mood number, but
    // its animation comes from the passive list.
    struct
    {
        u32 uAlert;
        std::vector<const char*> aszAllowed;
    } const axCases[] = {
        {0, {"mood_passive"}},
        {1, {"mood_suspicious_a", "mood_suspicious_b"}},
        {3, {"mood_aggressive"}},
        {2, {"mood_alert"}},
        {7, {"mood_passive"}}, // no mood of its own
    };
    for (const auto& c : axCases)
    {
        pxActor->m_uAlert = c.uAlert;
        pxHandler->UpdateMood();
        EXPECT_EQ(pxHandler->GetMood(), static_cast<s32>(c.uAlert)) << c.uAlert;
        const u32 uPlaying = MoodAnimation(*pxHandler);
        bool bAllowed = false;
        for (const char* sz : c.aszAllowed)
            bAllowed = bAllowed || uPlaying == Kelto_GetHashID(sz);
        EXPECT_TRUE(bAllowed) << "alert state " << c.uAlert << " plays " << std::hex << uPlaying;
        // Every new mood starts with a full timer, the alert mood included; that one merely
        // doesn't restart when the time is up.
        EXPECT_EQ(pxHandler->GetMoodTimer(), VMH::fMOOD_TIME) << c.uAlert;
    }
}

TEST_F(VertebrateMoodTest, TheTimerKeepsAMoodsAnimationForTenSecondsAndTheAlertMoodHasNoTimer)
{
    VertebrateMoodActor* pxActor = Make(4312);
    VMH* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    pxActor->m_uAlert = 0;
    pxHandler->UpdateMood();
    const u32 uFirst = MoodAnimation(*pxHandler);
    ASSERT_EQ(uFirst, Kelto_GetHashID("mood_passive"));
    // The frames before the ten seconds are up leave the first animation in place.
    const f32 dt = Kelto_Timers::GetFrameTime();
    ASSERT_GT(dt, 0.0f);
    // Rounded to the nearest whole number: at 0.1 a frame, 10 / 0.1 gives 100 updates. The first
    // update filled the timer, 99 more leave one frame's worth, and the next one runs it out and
    // refills it. The clock isn't stepped here, so each update takes off the same amount.
    const int iFrames = static_cast<int>(VMH::fMOOD_TIME / dt + 0.5f);
    for (int i = 0; i < iFrames - 1; ++i)
        pxHandler->UpdateMood();
    // The tolerance allows for the rounding that builds up over the many small subtractions.
    EXPECT_NEAR(pxHandler->GetMoodTimer(), dt, 1e-3f);
    pxHandler->UpdateMood();
    EXPECT_EQ(pxHandler->GetMoodTimer(), VMH::fMOOD_TIME) << "a new passive animation once the timer ran out";

    // The alert mood never restarts on its timer.
    pxActor->m_uAlert = 2;
    pxHandler->UpdateMood();
    ASSERT_EQ(MoodAnimation(*pxHandler), Kelto_GetHashID("mood_alert"));
    for (int i = 0; i < iFrames + 5; ++i)
        pxHandler->UpdateMood();
    // Five updates beyond the full time take the timer below zero, to about -0.5 at 0.1 a frame. A
    // restart would have put it back near ten.
    EXPECT_LT(pxHandler->GetMoodTimer(), 0.0f);
    EXPECT_EQ(pxHandler->GetMood(), 2);
}

TEST_F(VertebrateMoodTest, TheBehaviourFlagsAlertMoodTurnsAggressiveOnlyOnceItsAnimationHasEnded)
{
    VertebrateMoodActor* pxActor = Make(4313);
    VMH* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    pxActor->m_uAlert = 0;
    // The alert state is 0, which would mean passive, so the alert mood below can only come from
    // the flag.
    pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_BEHAVIOUR, true);
    pxHandler->UpdateMood();
    EXPECT_EQ(pxHandler->GetMood(), 2);
    const u32 uAlert = MoodAnimation(*pxHandler);
    ASSERT_EQ(uAlert, Kelto_GetHashID("mood_alert"));
    // Still playing: the mood stays 2.
    pxHandler->UpdateMood();
    EXPECT_EQ(pxHandler->GetMood(), 2);
    // Gone: aggressive, and it stays so.
    pxHandler->GetAnimation()->DestroyController(uAlert);
    pxHandler->UpdateMood();
    EXPECT_EQ(pxHandler->GetMood(), 3);
    EXPECT_EQ(MoodAnimation(*pxHandler), Kelto_GetHashID("mood_aggressive"));
    // Ending the aggressive animation as well shows that the mood doesn't fall back to 2 and start
    // the sequence again while the flag is set.
    pxHandler->GetAnimation()->DestroyController(MoodAnimation(*pxHandler));
    pxHandler->UpdateMood();
    EXPECT_EQ(pxHandler->GetMood(), 3);

    // A dead or ragdolled actor starts no mood.
    pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_BEHAVIOUR, false);
    // With the behaviour flag cleared, alert state 0 would now ask for the passive mood. The
    // ragdoll flag holds that back, so the mood stays at 3.
    pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_RAGDOLLED_BY_ANIMATION, true);
    pxHandler->UpdateMood();
    EXPECT_EQ(pxHandler->GetMood(), 3);
}
