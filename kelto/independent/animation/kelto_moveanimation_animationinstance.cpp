/*
 * Implements a move's view of one animation instance, in which controllers, groups and animations
 * are named by 32-bit hashes and not by pointers. Controller calls resolve their hash afresh
 * through FindController and then forward to the controller or its blend, so no controller pointer
 * is held between calls. AddController and AddControllerGroup turn a blend description into a
 * blend object with MakeBlend and return the hash that later calls take. A hash that resolves to
 * nothing is no error: setters do nothing, and getters return zero or false, except that a missing
 * controller counts as finished. The remaining queries look an animation up by hash in the
 * animation system and need no controller.
 */
#include "kelto/independent/animation/kelto_moveanimation_animationinstance.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_exactcast.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_vector.h"

// Resolves a controller hash to an animation controller, or null. The methods below rely on that
// null to ignore controllers that have gone, so the result must be tested before use.
Kelto_AnimationController_Animation* Kelto_MoveAnimation_AnimationInstance::FindController(u32 uController) const
{
    // 0 is what AddController returns on failure, so a failed handle can be passed to the other
    // controller methods and is ignored there.
    if (uController == 0)
        return nullptr;
    return Kelto_ExactCast<Kelto_AnimationController_Animation>(m_rxAnimation.GetControllerAnimation(uController));
}

bool Kelto_MoveAnimation_AnimationInstance::HasControllerGroup(u32 uGroupHash)
{
    // Hash 0 gets no special treatment here, unlike in AddController, where it stands for "no
    // group".
    return m_rxAnimation.GetControllerGroup(uGroupHash) != nullptr;
}

// Builds a new blend object from its description on each call. No pointer is kept here, so the
// caller must hand the result on to a controller or group.
Kelto_AnimationBlend* Kelto_MoveAnimation_AnimationInstance::MakeBlend(const Kelto_MoveAnimation_Blend& xBlend)
{
    // A custom factory takes precedence over uType: whatever it returns is used as it is, and none
    // of the curve, flag or weight settings below are applied to it.
    if (xBlend.pfnMakeBlend)
        return xBlend.pfnMakeBlend(xBlend);
    const bool bSynchronise = xBlend.bSynchronise;
    // Stays null for the types that return from inside the switch. A new type that breaks out of
    // the switch must set it, since the shared setup below dereferences it without a test.
    Kelto_AnimationBlend_Tween* pxTween = nullptr;
    switch (xBlend.uType)
    {
        case Kelto_MoveAnimation_Blend::TYPE_TWEEN:
            pxTween = KELTO_NEW Kelto_AnimationBlend_Tween(xBlend.fTweenIn, xBlend.fTweenOut, bSynchronise);
            break;
        case Kelto_MoveAnimation_Blend::TYPE_ANIMATED_TWEEN:
            pxTween = KELTO_NEW Kelto_AnimationBlend_AnimatedTween(xBlend.fTweenIn, xBlend.fTweenOut, bSynchronise);
            break;
        // The secondary tween takes a weight factor first and is not given bSynchronise.
        case Kelto_MoveAnimation_Blend::TYPE_SECONDARY_TWEEN:
            pxTween = KELTO_NEW Kelto_AnimationBlend_SecondaryTween(xBlend.fWeightFactor, xBlend.fTweenIn,
                                                                    xBlend.fTweenOut);
            break;
        // A constant-style description: only fStartWeight is used, and durations, curves and flags
        // are ignored.
        case Kelto_MoveAnimation_Blend::TYPE_WEIGHT:
            return KELTO_NEW Kelto_AnimationBlend(xBlend.fStartWeight);
        // Every other uType value becomes a tween-out. It takes no tween-in time, in curve or
        // flags, and its start weight is set even when that is 0, whereas the tweens below take
        // theirs only when it is above 0.
        default:
        {
            Kelto_AnimationBlend_TweenOut* pxOut = KELTO_NEW Kelto_AnimationBlend_TweenOut(xBlend.fTweenOut);
            pxOut->SetOutCurve(xBlend.uOutCurve);
            pxOut->SetWeight(xBlend.fStartWeight);
            return pxOut;
        }
    }
    // Setup shared by the three tween types. With fStartWeight 0.4 the tween is moved to weight
    // 0.4 at the end; with 0 it keeps the weight its constructor gave it.
    pxTween->SetInCurve(xBlend.uInCurve);
    pxTween->SetOutCurve(xBlend.uOutCurve);
    pxTween->SetPlayNextOnTweenedIn((xBlend.uFlags & Kelto_MoveAnimation_Blend::uFLAG_PLAY_NEXT_ON_TWEENED_IN) != 0);
    // A tween that starts at full weight has nothing to tween in from.
    if (xBlend.fStartWeight > 0.0f)
        pxTween->SetWeight(xBlend.fStartWeight);
    return pxTween;
}

