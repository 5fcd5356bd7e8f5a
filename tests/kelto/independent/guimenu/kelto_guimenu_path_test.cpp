/*
 * Checks the path element: a curve of points that turns a parameter into a position, a screen
 * point back into a parameter, and moves its children along. Most tests place a path with an
 * authored and a screen rectangle, give it points and compare positions worked out by hand. The
 * last test goes through the factory instead, from bytes to a path held by a page object. Reports
 * are caught in capture objects whose scope covers just the calls they are meant to hear.
 */
#include "kelto/independent/guimenu/kelto_guimenu_path.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_elementtestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Element_Path Path;
typedef Kelto_TestGUIPlaced<Path> PlacedPath;

// A curve block of two-component samples, as the editing tool stores a run-time curve.
Kelto_TestBytes PathCurveBlock(const std::vector<Kelto_Vector_2>& axSamples)
{
    Kelto_TestBytes x;
    // The two leading words are followed by the sample count and then x, y pairs, so two points
    // give a count of 2 and four floats.
    x.U32(10002).U32(1).U32(static_cast<u32>(axSamples.size()));
    for (const Kelto_Vector_2& xSample : axSamples)
        x.F32(xSample.x).F32(xSample.y);
    return x;
}

// The old three-component curve of version 0.
Kelto_TestBytes PathOldCurveBlock()
{
    // Two samples of three floats each, (0, 0, 0) and (10, 0, 0), behind the same three leading
    // words as the newer block.
    return Kelto_TestBytes().U32(10002).U32(1).U32(2).F32(0).F32(0).F32(0).F32(10).F32(0).F32(0);
}

Kelto_TestBytes PathObject(u32 uVersion, const Kelto_TestBytes& xCurve, u32 uChildren = 0)
{
    Kelto_TestGUIRootFields xRoot;
    xRoot.szName = "Path";
    Kelto_TestBytes x = Kelto_TestGUIObjectHeader(KELTO_GUIMENU_TYPEID_ELEMENT_PATH, uVersion);
    // The order matters: element head, curve, then the child count. Just the count is written, so
    // a value above 0 needs the child records appended by the caller.
    x.Bytes(Kelto_TestGUIElementHead(xRoot).Get()).Bytes(xCurve.Get()).U32(uChildren);
    return x;
}
} // namespace

class GUIMenuPathTest : public GUIMenuConsoleTest
{
protected:
    // Places a path authored at authored, laid out at screen, with a curve through the points.
    static void Setup(PlacedPath& rx, const std::vector<Kelto_Vector_2>& axPoints, const Kelto_Rect& xAuthored,
                      const Kelto_Rect& xScreen)
    {
        // The two rectangles give the scale from authored to screen units. Authored 100 wide and
        // shown 200 wide doubles every x the path returns.
        rx.Place(xAuthored, &xScreen);
        rx.SetPointArray(axPoints.data(), static_cast<u32>(axPoints.size()));
    }

    // Wraps the object as the one child of a fresh page object and reads it through the factory's
    // container reader. The path handed back belongs to that page, so the caller must not delete
    // it.
    bool Read(const Kelto_TestBytes& xObject, Path*& rpx)
    {
        m_apxPages.push_back(std::make_unique<Kelto_TestGUIObject>(KELTO_GUIMENU_TYPEID_MENUPAGE, "Page"));
        Kelto_TestGUIObject& rxPage = *m_apxPages.back();
        const bool b = Kelto_TestGUIRead(Kelto_TestBytes().U32(1).Bytes(xObject.Get()), [&](Kelto_Chunk_Stream& s) {
            return Kelto_GUIMenu_Factory::ReadContainerParts(s, &rxPage);
        });
        // Null when the read added nothing to the page. The cast holds because the tests pass in
        // path objects alone. A part can be present even if the read itself failed, so the result
        // is returned separately.
        rpx = rxPage.GetContainerPartCount() ? static_cast<Path*>(rxPage.GetContainerPart(0)) : nullptr;
        return b;
    }

    // Keeps the pages of earlier reads alive until the test ends, and with them the paths handed
    // out. Held by pointer, so a growing vector does not move a page that its child points back
    // to.
    std::vector<std::unique_ptr<Kelto_TestGUIObject>> m_apxPages;
};

