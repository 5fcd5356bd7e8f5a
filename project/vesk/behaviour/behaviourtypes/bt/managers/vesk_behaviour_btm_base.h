#ifndef VESK_BEHAVIOUR_BTM_BASE_H
#define VESK_BEHAVIOUR_BTM_BASE_H

// The base of the tree's managers: composite nodes that choose which of their
// children run under an execution policy. Asked what they would do, they
// answer from their children's answers under that policy.

#include "project/vesk/behaviour/behaviourtypes/bt/vesk_behaviour_bt_base.h"

class Vesk_Behaviour_BTM_Base : public Vesk_Behaviour_BT_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTM_Base(u32 uType, Vesk_Brain* pxBrain)
        : Vesk_Behaviour_BT_Base(uType, pxBrain), m_iExecutionMode(EXECUTE_UNTIL_FAILURE)
    {
    }
    ~Vesk_Behaviour_BTM_Base() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    int GetStartOutcome() override;
    bool GetDebugText(Kelto_String& rsText) override;

    s32 GetExecutionMode() const { return m_iExecutionMode; }

protected:
    // Saved blocks name children by their index among the direct children: an index past
    // them finds none, and a child no longer among them is written as their count.
    Vesk_Behaviour* ChildAt(u32 uIndex) const;
    u32 IndexOf(const Vesk_Behaviour* pxChild) const;
    // Reads the count of a saved list of child indices; a count the bytes left or the
    // children cannot hold is reported in the class's name and refused (false).
    bool ReadChildIndexCount(Kelto_Chunk_Stream& xStream, const char* szClass, u32& ruCount) const;

    s32 m_iExecutionMode;
};

#endif
