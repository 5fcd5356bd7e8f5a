// The bit packer checks. Included at namespace scope after kelto_unittest.h
// and kelto_bitpacker.h, by the program and by GoogleTests that run the same
// checks against a broken variant.

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_BitPacker_GeneralTests, "BitPacker: GeneralTests");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_BitUnpacker_GeneralTests, "BitUnpacker: GeneralTests");

inline void Kelto_UnitTest_BitPacker_GeneralTests::Run()
{
    const u32 uByteLength = 8;
    Kelto_BitPacker xBitPacker(1);
    Kelto_BitPacker xBitPackerTwoBytes(2);
    const u8* pData = nullptr;
    u32 uLenReturn = 0;

    u32 uTestNum = 200;
    u32 uTestLength = 8;
    xBitPacker.Pack(uTestNum, uTestLength);
    xBitPacker.GetPackedData(&pData, &uLenReturn);
    KELTO_CHECK(pData[0] == (uTestNum << (uByteLength - uTestLength)));
    KELTO_CHECK(uLenReturn == ((uTestLength+7)/uByteLength));

    xBitPacker.Reset();
    uTestNum = 0;
    uTestLength = 0;
    xBitPacker.GetPackedData(&pData, &uLenReturn);
    KELTO_CHECK(pData[0] == (uTestNum << (uByteLength - uTestLength)));
    KELTO_CHECK(uLenReturn == ((uTestLength+7)/uByteLength));

    uTestNum = 37;
    uTestLength = 6;
    xBitPacker.Pack(uTestNum, uTestLength);
    xBitPacker.GetPackedData(&pData, &uLenReturn);
    KELTO_CHECK(pData[0] == (uTestNum << (uByteLength - uTestLength)));
    KELTO_CHECK(uLenReturn == ((uTestLength+7)/uByteLength));

    // A 13-bit value spans two bytes, its lowest five bits at the top of the second.
    xBitPacker.Reset();
    uTestNum = 7654;
    uTestLength = 13;
    xBitPackerTwoBytes.Pack(uTestNum, uTestLength);
    xBitPackerTwoBytes.GetPackedData(&pData, &uLenReturn);
    KELTO_CHECK(uLenReturn == ((uTestLength+7)/uByteLength));
    for (u32 i = 0; i < 2; ++i)
    {
        KELTO_CHECK(pData[i] == ((uTestNum >> (uTestLength - uByteLength)) & 0xFF));
        uTestNum <<= uByteLength;
    }

    xBitPackerTwoBytes.Reset();
    uTestNum = 0;
    uTestLength = 0;
    xBitPackerTwoBytes.GetPackedData(&pData, &uLenReturn);
    KELTO_CHECK(pData[0] == (uTestNum << (uByteLength - uTestLength)));
    KELTO_CHECK(uLenReturn == ((uTestLength+7)/uByteLength));

    uTestNum = 200;
    uTestLength = 8;
    xBitPackerTwoBytes.Pack(uTestNum, uTestLength);
    xBitPackerTwoBytes.GetPackedData(&pData, &uLenReturn);
    KELTO_CHECK(pData[0] == (uTestNum << (uByteLength - uTestLength)));
    KELTO_CHECK(uLenReturn == ((uTestLength+7)/uByteLength));

    xBitPackerTwoBytes.Reset();
    KELTO_CHECK(xBitPackerTwoBytes.RoomForBytes(2));
    KELTO_CHECK(!xBitPackerTwoBytes.RoomForBytes(3));
    KELTO_CHECK(xBitPackerTwoBytes.RoomForBits(16));
    KELTO_CHECK(!xBitPackerTwoBytes.RoomForBits(17));

    uTestNum = 21;
    uTestLength = 5;
    xBitPackerTwoBytes.Pack(uTestNum, uTestLength);
    KELTO_CHECK(xBitPackerTwoBytes.RoomForBytes((16 - uTestLength) / uByteLength));
    KELTO_CHECK(!xBitPackerTwoBytes.RoomForBytes(((16 - uTestLength) / uByteLength) + 1));
    KELTO_CHECK(xBitPackerTwoBytes.RoomForBits(16 - uTestLength));
    KELTO_CHECK(!xBitPackerTwoBytes.RoomForBits((16 - uTestLength) + 1));

    // The first packed bool lands in the highest of the three bits.
    xBitPackerTwoBytes.Reset();
    const bool bTestBools[3] = {true, false, false};
    for (u32 i = 0; i < 3; ++i)
        xBitPacker.PackBool(bTestBools[i]);
    xBitPacker.GetPackedData(&pData, &uLenReturn);
    u32 uResult = pData[0] >> (uByteLength - 3);
    for (int i = 2; i >= 0; --i)
    {
        if (bTestBools[i])
            KELTO_CHECK((uResult & 1));
        else
            KELTO_CHECK(!(uResult & 1));
        uResult /= 2;
    }

    // The last packed field lands in the lowest bits.
    xBitPacker.Reset();
    const u32 uTestNums[4] = {13, 3, 0, 1};
    const u32 uTestLengths[4] = {4, 2, 1, 1};
    for (u32 i = 0; i < 4; ++i)
        xBitPacker.Pack(uTestNums[i], uTestLengths[i]);
    xBitPacker.GetPackedData(&pData, &uLenReturn);
    uResult = pData[0];
    for (int i = 3; i >= 0; --i)
    {
        const u32 iTemp = (1u << uTestLengths[i]) - 1;
        KELTO_CHECK((uResult & iTemp) == uTestNums[i]);
        uResult >>= uTestLengths[i];
    }

    // Skipped bytes count in the length and are written last.
    xBitPackerTwoBytes.Reset();
    xBitPackerTwoBytes.Reset();
    const u32 uNumOfSkippedBytes = 1;
    xBitPackerTwoBytes.SkipBytes(uNumOfSkippedBytes);
    xBitPackerTwoBytes.GetPackedData(&pData, &uLenReturn);
    KELTO_CHECK(pData[0] == 0);
    KELTO_CHECK(uLenReturn == uNumOfSkippedBytes);

    const u32 uTestInt = 128;
    xBitPackerTwoBytes.Pack(uTestInt, 8);
    xBitPackerTwoBytes.GetPackedData(&pData, &uLenReturn);
    KELTO_CHECK(pData[0] == 0);
    KELTO_CHECK(pData[1] == uTestInt);
    KELTO_CHECK(uLenReturn == ((8+7)/uByteLength) + uNumOfSkippedBytes);

    const u8 uSkippedByte = 130;
    xBitPackerTwoBytes.SetByte(0, uSkippedByte);
    xBitPackerTwoBytes.GetPackedData(&pData, &uLenReturn);
    KELTO_CHECK(pData[0] == uSkippedByte);
    KELTO_CHECK(pData[1] == uTestInt);
    KELTO_CHECK(uLenReturn == ((8+7)/uByteLength) + uNumOfSkippedBytes);
}

