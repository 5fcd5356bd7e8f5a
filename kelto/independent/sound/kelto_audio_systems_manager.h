#ifndef KELTO_AUDIO_SYSTEMS_MANAGER_H
#define KELTO_AUDIO_SYSTEMS_MANAGER_H

// The order in which every audio subsystem is initialised, updated, reset for a level and shut
// down. The engine's start-up, frame sequence, level reset and shutdown call the manager rather
// than the subsystems; the game core, the video player and the cutscene player update it with
// smaller flag words where the frame sequence's sound step does not run.

#include "kelto/independent/core/kelto_types.h"

static const u32 KELTO_AUDIO_UPDATE_SOUND_EVENTS = 0x1u;
static const u32 KELTO_AUDIO_UPDATE_DIALOGUE = 0x2u;
static const u32 KELTO_AUDIO_UPDATE_PHONONS = 0x4u;
static const u32 KELTO_AUDIO_UPDATE_DYNAMIC_MUSIC = 0x8u;
static const u32 KELTO_AUDIO_UPDATE_STREAMING_BACKGROUND = 0x10u;
static const u32 KELTO_AUDIO_UPDATE_REVERB_VOLUMES = 0x20u;
static const u32 KELTO_AUDIO_UPDATE_OCCLUSION = 0x40u;
static const u32 KELTO_AUDIO_UPDATE_MIXER = 0x80u;
static const u32 KELTO_AUDIO_UPDATE_NO_FRAME_CHECK = 0x1000000u;
// The frame sequence's sound step.
static const u32 KELTO_AUDIO_UPDATE_ALL = 0xFFFFu;

// The subsystems the manager drives, each with the operations it has (null: none).
enum Kelto_Audio_Subsystem : u32
{
    KELTO_AUDIO_SUBSYSTEM_AUDIO_SYSTEM,
    KELTO_AUDIO_SUBSYSTEM_MIXER,
    KELTO_AUDIO_SUBSYSTEM_SOUND_EVENTS,
    KELTO_AUDIO_SUBSYSTEM_DIALOGUE,
    KELTO_AUDIO_SUBSYSTEM_PHONONS,
    KELTO_AUDIO_SUBSYSTEM_STREAMING_BACKGROUND,
    KELTO_AUDIO_SUBSYSTEM_DYNAMIC_MUSIC,
    KELTO_AUDIO_SUBSYSTEM_REVERB_VOLUMES,
    KELTO_AUDIO_SUBSYSTEM_DEBUG_PAGES,
    KELTO_AUDIO_SUBSYSTEM_STEAMWORKS_CLIENTS,
    KELTO_AUDIO_NUM_SUBSYSTEMS,
};

struct Kelto_Audio_SubsystemOps
{
    const char* szName;
    void (*pfInitialise)();
    void (*pfUpdate)();
    void (*pfReset)();
    void (*pfShutdown)();
};

class Kelto_Audio_Systems_Manager
{
public:
    static void Initialise();
    static void Update(u32 uFlags);
    static void Reset();
    static void Shutdown();
    static bool IsInitialised();

    // The frame sequence's sound step: everything.
    static void UpdateAll() { Update(KELTO_AUDIO_UPDATE_ALL); }

    // The table of KELTO_AUDIO_NUM_SUBSYSTEMS entries in enumeration order; null restores the
    // engine's own (tests).
    static void SetSubsystems(const Kelto_Audio_SubsystemOps* pxTable);
    // Back to the state at program start (tests).
    static void ResetModule();
};

#endif
