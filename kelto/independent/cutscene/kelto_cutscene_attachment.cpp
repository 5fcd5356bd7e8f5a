/*
 * Makes things follow a marker on a cutscene actor: models, other actors, level entities, coronas,
 * particle effects, sounds and containers. Create picks the class for a type, SetFromRecord fills
 * it, and Start attaches it if its flags say so. SetAttached stores a changed state and then calls
 * OnAttachedChanged, where each class builds or tears down what it carries. Models, coronas and
 * containers are linked to the actor's animation, while the others ask GetAttachmentTransform for
 * the marker's place on each update. Level entities, effects and sounds are reached through a
 * replaceable services object. Stop detaches.
 */
#include "kelto/independent/cutscene/kelto_cutscene_attachment.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationattachment_containerinstance.h"
#include "kelto/independent/animation/kelto_animationattachment_effects.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_hierarchy.h"
#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"
#include "kelto/independent/entity/dynamiclight/kelto_cliententity_dynamiclight.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/particlegenerator/kelto_cliententity_pfx_effect.h"
#include "kelto/independent/entity/sound/kelto_cliententity_soundcontroller.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{
// Returns the pointer by reference so that Install can write the same slot that Get reads. Null
// means that nothing is installed.
Kelto_Cutscene_AttachmentServices*& InstalledServices()
{
    static Kelto_Cutscene_AttachmentServices* s_pxServices = nullptr;
    return s_pxServices;
}

const Kelto_Matrix_3x3 IDENTITY(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Kelto_Vector_3 ORIGIN(0.0f, 0.0f, 0.0f);

Kelto_Cutscene_AttachmentServices& Services() { return Kelto_Cutscene_AttachmentServices::Get(); }
} // namespace

// The engine's services.

void Kelto_Cutscene_AttachmentServices::Install(Kelto_Cutscene_AttachmentServices* pxServices)
{
    // Only the pointer is kept and nothing here deletes it, so the installed object must outlive
    // its use by attachments. Passing null puts the engine's own services back.
    InstalledServices() = pxServices;
}

Kelto_Cutscene_AttachmentServices& Kelto_Cutscene_AttachmentServices::Get()
{
    // Built on the first call to Get, even when another object is installed by then.
    static Kelto_Cutscene_AttachmentServices s_xEngine;
    return InstalledServices() ? *InstalledServices() : s_xEngine;
}

// Returns 0 when no entity has this id. Kelto_Cutscene_Attachment_Entity::Start relies on that
// value to leave a missing entity detached.
u16 Kelto_Cutscene_AttachmentServices::FindEntityClassification(u32 uGuid)
{
    const Kelto_Entity_Client* pxEntity = Kelto_Entity_System::FindClientEntity(uGuid, true);
    return pxEntity ? pxEntity->GetClassification() : 0;
}

// Sounds and effects are switched directly on this machine, and an id that finds no entity is
// passed over in silence. Only lights go through a network message.
void Kelto_Cutscene_AttachmentServices::SwitchEntity(u32 uGuid, u16 usClassification, bool bOn)
{
    switch (usClassification)
    {
    case KeltoEntityClass_SoundController:
        if (Kelto_ClientEntity_SoundController* pxSound = Kelto_ClientEntity_SoundController::FindByGUID(uGuid))
            pxSound->SetPlaying(bOn);
        break;
    case KeltoEntityClass_PFX_Effect:
        if (Kelto_ClientEntity_PFX_Effect* pxEffect = Kelto_ClientEntity_PFX_Effect::FindByGUID(uGuid))
            pxEffect->SetEffectActive(bOn);
        break;
    case KeltoEntityClass_DynamicLight:
    {
        // The light's server entity decides and relays to every client; a client machine's
        // request is dropped there, so every machine shows the server's choice.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(bOn ? KELTO_MSG_ACTIVATE : KELTO_MSG_DEACTIVATE, 0,
                                                                  KeltoEntityClass_DynamicLight);
        if (!pxMessage)
            break;
        pxMessage->SetToGuid(uGuid);
        pxMessage->SetFromGuid(Kelto_Network::GetInitialClientGuid());
        Kelto_Network::SendMessage(pxMessage, true, true);
        break;
    }
    default:
        break;
    }
}

// The result tells whether the class of entity can be placed, not whether the entity was found. A
// sound controller that no longer exists still gives true, so the caller's warning is kept for
// classes with no case here. Sounds take the position only and ignore the orientation.
bool Kelto_Cutscene_AttachmentServices::PlaceEntity(u32 uGuid, u16 usClassification, const Kelto_Vector_3& xPosition,
                                                    const Kelto_Matrix_3x3& xOrientation, bool bFirstPlacement)
{
    switch (usClassification)
    {
    case KeltoEntityClass_SoundController:
        if (Kelto_ClientEntity_SoundController* pxSound = Kelto_ClientEntity_SoundController::FindByGUID(uGuid))
            pxSound->SetPosition(xPosition);
        return true;
    case KeltoEntityClass_PFX_Effect:
        if (Kelto_ClientEntity_PFX_Effect* pxEffect = Kelto_ClientEntity_PFX_Effect::FindByGUID(uGuid))
            pxEffect->MoveEffect(xPosition, xOrientation, bFirstPlacement);
        return true;
    case KeltoEntityClass_DynamicLight:
        if (Kelto_ClientEntity_DynamicLight* pxLight = Kelto_ClientEntity_DynamicLight::FindByGUID(uGuid))
            pxLight->SetPositionAndOrientation(xPosition, xOrientation);
        return true;
    default:
        return false;
    }
}

