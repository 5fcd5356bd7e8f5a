#ifndef KELTO_SERVERENTITY_PROXYTRIGGER_H
#define KELTO_SERVERENTITY_PROXYTRIGGER_H

// Stands for a list of target entities: level logic messages the proxy, and while it is
// active the proxy passes every ordinary message on to each target. Its own pair of
// messages switches it; three more edit the list. In watching mode it also fires again,
// through its own event table, every event one of its targets fires.

#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "kelto/independent/entity/kelto_entity_server.h"

class Kelto_ServerEntity_ProxyTrigger : public Kelto_Entity_Server
{
public:
    static const s32 iKELTO_SERVERENTITY_PROXYTRIGGER_VERSION_NUMBER = 2;
    enum Flags : u32
    {
        FLAG_WATCHING = 1,
    };

    Kelto_ServerEntity_ProxyTrigger(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_ProxyTrigger() override;

    static Kelto_Entity_Server* Create(u32 uGuid);

    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void OnActivated() override;
    void OnDeactivated() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    bool IsWrittenToEntityChunk() override { return true; }

    // Watching takes the flag and an event table to speak for the targets with.
    bool IsWatching() const { return (m_uFlags & FLAG_WATCHING) != 0 && GetNumEvents() > 0; }
    u32 GetFlags() const { return m_uFlags; }
    s32 GetClassificationFilter() const { return m_iClassificationFilter; }
    const Kelto_LinkList<u32>& GetTargets() const { return m_xTargets; }

private:
    void AddTarget(u32 uTarget);
    void AddReadTarget(u32 uTarget);

    s32 m_iClassificationFilter;
    Kelto_LinkList<u32> m_xTargets;
    u32 m_uFlags;
};

#endif
