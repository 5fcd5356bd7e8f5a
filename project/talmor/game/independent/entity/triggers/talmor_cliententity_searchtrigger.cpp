/*
 * Turns a held control into a timed search and hands the finished search to the interaction
 * trigger's own firing path. UpdateSearch claims the trigger through BeginSearch, adds up frame
 * time and, when the duration is reached, sets the inherited request flag that ShouldTrigger
 * reports. Begin and cancel messages arrive through HandleMessage and change the same state, so a
 * search by another player is known here too. m_uSearchingEntity says whose search it is, and the
 * carried part and progress bar are reset on the strength of it.
 */
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_searchtrigger.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_searchtrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_trigger_localplayer.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
const u32 REGISTRY_LOG2_BINS = 3;
} // namespace

Kelto_HashedList<Talmor_ClientEntity_SearchTrigger>& Talmor_ClientEntity_SearchTrigger::GetList()
{
    static Kelto_HashedList<Talmor_ClientEntity_SearchTrigger> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ClientEntity_SearchTrigger* Talmor_ClientEntity_SearchTrigger::FindByGUID(u32 uGuid)
{
    return uGuid == KELTO_GUID_UNREGISTERED ? nullptr : GetList().FindEntity(uGuid);
}

Kelto_Entity_Client* Talmor_ClientEntity_SearchTrigger::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        KELTO_ASSERT(false, "can only create from create message");
        return nullptr;
    }
    Talmor_ClientEntity_SearchTrigger* pxTrigger = KELTO_NEW Talmor_ClientEntity_SearchTrigger(pxMessage->GetFromGuid());
    if (pxTrigger)
        pxTrigger->HandleMessage(pxMessage);
    return pxTrigger;
}

// Kelto_Entity can be initialised here because it is a virtual base. The most derived constructor
// does that, so for a search trigger this call takes effect and the one in the interaction
// trigger's constructor is skipped.
Talmor_ClientEntity_SearchTrigger::Talmor_ClientEntity_SearchTrigger(u32 uGuid)
    : Kelto_Entity(TALMOR_ENTITYCLASS_SEARCH_TRIGGER, uGuid),
      Talmor_ClientEntity_InteractionTrigger(TALMOR_ENTITYCLASS_SEARCH_TRIGGER, uGuid), m_fSearchDuration(0.0f),
      m_fSearchTime(0.0f), m_bSearching(false), m_bGivesPart(false), m_bNeedsPart(false),
      m_uSearchingEntity(KELTO_GUID_UNREGISTERED)
{
    GetList().AddToList(this, true);
}

Talmor_ClientEntity_SearchTrigger::~Talmor_ClientEntity_SearchTrigger() { GetList().RemoveFromList(this); }

bool Talmor_ClientEntity_SearchTrigger::ReadCreateData(Kelto_Chunk_Stream& xStream)
{
    if (!Talmor_ClientEntity_InteractionTrigger::ReadCreateData(xStream))
        return false;
    // These fields follow everything the interaction trigger reads, so they can be read only after
    // the base call has succeeded.
    xStream >> m_fSearchDuration >> m_bGivesPart >> m_bNeedsPart;
    return true;
}

bool Talmor_ClientEntity_SearchTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    // A null message or a trigger on its way out goes straight to the base class, so no search
    // starts or ends on an entity being destroyed.
    if (!pxMessage || IsMarkedForDestruction())
        return Talmor_ClientEntity_InteractionTrigger::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH:
    {
        u32 uSearcher = KELTO_GUID_UNREGISTERED;
        // False for bSend keeps a search announced by message from being announced back. A message
        // too short to name a searcher is consumed without effect.
        if (IsActive() && Talmor_ServerEntity_InteractionTrigger::ReadNamedGuid(*pxMessage, uSearcher))
            BeginSearch(uSearcher, false);
        return true;
    }
    case TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH:
        if (IsActive())
            CancelSearch();
        return true;
    default: return Talmor_ClientEntity_InteractionTrigger::HandleMessage(pxMessage);
    }
}

bool Talmor_ClientEntity_SearchTrigger::IsLocalSearcher() const
{
    // The actor is checked against the unregistered GUID first because m_uSearchingEntity holds
    // that same value when nobody searches; a player with no actor would otherwise match an idle
    // trigger.
    const Talmor_Trigger_LocalPlayer& rxPlayer = Talmor_Trigger_LocalPlayer::Get();
    return rxPlayer.GetPlayerGuid() != KELTO_GUID_UNREGISTERED && rxPlayer.GetActorGuid() != KELTO_GUID_UNREGISTERED &&
           rxPlayer.GetActorGuid() == m_uSearchingEntity;
}

