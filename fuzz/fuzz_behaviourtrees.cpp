// Behaviour trees read from arbitrary bytes; the first byte chooses the reader:
// 0: a parameter tree (node records with their blocks; the seed holds every class of
//    the node library), through the parameter factory with the node library's table
//    of framework classes; a tree that reads whole is written back and must read back
//    the same, and the game's actor brain builds it, starts it, updates it once and
//    stops it, leaving no behaviour behind;
// 1: a saved behaviour subtree, built by a brain whose factory knows three
//    classes of the three pool size classes besides the node library's; whatever
//    was read is released and no pool element may be left behind, whether the
//    read failed or not (a parameter object left behind is a leak the sanitizer
//    reports). A subtree that reads whole is updated once, on both walks, before it
//    is stopped: the managers run on the children and records they restored;
// 2: the same for a saved subtree built by the game's actor brain, whose factory is
//    the game node catalogue (the soldier's weapon actions, perception conditions, fidget
//    and knowledge-state nodes, position nodes, the cover manager and the sniping, tactical-route
//    and rescue nodes among its classes);
//    the brain owns no actor, so every node runs without one;
// 3: the saved part of a move's start request, read by the descriptor of one of the
//    game's moves (the next byte picks it) into a block of the move's size;
// 4: the parameters of a move with a target position and orientation; a block that
//    reads whole is written back and must read back the same;
// 5: the game movement's avoidance pass: the bytes give the soldier's place and heading, a
//    route of up to 12 points with its current point, the bodies of its collision list (some
//    of them the soldier itself, its claimed turret or its rescue target, some with a live
//    actor) and the answers of a world double (ground above a point, waypoints under the
//    candidate points); after every pass, while the bodies move on between passes, the route
//    holds together and neither its current point nor its side-step point is off the route,
//    and no behaviour or path point outlives the input;
// 6: the same as 2 for a saved subtree built by the game's vehicle brain (the car's and the tank's
//    turret and the tank's machine gun among its classes), which has no vehicle, so every node
//    runs without one;
// 7: a vehicle's movement (the next byte picks the tank's or the wheeled vehicles') reads a
//    saved block from the bytes after it; whatever it read, every level message the movements
//    take, at every payload length from 0 to 12 (bytes of the input), reaches it and it drives
//    for a few frames, over no network and without its vehicle, leaving no message behind.
// The game's seeds also hold its dialogue, move, look-at and stop actions (a Play Move of every
// move of the registry), as parameters and as the actor brain's saved subtree.
// The game's seeds hold the soldier's movement decorators and actions (Attach, Modify
// Traversal over a movement, Active Avoidance, Strafe) with the walking actions, as
// parameters and as the actor brain's saved subtree, and a walking game movement.
// The game's move registry is installed, so play-move blocks carry start requests; the game's
// node-choice items are installed, so choice blocks carry them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_path.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_sidestep.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_attach.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_modifytraversal.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_movement.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_tank_movement.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_truck_movement.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/core/kelto_any_expression_elements.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "project/talmor/vesk/core/vesk_project_move_registry.h"
#include "project/vesk/behaviour/vesk_behaviour.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playmove.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_debug.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_condition.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_loscheck.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_physicscheck.h"
#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_blackboard.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_debug.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_movement.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_sendmessages.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_setvariable.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_choosenode.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_canchoosenode.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_stopwatch.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_continuous.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_probability.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_reference.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_sentinel.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/core/vesk_brain.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_playdialogue.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_playmove.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_setfidgetoverride.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_lookat.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_setknowledgestate.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_weapon.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/conditions/talmor_behaviourparams_btc_canhear.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/conditions/talmor_behaviourparams_btc_loscheck.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_setfidgetoverride.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_positions.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/conditions/talmor_behaviourparams_btc_positions.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/managers/talmor_behaviourparams_btm_cover.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_sniping.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_tacticalroute.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_choosenode_scoreitems.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/core/vesk_brainowner.h"
#include "project/vesk/core/vesk_system.h"
#include "tests/support/kelto_test_bytes.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
template <u32 SIZE> class SizedBehaviour : public Vesk_Behaviour
{
public:
    SizedBehaviour(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour(uType, pxBrain) {}
    ~SizedBehaviour() override {}
    u8 m_aucPad[SIZE - sizeof(Vesk_Behaviour)];
};

class FuzzBrain : public Vesk_Brain
{
public:
    using Vesk_Brain::Vesk_Brain;
    u32 GetBehaviourSize(u32 uType) override
    {
        switch (uType)
        {
        case 1: return sizeof(SizedBehaviour<96>);
        case 2: return sizeof(SizedBehaviour<200>);
        case 3: return sizeof(SizedBehaviour<1000>);
        default: return Vesk_Brain::GetBehaviourSize(uType);
        }
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        switch (uType)
        {
        case 1: return ::new (pMemory) SizedBehaviour<96>(uType, this);
        case 2: return ::new (pMemory) SizedBehaviour<200>(uType, this);
        case 3: return ::new (pMemory) SizedBehaviour<1000>(uType, this);
        default: return Vesk_Brain::CreateBehaviourHere(uType, pMemory);
        }
    }
};

// The framework's system with the game's move registry in place of its empty one.
class FuzzMoveSystem : public Vesk_System
{
protected:
    Vesk_Move_Registry* CreateMoveRegistry() override { return KELTO_NEW Vesk_Project_Move_Registry(); }
};

Vesk_System* CreateFuzzMoveSystem() { return KELTO_NEW FuzzMoveSystem(); }

// The walking soldier of the avoidance pass: its place and heading come from the input.
class AvoidanceOwner : public Vesk_TestNullBrainOwner
{
public:
    static const u32 uGUID = 6101;
    void GetGUID(u32& ruGuid) override { ruGuid = uGUID; }
    void GetPosition(Kelto_Vector_3& rxPosition, u32) override { rxPosition = m_xAt; }
    void GetVelocity(Kelto_Vector_3& rxVelocity) override { rxVelocity = m_xVelocity; }
    bool GetLocalBounds(Kelto_Bounding_Box& rxBox) override
    {
        rxBox = Kelto_Bounding_Box(-0.3f, 0.3f, 0.0f, 1.8f, -0.3f, 0.3f);
        return true;
    }
    Kelto_Vector_3 m_xAt{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xVelocity{0.0f, 0.0f, 0.0f};
};

// What the avoidance pass asks of the world, answered from the input.
class AvoidanceWorld : public Talmor_MovementWorld
{
public:
    static const u32 uTURRET = 7001;
    bool GetPlayingMove(u32, u32&) override { return false; }
    void SendTurnMove(u32, f32) override {}
    bool CastUpToStaticWorld(const Kelto_Vector_3&, f32 fLength, f32& rfDistance) override
    {
        if (!m_bGround)
            return false;
        rfDistance = m_fGround < fLength ? m_fGround : fLength;
        return true;
    }
    bool FindActor(u32 uGuid, ActorState* pxState) override
    {
        for (const auto& rxActor : m_axActors)
            if (rxActor.first == uGuid)
            {
                if (pxState)
                    *pxState = rxActor.second;
                return true;
            }
        return false;
    }
    void GetCollisionList(Vesk_Project_Brain&, std::vector<CollisionEntry>& rxEntries) override { rxEntries = m_axEntries; }
    bool IsOnNavigation(Vesk_Project_Brain&, const Kelto_Vector_3&) override
    {
        return ((m_uNavigationBits >> (m_uAsked++ % 32u)) & 1u) != 0;
    }
    u32 GetClaimedTurretGUID(Vesk_Project_Brain&) override { return uTURRET; }

    bool m_bGround = false;
    f32 m_fGround = 0.0f;
    u32 m_uNavigationBits = 0;
    u32 m_uAsked = 0;
    std::vector<CollisionEntry> m_axEntries;
    std::vector<std::pair<u32, ActorState>> m_axActors;
};

// Input bytes taken in order; zero once they run out.
class AvoidanceBytes
{
public:
    AvoidanceBytes(const uint8_t* pucData, size_t uSize) : m_pucData(pucData), m_uLeft(uSize) {}
    u8 U8()
    {
        if (m_uLeft == 0)
            return 0;
        --m_uLeft;
        return *m_pucData++;
    }
    u32 U32()
    {
        u32 u = 0;
        for (u32 i = 0; i < 4; ++i)
            u |= static_cast<u32>(U8()) << (8 * i);
        return u;
    }
    // Metres in steps of 1/64, within 512 m either way.
    f32 Metres()
    {
        const u32 uLow = U8();
        const u32 uHigh = U8();
        return static_cast<f32>(static_cast<s16>(static_cast<u16>(uLow | (uHigh << 8)))) / 64.0f;
    }
    // A point, its height within 64 m of the ground.
    Kelto_Vector_3 Point()
    {
        const f32 fX = Metres();
        const f32 fY = Metres() / 8.0f;
        const f32 fZ = Metres();
        return Kelto_Vector_3(fX, fY, fZ);
    }

private:
    const uint8_t* m_pucData;
    size_t m_uLeft;
};

Vesk_TestNullBrainOwner* g_pxOwner = nullptr;
FuzzBrain* g_pxBrain = nullptr;
Vesk_Project_Brain* g_pxActorBrain = nullptr;
Talmor_Brain_Vehicle* g_pxVehicleBrain = nullptr;
AvoidanceOwner* g_pxAvoidanceOwner = nullptr;
Vesk_Project_Brain* g_pxAvoidanceBrain = nullptr;

u32 LiveBehaviours()
{
    return Vesk_Brain::GetNumSmallBehaviours() + Vesk_Brain::GetNumMediumBehaviours() +
           Vesk_Brain::GetNumLargeBehaviours();
}

void ReadParams(const uint8_t* pucData, size_t uSize)
{
    Vesk_BehaviourParams* pxTree = nullptr;
    bool bOk = true;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) {
        pxTree = Vesk_BehaviourParams::ReadTreeFromChunkStream(s, bOk);
    });
    if (bOk && pxTree)
    {
        const std::vector<u8> aucWritten =
            kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { Vesk_BehaviourParams::WriteTreeToChunkStream(pxTree, s); });
        Vesk_BehaviourParams* pxAgain = nullptr;
        kelto_fuzz::RequireEqualRewrite(
            aucWritten,
            [&](Kelto_Chunk_Stream& s) {
                bool bAgain = true;
                pxAgain = Vesk_BehaviourParams::ReadTreeFromChunkStream(s, bAgain);
                return bAgain && pxAgain;
            },
            [&](Kelto_Chunk_Stream& s) { Vesk_BehaviourParams::WriteTreeToChunkStream(pxAgain, s); });
        delete pxAgain;
        // The actor brain builds the tree and starts it, so that every node's start reads the
        // parameters: the game catalogue's nodes among the framework's.
        bool bBuilt = true;
        Vesk_Behaviour* pxBuilt = g_pxActorBrain->BuildBehaviourTree(pxTree, 0, bBuilt);
        if (pxBuilt)
        {
            if (bBuilt && pxBuilt->Start())
            {
                pxBuilt->DoUpdate(0.1f);
                pxBuilt->DoPerFrameUpdate(0.033f);
            }
            pxBuilt->Stop();
            g_pxActorBrain->DestroyBehaviour(pxBuilt);
        }
        if (LiveBehaviours() != 0)
            __builtin_trap();
    }
    delete pxTree;
}

