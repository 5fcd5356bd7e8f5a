#ifndef KELTO_PHYSICS_SYSTEM_H
#define KELTO_PHYSICS_SYSTEM_H

// The physics system's shared state: the fixed step, the time-scale factor,
// the first-sub-step mark, the steps of this frame, gravity, the three body
// lists and the static-set changed mark. Everything is static: there is one
// simulation. The step itself reads and writes these between its task runs;
// the bodies and physics objects read them from any thread.

#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Physics_RigidBodyInstance;

class Kelto_Physics_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    static float GetFixedTimeStep() { return s_fFixedTimeStep; }
    static float GetGravity() { return s_fGravity; }
    // The game time scale clamped to at most 1; 0 while the game is paused.
    static float GetTimeScale() { return s_fTimeScale; }
    static float GetStepsThisFrame() { return s_fStepsThisFrame; }
    // True from the start of a frame's stepping to the end of its first sub-step.
    static bool IsFirstSubStep() { return s_bFirstSubStep; }
    static const Kelto_AVector3& GetGravityDirection() { return s_xGravityDirection; }
    // Stored normalised; a zero vector is refused and the direction kept.
    static void SetGravityDirection(const Kelto_AVector3& xDirection);

    // Written by the step once per frame (and by its sub-steps for the mark).
    static void SetTimeScale(float fTimeScale);
    static void SetStepsThisFrame(float fSteps) { s_fStepsThisFrame = fSteps; }
    static void SetFirstSubStep(bool bFirst) { s_bFirstSubStep = bFirst; }

    // The static bodies changed: the broadphase re-enters them before its next query.
    static void SetStaticBodiesChanged() { s_bStaticSpatialHashDirty = true; }
    static bool IsStaticBroadphaseDirty() { return s_bStaticSpatialHashDirty; }
    static void ClearStaticBroadphaseDirty() { s_bStaticSpatialHashDirty = false; }

    // "Physics.NewVehicleMethod": the self-righting of vehicle bodies.
    static bool IsNewVehicleMethod() { return s_bNewVehicleMethod; }
    static void SetNewVehicleMethod(bool bOn) { s_bNewVehicleMethod = bOn; }

    static Kelto_Physics_RigidBodyInstance* GetFirstDynamicBody() { return s_pxDynamicList; }
    static Kelto_Physics_RigidBodyInstance* GetFirstExternallyControlledBody() { return s_pxExternallyControlledList; }
    static Kelto_Physics_RigidBodyInstance* GetFirstStaticBody() { return s_pxStaticList; }

    // The list heads; bodies link themselves in and out at the head.
    static Kelto_Physics_RigidBodyInstance* s_pxDynamicList;
    static Kelto_Physics_RigidBodyInstance* s_pxExternallyControlledList;
    static Kelto_Physics_RigidBodyInstance* s_pxStaticList;
    static bool s_bStaticSpatialHashDirty;

private:
    static void RegisterConsoleItems();

    static Kelto_AVector3 s_xGravityDirection;
    static float s_fGravity;
    static float s_fFixedTimeStep;
    static float s_fTimeScale;
    static float s_fStepsThisFrame;
    static bool s_bFirstSubStep;
    static bool s_bNewVehicleMethod;
};

#endif
