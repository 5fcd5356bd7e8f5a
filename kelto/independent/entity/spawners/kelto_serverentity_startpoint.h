#ifndef KELTO_SERVERENTITY_STARTPOINT_H
#define KELTO_SERVERENTITY_STARTPOINT_H

// A place where a player may start or respawn. The level holds each start point twice,
// a server and a client entity read from the same chunk; the game's player spawn choice
// counts and walks them and takes each one's position, orientation and blueprint.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_server.h"

class Kelto_ServerEntity_StartPoint : public Kelto_Entity_Server
{
public:
    static const s32 CURRENT_CHUNK_VERSION = 2;
    static const u32 REGISTRY_LOG2_BINS = 3;

    Kelto_ServerEntity_StartPoint(u32 uGuid, u16 usClassification = 41);
    ~Kelto_ServerEntity_StartPoint() override;

    void PostLoadInitialise() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    bool GetPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xPosition;
        return true;
    }

    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    const Kelto_Matrix_3x3& GetOrientation() const { return m_xOrientation; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_ServerEntity_StartPoint* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_StartPoint>& GetList();

protected:
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    // Old chunks carry the starting state as a flag, applied once the level is loaded.
    bool m_bActivateAfterLoad;
};

#endif
