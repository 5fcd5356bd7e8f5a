/*
 * Checks when a container's sound event part plays, mutes, moves and stops its sound, by
 * installing a recorder in place of the sound event system and comparing the text of its calls.
 * Placed defines, makes and initialises a part, Run fires its first timer and ticks it, and Take
 * returns the calls since the last look. The recorder also keeps the playing state and volume by
 * handle, so a test can end a sound by hand and see how the part reacts. Definitions are global,
 * so cases that call Placed again destroy the part and clear the set first.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_soundevent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_part_test_support.h"

namespace soundevent_part_test
{
using namespace container_part_test;
using Sound = Kelto_ClientContainerInstance_SoundEvent;
const u32 SOUND = 0x51A7B196u;
const u32 EVENT = 0x51A7B19Eu;
const u32 MISSING_EVENT = 0x51A7B19Du;

// The sound event system's side: events by hash, handles counted from 7, each call written down.
class RecordingSounds : public Kelto_ContainerSoundEventCalls
{
public:
    bool IsInstalled() override { return true; }
    Kelto_SoundEvent* FindEvent(u32 uHash) override
    {
        // The address is just a non-null token for "found". PlayEvent ignores it, and nothing in
        // the recorder reads through it.
        return uHash == EVENT ? reinterpret_cast<Kelto_SoundEvent*>(&m_iNextHandle) : nullptr;
    }
    void PlayEvent(Kelto_SoundEvent*, s32* piHandle, const Kelto_Vector_3* pxPosition, f32 fVolume, s32 iSourceGuid,
                   f32 fPitch) override
    {
        *piHandle = m_iNextHandle++;
        // The new handle goes back through the pointer, and later calls must name it. The state is
        // filed under the same number for IsEventPlaying and GetEventVolume.
        m_xPlaying[*piHandle] = true;
        m_xVolume[*piHandle] = fVolume;
        Log("play %d at %.0f volume %.1f source %d pitch %.1f", *piHandle, pxPosition->x, fVolume, iSourceGuid, fPitch);
    }
    void StopEvent(s32* piHandle, f32 fFadeTime, bool bPlayStopEvent) override
    {
        // A handle of -1 means no sound, so stopping it leaves no trace in the log. The handle is
        // reset to -1 after a stop, which keeps the caller from using it again.
        if (*piHandle != -1)
            Log("stop %d fade %.2f %d", *piHandle, fFadeTime, (int)bPlayStopEvent);
        m_xPlaying[*piHandle] = false;
        *piHandle = -1;
    }
    void FinishWithHandle(s32* piHandle) override
    {
        Log("finish %d", *piHandle);
        *piHandle = -1;
    }
    bool IsEventPlaying(s32 iHandle) override { return m_xPlaying[iHandle]; }
    void SetEventPosition(s32 iHandle, const Kelto_Vector_3* pxPosition) override { Log("move %d to %.0f", iHandle, pxPosition->x); }
    // A handle without a stored volume reads as full volume. A plain map lookup would give 0.0 and
    // make it look muted.
    f32 GetEventVolume(s32 iHandle) override { return m_xVolume.count(iHandle) ? m_xVolume[iHandle] : 1.0f; }
    void SetEventVolume(s32 iHandle, f32 fVolume) override
    {
        m_xVolume[iHandle] = fVolume;
        Log("volume %d %.1f", iHandle, fVolume);
    }
    template <class... T>
    void Log(const char* szFormat, T... a)
    {
        char ac[128];
        std::snprintf(ac, sizeof(ac), szFormat, a...);
        m_asCalls.push_back(ac);
    }
    // The calls since the last look.
    std::string Take()
    {
        std::string s;
        for (const std::string& sCall : m_asCalls)
            s += (s.empty() ? "" : "; ") + sCall;
        m_asCalls.clear();
        return s;
    }
    s32 m_iNextHandle = 7;
    std::map<s32, bool> m_xPlaying;
    std::map<s32, f32> m_xVolume;
    std::vector<std::string> m_asCalls;
};

class SoundPartTest : public PartFixture
{
protected:
    // The recorder is installed before any part exists, and the parent stands at the origin, so a
    // part's own x is what shows in the log.
    void SetUp() override
    {
        PartFixture::SetUp();
        Kelto_ContainerSoundEventCalls::Set(&m_xSounds);
        m_pxParent->UpdateTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    }
    // Destroying a part can stop its sound, so the recorder stays installed until the parts are
    // gone.
    void TearDown() override
    {
        for (Kelto_ClientContainerInstance* px : m_apxParts)
            Kelto_Container_System::DestroyClientInstance(px);
        m_apxParts.clear();
        Kelto_ContainerSoundEventCalls::Set(nullptr);
        PartFixture::TearDown();
    }
    // Defines the part anew on each call, always under SOUND. The transform comes before
    // Initialise, so the first play is logged "at 4". Playing waits for the first timer, which the
    // caller triggers with Run(1).
    Sound* Placed(u32 uFlags, u32 uEvent = EVENT)
    {
        Kelto_Container_SoundEvent& x = Define<Kelto_Container_SoundEvent>(KeltoContainerClass_SoundEvent, SOUND);
        x.m_uSoundEventHash = uEvent;
        x.m_uSoundFlags = uFlags;
        Sound* px = Make<Sound>(SOUND);
        px->UpdateTransform(Kelto_Vector_3(4.0f, 0.0f, 0.0f), Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
        Initialise(*px);
        return px;
    }
    RecordingSounds m_xSounds;
};

TEST_F(SoundPartTest, TheEnabledStateRestartsOrMutesAsTheFlagsSay)
{
    // Flag bit 1: follows SetEnabled; bit 2: inverted; bit 3: restarts instead of muting.
    struct Case
    {
        u32 uFlags;
        const char* szFirstTimer;
        const char* szDisabled;
        const char* szEnabled;
    };
    // 0x2 mutes, so the first timer plays and then sets the volume for the current state; 0x6 adds
    // the inversion, and an enabled part therefore starts at 0.0. 0xA is 0x2 with 0x8: nothing
    // plays at the timer, only on SetEnabled(true). In 0xE the inversion moves that play to
    // SetEnabled(false). 0x8 without 0x2 acts like 0x0.
    const Case axCases[] = {
        {0x0, "play 7 at 4 volume 1.0 source 12300 pitch 1.0", "", ""},
        {0x8, "play 7 at 4 volume 1.0 source 12300 pitch 1.0", "", ""},
        {0x2, "play 7 at 4 volume 1.0 source 12300 pitch 1.0; volume 7 1.0", "volume 7 0.0", "volume 7 1.0"},
        {0x6, "play 7 at 4 volume 1.0 source 12300 pitch 1.0; volume 7 0.0", "volume 7 1.0", "volume 7 0.0"},
        {0xA, "", "", "play 7 at 4 volume 1.0 source 12300 pitch 1.0"},
        {0xE, "", "play 7 at 4 volume 1.0 source 12300 pitch 1.0", ""},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uFlags);
        // Restarts the handles at 7, which the expected strings rely on. It is assigned in place,
        // so the pointer given to Set stays good.
        m_xSounds = RecordingSounds();
        Sound* px = Placed(c.uFlags);
        EXPECT_EQ(m_xSounds.Take(), "") << "nothing plays inside Initialise";
        Run(1);
        EXPECT_EQ(m_xSounds.Take(), c.szFirstTimer);
        px->SetEnabled(false);
        EXPECT_EQ(m_xSounds.Take(), c.szDisabled);
        px->SetEnabled(true);
        EXPECT_EQ(m_xSounds.Take(), c.szEnabled);
        Destroy(px);
        // Drops the stop call from the destruction, which is not what this table checks.
        m_xSounds.Take();
        Kelto_Container_System::GetSet().Clear();
    }
}

TEST_F(SoundPartTest, APartThatStartsOffDoesSoOnlyAsItsTreeIsMade)
{
    bool* const apbPhases[] = {&Kelto_ClientContainer_StaticFlags::s_bActivationInProgress,
                               &Kelto_ClientContainer_StaticFlags::s_bCreateMessageInProgress, nullptr};
    for (bool* pbPhase : apbPhases)
    {
        SCOPED_TRACE(pbPhase != nullptr);
        m_xSounds = RecordingSounds();
        if (pbPhase)
            *pbPhase = true;
        // Bit 0 of the flags asks for a start in the off state. The phase flag stays up through
        // Make and Initialise, and is lowered before the clock runs.
        Sound* px = Placed(0x1);
        if (pbPhase)
            *pbPhase = false;
        EXPECT_EQ(px->IsOff(), pbPhase != nullptr);
        Run(1);
        EXPECT_EQ(m_xSounds.Take(), pbPhase ? "" : "play 7 at 4 volume 1.0 source 12300 pitch 1.0")
            << "a part made off registers no first play";
        Destroy(px);
        m_xSounds.Take();
        Kelto_Container_System::GetSet().Clear();
    }
}

TEST_F(SoundPartTest, ARestartingSoundStartsFromTheBeginningEachTimeEvenWhileOff)
{
    Sound* px = Placed(0xA);
    Run(1);
    px->SwitchOff();
    // The part is off, yet enabling it still plays. The empty log up to here shows that neither
    // the first timer nor SwitchOff made a call.
    px->SetEnabled(true);
    EXPECT_EQ(m_xSounds.Take(), "play 7 at 4 volume 1.0 source 12300 pitch 1.0");
    px->SetEnabled(true);
    // The second enable fades the old sound over 0.25 and plays under a new handle, 8, instead of
    // carrying on with 7.
    EXPECT_EQ(m_xSounds.Take(), "stop 7 fade 0.25 1; play 8 at 4 volume 1.0 source 12300 pitch 1.0");
    // A muting sound leaves the volume alone while the part is off.
    Destroy(px);
    m_xSounds.Take();
    Kelto_Container_System::GetSet().Clear();
    Sound* pxMuting = Placed(0x2);
    Run(1);
    m_xSounds.Take();
    pxMuting->SwitchOff();
    // On a part that is on, these flags would set the volume to 0.0 here.
    pxMuting->SetEnabled(false);
    EXPECT_EQ(m_xSounds.Take(), "");
}

TEST_F(SoundPartTest, AnEndedSoundSwitchesThePartOffAtTheNextTickAndALoopingOneKeepsIt)
{
    Sound* px = Placed(0x0);
    Run(1);
    m_xSounds.Take();
    Run(5);
    EXPECT_TRUE(px->IsOn()) << "still playing";
    EXPECT_EQ(m_xSounds.Take(), "");
    // Ends the sound from the system's side, so the next tick finds handle 7 no longer playing.
    m_xSounds.m_xPlaying[7] = false;
    Run(1);
    EXPECT_TRUE(px->IsOff());
    EXPECT_EQ(px->GetSoundEventHandle(), -1);
    // An ended sound is finished and not stopped: there is nothing left to fade, but the handle
    // must still be given back.
    EXPECT_EQ(m_xSounds.Take(), "finish 7");
    Run(2);
    EXPECT_EQ(m_xSounds.Take(), "") << "nothing more once the handle is given up";
}

TEST_F(SoundPartTest, DestructionFadesAnAudibleSoundAndEndsAMutedOneWithItsOwnFade)
{
    // The volume at the time of destruction makes the difference. An audible sound gets a 0.25
    // fade and its stop event; one muted to 0.0 gets a fade time of -1 and no stop event.
    const struct
    {
        bool bMute;
        const char* szStop;
    } axCases[] = {{false, "stop 7 fade 0.25 1"}, {true, "stop 7 fade -1.00 0"}};
    for (const auto& c : axCases)
    {
        m_xSounds = RecordingSounds();
        Sound* px = Placed(0x2);
        Run(1);
        if (c.bMute)
            px->SetEnabled(false);
        m_xSounds.Take();
        Destroy(px);
        EXPECT_EQ(m_xSounds.Take(), c.szStop);
        Kelto_Container_System::GetSet().Clear();
    }
}

TEST_F(SoundPartTest, NoEventHashNeverPlaysAndAMissingEventIsReported)
{
    {
        Kelto_TestAssertCapture xReports;
        // Flags 0xA would play on SetEnabled(true), so the silence covers both ways of starting a
        // sound, the timer and the enable. A hash of 0 means no event and is not an error.
        Sound* px = Placed(0xA, 0);
        Run(1);
        px->SetEnabled(true);
        EXPECT_EQ(m_xSounds.Take(), "");
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        Destroy(px);
        Kelto_Container_System::GetSet().Clear();
    }
    Kelto_TestAssertCapture xReports;
    // A hash that is set but not found is an error in the data, so it must be reported with the
    // hash and the entity, and nothing is played.
    Placed(0x0, MISSING_EVENT);
    Run(1);
    EXPECT_EQ(m_xSounds.Take(), "");
    EXPECT_TRUE(xReports.Has("Failed to find sound event (0x51a7b19d) for container entity 12300")) << xReports.Text();
}

TEST_F(SoundPartTest, ThePlayingSoundFollowsThePart)
{
    Sound* px = Placed(0x0);
    Run(1);
    m_xSounds.Take();
    const Kelto_Matrix_3x3 xI(1, 0, 0, 0, 1, 0, 0, 0, 1);
    px->UpdateTransform(Kelto_Vector_3(5.0f, 0.0f, 0.0f), xI);
    px->SetTransform(Kelto_Vector_3(6.0f, 0.0f, 0.0f), xI, false);
    px->Teleport(Kelto_Vector_3(7.0f, 0.0f, 0.0f), xI);
    // The step to 6 is missing from the log: UpdateTransform and Teleport move the sound right
    // away, while SetTransform leaves it behind.
    EXPECT_EQ(m_xSounds.Take(), "move 7 to 5; move 7 to 7") << "SetTransform moves it only under external control";
    px->SetExternallyControlled();
    px->SetTransform(Kelto_Vector_3(8.0f, 0.0f, 0.0f), xI, false);
    EXPECT_EQ(m_xSounds.Take(), "move 7 to 8");
}
} // namespace soundevent_part_test
