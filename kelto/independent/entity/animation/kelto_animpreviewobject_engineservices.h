#ifndef KELTO_ANIMPREVIEWOBJECT_ENGINESERVICES_H
#define KELTO_ANIMPREVIEWOBJECT_ENGINESERVICES_H

// The engine's answer to what preview objects ask: a skin instance owning the animation
// that plays the previewed names, the animation system's skins and animations, the
// current camera, and the font system for the label. The entity system installs it at
// start-up unless another answer was installed first.

#include "kelto/independent/entity/animation/kelto_animpreviewobject_data.h"
#include "kelto/independent/rendering/kelto_skininstance.h"

class Kelto_AnimPreviewObject_SkinAnimation : public Kelto_AnimPreviewObject_Animation
{
public:
    explicit Kelto_AnimPreviewObject_SkinAnimation(u32 uSkinHash);
    ~Kelto_AnimPreviewObject_SkinAnimation() override;
    Kelto_AnimPreviewObject_SkinAnimation(const Kelto_AnimPreviewObject_SkinAnimation&) = delete;
    Kelto_AnimPreviewObject_SkinAnimation& operator=(const Kelto_AnimPreviewObject_SkinAnimation&) = delete;

    void SetSkin(u32 uSkinHash, u32 uSlot) override;
    u32 AddAnimation(u32 uFlags, u32 uPriority, u32 uAnimHash, f32 fTweenIn) override;
    void Play(u32 uControllerHashID) override;
    bool GetParametricTimer(u32 uControllerHashID, f32& rfTimer) override;
    void SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void UpdateAndPlaySounds(f32 fTimeStep, bool bSounds) override;
    void Render() override;
    void RequestTextures() override;
    void GetBoundingBox(Kelto_Bounding_Box& rxBox) override;

    Kelto_Animation* GetAnimation() const { return m_xSkinInstance.GetAnimation(); }

private:
    Kelto_Skin_Instance m_xSkinInstance;
};

class Kelto_AnimPreviewObject_EngineServices : public Kelto_AnimPreviewObject_Services
{
public:
    // The label's second line sits this many font heights below the first.
    static constexpr f32 LINE_SPACING = 1.1f;
    static const u32 LABEL_COLOUR = 0xFFFFFFFFu;
    static const u32 LABEL_FLAGS = 0x3014;

    Kelto_AnimPreviewObject_Animation* CreateAnimation(u32 uSkinHash) override;
    bool FindHierarchyAnimName(u32 uAnimHash, Kelto_String& rxName) override;
    bool GetSkinBoundingBox(u32 uSkinHash, Kelto_Bounding_Box& rxBox) override;
    bool GetCameraPosition(Kelto_Vector_3& rxPosition) override;
    bool ProjectToScreen(const Kelto_Vector_3& xPoint, Kelto_Vector_3& rxScreen) override;
    void PrintLabel(f32 fX, f32 fY, const char* szFirst, const char* szSecond) override;

    // The services the engine installs at start-up.
    static Kelto_AnimPreviewObject_EngineServices& GetDefault();
};

#endif
