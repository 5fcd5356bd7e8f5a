// The game's camera volume record, camera volumes, viewpoints, sound maskers and markup
// volumes fed arbitrary level data. The first byte chooses the reader (the camera record
// alone, the server or client camera volume, the server or client viewpoint, the sound masker,
// the markup volume); the rest is its chunk, of any version. The entity then answers its
// queries at points taken from the input's last bytes, and what a server class or the record
// writes must read back into a fresh one that writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/cameravolume/talmor_cameravolumedata.h"
#include "project/talmor/game/independent/entity/cameravolume/talmor_cliententity_cameravolume.h"
#include "project/talmor/game/independent/entity/cameravolume/talmor_serverentity_cameravolume.h"
#include "project/talmor/game/independent/entity/locations/soundmasker/talmor_serverentity_soundmasker.h"
#include "project/talmor/game/independent/entity/markupvolume/talmor_serverentity_markupvolume.h"
#include "project/talmor/game/independent/entity/viewpoint/talmor_viewpoint.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
// The entity under test gets this GUID, and the copy used for the read-back check gets the next
// one.
const u32 uGUID = 30001;

// The order matters: the values index aszNames, form the first byte of each seed, and place each
// client kind right after its server kind. The target takes the first byte modulo NUM_KINDS, so 9
// selects 9 % 7 = 2, the client camera volume. Inserting a kind changes which reader existing
// inputs reach.
enum Kind : u8
{
    KIND_RECORD,
    KIND_SERVER_CAMERAVOLUME,
    KIND_CLIENT_CAMERAVOLUME,
    KIND_SERVER_VIEWPOINT,
    KIND_CLIENT_VIEWPOINT,
    KIND_SOUNDMASKER,
    KIND_MARKUPVOLUME,
    NUM_KINDS
};

// Takes the project's server and client messages and does nothing with them.
void GameHandler(Kelto_Message*) {}

// Returns null for the record and client kinds, which WriteSeeds relies on to skip them. Callers
// don't delete the result; DestroyAllEntities clears it away.
Kelto_Entity_Server* MakeServer(u8 ucKind, u32 uGuid)
{
    switch (ucKind)
    {
    case KIND_SERVER_CAMERAVOLUME: return Talmor_ServerEntity_CameraVolume::Create(uGuid);
    case KIND_SERVER_VIEWPOINT: return Talmor_ServerEntity_ViewPoint::Create(uGuid);
    case KIND_SOUNDMASKER: return Talmor_ServerEntity_SoundMasker::Create(uGuid);
    case KIND_MARKUPVOLUME: return Talmor_ServerEntity_MarkupVolume::Create(uGuid);
    default: return nullptr;
    }
}

// Maps a byte to a coordinate in half-unit steps: 0 gives -64, 128 gives 0 and 255 gives 63.5. An
// offset past the end gives 0.
float FloatAt(const uint8_t* pucData, size_t uSize, size_t uOffset)
{
    // Whole units near the origin, where level data places its regions.
    return uOffset < uSize ? (float)((int)pucData[uOffset] - 128) * 0.5f : 0.0f;
}

// Reads x, y and z backwards from the end, so uBack 1 takes the last three bytes with x from the
// very last. On short data the unsigned subtraction wraps to a huge offset, which FloatAt turns
// into 0: with two bytes and uBack 1, x and y are read and z is 0.
Kelto_Vector_3 PointAt(const uint8_t* pucData, size_t uSize, size_t uBack)
{
    return Kelto_Vector_3(FloatAt(pucData, uSize, uSize - uBack), FloatAt(pucData, uSize, uSize - uBack - 1),
                          FloatAt(pucData, uSize, uSize - uBack - 2));
}

void WriteSeeds()
{
    Talmor_CameraVolumeData xRecord;
    xRecord.m_xShared.m_uType = 2;
    xRecord.m_xShared.m_iNumInterpolateFrom = 2;
    std::vector<u8> auc = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xRecord.WriteToChunkStream(s); });
    // The target strips the first byte as the kind, so each seed needs it in front of the chunk.
    auc.insert(auc.begin(), (u8)KIND_RECORD);
    kelto_fuzz::WriteSeed("cameravolumedata_v2", auc);

    // Indexed by Kind. The null names belong to kinds for which MakeServer returns null, so the
    // loop skips them before using the name.
    const char* aszNames[NUM_KINDS] = {nullptr,        "cameravolume", nullptr,       "viewpoint_v1", nullptr,
                                       "soundmasker_v0", "markupvolume_v1"};
    for (u8 uc = KIND_SERVER_CAMERAVOLUME; uc < NUM_KINDS; ++uc)
    {
        Kelto_Entity_Server* pxEntity = MakeServer(uc, uGUID);
        if (!pxEntity)
            continue;
        // A sphere is added so that the seed's chunk carries a volume for the reader to parse.
        if (Talmor_ServerEntity_SoundMasker* pxMasker = dynamic_cast<Talmor_ServerEntity_SoundMasker*>(pxEntity))
        {
            Kelto_Volume_Sphere* pxBall = new Kelto_Volume_Sphere();
            pxBall->SetRadius(2.0f);
            pxMasker->GetVolumeGroup().AddVolume(pxBall);
            pxMasker->m_uMaskFlags = 0x3E;
        }
        if (Talmor_ServerEntity_MarkupVolume* pxMarkup = dynamic_cast<Talmor_ServerEntity_MarkupVolume*>(pxEntity))
        {
            Kelto_Volume_Sphere* pxBall = new Kelto_Volume_Sphere();
            pxBall->SetRadius(3.0f);
            pxMarkup->GetVolumeGroup().AddVolume(pxBall);
        }
        std::vector<u8> aucEntity = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxEntity->WriteToChunkStream(s); });
        // The client halves read the same chunks as their server halves.
        std::vector<u8> aucServer = aucEntity;
        aucServer.insert(aucServer.begin(), uc);
        kelto_fuzz::WriteSeed(aszNames[uc], aucServer);
        if (uc == KIND_SERVER_CAMERAVOLUME || uc == KIND_SERVER_VIEWPOINT)
        {
            // Adding one turns a server kind into its client kind: 1 becomes 2 and 3 becomes 4.
            aucEntity.insert(aucEntity.begin(), (u8)(uc + 1));
            kelto_fuzz::WriteSeed(uc == KIND_SERVER_CAMERAVOLUME ? "client_cameravolume" : "client_viewpoint_v1",
                                  aucEntity);
        }
        // Each pass creates its entity under the same GUID, so the previous one has to go first.
        Kelto_Entity_System::DestroyAllEntities();
    }
}

