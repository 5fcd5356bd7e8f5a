#ifndef TALMOR_SERVERENTITY_SQUAD_H
#define TALMOR_SERVERENTITY_SQUAD_H

// A squad groups AI soldiers so that they fight as a team: it keeps its
// members (server actors), a target list that every member's senses feed, and
// for each member a role and a target, which it writes into the member actors'
// properties for their behaviour trees to take up. The base holds no record
// pools of its own: only the infantry squad exists in levels. Server only:
// clients never hear of a squad.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "project/talmor/game/independent/entity/squad/talmor_squadtarget.h"

class Kelto_FixedMemPool;
class Talmor_ServerEntity_Actor;
struct Talmor_SquadKnowledge;

// One member of a squad. Records come only from the squad's member pool.
class Talmor_SquadMember
{
public:
    static constexpr u32 uCHUNK_VERSION = 2;
    // The fewest bytes a stored record takes (version 2).
    static constexpr u32 uMIN_RECORD_BYTES = 36;

    Talmor_SquadMember();
    virtual ~Talmor_SquadMember() {}
    Talmor_SquadMember(const Talmor_SquadMember&) = delete;
    Talmor_SquadMember& operator=(const Talmor_SquadMember&) = delete;

    virtual void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void ClearTarget() { m_uTargetGuid = KELTO_GUID_UNREGISTERED; }
    // Looks the actor up again and reads its position, role and contentment.
    virtual void Update();

    s32 GetRole() const { return m_xRole.m_iValue; }
    void SetRole(s32 iRole);
    bool HasTarget() const { return m_uTargetGuid != KELTO_GUID_UNREGISTERED; }

    u32 m_uActorGuid;
    u32 m_uTargetGuid;
    // 0: the assigned position is the target entity's live position.
    f32 m_fTargetAge;
    f32 m_fSpare;
    Kelto_Vector_3 m_xAssignedPosition;
    s32 m_iValue;
    Talmor_ServerEntity_Actor* m_pxActor;
    Kelto_Vector_3 m_xPosition;
    Kelto_Any_Enumeration m_xRole;
    bool m_bRequestedChange;
    // Whether the assigned target is a priority target of the member's knowledge; kept only.
    bool m_bPriorityTarget;

private:
    // The actor's answers about its role, kept between frames: an answer of the kind already held
    // is written in place, where a fresh value took memory from the pool and gave it back each time.
    Kelto_Any_Type m_xRoleAnswer;
    Kelto_Any_Type m_xContentAnswer;
};

class Talmor_ServerEntity_Squad : public Kelto_Entity_Server
{
public:
    enum : u32
    {
        SQUAD_FLAG_DEFAULT_SQUAD = 1u << 0,
        SQUAD_FLAG_HAS_LIVED = 1u << 2,
        SQUAD_FLAG_REASSIGN = 1u << 3,
        SQUAD_FLAG_KEEP_TARGETS = 1u << 4,
        SQUAD_FLAG_KEEP_TARGETS_ALT = 1u << 5,
        SQUAD_FLAG_CAN_POINT = 1u << 6,
        SQUAD_FLAGS_INITIAL = SQUAD_FLAG_CAN_POINT,
    };
    enum Role : s32
    {
        ROLE_CLOSER = 0,
        ROLE_ATTACKER = 1,
        ROLE_DISTRACTED = 2,
        ROLE_OTHER = 3,
        ROLE_FLANKER = 4,
        NUM_ROLES = 5,
    };
    static constexpr u32 uROLE_ENUMERATION_TYPE = 0x443025F7;
    static constexpr s32 iCHUNK_VERSION = 5;
    static constexpr u32 LIST_LOG2_BINS = 12;
    static constexpr u32 uLIST_RESERVE_STEP = 8;
    static constexpr f32 fREASSIGNMENT_INTERVAL = 5.0f;
    static constexpr f32 fGRENADE_INTERVAL = 5.0f;
    static constexpr f32 fLIVE_POSITION_WINDOW = 0.25f;
    static constexpr f32 fSWITCH_THRESHOLD = 0.75f;
    static constexpr u32 uGROUP_SIZE = 3;
    static constexpr f32 fFAR_AWAY = 1e30f;
    // The squad's own properties.
    static constexpr u32 uPROPERTY_POSITION = 0x02A6AF24;
    static constexpr u32 uPROPERTY_CAN_THROW_GRENADE = 0x75510D04;
    static constexpr u32 uPROPERTY_CAN_POINT = 0x70834430;
    // The member actors' properties the squad reads and writes.
    static constexpr u32 uPROPERTY_CURRENT_ROLE = 0x175A5BC7;
    static constexpr u32 uPROPERTY_IS_CONTENT_WITH_ROLE = 0x482D5A9E;
    static constexpr u32 uPROPERTY_DESIRED_ROLE = 0xDDAC0746;
    static constexpr u32 uPROPERTY_DESIRED_TARGET = 0x534DA006;
    static constexpr u32 uPROPERTY_DESIRED_TARGET_POSITION = 0xB3FF0E9B;
    static constexpr u32 uPROPERTY_IS_INITIALLY_ALERTED = 0x3F5C3A03;
    // The AI difficulty blueprint's grenade interval.
    static constexpr u32 uBP_GRENADE_INTERVAL = 0xC8FD23A3;
    // The debug render step of the game core.
    static constexpr u32 uDEBUG_RENDER_STEP = 0xCAAC5779;

