#ifndef TALMOR_BEHAVIOUR_BTC_HASTHREAT_H
#define TALMOR_BEHAVIOUR_BTC_HASTHREAT_H

// The soldier's Has Threat condition: true while its knowledge system holds a current
// threat. It answers from the brain's knowledge, not from the framework's console flag.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_hasthreat.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_BTC_HasThreat : public Vesk_Behaviour_BTC_HasThreat
{
public:
    static const u32 uCHUNK_VERSION = 0;

    explicit Talmor_Behaviour_BTC_HasThreat(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTC_HasThreat() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool DoTest(s32 iReason) override;
    virtual Vesk_Project_Brain* GetProjectBrain() const { return m_pxProjectBrain; }

private:
    Vesk_Project_Brain* m_pxProjectBrain;
};

#endif
