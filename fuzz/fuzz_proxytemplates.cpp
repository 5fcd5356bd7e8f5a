// Reads arbitrary bytes as level or network input to the group classes. The first byte picks
// the class whose chunk reader takes the rest (the proxy trigger, the proxy volume, the
// multi-damage volume, the template entity); the next two pick a message (2, 17, 18, 52 to 56,
// 143 to 145 or a trigger) and the size of its data, taken from the end. The entity reads its
// chunk, is initialised, takes the message and a few updates, and what it writes is read back
// into a fresh entity of its class. Two plain entities stand by as targets and members. Every
// message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/entity/entitytemplate/kelto_serverentity_template.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_multidamagevolume.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_proxytrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_proxyvolume.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
void GameHandler(Kelto_Message*) {}

const u32 GUID = 31500;
const u32 STANDBY = 100;

// A plain entity standing at the origin: something to forward to, watch and switch.
class Standby : public Kelto_Entity_Server
{
public:
    Standby(u16 usClass, u32 uGuid) : Kelto_Entity_Server(usClass, uGuid) {}
    bool GetProperty(u32 uID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override
    {
        if (uID == 0x02A6AF24)
        {
            rxOut = Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
            return true;
        }
        return Kelto_Entity_Server::GetProperty(uID, rxOut, xArgument);
    }
};

template <class T> T* Make(u16 usClass, u32 uGuid)
{
    return new T(usClass, uGuid);
}

template <class T> void ReadMessageWriteRead(const uint8_t* pucData, size_t uSize, u16 usClass)
{
    if (uSize < 2)
        return;
    static const u16 s_ausIDs[] = {KELTO_MSG_DESTRUCT,
                                   KELTO_MSG_TEMPLATE_TRIGGERINPUT,
                                   KELTO_MSG_TEMPLATE_TRIGGEROUTPUT,
                                   KELTO_MSG_PROXY_ACTIVATE,
                                   KELTO_MSG_PROXY_DEACTIVATE,
                                   KELTO_MSG_PROXY_ADDTARGET,
                                   KELTO_MSG_PROXY_REMOVETARGET,
                                   KELTO_MSG_PROXY_SETTARGET,
                                   KELTO_MSG_TEMPLATEPROXY_ADDTARGET,
                                   KELTO_MSG_TEMPLATEPROXY_REMOVETARGET,
                                   KELTO_MSG_TEMPLATEPROXY_SETTARGET,
                                   KELTO_MSG_TRIGGER,
                                   KELTO_MSG_ACTIVATE,
                                   KELTO_MSG_DEACTIVATE,
                                   KELTO_MSG_FREEZE};
    const u16 usID = s_ausIDs[pucData[0] % (sizeof(s_ausIDs) / sizeof(s_ausIDs[0]))];
    const u32 uMessageSize = pucData[1] % 16;
    const size_t uChunk = uSize - 2 > uMessageSize ? uSize - 2 - uMessageSize : 0;
    new Standby(KeltoEntityClass_TimeTrigger, STANDBY);
    new Standby(KeltoEntityClass_CountedTrigger, STANDBY + 1);
    T* pxFirst = Make<T>(usClass, GUID);
    kelto_fuzz::ReadInChunk(pucData + 2, uChunk, [&](Kelto_Chunk_Stream& xStream) { pxFirst->ReadFromChunkStream(xStream); });
    pxFirst->PostLoadInitialise();
    const u32 uData = (u32)(uSize - 2 - uChunk);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uData, 0, uData ? pucData + 2 + uChunk : nullptr);
    if (pxMessage)
    {
        pxMessage->SetToGuid(GUID);
        pxMessage->SetFromGuid(KELTO_GUID_SERVER);
        pxFirst->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    if (Kelto_Entity_Server* pxStandby = Kelto_Entity_System::FindServerEntity(STANDBY, true))
        pxStandby->FireEvent(2);
    for (int i = 0; i < 3; ++i)
    {
        g_xClock.m_iNow += 100000000;
        Platform_Update();
        Kelto_Entity_System::Update();
    }
    // A destruction message may have ended it in those updates.
    if (Kelto_Entity_System::FindServerEntity(GUID, false) != pxFirst)
        return;
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& xStream) { pxFirst->WriteToChunkStream(xStream); });
    T* pxSecond = Make<T>(usClass, GUID + 1);
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(),
                            [&](Kelto_Chunk_Stream& xStream) { pxSecond->ReadFromChunkStream(xStream); });
    pxSecond->PostLoadInitialise();
}

