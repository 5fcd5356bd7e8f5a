/*
 * Tests the sniper point: its record versions, the eight view sectors it keeps for each of three
 * postures, and the choices the AI makes from them. Sectors are rebuilt from the static world when
 * a record is loaded, so a test that needs walls in them loads the world before it creates the
 * point. Walls loaded later affect just the rays cast towards actors. The physics world and the
 * random generator are shared state, which the tests reset or seed before they depend on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/entity/kelto_los_test_support.h"
#include "tests/project/talmor/game/independent/entity/locations/talmor_locationnode_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace talmor_node_test;
using kelto_los_test::BoxAround;
using kelto_los_test::BoxRenderable;

namespace
{
// Sine and cosine of 45 degrees: the x and z of a unit vector on a diagonal.
const float c = 0.70710677f;

// A box of the static world: its six faces, seen from both sides.
struct WorldBox
{
    float fMinX, fMaxX, fMinY, fMaxY, fMinZ, fMaxZ;
};

void LoadWorld(const std::vector<WorldBox>& axBoxes)
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    // Opposite faces are listed with the same winding, so one of each pair would face inwards;
    // two-sided polygons stop a ray either way.
    const u16 usTwoSided = Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED;
    for (const WorldBox& b : axBoxes)
    {
        // All boxes share one vertex list, so the face indices start at this box's first corner: 0
        // for the first box, 8 for the second.
        const u32 u = (u32)axVertices.size();
        // Bit 0 of the corner number picks maximum x, bit 1 maximum y and bit 2 maximum z, so
        // corner 5 is (max x, min y, max z).
        for (int i = 0; i < 8; ++i)
            axVertices.push_back(Kelto_Vector_3((i & 1) ? b.fMaxX : b.fMinX, (i & 2) ? b.fMaxY : b.fMinY,
                                                (i & 4) ? b.fMaxZ : b.fMinZ));
        // Each face lists its corners going round the edge. {0, 1, 3, 2} is the min z face; 0, 1,
        // 2, 3 would cross over itself.
        const u32 auFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& f : auFaces)
            axPolys.push_back(Kelto_TestQuad(u + f[0], u + f[1], u + f[2], u + f[3], usTwoSided));
    }
    // A failed ASSERT leaves this function only; the calling test goes on.
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
}

struct Edges
{
    float ax, az, bx, bz;
};
// The sectors run from +z towards +x in steps of 45 degrees. Edge B of each is edge A of the next,
// and sector 7 closes the circle at +z.
const Edges axDEFAULT[8] = {{0, 1, c, c},  {c, c, 1, 0},   {1, 0, c, -c},  {c, -c, 0, -1},
                            {0, -1, -c, -c}, {-c, -c, -1, 0}, {-1, 0, -c, c}, {-c, c, 0, 1}};

// A sniper point record of the version as stored: the sectors stored are all disabled.
std::vector<u8> SniperRecord(u32 uVersion, float fExposure, float fScore, const std::vector<u32>& auLinks,
                             const std::vector<bool>& abPostureDisabled = {false, false, false},
                             bool bUseMask = false, const std::vector<bool>& abMask = std::vector<bool>(8, false))
{
    // The order of the blocks is the order in the file, and each one is present from a certain
    // version on: exposure from 3, sectors from 4, mask from 6, links from 7, score from 8,
    // posture switches from 10.
    Kelto_TestBytes b;
    b.U32(uVersion);
    EngineOriented(b);
    if (uVersion > 2)
        b.F32(fExposure);
    if (uVersion > 7)
        b.F32(fScore);
    // Version 4 stores one posture of 8 sectors, later versions three postures, which makes 24.
    const u32 uSectors = uVersion == 4 ? 8 : (uVersion > 4 ? 24 : 0);
    // The last byte switches the sector off. A loaded point with enabled sectors must therefore
    // have generated them, not taken them from the file.
    for (u32 u = 0; u < uSectors; ++u)
        b.S32((s32)(u % 8)).F32(0).F32(0).F32(1).F32(1).F32(0).F32(0).U8(0);
    if (uVersion > 5)
    {
        b.U8(bUseMask ? 1 : 0);
        // The mask has no count in front, unlike the links, so the vector must hold exactly eight
        // entries or the fields after it shift.
        for (bool x : abMask)
            b.U8(x ? 1 : 0);
    }
    if (uVersion > 6)
    {
        b.S32((s32)auLinks.size());
        for (u32 u : auLinks)
            b.U32(u);
    }
    if (uVersion > 9)
        for (bool x : abPostureDisabled)
            b.U8(x ? 1 : 0);
    return b.Get();
}

class SniperPointTest : public kelto_los_test::LOSFixture
{
protected:
    void SetUp() override
    {
        LOSFixture::SetUp();
        // The physics world is static state: a wall left by one test would turn sector edges in
        // the next.
        Kelto_Physics_Environment::Reset();
    }
    void TearDown() override
    {
        Kelto_Physics_Environment::Reset();
        Kelto_ServerEntity_Node::ClearKDTree();
        LOSFixture::TearDown();
    }
    // A sniper point at the position, facing +z, loaded from a record with the flags.
    Talmor_ServerNode_SniperPoint* Point(u32 uGuid, const Kelto_Vector_3& xPosition = Kelto_Vector_3(0, 0, 0),
                                         const std::vector<bool>& abPostureDisabled = {false, false, false},
                                         bool bUseMask = false,
                                         const std::vector<bool>& abMask = std::vector<bool>(8, false),
                                         const std::vector<u32>& auLinks = {})
    {
        Talmor_ServerNode_SniperPoint* pxPoint = new Talmor_ServerNode_SniperPoint(uGuid);
        std::vector<u8> au = SniperRecord(10, 0.0f, 20.0f, auLinks, abPostureDisabled, bUseMask, abMask);
        // The engine record's position: the record puts the node at the origin, so move it first.
        EXPECT_EQ(ReadInto(*pxPoint, au), 0u);
        if (xPosition != Kelto_Vector_3(0, 0, 0))
        {
            pxPoint->SetPosition(xPosition);
            // Loading generated the sectors as seen from the origin, so after the move each
            // posture has to be generated again from the new position.
            for (u32 p = 0; p < 3; ++p)
                pxPoint->GenerateSectors(p, xPosition);
        }
        return pxPoint;
    }
    static void ExpectEdges(const Talmor_SniperPointSector& rxSector, const Edges& e)
    {
        EXPECT_NEAR(rxSector.m_xEdgeA.x, e.ax, 1e-5f);
        EXPECT_NEAR(rxSector.m_xEdgeA.z, e.az, 1e-5f);
        EXPECT_NEAR(rxSector.m_xEdgeB.x, e.bx, 1e-5f);
        EXPECT_NEAR(rxSector.m_xEdgeB.z, e.bz, 1e-5f);
        EXPECT_EQ(rxSector.m_xEdgeA.y, 0.0f);
        EXPECT_EQ(rxSector.m_xEdgeB.y, 0.0f);
    }
    // A generator state from which the next draw in [0, n - 1] is the value.
    static void SeedForDraw(int iCount, int iValue)
    {
        // Tries seeds until one gives the wanted draw. It looks ahead on a copy of the generator,
        // so the shared one stays just before that draw and the tested call is the one to make it.
        for (u32 uSeed = 1; uSeed < 1000; ++uSeed)
        {
            Kelto_Random::SetSeed(uSeed);
            Kelto_RandomGenerator xCopy = Kelto_Random::GetGenerator();
            if (xCopy.GetInt(0, iCount - 1) == iValue)
                return;
        }
        FAIL() << "no seed draws " << iValue;
    }
};

TEST_F(SniperPointTest, PosturesAndStancesConvertBothWays)
{
    const struct
    {
        u32 uPosture, uStance;
    } axPairs[] = {{0, 2}, {1, 0}, {2, 1}};
    // The two numberings differ: standing is posture 0 and stance 2, crouching 1 and 0, prone 2
    // and 1. Code that passes one where the other is expected gets a valid but wrong value, so the
    // conversion is needed each time.
    for (const auto& x : axPairs)
    {
        EXPECT_EQ(Talmor_ServerNode_SniperPoint::GetActorStanceEnumFromSniperPointPosture(x.uPosture), x.uStance);
        EXPECT_EQ(Talmor_ServerNode_SniperPoint::GetSniperPointPostureFromActorStanceEnum(x.uStance), x.uPosture);
    }
    Kelto_TestAssertCapture xCapture;
    // Invalid input is reported and then treated as standing in both directions: stance 2 here,
    // posture 0 below.
    EXPECT_EQ(Talmor_ServerNode_SniperPoint::GetActorStanceEnumFromSniperPointPosture(3), 2u);
    EXPECT_TRUE(xCapture.Has("GetActorStanceEnumFromSniperPointPosture - Trying to convert from Invalid Sniper Point "
                             "Posture"));
    EXPECT_EQ(Talmor_ServerNode_SniperPoint::GetSniperPointPostureFromActorStanceEnum(7), 0u);
    EXPECT_TRUE(xCapture.Has("GetSniperPointPostureFromActorStanceEnum - Trying to convert from Invalid Actor Stance"));

    const struct
    {
        u32 uPosture;
        float fHeight;
    } axHeights[] = {{0, 1.6f}, {1, 1.3f}, {2, 0.5f}, {3, 1.6f}};
    for (const auto& x : axHeights)
        EXPECT_EQ(Talmor_ServerNode_SniperPoint::GetEyeHeight(x.uPosture), x.fHeight);
}

TEST_F(SniperPointTest, InTheOpenEverySectorKeepsItsDefaultEdges)
{
    Talmor_ServerNode_SniperPoint* pxPoint = Point(10001);
    for (u32 p = 0; p < 3; ++p)
    {
        for (u32 s = 0; s < 8; ++s)
        {
            SCOPED_TRACE(testing::Message() << "posture " << p << " sector " << s);
            const Talmor_SniperPointSector& rxSector = pxPoint->GetSector(p, s);
            EXPECT_TRUE(rxSector.m_bEnabled);
            EXPECT_EQ(rxSector.m_iSectorID, (s32)s);
            ExpectEdges(rxSector, axDEFAULT[s]);
        }
    }
    // Containment is dot(A, d) > dot(A, B), in index order, on the flattened direction.
    const struct
    {
        Kelto_Vector_3 xDirection;
        u32 uSector;
    } axCases[] = {
        {{0.1f, 0.0f, 1.0f}, 0}, {{0.0f, 5.0f, 1.0f}, 0}, {{1.0f, 0.0f, 0.9f}, 1}, {{1.0f, 0.0f, -0.1f}, 2},
        // On edge A of the next sector, which holds it: (-1, 0) is A of 6, (0, -1) A of 4.
        {{-1.0f, 0.0f, 0.0f}, 6}, {{0.0f, 0.0f, -1.0f}, 4},
    };
    // (1, 0, 0.9) shows that the direction is normalised first. As given, its dot with edge A of
    // sector 0 is 0.9, above the limit 0.707; at unit length it is 0.67, so sector 0 refuses it
    // and sector 1 takes it.
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << x.xDirection.x << "," << x.xDirection.z);
        u32 uSector = 99;
        EXPECT_TRUE(pxPoint->FindSectorContainingDirection(0, x.xDirection, uSector));
        EXPECT_EQ(uSector, x.uSector);
        // This call takes a position. The point stands at the origin, so the scaled direction is a
        // position on the same line.
        EXPECT_EQ(pxPoint->GetSectorTowardsPosition(0, x.xDirection * 3.0f), x.uSector);
    }
    u32 uSector = 99;
    // Straight up leaves nothing once flattened, and posture 3 does not exist. Both calls fail
    // without writing the output.
    EXPECT_FALSE(pxPoint->FindSectorContainingDirection(0, Kelto_Vector_3(0, 1, 0), uSector));
    EXPECT_FALSE(pxPoint->FindSectorContainingDirection(3, Kelto_Vector_3(0, 0, 1), uSector));
    EXPECT_EQ(uSector, 99u);
}

TEST_F(SniperPointTest, AWallTurnsTheBlockedEdgeOrDropsTheSector)
{
    struct Case
    {
        const char* szName;
        std::vector<WorldBox> axWalls;
        bool bSector0;
        int iTurnDegrees; // of sector 0's edge A towards B
        bool bSector7;
    };
    // The wall's front corner decides the turn: atan(1 / 5) is 11.3 degrees and atan(3.8 / 5) is
    // 37.2, so 12 and 38 are the first whole degrees past it. 38 leaves 7 degrees to edge B at 45,
    // too few to keep the sector.
    const std::vector<Case> axCases = {
        // A narrow wall 5 ahead: 12 degrees clear it, for edge A of 0 and edge B of 7 alike.
        {"narrow", {{-1.0f, 1.0f, -3.0f, 1.0f, 5.0f, 5.2f}}, true, 12, true},
        // Wider to the right: edge A clears only at 38 degrees, within 10 of edge B.
        {"wide", {{-1.0f, 3.8f, -3.0f, 1.0f, 5.0f, 5.2f}}, false, 0, true},
        // Both edges of sector 0 blocked.
        {"broad", {{-20.0f, 20.0f, -3.0f, 1.0f, 5.0f, 5.2f}}, false, 0, false},
        // Below every eye: nothing changes.
        {"low", {{-20.0f, 20.0f, -0.2f, 1.0f, 5.0f, 5.2f}}, true, 0, true},
    };
    u32 uGuid = 10100;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Physics_Environment::Reset();
        LoadWorld(x.axWalls);
        // Created after the world is loaded, because loading its record is what casts the rays for
        // the sectors.
        Talmor_ServerNode_SniperPoint* pxPoint = Point(++uGuid);
        // Up is negative y, so the three eyes are at y -1.6, -1.3 and -0.5. A wall from -3 to 1
        // blocks them all, and one whose top is at -0.2 blocks none, so the postures agree in
        // every case.
        for (u32 p = 0; p < 3; ++p)
        {
            SCOPED_TRACE(p);
            const Talmor_SniperPointSector& rx0 = pxPoint->GetSector(p, 0);
            EXPECT_EQ(rx0.m_bEnabled, x.bSector0);
            if (x.bSector0)
            {
                // The turn goes from +z towards +x, so 12 degrees give (0.208, 0.978) and 0 gives
                // the default edge (0, 1).
                const float fTurn = (float)x.iTurnDegrees * Kelto_Maths::DegreesToRadians;
                ExpectEdges(rx0, {std::sin(fTurn), std::cos(fTurn), c, c});
            }
            const Talmor_SniperPointSector& rx7 = pxPoint->GetSector(p, 7);
            EXPECT_EQ(rx7.m_bEnabled, x.bSector7);
            // The sectors facing away are never touched.
            EXPECT_TRUE(pxPoint->GetSector(p, 4).m_bEnabled);
            ExpectEdges(pxPoint->GetSector(p, 4), axDEFAULT[4]);
        }
    }
}

TEST_F(SniperPointTest, DisabledPosturesAndMaskedSectorsStayOffWhateverTheFileSays)
{
    // The file's stored sectors are all disabled; generation rebuilds them.
    std::vector<bool> abMask(8, false);
    abMask[3] = true;
    // Posture 1 is switched off as a whole and sector 3 in every posture. A true in the mask turns
    // the sector off, and the mask counts because bUseMask is true.
    Talmor_ServerNode_SniperPoint* pxPoint = Point(10201, Kelto_Vector_3(0, 0, 0), {false, true, false}, true, abMask);
    EXPECT_TRUE(pxPoint->HasEnabledSector(0));
    EXPECT_FALSE(pxPoint->HasEnabledSector(1));
    EXPECT_TRUE(pxPoint->HasEnabledSector(2));
    for (u32 p = 0; p < 3; ++p)
        EXPECT_FALSE(pxPoint->IsSectorEnabled(p, 3));
    EXPECT_TRUE(pxPoint->IsSectorEnabled(0, 2));
    EXPECT_FALSE(pxPoint->IsSectorEnabled(0, 8));
    // 8 is one past the last sector and means that the posture has none to offer.
    EXPECT_EQ(pxPoint->ChooseSector(1, Kelto_Vector_3(0, 0, 1)), 8u);
    Kelto_Vector_3 xDirection;
    EXPECT_FALSE(pxPoint->GetRandomDirectionInSector(0, 3, xDirection));
    EXPECT_FALSE(pxPoint->GetRandomDirectionInSector(0, 9, xDirection));
    EXPECT_FALSE(pxPoint->GetRandomDirectionInSector(1, 0, xDirection));

    // A random direction lies between the edges' x and z values, horizontal and unit.
    Kelto_Random::SetSeed(77);
    // One sector from each quadrant, so the edge values rise in some and fall in others; the
    // bounds below sort them for that reason.
    for (u32 s : {0u, 2u, 5u, 7u})
    {
        for (int i = 0; i < 20; ++i)
        {
            ASSERT_TRUE(pxPoint->GetRandomDirectionInSector(0, s, xDirection));
            const Edges& e = axDEFAULT[s];
            EXPECT_GE(xDirection.x, std::min(e.ax, e.bx) - 1e-5f);
            EXPECT_LE(xDirection.x, std::max(e.ax, e.bx) + 1e-5f);
            EXPECT_GE(xDirection.z, std::min(e.az, e.bz) - 1e-5f);
            EXPECT_LE(xDirection.z, std::max(e.az, e.bz) + 1e-5f);
            EXPECT_EQ(xDirection.y, 0.0f);
            EXPECT_NEAR(xDirection.x * xDirection.x + xDirection.z * xDirection.z, 1.0f, 1e-5f);
        }
    }
}

TEST_F(SniperPointTest, RecordsOfEveryVersion)
{
    // Version 8 stores a score but loads 20; version 9 keeps what it stores.
    Talmor_ServerNode_SniperPoint* pxV8 = new Talmor_ServerNode_SniperPoint(10301);
    EXPECT_EQ(ReadInto(*pxV8, SniperRecord(8, 35.0f, 55.0f, {5})), 0u);
    EXPECT_EQ(pxV8->m_fScore, 20.0f);
    EXPECT_EQ(pxV8->m_fExposure, 35.0f);
    Talmor_ServerNode_SniperPoint* pxV9 = new Talmor_ServerNode_SniperPoint(10302);
    EXPECT_EQ(ReadInto(*pxV9, SniperRecord(9, 35.0f, 55.0f, {5})), 0u);
    EXPECT_EQ(pxV9->m_fScore, 55.0f);
    // The oldest records: no exposure, then one posture of sectors.
    for (u32 uVersion : {2u, 4u, 5u, 6u, 7u})
    {
        SCOPED_TRACE(uVersion);
        Talmor_ServerNode_SniperPoint* pxOld = new Talmor_ServerNode_SniperPoint(10310 + uVersion);
        EXPECT_EQ(ReadInto(*pxOld, SniperRecord(uVersion, 35.0f, 55.0f, {6})), 0u);
        EXPECT_EQ(pxOld->m_fExposure, uVersion > 2 ? 35.0f : 0.0f);
        EXPECT_EQ(pxOld->GetNumLinkedSniperPoints(), uVersion > 6 ? 1u : 0u);
        // Holds for version 2 as well, whose record has no sectors at all.
        EXPECT_TRUE(pxOld->HasEnabledSector(2));
    }

    // Links are packed at load, and the eleventh is dropped.
    Talmor_ServerNode_SniperPoint* pxLinks = new Talmor_ServerNode_SniperPoint(10320);
    // The 999 in the middle is an empty link: it is dropped, and 7 moves up from index 2 to 1.
    EXPECT_EQ(ReadInto(*pxLinks, SniperRecord(10, 0, 20, {5, 999, 7})), 0u);
    EXPECT_EQ(pxLinks->GetNumLinkedSniperPoints(), 2u);
    EXPECT_EQ(pxLinks->GetLinkedSniperPointGuid(0), 5u);
    EXPECT_EQ(pxLinks->GetLinkedSniperPointGuid(1), 7u);
    // Goes up to 10, one past the last of the ten slots, which must answer 999 too.
    for (u32 u = 2; u <= 10; ++u)
        EXPECT_EQ(pxLinks->GetLinkedSniperPointGuid(u), 999u);
    std::vector<u32> auEleven;
    for (u32 u = 1; u <= 11; ++u)
        auEleven.push_back(100 + u);
    Talmor_ServerNode_SniperPoint* pxFull = new Talmor_ServerNode_SniperPoint(10321);
    // The eleventh link, 111, is still read from the stream, so nothing is left over although it
    // is not kept.
    EXPECT_EQ(ReadInto(*pxFull, SniperRecord(10, 0, 20, auEleven)), 0u);
    EXPECT_EQ(pxFull->GetNumLinkedSniperPoints(), 10u);
    EXPECT_EQ(pxFull->GetLinkedSniperPointGuid(9), 110u);

    // Written as version 10 with all ten slots; it reads back to the same bytes.
    const std::vector<u8> auBytes = Written(*pxLinks);
    u32 uFirst = 0;
    std::memcpy(&uFirst, auBytes.data(), 4);
    EXPECT_EQ(uFirst, 10u);
    Talmor_ServerNode_SniperPoint* pxCopy = new Talmor_ServerNode_SniperPoint(10322);
    EXPECT_EQ(ReadInto(*pxCopy, auBytes), 0u);
    EXPECT_EQ(Written(*pxCopy), auBytes);

    // A link count beyond the record is refused, and the sectors are still built.
    Kelto_TestBytes b;
    b.Bytes(SniperRecord(7, 0, 20, {}));
    std::vector<u8> auBad = b.Get();
    const s32 iHuge = 0x10000000;
    // A version 7 record without links ends with the link count, so the last four bytes are the
    // ones to overwrite.
    std::memcpy(auBad.data() + auBad.size() - 4, &iHuge, 4);
    Kelto_TestAssertCapture xCapture;
    Talmor_ServerNode_SniperPoint* pxBad = new Talmor_ServerNode_SniperPoint(10323);
    ReadInto(*pxBad, auBad);
    EXPECT_TRUE(xCapture.Has("linked points but 0 bytes left"));
    EXPECT_EQ(pxBad->GetNumLinkedSniperPoints(), 0u);
    EXPECT_TRUE(pxBad->HasEnabledSector(0));
}

TEST_F(SniperPointTest, ChoosingASectorDoesNotSwingFarFromTheCurrentOne)
{
    // Only sectors 0 and 7 watch.
    std::vector<bool> abMask(8, true);
    abMask[0] = abMask[7] = false;
    Talmor_ServerNode_SniperPoint* pxTwo = Point(10401, Kelto_Vector_3(0, 0, 0), {false, false, false}, true, abMask);
    const Kelto_Vector_3 xInSector0(0.3f, 0.0f, 1.0f);
    // The draw is an index into the enabled sectors: with 0 and 7 enabled, 1 picks sector 7. That
    // is too far from the current sector, so the current one is returned.
    SeedForDraw(2, 1);
    EXPECT_EQ(pxTwo->ChooseSector(0, xInSector0), 0u); // 7 is 7 away from 0
    SeedForDraw(2, 0);
    EXPECT_EQ(pxTwo->ChooseSector(0, xInSector0), 0u);

    // Sectors 0, 1 and 2: the pick stands when it is within two of the current one.
    std::vector<bool> abNear(8, true);
    abNear[0] = abNear[1] = abNear[2] = false;
    Talmor_ServerNode_SniperPoint* pxNear = Point(10402, Kelto_Vector_3(0, 0, 0), {false, false, false}, true, abNear);
    SeedForDraw(3, 2);
    EXPECT_EQ(pxNear->ChooseSector(0, xInSector0), 2u);

    // One sector: that one, with no draw.
    std::vector<bool> abOne(8, true);
    abOne[5] = false;
    Talmor_ServerNode_SniperPoint* pxOne = Point(10403, Kelto_Vector_3(0, 0, 0), {false, false, false}, true, abOne);
    int iLow = 0, iHigh = 0, iLowAfter = 0, iHighAfter = 0;
    Kelto_Random::GetState(iLow, iHigh);
    // Sector 5 is more than two from sector 0, but with a single choice the distance does not
    // count. The unchanged generator state shows that no number was drawn, which would have
    // shifted later random results.
    EXPECT_EQ(pxOne->ChooseSector(0, xInSector0), 5u);
    Kelto_Random::GetState(iLowAfter, iHighAfter);
    EXPECT_EQ(iLow, iLowAfter);
    EXPECT_EQ(iHigh, iHighAfter);
}

TEST_F(SniperPointTest, ScoreStanceAndLinksAsTheAIReadsThem)
{
    Talmor_ServerNode_SniperPoint* pxPoint = Point(10501);
    const struct
    {
        float fStored, fScore;
    } axScores[] = {{150.0f, 100.0f}, {-150.0f, -100.0f}, {42.0f, 42.0f}, {100.0f, 100.0f}};
    for (const auto& x : axScores)
    {
        // The limits of -100 and 100 apply in GetScore; the member can hold values beyond them.
        pxPoint->m_fScore = x.fStored;
        EXPECT_EQ(pxPoint->GetScore(), x.fScore);
    }

    // The start stance: prone in the open, crouching without prone, standing with nothing.
    const struct
    {
        std::vector<bool> abDisabled;
        s32 iStance;
    } axStances[] = {{{false, false, false}, 1}, {{false, false, true}, 0}, {{false, true, true}, 2},
                     {{true, true, true}, 2}};
    u32 uGuid = 10510;
    // The lowest usable posture sets the stance, tried from prone up to standing. With all three
    // disabled the result is 2, the same as for standing alone, so the stance does not show that a
    // point is unusable.
    for (const auto& x : axStances)
    {
        SCOPED_TRACE(x.iStance);
        Talmor_ServerNode_SniperPoint* px = Point(++uGuid, Kelto_Vector_3(0, 0, 0), x.abDisabled);
        Kelto_Any_Type xValue;
        ASSERT_TRUE(px->GetProperty(0x333ABD65u, xValue, Kelto_Any_Type()));
        Kelto_Any_Enumeration xStance;
        ASSERT_TRUE(xValue.GetValue(xStance));
        EXPECT_EQ(xStance.m_iValue, x.iStance);
        EXPECT_EQ(xStance.m_uEnumerationType, 0x3E341F83u);
    }

    // Listed first, with the value 0, before the node's own properties.
    struct Listing : Kelto_PropertySink
    {
        // Keeps the order of the calls and copies each name, so the pointer need not outlive the
        // call.
        void AddProperty(u32 uID, const Kelto_Any_Type& xValue, u32, u32, const char* szName, const char*) override
        {
            asNames.push_back(szName);
            auIDs.push_back(uID);
            axValues.push_back(xValue);
        }
        std::vector<std::string> asNames;
        std::vector<u32> auIDs;
        std::vector<Kelto_Any_Type> axValues;
    } xListing;
    pxPoint->EnumerateProperties(xListing);
    ASSERT_GE(xListing.asNames.size(), 2u);
    EXPECT_EQ(xListing.asNames[0], "Sniper Point Start Stance");
    EXPECT_EQ(xListing.auIDs[0], 0x333ABD65u);
    Kelto_Any_Enumeration xListed(5, 0);
    ASSERT_TRUE(xListing.axValues[0].GetValue(xListed));
    // The listing holds 0, while GetProperty under the same id gives 1 for a point in the open;
    // the real stance has to be read through GetProperty.
    EXPECT_EQ(xListed.m_iValue, 0);
    EXPECT_TRUE(pxPoint->IsClassification(TALMOR_ENTITYCLASS_SNIPERPOINT));
}

// Adds actors to look at. The double installs itself as the actor access when the fixture is
// constructed and removes itself when it is destroyed, so it is in place through SetUp and
// TearDown.
class SniperSightTest : public SniperPointTest
{
protected:
    // The actor: a box around its target point, which the rays must reach.
    BoxRenderable* Actor(u32 uGuid, const Kelto_Vector_3& xTarget)
    {
        m_xActors.m_xActors[uGuid].xTarget = xTarget;
        BoxRenderable* pxBox = new BoxRenderable(uGuid, BoxAround(xTarget.x, xTarget.y, xTarget.z));
        // The new box has to be in the tree before a ray can hit it.
        UpdateBVH();
        return pxBox;
    }
    ActorDouble m_xActors;
};

TEST_F(SniperSightTest, SeesAnActorFromTheLowestPostureWithAView)
{
    // Created once, before any wall is loaded, so its sectors keep their full width and the walls
    // below act on the rays alone.
    Talmor_ServerNode_SniperPoint* pxPoint = Point(11001);
    struct Case
    {
        const char* szName;
        u32 uActor;
        Kelto_Vector_3 xTarget;
        std::vector<WorldBox> axWalls;
        u32 uIgnore;
        bool bSeen;
        u32 uSector, uPosture;
        int iRays; // 1: rays reach the actor's box, 0: no ray is cast, -1: either
    };
    // For the low wall, up is negative y: at z 50 the prone ray from -0.5 to -1.6 has reached
    // -0.89, below the wall's top at -1.0, and is stopped. The crouching ray from -1.3 passes at
    // -1.41. Where nothing is seen, sector 8 and posture 3 are returned, each one past the last.
    const std::vector<Case> axCases = {
        // Each actor nearer than the ones before on the same line, so that no earlier box is in the way.
        {"open", 501, {0, -1.6f, 150}, {}, 999, true, 0, 2, 1},
        // A low wall halfway hides the prone eye's ray but not the crouching one's.
        {"low wall", 502, {0, -1.6f, 140}, {{-5, 5, -1.0f, 0.0f, 50, 50.5f}}, 999, true, 0, 1, 1},
        {"to the left", 503, {-150, -1.6f, 0}, {}, 999, true, 6, 2, 1},
        // Ignoring the actor itself: the rays never reach it.
        {"ignored", 504, {0, -1.6f, 130}, {}, 504, false, 8, 3, -1},
        {"behind a wall", 505, {0, -1.6f, 120}, {{-5, 5, -5.0f, 5.0f, 50, 50.5f}}, 999, false, 8, 3, -1},
        // Beyond 200 no ray is cast at all.
        {"too far", 506, {0, -1.6f, 250}, {}, 999, false, 8, 3, 0},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Physics_Environment::Reset();
        if (!x.axWalls.empty())
            LoadWorld(x.axWalls);
        BoxRenderable* pxActor = Actor(x.uActor, x.xTarget);
        // Starts at values that are no result, which shows that a failed search writes its outputs
        // while an unknown actor, tested last, leaves them alone.
        u32 uSector = 77, uPosture = 77;
        EXPECT_EQ(pxPoint->CanSeeActor(x.uActor, x.uIgnore, uSector, uPosture), x.bSeen);
        EXPECT_EQ(uSector, x.uSector);
        EXPECT_EQ(uPosture, x.uPosture);
        if (x.iRays >= 0)
        {
            EXPECT_EQ(pxActor->m_uTests > 0, x.iRays == 1);
        }
    }
    // No such actor: the outputs are left alone.
    u32 uSector = 77, uPosture = 77;
    EXPECT_FALSE(pxPoint->CanSeeActor(600, 999, uSector, uPosture));
    EXPECT_EQ(uSector, 77u);
    EXPECT_EQ(uPosture, 77u);
}

TEST_F(SniperSightTest, TheFirstLinkedPointWithTheLowestPostureWins)
{
    Actor(701, Kelto_Vector_3(0, -1.6f, 150));
    // 11101 and 11104 see prone, 11102 only crouching, 11103 is occupied, 11105 too far.
    Point(11101, Kelto_Vector_3(5, 0, 0));
    Point(11102, Kelto_Vector_3(-5, 0, 0), {false, false, true});
    Talmor_ServerNode_SniperPoint* pxOccupied = Point(11103, Kelto_Vector_3(10, 0, 0));
    pxOccupied->SetOccupied(true);
    Point(11104, Kelto_Vector_3(-10, 0, 0));
    Point(11105, Kelto_Vector_3(0, 0, -100));
    struct Case
    {
        std::vector<u32> auLinks;
        bool bFound;
        u32 uLinked, uPosture;
    };
    // In the first case 11102 comes first with posture 1, but 11101 replaces it with 2; 11104 only
    // equals that and comes too late. The last case has an occupied point, one 250 from the actor,
    // an empty link and a GUID without a node, so no link is usable.
    const std::vector<Case> axCases = {
        {{11102, 11101, 11104}, true, 11101, 2},
        {{11101, 11102}, true, 11101, 2},
        {{11104, 11101}, true, 11104, 2},
        {{11102}, true, 11102, 1},
        {{11103, 11105, 999, 4242}, false, 999, 3},
    };
    u32 uGuid = 11200;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(uGuid);
        Talmor_ServerNode_SniperPoint* pxPoint =
            Point(++uGuid, Kelto_Vector_3(0, 0, 0), {false, false, false}, false, std::vector<bool>(8, false), x.auLinks);
        u32 uLinked = 77, uSector = 77, uPosture = 77;
        EXPECT_EQ(pxPoint->FindLinkedSniperPointWithView(701, uLinked, uSector, uPosture), x.bFound);
        EXPECT_EQ(uLinked, x.uLinked);
        EXPECT_EQ(uPosture, x.uPosture);
        // From 11101 at x 5 the actor lies slightly to the left, yet sector 0 holds it: the dot
        // with its edge A is almost 1, and it is asked before sector 7.
        EXPECT_EQ(uSector, x.bFound ? 0u : 8u);
    }
    u32 uLinked = 77, uSector = 77, uPosture = 77;
    // 11201 is the point of the first case, so it has links with a view; the search fails because
    // actor 702 does not exist, and the outputs stay as they were.
    Talmor_ServerNode_SniperPoint* pxPoint = Talmor_ServerNode_SniperPoint::FindByGUID(11201);
    ASSERT_NE(pxPoint, nullptr);
    EXPECT_FALSE(pxPoint->FindLinkedSniperPointWithView(702, uLinked, uSector, uPosture));
    EXPECT_EQ(uLinked, 77u);
}
} // namespace
