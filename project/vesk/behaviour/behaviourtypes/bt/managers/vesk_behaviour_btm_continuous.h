#ifndef VESK_BEHAVIOUR_BTM_CONTINUOUS_H
#define VESK_BEHAVIOUR_BTM_CONTINUOUS_H

// The Continuous manager: a priority selector that keeps looking. It runs the
// first child, in child order, that would run an action, and every period
// checks whether an earlier child has become runnable; such a child takes
// over, at once when the running one can be interrupted, else after asking it
// to wind down. Priorities are looked at again only on scheduled updates.

#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_base.h"

class Vesk_Behaviour_BTM_Continuous : public Vesk_Behaviour_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 3;
    enum : u32
    {
        FLAG_ANY_CHILD_FAILED = 1u << 0,
        FLAG_ANY_CHILD_SUCCEEDED = 1u << 1,
        FLAG_SWITCH_PENDING = 1u << 2,
        FLAG_INTERRUPT_REQUESTED = 1u << 3,
        FLAGS_ALL = 0xFu,
    };

    Vesk_Behaviour_BTM_Continuous(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTM_Continuous() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void DoUpdate(f32 fSeconds) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    void OnInterruptRequest() override { m_uFlags |= FLAG_INTERRUPT_REQUESTED; }
    u32 GetDebugColour() const override { return 0xFFFF0000u; }

    // Records the running child's result and stops it, then applies the policy's finish rule.
    virtual void OnActiveChildFinished();

    Vesk_Behaviour* GetActiveChild() const { return m_pxActiveChild; }
    const Kelto_LinkList<Vesk_Behaviour*>& GetFinishedChildren() const { return m_xFinishedChildren; }
    u32 GetFlags() const { return m_uFlags; }
    f32 GetPeriod() const { return m_fPeriod; }
    f32 GetTimeSinceEvaluation() const { return m_fTimeSinceEvaluation; }

private:
    // Makes the child the running one and starts it; a start that ends it is recorded at once.
    void StartChild(Vesk_Behaviour* pxChild);
    // The first runnable child before the running one takes over, or asks it to wind down.
    void Reevaluate();

    f32 m_fPeriod;
    f32 m_fTimeSinceEvaluation;
    Kelto_LinkList<Vesk_Behaviour*> m_xFinishedChildren;
    u32 m_uFlags;
    Vesk_Behaviour* m_pxActiveChild;
};

#endif