void ReadBehaviours(Vesk_Brain* pxBrain, const uint8_t* pucData, size_t uSize)
{
    Vesk_Behaviour* pxTree = nullptr;
    bool bOk = true;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) {
        pxTree = Vesk_Behaviour::ReadTreeFromChunkStream(pxBrain, s, bOk);
    });
    if (pxTree)
    {
        if (bOk)
        {
            // Whatever state was read, the walks must hold.
            pxTree->CountActive();
            pxTree->IsInterruptible();
            pxTree->DoUpdate(0.1f);
            pxTree->DoPerFrameUpdate(0.033f);
            pxTree->RequestInterrupt();
            pxTree->DoUpdate(0.3f);
            pxTree->Stop();
        }
        pxBrain->DestroyBehaviour(pxTree);
    }
    if (LiveBehaviours() != 0 || !Vesk_Brain::GetSmallPool()->IsEmpty() || !Vesk_Brain::GetMediumPool()->IsEmpty() ||
        !Vesk_Brain::GetLargePool()->IsEmpty())
        __builtin_trap();
}

void ReadMoveRequest(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1)
        return;
    const Vesk_Project_Move_Registry::MoveRow& xRow =
        Vesk_Project_Move_Registry::GetMoveRow(pucData[0] % Vesk_Project_Move_Registry::uNUM_MOVES);
    const Vesk_MoveDescNode* pxMove =
        Vesk_System::GetMoveRegistry()->GetMoveDescNodeByHash(Vesk_Project_Move_Registry::GetMoveID(xRow));
    if (!pxMove)
        __builtin_trap();
    u8* pucBlock = pxMove->CreateData();
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxMove->ReadData(pucBlock, s); });
    kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxMove->WriteData(pucBlock, s); });
    pxMove->ClearData(pucBlock);
    Vesk_MoveDescNode::DeleteData(pucBlock);
}

void ReadMoveParams(const uint8_t* pucData, size_t uSize)
{
    Vesk_Project_MoveParams_PosAndOri xParams;
    bool bOk = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bOk = xParams.ReadFromChunkStream(s); });
    if (!bOk)
        return;
    // Resolved for no behaviour, the values that need one fail and leave the block alone.
    u8 aucBlock[108] = {};
    xParams.FillMoveData(nullptr, aucBlock);
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xParams.WriteToChunkStream(s); });
    Vesk_Project_MoveParams_PosAndOri xAgain;
    kelto_fuzz::RequireEqualRewrite(
        aucWritten, [&](Kelto_Chunk_Stream& s) { return xAgain.ReadFromChunkStream(s); },
        [&](Kelto_Chunk_Stream& s) { xAgain.WriteToChunkStream(s); });
}

template <class TMovement> void DriveVehicle(const uint8_t* pucData, size_t uSize)
{
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    {
        TMovement xMovement(g_pxVehicleBrain);
        kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xMovement.ReadFromChunkStream(s); });
        xMovement.PerFrameUpdate(0.033f);
        u8 aucPayload[12] = {};
        for (size_t u = 0; u < sizeof(aucPayload) && u < uSize; ++u)
            aucPayload[u] = pucData[uSize - 1 - u];
        for (u16 usID : {TALMOR_MSGID_START_VEHICLE, TALMOR_MSGID_STOP_VEHICLE, TALMOR_MSGID_STOP_AT_NODE,
                         TALMOR_MSGID_SET_VEHICLE_MAX_SPEED, TALMOR_MSGID_VEHICLE_FORCE_LINK_TO_TAKE,
                         TALMOR_MSGID_VEHICLE_CAN_STOP, TALMOR_MSGID_VEHICLE_CANT_STOP})
            for (u32 uLength = 0; uLength <= sizeof(aucPayload); ++uLength)
            {
                Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uLength, 0, uLength ? aucPayload : nullptr);
                if (!pxMessage)
                    continue;
                xMovement.HandleMessage(pxMessage);
                Kelto_Network::FreeMessage(pxMessage);
                xMovement.PerFrameUpdate(0.033f);
            }
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xMovement.WriteToChunkStream(s); });
    }
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
}

void ReadVehicleMovement(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1)
        return;
    if (pucData[0] & 1)
        DriveVehicle<Talmor_Behaviour_Truck_Movement>(pucData + 1, uSize - 1);
    else
        DriveVehicle<Talmor_Behaviour_Tank_Movement>(pucData + 1, uSize - 1);
}

