// The linked-list and byte ring-buffer checks. Included at namespace scope
// after kelto_unittest.h, kelto_linklist.h, kelto_ringbuffer.h, kelto_mem.h
// and kelto_maths.h, by the program and by GoogleTests that run the same
// checks against a broken variant.

inline int CompareIntegers(const int* piFirst, const int* piSecond)
{
    if (*piFirst < *piSecond)
        return -1;
    return *piFirst > *piSecond ? 1 : 0;
}

inline int GetRandomNumber()
{
    return static_cast<int>(Kelto_Random::GetGenerator().GetRawValue());
}

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_LinkList_GeneralTests, "LinkList: GeneralTests");

inline void Kelto_UnitTest_LinkList_GeneralTests::Run()
{
    Kelto_LinkList<int> xList;
    KELTO_CHECK_EQUAL(0, xList.GetCount());

    xList.AddTail(1);
    KELTO_CHECK_EQUAL(1, xList.GetCount());
    KELTO_CHECK(xList.GetHead() == xList.GetTail());
    xList.AddTail(2);
    KELTO_CHECK_EQUAL(2, xList.GetCount());
    KELTO_CHECK(2 == xList.GetTail()->GetValue());
    KELTO_CHECK(1 == xList.GetHead()->GetValue());

    Kelto_LinkList_Node<int>* pxElement = xList.Find(2);
    KELTO_CHECK(pxElement);
    xList.InsertAfter(pxElement, 3);
    KELTO_CHECK_EQUAL(3, xList.GetCount());
    KELTO_CHECK(3 == xList.GetTail()->GetValue());
    KELTO_CHECK(1 == xList.GetHead()->GetValue());
    xList.AddTail(4);
    KELTO_CHECK_EQUAL(4, xList.GetCount());
    KELTO_CHECK(4 == xList.GetTail()->GetValue());
    KELTO_CHECK(1 == xList.GetHead()->GetValue());
    xList.RemoveAll();
    KELTO_CHECK_EQUAL(0, xList.GetCount());
    pxElement = xList.Find(2);
    KELTO_CHECK(!pxElement);

    xList.AddHead(4);
    KELTO_CHECK_EQUAL(1, xList.GetCount());
    KELTO_CHECK(xList.GetHead() == xList.GetTail());
    xList.AddHead(3);
    KELTO_CHECK_EQUAL(2, xList.GetCount());
    KELTO_CHECK(4 == xList.GetTail()->GetValue());
    KELTO_CHECK(3 == xList.GetHead()->GetValue());
    pxElement = xList.Find(3);
    KELTO_CHECK(pxElement);
    xList.InsertBefore(pxElement, 2);
    KELTO_CHECK_EQUAL(3, xList.GetCount());
    KELTO_CHECK(4 == xList.GetTail()->GetValue());
    KELTO_CHECK(2 == xList.GetHead()->GetValue());
    xList.AddHead(1);
    KELTO_CHECK_EQUAL(4, xList.GetCount());
    KELTO_CHECK(4 == xList.GetTail()->GetValue());
    KELTO_CHECK(1 == xList.GetHead()->GetValue());
    xList.RemoveAll();
    KELTO_CHECK_EQUAL(0, xList.GetCount());

    // Built from both ends and both insertions, then walked both ways.
    xList.AddHead(1);
    xList.AddTail(4);
    pxElement = xList.Find(1);
    KELTO_CHECK(pxElement);
    xList.InsertAfter(pxElement, 3);
    pxElement = xList.Find(3);
    KELTO_CHECK(pxElement);
    xList.InsertBefore(pxElement, 2);
    int iExpected = 1;
    for (Kelto_LinkList_Node<int>* pxNode = xList.GetHead(); pxNode; pxNode = pxNode->GetNext())
        KELTO_CHECK_EQUAL(iExpected++, pxNode->GetValue());
    KELTO_CHECK_EQUAL(5, iExpected);
    iExpected = 4;
    for (Kelto_LinkList_Node<int>* pxNode = xList.GetTail(); pxNode; pxNode = pxNode->GetPrev())
        KELTO_CHECK_EQUAL(iExpected--, pxNode->GetValue());
    KELTO_CHECK_EQUAL(0, iExpected);

    xList.RemoveHead();
    KELTO_CHECK_EQUAL(2, xList.GetHead()->GetValue());
    xList.RemoveTail();
    KELTO_CHECK_EQUAL(3, xList.GetTail()->GetValue());
    xList.RemoveTail();
    KELTO_CHECK_EQUAL(2, xList.GetHead()->GetValue());
    KELTO_CHECK_EQUAL(2, xList.GetTail()->GetValue());
    xList.RemoveTail();
    KELTO_CHECK_EQUAL(0, xList.GetCount());
    xList.AddHead(2);
    xList.AddHead(1);
    xList.RemoveHead();
    KELTO_CHECK_EQUAL(2, xList.GetHead()->GetValue());
    KELTO_CHECK_EQUAL(2, xList.GetTail()->GetValue());
    xList.RemoveHead();
    KELTO_CHECK_EQUAL(0, xList.GetCount());

    // Equal values and arbitrary 32-bit ones come out in non-decreasing order.
    for (int i = 0; i < 3; ++i)
        xList.InsertSorted(0, CompareIntegers);
    for (int i = 0; i < 10; ++i)
    {
        const int iRandom = GetRandomNumber();
        xList.InsertSorted(iRandom, CompareIntegers);
    }
    for (Kelto_LinkList_Node<int>* pxNode = xList.GetHead(); pxNode && pxNode->GetNext(); pxNode = pxNode->GetNext())
    {
        const int iOne = pxNode->GetValue();
        const int iTwo = pxNode->GetNext()->GetValue();
        KELTO_CHECK(iOne <= iTwo);
    }
    KELTO_CHECK_EQUAL(13, xList.GetCount());
    xList.RemoveAll();
}

