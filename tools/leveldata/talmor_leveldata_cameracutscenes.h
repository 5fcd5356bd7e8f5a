#ifndef TALMOR_LEVELDATA_CAMERACUTSCENES_H
#define TALMOR_LEVELDATA_CAMERACUTSCENES_H

// The camera-cutscene level ("TestLevel50"): two 8 s cutscenes, each with one camera actor (so
// each drives the camera), each started by an action: an action trigger's static message
// (blocks 1 and 2, the level has no logic) activates the cutscene's controller.
// "Cutscene_Skippable" carries the skippable flag 0x200, "Cutscene_Held" does not. The end
// messages of each activate a sound controller of its own with a client half, whose activation
// is relayed to every client machine, so a client sees when the server's copy of each cutscene
// finished. Both sound controllers switch the level's one phonon, on a looping event of the level.

#include "tools/leveldata/talmor_leveldata_levelsounds.h"

static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_CONTROLLER_GUID = 11510;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_SOUND_GUID = 11511;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_CONTROLLER_GUID = 11512;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_SOUND_GUID = 11513;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_PHONON_GUID = 11514;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SOUND_EVENT = 0x51A7B1E6u;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_TRIGGER_GUID = 11516;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_TRIGGER_GUID = 11517;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_ACTION = 0x51A7B0A0u;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_ACTION = 0x51A7B0A1u;
static const u16 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_BLOCK = 2;
static const f32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SECONDS = 8.0f;

inline void Talmor_LevelData_WriteCameraCutscene(Kelto_Chunk_Stream& s, const char* szName, u32 uFlags,
                                                 u32 uControllerGuid, u32 uSoundGuid)
{
    auto Body = [](auto fnWrite) {
        Kelto_Chunk_Memory_Stream xBody(64, true);
        fnWrite(xBody);
        return std::vector<u8>(xBody.GetBuffer(), xBody.GetBuffer() + xBody.GetPosition());
    };
    // CUTS version 24 of the game's type 3: one actor, no events, no folder or soundtrack, empty
    // name lists, the flags (without 0x8: only the controller's activation starts it), one end
    // message, volume 1, start 0, no legacy ID, mixer preset or option, the end messages'
    // sender 999.
    s.BeginChunk(KELTO_CHUNK_ID('C', 'U', 'T', 'S'), 24, 0);
    s << (s32)1 << (s32)0 << 0.0f << 0.0f << 0.0f;
    Talmor_LevelData_WriteCutsceneString(s, szName);
    s << (s32)3 << 0u;
    Talmor_LevelData_WriteCutsceneString(s, "");
    Talmor_LevelData_WriteCutsceneString(s, "");
    s << TALMOR_LEVELDATA_CAMERA_CUTSCENE_SECONDS;
    for (int i = 0; i < 4; ++i)
        s << (s32)0 << (s32)0;
    s << uFlags;
    s << (s32)iKELTO_STATICMESSAGEBLOCK_VERSION << (s32)KELTO_CHUNK_STATICMESSAGES_VERSION << 0u << 1u;
    s << (u16)KELTO_MSG_ACTIVATE << (u16)0 << uSoundGuid << 0.0f << 1.0f << 0u;
    s << (s32)0 << 1.0f << 0.0f << 0xFFFFFFFFu << 0u << (s32)0;
    s << (u32)KELTO_GUID_UNREGISTERED << 0u << 0u;
    s << 0u; // the game's cutscene class's own word
    s.EndChunk();
    // The camera: version 27, one track, standing for no entity.
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'A', 'C'), 27, 0);
    s << (s32)0 << (s32)1;
    Talmor_LevelData_WriteCutsceneString(s, "Camera");
    s << 11515u << (u32)KELTO_GUID_UNREGISTERED << 0u << 0u;
    Talmor_LevelData_WriteCutsceneString(s, "");
    s << 0.8f;
    Talmor_LevelData_WriteCutsceneCameraShake(s, 0);
    s << 0u << 0.0f << 0.0f << 0.25f << 1000.0f << 0.0f;
    s.EndChunk();
    Talmor_LevelData_CutsceneTrack t;
    Talmor_LevelData_WriteCutsceneTrackChunk(s, t);

    // The controller (version 7, active, no events): the cutscene's name, the auto-start check
    // (which finds a cutscene that does not start by itself), time 0, every event.
    Talmor_LevelData_WriteEntityBody(s, uControllerGuid, KeltoEntityClass_CutsceneController,
                                     Body([szName](Kelto_Chunk_Stream& x) {
                                         x << 7u << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
                                         x.WriteStringObject(Kelto_String(szName));
                                         x << 0x1u << 0.0f << 0xFFFFFFFFu;
                                     }));
    // The sound controller, placed inactive, with its client half.
    Talmor_LevelData_WriteEntityBody(s, uSoundGuid, KeltoEntityClass_SoundController, Body([](Kelto_Chunk_Stream& x) {
                                         x << (s32)4 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
                                         x << (s32)1 << TALMOR_LEVELDATA_CAMERA_CUTSCENE_PHONON_GUID << 0.0f << 1.0f
                                           << 2.0f;
                                     }),
                                     true);
}

// Blocks 1 and 2 of the level's static-message table: the controllers' activations.
inline std::vector<std::pair<u16, u32>> Talmor_LevelData_CameraCutsceneMessageBlocks()
{
    return {{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_CONTROLLER_GUID},
            {(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_CONTROLLER_GUID}};
}

inline void Talmor_LevelData_WriteCameraCutscenesLevel(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteSampleChunk(s, 5, "LevelSoundSample");
    Talmor_LevelData_WriteEventChunk(s, 22,
                                     Talmor_LevelData_LoopingEvent("TestLevel50ControllerSound",
                                                                   TALMOR_LEVELDATA_CAMERA_CUTSCENE_SOUND_EVENT, 40.0f));
    Talmor_LevelData_Phonon xPhonon;
    xPhonon.uGuid = TALMOR_LEVELDATA_CAMERA_CUTSCENE_PHONON_GUID;
    xPhonon.uEventHash = TALMOR_LEVELDATA_CAMERA_CUTSCENE_SOUND_EVENT;
    Talmor_LevelData_WritePhononChunk(s, 7, 0, {xPhonon});
    Talmor_LevelData_WriteCameraCutscene(s, "Cutscene_Skippable", 0x200u,
                                         TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_CONTROLLER_GUID,
                                         TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_SOUND_GUID);
    Talmor_LevelData_WriteCameraCutscene(s, "Cutscene_Held", 0u, TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_CONTROLLER_GUID,
                                         TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_SOUND_GUID);
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_BLOCK,
                                        TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_ACTION);
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_BLOCK,
                                        TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_ACTION);
}

#endif
