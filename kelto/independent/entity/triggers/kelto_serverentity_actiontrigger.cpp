/*
 * Lets an action, named by its hash, set off the triggers that listen for it. Every trigger joins
 * a shared list in its constructor and leaves it in its destructor. On the server TriggerAction
 * walks that list and marks matches as pending; elsewhere it sends the hash to the server.
 * OnTrigger clears the mark and may switch the trigger off.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

Kelto_HashedList<Kelto_ServerEntity_ActionTrigger>& Kelto_ServerEntity_ActionTrigger::GetList()
{
    // Created on first use, so the list exists before the first trigger adds itself, whatever
    // order static objects are built in.
    static Kelto_HashedList<Kelto_ServerEntity_ActionTrigger> s_xList(4);
    return s_xList;
}

Kelto_ServerEntity_ActionTrigger::Kelto_ServerEntity_ActionTrigger(u16 usClassification, bool bInitiallyActive)
    : Kelto_ServerEntity_Trigger(usClassification, bInitiallyActive), m_uActionHash(0),
      m_bDeactivateWhenTriggered(true), m_bPending(false)
{
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_ActionTrigger::Kelto_ServerEntity_ActionTrigger(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Trigger(usClassification, uGuid), m_uActionHash(0), m_bDeactivateWhenTriggered(true),
      m_bPending(false)
{
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_ActionTrigger::~Kelto_ServerEntity_ActionTrigger() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Kelto_ServerEntity_ActionTrigger::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_ActionTrigger(KeltoEntityClass_ActionTrigger, uGuid);
}

void Kelto_ServerEntity_ActionTrigger::TriggerAction(u32 uActionHash)
{
    if (Kelto_Network::IsServer())
    {
        // Every match is marked; each fires on its own next update.
        Kelto_HashedList_It<Kelto_ServerEntity_ActionTrigger> xIt(&GetList(), true);
        for (; !xIt.IsFinished(); xIt.Next())
        {
            Kelto_ServerEntity_ActionTrigger* pxTrigger = xIt.GetCurrent();
            // Inactive triggers are passed over and not remembered: an action raised before a
            // trigger is activated does not fire it later.
            if (!pxTrigger->IsDestroyed() && pxTrigger->IsActive() && pxTrigger->m_uActionHash == uActionHash)
                pxTrigger->m_bPending = true;
        }
        return;
    }
    // The body is the 4-byte hash alone; which triggers match is decided on the server.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER_ACTION, 4, 0);
    if (!pxMessage)
        return;
    pxMessage->WriteU32(0, uActionHash);
    pxMessage->SetToGuid(KELTO_GUID_SERVER);
    pxMessage->SetFromGuid(KELTO_GUID_UNREGISTERED);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Kelto_ServerEntity_ActionTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // On a refused version nothing more is read and the constructor's values stay: hash 0 and
    // deactivation on.
    if (!xReader.ReadVersion(uCHUNK_VERSION, 0xFFFFFFFF))
        return;
    Kelto_ServerEntity_Trigger::ReadFromChunkStream(xStream);
    xStream >> m_uActionHash >> m_bDeactivateWhenTriggered;
}

void Kelto_ServerEntity_ActionTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Kelto_ServerEntity_Trigger::WriteToChunkStream(xStream);
    // Must keep the order that ReadFromChunkStream uses: version, base trigger, hash, deactivate
    // setting.
    xStream << m_uActionHash << m_bDeactivateWhenTriggered;
}

void Kelto_ServerEntity_ActionTrigger::OnTrigger()
{
    // Cleared before the base handling, so a mark set while that runs is not wiped afterwards.
    m_bPending = false;
    Kelto_ServerEntity_Trigger::OnTrigger();
    // Switched off last, so the base class handles the trigger while it is still active. With the
    // setting off, the trigger stays active and can answer the same action again.
    if (m_bDeactivateWhenTriggered)
        SetActive(false);
}
