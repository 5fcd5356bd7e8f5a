/*
 * Overrides the X-ray effect's render step with an empty body.
 */
#include "project/talmor/game/pc/talmor_meshrendereffect_pc.h"

void Talmor_MeshRenderEffect_XRay_PC::Render() {}