// Returns the hash generated for the new controller, or 0 when the group is unknown or creation
// fails. The caller must keep this hash, as it is the only handle it gets.
u32 Kelto_MoveAnimation_AnimationInstance::AddController(u32 uFlags, s32 iPriority, u32 uAnimHash,
                                                         const Kelto_MoveAnimation_Blend& xBlend, u32 uGroupHash)
{
    Kelto_AnimationController_Group* pxGroup = nullptr;
    // Group hash 0 asks for a controller outside any named group. A non-zero hash must name an
    // existing group; the call fails rather than fall back to no group, and does so before
    // MakeBlend allocates anything.
    if (uGroupHash != 0)
    {
        pxGroup = m_rxAnimation.GetControllerGroup(uGroupHash);
        if (!pxGroup)
            return 0;
    }
    Kelto_AnimationController* pxController = m_rxAnimation.GetControllerData().CreateControllerAnimationAutoID(
        uFlags, static_cast<u32>(iPriority), uAnimHash, MakeBlend(xBlend), pxGroup, m_rxAnimation);
    return pxController ? pxController->GetHashID() : 0;
}

bool Kelto_MoveAnimation_AnimationInstance::HasController(u32 uController)
{
    return FindController(uController) != nullptr;
}

// Stricter than HasController: a controller can exist and still have no animation to play, which
// gives false here.
bool Kelto_MoveAnimation_AnimationInstance::ControllerHasHierarchyAnim(u32 uController)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    return pxController && pxController->GetHierarchyAnim();
}

void Kelto_MoveAnimation_AnimationInstance::DestroyController(u32 uController)
{
    // The lookup limits destruction to what FindController resolves; a hash of some other kind of
    // controller is left alone.
    if (FindController(uController))
        m_rxAnimation.DestroyController(uController);
}

u32 Kelto_MoveAnimation_AnimationInstance::GetControllerFlags(u32 uController)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    return pxController ? pxController->GetFlags() : 0;
}

void Kelto_MoveAnimation_AnimationInstance::SetControllerFlags(u32 uController, u32 uFlags)
{
    if (Kelto_AnimationController_Animation* pxController = FindController(uController))
        pxController->SetFlags(uFlags);
}

bool Kelto_MoveAnimation_AnimationInstance::IsControllerFinished(u32 uController)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    // A missing controller reports finished, so code waiting for the end of a controller that was
    // destroyed does not wait forever.
    return !pxController || pxController->IsFinished();
}

void Kelto_MoveAnimation_AnimationInstance::SetControllerFinished(u32 uController)
{
    if (Kelto_AnimationController_Animation* pxController = FindController(uController))
        pxController->Finish();
}

void Kelto_MoveAnimation_AnimationInstance::SetControllerDuration(u32 uController, f32 fSeconds)
{
    if (Kelto_AnimationController_Animation* pxController = FindController(uController))
        pxController->SetDuration(fSeconds);
}

void Kelto_MoveAnimation_AnimationInstance::SetControllerRange(u32 uController, f32 fStart, f32 fEnd)
{
    // Example: going from 0..0.3 to 0.5..0.8, the new start 0.5 lies past the old end 0.3, so the
    // end moves to 0.8 first. Going from 0.5..0.8 to 0.1..0.3, the start moves to 0.1 first, and
    // the end can then drop to 0.3.
    Kelto_AnimationController_Animation* pxController = FindController(uController);
    if (!pxController)
        return;
    // Each end is checked against the other: the one that keeps the range whole goes first.
    if (fStart <= pxController->GetEndTime())
    {
        pxController->SetStartTime(fStart);
        pxController->SetEndTime(fEnd);
    }
    else
    {
        pxController->SetEndTime(fEnd);
        pxController->SetStartTime(fStart);
    }
}

