/*
 * Drives an actor's animated model along its tracks, together with the attachments it carries.
 * Reset builds the model, its IK solver, its face handler and the start animation; Stop takes them
 * down again. Each frame Update places the actor, and UpdateAnimation advances the model by the
 * time between m_fLastAnimTimer and the cutscene's timer. The Play methods add controllers to the
 * model and time their start against that same m_fLastAnimTimer. Skin and animation names are
 * looked up by index in the cutscene's record, whose tables LoadSkins completes with the files it
 * finds.
 */
#include "kelto/independent/cutscene/kelto_cutscene_actor_hierarchy.h"

#include <cstdio>

#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_attachment.h"
#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"
#include "kelto/independent/cutscene/kelto_cutscene_track.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "kelto/independent/physics/kelto_physics_object.h"

namespace
{
const u32 START_ANIMATION_FLAGS = 0x10009;
const u32 FULL_BODY_FLAGS = 0x100000D;
const u32 FULL_BODY_PRIORITY = 0x8000;
// Added when a partial range runs from a higher fraction to a lower one. Full-body and layered
// controllers take different bits for it, so the two constants cannot be swapped.
const u32 BACKWARDS_FULL_BODY = 0x2000000;
const u32 BACKWARDS_LAYERED = 0x20000;
const u32 PLAY_TO_END = 0x10000;
const u32 MOUTH_MARKER = 0x06343CC7u;
const u32 EYES_MARKER = 0x002FBC62u;
// A frame whose timer step is longer than this is a jump, whose sound markers stay silent.
const f32 JUMP_SECONDS = 1.0f;

// Null for an actor without a cutscene, so callers need one test for both cases.
Kelto_Cutscene_Record* RecordOf(Kelto_Cutscene* pxCutscene) { return pxCutscene ? pxCutscene->GetRecord() : nullptr; }
} // namespace

Kelto_Cutscene_Actor_Hierarchy::Kelto_Cutscene_Actor_Hierarchy(Kelto_Cutscene* pxCutscene)
    : Kelto_Cutscene_Actor(TYPE_HIERARCHY, pxCutscene)
{
}

Kelto_Cutscene_Actor_Hierarchy::~Kelto_Cutscene_Actor_Hierarchy()
{
    DeleteAttachments();
    delete CollisionProxyData;
    CollisionProxyData = nullptr;
}

void Kelto_Cutscene_Actor_Hierarchy::SetFromRecord(Kelto_CutsceneActor_Record& rxRecord)
{
    Kelto_Cutscene_Actor::SetFromRecord(rxRecord);
    for (s32 i = 0; i < NUM_SKINS; ++i)
        SkinIDs[i] = rxRecord.m_aiSkinIDs[i];
    AnimationID = rxRecord.m_iAnimationID;
    AnimationFlags = rxRecord.m_iAnimationFlags;
    SpareValue = rxRecord.m_fSpareValue;
    HierarchyFlags = rxRecord.m_uHierarchyFlags;
    AttachmentCount = (s32)rxRecord.m_apxAttachments.size();
    IKTemplateHash = rxRecord.m_uIKTemplateHash;
    FaceSetupHash = rxRecord.m_uFaceSetupHash;
    DeleteAttachments();
    // Slots match the record by index. One stays null when the record has no attachment there or
    // Create makes none for its type, so loops over Attachments test for null.
    Attachments.assign(rxRecord.m_apxAttachments.size(), nullptr);
    for (size_t u = 0; u < rxRecord.m_apxAttachments.size(); ++u)
        if (const Kelto_CutsceneAttachment_Record* pxRecord = rxRecord.m_apxAttachments[u].get())
            if ((Attachments[u] = Kelto_Cutscene_Attachment::Create(this, pxRecord->m_iType)))
                Attachments[u]->SetFromRecord(*pxRecord);
}

void Kelto_Cutscene_Actor_Hierarchy::DeleteAttachments()
{
    // Each slot is nulled right after its delete, so a lookup made while a later attachment is
    // being deleted finds null and not a dead pointer. The emptied list makes a second call
    // harmless, which matters because both the client destructor and the base one call this.
    for (Kelto_Cutscene_Attachment*& rpxAttachment : Attachments)
    {
        delete rpxAttachment;
        rpxAttachment = nullptr;
    }
    Attachments.clear();
}

Kelto_Cutscene_Attachment* Kelto_Cutscene_Actor_Hierarchy::FindAttachment(u32 uID) const
{
    for (Kelto_Cutscene_Attachment* pxAttachment : Attachments)
        if (pxAttachment && pxAttachment->GetID() == uID)
            return pxAttachment;
    return nullptr;
}

Kelto_Cutscene_Attachment* Kelto_Cutscene_Actor_Hierarchy::GetAttachment(s32 iIndex) const
{
    return (iIndex >= 0 && iIndex < (s32)Attachments.size()) ? Attachments[(size_t)iIndex] : nullptr;
}

void Kelto_Cutscene_Actor_Hierarchy::SetAttachmentAttached(u32 uID, bool bOn)
{
    if (Kelto_Cutscene_Attachment* pxAttachment = FindAttachment(uID))
        pxAttachment->SetAttached(bOn);
}

