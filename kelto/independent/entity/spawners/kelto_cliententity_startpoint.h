#ifndef KELTO_CLIENTENTITY_STARTPOINT_H
#define KELTO_CLIENTENTITY_STARTPOINT_H

// The client half of a start point, read from the same level chunk as the server's.
// On the machine that is also the server it checks itself against its server twin.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_client.h"

class Kelto_Chunk_Stream;

class Kelto_ClientEntity_StartPoint : public Kelto_Entity_Client
{
public:
    static const u32 REGISTRY_LOG2_BINS = 2;

    Kelto_ClientEntity_StartPoint(u32 uGuid, u16 usClassification = 41);
    ~Kelto_ClientEntity_StartPoint() override;

    void PostLoadInitialise() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool GetPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xPosition;
        return true;
    }

    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    const Kelto_Matrix_3x3& GetOrientation() const { return m_xOrientation; }

    static Kelto_Entity_Client* CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream);
    static Kelto_ClientEntity_StartPoint* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ClientEntity_StartPoint>& GetList();

protected:
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    bool m_bActivateAfterLoad;
};

#endif
