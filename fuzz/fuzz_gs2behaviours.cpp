// The behaviours of game-scene element trees (node, link, attractor en-route) fed arbitrary
// input. The first byte chooses:
// 0-2: a saved subtree whose root is a node, link or en-route behaviour, through the brain's
//      saved-tree reader, with that behaviour's block of any version after the record head;
//      a tree that reads whole writes itself, and what it wrote reads back to the same bytes;
// 3:   an actor standing at a node whose tree waits on an exit condition, with a link to a
//      second node whose tree moves along it: each step takes a message (101 or 103), a
//      length and that many bytes, then a frame of one of three lengths. Stopped, the actor
//      leaves every occupier and pending count at zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/behaviourparamstypes/vesk_behaviourparams_gs2.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2actor.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/core/vesk_brain.h"
#include "tests/support/kelto_test_bytes.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
// One owner serves all the brains made here; each brain is a local object, so none is left when
// Release deletes the owner.
Vesk_TestNullBrainOwner* g_pxOwner = nullptr;
const u32 uSCENE_A = 30301, uSCENE_B = 30302, uSCENE_LINK = 30311;
// These are hexadecimal, so 0x30301 is a different number from the first node's GUID 30301. Both
// nodes name the first tree and the link names the second.
const u32 uNODE_TREE = 0x30301, uLINK_TREE = 0x30311;
// Indexed by the input's first byte modulo 4, for 0 to 2, and by WriteSeeds, whose list of seed
// names must keep the same order.
const u32 auTREE_TYPES[] = {VESK_BEHAVIOUR_TYPE_GS2_NODE, VESK_BEHAVIOUR_TYPE_GS2_SPLINE,
                            VESK_BEHAVIOUR_TYPE_GS2_ATTRACTOR_ENROUTE};
// Measured against the 0.5 timeout that RunScene sets: 0.0 lets no time pass, 0.1 nears it in
// steps and 1.5 passes it in one frame.
const f32 afFRAMES[] = {0.0f, 0.1f, 1.5f};
const s32 aiMODES[] = {0, 1, 2, 7};

void GameHandler(Kelto_Message*) {}

// Null is accepted, so callers can hand over the result of a failed read. Children go first, while
// their root still exists.
void ReleaseTree(Vesk_Brain& rxBrain, Vesk_Behaviour* px)
{
    if (!px)
        return;
    px->DestroyAllChildren();
    rxBrain.DestroyBehaviour(px);
}

void ReadSavedTree(u32 uType, const uint8_t* pucData, size_t uSize)
{
    Vesk_Brain xBrain(g_pxOwner);
    // The record head names the behaviour; the rest is its block.
    Kelto_TestBytes b;
    // The head is three words, so 5 input bytes make a chunk of 17. With the type fixed here, the
    // input's bytes go straight to the chosen behaviour's block.
    b.U32(Vesk_Behaviour::uTREE_CHUNK_VERSION).U32(uType).U32(0);
    std::vector<u8> auc = b.Get();
    auc.insert(auc.end(), pucData, pucData + uSize);
    bool bOk = true;
    Vesk_Behaviour* pxTree = nullptr;
    kelto_fuzz::ReadInChunk(auc.data(), auc.size(),
                            [&](Kelto_Chunk_Stream& s) { pxTree = Vesk_Behaviour::ReadTreeFromChunkStream(&xBrain, s, bOk); });
    // The reader answers through both the pointer and the flag. A tree returned with the flag
    // cleared is not written, but it is still released at the end.
    if (pxTree && bOk)
    {
        // This first writing is the reference, not the input: the input may be of an older
        // version, or hold bytes the reader leaves unused, and so need not match.
        const std::vector<u8> aucFirst = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTree->WriteTreeToChunkStream(s); });
        Vesk_Behaviour* pxAgain = nullptr;
        kelto_fuzz::RequireEqualRewrite(
            aucFirst,
            [&](Kelto_Chunk_Stream& s) {
                bool bAgain = true;
                // Kept outside the lambda because the writing lambda below writes this same tree,
                // and it must be released after the comparison.
                pxAgain = Vesk_Behaviour::ReadTreeFromChunkStream(&xBrain, s, bAgain);
                return pxAgain && bAgain;
            },
            [&](Kelto_Chunk_Stream& s) { pxAgain->WriteTreeToChunkStream(s); });
        ReleaseTree(xBrain, pxAgain);
    }
    ReleaseTree(xBrain, pxTree);
}

