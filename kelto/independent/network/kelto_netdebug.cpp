// Traffic statistics: the counting, the periods and peaks, the frame history,
// the tracked messages and the "Network.Stats." console items.

#include <cmath>
#include <cstdio>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/kelto_netconnection.h"
#include "kelto/independent/network/kelto_netdebug_internal.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_reliablesocket.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/independent/network/kelto_netmsg_system.h"

namespace
{
// The one state object behind the functions here. RecordMessage adds to it between frames, Update
// closes periods and frame samples in it, and Kelto_NetDebug_GetState hands the same object to
// other code by reference.
Kelto_NetDebug_State g_xState;
Kelto_NetDebug_State& s = g_xState;

// Indexed by display mode, so an entry's position is its mode number. IsEntityMode and
// IsMessageMode repeat those positions as literals: moving or inserting a row means changing them
// too.
const Kelto_NetDebug_DisplayModeInfo g_axModes[KELTO_NETDEBUG_NUM_DISPLAY_MODES] = {
    {"Real time data graphing by message type and entity class", "", "", KELTO_NETDEBUG_SCALE_NONE},
    {"Mean data per frame, by message type", "Bytes / Frame", "", KELTO_NETDEBUG_SCALE_BYTES_PER_FRAME},
    {"Mean data per frame, by entity type", "Bytes / Frame", "", KELTO_NETDEBUG_SCALE_BYTES_PER_FRAME},
    {"Mean data per second, by message type", "Bytes / Second", "logfiles\\NetworkStats_DataByMessageType.csv",
     KELTO_NETDEBUG_SCALE_BYTES_PER_SECOND},
    {"Mean data per second, by entity type", "Bytes / Second", "logfiles\\NetworkStats_DataByEntityType.csv",
     KELTO_NETDEBUG_SCALE_BYTES_PER_SECOND},
    {"Mean message size and range per message, by message type", "Bytes / Message", "", KELTO_NETDEBUG_SCALE_NONE},
    {"Mean message size and range per message, by entity class", "Bytes / Message", "", KELTO_NETDEBUG_SCALE_NONE},
    {"Mean messages per frame, by message type", "Messages / Frame", "", KELTO_NETDEBUG_SCALE_MESSAGES_PER_FRAME},
    {"Mean messages per frame, by entity class", "Messages / Frame", "", KELTO_NETDEBUG_SCALE_MESSAGES_PER_FRAME},
    {"Mean messages per second, by message type", "Messages / Second",
     "logfiles\\NetworkStats_NumberByMessageType.csv", KELTO_NETDEBUG_SCALE_MESSAGES_PER_SECOND},
    {"Mean messages per second, by entity class", "Messages / Second",
     "logfiles\\NetworkStats_NumberByEntityType.csv", KELTO_NETDEBUG_SCALE_MESSAGES_PER_SECOND},
    {"Total and per machine bandwidth", "Kbits / Second", "logfiles\\NetworkStats_BandwidthPerMachine.csv",
     KELTO_NETDEBUG_SCALE_NONE},
    {"Latency per machine", "Msecs", "logfiles\\NetworkStats_LatencyPerMachine.csv", KELTO_NETDEBUG_SCALE_NONE},
    {"Packetloss per machine", "Percent", "logfiles\\NetworkStats_PacketlossPerMachine.csv",
     KELTO_NETDEBUG_SCALE_NONE},
    {"Outgoing buffer usage, by machine", "Percent", "logfiles\\NetworkStats_BufferUsagePerMachine.csv",
     KELTO_NETDEBUG_SCALE_NONE},
};

// Highest valid mode, not the number of modes. Range checks therefore use <= or > against it.
const u32 LAST_MODE = KELTO_NETDEBUG_NUM_DISPLAY_MODES - 1;

bool IsEntityMode(u32 uMode) { return uMode == 2 || uMode == 4 || uMode == 8 || uMode == 10; }
bool IsMessageMode(u32 uMode) { return uMode == 1 || uMode == 3 || uMode == 7 || uMode == 9; }

// The first entry whose key is not below iKey, keys compared unsigned.
u32 LowerBound(const Kelto_NetDebug_PacketStore& xStore, s32 iKey)
{
    // The search keeps the half-open range [uLow, uHigh). With keys 5, 9, -1 and a search for 9,
    // uMid is 1 and uHigh becomes 1, then uMid is 0 and uLow becomes 1, so the result is 1.
    u32 uLow = 0;
    u32 uHigh = xStore.GetSize();
    while (uLow < uHigh)
    {
        const u32 uMid = (uLow + uHigh) / 2;
        // The unsigned comparison puts negative keys after the positive ones: -1 compares as
        // 0xFFFFFFFF. Lookup and insertion both rely on this one order.
        if ((u32)xStore[uMid].iKey < (u32)iKey)
            uLow = uMid + 1;
        else
            uHigh = uMid;
    }
    // The result equals GetSize() when the keys are all lower, so callers must check the bound
    // before reading the entry, and then compare the key.
    return uLow;
}

// Adds one message to the slot of the period now being filled. The other slot holds the finished
// period and is left alone, so its figures stay steady until the next switch.
void CountInto(Kelto_NetDebug_PacketData& rxData, u32 uSize, bool bGuaranteed, bool bStream)
{
    Kelto_NetDebug_PacketCounter& rxCounter = rxData.axCounter[s.uCurrentPeriod];
    ++rxCounter.uCount;
    rxCounter.uTotalBytes += uSize;
    if (uSize < rxCounter.uMinSize)
        rxCounter.uMinSize = uSize;
    if (uSize > rxCounter.uMaxSize)
        rxCounter.uMaxSize = uSize;
    // The flags belong to the entry and not to a period: once one message has set them, they stay
    // set as long as the entry exists.
    rxData.bStream |= bStream;
    rxData.bGuaranteed |= bGuaranteed;
}

// Finds the entry for a key or creates it at its sorted place. Inserting at the lower bound is
// what keeps the binary search valid, so entries must not be appended.
void UpdateStore(Kelto_NetDebug_PacketStore& rxStore, Kelto_NetDebug_KeyList& rxKeys, s32 iKey, u32 uSize,
                 bool bGuaranteed, bool bStream)
{
    const u32 uIndex = LowerBound(rxStore, iKey);
    if (uIndex < rxStore.GetSize() && rxStore[uIndex].iKey == iKey)
    {
        CountInto(rxStore[uIndex].xData, uSize, bGuaranteed, bStream);
        return;
    }
    Kelto_NetDebug_StoreEntry xEntry;
    xEntry.iKey = iKey;
    // Counted before the insertion, so that the stored copy already holds the first message.
    CountInto(xEntry.xData, uSize, bGuaranteed, bStream);
    // When the insertion fails, the message goes uncounted and its key is not listed either.
    if (!rxStore.Insert(uIndex, xEntry))
        return;
    // The key list outlives the store's entries, because ResetPeriodStatistics clears the stores
    // alone. A key new to the store may therefore already be listed, and without this test it
    // would appear twice.
    u32 uFound = 0;
    if (!rxKeys.FindIndex(iKey, uFound))
        rxKeys.PushBack(iKey);
}

// Keeps the larger of the stored peak and the new value. With bDecay, a peak more than one second
// old loses a fifth of its value on each call until a new value passes it.
void UpdatePeak(Kelto_NetDebug_Peak& rxPeak, f32 fValue, f32 fNow, bool bDecay)
{
    f32 fStored = rxPeak.fValue;
    if (bDecay && fStored > 0.0f && fNow > rxPeak.fTime + 1.0f)
        fStored *= 0.8f;
    if (fValue > fStored)
    {
        rxPeak.fValue = fValue;
        rxPeak.fTime = fNow;
    }
    else
    {
        // fTime stays as it was, so decay goes on at the next call. A peak of 100 set at 10 s
        // meets 70 at 11.5 s and becomes 80. Meeting 70 again at 12 s it would be 64, so 70
        // becomes the new peak, timed 12 s.
        rxPeak.fValue = fStored;
    }
}

// Turns the finished period's counts into four rates, updates both sets of peaks with them and
// empties the slot now being filled. PeriodCheck must have switched slots first, since the
// finished one is found as the opposite of the current one.
void UpdateRecord(Kelto_NetDebug_PacketData& rxData, f32 fNow)
{
    const u32 uCompleted = s.uCurrentPeriod ^ 1u;
    const Kelto_NetDebug_PeriodInfo& rxPeriod = s.axPeriod[uCompleted];
    const Kelto_NetDebug_PacketCounter& rxCounter = rxData.axCounter[uCompleted];
    const f32 fFrames = (f32)(rxPeriod.uEndFrame - rxPeriod.uStartFrame);
    const f32 fSeconds = rxPeriod.fEndTime - rxPeriod.fStartTime;
    // A period of no frames or no time gives no rate rather than a division by zero.
    const f32 afValues[4] = {
        fFrames > 0.0f ? (f32)rxCounter.uTotalBytes / fFrames : 0.0f,
        fFrames > 0.0f ? (f32)rxCounter.uCount / fFrames : 0.0f,
        fSeconds > 0.0f ? (f32)rxCounter.uTotalBytes / fSeconds : 0.0f,
        fSeconds > 0.0f ? (f32)rxCounter.uCount / fSeconds : 0.0f,
    };
    for (u32 u = 0; u < 4; ++u)
        UpdatePeak(rxData.axRecentPeak[u], afValues[u], fNow, true);
    // The all-time peaks do not decay. They must be brought up to date before the inactivity test
    // below, which divides by them.
    for (u32 u = 0; u < 4; ++u)
        UpdatePeak(rxData.axPeak[u], afValues[u], fNow, false);
    if (s.bRemoveInactive)
    {
        for (u32 u = 0; u < 4; ++u)
        {
            // The zero test comes first and prevents a division by zero. With a threshold of 0.1,
            // a recent peak of 5 against an all-time peak of 100 gives 0.05, so the recent peak is
            // set to zero.
            const f32 fAllTime = rxData.axPeak[u].fValue;
            if (fAllTime == 0.0f || s.fInactivityThreshold > rxData.axRecentPeak[u].fValue / fAllTime)
                rxData.axRecentPeak[u].fValue = 0.0f;
        }
    }
    // After a switch this slot still holds counts from two periods ago. Without clearing it, new
    // messages would be added on top of them.
    rxData.axCounter[s.uCurrentPeriod] = Kelto_NetDebug_PacketCounter();
}

// Clearing the first slot is enough: CloseFrameSample empties each further slot as it moves on to
// it, and a count of zero marks the rest as not in use.
void ResetFrameHistory()
{
    s.uFramePosition = 0;
    s.uFrameCount = 0;
    s.axFrames[0] = Kelto_NetDebug_FrameData();
}

// Drops the counts and both period stamps but leaves the key lists as they are. StartCollection
// sets the start time and frame after this call, because the call replaces them.
void ResetPeriodStatistics()
{
    s.uCurrentPeriod = 0;
    s.xByMessageType.Clear();
    s.xByEntityType.Clear();
    s.axPeriod[0] = Kelto_NetDebug_PeriodInfo();
    s.axPeriod[1] = Kelto_NetDebug_PeriodInfo();
}

// Must not run while the stores hold memory. FreeStores has to come first, as Reset does it.
void AllocateStores()
{
    KELTO_ASSERT(s.xByMessageType.GetCapacity() == 0, "Message store already appears to be allocated!");
    KELTO_ASSERT(s.xByEntityType.GetCapacity() == 0, "Entity store already appears to be allocated!");
    s.xByEntityType.Reserve(KELTO_NETDEBUG_STORE_CAPACITY);
    s.xByMessageType.Reserve(KELTO_NETDEBUG_STORE_CAPACITY);
    s.xEntityKeys.Reserve(KELTO_NETDEBUG_STORE_CAPACITY);
    s.xMessageKeys.Reserve(KELTO_NETDEBUG_STORE_CAPACITY);
    s.bAllocatedStores = true;
}

void FreeStores()
{
    KELTO_ASSERT(s.bAllocatedStores, "No stores allocated");
    s.xByEntityType.Destroy();
    s.xByMessageType.Destroy();
    s.xEntityKeys.Destroy();
    s.xMessageKeys.Destroy();
    s.bAllocatedStores = false;
}

// Shared by display and logging. Whichever is switched on first allocates and starts a period; the
// second finds the stores in place and returns, leaving the running counts undisturbed. Switching
// off does not free the stores, which Shutdown and Reset do.
void StartCollection()
{
    if (s.bAllocatedStores)
        return;
    AllocateStores();
    ResetPeriodStatistics();
    s.axPeriod[s.uCurrentPeriod].fStartTime = Kelto_NetDebug_Now();
    s.axPeriod[s.uCurrentPeriod].uStartFrame = Kelto_Timers::GetFrameNumber();
}

// Brings the network's message logging in line with the two switches. RecordMessage drops messages
// whose direction is not being logged, so statistics need that logging on. Call this after
// bEnabled or bLogging has changed, because it reads both.
void UpdateLogOverride()
{
    // The per-machine figures are the transport's measurements, which it takes only while asked.
    Kelto_NetTransport_System::SetStatisticsGathering(s.bEnabled || s.bLogging);
    Kelto_NetDebug_LogOverride& rx = s.xOverride;
    // bOverridden ensures the settings are saved once. If logging is switched on while the display
    // is already on, saving again would store the override as if it were the original setting.
    if ((s.bEnabled || s.bLogging) && !rx.bOverridden)
    {
        rx.bLogSent = Kelto_Network::IsLoggingSentMessages();
        rx.bLogReceived = Kelto_Network::IsLoggingReceivedMessages();
        rx.eLevel = Kelto_Network::GetMsgLogLevel();
        // The flags are in the same order as in the restore below, sent and then received: the
        // override turns on logging of sent messages and turns off that of received ones.
        Kelto_Network::SetMsgLogLevel(MSG_LOG_LEVEL_EXPAND_NETMSG_CONTENTS, true, false);
        rx.bOverridden = true;
    }
    else if (!s.bEnabled && !s.bLogging && rx.bOverridden)
    {
        Kelto_Network::SetMsgLogLevel(rx.eLevel, rx.bLogSent, rx.bLogReceived);
        rx.bOverridden = false;
    }
}

// A tracked entry applies to the transport it was added for, and -1 stands for any ID or any
// classification. {10, -1} matches message 10 of any classification, {-1, 7} any message of
// classification 7, and {-1, -1} everything on that transport.
bool TrackedMatches(const Kelto_NetDebug_TrackedMessage& xTracked, s32 iMsgID, u32 uClassification)
{
    if (xTracked.eTransportType != s.eTransportType)
        return false;
    if (xTracked.iClassification == -1)
        return xTracked.iMsgID == -1 || xTracked.iMsgID == iMsgID;
    return (u32)xTracked.iClassification == uClassification && (xTracked.iMsgID == -1 || xTracked.iMsgID == iMsgID);
}

// Closes the current period once it has lasted fMonitorPeriod seconds. The order matters: stamp
// the end, switch slots, write the log rows, then let UpdateRecord compute peaks and empty the new
// slot.
void PeriodCheck()
{
    if (!s.bEnabled && !s.bLogging)
        return;
    const f32 fNow = Kelto_NetDebug_Now();
    if (fNow - s.axPeriod[s.uCurrentPeriod].fStartTime < s.fMonitorPeriod)
        return;
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    // While paused the slots do not switch, so the last finished period stays on view. The loops
    // below still run and empty the current slot, which means messages counted during the pause
    // are discarded.
    if (!s.bPaused)
    {
        s.axPeriod[s.uCurrentPeriod].fEndTime = fNow;
        s.axPeriod[s.uCurrentPeriod].uEndFrame = uFrame;
        // The two slots alternate between 0 and 1. From here on, uCurrentPeriod ^ 1 is the period
        // just finished.
        s.uCurrentPeriod ^= 1u;
        Kelto_NetDebug_PeriodInfo& rxNew = s.axPeriod[s.uCurrentPeriod];
        rxNew.fStartTime = fNow;
        // Zero end values mark a period still running. Its length cannot be worked out until the
        // stamps above are made for it.
        rxNew.fEndTime = 0.0f;
        rxNew.uStartFrame = uFrame;
        rxNew.uEndFrame = 0;
        // The rows are written before UpdateRecord runs, so at this point the peaks do not yet
        // include the period just finished.
        if (s.bLogging)
            Kelto_NetDebug::WriteLogRows();
    }
    for (u32 u = 0; u < s.xByMessageType.GetSize(); ++u)
        UpdateRecord(s.xByMessageType[u].xData, fNow);
    for (u32 u = 0; u < s.xByEntityType.GetSize(); ++u)
        UpdateRecord(s.xByEntityType[u].xData, fNow);
}

// Finishes the sample RecordMessage has been filling and moves on to the next slot. The condition
// is the same as the one RecordMessage uses before adding to a sample.
void CloseFrameSample()
{
    if (!s.bEnabled || s.uDisplayMode != 0)
        return;
    const f32 fNow = Kelto_NetDebug_Now();
    Kelto_NetDebug_FrameData& rxSample = s.axFrames[s.uFramePosition];
    rxSample.fFrameTime = fNow - s.fLastCloseTime;
    s.fLastCloseTime = fNow;
    s.uAccumulatedBytes += rxSample.uSizeAll;
    s.fAccumulatedSeconds += rxSample.fFrameTime;
    // The rate is worked out over at least one monitor period and stored in the sample that
    // completes it; the others get zero. With a period of 1 s and frames of 0.4 s and 100 bytes,
    // the third sample reaches 1.2 s and gets 300 / 1.2 = 250.
    if (s.fAccumulatedSeconds > s.fMonitorPeriod)
    {
        rxSample.fBytesPerSecond = (f32)s.uAccumulatedBytes / s.fAccumulatedSeconds;
        s.uAccumulatedBytes = 0;
        s.fAccumulatedSeconds = 0.0f;
    }
    else
    {
        rxSample.fBytesPerSecond = 0.0f;
    }
    ++s.uFramePosition;
    // A high-water mark: after the position returns to the start, the older samples ahead of it
    // still count until they are overwritten.
    if (s.uFrameCount < s.uFramePosition)
        s.uFrameCount = s.uFramePosition;
    // The wrap has to happen before the position is used as an index, since this value is one past
    // the last slot.
    if (s.uFramePosition == KELTO_NETDEBUG_FRAME_HISTORY)
        s.uFramePosition = 0;
    // The samples have filled the graph's width, so start again at the left. With a time scale of
    // 2 and a width of 600, this happens at position 300 and leaves a count of 299. A width of
    // zero makes it happen at every frame.
    if ((f32)s.uFramePosition * s.fTimeScale >= (f32)s.iGraphWidth)
    {
        // The position can be 0 here when the history has just wrapped and the width is zero.
        // Subtracting 1 from an unsigned 0 would give a huge count.
        s.uFrameCount = s.uFramePosition > 0 ? s.uFramePosition - 1 : 0;
        s.uFramePosition = 0;
    }
    // RecordMessage only adds to a sample, so the next slot must be empty before its first message
    // arrives.
    s.axFrames[s.uFramePosition] = Kelto_NetDebug_FrameData();
}
} // namespace

