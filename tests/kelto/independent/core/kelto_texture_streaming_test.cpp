/*
 * Checks how Kelto_Texture_Streaming_System decides which textures to load and which to evict. A
 * test fills entries, requests textures by priority and steps one frame at a time. In each frame
 * Update makes its choice and hands a load to the loader thread, and the fixture waits until that
 * thread is idle again, so statuses can be checked without a race. A load function that just marks
 * the entry and a settable amount of free memory replace the platform's own. Both must be in place
 * before the loader thread starts.
 */
#include "kelto/independent/core/kelto_texture_streaming.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "kelto/independent/chunksystem/kelto_chunk_texture.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
typedef Kelto_Streaming_Texture KST;

// The platform's load of a drawing build: the entry becomes resident.
void LoadResident(Kelto_Streaming_Texture& rxEntry)
{
    // Nothing is read from disk; the status alone is what the tests look at.
    rxEntry.SetStatus(KST::KST_LOADED);
}

// A static, because the function given to the streaming system takes no argument that could carry
// the value. At -1 the tests' loads go ahead, while a small figure such as 100 holds back a larger
// texture.
s32 s_iFreeMemory = -1;
s32 FreeMemory()
{
    return s_iFreeMemory;
}

class TextureStreamingTest : public ::testing::Test
{
protected:
    // Both functions are set first because initialising the texture table starts the loader
    // thread.
    void SetUp() override
    {
        s_iFreeMemory = -1;
        Kelto_Texture_Streaming_System::SetLoadFunction(&LoadResident);
        Kelto_Texture_Streaming_System::SetFreeMemoryFunction(&FreeMemory);
        Kelto_Texture_Management::Initialise();
        // The loader is up and idle before the first selection.
        const auto xDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The idle count must move past the value read when the fixture was built, which shows
        // that the new thread has reached its waiting point. The deadline keeps a thread that
        // never gets there from hanging the run.
        while (Kelto_Texture_Streaming_System::GetLoaderIdleCount() == m_uIdleAtStart &&
               std::chrono::steady_clock::now() < xDeadline)
            std::this_thread::yield();
    }
    // The thread is stopped first, so that it is not running when the table goes and the two
    // functions are cleared.
    void TearDown() override
    {
        Kelto_Texture_Streaming_System::StopLoadingThread();
        Kelto_Texture_Management::Shutdown();
        Kelto_Texture_Streaming_System::SetLoadFunction(nullptr);
        Kelto_Texture_Streaming_System::SetFreeMemoryFunction(nullptr);
    }
    // Entries 0..n-1 for textures "s<i>", each of the size.
    void MakeEntries(u32 uCount, u32 uSize = 1024)
    {
        Kelto_Texture_Streaming_System::SetEntryCount(uCount);
        for (u32 u = 0; u < uCount; ++u)
        {
            // Texture and entry are made from the same name. The hash they share is what lets the
            // first Update match them.
            const std::string sName = "s" + std::to_string(u) + ".dds";
            bool bIsNew = false;
            // Appended in entry order, so m_aiTextures[u] belongs to entry u. A test that calls
            // MakeEntries twice has to clear the list in between, or its requests would go to the
            // old indices.
            m_aiTextures.push_back(Kelto_Texture_Management::LoadTexture(sName.c_str(), 3, bIsNew));
            Kelto_Texture_Streaming_System::GetEntry(u)->Initialise(Kelto_GetHashID_NoExtension(sName.c_str()), 0,
                                                                    uSize, 0);
        }
        // The first Update maps textures to entries; a request before it reaches none.
        Update();
    }
    // The result of GetEntry is used without a null test, so u must be an entry that exists.
    KST& Entry(u32 u) { return *Kelto_Texture_Streaming_System::GetEntry(u); }
    // Requests name the texture and not the entry, so they reach the entry through the map that
    // Update builds.
    void Request(u32 uEntry, u32 uPriority)
    {
        Kelto_Texture_Streaming_System::SetTexturePriority(m_aiTextures[uEntry], uPriority);
    }
    // One rendered frame: the Update, and any load it hands over carried out.
    void Update()
    {
        // Requests are tied to the frame they are made in, so the frame number has to move on
        // before each pass.
        m_xClock.StepFrames(1);
        // Read before Update, because the loader may finish before the wait below begins. A count
        // read later could already include that finish, and the wait would run into its deadline.
        const u32 uIdle = Kelto_Texture_Streaming_System::GetLoaderIdleCount();
        Kelto_Texture_Streaming_System::Update();
        // With no load handed over the idle count need not change, so there is nothing to wait
        // for.
        if (!Kelto_Texture_Streaming_System::IsLoadRequested())
            return;
        const auto xDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Kelto_Texture_Streaming_System::GetLoaderIdleCount() == uIdle &&
               std::chrono::steady_clock::now() < xDeadline)
            std::this_thread::yield();
        // A failed ASSERT in a helper returns from the helper alone: the test is marked as failed
        // but goes on with its next line.
        ASSERT_NE(Kelto_Texture_Streaming_System::GetLoaderIdleCount(), uIdle) << "the loader never finished";
    }

    Kelto_TestClock m_xClock;
    std::vector<s32> m_aiTextures;
    // Set while the fixture is constructed, which gtest does before SetUp, and so before the
    // loader starts.
    const u32 m_uIdleAtStart = Kelto_Texture_Streaming_System::GetLoaderIdleCount();
};

