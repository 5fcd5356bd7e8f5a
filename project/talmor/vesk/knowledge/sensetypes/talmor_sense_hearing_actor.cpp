/*
 * Gives an actor a lasting memory of sounds, where the base class starts afresh on each update.
 * Update marks the held records, refreshes or creates one for every audible registry entry, then
 * ages those still marked and drops the expired ones. The list also takes in knowledge from
 * messages, squad members and other records, and the query methods pick from it by type, age,
 * state and targeting priority. The list owns its records, so code that drops one releases it and
 * takes its pointer out.
 */
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_hearing_actor.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"

Talmor_Sense_Hearing_Actor::Talmor_Sense_Hearing_Actor(Talmor_Knowledge_System_Actor* pxKnowledgeSystem)
    : Talmor_Sense_Hearing(pxKnowledgeSystem)
{
    m_fSensitivity = 1.0f;
}

Talmor_Knowledge_System_Actor* Talmor_Sense_Hearing_Actor::GetActorSystem() const
{
    // The cast is unchecked and relies on the constructor, which accepts nothing but an actor's
    // knowledge system. A null pointer stays null, so callers test the result.
    return static_cast<Talmor_Knowledge_System_Actor*>(m_pxKnowledgeSystem);
}

bool Talmor_Sense_Hearing_Actor::IsGunfire(u32 uSoundType)
{
    return uSoundType == VESK_PROJECT_SOUND_GUNFIRE || uSoundType == VESK_PROJECT_SOUND_SNIPER_FIRE;
}

bool Talmor_Sense_Hearing_Actor::IsRicochet(u32 uSoundType)
{
    return uSoundType == VESK_PROJECT_SOUND_RICOCHET || uSoundType == VESK_PROJECT_SOUND_SNIPER_RICOCHET;
}

bool Talmor_Sense_Hearing_Actor::IsOutOfRange(u32 uSoundType, f32 fDistanceSquared)
{
    // Without a knowledge system there are no ranges to compare with, so every sound is out of
    // range.
    if (!m_pxKnowledgeSystem)
        return true;
    const f32 fRange = m_pxKnowledgeSystem->GetSettings().GetHearingRange(uSoundType);
    // Both sides are squared to spare a square root. With a range of 20, a sound 25 away gives 625
    // > 400 and is dropped, while one at exactly 20 is still heard.
    return fDistanceSquared > fRange * fRange;
}

bool Talmor_Sense_Hearing_Actor::IsOwnOrFriendlySound(u32 uSoundType, u32 uSourceGuid)
{
    // Grenades are heard whoever threw them.
    if (uSoundType == VESK_PROJECT_SOUND_GRENADE)
        return false;
    return IsOwnOrAlly(uSourceGuid);
}

// Finds who stands behind a sound and compares allegiance with the owner. A source that cannot be
// found counts as no ally, so its sounds are heard.
bool Talmor_Sense_Hearing_Actor::IsOwnOrAlly(u32 uSourceGuid) const
{
    const Talmor_ServerEntity_Actor* pxOwner = GetActorSystem() ? GetActorSystem()->GetOwnerActor() : nullptr;
    if (!pxOwner)
        return false;
    if (uSourceGuid == pxOwner->GetGuid())
        return true;
    const Talmor_ServerEntity_PhysicalObject* pxSource = Talmor_ServerEntity_Actor::FindByGUID(uSourceGuid);
    // A turret is judged by its occupier, not by itself. If the occupier is not found either, the
    // vehicle lookup below still gets its turn.
    if (!pxSource)
        if (const Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(uSourceGuid))
            pxSource = Talmor_ServerEntity_Actor::FindByGUID(pxTurret->GetOccupierGuid());
    if (!pxSource)
        pxSource = Talmor_ServerEntity_Vehicle::FindByGUID(uSourceGuid);
    return pxSource && pxSource->GetAllegiance() == pxOwner->GetAllegiance();
}

