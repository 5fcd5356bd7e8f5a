#ifndef KELTO_RENDER_H
#define KELTO_RENDER_H

// The portable front of the platform renderer: the fixed table of render-feature switches
// that decides which render paths run at all, the bracket around screen-space drawing, and
// the rendering constants that exist before the program's main function runs.
//
// The switch table is data: nothing writes it but the console variable "Render.Enable.HUD",
// whose storage is entry 16. On the console server skinned rendering (3), particle drawing
// (13) and full-screen effects (17) are off; the environment (2, 7) and the photon and
// deferred-shading updates (11) are on.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

static const u32 KELTO_RENDER_NUM_STATIC_FLAGS = 26;
static const u32 KELTO_RENDER_FLAG_HUD = 16;

class Kelto_Render
{
public:
    // The switch at that index; an index outside the table reads as off.
    static bool GetStaticFlag(u32 uIndex);
    // The storage of a switch, for the console variable bound to it; null outside the table.
    static bool* GetStaticFlagStorage(u32 uIndex);

    // Open and close a block of screen-space drawing; the platform hooks do nothing here.
    static void Begin2D();
    static void End2D();
};

// Rendering constants shared by deferred shading, the frustum record, the primitive renderer
// and audio.
namespace Kelto_RenderGlobals
{
extern const Kelto_Vector_3 g_axUnitCubeCorners[8];
extern const float g_fDegreesPerRadian;
extern const float g_fHalfPi;
extern const float g_fPi;
extern const float g_fTwoPi;
// Primitive render's text offsets.
extern const Kelto_Vector_2 g_axPrimitiveRenderOffsets[3];
// The eight listening directions of audio.
extern const Kelto_Vector_2 g_axAudioDirections[8];
} // namespace Kelto_RenderGlobals

#endif
