/*
 * Checks how a ragdoll description is read from a binary stream, what it derives from the data,
 * and how its registry treats names. Body builds the bytes in the layout of a chosen version, Read
 * passes them to ReadFromChunkStream, and the tests look at the result through the getters. Body
 * and the reader must agree on the order of the fields and on the version that adds each one, so a
 * change of layout touches both. Registered descriptions are static state, which TearDown clears.
 */
#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_description.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
typedef Kelto_Physics_Ragdoll_Description Description;
const u32 INVALID = Description::uINVALID_INDEX;

struct JointSpec
{
    u32 uA, uB;
};

// Writes nine floats with fScale on the diagonal. The scale tells matrices apart later: joint
// reference A is written with 2 and B with 3, so element (0, 0) alone shows which one was read.
Kelto_TestBytes& Matrix(Kelto_TestBytes& b, float fScale)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            b.F32(r == c ? fScale : 0.0f);
    return b;
}

Kelto_TestBytes& Vector(Kelto_TestBytes& b, float x, float y, float z)
{
    return b.F32(x).F32(y).F32(z);
}

// A body of the given version with two bones, two objects and the joints given.
Kelto_TestBytes Body(u32 v, const std::vector<JointSpec>& axJoints, float fHalfExtentX = 0.1f, u32 uBoneObject = 0)
{
    Kelto_TestBytes b;
    b.U32(2);
    for (u32 i = 0; i < 2; ++i)
    {
        Matrix(b, 1.0f);
        Vector(b, 0.0f, 0.1f * i, 0.0f);
        b.U32(i == 0 ? uBoneObject : 1);
        // Optional fields are written from their version on, at the place where the reader takes
        // them. A version 16 bone, for example, carries the 7 but no name.
        if (v >= 15)
            b.U32(7);
        if (v >= 17)
            b.String("bone");
    }
    b.U32(6);
    for (u32 i = 0; i < 6; ++i)
    {
        Matrix(b, 1.0f);
        Vector(b, 0.0f, 0.0f, 0.0f);
        Vector(b, fHalfExtentX, 0.2f, 0.3f);
        // Object 0 gets shape 0, which the inertia test treats as a sphere; the others get shape
        // 1, a box there.
        b.U32(i % 2).S32(i == 0 ? 0 : 1);
        if (v >= 14)
            b.F32(0.5f);
        if (v >= 19)
            b.F32(0.1f);
        if (v >= 16)
            b.String("object");
    }
    b.U32(static_cast<u32>(axJoints.size()));
    for (const JointSpec& j : axJoints)
    {
        if (v >= 12)
            Matrix(b, 2.0f);
        if (v >= 13)
            Matrix(b, 3.0f);
        Vector(b, 1.0f, 0.0f, 0.0f);
        Vector(b, -1.0f, 0.0f, 0.0f);
        b.U32(j.uA).U32(j.uB).U32(9);
        if (v >= 11)
        {
            Matrix(b, 1.0f);
            Matrix(b, 1.0f);
            // The zero byte is the joint's flag and the floats are its limits. At version 10 these
            // are absent, and the flag reads as true instead.
            b.U8(0).F32(0.3f).F32(0.4f).F32(0.5f);
        }
        if (v >= 16)
            b.String("joint");
    }
    if (v >= 17)
        b.String("a");
    if (v >= 18)
        b.String("b");
    return b;
}

class RagdollDescriptionTest : public ::testing::Test
{
protected:
    void TearDown() override { Description::DestroyAll(); }

    static bool Read(Description& xDescription, const Kelto_TestBytes& xBytes, u32 uVersion, u32* puLeft = nullptr)
    {
        Kelto_Chunk_Memory_Stream xStream(xBytes.Size(), static_cast<const void*>(xBytes.Get().data()));
        const bool bRead = xDescription.ReadFromChunkStream(xStream, uVersion);
        if (puLeft)
            *puLeft = xStream.GetBytesLeft();
        return bRead;
    }
};
} // namespace

