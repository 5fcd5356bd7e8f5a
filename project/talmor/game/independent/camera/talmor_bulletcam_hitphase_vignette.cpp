/*
 * Slides the camera along one line through the hit point, in to an impact offset and then on to a
 * final one, while a sphere grows from the hit point over the time after impact. IsValid fixes the
 * hit point and the line and replaces the blueprint's camera offsets with clipped ones, so it has
 * to succeed before Start. Start then picks the victim's body parts and gives them times that
 * follow the sphere's growth. The position, field of view and radius getters are worked out from
 * m_fTime, which they split at m_fImpactTime.
 */
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase_vignette.h"

#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_actors.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_victims.h"
#include "project/talmor/game/independent/camera/talmor_trackingcamerapath.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"
#include "project/talmor/game/independent/network/talmor_messagebuffer.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// Spans and radii at or below this count as zero, which keeps them out of the divisions below.
constexpr f32 fVIGNETTE_EPSILON = 0.00001f;

// Returns the pointer by reference so that Set can write the same variable that Get reads.
Talmor_BulletCam_ShotMessages*& InstalledShotMessages()
{
    static Talmor_BulletCam_ShotMessages* s_px = nullptr;
    return s_px;
}

// A body part that passed the tests of ChooseBodyParts, held until the list is complete and sorted
// by distance.
struct VignetteCandidate
{
    u32 uHash;
    Kelto_Vector_3 xPosition;
    f32 fDistance;
};
} // namespace

void Talmor_BulletCam_ShotMessages::Discard(u16 usMessageID, u32 uShotID, u32 uNode)
{
    // A shot ID of 0 is ignored, so callers need not test for it.
    if (uShotID != 0)
        Talmor_MessageBuffer::DiscardMessages(usMessageID, uShotID, uNode);
}

// Falls back to a built-in instance while none is installed, so the reference is valid even before
// Set is called.
Talmor_BulletCam_ShotMessages& Talmor_BulletCam_ShotMessages::Get()
{
    static Talmor_BulletCam_ShotMessages s_xGame;
    return InstalledShotMessages() ? *InstalledShotMessages() : s_xGame;
}

// Only the pointer is kept: the object must outlive its use here, and passing null brings the
// built-in instance back.
void Talmor_BulletCam_ShotMessages::Set(Talmor_BulletCam_ShotMessages* pxMessages) { InstalledShotMessages() = pxMessages; }

