/*
 * Works out how many processors this process may use, as the smallest of its CPU affinity and the
 * control-group CPU quotas that apply to it. Platform_CountProcessProcessors gathers the system's
 * answers: the affinity mask, the mount and group lists, and the quota texts of the folders found
 * from them. Finding the folders and doing the count are separate functions that work purely on
 * their arguments, so both can be run on made-up input. Throughout, a limit of 0 means "no limit",
 * and text that cannot be parsed is treated the same way.
 */
#include "kelto/pc/core/kelto_platform_processors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// A positive decimal count at p (no sign, no overflow); p moves past it.
bool ReadPositive(const char*& p, u64& ruValue)
{
    if (*p < '0' || *p > '9')
        return false;
    u64 uValue = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const u64 uDigit = static_cast<u64>(*p - '0');
        // Tests before multiplying: uValue * 10 + uDigit fits exactly when uValue is at most
        // (UINT64_MAX - uDigit) / 10. On overflow ruValue is left unset.
        if (uValue > (UINT64_MAX - uDigit) / 10u)
            return false;
        uValue = uValue * 10u + uDigit;
    }
    ruValue = uValue;
    // Zero counts as a failure, which is what keeps CPUsOfQuota from dividing by a zero period.
    return uValue != 0;
}

// Whether only blanks follow; a field with anything else after it is not a count.
bool AtEnd(const char* p)
{
    return *SkipBlanks(p) == 0;
}

// Rounds up, so a quota of 150000 per 100000 gives 2 CPUs. Both inputs are positive, so the result
// is at least 1 and cannot be mistaken for the 0 that means no limit.
u32 CPUsOfQuota(u64 uQuota, u64 uPeriod)
{
    const u64 uCPUs = uQuota / uPeriod + (uQuota % uPeriod != 0 ? 1u : 0u);
    return uCPUs > UINT32_MAX ? UINT32_MAX : static_cast<u32>(uCPUs);
}

// 0: the group sets no limit (or says nothing readable).
u32 CPUsOfVersion2(const char* szCpuMax)
{
    const char* p = SkipBlanks(szCpuMax);
    if (std::strncmp(p, "max", 3) == 0 && (p[3] == 0 || IsBlank(p[3])))
        return 0;
    u64 uQuota = 0;
    u64 uPeriod = 0;
    // The blank is required, so a quota with no period after it sets no limit. "200000 100000"
    // passes both reads and gives 2.
    if (!ReadPositive(p, uQuota) || !IsBlank(*p))
        return 0;
    p = SkipBlanks(p);
    if (!ReadPositive(p, uPeriod) || !AtEnd(p))
        return 0;
    return CPUsOfQuota(uQuota, uPeriod);
}

u32 CPUsOfVersion1(const char* szQuota, const char* szPeriod)
{
    const char* pQuota = SkipBlanks(szQuota);
    const char* pPeriod = SkipBlanks(szPeriod);
    u64 uQuota = 0;
    u64 uPeriod = 0;
    // "-1" (no quota) fails here as every other text that is not a count does.
    if (!ReadPositive(pQuota, uQuota) || !AtEnd(pQuota) || !ReadPositive(pPeriod, uPeriod) || !AtEnd(pPeriod))
        return 0;
    return CPUsOfQuota(uQuota, uPeriod);
}

// A whole small file of the kernel's, or false when it cannot be read.
bool ReadText(const std::string& sPath, std::string& rsText)
{
    std::FILE* pxFile = std::fopen(sPath.c_str(), "re");
    if (!pxFile)
        return false;
    rsText.clear();
    char acBuffer[512];
    std::size_t uRead;
    // Read until nothing more comes, because files under /proc do not report their real length in
    // advance.
    while ((uRead = std::fread(acBuffer, 1, sizeof(acBuffer), pxFile)) > 0)
        rsText.append(acBuffer, uRead);
    const bool bRead = !std::ferror(pxFile);
    std::fclose(pxFile);
    return bRead;
}

// Empty parts are kept, and an empty text gives one empty part. A text ending in a newline
// therefore yields a last empty line, which callers must tolerate.
std::vector<std::string> Split(const std::string& sText, char cSeparator)
{
    std::vector<std::string> asParts;
    std::size_t uStart = 0;
    for (;;)
    {
        const std::size_t uEnd = sText.find(cSeparator, uStart);
        asParts.push_back(sText.substr(uStart, uEnd == std::string::npos ? std::string::npos : uEnd - uStart));
        if (uEnd == std::string::npos)
            return asParts;
        uStart = uEnd + 1;
    }
}

