#ifndef KELTO_TEST_RESIDENTMEMORY_H
#define KELTO_TEST_RESIDENTMEMORY_H

// The process's resident size, for tests that check memory is made resident
// (or given back) only as far as it is used.

#include <unistd.h>

#include <cstdio>

// The process's resident size in kB, from the kernel's own count; -1 when it
// cannot be read.
inline long Kelto_TestResidentKB()
{
    long lPages = 0;
    long lResident = 0;
    FILE* pxFile = std::fopen("/proc/self/statm", "r");
    if (!pxFile)
        return -1;
    const bool bRead = std::fscanf(pxFile, "%ld %ld", &lPages, &lResident) == 2;
    std::fclose(pxFile);
    return bRead ? lResident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

#endif
