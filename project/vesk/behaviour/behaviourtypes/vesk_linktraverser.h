#ifndef VESK_LINKTRAVERSER_H
#define VESK_LINKTRAVERSER_H

// Link traversers move the owner of a movement behaviour along one stretch of its refined
// route. The movement keeps them in an ordered registry, asks each in turn whether it can
// take the current path point and runs the first that can until it reports its link done,
// itself stuck or failed. The standard traverser steers towards a point ahead on the route;
// the game-scene traverser hands a stretch that starts at a game-scene node to a game-scene
// actor behaviour made as the movement's child.

#include "kelto/independent/ai/kelto_navigation_path.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_ServerNode_GS2Node;
class Vesk_Behaviour_Movement;
class Vesk_Brain;
struct Kelto_AI_NavConnection;

class Vesk_LinkTraverser
{
public:
    enum : s32
    {
        KIND_STANDARD = 1,
        KIND_GS2 = 2,
    };
    enum : u32
    {
        STATE_LINK_DONE = 1u << 0,
        STATE_STUCK = 1u << 1,
        STATE_FAILED = 1u << 2,
    };

    explicit Vesk_LinkTraverser(s32 iKind) : m_pxMovement(nullptr), m_iKind(iKind), m_uState(0) {}
    virtual ~Vesk_LinkTraverser() {}
    Vesk_LinkTraverser(const Vesk_LinkTraverser&) = delete;
    Vesk_LinkTraverser& operator=(const Vesk_LinkTraverser&) = delete;

    virtual bool CanTraverse() { return false; }
    virtual bool IsInterruptible() { return true; }
    virtual void Start() { m_uState &= ~(STATE_LINK_DONE | STATE_STUCK | STATE_FAILED); }
    // The reserved entries keep their places in the table for derived traversers; the
    // movement never calls them.
    virtual bool ReservedQuery(u32) { return false; }
    virtual void Update(f32) {}
    virtual void ReservedNotify(u32) {}
    virtual void Stop() {}
    virtual void ReservedHook1() {}
    virtual void ReservedHook2() {}
    // The position moves down by what was written.
    virtual void DebugText(Kelto_Vector_2&) {}
    virtual bool IsLinkUsable(const Kelto_AI_NavConnection*) { return true; }
    virtual bool IsPointUsable(const Kelto_Navigation::PathPointNode*) { return true; }

    // Reported when null: a traverser works only once a movement registered it.
    Vesk_Behaviour_Movement* GetMovement() const;
    Vesk_Brain* GetBrain() const;
    // Set by the movement's registration operations.
    void SetMovement(Vesk_Behaviour_Movement* pxMovement) { m_pxMovement = pxMovement; }
    s32 GetKind() const { return m_iKind; }
    u32 GetState() const { return m_uState; }

    void SetLinkDone(bool bSet) { SetBit(STATE_LINK_DONE, bSet); }
    void SetStuck(bool bSet) { SetBit(STATE_STUCK, bSet); }
    void SetFailed(bool bSet) { SetBit(STATE_FAILED, bSet); }
    bool IsLinkDone() const { return (m_uState & STATE_LINK_DONE) != 0; }
    bool IsStuck() const { return (m_uState & STATE_STUCK) != 0; }
    bool HasFailed() const { return (m_uState & STATE_FAILED) != 0; }

private:
    void SetBit(u32 uBit, bool bSet) { m_uState = bSet ? (m_uState | uBit) : (m_uState & ~uBit); }

    Vesk_Behaviour_Movement* m_pxMovement;
    s32 m_iKind;
    u32 m_uState;
};

// Walks any ordinary stretch: takes whatever no traverser before it takes.
class Vesk_LinkTraverser_Standard : public Vesk_LinkTraverser
{
public:
    // Faster than this along the root motion counts as trying to move.
    static constexpr f32 fMOVING_SPEED = 1.0f;
    // The speed assumed when the owner reports no motion.
    static constexpr f32 fUNKNOWN_SPEED = 5.0f;
    static constexpr f32 fSTUCK_SECONDS = 2.0f;
    static constexpr f32 fNO_DISTANCE = 1.0e30f;

    Vesk_LinkTraverser_Standard() : Vesk_LinkTraverser(KIND_STANDARD) { Reset(); }

    bool CanTraverse() override { return true; }
    bool IsInterruptible() override { return true; }
    void Start() override;
    void Update(f32 fSeconds) override;
    void DebugText(Kelto_Vector_2& rxPosition) override;
    // Neither blocked nor a game-scene link.
    bool IsLinkUsable(const Kelto_AI_NavConnection* pxConnection) override;
    // A free position, or a waypoint that exists and carries no flag.
    bool IsPointUsable(const Kelto_Navigation::PathPointNode* pxPoint) override;

    virtual void UpdateStuckDetection(f32 fSeconds);
    virtual void ChooseFollowPoint();
    virtual void ComputeDirection();
    virtual void ApplyMovement();

    // Moves the movement's current point to the segment nearest the owner.
    void UpdatePathPosition();
    // Whether every point and link from pxFrom up to pxEnd (not past it) may be walked.
    bool IsStretchUsable(Kelto_Navigation::PathPointNode* pxFrom, const Kelto_Navigation::PathPointNode* pxEnd);

    f32 GetStuckTime() const { return m_fStuckTime; }
    f32 GetBestDistanceToEnd() const { return m_fBestDistanceToEnd; }
    const Kelto_Vector_3& GetPathPosition() const { return m_xPathPosition; }
    const Kelto_Vector_3& GetFollowPoint() const { return m_xFollowPoint; }
    const Kelto_Vector_3& GetDirection() const { return m_xDirection; }

protected:
    // For owners whose progress cannot be judged for a while (a move playing, say).
    void RestartStuckTime() { m_fStuckTime = 0.0f; }

private:
    void Reset();

    f32 m_fStuckTime;
    f32 m_fBestDistanceToEnd;
    Kelto_Vector_3 m_xPathPosition;
    Kelto_Vector_3 m_xFollowPoint;
    Kelto_Vector_3 m_xDirection;
};

// Takes a stretch that leaves a game-scene waypoint over a game-scene link from a waypoint
// a game-scene node stands on, and lets a game-scene actor child play it out.
class Vesk_LinkTraverser_GS2 : public Vesk_LinkTraverser
{
public:
    // The USE_NODE payload: the node's GUID, then two flags (both false here), padded to 8.
    static const u32 uUSE_NODE_BYTES = 8;

    Vesk_LinkTraverser_GS2() : Vesk_LinkTraverser(KIND_GS2), m_pxStartGS2Node(nullptr) {}

    bool CanTraverse() override;
    // A game-scene link is never cut short.
    bool IsInterruptible() override { return false; }
    void Start() override;
    void Update(f32 fSeconds) override;
    void Stop() override;
    void DebugText(Kelto_Vector_2& rxPosition) override;
    bool IsLinkUsable(const Kelto_AI_NavConnection* pxConnection) override;
    bool IsPointUsable(const Kelto_Navigation::PathPointNode* pxPoint) override;

    Kelto_ServerNode_GS2Node* GetStartGS2Node() const { return m_pxStartGS2Node; }
    // The first game-scene node the navigation's lookup puts on the waypoint; null for none.
    static Kelto_ServerNode_GS2Node* FindNodeOnWaypoint(u16 usWaypointID);

private:
    Kelto_ServerNode_GS2Node* m_pxStartGS2Node;
};

#endif
