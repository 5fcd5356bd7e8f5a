/*
 * Runs a dialogue event on the server: it picks lines, tells all client machines to play them and
 * moves on when a finish notice returns. OnTrigger starts a sequence through PlayNextLine, which
 * asks GetNextLineToPlay for an index and hands it to PlayLine. OnNotifyFinished then goes idle,
 * plays the next line at once or starts a wait that Update counts down. m_iState and m_iLastPlayed
 * tie these steps together and are saved with the lines. ReadFromChunkStream must load the lines
 * before it resolves the event, because validation and shuffling work on them.
 */
#include "kelto/independent/entity/sound/kelto_serverentity_dialoguecontroller.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/sound/kelto_dialogueentity_dialoguesystem.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Until the dialogue system exists every controller of a level misses its event.
Kelto_ReportLimiter s_xEventNotFound;
// A character-map pair: speaker hash and entity GUID.
const u32 MAPPING_BYTES = 8;
// Marks that no line has finished yet, both in memory and in the chunk, where other values are
// offsets from the synced clock.
const f32 NO_FINISH_TIME = -1.0f;
} // namespace

Kelto_HashedList<Kelto_ServerEntity_DialogueController>& Kelto_ServerEntity_DialogueController::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_DialogueController> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerEntity_DialogueController* Kelto_ServerEntity_DialogueController::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_ServerEntity_DialogueController::Kelto_ServerEntity_DialogueController(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Activatable(usClassification, uGuid), m_pxEvent(nullptr), m_bDeactivateLinesOncePlayed(false),
      m_bRandomDelay(false), m_fMinDelay(0.0f), m_fMaxDelay(0.0f), m_uEventHash(0),
      m_iLastPlayed(iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE), m_fDelayRemaining(0.0f), m_iState(STATE_IDLE),
      m_piShuffledOrder(nullptr), m_iNumShuffled(0), m_iShufflePosition(-1), m_bChanceRollPending(true),
      m_fLastFinishTime(NO_FINISH_TIME)
{
    // The list holds a bare pointer to this object, so the destructor has to take it out again.
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_DialogueController::~Kelto_ServerEntity_DialogueController()
{
    FreeShuffledOrder();
    GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerEntity_DialogueController::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_DialogueController(KeltoEntityClass_DialogueController, uGuid);
}

void Kelto_ServerEntity_DialogueController::FreeShuffledOrder()
{
    // Deleting null is harmless, so this may run before an order exists. It leaves
    // m_iShufflePosition alone; both ShuffleLines and ReadFromChunkStream reset that themselves.
    delete[] m_piShuffledOrder;
    m_piShuffledOrder = nullptr;
    m_iNumShuffled = 0;
}

u32 Kelto_ServerEntity_DialogueController::GetNumCharacterMappings() const
{
    // Without an event the count is 0 even if pairs were loaded, and WriteToChunkStream then
    // writes no pairs.
    return m_pxEvent ? static_cast<u32>(m_xCharacterMap.size()) : 0;
}

bool Kelto_ServerEntity_DialogueController::IsPlayable(s32 iLine) const
{
    // The range tests come first, so the invalid index or a stale one can be passed in without
    // touching the array.
    return iLine >= 0 && iLine < static_cast<s32>(m_xLines.size()) && m_xLines[iLine].IsPlayable();
}

// ---------------------------------------------------------------------------------------------
// Triggers and play order

void Kelto_ServerEntity_DialogueController::OnTrigger()
{
    // The gates below return before the base class sees the trigger, so a refused trigger has no
    // effect there either.
    if (!m_pxEvent)
        return;
    if (m_bChanceRollPending)
    {
        // The roll is at least 1, so a chance of 0 refuses every time, while 100 is never
        // exceeded. With 30, a roll of 31 returns and leaves the flag set, so the next trigger
        // rolls again; a roll of 30 passes and clears it.
        if (Kelto_Random::GetInt(1, 100) > static_cast<int>(m_pxEvent->m_ucChance))
            return;
    }
    m_bChanceRollPending = false;
    // With a repeat delay of 10 and a finish at 50, a trigger at 55 is refused because 10 > 5, and
    // one at 60 goes through because 10 > 10 is false.
    if (m_fLastFinishTime != NO_FINISH_TIME &&
        m_pxEvent->m_fRepeatDelay > Kelto_Timers::GetSyncedTime() - m_fLastFinishTime)
        return;
    Kelto_ServerEntity_Activatable::OnTrigger();
    // The base trigger has already run by now; a busy controller merely declines to start a second
    // sequence over the first.
    if (m_iState == STATE_WAITING || m_iState == STATE_PLAYING)
    {
        KELTO_ASSERTF(false, "Dialogue controller with guid %u is already playing, why are you triggering it?",
                      GetGuid());
        return;
    }
    PlayNextLine();
}

void Kelto_ServerEntity_DialogueController::PlayNextLine()
{
    // Having no next line is the normal end of a sequence, not an error. Going idle here is what
    // lets a later trigger past the busy check in OnTrigger.
    const s32 iLine = GetNextLineToPlay();
    if (iLine == iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE)
    {
        m_iState = STATE_IDLE;
        return;
    }
    KELTO_ASSERT(m_xLines[iLine].m_bActive && m_xLines[iLine].m_bIsValid, "GetNextLineToPlay returned an invalid line");
    PlayLine(iLine, false);
}

s32 Kelto_ServerEntity_DialogueController::GetNextLineToPlay()
{
    // The empty check also protects GetNextCyclic, which takes a remainder by the number of lines.
    if (m_xLines.empty() || !m_pxEvent)
        return iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE;
    switch (m_pxEvent->m_iPlayOrder)
    {
    case Kelto_DialogueEntity_Event::PLAY_ORDER_SEQUENTIAL:
        return GetNextSequential();
    case Kelto_DialogueEntity_Event::PLAY_ORDER_CYCLIC:
        return GetNextCyclic();
    case Kelto_DialogueEntity_Event::PLAY_ORDER_WEIGHTED_RANDOM:
        return GetNextWeighted();
    case Kelto_DialogueEntity_Event::PLAY_ORDER_SHUFFLED:
        return GetNextShuffled();
    default:
        KELTO_ASSERT(false, "Unexpected code path");
        return iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE;
    }
}

s32 Kelto_ServerEntity_DialogueController::GetNextSequential()
{
    const s32 iCount = static_cast<s32>(m_xLines.size());
    s32 iLastPlayable = iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE;
    for (s32 i = iCount - 1; i >= 0 && iLastPlayable < 0; --i)
        if (IsPlayable(i))
            iLastPlayable = i;
    if (iLastPlayable >= 0 && iLastPlayable == m_iLastPlayed)
    {
        // The sequence is over; the next trigger starts it again from the first line.
        m_iLastPlayed = iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE;
        return iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE;
    }
    // Starts just after the last played line, or at the first line when none is set, and skips
    // what cannot play.
    for (s32 i = m_iLastPlayed + 1; i < iCount; ++i)
    {
        if (!IsPlayable(i))
            continue;
        // The last entry goes on when it ends, so that the controller notices the end.
        if (i == iCount - 1)
            m_xLines[i].m_bContinue = true;
        return i;
    }
    // Reached when no playable line lies ahead, for example when the final line was switched off
    // as it played. The reset makes the next search start from the first line again.
    m_iLastPlayed = iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE;
    return iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE;
}

s32 Kelto_ServerEntity_DialogueController::GetNextCyclic() const
{
    const s32 iCount = static_cast<s32>(m_xLines.size());
    const s32 iStart = m_iLastPlayed == iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE ? 0 : (m_iLastPlayed + 1) % iCount;
    for (s32 k = 0; k < iCount; ++k)
    {
        const s32 i = (iStart + k) % iCount;
        if (IsPlayable(i))
            return i;
    }
    return iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE;
}

s32 Kelto_ServerEntity_DialogueController::GetNextWeighted() const
{
    s32 iSum = 0;
    for (const Kelto_DialogueController_Line& rxLine : m_xLines)
        if (rxLine.IsPlayable())
            iSum += rxLine.m_uWeight;
    // Covers both no playable line and playable lines that all weigh 0; it also keeps the upper
    // bound of the roll from becoming -1.
    if (iSum == 0)
        return iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE;
    // Each line owns a stretch of the range as long as its weight. Weights 2, 0 and 3 give a roll
    // of 0 to 4: 0 and 1 pick the first line, while 2 fails there, becomes 0, fails against weight
    // 0 and picks the third.
    s32 iRoll = Kelto_Random::GetInt(0, iSum - 1);
    for (s32 i = 0; i < static_cast<s32>(m_xLines.size()); ++i)
    {
        if (!m_xLines[i].IsPlayable())
            continue;
        if (iRoll < m_xLines[i].m_uWeight)
            return i;
        iRoll -= m_xLines[i].m_uWeight;
    }
    return iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE;
}

s32 Kelto_ServerEntity_DialogueController::GetNextShuffled()
{
    // The position rests on the entry handed out last, so it is advanced before reading; -1 makes
    // the first call read entry 0. With no order built the count is 0 and the loop breaks before
    // touching the null array.
    while (m_iShufflePosition < m_iNumShuffled)
    {
        ++m_iShufflePosition;
        if (m_iShufflePosition >= m_iNumShuffled)
            break;
        // A line switched off since the order was built is passed over.
        const s32 iLine = m_piShuffledOrder[m_iShufflePosition];
        if (IsPlayable(iLine))
            return iLine;
    }
    // The order stays used up: later calls return the invalid index until ShuffleLines builds a
    // new one.
    m_iShufflePosition = m_iNumShuffled;
    return iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE;
}

void Kelto_ServerEntity_DialogueController::ShuffleLines()
{
    // The array is sized for the lines playable now, so the old one must go first. Lines switched
    // on afterwards are not in the order until it is rebuilt.
    FreeShuffledOrder();
    s32 iCount = 0;
    for (const Kelto_DialogueController_Line& rxLine : m_xLines)
        if (rxLine.IsPlayable())
            ++iCount;
    if (iCount > 0)
    {
        // Each playable line once, in array order, then mixed.
        m_piShuffledOrder = KELTO_NEW s32[iCount];
        s32 iNext = 0;
        for (s32 i = 0; i < static_cast<s32>(m_xLines.size()); ++i)
            if (m_xLines[i].IsPlayable())
                m_piShuffledOrder[iNext++] = i;
        for (s32 k = 0; k < iCount; ++k)
        {
            // The array changes only by swaps, so every line index stays in it exactly once.
            const s32 j = Kelto_Random::GetInt(0, iCount - 1);
            if (j == k)
                continue;
            const s32 iSwap = m_piShuffledOrder[k];
            m_piShuffledOrder[k] = m_piShuffledOrder[j];
            m_piShuffledOrder[j] = iSwap;
        }
    }
    m_iNumShuffled = iCount;
    m_iShufflePosition = -1;
}

// bNotify is true for a line requested by hash and false for one the sequence chose. The flag
// decides the value sent to clients and whether a failure here sets the controller idle.
void Kelto_ServerEntity_DialogueController::PlayLine(s32 iLineIndex, bool bNotify)
{
    if (!((static_cast<int>(m_xLines.size()) > iLineIndex) && (iLineIndex >= 0)))
    {
        KELTO_ASSERT(false, "Invalid line index");
        return;
    }
    Kelto_DialogueController_Line& rxLine = m_xLines[iLineIndex];
    if (rxLine.IsPlayable())
    {
        Kelto_DialogueEntity_DialogueSystem* pxSystem = Kelto_DialogueEntity_DialogueSystem::GetInstance();
        const Kelto_DialogueEntity_Line* pxLine = pxSystem ? pxSystem->FindLine(rxLine.m_uLineHash) : nullptr;
        KELTO_ASSERTF(pxLine, "Failed to find line with hash %u", rxLine.m_uLineHash);
        // Without line data nothing is sent, so no finish notice would come back. Falling through
        // sets a sequence idle rather than leaving it waiting for one.
        if (pxLine)
        {
            // This value is sent when no pair matches the line's speaker. If a speaker is mapped
            // twice, the first pair wins.
            u32 uSpeakerGuid = SPEAKER_NONE;
            for (const CharacterMapping& rxMapping : m_xCharacterMap)
            {
                if (rxMapping.m_uSpeakerHash == pxLine->m_uSpeakerHash)
                {
                    uSpeakerGuid = rxMapping.m_uEntityGuid;
                    break;
                }
            }
            rxLine.m_xStartMessages.Send(GetGuid(), 0.0f);
            // Switching the line off now keeps it out of later picks. Its index still goes into
            // m_iLastPlayed, so its finished messages and continue flag work when the notice
            // arrives.
            if (m_bDeactivateLinesOncePlayed)
                rxLine.m_bActive = false;
            m_iLastPlayed = iLineIndex;
            m_iState = STATE_PLAYING;
            SendPlayLine(rxLine.m_uLineHash, uSpeakerGuid, bNotify ? static_cast<u32>(iLineIndex) + 1 : 0);
            return;
        }
    }
    // A line played on request leaves what the sequence was doing alone.
    if (!bNotify)
        m_iState = STATE_IDLE;
}

void Kelto_ServerEntity_DialogueController::SendPlayLine(u32 uLineHash, u32 uSpeakerGuid, u32 uNotifyValue)
{
    // The offsets are a fixed little-endian layout that the receiver must share: line hash at 0,
    // speaker at 4, priority at 8, mixer at 16 and notify value at 20. Zeroing the buffer first
    // gives the gap a defined content.
    u8 aucData[PLAYLINE_DATA_SIZE] = {};
    const u8 ucPriority = m_pxEvent ? m_pxEvent->m_ucPriority : DEFAULT_PRIORITY;
    const u32 uMixerHash = m_pxEvent ? m_pxEvent->m_uMixerHash : 0;
    Kelto_Endian_StoreLE32(aucData + 0, uLineHash);
    Kelto_Endian_StoreLE32(aucData + 4, uSpeakerGuid);
    aucData[8] = ucPriority;
    // Bytes 9 to 15 stay zero.
    Kelto_Endian_StoreLE32(aucData + 16, uMixerHash);
    Kelto_Endian_StoreLE32(aucData + 20, uNotifyValue);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DIALOGUE_PLAYLINE_CONTROLLER, PLAYLINE_DATA_SIZE,
                                                              GetClassification(), aucData);
    if (pxMessage)
        SendMessage(pxMessage, KELTO_GUID_ALL_CLIENTMACHINES);
}

void Kelto_ServerEntity_DialogueController::SendStopLine(u32 uLineHash)
{
    u8 aucData[STOPLINE_DATA_SIZE] = {};
    Kelto_Endian_StoreLE32(aucData, uLineHash);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DIALOGUE_STOPLINE_CONTROLLER, STOPLINE_DATA_SIZE,
                                                              GetClassification(), aucData);
    if (pxMessage)
        SendMessage(pxMessage, KELTO_GUID_ALL_CLIENTMACHINES);
}

