/*
 * Plays sound markers through a Kelto_Animation and checks which sound events start, move and
 * stop, and when the records that hold them go away. A test hands a list of reports to Pass, which
 * runs PlaySoundsForLastFrame; the test controller turns each report into a call on its owner, and
 * the outcome is read from the lists of the test audio service and from the animation's chain of
 * records. The record pool, its limit and the alternate event callback are static, so TearDown
 * puts them back after each test. Skins and animations are fetched by name, so setting them up
 * again overwrites their definitions.
 */
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto_animation_services_test_support.h"
#include "kelto_animation_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// The sound is held by a record and moved to bone 0 in each pass while its event plays. With flags
// 0 no record is made and the sound cannot be moved or stopped later.
const u32 SM_FOLLOWS = 0x1;
// The sound is held by a record until the controller no longer says it plays the animation.
const u32 SM_STOPS = 0x8;

// A marker ID is what a report names; the other values say what it sets off. Zero in one of the
// last three means the marker has no such part, so (0x110, 0xE5, 0xEA) has an alternative event
// but no dialogue and no sample.
Kelto_Hierarchy_SoundDefinition SoundMarkerDefinition(s32 iMarker, u32 uEvent, u32 uAlternative = 0, u32 uDialogue = 0,
                                                      u32 uSample = 0)
{
    Kelto_Hierarchy_SoundDefinition xDefinition;
    xDefinition.m_iSoundID = iMarker;
    xDefinition.m_uSoundEventHash = uEvent;
    xDefinition.m_uAlternativeSoundEventHash = uAlternative;
    xDefinition.m_uHeldEventValue = uDialogue;
    xDefinition.m_uSoundHash = uSample;
    return xDefinition;
}

Kelto_HierarchyAnim* SoundMarkerAnim(const char* szName, const std::vector<Kelto_Hierarchy_SoundDefinition>& axDefinitions)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // The result is ignored because a name used before is as good as a new one: the definitions
    // are overwritten either way.
    Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim);
    pxAnim->m_axSoundDefinitions = axDefinitions;
    // Must agree with the list, so that an empty list also reads as having no definitions.
    pxAnim->m_bHasSoundDefinitions = !axDefinitions.empty();
    return pxAnim;
}

// A controller that reports the markers a test gives it, and plays one hierarchy animation while told so.
class SoundMarkerTestController : public Kelto_TestAnimController
{
public:
    using Kelto_TestAnimController::Kelto_TestAnimController;
    // bRanged chooses between the looping call, repeated each frame while the marker lasts, and
    // the instant call, made once.
    struct Report
    {
        u32 uMarker;
        u32 uFlags;
        bool bRanged;
    };
    void ReportSoundMarkers() override
    {
        for (const Report& r : m_axReports)
        {
            // A ranged marker is reported without a position. An instant one gets a fixed
            // position, whose y of 2 the first test looks for.
            if (r.bRanged)
                GetOwner()->ContinueLoopingSoundMarker(r.uMarker, m_pxAnim, r.uFlags);
            else
                GetOwner()->PlaySoundMarker(r.uMarker, m_pxAnim, Kelto_Vector_3(1.0f, 2.0f, 3.0f), r.uFlags);
        }
        // A report counts once, even if this runs again before Pass fills the list anew.
        m_axReports.clear();
    }
    // Decides how long an SM_STOPS sound lives. It turns false when m_bPlaying is cleared, when
    // m_pxAnim is null, or when m_pxAnim is switched to an animation with another hash.
    bool IsPlayingAnimation(u32 uAnimHashID) const override
    {
        return m_bPlaying && m_pxAnim && m_pxAnim->GetHashID() == uAnimHashID;
    }
    // Also handed over with each report, so changing it changes whose definition table is
    // searched.
    const Kelto_HierarchyAnim* m_pxAnim = nullptr;
    bool m_bPlaying = true;
    std::vector<Report> m_axReports;
};

class AnimationSoundMarkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_xClock.StepFrames(1);
        Kelto_Hierarchy* pxSkin = Kelto_TestMarkerSkin("sm_skin", 2, {{0x51u, Kelto_Vector_3(0.0f, 0.0f, 0.0f)}});
        // One marker of each kind: plain, with an alternative event, with dialogue, and with a raw
        // sample. Marker 0x200 is left out on purpose, as it belongs to the animation's table.
        pxSkin->m_axSoundDefinitions = {SoundMarkerDefinition(0x100, 0xE1), SoundMarkerDefinition(0x110, 0xE5, 0xEA),
                                        SoundMarkerDefinition(0x120, 0xE6, 0, 0xD1),
                                        SoundMarkerDefinition(0x130, 0xE7, 0, 0, 0x5A5A)};
        pxSkin->m_bHasSoundDefinitions = true;
        // The animation gets its skin by hash, so the skin has to exist by now.
        m_pxAnimation.reset(new Kelto_Animation(pxSkin->GetHashID()));
        m_pxAnimation->SetEntityGuid(1001);
        m_pxAnimation->SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 5.0f), Kelto_Maths::IdentityMatrix3x3);
        // The controller is handed over and not deleted by the fixture, so this pointer should not
        // be used once m_pxAnimation is reset.
        m_pxController = new SoundMarkerTestController(0x77, KAC_FLAG_ENABLED, 10);
        m_pxAnimation->GetControllerData().AddControllerAnimation(m_pxController, nullptr, nullptr, *m_pxAnimation);
        m_pxController->m_pxAnim = SoundMarkerAnim("sm_walk", {SoundMarkerDefinition(0x200, 0xE2)});
        // Holds every event that the definitions in these tests name. The dialogue value 0xD1 is
        // not a sound event; the dialogue test adds it to m_xDialogue itself.
        m_xAudio.m_xEvents = {0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xEA, 0xEB};
        // The pool is shared by the whole process, so TearDown compares with this count and not
        // with zero.
        m_uRecordsBefore = Kelto_Animation_System::GetNumSoundMarkerInstances();
    }
    void TearDown() override
    {
        // Must come before the count below, since destroying the animation is what gives its
        // records back. In the dialogue test the pointer is already empty and this does nothing.
        m_pxAnimation.reset();
        Kelto_Animation::SetAlternateSoundEventCallback(nullptr);
        Kelto_Animation_System::SetMaxSoundMarkerInstances(Kelto_Animation_System::NO_SOUND_MARKER_LIMIT);
        EXPECT_EQ(Kelto_Animation_System::GetNumSoundMarkerInstances(), m_uRecordsBefore) << "every record went back";
    }
    // One frame's sound pass with these reports.
    void Pass(const std::vector<SoundMarkerTestController::Report>& axReports)
    {
        // Replaces the whole list, so an empty argument stands for a frame in which no marker was
        // reported.
        m_pxController->m_axReports = axReports;
        m_pxAnimation->PlaySoundsForLastFrame();
        // Stepping after the pass gives the next Pass a frame of its own, which ranged markers
        // need to be seen as no longer reported.
        m_xClock.StepFrames(1);
    }
    // Counts this animation's chain only, while GetNumSoundMarkerInstances counts the whole pool.
    u32 Records() const
    {
        u32 u = 0;
        for (const Kelto_Animation_SoundMarkerInstance* p = m_pxAnimation->GetFirstSoundMarkerInstance(); p;
             p = p->m_pxNext)
            ++u;
        return u;
    }
    Kelto_Vector_3 Bone0() const
    {
        Kelto_Vector_3 xPosition;
        // A fatal ASSERT cannot be used in a function that returns a value, so a failure is noted
        // and the position is returned as it stands.
        EXPECT_TRUE(m_pxAnimation->GetBoneTransform(0, &xPosition, nullptr, true));
        return xPosition;
    }

    Kelto_TestClock m_xClock;
    // Declared before the animation and so destroyed after it, because an animation being
    // destroyed may still stop a line through this service.
    Kelto_TestAudioService m_xAudio;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    SoundMarkerTestController* m_pxController = nullptr;
    u32 m_uRecordsBefore = 0;
};
} // namespace