// A body of the collision list: a box turned about the vertical, its bounds enclosing it.
Talmor_MovementWorld::CollisionEntry AvoidanceBody(u32 uGuid, u32 uFlags, const Kelto_Vector_3& xVelocity,
                                                   const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xHalfExtents,
                                                   f32 fYaw)
{
    Talmor_MovementWorld::CollisionEntry x;
    x.m_uGuid = uGuid;
    x.m_uFlags = uFlags;
    x.m_xVelocity = xVelocity;
    Kelto_Quat xTurn;
    xTurn.FromAxisAngle(fYaw, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Kelto_AMatrix3x3 xOrientation;
    xTurn.ToMatrix(xOrientation);
    x.m_xBox = Kelto_OBB(Kelto_AVector3(xHalfExtents.x, xHalfExtents.y, xHalfExtents.z),
                         Kelto_AVector3(xCentre.x, xCentre.y, xCentre.z), xOrientation);
    x.m_xBox.GetBounds(x.m_xBounds);
    return x;
}

void RequireSoundRoute(Talmor_Behaviour_Movement& rxMovement)
{
    Kelto_Navigation::Path& rxRoute = rxMovement.GetRefinedRoute();
    if (!Kelto_Navigation::ValidatePath(rxRoute))
        __builtin_trap();
    if (rxMovement.GetCurrentPathPoint() && !Kelto_Navigation::IsPointInPath(rxRoute, rxMovement.GetCurrentPathPoint()))
        __builtin_trap();
    if (rxMovement.GetAvoidancePoint() && !Kelto_Navigation::IsPointInPath(rxRoute, rxMovement.GetAvoidancePoint()))
        __builtin_trap();
}

void ReadAvoidance(const uint8_t* pucData, size_t uSize)
{
    AvoidanceBytes xIn(pucData, uSize);
    AvoidanceWorld xWorld;
    g_pxAvoidanceOwner->m_xAt = xIn.Point();
    g_pxAvoidanceOwner->m_xVelocity = xIn.Point() * (1.0f / 16.0f);
    xWorld.m_bGround = (xIn.U8() & 1) != 0;
    xWorld.m_fGround = xIn.U8() / 64.0f;
    xWorld.m_uNavigationBits = xIn.U32();
    const u32 uPoints = 1 + xIn.U8() % 12;
    const u32 uCurrent = xIn.U8() % uPoints;
    std::vector<Kelto_Vector_3> axRoute;
    for (u32 u = 0; u < uPoints; ++u)
        axRoute.push_back(xIn.Point());
    const u32 uEntries = xIn.U8() % 7;
    for (u32 u = 0; u < uEntries; ++u)
    {
        const u8 ucWho = xIn.U8();
        const u32 auGuids[3] = {AvoidanceOwner::uGUID, AvoidanceWorld::uTURRET, g_pxAvoidanceBrain->GetRescueActorGUID()};
        const u32 uGuid = ucWho % 8 < 3 ? auGuids[ucWho % 8] : 7100 + ucWho % 8;
        const u8 ucFlags = xIn.U8();
        const Kelto_Vector_3 xVelocity = xIn.Point() * (1.0f / 16.0f);
        const Kelto_Vector_3 xCentre = xIn.Point();
        const f32 fX = 0.05f + xIn.U8() / 32.0f;
        const f32 fY = 0.05f + xIn.U8() / 32.0f;
        const f32 fZ = 0.05f + xIn.U8() / 32.0f;
        const f32 fYaw = xIn.U8() * (6.2831853f / 256.0f);
        xWorld.m_axEntries.push_back(AvoidanceBody(uGuid, ucFlags & 7u, xVelocity, xCentre, Kelto_Vector_3(fX, fY, fZ), fYaw));
        if (ucFlags & 8u)
        {
            Talmor_MovementWorld::ActorState xActor;
            xActor.m_xPosition = xCentre;
            Kelto_Quat xTurn;
            xTurn.FromAxisAngle(fYaw, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
            xTurn.ToMatrix(xActor.m_xOrientation);
            xActor.m_xCollisionBox = xWorld.m_axEntries.back().m_xBox;
            xWorld.m_axActors.push_back({uGuid, xActor});
        }
    }

    Talmor_MovementWorld::Set(&xWorld);
    Vesk_Behaviour* pxBehaviour = g_pxAvoidanceBrain->CreateBehaviour(VESK_BEHAVIOUR_TYPE_MOVEMENT);
    Talmor_Behaviour_Movement* pxMovement = dynamic_cast<Talmor_Behaviour_Movement*>(pxBehaviour);
    if (pxMovement)
    {
        pxMovement->Start();
        Kelto_Navigation::Path& rxRoute = pxMovement->GetRefinedRoute();
        for (const Kelto_Vector_3& rxPoint : axRoute)
            rxRoute.AddTail(Kelto_Navigation::PathPoint(KELTO_INVALID_WAYPOINT_ID, Kelto_Navigation::PATHPOINT_NO_LINK, 0, rxPoint));
        pxMovement->GetRawRoute() = rxRoute;
        pxMovement->SetCurrentPathPoint(nullptr);
        pxMovement->SetCurrentPathPoint(rxRoute.GetHead());
        pxMovement->StartTraversingRoute();
        Kelto_Navigation::PathPointNode* pxCurrent = rxRoute.GetHead();
        for (u32 u = 0; u < uCurrent && pxCurrent && pxCurrent->GetNext(); ++u)
            pxCurrent = pxCurrent->GetNext();
        pxMovement->SetCurrentPathPoint(nullptr);
        pxMovement->SetCurrentPathPoint(pxCurrent);
        RequireSoundRoute(*pxMovement);
        for (int iPass = 0; iPass < 4; ++iPass)
        {
            pxMovement->AvoidCollisions();
            RequireSoundRoute(*pxMovement);
            // A tenth of a second on: the bodies and their actors move, and the soldier may pass a point.
            for (Talmor_MovementWorld::CollisionEntry& rxEntry : xWorld.m_axEntries)
            {
                const Kelto_AVector3& xCentre = rxEntry.m_xBox.GetCentre();
                const Kelto_Vector_3 xStep = rxEntry.m_xVelocity * 0.1f;
                rxEntry.m_xBox.SetCentre(Kelto_AVector3(xCentre.x + xStep.x, xCentre.y + xStep.y, xCentre.z + xStep.z));
                rxEntry.m_xBox.GetBounds(rxEntry.m_xBounds);
                for (auto& rxActor : xWorld.m_axActors)
                    if (rxActor.first == rxEntry.m_uGuid)
                    {
                        rxActor.second.m_xPosition += xStep;
                        rxActor.second.m_xCollisionBox = rxEntry.m_xBox;
                    }
            }
            g_pxAvoidanceOwner->m_xAt += g_pxAvoidanceOwner->m_xVelocity * 0.1f;
            if (xIn.U8() & 1)
            {
                pxMovement->AdvanceCurrentPathPoint();
                RequireSoundRoute(*pxMovement);
            }
        }
        pxMovement->Stop();
    }
    g_pxAvoidanceBrain->DestroyBehaviour(pxBehaviour);
    Talmor_MovementWorld::Set(nullptr);
    const Kelto_MemPool* pxPoints = Kelto_Navigation::GetPathPointPool();
    if (LiveBehaviours() != 0 || (pxPoints && !pxPoints->IsEmpty()))
        __builtin_trap();
}

std::vector<u8> WithKind(u8 ucKind, const std::vector<u8>& aucBytes)
{
    std::vector<u8> auc(1, ucKind);
    auc.insert(auc.end(), aucBytes.begin(), aucBytes.end());
    return auc;
}

// Every score item kind, the game's among them, and the pick item of the kind.
void SeedChoice(Vesk_ChooseNode_Choice& rxChoice, u32 uPickType)
{
    for (u32 uType : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 100000u, 100001u, 100002u, 100003u, 100004u, 100005u,
                      100006u, 100007u})
        rxChoice.m_xScoreItems.push_back(Vesk_ChooseNode_ScoreItem::Create(uType));
    delete rxChoice.m_pxPickItem;
    rxChoice.m_pxPickItem = Vesk_ChooseNode_PickItem::Create(uPickType);
}

Vesk_BehaviourParams* SeedNode(u32 uType, std::vector<Vesk_BehaviourParams*> apxChildren = {})
{
    Vesk_BehaviourParams* pxNode = Vesk_BehaviourParams::Create(uType, uType);
    for (Vesk_BehaviourParams* pxChild : apxChildren)
        pxNode->AddChild(pxChild);
    return pxNode;
}

Vesk_MetaValue SeedConstant(const Kelto_Any_Type& xValue)
{
    return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue);
}

// A board of a float and an Int, for the Blackboard decorator to copy.
Kelto_Blackboard* SeedBoard()
{
    Kelto_TestBytes x;
    x.U32(Kelto_Blackboard::uCHUNK_VERSION).U32(0x0C0C0001u).String("").String("Board").String("");
    x.S32(2);
    x.U32(0x0C0C0002u).U32(1).U32(Kelto_Any_Types::TYPE_FLOAT).F32(5.0f).String("Watched");
    x.U32(0x0C0C0003u).U32(1).U32(Kelto_Any_Types::TYPE_INT).S32(2).String("Count");
    Kelto_Chunk_Memory_Stream xIn(x.Size(), static_cast<const void*>(x.Get().data()));
    Kelto_Blackboard* pxBoard = new Kelto_Blackboard();
    pxBoard->ReadFromChunkStream(xIn);
    return pxBoard;
}

