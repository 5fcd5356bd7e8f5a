/*
 * Builds a client objective from a create message, keeps it current from update messages, and
 * answers console queries about it. CreateFromCreateMessage sends its message through
 * HandleMessage and then OnCreated; until that point updates are stored but no state change is
 * reported. Two lists hold the objectives: one with every instance from constructor to destructor,
 * and a sorted one maintained by Activate, Deactivate and SetNumber. The hooks are shared by all
 * objectives, and RefreshUpdating decides from the state, the breadcrumb flag and the position
 * hook whether Update should run. Console queries address objectives by their place in the sorted
 * list, so an index can mean another objective after a renumbering.
 */
#include "kelto/independent/entity/objective/kelto_cliententity_objective.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objectivemarker.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objective.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
typedef Kelto_ClientEntity_Objective Objective;

// The one marker collection layout that ReadClientCreateData accepts, compared for equality rather
// than as a minimum.
const u32 uCOLLECTION_VERSION = 1;
const u32 uCONSOLE_ACCESS = 4;

// A single set for the whole process, not one per objective. Each use tests its pointer first, so
// a hook can be set or cleared at any time between calls.
struct Hooks
{
    Objective::StateChangedCallback pfnStateChanged = nullptr;
    Objective::TimerChangedCallback pfnTimerChanged = nullptr;
    Objective::GetPositionCallback pfnGetPosition = nullptr;
};
Hooks s_xHooks;

// Create messages and updates come from the network.
Kelto_ReportLimiter s_xUnreadCreateData;
// Shared by the version, size and count checks in ReadClientCreateData.
Kelto_ReportLimiter s_xBadMarkers;
Kelto_ReportLimiter s_xMarkerIndex;

// Orders by signed number, so the initial -1 sorts ahead of 0 and above. The first argument is the
// objective being inserted.
int CompareNumbers(Objective* pxNew, Objective* pxExisting)
{
    if (pxNew->GetNumber() < pxExisting->GetNumber())
        return -1;
    return pxNew->GetNumber() == pxExisting->GetNumber() ? 0 : 1;
}

// All state and value reports go through here. Creation and activation pass the same state and
// value as both new and old, so a hook must not take a call as proof that either changed.
void StateChanged(Objective* pxObjective, bool bCreated, u32 uNewState, u32 uOldState, u32 uNewValue, u32 uOldValue)
{
    if (s_xHooks.pfnStateChanged)
        s_xHooks.pfnStateChanged(pxObjective, bCreated, uNewState, uOldState, uNewValue, uOldValue);
}
} // namespace

// ---------------------------------------------------------------------------
// Class-wide

Kelto_HashedList<Kelto_ClientEntity_Objective>& Kelto_ClientEntity_Objective::GetList()
{
    // A function-local static is constructed on first use, so the list exists before the first
    // constructor adds itself.
    static Kelto_HashedList<Kelto_ClientEntity_Objective> s_xList(3);
    return s_xList;
}

Kelto_ClientEntity_Objective* Kelto_ClientEntity_Objective::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_List<Kelto_ClientEntity_Objective*>& Kelto_ClientEntity_Objective::GetActiveObjectives()
{
    static Kelto_List<Kelto_ClientEntity_Objective*> s_xActive;
    return s_xActive;
}

u32 Kelto_ClientEntity_Objective::GetNumActiveObjectives() { return GetActiveObjectives().GetCount(); }

Kelto_ClientEntity_Objective* Kelto_ClientEntity_Objective::GetActiveObjective(u32 uIndex)
{
    // Walks from the head, so the cost grows with the index. With two objectives listed, index 1
    // stops on the second, while index 2 steps past the tail and gives null.
    const Kelto_List_Node<Objective*>* pxNode = GetActiveObjectives().GetHead();
    for (u32 u = 0; pxNode && u < uIndex; ++u)
        pxNode = pxNode->m_pxNext;
    return pxNode ? pxNode->m_xItem : nullptr;
}

