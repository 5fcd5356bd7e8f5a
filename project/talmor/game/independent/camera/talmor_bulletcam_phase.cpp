/*
 * Supplies the behaviour that bullet-camera phases share, and the factory that builds them from
 * blueprints. Static registrars enter each kind under its class hash; a blueprint's type then
 * selects the kind, and InitialiseFromBlueprint fills the common timing, field of view and camera
 * offsets. In play, Start resets the clock, Update advances it and hands unused time back to the
 * caller, and the getters interpolate from that clock. Many virtual methods are neutral defaults
 * for the kinds to override. ClipCameraPathToClearance serves validation by cutting a straight
 * camera move down to a piece that is unobstructed and sees its target.
 */
#include "project/talmor/game/independent/camera/talmor_bulletcam_phase.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase_circling.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase_multivictim.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase_vignette.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_startphase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_travelphase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_travelphase_chase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_world.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
constexpr f32 fPHASE_PROBE_HALF_EXTENT = 0.08f;

// Every phase kind's creator, in the order the kinds register at start-up; one translation unit
// keeps that order.
const Kelto_ClassFactory_Registrar<Talmor_BulletCam_Phase, Talmor_BulletCam_StartPhase_Firer>
    s_xFirerStartPhaseCreator(Talmor_BulletCam_StartPhase_Firer::uCLASS_HASH, &Talmor_BulletCam_PhaseFactory::Get);
const Kelto_ClassFactory_Registrar<Talmor_BulletCam_Phase, Talmor_BulletCam_TravelPhase_Chase>
    s_xChaseTravelPhaseCreator(Talmor_BulletCam_TravelPhase_Chase::uCLASS_HASH, &Talmor_BulletCam_PhaseFactory::Get);
const Kelto_ClassFactory_Registrar<Talmor_BulletCam_Phase, Talmor_BulletCam_TravelPhase_VictimView>
    s_xVictimViewTravelPhaseCreator(Talmor_BulletCam_TravelPhase_VictimView::uCLASS_HASH,
                                    &Talmor_BulletCam_PhaseFactory::Get);
const Kelto_ClassFactory_Registrar<Talmor_BulletCam_Phase, Talmor_BulletCam_HitPhase_Circling>
    s_xCirclingHitPhaseCreator(Talmor_BulletCam_HitPhase_Circling::uCLASS_HASH, &Talmor_BulletCam_PhaseFactory::Get);
const Kelto_ClassFactory_Registrar<Talmor_BulletCam_Phase, Talmor_BulletCam_HitPhase_Vignette>
    s_xVignetteHitPhaseCreator(Talmor_BulletCam_HitPhase_Vignette::uCLASS_HASH, &Talmor_BulletCam_PhaseFactory::Get);
const Kelto_ClassFactory_Registrar<Talmor_BulletCam_Phase, Talmor_BulletCam_HitPhase_MultiVictim>
    s_xMultiVictimHitPhaseCreator(Talmor_BulletCam_HitPhase_MultiVictim::uCLASS_HASH,
                                  &Talmor_BulletCam_PhaseFactory::Get);
const Kelto_ClassFactory_Registrar<Talmor_BulletCam_Phase, Talmor_BulletCam_HitPhase_Cutscene>
    s_xCutsceneHitPhaseCreator(Talmor_BulletCam_HitPhase_Cutscene::uCLASS_HASH, &Talmor_BulletCam_PhaseFactory::Get);

Talmor_Bullet_Camera* LocalPlayersBulletCamera()
{
    Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    return pxPlayer ? pxPlayer->GetBulletCamera() : nullptr;
}

// Both ways between the point and the target are clear.
bool SeesBothWays(Talmor_BulletCam_World& rxWorld, const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xTarget,
                  u32 uIgnore)
{
    Kelto_Vector_3 d = xTarget - xPoint;
    // Normalise returns the old length, which becomes the range of both sight tests. A point lying
    // on its target has no direction to test and counts as seen.
    const f32 fLength = d.Normalise();
    if (fLength <= 0.0f)
        return true;
    return rxWorld.IsSightClear(xPoint, d, fLength, uIgnore) && rxWorld.IsSightClear(xTarget, -d, fLength, uIgnore);
}
} // namespace

