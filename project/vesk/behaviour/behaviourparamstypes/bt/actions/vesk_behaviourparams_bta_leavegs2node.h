/*
 * Adds one metavalue to the base action parameters and declares the versioned reader and writer
 * for it.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTA_LEAVEGS2NODE_H
#define VESK_BEHAVIOURPARAMS_BTA_LEAVEGS2NODE_H

// The link a game-scene actor takes when it leaves its node (none by default).

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_LeaveGS2Node : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Written at the head of each saved block and passed to the reader as the newest version it
    // knows; raise it when the layout changes, and keep a branch for the old one.
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTA_LeaveGS2Node(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_LeaveGS2Node() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "GS2 Leave Node"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    static const u32 uGS2_SPLINE_CLASSIFICATION = 81;

    Vesk_MetaValue m_xLink;
};

#endif