void Kelto_ServerEntity_DialogueController::CheckLinesExhausted()
{
    // A single playable line is enough to hold the event back; an empty line array fires it.
    for (const Kelto_DialogueController_Line& rxLine : m_xLines)
        if (rxLine.IsPlayable())
            return;
    FireEvent(EVENT_NO_PLAYABLE_LINE);
}

void Kelto_ServerEntity_DialogueController::ValidateLines()
{
    Kelto_DialogueEntity_DialogueSystem* pxSystem = Kelto_DialogueEntity_DialogueSystem::GetInstance();
    for (Kelto_DialogueController_Line& rxLine : m_xLines)
    {
        // Validity is not stored in the chunk, so it is worked out again from nothing. A line is
        // valid when the event lists a hash for which the system finds a line with that same hash;
        // without an event or system all lines end up invalid.
        rxLine.m_bIsValid = false;
        if (!m_pxEvent || !pxSystem)
            continue;
        for (u32 uEventLineHash : m_pxEvent->m_auLineHashes)
        {
            const Kelto_DialogueEntity_Line* pxLine = pxSystem->FindLine(uEventLineHash);
            if (pxLine && pxLine->m_uHash == rxLine.m_uLineHash)
            {
                rxLine.m_bIsValid = true;
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Messages and frames

bool Kelto_ServerEntity_DialogueController::HandleMessage(Kelto_Message* pxMessage)
{
    // A destroyed controller swallows its messages, so none can start a line or reach the base
    // class.
    if (IsDestroyed())
        return true;
    if (!pxMessage)
        return Kelto_ServerEntity_Activatable::HandleMessage(pxMessage);
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_DIALOGUE_CONTROLLER_TOGGLE_LINE:
    {
        // The payload is a four-byte hash followed by one flag byte, so the size check must
        // precede the read of pucData[4]. Messages that are too short are consumed without effect.
        if (!Kelto_Network::CheckDataSize(pxMessage, 5))
            return true;
        u32 uHash = 0;
        pxMessage->ReadU32(0, uHash);
        const bool bActive = pucData[4] != 0;
        // A hash of 0 addresses all lines at once; any other value switches each line that carries
        // it.
        for (Kelto_DialogueController_Line& rxLine : m_xLines)
            if (uHash == 0 || rxLine.m_uLineHash == uHash)
                rxLine.m_bActive = bActive;
        return true;
    }
    case KELTO_MSG_DIALOGUE_CONTROLLER_INTERRUPT:
        if (!Kelto_Network::CheckDataSize(pxMessage, 1))
            return true;
        // The flag byte chooses whether the current line is cut off on the clients. With 0 it
        // plays out, but the sequence stops after it in either case.
        if (pucData[0] != 0 && m_iState == STATE_PLAYING)
        {
            KELTO_ASSERT(m_iLastPlayed != iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE, "Last played line not set");
            if (m_iLastPlayed >= 0 && m_iLastPlayed < static_cast<s32>(m_xLines.size()))
                SendStopLine(m_xLines[m_iLastPlayed].m_uLineHash);
        }
        // Also drops a next line that was being waited for.
        m_iState = STATE_IDLE;
        return true;
    case KELTO_MSG_DIALOGUE_CONTROLLER_TRIGGER_LINE:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        // A requested line needs an active controller but goes straight to PlayLine, past the
        // chance roll, the repeat delay and the busy check of OnTrigger. Only the first line with
        // the hash is played.
        if (!IsActive())
            return true;
        u32 uHash = 0;
        pxMessage->ReadU32(0, uHash);
        for (s32 i = 0; i < static_cast<s32>(m_xLines.size()); ++i)
        {
            if (m_xLines[i].m_uLineHash == uHash)
            {
                PlayLine(i, true);
                break;
            }
        }
        return true;
    }
    case KELTO_MSG_NOTIFYFINISHED:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uValue = 0;
        pxMessage->ReadU32(0, uValue);
        OnNotifyFinished(uValue);
        return true;
    }
    default:
        return Kelto_ServerEntity_Activatable::HandleMessage(pxMessage);
    }
}

void Kelto_ServerEntity_DialogueController::OnNotifyFinished(u32 uValue)
{
    const s32 iCount = static_cast<s32>(m_xLines.size());
    // A nonzero value is a line index plus one, so the subtraction cannot wrap. With three lines,
    // 3 means index 2, and 4 fails the bound since 3 < 3 is false.
    if (uValue != 0)
    {
        // The end of a line played on request.
        m_iState = STATE_IDLE;
        if (uValue - 1 < static_cast<u32>(iCount))
            m_xLines[uValue - 1].m_xFinishedMessages.Send(GetGuid(), 0.0f);
        else
            KELTO_ASSERT(false, "Invalid line index recieved from notify finished message");
        return;
    }
    const bool bHasLast = m_iLastPlayed >= 0 && m_iLastPlayed < iCount;
    KELTO_ASSERT(m_iLastPlayed != iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE, "Last played line not set");
    if (bHasLast)
        m_xLines[m_iLastPlayed].m_xFinishedMessages.Send(GetGuid(), 0.0f);
    CheckLinesExhausted();
    // Recorded after each sequence line, not just the last. Only OnTrigger compares against it, so
    // the repeat delay does not hold back lines within a running sequence.
    m_fLastFinishTime = Kelto_Timers::GetSyncedTime();
    // An interrupt may have set the controller idle while the line was still ending. Its finished
    // messages have been sent by now, but no further line follows.
    if (m_iState == STATE_IDLE)
        return;
    if (!bHasLast || !m_xLines[m_iLastPlayed].m_bContinue)
    {
        m_iState = STATE_IDLE;
        return;
    }
    const Kelto_DialogueController_Line& rxLast = m_xLines[m_iLastPlayed];
    // The line's own delay takes precedence; the random range applies only when that delay is
    // zero.
    if (rxLast.m_fDelayAfter != 0.0f)
        StartWaiting(rxLast.m_fDelayAfter);
    else if (m_bRandomDelay)
        StartWaiting(Kelto_Random::GetFloatInRange(m_fMinDelay, m_fMaxDelay));
    else
        PlayNextLine();
}

void Kelto_ServerEntity_DialogueController::StartWaiting(f32 fDelay)
{
    m_fDelayRemaining = fDelay;
    m_iState = STATE_WAITING;
    // Update switches updates off whenever the controller is not waiting, so without this call the
    // countdown would not run.
    SetUpdatesDisabled(false);
}

void Kelto_ServerEntity_DialogueController::Update()
{
    if (m_iState == STATE_WAITING)
    {
        m_fDelayRemaining -= Kelto_Timers::GetGameFrameTime();
        if (m_fDelayRemaining < 0.0f)
        {
            m_fDelayRemaining = 0.0f;
            PlayNextLine();
        }
    }
    // Tested after PlayNextLine, which may have changed the state to playing or idle. From then on
    // a message, not a frame, moves the controller on.
    if (m_iState != STATE_WAITING)
        SetUpdatesDisabled(true);
}

// ---------------------------------------------------------------------------------------------
// Chunks

bool Kelto_ServerEntity_DialogueController::ReadLine(Kelto_Chunk_Stream& xStream, Kelto_DialogueController_Line& rxLine)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERT(iVersion <= Kelto_DialogueController_Line::DIALOGUE_CTRL_LINE_CHUNK_VERSION,
                 "Unknown dialogue controller line chunk, you probably need new code");
    // The version decides the layout: below 3 the message blocks are read in their obsolete form,
    // and the delay is present only from 2 on. Skipping these tests would shift all later reads.
    const bool bObsoleteBlocks = iVersion < 3;
    xStream >> rxLine.m_uLineHash;
    rxLine.m_xStartMessages.ReadFromChunkStream(xStream, bObsoleteBlocks);
    rxLine.m_xFinishedMessages.ReadFromChunkStream(xStream, bObsoleteBlocks);
    xStream >> rxLine.m_uWeight >> rxLine.m_bActive >> rxLine.m_bContinue;
    if (iVersion >= 2)
        xStream >> rxLine.m_fDelayAfter;
    return true;
}

