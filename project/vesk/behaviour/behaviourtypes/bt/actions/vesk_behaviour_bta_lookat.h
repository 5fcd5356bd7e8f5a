#ifndef VESK_BEHAVIOUR_BTA_LOOKAT_H
#define VESK_BEHAVIOUR_BTA_LOOKAT_H

// An action that keeps asking the brain to look from the owner's eyes toward a
// target, every frame, so that a moving target is followed. It finishes only when
// told to wait and the look direction has come within the tolerance, and fails
// when the target or the tolerance stops resolving.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_LookAt : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 3;
    static constexpr f32 fUNSET = 1e30f;
    // The request's priority, never immediate.
    static const u32 uLOOK_PRIORITY = 4;

    Vesk_Behaviour_BTA_LookAt(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTA_LookAt() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    virtual bool GetTargetPosition(Kelto_Vector_3& rxPosition);
    bool GetAngleTolerance(f32& rfDegrees);
    bool GetWaitUntilFacing(bool& rbWait);
    void ApplyLook(const Kelto_Vector_3& xTarget, f32 fDegrees, bool bWait);

private:
    Kelto_Vector_3 m_xFixedTarget;
    f32 m_fFixedAngleTolerance;
    s32 m_iWaitUntilFacing;
};

#endif
