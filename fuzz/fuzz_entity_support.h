#ifndef FUZZ_ENTITY_SUPPORT_H
#define FUZZ_ENTITY_SUPPORT_H

// Shared by the fuzz targets that drive entities on a server network: the
// network's start-up, messages made of the input and handed to an entity,
// client entities made from create data, frames on the injected clock and
// seeds led by the byte that picks a target's mode.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace kelto_fuzz
{
// The game's own message handlers are not what these targets fuzz.
inline void IgnoreGameMessage(Kelto_Message*) {}

// The entity services and a local server network for sixteen players on four machines.
inline void StartEntityServer(Clock& rxClock, SilentPlatform& rxPlatform)
{
    StartEntityServices(rxClock, &rxPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &IgnoreGameMessage;
    xParams.pfnProjectClientMessageHandler = &IgnoreGameMessage;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
}

// The same with physics, and only the blueprints pfnAddBlueprints adds.
inline void StartBlueprintServer(Clock& rxClock, SilentPlatform& rxPlatform, void (*pfnAddBlueprints)())
{
    StartEntityServer(rxClock, rxPlatform);
    Kelto_Physics_System::Initialise();
    Kelto_Blueprint_System::Reset();
    pfnAddBlueprints();
}

// A message of the bytes; null when the pool is exhausted.
inline Kelto_Message* Make(u16 usID, u16 usClassification, const uint8_t* pucData, size_t uSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, static_cast<u32>(uSize), usClassification);
    if (pxMessage && uSize)
        std::memcpy(pxMessage->GetData(), pucData, uSize);
    return pxMessage;
}

// The bytes as a message of the entity's class addressed to it and handled at once.
inline void Deliver(Kelto_Entity& rxEntity, u16 usID, const uint8_t* pucData, size_t uSize)
{
    Kelto_Message* pxMessage = Make(usID, rxEntity.GetClassification(), pucData, uSize);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(rxEntity.GetGuid());
    rxEntity.HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

// The same, sent by uFrom.
inline void Hand(Kelto_Entity& rxEntity, u16 usID, const uint8_t* pucData, size_t uSize, u32 uFrom)
{
    Kelto_Message* pxMessage = Make(usID, rxEntity.GetClassification(), pucData, uSize);
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(uFrom);
    pxMessage->SetToGuid(rxEntity.GetGuid());
    rxEntity.HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

// A client entity made by xCreate from the bytes as create data a server sent for uGuid.
template <class F>
Kelto_Entity_Client* CreateClient(u16 usClassification, u32 uGuid, const uint8_t* pucData, size_t uSize, F&& xCreate)
{
    Kelto_Message* pxCreate = Make(KELTO_MSG_CLIENTCREATE, usClassification, pucData, uSize);
    pxCreate->SetFromGuid(uGuid);
    Kelto_Entity_System::SetPendingCreationGuid(uGuid);
    Kelto_Entity_Client* pxEntity = xCreate(pxCreate);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    Kelto_Network::FreeMessage(pxCreate);
    return pxEntity;
}

// The next message of a run of {ID choice, data length, data} read from ru on, sent by uGuid to
// itself at fTime; a length past the end takes what is left. Null when the pool is exhausted.
template <size_t N>
Kelto_Message* NextRunMessage(const uint8_t* pucData, size_t uSize, size_t& ru, const u16 (&ausIDs)[N], u32 uGuid,
                              f32 fTime)
{
    const u16 usID = ausIDs[pucData[ru] % N];
    u32 uLength = pucData[ru + 1];
    ru += 2;
    if (uLength > uSize - ru)
        uLength = static_cast<u32>(uSize - ru);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uLength, 0);
    if (!pxMessage)
        return nullptr;
    if (uLength)
        std::memcpy(pxMessage->GetData(), pucData + ru, uLength);
    ru += uLength;
    pxMessage->SetFromGuid(uGuid);
    pxMessage->SetToGuid(uGuid);
    pxMessage->SetTime(fTime);
    return pxMessage;
}

// Up to uCount frames of a tenth of a second each, until the entity is marked for destruction.
template <class E> void Frames(Clock& rxClock, E* pxEntity, u32 uCount)
{
    for (u32 u = 0; u < uCount && pxEntity && !pxEntity->IsMarkedForDestruction(); ++u)
    {
        rxClock.m_iNow += 100000000;
        Platform_Update();
        pxEntity->Update();
    }
}

// A seed whose first byte picks the target's mode.
inline void WriteModeSeed(const char* szName, u8 ucMode, const std::vector<u8>& aucRest)
{
    std::vector<u8> auc = {ucMode};
    auc.insert(auc.end(), aucRest.begin(), aucRest.end());
    WriteSeed(szName, auc);
}
} // namespace kelto_fuzz

#endif