// Messages of known lengths stream through a 2048-byte ring twice, once read
// and once peeked and dropped; offsets, fullness and byte counts are compared
// with a model of the same traffic worked out beforehand.
class Kelto_RingBufferUnitTest : public Kelto_UnitTest
{
public:
    Kelto_RingBufferUnitTest(const char* szName, Kelto_UnitTestRegistry& xRegistry)
        : Kelto_UnitTest(Kelto_String(szName), xRegistry)
    {
    }

protected:
    static const u32 uNUM_MESSAGES = 2048;
    static const u32 uMAX_MESSAGE_LENGTH = 1024;
    static const u32 uBUFFER_SIZE = 2048;

    struct Traffic
    {
        u32 auDataLengths[uNUM_MESSAGES];
        u32 auTestOffsets[uNUM_MESSAGES];
        u32 auPostWriteRemainderDataLengths[uNUM_MESSAGES];
        u32 uFillCount;
        u32 uExpectedFinalCount;
    };

    static u8* GetSource()
    {
        static u8 s_aucSource[uMAX_MESSAGE_LENGTH];
        return s_aucSource;
    }

    static void WorkOutTraffic(Traffic& xTraffic)
    {
        static const u32 auFirstLengths[8] = {1024, 512, 1024, 341, 1, 511, 512, 512};
        Kelto_RandomGenerator xRandom(13031974);
        for (u32 u = 0; u < uNUM_MESSAGES; ++u)
            xTraffic.auDataLengths[u] = u < 8 ? auFirstLengths[u] : static_cast<u32>(xRandom.GetInt(1, 1024));

        xTraffic.uFillCount = 0;
        u32 uSum = 0;
        for (u32 u = 0; u < uNUM_MESSAGES; ++u)
        {
            uSum += xTraffic.auDataLengths[u];
            if (uSum >= uBUFFER_SIZE)
            {
                xTraffic.uFillCount = u + 1;
                break;
            }
        }

        xTraffic.auTestOffsets[0] = xTraffic.auDataLengths[0] % uBUFFER_SIZE;
        for (u32 u = 1; u < uNUM_MESSAGES; ++u)
            xTraffic.auTestOffsets[u] = (xTraffic.auTestOffsets[u - 1] + xTraffic.auDataLengths[u]) % uBUFFER_SIZE;

        u32 w = 0, d = 0, r = 0;
        u32 uUnusedCount = uBUFFER_SIZE;
        Kelto_Mem::Set(xTraffic.auPostWriteRemainderDataLengths, 0, sizeof(xTraffic.auPostWriteRemainderDataLengths));
        while (r < uNUM_MESSAGES)
        {
            while (w < uNUM_MESSAGES)
            {
                const u32 n = Kelto_Maths::Min<unsigned>(xTraffic.auDataLengths[w] - d, uUnusedCount);
                if (n == 0)
                    break;
                uUnusedCount -= n;
                d += n;
                if (d == xTraffic.auDataLengths[w])
                {
                    ++w;
                    d = 0;
                }
                else
                {
                    xTraffic.auPostWriteRemainderDataLengths[w] = xTraffic.auDataLengths[w] - d;
                    break;
                }
            }
            while (r < w)
                uUnusedCount += xTraffic.auDataLengths[r++];
        }

        u32 k = 0;
        for (u32 u = 0; u < uNUM_MESSAGES; ++u)
            if (xTraffic.auPostWriteRemainderDataLengths[u] != 0)
                k = u;
        xTraffic.uExpectedFinalCount = 0;
        for (u32 u = k; u < uNUM_MESSAGES; ++u)
            xTraffic.uExpectedFinalCount += xTraffic.auDataLengths[u];
    }

