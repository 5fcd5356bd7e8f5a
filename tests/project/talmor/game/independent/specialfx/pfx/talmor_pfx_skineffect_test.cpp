// The bone particles of a skin effect and the windowed glint effect, on the engine's particle
// system with real templates, a real animation and a stepped game clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/specialfx/pfx/talmor_glintpfx.h"
#include "project/talmor/game/independent/specialfx/pfx/talmor_pfx_skineffect.h"
#include "project/talmor/game/independent/specialfx/talmor_skineffect.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

namespace
{
using kelto_soundevent_test::SoundEventTest;

// The test templates use neighbouring hashes. 0x51A7B268 and 0x51A7B26F are used further down as
// well, the latter for a source that must stay unregistered, so a new constant has to avoid both.
const u32 uSKIN_PARTICLE = 0x51A7B260u;
const u32 uSKIN_SOURCE_A = 0x51A7B261u;
const u32 uSKIN_SOURCE_B = 0x51A7B262u;
const u32 uSKIN_SOURCE_C = 0x51A7B263u;
const u32 uSKIN_SET = 0x51A7B264u;
const u32 uSKIN_LIT_SET = 0x51A7B265u;
const u32 uGLINT = 0x51A7B266u;
const u32 uSKIN_BLUEPRINT = 0x51A7B267u;
const u32 uGUID_CLIENT_ACTOR = 12950;
// This number also appears as text in the report the glint test expects, so the two must change
// together.
const u32 uGUID_GLINT_OWNER = 12951;
const char* const szSKIN_NAME = "TestLevel78_pfxskin";
const char* const szSKIN_SOUND = "TestLevel78_pfxskin_sound";
const Kelto_Matrix_3x3 xSKIN_IDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);

template <class T>
void SkinConstant(Kelto_Graph<T>& rxGraph, const T& xValue)
{
    // A linear graph with the same value at both ends is constant from 0 to 1, so the results do
    // not depend on how far along its life a particle or source is.
    rxGraph.SetLinear(2, xValue, xValue, 0.0f, 1.0f);
}

// Builds an effect template and hands it to the storage under uHash. The returned pointer is for
// the tests to pass on, not to delete, and is good until the templates are unloaded in TearDown.
Kelto_PFX_Effect_Template* SkinAddSet(u32 uHash, const char* szName, std::initializer_list<u32> auSources, float fDuration,
                                      u32 uFlags, u32 uSound)
{
    Kelto_PFX_Effect_Template* pxSet = new Kelto_PFX_Effect_Template();
    pxSet->m_uNumSources = static_cast<u32>(auSources.size());
    // The array has exactly m_uNumSources entries, and the loop below fills each of them in the
    // order of the list.
    pxSet->m_pxSources.reset(new Kelto_PFX_SourceEntry[auSources.size()]);
    u32 u = 0;
    for (u32 uSource : auSources)
        pxSet->m_pxSources[u++].m_uTemplateHash = uSource;
    pxSet->m_fDuration = fDuration;
    pxSet->m_uFlags = uFlags;
    pxSet->m_uSoundEventHash = uSound;
    SkinConstant(pxSet->m_xLightColourGraph, Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f));
    SkinConstant(pxSet->m_xLightIntensityGraph, 1.0f);
    Kelto_PFX_EffectTemplateStorage::Get().Add(uHash, pxSet, szName);
    return pxSet;
}

