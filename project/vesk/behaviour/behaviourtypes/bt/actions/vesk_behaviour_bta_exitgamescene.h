#ifndef VESK_BEHAVIOUR_BTA_EXITGAMESCENE_H
#define VESK_BEHAVIOUR_BTA_EXITGAMESCENE_H

// An action that tells the owner's game-scene behaviour to leave the game scene, once,
// at its start; it then runs until its parent stops it.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_ExitGamescene : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTA_ExitGamescene(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTA_ExitGamescene() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;
    bool Activate() override;
};

#endif