TEST_F(TextureStreamingTest, AWaitingEntryIsHandedOverInItsUpdateAndRequestsLastOnePass)
{
    MakeEntries(2);
    Request(1, 1);
    EXPECT_EQ(Entry(1).GetPriority(), 1u);
    // The helper waits for the loader, so the entry is already loaded when it returns. Entry 0 had
    // no request and stays out.
    Update();
    EXPECT_EQ(Entry(1).GetStatus(), KST::KST_LOADED);
    EXPECT_EQ(Entry(0).GetStatus(), KST::KST_NOT_LOADED);
    EXPECT_TRUE(Kelto_Texture_Streaming_System::IsTextureLoaded(m_aiTextures[1]));
    EXPECT_TRUE(Kelto_Texture_Streaming_System::IsTextureStreamed(m_aiTextures[0]));
    EXPECT_FALSE(Kelto_Texture_Streaming_System::IsTextureStreamed(-1));
    // Two requests in one frame keep the larger; after the next pass they count 0.
    Request(0, 7);
    // The lower 3 does not replace the 7, while the 9 after it does.
    Request(0, 3);
    EXPECT_EQ(Entry(0).GetPriority(), 7u);
    Request(0, 9);
    EXPECT_EQ(Entry(0).GetPriority(), 9u);
    Update();
    EXPECT_EQ(Entry(0).GetStatus(), KST::KST_LOADED);
    // The request of 9 won the load but was made in the frame before, so it no longer counts.
    EXPECT_EQ(Entry(0).GetPriority(), 0u);
}

TEST_F(TextureStreamingTest, AFullBufferEvictsTheLowestAndLoadsTheNewOneLater)
{
    // Fills every loaded place and leaves one entry over. As indices start at 0, the one left over
    // has the index KELTO_TEXTURE_STREAMING_MAX_LOADED.
    MakeEntries(KELTO_TEXTURE_STREAMING_MAX_LOADED + 1);
    const u32 uWaiting = KELTO_TEXTURE_STREAMING_MAX_LOADED;
    for (u32 u = 0; u < KELTO_TEXTURE_STREAMING_MAX_LOADED; ++u)
        Entry(u).SetStatus(KST::KST_LOADED);
    // Called before each Update, because a request lasts for one pass. Entry 3 asks with 2, the
    // other loaded ones with 5 and the waiting one with 10, so entry 3 is the one to go.
    auto RequestAll = [&] {
        for (u32 u = 0; u < KELTO_TEXTURE_STREAMING_MAX_LOADED; ++u)
            Request(u, u == 3 ? 2 : 5);
        Request(uWaiting, 10);
    };
    RequestAll();
    Update();
    EXPECT_EQ(Entry(3).GetStatus(), KST::KST_UNLOAD_REQUESTED);
    EXPECT_EQ(Entry(uWaiting).GetStatus(), KST::KST_NOT_LOADED);
    // The marked entry still counts as loaded, so there is no free place in this pass and the
    // waiting texture has to stay out.
    EXPECT_EQ(Kelto_Texture_Streaming_System::GetLoadedCount(), KELTO_TEXTURE_STREAMING_MAX_LOADED);
    for (u32 u = 0; u < KELTO_TEXTURE_STREAMING_MAX_LOADED; ++u)
    {
        if (u != 3)
        {
            ASSERT_EQ(Entry(u).GetStatus(), KST::KST_LOADED) << u;
        }
    }
    RequestAll();
    Update();
    // One frame later the waiting texture gets in while entry 3 moves a step further towards
    // unloading. Its own request of 2 does not bring it back.
    EXPECT_EQ(Entry(uWaiting).GetStatus(), KST::KST_LOADED);
    EXPECT_EQ(Entry(3).GetStatus(), KST::KST_UNLOAD_NEXT_FRAME);
}

