#ifndef VESK_BEHAVIOUR_BTM_PROBABILITY_H
#define VESK_BEHAVIOUR_BTM_PROBABILITY_H

// The Probability manager: runs one child at a time, each drawn at random by
// the weights of its parameters, and avoids drawing the child that ran just
// before. It finishes by its policy over the children it has seen finish and,
// like every manager, drives its children's scheduled updates itself.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_base.h"

class Vesk_Behaviour_BTM_Probability : public Vesk_Behaviour_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;
    // Draws after the first that may try to move away from the previous child.
    static const s32 iREDRAWS = 10;

    Vesk_Behaviour_BTM_Probability(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTM_Probability() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void DoUpdate(f32 fSeconds) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    u32 GetDebugColour() const override { return 0xFF00FF36u; }

    // Records the running child's result and stops it, then applies the policy's finish rule.
    virtual void OnActiveChildFinished();
    // A child drawn by weight, trying not to give the previous one again; null without children.
    virtual Vesk_Behaviour* PickChild(Vesk_Behaviour* pxPrevious);

    Vesk_Behaviour* GetActiveChild() const { return m_pxActiveChild; }
    const Kelto_Collection_Vector<Vesk_Behaviour*>& GetFinishedChildren() const { return m_xFinishedChildren; }
    bool HasAnyChildFailed() const { return m_bAnyChildFailed; }
    bool HasAnyChildSucceeded() const { return m_bAnyChildSucceeded; }

private:
    // Draws and starts children, at most one try per child, until one runs or the manager finishes.
    void StartNextChild(Vesk_Behaviour* pxPrevious);
    // The weights of the enabled child nodes in order (at most uMax) and their total; false when
    // a child has no weight that resolves to a float.
    bool GatherWeights(f32* pfWeights, u32 uMax, u32& ruCount, f32& rfTotal);

    Kelto_Collection_Vector<Vesk_Behaviour*> m_xFinishedChildren;
    bool m_bAnyChildFailed;
    bool m_bAnyChildSucceeded;
    Vesk_Behaviour* m_pxActiveChild;
};

#endif
