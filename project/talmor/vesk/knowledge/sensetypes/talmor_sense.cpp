/*
 * Gives a sense its shared services, reading, writing and releasing pooled knowledge records, and
 * a plain form of hearing built on them. Each hearing update empties the list and walks the sound
 * registry, passing every entry through ShouldIgnoreSound, whose virtual range, type and ownership
 * tests a derived class can tighten. What passes becomes a fresh record owned by the list until
 * ReleaseRecord hands it back. Saving writes the two sensitivities and the list in the order in
 * which loading expects them.
 */
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense.h"

#include <algorithm>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/entity/locations/soundmasker/talmor_serverentity_soundmasker.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"

namespace
{
// The position in this table is the index GetSoundType takes, so index 10 gives
// VESK_PROJECT_SOUND_ENVIRONMENTAL. A new entry also needs the count in GetNumSoundTypes raised,
// or the bounds check there would refuse it.
const u32 auSOUND_TYPES[] = {VESK_PROJECT_SOUND_NONE,          VESK_PROJECT_SOUND_FOOTSTEP,
                             VESK_PROJECT_SOUND_SNIPER_RICOCHET, VESK_PROJECT_SOUND_RICOCHET,
                             VESK_PROJECT_SOUND_THROWN_OBJECT,   VESK_PROJECT_SOUND_GRENADE,
                             VESK_PROJECT_SOUND_LOUD_FOOTSTEP,   VESK_PROJECT_SOUND_EXPLOSION,
                             VESK_PROJECT_SOUND_GUNFIRE,         VESK_PROJECT_SOUND_SNIPER_FIRE,
                             VESK_PROJECT_SOUND_ENVIRONMENTAL};
static_assert(sizeof(auSOUND_TYPES) / sizeof(auSOUND_TYPES[0]) == 11, "eleven sound types");
} // namespace

Talmor_Sense::Talmor_Sense(Talmor_Knowledge_System* pxKnowledgeSystem)
    : m_pxKnowledgeSystem(pxKnowledgeSystem), m_xPosition(0.0f, 0.0f, 0.0f), m_xFacing(0.0f, 0.0f, 0.0f)
{
}

u32 Talmor_Sense::GetSoundType(u32 uIndex)
{
    if (uIndex >= GetNumSoundTypes())
    {
        KELTO_ASSERTF(false, "Index is larger than the total number of sound types");
        return VESK_PROJECT_SOUND_NONE;
    }
    return auSOUND_TYPES[uIndex];
}

const char* Talmor_Sense::GetVisionTypeName(u32 uType)
{
    static const char* const s_aszNames[] = {"Unknown", "Enemy", "Ally", "Dead"};
    return uType < 4 ? s_aszNames[uType] : "Unknown";
}

// On success or failure, the records placed in rapxRecords pass to the caller, who must keep or
// release them.
bool Talmor_Sense::ReadRecords(Kelto_Chunk_Stream& xStream, const char* szCaller, std::vector<Vesk_Knowledge*>& rapxRecords)
{
    s32 iCount = 0;
    xStream >> iCount;
    if (iCount <= 0)
        return true;
    // The count is positive here, so the cast keeps its value. Dividing the bytes left, rather
    // than multiplying the count, cannot overflow: with 100 bytes left and a minimum of 40, at
    // most 2 records pass, however large the count.
    if (static_cast<u32>(iCount) > xStream.GetBytesLeft() / Talmor_Knowledge_System::uMIN_KNOWLEDGE_BYTES)
    {
        KELTO_ASSERTF(false, "%s::ReadFromChunkStream - %d records do not fit the %u bytes left", szCaller, iCount,
                      xStream.GetBytesLeft());
        return false;
    }
    for (s32 i = 0; i < iCount; ++i)
    {
        Vesk_Knowledge* pxRecord = Talmor_Knowledge_System::AllocateKnowledge();
        // Without a record to keep it in, the record is still read so that what follows stays in step.
        Vesk_Knowledge xScratch;
        if (!Talmor_Knowledge_System::ReadKnowledge(pxRecord ? *pxRecord : xScratch, xStream))
        {
            // The failed record was not yet added to rapxRecords, so nobody else could return it.
            Talmor_Knowledge_System::ReleaseKnowledge(pxRecord);
            return false;
        }
        if (pxRecord)
            rapxRecords.push_back(pxRecord);
    }
    return true;
}

