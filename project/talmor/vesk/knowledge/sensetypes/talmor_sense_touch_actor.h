#ifndef TALMOR_SENSE_TOUCH_ACTOR_H
#define TALMOR_SENSE_TOUCH_ACTOR_H

// An AI soldier's touch: hits and bumps by enemy actors (or the operators of
// enemy turrets), dropped when the toucher is gone or dead; the nearest of the
// strongest kind is the candidate threat.

#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_touch.h"

class Talmor_Knowledge_System_Actor;
class Talmor_ServerEntity_Actor;

class Talmor_Sense_Touch_Actor : public Talmor_Sense_Touch
{
public:
    static constexpr s32 iACTOR_CHUNK_VERSION = 0;

    explicit Talmor_Sense_Touch_Actor(Talmor_Knowledge_System_Actor* pxKnowledgeSystem);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void Update(f32 fSeconds) override;
    void RefreshTargetingPriority() override;
    bool IsIgnored(u32 uGuid) override;
    Talmor_Knowledge_System* GetTouchKnowledgeSystem() const override { return m_pxKnowledgeSystem; }
    virtual Vesk_Knowledge* GetBestKnowledge();
    virtual void CheckContacts();
    virtual void AddTouchToKnowledge(const Talmor_ServerEntity_Actor* pxToucher, const Talmor_ServerEntity_Actor* pxOwner);

    // A record the knowledge system restored: kept unless the toucher has one (false: the caller keeps it).
    bool AddKnowledge(Vesk_Knowledge* pxRecord) { return InsertTouch(pxRecord); }
};

#endif
