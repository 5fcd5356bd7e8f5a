/*
 * Decides what a game AI treats as its current threat, calls it out, exchanges knowledge with its
 * squad and saves the result. A scheduled Update refreshes the settings and senses, then the
 * forced target, then picks the threat: the forced target first, the squad's target for certain
 * roles second, else ChooseThreat's pick among the best seen, heard and felt records. The forced
 * record is owned here, while a threat or heard record taken from a sense is borrowed and dropped
 * in OnRecordReleased. Squad reports, restored threats and seeded threats go into the senses, from
 * which a later Update selects.
 */
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"
#include "project/talmor/game/independent/entity/squad/talmor_squadtarget.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_hearing_actor.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_touch_actor.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_actor.h"
#include "project/vesk/core/vesk_brainowner.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"

namespace
{
// A live server actor's eye point: its eye marker, else a metre below its position.
Kelto_Vector_3 ActorEyePoint(Talmor_ServerEntity_Actor& rxActor)
{
    Kelto_Vector_3 xEye(0.0f, 0.0f, 0.0f);
    if (rxActor.GetMarkerTransform(Talmor_Knowledge_System_Actor::uEYE_MARKER, &xEye, nullptr, true, -1, false))
        return xEye;
    xEye = rxActor.GetPosition();
    xEye.y -= Talmor_Sense_Vision_Actor::fTARGET_EYE_DROP;
    return xEye;
}

bool ReadPosition(Kelto_Entity_Server& rxEntity, Kelto_Vector_3& rxPosition)
{
    Kelto_Any_Type xValue;
    return rxEntity.GetProperty(Talmor_Knowledge_System_Actor::uPROPERTY_POSITION, xValue, Kelto_Any_Type()) &&
           xValue.GetValue(rxPosition);
}

// A smaller age is newer. The test is strict, so with equal ages it is false and ChooseThreat
// keeps the record named second: the seen one against sound or touch, the felt one against sound.
bool IsNewer(const Vesk_Knowledge& xA, const Vesk_Knowledge& xB) { return xA.m_fTimeSinceUpdate < xB.m_fTimeSinceUpdate; }

bool IsGunfire(u32 uType) { return Talmor_Sense_Hearing_Actor::IsGunfire(uType); }
} // namespace

Talmor_Knowledge_System_Actor::Talmor_Knowledge_System_Actor(Vesk_Project_Brain* pxBrain)
    : Talmor_Knowledge_System(pxBrain),
      m_pxCurrentThreat(nullptr),
      m_pxHeardKnowledge(nullptr),
      m_pxForcedTargetKnowledge(nullptr),
      m_uLastAnnouncedKnowledgeID(0),
      m_bAnnounceAgain(false)
{
}

Talmor_Knowledge_System_Actor::~Talmor_Knowledge_System_Actor() { ReleaseForcedTarget(); }

// Both members can point at records a sense owns, whose slots the pool may hand out again. Without
// this a later read could see some other record's data. Only addresses are compared, not the
// record's content.
void Talmor_Knowledge_System_Actor::OnRecordReleased(const Vesk_Knowledge* pxRecord)
{
    if (pxRecord && pxRecord == m_pxCurrentThreat)
        m_pxCurrentThreat = nullptr;
    if (pxRecord && pxRecord == m_pxHeardKnowledge)
        m_pxHeardKnowledge = nullptr;
}

void Talmor_Knowledge_System_Actor::ReleaseForcedTarget()
{
    // Runs before the release, because ReleaseKnowledge sets the pointer to null and the threat
    // could then no longer be compared with it. With no forced record both calls do nothing.
    OnRecordReleased(m_pxForcedTargetKnowledge);
    ReleaseKnowledge(m_pxForcedTargetKnowledge);
}

Talmor_Sense_Vision* Talmor_Knowledge_System_Actor::CreateVisionSense() { return new Talmor_Sense_Vision_Actor(this); }
Talmor_Sense_Hearing* Talmor_Knowledge_System_Actor::CreateHearingSense() { return new Talmor_Sense_Hearing_Actor(this); }
Talmor_Sense_Touch* Talmor_Knowledge_System_Actor::CreateTouchSense() { return new Talmor_Sense_Touch_Actor(this); }

Talmor_Sense_Vision_Actor* Talmor_Knowledge_System_Actor::GetActorVisionSense() const
{
    return static_cast<Talmor_Sense_Vision_Actor*>(m_pxVisionSense);
}
Talmor_Sense_Hearing_Actor* Talmor_Knowledge_System_Actor::GetActorHearingSense() const
{
    return static_cast<Talmor_Sense_Hearing_Actor*>(m_pxHearingSense);
}
Talmor_Sense_Touch_Actor* Talmor_Knowledge_System_Actor::GetActorTouchSense() const
{
    return static_cast<Talmor_Sense_Touch_Actor*>(m_pxTouchSense);
}

Talmor_ServerEntity_Actor* Talmor_Knowledge_System_Actor::GetOwnerActor() const
{
    return m_pxBrain ? m_pxBrain->GetServerActor() : nullptr;
}

Talmor_ServerEntity_Squad* Talmor_Knowledge_System_Actor::GetOwnerSquad() const
{
    // The default squad of the owner's allegiance when the level put it in none.
    return m_pxBrain ? m_pxBrain->GetSquad() : nullptr;
}

void Talmor_Knowledge_System_Actor::DestroySenses()
{
    // The senses take their records with them, so the borrowed pointers are cleared as well. The
    // forced record survives this call; it goes in the destructor or when its target is lost.
    Talmor_Knowledge_System::DestroySenses();
    m_pxCurrentThreat = nullptr;
    m_pxHeardKnowledge = nullptr;
}