// No camera looks at the world on the dedicated server: every sound counts as in range and
// plays at its attachment.
bool Kelto_Cutscene_AttachmentServices::GetCameraPosition(Kelto_Vector_3&) { return false; }

s32 Kelto_Cutscene_AttachmentServices::PlaySound(u32 uEventHash, const Kelto_Vector_3& xPosition)
{
    Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(uEventHash);
    if (!pxEvent)
        return -1;
    // Stays -1 if PlayEvent hands back no handle, so callers see the same "nothing playing" value
    // as for an unknown event.
    s32 iHandle = -1;
    Kelto_SoundEvent_System::PlayEvent(pxEvent, &iHandle, &xPosition, 1.0f, 999, 1.0f);
    return iHandle;
}

bool Kelto_Cutscene_AttachmentServices::IsSoundPlaying(s32 iHandle) { return Kelto_SoundEvent_System::IsEventPlaying(iHandle); }

void Kelto_Cutscene_AttachmentServices::MoveSound(s32 iHandle, const Kelto_Vector_3& xPosition)
{
    Kelto_SoundEvent_System::SetEventPosition(iHandle, &xPosition);
}

// Clears the caller's handle as well as stopping the sound. A handle that is already -1 skips the
// engine call, so a second stop does nothing.
void Kelto_Cutscene_AttachmentServices::StopSound(s32& riHandle)
{
    if (riHandle != -1)
        Kelto_SoundEvent_System::StopEvent(&riHandle);
    riHandle = -1;
}

u32 Kelto_Cutscene_AttachmentServices::CreateEffect(u32 uTemplateHash)
{
    // The particle system the level's effect entities use; no entity stands behind this effect.
    Kelto_PFX_EntityEffects* pxEffects = Kelto_ClientEntity_PFX_Effect::GetEffectSystem();
    // The effect starts at the origin and is moved to its marker by the first MoveEffect. Without
    // an effect system the result is 0, which the particle attachment treats as having no effect.
    return pxEffects ? pxEffects->Create(ORIGIN, IDENTITY, uTemplateHash, nullptr, Kelto_ClientEntity_PFX_Effect::CREATE_FLAGS,
                                         999, nullptr)
                     : 0;
}

void Kelto_Cutscene_AttachmentServices::StopEffect(u32 uEffect, bool bImmediately)
{
    if (Kelto_PFX_EntityEffects* pxEffects = Kelto_ClientEntity_PFX_Effect::GetEffectSystem())
        pxEffects->StopEffect(uEffect, bImmediately);
}

void Kelto_Cutscene_AttachmentServices::MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition,
                                                   const Kelto_Matrix_3x3& xOrientation, bool bFirstPlacement)
{
    if (Kelto_PFX_EntityEffects* pxEffects = Kelto_ClientEntity_PFX_Effect::GetEffectSystem())
        pxEffects->MoveEffect(ruEffect, xPosition, xOrientation, bFirstPlacement);
}

// The base.

Kelto_Cutscene_Attachment::~Kelto_Cutscene_Attachment()
{
    // A subclass that makes a model is expected to free it in Stop. The delete covers a model that
    // is still there.
    KELTO_ASSERT(!m_pxAnimation, "Should already have been deallocated");
    delete m_pxAnimation;
}

// The animation type is tested alone and the others as one range. A new type must lie between
// ACTOR and CONTAINER in value to pass, and it also needs a case in Create or a project class.
bool Kelto_Cutscene_Attachment::IsKnownType(s32 iType)
{
    return iType == KELTO_CUTSCENE_ATTACHMENT_ANIMATION || (iType >= KELTO_CUTSCENE_ATTACHMENT_ACTOR &&
                                                            iType <= KELTO_CUTSCENE_ATTACHMENT_CONTAINER);
}

Kelto_Cutscene_Attachment* Kelto_Cutscene_Attachment::Create(Kelto_Cutscene_Actor_Hierarchy* pxActor, s32 iType)
{
    // The project is asked first, so it can add types of its own or replace a built-in one. Null
    // from it means that the engine's class is used.
    if (Kelto_Cutscene_Attachment* pxGame = Project_CreateCutsceneAttachment(pxActor, iType))
        return pxGame;
    switch (iType)
    {
    case KELTO_CUTSCENE_ATTACHMENT_ANIMATION:
        return KELTO_NEW Kelto_Cutscene_Attachment_Animation(pxActor);
    case KELTO_CUTSCENE_ATTACHMENT_ACTOR:
        return KELTO_NEW Kelto_Cutscene_Attachment_Actor(pxActor);
    case KELTO_CUTSCENE_ATTACHMENT_ENTITY:
        return KELTO_NEW Kelto_Cutscene_Attachment_Entity(pxActor);
    case KELTO_CUTSCENE_ATTACHMENT_CORONA:
        return KELTO_NEW Kelto_Cutscene_Attachment_Corona(pxActor);
    case KELTO_CUTSCENE_ATTACHMENT_PFX:
        return KELTO_NEW Kelto_Cutscene_Attachment_PFX(pxActor);
    case KELTO_CUTSCENE_ATTACHMENT_SOUND:
        return KELTO_NEW Kelto_Cutscene_Attachment_Sound(pxActor);
    case KELTO_CUTSCENE_ATTACHMENT_CONTAINER:
        return KELTO_NEW Kelto_Cutscene_Attachment_Container(pxActor);
    default:
        KELTO_ASSERT(false, "Unknown attachment type");
        return nullptr;
    }
}

