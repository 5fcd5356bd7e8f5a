#include "kelto/independent/core/resources/kelto_resourcesystem.h"

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_callback.h"

namespace
{
const u32 uKELTO_RESOURCE_BANK_FREE = 0; // KELTO_HASH_ID_UNSET

struct ResourceBank
{
    u32 m_xHash;
    int m_iTextureGroup;
    const char* m_szName;
};

ResourceBank s_axResourceBanks[KELTO_RESOURCE_MAX_BANKS];
int s_iCurrentResourceBankIndex = -1;

// Sets register from their static constructors, so this storage must be
// ready before any dynamic initialiser runs: zero-initialised statics only.
Kelto_ResourceSet* s_apxResourceSets[KELTO_RESOURCE_MAX_SETS];
u32 s_uNumResourceSets;
bool s_bConsoleItemsRegistered;
} // namespace

void Kelto_Resource_System::Initialise()
{
    for (ResourceBank& xBank : s_axResourceBanks)
    {
        xBank.m_xHash = uKELTO_RESOURCE_BANK_FREE;
        xBank.m_iTextureGroup = 0;
        xBank.m_szName = nullptr;
    }
    s_iCurrentResourceBankIndex = -1;
    CreateResourceBank(uKELTO_RESOURCE_BANK_HASH_PERMANENT, "Permanent", iKELTO_RESOURCE_BANK_TEXTURE_GROUP_PERMANENT);
}

void Kelto_Resource_System::Shutdown()
{
    for (int i = KELTO_RESOURCE_MAX_BANKS - 1; i >= 0; --i)
    {
        KELTO_ASSERTF(s_axResourceBanks[i].m_xHash == uKELTO_RESOURCE_BANK_FREE ||
                          s_axResourceBanks[i].m_xHash == uKELTO_RESOURCE_BANK_HASH_PERMANENT,
                      "Project created resource bank 0x%08x(%s) has not been destroyed", s_axResourceBanks[i].m_xHash,
                      s_axResourceBanks[i].m_szName);
    }
    for (int i = KELTO_RESOURCE_MAX_BANKS - 1; i >= 0; --i)
    {
        if (s_axResourceBanks[i].m_xHash != uKELTO_RESOURCE_BANK_FREE)
            DestroyResourceBank(s_axResourceBanks[i].m_xHash);
    }
    s_bConsoleItemsRegistered = false;
}

bool Kelto_Resource_System::CreateResourceBank(u32 uBankHash, const char* szName, int iTextureGroup)
{
    KELTO_ASSERT(FindResourceBankIndex(uBankHash) == -1, "Resource bank already exists");
    const int iSlot = FindResourceBankIndex(uKELTO_RESOURCE_BANK_FREE);
    if (iSlot < 0)
    {
        KELTO_ASSERT(false, "Currently limited to 32 Resource Banks, adding more is non trivial");
        return false;
    }
    s_axResourceBanks[iSlot].m_xHash = uBankHash;
    s_axResourceBanks[iSlot].m_iTextureGroup = iTextureGroup;
    s_axResourceBanks[iSlot].m_szName = szName;
    s_iCurrentResourceBankIndex = iSlot;
    Kelto_Texture_Management::SetCurrentGroup(iTextureGroup);
    return true;
}

bool Kelto_Resource_System::SetCurrentResourceBank(u32 uBankHash)
{
    const int index = FindResourceBankIndex(uBankHash);
    KELTO_ASSERT(index >= 0, "Tried to SetCurrentResourceBank() to non existant bank");
    if (index < 0)
        return false;
    s_iCurrentResourceBankIndex = index;
    return true;
}

int Kelto_Resource_System::FindResourceBankIndex(u32 uBankHash)
{
    for (int i = 0; i < KELTO_RESOURCE_MAX_BANKS; ++i)
    {
        if (s_axResourceBanks[i].m_xHash == uBankHash)
            return i;
    }
    return -1;
}

