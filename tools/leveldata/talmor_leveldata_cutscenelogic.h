#ifndef TALMOR_LEVELDATA_CUTSCENELOGIC_H
#define TALMOR_LEVELDATA_CUTSCENELOGIC_H

// The cutscene-logic level ("TestLevel41"): a 2 s cutscene "Cutscene_Logic" without actors that
// starts with its controller (cutscene flag 0x8; the controller's auto-start check, flag 0x1),
// and whose end messages activate a sound controller with a client half (its phonon on a looping
// event of the level), whose activation is relayed to every client machine. At 0.5 s two events
// fire: a static-message event that activates the sound controller already, and a
// console-variable event that sets "Audio.Distance_Filter.MinRange" to 75 until the cutscene ends.

#include "tools/leveldata/talmor_leveldata_levelsounds.h"

static const u32 TALMOR_LEVELDATA_CUTSCENE_LOGIC_CONTROLLER_GUID = 11050;
static const u32 TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_GUID = 11051;
static const u32 TALMOR_LEVELDATA_CUTSCENE_LOGIC_PHONON_GUID = 11052;
static const u32 TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_EVENT = 0x51A7B1E4u;
static const f32 TALMOR_LEVELDATA_CUTSCENE_LOGIC_SECONDS = 2.0f;
static const f32 TALMOR_LEVELDATA_CUTSCENE_LOGIC_EVENT_SECONDS = 0.5f;

inline void Talmor_LevelData_WriteCutsceneLogicLevel(Kelto_Chunk_Stream& s)
{
    auto Body = [](auto fnWrite) {
        Kelto_Chunk_Memory_Stream xBody(64, true);
        fnWrite(xBody);
        return std::vector<u8>(xBody.GetBuffer(), xBody.GetBuffer() + xBody.GetPosition());
    };
    // CUTS version 24 of the game's type 3: no actors, two events, no folder or soundtrack, empty
    // name lists, flags 0x8, one end message, volume 1, start 0, no legacy ID, mixer preset or
    // option, the end messages' sender 999.
    s.BeginChunk(KELTO_CHUNK_ID('C', 'U', 'T', 'S'), 24, 0);
    s << (s32)0 << (s32)2 << 0.0f << 0.0f << 0.0f;
    Talmor_LevelData_WriteCutsceneString(s, "Cutscene_Logic");
    s << (s32)3 << 0u;
    Talmor_LevelData_WriteCutsceneString(s, "");
    Talmor_LevelData_WriteCutsceneString(s, "");
    s << TALMOR_LEVELDATA_CUTSCENE_LOGIC_SECONDS;
    for (int i = 0; i < 4; ++i)
        s << (s32)0 << (s32)0;
    s << 0x8u;
    s << (s32)iKELTO_STATICMESSAGEBLOCK_VERSION << (s32)KELTO_CHUNK_STATICMESSAGES_VERSION << 0u << 1u;
    s << (u16)KELTO_MSG_ACTIVATE << (u16)0 << TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_GUID << 0.0f << 1.0f << 0u;
    s << (s32)0 << 1.0f << 0.0f << 0xFFFFFFFFu << 0u << (s32)0;
    s << (u32)KELTO_GUID_UNREGISTERED << 0u << 0u;
    s << 0u; // the game's cutscene class's own word
    s.EndChunk();

    // CTEV version 16: the base block without target or trigger actor, flags or variant.
    auto BaseBlock = [&s]() {
        Talmor_LevelData_WriteCutsceneString(s, "");
        s << (s32)-1;
        Talmor_LevelData_WriteCutsceneString(s, "");
        s << (s32)1 << 0u << (s32)0 << (s32)0;
    };
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'E', 'V'), 16, 0);
    s << 4u << TALMOR_LEVELDATA_CUTSCENE_LOGIC_EVENT_SECONDS;
    BaseBlock();
    s << (s32)iKELTO_STATICMESSAGEBLOCK_VERSION << (s32)KELTO_CHUNK_STATICMESSAGES_VERSION << 0u << 1u;
    s << (u16)KELTO_MSG_ACTIVATE << (u16)0 << TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_GUID << 0.0f << 1.0f << 0u;
    s.EndChunk();
    s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'E', 'V'), 16, 0);
    s << 26u << TALMOR_LEVELDATA_CUTSCENE_LOGIC_EVENT_SECONDS << (s32)0;
    BaseBlock();
    Talmor_LevelData_WriteCutsceneString(s, "75.0");
    s << 0u;
    Talmor_LevelData_WriteCutsceneString(s, "Audio.Distance_Filter.MinRange");
    s.EndChunk();

    // The controller (version 7, active, no events): the cutscene's name, the auto-start check,
    // time 0, every event.
    Talmor_LevelData_WriteEntityBody(s, TALMOR_LEVELDATA_CUTSCENE_LOGIC_CONTROLLER_GUID,
                                     KeltoEntityClass_CutsceneController, Body([](Kelto_Chunk_Stream& x) {
                                         x << 7u << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
                                         x.WriteStringObject(Kelto_String("Cutscene_Logic"));
                                         x << 0x1u << 0.0f << 0xFFFFFFFFu;
                                     }));
    // The phonon the sound controller places and switches, on a looping event of the level.
    Talmor_LevelData_WriteSampleChunk(s, 5, "LevelSoundSample");
    Talmor_LevelData_WriteEventChunk(s, 22,
                                     Talmor_LevelData_LoopingEvent("TestLevel41ControllerSound",
                                                                   TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_EVENT, 40.0f));
    Talmor_LevelData_Phonon xPhonon;
    xPhonon.uGuid = TALMOR_LEVELDATA_CUTSCENE_LOGIC_PHONON_GUID;
    xPhonon.uEventHash = TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_EVENT;
    Talmor_LevelData_WritePhononChunk(s, 7, 0, {xPhonon});
    // The sound controller, placed inactive, with its client half (as the sound controllers'
    // level writes it).
    Talmor_LevelData_WriteEntityBody(s, TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_GUID, KeltoEntityClass_SoundController,
                                     Body([](Kelto_Chunk_Stream& x) {
                                         x << (s32)4 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
                                         x << (s32)1 << TALMOR_LEVELDATA_CUTSCENE_LOGIC_PHONON_GUID << 0.0f << 1.0f
                                           << 2.0f;
                                     }),
                                     true);
}

#endif
