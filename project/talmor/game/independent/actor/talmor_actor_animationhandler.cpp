/*
 * Builds the controller groups on an actor's skinned animation and plays, stops and queries the
 * animations in them. Initialise creates the animation, hands it to the actor's skin instance and
 * adds the groups; later calls look groups and controllers up by the hashes kept here instead of
 * holding pointers, so one that has gone is simply not found. Shutdown stops what depends on the
 * animation before letting it go, and clears the pointer that the playing and query methods test
 * first. Requests about the states group are recorded as values with flags, separately from the
 * rebuilding itself.
 */
#include "project/talmor/game/independent/actor/talmor_actor_animationhandler.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_fidgetanimhandler.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/animation/talmor_animationblend_grouptween.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"

namespace
{
// Counts the handlers alive, so that the console variable they share is added with the first and
// removed with the last.
u32 s_uLiveAnimationHandlers = 0;
bool s_bRenderPlayerDebugInfo = false;
const Kelto_UnicodeChar* const wszRENDER_PLAYER_DEBUG_INFO = u"Talmor.States.RenderPlayerDebugInfo";

const u32 uROOT_GROUP_FLAGS = 0x10001;
const u32 uSTATES_GROUP_FLAGS = 0x3;
// The same bits as for the first states group, with 0x4 added.
const u32 uRECREATED_STATES_GROUP_FLAGS = 0x7;
const u32 uROOT_WEAPON_GROUP_FLAGS = 0x50001;
const u32 uSTATES_PRIORITY = 0x30000;
const u32 uFIRING_PRIORITY = 0x14000;
const u32 uWEAPON_PRIORITY = 0x3000;
const u32 uPLACEHOLDER_FLAGS = 0x5;
const u32 uPLACEHOLDER_PRIORITY = 0x10000;
const f32 fACTION_FADE_OUT_TIME = 0.2f;
const f32 fSECOND_ITEM_MIN_TIME_LEFT = 0.1f;

// Gives null both for a null controller and for one of another kind, so callers need a single test
// after a lookup.
Kelto_AnimationController_Animation* AsAnimation(Kelto_AnimationController* pxController)
{
    return dynamic_cast<Kelto_AnimationController_Animation*>(pxController);
}
} // namespace

// A null actor is accepted here and gives the unregistered GUID; Initialise is what refuses it.
// The hashes start at zero, which the queries read as nothing playing.
Talmor_Actor_AnimationHandler::Talmor_Actor_AnimationHandler(Talmor_ClientEntity_Actor* pxActor)
    : m_pxAnimation(nullptr), m_pxBodyRig(nullptr), m_pxFidgetAnimHandler(nullptr),
      m_uEntityGuid(pxActor ? pxActor->GetGuid() : KELTO_GUID_UNREGISTERED), m_pxActor(pxActor), m_uBodySkinHash(0),
      m_uRootStatesGroupHash(0), m_uStatesGroupHash(0), m_uRootFiringGroupHash(0), m_uRootWeaponGroupHash(0),
      m_auDerivedWords{0, 0, 0}, m_auFlinchGroupHashes{0, 0, 0}, m_uTweenGroupHash(0), m_uFirstItemAnimationHash(0),
      m_uSecondItemAnimationHash(0), m_uActionAnimationHash(0), m_uDerivedWord(0), m_fActionResumeTime(1.0f),
      m_uHandlerFlags(0), m_bAnimationHandedOver(false)
{
    // The counter is raised whether or not the variable exists. The name is checked because the
    // variable may already be registered, and it is bound to a static, which outlives any one
    // handler.
    if (s_uLiveAnimationHandlers++ == 0 && !Kelto_CommandConsole::VarExists(wszRENDER_PLAYER_DEBUG_INFO))
        Kelto_CommandConsole::AddVar_Bool(wszRENDER_PLAYER_DEBUG_INFO, &s_bRenderPlayerDebugInfo);
}

