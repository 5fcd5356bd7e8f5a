#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "tests/project/talmor/game/independent/actor/talmor_actor_hud_test_support.h"

using namespace talmor_hud_test;

namespace
{
typedef Talmor_Actor_HeartRate HeartRate;

class HeartRateTest : public HudFixture
{
protected:
    HudActorFacts& Player() { return w.axActors[LOCAL_ACTOR]; }
    void LoadHeartRateBlueprint(const std::vector<TestParam>& axParams)
    {
        LoadHudBlueprint(HeartRate::BLUEPRINT_TYPE, HeartRate::BLUEPRINT, axParams);
    }
    void Run(HeartRate& rx, f32 fSeconds)
    {
        const int iSteps = static_cast<int>(std::lround(fSeconds / w.fGameDt));
        for (int i = 0; i < iSteps; ++i)
            rx.Update();
    }
};

// Standing still with nothing in hand, the heart drifts down at 0.5 a second to 55 and stays.
TEST_F(HeartRateTest, AnIdlePlayerWithoutAnItemDriftsDownToTheMinimum)
{
    w.fGameDt = 0.5f;
    HeartRate x(LOCAL_ACTOR);
    EXPECT_EQ(x.GetHeartRate(), 60.0f);
    Run(x, 2.0f);
    EXPECT_FLOAT_EQ(x.GetHeartRate(), 59.0f);
    Run(x, 8.0f);
    EXPECT_FLOAT_EQ(x.GetHeartRate(), 55.0f);
    Run(x, 10.0f);
    EXPECT_FLOAT_EQ(x.GetHeartRate(), 55.0f);
    // An item that is idle in hand keeps the heart where it is.
    HeartRate y(LOCAL_ACTOR);
    Player().xItem.bExists = true;
    Player().xItem.bIdleLoose = true;
    Run(y, 4.0f);
    EXPECT_FLOAT_EQ(y.GetHeartRate(), 60.0f);
}

// Running at speed 2 with a blueprint target of 90 climbs 3 a second, and standing afterwards
// brings it down 2.5 a second; with the built-in targets the same run changes nothing.
TEST_F(HeartRateTest, RunningClimbsToTheTargetAndStandingFallsBack)
{
    w.fGameDt = 0.5f;
    Player().iMoveSpeed = 2;
    {
        HeartRate xDefaults(LOCAL_ACTOR);
        Run(xDefaults, 5.0f);
        EXPECT_FLOAT_EQ(xDefaults.GetHeartRate(), 60.0f);
    }
    LoadHeartRateBlueprint({HudFloat(0xA12F81C7u, 90.0f), HudFloat(0xCA08354Eu, 3.0f)});
    HeartRate x(LOCAL_ACTOR);
    Run(x, 1.0f);
    EXPECT_FLOAT_EQ(x.GetHeartRate(), 63.0f);
    Run(x, 9.0f);
    EXPECT_FLOAT_EQ(x.GetHeartRate(), 90.0f);
    Run(x, 2.0f);
    EXPECT_FLOAT_EQ(x.GetHeartRate(), 90.0f) << "held at the target";
    Player().iMoveSpeed = 0;
    Run(x, 2.0f);
    EXPECT_FLOAT_EQ(x.GetHeartRate(), 85.0f);
}

// One hit adds its share of the maximum health in beats, up to the cap of 5.
TEST_F(HeartRateTest, AHitAddsItsShareOfHealthUpToTheCap)
{
    struct Case
    {
        f32 fHealthAfter;
        f32 fRate;
    };
    for (const Case& c : {Case{90.0f, 65.0f}, Case{97.0f, 63.0f}, Case{100.0f, 60.0f}})
    {
        Player().fHealth = 100.0f;
        w.fGameDt = 0.0f;
        Player().iMoveSpeed = 2;
        HeartRate x(LOCAL_ACTOR);
        Player().fHealth = c.fHealthAfter;
        x.Update();
        EXPECT_FLOAT_EQ(x.GetHeartRate(), c.fRate) << "health " << c.fHealthAfter;
    }
}

// A hold started at 80 lasts 5 x 0.9^2 s and sets a cooldown of 3 x 0.9^2 s, during which a new
// start does nothing; it ends with the release vocal and its minutes in statistic 2.
TEST_F(HeartRateTest, AHoldAtAHighRateIsShortenedAndItsCooldownBlocksANewOne)
{
    w.fGameDt = w.fRealDt = 0.05f;
    HeartRate x(LOCAL_ACTOR);
    x.SetHeartRate(80.0f);
    x.SetBreathHold(true);
    ASSERT_TRUE(x.IsBreathHoldActive());
    EXPECT_TRUE(x.IsBreathHoldMarker());
    EXPECT_FALSE(x.IsCalmStart());
    EXPECT_NEAR(x.GetHoldTimeLeft(), 4.05f, 1e-4f);
    EXPECT_NEAR(x.GetCooldownLeft(), 2.43f, 1e-4f);
    ASSERT_EQ(w.axVocals.size(), 1u);
    EXPECT_EQ(w.axVocals[0].second, HeartRate::VOCAL_BREATH_HOLD);
    Run(x, 4.0f);
    EXPECT_TRUE(x.IsBreathHoldActive());
    Run(x, 0.1f);
    EXPECT_FALSE(x.IsBreathHoldActive());
    EXPECT_FALSE(x.IsBreathHoldMarker());
    ASSERT_EQ(w.axStats.size(), 1u);
    EXPECT_EQ(w.axStats[0].first, HeartRate::STAT_BREATH_HOLD_MINUTES);
    EXPECT_NEAR(w.axStats[0].second, 4.05f / 60.0f, 0.002f);
    EXPECT_EQ(w.axVocals.back().second, HeartRate::VOCAL_BREATH_RELEASE);

    x.SetBreathHold(true);
    EXPECT_FALSE(x.IsBreathHoldActive()) << "the cooldown runs";
    EXPECT_FALSE(x.IsBreathHoldPossible());
    Run(x, 2.5f);
    EXPECT_TRUE(x.IsBreathHoldPossible());
    x.SetBreathHold(true);
    EXPECT_TRUE(x.IsBreathHoldActive());
}

// A hold that starts with a calm heart keeps its time until the heart, rising 1 a second,
// reaches the timer's start rate: 10 s, then the 5 s of the hold. Meanwhile the time factor
// falls 0.5 a real second to its floor, and rises back at 1.0 a second afterwards.
TEST_F(HeartRateTest, ACalmHoldWaitsForTheHeartAndSlowsTime)
{
    w.fGameDt = w.fRealDt = 0.1f;
    HeartRate x(LOCAL_ACTOR);
    x.SetHeartRate(50.0f);
    x.SetBreathHold(true);
    ASSERT_TRUE(x.IsCalmStart());
    EXPECT_FLOAT_EQ(x.GetHoldTimeLeft(), 5.0f) << "no penalty below the resting rate";
    Run(x, 0.2f);
    EXPECT_NEAR(HeartRate::GetTimeFactor(), 0.9f, 1e-5f);
    Run(x, 1.0f);
    EXPECT_FLOAT_EQ(HeartRate::GetTimeFactor(), 0.75f);
    Run(x, 8.5f);
    EXPECT_FLOAT_EQ(x.GetHoldTimeLeft(), 5.0f) << "frozen while calm";
    Run(x, 5.0f);
    EXPECT_TRUE(x.IsBreathHoldActive());
    EXPECT_FALSE(x.IsCalmStart());
    Run(x, 0.5f);
    EXPECT_FALSE(x.IsBreathHoldActive()) << "15 s in all";
    EXPECT_FLOAT_EQ(HeartRate::GetTimeFactor(), 1.0f) << "back at 1.0 a second";
    w.bSinglePlayer = false;
    EXPECT_EQ(HeartRate::GetTimeFactor(), 1.0f);
}

// The first update beats at once (scoped), the next every 60 / rate seconds, each with its
// shake, a 0.25 s pulse and the sound's factor rate / resting rate.
TEST_F(HeartRateTest, TheFirstUpdateBeatsAtOnceThenEverySixtyOverTheRate)
{
    w.fGameDt = 0.25f;
    Player().iMoveSpeed = 2;
    Player().bInputHandler = true;
    Player().uAimingType = 3;
    HeartRate x(LOCAL_ACTOR);
    x.Update();
    ASSERT_EQ(w.axHeartbeats.size(), 1u);
    EXPECT_EQ(w.axHeartbeats[0].first, HeartRate::HEARTBEAT_SOUND);
    EXPECT_FLOAT_EQ(w.axHeartbeats[0].second, 1.0f);
    EXPECT_EQ(w.auShakes, std::vector<u32>{HeartRate::HEARTBEAT_SHAKE});
    EXPECT_TRUE(x.IsBeatPulse());
    x.Update();
    EXPECT_TRUE(x.IsBeatPulse()) << "the pulse lasts 0.25 s";
    x.Update();
    EXPECT_FALSE(x.IsBeatPulse());
    x.Update();
    EXPECT_EQ(w.axHeartbeats.size(), 1u);
    x.Update();
    EXPECT_EQ(w.axHeartbeats.size(), 2u) << "one second at 60";
    // A missing event gives neither sound nor shake; not scoped, nothing is heard.
    w.auMissingSounds.insert(HeartRate::HEARTBEAT_SOUND);
    Run(x, 1.0f);
    EXPECT_EQ(w.auShakes.size(), 2u);
    w.auMissingSounds.clear();
    Player().uAimingType = 0;
    Run(x, 2.0f);
    EXPECT_EQ(w.axHeartbeats.size(), 2u);
}

// Blueprint values that would divide by zero: a rate of 0 gives no beat, and a penalty step of 0
// gives no penalty.
TEST_F(HeartRateTest, ZeroRatesAndStepsFromTheBlueprintDoNotDivideByZero)
{
    LoadHeartRateBlueprint({HudFloat(0xACDB004Cu, 0.0f), HudFloat(0xE024C71Bu, 0.0f), HudFloat(0x877FE81Au, 0.0f),
                            HudFloat(0x72B20E79u, 0.0f)});
    Player().bInputHandler = true;
    Player().uAimingType = 3;
    HeartRate x(LOCAL_ACTOR);
    EXPECT_EQ(x.GetHeartRate(), 0.0f);
    Run(x, 1.0f);
    EXPECT_TRUE(w.axHeartbeats.empty());
    x.SetHeartRate(20.0f);
    x.SetBreathHold(true);
    EXPECT_FLOAT_EQ(x.GetHoldTimeLeft(), 5.0f);
    EXPECT_FLOAT_EQ(x.GetCooldownLeft(), 3.0f);
}

// With the speed-up on at 0.2 per 100, a heart at 160 asks for a factor of 1.2, reached at 1.0 a
// real second; the factors are 1.0 while no heart-rate object has run.
TEST_F(HeartRateTest, AFastHeartSpeedsTimeUpWhenSwitchedOn)
{
    EXPECT_EQ(HeartRate::GetTimeFactor(), 1.0f);
    EXPECT_EQ(HeartRate::GetFieldOfViewFactor(), 1.0f);
    HeartRate::SpeedUpEnabled() = true;
    w.fGameDt = 0.0f;
    w.fRealDt = 0.05f;
    HeartRate x(LOCAL_ACTOR);
    x.SetHeartRate(160.0f);
    x.Update();
    x.Update();
    EXPECT_NEAR(HeartRate::GetTimeFactor(), 1.1f, 1e-5f);
    for (int i = 0; i < 10; ++i)
        x.Update();
    EXPECT_FLOAT_EQ(HeartRate::GetTimeFactor(), 1.2f);
    EXPECT_EQ(HeartRate::GetFieldOfViewFactor(), 1.0f);
}
} // namespace
