#ifndef VESK_GS2_BEHAVIOURS_TEST_SUPPORT_H
#define VESK_GS2_BEHAVIOURS_TEST_SUPPORT_H

// Fixtures for the behaviours inside game-scene element trees (node, link, attractor
// en-route): a brain whose root motion, position moves and templates the test scripts and
// whose facing and velocity requests it records, a scripted walking child, element chunks
// with real orientations, flags and events, and a recorder of the link events sent.

#include <cmath>
#include <deque>
#include <map>
#include <vector>

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "project/vesk/behaviour/behaviourparamstypes/vesk_behaviourparams_gs2.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "tests/project/vesk/behaviour/behaviourtypes/vesk_gs2_test_support.h"

namespace vesk_gs2b_test
{
struct WalkScript
{
    // Answers of the route searches in turn; true once they run out.
    std::deque<bool> abFound;
    std::vector<Kelto_Vector_3> axTargets;
    int iWalks = 0;
};

inline WalkScript& Walks()
{
    static WalkScript s_x;
    return s_x;
}

// A movement child whose searches answer what the test queues; the test ends its walks.
class ScriptedWalk : public Vesk_Behaviour_Movement_Traversal<>
{
public:
    using Vesk_Behaviour_Movement_Traversal<>::Vesk_Behaviour_Movement_Traversal;
    bool FindPathTo(const Kelto_Vector_3& xTarget) override
    {
        Walks().axTargets.push_back(xTarget);
        bool bFound = true;
        if (!Walks().abFound.empty())
        {
            bFound = Walks().abFound.front();
            Walks().abFound.pop_front();
        }
        return bFound;
    }
    bool StartTraversingRoute() override
    {
        ++Walks().iWalks;
        return true;
    }
    bool StopTraversingRoute() override { return true; }
    void PerFrameUpdate(f32) override {}
    void EndWalk(bool bFailed)
    {
        SetFailed(bFailed);
        SetFinished(true);
    }
};

class AnimSequencesDouble : public Vesk_Brain_AnimSequences
{
public:
    std::map<u32, f32> m_xLengths;
    bool Exists(u32 uSequenceID) override { return m_xLengths.count(uSequenceID) != 0; }
    f32 GetLength(u32 uSequenceID, Vesk_BrainOwner*) override { return m_xLengths[uSequenceID]; }
    bool GetRootTransform(u32, f32, Vesk_BrainOwner*, Kelto_Vector_3&, Kelto_Matrix_3x3&) override { return false; }
};

struct FacingSeen
{
    Kelto_Matrix_3x3 xFrame;
    u32 uPriority;
    bool bImmediate;
};

struct VectorSeen
{
    Kelto_Vector_3 x;
    u32 uPriority;
};

class GS2BehaviourBrain : public vesk_gs2_test::GS2TestBrain
{
public:
    explicit GS2BehaviourBrain(Vesk_BrainOwner* pxOwner) : vesk_gs2_test::GS2TestBrain(pxOwner)
    {
        m_xOrientation.SetIdentity();
    }
    u32 GetBehaviourSize(u32 uType) override
    {
        if (uType == VESK_BEHAVIOUR_TYPE_MOVEMENT)
            return static_cast<u32>(sizeof(ScriptedWalk));
        return vesk_gs2_test::GS2TestBrain::GetBehaviourSize(uType);
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        if (uType == VESK_BEHAVIOUR_TYPE_MOVEMENT)
            return ::new (pMemory) ScriptedWalk(uType, this);
        return vesk_gs2_test::GS2TestBrain::CreateBehaviourHere(uType, pMemory);
    }
    void GetPosition(Kelto_Vector_3& rxPosition, u32) override { rxPosition = m_xPosition; }
    bool SetPosition(const Kelto_Vector_3& xPosition, bool bForce) override
    {
        bool bMoved = true;
        if (!m_abMoveAnswers.empty())
        {
            bMoved = m_abMoveAnswers.front();
            m_abMoveAnswers.pop_front();
        }
        m_axMoves.push_back(xPosition);
        m_abForced.push_back(bForce);
        if (bMoved)
            m_xPosition = xPosition;
        return bMoved;
    }
    bool GetRootMotion(Kelto_Vector_3& rxMotion) override
    {
        if (!m_bHasMotion)
            return false;
        rxMotion = m_xMotion;
        return true;
    }
    void GetOrientation(Kelto_Matrix_3x3& rxOrientation) override { rxOrientation = m_xOrientation; }
    void SetOrientation(const Kelto_Matrix_3x3& xOrientation, const Vesk_Brain_FacingRequest& xRequest) override
    {
        m_axFacings.push_back({xOrientation, xRequest.m_uPriority, xRequest.IsImmediate()});
    }
    void SetLookDirection(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest) override
    {
        m_axLooks.push_back({xDirection, xRequest.m_uPriority});
    }
    void SetMovementVelocity(const Kelto_Vector_3& xVelocity, const Vesk_Brain_FacingRequest& xRequest) override
    {
        m_axVelocities.push_back({xVelocity, xRequest.m_uPriority});
    }
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotify) override
    {
        m_xPosition = xPosition;
        vesk_gs2_test::GS2TestBrain::Teleport(xPosition, xOrientation, bNotify);
    }
    u32 PlayingTemplate() const { return GetAnimSequence().m_uAnimTemplateSequenceID; }

