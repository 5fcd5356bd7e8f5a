#ifndef KELTO_LOS_H
#define KELTO_LOS_H

// Line-of-sight queries: which surface of the static world or which entity a
// ray meets first. Every query refills one shared result and returns its
// address, so a caller that needs an answer after another query copies it.
// Main thread only.

#include "kelto/independent/core/maths/kelto_los_records.h"

class Kelto_LOS
{
public:
    static const u32 uNO_ENTITY = 0;

    static void Initialise();
    static void Shutdown();
    static void BeginFrame();

    static Kelto_LOS_Result* QueryWorld(const Kelto_LOS_InputData& xInput);
    static Kelto_LOS_Result* QueryEntities(const Kelto_LOS_InputData& xInput);
    static Kelto_LOS_Result* QueryWorldAndEntities(const Kelto_LOS_InputData& xInput);

    // The static world's nearest hit nearer than the result's distance; false without a world.
    static bool QueryStaticWorld(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult);

private:
    static void DebugRenderRay(const Kelto_LOS_InputData& xInput, u32 uColour);
    static Kelto_LOS_Result s_xResult;
};

#endif
