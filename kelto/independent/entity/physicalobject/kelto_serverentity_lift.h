#ifndef KELTO_SERVERENTITY_LIFT_H
#define KELTO_SERVERENTITY_LIFT_H

// A platform that rides a route of lift splines joined at lift nodes. Level logic starts,
// stops, reverses and sends it to nodes by message; each frame it advances by the game
// frame time, stops at stop nodes, its target node or the end of the route (or turns
// back with bounce), refuses a step that bodies block, fires node, trigger and route
// events, and announces its start and stop sounds to the client lifts. While it stands at
// a node that asks for it, it blocks the AI waypoint links it covers.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"

class Kelto_LiftRoute;
class Kelto_Physics_RigidBodyInstance;

class Kelto_ServerEntity_Lift : public virtual Kelto_Entity_Server, public virtual Kelto_ServerEntity_PhysicalObject
{
public:
    static const u32 uLIFT_CHUNK_VERSION = 4;
    static const u32 uOLDEST_LIFT_CHUNK_VERSION = 2;
    static const u32 uREGISTRY_LOG2_BINS = 5;

    enum : u32
    {
        LIFT_FLAG_ACTIVE_V3 = 0x001,
        LIFT_FLAG_REVERSED = 0x002,
        LIFT_FLAG_BOUNCE = 0x004,
        LIFT_FLAG_IGNORE_BLOCKING = 0x008,
        LIFT_FLAG_BLOCK_BY_PLACEMENT = 0x010,
        LIFT_FLAG_BLOCK_STATIC = 0x020,
        LIFT_FLAG_BLOCK_DYNAMIC = 0x040,
        LIFT_FLAG_MOVING = 0x080,
        LIFT_FLAG_JUST_STARTED = 0x100,
        LIFT_FLAG_ANNOUNCE_START = 0x200,
        LIFT_FLAG_ANNOUNCE_STOP = 0x400,
        LIFT_FLAG_BLOCK_LINKS_AFTER_LOAD = 0x800,
    };
    enum : u16
    {
        EVENT_LIFT_REACHED_NODE = 11,
        EVENT_LIFT_LEFT_NODE = 115,
        EVENT_LIFT_STARTED = 116,
        EVENT_LIFT_STOPPED = 117,
        EVENT_LIFT_DIRECTION_CHANGED = 118,
    };

    Kelto_ServerEntity_Lift(u16 usClassification, u32 uGuid, bool bMostDerived = true);
    ~Kelto_ServerEntity_Lift() override;

    static Kelto_ServerEntity_Lift* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_Lift>& GetList();
    // Reports that a peer or damaged data can repeat (short payloads, runaway frames).
    static Kelto_ReportLimiter& GetReportLimiter();

    // Kelto_Entity_Server
    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool IsClassification(u16 usClassification) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void SendClientUpdate() override;

    // Whether the body stops the lift's step to the new placement.
    virtual bool IsBlockedByBody(const Kelto_Physics_RigidBodyInstance* pxBody, const Kelto_Vector_3& xNewPosition,
                                 const Kelto_Matrix_3x3& xNewOrientation);

    void SetMoving(bool bMoving);
    void SetReversed(bool bReversed);
    void GoToNode(u32 uNode);
    void TeleportToNode(u32 uNode);
    // Recomputes and blocks (true) or unblocks (false) the waypoint links the lift covers.
    void SetBlocksWaypointLinks(bool bBlock);

    u32 GetLiftFlags() const { return m_uLiftFlags; }
    void SetLiftFlags(u32 uFlags) { m_uLiftFlags = uFlags; }
    bool IsMoving() const { return (m_uLiftFlags & LIFT_FLAG_MOVING) != 0; }
    bool IsReversed() const { return (m_uLiftFlags & LIFT_FLAG_REVERSED) != 0; }
    f32 GetRoutePosition() const { return m_fRoutePosition; }
    u32 GetCurrentSpline() const { return m_uCurrentSpline; }
    u32 GetTargetNode() const { return m_uTargetNode; }
    u32 GetStartSound() const { return m_uStartSound; }
    u32 GetStopSound() const { return m_uStopSound; }
    void SetRoute(u32 uSpline, f32 fPosition)
    {
        m_uCurrentSpline = uSpline;
        m_fRoutePosition = fPosition;
    }
    void SetSounds(u32 uStart, u32 uStop)
    {
        m_uStartSound = uStart;
        m_uStopSound = uStop;
    }
    // The route the lift rides; the level's unless replaced.
    void SetLiftRoute(Kelto_LiftRoute* pxRoute);
    Kelto_LiftRoute& GetLiftRoute() const { return *m_pxRoute; }

    // One frame's travel from the current state, without changing the lift.
    struct Travel
    {
        u32 uSpline;
        f32 fPosition;
        bool bReversed;
        u32 uLastNode;
        bool bStop;
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
    };
    void Advance(f32 fFrameTime, Travel& rxOut);
    // Fires the node, trigger and lift events of the way from the old route state to the new one.
    void FireRouteEvents(u32 uOldSpline, f32 fOldPosition, bool bOldReversed, u32 uNewSpline, f32 fNewPosition,
                         bool bNewReversed, bool bStopping);

protected:
    // Every lift event goes through here.
    virtual void FireLiftEvent(u16 usEventID) { FireEvent(usEventID); }

private:
    void SetFlagsFromMessage(u32 uRequest);
    bool IsStepBlocked(const Kelto_Vector_3& xNewPosition, const Kelto_Matrix_3x3& xNewOrientation);
    void SendSoundEvent(u32 uHash);

    u32 m_uLiftFlags;
    f32 m_fRoutePosition;
    u32 m_uCurrentSpline;
    u32 m_uTargetNode;
    u32 m_uStartSound;
    u32 m_uStopSound;
    Kelto_LiftRoute* m_pxRoute;
};

#endif