void Talmor_BulletCam_HitPhase_Vignette::InitialiseFromBlueprint(const Kelto_Blueprint* pxBlueprint)
{
    Talmor_BulletCam_HitPhase::InitialiseFromBlueprint(pxBlueprint);
    if (pxBlueprint)
    {
        const Kelto_Blueprint& b = *pxBlueprint;
        m_fVignetteMaxRadius = b.GetBlueprintValueFloat(Kelto_GetHashID("Vignette.MaxRadius"), 0.0f);
        m_uMinDamagedBodyParts = b.GetBlueprintValueUInt(Kelto_GetHashID("DamagedBodyParts.Min"), 0);
        m_uMaxDamagedBodyParts = b.GetBlueprintValueUInt(Kelto_GetHashID("DamagedBodyParts.Max"), 0);
        m_fBodyPartMaxDistance = b.GetBlueprintValueFloat(uPARAM_BODY_PART_MAX_DISTANCE, 0.0f);
        m_fVignetteDamageLag = b.GetBlueprintValueFloat(Kelto_GetHashID("Vignette.DamageLag"), 0.0f);
        m_fCameraOffsetImpact = b.GetBlueprintValueFloat(Kelto_GetHashID("Camera.Offset.Impact"), 0.0f);
        // The blueprint and the default both give degrees; the conversion covers either, and the
        // field holds radians.
        m_fFieldOfViewImpact =
            b.GetBlueprintValueFloat(Kelto_GetHashID("Camera.FieldOfView.Impact"), fDEFAULT_FIELD_OF_VIEW_DEGREES) *
            Kelto_Maths::DegreesToRadians;
        m_uHitContainer = b.GetBlueprintValueHash(uPARAM_HIT_CONTAINER, 0);
        m_uHitContainerNode = b.GetBlueprintValueHash(uPARAM_HIT_CONTAINER_NODE, 0);
    }
    const u32 uLimit = Talmor_Bullet_Camera::uMAX_DAMAGED_BODY_PARTS;
    if (m_uMaxDamagedBodyParts > uLimit)
        KELTO_ASSERTF(m_uMaxDamagedBodyParts <= uLimit, "Maximum parts to damage too high, reducing to limit (%d).",
                      static_cast<int>(uLimit));
    if (m_uMinDamagedBodyParts > m_uMaxDamagedBodyParts)
        KELTO_ASSERT(m_uMinDamagedBodyParts <= m_uMaxDamagedBodyParts,
                     "Minimum parts to damage greater than maximum, reducing to match.");
    // The maximum is cut first because the minimum is then cut against it. A minimum of 6 with a
    // maximum of 4, itself within the limit, gives 4 and 4. This also runs without a blueprint, so
    // minimum <= maximum <= limit holds from here on.
    m_uMaxDamagedBodyParts = Kelto_Maths::Min(m_uMaxDamagedBodyParts, uLimit);
    m_uMinDamagedBodyParts = Kelto_Maths::Min(m_uMinDamagedBodyParts, m_uMaxDamagedBodyParts);
}

// More than a test: it stores the hit point, the camera direction, the clipped offsets and perhaps
// the container's node. A false return can come after some of these have changed.
bool Talmor_BulletCam_HitPhase_Vignette::IsValid(const Talmor_BulletPathNode* pxNodes, u32 uFirstNode, u32 uLastNode,
                                                 bool bSynchronised)
{
    if (!Talmor_BulletCam_Phase::IsValid(pxNodes, uFirstNode, uLastNode, bSynchronised) || !m_pxBulletCamera)
        return false;
    // An index past uLastNode means that no node in the range hit the victim.
    const u32 uHit = FindVictimHitNode(pxNodes, uFirstNode, uLastNode);
    if (uHit > uLastNode)
        return false;
    const Talmor_BulletPathNode& rxHit = pxNodes[uHit];
    const u32 uVictim = rxHit.m_uEntityGuid;
    if (!Talmor_BulletCam_Actors::Get().IsPhysicalObject(uVictim))
        return false;

    // The node of the wounded bone takes the place of the blueprint's container node. That one
    // stays if there is no record, no animation, no bone (-1) or no skin node (0).
    Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
    const Talmor_BulletCamVictimRecord* pxRecord = rxHit.GetCameraRecord();
    if (pxRecord && rxVictims.HasAnimation(uVictim))
    {
        // The wound's entry bone, else its exit bone.
        const Talmor_BoneIntersection* pxEntry = pxRecord->GetFirstEntry();
        const Talmor_BoneIntersection* pxExit = pxRecord->GetFirstExit();
        s32 iBone = pxEntry ? pxEntry->m_iBone : -1;
        if (iBone == -1 && pxExit)
            iBone = pxExit->m_iBone;
        if (iBone != -1)
            if (const u32 uNode = rxVictims.GetSkinNodeAtBone(uVictim, iBone))
                m_uHitContainerNode = uNode;
    }

    m_xCameraDirection = m_pxBulletCamera->GetFocusDirection();
    m_xHitPoint = rxHit.m_xPosition;
    const Kelto_Vector_3& d = m_xCameraDirection;
    Kelto_Vector_3 xFrom, xTo;
    // First leg, from the initial offset to the impact offset. The phase is refused if it can't be
    // cleared.
    if (!ClipCameraPathToClearance(m_xHitPoint + d * m_fCameraOffsetInitial, m_xHitPoint + d * m_fCameraOffsetImpact,
                                   m_xHitPoint, uVictim, xFrom, xTo))
        return false;
    // Turns the clipped point back into a distance along d, which relies on d having unit length.
    m_fCameraOffsetInitial = (xFrom - m_xHitPoint).Dot(d);
    // The second leg starts where the clipped first leg ended, not at the blueprint's impact
    // offset, so that the two join.
    const Kelto_Vector_3 xSecondFrom = xTo;
    Kelto_Vector_3 xClippedFrom, xClippedTo;
    if (!ClipCameraPathToClearance(xSecondFrom, m_xHitPoint + d * m_fCameraOffsetFinal, m_xHitPoint, uVictim,
                                   xClippedFrom, xClippedTo))
        return false;
    // Clipping may move the start of the second leg too, and that start becomes the impact offset.
    // If the first leg runs from 5 to 2.5 and the second is then cut to start at 3, the impact
    // offset is 3 and the initial offset also becomes 3. The squared limit below stands for a
    // shift of 0.001.
    m_fCameraOffsetImpact = (xClippedFrom - m_xHitPoint).Dot(d);
    m_fCameraOffsetFinal = (xClippedTo - m_xHitPoint).Dot(d);
    // The way out is cut short of the impact point: the camera waits there from the start.
    if ((xClippedFrom - xSecondFrom).MagnitudeSquared() >= 0.000001f)
        m_fCameraOffsetInitial = m_fCameraOffsetImpact;
    return true;
}

