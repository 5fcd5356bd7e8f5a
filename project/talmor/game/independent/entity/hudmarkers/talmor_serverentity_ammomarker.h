#ifndef TALMOR_SERVERENTITY_AMMOMARKER_H
#define TALMOR_SERVERENTITY_AMMOMARKER_H

// A level-placed point where players find ammunition. The server half holds the
// place and tells every client of it in one create message; the HUD draws its
// icon from the client halves. It never changes, so it neither updates nor
// sends client updates.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_server.h"

template <class T> class Kelto_HashedList;

static const u16 TALMOR_ENTITYCLASS_AMMOMARKER = 32799;

class Talmor_ServerEntity_AmmoMarker : public Kelto_Entity_Server
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 0;

    explicit Talmor_ServerEntity_AmmoMarker(u32 uGuid);
    ~Talmor_ServerEntity_AmmoMarker() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_AmmoMarker>& GetList();
    static Talmor_ServerEntity_AmmoMarker* FindByGUID(u32 uGuid);

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    bool HasClientCreateMessage() override { return true; }
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;
    virtual void WriteClientCreateData(Kelto_Chunk_Stream& xStream);

    const Kelto_Vector_3& GetMarkerPosition() const { return m_xPosition; }
    void SetMarkerPosition(const Kelto_Vector_3& xPosition) { m_xPosition = xPosition; }

private:
    Kelto_Vector_3 m_xPosition;
};

#endif
