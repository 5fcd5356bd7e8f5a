/*
 * Runs the real game-scene actor against children whose behaviour is a table entry. ChildTree
 * names a child type in the scripted range, the brain answers that type with a ScriptedGS2Child,
 * and the child looks up its script by type whenever it needs an answer and logs what reaches it.
 * Scripts and log are process-wide statics, so the fixture clears them before it creates the
 * brain. Scripts, nodes and links belong in place before NewActor, which starts the actor at once
 * unless told not to.
 */
#ifndef VESK_GS2_TEST_SUPPORT_H
#define VESK_GS2_TEST_SUPPORT_H

// Game-scene fixtures for the actor behaviour: nodes, links and attractors read from
// their chunks, scripted children built from element trees, an owner that records
// teleports and collision switches, and a brain that builds the real actor.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <cstdio>

#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2attractor.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2actor.h"
#include "tests/kelto/independent/entity/locations/gs2/kelto_gs2_test_support.h"
#include "tests/kelto/independent/entity/locations/spline/kelto_spline_test_support.h"
#include "tests/project/vesk/vesk_test_support.h"
#include "tests/support/kelto_test_bytes.h"

namespace vesk_gs2_test
{
// Scripted child types: one per element tree a test gives them.
const u32 uCHILD_FIRST = 5060, uCHILD_LAST = 5079;

// The defaults describe a child that activates, runs on without finishing and lets itself be
// interrupted.
struct ChildScript
{
    bool bFinishOnFrame = false;
    bool bFail = false;
    bool bExit = false;
    bool bHasNextLink = false;
    u32 uNextLink = 999;
    f32 fLeftover = 0.0f;
    bool bInterruptible = true;
    bool bActivate = true;
    // A further type the child answers to, as the node (7) and spline (8) behaviours do.
    u32 uAlsoAnswers = 0;
};

inline std::map<u32, ChildScript>& Scripts()
{
    // Looking up a type that has no entry creates a default one, so a test writes entries just for
    // children that should differ.
    static std::map<u32, ChildScript> s_x;
    return s_x;
}

// What the scripted children saw: "type:Frame:dt", "type:Interrupt", "type:Msg:id".
inline std::vector<std::string>& ChildLog()
{
    static std::vector<std::string> s_as;
    return s_as;
}

class ScriptedGS2Child : public Vesk_Behaviour_GS2Child
{
public:
    using Vesk_Behaviour_GS2Child::Vesk_Behaviour_GS2Child;
    // A script that refuses ends the call here, and the base activation does not run at all.
    bool Activate() override { return Script().bActivate && Vesk_Behaviour_GS2Child::Activate(); }
    bool IsBaseOrDerivativeOf(u32 uType) const override
    {
        // Zero stands for no further type, so a question about type 0 goes to the base class and
        // does not match the unset field.
        const u32 uAlso = Scripts()[GetType()].uAlsoAnswers;
        return (uAlso != 0 && uType == uAlso) || Vesk_Behaviour_GS2Child::IsBaseOrDerivativeOf(uType);
    }
    void PerFrameUpdate(f32 fSeconds) override
    {
        char ac[64];
        std::snprintf(ac, sizeof(ac), "%u:Frame:%.2f", GetType(), fSeconds);
        ChildLog().push_back(ac);
        // The frame is logged before this, so the finishing frame shows in ChildLog too. The
        // failed state is written first, as false or true, so that it is in place once the child
        // counts as finished.
        if (Script().bFinishOnFrame)
        {
            SetFailed(Script().bFail);
            SetFinished(true);
        }
    }
    bool HandleMessage(const Kelto_Message* pxMessage) override
    {
        ChildLog().push_back(std::to_string(GetType()) + ":Msg:" + std::to_string(pxMessage->GetID()));
        // Answers unhandled, so the log proves the delivery without the child claiming the
        // message.
        return false;
    }
    bool CanBeInterrupted() override { return Script().bInterruptible; }
    void OnInterruptRequest() override { ChildLog().push_back(std::to_string(GetType()) + ":Interrupt"); }
    bool ShouldExitGamescene() override { return Script().bExit; }
    bool HasNextLink() override { return Script().bHasNextLink; }
    u32 GetNextLink() override { return Script().uNextLink; }
    f32 GetLeftoverTime() override { return Script().fLeftover; }

private:
    // Keyed by type and not by instance: two children of one type share a script, and a change to
    // it counts from the next call.
    ChildScript& Script() { return Scripts()[GetType()]; }
};

class GS2Owner : public vesk_test::DoubleOwner
{
public:
    std::vector<Kelto_Vector_3> m_axTeleports;
    std::vector<bool> m_abCollision;
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3&, bool) override
    {
        // Keeps the position alone; this override does not move the owner.
        m_axTeleports.push_back(xPosition);
    }
    void SetCollideWithEnvironment(bool bOn) override { m_abCollision.push_back(bOn); }
};

