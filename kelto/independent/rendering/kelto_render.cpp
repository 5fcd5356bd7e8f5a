/*
 * Holds the switch table and rendering constants that the header declares. Both accessors check
 * the index against the table size before touching the table, and the 2D bracket only forwards to
 * the platform hooks.
 */
#include "kelto/independent/rendering/kelto_render.h"

#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"

namespace
{
// One byte per switch, as the platform's data holds them.
bool s_abStaticFlags[KELTO_RENDER_NUM_STATIC_FLAGS] = {
    false, false, true,  false, false, false, false, true,  false, false, false, true,  false,
    false, false, false, false, false, false, false, false, false, false, false, false, true,
};
// A bool may be larger than a byte on some platforms; there the table would no longer be 26 bytes
// and the build stops here.
static_assert(sizeof(s_abStaticFlags) == KELTO_RENDER_NUM_STATIC_FLAGS, "one byte per render switch");
} // namespace

bool Kelto_Render::GetStaticFlag(u32 uIndex)
{
    return uIndex < KELTO_RENDER_NUM_STATIC_FLAGS && s_abStaticFlags[uIndex];
}

bool* Kelto_Render::GetStaticFlagStorage(u32 uIndex)
{
    // The pointer leads into the live table, so a write through it changes what the next
    // GetStaticFlag call returns.
    return uIndex < KELTO_RENDER_NUM_STATIC_FLAGS ? &s_abStaticFlags[uIndex] : nullptr;
}

void Kelto_Render::Begin2D()
{
    Platform_Begin2DHook();
}

void Kelto_Render::End2D()
{
    Platform_End2DHook();
}

namespace Kelto_RenderGlobals
{
// Entries 0 to 3 go round the face at z = -1 and 4 to 7 repeat that order at z = 1, so corners i
// and i + 4 share an edge.
const Kelto_Vector_3 g_axUnitCubeCorners[8] = {
    Kelto_Vector_3(-1.0f, -1.0f, -1.0f), Kelto_Vector_3(1.0f, -1.0f, -1.0f), Kelto_Vector_3(1.0f, 1.0f, -1.0f),
    Kelto_Vector_3(-1.0f, 1.0f, -1.0f),  Kelto_Vector_3(-1.0f, -1.0f, 1.0f), Kelto_Vector_3(1.0f, -1.0f, 1.0f),
    Kelto_Vector_3(1.0f, 1.0f, 1.0f),    Kelto_Vector_3(-1.0f, 1.0f, 1.0f),
};
const float g_fDegreesPerRadian = 180.0f / 3.1415927f;
const float g_fHalfPi = 3.1415927f * 0.5f;
const float g_fPi = 3.1415927f;
const float g_fTwoPi = 3.1415927f * 2.0f;
const Kelto_Vector_2 g_axPrimitiveRenderOffsets[3] = {
    Kelto_Vector_2(0.05f, 0.21f), Kelto_Vector_2(0.0f, 0.025f), Kelto_Vector_2(0.0f, 0.0f)};
const Kelto_Vector_2 g_axAudioDirections[8] = {
    Kelto_Vector_2(-0.5f, 0.866f),   Kelto_Vector_2(0.5f, 0.866f),   Kelto_Vector_2(0.0f, 1.0f),
    Kelto_Vector_2(0.0f, 1.0f),      Kelto_Vector_2(-0.5f, -0.866f), Kelto_Vector_2(0.5f, -0.866f),
    Kelto_Vector_2(-0.985f, -0.174f), Kelto_Vector_2(0.985f, -0.174f)};
} // namespace Kelto_RenderGlobals