Kelto_NetDebug_State& Kelto_NetDebug_GetState() { return s; }

// Converted to floating point before the division, which keeps the fraction: 2500 ms gives 2.5 s.
f32 Kelto_NetDebug_Now() { return (f32)Kelto_Timers::GetMSecsSinceStartNow() / 1000.0f; }

// ---------------------------------------------------------------------------
// Sampling

void Kelto_NetDebug::RecordMessage(s32 iMsgID, u32 uClassification, u32 uSize, bool bGuaranteed, bool bStream,
                                   s32 eTransportType, s32 iDirection)
{
    // Direction 1 means received and any other value means sent. The flags tested are the ones
    // UpdateLogOverride changes, so normally the sent messages are the ones that pass while
    // statistics are on.
    if (iDirection == 1 ? !Kelto_Network::IsLoggingReceivedMessages() : !Kelto_Network::IsLoggingSentMessages())
        return;
    // Message IDs are named by a different system for each transport, so the stores hold one
    // transport's messages at a time.
    if (eTransportType != s.eTransportType)
        return;
    if (!s.bEnabled && !s.bLogging)
        return;
    // A container's entries are counted one by one instead.
    if (iMsgID == KELTO_MSG_PACKEDMESSAGES)
        return;
    // Shutdown frees the stores without clearing bEnabled, so a message can get this far with
    // nothing to count into.
    if (s.bAllocatedStores)
    {
        UpdateStore(s.xByMessageType, s.xMessageKeys, iMsgID, uSize, bGuaranteed, bStream);
        // A guaranteed message is counted twice in this store: one of 40 bytes adds 40 to its own
        // key and 40 to the collective key. A total over the store must leave the collective key
        // out.
        if (bGuaranteed)
            UpdateStore(s.xByMessageType, s.xMessageKeys, KELTO_NETDEBUG_KEY_ALL_GUARANTEED, uSize, bGuaranteed,
                        bStream);
        // A network update with classification 0 has no entity class of its own to go under, so it
        // gets a separate key instead of being counted as class 0.
        if (iMsgID == KELTO_MSG_NETMSGUPDATE && uClassification == 0)
            UpdateStore(s.xByEntityType, s.xEntityKeys, KELTO_NETDEBUG_KEY_PACKED_NETMSG, uSize, bGuaranteed, false);
        else
            UpdateStore(s.xByEntityType, s.xEntityKeys, (s32)uClassification, uSize, bGuaranteed, bStream);
    }
    // Frame samples are kept just for the real-time graph, mode 0. The counts above are made in
    // whatever mode is selected.
    if (!s.bEnabled || s.uDisplayMode != 0)
        return;
    Kelto_NetDebug_FrameData& rxData = s.axFrames[s.uFramePosition];
    ++rxData.uNumMessages;
    if (bGuaranteed)
        ++rxData.uNumGuaranteed;
    rxData.uSizeAll += uSize;
    // The first match takes the bytes and ends the search, so a message is credited to one tracked
    // entry at most. Order matters: {-1, -1} in first place leaves nothing for later entries on
    // its transport.
    for (u32 u = 0; u < s.uNumTracked; ++u)
    {
        if (TrackedMatches(s.pxTracked[u], iMsgID, uClassification))
        {
            rxData.uMessageByteCount[u] += uSize;
            return;
        }
    }
    KELTO_ASSERT(rxData.uSizeAll >= rxData.uMessageByteCount[0], "BUG");
}