// Takes ownership on every path, as SetTrack does: a negative index deletes the attachment, and
// setting slot 3 of a list of 2 grows it to 4 with slot 2 null. The attachment already in the slot
// must not be passed in again, because it is deleted first.
void Kelto_Cutscene_Actor_Hierarchy::SetAttachment(s32 iIndex, Kelto_Cutscene_Attachment* pxAttachment)
{
    if (iIndex < 0)
    {
        delete pxAttachment;
        return;
    }
    if ((size_t)iIndex >= Attachments.size())
        Attachments.resize((size_t)iIndex + 1, nullptr);
    delete Attachments[(size_t)iIndex];
    Attachments[(size_t)iIndex] = pxAttachment;
    AttachmentCount = (s32)Attachments.size();
}

const char* Kelto_Cutscene_Actor_Hierarchy::GetSkinNameAt(s32 iSkin) const
{
    const Kelto_Cutscene_Record* pxRecord = RecordOf(Cutscene);
    if (!pxRecord || iSkin < 0 || iSkin >= NUM_SKINS || SkinIDs[iSkin] < 0)
        return nullptr;
    const char* szName = pxRecord->m_xSkinNames.GetName(SkinIDs[iSkin]);
    return szName && szName[0] ? szName : nullptr;
}

const char* Kelto_Cutscene_Actor_Hierarchy::GetSkinName() const { return GetSkinNameAt(0); }

const char* Kelto_Cutscene_Actor_Hierarchy::GetAnimationName(s32 iIndex) const
{
    const Kelto_Cutscene_Record* pxRecord = RecordOf(Cutscene);
    if (!pxRecord || iIndex < 0)
        return nullptr;
    const char* szName = pxRecord->m_xAnimationNames.GetName(iIndex);
    return szName && szName[0] ? szName : nullptr;
}

void Kelto_Cutscene_Actor_Hierarchy::Reset()
{
    Kelto_Cutscene_Actor::Reset();
    if (Kelto_Cutscene_Track* pxFirst = GetCurrentTrack())
    {
        // The base Reset left the unset marker in Position; sampling at time 0 gives the actor a
        // real place before its first update. Without tracks the marker stays.
        pxFirst->GetPositionAtTime(0.0f, Position, GetNextTrack());
        pxFirst->GetOrientationAtTime(0.0f, Orientation, GetNextTrack());
    }
    IgnoreRootMotion = false;
    SpeedFromTrack = true;
    SetHidden((HierarchyFlags & FLAG_STARTS_HIDDEN) != 0);
}

Kelto_ClientCutscene_Actor_Hierarchy::Kelto_ClientCutscene_Actor_Hierarchy(Kelto_Cutscene* pxCutscene)
    : Kelto_Cutscene_Actor_Hierarchy(pxCutscene)
{
}

Kelto_ClientCutscene_Actor_Hierarchy::~Kelto_ClientCutscene_Actor_Hierarchy()
{
    // Before the model they hang on.
    DeleteAttachments();
    // The face system is told before the handler it was given is deleted.
    if (m_bFaceRegistered)
        Kelto_FacialAnimation_System::RemoveAnimationHandler(ActorID);
    delete m_pxFaceObject;
    // The model lets go of the solver before the solver is deleted, and the solver goes before the
    // model it was created for.
    if (m_pxAnimation)
        m_pxAnimation->SetIKSolver(nullptr);
    delete m_pxIKSolver;
    delete m_pxAnimation;
}

// The animation runs on the cutscene's timer and not on the actor's Time, so freezing the track
// time does not freeze the model.
f32 Kelto_ClientCutscene_Actor_Hierarchy::GetTimer() const { return Cutscene ? Cutscene->Timer : 0.0f; }

f32 Kelto_ClientCutscene_Actor_Hierarchy::GetCutsceneTime() { return GetTimer(); }

Kelto_Animation* Kelto_ClientCutscene_Actor_Hierarchy::CreateAnimation(u32 uSkinHash)
{
    return KELTO_NEW Kelto_Animation(uSkinHash);
}

bool Kelto_ClientCutscene_Actor_Hierarchy::LoadChunkFile(const char* szPath) { return Kelto_Chunk_LoadFile(szPath); }

bool Kelto_ClientCutscene_Actor_Hierarchy::FetchRootDelta(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation)
{
    return m_pxAnimation && m_pxAnimation->GetRootDeltaTransform(&rxPosition, &rxRotation);
}

void Kelto_ClientCutscene_Actor_Hierarchy::PlayLastFrameSounds()
{
    if (m_pxAnimation)
        m_pxAnimation->PlaySoundsForLastFrame();
}

void Kelto_ClientCutscene_Actor_Hierarchy::AdvanceAnimation(f32 fStep)
{
    if (m_pxAnimation)
        m_pxAnimation->Update(fStep, true);
}

