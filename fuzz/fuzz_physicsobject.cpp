// The game's physics objects (class 7) fed arbitrary input. The first byte chooses:
// 0: a length byte n, then n bytes of creation data in a create message that builds a client physics
//    object, then the rest cut into replicated records (152) of up to 64 bytes for it, with a frame
//    update after each; damage, tag, teleport and bullet-camera messages ride along when the record's
//    first byte asks for one;
// 1: the rest is a server physics object's save block of any version (0 to 6 and beyond), read, written
//    and sent to its client entities; the written block reads back and writes back at the same length.
// Every object is destroyed after each input and every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_cliententity_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_msg_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_serverentity_physicsobject.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 20701;

void GameHandler(Kelto_Message*) {}

const u16 g_ausExtraIDs[] = {
    TALMOR_MSGID_TAGGED, TALMOR_MSGID_TELEPORT_FROMSTATICMESSAGE, TALMOR_MSGID_SET_BULLETCAM_OVERRIDE_BLUEPRINT,
    TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY_COMPRESSED, KELTO_MSG_COLLISIONSOFF, KELTO_MSG_CLIENTCREATE,
};

Talmor_ServerEntity_PhysicsObject* MakeServer(u32 uGuid)
{
    return dynamic_cast<Talmor_ServerEntity_PhysicsObject*>(Talmor_ServerEntity_PhysicsObject::Create(uGuid));
}

void Deliver(Kelto_Entity& rxObject, u16 usID, const u8* pucData, u32 uLength, f32 fTime)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uLength, KeltoEntityClass_PhysicsObject);
    if (!pxMessage)
        return;
    if (uLength)
        std::memcpy(pxMessage->GetData(), pucData, uLength);
    pxMessage->SetFromGuid(rxObject.GetGuid());
    pxMessage->SetTime(fTime);
    rxObject.HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

void FeedClient(const u8* pucData, size_t uSize)
{
    if (uSize < 1)
        return;
    u32 uCreate = pucData[0];
    size_t u = 1;
    if (uCreate > uSize - u)
        uCreate = static_cast<u32>(uSize - u);
    Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, uCreate, KeltoEntityClass_PhysicsObject);
    if (!pxCreate)
        return;
    if (uCreate)
        std::memcpy(pxCreate->GetData(), pucData + u, uCreate);
    u += uCreate;
    pxCreate->SetFromGuid(uGUID);
    Kelto_Entity_System::SetPendingCreationGuid(uGUID);
    Kelto_Entity_Client* pxEntity = Talmor_ClientEntity_PhysicsObject::CreateFromCreateMessage(pxCreate);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    Kelto_Network::FreeMessage(pxCreate);
    Talmor_ClientEntity_PhysicsObject* pxClient = dynamic_cast<Talmor_ClientEntity_PhysicsObject*>(pxEntity);
    if (!pxClient)
        return;
    pxClient->PostCreateInitialise();
    f32 fTime = 0.0f;
    for (u32 uCount = 0; uCount < 64 && u < uSize && !pxClient->IsMarkedForDestruction(); ++uCount)
    {
        u32 uLength = static_cast<u32>(uSize - u);
        if (uLength > Talmor_Msg_PhysicsObject_ClientUpdate::uSIZE)
            uLength = Talmor_Msg_PhysicsObject_ClientUpdate::uSIZE;
        fTime += 0.05f;
        Deliver(*pxClient, KELTO_MSG_CLIENTUPDATE, pucData + u, uLength, fTime);
        // The record's first byte, when odd, also sends one other message with the record as its payload.
        if (pucData[u] & 1)
        {
            const u16 usID = g_ausExtraIDs[(pucData[u] >> 1) % (sizeof(g_ausExtraIDs) / sizeof(g_ausExtraIDs[0]))];
            Deliver(*pxClient, usID, pucData + u, uLength, fTime);
        }
        u += uLength;
        pxClient->Update();
        Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
        pxClient->GetVelocity(xVelocity);
        Kelto_Vector_3 xDirection(0.0f, 0.0f, 0.0f);
        pxClient->GetQuadrantDirection(xDirection, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    }
}

void FeedServerBlock(const u8* pucData, size_t uSize)
{
    Talmor_ServerEntity_PhysicsObject* pxObject = MakeServer(uGUID);
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { pxObject->ReadFromChunkStream(s); });
    pxObject->PostLoadInitialise();
    pxObject->Update();
    pxObject->SendClientUpdate();
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxObject->WriteToChunkStream(s); });
    // What was written reads back into a fresh object, which writes a block of the same length (the body may
    // settle the low bits of its orientation on the way, so the bytes are not compared).
    Talmor_ServerEntity_PhysicsObject* pxAgain = MakeServer(uGUID + 1);
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(),
                            [&](Kelto_Chunk_Stream& s) { pxAgain->ReadFromChunkStream(s); });
    const std::vector<u8> aucAgain = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxAgain->WriteToChunkStream(s); });
    if (aucAgain.size() != aucWritten.size())
        __builtin_trap();
}

void WriteSeeds()
{
    Talmor_ServerEntity_PhysicsObject* pxObject = MakeServer(uGUID);
    pxObject->SetPhysicsType(KELTO_PHYSICS_OBJECT_DYNAMIC, false);
    std::vector<u8> aucBlock = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxObject->WriteToChunkStream(s); });
    aucBlock.insert(aucBlock.begin(), 1);
    kelto_fuzz::WriteSeed("block_v6", aucBlock);
    std::vector<u8> aucCreate = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxObject->WriteClientCreateData(s); });
    Talmor_Msg_PhysicsObject_ClientUpdate xRecord;
    std::memset(&xRecord, 0, sizeof(xRecord));
    xRecord.SetFromObject(*pxObject);
    std::vector<u8> aucClient = {0, static_cast<u8>(aucCreate.size())};
    aucClient.insert(aucClient.end(), aucCreate.begin(), aucCreate.end());
    const u8* pucRecord = reinterpret_cast<const u8*>(&xRecord);
    for (u32 u = 0; u < 3; ++u)
        aucClient.insert(aucClient.end(), pucRecord, pucRecord + sizeof(xRecord));
    kelto_fuzz::WriteSeed("client", aucClient);
    Kelto_Entity_System::DestroyAllEntities();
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
    Kelto_Physics_System::Initialise();
    Talmor_Msg_PhysicsObject_ClientUpdate::RegisterUpdateMessage(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_PhysicsObject);
    std::atexit([] { Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_PhysicsObject); });
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    if (pucData[0] % 2 == 0)
        FeedClient(pucData + 1, uSize - 1);
    else
        FeedServerBlock(pucData + 1, uSize - 1);
    Kelto_Entity_System::DestroyAllEntities();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
