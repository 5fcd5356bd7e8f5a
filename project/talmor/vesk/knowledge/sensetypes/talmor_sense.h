#ifndef TALMOR_SENSE_H
#define TALMOR_SENSE_H

// The senses of a game AI: each turns what the world offers into knowledge
// records, keeps them, ages and forgets them, and saves and restores them.
// Records belong to the knowledge system's pool; a sense returns every record
// it holds when it is cleared or destroyed.

#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/talmor/vesk/knowledge/vesk_knowledge.h"

class Kelto_Blueprint;
class Kelto_Chunk_Stream;
class Kelto_Message;
class Talmor_Knowledge_System;

class Talmor_Sense
{
public:
    explicit Talmor_Sense(Talmor_Knowledge_System* pxKnowledgeSystem);
    virtual ~Talmor_Sense() {}
    Talmor_Sense(const Talmor_Sense&) = delete;
    Talmor_Sense& operator=(const Talmor_Sense&) = delete;

    virtual void Initialise(Kelto_Blueprint*) {}
    // False when the block could not be read whole; the brain's save is then out of step.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) = 0;
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) = 0;
    virtual void Update(f32 fSeconds) = 0;
    virtual bool HandleMessage(const Kelto_Message*) { return false; }
    virtual void DebugRender() {}
    virtual void UpdateCurrentKnowledge(f32) {}
    virtual void RefreshTargetingPriority() {}
    virtual Vesk_Knowledge* FindKnowledgeByID(u32 uID) = 0;
    // Returns every record to the pool.
    virtual void ClearAll() = 0;

    Talmor_Knowledge_System* GetKnowledgeSystem() const { return m_pxKnowledgeSystem; }
    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    const Kelto_Vector_3& GetFacing() const { return m_xFacing; }
    void SetPosition(const Kelto_Vector_3& xPosition) { m_xPosition = xPosition; }
    void SetFacing(const Kelto_Vector_3& xFacing) { m_xFacing = xFacing; }

    // The sound types in the order of their index table; an index of 11 or more is reported and gives 0.
    static u32 GetSoundType(u32 uIndex);
    static u32 GetNumSoundTypes() { return 11; }
    static const char* GetVisionTypeName(u32 uType);

protected:
    // The records of a saved block: an s32 count, then the records. A count the bytes left cannot
    // hold is refused; a negative count reads none; when the pool runs dry the rest are read
    // into a scratch record and dropped, so the stream stays in step. False when the block
    // was refused or a record could not be read; the records read until then are kept.
    bool ReadRecords(Kelto_Chunk_Stream& xStream, const char* szCaller, std::vector<Vesk_Knowledge*>& rapxRecords);
    void WriteRecord(Kelto_Chunk_Stream& xStream, const Vesk_Knowledge& xRecord) const;
    // Returns one of the sense's records to the pool, telling the knowledge system first.
    void ReleaseRecord(Vesk_Knowledge*& rpxRecord);

    Talmor_Knowledge_System* m_pxKnowledgeSystem;
    Kelto_Vector_3 m_xPosition;
    Kelto_Vector_3 m_xFacing;
};

class Talmor_Sense_Hearing : public Talmor_Sense
{
public:
    static constexpr u32 uCHUNK_VERSION = 1;
    static constexpr f32 fFOOTSTEP_DROP = 1.7f;

    explicit Talmor_Sense_Hearing(Talmor_Knowledge_System* pxKnowledgeSystem);
    ~Talmor_Sense_Hearing() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    // Hears afresh every registered sound it does not ignore.
    void Update(f32 fSeconds) override;
    Vesk_Knowledge* FindKnowledgeByID(u32 uID) override;
    void ClearAll() override;

    // The first record of the GUID with that sound type; type 0 matches any type.
    virtual Vesk_Knowledge* FindKnowledge(u32 uGuid, u32 uSoundType);
    virtual bool ShouldIgnoreSound(const VESK_PROJECT_SOUND_ENTRY* pxEntry);
    virtual bool IsOutOfRange(u32, f32) { return false; }
    virtual bool IsIgnoredSoundType(u32 uSoundType, const Kelto_Vector_3&) { return uSoundType == VESK_PROJECT_SOUND_NONE; }
    virtual bool IsOwnOrFriendlySound(u32, u32) { return false; }

    // Footsteps are heard at the feet, below where they are registered.
    static Kelto_Vector_3 GetPerceivedSoundPosition(const Kelto_Vector_3& xPosition, u32 uSoundType);

    f32 GetSensitivity() const { return m_fSensitivity; }
    f32 GetSensitivityScale() const { return m_fSensitivityScale; }
    void SetSensitivity(f32 f) { m_fSensitivity = f; }
    void SetSensitivityScale(f32 f) { m_fSensitivityScale = f; }
    const std::vector<Vesk_Knowledge*>& GetHeardList() const { return m_apxHeard; }

protected:
    // Takes the record out of the list and returns it to the pool.
    void RemoveKnowledge(Vesk_Knowledge* pxRecord);
    static const char* GetClassName() { return "Talmor_Sense_Hearing"; }

    f32 m_fSensitivity;
    f32 m_fSensitivityScale;
    std::vector<Vesk_Knowledge*> m_apxHeard;
};

#endif