TEST_F(GUIMenuPathTest, PointsAreScaledToTheScreenAndPointsTurnBackIntoParameters)
{
    // A straight path authored at 100 x 20.
    {
        PlacedPath x;
        Setup(x, {{0, 0}, {100, 0}}, Kelto_Rect(0, 0, 100, 20), Kelto_Rect(40, 60, 140, 80));
        EXPECT_FLOAT_EQ(x.PointAt(0.5f).x, 50.0f);
        EXPECT_FLOAT_EQ(x.PointAt(0.5f).y, 0.0f);
        // The path starts at (40, 60) on screen, so the point asked for is (65, 65). It lies 25 of
        // 100 units along the line, giving 0.25; the 5 units to the side do not change the result.
        EXPECT_FLOAT_EQ(x.GetParameterFromPoint(x.GetScreenPosition() + Kelto_Vector_2(25, 5), true), 0.25f);
        // Beyond the end: held to the end only when clamped.
        EXPECT_FLOAT_EQ(x.GetParameterFromPoint(x.GetScreenPosition() + Kelto_Vector_2(150, 0), true), 1.0f);
        // Unclamped, the straight line is extended: 150 / 100 gives 1.5.
        EXPECT_FLOAT_EQ(x.GetParameterFromPoint(x.GetScreenPosition() + Kelto_Vector_2(150, 0), false), 1.5f);
        EXPECT_EQ(x.GetPointCount(), 2u);
    }
    // The same laid out twice as wide: points and the turned-back point follow the screen.
    {
        PlacedPath x;
        Setup(x, {{0, 0}, {100, 0}}, Kelto_Rect(0, 0, 100, 20), Kelto_Rect(0, 0, 200, 20));
        // Half of 100 authored units is 50, and the screen is twice as wide, so 100. The way back
        // divides first: screen x 50 is authored x 25, a quarter of the curve.
        EXPECT_FLOAT_EQ(x.PointAt(0.5f).x, 100.0f);
        EXPECT_FLOAT_EQ(x.GetParameterFromPoint(Kelto_Vector_2(50, 0), true), 0.25f);
    }
    // Three points: the middle one sits at 0.5, and the search finds it there.
    {
        PlacedPath x;
        Setup(x, {{0, 0}, {50, 50}, {100, 0}}, Kelto_Rect(0, 0, 100, 100), Kelto_Rect(10, 10, 110, 110));
        EXPECT_FLOAT_EQ(x.PointAt(0.5f).x, 50.0f);
        EXPECT_FLOAT_EQ(x.PointAt(0.5f).y, 50.0f);
        // Less the screen origin (10, 10) the point is (50, 50), which is sample 1 of samples 0 to
        // 2, hence 0.5.
        EXPECT_FLOAT_EQ(x.GetParameterFromPoint(Kelto_Vector_2(60, 60), true), 0.5f);
        EXPECT_EQ(x.GetPointCount(), 3u);
        EXPECT_FLOAT_EQ(x.GetPoint(1).y, 50.0f);
        EXPECT_FLOAT_EQ(x.GetPoint(2).x, 100.0f);
        Kelto_TestAssertCapture xAsserts;
        // Index 3 is one past the last of three points. The call is made for its report; the value
        // it returns is not looked at.
        x.GetPoint(3);
        EXPECT_TRUE(xAsserts.Has("Reached end of point list"));
    }
    // No curve, or an authored rectangle without size, gives the neutral values.
    {
        PlacedPath x;
        x.Place(Kelto_Rect(0, 0, 100, 20));
        EXPECT_FLOAT_EQ(x.PointAt(0.5f).x, 0.0f);
        EXPECT_FLOAT_EQ(x.GetParameterFromPoint(Kelto_Vector_2(50, 0), true), 0.0f);
        EXPECT_EQ(x.GetPointCount(), 0u);
        PlacedPath xFlat;
        Setup(xFlat, {{0, 0}, {100, 0}}, Kelto_Rect(0, 0, 100, 0), Kelto_Rect(0, 0, 100, 20));
        // An authored height of 0 cannot be a divisor. The whole point becomes neutral, x
        // included, although the width of 100 would give a usable ratio.
        EXPECT_FLOAT_EQ(xFlat.PointAt(1.0f).x, 0.0f);
    }
}