    Kelto_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Kelto_Matrix_3x3 m_xOrientation;
    bool m_bHasMotion = false;
    Kelto_Vector_3 m_xMotion{0.0f, 0.0f, 0.0f};
    std::deque<bool> m_abMoveAnswers;
    std::vector<Kelto_Vector_3> m_axMoves;
    std::vector<bool> m_abForced;
    std::vector<FacingSeen> m_axFacings;
    std::vector<VectorSeen> m_axLooks;
    std::vector<VectorSeen> m_axVelocities;
};

// The packed form of a unit quaternion's x, y, z (w rebuilt non-negative).
inline u32 PackedQuat(float x, float y, float z)
{
    const float m = 1.0f / 1.4142135f;
    const float fStep = (2.0f * m) / 1022.0f;
    auto Field = [&](float f) { return static_cast<u32>(std::lrint((f + m) / fStep)) & 0x3FFu; };
    return (Field(x) << 22) | (Field(y) << 12) | (Field(z) << 2);
}
inline u32 PackedIdentity() { return PackedQuat(0.0f, 0.0f, 0.0f); }

struct ElementRecord
{
    u32 uFlags = 1;
    std::vector<u32> auLinks;
    kelto_node_test::Vec xPosition = {0, 0, 0};
    u32 uPackedOrientation = PackedIdentity();
    // A key (4 bytes) or, with GS2_FLAG_OWNS_TREE in the flags, a tree record.
    std::vector<u8> aucTree = kelto_gs2_test::Key(0);
};

// The game-scene node part (version 9) with a real orientation.
inline void ElementPart(Kelto_TestBytes& b, const ElementRecord& r)
{
    b.U32(9);
    b.S32(1);
    kelto_node_test::NodePart(b, 3, kelto_node_test::Flags(0x2001, (u32)r.auLinks.size()), r.xPosition, r.auLinks);
    b.U32(r.uPackedOrientation);
    b.U32(r.uFlags).U32(0);
    b.Bytes(r.aucTree);
    for (size_t u = 0; u < r.auLinks.size(); ++u)
        b.F32(1.0f);
    b.U16(0).U16(0xFFFF);
}

// A tree record whose root is the given parameter node (taken over).
inline std::vector<u8> OwnedTreeRecord(u32 uKey, Vesk_BehaviourParams* pxRoot)
{
    Vesk_BehaviourTree xTree;
    xTree.SetKey(uKey);
    xTree.SetRootNode(pxRoot);
    Kelto_Chunk_Memory_Stream xOut(0, true);
    xTree.WriteToChunkStream(xOut);
    return kelto_gs2_test::Bytes(xOut);
}

struct LinkRecord
{
    u32 uStart = 0;
    u32 uEnd = 0;
    float fLength = 4.0f;
    u32 uFlags = 1u << 5;
    float fTraverseTime = 4.0f;
    u32 uTreeKey = 0;
    std::vector<kelto_spline_test::Event> axEvents;
};

// A link straight along x from the origin, for the given length.
inline std::vector<u8> LinkRecordChunk(const LinkRecord& r)
{
    Kelto_TestBytes b;
    b.U32(5);
    kelto_spline_test::SplinePart(b, 7, kelto_spline_test::Straight({{0, 0, 0}, {r.fLength, 0, 0}}), r.uStart, r.uEnd,
                                  r.axEvents);
    b.U32(r.uFlags).Bytes(vesk_gs2_test::SplineGraphRecord(1.0f)).F32(r.fTraverseTime).F32(0.0f).U32(0);
    b.Bytes(kelto_gs2_test::Key(r.uTreeKey)).U16(0);
    return b.Get();
}

