#ifndef KELTO_NETDEBUG_H
#define KELTO_NETDEBUG_H

// Traffic statistics of the network layer. Counts the engine messages the
// network message log sees and the frames of the reliable stream sockets, per
// message ID and per entity classification over short monitor periods, with
// decaying and all-time peaks of four rates, a per-frame history and per-frame
// byte counts of up to eight tracked messages; writes them to comma-separated
// log files and draws them in fifteen display modes. Off by default, nothing is
// allocated before the first switch-on, and sampling costs an early return
// while off. Static, main thread only, no locks.

#include "kelto/independent/core/kelto_types.h"

enum Kelto_NetDebug_TransportType
{
    KELTO_NETDEBUG_TRANSPORT_UDP = 0,
    KELTO_NETDEBUG_TRANSPORT_TCP = 1,
};

enum Kelto_NetDebug_ScaleType
{
    KELTO_NETDEBUG_SCALE_BYTES_PER_FRAME = 0,
    KELTO_NETDEBUG_SCALE_MESSAGES_PER_FRAME = 1,
    KELTO_NETDEBUG_SCALE_BYTES_PER_SECOND = 2,
    KELTO_NETDEBUG_SCALE_MESSAGES_PER_SECOND = 3,
    KELTO_NETDEBUG_SCALE_NONE = 4,
};

static const u32 KELTO_NETDEBUG_MAXTRACKEDMESSAGES = 8;
static const u32 KELTO_NETDEBUG_NUM_DISPLAY_MODES = 15;
static const u32 KELTO_NETDEBUG_STORE_CAPACITY = 25;
static const u32 KELTO_NETDEBUG_FRAME_HISTORY = 2000;
// Store keys of their own: every guaranteed message, and packed NetMsg update data.
static const s32 KELTO_NETDEBUG_KEY_ALL_GUARANTEED = -1;
static const s32 KELTO_NETDEBUG_KEY_PACKED_NETMSG = -2;

struct Kelto_NetDebug_DisplayModeInfo
{
    const char* szDescription;
    const char* szUnits;
    const char* szLogFile;
    u32 uScaleType;
};

struct Kelto_NetDebug_FrameData
{
    u32 uNumMessages;
    u32 uNumGuaranteed;
    u32 uSizeAll;
    f32 fFrameTime;
    f32 fBytesPerSecond;
    u32 uMessageByteCount[KELTO_NETDEBUG_MAXTRACKEDMESSAGES];
};

struct Kelto_NetDebug_TrackedMessage
{
    s32 iMsgID;
    s32 iClassification;
    u32 uColour;
    s32 eTransportType;
};

struct Kelto_NetDebug_PacketCounter
{
    u32 uCount = 0;
    u32 uTotalBytes = 0;
    u32 uMinSize = 0xFFFFFFFFu;
    u32 uMaxSize = 0;
};

struct Kelto_NetDebug_Peak
{
    f32 fValue = 0.0f;
    f32 fTime = 0.0f;
};

struct Kelto_NetDebug_PacketData
{
    Kelto_NetDebug_PacketCounter axCounter[2];
    Kelto_NetDebug_Peak axRecentPeak[4];
    Kelto_NetDebug_Peak axPeak[4];
    bool bStream = false;
    bool bGuaranteed = false;
};

struct Kelto_NetDebug_PeriodInfo
{
    u32 uStartFrame = 0;
    u32 uEndFrame = 0;
    f32 fStartTime = 0.0f;
    f32 fEndTime = 0.0f;
};

// One entry of a packet store, kept sorted by the key compared unsigned.
struct Kelto_NetDebug_StoreEntry
{
    s32 iKey;
    Kelto_NetDebug_PacketData xData;
};

template <class T> class Kelto_Collection_Vector;
typedef Kelto_Collection_Vector<Kelto_NetDebug_StoreEntry> Kelto_NetDebug_PacketStore;
typedef Kelto_Collection_Vector<s32> Kelto_NetDebug_KeyList;

// What the machine log files and the display read of the connections.
struct Kelto_NetDebug_MachineFigures
{
    bool bLive = false;
    f32 fSentBytesPerSec = 0.0f;
    f32 fReceivedBytesPerSec = 0.0f;
    u32 uPingMsecs = 0;
    u32 uResends = 0;
    u32 uAcknowledges = 0;
    // A fraction; the reader starts a new peak when it hands this out, unless asked to keep it.
    f32 fPeakFillLevel = 0.0f;
    // What the display shows besides: the outgoing buffer's fill (a fraction) and the peak rates.
    f32 fFillLevel = 0.0f;
    f32 fPeakSentBytesPerSec = 0.0f;
    f32 fPeakReceivedBytesPerSec = 0.0f;
};

