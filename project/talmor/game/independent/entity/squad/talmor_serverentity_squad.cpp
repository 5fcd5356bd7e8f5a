// The squad's membership, frame update, messages, properties, save data and debug text.

#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"

#include <new>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
// Besides being the start value, this marks a position as unset: the position queries below treat
// a stored point equal to it as no answer.
const Kelto_Vector_3 xZERO(0.0f, 0.0f, 0.0f);

// Accepts null, so the result of a GUID lookup can be passed straight in.
bool IsLiving(const Talmor_ServerEntity_Actor* pxActor) { return pxActor && pxActor->IsActive() && !pxActor->IsDead(); }

// The GUID an optional property argument names: a GUID or an object; 999 otherwise.
u32 ArgumentGuid(const Kelto_Any_Type& xArgument)
{
    Kelto_Any_Guid xGuid;
    if (xArgument.GetValue(xGuid))
        return xGuid.m_uGuid;
    Kelto_Any_Object xObject;
    if (xArgument.GetValue(xObject))
        return xObject.m_uGuid;
    return KELTO_GUID_UNREGISTERED;
}
} // namespace

// ---------------------------------------------------------------------------
// Member records

Talmor_SquadMember::Talmor_SquadMember()
    : m_uActorGuid(KELTO_GUID_UNREGISTERED), m_uTargetGuid(KELTO_GUID_UNREGISTERED), m_fTargetAge(1e30f),
      m_fSpare(1e30f), m_xAssignedPosition(xZERO), m_iValue(-1), m_pxActor(nullptr), m_xPosition(xZERO),
      m_xRole(Talmor_ServerEntity_Squad::ROLE_OTHER, Talmor_ServerEntity_Squad::uROLE_ENUMERATION_TYPE),
      m_bRequestedChange(false), m_bPriorityTarget(false)
{
}

void Talmor_SquadMember::SetRole(s32 iRole)
{
    m_xRole = Kelto_Any_Enumeration(iRole, Talmor_ServerEntity_Squad::uROLE_ENUMERATION_TYPE);
}

// Refreshes what the squad reads about this member during a frame. The actor is looked up by GUID
// each time, so m_pxActor should not be relied on beyond the frame in which it was fetched.
void Talmor_SquadMember::Update()
{
    // Both flags are cleared before the lookup, so a member whose actor is gone asks for nothing.
    m_bRequestedChange = false;
    m_bPriorityTarget = false;
    m_pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_uActorGuid);
    if (!m_pxActor)
    {
        // A missing actor is placed extremely far away, so any member with an ordinary position
        // beats it in FindNearestMember.
        m_xPosition = Kelto_Vector_3(1e30f, 1e30f, 1e30f);
        SetRole(Talmor_ServerEntity_Squad::ROLE_OTHER);
        return;
    }
    m_xPosition = m_pxActor->GetPosition();
    // Every answer that says true writes the value, so last frame's is never read as this frame's.
    Kelto_Any_Enumeration xRole;
    // The role changes only if the actor answers and the answer is an enumeration; otherwise the
    // last known role stays.
    if (m_pxActor->GetProperty(Talmor_ServerEntity_Squad::uPROPERTY_CURRENT_ROLE, m_xRoleAnswer, Kelto_Any_Type()) &&
        m_xRoleAnswer.GetValue(xRole))
        m_xRole = xRole;
    if (m_pxActor->GetProperty(Talmor_ServerEntity_Squad::uPROPERTY_IS_CONTENT_WITH_ROLE, m_xContentAnswer,
                               Kelto_Any_Type()))
    {
        // A value of another kind counts as content.
        bool bContent = true;
        m_xContentAnswer.GetValue(bContent);
        // The squad's Update looks for this flag and answers it with a new assignment of roles and
        // targets.
        m_bRequestedChange = !bContent;
    }
    // The answer is already false without a brain or a knowledge system: asking for them first
    // looked the brain up three times a member a frame.
    m_bPriorityTarget = Talmor_Squad_Services::Get().IsPriorityTarget(m_uActorGuid, m_uTargetGuid);
}

// Restores only the stored fields. The actor pointer, position, role and the two flags are not in
// the data and are filled by the next Update.
void Talmor_SquadMember::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != 1 && uVersion != uCHUNK_VERSION)
    {
        // Any other version is read as the current one.
        Kelto_Chunk_CheckVersion(uVersion, uVersion >= 1, uCHUNK_VERSION);
        KELTO_ASSERTF(false, "Talmor_SquadMember::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
    }
    xStream >> m_uActorGuid >> m_uTargetGuid;
    // Version 1 has three more values between the GUIDs and the target age. They must be consumed,
    // or each later field would be read from the wrong place.
    if (uVersion == 1)
    {
        u32 uDiscarded = 0;
        f32 fDiscarded = 0.0f;
        bool bDiscarded = false;
        xStream >> uDiscarded >> fDiscarded >> bDiscarded;
    }
    xStream >> m_fTargetAge >> m_xAssignedPosition >> m_fSpare >> m_iValue;
}

void Talmor_SquadMember::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order here is the order in which ReadFromChunkStream takes the fields; a change needs a
    // new version number and a branch there.
    xStream << uCHUNK_VERSION << m_uActorGuid << m_uTargetGuid << m_fTargetAge << m_xAssignedPosition << m_fSpare
            << m_iValue;
}

// ---------------------------------------------------------------------------
// Life

