#ifndef TALMOR_SENSE_HEARING_ACTOR_H
#define TALMOR_SENSE_HEARING_ACTOR_H

// An AI soldier's hearing: one record per heard sound source, refreshed while
// the sound keeps being registered and aged once it stops; its own side's
// sounds, sounds out of range for their type and sounds masked where it stands
// are not heard. Remembered gunfire is reported to the squad.

#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense.h"

class Talmor_Knowledge_System_Actor;

class Talmor_Sense_Hearing_Actor : public Talmor_Sense_Hearing
{
public:
    static constexpr s32 iACTOR_CHUNK_VERSION = 0;
    // The knowledge messages: sense type, sub type, target reference, value.
    static constexpr u32 uADD_KNOWLEDGE_BYTES = 16;
    static constexpr u32 uREMOVE_KNOWLEDGE_BYTES = 12;

    explicit Talmor_Sense_Hearing_Actor(Talmor_Knowledge_System_Actor* pxKnowledgeSystem);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void Update(f32 fSeconds) override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    void RefreshTargetingPriority() override;
    using Talmor_Sense_Hearing::FindKnowledge;
    // GUID 999 matches any GUID, type 0 any type but the ricochets, serial 0 any serial;
    // records not cared about or excluded by the targeting rule never match.
    virtual Vesk_Knowledge* FindKnowledge(u32 uGuid, u32 uSoundType, u32 uSerial);
    bool IsOutOfRange(u32 uSoundType, f32 fDistanceSquared) override;
    bool IsOwnOrFriendlySound(u32 uSoundType, u32 uSourceGuid) override;
    virtual Vesk_Knowledge* GetBestKnowledge();

    // The record a newly registered sound refreshes.
    Vesk_Knowledge* FindMatchingKnowledge(u32 uGuid, u32 uSoundType, u32 uSerial);
    Vesk_Knowledge* GetMostRecentKnowledge();
    Vesk_Knowledge* GetMostRecentOfType(u32 uSoundType);
    Vesk_Knowledge* GetMostRecentRicochet();
    s32 CountKnowledge(f32 fMaxAge, u32 uSoundType);
    bool HasHeardWithin(u32 uGuid, f32 fSeconds);
    void AddExternalKnowledge(const Vesk_Knowledge& xRecord);
    void ClearAllExcept(const Vesk_Knowledge* pxKeep);
    // A sound the squad passed on: always a new record, Historical.
    void AddSquadKnowledge(u32 uGuid, const Kelto_Vector_3& xPosition, u32 uSoundType, u32 uSerial, u32 uReporterGuid);

    static bool IsGunfire(u32 uSoundType);
    static bool IsRicochet(u32 uSoundType);

private:
    Talmor_Knowledge_System_Actor* GetActorSystem() const;
    // The owner itself, or an actor, turret user or vehicle of its side.
    bool IsOwnOrAlly(u32 uSourceGuid) const;
    // Whether the candidate takes the best's place in the preference order.
    static bool IsPreferred(const Vesk_Knowledge& xCandidate, const Vesk_Knowledge& xBest);
    void CheckSquadReport(const Vesk_Knowledge& xRecord);
};

#endif