    Talmor_ServerEntity_Squad(u16 usClassification, u32 uGuid);
    ~Talmor_ServerEntity_Squad() override = 0;
    Talmor_ServerEntity_Squad(const Talmor_ServerEntity_Squad&) = delete;
    Talmor_ServerEntity_Squad& operator=(const Talmor_ServerEntity_Squad&) = delete;

    // Entity operations.
    void PreDestructionShutdown() override;
    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    bool SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void RenderDebugInfo() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    bool IsWrittenToEntityChunk() override { return true; }

    // The squad's own operations.
    virtual bool AddMember(u32 uActorGuid);
    virtual void RemoveMember(u32 uActorGuid);
    virtual bool CanBeAddedToThisSquad(u32 uActorGuid);
    virtual bool IsUsingMemberTargetData() { return false; }
    virtual void AddSearchedNode(u32) {}
    virtual Kelto_FixedMemPool* GetTargetDataMempool() { return nullptr; }
    virtual Kelto_FixedMemPool* GetMemberDataMempool() { return nullptr; }
    virtual Talmor_SquadTarget* ConstructTargetData(void* pMemory);
    virtual Talmor_SquadMember* ConstructMemberData(void* pMemory);
    virtual void FreeMemberData(Talmor_SquadMember* pxMember);
    virtual void FreeTargetData(Talmor_SquadTarget* pxTarget);
    virtual void RemoveAllMembers();
    virtual void RemoveAllTargets();
    virtual void UpdateAveragePosition();
    virtual Talmor_SquadMember* AllocateMemberData();
    virtual Talmor_SquadTarget* AllocateTargetData();
    // Each is false, leaving the output alone, when no member has the GUID.
    virtual bool GetMemberTargetPosition(u32 uMemberGuid, Kelto_Vector_3& rxPosition);
    virtual bool GetMemberAssignedPosition(u32 uMemberGuid, Kelto_Vector_3& rxPosition);
    virtual bool GetMemberTargetSense(u32 uMemberGuid, s32& riSense);
    virtual bool GetMemberValue(u32 uMemberGuid, s32& riValue);
    virtual void SetAllegiance(u32 uAllegianceHash) { m_uAllegianceHash = uAllegianceHash; }
    // Chooses a target and a role for every member and tells the member actors.
    virtual void AssignRolesAndTargets();
    // Once a frame at most.
    virtual void UpdateMembers();
    virtual s32 GetCloserLimit();
    virtual s32 GetFlankerLimit();

    bool IsMember(u32 uActorGuid) const { return FindMember(uActorGuid) != nullptr; }
    Talmor_SquadMember* FindMember(u32 uActorGuid) const;
    // Members whose actor exists, is active and is not dead.
    u32 CountLivingMembers() const;
    void ResetGrenadeTimer();
    bool CanThrowGrenade() const { return m_fGrenadeTimer <= 0.0f; }
    // Tells every member actor it is no longer initially alerted, as coming from the squad.
    void ClearInitiallyAlerted();
    // The member whose stored position is nearest the point (the first of equals); null without members.
    const Talmor_SquadMember* FindNearestMember(const Kelto_Vector_3& xPosition, f32& rfDistanceSquared) const;