Talmor_ServerEntity_Squad::Talmor_ServerEntity_Squad(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid), m_bUseAlternateSettings(false), m_xAveragePosition(xZERO),
      m_uAllegianceHash(0), m_fGrenadeTimer(0.0f), m_fLastAssignmentTime(Talmor_Squad_Services::Get().GetGameTime()),
      m_uSquadFlags(SQUAD_FLAGS_INITIAL), m_uLastMemberUpdateFrame(0xFFFFFFFFu), m_iAltFlankerLimit(0),
      m_iAltCloserLimit(0), m_bListed(false)
{
    m_xMembers.Reserve(uLIST_RESERVE_STEP);
    m_xTargets.Reserve(uLIST_RESERVE_STEP);
    // Every role starts at -1, then the closer and flanker limits are set to 0. The loop has to
    // come first, or it would overwrite those two.
    for (s32& riLimit : m_aiRoleLimits)
        riLimit = -1;
    m_aiRoleLimits[ROLE_CLOSER] = 0;
    m_aiRoleLimits[ROLE_FLANKER] = 0;
    RemoveFromPeriodicClientUpdateList();
    m_bListed = GetList().AddToList(this, true);
}

Talmor_ServerEntity_Squad::~Talmor_ServerEntity_Squad()
{
    // A squad refused as a duplicate GUID never made it into the list.
    if (m_bListed)
        GetList().RemoveFromList(this);
    // Records left by a squad destroyed without its shutdown go back to their pools.
    while (!m_xMembers.IsEmpty())
    {
        FreeMemberData(m_xMembers[m_xMembers.GetSize() - 1]);
        m_xMembers.Erase(m_xMembers.GetSize() - 1);
    }
    while (!m_xTargets.IsEmpty())
    {
        FreeTargetData(m_xTargets[m_xTargets.GetSize() - 1]);
        m_xTargets.Erase(m_xTargets.GetSize() - 1);
    }
}

