#ifndef TALMOR_SENSE_TOUCH_H
#define TALMOR_SENSE_TOUCH_H

// Who touched the owner: bodies that bumped into it and hits it took, one
// record per toucher keyed by its GUID, refreshed by new touches and forgotten
// after the touch memory time that every touch sense shares.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense.h"

class Talmor_Sense_Touch : public Talmor_Sense
{
public:
    static constexpr u32 uCHUNK_VERSION = 1;
    static constexpr u32 uLOG2_BINS = 4;

    explicit Talmor_Sense_Touch(Talmor_Knowledge_System* pxKnowledgeSystem);
    ~Talmor_Sense_Touch() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    // Ages every record; forgets those past the memory time while forgetting is allowed.
    void Update(f32 fSeconds) override;
    Vesk_Knowledge* FindKnowledgeByID(u32 uID) override;
    void ClearAll() override;

    // The direction is a unit vector or zero; the value is not used.
    virtual void NewTouchData(u32 uGuid, u32 uClassification, f32 fValue, const Kelto_Vector_3& xPosition,
                              const Kelto_Vector_3& xDirection, u32 uTouchType, f32 fDistance);
    virtual bool IsIgnored(u32) { return m_fSensitivity * m_fSensitivityScale == 0.0f; }
    // Null for the base: a vehicle's touch forgets whatever its squad says.
    virtual Talmor_Knowledge_System* GetTouchKnowledgeSystem() const { return nullptr; }
    virtual Vesk_Knowledge* AddOrUpdateTouch(u32 uGuid, u32 uClassification, f32 fValue, const Kelto_Vector_3& xPosition,
                                             const Kelto_Vector_3& xDirection, u32 uTouchType, f32 fDistance);

    Vesk_Knowledge* FindTouch(u32 uGuid) const { return m_xTouchList.FindEntity(uGuid, false); }
    u32 GetNumTouches() const { return m_xTouchList.GetNumEntries(); }
    std::vector<Vesk_Knowledge*> GetTouchRecords();
    f32 GetSensitivity() const { return m_fSensitivity; }
    f32 GetSensitivityScale() const { return m_fSensitivityScale; }
    void SetSensitivity(f32 f) { m_fSensitivity = f; }
    void SetSensitivityScale(f32 f) { m_fSensitivityScale = f; }

    static f32 GetTouchMemoryTime() { return s_fTouchMemoryTime; }
    static void SetTouchMemoryTime(f32 f) { s_fTouchMemoryTime = f; }

protected:
    bool InsertTouch(Vesk_Knowledge* pxRecord);
    void RemoveTouch(Vesk_Knowledge*& rpxRecord);

    f32 m_fSensitivity;
    f32 m_fSensitivityScale;
    Kelto_HashedList<Vesk_Knowledge> m_xTouchList;

    static inline f32 s_fTouchMemoryTime = 240.0f;
};

#endif
