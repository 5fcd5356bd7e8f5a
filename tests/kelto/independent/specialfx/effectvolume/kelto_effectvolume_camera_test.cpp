/*
 * Drives the effect-volume camera with hand-set volumes and reads back what it leaves behind:
 * entry weights by GUID, the merged state list, the current fog, the weather strength and the FSFX
 * envelope. The doubles register themselves with static hooks when constructed and unregister when
 * destroyed. The fixture's pass gathers, weighs and applies in that order, and effect makers
 * stored in a volume run in the middle of it. Some tests skip the volumes and hand states straight
 * to the camera. The camera is a singleton, so it is initialised and shut down around each test.
 */
#include "kelto/independent/specialfx/effectvolume/kelto_effectvolume_camera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/fsfx/kelto_fsfx_template.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/specialfx/effectvolume/kelto_effectvolume_effectstate.h"
#include "support/kelto_test_asserts.h"

namespace
{
// The registered template and the FSFX states must carry the same hash, as the handler entry is
// looked up by it.
const u32 uTEMPLATE = 0x51A7B168u;

// A volume whose containment the test sets; its effects are state makers.
class VolumeDouble : public Kelto_EffectVolume_Camera_Volume
{
public:
    u32 GetGuid() const override { return uGuid; }
    bool IsActive() const override { return bActive; }
    // The position is ignored here and in the next two methods, so a test moves the camera in or
    // out by flipping the flags.
    bool FullGroupContains(const Kelto_Vector_3&) const override { return bInFull; }
    bool FadeGroupContains(const Kelto_Vector_3&) const override { return bInFade; }
    f32 GetFadeFactor(const Kelto_Vector_3&) const override { return fFade; }
    f32 GetFadeInTime() const override { return fFadeIn; }
    f32 GetFadeOutTime() const override { return fFadeOut; }
    u32 GetPriority() const override { return uPriority; }
    u32 GetNumEffects() const override { return (u32)afnEffects.size(); }
    // Calls the maker afresh for each request, so test code can run while the pass is under way.
    // The index must be below GetNumEffects(), as nothing checks it, and a maker may return null.
    Kelto_EffectVolume_EffectState* CreateState(u32 u) const override { return afnEffects[u](); }

    u32 uGuid = 12100;
    bool bActive = true;
    // Inside the full group the target weight is 1. Tests that want a partial weight clear this,
    // set bInFade and choose fFade.
    bool bInFull = true;
    bool bInFade = false;
    f32 fFade = 0.0f;
    // With the default half-second pass, 2 s moves a weight by 0.5 / 2 = 0.25.
    f32 fFadeIn = 2.0f;
    f32 fFadeOut = 2.0f;
    u32 uPriority = 5;
    std::vector<std::function<Kelto_EffectVolume_EffectState*()>> afnEffects;
};

class VolumesDouble : public Kelto_EffectVolume_Camera_Volumes
{
public:
    VolumesDouble() { Kelto_EffectVolume_Camera::SetVolumes(this); }
    ~VolumesDouble() override { Kelto_EffectVolume_Camera::SetVolumes(nullptr); }
    // The pointers handed out are borrowed. They dangle as soon as a test clears apxVolumes, so a
    // pass has to gather again before it uses volumes.
    void GetVolumes(std::vector<const Kelto_EffectVolume_Camera_Volume*>& rapxOut) override
    {
        for (auto& rpx : apxVolumes)
            rapxOut.push_back(rpx.get());
    }
    // Returns null once a volume has been taken out of the list, even if the camera still holds an
    // entry for its GUID.
    const Kelto_EffectVolume_Camera_Volume* FindVolume(u32 uGuid) override
    {
        for (auto& rpx : apxVolumes)
            if (rpx->uGuid == uGuid)
                return rpx.get();
        return nullptr;
    }
    // The volume sits on the heap, so the returned reference stays good when the vector grows, but
    // not after apxVolumes.clear().
    VolumeDouble& Add(u32 uGuid)
    {
        apxVolumes.emplace_back(new VolumeDouble);
        apxVolumes.back()->uGuid = uGuid;
        return *apxVolumes.back();
    }
    std::vector<std::unique_ptr<VolumeDouble>> apxVolumes;
};

// Stands in for the weather from construction to destruction and records the last values it was
// sent.
class WeatherDouble : public Kelto_EffectVolume_WeatherTarget
{
public:
    WeatherDouble() { Install(this); }
    ~WeatherDouble() override { Install(nullptr); }
    void SelectWeather(u32 u) override { uWeather = u; }
    void SetStrength(f32 f) override { fStrength = f; }
    u32 uWeather = 0;
    // Starts at -1, a strength no test sends, so a value that was never set can be told from one
    // set to 0.
    f32 fStrength = -1.0f;
};

class EffectVolumeCameraTest : public ::testing::Test
{
protected:
    // m_xVolumes is built before this runs and destroyed after TearDown, so its registration has
    // to survive Initialise.
    void SetUp() override { Kelto_EffectVolume_Camera::Initialise(); }
    void TearDown() override { Kelto_EffectVolume_Camera::Shutdown(); }
    // One pass at the origin with a frame of the length.
    void Pass(f32 fFrame = 0.5f)
    {
        Kelto_EffectVolume_Camera& rx = Kelto_EffectVolume_Camera::Get();
        rx.GatherVolumes(Kelto_Vector_3(0, 0, 0));
        rx.WeighAndApplyVolumes(Kelto_Vector_3(0, 0, 0), fFrame);
        rx.ApplyStates();
    }
    // Gives -1 when there is no entry, which keeps a missing entry apart from one whose weight is
    // 0. The share-out cases rely on this: the volume that gets nothing still has an entry.
    f32 Weight(u32 uGuid)
    {
        Kelto_EffectVolume_Camera_EntityData* px = Kelto_EffectVolume_Camera::Get().FindEntry(uGuid);
        return px ? px->m_fWeight : -1.0f;
    }
    VolumesDouble m_xVolumes;
};
} // namespace

