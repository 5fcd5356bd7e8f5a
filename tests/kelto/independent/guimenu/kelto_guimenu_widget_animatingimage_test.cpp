// The animating image: its step period, the play modes forwards and backwards with their
// repeats, the commands of value notifies, the speed scale, what it refuses, the frame it draws,
// and data that would make it step for ever, without bound or past its bytes.

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_animatingimage.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_elementtestsupport.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_valuewidgettestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Widget_AnimatingImage AnimImage;
// AddFrame looks this texture up among the image children. The child made by AddAnimImage is given
// no texture and matches this value, while a widget without children reports that the ID was not
// found.
const u32 ANIM_TEST_TEXTURE = 0xFFFFFFFFu;

// Gives the tests a widget whose animation position equals its frame number, so an expected
// position can be read directly as the frame being shown.
class GUIMenuAnimatingImageTest : public GUIMenuValueWidgetTest
{
protected:
    // A widget with one image child and that many frames, and one animation over as many positions.
    AnimImage* AddAnimImage(u32 uFrames, f32 fRate)
    {
        AnimImage* pxAnim = AddWidget<AnimImage>(m_pxPage, "Anim");
        Kelto_GUIMenu_Element_Image* pxImage = new Kelto_GUIMenu_Element_Image;
        pxImage->SetName("Sheet");
        // The image has to be in the widget before the frames are added, because each AddFrame
        // searches the children for its texture. The widget keeps the image from here on.
        EXPECT_TRUE(pxAnim->AddToThisContainer(pxImage));
        // Frame u lies u * 10 to the right and is 10 wide, so the place of a drawn quad tells
        // which frame it came from.
        for (u32 u = 0; u < uFrames; ++u)
            EXPECT_EQ(u, pxAnim->AddFrame(ANIM_TEST_TEXTURE, 0.0f, 0.0f, 0.5f, 0.5f, (f32)u * 10.0f, 0.0f, 10.0f, 10.0f));
        // The count passed here just reserves positions. They are filled by AddFrameToAnimation,
        // and until then the animation has nothing to step through.
        EXPECT_EQ(0, pxAnim->AddAnimation((u16)uFrames, fRate));
        for (u32 u = 0; u < uFrames; ++u)
            pxAnim->AddFrameToAnimation(0, u);
        return pxAnim;
    }
    // The positions after each of that many steps of a rate-1 animation.
    static std::vector<u32> Positions(AnimImage* pxAnim, int iSteps)
    {
        std::vector<u32> au;
        // Puts the timer half a period in, so each following whole second crosses one step
        // boundary near its middle and float rounding cannot add or lose a step.
        pxAnim->Update(0.5f);
        for (int i = 0; i < iSteps; ++i)
        {
            pxAnim->Update(1.0f);
            au.push_back(pxAnim->GetPosition());
        }
        return au;
    }
    // The command travels in the upper 16 bits of the notify type, above the value-changed type
    // itself. Command 2, for instance, adds 0x20000.
    static u32 Command(u32 uCommand) { return KELTO_GUIMENU_NOTIFY_VALUE_CHANGED | (uCommand << 16); }
    // Bits 0 to 7 hold the animation, 8 to 15 the mode and 16 to 31 the repeats, so animation 2,
    // mode 1 and repeats 0xFFFF give 0xFFFF0102. Nothing is masked, so an animation or mode above
    // 255 would spill into the next field.
    static u32 Packed(u32 uAnimation, u32 uMode, u32 uRepeats) { return uAnimation | (uMode << 8) | (uRepeats << 16); }
};
} // namespace

TEST_F(GUIMenuAnimatingImageTest, ARateOfTenStepsEveryTenthAndALongFrameMakesSeveralSteps)
{
    AnimImage* pxAnim = AddAnimImage(8, 10.0f);
    pxAnim->Play(0, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, AnimImage::ENDLESS);
    // At ten steps a second the period is 0.1, so 0.35 makes three steps and leaves 0.05 in the
    // timer. The next 0.06 brings that to 0.11, enough for one more step, which would not happen
    // if the rest were thrown away.
    pxAnim->Update(0.35f);
    EXPECT_EQ(3u, pxAnim->GetPosition());
    pxAnim->Update(0.06f);
    EXPECT_EQ(4u, pxAnim->GetPosition());
    // Scale 0 freezes the frame; a negative scale is refused.
    pxAnim->SetFPSScale(0.0f);
    // A full second would be ten steps at scale 1, so an unchanged position shows that the scale
    // stops the timer.
    pxAnim->Update(1.0f);
    EXPECT_EQ(4u, pxAnim->GetPosition());
    pxAnim->SetFPSScale(-1.0f);
    EXPECT_NE(std::string::npos, TakeReports().find("fFPS is < 0.0"));
    // The refused value must not be stored in part or clamped to something else: the scale is
    // still the 0 set before.
    EXPECT_EQ(0.0f, pxAnim->GetFPSScale());
}

