#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"

Kelto_PFX_Effect::Kelto_PFX_Effect(u32 uTemplateHash, u16 usCreationFlags, u32 uCreatorGuid)
    : m_pxTemplate(Kelto_PFX_EffectTemplateStorage::Get().Find(uTemplateHash, true)), m_uEffectID(KELTO_PFX_INVALID_EFFECT_ID),
      m_eState(KELTO_PFX_EFFECT_RUNNING), m_xDisplacement(0.0f, 0.0f, 0.0f), m_xPosition(0.0f, 0.0f, 0.0f),
      m_fNormalisedAge(0.0f), m_uCreatorGuid(uCreatorGuid), m_uStatusFlags(INITIAL_STATUS),
      m_usCreationFlags(usCreationFlags), m_ucVisibleCameraMask(0xFF)
{
    m_xOrientation.SetIdentity();
    m_xBoundingBox.SetZero();
    m_xRenderBoundingBox.SetZero();
    m_uEffectID = Kelto_PFX_System::RegisterEffect(this);
}

Kelto_PFX_Effect::~Kelto_PFX_Effect() {}

void Kelto_PFX_Effect::Render() {}

void Kelto_PFX_Effect::Update() {}

bool Kelto_PFX_Effect::UpdatePhotons()
{
    return false;
}

bool Kelto_PFX_Effect::GetGravityPosition(Kelto_Vector_3* pxPosition)
{
    KELTO_ASSERTF(pxPosition, "Null pointer given to GetGravityPosition");
    if (!pxPosition)
        return false;
    *pxPosition = m_xPosition;
    return true;
}

Kelto_PFX_Source* Kelto_PFX_Effect::CreateSource(Kelto_PFX_Effect*, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32,
                                                 const void*)
{
    return nullptr;
}

void Kelto_PFX_Effect::ExecuteCommand(s32 iCommand)
{
    switch (iCommand)
    {
    case -1:
    case 0:
        KELTO_ASSERT(false, "Invalid PFX command id");
        break;
    case KELTO_PFX_COMMAND_RESTART:
        Restart();
        break;
    case KELTO_PFX_COMMAND_STOP_EMITTING:
        Stop(false);
        break;
    case KELTO_PFX_COMMAND_STOP_NOW:
        Stop(true);
        break;
    case KELTO_PFX_COMMAND_RELEASE:
        Release();
        break;
    case KELTO_PFX_COMMAND_HIDE:
        SetHidden(true);
        break;
    case KELTO_PFX_COMMAND_SHOW:
        SetHidden(false);
        break;
    default:
        break;
    }
}

void Kelto_PFX_Effect::Restart()
{
    if (m_eState == KELTO_PFX_EFFECT_RUNNING)
        return;
    m_fNormalisedAge = 0.0f;
    m_eState = KELTO_PFX_EFFECT_RUNNING;
}

void Kelto_PFX_Effect::Stop(bool bNow)
{
    if (bNow)
        Kill();
    else if (m_eState == KELTO_PFX_EFFECT_RUNNING)
        m_eState = KELTO_PFX_EFFECT_STOPPING;
}

void Kelto_PFX_Effect::Release()
{
    m_eState = KELTO_PFX_EFFECT_DESTROYED;
}

void Kelto_PFX_Effect::Kill()
{
    m_eState = (m_usCreationFlags & CREATE_STANDBY_ON_KILL) ? KELTO_PFX_EFFECT_STANDBY : KELTO_PFX_EFFECT_DESTROYED;
    m_uStatusFlags |= FLAG_PREGENERATE;
}

void Kelto_PFX_Effect::SetHidden(bool bHidden)
{
    if (bHidden)
        m_uStatusFlags |= FLAG_HIDDEN;
    else
        m_uStatusFlags &= ~(u32)FLAG_HIDDEN;
}

void Kelto_PFX_Effect::SetAddedToThreadedUpdate(bool bAdded)
{
    if (bAdded)
        m_uStatusFlags |= FLAG_ADDED_TO_THREADED_UPDATE;
    else
        m_uStatusFlags &= ~(u32)FLAG_ADDED_TO_THREADED_UPDATE;
}

