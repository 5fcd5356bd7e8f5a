#ifndef VESK_BEHAVIOURPARAMS_BTM_PROBABILITY_H
#define VESK_BEHAVIOURPARAMS_BTM_PROBABILITY_H

// The Probability manager's parameters: a weight per child, found by the
// child's node ID. Data may name any policy but "all": a Probability that
// picks at random cannot promise to reach every child, so it runs one child.

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTM_Probability : public Vesk_BehaviourParams_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;
    static const u32 uNUM_WEIGHT_BUCKETS = 8;

    Vesk_BehaviourParams_BTM_Probability(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTM_Probability() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Probability"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // The weight of the child of that node ID; null when it has none.
    const Vesk_MetaValue* FindWeight(u32 uNodeID) const { return m_xWeights.Find(uNodeID); }
    // A node ID keeps the first weight given to it.
    bool AddWeight(u32 uNodeID, const Vesk_MetaValue& xWeight) { return m_xWeights.Insert(uNodeID, xWeight); }
    u32 GetNumWeights() const { return m_xWeights.GetSize(); }

private:
    Kelto_Collection_HashTable<u32, Vesk_MetaValue> m_xWeights;
};

#endif