// Overrides call this first and then copy their own fields. It only stores values: nothing is
// created or attached until Start or SetAttached.
void Kelto_Cutscene_Attachment::SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord)
{
    m_xMarkerName = rxRecord.m_xMarkerName;
    m_xName = rxRecord.m_xName;
    m_uID = rxRecord.m_uID;
    m_uFlags = rxRecord.m_uFlags;
    m_xOffsetRotation = rxRecord.m_xOffsetRotation;
    m_xOffsetPosition = rxRecord.m_xOffsetPosition;
}

const char* Kelto_Cutscene_Attachment::GetDisplayName() const
{
    return m_xName.IsEmpty() ? "<unnamed>" : m_xName.GetString();
}

// A missing actor or cutscene counts as not being a server cutscene, so callers need no null
// checks of their own.
bool Kelto_Cutscene_Attachment::IsServerCutscene() const
{
    return m_pxActor && m_pxActor->GetCutscene() && m_pxActor->GetCutscene()->ServerCutscene;
}

Kelto_Animation* Kelto_Cutscene_Attachment::ActorAnimation() const { return m_pxActor ? m_pxActor->GetAnimation() : nullptr; }

// Overrides do their lookups and creation before calling this, because SetAttached runs
// OnAttachedChanged at once and that needs the results. Without the flag the attachment waits for
// a later SetAttached.
void Kelto_Cutscene_Attachment::Start()
{
    if (m_uFlags & FLAG_ATTACH_AT_START)
        SetAttached(true);
}

void Kelto_Cutscene_Attachment::Stop() { SetAttached(false); }

void Kelto_Cutscene_Attachment::RequestTextures()
{
    if (m_pxAnimation)
        Kelto_Texture_Streaming_System::RequestForEntity(m_pxAnimation);
}

// OnAttachedChanged runs only on a real change, so repeated calls with the same value build
// nothing twice. The flag is stored first because the overrides read m_bAttached to learn which
// way the change went. An override may also set it back to false to refuse the attach.
void Kelto_Cutscene_Attachment::SetAttached(bool bOn)
{
    if (bOn != m_bAttached)
    {
        m_bAttached = bOn;
        OnAttachedChanged();
    }
    Kelto_Animation* pxAnimation = ActorAnimation();
    // This check comes after the change and only reports: a missing marker does not undo the
    // attach. It runs on each attach request, even when the state was already on.
    if (pxAnimation && !m_xMarkerName.IsEmpty() && bOn)
    {
        const char* szSkin = m_pxActor->GetSkinName();
        KELTO_ASSERTF(pxAnimation->HasMarker(m_xMarkerName.GetHash()),
                      "Cutscene attachment '%s' is attached to non-existent marker point '%s' on skin '%s'.",
                      GetDisplayName(), m_xMarkerName.GetString(), szSkin ? szSkin : "");
    }
}

// Gives the marker's place in the world, built from the marker's transform within the actor and
// the actor's track transform. When there is no animation, no marker name or no such marker, it
// returns false and leaves both outputs untouched, so callers must test the result before using
// them.
bool Kelto_Cutscene_Attachment::GetAttachmentTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    Kelto_Animation* pxAnimation = ActorAnimation();
    if (!pxAnimation || m_xMarkerName.IsEmpty())
        return false;
    Kelto_Vector_3 xMarkerPosition;
    Kelto_Matrix_3x3 xMarkerOrientation;
    if (!pxAnimation->GetMarkerPointTransform(m_xMarkerName.GetHash(), &xMarkerPosition, &xMarkerOrientation, false))
        return false;
    if (m_uFlags & FLAG_APPLY_OFFSET)
    {
        // The position offset is measured along the marker's own axes, so it has to be added
        // before the offset rotation changes the marker's orientation. Swapping the two steps
        // would turn the position offset as well.
        xMarkerPosition += m_xOffsetPosition * xMarkerOrientation;
        Kelto_Matrix_3x3 xOffset;
        m_xOffsetRotation.ToMatrix(xOffset);
        xMarkerOrientation = xMarkerOrientation * xOffset;
    }
    const Kelto_Matrix_3x3& xActorOrientation = m_pxActor->GetTrackOrientation();
    // With no rotation anywhere, an actor at (10, 0, 0), a marker at (0, 1, 0) and an offset of
    // (0, 0, 2) give (10, 1, 2).
    rxPosition = m_pxActor->GetTrackPosition() + xMarkerPosition * xActorOrientation;
    rxOrientation = xActorOrientation * xMarkerOrientation;
    return true;
}