Talmor_Actor_AnimationHandler::~Talmor_Actor_AnimationHandler()
{
    // The test for zero keeps the unsigned counter from wrapping.
    if (s_uLiveAnimationHandlers > 0 && --s_uLiveAnimationHandlers == 0)
        Kelto_CommandConsole::RemoveVar(wszRENDER_PLAYER_DEBUG_INFO, false);
    // A handler destroyed without its Shutdown still owns its fidget handler.
    delete m_pxFidgetAnimHandler;
    m_pxFidgetAnimHandler = nullptr;
}

u32 Talmor_Actor_AnimationHandler::GetNumLiveHandlers() { return s_uLiveAnimationHandlers; }
bool Talmor_Actor_AnimationHandler::IsRenderPlayerDebugInfoOn() { return s_bRenderPlayerDebugInfo; }

bool Talmor_Actor_AnimationHandler::Command_SetDebugGuidToLocalPlayerGuid(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"Talmor.Animation.SetDebugGuidToLocalPlayerGuid: Set guid to local player guid");
        return true;
    }
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    // Without a local player the debug GUID becomes the unregistered one instead of keeping its
    // previous value.
    Kelto_Animation_System::SetDebugInfoGuid(pxPlayer ? pxPlayer->GetActorGuid() : KELTO_GUID_UNREGISTERED);
    return true;
}

