/*
 * Turns sounds and touches into knowledge records, tests points against a view cone, and runs
 * three senses as one system. Vision and touch share a base that lists records by entity GUID,
 * while hearing rebuilds a plain vector from the sound registry. Each sense owns its records and
 * has to return them to the shared pool. The system creates the senses in Initialise, passes
 * updates, messages and resets on to those that exist, and saves and loads them in the fixed order
 * vision, hearing, touch.
 */
#include "project/vesk/knowledge/vesk_knowledgesystemtypes.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/core/vesk_sound_registry.h"
#include "project/vesk/core/vesk_system.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"

namespace
{
const u32 uRECORD_LIST_LOG2_BINS = 4;

// Clearing the vector as well leaves no pointer to a returned record, so a second call does
// nothing.
void DestroyAll(std::vector<Vesk_Knowledge_Standard*>& rapxRecords)
{
    for (Vesk_Knowledge_Standard* pxRecord : rapxRecords)
        Vesk_Knowledge_Standard::Destroy(pxRecord);
    rapxRecords.clear();
}

// The result is false in every case, so a reader can report and fail in one return statement.
bool ReportVersion(const char* szSense, u32 uVersion)
{
    KELTO_ASSERTF(false, "%s::ReadFromChunkStream - unhandled chunk version (%u)", szSense, uVersion);
    return false;
}
}

// ---------------------------------------------------------------------------
// Sense base

Vesk_Sense::Vesk_Sense() : m_pOwner(nullptr), m_xPosition(0.0f, 0.0f, 0.0f), m_xDirection(0.0f, 0.0f, 0.0f) {}

