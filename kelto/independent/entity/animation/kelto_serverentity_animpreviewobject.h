#ifndef KELTO_SERVERENTITY_ANIMPREVIEWOBJECT_H
#define KELTO_SERVERENTITY_ANIMPREVIEWOBJECT_H

// The server half of an animation-preview object only keeps the level's data, to write
// it back into saves; the client half, made from the same chunk, does the showing.

#include "kelto/independent/entity/animation/kelto_animpreviewobject_data.h"
#include "kelto/independent/entity/kelto_entity_server.h"

template <class T> class Kelto_HashedList;

class Kelto_ServerEntity_AnimPreviewObject : public Kelto_Entity_Server
{
public:
    static const u32 LOG2_BINS = 5;

    explicit Kelto_ServerEntity_AnimPreviewObject(u32 uGuid);
    ~Kelto_ServerEntity_AnimPreviewObject() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_AnimPreviewObject>& GetList();
    static Kelto_ServerEntity_AnimPreviewObject* FindByGUID(u32 uGuid);

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }

    const Kelto_AnimPreviewObject_Data& GetData() const { return m_xData; }

private:
    Kelto_AnimPreviewObject_Data m_xData;
};

#endif
