#ifndef VESK_BEHAVIOUR_BTD_BLACKBOARD_H
#define VESK_BEHAVIOUR_BTD_BLACKBOARD_H

// The Blackboard decorator: gives its sub-tree variables of its own, found before the parents'
// and the brain's. Its copy is made once from the params and lives as long as the behaviour,
// so a restarted sub-tree sees what its previous run left.

#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Kelto_Blackboard;

class Vesk_Behaviour_BTD_Blackboard : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTD_Blackboard(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTD_Base(uType, pxBrain), m_pxBlackboard(nullptr)
    {
    }
    ~Vesk_Behaviour_BTD_Blackboard() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    bool Activate() override;
    void Update(f32 fSeconds) override;

    Kelto_Blackboard* FindOwnBlackboard(u32 uHashID) const override;
    Kelto_Any_Type* FindOwnVariable(const Kelto_Any_BlackboardVar& xKey) override;
    bool GetOwnVariable(const Kelto_Any_BlackboardVar& xKey, Kelto_Any_Type& rxValue) override;
    bool SetOwnVariable(const Kelto_Any_BlackboardVar& xKey, const Kelto_Any_Type& xValue) override;
    bool GetOwnVariableText(const Kelto_Any_BlackboardVar& xKey, Kelto_String& rsText) override;

    const Kelto_Blackboard* GetBlackboard() const { return m_pxBlackboard; }

private:
    Kelto_Blackboard* m_pxBlackboard;
};

#endif
