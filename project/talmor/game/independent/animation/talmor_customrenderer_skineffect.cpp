/*
 * Holds one skin and up to two effects that can stand in for its plain drawing, and picks which of
 * them draws: an active render effect goes before an active skin effect, and with neither the
 * caller draws the skin itself. Skin effects come from one factory shared by the whole class, so
 * it has to be set before a blueprint can yield an effect. The render effect is given up through
 * Release, the skin effect by delete.
 */
#include "project/talmor/game/independent/animation/talmor_customrenderer_skineffect.h"

namespace
{
Talmor_CustomRenderer_SkinEffect::SkinEffectFactory s_pfnSkinEffectFactory = nullptr;
} // namespace

void Talmor_CustomRenderer_SkinEffect::SetSkinEffectFactory(SkinEffectFactory pfnFactory)
{
    s_pfnSkinEffectFactory = pfnFactory;
}

Talmor_CustomRenderer_SkinEffect::Talmor_CustomRenderer_SkinEffect()
    : m_pxSkin(nullptr), m_pxRenderEffect(nullptr), m_pxSkinEffect(nullptr)
{
}

Talmor_CustomRenderer_SkinEffect::~Talmor_CustomRenderer_SkinEffect()
{
    if (m_pxRenderEffect)
        m_pxRenderEffect->Release();
    m_pxRenderEffect = nullptr;
    delete m_pxSkinEffect;
    m_pxSkinEffect = nullptr;
}

void Talmor_CustomRenderer_SkinEffect::SetRenderEffect(RenderEffect* pxEffect)
{
    // Setting the effect already held must not release it, since it stays in use.
    if (m_pxRenderEffect && m_pxRenderEffect != pxEffect)
        m_pxRenderEffect->Release();
    m_pxRenderEffect = pxEffect;
}

void Talmor_CustomRenderer_SkinEffect::SetSkinEffectFromBlueprint(const Kelto_Blueprint* pxBlueprint,
                                                                 Kelto_Animation* pxSkin)
{
    // Made before the old effect is deleted, so the factory runs while that one still exists.
    // Without a factory the result is null and the old effect is just dropped.
    SkinEffect* pxNew = s_pfnSkinEffectFactory ? s_pfnSkinEffectFactory(pxBlueprint, pxSkin) : nullptr;
    delete m_pxSkinEffect;
    m_pxSkinEffect = pxNew;
}

bool Talmor_CustomRenderer_SkinEffect::IsActive()
{
    return (m_pxRenderEffect && m_pxRenderEffect->IsActive()) || (m_pxSkinEffect && m_pxSkinEffect->IsActive());
}

bool Talmor_CustomRenderer_SkinEffect::DrawSkin()
{
    if (m_pxRenderEffect && m_pxRenderEffect->IsActive())
    {
        // The hierarchy layer has no body-part display mode on this platform: no body-part set is ever shown
        // in place of the effect.
        const bool bBodyPartSetShown = false;
        if (m_pxRenderEffect->IsEnabled() && !bBodyPartSetShown)
            m_pxRenderEffect->Apply(m_pxSkin);
        // An active effect that is not enabled still returns true, so the skin is left undrawn.
        return true;
    }
    if (m_pxSkinEffect && m_pxSkinEffect->IsActive())
    {
        m_pxSkinEffect->Draw(m_pxSkin);
        return true;
    }
    return false;
}