TEST_F(RagdollDescriptionTest, EveryVersionReadsItsFieldsAndDefaultsTheRest)
{
    struct Case
    {
        u32 v;
        float fRefB00;   // reference rotation B's first element
        float fInvMass;
        float fDamping;
        u32 uSecond;
        bool bFlag;
        float fTwist;
    };
    // The written values differ from the defaults, so a field that was not read shows up: inverse
    // mass 0.5 against 1, damping 0.1 against 0.008, second index 7 against INVALID. At version 12
    // the absent reference B takes A's value, 2, and not the identity.
    const Case axCases[] = {
        {10, 1.0f, 1.0f, 0.008f, INVALID, true, 0.0f},
        {12, 2.0f, 1.0f, 0.008f, INVALID, false, 0.3f},
        {13, 3.0f, 1.0f, 0.008f, INVALID, false, 0.3f},
        {17, 3.0f, 0.5f, 0.008f, 7, false, 0.3f},
        {19, 3.0f, 0.5f, 0.1f, 7, false, 0.3f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.v);
        Description xDescription;
        u32 uLeft = 1;
        ASSERT_TRUE(Read(xDescription, Body(c.v, {{0, 1}}), c.v, &uLeft));
        EXPECT_EQ(0u, uLeft) << "every byte of the body, strings included, is read";
        ASSERT_EQ(2u, xDescription.GetNumBones());
        ASSERT_EQ(6u, xDescription.GetNumCollisionObjects());
        ASSERT_EQ(1u, xDescription.GetNumJoints());
        const Description::Joint& j = xDescription.GetJoint(0);
        EXPECT_FLOAT_EQ(c.fRefB00, j.m_xReferenceB.GetElement(0, 0));
        EXPECT_FLOAT_EQ(c.v >= 12 ? 2.0f : 1.0f, j.m_xReferenceA.GetElement(0, 0));
        EXPECT_EQ(c.bFlag, j.m_bFlag);
        EXPECT_FLOAT_EQ(c.fTwist, j.m_fTwistLimit);
        EXPECT_FLOAT_EQ(c.v >= 11 ? 0.5f : 0.0f, j.m_fSwingLimit2);
        EXPECT_FLOAT_EQ(c.fInvMass, xDescription.GetCollisionObject(1).m_fInverseMass);
        EXPECT_FLOAT_EQ(c.fDamping, xDescription.GetCollisionObject(1).m_fDamping);
        EXPECT_EQ(c.uSecond, xDescription.GetBone(0).m_uSecondIndex);
    }
}

TEST_F(RagdollDescriptionTest, JointsSortByTheirSmallerIndex)
{
    Description xDescription;
    // The smaller indices are 1, 0 and 2, which gives {0, 5}, {3, 1}, {2, 2}. Sorting by index A
    // would put {2, 2} before {3, 1}. The pair itself is not swapped: 3 stays as A.
    ASSERT_TRUE(Read(xDescription, Body(19, {{3, 1}, {0, 5}, {2, 2}}), 19));
    ASSERT_EQ(3u, xDescription.GetNumJoints());
    EXPECT_EQ(0u, xDescription.GetJoint(0).m_uIndexA);
    EXPECT_EQ(5u, xDescription.GetJoint(0).m_uIndexB);
    EXPECT_EQ(3u, xDescription.GetJoint(1).m_uIndexA);
    EXPECT_EQ(2u, xDescription.GetJoint(2).m_uIndexA);
    // A joint with a missing side is kept, sorted last, and not valid.
    Description xOther;
    ASSERT_TRUE(Read(xOther, Body(19, {{INVALID, INVALID}, {4, 1}}), 19));
    EXPECT_TRUE(xOther.GetJoint(0).IsValid());
    EXPECT_FALSE(xOther.GetJoint(1).IsValid());
}

