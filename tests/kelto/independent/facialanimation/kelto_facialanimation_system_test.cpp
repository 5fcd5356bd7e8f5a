/*
 * Checks the static registry of animation handlers and the way faces and face animations live and
 * go with resource banks. The handler tests put Kelto_FacialTestHandler objects into the registry
 * under chosen GUIDs, drive it through Update and read back the steps and the order that the
 * handlers noted. The face test creates its banks first, writes a face record to memory, reads it
 * back twice, and then destroys one bank after the other to see which entries go. The registry is
 * shared between tests, so the fixture empties it after each one.
 */
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"

#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_faceanimation.h"
#include "tests/kelto/independent/facialanimation/kelto_facialanimation_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
class FacialAnimationSystemTest : public ::testing::Test
{
protected:
    // The registry outlives a single test, so a GUID left in it would make the next test's
    // AddAnimationHandler for that GUID return false.
    void TearDown() override { Kelto_FacialAnimation_System::ResetForLevel(); }
    Kelto_TestClock m_xClock;
};
} // namespace

TEST_F(FacialAnimationSystemTest, RegistryHoldsOneHandlerPerGuid)
{
    Kelto_FacialTestHandler xFirst(0x51A79EA0u, nullptr);
    Kelto_FacialTestHandler xSecond(0x51A79EA0u, nullptr);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(Kelto_FacialAnimation_System::AddAnimationHandler(9940, &xFirst));
    EXPECT_FALSE(Kelto_FacialAnimation_System::AddAnimationHandler(9940, &xSecond));
    EXPECT_TRUE(xAsserts.Has("Already have a facial-animation animation-handler for GUID 9940."));
    EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::FindByGUID(9940), &xFirst);
    EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::FindByGUID(9941), nullptr);

    EXPECT_TRUE(Kelto_FacialAnimation_System::RemoveAnimationHandler(9940));
    EXPECT_FALSE(Kelto_FacialAnimation_System::RemoveAnimationHandler(9940));
    EXPECT_TRUE(xAsserts.Has("Cannot find the facial-animation animation-handler for GUID 9940."));

    // One handler may stand under several GUIDs: uniqueness is kept per GUID, not per pointer.
    // Here xFirst fills 9940 to 9944, and the reset must drop all five.
    for (u32 uGuid = 9940; uGuid < 9945; ++uGuid)
        EXPECT_TRUE(Kelto_FacialAnimation_System::AddAnimationHandler(uGuid, &xFirst));
    Kelto_FacialAnimation_System::ResetForLevel();
    for (u32 uGuid = 9940; uGuid < 9945; ++uGuid)
        EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::FindByGUID(uGuid), nullptr);
    EXPECT_EQ(Kelto_FacialAnimation_System::GetNumAnimationHandlers(), 0u);
    // Shutting down drops the registrations the same way.
    EXPECT_TRUE(Kelto_FacialAnimation_System::AddAnimationHandler(9940, &xFirst));
    Kelto_FacialAnimation_System::Shutdown();
    EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::FindByGUID(9940), nullptr);
}

TEST_F(FacialAnimationSystemTest, UpdateRunsInGuidOrderWithTheGameStepAndDefersChanges)
{
    Kelto_FacialTestHandler xLow(0x51A79EA0u, nullptr);
    Kelto_FacialTestHandler xHigh(0x51A79EA0u, nullptr);
    Kelto_FacialTestHandler xLate(0x51A79EA0u, nullptr);
    std::vector<const Kelto_FacialTestHandler*> apOrder;
    xLow.m_pxOrder = &apOrder;
    xHigh.m_pxOrder = &apOrder;
    // Registered high GUID first, so that the expected order of 9941 before 9943 can only come
    // from the GUIDs and not from the order of insertion.
    ASSERT_TRUE(Kelto_FacialAnimation_System::AddAnimationHandler(9943, &xHigh));
    ASSERT_TRUE(Kelto_FacialAnimation_System::AddAnimationHandler(9941, &xLow));

    m_xClock.StepFrames(1, 0.125f);
    Kelto_FacialAnimation_System::Update();
    ASSERT_EQ(apOrder.size(), 2u);
    EXPECT_EQ(apOrder[0], &xLow);
    EXPECT_EQ(apOrder[1], &xHigh);
    ASSERT_EQ(xLow.m_afSteps.size(), 1u);
    EXPECT_NEAR(xLow.m_afSteps[0], 0.125f, 1e-5f);

    // Paused: handlers still run, with a step of 0.
    Kelto_Timers::SetGameTimeScale(0.0f);
    m_xClock.StepFrames(1, 0.125f);
    Kelto_FacialAnimation_System::Update();
    // The time scale is global state, so it goes back to 1 before the checks; an ASSERT that left
    // the test early would otherwise keep time stopped for later tests.
    Kelto_Timers::SetGameTimeScale(1.0f);
    ASSERT_EQ(xHigh.m_afSteps.size(), 2u);
    EXPECT_EQ(xHigh.m_afSteps[1], 0.0f);

    // The first handler removes the second and adds another while the registry is walked: the
    // removal waits for the end of the walk, the insertion is refused.
    bool bAdded = true;
    xLow.m_fnDuring = [&] {
        EXPECT_TRUE(Kelto_FacialAnimation_System::RemoveAnimationHandler(9943));
        bAdded = Kelto_FacialAnimation_System::AddAnimationHandler(9942, &xLate);
    };
    Kelto_TestAssertCapture xAsserts;
    Kelto_FacialAnimation_System::Update();
    EXPECT_FALSE(bAdded);
    EXPECT_TRUE(xAsserts.Has("Cannot add a binary-tree node during iteration."));
    // The count of 3 shows that xHigh was still updated in the walk that removed it: 0.125, 0 and
    // this one. Only after the walk does the lookup of 9943 come back null, leaving xLow alone in
    // the registry.
    EXPECT_EQ(xHigh.m_afSteps.size(), 3u);
    EXPECT_TRUE(xLate.m_afSteps.empty());
    EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::FindByGUID(9943), nullptr);
    EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::FindByGUID(9942), nullptr);
    EXPECT_EQ(Kelto_FacialAnimation_System::GetNumAnimationHandlers(), 1u);
}

