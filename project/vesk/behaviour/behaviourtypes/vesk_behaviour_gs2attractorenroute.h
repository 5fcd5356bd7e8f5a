#ifndef VESK_BEHAVIOUR_GS2ATTRACTORENROUTE_H
#define VESK_BEHAVIOUR_GS2ATTRACTORENROUTE_H

// Brings an actor that a game-scene attractor pulled in to that attractor: it walks to a
// target near it, tries again a given number of times when a walk fails, and teleports to
// the target when it runs out of walks.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2actor.h"

class Kelto_ServerNode_GS2Attractor;

class Vesk_Behaviour_GS2AttractorEnRoute : public Vesk_Behaviour_GS2Child
{
public:
    static constexpr u32 uCHUNK_VERSION = 5;

    enum STATE : s32
    {
        UNSET = 0,
        MOVING_TO_ATTRACTOR = 1,
        FINAL_LERPING = 2,
        FINISHED = 3,
    };

    Vesk_Behaviour_GS2AttractorEnRoute(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_GS2AttractorEnRoute() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    const char* GetName() const override { return "GS2 Attractor En-Route"; }
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    bool Activate() override;
    bool OnStop() override;
    void PerFrameUpdate(f32 fSeconds) override;
    void DebugRender(Kelto_Vector_2& rxPosition) override;

    void SetState(STATE eState);

    const char* GetStateName() const;
    void GetDebugText(char* szOut, u32 uSize) const;
    STATE GetState() const { return m_eState; }
    f32 GetOffsetRadius() const { return m_fOffsetRadius; }
    const Kelto_Vector_3& GetTargetPosition() const { return m_xTargetPosition; }
    s32 GetRetriesLeft() const { return m_iRetriesLeft; }

protected:
    Kelto_ServerNode_GS2Attractor* FindAttractor() const;
    void Teleport();

    STATE m_eState;
    f32 m_fOffsetRadius;
    Kelto_Vector_3 m_xTargetPosition;
    s32 m_iRetriesLeft;
};

#endif