// ---------------------------------------------------------------------------
// Lifecycle and frame

void Kelto_NetDebug::Update()
{
    // One call closes one frame sample, so it is meant to run once per frame.
    PeriodCheck();
    CloseFrameSample();
}

void Kelto_NetDebug::Shutdown()
{
    // Logging stops first, so that the log trailers are written while the stores still exist.
    SetLoggingEnabled(false);
    if (s.bAllocatedStores)
        FreeStores();
    delete[] s.pxTracked;
    // Null together with a count of zero is a valid empty list: AddTrackedMessage can grow it
    // again, and a second Shutdown deletes nothing.
    s.pxTracked = nullptr;
    s.uNumTracked = 0;
    // Nothing has been drawn since: the next render measures the graph again.
    s.iGraphWidth = 0;
}

// Empties the stores and key lists by freeing them and, while display or logging is on, allocating
// them afresh.
void Kelto_NetDebug::Reset()
{
    // The key lists are tested rather than the stores, because they still show that something was
    // recorded after a statistics reset. On TCP, logging carries on.
    if ((s.xMessageKeys.GetSize() != 0 || s.xEntityKeys.GetSize() != 0) &&
        s.eTransportType == KELTO_NETDEBUG_TRANSPORT_UDP)
        SetLoggingEnabled(false);
    if (s.bAllocatedStores)
    {
        FreeStores();
        // Read after logging may have been switched off above. With both switches off, the stores
        // stay freed until StartCollection needs them.
        if (s.bEnabled || s.bLogging)
            AllocateStores();
    }
}

