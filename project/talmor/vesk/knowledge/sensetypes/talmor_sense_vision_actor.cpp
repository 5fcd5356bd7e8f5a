/*
 * Gives an AI soldier its sight. Each Update scores the other active actors for visibility, tests
 * the line of sight to those that score high enough, and moves their records between Unknown,
 * Current and Historical or drops them. A notice timer, driven by the scores, decides when a
 * sighting is confirmed. Records also arrive from messages, the squad and other outside knowledge,
 * and are stored so that the soldier must still notice the target itself. Between updates
 * UpdateCurrentKnowledge keeps Current records on their targets, and GetBestKnowledge picks the
 * candidate threat. Scoring reads the eye position and facing, so both are fetched first.
 */
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_actor.h"
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"

namespace
{
// Fills in the remaining arguments of the query so that it fits the LineOfSightQuery pointer
// below.
const Kelto_LOS_Result* QueryWorldAndEntities(const Kelto_LOS_InputData& xInput)
{
    return Talmor_LOS::QueryWorldAndEntities(xInput, 0, nullptr, 0, nullptr);
}

// Movement states in which a target stands out however it moves.
bool IsExposedMovementState(u32 uState)
{
    return uState == 0 || uState == 4 || uState == 5 || uState == 6 || uState == 8 || uState == 9;
}
} // namespace

// Static, so one replacement serves every soldier. SetLineOfSightQuery turns null back into this
// default, which is why the pointer is called without a test.
Talmor_Sense_Vision_Actor::LineOfSightQuery Talmor_Sense_Vision_Actor::s_pfnLineOfSight = &QueryWorldAndEntities;

Talmor_Sense_Vision_Actor::Talmor_Sense_Vision_Actor(Talmor_Knowledge_System_Actor* pxKnowledgeSystem)
    : Talmor_Sense_Vision(pxKnowledgeSystem)
{
    // Stands in until Initialise loads cone 0 from the settings.
    SetCone(fINITIAL_RANGE, fINITIAL_TANGENT, fINITIAL_TANGENT, fINITIAL_TANGENT);
}

Talmor_Knowledge_System_Actor* Talmor_Sense_Vision_Actor::GetActorSystem() const
{
    // The downcast relies on the constructor accepting nothing but an actor's knowledge system.
    // Null stays null, so callers test the result.
    return static_cast<Talmor_Knowledge_System_Actor*>(m_pxKnowledgeSystem);
}

void Talmor_Sense_Vision_Actor::RegisterConsoleVariables()
{
    // The existence test makes repeated registration harmless. The console gets the address of a
    // static flag, so one change applies to every soldier.
    if (!Kelto_CommandConsole::CmdExists(u"AI.Actor.Render.Frusta"))
        Kelto_CommandConsole::AddVar_Bool(u"AI.Actor.Render.Frusta", &s_bRenderFrusta);
    if (!Kelto_CommandConsole::CmdExists(u"AI.LOS.BBOnly"))
        Kelto_CommandConsole::AddVar_Bool(u"AI.LOS.BBOnly", &s_bBoundingBoxOnly);
}

void Talmor_Sense_Vision_Actor::SetLineOfSightQuery(LineOfSightQuery pfnQuery)
{
    s_pfnLineOfSight = pfnQuery ? pfnQuery : &QueryWorldAndEntities;
}

void Talmor_Sense_Vision_Actor::Initialise(Kelto_Blueprint* pxBlueprint)
{
    Talmor_Sense_Vision::Initialise(pxBlueprint);
    SetFieldOfView(0);
}

void Talmor_Sense_Vision_Actor::SetFieldOfView(u32 uConeIndex)
{
    // An index past the last cone leaves the working cone as it was.
    if (!m_pxKnowledgeSystem || uConeIndex >= m_pxKnowledgeSystem->GetSettings().GetFieldOfViewCount())
        return;
    const Talmor_FieldOfView& xCone = m_pxKnowledgeSystem->GetSettings().GetFieldOfView(uConeIndex);
    // The cone's up tangent bounds what lies below the eye line and its down tangent what lies above.
    SetCone(xCone.m_fRange, xCone.m_fTanHalfHorizontal, xCone.m_fTanVerticalUp, xCone.m_fTanVerticalDown);
}

Talmor_VisionTargetData Talmor_Sense_Vision_Actor::BuildTargetData(const Talmor_ServerEntity_Actor& xActor,
                                                                   const Kelto_Vector_3& xEye) const
{
    Talmor_VisionTargetData x;
    x.m_uGUID = xActor.GetGuid();
    x.m_uClassification = xActor.GetClassification();
    x.m_xPosition = xActor.GetPosition();
    Talmor_ServerEntity_Actor& rxActor = const_cast<Talmor_ServerEntity_Actor&>(xActor);
    // If the marker gives no transform, the eye is estimated by taking fTARGET_EYE_DROP off the y
    // of the actor's position.
    if (!rxActor.GetMarkerTransform(Talmor_Knowledge_System_Actor::uEYE_MARKER, &x.m_xEyePosition, nullptr, true, -1, false))
        x.m_xEyePosition = Kelto_Vector_3(x.m_xPosition.x, x.m_xPosition.y - fTARGET_EYE_DROP, x.m_xPosition.z);
    // Runs from the observer's eye to the target's eye. Normalise makes it a unit vector and
    // returns the eye-to-eye distance, so the two always belong together.
    x.m_xDirection = x.m_xEyePosition - xEye;
    x.m_fDistance = x.m_xDirection.Normalise();
    x.m_xVelocity = xActor.GetVelocity();
    x.m_uAllegiance = xActor.GetAllegiance();
    if (xActor.IsDead())
        x.m_uFlags |= Talmor_VisionTargetData::VISION_TARGET_DEAD;
    // Any stance other than 0 and 1 sets neither flag, and CalculateVisibility then applies the
    // standing factor.
    if (xActor.GetStance() == 1)
        x.m_uFlags |= Talmor_VisionTargetData::VISION_TARGET_PRONE;
    if (xActor.GetStance() == 0)
        x.m_uFlags |= Talmor_VisionTargetData::VISION_TARGET_CROUCHING;
    // The light level is filled for players alone, which is enough because CalculateVisibility
    // applies the light penalty to players alone.
    if (xActor.IsPlayer())
    {
        x.m_uFlags |= Talmor_VisionTargetData::VISION_TARGET_PLAYER;
        if (Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE))
            x.m_uFlags |= Talmor_VisionTargetData::VISION_TARGET_INVISIBLE;
        x.m_fLightLevel = xActor.GetLightLevel();
        x.m_uPlayerInfoGUID = xActor.GetPlayerInfoGuid();
    }
    // The carried body and the movement state are read from the client entity; without one the
    // target is never marked as low profile.
    if (Talmor_ClientEntity_Actor* pxClient = Talmor_ClientEntity_Actor::FindByGUID(x.m_uGUID))
    {
        x.m_uCarriedGUID = pxClient->GetCarriedBodyGuid();
        if (!IsExposedMovementState(pxClient->GetMovementState(false)))
            x.m_uFlags |= Talmor_VisionTargetData::VISION_TARGET_LOW_PROFILE;
    }
    return x;
}

