/*
 * Plays the part of a bullet-camera sequence in which the bullet strikes, crosses and leaves the
 * victim, by turning distances along the bullet's line into moments on the phase's clock. The
 * blueprint gives the times and offsets, Start fixes the node that is hit and the distance through
 * the victim, and Update compares the clock with the computed moments and calls back into the
 * bullet camera, which holds the path, victim, body parts and effects. The cutscene variant leaves
 * all this to a cutscene, whose controller is found while the phase is validated and activated at
 * its start.
 */
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/cutscene/kelto_serverentity_cutscenecontroller.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
constexpr f32 fHIT_THROUGH_EPSILON = 0.00001f;

// The phase time of a point along the bullet's line through the victim; with no way through
// (no exit point) every point is at the impact.
f32 HitTimeAlongLine(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xImpact, const Kelto_Vector_3& xDirection,
                     f32 fOffset, f32 fThrough, f32 fSpan, f32 fImpactTime)
{
    if (fThrough <= fHIT_THROUGH_EPSILON)
        return fImpactTime;
    // Maps distance past the impact linearly onto the time between impact and exit, without
    // clamping. With impact time 0.2, span 0.4, through distance 0.5 and no offset, a point 0.25
    // in gives 0.4 and the exit point gives 0.6. A point before the impact comes out earlier than
    // 0.2, and a positive offset delays every point.
    return fSpan * (((xPoint - xImpact).Dot(xDirection) + fOffset) / fThrough) + fImpactTime;
}
} // namespace

void Talmor_BulletCam_HitPhase::Initialise(const Kelto_Blueprint*, const Kelto_Blueprint*, const Kelto_Blueprint* pxHit)
{
    InitialiseFromBlueprint(pxHit);
}

void Talmor_BulletCam_HitPhase::InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint)
{
    if (pxBlueprint)
    {
        const Kelto_Blueprint& b = *pxBlueprint;
        m_fImpactTime = b.GetBlueprintValueFloat(Kelto_GetHashID("Duration.ImpactTime"), 0.0f);
        m_fExitTime = b.GetBlueprintValueFloat(Kelto_GetHashID("Duration.ExitTime"), 0.0f);
        m_fPostHitTimeScale = b.GetBlueprintValueFloat(Kelto_GetHashID("TimeScale.PostHit"), 0.0f);
        m_fBulletInitialImpactOffset = b.GetBlueprintValueFloat(uPARAM_BULLET_INITIAL_IMPACT_OFFSET, 0.0f);
        m_fBulletFinalImpactOffset = b.GetBlueprintValueFloat(uPARAM_BULLET_FINAL_IMPACT_OFFSET, 0.0f);
        m_fHitEffectImpactOffset = b.GetBlueprintValueFloat(uPARAM_HIT_EFFECT_IMPACT_OFFSET, 0.0f);
        m_bUseVignette = b.GetBlueprintValueBool(Kelto_GetHashID("UseVignette"), false);
        m_uHitSound = b.GetBlueprintValueHash(uPARAM_HIT_SOUND, 0);
    }
    Talmor_BulletCam_Phase::InitialiseFromBlueprint(pxBlueprint);
    // Keeps the span between impact and exit from going negative, which would run the times along
    // the line backwards. An impact time of 0.5 with no exit time in the blueprint (0) ends with
    // both at 0.5.
    if (m_fExitTime < m_fImpactTime)
    {
        KELTO_ASSERT(m_fImpactTime <= m_fExitTime, "Exit time must be no earlier than impact time, setting to the same.");
        m_fExitTime = m_fImpactTime;
    }
}

void Talmor_BulletCam_HitPhase::Link(Talmor_BulletCam_Phase*, Talmor_BulletCam_Phase* pxNext)
{
    // GetTimeScale needs this: the post-hit scale applies only when no phase follows to bring its
    // own.
    m_bLastPhase = pxNext == nullptr;
}

void Talmor_BulletCam_HitPhase::Start()
{
    Talmor_BulletCam_Phase::Start();
    m_bHitDone = false;
    m_uNextBodyPart = 0;
    m_uNextVictimEffect = 0;
    if (!m_pxBulletCamera)
        return;
    if (m_bUseVignette)
        m_pxBulletCamera->ApplyInternalsSkin(m_pxBulletCamera->GetVictimGuid());
    // Remembered now because ReachSegmentEnd starts the next segment during the hit, while the
    // exit and the victim's animation, triggered later, still need the node that was hit.
    m_uHitNode = m_pxBulletCamera->GetPathCursor();
    Kelto_Vector_3 xExit;
    if (m_pxBulletCamera->FindVictimExit(m_uHitNode, xExit))
        m_fThroughDistance = (xExit - m_pxBulletCamera->GetSegmentEnd()).Magnitude();
    else
    {
        m_fThroughDistance = 0.0f;
        m_fExitTime = m_fImpactTime;
    }
    m_pxBulletCamera->PlayAmbientLoopSound(m_uHitSound);
}

