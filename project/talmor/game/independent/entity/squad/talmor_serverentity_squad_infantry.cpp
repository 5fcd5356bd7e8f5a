/*
 * Runs an infantry squad from construction to save and destruction, and keeps what the squads
 * share: the infantry list, one default-squad slot per allegiance and three record pools. Update
 * runs the frame's jobs and leaves the base class for last; AssignRolesAndTargets likewise fills
 * the rescue and turret jobs before the base hands out the rest. InitialiseMempools has to run
 * before a squad can allocate a turret record, and ShutdownMempools expects every record to be
 * back. A default squad reaches its slot through RegisterAsDefaultSquad, either on loading or from
 * CreateMissingDefaultSquads, and its destructor empties the slot again.
 */
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"

#include <new>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

// ---------------------------------------------------------------------------
// Life

Talmor_ServerEntity_Squad_Infantry::Talmor_ServerEntity_Squad_Infantry(u16 usClassification, u32 uGuid)
    : Talmor_ServerEntity_Squad(usClassification, uGuid), m_uRescueRequestGuid(KELTO_GUID_UNREGISTERED),
      m_uTurretRequestGuid(KELTO_GUID_UNREGISTERED), m_uMessageTurretGuid(KELTO_GUID_UNREGISTERED),
      m_fTurretUseFactor(1.0f), m_fSearchedNodeMemory(fDEFAULT_SEARCHED_NODE_MEMORY), m_fTurretUseFactorAlt(1.0f),
      m_bAllPassiveFired(true), m_bSuspiciousFired(false), m_bInitiallyAlertedFired(false), m_bAggressiveFired(false),
      m_bInfantryListed(false)
{
    m_xTurrets.Reserve(uLIST_RESERVE_STEP);
    // The result is kept so that the destructor takes the squad off the list only if this call put
    // it there.
    m_bInfantryListed = GetInfantryList().AddToList(this, true);
}

Talmor_ServerEntity_Squad_Infantry::~Talmor_ServerEntity_Squad_Infantry()
{
    // In the base's destructor the pools would no longer be known: the records go back here.
    RemoveAllMembers();
    RemoveAllTargets();
    // Another squad may be the default of this allegiance: only this squad's own entry is cleared.
    if (IsDefaultSquad())
        if (Talmor_ServerEntity_Squad_Infantry** ppxSlot = DefaultSquadSlot(m_uAllegianceHash))
            if (*ppxSlot == this)
                *ppxSlot = nullptr;
    m_xSearchedNodes.Clear();
    // Normally finds nothing, since PreDestructionShutdown has already emptied the list; it covers
    // a squad deleted without that call. Inside a destructor FreeTurretData resolves to this
    // class's version, even if a derived class overrides it.
    while (!m_xTurrets.IsEmpty())
    {
        FreeTurretData(m_xTurrets[m_xTurrets.GetSize() - 1]);
        m_xTurrets.Erase(m_xTurrets.GetSize() - 1);
    }
    if (m_bInfantryListed)
        GetInfantryList().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerEntity_Squad_Infantry::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_Squad_Infantry(TALMOR_ENTITYCLASS_SQUAD_INFANTRY, uGuid);
}

