/*
 * Adds no state of its own to the decorator base: the result is worked out in Activate and Update
 * from the first child's state, and the chunk holds just a version ahead of the base class's data.
 */
#ifndef VESK_BEHAVIOUR_BTD_ALWAYSFAIL_H
#define VESK_BEHAVIOUR_BTD_ALWAYSFAIL_H

// A decorator that runs as long as its child runs and always ends failed.

#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Behaviour_BTD_AlwaysFail : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTD_AlwaysFail(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTD_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTD_AlwaysFail() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
};

#endif
