/*
 * Makes the wheels of a vehicle follow the ground by shifting their bones in the animation's pose.
 * UpdateBoneData drives the work in three passes over the parts list: new targets from the pose
 * and the ground probes, then smoothing against the neighbours and over time, then the write into
 * the pose. Wheels have to be added with AddWheel first, and the order of those calls decides
 * which wheels are neighbours and on which frames each one probes. The parts hold a reference to
 * their owner and take the animation, travel limits and extra offset from it. One camera pointer,
 * shared by all vehicles, decides whether a probe queries the world at all.
 */
#include "project/talmor/game/independent/vehicle/talmor_vehicle_ikupdate.h"

#include <cmath>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"

namespace
{
// Hands out a reference to the one stored pointer, so Set can assign through it. The camera is not
// owned here: it has to be replaced or set to null before it is destroyed, because ProbeGround
// calls through the pointer.
Talmor_Vehicle_IKCamera*& InstalledCamera()
{
    static Talmor_Vehicle_IKCamera* s_pxCamera = nullptr;
    return s_pxCamera;
}

// The cut-off: squared distance 30 × 53 / vertical field of view (radians).
constexpr f32 fCUTOFF_SCALE = 30.0f * 53.0f;
constexpr u32 uPROBE_POLYGON_FLAGS = 32;
} // namespace

void Talmor_Vehicle_IKCamera::Set(Talmor_Vehicle_IKCamera* pxCamera) { InstalledCamera() = pxCamera; }
Talmor_Vehicle_IKCamera* Talmor_Vehicle_IKCamera::Get() { return InstalledCamera(); }

// ---------------------------------------------------------------------------------------------
// The modifier and its probe

Talmor_Vehicle_IKModifier::Talmor_Vehicle_IKModifier(Talmor_ClientEntity_Vehicle* pxVehicle, Kelto_Animation* pxAnimation)
    : Kelto_Animation_BoneDataModifier(pxAnimation, iLIST_SLOT, iLIST_SLOT), m_pxVehicle(pxVehicle),
      m_fDownTravel(0.5f), m_fUpTravel(0.5f), m_fOffset(0.0f)
{
}

// On false rfOffset is left untouched, so the caller has to supply its own value; the wheel's
// Update falls back to 0.
bool Talmor_Vehicle_IKModifier::GetBoneGroundOffset(s32 iBone, f32& rfOffset)
{
    if (!m_pxAnimation)
        return false;
    Kelto_Vector_3 xPosition;
    if (!m_pxAnimation->GetBoneTransform(iBone, &xPosition, nullptr, true))
        return false;
    return ProbeGround(xPosition, rfOffset);
}

