/*
 * Checks what the game layer adds on top of the engine: names for enumeration values, extra frame
 * steps, HDR merging, local-player tests, debug cameras, audio factors, full-screen effects and
 * blueprint overrides. Nearly all of it runs on static or global state, so a test builds what it
 * needs, calls the hook, compares the result and then empties what it filled. The fixture undoes
 * the state held in Talmor_Core, while the frame sequences, blueprints and material responses are
 * cleared inside the tests that use them. Blueprint data is written and loaded through test
 * helpers before any hook looks it up by hash.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_enumerationnames.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/core/kelto_project.h"
#include "kelto/independent/core/kelto_string.h"
#include "project/talmor/game/independent/core/talmor_callbacks.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Starts from a non-empty string, so a lookup that leaves the name untouched comes back as "stale"
// and fails the comparison instead of passing as an empty result.
std::string NameOf(u32 uValue, u32 uTypeID)
{
    Kelto_String xName("stale");
    Kelto_EnumerationNames::GetValueName({uValue, uTypeID}, xName);
    return xName.GetString();
}

// Keeps the pairs in the order they are reported, so a test can check order as well as content.
// Each name is copied into a std::string.
struct Lister : Kelto_EnumerationValueReceiver
{
    void AddValue(s32 iValue, const char* szName) override { m_xValues.emplace_back(iValue, szName); }
    std::vector<std::pair<s32, std::string>> m_xValues;
};

TEST(TalmorEnumerations, NamesOfValuesInAndOutOfRange)
{
    // The fallback text belongs to the type and differs in wording and case, so it is compared
    // exactly. For 0x570A73FA, value 21 is the last one tested with a name and 22 already gives
    // "Unhandled Value".
    struct Case
    {
        u32 uTypeID;
        u32 uValue;
        const char* szName;
    } axCases[] = {
        {0x570A73FA, 21, "Find Player"},
        {0x570A73FA, 22, "Unhandled Value"},
        {0xD36B84F3, 3, "Aggressive"},
        {0xD36B84F3, 4, "unhandled value"},
        {0x022DF815, 3, "Don't Care"},
        {0x022DF815, 7, "Unknown"},
        {0xE30ED2C5, 0x10002, "Sniper Fire"},
        {0xE30ED2C5, 5, "unhandled value"},
        {0xEB47FC16, 3, "Stretch Movement Offset"},
        {0x5A30839D, 10, "CROUCH_HIGH"},
        // Not the game's: the engine's own type, then nothing.
        {0x3A133CB4, 1, "Hearing"},
        {0x12345678, 1, "NOT FOUND"},
    };
    for (const Case& c : axCases)
        EXPECT_EQ(NameOf(c.uValue, c.uTypeID), c.szName) << std::hex << c.uTypeID << " " << c.uValue;

    // Asked directly, the game's lookup refuses a type it does not own: it returns false and
    // leaves the string alone. The same value gives "Hearing" in the table above because that
    // lookup goes through Kelto_EnumerationNames.
    Kelto_String xName("kept");
    EXPECT_FALSE(Project_GetEnumerationValueName({1, 0x3A133CB4}, xName));
    EXPECT_STREQ(xName.GetString(), "kept");
}

TEST(TalmorEnumerations, RegisteredBeforeTheEngineAndListedInOrder)
{
    struct Registry : Kelto_EnumerationTypeRegistry
    {
        void AddType(u32 uTypeID, const char* szName) override { m_xTypes.emplace_back(uTypeID, szName); }
        std::vector<std::pair<u32, std::string>> m_xTypes;
    } xRegistry;
    Kelto_EnumerationNames::RegisterTypes(xRegistry);
    // Fatal on purpose, because the checks below index the list. With 15 entries, index 13 is the
    // last game type and index 14 is the engine's own, so the game's types come first.
    ASSERT_EQ(xRegistry.m_xTypes.size(), 15u);
    EXPECT_EQ(xRegistry.m_xTypes.front(), (std::pair<u32, std::string>(0xD36B84F3, "Talmor AI Alert State")));
    EXPECT_EQ(xRegistry.m_xTypes[13], (std::pair<u32, std::string>(0x570A73FA, "AI Dialogue Type")));
    EXPECT_EQ(xRegistry.m_xTypes.back().first, 0x3A133CB4u);

    Lister xSound;
    EXPECT_TRUE(Project_ListEnumerationValues(0xE30ED2C5, xSound));
    // Only the values are compared here. They are not contiguous: the list jumps from 4 to
    // 0x10000, so a plain count from zero would not reproduce it.
    std::vector<s32> aiValues;
    for (const auto& x : xSound.m_xValues)
        aiValues.push_back(x.first);
    EXPECT_EQ(aiValues, (std::vector<s32>{0, 1, 2, 3, 4, 0x10000, 0x10001, 0x10002, 0x10003, 0x10004, 0x10005}));
    Lister xRoute;
    Kelto_EnumerationNames::EnumerateValues(0x0A0CF503, xRoute);
    EXPECT_EQ(xRoute.m_xValues,
              (std::vector<std::pair<s32, std::string>>{{0, "Direct Route"}, {1, "Flanking Route"}}));
    Lister xOther;
    EXPECT_FALSE(Project_ListEnumerationValues(0x3A133CB4, xOther));
    EXPECT_TRUE(xOther.m_xValues.empty());
}

std::vector<std::string> StepNames(const Kelto_FunctionSequencer& xSequence)
{
    std::vector<std::string> as;
    for (u32 u = 0; u < xSequence.GetNumSteps(); ++u)
        as.push_back(xSequence.GetStep(u)->m_szDisplayName);
    return as;
}

// Returns up to uCount names that follow the first step called sStep. The end is clamped to the
// list: with 6 names, a match at index 4 and a count of 2, the range is 5 to min(6, 7), which
// gives one name. A step that is absent gives an empty list, so a comparison with expected names
// fails rather than reading out of range.
std::vector<std::string> After(const std::vector<std::string>& as, const std::string& sStep, u32 uCount)
{
    for (u32 u = 0; u < as.size(); ++u)
        if (as[u] == sStep)
            return std::vector<std::string>(as.begin() + u + 1, as.begin() + std::min<size_t>(as.size(), u + 1 + uCount));
    return {};
}

TEST(TalmorFrameSequences, GameChangesToTheEngineSequences)
{
    // The engine's sequences must exist before the game changes them, and the counts are taken
    // between the two calls so that the checks below measure only what the game did.
    Kelto_Core::BuildFrameSequences();
    const u32 uRenderSteps = RenderSequence.GetNumSteps();
    const u32 uUpdateSteps = UpdateSequence.GetNumSteps();
    Talmor_Core::SetupFrameSequences();

    const std::vector<std::string> asRender = StepNames(RenderSequence);
    EXPECT_EQ(After(asRender, "GUI Menu Render", 2),
              (std::vector<std::string>{"Debug Waypoint Trigger Render", "Entity Debug Render"}));
    EXPECT_EQ(asRender.front(), "Set HDR (late)");
    EXPECT_EQ(StepNames(UpdateSequence).front(), "Set HDR (early)");
    // One step more in each sequence: the HDR step at the front is the only net addition, and the
    // reordering checked above leaves the count alone.
    EXPECT_EQ(RenderSequence.GetNumSteps(), uRenderSteps + 1);
    EXPECT_EQ(UpdateSequence.GetNumSteps(), uUpdateSteps + 1);
    EXPECT_EQ(RenderSequence.GetStep(0)->m_uID, 0xFB68BA03u);
    EXPECT_EQ(UpdateSequence.GetStep(0)->m_uID, 0x65BBD566u);
    EXPECT_STREQ(UpdateSequence.GetStep(0)->m_szFunctionText, "xHDRCallback");
    // Two render steps are switched off by ID, and a third is checked to show that the others are
    // not switched off with them.
    EXPECT_FALSE(RenderSequence.IsEnabled(0x9AC55336u));
    EXPECT_FALSE(RenderSequence.IsEnabled(0x081DF5E8u));
    EXPECT_TRUE(RenderSequence.IsEnabled(0x8654D812u));
    // The HDR steps run (and change nothing visible here).
    RenderSequence.GetStep(0)->m_xCallback.Call();
    UpdateSequence.GetStep(0)->m_xCallback.Call();

    // A move of a step that is not there is reported and changes nothing.
    {
        // The capture lasts only for this block, so it covers the one move that is expected to
        // report. The anchor step exists and only the moved one is unknown, which is enough for
        // the move to be refused.
        Kelto_TestAssertCapture xAsserts;
        RenderSequence.MoveAfter(0x12345678u, 0x8654D812u);
        EXPECT_TRUE(xAsserts.Has("Unable to move function, as one or more of the functions specified are not in the list."));
    }
    EXPECT_EQ(StepNames(RenderSequence), asRender);
    // The sequences are global, so they are emptied here rather than left filled for whatever runs
    // next.
    Kelto_Core::ClearFrameSequences();
}

TEST(TalmorFrameSequences, HDRStepsCopyTheirFields)
{
    // Most fields hold their own field number, so a copy from the wrong index shows up: the last
    // of fields 5 to 11 is 5 + 6 = 11, and the last metering value is 1 + 3 = 4.
    Kelto_HDR_Settings xGame = {};
    for (u32 u = 0; u < 4; ++u)
        xGame.afMeteringRect[u] = 1.0f + u;
    for (u32 u = 0; u < 7; ++u)
        xGame.afValue5To11[u] = 5.0f + u;
    xGame.bValue12 = true;
    xGame.bValue13 = false;
    xGame.afValue14To16[0] = xGame.afValue14To16[1] = xGame.afValue14To16[2] = 14.0f;
    xGame.iValue17 = 17;
    xGame.fValue18 = 18.0f;
    // 0 stands for the early step and 1 for the late one. Both copy the fields up to 12.
    for (s32 iLate : {0, 1})
    {
        // The camera starts from the camera defaults.
        Kelto_HDR_Settings xCamera;
        // The merge writes into xCamera in place, so the defaults are copied first to compare with
        // the fields the late step must leave alone.
        const Kelto_HDR_Settings xBefore = xCamera;
        Talmor_Core::MergeHDRSettings(xCamera, xGame, iLate);
        EXPECT_EQ(xCamera.afMeteringRect[3], 4.0f);
        EXPECT_EQ(xCamera.afValue5To11[6], 11.0f);
        EXPECT_TRUE(xCamera.bValue12);
        // Fields 13 to 18 only for the early step.
        EXPECT_EQ(xCamera.bValue13, iLate == 0 ? false : xBefore.bValue13);
        EXPECT_EQ(xCamera.afValue14To16[2], iLate == 0 ? 14.0f : xBefore.afValue14To16[2]);
        EXPECT_EQ(xCamera.iValue17, iLate == 0 ? 17 : xBefore.iValue17);
        EXPECT_EQ(xCamera.fValue18, iLate == 0 ? 18.0f : xBefore.fValue18);
    }
}

// Counts the calls to IsGuid1000, so a test can tell an answer that came from asking apart from
// one given without asking.
u32 g_uLocalPlayerQuestions = 0;
bool IsGuid1000(u32 uGuid)
{
    ++g_uLocalPlayerQuestions;
    return uGuid == 1000;
}

class TalmorHooksTest : public ::testing::Test
{
protected:
    // Runs after each test of the fixture, also when an ASSERT ended it early, so a local-player
    // test, a camera or a time scale set by one test does not reach the next.
    void TearDown() override
    {
        Talmor_Core::SetLocalPlayerTest(nullptr);
        Talmor_Core::ResetState();
    }
    static void SetCameras(u16 uKey)
    {
        // Static so that the lambda can read it without capturing anything, which lets it convert
        // to a plain function pointer. The lambda reports exactly one key as typed.
        static u16 s_uKey;
        s_uKey = uKey;
        Talmor_Core::UpdateDebugKeys([](u16 uTyped) { return uTyped == s_uKey; });
    }
};

TEST_F(TalmorHooksTest, LocalPlayerQuestions)
{
    // Without a local player (the dedicated server) every registered GUID is another's.
    EXPECT_TRUE(Talmor_Core::IsOtherThanLocalPlayer(1000));
    EXPECT_EQ(Talmor_Core::GetShakeCameraIndex(1000), -1);

    Talmor_Core::SetLocalPlayerTest(&IsGuid1000);
    // The counter is global, so it is zeroed before the check that depends on it.
    g_uLocalPlayerQuestions = 0;
    EXPECT_FALSE(Talmor_Core::IsOtherThanLocalPlayer(999));
    EXPECT_EQ(g_uLocalPlayerQuestions, 0u) << "999 is answered without asking";
    EXPECT_FALSE(Talmor_Core::IsOtherThanLocalPlayer(1000));
    EXPECT_TRUE(Talmor_Core::IsOtherThanLocalPlayer(1001));
    EXPECT_EQ(Talmor_Core::GetShakeCameraIndex(1000), 0);
    EXPECT_EQ(Talmor_Core::GetShakeCameraIndex(1001), -1);

    // Handed over as a callback object, the test still answers the same.
    Kelto_CallbackHolderT<Talmor_GuidTestCallback> xHolder;
    xHolder = Talmor_Callback_Function<bool, u32>(&Talmor_Core::IsOtherThanLocalPlayer);
    ASSERT_TRUE(xHolder.IsSet());
    EXPECT_FALSE(xHolder.Get()->Call(999));
    EXPECT_TRUE(xHolder.Get()->Call(1001));
    Kelto_CallbackHolderT<Talmor_GuidTestCallback> xBound;
    // The bound 1000 replaces the argument of the call. 1000 is the local player, so the answer is
    // false, whereas passing 1001 through would have given true.
    xBound = Talmor_Callback_Bound<bool, u32>(&Talmor_Core::IsOtherThanLocalPlayer, 1000);
    EXPECT_FALSE(xBound.Get()->Call(1001)) << "the bound GUID is the one asked about";
    // The holder still has the callback from above, so this also shows that assigning an empty one
    // drops the old one.
    xBound = Talmor_Callback_Function<bool, u32>(nullptr);
    EXPECT_FALSE(xBound.IsSet()) << "an empty callback is not kept";
}

TEST_F(TalmorHooksTest, LookAtTriggersAndShakesFollowTheDebugCameras)
{
    // The rows run in order on the same state, so each starts from the camera the previous one
    // left. The last row therefore checks the way back from an active debug camera, which the
    // first row cannot.
    struct Case
    {
        u16 uKey;
        bool bDebugCamera;
    } axCases[] = {
        {0xE01B, false},
        {0xE01C, true},
        {0xE01D, true},
        {0xE01B, false},
    };
    for (const Case& c : axCases)
    {
        SetCameras(c.uKey);
        EXPECT_EQ(Talmor_Core::IsDebugCameraActive(), c.bDebugCamera) << std::hex << c.uKey;
        EXPECT_EQ(Talmor_Core::CanLookAtTriggersFire(), !c.bDebugCamera) << std::hex << c.uKey;
    }
}

TEST_F(TalmorHooksTest, TimeScaleOverrideAndAudioFactors)
{
    // -1 is the value that means no override, and it is put back below before the audio checks.
    EXPECT_EQ(Talmor_Core::GetTimeScaleOverride(), -1.0f);
    Kelto_CallbackHolderT<Talmor_FloatSetterCallback> xSetter;
    // The bound 0.25 wins over the 3.0 given in the call.
    xSetter = Talmor_Callback_Bound<void, f32>(&Talmor_Core::SetTimeScaleOverride, 0.25f);
    xSetter.Get()->Call(3.0f);
    EXPECT_EQ(Talmor_Core::GetTimeScaleOverride(), 0.25f);
    Talmor_Core::SetTimeScaleOverride(-1.0f);

    EXPECT_EQ(Talmor_Core::GetMaterialAudioFactor(nullptr), 0.0f);
    EXPECT_FLOAT_EQ(Talmor_Core::AUDIO_OCCLUSION_QUOTA, 1.0f / 3000.0f);
    Kelto_Blueprint_System::Reset();
    EXPECT_EQ(Talmor_Core::GetMaterialResponseAudioFactor(0x1234u), 0.0f);
    // The parameter's value is written as the raw bits of a float: 0x3F000000 is 0.5f, the factor
    // read back below. The second blueprint has no parameters, so its factor falls back to 0.
    const TestBlueprint xWithFactor{0x1234u, 0x1234u, 0, {TestParam{0x5535BB6Eu, 0, 1, 0x3F000000u, ""}}};
    const TestBlueprint xWithout{0x5678u, 0x5678u, 0, {}};
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{0xAC705D67u, {xWithFactor, xWithout}}}), false), 0u);
    EXPECT_EQ(Talmor_Core::GetMaterialResponseAudioFactor(0x1234u), 0.5f);
    EXPECT_EQ(Talmor_Core::GetMaterialResponseAudioFactor(0x5678u), 0.0f);

    // A struck material's factor comes from the blueprint its response links to, through the
    // current override map.
    Kelto_MaterialResponse_System::Initialise();
    Kelto_MaterialResponse* pxExisting = nullptr;
    Kelto_MaterialResponse* pxStruck = Kelto_MaterialResponse_System::CreateMaterialResponse(0x51A79DEDu, &pxExisting);
    Kelto_MaterialResponse* pxSwapped = Kelto_MaterialResponse_System::CreateMaterialResponse(0x51A79DEEu, &pxExisting);
    // Two chains are set up: response 0x51A79DED leads to blueprint 0x1234 and factor 0.5, and
    // 0x51A79DEE leads to 0x5678, which has no factor and gives 0.
    pxStruck->m_uBlueprintHash = 0x1234u;
    pxSwapped->m_uBlueprintHash = 0x5678u;
    EXPECT_EQ(Talmor_Core::GetMaterialAudioFactor(pxStruck), 0.5f);
    // A voice's occlusion ray rates its hits the same way, by the material hash of the hit,
    // world or entity alike (an entity hit's material pointer is its owner, not a response).
    EXPECT_EQ(Talmor_Core::GetHitOcclusion(nullptr), 0.0f);
    Kelto_LOS_Result xHit;
    xHit.Initialise(1.0f);
    xHit.m_uMaterialHash = 0x51A79DEDu;
    xHit.m_bHitWorld = true;
    EXPECT_EQ(Talmor_Core::GetHitOcclusion(&xHit), 0.5f);
    xHit.m_bHitWorld = false;
    xHit.m_uEntityHit = 11160u;
    // The pointer is set to something that is not a material response. The factor must still be
    // 0.5, which holds only if it is found through the hash.
    xHit.m_pxMaterial = &xHit;
    EXPECT_EQ(Talmor_Core::GetHitOcclusion(&xHit), 0.5f);
    xHit.m_uMaterialHash = 0x51A79DEEu;
    EXPECT_EQ(Talmor_Core::GetHitOcclusion(&xHit), 0.0f) << "a response without the audio factor";
    // The map replaces 0x51A79DED with 0x51A79DEE. Once it is current, the same pxStruck that gave
    // 0.5 above resolves to the other response and gives 0.
    Kelto_MaterialResponse_System::CreateOverrideMap(0x51A79DEFu, 1)->AddOverride(0x51A79DEDu)->m_uReplacementHash =
        0x51A79DEEu;
    Kelto_MaterialResponse_System::SetCurrentOverrideMap(0x51A79DEFu);
    EXPECT_EQ(Talmor_Core::GetMaterialAudioFactor(pxStruck), 0.0f);
    Kelto_MaterialResponse_System::Shutdown();
    Kelto_Blueprint_System::Reset();
}

TEST_F(TalmorHooksTest, FullScreenEffectsFromBlueprints)
{
    Kelto_Blueprint_System::Reset();
    // One parameter holds a template hash and the other holds zero, so a parameter that is absent
    // and one that is present but empty can be tested apart.
    const TestBlueprint xEffects{0x1111u, 0x1111u, 0, {TestParam{0x2222u, 0, 3, 0xABCDu, ""}, TestParam{0x3333u, 0, 3, 0, ""}}};
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{0x4444u, {xEffects}}}), false), 0u);
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(0x4444u, 0x1111u);
    ASSERT_NE(pxBlueprint, nullptr);

    EXPECT_FALSE(Talmor_Core::SetFSFX(0, 1.0f, 0.5f));
    EXPECT_TRUE(Talmor_Core::SetFSFX(0xABCDu, 1.0f, 0.5f));
    EXPECT_TRUE(Talmor_Core::SetFSFXFromBlueprint(pxBlueprint, 0x2222u, 1.0f, 0.5f));
    EXPECT_FALSE(Talmor_Core::SetFSFXFromBlueprint(pxBlueprint, 0x9999u, 1.0f, 0.5f)) << "a missing parameter";
    EXPECT_FALSE(Talmor_Core::SetFSFXFromBlueprint(pxBlueprint, 0x3333u, 1.0f, 0.5f)) << "a null template";
    EXPECT_TRUE(Talmor_Core::ResetFSFXFromBlueprint(pxBlueprint, 0x2222u));
    EXPECT_FALSE(Talmor_Core::ResetFSFXFromBlueprint(pxBlueprint, 0x3333u));
    EXPECT_FALSE(Talmor_Core::ResetFSFXFromBlueprint(pxBlueprint, 0x9999u));
    {
        // A zero parameter hash is treated as a caller's mistake: it is reported and also returns
        // false. The absent 0x9999 and the empty 0x3333 above are checked only for the false
        // result.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(Talmor_Core::SetFSFXFromBlueprint(pxBlueprint, 0, 1.0f, 0.5f));
        EXPECT_FALSE(Talmor_Core::ResetFSFXFromBlueprint(pxBlueprint, 0));
        EXPECT_TRUE(xAsserts.Has("Parameter-hash not filled in when attempting to set a FSFX."));
        EXPECT_TRUE(xAsserts.Has("Parameter-hash not filled in when attempting to reset a FSFX."));
    }
    Kelto_Blueprint_System::Reset();
}

// An override holds for the blueprint's readers until it is cleared or the level ends; a null blueprint or a zero
// hash changes nothing.
TEST_F(TalmorHooksTest, BlueprintOverridesHoldUntilClearedOrTheLevelEnds)
{
    Kelto_Blueprint_System::Reset();
    const TestBlueprint xHUD{0x1111u, 0x1111u, 0, {TestParam{0x2222u, 0, 0, 7, ""}}};
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{0x4444u, {xHUD}}}), false), 0u);
    Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(0x4444u, 0x1111u);
    ASSERT_NE(pxBlueprint, nullptr);
    // None of these three calls may leave anything behind, so the blueprint must still have no
    // runtime floats afterwards.
    Talmor_Core::SetBlueprintOverride(nullptr, 0x3333u, 1.0f, 0);
    Talmor_Core::ClearBlueprintOverride(nullptr, 0x3333u);
    Talmor_Core::SetBlueprintOverride(pxBlueprint, 0, 1.0f, 0);
    EXPECT_FALSE(pxBlueprint->HasRuntimeFloats());

    // The loaded blueprint has no parameter 0x3333, so the override supplies a value where a
    // reader would otherwise get its default. The default of -1 differs from the overrides used
    // here, which makes a cleared override visible.
    Talmor_Core::SetBlueprintOverride(pxBlueprint, 0x3333u, 0.25f, 0);
    EXPECT_EQ(pxBlueprint->GetBlueprintValueFloat(0x3333u, -1.0f), 0.25f);
    EXPECT_EQ(pxBlueprint->GetBlueprintValueInt(0x2222u, -1), 7) << "the other parameters stay";
    Talmor_Core::ClearBlueprintOverride(pxBlueprint, 0x3333u);
    EXPECT_EQ(pxBlueprint->GetBlueprintValueFloat(0x3333u, -1.0f), -1.0f);

    // No clear call follows this one, so the return to the default can come only from the level
    // reset.
    Talmor_Core::SetBlueprintOverride(pxBlueprint, 0x3333u, 0.5f, 0);
    Talmor_Core::ResetForLevel();
    EXPECT_EQ(pxBlueprint->GetBlueprintValueFloat(0x3333u, -1.0f), -1.0f) << "the level's end clears it";
    Kelto_Blueprint_System::Reset();
}
} // namespace
