#ifndef VESK_BEHAVIOUR_BTM_SENTINEL_H
#define VESK_BEHAVIOUR_BTM_SENTINEL_H

// The Sentinel manager: runs up to three of its descendants, named by node
// ID, as main, then success (only after the main part succeeded), then final
// (always). It cannot be interrupted until only the final part is left; an
// interrupt request winds the running part down and goes on to the final one.

#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_base.h"

class Vesk_Behaviour_BTM_Sentinel : public Vesk_Behaviour_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;
    enum : u32
    {
        STATE_START_MAIN = 0,
        STATE_RUN_MAIN = 1,
        STATE_STOP_MAIN = 2,
        STATE_START_SUCCESS = 3,
        STATE_RUN_SUCCESS = 4,
        STATE_STOP_SUCCESS = 5,
        STATE_START_FINAL = 6,
        STATE_RUN_FINAL = 7,
        STATE_STOP_FINAL = 8,
        STATE_FINISH = 9,
        STATE_FINISHED = 10,
    };

    Vesk_Behaviour_BTM_Sentinel(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTM_Sentinel() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void DoUpdate(f32 fSeconds) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    bool CanBeInterrupted() override;
    void OnInterruptRequest() override { m_bInterruptRequested = true; }
    bool GetDebugText(Kelto_String&) override { return false; }
    u32 GetDebugColour() const override { return 0xFFB26131u; }

    // Runs the state machine until a part has to be waited for or the Sentinel is finished.
    virtual void Step(f32 fSeconds);

    u32 GetStateNumber() const { return m_uState; }
    bool IsInterruptRequested() const { return m_bInterruptRequested; }
    bool HasMainFailed() const { return m_bMainFailed; }
    bool HasSuccessFailed() const { return m_bSuccessFailed; }

private:
    struct Parts
    {
        Vesk_Behaviour* m_pxMain = nullptr;
        Vesk_Behaviour* m_pxSuccess = nullptr;
        Vesk_Behaviour* m_pxFinal = nullptr;
    };
    // Looked up each time: the parts are descendants named by the parameters.
    void FindParts(Parts& rxParts) const;
    // Starts a part; true when it runs on and has to be waited for.
    bool StartPart(Vesk_Behaviour* pxPart, bool& rbStartFailed);
    // One scheduled update of a running part; true while it has to be waited for.
    bool RunPart(Vesk_Behaviour* pxPart, f32 fSeconds);

    u32 m_uState;
    bool m_bInterruptRequested;
    bool m_bMainFailed;
    bool m_bSuccessFailed;
};

#endif