// Sets up in a fixed order: animation, hand-over to the skin instance, three root groups, then the
// states group inside its root and a placeholder in the weapon group. A missing blueprint or
// animation stops it before any group is made, while a group that fails is asserted and the others
// still go ahead.
void Talmor_Actor_AnimationHandler::Initialise()
{
    if (!m_pxActor || !m_pxActor->GetBlueprint())
    {
        KELTO_ASSERTF(false, "Cannot find the blueprint for actor %d - initialisation failed.", (int)m_uEntityGuid);
        return;
    }
    CreateSkinnedAnimation();
    if (!m_pxAnimation)
    {
        KELTO_ASSERTF(false,
                      "No animation created for actor with guid %d. Initialisation failed, are any skins set in its "
                      "blueprint?",
                      (int)m_uEntityGuid);
        return;
    }
    m_pxAnimation->SetEntityGuid(m_uEntityGuid);
    // The ghosts take this animation through the actor, so no copy is kept for them.
    // The actor's skin instance owns the animation from here on.
    m_pxActor->GetSkinInstance().SetAnimation(m_pxAnimation);
    // Remembered for Shutdown, which must delete the animation itself only if this point was not
    // reached.
    m_bAnimationHandedOver = true;

    Kelto_AnimationBlend* pxStatesBlend = KELTO_NEW Kelto_AnimationBlend(1.0f);
    Kelto_AnimationBlend* pxFiringBlend = KELTO_NEW Talmor_AnimationBlend_GroupTween(0.0f, false, true, false, true);
    Kelto_AnimationBlend* pxWeaponBlend = KELTO_NEW Kelto_AnimationBlend(1.0f);
    // A hash already set here means that Initialise ran twice without a Shutdown between.
    KELTO_ASSERT(m_uRootStatesGroupHash == KELTO_HASH_ID_UNSET, "Already got a state root group?  Shouldn't have one.");
    KELTO_ASSERT(m_uRootFiringGroupHash == KELTO_HASH_ID_UNSET, "Already got a firing root group?  Shouldn't have one.");
    KELTO_ASSERT(m_uRootWeaponGroupHash == KELTO_HASH_ID_UNSET, "Already got a weapon root group?  Shouldn't have one.");
    // The animation's controller data takes each blend, also when it refuses the group.
    Kelto_AnimationController_Group* pxRootStatesGroup =
        m_pxAnimation->CreateControllerGroup(uROOT_STATES_GROUP_HASH, uROOT_GROUP_FLAGS, uSTATES_PRIORITY,
                                             pxStatesBlend, nullptr);
    Kelto_AnimationController_Group* pxRootFiringGroup =
        m_pxAnimation->CreateControllerGroup(uROOT_FIRING_GROUP_HASH, uROOT_GROUP_FLAGS, uFIRING_PRIORITY,
                                             pxFiringBlend, nullptr);
    Kelto_AnimationController_Group* pxRootWeaponGroup =
        m_pxAnimation->CreateControllerGroup(uROOT_WEAPON_GROUP_HASH, uROOT_WEAPON_GROUP_FLAGS, uWEAPON_PRIORITY,
                                             pxWeaponBlend, nullptr);

    KELTO_ASSERT(pxRootStatesGroup, "Did not create root states animation group");
    if (pxRootStatesGroup)
    {
        // The hash is read back from the group and not taken from the constant, so later lookups
        // use whatever the group really got.
        m_uRootStatesGroupHash = pxRootStatesGroup->GetHashID();
        pxRootStatesGroup->SetName("RootStatesGroup");
        KELTO_ASSERT(m_uStatesGroupHash == KELTO_HASH_ID_UNSET, "Already got a state group?  Shouldn't have one.");
        // States live one level below their root, so RecreateStatesGroup can put a new group
        // beside the old one and blend between them under the same parent.
        Kelto_AnimationController_Group* pxStatesGroup = m_pxAnimation->CreateControllerGroup(
            uSTATES_GROUP_HASH, uSTATES_GROUP_FLAGS, uSTATES_PRIORITY, KELTO_NEW Kelto_AnimationBlend(1.0f),
            pxRootStatesGroup);
        KELTO_ASSERT(pxStatesGroup, "Did not create states animation group");
        if (pxStatesGroup)
        {
            m_uStatesGroupHash = pxStatesGroup->GetHashID();
            pxStatesGroup->SetName("StatesGroup");
        }
    }
    KELTO_ASSERT(pxRootFiringGroup, "Did not create root human firing animation group");
    if (pxRootFiringGroup)
    {
        m_uRootFiringGroupHash = pxRootFiringGroup->GetHashID();
        pxRootFiringGroup->SetName("FiringGroup");
    }
    KELTO_ASSERT(pxRootWeaponGroup, "Did not create root human weapons animation group");
    if (pxRootWeaponGroup)
    {
        m_uRootWeaponGroupHash = pxRootWeaponGroup->GetHashID();
        pxRootWeaponGroup->SetName("WeaponGroup");
        Kelto_AnimationBlend* pxPlaceholderBlend = KELTO_NEW Kelto_AnimationBlend(1.0f);
        // Set before the blend is handed over with the placeholder.
        pxPlaceholderBlend->SetAdditive(true);
        const u32 uPlaceholder = CreateAnimation(uPLACEHOLDER_FLAGS, uPLACEHOLDER_PRIORITY,
                                                 uWEAPON_PLACEHOLDER_ANIM_HASH, pxPlaceholderBlend, pxRootWeaponGroup,
                                                 0.0f);
        // The placeholder is finished as soon as it is made. The lookup goes through the hash
        // because CreateAnimation returns no pointer, and a failed creation just finds nothing to
        // finish.
        if (Kelto_AnimationController_Animation* pxController =
                AsAnimation(m_pxAnimation->GetControllerAnimation(uPlaceholder)))
            pxController->Finish();
    }
}

void Talmor_Actor_AnimationHandler::PlayFaceAnimation(u32 uAnimationHash)
{
    // The face handler is looked up by GUID on each call, so an actor without one, or a hash with
    // no face animation, is passed over quietly.
    Kelto_FacialAnimation_AnimationHandler* pxFace = Kelto_FacialAnimation_AnimationHandler::FindByGUID(m_uEntityGuid);
    if (pxFace && Kelto_FacialAnimation_System::FindFaceAnimation(uAnimationHash))
        pxFace->PlayFaceAnimation(uAnimationHash, false);
}

