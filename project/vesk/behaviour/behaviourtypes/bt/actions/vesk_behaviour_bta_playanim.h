#ifndef VESK_BEHAVIOUR_BTA_PLAYANIM_H
#define VESK_BEHAVIOUR_BTA_PLAYANIM_H

// An action that plays a game-scene animation template through the brain and, when
// asked to, runs until it has played out. Stopping it stops the animation.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_PlayAnim : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTA_PlayAnim(u32 uType, Vesk_Brain* pxBrain)
        : Vesk_Behaviour_BTA_Base(uType, pxBrain), m_uAnimID(0xFFFFFFFFu), m_bWaitForFinish(true)
    {
    }
    ~Vesk_Behaviour_BTA_PlayAnim() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    bool Activate() override;
    bool OnStop() override;
    void PerFrameUpdate(f32 fSeconds) override;

    u32 GetAnimID() const { return m_uAnimID; }
    bool GetWaitForFinish() const { return m_bWaitForFinish; }

private:
    u32 m_uAnimID;
    bool m_bWaitForFinish;
};

#endif
