/*
 * Runs a timed hold as a small state machine fed by messages: idle, searching, then completed with
 * the searcher still on record. HandleMessage screens a request for budget, activity and sender
 * before it calls BeginSearch or CancelSearch, and holds a client's completion to the server's
 * timing before the interaction trigger gets it. OnTrigger then completes a running search, and
 * OnUntrigger returns a triggered one to idle. m_uSearchingEntity outlives m_bSearching, so a
 * recorded searcher does not mean that a search is running.
 */
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_searchtrigger.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
const u32 REGISTRY_LOG2_BINS = 3;
// Shared by all search triggers and by both kinds of refusal noted here, so a flood at one trigger
// also uses up the notes of the others.
Kelto_ReportLimiter s_xRefusedRequest;

// The frame's unclamped clock: the real time stops counting during a long frame.
f32 Now() { return static_cast<f32>(Kelto_Timers::GetMSecsSinceStart()) * 0.001f; }
} // namespace

Kelto_HashedList<Talmor_ServerEntity_SearchTrigger>& Talmor_ServerEntity_SearchTrigger::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_SearchTrigger> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_SearchTrigger* Talmor_ServerEntity_SearchTrigger::FindByGUID(u32 uGuid)
{
    return uGuid == KELTO_GUID_UNREGISTERED ? nullptr : GetList().FindEntity(uGuid);
}

Kelto_Entity_Server* Talmor_ServerEntity_SearchTrigger::Create(u32 uGuid)
{
    Talmor_ServerEntity_SearchTrigger* pxTrigger = KELTO_NEW Talmor_ServerEntity_SearchTrigger(uGuid);
    if (pxTrigger)
        pxTrigger->SetFlags(pxTrigger->GetFlags() | FLAG_CLIENT_SIDE);
    return pxTrigger;
}

Talmor_ServerEntity_SearchTrigger::Talmor_ServerEntity_SearchTrigger(u32 uGuid)
    : Talmor_ServerEntity_InteractionTrigger(TALMOR_ENTITYCLASS_SEARCH_TRIGGER, uGuid), m_fSearchDuration(0.0f),
      m_uSearchingEntity(KELTO_GUID_UNREGISTERED), m_bSearching(false), m_bGivesPart(false), m_bNeedsPart(false)
{
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_SearchTrigger::~Talmor_ServerEntity_SearchTrigger() { GetList().RemoveFromList(this); }

bool Talmor_ServerEntity_SearchTrigger::TakesMessageFromClient(const Kelto_Message& rxMessage)
{
    switch (rxMessage.GetID())
    {
    // The ID alone is judged here; who sent the request and whether it fits the current search is
    // left to HandleMessage.
    case TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH:
    case TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH: return true;
    default: return Talmor_ServerEntity_InteractionTrigger::TakesMessageFromClient(rxMessage);
    }
}

bool Talmor_ServerEntity_SearchTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || IsDestroyed())
        return Talmor_ServerEntity_InteractionTrigger::HandleMessage(pxMessage);
    const u16 usID = pxMessage->GetID();
    // A client's search start or cancel reaches level logic and every machine: within its budget.
    if ((usID == TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH || usID == TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH) &&
        !Talmor_ClientMessages::AllowRelay(*pxMessage))
        return true;
    switch (usID)
    {
    case TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH:
    {
        // The tests below stop at the first failure, and their order counts: ReadNamedGuid has to
        // fill uSearcher before the two checks that judge it, and a payload that is too short ends
        // there.
        u32 uSearcher = KELTO_GUID_UNREGISTERED;
        // The searcher feeds level logic: a machine may only name its own player's actor.
        if (IsActive() && ReadNamedGuid(*pxMessage, uSearcher) && AcceptsNamedActor(*pxMessage, uSearcher) &&
            IsOperatedFromSender(*pxMessage, uSearcher))
            BeginSearch(uSearcher);
        return true;
    }
    case TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH:
        // After a completed search m_uSearchingEntity still names the last searcher, so
        // m_bSearching has to be tested before the sender is compared with it.
        if (!IsActive() || !m_bSearching)
            return true;
        if (!IsFromSearcher(*pxMessage))
        {
            KELTO_LIMITED_NOTEF(s_xRefusedRequest, "Search trigger %u: machine %d cancelled the search of actor %u, "
                                "which is not its own; refused.", GetGuid(), (int)pxMessage->GetSourceMachine(),
                                m_uSearchingEntity);
            return true;
        }
        CancelSearch();
        return true;
    case KELTO_MSG_TRIGGER:
        // A client completes only its own search, once the server has seen it run its time.
        if (pxMessage->IsReceived() && IsActive() && m_bSearching && !IsTriggered())
        {
            const f32 fRan = Now() - m_fSearchBegan;
            // For a duration of 3 s, a completion after 2.8 s passes (2.8 + 0.25 = 3.05) and one
            // after 2.7 s is refused (2.95). The negated >= also refuses when a value is not a
            // number.
            const char* szWhy = !IsFromSearcher(*pxMessage)                             ? "a search not its own"
                                : !(fRan + fSEARCH_TIME_SLACK >= m_fSearchDuration) ? "a search not yet over"
                                                                                     : nullptr;
            if (szWhy)
            {
                KELTO_LIMITED_NOTEF(s_xRefusedRequest, "Search trigger %u: machine %d completed %s (%g s of %g); refused.",
                                    GetGuid(), (int)pxMessage->GetSourceMachine(), szWhy, (double)fRan,
                                    (double)m_fSearchDuration);
                return true;
            }
        }
        // Also reached by the server's own triggers and by requests with no search running; the
        // guard in OnTrigger deals with the latter.
        return Talmor_ServerEntity_InteractionTrigger::HandleMessage(pxMessage);
    default: return Talmor_ServerEntity_InteractionTrigger::HandleMessage(pxMessage);
    }
}

