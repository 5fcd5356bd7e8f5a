#ifndef TALMOR_SKINELEMENTS_H
#define TALMOR_SKINELEMENTS_H

// The game's skin elements: parts of a character's skin that an animation switches on and
// off. Element 0 and elements 16 on start enabled; 1 to 15 start disabled.

#include "kelto/independent/core/kelto_types.h"

#define TALMOR_NUM_SKIN_ELEMENTS 139

class Talmor_SkinElements
{
public:
    using Allocator = u8* (*)(u32 uCount);

    static s32 GetNumSkinElements() { return TALMOR_NUM_SKIN_ELEMENTS; }
    static s32 GetNumElements() { return TALMOR_NUM_SKIN_ELEMENTS; }
    // An index outside the table is reported and reads as disabled.
    static bool IsEnabledByDefault(s32 iElementIndex);
    // A new array of every element's default from the allocator (the caller owns it, to free
    // with delete[]), and its count; 0 with the array null when the allocation fails.
    static s32 CreateDefaults(u8** ppuElements, Allocator pfnAllocate);
};

#endif
