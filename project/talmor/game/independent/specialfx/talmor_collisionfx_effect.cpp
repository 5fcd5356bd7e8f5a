/*
 * Carries a list of additional particle parts through the life of a collision effect.
 * SetExtraParticles fills the list, which has to happen before Start or StartAt if the parts are
 * to start with the effect. The overrides call the base class first and then do the matching step
 * on the parts, passing this effect along where a part is started or moved.
 */
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_effect.h"

#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"

Talmor_CollisionFX_Effect::Talmor_CollisionFX_Effect(u32 uTemplateID, u32 uEventID, const Kelto_DecalParameters* pxDecal,
                                                     float fVolume)
    : Kelto_CFX_Effect_PFX_SoundEvent_Decal(uTemplateID, uEventID, pxDecal, 0, fVolume)
{
}

Talmor_CollisionFX_Effect::~Talmor_CollisionFX_Effect() { m_xExtraParticles.Destroy(); }

bool Talmor_CollisionFX_Effect::SetExtraParticles(const Kelto_Collection_Vector<u32>& xTemplates)
{
    m_xExtraParticles.Clear();
    // Room is reserved for the full input, zeros included, so the loop needs no further growth:
    // templates 5, 0 and 7 reserve three places and fill two.
    if (!m_xExtraParticles.Reserve(xTemplates.GetSize()))
        return false;
    for (u32 u = 0; u < xTemplates.GetSize(); ++u)
    {
        if (xTemplates[u] == 0)
            continue;
        Kelto_CFX_PFXPart xPart;
        xPart.m_uTemplateID = xTemplates[u];
        xPart.m_uCreationFlags = uPARTICLE_FLAGS;
        m_xExtraParticles.PushBack(xPart);
    }
    return true;
}

void Talmor_CollisionFX_Effect::Start(const Kelto_Physics_CollisionFXReport& xReport)
{
    Kelto_CFX_Effect_PFX_SoundEvent_Decal::Start(xReport);
    for (u32 u = 0; u < m_xExtraParticles.GetSize(); ++u)
        m_xExtraParticles[u].StartFromReport(*this, xReport);
}

void Talmor_CollisionFX_Effect::Update(const Kelto_Physics_CollisionFXReport& xReport)
{
    Kelto_CFX_Effect_PFX_SoundEvent_Decal::Update(xReport);
    // A part that has ended, or that did not start, is skipped here rather than moved.
    for (u32 u = 0; u < m_xExtraParticles.GetSize(); ++u)
        if (m_xExtraParticles[u].IsRunning())
            m_xExtraParticles[u].UpdateFromReport(*this, xReport);
}

void Talmor_CollisionFX_Effect::Stop(bool bImmediate)
{
    Kelto_CFX_Effect_PFX_SoundEvent_Decal::Stop(bImmediate);
    for (u32 u = 0; u < m_xExtraParticles.GetSize(); ++u)
        m_xExtraParticles[u].Stop(bImmediate);
}

void Talmor_CollisionFX_Effect::StartAt(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal)
{
    Kelto_CFX_Effect_PFX_SoundEvent_Decal::StartAt(xPosition, xNormal);
    // Started without a contact: no creator.
    for (u32 u = 0; u < m_xExtraParticles.GetSize(); ++u)
        m_xExtraParticles[u].Start(*this, xPosition, xNormal, 999);
}

void Talmor_CollisionFX_Effect::UpdateFromClient(const Kelto_Vector_3* pxPosition, const Kelto_Vector_3* pxNormal,
                                                 const float* pfVolume)
{
    Kelto_CFX_Effect_PFX_SoundEvent_Decal::UpdateFromClient(pxPosition, pxNormal, pfVolume);
    for (u32 u = 0; u < m_xExtraParticles.GetSize(); ++u)
    {
        Kelto_CFX_PFXPart& rxPart = m_xExtraParticles[u];
        // A null normal leaves the stored one in place. A new normal is stored even if the part is
        // not moved now: without KELTO_CFX_FOLLOW_NORMAL and without a position it waits for a
        // later call that brings a position.
        if (pxNormal)
            rxPart.m_xNormal = *pxNormal;
        if (pxPosition || (pxNormal && HasFlags(KELTO_CFX_FOLLOW_NORMAL)))
            rxPart.UpdateFromEffect(*this);
    }
}

void Talmor_CollisionFX_Effect::StopForClient()
{
    Kelto_CFX_Effect_PFX_SoundEvent_Decal::StopForClient();
    for (u32 u = 0; u < m_xExtraParticles.GetSize(); ++u)
        m_xExtraParticles[u].Stop(false);
}
