/*
 * Runs the effect system through whole frames with effects that only count their updates and
 * sources that draw nothing. The usual path is that Create registers an effect and queues its add,
 * public calls queue further commands, and UpdateDependencies applies them and sweeps destroyed
 * effects. Update then runs the threaded effects and RenderEffects the passes, after which the
 * counts are read. The system deletes the effects, so a test keeps the ID and not the pointer once
 * an effect may have been swept. The worker tests start the task system themselves, because they
 * choose its number of threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_entityeffects.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_renderqueue.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/pc/core/kelto_platform_multithread.h"
#include "support/kelto_test_asserts.h"

namespace
{
// An effect that counts its updates; its state is set by the test.
class CountingEffect : public Kelto_PFX_Effect
{
public:
    // The 11300 comes back in the GUID column of the statistics file, where the overflow test
    // expects it.
    explicit CountingEffect(u16 usFlags = 0) : Kelto_PFX_Effect(0, usFlags, 11300) {}
    ~CountingEffect() override
    {
        // Runs inside whichever system call deletes the effect, which lets a test count deletions
        // or call the system in the middle of a sweep. Locals captured by reference must still be
        // alive at that point.
        if (m_fnOnDelete)
            m_fnOnDelete();
    }
    void Update() override { m_iUpdates.fetch_add(1); }
    // Sets the state at once, without the command queue, so the next UpdateDependencies already
    // sweeps the effect.
    void Destroy() { SetState(KELTO_PFX_EFFECT_DESTROYED); }
    int Updates() const { return m_iUpdates.load(); }

    std::function<void()> m_fnOnDelete;

private:
    // Atomic because the updates can run on worker threads while the test reads from its own.
    std::atomic<int> m_iUpdates{0};
};

// A source that queues nothing of its own, for filling render queues.
class QueuedSource : public Kelto_PFX_Source
{
public:
    QueuedSource() : Kelto_PFX_Source(nullptr, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Matrix_3x3()) {}
    void Update(bool, const Kelto_Spline*) override {}
    void Render() override {}
    void Kill(bool) override {}
    void Restart() override {}
    void ComputeBounds(Kelto_Bounding_Box&, float) override {}
    bool HasParticles() const override { return false; }
    void Move(const Kelto_Vector_3&, const Kelto_Matrix_3x3*, bool) override {}
    void SetAge(float) override {}
    void Pregenerate(float) override {}
    void UpdatePhotons(std::vector<Kelto_Photon*>&, u32&) override {}
    bool GetRandomParticlePosition(Kelto_Vector_3&, float) override { return false; }
    u32 GetRenderSortKey(u32) const override { return 1; }
};

// Created as a creator would: asked first, then entered in the threaded update.
CountingEffect* Create(u16 usFlags = 0)
{
    // A refusal returns null before anything is allocated, so callers that may meet a full
    // registry have to check the result.
    if (!Kelto_PFX_System::CanCreateEffect())
        return nullptr;
    CountingEffect* pxEffect = new CountingEffect(usFlags);
    // A main thread effect is in its tree as soon as this returns. The others have an ID and count
    // as registered, but join the threaded update only with the next UpdateDependencies.
    if (usFlags & Kelto_PFX_Effect::CREATE_MAIN_THREAD)
        Kelto_PFX_System::AddEffectToTree(pxEffect, KELTO_PFX_REGISTRY_MAIN_THREAD, true);
    else
        Kelto_PFX_System::QueueAddEffect(pxEffect);
    return pxEffect;
}

std::string LogText(const char* szName)
{
    // Binary mode keeps the \r\n line ends the expected texts contain. A file that cannot be
    // opened gives an empty string, which fails the comparison with the expected text.
    std::ifstream xFile(std::string(Kelto_LogFile_GetDirectory()) + "/" + szName, std::ios::binary);
    std::stringstream xText;
    xText << xFile.rdbuf();
    return xText.str();
}

class PFXSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_PFX_System::Initialise(); }
    void TearDown() override
    {
        // The effects go first, while the system that owns them is still running.
        Kelto_PFX_System::ClearAll();
        Kelto_PFX_System::Shutdown();
    }
};
} // namespace

TEST_F(PFXSystemTest, IDsStartAtOneAndStayAboveEveryEarlierOneAfterClearAll)
{
    CountingEffect* pxFirst = Create();
    CountingEffect* pxSecond = Create();
    EXPECT_EQ(pxFirst->GetEffectID(), 1u);
    EXPECT_EQ(pxSecond->GetEffectID(), 2u);
    int iDeleted = 0;
    pxFirst->m_fnOnDelete = [&iDeleted] { ++iDeleted; };
    pxSecond->m_fnOnDelete = [&iDeleted] { ++iDeleted; };
    // Both adds are still waiting in the queue here, as no UpdateDependencies has run; the effects
    // are deleted all the same.
    Kelto_PFX_System::ClearAll();
    EXPECT_EQ(iDeleted, 2);
    EXPECT_FALSE(Kelto_PFX_System::DoesEffectExist(1));
    EXPECT_EQ(Kelto_PFX_System::GetNumThreadedEffects(), 0u);
    // Clearing does not start the IDs again, so an old handle of 1 or 2 can never name this new
    // effect.
    EXPECT_EQ(Create()->GetEffectID(), 3u);
    // A queued add of a cleared effect went with the queues.
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(Kelto_PFX_System::GetNumThreadedEffects(), 1u);
}

TEST_F(PFXSystemTest, TheRegistryHoldsAtMost1024EffectsUntilADestroyedOneIsSwept)
{
    std::vector<CountingEffect*> apxEffects;
    for (u32 u = 0; u < KELTO_PFX_MAX_ACTIVE_EFFECTS; ++u)
        apxEffects.push_back(Create());
    // An assertion that ends the test, since element 10 is dereferenced below.
    ASSERT_NE(apxEffects.back(), nullptr);
    Kelto_PFX_System::UpdateDependencies();
    // Reaching the full number shows that the command queue took every add; a refused one would
    // have gone to the main thread and not been counted here.
    EXPECT_EQ(Kelto_PFX_System::GetNumThreadedEffects(), KELTO_PFX_MAX_ACTIVE_EFFECTS);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(Kelto_PFX_System::CanCreateEffect());
        EXPECT_EQ(Create(), nullptr);
        EXPECT_TRUE(xAsserts.Has("Too many PFX effects active"));
    }
    apxEffects[10]->Destroy();
    EXPECT_FALSE(Kelto_PFX_System::CanCreateEffect()) << "still registered until the sweep";
    const u32 uDestroyed = apxEffects[10]->GetEffectID();
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_FALSE(Kelto_PFX_System::DoesEffectExist(uDestroyed));
    EXPECT_EQ(Kelto_PFX_System::GetNumThreadedEffects(), KELTO_PFX_MAX_ACTIVE_EFFECTS - 1);
    EXPECT_TRUE(Kelto_PFX_System::CanCreateEffect());
    EXPECT_NE(Create(), nullptr);
}

TEST_F(PFXSystemTest, CreationIsRefusedWhileTheEffectsAreIterated)
{
    CountingEffect* pxEffect = Create();
    bool bAskedInSweep = false;
    // Starts as true, so that only an answer given during the sweep can make it false.
    bool bAnswer = true;
    // The sweep deletes the effect while it walks the registry.
    pxEffect->m_fnOnDelete = [&] {
        bAskedInSweep = true;
        bAnswer = Kelto_PFX_System::CanCreateEffect();
    };
    pxEffect->Destroy();
    // Must exist before the update, because the refusal is reported from inside the sweep.
    Kelto_TestAssertCapture xAsserts;
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_TRUE(bAskedInSweep);
    EXPECT_FALSE(bAnswer);
    EXPECT_TRUE(xAsserts.Has("Attempting to create a PFX effect while iterating over the effects"));
    // The ban ends with the walk: the same question is answered with yes right after it.
    EXPECT_TRUE(Kelto_PFX_System::CanCreateEffect());
}

TEST_F(PFXSystemTest, CommandsMovesAndLookupsOfLiveAndDeadEffects)
{
    CountingEffect* pxEffect = Create(Kelto_PFX_Effect::CREATE_RENDER_BOUNDS);
    u32 uID = pxEffect->GetEffectID();
    Kelto_PFX_System::UpdateDependencies();

    // Queued, not applied, until the next dependency update.
    EXPECT_TRUE(Kelto_PFX_System::SetEffectHidden(uID, true));
    EXPECT_TRUE(Kelto_PFX_System::MoveEffect(uID, Kelto_Vector_3(1.0f, 2.0f, 3.0f), nullptr, 0));
    EXPECT_FALSE(pxEffect->IsHidden());
    EXPECT_EQ(pxEffect->GetPosition().x, 0.0f);
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_TRUE(pxEffect->IsHidden());
    EXPECT_EQ(pxEffect->GetPosition().y, 2.0f);
    // The effect started at the origin, so moving it to z 3 with flag 0 leaves a displacement of
    // 3.
    EXPECT_EQ(pxEffect->GetDisplacement().z, 3.0f);
    EXPECT_NE(Kelto_PFX_System::GetEffectRenderBounds(uID), nullptr);

    EXPECT_TRUE(Kelto_PFX_System::StopEffect(uID, false));
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(Kelto_PFX_System::GetEffectState(uID), KELTO_PFX_EFFECT_STOPPING);
    pxEffect->SetNormalisedAge(0.5f);
    EXPECT_EQ(Kelto_PFX_System::GetEffectProgress(uID), 0.5f);

    // A release swept before a restart queued for it: the restart is dropped without a report.
    u32 uHandle = uID;
    EXPECT_EQ(Kelto_PFX_System::ReleaseEffect(uHandle), 0u);
    EXPECT_EQ(uHandle, 0u);
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(Kelto_PFX_System::GetEffectState(uID), KELTO_PFX_EFFECT_DESTROYED);
    Kelto_TestAssertCapture xAsserts;
    // The restart is still accepted, because the release has only marked the effect. The next
    // update sweeps before it reaches this command, which then finds no effect.
    EXPECT_TRUE(Kelto_PFX_System::RestartEffect(uID));
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(xAsserts.Count(), 0u);
    EXPECT_FALSE(Kelto_PFX_System::DoesEffectExist(uID));
    EXPECT_FALSE(Kelto_PFX_System::IsEffectValid(uID));
    // DESTROYED is also the answer for an ID that is no longer registered, so the state alone does
    // not tell whether the effect is still there. The other lookups answer 0 or null.
    EXPECT_EQ(Kelto_PFX_System::GetEffectState(uID), KELTO_PFX_EFFECT_DESTROYED);
    EXPECT_EQ(Kelto_PFX_System::GetEffectProgress(uID), 0.0f);
    EXPECT_EQ(Kelto_PFX_System::GetEffectRenderBounds(uID), nullptr);
    EXPECT_EQ(Kelto_PFX_System::GetEffectTemplate(uID), nullptr);

    // A dead handle is cleared by the moves.
    u32 uDead = uID;
    EXPECT_FALSE(Kelto_PFX_System::MoveEffect(uDead, Kelto_Vector_3(0.0f, 0.0f, 0.0f), nullptr, 0));
    EXPECT_EQ(uDead, 0u);
    uDead = uID;
    EXPECT_FALSE(Kelto_PFX_System::SetEffectPosition(uDead, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0));
    EXPECT_EQ(uDead, 0u);
    u32 uNone = 0;
    EXPECT_EQ(Kelto_PFX_System::ReleaseEffect(uNone), 0u);
    // Covers everything since the capture began: using a dead or zero handle is an ordinary case
    // and raises no report.
    EXPECT_EQ(xAsserts.Count(), 0u);
}

TEST_F(PFXSystemTest, MainThreadEffectsMoveAtOnceButTakeQueuedPositions)
{
    CountingEffect* pxEffect = Create(Kelto_PFX_Effect::CREATE_MAIN_THREAD);
    u32 uID = pxEffect->GetEffectID();
    // Found without an UpdateDependencies, unlike an effect whose add is queued.
    EXPECT_EQ(Kelto_PFX_System::GetMainThreadEffect(uID), pxEffect);
    Kelto_Matrix_3x3 xTurned;
    xTurned.SetIdentity();
    // One changed element is enough to recognise this matrix again after the later move.
    xTurned.e12 = 0.5f;
    EXPECT_TRUE(Kelto_PFX_System::MoveEffect(uID, Kelto_Vector_3(4.0f, 0.0f, 0.0f), &xTurned, 0));
    EXPECT_EQ(pxEffect->GetPosition().x, 4.0f);
    EXPECT_EQ(pxEffect->GetOrientation().e12, 0.5f);
    EXPECT_TRUE(Kelto_PFX_System::SetEffectPosition(uID, Kelto_Vector_3(5.0f, 0.0f, 0.0f), 1));
    EXPECT_EQ(pxEffect->GetPosition().x, 4.0f) << "a position goes through the move queue";
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(pxEffect->GetPosition().x, 5.0f);
    EXPECT_EQ(pxEffect->GetOrientation().e12, 0.5f) << "a position keeps the orientation";
    // The jump from 4 to 5 would give a displacement of 1 with flag 0; with flag 1 it is 0.
    EXPECT_EQ(pxEffect->GetDisplacement().x, 0.0f) << "the flag carries the particles along";
}

TEST_F(PFXSystemTest, AnEffectWhoseAddMetAFullQueueIsUpdatedOnlyBySkyboxPass)
{
    CountingEffect* pxHolder = Create();
    // Counts from 1 because the add of pxHolder already takes one entry. The restarts fill the
    // rest exactly, and the next command is the first to be refused.
    for (u32 u = 1; u < Kelto_PFX_System::COMMAND_QUEUE_CAPACITY; ++u)
        ASSERT_TRUE(Kelto_PFX_System::RestartEffect(pxHolder->GetEffectID()));
    EXPECT_FALSE(Kelto_PFX_System::RestartEffect(pxHolder->GetEffectID())) << "full: refused without a report";
    CountingEffect* pxEffect = nullptr;
    {
        Kelto_TestAssertCapture xAsserts;
        pxEffect = Create();
        EXPECT_TRUE(xAsserts.Has("Failed to add command to PFX effect queue. Falling back to main thread."));
    }
    EXPECT_EQ(Kelto_PFX_System::GetMainThreadEffect(pxEffect->GetEffectID()), pxEffect);
    // Applies the add of pxHolder and empties the queue. The second effect is not moved over to
    // the threaded update by this, as the frames below show.
    Kelto_PFX_System::UpdateDependencies();
    for (int iFrame = 0; iFrame < 3; ++iFrame)
    {
        Kelto_PFX_System::Update();
        Kelto_PFX_System::RenderEffects(KELTO_PFX_RENDER_TYPE_PRE_TONEMAP);
        Kelto_PFX_System::RenderEffects(KELTO_PFX_RENDER_TYPE_HUD);
        // Neither Update nor the first two passes touch the effect, so before the skybox pass it
        // still has the count of the frame before: 0, 1, then 2.
        EXPECT_EQ(pxEffect->Updates(), iFrame);
        Kelto_PFX_System::RenderEffects(KELTO_PFX_RENDER_TYPE_SKYBOX);
        EXPECT_EQ(pxEffect->Updates(), iFrame + 1);
        EXPECT_EQ(pxHolder->Updates(), iFrame + 1);
        Kelto_PFX_System::UpdateDependencies();
    }
}

TEST_F(PFXSystemTest, AReleaseTheFullQueueRefusedIsStillApplied)
{
    CountingEffect* pxLooping = Create();
    const u32 uID = pxLooping->GetEffectID();
    // Takes the add out of the queue first, so the loop below needs the full capacity, counted
    // from 0, to fill it.
    Kelto_PFX_System::UpdateDependencies();
    for (u32 u = 0; u < Kelto_PFX_System::COMMAND_QUEUE_CAPACITY; ++u)
        ASSERT_TRUE(Kelto_PFX_System::SetEffectHidden(uID, false));
    u32 uHandle = uID;
    // The caller loses its handle even though the queue is full and could not repeat the call, so
    // the system itself has to remember the release.
    Kelto_PFX_System::ReleaseEffect(uHandle);
    EXPECT_EQ(uHandle, 0u);
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(Kelto_PFX_System::GetEffectState(uID), KELTO_PFX_EFFECT_DESTROYED);
    // A release takes two updates: DESTROYED is expected after the first, and the effect is gone
    // after the second.
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_FALSE(Kelto_PFX_System::DoesEffectExist(uID));
}

TEST(PFXSystemWorkers, EveryEffectIsUpdatedOncePerUpdateWithAnyNumberOfWorkers)
{
    for (u32 uWorkers : {0u, 1u, 8u})
    {
        // One hardware thread more than the workers wanted: 9 gives 8 workers and 1 gives none. It
        // has to be set before the task system starts.
        Platform_SetNumHardwareThreadsForTest(uWorkers + 1);
        Kelto_Task_System::Initialise();
        ASSERT_EQ(Kelto_Task_System::GetNumWorkerThreads(), uWorkers);
        Kelto_PFX_System::Initialise();
        std::vector<CountingEffect*> apxEffects;
        for (int i = 0; i < 300; ++i)
            apxEffects.push_back(Create(i == 2 ? Kelto_PFX_Effect::CREATE_STANDBY_ON_KILL : 0));
        // Stopping effects are updated too; one in standby is not.
        apxEffects[1]->Stop(false);
        apxEffects[2]->Stop(true);
        Kelto_PFX_System::UpdateDependencies();
        const int iFrames = 4;
        const u64 uPiecesBefore = Kelto_Task_System::GetNumPiecesHandedOut();
        for (int iFrame = 0; iFrame < iFrames; ++iFrame)
        {
            Kelto_PFX_System::Update();
            Kelto_PFX_System::RenderEffects(KELTO_PFX_RENDER_TYPE_PRE_TONEMAP);
        }
        // 300 effects are worth every worker.
        EXPECT_EQ(Kelto_PFX_System::GetUpdateTaskItems(), uWorkers ? uWorkers : 1u) << uWorkers;
        // One item of each update is not handed out. With 8 workers that makes 7 pieces a frame,
        // 28 over the four frames; with 1 worker or none there is nothing to hand out.
        EXPECT_EQ(Kelto_Task_System::GetNumPiecesHandedOut() - uPiecesBefore,
                  static_cast<u64>(iFrames) * (uWorkers ? uWorkers - 1 : 0))
            << uWorkers;
        for (size_t u = 0; u < apxEffects.size(); ++u)
            EXPECT_EQ(apxEffects[u]->Updates(), u == 2 ? 0 : iFrames) << uWorkers << " workers, effect " << u;
        // An update still running when the effects are cleared is waited for.
        Kelto_PFX_System::Update();
        Kelto_PFX_System::ClearAll();
        Kelto_PFX_System::Shutdown();
        // Goes last, since the effect system runs its updates on these workers.
        Kelto_Task_System::Shutdown();
    }
    Platform_SetNumHardwareThreadsForTest(0);
}

TEST(PFXSystemWorkers, TheUpdateWakesWorkersOnlyForEffectsWorthSharing)
{
    // Eight workers, however few CPUs the run is given: the update once woke every one of
    // them every frame, with no effect to share.
    Platform_SetNumHardwareThreadsForTest(9);
    Kelto_Task_System::Initialise();
    // The number was read by Initialise, so setting it back at once leaves the eight workers in
    // place.
    Platform_SetNumHardwareThreadsForTest(0);
    ASSERT_EQ(Kelto_Task_System::GetNumWorkerThreads(), 8u);
    Kelto_PFX_System::Initialise();
    struct Case
    {
        // The cases must be in rising order, as effects are only added between them. The figures
        // fit one item for every eight effects begun, at least 1 and at most 8, with one item not
        // handed out: 9 effects make 2 items and 1 piece, 40 make 5 and 4, 300 reach the limit
        // with 8 and 7.
        u32 uEffects;
        u32 uPiecesPerUpdate;
    } axCases[] = {{0, 0}, {5, 0}, {8, 0}, {9, 1}, {40, 4}, {300, 7}};
    std::vector<CountingEffect*> apxEffects;
    // Effects stay from case to case, so each has its own expected total. The first one is there
    // for five cases and ends at 15 updates, the last one only for the final case and ends at 3.
    std::vector<int> aiUpdates;
    for (const Case& rxCase : axCases)
    {
        while (apxEffects.size() < rxCase.uEffects)
        {
            apxEffects.push_back(Create());
            aiUpdates.push_back(0);
        }
        Kelto_PFX_System::UpdateDependencies();
        ASSERT_EQ(Kelto_PFX_System::GetNumThreadedEffects(), rxCase.uEffects);
        const u64 uBefore = Kelto_Task_System::GetNumPiecesHandedOut();
        for (int iFrame = 0; iFrame < 3; ++iFrame)
        {
            Kelto_PFX_System::Update();
            Kelto_PFX_System::RenderEffects(KELTO_PFX_RENDER_TYPE_PRE_TONEMAP);
        }
        EXPECT_EQ(Kelto_Task_System::GetNumPiecesHandedOut() - uBefore, 3u * rxCase.uPiecesPerUpdate)
            << rxCase.uEffects;
        EXPECT_EQ(Kelto_PFX_System::GetUpdateTaskItems(), rxCase.uPiecesPerUpdate + 1) << rxCase.uEffects;
        // However the effects were shared, each was updated once a frame.
        for (size_t u = 0; u < apxEffects.size(); ++u)
        {
            aiUpdates[u] += 3;
            EXPECT_EQ(apxEffects[u]->Updates(), aiUpdates[u]) << rxCase.uEffects << " effects, effect " << u;
        }
    }
    Kelto_PFX_System::ClearAll();
    Kelto_PFX_System::Shutdown();
    Kelto_Task_System::Shutdown();
}

TEST_F(PFXSystemTest, OneQueueOverflowWritesBothStatisticsFilesOnce)
{
    CountingEffect* pxEffect = Create();
    Kelto_PFX_System::UpdateDependencies();
    QueuedSource xSource;
    Kelto_PFX_RenderQueue* pxQueue = Kelto_PFX_System::GetRenderQueue(KELTO_PFX_RENDER_TYPE_HUD);
    ASSERT_NE(pxQueue, nullptr);
    EXPECT_EQ(pxQueue->GetCapacity(), 128u);
    EXPECT_EQ(Kelto_PFX_System::GetRenderQueue(KELTO_PFX_RENDER_TYPE_PRE_TONEMAP)->GetCapacity(), 2048u);
    // The same source may be queued repeatedly. Exactly 128 entries fill the queue without one
    // being refused, and a full queue already counts as an overflow.
    for (u32 u = 0; u < 128; ++u)
        Kelto_PFX_System::AddToRenderQueue(KELTO_PFX_RENDER_TYPE_HUD, &xSource, 0);
    // Removes an older file, so that the text read below must come from this test.
    std::remove((std::string(Kelto_LogFile_GetDirectory()) + "/pfx_effect_stats.txt").c_str());
    Kelto_PFX_System::RenderEffects(KELTO_PFX_RENDER_TYPE_HUD);
    EXPECT_EQ(pxQueue->GetCount(), 0u) << "the pass empties its queue";
    // The pass only sets the switch; the files are written by the next UpdateDependencies, which
    // turns it off again.
    EXPECT_TRUE(*Kelto_PFX_System::GetDumpStatsVariable());
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_FALSE(*Kelto_PFX_System::GetDumpStatsVariable());
    const std::string sHeader = "ID\tGUID\tTemplate Name\tParticles\tMax particles\tState\tVisible\tUpdating\r\n";
    const std::string sEffectLine = std::to_string(pxEffect->GetEffectID()) + "\t11300\tNo Template\t0\t0\trunning\tVisible\r\n";
    EXPECT_EQ(LogText("pfx_effect_stats.txt"), sHeader + sEffectLine + "\r\ntotals: 0\t0\t0.0\r\n");
    // Only the header, as the effect has no sources and xSource was queued without belonging to an
    // effect.
    EXPECT_EQ(LogText("pfx_source_stats.txt"), sHeader);

    // A second overflow leaves the switch alone.
    for (u32 u = 0; u < 128; ++u)
        Kelto_PFX_System::AddToRenderQueue(KELTO_PFX_RENDER_TYPE_HUD, &xSource, 0);
    Kelto_PFX_System::RenderEffects(KELTO_PFX_RENDER_TYPE_HUD);
    EXPECT_FALSE(*Kelto_PFX_System::GetDumpStatsVariable());

    Kelto_TestAssertCapture xAsserts;
    // The number of render types is the first value past the valid ones, and the report prints it
    // as 5.
    Kelto_PFX_System::AddToRenderQueue(NUM_KELTO_PFX_RENDER_TYPES, &xSource, 0);
    EXPECT_TRUE(xAsserts.Has("Invalid PFX render type 5"));
}

TEST_F(PFXSystemTest, ResetKeepsTheTemplatesOnlyWhenAskedAndEntitiesFindThemThroughTheSystem)
{
    const u32 uLooping = 0x51A7B068u;
    const u32 uOnce = 0x51A7B069u;
    Kelto_PFX_Effect_Template* pxLooping = new Kelto_PFX_Effect_Template;
    // Bit 0x2 is what FindEffectTemplate reports as looping; the second template keeps its default
    // flags and is reported as not looping.
    pxLooping->m_uFlags = 0x2u;
    Kelto_PFX_EffectTemplateStorage::Get().Add(uLooping, pxLooping, "Loop");
    Kelto_PFX_EffectTemplateStorage::Get().Add(uOnce, new Kelto_PFX_Effect_Template, "Once");

    Kelto_PFX_SystemEntityEffects xEffects;
    bool bLooping = false;
    EXPECT_TRUE(xEffects.FindEffectTemplate(uLooping, bLooping));
    EXPECT_TRUE(bLooping);
    // bLooping is still true from the lookup before, so the false below shows that a successful
    // lookup writes it each time.
    EXPECT_TRUE(xEffects.FindEffectTemplate(uOnce, bLooping));
    EXPECT_FALSE(bLooping);
    EXPECT_FALSE(xEffects.FindEffectTemplate(0x51A7B06Au, bLooping));
    EXPECT_EQ(Kelto_PFX_System::FindEffectTemplate(uOnce), Kelto_PFX_EffectTemplateStorage::Get().Find(uOnce, false));

    CountingEffect* pxEffect = Create();
    const u32 uID = pxEffect->GetEffectID();
    Kelto_PFX_System::UpdateDependencies();
    // The life fraction and the render type can be read back at once, while the stop below is a
    // queued command and needs an update first.
    xEffects.SetLifeFraction(uID, 0.25f);
    EXPECT_EQ(xEffects.GetLifeFraction(uID), 0.25f);
    xEffects.SetRenderType(uID, 2);
    EXPECT_EQ(pxEffect->GetRenderType(), 2u);
    xEffects.StopEffect(uID, false);
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(pxEffect->GetState(), KELTO_PFX_EFFECT_STOPPING);
    // A stopping effect is still valid; it stays registered until it is destroyed and swept.
    EXPECT_TRUE(xEffects.IsEffectValid(uID));

    Kelto_PFX_System::SetUnloadTemplatesOnReset(false);
    Kelto_PFX_System::Reset();
    // Reset deletes the effects whatever the template switch says, so pxEffect must not be used
    // from here on.
    EXPECT_FALSE(Kelto_PFX_System::DoesEffectExist(uID));
    EXPECT_NE(Kelto_PFX_System::FindEffectTemplate(uLooping), nullptr) << "kept for the game's banks";
    Kelto_PFX_System::SetUnloadTemplatesOnReset(true);
    // This also takes the two templates out of the shared storage, so later tests do not find them
    // there.
    Kelto_PFX_System::Reset();
    EXPECT_EQ(Kelto_PFX_System::FindEffectTemplate(uLooping), nullptr);
}