// Appends to the vector and does not empty it first. On failure the records read so far stay in it
// and belong to the caller. A count of zero or less reads nothing and succeeds.
bool Vesk_Sense::ReadRecords(Kelto_Chunk_Stream& xStream, const char* szCaller, std::vector<Vesk_Knowledge_Standard*>& rapxRecords)
{
    s32 iCount = 0;
    xStream >> iCount;
    // Rejects a damaged count before anything is allocated: with 640 bytes left, at most 640 / 64
    // = 10 records can follow, so 11 fails. Dividing the bytes, rather than multiplying the count,
    // cannot overflow, and the sign test comes first because a negative count would turn huge in
    // the cast.
    if (iCount > 0 && (u32)iCount > xStream.GetBytesLeft() / Vesk_Knowledge_Standard::uMIN_SAVED_BYTES)
    {
        KELTO_ASSERTF(false, "%s::ReadFromChunkStream - record count %d does not fit the data", szCaller, iCount);
        return false;
    }
    for (s32 i = 0; i < iCount; ++i)
    {
        Vesk_Knowledge_Standard* pxRecord = Vesk_Knowledge_Standard::Create();
        if (!pxRecord)
            return false;
        if (!pxRecord->ReadFromChunkStream(xStream))
        {
            // The record is not in the vector yet, so the caller could not free it.
            Vesk_Knowledge_Standard::Destroy(pxRecord);
            return false;
        }
        rapxRecords.push_back(pxRecord);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Records by entity

Vesk_Sense_HashedRecords::Vesk_Sense_HashedRecords() : m_xRecords(uRECORD_LIST_LOG2_BINS, true) {}

// The derived part is already gone here, so the call names this class's own version outright.
Vesk_Sense_HashedRecords::~Vesk_Sense_HashedRecords()
{
    Vesk_Sense_HashedRecords::ClearRecords();
}

// Returns a copy of the pointers, which lets a caller remove records from the list while it walks
// the result. The records still belong to the sense.
std::vector<Vesk_Knowledge_Standard*> Vesk_Sense_HashedRecords::GetRecords()
{
    std::vector<Vesk_Knowledge_Standard*> apxRecords;
    for (Kelto_HashedList_It<Vesk_Knowledge_Standard> xIt(&m_xRecords, false); !xIt.IsFinished(); xIt.Next())
        apxRecords.push_back(xIt.GetCurrent());
    return apxRecords;
}

// The pointers are copied out first and the list is emptied before the records go, so the list
// never refers to a destroyed record.
void Vesk_Sense_HashedRecords::ClearRecords()
{
    std::vector<Vesk_Knowledge_Standard*> apxRecords = GetRecords();
    m_xRecords.Clear();
    DestroyAll(apxRecords);
}

Vesk_Knowledge_Standard* Vesk_Sense_HashedRecords::FindRecord(u32 uGuid) const
{
    return m_xRecords.FindEntity(uGuid, false);
}

// False for null or when the list refuses the record. Ownership passes to the sense on true; on
// false the caller still has to destroy it.
bool Vesk_Sense_HashedRecords::AddRecord(Vesk_Knowledge_Standard* pxRecord)
{
    return pxRecord && m_xRecords.AddToList(pxRecord, true);
}

// A record the list did not hold is left alone, so it is not returned to the pool on behalf of
// another owner.
void Vesk_Sense_HashedRecords::RemoveRecord(Vesk_Knowledge_Standard* pxRecord)
{
    if (m_xRecords.RemoveFromList(pxRecord))
        Vesk_Knowledge_Standard::Destroy(pxRecord);
}

// Records read before a failure are still added. One that the list refuses is destroyed here and
// does not change the result, which tells just whether the reading went through.
bool Vesk_Sense_HashedRecords::ReadRecordBlock(Kelto_Chunk_Stream& xStream, const char* szCaller)
{
    std::vector<Vesk_Knowledge_Standard*> apxRead;
    const bool bOk = ReadRecords(xStream, szCaller, apxRead);
    for (Vesk_Knowledge_Standard* pxRecord : apxRead)
        if (!AddRecord(pxRecord))
            Vesk_Knowledge_Standard::Destroy(pxRecord);
    return bOk;
}

// The count goes out as s32 because ReadRecords takes it back as one.
void Vesk_Sense_HashedRecords::WriteRecordBlock(Kelto_Chunk_Stream& xStream)
{
    const std::vector<Vesk_Knowledge_Standard*> apxRecords = GetRecords();
    xStream << (s32)apxRecords.size();
    for (const Vesk_Knowledge_Standard* pxRecord : apxRecords)
        pxRecord->WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Hearing

Vesk_Sense_Hearing::Vesk_Sense_Hearing() : m_fRangeFactor(1.0f), m_fSecondFactor(1.0f) {}

Vesk_Sense_Hearing::~Vesk_Sense_Hearing()
{
    DestroyAll(m_apxHeard);
}

void Vesk_Sense_Hearing::ClearRecords()
{
    DestroyAll(m_apxHeard);
}

// Compares squares to avoid a square root. A radius of 10 with factors 1.5 and 2 gives a reach of
// 30, so a squared distance above 900 is out of range and a sound exactly 30 away is still heard.
bool Vesk_Sense_Hearing::IsOutOfRange(const Vesk_Sound_Registry_Entry& xSound) const
{
    const f32 fReach = xSound.m_fRadius * m_fRangeFactor * m_fSecondFactor;
    return (xSound.m_xPosition - m_xPosition).MagnitudeSquared() > fReach * fReach;
}

// Heard records do not age: each pass over the registry replaces them, with a new knowledge ID for
// every sound in range. Two sounds from one source give two records, which is why they are kept in
// a vector and not in a list by GUID.
void Vesk_Sense_Hearing::Update(f32)
{
    if (m_fRangeFactor * m_fSecondFactor == 0.0f)
        return;
    DestroyAll(m_apxHeard);
    const Vesk_Sound_Registry* pxRegistry = Vesk_System::GetSoundRegistry();
    // Without a registry the loop has nothing to walk, and the sense ends up with no records.
    for (const Vesk_Sound_Registry_Entry* pxSound = pxRegistry ? pxRegistry->GetFirst() : nullptr; pxSound;
         pxSound = pxSound->m_pxNext)
    {
        if (IsOutOfRange(*pxSound))
            continue;
        Vesk_Knowledge_Standard* pxRecord = Vesk_Knowledge_Standard::Create();
        // The pool gave no memory, so the scan stops; the sounds already recorded are kept.
        if (!pxRecord)
            return;
        const Kelto_Vector_3 xOffset = pxSound->m_xPosition - m_xPosition;
        const f32 fDistance = std::sqrt(xOffset.MagnitudeSquared());
        pxRecord->m_uKnowledgeID = Vesk_Knowledge_Standard::NextKnowledgeID();
        pxRecord->m_uEntityGuid = pxSound->m_uSourceGuid;
        pxRecord->m_uEntityData = pxSound->m_uSourceClassification;
        pxRecord->m_iSenseType = VESK_SENSE_TYPE_HEARING;
        pxRecord->m_uStimulusKind = pxSound->m_uSoundType;
        pxRecord->m_fAge = 0.0f;
        pxRecord->m_xPosition = pxSound->m_xPosition;
        // Unit vector from the listener to the sound: an offset of (3, 0, 4) has length 5 and
        // gives (0.6, 0, 0.8). A sound at the listener's own position has no direction and gets
        // zero, which avoids dividing by zero.
        pxRecord->m_xDirection = fDistance > 0.0f ? xOffset * (1.0f / fDistance) : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        pxRecord->m_fDistance = fDistance;
        pxRecord->m_uExtra = pxSound->m_uExtra;
        m_apxHeard.push_back(pxRecord);
    }
}

// Version 0 holds the second factor alone, so the range factor and the present records stay as
// they are. An unknown version is turned down before any member changes.
bool Vesk_Sense_Hearing::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
        return ReportVersion("Vesk_Sense_Hearing", uVersion);
    if (uVersion == 0)
    {
        xStream >> m_fSecondFactor;
        return true;
    }
    xStream >> m_fRangeFactor >> m_fSecondFactor;
    // ReadRecords appends, so the old records have to go first.
    DestroyAll(m_apxHeard);
    return ReadRecords(xStream, "Vesk_Sense_Hearing", m_apxHeard);
}

void Vesk_Sense_Hearing::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION << m_fRangeFactor << m_fSecondFactor;
    xStream << (s32)m_apxHeard.size();
    for (const Vesk_Knowledge_Standard* pxRecord : m_apxHeard)
        pxRecord->WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Touch

Vesk_Sense_Touch::Vesk_Sense_Touch() : m_fFirstFactor(0.0f), m_fSecondFactor(1.0f) {}

// The direction must have unit length. The check allows a squared length within 0.001 of 1, so a
// length of 1.0004 passes and 1.001 does not. It comes before the disabled test and so also covers
// calls to a disabled sense. The unnamed third argument is ignored.
void Vesk_Sense_Touch::NewTouchData(u32 uGuid, u32 uEntityData, u32, const Kelto_Vector_3& xPosition,
                                    const Kelto_Vector_3& xDirection, u32 uStimulusKind, f32 fDistance, f32 fStrength)
{
    KELTO_ASSERT(std::fabs(1.0f - xDirection.MagnitudeSquared()) < 1.0e-3f,
                 "Vesk_Sense_Touch::NewTouchData - Code Bug: New touch data being created but direction has not been "
                 "normalised");
    if (IsDisabled())
        return;
    AddOrRefresh(uGuid, uEntityData, xPosition, xDirection, uStimulusKind, fDistance, fStrength);
}

// Keeps one record per entity. A repeated touch finds the old record, sets its age back to zero
// and overwrites the contact details, while its knowledge ID, entity data and sense type stay as
// first recorded.
void Vesk_Sense_Touch::AddOrRefresh(u32 uGuid, u32 uEntityData, const Kelto_Vector_3& xPosition,
                                    const Kelto_Vector_3& xDirection, u32 uStimulusKind, f32 fDistance, f32 fStrength)
{
    Vesk_Knowledge_Standard* pxRecord = FindRecord(uGuid);
    const bool bNew = pxRecord == nullptr;
    if (bNew)
    {
        pxRecord = Vesk_Knowledge_Standard::Create();
        if (!pxRecord)
            return;
        pxRecord->m_uKnowledgeID = Vesk_Knowledge_Standard::NextKnowledgeID();
        pxRecord->m_uEntityGuid = uGuid;
        pxRecord->m_uEntityData = uEntityData;
        pxRecord->m_iSenseType = VESK_SENSE_TYPE_TOUCH;
    }
    pxRecord->m_uStimulusKind = uStimulusKind;
    pxRecord->m_fAge = 0.0f;
    pxRecord->m_xPosition = xPosition;
    pxRecord->m_xDirection = xDirection;
    pxRecord->m_fDistance = fDistance;
    pxRecord->m_fStrength = fStrength;
    // A new record is listed once its fields are set, the GUID above all, since the list finds it
    // by that. If the list refuses it, nothing else owns it and it has to be destroyed here.
    if (bNew && !AddRecord(pxRecord))
        Vesk_Knowledge_Standard::Destroy(pxRecord);
}

// Ages each record and drops it when its age reaches the lifetime, unless a new touch has reset it
// in between. The loop runs over the copy from GetRecords, so removing a record does not disturb
// it.
void Vesk_Sense_Touch::Update(f32 fSeconds)
{
    for (Vesk_Knowledge_Standard* pxRecord : GetRecords())
    {
        pxRecord->m_fAge += fSeconds;
        if (pxRecord->m_fAge >= fRECORD_LIFETIME)
            RemoveRecord(pxRecord);
    }
}

// Version 0 restores the second factor and nothing else. Records are cleared after the version
// test, so an unknown version leaves them in place.
bool Vesk_Sense_Touch::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
        return ReportVersion("Vesk_Sense_Touch", uVersion);
    if (uVersion == 0)
    {
        xStream >> m_fSecondFactor;
        return true;
    }
    xStream >> m_fFirstFactor >> m_fSecondFactor;
    ClearRecords();
    return ReadRecordBlock(xStream, "Vesk_Sense_Touch");
}

// The records follow the two factors, in the order the reader expects for the current version.
void Vesk_Sense_Touch::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION << m_fFirstFactor << m_fSecondFactor;
    WriteRecordBlock(xStream);
}

