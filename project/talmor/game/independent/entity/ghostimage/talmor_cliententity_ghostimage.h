#ifndef TALMOR_CLIENTENTITY_GHOSTIMAGE_H
#define TALMOR_CLIENTENTITY_GHOSTIMAGE_H

// The client half of a ghost image: made from the first client update a machine
// receives, it copies its owner actor's pose into an animation instance of its
// own and draws it with the ghost skin effect. When it is shown close to the
// local player's actor, the effect waits until the player steps away, so the
// ghost does not appear on top of the player.

#include <memory>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "project/talmor/game/independent/specialfx/talmor_skineffect.h"

template <class T> class Kelto_HashedList;
class Kelto_RGBA;
class Talmor_ClientEntity_GhostImage;

// What the ghost needs of the animation, skin-effect and rendering systems and of
// the local player; the default reaches the systems that exist and leaves the
// others to their waiting marks.
class Talmor_GhostImage_Presentation
{
public:
    virtual ~Talmor_GhostImage_Presentation() {}

    virtual bool HasOwnerActor(u32 uOwnerGuid);
    // Makes the animation instance on first need, copies the owner's pose into it, refreshes
    // its skin and makes the skin effect when there is none yet.
    virtual void ShowOwnerPose(Talmor_ClientEntity_GhostImage& rxGhost, u32 uOwnerGuid);
    virtual bool HasInstance(const Talmor_ClientEntity_GhostImage& rxGhost);
    virtual void UpdateInstance(Talmor_ClientEntity_GhostImage& rxGhost);
    virtual bool HasSkinEffect(const Talmor_ClientEntity_GhostImage& rxGhost);
    virtual bool IsSkinEffectShowing(const Talmor_ClientEntity_GhostImage& rxGhost);
    virtual void StartSkinEffect(Talmor_ClientEntity_GhostImage& rxGhost);
    virtual void StopSkinEffect(Talmor_ClientEntity_GhostImage& rxGhost);
    // Updates the effect; true when it has gone idle.
    virtual bool UpdateSkinEffect(Talmor_ClientEntity_GhostImage& rxGhost);
    virtual void DrawSorted(Talmor_ClientEntity_GhostImage& rxGhost);
    virtual void ReleaseGhost(Talmor_ClientEntity_GhostImage& rxGhost);
    virtual bool HasLocalPlayer();
    virtual bool IsBulletCameraActive();
    // The local player's actor, when there is a local player with an actor.
    virtual bool GetLocalPlayerActor(u32& ruGuid, Kelto_Vector_3& rxPosition);
};

class Talmor_ClientEntity_GhostImage : public Kelto_Entity_Renderable
{
public:
    // Within this distance of the local player's actor a freshly shown ghost keeps its effect back.
    static constexpr f32 AWAIT_SHOW_DISTANCE = 2.0f;

    explicit Talmor_ClientEntity_GhostImage(u16 usClassification);
    ~Talmor_ClientEntity_GhostImage() override;

    static Kelto_Entity_Client* CreateFromClientUpdate(Kelto_Message* pxMessage);
    static Kelto_HashedList<Talmor_ClientEntity_GhostImage>& GetList();
    static Talmor_ClientEntity_GhostImage* FindByGUID(u32 uGuid);
    // The game core's colour hook for a drawn animation instance, named by its owner's GUID.
    static void GetRenderColour(u32 uInstanceOwnerGuid, Kelto_RGBA& rxColour);
    static const Kelto_RGBA& GetOtherPlayerGhostColour();
    // Null puts the default back.
    static void SetPresentation(Talmor_GhostImage_Presentation* pxPresentation);
    static Talmor_GhostImage_Presentation& GetPresentation();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void Render() override;
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override;

    bool IsVisible() const { return m_bIsVisible != 0; }
    bool IsEffectShown() const { return m_bEffectShown != 0; }
    bool IsAwaitingShow() const { return m_bAwaitingShow != 0; }
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    // The sorted-render item: the owner's pose on an instance of its first skin, made on first need, and the
    // ghost's skin effect on it. The effect goes before the instance it draws on.
    Kelto_Animation* GetInstance() const { return m_pxInstance.get(); }
    Talmor_SkinEffect* GetSkinEffect() const { return m_pxSkinEffect.get(); }
    void SetInstance(std::unique_ptr<Kelto_Animation> pxInstance) { m_pxInstance = std::move(pxInstance); }
    void SetSkinEffect(std::unique_ptr<Talmor_SkinEffect> pxEffect) { m_pxSkinEffect = std::move(pxEffect); }
    void ReleaseRenderItem()
    {
        m_pxSkinEffect.reset();
        m_pxInstance.reset();
    }

private:
    std::unique_ptr<Kelto_Animation> m_pxInstance;
    std::unique_ptr<Talmor_SkinEffect> m_pxSkinEffect;
    u8 m_bIsVisible;
    u8 m_bEffectShown;
    u8 m_bAwaitingShow;
    u32 m_uOwnerGuid;
};

#endif