void Talmor_BulletCam_HitPhase_Vignette::Start()
{
    // ChooseBodyParts appends to this list, so an actor's old entries must go first or they would
    // take up slots. For other victims the list is kept, as ChooseBodyParts only times what is
    // already in it.
    if (m_pxBulletCamera && Talmor_BulletCam_Actors::Get().IsActor(m_pxBulletCamera->GetVictimGuid()))
        m_pxBulletCamera->ClearDamagedBodyParts();
    Talmor_BulletCam_HitPhase::Start();
    if (!m_pxBulletCamera)
        return;
    ChooseBodyParts();
    Talmor_BulletCam_ShotMessages& rxMessages = Talmor_BulletCam_ShotMessages::Get();
    const u32 uShot = m_pxBulletCamera->GetShotID();
    // The message has a plain and a compressed form, so both are discarded for this shot and node.
    rxMessages.Discard(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, uShot, m_uHitNode);
    rxMessages.Discard(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED, uShot, m_uHitNode);
}

// Fills the body part times only when the vignette is in use and has both a span and a radius to
// divide by. The victim effect times are set in every case.
void Talmor_BulletCam_HitPhase_Vignette::ChooseBodyParts()
{
    Talmor_Bullet_Camera& rxCamera = *m_pxBulletCamera;
    const f32 fSpan = m_fDuration - m_fImpactTime;
    if (m_bUseVignette && fSpan > fVIGNETTE_EPSILON && m_fVignetteMaxRadius > fVIGNETTE_EPSILON)
    {
        const u32 uVictim = rxCamera.GetVictimGuid();
        if (Talmor_BulletCam_Actors::Get().IsActor(uVictim))
        {
            const u32 uWanted = static_cast<u32>(Kelto_Random::GetIntInRange(static_cast<s32>(m_uMinDamagedBodyParts),
                                                                             static_cast<s32>(m_uMaxDamagedBodyParts)));
            const u32 uType = Talmor_Bullet_Camera::uDAMAGED_BODY_PART_TYPE;
            const u32 uRoot = Talmor_Bullet_Camera::uDAMAGED_BODY_PART_ROOT;
            const u32 uCount =
                Kelto_Blueprint_System::HasType(uType) ? Kelto_Blueprint_System::GetNumChildBlueprints(uType, uRoot, false) : 0;
            std::vector<VignetteCandidate> axChosen;
            if (uCount > 0 && uWanted > 0)
            {
                Kelto_PrimeSearch xSearch(static_cast<int>(uCount));
                // The search order decides which parts are taken: it stops at the first uWanted
                // that pass, which need not be the nearest ones. A negative index ends it early.
                for (int i = xSearch.GetNext(); i >= 0 && axChosen.size() < uWanted; i = xSearch.GetNext())
                {
                    const Kelto_Blueprint* pxPart =
                        Kelto_Blueprint_System::GetChildBlueprint(uType, uRoot, false, static_cast<u32>(i));
                    // Blueprints with children of their own are passed over, leaving only the
                    // leaves as parts.
                    if (!pxPart || Kelto_Blueprint_System::GetNumChildBlueprints(uType, pxPart->GetHashID(), true) > 0)
                        continue;
                    Kelto_OBB xBox;
                    if (!Talmor_Bullet_Camera::GetDamagedBodyPartBox(xBox, *pxPart, uVictim))
                        continue;
                    const Kelto_Vector_3 xPosition(xBox.GetCentre());
                    const f32 fDistance = (xPosition - m_xHitPoint).Magnitude();
                    if (fDistance > m_fBodyPartMaxDistance)
                        continue;
                    // Insertion keeps the list in ascending distance, so the nearest parts are
                    // added first if the camera's list fills up.
                    auto it = axChosen.begin();
                    while (it != axChosen.end() && it->fDistance < fDistance)
                        ++it;
                    axChosen.insert(it, VignetteCandidate{pxPart->GetHashID(), xPosition, fDistance});
                }
            }
            for (const VignetteCandidate& x : axChosen)
            {
                // Read before the part is added, so k is the new part's index and its time lands
                // in the matching slot.
                const u32 k = rxCamera.GetNumDamagedBodyParts();
                if (k >= Talmor_Bullet_Camera::uMAX_DAMAGED_BODY_PARTS)
                    break;
                rxCamera.AddDamagedBodyPart(x.uHash, x.xPosition);
                // The lag is a distance, not a time: the part is due once the sphere's radius
                // exceeds its distance by the lag. With radius 2, lag 0.5, span 1 and impact at 1,
                // a part at 0.5 gets (0.5 + 0.5) / 2 * 1 + 1 = 1.5, when the radius is 1. A
                // distance plus lag above the maximum radius gives a time after m_fDuration.
                m_afBodyPartTimes[k] = (x.fDistance + m_fVignetteDamageLag) / m_fVignetteMaxRadius * fSpan + m_fImpactTime;
            }
        }
        else
        {
            // A victim that isn't an actor has its listed parts timed at the impact itself,
            // without regard to distance.
            const u32 uParts = Kelto_Maths::Min(rxCamera.GetNumDamagedBodyParts(), Talmor_Bullet_Camera::uMAX_DAMAGED_BODY_PARTS);
            for (u32 u = 0; u < uParts; ++u)
                m_afBodyPartTimes[u] = m_fImpactTime;
        }
    }
    for (f32& rf : m_afVictimEffectTimes)
        rf = m_fImpactTime;
}

