/*
 * Drives the heap through fixed buffers, an arena that grows and shrinks, and the heap's own
 * default memory source, and checks the addresses, sizes and statistics that come back.
 * RunRandomSequence is the shared core: it keeps a list of live blocks, each filled with a byte
 * pattern, and tests the pattern before a block is released or resized, so overlapping blocks show
 * up as damaged bytes. The arena's fill level is one global shared by the tests that use it, so it
 * has to be set to zero before a heap is built on it. The last test covers calls from several
 * threads and calls made while locking is switched off.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "kelto/independent/core/kelto_memheap.h"

namespace
{
// An sbrk-like memory source: one stretch handed out from its start on.
alignas(16) u_char s_aucArena[8 << 20];
size_t s_uArenaUsed = 0;

// The request is compared with the room left, not added to the fill level, so a huge uSize cannot
// wrap round and pass. A refused request leaves the fill level unchanged.
void* ArenaGet(size_t uSize)
{
    if (uSize > sizeof(s_aucArena) - s_uArenaUsed)
        return nullptr;
    void* p = s_aucArena + s_uArenaUsed;
    s_uArenaUsed += uSize;
    return p;
}

// Memory goes back from the end only, and the result is the new end of the stretch. Releasing 0
// bytes therefore just tells where the end is.
void* ArenaRelease(size_t uBytes)
{
    if (uBytes > s_uArenaUsed)
        return nullptr;
    s_uArenaUsed -= uBytes;
    return s_aucArena + s_uArenaUsed;
}

// One live allocation as the test sees it. m_uSize is the size asked for, not the usable size,
// which may be larger.
struct Block
{
    u_char* m_pc;
    size_t m_uSize;
    u_char m_ucPattern;
};

bool PatternIntact(const Block& x)
{
    // Byte i holds the pattern plus i, cut to eight bits: with pattern 250, byte 5 is 255 and byte
    // 6 is 0. Since neighbouring bytes differ, contents copied to the wrong offset are noticed as
    // well as overwritten ones.
    for (size_t i = 0; i < x.m_uSize; ++i)
        if (x.m_pc[i] != static_cast<u_char>(x.m_ucPattern + i))
            return false;
    return true;
}

void Fill(Block& x)
{
    for (size_t i = 0; i < x.m_uSize; ++i)
        x.m_pc[i] = static_cast<u_char>(x.m_ucPattern + i);
}

// A seeded mix of allocations, releases, reallocations and aligned
// allocations; every block keeps its contents and the heap stays consistent.
void RunRandomSequence(Kelto_Memheap& xHeap, u32 uSeed, int iSteps, bool bContiguous)
{
    // The generator's sequence is fixed by the seed, so a failing step number can be reached again
    // with the same arguments.
    std::mt19937 xRandom(uSeed);
    std::vector<Block> axBlocks;
    auto Size = [&]() -> size_t {
        switch (xRandom() % 4)
        {
        case 0: return xRandom() % 80;         // fast chunks
        case 1: return 80 + xRandom() % 400;    // small bins
        case 2: return 512 + xRandom() % 8000;  // large bins
        default: return 20000 + xRandom() % 150000; // large enough to consolidate
        }
    };
    for (int iStep = 0; iStep < iSteps; ++iStep)
    {
        // Out of ten values four allocate, three release, two reallocate and one allocates
        // aligned. An empty list forces an allocation, because the other branches take a remainder
        // by the list's size.
        const u32 uOp = xRandom() % 10;
        if (uOp < 4 || axBlocks.empty())
        {
            Block x{nullptr, Size(), static_cast<u_char>(xRandom())};
            x.m_pc = static_cast<u_char*>(xHeap.Malloc(x.m_uSize));
            // Running out of memory is an accepted result here, not a failure: the step is dropped
            // and nothing is recorded.
            if (!x.m_pc)
            {
                continue;
            }
            // A failed ASSERT leaves only this helper, which must therefore return void; the
            // calling test carries on after it.
            ASSERT_EQ(0u, reinterpret_cast<std::uintptr_t>(x.m_pc) % 16);
            ASSERT_GE(Kelto_Memheap::GetUsableSize(x.m_pc), x.m_uSize);
            Fill(x);
            axBlocks.push_back(x);
        }
        else if (uOp < 7)
        {
            const size_t i = xRandom() % axBlocks.size();
            ASSERT_TRUE(PatternIntact(axBlocks[i])) << "step " << iStep;
            xHeap.Free(axBlocks[i].m_pc);
            // The last entry fills the gap, which costs the same for any index. The order of the
            // list carries no meaning, as blocks are picked at random.
            axBlocks[i] = axBlocks.back();
            axBlocks.pop_back();
        }
        else if (uOp < 9)
        {
            const size_t i = xRandom() % axBlocks.size();
            Block& x = axBlocks[i];
            ASSERT_TRUE(PatternIntact(x)) << "step " << iStep;
            const size_t uNewSize = Size();
            u_char* pc = static_cast<u_char*>(xHeap.Realloc(x.m_pc, uNewSize));
            // When Realloc fails, the record keeps the old address and size. The old block must
            // then still be valid and unchanged, which its next pattern check proves.
            if (!pc)
                continue;
            x.m_pc = pc;
            // Only the common part has to survive. Going from 400 to 60 bytes or from 60 to 400,
            // the first 60 are compared, and then the whole new size is filled again for later
            // checks.
            const size_t uKept = uNewSize < x.m_uSize ? uNewSize : x.m_uSize;
            x.m_uSize = uKept;
            ASSERT_TRUE(PatternIntact(x)) << "step " << iStep;
            x.m_uSize = uNewSize;
            Fill(x);
        }
        else
        {
            // Shifting 32 by 0 to 4 gives alignments of 32, 64, 128, 256 or 512.
            const size_t uAlignment = static_cast<size_t>(32) << (xRandom() % 5);
            Block x{nullptr, Size() % 3000, static_cast<u_char>(xRandom())};
            x.m_pc = static_cast<u_char*>(xHeap.Memalign(x.m_uSize, uAlignment));
            if (!x.m_pc)
                continue;
            ASSERT_EQ(0u, reinterpret_cast<std::uintptr_t>(x.m_pc) % uAlignment);
            Fill(x);
            axBlocks.push_back(x);
        }
        if (iStep % 50 == 0)
        {
            ASSERT_TRUE(xHeap.CheckConsistency()) << "step " << iStep;
        }
    }
    for (const Block& x : axBlocks)
    {
        ASSERT_TRUE(PatternIntact(x));
        xHeap.Free(x.m_pc);
    }
    ASSERT_TRUE(xHeap.CheckConsistency());
    Kelto_MemheapStats xStats;
    xHeap.GetStats(xStats);
    // Zero bytes in use is demanded only where the caller says the heap's memory is one stretch;
    // other heaps are held to consistency alone.
    if (bContiguous)
    {
        EXPECT_EQ(0u, xStats.m_uBytesInUse);
    }
}
} // namespace

TEST(Kelto_Memheap, PaddedSizesOnX86_64)
{
    // Two size words per chunk header: a chunk is at least 32 bytes.
    const struct
    {
        // The sizes follow from adding 8 and rounding up to 16, with 32 as the least: 24 + 8 is
        // 32, 25 + 8 is 33 and becomes 48, and 1000 + 8 is already 1008.
        size_t m_uRequest;
        size_t m_uChunk;
    } axCases[] = {{0, 32}, {1, 32}, {24, 32}, {25, 48}, {40, 48}, {56, 64}, {57, 80}, {72, 80}, {73, 96}, {1000, 1008}};
    alignas(16) static u_char s_aucBuffer[4096];
    for (const auto& x : axCases)
    {
        EXPECT_EQ(x.m_uChunk, Kelto_Memheap::GetPaddedSize(x.m_uRequest)) << x.m_uRequest;
        // A new heap on the same buffer for each case places the two blocks next to each other, so
        // the distance between them is the first block's chunk size.
        Kelto_Memheap xHeap(s_aucBuffer, sizeof(s_aucBuffer));
        u_char* pcFirst = static_cast<u_char*>(xHeap.Malloc(x.m_uRequest));
        u_char* pcSecond = static_cast<u_char*>(xHeap.Malloc(1));
        EXPECT_EQ(x.m_uChunk, static_cast<size_t>(pcSecond - pcFirst)) << x.m_uRequest;
    }
}

TEST(Kelto_Memheap, FastReuseBufferExhaustionAndWipe)
{
    alignas(16) static u_char s_aucBuffer[100000];
    Kelto_Memheap xHeap(s_aucBuffer, sizeof(s_aucBuffer));
    EXPECT_EQ(sizeof(s_aucBuffer), xHeap.GetFreeSpace());

    void* p40 = xHeap.Malloc(40);
    xHeap.Malloc(8); // keeps the block from merging into the top
    xHeap.Free(p40);
    EXPECT_EQ(p40, xHeap.Malloc(40));

    std::vector<void*> apBlocks;
    for (;;)
    {
        void* p = xHeap.Malloc(1000);
        if (!p)
            break;
        apBlocks.push_back(p);
    }
    // The 99 chunks take 99792 bytes. With the 48 and 32 bytes used before, 128 are left, too few
    // for another 1008.
    EXPECT_EQ(99u, apBlocks.size()); // (100000 - 48 - 32 - 32) / 1008: the top keeps at least 32
    EXPECT_TRUE(xHeap.CheckConsistency());
    for (void* p : apBlocks)
        xHeap.Free(p);
    EXPECT_TRUE(xHeap.CheckConsistency());
    EXPECT_NE(nullptr, xHeap.Malloc(1000));

    xHeap.Wipe();
    EXPECT_EQ(sizeof(s_aucBuffer), xHeap.GetFreeSpace());
    // The first block begins after a 16-byte header. A single request for half the buffer also
    // shows that Wipe left no pieces behind.
    EXPECT_EQ(static_cast<void*>(s_aucBuffer + 16), xHeap.Malloc(50000));
    EXPECT_TRUE(xHeap.CheckConsistency());
}

TEST(Kelto_Memheap, MemalignAndReallocInPlace)
{
    Kelto_Memheap xHeap;
    for (size_t uAlignment : {64u, 48u, 256u, 4096u})
    {
        void* p = xHeap.Memalign(100, uAlignment);
        ASSERT_NE(nullptr, p);
        // An alignment of 48 is no power of two, and the block is expected on a multiple of 64,
        // the next one up.
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % (uAlignment == 48 ? 64 : uAlignment));
    }
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(xHeap.Memalign(10, 8)) % 16);

    // A block followed by the top grows in place.
    Kelto_Memheap xFresh;
    u_char* pc = static_cast<u_char*>(xFresh.Malloc(100));
    std::memset(pc, 0x5A, 100);
    EXPECT_EQ(pc, xFresh.Realloc(pc, 1000));
    EXPECT_EQ(0x5A, pc[99]);
    // Pinned behind by another block, it moves and keeps its bytes.
    xFresh.Malloc(10);
    u_char* pcMoved = static_cast<u_char*>(xFresh.Realloc(pc, 5000));
    ASSERT_NE(nullptr, pcMoved);
    EXPECT_NE(pc, pcMoved);
    EXPECT_EQ(0x5A, pcMoved[0]);
    EXPECT_EQ(0x5A, pcMoved[99]);
    // Shrinking keeps the address.
    EXPECT_EQ(pcMoved, xFresh.Realloc(pcMoved, 64));
    EXPECT_NE(nullptr, xFresh.Realloc(nullptr, 10));
    EXPECT_TRUE(xFresh.CheckConsistency());
    EXPECT_TRUE(xHeap.CheckConsistency());

    xHeap.Wipe(); // a dynamic heap: reported, nothing forgotten
    EXPECT_TRUE(xHeap.CheckConsistency());
}

TEST(Kelto_Memheap, RandomisedSequencesKeepEveryHeapConsistent)
{
    {
        static std::vector<u_char> s_aucBuffer(3 << 20);
        Kelto_Memheap xHeap(s_aucBuffer.data(), s_aucBuffer.size());
        RunRandomSequence(xHeap, 1234u, 4000, true);
    }
    {
        // The arena is shared, so each heap built on it must start with it empty. The previous
        // heap has already left its scope here.
        s_uArenaUsed = 0;
        Kelto_MemheapDetails xDetails;
        xDetails.m_pfGetMemory = ArenaGet;
        xDetails.m_pfReleaseMemory = ArenaRelease;
        xDetails.m_uGranularity = 16384;
        xDetails.m_uTopPad = 1024;
        Kelto_Memheap xHeap(xDetails);
        RunRandomSequence(xHeap, 99u, 4000, true);
    }
    {
        s_uArenaUsed = 0;
        Kelto_MemheapDetails xDetails;
        xDetails.m_pfGetMemory = ArenaGet;
        xDetails.m_pfReleaseMemory = ArenaRelease;
        xDetails.m_uGranularity = 2048;
        xDetails.m_uTrimThreshold = 4096;
        Kelto_Memheap xHeap(xDetails);
        RunRandomSequence(xHeap, 7u, 4000, true);
        Kelto_MemheapStats xStats;
        xHeap.GetStats(xStats);
        // Everything was freed and the top trimmed back to the source.
        EXPECT_LT(xStats.m_uBytesObtained, xStats.m_uMaxBytesObtained);
        // The heap's own count and the arena's fill level must agree, which fails if either side
        // misses a release.
        EXPECT_EQ(xStats.m_uBytesObtained, s_uArenaUsed);
    }
    {
        // Regions from the tracked allocator stand apart from each other.
        Kelto_Memheap xHeap;
        RunRandomSequence(xHeap, 2024u, 4000, false);
        Kelto_MemheapStats xStats;
        xHeap.GetStats(xStats);
        EXPECT_GT(xStats.m_uNumRegions, 1u);
    }
}

TEST(Kelto_Memheap, ThreadSafetyAndForeignThreads)
{
    Kelto_Memheap xHeap;
    void* p = xHeap.Malloc(100);
    std::thread xForeign([&] { xHeap.Free(p); }); // reported: safety is off
    xForeign.join();

    xHeap.EnableThreadSafety();
    std::vector<std::thread> axThreads;
    for (int t = 0; t < 4; ++t)
        axThreads.emplace_back([&xHeap, t] {
            std::mt19937 xRandom(static_cast<u32>(t));
            std::vector<void*> ap;
            for (int i = 0; i < 2000; ++i)
            {
                if (ap.empty() || xRandom() % 2)
                    ap.push_back(xHeap.Malloc(xRandom() % 600));
                else
                {
                    xHeap.Free(ap.back());
                    ap.pop_back();
                }
            }
            // The lock is held across the whole batch, so Free has to work for a thread that
            // already owns it.
            xHeap.Lock();
            for (void* pBlock : ap)
                xHeap.Free(pBlock);
            xHeap.Unlock();
        });
    for (std::thread& x : axThreads)
        x.join();
    EXPECT_TRUE(xHeap.CheckConsistency());
    xHeap.DisableThreadSafety();
    xHeap.Lock(); // reported: safety is off
}
