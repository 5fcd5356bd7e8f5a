/*
 * Turns look counts reported by the client machines into trigger and untrigger decisions. Reports
 * are stored per machine by HandleMessage, summed by CountLookers and taken over by Update at each
 * poll, which then runs the look time down or restarts it. ShouldTrigger and ShouldUntrigger
 * compare the lookers and the remaining time with the settings and flip the triggered flag, so
 * each change is reported once. Activation sends the clients a create message with the test
 * settings, and deactivation sends them a destruct message.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_lookattrigger.h"

#include <algorithm>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
const u32 PROPERTY_POSITION = 0x02A6AF24;
// Shared by all look-at triggers, so they draw on one limit for this report.
Kelto_ReportLimiter s_xOtherActors;

// Writes the lowest byte first whatever the machine's own byte order. Value 0x11223344 in word 2
// fills bytes 8 to 11 with 44, 33, 22, 11.
void PutWord(u8* pucBody, u32 uWord, u32 uValue)
{
    for (u32 u = 0; u < 4; ++u)
        pucBody[uWord * 4 + u] = static_cast<u8>(uValue >> (8 * u));
}

void PutFloat(u8* pucBody, u32 uWord, f32 fValue)
{
    u32 uBits = 0;
    static_assert(sizeof(uBits) == sizeof(fValue), "a float is one word");
    // Copying the bytes keeps the exact bit pattern; a cast to u32 would convert the number and
    // lose its fraction.
    std::memcpy(&uBits, &fValue, sizeof(uBits));
    PutWord(pucBody, uWord, uBits);
}
} // namespace

Kelto_ServerEntity_LookAtTrigger::Kelto_ServerEntity_LookAtTrigger(u32 uGuid)
    : Kelto_ServerEntity_Trigger(KeltoEntityClass_LookAtTrigger, uGuid), m_fRemainingLookTime(0.0f),
      m_iCurrentLookers(0), m_fPollTimer(Kelto_Random::GetFloatInRange(0.0f, POLL_INTERVAL)), m_iReportedLookers(0)
{
}

Kelto_ServerEntity_LookAtTrigger::~Kelto_ServerEntity_LookAtTrigger() {}

Kelto_Entity_Server* Kelto_ServerEntity_LookAtTrigger::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_LookAtTrigger(uGuid);
}

// True for triggering types 1, 3, 4, 5 and 7, but not for 2 or 6: the player number type counts
// only when it stands alone, the players bit in any mix.
bool Kelto_ServerEntity_LookAtTrigger::TellsClients() const
{
    return m_xSettings.m_uTriggeringTypes == KELTO_LOOKATTRIGGER_TYPE_PLAYERNUMBER ||
           (m_xSettings.m_uTriggeringTypes & KELTO_LOOKATTRIGGER_TYPE_PLAYERS);
}

bool Kelto_ServerEntity_LookAtTrigger::TakesMessageFromClient(const Kelto_Message& rxMessage)
{
    return rxMessage.GetID() == KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE ||
           Kelto_ServerEntity_Trigger::TakesMessageFromClient(rxMessage);
}

bool Kelto_ServerEntity_LookAtTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    if (pxMessage && pxMessage->GetID() == KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE)
    {
        // Each machine's report says how many of its own players look: it stands for that
        // machine alone, within the players it holds, so one machine's count neither adds to nor
        // takes from another's. A short one is refused.
        if (pxMessage->GetDataSize() != 0 && Kelto_Network::CheckDataSize(pxMessage, COUNT_MESSAGE_SIZE))
        {
            u32 uNew = 0;
            // The count is the second word of the body; the first is not used here.
            pxMessage->ReadU32(4, uNew);
            const s32 iMachine = pxMessage->IsReceived() ? pxMessage->GetSourceMachine() : iOWN_MACHINE;
            // The new report replaces the machine's last one, so a repeated message does no harm.
            // A value too large for s32 turns negative, and CountLookers then takes it as zero.
            m_xMachineLookers[iMachine] = static_cast<s32>(uNew);
            // Only the reported number changes at once. The number that decides about triggering
            // follows at the next poll in Update.
            m_iReportedLookers = CountLookers();
        }
        return true;
    }
    return Kelto_ServerEntity_Trigger::HandleMessage(pxMessage);
}

s32 Kelto_ServerEntity_LookAtTrigger::CountLookers() const
{
    // A machine counts for the players it holds now: one that left counts for none.
    s64 iSum = 0;
    for (const auto& [iMachine, iLookers] : m_xMachineLookers)
    {
        const s64 iHeld = iMachine == iOWN_MACHINE ? static_cast<s64>(Kelto_Network::GetNumberOfPlayers())
                                                   : static_cast<s64>(Kelto_Network::GetNumPlayersOnMachine(iMachine));
        // If a machine holding 1 player reports 5, it adds 1. The limit is applied here rather
        // than on receipt because players can join or leave between reports.
        iSum += std::clamp<s64>(iLookers, 0, iHeld);
    }
    return static_cast<s32>(std::clamp<s64>(iSum, 0, static_cast<s64>(Kelto_Network::GetNumberOfPlayers())));
}

void Kelto_ServerEntity_LookAtTrigger::Update()
{
    // An inactive trigger neither polls nor counts, so its look time stands still.
    if (IsActive())
    {
        const f32 fFrame = Kelto_Timers::GetGameFrameTime();
        m_fPollTimer -= fFrame;
        if (m_fPollTimer < 0.0f)
        {
            // Adding the interval instead of setting it keeps the overshoot: -0.006 becomes 0.194,
            // so the average rate stays at five polls a second. After a very long frame the timer
            // can stay negative, and the next frame polls again.
            m_fPollTimer += POLL_INTERVAL;
            // Counting again at each poll picks up players who have left since the last report.
            m_iReportedLookers = CountLookers();
            m_iCurrentLookers = m_iReportedLookers;
            if ((m_xSettings.m_uTriggeringTypes & KELTO_LOOKATTRIGGER_TYPE_ALLOTHERACTORS) &&
                !(m_xSettings.m_uFlags & FLAG_USE_SCREEN_AREA))
                KELTO_LIMITED_ASSERTF(s_xOtherActors, "%s", "KELTO_LOOKATTRIGGER_TYPE_ALLOTHERACTORS is not supported");
        }
        // The time runs every frame from the last polled count and goes on below zero while enough
        // players look. With too few, it either starts over or, without the restart flag, keeps
        // what has been counted so far.
        if (m_iCurrentLookers >= m_xSettings.m_iRequiredLookers)
            m_fRemainingLookTime -= fFrame;
        else if (m_xSettings.m_uFlags & FLAG_RESTART_LOOK_TIME)
            m_fRemainingLookTime = m_xSettings.m_fLookTime;
    }
    // The base update runs last, when the lookers and the remaining time are current for this
    // frame.
    Kelto_ServerEntity_Trigger::Update();
}

// Not a plain query: a true result also sets the triggered flag, so further calls return false
// until ShouldUntrigger clears it.
bool Kelto_ServerEntity_LookAtTrigger::ShouldTrigger()
{
    if (m_xSettings.m_uFlags & FLAG_TRIGGERED)
        return false;
    if (m_iCurrentLookers < m_xSettings.m_iRequiredLookers || m_fRemainingLookTime > 0.0f)
        return false;
    m_xSettings.m_uFlags |= FLAG_TRIGGERED;
    return true;
}

// The opposite of ShouldTrigger: it releases once too few players look or time remains. Without
// the restart flag the spent time stays spent, so returning lookers can trigger again with no new
// wait.
bool Kelto_ServerEntity_LookAtTrigger::ShouldUntrigger()
{
    if (!(m_xSettings.m_uFlags & FLAG_TRIGGERED))
        return false;
    if (m_iCurrentLookers >= m_xSettings.m_iRequiredLookers && m_fRemainingLookTime <= 0.0f)
        return false;
    m_xSettings.m_uFlags &= ~u32(FLAG_TRIGGERED);
    return true;
}

void Kelto_ServerEntity_LookAtTrigger::OnUntrigger()
{
    Kelto_ServerEntity_Trigger::OnUntrigger();
    // The server entity stays active; only the clients go.
    if (m_xSettings.m_uFlags & FLAG_DEACTIVATE_ON_UNTRIGGER)
        OnDeactivate();
}

void Kelto_ServerEntity_LookAtTrigger::OnActivate()
{
    // The base class goes first because SendCreateMessage does nothing unless the trigger is
    // already active.
    Kelto_ServerEntity_Trigger::OnActivate();
    if (TellsClients())
        SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
}

void Kelto_ServerEntity_LookAtTrigger::OnDeactivate()
{
    Kelto_ServerEntity_Trigger::OnDeactivate();
    if (!TellsClients())
        return;
    // Needs no data: the sender's GUID, the same as in the create message, tells which entity is
    // meant.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 0, 0);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// Fills 14 words of four bytes, 56 in all. The layout is shared with the receiver, so the order
// and the word numbers must not change on one side only.
void Kelto_ServerEntity_LookAtTrigger::WriteCreateBody(u8* pucBody) const
{
    const Settings& x = m_xSettings;
    const bool bScreen = (x.m_uFlags & FLAG_USE_SCREEN_AREA) != 0;
    PutFloat(pucBody, 0, x.m_fMaxDistance);
    PutFloat(pucBody, 1, x.m_fMinDistance);
    // Words 2 and 3 have two meanings: screen deadzones if the screen area flag is set, angle
    // cosines otherwise. The receiver can tell them apart by bit 0 of word 13.
    PutFloat(pucBody, 2, bScreen ? x.m_fScreenEdgeDeadzone : x.m_fCosMaxAngle);
    PutFloat(pucBody, 3, bScreen ? x.m_fScreenCentreDeadzone : x.m_fCosMinAngle);
    PutFloat(pucBody, 4, x.m_fFacingCosine);
    PutWord(pucBody, 5, x.m_uTriggeringTypes);
    PutWord(pucBody, 6, static_cast<u32>(x.m_iPlayerNumber));
    PutFloat(pucBody, 7, x.m_xTargetPosition.x);
    PutFloat(pucBody, 8, x.m_xTargetPosition.y);
    PutFloat(pucBody, 9, x.m_xTargetPosition.z);
    PutFloat(pucBody, 10, x.m_xTargetFacing.x);
    PutFloat(pucBody, 11, x.m_xTargetFacing.y);
    PutFloat(pucBody, 12, x.m_xTargetFacing.z);
    // Bits 0, 1 and 3 keep their places, but bit 2, the restart flag on the server, carries the
    // inverted flag here. Server flags 45 (1 + 4 + 8 + 32) become 9, then 13.
    u32 uClientFlags = x.m_uFlags & (FLAG_USE_SCREEN_AREA | FLAG_LINE_OF_SIGHT | FLAG_ZOOM_SCALES_DISTANCE);
    if (x.m_uFlags & FLAG_INVERTED)
        uClientFlags |= 1u << 2;
    PutWord(pucBody, 13, uClientFlags);
}

void Kelto_ServerEntity_LookAtTrigger::SendCreateMessage(u32 uToGuid, bool bGuaranteed)
{
    if (!IsActive())
        return;
    // The buffer is not cleared, so WriteCreateBody must fill every word of it.
    u8 aucBody[CREATE_MESSAGE_SIZE];
    WriteCreateBody(aucBody);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, CREATE_MESSAGE_SIZE, GetClassification(), aucBody);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
}

bool Kelto_ServerEntity_LookAtTrigger::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                   const Kelto_Any_Type& xArgument)
{
    // For this trigger the position is the point to be looked at.
    if (uPropertyID == PROPERTY_POSITION)
    {
        rxOut = Kelto_Any_Type(m_xSettings.m_xTargetPosition);
        return true;
    }
    return Kelto_ServerEntity_Trigger::GetProperty(uPropertyID, rxOut, xArgument);
}

void Kelto_ServerEntity_LookAtTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::ReadFromChunkStream(xStream);
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERT(iVersion <= iKELTO_LOOKAT_TRIGGER_CHUNK_VERSION, "Invalid look-at trigger chunk");
    Settings& x = m_xSettings;
    // The fields have no tags, so this order must match WriteToChunkStream exactly.
    xStream >> x.m_fMaxDistance >> x.m_fMinDistance >> x.m_fCosMaxAngle >> x.m_fCosMinAngle >>
        x.m_fScreenEdgeDeadzone >> x.m_fScreenCentreDeadzone >> x.m_fLookTime >> x.m_fFacingCosine;
    xStream >> x.m_uTriggeringTypes >> x.m_iPlayerNumber >> x.m_iRequiredLookers;
    xStream >> x.m_xTargetPosition.x >> x.m_xTargetPosition.y >> x.m_xTargetPosition.z;
    xStream >> x.m_xTargetFacing.x >> x.m_xTargetFacing.y >> x.m_xTargetFacing.z;
    xStream >> x.m_uFlags;
    // The whole look time is to be counted down, also when it never restarts (flag bit 2 clear).
    m_fRemainingLookTime = x.m_fLookTime;
}

void Kelto_ServerEntity_LookAtTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const Settings& x = m_xSettings;
    // These checks only report doubtful settings; the chunk is written in any case.
    KELTO_ASSERT(m_xSettings.m_fMaxDistance >= m_xSettings.m_fMinDistance,
                 "Max distance less than min distance, correcting...");
    KELTO_ASSERT(m_xSettings.m_fCosMaxAngle <= m_xSettings.m_fCosMinAngle, "Max angle less than min angle, correcting...");
    KELTO_ASSERT((m_xSettings.m_fScreenEdgeDeadzone + m_xSettings.m_fScreenCentreDeadzone) < 1.0f,
                 "Screen deadzone totals at least 1, this leaves none of the screen live.");
    KELTO_ASSERT(m_xSettings.m_uTriggeringTypes, "Look-at trigger saved with nothing able to trigger it");
    KELTO_ASSERT(!(m_xSettings.m_uFlags & FLAG_USE_SCREEN_AREA) ||
                     (m_xSettings.m_uTriggeringTypes != KELTO_LOOKATTRIGGER_TYPE_ALLOTHERACTORS),
                 "Look-at trigger using camera-only tests only on non-players, this means it can never be triggered.");
    Kelto_ServerEntity_Trigger::WriteToChunkStream(xStream);
    xStream << iKELTO_LOOKAT_TRIGGER_CHUNK_VERSION;
    // The pairs go out in order; the entity keeps what it has at run time.
    xStream << std::max(x.m_fMaxDistance, x.m_fMinDistance) << std::min(x.m_fMaxDistance, x.m_fMinDistance);
    // A larger angle has a smaller cosine, so the smaller value goes first as the maximum angle:
    // 0.866 is about 30 degrees and 1.0 is 0 degrees.
    xStream << std::min(x.m_fCosMaxAngle, x.m_fCosMinAngle) << std::max(x.m_fCosMaxAngle, x.m_fCosMinAngle);
    xStream << x.m_fScreenEdgeDeadzone << x.m_fScreenCentreDeadzone << x.m_fLookTime << x.m_fFacingCosine;
    xStream << x.m_uTriggeringTypes << x.m_iPlayerNumber << x.m_iRequiredLookers;
    xStream << x.m_xTargetPosition.x << x.m_xTargetPosition.y << x.m_xTargetPosition.z;
    xStream << x.m_xTargetFacing.x << x.m_xTargetFacing.y << x.m_xTargetFacing.z;
    // The flags include the triggered state, so it is saved too. The remaining look time is not,
    // and starts in full after a load.
    xStream << x.m_uFlags;
}
