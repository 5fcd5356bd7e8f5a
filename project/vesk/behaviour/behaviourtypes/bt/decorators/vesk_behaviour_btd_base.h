#ifndef VESK_BEHAVIOUR_BTD_BASE_H
#define VESK_BEHAVIOUR_BTD_BASE_H

// The base of the tree's decorators: a node over one subtree (its first child)
// whose run it turns into its own result. Asked what it would do, it answers
// for that child.

#include "project/vesk/behaviour/behaviourtypes/bt/vesk_behaviour_bt_base.h"

class Vesk_Behaviour_BTD_Base : public Vesk_Behaviour_BT_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTD_Base(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BT_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTD_Base() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    int GetStartOutcome() override;
    u32 GetDebugColour() const override { return 0xFFA937CFu; }
    bool GetDebugText(Kelto_String& rsText) override;

protected:
    // The start and update of decorators that show their child's run as their own: without a
    // child they succeed at once; a child that refuses its start fails the decorator.
    bool MirroredStart();
    void MirroredUpdate();
};

#endif