void StartServer()
{
    Kelto_Network_InitParams xParams;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uNumberOfLocalPlayers = 1;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
}

void WriteSeeds()
{
    auto Seed = [](const char* szName, std::vector<u8> auBytes) { kelto_fuzz::WriteSeed(szName, auBytes); };
    // The server-entity part (version 6, active) with event 2 bound to block 0.
    const std::vector<u8> aucServer = {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 2, 0, 0, 0};
    auto Words = [](std::vector<u8>& auc, std::vector<u32> au) {
        for (u32 u : au)
            for (int i = 0; i < 4; ++i)
                auc.push_back((u8)(u >> (8 * i)));
    };
    // Proxy trigger v2 watching the two stand-bys, then an add-target message of 4 bytes.
    std::vector<u8> auProxy = {0x00, 5, 4, 2, 0, 0, 0};
    auProxy.insert(auProxy.end(), aucServer.begin(), aucServer.end());
    Words(auProxy, {1, 0, 2, STANDBY, STANDBY + 1, STANDBY + 1});
    Seed("proxytrigger", auProxy);
    // Proxy volume v2: an empty group, the set {83}, operation 1; a trigger message.
    std::vector<u8> auVolume = {0x01, 11, 0, 2, 0, 0, 0};
    auVolume.insert(auVolume.end(), aucServer.begin(), aucServer.end());
    Words(auVolume, {0, 1, 1});
    auVolume.insert(auVolume.end(), {83, 0});
    Words(auVolume, {1});
    Seed("proxyvolume", auVolume);
    // Multi-damage volume: activatable v4, v0 with one old cuboid; a deactivation.
    std::vector<u8> auDamage = {0x02, 13, 0, 4, 0, 0, 0};
    auDamage.insert(auDamage.end(), aucServer.begin(), aucServer.end());
    Words(auDamage, {0, 0, 0xFF, 1, 0x41200000u});
    Words(auDamage, {0xBF800000u, 0x3F800000u, 0xBF800000u, 0x3F800000u, 0xBF800000u, 0x3F800000u, 0, 0, 0, 0x3F800000u});
    Seed("damagevolume", auDamage);
    // Template v15: inputs (5, block 0), one member, initial input 5; a relay of 8 bytes.
    std::vector<u8> auTemplate = {0x03, 8, 8};
    Words(auTemplate, {15, 1, 1, 5});
    auTemplate.insert(auTemplate.end(), {0, 0});
    Words(auTemplate, {0, 1, STANDBY, 0, 0, 0, 0, 0, 0x3F800000u, 0, 0, 0, 0x3F800000u, 0, 0, 0, 0x3F800000u, 1, 5});
    auTemplate.insert(auTemplate.end(), aucServer.begin(), aucServer.end());
    Words(auTemplate, {STANDBY, GUID + 7});
    Seed("template", auTemplate);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    StartServer();
    const uint8_t* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;
    switch (pucData[0] % 4)
    {
    case 0:
        ReadMessageWriteRead<Kelto_ServerEntity_ProxyTrigger>(pucRest, uRest, KeltoEntityClass_ProxyTrigger);
        break;
    case 1:
        ReadMessageWriteRead<Kelto_ServerEntity_ProxyVolume>(pucRest, uRest, KeltoEntityClass_ProxyVolume);
        break;
    case 2:
        ReadMessageWriteRead<Kelto_ServerEntity_MultiDamageVolume>(pucRest, uRest, KeltoEntityClass_MultiDamageVolume);
        break;
    case 3:
        ReadMessageWriteRead<Kelto_ServerEntity_Template>(pucRest, uRest, KeltoEntityClass_Template);
        break;
    }
    kelto_fuzz::EndServerRun();
    return 0;
}