// Sets up the whole chain the effects need: a particle template, three sources that use it, three
// sets that use the sources, and a skin with an animation. The sound and the stepped clock come
// from the base fixture.
class PFXSkinEffectTest : public SoundEventTest
{
protected:
    void SetUp() override
    {
        SoundEventTest::SetUp();
        Kelto_CommandConsole::Initialise();
        Kelto_PFX_System::Initialise();
        // The camera count is global, so it is saved here for TearDown to restore.
        m_iCameras = Kelto_Camera::GetNumberOfCameras();
        Kelto_Camera::SetNumberOfCameras(1);
        Kelto_Camera::SetCurrentCamera(0);
        Kelto_Camera::SetActive(true);
        Talmor_SkinEffect::InitialiseSystem();

        Kelto_PFX_Particle_Template* pxParticle = new Kelto_PFX_Particle_Template();
        // Particles live four seconds without variation while a source lasts one, so particles are
        // still alive well after emission ends. The tests on stopping depend on that.
        pxParticle->m_fLifetime = 4.0f;
        pxParticle->m_fLifetimeVariation = 0.0f;
        SkinConstant(pxParticle->m_xSizeGraph, 0.5f);
        SkinConstant(pxParticle->m_xColourGraph, Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f));
        Kelto_PFX_ParticleTemplateStorage::Get().Add(uSKIN_PARTICLE, pxParticle, "pfxskin_particle");
        for (u32 uSource : {uSKIN_SOURCE_A, uSKIN_SOURCE_B, uSKIN_SOURCE_C})
        {
            Kelto_PFX_Source_Template* pxSource = new Kelto_PFX_Source_Template();
            pxSource->m_uParticleTemplateHash = uSKIN_PARTICLE;
            pxSource->m_fDuration = 1.0f;
            pxSource->m_uMaxParticles = 16;
            pxSource->m_uFlags = 0;
            pxSource->m_iParentSource = -1;
            SkinConstant(pxSource->m_xEmissionRateGraph, 8.0f);
            SkinConstant(pxSource->m_xEmissionProbabilityGraph, 1.0f);
            // No speed, direction or acceleration: particles stay where they are emitted, and
            // nothing but the bones decides where they appear.
            SkinConstant(pxSource->m_xSpeedGraph, 0.0f);
            SkinConstant(pxSource->m_xSpeedVariationGraph, 0.0f);
            SkinConstant(pxSource->m_xDirectionGraph, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
            SkinConstant(pxSource->m_xDirectionSpreadGraph, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
            SkinConstant(pxSource->m_xAccelerationGraph, 0.0f);
            SkinConstant(pxSource->m_xTurbulenceGraph, 0.0f);
            Kelto_PFX_SourceTemplateStorage::Get().Add(uSource, pxSource, "pfxskin_source");
        }
        Simple(szSKIN_SOUND, true);
        // This set has a sound and no light, the lit one below a light and no sound, so each
        // feature can be tested apart from the other.
        m_pxSet = SkinAddSet(uSKIN_SET, "pfxskin_set", {uSKIN_SOURCE_A, uSKIN_SOURCE_B, uSKIN_SOURCE_C}, 1.0f, 0,
                             Kelto_GetHashID(szSKIN_SOUND));
        m_pxLitSet = SkinAddSet(uSKIN_LIT_SET, "pfxskin_lit", {uSKIN_SOURCE_A}, 1.0f, Kelto_PFX_Effect::TEMPLATE_HAS_LIGHT, 0);
        SkinAddSet(uGLINT, "pfxskin_glint", {uSKIN_SOURCE_A}, 1.0f, 0, 0);

        // Four bones: 8 and 27 above the threshold of 1, one of exactly 1 and one of 0.5 below.
        if (Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin(szSKIN_NAME, 4))
        {
            pxSkin->m_bHasSectionBoundingBoxes = true;
            // One box per bone, made before the SetBone calls, which index into the vector without
            // growing it.
            pxSkin->m_axSectionBoundingBoxes.assign(4, Kelto_Hierarchy_SectionBoundingBox{});
            // The sides 2, 1, 0.5 and 3 give volumes of 8, 1, 0.125 and 27. Against a threshold of
            // 1 bones 0 and 3 qualify. Setting all four here also undoes any size a previous test
            // changed.
            SetBone(*pxSkin, 0, 2.0f);
            SetBone(*pxSkin, 1, 1.0f);
            SetBone(*pxSkin, 2, 0.5f);
            SetBone(*pxSkin, 3, 3.0f);
            pxSkin->SetCollisionBox(Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 2.0f));
        }
        m_pxAnimation.reset(new Kelto_Animation(Kelto_GetHashID(szSKIN_NAME)));
        // Drops whatever the set-up reported, so that the tests count their own reports alone.
        m_xAsserts.Clear();
    }
    void TearDown() override
    {
        // Users go before what they use: the animation and the live effects first, then the
        // templates the effects were made from, and then the particle system.
        m_pxAnimation.reset();
        Talmor_SkinEffect::ShutdownSystem();
        Kelto_PFX_System::ClearAll();
        Kelto_PFX_System::UnloadTemplates();
        Kelto_PFX_System::Shutdown();
        Kelto_Camera::SetActive(false);
        Kelto_Camera::SetNumberOfCameras(m_iCameras);
        Kelto_CommandConsole::Shutdown();
        SoundEventTest::TearDown();
    }
    // A cube bone box with sides of fSide, so its volume is fSide cubed.
    static void SetBone(Kelto_Hierarchy& rxSkin, u32 uBone, float fSide)
    {
        // Half the side in each direction, so the box is centred on the bone's own origin.
        const float h = fSide * 0.5f;
        rxSkin.m_axSectionBoundingBoxes[uBone].m_xBB = Kelto_Bounding_Box(-h, h, -h, h, -h, h);
        rxSkin.m_axSectionBoundingBoxes[uBone].m_uFlags = Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID;
    }
    // Asks for the skin by the same name again and relies on getting the one the animation uses,
    // so a bone resized through it changes what the next UpdateSources sees.
    static Kelto_Hierarchy& Skin() { return *Kelto_TestAnimationSkin(szSKIN_NAME, 4); }
    static Talmor_PFX_SkinEffect* Make()
    {
        // Create gives an ID, with 0 for failure, and the effect itself is looked up in the
        // particle system. The system owns it, so the tests do not delete the pointer.
        const u32 uID = Talmor_PFX_SkinEffect::Create();
        return uID ? dynamic_cast<Talmor_PFX_SkinEffect*>(Kelto_PFX_System::GetEffect(uID)) : nullptr;
    }

