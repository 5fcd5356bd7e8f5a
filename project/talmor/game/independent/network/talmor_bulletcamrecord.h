#ifndef TALMOR_BULLETCAMRECORD_H
#define TALMOR_BULLETCAMRECORD_H

// The shared bullet-camera sequence a shooter's machine sends its partner through the server.
// The server never replays it, but it must not pass on a record the partner's reader cannot
// hold: this walks the packed record field by field against the bits it has and the room
// the replay record gives each list.

#include "kelto/independent/core/kelto_types.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationstate.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"

class Kelto_BitPacker;

class Talmor_BulletCamRecord
{
public:
    // The replay record's room.
    static constexpr u32 uMAX_PATH_NODES = 20;
    static constexpr u32 uMAX_DAMAGED_BODY_PARTS = 10;
    static constexpr u32 uMAX_VICTIM_POSES = 4;

    // Null when the record is whole and within bounds (its firer GUID in ruFirerGuid),
    // otherwise what is wrong with it.
    static const char* Check(const u8* pData, u32 uSize, u32& ruFirerGuid);

    // The unpacked sequence.
    struct Record
    {
        u32 uFirerGuid = 999;
        u32 uNumNodes = 0;
        Talmor_BulletPathNode axNodes[uMAX_PATH_NODES];
        f32 fScore = 0.0f;
        // 0 when none.
        u32 uSequenceBlueprint = 0;
        u32 uSequenceID = 0;
        u32 uStartPhaseID = 0;
        u32 uTravelPhaseID = 0;
        u32 uHitPhaseID = 0;
        bool bStartPhaseDropped = false;
        u32 uNumDamagedBodyParts = 0;
        u32 auDamagedBodyParts[uMAX_DAMAGED_BODY_PARTS] = {};
        // The poses the shooter's machine saw its victims hit in, in the order of their nodes.
        u32 uNumVictimPoses = 0;
        Talmor_Vertebrate_AnimationState axVictimPoses[uMAX_VICTIM_POSES];
    };
    // False when the record does not fit the packer (nothing is to be sent then) or its lists are
    // longer than a reader takes.
    static bool Pack(const Record& rxRecord, Kelto_BitPacker& rxPacker);
    // Null with the record filled when the data is a whole record within bounds; otherwise what is
    // wrong, and the record is left as it was. The server checks what it relays with this reader.
    static const char* Unpack(const u8* pData, u32 uSize, Record& rxRecord);
};

#endif
