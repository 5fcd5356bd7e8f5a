/*
 * Holds what the vision senses share: a working cone given as a range and tangents, the test of a
 * direction against it, and a list of pooled records with one per entity GUID. Derived senses load
 * the cone and fill the list through InsertSeen and RemoveSeen. The chunk methods store the cone,
 * the sensitivity and the records.
 */
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system.h"

// Tangents of 1 open the cone 45 degrees to each side, but the range of 0 has to be replaced
// before a distance can lie below it.
Talmor_Sense_Vision::Talmor_Sense_Vision(Talmor_Knowledge_System* pxKnowledgeSystem)
    : Talmor_Sense(pxKnowledgeSystem),
      m_fConeRange(0.0f),
      m_fTanHalfHorizontal(1.0f),
      m_fTanBelow(1.0f),
      m_fTanAbove(1.0f),
      m_fSensitivity(1.0f),
      m_xSeenList(uLOG2_BINS, true)
{
}

Talmor_Sense_Vision::~Talmor_Sense_Vision() { Talmor_Sense_Vision::ClearAll(); }

std::vector<Vesk_Knowledge*> Talmor_Sense_Vision::GetSeenRecords()
{
    std::vector<Vesk_Knowledge*> apxRecords;
    apxRecords.reserve(m_xSeenList.GetNumEntries());
    for (Kelto_HashedList_It<Vesk_Knowledge> xIt(&m_xSeenList, false); !xIt.IsFinished(); xIt.Next())
        apxRecords.push_back(xIt.GetCurrent());
    return apxRecords;
}

void Talmor_Sense_Vision::ClearAll()
{
    // Copied out before Clear, which would otherwise lose the only way to the records still to be
    // released.
    std::vector<Vesk_Knowledge*> apxRecords = GetSeenRecords();
    m_xSeenList.Clear();
    for (Vesk_Knowledge* pxRecord : apxRecords)
        ReleaseRecord(pxRecord);
}

bool Talmor_Sense_Vision::InsertSeen(Vesk_Knowledge* pxRecord)
{
    return pxRecord && !m_xSeenList.FindEntity(pxRecord->m_uGUID, false) && m_xSeenList.AddToList(pxRecord, false);
}

void Talmor_Sense_Vision::RemoveSeen(Vesk_Knowledge*& rpxRecord)
{
    if (rpxRecord && m_xSeenList.RemoveFromList(rpxRecord))
        ReleaseRecord(rpxRecord);
}

Vesk_Knowledge* Talmor_Sense_Vision::FindKnowledgeByID(u32 uID)
{
    for (Kelto_HashedList_It<Vesk_Knowledge> xIt(&m_xSeenList, false); !xIt.IsFinished(); xIt.Next())
        if (xIt.GetCurrent()->m_uID == uID)
            return xIt.GetCurrent();
    return nullptr;
}

bool Talmor_Sense_Vision::HasSeenWithin(u32 uGuid, f32 fSeconds) const
{
    const Vesk_Knowledge* pxRecord = FindSeen(uGuid);
    // The comparison is strict: a record updated this instant has age 0 and fails a window of 0.
    return pxRecord && pxRecord->m_fTimeSinceUpdate < fSeconds;
}

bool Talmor_Sense_Vision::IsInFieldOfView(const Kelto_Vector_3& v) const
{
    if (v.z < 0.0f)
        return false;
    // The half width grows with depth: at z = 10 and a tangent of 1, x from -10 to 10 is inside.
    if (v.x - v.z * m_fTanHalfHorizontal > 0.0f || -v.x - v.z * m_fTanHalfHorizontal > 0.0f)
        return false;
    // The two vertical limits may differ. At z = 10 with m_fTanBelow at 0.5, y = -5 is inside and
    // y = -6 is not.
    if (v.y < 0.0f)
        return !(-v.y - v.z * m_fTanBelow > 0.0f);
    return !(v.y - v.z * m_fTanAbove > 0.0f);
}

bool Talmor_Sense_Vision::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_Sense_Vision::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    // Version 0 stored the sensitivity alone, so the cone and the records stay as they are.
    if (uVersion == 0)
    {
        xStream >> m_fSensitivity;
        return true;
    }
    xStream >> m_fConeRange >> m_fTanHalfHorizontal >> m_fTanBelow >> m_fTanAbove >> m_fSensitivity;
    std::vector<Vesk_Knowledge*> apxRead;
    const bool bOk = ReadRecords(xStream, "Talmor_Sense_Vision", apxRead);
    // Also runs after a failed read, so whatever was handed back is either listed or released.
    for (Vesk_Knowledge* pxRecord : apxRead)
        if (!InsertSeen(pxRecord))
            ReleaseRecord(pxRecord);
    return bOk;
}

void Talmor_Sense_Vision::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const std::vector<Vesk_Knowledge*> apxRecords = GetSeenRecords();
    xStream << uCHUNK_VERSION << m_fConeRange << m_fTanHalfHorizontal << m_fTanBelow << m_fTanAbove << m_fSensitivity
            << static_cast<s32>(apxRecords.size());
    for (const Vesk_Knowledge* pxRecord : apxRecords)
        WriteRecord(xStream, *pxRecord);
}