// Ranks two records by targeting priority first, then gunfire over other types, then age. Between
// records of equal priority, gunfire last updated 9 seconds ago therefore beats a footstep heard
// just now.
bool Talmor_Sense_Hearing_Actor::IsPreferred(const Vesk_Knowledge& xCandidate, const Vesk_Knowledge& xBest)
{
    if (xCandidate.m_bMatchesTargetingPriority != xBest.m_bMatchesTargetingPriority)
        return xCandidate.m_bMatchesTargetingPriority;
    if (xCandidate.m_uSenseSubType != xBest.m_uSenseSubType)
    {
        const bool bCandidateGunfire = IsGunfire(xCandidate.m_uSenseSubType);
        const bool bBestGunfire = IsGunfire(xBest.m_uSenseSubType);
        if (bCandidateGunfire != bBestGunfire)
            return bCandidateGunfire;
        // Reached when the types differ but both or neither are gunfire, as with GUNFIRE against
        // SNIPER_FIRE. The younger record wins, and equal ages leave the current best in place.
        return xBest.m_fTimeSinceUpdate > xCandidate.m_fTimeSinceUpdate;
    }
    // For two records of one type, a current one replaces a historical one whatever their ages.
    // Otherwise the candidate must be strictly younger: 1.5 seconds beats 4.
    return (xBest.m_eState == Vesk_Knowledge::STATE_HISTORICAL && xCandidate.m_eState == Vesk_Knowledge::STATE_CURRENT) ||
           xBest.m_fTimeSinceUpdate > xCandidate.m_fTimeSinceUpdate;
}

// Each filter has a value that switches it off: uNO_GUID for the source and 0 for the serial.
// VESK_PROJECT_SOUND_NONE accepts every type except the ricochets.
Vesk_Knowledge* Talmor_Sense_Hearing_Actor::FindKnowledge(u32 uGuid, u32 uSoundType, u32 uSerial)
{
    Vesk_Knowledge* pxBest = nullptr;
    for (Vesk_Knowledge* pxRecord : m_apxHeard)
    {
        if (uGuid != Vesk_Knowledge::uNO_GUID && pxRecord->m_uGUID != uGuid)
            continue;
        // The conditional yields the reason to skip: being a ricochet when no type was asked for,
        // or being of another type when one was.
        if (uSoundType == VESK_PROJECT_SOUND_NONE ? IsRicochet(pxRecord->m_uSenseSubType)
                                                  : pxRecord->m_uSenseSubType != uSoundType)
            continue;
        if (uSerial != 0 && pxRecord->m_uSoundSerial != uSerial)
            continue;
        if (pxRecord->m_eState == Vesk_Knowledge::STATE_DONT_CARE ||
            (m_pxKnowledgeSystem && m_pxKnowledgeSystem->IsExcludedByTargetingPriority(pxRecord)))
            continue;
        if (!pxBest || IsPreferred(*pxRecord, *pxBest))
            pxBest = pxRecord;
    }
    return pxBest;
}

// Decides which held record a registry entry refreshes, and so how many records a noisy source can
// take up. Null tells Update to create a new one.
Vesk_Knowledge* Talmor_Sense_Hearing_Actor::FindMatchingKnowledge(u32 uGuid, u32 uSoundType, u32 uSerial)
{
    switch (uSoundType)
    {
    // The base lookup takes the first gunfire record of the source, whatever its state, so
    // repeated shots from one source share a record. Sniper fire is told apart by serial as well.
    case VESK_PROJECT_SOUND_GUNFIRE: return Talmor_Sense_Hearing::FindKnowledge(uGuid, VESK_PROJECT_SOUND_GUNFIRE);
    case VESK_PROJECT_SOUND_SNIPER_FIRE: return FindKnowledge(uGuid, VESK_PROJECT_SOUND_SNIPER_FIRE, uSerial);
    case VESK_PROJECT_SOUND_RICOCHET:
    case VESK_PROJECT_SOUND_SNIPER_RICOCHET:
        // The source is not compared: all ricochets, of both types, share one record. Grenades
        // below are likewise held in a single record.
        for (Vesk_Knowledge* pxRecord : m_apxHeard)
            if (IsRicochet(pxRecord->m_uSenseSubType))
                return pxRecord;
        return nullptr;
    case VESK_PROJECT_SOUND_GRENADE:
        for (Vesk_Knowledge* pxRecord : m_apxHeard)
            if (pxRecord->m_uSenseSubType == VESK_PROJECT_SOUND_GRENADE)
                return pxRecord;
        return nullptr;
    // The remaining types share one record per source. Gunfire, ricochets and grenades are passed
    // over because the cases above match them by rules of their own.
    default:
        for (Vesk_Knowledge* pxRecord : m_apxHeard)
            if (pxRecord->m_uGUID == uGuid && !IsGunfire(pxRecord->m_uSenseSubType) &&
                !IsRicochet(pxRecord->m_uSenseSubType) && pxRecord->m_uSenseSubType != VESK_PROJECT_SOUND_GRENADE)
                return pxRecord;
        return nullptr;
    }
}

