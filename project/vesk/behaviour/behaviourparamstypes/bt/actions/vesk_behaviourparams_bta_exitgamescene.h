/*
 * Adds a single flag to the action base, stored from version 1 on and false until set or loaded.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTA_EXITGAMESCENE_H
#define VESK_BEHAVIOURPARAMS_BTA_EXITGAMESCENE_H

// Whether the actor keeps moving along its velocity as it leaves the game scene.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_ExitGamescene : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Version 0 had no flag; version 1 appends it after the base block.
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTA_ExitGamescene(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_ExitGamescene() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "GS2 Exit Gamescene"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // Public, with no setter to keep anything else in step with it.
    bool m_bContinueMovement;
};

#endif