void Kelto_ClientEntity_Objective::SetStateChangedCallback(StateChangedCallback pfn) { s_xHooks.pfnStateChanged = pfn; }
void Kelto_ClientEntity_Objective::SetTimerChangedCallback(TimerChangedCallback pfn) { s_xHooks.pfnTimerChanged = pfn; }

void Kelto_ClientEntity_Objective::SetGetPositionCallback(GetPositionCallback pfn)
{
    s_xHooks.pfnGetPosition = pfn;
    // Objectives already created are reconsidered at once, in both directions: a new hook lets
    // waiting ones start updating, and a null hook takes them out. One still being created is
    // skipped, because PostCreateInitialise makes the same decision for it. RefreshUpdating
    // touches only the updatable list, not the one being walked.
    Kelto_HashedList_It<Objective> it(&GetList(), true);
    for (; !it.IsFinished(); it.Next())
        if (it.GetCurrent()->m_bCreated)
            it.GetCurrent()->RefreshUpdating();
}

// ---------------------------------------------------------------------------
// Life

Kelto_ClientEntity_Objective::Kelto_ClientEntity_Objective()
    : Kelto_Entity(KeltoEntityClass_Objective, KELTO_GUID_UNREGISTERED), Kelto_Entity_Renderable(KeltoEntityClass_Objective),
      m_uState(KELTO_OBJECTIVE_PENDING), m_uTextHash(0), m_uTextPageHash(uKELTO_OBJECTIVE_TEXT_PAGE), m_iNumber(-1),
      m_uCurrentValue(0), m_uTargetValue(0), m_uCurrentMarkerGuid(KELTO_GUID_UNREGISTERED), m_bCreated(false),
      m_bTimerCountsUp(false), m_bUpdatingTimer(false), m_bKeepOnHUD(false), m_bShowOnHUD(false),
      m_bFollowingBreadcrumbs(false), m_bListed(false), m_bReportedNoPosition(false), m_fObjectiveTime(0.0f),
      m_fObjectiveEndTime(0.0f), m_fAssociatedTimeScale(0.0f), m_fTimeRemaining(0.0f)
{
    // Slots the create message leaves empty name no marker.
    for (u32& ruGuid : m_auMarkerGuids)
        ruGuid = KELTO_GUID_UNREGISTERED;
    // Membership lasts until the destructor and does not depend on state or activity; the sorted
    // list is separate.
    GetList().AddToList(this, true);
}

Kelto_ClientEntity_Objective::~Kelto_ClientEntity_Objective()
{
    // SetNumber can list an objective too, so one that was numbered by its create message must
    // have been activated for this check to hold.
    KELTO_ASSERT(m_bListed == IsActive(), "objective's active status is not in sync with presence on list!");
    // Whatever the state says, the list must not keep a pointer to a dead objective.
    if (m_bListed)
        RemoveFromActiveList();
    GetList().RemoveFromList(this);
}

Kelto_Entity_Client* Kelto_ClientEntity_Objective::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
    {
        KELTO_ASSERT(pxMessage, "No message to create from!");
        return nullptr;
    }
    if (pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        KELTO_ASSERT(pxMessage->GetID() == KELTO_MSG_CLIENTCREATE, "can only create from create message");
        return nullptr;
    }
    // From here the caller receives the objective even if its create data was cut short; the
    // fields that were not read keep their constructor values.
    Objective* pxObjective = KELTO_NEW Objective();
    pxObjective->SetHidden(true);
    pxObjective->HandleMessage(pxMessage);
    // Must follow HandleMessage: it sets m_bCreated and reports the creation, and the hook should
    // find the state, text and number already read.
    pxObjective->OnCreated();
    return pxObjective;
}

// The order is established only at insertion. Changing m_iNumber while listed would leave the
// entry in the wrong place, which is why SetNumber takes it out first.
void Kelto_ClientEntity_Objective::InsertInActiveList()
{
    // Listed at most once, however often activation and renumbering meet.
    if (m_bListed)
        return;
    GetActiveObjectives().AddToListSorted(this, &CompareNumbers);
    m_bListed = true;
}

