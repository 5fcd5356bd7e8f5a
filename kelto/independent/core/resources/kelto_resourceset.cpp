#include "kelto/independent/core/resources/kelto_resourceset.h"

#include <cstring>

#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

Kelto_ResourceSet::Kelto_ResourceSet(const char* szName) : m_uNumResources(0), m_xName(szName)
{
    Kelto_Resource_System::RegisterResourceSet(this);
}

Kelto_ResourceSet::~Kelto_ResourceSet()
{
    Kelto_Resource_System::UnregisterResourceSet(this);
}

u32 Kelto_ResourceSet::GetBinaryTreeDepth(u32 uNumNodes)
{
    u32 uDepth = 0;
    while (uDepth < 32 && (static_cast<u64>(1) << uDepth) < uNumNodes)
        ++uDepth;
    return uDepth;
}

void Kelto_ResourceSet_ClassifyBuckets(const u32* puBucketSizes, u32 uNumBuckets, u32 uNumNodes,
                                       Kelto_ResourceSet_EfficiencyReport& xReport)
{
    std::memset(&xReport, 0, sizeof(xReport));
    xReport.m_uNumBuckets = uNumBuckets;
    xReport.m_uNumNodes = uNumNodes;
    if (uNumBuckets == 0)
        return;
    const u32 uAverage = static_cast<u32>((static_cast<u64>(uNumNodes) + uNumBuckets - 1) / uNumBuckets);
    const u32 uHalf = uAverage / 2;
    xReport.m_uAverageBucketSize = uAverage;
    xReport.m_uSmallestBucket = uNumNodes;
    for (u32 i = 0; i < uNumBuckets; ++i)
    {
        const u32 n = puBucketSizes[i];
        if (n > xReport.m_uLargestBucket)
            xReport.m_uLargestBucket = n;
        if (n < xReport.m_uSmallestBucket)
            xReport.m_uSmallestBucket = n;
        if (n == 0)
            ++xReport.m_uEmptyBuckets;
        else if (n < uHalf)
            ++xReport.m_uVeryLightBuckets;
        else if (n < uAverage)
            ++xReport.m_uLightBuckets;
        else if (static_cast<u64>(n) > 2ull * uAverage)
            ++xReport.m_uVeryHeavyBuckets;
        else if (n > uAverage)
            ++xReport.m_uHeavyBuckets;
        else
            ++xReport.m_uAverageBuckets;
    }
}

void Kelto_ResourceSet::OutputEfficiencyReport() const
{
    Kelto_ResourceSet_EfficiencyReport xReport;
    GetEfficiencyReport(xReport);
    Kelto_DebugPrintf("*************************************");
    Kelto_DebugPrintf("Efficiency Report for Resource Set %s\n", GetName());
    Kelto_DebugPrintf("Contains %d nodes and %d buckets\n", xReport.m_uNumNodes, xReport.m_uNumBuckets);
    Kelto_DebugPrintf("Contains %d empty buckets \n", xReport.m_uEmptyBuckets);
    Kelto_DebugPrintf("Contains %d very light buckets (n < (avg / 2) \n", xReport.m_uVeryLightBuckets);
    Kelto_DebugPrintf("Contains %d light buckets (n < avg) \n", xReport.m_uLightBuckets);
    Kelto_DebugPrintf("Contains %d average buckets (n == avg [%d]) \n", xReport.m_uAverageBuckets, xReport.m_uAverageBucketSize);
    Kelto_DebugPrintf("Contains %d heavy buckets (n > avg) \n", xReport.m_uHeavyBuckets);
    Kelto_DebugPrintf("Contains %d very heavy buckets (n > (avg * 2) \n", xReport.m_uVeryHeavyBuckets);
    Kelto_DebugPrintf("Largest bucket %d, smallest bucket %d\n", xReport.m_uLargestBucket, xReport.m_uSmallestBucket);
    const u32 uDepth = GetBinaryTreeDepth(xReport.m_uNumNodes);
    if (xReport.m_uLargestBucket > 1 && xReport.m_uLargestBucket > uDepth)
        Kelto_DebugPrintf("A Binary tree would be %d deep so be quicker to lookup in the worst case\n", uDepth);
}

bool Kelto_ResourceSet::Command_OutputEfficiencyReport(bool bHelpOnly) const
{
    if (bHelpOnly)
    {
        Kelto_CommandConsole::Printf(
            "Memory.ResourceSet.%s._OutputEfficiencyReport : Output Efficiency Report on resource set", GetName());
        return true;
    }
    OutputEfficiencyReport();
    return true;
}

bool Kelto_ResourceSet::Command_Verify(bool bHelpOnly) const
{
    if (bHelpOnly)
    {
        Kelto_CommandConsole::Printf("Memory.ResourceSet.%s._Verify : _Verify resource set", GetName());
        return true;
    }
    Verify();
    return true;
}