class GS2TestBrain : public vesk_test::TestBrain
{
public:
    using vesk_test::TestBrain::TestBrain;
    // Both ends count: 5060 to 5079, twenty types.
    static bool IsScripted(u32 uType) { return uType >= uCHILD_FIRST && uType <= uCHILD_LAST; }
    // Has to agree with CreateBehaviourHere type by type, since that call constructs the object in
    // memory sized by this answer.
    u32 GetBehaviourSize(u32 uType) override
    {
        // The qualified call steps past what TestBrain would answer, which is how the real actor
        // gets built here.
        if (uType == VESK_BEHAVIOUR_TYPE_GS2_ACTOR)
            return Vesk_Brain::GetBehaviourSize(uType);
        if (IsScripted(uType))
            return static_cast<u32>(sizeof(ScriptedGS2Child));
        return vesk_test::TestBrain::GetBehaviourSize(uType);
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        if (uType == VESK_BEHAVIOUR_TYPE_GS2_ACTOR)
            return Vesk_Brain::CreateBehaviourHere(uType, pMemory);
        if (IsScripted(uType))
            return ::new (pMemory) ScriptedGS2Child(uType, this);
        return vesk_test::TestBrain::CreateBehaviourHere(uType, pMemory);
    }
};

inline std::vector<u8> SplineGraphRecord(float fSpeed)
{
    Kelto_Graph<float> xGraph(32, fSpeed, fSpeed, 0.0f, 1.0f);
    Kelto_Chunk_Memory_Stream xOut(0, true);
    // The graph's own writer makes the bytes, so the record follows its format without a hand-made
    // copy of the layout.
    xGraph.WriteToChunkStream(xOut);
    return kelto_gs2_test::Bytes(xOut);
}

// A link from one node to another, straight along x for the given length.
inline std::vector<u8> LinkChunk(u32 uStart, u32 uEnd, float fLength, u32 uTreeKey)
{
    // The order of these writes is the chunk's layout, which NewLink feeds back through the link's
    // reader. Moving or dropping one shifts all that follow.
    Kelto_TestBytes b;
    b.U32(5);
    kelto_spline_test::SplinePart(b, 7, kelto_spline_test::Straight({{0, 0, 0}, {fLength, 0, 0}}), uStart, uEnd);
    b.U32(1u << 5).Bytes(SplineGraphRecord(1.0f)).F32(4.0f).F32(0.0f).U32(0);
    b.Bytes(kelto_gs2_test::Key(uTreeKey)).U16(0);
    return b.Get();
}