void Kelto_ClientCutscene_Actor_Hierarchy::Reset()
{
    // Runs before the skin test, so an actor without a skin is still placed and its entity hidden;
    // it just has no model, which is why m_pxAnimation is tested so often below.
    Kelto_Cutscene_Actor_Hierarchy::Reset();
    const char* szSkin = GetSkinName();
    if (!szSkin)
        return;
    if (!m_pxAnimation)
    {
        m_pxAnimation = CreateAnimation(Kelto_GetHashID(szSkin));
        KELTO_ASSERT(m_pxAnimation, "m_pxAnimation");
        if (!m_pxAnimation)
            return;
        for (s32 i = 1; i < NUM_SKINS; ++i)
            if (const char* szOther = GetSkinNameAt(i))
                m_pxAnimation->SetSkin(Kelto_GetHashID(szOther), (u32)i);
    }
    if (IKTemplateHash && !m_pxIKSolver)
    {
        m_pxIKSolver = Kelto_Animation_IK_Solver::CreateFromTemplate(IKTemplateHash, m_pxAnimation);
        if (m_pxIKSolver)
            m_pxAnimation->SetIKSolver(m_pxIKSolver);
    }
    if (FaceSetupHash && !m_pxFaceObject)
    {
        m_pxFaceObject = KELTO_NEW Kelto_FacialAnimation_AnimationHandler_Cutscene(this, FaceSetupHash);
        // Registration can be refused. The result is kept so that Stop and the destructor undo
        // only what succeeded.
        m_bFaceRegistered = Kelto_FacialAnimation_System::AddAnimationHandler(ActorID, m_pxFaceObject);
    }
    // Has to go back with the cutscene's timer: a value left from the last play would lie ahead of
    // a restarted timer and trip the asserts in the update methods.
    m_fLastAnimTimer = 0.0f;
    TimeJumped = false;
    if (const char* szAnimation = GetAnimationName(AnimationID))
    {
        const u32 uHash = Kelto_GetHashID(szAnimation);
        if (uHash != 0)
        {
            // Zero blend time with the weight set to 1: the start animation counts fully from the
            // first frame.
            Kelto_AnimationBlend_Tween* pxBlend = KELTO_NEW Kelto_AnimationBlend_Tween(0.0f, false);
            pxBlend->SetWeight(1.0f);
            Kelto_AnimationController* pxController =
                m_pxAnimation->CreateControllerAnimation(uHash, START_ANIMATION_FLAGS, FULL_BODY_PRIORITY, uHash, pxBlend, nullptr);
            if (pxController)
            {
                SetPlaying(pxController->GetID());
                CurrentAnimation = pxController->GetID();
            }
        }
    }
    IgnoreRootMotion = (AnimationFlags & ANIMATION_FLAG_IGNORE_ROOT_MOTION) != 0;
    SpeedFromTrack = (AnimationFlags & ANIMATION_FLAG_SPEED_NOT_FROM_TRACK) == 0;
}

void Kelto_ClientCutscene_Actor_Hierarchy::Start()
{
    for (Kelto_Cutscene_Attachment* pxAttachment : Attachments)
        if (pxAttachment)
            pxAttachment->Start();
}

void Kelto_ClientCutscene_Actor_Hierarchy::Stop()
{
    delete CollisionProxyData;
    CollisionProxyData = nullptr;
    Kelto_Cutscene_Actor::Stop();
    // Attachments stop while the model still exists, since they hang on it. They are not deleted,
    // so a later Reset and Start can use them again.
    for (Kelto_Cutscene_Attachment* pxAttachment : Attachments)
        if (pxAttachment)
            pxAttachment->Stop();
    if (m_bFaceRegistered)
        Kelto_FacialAnimation_System::RemoveAnimationHandler(ActorID);
    m_bFaceRegistered = false;
    delete m_pxFaceObject;
    // Nulled, like the solver and the model below, so that the next Reset builds new ones and the
    // destructor does not delete these twice.
    m_pxFaceObject = nullptr;
    if (m_pxAnimation)
        m_pxAnimation->SetIKSolver(nullptr);
    delete m_pxIKSolver;
    m_pxIKSolver = nullptr;
    delete m_pxAnimation;
    m_pxAnimation = nullptr;
    CurrentAnimation = 0;
}

void Kelto_ClientCutscene_Actor_Hierarchy::Unload()
{
    Kelto_Cutscene_Record* pxRecord = RecordOf(Cutscene);
    KELTO_ASSERT(Cutscene, "Cutscene");
    if (!pxRecord)
        return;
    if (AnimationID != -1)
    {
        // These are entries of the cutscene's tables, not copies held by the actor, so another
        // actor using the same index loses the name as well.
        pxRecord->m_xAnimationNames.Clear(AnimationID);
        pxRecord->m_xAnimationFileNames.Clear(AnimationID);
        AnimationID = -1;
    }
    for (s32 i = 0; i < NUM_SKINS; ++i)
        if (SkinIDs[i] != -1)
        {
            pxRecord->m_xSkinNames.Clear(SkinIDs[i]);
            pxRecord->m_xSkinFileNames.Clear(SkinIDs[i]);
        }
    for (Kelto_Cutscene_Attachment* pxAttachment : Attachments)
        if (pxAttachment)
            pxAttachment->Unload();
}

void Kelto_ClientCutscene_Actor_Hierarchy::SetAlpha(f32 fAlpha)
{
    if (m_pxAnimation)
        m_pxAnimation->SetAlpha(fAlpha, true);
}

f32 Kelto_ClientCutscene_Actor_Hierarchy::GetAlpha() { return m_pxAnimation ? m_pxAnimation->GetTintColour().a : 1.0f; }

u32 Kelto_ClientCutscene_Actor_Hierarchy::GetAnimationFlags() const
{
    return m_pxAnimation ? m_pxAnimation->GetCombinedControllerFlags() : 0;
}

