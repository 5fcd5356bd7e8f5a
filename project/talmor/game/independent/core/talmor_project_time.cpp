// The game's date and time conventions: a 12-hour clock and day, month,
// four-digit year.

#include "kelto/independent/core/kelto_project.h"
#include "kelto/independent/debugging/kelto_assert.h"

int Kelto_Project_GetTimeFormat() { return 1; }

int Kelto_Project_GetDateFormat() { return 1; }

// Days count from 0 for Sunday to 6 for Saturday, the numbering of tm_wday in the C library.
const Kelto_UnicodeChar* Kelto_Project_GetWeekDayName(int iWeekDay)
{
    static const Kelto_UnicodeChar* const s_awszNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                           u"Thursday", u"Friday", u"Saturday"};
    KELTO_ASSERT(iWeekDay >= 0 && iWeekDay < 7, "invalid week day");
    // The range is tested apart from the assert, so even where the assert does not stop the
    // program a bad index never reads outside the table, and the caller gets a string rather than
    // null.
    return (iWeekDay >= 0 && iWeekDay < 7) ? s_awszNames[iWeekDay] : u"";
}

const Kelto_UnicodeChar* Kelto_Project_GetShortWeekDayName(int iWeekDay)
{
    // Must keep the same order as the long names, since both take the same index.
    static const Kelto_UnicodeChar* const s_awszNames[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    KELTO_ASSERT(iWeekDay >= 0 && iWeekDay < 7, "invalid week day");
    return (iWeekDay >= 0 && iWeekDay < 7) ? s_awszNames[iWeekDay] : u"";
}

// Months count from 0, like tm_mon: March is 2, and 12 is already out of range.
const Kelto_UnicodeChar* Kelto_Project_GetMonthName(int iMonth)
{
    static const Kelto_UnicodeChar* const s_awszNames[] = {u"January", u"February", u"March",     u"April",
                                                           u"May",     u"June",     u"July",      u"August",
                                                           u"September", u"October", u"November", u"December"};
    KELTO_ASSERT(iMonth >= 0 && iMonth < 12, "invalid week day");
    return (iMonth >= 0 && iMonth < 12) ? s_awszNames[iMonth] : u"";
}