void Talmor_Knowledge_System_Actor::DebugRender()
{
    Talmor_Knowledge_System::DebugRender();
    if (!m_pxCurrentThreat)
        return;
    Talmor_ServerEntity_Actor* pxThreat = Talmor_ServerEntity_Actor::FindByGUID(m_pxCurrentThreat->GetGuid());
    if (!pxThreat)
        return;
    Kelto_Vector_3 xEyes, xDirection;
    GetEyePositionAndDirection(xEyes, xDirection);
    Kelto_Primitive_Render::AddLineIfEnabled(xEyes, pxThreat->GetPosition(), 0xFF0000FFu);
}

void Talmor_Knowledge_System_Actor::GetEyePositionAndDirection(Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxDirection)
{
    rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation = Kelto_Maths::IdentityMatrix3x3;
    // The owner's position and the brain's orientation are filled in first as the fallback; the
    // eye marker, where the actor has one, replaces both. With no actor or marker the position is
    // shifted by fEYE_DROP instead. With no brain the result is based on the origin and the
    // identity orientation.
    if (m_pxBrain)
    {
        if (Vesk_BrainOwner* pxOwner = m_pxBrain->GetOwner())
            pxOwner->GetPosition(rxPosition, 0);
        m_pxBrain->GetOrientation(xOrientation);
    }
    Talmor_ServerEntity_Actor* pxActor = GetOwnerActor();
    if (!pxActor || !pxActor->GetMarkerTransform(uEYE_MARKER, &rxPosition, &xOrientation, true, -1, false))
        rxPosition.y -= fEYE_DROP;
    rxDirection = xOrientation.GetColumn2();
    rxDirection.Normalise();
}

void Talmor_Knowledge_System_Actor::Update(f32 fSeconds)
{
    // The order matters: SelectCurrentThreat reads the senses' best records and the forced record,
    // so both must be up to date first.
    Talmor_Knowledge_System::Update(fSeconds);
    UpdateForcedTargetKnowledge(fSeconds);
    SelectCurrentThreat(fSeconds);
}

