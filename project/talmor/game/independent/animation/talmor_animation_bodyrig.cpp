/*
 * Turns an actor's aim direction into animation: aim and look poses, turns on the spot, and
 * blinks. Update first decides about a turn, then maps the aim, as angles from the body's facing,
 * to fractions that set the time of the pose animations. Controllers and groups are held by hash
 * and looked up at each use, so every use has to allow for null. The turn controller ties the two
 * halves together, since the pose weight follows it. Blinking runs apart in UpdateEyes, but a turn
 * played on foot also starts a blink.
 */
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_exactcast.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_euleryaw.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugdraw_hooks.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/actor/talmor_actor_fidgetanimhandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"

namespace
{
// One set shared by every rig, as the console variables point straight into the static instance. A
// changed value counts from its next read.
struct BodyRigVariables
{
    bool bRenderDebugOutput = false;
    f32 fTurnIdleTime = 1.0f;
    f32 fTurnIdleTurretTime = 2.0f;
    unsigned uEyeControlGuid = 999;
    f32 fEyeBalance = 0.0f;
    f32 fEyeClose = 0.0f;
    f32 fEyeSquint = 0.0f;
    f32 fEyeNaturalFocus = 0.0f;
    bool bEnableTurnAnims = true;
    // Shares of the yaw range, not angles: with the constructor's range of 60 degrees the small
    // turn starts past 36 degrees and the large one past 54.
    f32 fStartTurn45Percentage = 0.6f;
    f32 fStartTurn90Percentage = 0.9f;
};
BodyRigVariables s_xRigVariables;

// The turret's shares of the same range; at 60 degrees they lie at 78, 57 and 24 degrees.
const f32 TURRET_TURN90_THRESHOLD = 1.3f;
const f32 TURRET_TURN45_THRESHOLD = 0.95f;
const f32 TURRET_TURN_ANIM_THRESHOLD = 0.4f;
// How far the aim may stray, as a share of the yaw range, before a move that keeps the facing gives way.
const f32 fAIM_TURN_THRESHOLD = 0.9f;
// 67.5 lies midway between 45 and 90, and 135 midway between 90 and 180, so TurnByAngle picks the
// nominal turn nearest to the asked angle.
const f32 EXPLICIT_TURN_45_BAND = 67.5f * Kelto_Maths::DegreesToRadians;
const f32 EXPLICIT_TURN_90_BAND = 135.0f * Kelto_Maths::DegreesToRadians;
const f32 FIDGET_SMOOTHING_DURATION = 0.5f;
const f32 JUMP_SMOOTHING_DURATION = 0.25f;

// NaN passes through, as both comparisons are false for it.
f32 RigClamp01(f32 f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

bool RigIsNaN(const Kelto_Vector_3& xVector)
{
    // NaN is the one value that differs from itself; infinities are not caught here.
    return !(xVector.x == xVector.x) || !(xVector.y == xVector.y) || !(xVector.z == xVector.z);
}

// The fraction a pose animation's time takes for an angle within +-range.
f32 RigFraction(f32 fAngle, f32 fRange)
{
    // A range of 0 would divide by zero, so the pose rests at its centre. Otherwise the sign is
    // mirrored: at a range of 60 degrees, +30 gives -30 / 120 + 0.5 = 0.25, -60 gives 1, and
    // angles beyond the range are clamped.
    if (fRange == 0.0f)
        return 0.5f;
    return RigClamp01(-fAngle / (2.0f * fRange) + 0.5f);
}

// memcpy allows any offset in the byte buffer and keeps the machine's own byte order.
void PutF32(u8* puc, u32 uOffset, f32 f) { std::memcpy(puc + uOffset, &f, 4); }
// Stores the low byte first: 0x11223344 becomes 44 33 22 11.
void PutU32(u8* puc, u32 uOffset, u32 u)
{
    puc[uOffset] = static_cast<u8>(u);
    puc[uOffset + 1] = static_cast<u8>(u >> 8);
    puc[uOffset + 2] = static_cast<u8>(u >> 16);
    puc[uOffset + 3] = static_cast<u8>(u >> 24);
}
} // namespace

// Rotates along the shorter arc between the two directions, so the result keeps the older one's
// length, where a linear mix would shrink on the way.
Kelto_Vector_3 Talmor_AimDirectionInterpolator::Interpolate(const Kelto_Vector_3& xOlder, const Kelto_Vector_3& xNewer,
                                                            f32 fOlderTime, f32 fNewerTime, f32 fNow)
{
    // The blend runs one sample interval behind: with samples at 1.0 and 1.2, time 1.2 still gives
    // the older direction, 1.3 the middle, and 1.4 or later the newer.
    f32 fT = (fNow - fNewerTime) / (fNewerTime - fOlderTime);
    fT = RigClamp01(fT);
    Kelto_Vector_3 xAxis = xOlder ^ xNewer;
    const f32 fSin = xAxis.Magnitude();
    const f32 fCos = xOlder.Dot(xNewer);
    // Parallel (or opposite, where no axis is defined) directions: the newer one.
    if (fSin < 1.0e-6f)
        return fCos > 0.0f || fT >= 0.5f ? xNewer : xOlder;
    xAxis /= fSin;
    // Sine and cosine together cover 0 to 180 degrees; an arc sine alone would fold angles over 90
    // back.
    const f32 fAngle = Kelto_Maths::ATan2(fSin, fCos) * fT;
    // Rodrigues' rotation of the older direction about the axis.
    const f32 s = std::sin(fAngle);
    const f32 c = std::cos(fAngle);
    return xOlder * c + (xAxis ^ xOlder) * s + xAxis * (xAxis.Dot(xOlder) * (1.0f - c));
}

Kelto_ReportLimiter& Talmor_Animation_BodyRig::GetReportLimiter()
{
    // Built on first use and shared by every rig and every message reported through it.
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}

// The actor's skin instance holds the animation its handler made (the handler hands it over before it makes
// the rig), whatever the physical object's own skin plays.
Talmor_Animation_BodyRig::Talmor_Animation_BodyRig(Talmor_ClientEntity_Actor* pxActor)
    : Talmor_Animation_BodyRig(pxActor, pxActor ? pxActor->GetSkinInstance().GetAnimation() : nullptr)
{
}

// The fractions start at 0.5, the centre of each pose, and the ranges at 90 degrees of pitch and
// 60 of yaw to either side. A 0 in a group, controller or animation member means none. Construct
// runs last because it relies on these values.
Talmor_Animation_BodyRig::Talmor_Animation_BodyRig(Talmor_ClientEntity_Actor* pxActor, Kelto_Animation* pxAnimation)
    : Kelto_Animation_BoneDataModifier(pxAnimation, MODIFIER_SLOT, MODIFIER_SLOT),
      m_pxActor(pxActor),
      m_pxAimInterpolator(nullptr),
      m_au45TurnAnims{0, 0},
      m_au90TurnAnims{0, 0},
      m_au180TurnAnims{0, 0},
      m_uTurnController(0),
      m_fTurnAmount(0.0f),
      m_fTurnRate(0.0f),
      m_fTurnWeight(0.0f),
      m_uAimRightLeftGroup(0),
      m_uAimRightLeftHighPriorityGroup(0),
      m_uAimDownUpGroup(0),
      m_uLookDownUpGroup(0),
      m_uAimDownUpController(0),
      m_uAimRightLeftController(0),
      m_uLookDownUpController(0),
      m_uAimDownUpAnimation(0),
      m_uAimRightLeftAnimation(0),
      m_uLookDownUpAnimation(0),
      m_xAimDirection(0.0f, 0.0f, 1.0f),
      m_fIdleTurnTimer(0.0f),
      m_fAimSmoothingTimer(0.0f),
      m_fPitchFraction(0.5f),
      m_fYawFraction(0.5f),
      m_fPitchRange(Kelto_Maths::HalfPi),
      m_fYawRange(Kelto_Maths::Pi / 3.0f),
      m_fEyeClose(0.0f),
      m_fEyeCloseBase(0.0f),
      m_fEyeSquint(0.0f),
      m_fEyeBalance(0.0f),
      m_fEyeNaturalFocus(0.0f),
      m_fBlinkDuration(BLINK_DURATION),
      m_fBlinkDelayMin(BLINK_DELAY_MIN),
      m_fBlinkDelayMax(BLINK_DELAY_MAX),
      m_fBlinkTimer(FIRST_BLINK_DELAY),
      m_uBlinkState(BLINK_OPEN),
      m_bMayTurn(false)
{
    Construct();
}

void Talmor_Animation_BodyRig::Construct()
{
    if (!m_pxActor)
        return;
    // The local player gets no interpolator and the pointer stays null, which the aim getters and
    // setters branch on. The sample time of -1 is only a start value, as SetAimDirectionNow resets
    // the interpolator at the end of this method.
    if (!Talmor_Game_Core::IsLocalPlayerGuid(m_pxActor->GetGuid()))
        m_pxAimInterpolator = KELTO_NEW Talmor_AimDirectionInterpolator(m_xAimDirection, -1.0f);

    Talmor_ClientActor_AnimationHandler* pxHandler = m_pxActor->GetAnimHandler();
    // Without an animation the group hashes stay 0, FindGroup answers null for them, and the pose
    // updates do nothing, while the aim direction still works.
    if (m_pxAnimation && pxHandler && pxHandler->HasAnimation())
    {
        struct GroupRow
        {
            // puStored points at the member that receives the group's hash, so a further group
            // needs a row here and a member of its own.
            u32 uHash;
            u32 uPriority;
            const char* szName;
            u32* puStored;
        };
        const GroupRow axGroups[] = {
            {AIM_RIGHT_TO_LEFT_GROUP, AIM_RIGHT_TO_LEFT_PRIORITY, "Aim Group Right To Left", &m_uAimRightLeftGroup},
            {AIM_DOWN_TO_UP_GROUP, AIM_DOWN_TO_UP_PRIORITY, "Aim Group Down To Up", &m_uAimDownUpGroup},
            {LOOK_DOWN_TO_UP_GROUP, LOOK_DOWN_TO_UP_PRIORITY, "Look Group Down To Up", &m_uLookDownUpGroup},
        };
        for (const GroupRow& xRow : axGroups)
        {
            // Each group starts at full weight; UpdatePose lowers it for as long as it has no
            // pose.
            Kelto_AnimationController_Group* pxGroup = m_pxAnimation->CreateControllerGroup(
                xRow.uHash, GROUP_FLAGS, xRow.uPriority, KELTO_NEW Kelto_AnimationBlend(1.0f), nullptr);
            if (pxGroup)
            {
                pxGroup->SetName(xRow.szName);
                *xRow.puStored = pxGroup->GetHashID();
            }
        }
    }
    // The third column of the actor's orientation is its forward axis.
    SetAimDirectionNow(m_pxActor->GetOrientation().GetColumn2());
}

Talmor_Animation_BodyRig::~Talmor_Animation_BodyRig()
{
    // Owned by the rig; null for the local player, which delete accepts.
    delete m_pxAimInterpolator;
    m_pxAimInterpolator = nullptr;
}

// Hands the console the addresses of the shared values with their limits. Both idle times start at
// the top of their ranges, so within those limits they can only be shortened.
void Talmor_Animation_BodyRig::RegisterConsoleVariables()
{
    BodyRigVariables& v = s_xRigVariables;
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.BodyRig.RenderDebugOutput", &v.bRenderDebugOutput);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.BodyRig.TurnIdleTime", &v.fTurnIdleTime, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.BodyRig.TurnIdleTurretTime", &v.fTurnIdleTurretTime, 0.0f, 2.0f);
    Kelto_CommandConsole::AddVar_UInt(u"Talmor.BodyRig.EyeControlGuid", &v.uEyeControlGuid, 0, 100000);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.BodyRig.EyeBalance", &v.fEyeBalance, -1.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.BodyRig.EyeClose", &v.fEyeClose, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.BodyRig.EyeSquint", &v.fEyeSquint, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.BodyRig.EyeNaturalFocus", &v.fEyeNaturalFocus, -Kelto_Maths::Pi,
                                       Kelto_Maths::Pi);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.BodyRig.EnableTurnAnims", &v.bEnableTurnAnims);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.BodyRig.StartTurn45Percentage", &v.fStartTurn45Percentage, 0.5f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.BodyRig.StartTurn90Percentage", &v.fStartTurn90Percentage, 0.5f, 1.0f);
}

