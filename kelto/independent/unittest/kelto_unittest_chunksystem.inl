// The chunk-stream checks. Included at namespace scope after kelto_unittest.h
// and the chunk-stream, save-block and maths headers, by the program and by
// GoogleTests that run the same checks against a broken variant.
//
// Every stream kind writes each value type with a fixed width and reads back
// exactly what it wrote; the positions after each write and the padding
// operations are checked on the writing side.

static const u32 g_uZero = 0;
static const u32 g_uMax = 0xFFFFFFFFu;
static const float g_fZero = 0.0f;
static const float g_fMax = 1.0e30f;
static const float g_fMin = -1.0e30f;
static const u16 g_usZero = 0;
static const u16 g_usMax = 0xFFFF;
static const char g_cA = 'a';
static const char g_cB = 'b';
static const char g_cZero = '0';
static const char g_cCr = '\r';
static const char g_cCrlf = '\n';
static const char g_cTab = '\t';
static const char g_cW = 'w';
static const char g_cX = 'x';
static const char g_cZ = 'z';
static const u8 g_ucZero = 0;
static const u8 g_ucCharMax = 255;
static const bool g_bTrue = true;
static const bool g_bFalse = false;
static const int g_iZero = 0;
static const int g_iOne = 1;
static const int g_iMinusOne = -1;
static const int g_iMin = -2147483647 - 1;
static const int g_iMax = 2147483647;
static const short g_sZero = 0;
static const short g_sOne = 1;
static const short g_sMinusOne = -1;
static const short g_sMin = -32768;
static const short g_sMax = 32767;
static const u32 g_uMagic = 0xABCDEF25u;