    Kelto_PFX_Effect_Template* m_pxSet = nullptr;
    Kelto_PFX_Effect_Template* m_pxLitSet = nullptr;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    s32 m_iCameras = 0;
};

// The base fixture is parameterised; these tests run once, with the value false.
INSTANTIATE_TEST_SUITE_P(Silent, PFXSkinEffectTest, ::testing::Values(false));
} // namespace

TEST_P(PFXSkinEffectTest, EveryQualifyingBoneGetsASourcePerTemplateAndAClientActorsModelNone)
{
    Talmor_PFX_SkinEffect* px = Make();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetState(), KELTO_PFX_EFFECT_STANDBY) << "made inactive";
    // The second argument is the volume a bone has to exceed. Sources are not made yet; that
    // happens in UpdateSources, once an animation gives the bones.
    px->SetSourceTemplates(m_pxSet, 1.0f);
    EXPECT_EQ(px->GetNumSourceTemplates(), 3u);
    EXPECT_EQ(px->GetNumSounds(), 1u);
    EXPECT_EQ(px->GetLightSet(), nullptr);
    px->UpdateSources(m_pxAnimation.get());
    // Bones 0 and 3: a volume equal to the threshold does not qualify.
    ASSERT_EQ(px->GetNumSourceInfos(), 6u);
    EXPECT_EQ(px->GetBoneCount(), 2u);
    const u32 auTemplates[] = {uSKIN_SOURCE_A, uSKIN_SOURCE_B, uSKIN_SOURCE_C};
    for (u32 u = 0; u < 6; ++u)
    {
        SCOPED_TRACE(u);
        // Entries are grouped by bone and follow the template order within each: 0 to 2 belong to
        // bone 0 and 3 to 5 to bone 3. Entry 4 is thus bone 3 with template 4 % 3 = 1, source B.
        EXPECT_EQ(px->GetBoneAt(u), u < 3 ? 0 : 3);
        ASSERT_NE(px->GetSourceAt(u), nullptr);
        EXPECT_EQ(px->GetSourceAt(u)->GetTemplateHash(), auTemplates[u % 3]);
    }
    // Each source sits on its bone; the effect's bounds hold both bones' boxes there, grown by 0.1.
    Kelto_Vector_3 xBone0, xBone3;
    ASSERT_TRUE(m_pxAnimation->GetBoneTransform(0, &xBone0, nullptr, true));
    ASSERT_TRUE(m_pxAnimation->GetBoneTransform(3, &xBone3, nullptr, true));
    // Were the bones in the same place, the position checks below would pass even with sources on
    // the wrong bone.
    ASSERT_GT((xBone3 - xBone0).Magnitude(), 0.5f) << "the bones stand apart";
    EXPECT_NEAR((px->GetSourceAt(0)->GetPosition() - xBone0).Magnitude(), 0.0f, 1e-5f);
    EXPECT_NEAR((px->GetSourceAt(5)->GetPosition() - xBone3).Magnitude(), 0.0f, 1e-5f);
    const Kelto_Bounding_Box& xBounds = px->GetBoundingBox();
    // Bone 0's box reaches 1.0 from its centre and bone 3's 1.5, half of their sides 2 and 3. The
    // outermost of the two edges, moved out by 0.1, is the expected bound.
    EXPECT_NEAR(xBounds.MinX, std::min(xBone0.x - 1.0f, xBone3.x - 1.5f) - 0.1f, 1e-4f);
    EXPECT_NEAR(xBounds.MaxX, std::max(xBone0.x + 1.0f, xBone3.x + 1.5f) + 0.1f, 1e-4f);
    EXPECT_NEAR(xBounds.MaxZ, std::max(xBone0.z + 1.0f, xBone3.z + 1.5f) + 0.1f, 1e-4f);

    // The same count keeps the sources; a third qualifying bone rebuilds them.
    const Kelto_PFX_Source* pxFirst = px->GetSourceAt(0);
    px->UpdateSources(m_pxAnimation.get());
    EXPECT_EQ(px->GetSourceAt(0), pxFirst);
    // A side of 1.5 gives a volume of 3.375, so bone 2 now qualifies and three bones times three
    // templates make nine entries. They stay in bone order: bone 2 takes 3 to 5 and bone 3 moves
    // to 6 to 8.
    SetBone(Skin(), 2, 1.5f);
    px->UpdateSources(m_pxAnimation.get());
    EXPECT_EQ(px->GetNumSourceInfos(), 9u);
    EXPECT_EQ(px->GetBoneAt(3), 2);
    EXPECT_EQ(px->GetBoneAt(6), 3);

    // A client actor's model carries none.
    Kelto_Entity_System::SetPendingCreationGuid(uGUID_CLIENT_ACTOR);
    Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    // The pending GUID is put back right after construction, so that an entity made later does not
    // take the actor's.
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    ASSERT_EQ(Talmor_ClientEntity_Actor::FindByGUID(uGUID_CLIENT_ACTOR), pxActor);
    Kelto_Animation xActorModel(Kelto_GetHashID(szSKIN_NAME));
    // The model uses the same skin, whose bones do qualify. The link to the client actor through
    // this GUID is what leaves it without sources.
    xActorModel.SetEntityGuid(uGUID_CLIENT_ACTOR);
    Talmor_PFX_SkinEffect* pxOnActor = Make();
    ASSERT_NE(pxOnActor, nullptr);
    pxOnActor->SetSourceTemplates(m_pxSet, 1.0f);
    pxOnActor->UpdateSources(&xActorModel);
    EXPECT_EQ(pxOnActor->GetNumSourceInfos(), 0u);
    delete pxActor;

    // A set naming a template that is not loaded is reported; a lit set lends its lights.
    Kelto_PFX_Effect_Template* pxBroken = SkinAddSet(0x51A7B268u, "pfxskin_broken", {0x51A7B26Fu}, 1.0f, 0, 0);
    Talmor_PFX_SkinEffect* pxOther = Make();
    ASSERT_NE(pxOther, nullptr);
    pxOther->SetSourceTemplates(pxBroken, 1.0f);
    EXPECT_TRUE(m_xAsserts.Has("Unable to add source template with hash 51A7B26F"));
    pxOther->SetSourceTemplates(m_pxLitSet, 1.0f);
    EXPECT_EQ(pxOther->GetLightSet(), m_pxLitSet);
    EXPECT_EQ(m_xAsserts.Count("Failed to find a bone"), 0u);
}

