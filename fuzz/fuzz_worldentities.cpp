// Reads arbitrary bytes as level or network input to the world entities: the wind, ghost images and
// the ammunition and game objective markers. The first byte picks the reader: a server wind's chunk
// (then a few frames of its wandering speed, with blueprint settings cut from the input), a client
// wind's create message followed by client updates cut from the rest, a client ghost's first update
// followed by more updates and frames, a server ammunition or objective marker's chunk, or a client
// ammunition or objective marker's create message. Server halves are written again, and what they
// wrote must read back into a fresh object that writes the same bytes; their create bodies must
// build client halves. Every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/entity/affectors/talmor_cliententity_affector_wind.h"
#include "project/talmor/game/independent/entity/affectors/talmor_serverentity_affector_wind.h"
#include "project/talmor/game/independent/entity/ghostimage/talmor_cliententity_ghostimage.h"
#include "project/talmor/game/independent/entity/ghostimage/talmor_serverentity_ghostimage.h"
#include "project/talmor/game/independent/entity/hudmarkers/talmor_cliententity_ammomarker.h"
#include "project/talmor/game/independent/entity/hudmarkers/talmor_serverentity_ammomarker.h"
#include "project/talmor/game/independent/entity/objective/talmor_cliententity_objectivemarker.h"
#include "project/talmor/game/independent/entity/objective/talmor_serverentity_objectivemarker.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
void GameHandler(Kelto_Message*) {}

const u32 GUID = 32100;

void Deliver(Kelto_Entity* pxEntity, u16 usID, const uint8_t* pucData, u32 uSize, f32 fTime)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, pxEntity->GetClassification(),
                                                              uSize ? pucData : nullptr);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(pxEntity->GetGuid());
    pxMessage->SetFromGuid(pxEntity->GetGuid());
    pxMessage->SetTime(fTime);
    pxEntity->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

void Frames(u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
    {
        g_xClock.m_iNow += 100000000;
        Platform_Update();
        Kelto_Entity_System::Update();
    }
}

// A client half made from a message, as the entity system makes one.
Kelto_Entity_Client* CreateClient(Kelto_Entity_Client* (*pfnCreate)(Kelto_Message*), u16 usID, u32 uGuid,
                                  u16 usClassification, const uint8_t* pucData, u32 uSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, usClassification, uSize ? pucData : nullptr);
    if (!pxMessage)
        return nullptr;
    pxMessage->SetFromGuid(uGuid);
    Kelto_Entity_System::SetPendingCreationGuid(uGuid);
    Kelto_Entity_Client* pxClient = pfnCreate(pxMessage);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    Kelto_Network::FreeMessage(pxMessage);
    return pxClient;
}

// Writes the server half again and requires a fresh one to read and write the same bytes.
template <class T> void RequireRewrite(T* px, T* pxAgain)
{
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& x) {
            pxAgain->ReadFromChunkStream(x);
            return true;
        },
        [&](Kelto_Chunk_Stream& x) { pxAgain->WriteToChunkStream(x); });
}

f32 FloatAt(const uint8_t* puc)
{
    f32 f;
    std::memcpy(&f, puc, 4);
    return f;
}

// Eight settings words, then the chunk.
void ServerWind(const uint8_t* pucData, size_t uSize)
{
    Talmor_ServerEntity_Affector_Wind::Settings& s = Talmor_ServerEntity_Affector_Wind::GetSettings();
    s = Talmor_ServerEntity_Affector_Wind::Settings();
    if (uSize >= 32)
    {
        f32* apf[] = {&s.fBaseSpeed,       &s.fMaxSpeed,       &s.fMinSpeed,        &s.fGustSpeed,
                      &s.fGustInterval,    &s.fGustProbability, &s.fMaxGustDuration, &s.fMinGustDuration};
        for (u32 u = 0; u < 8; ++u)
            *apf[u] = FloatAt(pucData + u * 4);
        pucData += 32;
        uSize -= 32;
    }
    Talmor_ServerEntity_Affector_Wind* px = new Talmor_ServerEntity_Affector_Wind(GUID);
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& x) { px->ReadFromChunkStream(x); });
    px->PostLoadInitialise();
    Frames(8);
    px->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    px->SendClientUpdate();
    Talmor_ServerEntity_Affector_Wind* pxAgain = new Talmor_ServerEntity_Affector_Wind(GUID + 1);
    RequireRewrite(px, pxAgain);
    s = Talmor_ServerEntity_Affector_Wind::Settings();
}

