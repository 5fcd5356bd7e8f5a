#ifndef TALMOR_AI_NAVIGATION_SYSTEM_H
#define TALMOR_AI_NAVIGATION_SYSTEM_H

// The game's navigation system: the engine's, whose factories also build the game's search
// kinds (2000 to 2005) and settings objects (1000 to 1002). Installed as the engine's creation
// hook during static initialisation. Also the game's map from waypoints to environment-hook
// blueprints and the waypoint score terms that scoring functions may use.

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/core/kelto_hashedlist.h"

class Kelto_Blueprint;
class Kelto_Chunk_Stream;
class Kelto_Entity_Server;

class Talmor_AI_Navigation_System : public Kelto_AI_Navigation_System
{
public:
    ~Talmor_AI_Navigation_System() override {}

    static Kelto_AI_Navigation_System* Create();

    Kelto_Navigation::FunctorParams* CreateFunctorParams(u32 uTypeID) override;
    // Nothing is drawn on the dedicated server.
    void DebugDrawWaypoints(u32 uColour, s32 iParam1, s32 iParam2) override;
    u32 GetSearchFunctorSize() const override;
    Kelto_Navigation::NavigationFunctor* CreateSearchFunctor(u32 uTypeID, void* pMemory) override;
    using Kelto_AI_Navigation_System::CreateSearchFunctor;

    // The largest of the game's six search kinds.
    static const u32 GAME_FUNCTOR_SIZE;
};

namespace Talmor_Navigation
{
// The blueprint type of environment hooks.
static const u32 BLUEPRINT_TYPE_ENV_HOOK = 0xC06926BDu;

class WaypointEnvHookMap
{
public:
    static const u32 LOG2_BINS = 6;
    static const u32 RECORD_BYTES = 6;

    struct Entry
    {
        u16 m_usWaypointID;
        u32 m_uBlueprintHash;
        u32 GetGuid() const { return m_usWaypointID; }
        bool IsMarkedForDestruction() const { return false; }
    };

    WaypointEnvHookMap();
    virtual ~WaypointEnvHookMap();
    WaypointEnvHookMap(const WaypointEnvHookMap&) = delete;
    WaypointEnvHookMap& operator=(const WaypointEnvHookMap&) = delete;

    virtual void Clear();
    // Null for a waypoint without an entry, a hash of 0 or a hash naming no blueprint.
    virtual Kelto_Blueprint* GetBlueprint(u16 usWaypointID);
    // Adds an entry per record. False, after a report, for a version other than 0 (nothing
    // after it is read) or a count whose records do not fit the bytes left (none is read); a
    // negative count reads none.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);

    u32 GetNumEntries() const { return m_xEntries.GetNumEntries(); }
    // False, after the list's report, when the waypoint has an entry already.
    bool AddEntry(u16 usWaypointID, u32 uBlueprintHash);

private:
    Kelto_HashedList<Entry> m_xEntries;
};

WaypointEnvHookMap& GetWaypointEnvHookMap();

// Waypoint score terms: a missing entity or waypoint scores 0.
u32 ScoreProximity(Kelto_Entity_Server* pxEntity, u16 usWaypointID, f32 fRange, f32 fWeight);
u32 ScoreInLineOfFireOf(Kelto_Entity_Server* pxEntity, u16 usWaypointID, u32 uScore);
u32 ScoreBehind(Kelto_Entity_Server* pxA, Kelto_Entity_Server* pxB, u16 usWaypointID, u32 uScore);
u32 ScoreInRangeOf(Kelto_Entity_Server* pxEntity, u16 usWaypointID, f32 fMin, f32 fMax, u32 uScore);
u32 ScorePositionInLineOfFire(const Kelto_Vector_3& xPosition, u16 usWaypointID, u32 uScore);
u32 ScoreOpenness(u16 usWaypointID, f32 fMinimumPercent, u32 uBaseScore);
u32 ScoreInHorizontalRange(const Kelto_Vector_3& xPosition, u16 usWaypointID, f32 fMin, f32 fMax, u32 uScore);
u32 ScoreLineOfFireBlocked(u16 usWaypointA, u16 usWaypointB, u32 uScore);
} // namespace Talmor_Navigation

#endif