bool Kelto_Resource_System::DestroyResourceBank(u32 uBankHash)
{
    const int iSlot = FindResourceBankIndex(uBankHash);
    if (iSlot < 0)
        return false;
    for (u32 i = 0; i < s_uNumResourceSets; ++i)
        s_apxResourceSets[i]->FreeBank(iSlot);
    Kelto_Texture_Management::ResetGroup(s_axResourceBanks[iSlot].m_iTextureGroup);
    if (s_iCurrentResourceBankIndex == iSlot)
        s_iCurrentResourceBankIndex = -1;
    s_axResourceBanks[iSlot].m_xHash = uKELTO_RESOURCE_BANK_FREE;
    return true;
}

int Kelto_Resource_System::GetCurrentResourceBank()
{
    KELTO_ASSERT(s_iCurrentResourceBankIndex >= 0, "Tried to GetCurrentResourceBank() when there is none currently set");
    return s_iCurrentResourceBankIndex;
}

void Kelto_Resource_System::RegisterResourceSet(Kelto_ResourceSet* pxSet)
{
    if (s_uNumResourceSets >= KELTO_RESOURCE_MAX_SETS)
    {
        KELTO_ASSERT(false, "Increase KELTO_RESOURCE_MAX_SETS");
        return;
    }
    s_apxResourceSets[s_uNumResourceSets++] = pxSet;
}

void Kelto_Resource_System::UnregisterResourceSet(Kelto_ResourceSet* pxSet)
{
    for (u32 i = 0; i < s_uNumResourceSets; ++i)
    {
        if (s_apxResourceSets[i] == pxSet)
        {
            s_apxResourceSets[i] = s_apxResourceSets[--s_uNumResourceSets];
            s_apxResourceSets[s_uNumResourceSets] = nullptr;
            return;
        }
    }
    KELTO_ASSERT(false, "Trying to remove non existent Resource Set");
}

int Kelto_Resource_System::PeekCurrentResourceBank()
{
    return s_iCurrentResourceBankIndex;
}

u32 Kelto_Resource_System::GetNumResourceSets()
{
    return s_uNumResourceSets;
}

Kelto_ResourceSet* Kelto_Resource_System::GetResourceSet(u32 uIndex)
{
    return uIndex < s_uNumResourceSets ? s_apxResourceSets[uIndex] : nullptr;
}

u32 Kelto_Resource_System::GetBankHash(int iSlot)
{
    return (iSlot >= 0 && iSlot < KELTO_RESOURCE_MAX_BANKS) ? s_axResourceBanks[iSlot].m_xHash : uKELTO_RESOURCE_BANK_FREE;
}

const char* Kelto_Resource_System::GetBankName(int iSlot)
{
    return (iSlot >= 0 && iSlot < KELTO_RESOURCE_MAX_BANKS && s_axResourceBanks[iSlot].m_xHash != uKELTO_RESOURCE_BANK_FREE)
               ? s_axResourceBanks[iSlot].m_szName
               : nullptr;
}

int Kelto_Resource_System::GetBankTextureGroup(int iSlot)
{
    return (iSlot >= 0 && iSlot < KELTO_RESOURCE_MAX_BANKS) ? s_axResourceBanks[iSlot].m_iTextureGroup : 0;
}

bool Kelto_Resource_System::Command_VerifyAll(bool bHelpOnly)
{
    if (bHelpOnly)
    {
        Kelto_CommandConsole::Printf("Memory.ResourceSet._VerifyAll: Verify resource sets");
        return true;
    }
    for (u32 i = 0; i < s_uNumResourceSets; ++i)
        s_apxResourceSets[i]->Verify();
    return true;
}