// ---------------------------------------------------------------------------
// Vision

Vesk_Sense_Vision::Vesk_Sense_Vision()
    : m_fRangeFactor(0.0f), m_fHorizontalSlope(1.0f), m_fDownwardSlope(1.0f), m_fUpwardSlope(1.0f), m_fRange(1.0f)
{
}

// Takes a point in the sense's own frame. The slopes are sideways or vertical distance per unit of
// forward distance: with a horizontal slope of 1, a point 10 ahead may lie up to 10 to either
// side, which is 45 degrees. Points behind fail, and points on the edge pass. Distance is not
// limited here.
bool Vesk_Sense_Vision::IsInsideViewCone(const Kelto_Vector_3& xLocal) const
{
    if (xLocal.z < 0.0f || std::fabs(xLocal.x) > xLocal.z * m_fHorizontalSlope)
        return false;
    // Up and down have separate slopes, so the cone need not be symmetrical; a level point uses
    // the upward one.
    if (xLocal.y >= 0.0f)
        return xLocal.y <= xLocal.z * m_fUpwardSlope;
    return -xLocal.y <= xLocal.z * m_fDownwardSlope;
}

// Projects the offset to the point onto three axes built from the direction. Looking along (1, 0,
// 0), right is (0, 0, -1) and up is (0, 1, 0), so an offset of (10, 0, 2) becomes (-2, 0, 10): 10
// ahead and 2 to the left.
bool Vesk_Sense_Vision::IsOutsideView(const Kelto_Vector_3& xPoint) const
{
    // The sense's frame: z along its direction, x level to its right, y up.
    Kelto_Vector_3 xForward = m_xDirection;
    const f32 fLength = std::sqrt(xForward.MagnitudeSquared());
    // Without a direction there is no view, so every point counts as outside.
    if (fLength == 0.0f)
        return true;
    xForward = xForward * (1.0f / fLength);
    Kelto_Vector_3 xRight(xForward.z, 0.0f, -xForward.x);
    const f32 fRightLength = std::sqrt(xRight.MagnitudeSquared());
    // Looking straight up or down leaves no level right vector to normalise, so the world x axis
    // stands in and the frame stays valid.
    xRight = fRightLength > 0.0f ? xRight * (1.0f / fRightLength) : Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    // Cross product of forward and right. Both are unit length and at right angles, so the result
    // needs no normalising.
    const Kelto_Vector_3 xUp(xForward.y * xRight.z - xForward.z * xRight.y, xForward.z * xRight.x - xForward.x * xRight.z,
                             xForward.x * xRight.y - xForward.y * xRight.x);
    const Kelto_Vector_3 xOffset = xPoint - m_xPosition;
    const Kelto_Vector_3 xLocal(xOffset.x * xRight.x + xOffset.y * xRight.y + xOffset.z * xRight.z,
                                xOffset.x * xUp.x + xOffset.y * xUp.y + xOffset.z * xUp.z,
                                xOffset.x * xForward.x + xOffset.y * xForward.y + xOffset.z * xForward.z);
    return !IsInsideViewCone(xLocal);
}

