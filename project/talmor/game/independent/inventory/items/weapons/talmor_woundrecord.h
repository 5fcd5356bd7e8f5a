#ifndef TALMOR_WOUNDRECORD_H
#define TALMOR_WOUNDRECORD_H

// What a ranged weapon's shot did to the entity it hit: where the wound is and
// six words of detail. The rest of the record (its intermediate and exit points)
// comes with the weapons.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

struct Talmor_WoundRecord
{
    static const u32 NUM_WORDS = 6;

    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_auWords[NUM_WORDS] = {};
};

#endif
