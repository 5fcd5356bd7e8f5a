#ifndef VESK_BEHAVIOUR_BTC_BASE_H
#define VESK_BEHAVIOUR_BTC_BASE_H

// The base of the tree's conditions: a node that tests and finishes, failed
// when its test failed, unless it keeps running while the test holds. A test
// result is kept for the parameters' re-test interval. A condition below a
// condition is tested only through its parent, never on its own.

#include "project/vesk/behaviour/behaviourtypes/bt/vesk_behaviour_bt_base.h"

class Vesk_Behaviour_BTC_Base : public Vesk_Behaviour_BT_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;
    static constexpr f32 fNEVER_TESTED = -1e30f;

    Vesk_Behaviour_BTC_Base(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTC_Base() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    int GetStartOutcome() override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    u32 GetDebugColour() const override { return 0xFFFFFC09u; }
    bool GetDebugText(Kelto_String& rsText) override;

    // The cached test: a real test (DoTest) only once the re-test interval has passed
    // since the last one.
    virtual bool Test(s32 iReason);
    virtual bool DoTest(s32 iReason) = 0;

    // The parameters' interval for this behaviour; -1 when it does not resolve to a float.
    f32 GetTestInterval();
    bool GetKeepRunning() const { return m_bKeepRunning; }
    bool GetLastResult() const { return m_bLastResult; }
    f32 GetLastTestTime() const { return m_fLastTestTime; }

protected:
    bool IsUnderCondition() const;
    // The start of the logic conditions over their children: each child's own start,
    // stopping at a refusal, a failed child or a finished one.
    bool StartChildren();

private:
    f32 m_fLastTestTime;
    bool m_bKeepRunning;
    bool m_bLastResult;
};

#endif
