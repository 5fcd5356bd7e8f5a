#ifndef TALMOR_KNOWLEDGE_SYSTEM_H
#define TALMOR_KNOWLEDGE_SYSTEM_H

// The knowledge system of a game AI's brain: it owns the brain's vision,
// hearing and touch senses and their shared settings, keeps the brain's
// targeting-priority rule and answers what the AI knows. Every call fans out
// to the senses in the order vision, hearing, touch; deciding what is a
// threat is left to the derived systems.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_settings.h"
#include "project/talmor/vesk/knowledge/vesk_knowledge.h"
#include "project/vesk/knowledge/vesk_knowledgesystemtypes.h"

class Kelto_Blueprint;
class Kelto_Chunk_Stream;
class Kelto_Message;
class Talmor_Sense;
class Talmor_Sense_Hearing;
class Talmor_Sense_Touch;
class Talmor_Sense_Vision;

struct Talmor_TargetingPriority
{
    enum Mode : s32
    {
        MODE_PREFER = 0,
        MODE_EXCLUDE = 1,
        MODE_NONE = 2,
    };
    enum Type : s32
    {
        TYPE_ALLEGIANCE = 0,
        TYPE_GUID = 1,
        TYPE_NON_PLAYER = 4,
        TYPE_PLAYER_SLOT_0 = 5,
        TYPE_PLAYER_SLOT_1 = 6,
        TYPE_NONE = 7,
    };
    static constexpr u32 uSAVED_BYTES = 16;

    s32 m_eMode = MODE_NONE;
    s32 m_eType = TYPE_NONE;
    u32 m_uAllegiance = 0;
    u32 m_uGUID = Vesk_Knowledge::uNO_GUID;
};

class Talmor_Knowledge_System : public Vesk_Knowledge_System, public Vesk_Project_BrainKnowledge
{
public:
    static constexpr s32 iCHUNK_VERSION = 1;
    static constexpr u32 uKNOWLEDGE_VERSION = 9;
    // A version-9 record; the smallest (version 0) takes 64.
    static constexpr u32 uKNOWLEDGE_BYTES = 101;
    static constexpr u32 uMIN_KNOWLEDGE_BYTES = 64;

    explicit Talmor_Knowledge_System(Vesk_Project_Brain* pxBrain);
    ~Talmor_Knowledge_System() override;

    // The framework's and the brain's slots: senses are made at the brain's initialisation
    // and destroyed at its shutdown.
    void Initialise() override { CreateSenses(); }
    void Shutdown() override { DestroySenses(); }
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override { Initialise(pxBlueprint); }
    void PerFrameUpdate(f32 fSeconds) override { UpdateCurrentKnowledge(fSeconds); }
    void ScheduledUpdate(f32 fSeconds) override { Update(fSeconds); }
    void Deactivate() override {}

    virtual void Initialise(Kelto_Blueprint* pxBlueprint);
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    virtual void CreateSenses();
    void Update(f32 fSeconds) override;
    virtual void DestroySenses();
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    void DebugRender() override;
    virtual void UpdateCurrentKnowledge(f32 fSeconds);
    Vesk_Knowledge* GetCurrentThreat() override { return nullptr; }
    bool HasVisionSense() const override { return m_pxVisionSense != nullptr; }
    virtual Talmor_Sense_Vision* CreateVisionSense();
    virtual void DestroyVisionSense(Talmor_Sense_Vision*& rpxSense);
    virtual Talmor_Sense_Hearing* CreateHearingSense();
    virtual void DestroyHearingSense(Talmor_Sense_Hearing*& rpxSense);
    virtual Talmor_Sense_Touch* CreateTouchSense();
    virtual void DestroyTouchSense(Talmor_Sense_Touch*& rpxSense);

    Talmor_Knowledge_Settings& GetSettings() { return m_xSettings; }
    const Talmor_Knowledge_Settings& GetSettings() const { return m_xSettings; }
    Vesk_Project_Brain* GetBrain() const { return m_pxBrain; }
    Talmor_Sense_Vision* GetVisionSense() const { return m_pxVisionSense; }
    Talmor_Sense_Hearing* GetHearingSense() const { return m_pxHearingSense; }
    Talmor_Sense_Touch* GetTouchSense() const { return m_pxTouchSense; }
    const Talmor_TargetingPriority& GetTargetingPriority() const { return m_xTargetingPriority; }
    void SetTargetingPriority(const Talmor_TargetingPriority& xRule) { m_xTargetingPriority = xRule; }

    Vesk_Knowledge* FindKnowledgeByID(u32 uID) override;
    bool MatchesTargetingPriority(u32 uGuid) const;
    bool IsExcludedByTargetingPriority(u32 uGuid) const;
    bool IsExcludedByTargetingPriority(const Vesk_Knowledge* pxEntry) const;
    // A sense is about to return one of its records to the pool.
    virtual void OnRecordReleased(const Vesk_Knowledge*) {}
    // Whether the senses may forget records by age: only while the brain's squad lets its targets expire.
    bool CanForgetKnowledge() const;
    // The brain's knowledge settings.
    f32 GetRecentShotWindow() override { return m_xSettings.GetRecentShotsWindow(); }
    s32 GetMaxInitialAlertShots() override { return m_xSettings.GetMaxInitialAlertShots(); }
    f32 GetInitialAlertExitDistance() override { return m_xSettings.GetCloseShotDistance(); }
    f32 GetInitialAlertExitProbability(u32 uShots) override
    {
        return m_xSettings.GetInitialAlertExitProbability(static_cast<s32>(uShots));
    }

    // The shared pool: null when it does not exist or cannot supply a record.
    static Vesk_Knowledge* AllocateKnowledge();
    static void ReleaseKnowledge(Vesk_Knowledge*& rpxEntry);
    // Incremented before use: the first ID is 1.
    static u32 NewKnowledgeID() { return ++s_uKnowledgeIDCounter; }
    static u32 GetKnowledgeIDCounter() { return s_uKnowledgeIDCounter; }
    static void SetKnowledgeIDCounter(u32 uCounter) { s_uKnowledgeIDCounter = uCounter; }
    // False (the entry keeps what it had) for a version above 9.
    static bool ReadKnowledge(Vesk_Knowledge& rxEntry, Kelto_Chunk_Stream& xStream);
    static void WriteKnowledge(const Vesk_Knowledge& xEntry, Kelto_Chunk_Stream& xStream);
    static void ReadTargetingPriority(Kelto_Chunk_Stream& xStream, Talmor_TargetingPriority& rxRule);
    static void WriteTargetingPriority(Kelto_Chunk_Stream& xStream, const Talmor_TargetingPriority& xRule);
    // "Unknown" for a value that is no sound type.
    static void GetSoundTypeName(u32 uSoundType, Kelto_String& rsName);
    static u32 GetNumSoundTypes() { return 11; }

protected:
    bool Matches(u32 uGuid) const;
    // Each existing sense, vision first.
    template <typename F> void ForEachSense(F fnVisit) const;

    Vesk_Project_Brain* m_pxBrain;
    Talmor_Knowledge_Settings m_xSettings;
    Talmor_Sense_Vision* m_pxVisionSense;
    Talmor_Sense_Hearing* m_pxHearingSense;
    Talmor_Sense_Touch* m_pxTouchSense;
    Talmor_TargetingPriority m_xTargetingPriority;

private:
    static inline u32 s_uKnowledgeIDCounter = 0;
};

#endif
