/*
 * Lets an AI brain read and drive one server container entity by turning its calls into calls on
 * that entity. The entity pointer is the only state kept here, so getters read the entity afresh
 * on each call. Placement goes through the entity's Teleport, converting between the brain's
 * matrices and the entity's quaternion. Queries with nothing behind them still write neutral
 * outputs before they return.
 */
#include "kelto/independent/entity/container/kelto_container_brainowner.h"

#include <cstdio>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"

Kelto_Container_BrainOwner::Kelto_Container_BrainOwner(Kelto_ServerEntity_Container* pxEntity) : m_pxEntity(pxEntity) {}

void Kelto_Container_BrainOwner::GetGUID(u32& ruGuid)
{
    ruGuid = m_pxEntity->GetGuid();
}

// Destruction is tested first, so a container on its way out stops its brain whatever else exists.
// One the entity system does not find updates at once; with GUID 7 found but no client object of
// that GUID, the answer stays false until one appears.
void Kelto_Container_BrainOwner::ShouldUpdate(bool& rbUpdate)
{
    if (m_pxEntity->IsMarkedForDestruction())
    {
        rbUpdate = false;
        return;
    }
    // A container the entity system knows waits for its client counterpart, which holds its physics:
    // a client physical object of its GUID, or the client container entity the server's own machine
    // makes from its creation message (without it a level container's brain would never run).
    const u32 uGuid = m_pxEntity->GetGuid();
    if (Kelto_Entity_System::FindServerEntity(uGuid, false))
        rbUpdate = Kelto_ClientEntity_PhysicalObject::FindByGUID(uGuid) != nullptr ||
                   Kelto_ClientEntity_Container::FindByGUID(uGuid) != nullptr;
    else
        rbUpdate = true;
}

void Kelto_Container_BrainOwner::GetBlueprintHashes(u32& ruTypeHash, u32& ruBlueprintHash)
{
    ruTypeHash = m_pxEntity->GetBlueprintTypeHash();
    ruBlueprintHash = m_pxEntity->GetBlueprintHash();
}

// The marker hash is ignored: the base position is the answer for any marker.
void Kelto_Container_BrainOwner::GetPosition(Kelto_Vector_3& rxPosition, u32)
{
    rxPosition = m_pxEntity->GetBasePosition();
}

// Arrives within the call and keeps the present orientation. The force flag changes nothing, and
// the result is true for any target.
bool Kelto_Container_BrainOwner::MoveTo(const Kelto_Vector_3& xTarget, bool)
{
    m_pxEntity->Teleport(xTarget, m_pxEntity->GetBaseOrientation(), true);
    return true;
}

void Kelto_Container_BrainOwner::GetDesiredVelocity(Kelto_Vector_3& rxVelocity)
{
    rxVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

// Reports the linear part of the stored initial velocities, not a measured speed; a null record
// reads as standing still.
void Kelto_Container_BrainOwner::GetVelocity(Kelto_Vector_3& rxVelocity)
{
    const Kelto_ServerEntity_Container::InitialVelocities* pxVelocities = m_pxEntity->GetInitialVelocities();
    rxVelocity = pxVelocities ? pxVelocities->m_xLinear : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

void Kelto_Container_BrainOwner::SetLinearVelocity(const Kelto_Vector_3& xVelocity)
{
    // The brain names no spin: a spin the container was given stays.
    const Kelto_ServerEntity_Container::InitialVelocities* pxVelocities = m_pxEntity->GetInitialVelocities();
    m_pxEntity->SetInitialVelocities(xVelocity, pxVelocities ? pxVelocities->m_xAngular : Kelto_Vector_3(0.0f, 0.0f, 0.0f));
}

void Kelto_Container_BrainOwner::GetOrientation(Kelto_Matrix_3x3& rxOrientation)
{
    m_pxEntity->GetBaseOrientation().ToMatrix(rxOrientation);
}

void Kelto_Container_BrainOwner::SetOrientation(const Kelto_Matrix_3x3& xOrientation)
{
    m_pxEntity->Teleport(m_pxEntity->GetBasePosition(), Kelto_Quat(xOrientation), true);
}

void Kelto_Container_BrainOwner::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                          bool bTellClients)
{
    m_pxEntity->Teleport(xPosition, Kelto_Quat(xOrientation), bTellClients);
}

bool Kelto_Container_BrainOwner::GetRootMotion(Kelto_Vector_3& rxMotion)
{
    rxMotion = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    return false;
}

bool Kelto_Container_BrainOwner::GetRootMotionValue(Kelto_Vector_3& rxVector, f32& rfValue)
{
    rxVector = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    rfValue = 0.0f;
    return false;
}

bool Kelto_Container_BrainOwner::GetRootDeltaTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation)
{
    rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // The identity rotation, so a caller that applies the result without testing the return value
    // turns nothing.
    rxRotation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    return false;
}

void Kelto_Container_BrainOwner::GetPhysicsType(s32& riType)
{
    riType = m_pxEntity->IsUnderExternalControl() ? iCONTROL_EXTERNAL : iCONTROL_CONTAINER;
}

// Only the external mode is told apart: any other value hands control back to the container.
// Setting 2, for example, clears external control just as 4 does.
void Kelto_Container_BrainOwner::SetPhysicsType(s32 iType)
{
    m_pxEntity->SetExternalControl(iType == iCONTROL_EXTERNAL);
}

bool Kelto_Container_BrainOwner::GetLocalBounds(Kelto_Bounding_Box& rxBox)
{
    // Overwrites whatever the caller had in the box; the false result says that no bounds were
    // supplied.
    rxBox = Kelto_Bounding_Box();
    return false;
}

bool Kelto_Container_BrainOwner::GetPhysicsInfo(s32& riProxyKind, s32& riHandle)
{
    riProxyKind = 0;
    riHandle = 0;
    return false;
}

void Kelto_Container_BrainOwner::GetDebugName(Kelto_String& rsName)
{
    char acName[16];
    // The largest u32, 4294967295, has ten digits, so with the terminator at most 11 of the 16
    // bytes are used.
    std::snprintf(acName, sizeof(acName), "%u", m_pxEntity->GetGuid());
    rsName = acName;
}
