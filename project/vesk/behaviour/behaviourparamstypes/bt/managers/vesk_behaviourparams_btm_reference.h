#ifndef VESK_BEHAVIOURPARAMS_BTM_REFERENCE_H
#define VESK_BEHAVIOURPARAMS_BTM_REFERENCE_H

// The Reference manager's parameters: an ordered list of conditional
// references, each a condition and the key of a registered behaviour tree.
// The first whose condition is empty or holds selects its tree.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_base.h"

class Vesk_BehaviourParams_BTM_Reference : public Vesk_BehaviourParams_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;
    // The fewest bytes of one stored entry: an empty expression (version, no tree, end) and a key.
    static const u32 uMIN_ENTRY_BYTES = 4 + 1 + 4 + 4;

    struct Entry
    {
        Kelto_Any_Expression m_xCondition;
        u32 m_uTreeKey = 0;
    };

    Vesk_BehaviourParams_BTM_Reference(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTM_Reference() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Reference"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    u32 GetNumReferences() const { return m_xReferences.GetSize(); }
    const Entry& GetReference(u32 uIndex) const { return m_xReferences[uIndex]; }
    // Replaces the list with one entry of an empty condition.
    void SetSingleReference(u32 uTreeKey);
    void ClearReferences() { m_xReferences.Clear(); }
    // Appends an entry with a copy of the condition.
    void AddReference(const Kelto_Any_Expression& xCondition, u32 uTreeKey);
    bool GetStoredFlag() const { return m_bStoredFlag; }

private:
    Kelto_Collection_Vector<Entry> m_xReferences;
    // Kept as the data has it; nothing here uses it.
    bool m_bStoredFlag;
};

#endif
