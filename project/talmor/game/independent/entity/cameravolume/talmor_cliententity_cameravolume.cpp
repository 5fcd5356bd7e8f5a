/*
 * Creates the game's client camera volume from its chunk and finds it again by GUID. Reading
 * shares the server class's version step and leaves the rest to the engine's reader, so both sides
 * must agree on that first word.
 */
#include "project/talmor/game/independent/entity/cameravolume/talmor_cliententity_cameravolume.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/cameravolume/talmor_serverentity_cameravolume.h"

Talmor_ClientEntity_CameraVolume::Talmor_ClientEntity_CameraVolume(u32 uGuid)
    : Kelto_Entity(KeltoEntityClass_CameraVolume, uGuid),
      Kelto_ClientEntity_CameraVolume(KeltoEntityClass_CameraVolume, uGuid, true)
{
}

Talmor_ClientEntity_CameraVolume::~Talmor_ClientEntity_CameraVolume() {}

Kelto_Entity_Client* Talmor_ClientEntity_CameraVolume::Create(u32 uGuid, Kelto_Chunk_Stream& xStream)
{
    Talmor_ClientEntity_CameraVolume* pxVolume = KELTO_NEW Talmor_ClientEntity_CameraVolume(uGuid);
    pxVolume->ReadFromChunkStream(xStream);
    return pxVolume;
}

Talmor_ClientEntity_CameraVolume* Talmor_ClientEntity_CameraVolume::FindByGUID(u32 uGuid)
{
    // The cast gives null for a volume that is not of the game's class, as for an unknown GUID, so
    // callers must test the result.
    return dynamic_cast<Talmor_ClientEntity_CameraVolume*>(Kelto_ClientEntity_CameraVolume::FindByGUID(uGuid));
}

void Talmor_ClientEntity_CameraVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The same chunk as the server's: a game version word may stand before the engine data.
    Talmor_ServerEntity_CameraVolume::ReadGameVersion(xStream);
    Kelto_ClientEntity_CameraVolume::ReadFromChunkStream(xStream);
}
