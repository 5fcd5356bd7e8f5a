#ifndef TALMOR_BEHAVIOUR_BTA_RESCUE_H
#define TALMOR_BEHAVIOUR_BTA_RESCUE_H

// The steps of rescuing the incapacitated ally the brain names: grab and carry
// it, put it down again, and resuscitate it. Grabbing and dropping are moves the
// rescuer's client twin plays, asked of the move tests' AI requests; each step
// ends once the twin plays no move any more. Resuscitating waits until the
// revive the rescuer started is over.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Talmor_ClientEntity_Actor;
class Vesk_Project_Brain;

// The shared half of the grab and the drop: their block, and the wait for the move.
class Talmor_Behaviour_BTA_RescueMove : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;
    // The move tests a rescue asks for.
    static const u32 uMOVE_TEST_GRAB_BODY = 22;
    static const u32 uMOVE_TEST_DROP_BODY = 26;

    Talmor_Behaviour_BTA_RescueMove(u32 uType, Vesk_Project_Brain* pxBrain, const char* szClass);
    ~Talmor_Behaviour_BTA_RescueMove() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

protected:
    // The rescuer's client twin, found afresh: it may go and come back with its entity.
    Talmor_ClientEntity_Actor* FindClientActor() const;
    // Whether the move tests sent the start; bSide: the left rescue position for the grab.
    bool RequestMove(u32 uMoveTest, bool bSide);

    Vesk_Project_Brain* m_pxProjectBrain;

private:
    const char* m_szClass;
};

class Talmor_Behaviour_BTA_PickupIncapacitatedAI : public Talmor_Behaviour_BTA_RescueMove
{
public:
    explicit Talmor_Behaviour_BTA_PickupIncapacitatedAI(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_PickupIncapacitatedAI() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
};

class Talmor_Behaviour_BTA_DropIncapacitatedAI : public Talmor_Behaviour_BTA_RescueMove
{
public:
    explicit Talmor_Behaviour_BTA_DropIncapacitatedAI(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_DropIncapacitatedAI() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
};

class Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;
    // After the revive is over the rescuer stays by the ally this long.
    static constexpr f32 fCOUNTDOWN = 1.5f;

    explicit Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    Vesk_Project_Brain* m_pxProjectBrain;
    f32 m_fCountdown;
};

#endif
