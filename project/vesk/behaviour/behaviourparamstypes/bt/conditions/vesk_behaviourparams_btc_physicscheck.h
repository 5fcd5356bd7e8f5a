#ifndef VESK_BEHAVIOURPARAMS_BTC_PHYSICSCHECK_H
#define VESK_BEHAVIOURPARAMS_BTC_PHYSICSCHECK_H

// The Physics Check node's parameters: the two positions, where the swept
// box comes from, what the sweep tests against and a further object it
// passes through.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

enum VESK_PHYSICSCHECK_SHAPE : s32
{
    VESK_PHYSICSCHECK_SHAPE_OWNER = 0,
    VESK_PHYSICSCHECK_SHAPE_OBJECT = 1,
    VESK_PHYSICSCHECK_SHAPE_CUBE = 2,
};

class Vesk_BehaviourParams_BTC_PhysicsCheck : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTC_PhysicsCheck(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType), m_iShapeSource(VESK_PHYSICSCHECK_SHAPE_OWNER),
          m_bTestObjectGrid1(false), m_bTestObjectGrid2(false), m_bTestAwakeBodies(false), m_bTestEnvironment(true),
          m_bTestRestingBodies(false), m_bShapeSourceReported(false)
    {
        m_xTestInterval.SetConstant(0.0f);
    }
    ~Vesk_BehaviourParams_BTC_PhysicsCheck() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Physics Check"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // An unknown shape source is the level data's fault, the same on every test: it is
    // reported once for these parameters.
    bool TakeShapeSourceReport() const
    {
        const bool bFirst = !m_bShapeSourceReported;
        m_bShapeSourceReported = true;
        return bFirst;
    }

    Vesk_MetaValue m_xFrom;
    Vesk_MetaValue m_xTo;
    s32 m_iShapeSource;
    Vesk_MetaValue m_xShapeObject;
    Vesk_MetaValue m_xHalfExtent;
    bool m_bTestObjectGrid1;
    bool m_bTestObjectGrid2;
    bool m_bTestAwakeBodies;
    bool m_bTestEnvironment;
    bool m_bTestRestingBodies;
    Vesk_MetaValue m_xIgnoreObject;

private:
    mutable bool m_bShapeSourceReported;
};

#endif
