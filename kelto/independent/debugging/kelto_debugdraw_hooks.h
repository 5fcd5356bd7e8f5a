#ifndef KELTO_DEBUGDRAW_HOOKS_H
#define KELTO_DEBUGDRAW_HOOKS_H

// The drawing calls the debug facilities (debug lines, the overlay, render
// analysis) hand to the platform. They go through one table so that a tool or a
// test can watch the sequence a replay produces; by default each entry calls the
// platform's hook, which draws nothing on the console server.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_AVector3;
class Kelto_Matrix_3x3;

// The record a 3D debug line is handed to the platform's line hook as.
struct Kelto_DebugLineRecord
{
    Kelto_Vector_3 xStart;
    Kelto_Vector_3 xEnd;
    u32 uARGB;
};
static_assert(sizeof(Kelto_DebugLineRecord) == 28, "a debug line is 28 bytes");

struct Kelto_DebugDrawHooks
{
    void (*pfnLine)(const Kelto_Vector_3& rxStart, const Kelto_Vector_3& rxEnd, u32 uARGB);
    void (*pfnAlignedLine)(const Kelto_AVector3& rxFrom, const Kelto_AVector3& rxTo, u32 uARGB);
    void (*pfnAxis)(const Kelto_Vector_3& rxPosition, const Kelto_Matrix_3x3& rxMatrix, f32 fSize, f32 fAlpha);
    void (*pfnLine2D)(const Kelto_Vector_2& rxFrom, const Kelto_Vector_2& rxTo, u32 uARGB);
    void (*pfnSetDepthTest)(bool bValue);
    void (*pfnSetDepthWrite)(bool bValue);
};

// Null restores the platform's hooks.
void Kelto_DebugDraw_SetHooks(const Kelto_DebugDrawHooks* pxHooks);
const Kelto_DebugDrawHooks& Kelto_DebugDraw_GetHooks();

#endif
