/*
 * Checks how a container's particle effect part creates, moves, hides and stops its effect, by
 * installing a recorder in place of the particle system and comparing the text of the calls it
 * receives. A typical test defines the part, places and initialises it, runs the clock so that its
 * timer fires, and reads the calls with Take, which also empties the record. Definitions, timers
 * and the static phase flags are global, so a test that runs several cases has to clean up between
 * them. The last two tests use no recorder and apply the creation callback directly to effects of
 * the real particle system.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_pfx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/particlegenerator/kelto_entity_pfx_effect_data.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_part_test_support.h"

namespace pfx_part_test
{
using namespace container_part_test;
using PFX = Kelto_ClientContainerInstance_PFX;
const u32 EFFECT_PART = 0x51A7B197u;
const u32 TEMPLATE = 0x51A7B19Cu;

// The particle system's side: effects by handle from 40, each call written down with the time.
class RecordingEffects : public Kelto_ContainerPFXCalls
{
public:
    u32 Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3&, u32 uTemplateHash, const void* pVolume, u32 uCreationFlags,
               u32 uCreatorGuid, Kelto_PFX_EffectInitialiser* pxCallback) override
    {
        // A refusal uses up no handle and logs nothing, so a test of it has to look at the reports
        // instead of the calls.
        if (m_bRefuse)
            return 0;
        const u32 uHandle = m_uNext++;
        m_xValid[uHandle] = true;
        m_afCreated.push_back(Kelto_Timers::GetGameTime());
        Log("create %u of %08X at %.0f volume %d flags %u by %u callback %d", uHandle, uTemplateHash, xPosition.x,
            (int)(pVolume != nullptr), uCreationFlags, uCreatorGuid, (int)(pxCallback != nullptr));
        return uHandle;
    }
    // Looking up a handle that was never created yields false, so 0 and unknown handles count as
    // dead. The query is not logged, which keeps polling by the part out of the expected strings.
    bool IsEffectValid(u32 uEffect) override { return m_xValid[uEffect]; }
    bool SetEffectHidden(u32 uEffect, bool bHidden) override
    {
        Log("hide %u %d", uEffect, (int)bHidden);
        return true;
    }
    bool MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3*, u8 ucFlag) override
    {
        Log("move %u to %.0f flag %d", ruEffect, xPosition.x, (int)ucFlag);
        // The handle comes in by reference, and zeroing it is how the part learns that its effect
        // is gone. The call is logged first, so a move of dead effect 40 still shows up as "move
        // 40".
        if (!m_xValid[ruEffect])
            ruEffect = 0;
        return true;
    }
    bool StopEffect(u32 uEffect, bool bNow) override
    {
        Log("stop %u now %d", uEffect, (int)bNow);
        // Without bNow the handle stays valid, as an effect whose last particles are still playing
        // would.
        if (bNow)
            m_xValid[uEffect] = false;
        return true;
    }
    template <class... T>
    void Log(const char* szFormat, T... a)
    {
        char ac[160];
        std::snprintf(ac, sizeof(ac), szFormat, a...);
        m_asCalls.push_back(ac);
    }
    // Joins the calls with "; " in the order they came and forgets them, so an expectation covers
    // just what happened since the previous Take. The creation times in m_afCreated are kept,
    // since the repeat test counts them after the calls were taken.
    std::string Take()
    {
        std::string s;
        for (const std::string& sCall : m_asCalls)
            s += (s.empty() ? "" : "; ") + sCall;
        m_asCalls.clear();
        return s;
    }
    bool m_bRefuse = false;
    u32 m_uNext = 40;
    std::map<u32, bool> m_xValid;
    std::vector<f32> m_afCreated;
    std::vector<std::string> m_asCalls;
};

// The identity rotation. With it in all transforms, the x coordinate alone tells one placement
// from another in the log.
const Kelto_Matrix_3x3 I(1, 0, 0, 0, 1, 0, 0, 0, 1);

class PFXPartTest : public PartFixture
{
protected:
    void SetUp() override
    {
        PartFixture::SetUp();
        Kelto_ContainerPFXCalls::Set(&m_xEffects);
    }
    // The parts go while the recorder is still installed, because destroying a part that has an
    // effect calls StopEffect. Emptying the list leaves no pointers to destroyed parts for the
    // base TearDown.
    void TearDown() override
    {
        for (Kelto_ClientContainerInstance* px : m_apxParts)
            Kelto_Container_System::DestroyClientInstance(px);
        m_apxParts.clear();
        Kelto_ContainerPFXCalls::Set(nullptr);
        PartFixture::TearDown();
    }
    // Registers the definition that Make later looks up by EFFECT_PART, so it has to run before
    // Placed. With the default repeat range of 0 to 0 the part creates a single effect. A template
    // of 0 stands for a part without an effect.
    Kelto_Container_PFX& DefineEffect(u32 uFlags, f32 fDelay, f32 fRepeatMin = 0.0f, f32 fRepeatMax = 0.0f, u32 uTemplate = TEMPLATE)
    {
        Kelto_Container_PFX& x = Define<Kelto_Container_PFX>(KeltoContainerClass_PFX, EFFECT_PART);
        x.m_uValue = uFlags;
        x.m_fValue = fDelay;
        x.m_xEffectData.m_uEffectTemplateHash = uTemplate;
        x.m_xEffectData.m_fRetriggerDelayMin = fRepeatMin;
        x.m_xEffectData.m_fRetriggerDelayMax = fRepeatMax;
        return x;
    }
    // The transform is set before Initialise, which is why the creations are logged "at 3". No
    // effect exists on return: the first one needs a timer update, so callers follow up with
    // Run(1).
    PFX* Placed()
    {
        PFX* px = Make<PFX>(EFFECT_PART);
        px->UpdateTransform(Kelto_Vector_3(3.0f, 0.0f, 0.0f), I);
        Initialise(*px);
        return px;
    }
    // Brings the fixture back to its starting state between cases. The parts are destroyed before
    // the definitions they were made from, and the recorder is replaced last so that the stop
    // calls from the destruction are dropped with it. Assigning in place keeps the installed
    // pointer valid, restarts the handles at 40 and clears m_bRefuse.
    void Reset()
    {
        for (Kelto_ClientContainerInstance* px : m_apxParts)
            Kelto_Container_System::DestroyClientInstance(px);
        m_apxParts.clear();
        Kelto_Container_System::Reset();
        Kelto_Container_System::GetSet().Clear();
        m_xEffects = RecordingEffects();
    }
    RecordingEffects m_xEffects;
};

TEST_F(PFXPartTest, TheFirstEffectWaitsForATimerUpdateAndRepeatsFollowTheirRange)
{
    // The counts belong to the 200 steps of 0.1 s below, 20 s in all. A fixed repeat of 3 s fits
    // six times after the first effect, which makes 7. With gaps of at most 5 s, three repeats fit
    // even if each comes a step late (3 * 5.1 = 15.3 s), so there are at least 4.
    const struct
    {
        f32 fMin;
        f32 fMax;
        u32 uMinEffects;
        u32 uMaxEffects;
    } axCases[] = {{0.0f, 0.0f, 1, 1}, {2.0f, 5.0f, 4, 10}, {3.0f, 3.0f, 7, 7}};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.fMin << ".." << c.fMax);
        DefineEffect(0, 0.0f, c.fMin, c.fMax);
        Placed();
        EXPECT_EQ(m_xEffects.Take(), "") << "not inside Initialise";
        Run(1);
        EXPECT_EQ(m_xEffects.Take(), "create 40 of 51A7B19C at 3 volume 0 flags 15 by 12300 callback 1");
        Run(200, 0.1f);
        const u32 uCount = (u32)m_xEffects.m_afCreated.size();
        EXPECT_GE(uCount, c.uMinEffects);
        EXPECT_LE(uCount, c.uMaxEffects);
        for (u32 u = 1; u < uCount; ++u)
        {
            const f32 fGap = m_xEffects.m_afCreated[u] - m_xEffects.m_afCreated[u - 1];
            // Timers fire during an update, so a repeat can come up to one 0.1 s step late; the
            // remaining 0.01 absorbs float rounding. For 2..5 a gap may lie between 1.99 and 5.11.
            EXPECT_GE(fGap, c.fMin - 0.01f) << u;
            EXPECT_LE(fGap, c.fMax + 0.11f) << u;
        }
        // With the range 0..0 there is no second effect, and so no stop to look for.
        if (uCount > 1)
        {
            const std::string sCalls = m_xEffects.Take();
            EXPECT_EQ(sCalls.find("stop 40 now 1; create 41"), 0u) << "each one stops the one before at once: " << sCalls;
        }
        Reset();
    }
}

TEST_F(PFXPartTest, ASwitchedOffPartStopsItsEffectAtTheTimerAndMakesNoneButKeepsTheTimer)
{
    // Equal limits make the repeat exactly 1 s, so the runs of 11 steps of 0.1 s below pass one
    // expiry and not a second.
    DefineEffect(0, 0.0f, 1.0f, 1.0f);
    PFX* px = Placed();
    Run(1);
    m_xEffects.Take();
    px->SwitchOff();
    EXPECT_EQ(m_xEffects.Take(), "") << "switching only sets the flag";
    Run(11, 0.1f);
    EXPECT_EQ(m_xEffects.Take(), "stop 40 now 1");
    EXPECT_EQ(px->GetEffectHandle(), 0u);
    EXPECT_EQ(Kelto_Container_System::GetNumTimers(), 1u) << "re-armed";
    px->SwitchOn();
    Run(11, 0.1f);
    // There is no stop before this creation, because the handle was already given up when the
    // timer fired with the part off.
    EXPECT_EQ(m_xEffects.Take(), "create 41 of 51A7B19C at 3 volume 0 flags 15 by 12300 callback 1");
}

TEST_F(PFXPartTest, TheEnabledBitHidesAndShowsAndAnEffectMadeDisabledIsHiddenAtOnce)
{
    const struct
    {
        u32 uFlags;
        const char* szDisabled;
        const char* szEnabled;
        // Expected calls when the part was disabled before its first effect existed.
        const char* szMadeDisabled;
    } axCases[] = {
        {PFX::FLAG_FOLLOWS_ENABLED, "hide 40 1", "hide 40 0", "create 40 of 51A7B19C at 3 volume 0 flags 15 by 12300 callback 1; hide 40 1"},
        {0, "", "", "create 40 of 51A7B19C at 3 volume 0 flags 15 by 12300 callback 1"},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.uFlags);
        DefineEffect(c.uFlags, 0.0f);
        PFX* px = Placed();
        Run(1);
        m_xEffects.Take();
        px->SetEnabled(false);
        // The instance flag changes with or without FLAG_FOLLOWS_ENABLED; the definition's bit
        // decides only whether the effect is hidden along with it.
        EXPECT_FALSE(px->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED));
        EXPECT_EQ(m_xEffects.Take(), c.szDisabled);
        px->SetEnabled(true);
        EXPECT_EQ(m_xEffects.Take(), c.szEnabled);
        Reset();

        DefineEffect(c.uFlags, 0.0f);
        PFX* pxLate = Placed();
        // No effect exists yet, so there is nothing to hide at this point. The state has to be
        // applied when the timer creates the effect, hence "create 40" followed by "hide 40 1" in
        // one update.
        pxLate->SetEnabled(false);
        Run(1);
        EXPECT_EQ(m_xEffects.Take(), c.szMadeDisabled);
        Reset();
    }
}

TEST_F(PFXPartTest, TransformsMoveTheEffectOnlyUnderExternalControlAndOnlyWhenSomethingChanged)
{
    DefineEffect(0, 0.0f);
    PFX* px = Placed();
    Run(1);
    m_xEffects.Take();
    // The placement left a move pending: the first SetTransform stores even an unchanged place.
    px->SetTransform(Kelto_Vector_3(3.0f, 0.0f, 0.0f), I, false);
    EXPECT_FALSE(px->IsMovePending());
    px->SetTransform(Kelto_Vector_3(3.0f, 0.0f, 0.0f), I, false);
    px->SetTransform(Kelto_Vector_3(9.0f, 0.0f, 0.0f), I, false);
    EXPECT_EQ(px->GetPosition().x, 9.0f) << "a change is stored";
    EXPECT_EQ(m_xEffects.Take(), "") << "without external control the effect stays";
    px->SetExternallyControlled();
    px->SetTransform(Kelto_Vector_3(9.0f, 0.0f, 0.0f), I, false);
    EXPECT_EQ(m_xEffects.Take(), "") << "unchanged, nothing pending";
    px->Teleport(Kelto_Vector_3(9.0f, 0.0f, 0.0f), I);
    px->SetTransform(Kelto_Vector_3(10.0f, 0.0f, 0.0f), I, false);
    // Teleport passes the move on even though the place is still 9, and marks it with flag 1. An
    // ordinary SetTransform needs a change and passes flag 0.
    EXPECT_EQ(m_xEffects.Take(), "move 40 to 9 flag 1; move 40 to 10 flag 0");
    // A move that finds the effect dead gives it up, tick included.
    m_xEffects.m_xValid[40] = false;
    px->Teleport(Kelto_Vector_3(11.0f, 0.0f, 0.0f), I);
    EXPECT_EQ(px->GetEffectHandle(), 0u);
    EXPECT_FALSE(px->IsRegisteredOnTick());
    px->Teleport(Kelto_Vector_3(12.0f, 0.0f, 0.0f), I);
    EXPECT_EQ(m_xEffects.Take(), "move 40 to 11 flag 1") << "no move without an effect";
}

TEST_F(PFXPartTest, TheTickGivesUpAnEffectThatEnded)
{
    DefineEffect(0, 0.0f);
    PFX* px = Placed();
    Run(1);
    ASSERT_EQ(px->GetEffectHandle(), 40u);
    // Further ticks with a valid effect must change nothing; otherwise the part would drop a
    // running effect.
    Run(3);
    EXPECT_TRUE(px->IsRegisteredOnTick());
    EXPECT_EQ(px->GetEffectHandle(), 40u);
    // The effect ends by itself here, with no call from the part, so the part can find out only by
    // asking on its tick.
    m_xEffects.m_xValid[40] = false;
    Run(1);
    EXPECT_EQ(px->GetEffectHandle(), 0u);
    EXPECT_FALSE(px->IsRegisteredOnTick());
}

TEST_F(PFXPartTest, DestructionKillsTheEffectAndARefusalIsReported)
{
    DefineEffect(0, 0.0f);
    PFX* px = Placed();
    Run(1);
    m_xEffects.Take();
    Destroy(px);
    EXPECT_EQ(m_xEffects.Take(), "stop 40 now 1");
    Reset();

    {
        DefineEffect(0, 0.0f, 0.0f, 0.0f, 0);
        // The capture lives in its own block so that it is gone before the second one below is
        // made, and the two don't overlap.
        Kelto_TestAssertCapture xReports;
        Placed();
        Run(1);
        EXPECT_EQ(m_xEffects.Take(), "");
        EXPECT_EQ(xReports.Count(), 0u) << "no template, no effect, no report";
        Reset();
    }
    DefineEffect(0, 0.0f);
    // Set after the last Reset, which would replace the recorder and turn the refusal off again.
    m_xEffects.m_bRefuse = true;
    Kelto_TestAssertCapture xReports;
    PFX* pxRefused = Placed();
    Run(1);
    EXPECT_TRUE(xReports.Has("Failed to create PFX effect (0x51a7b19c) for container entity 12300")) << xReports.Text();
    EXPECT_FALSE(pxRefused->IsRegisteredOnTick());
}

TEST_F(PFXPartTest, APartThatStartsOffDoesSoOnlyAsItsTreeIsMadeAndARebuildLetsItsParticlesPlayOut)
{
    DefineEffect(PFX::FLAG_START_OFF, 0.0f);
    // The null entry is the control case: the definition says start off, but with no phase in
    // progress the part must start on.
    bool* const apbPhases[] = {&Kelto_ClientContainer_StaticFlags::s_bCreateMessageInProgress,
                               &Kelto_ClientContainer_StaticFlags::s_bActivationInProgress, nullptr};
    for (bool* pbPhase : apbPhases)
    {
        // The flag is raised just around Make, since the part's starting state is settled while it
        // is made. It is a global, so leaving it set would turn later parts off too.
        if (pbPhase)
            *pbPhase = true;
        PFX* px = Make<PFX>(EFFECT_PART);
        if (pbPhase)
            *pbPhase = false;
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->IsOff(), pbPhase != nullptr) << "only a creation message or an activation starts it off";
        Destroy(px);
    }
    Reset();

    DefineEffect(0, 0.0f);
    PFX* px = Placed();
    Run(1);
    m_xEffects.Take();
    // The flag has to cover the destruction itself. It turns the usual "now 1" into "now 0", so
    // particles already emitted live on while the part is replaced.
    Kelto_ClientContainer_StaticFlags::s_bInstanceRebuildInProgress = true;
    Destroy(px);
    Kelto_ClientContainer_StaticFlags::s_bInstanceRebuildInProgress = false;
    EXPECT_EQ(m_xEffects.Take(), "stop 40 now 0") << "a rebuild stops the emission only";
}

// The creation callback on an effect of the particle system.
class PFXCreateCallbackTest : public ::testing::Test
{
protected:
    // These tests need the real particle system, because Apply works on a Kelto_PFX_Effect and not
    // through the calls that RecordingEffects replaces.
    void SetUp() override { Kelto_PFX_System::Initialise(); }
    void TearDown() override
    {
        Kelto_PFX_System::ClearAll();
        Kelto_PFX_System::Shutdown();
    }
};

TEST_F(PFXCreateCallbackTest, OptionsPickTheModeAndTheSpline)
{
    Kelto_Spline xSpline;
    // With both render type bits set, type 2 wins over type 4. The spline bit leaves the mode at
    // 0.
    const struct
    {
        u32 uOptions;
        u32 uMode;
        bool bSpline;
    } axCases[] = {
        {0, 0, false},
        {Kelto_Entity_PFX_EffectData::FLAG_RENDER_TYPE_2, 2, false},
        {Kelto_Entity_PFX_EffectData::FLAG_RENDER_TYPE_4, 4, false},
        {Kelto_Entity_PFX_EffectData::FLAG_RENDER_TYPE_2 | Kelto_Entity_PFX_EffectData::FLAG_RENDER_TYPE_4, 2, false},
        {Kelto_Entity_PFX_EffectData::FLAG_USES_SPLINE, 0, true},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.uOptions);
        Kelto_Entity_PFX_EffectData xData;
        xData.m_uFlags = c.uOptions;
        // Set in all cases, so the spline reaching the effect depends on the option bit and not on
        // the pointer being there.
        xData.m_pxSpline = &xSpline;
        Kelto_PFX_Effect xEffect(TEMPLATE, 0, 12300);
        Kelto_ContainerPFXCreateCallback(&xData, 12300).Apply(&xEffect);
        EXPECT_EQ(xEffect.GetMode(), c.uMode);
        EXPECT_EQ(xEffect.GetSpline(), c.bSpline ? &xSpline : nullptr);
        EXPECT_EQ(xEffect.GetStatusFlags() & Kelto_PFX_Effect::FLAG_SPLINE_OWNED, 0u) << "the definition keeps its spline";
        // The effect is a local, so it is taken out of the particle system before it goes out of
        // scope.
        Kelto_PFX_System::RemoveEffect(&xEffect);
        // The spline is a local shared by all cases; clearing the pointer means xData's
        // destruction never sees it.
        xData.m_pxSpline = nullptr;
    }
}

TEST_F(PFXCreateCallbackTest, AnEffectStartsAlongItsOwnersCreationDirectionAndVelocity)
{
    Kelto_Entity_PFX_EffectData xData;
    Kelto_PFX_Effect xEffect(TEMPLATE, 0, 12301);
    // No client container entity of that GUID: an animation attachment's tree sets nothing.
    Kelto_ContainerPFXCreateCallback(&xData, 12301).Apply(&xEffect);
    // Without an owner to read from, both start vectors keep their zero value and Apply still has
    // to return normally.
    EXPECT_EQ(xEffect.GetStartVector(0), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(xEffect.GetStartVector(1), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Kelto_PFX_System::RemoveEffect(&xEffect);
}
} // namespace pfx_part_test
