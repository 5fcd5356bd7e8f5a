/*
 * Tests the stored records, the GUID lists and the class ids of the game's location nodes. Records
 * are built byte by byte or written by a node, then read back, and the count of unread bytes that
 * ReadInto returns shows whether reader and layout agree. The list tests make nodes directly and
 * look them up by GUID, while the class test goes through the entity registry, which it has to
 * fill first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/locations/coverpoint/talmor_servernode_coverpointnode.h"
#include "project/talmor/game/independent/entity/locations/guardzone/talmor_servernode_guardzone.h"
#include "project/talmor/game/independent/entity/locations/shootat/talmor_serverentity_shootat.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/game/independent/entity/locations/talmor_servernode_orientednode.h"
#include "tests/project/talmor/game/independent/entity/locations/talmor_locationnode_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace talmor_node_test;

namespace
{
// Gives these tests a suite name of their own; they need no registered classes because they create
// their nodes with new.
typedef NodeFixture LocationNodeRecordTest;

// A game oriented-node record of the version, with the given trailing words.
std::vector<u8> OrientedRecord(u32 uVersion, const std::vector<u32>& auWords, Vec xPosition = {1, 2, 3})
{
    Kelto_TestBytes b;
    b.U32(uVersion);
    EngineOriented(b, xPosition);
    // The words go out as they are, so a float field has to be passed through FloatBits.
    for (u32 u : auWords)
        b.U32(u);
    return b.Get();
}

// Copies the bit pattern. A cast would convert the value instead: 4.0f has to be stored as
// 0x40800000, not as 4.
u32 FloatBits(float f)
{
    u32 u = 0;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST_F(LocationNodeRecordTest, OrientedNodeKeepsItsSixValuesAcrossVersions)
{
    Talmor_ServerNode_OrientedNode* pxWritten = new Talmor_ServerNode_OrientedNode(6001);
    pxWritten->SetPosition(Kelto_Vector_3(4, 5, 6));
    pxWritten->m_uUserValue1 = 11;
    pxWritten->m_uPatrolIndex = 7;
    pxWritten->m_fUserValue1 = 2.5f;
    pxWritten->m_fUserValue2 = -1.25f;
    pxWritten->m_uUserValue2 = 13;
    pxWritten->m_uUserFlags = 1;
    const std::vector<u8> auBytes = Written(*pxWritten);
    u32 uFirst = 0;
    std::memcpy(&uFirst, auBytes.data(), 4);
    EXPECT_EQ(uFirst, 2u);

    Talmor_ServerNode_OrientedNode* pxRead = new Talmor_ServerNode_OrientedNode(6002);
    EXPECT_EQ(ReadInto(*pxRead, auBytes), 0u);
    EXPECT_EQ(pxRead->GetPosition(), Kelto_Vector_3(4, 5, 6));
    EXPECT_EQ(pxRead->m_uUserValue1, 11u);
    EXPECT_EQ(pxRead->m_uPatrolIndex, 7u);
    EXPECT_EQ(pxRead->m_fUserValue1, 2.5f);
    EXPECT_EQ(pxRead->m_fUserValue2, -1.25f);
    EXPECT_EQ(pxRead->m_uUserValue2, 13u);
    EXPECT_EQ(pxRead->m_uUserFlags, 1u);
    EXPECT_EQ(Written(*pxRead), auBytes);

    // Version 1 holds one more word between the flags and the second value.
    Talmor_ServerNode_OrientedNode* pxOld = new Talmor_ServerNode_OrientedNode(6003);
    // In order: first user value 21, patrol index 3, the two floats, flags 1, the extra word
    // 0xDEAD, second user value 22. A reader that missed the extra word would load 0xDEAD as the
    // second user value and leave 4 bytes over.
    EXPECT_EQ(ReadInto(*pxOld, OrientedRecord(1, {21, 3, FloatBits(4.0f), FloatBits(8.0f), 1, 0xDEAD, 22})), 0u);
    EXPECT_EQ(pxOld->m_uUserValue1, 21u);
    EXPECT_EQ(pxOld->m_uPatrolIndex, 3u);
    EXPECT_EQ(pxOld->m_fUserValue1, 4.0f);
    EXPECT_EQ(pxOld->m_fUserValue2, 8.0f);
    EXPECT_EQ(pxOld->m_uUserFlags, 1u);
    EXPECT_EQ(pxOld->m_uUserValue2, 22u);

    // An unknown version reads the engine record and keeps the defaults.
    Kelto_TestAssertCapture xCapture;
    Talmor_ServerNode_OrientedNode* pxNew = new Talmor_ServerNode_OrientedNode(6004);
    // The 8 bytes left are the two words of 99. The position is still loaded, because the engine
    // record comes before the part that depends on the version.
    EXPECT_EQ(ReadInto(*pxNew, OrientedRecord(3, {99, 99})), 8u);
    EXPECT_TRUE(xCapture.Has("Talmor_ServerNode_OrientedNode::ReadFromChunkStream - unhandled chunk version (3)"));
    EXPECT_EQ(pxNew->GetPosition(), Kelto_Vector_3(1, 2, 3));
    // These are the values a new node starts with; a 99 in either of the first two would mean that
    // the unknown part had been read.
    EXPECT_EQ(pxNew->m_uUserValue1, 1u);
    EXPECT_EQ(pxNew->m_uPatrolIndex, 1u);
    EXPECT_EQ(pxNew->m_fUserValue1, 10.0f);
    EXPECT_EQ(pxNew->m_fUserValue2, 5.0f);
}

TEST_F(LocationNodeRecordTest, GameRecordsStartWithTheirOwnVersion)
{
    struct Case
    {
        const char* szClass;
        std::function<Kelto_Entity_Server*()> fnMake;
        s32 iVersion;
    };
    const std::vector<Case> axCases = {
        {"guard zone", [] { return new Talmor_ServerNode_GuardZone(6101); }, 1000},
        {"cover point", [] { return new Talmor_ServerNode_CoverpointNode(6102); }, 0},
        {"tactical node", [] { return new Talmor_ServerEntity_TacticalNode(6103); }, 2},
        {"shoot-at", [] { return new Talmor_ServerEntity_ShootAt(6104); }, 1},
        {"anchor", [] { return new Talmor_ServerNode_AnchorPoint(6105); }, 100},
        {"sniper point", [] { return new Talmor_ServerNode_SniperPoint(6106); }, 10},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szClass);
        Kelto_Entity_Server* pxEntity = x.fnMake();
        const std::vector<u8> auBytes = Written(*pxEntity);
        s32 iFirst = -1;
        s32 iEngine = -1;
        std::memcpy(&iFirst, auBytes.data(), 4);
        std::memcpy(&iEngine, auBytes.data() + 4, 4);
        EXPECT_EQ(iFirst, x.iVersion);
        // Then the engine's record with the engine's own version.
        EXPECT_GE(iEngine, 0);
        // The range allows for the different engine versions of the six classes, yet it catches
        // some mix-ups: the guard zone's 1000 or the anchor's 100 written twice would exceed 12.
        EXPECT_LE(iEngine, 12);
    }

    // The guard zone's setting and its guard points come back.
    Talmor_ServerNode_GuardZone* pxZone = new Talmor_ServerNode_GuardZone(6111);
    // The first word is 77, not the 1000 a guard zone writes, and the record is still read to its
    // end. The two point GUIDs 5 and 6 belong to no node in this test: the zone counts what is
    // listed, not what exists. The last word is the extra setting.
    Kelto_TestBytes b;
    b.U32(77).S32(2);
    NodePart(b, 3, 0x2001);
    b.S32(2).U32(5).U32(6).F32(5.0f).U32(0).S32(0).U32(42);
    EXPECT_EQ(ReadInto(*pxZone, b.Get()), 0u);
    EXPECT_EQ(pxZone->GetExtraSetting(), 42u);
    EXPECT_EQ(pxZone->GetNumGuardPoints(), 2);
    Talmor_ServerNode_GuardZone* pxZoneCopy = new Talmor_ServerNode_GuardZone(6112);
    EXPECT_EQ(ReadInto(*pxZoneCopy, Written(*pxZone)), 0u);
    EXPECT_EQ(pxZoneCopy->GetExtraSetting(), 42u);
    // Compared with the first zone's output and not with the bytes above, whose first word 77 the
    // zone does not write back.
    EXPECT_EQ(Written(*pxZoneCopy), Written(*pxZone));
}

TEST_F(LocationNodeRecordTest, RegistriesFindTheirOwnAndKeepTheFirstOfAGuid)
{
    Talmor_ServerNode_OrientedNode* pxFirst = new Talmor_ServerNode_OrientedNode(6201);
    {
        // The capture has to exist before the second node, whose constructor reports the duplicate
        // GUID.
        Kelto_TestAssertCapture xCapture;
        Talmor_ServerNode_OrientedNode* pxSecond = new Talmor_ServerNode_OrientedNode(6201);
        EXPECT_TRUE(xCapture.Has("Object (GUID 6201) already exists in hashed list"));
        EXPECT_EQ(Talmor_ServerNode_OrientedNode::FindByGUID(6201), pxFirst);
        // Its end leaves the first one listed.
        delete pxSecond;
    }
    // The second node was never listed, so its removal must go by object; removal by GUID would
    // have taken the first one out.
    EXPECT_EQ(Talmor_ServerNode_OrientedNode::FindByGUID(6201), pxFirst);

    new Talmor_ServerNode_GuardZone(6202);
    new Talmor_ServerEntity_TacticalNode(6203);
    new Talmor_ServerEntity_ShootAt(6204);
    new Talmor_ServerNode_AnchorPoint(6205);
    new Talmor_ServerNode_SniperPoint(6206);
    const std::vector<std::pair<const char*, std::function<bool(u32)>>> axRegistries = {
        {"oriented node", [](u32 u) { return Talmor_ServerNode_OrientedNode::FindByGUID(u) != nullptr; }},
        {"guard zone", [](u32 u) { return Talmor_ServerNode_GuardZone::FindByGUID(u) != nullptr; }},
        {"tactical node", [](u32 u) { return Talmor_ServerEntity_TacticalNode::FindByGUID(u) != nullptr; }},
        {"shoot-at", [](u32 u) { return Talmor_ServerEntity_ShootAt::FindByGUID(u) != nullptr; }},
        {"anchor", [](u32 u) { return Talmor_ServerNode_AnchorPoint::FindByGUID(u) != nullptr; }},
        {"sniper point", [](u32 u) { return Talmor_ServerNode_SniperPoint::FindByGUID(u) != nullptr; }},
    };
    for (size_t i = 0; i < axRegistries.size(); ++i)
    {
        SCOPED_TRACE(axRegistries[i].first);
        // The nodes 6201 to 6206 were created in the order of the table, so registry i owns GUID
        // 6201 + i. Each list is asked for all six and may find just its own, which shows that the
        // classes do not share a list.
        for (size_t j = 0; j < axRegistries.size(); ++j)
            EXPECT_EQ(axRegistries[i].second(6201 + (u32)j), i == j);
        EXPECT_FALSE(axRegistries[i].second(999));
    }
    // Each registry has the bin count of its class.
    EXPECT_EQ(Talmor_ServerNode_OrientedNode::GetList().GetNumBins(), 4u);
    EXPECT_EQ(Talmor_ServerNode_GuardZone::GetList().GetNumBins(), 4u);
    EXPECT_EQ(Talmor_ServerEntity_TacticalNode::GetList().GetNumBins(), 8u);
    EXPECT_EQ(Talmor_ServerEntity_ShootAt::GetList().GetNumBins(), 4u);
    EXPECT_EQ(Talmor_ServerNode_AnchorPoint::GetList().GetNumBins(), 8u);
    EXPECT_EQ(Talmor_ServerNode_SniperPoint::GetList().GetNumBins(), 4u);

    // A destroyed node leaves its registry.
    Kelto_ServerEntity_Node* pxGone = new Talmor_ServerNode_AnchorPoint(6210);
    // Deleted through the engine's base pointer, so the node leaves its list only if destruction
    // reaches the game class.
    delete pxGone;
    EXPECT_EQ(Talmor_ServerNode_AnchorPoint::FindByGUID(6210), nullptr);
}

// Shuts the registry down after each test; the test itself calls RegisterAll before it creates an
// entity by class id.
class LocationNodeClassTest : public NodeFixture
{
protected:
    void TearDown() override
    {
        NodeFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
    }
};

TEST_F(LocationNodeClassTest, GameClassesCreateGameNodesAndEngineOnesStay)
{
    Kelto_EntityClass_Registry::RegisterAll();
    struct Case
    {
        u16 usClass;
        std::function<bool(Kelto_Entity_Server*)> fnIsKind;
    };
    const std::vector<Case> axCases = {
        {0x8003, [](Kelto_Entity_Server* p) { return dynamic_cast<Talmor_ServerNode_OrientedNode*>(p) != nullptr; }},
        {0x8004, [](Kelto_Entity_Server* p) { return dynamic_cast<Talmor_ServerNode_GuardZone*>(p) != nullptr; }},
        {0x8005, [](Kelto_Entity_Server* p) { return dynamic_cast<Talmor_ServerNode_CoverpointNode*>(p) != nullptr; }},
        {0x8009, [](Kelto_Entity_Server* p) { return dynamic_cast<Talmor_ServerNode_SniperPoint*>(p) != nullptr; }},
        {0x800E, [](Kelto_Entity_Server* p) { return dynamic_cast<Talmor_ServerNode_AnchorPoint*>(p) != nullptr; }},
        {0x800F, [](Kelto_Entity_Server* p) { return dynamic_cast<Talmor_ServerEntity_TacticalNode*>(p) != nullptr; }},
        {0x801C, [](Kelto_Entity_Server* p) { return dynamic_cast<Talmor_ServerEntity_ShootAt*>(p) != nullptr; }},
        // The engine's own kinds stay engine nodes.
        {54, [](Kelto_Entity_Server* p) {
             // The first cast alone would also accept a game class derived from the engine one, so
             // the second has to fail.
             return dynamic_cast<Kelto_ServerNode_OrientedNode*>(p) && !dynamic_cast<Talmor_ServerNode_OrientedNode*>(p);
         }},
        {56, [](Kelto_Entity_Server* p) {
             return dynamic_cast<Kelto_ServerNode_Coverpoint*>(p) && !dynamic_cast<Talmor_ServerNode_CoverpointNode*>(p);
         }},
        {57, [](Kelto_Entity_Server* p) {
             return dynamic_cast<Kelto_ServerNode_GuardZone*>(p) && !dynamic_cast<Talmor_ServerNode_GuardZone*>(p);
         }},
    };
    u32 uGuid = 6300;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.usClass);
        // Each entity gets a GUID of its own, from 6301 on, because a repeated one would be
        // reported and not listed.
        Kelto_Entity_Server* pxEntity = Kelto_EntityClass_Registry::CreateServerEntity(x.usClass, ++uGuid);
        ASSERT_NE(pxEntity, nullptr);
        EXPECT_TRUE(x.fnIsKind(pxEntity));
        EXPECT_TRUE(pxEntity->IsClassification(x.usClass));
    }
}
} // namespace