Kelto_HashedList<Talmor_ServerEntity_Squad_Infantry>& Talmor_ServerEntity_Squad_Infantry::GetInfantryList()
{
    // Built on the first call, so the list exists by the time the first squad's constructor adds
    // itself, whatever the order of static initialisation.
    static Kelto_HashedList<Talmor_ServerEntity_Squad_Infantry> s_xList(LIST_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_Squad_Infantry* Talmor_ServerEntity_Squad_Infantry::FindByGUID(u32 uGuid, bool bSkipMarkedForDestruction)
{
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return nullptr;
    return GetInfantryList().FindEntity(uGuid, bSkipMarkedForDestruction);
}

void Talmor_ServerEntity_Squad_Infantry::PreDestructionShutdown()
{
    // The base shuts down first, then the turret records go back while virtual calls still reach a
    // derived class's FreeTurretData. Each pointer is erased right after its record is freed, so
    // the destructor's own loop cannot free it twice.
    Talmor_ServerEntity_Squad::PreDestructionShutdown();
    while (!m_xTurrets.IsEmpty())
    {
        FreeTurretData(m_xTurrets[0]);
        m_xTurrets.Erase(0);
    }
}

void Talmor_ServerEntity_Squad_Infantry::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Kelto_Entity::ApplyBlueprint(pxBlueprint);
    // The memory comes from the difficulty blueprint, not from the one passed in. With no
    // difficulty blueprint the present value stays, which is the constructor's 20 unless something
    // has changed it; a blueprint without the value also gives 20.
    if (const Kelto_Blueprint* pxDifficulty = Talmor_Settings::GetAIDifficultyBlueprint())
        m_fSearchedNodeMemory = pxDifficulty->GetBlueprintValueFloat(uBP_SEARCHED_NODE_MEMORY, fDEFAULT_SEARCHED_NODE_MEMORY);
}

// ---------------------------------------------------------------------------
// Default squads

Talmor_ServerEntity_Squad_Infantry** Talmor_ServerEntity_Squad_Infantry::DefaultSquadSlot(u32 uAllegianceHash)
{
    // Returns the address of the slot rather than the squad in it, so the same lookup serves
    // reading, filling and clearing. A new allegiance needs a static slot, a case here and a case
    // in RegisterAsDefaultSquad's switch.
    switch (uAllegianceHash)
    {
    case uALLEGIANCE_RUSSIAN: return &s_pxDefaultRussianSquad;
    case uALLEGIANCE_NEUTRAL: return &s_pxDefaultNeutralSquad;
    case uALLEGIANCE_ALLIED: return &s_pxDefaultAlliedSquad;
    case uALLEGIANCE_GERMAN: return &s_pxDefaultGermanSquad;
    default: return nullptr;
    }
}

Talmor_ServerEntity_Squad_Infantry* Talmor_ServerEntity_Squad_Infantry::GetDefaultSquad(u32 uAllegianceHash)
{
    Talmor_ServerEntity_Squad_Infantry** ppxSlot = DefaultSquadSlot(uAllegianceHash);
    if (!ppxSlot)
    {
        KELTO_ASSERT(false, "Talmor_ServerEntity_Squad_Infantry::GetDefaultSquad - An invalid allegiance BP hash ID passed "
                            "into function");
        return nullptr;
    }
    return *ppxSlot;
}

// Walks the actors rather than the allegiances, so an allegiance without squadless soldiers gets
// no squad. With three squadless Germans, one squadless Allied soldier and all slots empty, the
// first German and the Allied soldier each cause a squad to be made, the other Germans find their
// slot filled, and the result is 2.
u32 Talmor_ServerEntity_Squad_Infantry::CreateMissingDefaultSquads()
{
    u32 uMade = 0;
    Kelto_HashedList<Talmor_ServerEntity_Actor>& rxActors = Talmor_ServerEntity_Actor::GetList();
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&rxActors, true); !it.IsFinished(); it.Next())
    {
        const Talmor_ServerEntity_Actor* pxActor = it.GetCurrent();
        if (pxActor->IsPlayer() || pxActor->GetSquadGuid() != KELTO_GUID_UNREGISTERED)
            continue;
        const u32 uAllegiance = pxActor->GetAllegiance();
        Talmor_ServerEntity_Squad_Infantry** ppxSlot = DefaultSquadSlot(uAllegiance);
        // An unknown allegiance is passed over without an assert. A filled slot means the level
        // brought a default squad or an earlier actor in this loop caused one to be made.
        if (!ppxSlot || *ppxSlot)
            continue;
        // Below the range of the entities the game makes as it plays, so that the players' actors
        // keep the GUIDs they have on a level without default squads; the first free one down.
        u32 uGuid = KELTO_GUID_GAMECREATEDENTITY_START - 1;
        while (uGuid > 0 && Kelto_Entity_System::FindServerEntity(uGuid, false))
            --uGuid;
        auto* pxSquad = static_cast<Talmor_ServerEntity_Squad_Infantry*>(Create(uGuid));
        if (!pxSquad)
            continue;
        // The allegiance has to be set before RegisterAsDefaultSquad, which picks the slot by it.
        // The flag is OR-ed in so that flags already set survive, and the squad is activated only
        // once it can be found through its slot.
        pxSquad->SetAllegiance(uAllegiance);
        pxSquad->SetSquadFlags(pxSquad->GetSquadFlags() | SQUAD_FLAG_DEFAULT_SQUAD);
        pxSquad->RegisterAsDefaultSquad();
        pxSquad->SetActive(true);
        ++uMade;
    }
    return uMade;
}

Talmor_ServerEntity_Squad_Infantry* Talmor_ServerEntity_Squad_Infantry::FindDefaultSquadOf(u32 uActorGuid,
                                                                                         u32 uAllegianceHash)
{
    Talmor_ServerEntity_Squad_Infantry** ppxSlot = DefaultSquadSlot(uAllegianceHash);
    Talmor_ServerEntity_Squad_Infantry* pxSquad = ppxSlot ? *ppxSlot : nullptr;
    // Membership is checked because an allegiance's default squad may exist without holding this
    // actor.
    return pxSquad && pxSquad->IsMember(uActorGuid) ? pxSquad : nullptr;
}