// Index 0 is the negative side and 1 the positive, as UpdateTurning and TurnByAngle index by the
// sign of the angle. A hash of 0 means that there is no animation for that turn.
void Talmor_Animation_BodyRig::SetTurnAnimations(u32 u45Negative, u32 u45Positive, u32 u90Negative, u32 u90Positive,
                                                 u32 u180Negative, u32 u180Positive)
{
    m_au45TurnAnims[0] = u45Negative;
    m_au45TurnAnims[1] = u45Positive;
    m_au90TurnAnims[0] = u90Negative;
    m_au90TurnAnims[1] = u90Positive;
    m_au180TurnAnims[0] = u180Negative;
    m_au180TurnAnims[1] = u180Positive;
}

bool Talmor_Animation_BodyRig::IsPlayerControlled() const
{
    return (m_pxActor->GetActorFlags() & Talmor_ClientEntity_Actor::FLAG_PLAYER) != 0;
}

// Tests the AI flag. It picks the actors whose aim fractions UpdateAim limits in speed and whose
// smoothed aim GetAimDirection passes over while they follow the body.
bool Talmor_Animation_BodyRig::IsNetworkInterpolated() const
{
    return (m_pxActor->GetActorFlags() & Talmor_ClientEntity_Actor::FLAG_AI) != 0;
}