// Link events go to static-message blocks whose messages carry 31000 + the block number;
// the filter keeps them from being sent and notes them in order.
inline std::vector<u16>& EventsSeen()
{
    static std::vector<u16> s_aus;
    return s_aus;
}

inline bool NoteEvent(const Kelto_StaticMessage& xMessage)
{
    EventsSeen().push_back(xMessage.m_usID);
    return false;
}

class GS2BehavioursFixture : public vesk_gs2_test::GS2ActorFixture
{
protected:
    void SetUp() override
    {
        GS2ActorFixture::SetUp();
        delete m_pxBrain;
        m_pxBrain = m_pxGS2Brain = new GS2BehaviourBrain(&m_xGS2Owner);
        Walks() = WalkScript();
        EventsSeen().clear();
        Vesk_Brain::SetAnimSequences(&m_xSequences);
        Kelto_StaticMessage_System::Initialise();
        Kelto_StaticMessage_System::SetFilterCallback(&NoteEvent);
        Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        rxHandler.AllocateMessageBlockStorage(4);
        for (u16 us = 0; us < 4; ++us)
        {
            Kelto_StaticMessage x;
            x.m_usID = static_cast<u16>(31000 + us);
            x.m_uTargetGuid = 9099;
            x.m_fDelay = 0.0f;
            x.m_fProbability = 1.0f;
            rxHandler.GetMessageBlock(us)->AddMessage(x);
        }
    }
    void TearDown() override
    {
        // The actors stop first: links send their last events as they are left.
        for (Vesk_Behaviour*& rpx : m_apxActors)
        {
            rpx->Stop();
            rpx->DestroyAllChildren();
            m_pxBrain->DestroyBehaviour(rpx);
        }
        m_apxActors.clear();
        Kelto_StaticMessage_System::SetFilterCallback(nullptr);
        Kelto_StaticMessage_System::Shutdown();
        Vesk_Brain::SetAnimSequences(nullptr);
        GS2ActorFixture::TearDown();
    }
    // A tree registered under the key whose root is the parameter node (taken over).
    u32 ParamsTree(u32 uKey, Vesk_BehaviourParams* pxRoot)
    {
        Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree;
        pxTree->SetKey(uKey);
        pxTree->AdoptNodes(pxRoot);
        EXPECT_TRUE(Vesk_BehaviourTree_System::AddTree(pxTree));
        return uKey;
    }
    Kelto_ServerNode_GS2Node* NewElement(u32 uGuid, const ElementRecord& r)
    {
        Kelto_TestBytes b;
        ElementPart(b, r);
        auto* pxNode = new Kelto_ServerNode_GS2Node(uGuid);
        EXPECT_EQ(kelto_node_test::ReadInto(*pxNode, b.Get()), 0u);
        pxNode->SetActive(true);
        return pxNode;
    }
    Kelto_ServerNode_GS2Spline* NewLinkRecord(u32 uGuid, const LinkRecord& r)
    {
        auto* pxLink = new Kelto_ServerNode_GS2Spline(uGuid);
        EXPECT_EQ(kelto_node_test::ReadInto(*pxLink, LinkRecordChunk(r)), 0u);
        pxLink->SetActive(true);
        return pxLink;
    }
    // Takes a game-scene element out of the level as the entity system does.
    static void RemoveElement(Kelto_Entity* pxElement)
    {
        if (!pxElement)
            return;
        pxElement->PreDestructionShutdown();
        delete pxElement;
    }
    static std::vector<u8> SavedBlock(Vesk_Behaviour* pxBehaviour)
    {
        Kelto_Chunk_Memory_Stream xOut(256, true);
        pxBehaviour->WriteToChunkStream(xOut);
        return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    }
    // Reads the block into the behaviour; the answer and the bytes left unread.
    static std::pair<bool, u32> ReadBlock(Vesk_Behaviour* pxBehaviour, const std::vector<u8>& au)
    {
        Kelto_Chunk_Memory_Stream xIn((u32)au.size(), (const void*)au.data());
        const bool bOk = pxBehaviour->ReadFromChunkStream(xIn);
        return {bOk, (u32)au.size() - xIn.GetPosition()};
    }

    GS2BehaviourBrain* m_pxGS2Brain = nullptr;
    AnimSequencesDouble m_xSequences;
};
} // namespace vesk_gs2b_test

#endif
