/*
 * Reads the local clock, writes times and dates as text, parses them back and does calendar
 * arithmetic. Months and days are counted from 0 throughout, so 1 March is month 2, day 0; only
 * the text forms count from 1. The formatting functions return static buffers that the next call
 * of the same kind overwrites, so callers must use or copy the text first and not format from two
 * threads at once. Weekdays and local time rest on DaysSince1970, while the differences between
 * two times count days year by year.
 */
#include "kelto/independent/core/kelto_timesystem.h"

#include <cstring>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_project.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformtimers.h"

namespace
{
// GetCurrentTime returns a reference to this, so a time kept by reference changes with the next
// call.
Kelto_DateTime g_xCurrentTime = {};
Kelto_UnicodeChar g_awcTimeBuffer[16];
Kelto_UnicodeChar g_awcDateBuffer[64];
Kelto_UnicodeChar g_awcDateTimeBuffer[64];

// February has its common length here; DayOfYear adds the leap day when asked.
const u8 g_aucMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Room for 256 characters and the terminator.
const u32 uPARSE_BUFFER_SIZE = 257;

Kelto_DateTime MakeDate(u16 uYear, u8 uMonth, u8 uDay)
{
    Kelto_DateTime x = {};
    x.uYear = uYear;
    x.uMonth = uMonth;
    x.uDay = uDay;
    return x;
}

// The first leap year whose 29 February is not yet over when the date's month begins: January 1970
// gives 1972, and March 1972 gives 1976.
u16 NextLeapYear(const Kelto_DateTime& xDate)
{
    u16 uYear = static_cast<u16>(xDate.uYear + (xDate.uMonth >= 2 ? 1 : 0));
    while (!Kelto_Time_System::IsLeapYear(uYear))
        ++uYear;
    return uYear;
}

// The latest leap year whose 29 February lies before the date. Day 28 is the 29th, so 29 February
// 2004 still gives 2000 and 1 March 2004 gives 2004.
u16 PreviousLeapYear(const Kelto_DateTime& xDate)
{
    const bool bUpToLeapDay = xDate.uMonth == 0 || (xDate.uMonth == 1 && xDate.uDay <= 28);
    u16 uYear = static_cast<u16>(xDate.uYear - (bUpToLeapDay ? 1 : 0));
    while (uYear > 0 && !Kelto_Time_System::IsLeapYear(uYear))
        --uYear;
    return uYear;
}

// Equal times fail as well, because IsLater is strict. The difference functions then return 0.
bool IsLaterOrReport(const Kelto_DateTime& xEndTime, const Kelto_DateTime& xStartTime)
{
    const bool bLater = Kelto_Time_System::IsLater(xEndTime, xStartTime);
    KELTO_ASSERT(bLater, "Start time is before current time!");
    return bLater;
}

// Counts calendar days and ignores the time of day. The start must not be in a later year than the
// end, or the loop adds nothing. From 31 December 2003 to 1 January 2004 it gives 365 + 0 - 364 =
// 1.
s32 UncheckedDaysBetween(const Kelto_DateTime& xEndTime, const Kelto_DateTime& xStartTime)
{
    const s32 iEnd = static_cast<s32>(Kelto_Time_System::DayOfYear(xEndTime, true));
    const s32 iStart = static_cast<s32>(Kelto_Time_System::DayOfYear(xStartTime, true));
    s32 iDays = 0;
    // The u32 counter can pass 65535, so the loop also ends when the end year is the largest a u16
    // holds.
    for (u32 uYear = xStartTime.uYear; uYear < xEndTime.uYear; ++uYear)
        iDays += Kelto_Time_System::IsLeapYear(static_cast<u16>(uYear)) ? 366 : 365;
    return iDays + iEnd - iStart;
}

// Splits a copy of the text into at most uMaxWords words; false when there are more.
u32 SplitWords(char* szCopy, char cSeparator, char** apszWords, u32 uMaxWords, bool& bTooMany)
{
    // Cuts the text in place: the words point into szCopy, which must outlive them. Runs of
    // separators count as one, so "12::30" gives two words. The return value is the number of
    // words stored, and an excess is reported through bTooMany.
    u32 uCount = 0;
    bTooMany = false;
    char* p = szCopy;
    while (*p)
    {
        while (*p == cSeparator)
            ++p;
        if (!*p)
            break;
        // Tested only once another word has begun, so separators after the last permitted word do
        // no harm, and before the store, so the array is not overrun.
        if (uCount == uMaxWords)
        {
            bTooMany = true;
            break;
        }
        apszWords[uCount++] = p;
        while (*p && *p != cSeparator)
            ++p;
        if (*p)
            *p++ = 0;
    }
    return uCount;
}

// Clock and calendar fields are written with leading zeros ("08:05:09"),
// which the strict integer conversion would take for an octal-looking error.
bool GetFieldValue(const char* szWord, int* piValue)
{
    // Drops a zero only while a digit follows it: "08" becomes "8", and "00" keeps its last "0".
    while (szWord[0] == '0' && szWord[1] >= '0' && szWord[1] <= '9')
        ++szWord;
    return Kelto_StringUtil::GetIntValue(szWord, piValue);
}

// Null gives an empty string and longer text is cut to fit, so the copy ends in a terminator
// either way.
void CopyForParsing(const char* szText, char* szCopy)
{
    u32 i = 0;
    for (; szText && szText[i] && i < uPARSE_BUFFER_SIZE - 1; ++i)
        szCopy[i] = szText[i];
    szCopy[i] = 0;
}
} // namespace