// Compares whole entries, so "cpu" is found in "cpu,cpuacct" but not in "cpuset".
bool HasToken(const std::string& sList, const char* szToken)
{
    for (const std::string& sPart : Split(sList, ','))
        if (sPart == szToken)
            return true;
    return false;
}

// One control-group hierarchy as this process sees it: where it is mounted, the part of
// it the mount shows, and the process's own group in it.
struct Hierarchy
{
    std::string sMountPoint;
    std::string sMountRoot;
    std::string sGroup;
};

// The process's group and each group above it that the mount shows, as folders.
void AddFolders(const Hierarchy& rxHierarchy, bool bVersion2, std::vector<Platform_CgroupFolder>& raxFolders)
{
    if (rxHierarchy.sMountPoint.empty() || rxHierarchy.sGroup.empty() || rxHierarchy.sGroup[0] != '/')
        return;
    // A mount may show only part of the hierarchy (a container's own group as its root).
    std::string sRelative = rxHierarchy.sGroup;
    const std::string& sRoot = rxHierarchy.sMountRoot;
    if (sRoot != "/")
    {
        if (sRelative == sRoot)
            sRelative = "/";
        else if (sRelative.compare(0, sRoot.size(), sRoot) == 0 && sRelative[sRoot.size()] == '/')
            sRelative.erase(0, sRoot.size());
        else
            return;
    }
    while (sRelative.size() > 1 && sRelative.back() == '/')
        sRelative.pop_back();
    // Parents are included because a quota on any of them also binds this process. "/a/b" gives
    // the mount point plus "/a/b", then plus "/a", then the mount point alone.
    for (;;)
    {
        raxFolders.push_back({rxHierarchy.sMountPoint + (sRelative == "/" ? "" : sRelative), bVersion2});
        if (sRelative == "/")
            return;
        const std::size_t uSlash = sRelative.rfind('/');
        sRelative.erase(uSlash == 0 ? 1 : uSlash);
    }
}

// Owns the texts read from one folder: slot 0 is cpu.max, 1 the quota and 2 the period. A file
// that could not be read stays marked absent.
struct GroupTexts
{
    std::string asText[3];
    bool abPresent[3] = {false, false, false};
};
} // namespace

std::vector<Platform_CgroupFolder> Platform_FindCgroupCPUFolders(const std::string& sMountInfo,
                                                                 const std::string& sCgroups)
{
    // The version 2 hierarchy, and the version 1 hierarchy that holds the CPU controller.
    Hierarchy xVersion2;
    Hierarchy xVersion1;
    for (const std::string& sLine : Split(sMountInfo, '\n'))
    {
        // "<id> <parent> <dev> <root> <mount point> <options> [tags] - <type> <source> <super options>"
        const std::vector<std::string> asFields = Split(sLine, ' ');
        // The tags before the dash vary in number, so the dash is searched for from index 6, the
        // earliest place it can be. The type and super options are then found relative to it.
        std::size_t uDash = 6;
        while (uDash < asFields.size() && asFields[uDash] != "-")
            ++uDash;
        if (uDash + 3 >= asFields.size())
            continue;
        const std::string& sType = asFields[uDash + 1];
        Hierarchy* pxFound = nullptr;
        if (sType == "cgroup2")
            pxFound = &xVersion2;
        else if (sType == "cgroup" && HasToken(asFields[uDash + 3], "cpu"))
            pxFound = &xVersion1;
        // The first matching mount wins; later mounts of the same hierarchy are ignored.
        if (pxFound && pxFound->sMountPoint.empty())
        {
            pxFound->sMountRoot = asFields[3];
            pxFound->sMountPoint = asFields[4];
        }
    }
    for (const std::string& sLine : Split(sCgroups, '\n'))
    {
        // "<hierarchy id>:<controllers>:<group>"; version 2 is "0::<group>".
        const std::size_t uFirst = sLine.find(':');
        // Only the first two colons separate fields, so a group path that contains colons itself
        // is kept whole.
        const std::size_t uSecond = uFirst == std::string::npos ? uFirst : sLine.find(':', uFirst + 1);
        if (uSecond == std::string::npos)
            continue;
        const std::string sControllers = sLine.substr(uFirst + 1, uSecond - uFirst - 1);
        if (sLine.compare(0, uFirst, "0") == 0 && sControllers.empty())
            xVersion2.sGroup = sLine.substr(uSecond + 1);
        else if (HasToken(sControllers, "cpu"))
            xVersion1.sGroup = sLine.substr(uSecond + 1);
    }
    std::vector<Platform_CgroupFolder> axFolders;
    AddFolders(xVersion2, true, axFolders);
    AddFolders(xVersion1, false, axFolders);
    return axFolders;
}

