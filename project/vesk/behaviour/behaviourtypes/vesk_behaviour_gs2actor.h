#ifndef VESK_BEHAVIOUR_GS2ACTOR_H
#define VESK_BEHAVIOUR_GS2ACTOR_H

// Puts one AI actor into a game scene: a graph of game-scene nodes joined by links,
// with attractors pulling actors in. The actor keeps its place in the graph, occupies
// the current node or link, runs the element's behaviour tree as its only child and,
// when that child is done, chooses where to go next. The behaviours inside element
// trees share Vesk_Behaviour_GS2Child, through which the actor questions its child.

#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "project/vesk/behaviour/vesk_behaviour.h"

class Kelto_ServerEntity_Node;
class Kelto_Vector_3;
class Vesk_BehaviourTree;
class Vesk_Behaviour_GS2Actor;

class Vesk_Behaviour_GS2Child : public Vesk_Behaviour
{
public:
    static const u32 uTYPE = 10;

    Vesk_Behaviour_GS2Child(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour(uType, pxBrain) {}
    ~Vesk_Behaviour_GS2Child() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override
    {
        return uType == uTYPE || Vesk_Behaviour::IsBaseOrDerivativeOf(uType);
    }
    virtual bool ShouldExitGamescene() { return false; }
    virtual bool HasNextLink() { return false; }
    virtual u32 GetNextLink() { return 999; }
    virtual f32 GetLeftoverTime() { return 0.0f; }

    // The nearest ancestor that is a game-scene actor, or null.
    Vesk_Behaviour_GS2Actor* FindGS2Actor() const;
};

class Vesk_Behaviour_GS2Actor : public Vesk_Behaviour
{
public:
    static const u32 uCHUNK_VERSION = 12;
    static const u32 uNO_GUID = 999;
    // Passes of one frame's update while each pass enters a new state; a ring of
    // elements whose children finish at once would otherwise never end the frame.
    static const u32 uMAX_STATE_PASSES = 32;

    enum STATE : s32
    {
        UNSET = 0,
        MOVING_TO_ATTRACTOR = 1,
        AT_NODE = 2,
        ON_LINK = 3,
        FINISHED = 4,
    };
    enum CHOOSE_LINK_RESULT : s32
    {
        CHOOSE_NO_LINKS = 0,
        CHOOSE_WAIT = 1,
        CHOOSE_CHOSEN = 2,
        CHOOSE_ERROR = 3,
    };

    Vesk_Behaviour_GS2Actor(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_GS2Actor() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    const char* GetName() const override { return "GS2 Actor"; }
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    void PerFrameUpdate(f32 fSeconds) override;
    void DebugRender(Kelto_Vector_2& rxPosition) override;

    virtual s32 ChooseLink(u32 uNodeGuid, u32& ruLinkGuid);
    virtual const char* GetStateName() const;
    virtual void EnterState(STATE eState, u32 uGuid);
    virtual void ExitState(STATE eState);

    void SetStartNodeGuid(u32 uGuid) { m_uStartNodeGuid = uGuid; }
    void SetTeleportToStartNode(bool bTeleport) { m_bTeleportToStartNode = bTeleport; }
    void SetState(STATE eState, u32 uGuid = uNO_GUID);
    STATE GetState() const { return m_eState; }
    u32 GetCurrentGuid() const { return m_uCurrentGuid; }
    u32 GetStartNodeGuid() const { return m_uStartNodeGuid; }
    bool GetTeleportToStartNode() const { return m_bTeleportToStartNode; }
    u32 GetPendingTreeKey() const { return m_uPendingTreeKey; }
    bool IsLeaveNodeRequested() const { return m_bLeaveNodeRequested; }
    bool GetDontStopAtNextNode() const { return m_bDontStopAtNextNode; }
    bool GetDontStopAtAnyNode() const { return m_bDontStopAtAnyNode; }
    f32 GetLeftoverTime() const { return m_fLeftoverTime; }
    Kelto_LinkList<u32>& GetForcedLinks() { return m_xForcedLinks; }
    Kelto_LinkList<u32>& GetDontStopNodes() { return m_xDontStopNodes; }
    Kelto_LinkList<u32>& GetLinkPath() { return m_xLinkPath; }
    void PopLinkPath() { m_xLinkPath.RemoveHead(); }
    void ClearLinkPath() { m_xLinkPath.RemoveAll(); }
    void SetLinkPath(const Kelto_LinkList<u32>& xPath);

    // Follows the route (first node first) link by link onto the link list; false when a
    // pair of neighbours has no link between them. What was appended stays.
    static bool ConvertNodePathToLinks(const Kelto_Collection_Vector<Kelto_ServerEntity_Node*>& xNodePath,
                                       Kelto_LinkList<u32>& rxLinks);
    // A ray against the static world from one metre behind the point along a unit direction.
    static bool FollowSurfaceTest(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xDirection, f32& rfDistance,
                                  Kelto_Vector_3& rxNormal);

protected:
    void UpdateMovingToAttractor();
    void UpdateAtNode();
    void UpdateOnLink();
    void Fail();
    // Builds the tree as the only child and starts it; false when no child runs.
    bool BuildChild(const Vesk_BehaviourTree* pxTree);
    void ReleaseFirstChild();
    void TreeReplacementStep();
    void PathfindToNode(u32 uTargetGuid);
    u32 GetOwnerGuid() const;

    STATE m_eState;
    bool m_bLeaveNodeRequested;
    bool m_bTeleportToStartNode;
    f32 m_fLeftoverTime;
    u32 m_uStartNodeGuid;
    u32 m_uCurrentGuid;
    u32 m_uPendingTreeKey;
    Kelto_LinkList<u32> m_xForcedLinks;
    bool m_bDontStopAtNextNode;
    bool m_bDontStopAtAnyNode;
    Kelto_LinkList<u32> m_xDontStopNodes;
    Kelto_LinkList<u32> m_xLinkPath;
    bool m_bReportedPassCap;
};

#endif
