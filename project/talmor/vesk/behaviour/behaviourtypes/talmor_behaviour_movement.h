#ifndef TALMOR_BEHAVIOUR_MOVEMENT_H
#define TALMOR_BEHAVIOUR_MOVEMENT_H

// The soldier's movement: the framework's traversal movement with the game's steering (an
// animated turn on the spot, walking speeds, the final orientation at the end of a route),
// its arrival rule, destinations settled onto the ground before a search, and the bending of
// the route around bodies in the way (see talmor_behaviour_movement_avoidance.cpp).

#include <vector>

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"

class Kelto_Bounding_Box;
class Vesk_Project_Brain;

// What the game movement asks of the world beyond its brain: the server's own answers unless
// a test installs others.
class Talmor_MovementWorld
{
public:
    // One body near the soldier, as the brain's collision scheduler records it.
    struct CollisionEntry
    {
        enum : u32
        {
            FLAG_ACTIVE = 1u << 0,
            FLAG_BODY_FLAG_8 = 1u << 1,
            FLAG_KIND_2 = 1u << 2,
        };
        u32 m_uGuid;
        u32 m_uFlags;
        Kelto_Vector_3 m_xVelocity;
        Kelto_OBB m_xBox;
        Kelto_Bounding_Box m_xBounds;
    };
    // A moving obstacle's state, from its server actor.
    struct ActorState
    {
        Kelto_Vector_3 m_xPosition;
        Kelto_Matrix_3x3 m_xOrientation;
        Kelto_OBB m_xCollisionBox;
    };

    virtual ~Talmor_MovementWorld() {}
    // Whether the owner's client actor plays a move, and its hash.
    virtual bool GetPlayingMove(u32 uOwnerGuid, u32& ruMoveHash);
    // Sends the AI turn move of the angle (radians, signed) to the client entities.
    virtual void SendTurnMove(u32 uOwnerGuid, f32 fAngle);
    // The distance along +y from the point to the static world within the length; false on none.
    virtual bool CastUpToStaticWorld(const Kelto_Vector_3& xFrom, f32 fLength, f32& rfDistance);
    // The live server actor of the GUID: false when there is none.
    virtual bool FindActor(u32 uGuid, ActorState* pxState);
    // The brain's collision list: the bodies its obstacle set found at its last refresh.
    virtual void GetCollisionList(Vesk_Project_Brain& rxBrain, std::vector<CollisionEntry>& rxEntries);
    // Whether a waypoint the brain's test accepts contains the point.
    virtual bool IsOnNavigation(Vesk_Project_Brain& rxBrain, const Kelto_Vector_3& xPoint);
    // The GUID of the turret the brain has claimed (999 for none).
    virtual u32 GetClaimedTurretGUID(Vesk_Project_Brain& rxBrain);

    // For the nodes that step a soldier aside. The brain's avoidance list (the obstacles pushed into its
    // obstacle set): its first record (false when empty) and the removal of a GUID's record.
    virtual bool GetFirstAvoidanceRecord(Vesk_Project_Brain& rxBrain, u32& ruGuid, Kelto_OBB& rxBox);
    virtual void RemoveAvoidanceRecord(Vesk_Project_Brain& rxBrain, u32 uGuid);
    // The position of the physical object of the GUID; false when there is none.
    virtual bool FindPhysicalObject(u32 uGuid, Kelto_Vector_3& rxPosition);
    // Whether the nearest waypoint the brain's test accepts exists and contains the point.
    virtual bool IsInNearestWaypoint(Vesk_Project_Brain& rxBrain, const Kelto_Vector_3& xPoint);
    // Pulls the point into its nearest waypoint; false when there is none.
    virtual bool ClampToNavigation(Vesk_Project_Brain& rxBrain, Kelto_Vector_3& rxPoint);
    // How far a box of half extent 0.5 gets from the point by the displacement, ignoring the
    // owner's body: the displacement achieved.
    virtual Kelto_Vector_3 SweepOwnerBox(Vesk_Project_Brain& rxBrain, const Kelto_Vector_3& xFrom,
                                         const Kelto_Vector_3& xDisplacement);
    // Whether the line-of-fire table holds the line between the nearest waypoints of two points blocked.
    virtual bool IsLineOfFireBlocked(Vesk_Project_Brain& rxBrain, const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo);
    // A line of sight from one point towards another over their distance, under the AI's line-of-sight
    // flag: whether it hit the world, else the distance to an entity hit (false: nothing hit).
    virtual bool CastSight(Vesk_Project_Brain& rxBrain, const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo,
                           bool& rbHitWorld, f32& rfEntityDistance);

