#ifndef KELTO_SERVERENTITY_LIGHTSHAFT_H
#define KELTO_SERVERENTITY_LIGHTSHAFT_H

// The server half of a level-placed light shaft: it carries the description and
// sends it whole in its create message; the beam itself lives on the clients.

#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/lightshaft/kelto_lightshaft_description.h"

template <class T> class Kelto_HashedList;

class Kelto_ServerEntity_LightShaft : public Kelto_Entity_Server
{
public:
    static constexpr u32 LIGHTSHAFT_CHUNK_VERSION = 4;
    static constexpr u32 uFIRST_VERSION_WITH_SERVER_PART = 3;

    Kelto_ServerEntity_LightShaft(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_LightShaft() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_LightShaft>& GetList();

    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;
    void SendClientUpdate() override;

    const Kelto_LightShaft_Description& GetDescription() const { return m_xDescription; }

private:
    Kelto_LightShaft_Description m_xDescription;
};

#endif