// The conditions, the decorators over a True each and the debug actions, with values that put
// their fields in play: a Condition comparing two constants, a sight line between two points
// with markers, a physics check sweeping a cube, a board, assignments and expression slots,
// message slots, texts and a path-find block of a kind that makes test parameters.
Vesk_BehaviourParams* SeedLibraryNodes()
{
    std::vector<Vesk_BehaviourParams*> apxChildren;
    for (u32 uType : {901u, 903u, 904u, 907u, 911u, 912u, 920u, 921u, 923u})
        apxChildren.push_back(SeedNode(uType));
    auto* pxCondition = static_cast<Vesk_BehaviourParams_BTC_Condition*>(apxChildren[3]);
    pxCondition->m_iOperator = VESK_CONDITION_OP_GREATER;
    pxCondition->m_xLeftValue = SeedConstant(Kelto_Any_Type(s32(3)));
    pxCondition->m_xRightValue = SeedConstant(Kelto_Any_Type(2.5f));
    auto* pxLOS = static_cast<Vesk_BehaviourParams_BTC_LOSCheck*>(SeedNode(905));
    pxLOS->m_xFrom = SeedConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 1.0f, 0.0f)));
    pxLOS->m_xTo = SeedConstant(Kelto_Any_Type(Kelto_Vector_3(5.0f, 1.0f, 0.0f)));
    pxLOS->m_uFromMarker = 0x55u;
    pxLOS->m_xIgnoreObject = SeedConstant(Kelto_Any_Type(Kelto_Any_Object(999)));
    pxLOS->m_iTestAgainst = VESK_LOS_TEST_AGAINST_EVERYTHING;
    apxChildren.push_back(pxLOS);
    auto* pxPhysics = static_cast<Vesk_BehaviourParams_BTC_PhysicsCheck*>(SeedNode(922));
    pxPhysics->m_iShapeSource = VESK_PHYSICSCHECK_SHAPE_CUBE;
    pxPhysics->m_xHalfExtent.SetConstant(0.5f);
    pxPhysics->m_bTestObjectGrid1 = true;
    apxChildren.push_back(pxPhysics);
    for (u32 uType : {805u, 806u, 807u, 809u, 810u, 811u, 812u, 814u, 815u, 816u})
        apxChildren.push_back(SeedNode(uType, {SeedNode(916)}));
    static_cast<Vesk_BehaviourParams_BTD_Blackboard*>(apxChildren[11])->m_pxBlackboard = SeedBoard();
    auto* pxAssign = static_cast<Vesk_BehaviourParams_BTD_SetVariable*>(apxChildren[15]);
    for (u32 u : {0u, 2u})
    {
        pxAssign->m_axAssignments[u].m_xTarget.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0x0C0C0001u, 0x0C0C0002u)));
        pxAssign->m_axAssignments[u].m_xValue.SetConstant(1.5f);
    }
    auto* pxExprSet = static_cast<Vesk_BehaviourParams_BTD_ExprSetVariable*>(apxChildren[20]);
    auto* pxExprValue = static_cast<Kelto_Any_ExpressionElement_Constant*>(CreateTreeNode(KELTO_EXPRESSION_CONSTANT));
    pxExprValue->SetValue(Kelto_Any_Type(2.0f));
    pxExprSet->m_axExpressions[0].m_bEnabled = true;
    pxExprSet->m_axExpressions[0].m_xExpression.SetRoot(pxExprValue);
    auto* pxLog = static_cast<Vesk_BehaviourParams_BTD_Dbg_OutputToLog*>(apxChildren[13]);
    pxLog->m_axText[0] = "entered";
    pxLog->m_axText[3] = "failed";
    auto* pxSend = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(apxChildren[14]);
    pxSend->m_axEvents[0].m_uEventID = 0x1001u;
    pxSend->m_axEvents[2].m_uEventID = 0x1002u;
    auto* pxPathFind = static_cast<Vesk_BehaviourParams_BTD_ModifyPathFind*>(apxChildren[16]);
    pxPathFind->m_iTestParamsType = 10;
    auto* pxActor = static_cast<Vesk_BehaviourParams_BTD_Dbg_OutputToActor*>(apxChildren[18]);
    pxActor->m_axText[1] = "stopped";
    for (u32 uType : {116u, 119u, 120u})
        apxChildren.push_back(SeedNode(uType));
    static_cast<Vesk_BehaviourParams_BTA_Dbg_OutputToLog*>(apxChildren[apxChildren.size() - 3])->m_xText = "said";
    return SeedNode(701, apxChildren);
}

// A tree of every node class the table makes, and plain nodes of the brain's own types; the
// timing decorators nest under one another. The managers run side by side under a Parallel,
// with their own data: Probability weights (a constant per child, one child sharing a bucket with
// another), a Continuous period, Reference entries (a condition and an empty one) and Sentinel
// node IDs.
// The facing, game-scene, teleport, animation, move, dialogue and sound nodes under a Parallel;
// the play-move node holds the start request of the game's first move.
Vesk_BehaviourParams* SeedActions()
{
    Vesk_BehaviourParams* pxMove = SeedNode(111);
    auto* pxPlay = static_cast<Vesk_BehaviourParams_BTA_PlayMove*>(pxMove);
    pxPlay->m_uMoveHash = Vesk_Project_Move_Registry::GetMoveID(Vesk_Project_Move_Registry::GetMoveRow(0));
    if (const Vesk_MoveDescNode* pxDesc = Vesk_System::GetMoveRegistry()->GetMoveDescNodeByHash(pxPlay->m_uMoveHash))
        pxPlay->m_pxMoveData = pxDesc->CreateData();
    Vesk_BehaviourParams* pxParallel =
        SeedNode(703, {SeedNode(103), SeedNode(104), SeedNode(106), SeedNode(108), pxMove, SeedNode(112), SeedNode(113),
                       SeedNode(114), SeedNode(115), SeedNode(122), SeedNode(123), SeedNode(910), SeedNode(913),
                       SeedNode(914), SeedNode(918)});
    static_cast<Vesk_BehaviourParams_BTM_Base*>(pxParallel)->SetExecutionMode(EXECUTE_ALL);
    return pxParallel;
}