u32 Platform_CountUsableProcessors(const cpu_set_t* pxAffinity, std::size_t uAffinityBytes, u32 uMachineProcessors,
                                   const Platform_CgroupCPUFiles* pxGroups, u32 uNumGroups)
{
    u32 uCount = uMachineProcessors;
    if (pxAffinity)
    {
        // A usable affinity set replaces the machine's count, whereas the group limits below can
        // only lower it: 8 CPUs in the set with limits 0, 4 and 2 give 2.
        const int iInSet = CPU_COUNT_S(uAffinityBytes, pxAffinity);
        if (iInSet > 0)
            uCount = static_cast<u32>(iInSet);
    }
    for (u32 u = 0; u < uNumGroups; ++u)
    {
        const Platform_CgroupCPUFiles& rxGroup = pxGroups[u];
        u32 uLimit = 0;
        if (rxGroup.szCpuMax)
            uLimit = CPUsOfVersion2(rxGroup.szCpuMax);
        else if (rxGroup.szCfsQuota && rxGroup.szCfsPeriod)
            uLimit = CPUsOfVersion1(rxGroup.szCfsQuota, rxGroup.szCfsPeriod);
        if (uLimit != 0 && uLimit < uCount)
            uCount = uLimit;
    }
    // Never 0, even if the caller passed a machine count of 0.
    return uCount > 0 ? uCount : 1u;
}

u32 Platform_CountProcessProcessors()
{
    const long iOnline = sysconf(_SC_NPROCESSORS_ONLN);
    const u32 uMachine = iOnline > 0 ? static_cast<u32>(iOnline) : 1u;

    // The kernel refuses a set smaller than its own CPU mask: grow until it fits.
    cpu_set_t* pxAffinity = nullptr;
    std::size_t uAffinityBytes = 0;
    for (int iCPUs = CPU_SETSIZE; iCPUs <= (1 << 20); iCPUs *= 2)
    {
        cpu_set_t* pxSet = CPU_ALLOC(iCPUs);
        if (!pxSet)
            break;
        const std::size_t uBytes = CPU_ALLOC_SIZE(iCPUs);
        if (sched_getaffinity(0, uBytes, pxSet) == 0)
        {
            pxAffinity = pxSet;
            uAffinityBytes = uBytes;
            break;
        }
        // Saved before CPU_FREE, which may change errno. Only EINVAL means the set was too small;
        // after any other error the machine's count is used.
        const int iError = errno;
        CPU_FREE(pxSet);
        if (iError != EINVAL)
            break;
    }

    std::string sMountInfo;
    std::string sCgroups;
    std::vector<GroupTexts> axTexts;
    // Without both lists the folders cannot be found, and the count rests on the affinity alone.
    if (ReadText("/proc/self/mountinfo", sMountInfo) && ReadText("/proc/self/cgroup", sCgroups))
    {
        for (const Platform_CgroupFolder& rxFolder : Platform_FindCgroupCPUFolders(sMountInfo, sCgroups))
        {
            GroupTexts xGroup;
            if (rxFolder.bVersion2)
                xGroup.abPresent[0] = ReadText(rxFolder.sPath + "/cpu.max", xGroup.asText[0]);
            else
            {
                xGroup.abPresent[1] = ReadText(rxFolder.sPath + "/cpu.cfs_quota_us", xGroup.asText[1]);
                xGroup.abPresent[2] = ReadText(rxFolder.sPath + "/cpu.cfs_period_us", xGroup.asText[2]);
            }
            axTexts.push_back(xGroup);
        }
    }
    // Filled only once axTexts is complete: growing that vector moves its strings, which would
    // leave earlier c_str() pointers dangling. Absent files are passed as null, which the count
    // treats as no limit.
    std::vector<Platform_CgroupCPUFiles> axGroups;
    for (const GroupTexts& rxTexts : axTexts)
    {
        axGroups.push_back({rxTexts.abPresent[0] ? rxTexts.asText[0].c_str() : nullptr,
                            rxTexts.abPresent[1] ? rxTexts.asText[1].c_str() : nullptr,
                            rxTexts.abPresent[2] ? rxTexts.asText[2].c_str() : nullptr});
    }

    const u32 uCount = Platform_CountUsableProcessors(pxAffinity, uAffinityBytes, uMachine, axGroups.data(),
                                                      static_cast<u32>(axGroups.size()));
    if (pxAffinity)
        CPU_FREE(pxAffinity);
    return uCount;
}
