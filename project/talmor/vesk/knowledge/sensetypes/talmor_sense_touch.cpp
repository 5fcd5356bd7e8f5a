/*
 * Turns touch reports into pooled knowledge records, at most one per toucher GUID, and holds them
 * until they are forgotten, removed or cleared. A report passes the ignore test, then either
 * refreshes the toucher's record or takes a new one from the pool and lists it. Update ages the
 * records and drops the stale ones, and the chunk methods save and restore the sensitivities
 * together with the list. A record that leaves the list goes back through ReleaseRecord; one that
 * could not be listed is still its creator's to release.
 */
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_touch.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"

// The sensitivity starts at 0, and 0 * 1 = 0 makes the base IsIgnored turn away every touch until
// the sensitivity is set.
Talmor_Sense_Touch::Talmor_Sense_Touch(Talmor_Knowledge_System* pxKnowledgeSystem)
    : Talmor_Sense(pxKnowledgeSystem), m_fSensitivity(0.0f), m_fSensitivityScale(1.0f), m_xTouchList(uLOG2_BINS, true)
{
}

Talmor_Sense_Touch::~Talmor_Sense_Touch() { Talmor_Sense_Touch::ClearAll(); }

// Returns a copy of the pointers, so a caller may remove records while it walks the result.
std::vector<Vesk_Knowledge*> Talmor_Sense_Touch::GetTouchRecords()
{
    std::vector<Vesk_Knowledge*> apxRecords;
    apxRecords.reserve(m_xTouchList.GetNumEntries());
    for (Kelto_HashedList_It<Vesk_Knowledge> xIt(&m_xTouchList, false); !xIt.IsFinished(); xIt.Next())
        apxRecords.push_back(xIt.GetCurrent());
    return apxRecords;
}

void Talmor_Sense_Touch::ClearAll()
{
    // Copied out before Clear, after which the list no longer leads to the records that must be
    // released.
    std::vector<Vesk_Knowledge*> apxRecords = GetTouchRecords();
    m_xTouchList.Clear();
    for (Vesk_Knowledge* pxRecord : apxRecords)
        ReleaseRecord(pxRecord);
}

bool Talmor_Sense_Touch::InsertTouch(Vesk_Knowledge* pxRecord)
{
    // The lookup keeps the list at one record per GUID. On false, null included, the caller still
    // owns the record.
    return pxRecord && !m_xTouchList.FindEntity(pxRecord->m_uGUID, false) && m_xTouchList.AddToList(pxRecord, false);
}

void Talmor_Sense_Touch::RemoveTouch(Vesk_Knowledge*& rpxRecord)
{
    // Released only if this list gave it up, so a record that was not listed here is left alone.
    if (rpxRecord && m_xTouchList.RemoveFromList(rpxRecord))
        ReleaseRecord(rpxRecord);
}

Vesk_Knowledge* Talmor_Sense_Touch::FindKnowledgeByID(u32 uID)
{
    for (Kelto_HashedList_It<Vesk_Knowledge> xIt(&m_xTouchList, false); !xIt.IsFinished(); xIt.Next())
        if (xIt.GetCurrent()->m_uID == uID)
            return xIt.GetCurrent();
    return nullptr;
}

void Talmor_Sense_Touch::NewTouchData(u32 uGuid, u32 uClassification, f32 fValue, const Kelto_Vector_3& xPosition,
                                      const Kelto_Vector_3& xDirection, u32 uTouchType, f32 fDistance)
{
    // The tolerance is on the squared length: a length of 1.0004 gives 1.0008 and passes, 1.001
    // gives 1.002 and asserts.
    KELTO_ASSERTF(xDirection == Kelto_Vector_3(0.0f, 0.0f, 0.0f) || std::fabs(1.0f - xDirection.MagnitudeSquared()) < 1.0e-3f,
                  "Talmor_Sense_Touch::NewTouchData - Code Bug: New touch data being created but direction (%.3f, %.3f, "
                  "%.3f) has not been normalised",
                  xDirection.x, xDirection.y, xDirection.z);
    if (!IsIgnored(uGuid))
        AddOrUpdateTouch(uGuid, uClassification, fValue, xPosition, xDirection, uTouchType, fDistance);
}