// A tree of every node class the table makes, and plain nodes of the brain's own types; the
// timing decorators nest under one another. The managers run side by side under a Parallel,
// with their own data: Probability weights (a constant per child, one child sharing a bucket with
// another), a Continuous period, Reference entries (a condition and an empty one) and Sentinel
// node IDs.
Vesk_BehaviourParams* SeedTree()
{
    Vesk_BehaviourParams* pxProbability = SeedNode(702, {SeedNode(916), SeedNode(917), SeedNode(110)});
    Vesk_BehaviourParams* pxContinuous = SeedNode(704, {SeedNode(917), SeedNode(703, {SeedNode(916), SeedNode(110)})});
    static_cast<Vesk_BehaviourParams_BTM_Continuous*>(pxContinuous)->SetPeriod(0.5f);
    Vesk_BehaviourParams* pxReference = SeedNode(705);
    Vesk_BehaviourParams* pxSentinel = SeedNode(706, {SeedNode(917), SeedNode(916), SeedNode(110)});
    // First, so that the saved seed holds the managers running: the Continuous keeps the Parallel going.
    Vesk_BehaviourParams* pxManagers = SeedNode(703, {pxProbability, pxContinuous, pxReference, pxSentinel});
    static_cast<Vesk_BehaviourParams_BTM_Base*>(pxManagers)->SetExecutionMode(EXECUTE_ALL);
    Vesk_BehaviourParams* pxRoot = SeedNode(
        701, {pxManagers, SeedNode(801, {SeedNode(808, {SeedNode(813, {SeedNode(916)})})}),
              SeedNode(802, {SeedNode(804, {SeedNode(803)})}),
              SeedNode(908, {SeedNode(916), SeedNode(915, {SeedNode(917)}), SeedNode(909, {SeedNode(917)})}),
              SeedNode(110), SeedNode(121), SeedNode(1, {}), SeedNode(701, {SeedNode(1)}), SeedLibraryNodes(), SeedActions(),
              // The walking actions, each with its movement child once started.
              SeedNode(107), SeedNode(117), SeedNode(102), SeedNode(118), SeedNode(101), SeedNode(105),
              // The choices, two of each node.
              SeedNode(109), SeedNode(109), SeedNode(919), SeedNode(919)});
    // The choices: every pick kind once.
    u32 uPickType = 0;
    for (Vesk_BehaviourParams* pxChild = pxRoot->GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
    {
        if (pxChild->IsBaseOrDerivativeOf(109))
            SeedChoice(static_cast<Vesk_BehaviourParams_BTA_ChooseNode*>(pxChild)->m_xChoice, uPickType++ % 4);
        else if (pxChild->IsBaseOrDerivativeOf(919))
            SeedChoice(static_cast<Vesk_BehaviourParams_BTC_CanChooseNode*>(pxChild)->m_xChoice, uPickType++ % 4);
    }
    u32 uNext = 1;
    pxRoot->RenumberNodes(uNext);
    Vesk_BehaviourParams_BTM_Probability* pxWeights = static_cast<Vesk_BehaviourParams_BTM_Probability*>(pxProbability);
    f32 fWeight = 1.0f;
    for (Vesk_BehaviourParams* pxChild = pxProbability->GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
        pxWeights->AddWeight(pxChild->GetNodeID(), Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(fWeight++)));
    pxWeights->AddWeight(pxProbability->GetFirstChild()->GetNodeID() + 8,
                         Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.5f)));
    Vesk_BehaviourParams_BTM_Reference* pxEntries = static_cast<Vesk_BehaviourParams_BTM_Reference*>(pxReference);
    Kelto_Any_Expression xCondition;
    auto* pxConstant = static_cast<Kelto_Any_ExpressionElement_Constant*>(CreateTreeNode(KELTO_EXPRESSION_CONSTANT));
    pxConstant->SetValue(Kelto_Any_Type(false));
    xCondition.SetRoot(pxConstant);
    pxEntries->ClearReferences();
    pxEntries->AddReference(xCondition, 0x1234u);
    pxEntries->AddReference(Kelto_Any_Expression(), 0);
    Vesk_BehaviourParams_BTM_Sentinel* pxParts = static_cast<Vesk_BehaviourParams_BTM_Sentinel*>(pxSentinel);
    pxParts->m_uMainNodeID = pxSentinel->GetFirstChild()->GetNodeID();
    pxParts->m_uSuccessNodeID = pxSentinel->GetFirstChild()->GetSibling()->GetNodeID();
    pxParts->m_uFinalNodeID = pxSentinel->GetFirstChild()->GetSibling()->GetSibling()->GetNodeID();
    // The Stopwatch counts in a variable no brain of the fuzzer has: its start is refused.
    Vesk_BehaviourParams* pxWatch = pxRoot->GetFirstChild()->GetSibling()->GetFirstChild()->GetFirstChild();
    static_cast<Vesk_BehaviourParams_BTD_Stopwatch*>(pxWatch)->m_xVariable = Kelto_Any_BlackboardVar(0x11u, 0x22u);
    return pxRoot;
}

// The weapon actions with the fields their blocks carry: under a Parallel so that they all
// start, the fire node on a constant target.
Vesk_BehaviourParams* SeedWeaponTree()
{
    Talmor_BehaviourParams_BTA_FireWeapon* pxFire =
        static_cast<Talmor_BehaviourParams_BTA_FireWeapon*>(SeedNode(Talmor_BehaviourParams_BTA_FireWeapon::uTYPE));
    pxFire->m_xTarget = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(1234u, 0x8001u)));
    pxFire->m_bFinishInsteadOfReloading = true;
    Talmor_BehaviourParams_BTA_ChangeWeapon* pxChange =
        static_cast<Talmor_BehaviourParams_BTA_ChangeWeapon*>(SeedNode(Talmor_BehaviourParams_BTA_ChangeWeapon::uTYPE));
    pxChange->m_iWeaponKind = 1;
    Vesk_BehaviourParams* pxRoot =
        SeedNode(703, {pxFire, SeedNode(1003), pxChange, SeedNode(1012), SeedNode(1031), SeedNode(1016), SeedNode(1017)});
    static_cast<Vesk_BehaviourParams_BTM_Base*>(pxRoot)->SetExecutionMode(EXECUTE_ALL);
    u32 uNext = 1;
    pxRoot->RenumberNodes(uNext);
    return pxRoot;
}

// The perception conditions, fidget and knowledge-state nodes with the fields their blocks
// carry, under a Parallel: the game's LOS Check in its own block (AI line of sight on) and in
// the framework's older block, Can Hear on constants, the decorator with a child.
Vesk_BehaviourParams* SeedPerceptionTree()
{
    auto* pxFidget = static_cast<Talmor_BehaviourParams_BTA_SetFidgetOverride*>(SeedNode(1032));
    pxFidget->m_iFidgetOverride = 3;
    auto* pxMoments = static_cast<Talmor_BehaviourParams_BTD_SetFidgetOverride*>(SeedNode(3003, {SeedNode(916)}));
    for (u32 u = 0; u < Talmor_BehaviourParams_BTD_SetFidgetOverride::NUM_MOMENTS; ++u)
    {
        pxMoments->m_abApply[u] = (u & 1) != 0;
        pxMoments->m_aiOverride[u] = (s32)u;
    }
    auto* pxKnowledge = static_cast<Talmor_BehaviourParams_BTA_SetKnowledgeState*>(SeedNode(1011));
    pxKnowledge->m_xKnowledgeID = SeedConstant(Kelto_Any_Type((s32)7));
    pxKnowledge->m_xKnowledgeState = Kelto_Any_Type(Kelto_Any_Enumeration(3, 0x022DF815u));
    auto* pxHear = static_cast<Talmor_BehaviourParams_BTC_CanHear*>(SeedNode(4003));
    pxHear->m_xListener = SeedConstant(Kelto_Any_Type(Kelto_Any_Object(1234u, 0x8001u)));
    pxHear->m_xMaxAge = SeedConstant(Kelto_Any_Type(2.5f));
    auto* pxSight = static_cast<Talmor_BehaviourParams_BTC_LOSCheck*>(SeedNode(905));
    pxSight->m_bAILineOfSight = true;
    Vesk_BehaviourParams* pxOldSight = KELTO_NEW Vesk_BehaviourParams_BTC_LOSCheck(905, 905);
    Vesk_BehaviourParams* pxRoot =
        SeedNode(703, {pxFidget, pxMoments, pxKnowledge, pxHear, pxSight, pxOldSight, SeedNode(901)});
    static_cast<Vesk_BehaviourParams_BTM_Base*>(pxRoot)->SetExecutionMode(EXECUTE_ALL);
    u32 uNext = 1;
    pxRoot->RenumberNodes(uNext);
    return pxRoot;
}

// The soldier's movement decorators and actions under a Parallel, so that they all start: Attach
// to a constant parent at a marker over a True, Modify Traversal over a movement with its three
// switches, Active Avoidance, Strafe at a constant target with its distances, and the walking
// actions of the node library, which make the game's movement as their child.
Vesk_BehaviourParams* SeedMovementTree()
{
    auto* pxAttach = static_cast<Talmor_BehaviourParams_BTD_Attach*>(SeedNode(TALMOR_BT_TYPE_BTD_ATTACH, {SeedNode(916)}));
    pxAttach->m_xParent = SeedConstant(Kelto_Any_Type(Kelto_Any_Object(1234u, 7u)));
    pxAttach->m_xMarker = SeedConstant(Kelto_Any_Type(Kelto_Any_HashID(0x55u)));
    auto* pxTraversal = static_cast<Talmor_BehaviourParams_BTD_ModifyTraversal*>(
        SeedNode(TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL, {new Vesk_BehaviourParams(VESK_BEHAVIOUR_TYPE_MOVEMENT)}));
    for (u32 u = 0; u < Talmor_BehaviourParams_BTD_ModifyTraversal::NUM_SWITCHES; ++u)
        pxTraversal->m_axSwitches[u] = SeedConstant(Kelto_Any_Type(u != 1));
    auto* pxStrafe = static_cast<Talmor_BehaviourParams_BTA_Strafe*>(SeedNode(TALMOR_BT_TYPE_BTA_STRAFE));
    pxStrafe->m_xTarget = SeedConstant(Kelto_Any_Type(Kelto_Any_Object(1234u, 0x8001u)));
    pxStrafe->m_xStrafeDistance = SeedConstant(Kelto_Any_Type(3.0f));
    pxStrafe->m_xClearanceDistance = SeedConstant(Kelto_Any_Type(1.0f));
    pxStrafe->m_xMoveAwayFirst = SeedConstant(Kelto_Any_Type(true));
    Vesk_BehaviourParams* pxRoot =
        SeedNode(703, {pxAttach, pxTraversal, SeedNode(TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE), pxStrafe, SeedNode(107),
                       SeedNode(117), SeedNode(102), SeedNode(118), SeedNode(101), SeedNode(105)});
    static_cast<Vesk_BehaviourParams_BTM_Base*>(pxRoot)->SetExecutionMode(EXECUTE_ALL);
    u32 uNext = 1;
    pxRoot->RenumberNodes(uNext);
    return pxRoot;
}

