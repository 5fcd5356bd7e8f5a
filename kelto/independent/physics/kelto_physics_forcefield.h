#ifndef KELTO_PHYSICS_FORCEFIELD_H
#define KELTO_PHYSICS_FORCEFIELD_H

// Force fields act on rigid bodies once per physics step, before anything else
// of the step moves them. The one kind is the conveyor, which carries every
// dynamic body inside its box along at a fixed velocity.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Physics_RigidBodyInstance;

class Kelto_Physics_ForceField
{
public:
    enum
    {
        FLAG_DELETE = 0x1,
        FLAG_ENABLED = 0x2,
    };

    Kelto_Physics_ForceField();
    virtual ~Kelto_Physics_ForceField();
    Kelto_Physics_ForceField(const Kelto_Physics_ForceField&) = delete;
    Kelto_Physics_ForceField& operator=(const Kelto_Physics_ForceField&) = delete;

    virtual void Apply() = 0;
    virtual void DebugRender() const = 0;

    void SetEnabled(bool bEnabled);
    bool IsEnabled() const { return (m_uFlags & FLAG_ENABLED) != 0; }
    // The per-step pass deletes a marked force field once it has applied it.
    void MarkForDeletion() { m_uFlags |= FLAG_DELETE; }
    bool IsMarkedForDeletion() const { return (m_uFlags & FLAG_DELETE) != 0; }
    s32 GetID() const { return m_iID; }

    // The registry's needs.
    u32 GetGuid() const { return static_cast<u32>(m_iID); }
    bool IsMarkedForDestruction() const { return false; }

    static void Update();
    static void Reset();
    static void DebugRenderAll();

private:
    s32 m_iID;
    u32 m_uFlags;
};

class Kelto_Physics_ForceField_Conveyor : public Kelto_Physics_ForceField
{
public:
    // The velocity in metres per second; the box in world space.
    Kelto_Physics_ForceField_Conveyor(const Kelto_AVector3& xVelocity, const Kelto_OBB& xBox);

    void Apply() override;
    void DebugRender() const override;

    const Kelto_OBB& GetBox() const { return m_xBox; }
    const Kelto_AVector3& GetVelocity() const { return m_xVelocity; }

private:
    Kelto_OBB m_xBox;
    Kelto_AVector3 m_xVelocity;
};

#endif