// The part of the record that nodes and the link share. The caller's flags must carry the number
// of GUIDs in auLinks, from bit 4 upwards.
void NodeHead(Kelto_TestBytes& b, u32 uFlags, f32 fX, const std::vector<u32>& auLinks)
{
    b.S32(3).S32(6).U32(0).U32(0).U8(1).U8(1).U8(1).S32(0);
    b.U32(uFlags).F32(fX).F32(0.0f).F32(0.0f);
    for (u32 u : auLinks)
        b.U32(u);
    b.U32(0);
}

Kelto_ServerNode_GS2Node* NewSceneNode(u32 uGuid, f32 fX, const std::vector<u32>& auLinks, u32 uTreeKey)
{
    Kelto_TestBytes b;
    b.U32(9).S32(1);
    // One link gives flags of 0x2011 and none gives 0x2001. The loop of floats further down must
    // run to the same count.
    NodeHead(b, 0x2001 | (static_cast<u32>(auLinks.size()) << 4), fX, auLinks);
    // An orientation packed as the identity.
    b.U32((511u << 22) | (511u << 12) | (511u << 2));
    b.U32(1).U32(0).U32(uTreeKey);
    for (size_t u = 0; u < auLinks.size(); ++u)
        b.F32(1.0f);
    b.U16(0).U16(0xFFFF);
    Kelto_ServerNode_GS2Node* pxNode = new Kelto_ServerNode_GS2Node(uGuid);
    kelto_fuzz::ReadInChunk(b.Get().data(), b.Get().size(), [&](Kelto_Chunk_Stream& s) { pxNode->ReadFromChunkStream(s); });
    // Activated only once the record is read, so the node already has its links and tree key. It
    // is not deleted by hand: DestroyAllEntities clears it at the end of RunScene.
    pxNode->SetActive(true);
    return pxNode;
}

Kelto_ServerNode_GS2Spline* NewSceneLink()
{
    Kelto_TestBytes b;
    b.U32(5).S32(7);
    NodeHead(b, 0x2001, 0.0f, {});
    b.U32(uSCENE_A).U32(uSCENE_B);
    // A straight curve of 4 m along x with its two guide points, then no events.
    b.U32(1).U32(1).U32(4).U32(1).U32(4);
    // Four points at x = -4, 0, 4 and 8. The outer two are the guides; the inner two are where
    // RunScene puts the nodes.
    b.F32(-4).F32(0).F32(0).F32(0).F32(0).F32(0).F32(4).F32(0).F32(0).F32(8).F32(0).F32(0);
    b.U32(1).U32(2).F32(0.0f).F32(4.0f).U32(1).U32(2).U8(1).U8(1).F32(0.0f);
    b.U32(1).U32(2).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1);
    b.U32(0);
    // Five single bytes have gone in so far, three from NodeHead and two above, so the length is
    // one past a multiple of four and three zero bytes are added.
    while (b.Get().size() % 4)
        b.U8(0);
    Kelto_Graph<float> xGraph(32, 1.0f, 1.0f, 0.0f, 1.0f);
    // The graph's own writer makes these bytes, so they follow that class's format without being
    // spelled out here.
    b.U32(1u << 5).Bytes(kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xGraph.WriteToChunkStream(s); }));
    b.F32(2.0f).F32(0.0f).U32(0).U32(uLINK_TREE).U16(0);
    Kelto_ServerNode_GS2Spline* pxLink = new Kelto_ServerNode_GS2Spline(uSCENE_LINK);
    kelto_fuzz::ReadInChunk(b.Get().data(), b.Get().size(), [&](Kelto_Chunk_Stream& s) { pxLink->ReadFromChunkStream(s); });
    pxLink->SetActive(true);
    return pxLink;
}

