/*
 * Checks the record of surface crossings kept for a bullet camera's victim: packing it to bits and
 * back, refusing a false count, copying it and filling it from a damaged object's list. Most tests
 * build crossings with one helper, pack the record into a byte vector and either unpack that into
 * a second record or read it as a string of bits. The unpacking targets start out with crossings
 * of their own, so anything left over from before would show.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_bonesurfaceintersectionlist.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"

namespace
{
// Only x, bone, material, distance and the exit flag vary. The fixed point coordinates and the
// upward unit normal let the round trip check them against known values.
Talmor_BoneIntersection Crossing(f32 fX, s32 iBone, u32 uMaterial, f32 fDistance, bool bExit)
{
    Talmor_BoneIntersection x;
    x.m_xPoint = Kelto_Vector_3(fX, 2.5f, -30.0f);
    x.m_xNormal = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    x.m_iBone = iBone;
    x.m_uMaterial = uMaterial;
    x.m_fDistance = fDistance;
    x.m_bExit = bExit;
    return x;
}

struct Packed
{
    std::vector<u8> aucBytes;
    u32 uBits = 0;
};

Packed Pack(const Talmor_BulletCamVictimRecord& xRecord)
{
    Kelto_BitPacker xPacker(4096);
    xRecord.PackIntersections(xPacker);
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    Packed x;
    // The bytes are copied out here because the packer that holds them ends with this function.
    // The bit count travels along, since the last byte may be only partly used.
    x.aucBytes.assign(puc, puc + uLength);
    x.uBits = xPacker.GetNumBitsWritten();
    return x;
}

std::string BitString(const Packed& x)
{
    std::string s;
    for (u32 u = 0; u < x.uBits; ++u)
        s += (x.aucBytes[u / 8] >> (7 - u % 8)) & 1 ? '1' : '0';
    return s;
}
} // namespace

TEST(BulletCamVictimRecord, IntersectionsRoundTripAndUnpackingReplacesWhatWasHeld)
{
    Talmor_BulletCamVictimRecord xSource;
    xSource.AddIntersection(Crossing(10.5f, 3, 0x1234ABCDu, 0.5f, false));
    xSource.AddIntersection(Crossing(-4.0f, 77, 0, 12.25f, true));
    xSource.AddIntersection(Crossing(200.0f, -1, 0xFFFFFFFFu, 600.0f, false));
    const Packed xPacked = Pack(xSource);

    Talmor_BulletCamVictimRecord xTarget;
    // Five old crossings against three packed ones: if unpacking appended, the count would be 8
    // instead of 3.
    for (int i = 0; i < 5; ++i)
        xTarget.AddIntersection(Crossing(1.0f, 9, 9, 9.0f, true));
    Kelto_BitUnpacker xReader(xPacked.aucBytes.data(), static_cast<u32>(xPacked.aucBytes.size()));
    ASSERT_TRUE(xTarget.UnpackIntersections(xReader));
    ASSERT_EQ(xTarget.GetIntersectionCount(), 3u);
    for (u32 u = 0; u < 3; ++u)
    {
        const Talmor_BoneIntersection& a = xSource.GetIntersection(u);
        const Talmor_BoneIntersection& b = xTarget.GetIntersection(u);
        EXPECT_EQ(b.m_xPoint.x, a.m_xPoint.x) << u;
        EXPECT_EQ(b.m_xPoint.y, a.m_xPoint.y) << u;
        EXPECT_EQ(b.m_xPoint.z, a.m_xPoint.z) << u;
        EXPECT_NEAR(b.m_xNormal.y, 1.0f, 1e-6f) << u;
        EXPECT_EQ(b.m_uMaterial, a.m_uMaterial) << u;
        EXPECT_EQ(b.m_iBone, a.m_iBone) << u;
        // The distance is packed with limited precision, so it is compared within 0.07, while the
        // position, material and bone must come back exactly.
        EXPECT_NEAR(b.m_fDistance, a.m_fDistance, 0.07f) << u;
        EXPECT_EQ(b.m_bExit, a.m_bExit) << u;
    }
    // Crossing 0 is an entry and crossing 1 the first one marked as an exit. The pointers lead
    // into the record's own storage, so they are compared by address.
    EXPECT_EQ(xTarget.GetFirstEntry(), &xTarget.GetIntersection(0));
    EXPECT_EQ(xTarget.GetFirstExit(), &xTarget.GetIntersection(1));
}

TEST(BulletCamVictimRecord, EmptyRecordAndAbsentBoneAndMaterialTakeTheFewestBits)
{
    Talmor_BulletCamVictimRecord xEmpty;
    // An empty record is its 16-bit count of zero and nothing more.
    EXPECT_EQ(BitString(Pack(xEmpty)), std::string(16, '0'));
    EXPECT_EQ(xEmpty.GetFirstEntry(), nullptr);
    EXPECT_EQ(xEmpty.GetFirstExit(), nullptr);

    Talmor_BulletCamVictimRecord xOne;
    xOne.AddIntersection(Crossing(0.0f, -1, 0, 0.25f, true));
    const std::string s = BitString(Pack(xOne));
    ASSERT_EQ(s.size(), 16u + Talmor_BulletCamVictimRecord::uMIN_PACKED_INTERSECTION_BITS);
    EXPECT_EQ(s.substr(0, 16), "0000000000000001");
    // After the count, the position (46) and the normal (17): the material's presence bit alone,
    // then the bone + 1 as 16 zero bits.
    EXPECT_EQ(s.substr(16 + 46 + 17, 1 + 16), std::string(17, '0'));
    // The exit flag is the last bit of a crossing, and this one is an exit.
    EXPECT_EQ(s.back(), '1');
}

TEST(BulletCamVictimRecord, CountThatTheBitsLeftCannotHoldIsRefused)
{
    Talmor_BulletCamVictimRecord xSource;
    xSource.AddIntersection(Crossing(1.0f, 2, 0, 1.0f, false));
    xSource.AddIntersection(Crossing(2.0f, 3, 0, 1.0f, true));
    Packed xPacked = Pack(xSource);
    // Claim 0xFFFF crossings in front of two.
    xPacked.aucBytes[0] = 0xFF;
    // With the count's two bytes at 0xFF, the reader is promised 65535 crossings while the data
    // holds bits for two.
    xPacked.aucBytes[1] = 0xFF;

    Talmor_BulletCamVictimRecord xTarget;
    xTarget.AddIntersection(Crossing(5.0f, 5, 5, 5.0f, false));
    Kelto_BitUnpacker xReader(xPacked.aucBytes.data(), static_cast<u32>(xPacked.aucBytes.size()));
    EXPECT_FALSE(xTarget.UnpackIntersections(xReader));
    // A refused read also drops the crossing held before, so the caller is left with an empty
    // record and not a stale one.
    EXPECT_EQ(xTarget.GetIntersectionCount(), 0u);
}

TEST(BulletCamVictimRecord, CopiesAreDeepAndOutliveTheirSource)
{
    auto pxSource = std::make_unique<Talmor_BulletCamVictimRecord>();
    pxSource->m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    pxSource->m_uEntryMaterial = 11;
    pxSource->m_uExitMaterial = 12;
    pxSource->m_uCollisionType = 13;
    pxSource->m_uHitRecordHash = 14;
    pxSource->m_iPartId = 15;
    pxSource->m_iExitPartId = 16;
    pxSource->AddIntersection(Crossing(3.0f, 4, 5, 6.0f, true));

    Talmor_BulletCamVictimRecord xCopy;
    xCopy.CopyFrom(*pxSource);
    Talmor_BulletPathEntry xEntry;
    xEntry.SetCameraRecord(new Talmor_BulletCamVictimRecord(*pxSource));
    // Copies the entry together with its camera record. Both sources are then destroyed or
    // cleared, so a copy that shared storage with them could not pass the checks below.
    const Talmor_BulletPathEntry xEntryCopy(xEntry);
    pxSource.reset();
    xEntry.Clear();

    for (const Talmor_BulletCamVictimRecord* px : {&xCopy, xEntryCopy.GetCameraRecord()})
    {
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->m_xPosition.z, 3.0f);
        // The four values are 11 + 12 + 13 + 14 = 50.
        EXPECT_EQ(px->m_uEntryMaterial + px->m_uExitMaterial + px->m_uCollisionType + px->m_uHitRecordHash, 50u);
        EXPECT_EQ(px->m_iPartId, 15);
        EXPECT_EQ(px->m_iExitPartId, 16);
        ASSERT_EQ(px->GetIntersectionCount(), 1u);
        EXPECT_EQ(px->GetIntersection(0).m_iBone, 4);
        EXPECT_EQ(px->GetIntersection(0).m_fDistance, 6.0f);
    }
    EXPECT_EQ(xEntry.GetCameraRecord(), nullptr);
    EXPECT_EQ(xEntry.m_uEntityGuid, 0u);
}

TEST(BulletCamVictimRecord, AddIntersectionsCopiesTheDamagedObjectsCrossings)
{
    Talmor_BoneSurfaceIntersectionList xList;
    xList.Reset(4);
    Talmor_BoneSurfaceIntersection xIn;
    xIn.m_fDistance = 1.0f;
    xIn.m_iBone = 2;
    xIn.m_uEffectHash = 0xABCu;
    xList.Insert(xIn, 0);
    Talmor_BoneSurfaceIntersection xOut = xIn;
    xOut.m_fDistance = 1.5f;
    xOut.m_bExit = true;
    xList.Insert(xOut, 0);

    Talmor_BulletCamVictimRecord xRecord;
    // A null list adds nothing and is no error.
    xRecord.AddIntersections(nullptr);
    EXPECT_EQ(xRecord.GetIntersectionCount(), 0u);
    xRecord.AddIntersections(&xList);
    // The second call appends instead of replacing: two crossings twice make 4, and index 1 is
    // still the exit of the first pair.
    xRecord.AddIntersections(&xList);
    ASSERT_EQ(xRecord.GetIntersectionCount(), 4u);
    EXPECT_EQ(xRecord.GetIntersection(1).m_uMaterial, 0xABCu);
    EXPECT_TRUE(xRecord.GetIntersection(1).m_bExit);
    EXPECT_EQ(xRecord.GetFirstExit()->m_fDistance, 1.5f);
}