// The camera pointer is borrowed and may be null, so the methods here that use it test it first.
Talmor_BulletCam_Phase::Talmor_BulletCam_Phase() : m_pxBulletCamera(LocalPlayersBulletCamera()) {}

Talmor_BulletCam_Phase::Talmor_BulletCam_Phase(Talmor_Bullet_Camera* pxBulletCamera) : m_pxBulletCamera(pxBulletCamera)
{
}

Talmor_BulletCam_Phase* Talmor_BulletCam_Phase::Clone() const
{
    Talmor_BulletCam_Phase* pxCopy = nullptr;
    if (!Talmor_BulletCam_PhaseFactory::Get().CloneClass(*this, pxCopy, true))
        return nullptr;
    return pxCopy;
}

void Talmor_BulletCam_Phase::Link(Talmor_BulletCam_Phase*, Talmor_BulletCam_Phase*) {}

void Talmor_BulletCam_Phase::Start() { m_fTime = 0.0f; }

void Talmor_BulletCam_Phase::End() {}

bool Talmor_BulletCam_Phase::Update(f32& rfDt)
{
    // With a duration of 2, a time of 1.9 and a step of 0.3, the clock reaches 2.2: it is set back
    // to 2, rfDt becomes 0.2 and the result is false. Landing exactly on the duration also ends
    // the phase, with 0 left over. While the phase goes on, the whole step is used up and rfDt
    // becomes 0.
    m_fTime += rfDt;
    if (m_fTime >= m_fDuration)
    {
        rfDt = m_fTime - m_fDuration;
        m_fTime = m_fDuration;
        return false;
    }
    rfDt = 0.0f;
    return true;
}

void Talmor_BulletCam_Phase::Render() {}

void Talmor_BulletCam_Phase::OnBulletHit() {}

// A phase without a usable duration is rejected; the path nodes don't matter at this level.
bool Talmor_BulletCam_Phase::IsValid(const Talmor_BulletPathNode*, u32, u32, bool) { return m_fDuration > 0.00001f; }

void Talmor_BulletCam_Phase::Mirror() {}

// Start and end side both follow the camera's mirrored state, so phases that keep these defaults
// on the same camera agree on the side. Without a camera the side is false.
bool Talmor_BulletCam_Phase::GetStartSide() const { return m_pxBulletCamera && m_pxBulletCamera->IsMirrored(); }

bool Talmor_BulletCam_Phase::GetEndSide() const { return m_pxBulletCamera && m_pxBulletCamera->IsMirrored(); }

bool Talmor_BulletCam_Phase::UsesVignette() const { return false; }

void Talmor_BulletCam_Phase::GetBulletDrawState(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation,
                                                f32& rfRadius) const
{
    // Without a camera the position and orientation keep whatever the caller passed in; only the
    // radius is written.
    if (m_pxBulletCamera)
    {
        rxPosition = m_pxBulletCamera->GetBulletPosition();
        rxOrientation = m_pxBulletCamera->GetBulletOrientation();
    }
    rfRadius = 0.2f;
}

void Talmor_BulletCam_Phase::GetSecondaryDrawState(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation,
                                                   f32& rfRadius) const
{
    // Goes through the virtual call, so a kind that overrides the bullet's draw state moves the
    // secondary one with it; only the radius is forced to 0.
    GetBulletDrawState(rxPosition, rxOrientation, rfRadius);
    rfRadius = 0.0f;
}

bool Talmor_BulletCam_Phase::HasReachedImpact() const { return false; }

f32 Talmor_BulletCam_Phase::GetTimeScale() const { return m_fTimeScale; }

f32 Talmor_BulletCam_Phase::GetBulletSpinRate() const { return m_fBulletSpinRate; }

f32 Talmor_BulletCam_Phase::GetFieldOfView() const
{
    // Linear in time: from 40 to 60 degrees, a quarter of the way through gives 45, held in
    // radians. The test keeps a zero duration out of the division.
    if (m_fDuration > 0.00001f)
        return m_fFieldOfViewInitial + (m_fFieldOfViewFinal - m_fFieldOfViewInitial) * m_fTime / m_fDuration;
    return m_fFieldOfViewInitial;
}

