/*
 * Checks clock formatting, calendar arithmetic, differences and text parsing against values worked
 * out by hand. Inputs come from Date, which takes calendar numbers counted from one, and results
 * are compared as whole strings or single fields. The parsing test carries one Kelto_DateTime
 * through successive calls, so the order of its lines matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/core/kelto_timesystem.h"

namespace
{
// Month and day are stored counting from zero: 16 December goes in as month 11, day 15. Nothing is
// range-checked, and a month or day of 0 would wrap to 255.
Kelto_DateTime Date(u16 uYear, u8 uMonth, u8 uDay, u8 uHour = 0, u8 uMinute = 0, u8 uSecond = 0)
{
    Kelto_DateTime x = {};
    x.uYear = uYear;
    x.uMonth = static_cast<u8>(uMonth - 1);
    x.uDay = static_cast<u8>(uDay - 1);
    x.uHour = uHour;
    x.uMinute = uMinute;
    x.uSecond = uSecond;
    return x;
}

// Needs a terminated text. The copy stays fixed whatever later Format calls do with the text they
// return.
std::u16string TextTimesystem(const Kelto_UnicodeChar* wsz) { return std::u16string(wsz); }
} // namespace

// The game's conventions: 12-hour clock, day/month/four-digit year.
TEST(KeltoTimeSystem, FormatsTimesAndDates)
{
    const Kelto_DateTime x = Date(2026, 12, 16, 0, 5, 9);
    EXPECT_EQ(TextTimesystem(Kelto_Time_System::FormatTime(x, true)), u"12:05:09am");
    EXPECT_EQ(TextTimesystem(Kelto_Time_System::FormatTime(x, false)), u"12:05am");
    EXPECT_EQ(TextTimesystem(Kelto_Time_System::FormatTime(Date(2026, 1, 1, 13, 0), false)), u"1:00pm");
    EXPECT_EQ(TextTimesystem(Kelto_Time_System::FormatTime(Date(2026, 1, 1, 12, 30), false)), u"12:30pm");
    EXPECT_EQ(TextTimesystem(Kelto_Time_System::FormatDate(x, 0)), u"16/12/2026");
    EXPECT_EQ(TextTimesystem(Kelto_Time_System::FormatDate(x, 1)), u"Wed 16/12/2026");
    EXPECT_EQ(TextTimesystem(Kelto_Time_System::FormatDate(x, 2)), u"Wednesday 16 December, 2026");
    EXPECT_EQ(TextTimesystem(Kelto_Time_System::FormatDateTime(x, 0)), u"12:05am 16/12/2026");
    // Copied before the next call, so the comparison is between two texts and not between a
    // pointer and itself.
    const std::u16string xBefore = TextTimesystem(Kelto_Time_System::FormatDate(x, 0));
    EXPECT_EQ(TextTimesystem(Kelto_Time_System::FormatDate(x, 3)), xBefore); // unknown style: unchanged
}

TEST(KeltoTimeSystem, CalendarArithmetic)
{
    // Day 0 was a Thursday and is expected as 4, so Sunday counts as 0. Day 789 (365 + 365 + 59)
    // gives (789 + 4) mod 7 = 2, a Tuesday.
    struct Case { Kelto_DateTime xDate; s32 iDaysSince1970; u32 uDayOfWeek; };
    const Case axCases[] = {
        {Date(1970, 1, 1), 0, 4},       {Date(1972, 2, 29), 789, 2},  {Date(1972, 3, 1), 790, 3},
        {Date(2003, 12, 31), 12417, 3}, {Date(2004, 1, 1), 12418, 4}, {Date(2000, 2, 29), 11016, 2},
        {Date(2026, 12, 16), 20803, 3}, {Date(1969, 12, 31), -1, 3},
    };
    for (const Case& c : axCases)
    {
        EXPECT_EQ(Kelto_Time_System::DaysSince1970(c.xDate), c.iDaysSince1970) << c.xDate.uYear;
        EXPECT_EQ(Kelto_Time_System::DayOfWeek(c.xDate), c.uDayOfWeek) << c.xDate.uYear;
        // SetFromUTC is given an unsigned second count, in which day -1 would wrap to a huge
        // value, so the way back is tried from 1970 on.
        if (c.iDaysSince1970 < 0)
            continue;
        // Noon plus 7 s of that day, back from its second count.
        Kelto_DateTime xBack{};
        // The largest case, 20803 * 86400 + 43207, is about 1.8e9 and fits 32 bits. The returned
        // reference must be the object itself, which allows chained use.
        const Kelto_DateTime& xSame = xBack.SetFromUTC(static_cast<u32>(c.iDaysSince1970) * 86400u + 43207u);
        EXPECT_EQ(&xSame, &xBack);
        EXPECT_TRUE(xBack.uYear == c.xDate.uYear && xBack.uMonth == c.xDate.uMonth && xBack.uDay == c.xDate.uDay &&
                    xBack.uHour == 12 && xBack.uMinute == 0 && xBack.uSecond == 7)
            << c.xDate.uYear;
    }
    // Years divisible by 100 are leap years only if 400 divides them too, which separates 2000
    // from 1900.
    EXPECT_TRUE(Kelto_Time_System::IsLeapYear(2000));
    EXPECT_TRUE(Kelto_Time_System::IsLeapYear(2004));
    EXPECT_FALSE(Kelto_Time_System::IsLeapYear(1900));
    EXPECT_FALSE(Kelto_Time_System::IsLeapYear(2003));
    // The result counts the days before the date: 31 + 29 = 60 with the leap day, 59 when the flag
    // leaves it out.
    EXPECT_EQ(Kelto_Time_System::DayOfYear(Date(2012, 3, 1), true), 60u);
    EXPECT_EQ(Kelto_Time_System::DayOfYear(Date(2012, 3, 1), false), 59u);
}

TEST(KeltoTimeSystem, Differences)
{
    // The later date comes first. Swapping the two gives 0, not -2.
    EXPECT_EQ(Kelto_Time_System::DaysBetween(Date(2012, 3, 1), Date(2012, 2, 28)), 2);
    EXPECT_EQ(Kelto_Time_System::DaysBetween(Date(2012, 2, 28), Date(2012, 3, 1)), 0);
    EXPECT_EQ(Kelto_Time_System::DaysBetween(Date(2013, 1, 1), Date(2011, 12, 31)), 367);
    EXPECT_EQ(Kelto_Time_System::HoursBetween(Date(2012, 1, 2, 1), Date(2012, 1, 1, 23)), 2);
    EXPECT_EQ(Kelto_Time_System::MinutesBetween(Date(2012, 1, 1, 1, 5), Date(2012, 1, 1, 0, 50)), 15);
    EXPECT_EQ(Kelto_Time_System::SecondsBetween(Date(2012, 1, 1, 0, 1, 2), Date(2012, 1, 1, 0, 0, 59)), 3);
    EXPECT_EQ(Kelto_Time_System::SecondsBetween(Date(2012, 1, 1), Date(2012, 1, 1)), 0);
    EXPECT_TRUE(Kelto_Time_System::IsEqual(Date(2012, 1, 1, 2, 3, 4), Date(2012, 1, 1, 2, 3, 4)));
    EXPECT_TRUE(Kelto_Time_System::IsLater(Date(2012, 1, 1, 2, 3, 5), Date(2012, 1, 1, 2, 3, 4)));
}

TEST(KeltoTimeSystem, ParsesBuildDatesAndTimes)
{
    // Odd starting values show which fields a parse writes: the hour must still be 5 after
    // ParseDate.
    Kelto_DateTime x = Date(1999, 5, 5, 5, 5, 5);
    EXPECT_TRUE(Kelto_Time_System::ParseDate("jan 12 2012", x));
    Kelto_DateTime xPadded = x;
    EXPECT_TRUE(Kelto_Time_System::ParseDate("Jan  02 2012", xPadded));
    EXPECT_EQ(xPadded.uDay, 1);
    EXPECT_EQ(x.uYear, 2012);
    EXPECT_EQ(x.uMonth, 0);
    EXPECT_EQ(x.uDay, 11);
    EXPECT_EQ(x.uHour, 5);
    // Each refused text has one defect: trailing characters, an unknown month, a letter after the
    // day, or day 0, which has no zero-based form.
    EXPECT_FALSE(Kelto_Time_System::ParseDate("Jan 12 2012 x", x));
    EXPECT_FALSE(Kelto_Time_System::ParseDate("Foo 12 2012", x));
    EXPECT_FALSE(Kelto_Time_System::ParseDate("Jan 12x 2012", x));
    EXPECT_FALSE(Kelto_Time_System::ParseDate("Jan 0 2012", x));

    EXPECT_TRUE(Kelto_Time_System::ParseTime("13:45:07", x)); // leading zeros as in build times
    EXPECT_EQ(x.uHour, 13);
    EXPECT_EQ(x.uMinute, 45);
    EXPECT_EQ(x.uSecond, 7);
    EXPECT_FALSE(Kelto_Time_System::ParseTime("1:2:3:4", x));
    EXPECT_FALSE(Kelto_Time_System::ParseTime("1:x:3", x));
    // 300 does not fit the 8-bit minute and would be stored as 44 if it were narrowed unchecked.
    EXPECT_FALSE(Kelto_Time_System::ParseTime("1:300:3", x));
}