// Unlike GetBestKnowledge, this looks at age alone once the filters have passed, and it leaves out
// environmental sounds. On equal ages the record earlier in the list wins.
Vesk_Knowledge* Talmor_Sense_Hearing_Actor::GetMostRecentKnowledge()
{
    Vesk_Knowledge* pxBest = nullptr;
    for (Vesk_Knowledge* pxRecord : m_apxHeard)
        if (pxRecord->m_eState != Vesk_Knowledge::STATE_DONT_CARE &&
            pxRecord->m_uSenseSubType != VESK_PROJECT_SOUND_ENVIRONMENTAL &&
            !(m_pxKnowledgeSystem && m_pxKnowledgeSystem->IsExcludedByTargetingPriority(pxRecord)) &&
            (!pxBest || pxRecord->m_fTimeSinceUpdate < pxBest->m_fTimeSinceUpdate))
            pxBest = pxRecord;
    return pxBest;
}

// Targeting priority is not consulted here, and VESK_PROJECT_SOUND_NONE admits every type,
// ricochets and environmental sounds included.
Vesk_Knowledge* Talmor_Sense_Hearing_Actor::GetMostRecentOfType(u32 uSoundType)
{
    Vesk_Knowledge* pxBest = nullptr;
    for (Vesk_Knowledge* pxRecord : m_apxHeard)
        if (pxRecord->m_eState != Vesk_Knowledge::STATE_DONT_CARE &&
            (uSoundType == VESK_PROJECT_SOUND_NONE || pxRecord->m_uSenseSubType == uSoundType) &&
            (!pxBest || pxRecord->m_fTimeSinceUpdate < pxBest->m_fTimeSinceUpdate))
            pxBest = pxRecord;
    return pxBest;
}

Vesk_Knowledge* Talmor_Sense_Hearing_Actor::GetMostRecentRicochet()
{
    Vesk_Knowledge* pxRicochet = GetMostRecentOfType(VESK_PROJECT_SOUND_RICOCHET);
    Vesk_Knowledge* pxSniper = GetMostRecentOfType(VESK_PROJECT_SOUND_SNIPER_RICOCHET);
    // The younger of the two is returned, and equal ages go to the sniper ricochet.
    if (pxRicochet && pxSniper)
        return pxSniper->m_fTimeSinceUpdate > pxRicochet->m_fTimeSinceUpdate ? pxRicochet : pxSniper;
    return pxRicochet ? pxRicochet : pxSniper;
}

// The age limit is exclusive: with a limit of 5, a record aged 4.9 counts and one aged 5.0 does
// not. A limit of 0 therefore counts nothing, not even a sound heard in this update.
s32 Talmor_Sense_Hearing_Actor::CountKnowledge(f32 fMaxAge, u32 uSoundType)
{
    s32 iCount = 0;
    for (const Vesk_Knowledge* pxRecord : m_apxHeard)
        if ((uSoundType == VESK_PROJECT_SOUND_NONE || pxRecord->m_uSenseSubType == uSoundType) &&
            pxRecord->m_eState != Vesk_Knowledge::STATE_DONT_CARE && pxRecord->m_fTimeSinceUpdate < fMaxAge)
            ++iCount;
    return iCount;
}

