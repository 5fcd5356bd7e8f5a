/*
 * Passes the client actor's requests on to its animation handler, body rig, input handler and
 * move-tests handler. The handlers are set from outside as plain pointers that this class does not
 * delete, and each call tests its pointer first. With a handler absent, commands do nothing and
 * queries return a neutral value, so callers need no tests of their own.
 */
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"

#include <cmath>

#include "kelto/independent/core/maths/kelto_maths.h"
#include "project/talmor/game/independent/actor/talmor_actor_fidgetanimhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"

Talmor_Animation_BodyRig* Talmor_ClientActor_FrameServices::GetBodyRig() const
{
    // A rig set directly wins over the handler's. The handler's rig is asked for on each call and
    // not stored, because it lives only from the handler's initialisation to its shutdown.
    if (m_pxBodyRig)
        return m_pxBodyRig;
    return m_pxAnimationHandler ? m_pxAnimationHandler->GetBodyRig() : nullptr;
}

void Talmor_ClientActor_FrameServices::SetRigFacing(const Kelto_Vector_3& xForward)
{
    Talmor_Animation_BodyRig* pxRig = GetBodyRig();
    // The tests below are written as negations because a comparison with NaN is false, so NaN
    // takes the early return. Lengths from about 1e-6 to 1e6 pass; an infinite one fails the
    // second test.
    const f32 fLengthSquared = xForward.MagnitudeSquared();
    // A facing from a record that is no direction (zero, NaN) leaves the aim alone.
    if (!pxRig || !(fLengthSquared > 1e-12f) || !(fLengthSquared < 1e12f))
        return;
    // Scaled to unit length: (0, 0, 4) has the squared length 16, so it is multiplied by 0.25 and
    // gives (0, 0, 1).
    pxRig->SetAimDirectionNow(xForward * (1.0f / std::sqrt(fLengthSquared)));
}

void Talmor_ClientActor_FrameServices::TurnRig(f32 fAngle)
{
    if (Talmor_Animation_BodyRig* pxRig = GetBodyRig())
        pxRig->TurnByAngle(fAngle);
}

// Without a rig the output is left untouched, so the caller must fill it with a usable direction
// beforehand.
void Talmor_ClientActor_FrameServices::GetRigAimDirection(Kelto_Vector_3& rxDirection)
{
    if (Talmor_Animation_BodyRig* pxRig = GetBodyRig())
        pxRig->GetAimDirection(rxDirection);
}

// The blend time is accepted but not used: a caller passing 0.5 gets the rig's default blend, just
// as with -1.
void Talmor_ClientActor_FrameServices::SetRigAimDirection(const Kelto_Vector_3& xDirection, f32)
{
    // The rig stamps the direction with the current network time; it glides to it by itself.
    if (Talmor_Animation_BodyRig* pxRig = GetBodyRig())
        pxRig->SetAimDirection(xDirection, -1.0f);
}

// Unlike SetRigFacing this neither checks nor normalises the direction; that is left to the
// caller.
void Talmor_ClientActor_FrameServices::SetRigAimDirectionAtOnce(const Kelto_Vector_3& xDirection)
{
    if (Talmor_Animation_BodyRig* pxRig = GetBodyRig())
        pxRig->SetAimDirectionNow(xDirection);
}

// Two directions are never more than pi apart, so the value without a rig sets no limit on the
// twist.
f32 Talmor_ClientActor_FrameServices::GetRigMaxTwist()
{
    const Talmor_Animation_BodyRig* pxRig = GetBodyRig();
    return pxRig ? pxRig->GetMaxTwist() : Kelto_Maths::Pi;
}

bool Talmor_ClientActor_FrameServices::IsRigPlayingTurnAnimation()
{
    Talmor_Animation_BodyRig* pxRig = GetBodyRig();
    return pxRig && pxRig->IsTurning();
}

f32 Talmor_ClientActor_FrameServices::GetRigAimPitchRange()
{
    const Talmor_Animation_BodyRig* pxRig = GetBodyRig();
    return pxRig ? pxRig->GetPitchRange() : 0.0f;
}

// Without a rig the answer is 0.5, midway between up (0) and down (1).
f32 Talmor_ClientActor_FrameServices::GetRigAimBlend()
{
    const Talmor_Animation_BodyRig* pxRig = GetBodyRig();
    return pxRig ? pxRig->GetPitchFraction() : 0.5f;
}

void Talmor_ClientActor_FrameServices::LeaveRigTurretPose()
{
    if (Talmor_Animation_BodyRig* pxRig = GetBodyRig())
        pxRig->LeaveTurretPose();
}

bool Talmor_ClientActor_FrameServices::IsPlayingFlinch()
{
    return m_pxAnimationHandler && m_pxAnimationHandler->IsFlinching();
}

