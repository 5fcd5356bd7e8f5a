#ifndef TALMOR_BEHAVIOUR_BTA_TACTICALROUTE_H
#define TALMOR_BEHAVIOUR_BTA_TACTICALROUTE_H

// The two actions over the brain's tactical route, each finishing within its
// start: Create Tactical Route plans a direct or flanking route of tactical
// nodes between two positions; Increment Tactical Route Index steps the brain
// on to the route's next node and fails once the route is used up. The other
// nodes of the tree read the route's current node through the brain.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_BTA_CreateTacticalRoute : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    explicit Talmor_Behaviour_BTA_CreateTacticalRoute(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_CreateTacticalRoute() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool GetDebugText(Kelto_String& rsText) override;

    // Plans the brain's route from the start position to the destination; false when no
    // route was made (a failed search also clears the route).
    bool PlanRoute();

    Vesk_Project_Brain* m_pxProjectBrain;
    Kelto_Vector_3 m_xDestination;
    Kelto_Vector_3 m_xStartPosition;
    s32 m_iRouteType;
};

class Talmor_Behaviour_BTA_IncrementTacticalRouteIndex : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    explicit Talmor_Behaviour_BTA_IncrementTacticalRouteIndex(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_IncrementTacticalRouteIndex() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool GetDebugText(Kelto_String& rsText) override;

    Vesk_Project_Brain* m_pxProjectBrain;
};

#endif
