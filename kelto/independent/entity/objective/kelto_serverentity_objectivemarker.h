#ifndef KELTO_SERVERENTITY_OBJECTIVEMARKER_H
#define KELTO_SERVERENTITY_OBJECTIVEMARKER_H

// A place in the level that objectives point the players at: a position, an
// optional physical object it follows (on the clients) and an optional volume
// group that decides where it counts as the current breadcrumb. The server half
// only carries the description and sends it in one create message; the game
// derives its own markers from this class.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_server.h"

template <class T> class Kelto_HashedList;
class Kelto_VolumeGroup;

class Kelto_ServerEntity_ObjectiveMarker : public Kelto_Entity_Server
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 2;

    Kelto_ServerEntity_ObjectiveMarker(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_ObjectiveMarker() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_ObjectiveMarker>& GetList();
    // Live markers only: one marked for destruction is not found.
    static Kelto_ServerEntity_ObjectiveMarker* FindByGUID(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;
    virtual void WriteClientCreateData(Kelto_Chunk_Stream& xStream);

    const Kelto_Vector_3& GetMarkerPosition() const { return m_xPosition; }
    void SetMarkerPosition(const Kelto_Vector_3& xPosition) { m_xPosition = xPosition; }
    u32 GetAttachedEntityGuid() const { return m_uAttachedEntityGuid; }
    f32 GetMarkerValue() const { return m_fMarkerValue; }
    bool HasVolumes() const { return m_bHasVolumes; }
    Kelto_VolumeGroup& GetVolumeGroup() { return *m_pxVolumeGroup; }

private:
    Kelto_Vector_3 m_xPosition;
    u32 m_uAttachedEntityGuid;
    f32 m_fMarkerValue;
    Kelto_VolumeGroup* m_pxVolumeGroup;
    bool m_bHasVolumes;
};

#endif