// Version 0 restores the range alone and keeps the slopes, the range factor and the records.
bool Vesk_Sense_Vision::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
        return ReportVersion("Vesk_Sense_Vision", uVersion);
    if (uVersion == 0)
    {
        xStream >> m_fRange;
        return true;
    }
    xStream >> m_fRangeFactor >> m_fHorizontalSlope >> m_fDownwardSlope >> m_fUpwardSlope >> m_fRange;
    ClearRecords();
    return ReadRecordBlock(xStream, "Vesk_Sense_Vision");
}

void Vesk_Sense_Vision::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION << m_fRangeFactor << m_fHorizontalSlope << m_fDownwardSlope << m_fUpwardSlope << m_fRange;
    WriteRecordBlock(xStream);
}

// ---------------------------------------------------------------------------
// Standard knowledge system

Kelto_MemPool* Vesk_Knowledge_System::s_pxStorage = nullptr;

// The first call fixes the record size; later calls leave the pool as it is until DestroyStorage.
// This pool is separate from the one behind Vesk_Knowledge_Standard::Create.
void Vesk_Knowledge_System::CreateStorage(u32 uRecordSize)
{
    if (!s_pxStorage)
        s_pxStorage = KELTO_NEW Kelto_MemPool(uRECORDS_PER_BLOCK, uRecordSize, __FILE__, __LINE__);
}

