#ifndef TALMOR_SERVERENTITY_SQUAD_INFANTRY_H
#define TALMOR_SERVERENTITY_SQUAD_INFANTRY_H

// The squad that levels hold. It owns the record pools shared by every
// infantry squad, keeps one default squad per allegiance for soldiers that no
// level designer placed in a squad, remembers the search nodes its members
// searched lately, and fires level events when its members' alertness changes.

#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"

class Talmor_ServerEntity_Turret;

static const u16 TALMOR_ENTITYCLASS_SQUAD_INFANTRY = 0x8010;

// The squad's record of a turret it mans.
struct Talmor_SquadTurretData
{
    u32 m_uTurretGuid = KELTO_GUID_UNREGISTERED;
    u32 m_uOccupantGuid = KELTO_GUID_UNREGISTERED;
    u32 m_uPreviousOccupantGuid = KELTO_GUID_UNREGISTERED;
    f32 m_fTimeVacated = 0.0f;
};

class Talmor_ServerEntity_Squad_Infantry : public Talmor_ServerEntity_Squad
{
public:
    enum : u16
    {
        SQUAD_EVENT_MEMBER_AGGRESSIVE = 10011,
        SQUAD_EVENT_MEMBER_SUSPICIOUS = 10012,
        SQUAD_EVENT_MEMBER_INITIALLY_ALERTED = 10013,
        SQUAD_EVENT_ALL_PASSIVE = 10014,
    };
    static constexpr u32 uALLEGIANCE_RUSSIAN = 0x5CB7CF93;
    static constexpr u32 uALLEGIANCE_NEUTRAL = 0x6DEE1DC7;
    static constexpr u32 uALLEGIANCE_ALLIED = 0xABAAAD87;
    static constexpr u32 uALLEGIANCE_GERMAN = 0xB587E586;
    static constexpr s32 iCHUNK_VERSION = 4;
    static constexpr u32 LIST_LOG2_BINS = 8;
    static constexpr u32 uPOOL_SIZE = 128;
    static constexpr f32 fDEFAULT_SEARCHED_NODE_MEMORY = 20.0f;
    // The AI difficulty blueprint's searched-node memory.
    static constexpr u32 uBP_SEARCHED_NODE_MEMORY = 0xEDEBE965;

    struct SearchedNode
    {
        u32 m_uNodeGuid;
        f32 m_fTimeAdded;
        bool operator==(const SearchedNode& x) const { return m_uNodeGuid == x.m_uNodeGuid; }
    };

    Talmor_ServerEntity_Squad_Infantry(u16 usClassification, u32 uGuid);
    ~Talmor_ServerEntity_Squad_Infantry() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    // At the start of a level's play: a default squad for the allegiance of every soldier that the
    // level put in no squad, where the level gives that allegiance none. Returns how many it made.
    static u32 CreateMissingDefaultSquads();

    // Entity operations.
    void PreDestructionShutdown() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void Activate() override { Talmor_ServerEntity_Squad::Activate(); }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    // Squad operations.
    void RemoveMember(u32 uActorGuid) override { Talmor_ServerEntity_Squad::RemoveMember(uActorGuid); }
    bool CanBeAddedToThisSquad(u32 uActorGuid) override { return Talmor_ServerEntity_Squad::CanBeAddedToThisSquad(uActorGuid); }
    void AddSearchedNode(u32 uNodeGuid) override;
    Kelto_FixedMemPool* GetTargetDataMempool() override { return s_pxTargetDataMempool; }
    Kelto_FixedMemPool* GetMemberDataMempool() override { return s_pxMemberDataMempool; }
    void AssignRolesAndTargets() override;

    // Turret records.
    virtual Kelto_FixedMemPool* GetTurretDataMempool() { return s_pxTurretDataMempool; }
    virtual Talmor_SquadTurretData* ConstructTurretData(void* pMemory);
    virtual Talmor_SquadTurretData* AllocateTurretData();
    virtual void FreeTurretData(Talmor_SquadTurretData* pxRecord);

    // The rescue and turret jobs: run every frame before the squad's own update, and assigned
    // before the ordinary roles and targets.
    static constexpr u32 uMIN_RESCUE_SQUAD_SIZE = 3;
    static constexpr f32 fMIN_TURRET_USE_FACTOR = 0.1f;
    void UpdateRescueRequest();
    void UpdateTurrets();
    void AssignRescuer();
    void AssignTurretGunner();
    // The squad's record of the turret, made when missing; null when the turret does not exist or no
    // record could be allocated.
    Talmor_SquadTurretData* AddTurret(u32 uTurretGuid);
    Talmor_SquadTurretData* FindTurretData(u32 uTurretGuid) const;
    // Payloads shorter than a GUID change nothing.
    void HandleUseTurretMessage(const Kelto_Message& rxMessage);
    void HandleLeaveTurretMessage(const Kelto_Message& rxMessage);
    u32 GetRescueRequestGuid() const { return m_uRescueRequestGuid; }
    u32 GetTurretRequestGuid() const { return m_uTurretRequestGuid; }
    u32 GetMessageTurretGuid() const { return m_uMessageTurretGuid; }

