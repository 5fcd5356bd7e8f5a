/*
 * Runs an objective's state, counter and countdown on the server and passes the results to the
 * clients. HandleMessage turns messages into calls such as SetObjectiveState, IncrementCounter and
 * BeginTimer, and SetObjectiveState is where a change is accepted or refused, events fire and the
 * timer stops. The countdown is held here as remaining time but sent as an end time with its
 * scale, so clients need a new update only when something alters it, not every frame. The create
 * message, the update record and the saved chunk have separate layouts, and each writer must stay
 * in step with its reader.
 */
#include "kelto/independent/entity/objective/kelto_serverentity_objective.h"

#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objectivemarker.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Written in front of the marker list in both the create message and the chunk.
// ReadFromChunkStream refuses a list with another number, so changing it shuts out chunks already
// saved.
const u32 uCOLLECTION_VERSION = 1;

// Writes the lowest byte first whatever the machine's own byte order: 0x01020304 becomes 04 03 02
// 01.
void PutU32(u8* puc, u32 u)
{
    for (u32 i = 0; i < 4; ++i)
        puc[i] = static_cast<u8>(u >> (8 * i));
}

u32 GetU32(const u8* puc)
{
    // Each byte is widened to u32 before the shift. Left as a u8 it would promote to int, and a
    // top byte of 0x80 or more shifted by 24 would run into the sign bit.
    return static_cast<u32>(puc[0]) | (static_cast<u32>(puc[1]) << 8) | (static_cast<u32>(puc[2]) << 16) |
           (static_cast<u32>(puc[3]) << 24);
}

void PutF32(u8* puc, f32 f)
{
    u32 u = 0;
    // Copies the bit pattern, since reading a float through a u32 pointer would break the aliasing
    // rules. 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
    std::memcpy(&u, &f, sizeof(u));
    PutU32(puc, u);
}

f32 GetF32(const u8* puc)
{
    const u32 u = GetU32(puc);
    f32 f = 0.0f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}
} // namespace

// ---------------------------------------------------------------------------
// Client update record

void Kelto_Objective_ClientUpdate::Serialise(u8 (&aucData)[uSIZE]) const
{
    // Bytes 1 to 3 and 9 to 11 belong to no field. SendRecord passes an uninitialised buffer, so
    // without this they would carry stray stack contents.
    std::memset(aucData, 0, uSIZE);
    aucData[0] = m_ucObjectiveState;
    PutU32(aucData + 4, m_uCurrentValue);
    aucData[8] = m_bUpdatingTimer ? 1 : 0;
    PutF32(aucData + 12, m_fObjectiveEndTime);
    PutF32(aucData + 16, m_fAssociatedTimeScale);
    PutF32(aucData + 20, m_fObjectiveTime);
}

bool Kelto_Objective_ClientUpdate::Deserialise(const void* pData, u32 uSize)
{
    // Longer data is accepted and its tail ignored.
    if (!pData || uSize < uSIZE)
        return false;
    const u8* puc = static_cast<const u8*>(pData);
    m_ucObjectiveState = puc[0];
    m_uCurrentValue = GetU32(puc + 4);
    m_bUpdatingTimer = puc[8] != 0;
    m_fObjectiveEndTime = GetF32(puc + 12);
    m_fAssociatedTimeScale = GetF32(puc + 16);
    m_fObjectiveTime = GetF32(puc + 20);
    return true;
}

// ---------------------------------------------------------------------------
// Life

Kelto_HashedList<Kelto_ServerEntity_Objective>& Kelto_ServerEntity_Objective::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_Objective> s_xList(1);
    return s_xList;
}