// A limit of 0 means no limit, and before the pool exists it is not full. With a limit of 64, the
// storage is full once 64 records are out.
bool Vesk_Knowledge_System::IsStorageFull()
{
    return s_pxStorage && s_uStorageLimit != 0 && s_pxStorage->GetNumAllocated() >= s_uStorageLimit;
}

// The pool is deleted whatever the count says, so every record must be given back beforehand; a
// pointer kept past this call would be left dangling. CreateStorage can then build a new pool.
void Vesk_Knowledge_System::DestroyStorage()
{
    if (!s_pxStorage)
        return;
    const u32 uLeft = s_pxStorage->GetNumAllocated();
    KELTO_ASSERTF(uLeft == 0, "Vesk_Knowledge_System::DestroyStorage - there are still %u knowledges allocated", uLeft);
    delete s_pxStorage;
    s_pxStorage = nullptr;
}

Vesk_Knowledge_System_Standard::Vesk_Knowledge_System_Standard()
    : m_pxVision(nullptr), m_pxHearing(nullptr), m_pxTouch(nullptr)
{
}

// Frees the senses if Shutdown was not called; after it the pointers are null and these deletes do
// nothing.
Vesk_Knowledge_System_Standard::~Vesk_Knowledge_System_Standard()
{
    delete m_pxVision;
    delete m_pxHearing;
    delete m_pxTouch;
}

// Reaches just the senses that exist now, so call it after Initialise, which does not pass an
// owner on itself.
void Vesk_Knowledge_System_Standard::SetOwner(void* pOwner)
{
    if (m_pxVision)
        m_pxVision->SetOwner(pOwner);
    if (m_pxHearing)
        m_pxHearing->SetOwner(pOwner);
    if (m_pxTouch)
        m_pxTouch->SetOwner(pOwner);
}

// Creates what is missing, so a second call keeps the present senses and their records.
void Vesk_Knowledge_System_Standard::Initialise()
{
    if (!m_pxVision)
        m_pxVision = CreateVision();
    if (!m_pxHearing)
        m_pxHearing = CreateHearing();
    if (!m_pxTouch)
        m_pxTouch = CreateTouch();
}