bool Talmor_BulletCam_HitPhase::Update(f32& rfDt)
{
    const f32 fPrevious = m_fTime;
    const bool bResult = Talmor_BulletCam_Phase::Update(rfDt);
    if (!m_pxBulletCamera)
        return bResult;
    // A phase cut short before its impact time still shows the hit on its last update.
    if (!m_bHitDone && (m_fTime >= m_fImpactTime || !bResult))
    {
        // The hit goes out before ReachSegmentEnd moves the path on. m_bHitDone is set last and
        // makes this happen once; until then GetTimeScale still gives the phase's normal scale.
        m_pxBulletCamera->TriggerVictimHit(m_uHitNode);
        m_pxBulletCamera->ReachSegmentEnd();
        m_bHitDone = true;
    }
    if (fPrevious < m_fExitTime && m_fExitTime <= m_fTime)
    {
        m_pxBulletCamera->TriggerVictimExit(m_uHitNode);
        m_pxBulletCamera->ActivateVictimAnimation(m_uHitNode);
    }
    // A loop, so that a long frame triggers all the parts it passed. Parts go strictly by index:
    // with times 0.5 and 0.4, the second waits for the first and both show at 0.5. The effects
    // below follow the same rule.
    while (m_uNextBodyPart < m_pxBulletCamera->GetNumDamagedBodyParts() &&
           m_uNextBodyPart < Talmor_Bullet_Camera::uMAX_DAMAGED_BODY_PARTS && m_fTime >= m_afBodyPartTimes[m_uNextBodyPart])
        m_pxBulletCamera->TriggerDamagedBodyPart(m_uNextBodyPart++);
    while (m_uNextVictimEffect < m_pxBulletCamera->GetNumVictimEffects() &&
           m_uNextVictimEffect < Talmor_Bullet_Camera::uMAX_VICTIM_EFFECTS &&
           m_fTime >= m_afVictimEffectTimes[m_uNextVictimEffect])
        m_pxBulletCamera->TriggerVictimEffects(m_uNextVictimEffect++);
    return bResult;
}

void Talmor_BulletCam_HitPhase::End()
{
    Talmor_BulletCam_Phase::End();
    if (m_bUseVignette && m_pxBulletCamera)
        m_pxBulletCamera->RemoveInternalsSkin();
}

f32 Talmor_BulletCam_HitPhase::GetTimeScale() const
{
    return m_bLastPhase && m_bHitDone ? m_fPostHitTimeScale : m_fTimeScale;
}