    // False when a state check failed. With bDrop the read side peeks and
    // drops instead of reading.
    bool StreamMessages(Kelto_RingBuffer& xRingBuffer, const Traffic& xTraffic, bool bDrop)
    {
        const u8* pucSource = GetSource();
        char acTempBuffer[uMAX_MESSAGE_LENGTH];
        u32 w = 0, d = 0, r = 0;
        // Each round completes at least one message with a sound ring: a
        // broken one ends the pass here rather than spinning.
        u32 uRounds = 0;
        while (r < uNUM_MESSAGES)
        {
            if (++uRounds > uNUM_MESSAGES + 1)
            {
                KELTO_CHECK(false);
                return false;
            }
            if (w < uNUM_MESSAGES)
            {
                u32 n = Kelto_Maths::Min<unsigned>(xTraffic.auDataLengths[w] - d, xRingBuffer.GetFreeSpace());
                while (n != 0 && xRingBuffer.GetFreeSpace() >= n && w < uNUM_MESSAGES)
                {
                    xRingBuffer.Write(pucSource + d, n, true);
                    d += n;
                    if (d == xTraffic.auDataLengths[w])
                    {
                        if (xRingBuffer.GetWriteOffset() != xTraffic.auTestOffsets[w])
                        {
                            KELTO_CHECK(false);
                            break;
                        }
                        ++w;
                        d = 0;
                    }
                    n = w < uNUM_MESSAGES
                            ? Kelto_Maths::Min<unsigned>(xTraffic.auDataLengths[w] - d, xRingBuffer.GetFreeSpace())
                            : 0;
                }
            }

            if (xTraffic.uFillCount > 0 && w < uNUM_MESSAGES)
            {
                if (!xRingBuffer.IsFull())
                {
                    KELTO_CHECK(false);
                    return false;
                }
            }
            else if (xRingBuffer.GetUsedSpace() != xTraffic.uExpectedFinalCount)
            {
                KELTO_CHECK(false);
                return false;
            }

            while (r < w)
            {
                Kelto_Mem::Set(acTempBuffer, 0, sizeof(acTempBuffer));
                const u32 n = xTraffic.auDataLengths[r];
                for (u32 i = 0; i < n; ++i)
                {
                    const u8* pucByte = xRingBuffer.Peek(i);
                    if (!pucByte || *pucByte != pucSource[i])
                    {
                        KELTO_CHECK(false);
                        break;
                    }
                }
                if (bDrop)
                {
                    xRingBuffer.Drop(n);
                    if (xRingBuffer.GetReadOffset() != xTraffic.auTestOffsets[r])
                    {
                        KELTO_CHECK(false);
                        break;
                    }
                }
                else
                {
                    xRingBuffer.Read(acTempBuffer, n);
                    if (xRingBuffer.GetReadOffset() != xTraffic.auTestOffsets[r])
                    {
                        KELTO_CHECK(false);
                        break;
                    }
                    for (u32 i = 0; i < n; ++i)
                    {
                        if (static_cast<u8>(acTempBuffer[i]) != pucSource[i])
                        {
                            KELTO_CHECK(false);
                            break;
                        }
                    }
                }
                ++r;
            }
        }
        return true;
    }
};

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_RingBuffer_GeneralTests, Kelto_RingBufferUnitTest,
                            "Kelto_RingBuffer: GeneralTests");

inline void Kelto_UnitTest_RingBuffer_GeneralTests::Run()
{
    // Three tables of 2048 words: kept off the stack of whichever thread runs the tests.
    Traffic* pxTraffic = KELTO_NEW Traffic;
    if (!pxTraffic)
    {
        KELTO_CHECK(pxTraffic);
        return;
    }
    WorkOutTraffic(*pxTraffic);

    u8* pucSource = GetSource();
    for (u32 u = 0; u < uMAX_MESSAGE_LENGTH; ++u)
        pucSource[u] = static_cast<u8>(u % 256);

    Kelto_RingBuffer xRingBuffer(0, 8);
    xRingBuffer.Create(uBUFFER_SIZE, 8);

    StreamMessages(xRingBuffer, *pxTraffic, false);
    KELTO_CHECK((xRingBuffer.IsEmpty()));

    xRingBuffer.Clear();
    StreamMessages(xRingBuffer, *pxTraffic, true);
    delete pxTraffic;
}