// Animation.

s32 Kelto_Cutscene_Attachment_Animation::GetType() const { return KELTO_CUTSCENE_ATTACHMENT_ANIMATION; }

// This body runs before the base destructor, so a link object that is left over goes before the
// model it was made for.
Kelto_Cutscene_Attachment_Animation::~Kelto_Cutscene_Attachment_Animation()
{
    KELTO_ASSERT(m_pxAnimAttachment == nullptr, "Expecting animation attachment to be deleted by now");
    delete m_pxAnimAttachment;
    m_pxAnimAttachment = nullptr;
}

void Kelto_Cutscene_Attachment_Animation::SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord)
{
    Kelto_Cutscene_Attachment::SetFromRecord(rxRecord);
    for (s32 i = 0; i < 3; ++i)
        m_aiSkinIDs[i] = rxRecord.m_aiSkinIDs[i];
    m_iAnimationID = rxRecord.m_iAnimationID;
}

void Kelto_Cutscene_Attachment_Animation::Start()
{
    // The first skin decides whether there is a model at all: with an id of -1, or an id without a
    // name, nothing is created and the other skins and the animation are ignored. The base Start
    // still runs in that case.
    const char* szSkin = (m_pxActor && m_aiSkinIDs[0] != -1) ? m_pxActor->GetSkinNameAt(m_aiSkinIDs[0]) : nullptr;
    if (!IsServerCutscene() && szSkin)
    {
        // A model left from an earlier Start is given the skin again instead of being replaced, so
        // the old pointer does not leak.
        if (m_pxAnimation)
            m_pxAnimation->SetSkin(Kelto_GetHashID(szSkin), 0);
        else
            m_pxAnimation = KELTO_NEW Kelto_Animation(Kelto_GetHashID(szSkin));
        KELTO_ASSERT(m_pxAnimation, "m_pxAnimation");
        // The other two skins are optional and keep their slot numbers. Ids of {4, -1, 9} build
        // the model from skin 4, leave slot 1 alone and put skin 9 in slot 2.
        for (s32 i = 1; i < 3 && m_pxAnimation; ++i)
            if (m_aiSkinIDs[i] != -1)
                if (const char* szOther = m_pxActor->GetSkinNameAt(m_aiSkinIDs[i]))
                    m_pxAnimation->SetSkin(Kelto_GetHashID(szOther), (u32)i);
        const char* szAnimation = m_iAnimationID != -1 ? m_pxActor->GetAnimationName(m_iAnimationID) : nullptr;
        if (m_pxAnimation && szAnimation)
        {
            const u32 uHash = Kelto_GetHashID(szAnimation);
            // A blend time of zero with the weight set to 1 puts the animation at full strength
            // from the start.
            Kelto_AnimationBlend_Tween* pxBlend = KELTO_NEW Kelto_AnimationBlend_Tween(0.0f, false);
            pxBlend->SetWeight(1.0f);
            Kelto_AnimationController* pxController =
                m_pxAnimation->CreateControllerAnimation(uHash, 0x10009, 0, uHash, pxBlend, nullptr);
            // If no controller was made, nobody has taken the blend and it must be deleted here.
            // When a controller of another kind comes back, it is not played, but the blend is not
            // deleted either.
            if (auto* pxPlaying = dynamic_cast<Kelto_AnimationController_Animation*>(pxController))
                pxPlaying->Play();
            else if (!pxController)
                delete pxBlend;
        }
    }
    Kelto_Cutscene_Attachment::Start();
}

// The detach must come first. OnAttachedChanged returns early when m_pxAnimation is null, so
// deleting the model before the detach would leave the link object behind.
void Kelto_Cutscene_Attachment_Animation::Stop()
{
    Kelto_Cutscene_Attachment::Stop();
    delete m_pxAnimation;
    m_pxAnimation = nullptr;
}

// Empties this attachment's entries in the cutscene record's name tables and sets its ids to -1. A
// second call then finds nothing to clear, and a later Start creates no model because the first
// skin id is gone. Without a record the ids are kept.
void Kelto_Cutscene_Attachment_Animation::Unload()
{
    Kelto_Cutscene* pxCutscene = m_pxActor ? m_pxActor->GetCutscene() : nullptr;
    KELTO_ASSERT(pxCutscene, "pxCutscene");
    Kelto_Cutscene_Record* pxRecord = pxCutscene ? pxCutscene->GetRecord() : nullptr;
    if (!pxRecord)
        return;
    if (m_iAnimationID != -1)
    {
        pxRecord->m_xAnimationNames.Clear(m_iAnimationID);
        pxRecord->m_xAnimationFileNames.Clear(m_iAnimationID);
        m_iAnimationID = -1;
    }
    for (s32& riSkin : m_aiSkinIDs)
        if (riSkin != -1)
        {
            pxRecord->m_xSkinNames.Clear(riSkin);
            pxRecord->m_xSkinFileNames.Clear(riSkin);
            riSkin = -1;
        }
}

