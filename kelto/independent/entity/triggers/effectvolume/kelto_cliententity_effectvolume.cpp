#include "kelto/independent/entity/triggers/effectvolume/kelto_cliententity_effectvolume.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
// Create messages come from the network.
Kelto_ReportLimiter s_xUnreadCreateData;
} // namespace

Kelto_HashedList<Kelto_ClientEntity_EffectVolume>& Kelto_ClientEntity_EffectVolume::GetList()
{
    static Kelto_HashedList<Kelto_ClientEntity_EffectVolume> s_xList(4);
    return s_xList;
}

Kelto_ClientEntity_EffectVolume* Kelto_ClientEntity_EffectVolume::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_ClientEntity_EffectVolume::Kelto_ClientEntity_EffectVolume(u16 usClassification, u32 uGuid)
    : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, false)
{
    GetList().AddToList(this, true);
}

Kelto_ClientEntity_EffectVolume::~Kelto_ClientEntity_EffectVolume() { GetList().RemoveFromList(this); }

Kelto_Entity_Client* Kelto_ClientEntity_EffectVolume::CreateFromCreateMessage(Kelto_Message* pxMessage)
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
    Kelto_ClientEntity_EffectVolume* pxVolume =
        KELTO_NEW Kelto_ClientEntity_EffectVolume(KeltoEntityClass_EffectVolume, pxMessage->GetFromGuid());
    pxVolume->HandleMessage(pxMessage);
    return pxVolume;
}

bool Kelto_ClientEntity_EffectVolume::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
        return Kelto_Entity::HandleMessage(pxMessage);
    Kelto_Chunk_Memory_Stream xStream(pxMessage->GetDataSize(), pxMessage->GetConstData());
    ReadParameters(xStream);
    if (xStream.GetPosition() != pxMessage->GetDataSize())
        KELTO_LIMITED_ASSERTF(s_xUnreadCreateData,
                              "Failed to read all data in client creation chunk for entity %d, %d bytes unread, this "
                              "is bad, call a coder",
                              static_cast<int>(GetGuid()),
                              static_cast<int>(pxMessage->GetDataSize()) - static_cast<int>(xStream.GetPosition()));
    return true;
}

bool Kelto_ClientEntity_EffectVolume::ReadParameters(Kelto_Chunk_Stream& xStream)
{
    return m_xParameters.ReadFromChunkStream(xStream);
}
