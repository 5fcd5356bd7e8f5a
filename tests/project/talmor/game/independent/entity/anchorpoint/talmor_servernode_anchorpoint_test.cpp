/*
 * Drives the server anchor point and shoot-at entities through member calls and through hand-built
 * chunk records. AnchorFields lays out the part of an anchor record that follows the node,
 * AnchorRecord puts a version word and node part before it, and ReadInto feeds the bytes to an
 * entity and returns how many stayed unread. Written gives the bytes back, so a round trip is
 * checked by writing the copy again and comparing. ActorDouble supplies the actors that an anchor
 * finds by guid; it must be set up before an anchor is asked to remove, activate or deactivate.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/locations/shootat/talmor_serverentity_shootat.h"
#include "tests/project/talmor/game/independent/entity/locations/talmor_locationnode_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace talmor_node_test;

namespace
{
// TEST_F takes the suite name from the fixture's name, so two aliases give two suites on one
// fixture.
typedef NodeFixture AnchorPointTest;
typedef NodeFixture ShootAtTest;

// Copies the guids out in list order, so the comparisons below check order and repeats as well as
// content.
std::vector<u32> Actors(const Talmor_ServerNode_AnchorPoint& rxAnchor)
{
    std::vector<u32> au;
    for (u32 u = 0; u < rxAnchor.GetNumActors(); ++u)
        au.push_back(rxAnchor.GetActorGuid(u));
    return au;
}

// An anchor record of the version: the node part at (1, 2, 3) and then the given bytes.
std::vector<u8> AnchorRecord(u32 uVersion, const std::vector<u8>& aucRest)
{
    Kelto_TestBytes b;
    b.U32(uVersion);
    NodePart(b, 3, 0x2001, {1, 2, 3});
    b.Bytes(aucRest);
    return b.Get();
}

// The version-100 fields after the node part: actors, an empty volume group, then the values.
std::vector<u8> AnchorFields(const std::vector<u32>& auActors, s32 iExtra, bool bUseVolumes, float fRadius,
                             bool bRestricts)
{
    Kelto_TestBytes b;
    // The count comes first. A test that wants a broken count builds its own bytes instead of
    // calling this.
    b.U32((u32)auActors.size());
    for (u32 u : auActors)
        b.U32(u);
    // The group writes its own empty form here, so these records follow its format without
    // repeating it. Just the bytes up to the stream position are taken; spare buffer after them
    // would be read as the extra value.
    Kelto_VolumeGroup xEmpty;
    Kelto_Chunk_Memory_Stream xGroup(64, true);
    xEmpty.Write(xGroup, false);
    b.Bytes(std::vector<u8>(xGroup.GetBuffer(), xGroup.GetBuffer() + xGroup.GetPosition()));
    // Ten bytes close the record: four for the extra value, one flag, four for the radius, one
    // flag.
    b.S32(iExtra).U8(bUseVolumes ? 1 : 0).F32(fRadius).U8(bRestricts ? 1 : 0);
    return b.Get();
}

TEST_F(AnchorPointTest, SphereExcludesItsRadiusAndVolumesReplaceIt)
{
    Talmor_ServerNode_AnchorPoint* pxAnchor = new Talmor_ServerNode_AnchorPoint(9001);
    pxAnchor->SetPosition(Kelto_Vector_3(1, 2, 3));
    // The default radius is 10 and the comparison is strict: 9.99 is inside, 10 is not. The
    // offsets of 10 give whole coordinates, such as (11, 2, 3), so float rounding cannot tip the
    // edge cases.
    const struct
    {
        Kelto_Vector_3 xOffset;
        bool bInside;
    } axCases[] = {
        {{9.99f, 0, 0}, true}, {{0, 0, -9.99f}, true}, {{10, 0, 0}, false}, {{0, 10, 0}, false}, {{0, 0, 0}, true},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << x.xOffset.x << "," << x.xOffset.y << "," << x.xOffset.z);
        EXPECT_EQ(pxAnchor->ContainsPosition(Kelto_Vector_3(1, 2, 3) + x.xOffset), x.bInside);
    }

    // A box far from the node: only the box counts once volumes are used.
    pxAnchor->GetVolumeGroup().AddVolume(
        new Kelto_Volume_Cuboid(Kelto_Bounding_Box(100, 102, 0, 2, 0, 2), Kelto_Quat(0, 0, 0, 1)));
    // The box is already in the group, but the flag is off, so the radius decides: the point is
    // about 100 away and outside.
    EXPECT_FALSE(pxAnchor->ContainsPosition(Kelto_Vector_3(101, 1, 1)));
    pxAnchor->m_bUseVolumes = true;
    EXPECT_TRUE(pxAnchor->ContainsPosition(Kelto_Vector_3(101, 1, 1)));
    // The node's own centre was inside the sphere above. It is outside now, so the box replaces
    // the sphere and is not added to it.
    EXPECT_FALSE(pxAnchor->ContainsPosition(Kelto_Vector_3(1, 2, 3)));
}

TEST_F(AnchorPointTest, ActorsAreListedOnceAndRemovedOnlyWhenTheyExist)
{
    ActorDouble xActors;
    // An entry in m_xActors is what makes a guid an existing actor. 501 is tied to this anchor's
    // guid, 502 to a foreign one, and 777 gets no entry.
    xActors.m_xActors[501].uAnchor = 9101;
    xActors.m_xActors[502].uAnchor = 4444;
    Talmor_ServerNode_AnchorPoint* pxAnchor = new Talmor_ServerNode_AnchorPoint(9101);
    pxAnchor->AddActor(501);
    pxAnchor->AddActor(502);
    pxAnchor->AddActor(501);
    // Adding does not ask whether the actor exists, so 777 is listed; the second 501 above leaves
    // no trace.
    pxAnchor->AddActor(777);
    EXPECT_EQ(Actors(*pxAnchor), (std::vector<u32>{501, 502, 777}));

    // 777 is no actor: nothing changes.
    EXPECT_FALSE(pxAnchor->RemoveActor(777));
    EXPECT_EQ(Actors(*pxAnchor), (std::vector<u32>{501, 502, 777}));
    // 502 is tied to another anchor, which it keeps; it leaves this list all the same.
    EXPECT_TRUE(pxAnchor->RemoveActor(502));
    EXPECT_EQ(xActors.m_xActors[502].uAnchor, 4444u);
    EXPECT_TRUE(pxAnchor->RemoveActor(501));
    // 501 was tied to 9101, this anchor's own guid, so its removal also resets the tie to 999.
    EXPECT_EQ(xActors.m_xActors[501].uAnchor, 999u);
    EXPECT_EQ(Actors(*pxAnchor), (std::vector<u32>{777}));

    // A list read with repeats: the plain removal takes the first, the actor removal all.
    Talmor_ServerNode_AnchorPoint* pxRead = new Talmor_ServerNode_AnchorPoint(9102);
    // Reading keeps repeats that AddActor would refuse. From 501, 503, 501, 501 the plain removal
    // leaves 503, 501, 501, and RemoveActor then takes both remaining 501s.
    EXPECT_EQ(ReadInto(*pxRead, AnchorRecord(100, AnchorFields({501, 503, 501, 501}, 0, false, 10.0f, true))), 0u);
    pxRead->RemoveActorGuid(501);
    EXPECT_EQ(Actors(*pxRead), (std::vector<u32>{503, 501, 501}));
    EXPECT_TRUE(pxRead->RemoveActor(501));
    EXPECT_EQ(Actors(*pxRead), (std::vector<u32>{503}));
}

TEST_F(AnchorPointTest, ActivationHandsItselfToItsActorsAndDeactivationTakesItBack)
{
    ActorDouble xActors;
    // Naming the entry is enough to create the actor, with its default anchor.
    xActors.m_xActors[601];
    xActors.m_xActors[602];
    Talmor_ServerNode_AnchorPoint* pxAnchor = new Talmor_ServerNode_AnchorPoint(9201);
    pxAnchor->AddActor(601);
    pxAnchor->AddActor(602);
    pxAnchor->AddActor(603); // not an actor: skipped
    pxAnchor->Activate();
    EXPECT_EQ(xActors.m_xActors[601].uAnchor, 9201u);
    EXPECT_EQ(xActors.m_xActors[602].uAnchor, 9201u);
    // Activation must not create an actor for a listed guid that has none.
    EXPECT_FALSE(xActors.ActorExists(603));

    // 602 moves to another anchor meanwhile and keeps it.
    xActors.m_xActors[602].uAnchor = 9300;
    // An actor is released only while it is still tied to this anchor: 601 holds 9201 and goes to
    // 999, 602 holds 9300 and is left alone.
    pxAnchor->Deactivate();
    EXPECT_EQ(xActors.m_xActors[601].uAnchor, 999u);
    EXPECT_EQ(xActors.m_xActors[602].uAnchor, 9300u);
}

TEST_F(AnchorPointTest, RecordsOfEveryVersion)
{
    // Version 100 round trip with every field off its default and a box in the group.
    Talmor_ServerNode_AnchorPoint* pxAnchor = new Talmor_ServerNode_AnchorPoint(9301);
    pxAnchor->SetPosition(Kelto_Vector_3(4, 5, 6));
    pxAnchor->AddActor(11);
    pxAnchor->AddActor(12);
    pxAnchor->GetVolumeGroup().AddVolume(
        new Kelto_Volume_Cuboid(Kelto_Bounding_Box(0, 1, 0, 1, 0, 1), Kelto_Quat(0, 0, 0, 1)));
    pxAnchor->m_iExtraValue = -7;
    pxAnchor->m_bUseVolumes = true;
    pxAnchor->m_fRadius = 3.5f;
    pxAnchor->m_bRestrictsPathing = false;
    const std::vector<u8> auBytes = Written(*pxAnchor);
    s32 iFirst = 0;
    // The version word is the first four bytes; memcpy reads it from the byte buffer without an
    // alignment or aliasing problem.
    std::memcpy(&iFirst, auBytes.data(), 4);
    EXPECT_EQ(iFirst, 100);
    Talmor_ServerNode_AnchorPoint* pxCopy = new Talmor_ServerNode_AnchorPoint(9302);
    EXPECT_EQ(ReadInto(*pxCopy, auBytes), 0u);
    EXPECT_EQ(Actors(*pxCopy), (std::vector<u32>{11, 12}));
    EXPECT_EQ(pxCopy->GetVolumeGroup().GetNumberOfVolumes(), 1u);
    EXPECT_EQ(pxCopy->m_iExtraValue, -7);
    EXPECT_TRUE(pxCopy->m_bUseVolumes);
    EXPECT_EQ(pxCopy->m_fRadius, 3.5f);
    EXPECT_FALSE(pxCopy->GetRestrictsPathing());
    // Comparing the rewritten bytes also covers what has no check of its own here, such as the
    // position.
    EXPECT_EQ(Written(*pxCopy), auBytes);

    // One actor, radius 2 and no pathing restriction all differ from the defaults, so a field read
    // by mistake from an unsupported version would show in the checks below.
    const std::vector<u8> auFields = AnchorFields({21}, 5, false, 2.0f, false);
    struct Case
    {
        u32 uVersion;
        u32 uBytesLeft;
        bool bReported;
    };
    // Bytes left are counted from the whole record: versions below 100 take 4 bytes and leave the
    // rest, versions above 100 also take the node part and leave exactly the fields.
    const u32 uRecordBytes = (u32)AnchorRecord(100, auFields).size();
    const std::vector<Case> axCases = {
        // Version 99 and lower read nothing beyond the version word, not even the node.
        {99, uRecordBytes - 4, true},
        {0, uRecordBytes - 4, true},
        // Version 101 and above stop after the node.
        {101, (u32)auFields.size(), false},
        {0xFFFFFFFFu, (u32)auFields.size(), false},
    };
    u32 uGuid = 9310;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uVersion);
        Kelto_TestAssertCapture xCapture;
        Talmor_ServerNode_AnchorPoint* pxOld = new Talmor_ServerNode_AnchorPoint(++uGuid);
        EXPECT_EQ(ReadInto(*pxOld, AnchorRecord(x.uVersion, auFields)), x.uBytesLeft);
        EXPECT_EQ(xCapture.Has("This old anchor point data is not supported. You need to delete and re-add them."),
                  x.bReported);
        // The position tells the two outcomes apart: (0, 0, 0) means the node part was never read,
        // (1, 2, 3) that it was.
        EXPECT_EQ(pxOld->GetPosition(), x.bReported ? Kelto_Vector_3(0, 0, 0) : Kelto_Vector_3(1, 2, 3));
        EXPECT_EQ(pxOld->GetNumActors(), 0u);
        EXPECT_EQ(pxOld->m_fRadius, 10.0f);
        EXPECT_TRUE(pxOld->GetRestrictsPathing());
    }

    // A count beyond the record is refused; the anchor keeps its defaults.
    Kelto_TestBytes xHuge;
    // 0x20000000 guids of four bytes would need 0x80000000 bytes, while a single guid follows. The
    // count has to be checked against the bytes left before the list is sized or filled.
    xHuge.U32(0x20000000u).U32(1);
    Kelto_TestAssertCapture xCapture;
    Talmor_ServerNode_AnchorPoint* pxBad = new Talmor_ServerNode_AnchorPoint(9320);
    ReadInto(*pxBad, AnchorRecord(100, xHuge.Get()));
    EXPECT_TRUE(xCapture.Has("actors but 4 bytes left"));
    EXPECT_EQ(pxBad->GetNumActors(), 0u);
    EXPECT_EQ(pxBad->m_fRadius, 10.0f);
}

// Collects what EnumerateProperties reports. The three vectors grow together, so one index is one
// property and the last entry is the last one reported. Names are copied into strings and do not
// depend on the caller's pointer.
class Listing : public Kelto_PropertySink
{
public:
    void AddProperty(u32 uID, const Kelto_Any_Type& xValue, u32, u32, const char* szName, const char*) override
    {
        m_auIDs.push_back(uID);
        m_asNames.push_back(szName);
        m_axValues.push_back(xValue);
    }
    std::vector<u32> m_auIDs;
    std::vector<std::string> m_asNames;
    std::vector<Kelto_Any_Type> m_axValues;
};

TEST_F(AnchorPointTest, RestrictsPathingIsShownAfterTheNodesProperties)
{
    Talmor_ServerNode_AnchorPoint* pxAnchor = new Talmor_ServerNode_AnchorPoint(9401);
    Kelto_Any_Type xValue;
    ASSERT_TRUE(pxAnchor->GetProperty(0x8BAFF477u, xValue, Kelto_Any_Type()));
    // Starts as the opposite of the expected value, so the check cannot pass unless GetValue wrote
    // to it.
    bool b = false;
    ASSERT_TRUE(xValue.GetValue(b));
    EXPECT_TRUE(b);
    Listing xListing;
    pxAnchor->EnumerateProperties(xListing);
    // Guards the back() calls below, and two or more entries show that other properties were
    // listed before this one.
    ASSERT_GE(xListing.m_asNames.size(), 2u);
    EXPECT_EQ(xListing.m_asNames.back(), "Restricts Pathing");
    EXPECT_EQ(xListing.m_auIDs.back(), 0x8BAFF477u);
    // Set to true so that the false below must come from the listing. The listed value is false
    // although GetProperty gave true for the same ID, so it is not the anchor's current value.
    b = true;
    ASSERT_TRUE(xListing.m_axValues.back().GetValue(b));
    EXPECT_FALSE(b);
    // Without a graph the node has no waypoint; with one, the nearest to the node.
    Kelto_AI_Navigation_System::Initialise();
    EXPECT_EQ(pxAnchor->GetNearestWaypoint(), 0xFFFF);
    Kelto_Chunk_NavigationStorage xGraph;
    xGraph.m_axWaypoints.resize(2);
    // The far waypoint stands first, 30 away against 2, so an answer that merely took index 0
    // would fail.
    xGraph.m_axWaypoints[0].m_xPosition = pxAnchor->GetPosition() + Kelto_Vector_3(30.0f, 0.0f, 0.0f);
    xGraph.m_axWaypoints[1].m_xPosition = pxAnchor->GetPosition() + Kelto_Vector_3(2.0f, 0.0f, 0.0f);
    for (Kelto_AI_NavVertex& rxWaypoint : xGraph.m_axWaypoints)
        rxWaypoint.SetRadius(1.0f);
    // The graph is moved into the system, so xGraph is not used after this. The tree is then built
    // from the installed waypoints before the query.
    ASSERT_TRUE(Kelto_AI_Navigation_System::InstallNavigationData(std::move(xGraph)));
    Kelto_AI_Navigation_System::GetInstance()->BuildWaypointTree();
    EXPECT_EQ(pxAnchor->GetNearestWaypoint(), 1);
    // Ends the shared instance started above, so that its graph does not reach later tests.
    Kelto_AI_Navigation_System::Shutdown();
}

TEST_F(ShootAtTest, RecordRoundTripsAndItsOwnQueryAnswersFalse)
{
    Talmor_ServerEntity_ShootAt* pxDefault = new Talmor_ServerEntity_ShootAt(9501);
    EXPECT_FALSE(pxDefault->GetShootAtPlayer());
    EXPECT_FALSE(pxDefault->GetShootAtTarget());
    EXPECT_EQ(pxDefault->GetTargetGuid(), 999u);
    EXPECT_FALSE(pxDefault->IsActorTarget());

    Kelto_TestBytes b;
    // The shoot-at reader takes the word 77 and still reads the record to its end, unlike the
    // anchor point, which tells versions apart.
    b.U32(77);
    NodePart(b, 3, 0x2001, {7, 8, 9});
    b.U8(1).U8(1).U32(4321);
    Talmor_ServerEntity_ShootAt* pxRead = new Talmor_ServerEntity_ShootAt(9502);
    EXPECT_EQ(ReadInto(*pxRead, b.Get()), 0u);
    EXPECT_TRUE(pxRead->GetShootAtPlayer());
    EXPECT_TRUE(pxRead->GetShootAtTarget());
    EXPECT_EQ(pxRead->GetTargetGuid(), 4321u);
    EXPECT_EQ(pxRead->GetPosition(), Kelto_Vector_3(7, 8, 9));
    // The answer stays false even with a target guid and both flags set.
    EXPECT_FALSE(pxRead->IsActorTarget());

    const std::vector<u8> auWritten = Written(*pxRead);
    s32 iFirst = 0;
    std::memcpy(&iFirst, auWritten.data(), 4);
    // The writer puts its own version 1, not the 77 that was read, so the round trip compares
    // against the written bytes and not the hand-made ones.
    EXPECT_EQ(iFirst, 1);
    Talmor_ServerEntity_ShootAt* pxCopy = new Talmor_ServerEntity_ShootAt(9503);
    EXPECT_EQ(ReadInto(*pxCopy, auWritten), 0u);
    EXPECT_EQ(Written(*pxCopy), auWritten);
    EXPECT_EQ(pxCopy->GetTargetGuid(), 4321u);
}
} // namespace