bool Talmor_Animation_BodyRig::IsOnTurret() const { return m_pxActor->IsOnTurret(); }

// While this holds, UpdateTurning ends a turn and TurnByAngle refuses one. No physics handler
// counts as no countdown.
bool Talmor_Animation_BodyRig::IsHoldCountdownRunning() const
{
    Talmor_ClientActor_PhysicsHandler* pxHandler = m_pxActor->GetPhysicsObjectHandler();
    return pxHandler && pxHandler->GetHoldCountdown() > 0.0f;
}

// No frame services reads as mode 0, the one mode in which UpdateTurning starts turns.
u32 Talmor_Animation_BodyRig::GetAimingType() const
{
    Talmor_ClientActor_FrameServices* pxServices = m_pxActor->GetFrameServices();
    return pxServices ? pxServices->GetAimingMode() : 0;
}

// A controller of another class also comes back as null through the exact cast, so callers test a
// single pointer.
Kelto_AnimationController_Animation* Talmor_Animation_BodyRig::FindAnimationController(u32 uHash) const
{
    if (!m_pxAnimation || uHash == 0)
        return nullptr;
    return Kelto_ExactCast<Kelto_AnimationController_Animation>(m_pxAnimation->GetControllerAnimation(uHash));
}

Kelto_AnimationController_Group* Talmor_Animation_BodyRig::FindGroup(u32 uHash) const
{
    if (!m_pxAnimation || uHash == 0)
        return nullptr;
    return m_pxAnimation->GetControllerGroup(uHash);
}

// m_xAimDirection is the latest direction set, which can run ahead of the smoothed one. An
// AI-flagged actor in follow-body mode gets that latest direction, as does a rig without an
// interpolator.
void Talmor_Animation_BodyRig::GetAimDirection(Kelto_Vector_3& rxDirection)
{
    if (m_pxAimInterpolator &&
        (!IsNetworkInterpolated() || m_pxActor->GetActiveAimDirectionMode() != AIMDIRMODE_FOLLOW_BODY))
    {
        rxDirection = m_pxAimInterpolator->GetValue();
        return;
    }
    rxDirection = m_xAimDirection;
}

// Adds a sample to blend towards, where SetAimDirectionNow resets the blend. A NaN direction is
// dropped and the former aim kept, as it would otherwise spread through the fractions into the
// pose times.
void Talmor_Animation_BodyRig::SetAimDirection(const Kelto_Vector_3& xDirection, f32 fTime)
{
    if (RigIsNaN(xDirection))
    {
        KELTO_LIMITED_ASSERTF(GetReportLimiter(), "Trying To Set AimDirection to NAN");
        return;
    }
    if (m_pxAimInterpolator)
        m_pxAimInterpolator->AddSample(xDirection, fTime);
    else
        KELTO_ASSERT(Kelto_Maths::Abs(1.0f - xDirection.MagnitudeSquared()) < 1e-5f,
                     "Direction is not normalized, it should be");
    // Kept beside the interpolator's sample because GetAimDirection and the turret's turn message
    // read it directly.
    m_xAimDirection = xDirection;
}

void Talmor_Animation_BodyRig::SetAimDirectionNow(const Kelto_Vector_3& xDirection)
{
    if (RigIsNaN(xDirection))
    {
        KELTO_LIMITED_ASSERTF(GetReportLimiter(), "Trying To Set AimDirection to NAN");
        return;
    }
    if (m_pxAimInterpolator)
        m_pxAimInterpolator->Reset(xDirection, Kelto_Timers::GetSyncedTime());
    m_xAimDirection = xDirection;
}

// Keeps the last answer, keyed on the five floats that Compute reads. If Compute comes to read
// another input, that input must join the key, or old angles are returned for new arguments.
void Talmor_BodyRig_LocalAim::Get(const Kelto_Matrix_3x3& xFacing, const Kelto_Vector_3& xAim, f32& rfPitch,
                                  f32& rfYaw)
{
    const f32 afAskedOf[5] = {xFacing.e13, xFacing.e33, xAim.x, xAim.y, xAim.z};
    // The bits are compared, not the values: 0 and -0 count as different, which at worst costs a
    // second computation, and a NaN matches itself.
    if (!m_bKnown || std::memcmp(afAskedOf, m_auAskedOf, sizeof(m_auAskedOf)) != 0)
    {
        Compute(xFacing, xAim, m_fPitch, m_fYaw);
        std::memcpy(m_auAskedOf, afAskedOf, sizeof(m_auAskedOf));
        m_bKnown = true;
    }
    rfPitch = m_fPitch;
    rfYaw = m_fYaw;
}

void Talmor_BodyRig_LocalAim::Compute(const Kelto_Matrix_3x3& xFacing, const Kelto_Vector_3& xAim, f32& rfPitch,
                                      f32& rfYaw)
{
    f32 fYaw = 0.0f;
    // A facing straight up or down has no heading; both elements are 0 and the yaw stays 0.
    if (xFacing.e13 != 0.0f || xFacing.e33 != 0.0f)
        fYaw = Kelto_Maths::ATan2(xFacing.e13, xFacing.e33);
    Kelto_Matrix_3x3 xBody;
    Kelto_Maths::YawMatrix(fYaw, xBody);
    // The transpose brings the world aim into the body's frame.
    const Kelto_Vector_3 v = xBody * xAim;
    // A direction a little off unit length must not make the pitch NaN.
    f32 fSinPitch = v.y;
    fSinPitch = fSinPitch < -1.0f ? -1.0f : (fSinPitch > 1.0f ? 1.0f : fSinPitch);
    rfPitch = Kelto_Maths::ASin(fSinPitch);
    rfYaw = Kelto_Maths::ATan2(v.x, v.z);
}

// UpdateAim passes the animation's orientation, the turn logic the actor's. Both share the one
// cached answer, so differing headings displace each other and cost a new computation, not a wrong
// angle.
void Talmor_Animation_BodyRig::GetLocalAim(const Kelto_Matrix_3x3& xFacing, f32& rfPitch, f32& rfYaw)
{
    Kelto_Vector_3 xAim;
    GetAimDirection(xAim);
    m_xLocalAim.Get(xFacing, xAim, rfPitch, rfYaw);
}

// Turning comes first because UpdateAim asks IsTurning for the pose weight and so sees a turn
// begun in the same update. A dead actor starts no turns but keeps its aim poses moving.
void Talmor_Animation_BodyRig::Update(f32 fTime)
{
    if (!m_pxActor)
        return;
    if (m_pxActor->IsDead())
    {
        m_pxActor->GetSkinInstance().SetRenderValue(-1.0f);
        UpdateAim(fTime);
        return;
    }
    UpdateTurning(fTime);
    UpdateAim(fTime);
    // Whatever set the render value for this update is not carried into the next.
    m_pxActor->GetSkinInstance().SetRenderValue(-1.0f);
}