TEST_F(TextureStreamingTest, LongUnrequestedTexturesGoFirst)
{
    struct Case
    {
        const char* szName;
        s32 iFreeMemory;
        u32 uSize;
        s32 iWaitingState;
    };
    // Too little room for the waiting one: the oldest becomes the eviction candidate. The
    // loaded textures fill over 0.9 of the buffer: the oldest is marked at once, and the
    // waiting one still loads.
    const Case axCases[] = {{"room is short", 100, 200, KST::KST_NOT_LOADED},
                            {"buffer nearly full", -1, 700000000u, KST::KST_LOADED}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Put back before the entries are made, so the 100 of the first case does not affect the
        // setup of the second.
        s_iFreeMemory = -1;
        m_aiTextures.clear();
        Kelto_Texture_Management::ResetAll();
        MakeEntries(4, c.uSize);
        // In the first case 100 is free and the waiting texture needs 200. In the second the three
        // loaded ones take 3 x 700000000 = 2100000000.
        s_iFreeMemory = c.iFreeMemory;
        for (u32 u = 0; u < 3; ++u)
            Entry(u).SetStatus(KST::KST_LOADED);
        // The frame number is then at least 150, so taking 148 from it below cannot wrap the
        // unsigned value.
        m_xClock.StepFrames(150);
        // Entries 0 and 1 were last requested over 100 frames ago, entry 0 the longer; entry
        // 2 is requested now.
        const u32 uNow = Kelto_Timers::GetFrameNumber();
        Entry(0).m_uPriorityFrame = uNow - 148;
        Entry(1).m_uPriorityFrame = uNow - 130;
        Request(2, 4);
        Request(3, 10);
        // Update steps one more frame, so entries 0 and 1 are 149 and 131 frames old when the
        // choice is made. Both are past 100, but a single pass marks just the older one.
        Update();
        EXPECT_EQ(Entry(0).GetStatus(), KST::KST_UNLOAD_REQUESTED);
        EXPECT_EQ(Entry(1).GetStatus(), KST::KST_LOADED);
        EXPECT_EQ(Entry(2).GetStatus(), KST::KST_LOADED);
        EXPECT_EQ(Entry(3).GetStatus(), c.iWaitingState);
    }
}

TEST_F(TextureStreamingTest, AMarkedTextureRequestedAgainIsSavedUnlessForced)
{
    MakeEntries(2);
    Entry(0).SetStatus(KST::KST_LOADED);
    Entry(1).SetStatus(KST::KST_LOADED);
    Entry(0).SetStatus(KST::KST_UNLOAD_REQUESTED);
    // Entry 0 is marked for unloading, yet its request of 50 brings it back to loaded and adds one
    // to the saved count.
    Request(0, 50);
    Request(1, 1);
    Update();
    EXPECT_EQ(Entry(0).GetStatus(), KST::KST_LOADED);
    EXPECT_EQ(Kelto_Texture_Streaming_System::GetSavedCount(), 1u);
    // Thrown away by the operator: no request saves it, and it goes at the third Update.
    Kelto_Texture_Streaming_System::UnloadAll();
    EXPECT_EQ(Entry(0).GetStatus(), KST::KST_UNLOAD_REQUESTED);
    EXPECT_TRUE(Entry(0).IsForcedUnload());
    // The unload takes three Updates, with one status for each. Entry 0 is requested before the
    // first two and entry 1 is not, yet both go at the same pace, so the request has no effect.
    for (s32 iExpected : {KST::KST_UNLOAD_NEXT_FRAME, KST::KST_UNLOAD_NOW, KST::KST_NOT_LOADED})
    {
        // (At the third it would load again as a waiting texture.)
        if (iExpected != KST::KST_NOT_LOADED)
            Request(0, 50);
        Update();
        EXPECT_EQ(Entry(0).GetStatus(), iExpected);
        EXPECT_EQ(Entry(1).GetStatus(), iExpected);
    }
    // The forced mark ends with the unload, and the saved count is still the 1 from before it.
    EXPECT_FALSE(Entry(0).IsForcedUnload());
    EXPECT_EQ(Kelto_Texture_Streaming_System::GetSavedCount(), 1u);
}