// Records in STATE_DONT_CARE count here, unlike in CountKnowledge, since the question is whether
// the source was heard and not whether it matters.
bool Talmor_Sense_Hearing_Actor::HasHeardWithin(u32 uGuid, f32 fSeconds)
{
    for (const Vesk_Knowledge* pxRecord : m_apxHeard)
        if (pxRecord->m_uGUID == uGuid && pxRecord->m_fTimeSinceUpdate < fSeconds)
            return true;
    return false;
}

Vesk_Knowledge* Talmor_Sense_Hearing_Actor::GetBestKnowledge()
{
    Vesk_Knowledge* pxBest = nullptr;
    for (Vesk_Knowledge* pxRecord : m_apxHeard)
    {
        // Ricochets are held back for the fallback at the end, so they cannot outrank a record of
        // another type that passes the filters.
        if (IsRicochet(pxRecord->m_uSenseSubType) || pxRecord->m_eState == Vesk_Knowledge::STATE_DONT_CARE ||
            (m_pxKnowledgeSystem && m_pxKnowledgeSystem->IsExcludedByTargetingPriority(pxRecord)))
            continue;
        // An ally's grenade is heard so that the soldier can get away from it, but its thrower
        // (the record's source) is no threat: taken as one, the soldier would turn on its own side.
        if (pxRecord->m_uSenseSubType == VESK_PROJECT_SOUND_GRENADE && IsOwnOrAlly(pxRecord->m_uGUID))
            continue;
        if (!pxBest || IsPreferred(*pxRecord, *pxBest))
            pxBest = pxRecord;
    }
    return pxBest ? pxBest : GetMostRecentRicochet();
}

// Called by Update for records that were refreshed or that survived ageing. The time window can
// stay open over several updates, so one record may be passed on more than once.
void Talmor_Sense_Hearing_Actor::CheckSquadReport(const Vesk_Knowledge& xRecord)
{
    // A record that names a reporter came from someone else. Passing it on again would let the
    // same report circle round the squad.
    if (xRecord.m_uReporterGUID != Vesk_Knowledge::uNO_GUID || !IsGunfire(xRecord.m_uSenseSubType) || !m_pxKnowledgeSystem)
        return;
    const f32 fDelay = m_pxKnowledgeSystem->GetSettings().GetSquadReportDelay();
    // With a delay of 2 seconds and a limit above 2.5, a shot perceived 2.0 seconds ago still
    // waits, and at 2.5 it is reported. The second condition serves a current record by the time
    // since it was acquired.
    if ((fDelay < xRecord.m_fTimeSincePerceived && xRecord.m_fTimeSincePerceived < Talmor_Knowledge_System_Actor::fSQUAD_REPORT_LIMIT) ||
        (xRecord.m_eState == Vesk_Knowledge::STATE_CURRENT && fDelay < xRecord.m_fTimeSinceAcquired))
        GetActorSystem()->ReportToSquad(xRecord);
}