const Kelto_DateTime& Kelto_Time_System::GetCurrentTime()
{
    Platform_GetLocalTime(&g_xCurrentTime);
    return g_xCurrentTime;
}

const Kelto_UnicodeChar* Kelto_Time_System::FormatTime(const Kelto_DateTime& xTime, bool bWithSeconds)
{
    const u32 uSize = KELTO_ARRAY_SIZE(g_awcTimeBuffer);
    switch (Kelto_Project_GetTimeFormat())
    {
    case 0:
        if (bWithSeconds)
            Kelto_PrintfToBfr_Wide(g_awcTimeBuffer, u"%.2d:%.2d:%.2d", uSize, true, xTime.uHour, xTime.uMinute,
                                   xTime.uSecond);
        else
            Kelto_PrintfToBfr_Wide(g_awcTimeBuffer, u"%.2d:%.2d", uSize, true, xTime.uHour, xTime.uMinute);
        break;
    case 1:
    {
        // Maps 0 to 12, 12 to 12 and 13 to 1, the hours of a twelve-hour clock.
        const int iHour = (xTime.uHour + 11) % 12 + 1;
        const Kelto_UnicodeChar* wszHalf = xTime.uHour < 12 ? u"am" : u"pm";
        if (bWithSeconds)
            Kelto_PrintfToBfr_Wide(g_awcTimeBuffer, u"%d:%.2d:%.2d%s", uSize, true, iHour, xTime.uMinute,
                                   xTime.uSecond, wszHalf);
        else
            Kelto_PrintfToBfr_Wide(g_awcTimeBuffer, u"%d:%.2d%s", uSize, true, iHour, xTime.uMinute, wszHalf);
        break;
    }
    default:
        KELTO_ASSERT(false, "Unrecognised time format");
        break;
    }
    return g_awcTimeBuffer;
}