// Adds up the cone scores and the moving bonus, scales the sum by posture and, for a player,
// subtracts a light penalty. Supposing cones worth 40 and 20 and a bonus of 10, the sum is 70; a
// crouching factor of 0.5 makes it 35, and half of a penalty of 20 leaves 25.
f32 Talmor_Sense_Vision_Actor::CalculateVisibility(const Talmor_VisionTargetData& xTarget)
{
    if (!m_pxKnowledgeSystem || (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_INVISIBLE))
        return 0.0f;
    const Talmor_Knowledge_Settings& rxSettings = m_pxKnowledgeSystem->GetSettings();
    Kelto_Vector_3 xForward = m_xFacing;
    xForward.Normalise();
    // The facing turned a quarter circle in the horizontal plane: (0, 0, 1) gives (1, 0, 0). A
    // facing straight up or down has no horizontal part, so the x axis is used instead.
    Kelto_Vector_3 xRight(xForward.z, 0.0f, -xForward.x);
    if (xRight.Normalise() == 0.0f)
        xRight = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    const Kelto_Vector_3 xUp = (-xRight) ^ xForward;
    const Kelto_Vector_3 xLocal(xRight.Dot(xTarget.m_xDirection), xUp.Dot(xTarget.m_xDirection),
                                xForward.Dot(xTarget.m_xDirection));
    f32 fSum = 0.0f;
    for (u32 u = 0; u < rxSettings.GetFieldOfViewCount(); ++u)
    {
        // Cones add up, so a target inside two of them collects both scores. The loop overwrites
        // the working cone, which afterwards is the last one in the settings.
        SetFieldOfView(u);
        if (IsInFieldOfView(xLocal) && m_fConeRange > xTarget.m_fDistance)
            fSum += rxSettings.GetConeScore(u, xTarget.m_fDistance);
    }
    if (xTarget.m_xVelocity.MagnitudeSquared() > fMOVING_SPEED_SQUARED)
        fSum += rxSettings.GetMovingTargetBonus();
    // Bodies skip the posture and light steps. Beyond fDEAD_SEEN_WITHIN the score is -1, which
    // fails the above-zero test that IsVisible makes for the dead.
    if (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_DEAD)
        return xTarget.m_fDistance > fDEAD_SEEN_WITHIN ? -1.0f : fSum;
    // The first match wins, so a low profile overrides the stance.
    if (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_LOW_PROFILE)
        fSum *= rxSettings.GetLowProfileFactor();
    else if (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_CROUCHING)
        fSum *= rxSettings.GetCrouchingFactor();
    else if (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_PRONE)
        fSum *= rxSettings.GetProneFactor();
    else
        fSum *= rxSettings.GetStandingFactor();
    if (!(xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_PLAYER))
        return fSum;
    const f32 fExponent = rxSettings.GetLightLevelExponent();
    const f32 fMin = rxSettings.GetLightLevelMin();
    const f32 fMax = rxSettings.GetLightLevelMax();
    const f32 fPenalty = rxSettings.GetLightLevelPenalty();
    KELTO_ASSERTF(fMin < fMax, "LightLevel Min Threshold should be less than Max Threshold, please check AI Vision ");
    // The fallback of 1 keeps the division below from meeting a zero or negative span when the two
    // thresholds are set wrongly.
    const f32 fSpan = fMax > fMin ? fMax - fMin : 1.0f;
    f32 fLight = 1.0f;
    // Rises from 0 at the minimum to 1 at the maximum. With limits of 0.2 and 0.6, a level of 0.4
    // gives 0.5; an exponent of 2 makes that 0.25, so three quarters of the penalty are taken off.
    if (xTarget.m_fLightLevel < fMin)
        fLight = 0.0f;
    else if (xTarget.m_fLightLevel <= fMax)
        fLight = (xTarget.m_fLightLevel - fMin) / fSpan;
    fSum -= (1.0f - std::pow(fLight, fExponent)) * fPenalty;
    // Only a player's score is clamped, since only the light penalty can push it below zero here.
    return fSum < 0.0f ? 0.0f : (fSum > Vesk_Knowledge::fNEVER ? Vesk_Knowledge::fNEVER : fSum);
}

bool Talmor_Sense_Vision_Actor::IsLineOfSightBlocked(const Talmor_VisionTargetData& xTarget)
{
    const Talmor_Knowledge_System_Actor* pxSystem = GetActorSystem();
    const Talmor_ServerEntity_Actor* pxOwner = pxSystem ? pxSystem->GetOwnerActor() : nullptr;
    // The ray starts at the soldier's eye and ends at the target's distance. A low-profile target
    // sets the same argument as the AI.LOS.BBOnly variable does.
    const Kelto_LOS_InputData xInput(m_xPosition, xTarget.m_xDirection, pxOwner ? pxOwner->GetGuid() : 0, xTarget.m_fDistance,
                                     s_bBoundingBoxOnly || (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_LOW_PROFILE),
                                     uLOS_COLLISION_FLAGS);
    const Kelto_LOS_Result* pxResult = nullptr;
    {
        // The inner braces end this scope object as soon as the query returns, so it covers this
        // one query and nothing after it.
        const Talmor_LOS_AIQueryScope xScope;
        pxResult = s_pfnLineOfSight(xInput);
    }
    // No result counts as blocked, so a failed query can never reveal a target.
    if (!pxResult)
        return true;
    if (pxResult->m_bHitWorld)
        return true;
    // Hitting the body a target carries counts as hitting the target. The uNO_GUID test keeps a
    // target that carries nothing from matching a result with no entity.
    const bool bHitTarget = pxResult->m_uEntityHit == xTarget.m_uGUID ||
                            (xTarget.m_uCarriedGUID != Vesk_Knowledge::uNO_GUID && pxResult->m_uEntityHit == xTarget.m_uCarriedGUID);
    // A hit on some other entity still counts as a clear view if it lies within fSAME_DISTANCE of
    // the target's own distance.
    return !bHitTarget && !(std::fabs(pxResult->m_fDistanceToIntersection - xTarget.m_fDistance) < fSAME_DISTANCE);
}