// Keeps one pool record in step with the brain's forced-target property. The record is held while
// that entity can be found and has a position; when the target changes to another entity, the same
// record with the same ID is rewritten for it.
void Talmor_Knowledge_System_Actor::UpdateForcedTargetKnowledge(f32)
{
    u32 uGuid = Vesk_Knowledge::uNO_GUID;
    u32 uClassification = 0;
    Kelto_Any_Type xValue;
    Kelto_Any_Object xTarget;
    if (m_pxBrain && m_pxBrain->GetProperty(uVAR_FORCED_TARGET, xValue, Kelto_Any_Type()) && xValue.GetValue(xTarget))
    {
        uGuid = xTarget.m_uGuid;
        uClassification = xTarget.m_uClassification;
    }
    else
    {
        KELTO_ASSERTF(false, "Talmor_Knowledge_System_Actor::UpdateForcedTargetKnowledge - Failed to get Property "
                             "TALMOR_ENT_PROP_AI_FORCED_TARGET");
    }
    Kelto_Entity_Server* pxEntity = uGuid == Vesk_Knowledge::uNO_GUID ? nullptr : Kelto_Entity_System::FindServerEntity(uGuid, true);
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    const bool bHasPosition = pxEntity && ReadPosition(*pxEntity, xPosition);
    Talmor_ServerEntity_Actor* pxActor = nullptr;
    if (pxEntity && pxEntity->GetClassification() == TALMOR_ENTITYCLASS_ACTOR)
    {
        // A dead actor is not dropped as a target: it merely loses its eye point, and the entity
        // position is used below.
        pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
        if (pxActor && pxActor->IsDead())
            pxActor = nullptr;
    }
    if (!m_pxForcedTargetKnowledge && bHasPosition)
    {
        m_pxForcedTargetKnowledge = AllocateKnowledge();
        if (!m_pxForcedTargetKnowledge)
        {
            KELTO_ASSERTF(m_pxForcedTargetKnowledge,
                          "Talmor_Knowledge_System_Actor::UpdateForcedTargetKnowledge - Failed to create forced target knowledge");
            return;
        }
        Vesk_Knowledge& r = *m_pxForcedTargetKnowledge;
        r.m_uID = NewKnowledgeID();
        r.m_eSenseType = VESK_SENSE_TYPE_VISION;
        r.m_uSenseSubType = Vesk_Knowledge::VISION_ENEMY;
        r.m_fScore = 1.0f;
        r.m_fNoticeTimer = Vesk_Knowledge::fNEVER;
        r.m_eState = Vesk_Knowledge::STATE_CURRENT;
        r.m_bMatchesTargetingPriority = true;
        r.m_uReporterGUID = Vesk_Knowledge::uNO_GUID;
        r.m_uSoundSerial = 0;
    }
    if (!m_pxForcedTargetKnowledge)
        return;
    if (!bHasPosition)
    {
        ReleaseForcedTarget();
        return;
    }
    Vesk_Knowledge& r = *m_pxForcedTargetKnowledge;
    r.m_uGUID = uGuid;
    r.m_uClassification = uClassification;
    r.m_fTimeSinceUpdate = 0.0f;
    r.m_fTimeSinceAcquired = 0.0f;
    r.m_xPosition = pxActor ? ActorEyePoint(*pxActor) : xPosition;
    r.m_xEntityPosition = xPosition;
    Kelto_Vector_3 xEye(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xFacing(0.0f, 0.0f, 0.0f);
    GetEyePositionAndDirection(xEye, xFacing);
    r.m_xDirection = r.m_xPosition - xEye;
    // Normalise makes the vector a unit vector and answers its former length. An offset of (3, 0,
    // 4) gives the direction (0.6, 0, 0.8) and the distance 5.
    r.m_fDistance = r.m_xDirection.Normalise();
}

// Picks one of up to three records, each of which may be null; three nulls give null. Kind is
// judged before age, and with both a seen and a heard record touch is not consulted. The choice
// can also change a record: a body passed over for gunfire or for a touch other than a collision
// is marked STATE_DONT_CARE.
Vesk_Knowledge* Talmor_Knowledge_System_Actor::ChooseThreat(Vesk_Knowledge* pxV, Vesk_Knowledge* pxH, Vesk_Knowledge* pxT)
{
    if (pxV && (pxV->m_eState == Vesk_Knowledge::STATE_UNKNOWN || pxV->m_eState == Vesk_Knowledge::STATE_DONT_CARE))
        pxV = nullptr;
    if (pxV && pxH)
    {
        // Gunfire outweighs a body even if the body was seen later. While the mark stands, the
        // state test above drops the body in later calls, so it does not return as the threat once
        // the shots have grown older.
        if (pxV->m_uSenseSubType == Vesk_Knowledge::VISION_DEAD && IsGunfire(pxH->m_uSenseSubType))
        {
            pxV->m_eState = Vesk_Knowledge::STATE_DONT_CARE;
            return pxH;
        }
        if (Talmor_Sense_Hearing_Actor::IsRicochet(pxH->m_uSenseSubType))
            return pxV;
        // Age decides the rest: a sound 0.5 seconds old beats a sighting 2 seconds old, while a
        // target with age 0 holds against it.
        return IsNewer(*pxH, *pxV) ? pxH : pxV;
    }
    if (pxV)
    {
        if (!pxT)
            return pxV;
        if (pxV->m_uSenseSubType == Vesk_Knowledge::VISION_DEAD && pxT->m_uSenseSubType != Vesk_Knowledge::TOUCH_COLLISION)
        {
            pxV->m_eState = Vesk_Knowledge::STATE_DONT_CARE;
            return pxT;
        }
        return IsNewer(*pxT, *pxV) ? pxT : pxV;
    }
    if (pxH)
    {
        if (!pxT)
            return pxH;
        // Gunfire beats a collision and damage beats other sounds at any age. Gunfire against
        // damage, or another sound against a collision, is left to the age test, where a tie goes
        // to touch.
        if (IsGunfire(pxH->m_uSenseSubType))
        {
            if (pxT->m_uSenseSubType == Vesk_Knowledge::TOUCH_COLLISION)
                return pxH;
        }
        else if (pxT->m_uSenseSubType == Vesk_Knowledge::TOUCH_DAMAGE)
        {
            return pxT;
        }
        return IsNewer(*pxH, *pxT) ? pxH : pxT;
    }
    return pxT;
}

void Talmor_Knowledge_System_Actor::SelectCurrentThreat(f32)
{
    m_pxCurrentThreat = nullptr;
    Vesk_Knowledge* pxSquadTarget = nullptr;
    Kelto_Any_Type xRoleValue;
    Kelto_Any_Enumeration xRole(ROLE_OTHER, Vesk_Project_Brain::uTALMOR_SQUAD_ROLE);
    // The role starts as ROLE_OTHER, so a failed read leaves the AI outside the three roles that
    // follow the squad's target.
    if (m_pxBrain && m_pxBrain->GetProperty(uVAR_CURRENT_ROLE, xRoleValue, Kelto_Any_Type()) && xRoleValue.GetValue(xRole) &&
        (xRole.m_iValue == ROLE_CLOSER || xRole.m_iValue == ROLE_ATTACKER || xRole.m_iValue == ROLE_FLANKER))
    {
        Kelto_Any_Type xTargetValue;
        Kelto_Any_Guid xTarget;
        // The squad's target counts only if this AI has a usable record of it: FindKnowledge
        // answers null otherwise, and the choice falls to its own senses.
        if (m_pxBrain->GetProperty(uVAR_CURRENT_TARGET, xTargetValue, Kelto_Any_Type()) && xTargetValue.GetValue(xTarget) &&
            xTarget.m_uGuid != Vesk_Knowledge::uNO_GUID)
            pxSquadTarget = FindKnowledge(xTarget.m_uGuid);
    }
    Vesk_Knowledge* pxV = GetActorVisionSense() ? GetActorVisionSense()->GetBestKnowledge() : nullptr;
    Vesk_Knowledge* pxT = GetActorTouchSense() ? GetActorTouchSense()->GetBestKnowledge() : nullptr;
    Vesk_Knowledge* pxH = GetActorHearingSense() ? GetActorHearingSense()->GetBestKnowledge() : nullptr;
    m_pxHeardKnowledge = pxH;
    if (m_pxForcedTargetKnowledge)
        m_pxCurrentThreat = m_pxForcedTargetKnowledge;
    else if (pxSquadTarget)
        m_pxCurrentThreat = pxSquadTarget;
    else
        m_pxCurrentThreat = ChooseThreat(pxV, pxH, pxT);
    AnnounceThreat(pxV, pxH);
}

// Plays at most one line, and only for a threat that is also the best seen or heard record. A
// forced target is a separate record matching neither, so it is not called out. A record is
// announced once by its ID; m_bAnnounceAgain lifts that for one that was lost long enough and then
// became current again.
void Talmor_Knowledge_System_Actor::AnnounceThreat(const Vesk_Knowledge* pxV, const Vesk_Knowledge* pxH)
{
    const Vesk_Knowledge* pxThreat = m_pxCurrentThreat;
    if (!pxThreat || !m_pxBrain)
        return;
    // This just notes that the last announced threat has gone unperceived for longer than
    // fANNOUNCE_AGAIN_AFTER. A historical record returns below without a word; the flag takes
    // effect when the record is current again.
    if (pxThreat->m_uID == m_uLastAnnouncedKnowledgeID && pxThreat->m_eState == Vesk_Knowledge::STATE_HISTORICAL &&
        pxThreat->m_fTimeSincePerceived > fANNOUNCE_AGAIN_AFTER)
        m_bAnnounceAgain = true;
    if (pxThreat->m_eState != Vesk_Knowledge::STATE_CURRENT)
        return;
    Talmor_ServerEntity_Actor* pxOwner = GetOwnerActor();
    const s32 iAlert = m_pxBrain->GetAlertState();
    const bool bInitial = m_pxBrain->IsInitiallyAlerted();
    // By alert state 0, 1, 3; -1 for no call-out; alert state 2 calls out only the cases that ignore it.
    auto ByAlert = [iAlert](s32 iPassive, s32 iSuspicious, s32 iAggressive) {
        switch (iAlert)
        {
        case Vesk_Project_Brain::ALERT_PASSIVE: return iPassive;
        case Vesk_Project_Brain::ALERT_SUSPICIOUS: return iSuspicious;
        case Vesk_Project_Brain::ALERT_AGGRESSIVE: return iAggressive;
        default: return -1;
        }
    };
    s32 iDialogue = -1;
    if (pxH && pxH == pxThreat)
    {
        Talmor_ServerEntity_Actor* pxSource = Talmor_ServerEntity_Actor::FindByGUID(pxThreat->m_uGUID);
        // Returning before the ID is stored leaves the sound unannounced, so it can be tried again
        // in a later update. The seen branch below stores the ID before it looks up the actor.
        if (!pxSource)
            return;
        if (pxThreat->m_uID == m_uLastAnnouncedKnowledgeID && !m_bAnnounceAgain)
            return;
        // Stored even if the choices below give -1. Player gunfire first heard while aggressive is
        // silent, and that record stays silent after the alert state drops, unless it is lost and
        // regained.
        m_uLastAnnouncedKnowledgeID = pxThreat->m_uID;
        m_bAnnounceAgain = false;
        const bool bPlayer = pxSource->IsPlayer();
        switch (pxThreat->m_uSenseSubType)
        {
        case VESK_PROJECT_SOUND_FOOTSTEP:
        case VESK_PROJECT_SOUND_LOUD_FOOTSTEP:
        case VESK_PROJECT_SOUND_THROWN_OBJECT: iDialogue = bPlayer ? ByAlert(0, 1, 2) : -1; break;
        case VESK_PROJECT_SOUND_GUNFIRE:
            iDialogue = bPlayer ? ByAlert(9, 10, -1) : (bInitial ? 23 : ByAlert(21, 22, -1));
            break;
        case VESK_PROJECT_SOUND_SNIPER_FIRE:
        case VESK_PROJECT_SOUND_SNIPER_RICOCHET: iDialogue = bPlayer ? ByAlert(6, 7, -1) : ByAlert(21, 22, -1); break;
        case VESK_PROJECT_SOUND_EXPLOSION: iDialogue = 27; break;
        case VESK_PROJECT_SOUND_GRENADE: iDialogue = 35; break;
        default: break;
        }
    }
    else
    {
        if (!pxV || pxV != pxThreat)
            return;
        if (pxV->m_uID == m_uLastAnnouncedKnowledgeID && !m_bAnnounceAgain)
            return;
        m_uLastAnnouncedKnowledgeID = pxV->m_uID;
        m_bAnnounceAgain = false;
        Talmor_ServerEntity_Actor* pxSeen = Talmor_ServerEntity_Actor::FindByGUID(pxV->m_uGUID);
        if (!pxSeen)
            return;
        if (pxSeen->IsPlayer())
        {
            // Squared distances spare the square root and are compared with squared limits. A
            // missing owner gives 0, the near band, but then nothing is played.
            const f32 fSquared = pxOwner ? (pxSeen->GetPosition() - pxOwner->GetPosition()).MagnitudeSquared() : 0.0f;
            if (fSquared < fNEAR_SQUARED)
                iDialogue = bInitial ? 13 : ByAlert(11, 12, 14);
            else if (fSquared < fMIDDLE_SQUARED)
                iDialogue = ByAlert(15, 16, 17);
            else
                iDialogue = bInitial ? 20 : ByAlert(18, 19, -1);
        }
        else if (pxV->m_uSenseSubType == Vesk_Knowledge::VISION_DEAD)
        {
            iDialogue = pxOwner && pxSeen->GetAllegiance() == pxOwner->GetAllegiance() ? 28 : -1;
        }
        else
        {
            iDialogue = ByAlert(24, 25, -1);
        }
    }
    // Zero is a real line, the passive one for a player's footstep, so silence is marked by -1 and
    // not by zero.
    if (iDialogue >= 0 && pxOwner)
        pxOwner->PlayDialogue(iDialogue);
}

// Asks each sense for its record of one entity and lets ChooseThreat weigh them, so even a lookup
// can mark a seen body STATE_DONT_CARE. The answer is also null when the sole record is a seen one
// in a state ChooseThreat rejects.
Vesk_Knowledge* Talmor_Knowledge_System_Actor::FindKnowledge(u32 uGuid)
{
    Vesk_Knowledge* pxV = GetActorVisionSense() ? GetActorVisionSense()->FindKnowledge(uGuid) : nullptr;
    Vesk_Knowledge* pxH = GetActorHearingSense() ? GetActorHearingSense()->FindKnowledge(uGuid, 0, 0) : nullptr;
    Vesk_Knowledge* pxT = GetActorTouchSense() ? GetActorTouchSense()->FindTouch(uGuid) : nullptr;
    return ChooseThreat(pxV, pxH, pxT);
}

Vesk_Knowledge* Talmor_Knowledge_System_Actor::FindVisionKnowledge(u32 uGuid)
{
    return GetActorVisionSense() ? GetActorVisionSense()->FindSeen(uGuid) : nullptr;
}

const Vesk_Knowledge* Talmor_Knowledge_System_Actor::FindRicochet()
{
    return GetActorHearingSense() ? GetActorHearingSense()->GetMostRecentRicochet() : nullptr;
}

const Vesk_Knowledge* Talmor_Knowledge_System_Actor::GetLastInterestingSound()
{
    return GetActorHearingSense() ? GetActorHearingSense()->GetMostRecentKnowledge() : nullptr;
}

u32 Talmor_Knowledge_System_Actor::CountSoundsHeard(u32 uSoundType, f32 fMaxAge)
{
    return GetActorHearingSense() ? static_cast<u32>(GetActorHearingSense()->CountKnowledge(fMaxAge, uSoundType)) : 0;
}

bool Talmor_Knowledge_System_Actor::GetMostRecentSoundOfType(u32 uSoundType, Kelto_Vector_3& rxEntityPosition,
                                                             u32& ruOriginGuid)
{
    const Vesk_Knowledge* pxHeard = GetActorHearingSense() ? GetActorHearingSense()->GetMostRecentOfType(uSoundType) : nullptr;
    if (!pxHeard)
        return false;
    // Answers where the source was, not the perceived point in m_xPosition. When there is no such
    // sound, both outputs stay as the caller set them.
    rxEntityPosition = pxHeard->m_xEntityPosition;
    ruOriginGuid = pxHeard->m_uOriginGUID;
    return true;
}

void Talmor_Knowledge_System_Actor::ShareKnowledge(const Vesk_Knowledge& xEntry)
{
    if (xEntry.m_eSenseType == VESK_SENSE_TYPE_VISION && GetActorVisionSense())
        GetActorVisionSense()->AddExternalKnowledge(xEntry);
    else if (xEntry.m_eSenseType == VESK_SENSE_TYPE_HEARING && GetActorHearingSense())
        GetActorHearingSense()->AddExternalKnowledge(xEntry);
}

void Talmor_Knowledge_System_Actor::AddSharedVisionKnowledge(u32 uGuid, const Kelto_Vector_3& xPerceived,
                                                             const Kelto_Vector_3& xEntity)
{
    if (Talmor_Sense_Vision_Actor* pxVision = GetActorVisionSense())
    {
        const Talmor_ServerEntity_Actor* pxOwner = GetOwnerActor();
        pxVision->AddSquadKnowledge(uGuid, xPerceived, xEntity, pxOwner ? pxOwner->GetSquadGuid() : Vesk_Knowledge::uNO_GUID);
    }
}

void Talmor_Knowledge_System_Actor::AddSharedHearingKnowledge(u32 uGuid, const Kelto_Vector_3& xPosition, u32 uSoundType,
                                                              u32 uSerial)
{
    if (Talmor_Sense_Hearing_Actor* pxHearing = GetActorHearingSense())
    {
        const Talmor_ServerEntity_Actor* pxOwner = GetOwnerActor();
        pxHearing->AddSquadKnowledge(uGuid, xPosition, uSoundType, uSerial,
                                     pxOwner ? pxOwner->GetSquadGuid() : Vesk_Knowledge::uNO_GUID);
    }
}

void Talmor_Knowledge_System_Actor::NewTouchData(u32 uGuid, u32 uClassification, f32 fValue, const Kelto_Vector_3& xPosition,
                                                 const Kelto_Vector_3& xDirection, u32 uTouchType, f32 fDistance)
{
    Talmor_Sense_Touch* pxTouchSense = GetTouchSense();
    if (!pxTouchSense)
    {
        KELTO_ASSERTF(pxTouchSense, "Missing touch sense");
        return;
    }
    pxTouchSense->NewTouchData(uGuid, uClassification, fValue, xPosition, xDirection, uTouchType, fDistance);
}

void Talmor_Knowledge_System_Actor::ForgetAllButThreat()
{
    if (!m_pxCurrentThreat || (m_pxBrain && m_pxBrain->IsInitiallyAlerted()))
        return;
    Talmor_Sense_Vision_Actor* pxVision = GetActorVisionSense();
    Talmor_Sense_Hearing_Actor* pxHearing = GetActorHearingSense();
    Talmor_Sense_Touch_Actor* pxTouch = GetActorTouchSense();
    // The threat's own sense must spare the record that m_pxCurrentThreat points at while the
    // others are emptied. For a touch threat the touch sense is left as it is.
    switch (m_pxCurrentThreat->m_eSenseType)
    {
    case VESK_SENSE_TYPE_VISION:
        if (pxVision)
            pxVision->ClearAllExcept(m_pxCurrentThreat);
        if (pxHearing)
            pxHearing->ClearAll();
        if (pxTouch)
            pxTouch->ClearAll();
        break;
    case VESK_SENSE_TYPE_HEARING:
        if (pxVision)
            pxVision->ClearAll();
        if (pxHearing)
            pxHearing->ClearAllExcept(m_pxCurrentThreat);
        if (pxTouch)
            pxTouch->ClearAll();
        break;
    case VESK_SENSE_TYPE_TOUCH:
        if (pxVision)
            pxVision->ClearAll();
        if (pxHearing)
            pxHearing->ClearAll();
        break;
    default: KELTO_ASSERTF(false, "Unknown sense type %d!\n", static_cast<int>(m_pxCurrentThreat->m_eSenseType)); break;
    }
}

bool Talmor_Knowledge_System_Actor::HasKnowledgeOf(u32 uGuid)
{
    return GetActorVisionSense() && GetActorVisionSense()->HasKnowledgeOf(uGuid);
}

u32 Talmor_Knowledge_System_Actor::ResolveTargetGUID(u32 uGuid) const
{
    // Every player's info, not only the first two GUIDs: the server machine takes 1000 here.
    if (const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid))
        return pxInfo->GetPuppetGUID();
    return uGuid;
}

