// The progress bar: the fraction of its range, the overlays cropped by direction with their
// texture coordinates, limits read from data, value notifies and their commands, the variable it
// follows, and equal limits.

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_progressbar.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_valuewidgettestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Widget_ProgressBar ProgressBar;
typedef std::vector<std::string> Lines;

// An image that records the rectangle and texture coordinates it is drawn with.
class Kelto_TestBarImage : public Kelto_GUIMenu_Element_Image
{
public:
    using Kelto_GUIMenu_Element_Image::Render;
    // The using declaration above keeps the base class's other Render() overloads visible, which
    // this override would otherwise hide. The bar calls this while its crop is in place, so the
    // recorded numbers are the cropped ones.
    void Render(u32) override
    {
        const Kelto_Rect& x = GetBounds();
        char ac[128];
        // The %g format drops trailing zeros, so the expected strings can say 0.25 and 100.
        snprintf(ac, sizeof(ac), "%g,%g,%g,%g uv %g,%g %g,%g", x.x0, x.y0, x.x1, x.y1, GetUV(0).x, GetUV(0).y, GetUV(1).x,
                 GetUV(1).y);
        m_as.push_back(ac);
    }
    // One line is added per draw, so comparing the whole list also checks that the image was drawn
    // once.
    Lines m_as;
};

class GUIMenuProgressBarTest : public GUIMenuValueWidgetTest
{
protected:
    ProgressBar* AddBar(f32 fMin, f32 fMax, f32 fValue)
    {
        ProgressBar* pxBar = AddWidget<ProgressBar>(m_pxPage, "Bar");
        pxBar->SetMinAndMaxValue(fMin, fMax);
        pxBar->SetValue(fValue);
        return pxBar;
    }
    // The image's ID is a hash of its path, so it is updated after the image has joined the bar;
    // SetActiveOverlayImage() looks the image up by that ID. At 200 by 40 a quarter of the image
    // is 50 wide or 10 high.
    static Kelto_TestBarImage* AddImage(ProgressBar* pxBar)
    {
        Kelto_TestBarImage* pxImage = new Kelto_TestBarImage;
        pxImage->SetName("Fill");
        pxBar->AddToThisContainer(pxImage);
        pxImage->UpdatePathHashID();
        pxImage->SetFlag(0x43F, true);
        pxImage->Resize(Kelto_Rect(100, 0, 300, 40));
        pxImage->SetUV(0, 0.0f, 0.0f);
        pxImage->SetUV(1, 1.0f, 1.0f);
        return pxImage;
    }
};
} // namespace

TEST_F(GUIMenuProgressBarTest, EachDirectionCropsItsImageToTheFractionAndItsCoordinatesWhenAsked)
{
    // The fraction is 50 / 200 = 0.25. Direction 2 keeps the x0 end (100 to 150), 4 the x1 end
    // (250 to 300), 3 the y0 end (0 to 10) and 1 the y1 end (30 to 40). The unknown direction 7
    // crops nothing. With flag 1 the texture coordinates are cut to the same quarter; with 0 the
    // whole texture is squeezed into the smaller rectangle.
    const struct
    {
        u32 uDirection;
        u32 uFlags;
        const char* szDrawn;
    } axCases[] = {
        {2, 0, "100,0,150,40 uv 0,0 1,1"},
        {2, 1, "100,0,150,40 uv 0,0 0.25,1"},
        {1, 1, "100,30,300,40 uv 0,0.75 1,1"},
        {3, 1, "100,0,300,10 uv 0,0 1,0.25"},
        {4, 1, "250,0,300,40 uv 0.75,0 1,1"},
        {7, 1, "100,0,300,40 uv 0,0 1,1"},
    };
    ProgressBar* pxBar = AddBar(0.0f, 200.0f, 50.0f);
    EXPECT_EQ(0.25f, pxBar->GetFraction());
    Kelto_TestBarImage* pxImage = AddImage(pxBar);
    for (const auto& c : axCases)
    {
        pxBar->SetActiveOverlayImage(0, pxImage->GetID(), c.uDirection, c.uFlags);
        pxBar->Render(0);
        EXPECT_EQ((Lines{c.szDrawn}), pxImage->m_as) << c.uDirection << " " << c.uFlags;
        // The same image serves the next case. If the crop stayed on it, that case would take a
        // quarter of a quarter.
        pxImage->m_as.clear();
        // The image keeps its own rectangle and coordinates.
        EXPECT_EQ(300.0f, pxImage->GetBounds().x1);
        EXPECT_EQ(1.0f, pxImage->GetUV(1).x);
    }
    // A fifth slot is refused; an ID that is no image empties the slot.
    pxBar->SetActiveOverlayImage(4, pxImage->GetID(), 2, 0);
    EXPECT_NE(std::string::npos, TakeReports().find("uIndex >= MAX_PROGRESSBAR_IMAGE_OVERLAYS"));
    // The refused call has not spilled into another slot.
    EXPECT_EQ(0u, pxBar->GetOverlayImage(1).m_uImageID);
    // The bar's own ID belongs to a widget that is no image, so slot 0 loses the image it held.
    pxBar->SetActiveOverlayImage(0, pxBar->GetID(), 2, 0);
    EXPECT_EQ(0u, pxBar->GetOverlayImage(0).m_uImageID);
}