// Maps the aim to two fractions and reshapes them in order: a speed limit for AI-flagged actors,
// easing for player-controlled ones, then a pull to the centre in prone turns. The first two
// results are stored and are the old values of the next update; the pull touches only the yaw
// handed to the pose.
void Talmor_Animation_BodyRig::UpdateAim(f32 fTime)
{
    if (!m_pxAnimation)
        return;
    f32 fPitch = 0.0f;
    f32 fYaw = 0.0f;
    GetLocalAim(m_pxAnimation->GetOrientation(), fPitch, fYaw);

    const f32 fNewPitch = RigFraction(fPitch, m_fPitchRange);
    const f32 fNewYaw = RigFraction(fYaw, m_fYawRange);
    f32 fOldPitch = m_fPitchFraction;
    const f32 fOldYaw = m_fYawFraction;
    m_fPitchFraction = fNewPitch;
    m_fYawFraction = fNewYaw;

    if (IsNetworkInterpolated())
    {
        const f32 fStep = REMOTE_AIM_RATE * fTime;
        // Moves at most one step per update: with a step of 0.1, a change from 0.5 to 0.8 first
        // gives 0.6. Smaller gaps close at once.
        if (Kelto_Maths::Abs(m_fPitchFraction - fOldPitch) > fStep)
            m_fPitchFraction = fOldPitch + (m_fPitchFraction > fOldPitch ? fStep : -fStep);
        if (Kelto_Maths::Abs(m_fYawFraction - fOldYaw) > fStep)
            m_fYawFraction = fOldYaw + (m_fYawFraction > fOldYaw ? fStep : -fStep);
    }

    if (IsPlayerControlled())
    {
        f32 fElapsed = 0.0f;
        f32 fDuration = 0.0f;
        // While a fidget plays the aim eases back to the centre over the first half second of it.
        const Talmor_Vertebrate_AnimationHandler* pxHandler = m_pxActor->GetAnimationHandler();
        const Talmor_Actor_FidgetAnimHandler* pxFidgets = pxHandler ? pxHandler->GetFidgetAnimHandler() : nullptr;
        if (pxFidgets && pxFidgets->IsFidgeting())
        {
            m_fPitchFraction = 0.5f;
            m_fYawFraction = 0.5f;
            // The fidget's own timer is the elapsed time here, so the easing ends with the
            // fidget's first half second even if it was joined late.
            fElapsed = pxHandler->GetFidgetTimer();
            fDuration = FIDGET_SMOOTHING_DURATION;
        }
        else if (m_pxActor->IsIncapacitated())
        {
            // A timer other than 0 means that an easing is under way. It runs to its end unless
            // the current weapon idles and its item type is not 1, which ends it at once.
            if (m_fAimSmoothingTimer != 0.0f)
            {
                Talmor_Inventory_Item* pxWeapon = m_pxActor->GetCurrentWeapon();
                if (pxWeapon && pxWeapon->IsIdling(false) && pxWeapon->GetItemType() != 1)
                    m_fAimSmoothingTimer = 0.0f;
                else
                {
                    fElapsed = m_fAimSmoothingTimer;
                    fDuration = JUMP_SMOOTHING_DURATION;
                }
            }
            else if (Kelto_Maths::Abs(fOldYaw - fNewYaw) > 0.8f)
            {
                // Only a yaw jump of more than 0.8 of the whole fraction range, nearly from one
                // extreme to the other, starts an easing; smaller changes pass straight through.
                fDuration = JUMP_SMOOTHING_DURATION;
            }
            // Takes the pitch out of the easing, as the blend below then starts from the new
            // pitch.
            fOldPitch = fNewPitch;
        }
        if (fDuration > fElapsed)
        {
            const f32 fFrame = Kelto_Timers::GetGameFrameTime();
            m_fAimSmoothingTimer += fFrame;
            // The share grows as the time runs out: a frame of 0.05 s closes 0.2 of the gap with
            // 0.25 s left and 0.5 of it with 0.1 s left. Taking the larger of frame and remaining
            // time keeps the share from passing 1, so the last frame lands on the target.
            const f32 k = fFrame > fDuration - fElapsed ? fFrame : fDuration - fElapsed;
            const f32 fShare = k > 0.0f ? fFrame / k : 1.0f;
            m_fPitchFraction = fOldPitch + (m_fPitchFraction - fOldPitch) * fShare;
            m_fYawFraction = fOldYaw + (m_fYawFraction - fOldYaw) * fShare;
        }
        else
        {
            m_fAimSmoothingTimer = 0.0f;
        }
    }

    const f32 fWeightStep = fTime * TURN_WEIGHT_RATE;
    // Only a prone turn raises the weight, and only while more than 1 / TURN_WEIGHT_RATE seconds
    // of it remain. The weight needs that long to fall from 1 to 0, so the aim is back in full
    // when the turn ends.
    bool bRise = IsTurning() && m_pxActor->IsProne();
    if (bRise)
        if (const Kelto_AnimationController_Animation* pxTurn = FindAnimationController(m_uTurnController))
            bRise = pxTurn->GetRemainingTime() > 1.0f / TURN_WEIGHT_RATE;
    m_fTurnWeight = RigClamp01(m_fTurnWeight + (bRise ? fWeightStep : -fWeightStep));

    // Weight 0 passes the yaw on and weight 1 gives the centre: 0.9 at weight 0.5 becomes 0.7. The
    // stored fraction stays as it is, so the next update does not start from the pulled value.
    const f32 fOutputYaw = m_fYawFraction - (m_fYawFraction - 0.5f) * m_fTurnWeight;

    // During the mounting move the groups are given animation 0 and fade out, while the stored
    // poses stay set and can fade in again afterwards.
    const bool bMounting = m_pxActor->IsPlayingTurretMountMove();
    UpdatePose(m_uAimDownUpGroup, bMounting ? 0 : m_uAimDownUpAnimation, m_uAimDownUpController, m_fPitchFraction,
               fTime);
    const u32 uRightLeftGroup = m_uAimRightLeftHighPriorityGroup ? m_uAimRightLeftHighPriorityGroup : m_uAimRightLeftGroup;
    UpdatePose(uRightLeftGroup, bMounting ? 0 : m_uAimRightLeftAnimation, m_uAimRightLeftController, fOutputYaw, fTime);
    UpdatePose(m_uLookDownUpGroup, bMounting ? 0 : m_uLookDownUpAnimation, m_uLookDownUpController, m_fPitchFraction,
               fTime);
}

// The pose time and the group's weight are handled apart, so a pose goes on following the aim
// while its group fades.
void Talmor_Animation_BodyRig::UpdatePose(u32 uGroup, u32 uAnimation, u32 uController, f32 fFraction, f32 fTime)
{
    if (Kelto_AnimationController_Animation* pxController = FindAnimationController(uController))
        pxController->SetParametricTime(RigClamp01(fFraction), false);
    Kelto_AnimationController_Group* pxGroup = FindGroup(uGroup);
    Kelto_AnimationBlend* pxBlend = pxGroup ? pxGroup->GetTween() : nullptr;
    if (!pxBlend)
        return;
    const f32 fStep = POSE_BLEND_RATE * fTime;
    const f32 fWeight = pxBlend->GetWeight();
    pxBlend->SetWeight(uAnimation ? (fWeight + fStep > 1.0f ? 1.0f : fWeight + fStep)
                                  : (fWeight - fStep < 0.0f ? 0.0f : fWeight - fStep));
}