bool Talmor_ServerEntity_SearchTrigger::IsFromSearcher(const Kelto_Message& rxMessage) const
{
    return !rxMessage.IsReceived() || Talmor_ClientMessages::IsOwnPlayerOrActorGuid(rxMessage, m_uSearchingEntity);
}

void Talmor_ServerEntity_SearchTrigger::BeginSearch(u32 uSearcherGuid)
{
    if (m_bSearching)
        return;
    // The state is complete before the message and the event go out, so level logic that asks who
    // is searching gets the new searcher.
    m_bSearching = true;
    m_uSearchingEntity = uSearcherGuid;
    m_fSearchBegan = Now();
    SendToClientEntities(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, &uSearcherGuid);
    FireEvent(EVENT_SEARCH_BEGUN);
}

void Talmor_ServerEntity_SearchTrigger::CancelSearch()
{
    if (!m_bSearching)
        return;
    m_bSearching = false;
    SendToClientEntities(TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH);
    FireEvent(EVENT_SEARCH_CANCELLED);
    // Cleared last: GetTriggeringEntity still names the searcher while the cancel event fires.
    m_uSearchingEntity = KELTO_GUID_UNREGISTERED;
}

void Talmor_ServerEntity_SearchTrigger::OnTrigger()
{
    // Only a search in progress completes; a bare trigger request only records its sender.
    if (IsTriggered() || !m_bSearching)
        return;
    // m_uSearchingEntity is left alone here, so the trigger goes on naming who completed it until
    // it is untriggered.
    Talmor_ServerEntity_InteractionTrigger::OnTrigger();
    m_bSearching = false;
}

void Talmor_ServerEntity_SearchTrigger::OnUntrigger()
{
    if (!IsTriggered())
        return;
    // The base runs first, while the searcher can still be looked up; clearing the GUID earlier
    // would leave its untriggered event with no one to name.
    Talmor_ServerEntity_InteractionTrigger::OnUntrigger();
    m_bSearching = false;
    m_uSearchingEntity = KELTO_GUID_UNREGISTERED;
}

void Talmor_ServerEntity_SearchTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uTALMOR_SEARCH_TRIGGER_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "%s", "Unexpected version for Talmor search trigger");
        // After the assert, a version above 1 is read by the layout of version 1.
        uVersion = uTALMOR_SEARCH_TRIGGER_CHUNK_VERSION;
    }
    Talmor_ServerEntity_InteractionTrigger::ReadFromChunkStream(xStream);
    xStream >> m_fSearchDuration;
    // Version 0 data has neither flag, so both keep the constructor's false.
    if (uVersion >= 1)
        xStream >> m_bGivesPart >> m_bNeedsPart;
}

void Talmor_ServerEntity_SearchTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uTALMOR_SEARCH_TRIGGER_CHUNK_VERSION;
    Talmor_ServerEntity_InteractionTrigger::WriteToChunkStream(xStream);
    xStream << m_fSearchDuration << m_bGivesPart << m_bNeedsPart;
}

void Talmor_ServerEntity_SearchTrigger::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    Talmor_ServerEntity_InteractionTrigger::WriteClientCreateData(xStream);
    // No version of this class goes out with these fields, so the client half has to read them in
    // exactly this order, after the base's data.
    xStream << m_fSearchDuration << m_bGivesPart << m_bNeedsPart;
}
