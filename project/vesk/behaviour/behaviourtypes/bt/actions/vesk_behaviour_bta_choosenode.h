#ifndef VESK_BEHAVIOUR_BTA_CHOOSENODE_H
#define VESK_BEHAVIOUR_BTA_CHOOSENODE_H

// An action that chooses one object of the world (a location node or a
// physical object) by its parameters' score items and pick item, writes it as
// an Object value to its output and finishes in its start, failed when nothing
// was written. Nothing of a choice is kept in the behaviour.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_ChooseNode : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;

    Vesk_Behaviour_BTA_ChooseNode(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTA_ChooseNode() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool ChooseNode();
};

// Reads the score-item list of an old saved block (version 1) and drops it. False after a
// report when an item cannot be made or read: the rest of the save is then out of step.
bool Vesk_ChooseNode_SkipOldScoreItems(Kelto_Chunk_Stream& xStream, const char* szClass);

#endif
