#ifndef VESK_BEHAVIOUR_BTA_MOVETO_H
#define VESK_BEHAVIOUR_BTA_MOVETO_H

// Move To walks its owner to a position through a movement child, optionally to a random
// spot on a ring around it, and ends with the walk's result. A start whose parameters do not
// resolve only answers false; it neither finishes nor fails.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_MoveTo : public Vesk_Behaviour_BTA_Base
{
public:
    enum : s32
    {
        INITIAL = 0,
        FINDING_ROUTE = 1,
        TRAVERSING_ROUTE = 2,
    };
    static const u32 uCHUNK_VERSION = 6;
    static constexpr f32 fDEFAULT_ARRIVAL_RANGE = 0.2f;

    Vesk_Behaviour_BTA_MoveTo(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTA_MoveTo() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    virtual void StartPathFind();
    void RandomiseDestination();

    s32 GetMoveState() const { return m_eMoveState; }
    const Kelto_Vector_3& GetDestination() const { return m_xDestination; }
    f32 GetMinRandomRadius() const { return m_fMinRandomRadius; }
    f32 GetMaxRandomRadius() const { return m_fMaxRandomRadius; }
    static const char* GetStateName(s32 iState);

private:
    void Fail();

    s32 m_eMoveState;
    Kelto_Vector_3 m_xDestination;
    f32 m_fMinRandomRadius;
    f32 m_fMaxRandomRadius;
};

#endif
