#ifndef VESK_BEHAVIOUR_BTM_PRIORITY_H
#define VESK_BEHAVIOUR_BTM_PRIORITY_H

// The Serial manager: runs its children one at a time in order, going on from
// the child after the one that ran last and wrapping round to the first, and
// finishes by its execution policy over the children it has seen finish. It
// drives its children's scheduled updates itself: a child it does not run gets
// none.

#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_base.h"

class Vesk_Behaviour_BTM_Serial : public Vesk_Behaviour_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_Behaviour_BTM_Serial(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTM_Serial() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void DoUpdate(f32 fSeconds) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    u32 GetDebugColour() const override { return 0xFFB0D6FBu; }

    // Records the running child's result and stops it, then applies the policy's finish rule.
    virtual void OnActiveChildFinished();

    Vesk_Behaviour* GetActiveChild() const { return m_pxActiveChild; }
    const Kelto_LinkList<Vesk_Behaviour*>& GetFinishedChildren() const { return m_xFinishedChildren; }
    bool HasAnyChildFailed() const { return m_bAnyChildFailed; }
    bool HasAnyChildSucceeded() const { return m_bAnyChildSucceeded; }

private:
    // True when the child runs on after its start.
    bool StartChild(Vesk_Behaviour* pxChild);

    Kelto_LinkList<Vesk_Behaviour*> m_xFinishedChildren;
    bool m_bAnyChildFailed;
    bool m_bAnyChildSucceeded;
    Vesk_Behaviour* m_pxActiveChild;
};

#endif
