/*
 * Relays messages from one entity to a list of target GUIDs. HandleMessage acts on the switching
 * and list-editing messages itself, even while inactive, and forwards the rest when active.
 * Targets enter the list through AddTarget, which checks them at run time, or through
 * AddReadTarget during loading, after which PostLoadInitialise starts the watching. While
 * IsWatching is true, a change to the list goes together with WatchForEvents or
 * StopWatchingForEvents on the target, so that both sides agree.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_proxytrigger.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// A proxy that forwarded to itself would pass every message round for ever.
Kelto_ReportLimiter s_xOwnGuid;
Kelto_ReportLimiter s_xWrongType;
} // namespace

Kelto_ServerEntity_ProxyTrigger::Kelto_ServerEntity_ProxyTrigger(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid), m_iClassificationFilter(0), m_uFlags(0)
{
    // Nothing to tell the clients, nothing to do per frame.
    RemoveFromPeriodicClientUpdateList();
    SetUpdatesDisabled(true);
}

Kelto_ServerEntity_ProxyTrigger::~Kelto_ServerEntity_ProxyTrigger() { m_xTargets.RemoveAll(); }

Kelto_Entity_Server* Kelto_ServerEntity_ProxyTrigger::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_ProxyTrigger(KeltoEntityClass_ProxyTrigger, uGuid);
}

// AddReadTarget stored the GUIDs without looking up their entities, so that happens here. A GUID
// with no entity is passed over but stays in the list, and messages are still forwarded to it.
void Kelto_ServerEntity_ProxyTrigger::PostLoadInitialise()
{
    Kelto_Entity_Server::PostLoadInitialise();
    if (!IsWatching())
        return;
    for (Kelto_LinkList_Node<u32>* px = m_xTargets.GetHead(); px; px = px->GetNext())
        if (Kelto_Entity_Server* pxTarget = Kelto_Entity_System::FindServerEntity(px->GetValue(), true))
            pxTarget->WatchForEvents(GetGuid());
}

// Silently ignores the unregistered GUID, a target already listed and one that cannot be found;
// the proxy itself and a wrong class are reported. A second entry for the same target would make
// it receive each message twice.
void Kelto_ServerEntity_ProxyTrigger::AddTarget(u32 uTarget)
{
    if (uTarget == KELTO_GUID_UNREGISTERED || m_xTargets.Find(uTarget))
        return;
    if (uTarget == GetGuid())
    {
        KELTO_LIMITED_ASSERTF(s_xOwnGuid, "Proxy trigger %u cannot be its own target", GetGuid());
        return;
    }
    Kelto_Entity_Server* pxTarget = Kelto_Entity_System::FindServerEntity(uTarget, true);
    if (!pxTarget)
        return;
    // A filter of 0 accepts any class; a filter of 12 accepts only targets of class 12.
    if (m_iClassificationFilter != 0 && m_iClassificationFilter != (s32)pxTarget->GetClassification())
    {
        KELTO_LIMITED_ASSERTF(s_xWrongType, "Target guid '%d' that is being added to proxy '%d' is of the wrong type",
                              (int)uTarget, (int)GetGuid());
        return;
    }
    m_xTargets.AddTail(uTarget);
    if (IsWatching())
        pxTarget->WatchForEvents(GetGuid());
}

bool Kelto_ServerEntity_ProxyTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    if (IsMarkedForDestruction())
        return true;
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    // These cases stand before the IsActive test below, because an inactive proxy could otherwise
    // never be switched on again by message.
    case KELTO_MSG_PROXY_ACTIVATE:
        SetActive(true);
        return true;
    case KELTO_MSG_PROXY_DEACTIVATE:
        SetActive(false);
        return true;
    case KELTO_MSG_PROXY_REMOVETARGET:
    {
        // A message that fails the size check is dropped here and is not forwarded to the targets.
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uTarget = KELTO_GUID_UNREGISTERED;
        pxMessage->ReadU32(0, uTarget);
        m_xTargets.Remove(uTarget);
        if (IsWatching())
            if (Kelto_Entity_Server* pxTarget = Kelto_Entity_System::FindServerEntity(uTarget, true))
                pxTarget->StopWatchingForEvents(GetGuid());
        return true;
    }
    case KELTO_MSG_PROXY_SETTARGET:
    case KELTO_MSG_PROXY_ADDTARGET:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uTarget = KELTO_GUID_UNREGISTERED;
        pxMessage->ReadU32(0, uTarget);
        if (pxMessage->GetID() == KELTO_MSG_PROXY_SETTARGET)
        {
            // The old targets have to be told while the list still names them; after RemoveAll
            // their GUIDs are gone.
            if (IsWatching())
                for (Kelto_LinkList_Node<u32>* px = m_xTargets.GetHead(); px; px = px->GetNext())
                    if (Kelto_Entity_Server* pxOld = Kelto_Entity_System::FindServerEntity(px->GetValue(), true))
                        pxOld->StopWatchingForEvents(GetGuid());
            m_xTargets.RemoveAll();
        }
        // For SETTARGET the list is empty by now, so a GUID that AddTarget refuses, such as the
        // unregistered one, leaves the proxy without targets.
        AddTarget(uTarget);
        return true;
    }
    default:
        break;
    }
    // Everything else, activation and destruction included, is the targets' business.
    if (!IsActive())
        return true;
    // The proxy gives its own GUID here, not that of the message's sender. The delivery setting is
    // copied, so a guaranteed message stays guaranteed.
    for (Kelto_LinkList_Node<u32>* px = m_xTargets.GetHead(); px; px = px->GetNext())
        Kelto_Network::ForwardMessage(pxMessage, px->GetValue(), GetGuid(), pxMessage->IsUsingGuaranteedDelivery(), false);
    MarkBaseEventMessageSent();
    return true;
}

// Tests the flag alone and not IsWatching, so a proxy with the flag but without events skips the
// base class call too.
void Kelto_ServerEntity_ProxyTrigger::OnActivated()
{
    // In watching mode the event table speaks for the targets, not for the proxy itself.
    if (m_uFlags & FLAG_WATCHING)
        MarkBaseEventMessageSent();
    else
        Kelto_Entity_Server::OnActivated();
}

void Kelto_ServerEntity_ProxyTrigger::OnDeactivated()
{
    if (m_uFlags & FLAG_WATCHING)
        MarkBaseEventMessageSent();
    else
        Kelto_Entity_Server::OnDeactivated();
}

// Works from the GUID alone, as the class filter would need the target entity itself. The own GUID
// is still refused, since that needs no lookup.
void Kelto_ServerEntity_ProxyTrigger::AddReadTarget(u32 uTarget)
{
    if (uTarget == GetGuid())
    {
        KELTO_LIMITED_ASSERTF(s_xOwnGuid, "Proxy trigger %u cannot be its own target", GetGuid());
        return;
    }
    m_xTargets.AddTail(uTarget);
}

void Kelto_ServerEntity_ProxyTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERTF(iVersion <= iKELTO_SERVERENTITY_PROXYTRIGGER_VERSION_NUMBER, "Unknown chunk version %d for proxy trigger",
                  (int)iVersion);
    if (iVersion > iKELTO_SERVERENTITY_PROXYTRIGGER_VERSION_NUMBER)
        iVersion = iKELTO_SERVERENTITY_PROXYTRIGGER_VERSION_NUMBER;
    // Version 0 chunks hold no base class data; reading it for them would consume the proxy's own
    // fields.
    if (iVersion >= 1)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    u32 uWord = 0;
    u32 uCount = 0;
    xStream >> uWord >> m_iClassificationFilter >> uCount;
    // The same word changed its meaning: a 1 stands for active up to version 1 and for
    // FLAG_WATCHING in version 2. Old proxies therefore never start out watching.
    if (iVersion <= 1)
    {
        // Old data kept the initial active state here; it is applied after loading.
        SetActiveValue(uWord != 0 ? KELTO_ENTITY_STATE_ACTIVE : 0);
        m_uFlags = 0;
    }
    else
        m_uFlags = uWord;
    // A target takes 4 bytes, so 10 bytes left allow at most 2. Dividing avoids the overflow of
    // multiplying, where 0x40000001 times 4 would wrap to 4 and pass. A refused count leaves the
    // earlier targets in place.
    if (uCount > xStream.GetBytesLeft() / 4)
    {
        KELTO_ASSERTF(false, "Proxy trigger %u: %u targets do not fit in its chunk", GetGuid(), uCount);
        return;
    }
    // Makes a repeated read replace the targets instead of adding to them.
    m_xTargets.RemoveAll();
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uTarget = KELTO_GUID_UNREGISTERED;
        xStream >> uTarget;
        AddReadTarget(uTarget);
    }
}

void Kelto_ServerEntity_ProxyTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version goes before the base class data, because the reader needs it to know whether
    // that data is there.
    xStream << iKELTO_SERVERENTITY_PROXYTRIGGER_VERSION_NUMBER;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_uFlags << m_iClassificationFilter << m_xTargets.GetCount();
    for (Kelto_LinkList_Node<u32>* px = m_xTargets.GetHead(); px; px = px->GetNext())
        xStream << px->GetValue();
}