Kelto_HashedList<Talmor_ServerEntity_Squad>& Talmor_ServerEntity_Squad::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_Squad> s_xList(LIST_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_Squad* Talmor_ServerEntity_Squad::FindByGUID(u32 uGuid)
{
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return nullptr;
    return GetList().FindEntity(uGuid, true);
}

void Talmor_ServerEntity_Squad::PostLoadInitialise()
{
    Kelto_Entity_Server::PostLoadInitialise();
    // Set on each call, whatever the flags word held before, so a squad passes through here able
    // to point.
    m_uSquadFlags |= SQUAD_FLAG_CAN_POINT;
}

void Talmor_ServerEntity_Squad::PreDestructionShutdown()
{
    RemoveAllMembers();
    RemoveAllTargets();
    Kelto_Entity::PreDestructionShutdown();
}

// ---------------------------------------------------------------------------
// Records

Talmor_SquadTarget* Talmor_ServerEntity_Squad::ConstructTargetData(void* pMemory)
{
    // Records are built inside pool memory by placement new. They must go back through
    // FreeTargetData or FreeMemberData, never through delete.
    return new (pMemory) Talmor_SquadTarget(this);
}

Talmor_SquadMember* Talmor_ServerEntity_Squad::ConstructMemberData(void* pMemory)
{
    return new (pMemory) Talmor_SquadMember();
}

void Talmor_ServerEntity_Squad::FreeMemberData(Talmor_SquadMember* pxMember)
{
    if (!pxMember)
        return;
    // Placement new has no matching delete, so the destructor is called by hand, and before the
    // memory is returned to the pool. Without a pool only the destructor runs.
    pxMember->~Talmor_SquadMember();
    if (Kelto_FixedMemPool* pxPool = GetMemberDataMempool())
        pxPool->Deallocate(pxMember);
}

void Talmor_ServerEntity_Squad::FreeTargetData(Talmor_SquadTarget* pxTarget)
{
    if (!pxTarget)
        return;
    pxTarget->~Talmor_SquadTarget();
    if (Kelto_FixedMemPool* pxPool = GetTargetDataMempool())
        pxPool->Deallocate(pxTarget);
}

// Returns null when the pool is missing or has no room left, and reports either case. Callers must
// handle null: AddMember fails, and loading drops the record.
Talmor_SquadMember* Talmor_ServerEntity_Squad::AllocateMemberData()
{
    Kelto_FixedMemPool* pxPool = GetMemberDataMempool();
    if (!pxPool)
    {
        KELTO_ASSERT(false, "AllocateMemberData() - you have forgotten to initialise your mempool data");
        return nullptr;
    }
    void* pxMemory = pxPool->Allocate();
    KELTO_ASSERT(pxMemory, "Mempool exhausted! You are probably doing something very wrong... otherwise increase size");
    if (!pxMemory)
        return nullptr;
    return ConstructMemberData(pxMemory);
}

Talmor_SquadTarget* Talmor_ServerEntity_Squad::AllocateTargetData()
{
    Kelto_FixedMemPool* pxPool = GetTargetDataMempool();
    if (!pxPool)
    {
        KELTO_ASSERT(false, "AllocateTargetData() - you have forgotten to initialise your mempool data");
        return nullptr;
    }
    void* pxMemory = pxPool->Allocate();
    KELTO_ASSERT(pxMemory, "Mempool exhausted! You are probably doing something very wrong... otherwise increase size");
    if (!pxMemory)
        return nullptr;
    Talmor_SquadTarget* pxTarget = ConstructTargetData(pxMemory);
    // Runs before the caller fills the record, so when loading, the values read from the stream
    // are stored after this call.
    pxTarget->OnCreated();
    return pxTarget;
}

// Frees the record and closes the gap in the list, without telling the actor. RemoveMember is the
// way out that also clears the actor's squad GUID.
void Talmor_ServerEntity_Squad::EraseMemberAt(u32 uIndex)
{
    if (!m_xMembers.IsIndexValid(uIndex))
        return;
    Talmor_SquadMember* pxMember = m_xMembers[uIndex];
    // A leaving member that had a target leaves work undone, so the next Update shares out roles
    // and targets again. This must be read before the record is freed on the next step.
    if (pxMember && pxMember->HasTarget())
        m_uSquadFlags |= SQUAD_FLAG_REASSIGN;
    FreeMemberData(pxMember);
    m_xMembers.Erase(uIndex);
}

void Talmor_ServerEntity_Squad::RemoveAllMembers()
{
    // Each pass shortens the list by one, so index 0 is valid until the list is empty. The actors
    // keep their squad GUID here.
    while (!m_xMembers.IsEmpty())
        EraseMemberAt(0);
}

// ---------------------------------------------------------------------------
// Membership

Talmor_SquadMember* Talmor_ServerEntity_Squad::FindMember(u32 uActorGuid) const
{
    // Empty slots are tolerated here as in the other loops over the list, so code that indexes
    // m_xMembers directly must check for null too.
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
        if (m_xMembers[u] && m_xMembers[u]->m_uActorGuid == uActorGuid)
            return m_xMembers[u];
    return nullptr;
}

// Returns true for an actor that is already a member, without adding a second record. Neither the
// allegiance nor an earlier squad is looked at here; HandleMemberMessage deals with both before it
// calls this.
bool Talmor_ServerEntity_Squad::AddMember(u32 uActorGuid)
{
    if (IsMember(uActorGuid))
        return true;
    if (m_xMembers.IsFull())
    {
        Kelto_DebugPrintf("Talmor_ServerEntity_Squad::AddMember() capacity of %u has been reached, extending\n",
                          m_xMembers.GetCapacity());
        m_xMembers.Reserve(m_xMembers.GetSize() + uLIST_RESERVE_STEP);
    }
    // All steps that can fail come before the list is changed, so a false result leaves neither a
    // record nor a changed actor behind.
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
    if (!pxActor)
        return false;
    Talmor_SquadMember* pxMember = AllocateMemberData();
    if (!pxMember)
        return false;
    pxMember->m_uActorGuid = uActorGuid;
    m_xMembers.PushBack(pxMember);
    m_uSquadFlags |= SQUAD_FLAG_REASSIGN;
    // Membership is held on both sides, as a record in the squad and as a GUID in the actor. The
    // two have to be changed together.
    pxActor->SetSquad(GetGuid());
    return true;
}

void Talmor_ServerEntity_Squad::RemoveMember(u32 uActorGuid)
{
    if (!IsMember(uActorGuid))
        return;
    // Counting down means an erase never shifts an entry that is still to be visited, and the form
    // u-- > 0 ends at index 0 without wrapping. Going on after a hit also removes a repeated
    // record for the same actor, which loading does not filter out.
    for (u32 u = m_xMembers.GetSize(); u-- > 0;)
        if (m_xMembers[u] && m_xMembers[u]->m_uActorGuid == uActorGuid)
            EraseMemberAt(u);
    // A dead member keeps its squad: the death's consequences may still ask for it.
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
    if (pxActor && !pxActor->IsDead())
        pxActor->SetSquad(KELTO_GUID_UNREGISTERED);
}

// An actor that cannot be found is refused without a report, while one of another allegiance is
// refused with an assert.
bool Talmor_ServerEntity_Squad::CanBeAddedToThisSquad(u32 uActorGuid)
{
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
    if (!pxActor)
        return false;
    if (pxActor->GetAllegiance() == m_uAllegianceHash)
        return true;
    KELTO_ASSERTF(false,
                  "Talmor_ServerEntity_Squad::CanBeAddedToThisSquad,\nan entity Guid (%d) is trying to be added to a "
                  "squad that has a different allegiance,\ndenying addition - check your tools setups",
                  static_cast<int>(uActorGuid));
    return false;
}

// Looks each actor up afresh instead of using the cached pointer, so the count is right even
// between member updates. Each call costs one lookup per record.
u32 Talmor_ServerEntity_Squad::CountLivingMembers() const
{
    u32 uCount = 0;
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
        if (m_xMembers[u] && IsLiving(Talmor_ServerEntity_Actor::FindByGUID(m_xMembers[u]->m_uActorGuid)))
            ++uCount;
    return uCount;
}

// Compares squared distances, which gives the same order as real distances without a square root.
// The positions are those cached by the last member update. For a squad without records the result
// is null and the distance 0, so callers must test the pointer and not the distance.
const Talmor_SquadMember* Talmor_ServerEntity_Squad::FindNearestMember(const Kelto_Vector_3& xPosition,
                                                                       f32& rfDistanceSquared) const
{
    const Talmor_SquadMember* pxBest = nullptr;
    rfDistanceSquared = 0.0f;
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
    {
        const Talmor_SquadMember* pxMember = m_xMembers[u];
        if (!pxMember)
            continue;
        const f32 fDistanceSquared = (pxMember->m_xPosition - xPosition).MagnitudeSquared();
        // The first record is taken whatever its distance, because the starting 0 would otherwise
        // beat every candidate. Of two equally near members the earlier one wins.
        if (!pxBest || fDistanceSquared < rfDistanceSquared)
        {
            pxBest = pxMember;
            rfDistanceSquared = fDistanceSquared;
        }
    }
    return pxBest;
}

void Talmor_ServerEntity_Squad::ResetGrenadeTimer()
{
    // The constant stands when there is no difficulty blueprint, and also serves as the default
    // handed to the blueprint lookup.
    m_fGrenadeTimer = fGRENADE_INTERVAL;
    if (const Kelto_Blueprint* pxDifficulty = Talmor_Settings::GetAIDifficultyBlueprint())
        m_fGrenadeTimer = pxDifficulty->GetBlueprintValueFloat(uBP_GRENADE_INTERVAL, fGRENADE_INTERVAL);
}

// The brain is told if there is one; only a member without a brain has the property set on its
// actor instead.
void Talmor_ServerEntity_Squad::ClearInitiallyAlerted()
{
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
    {
        if (!m_xMembers[u])
            continue;
        // Keyed as coming from the squad, so that the brain does not report the change back.
        if (Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(m_xMembers[u]->m_uActorGuid))
            pxBrain->SetProperty(uPROPERTY_IS_INITIALLY_ALERTED, Kelto_Any_Type(false), Kelto_Any_Type(true));
        else if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_xMembers[u]->m_uActorGuid))
            pxActor->SetProperty(uPROPERTY_IS_INITIALLY_ALERTED, Kelto_Any_Type(false));
    }
}