// ---------------------------------------------------------------------------
// Control

void Kelto_NetDebug::SetEnabled(bool bEnabled)
{
    if (bEnabled == s.bEnabled)
        return;
    if (bEnabled)
    {
        StartCollection();
        Kelto_Rect xScreen;
        Platform_GetScreenRectHook(&xScreen);
        // The panel is stored as two corners, not as a position and a size, 32 pixels in from the
        // screen's edges. A 1920 by 1080 screen gives 32, 32, 1888, 1048.
        s.aiPanel[0] = 32;
        s.aiPanel[1] = 32;
        s.aiPanel[2] = (s32)xScreen.GetWidth() - 32;
        s.aiPanel[3] = (s32)xScreen.GetHeight() - 32;
    }
    // Set before the call below, which decides from the flags whether to apply or restore the
    // logging override.
    s.bEnabled = bEnabled;
    UpdateLogOverride();
}

bool Kelto_NetDebug::IsEnabled() { return s.bEnabled; }

void Kelto_NetDebug::SetLoggingEnabled(bool bEnabled)
{
    // Asking for the state already in force does nothing, so headers and trailers are written once
    // per change.
    if (bEnabled == s.bLogging)
        return;
    if (bEnabled)
    {
        // The stores exist before the headers are written, and bLogging turns true after that.
        // PeriodCheck therefore cannot write rows ahead of the headers.
        StartCollection();
        WriteLogHeaders();
    }
    else
    {
        WriteLogTrailers();
    }
    s.bLogging = bEnabled;
    UpdateLogOverride();
}

bool Kelto_NetDebug::IsLoggingEnabled() { return s.bLogging; }
// Affects PeriodCheck alone. RecordMessage keeps running, and so do the frame samples of the
// real-time graph.
void Kelto_NetDebug::SetPaused(bool bPaused) { s.bPaused = bPaused; }
bool Kelto_NetDebug::IsPaused() { return s.bPaused; }

void Kelto_NetDebug::SetDisplayMode(u32 uMode)
{
    // An invalid mode is ignored without a message, so the previous one stays. Command_DisplayMode
    // makes its own check in order to report it.
    if (uMode <= LAST_MODE)
        s.uDisplayMode = uMode;
}

// The remainder brings the last mode back to mode 0.
void Kelto_NetDebug::NextDisplayMode() { s.uDisplayMode = (s.uDisplayMode + 1) % KELTO_NETDEBUG_NUM_DISPLAY_MODES; }
u32 Kelto_NetDebug::GetDisplayMode() { return s.uDisplayMode; }

void Kelto_NetDebug::SetMonitorPeriod(f32 fSeconds)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(fSeconds > 0.0f))
        return;
    // Counts collected so far belong to a period of the old length, so collection starts over.
    ResetPeriodStatistics();
    s.fMonitorPeriod = fSeconds;
}

f32 Kelto_NetDebug::GetMonitorPeriod() { return s.fMonitorPeriod; }

