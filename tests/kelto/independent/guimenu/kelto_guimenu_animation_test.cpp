/*
 * Drives the menu element that shows an animated model, from its settings through its updates to
 * its drawing. The skin and animation are stored first; an update then makes the instance, and
 * later animation changes act on that instance's controller. Rendering points the shared camera
 * through the element's rectangle, calls a draw hook and puts the camera back, so the fixture
 * installs a hook that notes the camera at that moment. The last test builds blocks of several
 * versions and reads them through the factory.
 */
#include "kelto/independent/guimenu/kelto_guimenu_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_elementtestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Element_Animation AnimationElement;

const char* const MODEL_TEST_SKIN = "gui_model_test_skin";

void ModelTestAnim(const char* szName)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // The animation is found again by name in later tests, and one that already has bones was
    // filled by an earlier setup and is left alone.
    if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim) || !pxAnim->BoneAnims.empty())
        return;
    pxAnim->Initialise(2, 1.0f, true);
    // Three tracks, to match the three given for the test skin. Each moves from 0 to 1 along x
    // between the keys at 0 and 1 second.
    for (s32 t = 0; t < 3; ++t)
    {
        pxAnim->GetBoneAnim(t)->Initialise(2, false);
        pxAnim->SetKeyFrame(Kelto_Vector_3(0, 0, 0), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxAnim->SetKeyFrame(Kelto_Vector_3(1, 0, 0), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
    }
    // Comes last because it works from the key frames set above.
    pxAnim->MakeCompressedKeyFrames();
}

// The camera as the model is drawn with it.
struct ModelDraw
{
    u32 uDraws = 0;
    Kelto_Camera_Viewport xViewport;
    Kelto_Vector_3 xPosition;
    f32 fHorizontalFOV = 0.0f;
    f32 fVerticalFOV = 0.0f;
    // Starts as true, so a draw that didn't happen can't pass for one with a settled camera.
    bool bCameraChanged = true;
};
// The hook is a plain function with no user pointer, so it finds the running test's record here.
// It is set before the hook is installed and cleared after the hook is removed.
ModelDraw* g_pxModelDraw = nullptr;
void RecordModelDraw(Kelto_Animation&, const AnimationElement&)
{
    // The camera has to be read inside the hook, since it is restored before Render returns.
    ++g_pxModelDraw->uDraws;
    g_pxModelDraw->xViewport = Kelto_Camera::GetViewport();
    g_pxModelDraw->xPosition = Kelto_Camera::GetPosition();
    g_pxModelDraw->fHorizontalFOV = Kelto_Camera::GetHorizontalFOV();
    g_pxModelDraw->fVerticalFOV = Kelto_Camera::GetCurrentVerticalFOV();
    g_pxModelDraw->bCameraChanged = Kelto_Camera::HasChanged();
}
const Kelto_GUIMenu_AnimationHooks g_xModelDrawRecorder = {&RecordModelDraw};

Kelto_AnimationController_Animation* ModelController(const AnimationElement& rx)
{
    // Null both without an instance and when the controller found under the element's ID is of
    // another kind.
    return rx.GetInstance() ? dynamic_cast<Kelto_AnimationController_Animation*>(
                                  rx.GetInstance()->GetControllerAnimation(rx.GetID()))
                            : nullptr;
}
} // namespace

class GUIMenuAnimationTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        m_pxClock = std::make_unique<Kelto_TestClock>();
        Kelto_TestAnimationSkin(MODEL_TEST_SKIN, 3);
        ModelTestAnim("gui_model_anim_a");
        ModelTestAnim("gui_model_anim_b");
        Kelto_Camera::ResetModule();
        Kelto_Camera::ResetCurrentCamera();
        g_pxModelDraw = &m_xDraw;
        Kelto_GUIMenu_AnimationHooks::Set(&g_xModelDrawRecorder);
        m_pxClock->StepFrames(1);
    }
    void TearDown() override
    {
        // The hook goes first, so that no draw can reach the record once its pointer is null. The
        // clock is released before the base class is taken down.
        Kelto_GUIMenu_AnimationHooks::Set(nullptr);
        g_pxModelDraw = nullptr;
        Kelto_Camera::ResetModule();
        m_pxClock.reset();
        GUIMenuConsoleTest::TearDown();
    }

    // Stores the skin in slot 0 and the animation with flags 1. No instance exists until the first
    // Update.
    static void Setup(AnimationElement& rx)
    {
        rx.SetName("Model");
        rx.UpdatePathHashID();
        rx.SetSkin(Kelto_GetHashID(MODEL_TEST_SKIN), 0);
        rx.SetAnimation(Kelto_GetHashID("gui_model_anim_a"), 1);
    }

    std::unique_ptr<Kelto_TestClock> m_pxClock;
    ModelDraw m_xDraw;
};