void Kelto_ClientCutscene_Actor_Hierarchy::SetRateFromTrack()
{
    const Kelto_Cutscene_Track* pxTrack = GetCurrentTrack();
    if (!SpeedFromTrack || !pxTrack || !m_pxAnimation)
        return;
    const f32 fSpeed = pxTrack->GetSpeedAtTime(Time);
    // Speed 0 leaves the controller's own speed alone; on such a track the animation's root motion
    // may move the actor instead, as Update shows.
    if (fSpeed <= 0.0f)
        return;
    if (auto* pxController =
            dynamic_cast<Kelto_AnimationController_Animation*>(m_pxAnimation->GetControllerAnimation(CurrentAnimation)))
        if (pxController->GetHierarchyAnim())
            pxController->SetSpeed(m_pxAnimation->GetSkin(0), fSpeed);
}

void Kelto_ClientCutscene_Actor_Hierarchy::Update(f32 fFrameTime)
{
    if (!GetCurrentTrack())
        return;
    Kelto_Cutscene_Actor::Update(fFrameTime);
    if (!DrivenByAttachment)
        UpdateOrientationFromTrack();
    if (m_pxAnimation && !IgnoreRootMotion)
    {
        Kelto_Vector_3 xDelta(0.0f, 0.0f, 0.0f);
        Kelto_Quat xRotation(0.0f, 0.0f, 0.0f, 1.0f);
        const Kelto_Cutscene_Track* pxTrack = GetCurrentTrack();
        // Root motion counts only while the track stands still. On a moving track both would push
        // the actor, and it would travel too far.
        if (FetchRootDelta(xDelta, xRotation) && pxTrack && pxTrack->GetSpeedAtTime(Time) == 0.0f)
        {
            // The delta is in the actor's space before the turn, so the position is moved first
            // and the orientation turned after it.
            Position += Orientation * xDelta;
            Kelto_Matrix_3x3 xTurn;
            xRotation.ToMatrix(xTurn);
            Orientation = Orientation * xTurn;
        }
    }
    if (m_pxAnimation)
    {
        for (Kelto_Cutscene_Attachment* pxAttachment : Attachments)
            if (pxAttachment)
                pxAttachment->PreUpdate();
        // The model is advanced now so that the attachments updated below see this frame's pose.
        // UpdateAnimation then finds a step of 0. Without attachments the whole step is left to
        // UpdateAnimation.
        if (!Attachments.empty())
            UpdateAnimationTime();
        // The camera offset goes into a local copy. Position itself stays relative to the camera,
        // or UpdateAnimation would add the offset a second time. Only the camera's place is added,
        // not its turn.
        Kelto_Vector_3 xPlace = Position;
        if (Cutscene && (Cutscene->Flags & Kelto_Cutscene::FLAG_CAMERA_RELATIVE))
        {
            Kelto_Vector_3 xCamera;
            Kelto_Matrix_3x3 xIgnored;
            f32 fIgnored = 0.0f;
            Kelto_Cutscene_Hooks::Get().GetCameraView(xCamera, xIgnored, fIgnored);
            xPlace += xCamera;
        }
        m_pxAnimation->SetPositionAndOrientation(xPlace, Orientation);
    }
    for (Kelto_Cutscene_Attachment* pxAttachment : Attachments)
        if (pxAttachment)
            pxAttachment->Update(fFrameTime);
}

void Kelto_ClientCutscene_Actor_Hierarchy::UpdateAnimationTime()
{
    if (!GetCurrentTrack() || !m_pxAnimation)
        return;
    const f32 fTimer = GetTimer();
    KELTO_ASSERT(fTimer >= m_fLastAnimTimer, "Cutscene->Timer>=m_fLastAnimTimer");
    if (fTimer == m_fLastAnimTimer)
        return;
    // Set before the advance, so that the step already runs at the track's speed.
    SetRateFromTrack();
    const f32 fStep = fTimer - m_fLastAnimTimer;
    AdvanceAnimation(fStep);
    PlayLastFrameSounds();
    // Left set for UpdateAnimation, which sees a step of 0 after this and could not tell a jump by
    // itself. Moving from 3.0 to 4.5 is a step of 1.5 and counts as one.
    if (fStep > JUMP_SECONDS)
        TimeJumped = true;
    m_fLastAnimTimer = fTimer;
}

void Kelto_ClientCutscene_Actor_Hierarchy::UpdateAnimation()
{
    if (DrivenByAttachment || !GetCurrentTrack() || !m_pxAnimation)
        return;
    const f32 fTimer = GetTimer();
    KELTO_ASSERT(fTimer >= m_fLastAnimTimer, "Cutscene->Timer>=m_fLastAnimTimer");
    // An equal timer means there is no step to take, for instance because Update has already
    // advanced the model through UpdateAnimationTime.
    if (fTimer != m_fLastAnimTimer)
        SetRateFromTrack();
    m_uRenderFlags = 0x1000000;
    if (HierarchyFlags & FLAG_NO_SHADOW)
        m_uRenderFlags |= 0x40000000;
    if (HierarchyFlags & FLAG_RENDER_20)
        m_uRenderFlags |= 0x20000000;
    if (HierarchyFlags & FLAG_HIDDEN)
        m_uRenderFlags |= 0x2000000;
    if (HierarchyFlags & FLAG_RENDER_4)
        m_uRenderFlags |= 0x4000000;
    Kelto_Vector_3 xPlace = Position;
    if (Cutscene && (Cutscene->Flags & Kelto_Cutscene::FLAG_CAMERA_RELATIVE))
    {
        Kelto_Vector_3 xCamera;
        Kelto_Matrix_3x3 xIgnored;
        f32 fIgnored = 0.0f;
        Kelto_Cutscene_Hooks::Get().GetCameraView(xCamera, xIgnored, fIgnored);
        xPlace += xCamera;
    }
    const f32 fStep = fTimer - m_fLastAnimTimer;
    if (fStep > JUMP_SECONDS)
        TimeJumped = true;
    m_pxAnimation->SetPositionAndOrientation(xPlace, Orientation);
    AdvanceAnimation(fStep);
    // The render flags wait for the model's render pass (0x2000000 leaves the hierarchy undrawn);
    // this server draws nothing.
    if (!TimeJumped)
        PlayLastFrameSounds();
    // The jump is used up: it silences this one call, whether it was noticed here or in
    // UpdateAnimationTime.
    TimeJumped = false;
    m_fLastAnimTimer = fTimer;
    for (Kelto_Cutscene_Attachment* pxAttachment : Attachments)
        if (pxAttachment)
            pxAttachment->UpdateAnimation();
}