// Sets the measuring interval of the selected transport itself, which is separate from
// fMonitorPeriod. The value is in seconds for both transports, though the stream sockets take
// milliseconds.
void Kelto_NetDebug::SetExternalMonitorPeriod(f32 fSeconds)
{
    if (s.eTransportType == KELTO_NETDEBUG_TRANSPORT_TCP)
    {
        // 0.25 s becomes 250. Zero, negative and NaN values become 0, which also avoids converting
        // a negative float to unsigned. The other transport ignores such values instead.
        const u32 uMsecs = fSeconds > 0.0f ? (u32)(fSeconds * 1000.0f) : 0;
        Kelto_ReliableSocket::SetStatsInterval(uMsecs);
    }
    else
    {
        if (!(fSeconds > 0.0f))
            return;
        Kelto_NetTransport_System::SetBandwidthMeasureInterval(fSeconds);
    }
}

f32 Kelto_NetDebug::GetExternalMonitorPeriod()
{
    if (s.eTransportType == KELTO_NETDEBUG_TRANSPORT_TCP)
        return (f32)Kelto_ReliableSocket::GetStatsInterval() / 1000.0f;
    return Kelto_NetTransport_System::GetBandwidthMeasureInterval();
}

// The statistics restart because counts from the two transports would otherwise mix under the same
// keys. This does not look at bLogging; the console command refuses the change while logging, and
// other callers need to do the same.
void Kelto_NetDebug::ToggleTransportType()
{
    s.eTransportType = s.eTransportType == KELTO_NETDEBUG_TRANSPORT_UDP ? KELTO_NETDEBUG_TRANSPORT_TCP
                                                                         : KELTO_NETDEBUG_TRANSPORT_UDP;
    ResetFrameHistory();
    ResetPeriodStatistics();
}

s32 Kelto_NetDebug::GetTransportType() { return s.eTransportType; }

// Returns false when the list is full. Duplicates are accepted, but a later copy receives no
// bytes, because RecordMessage stops at the first match.
bool Kelto_NetDebug::AddTrackedMessage(s32 iMsgID, s32 iClassification, u32 uColour, s32 eTransportType)
{
    if (s.uNumTracked >= KELTO_NETDEBUG_MAXTRACKEDMESSAGES)
        return false;
    // The array is replaced by one that is larger by one element. The order is kept, since an
    // entry's index is also its index in uMessageByteCount.
    Kelto_NetDebug_TrackedMessage* pxNew = new Kelto_NetDebug_TrackedMessage[s.uNumTracked + 1];
    for (u32 u = 0; u < s.uNumTracked; ++u)
        pxNew[u] = s.pxTracked[u];
    pxNew[s.uNumTracked] = {iMsgID, iClassification, uColour, eTransportType};
    delete[] s.pxTracked;
    s.pxTracked = pxNew;
    ++s.uNumTracked;
    return true;
}

u32 Kelto_NetDebug::GetNumTrackedMessages() { return s.uNumTracked; }
// The pointer is good until the next AddTrackedMessage or Shutdown, both of which delete the
// array. It is null when nothing is tracked.
const Kelto_NetDebug_TrackedMessage* Kelto_NetDebug::GetTrackedMessages() { return s.pxTracked; }

// ---------------------------------------------------------------------------
// Queries

const Kelto_NetDebug_DisplayModeInfo& Kelto_NetDebug::GetDisplayModeInfo(u32 uMode)
{
    // An invalid mode gets the entry of mode 0, so the reference is valid for any argument.
    return g_axModes[uMode <= LAST_MODE ? uMode : 0];
}

Kelto_NetDebug_PacketStore& Kelto_NetDebug::GetPacketStore(u32 uMode)
{
    if (IsEntityMode(uMode))
        return s.xByEntityType;
    // Modes on neither list trigger the assertion and, if execution goes on, get the message
    // store.
    KELTO_ASSERT(IsMessageMode(uMode), "No message store defined for this display mode, returning bymessage as default");
    return s.xByMessageType;
}

Kelto_NetDebug_KeyList& Kelto_NetDebug::GetKeyList(u32 uMode)
{
    if (IsEntityMode(uMode))
        return s.xEntityKeys;
    KELTO_ASSERT(IsMessageMode(uMode), "No fixed list defined for this display mode, returning bymessage as default");
    return s.xMessageKeys;
}

// Returns null for a key not yet counted. The pointer leads into the store itself, so use it
// before the next message is recorded or the store is cleared.
const Kelto_NetDebug_PacketData* Kelto_NetDebug::FindPacketData(u32 uMode, s32 iKey)
{
    const Kelto_NetDebug_PacketStore& rxStore = GetPacketStore(uMode);
    const u32 uIndex = LowerBound(rxStore, iKey);
    if (uIndex < rxStore.GetSize() && rxStore[uIndex].iKey == iKey)
        return &rxStore[uIndex].xData;
    return nullptr;
}

bool Kelto_NetDebug::AreStoresAllocated() { return s.bAllocatedStores; }

f32 Kelto_NetDebug::GetScaledValue(u32 uScaleType, const Kelto_NetDebug_PacketCounter& xCounter,
                                   const Kelto_NetDebug_PeriodInfo& xPeriod)
{
    // The period must be finished. A running one has uEndFrame 0, so with a start frame of 100 the
    // unsigned subtraction would give 4294967196.
    u32 uFrames = xPeriod.uEndFrame - xPeriod.uStartFrame;
    if (uFrames < 1)
        uFrames = 1;
    // Both lengths have a lower limit, one frame and one millisecond, to avoid dividing by zero. A
    // total of 3000 bytes over 60 frames and 2 s gives 50 bytes per frame or 1500 per second.
    f32 fSeconds = xPeriod.fEndTime - xPeriod.fStartTime;
    if (fSeconds < 0.001f)
        fSeconds = 0.001f;
    switch (uScaleType)
    {
    case KELTO_NETDEBUG_SCALE_BYTES_PER_FRAME:
        return (f32)xCounter.uTotalBytes / (f32)uFrames;
    case KELTO_NETDEBUG_SCALE_MESSAGES_PER_FRAME:
        return (f32)xCounter.uCount / (f32)uFrames;
    case KELTO_NETDEBUG_SCALE_BYTES_PER_SECOND:
        return (f32)xCounter.uTotalBytes / fSeconds;
    case KELTO_NETDEBUG_SCALE_MESSAGES_PER_SECOND:
        return (f32)xCounter.uCount / fSeconds;
    // KELTO_NETDEBUG_SCALE_NONE ends up here as well, so modes with that scale must not ask for a
    // scaled value.
    default:
        KELTO_ASSERTF(false, "Scale type %d not implemented", (int)uScaleType);
        return 0.0f;
    }
}