TEST_F(EffectVolumeCameraTest, WeightsFadeAndShareByPriority)
{
    // Fade-in 0 takes the target at once; fade-out 2 s drops by frame / 2 and goes at 0.
    VolumeDouble& rxA = m_xVolumes.Add(12100);
    rxA.fFadeIn = 0.0f;
    Pass();
    EXPECT_EQ(Weight(12100), 1.0f);
    // Staying inside must hold the weight at 1 and not push it past the target.
    Pass();
    EXPECT_EQ(Weight(12100), 1.0f);
    rxA.bInFull = false;
    // From 1, each pass takes off 0.5 / 2 = 0.25. These values are exact in binary, so plain
    // equality will do.
    for (f32 f : {0.75f, 0.5f, 0.25f})
    {
        Pass();
        EXPECT_EQ(Weight(12100), f);
    }
    // The fourth drop reaches 0, and the entry itself is removed instead of staying on with no
    // weight.
    Pass();
    EXPECT_EQ(Kelto_EffectVolume_Camera::Get().FindEntry(12100), nullptr);

    // A fade-in of 2 s starts from 0 in the frame the camera enters.
    rxA.bInFull = true;
    rxA.fFadeIn = 2.0f;
    Pass();
    EXPECT_EQ(Weight(12100), 0.25f);

    // A volume deleted while the camera is inside goes without a fade.
    m_xVolumes.apxVolumes.clear();
    Pass();
    EXPECT_EQ(Kelto_EffectVolume_Camera::Get().GetNumEntries(), 0u);

    // The share-out, from the highest priority down; equal priorities favour the lower GUID.
    struct Case
    {
        u32 uPriorityA, uPriorityB;
        f32 fA, fB;
        f32 fWantA, fWantB;
    };
    // A lower volume gets what its own factor exceeds the weight already given out above it: 0.6
    // less 0.3 leaves 0.3, while 0.6 less 1.0 is held at 0. In the last case the priorities tie,
    // so GUID 10 is served first and GUID 20 gets 1 less 1.
    for (const Case& rx : {Case{9, 5, 1.0f, 0.6f, 1.0f, 0.0f}, Case{9, 5, 0.3f, 0.6f, 0.3f, 0.3f},
                           Case{5, 5, 1.0f, 1.0f, 1.0f, 0.0f}})
    {
        // The GUIDs are reused in every case, so entries left from the one before would carry
        // their weights over.
        Kelto_EffectVolume_Camera::Get().Clear();
        m_xVolumes.apxVolumes.clear();
        VolumeDouble& rxHigh = m_xVolumes.Add(10);
        VolumeDouble& rxLow = m_xVolumes.Add(20);
        rxHigh.uPriority = rx.uPriorityA;
        rxLow.uPriority = rx.uPriorityB;
        // The fade group makes fFade the target, and a fade-in of 0 reaches it in one pass.
        for (VolumeDouble* px : {&rxHigh, &rxLow})
        {
            px->bInFull = false;
            px->bInFade = true;
            px->fFadeIn = 0.0f;
        }
        rxHigh.fFade = rx.fA;
        rxLow.fFade = rx.fB;
        Pass();
        EXPECT_FLOAT_EQ(Weight(10), rx.fWantA) << rx.fA << " " << rx.fB;
        EXPECT_FLOAT_EQ(Weight(20), rx.fWantB) << rx.fA << " " << rx.fB;
    }
}