bool Talmor_Vehicle_IKModifier::ProbeGround(const Kelto_Vector_3& P, f32& rfOffset)
{
    // No query for wheels nobody sees: without a camera (this server) every vehicle is beyond the cut-off.
    Talmor_Vehicle_IKCamera* pxCamera = Talmor_Vehicle_IKCamera::Get();
    Kelto_Vector_3 C;
    f32 F = 0.0f;
    // The order of these tests matters: the camera call fills C and F, and F is tested before it
    // divides, which turns away 0 and NaN. A field of view of 1 radian gives a squared limit of
    // 1590, about 39.9 units; a narrower view reaches further.
    if (!pxCamera || !pxCamera->GetCurrentCamera(C, F) || !(F > 0.0f) ||
        (P - C).MagnitudeSquared() >= fCUTOFF_SCALE / F || !m_pxVehicle)
    {
        // Being out of range is a valid answer of 0, not a failure, so the wheel still receives
        // the owner's extra offset.
        rfOffset = 0.0f;
        return true;
    }
    const Kelto_Vector_3 U = m_pxVehicle->GetOrientation().GetColumn1();
    const Kelto_Vector_3 O = m_pxVehicle->GetPosition();
    // The distance from the wheel to the vehicle's origin, measured along the vehicle's own y
    // axis, so it does not change when the vehicle tilts.
    const f32 h = U.Dot(O - P);
    Kelto_Vector_3 S = P;
    S.y = P.y - h;
    // The ray starts h lower in y than the point and runs along +y, and a hit at 2h means no
    // offset. With h = 0.5 the ray is 2 long, and a hit at 1.2 gives an offset of 0.2.
    const f32 fLength = 2.0f * h + fPROBE_EXTRA_LENGTH;
    const u32 uGuid = m_pxVehicle->GetGuid();
    const u16 usActor = TALMOR_ENTITYCLASS_ACTOR;
    Kelto_LOS_InputData xInput;
    xInput.Initialise(S, Kelto_Vector_3(0.0f, 1.0f, 0.0f), uGuid, fLength, false, uPROBE_POLYGON_FLAGS);
    const Kelto_LOS_Result* pxResult = Talmor_LOS::QueryWorldAndEntities(xInput, 1, &usActor, 1, &uGuid);
    f32 t = pxResult ? pxResult->m_fDistanceToIntersection : fLength;
    // No hit counts as a hit at the full length, and the negated test catches NaN as well. The
    // offset is then fPROBE_EXTRA_LENGTH before clamping, so the default travel of 0.5 cuts it
    // from 1 to 0.5.
    if (!(t < fLength))
        t = fLength;
    rfOffset = ClampToTravel(t - 2.0f * h);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Wheels

Kelto_Animation* Talmor_Vehicle_IKPart::GetAnimation() const { return m_rxOwner.GetAnimation(); }

// The height starts at the fNO_HEIGHT marker, so the first Update only records the wheel's height
// and does not shift the offsets by a meaningless difference.
Talmor_Vehicle_IKWheel::Talmor_Vehicle_IKWheel(Talmor_Vehicle_IKUpdate& rxOwner, s32 iBone)
    : Talmor_Vehicle_IKPart(rxOwner), m_iBone(iBone), m_fTargetOffset(0.0f), m_fAppliedOffset(0.0f),
      m_fLastHeight(fNO_HEIGHT)
{
}

void Talmor_Vehicle_IKWheel::Update(bool bProbe)
{
    Kelto_Animation* pxAnimation = GetAnimation();
    Kelto_Vector_3 xPosition;
    if (pxAnimation && pxAnimation->GetBoneTransform(m_iBone, &xPosition, nullptr, true))
    {
        // Where the pose moved the wheel since the last update: the offsets keep it where it was.
        if (m_fLastHeight != fNO_HEIGHT)
        {
            // If the pose lifts the wheel from 1.0 to 1.1, an offset of 0.3 becomes 0.2 and the
            // sum stays 1.3. This runs on frames without a probe too, since the old target would
            // otherwise move with the body.
            const f32 dy = xPosition.y - m_fLastHeight;
            m_fTargetOffset = m_rxOwner.ClampToTravel(m_fTargetOffset - dy);
            m_fAppliedOffset = m_rxOwner.ClampToTravel(m_fAppliedOffset - dy);
        }
        m_fLastHeight = xPosition.y;
    }
    if (!bProbe)
        return;
    // The owner's offset is added after the probe has clamped its result, so the target itself may
    // lie outside the travel range.
    if (m_rxOwner.GetBoneGroundOffset(m_iBone, m_fTargetOffset))
        m_fTargetOffset += m_rxOwner.GetOffset();
    else
        m_fTargetOffset = 0.0f;
}

void Talmor_Vehicle_IKWheel::Smooth(const Talmor_Vehicle_IKPart* pxPrevious, const Talmor_Vehicle_IKPart* pxNext)
{
    // A missing neighbour counts as 0 and the sum is still halved, so a wheel at the end of the
    // list feels half of its only neighbour's target.
    f32 n = (pxPrevious ? pxPrevious->GetLastOffset() : 0.0f) + (pxNext ? pxNext->GetFirstOffset() : 0.0f);
    n = n / 2.0f;
    // The larger magnitude wins: with neighbours at 0.2 and 0.4 the mean is 0.3, so a target of
    // 0.1 gives way to 0.3 while one of -0.35 stands.
    const f32 fGoal = std::fabs(m_fTargetOffset) > std::fabs(n) ? m_fTargetOffset : n;
    const f32 fDiff = fGoal - m_fAppliedOffset;
    const f32 G = Kelto_Timers::GetGameFrameTime();
    // The limit is a speed times the frame time: in a 0.02 s frame the offset gains at most 0.02
    // or loses at most 0.05.
    const f32 fLimit = (fDiff > 0.0f ? fRISE_PER_SECOND : fFALL_PER_SECOND) * G;
    if (std::fabs(fDiff) < fLimit)
        m_fAppliedOffset = fGoal;
    else
        m_fAppliedOffset += (fDiff > 0.0f ? 1.0f : (fDiff < 0.0f ? -1.0f : 0.0f)) * fLimit;
}

void Talmor_Vehicle_IKWheel::Apply(u32 uFirstBone, u32 uLastBone)
{
    Kelto_Animation* pxAnimation = GetAnimation();
    if (m_iBone < 0 || static_cast<u32>(m_iBone) < uFirstBone || static_cast<u32>(m_iBone) > uLastBone || !pxAnimation)
        return;
    const Kelto_Hierarchy* pxSkin = pxAnimation->GetSkin(0);
    // Checked again although AddWheel checks it, because AddWheel accepts any index from 0 up
    // while the animation has no skin.
    if (!pxSkin || m_iBone >= pxSkin->GetNumberOfBones())
        return;
    Kelto_Vector_3 xPosition;
    if (!pxAnimation->GetBoneTransform(m_iBone, &xPosition, nullptr, false))
        return;
    xPosition.y += m_fAppliedOffset;
    Kelto_Hierarchy_Tween* pxPose = pxAnimation->GetPose();
    if (!pxPose)
        return;
    const s32 iParent = pxSkin->GetParentBone(m_iBone);
    Kelto_Vector_3 xLocal = xPosition;
    // The pose stores positions relative to the parent bone, so the shifted position is converted
    // first; a bone without a parent takes it as it is. The rotation result is not used, as only
    // the position is written.
    if (iParent >= 0)
    {
        Kelto_Quat xRotation;
        if (!pxAnimation->GetTransformRelativeToBone(xPosition, Kelto_Maths::IdentityQuat, iParent, xLocal, xRotation))
            return;
    }
    pxPose->GetBone(static_cast<u32>(m_iBone)).m_xPosition = xLocal;
}

// ---------------------------------------------------------------------------------------------
// The update

Talmor_Vehicle_IKUpdate::Talmor_Vehicle_IKUpdate(Talmor_ClientEntity_Vehicle* pxVehicle, Kelto_Animation* pxAnimation)
    : Talmor_Vehicle_IKModifier(pxVehicle, pxAnimation), m_uNumParts(0), m_iLowestBone(2147483647), m_iHighestBone(-1)
{
}

Talmor_Vehicle_IKUpdate::~Talmor_Vehicle_IKUpdate()
{
    // The list holds plain pointers and this object owns the parts, so each is deleted before the
    // nodes are cleared.
    for (auto* pxNode = m_xParts.GetFrontSentinel()->GetNext(); pxNode && !pxNode->IsSentinel();
         pxNode = pxNode->GetNext())
        delete *pxNode->GetData();
    m_xParts.Clear();
    m_uNumParts = 0;
}

Kelto_ReportLimiter& Talmor_Vehicle_IKUpdate::GetBoneReportLimiter()
{
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}

bool Talmor_Vehicle_IKUpdate::AddWheel(s32 iBone)
{
    // The index comes from the blueprint: one past skin 0's bones would pose bone 0 in its place.
    const Kelto_Hierarchy* pxSkin = m_pxAnimation ? m_pxAnimation->GetSkin(0) : nullptr;
    if (iBone < 0 || (pxSkin && iBone >= pxSkin->GetNumberOfBones()))
    {
        KELTO_LIMITED_ASSERTF(GetBoneReportLimiter(), "Vehicle %d: wheel bone %d is not a bone of its skin (%d bones)",
                              static_cast<int>(m_pxVehicle ? m_pxVehicle->GetGuid() : 0), static_cast<int>(iBone),
                              static_cast<int>(pxSkin ? pxSkin->GetNumberOfBones() : 0));
        return false;
    }
    Talmor_Vehicle_IKWheel* pxWheel = KELTO_NEW Talmor_Vehicle_IKWheel(*this, iBone);
    if (!pxWheel)
        return false;
    m_xParts.PushBack(pxWheel);
    ++m_uNumParts;
    // The lowest and highest bone let UpdateBoneData skip bone ranges that hold no wheel.
    if (iBone < m_iLowestBone)
        m_iLowestBone = iBone;
    if (iBone > m_iHighestBone)
        m_iHighestBone = iBone;
    return true;
}

Talmor_Vehicle_IKWheel* Talmor_Vehicle_IKUpdate::GetWheel(u32 uIndex) const
{
    u32 u = 0;
    for (auto* pxNode = m_xParts.GetFrontSentinel()->GetNext(); pxNode && !pxNode->IsSentinel();
         pxNode = pxNode->GetNext(), ++u)
        if (u == uIndex)
            return dynamic_cast<Talmor_Vehicle_IKWheel*>(*pxNode->GetData());
    return nullptr;
}

void Talmor_Vehicle_IKUpdate::UpdateBoneData(u32 uFirstBone, u32 uLastBone)
{
    Kelto_CPUProfile_Scope xProfile(iCPU_PROFILE, "Vehicle \"IK\" Update");
    Talmor_Vehicle_IKModifier::UpdateBoneData(uFirstBone, uLastBone);
    // Compared as 64-bit signed values, because a negative bone index compared as u32 would become
    // a huge number. A highest bone of -1 means that no wheel was added.
    if (m_iHighestBone < 0 || static_cast<s64>(uFirstBone) > m_iHighestBone ||
        static_cast<s64>(m_iLowestBone) > static_cast<s64>(uLastBone))
        return;
    // Wheels at even list positions probe on even frames and the others on odd frames, which
    // halves the queries per frame: frame 10 probes wheels 0, 2 and 4.
    const u32 uFrameParity = Kelto_Timers::GetFrameNumber() & 1u;
    u32 i = 0;
    for (auto* pxNode = m_xParts.GetFrontSentinel()->GetNext(); pxNode && !pxNode->IsSentinel();
         pxNode = pxNode->GetNext(), ++i)
        (*pxNode->GetData())->Update((i & 1u) == uFrameParity);
    // A separate pass, because Smooth reads the targets of both neighbours and the next wheel's
    // must already be updated. The sentinels at the list's ends are passed on as null.
    for (auto* pxNode = m_xParts.GetFrontSentinel()->GetNext(); pxNode && !pxNode->IsSentinel();
         pxNode = pxNode->GetNext())
    {
        const auto* pxPrevious = pxNode->GetPrevious();
        const auto* pxNext = pxNode->GetNext();
        (*pxNode->GetData())->Smooth(pxPrevious && !pxPrevious->IsSentinel() ? *pxPrevious->GetData() : nullptr,
                                     pxNext && !pxNext->IsSentinel() ? *pxNext->GetData() : nullptr);
    }
    for (auto* pxNode = m_xParts.GetFrontSentinel()->GetNext(); pxNode && !pxNode->IsSentinel();
         pxNode = pxNode->GetNext())
        (*pxNode->GetData())->Apply(uFirstBone, uLastBone);
}
