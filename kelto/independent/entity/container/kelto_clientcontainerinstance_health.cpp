/*
 * Keeps the current health of a health part, clamps changes to it and turns it into a percentage.
 * The initial and maximum values are read from the definition on request, and only the current
 * value is stored. Questions about whether a change of health matters go to the parent collection.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_health.h"

#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_container.h"

Kelto_ClientContainerInstance_Health::Kelto_ClientContainerInstance_Health(const Kelto_Container* pxDefinition,
                                                                           Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                           Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent), m_fCurrentHealth(0.0f)
{
    m_fCurrentHealth = GetInitialHealth();
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Health::Create(const Kelto_Container* pxDefinition,
                                                                            Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                            Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_Health(pxDefinition, pxInterface, pxParent);
}

Kelto_ClientContainerInstance_Health* Kelto_ClientContainerInstance_Health::Cast(Kelto_ClientContainerInstance* pxInstance)
{
    return dynamic_cast<Kelto_ClientContainerInstance_Health*>(pxInstance);
}

const Kelto_ClientContainerInstance_Health* Kelto_ClientContainerInstance_Health::Cast(const Kelto_ClientContainerInstance* pxInstance)
{
    return dynamic_cast<const Kelto_ClientContainerInstance_Health*>(pxInstance);
}

void Kelto_ClientContainerInstance_Health::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "Health");
}

// The counter goes up on each call, not just the first, so every initialise pass that reaches this
// part counts it in its own context.
void Kelto_ClientContainerInstance_Health::Initialise(Kelto_ClientContainerInstance* pxParent,
                                                      Kelto_ContainerInitialiseContext& rxContext)
{
    Kelto_ClientContainerInstance::Initialise(pxParent, rxContext);
    ++rxContext.m_auCounters[uHEALTH_PARTS_COUNTER];
}

// A definition that is null or of another type fails the cast and gives 100, as it does for the
// maximum.
f32 Kelto_ClientContainerInstance_Health::GetInitialHealth() const
{
    const Kelto_Container_Health* pxHealth = dynamic_cast<const Kelto_Container_Health*>(GetDefinition());
    return pxHealth ? pxHealth->GetBlueprintFloat(uINITIAL_HEALTH_KEY, pxHealth->m_fInitialHealth) : 100.0f;
}

f32 Kelto_ClientContainerInstance_Health::GetMaxHealth() const
{
    const Kelto_Container_Health* pxHealth = dynamic_cast<const Kelto_Container_Health*>(GetDefinition());
    return pxHealth ? pxHealth->GetBlueprintFloat(uMAX_HEALTH_KEY, pxHealth->m_fMaximumHealth) : 100.0f;
}

// The upper limit comes first, so a negative maximum still ends at 0: with a maximum of -5, a
// value of 10 becomes -5 and then 0. The negated test also turns a value that is not a number into
// 0.
void Kelto_ClientContainerInstance_Health::SetCurrentHealth(f32 fValue)
{
    const f32 fMax = GetMaxHealth();
    if (fValue > fMax)
        fValue = fMax;
    if (!(fValue > 0.0f))
        fValue = 0.0f;
    m_fCurrentHealth = fValue;
}

// A part without a maximum above 0 counts as full, which also avoids the division. Otherwise 30 of
// 120 gives 25. The constructor stores the initial health without a clamp, so the upper limit here
// matters too.
f32 Kelto_ClientContainerInstance_Health::GetHealthPercentage() const
{
    const f32 fMax = GetMaxHealth();
    if (!(fMax > 0.0f) || m_fCurrentHealth == fMax)
        return 100.0f;
    const f32 f = 100.0f * m_fCurrentHealth / fMax;
    return f < 0.0f ? 0.0f : (f > 100.0f ? 100.0f : f);
}

// Takes percentages from 0 to 100, as GetHealthPercentage gives them, and changes nothing. The
// answer is false when the parent is not a collection.
bool Kelto_ClientContainerInstance_Health::WouldHealthChangeState(f32 fOldPercent, f32 fNewPercent) const
{
    const Kelto_ClientContainerInstance_Collection* pxParent = Kelto_ClientContainerInstance_Collection::Cast(GetParent());
    return pxParent && pxParent->WouldHealthChangeState(fOldPercent, fNewPercent);
}