// The engine always has a current camera; each frame starts from the level fog.
TEST_F(EffectVolumeCameraTest, EachFrameStartsFromTheLevelFog)
{
    Kelto_Fog_Parameters xLevel;
    xLevel.SetStart(3.0f);
    Kelto_Fog::SetLevelFog(xLevel);
    Kelto_Fog_Parameters xOther;
    xOther.SetStart(40.0f);
    // The current fog is made different from the level fog, so a start of 3 can only come from the
    // reset. The volume has no effects that could blend over it.
    Kelto_Fog::SetCurrent(xOther);
    m_xVolumes.Add(12101).fFadeIn = 0.0f;
    ASSERT_NE(Kelto_Camera::GetCurrentCamera(), nullptr);
    Kelto_EffectVolume_Camera::FrameUpdate();
    EXPECT_EQ(Kelto_Fog::GetCurrent().GetStart(), 3.0f);
    // Shows that the volume pass ran as well as the fog reset.
    EXPECT_EQ(Kelto_EffectVolume_Camera::Get().GetNumEntries(), 1u);
}

// Adds states directly, with no volume involved. Some kinds take effect as they are added, others
// wait in the list until ApplyStates.
TEST_F(EffectVolumeCameraTest, StatesMergeAndApply)
{
    Kelto_EffectVolume_Camera& rxCamera = Kelto_EffectVolume_Camera::Get();
    Kelto_EffectVolume_StateFactory& rxMake = Kelto_EffectVolume_StateFactory::Get();

    // Fog at 0.25 over the level fog.
    Kelto_Fog_Parameters xLevel;
    xLevel.SetStart(0.0f);
    xLevel.SetEnd(100.0f);
    Kelto_Fog::SetCurrent(xLevel);
    Kelto_Fog_Parameters xVolume;
    xVolume.SetStart(40.0f);
    xVolume.SetEnd(100.0f);
    rxCamera.AddState(rxMake.MakeFog(xVolume), 0.25f);
    rxCamera.ApplyStates();
    // A quarter of the way from 0 to 40 is 10.
    EXPECT_FLOAT_EQ(Kelto_Fog::GetCurrent().GetStart(), 10.0f);

    // HDR: one volume's settings whole; flag B false then true at 0.5; the integer lerp truncates.
    Kelto_HDR_Settings xFirst;
    xFirst.bValue13 = false;
    xFirst.afValue14To16[1] = 0.4f;
    Kelto_HDR_Settings xSecond;
    xSecond.afValue14To16[0] = 7.0f;
    xSecond.afValue14To16[1] = 0.8f;
    xSecond.iValue17 = 9;
    rxCamera.AddState(rxMake.MakeHDRBloom(xFirst), 0.25f);
    ASSERT_EQ(rxCamera.GetStates().size(), 1u);
    // The camera owns the state, so this pointer is good only until Clear. The later merges go
    // into this same object, which is why it can be read again after them.
    auto* pxHDR = static_cast<Kelto_EffectVolume_EffectState_HDRBloom*>(rxCamera.GetStates()[0]);
    // The first state is listed unscaled: 0.4 stays 0.4 despite the weight of 0.25.
    EXPECT_EQ(pxHDR->m_xSettings.afValue14To16[1], 0.4f);
    rxCamera.AddState(rxMake.MakeHDRBloom(xSecond), 0.5f);
    ASSERT_EQ(rxCamera.GetStates().size(), 1u);
    EXPECT_TRUE(pxHDR->m_xSettings.bValue13);
    EXPECT_EQ(pxHDR->m_xSettings.afValue14To16[0], 7.0f);
    // 0.8 at a weight of 0.5 is 0.4. A blend with the 0.4 already there would have given 0.6. The
    // 7 and the 9 around it are taken over unscaled.
    EXPECT_FLOAT_EQ(pxHDR->m_xSettings.afValue14To16[1], 0.4f);
    EXPECT_EQ(pxHDR->m_xSettings.iValue17, 9);
    Kelto_HDR_Settings xNine;
    xNine.iValue17 = 9;
    // Set by hand so that the halfway point to 9 is 7.5, which truncates to 7 where rounding would
    // give 8.
    pxHDR->m_xSettings.iValue17 = 6;
    rxCamera.AddState(rxMake.MakeHDRBloom(xNine), 0.5f);
    EXPECT_EQ(pxHDR->m_xSettings.iValue17, 7);
    rxCamera.Clear();

    // Shelter: weight 0 leaves the strength, 0.3 gives 0.7.
    WeatherDouble xWeather;
    // Shelter reaches the weather inside AddState, with no ApplyStates needed, and sends 1 less
    // its weight. The double must already be installed.
    rxCamera.AddState(rxMake.MakeShelter(), 0.0f);
    EXPECT_EQ(xWeather.fStrength, -1.0f);
    rxCamera.AddState(rxMake.MakeShelter(), 0.3f);
    EXPECT_FLOAT_EQ(xWeather.fStrength, 0.7f);
    rxCamera.AddState(rxMake.MakeWeather(0x51A7B169u), 0.6f);
    EXPECT_EQ(xWeather.uWeather, 0x51A7B169u);
    // A weather state sends its weight as it is, unlike shelter.
    EXPECT_FLOAT_EQ(xWeather.fStrength, 0.6f);
    rxCamera.Clear();

    // An FSFX state with template 0 absorbs the next and the one after is listed alone.
    rxCamera.AddState(rxMake.MakeFSFX(0, 0.0f), 1.0f);
    rxCamera.AddState(rxMake.MakeFSFX(uTEMPLATE, 0.8f), 0.5f);
    ASSERT_EQ(rxCamera.GetStates().size(), 1u);
    auto* pxFSFX = static_cast<Kelto_EffectVolume_EffectState_FSFX*>(rxCamera.GetStates()[0]);
    EXPECT_EQ(pxFSFX->m_xParameters.m_uTemplateHash, uTEMPLATE);
    // The listed state adopts the hash, and its value becomes 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(pxFSFX->m_xParameters.m_fValue, 0.4f);
    // The listed state now has a template, so even the same hash no longer merges and a second
    // state appears.
    rxCamera.AddState(rxMake.MakeFSFX(uTEMPLATE, 0.8f), 0.5f);
    EXPECT_EQ(rxCamera.GetStates().size(), 2u);
    rxCamera.Clear();

    // An unknown kind is reported, listed, applied as the base and deleted.
    {
        Kelto_TestAssertCapture xReports;
        // The camera takes the state over, so the test must not delete it.
        rxCamera.AddState(new Kelto_EffectVolume_EffectState(0x51A7B16Au), 1.0f);
        EXPECT_TRUE(xReports.Has("Unknown Effect State (Hash = 0x51a7b16a) in Effect Volume"));
        EXPECT_EQ(rxCamera.GetStates().size(), 1u);
        rxCamera.ApplyStates();
        // Applying empties the list, so states last for one frame and have to be added again in
        // the next.
        EXPECT_TRUE(rxCamera.GetStates().empty());
    }
}