// The dialogue, move, look-at and stop actions with the fields their blocks carry, under a
// Parallel: Play Dialogue of a constant event, Player Post GS2, Stop Move of a registered move,
// a Look At a constant point straight above the eyes and one beside them, and a Play Move of each
// of the game's moves, with the start request and, for the moves that take them, their own
// parameters.
Vesk_BehaviourParams* SeedDialogueMoveTree()
{
    auto* pxDialogue = static_cast<Talmor_BehaviourParams_BTA_PlayDialogue*>(SeedNode(TALMOR_BT_TYPE_BTA_PLAY_DIALOGUE));
    pxDialogue->m_xDialogueEvent = SeedConstant(
        Kelto_Any_Type(Kelto_Any_Enumeration(19, Talmor_BehaviourParams_BTA_PlayDialogue::uDIALOGUE_EVENT_ENUMERATION)));
    auto* pxStop = static_cast<Talmor_BehaviourParams_BTA_StopMove*>(SeedNode(TALMOR_BT_TYPE_BTA_STOP_MOVE));
    pxStop->m_uMoveHash = Vesk_Project_Move_Registry::GetMoveID(Vesk_Project_Move_Registry::GetMoveRow(2));
    std::vector<Vesk_BehaviourParams*> apxChildren = {pxDialogue, SeedNode(TALMOR_BT_TYPE_BTA_PLAYER_POST_GS2), pxStop};
    for (const Kelto_Vector_3& xTarget : {Kelto_Vector_3(0.0f, 5.0f, 0.0f), Kelto_Vector_3(0.3f, 5.0f, 0.0f)})
    {
        auto* pxLook = static_cast<Vesk_BehaviourParams_BTA_LookAt*>(SeedNode(TALMOR_BT_TYPE_BTA_LOOK_AT));
        pxLook->m_xTarget = SeedConstant(Kelto_Any_Type(xTarget));
        pxLook->m_xAngleTolerance = SeedConstant(Kelto_Any_Type(5.0f));
        apxChildren.push_back(pxLook);
    }
    for (u32 u = 0; u < Vesk_Project_Move_Registry::uNUM_MOVES; ++u)
    {
        auto* pxPlay = static_cast<Talmor_BehaviourParams_BTA_PlayMove*>(SeedNode(TALMOR_BT_TYPE_BTA_PLAY_MOVE));
        pxPlay->m_uMoveHash = Vesk_Project_Move_Registry::GetMoveID(Vesk_Project_Move_Registry::GetMoveRow(u));
        if (const Vesk_Project_MoveDescNode* pxDesc = Talmor_BehaviourParams_BTA_PlayMove::FindDescriptor(pxPlay->m_uMoveHash))
        {
            pxPlay->m_pxMoveData = pxDesc->CreateData();
            Kelto_Message_MoveStart xHeader;
            xHeader.SetMoveHash(pxPlay->m_uMoveHash);
            xHeader.Write(pxPlay->m_pxMoveData);
            pxPlay->m_pxMoveParams = pxDesc->CreateMoveParams();
        }
        apxChildren.push_back(pxPlay);
    }
    Vesk_BehaviourParams* pxRoot = SeedNode(703, apxChildren);
    static_cast<Vesk_BehaviourParams_BTM_Base*>(pxRoot)->SetExecutionMode(EXECUTE_ALL);
    u32 uNext = 1;
    pxRoot->RenumberNodes(uNext);
    return pxRoot;
}

// The phase trees the cover seed names: a True and an Idle.
const u32 uFUZZ_COVER_ENTER_TREE = 0xC0E70001u;
const u32 uFUZZ_COVER_STAY_TREE = 0xC0E70002u;

void RegisterCoverTrees()
{
    const u32 auKeys[] = {uFUZZ_COVER_ENTER_TREE, uFUZZ_COVER_STAY_TREE};
    const u32 auRoots[] = {916u, 103u};
    for (u32 u = 0; u < 2; ++u)
    {
        Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree();
        pxTree->SetKey(auKeys[u]);
        pxTree->AdoptNodes(SeedNode(auRoots[u]));
        if (!Vesk_BehaviourTree_System::AddTree(pxTree))
            delete pxTree;
    }
}

// The position nodes and the cover manager with the fields their blocks carry, under a
// Parallel: a point behind a node, an emerge point with its four outputs, the squad query,
// the tactical-node condition no brain builds, the emerge-point test, a position search with
// the threat parameters, and a Cover over the two registered phase trees.
Vesk_BehaviourParams* SeedCoverTree()
{
    auto* pxBehind = static_cast<Talmor_BehaviourParams_BTA_FindPositionBehindNode*>(SeedNode(1013));
    pxBehind->m_xNode = SeedConstant(Kelto_Any_Type(Kelto_Any_Guid(77u)));
    pxBehind->m_xOutput = Kelto_Any_BlackboardVar(0x11u, 0x33u);
    auto* pxSelect = static_cast<Talmor_BehaviourParams_BTA_SelectEmergePoint*>(SeedNode(1014));
    pxSelect->m_xCoverPoint = SeedConstant(Kelto_Any_Type(Kelto_Any_Guid(78u)));
    pxSelect->m_xThreatPosition = SeedConstant(Kelto_Any_Type(Kelto_Vector_3(1.0f, 0.0f, 9.0f)));
    auto* pxAt = static_cast<Talmor_BehaviourParams_BTC_IsAtEmergePoint*>(SeedNode(4002));
    pxAt->m_xDistance = SeedConstant(Kelto_Any_Type(0.5f));
    auto* pxSearch = static_cast<Talmor_BehaviourParams_BTC_CanChoosePosition*>(SeedNode(4004));
    pxSearch->SetFunctorParams(1000, Kelto_Navigation::CreateFunctorParamsOfKind(1000));
    pxSearch->m_xSearchPosition = SeedConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
    auto* pxCover = static_cast<Talmor_BehaviourParams_BTM_Cover*>(SeedNode(2000));
    pxCover->m_uEnteringCoverTree = uFUZZ_COVER_ENTER_TREE;
    pxCover->m_uInCoverTree = uFUZZ_COVER_STAY_TREE;
    pxCover->m_xCoverPoint = SeedConstant(Kelto_Any_Type(Kelto_Any_Object(78u, 56u)));
    Vesk_BehaviourParams* pxRoot = SeedNode(
        703, {pxBehind, pxSelect, SeedNode(1015), SeedNode(4001), pxAt, pxSearch, pxCover});
    static_cast<Vesk_BehaviourParams_BTM_Base*>(pxRoot)->SetExecutionMode(EXECUTE_ALL);
    u32 uNext = 1;
    pxRoot->RenumberNodes(uNext);
    return pxRoot;
}

// The sniping, tactical-route and rescue nodes with the fields their blocks carry, under a
// Parallel: a sniper point to take up, leaving it, passive and alert sniping, a flanking route
// between two positions and a step along it, and a Lock Rescue over the grab, the drop and the
// revive.
Vesk_BehaviourParams* SeedSnipeTree()
{
    auto* pxSet = static_cast<Talmor_BehaviourParams_BTA_SetAtSniperPoint*>(SeedNode(1025));
    pxSet->m_xSniperPoint = SeedConstant(Kelto_Any_Type(Kelto_Any_Guid(79u)));
    auto* pxRoute = static_cast<Talmor_BehaviourParams_BTA_CreateTacticalRoute*>(SeedNode(1009));
    pxRoute->m_xStartPosition = SeedConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
    pxRoute->m_xDestination = SeedConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 20.0f)));
    pxRoute->m_iRouteType = 1;
    Vesk_BehaviourParams* pxRescue = SeedNode(703, {SeedNode(1019), SeedNode(1020), SeedNode(1021)});
    static_cast<Vesk_BehaviourParams_BTM_Base*>(pxRescue)->SetExecutionMode(EXECUTE_ALL);
    Vesk_BehaviourParams* pxRoot = SeedNode(703, {pxSet, SeedNode(1027), SeedNode(1028), SeedNode(1026), pxRoute,
                                                  SeedNode(1010), SeedNode(3000, {pxRescue})});
    static_cast<Vesk_BehaviourParams_BTM_Base*>(pxRoot)->SetExecutionMode(EXECUTE_ALL);
    u32 uNext = 1;
    pxRoot->RenumberNodes(uNext);
    return pxRoot;
}

