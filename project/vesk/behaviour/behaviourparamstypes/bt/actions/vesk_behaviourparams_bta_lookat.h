#ifndef VESK_BEHAVIOURPARAMS_BTA_LOOKAT_H
#define VESK_BEHAVIOURPARAMS_BTA_LOOKAT_H

// Where the Look At action looks, the angle within which it counts as looking there,
// and whether it waits for that.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_LookAt : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 3;

    Vesk_BehaviourParams_BTA_LookAt(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_LookAt() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Look At"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // The property that answers with an entity's position.
    static const u32 uPOSITION_PROPERTY = 0x02A6AF24u;

    Vesk_MetaValue m_xTarget;
    u32 m_uTargetMarkerHash;
    Vesk_MetaValue m_xAngleTolerance;
    bool m_bWaitUntilFacing;
};

#endif
