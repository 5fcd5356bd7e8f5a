#ifndef KELTO_GS2_TEST_SUPPORT_H
#define KELTO_GS2_TEST_SUPPORT_H

// Game-scene chunk parts built byte by byte, embedded tree records, a parameter
// node that claims one message, and actors that record what reaches them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"

namespace kelto_gs2_test
{
using kelto_node_test::Flags;
using kelto_node_test::NodePart;
using kelto_node_test::Vec;

// A behaviour type whose parameter node claims KELTO_MSG_VESK_GS2_USE_NODE.
const u32 uCLAIMING_BEHAVIOUR = 4242;

class ClaimingParams : public Vesk_BehaviourParams
{
public:
    explicit ClaimingParams(u32 uBehaviourType) : Vesk_BehaviourParams(uBehaviourType) {}
    bool HandleMessage(const Kelto_Message* pxMessage) override
    {
        ++Claims();
        return pxMessage->GetID() == KELTO_MSG_VESK_GS2_USE_NODE;
    }
    static int& Claims()
    {
        static int s_i = 0;
        return s_i;
    }
};

inline Vesk_BehaviourParams* Factory(u32 uParamsType, u32 uBehaviourType)
{
    if (uParamsType == VESK_BP_TYPE_BT_NODE && uBehaviourType == uCLAIMING_BEHAVIOUR)
        return new ClaimingParams(uBehaviourType);
    return nullptr;
}

inline std::vector<u8> Bytes(Kelto_Chunk_Memory_Stream& xOut)
{
    return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
}

// A tree record (version 3) with a root of the behaviour type and one child.
inline std::vector<u8> TreeRecord(u32 uKey, u32 uRootBehaviour = 7)
{
    Vesk_BehaviourTree xTree;
    xTree.SetKey(uKey);
    Vesk_BehaviourParams* pxRoot = new Vesk_BehaviourParams(uRootBehaviour);
    pxRoot->AddChild(new Vesk_BehaviourParams(8));
    xTree.SetRootNode(pxRoot);
    Kelto_Chunk_Memory_Stream xOut(0, true);
    xTree.WriteToChunkStream(xOut);
    return Bytes(xOut);
}

// A tree record the reader refuses: a version it does not know.
inline std::vector<u8> BadTreeRecord()
{
    Kelto_TestBytes b;
    b.U32(99).U32(0).U32(0);
    return b.Get();
}

// The bare parameter tree of the oldest records.
inline std::vector<u8> OldFormTree(u32 uRootBehaviour = 7)
{
    Vesk_BehaviourParams xRoot(uRootBehaviour);
    Kelto_Chunk_Memory_Stream xOut(0, true);
    Vesk_BehaviourParams::WriteTreeToChunkStream(&xRoot, xOut);
    return Bytes(xOut);
}

// The oriented-node part with the given links.
inline void OrientedPart(Kelto_TestBytes& b, const std::vector<u32>& auLinks, Vec xPosition = {0, 0, 0})
{
    b.S32(1);
    NodePart(b, 3, Flags(0x2001, (u32)auLinks.size()), xPosition, auLinks);
    b.U32(0);
}

struct NodeRecord
{
    u32 uVersion = 9;
    u32 uFlags = 1;
    std::vector<u32> auOccupiers;
    std::vector<u32> auLinks;
    Vec xPosition = {0, 0, 0};
    u32 uBlueprint = 0x1234;
    // Bytes standing in the tree field: a key or a tree record.
    std::vector<u8> aucTree;
    std::vector<float> afWeights;
    u16 usWaypoint = 0xFFFF;
};

inline void GS2NodePart(Kelto_TestBytes& b, const NodeRecord& r)
{
    b.U32(r.uVersion);
    OrientedPart(b, r.auLinks, r.xPosition);
    b.U32(r.uFlags).U32((u32)r.auOccupiers.size());
    for (u32 u : r.auOccupiers)
        b.U32(u);
    if (r.uVersion <= 8)
        b.U32(r.uBlueprint);
    if (r.uVersion == 7)
        b.S32(-1);
    b.Bytes(r.aucTree);
    for (float f : r.afWeights)
        b.F32(f);
    b.U16(0).U16(r.usWaypoint);
}

inline std::vector<u8> Key(u32 uKey)
{
    Kelto_TestBytes b;
    b.U32(uKey);
    return b.Get();
}

inline std::vector<u8> NodeChunk(const NodeRecord& r)
{
    Kelto_TestBytes b;
    GS2NodePart(b, r);
    return b.Get();
}

// What an actor saw of one message.
struct Seen
{
    u32 uWho;
    u16 usID;
    u32 uFrom;
    bool bGuaranteed;
    u32 uWord;
};

inline std::vector<Seen>& SeenLog()
{
    static std::vector<Seen> s_ax;
    return s_ax;
}

inline void Record(kelto_network_test::TestServerEntity* pxWho, Kelto_Message* pxMessage)
{
    u32 uWord = 0;
    pxMessage->ReadU32(0, uWord);
    SeenLog().push_back({pxWho->GetGuid(), pxMessage->GetID(), pxMessage->GetFromGuid(),
                         pxMessage->IsUsingGuaranteedDelivery(), uWord});
}

inline kelto_network_test::TestServerEntity* NewActor(u32 uGuid)
{
    auto* pxActor = new kelto_network_test::TestServerEntity(2, uGuid);
    pxActor->m_pfnOnMessage = &Record;
    return pxActor;
}

// Hands the entity a message with the given data, as a sender on this server would.
inline bool Deliver(Kelto_Entity& rxTo, u16 usID, const std::vector<u8>& aucData = {}, u32 uFrom = 5)
{
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0, aucData.empty() ? nullptr : aucData.data());
    EXPECT_NE(pxMessage, nullptr);
    pxMessage->SetToGuid(rxTo.GetGuid());
    pxMessage->SetFromGuid(uFrom);
    const bool bHandled = rxTo.HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    return bHandled;
}

class GS2Fixture : public kelto_node_test::NodeFixture
{
protected:
    void SetUp() override
    {
        NodeFixture::SetUp();
        // The game installs its hook once for the whole program: it is put back, not cleared.
        m_pfnGameFactory = Vesk_BehaviourParams::GetProjectFactory();
        Vesk_BehaviourParams::SetProjectFactory(&Factory);
        SeenLog().clear();
        ClaimingParams::Claims() = 0;
    }
    void TearDown() override
    {
        NodeFixture::TearDown();
        Vesk_BehaviourTree_System::Shutdown();
        Vesk_BehaviourParams::SetProjectFactory(m_pfnGameFactory);
        SeenLog().clear();
    }
    static std::vector<u16> IDsSeenBy(u32 uWho)
    {
        std::vector<u16> aus;
        for (const Seen& s : SeenLog())
            if (s.uWho == uWho)
                aus.push_back(s.usID);
        return aus;
    }
    Vesk_BehaviourParams::Factory m_pfnGameFactory = nullptr;
};
} // namespace kelto_gs2_test

#endif
