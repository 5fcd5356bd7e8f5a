/*
 * Loads one placed object's data from a chunk stream, holds it unchanged and writes it out again
 * in the same order: version, base entity, then data. Construction enters the object in a shared
 * list, which is what makes lookup by GUID possible, and destruction takes it out. The constructor
 * also opts out of periodic client updates and per-frame updating, as no code here changes the
 * data after loading.
 */
#include "kelto/independent/entity/animation/kelto_serverentity_animpreviewobject.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_ServerEntity_AnimPreviewObject::Kelto_ServerEntity_AnimPreviewObject(u32 uGuid)
    : Kelto_Entity_Server(KeltoEntityClass_AnimPreviewObject, uGuid)
{
    GetList().AddToList(this, true);
    RemoveFromPeriodicClientUpdateList();
    SetUpdatesDisabled(true);
}

Kelto_ServerEntity_AnimPreviewObject::~Kelto_ServerEntity_AnimPreviewObject() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Kelto_ServerEntity_AnimPreviewObject::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_AnimPreviewObject(uGuid);
}

Kelto_HashedList<Kelto_ServerEntity_AnimPreviewObject>& Kelto_ServerEntity_AnimPreviewObject::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_AnimPreviewObject> s_xList(LOG2_BINS);
    return s_xList;
}

Kelto_ServerEntity_AnimPreviewObject* Kelto_ServerEntity_AnimPreviewObject::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Kelto_ServerEntity_AnimPreviewObject::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader xReader(xStream);
    xReader.ReadVersion(KELTO_ANIMPREVIEWOBJECT_VERSION, 0xFFFFFFFFu);
    u32 uVersion = xReader.GetVersion();
    // A version above the current one is read with the current layout, so the data reader never
    // gets a version number it has no layout for.
    if (uVersion > KELTO_ANIMPREVIEWOBJECT_VERSION)
        uVersion = KELTO_ANIMPREVIEWOBJECT_VERSION;
    // The base entity's part comes before the data in the stream, so these two reads must keep the
    // order WriteToChunkStream uses.
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    m_xData.Read(xStream, uVersion);
}

void Kelto_ServerEntity_AnimPreviewObject::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << KELTO_ANIMPREVIEWOBJECT_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    m_xData.Write(xStream);
}