// The base Update is not called, because it would clear the list and with it the memory of earlier
// sounds.
void Talmor_Sense_Hearing_Actor::Update(f32 fSeconds)
{
    Talmor_Knowledge_System_Actor* pxSystem = GetActorSystem();
    if (!pxSystem)
        return;
    // This must come before the registry walk: the range test and each record's direction and
    // distance are taken from m_xPosition.
    pxSystem->GetEyePositionAndDirection(m_xPosition, m_xFacing);
    const bool bCanForget = pxSystem->CanForgetKnowledge();
    for (Vesk_Knowledge* pxRecord : m_apxHeard)
        pxRecord->m_fScore = -1.0f;

    const Vesk_Project_Sound_Registry* pxRegistry = Vesk_Project_System::GetProjectSoundRegistry();
    for (const VESK_PROJECT_SOUND_ENTRY* pxEntry = pxRegistry ? pxRegistry->GetFirstEntry() : nullptr; pxEntry;
         pxEntry = pxEntry->m_pxNext)
    {
        if (ShouldIgnoreSound(pxEntry))
            continue;
        Kelto_Vector_3 xDirection = pxEntry->m_xPosition - m_xPosition;
        const f32 fDistance = xDirection.Normalise();
        // Records created earlier in this walk are already in the list, so a second entry from the
        // same source can match one of them instead of adding another.
        Vesk_Knowledge* pxRecord = FindMatchingKnowledge(pxEntry->m_uSourceGuid, pxEntry->m_uSoundType, pxEntry->m_uSerial);
        const bool bNew = pxRecord == nullptr;
        if (bNew)
        {
            pxRecord = Talmor_Knowledge_System::AllocateKnowledge();
            // When the pool is dry only this new sound is lost. Later entries can still refresh
            // records the list already holds.
            if (!pxRecord)
                continue;
            pxRecord->m_uID = Talmor_Knowledge_System::NewKnowledgeID();
            pxRecord->m_uGUID = pxEntry->m_uSourceGuid;
            pxRecord->m_uClassification = pxEntry->m_uSourceClassification;
            pxRecord->m_eSenseType = VESK_SENSE_TYPE_HEARING;
            pxRecord->m_uSenseSubType = pxEntry->m_uSoundType;
            pxRecord->m_fNoticeTimer = 0.0f;
            // Set here for new records only. RefreshTargetingPriority brings the held ones up to
            // date when called.
            pxRecord->m_bMatchesTargetingPriority = pxSystem->MatchesTargetingPriority(pxEntry->m_uSourceGuid);
            pxRecord->m_uSoundSerial = pxEntry->m_uSerial;
        }
        pxRecord->m_fTimeSinceUpdate = 0.0f;
        pxRecord->m_fTimeSinceAcquired = 0.0f;
        pxRecord->m_fTimeSincePerceived = 0.0f;
        pxRecord->m_fScore = 0.0f;
        pxRecord->m_eState = Vesk_Knowledge::STATE_CURRENT;
        // The actor has now heard the sound itself, so a record that began as a squad report loses
        // its reporter, and CheckSquadReport no longer turns it away for having one.
        pxRecord->m_uReporterGUID = Vesk_Knowledge::uNO_GUID;
        pxRecord->m_uOriginGUID = pxEntry->m_uReportedGuid;
        pxRecord->m_xPosition = GetPerceivedSoundPosition(pxEntry->m_xPosition, pxEntry->m_uSoundType);
        pxRecord->m_xEntityPosition = pxEntry->m_xPosition;
        pxRecord->m_fDistance = fDistance;
        pxRecord->m_xDirection = xDirection;
        if (bNew)
        {
            m_apxHeard.push_back(pxRecord);
            // The line is spoken only when the explosion creates a record, so an entry that stays
            // in the registry does not set it off again on each update.
            if (pxEntry->m_uSoundType == VESK_PROJECT_SOUND_EXPLOSION)
                if (Talmor_ServerEntity_Actor* pxOwner = pxSystem->GetOwnerActor())
                    pxOwner->PlayDialogue(Talmor_Knowledge_System_Actor::iDIALOGUE_EXPLOSION);
        }
        else
        {
            CheckSquadReport(*pxRecord);
        }
    }

    const f32 fMemoryTime = pxSystem->GetSettings().GetHearingMemoryTime();
    // Survivors are collected in a second list, which keeps their order and avoids erasing from
    // the list being walked.
    std::vector<Vesk_Knowledge*> apxKept;
    apxKept.reserve(m_apxHeard.size());
    for (Vesk_Knowledge* pxRecord : m_apxHeard)
    {
        // The exact comparison works because -1 was assigned, not computed. Records heard in this
        // update skip ageing and the test for a dead source.
        if (pxRecord->m_fScore != -1.0f)
        {
            apxKept.push_back(pxRecord);
            continue;
        }
        pxRecord->m_fTimeSinceUpdate += fSeconds;
        pxRecord->m_fTimeSinceAcquired += fSeconds;
        pxRecord->m_fTimeSincePerceived += fSeconds;
        // STATE_DONT_CARE outlasts the silence. Overwriting it would bring a dismissed record back
        // into the queries.
        if (pxRecord->m_eState != Vesk_Knowledge::STATE_DONT_CARE)
            pxRecord->m_eState = Vesk_Knowledge::STATE_HISTORICAL;
        pxRecord->m_fScore = 0.0f;
        const Talmor_ServerEntity_Actor* pxSource = Talmor_ServerEntity_Actor::FindByGUID(pxRecord->m_uGUID);
        // With a memory time of 10 seconds, a record goes once its age exceeds 10, provided
        // forgetting is allowed. A dead source removes it regardless of both, but a source that
        // can no longer be found does not count as dead.
        if ((bCanForget && fMemoryTime < pxRecord->m_fTimeSinceUpdate) || (pxSource && pxSource->IsDead()))
        {
            ReleaseRecord(pxRecord);
            continue;
        }
        apxKept.push_back(pxRecord);
        // The report goes out while m_apxHeard is being walked, so it must not add to or remove
        // from this sense's own list.
        CheckSquadReport(*pxRecord);
    }
    // Until this swap the old list still holds the pointers released above. Afterwards only live
    // records remain.
    m_apxHeard.swap(apxKept);
}