// Tells which bodies are not worth remembering: the state updates drop a dead foe, while a body of
// the soldier's own side is kept as VISION_DEAD. Without an owner no one is a foe.
bool Talmor_Sense_Vision_Actor::IsDeadFoe(const Talmor_VisionTargetData& xTarget) const
{
    const Talmor_Knowledge_System_Actor* pxSystem = GetActorSystem();
    const Talmor_ServerEntity_Actor* pxOwner = pxSystem ? pxSystem->GetOwnerActor() : nullptr;
    return (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_DEAD) && pxOwner &&
           xTarget.m_uAllegiance != pxOwner->GetAllegiance();
}

// A living target must reach the threshold, a body only needs a score above zero. The knowledge
// system must exist; Update checks that before any path that leads here.
bool Talmor_Sense_Vision_Actor::IsVisible(const Talmor_VisionTargetData& xTarget, f32 fScore) const
{
    const f32 fThreshold = m_pxKnowledgeSystem->GetSettings().GetVisionNoticeThreshold();
    return fScore >= fThreshold || (fScore > 0.0f && (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_DEAD));
}

// Writes only where the target is, the eye into m_xPosition and the body into m_xEntityPosition.
// State, ages and score are left to the caller.
void Talmor_Sense_Vision_Actor::Refresh(Vesk_Knowledge& rxRecord, const Talmor_VisionTargetData& xTarget) const
{
    rxRecord.m_xPosition = xTarget.m_xEyePosition;
    rxRecord.m_xEntityPosition = xTarget.m_xPosition;
    rxRecord.m_fDistance = xTarget.m_fDistance;
    rxRecord.m_xDirection = xTarget.m_xDirection;
}

// Takes over the record it is given. It ends up either in the seen list or released with null
// returned, so the caller must go on with the returned pointer only.
Vesk_Knowledge* Talmor_Sense_Vision_Actor::CreateKnowledge(const Talmor_VisionTargetData& xTarget, Vesk_Knowledge* pxRecord)
{
    if (!pxRecord)
        return nullptr;
    pxRecord->m_uID = Talmor_Knowledge_System::NewKnowledgeID();
    pxRecord->m_uGUID = xTarget.m_uGUID;
    pxRecord->m_uClassification = xTarget.m_uClassification;
    pxRecord->m_eSenseType = VESK_SENSE_TYPE_VISION;
    pxRecord->m_uSenseSubType = Vesk_Knowledge::VISION_UNKNOWN;
    pxRecord->m_eState = Vesk_Knowledge::STATE_UNKNOWN;
    pxRecord->m_fTimeSinceUpdate = 0.0f;
    pxRecord->m_fTimeSinceAcquired = 0.0f;
    pxRecord->m_fTimeSincePerceived = Vesk_Knowledge::fNEVER;
    pxRecord->m_fScore = 0.0f;
    Refresh(*pxRecord, xTarget);
    pxRecord->m_fNoticeTimer = Vesk_Knowledge::fNEVER;
    pxRecord->m_bMatchesTargetingPriority = m_pxKnowledgeSystem && m_pxKnowledgeSystem->MatchesTargetingPriority(xTarget.m_uGUID);
    pxRecord->m_uReporterGUID = Vesk_Knowledge::uNO_GUID;
    if (!InsertSeen(pxRecord))
    {
        ReleaseRecord(pxRecord);
        return nullptr;
    }
    return pxRecord;
}

void Talmor_Sense_Vision_Actor::SendSightingReward(const Talmor_VisionTargetData& xTarget) const
{
    const Talmor_Knowledge_System_Actor* pxSystem = GetActorSystem();
    const Talmor_ServerEntity_Actor* pxOwner = pxSystem ? pxSystem->GetOwnerActor() : nullptr;
    // The second word is not used: zero.
    u8 aucData[8] = {};
    // Written low byte first, so the payload does not depend on the machine's byte order:
    // 0x11223344 goes out as 44 33 22 11.
    for (u32 u = 0; u < 4; ++u)
        aucData[u] = static_cast<u8>(uREWARD_SIGHTED >> (8 * u));
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER_REWARD_EVENT, sizeof(aucData), 0, aucData);
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(true);
    // Addressed to the player info entity rather than to the actor that was seen.
    pxMessage->SetToGuid(xTarget.m_uPlayerInfoGUID);
    pxMessage->SetFromGuid(pxOwner ? pxOwner->GetGuid() : Vesk_Knowledge::uNO_GUID);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Talmor_Sense_Vision_Actor::NewSighting(const Talmor_VisionTargetData& xTarget, Vesk_Knowledge* pxRecord, f32 fScore)
{
    const bool bDead = (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_DEAD) != 0;
    // Bodies of foes are turned away here, so the only bodies that get a record are those of the
    // soldier's own side.
    const bool bWanted = IsVisible(xTarget, fScore) && (!bDead || !IsDeadFoe(xTarget));
    // The score is tested before the line of sight, which saves a ray for every target that scores
    // too low. A failed CreateKnowledge has already released the record, and its null replaces the
    // pointer, so the release below cannot return it twice.
    if (!bWanted || IsLineOfSightBlocked(xTarget) || !(pxRecord = CreateKnowledge(xTarget, pxRecord)))
    {
        ReleaseRecord(pxRecord);
        return;
    }
    pxRecord->m_fScore = fScore;
    // A body needs no noticing: it is Current at once and its timer stays at fNEVER.
    if (bDead)
    {
        pxRecord->m_uSenseSubType = Vesk_Knowledge::VISION_DEAD;
        pxRecord->m_eState = Vesk_Knowledge::STATE_CURRENT;
        return;
    }
    pxRecord->m_uSenseSubType = Vesk_Knowledge::VISION_ENEMY;
    pxRecord->m_eState = Vesk_Knowledge::STATE_UNKNOWN;
    // The timer starts at the limit and has to be worked down to zero by good scores before the
    // sighting becomes Current.
    pxRecord->m_fNoticeTimer = m_pxKnowledgeSystem->GetSettings().GetVisionNoticeLimit();
    // Sent when the record is created, before the sighting is confirmed.
    if (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_PLAYER)
        SendSightingReward(xTarget);
}