const char* Kelto_NetDebug::GetKeyDescription(s32 iKey, u32 uMode)
{
    // Shared by all calls that build a two-line text. Use or copy the result before calling again,
    // because the next such text overwrites it.
    static char s_acTwoLines[64];
    const char* szLod = Kelto_NetMsg_System::IsUsingLODUpdates() ? "NetMsg LOD On" : "NetMsg LOD Off";
    if (IsEntityMode(uMode))
    {
        if (iKey == KELTO_NETDEBUG_KEY_PACKED_NETMSG)
        {
            Kelto_PrintfToBfr(s_acTwoLines, "%s\n%s", sizeof(s_acTwoLines), true, "[Packed NetMsg Data]", szLod);
            return s_acTwoLines;
        }
        const char* szName = nullptr;
        // The range is checked before the cast, which would otherwise turn 0x10005 into class 5. A
        // key outside the range returns null, so callers must expect a missing name.
        if (iKey < 0 || iKey > 0xFFFF || !Kelto_Network::GetEntityClassificationDesc((u16)iKey, szName))
            return szName;
        return szName;
    }
    if (IsMessageMode(uMode))
    {
        if (iKey == KELTO_NETDEBUG_KEY_ALL_GUARANTEED)
            return "[All Guaranteed]";
        if (iKey == KELTO_MSG_NETMSGUPDATE)
        {
            Kelto_PrintfToBfr(s_acTwoLines, "%s\n%s", sizeof(s_acTwoLines), true, GetMessageName(iKey), szLod);
            return s_acTwoLines;
        }
        return GetMessageName(iKey);
    }
    KELTO_ASSERTF(false, "Unknown mode %d for description", (int)uMode);
    return nullptr;
}

const char* Kelto_NetDebug::GetMessageName(s32 iMsgID)
{
    // The selected transport decides who names the ID: the lobby system for TCP, the network layer
    // for UDP.
    if (s.eTransportType == KELTO_NETDEBUG_TRANSPORT_TCP)
        return Kelto_Lobby_System::GetMessageName(iMsgID);
    return Kelto_Network::GetMsgIDName((u16)iMsgID);
}

// The slot being filled. For finished figures, use the other slot.
u32 Kelto_NetDebug::GetCurrentPeriodIndex() { return s.uCurrentPeriod; }
// The mask keeps any index valid, so the current index plus one also reaches the finished period.
const Kelto_NetDebug_PeriodInfo& Kelto_NetDebug::GetPeriodInfo(u32 uIndex) { return s.axPeriod[uIndex & 1u]; }
// This is the sample still being filled; its frame time is set when CloseFrameSample closes it.
u32 Kelto_NetDebug::GetFrameHistoryPosition() { return s.uFramePosition; }
u32 Kelto_NetDebug::GetFrameHistoryCount() { return s.uFrameCount; }
const Kelto_NetDebug_FrameData& Kelto_NetDebug::GetFrameSample(u32 uIndex)
{
    return s.axFrames[uIndex < KELTO_NETDEBUG_FRAME_HISTORY ? uIndex : 0];
}
s32 Kelto_NetDebug::GetGraphWidth() { return s.iGraphWidth; }

// A reader replaces both built-in sources in ReadMachineTableOf, whichever transport is asked for.
// Passing null brings them back.
void Kelto_NetDebug::SetMachineReader(Kelto_NetDebug_MachineReader pfnReader) { s.pfnMachineReader = pfnReader; }

bool Kelto_NetDebug::ReadMachineTable(Kelto_NetDebug_MachineTable& rxTable, bool bRestartPeaks)
{
    return ReadMachineTableOf(s.eTransportType, rxTable, bRestartPeaks);
}

bool Kelto_NetDebug::ReadMachineTableOf(s32 eTransportType, Kelto_NetDebug_MachineTable& rxTable, bool bRestartPeaks)
{
    // Cleared first, so a failed read does not leave figures from an earlier one behind.
    rxTable = Kelto_NetDebug_MachineTable();
    if (!s.pfnMachineReader && eTransportType != KELTO_NETDEBUG_TRANSPORT_TCP)
    {
        // The datagram transport's machine table, while it runs.
        if (!Kelto_NetTransport_System::IsInitialised())
            return false;
        rxTable.bExists = true;
        u32 uOut = 0;
        u32 uIn = 0;
        Kelto_NetTransport_System::GetBandwidth(uOut, uIn);
        // Copied out before the next call, which reuses the same two variables for the maximum
        // values.
        rxTable.fTotalSentBytesPerSec = (f32)uOut;
        rxTable.fTotalReceivedBytesPerSec = (f32)uIn;
        Kelto_NetTransport_System::GetMaxBandwidth(uOut, uIn);
        rxTable.fPeakTotalSentBytesPerSec = (f32)uOut;
        rxTable.fPeakTotalReceivedBytesPerSec = (f32)uIn;
        const u32 uMachines = Kelto_NetTransport_System::GetMaxNumberOfMachines();
        // Limited to the size of axMachines, so machines beyond it are left out of the rows. The
        // totals come from the transport and are not affected.
        rxTable.uNumMachines =
            uMachines < Kelto_NetDebug_MachineTable::MAX_MACHINES ? uMachines : Kelto_NetDebug_MachineTable::MAX_MACHINES;
        for (u32 u = 0; u < rxTable.uNumMachines; ++u)
        {
            Kelto_NetTransport_MachineInfo* pxInfo = Kelto_NetTransport_System::GetMachineInfo(u);
            // An unused slot is skipped, not closed up, so a row's index stays the transport's
            // machine index. Readers must check bLive instead of taking the rows as contiguous.
            if (!pxInfo || !pxInfo->IsValid())
                continue;
            Kelto_NetDebug_MachineFigures& rxFigures = rxTable.axMachines[u];
            rxFigures.bLive = true;
            rxFigures.fSentBytesPerSec = (f32)pxInfo->m_uRateOut;
            rxFigures.fReceivedBytesPerSec = (f32)pxInfo->m_uRateIn;
            rxFigures.uPingMsecs = pxInfo->m_uLatency;
            rxFigures.uResends = pxInfo->m_uResends;
            rxFigures.uAcknowledges = pxInfo->m_uAcknowledged;
            rxFigures.fPeakSentBytesPerSec = (f32)pxInfo->m_uMaxRateOut;
            rxFigures.fPeakReceivedBytesPerSec = (f32)pxInfo->m_uMaxRateIn;
            rxFigures.fFillLevel = pxInfo->m_pxConnection->GetOutgoingBuffer().GetFillLevel();
            // bRestartPeaks is used just here. It has no effect on the bandwidth peaks, the stream
            // sockets or an installed reader.
            rxFigures.fPeakFillLevel = pxInfo->m_pxConnection->GetOutgoingBuffer().GetPeakFillLevel(bRestartPeaks);
        }
        // The transport's own time, which moves with or without a machine connected.
        rxTable.fMeasureTime = Kelto_NetTransport_System::GetLastMeasurementTime();
        return true;
    }
    if (!s.pfnMachineReader && eTransportType == KELTO_NETDEBUG_TRANSPORT_TCP)
    {
        // The reliable stream sockets' registry: its totals and machines in address order.
        rxTable.bExists = true;
        rxTable.fTotalSentBytesPerSec = (f32)Kelto_ReliableSocket::GetTotal(Kelto_ReliableSocket::DIRECTION_SENT).m_uRate;
        rxTable.fTotalReceivedBytesPerSec =
            (f32)Kelto_ReliableSocket::GetTotal(Kelto_ReliableSocket::DIRECTION_RECEIVED).m_uRate;
        rxTable.fPeakTotalSentBytesPerSec =
            (f32)Kelto_ReliableSocket::GetTotal(Kelto_ReliableSocket::DIRECTION_SENT).m_uPeak;
        rxTable.fPeakTotalReceivedBytesPerSec =
            (f32)Kelto_ReliableSocket::GetTotal(Kelto_ReliableSocket::DIRECTION_RECEIVED).m_uPeak;
        // These rows have no gaps, so each one up to the limit is live. Ping, resends,
        // acknowledges and fill levels are not supplied here and keep their default values.
        const u32 uCount = Kelto_ReliableSocket::GetNumMachines();
        rxTable.uNumMachines = uCount < Kelto_NetDebug_MachineTable::MAX_MACHINES ? uCount
                                                                                   : Kelto_NetDebug_MachineTable::MAX_MACHINES;
        for (u32 u = 0; u < rxTable.uNumMachines; ++u)
        {
            const Kelto_ReliableSocket::Machine& rxMachine = Kelto_ReliableSocket::GetMachine(u);
            rxTable.axMachines[u].bLive = true;
            rxTable.axMachines[u].fSentBytesPerSec = (f32)rxMachine.m_axCounters[Kelto_ReliableSocket::DIRECTION_SENT].m_uRate;
            rxTable.axMachines[u].fReceivedBytesPerSec =
                (f32)rxMachine.m_axCounters[Kelto_ReliableSocket::DIRECTION_RECEIVED].m_uRate;
            rxTable.axMachines[u].fPeakSentBytesPerSec =
                (f32)rxMachine.m_axCounters[Kelto_ReliableSocket::DIRECTION_SENT].m_uPeak;
            rxTable.axMachines[u].fPeakReceivedBytesPerSec =
                (f32)rxMachine.m_axCounters[Kelto_ReliableSocket::DIRECTION_RECEIVED].m_uPeak;
        }
        return true;
    }
    // Reached when a reader is installed. Its table counts if the reader returns true and has also
    // set bExists.
    return s.pfnMachineReader && s.pfnMachineReader(eTransportType, rxTable) && rxTable.bExists;
}

