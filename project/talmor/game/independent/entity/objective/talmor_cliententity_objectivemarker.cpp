/*
 * Builds the client's objective marker from the server's create message and lists it for lookup by
 * GUID. The icon value travels behind the engine's create data, so the engine's reader has to run
 * first and leave the stream at that point.
 */
#include "project/talmor/game/independent/entity/objective/talmor_cliententity_objectivemarker.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_HashedList<Talmor_ClientEntity_ObjectiveMarker>& Talmor_ClientEntity_ObjectiveMarker::GetList()
{
    static Kelto_HashedList<Talmor_ClientEntity_ObjectiveMarker> s_xList(2);
    return s_xList;
}

Talmor_ClientEntity_ObjectiveMarker* Talmor_ClientEntity_ObjectiveMarker::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

// Kelto_Entity is a virtual base, so this most derived class must construct it itself. No GUID is
// known yet, hence the unregistered one.
Talmor_ClientEntity_ObjectiveMarker::Talmor_ClientEntity_ObjectiveMarker(u16 usClassification)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_ObjectiveMarker(usClassification),
      m_iMarkerType(0)
{
    GetList().AddToList(this, true);
}

Talmor_ClientEntity_ObjectiveMarker::~Talmor_ClientEntity_ObjectiveMarker() { GetList().RemoveFromList(this); }

Kelto_Entity_Client* Talmor_ClientEntity_ObjectiveMarker::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    // Both refusals come before the allocation, so a null result leaves nothing to free.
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
    Talmor_ClientEntity_ObjectiveMarker* pxMarker =
        KELTO_NEW Talmor_ClientEntity_ObjectiveMarker(KeltoEntityClass_ObjectiveMarker);
    // Hidden before the message is handled, so the message has the last word; OnCreated then runs
    // on a marker that has already taken in its data.
    pxMarker->SetHidden(true);
    pxMarker->HandleMessage(pxMessage);
    pxMarker->OnCreated();
    return pxMarker;
}

// With 4 bytes left the icon is read; with none it stays 0 from the constructor.
void Talmor_ClientEntity_ObjectiveMarker::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fMessageTime)
{
    Kelto_ClientEntity_ObjectiveMarker::ReadClientCreateData(xStream, fMessageTime);
    // Data an engine marker wrote has no icon: the standard one.
    if (xStream.GetBytesLeft() >= 4)
        xStream >> m_iMarkerType;
}