// Links the model to the marker on attach and removes the link on detach. Both directions need the
// actor's animation and the model, so both must still exist when SetAttached(false) is called.
void Kelto_Cutscene_Attachment_Animation::OnAttachedChanged()
{
    if (m_xMarkerName.IsEmpty())
        return;
    if (IsServerCutscene())
    {
        KELTO_ASSERT(false, "server cutscenes not supported");
        return;
    }
    Kelto_Animation* pxParent = ActorAnimation();
    if (!pxParent || !m_pxAnimation)
        return;
    if (m_bAttached)
    {
        KELTO_ASSERT(!m_pxAnimAttachment, "Attachment shouldn't already exist");
        if (m_pxAnimAttachment)
            return;
        m_pxAnimAttachment = KELTO_NEW Kelto_AnimationAttachment_Animation(m_pxAnimation, false);
        if (m_uFlags & FLAG_APPLY_OFFSET)
            m_pxAnimAttachment->SetOffset(m_xOffsetPosition, m_xOffsetRotation);
        m_pxAnimAttachment->LinkToAnimation(pxParent, m_xMarkerName.GetString(), false);
    }
    else if (m_pxAnimAttachment)
    {
        // The link is undone only if it still has a parent, and before the object is deleted, so
        // the parent's animation is not left with a link to freed memory.
        if (m_pxAnimAttachment->HasParentAnimation())
            m_pxAnimAttachment->Unlink();
        delete m_pxAnimAttachment;
        m_pxAnimAttachment = nullptr;
    }
}

// Actor.

s32 Kelto_Cutscene_Attachment_Actor::GetType() const { return KELTO_CUTSCENE_ATTACHMENT_ACTOR; }

void Kelto_Cutscene_Attachment_Actor::SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord)
{
    Kelto_Cutscene_Attachment::SetFromRecord(rxRecord);
    m_xTargetActorName = rxRecord.m_xTargetActorName;
}

void Kelto_Cutscene_Attachment_Actor::Start()
{
    // The old target is dropped first, so a restart cannot keep an actor from an earlier run. The
    // loop stops at the first actor whose name matches, so with duplicate names the lower index
    // wins. If none matches, the target stays null and the other methods do nothing.
    m_pxTargetActor = nullptr;
    if (Kelto_Cutscene* pxCutscene = m_pxActor ? m_pxActor->GetCutscene() : nullptr)
        for (s32 i = 0; i < pxCutscene->GetNumberOfActors() && !m_pxTargetActor; ++i)
        {
            Kelto_Cutscene_Actor* pxCandidate = pxCutscene->GetActor(i);
            if (pxCandidate && m_xTargetActorName.Compare(pxCandidate->GetActorName(), true) == 0)
                m_pxTargetActor = pxCandidate;
        }
    Kelto_Cutscene_Attachment::Start();
}

void Kelto_Cutscene_Attachment_Actor::OnAttachedChanged()
{
    if (!m_pxTargetActor)
        return;
    if (IsServerCutscene())
    {
        KELTO_ASSERT(false, "server cutscenes not supported");
        return;
    }
    if (m_bAttached && m_pxTargetActor->IsDrivenByAttachment())
    {
        KELTO_ASSERT(false, "Actor is being used by 2 attachments at once");
        m_bAttached = false;
    }
    // The flag hands control over: while it is set, the target's position comes from Update below
    // and its passes are run by this attachment.
    m_pxTargetActor->SetDrivenByAttachment(m_bAttached);
}

// Moves the target to the marker. If the marker cannot be found, the target stays where it was
// last put.
void Kelto_Cutscene_Attachment_Actor::Update(f32)
{
    if (!m_bAttached || !m_pxTargetActor)
        return;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (GetAttachmentTransform(xPosition, xOrientation))
        m_pxTargetActor->SetPositionAndOrientation(xPosition, xOrientation);
}

// The target's own passes skip it while it is driven: the carrier runs them after placing it.
void Kelto_Cutscene_Attachment_Actor::UpdateAnimation()
{
    if (!m_bAttached || !m_pxTargetActor)
        return;
    // The flag is lowered for the length of the call, as the target would otherwise skip its own
    // pass, and then raised again. The guard above matters for this reason too: running these
    // lines while detached would leave the target marked as driven with nobody carrying it.
    m_pxTargetActor->SetDrivenByAttachment(false);
    m_pxTargetActor->UpdateAnimation();
    m_pxTargetActor->SetDrivenByAttachment(true);
}

// Lowers and raises the flag around the call in the same way as UpdateAnimation.
void Kelto_Cutscene_Attachment_Actor::Render()
{
    if (!m_bAttached || !m_pxTargetActor)
        return;
    m_pxTargetActor->SetDrivenByAttachment(false);
    m_pxTargetActor->Render();
    m_pxTargetActor->SetDrivenByAttachment(true);
}

void Kelto_Cutscene_Attachment_Actor::RequestTextures()
{
    if (!m_bAttached || !m_pxTargetActor)
        return;
    m_pxTargetActor->SetDrivenByAttachment(false);
    m_pxTargetActor->RequestTextures();
    m_pxTargetActor->SetDrivenByAttachment(true);
}

