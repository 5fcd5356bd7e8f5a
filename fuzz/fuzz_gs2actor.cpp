// The game-scene actor behaviour and its parameter records fed arbitrary input. The first
// byte chooses:
// 0: the actor's saved block, any version; a block that reads whole writes itself, and
//    what it wrote reads back to the same bytes;
// 1-3: a node, spline or attractor en-route parameter record, with the same round trip;
// 4: message payloads into a started actor standing in a two-node scene: each step takes a
//    message of the nine it handles (or node parameters into a node record), a length and
//    that many bytes, then a frame. Stopped, the actor leaves every occupier and pending
//    count at zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/behaviourparamstypes/vesk_behaviourparams_gs2.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2actor.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/core/vesk_brain.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
Vesk_TestNullBrainOwner* g_pxOwner = nullptr;
const u32 uNODE_A = 30201, uNODE_B = 30202;
const u16 ausMESSAGES[] = {58, 66, 99, 100, 101, 105, 122, 193, 194, 67};

void GameHandler(Kelto_Message*) {}

Vesk_BehaviourParams* MakeParams(u8 ucKind)
{
    switch (ucKind)
    {
    case 1: return new Vesk_BehaviourParams_GS2Node;
    case 2: return new Vesk_BehaviourParams_GS2Spline;
    default: return new Vesk_BehaviourParams_GS2AttractorEnRoute;
    }
}

Vesk_Behaviour_GS2Actor* MakeActor(Vesk_Brain& rxBrain)
{
    Vesk_Behaviour* pxBehaviour = rxBrain.CreateBehaviour(VESK_BEHAVIOUR_TYPE_GS2_ACTOR);
    if (!pxBehaviour)
        __builtin_trap();
    return static_cast<Vesk_Behaviour_GS2Actor*>(pxBehaviour);
}

void ReleaseActor(Vesk_Brain& rxBrain, Vesk_Behaviour_GS2Actor* pxActor)
{
    Vesk_Behaviour* px = pxActor;
    px->Stop();
    px->DestroyAllChildren();
    rxBrain.DestroyBehaviour(px);
}

void ReadActorBlock(const uint8_t* pucData, size_t uSize)
{
    Vesk_Brain xBrain(g_pxOwner);
    Vesk_Behaviour_GS2Actor* pxActor = MakeActor(xBrain);
    bool bWhole = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bWhole = pxActor->ReadFromChunkStream(s); });
    if (bWhole)
    {
        const std::vector<u8> aucFirst = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxActor->WriteToChunkStream(s); });
        Vesk_Behaviour_GS2Actor* pxAgain = MakeActor(xBrain);
        kelto_fuzz::RequireEqualRewrite(
            aucFirst, [&](Kelto_Chunk_Stream& s) { return pxAgain->ReadFromChunkStream(s); },
            [&](Kelto_Chunk_Stream& s) { pxAgain->WriteToChunkStream(s); });
        ReleaseActor(xBrain, pxAgain);
        // The first was never started: its saved state names no element it entered.
    }
    Vesk_Behaviour* px = pxActor;
    xBrain.DestroyBehaviour(px);
}

void ReadParams(u8 ucKind, const uint8_t* pucData, size_t uSize)
{
    Vesk_BehaviourParams* pxParams = MakeParams(ucKind);
    bool bWhole = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bWhole = pxParams->ReadFromChunkStream(s); });
    if (bWhole)
    {
        const std::vector<u8> aucFirst = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxParams->WriteToChunkStream(s); });
        Vesk_BehaviourParams* pxAgain = MakeParams(ucKind);
        kelto_fuzz::RequireEqualRewrite(
            aucFirst, [&](Kelto_Chunk_Stream& s) { return pxAgain->ReadFromChunkStream(s); },
            [&](Kelto_Chunk_Stream& s) { pxAgain->WriteToChunkStream(s); });
        delete pxAgain;
    }
    delete pxParams;
}

void Deliver(Vesk_Behaviour* pxTo, Vesk_BehaviourParams* pxRecord, u16 usID, const uint8_t* pucData, u32 uSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0, uSize ? pucData : nullptr);
    if (!pxMessage)
        return;
    if (usID == KELTO_MSG_VESK_GS2_SET_NODE_PARAMS)
        pxRecord->HandleMessage(pxMessage);
    else
        pxTo->DoHandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