// Puts the right-to-left pose in the high-priority group for an incapacitated, player-controlled
// actor and in the normal group otherwise. One animation and controller record serves both groups,
// so each switch clears it; SetPose would otherwise take the pose for already set and leave the
// new group empty.
void Talmor_Animation_BodyRig::SetAimAnimations(u32 uAimDownUp, u32 uAimRightLeft, u32 uLookDownUp, f32 fTweenTime)
{
    if (!m_pxAnimation || !m_pxActor)
        return;
    // A stance change replaces the caller's blend time for all three poses.
    if (m_pxActor->IsPlayingStanceChangeMove())
        fTweenTime = 0.2f;

    if (m_pxActor->IsIncapacitated() && IsPlayerControlled())
    {
        if (!m_uAimRightLeftHighPriorityGroup)
        {
            Kelto_AnimationController_Group* pxGroup =
                m_pxAnimation->CreateControllerGroup(AIM_RIGHT_TO_LEFT_GROUP, GROUP_FLAGS, AIM_RIGHT_TO_LEFT_HIGH_PRIORITY,
                                                     KELTO_NEW Kelto_AnimationBlend(1.0f), nullptr);
            if (pxGroup)
            {
                pxGroup->SetName("Aim Group Right To Left");
                m_uAimRightLeftHighPriorityGroup = pxGroup->GetHashID();
                // The pose moves to the new group.
                m_uAimRightLeftAnimation = 0;
                m_uAimRightLeftController = 0;
            }
        }
        SetPose(m_uAimRightLeftHighPriorityGroup, uAimRightLeft, fTweenTime, m_uAimRightLeftAnimation,
                m_uAimRightLeftController, "Aim Right To Left");
        // The normal group is only cleared and stays for later use, while the high-priority one is
        // destroyed on the way back and made anew when next needed.
        if (Kelto_AnimationController_Group* pxNormal = FindGroup(m_uAimRightLeftGroup))
            if (pxNormal->GetFirstChild())
                pxNormal->ClearTweenStore();
    }
    else
    {
        if (m_uAimRightLeftHighPriorityGroup)
        {
            if (Kelto_AnimationController_Group* pxHigh = FindGroup(m_uAimRightLeftHighPriorityGroup))
            {
                pxHigh->ClearTweenStore();
                m_pxAnimation->DestroyController(m_uAimRightLeftHighPriorityGroup);
            }
            // Zeroed even if the group was no longer found, so that the next incapacitation
            // creates a new one.
            m_uAimRightLeftHighPriorityGroup = 0;
            m_uAimRightLeftAnimation = 0;
            m_uAimRightLeftController = 0;
        }
        SetPose(m_uAimRightLeftGroup, uAimRightLeft, fTweenTime, m_uAimRightLeftAnimation, m_uAimRightLeftController,
                "Aim Right To Left");
    }
    SetPose(m_uAimDownUpGroup, uAimDownUp, fTweenTime, m_uAimDownUpAnimation, m_uAimDownUpController,
            "Aim Down To Up");
    SetPose(m_uLookDownUpGroup, uLookDownUp, fTweenTime, m_uLookDownUpAnimation, m_uLookDownUpController,
            "Look Down To Up");
}

void Talmor_Animation_BodyRig::SetPose(u32 uGroup, u32 uAnimation, f32 fTweenTime, u32& ruCurrentAnimation,
                                       u32& ruCurrentController, const char* szName)
{
    // Asking again for the pose already set does nothing, so repeated calls stack no second
    // controller.
    if (uAnimation == ruCurrentAnimation)
        return;
    Kelto_AnimationController_Group* pxGroup = FindGroup(uGroup);
    // The records stay as they were, so a later call tries again.
    if (!pxGroup)
        return;
    if (uAnimation == 0)
    {
        // Only the records are cleared. The controller is not destroyed here; UpdatePose, now
        // given animation 0, fades its group out.
        ruCurrentAnimation = 0;
        ruCurrentController = 0;
        return;
    }
    const Kelto_AnimationBlend* pxGroupBlend = pxGroup->GetTween();
    // From no pose and a group at weight 0 there is nothing to blend from, so the pose is set at
    // once and the group's weight alone fades it in. A group that is still fading out keeps the
    // tween.
    if (ruCurrentAnimation == 0 && !(pxGroupBlend && pxGroupBlend->GetWeight() > 0.0f))
        fTweenTime = 0.0f;
    Kelto_AnimationBlend_Tween* pxBlend = KELTO_NEW Kelto_AnimationBlend_Tween(fTweenTime, 0.0f, false);
    if (pxBlend)
        pxBlend->SetAdditive(true);
    // The hash has to be unique because the former pose's controller can still be in the group
    // while the new one blends in.
    const u32 uHash = m_pxAnimation->GetControllerData().ChooseControllerAnimationHashID(POSE_CONTROLLER_HASH,
                                                                                          KAC_FLAG_MAKE_UNIQUE_HASH_ID);
    // The pose is enabled from the start: its time comes from the aim, not from playing.
    Kelto_AnimationController* pxController = pxBlend ? m_pxAnimation->CreateControllerAnimation(
                                                            uHash, POSE_CONTROLLER_FLAGS | KAC_FLAG_ENABLED, 0,
                                                            uAnimation, pxBlend, pxGroup)
                                                      : nullptr;
    Kelto_AnimationController_Animation* pxAnimation =
        Kelto_ExactCast<Kelto_AnimationController_Animation>(pxController);
    // Covers a failed blend, a failed controller and a controller of another class, which is
    // destroyed here. With both records at 0, a later call for the same animation tries again.
    if (!pxAnimation)
    {
        KELTO_ASSERTF(false, "Unable to create look anim with hash ID 0x%08x", uAnimation);
        if (pxController)
            m_pxAnimation->DestroyController(pxController->GetHashID());
        ruCurrentAnimation = 0;
        ruCurrentController = 0;
        return;
    }
    pxAnimation->SetName(szName);
    pxAnimation->Finish();
    ruCurrentAnimation = uAnimation;
    ruCurrentController = pxAnimation->GetHashID();
}