// Creates a controller, starts it at fStartTime and returns its hash, or 0 on failure. The blend
// is given away by calling this: the caller must not delete it afterwards, whatever the result.
u32 Talmor_Actor_AnimationHandler::CreateAnimation(u32 uFlags, u32 uPriority, u32 uAnimationHash,
                                                   Kelto_AnimationBlend* pxBlend, Kelto_AnimationController_Group* pxParent,
                                                   f32 fStartTime)
{
    if (!m_pxAnimation)
    {
        // With no animation to take the blend, it is deleted here.
        delete pxBlend;
        KELTO_ASSERTF(false, "Unable to create animation with hash ID 0x%08X", uAnimationHash);
        return 0;
    }
    Kelto_AnimationController_Animation* pxController = nullptr;
    // A known animation lends its own hash and name to the controller. An unknown one goes through
    // the automatic ID instead, and is destroyed further down if it has no hierarchy animation
    // behind it.
    if (const Kelto_HierarchyAnim* pxAnim = Kelto_Animation_System::FindHierarchyAnim(uAnimationHash))
    {
        pxController = AsAnimation(m_pxAnimation->CreateControllerAnimation(pxAnim->GetHashID(), uFlags, uPriority,
                                                                           uAnimationHash, pxBlend, pxParent));
        if (pxController)
            pxController->SetName(pxAnim->GetName().GetString());
    }
    else
        pxController = AsAnimation(m_pxAnimation->GetControllerData().CreateControllerAnimationAutoID(
            uFlags, uPriority, uAnimationHash, pxBlend, pxParent, *m_pxAnimation));
    // Comes before the controller is checked, so a hash that has a face animation but no body
    // animation still moves the face.
    PlayFaceAnimation(uAnimationHash);
    if (!pxController)
    {
        KELTO_ASSERTF(false, "Unable to create animation with hash ID 0x%08X", uAnimationHash);
        return 0;
    }
    // The time is set before Play, so that the controller starts from there and not from its
    // beginning.
    pxController->SetParametricTime(fStartTime, true);
    if (pxController->GetHierarchyAnim())
    {
        pxController->Play();
        return pxController->GetHashID();
    }
    // A controller with nothing to play is removed again, or it would stay in the group while the
    // caller holds 0 and cannot reach it.
    m_pxAnimation->DestroyController(pxController->GetHashID());
    return 0;
}

// Plays an action from its start with a tween in, or from the resume time at full weight, for an
// action that is to continue without a visible blend. The controller uses the animation's own hash
// as its ID, and that hash is kept for StopActionAnimation and the queries.
bool Talmor_Actor_AnimationHandler::PlayActionAnimation(u32 uAnimationHash, bool bFromResumeTime,
                                                        Kelto_AnimationController_Group* pxParent)
{
    // No animation asked for counts as success, and an action already playing is left alone.
    if (uAnimationHash == 0)
        return true;
    if (!m_pxAnimation)
        return false;
    Kelto_AnimationBlend* pxBlend = bFromResumeTime
                                        ? KELTO_NEW Kelto_AnimationBlend(1.0f)
                                        : static_cast<Kelto_AnimationBlend*>(
                                              KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fACTION_TWEEN_TIME, false));
    if (!pxBlend)
        return false;
    Kelto_AnimationController_Animation* pxController = AsAnimation(m_pxAnimation->CreateControllerAnimation(
        uAnimationHash, uACTION_FLAGS, uACTION_PRIORITY, uAnimationHash, pxBlend, pxParent));
    if (!pxController)
        return false;
    pxController->Play();
    f32 fResume = 0.0f;
    // The resume time is taken from the start of the event range in this animation. It is searched
    // for before the seek below, so a resumed action already uses its own value; an animation
    // without the event leaves the stored time as it was.
    if (pxController->FindEventRangeStart(uACTION_RESUME_EVENT_BIT, fResume))
        m_fActionResumeTime = fResume;
    if (bFromResumeTime)
        pxController->SetParametricTime(m_fActionResumeTime, true);
    // Stored before the last check, so an action without a hierarchy animation returns false but
    // can still be stopped.
    m_uActionAnimationHash = pxController->GetHashID();
    if (!pxController->GetHierarchyAnim())
        return false;
    PlayFaceAnimation(uAnimationHash);
    return true;
}

