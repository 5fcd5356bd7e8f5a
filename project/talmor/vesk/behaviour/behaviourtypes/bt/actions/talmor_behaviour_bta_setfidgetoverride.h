/*
 * Declares a behaviour tree action that does its work in Activate and has no per-frame update of
 * its own. The value comes from the node's parameters, so the class stores nothing but the brain.
 */
#ifndef TALMOR_BEHAVIOUR_BTA_SETFIDGETOVERRIDE_H
#define TALMOR_BEHAVIOUR_BTA_SETFIDGETOVERRIDE_H

// Sets the soldier's fidget override once and finishes.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_BTA_SetFidgetOverride : public Vesk_Behaviour_BTA_Base
{
public:
    // Version 0 is obsolete.
    static const u32 uCHUNK_VERSION = 1;

    explicit Talmor_Behaviour_BTA_SetFidgetOverride(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_SetFidgetOverride() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;

private:
    // Not owned: the constructor stores it and the destructor leaves it alone.
    Vesk_Project_Brain* m_pxProjectBrain;
};

#endif
