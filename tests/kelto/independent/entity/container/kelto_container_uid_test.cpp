/*
 * Pins down how container unique IDs are built, walked and packed into bits, and how the input
 * state record is read and written. IDs are made from a parent and an index, then sent through the
 * bit packer and back. The input state tests also check the stream position, because whatever
 * follows a record is read from there. Expected errors are caught by an assert capture and matched
 * by their text.
 */
#include "kelto/independent/entity/container/kelto_container_uid.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/entity/container/kelto_container_compression.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"

using namespace container_test;

namespace
{
// The written bits of one ID as a string of 0 and 1.
std::string UniqueIDBits(u32 uID)
{
    u8 aucBuffer[16] = {};
    Kelto_BitPacker xPacker(aucBuffer, sizeof(aucBuffer));
    Kelto_Container_Compression::WriteUniqueID(uID, xPacker);
    const u32 uBits = xPacker.GetNumBitsWritten();
    Kelto_BitUnpacker xReader(aucBuffer, sizeof(aucBuffer));
    std::string s;
    for (u32 u = 0; u < uBits; ++u)
        s += xReader.Unpack(1) ? '1' : '0';
    return s;
}
} // namespace

TEST(ContainerUniqueIDTest, ChildIDsDepthsAndRelativeWalks)
{
    using namespace Kelto_Container_UID;
    struct Case
    {
        u32 uParent;
        u32 uIndex;
        u32 uChild;
    };
    // An ID holds one byte per level, the index plus one: parent 1 with index 2 is 1 shifted up a
    // byte plus 3, so 0x0103. Index 254 still fits as 255, index 255 would need 256, and a parent
    // four levels deep has no byte left, so those two give the invalid ID.
    for (const Case& x : {Case{0, 0, 1}, Case{1, 2, 0x0103}, Case{0x010203, 0, 0x01020301},
                          Case{0x01020301, 0, uKELTO_CONTAINER_UNIQUE_ID_INVALID}, Case{0, 254, 255},
                          Case{0, 255, uKELTO_CONTAINER_UNIQUE_ID_INVALID}})
        EXPECT_EQ(MakeChildID(x.uParent, x.uIndex), x.uChild) << x.uParent << " " << x.uIndex;
    EXPECT_EQ(GetDepth(0), 0u);
    EXPECT_EQ(GetDepth(0x0103), 2u);
    EXPECT_EQ(GetDepth(0x01020301), 4u);
    EXPECT_TRUE(IsRoot(0));
    EXPECT_TRUE(IsInvalid(0xFFFFFFFFu));
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(GetDepth(uKELTO_CONTAINER_UNIQUE_ID_INVALID), 0u);
        EXPECT_TRUE(xReports.Has("Trying to determine depth of invalid Unique ID"));
    }
    // The relative form puts the outermost level in the top byte. A walk reads that byte minus one
    // and shifts left by a byte: 0x01030000 gives index 0, 0x03000000 gives index 2, and 0 ends
    // the walk.
    const u32 uRelative = MakeRelative(0x0103);
    EXPECT_EQ(uRelative, 0x01030000u);
    EXPECT_EQ(GetFirstChildIndex(uRelative), 0u);
    EXPECT_EQ(Descend(uRelative), 0x03000000u);
    EXPECT_EQ(GetFirstChildIndex(Descend(uRelative)), 2u);
    EXPECT_EQ(Descend(Descend(uRelative)), 0u);
    EXPECT_EQ(MakeRelative(0), 0u);
    Kelto_TestAssertCapture xReports;
    GetFirstChildIndex(0x00010000u);
    EXPECT_TRUE(xReports.Has("Invalid container child ID."));
}

TEST(ContainerUniqueIDTest, TheBitFormTakesTwoToThirtyFourBits)
{
    EXPECT_EQ(UniqueIDBits(uKELTO_CONTAINER_UNIQUE_ID_INVALID), "00");
    // Prefix 01 carries one level in six bits, so 5 is 01 then 000101. Prefix 10 carries two
    // levels, the deepest first: 0x0203 is 000011 then 000010. In 0x4001 the byte 0x40 is above
    // 63, so prefix 11 and the full 32 bits follow, 34 in all.
    EXPECT_EQ(UniqueIDBits(5), "01000101");
    EXPECT_EQ(UniqueIDBits(0x0203), "10000011000010");
    EXPECT_EQ(UniqueIDBits(0x4001), "11" "00000000000000000100000000000001");
    EXPECT_EQ(UniqueIDBits(0), "01000000");
    EXPECT_EQ(Kelto_Container_Compression::GetMaxNumBitsForUniqueID(), 34u);
    // The values lie on both sides of the limits: 63 and 0x3F3F are the largest that one and two
    // six-bit levels hold, and 64 is the first that does not fit.
    for (u32 uID : {0u, 5u, 63u, 64u, 0x0203u, 0x3F3Fu, 0x4001u, 0x01020304u, 0xFFFFFFFFu})
    {
        u8 aucBuffer[16] = {};
        Kelto_BitPacker xPacker(aucBuffer, sizeof(aucBuffer));
        Kelto_Container_Compression::WriteUniqueID(uID, xPacker);
        Kelto_BitUnpacker xReader(aucBuffer, sizeof(aucBuffer));
        EXPECT_EQ(Kelto_Container_Compression::ReadUniqueID(xReader), uID);
    }
}

