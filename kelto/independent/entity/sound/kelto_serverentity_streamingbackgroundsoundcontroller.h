#ifndef KELTO_SERVERENTITY_STREAMINGBACKGROUNDSOUNDCONTROLLER_H
#define KELTO_SERVERENTITY_STREAMINGBACKGROUNDSOUNDCONTROLLER_H

// Switches one of the level's streaming background sounds on every client machine with its
// own active state: each later activation enables the sound, each deactivation disables it.
// The state it loads with sends nothing, so at level start every sound keeps the enabled
// flag its own data gives it.

#include "kelto/independent/entity/kelto_entity_server.h"

class Kelto_ServerEntity_StreamingBackgroundSoundController : public Kelto_Entity_Server
{
public:
    static const s32 CHUNK_VERSION = 0;
    // The enabled bit of a background sound's flags.
    static const u32 uFLAG_ENABLED = 1;

    explicit Kelto_ServerEntity_StreamingBackgroundSoundController(u32 uGuid);
    ~Kelto_ServerEntity_StreamingBackgroundSoundController() override {}

    static Kelto_Entity_Server* Create(u32 uGuid);

    void OnActivated() override;
    void OnDeactivated() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    // It has no client entity: its own message tells the machines.
    bool SendsActivationToClients() override { return false; }
    bool IsWrittenToEntityChunk() override { return true; }

    void SendSoundFlags(u32 uMask, u32 uValues);
    u32 GetBackgroundSoundID() const { return m_uBackgroundSoundID; }

private:
    u32 m_uBackgroundSoundID;
};

#endif