bool Kelto_Resource_System::Command_OutputEfficiencyReportAll(bool bHelpOnly)
{
    if (bHelpOnly)
    {
        Kelto_CommandConsole::Printf("Memory.ResourceSet._OutputEfficiencyReportAll: Output Efficiency report");
        return true;
    }
    char szAsterisks[112];
    for (u32 i = 0; i < 111; ++i)
        szAsterisks[i] = '*';
    szAsterisks[111] = 0;
    Kelto_DebugPrintf("%s\n", szAsterisks);
    Kelto_DebugPrintf("|                             |                 | Count of bucket sizes                    | Bucket Size      |\n");
    Kelto_DebugPrintf("| Resource Set Name           | #Nodes #Buckets | #Empty  #VLow  #Low   #Avg  #High #VHigh | Largest Smallest |\n");
    for (u32 i = 0; i < s_uNumResourceSets; ++i)
    {
        const Kelto_ResourceSet* pxSet = s_apxResourceSets[i];
        Kelto_ResourceSet_EfficiencyReport x;
        pxSet->GetEfficiencyReport(x);
        const u32 uDepth = Kelto_ResourceSet::GetBinaryTreeDepth(x.m_uNumNodes);
        if (x.m_uLargestBucket > 1 && x.m_uLargestBucket > uDepth)
            Kelto_DebugPrintf("*%28s | %6d %8d | %6d %6d %5d %6d %6d %6d | %5d** %8d *\n", pxSet->GetName(), x.m_uNumNodes,
                              x.m_uNumBuckets, x.m_uEmptyBuckets, x.m_uVeryLightBuckets, x.m_uLightBuckets,
                              x.m_uAverageBuckets, x.m_uHeavyBuckets, x.m_uVeryHeavyBuckets, x.m_uLargestBucket,
                              x.m_uSmallestBucket);
        else
            Kelto_DebugPrintf("|%28s | %6d %8d | %6d %6d %5d %6d %6d %6d | %7d %8d |\n", pxSet->GetName(), x.m_uNumNodes,
                              x.m_uNumBuckets, x.m_uEmptyBuckets, x.m_uVeryLightBuckets, x.m_uLightBuckets,
                              x.m_uAverageBuckets, x.m_uHeavyBuckets, x.m_uVeryHeavyBuckets, x.m_uLargestBucket,
                              x.m_uSmallestBucket);
    }
    Kelto_DebugPrintf("%s\n", szAsterisks);
    return true;
}

namespace
{
// One console command per set: the handler gets the set bound to it.
typedef Kelto_CommandConsole_BoundFunctor<const Kelto_ResourceSet*, bool> SetCommand;

bool SetReportCommand(bool bHelpOnly, const Kelto_ResourceSet* pxSet)
{
    return pxSet->Command_OutputEfficiencyReport(bHelpOnly);
}

bool SetVerifyCommand(bool bHelpOnly, const Kelto_ResourceSet* pxSet)
{
    return pxSet->Command_Verify(bHelpOnly);
}
} // namespace

void Kelto_ResourceSet_RegisterConsoleItems()
{
    if (s_bConsoleItemsRegistered)
        return;
    s_bConsoleItemsRegistered = true;
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_DVS);
    Kelto_UnicodeChar awcName[512];
    for (u32 i = 0; i < s_uNumResourceSets; ++i)
    {
        const Kelto_ResourceSet* pxSet = s_apxResourceSets[i];
        Kelto_PrintfToBfr_Wide(awcName, u"Memory.ResourceSet.%S.__Size", KELTO_ARRAY_SIZE(awcName), true,
                               pxSet->GetName());
        // Read-only: the console never writes through the pointer.
        Kelto_CommandConsole::AddVar_UInt(awcName, const_cast<u32*>(pxSet->GetNumResourcesVariable()), 0, 0x7FFFFFFF)
            ->SetReadOnly();
        Kelto_PrintfToBfr_Wide(awcName, u"Memory.ResourceSet.%S._OutputEfficiencyReport", KELTO_ARRAY_SIZE(awcName),
                               true, pxSet->GetName());
        Kelto_CommandConsole::AddCmd_Void(awcName,
                                          Kelto_CommandConsole_Handler_Void(SetCommand(SetReportCommand, pxSet)));
        Kelto_PrintfToBfr_Wide(awcName, u"Memory.ResourceSet.%S._Verify", KELTO_ARRAY_SIZE(awcName), true,
                               pxSet->GetName());
        Kelto_CommandConsole::AddCmd_Void(awcName,
                                          Kelto_CommandConsole_Handler_Void(SetCommand(SetVerifyCommand, pxSet)));
    }
    Kelto_CommandConsole::AddCmd_Void(u"Memory.ResourceSet._VerifyAll", Kelto_Resource_System::Command_VerifyAll);
    Kelto_CommandConsole::AddCmd_Void(u"Memory.ResourceSet._OutputEfficiencyReportAll",
                                      Kelto_Resource_System::Command_OutputEfficiencyReportAll);
}