// A new objective starts ready, not pending; a loaded chunk may then overwrite the state. Both
// time factors start at 1, which is normal speed.
Kelto_ServerEntity_Objective::Kelto_ServerEntity_Objective(u32 uGuid)
    : Kelto_Entity_Server(KeltoEntityClass_Objective, uGuid), m_eObjectiveState(KELTO_OBJECTIVE_READY), m_uTextHash(0),
      m_uTextPageHash(uKELTO_OBJECTIVE_TEXT_PAGE), m_uNumber(0), m_uCurrentValue(0), m_uTargetValue(0),
      m_fObjectiveTime(0.0f), m_fObjectiveEndTime(0.0f), m_fTimeRemaining(0.0f), m_fAssociatedTimeScale(1.0f),
      m_fTimerSpeed(1.0f), m_bTimerCountsUp(false), m_bCompleteOnTimerExpiry(false), m_bUpdatingTimer(false),
      m_bKeepOnHUD(false), m_bShowOnHUD(true)
{
    // Room for eight avoids early reallocation and is no limit; the vector grows beyond it.
    m_auMarkerGuids.reserve(8);
    // No per-frame work until a timer starts; the clients hear of the objective in a burst of updates.
    SetUpdatesDisabled(true);
    AddToPeriodicClientUpdateList(false);
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_Objective::~Kelto_ServerEntity_Objective() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Kelto_ServerEntity_Objective::Create(u32 uGuid) { return KELTO_NEW Kelto_ServerEntity_Objective(uGuid); }

// False means the message ID is not one this class describes. True means the layout is registered,
// whether by this call or an earlier one.
bool Kelto_ServerEntity_Objective::RegisterNetMsg(u16 usMessageID, u16 usClassification)
{
    if (usMessageID != KELTO_MSG_CLIENTUPDATE)
        return false;
    const Kelto_NetMsg* pxExisting = Kelto_NetMsg::FindNetMsgObject(usMessageID, usClassification);
    if (pxExisting && pxExisting->GetEntityClassification() == usClassification)
    {
        KELTO_ASSERT(false, "already exists");
        return true;
    }
    Kelto_NetMsg* pxNetMsg = KELTO_NEW Kelto_NetMsg();
    // The 6 must equal the number of RegisterField calls below, and their offsets 0, 4, 8, 12, 16
    // and 20 must match those Serialise writes to. Moving a field means changing Serialise,
    // Deserialise and this table together.
    pxNetMsg->BeginRegistration(usMessageID, usClassification, 6, Kelto_Objective_ClientUpdate::uSIZE);
    pxNetMsg->RegisterField("m_ucObjectiveState", Kelto_FieldType_uchar, 0, 8, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_uCurrentValue", Kelto_FieldType_uint, 4, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_bUpdatingTimer", Kelto_FieldType_char, 8, 8, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_fObjectiveEndTime", Kelto_FieldType_float, 12, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_fAssociatedTimeScale", Kelto_FieldType_float, 16, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_fObjectiveTime", Kelto_FieldType_float, 20, 32, 1, 1, 0.0f);
    pxNetMsg->EndRegistration();
    return true;
}

// ---------------------------------------------------------------------------
// Messages

bool Kelto_ServerEntity_Objective::HandleMessage(Kelto_Message* pxMessage)
{
    // Without a message there is no ID to switch on, so the base class decides.
    if (!pxMessage)
        return Kelto_Entity_Server::HandleMessage(pxMessage);
    f32 fValue = 0.0f;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_OBJECTIVE_READY:
        SetObjectiveState(KELTO_OBJECTIVE_READY);
        return true;
    case KELTO_MSG_OBJECTIVE_COMPLETE:
        SetObjectiveState(KELTO_OBJECTIVE_COMPLETE);
        return true;
    case KELTO_MSG_OBJECTIVE_FAIL:
        SetObjectiveState(KELTO_OBJECTIVE_FAILED);
        return true;
    case KELTO_MSG_OBJECTIVE_SKIP:
        SetObjectiveState(KELTO_OBJECTIVE_SKIPPED);
        return true;
    case KELTO_MSG_OBJECTIVE_INCREMENT:
        IncrementCounter();
        return true;
    case KELTO_MSG_OBJECTIVE_BEGIN_TIMER:
        BeginTimer();
        return true;
    case KELTO_MSG_OBJECTIVE_ADJUST_TIMER:
        // Data that is too short is treated as handled and changes nothing; the other timer
        // messages do the same.
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        pxMessage->ReadF32(0, fValue);
        // Applies to a running timer only, and the value may be negative: 30 seconds left and -10
        // gives 20. Reaching zero here does not end the objective; the next Update does that.
        if (m_bUpdatingTimer)
        {
            m_fTimeRemaining += fValue;
            SendTimerUpdate();
        }
        return true;
    // With no timer running the speed is simply kept, and BeginTimer takes it into account through
    // RecalculateEndTime.
    case KELTO_MSG_OBJECTIVE_SET_TIMER_SPEED:
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        // The next Update sees the changed scale and tells the clients.
        pxMessage->ReadF32(0, m_fTimerSpeed);
        return true;
    case KELTO_MSG_OBJECTIVE_ADJUST_TIMELIMIT:
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        pxMessage->ReadF32(0, fValue);
        // The limit changes even while the timer stands still. When it runs, the remaining time
        // moves by the same amount, so the elapsed time is unchanged: limit 60 with 45 left, plus
        // 30, gives 90 with 75 left, still 15 elapsed.
        m_fObjectiveTime += fValue;
        if (m_bUpdatingTimer)
        {
            m_fTimeRemaining += fValue;
            SendTimerUpdate();
        }
        return true;
    case KELTO_MSG_CLIENT_REQUESTCREATEMSG:
        // Answered with the state, which every client entity of the objective takes.
        SendClientUpdate();
        return true;
    default:
        return Kelto_Entity_Server::HandleMessage(pxMessage);
    }
}

bool Kelto_ServerEntity_Objective::SetObjectiveState(u32 uNewState)
{
    const u32 uOld = m_eObjectiveState;
    // Only an open objective can be completed, failed or skipped, so the first outcome is final.
    // Repeating the outcome it already has returns false without a report, while asking for a
    // different one is reported as well.
    const bool bOpen = uOld == KELTO_OBJECTIVE_READY || uOld == KELTO_OBJECTIVE_PENDING;
    switch (uNewState)
    {
    case KELTO_OBJECTIVE_READY:
        // Ready can be reached from pending alone. An objective that is already ready refuses it
        // too.
        if (uOld != KELTO_OBJECTIVE_PENDING)
        {
            KELTO_ASSERTF(false, "trying to ready objective %u when it's not pending", GetGuid());
            return false;
        }
        break;
    case KELTO_OBJECTIVE_COMPLETE:
        if (uOld == KELTO_OBJECTIVE_FAILED)
            KELTO_ASSERTF(false, "trying to complete objective %u when it's already failed", GetGuid());
        else if (uOld == KELTO_OBJECTIVE_SKIPPED)
            KELTO_ASSERTF(false, "trying to complete objective %u when it's already skipped", GetGuid());
        if (!bOpen)
            return false;
        // The event goes out before the new state is stored, so code that runs inside FireEvent
        // still sees the old state.
        FireEvent(EVENT_COMPLETE);
        break;
    case KELTO_OBJECTIVE_FAILED:
        if (uOld == KELTO_OBJECTIVE_COMPLETE)
            KELTO_ASSERTF(false, "trying to fail objective %u when it's already complete", GetGuid());
        else if (uOld == KELTO_OBJECTIVE_SKIPPED)
            KELTO_ASSERTF(false, "trying to fail objective %u when it's already skipped", GetGuid());
        if (!bOpen)
            return false;
        FireEvent(EVENT_FAILED);
        break;
    case KELTO_OBJECTIVE_SKIPPED:
        if (uOld == KELTO_OBJECTIVE_COMPLETE)
            KELTO_ASSERTF(false, "trying to skip objective %u when it's already complete", GetGuid());
        else if (uOld == KELTO_OBJECTIVE_FAILED)
            KELTO_ASSERTF(false, "trying to skip objective %u when it's already failed", GetGuid());
        if (!bOpen)
            return false;
        // Skipping fires no event, unlike completing and failing.
        break;
    // Pending lands here as well: an objective cannot be sent back to it.
    default:
        KELTO_ASSERT(false, "unhandled objective state");
        return false;
    }
    m_eObjectiveState = uNewState;
    // Ready is exempt because BeginTimer starts the timer first and then readies a pending
    // objective; without the exemption that step would stop the timer just started.
    if (m_bUpdatingTimer && uNewState != KELTO_OBJECTIVE_READY)
        m_bUpdatingTimer = false;
    if (!m_bUpdatingTimer)
        StopTimerUpdates();
    // An inactive objective changes silently. OnActivated requests the update that tells the
    // clients its state later.
    if (IsActive())
        RequestClientUpdate();
    return true;
}

// Goes together with a false m_bUpdatingTimer, because Update asserts when it runs without a
// running timer.
void Kelto_ServerEntity_Objective::StopTimerUpdates() { SetUpdatesDisabled(true); }

// Counts in every state but completes only from ready. With a target of 3, going from 2 to 3
// completes a ready objective; a pending one just shows 3, and needs another increment once it is
// ready. A target of 0 completes on the first increment.
void Kelto_ServerEntity_Objective::IncrementCounter()
{
    ++m_uCurrentValue;
    if (m_eObjectiveState == KELTO_OBJECTIVE_READY && m_uCurrentValue >= m_uTargetValue)
        SetObjectiveState(KELTO_OBJECTIVE_COMPLETE);
    else
        RequestClientUpdate();
}

// Starting a timer that already runs restarts it from the full limit.
void Kelto_ServerEntity_Objective::BeginTimer()
{
    if (m_eObjectiveState != KELTO_OBJECTIVE_READY && m_eObjectiveState != KELTO_OBJECTIVE_PENDING)
    {
        KELTO_ASSERTF(false, "Trying to begin the timer on objective %u when its not ready or pending", GetGuid());
        return;
    }
    m_fTimeRemaining = m_fObjectiveTime;
    // Needs the remaining time set just above, from which the end time is worked out.
    RecalculateEndTime();
    // The flag must be set before the objective is readied, since SetObjectiveState disables
    // updates whenever it finds no running timer.
    m_bUpdatingTimer = true;
    SetUpdatesDisabled(false);
    if (m_eObjectiveState == KELTO_OBJECTIVE_PENDING)
        SetObjectiveState(KELTO_OBJECTIVE_READY);
    else
        RequestClientUpdate();
}

void Kelto_ServerEntity_Objective::RecalculateEndTime()
{
    // Stored with the end time it was used for, so Update can tell when that end time has gone
    // stale. At synced time 100 with 30 seconds left, a scale of 0.5 gives an end time of 160 and
    // a scale of 2 gives 115.
    m_fAssociatedTimeScale = Kelto_Timers::GetGameTimeScale() * m_fTimerSpeed;
    // A frozen timer tells the clients its remaining time instead of an end time.
    if (m_fAssociatedTimeScale == 0.0f)
        m_fObjectiveEndTime = m_fTimeRemaining;
    else
        m_fObjectiveEndTime = Kelto_Timers::GetSyncedTime() + m_fTimeRemaining / m_fAssociatedTimeScale;
}

void Kelto_ServerEntity_Objective::FillClientUpdate(Kelto_Objective_ClientUpdate& rxRecord) const
{
    // The states run from 0 to 4, so the cast to one byte loses nothing.
    rxRecord.m_ucObjectiveState = static_cast<u8>(m_eObjectiveState);
    rxRecord.m_uCurrentValue = m_uCurrentValue;
    rxRecord.m_bUpdatingTimer = m_bUpdatingTimer;
    rxRecord.m_fObjectiveEndTime = m_fObjectiveEndTime;
    rxRecord.m_fAssociatedTimeScale = m_fAssociatedTimeScale;
    rxRecord.m_fObjectiveTime = m_fObjectiveTime;
}

namespace
{
// Shared by the ordinary and the timer update, which differ only in delivery and in whether the
// end time is worked out first. If no message can be allocated, nothing is sent and nothing is
// reported.
void SendRecord(Kelto_ServerEntity_Objective* pxObjective, bool bGuaranteed)
{
    Kelto_Objective_ClientUpdate xRecord;
    pxObjective->FillClientUpdate(xRecord);
    u8 aucData[Kelto_Objective_ClientUpdate::uSIZE];
    xRecord.Serialise(aucData);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, sizeof(aucData), pxObjective->GetClassification(), aucData);
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    pxObjective->SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}
} // namespace

