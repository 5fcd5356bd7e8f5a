// The game-scene readers fed arbitrary input: the engine's game-scene node, attractor and
// spline and the game's node and attractor with their wrappers, embedded behaviour-tree
// records included. The first byte chooses the class; the rest is that class's record, of
// any version. The entity then takes game-scene commands with occupiers on it (among them
// link weights whose payload is the input's tail, as a sender elsewhere could make it),
// answers its queries, pulses and is written; what it wrote must read back and write the
// same bytes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/locations/gs2/talmor_servernode_gs2attractor.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 30101;
const u32 uNUM_KINDS = 5;

void GameHandler(Kelto_Message*) {}

Kelto_Entity_Server* Make(u8 ucKind, u32 uGuid)
{
    switch (ucKind % uNUM_KINDS)
    {
    case 0: return new Kelto_ServerNode_GS2Node(uGuid);
    case 1: return new Kelto_ServerNode_GS2Attractor(uGuid);
    case 2: return new Kelto_ServerNode_GS2Spline(uGuid);
    case 3: return new Talmor_ServerNode_GS2Node(uGuid);
    default: return new Talmor_ServerNode_GS2Attractor(uGuid);
    }
}

void Send(Kelto_Entity_Server& rxTo, u16 usID, const uint8_t* pucData, u32 uSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0, uSize ? pucData : nullptr);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(rxTo.GetGuid());
    pxMessage->SetFromGuid(uGUID + 50);
    rxTo.HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

std::vector<u8> WriteOf(Kelto_Entity_Server* pxEntity)
{
    return kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxEntity->WriteToChunkStream(s); });
}

// A record read into a fresh entity of the kind and written again.
std::vector<u8> Reread(u8 ucKind, const std::vector<u8>& aucRecord)
{
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_Server* pxEntity = Make(ucKind, uGUID);
    kelto_fuzz::ReadInChunk(aucRecord.data(), aucRecord.size(),
                            [&](Kelto_Chunk_Stream& s) { pxEntity->ReadFromChunkStream(s); });
    return WriteOf(pxEntity);
}

void WriteSeeds()
{
    const char* aszNames[uNUM_KINDS] = {"gs2node_v9", "gs2attractor_v5", "gs2spline_v5", "talmor_gs2node",
                                        "talmor_gs2attractor"};
    for (u8 uc = 0; uc < uNUM_KINDS; ++uc)
    {
        Kelto_Entity_Server* pxEntity = Make(uc, uGUID);
        if (Kelto_ServerNode_GS2Node* pxNode = dynamic_cast<Kelto_ServerNode_GS2Node*>(pxEntity))
            pxNode->EnterNode(uGUID + 10);
        if (Kelto_ServerNode_GS2Spline* pxSpline = dynamic_cast<Kelto_ServerNode_GS2Spline*>(pxEntity))
            pxSpline->EnterSpline(uGUID + 10);
        std::vector<u8> aucBytes = WriteOf(pxEntity);
        aucBytes.insert(aucBytes.begin(), uc);
        kelto_fuzz::WriteSeed(aszNames[uc], aucBytes);
        Kelto_Entity_System::DestroyAllEntities();
    }
}

void Exercise(Kelto_Entity_Server& rxEntity, const uint8_t* pucData, size_t uSize)
{
    // The input's tail, up to 255 bytes as its last byte says, is the link-weight payload.
    const u32 uTail = uSize > 1 ? (u32)pucData[uSize - 1] % (u32)uSize : 0;
    const uint8_t* pucTail = pucData + uSize - uTail;
    Kelto_ServerNode_GS2Node* pxNode = dynamic_cast<Kelto_ServerNode_GS2Node*>(&rxEntity);
    Kelto_ServerNode_GS2Spline* pxSpline = dynamic_cast<Kelto_ServerNode_GS2Spline*>(&rxEntity);
    if (pxNode)
    {
        pxNode->EnterNode(uGUID + 10);
        pxNode->IncPendingCount();
        pxNode->IsFree();
        for (u32 u = 0; u <= pxNode->GetNumberLinks() && u < 300; ++u)
            pxNode->GetLinkWeight(u);
        pxNode->GetOwnBehaviourTreeRoot();
    }
    if (pxSpline)
    {
        pxSpline->EnterSpline(uGUID + 10);
        Kelto_Vector_3 xPosition, xTangent;
        Kelto_Quat xOrientation;
        for (float t : {-1.0f, 0.0f, 0.5f, 2.0f, 1000.0f})
        {
            pxSpline->GetFractionAtTime(t);
            pxSpline->SampleAtTime(t, xPosition, xOrientation);
            pxSpline->GetTangentAtTime(t, xTangent);
        }
    }
    Send(rxEntity, KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, pucTail, uTail);
    for (u16 usID : {58, 100, 101, 105, 106, 150, 193})
        Send(rxEntity, usID, pucTail, uTail < 8 ? uTail : 8);
    if (Kelto_ServerNode_GS2Attractor* pxAttractor = dynamic_cast<Kelto_ServerNode_GS2Attractor*>(&rxEntity))
    {
        pxAttractor->SetActive(true);
        pxAttractor->UpdatePulse(0.5f);
        pxAttractor->Pulse();
        pxAttractor->GetEnRouteTree();
        pxAttractor->StopAttractingMe(uGUID + 11);
        pxAttractor->SetActive(true);
        pxAttractor->SetAttractedGuid(uGUID + 10);
        pxAttractor->SetActive(false);
    }
    Kelto_Any_Type xValue;
    rxEntity.GetProperty(Kelto_ServerNode_GS2Node::PROPERTY_OCCUPIER, xValue, Kelto_Any_Type());
    rxEntity.RenderDebugInfo();
    if (pxNode)
    {
        pxNode->DecPendingCount();
        pxNode->ExitNode(uGUID + 10);
    }
    if (pxSpline)
        pxSpline->ExitSpline(uGUID + 10);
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
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucKind = pucData[0];
    Kelto_Entity_Server* pxEntity = Make(ucKind, uGUID);
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxEntity->ReadFromChunkStream(s); });
    // What was read writes back whole, before anything changes it.
    const std::vector<u8> aucFirst = WriteOf(pxEntity);
    Exercise(*pxEntity, pucData, uSize);
    WriteOf(pxEntity);

    // The written record reads back and writes itself again. Tree keys are given afresh at
    // each read, so the bytes settle from the second writing on.
    const std::vector<u8> aucSecond = Reread(ucKind, aucFirst);
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_Server* pxAgain = Make(ucKind, uGUID);
    kelto_fuzz::RequireEqualRewrite(
        aucSecond,
        [&](Kelto_Chunk_Stream& s) {
            pxAgain->ReadFromChunkStream(s);
            return true;
        },
        [&](Kelto_Chunk_Stream& s) { pxAgain->WriteToChunkStream(s); });

    Kelto_Entity_System::DestroyAllEntities();
    Vesk_BehaviourTree_System::Shutdown();
    return 0;
}
