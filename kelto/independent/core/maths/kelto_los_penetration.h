#ifndef KELTO_LOS_PENETRATION_H
#define KELTO_LOS_PENETRATION_H

// Traces a ray through several surfaces: up to 12 hits of the static world and
// of entities, sorted by distance, each with the fraction of whatever travels
// along the ray that it stops, cut where the fractions add up to 1. The caller's
// interface decides the fractions and how many hits of each kind it wants. The
// hits stay until the next query. Main thread only.

#include "kelto/independent/core/maths/kelto_los_records.h"

class Kelto_LOS_PenetrationInterface
{
public:
    virtual ~Kelto_LOS_PenetrationInterface() {}
    virtual float GetEntityStopFraction(const Kelto_LOS_Result&, u16) { return 1.0f; }
    // The material is that of the polygon hit (null until materials are known here).
    virtual float GetWorldStopFraction(const void*) { return 1.0f; }
    virtual float GetReservedFraction() { return 1.0f; }
    virtual float GetReservedDistance() { return 1e9f; }
    virtual int GetMaxWorldHits() { return 12; }
    // Negative: no limit.
    virtual int GetMaxEntityHits() { return 12; }
};

class Kelto_LOS_Penetration
{
public:
    static const int KELTO_LOS_PENETRATION_MAX_HITS = 12;
    // At most this many world hits are searched; the next one stops the ray.
    static const int MAX_WORLD_HITS_BEFORE_STOP = 10;
    static constexpr float COINCIDENT_HIT_DISTANCE = 0.01f;

    static void Query(const Kelto_LOS_InputData* pxInput, Kelto_LOS_PenetrationInterface& rxInterface);
    static int GetNumHits();
    // The i-th nearest hit; null (reported) outside 0 .. hits - 1.
    static const Kelto_LOS_Result* GetHit(int i);
    static float GetMaxDistance();
    static float GetStopFraction(int i);
    static float GetCumulativeStop(int i);
    static bool HasHitEntity(u32 uGuid);
    static void DebugPrint();
    // The prepared slot is full: sorts it in and re-cuts. False once nothing more fits.
    static bool AddHit(Kelto_LOS_PenetrationInterface& rxInterface, u16 usClassification);
    static Kelto_LOS_Result& GetPreparedSlot();
    static const void* GetPolygonMaterial(u32 uSubIndex);
    static void GetPolygonNormal(u32 uSubIndex, Kelto_Vector_3& rxNormal);

private:
    static void CollectWorldHits(const Kelto_LOS_InputData* pxInput, Kelto_LOS_PenetrationInterface& rxInterface,
                                 float& rfTotal);
    static void WalkClientEntities(const Kelto_LOS_InputData& xInput, Kelto_LOS_PenetrationInterface& rxInterface,
                                   int iAllowed);
    static void WalkServerPhysicalObjects(const Kelto_LOS_InputData& xInput, Kelto_LOS_PenetrationInterface& rxInterface,
                                          int iAllowed);
    static void Trim();
};

#endif
