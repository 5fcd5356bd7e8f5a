#include "kelto/independent/physics/kelto_physics_system.h"

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/pc/physics/kelto_platform_physics_solver.h"

namespace
{
const float s_fStep = 1.0f / 90.0f;
}

Kelto_Physics_RigidBodyInstance* Kelto_Physics_System::s_pxDynamicList = nullptr;
Kelto_Physics_RigidBodyInstance* Kelto_Physics_System::s_pxExternallyControlledList = nullptr;
Kelto_Physics_RigidBodyInstance* Kelto_Physics_System::s_pxStaticList = nullptr;
bool Kelto_Physics_System::s_bStaticSpatialHashDirty = true;

Kelto_AVector3 Kelto_Physics_System::s_xGravityDirection(0.0f, 1.0f, 0.0f);
float Kelto_Physics_System::s_fGravity = 10.0f;
float Kelto_Physics_System::s_fFixedTimeStep = s_fStep;
float Kelto_Physics_System::s_fTimeScale = 1.0f;
float Kelto_Physics_System::s_fStepsThisFrame = 1.0f;
bool Kelto_Physics_System::s_bFirstSubStep = true;
bool Kelto_Physics_System::s_bNewVehicleMethod = true;

void Kelto_Physics_System::Initialise()
{
    s_xGravityDirection = Kelto_AVector3(0.0f, 1.0f, 0.0f);
    Platform_InitialiseSolverBuffers();
    s_bStaticSpatialHashDirty = true;
    // Waiting for the broadphase: Kelto_Primitive_Render::RegisterDebugFlag("Physics.Broadphase")
    Kelto_Physics_Environment::Initialise();
    // Waiting for the contacts: Kelto_Physics_Contact::Initialise
    Kelto_Physics_RigidBodyInstance::Initialise();
    // Waiting for the pairings: pairing count 0
    // Waiting for the rest frames: rest-frame list emptied
    // Waiting for the constraints: Kelto_Physics_ConstraintManager::Initialise
    // Waiting for the ragdolls: Kelto_Physics_Ragdoll::Initialise
    // Waiting for the collision-effect reports: report list emptied
    RegisterConsoleItems();
    s_fStepsThisFrame = 1.0f;
    s_fGravity = 10.0f;
    s_fFixedTimeStep = s_fStep;
    s_fTimeScale = 1.0f;
    s_bFirstSubStep = true;
    // Waiting for the physics step: accumulator 0, step counter 0, the island, body and actor-move tasks
}

void Kelto_Physics_System::Reset()
{
    Kelto_Physics_Environment::Reset();
    Kelto_Physics_RigidBodyInstance::Reset();
    // Waiting for the pairings: pairing count 0, every pairing freed
    // Waiting for the ragdolls: Kelto_Physics_Ragdoll::Reset
    // Waiting for the contacts: contact pool emptied
    // Waiting for the physics step: vehicle list cleared
    Kelto_Physics_Object::DestroyAll();
    // Waiting for the rest frames: every rest frame deleted
    // Waiting for the constraints: Kelto_Physics_ConstraintManager::Reset
    // Waiting for the collision-effect reports: reports reset
    s_fStepsThisFrame = 1.0f;
    s_fFixedTimeStep = s_fStep;
    // Waiting for the physics step: accumulator 0, step counter 0
    // Waiting for the broadphase: the three spatial hashes cleared
    s_bStaticSpatialHashDirty = true;
    // Waiting for the force fields: every force field deleted
}

void Kelto_Physics_System::Shutdown()
{
    Kelto_Physics_Environment::Shutdown();
    Kelto_Physics_RigidBodyInstance::Shutdown();
    // Waiting for the pairings: every pairing freed
    // Waiting for the ragdolls: Kelto_Physics_Ragdoll::Shutdown
    // Waiting for the contacts: contact pool deleted
    // Waiting for the rest frames: every rest frame deleted
    // Waiting for the constraints: constraint lists cleared
    // Waiting for the collision-effect reports: reports reset
    // Waiting for the force fields: every force field deleted
    Platform_ShutdownSolverBuffers();
    // Waiting for the physics step: the three tasks deleted
    Kelto_Physics_Object::DestroyAll();
}

void Kelto_Physics_System::SetGravityDirection(const Kelto_AVector3& xDirection)
{
    Kelto_AVector3 xUnit = xDirection;
    const float fLength = xUnit.NormaliseReturningMagnitude();
    KELTO_ASSERT(fLength > 0.0f, "Gravity direction must not be zero");
    if (fLength > 0.0f)
        s_xGravityDirection = xUnit;
}

void Kelto_Physics_System::SetTimeScale(float fTimeScale)
{
    s_fTimeScale = fTimeScale > 1.0f ? 1.0f : (fTimeScale > 0.0f ? fTimeScale : 0.0f);
}

void Kelto_Physics_System::RegisterConsoleItems()
{
    if (!Kelto_CommandConsole::VarExists(u"Physics.NewVehicleMethod"))
        Kelto_CommandConsole::AddVar_Bool(u"Physics.NewVehicleMethod", &s_bNewVehicleMethod);
    // Waiting for the physics step: "Physics.WakeAllObjects", "Physics.Render" and the other physics console items
}