void Kelto_ClientCutscene_Actor_Hierarchy::RequestTextures()
{
    if (DrivenByAttachment || !GetCurrentTrack() || !m_pxAnimation)
        return;
    Kelto_Texture_Streaming_System::RequestForEntity(m_pxAnimation);
    for (Kelto_Cutscene_Attachment* pxAttachment : Attachments)
        if (pxAttachment)
            pxAttachment->RequestTextures();
}

void Kelto_ClientCutscene_Actor_Hierarchy::Render()
{
    // Returning here skips the attachments too, so they are not rendered for a hidden or
    // shadowless actor.
    if (DrivenByAttachment || !m_pxAnimation || (HierarchyFlags & (FLAG_NO_SHADOW | FLAG_HIDDEN)))
        return;
    // Shadows are registered with the shadow system, a platform hook that draws nothing on this
    // server.
    for (Kelto_Cutscene_Attachment* pxAttachment : Attachments)
        if (pxAttachment)
            pxAttachment->Render();
}

void Kelto_ClientCutscene_Actor_Hierarchy::GetPosition(Kelto_Vector_3& rxOut)
{
    rxOut = Position;
    if (!m_pxAnimation || !m_pxAnimation->GetPose())
        return;
    Kelto_Vector_3 xBone;
    // Bone 0 is read in model space and turned into the world: Position (10, 0, 0), no rotation
    // and a bone at (0, 1, 0) give (10, 1, 0). A camera aimed at this actor thus follows the
    // moving body and not the actor's origin.
    if (m_pxAnimation->GetBoneTransform(0, &xBone, nullptr, false))
        rxOut = Position + Orientation * xBone;
}

bool Kelto_ClientCutscene_Actor_Hierarchy::GetBoundingBox(Kelto_Bounding_Box& rxBox)
{
    if (!m_pxAnimation)
        return Kelto_Cutscene_Actor::GetBoundingBox(rxBox);
    m_pxAnimation->GetBoundingBox(rxBox);
    return true;
}

void Kelto_ClientCutscene_Actor_Hierarchy::GetMouthPosition(Kelto_Vector_3& rxOut)
{
    rxOut = Position;
    if (!m_pxAnimation)
        return;
    // Falls back step by step: mouth marker, eyes marker, bone 0, then the actor's own position.
    // The last step writes Position again, whatever the failed lookups did to rxOut.
    if (m_pxAnimation->GetMarkerPointTransform(MOUTH_MARKER, &rxOut, nullptr, true))
        return;
    if (m_pxAnimation->GetMarkerPointTransform(EYES_MARKER, &rxOut, nullptr, true))
        return;
    if (!m_pxAnimation->GetBoneTransform(0, &rxOut, nullptr, true))
        rxOut = Position;
}

// Called by the base Update right after it creates the object. False makes that Update destroy the
// object and try again next frame, so a model that turns up late still gets its collisions.
bool Kelto_ClientCutscene_Actor_Hierarchy::SetUpCollisionProxy()
{
    KELTO_ASSERT(m_pxDynamicObject, "Was expecting the dynamic object to already exist by this point");
    Kelto_Hierarchy* pxSkin = m_pxAnimation ? m_pxAnimation->GetSkin(0) : nullptr;
    if (!m_pxDynamicObject || !pxSkin)
        return false;
    Kelto_CollisionObject* pxProxy = pxSkin->GetCollisionObject();
    if (!pxProxy)
    {
        // The fallback box is built once, belongs to the actor and is reused until Stop or the
        // destructor deletes it; a skin's own collision object is only borrowed.
        if (!CollisionProxyData)
            CollisionProxyData = KELTO_NEW Kelto_CollisionObject_Box(pxSkin->GetBoundingBox());
        pxProxy = CollisionProxyData;
    }
    m_pxDynamicObject->SetCollisionProxyData(pxProxy);
    return true;
}

// szOut must hold MAX_PATH_LENGTH characters and szFormat must take exactly two strings. On a path
// that does not fit, szOut is emptied, which callers use to see that no path was built.
bool Kelto_ClientCutscene_Actor_Hierarchy::FormatPath(char* szOut, const char* szFormat, const char* szFirst,
                                                      const char* szSecond)
{
    const int iLength = std::snprintf(szOut, MAX_PATH_LENGTH, szFormat, szFirst, szSecond);
    // snprintf returns the length the whole text needs without its terminator, so a result equal
    // to MAX_PATH_LENGTH is already cut short by one.
    if (iLength >= 0 && (u32)iLength < MAX_PATH_LENGTH)
        return true;
    KELTO_ASSERTF(false, "The path of cutscene actor '%s' for '%s' is longer than %u characters; it is not loaded.",
                  GetActorName(), szSecond, MAX_PATH_LENGTH - 1);
    szOut[0] = '\0';
    return false;
}