TEST_F(AnimationSoundMarkerTest, AnInstantMarkerPlaysFreeOrFollowsBoneZeroUntilItsEventEnds)
{
    Pass({{0x100, 0, false}});
    ASSERT_EQ(m_xAudio.m_axPlays.size(), 1u);
    EXPECT_EQ(m_xAudio.m_axPlays[0].uEvent, 0xE1u);
    EXPECT_FALSE(m_xAudio.m_axPlays[0].bHolder) << "flags 0: the sound plays out by itself";
    EXPECT_EQ(m_xAudio.m_axPlays[0].uGuid, 1001u);
    EXPECT_NEAR(m_xAudio.m_axPlays[0].xPosition.y, 2.0f, 1e-6f);
    EXPECT_EQ(Records(), 0u);

    Pass({{0x100, SM_FOLLOWS, false}});
    ASSERT_EQ(m_xAudio.m_axPlays.size(), 2u);
    EXPECT_TRUE(m_xAudio.m_axPlays[1].bHolder);
    const s32 iHandle = m_xAudio.m_axPlays[1].iHandle;
    ASSERT_EQ(Records(), 1u);
    EXPECT_EQ(m_pxAnimation->GetFirstSoundMarkerInstance()->m_iSoundHandle, iHandle);
    // Drops moves made by the starting pass, so that two empty passes must give exactly two
    // entries.
    m_xAudio.m_axPositions.clear();
    Pass({});
    Pass({});
    ASSERT_EQ(m_xAudio.m_axPositions.size(), 2u) << "moved once a pass while it plays";
    const Kelto_Vector_3 xBone = Bone0();
    EXPECT_EQ(m_xAudio.m_axPositions[1].first, iHandle);
    EXPECT_NEAR(m_xAudio.m_axPositions[1].second.x, xBone.x, 1e-5f);
    EXPECT_NEAR(m_xAudio.m_axPositions[1].second.z, xBone.z, 1e-5f);

    // Taking the handle out of the playing set acts as the event's end. The next pass removes the
    // record without moving the sound, so the move count stays at 2.
    m_xAudio.m_xPlaying.erase(iHandle);
    Pass({});
    EXPECT_EQ(Records(), 0u) << "the record goes with its ended event";
    EXPECT_EQ(m_xAudio.m_axPositions.size(), 2u);
}

TEST_F(AnimationSoundMarkerTest, ARangedMarkerNotReportedForAFrameStopsAndGoes)
{
    Pass({{0x200, 0, true}});
    ASSERT_EQ(m_xAudio.m_axPlays.size(), 1u) << "started in the pass of the frame that reported it";
    EXPECT_EQ(m_xAudio.m_axPlays[0].uEvent, 0xE2u);
    const s32 iHandle = m_xAudio.m_axPlays[0].iHandle;
    Pass({{0x200, 0, true}});
    EXPECT_EQ(m_xAudio.m_axPlays.size(), 1u) << "a playing loop is only moved";
    EXPECT_FALSE(m_xAudio.m_axPositions.empty());
    EXPECT_EQ(Records(), 1u);
    // A single pass without a report is enough: the loop is stopped by its handle and its record
    // goes at once.
    Pass({});
    EXPECT_EQ(Records(), 0u);
    ASSERT_EQ(m_xAudio.m_aiStopped.size(), 1u);
    EXPECT_EQ(m_xAudio.m_aiStopped[0], iHandle);
}

TEST_F(AnimationSoundMarkerTest, ASecondAnimationOnTheSameRangedMarkerReplacesADifferentEvent)
{
    // All three animations use marker 0x300; the first two name event 0xE3 and the third 0xE4.
    // What matters is therefore the event, not which animation reports it.
    const Kelto_HierarchyAnim* pxFirst = SoundMarkerAnim("sm_loop_a", {SoundMarkerDefinition(0x300, 0xE3)});
    const Kelto_HierarchyAnim* pxSame = SoundMarkerAnim("sm_loop_b", {SoundMarkerDefinition(0x300, 0xE3)});
    const Kelto_HierarchyAnim* pxOther = SoundMarkerAnim("sm_loop_c", {SoundMarkerDefinition(0x300, 0xE4)});
    m_pxController->m_pxAnim = pxFirst;
    Pass({{0x300, 0, true}});
    const s32 iFirst = m_xAudio.HandleOf(0xE3);
    ASSERT_NE(iFirst, -1);

    m_pxController->m_pxAnim = pxSame;
    Pass({{0x300, 0, true}});
    EXPECT_TRUE(m_xAudio.m_aiStopped.empty()) << "the same event plays on";
    // The sound is untouched, but its record now names the animation that reported it last.
    EXPECT_EQ(m_pxAnimation->GetFirstSoundMarkerInstance()->m_uAnimationHash, pxSame->GetHashID());

    m_pxController->m_pxAnim = pxOther;
    Pass({{0x300, 0, true}});
    ASSERT_EQ(m_xAudio.m_aiStopped.size(), 1u);
    EXPECT_EQ(m_xAudio.m_aiStopped[0], iFirst);
    EXPECT_NE(m_xAudio.HandleOf(0xE4), -1) << "the new event starts in the same pass";
    ASSERT_EQ(Records(), 1u);
    EXPECT_EQ(m_pxAnimation->GetFirstSoundMarkerInstance()->m_uEventHash, 0xE4u);
}