bool Talmor_Sense_Vision_Actor::UpdateUnknown(Vesk_Knowledge*& rpxRecord, const Talmor_VisionTargetData& xTarget, f32 fScore)
{
    const Talmor_Knowledge_Settings& rxSettings = m_pxKnowledgeSystem->GetSettings();
    const f32 fThreshold = rxSettings.GetVisionNoticeThreshold();
    const f32 fLimit = rxSettings.GetVisionNoticeLimit();
    if (IsDeadFoe(xTarget))
    {
        RemoveSeen(rpxRecord);
        return false;
    }
    Vesk_Knowledge& r = *rpxRecord;
    // Moves by the score stored at the last update, once per update whatever its length. With a
    // threshold of 50, a limit of 100 and a steady 80, the timer runs 100, 70, 40, 10, -20 and the
    // target is noticed on the fourth update.
    r.m_fNoticeTimer += fThreshold - r.m_fScore;
    if (!IsVisible(xTarget, fScore))
    {
        // Low scores push the timer back up. With a threshold of 50 and a limit of 100, a stored
        // score of 20 takes a timer of 70 to 100, which is still held, and then to 130, which
        // drops the record.
        if (r.m_fNoticeTimer > fLimit)
        {
            RemoveSeen(rpxRecord);
            return false;
        }
        r.m_fScore = fScore;
        return true;
    }
    if (IsLineOfSightBlocked(xTarget))
    {
        // Held just under the threshold, so the timer climbs by fHIDDEN_SCORE_DROP at each update
        // while the target stays hidden.
        r.m_fScore = fThreshold - fHIDDEN_SCORE_DROP;
        if (r.m_fNoticeTimer > fLimit)
        {
            RemoveSeen(rpxRecord);
            return false;
        }
        return true;
    }
    // Not noticed yet: only the score is kept, for the next timer step. The stored position
    // remains that of the first sighting until the timer runs out.
    if (r.m_fNoticeTimer > 0.0f)
    {
        r.m_fScore = fScore;
        return true;
    }
    r.m_eState = Vesk_Knowledge::STATE_CURRENT;
    r.m_fNoticeTimer = Vesk_Knowledge::fNEVER;
    // From here on this is the soldier's own knowledge, and without a reporter Update may pass it
    // to the squad.
    r.m_uReporterGUID = Vesk_Knowledge::uNO_GUID;
    if (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_DEAD)
    {
        r.m_uSenseSubType = Vesk_Knowledge::VISION_DEAD;
        r.m_fScore = 0.0f;
        return true;
    }
    r.m_fScore = fScore;
    Refresh(r, xTarget);
    r.m_fTimeSinceUpdate = 0.0f;
    r.m_fTimeSinceAcquired = 0.0f;
    r.m_fTimeSincePerceived = 0.0f;
    return true;
}

bool Talmor_Sense_Vision_Actor::UpdateCurrent(Vesk_Knowledge*& rpxRecord, const Talmor_VisionTargetData& xTarget, f32 fScore)
{
    const Talmor_Knowledge_Settings& rxSettings = m_pxKnowledgeSystem->GetSettings();
    const f32 fThreshold = rxSettings.GetVisionNoticeThreshold();
    Vesk_Knowledge& r = *rpxRecord;
    // Keeps a nearby current threat from being lost to a poor score by lifting it to the
    // threshold. The distance is the one last stored in the record, and the line of sight below
    // must still be clear.
    if ((xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_CURRENT_THREAT) && fThreshold > fScore &&
        rxSettings.GetCurrentThreatFullVisibilityRange() > r.m_fDistance)
        fScore = fThreshold;
    if (IsDeadFoe(xTarget))
    {
        RemoveSeen(rpxRecord);
        return false;
    }
    if (!IsVisible(xTarget, fScore))
    {
        // One update below the threshold is enough to lose a Current target. The record keeps the
        // last known position, because Refresh is not called.
        r.m_eState = Vesk_Knowledge::STATE_HISTORICAL;
        r.m_fScore = fScore;
        return true;
    }
    r.m_fScore = fScore;
    if (IsLineOfSightBlocked(xTarget))
        r.m_eState = Vesk_Knowledge::STATE_HISTORICAL;
    else if (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_DEAD)
    {
        r.m_uSenseSubType = Vesk_Knowledge::VISION_DEAD;
        r.m_fScore = 0.0f;
        r.m_fTimeSinceUpdate = 0.0f;
    }
    else
    {
        Refresh(r, xTarget);
        r.m_fTimeSinceUpdate = 0.0f;
        r.m_fTimeSincePerceived = 0.0f;
    }
    return true;
}

