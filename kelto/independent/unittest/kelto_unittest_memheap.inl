// The memory-heap checks. Included at namespace scope after kelto_unittest.h,
// kelto_memheap.h, kelto_maths.h and the names of kelto_unittest_memheap_page.inl
// (Kelto_MemPage, g_pxMemPage, MemHeapTest_MoreCore, MemHeapTest_Trim), by
// the program and by GoogleTests that run the same checks against a broken
// variant.
//
// Four heap configurations each take 150 blocks of growing size, free them in
// random order with one aligned allocation per step, then reallocate blocks
// to random sizes. The global generator is seeded for a repeatable sequence
// and its state is put back on every way out.

static const u32 uKELTO_MEMHEAP_TEST_NUM_BLOCKS = 150;
static const u32 uKELTO_MEMHEAP_TEST_MAX_SAMPLE_NUM = 32768;
static const u32 uKELTO_MEMHEAP_TEST_PAGE_SIZE = 0x200000;
static const u32 uKELTO_MEMHEAP_TEST_FIXED_SIZE = 0x300000;
static const u32 uKELTO_MEMHEAP_TEST_SEED = 0xDEADBEEF;

class Kelto_MemHeapUnitTest : public Kelto_UnitTest
{
public:
    Kelto_MemHeapUnitTest(const char* szName, Kelto_UnitTestRegistry& xRegistry)
        : Kelto_UnitTest(Kelto_String(szName), xRegistry)
    {
    }

protected:
    // False when the configuration could not be set up (the test then ends).
    bool RunConfiguration(u32 uConfiguration)
    {
        Kelto_Memheap* pxMemHeap = nullptr;
        u8* pMem = nullptr;
        Kelto_MemheapDetails xDetails;

        g_pxMemPage = KELTO_NEW Kelto_MemPage(uKELTO_MEMHEAP_TEST_PAGE_SIZE);
        KELTO_CHECK(g_pxMemPage);
        if (!g_pxMemPage)
        {
            KELTO_ASSERT(false, "Failed to create memory page");
            return false;
        }

        if (uConfiguration < 3)
        {
            xDetails.m_pfGetMemory = MemHeapTest_MoreCore;
            xDetails.m_pfReleaseMemory = MemHeapTest_Trim;
            if (uConfiguration == 1)
            {
                xDetails.m_uGranularity = 0x4000;
                xDetails.m_uTopPad = 1024;
            }
            else if (uConfiguration == 2)
            {
                xDetails.m_uGranularity = 2048;
                xDetails.m_uTrimThreshold = 4096;
            }
            pxMemHeap = KELTO_NEW Kelto_Memheap(xDetails);
            KELTO_CHECK(pxMemHeap);
            if (!pxMemHeap)
            {
                if (uConfiguration == 2)
                {
                    DeletePage();
                    KELTO_ASSERT(false, "Failed to create memheap");
                }
                else
                {
                    KELTO_ASSERT(false, "Failed to create memheap");
                    DeletePage();
                }
                return false;
            }
            if (uConfiguration == 1)
                pxMemHeap->EnableThreadSafety();
        }
        else
        {
            pMem = KELTO_NEW u8[uKELTO_MEMHEAP_TEST_FIXED_SIZE];
            if (!pMem)
            {
                KELTO_ASSERT(false, "Can't allocate memory");
                DeletePage();
                return false;
            }
            pxMemHeap = KELTO_NEW Kelto_Memheap(pMem, uKELTO_MEMHEAP_TEST_FIXED_SIZE);
            KELTO_CHECK(pxMemHeap);
            if (!pxMemHeap)
            {
                KELTO_ASSERT(false, "Failed to create memheap");
                delete[] pMem;
                DeletePage();
                return false;
            }
        }

        ExerciseHeap(*pxMemHeap);

        delete pxMemHeap;
        delete[] pMem;
        DeletePage();
        return true;
    }

private:
    static void DeletePage()
    {
        delete g_pxMemPage;
        g_pxMemPage = nullptr;
    }