// Does not test m_bListed itself; SetNumber and the destructor do so before calling.
void Kelto_ClientEntity_Objective::RemoveFromActiveList()
{
    GetActiveObjectives().RemoveFromList(this);
    m_bListed = false;
}

void Kelto_ClientEntity_Objective::Activate()
{
    // The base class goes first and the hook last, so a hook that walks the active list already
    // finds this objective in it.
    Kelto_Entity_Renderable::Activate();
    InsertInActiveList();
    StateChanged(this, false, m_uState, m_uState, m_uCurrentValue, m_uCurrentValue);
}

void Kelto_ClientEntity_Objective::Deactivate()
{
    Kelto_Entity_Renderable::Deactivate();
    // A missing entry is reported by the list.
    RemoveFromActiveList();
}

void Kelto_ClientEntity_Objective::OnCreated()
{
    m_bCreated = true;
    StateChanged(this, true, m_uState, m_uState, m_uCurrentValue, m_uCurrentValue);
}

void Kelto_ClientEntity_Objective::PostCreateInitialise() { RefreshUpdating(); }

void Kelto_ClientEntity_Objective::RefreshUpdating()
{
    // Evaluated afresh on each call, so it can be called after any change to the state, the flag
    // or the hook.
    bool bWanted = IsReady() && m_bFollowingBreadcrumbs;
    if (bWanted && !s_xHooks.pfnGetPosition)
    {
        // Without a test position (the dedicated server) there is nothing to choose from.
        if (!m_bReportedNoPosition)
            KELTO_ASSERT(false, "Kelto_ClientEntity_Objective is updating its marker volumes but no callback has been "
                                "set for the test position.  A programmer will need to set this");
        // Update sets and tests the same flag, so each objective raises this report once,
        // whichever of the two meets the missing hook first.
        m_bReportedNoPosition = true;
        bWanted = false;
    }
    // Comparing the wish with the present membership makes repeated calls harmless: an objective
    // is never added twice or removed when absent.
    if (bWanted && !IsInUpdateList())
        AddToUpdatableList();
    else if (!bWanted && IsInUpdateList())
        RemoveFromUpdatableList();
}

// ---------------------------------------------------------------------------
// Messages

bool Kelto_ClientEntity_Objective::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return Kelto_Entity::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_CLIENTUPDATE:
    {
        // A record of the wrong size, or one that does not deserialise, is dropped whole before
        // any member changes.
        Kelto_Objective_ClientUpdate xRecord;
        if (!Kelto_Network::CheckDataSize(pxMessage, Kelto_Objective_ClientUpdate::uSIZE) ||
            !xRecord.Deserialise(pxMessage->GetConstData(), pxMessage->GetDataSize()))
            return true;
        // Taken before the setters run, since the hook needs both sides of the change.
        const u32 uOldState = m_uState;
        const u32 uOldValue = m_uCurrentValue;
        SetObjectiveState(xRecord.m_ucObjectiveState);
        SetCurrentValue(xRecord.m_uCurrentValue);
        // Has to come before SetObjectiveTime, which copies the time into m_fTimeRemaining only
        // while the timer runs. A timer started by this record thus ends up with this record's
        // time and not the previous one.
        SetUpdatingTimer(xRecord.m_bUpdatingTimer);
        SetEndTimeAndTimeScale(xRecord.m_fObjectiveEndTime, xRecord.m_fAssociatedTimeScale);
        SetObjectiveTime(xRecord.m_fObjectiveTime);
        // During creation OnCreated reports the state instead, and PostCreateInitialise settles
        // the updating.
        if (!m_bCreated)
            return true;
        if (m_uState != uOldState || m_uCurrentValue != uOldValue)
            StateChanged(this, false, m_uState, uOldState, m_uCurrentValue, uOldValue);
        // A new state can start or end readiness, and with it the need for Update.
        RefreshUpdating();
        return true;
    }
    case KELTO_MSG_CLIENTCREATE:
    {
        Kelto_Chunk_Memory_Stream xStream(pxMessage->GetDataSize(), pxMessage->GetConstData());
        ReadClientCreateData(xStream, pxMessage->GetTime());
        // Also fires when ReadClientCreateData gave up early on a bad marker collection, as the
        // rest of the message is then unread.
        if (xStream.GetPosition() != pxMessage->GetDataSize())
            KELTO_LIMITED_ASSERTF(s_xUnreadCreateData,
                                  "Failed to read all data in client creation chunk for entity %d, %d bytes unread, "
                                  "this is bad, call a coder",
                                  static_cast<int>(GetGuid()),
                                  static_cast<int>(pxMessage->GetDataSize()) - static_cast<int>(xStream.GetPosition()));
        return true;
    }
    default:
        return Kelto_Entity::HandleMessage(pxMessage);
    }
}

