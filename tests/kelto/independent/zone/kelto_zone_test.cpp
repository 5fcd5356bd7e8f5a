/*
 * Writes controller chunks from plain zone descriptions, reads them back through a test controller
 * and checks which zone a point belongs to. Controller writes the zones and a tree over all their
 * boxes, and Read feeds the bytes in and insists that a successful read uses them up. The test
 * zone and controller expose activity, priority and search order as switches, so one chunk can be
 * searched under several policies. Damaged chunks are made by changing single bytes of a good one,
 * which ties those tests to the exact layout that WriteZone produces.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_aabb_tree.h"
#include "kelto/independent/zone/kelto_zone.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
// A zone kind as a system derives it: switchable, with one priority for all its boxes.
class TestZone : public Kelto_Zone
{
public:
    // With bNoID true the zone starts with ID 0 and gets its real one from the chunk; with false
    // it takes the next free ID.
    explicit TestZone(bool bNoID) : Kelto_Zone(bNoID) {}
    bool IsActive() const override { return m_bActive; }
    float GetVolumePriority(s32 /*iVolumeIndex*/) const override { return m_fPriority; }

    bool m_bActive = true;
    float m_fPriority = 0.0f;
};

class TestController : public Kelto_Zone_Controller
{
public:
    // Returning null stands for a zone kind that cannot be made; the controller then keeps an
    // empty entry for it.
    Kelto_Zone* CreateZone(bool bNoID) override { return m_bCreateNothing ? nullptr : new TestZone(bNoID); }
    bool ChooseByPriority() const override { return m_bByPriority; }
    bool CheckCurrentZoneFirst() const override { return m_bCheckCurrent; }

    // The cast holds because the controller's zones come from CreateZone above, which makes
    // nothing but TestZone objects.
    TestZone* Zone(s32 i) const { return static_cast<TestZone*>(GetZone(i)); }

    bool m_bByPriority = false;
    bool m_bCheckCurrent = true;
    bool m_bCreateNothing = false;
};

struct ZoneBox
{
    Kelto_Bounding_Box xBox;
    Kelto_Quat xOrient;
};

struct ZoneData
{
    u32 uID;
    u32 uFlags;
    std::vector<ZoneBox> axBoxes;
};

// A zone takes 16 bytes of version, ID, box count and flags, 40 for each box and 8 for its name,
// so one with two boxes has 16 + 80 + 8 = 104. The damage tests rely on these offsets.
void WriteZone(Kelto_TestBytes& x, const ZoneData& z)
{
    x.S32(1).U32(z.uID).S32(static_cast<s32>(z.axBoxes.size())).U32(z.uFlags);
    for (const ZoneBox& b : z.axBoxes)
    {
        x.F32(b.xBox.MinX).F32(b.xBox.MaxX).F32(b.xBox.MinY).F32(b.xBox.MaxY).F32(b.xBox.MinZ).F32(b.xBox.MaxZ);
        x.F32(b.xOrient.x).F32(b.xOrient.y).F32(b.xOrient.z).F32(b.xOrient.w);
    }
    x.String("zone");
}

std::vector<Kelto_Bounding_Box> s_axTreeBoxes;
// The builder's callback gets no context of its own, so the boxes have to be in s_axTreeBoxes
// before Build is called.
bool FillTreeBoxes(int iCount, Kelto_Bounding_Box* pxBoxes, Kelto_Vector_3*)
{
    for (int i = 0; i < iCount; ++i)
        pxBoxes[i] = s_axTreeBoxes[i];
    return false;
}

// The controller chunk with its tree over every zone's boxes (the enclosing
// world box of each turned box), after uPrefix bytes the reader skips.
std::vector<u8> Controller(const std::vector<ZoneData>& axZones, s32 iVersion = 1, u32 uPrefix = 0)
{
    Kelto_TestBytes x;
    for (u32 u = 0; u < uPrefix; ++u)
        x.U8(0xEE);
    x.S32(iVersion).S32(static_cast<s32>(axZones.size()));
    s_axTreeBoxes.clear();
    // The boxes of all zones run on in one list, and the tree's leaves are numbered by it. With
    // zones of 1, 2, 1 and 1 boxes, entry 2 is the second box of the second zone.
    for (const ZoneData& z : axZones)
    {
        WriteZone(x, z);
        for (const ZoneBox& b : z.axBoxes)
        {
            Kelto_Bounding_Box xWorld = b.xBox;
            if (b.xOrient.w != 1.0f)
            {
                Kelto_Matrix_3x3 m;
                b.xOrient.ToMatrix(m);
                xWorld.Transform(b.xBox, m, true);
            }
            s_axTreeBoxes.push_back(xWorld);
        }
    }
    // Chunks of version 0 end after the zones, with neither leaf count nor tree.
    if (iVersion <= 0)
        return x.Get();
    x.S32(static_cast<s32>(s_axTreeBoxes.size()));
    if (s_axTreeBoxes.empty())
        return x.Get();
    Kelto_AABB_Tree* pxTree = Kelto_AABB_Tree::Build(static_cast<int>(s_axTreeBoxes.size()), &FillTreeBoxes);
    std::vector<u8> au = x.Get();
    const std::vector<u8> auTree = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) {
        // Positions as in the whole chunk, so that pad bytes fall where the reader expects them.
        for (u8 c : au)
            s << static_cast<unsigned char>(c);
        s << pxTree->GetRootBox();
        for (u32 u = 0; u < pxTree->GetNumberOfNodes(); ++u)
            pxTree->GetNodes()[u].WriteToChunkStream(s);
    });
    delete pxTree;
    return auTree;
}

