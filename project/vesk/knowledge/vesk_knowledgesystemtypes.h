#ifndef VESK_KNOWLEDGESYSTEMTYPES_H
#define VESK_KNOWLEDGESYSTEMTYPES_H

// The framework's standard knowledge system and its three senses. Each sense
// keeps the records of what it perceived; the standard system owns one sense
// of each kind and passes every call to them in the order vision, hearing,
// touch. The game uses knowledge systems and senses of its own with the same
// sense types.

#include <vector>

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/knowledge/vesk_knowledge_standard.h"

class Kelto_Chunk_Stream;
class Kelto_MemPool;
class Kelto_Message;
struct Vesk_Sound_Registry_Entry;

class Vesk_Sense
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_Sense();
    virtual ~Vesk_Sense() {}
    Vesk_Sense(const Vesk_Sense&) = delete;
    Vesk_Sense& operator=(const Vesk_Sense&) = delete;

    virtual void SetOwner(void* pOwner) { m_pOwner = pOwner; }
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) = 0;
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) = 0;
    virtual void Update(f32 fSeconds) = 0;
    virtual bool HandleMessage(const Kelto_Message*) { return false; }
    virtual void Reset() {}
    // Returns every record to the pool.
    virtual void ClearRecords() = 0;

    void SetPosition(const Kelto_Vector_3& xPosition) { m_xPosition = xPosition; }
    void SetDirection(const Kelto_Vector_3& xDirection) { m_xDirection = xDirection; }
    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    const Kelto_Vector_3& GetDirection() const { return m_xDirection; }

protected:
    // The records a saved block lists: an s32 count the bytes left must hold, then the records.
    // False (reported) when the count does not fit or a record fails; the records read stay.
    bool ReadRecords(Kelto_Chunk_Stream& xStream, const char* szCaller, std::vector<Vesk_Knowledge_Standard*>& rapxRecords);

    void* m_pOwner;
    Kelto_Vector_3 m_xPosition;
    Kelto_Vector_3 m_xDirection;
};

// Records kept by the entity they are about (16 bins); one record per entity.
class Vesk_Sense_HashedRecords : public Vesk_Sense
{
public:
    Vesk_Sense_HashedRecords();
    ~Vesk_Sense_HashedRecords() override;
    void ClearRecords() override;
    Vesk_Knowledge_Standard* FindRecord(u32 uGuid) const;
    u32 GetNumRecords() const { return m_xRecords.GetNumEntries(); }
    // Reports and refuses a record whose entity is already listed (the caller keeps it).
    bool AddRecord(Vesk_Knowledge_Standard* pxRecord);
    std::vector<Vesk_Knowledge_Standard*> GetRecords();

protected:
    bool ReadRecordBlock(Kelto_Chunk_Stream& xStream, const char* szCaller);
    void WriteRecordBlock(Kelto_Chunk_Stream& xStream);
    void RemoveRecord(Vesk_Knowledge_Standard* pxRecord);

    Kelto_HashedList<Vesk_Knowledge_Standard> m_xRecords;
};

class Vesk_Sense_Hearing : public Vesk_Sense
{
public:
    Vesk_Sense_Hearing();
    ~Vesk_Sense_Hearing() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    // Hears every live noise of the AI system's sound registry that is in range.
    void Update(f32 fSeconds) override;
    void ClearRecords() override;
    virtual bool IsOutOfRange(const Vesk_Sound_Registry_Entry& xSound) const;

    void SetFactors(f32 fRange, f32 fSecond)
    {
        m_fRangeFactor = fRange;
        m_fSecondFactor = fSecond;
    }
    const std::vector<Vesk_Knowledge_Standard*>& GetRecords() const { return m_apxHeard; }

private:
    f32 m_fRangeFactor;
    f32 m_fSecondFactor;
    std::vector<Vesk_Knowledge_Standard*> m_apxHeard;
};

class Vesk_Sense_Touch : public Vesk_Sense_HashedRecords
{
public:
    static constexpr f32 fRECORD_LIFETIME = 2.0f;

    Vesk_Sense_Touch();
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    // Ages every record; one not refreshed for two seconds goes back to the pool.
    void Update(f32 fSeconds) override;
    virtual void NewTouchData(u32 uGuid, u32 uEntityData, u32 uIgnored, const Kelto_Vector_3& xPosition,
                              const Kelto_Vector_3& xDirection, u32 uStimulusKind, f32 fDistance, f32 fStrength);
    virtual bool IsDisabled() const { return m_fFirstFactor * m_fSecondFactor == 0.0f; }
    virtual void AddOrRefresh(u32 uGuid, u32 uEntityData, const Kelto_Vector_3& xPosition,
                              const Kelto_Vector_3& xDirection, u32 uStimulusKind, f32 fDistance, f32 fStrength);