void Kelto_ServerEntity_DialogueController::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Clears what an earlier load left behind, so that old lines, pairs or an old event pointer do
    // not mix with the new data.
    FreeShuffledOrder();
    m_iShufflePosition = -1;
    m_xLines.clear();
    m_xCharacterMap.clear();
    m_pxEvent = nullptr;

    Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERT(iVersion <= iKELTO_DIALOGUE_CONTROLLER_CHUNK_VERSION,
                 "Unknown dialogue controller chunk, you probably need new code");
    xStream >> m_bDeactivateLinesOncePlayed >> m_bRandomDelay >> m_fMinDelay >> m_fMaxDelay >> m_uEventHash >>
        m_iLastPlayed >> m_fDelayRemaining >> m_iState;

    u32 uNumLines = 0;
    xStream >> uNumLines;
    bool bComplete = true;
    // The count comes from the stream, so it is checked before resize can allocate for it.
    // Dividing the bytes left avoids the overflow that multiplying the count could cause. For the
    // 8-byte pairs below, 20 bytes left allow at most 2.
    if (uNumLines > xStream.GetBytesLeft() / Kelto_DialogueController_Line::MIN_RECORD_BYTES)
    {
        KELTO_ASSERTF(false, "Dialogue controller %u: %u lines do not fit in its chunk", GetGuid(), uNumLines);
        bComplete = false;
    }
    else
    {
        m_xLines.resize(uNumLines);
        for (Kelto_DialogueController_Line& rxLine : m_xLines)
            ReadLine(xStream, rxLine);
        u32 uNumMappings = 0;
        xStream >> uNumMappings;
        if (uNumMappings > xStream.GetBytesLeft() / MAPPING_BYTES)
        {
            KELTO_ASSERTF(false, "Dialogue controller %u: %u character mappings do not fit in its chunk", GetGuid(),
                          uNumMappings);
            bComplete = false;
        }
        else
        {
            m_xCharacterMap.resize(uNumMappings);
            for (CharacterMapping& rxMapping : m_xCharacterMap)
                xStream >> rxMapping.m_uSpeakerHash >> rxMapping.m_uEntityGuid;
        }
    }
    // After a refused count the stream is not at the closing fields, so reading them would pick up
    // the wrong bytes; chunks of version 1 or lower do not have them.
    if (bComplete && iVersion > 1)
    {
        f32 fSinceLastFinish = NO_FINISH_TIME;
        xStream >> m_bChanceRollPending >> fSinceLastFinish;
        // The stored value is the finish time minus the clock at saving, so it is zero or
        // negative. A finish at 50 saved at 55 gives -5; loaded at 200 it becomes 195, and the
        // same 5 seconds have passed.
        m_fLastFinishTime =
            fSinceLastFinish == NO_FINISH_TIME ? NO_FINISH_TIME : Kelto_Timers::GetSyncedTime() + fSinceLastFinish;
    }

    // Both index the lines: a value the lines cannot back is put back to its rest value.
    if (m_iLastPlayed < iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE || m_iLastPlayed >= static_cast<s32>(m_xLines.size()))
    {
        KELTO_ASSERTF(false, "Dialogue controller %u: last line played %d is not one of its %u lines", GetGuid(),
                      static_cast<int>(m_iLastPlayed), static_cast<unsigned>(m_xLines.size()));
        m_iLastPlayed = iKELTO_DIALOGUE_CONTROLLER_INVALID_LINE;
    }
    if (m_iState < STATE_IDLE || m_iState > STATE_PLAYING)
    {
        KELTO_ASSERTF(false, "Dialogue controller %u: unknown state %d", GetGuid(), static_cast<int>(m_iState));
        m_iState = STATE_IDLE;
    }

    if (m_uEventHash != 0)
    {
        Kelto_DialogueEntity_DialogueSystem* pxSystem = Kelto_DialogueEntity_DialogueSystem::GetInstance();
        m_pxEvent = pxSystem ? pxSystem->FindEvent(m_uEventHash) : nullptr;
        if (!m_pxEvent)
            KELTO_LIMITED_ASSERTF(s_xEventNotFound, "Dialogue event not found - Hash 0x%08X", m_uEventHash);
    }
    if (m_pxEvent)
    {
        // Validation comes first because ShuffleLines takes in only playable lines. The shuffled
        // order itself is not saved, so a load begins a new one.
        ValidateLines();
        if (m_pxEvent->m_iPlayOrder == Kelto_DialogueEntity_Event::PLAY_ORDER_SHUFFLED)
            ShuffleLines();
    }
}