// Style 2 writes weekday, day, month name and year; style 0 writes three numbers in the project's
// order; style 1 puts the short weekday before them. For 5 March 2004, style 0 gives "05/03/04" in
// format 0 and "2004/03/05" in format 5. The weekday is worked out from the date, not read from
// uDayOfWeek. An unknown style or format asserts and returns the buffer as it was.
const Kelto_UnicodeChar* Kelto_Time_System::FormatDate(const Kelto_DateTime& xDate, int iStyle)
{
    const u32 uSize = KELTO_ARRAY_SIZE(g_awcDateBuffer);
    const int iDay = xDate.uDay + 1;
    const int iMonth = xDate.uMonth + 1;
    const int iYear = xDate.uYear;
    const int iShortYear = xDate.uYear % 100;
    if (iStyle == 2)
    {
        Kelto_PrintfToBfr_Wide(g_awcDateBuffer, u"%s %.2d %s, %.4d", uSize, true,
                               Kelto_Project_GetWeekDayName(static_cast<int>(DayOfWeek(xDate))), iDay,
                               Kelto_Project_GetMonthName(xDate.uMonth), iYear);
        return g_awcDateBuffer;
    }
    if (iStyle != 0 && iStyle != 1)
    {
        KELTO_ASSERT(false, "Unrecognised date string format");
        return g_awcDateBuffer;
    }

    // The three numbers in the game's order, and whether the year has four digits.
    int aiFields[3];
    bool bLongYear = false;
    int iYearField = 2;
    switch (Kelto_Project_GetDateFormat())
    {
    case 0: aiFields[0] = iDay; aiFields[1] = iMonth; aiFields[2] = iShortYear; break;
    case 1: aiFields[0] = iDay; aiFields[1] = iMonth; aiFields[2] = iYear; bLongYear = true; break;
    case 2: aiFields[0] = iMonth; aiFields[1] = iDay; aiFields[2] = iShortYear; break;
    case 3: aiFields[0] = iMonth; aiFields[1] = iDay; aiFields[2] = iYear; bLongYear = true; break;
    case 4: aiFields[0] = iShortYear; aiFields[1] = iMonth; aiFields[2] = iDay; iYearField = 0; break;
    case 5: aiFields[0] = iYear; aiFields[1] = iMonth; aiFields[2] = iDay; bLongYear = true; iYearField = 0; break;
    default:
        KELTO_ASSERT(false, "Unrecognised date format");
        return g_awcDateBuffer;
    }
    // The pattern has to match the arguments passed below: style 1 begins with a string, and the
    // four-digit field stands where the year was placed.
    const Kelto_UnicodeChar* wszNumbers;
    if (!bLongYear)
        wszNumbers = iStyle == 0 ? u"%.2d/%.2d/%.2d" : u"%s %.2d/%.2d/%.2d";
    else if (iYearField == 2)
        wszNumbers = iStyle == 0 ? u"%.2d/%.2d/%.4d" : u"%s %.2d/%.2d/%.4d";
    else
        wszNumbers = iStyle == 0 ? u"%.4d/%.2d/%.2d" : u"%s %.4d/%.2d/%.2d";
    if (iStyle == 0)
        Kelto_PrintfToBfr_Wide(g_awcDateBuffer, wszNumbers, uSize, true, aiFields[0], aiFields[1], aiFields[2]);
    else
        Kelto_PrintfToBfr_Wide(g_awcDateBuffer, wszNumbers, uSize, true,
                               Kelto_Project_GetShortWeekDayName(static_cast<int>(DayOfWeek(xDate))), aiFields[0],
                               aiFields[1], aiFields[2]);
    return g_awcDateBuffer;
}

const Kelto_UnicodeChar* Kelto_Time_System::FormatDateTime(const Kelto_DateTime& xDateTime, int iDateStyle)
{
    const Kelto_UnicodeChar* wszTime = FormatTime(xDateTime, false);
    const Kelto_UnicodeChar* wszDate = FormatDate(xDateTime, iDateStyle);
    // Time and date were written to separate buffers, so both are still intact when they are
    // joined in a third.
    Kelto_PrintfToBfr_Wide(g_awcDateTimeBuffer, u"%s %s", KELTO_ARRAY_SIZE(g_awcDateTimeBuffer), true, wszTime,
                           wszDate);
    return g_awcDateTimeBuffer;
}

const Kelto_UnicodeChar* Kelto_Time_System::GetCurrentTimeString(bool bWithSeconds)
{
    return FormatTime(GetCurrentTime(), bWithSeconds);
}

const Kelto_UnicodeChar* Kelto_Time_System::GetCurrentDateString(int iStyle)
{
    return FormatDate(GetCurrentTime(), iStyle);
}

const Kelto_UnicodeChar* Kelto_Time_System::GetCurrentDateTimeString(int iDateStyle)
{
    return FormatDateTime(GetCurrentTime(), iDateStyle);
}

bool Kelto_Time_System::IsLeapYear(u16 uYear)
{
    return (uYear % 4) == 0 && ((uYear % 100) != 0 || (uYear % 400) == 0);
}

// Counts the leap years from year 1 up to and including uYear: for 2000, 500 + 5 - 20 = 485.
u16 Kelto_Time_System::CountLeapYears(u16 uYear)
{
    return static_cast<u16>(uYear / 4 + uYear / 400 - uYear / 100);
}