// Avoidance inputs (kind 5) in the reader's order: a soldier walking along z from the origin at
// 1 m/s towards a body standing 4 m ahead, the same body moving towards it with a live actor, and
// a body that is the soldier's claimed turret.
std::vector<u8> SeedAvoidance(u8 ucWho, u8 ucFlags, f32 fSpeed)
{
    std::vector<u8> auc(1, 5);
    auto Metres = [&](f32 f) {
        const u16 us = static_cast<u16>(static_cast<s16>(f * 64.0f));
        auc.push_back(static_cast<u8>(us));
        auc.push_back(static_cast<u8>(us >> 8));
    };
    auto Point = [&](f32 fX, f32 fY, f32 fZ) {
        Metres(fX);
        Metres(fY * 8.0f);
        Metres(fZ);
    };
    Point(0.0f, 0.0f, 0.0f);
    Point(0.0f, 0.0f, 16.0f);
    auc.insert(auc.end(), {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 0});
    for (f32 fZ : {0.0f, 2.0f, 4.0f, 6.0f, 10.0f})
        Point(0.0f, 0.0f, fZ);
    auc.insert(auc.end(), {1, ucWho, ucFlags});
    Point(0.0f, 0.0f, fSpeed * 16.0f);
    Point(0.0f, 0.9f, 4.0f);
    auc.insert(auc.end(), {14, 27, 14, 0, 1, 0, 1, 0});
    return auc;
}

