/*
 * Checks sound event definitions on their own, with no mixer and no voices: how a playable is
 * chosen for a playback type, how probability is rolled, how play parameters build up from event
 * to event, and which state a playback type owns. Most choice tests go through a helper that turns
 * the chosen pointer back into an index. Random draws come from one shared generator, so tests
 * that depend on them seed it first. Expected error reports are caught by an assert capture and
 * looked up by their text.
 */
#include "kelto/independent/sound/kelto_soundevent.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/sound/kelto_audio_graph.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"

namespace
{
// An event over three samples whose choice state a test reads.
struct SoundEventDefinitionSet
{
    explicit SoundEventDefinitionSet(u32 eType) : xEvent("Three", 0x51A7B0B3u)
    {
        for (Kelto_SoundSample& rx : axSamples)
            xEvent.m_apxPlayables.push_back(&rx);
        // The playables must be in the list before the type is set, because a shuffle order is
        // made from them at that moment; with an empty list the shuffle type gets no order.
        xEvent.SetPlaybackType(KELTO_PT_CYCLE);
        xEvent.SetPlaybackType(eType);
    }
    u32 Choose() { return Index(xEvent.ChoosePlayable()); }
    // The subtraction gives an index only for a pointer into axSamples, so a null choice must not
    // be passed here.
    u32 Index(const Kelto_SoundPlayable* px) const { return static_cast<u32>(static_cast<const Kelto_SoundSample*>(px) - axSamples); }

    // Declared before xEvent and so destroyed after it, since the event's list points into this
    // array. For the same reason a copy of the set would still point at the first one's samples.
    Kelto_SoundSample axSamples[3];
    Kelto_SoundEvent xEvent;
};
} // namespace

TEST(SoundEventDefinitionTest, CycleSequentialAndRandomChoices)
{
    Kelto_Random::Seed(222);
    SoundEventDefinitionSet xCycle(KELTO_PT_CYCLE);
    EXPECT_EQ(xCycle.xEvent.GetLastIndex(), 0u);
    std::vector<u32> au;
    for (int i = 0; i < 4; ++i)
        au.push_back(xCycle.Choose());
    // The cycle moves on from the last index before it picks. That index starts at 0, so the first
    // pick is 1, then 2, then the wrap to 0.
    EXPECT_EQ(au, (std::vector<u32>{1, 2, 0, 1}));

    SoundEventDefinitionSet xSequential(KELTO_PT_SEQUENTIAL);
    // Choosing does not advance the event for this type: asking twice gives index 0 twice.
    EXPECT_EQ(xSequential.Choose(), 0u);
    EXPECT_EQ(xSequential.Choose(), 0u);

    SoundEventDefinitionSet xRandom(KELTO_PT_RANDOM);
    std::set<u32> xSeen;
    // With even draws, the chance that 100 picks miss one of the three is about 3 * (2/3)^100, and
    // the seed makes the run repeatable.
    for (int i = 0; i < 100; ++i)
        xSeen.insert(xRandom.Choose());
    EXPECT_EQ(xSeen, (std::set<u32>{0, 1, 2}));

    Kelto_TestAssertCapture xAsserts;
    SoundEventDefinitionSet xAll(KELTO_PT_ALL);
    // A type that plays everything has no single choice, so the call reports that and falls back
    // to the first playable.
    EXPECT_EQ(xAll.Choose(), 0u);
    EXPECT_TRUE(xAsserts.Has("function not valid for this playback type"));
    Kelto_SoundEvent xEmpty("Empty", 1);
    // With no playables there is nothing to fall back on, so the result is null as well as a
    // report.
    EXPECT_EQ(xEmpty.ChoosePlayable(), nullptr);
    EXPECT_TRUE(xAsserts.Has("Sound event 'Empty': no items to play"));
    EXPECT_EQ(xEmpty.GetPlayable(0), nullptr);
    EXPECT_TRUE(xAsserts.Has("invalid playable sound index"));
}

