#ifndef TALMOR_CUSTOMRENDERER_SKINEFFECT_H
#define TALMOR_CUSTOMRENDERER_SKINEFFECT_H

// The custom renderer every game client physical object and ghost image holds: while the
// object has an active render effect (the bullet camera's) or an active skin effect (the ghost
// image's), drawing the object's skin goes through that effect instead of the plain drawing.
// The owner pushes it on the sorted render's custom-renderer stack around its drawing: while
// an effect is active it takes the animations offered to it out of the queue and draws the
// skin through the effect in the frame's opaque and transparent passes. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/rendering/kelto_sortedrender.h"

class Kelto_Animation;
class Kelto_Blueprint;

class Talmor_CustomRenderer_SkinEffect : public Kelto_SortedRender_CustomRenderer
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
    ~Talmor_CustomRenderer_SkinEffect() override;
    Talmor_CustomRenderer_SkinEffect(const Talmor_CustomRenderer_SkinEffect&) = delete;
    Talmor_CustomRenderer_SkinEffect& operator=(const Talmor_CustomRenderer_SkinEffect&) = delete;

    virtual bool IsActive();
    // True when the effect drew the skin (or the skin counts as drawn); false: the plain drawing follows.
    virtual bool DrawSkin();

    // An animation offered while an effect is active is the effect's to draw, not the queue's.
    bool HandleAnimation(Kelto_Animation*) override { return IsActive(); }
    void Render() override { DrawSkin(); }
    void RenderTransparent() override { DrawSkin(); }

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