// Freezes the action where it is and fades it out over 0.2 seconds, instead of cutting it off.
void Talmor_Actor_AnimationHandler::StopActionAnimation()
{
    if (!m_pxAnimation || m_uActionAnimationHash == 0)
        return;
    Kelto_AnimationController_Animation* pxController =
        AsAnimation(m_pxAnimation->GetControllerAnimation(m_uActionAnimationHash));
    if (!pxController)
        return;
    const f32 fNow = pxController->GetParametricTimer();
    // End and target are both set to the current time, so the pose holds still while its weight
    // falls.
    pxController->SetEndTime(fNow);
    pxController->SetTargetTimer(fNow);
    Kelto_AnimationBlend_TweenOut* pxFadeOut = KELTO_NEW Kelto_AnimationBlend_TweenOut(fACTION_FADE_OUT_TIME);
    if (pxFadeOut)
    {
        // The fade begins at the weight the action has now. One stopped while tweening in at 0.4
        // fades from 0.4; without this the pose could jump.
        if (const Kelto_AnimationBlend* pxTween = pxController->GetTween())
            pxFadeOut->SetWeight(pxTween->GetWeight());
        pxController->ReplaceTween(pxFadeOut);
    }
    // Forgotten at once, so IsActionAnimationPlaying is false and the action time is 0 while the
    // fade still runs.
    m_uActionAnimationHash = 0;
}

// A controller that no longer exists and one that has finished both count as not playing, so a
// stale hash needs no clearing.
bool Talmor_Actor_AnimationHandler::IsControllerPlaying(u32 uHash) const
{
    if (!m_pxAnimation || uHash == 0)
        return false;
    const Kelto_AnimationController* pxController = m_pxAnimation->GetControllerAnimation(uHash);
    return pxController && !pxController->IsFinished();
}

bool Talmor_Actor_AnimationHandler::IsActionAnimationPlaying() const { return IsControllerPlaying(m_uActionAnimationHash); }

f32 Talmor_Actor_AnimationHandler::GetActionAnimationTime() const
{
    // Zero is also the time of an action that has just begun; IsActionAnimationPlaying tells the
    // two apart.
    if (!m_pxAnimation || m_uActionAnimationHash == 0)
        return 0.0f;
    const Kelto_AnimationController_Animation* pxController =
        AsAnimation(m_pxAnimation->GetControllerAnimation(m_uActionAnimationHash));
    return pxController ? pxController->GetParametricTimer() : 0.0f;
}

bool Talmor_Actor_AnimationHandler::IsFirstItemAnimationPlaying() const
{
    return IsControllerPlaying(m_uFirstItemAnimationHash);
}

bool Talmor_Actor_AnimationHandler::HasSecondItemAnimationTimeLeft() const
{
    if (!m_pxAnimation || m_uSecondItemAnimationHash == 0)
        return false;
    const Kelto_AnimationController* pxController = m_pxAnimation->GetControllerAnimation(m_uSecondItemAnimationHash);
    // Turns false shortly before the end: 0.25 seconds left is enough, 0.05 is not.
    return pxController && pxController->GetRemainingTime() > fSECOND_ITEM_MIN_TIME_LEFT;
}

bool Talmor_Actor_AnimationHandler::IsFlinching() const
{
    if (!m_pxAnimation)
        return false;
    // The existence of a flinch group is the test, whatever its controllers are doing. Unused
    // slots hold zero and are skipped.
    for (u32 uHash : m_auFlinchGroupHashes)
        if (uHash != 0 && m_pxAnimation->GetControllerGroup(uHash))
            return true;
    return false;
}