bool Kelto_ClientCutscene_Actor_Hierarchy::LoadSkinFile(const char* szSkinName, char* szLastPath)
{
    static const char* const s_aszFormats[] = {"Characters\\%s\\%s.klt", "Characters\\%s\\%s.skin"};
    // For a skin called guard this tries Characters\guard\guard.klt, then the .skin file beside
    // it, then guard.klt in the cutscene's folder. szLastPath holds the last path built even when
    // nothing loaded, so a path in it is no proof of success.
    for (const char* szFormat : s_aszFormats)
        if (FormatPath(szLastPath, szFormat, szSkinName, szSkinName) && LoadChunkFile(szLastPath))
            return true;
    if (Cutscene && !Cutscene->Folder.IsEmpty())
        return FormatPath(szLastPath, "%s\\%s.klt", Cutscene->Folder.GetString(), szSkinName) && LoadChunkFile(szLastPath);
    return false;
}

void Kelto_ClientCutscene_Actor_Hierarchy::LoadSkins()
{
    Kelto_Cutscene_Record* pxRecord = RecordOf(Cutscene);
    if (!pxRecord)
        return;
    for (s32 i = 0; i < NUM_SKINS; ++i)
    {
        s32 iIndex = SkinIDs[i];
        if (iIndex == -1)
            continue;
        if (iIndex < 0 || iIndex >= pxRecord->m_xSkinNames.GetCapacity())
        {
            KELTO_ASSERT(false, "invalid index, using first name found");
            iIndex = 0;
        }
        const char* szName = pxRecord->m_xSkinNames.GetName(iIndex);
        if (!szName || !szName[0] || Kelto_Animation_System::FindSkin(Kelto_GetHashID(szName)))
            continue;
        const char* szFile = pxRecord->m_xSkinFileNames.GetName(iIndex);
        if (szFile && szFile[0])
        {
            // A recorded file is the only one tried; the folder search is for skins without one.
            LoadChunkFile(szFile);
            continue;
        }
        char acPath[MAX_PATH_LENGTH] = {};
        LoadSkinFile(szName, acPath);
        // The lookup by name is the test, as a file can load without holding this skin. Recording
        // the path spares the next load the search.
        if (acPath[0] && Kelto_Animation_System::FindSkin(Kelto_GetHashID(szName)))
            pxRecord->m_xSkinFileNames.Set(iIndex, acPath);
    }
    if (AnimationID == -1)
        return;
    const char* szAnimation = pxRecord->m_xAnimationNames.GetName(AnimationID);
    const char* szFile = pxRecord->m_xAnimationFileNames.GetName(AnimationID);
    // A copy, because LoadAnimation may replace it with the path it found; the table is written
    // below only when the name has changed.
    Kelto_String xFile(szFile ? szFile : "");
    if (LoadAnimation(szAnimation, xFile) && !xFile.IsEmpty() && (!szFile || xFile != szFile))
        pxRecord->m_xAnimationFileNames.Set(AnimationID, xFile.GetString());
}

bool Kelto_ClientCutscene_Actor_Hierarchy::LoadAnimation(const char* szName, Kelto_String& rxFileName)
{
    if (!szName || !szName[0])
        return false;
    if (Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(szName)))
        return true;
    if (!rxFileName.IsEmpty() && LoadChunkFile(rxFileName.GetString()))
        return true;
    const char* szSkin = GetSkinName();
    if (!szSkin)
        return false;
    char acPath[MAX_PATH_LENGTH] = {};
    bool bLoaded = false;
    static const char* const s_aszFormats[] = {"Characters\\%s\\Anims\\%s.klt", "Characters\\%s\\Anims\\%s.anim"};
    for (const char* szFormat : s_aszFormats)
        if (!bLoaded && FormatPath(acPath, szFormat, szSkin, szName))
            bLoaded = LoadChunkFile(acPath);
    if (!bLoaded && Cutscene && !Cutscene->Folder.IsEmpty() &&
        FormatPath(acPath, "%s\\%s.klt", Cutscene->Folder.GetString(), szName))
        LoadChunkFile(acPath);
    // Decided by whether the animation can now be found, not by the load results alone. acPath
    // holds the path built last, which goes back through rxFileName for the caller to record.
    if (!acPath[0] || !Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(szName)))
        return false;
    rxFileName = acPath;
    return true;
}

// Callers must have checked m_pxAnimation. The animation's hash doubles as the controller ID, with
// NO_HASH_CONTROLLER_ID standing in for hash 0, which keeps it apart from the 0 returned on
// failure.
u32 Kelto_ClientCutscene_Actor_Hierarchy::AddController(u32 uAnimHash, u32 uFlags, u32 uPriority,
                                                        Kelto_AnimationBlend* pxBlend)
{
    Kelto_AnimationController* pxController = m_pxAnimation->CreateControllerAnimation(
        uAnimHash ? uAnimHash : NO_HASH_CONTROLLER_ID, uFlags, uPriority, uAnimHash, pxBlend, nullptr);
    return pxController ? pxController->GetID() : 0;
}

