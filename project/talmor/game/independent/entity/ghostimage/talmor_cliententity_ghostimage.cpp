/*
 * Turns client-update messages into a posed copy of an owner actor and draws it with a skin
 * effect. HandleMessage stores the owner, the place and the visibility; Update advances the pose
 * and decides when the ghost may appear; Render reads the flags those two leave behind. Animation,
 * effect and local-player access goes through one presentation object shared by all ghosts, which
 * can be swapped as a whole. Ghosts enter a static list on construction and leave it on
 * destruction, and the colour hook finds them there by GUID.
 */
#include "project/talmor/game/independent/entity/ghostimage/talmor_cliententity_ghostimage.h"

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/rendering/kelto_sortedrender.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/ghostimage/talmor_serverentity_ghostimage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
Talmor_GhostImage_Presentation s_xDefaultPresentation;
// Never null, because SetPresentation turns null into the default. It is not owned: a replacement
// must outlive its use, which includes ghost destructors.
Talmor_GhostImage_Presentation* s_pxPresentation = &s_xDefaultPresentation;
const Kelto_RGBA s_xOtherPlayerGhostColour(1.0f, 0.0f, 0.0f, 1.0f);
// "GhostImage_SkinEffect", the skin effect every ghost wears.
const u32 uGHOST_SKIN_EFFECT_TYPE = 0xBE07CD4Eu;
const u32 uGHOST_SKIN_EFFECT = 0x8DA90F41u;
} // namespace

// ---------------------------------------------------------------------------
// What the ghost needs of other systems

bool Talmor_GhostImage_Presentation::HasOwnerActor(u32 uOwnerGuid)
{
    return Talmor_ClientEntity_Actor::FindByGUID(uOwnerGuid) != nullptr;
}

// Without an actor or an animation to copy, the ghost keeps whatever pose it had. The instance has
// to exist before the skin effect, which is created on it.
void Talmor_GhostImage_Presentation::ShowOwnerPose(Talmor_ClientEntity_GhostImage& rxGhost, u32 uOwnerGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uOwnerGuid);
    Kelto_Animation* pxPose = pxActor ? pxActor->GetAnimation() : nullptr;
    if (!pxPose)
        return;
    if (!rxGhost.GetInstance())
    {
        std::unique_ptr<Kelto_Animation> pxInstance = std::make_unique<Kelto_Animation>(pxPose->GetSkinHashID(0));
        // Tags the instance with the ghost's GUID, not the actor's, so that GetRenderColour can
        // find the ghost from a drawn instance.
        pxInstance->SetEntityGuid(rxGhost.GetGuid());
        rxGhost.SetInstance(std::move(pxInstance));
    }
    Kelto_Animation* pxInstance = rxGhost.GetInstance();
    pxInstance->CopyFrom(*pxPose, false, false, false);
    // A zero time step refreshes the copied pose without moving it forward; UpdateInstance does
    // the advancing.
    pxInstance->Update(0.0f, true);
    // If the blueprint is not found the ghost simply has no effect, and the lookup is tried again
    // at the next visible update.
    if (!rxGhost.GetSkinEffect())
        if (const Kelto_Blueprint* pxBlueprint =
                Kelto_Blueprint_System::GetBlueprint(uGHOST_SKIN_EFFECT_TYPE, uGHOST_SKIN_EFFECT))
            rxGhost.SetSkinEffect(std::unique_ptr<Talmor_SkinEffect>(Talmor_SkinEffect::Create(*pxBlueprint, pxInstance)));
}

bool Talmor_GhostImage_Presentation::HasInstance(const Talmor_ClientEntity_GhostImage& rxGhost)
{
    return rxGhost.GetInstance() != nullptr;
}

void Talmor_GhostImage_Presentation::UpdateInstance(Talmor_ClientEntity_GhostImage& rxGhost)
{
    if (Kelto_Animation* pxInstance = rxGhost.GetInstance())
        pxInstance->Update(Kelto_Timers::GetGameFrameTime(), false);
}