// A latch for actors that are neither player-controlled nor on a turret: once given, the
// permission stays until StartTurnAnimation takes it. For the others it is worked out anew from
// IsTurning.
void Talmor_Animation_BodyRig::UpdateTurnPermission()
{
    if (IsPlayerControlled())
    {
        m_bMayTurn = !IsTurning();
        return;
    }
    if (m_bMayTurn)
        return;
    if (IsOnTurret())
    {
        m_bMayTurn = !IsTurning();
        return;
    }
    // The rig's own turn carries bit 0x8000 in its flags: read alone, that bit would let the next frame start
    // another turn over it, frame after frame, until the group is full and none plays out. The turn under way
    // is let finish first.
    const Kelto_AnimationController_Animation* pxTurn = FindAnimationController(m_uTurnController);
    // Allowed with no turn controller, or with one that carries the bit and is finished; a
    // controller without the bit blocks for as long as it exists.
    m_bMayTurn = !(pxTurn && (!(pxTurn->GetFlags() & 0x8000u) || !pxTurn->IsFinished()));
}

// Starts a turn when the aim strays far enough from the actor's facing. Whatever forbids turning
// is settled first and also ends a running turn. The thresholds are then tested from the largest
// down, since an angle past the 90-degree mark is past the smaller ones too.
void Talmor_Animation_BodyRig::UpdateTurning(f32 fTime)
{
    UpdateTurnPermission();
    const bool bTurret = IsOnTurret();
    const f32 fIdleTime = bTurret ? s_xRigVariables.fTurnIdleTurretTime : s_xRigVariables.fTurnIdleTime;

    Talmor_Inventory_Item* pxItem = m_pxActor->GetCurrentItem();
    const bool bIdleClass4 = pxItem && pxItem->GetItemClass() == 4 && pxItem->IsIdling(true);
    const bool bPlayingMove = m_pxActor->IsPlayingMove();
    if (bIdleClass4 || bPlayingMove || IsHoldCountdownRunning() || m_pxActor->IsIncapacitated() ||
        m_pxActor->GetGroundType() == 0)
    {
        // Only a move restarts the idle time here; the other reasons leave what has gathered.
        if (bPlayingMove)
            m_fIdleTurnTimer = 0.0f;
        StopTurnAnimation();
    }
    else
    {
        f32 fPitch = 0.0f;
        f32 a = 0.0f;
        GetLocalAim(m_pxActor->GetOrientation(), fPitch, a);
        const f32 fAbs = Kelto_Maths::Abs(a);
        const u32 uSide = a < 0.0f ? 0 : 1;
        const u32 uMovementState = m_pxActor->GetMovementState(false);
        const bool bEmerging = uMovementState == TALMOR_MOVEMENTSTATE_EMERGE_1 ||
                               uMovementState == TALMOR_MOVEMENTSTATE_EMERGE_2 ||
                               uMovementState == TALMOR_MOVEMENTSTATE_EMERGE_3;
        // An update of no time neither gathers idle time nor starts a turn.
        if (fTime > 0.0f)
        {
            if (GetAimingType() != 0)
            {
                m_fIdleTurnTimer = 0.0f;
                StopTurnAnimation();
            }
            else if (!m_pxActor->IsFalling() && m_bMayTurn &&
                     (uMovementState == TALMOR_MOVEMENTSTATE_NONE || bEmerging))
            {
                m_fIdleTurnTimer += fTime;
                const f32 f90 = bTurret ? TURRET_TURN90_THRESHOLD : s_xRigVariables.fStartTurn90Percentage;
                const f32 f45 = bTurret ? TURRET_TURN45_THRESHOLD : s_xRigVariables.fStartTurn45Percentage;
                if (fAbs > m_fYawRange * f90)
                {
                    // The turn covers the yaw range, not a literal 90 degrees: on foot, at a range
                    // of 60, an aim 55 degrees to the positive side is past the mark of 54 and
                    // turns by +60.
                    m_fTurnAmount = a < 0.0f ? -m_fYawRange : m_fYawRange;
                    StartTurnAnimation(m_au90TurnAnims[uSide]);
                    m_fIdleTurnTimer = 0.0f;
                }
                else if (fAbs > m_fYawRange * f45)
                {
                    // Past the 45-degree threshold the idle time gathers until the turn may start.
                    if (m_fIdleTurnTimer > fIdleTime || bTurret || m_pxActor->IsProne())
                    {
                        // On a turret or prone, this point is reached without the idle wait. With
                        // no animation for the side nothing starts, yet the idle time begins
                        // again.
                        if (m_au45TurnAnims[uSide])
                        {
                            m_fTurnAmount = (a < 0.0f ? -0.5f : 0.5f) * m_fYawRange;
                            StartTurnAnimation(m_au45TurnAnims[uSide]);
                        }
                        m_fIdleTurnTimer = 0.0f;
                    }
                }
                else if (bTurret && fAbs > m_fYawRange * TURRET_TURN_ANIM_THRESHOLD)
                {
                    // At a range of 60 degrees this is the band from 24 to 57. It waits out the
                    // turret's idle time and then plays the turret's own turn animation.
                    if (m_fIdleTurnTimer > fIdleTime)
                    {
                        Talmor_ClientActor_Turret* pxTurret =
                            Talmor_ClientEntity_Actor::FindTurret(m_pxActor->GetMountedTurretGuid());
                        if (pxTurret)
                            StartTurnAnimation(pxTurret->GetTurnAnimation(a > 0.0f));
                        m_fIdleTurnTimer = 0.0f;
                    }
                }
                else
                {
                    // The aim is back inside the thresholds, so the wait begins again and only
                    // unbroken time past one of them counts.
                    m_fIdleTurnTimer = 0.0f;
                }
            }
        }
    }
    // Forgets a turn whose controller has gone.
    if (m_uTurnController && !FindAnimationController(m_uTurnController))
        m_uTurnController = 0;
}