void RunMessages(const uint8_t* pucData, size_t uSize)
{
    // Two nodes at 30201 and 30202 joined by nothing: use-node and route requests find them.
    Kelto_ServerNode_GS2Node* pxA = new Kelto_ServerNode_GS2Node(uNODE_A);
    Kelto_ServerNode_GS2Node* pxB = new Kelto_ServerNode_GS2Node(uNODE_B);
    pxA->SetActive(true);
    pxB->SetActive(true);
    Vesk_BehaviourParams_GS2Node xRecord;
    Vesk_Brain xBrain(g_pxOwner);
    Vesk_Behaviour_GS2Actor* pxActor = MakeActor(xBrain);
    Vesk_Behaviour* pxBehaviour = pxActor;
    pxBehaviour->Start();
    size_t u = 0;
    for (u32 uStep = 0; uStep < 64 && u + 2 <= uSize; ++uStep)
    {
        const u16 usID = ausMESSAGES[pucData[u] % (sizeof(ausMESSAGES) / sizeof(ausMESSAGES[0]))];
        const u32 uLength = pucData[u + 1] % 33;
        u += 2;
        const u32 uTake = static_cast<u32>(uLength <= uSize - u ? uLength : uSize - u);
        // Node GUIDs in the payload land on the scene's nodes now and then.
        std::vector<u8> aucPayload(pucData + u, pucData + u + uTake);
        if (aucPayload.size() >= 4 && (aucPayload[0] & 0x80))
        {
            const u32 uGuid = (aucPayload[0] & 1) ? uNODE_B : uNODE_A;
            aucPayload[0] = static_cast<u8>(uGuid);
            aucPayload[1] = static_cast<u8>(uGuid >> 8);
            aucPayload[2] = static_cast<u8>(uGuid >> 16);
            aucPayload[3] = static_cast<u8>(uGuid >> 24);
        }
        u += uTake;
        Deliver(pxBehaviour, &xRecord, usID, aucPayload.data(), uTake);
        pxBehaviour->DoPerFrameUpdate(0.1f);
    }
    ReleaseActor(xBrain, pxActor);
    if (xBrain.GetGS2ActorCount() != 0 || pxA->GetOccupierGuids().GetCount() || pxB->GetOccupierGuids().GetCount() || pxA->GetPendingCount() ||
        pxB->GetPendingCount())
        __builtin_trap();
    Kelto_Entity_System::DestroyAllEntities();
}

void WriteSeeds()
{
    Vesk_Brain xBrain(g_pxOwner);
    Vesk_Behaviour_GS2Actor* pxActor = MakeActor(xBrain);
    pxActor->SetStartNodeGuid(uNODE_A);
    pxActor->GetForcedLinks().AddTail(7);
    pxActor->GetLinkPath().AddTail(8);
    std::vector<u8> auc = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxActor->WriteToChunkStream(s); });
    auc.insert(auc.begin(), 0);
    kelto_fuzz::WriteSeed("gs2actor_v12", auc);
    Vesk_Behaviour* px = pxActor;
    xBrain.DestroyBehaviour(px);
    const char* aszNames[] = {"", "gs2node_params_v1", "gs2spline_params_v5", "gs2attractor_params_v3"};
    for (u8 uc = 1; uc <= 3; ++uc)
    {
        Vesk_BehaviourParams* pxParams = MakeParams(uc);
        std::vector<u8> aucRecord = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxParams->WriteToChunkStream(s); });
        aucRecord.insert(aucRecord.begin(), uc);
        kelto_fuzz::WriteSeed(aszNames[uc], aucRecord);
        delete pxParams;
    }
    // Use node A with teleport, pathfind to B, leave, then a pulse and an exit.
    kelto_fuzz::WriteSeed("gs2actor_messages",
                          {4, 5, 5, 0x80, 0, 0, 0, 1, 0, 4, 0x81, 0, 0, 0, 3, 0, 7, 4, 0, 0, 0, 0, 4, 1, 1});
}

void Release()
{
    delete g_pxOwner;
    g_pxOwner = nullptr;
    Vesk_BehaviourTree_System::Shutdown();
    Vesk_Brain::ShutdownStatic();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Vesk_Brain::InitialiseStatic();
    Vesk_BehaviourTree_System::Initialise();
    g_pxOwner = new Vesk_TestNullBrainOwner;
    std::atexit(&Release);
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucKind = pucData[0] % 5;
    switch (ucKind)
    {
    case 0: ReadActorBlock(pucData + 1, uSize - 1); break;
    case 4: RunMessages(pucData + 1, uSize - 1); break;
    default: ReadParams(ucKind, pucData + 1, uSize - 1); break;
    }
    return 0;
}