// ---------------------------------------------------------------------------
// Console items

namespace
{
// Built from g_axModes, so the help follows the table when modes are added or reworded.
void PrintModeHelp()
{
    Kelto_CommandConsole::Printf("%s", "Sets the network traffic stats display mode.");
    Kelto_CommandConsole::Printf("Syntax: Network.Stats.DisplayMode <0-%d>", (int)LAST_MODE);
    Kelto_CommandConsole::Printf("%s", "Where modes are:");
    for (u32 u = 0; u <= LAST_MODE; ++u)
        Kelto_CommandConsole::Printf("  %d - %s", (int)u, g_axModes[u].szDescription);
}

bool Command_Enable(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Enables or disables the NetDebug Traffic Stats");
        Kelto_CommandConsole::Printf("%s", "Syntax: Network.Stats.Enable <true | false>");
        return true;
    }
    // Without a parameter the command just reports the current state. The other commands that take
    // a value, apart from the one adding a tracked message, work the same way.
    if (!bNoParameter)
        Kelto_NetDebug::SetEnabled(bValue);
    Kelto_CommandConsole::Printf_Wide(u"Traffic Stats: %s", Kelto_NetDebug::IsEnabled() ? u"Enabled" : u"Disabled");
    Kelto_CommandConsole::Printf("%d / %d machines.", (int)Kelto_Network::GetNumberOfMachines(),
                                 (int)Kelto_Network::GetMaxNumberOfMachines());
    return true;
}

bool Command_EnableLogging(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Enables or disables the logging of traffic stats");
        Kelto_CommandConsole::Printf("%s", "Syntax: Network.Stats.LoggingEnable <true | false>");
        return true;
    }
    if (!bNoParameter)
        Kelto_NetDebug::SetLoggingEnabled(bValue);
    Kelto_CommandConsole::Printf_Wide(u"Traffic logging: %s",
                                      Kelto_NetDebug::IsLoggingEnabled() ? u"Enabled" : u"Disabled");
    return true;
}

bool Command_DisplayMode(unsigned uMode, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        PrintModeHelp();
        return true;
    }
    if (!bNoParameter)
    {
        // Checked here because SetDisplayMode drops an invalid mode without a word. The line after
        // this block then shows the mode still in force.
        if (uMode > LAST_MODE)
        {
            Kelto_CommandConsole::Printf("Couldn't set display mode, %d is out of range.", (int)uMode);
            Kelto_CommandConsole::Printf("Syntax: Network.Stats.DisplayMode <0-%d>", (int)LAST_MODE);
        }
        else
        {
            Kelto_NetDebug::SetDisplayMode(uMode);
        }
    }
    Kelto_CommandConsole::Printf("Traffic Stats display mode is: %d", (int)Kelto_NetDebug::GetDisplayMode());
    return true;
}

bool Command_NextDisplayMode(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Selects the next diplay mode for network traffic stats.");
        Kelto_CommandConsole::Printf("%s", "Syntax: Network.Stats.NextDisplayMode");
        return true;
    }
    Kelto_NetDebug::NextDisplayMode();
    Kelto_CommandConsole::Printf("Traffic Stats: %ud", Kelto_NetDebug::GetDisplayMode());
    return true;
}

bool Command_Pause(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s",
                                     "Pauses or unpauses the stats update. Useful if you wish to keep some important "
                                     "stats on screen.");
        Kelto_CommandConsole::Printf("%s", "Syntax: Network.Stats.Pause <true | false>");
        return true;
    }
    if (!bNoParameter)
        Kelto_NetDebug::SetPaused(bValue);
    Kelto_CommandConsole::Printf_Wide(u"Traffic stats are: %s", Kelto_NetDebug::IsPaused() ? u"PAUSED" : u"ACTIVE");
    return true;
}

void PrintTrackedHelp()
{
    Kelto_CommandConsole::Printf("%s", "Adds a tracked message to the netdebug system.");
    Kelto_CommandConsole::Printf("%s", "Usage: <MsgID> <Clasification> <ColourInHex>");
    Kelto_CommandConsole::Printf("%s", "Use -1 for Any message ID or any classification");
    Kelto_CommandConsole::Printf("%s", "I.e.: 10 -1 0xFFFFFFFF");
}