TEST(SoundEventDefinitionTest, ShuffleVisitsEachOncePerPassAndNeverRepeatsAcrossPasses)
{
    for (int iSeed : {1, 222, 4711})
    {
        SCOPED_TRACE(iSeed);
        Kelto_Random::Seed(iSeed);
        SoundEventDefinitionSet x(KELTO_PT_SHUFFLE);
        ASSERT_NE(x.xEvent.GetPrimeSearch(), nullptr);
        std::vector<u32> au;
        // 120 picks make 40 passes over the three samples.
        for (int i = 0; i < 3 * 40; ++i)
            au.push_back(x.Choose());
        // Steps of 3 line up with the passes because the event is new and a pick uses up one
        // place: picks 0 to 2 are the first pass, 3 to 5 the second.
        for (std::size_t u = 0; u < au.size(); u += 3)
            EXPECT_EQ((std::set<u32>{au[u], au[u + 1], au[u + 2]}), (std::set<u32>{0, 1, 2})) << "pass at " << u;
        // This also compares across the joins, such as picks 2 and 3, where a pass that ends on 2
        // must not be followed by one that starts on 2.
        for (std::size_t u = 1; u < au.size(); ++u)
            EXPECT_NE(au[u], au[u - 1]) << "pick " << u;
    }

    // Without a shuffle order (its type never set after the playables) it reports and plays the first.
    Kelto_TestAssertCapture xAsserts;
    Kelto_SoundSample axSamples[2];
    Kelto_SoundEvent xUnset("Unset", 2);
    xUnset.m_apxPlayables = {&axSamples[0], &axSamples[1]};
    // Set to 1 so that the fallback to the first playable can be told from a return of the last
    // one.
    xUnset.m_uLastIndex = 1;
    EXPECT_EQ(xUnset.ChoosePlayable(), &axSamples[0]);
    EXPECT_TRUE(xAsserts.Has("no object to choose cdplayer-style random item"));
}

TEST(SoundEventDefinitionTest, ProbabilityOfAPlay)
{
    Kelto_Random::Seed(222);
    const struct
    {
        u8 ucProbability;
        int iMinimum;
        // The bounds for 50 percent leave 70 either side of the mean of 500. The standard
        // deviation is about 16, so that is more than four deviations.
        int iMaximum;
    } axCases[] = {{100, 1000, 1000}, {0, 0, 0}, {50, 430, 570}};
    for (const auto& c : axCases)
    {
        Kelto_SoundEvent x("Chance", 3);
        x.m_ucProbability = c.ucProbability;
        int iPlays = 0;
        for (int i = 0; i < 1000; ++i)
            iPlays += x.RollProbability() ? 1 : 0;
        EXPECT_GE(iPlays, c.iMinimum) << int(c.ucProbability);
        EXPECT_LE(iPlays, c.iMaximum) << int(c.ucProbability);
    }
}

TEST(SoundEventDefinitionTest, ParametersAccumulateDownTheChain)
{
    // Only the channels' identities matter here: no mixer is running.
    alignas(Kelto_Sound_Mixer_Channel) static unsigned char s_acChannels[2][sizeof(Kelto_Sound_Mixer_Channel)];
    Kelto_Sound_Mixer_Channel& xA = *reinterpret_cast<Kelto_Sound_Mixer_Channel*>(s_acChannels[0]);
    Kelto_Sound_Mixer_Channel& xB = *reinterpret_cast<Kelto_Sound_Mixer_Channel*>(s_acChannels[1]);
    Kelto_SoundEvent xOuter("Outer", 4);
    Kelto_SoundEvent xInner("Inner", 5);
    Kelto_SoundSample xSample("Leaf");
    // Equal ends leave a range with one possible value, which makes the products below exact.
    xOuter.m_afVolumeRange[0] = xOuter.m_afVolumeRange[1] = 0.5f;
    xOuter.m_pxMixingChannel = &xA;
    xOuter.m_xPan.x = 0.1f;
    xInner.m_afVolumeRange[0] = xInner.m_afVolumeRange[1] = 0.5f;
    xInner.m_pxMixingChannel = &xB;
    xInner.m_uFlags |= KELTO_SOUNDEVENT_FLAG_DISTANCE_CURVE;
    xInner.m_pxDistanceCurve.reset(new Kelto_Audio_Graph);
    xInner.m_xPan.x = 0.9f;
    xInner.m_afPitchRange[0] = xInner.m_afPitchRange[1] = 2.0f;
    xInner.m_afDelayRange[0] = xInner.m_afDelayRange[1] = 0.25f;
    xSample.m_fVolumeFactor = 0.5f;

    Kelto_SoundEvent_PlayParams p;
    EXPECT_EQ(p.m_uSwitches, 0xFEu);
    xOuter.ApplyPlayParams(&p);
    xInner.ApplyPlayParams(&p);
    xSample.ApplyPlayParams(&p);
    // Volumes multiply down the chain: 0.5 * 0.5 * 0.5. The channel below is kept from the
    // outermost event that sets one, while the pan comes from the inner event, so the order of the
    // calls matters.
    EXPECT_FLOAT_EQ(p.m_fVolume, 0.125f);
    EXPECT_FLOAT_EQ(p.m_fPitch, 2.0f);
    EXPECT_FLOAT_EQ(p.m_fDelay, 0.25f);
    EXPECT_EQ(p.m_pxChannel, &xA);
    EXPECT_EQ(p.m_pxCurve, xInner.m_pxDistanceCurve.get());
    EXPECT_FLOAT_EQ(p.m_fPanX, 0.9f);

    // An outer event without the reverb flag turns the send off for all below, whatever they allow;
    // 0x200 and 0x400 allow the switches 0x40 and 0x80.
    const struct
    {
        u32 uOuterFlags;
        u32 uSwitches;
    } axCases[] = {{0x434u, 0xB4u}, {0x424u, 0xA4u}, {0x634u, 0xF4u}, {0x034u, 0x34u}, {0x43Eu, 0xBEu}};
    for (const auto& c : axCases)
    {
        Kelto_SoundEvent_PlayParams q;
        xOuter.m_uFlags = c.uOuterFlags;
        // These flags let through all the switches compared here, so the result is the outer
        // event's alone. For 0x434 the low bits keep 0x34 and 0x400 keeps 0x80, which gives 0xB4.
        xInner.m_uFlags = 0x7BEu;
        xOuter.ApplyPlayParams(&q);
        xInner.ApplyPlayParams(&q);
        EXPECT_EQ(q.m_uSwitches, c.uSwitches) << std::hex << c.uOuterFlags;
    }
    // Without the curve flag the innermost event takes the curve away again.
    Kelto_SoundEvent_PlayParams r;
    xInner.ApplyPlayParams(&r);
    // The order is turned round, so xOuter is now the innermost; its flags are those left by the
    // last case.
    xOuter.ApplyPlayParams(&r);
    EXPECT_EQ(r.m_pxCurve, nullptr);
}