bool Read(Kelto_Zone_Controller& xController, const std::vector<u8>& au, u32 uPrefix = 0)
{
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    // The prefix is skipped, not cut off, so the stream positions stay shifted and the pad bytes
    // fall differently.
    xIn.Skip(uPrefix);
    const bool bRead = xController.ReadFromChunkStream(xIn);
    EXPECT_TRUE(!bRead || xIn.GetPosition() == au.size()) << "a read that succeeds takes the whole chunk";
    return bRead;
}

const Kelto_Quat xIdentity(0.0f, 0.0f, 0.0f, 1.0f);

ZoneBox Box(float x0, float x1, float y0, float y1, float z0, float z1, const Kelto_Quat& q = xIdentity)
{
    return ZoneBox{Kelto_Bounding_Box(x0, x1, y0, y1, z0, z1), q};
}
} // namespace

TEST(KeltoZone, FindZoneByFirstHitPriorityAndDefault)
{
    // This is 45 degrees about y. Zone 13's box is centred on (45, 5, 0) with half size 5: a point
    // 6.5 off in z lies about 4.6 along both turned axes, inside, while one 4 off in x and 4.5 in
    // z lies about 6 along one of them, outside.
    Kelto_Quat xQuarter;
    xQuarter.FromAxisAngle(0.7853982f, Kelto_Vector_3(0, 1, 0));
    const std::vector<ZoneData> axZones = {
        {10, Kelto_Zone::FLAG_DEFAULT_ZONE, {Box(-100, 100, -100, 100, -100, 100)}},
        {11, 0, {Box(0, 10, 0, 10, 0, 10), Box(20, 30, 0, 10, 0, 10)}},
        {12, 0, {Box(5, 15, 0, 10, 0, 10)}},
        {13, 0, {Box(40, 50, 0, 10, -5, 5, xQuarter)}},
    };
    for (u32 uPrefix : {0u, 1u})
    {
        SCOPED_TRACE(testing::Message() << "pad bytes after nodes at odd positions, prefix " << uPrefix);
        TestController xController;
        ASSERT_TRUE(Read(xController, Controller(axZones, 1, uPrefix), uPrefix));
        ASSERT_TRUE(xController.HasZoneTree());
        ASSERT_EQ(xController.GetNumberOfZones(), 4);
        // Zone 0 covers everything, so the box-level answers come from the others only when they win.
        xController.Zone(0)->m_bActive = false;

        EXPECT_EQ(xController.FindZone({10, 5, 5}), xController.GetZone(1)) << "on a face of zone 11's first box";
        EXPECT_EQ(xController.FindZone({25, 10, 0}), xController.GetZone(1)) << "on an edge of its second box";
        EXPECT_EQ(xController.FindZone({14, 5, 5}), xController.GetZone(2));
        // A turned box: inside only as turned.
        EXPECT_EQ(xController.FindZone({45, 5, 6.5f}), xController.GetZone(3));
        // Zone 0 is switched off at this point and is still returned: the fallback to the default
        // zone does not ask whether it is active.
        EXPECT_EQ(xController.FindZone({49, 5, 4.5f}), xController.GetZone(0)) << "outside the turned box: the default";
        xController.Zone(0)->m_bActive = true;
        EXPECT_EQ(xController.FindZone({-50, 0, 0}), xController.GetZone(0));

        // Both 11 and 12 hold (7, 5, 5). First hit, then by priority.
        xController.m_bCheckCurrent = false;
        xController.Zone(0)->m_bActive = false;
        Kelto_Zone* pxFirst = xController.FindZone({7, 5, 5});
        ASSERT_TRUE(pxFirst == xController.GetZone(1) || pxFirst == xController.GetZone(2));
        xController.m_bByPriority = true;
        // A later candidate has to beat the best priority so far; a tie does not replace it.
        EXPECT_EQ(xController.FindZone({7, 5, 5}), pxFirst) << "equal priorities keep the first candidate";
        xController.Zone(1)->m_fPriority = 1.0f;
        EXPECT_EQ(xController.FindZone({7, 5, 5}), xController.GetZone(1));
        xController.Zone(2)->m_fPriority = 2.0f;
        EXPECT_EQ(xController.FindZone({7, 5, 5}), xController.GetZone(2));

        // The current zone is asked first.
        xController.m_bByPriority = false;
        xController.m_bCheckCurrent = true;
        EXPECT_EQ(xController.FindZone({14, 5, 5}), xController.GetZone(2));
        // Zone 11 holds this point too, but the query before made zone 12 the current one, and it
        // still holds the point.
        EXPECT_EQ(xController.FindZone({7, 5, 5}), xController.GetZone(2));

        EXPECT_EQ(xController.GetZoneByID(13), xController.GetZone(3));
        EXPECT_EQ(xController.GetZoneByID(99), nullptr);
        EXPECT_EQ(xController.GetZone(1)->GetNumberOfVolumes(), 2);
        EXPECT_EQ(xController.GetZone(1)->GetVolumeSize(1), 1000.0f);
    }
}