TEST_F(GUIMenuAnimatingImageTest, ThePlayModesStepForwardsAndBackwardsAndStopAfterTheirRepeats)
{
    const struct
    {
        const char* szCase;
        bool bReverse;
        u16 uMode;
        // A repeat is one whole pass for a loop and one trip there and back for a bounce. The once
        // mode plays through even with 0 here.
        u16 uRepeats;
        // The position after each step, with the start left out. Looping twice over three
        // positions shows 0 1 2 0 1 2 and then rests on the last one, so the list is 1 2 0 1 2
        // followed by more 2s.
        std::vector<u32> auPositions;
        bool bStopped;
    } axCases[] = {
        {"loop twice", false, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, 2, {1, 2, 0, 1, 2, 2, 2}, true},
        {"endless reverse loop", true, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, AnimImage::ENDLESS, {1, 0, 2, 1, 0, 2}, false},
        {"bounce once", false, KELTO_GUIMENU_ANIMIMAGE_MODE_BOUNCE, 1, {1, 2, 1, 0, 0}, true},
        {"once", false, KELTO_GUIMENU_ANIMIMAGE_MODE_ONCE, 0, {1, 2, 2}, true},
        {"once reversed", true, KELTO_GUIMENU_ANIMIMAGE_MODE_ONCE, 0, {1, 0, 0}, true},
        // No repeats leave the animation frozen in its mode.
        {"loop of no repeats", false, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, 0, {0, 0}, false},
    };
    for (const auto& c : axCases)
    {
        AnimImage* pxAnim = AddAnimImage(3, 1.0f);
        if (c.bReverse)
            pxAnim->PlayReverse(0, c.uMode, c.uRepeats);
        else
            pxAnim->Play(0, c.uMode, c.uRepeats);
        // Checked before any update: playing in reverse starts on the last position, 2, and not on
        // 0.
        EXPECT_EQ(c.bReverse ? 2u : 0u, pxAnim->GetPosition()) << c.szCase;
        EXPECT_EQ(c.auPositions, Positions(pxAnim, (int)c.auPositions.size())) << c.szCase;
        EXPECT_EQ(c.bStopped, pxAnim->GetPlayMode() == KELTO_GUIMENU_ANIMIMAGE_MODE_STOPPED) << c.szCase;
        // The next case adds a widget with the same name to the same page, so this one is taken
        // out first. After the removal the test owns it and deletes it.
        m_pxPage->RemoveFromContainer(pxAnim);
        delete pxAnim;
    }
}

TEST_F(GUIMenuAnimatingImageTest, ValueNotifyCommandsPlayAndStopAndPlayKeepsTheDirection)
{
    AnimImage* pxAnim = AddAnimImage(3, 1.0f);
    // Another parameter or its own sender do nothing.
    Notify(pxAnim, Command(KELTO_GUIMENU_ANIMIMAGE_CMD_PLAY), 2009, Packed(0, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, 0xFFFF));
    // Differs from the accepted notifies below in its sender alone. The widget ignores value
    // changes that carry its own ID.
    Notify(pxAnim, Command(KELTO_GUIMENU_ANIMIMAGE_CMD_PLAY), 2007, Packed(0, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, 0xFFFF),
           pxAnim->GetID());
    EXPECT_EQ(AnimImage::NO_ANIMATION, pxAnim->GetCurrentAnimation());
    // An animation that does not exist is ignored.
    Notify(pxAnim, Command(KELTO_GUIMENU_ANIMIMAGE_CMD_PLAY), 2007, Packed(2, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, 0xFFFF));
    EXPECT_EQ(AnimImage::NO_ANIMATION, pxAnim->GetCurrentAnimation());
    // Reverse play starts on position 2, so a single step leads to 1.
    Notify(pxAnim, Command(KELTO_GUIMENU_ANIMIMAGE_CMD_PLAY_REVERSE), 2007, Packed(0, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, 0xFFFF));
    EXPECT_EQ((std::vector<u32>{1}), Positions(pxAnim, 1));
    Notify(pxAnim, Command(KELTO_GUIMENU_ANIMIMAGE_CMD_PLAY), 2007, Packed(0, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, 0xFFFF));
    // 0 followed by 2 is a backward wrap, as a forward loop would go from 0 to 1. The plain play
    // command therefore kept the direction set by the reverse command before it.
    EXPECT_EQ((std::vector<u32>{0, 2}), Positions(pxAnim, 2));
    Notify(pxAnim, Command(KELTO_GUIMENU_ANIMIMAGE_CMD_STOP), 2007, 0);
    // After the stop the position holds at 2 although the time for another step passes, and the
    // animation remains the current one.
    EXPECT_EQ((std::vector<u32>{2}), Positions(pxAnim, 1));
    EXPECT_EQ(0u, pxAnim->GetCurrentAnimation());
}