// Sends the stored end time unchanged. That stays right while the scale holds, because remaining
// time and clock move together.
void Kelto_ServerEntity_Objective::SendClientUpdate() { SendRecord(this, false); }

void Kelto_ServerEntity_Objective::SendTimerUpdate()
{
    // Also stores the current scale, so Update does not send the same change again next frame. A
    // lost message would therefore not be repeated from there, which is why this one asks for
    // guaranteed delivery.
    RecalculateEndTime();
    SendRecord(this, true);
}

void Kelto_ServerEntity_Objective::Update()
{
    if (!m_bUpdatingTimer || m_eObjectiveState != KELTO_OBJECTIVE_READY)
    {
        KELTO_ASSERT(false, "Kelto_ServerEntity_Objective should only be updating when the objective is active and the "
                            "timer is running");
        Kelto_Entity_Server::Update();
        return;
    }
    const f32 fGameTimeScale = Kelto_Timers::GetGameTimeScale();
    // A paused game neither counts down nor expires. The scale comparison further down stays
    // outside this block because the pause itself must reach the clients.
    if (fGameTimeScale != 0.0f)
    {
        const f32 fPrevious = m_fTimeRemaining;
        m_fTimeRemaining -= Kelto_Timers::GetGameFrameTime() * m_fTimerSpeed;
        for (const Kelto_Objective_TimedMessage& rxTimed : m_axTimedMessages)
        {
            // Brings both kinds of time to a remaining time. With a limit of 60, a time of 15
            // means 45 left, or 15 left when the flag is set.
            const f32 fThreshold = (rxTimed.m_usFlags & Kelto_Objective_TimedMessage::FLAG_REMAINING_TIME)
                                       ? rxTimed.m_fTime
                                       : m_fObjectiveTime - rxTimed.m_fTime;
            // True only in the frame that crosses the threshold. For a threshold of 10, going from
            // 10.02 to 9.99 sends; the next frame starts at 9.99 and does not. If time is added
            // and the threshold is passed again, the message is sent again.
            if (m_fTimeRemaining <= fThreshold && fPrevious > fThreshold)
                rxTimed.m_xMessages.Send(GetGuid(), 0.0f);
        }
        // Comes after the timed messages, so one with a threshold of 0 is still sent before the
        // objective ends.
        if (m_fTimeRemaining <= 0.0f)
            SetObjectiveState(m_bCompleteOnTimerExpiry ? KELTO_OBJECTIVE_COMPLETE : KELTO_OBJECTIVE_FAILED);
        // An adjustment or a negative speed can lift the remaining time above the limit; it is
        // brought back here.
        if (m_fTimeRemaining > m_fObjectiveTime)
            m_fTimeRemaining = m_fObjectiveTime;
    }
    // A pause, a time-scale change or a speed message reaches the clients as a new end time.
    if (fGameTimeScale * m_fTimerSpeed != m_fAssociatedTimeScale)
        SendTimerUpdate();
    Kelto_Entity_Server::Update();
}

