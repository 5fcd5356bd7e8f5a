// The game's triggers and damage areas fed arbitrary input: the first byte chooses the class
// (volume trigger, interaction trigger, search trigger, airlock, state trigger, damage area),
// the rest is that class's level record, of any version. The entity then runs a few updates
// with a player and an AI actor about, and takes the requests a client machine may send it
// (trigger, untrigger, begin and cancel search) with the input's tail as their payload, as if
// they came from another machine and from this one. What it holds then writes, reads back
// and writes again without fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_airlock.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_multidamagevolume.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_searchtrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_statetrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_volumetrigger.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 5850;
const u32 uREREAD_GUID = 5860;
const u32 uPLAYER = 1001;
const u32 uPLAYER_ACTOR = 5851;
const u32 uAI_ACTOR = 5852;
const u32 uNUM_KINDS = 6;

void GameHandler(Kelto_Message*) {}

Kelto_Entity_Server* Make(u8 ucKind, u32 uGuid)
{
    switch (ucKind % uNUM_KINDS)
    {
    case 0: return Talmor_ServerEntity_VolumeTrigger::Create(uGuid);
    case 1: return Talmor_ServerEntity_InteractionTrigger::Create(uGuid);
    case 2: return Talmor_ServerEntity_SearchTrigger::Create(uGuid);
    case 3: return Talmor_ServerEntity_Airlock::Create(uGuid);
    case 4: return Talmor_ServerEntity_StateTrigger::Create(uGuid);
    default: return Talmor_ServerEntity_MultiDamageVolume::Create(uGuid);
    }
}

std::vector<u8> WriteOf(Kelto_Entity_Server* pxEntity)
{
    return kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxEntity->WriteToChunkStream(s); });
}

void MakeActors()
{
    Talmor_ServerEntity_PlayerInfo* pxInfo =
        Talmor_ServerEntity_PlayerInfo::Create(uPLAYER, *Talmor_PlayerInfo_Stats::FindOrCreate(uPLAYER), false);
    Talmor_ServerEntity_Actor::Create(uPLAYER_ACTOR);
    Talmor_ServerEntity_Actor::Create(uAI_ACTOR);
    Talmor_ServerEntity_Actor* pxPlayerActor = Talmor_ServerEntity_Actor::FindByGUID(uPLAYER_ACTOR);
    Talmor_ServerEntity_Actor* pxAI = Talmor_ServerEntity_Actor::FindByGUID(uAI_ACTOR);
    if (!pxInfo || !pxPlayerActor || !pxAI)
        return;
    pxPlayerActor->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
    pxAI->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
    pxPlayerActor->BecomePlayer(uPLAYER);
    pxInfo->ChangePuppetGuid(uPLAYER_ACTOR);
    pxAI->SetPosition(Kelto_Vector_3(1.0f, 0.0f, 1.0f));
}

void Send(Kelto_Entity_Server& rxTo, u16 usID, const uint8_t* pucData, u32 uSize, bool bRemote)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0, uSize ? pucData : nullptr);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(rxTo.GetGuid());
    pxMessage->SetFromGuid(bRemote ? uPLAYER : rxTo.GetGuid());
    if (bRemote)
        pxMessage->SetReceivedFrom(1);
    // A remote request reaches the entity only when its class takes it from clients.
    if (!bRemote || rxTo.TakesMessageFromClient(*pxMessage))
        rxTo.HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

void Exercise(Kelto_Entity_Server& rxEntity, const uint8_t* pucData, size_t uSize)
{
    const u32 uTail = uSize > 1 ? (u32)pucData[uSize - 1] % (u32)uSize : 0;
    const uint8_t* pucTail = pucData + uSize - uTail;
    rxEntity.PostLoadInitialise();
    for (int i = 0; i < 3; ++i)
    {
        g_xClock.m_iNow += 100000000;
        Platform_Update();
        rxEntity.Update();
    }
    for (bool bRemote : {true, false})
        for (u16 usID : {(u16)KELTO_MSG_TRIGGER, (u16)TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, (u16)KELTO_MSG_TRIGGER,
                         (u16)TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH, (u16)KELTO_MSG_UNTRIGGER})
            Send(rxEntity, usID, pucTail, uTail < 16 ? uTail : 16, bRemote);
    if (Talmor_ServerEntity_VolumeTrigger* pxVolume = dynamic_cast<Talmor_ServerEntity_VolumeTrigger*>(&rxEntity))
    {
        pxVolume->FindTriggeringEntity();
        pxVolume->CountOccupiers();
    }
    rxEntity.Update();
}

void WriteSeeds()
{
    const char* aszNames[uNUM_KINDS] = {"volumetrigger", "interactiontrigger", "searchtrigger",
                                        "airlock",       "statetrigger",       "multidamagevolume"};
    for (u8 uc = 0; uc < uNUM_KINDS; ++uc)
    {
        std::vector<u8> aucBytes = WriteOf(Make(uc, uGUID));
        aucBytes.insert(aucBytes.begin(), uc);
        kelto_fuzz::WriteSeed(aszNames[uc], aucBytes);
        Kelto_Entity_System::DestroyAllEntities();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Talmor_Server::SetPlayerInfos(&Talmor_ServerEntity_PlayerInfo_Access::Get());
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucKind = pucData[0];
    MakeActors();
    Kelto_Entity_Server* pxEntity = Make(ucKind, uGUID);
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxEntity->ReadFromChunkStream(s); });
    Exercise(*pxEntity, pucData, uSize);

    // What it holds now writes whole and reads back into a fresh entity.
    const std::vector<u8> aucWritten = WriteOf(pxEntity);
    Kelto_Entity_Server* pxAgain = Make(ucKind, uREREAD_GUID);
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(),
                            [&](Kelto_Chunk_Stream& s) { pxAgain->ReadFromChunkStream(s); });
    WriteOf(pxAgain);

    Kelto_Entity_System::DestroyAllEntities();
    Talmor_PlayerInfo_Stats::DestroyAll();
    return 0;
}