void Talmor_ServerEntity_Squad_Infantry::RegisterAsDefaultSquad()
{
    Talmor_ServerEntity_Squad_Infantry** ppxSlot = DefaultSquadSlot(m_uAllegianceHash);
    if (!ppxSlot)
    {
        KELTO_ASSERT(false, "Talmor_ServerEntity_Squad_Infantry::ReadFromChunkStream - Seem to think we are a default "
                            "squad, but have an invalid allegiance BP hash ID set");
        return;
    }
    // The first squad to register keeps the slot. Registering the same squad again changes
    // nothing, so a squad that is already in its slot can be read from a chunk.
    if (!*ppxSlot || *ppxSlot == this)
    {
        *ppxSlot = this;
        return;
    }
    // Reached only when another squad holds the slot, so the slot tested in the chosen case is not
    // null and its assert fails. The switch merely selects the message: the earlier squad stays
    // the default and this one is not recorded. An unknown allegiance has returned above, which
    // leaves neutral for the default case.
    switch (m_uAllegianceHash)
    {
    case uALLEGIANCE_GERMAN:
        KELTO_ASSERT(! s_pxDefaultGermanSquad, "Talmor_ServerEntity_Squad_Infantry::ReadFromChunkStream - already got a "
                                              "default German Infantry squad and another loaded");
        break;
    case uALLEGIANCE_ALLIED:
        KELTO_ASSERT(! s_pxDefaultAlliedSquad, "Talmor_ServerEntity_Squad_Infantry::ReadFromChunkStream - already got a "
                                              "default Allied Infantry squad and another loaded");
        break;
    case uALLEGIANCE_RUSSIAN:
        KELTO_ASSERT(! s_pxDefaultRussianSquad, "Talmor_ServerEntity_Squad_Infantry::ReadFromChunkStream - already got a "
                                               "default Russian Infantry squad and another loaded");
        break;
    default:
        KELTO_ASSERT(! s_pxDefaultNeutralSquad, "Talmor_ServerEntity_Squad_Infantry::ReadFromChunkStream - already got a "
                                               "default Neutral Infantry squad and another loaded");
        break;
    }
}

// ---------------------------------------------------------------------------
// Pools

void Talmor_ServerEntity_Squad_Infantry::InitialiseMempools()
{
    // Only the member pool is tested, so its pointer stands for all three. The pools must
    // therefore be made and deleted together.
    if (AreMempoolsInitialised())
        return;
    // Each pool is shared by all infantry squads, so uPOOL_SIZE limits the records of the whole
    // level and not those of one squad.
    s_pxMemberDataMempool = KELTO_NEW Kelto_FixedMemPool(sizeof(Talmor_SquadMember), uPOOL_SIZE);
    s_pxTargetDataMempool = KELTO_NEW Kelto_FixedMemPool(sizeof(Talmor_SquadTarget), uPOOL_SIZE);
    s_pxTurretDataMempool = KELTO_NEW Kelto_FixedMemPool(sizeof(Talmor_SquadTurretData), uPOOL_SIZE);
}

void Talmor_ServerEntity_Squad_Infantry::ShutdownMempools()
{
    // Call this after the squads have given their records back, since any record still out fails
    // the assert. Deleting a null pool does nothing, so a call without pools is harmless, and
    // resetting the pointers lets InitialiseMempools build them anew.
    if (s_pxMemberDataMempool)
        KELTO_ASSERT(s_pxMemberDataMempool->GetNumAllocated() == 0,
                     "Talmor_ServerEntity_Squad_Infantry::ShutdownMempools\n- there are still Infantry squad member "
                     "data allocated, deleting them now.");
    delete s_pxMemberDataMempool;
    s_pxMemberDataMempool = nullptr;
    if (s_pxTargetDataMempool)
        KELTO_ASSERT(s_pxTargetDataMempool->GetNumAllocated() == 0,
                     "Talmor_ServerEntity_Squad_Infantry::ShutdownMempools\n- there are still Infantry squad target "
                     "data allocated, deleting them now.");
    delete s_pxTargetDataMempool;
    s_pxTargetDataMempool = nullptr;
    if (s_pxTurretDataMempool)
        KELTO_ASSERT(s_pxTurretDataMempool->GetNumAllocated() == 0,
                     "Talmor_ServerEntity_Squad_Infantry::ShutdownMempools\n- there are still Infantry squad turret "
                     "data allocated, deleting them now.");
    delete s_pxTurretDataMempool;
    s_pxTurretDataMempool = nullptr;
}