Vesk_Knowledge* Talmor_Sense_Touch::AddOrUpdateTouch(u32 uGuid, u32 uClassification, f32, const Kelto_Vector_3& xPosition,
                                                     const Kelto_Vector_3& xDirection, u32 uTouchType, f32 fDistance)
{
    Vesk_Knowledge* pxRecord = FindTouch(uGuid);
    if (pxRecord)
    {
        // A refresh restarts only the age that Update holds against the memory time; the ID,
        // classification and acquired time stay those of the first touch.
        pxRecord->m_uSenseSubType = uTouchType;
        pxRecord->m_fTimeSinceUpdate = 0.0f;
        pxRecord->m_xPosition = xPosition;
        pxRecord->m_xEntityPosition = xPosition;
        pxRecord->m_xDirection = xDirection;
        pxRecord->m_fDistance = fDistance;
        return pxRecord;
    }
    pxRecord = Talmor_Knowledge_System::AllocateKnowledge();
    if (!pxRecord)
        return nullptr;
    pxRecord->m_uID = Talmor_Knowledge_System::NewKnowledgeID();
    pxRecord->m_uGUID = uGuid;
    pxRecord->m_uClassification = uClassification;
    pxRecord->m_eSenseType = VESK_SENSE_TYPE_TOUCH;
    pxRecord->m_uSenseSubType = uTouchType;
    pxRecord->m_xPosition = xPosition;
    pxRecord->m_xEntityPosition = xPosition;
    pxRecord->m_xDirection = xDirection;
    pxRecord->m_fDistance = fDistance;
    if (!InsertTouch(pxRecord))
    {
        ReleaseRecord(pxRecord);
        return nullptr;
    }
    return pxRecord;
}

void Talmor_Sense_Touch::Update(f32 fSeconds)
{
    const Talmor_Knowledge_System* pxSystem = GetTouchKnowledgeSystem();
    const bool bCanForget = !pxSystem || pxSystem->CanForgetKnowledge();
    for (Vesk_Knowledge* pxRecord : GetTouchRecords())
    {
        pxRecord->m_fTimeSinceUpdate += fSeconds;
        pxRecord->m_fTimeSinceAcquired += fSeconds;
        pxRecord->m_fTimeSincePerceived += fSeconds;
        // Reaching the limit is enough: at 240 seconds, a record aged 239.9 goes after a step of
        // 0.2. Ages also grow while forgetting is barred, so overdue records go at the first
        // update that allows it.
        if (bCanForget && pxRecord->m_fTimeSinceUpdate >= s_fTouchMemoryTime)
            RemoveTouch(pxRecord);
    }
}

bool Talmor_Sense_Touch::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_Sense_Touch::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    // A version 0 chunk holds the scale alone; the sensitivity and the list keep their present
    // values.
    if (uVersion == 0)
    {
        xStream >> m_fSensitivityScale;
        return true;
    }
    xStream >> m_fSensitivity >> m_fSensitivityScale;
    std::vector<Vesk_Knowledge*> apxRead;
    const bool bOk = ReadRecords(xStream, "Talmor_Sense_Touch", apxRead);
    // Runs whatever bOk says, so records handed back by a failed read are still listed or
    // released, and a duplicate GUID is released.
    for (Vesk_Knowledge* pxRecord : apxRead)
        if (!InsertTouch(pxRecord))
            ReleaseRecord(pxRecord);
    return bOk;
}

void Talmor_Sense_Touch::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const std::vector<Vesk_Knowledge*> apxRecords = GetTouchRecords();
    xStream << uCHUNK_VERSION << m_fSensitivity << m_fSensitivityScale << static_cast<s32>(apxRecords.size());
    for (const Vesk_Knowledge* pxRecord : apxRecords)
        WriteRecord(xStream, *pxRecord);
}