inline void Kelto_UnitTest_BitUnpacker_GeneralTests::Run()
{
    const u32 uTwoByteLength = 16;
    Kelto_BitPacker xBitPacker(1);
    Kelto_BitPacker xBitPackerTwoBytes(2);
    Kelto_BitPacker xBitPackerTenBytes(10);
    const u8* pData = nullptr;
    u32 uLenReturn = 0;
    u32 uPeekedInt = 0;
    u32 uUnpackedInt = 0;

    {
        xBitPacker.Pack(200, 8);
        xBitPacker.GetPackedData(&pData, &uLenReturn);
        Kelto_BitUnpacker xUnpacker(pData, uLenReturn);
        u32 uNextBit = xUnpacker.GetNextBit();
        u32 uRemainingBits = xUnpacker.GetNumBitsRemaining();
        KELTO_CHECK(uNextBit == 0);
        KELTO_CHECK(uRemainingBits == 8);
        uPeekedInt = xUnpacker.PeekBits(8);
        uUnpackedInt = xUnpacker.Unpack(8);
        KELTO_CHECK(uPeekedInt == 200);
        KELTO_CHECK(uUnpackedInt == 200);
        uNextBit = xUnpacker.GetNextBit();
        uRemainingBits = xUnpacker.GetNumBitsRemaining();
        KELTO_CHECK(uNextBit == 8);
        KELTO_CHECK(uRemainingBits == 0);
    }
    {
        xBitPacker.Reset();
        xBitPacker.Pack(37, 6);
        xBitPacker.GetPackedData(&pData, &uLenReturn);
        Kelto_BitUnpacker xUnpacker(pData, uLenReturn);
        uPeekedInt = xUnpacker.PeekBits(6);
        uUnpackedInt = xUnpacker.Unpack(6);
        KELTO_CHECK(uPeekedInt == 37);
        KELTO_CHECK(uUnpackedInt == 37);
        const u32 uNextBit = xUnpacker.GetNextBit();
        const u32 uRemainingBits = xUnpacker.GetNumBitsRemaining();
        KELTO_CHECK(uNextBit == 6);
        KELTO_CHECK(uRemainingBits == 2);
    }
    {
        xBitPackerTwoBytes.Pack(300, 9);
        xBitPackerTwoBytes.GetPackedData(&pData, &uLenReturn);
        Kelto_BitUnpacker xUnpacker(pData, uLenReturn);
        u32 uNextBit = xUnpacker.GetNextBit();
        u32 uRemainingBits = xUnpacker.GetNumBitsRemaining();
        KELTO_CHECK(uNextBit == 0);
        KELTO_CHECK(uRemainingBits == uTwoByteLength);
        uPeekedInt = xUnpacker.PeekBits(9);
        uUnpackedInt = xUnpacker.Unpack(9);
        KELTO_CHECK(uPeekedInt == 300);
        KELTO_CHECK(uUnpackedInt == 300);
        uNextBit = xUnpacker.GetNextBit();
        uRemainingBits = xUnpacker.GetNumBitsRemaining();
        KELTO_CHECK(uNextBit == 9);
        KELTO_CHECK(uRemainingBits == 7);
    }
    {
        xBitPackerTwoBytes.Reset();
        const bool bTestBools[3] = {true, false, true};
        for (u32 i = 0; i < 3; ++i)
            xBitPackerTwoBytes.PackBool(bTestBools[i]);
        xBitPackerTwoBytes.GetPackedData(&pData, &uLenReturn);
        Kelto_BitUnpacker xUnpacker(pData, uLenReturn);
        for (u32 i = 0; i < 3; ++i)
        {
            uPeekedInt = xUnpacker.PeekBits(1);
            const bool bUnpackedBool = xUnpacker.UnpackBool();
            if (bTestBools[i])
                KELTO_CHECK(uPeekedInt);
            else
                KELTO_CHECK(!uPeekedInt);
            KELTO_CHECK(bUnpackedBool == bTestBools[i]);
        }
    }

    // Fields of 1 to 10 bits back to back, across byte boundaries.
    struct Field
    {
        u32 uTestNum;
        u32 uTestLength;
    };
    static const Field axFiveFields[] = {{13, 4}, {3, 2}, {0, 1}, {1, 1}};
    static const Field axSixFields[] = {{45, 6}, {61, 6}};
    static const Field axTenByteFields[] = {{198, 8}, {154, 8}, {13, 4}, {1, 1},   {7, 3},   {114, 7},
                                            {87, 7},  {467, 9}, {127, 7}, {789, 10}, {56, 6}, {200, 8}};
    struct Block
    {
        Kelto_BitPacker* pxPacker;
        const Field* pxFields;
        u32 uNumFields;
    };
    const Block axBlocks[] = {{&xBitPackerTwoBytes, axFiveFields, 4},
                              {&xBitPackerTwoBytes, axSixFields, 2},
                              {&xBitPackerTenBytes, axTenByteFields, 12}};
    for (const Block& xBlock : axBlocks)
    {
        xBlock.pxPacker->Reset();
        for (u32 i = 0; i < xBlock.uNumFields; ++i)
            xBlock.pxPacker->Pack(xBlock.pxFields[i].uTestNum, xBlock.pxFields[i].uTestLength);
        xBlock.pxPacker->GetPackedData(&pData, &uLenReturn);
        Kelto_BitUnpacker xUnpacker(pData, uLenReturn);
        for (u32 i = 0; i < xBlock.uNumFields; ++i)
        {
            uPeekedInt = xUnpacker.PeekBits(xBlock.pxFields[i].uTestLength);
            uUnpackedInt = xUnpacker.Unpack(xBlock.pxFields[i].uTestLength);
            KELTO_CHECK(uPeekedInt == xBlock.pxFields[i].uTestNum);
            KELTO_CHECK(uUnpackedInt == xBlock.pxFields[i].uTestNum);
        }
    }
    xBitPackerTenBytes.Reset();
}