// Takes up to three values from one line of text and adds an entry for the transport selected now.
// That entry collects bytes just while the same transport is selected.
bool Command_AddTrackedMessage(const Kelto_UnicodeChar* wszText, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter || !wszText || !*wszText)
    {
        PrintTrackedHelp();
        return true;
    }
    char acText[128];
    u32 u = 0;
    // Narrows the text for sscanf and stops at 127 characters to leave room for the terminator. A
    // character outside ASCII becomes '?', which ends number parsing at that point.
    for (; wszText[u] && u + 1 < sizeof(acText); ++u)
        acText[u] = wszText[u] < 128 ? (char)wszText[u] : '?';
    acText[u] = 0;
    // Values left out keep these defaults: "10" alone tracks message 10 of any classification in
    // colour 0xFFFFFFFF.
    int iMsgID = -1;
    int iClassification = -1;
    unsigned uColour = 0xFFFFFFFFu;
    // One converted value is enough. The %x conversion accepts the colour with or without a
    // leading 0x.
    if (std::sscanf(acText, "%d %d %x", &iMsgID, &iClassification, &uColour) < 1)
    {
        Kelto_CommandConsole::Printf("%s", "Invalid argument(s)");
        PrintTrackedHelp();
        return false;
    }
    if (!Kelto_NetDebug::AddTrackedMessage(iMsgID, iClassification, uColour, Kelto_NetDebug::GetTransportType()))
    {
        Kelto_CommandConsole::Printf("Could not add tracked message, maximum of %d reached. Consider increasing "
                                     "KELTO_NETDEBUG_MAXTRACKEDMESSAGES",
                                     (int)KELTO_NETDEBUG_MAXTRACKEDMESSAGES);
        return false;
    }
    Kelto_CommandConsole::Printf("Added MsgID: %d, Classification: %d, Colour 0x%08x", iMsgID, iClassification,
                                 uColour);
    Kelto_CommandConsole::Printf("Now %d tracked message(s)", (int)Kelto_NetDebug::GetNumTrackedMessages());
    return true;
}

bool Command_SetMonitorPeriod(float fValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Sets the number of frames over which to collect stats");
        Kelto_CommandConsole::Printf("Operates on Modes 0-%d, for others use SetExternalMonitorPeriod", 10);
        Kelto_CommandConsole::Printf("%s", "Syntax: Network.Stats.SetMonitorPeriod <num frames>");
        return true;
    }
    if (!bNoParameter)
        Kelto_NetDebug::SetMonitorPeriod(fValue);
    // Read back instead of echoing the argument, so a refused value shows the period that still
    // applies.
    Kelto_CommandConsole::Printf("Monitor period: %.2f", (double)Kelto_NetDebug::GetMonitorPeriod());
    return true;
}

bool Command_SetExternalMonitorPeriod(float fValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Sets the number of frames over which to collect stats");
        Kelto_CommandConsole::Printf("Operates on Modes %d+, for others use SetMonitorPeriod", 11);
        Kelto_CommandConsole::Printf("%s", "Syntax: Network.Stats.SetExternalMonitorPeriod <num frames>");
        return true;
    }
    if (!bNoParameter)
        Kelto_NetDebug::SetExternalMonitorPeriod(fValue);
    // Read from the selected transport, so this shows the interval in use there.
    Kelto_CommandConsole::Printf("Monitor period: %.2f", (double)Kelto_NetDebug::GetExternalMonitorPeriod());
    return true;
}

bool Command_ToggleTransportType(bool bHelp)
{
    if (bHelp)
        Kelto_CommandConsole::Printf("%s", "Toggles between displaying TCP and UDP statistics");
    else if (Kelto_NetDebug::IsLoggingEnabled())
        Kelto_CommandConsole::Printf("%s",
                                     "Can't change transport type while logging. Use 'Network.Stats.EnableLogging 0'");
    else
        Kelto_NetDebug::ToggleTransportType();
    // Printed in every case, including help and refusal, so the user sees which transport is
    // selected.
    Kelto_CommandConsole::Printf("Logging %s data.",
                                 Kelto_NetDebug::GetTransportType() == KELTO_NETDEBUG_TRANSPORT_TCP ? "TCP" : "UDP");
    return true;
}

// The variables are bound directly to fields of the static state, which lives as long as the
// program, so their addresses stay valid. Changes skip the setters and take effect at the next
// read.
void RegisterConsoleItems()
{
    Kelto_CommandConsole::AddCmd_Bool(u"Network.Stats.Enable", Command_Enable);
    Kelto_CommandConsole::AddCmd_Bool(u"Network.Stats.EnableLogging", Command_EnableLogging);
    Kelto_CommandConsole::AddCmd_UInt(u"Network.Stats.DisplayMode", Command_DisplayMode);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Stats.NextDisplayMode", Command_NextDisplayMode);
    Kelto_CommandConsole::AddCmd_Bool(u"Network.Stats.Pause", Command_Pause);
    // At 0 the samples take up no width, so once the graph has a width the history restarts just
    // at its full length.
    Kelto_CommandConsole::AddVar_Float(u"Network.Stats.Tool.TimeScale", &s.fTimeScale, 0.0f, 10.0f);
    Kelto_CommandConsole::AddVar_Float(u"Network.Stats.Tool.RightHandScale", &s.fRightHandScale, 0.1f, 10.0f);
    Kelto_CommandConsole::AddVar_Float(u"Network.Stats.Tool.LeftHandScale", &s.fLeftHandScale, 0.1f, 10.0f);
    Kelto_CommandConsole::AddVar_Bool(u"Network.Stats.Tool.ShowKey", &s.bShowKey);
    Kelto_CommandConsole::AddVar_Bool(u"Network.Stats.Tool.RenderDataStatic", &s.bRenderDataStatic);
    Kelto_CommandConsole::AddCmd_WString(u"Network.Stats.Tool.AddTrackedMessage", Command_AddTrackedMessage);
    Kelto_CommandConsole::AddCmd_Float(u"Network.Stats.SetMonitorPeriod", Command_SetMonitorPeriod);
    Kelto_CommandConsole::AddCmd_Float(u"Network.Stats.SetExternalMonitorPeriod", Command_SetExternalMonitorPeriod);
    Kelto_CommandConsole::AddVar_Bool(u"Network.Stats.RemoveInactiveTrackedMessages", &s.bRemoveInactive);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Stats.ToggleTransportType", Command_ToggleTransportType);
}
} // namespace

void Kelto_NetDebug::Initialise()
{
    // Nothing has been saved yet, so UpdateLogOverride must not try to restore settings.
    s.xOverride.bOverridden = false;
    RegisterConsoleItems();
    ResetFrameHistory();
    s.afLayout[0] = 0.05f;
    s.afLayout[1] = 0.05f;
    s.afLayout[2] = 0.9f;
    s.afLayout[3] = 0.9f;
    s.fMessageScale = 0.1f;
    s.fScaleBytes = 0.1f;
    s.fScaleBytesPerSec = 0.01f;
    // The two byte scales must keep a ratio of ten to one, so change them together. Rounding is
    // needed because 0.1f / 0.01f need not be exactly 10 in floating point.
    KELTO_ASSERT(std::lrint(s.fScaleBytes / s.fScaleBytesPerSec) == 10 && s.fScaleBytesPerSec < s.fScaleBytes,
                 "Right hand visual scale will be incorrect");
}
