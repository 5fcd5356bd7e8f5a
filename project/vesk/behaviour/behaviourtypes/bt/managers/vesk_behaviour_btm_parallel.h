#ifndef VESK_BEHAVIOUR_BTM_PARALLEL_H
#define VESK_BEHAVIOUR_BTM_PARALLEL_H

// The Parallel manager: starts all its children at once, updates them
// together and finishes by its policy. When it must finish while a child
// cannot yet be interrupted, it asks its subtree to wind down and finishes
// once nothing below it objects.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_base.h"

class Vesk_Behaviour_BTM_Parallel : public Vesk_Behaviour_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;

    Vesk_Behaviour_BTM_Parallel(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTM_Parallel() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void DoUpdate(f32 fSeconds) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    void OnInterruptRequest() override { m_bStopping = true; }
    u32 GetDebugColour() const override { return 0xFFF9B464u; }

    // Records the child's result and stops it, then applies the policy's finish rule.
    virtual void OnActiveChildFinished(Vesk_Behaviour* pxChild);

    const Kelto_Collection_Vector<Vesk_Behaviour*>& GetFinishedChildren() const { return m_xFinishedChildren; }
    bool HasAnyChildFailed() const { return m_bAnyChildFailed; }
    bool HasAnyChildSucceeded() const { return m_bAnyChildSucceeded; }
    bool IsStopping() const { return m_bStopping; }

private:
    // Finishes now when nothing below objects, else asks the subtree to wind down first.
    void WindDown(bool bFailed);

    Kelto_Collection_Vector<Vesk_Behaviour*> m_xFinishedChildren;
    bool m_bAnyChildFailed;
    bool m_bAnyChildSucceeded;
    bool m_bStopping;
};

#endif
