#include "kelto/independent/sound/kelto_audio_systems_manager.h"

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/sound/kelto_audio_chunkadapter.h"
#include "kelto/independent/sound/kelto_audiodebug.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/independent/sound/kelto_phonon.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_reverbvolume.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/sound/kelto_streamingbackgroundsound.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"

namespace
{
// The repeated-update report is written for the first few frames only.
const u32 MAX_REPEAT_REPORTS = 8;
// The whole update, whoever calls it, is one entry of the frame's CPU profile.
const int iCPU_PROFILE_SOUND_UPDATE = 56;

void AudioSystemInitialise()
{
    Kelto_Audio_System::Initialise();
    Kelto_Audio_ChunkAdapter::Install();
}
void PhononSystemInitialise()
{
    Kelto_Phonon_System::Initialise();
    Kelto_Phonon_System::InstallForSoundControllers();
}
void PhononSystemShutdown()
{
    Kelto_Phonon_System::UninstallForSoundControllers();
    Kelto_Phonon_System::Shutdown();
}
void AudioSystemShutdown()
{
    Kelto_Audio_ChunkAdapter::Uninstall();
    Kelto_Audio_System::Shutdown();
}

const Kelto_Audio_SubsystemOps s_axEngineSubsystems[KELTO_AUDIO_NUM_SUBSYSTEMS] = {
    {"Kelto_Audio_System", &AudioSystemInitialise, &Kelto_Audio_System::Update, &Kelto_Audio_System::Reset,
     &AudioSystemShutdown},
    {"Kelto_Sound_Mixer_System", &Kelto_Sound_Mixer_System::Initialise, &Kelto_Sound_Mixer_System::Update,
     &Kelto_Sound_Mixer_System::Reset, &Kelto_Sound_Mixer_System::Shutdown},
    {"Kelto_SoundEvent_System", &Kelto_SoundEvent_System::Initialise, &Kelto_SoundEvent_System::Update,
     &Kelto_SoundEvent_System::Reset, &Kelto_SoundEvent_System::Shutdown},
    {"Kelto_Dialogue_System", &Kelto_Dialogue_System::Initialise, &Kelto_Dialogue_System::Update,
     &Kelto_Dialogue_System::Reset, &Kelto_Dialogue_System::Shutdown},
    {"Kelto_Phonon_System", &PhononSystemInitialise, &Kelto_Phonon_System::Update, &Kelto_Phonon_System::Reset,
     &PhononSystemShutdown},
    {"Kelto_StreamingBackgroundSound_System", &Kelto_StreamingBackgroundSound_System::Initialise,
     &Kelto_StreamingBackgroundSound_System::Update, &Kelto_StreamingBackgroundSound_System::Reset,
     &Kelto_StreamingBackgroundSound_System::Shutdown},
    {"Kelto_Dynamic_Music_System", &Kelto_Dynamic_Music_System::Initialise, &Kelto_Dynamic_Music_System::Update,
     &Kelto_Dynamic_Music_System::Reset, &Kelto_Dynamic_Music_System::Shutdown},
    {"Kelto_ReverbVolume_System", &Kelto_ReverbVolume_System::Initialise, &Kelto_ReverbVolume_System::Update,
     &Kelto_ReverbVolume_System::Reset, &Kelto_ReverbVolume_System::Shutdown},
    {"Kelto_Audio_DebugTool", &Kelto_AudioDebug::Initialise, nullptr, nullptr, &Kelto_AudioDebug::Shutdown},
    {"Kelto_PC_Steamworks", nullptr, nullptr, &Kelto_PC_Steamworks::ResetClientList, nullptr},
};

struct ManagerModule
{
    const Kelto_Audio_SubsystemOps* pxSubsystems = s_axEngineSubsystems;
    bool bInitialised = false;
    bool bFrameRecorded = false;
    u32 uLastFrame = 0;
    bool bHappenedPreviousUpdate = false;
    u32 uRepeatReports = 0;
};

ManagerModule& Module()
{
    static ManagerModule s_xModule;
    return s_xModule;
}

enum Operation
{
    OP_INITIALISE,
    OP_UPDATE,
    OP_RESET,
    OP_SHUTDOWN,
};

void Run(Kelto_Audio_Subsystem eSubsystem, Operation eOperation)
{
    const Kelto_Audio_SubsystemOps& rx = Module().pxSubsystems[eSubsystem];
    void (*pf)() = eOperation == OP_INITIALISE ? rx.pfInitialise
                   : eOperation == OP_UPDATE   ? rx.pfUpdate
                   : eOperation == OP_RESET    ? rx.pfReset
                                               : rx.pfShutdown;
    if (pf)
        pf();
}

// One guarded update per frame; a second one in the same frame is reported, once in that
// frame, and goes on.
void CheckOncePerFrame()
{
    ManagerModule& m = Module();
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (m.bFrameRecorded && uFrame == m.uLastFrame)
    {
        const bool bHappenedPreviousUpdate = m.bHappenedPreviousUpdate;
        if (bHappenedPreviousUpdate && m.uRepeatReports < MAX_REPEAT_REPORTS)
        {
            ++m.uRepeatReports;
            KELTO_ASSERT(!bHappenedPreviousUpdate, "Audio updated twice in a single frame");
        }
        // Reported for this frame: later repeats in it stay quiet.
        m.bHappenedPreviousUpdate = false;
        return;
    }
    m.bFrameRecorded = true;
    m.uLastFrame = uFrame;
    m.bHappenedPreviousUpdate = true;
}
} // namespace