bool Talmor_ClientEntity_SearchTrigger::UpdateSearch(bool bHeld)
{
    Talmor_Trigger_LocalPlayer& rxPlayer = Talmor_Trigger_LocalPlayer::Get();
    const u32 uActor = rxPlayer.GetActorGuid();
    // While somebody else searches, this trigger declines the frame, leaving the input handler
    // free to go on to another.
    if (m_bSearching && m_uSearchingEntity != uActor)
        return false;
    if (!IsConditionMet() && !(GetFlags() & FLAG_INVERTED))
        return false;
    if (IsTriggered())
        return false;
    if (!FacingHolds())
        return false;
    if (m_bNeedsPart && !rxPlayer.IsCarryingPart())
        return false;
    const bool bHaveActor = rxPlayer.GetPlayerGuid() != KELTO_GUID_UNREGISTERED && uActor != KELTO_GUID_UNREGISTERED;
    if (bHeld)
    {
        if (bHaveActor)
        {
            // An incapacitated actor cannot start a search; one already running is stopped further
            // down.
            if (!m_bSearching && !rxPlayer.IsActorIncapacitated())
            {
                // A prone actor is first brought to a crouch. In later frames the wait flag holds
                // the search back, and in the first frame that finds it dropped m_bWaitingForActor
                // is cleared and the search begins at once.
                if (rxPlayer.IsActorProne())
                {
                    rxPlayer.ChangeActorStanceToCrouching();
                    rxPlayer.SetActorInteractionWait(true);
                    m_bWaitingForActor = true;
                }
                else if (!rxPlayer.GetActorInteractionWait())
                    m_bWaitingForActor = false;
                if (!m_bWaitingForActor)
                    BeginSearch(uActor, true);
            }
            if (m_bSearching)
            {
                rxPlayer.ShowSearchProgressBar(true, m_bNeedsPart);
                // Progress is the share of time reached before this frame is added. With a
                // duration of 4 seconds, a time of 3.5 shows 0.875; a frame of 0.5 then brings it
                // to 4 and raises the request. A duration of zero shows a full bar instead of
                // dividing by zero.
                rxPlayer.SetSearchProgress(m_fSearchDuration > 0.0f ? m_fSearchTime / m_fSearchDuration : 1.0f);
                m_fSearchTime += Kelto_Timers::GetGameFrameTime();
                if (m_fSearchTime >= m_fSearchDuration)
                    m_bInteractionRequested = true;
                if (rxPlayer.IsActorIncapacitated())
                    CancelSearch();
            }
        }
    }
    else if (m_bSearching)
        CancelSearch();
    else if (bHaveActor && !rxPlayer.IsActorIncapacitated())
        ShowPrompt(Talmor_Trigger_LocalPlayer::uCONTROL_SEARCH);
    // The frame counts as taken even when the control is up and the trigger merely showed its
    // prompt or cancelled a search.
    return true;
}

void Talmor_ClientEntity_SearchTrigger::BeginSearch(u32 uSearcherGuid, bool bSend)
{
    Talmor_Trigger_LocalPlayer& rxPlayer = Talmor_Trigger_LocalPlayer::Get();
    // The local claim is made before the server has answered, which is why a different searcher
    // can still turn up in the branch below. A repeated begin for the same searcher changes
    // nothing.
    if (!m_bSearching)
    {
        m_bSearching = true;
        m_uSearchingEntity = uSearcherGuid;
        if (bSend)
        {
            const u32 uActor = rxPlayer.GetActorGuid();
            SendToServer(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, &uActor);
        }
    }
    else if (uSearcherGuid != m_uSearchingEntity)
    {
        // Another player's search reached the server first.
        rxPlayer.SetCarryingPart(false);
        rxPlayer.ShowSearchProgressBar(false, m_bNeedsPart);
        rxPlayer.SetSearchProgress(0.0f);
        // The search stays on but now belongs to the other player, so UpdateSearch turns the local
        // player away from here on.
        m_uSearchingEntity = uSearcherGuid;
    }
}

void Talmor_ClientEntity_SearchTrigger::CancelSearch()
{
    if (!m_bSearching)
        return;
    // Cleared before anything is sent, so a second cancel for the same search returns at the top.
    // The searcher's GUID is cleared last, because IsLocalSearcher still needs it.
    m_bSearching = false;
    if (IsLocalSearcher())
    {
        Talmor_Trigger_LocalPlayer& rxPlayer = Talmor_Trigger_LocalPlayer::Get();
        if (m_bGivesPart)
            rxPlayer.SetCarryingPart(false);
        rxPlayer.ShowSearchProgressBar(false, m_bNeedsPart);
        rxPlayer.SetSearchProgress(0.0f);
        SendToServer(TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH, nullptr);
    }
    m_fSearchTime = 0.0f;
    m_uSearchingEntity = KELTO_GUID_UNREGISTERED;
}

void Talmor_ClientEntity_SearchTrigger::OnTrigger()
{
    // ShouldTrigger can turn true as soon as a prone actor has finished getting up, before any
    // search has begun; the test of m_bSearching stops the trigger from firing then.
    if (IsTriggered() || !m_bSearching)
        return;
    // The base class reports the operator to the server and uses up the request.
    // m_uSearchingEntity is kept until the untrigger, so the test for the local searcher below
    // still works.
    Talmor_ClientEntity_InteractionTrigger::OnTrigger();
    m_bSearching = false;
    m_fSearchTime = 0.0f;
    if (IsLocalSearcher())
    {
        Talmor_Trigger_LocalPlayer& rxPlayer = Talmor_Trigger_LocalPlayer::Get();
        // A search that gives no part takes a carried one away.
        rxPlayer.SetCarryingPart(m_bGivesPart);
        rxPlayer.ShowSearchProgressBar(false, m_bNeedsPart);
        rxPlayer.SetSearchProgress(0.0f);
        // A delivery is counted for the searcher's own machine, in this game type, and when the
        // trigger takes a part.
        if (Talmor_Settings::GetGameType() == uGAMETYPE_BOMBING_RUN && m_bNeedsPart)
            rxPlayer.AddToStat(uSTAT_PARTS_DELIVERED, 1);
    }
}

void Talmor_ClientEntity_SearchTrigger::OnUntrigger()
{
    Talmor_ClientEntity_InteractionTrigger::OnUntrigger();
    // The search state is reset even where the base call returned early because the trigger had
    // not fired.
    m_bSearching = false;
    m_fSearchTime = 0.0f;
    m_uSearchingEntity = KELTO_GUID_UNREGISTERED;
}