// Direction and distance are measured from the owner's position, not its eyes, and from the origin
// when there is no owner. On failure the classification is 0 and the other outputs keep the
// caller's values, so the result must be tested.
bool Talmor_Knowledge_System_Actor::GetEntityPerceptionData(u32 uGuid, u32& ruClassification, Kelto_Vector_3& rxPosition,
                                                            Kelto_Vector_3& rxEyePoint, Kelto_Vector_3& rxDirection,
                                                            f32& rfDistance)
{
    Kelto_Entity_Server* pxEntity = uGuid == Vesk_Knowledge::uNO_GUID ? nullptr : Kelto_Entity_System::FindServerEntity(uGuid, true);
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    if (!pxEntity || !ReadPosition(*pxEntity, xPosition))
    {
        ruClassification = 0;
        return false;
    }
    ruClassification = pxEntity->GetClassification();
    rxPosition = xPosition;
    const Talmor_ServerEntity_Actor* pxOwner = GetOwnerActor();
    rxDirection = xPosition - (pxOwner ? pxOwner->GetPosition() : Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    rfDistance = rxDirection.Normalise();
    rxEyePoint = xPosition;
    if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid))
        if (!pxActor->IsDead())
            rxEyePoint = ActorEyePoint(*pxActor);
    return true;
}