// The behaviour handles the message before this returns and the message is then freed, so a
// handler must not keep a pointer to it. If allocation fails, nothing is delivered.
void Deliver(Vesk_Behaviour* pxTo, u16 usID, const u8* pucData, u32 uSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0, uSize ? pucData : nullptr);
    if (!pxMessage)
        return;
    pxTo->DoHandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

void RunScene(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 2)
        return;
    // The trees' records take this input's exit condition and link mode.
    Vesk_BehaviourParams_GS2Node* pxNodeRecord =
        static_cast<Vesk_BehaviourParams_GS2Node*>(Vesk_BehaviourTree_System::FindTree(uNODE_TREE)->GetRootNode());
    // The records outlive the input, so every field changed here is set again for each input;
    // otherwise one run would depend on the run before it.
    pxNodeRecord->m_eExitCondition = pucData[0] % 5;
    // The top bit also shifts the condition, as 128 is not a multiple of 5: 0x80 gives condition
    // 3, and 0x82 gives condition 0.
    pxNodeRecord->m_bFinishAtOnce = (pucData[0] & 0x80) != 0;
    pxNodeRecord->m_fMinTimeout = pxNodeRecord->m_fMaxTimeout = 0.5f;
    Vesk_BehaviourParams_GS2Spline* pxLinkRecord =
        static_cast<Vesk_BehaviourParams_GS2Spline*>(Vesk_BehaviourTree_System::FindTree(uLINK_TREE)->GetRootNode());
    pxLinkRecord->m_eMoveMode = aiMODES[pucData[1] % 4];
    // Here the top bit is independent of the mode, as 128 is a multiple of 4: 0x82 still picks
    // entry 2.
    pxLinkRecord->m_bKeepMomentum = (pucData[1] & 0x80) != 0;
    Kelto_ServerNode_GS2Node* pxA = NewSceneNode(uSCENE_A, 0.0f, {uSCENE_LINK}, uNODE_TREE);
    Kelto_ServerNode_GS2Node* pxB = NewSceneNode(uSCENE_B, 4.0f, {}, uNODE_TREE);
    Kelto_ServerNode_GS2Spline* pxLink = NewSceneLink();

    Vesk_Brain xBrain(g_pxOwner);
    Vesk_Behaviour* pxActor = xBrain.CreateBehaviour(VESK_BEHAVIOUR_TYPE_GS2_ACTOR);
    if (!pxActor)
        __builtin_trap();
    pxActor->Start();
    // The GUID goes low byte first: 30301 is 0x765D, so the message starts 5D 76 00 00.
    const u8 aucUseNode[8] = {static_cast<u8>(uSCENE_A), static_cast<u8>(uSCENE_A >> 8), static_cast<u8>(uSCENE_A >> 16),
                              static_cast<u8>(uSCENE_A >> 24), 0, 0, 0, 0};
    Deliver(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, aucUseNode, sizeof(aucUseNode));
    size_t u = 2;
    for (u32 uStep = 0; uStep < 64 && u + 2 <= uSize; ++uStep)
    {
        const u8 ucChoice = pucData[u];
        const u32 uLength = pucData[u + 1] % 9;
        u += 2;
        // A step cut short by the end of the input takes what is left: a length of 7 with 3 bytes
        // remaining gives 3. The loop's test keeps the subtraction from wrapping.
        const u32 uTake = static_cast<u32>(uLength <= uSize - u ? uLength : uSize - u);
        // The low two bits choose the message and the bits above them the frame. A choice of 7
        // sends nothing and runs 0.1; a choice of 1 sends the animation change and runs 0.0.
        if ((ucChoice & 3) != 3)
            Deliver(pxActor, (ucChoice & 1) ? KELTO_MSG_VESK_GS2_ANIM_CHANGE : KELTO_MSG_VESK_GS2_EXIT_GAMESCENE,
                    pucData + u, uTake);
        // Skipped even when no message was sent, so where the next step starts does not depend on
        // this choice.
        u += uTake;
        pxActor->DoPerFrameUpdate(afFRAMES[(ucChoice >> 2) % 3]);
    }
    // Stopping must give back every place the actor holds. The counts are read before
    // DestroyAllEntities, while the nodes and link still exist, and that call then frees the fixed
    // GUIDs for the next input.
    pxActor->Stop();
    ReleaseTree(xBrain, pxActor);
    if (pxA->GetOccupierGuids().GetCount() || pxB->GetOccupierGuids().GetCount() || pxA->GetPendingCount() ||
        pxB->GetPendingCount() || pxLink->GetOccupierGuids().GetCount())
        __builtin_trap();
    Kelto_Entity_System::DestroyAllEntities();
}