bool Talmor_GhostImage_Presentation::HasSkinEffect(const Talmor_ClientEntity_GhostImage& rxGhost)
{
    return rxGhost.GetSkinEffect() != nullptr;
}

// False means either no effect or one that is not fully on, so callers that care about the
// difference ask HasSkinEffect first.
bool Talmor_GhostImage_Presentation::IsSkinEffectShowing(const Talmor_ClientEntity_GhostImage& rxGhost)
{
    const Talmor_SkinEffect* pxEffect = rxGhost.GetSkinEffect();
    return pxEffect && pxEffect->IsFullyOn();
}

// Toggles only from idle, so calling this on an effect that is already running changes nothing.
void Talmor_GhostImage_Presentation::StartSkinEffect(Talmor_ClientEntity_GhostImage& rxGhost)
{
    Talmor_SkinEffect* pxEffect = rxGhost.GetSkinEffect();
    if (pxEffect && !pxEffect->IsActive())
        pxEffect->Toggle();
}

void Talmor_GhostImage_Presentation::StopSkinEffect(Talmor_ClientEntity_GhostImage& rxGhost)
{
    if (Talmor_SkinEffect* pxEffect = rxGhost.GetSkinEffect())
        pxEffect->TurnOff(false);
}

// A missing effect reports false rather than idle, so the caller does not try to restart it.
bool Talmor_GhostImage_Presentation::UpdateSkinEffect(Talmor_ClientEntity_GhostImage& rxGhost)
{
    Talmor_SkinEffect* pxEffect = rxGhost.GetSkinEffect();
    if (!pxEffect)
        return false;
    pxEffect->Update();
    return !pxEffect->IsActive();
}

void Talmor_GhostImage_Presentation::DrawSorted(Talmor_ClientEntity_GhostImage& rxGhost)
{
    if (Kelto_Animation* pxInstance = rxGhost.GetInstance())
        Kelto_SortedRender::AddAnimation(pxInstance, pxInstance->GetRenderFlags(), 0);
}

void Talmor_GhostImage_Presentation::ReleaseGhost(Talmor_ClientEntity_GhostImage& rxGhost) { rxGhost.ReleaseRenderItem(); }

bool Talmor_GhostImage_Presentation::HasLocalPlayer() { return Talmor_Game_Core::GetPlayer() != nullptr; }

bool Talmor_GhostImage_Presentation::IsBulletCameraActive()
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    return pxPlayer && pxPlayer->IsBulletCameraActive();
}

// On false both outputs are left as they were, so callers set their own starting values.
bool Talmor_GhostImage_Presentation::GetLocalPlayerActor(u32& ruGuid, Kelto_Vector_3& rxPosition)
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    if (!pxPlayer)
        return false;
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(pxPlayer->GetActorGuid());
    if (!pxActor)
        return false;
    ruGuid = pxActor->GetGuid();
    rxPosition = static_cast<Kelto_Entity_Renderable*>(pxActor)->GetPosition();
    return true;
}

// ---------------------------------------------------------------------------
// The client ghost

void Talmor_ClientEntity_GhostImage::SetPresentation(Talmor_GhostImage_Presentation* pxPresentation)
{
    s_pxPresentation = pxPresentation ? pxPresentation : &s_xDefaultPresentation;
}

Talmor_GhostImage_Presentation& Talmor_ClientEntity_GhostImage::GetPresentation() { return *s_pxPresentation; }

const Kelto_RGBA& Talmor_ClientEntity_GhostImage::GetOtherPlayerGhostColour() { return s_xOtherPlayerGhostColour; }

Kelto_HashedList<Talmor_ClientEntity_GhostImage>& Talmor_ClientEntity_GhostImage::GetList()
{
    static Kelto_HashedList<Talmor_ClientEntity_GhostImage> s_xList(2);
    return s_xList;
}

Talmor_ClientEntity_GhostImage* Talmor_ClientEntity_GhostImage::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

