#ifndef KELTO_CLIENTCONTAINERINSTANCE_PFX_H
#define KELTO_CLIENTCONTAINERINSTANCE_PFX_H

// A particle-effect part: one effect of the particle system started after the part's delay,
// restarted at random intervals when the definition asks, kept at the part while it is
// externally controlled, hidden and shown with the enabled state, stopped when the part goes.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"

class Kelto_Container_PFX;
class Kelto_Entity_PFX_EffectData;

// The particle system as the effect parts reach it. The calls are the system's own; tests put a
// recorder in their place.
class Kelto_ContainerPFXCalls
{
public:
    virtual ~Kelto_ContainerPFXCalls() {}
    virtual u32 Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                       const void* pVolume, u32 uCreationFlags, u32 uCreatorGuid, Kelto_PFX_EffectInitialiser* pxCallback);
    virtual bool IsEffectValid(u32 uEffect);
    virtual bool SetEffectHidden(u32 uEffect, bool bHidden);
    virtual bool MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation, u8 ucFlag);
    virtual bool StopEffect(u32 uEffect, bool bNow);

    static Kelto_ContainerPFXCalls& Get();
    // Null puts the system's calls back.
    static void Set(Kelto_ContainerPFXCalls* pxCalls);
};

// Made on the stack for one creation: gives the new effect its start vectors, mode and spline.
class Kelto_ContainerPFXCreateCallback : public Kelto_PFX_EffectInitialiser
{
public:
    Kelto_ContainerPFXCreateCallback(const Kelto_Entity_PFX_EffectData* pxEffectData, u32 uOwnerGuid)
        : m_pxEffectData(pxEffectData), m_uOwnerGuid(uOwnerGuid)
    {
    }
    void Apply(Kelto_PFX_Effect* pxEffect) override
    {
        if (pxEffect)
            OnEffectCreated(*pxEffect);
    }
    virtual void OnEffectCreated(Kelto_PFX_Effect& rxEffect);

    const Kelto_Entity_PFX_EffectData* m_pxEffectData;
    u32 m_uOwnerGuid;
};

class Kelto_ClientContainerInstance_PFX : public Kelto_ClientContainerInstance
{
public:
    static constexpr u32 uTIMER_CONTEXT = 0xF6681123u;
    // Flags word of the definition.
    enum : u32
    {
        FLAG_START_OFF = 0x1,
        FLAG_FOLLOWS_ENABLED = 0x4,
    };
    // The particle system's creation flags for these effects.
    static constexpr u32 uCREATION_FLAGS = 15;

    Kelto_ClientContainerInstance_PFX(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
                                      Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance_PFX() override;
    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);

    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    void SetEnabled(bool bEnabled) override;
    void UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rxContext) override;
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotifyParent) override;
    void OnTick() override;
    void OnTimerExpired(u32 uContextHash) override;
    virtual void ReleaseEffect();

    void CreateEffect(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void StopEffect(bool bStopNow);
    u32 GetEffectHandle() const { return m_uEffectHandle; }
    bool IsMovePending() const { return m_bMovePending; }

private:
    const Kelto_Container_PFX& GetPFX() const;
    u32 m_uEffectHandle;
    bool m_bMovePending;
};

#endif
