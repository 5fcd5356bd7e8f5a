#ifndef VESK_BEHAVIOUR_BTC_CANPATHFINDBETWEEN_H
#define VESK_BEHAVIOUR_BTC_CANPATHFINDBETWEEN_H

// A condition that holds when a path over the waypoint graph joins its two
// positions. Each real test runs one whole search at once; only its outcome
// and start stamp are kept.

#include "kelto/independent/ai/kelto_navigation_path.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

namespace Kelto_Navigation
{
class NavigationFunctor;
}

class Vesk_Behaviour_BTC_CanPathfindBetween : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;

    Vesk_Behaviour_BTC_CanPathfindBetween(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTC_CanPathfindBetween() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool OnStop() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool DoTest(s32 iReason) override;

    f32 GetSearchDelay() const { return m_fSearchDelay; }
    u32 GetSearchStamp() const { return m_uSearchStamp; }
    bool HasResult() const { return m_bHasResult; }
    bool IsPathFound() const { return m_bPathFound; }

private:
    void DrawWaitingDelay();

    f32 m_fSearchDelay;
    Kelto_Navigation::NavigationFunctor* m_pxFTFunctor;
    u32 m_uSearchStamp = 0;
    Kelto_Navigation::Path m_xPath;
    bool m_bHasResult = false;
    bool m_bPathFound = false;
};

#endif
