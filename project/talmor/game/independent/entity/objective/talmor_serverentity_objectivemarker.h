#ifndef TALMOR_SERVERENTITY_OBJECTIVEMARKER_H
#define TALMOR_SERVERENTITY_OBJECTIVEMARKER_H

// The game's objective marker: the engine's, with the icon the HUD shows for it
// (0 the standard objective icon, 1 to 11 the alternative icons, others none).
// Its level record and its create data carry the icon after the engine's part.

#include "kelto/independent/entity/objective/kelto_serverentity_objectivemarker.h"

template <class T> class Kelto_HashedList;

class Talmor_ServerEntity_ObjectiveMarker : public Kelto_ServerEntity_ObjectiveMarker
{
public:
    static const u32 GAME_CHUNK_VERSION = 1;

    explicit Talmor_ServerEntity_ObjectiveMarker(u32 uGuid);
    ~Talmor_ServerEntity_ObjectiveMarker() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_ObjectiveMarker>& GetList();
    static Talmor_ServerEntity_ObjectiveMarker* FindByGUID(u32 uGuid);

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    bool HasClientCreateMessage() override { return true; }
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;

    s32 GetMarkerType() const { return m_iMarkerType; }
    void SetMarkerType(s32 iType) { m_iMarkerType = iType; }

private:
    s32 m_iMarkerType;
};

#endif
