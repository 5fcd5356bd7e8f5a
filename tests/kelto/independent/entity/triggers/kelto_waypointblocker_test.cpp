/*
 * Checks that blocker volumes close and reopen navigation connections in step with their active
 * state. Blockers are read from hand-written chunks against a small waypoint graph, and a callback
 * on the navigation system records each change as a net count per connection plus a total number
 * of calls. The two records work together: the net count shows what is closed now, the total
 * exposes repeated changes that would cancel out. Later tests cover the older chunk layout,
 * writing and reading back, and chunks whose counts or version are refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_waypointblockervolume.h"
#include "kelto/independent/network/kelto_message.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_triggers_test;

namespace
{
// A waypoint index and the index of a connection within that waypoint, not the waypoint it leads
// to.
typedef std::pair<u16, u16> Link;
// The navigation system's block counts as the blockers changed them, seen through its
// block-change callback.
std::map<Link, int>& Blocks()
{
    static std::map<Link, int> s_x;
    return s_x;
}
u32& Calls()
{
    static u32 s_u = 0;
    return s_u;
}
void ChangeBlockCount(u16 usWaypoint, u16 usConnection, bool bAdd)
{
    ++Calls();
    // A connection seen for the first time starts at 0, as operator[] creates the entry.
    Blocks()[Link(usWaypoint, usConnection)] += bAdd ? 1 : -1;
}

void PositionParts(Kelto_Chunk_Stream& x, bool bActive)
{
    x << (s32)4;
    ServerEntityPart(x, bActive, false);
    x << (s32)0 << 1.0f << 2.0f << 3.0f;
    // Indices 0, 4 and 8 are the diagonal, so the nine floats form an identity matrix.
    for (int i = 0; i < 9; ++i)
        x << (i % 4 == 0 ? 1.0f : 0.0f);
}

// Each box is ten floats: the minimum and maximum for x, y and z, then an orientation whose last
// component, w, is 1. A box therefore takes 40 bytes after the four-byte count.
void Boxes(Kelto_Chunk_Stream& x, s32 iCount)
{
    x << iCount;
    for (s32 i = 0; i < iCount; ++i)
        x << -1.0f << 1.0f << -2.0f << 2.0f << -3.0f << 3.0f << 0.0f << 0.0f << 0.0f << 1.0f;
}

// Writes the current layout, version 2: a float, the boxes, a 32-bit connection count, the index
// pairs, then padding.
std::vector<u8> ChunkWaypointblocker(bool bActive, const std::vector<Link>& axLinks)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        PositionParts(x, bActive);
        x << 2u << 7.5f;
        Boxes(x, 1);
        x << (u32)axLinks.size();
        for (const Link& l : axLinks)
            x << l.first << l.second;
        x.WriteAlignmentPadding();
    });
}

class WaypointBlockerTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        // The records are statics that outlive a test, so each test has to start by emptying them.
        Blocks().clear();
        Calls() = 0;
        Kelto_AI_Navigation_System::Initialise();
        // Ten waypoints of three connections each, waypoint i leading to i + 1, i + 2, i + 3.
        Kelto_Chunk_NavigationStorage xGraph;
        xGraph.m_axWaypoints.resize(10);
        xGraph.m_axConnections.resize(30);
        for (u32 u = 0; u < 10; ++u)
        {
            xGraph.m_axWaypoints[u].m_ucNumConnections = 3;
            // The connections are sized before these pointers are taken, because resizing
            // afterwards could move the elements and leave the pointers dangling.
            xGraph.m_axWaypoints[u].m_pxFirstConnection = &xGraph.m_axConnections[3 * u];
            // The targets wrap round, so waypoint 9 leads to 0, 1 and 2 and every target is a
            // valid index.
            for (u32 k = 0; k < 3; ++k)
                xGraph.m_axConnections[3 * u + k].m_usTarget = (u16)((u + k + 1) % 10);
        }
        ASSERT_TRUE(Kelto_AI_Navigation_System::InstallNavigationData(std::move(xGraph)));
        Kelto_AI_Navigation_System::SetBlockChangeCallback(&ChangeBlockCount);
    }
    void TearDown() override
    {
        // The base fixture goes down first, while the navigation system and the callback are still
        // in place, so a blocker that lets go of its connections at that point still has something
        // to release them to.
        TriggerFixture::TearDown();
        Kelto_AI_Navigation_System::SetBlockChangeCallback(nullptr);
        Kelto_AI_Navigation_System::Shutdown();
    }
    static bool IsBlocked(u16 usWaypoint, u16 usConnection)
    {
        return Kelto_AI_Navigation_System::GetWaypoint(usWaypoint)->GetConnection(usConnection)->IsBlocked();
    }
    // Reads the chunk and then runs PostLoadInitialise, after which an active blocker holds its
    // connections.
    static Kelto_ServerEntity_WaypointBlockerVolume* Make(u32 uGuid, bool bActive, const std::vector<Link>& axLinks)
    {
        Kelto_ServerEntity_WaypointBlockerVolume* px = static_cast<Kelto_ServerEntity_WaypointBlockerVolume*>(
            Kelto_ServerEntity_WaypointBlockerVolume::Create(uGuid));
        Read(*px, ChunkWaypointblocker(bActive, axLinks));
        px->PostLoadInitialise();
        return px;
    }
    // Hands the message straight to the entity instead of sending it over the network. The message
    // still belongs to the caller afterwards, so it is freed here.
    static void Send(Kelto_Entity_Server* px, u16 usID)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
        ASSERT_NE(pxMessage, nullptr);
        px->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
};

TEST_F(WaypointBlockerTest, InitialStateDecidesTheBlocksAndNothingIsCountedTwice)
{
    Kelto_ServerEntity_WaypointBlockerVolume* pxOn = Make(6600, true, {{3, 0}, {4, 2}});
    Kelto_ServerEntity_WaypointBlockerVolume* pxOff = Make(6601, false, {{9, 1}});
    // Comparing the whole map also proves that the inactive blocker never touched its connection,
    // as there is no entry for {9, 1}.
    EXPECT_EQ(Blocks(), (std::map<Link, int>{{{3, 0}, 1}, {{4, 2}, 1}}));
    EXPECT_TRUE(pxOn->IsBlocking());
    EXPECT_FALSE(pxOff->IsBlocking());
    EXPECT_FALSE(pxOn->IsInUpdatableList());
    EXPECT_TRUE(pxOn->IsClassification(KeltoEntityClass_WaypointBlockerVolume));
    EXPECT_EQ(pxOn->GetUnusedValue(), 7.5f);

    // Activating an active blocker again, or the trigger message, adds nothing.
    Send(pxOn, KELTO_MSG_ACTIVATE);
    Send(pxOn, KELTO_MSG_TRIGGER);
    // Two is one call for each connection the active blocker closed at load; a repeated close
    // would raise it.
    EXPECT_EQ(Calls(), 2u);
    EXPECT_FALSE(pxOn->IsInUpdatableList());

    Send(pxOff, KELTO_MSG_ACTIVATE);
    EXPECT_EQ(Blocks()[Link(9, 1)], 1);
    EXPECT_FALSE(pxOff->IsInUpdatableList());
    Send(pxOff, KELTO_MSG_DEACTIVATE);
    EXPECT_EQ(Blocks()[Link(9, 1)], 0);
}

TEST_F(WaypointBlockerTest, SharedConnectionsStayClosedUntilTheLastBlockerLetsGo)
{
    Kelto_ServerEntity_WaypointBlockerVolume* pxA = Make(6602, true, {{5, 1}});
    Kelto_ServerEntity_WaypointBlockerVolume* pxB = Make(6603, true, {{5, 1}, {6, 0}});
    EXPECT_EQ(Blocks()[Link(5, 1)], 2);
    // The count kept in the connection itself must agree with the one built up from the callback.
    EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypoint(5)->GetConnection(1)->m_usBlockCount, 2);
    Send(pxA, KELTO_MSG_DEACTIVATE);
    EXPECT_EQ(Blocks()[Link(5, 1)], 1);
    // One of two blockers has let go, so the count drops from 2 to 1 and the connection stays
    // closed.
    EXPECT_TRUE(IsBlocked(5, 1));
    // Destroying an active blocker opens what it held.
    Send(pxB, KELTO_MSG_DESTRUCT);
    EXPECT_TRUE(pxB->IsMarkedForDestruction());
    EXPECT_EQ(Blocks(), (std::map<Link, int>{{{5, 1}, 0}, {{6, 0}, 0}}));
    EXPECT_FALSE(IsBlocked(5, 1));
    EXPECT_FALSE(IsBlocked(6, 0));
    // Its shutdown releases nothing twice.
    pxB->PreDestructionShutdown();
    EXPECT_EQ(Blocks()[Link(6, 0)], 0);
}

TEST_F(WaypointBlockerTest, OlderLayoutsAndWrittenChunksRead)
{
    // Version 1: a byte count, a dropped word, then padding to a multiple of 4.
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) {
        PositionParts(x, true);
        x << 1u << 5.0f;
        Boxes(x, 2);
        // In this layout the connection count is a single byte, and the word after the three pairs
        // is skipped by the reader.
        x << (u8)3 << (u16)1 << (u16)2 << (u16)3 << (u16)4 << (u16)5 << (u16)6 << 0xDEADBEEFu;
        // The padding is filled with a nonzero byte, so a reader that stopped too early would pick
        // up a wrong value for the marker that follows.
        x.WriteAlignmentPadding(0xAB);
        x << 0x12345678u;
    });
    // The stream is kept here instead of using Read, because the test goes on reading from it
    // afterwards.
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    Kelto_ServerEntity_WaypointBlockerVolume* px =
        static_cast<Kelto_ServerEntity_WaypointBlockerVolume*>(Kelto_ServerEntity_WaypointBlockerVolume::Create(6604));
    px->ReadFromChunkStream(xStream);
    ASSERT_EQ(px->GetNumConnections(), 3u);
    EXPECT_EQ(px->GetConnections()[2].m_usWaypoint, 5u);
    EXPECT_EQ(px->GetConnections()[2].m_usConnection, 6u);
    ASSERT_EQ(px->GetNumBoxes(), 2);
    EXPECT_EQ(px->GetBoxes()[1].m_xBox.MaxZ, 3.0f);
    EXPECT_EQ(px->GetBoxes()[1].m_xOrientation.w, 1.0f);
    u32 uAfter = 0;
    xStream >> uAfter;
    // Getting the marker back shows that the reader stopped exactly behind the padding.
    EXPECT_EQ(uAfter, 0x12345678u);

    // What it writes is the current layout, which reads back the same.
    Kelto_Chunk_Memory_Stream xOut(64, true);
    px->WriteToChunkStream(xOut);
    EXPECT_EQ(xOut.GetPosition() % 4, 0u);
    Kelto_ServerEntity_WaypointBlockerVolume* pxCopy =
        static_cast<Kelto_ServerEntity_WaypointBlockerVolume*>(Kelto_ServerEntity_WaypointBlockerVolume::Create(6605));
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    pxCopy->ReadFromChunkStream(xIn);
    // The reader must consume everything the writer produced, padding included.
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(pxCopy->GetNumConnections(), 3u);
    EXPECT_EQ(pxCopy->GetNumBoxes(), 2);
    EXPECT_EQ(pxCopy->GetUnusedValue(), 5.0f);
}

TEST_F(WaypointBlockerTest, CountsBeyondTheChunkAndUnknownVersionsAreRefused)
{
    struct Case
    {
        s32 iBoxes;
        u32 uConnections;
        const char* szReport;
        // Cases that leave this out use the current version, so just the bad count can cause the
        // refusal.
        u32 uVersion = 2;
    };
    // A connection takes four bytes, so 0x40000000 of them come to 2^32, which wraps to 0 in
    // 32-bit arithmetic. A size check done that way would let the count through.
    const Case axCases[] = {
        {-1, 0, "boxes do not fit the chunk"},
        {1000000, 0, "boxes do not fit the chunk"},
        {1, 0x40000000u, "connections do not fit the chunk"},
        {1, 1, "Kelto_ServerEntity_WaypointBlockerVolume::ReadFromChunkStream - unhandled chunk version number (3)", 3},
    };
    u32 uGuid = 6606;
    for (const Case& c : axCases)
    {
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) {
            PositionParts(x, true);
            x << c.uVersion << 5.0f;
            // Counts out of range are written as 0 with no box data and patched in afterwards.
            // Really writing a million boxes would make the chunk large enough to hold them.
            Boxes(x, c.iBoxes > 0 && c.iBoxes < 10 ? c.iBoxes : 0);
            x << c.uConnections << (u16)1 << (u16)1;
        });
        std::vector<u8> aucPatched = auc;
        if (c.iBoxes < 0 || c.iBoxes >= 10)
        {
            // The box count sits right after the version and the float.
            const size_t uAt = auc.size() - 4 - 4 - 4;
            std::memcpy(aucPatched.data() + uAt, &c.iBoxes, 4);
        }
        Kelto_TestAssertCapture xAsserts;
        Kelto_ServerEntity_WaypointBlockerVolume* px = static_cast<Kelto_ServerEntity_WaypointBlockerVolume*>(
            Kelto_ServerEntity_WaypointBlockerVolume::Create(uGuid++));
        Read(*px, aucPatched);
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << c.iBoxes << xAsserts.Text();
        EXPECT_EQ(px->GetNumConnections(), 0u);
        // The chunk says active, yet a refused read leaves no connections, so initialising the
        // blocker must close nothing.
        px->PostLoadInitialise();
        EXPECT_EQ(Calls(), 0u);
    }
}
} // namespace
