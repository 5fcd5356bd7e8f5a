#ifndef TALMOR_KNOWLEDGE_SYSTEM_ACTOR_H
#define TALMOR_KNOWLEDGE_SYSTEM_ACTOR_H

// The knowledge system of an AI soldier. At every knowledge update it picks
// the one entry that is the soldier's current threat: a target forced on it
// through the blackboard, else the target its squad role assigns, else the
// best of what its vision, hearing and touch offer; it keeps the forced
// target's entry up to date, makes the soldier call out a new threat, folds
// squad reports into its own knowledge and saves only what restores the threat.

#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system.h"

class Talmor_ServerEntity_Actor;
class Talmor_ServerEntity_Squad;
class Talmor_Sense_Hearing_Actor;
class Talmor_Sense_Touch_Actor;
class Talmor_Sense_Vision_Actor;
class Talmor_SquadTarget;

class Talmor_Knowledge_System_Actor : public Talmor_Knowledge_System
{
public:
    static constexpr u32 uACTOR_CHUNK_VERSION = 0;
    // The blackboard variables read through the brain.
    static constexpr u32 uVAR_FORCED_TARGET = 0xDE3B92CC;
    static constexpr u32 uVAR_CURRENT_ROLE = 0x175A5BC7;
    static constexpr u32 uVAR_CURRENT_TARGET = 0x29E3E387;
    static constexpr u32 uPROPERTY_POSITION = 0x02A6AF24;
    static constexpr u32 uEYE_MARKER = 0x002FBC62;
    static constexpr f32 fEYE_DROP = 1.2f;
    static constexpr f32 fANNOUNCE_AGAIN_AFTER = 2.0f;
    static constexpr f32 fNEAR_SQUARED = 100.0f;
    static constexpr f32 fMIDDLE_SQUARED = 2500.0f;
    static constexpr f32 fSQUAD_REPORT_LIMIT = 240.0f;
    static constexpr s32 iDIALOGUE_EXPLOSION = 27;

    enum Role : s32
    {
        ROLE_CLOSER = 0,
        ROLE_ATTACKER = 1,
        ROLE_DISTRACTED = 2,
        ROLE_OTHER = 3,
        ROLE_FLANKER = 4,
    };

    explicit Talmor_Knowledge_System_Actor(Vesk_Project_Brain* pxBrain);
    ~Talmor_Knowledge_System_Actor() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void Update(f32 fSeconds) override;
    void DestroySenses() override;
    void DebugRender() override;
    Vesk_Knowledge* GetCurrentThreat() override { return m_pxCurrentThreat; }
    Vesk_Knowledge* GetHeardKnowledge() override { return m_pxHeardKnowledge; }
    Talmor_Sense_Vision* CreateVisionSense() override;
    Talmor_Sense_Hearing* CreateHearingSense() override;
    Talmor_Sense_Touch* CreateTouchSense() override;
    virtual void GetEyePositionAndDirection(Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxDirection);
    virtual void SelectCurrentThreat(f32 fSeconds);
    virtual void UpdateForcedTargetKnowledge(f32 fSeconds);

    // The brain's queries.
    Vesk_Knowledge* FindKnowledge(u32 uGuid) override;
    Vesk_Knowledge* FindVisionKnowledge(u32 uGuid) override;
    const Vesk_Knowledge* FindRicochet() override;
    const Vesk_Knowledge* GetLastInterestingSound() override;
    u32 CountSoundsHeard(u32 uSoundType, f32 fMaxAge) override;
    bool GetMostRecentSoundOfType(u32 uSoundType, Kelto_Vector_3& rxEntityPosition, u32& ruOriginGuid) override;
    void ShareKnowledge(const Vesk_Knowledge& xEntry) override;
    void Deactivate() override { ForgetAllButThreat(); }
    void AddSharedVisionKnowledge(u32 uGuid, const Kelto_Vector_3& xPerceived, const Kelto_Vector_3& xEntity) override;
    void AddSharedHearingKnowledge(u32 uGuid, const Kelto_Vector_3& xPosition, u32 uSoundType, u32 uSerial) override;
    void NewTouchData(u32 uGuid, u32 uClassification, f32 fValue, const Kelto_Vector_3& xPosition,
                      const Kelto_Vector_3& xDirection, u32 uTouchType, f32 fDistance) override;
    void HandleSquadReport(const Talmor_SquadTarget* pxReport) override;
    void SeedThreatKnowledge(u32 uGuid, s32 iAlertState) override;

    // The current threat points into a sense's list until the next update chooses again.
    void OnRecordReleased(const Vesk_Knowledge* pxRecord) override;
    void ForgetAllButThreat();
    bool HasKnowledgeOf(u32 uGuid);
    // A GUID naming a server player info stands for the actor it controls.
    u32 ResolveTargetGUID(u32 uGuid) const;
    bool GetEntityPerceptionData(u32 uGuid, u32& ruClassification, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxEyePoint,
                                 Kelto_Vector_3& rxDirection, f32& rfDistance);
    // Vision, hearing and touch candidates weighed against each other (any may be null).
    static Vesk_Knowledge* ChooseThreat(Vesk_Knowledge* pxVision, Vesk_Knowledge* pxHearing, Vesk_Knowledge* pxTouch);
    // Hands a record to the owner's squad when the squad wants it.
    void ReportToSquad(const Vesk_Knowledge& xRecord);
    // The squad's view of a record.
    static Talmor_SquadKnowledge ToSquadKnowledge(const Vesk_Knowledge& xRecord);

    Talmor_Sense_Vision_Actor* GetActorVisionSense() const;
    Talmor_Sense_Hearing_Actor* GetActorHearingSense() const;
    Talmor_Sense_Touch_Actor* GetActorTouchSense() const;
    Talmor_ServerEntity_Actor* GetOwnerActor() const;
    Talmor_ServerEntity_Squad* GetOwnerSquad() const;
    const Vesk_Knowledge* GetForcedTargetKnowledge() const { return m_pxForcedTargetKnowledge; }
    u32 GetLastAnnouncedKnowledgeID() const { return m_uLastAnnouncedKnowledgeID; }
    bool IsAnnounceAgain() const { return m_bAnnounceAgain; }

protected:
    void AnnounceThreat(const Vesk_Knowledge* pxVision, const Vesk_Knowledge* pxHearing);
    void ReleaseForcedTarget();
    // A saved threat merged into the sense it names; the fresh record is kept or released.
    void MergeRestoredThreat(Vesk_Knowledge*& rpxFresh);

    Vesk_Knowledge* m_pxCurrentThreat;
    // Points into the hearing sense's list, like the threat.
    Vesk_Knowledge* m_pxHeardKnowledge;
    Vesk_Knowledge* m_pxForcedTargetKnowledge;
    u32 m_uLastAnnouncedKnowledgeID;
    bool m_bAnnounceAgain;
};

#endif
