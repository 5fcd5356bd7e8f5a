// Mesh render effects through their factory, and the X-ray tuning items on the real console.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_varrepository.h"
#include "project/talmor/game/independent/rendering/talmor_meshrendereffect.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
// Ends in a dot, so an item's full name is this prefix followed directly by its suffix.
const std::u16string sXRAY_PREFIX = u"Talmor.BulletCam.X-Ray.";

// Effects made by the factory go back through its Delete, so the smart pointer must not use plain
// delete. It also frees the effect when an ASSERT leaves a test early.
struct EffectDeleter
{
    void operator()(Talmor_MeshRenderEffect* pxEffect) const { Talmor_MeshRenderEffect::Delete(pxEffect); }
};
using EffectPtr = std::unique_ptr<Talmor_MeshRenderEffect, EffectDeleter>;

// Each test gets a started console and a started effect system. The tuning values behind the items
// are static and are shared by the tests of a run.
class MeshRenderEffectTest : public ::testing::Test
{
protected:
    // The console comes first because InitialiseSystem registers its tuning items there.
    void SetUp() override
    {
        Kelto_CommandConsole::Initialise();
        Talmor_MeshRenderEffect::InitialiseSystem();
    }
    // Values are put back while the console can still take them, so the loop has to run before the
    // shutdowns. It covers three items; a test that changes another one has to restore it itself.
    void TearDown() override
    {
        // The tuning outlives the console: later tests start from the defaults again.
        for (const char* sz : {"SphereScaleFactorDefault 1", "SHOffset -0.5", "InnerCapsuleFactor 1"})
            Set(sz);
        Talmor_MeshRenderEffect::ShutdownSystem();
        Kelto_CommandConsole::Shutdown();
    }
    // "<item suffix> <value>": whether the console took the value.
    static bool Set(const std::string& sLine)
    {
        // Splits at the first space, which the line must contain. "SHOffset -0.5" sets the item
        // "Talmor.BulletCam.X-Ray.SHOffset" to "-0.5". Characters are widened one by one, so the
        // line has to be plain ASCII.
        const size_t uSpace = sLine.find(' ');
        const std::u16string sName = sXRAY_PREFIX + std::u16string(sLine.begin(), sLine.begin() + uSpace);
        const std::u16string sValue(sLine.begin() + uSpace + 1, sLine.end());
        bool bTaken = false;
        // The call's own result and bTaken must both be true, so an item that is not found and a
        // value that is refused both give false.
        return Kelto_CommandConsole::SetVarFromString(sName.c_str(), sValue.c_str(), &bTaken) && bTaken;
    }
    static float Get(const std::string& sSuffix)
    {
        return Kelto_CommandConsole::GetVar_Float(("Talmor.BulletCam.X-Ray." + sSuffix).c_str());
    }
    static u32 CountXRayItems()
    {
        u32 uCount = 0;
        // Walks the console's linked list of items. rfind with position 0 can match at the start
        // alone, which makes it a "starts with" test.
        for (const Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::GetFirstVar(); pxVar;
             pxVar = pxVar->m_pxNext)
            if (std::u16string(pxVar->GetName()).rfind(sXRAY_PREFIX, 0) == 0)
                ++uCount;
        return uCount;
    }
};

TEST_F(MeshRenderEffectTest, FactoryMakesOnlyTheXRayEffect)
{
    Kelto_TestAssertCapture xAsserts;
    // The literal 1 pins the type's number; the next test uses the named constant instead.
    EffectPtr pxEffect(Talmor_MeshRenderEffect::Create(1));
    ASSERT_NE(pxEffect, nullptr);
    EXPECT_EQ(pxEffect->GetType(), 1u);
    EXPECT_FALSE(pxEffect->IsEnabled());
    // The type number is just a value the effect reports, while the dynamic cast checks the class
    // that was really made.
    const auto* pxXRay = dynamic_cast<Talmor_MeshRenderEffect_XRay*>(pxEffect.get());
    ASSERT_NE(pxXRay, nullptr);
    EXPECT_FLOAT_EQ(pxXRay->GetSphereRadius(), 0.25f);
    EXPECT_FLOAT_EQ(pxXRay->GetInnerSphereRadius(), 0.075f);
    EXPECT_TRUE(pxXRay->IsInnerSphereEnabled());
    pxEffect->Render();
    EXPECT_EQ(xAsserts.Count(), 0u);

    // The numbers on either side of the one valid type: both must give null and a report that
    // names the number.
    for (u32 uType : {0u, 2u})
    {
        Kelto_TestAssertCapture xUnknown;
        EXPECT_EQ(Talmor_MeshRenderEffect::Create(uType), nullptr) << uType;
        EXPECT_TRUE(xUnknown.Has("Unknown MeshRenderEffect Type " + std::to_string(uType))) << uType;
    }
    Talmor_MeshRenderEffect::Delete(nullptr);
}

