#ifndef KELTO_SERVERENTITY_CAMERAVOLUME_H
#define KELTO_SERVERENTITY_CAMERAVOLUME_H

// The server half of a camera volume: it only passes activation on to the
// client halves, which hold the region. Its copy of the chunk's region is read
// and dropped; when written, the region comes from the client half of the same
// GUID on this machine.

#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

class Kelto_ServerEntity_CameraVolume : public Kelto_ServerEntity_Activatable
{
public:
    static const s32 s_iCurrentChunkVersion = 1;

    Kelto_ServerEntity_CameraVolume(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_CameraVolume() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnActivate() override { SetActiveAndTellClients(true); }
    void OnDeactivate() override { SetActiveAndTellClients(false); }

    void SetActiveAndTellClients(bool bActive);

private:
    bool m_bSettingActive;
};

#endif