static const Kelto_HalfFloat g_xKhfZero(0.0f);
static const Kelto_HalfFloat g_xKhfMinusOne(-1.0f);
static const Kelto_HalfFloat g_xKhf(990.0f);
static const Kelto_Quat g_xKq(0.0f, 0.0f, 0.0f, 1.0f);
static Kelto_CompressedQuat g_xKcq;
static Kelto_CompressedQuatF g_xKcqf;
static const Kelto_Euler_3 g_xKe3(0.0f, 0.0f, 1.0f);
static const Kelto_RGBA g_xKrgba(0.0f, 0.0f, 1.0f, 1.0f);
static const Kelto_String g_xKs("this is an Kelto string\n");
static const Kelto_Vector_2 g_xKv2(0.0f, 0.0f);
static const Kelto_Vector_3 g_xKv3(0.0f, 1.0f, 0.0f);
static const Kelto_AVector3 g_xKav3(0.0f, 1.0f, 0.0f);
static const Kelto_Matrix_3x3 g_xKm3x3(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f);
static const Kelto_AMatrix3x3 g_xKam3x3(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f);
static const Kelto_Bounding_Box g_xKbb(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
static const Kelto_String g_xKsOther("wxy");

static bool g_bCompressedValuesInitialised = false;

// Exact comparisons of the types without an equality of their own.
inline bool Kelto_ChunkStreamUnitTest_Equal(const Kelto_RGBA& xA, const Kelto_RGBA& xB)
{
    return xA.r == xB.r && xA.g == xB.g && xA.b == xB.b && xA.a == xB.a;
}
inline bool Kelto_ChunkStreamUnitTest_Equal(const Kelto_AMatrix3x3& xA, const Kelto_AMatrix3x3& xB)
{
    return xA.m_axColumns[0] == xB.m_axColumns[0] && xA.m_axColumns[1] == xB.m_axColumns[1] &&
           xA.m_axColumns[2] == xB.m_axColumns[2];
}
inline bool Kelto_ChunkStreamUnitTest_Equal(const Kelto_Bounding_Box& xA, const Kelto_Bounding_Box& xB)
{
    return xA.MinX == xB.MinX && xA.MaxX == xB.MaxX && xA.MinY == xB.MinY && xA.MaxY == xB.MaxY &&
           xA.MinZ == xB.MinZ && xA.MaxZ == xB.MaxZ;
}

class Kelto_ChunkStreamUnitTest : public Kelto_UnitTest
{
public:
    Kelto_ChunkStreamUnitTest(const char* szName, Kelto_UnitTestRegistry& xRegistry)
        : Kelto_UnitTest(Kelto_String(szName), xRegistry)
    {
    }

protected:
    enum TestKind
    {
        TEST_BASIC_TYPES,
        TEST_KELTO_TYPES,
        TEST_GET_POSITION,
        TEST_OTHER,
    };

    static void InitialiseCompressedValues()
    {
        if (g_bCompressedValuesInitialised)
            return;
        g_xKcq = Kelto_CompressedQuat(g_xKq);
        g_xKcqf = Kelto_CompressedQuatF(g_xKq);
        g_bCompressedValuesInitialised = true;
    }

    void WriteBasicTypes(Kelto_Chunk_Stream& xStreamWriter)
    {
        xStreamWriter << g_uZero << g_uMax;
        xStreamWriter << g_fZero << g_fMax << g_fMin;
        xStreamWriter << g_usZero << g_usMax;
        xStreamWriter << g_cA << g_cB << g_cZero << g_cCr << g_cCrlf << g_cTab;
        xStreamWriter << g_ucZero << g_ucCharMax;
        xStreamWriter << g_bTrue << g_iZero << g_iOne << g_bFalse << g_iMinusOne << g_iMin << g_iMax;
        xStreamWriter << g_sMax << g_bTrue << g_sZero << g_iMinusOne << g_sMinusOne << g_bFalse << g_sMin << g_sOne;
    }

    void ReadBasicTypes(Kelto_Chunk_Stream& xStreamReader)
    {
        u32 uZeroTest, uMaxTest;
        xStreamReader >> uZeroTest;
        KELTO_CHECK(g_uZero == uZeroTest);
        xStreamReader >> uMaxTest;
        KELTO_CHECK(g_uMax == uMaxTest);

        float fZeroTest, fMaxTest, fMinTest;
        xStreamReader >> fZeroTest;
        KELTO_CHECK(g_fZero == fZeroTest);
        xStreamReader >> fMaxTest;
        KELTO_CHECK(g_fMax == fMaxTest);
        xStreamReader >> fMinTest;
        KELTO_CHECK(g_fMin == fMinTest);

        u16 usZeroTest, usMaxTest;
        xStreamReader >> usZeroTest;
        KELTO_CHECK(g_usZero == usZeroTest);
        xStreamReader >> usMaxTest;
        KELTO_CHECK(g_usMax == usMaxTest);

        char cATest, cBTest, cZeroTest, cCrTest, cCrlfTest, cTabTest;
        xStreamReader >> cATest;
        KELTO_CHECK(g_cA == cATest);
        xStreamReader >> cBTest;
        KELTO_CHECK(g_cB == cBTest);
        xStreamReader >> cZeroTest;
        KELTO_CHECK(g_cZero == cZeroTest);
        xStreamReader >> cCrTest;
        KELTO_CHECK(g_cCr == cCrTest);
        xStreamReader >> cCrlfTest;
        KELTO_CHECK(g_cCrlf == cCrlfTest);
        xStreamReader >> cTabTest;
        KELTO_CHECK(g_cTab == cTabTest);

        u8 ucZeroTest, ucCharMaxTest;
        xStreamReader >> ucZeroTest;
        KELTO_CHECK(g_ucZero == ucZeroTest);
        xStreamReader >> ucCharMaxTest;
        KELTO_CHECK(g_ucCharMax == ucCharMaxTest);

        bool bTrueTest, bFalseTest;
        int iZeroTest, iOneTest, iMinusOneTest, iMinTest, iMaxTest;
        xStreamReader >> bTrueTest;
        KELTO_CHECK(g_bTrue == bTrueTest);
        xStreamReader >> iZeroTest;
        KELTO_CHECK(g_iZero == iZeroTest);
        xStreamReader >> iOneTest;
        KELTO_CHECK(g_iOne == iOneTest);
        xStreamReader >> bFalseTest;
        KELTO_CHECK(g_bFalse == bFalseTest);
        xStreamReader >> iMinusOneTest;
        KELTO_CHECK(g_iMinusOne == iMinusOneTest);
        xStreamReader >> iMinTest;
        KELTO_CHECK(g_iMin == iMinTest);
        xStreamReader >> iMaxTest;
        KELTO_CHECK(g_iMax == iMaxTest);

        short sMaxTest, sZeroTest, sMinusOneTest, sMinTest, sOneTest;
        xStreamReader >> sMaxTest;
        KELTO_CHECK(g_sMax == sMaxTest);
        xStreamReader >> bTrueTest;
        KELTO_CHECK(g_bTrue == bTrueTest);
        xStreamReader >> sZeroTest;
        KELTO_CHECK(g_sZero == sZeroTest);
        xStreamReader >> iMinusOneTest;
        KELTO_CHECK(g_iMinusOne == iMinusOneTest);
        xStreamReader >> sMinusOneTest;
        KELTO_CHECK(g_sMinusOne == sMinusOneTest);
        xStreamReader >> bFalseTest;
        KELTO_CHECK(g_bFalse == bFalseTest);
        xStreamReader >> sMinTest;
        KELTO_CHECK(g_sMin == sMinTest);
        xStreamReader >> sOneTest;
        KELTO_CHECK(g_sOne == sOneTest);
    }

    void WriteKeltoTypes(Kelto_Chunk_Stream& xStreamWriter)
    {
        xStreamWriter << g_xKhfZero << g_xKhfMinusOne << g_xKhf;
        xStreamWriter << g_xKq << g_xKcq << g_xKcqf << g_xKe3 << g_xKrgba << g_xKs;
        xStreamWriter << g_xKv2 << g_xKv3 << g_xKav3 << g_xKm3x3 << g_xKam3x3 << g_xKbb;
    }

    void ReadKeltoTypes(Kelto_Chunk_Stream& xStreamReader)
    {
        Kelto_HalfFloat xKhfZeroTest, xKhfMinusOneTest, xKhfTest;
        xStreamReader >> xKhfZeroTest;
        KELTO_CHECK(static_cast<float>(g_xKhfZero) == static_cast<float>(xKhfZeroTest));
        xStreamReader >> xKhfMinusOneTest;
        KELTO_CHECK(static_cast<float>(g_xKhfMinusOne) == static_cast<float>(xKhfMinusOneTest));
        xStreamReader >> xKhfTest;
        KELTO_CHECK(static_cast<float>(g_xKhf) == static_cast<float>(xKhfTest));

        Kelto_Quat xKqTest;
        xStreamReader >> xKqTest;
        KELTO_CHECK(g_xKq == xKqTest);
        Kelto_CompressedQuat xKcqTest;
        xStreamReader >> xKcqTest;
        KELTO_CHECK(g_xKcq.GetBits() == xKcqTest.GetBits());
        Kelto_CompressedQuatF xKcqfTest;
        xStreamReader >> xKcqfTest;
        KELTO_CHECK(g_xKcqf.GetBits() == xKcqfTest.GetBits());
        Kelto_Euler_3 xKe3Test;
        xStreamReader >> xKe3Test;
        KELTO_CHECK(g_xKe3.x == xKe3Test.x && g_xKe3.y == xKe3Test.y && g_xKe3.z == xKe3Test.z);
        Kelto_RGBA xKrgbaTest;
        xStreamReader >> xKrgbaTest;
        KELTO_CHECK(Kelto_ChunkStreamUnitTest_Equal(g_xKrgba, xKrgbaTest));
        Kelto_String xKsTest;
        xStreamReader >> xKsTest;
        KELTO_CHECK(g_xKs == xKsTest);

        Kelto_Vector_2 xKv2Test;
        xStreamReader >> xKv2Test;
        KELTO_CHECK(g_xKv2 == xKv2Test);
        Kelto_Vector_3 xKv3Test;
        xStreamReader >> xKv3Test;
        KELTO_CHECK(g_xKv3 == xKv3Test);
        Kelto_AVector3 xKav3Test;
        xStreamReader >> xKav3Test;
        KELTO_CHECK(g_xKav3 == xKav3Test);
        Kelto_Matrix_3x3 xKm3x3Test;
        xStreamReader >> xKm3x3Test;
        KELTO_CHECK(g_xKm3x3 == xKm3x3Test);
        Kelto_AMatrix3x3 xKam3x3Test;
        xStreamReader >> xKam3x3Test;
        KELTO_CHECK(Kelto_ChunkStreamUnitTest_Equal(g_xKam3x3, xKam3x3Test));
        Kelto_Bounding_Box xKbbTest;
        xStreamReader >> xKbbTest;
        KELTO_CHECK(Kelto_ChunkStreamUnitTest_Equal(g_xKbb, xKbbTest));
    }

    void TestGetPosition(Kelto_Chunk_Stream& xStreamWriter)
    {
        const u32 uStartPosition = xStreamWriter.GetPosition();
        KELTO_CHECK(xStreamWriter.GetPosition() == 0 + uStartPosition);
        xStreamWriter << g_cA;
        KELTO_CHECK(xStreamWriter.GetPosition() == 1 + uStartPosition);
        xStreamWriter << g_usZero;
        KELTO_CHECK(xStreamWriter.GetPosition() == 3 + uStartPosition);
        xStreamWriter << g_uMax;
        KELTO_CHECK(xStreamWriter.GetPosition() == 7 + uStartPosition);
        xStreamWriter << g_fZero;
        KELTO_CHECK(xStreamWriter.GetPosition() == 11 + uStartPosition);
        xStreamWriter << g_xKhfZero;
        KELTO_CHECK(xStreamWriter.GetPosition() == 13 + uStartPosition);
        xStreamWriter << g_xKq;
        KELTO_CHECK(xStreamWriter.GetPosition() == 29 + uStartPosition);
        xStreamWriter << g_xKcq;
        KELTO_CHECK(xStreamWriter.GetPosition() == 33 + uStartPosition);
        xStreamWriter << g_xKcqf;
        KELTO_CHECK(xStreamWriter.GetPosition() == 37 + uStartPosition);
        xStreamWriter << g_xKe3;
        KELTO_CHECK(xStreamWriter.GetPosition() == 49 + uStartPosition);
        xStreamWriter << g_xKrgba;
        KELTO_CHECK(xStreamWriter.GetPosition() == 65 + uStartPosition);
        xStreamWriter << g_xKv2;
        KELTO_CHECK(xStreamWriter.GetPosition() == 73 + uStartPosition);
        xStreamWriter << g_xKv3;
        KELTO_CHECK(xStreamWriter.GetPosition() == 85 + uStartPosition);
        xStreamWriter << g_xKav3;
        KELTO_CHECK(xStreamWriter.GetPosition() == 97 + uStartPosition);
        xStreamWriter << g_xKm3x3;
        KELTO_CHECK(xStreamWriter.GetPosition() == 133 + uStartPosition);
        xStreamWriter << g_xKam3x3;
        KELTO_CHECK(xStreamWriter.GetPosition() == 169 + uStartPosition);
        xStreamWriter << g_xKbb;
        KELTO_CHECK(xStreamWriter.GetPosition() == 193 + uStartPosition);
    }

    void WriteOther(Kelto_Chunk_Stream& xStreamWriter)
    {
        const u32 uStartPosition = xStreamWriter.GetPosition();
        xStreamWriter << g_cA;
        xStreamWriter.WriteRepeatedByte(8, static_cast<u8>(g_cA));
        KELTO_CHECK(xStreamWriter.GetPosition() == 9 + uStartPosition);
        xStreamWriter << g_cB << 'c';
        KELTO_CHECK(xStreamWriter.GetPosition() == 11 + uStartPosition);
        xStreamWriter.WriteAlignmentPadding2();
        KELTO_CHECK(xStreamWriter.GetPosition() == 12 + uStartPosition);
        xStreamWriter << g_cW;
        xStreamWriter.WriteAlignmentPadding();
        KELTO_CHECK(xStreamWriter.GetPosition() == 16 + uStartPosition);
        xStreamWriter << g_cW;
        xStreamWriter.WriteAlignmentPadding2(static_cast<u8>(g_cZ));
        KELTO_CHECK(xStreamWriter.GetPosition() == 18 + uStartPosition);
        xStreamWriter.WriteAlignmentPadding(static_cast<u8>(g_cX));
        KELTO_CHECK(xStreamWriter.GetPosition() == 20 + uStartPosition);
        xStreamWriter << 1.0f << 1.0f << 1.0f;
        xStreamWriter << g_uMagic << g_uMax << g_xKsOther;
    }

    void ReadOther(Kelto_Chunk_Stream& xStreamReader, bool bPeekAllowed)
    {
        const u32 uStartPosition = xStreamReader.GetPosition();
        for (u32 u = 0; u < 6; ++u)
        {
            char cTest = 0;
            xStreamReader >> cTest;
            KELTO_CHECK(cTest == g_cA);
        }
        KELTO_CHECK(xStreamReader.GetPosition() == 6 + uStartPosition);

        xStreamReader.SkipBytes(6);
        char cTest = 0;
        xStreamReader >> cTest;
        KELTO_CHECK(cTest == g_cW);

        xStreamReader.SkipBytes(4);
        xStreamReader >> cTest;
        KELTO_CHECK(cTest == g_cZ);
        xStreamReader >> cTest;
        KELTO_CHECK(cTest == g_cX);
        xStreamReader >> cTest;
        KELTO_CHECK(cTest == g_cX);
        KELTO_CHECK(xStreamReader.GetPosition() == 20 + uStartPosition);

        xStreamReader.SkipBytes(12);
        KELTO_CHECK(xStreamReader.GetPosition() == 32 + uStartPosition);
        xStreamReader.SkipToAlignment2();
        KELTO_CHECK(xStreamReader.GetPosition() == 32 + uStartPosition);
        xStreamReader.SkipToAlignment();
        KELTO_CHECK(xStreamReader.GetPosition() == 32 + uStartPosition);

        if (bPeekAllowed)
        {
            const int iTest = static_cast<int>(xStreamReader.PeekInt());
            KELTO_CHECK(xStreamReader.GetPosition() == 32 + uStartPosition);
            const u32 uTest = xStreamReader.PeekU32();
            KELTO_CHECK(xStreamReader.GetPosition() == 32 + uStartPosition);
            KELTO_CHECK(uTest == g_uMagic);
            KELTO_CHECK(iTest == static_cast<int>(uTest));
        }

        u32 uMagicTest = 0;
        xStreamReader >> uMagicTest;
        KELTO_CHECK(uMagicTest == g_uMagic);
        int iMaxTest = 0;
        xStreamReader >> iMaxTest;
        KELTO_CHECK(static_cast<u32>(iMaxTest) == g_uMax);

        xStreamReader.SkipStringObject();
        KELTO_CHECK(xStreamReader.GetPosition() == 44 + uStartPosition);
    }

    void WriteStep(TestKind eKind, Kelto_Chunk_Stream& xStreamWriter)
    {
        switch (eKind)
        {
        case TEST_BASIC_TYPES: WriteBasicTypes(xStreamWriter); break;
        case TEST_KELTO_TYPES: WriteKeltoTypes(xStreamWriter); break;
        case TEST_GET_POSITION: TestGetPosition(xStreamWriter); break;
        case TEST_OTHER: WriteOther(xStreamWriter); break;
        }
    }

    void ReadStep(TestKind eKind, Kelto_Chunk_Stream& xStreamReader)
    {
        switch (eKind)
        {
        case TEST_BASIC_TYPES: ReadBasicTypes(xStreamReader); break;
        case TEST_KELTO_TYPES: ReadKeltoTypes(xStreamReader); break;
        case TEST_GET_POSITION: break;
        case TEST_OTHER: ReadOther(xStreamReader, true); break;
        }
    }

    // Two streams over one caller's buffer: one written, the other read from the start.
    void RunOnMemoryStreams(TestKind eKind)
    {
        InitialiseCompressedValues();
        void* pBuffer = Kelto_NewAlign(uBUFFER_SIZE, __FILE__, __LINE__, 0u);
        {
            Kelto_Chunk_Memory_Stream xStreamWriter(uBUFFER_SIZE, pBuffer);
            Kelto_Chunk_Memory_Stream xStreamReader(uBUFFER_SIZE, pBuffer);
            WriteStep(eKind, xStreamWriter);
            ReadStep(eKind, xStreamReader);
        }
        Kelto_DeleteAlign(pBuffer, __FILE__, __LINE__);
    }

    // Two cursors into one buffer, both starting at its first byte.
    void RunOnChunkBufferStreams(TestKind eKind)
    {
        InitialiseCompressedValues();
        void* pBuffer = Kelto_NewAlign(uBUFFER_SIZE, __FILE__, __LINE__, 0u);
        {
            u8* pucWriteCursor = static_cast<u8*>(pBuffer);
            u8* pucReadCursor = static_cast<u8*>(pBuffer);
            Kelto_Chunk_ChunkBuffer_Stream xStreamWriter(&pucWriteCursor);
            Kelto_Chunk_ChunkBuffer_Stream xStreamReader(&pucReadCursor);
            WriteStep(eKind, xStreamWriter);
            ReadStep(eKind, xStreamReader);
        }
        Kelto_DeleteAlign(pBuffer, __FILE__, __LINE__);
    }

    // The block starts with its file magic, which the reader consumes first.
    void RunOnSaveBlockStreams(TestKind eKind)
    {
        InitialiseCompressedValues();
        Kelto_SaveBlock xSaveBlock;
        Kelto_Chunk_SaveBlock_Stream xStreamWriter(&xSaveBlock);
        WriteStep(eKind, xStreamWriter);
        if (eKind == TEST_GET_POSITION)
            return;
        Kelto_Chunk_SaveBlockReader_Stream xStreamReader(&xSaveBlock);
        Kelto_LoadAndSave::CheckHeader(xStreamReader);
        ReadStep(eKind, xStreamReader);
    }

    // Deflated on writing, inflated again on reading; no magic.
    void RunOnCompressedSaveBlockStreams(TestKind eKind)
    {
        InitialiseCompressedValues();
        Kelto_CompressedSaveBlock xSaveBlock(uBUFFER_SIZE, true);
        Kelto_Chunk_SaveBlock_Stream xStreamWriter(&xSaveBlock);
        if (eKind == TEST_GET_POSITION)
        {
            TestGetPosition(xStreamWriter);
            return;
        }
        xSaveBlock.Reset(false);
        WriteStep(eKind, xStreamWriter);
        xSaveBlock.Finish();
        Kelto_Chunk_SaveBlockReader_Stream xStreamReader(&xSaveBlock);
        ReadStep(eKind, xStreamReader);
    }

private:
    static const u32 uBUFFER_SIZE = 1024;
};

#define KELTO_CHUNKSTREAM_UNITTEST(StreamKind, TestKindName, eTestKind)                              \
    KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_ChunkStream_##StreamKind##TestKindName,               \
                                Kelto_ChunkStreamUnitTest,                                           \
                                "Kelto_Chunk_Stream: " #StreamKind #TestKindName);                   \
    inline void Kelto_UnitTest_ChunkStream_##StreamKind##TestKindName::Run()                         \
    {                                                                                                \
        RunOn##StreamKind##s(eTestKind);                                                             \
    }

KELTO_CHUNKSTREAM_UNITTEST(MemoryStream, BasicTypes, TEST_BASIC_TYPES)
KELTO_CHUNKSTREAM_UNITTEST(MemoryStream, KeltoTypes, TEST_KELTO_TYPES)
KELTO_CHUNKSTREAM_UNITTEST(MemoryStream, GetPosition, TEST_GET_POSITION)
KELTO_CHUNKSTREAM_UNITTEST(MemoryStream, Other, TEST_OTHER)
KELTO_CHUNKSTREAM_UNITTEST(ChunkBufferStream, BasicTypes, TEST_BASIC_TYPES)
KELTO_CHUNKSTREAM_UNITTEST(ChunkBufferStream, KeltoTypes, TEST_KELTO_TYPES)
KELTO_CHUNKSTREAM_UNITTEST(ChunkBufferStream, GetPosition, TEST_GET_POSITION)
KELTO_CHUNKSTREAM_UNITTEST(ChunkBufferStream, Other, TEST_OTHER)
KELTO_CHUNKSTREAM_UNITTEST(SaveBlockStream, BasicTypes, TEST_BASIC_TYPES)
KELTO_CHUNKSTREAM_UNITTEST(SaveBlockStream, KeltoTypes, TEST_KELTO_TYPES)
KELTO_CHUNKSTREAM_UNITTEST(SaveBlockStream, GetPosition, TEST_GET_POSITION)
KELTO_CHUNKSTREAM_UNITTEST(SaveBlockStream, Other, TEST_OTHER)
KELTO_CHUNKSTREAM_UNITTEST(CompressedSaveBlockStream, BasicTypes, TEST_BASIC_TYPES)
KELTO_CHUNKSTREAM_UNITTEST(CompressedSaveBlockStream, KeltoTypes, TEST_KELTO_TYPES)
KELTO_CHUNKSTREAM_UNITTEST(CompressedSaveBlockStream, GetPosition, TEST_GET_POSITION)
KELTO_CHUNKSTREAM_UNITTEST(CompressedSaveBlockStream, Other, TEST_OTHER)

#undef KELTO_CHUNKSTREAM_UNITTEST
