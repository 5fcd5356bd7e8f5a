#ifndef KELTO_SERVERENTITY_TELEPORTER_H
#define KELTO_SERVERENTITY_TELEPORTER_H

// The level's switch for moving players: when triggered while enabled it tells every
// client machine to fade, move its local players to the teleporter's destinations and fade
// back; it can also move one entity at once to its first destination. Activation messages
// switch its own enabled bit, not the entity's active state.

#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/teleport/kelto_teleport_system.h"

template <class T> class Kelto_HashedList;

class Kelto_ServerEntity_Teleporter : public Kelto_Entity_Server
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 1;
    static const u32 REGISTRY_LOG2_BINS = 4;
    enum Flags : u32
    {
        FLAG_ENABLED = 1,
        FLAG_FADE = 2,
    };

    explicit Kelto_ServerEntity_Teleporter(u32 uGuid);
    ~Kelto_ServerEntity_Teleporter() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_Teleporter>& GetList();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    bool IsWrittenToEntityChunk() override { return true; }
    // False when the bit already has that value.
    virtual bool SetEnabled(bool bEnabled);

    u32 GetFlags() const { return m_uFlags; }
    f32 GetSecondTime() const { return m_fSecondTime; }
    f32 GetFadeTime() const { return m_fFadeTime; }
    u32 GetFadeColour() const { return m_uFadeColour; }
    u32 GetDestination(u32 uIndex) const { return m_auDestinations[uIndex % KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS]; }

private:
    void SendBeginTeleport();

    u32 m_uFlags;
    f32 m_fSecondTime;
    f32 m_fFadeTime;
    u32 m_uFadeColour;
    u32 m_auDestinations[KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS];
};

#endif