TEST_P(PFXSkinEffectTest, ASourceListThatCannotBeSizedIsRefused)
{
    // The size has to be checked before it wraps. 0x10000 * 0x10000 is 2^32, which is 0 in 32
    // bits, and 0xFFFFFFFF * 2 becomes 0xFFFFFFFE. No templates for five bones is a valid, empty
    // list, so bFits and uEntries are checked separately.
    const struct
    {
        u32 uTemplates;
        u32 uBones;
        bool bFits;
        u32 uEntries;
    } axCases[] = {
        {3, 2, true, 6},
        {0, 5, true, 0},
        {0x10000u, 0x10000u, false, 0},
        {0xFFFFFFFFu, 2, false, 0},
        // Fits in 32 bits as a count but not as the list's bytes.
        {0x10000000u, 1, false, 0},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.uTemplates << " x " << c.uBones);
        // Starts at 77, so a refused size must have set the count to 0 and not left it alone.
        u32 uEntries = 77;
        EXPECT_EQ(Talmor_PFX_SkinEffect::CountSourceInfos(c.uTemplates, c.uBones, uEntries), c.bFits);
        EXPECT_EQ(uEntries, c.uEntries);
    }
}

TEST_P(PFXSkinEffectTest, StatesRestartTheSoundsOnceAndAFinishedEffectGoesInactive)
{
    Talmor_PFX_SkinEffect* px = Make();
    ASSERT_NE(px, nullptr);
    px->SetSourceTemplates(m_pxSet, 1.0f);
    px->UpdateSources(m_pxAnimation.get());

    // An unknown state is reported and changes nothing; the effect stays in standby.
    px->SetState(5);
    EXPECT_TRUE(m_xAsserts.Has("Tried putting Talmor_PFX_SkinEffect into bad state: 5"));
    EXPECT_EQ(px->GetState(), KELTO_PFX_EFFECT_STANDBY);

    // Starting just marks the sounds for a restart. The next UpdateSources plays them and clears
    // the mark, so the handle is valid only after that call.
    px->SetState(0);
    EXPECT_TRUE(px->IsRestartingSounds());
    px->UpdateSources(m_pxAnimation.get());
    EXPECT_FALSE(px->IsRestartingSounds());
    const s32 iHandle = px->GetSoundHandle(0);
    EXPECT_NE(iHandle, -1);
    // Asking for the state the effect is already in must not mark the sounds again; the unchanged
    // handle shows that the first sound is still playing.
    px->SetState(0);
    EXPECT_FALSE(px->IsRestartingSounds()) << "already running";
    px->UpdateSources(m_pxAnimation.get());
    EXPECT_EQ(px->GetSoundHandle(0), iHandle);

    // Running: the sources emit from the bones and start again past their duration.
    for (int i = 0; i < 12; ++i)
    {
        // Twelve steps of 0.125 make 1.5 seconds, past the one-second duration of the sources.
        // UpdateSources places them on the bones before Update advances them.
        m_xClock.StepFrames(1, 0.125f);
        px->UpdateSources(m_pxAnimation.get());
        px->Update();
    }
    bool bParticles = false;
    for (u32 u = 0; u < px->GetNumSourceInfos(); ++u)
        bParticles = bParticles || (px->GetSourceAt(u) && px->GetSourceAt(u)->HasParticles());
    EXPECT_TRUE(bParticles);
    EXPECT_EQ(px->GetState(), KELTO_PFX_EFFECT_RUNNING);

    // Stopping: no new particles, and once the last has died the effect waits inactive, its sound stopped.
    px->SetState(1);
    // Particles live 4 seconds, or 32 steps of 0.125. The limit of 60 steps leaves room for that
    // and keeps the loop from running for ever if the effect does not finish.
    for (int i = 0; i < 60 && px->GetState() == KELTO_PFX_EFFECT_STOPPING; ++i)
    {
        m_xClock.StepFrames(1, 0.125f);
        px->Update();
    }
    EXPECT_EQ(px->GetState(), KELTO_PFX_EFFECT_STANDBY);
    EXPECT_EQ(px->GetSoundHandle(0), -1);

    // A lit set joins the light updates when it starts.
    Talmor_PFX_SkinEffect* pxLit = Make();
    ASSERT_NE(pxLit, nullptr);
    pxLit->SetSourceTemplates(m_pxLitSet, 1.0f);
    // Other effects may be registered already, so the check is for one more than before.
    const u32 uLit = Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_PHOTONS);
    pxLit->SetState(0);
    EXPECT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_PHOTONS), uLit + 1);
    EXPECT_EQ(m_xAsserts.Count("Trying to render"), 0u);
}