f32 Talmor_BulletCam_Phase::GetBulletStartDistance() const { return 0.0f; }

f32 Talmor_BulletCam_Phase::GetBulletEndDistance() const { return 0.0f; }

void Talmor_BulletCam_Phase::InitialiseFromBlueprint(const Kelto_Blueprint* pxMainBlueprint)
{
    KELTO_ASSERT(pxMainBlueprint, "pxMainBlueprint: Shouldn't need to create a phase of a type whose main blueprint "
                                  "doesn't exist.");
    if (!pxMainBlueprint)
        return;
    const Kelto_Blueprint& b = *pxMainBlueprint;
    m_fDuration = b.GetBlueprintValueFloat(Kelto_GetHashID("Duration"), 0.0f);
    m_fTimeScale = b.GetBlueprintValueFloat(Kelto_GetHashID("TimeScale"), 0.0f);
    m_fBulletSpinRate = b.GetBlueprintValueFloat(Kelto_GetHashID("Bullet.SpinRate"), 0.0f) * Kelto_Maths::DegreesToRadians;
    m_fFieldOfViewInitial =
        b.GetBlueprintValueFloat(Kelto_GetHashID("Camera.FieldOfView.Initial"), fDEFAULT_FIELD_OF_VIEW_DEGREES) *
        Kelto_Maths::DegreesToRadians;
    m_fFieldOfViewFinal =
        b.GetBlueprintValueFloat(Kelto_GetHashID("Camera.FieldOfView.Final"), fDEFAULT_FIELD_OF_VIEW_DEGREES) *
        Kelto_Maths::DegreesToRadians;
    m_fCameraOffsetInitial = b.GetBlueprintValueFloat(Kelto_GetHashID("Camera.Offset.Initial"), 0.0f);
    m_fCameraOffsetFinal = b.GetBlueprintValueFloat(Kelto_GetHashID("Camera.Offset.Final"), 0.0f);
    // The lower bound must stay above 0. ClipCameraPathToClearance rejects a candidate by setting
    // its fraction to 0 and loops while a fraction reaches this minimum, so a minimum of 0 would
    // keep it looping for ever.
    m_fMinClearFraction =
        Kelto_Maths::ClampToRange(b.GetBlueprintValueFloat(uPARAM_MIN_CLEAR_FRACTION, 1.0f), 0.00001f, 1.0f);
}