// Entity.

s32 Kelto_Cutscene_Attachment_Entity::GetType() const { return KELTO_CUTSCENE_ATTACHMENT_ENTITY; }

void Kelto_Cutscene_Attachment_Entity::SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord)
{
    Kelto_Cutscene_Attachment::SetFromRecord(rxRecord);
    m_uEntityGuid = rxRecord.m_uEntityGuid;
}

void Kelto_Cutscene_Attachment_Entity::Start()
{
    // The class is looked up before the base Start, because attaching passes it straight to
    // SwitchEntity. If the entity is not found, the attach at start is skipped.
    m_usClassification = Services().FindEntityClassification(m_uEntityGuid);
    if (m_usClassification != 0)
        Kelto_Cutscene_Attachment::Start();
}

void Kelto_Cutscene_Attachment_Entity::OnAttachedChanged()
{
    // An id of 999 is never switched or moved: UpdateAnimation makes the same test.
    if (m_uEntityGuid == 999)
        return;
    if (IsServerCutscene())
    {
        KELTO_ASSERT(false, "server cutscenes not supported");
        return;
    }
    Services().SwitchEntity(m_uEntityGuid, m_usClassification, m_bAttached);
    if (m_bAttached)
    {
        // Forgetting the last position forces a placement at once and marks it as the first one,
        // so the entity is at its marker as soon as it is switched on, without waiting for the
        // next update.
        m_bPositionKnown = false;
        UpdateAnimation();
    }
}

void Kelto_Cutscene_Attachment_Entity::UpdateAnimation()
{
    if (!m_bAttached || m_uEntityGuid == 999)
        return;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (!GetAttachmentTransform(xPosition, xOrientation))
        return;
    // The limit is on the squared distance, so 1e-6 stands for a step of 0.001 units between two
    // updates. A step of 0.002 gives 4e-6 and moves the entity, while 0.0005 gives 2.5e-7 and
    // costs no call.
    if (!m_bPositionKnown || (xPosition - m_xLastPosition).MagnitudeSquared() >= 1e-6f)
    {
        // PlaceEntity must stay the first operand, since it does the work and has to run even
        // after the warning was given. m_bWarned limits the message to one for each attachment
        // instead of one for each update.
        if (!Services().PlaceEntity(m_uEntityGuid, m_usClassification, xPosition, xOrientation, !m_bPositionKnown) &&
            !m_bWarned)
        {
            Kelto_Cutscene* pxCutscene = m_pxActor ? m_pxActor->GetCutscene() : nullptr;
            KELTO_ASSERTF(false, "Unexpected entity type for attachment.\nCutscene %s.\nAttachment %s",
                          pxCutscene ? pxCutscene->Name.GetString() : "", GetDisplayName());
            m_bWarned = true;
        }
    }
    m_xLastPosition = xPosition;
    m_bPositionKnown = true;
}

// Corona.

s32 Kelto_Cutscene_Attachment_Corona::GetType() const { return KELTO_CUTSCENE_ATTACHMENT_CORONA; }

// Covers an attachment that is destroyed while still attached. The link object refers to the
// corona, so it is taken down before the corona.
Kelto_Cutscene_Attachment_Corona::~Kelto_Cutscene_Attachment_Corona()
{
    if (m_pxCoronaAttachment)
    {
        if (m_pxCoronaAttachment->HasParentAnimation())
            m_pxCoronaAttachment->Unlink();
        delete m_pxCoronaAttachment;
        m_pxCoronaAttachment = nullptr;
    }
    if (m_iCorona != -1)
        Kelto_Corona_System::DestroyCorona(m_iCorona);
}

void Kelto_Cutscene_Attachment_Corona::SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord)
{
    Kelto_Cutscene_Attachment::SetFromRecord(rxRecord);
    for (u32 u = 0; u < 3; ++u)
        m_afColour[u] = rxRecord.m_afColour[u];
    m_fSize = rxRecord.m_fSize;
    m_uCoronaFlags = rxRecord.m_uCoronaFlags;
    m_iTextureID = rxRecord.m_iTextureID;
}