TEST_P(PFXSkinEffectTest, ASkinEffectsTransitionRunsAndStopsItsBoneParticles)
{
    Kelto_Blueprint xBlueprint;
    xBlueprint.SetHashes(uSKIN_BLUEPRINT, 0);
    xBlueprint.GetParameterTable().Preallocate(3);
    Kelto_Blueprint_Parameter xSet;
    xSet.m_uHashID = Kelto_GetHashID("PFX");
    xSet.m_xValue.SetHash(uSKIN_SET);
    xBlueprint.GetParameterTable().Add(xSet);
    Kelto_Blueprint_Parameter xThreshold;
    // The threshold parameter is found by this hash. Its value, 1, is the one the direct tests
    // use, so the same six sources are expected.
    xThreshold.m_uHashID = 0x6197E240u;
    xThreshold.m_xValue.SetFloat(1.0f);
    xBlueprint.GetParameterTable().Add(xThreshold);

    // Creating the skin effect also makes its bone particles and their sources, but leaves them in
    // standby until the transition starts them.
    std::unique_ptr<Talmor_SkinEffect> pxSkin(Talmor_SkinEffect::Create(xBlueprint, m_pxAnimation.get()));
    ASSERT_NE(pxSkin, nullptr);
    Talmor_PFX_SkinEffect* px = pxSkin->GetPFXEffect();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetNumSourceInfos(), 6u);
    EXPECT_EQ(px->GetState(), KELTO_PFX_EFFECT_STANDBY);
    EXPECT_EQ(m_xAsserts.Count("Failed to initialise PFX"), 0u);

    // S 0.5 and E 0.75 at 0.02 a frame: running once the value passes 0.5, stopping once it passes 0.75.
    pxSkin->Toggle();
    // The value just before and just after each state change is kept, so the checks can bracket
    // the threshold without naming a frame. The -1 stays if a change does not happen, and the GT
    // checks then fail.
    float fRunningAt = -1.0f, fBeforeRunning = -1.0f, fStoppingAt = -1.0f, fBeforeStopping = -1.0f;
    for (int i = 1; i <= 45; ++i)
    {
        // Both are read before Update, which may change the value and the state in the same call.
        const float fBefore = pxSkin->GetTransitionValue();
        const s32 iBefore = px->GetState();
        m_xClock.StepFrames(1, 0.1f);
        pxSkin->Update();
        if (iBefore != KELTO_PFX_EFFECT_RUNNING && px->GetState() == KELTO_PFX_EFFECT_RUNNING)
            fBeforeRunning = fBefore, fRunningAt = pxSkin->GetTransitionValue();
        if (iBefore != KELTO_PFX_EFFECT_STOPPING && px->GetState() == KELTO_PFX_EFFECT_STOPPING)
            fBeforeStopping = fBefore, fStoppingAt = pxSkin->GetTransitionValue();
    }
    EXPECT_GT(fRunningAt, 0.5f);
    EXPECT_LE(fBeforeRunning, 0.5f);
    EXPECT_GT(fStoppingAt, 0.75f);
    EXPECT_LE(fBeforeStopping, 0.75f);
    // The sound still plays because the effect is stopping, not finished. At 0.02 a frame the
    // value passes 0.75 around frame 38, and the frames left up to 45 last under a second, less
    // than a particle's 4 seconds.
    EXPECT_NE(px->GetSoundHandle(0), -1) << "started with the particles";

    // Destroying the look releases its particles; the next dependency update sweeps them.
    const u32 uHandle = pxSkin->GetParticleEffect();
    pxSkin->Destroy();
    EXPECT_EQ(pxSkin->GetParticleEffect(), 0u);
    Kelto_PFX_System::UpdateDependencies();
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(Kelto_PFX_System::GetEffect(uHandle), nullptr);
}