void Kelto_ServerEntity_Objective::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    if (!pxBlueprint)
        return;
    // The current value is passed as the default, so a parameter the blueprint lacks leaves the
    // member as it was.
    m_uTextHash = pxBlueprint->GetBlueprintValueHash(Kelto_GetHashID("Text"), m_uTextHash);
    m_uTextPageHash = pxBlueprint->GetBlueprintValueHash(uTEXT_PAGE_PARAMETER, m_uTextPageHash);
    // The default of -1 stands for a missing number. Negative values are not stored, while 0 is.
    const s32 iNumber = pxBlueprint->GetBlueprintValueInt(Kelto_GetHashID("Number"), -1);
    if (iNumber >= 0)
        m_uNumber = static_cast<u32>(iNumber);
    m_uTargetValue = static_cast<u32>(
        pxBlueprint->GetBlueprintValueInt(Kelto_GetHashID("TargetValue"), static_cast<s32>(m_uTargetValue)));
}

void Kelto_ServerEntity_Objective::PostLoadInitialise()
{
    Kelto_Entity_Server::PostLoadInitialise();
    // An objective the level places active is never activated, and a dedicated server has no
    // local player to be served the creation messages. Its own client side would ask on the
    // first client update, but an objective answers that request with an update, not a create
    // message: without this the server would hold no client objective for it. Only the server's
    // own machine is sent it: the players' machines get theirs as they join.
    if (IsActive() && Kelto_Network::IsNetworkInitialised() && Kelto_Network::IsServer() &&
        Kelto_Network::IsDedicatedServer() && Kelto_Network::IsClient())
        SendCreateMessage(Kelto_Network::GetInitialClientGuid(), false);
}