void Kelto_ClientCutscene_Actor_Hierarchy::SetStartOffset(u32 uID, f32 fOffset)
{
    if (auto* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(m_pxAnimation->GetControllerAnimation(uID)))
        pxController->SetDelay(fOffset);
}

bool Kelto_ClientCutscene_Actor_Hierarchy::SetPlaying(u32 uID)
{
    auto* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(m_pxAnimation->GetControllerAnimation(uID));
    return pxController && pxController->Play();
}

void Kelto_ClientCutscene_Actor_Hierarchy::SetPartialRange(u32 uID, f32 fFrom, f32 fTo, u32 uFlags, bool bKeepPrevious)
{
    auto* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(m_pxAnimation->GetControllerAnimation(uID));
    if (!pxController)
        return;
    const bool bBackwards = fFrom > fTo;
    // A backwards range is measured from the end: 0.75 to 0.25 starts at 0.25 and stops at 0.75 of
    // the reversed run. The caller has to add the matching backwards flag when it creates the
    // controller.
    pxController->SetParametricTime(bBackwards ? 1.0f - fFrom : fFrom, bKeepPrevious);
    if (!(uFlags & PLAY_TO_END))
        pxController->SetTargetTimer(bBackwards ? 1.0f - fTo : fTo);
}

namespace
{
Kelto_AnimationBlend_Tween* FullBodyBlend(f32 fBlendTime)
{
    Kelto_AnimationBlend_Tween* pxBlend = KELTO_NEW Kelto_AnimationBlend_Tween(fBlendTime, false);
    // A blend time of 0 has nothing to ramp, so the weight is set to full at once.
    if (fBlendTime == 0.0f)
        pxBlend->SetWeight(1.0f);
    return pxBlend;
}
} // namespace

u32 Kelto_ClientCutscene_Actor_Hierarchy::PlayAnimation(u32 uAnimHash, f32 fTime, u32 uFlags, f32 fBlendTime)
{
    if (!m_pxAnimation)
        return 0;
    KELTO_ASSERT(GetTimer() >= fTime, "Cutscene->Timer>=fTime");
    const u32 uID = AddController(uAnimHash, uFlags | FULL_BODY_FLAGS, FULL_BODY_PRIORITY, FullBodyBlend(fBlendTime));
    if (!uID)
        return 0;
    // Relative to the model's clock: with the last advance at 9.98 and a start at 10.0 the delay
    // is 0.02, so an advance to 10.03 leaves 0.03 seconds played. The start thus does not depend
    // on the frame rate.
    SetStartOffset(uID, fTime - m_fLastAnimTimer);
    SetPlaying(uID);
    CurrentAnimation = uID;
    // The face follows only when the actor has a face handler and the animation brings facial
    // data.
    if (m_pxFaceObject)
        if (const Kelto_HierarchyAnim* pxAnim = Kelto_Animation_System::FindHierarchyAnim(uAnimHash))
            if (pxAnim->HasFacialAnimation())
                PlayFacialAnimation(uAnimHash, fTime, false);
    return uID;
}

u32 Kelto_ClientCutscene_Actor_Hierarchy::PlayAnimationByIndex(s32 iIndex, f32 fStartTime, u32 uFlags, f32 fBlendTime,
                                                                f32 fTimeOffset)
{
    const char* szName = GetAnimationName(iIndex);
    if (!m_pxAnimation || !szName)
        return 0;
    // Body and face both start at this time. Only fStartTime is asserted to be reached, so a
    // positive offset can place the start in the future: 5 plus 1 waits until 6.
    const f32 fStart = fStartTime + fTimeOffset;
    KELTO_ASSERT(GetTimer() >= fStartTime, "Cutscene->Timer>=fTime");
    const u32 uHash = Kelto_GetHashID(szName);
    const u32 uID = AddController(uHash, uFlags | FULL_BODY_FLAGS, FULL_BODY_PRIORITY, FullBodyBlend(fBlendTime));
    if (!uID)
        return 0;
    SetStartOffset(uID, fStart - m_fLastAnimTimer);
    SetPlaying(uID);
    CurrentAnimation = uID;
    if (m_pxFaceObject)
        if (const Kelto_HierarchyAnim* pxAnim = Kelto_Animation_System::FindHierarchyAnim(uHash))
            if (pxAnim->HasFacialAnimation())
                PlayFacialAnimation(uHash, fStart, false);
    return uID;
}

u32 Kelto_ClientCutscene_Actor_Hierarchy::PlayPartialAnimation(s32 iIndex, f32 fStartTime, f32 fFrom, f32 fTo,
                                                                u32 uFlags, f32 fBlendTime, f32 fTimeOffset)
{
    const char* szName = GetAnimationName(iIndex);
    if (!m_pxAnimation || !szName)
        return 0;
    KELTO_ASSERT(GetTimer() >= fStartTime, "Cutscene->Timer>=fTime");
    const u32 uAll = uFlags | FULL_BODY_FLAGS | (fFrom > fTo ? BACKWARDS_FULL_BODY : 0u);
    const u32 uID = AddController(Kelto_GetHashID(szName), uAll, FULL_BODY_PRIORITY, FullBodyBlend(fBlendTime));
    if (!uID)
        return 0;
    SetPartialRange(uID, fFrom, fTo, uFlags, false);
    SetStartOffset(uID, fTimeOffset + fStartTime - m_fLastAnimTimer);
    // The current animation changes only if the controller really starts. The ID is returned
    // either way, so the caller can still stop it.
    if (SetPlaying(uID))
        CurrentAnimation = uID;
    return uID;
}