TEST_F(GUIMenuPathTest, FewerThanTwoPointsAreReportedAndNeverBuiltFromMissingPoints)
{
    PlacedPath x;
    Setup(x, {{0, 0}, {100, 0}}, Kelto_Rect(0, 0, 100, 20), Kelto_Rect(0, 0, 100, 20));
    const Kelto_Vector_2 xOne(30, 10);
    {
        // A real array with a count of 0: nothing of it may be read.
        Kelto_TestAssertCapture xAsserts;
        x.SetPointArray(&xOne, 0);
        EXPECT_TRUE(xAsserts.Has("uPointCount < 2, needs to be 2 or more points"));
    }
    // The refused call also drops the two-point curve set before it, so the path does not go on
    // using old points.
    EXPECT_EQ(x.GetPath(), nullptr);
    EXPECT_FLOAT_EQ(x.PointAt(1.0f).x, 0.0f);

    {
        Kelto_TestAssertCapture xAsserts;
        // One point is reported as well, but unlike none it still leaves a curve, one that stays
        // at (30, 10) for all three parameters tried below.
        x.SetPointArray(&xOne, 1);
        EXPECT_TRUE(xAsserts.Has("uPointCount < 2"));
    }
    ASSERT_NE(x.GetPath(), nullptr);
    for (f32 t : {0.0f, 0.5f, 1.0f})
    {
        EXPECT_FLOAT_EQ(x.PointAt(t).x, 30.0f) << t;
        EXPECT_FLOAT_EQ(x.PointAt(t).y, 10.0f) << t;
    }
    // The curve has no length to measure along, so a point away from it gives 0 and not the result
    // of a division by zero.
    EXPECT_FLOAT_EQ(x.GetParameterFromPoint(Kelto_Vector_2(60, 0), true), 0.0f);
}

TEST_F(GUIMenuPathTest, TheParameterMovesTheChildrenAlongTheCurve)
{
    PlacedPath x;
    x.SetName("Path");
    Setup(x, {{0, 0}, {0, 100}}, Kelto_Rect(0, 0, 100, 100), Kelto_Rect(0, 0, 100, 100));
    Kelto_TestGUIObject* pxChild = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Thumb");
    pxChild->SetRect(Kelto_Rect(0, 0, 10, 10));
    ASSERT_TRUE(x.AddToThisContainer(pxChild));
    // Lays the child out at the default parameter, which gives the starting position the later
    // moves are compared with.
    x.Resize(Kelto_Rect(0, 0, 100, 100));
    EXPECT_FLOAT_EQ(pxChild->GetScreenRect().y0, 0.0f);

    x.SetParameter(1.0f);
    EXPECT_FLOAT_EQ(x.GetPathPosition(), 1.0f);
    // At parameter 1 the curve is at (0, 100), and the child's rectangle shifts by that: y 0 to 10
    // becomes 100 to 110. SetParameter alone moves it, with no Resize between.
    EXPECT_FLOAT_EQ(pxChild->GetScreenRect().y0, 100.0f);
    EXPECT_FLOAT_EQ(pxChild->GetScreenRect().y1, 110.0f);

    // Laid out at twice the size the move is scaled with it.
    x.Resize(Kelto_Rect(0, 0, 200, 200));
    // The parameter is still 1 after the new layout: 100 authored units times 200 / 100 is 200.
    EXPECT_FLOAT_EQ(pxChild->GetScreenRect().y0, 200.0f);
}

