#ifndef KELTO_PHYSICS_SYSTEM_H
#define KELTO_PHYSICS_SYSTEM_H

// The owner of the rigid-body simulation. Once a frame it turns the game
// time into whole fixed steps of 1/90 s, at most seven, and in each drives
// integration, the broadphase, islands, pairing and the island solver in a
// fixed order. The per-body and per-island work is drained from lock-free
// lists by the task system's workers; everything else runs on the main
// thread, between task runs, so the workers read the step's values without
// locks. Everything is static: there is one simulation.

#include "kelto/independent/physics/kelto_physics_placement.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Physics_RigidBodyInstance;
class Kelto_Physics_Island;
class Kelto_OBB;
class Kelto_Bounding_Box;

// Solves one island; the solver's own stage.
typedef void (*Kelto_Physics_IslandFunction)(Kelto_Physics_Island* pxIsland);

class Kelto_Physics_System : public Kelto_Physics_Placement
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Update();
    static void DebuggingRender();

    static float GetFixedTimeStep() { return 1.0f / 90.0f; }
    static float GetTimeAccumulator() { return s_fTimeAccumulator; }
    static u32 GetStepCounter() { return s_uStepCounter; }
    // Fixed steps run since Initialise or Reset; the counter grows at the start of each step.
    static u32 GetStepNumber() { return s_uStepCounter; }
    // "Physics.Solver.AngPositionCoeff", "AngVelocityCoeff", "LinPositionCoeff", "LinVelocityCoeff", in that order.
    static const float* GetSolverCoefficients();
    // "Physics.Solver.RagdollJointAlpha": how softly two-body joint limits push back.
    static float GetRagdollJointAlpha();
    // "Physics.Solver.RagdollJointDrag": how much of their relative spin jointed ragdoll parts lose each step.
    static float GetRagdollJointDrag();
    static float GetGravity() { return s_fGravity; }
    // The game time scale clamped to at most 1; 0 while the game is paused.
    static float GetTimeScale() { return s_fTimeScale; }
    static float GetStepsThisFrame() { return s_fStepsThisFrame; }
    // True from the start of a frame's stepping to the end of its first sub-step.
    static bool IsFirstSubStep() { return s_bFirstSubStep; }
    static const Kelto_AVector3& GetGravityDirection() { return s_xGravityDirection; }
    // Stored normalised; a zero vector is refused and the direction kept.
    static void SetGravityDirection(const Kelto_AVector3& xDirection);
    static bool IsRenderEnabled() { return s_bRender; }
    // "Physics.RenderBroadphaseBBs" and "Physics.RenderEnvCaches".
    static bool IsRenderBroadphaseBBs();
    static bool IsRenderEnvCaches();
    static bool IsRenderMovementQueries() { return s_bRenderMovementQueries; }
    static bool IsRenderVehicleQueries() { return s_bRenderVehicleQueries; }
    static void SetRenderMovementQueries(bool bOn) { s_bRenderMovementQueries = bOn; }
    static void SetRenderVehicleQueries(bool bOn) { s_bRenderVehicleQueries = bOn; }

    // Written by the step once per frame (and by its sub-steps for the mark).
    static void SetTimeScale(float fTimeScale);
    static void SetStepsThisFrame(float fSteps) { s_fStepsThisFrame = fSteps; }
    static void SetFirstSubStep(bool bFirst) { s_bFirstSubStep = bFirst; }

    // The static bodies changed: the broadphase re-enters them before its next query.
    static void SetStaticBodiesChanged() { s_bStaticSpatialHashDirty = true; }
    static bool IsStaticBroadphaseDirty() { return s_bStaticSpatialHashDirty; }
    static void ClearStaticBroadphaseDirty() { s_bStaticSpatialHashDirty = false; }
    // Clears the three spatial hashes; the static one is rebuilt before its next use.
    static void ResetBroadphase();
    // Empties the collision-effect reports and every body's collision-report lists.
    static void ClearCollisionReportLists();
    // A destroyed body leaves the hashes that outlive a sub-step at once, so no query returns it.
    static void OnBodyDestroyed(Kelto_Physics_RigidBodyInstance* pxBody);

    // Whether the box meets a body whose category shares a bit with the mask; iExcludedHandle names one body
    // to leave out (-1: none).
    static bool DoesOBBIntersectObjects(const Kelto_OBB& xBox, u32 uCategoryMask, bool bSkipDynamic, bool bSkipStatic,
                                        s32 iExcludedHandle = -1);
    static bool DoesOBBIntersectStaticObjects(const Kelto_OBB& xBox, u32 uCategoryMask = 0xFFFFFFFFu);
    static bool DoesOBBIntersectDynamicObjects(const Kelto_OBB& xBox, u32 uCategoryMask = 0xFFFFFFFFu);
    static bool DoesBoxIntersectObjects(const Kelto_Bounding_Box& xBox, u32 uCategoryMask, bool bSkipDynamic,
                                        bool bSkipStatic);

    // "Physics.NewVehicleMethod": the self-righting of vehicle bodies.
    static bool IsNewVehicleMethod() { return s_bNewVehicleMethod; }
    static void SetNewVehicleMethod(bool bOn) { s_bNewVehicleMethod = bOn; }
    static bool IsRenderCollisionFX() { return s_bRenderCollisionFX; }

    static Kelto_Physics_RigidBodyInstance* GetFirstDynamicBody() { return s_pxDynamicList; }
    static Kelto_Physics_RigidBodyInstance* GetFirstExternallyControlledBody() { return s_pxExternallyControlledList; }
    static Kelto_Physics_RigidBodyInstance* GetFirstStaticBody() { return s_pxStaticList; }

    // Tests put their own stage in place of the island solver (null: the solver).
    static void SetIslandSolver(Kelto_Physics_IslandFunction pfnSolver) { s_pfnIslandSolver = pfnSolver; }
    // At most this many threads drain each of the step's lists (0: one per worker).
    static void SetMaxTaskPieces(u32 uPieces);

    // Asked for help it prints its text; run, it wakes every dynamic body.
    static bool WakeAllObjects(bool bHelp);

    // The list heads; bodies link themselves in and out at the head.
    static Kelto_Physics_RigidBodyInstance* s_pxDynamicList;
    static Kelto_Physics_RigidBodyInstance* s_pxExternallyControlledList;
    static Kelto_Physics_RigidBodyInstance* s_pxStaticList;
    static bool s_bStaticSpatialHashDirty;

private:
    static void Step();
    static void PrePass(float fStep);
    static void SubStep(float fStep, const Kelto_AVector3& xGravityStep);
    static void UpdateDynamicBody(Kelto_Physics_RigidBodyInstance* pxBody);
    static void MoveIslandActors(Kelto_Physics_Island* pxIsland);
    static void SolveIsland(Kelto_Physics_Island* pxIsland);
    static void RegisterConsoleItems();
    static void CreateTasks();
    static void DeleteTasks();

    static Kelto_AVector3 s_xGravityDirection;
    static Kelto_AVector3 s_xGravityStepVector;
    static float s_fGravity;
    static float s_fGravityStepScalar;
    static float s_fFixedTimeStep;
    static float s_fTimeAccumulator;
    static float s_fTimeScale;
    static float s_fStepsThisFrame;
    static u32 s_uStepCounter;
    static bool s_bFirstSubStep;
    static bool s_bNewVehicleMethod;
    static bool s_bRender;
    static bool s_bRenderCollisionFX;
    static bool s_bRenderMovementQueries;
    static bool s_bRenderVehicleQueries;
    static Kelto_Physics_IslandFunction s_pfnIslandSolver;
};

#endif