void Kelto_Audio_Systems_Manager::Initialise()
{
    ManagerModule& m = Module();
    if (m.bInitialised)
    {
        KELTO_ASSERT(false, "Kelto_Audio_Systems_Manager has already been initialised");
        return;
    }
    static const Kelto_Audio_Subsystem s_aeOrder[] = {
        KELTO_AUDIO_SUBSYSTEM_AUDIO_SYSTEM, KELTO_AUDIO_SUBSYSTEM_MIXER,
        KELTO_AUDIO_SUBSYSTEM_SOUND_EVENTS, KELTO_AUDIO_SUBSYSTEM_DIALOGUE,
        KELTO_AUDIO_SUBSYSTEM_PHONONS,      KELTO_AUDIO_SUBSYSTEM_STREAMING_BACKGROUND,
        KELTO_AUDIO_SUBSYSTEM_DYNAMIC_MUSIC, KELTO_AUDIO_SUBSYSTEM_REVERB_VOLUMES,
        KELTO_AUDIO_SUBSYSTEM_DEBUG_PAGES,
    };
    for (Kelto_Audio_Subsystem e : s_aeOrder)
        Run(e, OP_INITIALISE);
    m.bInitialised = true;
}

void Kelto_Audio_Systems_Manager::Update(u32 uFlags)
{
    ManagerModule& m = Module();
    if ((uFlags & KELTO_AUDIO_UPDATE_NO_FRAME_CHECK) == 0)
        CheckOncePerFrame();
    if (!m.bInitialised)
    {
        KELTO_ASSERT(false, "Should not be updating Kelto_Audio_Systems_Manager without initialising first");
        return;
    }
    Kelto_CPUProfile::SetTimerName(iCPU_PROFILE_SOUND_UPDATE, "Sound update");
    Kelto_CPUProfile::StartTimer(iCPU_PROFILE_SOUND_UPDATE);
    Kelto_Audio_System::SetOcclusionAllowed((uFlags & KELTO_AUDIO_UPDATE_OCCLUSION) != 0);
    Run(KELTO_AUDIO_SUBSYSTEM_AUDIO_SYSTEM, OP_UPDATE);
    // Not in bit order: the mixer first, the reverb volumes last.
    static const struct
    {
        u32 uBit;
        Kelto_Audio_Subsystem eSubsystem;
    } s_axOrder[] = {
        {KELTO_AUDIO_UPDATE_MIXER, KELTO_AUDIO_SUBSYSTEM_MIXER},
        {KELTO_AUDIO_UPDATE_SOUND_EVENTS, KELTO_AUDIO_SUBSYSTEM_SOUND_EVENTS},
        {KELTO_AUDIO_UPDATE_DIALOGUE, KELTO_AUDIO_SUBSYSTEM_DIALOGUE},
        {KELTO_AUDIO_UPDATE_PHONONS, KELTO_AUDIO_SUBSYSTEM_PHONONS},
        {KELTO_AUDIO_UPDATE_STREAMING_BACKGROUND, KELTO_AUDIO_SUBSYSTEM_STREAMING_BACKGROUND},
        {KELTO_AUDIO_UPDATE_DYNAMIC_MUSIC, KELTO_AUDIO_SUBSYSTEM_DYNAMIC_MUSIC},
        {KELTO_AUDIO_UPDATE_REVERB_VOLUMES, KELTO_AUDIO_SUBSYSTEM_REVERB_VOLUMES},
    };
    for (const auto& x : s_axOrder)
        if (uFlags & x.uBit)
            Run(x.eSubsystem, OP_UPDATE);
    Kelto_CPUProfile::StopTimer(iCPU_PROFILE_SOUND_UPDATE);
}

