#ifndef TALMOR_CLIENTENTITY_AIRLOCK_H
#define TALMOR_CLIENTENTITY_AIRLOCK_H

// The client copy of an airlock: its direction (reversed once the airlock is used) and its
// barrier flag, read by the player's movement. It never fires by itself.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_volumetrigger.h"

class Talmor_ClientEntity_Airlock : public Kelto_ClientEntity_VolumeTrigger
{
public:
    static const u32 REGISTRY_LOG2_BINS = 3;

    explicit Talmor_ClientEntity_Airlock(u32 uGuid);
    ~Talmor_ClientEntity_Airlock() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Talmor_ClientEntity_Airlock* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientEntity_Airlock>& GetList();

    bool ReadCreateData(Kelto_Chunk_Stream& xStream) override;
    void OnTrigger() override;
    void OnUntrigger() override;
    bool ShouldTrigger() override { return false; }
    bool ShouldUntrigger() override { return false; }
    bool IsOccupied() override { return false; }

    const Kelto_Vector_3& GetDirection() const { return m_xDirection; }
    bool BlocksPlayers() const { return m_bBlocksPlayers; }
    bool IsUsed() const { return m_bUsed; }
    // Negative inside the volumes.
    f32 GetSignedDistance(const Kelto_Vector_3& xPoint);

private:
    Kelto_Vector_3 m_xDirection;
    bool m_bBlocksPlayers;
    bool m_bUsed;
};

#endif