void Kelto_MoveAnimation_AnimationInstance::PlayController(u32 uController)
{
    if (Kelto_AnimationController_Animation* pxController = FindController(uController))
        pxController->Play();
}

f32 Kelto_MoveAnimation_AnimationInstance::GetControllerParametricTime(u32 uController)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    return pxController ? pxController->GetParametricTimer() : 0.0f;
}

void Kelto_MoveAnimation_AnimationInstance::SetControllerParametricTime(u32 uController, f32 fTime)
{
    if (Kelto_AnimationController_Animation* pxController = FindController(uController))
        pxController->SetParametricTime(fTime, false);
}

// False when the controller is missing or has no blend; rfWeight then keeps the caller's value.
bool Kelto_MoveAnimation_AnimationInstance::GetControllerBlendWeight(u32 uController, f32& rfWeight)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    const Kelto_AnimationBlend* pxBlend = pxController ? pxController->GetTween() : nullptr;
    if (!pxBlend)
        return false;
    rfWeight = pxBlend->GetEffectiveWeight();
    return true;
}

// Swaps the controller's blend for a new tween-out that begins at fWeight and lasts fSeconds.
// RefreshControllerTween, by contrast, edits the existing blend in place.
void Kelto_MoveAnimation_AnimationInstance::StartControllerTweenOut(u32 uController, f32 fSeconds, f32 fWeight)
{
    Kelto_AnimationController_Animation* pxController = FindController(uController);
    // Tested before the allocation, so a controller without a blend is left as it is and no
    // tween-out is created for it.
    if (!pxController || !pxController->GetTween())
        return;
    Kelto_AnimationBlend_TweenOut* pxOut = KELTO_NEW Kelto_AnimationBlend_TweenOut(fSeconds);
    // The weight is set before the swap, so the controller never holds the new blend at its
    // default weight.
    pxOut->SetWeight(fWeight);
    pxOut->SetForce(true);
    pxController->ReplaceTween(pxOut);
}

void Kelto_MoveAnimation_AnimationInstance::RefreshControllerTween(u32 uController, f32 fTweenIn, f32 fTweenOut)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    Kelto_AnimationBlend* pxBlend = pxController ? pxController->GetTween() : nullptr;
    // The IsTween test guards the downcast: MakeBlend can also produce a plain weight blend, which
    // has no durations to set.
    if (pxBlend && pxBlend->IsTween())
        static_cast<Kelto_AnimationBlend_Tween*>(pxBlend)->SetDurations(fTweenIn, fTweenOut);
}

// Gives the hash of the controller this one is blending from, or 0 when there is no blend, no
// previous controller, or one that cannot be reached by hash.
u32 Kelto_MoveAnimation_AnimationInstance::GetBlendedFromController(u32 uController)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    const Kelto_AnimationBlend* pxBlend = pxController ? pxController->GetTween() : nullptr;
    // The hash is looked up again below and the result compared by address, so a hash that
    // resolves to a different object gives 0 instead of a misleading handle.
    const Kelto_AnimationController* pxFrom = pxBlend ? pxBlend->GetPreviousController() : nullptr;
    // Only animation controllers are reachable by hash through this interface.
    return pxFrom && FindController(pxFrom->GetHashID()) == pxFrom ? pxFrom->GetHashID() : 0;
}

u32 Kelto_MoveAnimation_AnimationInstance::GetControllerActiveTags(u32 uController)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    return pxController ? pxController->GetEventFlags() : 0;
}

f32 Kelto_MoveAnimation_AnimationInstance::GetControllerDuration(u32 uController)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    // 0 also stands for a missing controller; callers that must tell the two apart need
    // HasController.
    return pxController ? pxController->GetDuration() : 0.0f;
}