void Kelto_ServerEntity_Objective::OnActivated()
{
    // Makes up for changes made while inactive, for which SetObjectiveState requested no update.
    RequestClientUpdate();
    Kelto_Entity_Server::OnActivated();
}

u32 Kelto_ServerEntity_Objective::GetMarkerGuid(u32 uIndex) const
{
    return uIndex < m_auMarkerGuids.size() ? m_auMarkerGuids[uIndex] : KELTO_GUID_UNREGISTERED;
}

bool Kelto_ServerEntity_Objective::AnyMarkerHasVolumes() const
{
    for (u32 uGuid : m_auMarkerGuids)
    {
        // A guid with no marker behind it is passed over. The answer is worked out afresh on each
        // call, so the flag in a create message reflects the markers present when it is written.
        const Kelto_ServerEntity_ObjectiveMarker* pxMarker = Kelto_ServerEntity_ObjectiveMarker::FindByGUID(uGuid);
        if (pxMarker && pxMarker->HasVolumes())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Create message and chunk

void Kelto_ServerEntity_Objective::SendCreateMessage(u32 uToGuid, bool bGuaranteed)
{
    Kelto_Chunk_Memory_Stream& rxStream = GetScratchStream();
    // The scratch stream is reused, so writing must start at the front. The position afterwards is
    // the message size, which keeps older bytes beyond it out of the message.
    rxStream.SetPosition(0);
    WriteClientCreateData(rxStream);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, rxStream.GetPosition(),
                                                              GetClassification(), rxStream.GetBuffer());
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
}

void Kelto_ServerEntity_Objective::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    // The state takes one byte here but four in the chunk, so the two layouts cannot share a
    // reader. The running timer is left out: its flag and end time travel in the client update.
    xStream << static_cast<u8>(m_eObjectiveState) << m_uTextHash << m_uTextPageHash << m_uNumber << m_uCurrentValue
            << m_uTargetValue << m_fObjectiveTime << m_bTimerCountsUp;
    xStream << uCOLLECTION_VERSION << static_cast<u32>(m_auMarkerGuids.size());
    for (u32 uGuid : m_auMarkerGuids)
        xStream << uGuid;
    xStream << m_bKeepOnHUD << m_bShowOnHUD << AnyMarkerHasVolumes();
}

