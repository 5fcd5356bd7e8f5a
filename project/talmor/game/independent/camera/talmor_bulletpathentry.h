#ifndef TALMOR_BULLETPATHENTRY_H
#define TALMOR_BULLETPATHENTRY_H

// One point of a bullet's path: the muzzle, a step end, a hit, an exit or a
// ricochet. Copied by value; the optional victim record is owned and copied with it.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_BulletCamVictimRecord;

enum Talmor_BulletPathKind : u32
{
    TALMOR_BULLETPATH_FLIGHT = 0,
    TALMOR_BULLETPATH_START = 1,
    TALMOR_BULLETPATH_WORLD_HIT = 2,
    TALMOR_BULLETPATH_WORLD_EXIT = 3,
    TALMOR_BULLETPATH_RICOCHET = 4,
    TALMOR_BULLETPATH_ENTITY_HIT = 5,
    TALMOR_BULLETPATH_ENTITY_EXIT = 6,
};

class Talmor_BulletPathEntry
{
public:
    enum : u32
    {
        TYPE_STOP = TALMOR_BULLETPATH_WORLD_HIT,
        TYPE_DEFLECTION = TALMOR_BULLETPATH_RICOCHET,
        TYPE_HITENT = TALMOR_BULLETPATH_ENTITY_HIT,
        TYPE_EXITENT = TALMOR_BULLETPATH_ENTITY_EXIT,
        TYPE_MASK = 0x7,
        BODYPART_SHIFT = 3,
        BODYPART_MASK = 0x7F << BODYPART_SHIFT,
        // The bone field's value for no bone.
        NO_BONE = 78,
        FLAG_VICTIM = 1u << 10,
        FLAG_ACTOR = 1u << 11,
        // The names the shot gives the two flags: a bullet-camera candidate, a killed victim.
        FLAG_BULLETCAM_CANDIDATE = FLAG_VICTIM,
        FLAG_KILLED = FLAG_ACTOR,
    };

    Talmor_BulletPathEntry() = default;
    Talmor_BulletPathEntry(const Talmor_BulletPathEntry& xOther);
    Talmor_BulletPathEntry& operator=(const Talmor_BulletPathEntry& xOther);
    ~Talmor_BulletPathEntry();

    u32 GetType() const { return m_uTypeAndFlags & TYPE_MASK; }
    u32 GetBone() const { return (m_uTypeAndFlags & BODYPART_MASK) >> BODYPART_SHIFT; }
    // The kind with the bone (NO_BONE for a negative or too large index); the flags are cleared.
    void SetKind(u32 uKind, s32 iBone = NO_BONE);
    // All zero, without a victim record: a new entry of a shot's path.
    void Clear();
    // Takes the record; null releases the one held.
    void SetWoundRecord(Talmor_BulletCamVictimRecord* pxWound);
    void SetCameraRecord(Talmor_BulletCamVictimRecord* pxRecord) { SetWoundRecord(pxRecord); }
    Talmor_BulletCamVictimRecord* GetCameraRecord() const { return m_pxWound; }

    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xNormal = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // Bits 0-2 the kind, 3-9 the bone (78 and above: none), 10 bullet-camera candidate, 11 killed.
    u32 m_uTypeAndFlags = 0;
    // The entity GUID of an entity hit or exit, the material hash of a world hit or exit.
    u32 m_uEntityGuid = 999;
    Talmor_BulletCamVictimRecord* m_pxWound = nullptr;
};

using Talmor_BulletPathNode = Talmor_BulletPathEntry;

#endif