// A volume's FSFX effect at weight 0.5 sets its template's value at once.
TEST_F(EffectVolumeCameraTest, AnFSFXVolumeSetsItsTemplateScaledByItsWeight)
{
    Kelto_FSFX_System::Initialise();
    Kelto_FSFX_Template* pxTemplate = new Kelto_FSFX_Template;
    pxTemplate->m_uTemplateHash = uTEMPLATE;
    Kelto_FSFX_System::AddTemplate(pxTemplate);
    VolumeDouble& rx = m_xVolumes.Add(12102);
    rx.bInFull = false;
    rx.bInFade = true;
    rx.fFade = 0.5f;
    rx.fFadeIn = 0.0f;
    // Follows the whole path: the pass calls this maker, weighs the state at 0.5 and applies it to
    // the default handler.
    rx.afnEffects.push_back([] { return Kelto_EffectVolume_StateFactory::Get().MakeFSFX(uTEMPLATE, 0.8f); });
    Pass();
    const Kelto_FSFX_HandlerEntry* pxEntry = Kelto_FSFX_System::GetDefaultHandler()->FindEntry(uTEMPLATE);
    ASSERT_NE(pxEntry, nullptr);
    // 0.8 scaled by the weight of 0.5.
    EXPECT_FLOAT_EQ(pxEntry->m_xEnvelope.m_fPeak, 0.4f);
    EXPECT_EQ(pxEntry->m_xEnvelope.m_fEnd, 0.0f);
    Kelto_FSFX_System::Shutdown();
}

