#ifndef KELTO_SERVERENTITY_EFFECTVOLUME_H
#define KELTO_SERVERENTITY_EFFECTVOLUME_H

// The server half of an effect volume: loaded with the level, it owns the
// authoritative parameters; while it is active every client machine holds a
// client effect volume made from them.

#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_entityparameters.h"

template <class T> class Kelto_HashedList;

class Kelto_ServerEntity_EffectVolume : public Kelto_Entity_Server
{
public:
    static constexpr u32 CHUNK_VERSION = 1;

    Kelto_ServerEntity_EffectVolume(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_EffectVolume() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_EffectVolume>& GetList();

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;
    // The volume has no state to update.
    void SendClientUpdate() override {}

    // The new effect of that kind, appended; null (reported) for a hash that names no kind.
    Kelto_EffectVolume_Effect* AddEffect(u32 uTypeHash);
    void RemoveEffect(u32 uIndex) { m_xParameters.RemoveEffect(uIndex); }
    Kelto_EffectVolume_Effect* GetEffect(u32 uIndex) const { return m_xParameters.GetEffect(uIndex); }
    u32 GetNumberOfEffects() const { return m_xParameters.GetNumberOfEffects(); }

    Kelto_EffectVolume_EntityParameters& GetParameters() { return m_xParameters; }

private:
    Kelto_EffectVolume_EntityParameters m_xParameters;
};

#endif
