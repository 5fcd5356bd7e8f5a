// The spawner readers fed arbitrary input with their spawn-type records: the first byte
// chooses the class (engine spawn point, engine spawn controller, game spawn point, game
// spawn controller); the rest is that class's record, of any version, read into a fresh
// object. The object then answers its properties and in-play queries, is written, and what
// it wrote must read back into another object that writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/locations/spawncontroller/talmor_servernode_spawncontroller.h"
#include "project/talmor/game/independent/entity/locations/spawnpoint/talmor_servernode_spawnpoint.h"

namespace
{
// Builds spawner objects through one factory and checks that a record, once written, is stable
// when read back. The initialiser starts the entity services and the network before the first
// object exists, then writes the seeds if they are wanted. Seeds and inputs share MakeSpawner, so
// the leading byte means the same class in both. Objects are never deleted singly:
// DestroyAllEntities ends each seed and each full pass, which lets the next one use the same guid.
// The clock and platform are handed to the services and so live as long as the process.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 30101;
const u32 uNUM_KINDS = 4;

void GameHandler(Kelto_Message*) {}

// The modulo makes any byte valid: 6 % 4 is 2, the game spawn point. The default label takes 3,
// the one remainder without a case of its own.
Kelto_ServerEntity_Node* MakeSpawner(u8 ucKind, u32 uGuid)
{
    switch (ucKind % uNUM_KINDS)
    {
    case 0: return new Kelto_ServerNode_SpawnPoint(uGuid);
    case 1: return new Kelto_ServerNode_SpawnController(uGuid);
    case 2: return new Talmor_ServerNode_SpawnPoint(uGuid);
    default: return new Talmor_ServerNode_SpawnController(uGuid);
    }
}

void WriteSeeds()
{
    const char* aszNames[uNUM_KINDS] = {"spawnpoint_v4", "spawncontroller_v6", "spawnpoint_1002", "spawncontroller_1005"};
    for (u8 uc = 0; uc < uNUM_KINDS; ++uc)
    {
        Kelto_ServerEntity_Node* pxNode = MakeSpawner(uc, uGUID);
        // The cast tests the object and not the kind number, so a class derived from the engine's
        // spawn point takes this branch as well.
        if (Kelto_ServerNode_SpawnPoint* pxPoint = dynamic_cast<Kelto_ServerNode_SpawnPoint*>(pxNode))
        {
            // The count has to be set first, because index 1 is the second of these two entries.
            pxPoint->SetNumSpawnTypes(2);
            pxPoint->GetSpawnType(1)->m_uBlueprintHash = 0x1234;
            pxPoint->SetInPlayCapacity(2);
        }
        if (Kelto_ServerNode_SpawnController* pxController = dynamic_cast<Kelto_ServerNode_SpawnController*>(pxNode))
        {
            Kelto_SpawnPointLink axLinks[2];
            axLinks[0].m_uSpawnPointGuid = uGUID + 5;
            axLinks[1].m_uSpawnPointGuid = uGUID + 6;
            pxController->SetSpawnPointLinks(axLinks, 2);
            pxController->SetNumSpawnTypes(2);
            pxController->CreateSpawnPointSchemeFunctor(1);
        }
        std::vector<u8> aucBytes = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxNode->WriteToChunkStream(s); });
        // The target takes byte 0 as the class and the record from byte 1, so the seed needs its
        // kind in front.
        aucBytes.insert(aucBytes.begin(), uc);
        kelto_fuzz::WriteSeed(aszNames[uc], aucBytes);
        Kelto_Entity_System::DestroyAllEntities();
    }
}

void Ask(Kelto_ServerEntity_Node* pxNode)
{
    Kelto_Any_Type xValue;
    for (u32 uProperty : {0x4C84F67Au, 0x6AE47A44u, 0x00D43258u, 0xC57159ADu})
        pxNode->GetProperty(uProperty, xValue, Kelto_Any_Type());
    if (Kelto_ServerNode_SpawnPoint* pxPoint = dynamic_cast<Kelto_ServerNode_SpawnPoint*>(pxNode))
    {
        // Runs one index past each end: with two in play it asks for -1, 0, 1 and 2. The
        // controller's loop below stays within its count.
        for (s32 i = -1; i <= pxPoint->GetInPlayCount(); ++i)
            pxPoint->GetInPlayGuid(i);
        pxPoint->QuotaAllows(false);
        pxPoint->IsBlueprintAllowed(nullptr);
        pxPoint->PostLoadInitialise();
    }
    if (Kelto_ServerNode_SpawnController* pxController = dynamic_cast<Kelto_ServerNode_SpawnController*>(pxNode))
    {
        for (s32 i = 0; i < pxController->GetInPlayCount(); ++i)
            pxController->GetInPlayGuid(i);
        pxController->ScoreSpawnPoints(nullptr);
        pxController->Update();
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
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // Byte 0 is read unconditionally, so an empty input must stop here. A single byte goes on,
    // with a record of zero length.
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucKind = pucData[0];
    Kelto_ServerEntity_Node* pxNode = MakeSpawner(ucKind, uGUID);
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxNode->ReadFromChunkStream(s); });
    // Comes before the write, so whatever PostLoadInitialise or Update changes is part of the
    // bytes compared below.
    Ask(pxNode);

    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxNode->WriteToChunkStream(s); });
    // The first object is still registered, so the second takes the next guid, 30102.
    Kelto_ServerEntity_Node* pxAgain = MakeSpawner(ucKind, uGUID + 1);
    // The comparison is between the two writes, not with the input, so a record of an older
    // version may be written in another form the first time.
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& s) {
            pxAgain->ReadFromChunkStream(s);
            return true;
        },
        [&](Kelto_Chunk_Stream& s) { pxAgain->WriteToChunkStream(s); });

    Kelto_Entity_System::DestroyAllEntities();
    return 0;
}