// Counts from 0, so 1 January is 0. 1 March 2004 gives 60 when leap-aware and 59 when not.
u32 Kelto_Time_System::DayOfYear(const Kelto_DateTime& xDate, bool bLeapAware)
{
    // A month above 11 is treated as December, which keeps the table index in range.
    const u32 uMonths = xDate.uMonth < 11 ? xDate.uMonth : 11;
    u32 uDays = xDate.uDay;
    for (u32 uMonth = 0; uMonth < uMonths; ++uMonth)
        uDays += g_aucMonthLengths[uMonth] + ((uMonth == 1 && bLeapAware && IsLeapYear(xDate.uYear)) ? 1 : 0);
    return uDays;
}

// Takes 365 days for each year and adds the leap days passed since 1970. DayOfYear is called
// without leap days because PreviousLeapYear already accounts for the date's own. The final 1 is
// there because the count subtracted includes 1972, whose leap day belongs in the result. For 1
// January 2004: 34 * 365 + 485 + 0 - 478 + 1 = 12418.
s32 Kelto_Time_System::DaysSince1970(const Kelto_DateTime& xDate)
{
    static const Kelto_DateTime s_x1970 = MakeDate(1970, 0, 0);
    return (static_cast<s32>(xDate.uYear) - 1970) * 365 + CountLeapYears(PreviousLeapYear(xDate)) +
           static_cast<s32>(DayOfYear(xDate, false)) - CountLeapYears(NextLeapYear(s_x1970)) + 1;
}

// Returns 0 for Sunday to 6 for Saturday, counted from a known Thursday, 4. Earlier dates have
// their own formula because % of a negative number is not positive in C++. For 1 January 1970 the
// distance is 12418, so (7 - 12421 % 7) % 7 = 4, again a Thursday.
u32 Kelto_Time_System::DayOfWeek(const Kelto_DateTime& xDate)
{
    static const s32 s_iDaysTo2004 = DaysSince1970(MakeDate(2004, 0, 0)); // a Thursday
    const s32 iA = s_iDaysTo2004;
    const s32 iB = DaysSince1970(xDate);
    if (iA < iB)
        return static_cast<u32>((iB - iA + 4) % 7);
    return static_cast<u32>((7 - (iA - iB + 3) % 7) % 7);
}

// Reads month, day and year in that order, such as "Mar 5 2004", which is stored as 2, 4 and 2004.
// Trailing words may be left out and their fields keep their values, so empty text succeeds and
// changes nothing. A failure at a later word leaves the earlier fields already written.
bool Kelto_Time_System::ParseDate(const char* szText, Kelto_DateTime& xDate)
{
    static const char* const s_aszMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char szCopy[uPARSE_BUFFER_SIZE];
    CopyForParsing(szText, szCopy);
    char* apszWords[3];
    bool bTooMany = false;
    const u32 uWords = SplitWords(szCopy, ' ', apszWords, 3, bTooMany);
    if (bTooMany)
        return false;
    if (uWords > 0)
    {
        int iMonth = -1;
        for (int i = 0; i < 12; ++i)
            if (Kelto_StringUtil::Compare(apszWords[0], s_aszMonths[i], true) == 0)
                iMonth = i;
        if (iMonth < 0)
            return false;
        xDate.uMonth = static_cast<u8>(iMonth);
    }
    if (uWords > 1)
    {
        int iDay = 0;
        // The day is stored counted from 0 in 8 bits.
        if (!GetFieldValue(apszWords[1], &iDay) || iDay < 1 || iDay > 256)
            return false;
        xDate.uDay = static_cast<u8>(iDay - 1);
    }
    if (uWords > 2)
    {
        int iYear = 0;
        if (!GetFieldValue(apszWords[2], &iYear) || iYear < 0 || iYear > 0xFFFF)
            return false;
        xDate.uYear = static_cast<u16>(iYear);
    }
    return true;
}

// Reads hour, minute and second the same way as ParseDate: "08:05" sets two fields and keeps the
// second. Values are limited by the 8-bit fields, not by the clock.
bool Kelto_Time_System::ParseTime(const char* szText, Kelto_DateTime& xTime)
{
    char szCopy[uPARSE_BUFFER_SIZE];
    CopyForParsing(szText, szCopy);
    char* apszWords[3];
    bool bTooMany = false;
    const u32 uWords = SplitWords(szCopy, ':', apszWords, 3, bTooMany);
    if (bTooMany)
        return false;
    u8* apucFields[3] = {&xTime.uHour, &xTime.uMinute, &xTime.uSecond};
    for (u32 i = 0; i < uWords; ++i)
    {
        int iValue = 0;
        if (!GetFieldValue(apszWords[i], &iValue) || iValue < 0 || iValue > 255)
            return false;
        *apucFields[i] = static_cast<u8>(iValue);
    }
    return true;
}

