#ifndef TALMOR_LEVELDATA_GAMESCENE_H
#define TALMOR_LEVELDATA_GAMESCENE_H

// The game-scene level: two game-scene nodes joined by a straight 7 m link, and a german soldier
// on the animated soldiers' skin whose brain starts it at the first node.
// - The first node's own tree waits there for a fixed time, so that the clients see the soldier
//   standing at the node before it sets off.
// - The link's own tree carries the soldier along the curve on the link's timing (4 s at the
//   default speed of 1.75 m a second), and the link's one event, 3.5 m along, sends a level
//   block every client machine gets.
// - The end node has no links and no tree: the soldier's game scene ends there and it stays.
// A second part spawns and attracts soldiers into game scenes:
// - A spawn point whose start node is a game-scene node of its own, with teleport set: the soldier
//   it spawns (the spawn block, named by an action) appears at that node, not at the spawn point.
// - An attractor naming a placed soldier that has no game scene: the soldier goes to it (without
//   navigation its walk fails and it is teleported there), and the attractor's own tree holds it
//   at the node until the exit block (another action) ends its game scene.

#include "kelto/independent/core/kelto_memorymanager.h"
#include "project/vesk/behaviour/behaviourparamstypes/vesk_behaviourparams_gs2.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2node.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2spline.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_GAMESCENE_SOLDIER_GUID = 9050;
static const u32 TALMOR_LEVELDATA_GAMESCENE_START_NODE_GUID = 9051;
static const u32 TALMOR_LEVELDATA_GAMESCENE_END_NODE_GUID = 9052;
static const u32 TALMOR_LEVELDATA_GAMESCENE_LINK_GUID = 9053;
static const u32 TALMOR_LEVELDATA_GAMESCENE_SOLDIER_BLUEPRINT = 0x51A79901u;
// The level carries no level logic: its block after the first.
static const u16 TALMOR_LEVELDATA_GAMESCENE_EVENT_BLOCK = 1;
static const f32 TALMOR_LEVELDATA_GAMESCENE_EVENT_DISTANCE = 3.5f;
static const f32 TALMOR_LEVELDATA_GAMESCENE_LINK_SECONDS = 4.0f;
static const f32 TALMOR_LEVELDATA_GAMESCENE_START_WAIT = 2.0f;
// The spawned and the attracted soldiers.
static const u32 TALMOR_LEVELDATA_GAMESCENE_SPAWN_NODE_GUID = 9701;
static const u32 TALMOR_LEVELDATA_GAMESCENE_SPAWN_POINT_GUID = 9702;
static const u32 TALMOR_LEVELDATA_GAMESCENE_SPAWN_TRIGGER_GUID = 9703;
static const u32 TALMOR_LEVELDATA_GAMESCENE_ATTRACTED_GUID = 9704;
static const u32 TALMOR_LEVELDATA_GAMESCENE_ATTRACTOR_GUID = 9705;
static const u32 TALMOR_LEVELDATA_GAMESCENE_EXIT_TRIGGER_GUID = 9706;
static const u32 TALMOR_LEVELDATA_GAMESCENE_SPAWNED_BLUEPRINT = 0x51A79E01u;
static const u32 TALMOR_LEVELDATA_GAMESCENE_SPAWN_ACTION = 0x51A79E02u;
static const u32 TALMOR_LEVELDATA_GAMESCENE_EXIT_ACTION = 0x51A79E03u;
static const u16 TALMOR_LEVELDATA_GAMESCENE_EXIT_BLOCK = 2;
static const u16 TALMOR_LEVELDATA_GAMESCENE_SPAWN_BLOCK = 3;
// Long enough that only the exit block ends the attracted soldier's stay.
static const f32 TALMOR_LEVELDATA_GAMESCENE_ATTRACTOR_WAIT = 600.0f;
static const Kelto_Vector_3 TALMOR_LEVELDATA_GAMESCENE_SPAWN_NODE(-26.0f, 0.0f, 34.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_GAMESCENE_SPAWN_POINT(-32.0f, 0.0f, 34.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_GAMESCENE_ATTRACTED(-14.0f, 0.0f, 34.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_GAMESCENE_ATTRACTOR(-14.0f, 0.0f, 40.0f);
// Along +z, far from the players' starts.
static const Kelto_Vector_3 TALMOR_LEVELDATA_GAMESCENE_START(-20.0f, 0.0f, 20.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_GAMESCENE_END(-20.0f, 0.0f, 27.0f);

std::vector<std::pair<u16, u32>> Talmor_LevelData_GameSceneMessageBlocks();

// The spawn block, after the blocks above: the spawnable soldier's blueprint and type (engine
// record version 0), then the game's version 1000 and alert state 0.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_GameSceneSpawnBlocks();

// A tree of one parameter node (taken over), added to the tree system under a new key.
u32 Talmor_LevelData_GameSceneTree(const char* szName, Vesk_BehaviourParams* pxRoot);

// A game-scene node at the position, leaving by the links given, with the tree given (or none).
class Talmor_LevelData_GameSceneNode : public Talmor_LevelData_PlacedGS2<Talmor_ServerNode_GS2Node>
{
public:
    Talmor_LevelData_GameSceneNode(u32 uGuid, const Kelto_Vector_3& xPosition, const std::vector<u32>& auLinks,
                                   Vesk_BehaviourParams* pxTreeRoot)
        : Kelto_ServerNode_GS2Node(uGuid, KeltoEntityClass_GS2Node),
          Talmor_LevelData_PlacedGS2<Talmor_ServerNode_GS2Node>(uGuid, KeltoEntityClass_GS2Node)
    {
        SetPosition(xPosition);
        m_uNodeFlags = (m_uNodeFlags & ~(u32)NODE_SPLINE_COUNT_MASK) | ((u32)auLinks.size() << NODE_SPLINE_COUNT_SHIFT);
        if (!auLinks.empty())
        {
            m_puSplineGuids = KELTO_NEW u32[auLinks.size()];
            for (size_t u = 0; u < auLinks.size(); ++u)
                m_puSplineGuids[u] = auLinks[u];
        }
        if (pxTreeRoot)
        {
            m_uBehaviourTreeKey = Talmor_LevelData_GameSceneTree("game scene node tree", pxTreeRoot);
            m_uGS2NodeFlags |= GS2_FLAG_OWNS_TREE;
        }
    }
};

// A straight link from one node to another, crossed in its traverse time at the default speed,
// with its own tree and, on this level's own link, its event.
class Talmor_LevelData_GameSceneLink : public Kelto_ServerNode_GS2Spline
{
public:
    explicit Talmor_LevelData_GameSceneLink(u32 uGuid)
        : Talmor_LevelData_GameSceneLink(uGuid, TALMOR_LEVELDATA_GAMESCENE_START_NODE_GUID,
                                         TALMOR_LEVELDATA_GAMESCENE_END_NODE_GUID, TALMOR_LEVELDATA_GAMESCENE_START,
                                         TALMOR_LEVELDATA_GAMESCENE_END, TALMOR_LEVELDATA_GAMESCENE_LINK_SECONDS, true)
    {
    }
    Talmor_LevelData_GameSceneLink(u32 uGuid, u32 uStartNode, u32 uEndNode, const Kelto_Vector_3& a,
                                   const Kelto_Vector_3& b, f32 fSeconds, bool bEvent)
        : Kelto_ServerNode_GS2Spline(uGuid)
    {
        m_uStartNodeGuid = uStartNode;
        m_uEndNodeGuid = uEndNode;
        m_fTraverseTime = fSeconds;
        SetPosition(a);
        // A straight curve.
        const std::vector<u8> aucCurve = Talmor_LevelData_StraightCurve(a, b);
        Kelto_Chunk_Memory_Stream xRead((u32)aucCurve.size(), aucCurve.data());
        Kelto_OrientedSpline::ReadFromChunkStream(xRead);
        if (bEvent)
        {
            m_pxEvents = KELTO_NEW Kelto_SplineEvent[1];
            m_uNumEvents = 1;
            m_pxEvents[0].m_fDistance = TALMOR_LEVELDATA_GAMESCENE_EVENT_DISTANCE;
            m_pxEvents[0].m_xMessageBlock = Kelto_StaticMessageBlockRef(TALMOR_LEVELDATA_GAMESCENE_EVENT_BLOCK);
        }
        Vesk_BehaviourParams_GS2Spline* pxRoot = new Vesk_BehaviourParams_GS2Spline();
        pxRoot->m_eMoveMode = Vesk_Behaviour_GS2Spline::MODE_LINK_TIMING;
        m_uBehaviourTreeKey = Talmor_LevelData_GameSceneTree("game scene link tree", pxRoot);
        m_uGS2SplineFlags |= GS2_SPLINE_FLAG_OWNS_TREE;
    }
};

// An attractor that offers itself to one named actor at any distance, with an en-route tree of
// its own that walks once and then teleports, and a node tree that holds its actor there.
class Talmor_LevelData_GameSceneAttractor : public Talmor_LevelData_PlacedGS2<Talmor_ServerNode_GS2Attractor>
{
public:
    Talmor_LevelData_GameSceneAttractor(u32 uGuid, u32 uTarget)
        : Kelto_ServerNode_GS2Node(uGuid, KeltoEntityClass_GS2Attractor),
          Talmor_LevelData_PlacedGS2<Talmor_ServerNode_GS2Attractor>(uGuid, KeltoEntityClass_GS2Attractor)
    {
        SetPosition(TALMOR_LEVELDATA_GAMESCENE_ATTRACTOR);
        m_fRadius = 0.0f;
        m_iTargetMode = TARGET_SINGLE;
        m_uTargetGuid = uTarget;
        Vesk_BehaviourParams_GS2AttractorEnRoute* pxEnRoute = new Vesk_BehaviourParams_GS2AttractorEnRoute();
        pxEnRoute->m_iRetries = 0;
        m_uEnRouteTreeKey = Talmor_LevelData_GameSceneTree("game scene attractor en-route tree", pxEnRoute);
        m_bOwnsEnRouteTree = true;
        Vesk_BehaviourParams_GS2Node* pxHold = new Vesk_BehaviourParams_GS2Node();
        pxHold->m_eExitCondition = Vesk_Behaviour_GS2Node::EXIT_TIMEOUT;
        pxHold->m_fMinTimeout = TALMOR_LEVELDATA_GAMESCENE_ATTRACTOR_WAIT;
        pxHold->m_fMaxTimeout = TALMOR_LEVELDATA_GAMESCENE_ATTRACTOR_WAIT;
        m_uBehaviourTreeKey = Talmor_LevelData_GameSceneTree("game scene attractor tree", pxHold);
        m_uGS2NodeFlags |= GS2_FLAG_OWNS_TREE;
    }
};

// A "BLUE" chunk of the soldiers' kind: their body is the skin and they carry the default loadout
// (the rifle), by whose states they are animated; they have no tree of their own, the game scene
// being all they do. The spawnable one also names its entity class.
void Talmor_LevelData_WriteGameSceneBlueprints(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteGameSceneLevel(Kelto_Chunk_Stream& rxStream);

#endif
