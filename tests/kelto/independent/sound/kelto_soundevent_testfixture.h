/*
 * Provides the shared fixture and log helpers for the sound event tests, which run with or without
 * voices according to a bool parameter. Set-up brings up the audio system, the mixer, a resource
 * bank and then the sound events, and tear-down takes them away starting from the sound events.
 * The helpers put samples and events into the global storage, and a test then steps frames to let
 * the systems act on them. Because these systems are static, state left by one test would reach
 * the next unless both ends of the fixture run.
 */
#ifndef KELTO_SOUNDEVENT_TESTFIXTURE_H
#define KELTO_SOUNDEVENT_TESTFIXTURE_H

// The sound event system over the mixer and the audio system, on the platform of this server
// (a voice handle without a voice) or on the fake platform with voices (the parameter), with
// a stepped clock, seeded random draws, listener 0 at the origin and no engine camera.

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_logfilemanager.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_controller.h"
#include "kelto/independent/sound/kelto_soundevent_instance.h"
#include "kelto/independent/sound/kelto_soundevent_storage.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/sound/kelto_audio_fakevoice.h"

namespace kelto_soundevent_test
{
typedef Kelto_SoundEvent_System SoundEvents;

const u32 uSOUND_EVENT_TEST_BANK = 0x51A7B0BBu;

inline const Kelto_Audio_CameraHooks& NoCameras()
{
    // Static because the audio system is given its address, which stays set until TearDown
    // replaces it with null. The lambdas capture nothing, so they can serve as plain function
    // pointers.
    static const Kelto_Audio_CameraHooks s_x = {
        [](u32) {},
        []() { return 0xFFFFu; },
        []() { return 0; },
        [](u32) { return false; },
        [](u32, Kelto_Vector_3&, Kelto_Matrix_3x3&) {},
    };
    return s_x;
}

// Closes the dump file (which the next write opens afresh) after one more line, so that the
// close always finds it open.
inline void CloseSoundEventsLog()
{
    Kelto_LogFile_Printf("logfiles\\SoundEvents.txt", "\n");
    Kelto_LogFile_Manager::GetInstance().Close("logfiles\\SoundEvents.txt");
}

inline std::string ReadSoundEventsLog()
{
    // The file is closed first so that buffered text is on disk. The result therefore ends with
    // the extra newline that closing writes, and it is empty if the file cannot be opened.
    CloseSoundEventsLog();
    std::ifstream xFile(std::string(Kelto_LogFile_GetDirectory()) + "/SoundEvents.txt", std::ios::binary);
    std::stringstream xText;
    xText << xFile.rdbuf();
    return xText.str();
}

inline std::size_t CountOf(const std::string& sText, const std::string& sPart)
{
    // Counts matches that do not overlap: "aa" is found twice in "aaaa". sPart must not be empty,
    // because the search moves on by its length.
    std::size_t uCount = 0;
    for (std::size_t u = sText.find(sPart); u != std::string::npos; u = sText.find(sPart, u + sPart.size()))
        ++uCount;
    return uCount;
}

class SoundEventTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        Kelto_Audio_System::SetCameraHooks(&NoCameras());
        Kelto_Audio_System::ResetModule();
        // The platform is chosen before the mixer and the sound events are initialised, so they
        // start on the one the test asks for.
        if (Voiced())
            kelto_audio_test::FakePlatform::Install();
        else
            Kelto_Audio_System::SetPlatformHooks(nullptr);
        Kelto_Audio_System::SetListenerTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), 0);
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_xClock.StepFrames(1, 0.02f);
        Kelto_Sound_Mixer_System::Initialise();
        Kelto_Resource_System::CreateResourceBank(uSOUND_EVENT_TEST_BANK, "TestLevel51", 0);
        // The bank is made current before the sound events start and before a test adds samples or
        // events.
        Kelto_Resource_System::SetCurrentResourceBank(uSOUND_EVENT_TEST_BANK);
        SoundEvents::ResetModule();
        SoundEvents::Initialise();
        Kelto_Random::Seed(222);
        CloseSoundEventsLog();
        // The file is removed so that a test reads its own dump and not an earlier one. It has to
        // be closed by then, as Windows does not normally delete an open file.
        std::remove((std::string(Kelto_LogFile_GetDirectory()) + "/SoundEvents.txt").c_str());
        // Drops reports made during set-up, so a test that counts reports starts from zero.
        m_xAsserts.Clear();
    }
    void TearDown() override
    {
        SoundEvents::SetSoundReportCallback(nullptr, false);
        SoundEvents::ResetModule();
        // A test may have destroyed the bank itself, so it is looked up before it is destroyed
        // here.
        if (Kelto_Resource_System::FindResourceBankIndex(uSOUND_EVENT_TEST_BANK) >= 0)
            Kelto_Resource_System::DestroyResourceBank(uSOUND_EVENT_TEST_BANK);
        Kelto_Sound_Mixer_System::Shutdown();
        Kelto_Timers::SetGameTimeScale(1.0f);
        if (Voiced())
            kelto_audio_test::FakePlatform::Uninstall();
        Kelto_Audio_System::ResetModule();
        Kelto_Audio_System::SetCameraHooks(nullptr);
    }

    bool Voiced() const { return GetParam(); }

    static Kelto_SoundSample* Sample(const char* szName, bool bLooping = false)
    {
        // Whether the name was already stored is not passed on, and the looping flag is written in
        // either case.
        bool bExisted = false;
        Kelto_SoundSample* px = Kelto_SoundEvent_Storage::AddSample(szName, &bExisted);
        px->m_bLooping = bLooping;
        return px;
    }
    // An event over the playables, its type set after them as the loader does.
    static Kelto_SoundEvent* Event(const char* szName, std::initializer_list<Kelto_SoundPlayable*> apxPlayables,
                                   u32 eType = KELTO_PT_CYCLE, bool bLooping = false)
    {
        bool bExisted = false;
        Kelto_SoundEvent* px = Kelto_SoundEvent_Storage::AddEvent(szName, &bExisted, 0);
        // Replaces the whole list, so the event holds just the playables given. They may be other
        // events too, which is how nested events are built.
        px->m_apxPlayables.assign(apxPlayables.begin(), apxPlayables.end());
        px->SetPlaybackType(KELTO_PT_CYCLE);
        px->SetPlaybackType(eType);
        px->m_bLooping = bLooping;
        return px;
    }
    // A one-shot or looping event of one sample.
    static Kelto_SoundEvent* Simple(const char* szName, bool bLooping = false)
    {
        // "Door" gives an event "Door" over a sample "Door_sample", and both get the same looping
        // flag.
        const std::string sSample = std::string(szName) + "_sample";
        return Event(szName, {Sample(sSample.c_str(), bLooping)}, KELTO_PT_CYCLE, bLooping);
    }
    // One frame: the mixer, then the sound events.
    void Frame(f32 fSeconds = 0.02f)
    {
        // The clock steps first, so that both updates work with the new frame's time.
        m_xClock.StepFrames(1, fSeconds);
        Kelto_Sound_Mixer_System::Update();
        SoundEvents::Update();
    }
    void Frames(u32 uCount, f32 fSeconds = 0.02f)
    {
        // The time is per frame: 50 frames at the default 0.02 cover one second.
        for (u32 u = 0; u < uCount; ++u)
            Frame(fSeconds);
    }
    // On the voiced platform every voice ends, as one-shots do once their buffer has played.
    void EndVoices()
    {
        // The fake platform is installed for voiced runs only, so it must not be asked for its
        // voices otherwise.
        if (!Voiced())
            return;
        // Entries may be null and are skipped. Only the playing mark changes here; the systems can
        // react to it in a later frame.
        for (auto& rpx : kelto_audio_test::FakePlatform::Get().m_apxVoices)
            if (rpx)
                rpx->m_bPlaying = false;
    }
    static u32 ActiveHandles()
    {
        u32 uActive = 0;
        SoundEvents::GetActiveEventCounts(&uActive, nullptr);
        return uActive;
    }
    static void PlaceListener(const Kelto_Vector_3& x)
    {
        Kelto_Audio_System::SetListenerTransform(x, Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), 0);
    }

    Kelto_TestClock m_xClock;
    // As a member it exists before SetUp and until after TearDown, so reports from both are
    // captured.
    Kelto_TestAssertCapture m_xAsserts;
};

// GoogleTest needs a distinct name for each parameter, made of letters, digits or underscores.
inline std::string PlatformName(const ::testing::TestParamInfo<bool>& x) { return x.param ? "Voiced" : "ServerPlatform"; }
} // namespace kelto_soundevent_test

#endif