Talmor_SquadTurretData* Talmor_ServerEntity_Squad_Infantry::ConstructTurretData(void* pMemory)
{
    // Constructs the record in memory the pool already handed out. The pool's blocks have the size
    // of Talmor_SquadTurretData, so an override that builds a larger record must also override
    // GetTurretDataMempool.
    return new (pMemory) Talmor_SquadTurretData();
}

Talmor_SquadTurretData* Talmor_ServerEntity_Squad_Infantry::AllocateTurretData()
{
    Kelto_FixedMemPool* pxPool = GetTurretDataMempool();
    if (!pxPool)
    {
        KELTO_ASSERT(false, "AllocateTurretData() - you have forgotten to initialise your mempool data");
        return nullptr;
    }
    void* pxMemory = pxPool->Allocate();
    // Running out is reported, but the caller still gets null and has to cope with having no
    // record.
    KELTO_ASSERT(pxMemory, "Mempool exhausted! You are probably doing something very wrong... otherwise increase size");
    if (!pxMemory)
        return nullptr;
    return ConstructTurretData(pxMemory);
}

void Talmor_ServerEntity_Squad_Infantry::FreeTurretData(Talmor_SquadTurretData* pxRecord)
{
    if (!pxRecord)
        return;
    // The record was made with placement new, so its destructor is called by hand and the memory
    // then goes back to the pool; a plain delete would be wrong here. The caller must also drop
    // its pointer from m_xTurrets.
    pxRecord->~Talmor_SquadTurretData();
    if (Kelto_FixedMemPool* pxPool = GetTurretDataMempool())
        pxPool->Deallocate(pxRecord);
}

// ---------------------------------------------------------------------------
// Searched nodes

void Talmor_ServerEntity_Squad_Infantry::AddSearchedNode(u32 uNodeGuid)
{
    // A node searched again keeps the time it was first searched.
    if (IsNodeSearched(uNodeGuid))
        return;
    // Entries are appended with the current time and never refreshed, which keeps the list ordered
    // from oldest to newest. ExpireSearchedNodes depends on that order.
    m_xSearchedNodes.PushBack({uNodeGuid, Talmor_Squad_Services::Get().GetGameTime()});
}

bool Talmor_ServerEntity_Squad_Infantry::IsNodeSearched(u32 uNodeGuid) const
{
    // SearchedNode compares by GUID alone, so the 0.0f is only a filler and matches an entry of
    // any age. An entry past its time still counts until ExpireSearchedNodes drops it.
    return m_xSearchedNodes.Contains({uNodeGuid, 0.0f});
}

void Talmor_ServerEntity_Squad_Infantry::ExpireSearchedNodes()
{
    // At game time 50 with a memory of 20 the cut-off is 30: a node added at 29 is dropped, one
    // added at exactly 30 stays. The loop stops at the first node young enough, as those behind it
    // are no older.
    const f32 fCutOff = Talmor_Squad_Services::Get().GetGameTime() - m_fSearchedNodeMemory;
    while (!m_xSearchedNodes.IsEmpty() && m_xSearchedNodes.GetFront()->m_fTimeAdded < fCutOff)
        m_xSearchedNodes.PopFront();
}

// ---------------------------------------------------------------------------
// The frame