TEST_F(AnimationSoundMarkerTest, ASoundThatStopsWithItsAnimationStopsAtTheFirstPassAfterIt)
{
    Pass({{0x100, SM_STOPS, false}});
    const s32 iHandle = m_xAudio.HandleOf(0xE1);
    ASSERT_NE(iHandle, -1);
    // Unlike a ranged marker, this one needs no new report to stay alive.
    Pass({});
    EXPECT_EQ(Records(), 1u) << "kept while its controller plays the animation";
    // The event has not ended in the audio service, so the stop below can only come from the
    // controller's answer.
    m_pxController->m_bPlaying = false;
    Pass({});
    EXPECT_EQ(Records(), 0u);
    ASSERT_EQ(m_xAudio.m_aiStopped.size(), 1u);
    EXPECT_EQ(m_xAudio.m_aiStopped[0], iHandle);
}

TEST_F(AnimationSoundMarkerTest, TheAlternativeEventIsChosenOnlyWhenTheGamesTestSaysSo)
{
    struct Case
    {
        bool bCallback;
        u32 uGuid;
        u32 uExpected;
    };
    // The game's test: every GUID but 999 (no entity) and the local player's, here 1002.
    const Case axCases[] = {{false, 1001, 0xE5}, {true, 1001, 0xEA}, {true, 999, 0xE5}, {true, 1002, 0xE5}};
    // Marker 0x110 has event 0xE5 and alternative 0xEA. Without a callback 0xE5 plays; with it,
    // 1001 passes the test and gives 0xEA, while 999 and 1002 fail it and give 0xE5.
    for (const Case& c : axCases)
    {
        if (c.bCallback)
            Kelto_Animation::SetAlternateSoundEventCallback([](u32 uGuid) { return uGuid != 999 && uGuid != 1002; });
        else
            Kelto_Animation::SetAlternateSoundEventCallback(nullptr);
        m_pxAnimation->SetEntityGuid(c.uGuid);
        m_xAudio.m_axPlays.clear();
        Pass({{0x110, 0, false}});
        ASSERT_EQ(m_xAudio.m_axPlays.size(), 1u) << c.uGuid;
        EXPECT_EQ(m_xAudio.m_axPlays[0].uEvent, c.uExpected) << c.uGuid << " " << c.bCallback;
    }
    // A marker without an alternative plays its event whatever the test says.
    m_xAudio.m_axPlays.clear();
    // The last case left the callback installed and 1001 passes it, so only the missing
    // alternative can keep 0xE1 here.
    m_pxAnimation->SetEntityGuid(1001);
    Pass({{0x100, 0, false}});
    ASSERT_EQ(m_xAudio.m_axPlays.size(), 1u);
    EXPECT_EQ(m_xAudio.m_axPlays[0].uEvent, 0xE1u);
}

TEST_F(AnimationSoundMarkerTest, AMarkerOfACarriedAnimationsSkinIsFoundThroughItsAttachment)
{
    Kelto_Hierarchy* pxChildSkin = Kelto_TestMarkerSkin("sm_child", 1, {});
    pxChildSkin->m_axSoundDefinitions = {SoundMarkerDefinition(0x400, 0xEB)};
    pxChildSkin->m_bHasSoundDefinitions = true;
    Kelto_Animation* pxChild = new Kelto_Animation(pxChildSkin->GetHashID());
    ASSERT_TRUE(m_pxAnimation->AttachAnimation(pxChild, 0x51u, true, 3));
    // The parent's skin has no marker 0x400, so a result can only come from the attached child.
    const Kelto_Hierarchy_SoundDefinition* pxDefinition = m_pxAnimation->FindSoundMarker(0x400u);
    ASSERT_NE(pxDefinition, nullptr);
    EXPECT_EQ(pxDefinition->m_uSoundEventHash, 0xEBu);
    EXPECT_EQ(m_pxAnimation->FindSoundMarker(0x401u), nullptr);
    // The hierarchy animation's own table is asked last.
    EXPECT_EQ(m_pxAnimation->FindSoundMarker(0x200u), nullptr);
    // The same marker that was just not found turns up once the animation is passed in.
    ASSERT_NE(m_pxAnimation->FindSoundMarker(0x200u, m_pxController->m_pxAnim), nullptr);
    Pass({{0x400, 0, false}});
    ASSERT_EQ(m_xAudio.m_axPlays.size(), 1u);
    EXPECT_EQ(m_xAudio.m_axPlays[0].uEvent, 0xEBu);
}

