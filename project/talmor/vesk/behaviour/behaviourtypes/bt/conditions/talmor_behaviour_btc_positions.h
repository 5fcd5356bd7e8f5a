#ifndef TALMOR_BEHAVIOUR_BTC_POSITIONS_H
#define TALMOR_BEHAVIOUR_BTC_POSITIONS_H

// Position conditions: whether the soldier stands at one of a cover point's emerge points
// (handing back the animation to return to cover with), and whether a navigation position
// search finds a place from a position (handing back the place).

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Project_Brain;
namespace Kelto_Navigation
{
class NavigationFunctor;
}

class Talmor_Behaviour_BTC_IsAtEmergePoint : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    explicit Talmor_Behaviour_BTC_IsAtEmergePoint(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTC_IsAtEmergePoint() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;
};

class Talmor_Behaviour_BTC_CanChoosePosition : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    explicit Talmor_Behaviour_BTC_CanChoosePosition(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTC_CanChoosePosition() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;

private:
    bool Search();
    void ReleaseFunctor();

    Kelto_Navigation::NavigationFunctor* m_pxFunctor;
};

// Type 4001: trees still name it, but no brain builds it, so it never runs.
class Talmor_Behaviour_BTC_ShouldUseTacticalNode : public Vesk_Behaviour_BTC_Base
{
public:
    explicit Talmor_Behaviour_BTC_ShouldUseTacticalNode(Vesk_Brain* pxBrain)
        : Vesk_Behaviour_BTC_Base(TALMOR_BT_TYPE_BTC_SHOULD_USE_TACTICAL_NODE, pxBrain)
    {
    }
    bool IsBaseOrDerivativeOf(u32 uType) const override
    {
        return uType == TALMOR_BT_TYPE_BTC_SHOULD_USE_TACTICAL_NODE || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
    }
    bool DoTest(s32) override { return true; }
};

#endif