// Each tree is a single record as its root, which RunScene fetches by key and edits. Release gets
// rid of the trees through the system's Shutdown.
void AddSceneTrees()
{
    Vesk_BehaviourTree* pxNodeTree = new Vesk_BehaviourTree;
    pxNodeTree->SetKey(uNODE_TREE);
    pxNodeTree->AdoptNodes(new Vesk_BehaviourParams_GS2Node);
    Vesk_BehaviourTree_System::AddTree(pxNodeTree);
    Vesk_BehaviourTree* pxLinkTree = new Vesk_BehaviourTree;
    pxLinkTree->SetKey(uLINK_TREE);
    pxLinkTree->AdoptNodes(new Vesk_BehaviourParams_GS2Spline);
    Vesk_BehaviourTree_System::AddTree(pxLinkTree);
}

void WriteSeeds()
{
    Vesk_Brain xBrain(g_pxOwner);
    const char* aszNames[] = {"gs2node_tree_v0", "gs2spline_tree_v10", "gs2enroute_tree_v5"};
    for (u8 uc = 0; uc < 3; ++uc)
    {
        Vesk_Behaviour* px = xBrain.CreateBehaviour(auTREE_TYPES[uc]);
        if (!px)
            __builtin_trap();
        // Only the block is written, without the record head, because ReadSavedTree puts its own
        // head in front.
        std::vector<u8> auc = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { px->WriteToChunkStream(s); });
        auc.insert(auc.begin(), uc);
        kelto_fuzz::WriteSeed(aszNames[uc], auc);
        xBrain.DestroyBehaviour(px);
    }
    // Next node free along the link in mode 2; frames, a template change, an exit with motion.
    kelto_fuzz::WriteSeed("gs2_scene_next_node", {3, 3, 2, 7, 4, 0, 7, 0, 0, 1, 4, 1, 0, 0, 0, 7, 0, 0, 1, 0});
    // Seven frames of 0.1 add up to 0.7, past the 0.5 timeout, before the exit message with its
    // one byte.
    kelto_fuzz::WriteSeed("gs2_scene_timeout", {3, 1, 1, 7, 0, 7, 0, 7, 0, 7, 0, 7, 0, 7, 0, 7, 0, 0, 1, 1});
}

// Undoes the set-up in reverse: the tree system was started after the brain's static part, so it
// is shut down first.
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
    AddSceneTrees();
    g_pxOwner = new Vesk_TestNullBrainOwner;
    std::atexit(&Release);
    // Comes last because WriteSeeds creates a brain and behaviours, which need the services and
    // the owner set up above.
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucKind = pucData[0] % 4;
    if (ucKind == 3)
        RunScene(pucData + 1, uSize - 1);
    else
        ReadSavedTree(auTREE_TYPES[ucKind], pucData + 1, uSize - 1);
    return 0;
}
