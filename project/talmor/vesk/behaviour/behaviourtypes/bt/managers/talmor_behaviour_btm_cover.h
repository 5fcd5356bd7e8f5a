#ifndef TALMOR_BEHAVIOUR_BTM_COVER_H
#define TALMOR_BEHAVIOUR_BTM_COVER_H

// The Cover manager: a soldier's use of one cover point as a cycle of phases, each a
// whole sub-tree of its own: entering cover, staying in it, emerging to an emerge point,
// acting there, returning, and exiting. The manager runs one phase's sub-tree at a time,
// goes on when it finishes, leaves through Exiting Cover when a phase fails or the soldier
// is asked to break off, and ends at once when a grenade lands nearby.

#include "kelto/independent/core/kelto_anytype.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_base.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_BTM_Cover : public Vesk_Behaviour_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;
    enum : s32
    {
        PHASE_INVALID = 0,
        PHASE_ENTERING_COVER = 1,
        PHASE_IN_COVER = 2,
        PHASE_EMERGING_FROM_COVER = 3,
        PHASE_AT_EMERGE_POINT = 4,
        PHASE_RETURNING_TO_COVER = 5,
        PHASE_EXITING_COVER = 6,
        PHASE_NONE = 7,
    };
    // Phase starts one start or update may run: one whole cycle. Phases whose sub-trees all
    // finish as soon as they start would otherwise go round for good within one frame.
    static constexpr u32 uMAX_PHASE_STARTS = 6;

    explicit Talmor_Behaviour_BTM_Cover(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTM_Cover() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void Pause() override;
    void DoUpdate(f32 fSeconds) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    int GetStartOutcome() override;
    bool Activate() override;
    void OnRefresh() override;
    void Update(f32 fSeconds) override;
    bool CanBeInterrupted() override { return m_iPhase == PHASE_INVALID; }
    void OnInterruptRequest() override;
    bool GetDebugText(Kelto_String& rsText) override;
    u32 GetDebugColour() const override { return 0xFF808080u; }

    s32 GetPhase() const { return m_iPhase; }
    s32 GetPendingPhase() const { return m_iPendingPhase; }
    const Kelto_Any_Object& GetCoverPoint() const { return m_xCoverPoint; }
    // The sub-tree that runs in a phase; null when the phase has none.
    Vesk_Behaviour* GetPhaseChild(s32 iPhase) const;
    static const char* GetPhaseName(s32 iPhase);

private:
    void BuildChildren();
    void RequestPhase(s32 iPhase);
    void OnPhaseFinished(bool bFailed);
    void StartCurrentPhase();

    s32 m_iPhase;
    s32 m_iPendingPhase;
    Kelto_Any_Object m_xCoverPoint;
};

#endif