// The order and width of these reads are the message layout, so a change here needs the same
// change where the message is written.
void Kelto_ClientEntity_Objective::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32)
{
    u8 ucState = 0;
    u32 uTextHash = 0;
    u32 uPageHash = 0;
    u32 uNumber = 0;
    xStream >> ucState;
    SetObjectiveState(ucState);
    xStream >> uTextHash >> uPageHash;
    SetText(uTextHash, uPageHash);
    xStream >> uNumber;
    // The number travels unsigned and is turned back here: 4294967295 becomes -1. Any number other
    // than the initial -1 also puts the objective in the active list at this point, before
    // Activate.
    SetNumber(static_cast<s32>(uNumber));
    xStream >> m_uCurrentValue >> m_uTargetValue >> m_fObjectiveTime >> m_bTimerCountsUp;
    u32 uCollectionVersion = 0;
    u32 uCount = 0;
    xStream >> uCollectionVersion >> uCount;
    // Without a known layout the markers cannot be skipped, so the HUD and breadcrumb flags behind
    // them are not read either and keep their earlier values.
    if (uCollectionVersion != uCOLLECTION_VERSION)
    {
        KELTO_LIMITED_ASSERTF(s_xBadMarkers, "%s", "Unexpected chunk-version found when reading collection");
        return;
    }
    // Each marker takes 4 bytes. With 10 bytes left the limit is 2, so a count of 3 is refused.
    // Dividing the space avoids multiplying the count, where 1073741824 * 4 would wrap to 0 in 32
    // bits and pass. This check also bounds the loop below.
    if (uCount > xStream.GetBytesLeft() / 4)
    {
        KELTO_LIMITED_ASSERTF(s_xBadMarkers, "Objective %u: %u markers do not fit in its create message", GetGuid(),
                              uCount);
        return;
    }
    // Only a report: the loop still reads the surplus, and SetMarkerGuid refuses indices from 8
    // up.
    if (uCount > uKELTO_OBJECTIVE_NUM_MARKERS)
        KELTO_LIMITED_ASSERTF(s_xBadMarkers, "%s", "Too many markers in client create message");
    // The first unregistered GUID ends the stored markers. For A, unregistered, B only slot 0 is
    // filled, yet B is still read so that the stream stands at the flags afterwards.
    bool bStoring = true;
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uGuid = KELTO_GUID_UNREGISTERED;
        xStream >> uGuid;
        if (uGuid == KELTO_GUID_UNREGISTERED)
            bStoring = false;
        if (bStoring)
            SetMarkerGuid(u, uGuid);
    }
    // m_bFollowingBreadcrumbs is set without a call to RefreshUpdating; PostCreateInitialise makes
    // that call.
    xStream >> m_bKeepOnHUD >> m_bShowOnHUD >> m_bFollowingBreadcrumbs;
}

// ---------------------------------------------------------------------------
// State