void Vesk_Knowledge_System_Standard::Shutdown()
{
    DestroyVision(m_pxVision);
    DestroyHearing(m_pxHearing);
    DestroyTouch(m_pxTouch);
}

// Takes the pointer by reference to null it, so that Update and the other methods skip the sense
// and Initialise can create it again.
void Vesk_Knowledge_System_Standard::DestroyVision(Vesk_Sense_Vision*& rpxSense)
{
    delete rpxSense;
    rpxSense = nullptr;
}

void Vesk_Knowledge_System_Standard::DestroyHearing(Vesk_Sense_Hearing*& rpxSense)
{
    delete rpxSense;
    rpxSense = nullptr;
}

void Vesk_Knowledge_System_Standard::DestroyTouch(Vesk_Sense_Touch*& rpxSense)
{
    delete rpxSense;
    rpxSense = nullptr;
}

void Vesk_Knowledge_System_Standard::Update(f32 fSeconds)
{
    if (m_pxVision)
        m_pxVision->Update(fSeconds);
    if (m_pxHearing)
        m_pxHearing->Update(fSeconds);
    if (m_pxTouch)
        m_pxTouch->Update(fSeconds);
}

// Each call stands before the || so that every sense sees the message, even when an earlier one
// has handled it. The result is true if at least one did.
bool Vesk_Knowledge_System_Standard::HandleMessage(const Kelto_Message* pxMessage)
{
    bool bHandled = false;
    if (m_pxVision)
        bHandled = m_pxVision->HandleMessage(pxMessage) || bHandled;
    if (m_pxHearing)
        bHandled = m_pxHearing->HandleMessage(pxMessage) || bHandled;
    if (m_pxTouch)
        bHandled = m_pxTouch->HandleMessage(pxMessage) || bHandled;
    return bHandled;
}

void Vesk_Knowledge_System_Standard::Reset()
{
    if (m_pxVision)
        m_pxVision->Reset();
    if (m_pxHearing)
        m_pxHearing->Reset();
    if (m_pxTouch)
        m_pxTouch->Reset();
}

void Vesk_Knowledge_System_Standard::ClearAllRecords()
{
    if (m_pxVision)
        m_pxVision->ClearRecords();
    if (m_pxHearing)
        m_pxHearing->ClearRecords();
    if (m_pxTouch)
        m_pxTouch->ClearRecords();
}

// The sense blocks carry no marks of their own, so the senses present must match those present at
// saving. The first failure ends the load, because the stream position is then no longer at the
// start of a block; senses read before it keep their new state.
bool Vesk_Knowledge_System_Standard::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion != 0 && iVersion != iCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Knowledge_System_Standard::ReadFromChunkStream - bad chunk version (%d)", iVersion);
        return false;
    }
    // Version 0 blocks are the framework senses' own, whatever class a project made.
    const bool bDirect = iVersion == 0;
    bool bOk = true;
    // Naming the class in the call bypasses virtual dispatch, so an override in a derived sense is
    // not used for version 0.
    if (bOk && m_pxVision)
        bOk = bDirect ? m_pxVision->Vesk_Sense_Vision::ReadFromChunkStream(xStream) : m_pxVision->ReadFromChunkStream(xStream);
    if (bOk && m_pxHearing)
        bOk = bDirect ? m_pxHearing->Vesk_Sense_Hearing::ReadFromChunkStream(xStream)
                      : m_pxHearing->ReadFromChunkStream(xStream);
    if (bOk && m_pxTouch)
        bOk = bDirect ? m_pxTouch->Vesk_Sense_Touch::ReadFromChunkStream(xStream) : m_pxTouch->ReadFromChunkStream(xStream);
    return bOk;
}

// A sense that does not exist writes nothing, not even a placeholder. The order here must stay the
// same as in ReadFromChunkStream.
void Vesk_Knowledge_System_Standard::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << iCHUNK_VERSION;
    if (m_pxVision)
        m_pxVision->WriteToChunkStream(xStream);
    if (m_pxHearing)
        m_pxHearing->WriteToChunkStream(xStream);
    if (m_pxTouch)
        m_pxTouch->WriteToChunkStream(xStream);
}