Talmor_SquadKnowledge Talmor_Knowledge_System_Actor::ToSquadKnowledge(const Vesk_Knowledge& xRecord)
{
    Talmor_SquadKnowledge xOut;
    xOut.m_uEntityGuid = xRecord.m_uGUID;
    xOut.m_iSense = xRecord.m_eSenseType;
    xOut.m_uSubType = xRecord.m_uSenseSubType;
    xOut.m_fAge = xRecord.m_fTimeSinceUpdate;
    xOut.m_xSensedPoint = xRecord.m_xPosition;
    xOut.m_xEntityPosition = xRecord.m_xEntityPosition;
    xOut.m_iState = static_cast<s32>(xRecord.m_eState);
    xOut.m_uSharedByGuid = xRecord.m_uReporterGUID;
    xOut.m_uExtraWord = xRecord.m_uSoundSerial;
    return xOut;
}

void Talmor_Knowledge_System_Actor::ReportToSquad(const Vesk_Knowledge& xRecord)
{
    Talmor_ServerEntity_Squad* pxSquad = GetOwnerSquad();
    const Talmor_ServerEntity_Actor* pxOwner = GetOwnerActor();
    if (!pxSquad || !pxOwner)
        return;
    const Talmor_SquadKnowledge xView = ToSquadKnowledge(xRecord);
    if (pxSquad->ShouldShareKnowledge(&xView))
        pxSquad->AddOrUpdateTargetFromKnowledge(&xView, pxOwner->GetGuid());
}