TEST(SoundEventDefinitionTest, PlaybackTypeChangesOwnTheirState)
{
    Kelto_TestAssertCapture xAsserts;
    SoundEventDefinitionSet x(KELTO_PT_SHUFFLE);
    ASSERT_NE(x.xEvent.GetPrimeSearch(), nullptr);
    EXPECT_EQ(x.xEvent.m_pxVariableParams, nullptr);
    x.xEvent.SetPlaybackType(KELTO_PT_VARIABLE);
    EXPECT_EQ(x.xEvent.GetPrimeSearch(), nullptr);
    const Kelto_SoundEvent_VariableParams* px = x.xEvent.GetVariableParams();
    ASSERT_NE(px, nullptr);
    for (f32 f : {px->m_fHoldTimeMin, px->m_fHoldTimeMax, px->m_fVolumeRampMin, px->m_fVolumeRampMax,
                  px->m_fPitchRampMin, px->m_fPitchRampMax})
        EXPECT_FLOAT_EQ(f, 1.0f);
    // Must come before the wrong-type call below, which adds a report of its own.
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    x.xEvent.SetPlaybackType(KELTO_PT_RANDOM);
    EXPECT_EQ(x.xEvent.m_pxVariableParams, nullptr);
    x.xEvent.GetVariableParams();
    EXPECT_TRUE(xAsserts.Has("Only valid for variable playback type"));

    // An event with no playables keeps the shuffle type without a shuffle order.
    Kelto_SoundEvent xEmpty("Empty", 6);
    xEmpty.SetPlaybackType(KELTO_PT_CYCLE);
    xEmpty.SetPlaybackType(KELTO_PT_SHUFFLE);
    EXPECT_EQ(xEmpty.GetPrimeSearch(), nullptr);
    // Without an instance group the event counts its instances under its own hash; with one it
    // uses the group, so events given the same group share an ID.
    EXPECT_EQ(xEmpty.GetInstanceCountID(), 6u);
    xEmpty.m_uInstanceGroup = 0x51A7B0B4u;
    EXPECT_EQ(xEmpty.GetInstanceCountID(), 0x51A7B0B4u);
}

TEST(SoundEventDefinitionTest, AnEventStillReferencedReportsWhenDeleted)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_SoundEvent* px = new Kelto_SoundEvent("Held", 7);
    // Stands for one entry left in the storage. The destructor reports it, and the capture lets
    // the test read that report.
    px->m_uMappingCount = 1;
    delete px;
    EXPECT_TRUE(xAsserts.Has("Event should have all entries in sound storage system removed before being deleted"));
}