void Kelto_PFX_Effect::SetRenderType(u32 uRenderType)
{
    m_uStatusFlags = (m_uStatusFlags & ~(u32)RENDER_TYPE_MASK) | ((uRenderType << RENDER_TYPE_SHIFT) & RENDER_TYPE_MASK);
}

void Kelto_PFX_Effect::SetPosition(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation, bool bTeleport)
{
    // Particles carried along leave the effect without a velocity of its own.
    const bool bCarry = bTeleport || (m_usCreationFlags & CREATE_CARRY_PARTICLES) ||
                        (m_pxTemplate && (m_pxTemplate->m_uFlags & 0x8u));
    m_xDisplacement = bCarry ? Kelto_Vector_3(0.0f, 0.0f, 0.0f) : xPosition - m_xPosition;
    m_xPosition = xPosition;
    if (pxOrientation)
        m_xOrientation = *pxOrientation;
}

void Kelto_PFX_Effect::SetPosition(const Kelto_PFX_MoveRequest& rxMove)
{
    SetPosition(rxMove.m_xPosition, rxMove.m_ucHasOrientation ? &rxMove.m_xOrientation : nullptr, rxMove.m_ucFlag != 0);
}

void Kelto_PFX_Effect::UpdateSound()
{
    // Waiting for the particle-effect instance: Kelto_PFX_Effect::StartSound() gives an effect its
    // looping sound, which this then keeps at the effect's place; an effect holds no sound until then.
}

const char* Kelto_PFX_Effect::GetStateName(s32 iState)
{
    switch (iState)
    {
    case KELTO_PFX_EFFECT_RUNNING:
        return "running";
    case KELTO_PFX_EFFECT_STOPPING:
        return "stopping";
    case KELTO_PFX_EFFECT_STANDBY:
        return "standby";
    case KELTO_PFX_EFFECT_DESTROYED:
        return "destroyed";
    default:
        return "INVALID";
    }
}

void Kelto_PFX_Effect::DumpStats() const
{
    const char* const szState = GetStateName(m_eState);
    const char* const szVisible = m_ucVisibleCameraMask ? "Visible" : "Not visible";
    u32 uMaxParticles = 0;
    const u32 uEntries = m_pxTemplate ? m_pxTemplate->m_uNumSources : 0;
    for (u32 u = 0; u < uEntries; ++u)
    {
        const Kelto_PFX_SourceEntry& rxEntry = m_pxTemplate->m_pxSources[u];
        Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, "%u\t%u\t", m_uEffectID, m_uCreatorGuid);
        if (rxEntry.m_bIsTrail)
        {
            const Kelto_PFX_Trail_Template* pxTrail = Kelto_PFX_TrailTemplateStorage::Get().Find(rxEntry.m_uTemplateHash, true);
            Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, "%s\t", pxTrail && pxTrail->m_xName.GetString() ? pxTrail->m_xName.GetString() : "NO TEMPLATE");
            Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, "%s", "-\t-\t");
        }
        else
        {
            const Kelto_PFX_Source_Template* pxSource =
                Kelto_PFX_SourceTemplateStorage::Get().Find(rxEntry.m_uTemplateHash, true);
            const u32 uMax = pxSource ? pxSource->m_uMaxParticles : 0;
            uMaxParticles += uMax;
            Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, "%s\t", pxSource && pxSource->m_xName.GetString() ? pxSource->m_xName.GetString() : "NO TEMPLATE");
            // Waiting for the particle sources: Kelto_PFX_ParticleSource's live particle count.
            Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, "%u\t%u\t", 0u, uMax);
        }
        Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, "%s\t%s\n", szState, szVisible);
    }
    Kelto_LogFile_Printf(KELTO_PFX_EFFECT_STATS_FILE, "%u\t%u\t", m_uEffectID, m_uCreatorGuid);
    if (m_pxTemplate && m_pxTemplate->m_xName.GetString())
        Kelto_LogFile_Printf(KELTO_PFX_EFFECT_STATS_FILE, "%s\t", m_pxTemplate->m_xName.GetString());
    else
        Kelto_LogFile_Printf(KELTO_PFX_EFFECT_STATS_FILE, "%s", "No Template\t");
    Kelto_LogFile_Printf(KELTO_PFX_EFFECT_STATS_FILE, "%u\t%u\t%s\t%s\n", 0u, uMaxParticles, szState, szVisible);
}
