#ifndef TALMOR_BULLETPATHNODE_H
#define TALMOR_BULLETPATHNODE_H

// One point of a bullet's path: the muzzle, a hit, an exit, a deflection or the
// stop. Copied by value; the optional wound record is owned and copied with it.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

struct Talmor_WoundRecord;

class Talmor_BulletPathNode
{
public:
    enum : u32
    {
        TYPE_STOP = 2,
        TYPE_DEFLECTION = 4,
        TYPE_HITENT = 5,
        TYPE_EXITENT = 6,
        TYPE_MASK = 0x7,
        BODYPART_SHIFT = 3,
        BODYPART_MASK = 0x7F << BODYPART_SHIFT,
        FLAG_VICTIM = 1u << 10,
        FLAG_ACTOR = 1u << 11,
    };

    Talmor_BulletPathNode() = default;
    Talmor_BulletPathNode(const Talmor_BulletPathNode& xOther);
    Talmor_BulletPathNode& operator=(const Talmor_BulletPathNode& xOther);
    ~Talmor_BulletPathNode();

    u32 GetType() const { return m_uTypeAndFlags & TYPE_MASK; }
    // Takes the record; null releases the one held.
    void SetWoundRecord(Talmor_WoundRecord* pxWound);

    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xNormal = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // Bits 0-2 the type, 3-9 the body part (78 and above: none), 10 victim, 11 actor.
    u32 m_uTypeAndFlags = 0;
    u32 m_uEntityGuid = 999;
    Talmor_WoundRecord* m_pxWound = nullptr;
};

#endif