// A true result means the message was meant for hearing, even when nothing could be added.
// Malformed requests and those for another sense give false.
bool Talmor_Sense_Hearing_Actor::HandleMessage(const Kelto_Message* pxMessage)
{
    if (!pxMessage || (pxMessage->GetID() != TALMOR_MSGID_ADD_KNOWLEDGE && pxMessage->GetID() != TALMOR_MSGID_REMOVE_KNOWLEDGE))
        return Talmor_Sense_Hearing::HandleMessage(pxMessage);
    const bool bAdd = pxMessage->GetID() == TALMOR_MSGID_ADD_KNOWLEDGE;
    // A payload too short for its fields is no request.
    u32 uSense = 0;
    u32 uSubType = 0;
    u32 uReference = 0;
    u32 uValue = 0;
    // The fields are 32-bit values at offsets 0, 4, 8 and 12. The last is read for an add only,
    // since a removal carries no value. The size is tested first, so a short payload stops before
    // any read.
    if (pxMessage->GetDataSize() < (bAdd ? uADD_KNOWLEDGE_BYTES : uREMOVE_KNOWLEDGE_BYTES) || !pxMessage->ReadU32(0, uSense) ||
        !pxMessage->ReadU32(4, uSubType) || !pxMessage->ReadU32(8, uReference) || (bAdd && !pxMessage->ReadU32(12, uValue)))
        return false;
    if (uSense != static_cast<u32>(VESK_SENSE_TYPE_HEARING))
        return false;
    Talmor_Knowledge_System_Actor* pxSystem = GetActorSystem();
    if (!pxSystem)
        return true;
    const u32 uGuid = pxSystem->ResolveTargetGUID(uReference);
    if (!bAdd)
    {
        // Every record of the source goes, not just the first, because one GUID can own several,
        // such as a gunfire and a footstep record.
        std::vector<Vesk_Knowledge*> apxKept;
        for (Vesk_Knowledge* pxRecord : m_apxHeard)
        {
            if (pxRecord->m_uGUID == uGuid)
                ReleaseRecord(pxRecord);
            else
                apxKept.push_back(pxRecord);
        }
        m_apxHeard.swap(apxKept);
        return true;
    }
    u32 uClassification = 0;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xEye(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xDirection(0.0f, 0.0f, 0.0f);
    f32 fDistance = Vesk_Knowledge::fNEVER;
    // An entity without perception data leaves nothing to place the record by, so the request ends
    // here, before a record is taken from the pool.
    if (!pxSystem->GetEntityPerceptionData(uGuid, uClassification, xPosition, xEye, xDirection, fDistance))
        return true;
    Vesk_Knowledge* pxRecord = Talmor_Knowledge_System::AllocateKnowledge();
    if (!pxRecord)
        return true;
    f32 fValue = 0.0f;
    static_assert(sizeof(fValue) == sizeof(uValue), "the value is a 32-bit float");
    // The payload carries the float's bit pattern, so the bits are copied and not converted:
    // 0x3F800000 becomes 1.0, where a cast would give 1065353216.
    std::memcpy(&fValue, &uValue, sizeof(fValue));
    pxRecord->m_uID = Talmor_Knowledge_System::NewKnowledgeID();
    pxRecord->m_uGUID = uGuid;
    pxRecord->m_uClassification = uClassification;
    pxRecord->m_eSenseType = VESK_SENSE_TYPE_HEARING;
    pxRecord->m_uSenseSubType = uSubType;
    // The actor was told of this source and did not hear it, so the record starts as historical
    // and its perceived time as fNEVER.
    pxRecord->m_eState = Vesk_Knowledge::STATE_HISTORICAL;
    pxRecord->m_fTimeSincePerceived = Vesk_Knowledge::fNEVER;
    // This value lasts until the next Update, which overwrites the score with its own marker.
    pxRecord->m_fScore = fValue;
    pxRecord->m_xPosition = GetPerceivedSoundPosition(xPosition, uSubType);
    pxRecord->m_xEntityPosition = xPosition;
    pxRecord->m_xDirection = xDirection;
    pxRecord->m_fDistance = fDistance;
    pxRecord->m_fNoticeTimer = Vesk_Knowledge::fNEVER;
    pxRecord->m_bMatchesTargetingPriority = pxSystem->MatchesTargetingPriority(uGuid);
    m_apxHeard.push_back(pxRecord);
    return true;
}

void Talmor_Sense_Hearing_Actor::RefreshTargetingPriority()
{
    // Without a knowledge system no record matches, so every flag becomes false.
    for (Vesk_Knowledge* pxRecord : m_apxHeard)
        pxRecord->m_bMatchesTargetingPriority = m_pxKnowledgeSystem && m_pxKnowledgeSystem->MatchesTargetingPriority(pxRecord->m_uGUID);
}

void Talmor_Sense_Hearing_Actor::AddExternalKnowledge(const Vesk_Knowledge& xRecord)
{
    Talmor_Knowledge_System_Actor* pxSystem = GetActorSystem();
    if (!pxSystem)
        return;
    // Type NONE makes this match the first record of the source whatever its sound, so outside
    // knowledge overwrites that record instead of adding one beside it.
    Vesk_Knowledge* pxTarget = Talmor_Sense_Hearing::FindKnowledge(xRecord.m_uGUID, VESK_PROJECT_SOUND_NONE);
    const bool bNew = pxTarget == nullptr;
    if (bNew)
    {
        pxTarget = Talmor_Knowledge_System::AllocateKnowledge();
        if (!pxTarget)
            return;
        pxTarget->m_uID = Talmor_Knowledge_System::NewKnowledgeID();
        pxTarget->m_xDirection = xRecord.m_xDirection;
        pxTarget->m_fDistance = xRecord.m_fDistance;
    }
    else
    {
        const Talmor_ServerEntity_Actor* pxOwner = pxSystem->GetOwnerActor();
        // Measured from the owner's position where there is an owner, otherwise from the eye
        // position stored by the last Update.
        Kelto_Vector_3 xDirection = xRecord.m_xPosition - (pxOwner ? pxOwner->GetPosition() : m_xPosition);
        pxTarget->m_fDistance = xDirection.Normalise();
        pxTarget->m_xDirection = xDirection;
    }
    pxTarget->m_uGUID = xRecord.m_uGUID;
    pxTarget->m_uClassification = xRecord.m_uClassification;
    pxTarget->m_eSenseType = xRecord.m_eSenseType;
    pxTarget->m_uSenseSubType = xRecord.m_uSenseSubType;
    pxTarget->m_eState = xRecord.m_eState;
    pxTarget->m_fTimeSincePerceived = xRecord.m_fTimeSincePerceived;
    pxTarget->m_xPosition = xRecord.m_xPosition;
    pxTarget->m_xEntityPosition = xRecord.m_xEntityPosition;
    pxTarget->m_uReporterGUID = xRecord.m_uReporterGUID;
    // The update age restarts at zero however old the incoming record is, so the memory time
    // counts from its arrival. The perceived time is copied and keeps its true age.
    pxTarget->m_fTimeSinceUpdate = 0.0f;
    pxTarget->m_fScore = 0.0f;
    pxTarget->m_fNoticeTimer = 0.0f;
    pxTarget->m_bMatchesTargetingPriority = pxSystem->MatchesTargetingPriority(xRecord.m_uGUID);
    // A matched record is already in the list. Adding it again would have it released twice on
    // clearing.
    if (bNew)
        m_apxHeard.push_back(pxTarget);
}

// Compares pointers alone and never reads pxKeep. Null therefore clears everything, and a record
// that is not in the list is not added.
void Talmor_Sense_Hearing_Actor::ClearAllExcept(const Vesk_Knowledge* pxKeep)
{
    std::vector<Vesk_Knowledge*> apxKept;
    for (Vesk_Knowledge* pxRecord : m_apxHeard)
    {
        if (pxRecord == pxKeep)
            apxKept.push_back(pxRecord);
        else
            ReleaseRecord(pxRecord);
    }
    m_apxHeard.swap(apxKept);
}

bool Talmor_Sense_Hearing_Actor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // The base block is read before the actor version is judged, so its records are taken over
    // even when the version is refused.
    const bool bOk = Talmor_Sense_Hearing::ReadFromChunkStream(xStream);
    // Only the exact version is accepted, whereas the base block also accepts its older version 0.
    if (iVersion != iACTOR_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "ReadFromChunkStream() - unhandled chunk version (%d)", iVersion);
        return false;
    }
    return bOk;
}

