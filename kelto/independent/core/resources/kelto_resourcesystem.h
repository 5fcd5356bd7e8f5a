#ifndef KELTO_RESOURCESYSTEM_H
#define KELTO_RESOURCESYSTEM_H

#include "kelto/independent/core/kelto_types.h"

#define KELTO_RESOURCE_MAX_BANKS 32
#define KELTO_RESOURCE_MAX_SETS 32

// Hash ID of "Permanent".
const u32 uKELTO_RESOURCE_BANK_HASH_PERMANENT = 0x27D854AEu;
const int iKELTO_RESOURCE_BANK_TEXTURE_GROUP_PERMANENT = 1;
const int iKELTO_RESOURCE_BANK_TEXTURE_GROUP_DLC = 3;
const int iKELTO_RESOURCE_BANK_TEXTURE_GROUP_LOADINGSCREEN = 5;

class Kelto_ResourceSet;

// Resource banks group what was loaded together; destroying a bank releases
// from every set the resources that no other bank holds.
class Kelto_Resource_System
{
public:
    static void Initialise();
    static void Shutdown();

    static bool CreateResourceBank(u32 uBankHash, const char* szName, int iTextureGroup);
    static int FindResourceBankIndex(u32 uBankHash);
    static bool DestroyResourceBank(u32 uBankHash);
    static int GetCurrentResourceBank();
    // -1 when no bank is current, without the report GetCurrentResourceBank makes.
    static int PeekCurrentResourceBank();
    // Makes an existing bank the current one; a missing one is reported.
    static bool SetCurrentResourceBank(u32 uBankHash);

    static void RegisterResourceSet(Kelto_ResourceSet* pxSet);
    static void UnregisterResourceSet(Kelto_ResourceSet* pxSet);
    static u32 GetNumResourceSets();
    static Kelto_ResourceSet* GetResourceSet(u32 uIndex);

    static u32 GetBankHash(int iSlot);
    static const char* GetBankName(int iSlot);
    static int GetBankTextureGroup(int iSlot);

    // Console command handlers; true asks for the help text only.
    static bool Command_VerifyAll(bool bHelpOnly);
    static bool Command_OutputEfficiencyReportAll(bool bHelpOnly);
};

void Kelto_ResourceSet_RegisterConsoleItems();

#endif
