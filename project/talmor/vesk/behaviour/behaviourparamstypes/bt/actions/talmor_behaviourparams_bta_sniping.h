#ifndef TALMOR_BEHAVIOURPARAMS_BTA_SNIPING_H
#define TALMOR_BEHAVIOURPARAMS_BTA_SNIPING_H

// Parameters of the sniping actions: the sniper point to take up, and the
// field-less blocks of leaving it and of passive and alert sniping.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Talmor_BehaviourParams_BTA_SetAtSniperPoint : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Talmor_BehaviourParams_BTA_SetAtSniperPoint(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_SetAtSniperPoint() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Set At Sniper Point"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xSniperPoint;
};

// The block of a field-less sniping action: the version word (0 or 1) and the base block.
class Talmor_BehaviourParams_BTA_SnipingStep : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Talmor_BehaviourParams_BTA_SnipingStep(u32 uType, u32 uBehaviourType, const char* szEditorName, const char* szClass)
        : Vesk_BehaviourParams_BTA_Base(uType, uBehaviourType), m_uOwnType(uType), m_szEditorName(szEditorName),
          m_szClass(szClass)
    {
    }
    ~Talmor_BehaviourParams_BTA_SnipingStep() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return m_szEditorName; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

private:
    u32 m_uOwnType;
    const char* m_szEditorName;
    const char* m_szClass;
};

class Talmor_BehaviourParams_BTA_LeaveSniperPoint : public Talmor_BehaviourParams_BTA_SnipingStep
{
public:
    Talmor_BehaviourParams_BTA_LeaveSniperPoint(u32 uParamsType, u32 uBehaviourType);
};

class Talmor_BehaviourParams_BTA_PassiveSniping : public Talmor_BehaviourParams_BTA_SnipingStep
{
public:
    Talmor_BehaviourParams_BTA_PassiveSniping(u32 uParamsType, u32 uBehaviourType);
};

class Talmor_BehaviourParams_BTA_AlertSniping : public Talmor_BehaviourParams_BTA_SnipingStep
{
public:
    Talmor_BehaviourParams_BTA_AlertSniping(u32 uParamsType, u32 uBehaviourType);
};

#endif