struct Kelto_NetDebug_MachineTable
{
    static const u32 MAX_MACHINES = 32;
    bool bExists = false;
    u32 uNumMachines = 0;
    f32 fTotalSentBytesPerSec = 0.0f;
    f32 fTotalReceivedBytesPerSec = 0.0f;
    f32 fPeakTotalSentBytesPerSec = 0.0f;
    f32 fPeakTotalReceivedBytesPerSec = 0.0f;
    // The time of the last measurement, seconds.
    f32 fMeasureTime = 0.0f;
    Kelto_NetDebug_MachineFigures axMachines[MAX_MACHINES];
};

// Fills the table of the current transport type; false when there is none.
typedef bool (*Kelto_NetDebug_MachineReader)(s32 eTransportType, Kelto_NetDebug_MachineTable& rxTable);

class Kelto_NetDebug
{
public:
    // Lifecycle.
    static void Initialise();
    static void Shutdown();
    static void Reset();

    // Once per frame: the period check, then the frame history.
    static void Update();
    static void Render();

    // One message; direction 0 sent, 1 received.
    static void RecordMessage(s32 iMsgID, u32 uClassification, u32 uSize, bool bGuaranteed, bool bStream,
                              s32 eTransportType, s32 iDirection);

    // Control.
    static void SetEnabled(bool bEnabled);
    static bool IsEnabled();
    static void SetLoggingEnabled(bool bEnabled);
    static bool IsLoggingEnabled();
    static void SetPaused(bool bPaused);
    static bool IsPaused();
    static void SetDisplayMode(u32 uMode);
    static void NextDisplayMode();
    static u32 GetDisplayMode();
    static void SetMonitorPeriod(f32 fSeconds);
    static f32 GetMonitorPeriod();
    static void SetExternalMonitorPeriod(f32 fSeconds);
    static f32 GetExternalMonitorPeriod();
    static void ToggleTransportType();
    static s32 GetTransportType();
    static bool AddTrackedMessage(s32 iMsgID, s32 iClassification, u32 uColour, s32 eTransportType);
    static u32 GetNumTrackedMessages();
    static const Kelto_NetDebug_TrackedMessage* GetTrackedMessages();

    // Queries shared by the log files and the display.
    static const Kelto_NetDebug_DisplayModeInfo& GetDisplayModeInfo(u32 uMode);
    static Kelto_NetDebug_PacketStore& GetPacketStore(u32 uMode);
    static Kelto_NetDebug_KeyList& GetKeyList(u32 uMode);
    static const Kelto_NetDebug_PacketData* FindPacketData(u32 uMode, s32 iKey);
    static bool AreStoresAllocated();
    static f32 GetScaledValue(u32 uScaleType, const Kelto_NetDebug_PacketCounter& xCounter,
                              const Kelto_NetDebug_PeriodInfo& xPeriod);
    static const char* GetKeyDescription(s32 iKey, u32 uMode);
    static const char* GetMessageName(s32 iMsgID);
    static u32 GetCurrentPeriodIndex();
    static const Kelto_NetDebug_PeriodInfo& GetPeriodInfo(u32 uIndex);

    // The frame history.
    static u32 GetFrameHistoryPosition();
    static u32 GetFrameHistoryCount();
    static const Kelto_NetDebug_FrameData& GetFrameSample(u32 uIndex);
    // Written by each render of the frame graph; bounds the frame history.
    static s32 GetGraphWidth();

    // The connections' figures. The transport installs its reader; without one
    // the machine files get their header and trailer but no rows.
    static void SetMachineReader(Kelto_NetDebug_MachineReader pfnReader);
    // The display reads without restarting the buffer peak, which the machine log files own.
    static bool ReadMachineTable(Kelto_NetDebug_MachineTable& rxTable, bool bRestartPeaks = true);
    // The table of the given transport type, whichever is current.
    static bool ReadMachineTableOf(s32 eTransportType, Kelto_NetDebug_MachineTable& rxTable, bool bRestartPeaks);

    // Log files (called by the switches and the period check).
    static void WriteLogHeaders();
    static void WriteLogRows();
    static void WriteLogTrailers();
    // Kilobits per second of the directions the message log follows.
    static f32 GetKilobits(f32 fSentBytesPerSec, f32 fReceivedBytesPerSec);
    // Loss percentage from resends and acknowledgements, held to 0 to 100.
    static f32 GetPacketLossPercent(u32 uResends, u32 uAcknowledges);
};

#endif
