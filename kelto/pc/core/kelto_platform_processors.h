#ifndef KELTO_PLATFORM_PROCESSORS_H
#define KELTO_PLATFORM_PROCESSORS_H

// How many processors this process may keep busy at once. The machine's count
// overstates it whenever the process is pinned to some CPUs (taskset, a
// container's cpuset) or given a CPU quota by its control group: a worker per
// machine CPU then only adds threads that wait for each other.

#include <sched.h>

#include <cstddef>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_types.h"

// The CPU-limit files of one control group; null where the file does not exist.
struct Platform_CgroupCPUFiles
{
    const char* szCpuMax;    // version 2 "cpu.max": "<quota|max> <period>"
    const char* szCfsQuota;  // version 1 "cpu.cfs_quota_us": microseconds, -1 for none
    const char* szCfsPeriod; // version 1 "cpu.cfs_period_us"
};

// The processors a process may use: the CPUs of its affinity set (the machine's
// count when the set is unknown, pxAffinity null), lowered to the tightest quota
// of the given control groups (quota over period, rounded up), and at least 1.
// A group's limit holds for every group below it, so pass every level from the
// process's own group up to the root. Files that cannot be read as a limit set
// none.
u32 Platform_CountUsableProcessors(const cpu_set_t* pxAffinity, std::size_t uAffinityBytes, u32 uMachineProcessors,
                                   const Platform_CgroupCPUFiles* pxGroups, u32 uNumGroups);

// A control group whose CPU limit holds for the process, as a folder of its mount.
struct Platform_CgroupFolder
{
    std::string sPath;
    bool bVersion2; // "cpu.max" there, else version 1's "cpu.cfs_quota_us" and "cpu.cfs_period_us"
};

// The process's own control group and every group above it that its mounts show, in the
// version 2 hierarchy and in the version 1 hierarchy of the CPU controller, from the texts
// of /proc/self/mountinfo and /proc/self/cgroup.
std::vector<Platform_CgroupFolder> Platform_FindCgroupCPUFolders(const std::string& sMountInfo,
                                                                 const std::string& sCgroups);

// The processors this process may use, from its affinity and control groups as the kernel
// reports them now.
u32 Platform_CountProcessProcessors();

#endif
