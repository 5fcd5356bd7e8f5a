#ifndef TALMOR_BULLETCAMRECORD_H
#define TALMOR_BULLETCAMRECORD_H

// The shared bullet-camera sequence a shooter's machine sends its partner through the server.
// The server never replays it, but it must not pass on a record the partner's reader cannot
// hold: this walks the packed record field by field against the bits it has and the room
// the replay record gives each list.

#include "kelto/independent/core/kelto_types.h"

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
};

#endif