// The old controller is forgotten before anything can fail, so a turn that does not start leaves
// no stale hash behind. On foot the caller must have set m_fTurnAmount already, because the turn
// rate is made from it.
void Talmor_Animation_BodyRig::StartTurnAnimation(u32 uAnimationHash)
{
    m_bMayTurn = false;
    m_uTurnController = 0;
    if (IsOnTurret())
    {
        // The turret turn is a move of the actor's own, started here and never sent.
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, TURN_MOVE_START_SIZE, m_pxActor->GetClassification());
        if (!pxMessage)
            return;
        u8* puc = static_cast<u8*>(pxMessage->GetData());
        // Cleared first because the fields below leave gaps, such as bytes 4 to 7 and 32 to 43.
        std::memset(puc, 0, TURN_MOVE_START_SIZE);
        PutU32(puc, 0, TURRET_TURN_MOVE_HASH);
        const Kelto_Vector_3& xPosition = m_pxActor->GetPosition();
        PutF32(puc, 8, xPosition.x);
        PutF32(puc, 12, xPosition.y);
        PutF32(puc, 16, xPosition.z);
        PutF32(puc, 20, m_xAimDirection.x);
        PutF32(puc, 24, m_xAimDirection.y);
        PutF32(puc, 28, m_xAimDirection.z);
        PutU32(puc, 44, uAnimationHash);
        pxMessage->SetFromGuid(m_pxActor->GetGuid());
        pxMessage->SetToGuid(m_pxActor->GetGuid());
        // Handled on the spot by the actor itself, so the message can be freed straight after.
        m_pxActor->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return;
    }

    Talmor_ClientActor_AnimationHandler* pxHandler = m_pxActor->GetAnimHandler();
    Kelto_AnimationController_Group* pxGroup = pxHandler ? FindGroup(pxHandler->GetAnimationGroupHash()) : nullptr;
    // A turn without an animation, hash 0, ends here, and so does every turn on foot while the
    // console switches turn animations off.
    if (!uAnimationHash || !m_pxAnimation || !pxGroup || !s_xRigVariables.bEnableTurnAnims)
        return;
    Kelto_AnimationBlend_AnimatedTween* pxBlend =
        KELTO_NEW Kelto_AnimationBlend_AnimatedTween(TURN_TWEEN_IN, TURN_TWEEN_OUT, false);
    if (!pxBlend)
        return;
    const Kelto_HierarchyAnim* pxHierarchyAnim = Kelto_Animation_System::FindHierarchyAnim(uAnimationHash);
    const u32 uHash = m_pxAnimation->GetControllerData().ChooseControllerAnimationHashID(TURN_CONTROLLER_HASH,
                                                                                          KAC_FLAG_MAKE_UNIQUE_HASH_ID);
    Kelto_AnimationController_Animation* pxController = Kelto_ExactCast<Kelto_AnimationController_Animation>(
        m_pxAnimation->CreateControllerAnimation(uHash, TURN_CONTROLLER_FLAGS | KAC_FLAG_ENABLED, 0, uAnimationHash,
                                                 pxBlend, pxGroup));
    if (!pxController)
        return;
    if (pxHierarchyAnim)
        pxController->SetName(pxHierarchyAnim->GetName().GetString());
    // The turn's face animation of the same hash goes with it, when the actor has a face.
    if (Kelto_FacialAnimation_AnimationHandler* pxFace = Kelto_FacialAnimation_AnimationHandler::FindByGUID(m_pxActor->GetGuid()))
        if (Kelto_FacialAnimation_System::FindFaceAnimation(uAnimationHash))
            pxFace->PlayFaceAnimation(uAnimationHash, false);

    // A turn animation of no length would turn at an infinite rate.
    const f32 fDuration = pxController->GetDuration();
    // The signed rate that spreads the whole turn over the animation: 60 degrees in 0.5 s gives
    // 120 degrees per second, held in radians.
    m_fTurnRate = fDuration > 0.0f ? m_fTurnAmount / fDuration : 0.0f;
    m_pxActor->SetTurnRateFactor(1.0f);
    // Only a controller that has its animation is recorded as the turn; otherwise IsTurning would
    // answer true with nothing to play.
    if (pxController->GetHierarchyAnim())
    {
        StartBlink();
        m_uTurnController = pxController->GetHashID();
    }
    else
    {
        m_pxAnimation->DestroyController(pxController->GetHashID());
    }
}

// Lets the turn fade out instead of cutting it off, by moving its target TURN_TWEEN_OUT seconds
// ahead. The target is a share of the duration, hence the division: a tween of 0.2 s would end a 1
// s turn stopped at 0.5 at 0.7. It is capped at 1, the animation's end.
void Talmor_Animation_BodyRig::StopTurnAnimation()
{
    if (Kelto_AnimationController_Animation* pxTurn = FindAnimationController(m_uTurnController))
    {
        const f32 fDuration = pxTurn->GetDuration();
        f32 fTarget = fDuration > 0.0f ? pxTurn->GetParametricTimer() + TURN_TWEEN_OUT / fDuration : 1.0f;
        pxTurn->SetTargetTimer(fTarget < 1.0f ? fTarget : 1.0f);
    }
    // Forgotten at once, though the controller may still be fading, so on foot IsTurning answers
    // false from here on.
    m_uTurnController = 0;
}

// Turns by an asked angle, without regard to m_bMayTurn or the aim thresholds. On foot the
// animation sets only the duration: 60 degrees picks the 45-degree animation, but the rate still
// covers 60 over its length.
void Talmor_Animation_BodyRig::TurnByAngle(f32 fAngle)
{
    if (!m_pxActor)
        return;
    // Infinity is refused as well as NaN, because the angle goes into the turn rate.
    if (!std::isfinite(fAngle))
    {
        KELTO_LIMITED_ASSERTF(GetReportLimiter(), "Turn angle %f refused: not a finite angle",
                              static_cast<double>(fAngle));
        return;
    }
    if (!m_pxActor->HasMovementSystem() || m_pxActor->IsPlayingMove() || m_pxActor->GetGroundType() == 0 ||
        IsHoldCountdownRunning())
        return;
    m_fTurnAmount = fAngle;
    const f32 e = Kelto_Maths::Abs(fAngle);
    const u32 uSide = fAngle >= 0.0f ? 1 : 0;
    u32 uAnimation = 0;
    // The 45 and 180 turns fall back on the 90 one where they have no animation; the 90 turn has
    // no fallback, and then nothing starts.
    if (e < EXPLICIT_TURN_45_BAND)
        uAnimation = m_au45TurnAnims[uSide] ? m_au45TurnAnims[uSide] : m_au90TurnAnims[uSide];
    else if (e < EXPLICIT_TURN_90_BAND)
        uAnimation = m_au90TurnAnims[uSide];
    else
        uAnimation = m_au180TurnAnims[uSide] ? m_au180TurnAnims[uSide] : m_au90TurnAnims[uSide];
    if (uAnimation)
        StartTurnAnimation(uAnimation);
}

// Clearing the idle time keeps the wait gathered on the turret from counting towards the first
// turn on foot.
void Talmor_Animation_BodyRig::LeaveTurretPose()
{
    StopTurnAnimation();
    m_fIdleTurnTimer = 0.0f;
}

// UpdateTurning makes the same choice itself and does not call this getter or the three below, so
// a change there has to be repeated here.
f32 Talmor_Animation_BodyRig::GetStartTurn90Fraction(bool bTurret)
{
    return bTurret ? TURRET_TURN90_THRESHOLD : s_xRigVariables.fStartTurn90Percentage;
}

f32 Talmor_Animation_BodyRig::GetStartTurn45Fraction(bool bTurret)
{
    return bTurret ? TURRET_TURN45_THRESHOLD : s_xRigVariables.fStartTurn45Percentage;
}

f32 Talmor_Animation_BodyRig::GetTurretTurnFraction() { return TURRET_TURN_ANIM_THRESHOLD; }

f32 Talmor_Animation_BodyRig::GetTurnIdleTime(bool bTurret)
{
    return bTurret ? s_xRigVariables.fTurnIdleTurretTime : s_xRigVariables.fTurnIdleTime;
}