TEST_F(GUIMenuProgressBarTest, DataLimitsThatCrossTheDefaultsAreRefusedInTheirOrder)
{
    Kelto_GUIMenu_System::SetLoadingPage(m_pxPage);
    ProgressBar* pxBar = new ProgressBar;
    Kelto_TestBytes x;
    x.Bytes(Kelto_TestGUIChildRootBlock("Bar").Get()).Bytes(Kelto_TestGUIWidgetBlock({}).Get()).U32(0);
    // The order is maximum, minimum, step. The maximum of -5 is checked against the default
    // minimum and refused, so the default maximum of 1 stays; then the minimum of -10 is accepted.
    // The other order would have let both through.
    x.F32(-5.0f).F32(-10.0f).F32(2.0f).Bytes(Kelto_TestGUIVarBlock("Test.Level").Get());
    // Four overlay slots of three words each follow the variable.
    for (int i = 0; i < 4; ++i)
        x.U32(0).U32(0).U32(0);
    u32 uLeft = 99;
    EXPECT_TRUE(Kelto_TestGUIRead(x, [&](Kelto_Chunk_Stream& rxStream) { return pxBar->ReadFromChunkStream(rxStream, m_pxPage, 1); },
                                  &uLeft));
    Kelto_GUIMenu_System::SetLoadingPage(nullptr);
    EXPECT_EQ(0u, uLeft);
    EXPECT_EQ(-10.0f, pxBar->GetMinimumValue());
    EXPECT_EQ(1.0f, pxBar->GetMaximumValue());
    EXPECT_EQ(2.0f, pxBar->GetStepValue());
    EXPECT_NE(std::string::npos, TakeReports().find("Max value specified is less than the minimum value."));
    // The bar follows its int variable; one not yet registered shows 0.
    int iLevel = -4;
    // Starting from -10 shows that the 0 below comes from Update() and not from the old value.
    pxBar->SetValue(-10.0f);
    pxBar->Update(0.0f);
    // 0 lies 10/11 of the way from -10 to 1, which has no exact binary form, hence the tolerance.
    EXPECT_NEAR(0.0f, pxBar->GetValue(), 1e-5f);
    Kelto_CommandConsole::AddVar_Int(u"Test.Level", &iLevel, -10, 10);
    pxBar->Update(0.0f);
    pxBar->Update(0.0f);
    EXPECT_NEAR(-4.0f, pxBar->GetValue(), 1e-5f);
    m_pxPage->RemoveFromContainer(pxBar);
    delete pxBar;
}

TEST_F(GUIMenuProgressBarTest, ValueNotifyCommandsSetAnswerAndStepTheValue)
{
    ProgressBar* pxBar = AddBar(0.0f, 10.0f, 0.0f);
    pxBar->SetStepValue(1.0f);
    Kelto_TestGUIWidget* pxAsker = AddWidget(m_pxPage, "Asker");
    const u32 uChanged = KELTO_GUIMENU_NOTIFY_VALUE_CHANGED;
    // The upper half of the type word is the command. Command 1 sets the value from hundredths, so
    // 250 becomes 2.5; command 2 sends it back to the sender as 250.
    Notify(pxBar, uChanged | (1u << 16), 2008, 250);
    EXPECT_EQ(2.5f, pxBar->GetValue());
    Notify(pxBar, uChanged | (2u << 16), 2008, 0, pxAsker->GetID());
    EXPECT_EQ((Lines{"1:250"}), pxAsker->TakeNotifies());
    // Command 3 adds one step, 2.5 to 3.5, and command 4 takes one away, so two of them give 1.5.
    Notify(pxBar, uChanged | (3u << 16), 2008, 0);
    EXPECT_EQ(3.5f, pxBar->GetValue());
    Notify(pxBar, uChanged | (4u << 16), 2008, 0);
    Notify(pxBar, uChanged | (4u << 16), 2008, 0);
    EXPECT_EQ(1.5f, pxBar->GetValue());
    // Another parameter, another command or its own sender change nothing.
    Notify(pxBar, uChanged | (1u << 16), 2009, 900);
    Notify(pxBar, uChanged | (5u << 16), 2008, 900);
    Notify(pxBar, uChanged | (1u << 16), 2008, 900, pxBar->GetID());
    EXPECT_EQ(1.5f, pxBar->GetValue());
}

TEST_F(GUIMenuProgressBarTest, DeInitialisationReportsTheFractionWhileARequestIsAnsweredWithTheValue)
{
    ProgressBar* pxBar = AddBar(0.0f, 200.0f, 50.0f);
    pxBar->SetFlag(0x80, true);
    // The report to the outside is the fraction in hundredths, 0.25 to 25. The answer to a request
    // below is the value in hundredths, 50 to 5000.
    Notify(pxBar, KELTO_GUIMENU_NOTIFY_PAGE_DEINIT, 0, 0);
    EXPECT_EQ((Lines{"1:2008:25"}), TakeExternal());
    Kelto_TestGUIWidget* pxAsker = AddWidget(m_pxPage, "Asker");
    Notify(pxBar, KELTO_GUIMENU_NOTIFY_VALUE_REQUEST, 0, 0, pxAsker->GetID());
    EXPECT_EQ((Lines{"1:5000"}), pxAsker->TakeNotifies());
}

TEST_F(GUIMenuProgressBarTest, EqualLimitsShowEmptyRatherThanNotANumber)
{
    // The plain division would be (5 - 5) / (5 - 5), which is not a number; the bar has to give 0
    // here.
    ProgressBar* pxBar = AddBar(5.0f, 5.0f, 5.0f);
    EXPECT_EQ(0.0f, pxBar->GetFraction());
    EXPECT_EQ(5.0f, pxBar->GetValue());
    // A value above both limits shows a full bar.
    pxBar->SetValue(6.0f);
    EXPECT_EQ(1.0f, pxBar->GetFraction());
}
