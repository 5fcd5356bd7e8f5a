/*
 * Loads and saves the game's camera volume on the server. Loading takes an optional version word,
 * the engine data and then the camera record, in that order. Saving writes the engine data and a
 * record, without a version word, which ReadGameVersion accepts.
 */
#include "project/talmor/game/independent/entity/cameravolume/talmor_serverentity_cameravolume.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/cameravolume/talmor_cameravolumedata.h"
#include "project/talmor/game/independent/entity/cameravolume/talmor_cliententity_cameravolume.h"

Talmor_ServerEntity_CameraVolume::Talmor_ServerEntity_CameraVolume(u32 uGuid)
    : Kelto_ServerEntity_CameraVolume(KeltoEntityClass_CameraVolume, uGuid)
{
}

Talmor_ServerEntity_CameraVolume::~Talmor_ServerEntity_CameraVolume() {}

Kelto_Entity_Server* Talmor_ServerEntity_CameraVolume::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_CameraVolume(uGuid);
}

void Talmor_ServerEntity_CameraVolume::ReadGameVersion(Kelto_Chunk_Stream& xStream)
{
    // The word is only peeked at first, so a record without it reaches the engine's reader
    // untouched: 999 stays in the stream, 1000 is taken off.
    if (xStream.GetBytesLeft() < 4 || xStream.PeekU32() < uCHUNK_VERSION)
        return;
    u32 uVersion = 0;
    xStream >> uVersion;
    KELTO_ASSERT(uVersion <= uCHUNK_VERSION, "Unsupported chunk version");
}

void Talmor_ServerEntity_CameraVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    ReadGameVersion(xStream);
    Kelto_ServerEntity_CameraVolume::ReadFromChunkStream(xStream);
    // The cameras that use the record run on the clients.
    Talmor_CameraVolumeData xDropped;
    // Read only to move the stream past the record.
    xDropped.ReadFromChunkStream(xStream);
}

void Talmor_ServerEntity_CameraVolume::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_CameraVolume::WriteToChunkStream(xStream);
    if (Talmor_ClientEntity_CameraVolume* pxClient = Talmor_ClientEntity_CameraVolume::FindByGUID(GetGuid()))
    {
        pxClient->GetCameraVolumeData().WriteToChunkStream(xStream);
        return;
    }
    // With no client volume of this GUID a default record is still written, because loading
    // expects one after the engine data.
    const Talmor_CameraVolumeData xDefaults;
    xDefaults.WriteToChunkStream(xStream);
}