TEST_F(MeshRenderEffectTest, XRaySphereFollowsItsSettersAndTheScaleFactor)
{
    EffectPtr pxEffect(Talmor_MeshRenderEffect::Create(Talmor_MeshRenderEffect::TYPE_XRAY));
    auto* pxXRay = static_cast<Talmor_MeshRenderEffect_XRay*>(pxEffect.get());
    pxXRay->SetEnabled(true);
    EXPECT_TRUE(pxXRay->IsEnabled());

    pxXRay->SetSphereCentre(Kelto_Vector_3(1.0f, -2.0f, 3.5f));
    // One setter has to move both centres, the sphere's own and the one used for rendering.
    for (const Kelto_Vector_3* pxCentre : {&pxXRay->GetSphereCentre(), &pxXRay->GetRenderCentre()})
    {
        EXPECT_FLOAT_EQ(pxCentre->x, 1.0f);
        EXPECT_FLOAT_EQ(pxCentre->y, -2.0f);
        EXPECT_FLOAT_EQ(pxCentre->z, 3.5f);
    }

    // A radius of zero is what turns the inner sphere off; there is no separate switch in use
    // here.
    pxXRay->SetInnerSphereRadius(0.0f);
    EXPECT_FALSE(pxXRay->IsInnerSphereEnabled());
    pxXRay->SetInnerSphereRadius(0.1f);
    EXPECT_TRUE(pxXRay->IsInnerSphereEnabled());
    EXPECT_FLOAT_EQ(pxXRay->GetInnerSphereRadius(), 0.1f);

    // The scale is applied when a radius is read, not when it is set, so it reaches an effect that
    // already exists: 0.25 * 2 = 0.5 and 0.1 * 2 = 0.2. TearDown sets the factor back to 1.
    ASSERT_TRUE(Set("SphereScaleFactorDefault 2"));
    EXPECT_FLOAT_EQ(pxXRay->GetSphereRadius(), 0.5f);
    EXPECT_FLOAT_EQ(pxXRay->GetInnerSphereRadius(), 0.2f);
}

TEST_F(MeshRenderEffectTest, TuningItemsKeepTheirRanges)
{
    struct Case
    {
        const char* szLine;
        bool bTaken;
    };
    // Limits are inclusive: -200 and 200 are taken for SHOffset, and 0.5 beyond either is refused.
    // The order of the rows matters, because the checks after the loop expect the last value
    // taken, 200 and 1.
    const Case axCases[] = {
        {"SHOffset -200", true},          {"SHOffset 200", true},          {"SHOffset 200.5", false},
        {"SHOffset -200.5", false},       {"InnerCapsuleFactor 0", true},  {"InnerCapsuleFactor 1", true},
        {"InnerCapsuleFactor 1.01", false}, {"InnerCapsuleFactor -0.01", false},
        {"SphereFadeOffset -1000000", true}, {"SphereFadeWidth -0.1", false},
    };
    Kelto_TestAssertCapture xAsserts;
    for (const Case& rxCase : axCases)
        EXPECT_EQ(Set(rxCase.szLine), rxCase.bTaken) << rxCase.szLine;
    // A refused value leaves the last one taken.
    EXPECT_FLOAT_EQ(Get("SHOffset"), 200.0f);
    EXPECT_FLOAT_EQ(Get("InnerCapsuleFactor"), 1.0f);
    // TearDown does not reset this item, so the large offset is removed here.
    Set("SphereFadeOffset 0");
}

TEST_F(MeshRenderEffectTest, ItemsAreRegisteredOnceWithTheirDefaults)
{
    // An exact count, repeated after the second initialisation: adding or removing an item means
    // changing both numbers.
    EXPECT_EQ(CountXRayItems(), 23u);
    struct Default
    {
        const char* szSuffix;
        float fValue;
    };
    // These are read from the live items, so they hold only if earlier tests restored what they
    // changed.
    const Default axFloats[] = {{"SphereBlackScaleFactor", 1.45f}, {"SHOffset", -0.5f},
                                {"SHCameraMultiplier", 0.45f},     {"InnerSphereFadePower", 3.1f},
                                {"InnerSphereGradient", 9.0f},     {"InnerSphereColourB", 0.0f}};
    for (const Default& rxDefault : axFloats)
        EXPECT_FLOAT_EQ(Get(rxDefault.szSuffix), rxDefault.fValue) << rxDefault.szSuffix;
    EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("Talmor.BulletCam.X-Ray.Toggle.SoftEdge"));
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("Talmor.BulletCam.X-Ray.Toggle.IntersectCapsuleToSkin"));
    for (const Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::GetFirstVar(); pxVar; pxVar = pxVar->m_pxNext)
        if (std::u16string(pxVar->GetName()).rfind(sXRAY_PREFIX, 0) == 0)
        {
            EXPECT_EQ(pxVar->GetCategory(), 1u);
            // Reachable from the operator's console.
            EXPECT_TRUE(pxVar->GetAccessFlags() & 1u);
        }

    // The next match initialises again over the items of the first.
    ASSERT_TRUE(Set("SHOffset 7.5"));
    // Just the effect system is restarted; the console and its items stay. The value 7.5 is not
    // the default, so finding it afterwards shows that the second start neither added items again
    // nor reset them.
    Talmor_MeshRenderEffect::ShutdownSystem();
    Kelto_TestAssertCapture xAsserts;
    Talmor_MeshRenderEffect::InitialiseSystem();
    EXPECT_FALSE(xAsserts.Has("already exists")) << xAsserts.Count();
    EXPECT_EQ(xAsserts.Count(), 0u);
    EXPECT_EQ(CountXRayItems(), 23u);
    EXPECT_FLOAT_EQ(Get("SHOffset"), 7.5f);
}
} // namespace
