#ifndef VESK_GS2_ANIMSEQUENCEDATA_H
#define VESK_GS2_ANIMSEQUENCEDATA_H

// The game-scene animation sequence an AI entity plays: which sequence, when
// it started and where it is anchored. Travels as a 40-byte message payload.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_NetMsg;

struct Vesk_GS2_AnimSequenceData
{
    static const u32 uSIZE = 40;
    static constexpr f32 fNOT_STARTED = -1e30f;
    static const u32 uNO_SEQUENCE = 0xFFFFFFFFu;
    enum : u32
    {
        FLAG_OWN_TRANSFORM = 1u << 0,
        FLAG_OPTION = 1u << 1,
        FLAG_EXTERNALLY_CONTROLLED = 1u << 2,
    };

    Vesk_GS2_AnimSequenceData()
        : m_fStartTimer(fNOT_STARTED),
          m_uAnimTemplateSequenceID(uNO_SEQUENCE),
          m_xPosition(0.0f, 0.0f, 0.0f),
          m_xOrientQ(0.0f, 0.0f, 0.0f, 1.0f),
          m_uFlags(0)
    {
    }

    // The five fields, registered with the entity state's net message at the record's offset in it.
    static void RegisterNetMsgFields(Kelto_NetMsg& rxNetMsg, u32 uBaseOffset);

    f32 m_fStartTimer;
    u32 m_uAnimTemplateSequenceID;
    Kelto_Vector_3 m_xPosition;
    Kelto_Quat m_xOrientQ;
    u32 m_uFlags;
};

#endif