// The stream form of an entry: versions 0 and 1 read, 1 written, the keep flag never stored;
// another version or a record cut short leaves the entry as it was.
TEST_F(EffectVolumeCameraTest, EntriesStreamTheirGuidPriorityAndWeight)
{
    Kelto_EffectVolume_Camera_EntityData xOut;
    xOut.m_uVolumeGuid = 12700;
    xOut.m_uPriority = 9;
    xOut.m_fWeight = 0.375f;
    // Set away from its default of true, so that a fifth stored field would show in the stream
    // position.
    xOut.m_bKeep = false;
    // One word longer than the record, so a write of one word too many still fits and is caught by
    // the position check.
    u32 auWritten[5] = {};
    {
        Kelto_Chunk_Memory_Stream xStream(sizeof(auWritten), (void*)auWritten);
        xOut.Write(xStream);
        EXPECT_EQ(xStream.GetPosition(), 16u);
    }
    f32 fWeight = 0.375f;
    u32 uWeight = 0;
    // The record holds the float's bits, so the expected word is copied out of the float instead
    // of converted.
    std::memcpy(&uWeight, &fWeight, 4);
    EXPECT_EQ((std::vector<u32>(auWritten, auWritten + 4)), (std::vector<u32>{1, 12700, 9, uWeight}));

    struct Case
    {
        const char* szName;
        std::vector<u32> auRecord;
        bool bRead;
        u32 uGuid, uPriority;
        f32 fWeight;
        const char* szReport;
    };
    // The refused records expect the defaults of a fresh entry: GUID 0, priority 5, weight 0. The
    // short one still holds a GUID and a priority, so Read may only store its fields once the
    // whole record has arrived.
    const std::vector<Case> axCases = {
        {"version 1", {1, 12701, 3, uWeight}, true, 12701, 3, 0.375f, nullptr},
        {"version 0", {0, 12702, 7, uWeight}, true, 12702, 7, 0.375f, nullptr},
        {"version 2", {2, 12703, 7, uWeight}, false, 0, 5, 0.0f,
         "Unexpected Kelto_EffectVolume_Camera_EntityData chunk version"},
        {"cut short", {1, 12704, 7}, false, 0, 5, 0.0f, nullptr},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_EffectVolume_Camera_EntityData xIn;
        Kelto_TestAssertCapture xReports;
        // The stream size is in bytes, four to each word.
        Kelto_Chunk_Memory_Stream xStream((u32)(c.auRecord.size() * 4), (const void*)c.auRecord.data());
        EXPECT_EQ(xIn.Read(xStream), c.bRead);
        EXPECT_EQ(xIn.m_uVolumeGuid, c.uGuid);
        EXPECT_EQ(xIn.m_uPriority, c.uPriority);
        EXPECT_EQ(xIn.m_fWeight, c.fWeight);
        EXPECT_TRUE(xIn.m_bKeep);
        // A null report means that nothing may be reported: a short record is refused silently, an
        // unexpected version is not.
        if (c.szReport)
            EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        else
            EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
}

// While the pass walks the entries, an addition is refused and a removal waits for the walk's
// end: a later volume's effect still finds the entry of a volume that has gone this frame.
TEST_F(EffectVolumeCameraTest, ThePassHoldsItsEntryTreeStill)
{
    Kelto_EffectVolume_Camera& rxCamera = Kelto_EffectVolume_Camera::Get();
    VolumeDouble& rxGone = m_xVolumes.Add(12705);
    rxGone.fFadeIn = 0.0f;
    Pass();
    ASSERT_EQ(Weight(12705), 1.0f);
    // Only the volume goes here. Its entry, at weight 1, stays in the camera until the next pass.
    m_xVolumes.apxVolumes.clear();

    VolumeDouble& rxHigh = m_xVolumes.Add(12706);
    rxHigh.fFadeIn = 0.0f;
    rxHigh.uPriority = 9;
    // Not null, so that only the refused addition can leave it null.
    Kelto_EffectVolume_Camera_EntityData xSentinel;
    Kelto_EffectVolume_Camera_EntityData* pxAdded = &xSentinel;
    bool bGoneFound = false;
    bool bCalled = false;
    // Runs inside the walk, when the pass asks for the state. The volume keeps this lambda longer
    // than the locals it captures live, so no pass may follow the test body.
    rxHigh.afnEffects.push_back([&]() -> Kelto_EffectVolume_EffectState* {
        bCalled = true;
        pxAdded = rxCamera.FindOrAddEntry(12707);
        bGoneFound = rxCamera.FindEntry(12705) != nullptr;
        return nullptr;
    });
    {
        Kelto_TestAssertCapture xReports;
        Pass();
        EXPECT_TRUE(xReports.Has("Cannot add a binary-tree node during iteration.")) << xReports.Text();
    }
    EXPECT_TRUE(bCalled);
    EXPECT_EQ(pxAdded, nullptr);
    EXPECT_TRUE(bGoneFound);
    EXPECT_EQ(rxCamera.FindEntry(12705), nullptr);
    // The refused addition is dropped, not kept for the end of the walk as the removal is.
    EXPECT_EQ(rxCamera.FindEntry(12707), nullptr);
    EXPECT_EQ(Weight(12706), 1.0f);
    EXPECT_EQ(rxCamera.GetNumEntries(), 1u);
}

// Under detailed special-effects profiling the pass runs under its own timer.
TEST_F(EffectVolumeCameraTest, FrameUpdateRunsUnderItsDetailedTimer)
{
    Kelto_CommandConsole::Initialise();
    Kelto_CPUProfile::Initialise();
    for (bool bDetailed : {false, true})
    {
        SCOPED_TRACE(bDetailed);
        bool bResult = false;
        Kelto_CommandConsole::ExecuteLineAllAccess(bDetailed ? u"Profiling.DetailedSpecialFX true"
                                                             : u"Profiling.DetailedSpecialFX false",
                                                   &bResult, nullptr);
        EXPECT_TRUE(bResult);
        // Names from the previous round would otherwise still fill the slot read below.
        Kelto_CPUProfile::ClearTimerNames();
        Kelto_EffectVolume_Camera::FrameUpdate();
        // A depth of 0 shows that the timers started in the update were also stopped.
        EXPECT_EQ(Kelto_CPUProfile::GetDepth(), 0u);
        const char* szName = Kelto_CPUProfile::GetTimerName(3);
        // A null name is turned into an empty string, since std::string cannot be built from null.
        EXPECT_EQ(std::string(szName ? szName : ""), bDetailed ? "SpecialFX - Effect Volumes" : "");
    }
    bool bResult = false;
    // The switch is turned off again so that later tests do not run with detailed profiling.
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Profiling.DetailedSpecialFX false", &bResult, nullptr);
    Kelto_CPUProfile::Shutdown();
    Kelto_CommandConsole::Shutdown();
}