TEST_F(GUIMenuAnimationTest, TheFirstUpdateMakesTheInstanceAndSetAnimationReplaysOnlyWhatChanged)
{
    AnimationElement x;
    Setup(x);
    EXPECT_EQ(x.GetInstance(), nullptr);
    x.Update(0.02f);
    ASSERT_NE(x.GetInstance(), nullptr);
    Kelto_AnimationController_Animation* pxFirst = ModelController(x);
    ASSERT_NE(pxFirst, nullptr);
    EXPECT_EQ(pxFirst->GetAnimHashID(), Kelto_GetHashID("gui_model_anim_a"));
    EXPECT_EQ(pxFirst->GetFlags(), 1u);
    EXPECT_EQ(x.GetSkinNumber(), Kelto_GetHashID(MODEL_TEST_SKIN));

    // The same animation and flags: the same controller, left as it was.
    x.SetAnimation(Kelto_GetHashID("gui_model_anim_a"), 1);
    // Comparing the pointers shows that the controller was kept and not replaced by an equal one.
    EXPECT_EQ(ModelController(x), pxFirst);
    EXPECT_FALSE(pxFirst->IsFinishing());

    // New flags restart the same controller with them.
    x.SetAnimation(Kelto_GetHashID("gui_model_anim_a"), 0);
    EXPECT_EQ(ModelController(x), pxFirst);
    EXPECT_EQ(pxFirst->GetFlags(), 0u);

    // Another animation replaces the controller.
    x.SetAnimation(Kelto_GetHashID("gui_model_anim_b"), 1);
    // Fetched anew, because the earlier pointer may no longer be valid once its controller is
    // replaced.
    Kelto_AnimationController_Animation* pxSecond = ModelController(x);
    ASSERT_NE(pxSecond, nullptr);
    EXPECT_EQ(pxSecond->GetAnimHashID(), Kelto_GetHashID("gui_model_anim_b"));
    EXPECT_EQ(x.GetAnimationID(), Kelto_GetHashID("gui_model_anim_b"));
}

TEST_F(GUIMenuAnimationTest, AMissingSkinIsReportedOnceAndTriedAgainEveryUpdate)
{
    AnimationElement x;
    x.SetName("Model");
    x.SetSkin(Kelto_GetHashID("gui_model_absent_skin"), 0);
    char acReport[64];
    std::snprintf(acReport, sizeof(acReport), "Skin '0x%x' not found.", Kelto_GetHashID("gui_model_absent_skin"));
    {
        Kelto_TestAssertCapture xAsserts;
        // Each update with the report's site open again, as a site that is not ignored stays.
        for (u32 u = 0; u < 5; ++u)
        {
            // Opens the report site again each time, so a count of 1 after five updates shows that
            // the element itself remembers having reported.
            Kelto_Assert_NewIgnoreGeneration();
            x.Update(0.02f);
        }
        EXPECT_TRUE(xAsserts.Has(acReport));
        EXPECT_EQ(xAsserts.Count(), 1u);
    }
    EXPECT_EQ(x.GetInstance(), nullptr);

    // Loaded later, the next update finds it.
    Kelto_TestAnimationSkin("gui_model_absent_skin", 2);
    // The report was made once, but the search goes on with each update, so a skin that turns up
    // later is picked up without setting it again.
    x.Update(0.02f);
    EXPECT_NE(x.GetInstance(), nullptr);

    // A zero skin never makes an instance and is never reported.
    AnimationElement xNone;
    Kelto_TestAssertCapture xAsserts;
    xNone.Update(0.02f);
    EXPECT_EQ(xNone.GetInstance(), nullptr);
    EXPECT_EQ(xAsserts.Count(), 0u);
}