// Judges the angle alone and by the on-foot threshold, even on a turret. Moves, idle state and
// permission are not asked, so true does not promise a turn.
bool Talmor_Animation_BodyRig::WouldStartTurn90()
{
    if (!m_pxActor)
        return false;
    f32 fPitch = 0.0f;
    f32 fYaw = 0.0f;
    GetLocalAim(m_pxActor->GetOrientation(), fPitch, fYaw);
    return Kelto_Maths::Abs(fYaw) > m_fYawRange * s_xRigVariables.fStartTurn90Percentage;
}

// Uses the fixed share of 0.9, so tuning the turn thresholds at the console does not move this
// limit.
bool Talmor_Animation_BodyRig::IsAimBeyondTurnThreshold()
{
    if (!m_pxActor)
        return false;
    f32 fPitch = 0.0f;
    f32 fYaw = 0.0f;
    GetLocalAim(m_pxActor->GetOrientation(), fPitch, fYaw);
    return Kelto_Maths::Abs(fYaw) > m_fYawRange * fAIM_TURN_THRESHOLD;
}

// A turret turn is a move of the actor and leaves no controller hash here, so the answer has two
// sources.
bool Talmor_Animation_BodyRig::IsTurning()
{
    if (!m_pxActor)
        return false;
    if (IsOnTurret())
        return m_pxActor->IsPlayingTurretTurnMove();
    return FindAnimationController(m_uTurnController) != nullptr;
}

// Answers as IsTurning does, but is false as well when the actor has no handler or the handler has
// no animation.
bool Talmor_Animation_BodyRig::IsPlayingAnimation()
{
    Talmor_ClientActor_AnimationHandler* pxHandler = m_pxActor ? m_pxActor->GetAnimHandler() : nullptr;
    if (!pxHandler || !pxHandler->HasAnimation())
        return false;
    if (IsOnTurret())
        return m_pxActor->IsPlayingTurretTurnMove();
    return FindAnimationController(m_uTurnController) != nullptr;
}

// Built from the stored fractions, so it carries the speed limit and the easing that the poses
// show, but not the pull to the centre in prone turns. On a turret or without an animation the aim
// itself is given.
void Talmor_Animation_BodyRig::GetLookDirection(Kelto_Vector_3& rxDirection)
{
    if (IsOnTurret() || !m_pxAnimation)
    {
        rxDirection = m_pxAimInterpolator ? m_pxAimInterpolator->GetValue() : m_xAimDirection;
        return;
    }
    // The fixed ranges of +-90 and +-60 degrees, whatever the weapon's.
    Kelto_Matrix_3x3 xLocal;
    // Undoes RigFraction: a yaw fraction of 0.25 gives -(0.5236 - 1.0472), which is +30 degrees,
    // and 0.5 gives 0 on either axis.
    Kelto_Euler_3(m_fPitchFraction * Kelto_Maths::Pi - Kelto_Maths::HalfPi,
                  -(m_fYawFraction * 2.0943952f - 1.0471976f), 0.0f)
        .ToMatrix(xLocal);
    rxDirection = (m_pxAnimation->GetOrientation() * xLocal).GetColumn2();
}

// A request during a blink is ignored, so the blink does not start over half way. From open, it
// replaces what is left of the delay.
void Talmor_Animation_BodyRig::StartBlink()
{
    if (m_uBlinkState == BLINK_OPEN)
    {
        m_uBlinkState = BLINK_CLOSING;
        m_fBlinkTimer = m_fBlinkDuration;
    }
}

// Cycles through open, closing and opening on one timer that counts down. In the two moving phases
// t is the share of the phase still left, from 1 to 0; while open the timer holds the delay until
// the next blink.
void Talmor_Animation_BodyRig::UpdateEyes()
{
    m_fBlinkTimer -= Kelto_Timers::GetGameFrameTime();
    const f32 t = RigClamp01(m_fBlinkTimer / m_fBlinkDuration);
    switch (m_uBlinkState)
    {
    case BLINK_OPEN:
        m_fEyeClose = m_fEyeCloseBase;
        if (m_fBlinkTimer < 0.0f)
        {
            m_fBlinkTimer = m_fBlinkDuration;
            m_uBlinkState = BLINK_CLOSING;
        }
        break;
    case BLINK_CLOSING:
        // Runs from the base at t = 1 to fully closed at t = 0: with a base of 0.2, half way gives
        // 0.6.
        m_fEyeClose = (1.0f - t) + m_fEyeCloseBase * t;
        if (m_fBlinkTimer < 0.0f)
        {
            m_fBlinkTimer = m_fBlinkDuration;
            m_uBlinkState = BLINK_OPENING;
        }
        break;
    case BLINK_OPENING:
        // The way back from closed to the base: with a base of 0.2, t = 0.25 gives 0.15 + 0.25 =
        // 0.4.
        m_fEyeClose = m_fEyeCloseBase * (1.0f - t) + t;
        if (m_fBlinkTimer < 0.0f)
        {
            // A random delay keeps actors from blinking in step.
            m_fBlinkTimer = Kelto_Random::GetFloatInRange(m_fBlinkDelayMin, m_fBlinkDelayMax);
            m_uBlinkState = BLINK_OPEN;
        }
        break;
    default:
        KELTO_ASSERT(false, "Unhandled case");
        break;
    }
    // The console's eye values replace those of the one actor whose guid is chosen. The new base
    // shows from the next call on, as m_fEyeClose has already been worked out above.
    if (m_pxActor && m_pxActor->GetGuid() == s_xRigVariables.uEyeControlGuid)
    {
        m_fEyeBalance = s_xRigVariables.fEyeBalance;
        m_fEyeCloseBase = s_xRigVariables.fEyeClose;
        m_fEyeSquint = s_xRigVariables.fEyeSquint;
        m_fEyeNaturalFocus = s_xRigVariables.fEyeNaturalFocus;
    }
}

// Changes no bone and only draws when the debug output is on. Both directions are flattened to the
// horizontal, so the angle between the lines shows how far the aim's heading is from the facing.
void Talmor_Animation_BodyRig::UpdateBoneData(u32, u32)
{
    if (!s_xRigVariables.bRenderDebugOutput || !m_pxActor)
        return;
    const Kelto_Matrix_3x3& xOrientation = m_pxActor->GetOrientation();
    const Kelto_Vector_3 xFrom = m_pxActor->GetPosition() - xOrientation.GetColumn1();
    Kelto_Vector_3 xFacing = xOrientation.GetColumn2();
    xFacing.y = 0.0f;
    xFacing.Normalise();
    Kelto_Vector_3 xAim;
    GetAimDirection(xAim);
    xAim.y = 0.0f;
    xAim.Normalise();
    const Kelto_DebugDrawHooks& xHooks = Kelto_DebugDraw_GetHooks();
    // Without a line hook nothing is drawn.
    if (xHooks.pfnLine)
    {
        xHooks.pfnLine(xFrom, xFrom + xFacing * 3.0f, 0xFF00FF00u);
        xHooks.pfnLine(xFrom, xFrom + xAim * 3.0f, 0xFFFF0000u);
    }
}
