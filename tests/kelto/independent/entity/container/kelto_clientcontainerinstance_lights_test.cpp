/*
 * Checks how the corona, light shaft, projector and photon parts of a container turn their
 * definitions into records in the light systems. A test puts a definition in the container set,
 * makes and places the part, then reads the record that the part holds. Tinting takes another
 * path: the modulation is stored on the parent, and a part's colour callback applies it when the
 * record notifies its listener or observer. The fixture starts the light systems before a part is
 * made and destroys the parts before those systems stop.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_lights.h"

#include <gtest/gtest.h>

#include <functional>

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_part_test_support.h"

namespace lights_test
{
using namespace container_part_test;
using Corona = Kelto_ClientContainerInstance_Corona;
using Shaft = Kelto_ClientContainerInstance_LightShaft;
using Projector = Kelto_ClientContainerInstance_Projector;
using Photon = Kelto_ClientContainerInstance_Photon;
// One definition hash per light kind. They must differ, because some tests keep definitions of two
// kinds in the container set at once.
const u32 CORONA = 0x51A7B192u;
const u32 SHAFT = 0x51A7B193u;
const u32 PROJECTOR = 0x51A7B194u;
const u32 PHOTON = 0x51A7B195u;

Kelto_Matrix_3x3 Identity()
{
    Kelto_Matrix_3x3 x;
    x.SetIdentity();
    return x;
}

class LightsTest : public PartFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last; the systems in between are stopped
        // in the reverse order of their start.
        PartFixture::SetUp();
        Kelto_CommandConsole::Initialise();
        Kelto_Corona_System::Initialise();
        Kelto_LightShaft_System::Initialise();
        Kelto_Photon_System::Initialise();
    }
    void TearDown() override
    {
        // The parts give their records back before the systems go.
        for (Kelto_ClientContainerInstance* px : m_apxParts)
            Kelto_Container_System::DestroyClientInstance(px);
        // Emptied so that no pointer to a destroyed part is left in the list when
        // PartFixture::TearDown runs.
        m_apxParts.clear();
        Kelto_Photon_System::Shutdown();
        Kelto_LightShaft_System::Shutdown();
        Kelto_Corona_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
        PartFixture::TearDown();
    }
    // The three colour channels differ so that a swapped channel shows up in a test. The fourth
    // value is the radius: 10 with a modulation alpha of 0.25 gives the 2.5 that the range test
    // expects. A definition has to be complete before Place, which applies it to the record.
    Kelto_Container_Photon& DefinePhoton(u32 uFlags)
    {
        Kelto_Container_Photon& x = Define<Kelto_Container_Photon>(KeltoContainerClass_Photon, PHOTON);
        x.m_xParam.m_afValuesA[0] = 0.8f;
        x.m_xParam.m_afValuesA[1] = 0.6f;
        x.m_xParam.m_afValuesA[2] = 0.4f;
        x.m_xParam.m_afValuesA[3] = 10.0f;
        x.m_xParam.m_uValueE = uFlags;
        return x;
    }
    // fOuter is the full cone angle in radians and comes back as the record's field of view when
    // FLAG_CONE is set. The value at index 7 is kept at half of it, whatever angle a test asks
    // for.
    Kelto_Container_Projector& DefineProjector(u32 uFlags, f32 fOuter)
    {
        Kelto_Container_Projector& x = Define<Kelto_Container_Projector>(KeltoContainerClass_Projector, PROJECTOR);
        x.m_xParam.m_uProjectorFlags = uFlags;
        x.m_xParam.m_afValues[0] = fOuter;
        x.m_xParam.m_afValues[7] = fOuter * 0.5f;
        x.m_xParam.m_afValues[2] = 20.0f;
        return x;
    }
    // Created and placed, as the owner of a tree does.
    template <class T>
    T* Place(u32 uHash)
    {
        T* px = MakeInitialised<T>(uHash);
        // A part that could not be made is returned as null without being placed, so the caller
        // can assert on it. The position (1, 2, 3) has a different value on each axis, and later
        // checks look for x 1 and z 3 in the records.
        if (px)
            px->UpdateTransform(Kelto_Vector_3(1.0f, 2.0f, 3.0f), Identity());
        return px;
    }
    // Only stores the modulation on the parent; a record keeps its old values until its listener
    // or observer is called. The third and fourth arguments are green and blue and the fifth is
    // the alpha, which scales range or cone. Intensity and red are the first two.
    void Tint(const Kelto_ContainerColourModulation& x)
    {
        m_pxParent->m_bTinting = true;
        m_pxParent->m_xTint = x;
    }
};

// A part without graph bits has no callback, and its photon has no listener. With the range bit
// alone the radius becomes 10 * 0.25 = 2.5, while the colour stays at the definition's values
// although the modulation also carries 0.5 for the colour.
TEST_F(LightsTest, OnlyGraphUsersGetACallbackAndTheRangeBitMovesOnlyTheRange)
{
    DefinePhoton(0);
    Photon* pxPlain = Place<Photon>(PHOTON);
    ASSERT_NE(pxPlain->GetPhoton(), nullptr);
    EXPECT_EQ(pxPlain->GetColourCallback(), nullptr);
    EXPECT_FALSE(pxPlain->GetPhoton()->HasListener());
    Destroy(pxPlain);
    // The set is emptied before the same hash is defined again with other flags. The part made
    // from the old definition has to be destroyed first.
    Kelto_Container_System::GetSet().Clear();

    DefinePhoton(Photon::FLAG_GRAPH_RANGE);
    Photon* px = Place<Photon>(PHOTON);
    ASSERT_NE(px->GetColourCallback(), nullptr);
    ASSERT_TRUE(px->GetPhoton()->HasListener());
    Tint(Kelto_ContainerColourModulation(0.5f, 0.5f, 0.5f, 0.5f, 0.25f));
    px->GetPhoton()->NotifyListener();
    EXPECT_FLOAT_EQ(px->GetPhoton()->GetRadius(), 2.5f);
    EXPECT_FLOAT_EQ(px->GetPhoton()->GetColour()[0], 0.8f) << "colour untouched";
    EXPECT_FLOAT_EQ(px->GetPhoton()->GetColour()[2], 0.4f);
}

// With intensity 0.5 and colour (0.5, 1, 2) the definition's (0.8, 0.6, 0.4) becomes (0.2, 0.3,
// 0.4). Blue ends where it began, so it is red, going from 0.2 back to 0.8, that shows the
// definition's colour being restored.
TEST_F(LightsTest, TheDefinitionColourComesBackOnceAfterTintingStops)
{
    DefinePhoton(Photon::FLAG_GRAPH_COLOUR | Photon::FLAG_GRAPH_INTENSITY);
    Photon* px = Place<Photon>(PHOTON);
    Kelto_Photon& rxPhoton = *px->GetPhoton();
    Tint(Kelto_ContainerColourModulation(0.5f, 0.5f, 1.0f, 2.0f, 1.0f));
    rxPhoton.NotifyListener();
    EXPECT_FLOAT_EQ(rxPhoton.GetColour()[0], 0.8f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(rxPhoton.GetColour()[1], 0.6f * 0.5f);
    EXPECT_FLOAT_EQ(rxPhoton.GetColour()[2], 0.4f * 0.5f * 2.0f);
    // The modulation itself stays on the parent; clearing this flag is enough to make the next
    // notification write the definition's colour back.
    m_pxParent->m_bTinting = false;
    rxPhoton.NotifyListener();
    EXPECT_FLOAT_EQ(rxPhoton.GetColour()[0], 0.8f);
    EXPECT_FLOAT_EQ(rxPhoton.GetColour()[2], 0.4f);
    // From then on nothing is written.
    rxPhoton.SetColour(0.1f, 0.1f, 0.1f);
    rxPhoton.NotifyListener();
    EXPECT_FLOAT_EQ(rxPhoton.GetColour()[0], 0.1f);
}

// The cone is the definition's 2.0 times the modulation's alpha, kept between 0 and
// fMAX_CONE_ANGLE. An alpha of 2 would give 4.0 and is capped, and -1 would give -2.0 and ends at
// 0.
TEST_F(LightsTest, AProjectorConeFromTheModulationIsCappedAndSmallChangesAreNotWritten)
{
    DefineProjector(Projector::FLAG_CONE | Projector::FLAG_GRAPH_CONE, 2.0f);
    Projector* px = Place<Projector>(PROJECTOR);
    Kelto_Photon& rxProjector = *px->GetProjector();
    EXPECT_TRUE(rxProjector.IsProjector());
    EXPECT_FLOAT_EQ(rxProjector.GetFieldOfView(), 2.0f);
    struct Step
    {
        f32 fAlpha;
        f32 fExpected;
    };
    // The order matters, because a new angle is compared with the one the record holds. 1.0004
    // gives 2.0008, too close to the 2.0 from the definition to be written; 1.001 gives 2.002,
    // which is far enough from that same 2.0.
    const Step axSteps[] = {
        {1.0004f, 2.0f},
        {1.001f, 2.002f},
        {2.0f, Projector::fMAX_CONE_ANGLE},
        {3.0f, Projector::fMAX_CONE_ANGLE},
        {0.5f, 1.0f},
        {-1.0f, 0.0f},
    };
    for (const Step& s : axSteps)
    {
        Tint(Kelto_ContainerColourModulation(1.0f, 1.0f, 1.0f, 1.0f, s.fAlpha));
        rxProjector.NotifyListener();
        // The tolerance is much finer than the skipped change of 0.0008, so writing that small
        // step would fail here.
        EXPECT_NEAR(rxProjector.GetFieldOfView(), s.fExpected, 1e-5f) << s.fAlpha;
        // The limit is spelt out as a number, 150 degrees in radians, so the check does not depend
        // on the constant that the part itself uses.
        EXPECT_LE(rxProjector.GetFieldOfView(), 2.6179939f);
    }
}

TEST_F(LightsTest, FallOffAndCoronaColoursFromTheDefinition)
{
    const struct
    {
        f32 fT;
        f32 fExponent;
    } axFalloff[] = {{0.99f, 100.0f}, {0.995f, 100.0f}, {0.5f, 2.0f}, {0.0f, 1.0f}, {0.75f, 4.0f}};
    // The expected exponent is 1 / (1 - t), capped at 100: 0.5 gives 2, 0.75 gives 4 and 0 gives
    // 1. 0.995 would give 200 and gets the same 100 as 0.99.
    for (const auto& c : axFalloff)
    {
        DefinePhoton(0).m_xParam.m_afValuesD[1] = c.fT;
        Photon* px = Place<Photon>(PHOTON);
        EXPECT_FLOAT_EQ(px->GetPhoton()->GetFalloffExponent(), c.fExponent) << c.fT;
        Destroy(px);
        Kelto_Container_System::GetSet().Clear();
    }
    Kelto_Container_Corona& xCorona = Define<Kelto_Container_Corona>(KeltoContainerClass_Corona, CORONA);
    // Each channel is limited to the range 0 to 100 when the definition is applied: 250 becomes
    // 100, -1 becomes 0, and 50 passes unchanged.
    xCorona.m_xParam.m_xColour = Kelto_RGBA(250.0f, -1.0f, 50.0f, 1.0f);
    Corona* px = Place<Corona>(CORONA);
    const Kelto_Corona* pxRecord = Kelto_Corona_System::GetCoronaPointer(px->GetCoronaHandle());
    ASSERT_NE(pxRecord, nullptr);
    EXPECT_EQ(pxRecord->m_afColour[0], 100.0f);
    EXPECT_EQ(pxRecord->m_afColour[1], 0.0f);
    EXPECT_EQ(pxRecord->m_afColour[2], 50.0f);
    EXPECT_EQ(pxRecord->m_xPosition.z, 3.0f);
}

// Each kind with its switchable bit and a look at whether its record is lit.
struct Kind
{
    const char* szName;
    u32 uHash;
    std::function<void(LightsTest&, bool bSwitchable)> fnDefine;
    // Answers false for a part without a record as well as for one that is switched off, so a test
    // that expects darkness should also see the light come back on.
    std::function<bool(Kelto_ClientContainerInstance&)> fnIsLit;
};

class LightsKindsTest : public LightsTest
{
protected:
    std::vector<Kind> Kinds()
    {
        return {
            {"corona", CORONA,
             [](LightsTest& t, bool b) {
                 // The cast is needed because Define is a protected member: code inside
                 // LightsKindsTest may reach it through its own type, but not through a LightsTest
                 // reference. It holds as long as fnDefine is given a LightsKindsTest.
                 static_cast<LightsKindsTest&>(t)
                     .Define<Kelto_Container_Corona>(KeltoContainerClass_Corona, CORONA)
                     .m_xParam.m_uMode = b ? (u32)Corona::FLAG_SWITCHABLE : 0u;
             },
             [](Kelto_ClientContainerInstance& x) {
                 const Kelto_Corona* px = Kelto_Corona_System::GetCoronaPointer(static_cast<Corona&>(x).GetCoronaHandle());
                 return px && !px->IsOptionSet(Kelto_Corona::OPTION_HIDDEN);
             }},
            {"light shaft", SHAFT,
             [](LightsTest& t, bool b) {
                 static_cast<LightsKindsTest&>(t)
                     .Define<Kelto_Container_LightShaft>(KeltoContainerClass_LightShaft, SHAFT)
                     .m_xParam.m_xCorona.m_uMode = b ? (u32)Corona::FLAG_SWITCHABLE : 0u;
             },
             [](Kelto_ClientContainerInstance& x) {
                 const Kelto_LightShaft* px = static_cast<Shaft&>(x).GetLightShaft();
                 return px && px->m_bEnabled;
             }},
            {"projector", PROJECTOR,
             [](LightsTest& t, bool b) {
                 // The fade start of 30 is what this kind's fnIsLit compares with, so the two
                 // numbers have to be changed together.
                 static_cast<LightsKindsTest&>(t).DefineProjector(b ? (u32)Projector::FLAG_SWITCHABLE : 0u, 1.0f).m_xParam.m_fS = 30.0f;
             },
             [](Kelto_ClientContainerInstance& x) {
                 // Switched off, the projector loses its distance fade.
                 const Kelto_Photon* px = static_cast<Projector&>(x).GetProjector();
                 return px && px->GetFadeStart() == 30.0f;
             }},
            {"photon", PHOTON,
             [](LightsTest& t, bool b) { static_cast<LightsKindsTest&>(t).DefinePhoton(b ? (u32)Photon::FLAG_SWITCHABLE : 0u); },
             [](Kelto_ClientContainerInstance& x) {
                 const Kelto_Photon* px = static_cast<Photon&>(x).GetPhoton();
                 return px && px->IsActive();
             }},
        };
    }
};

// Runs each kind with and without its switchable bit. SetEnabled(false) clears the instance's
// enabled flag in both cases, but the record goes dark only when the bit is set; a fixed light
// keeps shining.
TEST_F(LightsKindsTest, SwitchingFollowsTheSwitchableBit)
{
    for (const Kind& k : Kinds())
        for (bool bSwitchable : {false, true})
        {
            SCOPED_TRACE(testing::Message() << k.szName << (bSwitchable ? " switchable" : " fixed"));
            k.fnDefine(*this, bSwitchable);
            // The base type is enough for creation by hash, which lets one loop serve the four
            // kinds. fnIsLit casts back to the real type.
            Kelto_ClientContainerInstance* px = Place<Kelto_ClientContainerInstance>(k.uHash);
            ASSERT_NE(px, nullptr);
            EXPECT_TRUE(k.fnIsLit(*px));
            px->SetEnabled(false);
            EXPECT_FALSE(px->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED));
            EXPECT_EQ(k.fnIsLit(*px), !bSwitchable);
            px->SetEnabled(true);
            EXPECT_TRUE(k.fnIsLit(*px));
            Destroy(px);
            Kelto_Container_System::GetSet().Clear();
        }
}

TEST_F(LightsKindsTest, ALightMadeWhileDisabledIsOffOnceItsDefinitionIsApplied)
{
    for (const Kind& k : Kinds())
    {
        SCOPED_TRACE(k.szName);
        k.fnDefine(*this, true);
        // Made but not initialised, unlike in Place, so that SetEnabled can be called before the
        // definition has been applied.
        Kelto_ClientContainerInstance* px = Make<Kelto_ClientContainerInstance>(k.uHash);
        ASSERT_NE(px, nullptr);
        // No record yet: the switch has nothing to act on.
        px->SetEnabled(false);
        Initialise(*px);
        px->UpdateTransform(Kelto_Vector_3(0.0f, 1.0f, 0.0f), Identity());
        EXPECT_FALSE(k.fnIsLit(*px));
        px->SetEnabled(true);
        // Also proves that the record exists, since the check for darkness above would pass
        // without one.
        EXPECT_TRUE(k.fnIsLit(*px));
        Destroy(px);
        Kelto_Container_System::GetSet().Clear();
    }
}

TEST_F(LightsTest, CoronasAndShaftsTakeTheModulationTheirBitsAsk)
{
    Kelto_Container_Corona& xCorona = Define<Kelto_Container_Corona>(KeltoContainerClass_Corona, CORONA);
    xCorona.m_xParam.m_uMode = Corona::FLAG_GRAPH_COLOUR | Corona::FLAG_GRAPH_INTENSITY;
    xCorona.m_xParam.m_xColour = Kelto_RGBA(4.0f, 2.0f, 1.0f, 1.0f);
    Corona* pxCorona = Place<Corona>(CORONA);
    Kelto_Corona& rxCorona = *Kelto_Corona_System::GetCoronaPointer(pxCorona->GetCoronaHandle());
    ASSERT_EQ(rxCorona.m_pxObserver, pxCorona->GetColourCallback());
    Tint(Kelto_ContainerColourModulation(0.5f, 0.5f, 1.0f, 2.0f, 1.0f));
    // The observer is called by hand, as if the corona had just been seen. The definition's (4, 2,
    // 1) times intensity 0.5 and colour (0.5, 1, 2) gives 1 in each channel.
    rxCorona.m_pxObserver->OnCoronaVisible(rxCorona);
    EXPECT_FLOAT_EQ(rxCorona.m_afColour[0], 1.0f);
    EXPECT_FLOAT_EQ(rxCorona.m_afColour[1], 1.0f);
    EXPECT_FLOAT_EQ(rxCorona.m_afColour[2], 1.0f);

    Kelto_Container_LightShaft& xShaft = Define<Kelto_Container_LightShaft>(KeltoContainerClass_LightShaft, SHAFT);
    xShaft.m_xParam.m_xCorona.m_uMode = Corona::FLAG_GRAPH_COLOUR;
    xShaft.m_xParam.m_xCorona.m_xColour = Kelto_RGBA(0.5f, 0.5f, 0.5f, 1.0f);
    Shaft* pxShaft = Place<Shaft>(SHAFT);
    Kelto_LightShaft& rxShaft = *pxShaft->GetLightShaft();
    ASSERT_EQ(rxShaft.m_pxObserver, pxShaft->GetColourCallback());
    // Colour without intensity: (1, 1, 1) times the modulation's colour; the shaft's corona too
    // once it has a texture.
    rxShaft.m_iSourceTexture = 2;
    // The modulation set for the corona is still on the parent. The further colour becomes (0.5,
    // 1, 2), and the source colour is the definition's 0.5 times that, (0.25, 0.5, 1).
    rxShaft.m_pxObserver->OnLightShaftVisible(rxShaft);
    EXPECT_FLOAT_EQ(rxShaft.m_xFurtherColour.r, 0.5f);
    EXPECT_FLOAT_EQ(rxShaft.m_xFurtherColour.b, 2.0f);
    EXPECT_FLOAT_EQ(rxShaft.m_xFurtherColour.a, 1.0f);
    EXPECT_FLOAT_EQ(rxShaft.m_xSourceColour.r, 0.25f);
    EXPECT_FLOAT_EQ(rxShaft.m_xSourceColour.b, 1.0f);

    // Another record than the part's own is reported, and the work goes on.
    Kelto_TestAssertCapture xReports;
    Kelto_Corona xStranger;
    pxCorona->UpdateFromGraphColour(xStranger);
    EXPECT_TRUE(xReports.Has("UpdateFromGraphColour(): Mismatch between corona pointers."));
    // The stranger receives the colour worked out from the part's own definition, 4 * 0.5 * 0.5 =
    // 1.
    EXPECT_FLOAT_EQ(xStranger.m_afColour[0], 1.0f);
}

// A photon and a projector go through the same steps. Their order matters: the refusal to follow
// has to be seen before SetExternallyControlled, after which SetTransform moves the light.
TEST_F(LightsTest, TheLightFollowsThePartOnlyWhenTeleportedOrExternallyControlled)
{
    DefinePhoton(0);
    DefineProjector(0, 1.0f);
    Photon* pxPhoton = Place<Photon>(PHOTON);
    Projector* pxProjector = Place<Projector>(PROJECTOR);
    const Kelto_Photon* apx[] = {pxPhoton->GetPhoton(), pxProjector->GetProjector()};
    Kelto_ClientContainerInstance* apxParts[] = {pxPhoton, pxProjector};
    Kelto_Matrix_3x3 xTurned;
    xTurned.SetIdentity();
    // A quarter turn about the y axis, whose row stays as the identity left it.
    xTurned[0][0] = xTurned[2][2] = 0.0f;
    xTurned[0][2] = 1.0f;
    xTurned[2][0] = -1.0f;
    for (u32 u = 0; u < 2; ++u)
    {
        SCOPED_TRACE(u);
        EXPECT_EQ(apx[u]->GetPosition().z, 3.0f) << "placed where the part stands";
        apxParts[u]->SetTransform(Kelto_Vector_3(7.0f, 0.0f, 0.0f), Identity(), false);
        EXPECT_EQ(apx[u]->GetPosition().x, 1.0f) << "not externally controlled: the light stays";
        apxParts[u]->Teleport(Kelto_Vector_3(7.0f, 0.0f, 0.0f), Identity());
        EXPECT_EQ(apx[u]->GetPosition().x, 7.0f);
        apxParts[u]->SetExternallyControlled();
        // The position is the one the teleport left, so only the orientation differs; a test for
        // movement alone would miss this change.
        apxParts[u]->SetTransform(Kelto_Vector_3(7.0f, 0.0f, 0.0f), xTurned, false);
        EXPECT_EQ(apx[u]->GetOrientation()[0][2], 1.0f) << "a turn alone is taken";
        apxParts[u]->SetTransform(Kelto_Vector_3(8.0f, 0.0f, 0.0f), xTurned, false);
        EXPECT_EQ(apx[u]->GetPosition().x, 8.0f);
    }
}

TEST_F(LightsTest, ACallbackWhosePartIsGoneOrOfAnotherKindDoesNothing)
{
    DefinePhoton(Photon::FLAG_GRAPH_COLOUR);
    Photon* px = Place<Photon>(PHOTON);
    // Copied out because the callback is reached through the part, which is destroyed further down
    // while the identifier is still needed.
    const Kelto_ContainerInstance_Identifier xIdentifier = px->GetColourCallback()->m_xIdentifier;
    Kelto_Photon* pxOther = Kelto_Photon_System::CreatePhoton();
    ASSERT_NE(pxOther, nullptr);
    pxOther->SetColour(0.3f, 0.3f, 0.3f);
    // Tinting has to be on for the test to mean something: a callback that did resolve would have
    // a colour to write over the 0.3.
    Tint(Kelto_ContainerColourModulation(1.0f, 0.5f, 0.5f, 0.5f, 1.0f));
    {
        // Resolving to a photon part, but asked as a projector's callback: not its kind.
        Kelto_TestAssertCapture xReports;
        Kelto_ContainerProjectorColourCallback(xIdentifier).UpdateColour(*pxOther);
        EXPECT_FLOAT_EQ(pxOther->GetColour()[0], 0.3f);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    Destroy(px);
    Kelto_TestAssertCapture xReports;
    // The right kind of callback this time, but its identifier no longer leads to a part. It has
    // to leave the photon alone without reporting anything.
    Kelto_ContainerPhotonColourCallback(xIdentifier).UpdateColour(*pxOther);
    EXPECT_FLOAT_EQ(pxOther->GetColour()[0], 0.3f);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    // This photon was created by the test and belongs to no part, so nothing in the fixture's list
    // gives it back.
    Kelto_Photon_System::DestroyPhoton(pxOther);
}

// The system is stopped before the part is made, so no photon can be had. Enabling, teleporting
// and the getters must then cope with a null record and raise no report.
TEST_F(LightsTest, WithoutAPhotonSystemThePartHoldsNothingAndSaysNothing)
{
    Kelto_Photon_System::Shutdown();
    DefinePhoton(Photon::FLAG_GRAPH_COLOUR | Photon::FLAG_SWITCHABLE);
    Kelto_TestAssertCapture xReports;
    Photon* px = Place<Photon>(PHOTON);
    px->SetEnabled(false);
    px->Teleport(Kelto_Vector_3(5.0f, 0.0f, 0.0f), Identity());
    EXPECT_EQ(px->GetPhoton(), nullptr);
    EXPECT_EQ(px->GetColourCallback(), nullptr);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    Destroy(px);
    // Started again so that TearDown finds the system running when it shuts it down.
    Kelto_Photon_System::Initialise();
}
} // namespace lights_test
