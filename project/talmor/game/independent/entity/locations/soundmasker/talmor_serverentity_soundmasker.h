#ifndef TALMOR_SERVERENTITY_SOUNDMASKER_H
#define TALMOR_SERVERENTITY_SOUNDMASKER_H

// A place where chosen kinds of AI-audible sound are hidden from the AI: a
// node with a group of volumes, or a sphere around its position, that may ride
// along with an entity. The AI asks IsSoundMasked before a sound is registered
// and before one is heard. Server only: clients are never told of it.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"

class Kelto_VolumeGroup;

static const u16 TALMOR_ENTITYCLASS_SOUNDMASKER = 0x8014;

class Talmor_ServerEntity_SoundMasker : public Kelto_ServerEntity_Node
{
public:
    static const u32 uCHUNK_VERSION = 0;
    static const u32 REGISTRY_LOG2_BINS = 3;
    // Bit 0 of the mask flags masks every sound type.
    static const u32 uMASK_ALL = 1u;

    explicit Talmor_ServerEntity_SoundMasker(u32 uGuid);
    ~Talmor_ServerEntity_SoundMasker() override;

    void PostLoadInitialise() override;
    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }

    virtual bool ContainsPoint(const Kelto_Vector_3& xPosition);

    // Whether the flags hide the sound type.
    bool IsMaskingSoundType(u32 uSoundType) const;
    // The first active masker holding the position decides, even when it does not hide the type.
    static bool IsSoundMasked(const Kelto_Vector_3& xPosition, u32 uSoundType);

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_SoundMasker* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_SoundMasker>& GetList();

    Kelto_VolumeGroup& GetVolumeGroup() { return *m_pxVolumeGroup; }

    // Kept from level data and written back; nothing else reads it.
    u32 m_uData;
    bool m_bUseVolumes;
    float m_fRadius;
    u32 m_uFollowGuid;
    u32 m_uMaskFlags;

private:
    bool HoldsPosition(const Kelto_Vector_3& xPosition);

    Kelto_VolumeGroup* m_pxVolumeGroup;
};

#endif