    static Talmor_MovementWorld& Get();
    // Null restores the server's world.
    static void Set(Talmor_MovementWorld* pxWorld);

    // The KELTO_MSG_MOVE_START payload of the AI turn move: its hash, no flags, the angle at byte 60.
    static const u32 uTURN_MOVE_BYTES = 64;
    static const u32 uTURN_ANGLE_OFFSET = 60;
    static void WriteTurnMovePayload(f32 fAngle, u8* pucPayload);
    static u32 GetTurnMoveHash();
};

// The standard traverser with the game's steering and its stuck rule for a soldier in a move.
class Talmor_StandardLinkTraverser : public Vesk_LinkTraverser_Standard
{
public:
    Talmor_StandardLinkTraverser() {}
    ~Talmor_StandardLinkTraverser() override {}

    void UpdateStuckDetection(f32 fSeconds) override;
    void ApplyMovement() override;

    // The stuck timer restarts from 0 (for a move played while walking).
    void ClearStuckTime();
};

// A traverser for environment hooks: it takes no path point and no connection, so the movement
// never chooses it.
class Talmor_EnvHookLinkTraverser : public Vesk_LinkTraverser
{
public:
    static const s32 KIND_ENV_HOOK = 3;

    Talmor_EnvHookLinkTraverser() : Vesk_LinkTraverser(KIND_ENV_HOOK) {}
    ~Talmor_EnvHookLinkTraverser() override {}

    // From the current path point up to one look-ahead further, a point and its following
    // connection it would take.
    bool CanTraverse() override;
    void Start() override { Vesk_LinkTraverser::Start(); }
    void Update(f32) override {}
    void Stop() override {}
    void DebugText(Kelto_Vector_2& rxPosition) override;
    bool IsLinkUsable(const Kelto_AI_NavConnection*) override { return false; }
    bool IsPointUsable(const Kelto_Navigation::PathPointNode*) override { return false; }
};