TEST(KeltoZone, ControllersWithoutATree)
{
    Kelto_TestAssertCapture xReports;
    const std::vector<ZoneData> axZones = {{1, 0, {Box(0, 1, 0, 1, 0, 1)}}, {2, 0, {Box(5, 6, 0, 1, 0, 1)}}};
    TestController xController;
    ASSERT_TRUE(Read(xController, Controller(axZones, 0)));
    EXPECT_TRUE(
        xReports.Has("Loading an old version of an Kelto_Zone_Controller. The level will need to be re-exported"));
    EXPECT_FALSE(xController.HasZoneTree());
    // The point lies in the first zone's box, yet without a tree the boxes are not searched and
    // only a default zone could be returned.
    EXPECT_EQ(xController.FindZone({0.5f, 0.5f, 0.5f}), nullptr) << "zone 0 is no default zone";

    std::vector<ZoneData> axDefault = axZones;
    axDefault[0].uFlags = Kelto_Zone::FLAG_DEFAULT_ZONE;
    ASSERT_TRUE(Read(xController, Controller(axDefault, 0)));
    EXPECT_EQ(xController.FindZone({5.5f, 0.5f, 0.5f}), xController.GetZone(0)) << "wherever the point is";
    EXPECT_EQ(xController.FindZone({500, 0, 0}), xController.GetZone(0));

    ASSERT_TRUE(Read(xController, Controller({})));
    EXPECT_EQ(xController.GetNumberOfZones(), 0);
    EXPECT_EQ(xController.FindZone({0, 0, 0}), nullptr);

    // A zone kind that cannot be made: reported, and that zone reads nothing.
    xController.m_bCreateNothing = true;
    // Version, one zone and a leaf count of 0, with no zone bytes between them, since a zone that
    // was not made consumes nothing.
    const std::vector<u8> auNone = Kelto_TestBytes().S32(1).S32(1).S32(0).Get();
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auNone.size()), static_cast<const void*>(auNone.data()));
    EXPECT_TRUE(xController.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xReports.Has("m_ppxZones[i]"));
    EXPECT_EQ(xController.FindZone({0, 0, 0}), nullptr);
    EXPECT_EQ(xController.GetZoneByID(0), nullptr);
}

TEST(KeltoZone, ZonesTakeIdsAndTestTheirBoxes)
{
    Kelto_TestBytes x;
    WriteZone(x, {7, 0, {Box(0, 2, 0, 2, 0, 2)}});
    TestZone xRead(true);
    EXPECT_EQ(xRead.GetID(), 0u);
    ASSERT_TRUE(xRead.ReadFromChunkBuffer(x.Get().data(), x.Size()));
    EXPECT_EQ(xRead.GetID(), 7u);
    TestZone xNew(false);
    // Reading ID 7 moves the counter for new IDs past it, so new zones do not clash with loaded
    // ones. It is a lower bound because other tests in the same process may have read higher IDs,
    // such as 13.
    EXPECT_GE(xNew.GetID(), 8u);
    TestZone xNext(false);
    EXPECT_EQ(xNext.GetID(), xNew.GetID() + 1);

    EXPECT_TRUE(xRead.ContainsPoint({2, 2, 2})) << "a corner";
    EXPECT_FALSE(xRead.ContainsPoint({2.01f, 1, 1}));
    xRead.m_bActive = false;
    EXPECT_FALSE(xRead.ContainsPoint({1, 1, 1}));
    EXPECT_FALSE(xRead.ContainsPointInVolume({1, 1, 1}, 0));
    xRead.m_bActive = true;
    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(xRead.ContainsPointInVolume({1, 1, 1}, 1));
    EXPECT_TRUE(xReports.Has("iVolumeIndex>=0 && iVolumeIndex< m_iNumberOfVolumes"));
    EXPECT_EQ(xRead.GetVolumeSize(-1), 0.0f);
    EXPECT_TRUE(xReports.Has("iVolumeIndex>=0 && iVolumeIndex < m_iNumberOfVolumes"));
    TestController xController;
    EXPECT_EQ(xController.GetZone(0), nullptr);
    EXPECT_TRUE(xReports.Has("Invalid zone index"));
}