// Reads m_uHitNode and the impact and exit times as Start leaves them, and the body parts and
// effects held by the camera at the time of the call; the moments do not follow later changes to
// those.
void Talmor_BulletCam_HitPhase::ComputeBulletLineAndEffectTimes()
{
    if (!m_pxBulletCamera)
        return;
    Talmor_Bullet_Camera& rxCamera = *m_pxBulletCamera;
    const Kelto_Vector_3 xImpact = rxCamera.GetSegmentEnd();
    Kelto_Vector_3 xExit;
    const bool bHasExit = rxCamera.FindVictimExit(m_uHitNode, xExit);
    Kelto_Vector_3 xDirection;
    // With an exit the line runs from impact to exit, and Normalise also returns the distance
    // between them. Without one the bullet's present flight towards the impact gives the
    // direction.
    if (bHasExit)
    {
        xDirection = xExit - xImpact;
        m_fThroughDistance = xDirection.Normalise();
    }
    else
    {
        xDirection = xImpact - rxCamera.GetBulletPosition();
        xDirection.Normalise();
    }
    m_xBulletInitialPoint = xImpact + xDirection * m_fBulletInitialImpactOffset;
    m_xBulletFinalPoint = xImpact + xDirection * m_fBulletFinalImpactOffset;
    const f32 fSpan = m_fExitTime - m_fImpactTime;

    const u32 uParts = Kelto_Maths::Min(rxCamera.GetNumDamagedBodyParts(), Talmor_Bullet_Camera::uMAX_DAMAGED_BODY_PARTS);
    if (m_bUseVignette && uParts > 0)
    {
        KELTO_ASSERT(bHasExit, "Should always have an exit position if damaging internal parts.");
        if (bHasExit && m_fThroughDistance > fHIT_THROUGH_EPSILON)
        {
            // The drawn bullet passes through the damaged parts.
            Kelto_Vector_3 xMean(0.0f, 0.0f, 0.0f);
            for (u32 u = 0; u < uParts; ++u)
            {
                const Kelto_Vector_3& xPart = rxCamera.GetDamagedBodyPartPosition(u);
                Kelto_Vector_3 xNearest;
                Kelto_Maths::NearestPointOnLineSegment(m_xBulletInitialPoint, m_xBulletInitialPoint + xDirection, xPart, xNearest);
                xMean += xPart - xNearest;
            }
            // The average sideways miss of the parts: two parts lying 0.02 and 0.04 off the line
            // on the same side move it by 0.03. Both end points move alike, so the direction
            // stays; the part times below are still measured from the unmoved impact.
            xMean = xMean * (1.0f / static_cast<f32>(uParts));
            m_xBulletInitialPoint += xMean;
            m_xBulletFinalPoint += xMean;
            for (u32 u = 0; u < uParts; ++u)
                m_afBodyPartTimes[u] = HitTimeAlongLine(rxCamera.GetDamagedBodyPartPosition(u), xImpact, xDirection,
                                                        m_fHitEffectImpactOffset, m_fThroughDistance, fSpan, m_fImpactTime);
        }
    }

    m_afVictimEffectTimes[0] = m_fImpactTime;
    const u32 uEffects = Kelto_Maths::Min(rxCamera.GetNumVictimEffects(), Talmor_Bullet_Camera::uMAX_VICTIM_EFFECTS);
    // Starts at 1 because the first effect is pinned to the impact. Passing 0 for the distance
    // when there is no exit puts the other effects at the impact too.
    for (u32 u = 1; u < uEffects; ++u)
        m_afVictimEffectTimes[u] =
            HitTimeAlongLine(rxCamera.GetVictimEffect(u).xPosition, xImpact, xDirection, m_fHitEffectImpactOffset,
                             bHasExit ? m_fThroughDistance : 0.0f, fSpan, m_fImpactTime);
}

// Goes linearly from a to b between t0 and t1 and holds the end values outside: Ramp(1, 3, 0.2,
// 0.6, 0.3) is 1.5. An interval of practically no length gives b at once, even for a t before t0.
f32 Talmor_BulletCam_HitPhase::Ramp(f32 a, f32 b, f32 t0, f32 t1, f32 t)
{
    if (t1 - t0 <= fHIT_THROUGH_EPSILON)
        return b;
    return a + (b - a) * Kelto_Maths::ClampToRange((t - t0) / (t1 - t0), 0.0f, 1.0f);
}

// Searches after uFirst up to and including uLast, so pxNodes[uLast] must exist. For 2 and 5 it
// tests nodes 3 to 5, and a result of 6 means no victim was hit.
u32 Talmor_BulletCam_HitPhase::FindVictimHitNode(const Talmor_BulletPathNode* pxNodes, u32 uFirst, u32 uLast)
{
    for (u32 u = uFirst + 1; u <= uLast; ++u)
        if (pxNodes[u].GetType() == Talmor_BulletPathNode::TYPE_HITENT &&
            (pxNodes[u].m_uTypeAndFlags & Talmor_BulletPathNode::FLAG_VICTIM))
            return u;
    return uLast + 1;
}

// Grows from 0 at the impact to full size over the first 30% of the way to the exit. With impact
// 0.2 and exit 1.2 it is half size at 0.35 and full from 0.5 on. The span test also keeps the
// division away from zero.
f32 Talmor_BulletCam_HitPhase::GrowingInnerXRayRadius() const
{
    const f32 fSpan = m_fExitTime - m_fImpactTime;
    if (fSpan < fHIT_THROUGH_EPSILON || m_fTime < m_fImpactTime)
        return 0.0f;
    return fINNER_XRAY_RADIUS * Kelto_Maths::Min(1.0f, (m_fTime - m_fImpactTime) / (0.3f * fSpan));
}