TEST_F(FacialAnimationSystemTest, FacesFollowTheirResourceBanksAndAreReadAgainInPlace)
{
    const u32 uBankA = 0x51A79EA8u, uBankB = 0x51A79EA9u;
    const u32 uFaceA = 0x51A79EA1u, uFaceB = 0x51A79EA2u, uAnimA = 0x51A79EA3u;
    // A new bank becomes the current one, and entries created next belong to it: face A and
    // animation A go to bank A, face B to bank B.
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBankA, "TestLevel37 a", 3));
    Kelto_FacialAnimation_Face* pxFaceA = Kelto_FacialAnimation_System::FindOrCreateFace(uFaceA);
    ASSERT_NE(pxFaceA, nullptr);
    EXPECT_EQ(pxFaceA->GetNumMuscleGroups(), 0u);
    EXPECT_EQ(pxFaceA->GetNumEyeBones(), 0u);
    EXPECT_NE(Kelto_FacialAnimation_System::FindOrCreateFaceAnimation(uAnimA), nullptr);
    EXPECT_EQ(Kelto_FacialAnimation_System::FindOrCreateFaceAnimation(uAnimA)->GetDuration(), 0.0f);
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBankB, "TestLevel37 b", 3));
    // Found again in another bank, the face is neither re-tagged nor emptied.
    EXPECT_EQ(Kelto_FacialAnimation_System::FindOrCreateFace(uFaceA), pxFaceA);
    ASSERT_NE(Kelto_FacialAnimation_System::FindOrCreateFace(uFaceB), nullptr);

    // A record is read into the face of its hash: the same hash again is read into the same
    // face, without a report.
    Kelto_FacialAnimation_Face xSource;
    xSource.SetNumMuscleGroups(2);
    Kelto_Chunk_Memory_Stream xOut(64, true);
    Kelto_FacialAnimation_System::WriteFaceChunk(uFaceA, xSource, xOut);
    for (int i = 0; i < 2; ++i)
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        u32 auHeader[4] = {0, 0, 0, 0};
        // The four header words and the hash are taken off the stream first, because ReadFace is
        // given the hash and expects the stream to stand at what follows it.
        for (u32& u : auHeader)
            xIn >> u;
        EXPECT_EQ(auHeader[0], KELTO_CHUNK_ID('F', 'A', 'C', 'E'));
        EXPECT_EQ(auHeader[2], 1u);
        u32 uHash = 0;
        xIn >> uHash;
        EXPECT_EQ(Kelto_FacialAnimation_System::ReadFace(uHash, xIn), pxFaceA);
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        // Two groups after the second read as well, not four: reading replaces the contents of the
        // face.
        EXPECT_EQ(pxFaceA->GetNumMuscleGroups(), 2u);
        EXPECT_EQ(xIn.GetBytesLeft(), 0u);
    }

    // Bank A goes: only what no other bank holds goes with it.
    EXPECT_TRUE(Kelto_Resource_System::DestroyResourceBank(uBankA));
    // Face A was looked up again while bank B was current, yet it goes with bank A: finding an
    // entry does not move it to another bank.
    EXPECT_EQ(Kelto_FacialAnimation_System::FindFace(uFaceA), nullptr);
    EXPECT_EQ(Kelto_FacialAnimation_System::FindFaceAnimation(uAnimA), nullptr);
    EXPECT_NE(Kelto_FacialAnimation_System::FindFace(uFaceB), nullptr);
    EXPECT_TRUE(Kelto_Resource_System::DestroyResourceBank(uBankB));
    EXPECT_EQ(Kelto_FacialAnimation_System::FindFace(uFaceB), nullptr);
}
