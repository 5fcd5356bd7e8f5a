#ifndef KELTO_PLATFORM_PHYSICS_SOLVER_H
#define KELTO_PLATFORM_PHYSICS_SOLVER_H

// Fixed pool of large scratch buffers for the rigid-body solver's tasks: one
// 16-byte aligned allocation of n blocks of 128 KiB, n = worker threads + 1.

#include "kelto/independent/core/kelto_types.h"

void Platform_InitialiseSolverBuffers();
// The same with an explicit block count (what Initialise uses once it knows
// the worker count); false when the pool could not be made.
bool Platform_InitialiseSolverBuffersWithCount(u32 uNumBuffers);
void Platform_ShutdownSolverBuffers();
u32 Platform_GetSolverBufferSize();
u32 Platform_GetNumSolverBuffers();
void* Platform_AcquireSolverBuffer();
bool Platform_ReleaseSolverBuffer(void* pBuffer);

void Platform_PhysicsUpdateBeginHook();
void Platform_PhysicsStepBeginHook();
void Platform_PhysicsStepEndHook();
void Platform_PhysicsUpdateEndHook();

#endif
