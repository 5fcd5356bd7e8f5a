#ifndef KELTO_SERVERENTITY_ATTRACTORCONTROLLER_H
#define KELTO_SERVERENTITY_ATTRACTORCONTROLLER_H

// Lets level logic switch a list of attractors on every client machine: activation
// enables them, deactivation disables them. The server's own attractors are left alone.

#include "kelto/independent/entity/kelto_entity_server.h"

class Kelto_ServerEntity_AttractorController : public Kelto_Entity_Server
{
public:
    static const s32 CHUNK_VERSION = 0;

    explicit Kelto_ServerEntity_AttractorController(u32 uGuid);
    ~Kelto_ServerEntity_AttractorController() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_Entity_Server* CreateFromChunkStream(u32 uGuid, Kelto_Chunk_Stream& xStream);

    void OnActivated() override;
    void OnDeactivated() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    bool IsWrittenToEntityChunk() override { return true; }

    u32 GetNumAttractors() const { return m_uNumAttractors; }
    const u32* GetAttractorIDs() const { return m_puAttractorIDs; }
    u32 GetDataValue() const { return m_uDataValue; }

private:
    void SendFlags(u32 uValue);

    u32 m_uNumAttractors;
    u32* m_puAttractorIDs;
    u32 m_uDataValue;
};

#endif