// Puts a fresh states group under the root with a tween of fTweenTime, so that new state
// animations blend over the old ones. Does nothing before Initialise or after Shutdown, when the
// root cannot be found.
void Talmor_Actor_AnimationHandler::RecreateStatesGroup(f32 fTweenTime, bool bSynchronise, bool bAnimated)
{
    Kelto_AnimationController_Group* pxRoot =
        m_pxAnimation ? m_pxAnimation->GetControllerGroup(m_uRootStatesGroupHash) : nullptr;
    if (!pxRoot)
        return;
    Kelto_AnimationBlend* pxBlend = nullptr;
    if (bAnimated)
        pxBlend = KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fTweenTime, bSynchronise);
    else
    {
        Kelto_AnimationBlend_Tween* pxTween = KELTO_NEW Kelto_AnimationBlend_Tween(fTweenTime, bSynchronise);
        pxTween->SetPlayNextOnTweenedIn(true);
        pxBlend = pxTween;
    }
    // The group takes the next free hash while the old states group tweens out under it.
    Kelto_AnimationController_Group* pxGroup = m_pxAnimation->CreateControllerGroup(
        uSTATES_GROUP_HASH, uRECREATED_STATES_GROUP_FLAGS, uSTATES_PRIORITY, pxBlend, pxRoot);
    KELTO_ASSERT(pxGroup, "Failed to recreate states animation group");
    if (pxGroup)
    {
        // The new hash replaces the old one, so animations looked up through m_uStatesGroupHash
        // from now on go into the new group. If creation fails, the old hash stays in use.
        m_uStatesGroupHash = pxGroup->GetHashID();
        pxGroup->SetName("StatesGroup");
    }
    m_uTweenGroupHash = 0;
}

// Takes things down so that each step still finds what it needs: the current move is stopped and
// the fidget handler deleted while the animation exists. Clearing the pointers and hashes lets it
// be called again.
void Talmor_Actor_AnimationHandler::Shutdown()
{
    if (m_pxActor)
    {
        if (Kelto_Movement_System* pxMovement = m_pxActor->GetMovementSystem())
            pxMovement->StopCurrentMove(true, true);
    }
    delete m_pxFidgetAnimHandler;
    m_pxFidgetAnimHandler = nullptr;
    // Unlinking needs the animation, so it goes before the animation does.
    if (m_pxActor && m_pxActor->GetParentGuid() != KELTO_GUID_UNREGISTERED)
        m_pxActor->UnlinkFromParent(Kelto_Timers::GetSyncedTime());
    // The member is cleared before the animation is destroyed, so a call back into this handler
    // during destruction finds no animation.
    Kelto_Animation* pxAnimation = m_pxAnimation;
    m_pxAnimation = nullptr;
    // The skin instance destroys the animation and every controller in it (unless it has let it go already).
    if (!m_bAnimationHandedOver)
        delete pxAnimation;
    else if (m_pxActor->GetSkinInstance().GetAnimation() == pxAnimation)
        m_pxActor->GetSkinInstance().SetAnimation(nullptr);
    m_bAnimationHandedOver = false;
    m_uRootStatesGroupHash = 0;
    m_uStatesGroupHash = 0;
    m_uRootFiringGroupHash = 0;
    m_uRootWeaponGroupHash = 0;
    for (u32& ruHash : m_auFlinchGroupHashes)
        ruHash = 0;
    m_uTweenGroupHash = 0;
}

void Talmor_Actor_AnimationHandler::Update()
{
    // A body without a rig skips the eyes, and the handler is marked as updated either way.
    if (m_pxBodyRig)
        m_pxBodyRig->UpdateEyes();
    UpdateFidget();
    m_uHandlerFlags |= HANDLER_FLAG_UPDATED;
}

void Talmor_Actor_AnimationHandler::UpdateFidget()
{
    if (m_pxFidgetAnimHandler)
        m_pxFidgetAnimHandler->Update();
}

