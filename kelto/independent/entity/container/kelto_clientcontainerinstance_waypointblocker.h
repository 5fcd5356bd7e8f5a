#ifndef KELTO_CLIENTCONTAINERINSTANCE_WAYPOINTBLOCKER_H
#define KELTO_CLIENTCONTAINERINSTANCE_WAYPOINTBLOCKER_H

// The client instance of a waypoint-blocker part: a world copy of the part's volumes, rebuilt only
// when asked for after the transform changed, for the server's waypoint link blocking.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

class Kelto_ClientContainerInstance_WaypointBlocker : public Kelto_ClientContainerInstance
{
public:
    Kelto_ClientContainerInstance_WaypointBlocker(const Kelto_Container* pxDefinition,
                                                  Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                  Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance_WaypointBlocker() override;

    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);
    // The same object when it is a waypoint blocker, else null.
    static Kelto_ClientContainerInstance_WaypointBlocker* Cast(Kelto_ClientContainerInstance* pxInstance);

    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    void UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotifyParent) override;

    // The definition's volumes at the current transform.
    const Kelto_VolumeGroup& GetVolumeGroup();
    bool AreVolumesDirty() const { return m_bVolumesDirty; }

private:
    void MarkDirtyIfChanged(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);

    Kelto_VolumeGroup m_xVolumeGroup;
    bool m_bVolumesDirty = true;
};

#endif
