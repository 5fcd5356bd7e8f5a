#ifndef TALMOR_CLIENTENTITY_CAMERAVOLUME_H
#define TALMOR_CLIENTENTITY_CAMERAVOLUME_H

// The game's client camera volume: the engine's, holding the game's camera
// record for the cameras. It reads only the engine data of its chunk, so the
// record keeps its defaults.

#include "kelto/independent/entity/triggers/kelto_cliententity_cameravolume.h"
#include "project/talmor/game/independent/entity/cameravolume/talmor_cameravolumedata.h"

class Talmor_ClientEntity_CameraVolume : public Kelto_ClientEntity_CameraVolume
{
public:
    explicit Talmor_ClientEntity_CameraVolume(u32 uGuid);
    ~Talmor_ClientEntity_CameraVolume() override;

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

    Talmor_CameraVolumeData& GetCameraVolumeData() { return m_xData; }

    static Kelto_Entity_Client* Create(u32 uGuid, Kelto_Chunk_Stream& xStream);
    // The game's camera volume of the GUID on this machine, null when there is none.
    static Talmor_ClientEntity_CameraVolume* FindByGUID(u32 uGuid);

private:
    Talmor_CameraVolumeData m_xData;
};

#endif
