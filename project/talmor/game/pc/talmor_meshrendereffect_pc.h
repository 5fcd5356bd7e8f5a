#ifndef TALMOR_MESHRENDEREFFECT_PC_H
#define TALMOR_MESHRENDEREFFECT_PC_H

// The X-ray effect as this platform makes it: the console server draws nothing.

#include "project/talmor/game/independent/rendering/talmor_meshrendereffect.h"

class Talmor_MeshRenderEffect_XRay_PC : public Talmor_MeshRenderEffect_XRay
{
public:
    void Render() override;
};

#endif
