#ifndef TALMOR_CUSTOMRENDERER_SKINEFFECT_H
#define TALMOR_CUSTOMRENDERER_SKINEFFECT_H

// The custom renderer every game client physical object and ghost image holds: while the
// object has an active render effect (the bullet camera's) or an active skin effect (the ghost
// image's), drawing the object's skin goes through that effect instead of the plain drawing.
// Waiting for the rendering front end: Kelto_CustomRenderer as its base, its place on the
// custom-renderer stack. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Animation;
class Kelto_Blueprint;

class Talmor_CustomRenderer_SkinEffect
{
public:
    // The bullet camera's mesh render effect; not owned, released when replaced.
    class RenderEffect
    {
    public:
        virtual ~RenderEffect() {}
        virtual bool IsActive() = 0;
        virtual bool IsEnabled() = 0;
        virtual void Apply(Kelto_Animation* pxSkin) = 0;
        virtual void Release() = 0;
    };
    // A blueprint-driven skin effect; owned.
    class SkinEffect
    {
    public:
        virtual ~SkinEffect() {}
        virtual bool IsActive() = 0;
        virtual void Draw(Kelto_Animation* pxSkin) = 0;
    };
    // Makes the skin effect a blueprint describes (the game's skin effects install it); null: none.
    typedef SkinEffect* (*SkinEffectFactory)(const Kelto_Blueprint* pxBlueprint, Kelto_Animation* pxSkin);
    static void SetSkinEffectFactory(SkinEffectFactory pfnFactory);

    Talmor_CustomRenderer_SkinEffect();
    virtual ~Talmor_CustomRenderer_SkinEffect();
    Talmor_CustomRenderer_SkinEffect(const Talmor_CustomRenderer_SkinEffect&) = delete;
    Talmor_CustomRenderer_SkinEffect& operator=(const Talmor_CustomRenderer_SkinEffect&) = delete;

    virtual bool IsActive();
    // True when the effect drew the skin (or the skin counts as drawn); false: the plain drawing follows.
    virtual bool Render();
    virtual bool RenderSecondPass() { return Render(); }

    void SetSkin(Kelto_Animation* pxSkin) { m_pxSkin = pxSkin; }
    Kelto_Animation* GetSkin() const { return m_pxSkin; }
    void SetRenderEffect(RenderEffect* pxEffect);
    RenderEffect* GetRenderEffect() const { return m_pxRenderEffect; }
    void SetSkinEffectFromBlueprint(const Kelto_Blueprint* pxBlueprint, Kelto_Animation* pxSkin);
    SkinEffect* GetSkinEffect() const { return m_pxSkinEffect; }

private:
    Kelto_Animation* m_pxSkin;
    RenderEffect* m_pxRenderEffect;
    SkinEffect* m_pxSkinEffect;
};

#endif
