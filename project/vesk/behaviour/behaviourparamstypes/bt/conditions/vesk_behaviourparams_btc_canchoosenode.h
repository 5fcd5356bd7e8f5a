#ifndef VESK_BEHAVIOURPARAMS_BTC_CANCHOOSENODE_H
#define VESK_BEHAVIOURPARAMS_BTC_CANCHOOSENODE_H

// The Can Choose Object condition's parameters: the same choice as the Choose
// Object action's, read and written the same way after the condition base.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_choosenode.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

class Vesk_BehaviourParams_BTC_CanChooseNode : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = Vesk_ChooseNode_Choice::uCHUNK_VERSION;

    Vesk_BehaviourParams_BTC_CanChooseNode(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTC_CanChooseNode() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Can Choose Object"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_ChooseNode_Choice m_xChoice;
};

#endif
