#ifndef VESK_BEHAVIOUR_GS2NODE_H
#define VESK_BEHAVIOUR_GS2NODE_H

// What an actor does while it stands at a game-scene node: it faces the node, plays the
// node's animation template and waits for the node's exit condition (a timeout, the end of
// the animations or a free next node), then finishes so that the game-scene actor above it
// moves on. Under the "next node free" condition it also picks the link to leave by.

#include "kelto/independent/core/kelto_types.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2actor.h"

class Vesk_Behaviour_GS2Node : public Vesk_Behaviour_GS2Child
{
public:
    static constexpr u32 uCHUNK_VERSION = 0;
    static constexpr u32 uNO_TEMPLATE = 0xFFFFFFFFu;

    enum STATE : s32
    {
        UNSET = 0,
        WAITING = 1,
        FINISHED = 2,
    };
    enum EXIT_CONDITION : s32
    {
        EXIT_NONE = 0,
        EXIT_TIMEOUT = 1,
        EXIT_ANIMS_FINISHED = 2,
        EXIT_NEXT_NODE_FREE = 3,
    };

    Vesk_Behaviour_GS2Node(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_GS2Node() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    const char* GetName() const override { return "GS2 Node"; }
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    int GetStartOutcome() override { return 2; }
    bool Activate() override;
    bool OnStop() override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    void PerFrameUpdate(f32 fSeconds) override;
    void DebugRender(Kelto_Vector_2& rxPosition) override;

    bool HasNextLink() override { return m_eExitCondition == EXIT_NEXT_NODE_FREE; }
    u32 GetNextLink() override { return m_uNextLinkGuid; }
    f32 GetLeftoverTime() override { return m_fFrameTime; }

    virtual bool PrepareExit();
    virtual bool IsExitConditionMet(f32 fSeconds);
    virtual void OnLeaveWaiting() {}

    void SetState(STATE eState);
    // False when the node or one of its links or end nodes cannot be resolved; true with
    // 999 when no link and end node are both free yet.
    bool ChooseFreeLink(u32& ruLinkGuid);

    const char* GetStateName() const;
    // The line the debug display draws for this behaviour.
    void GetDebugText(char* szOut, u32 uSize) const;
    STATE GetState() const { return m_eState; }
    bool GetFinishAtOnce() const { return m_bFinishAtOnce; }
    u32 GetAnimTemplateId() const { return m_uAnimTemplateId; }
    s32 GetExitCondition() const { return m_eExitCondition; }
    f32 GetTimeout() const { return m_fTimeout; }
    u32 GetNextLinkGuid() const { return m_uNextLinkGuid; }

protected:
    void Fail();
    void PlayTemplate();

    STATE m_eState;
    bool m_bFinishAtOnce;
    u32 m_uAnimTemplateId;
    s32 m_eExitCondition;
    f32 m_fTimeout;
    u32 m_uNextLinkGuid;
    f32 m_fFrameTime;
};

#endif
