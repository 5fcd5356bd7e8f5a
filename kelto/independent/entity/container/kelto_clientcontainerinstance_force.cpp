/*
 * Applies timed pushes from a container part, either radially or along the part's facing
 * direction. The base class owns the timing: the first initialisation on the server registers a
 * start timer, and each expiry re-arms or switches off before it calls the kind's Fire. Both kinds
 * turn their own definition into one common settings structure, which the base reads without
 * knowing the kind. The radial kind sends a network message, while the linear kind finds bodies
 * and ragdolls itself and pushes them directly. The linear kind also keeps a world-space copy of
 * its volumes, marked dirty by transform changes and rebuilt when next needed.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_force.h"

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

namespace
{
const u32 uNO_GUID = Kelto_ClientContainerInstance::uNO_GUID;
// Three floats of position, the forces hash and two GUIDs: six fields of 4 bytes make 24. The
// offsets written in the radial Fire must stay within this size.
const u32 uRADIAL_FORCE_DATA_SIZE = 24;

// The starts-off flag counts only while an activation or a create message is being processed; a
// part built at another time starts on whatever its flag says.
bool StartsOff(const Kelto_ContainerForceSettings& xSettings)
{
    return (Kelto_ClientContainer_StaticFlags::s_bActivationInProgress ||
            Kelto_ClientContainer_StaticFlags::s_bCreateMessageInProgress) &&
           (xSettings.m_uFlags & Kelto_ContainerForceSettings::uFLAG_STARTS_OFF);
}

Kelto_Matrix_3x3 ToMatrix(const Kelto_AMatrix3x3& x)
{
    Kelto_Matrix_3x3 xOut;
    x.ToMatrix_3x3(xOut);
    return xOut;
}
} // namespace

// ---------------------------------------------------------------------------
// Shared by both kinds

Kelto_ClientContainerInstance_Force::Kelto_ClientContainerInstance_Force(const Kelto_Container* pxDefinition,
                                                                         Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                         Kelto_ClientContainerInstance* pxParent, u32 uTimerHash)
    : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent), m_uTimerHash(uTimerHash)
{
}

void Kelto_ClientContainerInstance_Force::Initialise(Kelto_ClientContainerInstance* pxParent,
                                                     Kelto_ContainerInitialiseContext& rxContext)
{
    // Read before the base class runs, so that it reflects the state before this call.
    // Initialising the part again does not register a second start timer, which would double the
    // pulses.
    const bool bFirst = !GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_INITIALISED);
    Kelto_ClientContainerInstance::Initialise(pxParent, rxContext);
    if (bFirst && Kelto_Network::IsServer())
        RegisterTimer(GetSettings().m_fStartDelay, m_uTimerHash);
}

// Runs one pulse of the cycle. With a start delay of 2 and a repeat of 0.5 it fires at about 2,
// 2.5 and 3 seconds; with a repeat of 0 it fires once at 2 seconds and is off afterwards.
void Kelto_ClientContainerInstance_Force::OnTimerExpired(u32 uContextHash)
{
    if (uContextHash != m_uTimerHash)
    {
        Kelto_ClientContainerInstance::OnTimerExpired(uContextHash);
        return;
    }
    // Off at expiry means stopped for good: switching on again does not re-arm.
    if (IsOff())
        return;
    // One copy of the settings serves the whole pulse, so the repeat, the target flags and the
    // forces hash given to Fire belong together.
    const Kelto_ContainerForceSettings xSettings = GetSettings();
    // A single-shot force is switched off before it fires. Fire still runs because the off state
    // was tested above, and Fire does not test it again.
    if (xSettings.m_fRepeat <= 0.0f)
        SwitchOff();
    else
        RegisterTimer(xSettings.m_fRepeat, m_uTimerHash);
    // With neither target flag there is nobody to push. The test comes after the re-arming, so a
    // repeating timer keeps running even though such a pulse does nothing.
    if (!(xSettings.m_uFlags & (Kelto_ContainerForceSettings::uFLAG_OTHERS | Kelto_ContainerForceSettings::uFLAG_OWNER)))
        return;
    Fire(xSettings);
}

// ---------------------------------------------------------------------------
// Radial

Kelto_ClientContainerInstance_RadialForce::Kelto_ClientContainerInstance_RadialForce(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance_Force(pxDefinition, pxInterface, pxParent, uTIMER_HASH)
{
    // Done in each kind's constructor and not in the base, because GetSettings is virtual and
    // resolves to the kind's version only once the base part has been built.
    if (StartsOff(GetSettings()))
        SwitchOff();
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_RadialForce::Create(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_RadialForce(pxDefinition, pxInterface, pxParent);
}

// Maps the radial definition's fields onto the common settings. With a definition of another type
// the structure is returned as default-constructed.
Kelto_ContainerForceSettings Kelto_ClientContainerInstance_RadialForce::GetSettings() const
{
    Kelto_ContainerForceSettings xSettings;
    if (const Kelto_Container_RadialForce* pxDefinition = dynamic_cast<const Kelto_Container_RadialForce*>(GetDefinition()))
    {
        xSettings.m_uFlags = pxDefinition->m_uForceWord;
        xSettings.m_fStartDelay = pxDefinition->m_fFloatA;
        xSettings.m_fRepeat = pxDefinition->m_fFloatB;
        xSettings.m_uForcesHash = pxDefinition->GetBlueprintHash();
    }
    return xSettings;
}

void Kelto_ClientContainerInstance_RadialForce::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "RadialForce");
    if (!Kelto_Container_System::GetRenderLinearForceVolumes() || IsOff())
        return;
    const u32 uForces = GetSettings().m_uForcesHash;
    // The blueprint is looked up first, so that a hash with no matching blueprint draws nothing
    // and is not read from.
    if (!Kelto_Blueprint_System::GetBlueprint(Kelto_ApplyForceData::uFORCES_TYPE_HASH, uForces))
        return;
    Kelto_ApplyForceData xForce;
    xForce.ReadFromBlueprint(uForces);
    // The sphere shows the far distance of the force data, centred on the part's current position.
    Kelto_Primitive_Render::AddSphereIfEnabled(GetPosition(), xForce.m_fFarDistance, 0xFFFFFFFFu, 16, 8);
}

void Kelto_ClientContainerInstance_RadialForce::Fire(const Kelto_ContainerForceSettings& xSettings)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED, uRADIAL_FORCE_DATA_SIZE,
                                                              KeltoEntityClass_Container);
    // Without a message this pulse is dropped. The timer has already been re-armed by then, so a
    // repeating force tries again at its next expiry.
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(0);
    pxMessage->SetFromGuid(GetOwnerGUID());
    const Kelto_Vector_3& xPosition = GetPosition();
    pxMessage->WriteF32(0, xPosition.x);
    pxMessage->WriteF32(4, xPosition.y);
    pxMessage->WriteF32(8, xPosition.z);
    pxMessage->WriteU32(12, xSettings.m_uForcesHash);
    // The two GUID fields encode who is affected. Owner flag alone writes no GUID here and the
    // owner's GUID at 20; others flag alone writes the owner's GUID here and none at 20; both
    // flags write none in either. OnTimerExpired has already turned away the case with neither
    // flag.
    pxMessage->WriteU32(16, (xSettings.m_uFlags & Kelto_ContainerForceSettings::uFLAG_OWNER) ? uNO_GUID : GetOwnerGUID());
    pxMessage->WriteU32(20, (xSettings.m_uFlags & Kelto_ContainerForceSettings::uFLAG_OTHERS) ? uNO_GUID : GetOwnerGUID());
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// ---------------------------------------------------------------------------
// Linear

Kelto_ClientContainerInstance_LinearForce::Kelto_ClientContainerInstance_LinearForce(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance_Force(pxDefinition, pxInterface, pxParent, uTIMER_HASH)
{
    if (StartsOff(GetSettings()))
        SwitchOff();
}

Kelto_ClientContainerInstance_LinearForce::~Kelto_ClientContainerInstance_LinearForce() { m_xWorldVolumes.Clear(); }

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_LinearForce::Create(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_LinearForce(pxDefinition, pxInterface, pxParent);
}

// The same mapping for the linear definition, whose fields have other names. The radius is not
// part of the common settings and is read through GetRadius.
Kelto_ContainerForceSettings Kelto_ClientContainerInstance_LinearForce::GetSettings() const
{
    Kelto_ContainerForceSettings xSettings;
    if (const Kelto_Container_LinearForce* pxDefinition = dynamic_cast<const Kelto_Container_LinearForce*>(GetDefinition()))
    {
        xSettings.m_uFlags = pxDefinition->m_uValue;
        xSettings.m_fStartDelay = pxDefinition->m_fValueA;
        xSettings.m_fRepeat = pxDefinition->m_fValueB;
        xSettings.m_uForcesHash = pxDefinition->GetBlueprintHash();
    }
    return xSettings;
}

// Chooses the shape of the force: the definition's volumes if there is at least one, else a sphere
// of GetRadius about the part. A true result also proves the definition's type, on which the
// static_cast in RefreshVolumes depends.
bool Kelto_ClientContainerInstance_LinearForce::HasVolumes() const
{
    const Kelto_Container_LinearForce* pxDefinition = dynamic_cast<const Kelto_Container_LinearForce*>(GetDefinition());
    return pxDefinition && pxDefinition->m_xVolumes.GetNumberOfVolumes() > 0;
}

f32 Kelto_ClientContainerInstance_LinearForce::GetRadius() const
{
    const Kelto_Container_LinearForce* pxDefinition = dynamic_cast<const Kelto_Container_LinearForce*>(GetDefinition());
    return pxDefinition ? pxDefinition->m_fValueC : 0.0f;
}

void Kelto_ClientContainerInstance_LinearForce::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "LinearForce");
    // The debug line renderer this server's platform hook hands out is none, so the volumes or the
    // sphere of the radius have nothing to draw into.
}

// Has to run before the new transform is stored; afterwards there would be no difference left to
// detect and the world volumes would stay at the old place. It only ever sets the flag, and
// RefreshVolumes clears it.
void Kelto_ClientContainerInstance_LinearForce::MarkDirtyIfChanged(const Kelto_Vector_3& xPosition,
                                                                   const Kelto_Matrix_3x3& xOrientation)
{
    if (HasTransformChanged(xPosition, xOrientation))
        m_bVolumesDirty = true;
}

void Kelto_ClientContainerInstance_LinearForce::UpdateTransform(const Kelto_Vector_3& xPosition,
                                                                const Kelto_Matrix_3x3& xOrientation)
{
    MarkDirtyIfChanged(xPosition, xOrientation);
    Kelto_ClientContainerInstance_Force::UpdateTransform(xPosition, xOrientation);
}

void Kelto_ClientContainerInstance_LinearForce::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    MarkDirtyIfChanged(xPosition, xOrientation);
    // Goes through this class's SetTransform, which makes the same check again; setting the flag
    // twice has no further effect.
    SetTransform(xPosition, xOrientation, true);
}

void Kelto_ClientContainerInstance_LinearForce::SetTransform(const Kelto_Vector_3& xPosition,
                                                             const Kelto_Matrix_3x3& xOrientation, bool bNotifyParent)
{
    MarkDirtyIfChanged(xPosition, xOrientation);
    Kelto_ClientContainerInstance_Force::SetTransform(xPosition, xOrientation, bNotifyParent);
}

void Kelto_ClientContainerInstance_LinearForce::RefreshVolumes()
{
    if (HasVolumes() && m_bVolumesDirty)
    {
        // Starts from the definition's volumes each time and not from the previous world copy, so
        // rotations and offsets do not pile up over successive moves.
        m_xWorldVolumes.CopyFrom(static_cast<const Kelto_Container_LinearForce*>(GetDefinition())->m_xVolumes);
        // Rotation about the origin has to precede the translation. For a part at (10,0,0) turned
        // 180 degrees about y, a volume centre at (2,0,0) goes to (-2,0,0) and then to (8,0,0). In
        // the other order it would end at (-12,0,0).
        m_xWorldVolumes.RotateAboutPoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f), GetOrientation());
        m_xWorldVolumes.Translate(GetPosition());
    }
    m_bVolumesDirty = false;
}

// Makes a force that pushes away from a point act along a fixed direction. The point lies straight
// behind the body, as far from it as the part is, so distance falloff is kept. For a part at the
// origin, direction (0,0,1) and a body at (3,0,4), the distance is 5 and the point is (3,0,-1);
// from there to the body is (0,0,5). The direction must have unit length for this to hold.
Kelto_Vector_3 Kelto_ClientContainerInstance_LinearForce::GetVirtualCentre(const Kelto_Vector_3& xDirection,
                                                                           const Kelto_Vector_3& xBodyPosition) const
{
    const f32 fDistance = (xBodyPosition - GetPosition()).Magnitude();
    return xBodyPosition - xDirection * fDistance;
}

bool Kelto_ClientContainerInstance_LinearForce::Reaches(const Kelto_Physics_RigidBodyInstance& rxBody)
{
    const Kelto_Vector_3 xBodyPosition(rxBody.m_xPosition);
    if (!HasVolumes())
    {
        const f32 fRadius = GetRadius();
        // Without volumes the body's position decides, not its extents, and the limit itself
        // counts as inside. Comparing squares avoids a square root.
        return (xBodyPosition - GetPosition()).MagnitudeSquared() <= fRadius * fRadius;
    }
    RefreshVolumes();
    // In the body's own frame its box is axis-aligned.
    Kelto_VolumeGroup xLocal;
    // Works on a copy, because the world volumes are still needed for the other bodies and the
    // ragdolls of the same pulse.
    xLocal.CopyFrom(m_xWorldVolumes);
    // Undoes the body's placement in reverse order: first its position, then its rotation. The
    // transpose serves as the inverse because the orientation is a pure rotation.
    xLocal.Translate(-xBodyPosition);
    Kelto_Matrix_3x3 xInverse = ToMatrix(rxBody.m_xOrientation);
    xInverse.Transpose();
    xLocal.RotateAboutPoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xInverse);
    const Kelto_Vector_3 xHalf(rxBody.GetHalfExtents());
    // The box is centred on the body's position: half extents (1,2,3) span -1 to 1, -2 to 2 and -3
    // to 3.
    return xLocal.IntersectsBoundingBox(Kelto_Bounding_Box(-xHalf.x, xHalf.x, -xHalf.y, xHalf.y, -xHalf.z, xHalf.z));
}

void Kelto_ClientContainerInstance_LinearForce::Fire(const Kelto_ContainerForceSettings& xSettings)
{
    Kelto_ApplyForceData xForce;
    xForce.ReadFromBlueprint(xSettings.m_uForcesHash);
    const bool bVolumes = HasVolumes();
    // Needed before the bounding box below and before the ragdoll loop, since both read the world
    // volumes directly. The refresh inside Reaches then finds the flag clear and does no work.
    RefreshVolumes();
    const Kelto_Matrix_3x3& xOrientation = GetOrientation();
    // The third element of each row, which is the part's z axis in world space; an identity
    // orientation gives (0,0,1).
    const Kelto_Vector_3 xDirection(xOrientation[0][2], xOrientation[1][2], xOrientation[2][2]);
    const Kelto_Vector_3& xPosition = GetPosition();
    const f32 fRadius = GetRadius();
    Kelto_Bounding_Box xBox;
    // The query box is a coarse first pass. With radius 3 it is a cube of side 6, so a body offset
    // by (2.9,2.9,0) is returned by the query although it is about 4.1 away; Reaches then rejects
    // it.
    if (bVolumes)
        m_xWorldVolumes.GetBoundingBox(xBox);
    else
        xBox = Kelto_Bounding_Box(xPosition.x - fRadius, xPosition.x + fRadius, xPosition.y - fRadius, xPosition.y + fRadius,
                                  xPosition.z - fRadius, xPosition.z + fRadius);

    const bool bOwner = (xSettings.m_uFlags & Kelto_ContainerForceSettings::uFLAG_OWNER) != 0;
    const bool bOthers = (xSettings.m_uFlags & Kelto_ContainerForceSettings::uFLAG_OTHERS) != 0;
    Kelto_Physics_BroadphaseResults xBodies;
    xBodies.Query(xBox, false, false, false, true);
    for (Kelto_Physics_BroadphaseResultNode* pxNode = xBodies.GetFirst(); pxNode; pxNode = pxNode->GetNext())
    {
        Kelto_Physics_RigidBodyInstance* pxBody = pxNode->GetObject();
        if (!pxBody)
            continue;
        const u32 uGuid = pxBody->GetOwnerGuid();
        const bool bIsOwner = uGuid == GetOwnerGUID();
        // The owner's bodies need the owner flag and other bodies need the others flag. This cheap
        // test stands before Reaches, which may copy and rotate a volume group for each body.
        if (!((bOwner || !bIsOwner) && (bOthers || bIsOwner)) || !Reaches(*pxBody))
            continue;
        // The container lookup is tried first, and the physical object lookup only if it finds
        // nothing. A body whose GUID matches neither is left alone.
        if (Kelto_ServerEntity_Container* pxContainer = Kelto_ServerEntity_Container::FindByGUID(uGuid, true))
            ApplyForceToContainer(xForce, xDirection, *pxContainer, *pxBody);
        else if (Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid))
            ApplyForceToPhysicalObject(xForce, xDirection, *pxObject, *pxBody);
    }

    Kelto_Collection_Vector<Kelto_Physics_Ragdoll*> xRagdolls;
    Kelto_Physics_Broadphase_GetRagdollsInBox(xBox, xRagdolls);
    for (u32 u = 0; u < xRagdolls.GetSize(); ++u)
    {
        Kelto_Physics_Ragdoll* pxRagdoll = xRagdolls[u];
        const Kelto_Bounding_Box& xBounds = pxRagdoll->GetBounds();
        // Ragdolls are tested by their overall bounds, against the volumes or the sphere, as the
        // query box alone may be larger than either.
        if (bVolumes ? !m_xWorldVolumes.IntersectsBoundingBox(xBounds) : !xBounds.IntersectsSphere(xPosition, fRadius))
            continue;
        Kelto_Vector_3 xRagdollPosition;
        pxRagdoll->GetRootPosition(xRagdollPosition);
        // Strength follows the real distance from the part to the ragdoll's root. The impulse is
        // applied straight along the direction, so no virtual centre is needed here.
        const f32 fStrength = xForce.GetForceAtDistance((xRagdollPosition - xPosition).Magnitude());
        pxRagdoll->ApplyImpulse(Kelto_AVector3(xDirection * fStrength), false);
    }
}

void Kelto_ClientContainerInstance_LinearForce::ApplyForceToContainer(const Kelto_ApplyForceData& xForce,
                                                                      const Kelto_Vector_3& xDirection,
                                                                      Kelto_ServerEntity_Container& rxContainer,
                                                                      Kelto_Physics_RigidBodyInstance& rxBody)
{
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    // Passes the handle of the body that was hit. Fire calls this for each body reached, and the
    // virtual centre is worked out anew for that body's own position.
    rxContainer.ApplyRadialForce(GetVirtualCentre(xDirection, Kelto_Vector_3(rxBody.m_xPosition)), xZero, xZero, xForce, uNO_GUID,
                                 rxBody.GetHandle());
}

void Kelto_ClientContainerInstance_LinearForce::ApplyForceToPhysicalObject(const Kelto_ApplyForceData& xForce,
                                                                           const Kelto_Vector_3& xDirection,
                                                                           Kelto_ServerEntity_PhysicalObject& rxObject,
                                                                           Kelto_Physics_RigidBodyInstance& rxBody)
{
    // Uses the same virtual centre as for containers, but no body handle is passed: the push is
    // addressed to the object.
    rxObject.ApplyForceFromPoint(GetVirtualCentre(xDirection, Kelto_Vector_3(rxBody.m_xPosition)),
                                 Kelto_Vector_3(0.0f, 0.0f, 0.0f), xForce, uNO_GUID);
}