// Kelto_Entity is a virtual base, so the most derived class must initialise it here. The ghost
// starts hidden and without an owner, instance or effect, and has nothing to draw until a visible
// update arrives.
Talmor_ClientEntity_GhostImage::Talmor_ClientEntity_GhostImage(u16 usClassification)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_Entity_Renderable(usClassification),
      m_bIsVisible(0), m_bEffectShown(0), m_bAwaitingShow(0), m_uOwnerGuid(KELTO_GUID_UNREGISTERED)
{
    // The ghost is placed directly, never smoothed from network samples.
    SetInterpolator(nullptr);
    GetList().AddToList(this, true);
}

Talmor_ClientEntity_GhostImage::~Talmor_ClientEntity_GhostImage()
{
    // Release comes first, while the ghost is still listed and its members are alive. The default
    // presentation drops the effect before the instance it draws on.
    GetPresentation().ReleaseGhost(*this);
    GetList().RemoveFromList(this);
}

// Handing the creating message straight to HandleMessage gives the new ghost its first state the
// same way later updates do. Null or any other message ID creates nothing.
Kelto_Entity_Client* Talmor_ClientEntity_GhostImage::CreateFromClientUpdate(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTUPDATE)
        return nullptr;
    Talmor_ClientEntity_GhostImage* pxGhost = KELTO_NEW Talmor_ClientEntity_GhostImage(TALMOR_ENTITYCLASS_GHOSTIMAGE);
    pxGhost->HandleMessage(pxMessage);
    return pxGhost;
}

// Null, foreign and empty messages go to the base class. A hide stops the effect only if the ghost
// had got as far as showing it.
bool Talmor_ClientEntity_GhostImage::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTUPDATE || pxMessage->GetDataSize() == 0)
        return Kelto_Entity::HandleMessage(pxMessage);
    Talmor_Msg_GhostImage_ClientUpdate xData;
    // The payload is read into a local, so a wrong size or failed read is consumed with the ghost
    // unchanged.
    if (!Kelto_Network::CheckDataSize(pxMessage, Talmor_Msg_GhostImage_ClientUpdate::SIZE) || !xData.Read(*pxMessage))
        return true;
    Talmor_GhostImage_Presentation& rxPresentation = GetPresentation();
    m_uOwnerGuid = xData.m_uOwnerGuid;
    if (xData.m_bIsVisible)
    {
        // Hiding does not take the ghost off this list, so Update goes on running its effect
        // afterwards.
        if (!IsInUpdateList())
            AddToUpdatableList();
        // Only the change from hidden to visible restarts the wait; repeated visible updates leave
        // both flags alone. With the default presentation a first showing has no effect yet, as
        // ShowOwnerPose makes it further down.
        if (!m_bIsVisible)
        {
            m_bEffectShown = 0;
            m_bAwaitingShow = 1;
            if (rxPresentation.HasSkinEffect(*this) && !rxPresentation.IsSkinEffectShowing(*this))
                rxPresentation.StartSkinEffect(*this);
        }
        // The transform is applied together with the pose. If the owner actor is not present on
        // this machine, the ghost keeps its earlier pose and place.
        if (rxPresentation.HasOwnerActor(m_uOwnerGuid))
        {
            rxPresentation.ShowOwnerPose(*this, m_uOwnerGuid);
            Kelto_Matrix_3x3 xOrientation;
            xData.m_xOrientation.ToMatrix(xOrientation);
            SetTransform(xData.m_xPosition, xOrientation);
        }
    }
    else if (m_bIsVisible && m_bEffectShown && rxPresentation.HasSkinEffect(*this))
        rxPresentation.StopSkinEffect(*this);
    // Stored last, because both branches above compare the incoming value with the previous one.
    m_bIsVisible = xData.m_bIsVisible ? 1 : 0;
    return true;
}

