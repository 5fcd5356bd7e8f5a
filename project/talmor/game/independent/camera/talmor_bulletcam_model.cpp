/*
 * Draws the bullet, its trail and its impact effect through the animation and particle systems,
 * behind an interface that tests can replace. Callers hold plain numbers instead of pointers: a
 * model number stands for one of a few slots in an array owned here, while a trail number belongs
 * to the particle system and is looked up on each use. In both cases 0 means none. A model has to
 * be created before it can be rendered, reskinned or given an effect, and calls with a number that
 * no longer resolves do nothing.
 */
#include "project/talmor/game/independent/camera/talmor_bulletcam_model.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationattachment_effects.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"

namespace
{
// Flags of the trail and the impact attachment: every creation option of a template effect.
constexpr u16 usBULLET_EFFECT_FLAGS = 15;
constexpr u32 uNO_OWNER = 999;
// Each player's camera has at most one bullet in flight.
constexpr u32 uMAX_BULLET_MODELS = 4;

class BulletCamGameModel final : public Talmor_BulletCam_Model
{
public:
    ~BulletCamGameModel() override
    {
        for (Kelto_Animation*& rpx : m_apxModels)
        {
            delete rpx;
            rpx = nullptr;
        }
    }
    u32 CreateModel(u32 uSkin) override
    {
        // Takes the first empty slot and returns its index plus one, which keeps 0 free for
        // failure: with slots 0 and 1 in use the result is 3. A deleted model's number is handed
        // out again, so callers must forget it after DeleteModel.
        for (u32 u = 0; u < uMAX_BULLET_MODELS; ++u)
            if (!m_apxModels[u])
            {
                m_apxModels[u] = new Kelto_Animation(uSkin);
                return u + 1;
            }
        return 0;
    }
    void DeleteModel(u32 uModel) override
    {
        // Indexes the array directly because Slot returns a copy of the pointer, and the entry
        // itself has to become null for CreateModel to reuse it.
        if (uModel >= 1 && uModel <= uMAX_BULLET_MODELS)
        {
            delete m_apxModels[uModel - 1];
            m_apxModels[uModel - 1] = nullptr;
        }
    }
    void RenderModel(u32 uModel, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                     f32 fTimeStep, u32 uRenderFlags) override
    {
        if (Kelto_Animation* px = Slot(uModel))
        {
            px->SetPositionAndOrientation(xPosition, xOrientation);
            px->UpdateAndPlaySounds(fTimeStep, true);
            px->Render(uRenderFlags, 0);
        }
    }
    bool GetMarkerPosition(u32 uModel, u32 uMarker, Kelto_Vector_3& rxPosition) override
    {
        Kelto_Animation* px = Slot(uModel);
        return px && px->GetMarkerPointTransform(uMarker, &rxPosition, nullptr, true);
    }
    void SetModelSkin(u32 uModel, u32 uSkin, u32 uSlot) override
    {
        if (Kelto_Animation* px = Slot(uModel))
            px->SetSkin(uSkin, uSlot);
    }
    void AttachImpactEffect(u32 uModel, u32 uContainer, u32 uMarker) override
    {
        Kelto_Animation* px = Slot(uModel);
        if (!px || uContainer == 0)
            return;
        // A failed link deletes the attachment itself.
        auto* pxAttachment = new Kelto_AnimationAttachment_PFX(uContainer, usBULLET_EFFECT_FLAGS, uNO_OWNER);
        pxAttachment->LinkToAnimation(px, uMarker, true);
    }
    u32 CreateTrail(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection) override
    {
        return Kelto_PFX_Effect::CreateWithDirection(xPosition, xDirection, uEffect, nullptr, usBULLET_EFFECT_FLAGS,
                                                     uNO_OWNER, nullptr);
    }
    void MoveTrail(u32 uTrail, const Kelto_Vector_3& xPosition) override
    {
        // The effect may be gone by now, so the lookup is repeated each time and null is skipped.
        if (Kelto_PFX_Effect* px = Kelto_PFX_System::GetMainThreadEffect(uTrail))
            px->SetPosition(xPosition, false);
    }
    void ReleaseTrail(u32 uTrail) override
    {
        if (Kelto_PFX_Effect* px = Kelto_PFX_System::GetMainThreadEffect(uTrail))
            px->Stop(false);
    }

private:
    Kelto_Animation* Slot(u32 uModel) const
    {
        // Model 4 gives index 3; 0 and 5 fail the range test and give null.
        return uModel >= 1 && uModel <= uMAX_BULLET_MODELS ? m_apxModels[uModel - 1] : nullptr;
    }
    Kelto_Animation* m_apxModels[uMAX_BULLET_MODELS] = {};
};

Talmor_BulletCam_Model*& BulletCamModelPointer()
{
    static Talmor_BulletCam_Model* s_px = nullptr;
    return s_px;
}
} // namespace

Talmor_BulletCam_Model& Talmor_BulletCam_Model::Get()
{
    static BulletCamGameModel s_xGame;
    // The replacement is not owned: it must outlive its use here, and setting null brings the
    // game's model back.
    return BulletCamModelPointer() ? *BulletCamModelPointer() : s_xGame;
}

void Talmor_BulletCam_Model::Set(Talmor_BulletCam_Model* pxModel) { BulletCamModelPointer() = pxModel; }
