#ifndef TALMOR_SENSE_VISION_H
#define TALMOR_SENSE_VISION_H

// The base of the soldier's and the vehicle's vision: the working cone the
// derived senses load from their settings, the test whether a direction lies
// in it, and the seen list, one record per entity keyed by its GUID. On its
// own it perceives nothing.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense.h"

class Talmor_Sense_Vision : public Talmor_Sense
{
public:
    static constexpr u32 uCHUNK_VERSION = 1;
    static constexpr u32 uLOG2_BINS = 4;

    explicit Talmor_Sense_Vision(Talmor_Knowledge_System* pxKnowledgeSystem);
    ~Talmor_Sense_Vision() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void Update(f32) override {}
    Vesk_Knowledge* FindKnowledgeByID(u32 uID) override;
    void ClearAll() override;
    // A direction in the observer's frame (x right, y up, z forward); boundaries are inside,
    // the range is not tested.
    virtual bool IsInFieldOfView(const Kelto_Vector_3& xLocal) const;

    bool HasSeenWithin(u32 uGuid, f32 fSeconds) const;
    Vesk_Knowledge* FindSeen(u32 uGuid) const { return m_xSeenList.FindEntity(uGuid, false); }
    u32 GetNumSeen() const { return m_xSeenList.GetNumEntries(); }
    // Every record, in the list's walk order.
    std::vector<Vesk_Knowledge*> GetSeenRecords();
    // Visits every record in the same order without the copy, for a walk that adds and removes none.
    template <class Visit>
    void ForEachSeen(Visit&& fnVisit)
    {
        for (Kelto_HashedList_It<Vesk_Knowledge> xIt(&m_xSeenList, false); !xIt.IsFinished(); xIt.Next())
            fnVisit(xIt.GetCurrent());
    }

    void SetCone(f32 fRange, f32 fTanHalfHorizontal, f32 fTanBelow, f32 fTanAbove)
    {
        m_fConeRange = fRange;
        m_fTanHalfHorizontal = fTanHalfHorizontal;
        m_fTanBelow = fTanBelow;
        m_fTanAbove = fTanAbove;
    }
    f32 GetConeRange() const { return m_fConeRange; }
    f32 GetTanHalfHorizontal() const { return m_fTanHalfHorizontal; }
    f32 GetTanBelow() const { return m_fTanBelow; }
    f32 GetTanAbove() const { return m_fTanAbove; }
    f32 GetSensitivity() const { return m_fSensitivity; }
    void SetSensitivity(f32 f) { m_fSensitivity = f; }

protected:
    // False (the caller keeps the record) when a record of that GUID is listed.
    bool InsertSeen(Vesk_Knowledge* pxRecord);
    // Takes the record out of the list and returns it to the pool.
    void RemoveSeen(Vesk_Knowledge*& rpxRecord);

    f32 m_fConeRange;
    f32 m_fTanHalfHorizontal;
    f32 m_fTanBelow;
    f32 m_fTanAbove;
    f32 m_fSensitivity;
    Kelto_HashedList<Vesk_Knowledge> m_xSeenList;
};

#endif