// Sweeps the probe along the path from each end and tries the longer free piece first, falling
// back to the other if either end of the piece lacks sight of the target. The result keeps one
// original end and moves the other at most. On failure the outputs hold the full, unclipped path,
// so callers must check the result.
bool Talmor_BulletCam_Phase::ClipCameraPathToClearance(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo,
                                                       const Kelto_Vector_3& xTarget, u32 uTargetEntity,
                                                       Kelto_Vector_3& rxOutFrom, Kelto_Vector_3& rxOutTo) const
{
    Talmor_BulletCam_World& rxWorld = Talmor_BulletCam_World::Get();
    rxOutFrom = xFrom;
    rxOutTo = xTo;
    // A path shorter than 0.001 is treated as a single point, which also keeps the division by L
    // below away from zero.
    if ((xTo - xFrom).MagnitudeSquared() < 0.000001f)
        return SeesBothWays(rxWorld, xFrom, xTarget, uTargetEntity);
    const s32 iIgnore = rxWorld.GetIgnoreHandle(uTargetEntity);
    Kelto_Vector_3 d = xTo - xFrom;
    const f32 L = d.Normalise();
    auto FreeFraction = [&](const Kelto_Vector_3& xStart, const Kelto_Vector_3& xMovement) {
        // A probe that doesn't fit at the starting end makes that end useless, whatever lies
        // further along.
        if (!rxWorld.CanPlaceProbe(xStart, fPHASE_PROBE_HALF_EXTENT, iIgnore))
            return 0.0f;
        f32 f = rxWorld.SweepDistance(xStart, xMovement, fPHASE_PROBE_HALF_EXTENT, iIgnore, true) / L;
        // Snaps a sweep that is complete but for rounding to exactly 1, so that the tests against
        // 1 below leave the original end point untouched.
        if (std::fabs(f - 1.0f) <= 0.00001f)
            f = 1.0f;
        return f;
    };
    f32 fs = FreeFraction(xFrom, xTo - xFrom);
    f32 fe = FreeFraction(xTo, xFrom - xTo);
    bool bAccepted = false;
    // Each rejection zeroes one fraction, so this ends after two tries at most.
    while (!bAccepted && (fs >= m_fMinClearFraction || fe >= m_fMinClearFraction))
    {
        // Equal fractions prefer the piece that begins at xFrom; the choice between fe and fs
        // after the loop breaks the tie the same way.
        const bool bFromEnd = fe > fs;
        const f32 f = bFromEnd ? fe : fs;
        const Kelto_Vector_3 a = bFromEnd ? xTo : xFrom;
        // With L = 2, fs = 0.6 and fe = 0.3, the first candidate runs from xFrom to 1.2 along the
        // path. If its sight fails, fs becomes 0, and with a minimum of 0.5 the remaining 0.3 is
        // too short, so the whole path is refused.
        const Kelto_Vector_3 b = bFromEnd ? xTo - d * (f * L) : xFrom + d * (f * L);
        bAccepted = SeesBothWays(rxWorld, a, xTarget, uTargetEntity) && SeesBothWays(rxWorld, b, xTarget, uTargetEntity);
        if (!bAccepted)
            (bFromEnd ? fe : fs) = 0.0f;
    }
    // Reached with both fractions too small either from the start or after rejections. Otherwise
    // the larger fraction belongs to the accepted piece, since a rejected one is now 0.
    if (fs < m_fMinClearFraction && fe < m_fMinClearFraction)
        return false;
    if (fe > fs)
    {
        if (fe < 1.0f)
            rxOutFrom = xTo - d * (fe * L);
    }
    else if (fs < 1.0f)
        rxOutTo = xFrom + d * (fs * L);
    return true;
}

bool Talmor_BulletCam_Phase::SeesTargetBothWays(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xTarget,
                                                u32 uIgnoreGuid)
{
    return SeesBothWays(Talmor_BulletCam_World::Get(), xPoint, xTarget, uIgnoreGuid);
}

f32 Talmor_BulletCam_Phase::WrapAngle(f32 fAngle)
{
    // The remainder lies between -2 pi and 2 pi, so one correction is enough: 270 degrees becomes
    // -90, and exactly pi becomes -pi because the upper end is excluded.
    f32 r = std::fmod(fAngle, Kelto_Maths::TwoPi);
    if (r < -Kelto_Maths::Pi)
        r += Kelto_Maths::TwoPi;
    else if (r >= Kelto_Maths::Pi)
        r -= Kelto_Maths::TwoPi;
    return r;
}

Kelto_ClassFactory<Talmor_BulletCam_Phase>& Talmor_BulletCam_PhaseFactory::Get()
{
    // Built on the first call, so the registrars can use it during static initialisation whichever
    // of them runs first.
    static Kelto_ClassFactory<Talmor_BulletCam_Phase> s_xFactory;
    return s_xFactory;
}

bool Talmor_BulletCam_PhaseFactory::CreatePhaseFromBlueprint(const Kelto_Blueprint* pxBlueprint,
                                                             Talmor_BulletCam_Phase*& rpxOut)
{
    // Cleared before any early return, so a failed call never leaves the caller with an old
    // pointer.
    rpxOut = nullptr;
    if (!pxBlueprint)
        return false;
    const u32 uType = pxBlueprint->GetBlueprintValueHash(Kelto_GetHashID("Type"), 0);
    if (uType == 0)
        return false;
    return Get().CreateClass(uType, rpxOut, true) && rpxOut != nullptr;
}

void Talmor_BulletCam_PhaseFactory::Destroy(Talmor_BulletCam_Phase*& rpxPhase)
{
    Kelto_ClassFactory<Talmor_BulletCam_Phase>::DestroyClass(rpxPhase);
}