// ---------------------------------------------------------------------------
// The frame

void Talmor_ServerEntity_Squad::UpdateMembers()
{
    // Members are refreshed at most once per frame, however often this is called. The stored frame
    // starts at 0xFFFFFFFF, so the first call is not mistaken for a repeat.
    const u32 uFrame = Talmor_Squad_Services::Get().GetFrameCount();
    if (uFrame == m_uLastMemberUpdateFrame)
        return;
    m_uLastMemberUpdateFrame = uFrame;
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
        if (m_xMembers[u])
            m_xMembers[u]->Update();
}

// Averages the members whose actor still exists, dead ones included. It reads the actors directly
// because the cached position of a missing member is the far-away placeholder, which would ruin
// the sum.
void Talmor_ServerEntity_Squad::UpdateAveragePosition()
{
    Kelto_Vector_3 xSum(0.0f, 0.0f, 0.0f);
    u32 uCount = 0;
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
    {
        if (!m_xMembers[u])
            continue;
        if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_xMembers[u]->m_uActorGuid))
        {
            xSum = xSum + pxActor->GetPosition();
            ++uCount;
        }
    }
    // One position needs no scaling, and none leaves the origin and avoids a division by zero.
    // Members at x = 2 and x = 4 sum to 6, times 0.5 gives 3.
    if (uCount > 1)
        xSum = xSum * (1.0f / static_cast<f32>(uCount));
    m_xAveragePosition = xSum;
}

void Talmor_ServerEntity_Squad::Update()
{
    Kelto_Entity::Update();
    // Members come first: the search for requested role changes further down reads flags that this
    // call has just renewed.
    UpdateMembers();
    UpdateAveragePosition();
    // Once set, the flag stays set in this method, so it still tells that the squad had living
    // members after all have died. Testing it first also saves the count in later frames.
    if (!(m_uSquadFlags & SQUAD_FLAG_HAS_LIVED) && CountLivingMembers() > 0)
        m_uSquadFlags |= SQUAD_FLAG_HAS_LIVED;
    UpdateTargets();
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    m_fGrenadeTimer -= rxServices.GetGameFrameTime();
    // The timer counts down and stops at exactly 0 instead of running on into negative values.
    if (m_fGrenadeTimer < 0.0f)
        m_fGrenadeTimer = 0.0f;
    // The search is skipped when a new assignment is already due, and it stops at the first member
    // that asks, since one request is enough.
    if (!(m_uSquadFlags & SQUAD_FLAG_REASSIGN))
    {
        for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
            if (m_xMembers[u] && m_xMembers[u]->m_bRequestedChange)
            {
                m_uSquadFlags |= SQUAD_FLAG_REASSIGN;
                break;
            }
    }
    // Without any event, roles and targets are still shared out again once the interval has passed
    // since the last assignment.
    if (!(m_uSquadFlags & SQUAD_FLAG_REASSIGN) && rxServices.GetGameTime() > m_fLastAssignmentTime + fREASSIGNMENT_INTERVAL)
        m_uSquadFlags |= SQUAD_FLAG_REASSIGN;
    if (m_uSquadFlags & SQUAD_FLAG_REASSIGN)
    {
        AssignRolesAndTargets();
        // The flag is cleared after the assignment, so a request raised while the assignment runs
        // is cleared along with it.
        m_uSquadFlags &= ~static_cast<u32>(SQUAD_FLAG_REASSIGN);
    }
}

s32 Talmor_ServerEntity_Squad::GetCloserLimit()
{
    // The alternate limit replaces the table entry completely. A role limit message writes only
    // the table, so it has no effect on this result while the alternate settings are in use.
    return m_bUseAlternateSettings ? m_iAltCloserLimit : m_aiRoleLimits[ROLE_CLOSER];
}