void Kelto_ServerEntity_DialogueController::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::WriteToChunkStream(xStream);
    // The order and types here must match ReadFromChunkStream field for field; a changed layout
    // needs a higher version and a matching test on the reading side.
    xStream << iKELTO_DIALOGUE_CONTROLLER_CHUNK_VERSION << m_bDeactivateLinesOncePlayed << m_bRandomDelay << m_fMinDelay
            << m_fMaxDelay << m_uEventHash << m_iLastPlayed << m_fDelayRemaining << m_iState
            << static_cast<u32>(m_xLines.size());
    for (const Kelto_DialogueController_Line& rxLine : m_xLines)
    {
        xStream << Kelto_DialogueController_Line::DIALOGUE_CTRL_LINE_CHUNK_VERSION << rxLine.m_uLineHash;
        rxLine.m_xStartMessages.WriteToChunkStream(xStream);
        rxLine.m_xFinishedMessages.WriteToChunkStream(xStream);
        xStream << rxLine.m_uWeight << rxLine.m_bActive << rxLine.m_bContinue << rxLine.m_fDelayAfter;
    }
    const u32 uNumMappings = GetNumCharacterMappings();
    xStream << uNumMappings;
    for (u32 u = 0; u < uNumMappings; ++u)
        xStream << m_xCharacterMap[u].m_uSpeakerHash << m_xCharacterMap[u].m_uEntityGuid;
    // The synced clock may differ at load time, so the finish time is stored relative to now
    // rather than as an absolute value.
    const f32 fSinceLastFinish =
        m_fLastFinishTime == NO_FINISH_TIME ? NO_FINISH_TIME : m_fLastFinishTime - Kelto_Timers::GetSyncedTime();
    xStream << m_bChanceRollPending << fSinceLastFinish;
}