bool Talmor_ClientActor_FrameServices::HasFidgetHandler()
{
    return m_pxAnimationHandler && m_pxAnimationHandler->GetFidgetAnimHandler();
}

// The fidget handler can be missing even when the animation handler exists, so both are tested;
// the request is dropped if either is absent.
void Talmor_ClientActor_FrameServices::PlayBespokeAnim(u32 uAnimationHash)
{
    Talmor_Actor_FidgetAnimHandler* pxFidgets = m_pxAnimationHandler ? m_pxAnimationHandler->GetFidgetAnimHandler() : nullptr;
    if (pxFidgets)
        pxFidgets->PlayBespokeAnimation(uAnimationHash);
}

// Resets the heading alone. The rig's aim is not touched here; SetRigFacing deals with that.
void Talmor_ClientActor_FrameServices::ResetPoseState()
{
    if (m_pxAnimationHandler)
        m_pxAnimationHandler->ResetHeading();
}

// The handler stores the opposite sense, so the flag is inverted: enabling a control passes false
// for disabled.
void Talmor_ClientActor_FrameServices::SetControlEnabled(u32 uControl, bool bEnabled)
{
    if (m_pxInputHandler)
        m_pxInputHandler->SetControlDisabled(uControl, !bEnabled);
}

void Talmor_ClientActor_FrameServices::LockCamera(u32 uTargetGuid, f32 fCone)
{
    if (m_pxInputHandler)
        m_pxInputHandler->LockCamera(uTargetGuid, fCone);
}

void Talmor_ClientActor_FrameServices::LockZoom(u32 uTargetGuid, f32 fCone)
{
    if (m_pxInputHandler)
        m_pxInputHandler->LockZoom(uTargetGuid, fCone);
}

void Talmor_ClientActor_FrameServices::ClearLocks()
{
    if (m_pxInputHandler)
        m_pxInputHandler->Unlock();
}

// 0 is also the answer without a handler; HasInputHandler tells that apart from a control at rest.
f32 Talmor_ClientActor_FrameServices::GetControl(u32 uControl)
{
    return m_pxInputHandler ? m_pxInputHandler->GetControlValue(uControl) : 0.0f;
}

u32 Talmor_ClientActor_FrameServices::GetAimingMode()
{
    return m_pxInputHandler ? m_pxInputHandler->GetAimingType() : 0;
}

u32 Talmor_ClientActor_FrameServices::GetInputStateFlags()
{
    return m_pxInputHandler ? m_pxInputHandler->GetStatusBits() : 0;
}

void Talmor_ClientActor_FrameServices::ResetInput()
{
    if (m_pxInputHandler)
        m_pxInputHandler->Reset();
}

void Talmor_ClientActor_FrameServices::UpdateMoveTests()
{
    if (m_pxMoveTests)
        m_pxMoveTests->UpdateMoveTests();
}

bool Talmor_ClientActor_FrameServices::GetMoveTestsInputFlag()
{
    return m_pxMoveTests && m_pxMoveTests->IsObstacleToRestOn();
}

bool Talmor_ClientActor_FrameServices::IsMoveTestRequestPending()
{
    return m_pxMoveTests && m_pxMoveTests->IsMoveStarted();
}

void Talmor_ClientActor_FrameServices::ClearMoveTestRequest()
{
    if (m_pxMoveTests)
        m_pxMoveTests->ClearMoveStarted();
}

void Talmor_ClientActor_FrameServices::RunIdleMoveTests()
{
    if (m_pxMoveTests)
        m_pxMoveTests->TestLowObstacle();
}

void Talmor_ClientActor_FrameServices::PrepareIncapacitatedTransition()
{
    // Where the body goes down: the incapacitated move starts from what the test found.
    if (!m_pxMoveTests)
        return;
    // Refreshed first, so that the prone test does not work from what an earlier call left behind.
    // The test's outcome stays in the handler, as nothing is returned here.
    m_pxMoveTests->Refresh();
    m_pxMoveTests->TestProne(3);
}

bool Talmor_ClientActor_FrameServices::CanStandFromIncapacitation()
{
    // An actor without move tests, such as one that is not the local player's, must not be kept
    // down by a test that cannot run, so the answer is yes.
    if (!m_pxMoveTests)
        return true;
    m_pxMoveTests->Refresh();
    return m_pxMoveTests->TestStand(false);
}

// The test number is passed on unchecked, and nothing tells the caller when the request is dropped
// for lack of a handler.
void Talmor_ClientActor_FrameServices::RequestMoveTest(u32 uTest, const Kelto_Vector_3& xDirection, bool bCarryOut)
{
    if (m_pxMoveTests)
        m_pxMoveTests->RequestMoveTest(uTest, xDirection, bCarryOut);
}
