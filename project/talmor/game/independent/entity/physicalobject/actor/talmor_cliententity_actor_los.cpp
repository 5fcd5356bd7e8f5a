// The client actor's line-of-sight test and drawing. A dedicated server draws nothing; the line-of-sight test
// behaves the same on every machine.

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/pc-cli/rendering/kelto_platform_scenehooks.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
bool s_bTaggingLOSQuery = false;

// A camera cutscene shows its own figures: the players and the bodies they carry stay out of it.
bool IsHiddenByCameraCutscene(const Talmor_ClientEntity_Actor& rxActor)
{
    if (!Kelto_Cutscene::IsCameraCutscenePlaying())
        return false;
    if (rxActor.IsPlayer())
        return true;
    if (!rxActor.IsCarriedStateCarried())
        return false;
    const Talmor_ClientEntity_Actor* pxCarrier = Talmor_ClientEntity_Actor::FindByGUID(rxActor.GetCarrierGuid());
    return pxCarrier && pxCarrier->IsPlayer();
}
} // namespace

void Talmor_ClientEntity_Actor::SetTaggingLOSQuery(bool bOn) { s_bTaggingLOSQuery = bOn; }

bool Talmor_ClientEntity_Actor::IsTaggingLOSQuery() { return s_bTaggingLOSQuery; }

bool Talmor_ClientEntity_Actor::LOSTest(const Kelto_LOS_InputData* pxInput, Kelto_LOS_Result* pxResult)
{
    if (!pxInput || !pxResult)
    {
        static Kelto_ReportLimiter s_xNull;
        KELTO_LIMITED_ASSERTF(s_xNull, "0: Talmor_ClientEntity_Actor::LOSTest. Null pointer. Guid %u, ParentGuid %u",
                              GetGuid(), GetParentGuid());
        return false;
    }
    if (s_bTaggingLOSQuery)
    {
        // The tagging query tests bounding boxes only; the caller's input stays as it was.
        Kelto_LOS_InputData xCopy = *pxInput;
        xCopy.m_bBoundingBoxOnly = 1;
        return Talmor_ClientEntity_PhysicalObject::TestLineOfSight(xCopy, *pxResult);
    }
    return Talmor_ClientEntity_PhysicalObject::TestLineOfSight(*pxInput, *pxResult);
}

bool Talmor_ClientEntity_Actor::TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    return LOSTest(&xInput, &rxResult);
}

const Kelto_CollisionObject* Talmor_ClientEntity_Actor::GetLineOfSightStandIn()
{
    const Kelto_Physics_Object* pxBody = GetPhysicsObjectOrServers();
    const Kelto_CollisionObject* pxStandIn = pxBody ? pxBody->GetCollisionProxyData() : nullptr;
    if (pxStandIn && !m_bStandInReported)
    {
        m_bStandInReported = true;
        static Kelto_ReportLimiter s_xNoSkin;
        KELTO_LIMITED_ASSERTF(s_xNoSkin, "Actor %d has no skin: bullets and sight lines meet its collision box",
                              static_cast<s32>(GetGuid()));
    }
    return pxStandIn;
}

void Talmor_ClientEntity_Actor::Render()
{
    if (m_pxAnimationHandler)
        m_pxAnimationHandler->UpdateRagdollAnimation();
    // The scope and binocular overlays hide the local player's body while it aims through them.
    if (IsLocalPlayersActor() &&
        (Talmor_FrontEnd_InGame::IsSniperScopeOpen(false) || Talmor_FrontEnd_InGame::IsBinocularsOpen(false)))
        if (const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
            if (const Talmor_Actor_InputHandler* pxInput = pxPlayer->GetInputHandler())
                if (pxInput->IsScoped() || pxInput->IsUsingBinoculars())
                    return;
    if (IsHiddenByCameraCutscene(*this))
        return;
    // The attachment manager places the items with the body.
    Talmor_ClientEntity_PhysicalObject::Render();
}

void Talmor_ClientEntity_Actor::RenderSkin()
{
    if (IsHiddenByCameraCutscene(*this))
        return;
    // A body seated on another draws with its parent.
    if (GetLinkedParentGuid() != KELTO_GUID_UNREGISTERED)
        return;
    if (const Kelto_Animation* pxAnimation = GetAnimation())
        Platform_RenderSkinHook(pxAnimation, 0, 0);
}

void Talmor_ClientEntity_Actor::UpdateLateAnimation()
{
    if (GetParentGuid() != KELTO_GUID_UNREGISTERED)
        return;
    Kelto_Animation* pxAnimation = m_pxAnimationHandler ? m_pxAnimationHandler->GetAnimation() : nullptr;
    if (IsRegisteredWithBulletCam() && !(m_uActorFlags & FLAG_BULLETCAM_KILL) && pxAnimation)
    {
        // The bullet camera's victim holds its pose until the kill moment.
        pxAnimation->SetPositionAndOrientation(GetPosition(), GetOrientation());
        pxAnimation->UpdateAndPlaySounds(0.0f, false);
        return;
    }
    // Every other body's animation ran in the frame's animation update.
}
