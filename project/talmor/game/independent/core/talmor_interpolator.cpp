/*
 * One limiter, built on first use, serves the empty reads of all interpolator types, so they are
 * throttled together.
 */
#include "project/talmor/game/independent/core/talmor_interpolator.h"

#include "kelto/independent/debugging/kelto_reportlimiter.h"

Kelto_ReportLimiter& Talmor_Interpolator_GetNoDataLimiter()
{
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}

void Talmor_Interpolator_ReportNoData()
{
    KELTO_LIMITED_ASSERTF(Talmor_Interpolator_GetNoDataLimiter(), "No data in interpolator");
}
