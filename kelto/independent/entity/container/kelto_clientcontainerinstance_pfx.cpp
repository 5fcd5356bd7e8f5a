/*
 * Runs the particle effect of one container part, holding it by a handle in which 0 means no
 * effect. The first Initialise registers a timer, and its expiry creates the effect at the part's
 * current transform and may register the timer again, so an effect can be replaced repeatedly.
 * While a handle is held the part is also registered for ticks, and a tick that finds the effect
 * dead gives up both together. Calls into the particle system go through a replaceable object, and
 * a creation callback sets up each effect from its definition's data.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_pfx.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/particlegenerator/kelto_entity_pfx_effect_data.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
Kelto_ContainerPFXCalls s_xEffectSystemCalls;
// Never null: it starts at the built-in object and Set turns null back into it, so Effects() and
// Get() dereference it unchecked.
Kelto_ContainerPFXCalls* s_pxEffectCalls = &s_xEffectSystemCalls;

Kelto_ContainerPFXCalls& Effects()
{
    return *s_pxEffectCalls;
}
} // namespace

u32 Kelto_ContainerPFXCalls::Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                                    const void* pVolume, u32 uCreationFlags, u32 uCreatorGuid,
                                    Kelto_PFX_EffectInitialiser* pxCallback)
{
    return Kelto_PFX_Effect::Create(xPosition, xOrientation, uTemplateHash, pVolume, uCreationFlags, uCreatorGuid, pxCallback);
}

bool Kelto_ContainerPFXCalls::IsEffectValid(u32 uEffect)
{
    return Kelto_PFX_System::IsEffectValid(uEffect);
}

bool Kelto_ContainerPFXCalls::SetEffectHidden(u32 uEffect, bool bHidden)
{
    return Kelto_PFX_System::SetEffectHidden(uEffect, bHidden);
}

// The handle goes by reference because the particle system may clear it to 0; callers must look at
// it again afterwards.
bool Kelto_ContainerPFXCalls::MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation,
                                         u8 ucFlag)
{
    return Kelto_PFX_System::MoveEffect(ruEffect, xPosition, pxOrientation, ucFlag);
}

bool Kelto_ContainerPFXCalls::StopEffect(u32 uEffect, bool bNow)
{
    return Kelto_PFX_System::StopEffect(uEffect, bNow);
}

Kelto_ContainerPFXCalls& Kelto_ContainerPFXCalls::Get()
{
    return *s_pxEffectCalls;
}

void Kelto_ContainerPFXCalls::Set(Kelto_ContainerPFXCalls* pxCalls)
{
    // The object passed in is not owned or copied, so it must outlive its use here; passing null
    // before destroying it restores the built-in calls.
    s_pxEffectCalls = pxCalls ? pxCalls : &s_xEffectSystemCalls;
}

void Kelto_ContainerPFXCreateCallback::OnEffectCreated(Kelto_PFX_Effect& rxEffect)
{
    // The effect starts along the creation direction and velocity its container was made with; a tree
    // that no client container entity owns (an animation attachment's) sets none.
    if (const Kelto_ClientEntity_Container* pxOwner = Kelto_ClientEntity_Container::FindByGUID(m_uOwnerGuid))
        rxEffect.SetStartVectors(pxOwner->GetStartDirection(), pxOwner->GetStartVelocity());
    if (!m_pxEffectData)
        return;
    const u32 uOptions = m_pxEffectData->m_uFlags;
    // With both render type flags set, type 2 wins; with neither, SetMode is not called.
    if (uOptions & Kelto_Entity_PFX_EffectData::FLAG_RENDER_TYPE_2)
        rxEffect.SetMode(2);
    else if (uOptions & Kelto_Entity_PFX_EffectData::FLAG_RENDER_TYPE_4)
        rxEffect.SetMode(4);
    if (uOptions & Kelto_Entity_PFX_EffectData::FLAG_USES_SPLINE)
        rxEffect.SetSpline(m_pxEffectData->m_pxSpline, false);
}

Kelto_ClientContainerInstance_PFX::Kelto_ClientContainerInstance_PFX(const Kelto_Container* pxDefinition,
                                                                     Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                     Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent), m_uEffectHandle(0), m_bMovePending(true)
{
    // A part that starts off does so only as its tree is first made; a rebuild keeps its state.
    if ((Kelto_ClientContainer_StaticFlags::s_bCreateMessageInProgress ||
         Kelto_ClientContainer_StaticFlags::s_bActivationInProgress) &&
        (GetPFX().m_uValue & FLAG_START_OFF))
        SwitchOff();
}

Kelto_ClientContainerInstance_PFX::~Kelto_ClientContainerInstance_PFX()
{
    // While the tree is rebuilt the effect only stops emitting and its particles play out.
    StopEffect(!Kelto_ClientContainer_StaticFlags::s_bInstanceRebuildInProgress);
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_PFX::Create(const Kelto_Container* pxDefinition,
                                                                         Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                         Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_PFX(pxDefinition, pxInterface, pxParent);
}

const Kelto_Container_PFX& Kelto_ClientContainerInstance_PFX::GetPFX() const
{
    // The cast is unchecked, so an instance must only be made with a PFX definition.
    return *static_cast<const Kelto_Container_PFX*>(GetDefinition());
}

void Kelto_ClientContainerInstance_PFX::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "PFX");
}

void Kelto_ClientContainerInstance_PFX::SetEnabled(bool bEnabled)
{
    Kelto_ClientContainerInstance::SetEnabled(bEnabled);
    // Without FLAG_FOLLOWS_ENABLED a running effect stays as it is when the part is disabled; only
    // the base state changes.
    if (m_uEffectHandle != 0 && (GetPFX().m_uValue & FLAG_FOLLOWS_ENABLED) && Effects().IsEffectValid(m_uEffectHandle))
        Effects().SetEffectHidden(m_uEffectHandle, !bEnabled);
}

void Kelto_ClientContainerInstance_PFX::UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    m_bMovePending = true;
    Kelto_ClientContainerInstance::UpdateTransform(xPosition, xOrientation);
}

void Kelto_ClientContainerInstance_PFX::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    // Must be set before SetTransform, which would otherwise return early for an unchanged
    // transform and which clears the flag again.
    m_bMovePending = true;
    SetTransform(xPosition, xOrientation, true);
}

void Kelto_ClientContainerInstance_PFX::Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rxContext)
{
    // Read before the base call so that it holds the state from before this initialisation; a
    // repeated Initialise then starts no second timer.
    const bool bFirst = !GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_INITIALISED);
    Kelto_ClientContainerInstance::Initialise(pxParent, rxContext);
    // Even a delay of 0 waits for the next timer update.
    if (bFirst)
        RegisterTimer(GetPFX().m_fValue, uTIMER_CONTEXT);
}

void Kelto_ClientContainerInstance_PFX::SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                     bool bNotifyParent)
{
    // The constructor leaves a move pending, so the first call passes even when the transform
    // equals the stored one.
    if (!m_bMovePending && !HasTransformChanged(xPosition, xOrientation))
        return;
    if (GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL) && m_uEffectHandle != 0)
    {
        Effects().MoveEffect(m_uEffectHandle, xPosition, &xOrientation, (u8)m_bMovePending);
        // The particle system cleared the handle of a dead effect: give up its tick as well, or the
        // part would hold a slot of the capped tick list for nothing.
        if (m_uEffectHandle == 0)
            ReleaseEffect();
    }
    m_bMovePending = false;
    Kelto_ClientContainerInstance::SetTransform(xPosition, xOrientation, bNotifyParent);
}

void Kelto_ClientContainerInstance_PFX::OnTick()
{
    if (m_uEffectHandle == 0)
        return;
    if (!Effects().IsEffectValid(m_uEffectHandle))
        ReleaseEffect();
}

void Kelto_ClientContainerInstance_PFX::OnTimerExpired(u32 uContextHash)
{
    // Timers with another context belong to the base class.
    if (uContextHash != uTIMER_CONTEXT)
    {
        Kelto_ClientContainerInstance::OnTimerExpired(uContextHash);
        return;
    }
    CreateEffect(GetPosition(), GetOrientation());
    const Kelto_Entity_PFX_EffectData& xData = GetPFX().m_xEffectData;
    // A maximum of 0 makes the effect play once. With a minimum of 2 and a maximum of 5, the next
    // expiry comes after a random delay between 2 and 5. The timer is registered even if
    // CreateEffect made nothing, so a part that was off is tried again.
    if (xData.m_fRetriggerDelayMax > 0.0f)
        RegisterTimer(Kelto_Random::GetFloatInRange(xData.m_fRetriggerDelayMin, xData.m_fRetriggerDelayMax), uTIMER_CONTEXT);
}

// Only forgets the effect and ends the tick; an effect that should stop must be stopped before
// this, while the handle is still known.
void Kelto_ClientContainerInstance_PFX::ReleaseEffect()
{
    UnregisterOnTick();
    m_uEffectHandle = 0;
}

void Kelto_ClientContainerInstance_PFX::CreateEffect(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    // Comes before the off check, so a part that has been switched off still loses its old effect
    // at the next expiry. An immediate stop always leaves the handle at 0.
    if (m_uEffectHandle != 0)
        StopEffect(true);
    if (IsOff())
        return;
    const Kelto_Entity_PFX_EffectData& xData = GetPFX().m_xEffectData;
    if (xData.m_uEffectTemplateHash == 0)
        return;
    Kelto_ContainerPFXCreateCallback xCallback(&xData, GetOwnerGUID());
    // Volume type 0 means no volume, which is passed on as null.
    const void* pVolume = xData.m_xVolume.m_uType != 0 ? &xData.m_xVolume : nullptr;
    m_uEffectHandle = Effects().Create(xPosition, xOrientation, xData.m_uEffectTemplateHash, pVolume, uCREATION_FLAGS,
                                               GetOwnerGUID(), &xCallback);
    if (m_uEffectHandle != 0)
    {
        // A SetEnabled(false) made before the effect existed could not reach it, so it is repeated
        // now that the handle is set; an effect that follows the enabled state is thereby hidden
        // from the start.
        if (!GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED))
            SetEnabled(false);
        RegisterOnTick();
    }
    else
        KELTO_ASSERTF(false, "Failed to create PFX effect (0x%08x) for container entity %d", xData.m_uEffectTemplateHash,
                      (int)GetOwnerGUID());
}

void Kelto_ClientContainerInstance_PFX::StopEffect(bool bStopNow)
{
    if (m_uEffectHandle == 0)
        return;
    if (Effects().IsEffectValid(m_uEffectHandle))
    {
        Effects().StopEffect(m_uEffectHandle, bStopNow);
        // After a gentle stop the effect may still be playing, so handle and tick are kept. An
        // effect already invalid skips this and is released whatever bStopNow says.
        if (!bStopNow)
            return;
    }
    ReleaseEffect();
}
