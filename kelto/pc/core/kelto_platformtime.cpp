/*
 * Fills calendar date-times from the machine's local time, or a set override, and from UTC
 * seconds; both conversions end in the same field mapping.
 */
#include <ctime>

#include "kelto/independent/core/kelto_timesystem.h"

namespace
{
void FromTm(const std::tm& xTm, Kelto_DateTime* pxDateTime)
{
    pxDateTime->uYear = static_cast<u16>(xTm.tm_year + 1900);
    // Month and day are both stored from zero: 1 January becomes month 0, day 0, while the year is
    // the full number.
    pxDateTime->uMonth = static_cast<u8>(xTm.tm_mon);
    pxDateTime->uDay = static_cast<u8>(xTm.tm_mday - 1);
    pxDateTime->uDayOfWeek = static_cast<u8>(xTm.tm_wday);
    pxDateTime->uHour = static_cast<u8>(xTm.tm_hour);
    pxDateTime->uMinute = static_cast<u8>(xTm.tm_min);
    // tm_sec can be 60 in a leap second; it is held at 59.
    pxDateTime->uSecond = static_cast<u8>(xTm.tm_sec > 59 ? 59 : xTm.tm_sec);
}
} // namespace

namespace
{
// Set by tests that need a time of day of their own; the machine clock otherwise.
const Kelto_DateTime* s_pxLocalTimeOverride = nullptr;
} // namespace

// Only the pointer is kept, so the object must outlive its use; null restores the machine clock.
void Platform_SetLocalTimeOverride(const Kelto_DateTime* pxDateTime) { s_pxLocalTimeOverride = pxDateTime; }

void Platform_GetLocalTime(Kelto_DateTime* pxDateTime)
{
    if (s_pxLocalTimeOverride)
    {
        *pxDateTime = *s_pxLocalTimeOverride;
        return;
    }
    const std::time_t iNow = std::time(nullptr);
    std::tm xTm{};
    localtime_r(&iNow, &xTm);
    FromTm(xTm, pxDateTime);
}

void Platform_UniversalTimeFromSeconds(s64 iSecondsSince1970, Kelto_DateTime* pxDateTime)
{
    const std::time_t iTime = static_cast<std::time_t>(iSecondsSince1970);
    std::tm xTm{};
    gmtime_r(&iTime, &xTm);
    FromTm(xTm, pxDateTime);
}

Kelto_DateTime& Kelto_DateTime::SetFromUTC(u32 uSecondsSince1970)
{
    // Widening from unsigned keeps counts above 2147483647 positive.
    Platform_UniversalTimeFromSeconds(static_cast<s64>(uSecondsSince1970), this);
    return *this;
}
