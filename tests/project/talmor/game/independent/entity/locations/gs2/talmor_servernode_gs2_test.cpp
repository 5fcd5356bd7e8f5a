/*
 * Checks the game's GS2 node and attractor where they extend the engine's classes: which class the
 * registry creates, how the game's version words wrap the engine's records, and that a message or
 * a pulse is not acted on by both layers. Pulse offers are caught by a static delivery hook, which
 * notes the receiver and can accept on its behalf. The fixture installs the hook and clears its
 * state before each test; the message test removes it so that actors receive their messages
 * directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/locations/gs2/talmor_servernode_gs2attractor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "tests/kelto/independent/entity/locations/gs2/kelto_gs2_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_gs2_test;
using kelto_node_test::ReadInto;
using kelto_node_test::Written;

namespace
{
// Offers that reach server entities, seen before delivery; the named actor accepts
// when told to.
struct Offers
{
    // Kept in a function-local static because the hook is a plain static function with no fixture
    // to reach.
    static std::vector<u32>& To()
    {
        static std::vector<u32> s_au;
        return s_au;
    }
    static bool& Accept()
    {
        static bool s_b = false;
        return s_b;
    }
    // Takes attractor pulses only and returns false for every other message.
    static bool Hook(Kelto_Message* pxMessage)
    {
        if (pxMessage->GetID() != KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE)
            return false;
        To().push_back(pxMessage->GetToGuid());
        u32 uAttractor = 0;
        // The pulse carries the GUID of the attractor that sent it at the start of its data.
        pxMessage->ReadU32(0, uAttractor);
        // Acceptance happens inside the hook, so the attractor already has its attracted actor by
        // the time Pulse returns.
        if (Accept())
            Kelto_ServerNode_GS2Attractor::FindByGUID(uAttractor)->SetAttractedGuid(pxMessage->GetToGuid());
        return true;
    }
};

class TalmorGS2Test : public GS2Fixture
{
protected:
    void SetUp() override
    {
        GS2Fixture::SetUp();
        Kelto_Physics_System::Initialise();
        Kelto_Entity_System::SetServerDeliveryHook(&Offers::Hook);
        // Both values outlive a test, so an earlier test's offers and acceptance have to be
        // cleared.
        Offers::To().clear();
        Offers::Accept() = false;
    }
    void TearDown() override
    {
        GS2Fixture::TearDown();
        Talmor_PlayerInfo_Stats::DestroyAll();
        // The remaining physics objects are destroyed while the physics system still exists.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }
};

TEST_F(TalmorGS2Test, TheGameOwnsClassesEightyAndEightyTwo)
{
    Kelto_EntityClass_Registry::RegisterAll();
    Kelto_Entity_Server* pxNode = Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_GS2Node, 5310);
    Kelto_Entity_Server* pxSpline = Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_GS2Spline, 5311);
    Kelto_Entity_Server* pxAttractor =
        Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_GS2Attractor, 5312);
    // Node and attractor come out as the game's classes, while the spline stays the engine's own.
    EXPECT_NE(dynamic_cast<Talmor_ServerNode_GS2Node*>(pxNode), nullptr);
    EXPECT_EQ(dynamic_cast<Talmor_ServerNode_GS2Attractor*>(pxNode), nullptr);
    EXPECT_NE(dynamic_cast<Kelto_ServerNode_GS2Spline*>(pxSpline), nullptr);
    EXPECT_NE(dynamic_cast<Talmor_ServerNode_GS2Attractor*>(pxAttractor), nullptr);
    EXPECT_TRUE(pxAttractor->IsClassification(KeltoEntityClass_GS2Attractor));
    // A class also answers to the classes it builds on, so an attractor counts as a node, but a
    // plain node does not count as an attractor.
    EXPECT_TRUE(pxAttractor->IsClassification(KeltoEntityClass_GS2Node));
    EXPECT_TRUE(pxAttractor->IsClassification(KeltoEntityClass_OrientedNode));
    EXPECT_FALSE(pxAttractor->IsClassification(KeltoEntityClass_GS2Spline));
    EXPECT_TRUE(pxNode->IsClassification(KeltoEntityClass_GS2Node));
    EXPECT_FALSE(pxNode->IsClassification(KeltoEntityClass_GS2Attractor));
    // Every registry finds the one object.
    EXPECT_EQ(Talmor_ServerNode_GS2Node::FindByGUID(5310), pxNode);
    EXPECT_EQ(Talmor_ServerNode_GS2Attractor::FindByGUID(5312), pxAttractor);
    // Each registry hands out its own base type, so the object is cast to that type before the
    // pointers are compared.
    EXPECT_EQ(Talmor_ServerNode_GS2Node::FindByGUID(5312), dynamic_cast<Talmor_ServerNode_GS2Node*>(pxAttractor));
    EXPECT_EQ(Kelto_ServerNode_GS2Node::FindByGUID(5312), dynamic_cast<Kelto_ServerNode_GS2Node*>(pxAttractor));
    EXPECT_EQ(Kelto_ServerNode_GS2Attractor::FindByGUID(5312),
              dynamic_cast<Kelto_ServerNode_GS2Attractor*>(pxAttractor));
    // Deleted through any base, it leaves every registry.
    delete static_cast<Kelto_ServerNode_GS2Node*>(dynamic_cast<Talmor_ServerNode_GS2Attractor*>(pxAttractor));
    // The object is gone and pxAttractor with it, so from here on only the GUID is used.
    EXPECT_EQ(Talmor_ServerNode_GS2Attractor::FindByGUID(5312), nullptr);
    EXPECT_EQ(Talmor_ServerNode_GS2Node::FindByGUID(5312), nullptr);
    EXPECT_EQ(Kelto_ServerNode_GS2Node::FindByGUID(5312), nullptr);
    EXPECT_EQ(Kelto_ServerNode_GS2Attractor::FindByGUID(5312), nullptr);
}

TEST_F(TalmorGS2Test, NodeRecordsWithAndWithoutTheGameWrapper)
{
    NodeRecord r;
    r.aucTree = Key(0x4444);
    r.usWaypoint = 3;
    // These engine bytes serve both as input without the wrapper and as the expected tail of what
    // the game writes.
    const std::vector<u8> aucEngine = NodeChunk(r);
    // An engine record loads as it is.
    Talmor_ServerNode_GS2Node xNode(5313);
    ASSERT_EQ(ReadInto(xNode, aucEngine), 0u);
    EXPECT_EQ(xNode.GetBehaviourTreeKey(), 0x4444u);
    // The game's record is the wrapper word, then the engine record.
    const std::vector<u8> aucGame = Written(xNode);
    ASSERT_EQ(aucGame.size(), aucEngine.size() + 4);
    // Low byte first, these four bytes are 0x000F4240, which is 1000000, the game's version word.
    EXPECT_EQ(std::vector<u8>(aucGame.begin(), aucGame.begin() + 4), (std::vector<u8>{0x40, 0x42, 0x0F, 0x00}));
    EXPECT_EQ(std::vector<u8>(aucGame.begin() + 4, aucGame.end()), aucEngine);
    Talmor_ServerNode_GS2Node xCopy(5314);
    EXPECT_EQ(ReadInto(xCopy, aucGame), 0u);
    EXPECT_EQ(xCopy.GetWaypointID(), 3);
    // A later game version is reported.
    std::vector<u8> aucLater = aucGame;
    // Raising the low byte from 0x40 to 0x41 makes the word 1000001, the number the report has to
    // contain.
    aucLater[0] = 0x41;
    Kelto_TestAssertCapture xCapture;
    Talmor_ServerNode_GS2Node xLater(5315);
    ReadInto(xLater, aucLater);
    EXPECT_TRUE(
        xCapture.Has("Talmor_ServerNode_GS2Node::ReadFromChunkStream - unhandled chunk version (1000001)"));
}

TEST_F(TalmorGS2Test, TheAttractorsWrapperHoldsOnlyItsVersionWord)
{
    Talmor_ServerNode_GS2Attractor xAttractor(5316);
    xAttractor.EnterNode(71);
    const std::vector<u8> auc = Written(xAttractor);
    // s32 0, the engine attractor record (version 5, with the node inside), s32 1000000.
    Kelto_ServerNode_GS2Attractor xEngine(5317);
    xEngine.EnterNode(71);
    const std::vector<u8> aucEngine = Written(xEngine);
    // The game adds one word in front and one behind, 8 bytes in all.
    ASSERT_EQ(auc.size(), 4 + aucEngine.size() + 4);
    EXPECT_EQ(std::vector<u8>(auc.begin(), auc.begin() + 4), (std::vector<u8>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<u8>(auc.end() - 4, auc.end()), (std::vector<u8>{0x40, 0x42, 0x0F, 0x00}));
    Talmor_ServerNode_GS2Attractor xCopy(5318);
    EXPECT_EQ(ReadInto(xCopy, auc), 0u);
    // The occupier entered before writing comes back, so the engine's part is read from its proper
    // place behind the first word.
    EXPECT_EQ(xCopy.m_xOccupierGuids.GetCount(), 1u);
    std::vector<u8> aucLater = auc;
    // Changes the leading word from 0 to 1; the 1000000 at the end stays as it was.
    aucLater[0] = 1;
    Kelto_TestAssertCapture xCapture;
    Talmor_ServerNode_GS2Attractor xLater(5319);
    EXPECT_EQ(ReadInto(xLater, aucLater), 0u);
    EXPECT_TRUE(xCapture.Has("Talmor_ServerNode_GS2Attractor::ReadFromChunkStream - unhandled chunk version (1)"));
}

TEST_F(TalmorGS2Test, EachMessageIsHandledOnce)
{
    Talmor_ServerNode_GS2Attractor xAttractor(5320);
    xAttractor.SetActive(true);
    // With the hook out of the way the messages go to the actors, whose log the checks below read.
    Kelto_Entity_System::SetServerDeliveryHook(nullptr);
    NewActor(5321);
    NewActor(5322);
    xAttractor.EnterNode(5321);
    EXPECT_TRUE(Deliver(xAttractor, KELTO_MSG_CONTAINER_CHANGE_STATE));
    // The list has to hold exactly one entry; if the game's and the engine's handler both passed
    // the message on, the ID would appear twice.
    EXPECT_EQ(IDsSeenBy(5321), (std::vector<u16>{KELTO_MSG_CONTAINER_CHANGE_STATE}));
    // Attracting: the node's occupiers and the attracted actor each get a command once.
    SeenLog().clear();
    // Actor 5322 is attracted without having entered the node, so it can be reached only as the
    // attracted actor, and 5321 only as an occupier.
    xAttractor.SetAttractedGuid(5322);
    EXPECT_TRUE(Deliver(xAttractor, KELTO_MSG_VESK_GS2_TAKE_LINK));
    EXPECT_EQ(IDsSeenBy(5321), (std::vector<u16>{KELTO_MSG_VESK_GS2_TAKE_LINK}));
    EXPECT_EQ(IDsSeenBy(5322), (std::vector<u16>{KELTO_MSG_VESK_GS2_TAKE_LINK}));
    // Neither handler takes it: not handled.
    EXPECT_FALSE(Deliver(xAttractor, KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL));
}

TEST_F(TalmorGS2Test, TheNamedActorIsAttractedStrictlyInsideTheRadius)
{
    Talmor_ServerEntity_Actor::Create(5323);
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(5323);
    ASSERT_NE(pxActor, nullptr);
    pxActor->SetActive(true);
    Talmor_ServerNode_GS2Attractor xAttractor(5324);
    // Written by hand to control the radius and the named actor: the game's leading word 0, engine
    // version 5, the node, then the radius 4.0 and further on the GUID 5323, closed by the game's
    // 1000000.
    Kelto_TestBytes b;
    b.S32(0).U32(5);
    NodeRecord xNode;
    xNode.aucTree = Key(0);
    GS2NodePart(b, xNode);
    b.F32(4.0f).S32(0).S32(1).U32(5323).U32(0).U32(0).U32(999).U8(0).U32(0).S32(1000000);
    ASSERT_EQ(ReadInto(xAttractor, b.Get()), 0u);
    xAttractor.SetActive(true);

    // The first two cases differ in distance alone: at 4.0 the test against the radius fails, at
    // 3.0 it passes and gives one offer. The other two stay at 3.0 and change one condition each,
    // health and then the active flag.
    struct Case
    {
        Kelto_Vector_3 xPosition;
        float fHealth;
        bool bActive;
        size_t uOffers;
    } axCases[] = {
        {Kelto_Vector_3(0.0f, 0.0f, 4.0f), 100.0f, true, 0}, // exactly at the radius
        {Kelto_Vector_3(0.0f, 0.0f, 3.0f), 100.0f, true, 1}, // once, not by the engine and the game both
        {Kelto_Vector_3(0.0f, 0.0f, 3.0f), 0.0f, true, 0},   // dead
        {Kelto_Vector_3(0.0f, 0.0f, 3.0f), 100.0f, false, 0},
    };
    for (const Case& c : axCases)
    {
        Offers::To().clear();
        pxActor->SetPosition(c.xPosition);
        pxActor->SetHealth(c.fHealth);
        pxActor->SetActive(c.bActive);
        // Called directly, so the outcome does not depend on the time between pulses.
        xAttractor.Pulse();
        EXPECT_EQ(Offers::To().size(), c.uOffers) << c.xPosition.z << " " << c.fHealth << " " << c.bActive;
        for (u32 u : Offers::To())
            EXPECT_EQ(u, 5323u);
    }
    // An actor that accepts the first offer gets no second one, and none while attracted.
    pxActor->SetHealth(100.0f);
    pxActor->SetActive(true);
    Offers::To().clear();
    Offers::Accept() = true;
    xAttractor.Pulse();
    EXPECT_EQ(Offers::To().size(), 1u);
    EXPECT_EQ(xAttractor.GetAttractedGuid(), 5323u);
    // Both ways of advancing the attractor are tried while 5323 is attracted, and the count has to
    // stay at 1.
    xAttractor.Update();
    xAttractor.UpdatePulse(1.0f);
    EXPECT_EQ(Offers::To().size(), 1u);
}
} // namespace
