#ifndef TALMOR_SERVERENTITY_AIRLOCK_H
#define TALMOR_SERVERENTITY_AIRLOCK_H

// A one-shot level volume that fires when every player's actor stands in it at once, then
// stays used. The server always decides; the clients keep the direction (reversed once
// used) and the barrier flag for the player's movement.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_volumetrigger.h"

static const u16 TALMOR_ENTITYCLASS_AIRLOCK = 0x8021;

class Talmor_ServerEntity_Airlock : public Kelto_ServerEntity_VolumeTrigger
{
public:
    static const u32 uCHUNK_VERSION = 1;
    static const u32 REGISTRY_LOG2_BINS = 3;

    explicit Talmor_ServerEntity_Airlock(u32 uGuid);
    ~Talmor_ServerEntity_Airlock() override;

    // Sets the triggers-on-client bit of what it built, so that clients get their copy.
    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_Airlock* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_Airlock>& GetList();

    // Evaluated here whatever the flag word says (the base leaves client-side triggers alone).
    void Update() override;
    bool ShouldTrigger() override;
    bool ShouldUntrigger() override { return false; }
    // The client copy reports an untrigger that it was created with.
    bool TakesMessageFromClient(const Kelto_Message& rxMessage) override;
    void OnTrigger() override;
    void OnUntrigger() override;
    u32 GetTriggeringObject() override { return KELTO_GUID_UNREGISTERED; }
    s32 GetNumberOfOccupiers() override { return 0; }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;

    const Kelto_Vector_3& GetDirection() const { return m_xDirection; }
    bool BlocksPlayers() const { return m_bBlocksPlayers; }
    void SetBlocksPlayers(bool bBlocks) { m_bBlocksPlayers = bBlocks; }
    bool IsUsed() const { return m_bUsed; }

private:
    Kelto_Vector_3 m_xDirection;
    bool m_bBlocksPlayers;
    bool m_bUsed;
};

#endif
