#ifndef TALMOR_NAVIGATION_TYPES_H
#define TALMOR_NAVIGATION_TYPES_H

// The game's additions to the navigation system: the soldiers' waypoint test (an actor tied
// to a restricting anchor point never paths outside it), the settings objects that tree data
// attaches to the game's searches, and the route search that keeps out of a threat's lines of
// fire.

#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"

class Kelto_AI_LOFData;
class Talmor_ServerEntity_Actor;
class Talmor_ServerNode_AnchorPoint;

namespace Talmor_Navigation
{
enum : u32
{
    FUNCTOR_TYPE_SCORED_WAYPOINT_SEARCH = 2000,
    FUNCTOR_TYPE_AVOID_LINE_OF_FIRE = 2001,
    FUNCTOR_TYPE_SCORED_WAYPOINT_SEARCH_PAIR = 2002,
    FUNCTOR_TYPE_POSITION_SEARCH = 2003,
    FUNCTOR_TYPE_LINE_OF_FIRE_SEARCH = 2004,
    FUNCTOR_TYPE_DIRECTED_LINE_OF_FIRE_SEARCH = 2005,
};

enum : u32
{
    FUNCTOR_PARAMS_THREAT = 1000,
    FUNCTOR_PARAMS_LINE_OF_FIRE_SEARCH = 1001,
    FUNCTOR_PARAMS_DIRECTED_LINE_OF_FIRE_SEARCH = 1002,
};

// Line-of-fire data count only when a level supplied them.
const Kelto_AI_LOFData* GetLineOfFireData();

class WaypointTestParams : public Kelto_Navigation::TestParams
{
public:
    WaypointTestParams() = default;
    WaypointTestParams(const WaypointTestParams&) = default;
    WaypointTestParams& operator=(const WaypointTestParams&) = default;
    ~WaypointTestParams() override {}

    bool IsWaypointValid(const Kelto_AI_NavVertex& rxWaypoint) const override;
    bool IsLinkValid(const Kelto_AI_NavConnection& rxConnection) const override;
    Kelto_Navigation::TestParams* Clone() const override;

    // The anchor keeps the actor in only while the actor's restriction bit is set and the anchor
    // restricts pathing.
    bool IsAnchorRestrictionApplied() const;

    // Set by the brain each time it hands these out; not owned.
    Talmor_ServerEntity_Actor* m_pxOwnerActor = nullptr;
    Talmor_ServerNode_AnchorPoint* m_pxAnchorPoint = nullptr;
};

// Every level of the game's stored settings writes its own version word 0 and reads any.
class ThreatParams : public Kelto_Navigation::FunctorParams
{
public:
    ThreatParams() : Kelto_Navigation::FunctorParams(FUNCTOR_PARAMS_THREAT) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == FUNCTOR_PARAMS_THREAT || Kelto_Navigation::FunctorParams::IsOfType(uTypeID);
    }

    Vesk_MetaValue m_xThreatPosition;
};

class LineOfFireSearchParams : public Kelto_Navigation::FloodParams
{
public:
    explicit LineOfFireSearchParams(u32 uTypeID = FUNCTOR_PARAMS_LINE_OF_FIRE_SEARCH)
        : Kelto_Navigation::FloodParams(uTypeID)
    {
    }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == FUNCTOR_PARAMS_LINE_OF_FIRE_SEARCH || Kelto_Navigation::FloodParams::IsOfType(uTypeID);
    }

    bool m_bWantClearLineOfFire = true;
};

class DirectedLineOfFireSearchParams : public LineOfFireSearchParams
{
public:
    DirectedLineOfFireSearchParams() : LineOfFireSearchParams(FUNCTOR_PARAMS_DIRECTED_LINE_OF_FIRE_SEARCH) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool IsOfType(u32 uTypeID) const override
    {
        return uTypeID == FUNCTOR_PARAMS_DIRECTED_LINE_OF_FIRE_SEARCH || LineOfFireSearchParams::IsOfType(uTypeID);
    }

    Vesk_MetaValue m_xFromPosition;
    Vesk_MetaValue m_xToPosition;
};

// Kind 2001: kind 10 whose steps cost more inside a threat's exposure radius, the more the
// nearer they come to the threat; its heuristic is weighted down to a quarter so that the
// search still finds the detours.
class AvoidLineOfFireFunctor : public Kelto_Navigation::PathFindFunctor
{
public:
    static constexpr f32 fHEURISTIC_WEIGHT = 0.25f;
    // Per unit of the two line-of-fire distances of a sector.
    static constexpr f32 fEXPOSURE_SCALE = 0.05f;

    bool IsOfType(u32 uTypeID) const override;
    void ReadParams(Vesk_Behaviour* pxBehaviour, const Kelto_Navigation::FunctorParams& rxParams) override;
    Kelto_Navigation::FunctorParams* CreateParams() const override;
    void WriteParams(Kelto_Navigation::FunctorParams& rxParams) const override;
    f32 CalculateHeuristic(const Kelto_Navigation::SearchData& rxSearchData) override;
    f32 CalculateTraversalCost(const Kelto_Navigation::SearchData& rxSearchData) override;

    // The position's nearest accepted waypoint becomes the threat; false (unchanged) when none.
    bool SetThreatPosition(const Kelto_Vector_3& xPosition);
    u16 GetThreatWaypointID() const { return m_usThreatWaypointID; }

protected:
    u16 m_usThreatWaypointID = KELTO_INVALID_WAYPOINT_ID;
};
} // namespace Talmor_Navigation

#endif