bool Kelto_Time_System::IsLater(const Kelto_DateTime& xA, const Kelto_DateTime& xB)
{
    // Ordered from the most to the least significant field, so the first difference decides. The
    // weekday takes no part.
    const u32 auA[] = {xA.uYear, xA.uMonth, xA.uDay, xA.uHour, xA.uMinute, xA.uSecond};
    const u32 auB[] = {xB.uYear, xB.uMonth, xB.uDay, xB.uHour, xB.uMinute, xB.uSecond};
    for (u32 i = 0; i < 6; ++i)
        if (auA[i] != auB[i])
            return auA[i] > auB[i];
    return false;
}

bool Kelto_Time_System::IsEqual(const Kelto_DateTime& xA, const Kelto_DateTime& xB)
{
    return xA.uYear == xB.uYear && xA.uMonth == xB.uMonth && xA.uDay == xB.uDay && xA.uHour == xB.uHour &&
           xA.uMinute == xB.uMinute && xA.uSecond == xB.uSecond;
}

s32 Kelto_Time_System::DaysBetween(const Kelto_DateTime& xEndTime, const Kelto_DateTime& xStartTime)
{
    if (!IsLaterOrReport(xEndTime, xStartTime))
        return 0;
    return UncheckedDaysBetween(xEndTime, xStartTime);
}

// Counts steps of the hour and ignores minutes: 10:59 to 11:01 gives 1. Across midnight, 23:00 to
// 01:00 gives 24 + 1 - 23 = 2.
s32 Kelto_Time_System::HoursBetween(const Kelto_DateTime& xEndTime, const Kelto_DateTime& xStartTime)
{
    if (!IsLaterOrReport(xEndTime, xStartTime))
        return 0;
    return UncheckedDaysBetween(xEndTime, xStartTime) * 24 + xEndTime.uHour - xStartTime.uHour;
}

s32 Kelto_Time_System::MinutesBetween(const Kelto_DateTime& xEndTime, const Kelto_DateTime& xStartTime)
{
    if (!IsLaterOrReport(xEndTime, xStartTime))
        return 0;
    return (UncheckedDaysBetween(xEndTime, xStartTime) * 24 + xEndTime.uHour - xStartTime.uHour) * 60 +
           xEndTime.uMinute - xStartTime.uMinute;
}

// Exact to the second; the s32 result covers spans of up to about 68 years.
s32 Kelto_Time_System::SecondsBetween(const Kelto_DateTime& xEndTime, const Kelto_DateTime& xStartTime)
{
    if (!IsLaterOrReport(xEndTime, xStartTime))
        return 0;
    return ((UncheckedDaysBetween(xEndTime, xStartTime) * 24 + xEndTime.uHour - xStartTime.uHour) * 60 +
            xEndTime.uMinute - xStartTime.uMinute) *
               60 +
           xEndTime.uSecond - xStartTime.uSecond;
}

void Kelto_Time_System::ToLocalTime(Kelto_DateTime& xTime)
{
    // The bias is in minutes and is subtracted, so a bias of 60 turns 00:30 into 23:30 of the day
    // before. Working on one count of minutes since 1970 carries such a change through day, month
    // and year. The count is 64-bit because seconds since 1970 outgrow 32 bits in 2038.
    const s64 iMinutes = static_cast<s64>(DaysSince1970(xTime)) * 1440 + xTime.uHour * 60 + xTime.uMinute -
                         Platform_GetTimeZoneBias();
    Kelto_DateTime xLocal = xTime;
    Platform_UniversalTimeFromSeconds(iMinutes * 60, &xLocal);
    // Only whole minutes were converted, so 10:15:42 comes back with its seconds at 0.
    xLocal.uSecond = 0;
    xLocal.uDayOfWeek = xTime.uDayOfWeek;
    xTime = xLocal;
}
