#ifndef KELTO_SERVERENTITY_DYNAMICLIGHT_H
#define KELTO_SERVERENTITY_DYNAMICLIGHT_H

// The server half of a level-placed dynamic light: it holds the description and
// the fade state, runs the fades that trigger, untrigger and fade messages start,
// and keeps the client half in step with its create message, forwarded messages
// and a 16-byte client update. Nothing is lit on the server.

#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_description.h"
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_fadestate.h"
#include "kelto/independent/entity/kelto_entity_server.h"

template <class T> class Kelto_HashedList;

class Kelto_ServerEntity_DynamicLight : public Kelto_Entity_Server
{
public:
    static constexpr u32 DYNLIGHT_CHUNK_VERSION = 17;
    // The version that brought the server entity part, and the one that brought the fade state.
    static constexpr u32 uFIRST_VERSION_WITH_SERVER_PART = 11;
    static constexpr u32 uFIRST_VERSION_WITH_FADE_STATE = 12;

    Kelto_ServerEntity_DynamicLight(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_DynamicLight() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static bool RegisterNetMsg(u16 usMsgID, u16 usEntityClassification);
    static Kelto_HashedList<Kelto_ServerEntity_DynamicLight>& GetList();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;
    void SendClientUpdate() override;

    // The create payload: the description and the fade state in the current layouts.
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) const;

    const Kelto_DynamicLight_Description& GetDescription() const { return m_xDescription; }
    Kelto_DynamicLight_Description& GetDescription() { return m_xDescription; }
    const Kelto_DynamicLight_FadeState& GetFadeState() const { return m_xFadeState; }

private:
    Kelto_DynamicLight_Description m_xDescription;
    Kelto_DynamicLight_FadeState m_xFadeState;
};

#endif