void WriteSeeds()
{
    Vesk_BehaviourParams* pxSnipeTree = SeedSnipeTree();
    kelto_fuzz::WriteSeed("snipe_params", WithKind(0, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                       Vesk_BehaviourParams::WriteTreeToChunkStream(pxSnipeTree, s);
                                                   })));
    bool bSnipeOk = true;
    Vesk_Behaviour* pxSnipeBuilt = g_pxActorBrain->BuildBehaviourTree(pxSnipeTree, 0, bSnipeOk);
    if (pxSnipeBuilt)
    {
        pxSnipeBuilt->Start();
        pxSnipeBuilt->DoUpdate(0.1f);
        pxSnipeBuilt->DoPerFrameUpdate(0.033f);
        kelto_fuzz::WriteSeed("snipe_behaviours", WithKind(2, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                              pxSnipeBuilt->WriteTreeToChunkStream(s);
                                                          })));
        pxSnipeBuilt->Stop();
        g_pxActorBrain->DestroyBehaviour(pxSnipeBuilt);
    }
    delete pxSnipeTree;

    Vesk_BehaviourParams* pxCoverTree = SeedCoverTree();
    kelto_fuzz::WriteSeed("cover_params", WithKind(0, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                       Vesk_BehaviourParams::WriteTreeToChunkStream(pxCoverTree, s);
                                                   })));
    // Without the tactical-node condition, which no brain builds.
    for (Vesk_BehaviourParams* pxChild = pxCoverTree->GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
        if (pxChild->GetBehaviourType() == 4001)
            pxChild->SetEnabled(false);
    bool bCoverOk = true;
    Vesk_Behaviour* pxCoverBuilt = g_pxActorBrain->BuildBehaviourTree(pxCoverTree, 0, bCoverOk);
    if (pxCoverBuilt)
    {
        pxCoverBuilt->Activate();
        pxCoverBuilt->DoUpdate(0.1f);
        kelto_fuzz::WriteSeed("cover_behaviours", WithKind(2, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                              pxCoverBuilt->WriteTreeToChunkStream(s);
                                                          })));
        pxCoverBuilt->Stop();
        g_pxActorBrain->DestroyBehaviour(pxCoverBuilt);
    }
    delete pxCoverTree;

    Vesk_BehaviourParams* pxPerception = SeedPerceptionTree();
    kelto_fuzz::WriteSeed("perception_params", WithKind(0, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                            Vesk_BehaviourParams::WriteTreeToChunkStream(pxPerception, s);
                                                        })));
    bool bPerceptionOk = true;
    Vesk_Behaviour* pxPerceptionTree = g_pxActorBrain->BuildBehaviourTree(pxPerception, 0, bPerceptionOk);
    if (pxPerceptionTree)
    {
        pxPerceptionTree->Start();
        pxPerceptionTree->DoUpdate(0.1f);
        kelto_fuzz::WriteSeed("perception_behaviours", WithKind(2, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                                   pxPerceptionTree->WriteTreeToChunkStream(s);
                                                               })));
        pxPerceptionTree->Stop();
        g_pxActorBrain->DestroyBehaviour(pxPerceptionTree);
    }
    delete pxPerception;

    Vesk_BehaviourParams* pxDialogueMoves = SeedDialogueMoveTree();
    kelto_fuzz::WriteSeed("dialoguemoves_params", WithKind(0, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                              Vesk_BehaviourParams::WriteTreeToChunkStream(pxDialogueMoves, s);
                                                          })));
    bool bDialogueMovesOk = true;
    Vesk_Behaviour* pxDialogueMovesTree = g_pxActorBrain->BuildBehaviourTree(pxDialogueMoves, 0, bDialogueMovesOk);
    if (pxDialogueMovesTree)
    {
        pxDialogueMovesTree->Start();
        pxDialogueMovesTree->DoUpdate(0.1f);
        pxDialogueMovesTree->DoPerFrameUpdate(0.033f);
        kelto_fuzz::WriteSeed("dialoguemoves_behaviours", WithKind(2, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                                     pxDialogueMovesTree->WriteTreeToChunkStream(s);
                                                                 })));
        pxDialogueMovesTree->Stop();
        g_pxActorBrain->DestroyBehaviour(pxDialogueMovesTree);
    }
    delete pxDialogueMoves;

    kelto_fuzz::WriteSeed("avoidance_standing", SeedAvoidance(3, 0, 0.0f));
    kelto_fuzz::WriteSeed("avoidance_moving", SeedAvoidance(4, 8 | 1, -1.0f));
    kelto_fuzz::WriteSeed("avoidance_turret", SeedAvoidance(1, 0, 0.0f));

    Vesk_BehaviourParams* pxMovementParams = SeedMovementTree();
    kelto_fuzz::WriteSeed("movement_params", WithKind(0, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                          Vesk_BehaviourParams::WriteTreeToChunkStream(pxMovementParams, s);
                                                      })));
    bool bMovementOk = true;
    Vesk_Behaviour* pxMovementTree = g_pxActorBrain->BuildBehaviourTree(pxMovementParams, 0, bMovementOk);
    if (pxMovementTree)
    {
        pxMovementTree->Start();
        pxMovementTree->DoUpdate(0.1f);
        pxMovementTree->DoPerFrameUpdate(0.033f);
        kelto_fuzz::WriteSeed("movement_behaviours", WithKind(2, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                                 pxMovementTree->WriteTreeToChunkStream(s);
                                                             })));
        pxMovementTree->Stop();
        g_pxActorBrain->DestroyBehaviour(pxMovementTree);
    }
    delete pxMovementParams;
    // A game movement walking a route of four points towards a final orientation.
    Vesk_Behaviour* pxWalkBehaviour = g_pxActorBrain->CreateBehaviour(VESK_BEHAVIOUR_TYPE_MOVEMENT);
    if (auto* pxWalk = dynamic_cast<Talmor_Behaviour_Movement*>(pxWalkBehaviour))
    {
        pxWalk->Start();
        for (u16 u = 0; u < 4; ++u)
            pxWalk->GetRefinedRoute().AddTail(Kelto_Navigation::PathPoint(KELTO_INVALID_WAYPOINT_ID, Kelto_Navigation::PATHPOINT_NO_LINK,
                                                                          0, Kelto_Vector_3(0.0f, 0.0f, 2.0f * u)));
        pxWalk->GetRawRoute() = pxWalk->GetRefinedRoute();
        pxWalk->SetCurrentPathPoint(pxWalk->GetRefinedRoute().GetHead());
        pxWalk->StartTraversingRoute();
        Kelto_Matrix_3x3 xFinal;
        xFinal.SetIdentity();
        pxWalk->SetFinalOrientation(xFinal);
        kelto_fuzz::WriteSeed("game_movement", WithKind(2, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                           pxWalk->WriteTreeToChunkStream(s);
                                                       })));
        pxWalk->Stop();
    }
    g_pxActorBrain->DestroyBehaviour(pxWalkBehaviour);

    Vesk_BehaviourParams* pxWeapons = SeedWeaponTree();
    kelto_fuzz::WriteSeed("weapon_params", WithKind(0, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                        Vesk_BehaviourParams::WriteTreeToChunkStream(pxWeapons, s);
                                                    })));
    bool bWeaponsOk = true;
    Vesk_Behaviour* pxWeaponTree = g_pxActorBrain->BuildBehaviourTree(pxWeapons, 0, bWeaponsOk);
    if (pxWeaponTree)
    {
        pxWeaponTree->Start();
        pxWeaponTree->DoPerFrameUpdate(0.033f);
        kelto_fuzz::WriteSeed("weapon_behaviours", WithKind(2, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                               pxWeaponTree->WriteTreeToChunkStream(s);
                                                           })));
        pxWeaponTree->Stop();
        g_pxActorBrain->DestroyBehaviour(pxWeaponTree);
    }
    delete pxWeapons;

    Vesk_BehaviourParams* pxParams = SeedTree();
    kelto_fuzz::WriteSeed("params", WithKind(0, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                 Vesk_BehaviourParams::WriteTreeToChunkStream(pxParams, s);
                                             })));
    bool bOk = true;
    Vesk_Behaviour* pxBuilt = g_pxBrain->BuildBehaviourTree(pxParams, 0, bOk);
    if (pxBuilt)
    {
        pxBuilt->Activate();
        pxBuilt->DoUpdate(0.1f);
        kelto_fuzz::WriteSeed("framework_behaviours", WithKind(1, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                               pxBuilt->WriteTreeToChunkStream(s);
                                                           })));
        pxBuilt->Stop();
        g_pxBrain->DestroyBehaviour(pxBuilt);
    }
    delete pxParams;
    for (u8 ucMove = 0; ucMove < 2; ++ucMove)
    {
        const Vesk_MoveDescNode* pxDesc = Vesk_System::GetMoveRegistry()->GetMoveDescNodeByHash(
            Vesk_Project_Move_Registry::GetMoveID(Vesk_Project_Move_Registry::GetMoveRow(ucMove)));
        u8* pucBlock = pxDesc->CreateData();
        pucBlock[0] = 0x6D;
        std::vector<u8> aucRequest(1, ucMove);
        const std::vector<u8> aucSaved = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxDesc->WriteData(pucBlock, s); });
        aucRequest.insert(aucRequest.end(), aucSaved.begin(), aucSaved.end());
        kelto_fuzz::WriteSeed(ucMove ? "move_request_plain" : "move_request", WithKind(3, aucRequest));
        Vesk_MoveDescNode::DeleteData(pucBlock);
    }
    Vesk_Project_MoveParams_PosAndOri xMoveParams;
    kelto_fuzz::WriteSeed("move_params", WithKind(4, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                      xMoveParams.WriteToChunkStream(s);
                                                  })));
    for (u32 uType : {1022u, 1024u, 1033u})
    {
        Vesk_Behaviour* pxGunner = g_pxVehicleBrain->CreateBehaviour(uType);
        if (!pxGunner)
            continue;
        pxGunner->Start();
        pxGunner->DoPerFrameUpdate(0.033f);
        const char* szName = uType == 1022 ? "tank_turret" : (uType == 1024 ? "tank_machine_gun" : "car_turret");
        kelto_fuzz::WriteSeed(szName, WithKind(6, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                   pxGunner->WriteTreeToChunkStream(s);
                                               })));
        pxGunner->Stop();
        g_pxVehicleBrain->DestroyBehaviour(pxGunner);
    }
    Vesk_Behaviour* pxRoot = g_pxBrain->CreateBehaviour(1);
    pxRoot->CreateChildWithType(2, nullptr, true)->CreateChildWithType(3, nullptr, false);
    pxRoot->CreateChildWithType(1, nullptr, false);
    pxRoot->Start();
    kelto_fuzz::WriteSeed("behaviours", WithKind(1, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                     pxRoot->WriteTreeToChunkStream(s);
                                                 })));
    pxRoot->Stop();
    g_pxBrain->DestroyBehaviour(pxRoot);

    // The vehicles' movements, started at a node and stopped at another, with events fired.
    for (u8 ucKind = 0; ucKind < 2; ++ucKind)
    {
        std::vector<u8> aucBlock;
        if (ucKind)
        {
            Talmor_Behaviour_Truck_Movement xTruck(g_pxVehicleBrain);
            Kelto_TestBytes b;
            b.S32(3).U32(0).U32(Talmor_Behaviour_Truck_Movement::TRAVERSAL_STATE_ON_LINK).U32(4242).U32(4243).F32(15.0f);
            b.F32(3.0f).F32(2.0f).F32(1.0f).U8(0).U32(4244).F32(0.1f).U8(1).F32(1.5f).U32(1).U32(0).U8(0);
            b.F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(1.5f).U8(1).U8(0).U32(2).U32(0).U32(3);
            aucBlock = b.Get();
        }
        else
        {
            Talmor_Behaviour_Tank_Movement xTank(g_pxVehicleBrain);
            xTank.SetTraversalState(Talmor_Behaviour_Tank_Movement::TRAVERSAL_STATE_ON_LINK);
            aucBlock = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xTank.WriteToChunkStream(s); });
        }
        std::vector<u8> aucSeed = {ucKind};
        aucSeed.insert(aucSeed.end(), aucBlock.begin(), aucBlock.end());
        kelto_fuzz::WriteSeed(ucKind ? "truck_movement" : "tank_movement", WithKind(7, aucSeed));
    }
}
// The brain and the pools go before the memory manager looks for leaks at exit.
void Release()
{
    delete g_pxBrain;
    g_pxBrain = nullptr;
    if (g_pxVehicleBrain)
        g_pxVehicleBrain->Shutdown();
    delete g_pxVehicleBrain;
    g_pxVehicleBrain = nullptr;
    if (g_pxActorBrain)
        g_pxActorBrain->Shutdown();
    delete g_pxActorBrain;
    g_pxActorBrain = nullptr;
    delete g_pxOwner;
    g_pxOwner = nullptr;
    delete g_pxAvoidanceBrain;
    g_pxAvoidanceBrain = nullptr;
    delete g_pxAvoidanceOwner;
    g_pxAvoidanceOwner = nullptr;
    Vesk_System::Shutdown();
    Kelto_AI_Navigation_System::Shutdown();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Routes hold points of the navigation's pool.
    Kelto_AI_Navigation_System::Initialise();
    // The system makes the brain's pools, the tree system and the game's move registry.
    Vesk_System::SetProjectCreateHook(&CreateFuzzMoveSystem);
    Vesk_System::Initialise();
    // The game's node-choice items, as the game's AI system installs them; the position search
    // parameters come from the game's navigation system, started above.
    Talmor_ChooseNode_InstallHooks(true);
    RegisterCoverTrees();
    g_pxOwner = new Vesk_TestNullBrainOwner;
    g_pxBrain = new FuzzBrain(g_pxOwner);
    g_pxActorBrain = new Vesk_Project_Brain(g_pxOwner);
    g_pxVehicleBrain = new Talmor_Brain_Vehicle(g_pxOwner);
    g_pxAvoidanceOwner = new AvoidanceOwner;
    g_pxAvoidanceBrain = new Vesk_Project_Brain(g_pxAvoidanceOwner);
    // After the brain list exists, so that it is still there when this runs.
    std::atexit(&Release);
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    switch (pucData[0] % 8)
    {
    case 0: ReadParams(pucData + 1, uSize - 1); break;
    case 1: ReadBehaviours(g_pxBrain, pucData + 1, uSize - 1); break;
    case 2: ReadBehaviours(g_pxActorBrain, pucData + 1, uSize - 1); break;
    case 3: ReadMoveRequest(pucData + 1, uSize - 1); break;
    case 4: ReadMoveParams(pucData + 1, uSize - 1); break;
    case 5: ReadAvoidance(pucData + 1, uSize - 1); break;
    case 6: ReadBehaviours(g_pxVehicleBrain, pucData + 1, uSize - 1); break;
    default: ReadVehicleMovement(pucData + 1, uSize - 1); break;
    }
    return 0;
}