s32 Talmor_ServerEntity_Squad::GetFlankerLimit()
{
    return m_bUseAlternateSettings ? m_iAltFlankerLimit : m_aiRoleLimits[ROLE_FLANKER];
}

// ---------------------------------------------------------------------------
// Position queries

bool Talmor_ServerEntity_Squad::GetMemberTargetPosition(u32 uMemberGuid, Kelto_Vector_3& rxPosition)
{
    // Every false return leaves rxPosition untouched, so the caller must check the result before
    // using it.
    const Talmor_SquadMember* pxMember = FindMember(uMemberGuid);
    if (!pxMember || !pxMember->HasTarget())
        return false;
    const Talmor_SquadTarget* pxTarget = FindTarget(pxMember->m_uTargetGuid);
    // An observation time of 0 or a last known point at the origin counts as never seen.
    if (!pxTarget || pxTarget->m_fTimeObserved == 0.0f || pxTarget->m_xLastKnownTargetPoint == xZERO)
        return false;
    // An old sighting yields the remembered point, a recent one the entity's present position.
    // With a window of 2 seconds, say, and a game time of 100, a sighting at 97 gives the stored
    // point and one at 99 the live position.
    if (pxTarget->m_fTimeObserved < Talmor_Squad_Services::Get().GetGameTime() - fLIVE_POSITION_WINDOW)
    {
        rxPosition = pxTarget->m_xLastKnownTargetPoint;
        return true;
    }
    Kelto_ServerEntity_PhysicalObject* pxEntity = Kelto_ServerEntity_PhysicalObject::FindByGUID(pxTarget->m_uEntityGuid);
    if (!pxEntity)
        return false;
    rxPosition = pxEntity->GetPosition();
    return true;
}

bool Talmor_ServerEntity_Squad::GetMemberAssignedPosition(u32 uMemberGuid, Kelto_Vector_3& rxPosition)
{
    const Talmor_SquadMember* pxMember = FindMember(uMemberGuid);
    if (!pxMember || !pxMember->HasTarget())
        return false;
    // An age of exactly 0 means the member's own information is current, so the target's live
    // position is used. Any other age falls back on the position given at assignment, if there is
    // one.
    if (pxMember->m_fTargetAge == 0.0f)
    {
        Kelto_ServerEntity_PhysicalObject* pxEntity = Kelto_ServerEntity_PhysicalObject::FindByGUID(pxMember->m_uTargetGuid);
        if (!pxEntity)
            return false;
        rxPosition = pxEntity->GetPosition();
        return true;
    }
    if (pxMember->m_xAssignedPosition == xZERO)
        return false;
    rxPosition = pxMember->m_xAssignedPosition;
    return true;
}

bool Talmor_ServerEntity_Squad::GetMemberTargetSense(u32 uMemberGuid, s32& riSense)
{
    const Talmor_SquadMember* pxMember = FindMember(uMemberGuid);
    if (!pxMember || !pxMember->HasTarget())
        return false;
    // A member can hold a target GUID for which the squad has no record, so having a target does
    // not guarantee an answer.
    const Talmor_SquadTarget* pxTarget = FindTarget(pxMember->m_uTargetGuid);
    if (!pxTarget)
        return false;
    riSense = pxTarget->m_iSense;
    return true;
}

bool Talmor_ServerEntity_Squad::GetMemberValue(u32 uMemberGuid, s32& riValue)
{
    // Unlike the queries above, this needs no target. A member whose value was never set gives the
    // starting value of -1.
    const Talmor_SquadMember* pxMember = FindMember(uMemberGuid);
    if (!pxMember)
        return false;
    riValue = pxMember->m_iValue;
    return true;
}

// ---------------------------------------------------------------------------
// Messages

namespace
{
// Level data and its triggers send these; a short payload is malformed data, which a
// level can repeat every frame.
Kelto_ReportLimiter s_xShortPayloads;
} // namespace

// The payload is two 32-bit words: the add or remove flag at byte 0 and the actor's GUID at byte
// 4. An empty payload is ignored without a report, a short one with a limited report.
void Talmor_ServerEntity_Squad::HandleMemberMessage(const Kelto_Message& rxMessage)
{
    if (rxMessage.GetDataSize() == 0)
        return;
    u32 uFlagWord = 0;
    u32 uActorGuid = KELTO_GUID_UNREGISTERED;
    if (rxMessage.GetDataSize() < 8 || !rxMessage.ReadU32(0, uFlagWord) || !rxMessage.ReadU32(4, uActorGuid))
    {
        KELTO_LIMITED_ASSERTF(s_xShortPayloads,
                              "Talmor_ServerEntity_Squad::HandleMessage - a %u-byte payload of message 0x%04X is too "
                              "short (8 bytes expected), ignored",
                              rxMessage.GetDataSize(), static_cast<u32>(rxMessage.GetID()));
        return;
    }
    // Only the low byte of the first word decides: 0x00000001 adds, while 0x00000100 removes.
    const bool bAdd = (uFlagWord & 0xFFu) != 0;
    // An existing member has to stop here. Further down its old squad would be this one, and it
    // would be removed and added again with a fresh record, losing its target.
    if (bAdd && IsMember(uActorGuid))
        return;
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
    if (!pxActor)
        return;
    if (!bAdd)
    {
        if (IsMember(uActorGuid))
            RemoveMember(uActorGuid);
        return;
    }
    // Checked before the actor leaves its old squad, so a refused actor stays where it was.
    if (!CanBeAddedToThisSquad(uActorGuid))
    {
        KELTO_ASSERT(false, "Talmor_ServerEntity_Squad::HandleMessage,\nTALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER - \n an "
                            "entity that is not a quadruped is tryingto be added to a quadruped squad, denying addition\n "
                            "check you tools setups");
        return;
    }
    // No actor belongs to two squads.
    if (pxActor->GetSquadGuid() != KELTO_GUID_UNREGISTERED)
        if (Talmor_ServerEntity_Squad* pxOld = FindByGUID(pxActor->GetSquadGuid()))
            pxOld->RemoveMember(uActorGuid);
    AddMember(uActorGuid);
}

