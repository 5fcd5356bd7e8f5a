#ifndef KELTO_CLIENTCONTAINERINSTANCE_HEALTH_H
#define KELTO_CLIENTCONTAINERINSTANCE_HEALTH_H

// The client instance of a health part: it mirrors the health the server replicates (damage is
// applied on the server) and tells its collection whether a change crosses a state threshold.
// The collection keeps it for as long as it exists itself, switching it off and on.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

class Kelto_ClientContainerInstance_Health : public Kelto_ClientContainerInstance
{
public:
    // Blueprint parameters that override the definition's values.
    static constexpr u32 uINITIAL_HEALTH_KEY = 0x19E0D6A0u;
    static constexpr u32 uMAX_HEALTH_KEY = 0x00960CC0u;
    // The initialise context's counter of health parts.
    static constexpr u32 uHEALTH_PARTS_COUNTER = 4;

    Kelto_ClientContainerInstance_Health(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
                                         Kelto_ClientContainerInstance* pxParent);

    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);
    // The same object when it is a health part, else null.
    static Kelto_ClientContainerInstance_Health* Cast(Kelto_ClientContainerInstance* pxInstance);
    static const Kelto_ClientContainerInstance_Health* Cast(const Kelto_ClientContainerInstance* pxInstance);

    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    // Counted on every call, also when the part was initialised before.
    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rxContext) override;
    void SetFloatParam(f32 fValue) override { SetCurrentHealth(fValue); }
    // 100 when the maximum is not above 0 or the health is at the maximum.
    f32 GetHealthPercentage() const override;

    f32 GetInitialHealth() const;
    f32 GetMaxHealth() const;
    f32 GetCurrentHealth() const { return m_fCurrentHealth; }
    // Clamped to 0 .. the maximum.
    void SetCurrentHealth(f32 fValue);
    // Asks the parent collection; false without one.
    bool WouldHealthChangeState(f32 fOldPercent, f32 fNewPercent) const;

private:
    f32 m_fCurrentHealth;
};

#endif
