/*
 * Builds the array of bytes, 1 for on and 0 for off, that a character's skin elements start from,
 * and serves it to the engine through Kelto_Project_SkinElements::Create.
 */
#include "project/talmor/game/independent/rendering/talmor_skinelements.h"

#include <new>

#include "kelto/independent/core/kelto_project.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const s32 iFIRST_DISABLED = 1;
const s32 iLAST_DISABLED = 15;

// The array form of new must match the caller's delete[]; a failure gives null, which
// CreateDefaults turns into a count of 0.
u8* AllocateElements(u32 uCount)
{
    return new (std::nothrow) u8[uCount];
}
} // namespace

bool Talmor_SkinElements::IsEnabledByDefault(s32 iElementIndex)
{
    if (!((0 <= iElementIndex) && (iElementIndex < TALMOR_NUM_SKIN_ELEMENTS)))
    {
        KELTO_ASSERT(false, "(0 <= iElementIndex) && (iElementIndex < TALMOR_NUM_SKIN_ELEMENTS)");
        return false;
    }
    // Both limits belong to the disabled range: 1 and 15 give false, 0 and 16 give true.
    return iElementIndex < iFIRST_DISABLED || iElementIndex > iLAST_DISABLED;
}

s32 Talmor_SkinElements::CreateDefaults(u8** ppuElements, Allocator pfnAllocate)
{
    if (!ppuElements)
        return 0;
    *ppuElements = pfnAllocate ? pfnAllocate(TALMOR_NUM_SKIN_ELEMENTS) : nullptr;
    if (!*ppuElements)
        return 0;
    for (s32 i = 0; i < TALMOR_NUM_SKIN_ELEMENTS; ++i)
        (*ppuElements)[i] = IsEnabledByDefault(i) ? 1 : 0;
    return TALMOR_NUM_SKIN_ELEMENTS;
}

s32 Kelto_Project_SkinElements::Create(u8** ppuElements)
{
    return Talmor_SkinElements::CreateDefaults(ppuElements, &AllocateElements);
}