// This does not touch the sense's list. Callers pass a copy of the list's pointer, so they must
// also drop the entry or the list would keep a released record.
void Talmor_Sense::ReleaseRecord(Vesk_Knowledge*& rpxRecord)
{
    if (m_pxKnowledgeSystem)
        m_pxKnowledgeSystem->OnRecordReleased(rpxRecord);
    Talmor_Knowledge_System::ReleaseKnowledge(rpxRecord);
}

void Talmor_Sense::WriteRecord(Kelto_Chunk_Stream& xStream, const Vesk_Knowledge& xRecord) const
{
    Talmor_Knowledge_System::WriteKnowledge(xRecord, xStream);
}

// ---------------------------------------------------------------------------
// Hearing

Talmor_Sense_Hearing::Talmor_Sense_Hearing(Talmor_Knowledge_System* pxKnowledgeSystem)
    : Talmor_Sense(pxKnowledgeSystem), m_fSensitivity(1.0f), m_fSensitivityScale(1.0f)
{
}

// Releasing calls into the knowledge system, so when one is set it must still be alive at this
// point.
Talmor_Sense_Hearing::~Talmor_Sense_Hearing() { Talmor_Sense_Hearing::ClearAll(); }

void Talmor_Sense_Hearing::ClearAll()
{
    for (Vesk_Knowledge* pxRecord : m_apxHeard)
        ReleaseRecord(pxRecord);
    m_apxHeard.clear();
}

void Talmor_Sense_Hearing::RemoveKnowledge(Vesk_Knowledge* pxRecord)
{
    const auto it = std::find(m_apxHeard.begin(), m_apxHeard.end(), pxRecord);
    // A pointer that is not in the list is left alone, which stops a record from being released
    // twice.
    if (it == m_apxHeard.end())
        return;
    m_apxHeard.erase(it);
    ReleaseRecord(pxRecord);
}

Vesk_Knowledge* Talmor_Sense_Hearing::FindKnowledge(u32 uGuid, u32 uSoundType)
{
    for (Vesk_Knowledge* pxRecord : m_apxHeard)
        if (pxRecord->m_uGUID == uGuid && (uSoundType == VESK_PROJECT_SOUND_NONE || pxRecord->m_uSenseSubType == uSoundType))
            return pxRecord;
    return nullptr;
}

Vesk_Knowledge* Talmor_Sense_Hearing::FindKnowledgeByID(u32 uID)
{
    for (Vesk_Knowledge* pxRecord : m_apxHeard)
        if (pxRecord->m_uID == uID)
            return pxRecord;
    return nullptr;
}

Kelto_Vector_3 Talmor_Sense_Hearing::GetPerceivedSoundPosition(const Kelto_Vector_3& xPosition, u32 uSoundType)
{
    Kelto_Vector_3 xPerceived = xPosition;
    if (uSoundType == VESK_PROJECT_SOUND_FOOTSTEP || uSoundType == VESK_PROJECT_SOUND_LOUD_FOOTSTEP)
        xPerceived.y -= fFOOTSTEP_DROP;
    return xPerceived;
}