TEST_F(GUIMenuAnimatingImageTest, ItDrawsTheCurrentFrameAsOneQuadAtItsOffset)
{
    Kelto_TestGUIQuadRecorder xQuads;
    AnimImage* pxAnim = AddAnimImage(3, 1.0f);
    pxAnim->Resize(Kelto_Rect(100, 50, 200, 150));
    // Nothing has been played yet, so there is no current animation and no quad, even though
    // frames exist.
    pxAnim->Render(0);
    EXPECT_TRUE(xQuads.Take().empty());
    pxAnim->Play(0, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, AnimImage::ENDLESS);
    Positions(pxAnim, 2);
    pxAnim->Render(0);
    const std::vector<Kelto_Primitive_Render_Quad> axQuads = xQuads.Take();
    // Asserted, not just expected, because the lines below index the first quad.
    ASSERT_EQ(1u, axQuads.size());
    // The widget's left edge 100 plus frame 2's offset 20, less a half, gives 119.5. The top edge
    // is 50 less a half, and corner 2 lies one frame width further right, at 129.5.
    EXPECT_EQ(119.5f, axQuads[0].m_afX[0]);
    EXPECT_EQ(49.5f, axQuads[0].m_afY[0]);
    EXPECT_EQ(129.5f, axQuads[0].m_afX[2]);
    EXPECT_EQ(0.5f, axQuads[0].m_afU[1]);
    EXPECT_EQ(0.5f, axQuads[0].m_afV[2]);
    EXPECT_EQ(0.0f, axQuads[0].m_afV[1]);
}

TEST_F(GUIMenuAnimatingImageTest, ANinthFrameAFifthAnimationAndAChildThatIsNoImageAreRefused)
{
    AnimImage* pxAnim = AddAnimImage(8, 1.0f);
    EXPECT_EQ(0xFFFFu, pxAnim->AddFrame(ANIM_TEST_TEXTURE, 0, 0, 1, 1, 0, 0, 1, 1));
    EXPECT_NE(std::string::npos, TakeReports().find("There are no more frame slots available"));
    // The helper already took animation slot 0, so three more fill the four slots and the next
    // request gets -1.
    for (s32 i = 1; i < 4; ++i)
        EXPECT_EQ(i, pxAnim->AddAnimation(2, 1.0f));
    EXPECT_EQ(-1, pxAnim->AddAnimation(2, 1.0f));
    Kelto_GUIMenu_Element_Text* pxText = new Kelto_GUIMenu_Element_Text;
    EXPECT_FALSE(pxAnim->AddToThisContainer(pxText));
    EXPECT_NE(std::string::npos, TakeReports().find("will only accept image elements"));
    // A refused child stays with the caller, so the test has to delete it.
    delete pxText;
    AnimImage* pxOther = AddWidget<AnimImage>(m_pxPage, "Other");
    // The answer is 0xFFFF as for a full frame table, though this widget has free slots; the
    // report is what tells the two causes apart.
    EXPECT_EQ(0xFFFFu, pxOther->AddFrame(ANIM_TEST_TEXTURE, 0, 0, 1, 1, 0, 0, 1, 1));
    EXPECT_NE(std::string::npos, TakeReports().find("uTexID not found"));
}

