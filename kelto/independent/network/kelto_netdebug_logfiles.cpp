// Traffic statistics log files: one comma-separated file per display mode that
// names one, a header block when logging starts, a row per completed period
// and a trailer (with the per-key column headers, known only then) at the end.

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/kelto_timesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_netdebug_internal.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/interface/kelto_pc_consolewindowio.h"

namespace
{
// Each header, row and trailer is built whole in one of these and written with a single call.
typedef Kelto_StringBuffer<2048> RowBuffer;

// Machine columns of a header when the transport has no machine table.
const u32 DEFAULT_MACHINE_COLUMNS = 18;

// Modes with one column per message or entity key. Header, row and trailer all ask here, so the
// three layouts change together.
bool IsPerKeyMode(u32 uMode) { return uMode == 3 || uMode == 4 || uMode == 9 || uMode == 10; }

// The largest f32 prints as 39 digits, a point and six decimals, 47 characters with a sign, so 64
// hold any finite value.
void AppendFloat(RowBuffer& rxRow, f32 fValue)
{
    char acNumber[64];
    Kelto_PrintfToBfr(acNumber, "%.6f", sizeof(acNumber), true, (double)fValue);
    rxRow += acNumber;
}

void AppendUInt(RowBuffer& rxRow, u32 uValue)
{
    char acNumber[16];
    Kelto_PrintfToBfr(acNumber, "%u", sizeof(acNumber), true, uValue);
    rxRow += acNumber;
}

// Commas become blanks so that the text stays in one cell.
const char* OneCell(char* acBuffer)
{
    // Edits the caller's buffer in place, so it has to be writable and terminated; the same
    // pointer comes back.
    for (char* p = acBuffer; *p; ++p)
        if (*p == ',')
            *p = ' ';
    return acBuffer;
}

// BuildText and LocalTimeText both return this buffer, so either call overwrites the other's text.
// Append the result to a row before making the next call.
char g_acSharedText[64];

const char* BuildText()
{
    KELTO_ASSERT(Kelto_Core::IsMainThread(), "This fn is not multithread safe");
    Kelto_PrintfToBfr(g_acSharedText, "%s", sizeof(g_acSharedText), true, Kelto_PC_GetBuildTimeStamp());
    return OneCell(g_acSharedText);
}

const char* LocalTimeText()
{
    KELTO_ASSERT(Kelto_Core::IsMainThread(), "This fn is not multithread safe");
    Kelto_UnicodeChar awTime[32] = {};
    const Kelto_UnicodeChar* wszTime = Kelto_Time_System::GetCurrentTimeString(true);
    // Stops after 31 characters, which leaves the last zero of awTime as terminator. A null time
    // string gives an empty time. Copying first means the time text need not outlive the date call
    // below.
    for (u32 u = 0; wszTime && wszTime[u] && u + 1 < 32; ++u)
        awTime[u] = wszTime[u];
    Kelto_PrintfToBfr(g_acSharedText, "%S %S", sizeof(g_acSharedText), true, awTime,
                      Kelto_Time_System::GetCurrentDateString(0));
    return OneCell(g_acSharedText);
}

// An empty row writes nothing, not even a line break; WriteLogRows relies on this to skip a mode
// by clearing its row.
void Write(const char* szPath, const RowBuffer& rxRow)
{
    if (rxRow.GetLength() != 0)
        Kelto_LogFile_Printf(szPath, "%s\n", rxRow.GetString());
}

const char* TransportText(s32 eType) { return eType == KELTO_NETDEBUG_TRANSPORT_TCP ? "TCP" : "UDP"; }
} // namespace

// Bytes times 8 over 1000: 125000 bytes per second give 1000 kilobits. A direction the message log
// does not follow counts as zero, so with both off the result is 0.
f32 Kelto_NetDebug::GetKilobits(f32 fSentBytesPerSec, f32 fReceivedBytesPerSec)
{
    const f32 fValue = ((Kelto_Network::IsLoggingSentMessages() ? fSentBytesPerSec : 0.0f) +
                        (Kelto_Network::IsLoggingReceivedMessages() ? fReceivedBytesPerSec : 0.0f)) *
                       8.0f / 1000.0f;
    KELTO_ASSERT(fValue >= 0.0f, "Negative value.");
    return fValue;
}

// Share of resends in resends plus acknowledgements: 5 resends and 95 acknowledgements give 5
// percent. Without acknowledgements the answer is 0 or 100 outright, which keeps 0/0 out of the
// division. Both counts become floats before they are added, so the sum cannot wrap.
f32 Kelto_NetDebug::GetPacketLossPercent(u32 uResends, u32 uAcknowledges)
{
    if (uAcknowledges == 0)
        return uResends == 0 ? 0.0f : 100.0f;
    const f32 fLoss = (f32)uResends * 100.0f / ((f32)uResends + (f32)uAcknowledges);
    return fLoss < 0.0f ? 0.0f : (fLoss > 100.0f ? 100.0f : fLoss);
}

