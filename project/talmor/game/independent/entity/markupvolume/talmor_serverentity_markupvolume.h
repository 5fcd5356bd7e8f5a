#ifndef TALMOR_SERVERENTITY_MARKUPVOLUME_H
#define TALMOR_SERVERENTITY_MARKUPVOLUME_H

// A region of the level marked with a property from its blueprint: for now
// whether the region is indoors. Each frame a server actor asks which markup
// volume holds it and takes its indoor flag from that volume. Server only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_server.h"

class Kelto_VolumeGroup;

static const u16 TALMOR_ENTITYCLASS_MARKUPVOLUME = 0x801B;

class Talmor_ServerEntity_MarkupVolume : public Kelto_Entity_Server
{
public:
    static const u32 uCHUNK_VERSION = 1;
    static const u32 REGISTRY_LOG2_BINS = 5;
    // "IsIndoor", the blueprint's flag.
    static constexpr u32 uPARAM_IS_INDOOR = 0x18321BFDu;

    explicit Talmor_ServerEntity_MarkupVolume(u32 uGuid);
    ~Talmor_ServerEntity_MarkupVolume() override;

    void PostLoadInitialise() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    // Markup volumes go into save data.
    bool IsWrittenToEntityChunk() override { return true; }

    virtual bool ContainsPoint(const Kelto_Vector_3& xPoint);

    bool IsIndoor() const { return m_bIsIndoor; }
    u32 GetVolumeCount() const;
    Kelto_VolumeGroup& GetVolumeGroup() { return *m_pxVolumeGroup; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_MarkupVolume* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_MarkupVolume>& GetList();
    // The volume of the hint GUID (the one the caller was last in) while it holds the point,
    // else the first in list order that does; null when none does.
    static Talmor_ServerEntity_MarkupVolume* FindContaining(const Kelto_Vector_3& xPoint, u32 uHintGuid);

private:
    void ApplyIndoorFromBlueprint();

    Kelto_VolumeGroup* m_pxVolumeGroup;
    // Carried in the level chunk and written back; nothing else reads them.
    s32 m_iLevelValue;
    Kelto_Vector_3 m_xLevelPosition;
    bool m_bIsIndoor;
};

#endif
