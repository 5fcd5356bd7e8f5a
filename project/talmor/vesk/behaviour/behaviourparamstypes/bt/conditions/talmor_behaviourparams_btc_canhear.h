#ifndef TALMOR_BEHAVIOURPARAMS_BTC_CANHEAR_H
#define TALMOR_BEHAVIOURPARAMS_BTC_CANHEAR_H

// The Can Hear condition's parameters: who listens, which source or kind of sound, and how
// old a record may be.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Talmor_BehaviourParams_BTC_CanHear : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;
    // TALMOR_AI_SOUND_TYPE of the editor.
    static const u32 uSOUND_TYPE_ENUMERATION = 0xE30ED2C5;

    Talmor_BehaviourParams_BTC_CanHear(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTC_CanHear() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Can Hear"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xListener;
    Vesk_MetaValue m_xSoundSource;
    Vesk_MetaValue m_xMaxAge;
    Vesk_MetaValue m_xSoundType;
};

#endif
