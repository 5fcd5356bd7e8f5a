#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"
#include "kelto/independent/specialfx/kelto_dynamicbvh_pooltree.h"
#include "tests/kelto/independent/specialfx/kelto_specialfx_test_hooks.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
typedef Kelto_Corona_System Coronas;

struct CoronaSightings : public Kelto_Corona_Observer
{
    void OnCoronaVisible(Kelto_Corona& rxCorona) override { m_apxSeen.push_back(&rxCorona); }
    std::vector<const Kelto_Corona*> m_apxSeen;
};

class CoronaSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_CommandConsole::Initialise();
        Kelto_CPUProfile::Initialise();
        m_pxClock.reset(new Kelto_TestClock);
        m_xHooks.SetCubeView(1000.0f);
        Coronas::Initialise();
        m_xHooks.Take();
    }
    void TearDown() override
    {
        Coronas::Shutdown();
        m_pxClock.reset();
        Kelto_CPUProfile::Shutdown();
        Kelto_CommandConsole::Shutdown();
    }
    void NextFrame()
    {
        m_pxClock->StepFrames(1);
        Coronas::Render();
    }

    // Made once the console is there: the timers register their variables.
    std::unique_ptr<Kelto_TestClock> m_pxClock;
    SpecialFXRecordingHooks m_xHooks;
};
} // namespace