void Kelto_ClientEntity_Objective::SetNumber(s32 iNumber)
{
    // An unchanged number returns early and leaves the list alone, which keeps the objective's
    // place among equal numbers.
    const s32 iOld = m_iNumber;
    m_iNumber = iNumber;
    if (iNumber == iOld)
        return;
    // Taken out and inserted again because sorting happens only on insertion. An objective that
    // was not listed becomes listed here.
    if (m_bListed)
        RemoveFromActiveList();
    InsertInActiveList();
}

void Kelto_ClientEntity_Objective::SetText(u32 uTextHash, u32 uPageHash)
{
    m_uTextHash = uTextHash;
    m_uTextPageHash = uPageHash;
}

const Kelto_UnicodeChar* Kelto_ClientEntity_Objective::GetText() const
{
    return Kelto_HashedLocalisedText::GetString(m_uTextPageHash, m_uTextHash);
}

u32 Kelto_ClientEntity_Objective::GetMarkerGuid(u32 uIndex) const
{
    // The limit is the fixed array size; an index past it yields the same value as an empty slot.
    if (uIndex >= uKELTO_OBJECTIVE_NUM_MARKERS)
    {
        KELTO_LIMITED_ASSERTF(s_xMarkerIndex, "%s", "marker index out of range");
        return KELTO_GUID_UNREGISTERED;
    }
    return m_auMarkerGuids[uIndex];
}

void Kelto_ClientEntity_Objective::SetMarkerGuid(u32 uIndex, u32 uGuid)
{
    if (uIndex >= uKELTO_OBJECTIVE_NUM_MARKERS)
    {
        KELTO_LIMITED_ASSERTF(s_xMarkerIndex, "%s", "marker index out of range");
        return;
    }
    m_auMarkerGuids[uIndex] = uGuid;
}

void Kelto_ClientEntity_Objective::SetUpdatingTimer(bool bUpdating)
{
    // Updates repeat the running flag, so only a real change restarts the remaining time and
    // reaches the hook.
    if (bUpdating == m_bUpdatingTimer)
        return;
    m_bUpdatingTimer = bUpdating;
    // A starting timer begins with the full objective time until GetTimerValue works out the real
    // remainder. Stopping leaves the last value in place.
    if (bUpdating)
        m_fTimeRemaining = m_fObjectiveTime;
    if (s_xHooks.pfnTimerChanged)
        s_xHooks.pfnTimerChanged(this, bUpdating);
}

// While the timer is stopped, m_fTimeRemaining keeps its last value.
void Kelto_ClientEntity_Objective::SetObjectiveTime(f32 fTime)
{
    m_fObjectiveTime = fTime;
    if (m_bUpdatingTimer)
        m_fTimeRemaining = fTime;
}

void Kelto_ClientEntity_Objective::SetEndTimeAndTimeScale(f32 fEndTime, f32 fTimeScale)
{
    // The pair belongs together: the scale decides whether the end time is read as a moment on the
    // synced clock or as a remaining time.
    m_fObjectiveEndTime = fEndTime;
    m_fAssociatedTimeScale = fTimeScale;
}

// Not const, because it refreshes m_fTimeRemaining; GetTimeRemaining returns whatever was last
// stored there. With end time 100, synced time 80 and scale 0.5, 10 remain. With scale 0 and end
// time 25, 25 remain whatever the clock says.
f32 Kelto_ClientEntity_Objective::GetTimerValue()
{
    // A frozen timer carries its remaining time in place of the end time.
    if (m_fAssociatedTimeScale == 0.0f)
        m_fTimeRemaining = m_fObjectiveEndTime;
    else
        m_fTimeRemaining = (m_fObjectiveEndTime - Kelto_Timers::GetSyncedTime()) * m_fAssociatedTimeScale;
    // With an objective time of 60 and 20 remaining, a timer counting down shows 20 and one
    // counting up shows 40.
    f32 fValue = m_bTimerCountsUp ? m_fObjectiveTime - m_fTimeRemaining : m_fTimeRemaining;
    // Once the end has passed the remainder is negative: at -5 of 60, counting up gives 65 and is
    // held at 60, while counting down is held at 0. The lower bound comes last, so the result is
    // never negative.
    if (fValue > m_fObjectiveTime)
        fValue = m_fObjectiveTime;
    if (fValue < 0.0f)
        fValue = 0.0f;
    return fValue;
}

