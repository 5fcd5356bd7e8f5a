#ifndef KELTO_TEST_UNITTESTSUITE_H
#define KELTO_TEST_UNITTESTSUITE_H

// Helpers for GoogleTests of a whole file of built-in tests: the file's tests
// as the program's registry walks them, and buffers that end where a test's
// floats end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kelto/independent/unittest/kelto_unittest.h"

// The names of the registered tests that bOfSuite accepts, in the order the
// registry runs them (the reverse of registration). Fails the GoogleTest where
// one of them stands apart from the rest.
template <class F> std::vector<std::string> Kelto_TestSuiteWalk(F&& bOfSuite)
{
    std::vector<std::string> asWalk;
    bool bInSuite = false;
    bool bLeft = false;
    for (Kelto_UnitTest* pxTest = Kelto_GetUnitTestRegistry().GetHead(); pxTest; pxTest = pxTest->GetNext())
    {
        const std::string sName = pxTest->GetName().GetString();
        const bool bOf = bOfSuite(sName);
        if (bOf)
        {
            EXPECT_FALSE(bLeft) << sName << " is apart from the rest of its suite";
            asWalk.push_back(sName);
        }
        else if (bInSuite)
            bLeft = true;
        bInSuite = bOf;
    }
    return asWalk;
}

// A block of exactly the size asked for, 16-byte aligned: under the address
// sanitizer the byte after it is already out of bounds (the memory manager's
// blocks carry slack for their alignment, which would hide an overrun).
// Released with free().
inline void* Kelto_TestExactAllocate(std::size_t uSize)
{
    void* p = nullptr;
    if (posix_memalign(&p, 16, uSize) != 0)
        return nullptr;
    return p;
}

// Declares, in the namespace where a test file's .inl is included, the
// memory manager's allocation and release as exact blocks.
#define KELTO_TEST_EXACT_BUFFERS                                                                      \
    inline void* Kelto_Mem_Allocate(std::size_t uSize, std::size_t, const char*, int, u32)           \
    {                                                                                                \
        return Kelto_TestExactAllocate(uSize);                                                       \
    }                                                                                                \
    inline void Kelto_Mem_Deallocate(void* p, const char*, int) { std::free(p); }

#endif