TEST_F(AnimationSoundMarkerTest, ALoopingEventOnAnInstantMarkerAndAnEmptyPoolPlayNothing)
{
    // With flags 0 no record would hold the sound, so nothing could end a loop; the marker is
    // refused with a report.
    m_xAudio.m_xLooping.insert(0xE1);
    {
        Kelto_TestAssertCapture xAsserts;
        Pass({{0x100, 0, false}});
        EXPECT_TRUE(xAsserts.Has("is looping."));
        EXPECT_TRUE(m_xAudio.m_axPlays.empty());
    }
    m_xAudio.m_xLooping.clear();

    // A limit equal to the number in use leaves no record to hand out.
    Kelto_Animation_System::SetMaxSoundMarkerInstances(Kelto_Animation_System::GetNumSoundMarkerInstances());
    // The first three reports each need a record, so they stay silent.
    Pass({{0x100, SM_FOLLOWS, false}, {0x100, SM_STOPS, false}, {0x200, 0, true}, {0x120, 0, false}});
    EXPECT_EQ(Records(), 0u);
    // Only the sound of the dialogue marker, which needs no record, plays; its line needs one and does not start.
    ASSERT_EQ(m_xAudio.m_axPlays.size(), 1u);
    EXPECT_EQ(m_xAudio.m_axPlays[0].uEvent, 0xE6u);
    EXPECT_FALSE(m_xAudio.m_axPlays[0].bHolder);
    EXPECT_TRUE(m_xAudio.m_auLines.empty());
    Pass({{0x100, 0, false}});
    EXPECT_EQ(m_xAudio.m_axPlays.size(), 2u) << "a free sound needs no record";
}

TEST_F(AnimationSoundMarkerTest, DialogueRecordsStartTheirLineAndGoWhenItEndsOrIsMissing)
{
    // 0xD1 is not yet in m_xDialogue, so the line cannot start.
    Pass({{0x120, 0, false}});
    EXPECT_EQ(Records(), 0u) << "a dialogue event that does not exist removes its record in the same pass";
    EXPECT_TRUE(m_xAudio.m_auLines.empty());

    m_xAudio.m_xDialogue.insert(0xD1);
    Pass({{0x120, 0, false}});
    ASSERT_EQ(m_xAudio.m_auLines.size(), 1u);
    EXPECT_EQ(m_xAudio.m_auLines[0], 0xD1u);
    ASSERT_EQ(Records(), 1u);
    // For a dialogue record this handle is the line's, which is why it is looked up in
    // m_xLinesPlaying below.
    const s32 iLine = m_pxAnimation->GetFirstSoundMarkerInstance()->m_iSoundHandle;
    Pass({});
    EXPECT_EQ(m_xAudio.m_iLineMoves, 1);
    m_xAudio.m_xLinesPlaying.erase(iLine);
    Pass({});
    EXPECT_EQ(Records(), 0u);

    // Destroying the animation stops a line still playing.
    Pass({{0x120, 0, false}});
    ASSERT_EQ(Records(), 1u);
    const s32 iSecond = m_pxAnimation->GetFirstSoundMarkerInstance()->m_iSoundHandle;
    m_pxAnimation.reset();
    ASSERT_EQ(m_xAudio.m_aiLinesStopped.size(), 2u) << "a record removed stops its line, ended or not";
    EXPECT_EQ(m_xAudio.m_aiLinesStopped[1], iSecond);
}

TEST_F(AnimationSoundMarkerTest, ARawSampleIsReportedOnceWhileItsVoiceIsAskedForEveryPass)
{
    Kelto_TestAssertCapture xAsserts;
    Pass({{0x130, 0, false}});
    // Taken after the first pass, so the test does not depend on how many reports that pass makes,
    // only on none being added.
    const std::size_t uReports = xAsserts.Count();
    EXPECT_TRUE(xAsserts.Has("should use sound events for audio"));
    EXPECT_TRUE(xAsserts.Has("Failed to create audio voice"));
    for (int i = 0; i < 5; ++i)
        Pass({{0x130, 0, false}});
    EXPECT_EQ(xAsserts.Count(), uReports) << "no report for the sample after its first";
    // One pass above and five in the loop: the voice is asked for again each time, though its
    // failure is reported only once.
    EXPECT_EQ(m_xAudio.m_iVoices, 6);
    EXPECT_EQ(m_xAudio.m_axPlays.size(), 6u) << "its sound event plays every pass";
}