void Kelto_Audio_Systems_Manager::Reset()
{
    if (!Module().bInitialised)
        return;
    static const Kelto_Audio_Subsystem s_aeOrder[] = {
        KELTO_AUDIO_SUBSYSTEM_MIXER,          KELTO_AUDIO_SUBSYSTEM_DIALOGUE,
        KELTO_AUDIO_SUBSYSTEM_PHONONS,        KELTO_AUDIO_SUBSYSTEM_STREAMING_BACKGROUND,
        KELTO_AUDIO_SUBSYSTEM_DYNAMIC_MUSIC,  KELTO_AUDIO_SUBSYSTEM_REVERB_VOLUMES,
        KELTO_AUDIO_SUBSYSTEM_SOUND_EVENTS,   KELTO_AUDIO_SUBSYSTEM_STEAMWORKS_CLIENTS,
        KELTO_AUDIO_SUBSYSTEM_AUDIO_SYSTEM,
    };
    for (Kelto_Audio_Subsystem e : s_aeOrder)
        Run(e, OP_RESET);
}

void Kelto_Audio_Systems_Manager::Shutdown()
{
    ManagerModule& m = Module();
    if (!m.bInitialised)
    {
        KELTO_ASSERT(false, "Should not be shutting down Kelto_Audio_Systems_Manager without initialising first");
        return;
    }
    static const Kelto_Audio_Subsystem s_aeOrder[] = {
        KELTO_AUDIO_SUBSYSTEM_DEBUG_PAGES,   KELTO_AUDIO_SUBSYSTEM_REVERB_VOLUMES,
        KELTO_AUDIO_SUBSYSTEM_DYNAMIC_MUSIC, KELTO_AUDIO_SUBSYSTEM_STREAMING_BACKGROUND,
        KELTO_AUDIO_SUBSYSTEM_PHONONS,       KELTO_AUDIO_SUBSYSTEM_DIALOGUE,
        KELTO_AUDIO_SUBSYSTEM_SOUND_EVENTS,  KELTO_AUDIO_SUBSYSTEM_MIXER,
        KELTO_AUDIO_SUBSYSTEM_AUDIO_SYSTEM,
    };
    for (Kelto_Audio_Subsystem e : s_aeOrder)
        Run(e, OP_SHUTDOWN);
    m.bInitialised = false;
}

bool Kelto_Audio_Systems_Manager::IsInitialised() { return Module().bInitialised; }

void Kelto_Audio_Systems_Manager::SetSubsystems(const Kelto_Audio_SubsystemOps* pxTable)
{
    Module().pxSubsystems = pxTable ? pxTable : s_axEngineSubsystems;
}

void Kelto_Audio_Systems_Manager::ResetModule()
{
    const Kelto_Audio_SubsystemOps* pxTable = Module().pxSubsystems;
    Module() = ManagerModule();
    Module().pxSubsystems = pxTable;
}