// Lets a squad report refresh something this AI already knows but does not perceive at the moment.
// An entity it has no record of is not introduced here, and a record in STATE_CURRENT is left
// alone, so its own perception wins over hearsay.
void Talmor_Knowledge_System_Actor::HandleSquadReport(const Talmor_SquadTarget* pxReport)
{
    Talmor_Sense_Vision_Actor* pxVision = GetActorVisionSense();
    Talmor_Sense_Hearing_Actor* pxHearing = GetActorHearingSense();
    if (!pxReport || !pxVision || !pxHearing)
        return;
    Vesk_Knowledge* pxExisting = FindKnowledge(pxReport->m_uEntityGuid);
    if (!pxExisting || pxExisting->m_eState == Vesk_Knowledge::STATE_CURRENT)
        return;
    // The report's age is set against the record's. With game time 100 and an observation at 97
    // the age is 3: a record 5 seconds old can be refreshed, one 2 seconds old is already better.
    const f32 fAge = Talmor_Squad_Services::Get().GetGameTime() - pxReport->m_fTimeObserved;
    if (fAge > pxExisting->m_fTimeSinceUpdate)
        return;
    const bool bSniper = pxReport->m_uSenseDetail != 0;
    const u32 uSoundType = bSniper ? VESK_PROJECT_SOUND_SNIPER_FIRE : VESK_PROJECT_SOUND_GUNFIRE;
    if (pxReport->m_iSense == VESK_SENSE_TYPE_VISION)
    {
        // The known record may come from another sense. A seen record is then looked for, and
        // added if missing; the second lookup is needed because the add hands back no record and
        // may not have made one.
        Vesk_Knowledge* pxTarget = pxExisting->m_eSenseType == VESK_SENSE_TYPE_VISION ? pxExisting
                                                                                      : pxVision->FindKnowledge(pxReport->m_uEntityGuid);
        if (!pxTarget)
        {
            AddSharedVisionKnowledge(pxReport->m_uEntityGuid, pxReport->m_xLastKnownTargetPoint, pxReport->m_xLastKnownPosition);
            pxTarget = pxVision->FindKnowledge(pxReport->m_uEntityGuid);
        }
        if (!pxTarget)
            return;
        pxTarget->m_xPosition = pxReport->m_xLastKnownTargetPoint;
        pxTarget->m_xEntityPosition = pxReport->m_xLastKnownPosition;
        pxTarget->m_fTimeSinceUpdate = fAge;
        pxTarget->m_fTimeSinceAcquired = 0.0f;
        pxTarget->m_uReporterGUID = pxReport->m_uReporterGuid;
        return;
    }
    if (pxReport->m_iSense == VESK_SENSE_TYPE_HEARING)
    {
        // A sound with the same source, type and serial is already held, so the report is skipped
        // and no duplicate is made.
        if (pxHearing->FindKnowledge(pxReport->m_uEntityGuid, uSoundType, pxReport->m_uSenseDetail))
            return;
        AddSharedHearingKnowledge(pxReport->m_uEntityGuid, pxReport->m_xLastKnownTargetPoint, uSoundType,
                                  pxReport->m_uSenseDetail);
    }
}