// Creates the corona on attach and destroys it on detach. A texture id of -1 means that there is
// nothing to show, and an existing link object means that the corona is already up, so both leave
// early.
void Kelto_Cutscene_Attachment_Corona::OnAttachedChanged()
{
    if (m_bAttached)
    {
        Kelto_Animation* pxParent = ActorAnimation();
        if (!pxParent || m_iTextureID == -1 || m_pxCoronaAttachment)
            return;
        m_iCorona = Kelto_Corona_System::CreateCorona();
        // No corona was available. Leaving here keeps m_pxCoronaAttachment null, so a later detach
        // has nothing to undo.
        if (m_iCorona == -1)
            return;
        Kelto_Corona_System::SetRadius(m_iCorona, m_fSize);
        Kelto_Corona_System::SetTexture(m_iCorona, m_iTextureID);
        Kelto_Corona_System::SetColour(m_iCorona, m_afColour[0], m_afColour[1], m_afColour[2]);
        // Only the lowest bit of the corona flags is read here. The second option is on for every
        // corona.
        Kelto_Corona_System::SetOption(m_iCorona, Kelto_Corona::OPTION_RENDER_A, (m_uCoronaFlags & 0x1) != 0);
        Kelto_Corona_System::SetOption(m_iCorona, Kelto_Corona::OPTION_RENDER_B, true);
        m_pxCoronaAttachment = KELTO_NEW Kelto_AnimationAttachment_Corona(m_iCorona, false);
        if (m_uFlags & FLAG_APPLY_OFFSET)
            m_pxCoronaAttachment->SetOffset(m_xOffsetPosition, m_xOffsetRotation);
        m_pxCoronaAttachment->LinkToAnimation(pxParent, m_xMarkerName.GetString(), false);
    }
    else if (m_pxCoronaAttachment)
    {
        if (m_pxCoronaAttachment->HasParentAnimation())
            m_pxCoronaAttachment->Unlink();
        Kelto_Corona_System::DestroyCorona(m_iCorona);
        delete m_pxCoronaAttachment;
        m_pxCoronaAttachment = nullptr;
    }
}

// Particle effect.

s32 Kelto_Cutscene_Attachment_PFX::GetType() const { return KELTO_CUTSCENE_ATTACHMENT_PFX; }

void Kelto_Cutscene_Attachment_PFX::SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord)
{
    Kelto_Cutscene_Attachment::SetFromRecord(rxRecord);
    m_uTemplateHash = rxRecord.m_uPFXTemplateHash;
}

// An effect can outlive its detach, so m_uEffect keeps the handle then. For example, attach
// creates effect 7, detach stops it softly and keeps the 7, and the next attach kills 7 before
// creating a new one. Without that, the single field would be overwritten and effect 7 could no
// longer be stopped from here.
void Kelto_Cutscene_Attachment_PFX::OnAttachedChanged()
{
    if (m_bAttached)
    {
        if (m_uEffect)
        {
            Services().StopEffect(m_uEffect, true);
            m_uEffect = 0;
        }
        if (m_uTemplateHash != 0)
            m_uEffect = Services().CreateEffect(m_uTemplateHash);
        // Marks the coming move as the first placement. Placing at once keeps the new effect from
        // staying at the origin, where CreateEffect puts it, until the next update.
        m_bPlaced = false;
        Place();
    }
    else if (m_uEffect)
        // Its live particles play out; the next attach or the stop kills it.
        Services().StopEffect(m_uEffect, false);
}

void Kelto_Cutscene_Attachment_PFX::Place()
{
    if (!m_bAttached || !m_uEffect)
        return;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (!GetAttachmentTransform(xPosition, xOrientation))
        return;
    // The flag is set only after a successful lookup, so if the marker is not available yet, the
    // first move that does happen is still reported as the first placement.
    Services().MoveEffect(m_uEffect, xPosition, xOrientation, !m_bPlaced);
    m_bPlaced = true;
}

void Kelto_Cutscene_Attachment_PFX::Update(f32 fFrameTime)
{
    Kelto_Cutscene_Attachment::Update(fFrameTime);
    Place();
}

void Kelto_Cutscene_Attachment_PFX::Stop()
{
    // The effect is killed before the base Stop. With the handle already 0, the detach that
    // follows skips its soft stop, and no particles linger after the cutscene. This also catches
    // an effect that is still fading from an earlier detach, when the base Stop would see no
    // change and do nothing.
    if (m_uEffect)
    {
        Services().StopEffect(m_uEffect, true);
        m_uEffect = 0;
    }
    Kelto_Cutscene_Attachment::Stop();
}

// Sound.

s32 Kelto_Cutscene_Attachment_Sound::GetType() const { return KELTO_CUTSCENE_ATTACHMENT_SOUND; }

void Kelto_Cutscene_Attachment_Sound::SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord)
{
    Kelto_Cutscene_Attachment::SetFromRecord(rxRecord);
    m_uSoundHash = rxRecord.m_uSoundEventHash;
    m_fRange = rxRecord.m_fRange;
    m_uSoundFlags = rxRecord.m_uSoundFlags;
}

// Attaching plays nothing by itself: it only arms the sound, and Update starts it once the
// position and range are known. Detaching stops it and clears both fields, so the next attach
// begins afresh.
void Kelto_Cutscene_Attachment_Sound::OnAttachedChanged()
{
    if (m_bAttached)
    {
        if (m_uSoundHash)
            m_bStarted = false;
        return;
    }
    if (m_iHandle != -1)
        Services().StopSound(m_iHandle);
    m_iHandle = -1;
    m_bStarted = false;
}