bool Talmor_Sense_Vision_Actor::UpdateHistorical(Vesk_Knowledge*& rpxRecord, const Talmor_VisionTargetData& xTarget,
                                                 f32 fScore)
{
    const Talmor_Knowledge_Settings& rxSettings = m_pxKnowledgeSystem->GetSettings();
    const f32 fThreshold = rxSettings.GetVisionNoticeThreshold();
    const f32 fLimit = rxSettings.GetVisionNoticeLimit();
    Vesk_Knowledge& r = *rpxRecord;
    // fNEVER marks a timer that is not running. It must not be stepped, as the comparisons further
    // down look for exactly that value.
    if (r.m_fNoticeTimer != Vesk_Knowledge::fNEVER)
        r.m_fNoticeTimer += fThreshold - r.m_fScore;
    if (IsDeadFoe(xTarget))
    {
        RemoveSeen(rpxRecord);
        return false;
    }
    const bool bVisible = IsVisible(xTarget, fScore);
    const bool bDead = (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_DEAD) != 0;
    if (bVisible && bDead)
    {
        r.m_uSenseSubType = Vesk_Knowledge::VISION_DEAD;
        r.m_fScore = 0.0f;
        if (!IsLineOfSightBlocked(xTarget))
        {
            r.m_fTimeSinceUpdate = 0.0f;
            r.m_fTimeSincePerceived = 0.0f;
            r.m_fNoticeTimer = Vesk_Knowledge::fNEVER;
            r.m_uReporterGUID = Vesk_Knowledge::uNO_GUID;
        }
        return true;
    }
    if (!bVisible)
    {
        r.m_fScore = fScore;
        // The attempt to notice the target again is given up, but the record stays. An Unknown
        // record is removed at this same point.
        if (r.m_fNoticeTimer > fLimit)
            r.m_fNoticeTimer = Vesk_Knowledge::fNEVER;
        return true;
    }
    if (IsLineOfSightBlocked(xTarget))
    {
        r.m_fScore = fThreshold - fHIDDEN_SCORE_DROP;
        if (r.m_fNoticeTimer > fLimit)
            r.m_fNoticeTimer = Vesk_Knowledge::fNEVER;
        return true;
    }
    // The first clear view of a remembered target only starts the timer at the limit, so it has to
    // be noticed again just like a new one.
    if (r.m_fNoticeTimer == Vesk_Knowledge::fNEVER)
    {
        r.m_fNoticeTimer = fLimit;
        r.m_fScore = fScore;
        return true;
    }
    r.m_fScore = fScore;
    // Noticed again: the record becomes Current, its position is renewed and its ages restart. The
    // reporter is cleared, so knowledge that came from the squad now counts as the soldier's own.
    if (r.m_fNoticeTimer <= 0.0f)
    {
        r.m_eState = Vesk_Knowledge::STATE_CURRENT;
        Refresh(r, xTarget);
        r.m_fNoticeTimer = Vesk_Knowledge::fNEVER;
        r.m_fTimeSinceUpdate = 0.0f;
        r.m_fTimeSinceAcquired = 0.0f;
        r.m_fTimeSincePerceived = 0.0f;
        r.m_uReporterGUID = Vesk_Knowledge::uNO_GUID;
    }
    else if (r.m_fNoticeTimer > fLimit)
    {
        r.m_fNoticeTimer = Vesk_Knowledge::fNEVER;
    }
    return true;
}

void Talmor_Sense_Vision_Actor::Update(f32 fSeconds)
{
    Talmor_Knowledge_System_Actor* pxSystem = GetActorSystem();
    if (!pxSystem)
    {
        KELTO_ASSERTF(pxSystem, "Someone really should change this pointer to a reference if there's no way it can be NULL...\n");
        return;
    }
    // Must come before the loop: the target directions, the scores and the line of sight all start
    // from this eye position and facing.
    pxSystem->GetEyePositionAndDirection(m_xPosition, m_xFacing);
    const bool bCanForget = pxSystem->CanForgetKnowledge();
    const Vesk_Project_Brain* pxBrain = pxSystem->GetBrain();
    u32 uThreatGuid = Vesk_Knowledge::uNO_GUID;
    // Only an aggressive soldier has a threat to favour; otherwise the GUID stays uNO_GUID.
    if (pxBrain && pxBrain->GetAlertState() == Vesk_Project_Brain::ALERT_AGGRESSIVE)
        if (const Vesk_Knowledge* pxThreat = pxSystem->GetCurrentThreat())
            uThreatGuid = pxThreat->m_uGUID;
    Talmor_Sense_Vision::Update(fSeconds);
    const Talmor_ServerEntity_Actor* pxOwner = pxSystem->GetOwnerActor();
    const Talmor_Knowledge_Settings& rxSettings = pxSystem->GetSettings();
    const f32 fReportDelay = rxSettings.GetSquadReportDelay();
    const f32 fMemoryTime = rxSettings.GetVisionMemoryTime();

    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> xIt(&Talmor_ServerEntity_Actor::GetList(), true); !xIt.IsFinished();
         xIt.Next())
    {
        Talmor_ServerEntity_Actor* pxActor = xIt.GetCurrent();
        if (!pxActor->IsActive() || pxActor == pxOwner)
            continue;
        // Allies are seen only as bodies.
        if (pxOwner && pxActor->GetAllegiance() == pxOwner->GetAllegiance() && !pxActor->IsDead())
            continue;
        Talmor_VisionTargetData xTarget = BuildTargetData(*pxActor, m_xPosition);
        if (xTarget.m_uGUID == uThreatGuid)
            xTarget.m_uFlags |= Talmor_VisionTargetData::VISION_TARGET_CURRENT_THREAT;
        const f32 fScore = CalculateVisibility(xTarget);
        Vesk_Knowledge* pxRecord = FindSeen(xTarget.m_uGUID);
        if (!pxRecord)
        {
            // NewSighting takes over the fresh record and releases it if the target is not worth
            // one, so nothing needs freeing here.
            NewSighting(xTarget, Talmor_Knowledge_System::AllocateKnowledge(), fScore);
            continue;
        }
        // Aged before the state methods run, because those set the ages back to 0 when the target
        // is seen.
        pxRecord->m_fTimeSinceUpdate += fSeconds;
        pxRecord->m_fTimeSinceAcquired += fSeconds;
        pxRecord->m_fTimeSincePerceived += fSeconds;
        // False means that the record was released, and it must not be touched again in this pass.
        bool bHeld = true;
        switch (pxRecord->m_eState)
        {
        case Vesk_Knowledge::STATE_UNKNOWN: bHeld = UpdateUnknown(pxRecord, xTarget, fScore); break;
        case Vesk_Knowledge::STATE_CURRENT: bHeld = UpdateCurrent(pxRecord, xTarget, fScore); break;
        case Vesk_Knowledge::STATE_HISTORICAL: bHeld = UpdateHistorical(pxRecord, xTarget, fScore); break;
        case Vesk_Knowledge::STATE_DONT_CARE:
            // A dismissed record is dropped and the target judged afresh as a new sighting. A
            // dismissed body stays dismissed.
            if (pxRecord->m_uSenseSubType != Vesk_Knowledge::VISION_DEAD)
            {
                RemoveSeen(pxRecord);
                NewSighting(xTarget, Talmor_Knowledge_System::AllocateKnowledge(), fScore);
                bHeld = false;
            }
            break;
        default:
        {
            // A restored record can hold any state; it would be met at every update.
            static Kelto_ReportLimiter s_xState;
            KELTO_LIMITED_ASSERTF(s_xState, "%s", "Unhandled vision knowledge type!\n");
            break;
        }
        }
        if (!bHeld || !pxRecord)
            continue;
        // Only knowledge without a reporter goes out, so what the squad told this soldier is not
        // echoed back. With a delay of 2 seconds, a target last perceived 3 seconds ago qualifies
        // as long as that is under fSQUAD_REPORT_LIMIT, and so does a Current one acquired 3
        // seconds ago.
        if (pxRecord->m_uReporterGUID == Vesk_Knowledge::uNO_GUID &&
            ((fReportDelay < pxRecord->m_fTimeSincePerceived && pxRecord->m_fTimeSincePerceived < fSQUAD_REPORT_LIMIT) ||
             (pxRecord->m_eState == Vesk_Knowledge::STATE_CURRENT && fReportDelay < pxRecord->m_fTimeSinceAcquired)))
            pxSystem->ReportToSquad(*pxRecord);
        // Comes last because the record may be released here, and the report above still reads it.
        if (bCanForget && fMemoryTime < pxRecord->m_fTimeSinceUpdate)
            RemoveSeen(pxRecord);
    }

    // A record whose entity is gone would otherwise never be visited again, never expire and could
    // stay the threat; records of entities that exist but were passed over stay.
    for (Vesk_Knowledge* pxRecord : GetSeenRecords())
        if (!Kelto_Entity_System::FindServerEntity(pxRecord->m_uGUID, true))
            RemoveSeen(pxRecord);
}

