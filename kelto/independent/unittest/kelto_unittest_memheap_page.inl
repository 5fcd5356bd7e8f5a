// The backing page of the memory-heap checks and the heap callbacks that
// reach it. Included at namespace scope after kelto_unittest.h and
// kelto_memheap.h, by the program and by GoogleTests that wrap the page or
// the callbacks.

// Grows and shrinks from its start like a program break.
class Kelto_MemPage
{
public:
    explicit Kelto_MemPage(u32 uCapacity) : m_pucBase(nullptr), m_uUsed(0), m_uCapacity(0)
    {
        m_pucBase = KELTO_NEW u8[uCapacity];
        if (m_pucBase)
            m_uCapacity = uCapacity;
    }
    ~Kelto_MemPage() { delete[] m_pucBase; }
    Kelto_MemPage(const Kelto_MemPage&) = delete;
    Kelto_MemPage& operator=(const Kelto_MemPage&) = delete;

    // A request that ends exactly at the capacity succeeds.
    void* Allocate(u32 uBytes)
    {
        if (static_cast<u64>(m_uUsed) + uBytes > m_uCapacity)
        {
            KELTO_ASSERT(false, "Out of memory");
            return nullptr;
        }
        void* pResult = m_pucBase + m_uUsed;
        m_uUsed += uBytes;
        return pResult;
    }

    // Answers the new end of the memory handed out.
    void* Trim(u32 uBytes)
    {
        if (uBytes > m_uUsed)
        {
            KELTO_ASSERT(false, "Trimming too much");
            return nullptr;
        }
        m_uUsed -= uBytes;
        return m_pucBase + m_uUsed;
    }

    u32 GetUsed() const { return m_uUsed; }
    u32 GetCapacity() const { return m_uCapacity; }

private:
    u8* m_pucBase;
    u32 m_uUsed;
    u32 m_uCapacity;
};

// The page of the configuration being run; null outside one.
static Kelto_MemPage* g_pxMemPage = nullptr;

inline void* MemHeapTest_MoreCore(size_t uBytes)
{
    if (!g_pxMemPage || uBytes > 0xFFFFFFFFu)
        return nullptr;
    return g_pxMemPage->Allocate(static_cast<u32>(uBytes));
}

inline void* MemHeapTest_Trim(size_t uBytes)
{
    if (!g_pxMemPage || uBytes > 0xFFFFFFFFu)
        return nullptr;
    return g_pxMemPage->Trim(static_cast<u32>(uBytes));
}
