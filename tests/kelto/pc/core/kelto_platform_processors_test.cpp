/*
 * Checks how the number of usable CPUs is worked out from a process's affinity and its control
 * groups. Two tables drive the pure parts: one passes affinity sets and quota texts to
 * Platform_CountUsableProcessors, the other passes mount and group listings to
 * Platform_FindCgroupCPUFolders, so neither depends on the machine running the tests. The last
 * test uses the live kernel instead, comparing Platform_GetNumHardwareThreads on a pinned thread
 * with its unpinned answer.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "kelto/pc/core/kelto_platform_multithread.h"
#include "kelto/pc/core/kelto_platform_processors.h"

namespace
{
// A process pinned to some CPUs of a 16-CPU machine, under the control groups given.
struct ProcessorCase
{
    const char* szWhat;
    std::vector<int> aiAffinity; // empty: the affinity could not be read
    // The fallback when the affinity is unknown; with a known affinity the expected counts do not
    // depend on it.
    u32 uMachine;
    // Each entry holds three texts: version 2's quota and period in one file, then version 1's
    // quota and version 1's period in a file each.
    std::vector<Platform_CgroupCPUFiles> axGroups; // from the process's own group up
    u32 uExpected;
};

// A file that does not exist, as distinct from an empty one, which the "empty files" row passes as
// "".
const char* const NO_FILE = nullptr;

// The expected count is the smallest of the affinity count and each level's quota divided by its
// period, rounded up, and is at least 1. So 150000 / 100000 gives 2, 20000 / 100000 gives 1, and
// with the affinity unknown 250000 / 50000 gives 5 although the machine has 16. "max" and -1 mean
// no limit at that level, but a parent's limit still applies. The largest 64-bit quota must not
// turn into a small count when it is narrowed to 32 bits.
const ProcessorCase s_axCases[] = {
    {"pinned to two CPUs (taskset -c 0,1)", {0, 1}, 16, {}, 2},
    {"pinned to one CPU", {7}, 16, {}, 1},
    {"CPUs spread past the first word of the set", {0, 63, 64, 200}, 256, {}, 4},
    {"affinity unknown: the machine's count", {}, 8, {}, 8},
    {"affinity unknown on a machine that reports none", {}, 0, {}, 1},

    {"version 2 without a quota", {0, 1, 2, 3}, 16, {{"max 100000\n", NO_FILE, NO_FILE}}, 4},
    {"version 2 quota of one and a half CPUs rounds up", {0, 1, 2, 3, 4, 5, 6, 7}, 16,
     {{"150000 100000\n", NO_FILE, NO_FILE}}, 2},
    {"version 2 quota of exactly three CPUs", {0, 1, 2, 3, 4, 5, 6, 7}, 16, {{"300000 100000", NO_FILE, NO_FILE}}, 3},
    {"version 2 quota below one CPU still leaves one", {0, 1, 2, 3}, 16, {{"20000 100000\n", NO_FILE, NO_FILE}}, 1},
    {"version 2 quota above the affinity", {0, 1}, 16, {{"800000 100000\n", NO_FILE, NO_FILE}}, 2},
    {"version 2 quota with affinity unknown", {}, 16, {{"250000 50000\n", NO_FILE, NO_FILE}}, 5},
    {"a parent's quota holds below it", {0, 1, 2, 3, 4, 5, 6, 7}, 16,
     {{"max 100000\n", NO_FILE, NO_FILE}, {"300000 100000\n", NO_FILE, NO_FILE}, {NO_FILE, NO_FILE, NO_FILE}}, 3},
    {"the tightest level holds", {0, 1, 2, 3, 4, 5, 6, 7}, 16,
     {{"600000 100000\n", NO_FILE, NO_FILE}, {"200000 100000\n", NO_FILE, NO_FILE},
      {"400000 100000\n", NO_FILE, NO_FILE}},
     2},

    {"version 1 without a quota", {0, 1, 2}, 16, {{NO_FILE, "-1\n", "100000\n"}}, 3},
    {"version 1 quota of two and a half CPUs rounds up", {0, 1, 2, 3, 4, 5}, 16, {{NO_FILE, "250000\n", "100000\n"}},
     3},
    {"version 1 quota without its period", {0, 1, 2, 3}, 16, {{NO_FILE, "100000\n", NO_FILE}}, 4},
    {"version 1 parent quota", {0, 1, 2, 3}, 16, {{NO_FILE, "-1\n", "100000\n"}, {NO_FILE, "100000\n", "100000\n"}}, 1},

    // Texts that are not a quota set no limit.
    {"quota not a number", {0, 1, 2, 3}, 16, {{"abc 100000\n", NO_FILE, NO_FILE}}, 4},
    {"quota without a period", {0, 1, 2, 3}, 16, {{"150000\n", NO_FILE, NO_FILE}}, 4},
    {"period of zero", {0, 1, 2, 3}, 16, {{"150000 0\n", NO_FILE, NO_FILE}}, 4},
    {"quota of zero", {0, 1, 2, 3}, 16, {{"0 100000\n", NO_FILE, NO_FILE}}, 4},
    {"negative quota", {0, 1, 2, 3}, 16, {{"-5 100000\n", NO_FILE, NO_FILE}}, 4},
    {"a third field", {0, 1, 2, 3}, 16, {{"150000 100000 7\n", NO_FILE, NO_FILE}}, 4},
    {"quota beyond 64 bits", {0, 1, 2, 3}, 16, {{"99999999999999999999999 1\n", NO_FILE, NO_FILE}}, 4},
    {"version 1 quota with a unit", {0, 1, 2, 3}, 16, {{NO_FILE, "100000us\n", "100000\n"}}, 4},
    {"empty files", {0, 1, 2, 3}, 16, {{"", "", ""}}, 4},
    {"the largest quota", {0, 1, 2}, 16, {{"18446744073709551615 1\n", NO_FILE, NO_FILE}}, 3},
};

u32 Count(const ProcessorCase& rxCase)
{
    // Must stay above the highest CPU number in the table, which is 200; a CPU outside the set
    // would be ignored and the case would count short.
    const int iSetCPUs = 256;
    cpu_set_t* pxSet = CPU_ALLOC(iSetCPUs);
    const std::size_t uBytes = CPU_ALLOC_SIZE(iSetCPUs);
    // CPU_ALLOC does not promise a cleared set.
    CPU_ZERO_S(uBytes, pxSet);
    for (int iCPU : rxCase.aiAffinity)
        CPU_SET_S(iCPU, uBytes, pxSet);
    // An empty list is passed as a null set, meaning the affinity is unknown, rather than as a set
    // with no CPUs in it.
    const u32 uCount =
        Platform_CountUsableProcessors(rxCase.aiAffinity.empty() ? nullptr : pxSet, uBytes, rxCase.uMachine,
                                       rxCase.axGroups.data(), static_cast<u32>(rxCase.axGroups.size()));
    CPU_FREE(pxSet);
    return uCount;
}

// What /proc/self/mountinfo and /proc/self/cgroup say, and the folders whose limits hold
// ("2:" for version 2, "1:" for version 1), from the process's own group up.
struct FolderCase
{
    const char* szWhat;
    const char* szMountInfo;
    // Each line reads "id:controllers:path"; version 2 is the line with id 0 and no controllers.
    const char* szCgroups;
    std::vector<std::string> asExpected;
};

// The mount's root is taken off the group's path and the rest is added to the mount point, then
// the parents follow up to the mount point. With root /docker/abc, the group /docker/abc/inner
// gives /sys/fs/cgroup/inner and then /sys/fs/cgroup. The root has to match whole components, so
// /docker/abcd gives nothing. Controllers match by whole name too: cpuacct alone is not cpu. The
// number of optional fields before the " - " varies, so the file system type can only be found
// after that separator.
const FolderCase s_axFolderCases[] = {
    {"both hierarchies at the root (version 1 with version 2 beside it)",
     "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
     "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
     "38 36 0:34 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n"
     "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n",
     "4:memory:/limited\n3:cpuacct:/elsewhere\n1:cpu:/\n0::/\n",
     {"2:/sys/fs/cgroup/unified", "1:/sys/fs/cgroup/cpu"}},
    {"version 2 only, a nested group and its parents",
     "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n",
     "0::/user.slice/user-1000.slice/session-2.scope\n",
     {"2:/sys/fs/cgroup/user.slice/user-1000.slice/session-2.scope", "2:/sys/fs/cgroup/user.slice/user-1000.slice",
      "2:/sys/fs/cgroup/user.slice", "2:/sys/fs/cgroup"}},
    {"a container's own group mounted as the root",
     "700 690 0:26 /docker/abc /sys/fs/cgroup ro,nosuid master:9 - cgroup2 cgroup rw\n", "0::/docker/abc\n",
     {"2:/sys/fs/cgroup"}},
    {"a group inside the container's",
     "700 690 0:26 /docker/abc /sys/fs/cgroup ro,nosuid - cgroup2 cgroup rw\n", "0::/docker/abc/inner/\n",
     {"2:/sys/fs/cgroup/inner", "2:/sys/fs/cgroup"}},
    {"a group the mount does not show",
     "700 690 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup rw\n", "0::/docker/abcd\n", {}},
    {"version 1 with the CPU controller beside another",
     "40 36 0:35 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n",
     "5:cpu,cpuacct:/kube/pod1\n",
     {"1:/sys/fs/cgroup/cpu,cpuacct/kube/pod1", "1:/sys/fs/cgroup/cpu,cpuacct/kube", "1:/sys/fs/cgroup/cpu,cpuacct"}},
    {"version 1 without the CPU controller",
     "38 36 0:34 / /sys/fs/cgroup/cpuacct rw - cgroup cgroup rw,cpuacct\n", "3:cpuacct:/x\n", {}},
    {"no control groups mounted", "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n", "0::/\n", {}},
    {"lines cut short", "30 23 0:26 / /sys/fs/cgroup rw -\n37 36\n", "0:\n1:cpu\n", {}},
};

// The CPUs this thread may run on now.
std::vector<int> AllowedCPUs()
{
    cpu_set_t xSet;
    CPU_ZERO(&xSet);
    std::vector<int> aiCPUs;
    // The call fails if the kernel's CPU mask is larger than cpu_set_t; the empty result then
    // stops the calling test at its first assertion.
    if (sched_getaffinity(0, sizeof(xSet), &xSet) != 0)
        return aiCPUs;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &xSet))
            aiCPUs.push_back(i);
    return aiCPUs;
}
} // namespace

TEST(PlatformProcessors, CountsTheCPUsTheProcessMayUse)
{
    for (const ProcessorCase& rxCase : s_axCases)
        EXPECT_EQ(Count(rxCase), rxCase.uExpected) << rxCase.szWhat;
}

TEST(PlatformProcessors, FindsTheControlGroupsAboveTheProcess)
{
    for (const FolderCase& rxCase : s_axFolderCases)
    {
        std::vector<std::string> asFound;
        const std::vector<Platform_CgroupFolder> axFolders =
            Platform_FindCgroupCPUFolders(rxCase.szMountInfo, rxCase.szCgroups);
        for (const Platform_CgroupFolder& rxFolder : axFolders)
            asFound.push_back((rxFolder.bVersion2 ? "2:" : "1:") + rxFolder.sPath);
        // Comparing whole vectors checks the order as well: the process's own group first, its
        // parents after it, and version 2 before version 1.
        EXPECT_EQ(asFound, rxCase.asExpected) << rxCase.szWhat;
    }
}

// The same count from the kernel's own answers, on a thread pinned as taskset pins a process.
TEST(PlatformProcessors, FollowsThePinnedAffinity)
{
    const std::vector<int> aiAllowed = AllowedCPUs();
    ASSERT_FALSE(aiAllowed.empty());
    const u32 uUnpinned = Platform_GetNumHardwareThreads();
    // A quota can only lower the count below the affinity.
    EXPECT_LE(uUnpinned, aiAllowed.size());

    const size_t auPins[] = {1, 2};
    for (size_t uPin : auPins)
    {
        if (aiAllowed.size() < uPin)
            continue;
        u32 uPinned = 0;
        bool bPinned = false;
        // Affinity belongs to a thread, so a short-lived thread takes the pin and the test's own
        // thread keeps its CPUs. The results are carried out in variables because a failed ASSERT
        // inside the lambda would return from the lambda only.
        std::thread([&] {
            cpu_set_t xSet;
            CPU_ZERO(&xSet);
            for (size_t i = 0; i < uPin; ++i)
                CPU_SET(aiAllowed[i], &xSet);
            bPinned = sched_setaffinity(0, sizeof(xSet), &xSet) == 0;
            uPinned = Platform_GetNumHardwareThreads();
        }).join();
        ASSERT_TRUE(bPinned);
        // A control group's quota may allow fewer CPUs than the pin; it is the same pinned or not.
        EXPECT_EQ(uPinned, std::min<u32>(static_cast<u32>(uPin), uUnpinned)) << uPin << " CPUs pinned";
    }
}
