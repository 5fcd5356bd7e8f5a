#ifndef TALMOR_CLIENTENTITY_VOLUMETRIGGER_H
#define TALMOR_CLIENTENTITY_VOLUMETRIGGER_H

// The client half of a game volume trigger that is judged where the player sits: it fires
// when the local player's held trip mine, or any placed one, lies in its volumes.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_volumetrigger.h"

class Talmor_ClientEntity_VolumeTrigger : public Kelto_ClientEntity_VolumeTrigger
{
public:
    static const u32 REGISTRY_LOG2_BINS = 3;

    explicit Talmor_ClientEntity_VolumeTrigger(u32 uGuid);
    ~Talmor_ClientEntity_VolumeTrigger() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Talmor_ClientEntity_VolumeTrigger* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientEntity_VolumeTrigger>& GetList();

    bool ReadCreateData(Kelto_Chunk_Stream& xStream) override;
    bool IsOccupied() override { return IsConditionMet(); }
    bool FiresEventsOnClient() override { return (GetFlags() & FLAG_TRIGGERS_ON_CLIENT) != 0; }

    bool IsConditionMet();
    u32 GetTriggeringTypes() const { return m_uTriggeringTypes; }

private:
    u32 m_uTriggeringTypes;
};

#endif
