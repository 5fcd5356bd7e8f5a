// Benchmarks of the checked memory copy for every pairing of seven pointer
// alignments and eleven copy sizes. Every copy writes zeros over zeros
// between two separate buffers, each large enough for the largest copy from
// the largest alignment step.

#define KELTO_PERFORMANCETEST_FILE_ORDER KELTO_PERFORMANCETEST_ORDER_MEMCPY
#include "kelto/independent/unittest/kelto_performancetest.h"

#include "kelto/independent/core/memory/kelto_mem.h"

uintptr_t Kelto_PerformanceTestAlignedAddress(uintptr_t uStart, u32 uAlignment)
{
    if (uAlignment <= 1)
        return uStart;
    if (uAlignment == 2)
        return uStart + (uStart & 1);
    // The next multiple strictly above the start, a whole step past an aligned start.
    return uStart + uAlignment - (uStart & (uAlignment - 1));
}

namespace
{
const u32 BUFFER_BYTES = 1048576 + 64;
const u32 COPIES = 1000;
const u32 LARGEST_SIZE = 1048576;
const u32 LARGEST_SIZE_COPIES = 100;

u8 s_acDestination[BUFFER_BYTES];
u8 s_acSource[BUFFER_BYTES];

class SetUp
{
public:
    SetUp() {}
};
SetUp s_xSetUp KELTO_PERFORMANCETEST_IN_FILE_ORDER;

u8* Aligned(u8* pcBuffer, u32 uAlignment)
{
    return reinterpret_cast<u8*>(Kelto_PerformanceTestAlignedAddress(reinterpret_cast<uintptr_t>(pcBuffer), uAlignment));
}

constexpr u32 CopiesOf(u32 uSize)
{
    return uSize == LARGEST_SIZE ? LARGEST_SIZE_COPIES : COPIES;
}

// The pointers are worked out before the loop, so the loop holds only the
// call: the size-0 benchmarks time the call and its checks.
#define KELTO_MEMCPY_TIMED(A, S)                                                                     \
    KELTO_PERFORMANCETEST_TIMED void TimeAligned##A##_Size##S()                                      \
    {                                                                                                \
        u8* pcDestination = Aligned(s_acDestination, A);                                             \
        const u8* pcSource = Aligned(s_acSource, A);                                                 \
        for (u32 u = 0; u < CopiesOf(S); ++u)                                                        \
            Kelto_Mem::Copy(pcDestination, pcSource, S);                                             \
    }

#define KELTO_MEMCPY_TEST(A, S)                                                                      \
    Kelto_PerformanceTestOf<TimeAligned##A##_Size##S> s_xAligned##A##_Size##S                        \
        KELTO_PERFORMANCETEST_IN_FILE_ORDER("Memcpy: Aligned" #A "_Size" #S);

#define KELTO_MEMCPY_SIZES(M, A)                                                                     \
    M(A, 0) M(A, 1) M(A, 2) M(A, 4) M(A, 1024) M(A, 2048) M(A, 4096) M(A, 8192) M(A, 16384) M(A, 32768) \
        M(A, 1048576)

#define KELTO_MEMCPY_ALL(M)                                                                          \
    KELTO_MEMCPY_SIZES(M, 1)                                                                         \
    KELTO_MEMCPY_SIZES(M, 2)                                                                         \
    KELTO_MEMCPY_SIZES(M, 4)                                                                         \
    KELTO_MEMCPY_SIZES(M, 8)                                                                         \
    KELTO_MEMCPY_SIZES(M, 16)                                                                        \
    KELTO_MEMCPY_SIZES(M, 32)                                                                        \
    KELTO_MEMCPY_SIZES(M, 64)

KELTO_MEMCPY_ALL(KELTO_MEMCPY_TIMED)

KELTO_PERFORMANCETEST_TIMED void GroupEnd() {}

KELTO_MEMCPY_ALL(KELTO_MEMCPY_TEST)
Kelto_PerformanceTestDummy s_xDummy KELTO_PERFORMANCETEST_IN_FILE_ORDER(GroupEnd);
} // namespace