// ---------------------------------------------------------------------------
// Saved state

void Talmor_Knowledge_System_Actor::MergeRestoredThreat(Vesk_Knowledge*& rpxFresh)
{
    // Takes over rpxFresh, which must not be null: its content is copied into the sense's record
    // of the same entity, or handed to the sense as new, or, for touch, the record itself is
    // adopted. The pointer is null afterwards in every case. The threat is not made current here;
    // a later SelectCurrentThreat does that.
    switch (rpxFresh->m_eSenseType)
    {
    case VESK_SENSE_TYPE_VISION:
        if (Talmor_Sense_Vision_Actor* pxVision = GetActorVisionSense())
        {
            if (Vesk_Knowledge* pxKnown = pxVision->FindSeen(rpxFresh->m_uGUID))
            {
                // The known record keeps its own ID, so code that looks it up by that ID still
                // finds it after the copy.
                const u32 uID = pxKnown->m_uID;
                *pxKnown = *rpxFresh;
                pxKnown->m_uID = uID;
            }
            else
            {
                pxVision->AddExternalKnowledge(*rpxFresh);
            }
        }
        break;
    case VESK_SENSE_TYPE_HEARING:
        if (Talmor_Sense_Hearing_Actor* pxHearing = GetActorHearingSense())
        {
            if (Vesk_Knowledge* pxKnown =
                    pxHearing->FindKnowledge(rpxFresh->m_uGUID, rpxFresh->m_uSenseSubType, rpxFresh->m_uSoundSerial))
            {
                const u32 uID = pxKnown->m_uID;
                *pxKnown = *rpxFresh;
                pxKnown->m_uID = uID;
            }
            else
            {
                pxHearing->AddExternalKnowledge(*rpxFresh);
            }
        }
        break;
    case VESK_SENSE_TYPE_TOUCH:
        if (Talmor_Sense_Touch_Actor* pxTouch = GetActorTouchSense())
        {
            if (Vesk_Knowledge* pxKnown = pxTouch->FindTouch(rpxFresh->m_uGUID))
            {
                const u32 uID = pxKnown->m_uID;
                *pxKnown = *rpxFresh;
                pxKnown->m_uID = uID;
            }
            else if (pxTouch->AddKnowledge(rpxFresh))
            {
                // The sense now owns the record itself; without the null, the release below would
                // free it while the sense still uses it.
                rpxFresh = nullptr;
            }
        }
        break;
    default: KELTO_ASSERTF(false, "Unknown sense type in knowledge: %d\n", static_cast<int>(rpxFresh->m_eSenseType)); break;
    }
    ReleaseKnowledge(rpxFresh);
}

// Reads the threat block and then the targeting rule. The base class's reader is not called, so
// hearing is the one sense whose full state can be in the stream. The order is version, threat
// flag and forced flag, then a forced record, or a hearing flag with its optional block and the
// threat's record; the rule comes last. On false the rule is unchanged.
bool Talmor_Knowledge_System_Actor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    KELTO_ASSERTF(uVersion == uACTOR_CHUNK_VERSION, "Unsupported chunk version");
    bool bOk = true;
    u8 ucHasThreat = 0;
    xStream >> ucHasThreat;
    if (ucHasThreat)
    {
        u8 ucForced = 0;
        xStream >> ucForced;
        bool bReadThreat = true;
        if (ucForced)
        {
            ReleaseForcedTarget();
            m_pxForcedTargetKnowledge = AllocateKnowledge();
            // Without a record the block is still read, so that the targeting rule after it is read from its place.
            Vesk_Knowledge xScratch;
            bOk = ReadKnowledge(m_pxForcedTargetKnowledge ? *m_pxForcedTargetKnowledge : xScratch, xStream);
            if (!bOk)
                ReleaseForcedTarget();
            bReadThreat = false;
        }
        else
        {
            u8 ucHearingState = 0;
            xStream >> ucHearingState;
            if (ucHearingState)
            {
                Talmor_Sense_Hearing_Actor* pxHearing = GetActorHearingSense();
                if (!pxHearing)
                {
                    KELTO_ASSERTF(pxHearing, "Unable to find hearing sense to read from chunk stream... bad things will happen.");
                    // The hearing block cannot be stepped over without the sense that reads it, so
                    // nothing after it could be found.
                    return false;
                }
                bOk = pxHearing->ReadFromChunkStream(xStream);
                u8 ucHasEntry = 0;
                xStream >> ucHasEntry;
                // A heard threat is already inside the hearing block, so the writer leaves out a
                // second copy and this flag is 0.
                bReadThreat = bOk && ucHasEntry != 0;
            }
        }
        if (bReadThreat)
        {
            Vesk_Knowledge* pxFresh = AllocateKnowledge();
            Vesk_Knowledge xScratch;
            // A scratch record takes the data when the pool cannot supply one, so the stream
            // position stays right and just the threat is lost.
            bOk = ReadKnowledge(pxFresh ? *pxFresh : xScratch, xStream);
            if (bOk && pxFresh)
                MergeRestoredThreat(pxFresh);
            ReleaseKnowledge(pxFresh);
        }
    }
    if (!bOk)
        return false;
    ReadTargetingPriority(xStream, m_xTargetingPriority);
    return true;
}