void Talmor_Sense_Vision_Actor::UpdateCurrentKnowledge(f32 fSeconds)
{
    Talmor_Sense_Vision::UpdateCurrentKnowledge(fSeconds);
    Talmor_Knowledge_System_Actor* pxSystem = GetActorSystem();
    if (!pxSystem)
        return;
    pxSystem->GetEyePositionAndDirection(m_xPosition, m_xFacing);
    // Runs for every soldier every frame and only rewrites records in place.
    ForEachSeen([this](Vesk_Knowledge* pxRecord) {
        // Other states are left to Update, which alone tests the line of sight and changes states.
        // Until it next runs, a Current record follows its target even behind cover.
        if (pxRecord->m_eState != Vesk_Knowledge::STATE_CURRENT)
            return;
        const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxRecord->m_uGUID);
        // An entity that is gone is left for the sweep at the end of Update, as nothing may leave
        // the list during this walk.
        if (!pxActor)
            return;
        const Talmor_VisionTargetData xTarget = BuildTargetData(*pxActor, m_xPosition);
        if (xTarget.m_uFlags & Talmor_VisionTargetData::VISION_TARGET_DEAD)
        {
            pxRecord->m_uSenseSubType = Vesk_Knowledge::VISION_DEAD;
            pxRecord->m_fScore = 0.0f;
            pxRecord->m_fTimeSinceUpdate = 0.0f;
            return;
        }
        pxRecord->m_fScore = CalculateVisibility(xTarget);
        Refresh(*pxRecord, xTarget);
        pxRecord->m_fTimeSinceUpdate = 0.0f;
        pxRecord->m_fTimeSincePerceived = 0.0f;
    });
}

bool Talmor_Sense_Vision_Actor::HandleMessage(const Kelto_Message* pxMessage)
{
    if (!pxMessage || (pxMessage->GetID() != TALMOR_MSGID_ADD_KNOWLEDGE && pxMessage->GetID() != TALMOR_MSGID_REMOVE_KNOWLEDGE))
        return Talmor_Sense_Vision::HandleMessage(pxMessage);
    const bool bAdd = pxMessage->GetID() == TALMOR_MSGID_ADD_KNOWLEDGE;
    // A payload too short for its fields is no request.
    u32 uSense = 0;
    u32 uSubType = 0;
    u32 uReference = 0;
    u32 uValue = 0;
    // Three words for a removal, a fourth at offset 12 for an addition. The size is tested first,
    // and the reads stop at the first one that fails.
    if (pxMessage->GetDataSize() < (bAdd ? uADD_KNOWLEDGE_BYTES : uREMOVE_KNOWLEDGE_BYTES) || !pxMessage->ReadU32(0, uSense) ||
        !pxMessage->ReadU32(4, uSubType) || !pxMessage->ReadU32(8, uReference) || (bAdd && !pxMessage->ReadU32(12, uValue)))
        return false;
    if (uSense != static_cast<u32>(VESK_SENSE_TYPE_VISION))
        return false;
    Talmor_Knowledge_System_Actor* pxSystem = GetActorSystem();
    // The message was meant for vision, so it counts as handled although nothing can be done with
    // it.
    if (!pxSystem)
        return true;
    const u32 uGuid = pxSystem->ResolveTargetGUID(uReference);
    Vesk_Knowledge* pxRecord = FindSeen(uGuid);
    if (!bAdd)
    {
        // RemoveSeen passes over null, so removing a target that has no record is still answered
        // with true.
        RemoveSeen(pxRecord);
        return true;
    }
    u32 uClassification = 0;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xEye(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xDirection(0.0f, 0.0f, 0.0f);
    f32 fDistance = Vesk_Knowledge::fNEVER;
    if (!pxSystem->GetEntityPerceptionData(uGuid, uClassification, xPosition, xEye, xDirection, fDistance))
        return true;
    // An existing record is rewritten in place and keeps its ID, its reporter and its time since
    // perceived.
    const bool bNew = pxRecord == nullptr;
    if (bNew)
    {
        pxRecord = Talmor_Knowledge_System::AllocateKnowledge();
        if (!pxRecord)
            return true;
        pxRecord->m_uID = Talmor_Knowledge_System::NewKnowledgeID();
        pxRecord->m_uGUID = uGuid;
        pxRecord->m_uClassification = uClassification;
        pxRecord->m_eSenseType = VESK_SENSE_TYPE_VISION;
        pxRecord->m_fTimeSincePerceived = Vesk_Knowledge::fNEVER;
        pxRecord->m_uReporterGUID = Vesk_Knowledge::uNO_GUID;
    }
    f32 fValue = 0.0f;
    // The fourth word carries the bits of a float, so it is copied and not converted: 0x3F800000
    // becomes 1.0.
    std::memcpy(&fValue, &uValue, sizeof(fValue));
    pxRecord->m_uSenseSubType = uSubType;
    // Told, not seen: the target is remembered at this place, and with the timer at fNEVER it must
    // be noticed in full before the record turns Current.
    pxRecord->m_eState = Vesk_Knowledge::STATE_HISTORICAL;
    pxRecord->m_fTimeSinceUpdate = 0.0f;
    pxRecord->m_fTimeSinceAcquired = 0.0f;
    pxRecord->m_fScore = fValue;
    pxRecord->m_xPosition = xEye;
    pxRecord->m_xEntityPosition = xPosition;
    pxRecord->m_xDirection = xDirection;
    pxRecord->m_fDistance = fDistance;
    pxRecord->m_fNoticeTimer = Vesk_Knowledge::fNEVER;
    pxRecord->m_bMatchesTargetingPriority = pxSystem->MatchesTargetingPriority(uGuid);
    // Only a new record needs listing. If that fails, no one else holds it, so it is released
    // here.
    if (bNew && !InsertSeen(pxRecord))
        ReleaseRecord(pxRecord);
    return true;
}

void Talmor_Sense_Vision_Actor::DebugRender()
{
    // The platform's debug lines have no width, so the line is drawn at the one width there is.
    Kelto_Primitive_Render::AddLineIfEnabled(m_xPosition, m_xPosition + m_xFacing, 0x8000FF00u);
    Vesk_Project_Brain* pxBrain = m_pxKnowledgeSystem ? m_pxKnowledgeSystem->GetBrain() : nullptr;
    if (pxBrain)
    {
        for (const Vesk_Knowledge* pxRecord : GetSeenRecords())
        {
            const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxRecord->m_uGUID);
            if (!pxActor || !pxActor->IsPlayer())
                continue;
            u32 uColour = 0xFFFFFFFFu;
            switch (pxRecord->m_eState)
            {
            case Vesk_Knowledge::STATE_CURRENT:
                uColour = 0xFFFF0000u;
                break;
            case Vesk_Knowledge::STATE_UNKNOWN:
                uColour = 0xFFFFFF00u;
                break;
            case Vesk_Knowledge::STATE_HISTORICAL:
                // With its timer running, a Historical record is being noticed again and takes the
                // colour of an Unknown one.
                uColour = pxRecord->m_fNoticeTimer != Vesk_Knowledge::fNEVER ? 0xFFFFFF00u : 0xFF00FF00u;
                break;
            default:
                break;
            }
            char acText[32];
            // Text longer than the buffer is cut to 31 characters and the terminator.
            std::snprintf(acText, sizeof(acText), "Vis: %.0f\n", static_cast<double>(pxRecord->m_fScore));
            // Keyed by the player so each one's line is replaced as its score moves; shown for this frame only.
            pxBrain->AddDebugText(acText, 0.0f, fDEBUG_TEXT_RANGE, uColour, pxRecord->m_uGUID);
        }
    }
    if (s_bRenderFrusta && m_pxKnowledgeSystem && m_pxKnowledgeSystem->GetBrain())
        m_pxKnowledgeSystem->GetSettings().DrawFieldsOfView(m_pxKnowledgeSystem->GetBrain()->GetServerActor(), false,
                                                            static_cast<u32>(m_pxKnowledgeSystem->GetBrain()->GetAlertState()));
}

