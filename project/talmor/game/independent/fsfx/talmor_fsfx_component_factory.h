#ifndef TALMOR_FSFX_COMPONENT_FACTORY_H
#define TALMOR_FSFX_COMPONENT_FACTORY_H

// The game's full-screen-effect component types (1000 the displacement map, 1001 the stencil
// flags), made by the project hook Kelto_FSFX_Component::Project_CreateOfType, and the one way
// both read their block: the whole payload is taken from the stream first, so a reader can never
// run into the next block whatever the payload holds.

#include <vector>

#include "kelto/independent/fsfx/kelto_fsfx_template.h"

static const s32 TALMOR_FSFX_COMPONENT_DISPLACEMENTMAP = 1000;
static const s32 TALMOR_FSFX_COMPONENT_USESTENCIL = 1001;

// The component's class data: the payload's bytes, at most what the stream still holds; the
// stream is left at the block's end.
std::vector<u8> Talmor_FSFX_TakePayload(Kelto_Chunk_Stream& rxStream, const Kelto_FSFX_Component::BlockHeader& rxHeader);
// Reads a block's version, size and flag mask (a stand-alone block, not through the template).
Kelto_FSFX_Component::BlockHeader Talmor_FSFX_ReadBlockHeader(Kelto_Chunk_Stream& rxStream, s32 iType);

#endif