TEST_P(PFXSkinEffectTest, AGlintPlaysItsWindowOnly)
{
    const Kelto_Vector_3 xAt(1.0f, 2.0f, 3.0f);
    // (0, 0.5): starts fresh and is stopped once half its life has passed.
    const u32 uFresh = Talmor_GlintPFX::Create(xAt, xSKIN_IDENTITY, uGLINT, 0.0f, 0.5f, 1, uGUID_GLINT_OWNER);
    ASSERT_NE(uFresh, 0u);
    Talmor_GlintPFX* pxFresh = dynamic_cast<Talmor_GlintPFX*>(Kelto_PFX_System::GetEffect(uFresh));
    ASSERT_NE(pxFresh, nullptr);
    EXPECT_NE(pxFresh->GetCreationFlags() & Kelto_PFX_Effect::CREATE_MAIN_THREAD, 0u);
    EXPECT_FLOAT_EQ(pxFresh->GetNormalisedAge(), 0.0f);
    const auto* pxFreshSource = dynamic_cast<const Talmor_GlintPFX_Source*>(pxFresh->GetSource(0));
    ASSERT_NE(pxFreshSource, nullptr);
    // A window that starts at 0 needs no ageing, so its source is not treated as a glint and may
    // draw at once.
    EXPECT_FALSE(pxFreshSource->IsGlint());
    EXPECT_TRUE(pxFreshSource->CanRender());
    int iFrames = 0;
    while (pxFresh->GetState() == KELTO_PFX_EFFECT_RUNNING && iFrames < 10)
    {
        m_xClock.StepFrames(1, 0.125f);
        pxFresh->Update();
        ++iFrames;
    }
    // Four steps of 0.125 are 0.5 of the one-second duration, the end of the window. The limit of
    // 10 in the loop keeps an effect that does not stop from hanging the test.
    EXPECT_EQ(iFrames, 4);
    EXPECT_EQ(pxFresh->GetState(), KELTO_PFX_EFFECT_DESTROYED);

    // (0.2, 0.5): starts aged, and its source draws nothing until its first particles are aged to it.
    const u32 uAged = Talmor_GlintPFX::Create(xAt, xSKIN_IDENTITY, uGLINT, 0.2f, 0.5f, 1, uGUID_GLINT_OWNER);
    ASSERT_NE(uAged, 0u);
    Talmor_GlintPFX* pxAged = dynamic_cast<Talmor_GlintPFX*>(Kelto_PFX_System::GetEffect(uAged));
    ASSERT_NE(pxAged, nullptr);
    EXPECT_FLOAT_EQ(pxAged->GetNormalisedAge(), 0.2f);
    auto* pxSource = dynamic_cast<Talmor_GlintPFX_Source*>(pxAged->GetSource(0));
    ASSERT_NE(pxSource, nullptr);
    EXPECT_TRUE(pxSource->IsGlint());
    EXPECT_FLOAT_EQ(pxSource->GetNormalisedAge(), 0.2f);
    // Particles are born with age 0, so drawing them now would show the start of the effect
    // instead of the point 0.2 into it.
    EXPECT_FALSE(pxSource->CanRender());
    for (int i = 0; i < 4 && !pxSource->AreParticlesAged(); ++i)
    {
        m_xClock.StepFrames(1, 0.125f);
        pxAged->Update();
    }
    ASSERT_TRUE(pxSource->AreParticlesAged());
    EXPECT_TRUE(pxSource->CanRender());
    ASSERT_GT(pxSource->GetNumParticles(), 0u);
    // Each particle takes the source's normalised age, so those emitted first do not lag behind
    // the window.
    for (u32 u = 0; u < pxSource->GetNumParticles(); ++u)
        EXPECT_FLOAT_EQ(pxSource->GetParticles()[u].m_fAge, pxSource->GetNormalisedAge());

    // No template: reported, none made; a window the wrong way round is reported.
    EXPECT_EQ(Talmor_GlintPFX::Create(xAt, xSKIN_IDENTITY, 0, 0.0f, 0.5f, 1, uGUID_GLINT_OWNER), 0u);
    EXPECT_TRUE(m_xAsserts.Has("Talmor_GlintPFX::Create called with unset template hash. Creator Guid 12951"));
    // Unlike the missing template, a reversed window is reported but an effect is still made, so
    // the ID is not 0.
    const u32 uBackwards = Talmor_GlintPFX::Create(xAt, xSKIN_IDENTITY, uGLINT, 0.5f, 0.2f, 1, uGUID_GLINT_OWNER);
    EXPECT_TRUE(m_xAsserts.Has("Talmor_GlintPFX::Create ending age is less that starting age"));
    EXPECT_NE(uBackwards, 0u);
}
