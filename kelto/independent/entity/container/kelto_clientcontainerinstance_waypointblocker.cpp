/*
 * Keeps a waypoint blocker's volumes in world space and works them out lazily. The three methods
 * that move the part only set a dirty flag when the transform really differs, and GetVolumeGroup
 * does the copying, turning and shifting on the next request. The flag starts set, so the first
 * request builds the group.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_waypointblocker.h"

#include "kelto/independent/entity/container/kelto_container.h"

Kelto_ClientContainerInstance_WaypointBlocker::Kelto_ClientContainerInstance_WaypointBlocker(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent)
{
}

Kelto_ClientContainerInstance_WaypointBlocker::~Kelto_ClientContainerInstance_WaypointBlocker() { m_xVolumeGroup.Clear(); }

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_WaypointBlocker::Create(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_WaypointBlocker(pxDefinition, pxInterface, pxParent);
}

Kelto_ClientContainerInstance_WaypointBlocker*
Kelto_ClientContainerInstance_WaypointBlocker::Cast(Kelto_ClientContainerInstance* pxInstance)
{
    return dynamic_cast<Kelto_ClientContainerInstance_WaypointBlocker*>(pxInstance);
}

void Kelto_ClientContainerInstance_WaypointBlocker::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "WaypointBlocker");
    // The volumes would draw themselves in white into the debug drawing style the render hook makes;
    // this server's hook makes none, so there is nothing to draw into.
}

// Has to run before the base class takes the new transform, since afterwards there is no old one
// to compare with.
void Kelto_ClientContainerInstance_WaypointBlocker::MarkDirtyIfChanged(const Kelto_Vector_3& xPosition,
                                                                       const Kelto_Matrix_3x3& xOrientation)
{
    if (!m_bVolumesDirty && HasTransformChanged(xPosition, xOrientation))
        m_bVolumesDirty = true;
}

void Kelto_ClientContainerInstance_WaypointBlocker::UpdateTransform(const Kelto_Vector_3& xPosition,
                                                                    const Kelto_Matrix_3x3& xOrientation)
{
    MarkDirtyIfChanged(xPosition, xOrientation);
    Kelto_ClientContainerInstance::UpdateTransform(xPosition, xOrientation);
}

void Kelto_ClientContainerInstance_WaypointBlocker::Teleport(const Kelto_Vector_3& xPosition,
                                                             const Kelto_Matrix_3x3& xOrientation)
{
    MarkDirtyIfChanged(xPosition, xOrientation);
    // Goes through this class's SetTransform, which runs the dirty check again; that changes
    // nothing once the flag is set.
    SetTransform(xPosition, xOrientation, true);
}

void Kelto_ClientContainerInstance_WaypointBlocker::SetTransform(const Kelto_Vector_3& xPosition,
                                                                 const Kelto_Matrix_3x3& xOrientation, bool bNotifyParent)
{
    MarkDirtyIfChanged(xPosition, xOrientation);
    Kelto_ClientContainerInstance::SetTransform(xPosition, xOrientation, bNotifyParent);
}

const Kelto_VolumeGroup& Kelto_ClientContainerInstance_WaypointBlocker::GetVolumeGroup()
{
    if (!m_bVolumesDirty)
        return m_xVolumeGroup;
    // Emptied first so that rebuilds do not pile up copies. If the definition is not a waypoint
    // blocker, the group simply stays empty.
    m_xVolumeGroup.Clear();
    if (const Kelto_Container_WaypointBlocker* pxBlocker = dynamic_cast<const Kelto_Container_WaypointBlocker*>(GetDefinition()))
        m_xVolumeGroup.CopyFrom(pxBlocker->m_xVolumes);
    // Turning must come before shifting, because the volumes are stored relative to the part. With
    // a half turn about z and the part at (10, 0, 0), a point at (1, 0, 0) goes to (-1, 0, 0) and
    // then (9, 0, 0); the other order would give (-11, 0, 0).
    m_xVolumeGroup.RotateAboutPoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f), GetOrientation());
    m_xVolumeGroup.Translate(GetPosition());
    m_bVolumesDirty = false;
    return m_xVolumeGroup;
}
