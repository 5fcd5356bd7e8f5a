#ifndef KELTO_SERVERENTITY_ACTIONTRIGGER_H
#define KELTO_SERVERENTITY_ACTIONTRIGGER_H

// Lets game code fire level logic by naming an action: every active action
// trigger of that hash is marked, and fires (event 2) on its next update. A
// client's call becomes a message to the server, where the same happens.

#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"

class Kelto_ServerEntity_ActionTrigger : public Kelto_ServerEntity_Trigger
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Kelto_ServerEntity_ActionTrigger(u16 usClassification, bool bInitiallyActive);
    Kelto_ServerEntity_ActionTrigger(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_ActionTrigger() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static void TriggerAction(u32 uActionHash);

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnTrigger() override;
    bool ShouldTrigger() override { return m_bPending; }

    u32 GetActionHash() const { return m_uActionHash; }
    void SetActionHash(u32 uHash) { m_uActionHash = uHash; }
    bool GetDeactivateWhenTriggered() const { return m_bDeactivateWhenTriggered; }
    void SetDeactivateWhenTriggered(bool bDeactivate) { m_bDeactivateWhenTriggered = bDeactivate; }
    bool IsPending() const { return m_bPending; }

    static Kelto_HashedList<Kelto_ServerEntity_ActionTrigger>& GetList();

private:
    u32 m_uActionHash;
    bool m_bDeactivateWhenTriggered;
    bool m_bPending;
};

#endif