    // The target list.
    bool ShouldShareKnowledge(const Talmor_SquadKnowledge* pxEntry) const;
    void AddOrUpdateTargetFromKnowledge(const Talmor_SquadKnowledge* pxEntry, u32 uReporterGuid);
    void OnKnowledgeDontCare(const Talmor_SquadKnowledge* pxEntry);
    // Whether the active settings set lets targets expire by age.
    bool TargetsExpire() const;
    Talmor_SquadTarget* FindTarget(u32 uEntityGuid) const;
    void RemoveTarget(u32 uEntityGuid);
    void UpdateTargets();

    // Settings and state.
    u32 GetAllegiance() const { return m_uAllegianceHash; }
    u32 GetSquadFlags() const { return m_uSquadFlags; }
    void SetSquadFlags(u32 uFlags) { m_uSquadFlags = uFlags; }
    bool IsDefaultSquad() const { return (m_uSquadFlags & SQUAD_FLAG_DEFAULT_SQUAD) != 0; }
    bool IsReassignPending() const { return (m_uSquadFlags & SQUAD_FLAG_REASSIGN) != 0; }
    void RequestReassignment() { m_uSquadFlags |= SQUAD_FLAG_REASSIGN; }
    s32 GetRoleLimit(s32 iRole) const { return iRole >= 0 && iRole < NUM_ROLES ? m_aiRoleLimits[iRole] : -1; }
    void SetRoleLimit(s32 iRole, s32 iLimit)
    {
        if (iRole >= 0 && iRole < NUM_ROLES)
            m_aiRoleLimits[iRole] = iLimit;
    }
    bool IsUsingAlternateSettings() const { return m_bUseAlternateSettings; }
    void SetUseAlternateSettings(bool bUse) { m_bUseAlternateSettings = bUse; }
    void SetAlternateLimits(s32 iCloser, s32 iFlanker)
    {
        m_iAltCloserLimit = iCloser;
        m_iAltFlankerLimit = iFlanker;
    }
    f32 GetGrenadeTimer() const { return m_fGrenadeTimer; }
    f32 GetLastAssignmentTime() const { return m_fLastAssignmentTime; }
    const Kelto_Vector_3& GetAveragePosition() const { return m_xAveragePosition; }
    Kelto_Collection_Vector<Talmor_SquadMember*>& GetMembers() { return m_xMembers; }
    Kelto_Collection_Vector<Talmor_SquadTarget*>& GetTargets() { return m_xTargets; }
    const Kelto_Collection_Vector<Talmor_SquadMember*>& GetMembers() const { return m_xMembers; }
    const Kelto_Collection_Vector<Talmor_SquadTarget*>& GetTargets() const { return m_xTargets; }

    static Kelto_HashedList<Talmor_ServerEntity_Squad>& GetList();
    // Null for 999 and for squads marked for destruction.
    static Talmor_ServerEntity_Squad* FindByGUID(u32 uGuid);
    // The game core's debug render step "Squads".
    static void RenderAllSquads();

protected:
    void EraseMemberAt(u32 uIndex);
    void EraseTargetAt(u32 uIndex);
    // The add-or-remove-member and role-limit messages; payloads shorter than 8 bytes change nothing.
    void HandleMemberMessage(const Kelto_Message& rxMessage);
    void HandleRoleLimitMessage(const Kelto_Message& rxMessage);

    Kelto_Collection_Vector<Talmor_SquadMember*> m_xMembers;
    Kelto_Collection_Vector<Talmor_SquadTarget*> m_xTargets;
    bool m_bUseAlternateSettings;
    Kelto_Vector_3 m_xAveragePosition;
    u32 m_uAllegianceHash;
    f32 m_fGrenadeTimer;
    f32 m_fLastAssignmentTime;
    u32 m_uSquadFlags;
    s32 m_aiRoleLimits[NUM_ROLES];
    u32 m_uLastMemberUpdateFrame;
    s32 m_iAltFlankerLimit;
    s32 m_iAltCloserLimit;

private:
    void ReadMemberRecords(Kelto_Chunk_Stream& xStream, u32 uCount);
    void ReadTargetRecords(Kelto_Chunk_Stream& xStream, u32 uCount);
    void ReadRoleLimits(Kelto_Chunk_Stream& xStream);
    // The role distribution of one target (the third step of the assignment).
    void DistributeRoles(Talmor_SquadTarget& xTarget, s32 iCloserQuota, s32 iFlankerQuota);
    void PublishAssignments();
    // Only a squad that made it into the list takes itself out again.
    bool m_bListed;
};

#endif