bool Talmor_BulletCam_HitPhase_Vignette::Update(f32& rfDt)
{
    // Kept from before the base update to catch the one call in which the hit happens; the
    // container is attached then and not again on later updates.
    const bool bHitBefore = m_bHitDone;
    const bool bResult = Talmor_BulletCam_HitPhase::Update(rfDt);
    if (!bHitBefore && m_bHitDone && m_uHitContainer != 0 && m_pxBulletCamera)
    {
        const u32 uVictim = m_pxBulletCamera->GetVictimGuid();
        Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
        if (Talmor_BulletCam_Actors::Get().IsActor(uVictim) && rxVictims.HasAnimation(uVictim))
            rxVictims.AttachContainer(uVictim, m_uHitContainerNode, m_uHitContainer, uHIT_CONTAINER_ATTACHMENT);
    }
    return bResult;
}

void Talmor_BulletCam_HitPhase_Vignette::End()
{
    if (m_pxBulletCamera)
    {
        const u32 uVictim = m_pxBulletCamera->GetVictimGuid();
        Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
        // The attachment is looked up by its ID, so nothing is sent if no container was attached
        // or it is already gone.
        if (Talmor_BulletCam_Actors::Get().IsActor(uVictim) && rxVictims.HasAnimation(uVictim))
            if (const u32 uAttachment = rxVictims.FindAttachment(uVictim, uHIT_CONTAINER_ATTACHMENT))
                rxVictims.SendContainerEvent(uAttachment, Kelto_GetHashID("finished"));
    }
    Talmor_BulletCam_HitPhase::End();
}

