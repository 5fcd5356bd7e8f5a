#ifndef KELTO_SERVERENTITY_PFX_EFFECT_H
#define KELTO_SERVERENTITY_PFX_EFFECT_H

// The server half of a level particle effect: it carries the description and
// the active state; activating it sends the description to every machine,
// with how far this machine's own copy has got, so that late joiners start
// the effect where it is.

#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/particlegenerator/kelto_entity_pfx_effect_data.h"

template <class T> class Kelto_HashedList;

class Kelto_ServerEntity_PFX_Effect : public Kelto_Entity_Server
{
public:
    static constexpr s32 KELTO_SERVERENTITY_PFX_EFFECT_VERSION = 11;
    static constexpr u32 PROPERTY_POSITION = 0x02A6AF24u;
    static constexpr u32 MAX_CREATE_MESSAGE_SPLINE_POINTS = 50;
    // The description of chunk versions 8 and 9.
    static constexpr u32 OLD_DESCRIPTION_BYTES = 60;

    Kelto_ServerEntity_PFX_Effect(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_PFX_Effect() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_PFX_Effect>& GetList();

    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;

    void WriteClientCreateData(Kelto_Chunk_Stream& xStream);
    // How far this machine's client copy has got (0 without one).
    f32 GetEffectProgress();

    const Kelto_Vector_3& GetPositionValue() const { return m_xPosition; }
    const Kelto_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    const Kelto_Entity_PFX_EffectData& GetEffectData() const { return m_xPFXEffectData; }
    Kelto_Entity_PFX_EffectData& GetEffectData() { return m_xPFXEffectData; }

private:
    void ReadOldDescription(Kelto_Chunk_Stream& xStream);

    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    Kelto_Entity_PFX_EffectData m_xPFXEffectData;
};

#endif