void Talmor_Sense_Hearing_Actor::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The actor version precedes the base block, matching the order in ReadFromChunkStream.
    xStream << iACTOR_CHUNK_VERSION;
    Talmor_Sense_Hearing::WriteToChunkStream(xStream);
}

void Talmor_Sense_Hearing_Actor::AddSquadKnowledge(u32 uGuid, const Kelto_Vector_3& xPosition, u32 uSoundType, u32 uSerial,
                                                   u32 uReporterGuid)
{
    Talmor_Knowledge_System_Actor* pxSystem = GetActorSystem();
    // One null test covers both a missing system and a dry pool, so pxSystem can be used freely
    // once a record exists.
    Vesk_Knowledge* pxRecord = pxSystem ? Talmor_Knowledge_System::AllocateKnowledge() : nullptr;
    if (!pxRecord)
        return;
    // The eye position goes into locals, leaving m_xPosition and m_xFacing as the last Update set
    // them.
    Kelto_Vector_3 xEye(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xFacing(0.0f, 0.0f, 0.0f);
    pxSystem->GetEyePositionAndDirection(xEye, xFacing);
    Kelto_Vector_3 xDirection = xPosition - xEye;
    pxRecord->m_fDistance = xDirection.Normalise();
    pxRecord->m_xDirection = xDirection;
    pxRecord->m_uID = Talmor_Knowledge_System::NewKnowledgeID();
    pxRecord->m_uGUID = uGuid;
    pxRecord->m_uClassification = TALMOR_ENTITYCLASS_ACTOR;
    pxRecord->m_eSenseType = VESK_SENSE_TYPE_HEARING;
    pxRecord->m_uSenseSubType = uSoundType;
    pxRecord->m_fTimeSincePerceived = Vesk_Knowledge::fNEVER;
    pxRecord->m_xPosition = GetPerceivedSoundPosition(xPosition, uSoundType);
    pxRecord->m_xEntityPosition = xPosition;
    pxRecord->m_eState = Vesk_Knowledge::STATE_HISTORICAL;
    pxRecord->m_bMatchesTargetingPriority = pxSystem->MatchesTargetingPriority(uGuid);
    // Naming the reporter keeps CheckSquadReport from sending the record round again, until the
    // actor hears the sound itself.
    pxRecord->m_uReporterGUID = uReporterGuid;
    // The serial lets FindMatchingKnowledge tie a sniper shot heard later to this report instead
    // of making a second record.
    pxRecord->m_uSoundSerial = uSerial;
    m_apxHeard.push_back(pxRecord);
}
