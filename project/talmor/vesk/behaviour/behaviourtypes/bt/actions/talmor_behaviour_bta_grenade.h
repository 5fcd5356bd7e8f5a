#ifndef TALMOR_BEHAVIOUR_BTA_GRENADE_H
#define TALMOR_BEHAVIOUR_BTA_GRENADE_H

// The soldier's grenade actions. Throw begins the grenade's usage, releases the throw once
// the grenade is in use and finishes a while after the grenade is ready again; a grenade whose
// usage goes by without being seen in use (no hold animation) or whose count drops has been
// thrown all the same, and a throw that gets nowhere within fTHROW_TIME_OUT fails. React watches
// the soldier's hearing for a grenade landing near and turns to look at it, dives away along a
// flee path or cowers where it stands, then looks around; it never finishes by itself and,
// while it reacts, raises the brain's flag that lets the fire and reload actions be interrupted.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Talmor_Inventory_Item;
class Vesk_Project_Brain;
namespace Kelto_Navigation
{
class NavigationFunctor;
}

class Talmor_Behaviour_BTA_ThrowGrenade : public Vesk_Behaviour_BTA_Base
{
public:
    static constexpr u32 uTYPE = 1012;
    static constexpr u32 uCHUNK_VERSION = 1;
    static constexpr f32 fPOST_THROW_DELAY = 2.5f;
    static constexpr f32 fTHROW_TIME_OUT = 5.0f;

    explicit Talmor_Behaviour_BTA_ThrowGrenade(Vesk_Project_Brain* pxBrain);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool CanBeInterrupted() override;

    bool IsDone() const { return m_bDone; }
    bool IsReleased() const { return m_bReleased; }
    f32 GetPostThrowDelay() const { return m_fPostThrowDelay; }

private:
    // The first thrown-projectile item of the owner's item group; found afresh each frame.
    Talmor_Inventory_Item* FindGrenade() const;

    Talmor_Inventory_Item* m_pxGrenade;
    bool m_bDone;
    bool m_bReleased;
    f32 m_fPostThrowDelay;
    bool m_bPostThrowDelayStarted;
    // Seen in any state of its usage since the throw began.
    bool m_bUsageSeen;
    u32 m_uCountAtStart;
    f32 m_fTimeToRelease;
};

class Talmor_Behaviour_BTA_ReactToGrenade : public Vesk_Behaviour_BTA_Base
{
public:
    static constexpr u32 uTYPE = 1031;
    static constexpr u32 uCHUNK_VERSION = 2;
    static constexpr u32 uMOVEMENT_TYPE = 5;
    static constexpr u32 uSOUND_GRENADE = 0x10005;
    static constexpr u32 uFLEE_SEARCH_KIND = 51;
    static constexpr u32 uFLEE_REFINER_KIND = 511;
    static constexpr u32 uEYES_MARKER = 0x2FBC62;
    static constexpr u32 uMOVE_REACTION = 0x0676FEA5;
    static constexpr u32 uMOVE_LOOK_AROUND = 0x5E3C8F3E;
    static constexpr u32 uMOVE_WITH_TARGET_POS_AND_ORI = 0x12FDFE6D;
    static constexpr u32 uREACTION_PAYLOAD_SIZE = 72;
    static constexpr u32 uLOOK_AROUND_PAYLOAD_SIZE = 60;
    static constexpr u32 uDIRECTION_OFFSET = 60;
    static constexpr s32 iDIALOGUE_GRENADE = 26;
    static constexpr f32 fREACTION_RADIUS = 15.0f;
    static constexpr f32 fBEHIND_COSINE = -0.866f;
    static constexpr f32 fFACING_COSINE = 0.99863f;
    static constexpr f32 fPROBE_DISTANCE = 1.0f;
    enum ReactionState : s32
    {
        RTG_STATE_LOOK = 0,
        RTG_STATE_BARK = 1,
        RTG_STATE_RUN = 2,
        RTG_STATE_ANALYSE = 3,
        RTG_STATE_COWER = 4,
        RTG_STATE_REACT = 5,
        RTG_STATE_RECOVER = 6,
        RTG_STATE_WAITFORRECOVERY = 7,
        RTG_NUM_STATES = 8,
    };
    // What the movement child's flee search answers.
    enum FleeStatus : s32
    {
        FLEE_FAILED = 0,
        FLEE_COMPLETE = 1,
        FLEE_WORKING = 2,
    };

    explicit Talmor_Behaviour_BTA_ReactToGrenade(Vesk_Project_Brain* pxBrain);
    // Hands back lent functors of a node destroyed without being stopped.
    ~Talmor_Behaviour_BTA_ReactToGrenade() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    s32 GetReactionState() const { return m_iState; }
    u32 GetGrenadeGUID() const { return m_uGrenadeGuid; }
    const Kelto_Vector_3& GetFleeDirection() const { return m_xFleeDirection; }
    bool HoldsFleeFunctors() const { return m_pxFleeSearch || m_pxFleeRefiner; }
    static const char* GetStateName(s32 iState);

protected:
    // The movement child's side of the flee: its asynchronous search with the lent functors (the
    // child does not own them), its status, and, complete, the point fPROBE_DISTANCE along its
    // path from the first point (FLEE_FAILED when the probe fails or the child is missing or failed).
    virtual void StartFleeSearch(Kelto_Navigation::NavigationFunctor* pxSearch,
                                 Kelto_Navigation::NavigationFunctor* pxRefiner);
    virtual s32 PollFleeSearch(Kelto_Vector_3& rxProbe);
    virtual void StopFleeSearch();

private:
    void SetState(s32 iState);
    void Reset();
    // Runs handlers until one leaves the state as it was or the reaction ends.
    void RunHandlers();
    void HandleAnalyse();
    void HandleLook();
    void HandleCower();
    void HandleReact();
    void HandleRecover();
    void HandleWaitForRecovery();
    bool GetGrenadePosition(Kelto_Vector_3& rxPosition) const;
    bool IsPlayingMove(u32 uMoveHash) const;
    void SendMoveStart(u32 uMoveHash, u32 uPayloadSize) const;
    void SendMoveAbort(u32 uMoveHash) const;

    s32 m_iState;
    u32 m_uGrenadeGuid;
    Kelto_Navigation::NavigationFunctor* m_pxFleeSearch;
    Kelto_Navigation::NavigationFunctor* m_pxFleeRefiner;
    Kelto_Vector_3 m_xFleeDirection;
};

#endif
