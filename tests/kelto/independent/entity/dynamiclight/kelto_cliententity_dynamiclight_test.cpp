/*
 * Builds the client halves of dynamic lights and light shafts from serialised create messages and
 * checks what they pass on to the objects that light the scene. Join writes a description and a
 * fade state, wraps them in a message and lets the light create itself from it; Step then runs
 * whole frames so that flicker, fades and parent movement take effect. In most tests the photons
 * and shafts are doubles installed by the fixture, which record the values they were given. One
 * test installs the real corona, shaft and photon code instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/dynamiclight/kelto_cliententity_dynamiclight.h"
#include "kelto/independent/entity/lightshaft/kelto_cliententity_lightshaft.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"
#include "kelto/independent/specialfx/kelto_lightshaft_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/dynamiclight/kelto_lighting_test_doubles.h"
#include "tests/kelto/independent/entity/objective/kelto_objective_test_support.h"

using namespace kelto_objective_test;
using namespace kelto_lighting_test;

namespace
{
typedef Kelto_ClientEntity_DynamicLight Light;
typedef Kelto_ClientEntity_LightShaft Shaft;
typedef Kelto_DynamicLight_Description Desc;
typedef Kelto_DynamicLight_FadeState State;
// Lights take this GUID and the next few, up to 6153 in these tests, which keeps them clear of the
// shaft and the parent.
const u32 LIGHT = 6150;
const u32 SHAFT = 6160;
const u32 PARENT = 6165;

// The least physical object a light can follow. Kelto_Entity is a virtual base, so this most
// derived class has to initialise it itself. The interpolator is removed so that tests place the
// parent through SetPositionAndOrientation.
class Parent : public Kelto_ClientEntity_PhysicalObject
{
public:
    explicit Parent(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject)
    {
        SetInterpolator(nullptr);
    }
};

class ClientLightTest : public ObjectiveFixture
{
protected:
    void SetUp() override
    {
        ObjectiveFixture::SetUp();
        // Has to come before the first Join, since a light asks for its photon while it is being
        // created.
        Kelto_DynamicLight_Lighting::Install(&m_xLighting);
        Kelto_LightShaft_Objects::Install(&m_xShafts);
        Kelto_Timers::SetGameTimeScale(1.0f);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the doubles are still installed; the pointers to
        // these members are cleared afterwards.
        ObjectiveFixture::TearDown();
        // The time scale is global and the flicker test sets it to 0, so it is put back for
        // whatever runs next.
        Kelto_Timers::SetGameTimeScale(1.0f);
        Kelto_DynamicLight_Lighting::Install(nullptr);
        Kelto_LightShaft_Objects::Install(nullptr);
    }
    // Returns a message that the caller must free. The sender's GUID becomes the GUID of the
    // entity created from it.
    static Kelto_Message* CreateMessage(u16 usClass, u32 uGuid, const std::vector<u8>& auc)
    {
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)auc.size(), usClass, auc.data());
        pxMessage->SetFromGuid(uGuid);
        return pxMessage;
    }
    // The client half as a server light with this description and fade state makes it.
    static Light* Join(u32 uGuid, const Desc& d, const State* pxState = nullptr)
    {
        // The default state is derived from the description, as for a light that has never faded.
        // A caller passes its own state to imitate a client that joins after a fade.
        State xState;
        xState.InitialiseFromDescription(d);
        // The description goes first and the fade state second. The light reads them in the same
        // order from one buffer, so neither may move.
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) {
            d.WriteToChunkStream(x);
            (pxState ? *pxState : xState).WriteToChunkStream(x);
        });
        Kelto_Message* pxMessage = CreateMessage(KeltoEntityClass_DynamicLight, uGuid, auc);
        Light* px = static_cast<Light*>(Light::CreateFromCreateMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        // Creation from the message is the first step and this is the second; tests look at the
        // photon after both.
        px->PostCreateInitialise();
        return px;
    }
    // A shaft's create message holds the description alone, with no fade state behind it.
    static Shaft* JoinShaft(u32 uGuid, const Kelto_LightShaft_Description& d)
    {
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { d.WriteToChunkStream(x); });
        Kelto_Message* pxMessage = CreateMessage(KeltoEntityClass_LightShaft, uGuid, auc);
        Shaft* px = static_cast<Shaft*>(Shaft::CreateFromCreateMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        return px;
    }
    // The cast holds as long as LightingDouble supplies the photons, so do not use it once
    // InstallPhotonLighting has run. A light without a photon gives null.
    static PhotonDouble* PhotonOf(Light* px) { return static_cast<PhotonDouble*>(px->GetPhoton()); }
    // One frame as the entity system runs it.
    void Step(f64 dSeconds = 1.0 / 32.0)
    {
        // Time moves before the entities update, so they work with the new frame. The default step
        // of 1/32 s has an exact binary form, so eight steps make 0.25 s without rounding.
        Frame(dSeconds);
        Kelto_Entity_System::Update();
    }

    LightingDouble m_xLighting;
    ShaftObjectsDouble m_xShafts;
};
} // namespace

TEST_F(ClientLightTest, CreateMessagesOnlyAndTheProjectorsProjection)
{
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Light::CreateFromCreateMessage(nullptr), nullptr);
        EXPECT_TRUE(xCapture.Has("No message to create from!"));
        // The class is right but the message ID is not, so the refusal rests on the ID.
        Kelto_Message* pxOther = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, KeltoEntityClass_DynamicLight);
        EXPECT_EQ(Light::CreateFromCreateMessage(pxOther), nullptr);
        EXPECT_TRUE(xCapture.Has("can only create from create message"));
        Kelto_Network::FreeMessage(pxOther);
    }
    // The registry makes the client half of class 71 from its create message.
    const Kelto_EntityClass_Client* pxClass = Kelto_EntityClass_Registry::GetClientClass(KeltoEntityClass_DynamicLight);
    ASSERT_NE(pxClass, nullptr);
    EXPECT_EQ(pxClass->m_pfnCreateFromCreateMsg, &Light::CreateFromCreateMessage);

    Desc d;
    d.m_iKind = Desc::KIND_PROJECTOR;
    d.m_fFieldOfView = 0.8f;
    d.m_fNearDistance = 0.5f;
    d.m_fFarDistance = 20.0f;
    d.m_uFlags |= Desc::FLAG_ORTHOGRAPHIC;
    d.m_xPosition = Kelto_Vector_3(1, 2, 3);
    Light* pxOrtho = Join(LIGHT, d);
    EXPECT_EQ(Light::FindByGUID(LIGHT), pxOrtho);
    ASSERT_NE(PhotonOf(pxOrtho), nullptr);
    const Kelto_Photon_Setup& xOrtho = PhotonOf(pxOrtho)->m_xSetup;
    EXPECT_TRUE(xOrtho.m_bParallel);
    EXPECT_TRUE(xOrtho.m_bFrustum);
    EXPECT_FALSE(xOrtho.m_bSpotlight);
    // A projector passes its near and far distances as the inner and outer radius of the photon.
    EXPECT_EQ(xOrtho.m_fInnerRadius, 0.5f);
    EXPECT_EQ(xOrtho.m_fOuterRadius, 20.0f);
    EXPECT_EQ(PhotonOf(pxOrtho)->m_xPosition.z, 3.0f);
    EXPECT_EQ(pxOrtho->GetPhotonHandle(), PhotonOf(pxOrtho)->GetHandle());

    d.m_uFlags &= ~static_cast<u32>(Desc::FLAG_ORTHOGRAPHIC);
    Light* pxPerspective = Join(LIGHT + 1, d);
    EXPECT_FALSE(PhotonOf(pxPerspective)->m_xSetup.m_bParallel);
    EXPECT_EQ(PhotonOf(pxPerspective)->m_xSetup.m_fFieldOfView, 0.8f);

    // Deactivation removes the photon; activation builds a new one.
    Kelto_Photon_Interface* pxFirst = pxPerspective->GetPhoton();
    // The old pointer must not be dereferenced after this. It is kept to ask the double whether
    // that photon still lives.
    pxPerspective->SetActive(false);
    EXPECT_EQ(pxPerspective->GetPhoton(), nullptr);
    EXPECT_FALSE(m_xLighting.IsLive(pxFirst));
    // Without a photon the handle is -1, so callers can tell this state from a real handle.
    EXPECT_EQ(pxPerspective->GetPhotonHandle(), -1);
    pxPerspective->SetActive(true);
    ASSERT_NE(pxPerspective->GetPhoton(), nullptr);

    // Without a free photon the light runs without one.
    m_xLighting.m_bPhotonsAvailable = false;
    Light* pxNone = Join(LIGHT + 2, d);
    EXPECT_EQ(pxNone->GetPhoton(), nullptr);
    // Runs a frame with no photon, where an update that used the pointer unchecked would crash.
    Step();

    Kelto_TestAssertCapture xCapture;
    d.m_iKind = 7;
    // Photons are available again, so the missing photon below comes from the unknown kind and not
    // from a lack of free ones.
    m_xLighting.m_bPhotonsAvailable = true;
    Light* pxUnknown = Join(LIGHT + 3, d);
    EXPECT_TRUE(xCapture.Has("Unknown dynamic light type (7)."));
    EXPECT_EQ(pxUnknown->GetPhoton(), nullptr);
}

TEST_F(ClientLightTest, TheColourGraphsAlphaScalesConesAndRange)
{
    Desc d;
    d.m_uFlags |= Desc::FLAG_ALPHA_SCALES_SIZE;
    // Both ends of the graph have alpha 0.5, so the factor is 0.5 at whatever point the graph is
    // read.
    d.m_xColourGraph.Initialise(8, Kelto_RGBA(1, 1, 1, 0.5f), Kelto_RGBA(1, 1, 1, 0.5f), 0.0f, 1.0f);
    d.m_fRange = 12.0f;
    d.m_fFieldOfView = 1.0f;
    d.m_fInnerConeAngle = 0.4f;

    d.m_iKind = Desc::KIND_SPOTLIGHT;
    Light* pxSpot = Join(LIGHT, d);
    EXPECT_TRUE(pxSpot->IsInUpdateList()) << "the alpha flag needs per-frame updates";
    Step();
    PhotonDouble* pxPhoton = PhotonOf(pxSpot);
    // The field of view is the outer cone angle: 1.0 times 0.5 gives 0.5, and the inner angle of
    // 0.4 becomes 0.2.
    EXPECT_FLOAT_EQ(pxPhoton->m_fOuterAngle, 0.5f);
    EXPECT_FLOAT_EQ(pxPhoton->m_afCone[0], 0.2f);
    EXPECT_FLOAT_EQ(pxPhoton->m_afCone[1], 0.5f);
    EXPECT_TRUE(pxPhoton->m_xSetup.m_bSpotlight);

    d.m_iKind = Desc::KIND_OMNI;
    d.m_fAttenuationStart = 0.75f;
    Light* pxOmni = Join(LIGHT + 1, d);
    Step();
    // The range scales in the same way: 12 times 0.5 is 6.
    EXPECT_FLOAT_EQ(PhotonOf(pxOmni)->m_afRadii[1], 6.0f);
    EXPECT_EQ(PhotonOf(pxOmni)->m_afRadii[0], 0.0f);
    // The scale is 1 / (1 - start), so a start of 0.75 gives 4. A start of 1 would divide by zero,
    // which the next case covers.
    EXPECT_FLOAT_EQ(PhotonOf(pxOmni)->m_xSetup.m_fAttenuationScale, 4.0f);
    // A falloff that starts at the range itself ends in a hard edge rather than dividing by zero.
    d.m_fAttenuationStart = 1.0f;
    EXPECT_EQ(PhotonOf(Join(LIGHT + 2, d))->m_xSetup.m_fAttenuationScale, 0.0f);
}

TEST_F(ClientLightTest, FlickerFollowsGameTimeAndStopsWhilePaused)
{
    Desc d;
    d.m_uFlags |= Desc::FLAG_ON_OFF_FLICKER;
    // Equal minimum and maximum take the chance out of the phase lengths, so changes can be
    // counted exactly.
    d.m_fOnTimeMin = d.m_fOnTimeMax = d.m_fOffTimeMin = d.m_fOffTimeMax = 0.25f;
    Light* px = Join(LIGHT, d);
    // A phase of 0.25 s is eight frames of 1/32 s.
    std::vector<bool> abLit;
    for (int i = 0; i < 32; ++i)
    {
        Step();
        // Red above zero stands for lit, which is enough because an off phase turns the colour
        // black.
        abLit.push_back(PhotonOf(px)->m_afColour[0] > 0.0f);
    }
    int iChanges = 0;
    for (size_t u = 1; u < abLit.size(); ++u)
        iChanges += abLit[u] != abLit[u - 1];
    // 32 frames make 1 s, with changes at 0.25, 0.5, 0.75 and 1 s. The last one falls on the final
    // frame and is still counted.
    EXPECT_EQ(iChanges, 4) << "a change every 0.25 s of game time, the last at 1 s";
    // Eight frames are one phase, so each frame must show the opposite of the one eight frames
    // before.
    for (size_t u = 8; u < abLit.size(); ++u)
        EXPECT_EQ(abLit[u], abLit[u - 8] ? false : true) << u;

    Kelto_Timers::SetGameTimeScale(0.0f);
    const bool bHeld = PhotonOf(px)->m_afColour[0] > 0.0f;
    // 40 frames are 1.25 s, or five phases, so a light that followed unscaled time would be caught
    // changing.
    for (int i = 0; i < 40; ++i)
    {
        Step();
        ASSERT_EQ(PhotonOf(px)->m_afColour[0] > 0.0f, bHeld) << "paused game time holds the phase";
    }

    // Random flicker scales by the game time scale: paused, the factor is 1.
    Desc xRandom;
    xRandom.m_uFlags |= Desc::FLAG_RANDOM_FLICKER;
    // A constant graph of 1 leaves the random factor as the one thing that can dim the light.
    xRandom.m_xFlickerGraph.Initialise(8, 1.0f, 1.0f, 0.0f, 1.0f);
    xRandom.m_afColour[1] = 0.5f;
    Light* pxRandom = Join(LIGHT + 1, xRandom);
    Step();
    EXPECT_FLOAT_EQ(PhotonOf(pxRandom)->m_afColour[1], 0.5f);
    Kelto_Timers::SetGameTimeScale(1.0f);
    bool bDimmed = false;
    for (int i = 0; i < 8; ++i)
    {
        Step();
        const f32 f = PhotonOf(pxRandom)->m_afColour[1];
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 0.5f);
        // The values are random, so the test checks bounds on each frame and asks that at least
        // one of the eight is dimmed.
        bDimmed |= f < 0.5f;
    }
    EXPECT_TRUE(bDimmed);
}

TEST_F(ClientLightTest, AFollowedParentCarriesTheLightAndItsDeathHidesIt)
{
    Parent* pxParent = new Parent(PARENT);
    // With no rotation the parent offset is added unchanged: (10, 0, 0) plus (0, 1, 0) gives (10,
    // 1, 0).
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    pxParent->SetPositionAndOrientation(Kelto_Vector_3(10, 0, 0), Kelto_Quat(xIdentity), 0.0f);
    Desc d;
    d.m_uParentGuid = PARENT;
    d.m_xParentOffset = Kelto_Vector_3(0, 1, 0);
    Light* px = Join(LIGHT, d);
    Step();
    EXPECT_TRUE(px->GetFadeState().m_uFlags & State::FLAG_FOLLOWING_PARENT);
    EXPECT_FALSE(px->GetFadeState().m_uFlags & State::FLAG_HIDDEN);
    EXPECT_EQ(PhotonOf(px)->m_xPosition.x, 10.0f);
    EXPECT_EQ(PhotonOf(px)->m_xPosition.y, 1.0f);
    // Out of the updatable list, the light follows through the entity system's per-frame transforms.
    EXPECT_FALSE(px->IsInUpdateList());
    pxParent->SetPositionAndOrientation(Kelto_Vector_3(20, 0, 0), Kelto_Quat(xIdentity), 0.0f);
    Step();
    EXPECT_EQ(PhotonOf(px)->m_xPosition.x, 20.0f);

    // The first transform update that finds the parent dying hides the light.
    pxParent->MarkForDestruction();
    // Called directly, before a frame can remove the marked parent, so the light meets it while it
    // is dying but still there.
    px->UpdateTransformIfNeeded();
    EXPECT_TRUE(px->GetFadeState().m_uFlags & State::FLAG_HIDDEN);
    EXPECT_FALSE(px->GetFadeState().m_uFlags & State::FLAG_FOLLOWING_PARENT);
    EXPECT_FALSE(PhotonOf(px)->m_bActive);
    // Once it is gone the light stays hidden.
    Step();
    Step();
    // This lookup also finds marked entities, so null proves that the parent is really gone and
    // not just marked.
    EXPECT_EQ(Kelto_ClientEntity_PhysicalObject::FindByGUIDIncludingMarked(PARENT), nullptr);
    EXPECT_TRUE(px->GetFadeState().m_uFlags & State::FLAG_HIDDEN);
    EXPECT_FALSE(PhotonOf(px)->m_bActive);
}

TEST_F(ClientLightTest, ALightFollowsTheMarkerItsParentNodeNamesElseTheOffset)
{
    // A skin whose marker stands half a unit above the model's origin.
    const char* const szSkin = "DynamicLightTest_parent_skin";
    const u32 uMarker = 0x6165A001u;
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin(szSkin, 1);
    ASSERT_NE(pxSkin, nullptr);
    // Adds the marker when the skin has none, so a skin that already has one, for example on a
    // repeated run, does not get a second.
    if (pxSkin->GetSkeleton().m_axMarkerPoints.empty())
        Kelto_TestAnimationSkinMarker(pxSkin, uMarker);
    struct Case
    {
        const char* szWhat;
        u32 uNode;
        bool bWithSkin;
        f32 fY;
    };
    // The marker gives a height of 0.5 and the offset one of 2, so the light's height tells which
    // of the two was used. Each of the last three rows removes one condition for following the
    // marker.
    const Case axCases[] = {
        {"the marker", uMarker, true, 0.5f},
        {"a node the skin lacks: the offset", 0x6165A002u, true, 2.0f},
        {"no animation: the offset", uMarker, false, 2.0f},
        {"no node: the offset", 0, true, 2.0f},
    };
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    u32 uGuid = LIGHT;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        Parent* pxParent = new Parent(PARENT);
        if (c.bWithSkin)
            pxParent->GetSkinInstance().SetSkinAndAnimID(Kelto_GetHashID(szSkin), 0, 0, 0.0f);
        // The parent stands at height 0, so the light's height is the marker's or the offset's own
        // value.
        pxParent->SetPositionAndOrientation(Kelto_Vector_3(10, 0, 0), Kelto_Quat(xIdentity), 0.0f);
        Desc d;
        d.m_uParentGuid = PARENT;
        d.m_xParentOffset = Kelto_Vector_3(0, 2, 0);
        d.m_uParentNodeHash = c.uNode;
        Light* px = Join(uGuid++, d);
        Step();
        EXPECT_FLOAT_EQ(PhotonOf(px)->m_xPosition.x, 10.0f);
        EXPECT_FLOAT_EQ(PhotonOf(px)->m_xPosition.y, c.fY);
        // Each round creates a parent under the same GUID, so light and parent must be gone before
        // the next one. Two frames are run for this after marking.
        px->MarkForDestruction();
        pxParent->MarkForDestruction();
        Step();
        Step();
    }
}

TEST_F(ClientLightTest, ALightDrivesItsShaftUntilTheLinkIsDropped)
{
    Kelto_LightShaft_Description xShaft;
    // The shaft comes first because the light takes hold of it while joining; the checks below run
    // without a frame in between.
    Shaft* pxShaft = JoinShaft(SHAFT, xShaft);
    ASSERT_NE(pxShaft->GetShaftObject(), nullptr);
    // A borrowed pointer: the double's list keeps ownership of the shaft object.
    ShaftDouble* pxObject = m_xShafts.m_axShafts.back().get();

    Desc d;
    d.m_uLightShaftGuid = SHAFT;
    d.m_xPosition = Kelto_Vector_3(4, 5, 6);
    d.m_afColour[0] = 0.5f;
    Light* px = Join(LIGHT, d);
    EXPECT_EQ(px->GetLinkedShaftGuid(), SHAFT);
    EXPECT_TRUE(pxShaft->IsDrivenByLight());
    EXPECT_EQ(pxObject->m_xPosition.x, 4.0f);
    EXPECT_FLOAT_EQ(pxObject->m_xColour.r, 0.5f);
    // The shaft takes the light's colour, here red 0.5, but its alpha is full.
    EXPECT_FLOAT_EQ(pxObject->m_xColour.a, 1.0f);
    EXPECT_TRUE(pxObject->m_bVisible);

    // Deactivating the driven shaft leaves its visibility to the light.
    pxShaft->SetActive(false);
    EXPECT_TRUE(pxObject->m_bVisible);
    pxShaft->SetActive(true);

    // Naming no shaft hands it back: own transform and visibility, white.
    px->EditDescription().m_uLightShaftGuid = KELTO_GUID_UNREGISTERED;
    // Editing the description does not drop the link at once. The light reports that it needs
    // updates until one has compared the two.
    EXPECT_TRUE(px->NeedsUpdates());
    px->Update();
    EXPECT_EQ(px->GetLinkedShaftGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(pxShaft->IsDrivenByLight());
    // The shaft returns to the position in its own description, which is the origin here, and no
    // longer stands at the light.
    EXPECT_EQ(pxObject->m_xPosition.x, 0.0f);
    EXPECT_EQ(pxObject->m_xColour.r, 1.0f);
    EXPECT_EQ(pxObject->m_xColour.g, 1.0f);
    EXPECT_TRUE(pxObject->m_bVisible);
    // With the link dropped, nothing is left that would need work on each frame.
    EXPECT_FALSE(px->NeedsUpdates());
}

TEST_F(ClientLightTest, TheSpecialEffectsGiveALightItsCoronaAndTheShaftEntityItsShaft)
{
    Kelto_Corona_System::Initialise();
    Kelto_LightShaft_System::Initialise();
    // Replaces the fixture's lighting double with the real photon code, so the checks below read
    // the corona and shaft systems instead of photon doubles.
    Light::InstallPhotonLighting();
    Kelto_LightShaft_Description xShaft;
    Shaft* pxShaft = JoinShaft(SHAFT, xShaft);
    // Slot 0 is the first shaft made since Initialise, so it must be the one the entity holds.
    Kelto_LightShaft* pxObject = Kelto_LightShaft_System::GetLightShaft(0);
    ASSERT_NE(pxObject, nullptr);
    EXPECT_EQ(pxShaft->GetShaftObject(), pxObject);
    EXPECT_EQ(pxObject->m_fEndRadius, 2.0f) << "the description's far half-width";

    Desc d;
    d.m_uFlags |= Desc::FLAG_CORONA | Desc::FLAG_CORONA_OPTION;
    d.m_fCoronaSize = 1.5f;
    d.m_fCoronaParameter = 0.25f;
    d.m_xPosition = Kelto_Vector_3(4, 5, 6);
    d.m_uLightShaftGuid = SHAFT;
    Light* px = Join(LIGHT, d);
    const Kelto_Corona* pxCorona = Kelto_Corona_System::GetCoronaPointer(0);
    ASSERT_NE(pxCorona, nullptr);
    EXPECT_EQ(pxCorona->m_xPosition, Kelto_Vector_3(4, 5, 6));
    EXPECT_EQ(pxCorona->m_fRadius, 1.5f);
    EXPECT_EQ(pxCorona->m_fParameter, 0.25f);
    EXPECT_TRUE(pxCorona->IsOptionSet(Kelto_Corona::OPTION_RENDER_B));
    // The driven shaft stands at the light and is bounded there.
    EXPECT_EQ(px->GetLinkedShaftGuid(), SHAFT);
    EXPECT_EQ(pxObject->m_xPosition, Kelto_Vector_3(4, 5, 6));
    // The bounds have to move together with the shaft, not just its position.
    EXPECT_TRUE(pxObject->m_xBounds.Contains(Kelto_Vector_3(4, 5, 6)));

    // Without the corona flag the corona goes.
    px->EditDescription().m_uFlags &= ~Desc::FLAG_CORONA;
    // The edited flags take effect through this call, which brings the light in line with its
    // description.
    px->ResetFromDescription();
    EXPECT_EQ(Kelto_Corona_System::GetCoronaPointer(0), nullptr);

    // Undone in the reverse order of the set-up, before the fixture clears its own installs.
    Light::UninstallPhotonLighting();
    Kelto_LightShaft_System::Shutdown();
    Kelto_Corona_System::Shutdown();
}

TEST_F(ClientLightTest, SunlightRegistersTheConsoleVariableOnce)
{
    Kelto_CommandConsole::Initialise();
    Desc d;
    d.m_iKind = Desc::KIND_OMNI;
    // An omni light is joined first to show that a lit light of another kind does not add the
    // variable.
    Join(LIGHT + 2, d);
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(u"Render.CSM.AttachSunToCamera")) << "only a sunlight offers it";
    d.m_iKind = Desc::KIND_SUNLIGHT;
    Light* pxA = Join(LIGHT, d);
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Render.CSM.AttachSunToCamera")) << "a sunlight made lit offers it";
    ASSERT_NE(Kelto_CommandConsole::FindVar(u"Render.CSM.AttachSunToCamera"), nullptr);
    EXPECT_EQ(Kelto_CommandConsole::FindVar(u"Render.CSM.AttachSunToCamera")->GetAccessFlags(), 1u)
        << "the operator's console reaches it";
    Light* pxB = Join(LIGHT + 1, d);
    EXPECT_TRUE(PhotonOf(pxA)->m_xSetup.m_bSunlight);
    EXPECT_TRUE(pxA->NeedsUpdates());
    {
        Kelto_TestAssertCapture xCapture;
        // Each pass removes the photon and builds a new one, so the registration is reached again
        // for both lights. A second attempt to add the variable would be reported, and the count
        // must stay 0.
        for (Light* px : {pxA, pxB})
        {
            px->SetActive(false);
            px->SetActive(true);
        }
        EXPECT_EQ(xCapture.Count(), 0u);
    }
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Render.CSM.AttachSunToCamera"));
    Kelto_CommandConsole::Shutdown();
}

TEST_F(ClientLightTest, ALateJoinerShowsTheServersCurrentValues)
{
    Desc d;
    d.m_fRange = 10.0f;
    d.m_fIntensity = 1.0f;
    // The server's fade ended with red at 0.25, range 4 and intensity 2.
    State xState;
    xState.InitialiseFromDescription(d);
    // The order is red, green, blue, intensity, range. The values differ from the description's,
    // so a light that used the description would show.
    const f32 afEnded[State::NUM_VALUES] = {0.25f, 1.0f, 1.0f, 2.0f, 4.0f};
    for (u32 u = 0; u < State::NUM_VALUES; ++u)
        xState.m_afStart[u] = xState.m_afDestination[u] = xState.m_afCurrent[u] = afEnded[u];
    Light* px = Join(LIGHT, d, &xState);
    // The photon gets colour times intensity: 0.25 times 2 is 0.5 for red, and 1 times 2 is 2 for
    // green.
    EXPECT_FLOAT_EQ(PhotonOf(px)->m_afColour[0], 0.5f);
    EXPECT_FLOAT_EQ(PhotonOf(px)->m_afColour[1], 2.0f);
    EXPECT_FLOAT_EQ(PhotonOf(px)->m_afRadii[1], 4.0f);
    // Start, destination and current value are equal, so no fade is running and no updates are
    // needed.
    EXPECT_FALSE(px->IsInUpdateList());

    // A client update with the same destination starts nothing; one without data changes nothing.
    Kelto_Msg_DynamicLight_ClientUpdate xUpdate;
    xUpdate.FromFadeState(xState);
    u8 aucUpdate[Kelto_Msg_DynamicLight_ClientUpdate::uSIZE];
    xUpdate.Serialise(aucUpdate);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CLIENTUPDATE, std::vector<u8>(aucUpdate, aucUpdate + sizeof(aucUpdate))));
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CLIENTUPDATE));
    EXPECT_FALSE(px->GetFadeState().m_uFlags & State::FLAG_VALUE_FADE);
    // A record short of its 16 bytes is not read, and neither is a fade short of its 28; both are reported.
    Kelto_TestAssertCapture xCapture;
    // A new destination and a duration of 1 s would start a fade if the record were read, so the
    // missing flag below proves that it was dropped.
    xUpdate.m_fDestRange = 9.0f;
    xUpdate.m_fFadeDuration = 1.0f;
    xUpdate.Serialise(aucUpdate);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CLIENTUPDATE, std::vector<u8>(aucUpdate, aucUpdate + sizeof(aucUpdate) - 1)));
    EXPECT_FALSE(px->GetFadeState().m_uFlags & State::FLAG_VALUE_FADE);
    EXPECT_FLOAT_EQ(px->GetFadeState().m_afCurrent[State::VALUE_RANGE], 4.0f);

    // A fade payload shorter than its 28 bytes starts nothing; a whole one runs on the client.
    Kelto_Message_DynamicLightFade xFade;
    xFade.m_fRange = 8.0f;
    xFade.m_fDuration = 1.0f;
    // Names the range as the value to fade; colour and intensity are not part of the request.
    xFade.m_uFlags = Kelto_Message_DynamicLightFade::FLAG_RANGE;
    u8 aucFade[Kelto_Message_DynamicLightFade::uSIZE];
    xFade.Serialise(aucFade);
    // One byte short of 28, the closest length that must still be refused.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_DYNAMICLIGHT_FADE, std::vector<u8>(aucFade, aucFade + 27)));
    EXPECT_FALSE(px->GetFadeState().m_uFlags & State::FLAG_VALUE_FADE);
    EXPECT_TRUE(xCapture.Has("15 bytes of data, 16 needed")) << xCapture.Text();
    EXPECT_TRUE(xCapture.Has("27 bytes of data, 28 needed")) << xCapture.Text();
    EXPECT_TRUE(Deliver(px, KELTO_MSG_DYNAMICLIGHT_FADE, std::vector<u8>(aucFade, aucFade + sizeof(aucFade))));
    EXPECT_TRUE(px->IsInUpdateList());
    for (int i = 0; i < 48; ++i)
        Step();
    // 48 frames are 1.5 s, longer than the fade of 1 s, so the range has reached 8 and must stay
    // there.
    EXPECT_FLOAT_EQ(PhotonOf(px)->m_afRadii[1], 8.0f);
}