void Talmor_ServerEntity_Squad_Infantry::UpdateAlertEvents()
{
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    u32 uPassive = 0;
    u32 uSuspicious = 0;
    u32 uInitiallyAlerted = 0;
    u32 uAggressive = 0;
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
    {
        // Empty entries and members without an actor or a brain are counted in no group, yet they
        // remain part of GetSize. One such member is enough to hold back the all-passive event.
        if (!m_xMembers[u])
            continue;
        const u32 uActor = m_xMembers[u]->m_uActorGuid;
        if (!Talmor_ServerEntity_Actor::FindByGUID(uActor) || !rxServices.HasBrain(uActor))
            continue;
        // An initially alerted member is counted here only, whatever its alert state, so it cannot
        // also raise the suspicious or aggressive event in the same frame.
        if (rxServices.IsInitiallyAlerted(uActor))
        {
            ++uInitiallyAlerted;
            continue;
        }
        switch (rxServices.GetAlertState(uActor))
        {
        case Talmor_Squad_Services::ALERT_PASSIVE: ++uPassive; break;
        case Talmor_Squad_Services::ALERT_SUSPICIOUS: ++uSuspicious; break;
        case Talmor_Squad_Services::ALERT_AGGRESSIVE: ++uAggressive; break;
        default: break;
        }
    }
    // The flags make each event fire once per alarm. If one of four members turns suspicious, that
    // event fires and the all-passive flag is cleared; when all four are passive again, the
    // all-passive event fires and re-arms the other three. The constructor sets the all-passive
    // flag, so a new squad that starts calm fires nothing.
    if (uPassive == m_xMembers.GetSize() && !m_bAllPassiveFired)
    {
        m_bAllPassiveFired = true;
        FireEvent(SQUAD_EVENT_ALL_PASSIVE);
        m_bSuspiciousFired = false;
        m_bInitiallyAlertedFired = false;
        m_bAggressiveFired = false;
    }
    // Dropping back from aggressive to suspicious does not repeat an event already fired, because
    // only the all-passive branch clears these flags.
    if (uSuspicious > 0 && !m_bSuspiciousFired)
    {
        m_bSuspiciousFired = true;
        FireEvent(SQUAD_EVENT_MEMBER_SUSPICIOUS);
        m_bAllPassiveFired = false;
    }
    if (uInitiallyAlerted > 0 && !m_bInitiallyAlertedFired)
    {
        m_bInitiallyAlertedFired = true;
        FireEvent(SQUAD_EVENT_MEMBER_INITIALLY_ALERTED);
        m_bAllPassiveFired = false;
    }
    if (uAggressive > 0 && !m_bAggressiveFired)
    {
        m_bAggressiveFired = true;
        FireEvent(SQUAD_EVENT_MEMBER_AGGRESSIVE);
        m_bAllPassiveFired = false;
    }
}

void Talmor_ServerEntity_Squad_Infantry::Update()
{
    UpdateMembers();
    // This may call RequestReassignment, so it comes before the base update, which then runs with
    // the request already in place.
    UpdateRescueRequest();
    UpdateTurrets();
    ExpireSearchedNodes();
    UpdateAlertEvents();
    Talmor_ServerEntity_Squad::Update();
}

void Talmor_ServerEntity_Squad_Infantry::AssignRolesAndTargets()
{
    // The rescuer is chosen first and leaves with ROLE_DISTRACTED and no target, so the turret and
    // ordinary assignments that follow can see it is taken.
    AssignRescuer();
    AssignTurretGunner();
    Talmor_ServerEntity_Squad::AssignRolesAndTargets();
}

bool Talmor_ServerEntity_Squad_Infantry::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET:
        // Both turret messages count as handled even when their payload is too short to act on, so
        // they are not passed to the base class.
        HandleUseTurretMessage(*pxMessage);
        return true;
    case TALMOR_MSGID_SQUAD_OR_AI_LEAVE_TURRET:
        HandleLeaveTurretMessage(*pxMessage);
        return true;
    default: return Talmor_ServerEntity_Squad::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Save data

void Talmor_ServerEntity_Squad_Infantry::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The reads must follow the order in WriteToChunkStream, with the version first and the base's
    // data next. A version 2 chunk, for instance, supplies the normal turret factor, while the
    // alternate one keeps the 1.0 set below.
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERTF(iVersion <= iCHUNK_VERSION, "ReadFromChunkStream() - Unknown chunk version %d", iVersion);
    Talmor_ServerEntity_Squad::ReadFromChunkStream(xStream);
    m_fTurretUseFactor = 1.0f;
    m_fTurretUseFactorAlt = 1.0f;
    if (iVersion >= 2)
        xStream >> m_fTurretUseFactor;
    if (iVersion >= 3)
        xStream >> m_fTurretUseFactorAlt;
    // Has to wait for the base's read, since both the default-squad test and the slot lookup need
    // the squad's loaded data.
    if (IsDefaultSquad())
        RegisterAsDefaultSquad();
    // For chunks before version 4 the flags keep their present values, which in a new squad means
    // calm with nothing to report.
    if (iVersion >= 4)
        xStream >> m_bAllPassiveFired >> m_bSuspiciousFired >> m_bInitiallyAlertedFired >> m_bAggressiveFired;
}

void Talmor_ServerEntity_Squad_Infantry::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // A new field belongs at the end, with a higher iCHUNK_VERSION and a matching version test in
    // ReadFromChunkStream, or older chunks would be read out of step. Searched nodes, turret
    // records and pending requests are not written here.
    xStream << iCHUNK_VERSION;
    Talmor_ServerEntity_Squad::WriteToChunkStream(xStream);
    xStream << m_fTurretUseFactor << m_fTurretUseFactorAlt << m_bAllPassiveFired << m_bSuspiciousFired
            << m_bInitiallyAlertedFired << m_bAggressiveFired;
}