TEST_F(TextureStreamingTest, AnEntitysPriorityFallsWithDistanceAndAngle)
{
    const Kelto_Vector_3 xCamera(0, 0, 0), xForward(0, 0, 1);
    struct Case
    {
        const char* szName;
        Kelto_Bounding_Box xBox;
        u32 uPriority;
    };
    // The boxes are built from the radius, so the expected priorities do not depend on its value.
    const f32 r = Kelto_Texture_Streaming_System::GetStreamingRadius();
    const Case axCases[] = {
        {"camera inside", Kelto_Bounding_Box(-1, 1, -1, 1, -1, 1), 20000},
        {"at the radius", Kelto_Bounding_Box(-1, 1, -1, 1, r, r + 2), 0},
        {"beyond the radius", Kelto_Bounding_Box(-1, 1, -1, 1, r + 1, r + 2), 0},
        // Half the radius ahead: (1 - 1/4) x 2.
        {"ahead", Kelto_Bounding_Box(-1, 1, -1, 1, r * 0.5f, r), 15000},
        {"behind", Kelto_Bounding_Box(-1, 1, -1, 1, -r, -r * 0.5f), 0},
        // To the side: (1 - 1/4) x 1.
        {"aside", Kelto_Bounding_Box(r * 0.5f, r, -1, 1, -1, 1), 7500},
    };
    // The results follow (1 - (distance / radius)^2) x (1 + cosine of the angle to the view) x
    // 10000. Straight ahead at half the radius that is 0.75 x 2 x 10000 = 15000, to the side the
    // cosine is 0 and gives 7500, and behind it is -1 and gives 0.
    for (const Case& c : axCases)
        EXPECT_EQ(Kelto_Texture_Streaming_System::GetPriorityForBox(c.xBox, xCamera, xForward), c.uPriority) << c.szName;
    EXPECT_EQ(Kelto_Texture_Streaming_System::RequestForEntity(nullptr), 0u);
}

TEST_F(TextureStreamingTest, AListLongerThanTheTableIsRefusedBeyondIt)
{
    Kelto_Chunk_TextureTarget* pxTarget = Kelto_Chunk_TextureTarget::GetInstance();
    ASSERT_NE(pxTarget, nullptr);
    Kelto_TestAssertCapture xAsserts;
    // Asks for five more entries than the table holds. The count is cut to the table's size and
    // the cut is reported.
    pxTarget->SetWorldTextureCount(KELTO_TEXTURE_STREAMING_MAX_ENTRIES + 5);
    EXPECT_TRUE(xAsserts.Has("only the first 2048 are streamed")) << xAsserts.Text();
    EXPECT_EQ(Kelto_Texture_Streaming_System::GetEntryCount(), KELTO_TEXTURE_STREAMING_MAX_ENTRIES);
    // The last valid index is one below the maximum. The four values differ, so the size of 3 read
    // back shows that the third one is stored as the size.
    EXPECT_TRUE(pxTarget->SetStreamingEntry(KELTO_TEXTURE_STREAMING_MAX_ENTRIES - 1, 1, 2, 3, 4));
    EXPECT_EQ(Entry(KELTO_TEXTURE_STREAMING_MAX_ENTRIES - 1).GetSize(), 3u);
    EXPECT_FALSE(pxTarget->SetStreamingEntry(KELTO_TEXTURE_STREAMING_MAX_ENTRIES, 1, 2, 3, 4));
    EXPECT_EQ(Kelto_Texture_Streaming_System::GetEntry(KELTO_TEXTURE_STREAMING_MAX_ENTRIES), nullptr);
    Kelto_Texture_Streaming_System::Reset();
    EXPECT_EQ(Kelto_Texture_Streaming_System::GetEntryCount(), 0u);
}

TEST_F(TextureStreamingTest, StoppingEndsTheLoaderThread)
{
    EXPECT_TRUE(Kelto_Texture_Streaming_System::IsLoadingThreadRunning());
    // Run through std::async so that wait_for can tell within ten seconds whether the stop has
    // returned.
    auto xStop = std::async(std::launch::async, [] { Kelto_Texture_Streaming_System::StopLoadingThread(); });
    ASSERT_EQ(xStop.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(Kelto_Texture_Streaming_System::IsLoadingThreadRunning());
    // A second stop returns at once.
    Kelto_Texture_Streaming_System::StopLoadingThread();
}

TEST_F(TextureStreamingTest, NoMemoryOfTheLoaderThreadOutlivesItsStop)
{
    // The leak report may follow the stop at once: a loader that signals its end before it frees
    // its own name is caught now and then, so many starts and stops are run.
    Kelto_Texture_Streaming_System::StopLoadingThread();
    for (int i = 0; i < 500; ++i)
    {
        // Measured again in each round with no loader running, so a difference belongs to this one
        // start and stop, and the message gives its number.
        const std::size_t uBefore = Kelto_MemoryManagement_GetCurrentBytes();
        // Starts the streaming system alone. The texture table stays as it is and adds nothing to
        // the byte count.
        Kelto_Texture_Streaming_System::Initialise();
        Kelto_Texture_Streaming_System::StopLoadingThread();
        ASSERT_EQ(uBefore, Kelto_MemoryManagement_GetCurrentBytes()) << "start and stop " << i;
    }
}
} // namespace