// The first byte gives the create body's size; the rest is cut into client updates.
void ClientWind(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1)
        return;
    const size_t uBody = pucData[0] < uSize - 1 ? pucData[0] : uSize - 1;
    Kelto_Entity_Client* px = CreateClient(&Talmor_ClientEntity_Affector_Wind::CreateFromCreateMessage,
                                           KELTO_MSG_CLIENTCREATE, GUID, TALMOR_ENTITYCLASS_AFFECTOR_WIND, pucData + 1,
                                           (u32)uBody);
    if (!px)
        return;
    size_t uAt = 1 + uBody;
    f32 fTime = 1.0f;
    while (uAt < uSize)
    {
        const u32 uPiece = (u32)(uSize - uAt < 16 ? uSize - uAt : 10 + pucData[uAt] % 6);
        // Some updates come late.
        fTime += (pucData[uAt] & 1) ? 0.5f : -0.25f;
        Deliver(px, (pucData[uAt] & 6) ? KELTO_MSG_CLIENTUPDATE : KELTO_MSG_CLIENTCREATE, pucData + uAt, uPiece, fTime);
        Talmor_ClientEntity_Affector_Wind::GetWindVelocity();
        Talmor_ClientEntity_Affector_Wind::GetInstance()->RenderDebugInfo();
        uAt += uPiece;
    }
}

// The input is cut into client updates; the first makes the ghost.
void ClientGhost(const uint8_t* pucData, size_t uSize)
{
    const u32 uFirst = (u32)(uSize < 36 ? uSize : 36);
    Kelto_Entity_Client* px = CreateClient(&Talmor_ClientEntity_GhostImage::CreateFromClientUpdate,
                                           KELTO_MSG_CLIENTUPDATE, GUID, TALMOR_ENTITYCLASS_GHOSTIMAGE, pucData, uFirst);
    if (!px)
        return;
    Talmor_ClientEntity_GhostImage* pxGhost = static_cast<Talmor_ClientEntity_GhostImage*>(px);
    size_t uAt = uFirst;
    while (uAt < uSize)
    {
        const u32 uPiece = (u32)(uSize - uAt < 40 ? uSize - uAt : 33 + pucData[uAt] % 6);
        Deliver(pxGhost, KELTO_MSG_CLIENTUPDATE, pucData + uAt, uPiece, 1.0f);
        Frames(1);
        pxGhost->Render();
        Kelto_RGBA xColour(0.5f, 0.5f, 0.5f, 0.5f);
        Talmor_ClientEntity_GhostImage::GetRenderColour(GUID, xColour);
        uAt += uPiece;
    }
    // The server half's record reaches this machine's client entities.
    Talmor_ServerEntity_GhostImage* pxServer =
        static_cast<Talmor_ServerEntity_GhostImage*>(Talmor_ServerEntity_GhostImage::Create(GUID));
    pxServer->SetVisible(uSize & 1);
}

void ServerAmmoMarker(const uint8_t* pucData, size_t uSize)
{
    Talmor_ServerEntity_AmmoMarker* px =
        static_cast<Talmor_ServerEntity_AmmoMarker*>(Talmor_ServerEntity_AmmoMarker::Create(GUID));
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& x) { px->ReadFromChunkStream(x); });
    const std::vector<u8> aucBody = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteClientCreateData(x); });
    CreateClient(&Talmor_ClientEntity_AmmoMarker::CreateFromCreateMessage, KELTO_MSG_CLIENTCREATE, GUID + 10,
                 TALMOR_ENTITYCLASS_AMMOMARKER, aucBody.data(), (u32)aucBody.size());
    px->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    RequireRewrite(px, static_cast<Talmor_ServerEntity_AmmoMarker*>(Talmor_ServerEntity_AmmoMarker::Create(GUID + 1)));
}

void ServerObjectiveMarker(const uint8_t* pucData, size_t uSize)
{
    Talmor_ServerEntity_ObjectiveMarker* px =
        static_cast<Talmor_ServerEntity_ObjectiveMarker*>(Talmor_ServerEntity_ObjectiveMarker::Create(GUID));
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& x) { px->ReadFromChunkStream(x); });
    const std::vector<u8> aucBody = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteClientCreateData(x); });
    CreateClient(&Talmor_ClientEntity_ObjectiveMarker::CreateFromCreateMessage, KELTO_MSG_CLIENTCREATE, GUID + 10,
                 KeltoEntityClass_ObjectiveMarker, aucBody.data(), (u32)aucBody.size());
    RequireRewrite(px,
                   static_cast<Talmor_ServerEntity_ObjectiveMarker*>(Talmor_ServerEntity_ObjectiveMarker::Create(GUID + 1)));
}

