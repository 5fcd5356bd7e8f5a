#ifndef TALMOR_SERVERENTITY_CAMERAVOLUME_H
#define TALMOR_SERVERENTITY_CAMERAVOLUME_H

// The game's server camera volume: the engine's, with the game's camera record
// after the engine data. The server has no use for the record: it reads it
// past, and when saving writes the one its client twin on this machine holds.

#include "kelto/independent/entity/triggers/kelto_serverentity_cameravolume.h"

class Talmor_ServerEntity_CameraVolume : public Kelto_ServerEntity_CameraVolume
{
public:
    // Level data of the game's exporter starts with this version word; the engine's own
    // camera volume records start with theirs, which is far below it.
    static const u32 uCHUNK_VERSION = 1000;

    explicit Talmor_ServerEntity_CameraVolume(u32 uGuid);
    ~Talmor_ServerEntity_CameraVolume() override;

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    // Reads the game's version word when the record starts with one (at least uCHUNK_VERSION).
    static void ReadGameVersion(Kelto_Chunk_Stream& xStream);
};

#endif
