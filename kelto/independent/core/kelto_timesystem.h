#ifndef KELTO_TIMESYSTEM_H
#define KELTO_TIMESYSTEM_H

// Wall-clock date and time, their texts and calendar arithmetic. The texts
// live in shared buffers that the next call of the same kind overwrites.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_DateTime
{
    u16 uYear;      // full year
    u8 uMonth;      // 0 (January) to 11
    u8 uDay;        // day of the month counted from 0
    u8 uDayOfWeek;  // 0 (Sunday) to 6; filled by GetCurrentTime only
    u8 uHour;
    u8 uMinute;
    u8 uSecond;

    // The UTC date and time uSecondsSince1970 seconds after 1 January 1970.
    Kelto_DateTime& SetFromUTC(u32 uSecondsSince1970);
};

class Kelto_Time_System
{
public:
    static const Kelto_DateTime& GetCurrentTime();
    static const Kelto_UnicodeChar* FormatTime(const Kelto_DateTime& xTime, bool bWithSeconds);
    static const Kelto_UnicodeChar* FormatDate(const Kelto_DateTime& xDate, int iStyle);
    static const Kelto_UnicodeChar* FormatDateTime(const Kelto_DateTime& xDateTime, int iDateStyle);
    static const Kelto_UnicodeChar* GetCurrentTimeString(bool bWithSeconds);
    static const Kelto_UnicodeChar* GetCurrentDateString(int iStyle);
    static const Kelto_UnicodeChar* GetCurrentDateTimeString(int iDateStyle);

    static bool IsLeapYear(u16 uYear);
    static u16 CountLeapYears(u16 uYear);
    static u32 DayOfYear(const Kelto_DateTime& xDate, bool bLeapAware);
    static s32 DaysSince1970(const Kelto_DateTime& xDate);
    static u32 DayOfWeek(const Kelto_DateTime& xDate);
    static bool ParseDate(const char* szText, Kelto_DateTime& xDate);
    static bool ParseTime(const char* szText, Kelto_DateTime& xTime);
    static bool IsLater(const Kelto_DateTime& xA, const Kelto_DateTime& xB);
    static bool IsEqual(const Kelto_DateTime& xA, const Kelto_DateTime& xB);
    static s32 DaysBetween(const Kelto_DateTime& xEndTime, const Kelto_DateTime& xStartTime);
    static s32 HoursBetween(const Kelto_DateTime& xEndTime, const Kelto_DateTime& xStartTime);
    static s32 MinutesBetween(const Kelto_DateTime& xEndTime, const Kelto_DateTime& xStartTime);
    static s32 SecondsBetween(const Kelto_DateTime& xEndTime, const Kelto_DateTime& xStartTime);
    static void ToLocalTime(Kelto_DateTime& xTime);
};

// Platform side: local time and the universal-time breakdown (the time-zone
// bias is with the platform timers).
void Platform_GetLocalTime(Kelto_DateTime* pxDateTime);
// Tests: the local time read from this record while it is set (null: the machine clock again).
void Platform_SetLocalTimeOverride(const Kelto_DateTime* pxDateTime);
void Platform_UniversalTimeFromSeconds(s64 iSecondsSince1970, Kelto_DateTime* pxDateTime);

#endif