// The payload holds the role at byte 0 and its limit at byte 4.
void Talmor_ServerEntity_Squad::HandleRoleLimitMessage(const Kelto_Message& rxMessage)
{
    if (rxMessage.GetDataSize() == 0)
        return;
    u32 uRole = 0;
    u32 uLimit = 0;
    if (rxMessage.GetDataSize() < 8 || !rxMessage.ReadU32(0, uRole) || !rxMessage.ReadU32(4, uLimit))
    {
        KELTO_LIMITED_ASSERTF(s_xShortPayloads,
                              "Talmor_ServerEntity_Squad::HandleMessage - a %u-byte payload of message 0x%04X is too "
                              "short (8 bytes expected), ignored",
                              rxMessage.GetDataSize(), static_cast<u32>(rxMessage.GetID()));
        return;
    }
    // The words are read unsigned and turned into signed values, so 0xFFFFFFFF as a limit arrives
    // as -1, and as a role it is negative and refused.
    const s32 iRole = static_cast<s32>(uRole);
    const s32 iLimit = static_cast<s32>(uLimit);
    // The range test guards the table index that follows it. An unchanged limit ends here too, so
    // a message repeated every frame does not force a new assignment every frame.
    if (iRole < 0 || iRole >= NUM_ROLES || m_aiRoleLimits[iRole] == iLimit)
        return;
    m_aiRoleLimits[iRole] = iLimit;
    m_uSquadFlags |= SQUAD_FLAG_REASSIGN;
}

// Acts on squad messages itself and relays others to the members. Each actor is looked up again
// just before its turn, because handling the message for an earlier member may have removed it.
bool Talmor_ServerEntity_Squad::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // Handing a message on may change the member list: the GUIDs are taken first.
    Kelto_Collection_Vector<u32> xGuids;
    xGuids.Reserve(m_xMembers.GetSize());
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
        if (m_xMembers[u])
            xGuids.PushBack(m_xMembers[u]->m_uActorGuid);

    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER: HandleMemberMessage(*pxMessage); return true;
    // Dead and player-controlled members are left out when activating. Deactivating skips only the
    // player-controlled ones, so the dead receive that message as well.
    case KELTO_MSG_ACTIVATE:
        for (u32 u = 0; u < xGuids.GetSize(); ++u)
        {
            Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(xGuids[u]);
            if (pxActor && !pxActor->IsDead() && !pxActor->IsControlledByPlayerInfo())
                pxActor->HandleMessage(pxMessage);
        }
        return Kelto_Entity_Server::HandleMessage(pxMessage);
    case KELTO_MSG_DEACTIVATE:
        for (u32 u = 0; u < xGuids.GetSize(); ++u)
        {
            Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(xGuids[u]);
            if (pxActor && !pxActor->IsControlledByPlayerInfo())
                pxActor->HandleMessage(pxMessage);
        }
        // Targets go after the members have handled the message, so the records still exist while
        // they do so.
        RemoveAllTargets();
        return Kelto_Entity_Server::HandleMessage(pxMessage);
    case KELTO_MSG_RESTORE_HEALTH:
    case TALMOR_MSGID_ADD_KNOWLEDGE:
    case TALMOR_MSGID_REMOVE_KNOWLEDGE:
    case TALMOR_MSGID_SET_TARGETING_PRIORITY:
    case TALMOR_MSGID_SET_ALERT_STATE:
    case TALMOR_MSGID_ADD_ANCHOR:
    case TALMOR_MSGID_CLEAR_ANCHOR:
        // These reach every member with an actor, dead or player-controlled ones included, and are
        // not passed on to the base class.
        for (u32 u = 0; u < xGuids.GetSize(); ++u)
            if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(xGuids[u]))
                pxActor->HandleMessage(pxMessage);
        return true;
    case TALMOR_MSGID_SET_SQUADROLE_LIMIT: HandleRoleLimitMessage(*pxMessage); return true;
    default: return Kelto_Entity_Server::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Properties

bool Talmor_ServerEntity_Squad::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    switch (uPropertyID)
    {
    case uPROPERTY_POSITION:
    {
        // A squad without living members has no position, and the property is reported as
        // unavailable instead of giving a stale average.
        if (CountLivingMembers() == 0)
            return false;
        const u32 uGuid = ArgumentGuid(xArgument);
        const Talmor_SquadMember* pxMember = uGuid != KELTO_GUID_UNREGISTERED ? FindMember(uGuid) : nullptr;
        // The optional argument picks one member's cached position. A missing argument, or a GUID
        // that is no member, falls back on the squad average.
        rxOut = pxMember ? pxMember->m_xPosition : m_xAveragePosition;
        return true;
    }
    case uPROPERTY_CAN_POINT:
        // The flag alone is not enough: with a single living member the answer is false, whatever
        // the flag says.
        rxOut = (m_uSquadFlags & SQUAD_FLAG_CAN_POINT) != 0 && CountLivingMembers() > 1;
        return true;
    case uPROPERTY_CAN_THROW_GRENADE: rxOut = CanThrowGrenade(); return true;
    default: return Kelto_Entity::GetProperty(uPropertyID, rxOut, xArgument);
    }
}

