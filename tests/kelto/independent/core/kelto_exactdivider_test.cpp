#include <gtest/gtest.h>

#include <random>

#include "kelto/independent/core/kelto_exactdivider.h"

// Against the plain remainder: odd divisors, powers of two, mixed ones (the
// pools' element sizes among them) and the extremes, each over the values
// near every multiple low down, near the top of the range and at random.
TEST(Kelto_ExactDivider, AgreesWithTheRemainder)
{
    const u32 auDivisors[] = {1, 2, 3, 7, 8, 12, 24, 40, 88, 176, 256, 1024, 2048, 6000, 0x7FFFFFFFu, 0x80000000u,
                              0xFFFFFFFFu};
    std::mt19937 xRandom(89);
    for (u32 uDivisor : auDivisors)
    {
        SCOPED_TRACE(uDivisor);
        Kelto_ExactDivider xDivider;
        xDivider.Init(uDivisor);
        auto Check = [&](u32 uValue) {
            const bool bMultiple = uValue % uDivisor == 0;
            ASSERT_EQ(bMultiple, xDivider.IsMultiple(uValue)) << uValue;
            if (bMultiple)
            {
                ASSERT_EQ(uValue / uDivisor, xDivider.DivideMultiple(uValue)) << uValue;
            }
        };
        for (u32 u = 0; u < 20000; ++u)
            Check(u);
        for (u32 u = 0; u < 20000; ++u)
            Check(0xFFFFFFFFu - u);
        for (u64 uMultiple = 0; uMultiple <= 0xFFFFFFFFull && uMultiple < 200ull * uDivisor; uMultiple += uDivisor)
            for (u32 uNear : {0u, 1u, 2u, 8u, 16u})
            {
                if (uMultiple + uNear <= 0xFFFFFFFFull)
                    Check(static_cast<u32>(uMultiple + uNear));
                if (uMultiple >= uNear)
                    Check(static_cast<u32>(uMultiple - uNear));
            }
        for (u32 u = 0; u < 20000; ++u)
        {
            const u32 uValue = static_cast<u32>(xRandom());
            Check(uValue);
            Check(uValue - uValue % uDivisor);
        }
    }
}

// The 64-bit quotient: exact for every multiple, above (2^64 - 1) / divisor
// for every other value, so that a compare with a count of elements takes
// neither a value between multiples nor one beyond the count (the offsets of
// addresses below a block wrap round to the top of the range).
TEST(Kelto_ExactDivider, QuotientOrAboveOverSixtyFourBits)
{
    const u32 auDivisors[] = {1, 3, 8, 24, 88, 176, 256, 2048, 6000, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    std::mt19937_64 xRandom(89);
    for (u32 uDivisor : auDivisors)
    {
        SCOPED_TRACE(uDivisor);
        Kelto_ExactDivider xDivider;
        xDivider.Init(uDivisor);
        const u64 uMaxQuotient = ~u64(0) / uDivisor;
        auto Check = [&](u64 uValue) {
            const u64 uQuotient = xDivider.QuotientOrAbove(uValue);
            if (uValue % uDivisor == 0)
            {
                ASSERT_EQ(uValue / uDivisor, uQuotient) << uValue;
            }
            else
            {
                ASSERT_GT(uQuotient, uMaxQuotient) << uValue;
            }
        };
        const u64 auCentres[] = {0, 0x100000000ull, 0x100000000ull * uDivisor, ~u64(0)};
        for (u64 uCentre : auCentres)
            for (u64 u = 0; u < 5000; ++u)
            {
                Check(uCentre + u);
                Check(uCentre - u);
            }
        for (u32 u = 0; u < 20000; ++u)
        {
            const u64 uValue = xRandom();
            Check(uValue);
            Check(uValue - uValue % uDivisor);
            Check(uValue - uValue % uDivisor + 1);
        }
    }
}
