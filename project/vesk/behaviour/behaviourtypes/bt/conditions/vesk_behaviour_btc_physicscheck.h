#ifndef VESK_BEHAVIOUR_BTC_PHYSICSCHECK_H
#define VESK_BEHAVIOUR_BTC_PHYSICSCHECK_H

// A condition that sweeps a box (the owner's, another object's or a cube)
// from one position to another with a physics movement query and holds when
// nothing stops it short of the end.

#include "kelto/independent/core/maths/kelto_obb.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Kelto_Physics_MovementQuery;
class Vesk_BehaviourParams_BTC_PhysicsCheck;

class Vesk_Behaviour_BTC_PhysicsCheck : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    // What one test sweeps.
    struct Sweep
    {
        Kelto_AVector3 m_xFrom;
        Kelto_AVector3 m_xTo;
        Kelto_OBB m_xShape;
        s32 m_iKind = 0;
        s32 m_iIgnoreHandle = -1;
        s32 m_iSecondIgnoreHandle = -1;
    };

    Vesk_Behaviour_BTC_PhysicsCheck(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTC_PhysicsCheck() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;

    // Resolves what the next test sweeps; false when the test is false without a sweep.
    bool BuildSweep(const Vesk_BehaviourParams_BTC_PhysicsCheck& xParams, Sweep& rxSweep);
    static Kelto_Physics_MovementQuery MakeQuery(const Vesk_BehaviourParams_BTC_PhysicsCheck& xParams,
                                                 const Sweep& xSweep);
};

#endif
