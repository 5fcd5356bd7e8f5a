#ifndef VESK_BEHAVIOUR_BTA_TURNTO_H
#define VESK_BEHAVIOUR_BTA_TURNTO_H

// An action that keeps asking the brain for an orientation whose forward axis
// points from the owner toward a target, optionally keeping the owner's up axis.
// It finishes only when told to wait and the forward axis has come within the
// tolerance (at most 180 degrees), and fails when a value stops resolving.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_TurnTo : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 5;
    static constexpr f32 fUNSET = 1e30f;
    static const u32 uTURN_PRIORITY = 3;

    Vesk_Behaviour_BTA_TurnTo(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTA_TurnTo() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    // The dot product of the current forward axis with the requested one.
    virtual f32 TurnToPosition(const Kelto_Vector_3& xPosition);
    virtual f32 TurnToDirection(const Kelto_Vector_3& xDirection);
    bool GetTargetPosition(Kelto_Vector_3& rxPosition);
    bool GetAngleTolerance(f32& rfDegrees);
    bool GetWaitUntilFacing(bool& rbWait);
    bool GetKeepUpAxis();

private:
    // Turns toward the resolved target and finishes once within the tolerance, when waiting.
    void Turn(const Kelto_Vector_3& xTarget, f32 fDegrees, bool bWait);

    Kelto_Vector_3 m_xFixedTarget;
    f32 m_fFixedAngleTolerance;
    s32 m_iWaitUntilFacing;
    s32 m_iKeepUpAxis;
};

#endif