// Starts the sound once, keeps it in place while it plays and lets go of the handle when it ends.
// m_bStarted remembers that it has been played, since a handle of -1 alone could also mean that it
// is still waiting.
void Kelto_Cutscene_Attachment_Sound::Update(f32)
{
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (!m_bAttached || !GetAttachmentTransform(xPosition, xOrientation))
        return;
    Kelto_Vector_3 xCamera;
    const bool bCamera = Services().GetCameraPosition(xCamera);
    // The flag changes only where the sound is heard from. The range test below still measures
    // from the attachment to the camera.
    const Kelto_Vector_3 xPlay = (bCamera && (m_uSoundFlags & SOUND_FLAG_AT_CAMERA)) ? xCamera : xPosition;
    // Without the range flag or without a camera, the sound counts as in range. A distance equal
    // to the range is still inside: with a range of 10, a camera at 10 hears the sound and one at
    // 12 does not.
    const bool bInRange = !(m_uSoundFlags & SOUND_FLAG_IN_CAMERA_RANGE) || !bCamera ||
                          !((xPosition - xCamera).Magnitude() > m_fRange);
    if (m_iHandle == -1 && m_uSoundHash && !m_bStarted)
    {
        // Out of range, nothing is marked as started, so the test is repeated on each update until
        // the camera comes near.
        if (bInRange)
        {
            m_iHandle = Services().PlaySound(m_uSoundHash, xPlay);
            // Set even if PlaySound returned -1, so an event that cannot be played is not
            // requested again on every update.
            m_bStarted = true;
        }
    }
    else if (m_iHandle != -1)
    {
        if (Services().IsSoundPlaying(m_iHandle))
            Services().MoveSound(m_iHandle, xPlay);
        else
            Services().StopSound(m_iHandle);
    }
    // Arms the sound again once it has ended and the camera is out of range, so coming back plays
    // it anew. Waiting for the camera to leave keeps a finished sound from looping while the
    // camera stays near.
    if (m_bStarted && (m_uSoundFlags & SOUND_FLAG_RESTART_IN_RANGE) && !bInRange && m_iHandle == -1)
        m_bStarted = false;
}

void Kelto_Cutscene_Attachment_Sound::Stop()
{
    // Done here as well as in OnAttachedChanged, because the base Stop calls that only if the
    // attachment is still on.
    if (m_iHandle != -1)
        Services().StopSound(m_iHandle);
    m_iHandle = -1;
    m_bStarted = false;
    Kelto_Cutscene_Attachment::Stop();
}

// Container.

s32 Kelto_Cutscene_Attachment_Container::GetType() const { return KELTO_CUTSCENE_ATTACHMENT_CONTAINER; }

void Kelto_Cutscene_Attachment_Container::SetFromRecord(const Kelto_CutsceneAttachment_Record& rxRecord)
{
    Kelto_Cutscene_Attachment::SetFromRecord(rxRecord);
    m_uContainerHash = rxRecord.m_uContainerHash;
    m_uNumInputs = rxRecord.m_uNumInputs;
    // All eight inputs are copied whatever the count says. The count is applied when the container
    // is created.
    for (u32 u = 0; u < 8; ++u)
        m_auInputs[u] = rxRecord.m_auInputs[u];
}

// Creates the container and links it to the marker on attach, then unlinks and deletes it on
// detach. Both directions need the actor's animation, so the detach should come while the actor
// still has it.
void Kelto_Cutscene_Attachment_Container::OnAttachedChanged()
{
    if (IsServerCutscene())
    {
        KELTO_ASSERT(false, "Container attachments not implemented for server cutscenes");
        return;
    }
    Kelto_Animation* pxParent = ActorAnimation();
    if (!pxParent)
        return;
    if (m_bAttached)
    {
        if (m_xMarkerName.IsEmpty())
            return;
        KELTO_ASSERT(!m_pxContainerAttachment, "Attachment shouldn't already exist");
        if (m_pxContainerAttachment)
            return;
        Kelto_Container_InputState xInputs;
        // The count is set before the values, and the loop runs to the count that the state
        // reports. With a count of 3, the first three of the eight stored inputs are passed on.
        xInputs.SetCount(m_uNumInputs);
        for (u32 u = 0; u < xInputs.GetCount(); ++u)
            xInputs.SetInput(u, m_auInputs[u]);
        m_pxContainerAttachment = KELTO_NEW Kelto_AnimationAttachment_ContainerInstance(m_uContainerHash, xInputs, 999);
        // The offset is given to the link object because GetAttachmentTransform, which applies it
        // for other kinds of attachment, is not used for containers.
        if (m_uFlags & FLAG_APPLY_OFFSET)
            m_pxContainerAttachment->SetOffset(m_xOffsetPosition, m_xOffsetRotation);
        m_pxContainerAttachment->LinkToAnimation(pxParent, m_xMarkerName.GetString(), false);
    }
    else if (m_pxContainerAttachment)
    {
        if (m_pxContainerAttachment->HasParentAnimation())
            m_pxContainerAttachment->Unlink();
        delete m_pxContainerAttachment;
        m_pxContainerAttachment = nullptr;
    }
}

Kelto_Cutscene_Attachment_Container::~Kelto_Cutscene_Attachment_Container()
{
    KELTO_ASSERT(m_pxContainerAttachment == nullptr, "Expecting container attachment to be deleted by now");
    // An instance that is still linked is taken off its parent before the delete, as on a normal
    // detach.
    if (m_pxContainerAttachment && m_pxContainerAttachment->HasParentAnimation())
        m_pxContainerAttachment->Unlink();
    delete m_pxContainerAttachment;
    m_pxContainerAttachment = nullptr;
}
