#ifndef TALMOR_LEVELDATA_CAMERASHAKES_H
#define TALMOR_LEVELDATA_CAMERASHAKES_H

// The camera-shake level ("TestLevel32"): a camera-shake blueprint (a 1 s shake of radius 5, no
// curves) and two action triggers whose static messages start shakes on every client machine
// (KELTO_MSG_START_SHAKE_EVENT, 8 bytes: the shake blueprint's hash and the source, 999, none):
// the first names the level's blueprint, the second one that no data holds.

#include <cstring>

static const u32 TALMOR_LEVELDATA_SHAKE_TRIGGER_GUID = 9750;
static const u32 TALMOR_LEVELDATA_MISSING_SHAKE_TRIGGER_GUID = 9751;
static const u32 TALMOR_LEVELDATA_SHAKE_BLUEPRINT_TYPE = 0xCA24922Du;
static const u32 TALMOR_LEVELDATA_SHAKE_BLUEPRINT = 0x51A79E20u;
static const u32 TALMOR_LEVELDATA_SHAKE_ACTION = 0x51A79E21u;
static const u32 TALMOR_LEVELDATA_MISSING_SHAKE_ACTION = 0x51A79E22u;
static const u32 TALMOR_LEVELDATA_MISSING_SHAKE_BLUEPRINT = 0x51A79E2Fu;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_SHAKE_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_MISSING_SHAKE_BLOCK = 2;

inline std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_CameraShakeMessageBlocks()
{
    const u32 uToAll = (u32)KELTO_GUID_ALL_CLIENTMACHINES;
    const u32 uNoSource = (u32)KELTO_GUID_UNREGISTERED;
    return {{(u16)KELTO_MSG_START_SHAKE_EVENT, uToAll, 8, {TALMOR_LEVELDATA_SHAKE_BLUEPRINT, uNoSource}},
            {(u16)KELTO_MSG_START_SHAKE_EVENT, uToAll, 8, {TALMOR_LEVELDATA_MISSING_SHAKE_BLUEPRINT, uNoSource}}};
}

// A "BLUE" chunk with the shakes given: each its radius and rotation duration, every flag at its default.
inline void Talmor_LevelData_WriteCameraShakeBlueprints(Kelto_Chunk_Stream& rxStream, const std::vector<u32>& auBlueprints)
{
    auto Float = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_SHAKE_BLUEPRINT_TYPE << (s32)auBlueprints.size();
    for (u32 uBlueprint : auBlueprints)
    {
        rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << (s32)2;
        rxStream << 0xC50717EBu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(5.0f);  // radius
        rxStream << 0xF6FF363Du << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(1.0f);  // rotation duration
    }
    rxStream << (u32)0;
    rxStream.EndChunk();
}

inline void Talmor_LevelData_WriteCameraShakeBlueprint(Kelto_Chunk_Stream& rxStream, u32 uBlueprint)
{
    Talmor_LevelData_WriteCameraShakeBlueprints(rxStream, {uBlueprint});
}

// The level's shake and the two action triggers.
inline void Talmor_LevelData_WriteCameraShakeLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteCameraShakeBlueprint(rxStream, TALMOR_LEVELDATA_SHAKE_BLUEPRINT);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_SHAKE_TRIGGER_GUID, TALMOR_LEVELDATA_SHAKE_BLOCK,
                                        TALMOR_LEVELDATA_SHAKE_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_MISSING_SHAKE_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_MISSING_SHAKE_BLOCK, TALMOR_LEVELDATA_MISSING_SHAKE_ACTION);
}

#endif
