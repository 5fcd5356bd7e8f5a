/*
 * Drives the server's game-scene attractor with records built byte by byte and checks which actors
 * get an offer, when offers come, and what ends an attraction. A test creates its candidate actors
 * first, then reads an attractor from a chunk and switches it on, then pulses it directly or
 * through timed updates. What the actors receive lands in one log shared by the helpers, which
 * outlives a single step, so tests clear it or compare its size before and after. The attractors
 * stand at the origin, so a candidate's distance is the length of its position.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2attractor.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "tests/kelto/independent/entity/locations/gs2/kelto_gs2_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_gs2_test;
using kelto_node_test::ReadInto;
using kelto_node_test::Written;

namespace
{
// A candidate actor standing where the test puts it; it records the offers and
// cancellations it gets and, when told to, accepts an offer as the game-scene
// behaviour does.
class Candidate : public Kelto_ServerEntity_PhysicalObject
{
public:
    // The most derived class has to construct the virtual base Kelto_Entity_Server itself, so both
    // initialisers get the same class and guid.
    Candidate(u32 uGuid, Kelto_Vector_3 xPosition, bool bAccepts = false)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid), m_xPosition(xPosition),
          m_bAccepts(bAccepts)
    {
    }
    Kelto_Vector_3 GetPosition() const override { return m_xPosition; }
    // Logs offers, cancellations and the command range 58 to 105, and claims them so that the base
    // class never sees them. Other messages take the normal path through the base class.
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        const u16 usID = pxMessage->GetID();
        if (usID == KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE || usID == KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL ||
            (usID >= 58 && usID <= 105))
        {
            // Starts at 0 so the log entry is defined even for a command that carries no data.
            u32 uWord = 0;
            pxMessage->ReadU32(0, uWord);
            SeenLog().push_back({GetGuid(), usID, pxMessage->GetFromGuid(), pxMessage->IsUsingGuaranteedDelivery(), uWord});
            // An offer carries the attractor's guid in its first word. Accepting happens inside
            // the delivery, so the attractor can already see the new guid when control returns to
            // its pulse, which is what lets a sorted pulse stop early.
            if (usID == KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE && m_bAccepts)
                Kelto_ServerNode_GS2Attractor::FindByGUID(uWord)->SetAttractedGuid(GetGuid());
            return true;
        }
        return Kelto_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    }
    Kelto_Vector_3 m_xPosition;
    bool m_bAccepts;
};

// Lists who got an offer, in order of arrival and with repeats. Cancellations and relayed commands
// in the log are left out.
std::vector<u32> Offered()
{
    std::vector<u32> au;
    for (const Seen& s : SeenLog())
        if (s.usID == KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE)
            au.push_back(s.uWho);
    return au;
}

// Field values for one attractor chunk. The defaults describe an attractor that takes any
// candidate at any distance, in rotation, and has attracted nobody yet; 999 is the guid that
// stands for nobody.
struct AttractorRecord
{
    u32 uVersion = 5;
    NodeRecord xNode;
    float fRadius = 0.0f;
    s32 iOrderMode = 0;
    s32 iTargetMode = 0;
    u32 uTargetGuid = 999;
    u32 uBlueprintType = 0;
    u32 uBlueprint = 0;
    u32 uAttracted = 999;
    std::vector<u8> aucTree; // with the ownership byte in front
};

// Writes the fields in the order the reader takes them, with the complete node record, including
// its own version, straight after the attractor's version. The record is taken by value because a
// missing node tree is filled in here.
std::vector<u8> AttractorChunk(AttractorRecord r)
{
    Kelto_TestBytes b;
    b.U32(r.uVersion);
    // The tree field cannot be left out: without at least a 4-byte key the waypoint and every
    // attractor field after it would be read from the wrong place.
    if (r.xNode.aucTree.empty())
        r.xNode.aucTree = Key(0);
    GS2NodePart(b, r.xNode);
    b.F32(r.fRadius);
    // Version 5 added the order mode in front of the target mode and the two blueprint hashes
    // behind the target guid, so a version 4 record lacks 12 bytes in two places.
    if (r.uVersion >= 5)
        b.S32(r.iOrderMode);
    b.S32(r.iTargetMode).U32(r.uTargetGuid);
    if (r.uVersion >= 5)
        b.U32(r.uBlueprintType).U32(r.uBlueprint);
    b.U32(r.uAttracted);
    // The ownership byte decides what follows: 0 is followed by the plain key of a tree held
    // elsewhere, 1 by a whole tree record.
    if (r.aucTree.empty())
        b.U8(0).U32(0x3333);
    else
        b.U8(1).Bytes(r.aucTree);
    return b.Get();
}

class GS2AttractorTest : public GS2Fixture
{
protected:
    // Reads the record into a new attractor and activates it. The log is cleared last, so a test
    // sees nothing that was sent during this set-up; candidates therefore have to exist before the
    // pulse under test, not before a particular message here.
    Kelto_ServerNode_GS2Attractor* NewAttractor(u32 uGuid, const AttractorRecord& r)
    {
        auto* pxAttractor = new Kelto_ServerNode_GS2Attractor(uGuid);
        EXPECT_EQ(ReadInto(*pxAttractor, AttractorChunk(r)), 0u);
        // The state is applied as a level's start applies it: later changes are news.
        pxAttractor->SetActive(true);
        SeenLog().clear();
        return pxAttractor;
    }
};

// Order mode 0 makes one offer per pulse and moves on by one candidate each time. With four
// candidates the fifth pulse is back at 5361, the one offered first.
TEST_F(GS2AttractorTest, RotationOffersEachCandidateEveryFourthPulse)
{
    for (u32 uGuid : {5360u, 5361u, 5362u, 5363u})
        new Candidate(uGuid, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    Kelto_ServerNode_GS2Attractor* pxAttractor = NewAttractor(5364, AttractorRecord());
    for (int i = 0; i < 5; ++i)
        pxAttractor->Pulse();
    EXPECT_EQ(Offered(), (std::vector<u32>{5361, 5362, 5363, 5360, 5361}));
    for (const Seen& s : SeenLog())
    {
        // Sender and first word both name the attractor; the accepting side relies on the word to
        // find it.
        EXPECT_EQ(s.uFrom, 5364u);
        EXPECT_EQ(s.uWord, 5364u);
    }
}

// A sorted pulse works through the candidates until one accepts. The distances are 3 for 5370, 1
// for 5371 and 2 for 5372, so nearest first asks 5371, then 5372, which accepts, and 5370 is never
// asked.
TEST_F(GS2AttractorTest, SortedOrdersStopAtTheFirstAcceptance)
{
    new Candidate(5370, Kelto_Vector_3(3.0f, 0.0f, 0.0f));
    new Candidate(5371, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Candidate* pxAccepting = new Candidate(5372, Kelto_Vector_3(0.0f, 0.0f, 2.0f), true);
    AttractorRecord r;
    r.iOrderMode = 1;
    Kelto_ServerNode_GS2Attractor* pxNearest = NewAttractor(5373, r);
    pxNearest->Pulse();
    EXPECT_EQ(Offered(), (std::vector<u32>{5371, 5372}));
    EXPECT_EQ(pxNearest->GetAttractedGuid(), 5372u);
    // Farthest first, with nobody accepting: every qualifying candidate, far to near.
    SeenLog().clear();
    // Still accepting, 5372 would end the next pulse after two offers and 5371 would be missing
    // from the list.
    pxAccepting->m_bAccepts = false;
    // Mode 7 sorts farthest first, just like the mode 2 used in the next test.
    r.iOrderMode = 7;
    Kelto_ServerNode_GS2Attractor* pxFarthest = NewAttractor(5374, r);
    pxFarthest->Pulse();
    EXPECT_EQ(Offered(), (std::vector<u32>{5370, 5372, 5371}));
}

// The dead and the inactive candidate stand at distance 1, inside every radius used, so only their
// state can keep them out.
TEST_F(GS2AttractorTest, CandidatesQualifyByStateBlueprintAndRadius)
{
    Candidate* pxNear = new Candidate(5380, Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    Candidate* pxAtRadius = new Candidate(5381, Kelto_Vector_3(0.0f, 5.0f, 0.0f));
    new Candidate(5382, Kelto_Vector_3(500.0f, 0.0f, 0.0f));
    Candidate* pxDead = new Candidate(5383, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    pxDead->SetHealth(0.0f);
    Candidate* pxInactive = new Candidate(5384, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    pxInactive->SetActive(false);
    pxNear->SetBlueprintTypeHash(0xAA);
    pxNear->SetBlueprintHash(0xBB);
    pxAtRadius->SetBlueprintTypeHash(0xAA);
    // Shares the type hash with 5380 but not the blueprint hash, so a filter that compared the
    // type alone would offer to both.
    pxAtRadius->SetBlueprintHash(0xBC);

    struct Case
    {
        s32 iTargetMode;
        float fRadius;
        std::vector<u32> auOffered;
    } axCases[] = {
        {0, 0.0f, {5382, 5381, 5380}}, // radius 0: any distance
        {0, 5.0f, {5381, 5380}},       // exactly at the radius counts
        {2, 0.0f, {5380}},             // the blueprint's type and hash both match
    };
    for (const Case& c : axCases)
    {
        SeenLog().clear();
        AttractorRecord r;
        r.iOrderMode = 2; // farthest first, so every qualifying one is offered
        r.iTargetMode = c.iTargetMode;
        r.fRadius = c.fRadius;
        // The filter is filled in for every case, yet target mode 0 ignores it: 5382, which was
        // given no blueprint, is still offered.
        r.uBlueprintType = 0xAA;
        r.uBlueprint = 0xBB;
        Kelto_ServerNode_GS2Attractor* pxAttractor = NewAttractor(5385, r);
        pxAttractor->Pulse();
        EXPECT_EQ(Offered(), c.auOffered) << c.iTargetMode << " " << c.fRadius;
        // The next case builds an attractor with the same guid, so this one has to be gone first.
        delete pxAttractor;
    }
}

// Target mode 1 considers one guid only. Its radius test is strict, unlike the inclusive one of
// mode 0: at distance 4 a radius of 4.0 gives no offer and 4.01 does. Candidate 5391 is nearer and
// healthy but is not the target, so it must never appear.
TEST_F(GS2AttractorTest, TheSingleTargetNeedsToBeStrictlyInside)
{
    Candidate* pxTarget = new Candidate(5390, Kelto_Vector_3(0.0f, 0.0f, 4.0f));
    new Candidate(5391, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    struct Case
    {
        float fRadius;
        float fHealth;
        bool bActive;
        u32 uTarget;
        bool bOffered;
    } axCases[] = {
        {4.0f, 1.0f, true, 5390, false}, // exactly at the radius
        {4.01f, 1.0f, true, 5390, true},
        {0.0f, 1.0f, true, 5390, true},  // radius 0: any distance
        {0.0f, 0.0f, true, 5390, false}, // dead
        {0.0f, 1.0f, false, 5390, false},
        {0.0f, 1.0f, true, 999, false},
        {0.0f, 1.0f, true, 5399, false}, // nobody
    };
    for (const Case& c : axCases)
    {
        SeenLog().clear();
        // The target lives through all cases, so health and activity are set again each time;
        // otherwise the dead case would spoil those after it.
        pxTarget->SetHealth(c.fHealth);
        pxTarget->SetActive(c.bActive);
        AttractorRecord r;
        r.iTargetMode = 1;
        r.uTargetGuid = c.uTarget;
        r.fRadius = c.fRadius;
        Kelto_ServerNode_GS2Attractor* pxAttractor = NewAttractor(5392, r);
        pxAttractor->Pulse();
        EXPECT_EQ(Offered(), c.bOffered ? std::vector<u32>{5390} : std::vector<u32>{}) << c.fRadius;
        delete pxAttractor;
    }
}

TEST_F(GS2AttractorTest, PulsesComeFourTimesASecondWhileActiveAndFree)
{
    Candidate* pxActor = new Candidate(5393, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    AttractorRecord r;
    r.iTargetMode = 1;
    r.uTargetGuid = 5393;
    Kelto_ServerNode_GS2Attractor* pxAttractor = NewAttractor(5394, r);
    // The test calls UpdatePulse by hand, so membership of the update list needs a check of its
    // own.
    EXPECT_TRUE(pxAttractor->IsInUpdatableList());
    // A fixed seed makes the random pulse intervals repeat from run to run.
    Kelto_Random::Seed(77);
    // A fresh attractor pulses in its first update with time in it.
    pxAttractor->UpdatePulse(0.0f);
    EXPECT_TRUE(Offered().empty());
    pxAttractor->UpdatePulse(0.016f);
    EXPECT_EQ(Offered().size(), 1u);
    for (int i = 0; i < 200; ++i)
    {
        // Every pulse draws a new interval of 0.25 seconds give or take a tenth. With 0.25 drawn,
        // the first update takes 0.249 and must stay silent; the next takes 0.002, passes zero and
        // must pulse exactly once.
        const float fTimer = pxAttractor->GetPulseTimer();
        EXPECT_GE(fTimer, 0.225f);
        EXPECT_LE(fTimer, 0.275f);
        const size_t uBefore = Offered().size();
        pxAttractor->UpdatePulse(fTimer - 0.001f);
        EXPECT_EQ(Offered().size(), uBefore);
        pxAttractor->UpdatePulse(0.002f);
        EXPECT_EQ(Offered().size(), uBefore + 1);
    }
    // Inactive: no pulses. Activation pulses at once.
    SeenLog().clear();
    pxAttractor->SetActive(false);
    // A full second exceeds the longest interval of 0.275, so silence here cannot come from a
    // timer that is still running.
    pxAttractor->UpdatePulse(1.0f);
    EXPECT_TRUE(Offered().empty());
    pxAttractor->SetActive(true);
    EXPECT_EQ(Offered().size(), 1u);
    // Attracting: no pulses either.
    pxActor->m_bAccepts = true;
    // This pulse is accepted, which sets the attracted guid; the equally long update after it then
    // has to stay silent.
    pxAttractor->UpdatePulse(1.0f);
    EXPECT_TRUE(pxAttractor->IsAttracting());
    SeenLog().clear();
    pxAttractor->UpdatePulse(1.0f);
    EXPECT_TRUE(Offered().empty());
}

// Attraction ends in two ways. Switching the attractor off sends the actor one cancellation and
// resets the guid to 999; an actor letting go through StopAttractingMe gets no message back, and
// the attractor goes inactive.
TEST_F(GS2AttractorTest, DeactivationCancelsAndTheActorLettingGoSwitchesItOff)
{
    new Candidate(5395, Kelto_Vector_3(1.0f, 0.0f, 0.0f), true);
    AttractorRecord r;
    r.iTargetMode = 1;
    r.uTargetGuid = 5395;
    Kelto_ServerNode_GS2Attractor* pxAttractor = NewAttractor(5396, r);
    pxAttractor->Pulse();
    ASSERT_EQ(pxAttractor->GetAttractedGuid(), 5395u);
    SeenLog().clear();
    pxAttractor->SetActive(false);
    ASSERT_EQ(SeenLog().size(), 1u);
    EXPECT_EQ(SeenLog()[0].usID, KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL);
    EXPECT_EQ(SeenLog()[0].uWord, 5396u);
    EXPECT_EQ(SeenLog()[0].uFrom, 5396u);
    EXPECT_EQ(pxAttractor->GetAttractedGuid(), 999u);

    // Activated again it attracts again; the wrong actor letting go is reported, and
    // the attraction ends anyway with the attractor switched off and silent.
    pxAttractor->SetActive(true);
    // No update ran in between: activation pulsed and the actor accepted, all inside SetActive.
    ASSERT_EQ(pxAttractor->GetAttractedGuid(), 5395u);
    SeenLog().clear();
    {
        Kelto_TestAssertCapture xCapture;
        pxAttractor->StopAttractingMe(4242);
        EXPECT_TRUE(xCapture.Has(
            "Kelto_ServerNode_GS2Attractor::StopAttractingMe - wrong guid requesting (ours: 5395, requesting: 4242)"));
    }
    EXPECT_FALSE(pxAttractor->IsAttracting());
    EXPECT_FALSE(pxAttractor->IsActive());
    EXPECT_TRUE(SeenLog().empty());
    pxAttractor->UpdatePulse(1.0f);
    EXPECT_TRUE(SeenLog().empty());
}

// The record itself names the attracted actor, so no pulse is needed. Actor 5398 occupies the node
// at the same time, which shows who gets a command: exactly one log entry means the occupier was
// passed over.
TEST_F(GS2AttractorTest, WhileAttractingCommandsReachTheAttractedActor)
{
    new Candidate(5397, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    NewActor(5398);
    AttractorRecord r;
    r.uAttracted = 5397;
    Kelto_ServerNode_GS2Attractor* pxAttractor = NewAttractor(5399, r);
    ASSERT_TRUE(pxAttractor->IsAttracting());
    pxAttractor->EnterNode(5398);
    for (u16 usID : {58, 66, 99, 100, 101, 103, 105})
    {
        SeenLog().clear();
        EXPECT_TRUE(Deliver(*pxAttractor, usID));
        ASSERT_EQ(SeenLog().size(), 1u) << usID;
        EXPECT_EQ(SeenLog()[0].uWho, 5397u);
        // Deliver sends as guid 5, so seeing 5399 shows that the attractor puts itself in as the
        // sender.
        EXPECT_EQ(SeenLog()[0].uFrom, 5399u);
        EXPECT_TRUE(SeenLog()[0].bGuaranteed);
    }
    // Other relays go to the node's occupiers, once.
    SeenLog().clear();
    Deliver(*pxAttractor, KELTO_MSG_CONTAINER_CHANGE_STATE);
    EXPECT_EQ(IDsSeenBy(5398), (std::vector<u16>{KELTO_MSG_CONTAINER_CHANGE_STATE}));
    EXPECT_TRUE(IDsSeenBy(5397).empty());
    // Not attracting: the node relays them to its occupiers.
    pxAttractor->StopAttractingMe(5397);
    SeenLog().clear();
    Deliver(*pxAttractor, KELTO_MSG_VESK_GS2_USE_NODE);
    EXPECT_EQ(IDsSeenBy(5398), (std::vector<u16>{KELTO_MSG_VESK_GS2_USE_NODE}));
    EXPECT_TRUE(IDsSeenBy(5397).empty());
}

// A version 4 record has no order mode and no blueprint filter, so both must come out as 0 while
// the fields around them stay in step.
TEST_F(GS2AttractorTest, RecordsOfBothVersionsAndTheEnRouteTree)
{
    AttractorRecord r;
    r.uVersion = 4;
    r.fRadius = 3.5f;
    r.iTargetMode = 1;
    r.uTargetGuid = 4321;
    r.uAttracted = 1234;
    r.xNode.usWaypoint = 12;
    Kelto_ServerNode_GS2Attractor* pxOld = NewAttractor(5330, r);
    EXPECT_EQ(pxOld->GetOrderMode(), 0);
    EXPECT_EQ(pxOld->GetBlueprintFilter().m_uTypeHashID, 0u);
    EXPECT_EQ(pxOld->GetRadius(), 3.5f);
    EXPECT_EQ(pxOld->GetTargetGuid(), 4321u);
    EXPECT_EQ(pxOld->GetAttractedGuid(), 1234u);
    EXPECT_EQ(pxOld->GetEnRouteTreeKey(), 0x3333u);
    EXPECT_EQ(pxOld->GetWaypointID(), 12);
    EXPECT_TRUE(pxOld->IsClassification(KeltoEntityClass_GS2Attractor));
    EXPECT_TRUE(pxOld->IsClassification(KeltoEntityClass_GS2Node));
    EXPECT_EQ(Kelto_ServerNode_GS2Attractor::FindByGUID(5330), pxOld);
    EXPECT_EQ(Kelto_ServerNode_GS2Node::FindByGUID(5330), pxOld);

    // Version 5 with an owned en-route tree, written and read back.
    r.uVersion = 5;
    r.iOrderMode = 1;
    r.uBlueprintType = 0xAA;
    r.uBlueprint = 0xBB;
    r.aucTree = TreeRecord(0x99);
    r.xNode.uFlags = 1 | (1u << 13);
    r.xNode.aucTree = TreeRecord(0x98);
    Kelto_ServerNode_GS2Attractor* pxNew = NewAttractor(5331, r);
    EXPECT_TRUE(pxNew->OwnsEnRouteTree());
    // The key 0x99 stored in the record is not kept. An owned tree is registered under a hash of a
    // name containing the attractor's guid, so the copy with guid 5332 does not collide with this
    // one.
    EXPECT_EQ(pxNew->GetEnRouteTreeKey(), Kelto_GetHashID("GS2 Attractor 5331 En-Route BT"));
    EXPECT_NE(pxNew->GetEnRouteTree(), nullptr);
    EXPECT_EQ(pxNew->GetBehaviourTreeKey(), Kelto_GetHashID("GS2 Node 5331 BT"));
    EXPECT_EQ(pxNew->GetBlueprintFilter().m_uBlueprintHashID, 0xBBu);
    const std::vector<u8> auc = Written(*pxNew);
    Kelto_ServerNode_GS2Attractor* pxCopy = new Kelto_ServerNode_GS2Attractor(5332);
    EXPECT_EQ(ReadInto(*pxCopy, auc), 0u);
    EXPECT_EQ(pxCopy->GetOrderMode(), 1);
    EXPECT_EQ(pxCopy->GetBlueprintFilter().m_uTypeHashID, 0xAAu);
    EXPECT_TRUE(pxCopy->OwnsEnRouteTree());
    // Two attractors with two owned trees each, one for the node and one en route. The version 4
    // attractor holds only keys and adds none.
    EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 4u);
    delete pxNew;
    delete pxCopy;
    EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 0u);

    {
        Kelto_TestAssertCapture xCapture;
        r.uVersion = 3;
        r.xNode.uFlags = 1;
        r.xNode.aucTree = Key(0);
        Kelto_ServerNode_GS2Attractor xUnknown(5333);
        ReadInto(xUnknown, AttractorChunk(r));
        EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_GS2Attractor::ReadFromChunkStream - unhandled chunk version (3)"));
        // The record says 3.5, so a radius of 0 shows that the attractor's own fields were not
        // taken over.
        EXPECT_EQ(xUnknown.GetRadius(), 0.0f);
        // An unreadable en-route tree is dropped.
        r.uVersion = 5;
        r.aucTree = BadTreeRecord();
        Kelto_ServerNode_GS2Attractor xBadTree(5334);
        ReadInto(xBadTree, AttractorChunk(r));
        // The record's ownership byte is 1, but ownership follows whether the tree could be read.
        EXPECT_FALSE(xBadTree.OwnsEnRouteTree());
        EXPECT_EQ(xBadTree.GetEnRouteTreeKey(), 0u);
    }
}
} // namespace
