// Reads arbitrary bytes as replicated entity state received by a client: the
// first byte picks the reader. 0: a KELTO_MSG_NETMSGUPDATE package whose
// records may name the exact (player class) or the approximated (class 3)
// test struct; 1 and 2: the data of one NetMsg-compressed message of the exact
// or the approximated struct. Every message must be back in the pool afterwards.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/unittest/kelto_unittest_netmsg.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"

namespace
{
const u16 usPLAYER_CLASS = 0x8002;
const u16 usAPPROX_CLASS = 3;

kelto_fuzz::Clock g_xClock;

void GameHandler(Kelto_Message*) {}

void WriteSeeds()
{
    // An empty package, one full update of GUID 1003 in the exact struct, and a compressed exact struct.
    kelto_fuzz::WriteSeed("empty_package", {0, 0});
    std::vector<u8> aucFull = {0, 1, 0x03, 0xFC};
    aucFull.resize(200, 0);
    kelto_fuzz::WriteSeed("full_update", aucFull);
    std::vector<u8> aucCompressed(160, 0);
    aucCompressed[0] = 1;
    kelto_fuzz::WriteSeed("compressed_exact", aucCompressed);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, nullptr);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_NetMsg_System::SetPlayerEntityClassForProject(usPLAYER_CLASS);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Kelto_UnitTest_NetMsg_RegisterExactDescription(KELTO_MSG_CLIENTUPDATE, usPLAYER_CLASS);
    Kelto_UnitTest_NetMsg_RegisterApproxDescription(KELTO_MSG_CLIENTUPDATE, usAPPROX_CLASS);
    const u8 ucMode = pucData[0] % 3;
    const u8* pucBody = pucData + 1;
    const u32 uBodySize = static_cast<u32>(uSize - 1);
    if (ucMode == 0)
    {
        if (uBodySize > 0 && uBodySize <= 0xFFFF)
            Kelto_NetMsg_System::ProcessPacketOnClient(pucBody, static_cast<u16>(uBodySize), 1.0f);
    }
    else
    {
        const u16 usClass = ucMode == 1 ? usPLAYER_CLASS : usAPPROX_CLASS;
        const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, usClass);
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, pxNetMsg->GetDataSize(), usClass);
        if (pxMessage)
        {
            Kelto_NetMsg_System::DecompressMessageData(pxMessage, pucBody, uBodySize);
            Kelto_Network::FreeMessage(pxMessage);
        }
    }
    // Level reset: the descriptions go with every client state they made.
    Kelto_NetMsg_System::ResetForLevel();
    if (Kelto_Network::GetNumMessagesAllocated() != 0)
        __builtin_trap();
    return 0;
}