void Talmor_Knowledge_System_Actor::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // With no threat the block is 21 bytes: 4 for the version, 1 for the flag and 16 for the rule.
    // A forced target adds a second flag and a 101-byte record, 123 in all; an ordinary threat
    // saved without the hearing block has a third flag, 124.
    xStream << uACTOR_CHUNK_VERSION;
    // The forced record is tested first, because after SelectCurrentThreat it is also
    // m_pxCurrentThreat; the other way round it would be saved as an ordinary threat and merged
    // into the vision sense on loading.
    if (m_pxForcedTargetKnowledge)
    {
        xStream << static_cast<u8>(1) << static_cast<u8>(1);
        WriteKnowledge(*m_pxForcedTargetKnowledge, xStream);
    }
    else if (m_pxCurrentThreat)
    {
        xStream << static_cast<u8>(1) << static_cast<u8>(0);
        Talmor_Sense_Hearing_Actor* pxHearing = GetActorHearingSense();
        if (m_pxBrain && m_pxBrain->IsInitiallyAlerted() && pxHearing)
        {
            xStream << static_cast<u8>(1);
            pxHearing->WriteToChunkStream(xStream);
            const bool bHearingThreat = m_pxCurrentThreat->m_eSenseType == VESK_SENSE_TYPE_HEARING;
            // Here 1 means that a record follows. A heard threat gets 0 because the hearing block
            // just written covers it.
            xStream << static_cast<u8>(bHearingThreat ? 0 : 1);
            if (!bHearingThreat)
                WriteKnowledge(*m_pxCurrentThreat, xStream);
        }
        else
        {
            xStream << static_cast<u8>(0);
            WriteKnowledge(*m_pxCurrentThreat, xStream);
        }
    }
    else
    {
        xStream << static_cast<u8>(0);
    }
    WriteTargetingPriority(xStream, m_xTargetingPriority);
}

// Gives the AI a record of an actor that fits an alert state: a loud footstep for suspicious,
// gunfire for alert, a sighting for aggressive. Other states, an unknown actor or a missing owner
// add nothing. A matching record already held is reused and overwritten, so a repeated call does
// not add a second one.
void Talmor_Knowledge_System_Actor::SeedThreatKnowledge(u32 uGuid, s32 iAlertState)
{
    Talmor_ServerEntity_Actor* pxCandidate = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    const Talmor_ServerEntity_Actor* pxOwner = GetOwnerActor();
    if (!pxCandidate || !pxOwner)
        return;
    const Kelto_Vector_3 xAt = pxCandidate->GetPosition();
    Kelto_Vector_3 xDirection = xAt - pxOwner->GetPosition();
    const f32 fDistance = xDirection.Normalise();
    Vesk_Knowledge* pxRecord = nullptr;
    if (iAlertState == Vesk_Project_Brain::ALERT_SUSPICIOUS || iAlertState == Vesk_Project_Brain::ALERT_ALERT)
    {
        Talmor_Sense_Hearing_Actor* pxHearing = GetActorHearingSense();
        if (!pxHearing)
        {
            KELTO_ASSERTF(pxHearing, "pxHearing->GetList()");
            return;
        }
        const u32 uType = iAlertState == Vesk_Project_Brain::ALERT_SUSPICIOUS ? VESK_PROJECT_SOUND_LOUD_FOOTSTEP
                                                                              : VESK_PROJECT_SOUND_GUNFIRE;
        // The qualified name picks the base class's lookup by entity and type, which takes no
        // serial, in place of the actor sense's three-argument one.
        pxRecord = pxHearing->Talmor_Sense_Hearing::FindKnowledge(uGuid, uType);
        if (!pxRecord)
        {
            pxHearing->AddSquadKnowledge(uGuid, xAt, uType, 0, Vesk_Knowledge::uNO_GUID);
            pxRecord = pxHearing->Talmor_Sense_Hearing::FindKnowledge(uGuid, uType);
        }
        if (!pxRecord)
            return;
        pxRecord->m_xPosition = Talmor_Sense_Hearing::GetPerceivedSoundPosition(xAt, uType);
        pxRecord->m_eState = Vesk_Knowledge::STATE_CURRENT;
    }
    else if (iAlertState == Vesk_Project_Brain::ALERT_AGGRESSIVE)
    {
        Talmor_Sense_Vision_Actor* pxVision = GetActorVisionSense();
        if (!pxVision)
        {
            KELTO_ASSERTF(pxVision, "pxVision->GetList()");
            return;
        }
        if (!pxVision->FindSeen(uGuid))
            pxVision->AddSquadKnowledge(uGuid, xAt, xAt, Vesk_Knowledge::uNO_GUID);
        pxRecord = pxVision->FindSeen(uGuid);
        if (!pxRecord)
            return;
        pxRecord->m_xPosition = Kelto_Vector_3(xAt.x, xAt.y - fEYE_DROP, xAt.z);
        // AnnounceThreat makes no call-out for a historical record, and HandleSquadReport may
        // still refresh it, which it does not do for a current one.
        pxRecord->m_eState = Vesk_Knowledge::STATE_HISTORICAL;
    }
    else
    {
        return;
    }
    pxRecord->m_uClassification = pxCandidate->GetClassification();
    pxRecord->m_fTimeSinceUpdate = 0.0f;
    pxRecord->m_fTimeSinceAcquired = 0.0f;
    pxRecord->m_fTimeSincePerceived = 0.0f;
    pxRecord->m_xEntityPosition = xAt;
    pxRecord->m_xDirection = xDirection;
    pxRecord->m_fDistance = fDistance;
    pxRecord->m_fNoticeTimer = Vesk_Knowledge::fNEVER;
    pxRecord->m_uReporterGUID = Vesk_Knowledge::uNO_GUID;
    pxRecord->m_bMatchesTargetingPriority = MatchesTargetingPriority(uGuid);
    // Comes last, because ReportToSquad copies the fields as they stand now. A record seeded for
    // the suspicious state is not reported.
    if (iAlertState != Vesk_Project_Brain::ALERT_SUSPICIOUS)
        ReportToSquad(*pxRecord);
}