TEST(ContainerInputStateTest, RecordsKeepEightInputsAndStepOverTheRest)
{
    Reader xTwelve(Bytes([](Kelto_Chunk_Stream& s) {
        s << 12u;
        for (u32 u = 0; u < 12; ++u)
            s << 100u + u;
        s << 0xE0Du;
    }));
    Kelto_Container_InputState xState;
    EXPECT_TRUE(xState.ReadFromChunkStream(xTwelve.m_xStream));
    EXPECT_EQ(xState.GetCount(), 8u);
    EXPECT_EQ(xState.GetInput(7), 107u);
    // 4 bytes of count and 12 inputs of 4 bytes make 52, so the closing word is still unread.
    EXPECT_EQ(xTwelve.GetPosition(), 52u) << "the stream is left after all twelve";

    Reader xNone(Bytes([](Kelto_Chunk_Stream& s) { s << 0u << 0x55u; }));
    Kelto_Container_InputState xOne(0x77);
    EXPECT_TRUE(xOne.ReadFromChunkStream(xNone.m_xStream));
    // A stored count of 0 becomes 1, and with no value read, input 0 keeps what the constructor
    // gave it.
    EXPECT_EQ(xOne.GetCount(), 1u);
    EXPECT_EQ(xOne.GetInput(0), 0x77u);
    EXPECT_EQ(xNone.GetPosition(), 4u);

    // A count the bytes cannot hold is refused and changes nothing.
    Reader xHuge(Bytes([](Kelto_Chunk_Stream& s) { s << 0x40000000u << 1u << 2u; }));
    // 0x40000000 inputs of 4 bytes come to 2^32 bytes, which wraps to 0 in 32 bits, so a byte
    // total kept in a u32 would look as if it fitted.
    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(xState.ReadFromChunkStream(xHuge.m_xStream));
    EXPECT_TRUE(xReports.Has("Container input state: 1073741824 inputs do not fit the 8 bytes left")) << xReports.Text();
    EXPECT_EQ(xState.GetCount(), 8u);
    EXPECT_EQ(xState.GetInput(0), 100u);

    // Written and read back.
    Reader xBack(Bytes([&](Kelto_Chunk_Stream& s) { xState.WriteToChunkStream(s); }));
    Kelto_Container_InputState xCopy;
    EXPECT_TRUE(xCopy.ReadFromChunkStream(xBack.m_xStream));
    EXPECT_EQ(xCopy, xState);
}

TEST(ContainerInputStateTest, CountsClampAndABadIndexChangesNothing)
{
    Kelto_Container_InputState xState;
    xState.SetCount(0);
    EXPECT_EQ(xState.GetCount(), 1u);
    xState.SetCount(20);
    EXPECT_EQ(xState.GetCount(), 8u);
    xState.ResetAll();
    for (u32 u = 0; u < 8; ++u)
        EXPECT_EQ(xState.GetInput(u), Kelto_ContainerState::GetOffStateHash());
    const Kelto_Container_InputState xBefore = xState;
    {
        Kelto_TestAssertCapture xReports;
        xState.SetInput(8, 0x1234);
        xState.SetInput(0xFFFFFFFFu, 0x1234);
        EXPECT_TRUE(xReports.Has("Kelto_FixedArray::[] illegal index"));
    }
    EXPECT_EQ(xState, xBefore);
    const u32 auValues[3] = {0x10, 0, 0x30};
    // The count limits SetFromArray and a longer array does not raise it: of the three values the
    // first is stored, the zero is skipped and the third lies past the count.
    xState.SetCount(2);
    xState.SetFromArray(auValues, 3);
    EXPECT_EQ(xState.GetInput(0), 0x10u);
    EXPECT_EQ(xState.GetInput(1), Kelto_ContainerState::GetOffStateHash()) << "a zero element leaves the input";
    EXPECT_EQ(xState.GetInput(2), Kelto_ContainerState::GetOffStateHash()) << "only inputs below the count";
    Kelto_TestAssertCapture xReports;
    xState.SetFromArray(auValues, 0);
    xState.SetFromArray(nullptr, 2);
    EXPECT_TRUE(xReports.Has("Zero array size"));
    EXPECT_TRUE(xReports.Has("Null pointer"));
    EXPECT_EQ(Kelto_Container_InputState::GetOneInputOn().GetInput(0), 0x00000DDFu);
    EXPECT_EQ(Kelto_Container_InputState::GetOneInputOff().GetInput(0), 0x0001AD6Fu);
}