    void SetFactors(f32 fFirst, f32 fSecond)
    {
        m_fFirstFactor = fFirst;
        m_fSecondFactor = fSecond;
    }

private:
    f32 m_fFirstFactor;
    f32 m_fSecondFactor;
};

class Vesk_Sense_Vision : public Vesk_Sense_HashedRecords
{
public:
    Vesk_Sense_Vision();
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void Update(f32) override {}
    virtual bool IsOutOfRange(f32 fDistance) const { return fDistance > m_fRangeFactor * m_fRange; }
    virtual bool IsOutsideView(const Kelto_Vector_3& xPoint) const;
    virtual bool IsInsideViewCone(const Kelto_Vector_3& xLocal) const;

    void SetView(f32 fRangeFactor, f32 fHorizontal, f32 fDown, f32 fUp, f32 fRange)
    {
        m_fRangeFactor = fRangeFactor;
        m_fHorizontalSlope = fHorizontal;
        m_fDownwardSlope = fDown;
        m_fUpwardSlope = fUp;
        m_fRange = fRange;
    }

private:
    f32 m_fRangeFactor;
    f32 m_fHorizontalSlope;
    f32 m_fDownwardSlope;
    f32 m_fUpwardSlope;
    f32 m_fRange;
};

class Vesk_Knowledge_System
{
public:
    Vesk_Knowledge_System() {}
    virtual ~Vesk_Knowledge_System() {}
    Vesk_Knowledge_System(const Vesk_Knowledge_System&) = delete;
    Vesk_Knowledge_System& operator=(const Vesk_Knowledge_System&) = delete;

    static const u32 uRECORDS_PER_BLOCK = 128;
    // The game's knowledge records come from this pool while the AI runs; the game's AI system
    // creates it at start-up for its own record size and destroys it at shutdown, reporting
    // records still out.
    static void CreateStorage(u32 uRecordSize);
    static void DestroyStorage();
    static Kelto_MemPool* GetStorage() { return s_pxStorage; }
    // A cap on the records out at once (0: none), so that a pool can be run dry on purpose.
    static void SetStorageLimit(u32 uLimit) { s_uStorageLimit = uLimit; }
    static bool IsStorageFull();

    virtual void SetOwner(void*) {}
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) = 0;
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) = 0;
    virtual void Initialise() {}
    virtual void Update(f32) {}
    virtual void Shutdown() {}
    virtual bool HandleMessage(const Kelto_Message*) { return false; }
    virtual void Reset() {}

private:
    static Kelto_MemPool* s_pxStorage;
    static inline u32 s_uStorageLimit = 0;
};

class Vesk_Knowledge_System_Standard : public Vesk_Knowledge_System
{
public:
    static const s32 iCHUNK_VERSION = 1;

    Vesk_Knowledge_System_Standard();
    ~Vesk_Knowledge_System_Standard() override;

    void SetOwner(void* pOwner) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void Initialise() override;
    void Update(f32 fSeconds) override;
    void Shutdown() override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    void Reset() override;
    virtual void ClearAllRecords();
    virtual u32 GetExtra() { return 0; }
    virtual Vesk_Sense_Vision* CreateVision() { return new Vesk_Sense_Vision(); }
    virtual void DestroyVision(Vesk_Sense_Vision*& rpxSense);
    virtual Vesk_Sense_Hearing* CreateHearing() { return new Vesk_Sense_Hearing(); }
    virtual void DestroyHearing(Vesk_Sense_Hearing*& rpxSense);
    virtual Vesk_Sense_Touch* CreateTouch() { return new Vesk_Sense_Touch(); }
    virtual void DestroyTouch(Vesk_Sense_Touch*& rpxSense);

    Vesk_Sense_Vision* GetVision() const { return m_pxVision; }
    Vesk_Sense_Hearing* GetHearing() const { return m_pxHearing; }
    Vesk_Sense_Touch* GetTouch() const { return m_pxTouch; }

private:
    Vesk_Sense_Vision* m_pxVision;
    Vesk_Sense_Hearing* m_pxHearing;
    Vesk_Sense_Touch* m_pxTouch;
};

#endif