    bool IsNodeSearched(u32 uNodeGuid) const;
    // Drops the searched nodes older than the memory from the front of the list.
    void ExpireSearchedNodes();
    void UpdateAlertEvents();

    f32 GetSearchedNodeMemory() const { return m_fSearchedNodeMemory; }
    f32 GetTurretUseFactor() const { return m_fTurretUseFactor; }
    f32 GetTurretUseFactorAlt() const { return m_fTurretUseFactorAlt; }
    // The factor of the active settings set.
    f32 GetActiveTurretUseFactor() const { return m_bUseAlternateSettings ? m_fTurretUseFactorAlt : m_fTurretUseFactor; }
    void SetTurretUseFactors(f32 fNormal, f32 fAlternate)
    {
        m_fTurretUseFactor = fNormal;
        m_fTurretUseFactorAlt = fAlternate;
    }
    const Kelto_Collection_LinkedList<SearchedNode>& GetSearchedNodes() const { return m_xSearchedNodes; }
    Kelto_Collection_Vector<Talmor_SquadTurretData*>& GetTurrets() { return m_xTurrets; }
    bool HasFiredAllPassive() const { return m_bAllPassiveFired; }
    bool HasFiredSuspicious() const { return m_bSuspiciousFired; }
    bool HasFiredInitiallyAlerted() const { return m_bInitiallyAlertedFired; }
    bool HasFiredAggressive() const { return m_bAggressiveFired; }

    // Null while none is loaded; an unknown allegiance asserts.
    static Talmor_ServerEntity_Squad_Infantry* GetDefaultSquad(u32 uAllegianceHash);
    // The squad of an actor the level put in no squad: its allegiance's default squad, when the actor
    // is one of its members; null otherwise, without a report.
    static Talmor_ServerEntity_Squad_Infantry* FindDefaultSquadOf(u32 uActorGuid, u32 uAllegianceHash);
    static Talmor_ServerEntity_Squad_Infantry* FindByGUID(u32 uGuid, bool bSkipMarkedForDestruction = true);
    static Kelto_HashedList<Talmor_ServerEntity_Squad_Infantry>& GetInfantryList();
    // The record pools live while the AI runs.
    static void InitialiseMempools();
    static void ShutdownMempools();
    static bool AreMempoolsInitialised() { return s_pxMemberDataMempool != nullptr; }

protected:
    u32 m_uRescueRequestGuid;
    u32 m_uTurretRequestGuid;
    u32 m_uMessageTurretGuid;
    f32 m_fTurretUseFactor;
    f32 m_fSearchedNodeMemory;
    Kelto_Collection_Vector<Talmor_SquadTurretData*> m_xTurrets;
    f32 m_fTurretUseFactorAlt;
    Kelto_Collection_LinkedList<SearchedNode> m_xSearchedNodes;
    bool m_bAllPassiveFired;
    bool m_bSuspiciousFired;
    bool m_bInitiallyAlertedFired;
    bool m_bAggressiveFired;

private:
    // Where the default squad of the allegiance is kept; null for an unknown allegiance.
    static Talmor_ServerEntity_Squad_Infantry** DefaultSquadSlot(u32 uAllegianceHash);
    void RegisterAsDefaultSquad();
    // The first squad target inside the turret's aim limits; null when none.
    Talmor_SquadTarget* FindTargetInAimLimits(Talmor_ServerEntity_Turret& rxTurret) const;
    // Whether an active, living, AI-controlled actor with a brain already asks for the turret.
    static bool IsTurretRequested(u32 uTurretGuid);

    bool m_bInfantryListed;

    static inline Talmor_ServerEntity_Squad_Infantry* s_pxDefaultRussianSquad = nullptr;
    static inline Talmor_ServerEntity_Squad_Infantry* s_pxDefaultNeutralSquad = nullptr;
    static inline Talmor_ServerEntity_Squad_Infantry* s_pxDefaultGermanSquad = nullptr;
    static inline Talmor_ServerEntity_Squad_Infantry* s_pxDefaultAlliedSquad = nullptr;
    static inline Kelto_FixedMemPool* s_pxMemberDataMempool = nullptr;
    static inline Kelto_FixedMemPool* s_pxTargetDataMempool = nullptr;
    static inline Kelto_FixedMemPool* s_pxTurretDataMempool = nullptr;
};

#endif