void Talmor_Actor_AnimationHandler::RenderDebugInfo()
{
    if (!s_bRenderPlayerDebugInfo)
        return;
    // The local player's own text sits low in the middle of the screen; any other actor's just above
    // where the current camera sees it.
    Kelto_Vector_3 xScreen;
    // The local player's position is fixed by the screen size alone: 1920 by 1080 gives 960, 864.
    // Its depth of zero passes the test at the end.
    if (Talmor_Game_Core::IsLocalPlayerGuid(m_uEntityGuid))
        xScreen = Kelto_Vector_3(0.5f * static_cast<f32>(Kelto_GUIMenu_System::GetScreenWidth()),
                                 0.8f * static_cast<f32>(Kelto_GUIMenu_System::GetScreenHeight()), 0.0f);
    else
    {
        if (!m_pxActor)
            return;
        xScreen = m_pxActor->GetPosition();
        // Overwrites the world position with the screen position, whose z then tells whether the
        // point is in front of the camera.
        Kelto_Camera::ProjectToScreen(xScreen, true);
        xScreen.y -= 20.0f;
    }
    // Behind the camera there is nothing to write on.
    if (xScreen.z >= 0.0f)
        RenderDebugInfoAt(xScreen);
}

// Gives the transform of the eyes marker. False means that there was no actor, animation or
// marker, and the caller should not rely on the outputs.
bool Talmor_Actor_AnimationHandler::GetCameraMarkerTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(m_uEntityGuid);
    if (!pxActor || !m_pxAnimation)
    {
        KELTO_ASSERT(false, "Cannot find marker-point to use for camera.");
        return false;
    }
    // The animation is moved to the actor and updated before the marker is read, or the marker
    // could be that of an earlier place and pose.
    m_pxAnimation->SetPositionAndOrientation(pxActor->GetPosition(), pxActor->GetOrientation());
    m_pxAnimation->UpdateAndPlaySounds(-1.0f, true);
    if (m_pxAnimation->GetMarkerPointTransform(uEYES_MARKER_HASH, &rxPosition, &rxOrientation, true, -1))
        return true;
    KELTO_ASSERT(false, "Cannot find marker-point to use for camera.");
    return false;
}

// Each request setter stores its value together with a flag, since the value alone, such as a
// blend time of 0, cannot show whether it was asked for.
void Talmor_Actor_AnimationHandler::SetStatesBlendTimeRequest(f32 fTime)
{
    m_xStatesRequest.m_fBlendTime = fTime;
    m_xStatesRequest.m_uFlags |= StatesGroupRequest::FLAG_BLEND_TIME;
}

void Talmor_Actor_AnimationHandler::RequestStatesRebuild(bool bSynchronise)
{
    // The latest call decides: asking without synchronising withdraws it from an earlier request
    // that is still waiting.
    if (bSynchronise)
        m_xStatesRequest.m_uFlags |= StatesGroupRequest::FLAG_SYNCHRONISE;
    else
        m_xStatesRequest.m_uFlags &= ~static_cast<u32>(StatesGroupRequest::FLAG_SYNCHRONISE);
    m_xStatesRequest.m_uFlags |= StatesGroupRequest::FLAG_REBUILD;
}

void Talmor_Actor_AnimationHandler::SetStatesRequestValue(u32 uValue)
{
    m_xStatesRequest.m_uValue = uValue;
    m_xStatesRequest.m_uFlags |= StatesGroupRequest::FLAG_VALUE;
}

bool Talmor_Actor_AnimationHandler::HasStatesRequest() const
{
    // The synchronise flag is left out because it only says how to rebuild and is no request by
    // itself.
    return (m_xStatesRequest.m_uFlags &
            (StatesGroupRequest::FLAG_BLEND_TIME | StatesGroupRequest::FLAG_REBUILD | StatesGroupRequest::FLAG_VALUE)) !=
           0;
}

// True unless the actor is locked or its current move uses the states group. With no actor,
// movement system or current move there is nothing to hold the states back, so those cases give
// true as well.
bool Talmor_Actor_AnimationHandler::CanPlayStateAnimations() const
{
    if (m_pxActor && m_pxActor->IsAnimationLocked())
        return false;
    // A move playing in the states group holds them.
    const Talmor_Movement_System* pxSystem = m_pxActor ? m_pxActor->GetTalmorMovementSystem() : nullptr;
    const Talmor_Move_GameOperations* pxMove = pxSystem ? pxSystem->GetCurrentGameMove() : nullptr;
    return !(pxMove && pxMove->PlaysInStatesGroup());
}
