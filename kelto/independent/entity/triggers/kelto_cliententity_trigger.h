#ifndef KELTO_CLIENTENTITY_TRIGGER_H
#define KELTO_CLIENTENTITY_TRIGGER_H

// The client half of a server trigger: it keeps the trigger's event table
// (event id to level-authored static messages), runs a per-frame trigger test
// of its own and, where a subclass allows it, fires its events on the client.

#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_activatable.h"

class Kelto_ClientEntity_Trigger : public Kelto_ClientEntity_Activatable
{
public:
    static const s32 iCHUNK_VERSION = 6;
    enum : u16
    {
        EVENT_ACTIVATED = 0,
        EVENT_DEACTIVATED = 1,
        EVENT_TRIGGERED = 2,
        EVENT_UNTRIGGERED = 4,
        EVENT_DESTROYED = 119,
    };

    Kelto_ClientEntity_Trigger(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Kelto_ClientEntity_Trigger() override;

    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnTrigger() override;
    void OnUntrigger() override;
    void OnDestruction() override;

    // The event table of a create message. False (reported, the old table kept, nothing more
    // read) for a count the body cannot hold.
    virtual bool ReadCreateData(Kelto_Chunk_Stream& xStream);
    virtual bool ShouldTrigger() = 0;
    virtual bool ShouldUntrigger() { return false; }
    virtual void PostActivate() {}
    virtual bool FiresEventsOnClient() { return false; }

    void FireClientEvent(u16 usEventID);
    s32 GetNumEvents() const { return m_iNumEvents; }
    const Kelto_EntityEventEntry* GetEvents() const { return m_pxEvents; }

private:
    void FreeEvents();

    s32 m_iNumEvents;
    Kelto_EntityEventEntry* m_pxEvents;
};

#endif