void Kelto_NetDebug::WriteLogHeaders()
{
    Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    // Zero makes the machine rows due at the first completed period after logging starts.
    s.fNextMachineRowTime = 0.0f;
    // The machine columns are the UDP transport's machines whatever the transport type: the
    // reliable sockets' registry changes as peers come and go.
    Kelto_NetDebug_MachineTable xTable;
    // Passing false leaves the buffer peak running, since the header needs only the machine count.
    const bool bTable = ReadMachineTableOf(KELTO_NETDEBUG_TRANSPORT_UDP, xTable, false);
    for (u32 uMode = 0; uMode < KELTO_NETDEBUG_NUM_DISPLAY_MODES; ++uMode)
    {
        const Kelto_NetDebug_DisplayModeInfo& rxInfo = GetDisplayModeInfo(uMode);
        if (!rxInfo.szLogFile[0])
            continue;
        RowBuffer xText;
        xText += "NetStats Logfile";
        xText += "\n\nData, ";
        xText += rxInfo.szDescription;
        xText += "\nScale, ";
        xText += rxInfo.szUnits;
        xText += "\n\nTransport, ";
        xText += TransportText(s.eTransportType);
        // From mode 12 on the cells hold ping, loss and buffer fill, which the sent and received
        // switches do not affect.
        if (uMode < 12)
        {
            xText += "\nSent, ";
            xText += Kelto_Network::IsLoggingSentMessages() ? "YES" : "NO";
            xText += "\nReceived, ";
            xText += Kelto_Network::IsLoggingReceivedMessages() ? "YES" : "NO";
        }
        xText += "\n\nBuild, ";
        xText += BuildText();
        xText += "\n\nLocal Start Time, ";
        xText += LocalTimeText();
        if (IsPerKeyMode(uMode))
        {
            xText += "\n\n[Copy and paste column headers here from last column, below]";
        }
        else
        {
            xText += "\n\nServerTime,Frame,";
            // Mode 11 rows put the sum of all machines before the single ones, so the header needs
            // this extra column.
            if (uMode == 11)
                xText += "Total,";
            const u32 uColumns = bTable ? xTable.uNumMachines : DEFAULT_MACHINE_COLUMNS;
            for (u32 j = 0; j < uColumns; ++j)
            {
                xText += "Machine ";
                if (s.eTransportType == KELTO_NETDEBUG_TRANSPORT_TCP)
                    xText += (char)('A' + j);
                else
                    AppendUInt(xText, j);
                xText += ",";
            }
        }
        Write(rxInfo.szLogFile, xText);
    }
}