class Talmor_Behaviour_Movement
    : public Vesk_Behaviour_Movement_Traversal<Vesk_LinkTraverser_GS2, Talmor_StandardLinkTraverser>
{
public:
    typedef Vesk_Behaviour_Movement_Traversal<Vesk_LinkTraverser_GS2, Talmor_StandardLinkTraverser> Base;
    // Counted from 1000 so that an older block of the framework movement alone can be told apart.
    static const u32 uCHUNK_VERSION = 1000;
    // After the framework's block: the mode, three flags of a byte each and nine floats.
    static const u32 uGAME_FIELD_BYTES = 4 + 3 + 9 * 4;
    enum TraversalMode : s32
    {
        TRAVERSAL_NONE = 0,
        TRAVERSAL_FOLLOWING = 1,
        TRAVERSAL_HOOK = 2,
    };
    static constexpr f32 fFOLLOW_TURN_RATE = 62.831856f;
    // Destination settling: from this far below the point, this far up.
    static constexpr f32 fSETTLE_DROP = 0.1f;
    static constexpr f32 fSETTLE_LENGTH = 2.5f;
    static constexpr f32 fTURN_COSINE = 0.4f;
    static constexpr f32 fSLOW_FRACTION = 0.05f;
    static constexpr f32 fFAST_FRACTION = 0.95f;
    static constexpr f32 fSLOW_DISTANCE = 2.0f;
    static constexpr f32 fMEDIUM_DISTANCE = 4.5f;
    static const u32 uDEBUG_BOX_COLOUR_SWEEP = 0xFF00FF00u;
    static const u32 uDEBUG_BOX_COLOUR_OBSTACLE = 0xFFFF0000u;

    struct DebugBox
    {
        Kelto_OBB m_xBox;
        u32 m_uColour;
    };

    explicit Talmor_Behaviour_Movement(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_Movement() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void PerFrameUpdate(f32 fSeconds) override;
    void Update(f32 fSeconds) override;
    void DebugRender(Kelto_Vector_2& rxPosition) override;
    bool FindPathToFacing(const Kelto_Vector_3& xTarget, const Kelto_Matrix_3x3& xOrientation) override;
    u32 AsynchFindPathTo(const Kelto_Vector_3& xTarget) override;
    bool StartTraversingRoute() override;
    bool StopTraversingRoute() override;
    void OnRouteReady() override;
    void CheckArrival() override;

    // The point a search should go to: the ground within reach above a point just below the
    // requested one, else the requested point.
    static Kelto_Vector_3 SettleDestination(const Kelto_Vector_3& xPoint);

    // The avoidance pass over the route (scheduled and when a route is ready).
    void AvoidCollisions();

    Vesk_Project_Brain* GetProjectBrain() const { return m_pxProjectBrain; }
    Talmor_EnvHookLinkTraverser& GetEnvHookLinkTraverser() { return m_xEnvHookLinkTraverser; }
    s32 GetTraversalMode() const { return m_iTraversalMode; }
    void SetTraversalMode(s32 iMode) { m_iTraversalMode = iMode; }
    bool ShouldForceNextDirection() const { return m_bForceNextDirection; }
    // Answers the flag and clears it.
    bool TakeForceNextDirection();
    bool IsTurnRequested() const { return m_bTurnRequested; }
    void SetTurnRequested(bool bRequested) { m_bTurnRequested = bRequested; }
    bool HasFinalOrientation() const { return m_bHasFinalOrientation; }
    const Kelto_Matrix_3x3& GetFinalOrientation() const { return m_xFinalOrientation; }
    void SetFinalOrientation(const Kelto_Matrix_3x3& xOrientation)
    {
        m_bHasFinalOrientation = true;
        m_xFinalOrientation = xOrientation;
    }
    bool IsAvoiding() const { return m_bAvoiding; }
    u32 GetObstacleGUID() const { return m_uObstacleGuid; }
    const Kelto_Vector_3& GetObstacleCentre() const { return m_xObstacleCentre; }
    Kelto_Navigation::PathPointNode* GetAvoidancePoint() const { return m_pxAvoidancePoint; }
    const std::vector<DebugBox>& GetDebugBoxes() const { return m_axDebugBoxes; }

private:
    void ResetAvoidance();
    // The current point steps back off the avoidance point when it stands on it.
    void MoveCurrentPointOffAvoidancePoint();
    // Takes the side-step point out of the route and forgets it.
    void RemoveAvoidancePoint();
    void EndAvoidance();
    void RecheckAvoidance(std::vector<Talmor_MovementWorld::CollisionEntry>& rxEntries);
    void RemoveCurrentPointSafely(Kelto_Navigation::PathPointNode* pxBefore);

    Vesk_Project_Brain* m_pxProjectBrain;
    s32 m_iTraversalMode;
    Talmor_EnvHookLinkTraverser m_xEnvHookLinkTraverser;
    bool m_bForceNextDirection;
    bool m_bTurnRequested;
    bool m_bHasFinalOrientation;
    Kelto_Matrix_3x3 m_xFinalOrientation;
    bool m_bAvoiding;
    u32 m_uObstacleGuid;
    Kelto_Vector_3 m_xObstacleCentre;
    Kelto_Navigation::PathPointNode* m_pxAvoidancePoint;
    std::vector<DebugBox> m_axDebugBoxes;
};

#endif