f32 Kelto_MoveAnimation_AnimationInstance::GetControllerRemainingTime(u32 uController)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    return pxController ? pxController->GetRemainingTime() : 0.0f;
}

void Kelto_MoveAnimation_AnimationInstance::SetControllerTargetTimer(u32 uController, f32 fTime)
{
    if (Kelto_AnimationController_Animation* pxController = FindController(uController))
        pxController->SetTargetTimer(fTime);
}

// False for a missing controller, no blend or a blend that is not a tween, with rfSeconds left
// untouched.
bool Kelto_MoveAnimation_AnimationInstance::GetControllerTweenOut(u32 uController, f32& rfSeconds)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    const Kelto_AnimationBlend* pxBlend = pxController ? pxController->GetTween() : nullptr;
    if (!pxBlend || !pxBlend->IsTween())
        return false;
    rfSeconds = static_cast<const Kelto_AnimationBlend_Tween*>(pxBlend)->GetTweenOutDuration();
    return true;
}

void Kelto_MoveAnimation_AnimationInstance::SetControllerBlendWeight(u32 uController, f32 fWeight)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    if (Kelto_AnimationBlend* pxBlend = pxController ? pxController->GetTween() : nullptr)
        pxBlend->SetWeight(fWeight);
}

u32 Kelto_MoveAnimation_AnimationInstance::GetControllerGroup(u32 uController)
{
    const Kelto_AnimationController_Animation* pxController = FindController(uController);
    return pxController ? pxController->GetParentHashID() : 0;
}

// Unlike AddController, the caller chooses the hash of the new group. Returns 0 when a non-zero
// parent hash is unknown or creation fails; parent hash 0 creates the group without a parent.
u32 Kelto_MoveAnimation_AnimationInstance::AddControllerGroup(u32 uGroupHash, u32 uFlags, s32 iPriority,
                                                               const Kelto_MoveAnimation_Blend& xBlend,
                                                               u32 uParentGroupHash, const char* szName)
{
    Kelto_AnimationController_Group* pxParent = nullptr;
    if (uParentGroupHash != 0)
    {
        pxParent = m_rxAnimation.GetControllerGroup(uParentGroupHash);
        if (!pxParent)
            return 0;
    }
    Kelto_AnimationController_Group* pxGroup = m_rxAnimation.CreateControllerGroup(
        uGroupHash, uFlags, static_cast<u32>(iPriority), MakeBlend(xBlend), pxParent);
    if (!pxGroup)
        return 0;
    // The name is optional, and null leaves the group's name unset here.
    if (szName)
        pxGroup->SetName(szName);
    return pxGroup->GetHashID();
}

void Kelto_MoveAnimation_AnimationInstance::RefreshGroupTween(u32 uGroupHash, f32 fTweenIn, f32 fTweenOut)
{
    // Group hash 0 means no group, so it is not looked up.
    const Kelto_AnimationController_Group* pxGroup = uGroupHash ? m_rxAnimation.GetControllerGroup(uGroupHash) : nullptr;
    Kelto_AnimationBlend* pxBlend = pxGroup ? pxGroup->GetTween() : nullptr;
    if (pxBlend && pxBlend->IsTween())
        static_cast<Kelto_AnimationBlend_Tween*>(pxBlend)->SetDurations(fTweenIn, fTweenOut);
}

bool Kelto_MoveAnimation_AnimationInstance::GetHierarchyAnimTagRange(u32 uAnimHash, u32 uTagBits, f32& rfStart,
                                                                     f32& rfEnd)
{
    const Kelto_HierarchyAnim* pxAnim = Kelto_Animation_System::FindHierarchyAnim(uAnimHash);
    // The range is gathered in locals so that the caller's values change only when both ends are
    // found, never just one of them.
    f32 fStart = 0.0f;
    f32 fEnd = 1.0f;
    if (!pxAnim || !pxAnim->FindEventRangeStart(uTagBits, fStart) || !pxAnim->FindEventRangeEnd(uTagBits, fEnd))
        return false;
    rfStart = fStart;
    rfEnd = fEnd;
    return true;
}