u32 Kelto_ClientCutscene_Actor_Hierarchy::PlayLayeredAnimation(s32 iIndex, f32 fStartTime, u32 uFlags, f32 fWeight,
                                                                f32 fFadeIn, f32 fFadeOut, bool bFlag, f32 fTimeOffset)
{
    const char* szName = GetAnimationName(iIndex);
    if (!m_pxAnimation || !szName)
        return 0;
    // Layers use priority 0 where full-body animations use FULL_BODY_PRIORITY, and they leave
    // CurrentAnimation alone, so the track's speed keeps acting on the body animation.
    const u32 uID = AddController(Kelto_GetHashID(szName), uFlags | (bFlag ? 0xEu : 0xCu), 0,
                                  KELTO_NEW Kelto_AnimationBlend_SecondaryTween(fWeight, fFadeIn, fFadeOut));
    auto* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(m_pxAnimation->GetControllerAnimation(uID));
    // Without animation data the layer could not play, so its controller is destroyed and 0
    // returned; the caller is not left with a useless ID.
    if (!pxController || !pxController->GetHierarchyAnim())
    {
        if (uID)
            m_pxAnimation->DestroyController(uID);
        return 0;
    }
    pxController->SetDelay(fStartTime + fTimeOffset - m_fLastAnimTimer);
    pxController->Play();
    return uID;
}

u32 Kelto_ClientCutscene_Actor_Hierarchy::PlayLayeredPartialAnimation(s32 iIndex, f32 fStartTime, f32 fFrom, f32 fTo,
                                                                       u32 uFlags, f32 fWeight, f32, f32, bool bFlag,
                                                                       f32 fTimeOffset)
{
    const char* szName = GetAnimationName(iIndex);
    if (!m_pxAnimation || !szName)
        return 0;
    KELTO_ASSERT(GetTimer() >= fStartTime, "Cutscene->Timer>=fTime");
    const u32 uAll = uFlags | (bFlag ? 0xEu : 0xCu) | (fFrom > fTo ? BACKWARDS_LAYERED : 0u);
    const u32 uID = AddController(Kelto_GetHashID(szName), uAll, 0, KELTO_NEW Kelto_AnimationBlend(fWeight));
    auto* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(m_pxAnimation->GetControllerAnimation(uID));
    if (!pxController || !pxController->GetHierarchyAnim())
    {
        if (uID)
            m_pxAnimation->DestroyController(uID);
        return 0;
    }
    SetPartialRange(uID, fFrom, fTo, uFlags, true);
    pxController->SetDelay(fStartTime + fTimeOffset - m_fLastAnimTimer);
    pxController->Play();
    return uID;
}

// Removes the controller at once, without a blend; FadeOutAnimation is the gradual way.
void Kelto_ClientCutscene_Actor_Hierarchy::StopAnimation(u32 uControllerID)
{
    KELTO_ASSERT(m_pxAnimation, "m_pxAnimation");
    if (m_pxAnimation)
        m_pxAnimation->DestroyController(uControllerID);
}

void Kelto_ClientCutscene_Actor_Hierarchy::FadeOutAnimation(u32 uControllerID)
{
    KELTO_ASSERT(m_pxAnimation, "m_pxAnimation");
    if (!m_pxAnimation)
        return;
    Kelto_AnimationController* pxController = m_pxAnimation->GetControllerAnimation(uControllerID);
    if (!pxController)
        return;
    // Acts only on a Kelto_AnimationBlend_Tween, which the full-body Play methods use. A layer
    // from PlayLayeredPartialAnimation has a plain blend and stays as it is.
    if (auto* pxTween = dynamic_cast<Kelto_AnimationBlend_Tween*>(pxController->GetTween()))
        pxTween->OnStateEntry(Kelto_AnimationBlend_Tween::STATE_TWEEN_OUT, pxController);
}

void Kelto_ClientCutscene_Actor_Hierarchy::SetTextureAnimation(s32 iFrame, f32 fValue, u32 uWhich)
{
    // The model's texture animation: bit 0 picks its sequence (a changed one restarts), bit 1 its speed.
    if (!m_pxAnimation)
        return;
    // A negative frame is skipped, since the cast to u32 would turn it into a huge number: -1
    // becomes 4294967295. With uWhich 3 both parts apply, with 0 neither.
    if ((uWhich & 1u) && iFrame >= 0)
        m_pxAnimation->SetTextureAnimSequence(static_cast<u32>(iFrame));
    if (uWhich & 2u)
        m_pxAnimation->SetTextureAnimSpeed(fValue);
}

void Kelto_ClientCutscene_Actor_Hierarchy::PlayFacialAnimation(u32 uAnimHash, f32 fTime, bool bFlag)
{
    // The handler is made by Reset, only with a face setup hash, and deleted by Stop, so a request
    // without one is reported and dropped.
    if (!m_pxFaceObject)
    {
        KELTO_ASSERTF(false, "Attempting to play facial animation on cutscene actor '%s'.\nThis actor doesn't have a face setup",
                      GetActorName());
        return;
    }
    m_pxFaceObject->SetEnabled(true);
    m_pxFaceObject->SetFaceAnimation(uAnimHash, fTime, bFlag);
}
