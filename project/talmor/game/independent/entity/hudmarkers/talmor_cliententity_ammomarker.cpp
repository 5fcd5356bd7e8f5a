/*
 * Turns one network create message into a client marker and keeps it findable by GUID while it
 * lives. CreateFromCreateMessage checks the message, constructs the marker and hands the payload
 * to HandleMessage, which reads it through ReadClientCreateData. The constructor and destructor
 * add and remove the marker in one shared list, so list membership matches the object's lifetime.
 */
#include "project/talmor/game/independent/entity/hudmarkers/talmor_cliententity_ammomarker.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/hudmarkers/talmor_serverentity_ammomarker.h"

namespace
{
// Create messages come from the network.
Kelto_ReportLimiter s_xUnreadCreateData;
} // namespace

Kelto_HashedList<Talmor_ClientEntity_AmmoMarker>& Talmor_ClientEntity_AmmoMarker::GetList()
{
    static Kelto_HashedList<Talmor_ClientEntity_AmmoMarker> s_xList(4);
    return s_xList;
}

Talmor_ClientEntity_AmmoMarker* Talmor_ClientEntity_AmmoMarker::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Talmor_ClientEntity_AmmoMarker::Talmor_ClientEntity_AmmoMarker(u16 usClassification)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_Entity_Renderable(usClassification),
      m_xPosition(0.0f, 0.0f, 0.0f)
{
    // Joins the list before any message is read, so until then a walk over the list sees the
    // marker at the origin.
    GetList().AddToList(this, true);
}

Talmor_ClientEntity_AmmoMarker::~Talmor_ClientEntity_AmmoMarker() { GetList().RemoveFromList(this); }

Kelto_Entity_Client* Talmor_ClientEntity_AmmoMarker::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
    {
        KELTO_ASSERT(pxMessage, "No message to create from!");
        return nullptr;
    }
    if (pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        KELTO_ASSERT(pxMessage->GetID() == KELTO_MSG_CLIENTCREATE, "can only create from create message");
        return nullptr;
    }
    Talmor_ClientEntity_AmmoMarker* pxMarker = KELTO_NEW Talmor_ClientEntity_AmmoMarker(TALMOR_ENTITYCLASS_AMMOMARKER);
    // Hidden before anything else happens to it, because Render below does nothing but assert.
    pxMarker->SetHidden(true);
    pxMarker->HandleMessage(pxMessage);
    // Runs last, so an override finds the position already read.
    pxMarker->OnCreated();
    return pxMarker;
}

bool Talmor_ClientEntity_AmmoMarker::HandleMessage(Kelto_Message* pxMessage)
{
    // Other messages, and null, go to the base class.
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
        return Kelto_Entity::HandleMessage(pxMessage);
    Kelto_Chunk_Memory_Stream xStream(pxMessage->GetDataSize(), pxMessage->GetConstData());
    ReadClientCreateData(xStream);
    // Signed, so reading too far would show as a negative count. A 16-byte payload with 12 bytes
    // read gives 4, which is reported, and the marker is kept.
    const int iBytesRemaining = static_cast<int>(pxMessage->GetDataSize()) - static_cast<int>(xStream.GetPosition());
    if (iBytesRemaining)
        KELTO_LIMITED_ASSERTF(s_xUnreadCreateData,
                              "Failed to read all data in client creation chunk for entity %d, %d bytes unread, this "
                              "is bad, call a coder",
                              static_cast<int>(GetGuid()), iBytesRemaining);
    return true;
}

// Must read the fields in the order the server's WriteClientCreateData wrote them; an override on
// one side needs its match on the other.
void Talmor_ClientEntity_AmmoMarker::ReadClientCreateData(Kelto_Chunk_Stream& xStream)
{
    xStream >> m_xPosition;
}

void Talmor_ClientEntity_AmmoMarker::Render()
{
    KELTO_ASSERT(false, "Talmor_ClientEntity_AmmoMarker::Render must be overriden if added to render list");
}
