#ifndef TALMOR_OBSTACLESET_H
#define TALMOR_OBSTACLESET_H

// The bodies around a brain's owner that its movement has to steer round. The
// Collision Scheduler refreshes each set through its brain (actors twice a second,
// vehicles once). An actor's set also holds obstacles pushed into it from outside:
// a driving vehicle pushes a record of itself into the set of every actor standing
// in the box it is about to sweep, so that the actor can step aside. Main thread only.

#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_Brain_Vehicle;
class Vesk_Project_Brain;

struct alignas(16) Talmor_ObstacleRecord
{
    enum : u32
    {
        // The body's actor bit.
        FLAG_ACTOR_BODY = 1u << 0,
        // The body's vehicle-movement bit; set alone on a record a vehicle pushed.
        FLAG_VEHICLE_MOVEMENT = 1u << 1,
        // The body's proxy is a chain of spheres.
        FLAG_SPHERES_PROXY = 1u << 2,
    };

    u32 m_uGuid = KELTO_GUID_UNREGISTERED;
    u32 m_uFlags = 0;
    // Per physics step, as the body holds it; a pushed vehicle record carries its brain's.
    Kelto_Vector_3 m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_OBB m_xBox;
    Kelto_Bounding_Box m_xBounds;
};

class Talmor_ObstacleSet
{
public:
    typedef std::vector<Talmor_ObstacleRecord> Records;

    Talmor_ObstacleSet() = default;
    virtual ~Talmor_ObstacleSet() = default;
    Talmor_ObstacleSet(const Talmor_ObstacleSet&) = delete;
    Talmor_ObstacleSet& operator=(const Talmor_ObstacleSet&) = delete;

    // The scheduler's time is not used.
    virtual void Refresh();
    // One record a GUID: a second push replaces the box, bounds and velocity, not the flags.
    void PushObstacle(const Talmor_ObstacleRecord& xRecord);
    // The first pushed record of the GUID, if any.
    void RemovePushedObstacle(u32 uGuid);

    // In the order the last refresh found them.
    const Records& GetNearbyObstacles() const { return m_axNearby; }
    const Records& GetPushedObstacles() const { return m_axPushed; }
    const Kelto_Bounding_Box& GetQueryBox() const { return m_xQueryBox; }

protected:
    virtual void UpdateQueryBox() {}
    virtual u32 GetCollisionMask() { return 0xFFFFFFFFu; }
    // Asked once a refresh: the handle of the owner's own body, -1 when it has none.
    virtual s32 GetOwnBodyHandle() { return -1; }
    bool IsOwnBody(s32 iHandle) const { return iHandle != -1 && iHandle == m_iOwnHandle; }
    // The bodies meeting the query box, then the pushed vehicles' boxes brought up to date.
    void RefreshNearby();

    Kelto_Bounding_Box m_xQueryBox;
    Records m_axNearby;
    Records m_axPushed;

private:
    s32 m_iOwnHandle = -1;
};

class Talmor_ObstacleSet_Actor : public Talmor_ObstacleSet
{
public:
    static constexpr f32 fQUERY_REACH = 8.0f;

    void SetBrain(Vesk_Project_Brain* pxBrain) { m_pxBrain = pxBrain; }
    Vesk_Project_Brain* GetBrain() const { return m_pxBrain; }
    void Refresh() override;

protected:
    void UpdateQueryBox() override;
    u32 GetCollisionMask() override;
    s32 GetOwnBodyHandle() override;

private:
    Vesk_Project_Brain* m_pxBrain = nullptr;
};

class Talmor_ObstacleSet_Vehicle : public Talmor_ObstacleSet
{
public:
    static constexpr f32 fQUERY_REACH = 20.0f;

    void SetBrain(Talmor_Brain_Vehicle* pxBrain) { m_pxBrain = pxBrain; }
    Talmor_Brain_Vehicle* GetBrain() const { return m_pxBrain; }
    // Only while the vehicle drives with its box reaching ahead; then the actors in that box are told.
    void Refresh() override;

protected:
    void UpdateQueryBox() override;
    u32 GetCollisionMask() override;
    s32 GetOwnBodyHandle() override;

private:
    void PushIntoActorsAhead();

    Talmor_Brain_Vehicle* m_pxBrain = nullptr;
};

#endif