void Kelto_ClientEntity_Objective::Update()
{
    if (!IsReady() || !m_bFollowingBreadcrumbs)
        KELTO_ASSERT(false, "Kelto_ClientEntity_Objective should only update if Ready and one or more of its markers "
                            "contains a volume");
    // Cleared on every run, so leaving all volumes also leaves no current marker.
    m_uCurrentMarkerGuid = KELTO_GUID_UNREGISTERED;
    if (s_xHooks.pfnGetPosition)
    {
        Kelto_Vector_3 xPoint(0.0f, 0.0f, 0.0f);
        s_xHooks.pfnGetPosition(xPoint);
        // The farthest marker whose volumes hold the point; ties keep the earlier slot.
        f32 fBestDistance = 0.0f;
        for (u32 uGuid : m_auMarkerGuids)
        {
            // Looked up by GUID on each run instead of holding a pointer; a null result is passed
            // over like an inactive marker.
            Kelto_ClientEntity_ObjectiveMarker* pxMarker = Kelto_ClientEntity_ObjectiveMarker::FindByGUID(uGuid);
            if (!pxMarker || !pxMarker->IsActive() || !pxMarker->HasVolumes() || !pxMarker->ContainsPoint(xPoint))
                continue;
            const f32 fDistance = (pxMarker->GetPosition() - xPoint).Magnitude();
            // Distances of 5, 12 and 12 in slot order pick the second marker, since an equal
            // distance does not replace the best so far.
            if (fDistance > fBestDistance)
            {
                fBestDistance = fDistance;
                m_uCurrentMarkerGuid = uGuid;
            }
        }
    }
    else if (!m_bReportedNoPosition)
    {
        KELTO_ASSERT(false, "Kelto_ClientEntity_Objective is updating its marker volumes but no callback has been set "
                            "for the test position.  A programmer will need to set this");
        m_bReportedNoPosition = true;
    }
    Kelto_Entity::Update();
}

void Kelto_ClientEntity_Objective::Render()
{
    KELTO_ASSERT(false, "Kelto_ClientEntity_Objective::Render must be overriden if added to render list");
}

// ---------------------------------------------------------------------------
// Console queries

namespace
{
// The objective at the index, or null (the query then prints nothing and fails).
bool Query(unsigned uIndex, bool bNoParameter, bool bHelp, const char* szHelp, Objective*& rpxObjective)
{
    // Help and a missing parameter return true with this still null, so callers must test both the
    // result and the pointer.
    rpxObjective = nullptr;
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", szHelp);
        return true;
    }
    if (bNoParameter)
        return true;
    rpxObjective = Objective::GetActiveObjective(uIndex);
    return rpxObjective != nullptr;
}

// Returns true so that the query macro can return the call directly.
bool PrintNumber(u32 uValue)
{
    Kelto_CommandConsole::Printf_Wide(u"%u", uValue);
    return true;
}

// VALUE is evaluated only after the null test and may use pxObjective, the local name the macro
// supplies. HELP is passed on to Query.
#define KELTO_OBJECTIVE_QUERY(NAME, HELP, VALUE)                                                                       \
    bool NAME(unsigned uIndex, bool bNoParameter, bool bHelp)                                                          \
    {                                                                                                                  \
        Objective* pxObjective = nullptr;                                                                              \
        if (!Query(uIndex, bNoParameter, bHelp, HELP, pxObjective))                                                    \
            return false;                                                                                              \
        return pxObjective ? PrintNumber(VALUE) : true;                                                                \
    }