bool Talmor_ServerEntity_Squad::SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue)
{
    if (uPropertyID != uPROPERTY_CAN_POINT)
        return Kelto_Entity::SetProperty(uPropertyID, xValue);
    bool bCanPoint = false;
    // A value that is not a bool leaves the flag as it is, yet the property still counts as
    // handled and true is returned.
    if (xValue.GetValue(bCanPoint))
        m_uSquadFlags = bCanPoint ? (m_uSquadFlags | SQUAD_FLAG_CAN_POINT)
                                  : (m_uSquadFlags & ~static_cast<u32>(SQUAD_FLAG_CAN_POINT));
    return true;
}

void Talmor_ServerEntity_Squad::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_Entity::EnumerateProperties(rxSink);
    rxSink.AddProperty(uPROPERTY_POSITION, Kelto_Any_Type(m_xAveragePosition), 3, 1, "Position",
                       "The averaged position of the squad members");
    rxSink.AddProperty(uPROPERTY_CAN_THROW_GRENADE, Kelto_Any_Type(false), 3, 1, "Can Throw Grenade",
                       "Whether squad members are allowed to throw a grenade at this time.\n");
    rxSink.AddProperty(uPROPERTY_CAN_POINT, Kelto_Any_Type(true), 3, 3, "Can Point",
                       "Whether a squad member can play the 'point' anim or whether someone else already has.\n");
}

// ---------------------------------------------------------------------------
// Debug text

void Talmor_ServerEntity_Squad::RenderDebugInfo()
{
    Kelto_Vector_3 xAnchor = m_xAveragePosition;
    xAnchor.y -= 1.3f;
    // The call turns the world position into screen coordinates in place, so from here on x and y
    // are where the text goes. A depth of 0 or less means there is nothing to show on screen.
    Kelto_Camera::ProjectToScreen(xAnchor, true);
    if (xAnchor.z <= 0.0f)
        return;
    f32 fY = xAnchor.y;
    Kelto_Font_System::Printf(xAnchor.x, fY, 1.0f, 0xFFFFFFFF, 0x1004, "Squad: %d", (int)GetGuid());
    // Each line is placed one font height further down in y than the one before it.
    fY -= Kelto_Font_System::GetFontHeight();
    Kelto_Font_System::Printf(xAnchor.x, fY, 1.0f, 0xFFFFFFFF, 0x1004, "Members: %d", (int)CountLivingMembers());
    fY -= Kelto_Font_System::GetFontHeight();
    Kelto_Font_System::Printf(xAnchor.x, fY, 1.0f, 0xFFFFFFFF, 0x1004, "Targets: %d", (int)m_xTargets.GetSize());
    // The lines to the members and targets go to the debug line drawer, which draws nothing here.
}

void Talmor_ServerEntity_Squad::RenderAllSquads()
{
    for (Kelto_HashedList_It<Talmor_ServerEntity_Squad> xIt(&GetList(), false); !xIt.IsFinished(); xIt.Next())
        xIt.GetCurrent()->RenderDebugInfo();
}

// ---------------------------------------------------------------------------
// Save data

void Talmor_ServerEntity_Squad::ReadMemberRecords(Kelto_Chunk_Stream& xStream, u32 uCount)
{
    // Records are appended as stored, without a check for repeats and without touching the actors,
    // which may not be looked up until the first Update.
    for (u32 u = 0; u < uCount; ++u)
    {
        Talmor_SquadMember* pxMember = AllocateMemberData();
        if (!pxMember)
        {
            // The record is read all the same, so that the rest of the squad stays in step.
            Talmor_SquadMember xScratch;
            xScratch.ReadFromChunkStream(xStream);
            KELTO_ASSERTF(false, "Talmor_ServerEntity_Squad::ReadFromChunkStream - no record for member %u, dropped",
                          xScratch.m_uActorGuid);
            continue;
        }
        pxMember->ReadFromChunkStream(xStream);
        m_xMembers.PushBack(pxMember);
    }
}

void Talmor_ServerEntity_Squad::ReadTargetRecords(Kelto_Chunk_Stream& xStream, u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
    {
        Talmor_SquadTarget* pxTarget = AllocateTargetData();
        if (!pxTarget)
        {
            // A temporary record takes the data for the same reason as with members: skipping the
            // read would shift everything behind it. It does not come from the pool, and OnCreated
            // is not called for it.
            Talmor_SquadTarget xScratch(this);
            xScratch.ReadFromChunkStream(xStream);
            KELTO_ASSERTF(false, "Talmor_ServerEntity_Squad::ReadFromChunkStream - no record for target %u, dropped",
                          xScratch.m_uEntityGuid);
            continue;
        }
        pxTarget->ReadFromChunkStream(xStream);
        m_xTargets.PushBack(pxTarget);
    }
}