// Writes the period that has just ended, so the current index must already have moved on to the
// next one. Modes 0 to 10 get a row at every call; the machine modes from 11 on share one table
// and a schedule of their own, and may be left out.
void Kelto_NetDebug::WriteLogRows()
{
    Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    const u32 uCompleted = s.uCurrentPeriod ^ 1u;
    const Kelto_NetDebug_PeriodInfo& rxPeriod = s.axPeriod[uCompleted];
    Kelto_NetDebug_MachineTable xTable;
    bool bTable = false;
    for (u32 uMode = 0; uMode < KELTO_NETDEBUG_NUM_DISPLAY_MODES; ++uMode)
    {
        const Kelto_NetDebug_DisplayModeInfo& rxInfo = GetDisplayModeInfo(uMode);
        // Runs before the file name check because the later machine modes use this table too.
        // Returning from here skips modes 11 to 14 together, while the rows of the lower modes are
        // already written.
        if (uMode == 11)
        {
            bTable = ReadMachineTable(xTable);
            if (s.eTransportType == KELTO_NETDEBUG_TRANSPORT_UDP && !bTable)
                return;
            // Under UDP the clock is the measurement's own time, so one measurement is not logged
            // twice: one taken at 12.0 sets the next row to 12.1, and a period that still finds
            // 12.0 returns. TCP goes by real time and the external monitor period.
            const f32 fNow = s.eTransportType == KELTO_NETDEBUG_TRANSPORT_TCP ? Kelto_Timers::GetRealTime()
                                                                               : xTable.fMeasureTime;
            const f32 fPeriod = s.eTransportType == KELTO_NETDEBUG_TRANSPORT_TCP ? GetExternalMonitorPeriod() : 0.1f;
            if (fNow < s.fNextMachineRowTime)
                return;
            // Counted from now and not from the previous due time, so a late row is not followed
            // by a burst to catch up.
            s.fNextMachineRowTime = fNow + fPeriod;
        }
        if (!rxInfo.szLogFile[0])
            continue;
        RowBuffer xRow;
        AppendFloat(xRow, Kelto_Timers::GetSyncedTime());
        xRow += ",";
        AppendUInt(xRow, Kelto_Timers::GetFrameNumber());
        xRow += ",";
        const u32 uMachines = xTable.uNumMachines < Kelto_NetDebug_MachineTable::MAX_MACHINES
                                  ? xTable.uNumMachines
                                  : Kelto_NetDebug_MachineTable::MAX_MACHINES;
        if (IsPerKeyMode(uMode))
        {
            const Kelto_NetDebug_KeyList& rxKeys = GetKeyList(uMode);
            for (u32 u = 0; u < rxKeys.GetSize(); ++u)
            {
                // A key without data leaves its cell empty but still gets its comma, which keeps
                // later columns in line with the trailer's headers.
                const Kelto_NetDebug_PacketData* pxData = FindPacketData(uMode, rxKeys[u]);
                // The counter and the period must carry the same index, or a rate would divide one
                // period's traffic by another's duration.
                if (pxData)
                    AppendFloat(xRow, GetScaledValue(rxInfo.uScaleType, pxData->axCounter[uCompleted], rxPeriod));
                xRow += ",";
            }
        }
        else if (uMode == 11)
        {
            AppendFloat(xRow, GetKilobits(xTable.fTotalSentBytesPerSec, xTable.fTotalReceivedBytesPerSec));
            xRow += ",";
            for (u32 j = 0; j < uMachines; ++j)
            {
                const Kelto_NetDebug_MachineFigures& rxMachine = xTable.axMachines[j];
                // Under TCP every registered machine has a column; under UDP only live ones a value.
                if (rxMachine.bLive || s.eTransportType == KELTO_NETDEBUG_TRANSPORT_TCP)
                    AppendFloat(xRow, GetKilobits(rxMachine.fSentBytesPerSec, rxMachine.fReceivedBytesPerSec));
                xRow += ",";
            }
        }
        else if (s.eTransportType == KELTO_NETDEBUG_TRANSPORT_TCP)
        {
            // Drops the time and frame already appended, so Write skips ping, loss and buffer fill
            // under TCP.
            xRow.Clear();
        }
        else
        {
            for (u32 j = 0; j < uMachines; ++j)
            {
                const Kelto_NetDebug_MachineFigures& rxMachine = xTable.axMachines[j];
                // A machine that is not live gets an empty cell, which tells it apart from a live
                // one measuring zero.
                if (rxMachine.bLive)
                {
                    // Ping is capped at 1000 milliseconds, so 1500 is logged as 1000. Loss is
                    // already a percentage; the fill level is a fraction, so 0.25 is logged as 25.
                    if (uMode == 12)
                        AppendFloat(xRow, (f32)(rxMachine.uPingMsecs < 1000 ? rxMachine.uPingMsecs : 1000));
                    else if (uMode == 13)
                        AppendFloat(xRow, GetPacketLossPercent(rxMachine.uResends, rxMachine.uAcknowledges));
                    else
                        AppendFloat(xRow, rxMachine.fPeakFillLevel * 100.0f);
                }
                xRow += ",";
            }
        }
        Write(rxInfo.szLogFile, xRow);
    }
}

// Closes each file with the end time. For the per-key modes it first writes the column line that
// the header's placeholder asks the reader to copy up.
void Kelto_NetDebug::WriteLogTrailers()
{
    for (u32 uMode = 0; uMode < KELTO_NETDEBUG_NUM_DISPLAY_MODES; ++uMode)
    {
        const Kelto_NetDebug_DisplayModeInfo& rxInfo = GetDisplayModeInfo(uMode);
        if (!rxInfo.szLogFile[0])
            continue;
        RowBuffer xText;
        if (IsPerKeyMode(uMode))
        {
            // These two names match the time and frame that start each row; the keys then follow
            // in the list order the rows use.
            xText += "ServerTime,Frame,";
            const Kelto_NetDebug_KeyList& rxKeys = GetKeyList(uMode);
            for (u32 u = 0; u < rxKeys.GetSize(); ++u)
            {
                const char* szDescription = GetKeyDescription(rxKeys[u], uMode);
                // A key without a description still takes up a column, so the names after it stay
                // above their own values.
                if (szDescription)
                    xText += szDescription;
                xText += ",";
            }
        }
        xText += "\n\nLocal End Time, ";
        xText += LocalTimeText();
        Write(rxInfo.szLogFile, xText);
    }
}
