/*
 * Checks how an oriented node keeps its rotation as one packed word and gives it out as a matrix,
 * a quaternion or direction vectors. Its chunk wraps the plain node part: a version, the node
 * bytes, then the orientation. Packed words are compared exactly, unpacked directions within a
 * tolerance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/entity/locations/orientednode/kelto_servernode_orientednode.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_node_test;

namespace
{
typedef NodeFixture OrientedNodeTest;

// The limit applies to the squared distance, so vectors may lie about 0.003 apart. Packing rounds
// the rotation, which rules out an exact comparison.
bool Near(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    return (a - b).MagnitudeSquared() < 1e-5f;
}

// Keeps one entry per property. Names and descriptions are copied into strings, so they don't
// depend on the caller's pointers.
class SinkServernodeOrientednode : public Kelto_PropertySink
{
public:
    void AddProperty(u32 uID, const Kelto_Any_Type& xValue, u32, u32 uAccess, const char* szName,
                     const char* szDescription) override
    {
        m_axEntries.push_back({uID, xValue, uAccess, szName, szDescription});
    }
    struct Entry
    {
        u32 uID;
        Kelto_Any_Type xValue;
        u32 uAccess;
        std::string sName;
        std::string sDescription;
    };
    std::vector<Entry> m_axEntries;
};

TEST_F(OrientedNodeTest, ANewNodeFacesAlongTheIdentity)
{
    Kelto_ServerNode_OrientedNode xNode(5401);
    EXPECT_EQ(xNode.GetPackedOrientation(), Kelto_CompressedQuatF(Kelto_Maths::IdentityQuat).GetBits());
    const Kelto_Matrix_3x3 xMatrix = xNode.GetOrientation();
    // Column 2 is forward, column 1 up and column 0 right, which for the identity are the z, y and
    // x axes.
    EXPECT_TRUE(Near(xMatrix.GetColumn2(), Kelto_Vector_3(0, 0, 1)));
    EXPECT_TRUE(Near(xMatrix.GetColumn1(), Kelto_Vector_3(0, 1, 0)));
    EXPECT_TRUE(Near(xMatrix.GetColumn0(), Kelto_Vector_3(1, 0, 0)));

    const Kelto_Any_Type xNoArgument;
    Kelto_Any_Type xValue;
    Kelto_Vector_3 xVector(0, 0, 0);
    ASSERT_TRUE(xNode.GetProperty(Kelto_ServerNode_OrientedNode::PROPERTY_UP_VECTOR, xValue, xNoArgument));
    ASSERT_TRUE(xValue.GetValue(xVector));
    // Reading the up property gives column 1 negated: (0, 1, 0) is answered as (0, -1, 0). Forward
    // and right are answered as they are.
    EXPECT_TRUE(Near(xVector, Kelto_Vector_3(0, -1, 0)));
    ASSERT_TRUE(xNode.GetProperty(Kelto_ServerNode_OrientedNode::PROPERTY_FORWARD_VECTOR, xValue, xNoArgument));
    ASSERT_TRUE(xValue.GetValue(xVector));
    EXPECT_TRUE(Near(xVector, Kelto_Vector_3(0, 0, 1)));
    ASSERT_TRUE(xNode.GetProperty(Kelto_ServerNode_OrientedNode::PROPERTY_RIGHT_VECTOR, xValue, xNoArgument));
    ASSERT_TRUE(xValue.GetValue(xVector));
    EXPECT_TRUE(Near(xVector, Kelto_Vector_3(1, 0, 0)));
    ASSERT_TRUE(xNode.GetProperty(Kelto_ServerNode_OrientedNode::PROPERTY_ORIENTATION, xValue, xNoArgument));
    Kelto_Quat xQuat(0, 0, 0, 0);
    ASSERT_TRUE(xValue.GetValue(xQuat));
    EXPECT_NEAR(xQuat.w, 1.0f, 1e-3f);
    // The node's own properties still answer.
    ASSERT_TRUE(xNode.GetProperty(Kelto_ServerEntity_Node::PROPERTY_IS_OCCUPIED, xValue, xNoArgument));

    // The listing shows the up column itself, the opposite of what a read answers.
    SinkServernodeOrientednode xSink;
    xNode.EnumerateProperties(xSink);
    const std::vector<std::pair<std::string, std::string>> axExpected = {
        {"Is Occupied", "Whether this object is occupied by an AI or not."},
        {"Position", "The position of this object."},
        {"Orientation", "The orientation of this object."},
        {"Forward Vector", "The forward vector of this object."},
        {"Up Vector", "The up vector of this object."},
        {"Right Vector", "The right vector of this object."},
    };
    ASSERT_GE(xSink.m_axEntries.size(), axExpected.size());
    // Only the last six entries are compared, so the properties of the base entity may come before
    // them in any number.
    const size_t uFirst = xSink.m_axEntries.size() - axExpected.size();
    for (size_t u = 0; u < axExpected.size(); ++u)
    {
        EXPECT_EQ(xSink.m_axEntries[uFirst + u].sName, axExpected[u].first);
        EXPECT_EQ(xSink.m_axEntries[uFirst + u].sDescription, axExpected[u].second);
        EXPECT_EQ(xSink.m_axEntries[uFirst + u].uAccess, 1u);
    }
    // Entry 4 of the six is the up vector.
    ASSERT_TRUE(xSink.m_axEntries[uFirst + 4].xValue.GetValue(xVector));
    EXPECT_TRUE(Near(xVector, Kelto_Vector_3(0, 1, 0)));

    EXPECT_TRUE(xNode.IsClassification(53));
    EXPECT_TRUE(xNode.IsClassification(54));
    EXPECT_FALSE(xNode.IsClassification(56));
}

TEST_F(OrientedNodeTest, ChunksOfBothVersions)
{
    // Version 0 stores Euler angles; written back it is version 1 with the packed identity.
    Kelto_ServerNode_OrientedNode xNode(5402);
    // Turned away from the identity first, so the identity found after the read must come from the
    // chunk and not from construction.
    xNode.SetOrientation(Kelto_Quat(0.5f, 0.5f, 0.5f, 0.5f));
    Kelto_TestBytes b;
    b.S32(0);
    NodePart(b, 3, 0x2001, {1, 2, 3});
    b.F32(0).F32(0).F32(0);
    EXPECT_EQ(ReadInto(xNode, b.Get()), 0u);
    const u32 uIdentity = Kelto_CompressedQuatF(Kelto_Maths::IdentityQuat).GetBits();
    EXPECT_EQ(xNode.GetPackedOrientation(), uIdentity);
    Kelto_TestBytes xExpected;
    // OrientedPart writes version 1, so the comparison covers the upgrade as well: three angles
    // went in and one packed word comes out.
    OrientedPart(xExpected, uIdentity, 0x2001, {1, 2, 3});
    EXPECT_EQ(Written(xNode), xExpected.Get());

    // A quarter turn about y in Euler angles faces along +x.
    Kelto_TestBytes xTurned;
    xTurned.S32(0);
    NodePart(xTurned, 3, 0x2001);
    // The second angle turns about y, in radians, and 1.5707964 is a quarter turn. It carries
    // forward from (0, 0, 1) to (1, 0, 0).
    xTurned.F32(0).F32(1.5707964f).F32(0);
    ReadInto(xNode, xTurned.Get());
    // A wider limit than in Near: 1e-4 squared allows a distance of 0.01.
    EXPECT_TRUE((xNode.GetOrientation().GetColumn2() - Kelto_Vector_3(1, 0, 0)).MagnitudeSquared() < 1e-4f);

    // The packed word survives bit for bit, whatever it holds.
    for (u32 uPacked : {0x12345679u, 0xFFFFFFFFu, 0x0u, uIdentity})
    {
        Kelto_TestBytes xStored;
        OrientedPart(xStored, uPacked, Flags(0xC2001, 0), {7, 8, 9});
        Kelto_ServerNode_OrientedNode xCopy(5403);
        // The word is neither unpacked nor normalised on its way through, so even 0 and 0xFFFFFFFF
        // come back unchanged. The additional flag bits in 0xC2001 must survive too.
        EXPECT_EQ(ReadInto(xCopy, xStored.Get()), 0u);
        EXPECT_EQ(xCopy.GetPackedOrientation(), uPacked);
        EXPECT_EQ(Written(xCopy), xStored.Get());
    }

    // An unknown version is reported after the node part; the orientation stays.
    Kelto_TestAssertCapture xCapture;
    Kelto_TestBytes xUnknown;
    xUnknown.S32(2);
    NodePart(xUnknown, 3, 0x2001, {5, 5, 5});
    xUnknown.U32(0x12345679u);
    ReadInto(xNode, xUnknown.Get());
    EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_OrientedNode::ReadFromChunkStream - unhandled chunk version (2)"));
    // The version stands first in the chunk but is judged only after the node part, so the new
    // position is already in place when the report is made.
    EXPECT_TRUE(xNode.GetPosition() == Kelto_Vector_3(5, 5, 5));
    // The word behind the node part must not have been taken as an orientation.
    EXPECT_NE(xNode.GetPackedOrientation(), 0x12345679u);
}
} // namespace