TEST_F(RagdollDescriptionTest, InverseInertiaOfSpheresAndBoxesWithTheSmallestHalfExtent)
{
    Description xDescription;
    ASSERT_TRUE(Read(xDescription, Body(19, {}, 0.001f), 19));
    // Object 0 is a sphere: radius 0.001 acts as 0.01, inverse mass 0.5.
    const float fSphere = 2.5f * 0.5f / (0.01f * 0.01f);
    EXPECT_FLOAT_EQ(fSphere, xDescription.GetCollisionObject(0).m_xInverseInertia.x);
    EXPECT_FLOAT_EQ(fSphere, xDescription.GetCollisionObject(0).m_xInverseInertia.z);
    // Each box axis is three times the inverse mass over the squares of the other two half
    // extents. Here 3 * 0.5 = 1.5, and with x raised from 0.001 to 0.01 the y axis is 1.5 /
    // (0.0001 + 0.09), about 16.6.
    const Kelto_AVector3 xBox = xDescription.GetCollisionObject(1).m_xInverseInertia;
    EXPECT_FLOAT_EQ(1.5f / (0.04f + 0.09f), xBox.x);
    EXPECT_FLOAT_EQ(1.5f / (0.0001f + 0.09f), xBox.y);
    EXPECT_FLOAT_EQ(1.5f / (0.0001f + 0.04f), xBox.z);
}

TEST_F(RagdollDescriptionTest, OldVersionsAreSkippedAndDuplicateNamesRefused)
{
    Description* pxFirst = Description::Create("Ragdoll_Human");
    ASSERT_NE(nullptr, pxFirst);
    EXPECT_EQ(nullptr, Description::Create("Ragdoll_Human"));
    EXPECT_EQ(pxFirst, Description::FindByHashID(Kelto_String("Ragdoll_Human").GetHashID()));
    EXPECT_EQ(nullptr, Description::FindByHashID(Kelto_String("Ragdoll_Dog").GetHashID()));
    EXPECT_EQ(1u, Description::GetNumRegistered());

    Kelto_TestAssertCapture xAsserts;
    u32 uLeft = 0;
    // A skipped version counts as success: the read returns true, consumes no bytes and leaves the
    // description without bones.
    EXPECT_TRUE(Read(*pxFirst, Body(9, {}), 9, &uLeft));
    EXPECT_TRUE(xAsserts.Has("Old ragdoll description - will skip"));
    EXPECT_EQ(Body(9, {}).Size(), uLeft);
    EXPECT_EQ(0u, pxFirst->GetNumBones());
}

TEST_F(RagdollDescriptionTest, DamagedBodiesAreRefusedAndLeftEmpty)
{
    struct Case
    {
        const char* szName;
        Kelto_TestBytes xBytes;
        const char* szReport;
    };
    // Claims 0x10000000 bones with four bytes behind the count, so the count itself has to be
    // checked against what is left in the stream.
    Kelto_TestBytes xHugeCount;
    xHugeCount.U32(0x10000000u).U32(0);
    Kelto_TestBytes xTruncated = Body(19, {{0, 1}});
    Kelto_TestBytes xShort;
    // The numbers of a version 19 joint take 193 bytes, so dropping the last 200 cuts into the
    // record but leaves the joint count readable.
    xShort.Raw(xTruncated.Get().data(), xTruncated.Size() - 200);
    const Case axCases[] = {
        {"huge bone count", xHugeCount, "more bones than the chunk holds"},
        {"truncated joints", xShort, "more joints than the chunk holds"},
        {"bone names object 6", Body(19, {}, 0.1f, 6), "a bone names a collision object that does not exist"},
        {"joint names object 6", Body(19, {{0, 6}}), "a joint names a collision object that does not exist"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xAsserts;
        Description xDescription;
        EXPECT_FALSE(Read(xDescription, c.xBytes, 19));
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        // A failed read empties everything, including bones and objects that were read before the
        // error was found, as with the truncated joints.
        EXPECT_EQ(0u, xDescription.GetNumBones());
        EXPECT_EQ(0u, xDescription.GetNumCollisionObjects());
        EXPECT_EQ(0u, xDescription.GetNumJoints());
    }
    // Both markers are allowed in a bone's object index.
    Description xMarkers;
    // The second read goes into a description that the first has already filled.
    EXPECT_TRUE(Read(xMarkers, Body(19, {}, 0.1f, Description::uPARENT_RELATIVE_INDEX), 19));
    EXPECT_TRUE(Read(xMarkers, Body(19, {}, 0.1f, INVALID), 19));
}