// The input may be of any version, so the first write is not compared with it. That write is the
// reference: a fresh record reads it and must write the same bytes.
void FuzzRecord(const uint8_t* pucData, size_t uSize)
{
    Talmor_CameraVolumeData xRecord;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xRecord.ReadFromChunkStream(s); });
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xRecord.WriteToChunkStream(s); });
    Talmor_CameraVolumeData xAgain;
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& s) {
            xAgain.ReadFromChunkStream(s);
            return true;
        },
        [&](Kelto_Chunk_Stream& s) { xAgain.WriteToChunkStream(s); });
}

// Create reads the chunk itself, and the entity is then reached only through the static lookups.
// There is no write-back check for these kinds, and the caller destroys what was created.
void FuzzClient(u8 ucKind, const uint8_t* pucData, size_t uSize)
{
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) {
        if (ucKind == KIND_CLIENT_CAMERAVOLUME)
            Talmor_ClientEntity_CameraVolume::Create(uGUID, s);
        else
            Talmor_ClientEntity_ViewPoint::Create(uGUID, s);
    });
    Kelto_ClientEntity_CameraVolume::FindCameraVolume(PointAt(pucData, uSize, 1), KELTO_GUID_UNREGISTERED, 1000);
    Talmor_ClientEntity_ViewPoint::FindByGUID(uGUID);
}

// Runs the load-time initialisation, then the queries belonging to the entity's class. Camera
// volumes and viewpoints get the initialisation alone. The query results are discarded; the point
// is to run the lookups over the data just read.
void AskServer(Kelto_Entity_Server& rxEntity, const uint8_t* pucData, size_t uSize)
{
    rxEntity.PostLoadInitialise();
    const Kelto_Vector_3 xPoint = PointAt(pucData, uSize, 1);
    if (Talmor_ServerEntity_SoundMasker* pxMasker = dynamic_cast<Talmor_ServerEntity_SoundMasker*>(&rxEntity))
    {
        // It follows itself when the input says so: a node, not a physical object, so it stays.
        pxMasker->Update();
        for (u32 uType : {0u, 1u, 4u, 0x10000u, 0x10005u, 0x10006u})
            Talmor_ServerEntity_SoundMasker::IsSoundMasked(xPoint, uType);
    }
    if (dynamic_cast<Talmor_ServerEntity_MarkupVolume*>(&rxEntity))
    {
        // The first point comes from the input's last three bytes, the second from the three
        // before them, so the two lookups can land in different places.
        Talmor_ServerEntity_MarkupVolume::FindContaining(xPoint, uGUID);
        Talmor_ServerEntity_MarkupVolume::FindContaining(PointAt(pucData, uSize, 4), KELTO_GUID_UNREGISTERED);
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
    // Seeds come last because WriteSeeds creates entities, which use the services started above.
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucKind = pucData[0] % NUM_KINDS;
    // The record is a plain local object, so this branch has no entities to destroy.
    if (ucKind == KIND_RECORD)
    {
        FuzzRecord(pucData + 1, uSize - 1);
        return 0;
    }
    if (ucKind == KIND_CLIENT_CAMERAVOLUME || ucKind == KIND_CLIENT_VIEWPOINT)
    {
        FuzzClient(ucKind, pucData + 1, uSize - 1);
        Kelto_Entity_System::DestroyAllEntities();
        return 0;
    }

    // The record and client kinds have returned by now, and each remaining kind has its own case
    // in MakeServer.
    Kelto_Entity_Server* pxEntity = MakeServer(ucKind, uGUID);
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxEntity->ReadFromChunkStream(s); });
    AskServer(*pxEntity, pucData, uSize);
    // Written after AskServer, so anything the initialisation or update changed in the written
    // fields is part of the reference bytes.
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxEntity->WriteToChunkStream(s); });
    // The first entity is still alive, so the copy needs a GUID of its own.
    Kelto_Entity_Server* pxAgain = MakeServer(ucKind, uGUID + 1);
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& s) {
            pxAgain->ReadFromChunkStream(s);
            return true;
        },
        [&](Kelto_Chunk_Stream& s) { pxAgain->WriteToChunkStream(s); });
    // Removes both the entity and its copy, leaving the GUIDs free for the next input.
    Kelto_Entity_System::DestroyAllEntities();
    return 0;
}