// Printed as unsigned, so an objective still numbered -1 shows 4294967295.
KELTO_OBJECTIVE_QUERY(Cmd_GetNumber, "Prints the number of the active objective at the index",
                      static_cast<u32>(pxObjective->GetNumber()))
KELTO_OBJECTIVE_QUERY(Cmd_PrintCurrentValue, "Prints the counter of the active objective at the index",
                      pxObjective->GetCurrentValue())
KELTO_OBJECTIVE_QUERY(Cmd_PrintTargetValue, "Prints the counter target of the active objective at the index",
                      pxObjective->GetTargetValue())
KELTO_OBJECTIVE_QUERY(Cmd_IsPending, "Prints 1 when the active objective at the index is pending",
                      pxObjective->IsPending() ? 1u : 0u)
KELTO_OBJECTIVE_QUERY(Cmd_IsReady, "Prints 1 when the active objective at the index is ready",
                      pxObjective->IsReady() ? 1u : 0u)
KELTO_OBJECTIVE_QUERY(Cmd_IsComplete, "Prints 1 when the active objective at the index is complete",
                      pxObjective->IsComplete() ? 1u : 0u)
KELTO_OBJECTIVE_QUERY(Cmd_IsFailed, "Prints 1 when the active objective at the index has failed",
                      pxObjective->IsFailed() ? 1u : 0u)
KELTO_OBJECTIVE_QUERY(Cmd_IsSkipped, "Prints 1 when the active objective at the index was skipped",
                      pxObjective->IsSkipped() ? 1u : 0u)
#undef KELTO_OBJECTIVE_QUERY

bool Cmd_GetText(unsigned uIndex, bool bNoParameter, bool bHelp)
{
    Objective* pxObjective = nullptr;
    if (!Query(uIndex, bNoParameter, bHelp, "Prints the text of the active objective at the index", pxObjective))
        return false;
    // Null here means help was printed or no index was given, and both count as success.
    if (pxObjective)
        pxObjective->PrintText();
    return true;
}
} // namespace

void Kelto_ClientEntity_Objective::PrintText() const
{
    // A null text is replaced so that %s receives a valid pointer.
    const Kelto_UnicodeChar* wszText = GetText();
    if (!wszText)
        wszText = u"";
    // A target of 0 marks an objective without a counter. With value 2 and target 5 the text is
    // followed by "(2 / 5)".
    if (GetTargetValue() != 0)
        Kelto_CommandConsole::Printf_Wide(u"%s (%u / %u)", wszText, GetCurrentValue(), GetTargetValue());
    else
        Kelto_CommandConsole::Printf_Wide(u"%s", wszText);
}

void Kelto_ClientEntity_Objective::RegisterConsoleCommands()
{
    // A named local, so it stays alive until the function returns and spans all the registrations
    // below.
    Kelto_CommandConsole_AccessScope xScope(uCONSOLE_ACCESS);
    Kelto_CommandConsole::AddCmd_UInt(u"Objective.GetNumber", &Cmd_GetNumber);
    Kelto_CommandConsole::AddCmd_UInt(u"Objective.GetText", &Cmd_GetText);
    Kelto_CommandConsole::AddCmd_UInt(u"Objective.PrintCurrentValue", &Cmd_PrintCurrentValue);
    Kelto_CommandConsole::AddCmd_UInt(u"Objective.PrintTargetValue", &Cmd_PrintTargetValue);
    Kelto_CommandConsole::AddCmd_UInt(u"Objective.IsPending", &Cmd_IsPending);
    Kelto_CommandConsole::AddCmd_UInt(u"Objective.IsReady", &Cmd_IsReady);
    Kelto_CommandConsole::AddCmd_UInt(u"Objective.IsComplete", &Cmd_IsComplete);
    Kelto_CommandConsole::AddCmd_UInt(u"Objective.IsFailed", &Cmd_IsFailed);
    Kelto_CommandConsole::AddCmd_UInt(u"Objective.IsSkipped", &Cmd_IsSkipped);
}