void Kelto_ServerEntity_Objective::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // A refused version leaves the objective with its constructor's values.
    if (!xReader.ReadVersion(CURRENT_CHUNK_VERSION, 0xFFFFFFFFu))
        return;
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    const u32 uVersion = xReader.GetVersion();
    // Each number is the chunk version that introduced the field. An older chunk keeps the
    // default: version 2 has no counter, so it stays 0. The calls follow the order in the stream,
    // not the order of versions. The state is set directly, so loading fires no events.
    xReader.ReadU32IfVersion(0, m_eObjectiveState);
    xReader.ReadU32IfVersion(0, m_uTextHash);
    xReader.ReadU32IfVersion(2, m_uTextPageHash);
    xReader.ReadU32IfVersion(0, m_uNumber);
    xReader.ReadU32IfVersion(3, m_uCurrentValue);
    xReader.ReadU32IfVersion(3, m_uTargetValue);
    xReader.ReadFloatIfVersion(4, m_fObjectiveTime);
    xReader.ReadBoolIfVersion(4, m_bTimerCountsUp);
    xReader.ReadBoolIfVersion(6, m_bCompleteOnTimerExpiry);
    if (uVersion >= 1)
    {
        u32 uCollectionVersion = 0;
        u32 uCount = 0;
        xStream >> uCollectionVersion;
        // The size of an unknown list cannot be told, so the fields after it cannot be found
        // either; they keep their defaults.
        if (uCollectionVersion != uCOLLECTION_VERSION)
        {
            KELTO_ASSERT(false, "Unexpected chunk-version found when reading collection");
            return;
        }
        xStream >> uCount;
        // Checked before the resize, so a corrupt count cannot ask for a huge allocation. Dividing
        // avoids overflow: 0x40000001 times 4 would wrap to 4 and pass. With 40 bytes left, at
        // most 10 markers fit.
        if (uCount > xStream.GetBytesLeft() / 4)
        {
            KELTO_ASSERTF(false, "Objective %u: %u markers do not fit in its chunk", GetGuid(), uCount);
            return;
        }
        m_auMarkerGuids.resize(uCount);
        for (u32& ruGuid : m_auMarkerGuids)
            xStream >> ruGuid;
    }
    xReader.ReadBoolIfVersion(5, m_bKeepOnHUD);
    xReader.ReadBoolIfVersion(5, m_bShowOnHUD);
    xReader.ReadFloatIfVersion(6, m_fTimerSpeed);
    if (uVersion < 7)
        return;
    u32 uCount = 0;
    xStream >> uCount;
    // The same check with 12 bytes per entry: four each for identifier and time, and four for
    // block index and flags together.
    if (uCount > xStream.GetBytesLeft() / Kelto_Objective_TimedMessage::uSTORED_SIZE)
    {
        KELTO_ASSERTF(false, "Objective %u: %u timed messages do not fit in its chunk", GetGuid(), uCount);
        return;
    }
    m_axTimedMessages.resize(uCount);
    for (Kelto_Objective_TimedMessage& rxTimed : m_axTimedMessages)
        xStream >> rxTimed.m_uIdentifier >> rxTimed.m_fTime >> rxTimed.m_xMessages.m_usIndex >> rxTimed.m_usFlags;
    // Takes up the closing false that WriteToChunkStream writes, leaving the stream at the end of
    // this objective's data. The value itself is not used.
    bool bEnd = false;
    xStream >> bEnd;
}

void Kelto_ServerEntity_Objective::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Writes the newest layout in full, with no version checks. A new field needs a higher
    // CURRENT_CHUNK_VERSION and a version-checked read at the same place in ReadFromChunkStream.
    xStream << CURRENT_CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    // Remaining time, end time and the running flag are not saved, so a loaded objective has no
    // running timer until BeginTimer is called.
    xStream << m_eObjectiveState << m_uTextHash << m_uTextPageHash << m_uNumber << m_uCurrentValue << m_uTargetValue
            << m_fObjectiveTime << m_bTimerCountsUp << m_bCompleteOnTimerExpiry;
    xStream << uCOLLECTION_VERSION << static_cast<u32>(m_auMarkerGuids.size());
    for (u32 uGuid : m_auMarkerGuids)
        xStream << uGuid;
    xStream << m_bKeepOnHUD << m_bShowOnHUD << m_fTimerSpeed << static_cast<u32>(m_axTimedMessages.size());
    for (const Kelto_Objective_TimedMessage& rxTimed : m_axTimedMessages)
        xStream << rxTimed.m_uIdentifier << rxTimed.m_fTime << rxTimed.m_xMessages.m_usIndex << rxTimed.m_usFlags;
    xStream << false;
}
