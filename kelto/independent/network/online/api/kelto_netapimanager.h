#ifndef KELTO_NETAPIMANAGER_H
#define KELTO_NETAPIMANAGER_H

// Creates the set of online API objects that serves a net link type, by the
// class hash of its back end, and destroys the set when the link is gone.

#include "kelto/independent/core/kelto_types.h"

const u32 KELTO_NETAPI_HASH_GAMECENTER = 0x753025C7u;
const u32 KELTO_NETAPI_HASH_STEAM = 0xA2DAA650u;
const u32 KELTO_NETAPI_HASH_LAN = 0xA842B699u;
const u32 KELTO_NETAPI_HASH_PSN = 0xA842C7CBu;
const u32 KELTO_NETAPI_HASH_ONLIVE = 0xB155824Bu;
const u32 KELTO_NETAPI_HASH_GAMESPY = 0xBC06298Au;
const u32 KELTO_NETAPI_HASH_XBOXLIVE = 0xE40B64BFu;

class Kelto_NetAPIManager
{
public:
    // May rewrite the type to the one the chosen set serves.
    static bool CreateAPIs(s32* piType);
    static void DestroyAPIs();
    static u32 GetAPIHash();
    static u32 GetAPIClassHashForType(s32* piType);
    static const char* GetAPIName(u32 uClassHash);
    // -1: the current link type.
    static const char* GetAPIText(s32 iType);
    static bool AreAPIsCreated();
    static bool AreFullAPIsCreated();
    static void RegisterConsoleItems();
};

#endif