void Talmor_ClientEntity_GhostImage::Update()
{
    Talmor_GhostImage_Presentation& rxPresentation = GetPresentation();
    if (m_bIsVisible)
    {
        // The pose advances only while visible; a hidden ghost holds its last frame.
        rxPresentation.UpdateInstance(*this);
        u32 uActorGuid = KELTO_GUID_UNREGISTERED;
        Kelto_Vector_3 xActorPosition(0.0f, 0.0f, 0.0f);
        // With no local actor there is no distance to measure, so the flags stay as they are and a
        // waiting ghost goes on waiting.
        if (rxPresentation.GetLocalPlayerActor(uActorGuid, xActorPosition))
        {
            const Kelto_Vector_3 xOffset = Kelto_Entity_Renderable::GetPosition() - xActorPosition;
            // An offset of (1, 0, 1) is about 1.41 long, within 2.0, so the ghost waits; at (2, 0,
            // 1), about 2.24, it shows. Exactly 2.0 still waits. Once the wait is cleared, coming
            // close again does not bring it back.
            if (m_bAwaitingShow && xOffset.Magnitude() <= AWAIT_SHOW_DISTANCE)
                m_bEffectShown = 0;
            else
            {
                if (!m_bEffectShown && rxPresentation.HasSkinEffect(*this))
                    rxPresentation.StartSkinEffect(*this);
                // Set even when there is no effect, so a ghost whose blueprint was not found can
                // still be drawn.
                m_bEffectShown = 1;
                m_bAwaitingShow = 0;
            }
        }
    }
    // The effect loops while the ghost exists.
    if (rxPresentation.HasSkinEffect(*this) && rxPresentation.UpdateSkinEffect(*this))
        rxPresentation.StartSkinEffect(*this);
}

void Talmor_ClientEntity_GhostImage::Render()
{
    Talmor_GhostImage_Presentation& rxPresentation = GetPresentation();
    if (!rxPresentation.HasLocalPlayer() || rxPresentation.IsBulletCameraActive() || !rxPresentation.HasInstance(*this))
        return;
    const bool bHasEffect = rxPresentation.HasSkinEffect(*this);
    // A visible ghost past its wait is drawn whatever its effect is doing. Otherwise it is drawn
    // only while it has an effect that is not fully on, which keeps a just-hidden ghost on screen
    // while the effect turns off.
    if ((m_bIsVisible && m_bEffectShown) || (bHasEffect && !rxPresentation.IsSkinEffectShowing(*this)))
        rxPresentation.DrawSorted(*this);
}

// The box is left untouched when there is no instance. A replacement presentation that reports an
// instance must have stored it with SetInstance, since the pointer is used directly here.
void Talmor_ClientEntity_GhostImage::GetLineOfSightAABB(Kelto_Bounding_Box& rxBox)
{
    if (!GetPresentation().HasInstance(*this))
        return;
    Kelto_Animation* pxInstance = GetInstance();
    // The box is taken from the instance, so the instance must first be moved to the ghost's own
    // transform.
    pxInstance->SetPositionAndOrientation(Kelto_Entity_Renderable::GetPosition(), GetOrientation());
    pxInstance->GetBoundingBox(rxBox);
}

// Leaves the colour alone for a GUID that is no ghost's. The local player's own ghost keeps the
// caller's red, green and blue and gets full alpha; other ghosts get the whole replacement colour.
void Talmor_ClientEntity_GhostImage::GetRenderColour(u32 uInstanceOwnerGuid, Kelto_RGBA& rxColour)
{
    Talmor_ClientEntity_GhostImage* pxGhost = FindByGUID(uInstanceOwnerGuid);
    Talmor_GhostImage_Presentation& rxPresentation = GetPresentation();
    if (!pxGhost || !rxPresentation.HasLocalPlayer())
        return;
    u32 uActorGuid = KELTO_GUID_UNREGISTERED;
    Kelto_Vector_3 xActorPosition(0.0f, 0.0f, 0.0f);
    const bool bHasActor = rxPresentation.GetLocalPlayerActor(uActorGuid, xActorPosition);
    // bHasActor matters: uActorGuid starts as the unregistered GUID, which would otherwise match a
    // ghost that has no owner yet.
    if (bHasActor && pxGhost->m_uOwnerGuid == uActorGuid)
        rxColour.a = 1.0f;
    else
        rxColour = s_xOtherPlayerGhostColour;
}