TEST(KeltoZone, DamagedDataIsRefused)
{
    const std::vector<ZoneData> axZones = {{1, 0, {Box(0, 1, 0, 1, 0, 1), Box(2, 3, 0, 1, 0, 1)}},
                                           {2, 0, {Box(5, 6, 0, 1, 0, 1)}}};
    const std::vector<u8> auGood = Controller(axZones);
    struct Case
    {
        const char* szWhat;
        std::vector<u8> au;
        const char* szReport;
        // The count left after the failed read. It includes the zone that failed, so damage in the
        // first zone leaves 1, and damage in the count itself leaves 0.
        s32 iZonesKept;
    };
    std::vector<Case> axCases;
    {
        std::vector<u8> au = auGood;
        // Bytes 4 to 7 are the zone count, lowest byte first, so this makes it -1.
        au[4] = 0xFF, au[5] = 0xFF, au[6] = 0xFF, au[7] = 0xFF;
        axCases.push_back({"negative zone count", au, "zones do not fit", 0});
    }
    {
        std::vector<u8> au = auGood;
        au[7] = 0x10;
        axCases.push_back({"zone count beyond the data", au, "zones do not fit", 0});
    }
    {
        std::vector<u8> au = auGood;
        // Byte 16 is the low byte of the first zone's box count, after its version and ID. 200
        // boxes would need 8000 bytes.
        au[8 + 8] = 200;
        axCases.push_back({"box count beyond the data", au, "boxes do not fit", 1});
    }
    {
        std::vector<u8> au = auGood;
        au[8 + 8 + 3] = 0x80;
        axCases.push_back({"negative box count", au, "boxes do not fit", 1});
    }
    {
        std::vector<u8> au = auGood;
        au[8] = 2;
        axCases.push_back({"zone version 2", au, "Kelto_Zone::ReadFromChunkStream - unhandled chunk version (2)", 1});
    }
    {
        // The leaf count follows the two zones: version, count, zone 1 (16 + 80 + 8), zone 2 (16 + 40 + 8).
        std::vector<u8> au = auGood;
        const size_t uLeaves = 8 + 104 + 64;
        // Setting the third byte makes the leaf count 65536, far more than the data holds.
        au[uLeaves] = 0x00, au[uLeaves + 1] = 0x00, au[uLeaves + 2] = 0x01;
        axCases.push_back({"leaf count beyond the data", au, "does not fit", 2});
        au = auGood;
        au[uLeaves + 3] = 0x80;
        axCases.push_back({"negative leaf count", au, "does not fit", 2});
    }
    {
        std::vector<u8> au(auGood.begin(), auGood.end() - 5);
        axCases.push_back({"tree cut short", au, "does not fit", 2});
        // Only the last pad byte missing: the node count fits, the tree reader refuses it.
        au.assign(auGood.begin(), auGood.end() - 1);
        axCases.push_back({"cut inside the tree", au, "Damaged AABB tree", 2});
    }
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xReports;
        TestController xController;
        EXPECT_FALSE(Read(xController, c.au)) << c.szWhat;
        EXPECT_TRUE(xReports.Has(c.szReport)) << c.szWhat << "\n" << xReports.Text();
        EXPECT_EQ(xController.GetNumberOfZones(), c.iZonesKept) << c.szWhat;
        EXPECT_FALSE(xController.HasZoneTree()) << c.szWhat;
        // The point lies in the first zone's first box, so null shows that a controller whose read
        // failed does not answer from the zones it kept.
        EXPECT_EQ(xController.FindZone({0.5f, 0.5f, 0.5f}), nullptr) << c.szWhat;
    }

    // A newer controller version is reported and read as the current one.
    std::vector<u8> au = auGood;
    au[0] = 2;
    Kelto_TestAssertCapture xReports;
    TestController xController;
    EXPECT_TRUE(Read(xController, au));
    EXPECT_TRUE(xReports.Has("Unknown chunk version 2 in Kelto_Zone_Controller"));
    EXPECT_EQ(xController.FindZone({2.5f, 0.5f, 0.5f}), xController.GetZone(0));
    EXPECT_EQ(xController.FindZone({5.5f, 0.5f, 0.5f}), xController.GetZone(1));
    xController.Reset();
    EXPECT_EQ(xController.GetNumberOfZones(), 0);
    EXPECT_FALSE(xController.HasZoneTree());
}