    void ExerciseHeap(Kelto_Memheap& xMemHeap)
    {
        u32* apuInt[uKELTO_MEMHEAP_TEST_NUM_BLOCKS];
        int aiSampleCounts[uKELTO_MEMHEAP_TEST_NUM_BLOCKS];

        for (u32 i = 0; i < uKELTO_MEMHEAP_TEST_NUM_BLOCKS; ++i)
        {
            // Single precision in this order: quotient, product, sum.
            const float fStep = 4094.0f / 150.0f;
            const float fProduct = fStep * static_cast<float>(i);
            aiSampleCounts[i] = static_cast<int>(fProduct + 2.0f);
            apuInt[i] = static_cast<u32*>(xMemHeap.Malloc(static_cast<u32>(aiSampleCounts[i]) * 4));
            KELTO_CHECK(apuInt[i]);
            if (!apuInt[i])
                continue;
            for (u32 j = 0; j < static_cast<u32>(aiSampleCounts[i]); ++j)
                apuInt[i][j] = j % uKELTO_MEMHEAP_TEST_MAX_SAMPLE_NUM;
        }

        for (;;)
        {
            u32 iIndex = static_cast<u32>(Kelto_Random::GetRawInt()) % uKELTO_MEMHEAP_TEST_NUM_BLOCKS;
            bool bLastPass = false;
            if (!apuInt[iIndex])
            {
                bLastPass = true;
                for (u32 k = 0; k < uKELTO_MEMHEAP_TEST_NUM_BLOCKS; ++k)
                {
                    if (apuInt[k])
                    {
                        iIndex = k;
                        bLastPass = false;
                        break;
                    }
                }
            }
            if (!bLastPass)
            {
                for (u32 i = 0; i < static_cast<u32>(aiSampleCounts[iIndex]); ++i)
                    KELTO_CHECK((apuInt[iIndex][i] == i % uKELTO_MEMHEAP_TEST_MAX_SAMPLE_NUM));
                xMemHeap.Free(apuInt[iIndex]);
                apuInt[iIndex] = nullptr;
            }

            const s32 iExponent = Kelto_Random::GetRawInt() % 5 + 4;
            const u32 uAlign = static_cast<u32>(Kelto_Maths::Pow(2.0f, static_cast<float>(iExponent)));
            const u32 uSize = static_cast<u32>(Kelto_Random::GetRawInt()) % 0x1000 + 2;
            char* pcChar = static_cast<char*>(xMemHeap.Memalign(uSize, uAlign));
            KELTO_CHECK(reinterpret_cast<uintptr_t>(pcChar) % uAlign == 0);
            xMemHeap.Free(pcChar);
            if (bLastPass)
                break;
        }

        for (u32 i = 0; i < uKELTO_MEMHEAP_TEST_NUM_BLOCKS; ++i)
        {
            const int iNewCount = static_cast<int>(static_cast<float>(aiSampleCounts[i]) *
                                                   Kelto_Random::GetFloatInRange(0.5f, 1.5f));
            apuInt[i] = static_cast<u32*>(xMemHeap.Malloc(static_cast<u32>(iNewCount) * 4));
            KELTO_CHECK(apuInt[i]);
            if (!apuInt[i])
                continue;
            for (u32 j = 0; j < static_cast<u32>(iNewCount); ++j)
                apuInt[i][j] = j % uKELTO_MEMHEAP_TEST_MAX_SAMPLE_NUM;
            u32* puSmaller = apuInt[i];
            apuInt[i] = static_cast<u32*>(xMemHeap.Realloc(apuInt[i], static_cast<u32>(aiSampleCounts[i]) * 4));
            KELTO_CHECK(apuInt[i]);
            // A failed reallocation leaves the old block, which is freed here.
            if (!apuInt[i])
            {
                xMemHeap.Free(puSmaller);
                continue;
            }
            const u32 uKept = static_cast<u32>(iNewCount < aiSampleCounts[i] ? iNewCount : aiSampleCounts[i]);
            for (u32 j = 0; j < uKept; ++j)
                KELTO_CHECK((apuInt[i][j] == j % uKELTO_MEMHEAP_TEST_MAX_SAMPLE_NUM));
            for (u32 j = uKept; j < static_cast<u32>(aiSampleCounts[i]); ++j)
                apuInt[i][j] = j % uKELTO_MEMHEAP_TEST_MAX_SAMPLE_NUM;
            xMemHeap.Free(apuInt[i]);
            apuInt[i] = nullptr;
        }
    }
};

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_MemHeap_GeneralTests, Kelto_MemHeapUnitTest, "MemHeap: GeneralTests");

inline void Kelto_UnitTest_MemHeap_GeneralTests::Run()
{
    int iLow = 0;
    int iHigh = 0;
    Kelto_Random::GetState(iLow, iHigh);
    Kelto_Random::AssertSeeded();
    Kelto_Random::SetSeed(uKELTO_MEMHEAP_TEST_SEED);

    for (u32 uConfiguration = 0; uConfiguration < 4; ++uConfiguration)
        if (!RunConfiguration(uConfiguration))
            break;

    Kelto_Random::SetState(iLow, iHigh);
}