void Talmor_BulletCam_HitPhase_Vignette::GetCameraState(Kelto_Vector_3& rxBulletPosition,
                                                        Kelto_Vector_3& rxCameraPosition,
                                                        Kelto_Matrix_3x3& rxCameraOrientation)
{
    if (m_fTime < m_fImpactTime)
    {
        const f32 L = m_pxBulletCamera ? m_pxBulletCamera->GetPathLength() : 0.0f;
        // The bullet starts m_fBulletInitialImpactOffset away from the path's end and reaches it
        // at impact. With L = 100, an offset of -10 and impact at 2, time 1 gives 100 + 0.5 * -10
        // = 95.
        const f32 fDistance =
            m_fImpactTime > fVIGNETTE_EPSILON ? L + (1.0f - m_fTime / m_fImpactTime) * m_fBulletInitialImpactOffset : L;
        rxBulletPosition = Talmor_TrackingCameraPath::GetPosition(false, fDistance);
    }
    else
        rxBulletPosition = m_xHitPoint;
    // Both ramps share the impact offset, so the camera doesn't jump when the second takes over.
    const f32 fDistance =
        m_fTime < m_fImpactTime
            ? Ramp(m_fCameraOffsetInitial, m_fCameraOffsetImpact, 0.0f, m_fImpactTime, m_fTime)
            : Ramp(m_fCameraOffsetImpact, m_fCameraOffsetFinal, m_fImpactTime, m_fDuration, m_fTime);
    rxCameraPosition = m_xHitPoint + m_xCameraDirection * fDistance;
    Kelto_Matrix_3x3::FromDirection(rxCameraOrientation, rxBulletPosition - rxCameraPosition);
}

f32 Talmor_BulletCam_HitPhase_Vignette::GetFieldOfView() const
{
    // Split at the impact like the camera's offset, so zoom and movement change pace together.
    if (m_fTime < m_fImpactTime)
        return Ramp(m_fFieldOfViewInitial, m_fFieldOfViewImpact, 0.0f, m_fImpactTime, m_fTime);
    return Ramp(m_fFieldOfViewImpact, m_fFieldOfViewFinal, m_fImpactTime, m_fDuration, m_fTime);
}

void Talmor_BulletCam_HitPhase_Vignette::GetBulletDrawState(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation,
                                                            f32& rfRadius) const
{
    // The position and radius describe the sphere round the hit point, not the bullet in flight.
    // The orientation is left as passed in when there is no bullet camera.
    rxPosition = m_xHitPoint;
    if (m_pxBulletCamera)
        rxOrientation = m_pxBulletCamera->GetBulletOrientation();
    const f32 fSpan = m_fDuration - m_fImpactTime;
    if (m_fTime < m_fImpactTime)
        rfRadius = 0.0f;
    else if (fSpan <= fVIGNETTE_EPSILON)
        rfRadius = m_fVignetteMaxRadius;
    else
        rfRadius = (m_fTime - m_fImpactTime) / fSpan * m_fVignetteMaxRadius;
}
