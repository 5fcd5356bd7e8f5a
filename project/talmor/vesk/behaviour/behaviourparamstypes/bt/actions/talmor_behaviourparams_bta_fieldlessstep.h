#ifndef TALMOR_BEHAVIOURPARAMS_BTA_FIELDLESSSTEP_H
#define TALMOR_BEHAVIOURPARAMS_BTA_FIELDLESSSTEP_H

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"

// The block of an action without fields of its own (the rescue and sniping steps): the version
// word (0 or 1) and the base block.
class Talmor_BehaviourParams_BTA_FieldlessStep : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Talmor_BehaviourParams_BTA_FieldlessStep(u32 uType, u32 uBehaviourType, const char* szEditorName, const char* szClass)
        : Vesk_BehaviourParams_BTA_Base(uType, uBehaviourType), m_uOwnType(uType), m_szEditorName(szEditorName),
          m_szClass(szClass)
    {
    }
    ~Talmor_BehaviourParams_BTA_FieldlessStep() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return m_szEditorName; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

private:
    u32 m_uOwnType;
    const char* m_szEditorName;
    const char* m_szClass;
};

#endif