class GS2ActorFixture : public vesk_test::VeskFixture
{
protected:
    void SetUp() override
    {
        VeskFixture::SetUp();
        Scripts().clear();
        ChildLog().clear();
        m_pxBrain = new GS2TestBrain(&m_xGS2Owner);
    }
    void TearDown() override
    {
        // Actors go while the brain that created them still exists, and their children go before
        // them.
        for (Vesk_Behaviour*& rpx : m_apxActors)
        {
            rpx->Stop();
            rpx->DestroyAllChildren();
            m_pxBrain->DestroyBehaviour(rpx);
        }
        m_apxActors.clear();
        delete m_pxBrain;
        // The node tree is static, so nodes from this test would otherwise still be found by the
        // next.
        Kelto_ServerEntity_Node::ClearKDTree();
        VeskFixture::TearDown();
    }
    // A tree whose root builds the scripted child type.
    u32 ChildTree(u32 uChildType, u32 uKey = 0)
    {
        // Derives one key per child type: type 5060 (0x13C4) gets 0x7100 + 0x13C4 = 0x84C4.
        if (uKey == 0)
            uKey = 0x7100 + uChildType;
        // A tree is built once per key. Asking again with the same key but another child type
        // returns the tree already there, which still builds the first type.
        if (!Vesk_BehaviourTree_System::FindTree(uKey))
        {
            Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree;
            pxTree->SetKey(uKey);
            pxTree->AdoptNodes(new Vesk_BehaviourParams(uChildType));
            EXPECT_TRUE(Vesk_BehaviourTree_System::AddTree(pxTree));
        }
        return uKey;
    }
    Kelto_ServerNode_GS2Node* NewNode(u32 uGuid, const std::vector<u32>& auLinks, u32 uTreeKey = 0,
                                      kelto_node_test::Vec xPosition = {0, 0, 0}, std::vector<float> afWeights = {})
    {
        kelto_gs2_test::NodeRecord r;
        r.auLinks = auLinks;
        r.xPosition = xPosition;
        r.aucTree = kelto_gs2_test::Key(uTreeKey);
        // Every link carries a weight; only given ones count as set at run time.
        if (!afWeights.empty())
            r.uFlags |= Kelto_ServerNode_GS2Node::GS2_FLAG_LINK_WEIGHTS_SET;
        else
            afWeights.assign(auLinks.size(), 1.0f);
        // Links {5, 6} without weights are written as 1.0 and 1.0 with the flag clear; given
        // weights should match the links in number.
        r.afWeights = afWeights;
        auto* pxNode = new Kelto_ServerNode_GS2Node(uGuid);
        EXPECT_EQ(kelto_node_test::ReadInto(*pxNode, kelto_gs2_test::NodeChunk(r)), 0u);
        pxNode->SetActive(true);
        return pxNode;
    }
    Kelto_ServerNode_GS2Spline* NewLink(u32 uGuid, u32 uStart, u32 uEnd, u32 uTreeKey, float fLength = 4.0f)
    {
        auto* pxLink = new Kelto_ServerNode_GS2Spline(uGuid);
        EXPECT_EQ(kelto_node_test::ReadInto(*pxLink, LinkChunk(uStart, uEnd, fLength, uTreeKey)), 0u);
        pxLink->SetActive(true);
        return pxLink;
    }
    Vesk_Behaviour_GS2Actor* NewActor(bool bStart = true)
    {
        Vesk_Behaviour* pxBehaviour = m_pxBrain->CreateBehaviour(VESK_BEHAVIOUR_TYPE_GS2_ACTOR);
        EXPECT_NE(pxBehaviour, nullptr);
        // EXPECT_NE records the failure but does not leave the function, so the null case needs
        // its own return.
        if (!pxBehaviour)
            return nullptr;
        // Recorded before the checks below, so TearDown cleans the actor up even when one of them
        // fails.
        m_apxActors.push_back(pxBehaviour);
        // The static_cast at the end relies on this type check.
        EXPECT_TRUE(pxBehaviour->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_ACTOR));
        if (bStart)
        {
            EXPECT_TRUE(pxBehaviour->Start());
        }
        return static_cast<Vesk_Behaviour_GS2Actor*>(pxBehaviour);
    }
    static bool Send(Vesk_Behaviour* pxTo, u16 usID, const std::vector<u8>& aucData = {})
    {
        Kelto_Message* pxMessage = vesk_test::NewMessage(usID, aucData);
        // The answer is saved before the message is freed; the message is released whether it was
        // handled or not.
        const bool bHandled = pxTo->DoHandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }
    static std::vector<u8> Words(std::vector<u32> au)
    {
        Kelto_TestBytes b;
        for (u32 u : au)
            b.U32(u);
        return b.Get();
    }
    static std::vector<u8> UseNode(u32 uGuid, bool bTeleport)
    {
        // Eight bytes: the node's guid, the teleport byte and three zeros. Without teleport the
        // last four are all zero, the same form the link traverser test expects from a walk.
        Kelto_TestBytes b;
        b.U32(uGuid).U8(bTeleport ? 1 : 0).U8(0).U8(0).U8(0);
        return b.Get();
    }
    static std::vector<u32> ListOf(Kelto_LinkList<u32>& rxList)
    {
        std::vector<u32> au;
        for (Kelto_LinkList_It<u32> it(&rxList); !it.Done(); it.Next())
            au.push_back(it.GetCurrent());
        return au;
    }
    static u32 ChildType(Vesk_Behaviour* pxActor)
    {
        // Looks at the first child alone. Zero means there is none, which no scripted type can be
        // mistaken for.
        return pxActor->GetFirstChild() ? pxActor->GetFirstChild()->GetType() : 0;
    }
    GS2Owner m_xGS2Owner;
    GS2TestBrain* m_pxBrain = nullptr;
    std::vector<Vesk_Behaviour*> m_apxActors;
};
} // namespace vesk_gs2_test

#endif