void ClientMarker(bool bAmmo, const uint8_t* pucData, size_t uSize)
{
    const u16 usID = (uSize & 1) || uSize == 0 ? KELTO_MSG_CLIENTCREATE : KELTO_MSG_CLIENTUPDATE;
    if (bAmmo)
        CreateClient(&Talmor_ClientEntity_AmmoMarker::CreateFromCreateMessage, usID, GUID, TALMOR_ENTITYCLASS_AMMOMARKER,
                     pucData, (u32)uSize);
    else
        CreateClient(&Talmor_ClientEntity_ObjectiveMarker::CreateFromCreateMessage, usID, GUID,
                     KeltoEntityClass_ObjectiveMarker, pucData, (u32)uSize);
    Frames(1);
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
    auto Float = [](f32 f) {
        u8 auc[4];
        std::memcpy(auc, &f, 4);
        return std::vector<u8>(auc, auc + 4);
    };
    auto Append = [](std::vector<u8>& rau, const std::vector<u8>& au) { rau.insert(rau.end(), au.begin(), au.end()); };
    // Server entity part v6, active, no events.
    const std::vector<u8> aucPart = {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0};
    // Wind: base 5, maximum 6, minimum 4, gusts to 10 every 2 s always, held 1 to 2 s; v2 along x.
    std::vector<u8> auWind = {0};
    for (f32 f : {5.0f, 6.0f, 4.0f, 10.0f, 2.0f, 1.0f, 2.0f, 1.0f})
        Append(auWind, Float(f));
    Append(auWind, {2, 0, 0, 0});
    Append(auWind, aucPart);
    Append(auWind, Float(1.0f));
    Append(auWind, Float(0.0f));
    Append(auWind, Float(0.0f));
    Seed("server_wind", auWind);
    // A 20-byte create (maximum 16, velocity along x, a blueprint), then two updates.
    std::vector<u8> auClientWind = {1, 20};
    for (f32 f : {16.0f, 5.0f, 0.0f, 0.0f})
        Append(auClientWind, Float(f));
    Append(auClientWind, {0x00, 0x73, 0xA7, 0x51});
    for (f32 f : {5.5f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f})
        Append(auClientWind, Float(f));
    Seed("client_wind", auClientWind);
    // Two ghost updates: shown at (1, 2, 3), then hidden.
    std::vector<u8> auGhost = {2};
    for (u8 ucVisible : {1, 0})
    {
        Append(auGhost, {ucVisible, 0, 0, 0, 0x2A, 0x96, 0x98, 0x00});
        for (f32 f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f})
            Append(auGhost, Float(f));
    }
    Seed("client_ghost", auGhost);
    std::vector<u8> auAmmo = {3, 0, 0, 0, 0};
    Append(auAmmo, aucPart);
    for (f32 f : {3.0f, 0.0f, 6.0f})
        Append(auAmmo, Float(f));
    Seed("server_ammomarker", auAmmo);
    // The engine marker's v2 record without volumes, then the game's v1 section with icon 4.
    std::vector<u8> auMarker = {4, 2, 0, 0, 0};
    Append(auMarker, aucPart);
    for (f32 f : {-3.0f, 0.0f, 6.0f})
        Append(auMarker, Float(f));
    Append(auMarker, {0xE7, 3, 0, 0, 0, 0, 0, 0, 0});
    Append(auMarker, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Append(auMarker, {1, 0, 0, 0, 4, 0, 0, 0});
    Seed("server_objectivemarker", auMarker);
    std::vector<u8> auClientAmmo = {5};
    for (f32 f : {3.0f, 0.0f, 6.0f})
        Append(auClientAmmo, Float(f));
    Append(auClientAmmo, {0});
    Seed("client_ammomarker", auClientAmmo);
    std::vector<u8> auClientMarker = {6};
    for (f32 f : {-3.0f, 0.0f, 6.0f})
        Append(auClientMarker, Float(f));
    Append(auClientMarker, {0xE7, 3, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0});
    Seed("client_objectivemarker", auClientMarker);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Affector_System::Initialise();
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
    switch (pucData[0] % 7)
    {
    case 0:
        ServerWind(pucRest, uRest);
        break;
    case 1:
        ClientWind(pucRest, uRest);
        break;
    case 2:
        ClientGhost(pucRest, uRest);
        break;
    case 3:
        ServerAmmoMarker(pucRest, uRest);
        break;
    case 4:
        ServerObjectiveMarker(pucRest, uRest);
        break;
    case 5:
        ClientMarker(true, pucRest, uRest);
        break;
    default:
        ClientMarker(false, pucRest, uRest);
        break;
    }
    kelto_fuzz::EndServerRun();
    Kelto_Affector_System::Reset();
    return 0;
}