TEST_F(GUIMenuPathTest, UnderAListBoxATwoPointPathKeepsTheChildrensSpanInside)
{
    Kelto_TestGUIObject xListBox(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX, "List");
    PlacedPath* px = new PlacedPath;
    px->SetName("Path");
    // The path must hang under the list box before FitToListBox runs, because the fit depends on
    // the type of its parent.
    ASSERT_TRUE(xListBox.AddToThisContainer(px));
    Setup(*px, {{5, 0}, {5, 200}}, Kelto_Rect(0, 0, 40, 200), Kelto_Rect(0, 0, 40, 200));
    for (const Kelto_Rect& xRect : {Kelto_Rect(0, 10, 40, 30), Kelto_Rect(0, 20, 40, 50)})
    {
        Kelto_TestGUIObject* pxChild = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Entry");
        pxChild->SetRect(xRect);
        ASSERT_TRUE(px->AddToThisContainer(pxChild));
    }
    px->FitToListBox();
    ASSERT_EQ(px->GetPath()->GetNumberOfDiscreteSamples(), 2u);
    // Together the children cover y 10 to 50, a span of 40. The new ends lie half of that, 20,
    // inside the old ones: 0 becomes 20 and 200 becomes 180, while x stays 5.
    EXPECT_FLOAT_EQ(px->GetPath()->GetDiscreteSamples()[0].y, 20.0f);
    EXPECT_FLOAT_EQ(px->GetPath()->GetDiscreteSamples()[1].y, 180.0f);
    EXPECT_FLOAT_EQ(px->GetPath()->GetDiscreteSamples()[1].x, 5.0f);
    EXPECT_FLOAT_EQ(px->PointAt(0.0f).y, 20.0f);

    // Under any other parent nothing moves.
    PlacedPath xAlone;
    Setup(xAlone, {{5, 0}, {5, 200}}, Kelto_Rect(0, 0, 40, 200), Kelto_Rect(0, 0, 40, 200));
    xAlone.FitToListBox();
    EXPECT_FLOAT_EQ(xAlone.PointAt(0.0f).y, 0.0f);
}

TEST_F(GUIMenuPathTest, ACopyTakesTheCurveAndTheParameterOrHasNoCurve)
{
    PlacedPath xSource;
    Setup(xSource, {{0, 0}, {50, 50}, {100, 0}}, Kelto_Rect(0, 0, 100, 100), Kelto_Rect(0, 0, 100, 100));
    xSource.SetParameter(0.5f);
    PlacedPath xCopy;
    xCopy.Place(Kelto_Rect(0, 0, 100, 100));
    xCopy.Copy(&xSource);
    ASSERT_NE(xCopy.GetPath(), nullptr);
    // The copy has a curve of its own, so changing or destroying one path leaves the other's curve
    // alone.
    EXPECT_NE(xCopy.GetPath(), xSource.GetPath());
    EXPECT_FLOAT_EQ(xCopy.GetParameter(), 0.5f);
    EXPECT_FLOAT_EQ(xCopy.PointAt(0.5f).y, 50.0f);

    PlacedPath xPart;
    xPart.Place(Kelto_Rect(0, 0, 100, 100));
    // Asks for the colour part alone, yet the curve comes along: a partial copy carries it
    // whichever part is named.
    xPart.CopyPart(&xSource, Kelto_GUIMenu_Root::COPY_PART_COLOUR);
    EXPECT_FLOAT_EQ(xPart.PointAt(0.5f).y, 50.0f);

    PlacedPath xEmpty;
    // Copying from a path without a curve removes the one the target had.
    xCopy.Copy(&xEmpty);
    EXPECT_EQ(xCopy.GetPath(), nullptr);
}

TEST_F(GUIMenuPathTest, BlocksOfEachVersionAreReadThroughTheFactory)
{
    Path* px = nullptr;
    {
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(Read(PathObject(1, PathCurveBlock({{0, 0}, {100, 0}})), px));
        EXPECT_EQ(xAsserts.Count(), 0u);
    }
    ASSERT_NE(px, nullptr);
    ASSERT_NE(px->GetPath(), nullptr);
    EXPECT_EQ(px->GetPath()->GetNumberOfDiscreteSamples(), 2u);
    // Laying the path out on its own authored rectangle makes the scale 1, so a quarter of 100 is
    // 25.
    px->Resize(px->GetRect());
    EXPECT_FLOAT_EQ(px->PointAt(0.25f).x, 25.0f);

    {
        Kelto_TestAssertCapture xAsserts;
        // The read succeeds although the curve is not usable: the old block is consumed, the
        // report made, and the path joins the page without a curve.
        ASSERT_TRUE(Read(PathObject(0, PathOldCurveBlock()), px));
        EXPECT_TRUE(xAsserts.Has("this version of path not supported outside of tools - please re-export"));
    }
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetPath(), nullptr);

    // A curve cut short fails the read.
    const Kelto_TestBytes xShort = Kelto_TestBytes().U32(10002).U32(1).U32(2).F32(0).F32(0);
    {
        Kelto_TestAssertCapture xAsserts;
        // The count promises two samples, 16 bytes. Just 8 bytes of samples and the 4-byte child
        // count are left, so the curve cannot be filled.
        EXPECT_FALSE(Read(PathObject(1, xShort), px));
    }
}
