#ifndef KELTO_CLIENTCONTAINERINSTANCE_FORCE_H
#define KELTO_CLIENTCONTAINERINSTANCE_FORCE_H

// The force parts: after a start delay, once or on a repeat, a radial part asks the server for a
// radial force around itself and a linear part pushes the bodies and ragdolls in its sphere or
// volumes along its own Z axis, with the strength curve of a FORCES blueprint. Only the server runs
// their timers.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

struct Kelto_ApplyForceData;
class Kelto_Physics_RigidBodyInstance;
class Kelto_ServerEntity_Container;
class Kelto_ServerEntity_PhysicalObject;

// The definition values both kinds read, whatever their record calls them.
struct Kelto_ContainerForceSettings
{
    static constexpr u32 uFLAG_STARTS_OFF = 0x1u;
    static constexpr u32 uFLAG_OTHERS = 0x2u;
    static constexpr u32 uFLAG_OWNER = 0x4u;

    u32 m_uFlags = 0;
    f32 m_fStartDelay = 0.0f;
    f32 m_fRepeat = 0.0f;
    u32 m_uForcesHash = 0;
};

class Kelto_ClientContainerInstance_Force : public Kelto_ClientContainerInstance
{
public:
    Kelto_ClientContainerInstance_Force(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
                                        Kelto_ClientContainerInstance* pxParent, u32 uTimerHash);

    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rxContext) override;
    void OnTimerExpired(u32 uContextHash) override;

    virtual Kelto_ContainerForceSettings GetSettings() const = 0;
    u32 GetTimerHash() const { return m_uTimerHash; }

protected:
    // A firing that passed the common steps: the part is on and may act on someone.
    virtual void Fire(const Kelto_ContainerForceSettings& xSettings) = 0;

private:
    u32 m_uTimerHash;
};

class Kelto_ClientContainerInstance_RadialForce : public Kelto_ClientContainerInstance_Force
{
public:
    static constexpr u32 uTIMER_HASH = 0x08A547FEu;

    Kelto_ClientContainerInstance_RadialForce(const Kelto_Container* pxDefinition,
                                              Kelto_ContainerInterface_ClientInstance* pxInterface,
                                              Kelto_ClientContainerInstance* pxParent);
    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);

    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    Kelto_ContainerForceSettings GetSettings() const override;

protected:
    void Fire(const Kelto_ContainerForceSettings& xSettings) override;
};

class Kelto_ClientContainerInstance_LinearForce : public Kelto_ClientContainerInstance_Force
{
public:
    static constexpr u32 uTIMER_HASH = 0x666307F6u;

    Kelto_ClientContainerInstance_LinearForce(const Kelto_Container* pxDefinition,
                                              Kelto_ContainerInterface_ClientInstance* pxInterface,
                                              Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance_LinearForce() override;
    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);

    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    void UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotifyParent) override;
    Kelto_ContainerForceSettings GetSettings() const override;

    // The push along the direction, as a radial push from a point behind the body as far from it as
    // the body is from the part.
    virtual void ApplyForceToContainer(const Kelto_ApplyForceData& xForce, const Kelto_Vector_3& xDirection,
                                       Kelto_ServerEntity_Container& rxContainer, Kelto_Physics_RigidBodyInstance& rxBody);
    virtual void ApplyForceToPhysicalObject(const Kelto_ApplyForceData& xForce, const Kelto_Vector_3& xDirection,
                                            Kelto_ServerEntity_PhysicalObject& rxObject,
                                            Kelto_Physics_RigidBodyInstance& rxBody);

    // The centre of that radial push for a body at the position.
    Kelto_Vector_3 GetVirtualCentre(const Kelto_Vector_3& xDirection, const Kelto_Vector_3& xBodyPosition) const;
    // Whether the body's box meets the part's sphere or volumes.
    bool Reaches(const Kelto_Physics_RigidBodyInstance& rxBody);
    bool AreVolumesDirty() const { return m_bVolumesDirty; }

protected:
    void Fire(const Kelto_ContainerForceSettings& xSettings) override;

private:
    bool HasVolumes() const;
    f32 GetRadius() const;
    void RefreshVolumes();
    void MarkDirtyIfChanged(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);

    Kelto_VolumeGroup m_xWorldVolumes;
    bool m_bVolumesDirty = true;
};

#endif