TEST_F(CoronaSystemTest, CreateCloneAndDestroyKeepTheChangedFlagAndTheLook)
{
    s32 iCorona = Coronas::CreateCorona();
    ASSERT_EQ(iCorona, 0);
    EXPECT_TRUE(Coronas::HasChanged());
    const Kelto_Corona* pxCorona = Coronas::GetCoronaPointer(iCorona);
    ASSERT_NE(pxCorona, nullptr);
    EXPECT_EQ(pxCorona->m_xPosition, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pxCorona->m_uFlags, 0u);
    EXPECT_EQ(pxCorona->m_iTexture, 0);
    EXPECT_EQ(pxCorona->m_pxObserver, nullptr);

    CoronaSightings xObserver;
    Coronas::SetPosition(iCorona, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    Coronas::SetDirection(iCorona, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Coronas::SetRadius(iCorona, 4.0f);
    Coronas::SetTexture(iCorona, 12);
    Coronas::SetColour(iCorona, 0.25f, 0.5f, 0.75f);
    Coronas::SetParameter(iCorona, 6.5f);
    Coronas::SetOption(iCorona, Kelto_Corona::OPTION_RENDER_B, true);
    Coronas::GetCoronaPointer(iCorona)->m_pxObserver = &xObserver;

    // A clone has the look but not the observer.
    s32 iClone = Coronas::CloneCorona(iCorona);
    ASSERT_EQ(iClone, 1);
    const Kelto_Corona* pxClone = Coronas::GetCoronaPointer(iClone);
    EXPECT_EQ(pxClone->m_xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(pxClone->m_xDirection, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(pxClone->m_fRadius, 4.0f);
    EXPECT_EQ(pxClone->m_iTexture, 12);
    EXPECT_EQ(pxClone->m_afColour[2], 0.75f);
    EXPECT_EQ(pxClone->m_fParameter, 6.5f);
    EXPECT_EQ(pxClone->m_uFlags, 1u << Kelto_Corona::OPTION_RENDER_B);
    EXPECT_EQ(pxClone->m_pxObserver, nullptr);

    // The render step takes the change; destroying -1 then changes nothing.
    NextFrame();
    EXPECT_FALSE(Coronas::HasChanged());
    s32 iNone = KELTO_INVALID_HANDLE;
    Coronas::DestroyCorona(iNone);
    EXPECT_EQ(iNone, KELTO_INVALID_HANDLE);
    EXPECT_FALSE(Coronas::HasChanged());

    Coronas::DestroyCorona(iClone);
    EXPECT_EQ(iClone, KELTO_INVALID_HANDLE);
    EXPECT_TRUE(Coronas::HasChanged());
    EXPECT_EQ(Coronas::GetCoronaPointer(1), nullptr);
    // Setters on a freed handle do nothing; the handle is handed out again.
    Coronas::SetRadius(1, 9.0f);
    EXPECT_EQ(Coronas::CreateCorona(), 1);
    EXPECT_EQ(Coronas::GetCoronaPointer(1)->m_fRadius, 0.0f);

    // The animation attachments reach coronas through the service the system installs.
    Kelto_Animation_CoronaService* pxService = Kelto_Animation_Services::GetCorona();
    ASSERT_NE(pxService, nullptr);
    EXPECT_TRUE(pxService->HasCorona(iCorona));
    pxService->SetCoronaPosition(iCorona, Kelto_Vector_3(7.0f, 0.0f, 0.0f));
    pxService->SetCoronaDirection(iCorona, Kelto_Vector_3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(Coronas::GetCoronaPointer(iCorona)->m_xPosition, Kelto_Vector_3(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(Coronas::GetCoronaPointer(iCorona)->m_xDirection, Kelto_Vector_3(0.0f, 0.0f, -1.0f));
    s32 iAttached = pxService->CloneCorona(iCorona);
    EXPECT_EQ(Coronas::GetCoronaPointer(iAttached)->m_fRadius, 4.0f);
    pxService->DestroyCorona(iAttached);
    EXPECT_EQ(iAttached, KELTO_INVALID_HANDLE);
}

TEST_F(CoronaSystemTest, HiddenCoronasAreCulledButNeitherReportedNorSubmitted)
{
    CoronaSightings xObserver;
    const s32 iShown = Coronas::CreateCorona();
    const s32 iHidden = Coronas::CreateCorona();
    for (s32 iCorona : {iShown, iHidden})
    {
        Coronas::SetPosition(iCorona, Kelto_Vector_3(10.0f * (f32)iCorona, 0.0f, 0.0f));
        Coronas::SetRadius(iCorona, 1.0f);
        Coronas::GetCoronaPointer(iCorona)->m_pxObserver = &xObserver;
    }
    Coronas::SetOption(iHidden, Kelto_Corona::OPTION_HIDDEN, true);
    // The submission names the cameras of the current one's bit.
    m_xHooks.SetCubeView(1000.0f, 2);
    NextFrame();
    EXPECT_EQ(m_xHooks.Take(), (std::vector<std::string>{"coronas begin", "corona at 0 0 0 mask 4", "coronas end"}));
    EXPECT_EQ(xObserver.m_apxSeen, std::vector<const Kelto_Corona*>{Coronas::GetCoronaPointer(iShown)});
    // The hidden one is still a leaf that passed the occlusion test.
    EXPECT_EQ(Coronas::GetTree().GetNumLeaves(), 2u);
    EXPECT_EQ(m_xHooks.m_uVisibilityAsks, 3u);

    // Shown again it is submitted; with render-feature flag 14 off nothing runs.
    Coronas::SetOption(iHidden, Kelto_Corona::OPTION_HIDDEN, false);
    NextFrame();
    EXPECT_EQ(m_xHooks.CountPrefix("corona at"), 2u);
    m_xHooks.Take();
    m_xHooks.m_uStaticFlags &= ~(1u << 14);
    NextFrame();
    EXPECT_TRUE(m_xHooks.Take().empty());
}

TEST_F(CoronaSystemTest, AFullPoolGivesNoHandleAndChangesNothing)
{
    // The first block's sixteen coronas, then no memory for a second block.
    for (s32 i = 0; i < Coronas::CORONAS_PER_BLOCK; ++i)
        ASSERT_EQ(Coronas::CreateCorona(), i);
    NextFrame();
    ASSERT_FALSE(Coronas::HasChanged());
    Kelto_TestAssertCapture xAsserts;
    // No room for a block of sixteen coronas. The report's own text takes memory from the
    // throwing forms of new, whose handler lifts the limit.
    std::set_new_handler([] { Kelto_MemoryManagement_SetMaxMemToAllocate(0); });
    Kelto_MemoryManagement_SetMaxMemToAllocate(Kelto_MemoryManagement_GetCurrentBytes() + 16);
    const s32 iCreated = Coronas::CreateCorona();
    Kelto_MemoryManagement_SetMaxMemToAllocate(Kelto_MemoryManagement_GetCurrentBytes() + 16);
    const s32 iCloned = Coronas::CloneCorona(3);
    Kelto_MemoryManagement_SetMaxMemToAllocate(0);
    std::set_new_handler(nullptr);
    EXPECT_EQ(iCreated, KELTO_INVALID_HANDLE);
    EXPECT_EQ(iCloned, KELTO_INVALID_HANDLE);
    EXPECT_TRUE(xAsserts.Has("Out of memory!")) << xAsserts.Text();
    EXPECT_FALSE(Coronas::HasChanged());
    // With memory again the pool grows.
    EXPECT_EQ(Coronas::CreateCorona(), Coronas::CORONAS_PER_BLOCK);

    // A reset frees every corona and handle; the tree is emptied.
    NextFrame();
    EXPECT_FALSE(Coronas::GetTree().IsEmpty());
    Coronas::Reset();
    EXPECT_TRUE(Coronas::GetTree().IsEmpty());
    EXPECT_EQ(Coronas::CreateCorona(), 0);
}