bool Kelto_MoveAnimation_AnimationInstance::HasHierarchyAnim(u32 uAnimHash)
{
    return Kelto_Animation_System::FindHierarchyAnim(uAnimHash) != nullptr;
}

f32 Kelto_MoveAnimation_AnimationInstance::GetHierarchyAnimLength(u32 uAnimHash)
{
    const Kelto_HierarchyAnim* pxAnim = Kelto_Animation_System::FindHierarchyAnim(uAnimHash);
    // 0 for an unknown animation, so test the result before dividing by it.
    return pxAnim ? pxAnim->GetLength() : 0.0f;
}

bool Kelto_MoveAnimation_AnimationInstance::HasSkin()
{
    // Skin 0 is also the one the root transform and velocity queries below pass to the animation.
    return m_rxAnimation.GetSkin(0) != nullptr;
}

// Root placement of an animation at a normalised time (0 = start, 1 = end), unmirrored. It needs
// no controller playing the animation. pxPosition may be null when only the orientation is wanted.
bool Kelto_MoveAnimation_AnimationInstance::GetRootTransform(u32 uAnimHash, f32 fTime, Kelto_AVector3* pxPosition,
                                                             Kelto_Quat& rxOrientation)
{
    const Kelto_HierarchyAnim* pxAnim = Kelto_Animation_System::FindHierarchyAnim(uAnimHash);
    if (!pxAnim)
        return false;
    // The animation writes a Kelto_Vector_3 while callers hold a Kelto_AVector3, so the position
    // passes through a local and is converted on success.
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    if (!pxAnim->GetRootTransform(m_rxAnimation.GetSkin(0), fTime, &xPosition, &rxOrientation, false))
        return false;
    if (pxPosition)
        *pxPosition = xPosition;
    return true;
}

bool Kelto_MoveAnimation_AnimationInstance::GetRootVelocity(u32 uAnimHash, f32 fTime, f32 fLength,
                                                            Kelto_AVector3& rxVelocity)
{
    const Kelto_HierarchyAnim* pxAnim = Kelto_Animation_System::FindHierarchyAnim(uAnimHash);
    Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
    // fLength goes in as the duration of the query, and the animation's own length is not looked
    // up here. The two false arguments turn off mirroring and reverse playback.
    if (!pxAnim || !pxAnim->GetRootVelocity(m_rxAnimation.GetSkin(0), fTime, fLength, &xVelocity, false, false))
        return false;
    rxVelocity = xVelocity;
    return true;
}

bool Kelto_MoveAnimation_AnimationInstance::GetRootAngularVelocity(u32 uAnimHash, f32 fTime, f32 fLength,
                                                                   Kelto_AVector3& rxAxis, f32& rfRate)
{
    const Kelto_HierarchyAnim* pxAnim = Kelto_Animation_System::FindHierarchyAnim(uAnimHash);
    Kelto_Vector_3 xAxis(0.0f, 0.0f, 0.0f);
    // Takes no skin, unlike the velocity query. rfRate is handed straight to the animation, while
    // rxAxis is written only on success.
    if (!pxAnim || !pxAnim->GetRootAngularVelocity(fTime, fLength, &xAxis, &rfRate, false, false))
        return false;
    rxAxis = xAxis;
    return true;
}

// Reads the skeleton's root bone, not the root-motion track that GetRootTransform uses. With 30
// bones and a root track, the motion is in track 30, after the bones, and this samples track 0.
bool Kelto_MoveAnimation_AnimationInstance::GetRootBoneOrientation(u32 uAnimHash, f32 fTime, Kelto_Quat& rxOrientation)
{
    // The size test makes sure track 0 exists. Null position and null cache suit a one-off query
    // that wants only a rotation and has no playback state to carry on from.
    const Kelto_HierarchyAnim* pxAnim = Kelto_Animation_System::FindHierarchyAnim(uAnimHash);
    // Track 0 is the skeleton's root bone.
    return pxAnim && pxAnim->GetBoneArraySize() > 0 && pxAnim->SampleBone(0, fTime, nullptr, &rxOrientation, nullptr);
}
