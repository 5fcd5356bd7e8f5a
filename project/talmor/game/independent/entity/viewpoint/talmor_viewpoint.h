#ifndef TALMOR_VIEWPOINT_H
#define TALMOR_VIEWPOINT_H

// A camera position with an orientation that the level designer placed for the
// spectator camera, which cycles through the client viewpoints and shows the
// level from them. Both halves are read from the same level chunk; neither
// updates.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_server.h"

static const u16 TALMOR_ENTITYCLASS_VIEWPOINT = 0x800C;

class Talmor_ServerEntity_ViewPoint : public Kelto_Entity_Server
{
public:
    static const s32 iCHUNK_VERSION = 1;
    static const u32 REGISTRY_LOG2_BINS = 3;

    explicit Talmor_ServerEntity_ViewPoint(u32 uGuid);
    ~Talmor_ServerEntity_ViewPoint() override;

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    // Viewpoints go into save data.
    bool IsWrittenToEntityChunk() override { return true; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_ViewPoint* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_ViewPoint>& GetList();
    // The chunk's version word as the readers take it: above the current version as the
    // current one, a negative one as 0 (both reported).
    static s32 ReadVersion(Kelto_Chunk_Stream& xStream);

    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    // The spectator camera turns to follow the actor it watches instead of keeping the orientation.
    bool m_bTrackTarget;
};

class Talmor_ClientEntity_ViewPoint : public Kelto_Entity_Client
{
public:
    static const u32 REGISTRY_LOG2_BINS = 2;

    explicit Talmor_ClientEntity_ViewPoint(u32 uGuid);
    ~Talmor_ClientEntity_ViewPoint() override;

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

    static Kelto_Entity_Client* Create(u32 uGuid, Kelto_Chunk_Stream& xStream);
    static Talmor_ClientEntity_ViewPoint* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientEntity_ViewPoint>& GetList();

    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    bool m_bTrackTarget;
};

#endif