TEST_F(GUIMenuAnimationTest, TheModelTurnsByItsSpinOverTheUpdateTime)
{
    AnimationElement x;
    x.SetModelOrientation(Kelto_Euler_3(0, 0, 0));
    x.SetModelSpin(Kelto_Euler_3(0, 1, 0));
    // No skin is set, so turning doesn't depend on an instance. A spin of 1 over 0.5 seconds turns
    // the model by 0.5.
    x.Update(0.5f);
    EXPECT_FLOAT_EQ(x.GetModelOrientation().y, 0.5f);
    EXPECT_FLOAT_EQ(x.GetModelOrientation().x, 0.0f);
    x.SetFlag(Kelto_GUIMenu_Root::FLAG_HIDDEN, true);
    // Hiding doesn't stop the turning: 0.5 + 1 * 0.25 = 0.75.
    x.Update(0.25f);
    EXPECT_FLOAT_EQ(x.GetModelOrientation().y, 0.75f);
}

TEST_F(GUIMenuAnimationTest, TheDrawAimsTheCameraThroughTheElementsRectangleAndRestoresIt)
{
    Kelto_GUIMenu_System::SetScreenSize(1280, 720);
    // The angle and position differ from those of the element, so a camera that isn't restored
    // shows in the checks at the end.
    Kelto_Camera::SetHorizontalFOV(1.2f, 1.0f);
    const Kelto_Vector_3 xHome(5, 6, 7);
    Kelto_Camera::SetPosition(xHome, true);
    const Kelto_Camera_Viewport xHomeViewport = Kelto_Camera::GetViewport();

    AnimationElement x;
    Setup(x);
    x.SetCameraPosition(Kelto_Vector_3(0, 1, -3));
    x.Update(0.02f);
    ASSERT_NE(x.GetInstance(), nullptr);
    // Left, top, right and bottom in pixels. On a screen of 1280 by 720 the offsets are 320 / 1280
    // and 180 / 720, both 0.25, and the sizes 640 / 1280 and 360 / 720, both 0.5.
    const Kelto_Rect xRect(320, 180, 960, 540);
    x.Render(0x2, xRect);
    ASSERT_EQ(m_xDraw.uDraws, 1u);
    EXPECT_FLOAT_EQ(m_xDraw.xViewport.fOffsetX, 0.25f);
    EXPECT_FLOAT_EQ(m_xDraw.xViewport.fOffsetY, 0.25f);
    EXPECT_FLOAT_EQ(m_xDraw.xViewport.fScaleX, 0.5f);
    EXPECT_FLOAT_EQ(m_xDraw.xViewport.fScaleY, 0.5f);
    EXPECT_FLOAT_EQ(m_xDraw.xPosition.y, 1.0f);
    EXPECT_FLOAT_EQ(m_xDraw.fHorizontalFOV, AnimationElement::DEFAULT_FIELD_OF_VIEW);
    // Aspect 1.0 (a half by a half of the screen): the vertical angle follows from the screen's shape.
    const f32 fExpectedVertical =
        2.0f * std::atan2(std::tan(AnimationElement::DEFAULT_FIELD_OF_VIEW * 0.5f), 1.0f * Kelto_Camera::GetAspectRatio());
    EXPECT_NEAR(m_xDraw.fVerticalFOV, fExpectedVertical, 1e-5f);
    // The camera took its changes before the model was drawn and again once restored.
    EXPECT_FALSE(m_xDraw.bCameraChanged);
    EXPECT_FALSE(Kelto_Camera::HasChanged());

    EXPECT_TRUE(Kelto_Camera::GetViewport() == xHomeViewport);
    EXPECT_FLOAT_EQ(Kelto_Camera::GetPosition().x, 5.0f);
    EXPECT_NEAR(Kelto_Camera::GetHorizontalFOV(), 1.2f, 1e-5f);

    // Hidden, or without an instance, nothing is drawn.
    x.SetFlag(Kelto_GUIMenu_Root::FLAG_HIDDEN, true);
    x.Render(0x2, xRect);
    AnimationElement xEmpty;
    xEmpty.Render(0x2, xRect);
    // The count still stands at 1 from the first draw, so neither call reached the hook.
    EXPECT_EQ(m_xDraw.uDraws, 1u);
}