void Talmor_Sense_Vision_Actor::RefreshTargetingPriority()
{
    // Without a knowledge system no record matches.
    for (Vesk_Knowledge* pxRecord : GetSeenRecords())
        pxRecord->m_bMatchesTargetingPriority = m_pxKnowledgeSystem && m_pxKnowledgeSystem->MatchesTargetingPriority(pxRecord->m_uGUID);
}

Vesk_Knowledge* Talmor_Sense_Vision_Actor::FindKnowledge(u32 uGuid)
{
    Vesk_Knowledge* pxRecord = FindSeen(uGuid);
    // The body's record stays in the list and is only withheld from this lookup; FindSeen still
    // returns it.
    if (pxRecord && pxRecord->m_uSenseSubType == Vesk_Knowledge::VISION_DEAD && m_pxKnowledgeSystem &&
        m_pxKnowledgeSystem->GetSettings().GetIgnoreDeadBodies())
        return nullptr;
    return pxRecord;
}

Vesk_Knowledge* Talmor_Sense_Vision_Actor::GetBestKnowledge()
{
    const bool bIgnoreDead = m_pxKnowledgeSystem && m_pxKnowledgeSystem->GetSettings().GetIgnoreDeadBodies();
    Vesk_Knowledge* pxBest = nullptr;
    for (Vesk_Knowledge* pxRecord : GetSeenRecords())
    {
        // Sightings not yet confirmed, dismissed records and excluded targets cannot be a threat.
        // If nothing else is listed, the result is null.
        if (pxRecord->m_eState == Vesk_Knowledge::STATE_UNKNOWN || pxRecord->m_eState == Vesk_Knowledge::STATE_DONT_CARE ||
            (m_pxKnowledgeSystem && m_pxKnowledgeSystem->IsExcludedByTargetingPriority(pxRecord)) ||
            (bIgnoreDead && pxRecord->m_uSenseSubType == Vesk_Knowledge::VISION_DEAD))
            continue;
        if (!pxBest)
        {
            pxBest = pxRecord;
            continue;
        }
        // The targeting priority outranks kind, state and score, so the comparison below is only
        // made between two records that agree on it.
        if (pxRecord->m_bMatchesTargetingPriority != pxBest->m_bMatchesTargetingPriority)
        {
            if (pxRecord->m_bMatchesTargetingPriority)
                pxBest = pxRecord;
            continue;
        }
        switch (pxBest->m_uSenseSubType)
        {
        case Vesk_Knowledge::VISION_ENEMY:
            // An enemy never gives way to an ally or a body. Against another enemy, a lower state
            // value or a higher score is enough.
            if (pxRecord->m_uSenseSubType != Vesk_Knowledge::VISION_ALLY && pxRecord->m_uSenseSubType != Vesk_Knowledge::VISION_DEAD &&
                (pxRecord->m_eState < pxBest->m_eState || pxRecord->m_fScore > pxBest->m_fScore))
                pxBest = pxRecord;
            break;
        case Vesk_Knowledge::VISION_ALLY:
        case Vesk_Knowledge::VISION_DEAD:
            // An ally or a body gives way to any enemy, and to another ally or body only on a
            // lower state value.
            if (pxRecord->m_uSenseSubType == Vesk_Knowledge::VISION_ENEMY || pxRecord->m_eState < pxBest->m_eState)
                pxBest = pxRecord;
            break;
        default:
        {
            static Kelto_ReportLimiter s_xSubType;
            KELTO_LIMITED_ASSERTF(s_xSubType, "Invalid type variable in vision knowledge %d\n",
                                  static_cast<int>(pxBest->m_uSenseSubType));
            break;
        }
        }
    }
    return pxBest;
}

