// Reads arbitrary bytes as a KELTO_MSG_PACKEDMESSAGES received by a server
// from one of its client machines (the first byte picks the machine and
// whether the datagram was guaranteed): the network unpacks it, checks what
// the sender claims and routes every entry to the machine handlers, players,
// entities and the other machines, then ends the frame with a send tick. Every
// message must be back in the pool afterwards (those held for later frames get
// them). The network and its machines run for the whole process, as for a
// match, and start again after an input that changed its machines or players.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message_header.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;

void GameHandler(Kelto_Message*) {}

void MakeEntities()
{
    // Entities for entity-addressed entries to reach.
    new Kelto_Entity_Server(KeltoEntityClass_TimeTrigger, 5000);
    new Kelto_Entity_Server(KeltoEntityClass_FlowGraphBlock, 12);
}

void StartServer()
{
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    const s32 iFirst = Kelto_Network::AddMachine(1);
    Kelto_Network::AddPlayerToMachine(1001, iFirst);
    const s32 iSecond = Kelto_Network::AddMachine(2);
    Kelto_Network::AddPlayerToMachine(1002, iSecond);
    Kelto_Network::AddPlayerToMachine(1003, iSecond);
}

void StopServer()
{
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Network::Shutdown();
}

kelto_fuzz::NetworkLayout g_xLayout;

// Entries packed the way a client's buffer packs them.
std::vector<u8> PackEntries(const std::vector<Kelto_Message*>& apxMessages)
{
    std::vector<u8> aucOut(2048, 0);
    u32 uUsed = 0;
    for (Kelto_Message* pxMessage : apxMessages)
    {
        uUsed += Kelto_Message_PackedHeader::Pack(aucOut.data() + uUsed, (u32)aucOut.size() - uUsed, *pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    aucOut.resize(uUsed);
    return aucOut;
}

Kelto_Message* Make(u16 usID, u32 uTo, u32 uFrom, u32 uDataSize, u16 usClassification = 0)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uDataSize, usClassification);
    for (u32 u = 0; u + 4 <= uDataSize; u += 4)
        pxMessage->WriteU32(u, 1001 + u);
    pxMessage->SetToGuid(uTo);
    pxMessage->SetFromGuid(uFrom);
    return pxMessage;
}

void WriteSeeds()
{
    StartServer();
    auto Seed = [](const char* szName, u8 ucFirst, std::vector<u8> aucEntries) {
        aucEntries.insert(aucEntries.begin(), ucFirst);
        kelto_fuzz::WriteSeed(szName, aucEntries);
    };
    Seed("two_entities", 0x02,
         PackEntries({Make(KELTO_MSG_TRIGGER, 5000, 1001, 0), Make(KELTO_MSG_ACTIVATE, 12, 1001, 8, 6)}));
    Seed("server_and_player", 0x05,
         PackEntries({Make(KELTO_MSG_PLAYERCONNECTED, 0, 1002, 4), Make(KELTO_MSG_TRIGGER, 3, 1003, 12),
                      Make(0x8001, 0, 1002, 20, 0x8003)}));
    Seed("spoofed", 0x02,
         PackEntries({Make(KELTO_MSG_TRIGGER, 7, 1002, 0), Make(KELTO_MSG_DESTRUCT, 5000, 1001, 0),
                      Make(KELTO_MSG_TRIGGER, 10000000, 12000000, 100)}));
    {
        std::vector<u8> aucInner = PackEntries({Make(KELTO_MSG_TRIGGER, 5000, 1001, 0), Make(KELTO_MSG_RESET, 12, 999, 4)});
        Kelto_Message* pxNested = Kelto_Network::AllocateMessage(KELTO_MSG_PACKEDMESSAGES, (u32)aucInner.size(), 0,
                                                                 aucInner.data());
        pxNested->SetToGuid(999);
        pxNested->SetFromGuid(1);
        Seed("nested", 0x03, PackEntries({pxNested, Make(KELTO_MSG_TRIGGER, 0, 1001, 16)}));
    }
    StopServer();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    StartServer();
    g_xLayout.Take();
    std::atexit(Kelto_Network::Shutdown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // The network runs for the whole process, as it does for a match; the entities are made
    // for every input and go after it.
    MakeEntities();
    const bool bGuaranteed = (pucData[0] & 1) != 0;
    // 0: the transport could not say; 3: a machine that is not connected.
    const s32 iMachine = (pucData[0] >> 1) & 3 ? (s32)((pucData[0] >> 1) & 3) : -1;
    const u32 uDataSize = (u32)(uSize - 1);
    Kelto_Message* pxPacked = Kelto_Network::AllocateMessage(KELTO_MSG_PACKEDMESSAGES, uDataSize, 0);
    if (pxPacked)
    {
        if (uDataSize)
            std::memcpy(pxPacked->GetData(), pucData + 1, uDataSize);
        pxPacked->SetGuaranteedDelivery(bGuaranteed);
        pxPacked->SetToGuid(KELTO_GUID_UNREGISTERED);
        pxPacked->SetFromGuid(KELTO_GUID_CLIENT);
        pxPacked->SetReceivedFrom(iMachine);
        Kelto_Network::AddMessage(pxPacked);
    }
    kelto_fuzz::RunServerFrame(g_xClock);
    kelto_fuzz::DrainMessages(g_xClock);
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    // An input that took a machine or player away (or added one) leaves a network the next
    // input would not start from.
    if (!g_xLayout.Matches())
    {
        StopServer();
        StartServer();
    }
    return 0;
}