// The virtual tests run first, on the registered position and the squared distance. The masker is
// asked last, and without a brain or a server actor no sound counts as masked.
bool Talmor_Sense_Hearing::ShouldIgnoreSound(const VESK_PROJECT_SOUND_ENTRY* pxEntry)
{
    if (!pxEntry || IsOwnOrFriendlySound(pxEntry->m_uSoundType, pxEntry->m_uSourceGuid) ||
        IsOutOfRange(pxEntry->m_uSoundType, (pxEntry->m_xPosition - m_xPosition).MagnitudeSquared()) ||
        IsIgnoredSoundType(pxEntry->m_uSoundType, pxEntry->m_xPosition))
        return true;
    const Vesk_Project_Brain* pxBrain = m_pxKnowledgeSystem ? m_pxKnowledgeSystem->GetBrain() : nullptr;
    const Talmor_ServerEntity_Actor* pxOwner = pxBrain ? pxBrain->GetServerActor() : nullptr;
    return pxOwner && Talmor_ServerEntity_SoundMasker::IsSoundMasked(pxOwner->GetPosition(), pxEntry->m_uSoundType);
}

void Talmor_Sense_Hearing::Update(f32)
{
    // Clearing comes before the sensitivity test, so a sense with either factor at zero ends up
    // with an empty list. Record pointers and IDs from the previous update do not survive this
    // call.
    ClearAll();
    if (m_fSensitivity * m_fSensitivityScale == 0.0f)
        return;
    const Vesk_Project_Sound_Registry* pxRegistry = Vesk_Project_System::GetProjectSoundRegistry();
    for (const VESK_PROJECT_SOUND_ENTRY* pxEntry = pxRegistry ? pxRegistry->GetFirstEntry() : nullptr; pxEntry;
         pxEntry = pxEntry->m_pxNext)
    {
        if (ShouldIgnoreSound(pxEntry))
            continue;
        Vesk_Knowledge* pxRecord = Talmor_Knowledge_System::AllocateKnowledge();
        if (!pxRecord)
            continue;
        // Direction and distance are measured to the registered position, while m_xPosition below
        // may be lowered: a footstep registered at height 3.0 is stored at 1.3.
        Kelto_Vector_3 xDirection = pxEntry->m_xPosition - m_xPosition;
        const f32 fDistance = xDirection.Normalise();
        pxRecord->m_uID = Talmor_Knowledge_System::NewKnowledgeID();
        pxRecord->m_uGUID = pxEntry->m_uSourceGuid;
        pxRecord->m_uClassification = pxEntry->m_uSourceClassification;
        pxRecord->m_eSenseType = VESK_SENSE_TYPE_HEARING;
        pxRecord->m_uSenseSubType = pxEntry->m_uSoundType;
        pxRecord->m_fTimeSinceUpdate = 0.0f;
        pxRecord->m_fTimeSinceAcquired = 0.0f;
        pxRecord->m_xPosition = GetPerceivedSoundPosition(pxEntry->m_xPosition, pxEntry->m_uSoundType);
        pxRecord->m_xEntityPosition = pxEntry->m_xPosition;
        pxRecord->m_xDirection = xDirection;
        pxRecord->m_fDistance = fDistance;
        pxRecord->m_fNoticeTimer = 0.0f;
        pxRecord->m_uOriginGUID = pxEntry->m_uReportedGuid;
        m_apxHeard.push_back(pxRecord);
    }
}

bool Talmor_Sense_Hearing::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_Sense_Hearing::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    // A version 0 block holds the scale alone, so the sensitivity and the list stay as they were.
    if (uVersion == 0)
    {
        xStream >> m_fSensitivityScale;
        return true;
    }
    xStream >> m_fSensitivity >> m_fSensitivityScale;
    std::vector<Vesk_Knowledge*> apxRead;
    const bool bOk = ReadRecords(xStream, GetClassName(), apxRead);
    // Records read before a failure are taken over as well, so that ClearAll can return them to
    // the pool.
    m_apxHeard.insert(m_apxHeard.end(), apxRead.begin(), apxRead.end());
    return bOk;
}

void Talmor_Sense_Hearing::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The count is written as s32 because ReadRecords reads it as one, and the field order must
    // match ReadFromChunkStream.
    xStream << uCHUNK_VERSION << m_fSensitivity << m_fSensitivityScale << static_cast<s32>(m_apxHeard.size());
    for (const Vesk_Knowledge* pxRecord : m_apxHeard)
        WriteRecord(xStream, *pxRecord);
}