namespace
{
Talmor_BulletCam_Cutscenes*& InstalledHitCutscenes()
{
    static Talmor_BulletCam_Cutscenes* s_px = nullptr;
    return s_px;
}
} // namespace

bool Talmor_BulletCam_Cutscenes::FindController(u32 uNameHash, u32& ruGuid)
{
    // The first controller in the list with a matching name hash wins; ruGuid is written only when
    // one is found.
    Kelto_HashedList<Kelto_ServerEntity_CutsceneController>& rxList = Kelto_ServerEntity_CutsceneController::GetList();
    for (Kelto_HashedList_It<Kelto_ServerEntity_CutsceneController> it(&rxList, true); !it.IsFinished(); it.Next())
    {
        const Kelto_ServerEntity_CutsceneController* px = it.GetCurrent();
        if (px->GetCutsceneName().GetHashID() == uNameHash)
        {
            ruGuid = px->GetGuid();
            return true;
        }
    }
    return false;
}

bool Talmor_BulletCam_Cutscenes::DrivesCamera(u32 uNameHash)
{
    Kelto_Cutscene* pxCutscene = Kelto_Cutscene_System::FindCutscene(uNameHash);
    return pxCutscene && pxCutscene->ControlsCamera();
}

Talmor_BulletCam_Cutscenes& Talmor_BulletCam_Cutscenes::Get()
{
    static Talmor_BulletCam_Cutscenes s_xGame;
    return InstalledHitCutscenes() ? *InstalledHitCutscenes() : s_xGame;
}

void Talmor_BulletCam_Cutscenes::Set(Talmor_BulletCam_Cutscenes* pxCutscenes) { InstalledHitCutscenes() = pxCutscenes; }

void Talmor_BulletCam_HitPhase_Cutscene::InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint)
{
    Talmor_BulletCam_HitPhase::InitialiseFromBlueprint(pxBlueprint);
    if (pxBlueprint)
        m_uCutsceneName = pxBlueprint->GetBlueprintValueHash(Kelto_GetHashID("CutsceneName"), 0);
}

// Also stores the controller's GUID that Start sends to, so it has to run before Start. When a
// controller is found, whether its cutscene drives the camera decides alone; without one, only a
// synchronised shot on a machine that is not the server is accepted.
bool Talmor_BulletCam_HitPhase_Cutscene::IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode,
                                                 bool bSynchronised)
{
    if (!Talmor_BulletCam_Phase::IsValid(pxNodes, uFirstNode, uLastNode, bSynchronised))
        return false;
    Talmor_BulletCam_Cutscenes& rxCutscenes = Talmor_BulletCam_Cutscenes::Get();
    u32 uGuid = Talmor_Bullet_Camera::uNONE;
    if (rxCutscenes.FindController(m_uCutsceneName, uGuid))
    {
        m_uControllerGuid = uGuid;
        return rxCutscenes.DrivesCamera(m_uCutsceneName);
    }
    // A pure client has no controller of its own: the server's plays the cutscene of a shared shot.
    return !Talmor_Bullet_Camera::GetServices().IsServer() && bSynchronised;
}

void Talmor_BulletCam_HitPhase_Cutscene::Start()
{
    // The cutscene shows the hit: none of the family's start work.
    Talmor_BulletCam_Phase::Start();
    if (m_uControllerGuid != Talmor_Bullet_Camera::uNONE)
        Talmor_Bullet_Camera::GetServices().Send(KELTO_MSG_ACTIVATE, m_uControllerGuid, Talmor_Bullet_Camera::uNONE,
                                                 nullptr, 0);
}

// Goes past the hit phase's own Update, whose triggers rely on the hit node that this class's
// Start does not set.
bool Talmor_BulletCam_HitPhase_Cutscene::Update(f32& rfDt) { return Talmor_BulletCam_Phase::Update(rfDt); }

void Talmor_BulletCam_HitPhase_Cutscene::GetCameraState(Kelto_Vector_3& rxBulletPosition,
                                                        Kelto_Vector_3& rxCameraPosition,
                                                        Kelto_Matrix_3x3& rxCameraOrientation)
{
    // The cutscene moves the camera.
    if (!m_pxBulletCamera)
        return;
    // Hands the camera its own current placement back, so the phase adds no movement. Without a
    // camera the outputs keep the caller's values.
    rxBulletPosition = m_pxBulletCamera->GetBulletPosition();
    rxCameraPosition = m_pxBulletCamera->GetPosition();
    rxCameraOrientation = m_pxBulletCamera->GetOrientation();
}