void Talmor_Sense_Vision_Actor::AddExternalKnowledge(const Vesk_Knowledge& xRecord)
{
    Talmor_Knowledge_System_Actor* pxSystem = GetActorSystem();
    if (!pxSystem)
        return;
    const Talmor_ServerEntity_Actor* pxOwner = pxSystem->GetOwnerActor();
    // The direction and distance are worked out anew from this soldier, because those in the
    // incoming record need not be from its position.
    Kelto_Vector_3 xDirection = xRecord.m_xPosition - (pxOwner ? pxOwner->GetPosition() : m_xPosition);
    const f32 fDistance = xDirection.Normalise();
    Vesk_Knowledge* pxTarget = FindSeen(xRecord.m_uGUID);
    const bool bNew = pxTarget == nullptr;
    if (bNew)
    {
        pxTarget = Talmor_Knowledge_System::AllocateKnowledge();
        if (!pxTarget)
            return;
        pxTarget->m_uID = Talmor_Knowledge_System::NewKnowledgeID();
        // Only a new record gets a state; one already held keeps the state this soldier's own eyes
        // gave it.
        pxTarget->m_eState = Vesk_Knowledge::STATE_HISTORICAL;
    }
    pxTarget->m_uGUID = xRecord.m_uGUID;
    pxTarget->m_uClassification = xRecord.m_uClassification;
    pxTarget->m_eSenseType = xRecord.m_eSenseType;
    pxTarget->m_uSenseSubType = xRecord.m_uSenseSubType;
    pxTarget->m_fTimeSinceUpdate = xRecord.m_fTimeSinceUpdate;
    pxTarget->m_fTimeSinceAcquired = xRecord.m_fTimeSinceAcquired;
    pxTarget->m_fTimeSincePerceived = xRecord.m_fTimeSincePerceived;
    pxTarget->m_fScore = 0.0f;
    pxTarget->m_xPosition = xRecord.m_xPosition;
    pxTarget->m_xEntityPosition = xRecord.m_xEntityPosition;
    pxTarget->m_xDirection = xDirection;
    pxTarget->m_fDistance = fDistance;
    // Zero counts as a running timer, unlike fNEVER. As the score is 0 too, the next step in the
    // Unknown or Historical state adds the whole threshold: 0 + 50 - 0 = 50 for a threshold of 50.
    pxTarget->m_fNoticeTimer = 0.0f;
    pxTarget->m_bMatchesTargetingPriority = pxSystem->MatchesTargetingPriority(xRecord.m_uGUID);
    pxTarget->m_uReporterGUID = xRecord.m_uReporterGUID;
    if (bNew && !InsertSeen(pxTarget))
        ReleaseRecord(pxTarget);
}

void Talmor_Sense_Vision_Actor::ClearAllExcept(const Vesk_Knowledge* pxKeep)
{
    // Walks a copy, since RemoveSeen changes the list. A null pxKeep clears everything.
    for (Vesk_Knowledge* pxRecord : GetSeenRecords())
        if (pxRecord != pxKeep)
            RemoveSeen(pxRecord);
}

bool Talmor_Sense_Vision_Actor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERTF(iVersion <= iACTOR_CHUNK_VERSION, "Unsupported chunk version");
    // The base part is read even if the actor version is too new; the version then only turns the
    // result to false.
    return Talmor_Sense_Vision::ReadFromChunkStream(xStream) && iVersion <= iACTOR_CHUNK_VERSION;
}

void Talmor_Sense_Vision_Actor::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << iACTOR_CHUNK_VERSION;
    Talmor_Sense_Vision::WriteToChunkStream(xStream);
}

void Talmor_Sense_Vision_Actor::AddSquadKnowledge(u32 uGuid, const Kelto_Vector_3& xPerceived, const Kelto_Vector_3& xEntity,
                                                  u32 uReporterGuid)
{
    Talmor_Knowledge_System_Actor* pxSystem = GetActorSystem();
    if (!pxSystem)
        return;
    Vesk_Knowledge* pxRecord = FindSeen(uGuid);
    const bool bNew = pxRecord == nullptr;
    if (bNew)
    {
        pxRecord = Talmor_Knowledge_System::AllocateKnowledge();
        if (!pxRecord)
            return;
        pxRecord->m_uID = Talmor_Knowledge_System::NewKnowledgeID();
        pxRecord->m_uGUID = uGuid;
        pxRecord->m_uClassification = TALMOR_ENTITYCLASS_ACTOR;
        pxRecord->m_eSenseType = VESK_SENSE_TYPE_VISION;
        // Set for a new record only, so a repeated report does not restart the time since the
        // target was first known.
        pxRecord->m_fTimeSinceAcquired = 0.0f;
        pxRecord->m_fTimeSincePerceived = Vesk_Knowledge::fNEVER;
    }
    Kelto_Vector_3 xEye(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xFacing(0.0f, 0.0f, 0.0f);
    pxSystem->GetEyePositionAndDirection(xEye, xFacing);
    // Taken from this soldier's eye to the entity's position, not to the perceived point that goes
    // into m_xPosition.
    Kelto_Vector_3 xDirection = xEntity - xEye;
    pxRecord->m_fDistance = xDirection.Normalise();
    pxRecord->m_xDirection = xDirection;
    pxRecord->m_uSenseSubType = Vesk_Knowledge::VISION_ENEMY;
    pxRecord->m_fTimeSinceUpdate = 0.0f;
    pxRecord->m_xPosition = xPerceived;
    pxRecord->m_xEntityPosition = xEntity;
    pxRecord->m_fNoticeTimer = Vesk_Knowledge::fNEVER;
    // Set on a record already held as well, so after a squad report the soldier has to notice the
    // target again.
    pxRecord->m_eState = Vesk_Knowledge::STATE_HISTORICAL;
    pxRecord->m_bMatchesTargetingPriority = pxSystem->MatchesTargetingPriority(uGuid);
    // While a reporter is set, Update does not report the record; it is cleared once the soldier
    // notices the target itself.
    pxRecord->m_uReporterGUID = uReporterGuid;
    if (bNew && !InsertSeen(pxRecord))
        ReleaseRecord(pxRecord);
}