// Reads a count and then that many limits. Fewer than the table holds leaves the remaining entries
// as they were, and a negative count is treated as none.
void Talmor_ServerEntity_Squad::ReadRoleLimits(Kelto_Chunk_Stream& xStream)
{
    s32 iCount = NUM_ROLES;
    xStream >> iCount;
    const u32 uCount = iCount < 0 ? 0u : static_cast<u32>(iCount);
    const u32 uRead = uCount < static_cast<u32>(NUM_ROLES) ? uCount : static_cast<u32>(NUM_ROLES);
    for (u32 u = 0; u < uRead; ++u)
        xStream >> m_aiRoleLimits[u];
    if (uCount <= static_cast<u32>(NUM_ROLES))
        return;
    // Only five roles exist: the rest is passed over, as far as the data goes.
    const u64 uExtraBytes = static_cast<u64>(uCount - NUM_ROLES) * 4u;
    const u32 uLeft = xStream.GetBytesLeft();
    KELTO_ASSERTF(false, "Talmor_ServerEntity_Squad::ReadFromChunkStream - %u role limits stored, only %d read", uCount,
                  static_cast<int>(NUM_ROLES));
    xStream.SkipBytes(uExtraBytes < uLeft ? static_cast<u32>(uExtraBytes) : uLeft);
}

// The layout grew with the version, and each test below admits the fields that version brought.
// Version 2 data, for example, holds the full limit table and the allegiance, but the grenade
// timer becomes 0 and the alternate settings keep their present values.
void Talmor_ServerEntity_Squad::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    Kelto_Chunk_CheckVersion(static_cast<u32>(iVersion), iVersion >= 0, static_cast<u32>(iCHUNK_VERSION));
    Kelto_Entity_Server::ReadFromChunkStream(xStream);

    u32 uCount = 0;
    xStream >> uCount;
    // The count is checked against the bytes left before any memory is reserved for it, and in 64
    // bits so that a huge count cannot wrap round and pass. On failure the rest of the data is not
    // read.
    if (static_cast<u64>(uCount) * Talmor_SquadMember::uMIN_RECORD_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Talmor_ServerEntity_Squad::ReadFromChunkStream - %u members do not fit the data", uCount);
        return;
    }
    // Rounds the count down to a multiple of 8 and adds one reserve step: 13 members ask for 8
    // plus the step.
    m_xMembers.Reserve((uCount & ~7u) + uLIST_RESERVE_STEP);
    ReadMemberRecords(xStream, uCount);
    // Replaces the whole flags word, including any bit set since construction.
    xStream >> m_uSquadFlags;

    xStream >> uCount;
    if (static_cast<u64>(uCount) * Talmor_SquadTarget::uMIN_RECORD_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Talmor_ServerEntity_Squad::ReadFromChunkStream - %u targets do not fit the data", uCount);
        return;
    }
    m_xTargets.Reserve((uCount & ~7u) + uLIST_RESERVE_STEP);
    ReadTargetRecords(xStream, uCount);

    if (iVersion >= 2)
        ReadRoleLimits(xStream);
    else
    {
        u32 uDiscarded = 0;
        s32 iCloserLimit = 0;
        // Before version 2 there was no table, only an unused word and the closer limit. The other
        // limits keep what the constructor gave them.
        xStream >> uDiscarded >> iCloserLimit;
        m_aiRoleLimits[ROLE_CLOSER] = iCloserLimit;
    }
    if (iVersion >= 1)
        xStream >> m_uAllegianceHash;
    // Set explicitly, so data older than version 3 leaves the squad with an expired timer.
    m_fGrenadeTimer = 0.0f;
    if (iVersion >= 3)
        xStream >> m_fGrenadeTimer;
    if (iVersion >= 4)
        xStream >> m_bUseAlternateSettings >> m_iAltCloserLimit >> m_iAltFlankerLimit;
}

void Talmor_ServerEntity_Squad::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << iCHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    u32 uCount = 0;
    // Counts only filled slots, because only those are written below. With three slots and one of
    // them empty, a count of 3 would make the reader take the flags for a member record.
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
        uCount += m_xMembers[u] ? 1u : 0u;
    xStream << uCount;
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
    {
        Talmor_SquadMember* pxSquadMember = m_xMembers[u];
        KELTO_ASSERT(pxSquadMember, "Talmor_ServerEntity_Squad::WriteToChunkStream() - invalid Talmor_SquadMember from vector");
        if (pxSquadMember)
            pxSquadMember->WriteToChunkStream(xStream);
    }
    xStream << m_uSquadFlags;
    uCount = 0;
    for (u32 u = 0; u < m_xTargets.GetSize(); ++u)
        uCount += m_xTargets[u] ? 1u : 0u;
    xStream << uCount;
    for (u32 u = 0; u < m_xTargets.GetSize(); ++u)
    {
        Talmor_SquadTarget* pxSquadTarget = m_xTargets[u];
        KELTO_ASSERT(pxSquadTarget, "Talmor_ServerEntity_Squad::WriteToChunkStream() - invalid SquadTarget from vector");
        if (pxSquadTarget)
            pxSquadTarget->WriteToChunkStream(xStream);
    }
    // The number of roles goes ahead of the limits, which lets ReadRoleLimits cope with a table of
    // another length.
    xStream << static_cast<s32>(NUM_ROLES);
    for (s32 iLimit : m_aiRoleLimits)
        xStream << iLimit;
    // The closer limit comes before the flanker limit, as in the reader. Both have the same type,
    // so swapping them on one side would go unnoticed.
    xStream << m_uAllegianceHash << m_fGrenadeTimer << m_bUseAlternateSettings << m_iAltCloserLimit << m_iAltFlankerLimit;
}