TEST_F(GUIMenuAnimatingImageTest, ARateThatIsNotPositiveTooHighOrAnAnimationOfNoPositionsStepsNeverOrBounded)
{
    for (f32 fRate : {-10.0f, 0.0f})
    {
        AnimImage* pxAnim = AddAnimImage(3, fRate);
        pxAnim->Play(0, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, AnimImage::ENDLESS);
        // With the period negative, a step while the timer is above it would never end.
        pxAnim->Update(1.0f);
        EXPECT_EQ(0u, pxAnim->GetPosition()) << fRate;
        m_pxPage->RemoveFromContainer(pxAnim);
        delete pxAnim;
    }
    // A rate so high that the period vanishes beside the frame time makes a bounded number of steps.
    for (f32 fRate : {1.0e30f, 1.0e6f})
    {
        AnimImage* pxFast = AddAnimImage(3, fRate);
        pxFast->Play(0, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, AnimImage::ENDLESS);
        pxFast->Update(0.25f);
        pxFast->Update(0.25f);
        // Each update stops at MAX_STEPS_PER_UPDATE, and two updates over three looping positions
        // give this remainder. Without the limit, 0.25 seconds at a rate of 1.0e6 would ask for
        // about 250,000 steps.
        EXPECT_EQ((2u * AnimImage::MAX_STEPS_PER_UPDATE) % 3u, pxFast->GetPosition()) << fRate;
        m_pxPage->RemoveFromContainer(pxFast);
        delete pxFast;
    }
    AnimImage* pxEmpty = AddAnimImage(3, 10.0f);
    // Freeing slot 0 lets the next AddAnimation reuse it. The new animation has room for four
    // positions but none filled, so looping over it must not step at all.
    pxEmpty->FreeAnimation(0);
    EXPECT_EQ(0, pxEmpty->AddAnimation(4, 10.0f));
    pxEmpty->Play(0, KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP, AnimImage::ENDLESS);
    pxEmpty->Update(1.0f);
    EXPECT_EQ(0u, pxEmpty->GetPosition());
}

TEST_F(GUIMenuAnimatingImageTest, TheRecordReadsItsFramesAndAnimationsAndRefusesCountsPastItsBytes)
{
    const Kelto_TestBytes xHead = Kelto_TestBytes()
                                      .Bytes(Kelto_TestGUIChildRootBlock("Anim").Get())
                                      .Bytes(Kelto_TestGUIWidgetBlock({}).Get())
                                      .U32(0);
    const struct
    {
        const char* szCase;
        // Begins with the number of frames and of animations. An animation is its rate, its
        // capacity and its number of indices, followed by the indices. The first one offers four
        // indices for a capacity of three.
        Kelto_TestBytes xBody;
        bool bRead;
        u32 uAnimations;
    } axCases[] = {
        {"two animations", Kelto_TestBytes().U32(0).U32(2).F32(5.0f).U16(3).U16(4).U32(0).U32(1).U32(2).U32(3).F32(1.0f).U16(1).U16(0),
         true, 2},
        {"frames past the bytes", Kelto_TestBytes().U32(0x10000000).U32(0), false, 0},
        {"animations past the bytes", Kelto_TestBytes().U32(0).U32(0xFFFFFFFF), false, 0},
        {"indices past the bytes", Kelto_TestBytes().U32(0).U32(1).F32(5.0f).U16(3).U16(0xFFFF), false, 0},
    };
    for (const auto& c : axCases)
    {
        Kelto_GUIMenu_System::SetLoadingPage(m_pxPage);
        AnimImage* pxAnim = new AnimImage;
        // Bytes appends to the object it is called on, so the shared head is copied for each case
        // and stays as it is.
        Kelto_TestBytes x = xHead;
        x.Bytes(c.xBody.Get());
        // An EXPECT does not leave the test on failure, so the loading page is still cleared and
        // the widget deleted when a read goes wrong.
        EXPECT_EQ(c.bRead, Kelto_TestGUIRead(x, [&](Kelto_Chunk_Stream& rxStream) { return pxAnim->ReadFromChunkStream(rxStream, m_pxPage, 0); }))
            << c.szCase;
        Kelto_GUIMenu_System::SetLoadingPage(nullptr);
        u32 uAnimations = 0;
        // Looks at all four slots. After a refused read none may be valid, even where the
        // animation's rate and capacity had been readable before its indices ran out.
        for (u32 u = 0; u < 4; ++u)
            uAnimations += pxAnim->IsAnimationValid(u) ? 1u : 0u;
        EXPECT_EQ(c.uAnimations, uAnimations) << c.szCase;
        if (c.bRead)
        {
            // Indices past the capacity are dropped.
            EXPECT_EQ(3u, pxAnim->GetAnimation(0)->uCount) << c.szCase;
            EXPECT_EQ(5.0f, pxAnim->GetAnimation(0)->fFrameRate) << c.szCase;
        }
        m_pxPage->RemoveFromContainer(pxAnim);
        delete pxAnim;
        // Discards what the refused records reported, so it does not carry over into the next
        // case.
        TakeReports();
    }
}
