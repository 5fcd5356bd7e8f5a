#ifndef KELTO_SERVERENTITY_AFFECTOR_H
#define KELTO_SERVERENTITY_AFFECTOR_H

// Level-placed owner of one dynamic affector: activating the entity switches
// the affector on, deactivating it switches it off. Server only; it tells
// clients nothing and is written to save games.

#include "kelto/independent/entity/kelto_entity_server.h"

class Kelto_Affector;
template <class T> class Kelto_HashedList;

class Kelto_ServerEntity_Affector : public Kelto_Entity_Server
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 2;

    explicit Kelto_ServerEntity_Affector(u32 uGuid);
    ~Kelto_ServerEntity_Affector() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_Affector>& GetList();

    void Activate() override;
    void Deactivate() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    bool IsWrittenToEntityChunk() override { return true; }
    void SendClientUpdate() override {}

    Kelto_Affector* GetAffector() const;
    int GetAffectorHandle() const { return m_iAffectorHandle; }

private:
    int m_iAffectorHandle;
};

#endif