TEST_F(GUIMenuAnimationTest, BlocksOfEachVersionAreReadThroughTheFactory)
{
    const f32 fPi = 3.1415927f;
    struct Case
    {
        u32 uVersion;
        u32 uSkin;
        f32 fYaw;
        // Blocks before version 5 have half a turn taken off their yaw on reading, so 1.0 becomes
        // 1.0 - pi; version 5 keeps the yaw as stored.
        f32 fExpectedYaw;
    };
    const Case axCases[] = {
        {0, 0, 0.0f, -fPi}, {0, 0x55, 1.0f, 1.0f - fPi}, {1, 0x55, 0.0f, -fPi}, {4, 0x55, 0.0f, -fPi}, {5, 0x55, 0.0f, 0.0f},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestGUIRootFields xRoot;
        xRoot.szName = "Model";
        Kelto_TestBytes x = Kelto_TestGUIObjectHeader(KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION, c.uVersion);
        x.Bytes(Kelto_TestGUIElementHead(xRoot).Get()).U32(c.uSkin);
        // A version 0 block carries the animation and its flags just when its skin isn't zero, so
        // a reader that expects them regardless would lose its place.
        if (c.uVersion >= 1 || c.uSkin)
            x.U32(0x66).U32(0);
        // Field of view first, with the camera position from the third float and the orientation
        // from the sixth, the yaw being its middle one.
        x.F32(0.8f).F32(2.0f).F32(0).F32(0).F32(-4).F32(0).F32(c.fYaw).F32(0);
        // These six floats stand ahead of the fields that came with version 2, so the order in the
        // block isn't the order of the versions.
        if (c.uVersion >= 5)
            x.F32(1).F32(2).F32(3).F32(0.1f).F32(0.2f).F32(0.3f);
        if (c.uVersion >= 2)
            x.F32(0).F32(0.5f).F32(0);
        if (c.uVersion >= 3)
            x.U8(1);
        if (c.uVersion >= 4)
            x.U8(1).U8(0);
        x.U32(0);
        Kelto_TestGUIObject xPage(KELTO_GUIMENU_TYPEID_MENUPAGE, "Page");
        // The leading 1 is the number of parts. Each case has a page of its own, so the part read
        // is at index 0.
        ASSERT_TRUE(Kelto_TestGUIRead(Kelto_TestBytes().U32(1).Bytes(x.Get()), [&](Kelto_Chunk_Stream& s) {
            return Kelto_GUIMenu_Factory::ReadContainerParts(s, &xPage);
        })) << c.uVersion;
        ASSERT_EQ(xPage.GetContainerPartCount(), 1u);
        const AnimationElement* px = static_cast<const AnimationElement*>(xPage.GetContainerPart(0));
        // Checked before the members are used, since the static_cast above doesn't test the type.
        ASSERT_EQ(px->GetType(), KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION);
        EXPECT_EQ(px->GetSkin(0), c.uSkin);
        EXPECT_EQ(px->GetAnimationHash(), c.uVersion >= 1 || c.uSkin ? 0x66u : 0u) << c.uVersion;
        // With no animation fields in the block, the hash stays 0 and the flags stay at 1, their
        // default.
        EXPECT_EQ(px->GetAnimationFlags(), c.uVersion >= 1 || c.uSkin ? 0u : 1u) << c.uVersion;
        EXPECT_FLOAT_EQ(px->GetFieldOfView(), 0.8f);
        EXPECT_FLOAT_EQ(px->GetCameraPosition().z, -4.0f);
        EXPECT_NEAR(px->GetModelOrientation().y, c.fExpectedYaw, 1e-6f) << c.uVersion;
        EXPECT_FLOAT_EQ(px->GetModelPosition().z, c.uVersion >= 5 ? 3.0f : 0.0f);
        EXPECT_FLOAT_EQ(px->GetModelSpin().y, c.uVersion >= 2 ? 0.5f : 0.0f);
        EXPECT_EQ(px->IsVerticalFieldOfView(), c.uVersion >= 4);
    }
}
