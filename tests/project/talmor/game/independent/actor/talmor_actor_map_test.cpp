// The loading pages' map: panning and zooming inside the map, markers drawn exactly inside the view,
// icon headings, the start points and objective positions the frontend hands in, the blueprint's
// bounds, and a map without bounds drawing nothing.

#include <cmath>
#include <map>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "project/talmor/game/independent/actor/talmor_actor_map.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
// The world below reports this hash as the current level, and MakeMap files the level blueprint
// under the same one. If the two differed, the map would find no bounds.
const u32 uTMAP_LEVEL = 0x51A79EC9;
const u32 uTMAP_HUD = 0x51A79ECA;
const f32 fTMAP_PI = 3.14159265f;

// Records what the map does to a GUI element instead of drawing it. The default 10 x 10 rectangle
// makes half an icon 5 units, which the expected marker positions rely on.
class TMAPElement : public Talmor_Actor_GUIElement
{
public:
    explicit TMAPElement(u32 uType = TYPEID_IMAGE) : m_uType(uType) {}
    u32 GetTypeID() const override { return m_uType; }
    void CopyFrom(const Talmor_Actor_GUIElement&) override {}
    void GetRect(Kelto_Vector_2& rxMin, Kelto_Vector_2& rxMax) const override
    {
        rxMin = m_xMin;
        rxMax = m_xMax;
    }
    // Positions are appended, not overwritten, so a test can check where one shared icon was drawn
    // for each marker, in drawing order.
    void SetPosition(const Kelto_Vector_2& xPosition) override { m_axPositions.push_back(xPosition); }
    void SetRotation(f32 fRadians) override { m_afRotations.push_back(fRadians); }
    void SetUV(const Kelto_Vector_2& xUV0, const Kelto_Vector_2& xUV1) override
    {
        m_xUV0 = xUV0;
        m_xUV1 = xUV1;
    }
    void Draw(u32) override {}
    void Render() override { ++m_uRenders; }

    u32 m_uType;
    Kelto_Vector_2 m_xMin{0.0f, 0.0f};
    Kelto_Vector_2 m_xMax{10.0f, 10.0f};
    std::vector<Kelto_Vector_2> m_axPositions;
    std::vector<f32> m_afRotations;
    // Both corners start at -1, a value no test expects, so a check for 0 or 1 passes only if
    // SetUV was really called.
    Kelto_Vector_2 m_xUV0{-1.0f, -1.0f};
    Kelto_Vector_2 m_xUV1{-1.0f, -1.0f};
    u32 m_uRenders = 0;
};

class TMAPWorld : public Talmor_Actor_Map_World
{
public:
    TMAPWorld()
    {
        // Element 0 is the frame the map is drawn in. It is 200 x 200, so MakeMap's 200 units of x
        // take one frame unit each and its 100 units of y take two.
        m_axElements[0] = TMAPElement(Talmor_Actor_GUIElement::TYPEID_CUSTOM);
        m_axElements[0].m_xMin = Kelto_Vector_2(100.0f, 100.0f);
        m_axElements[0].m_xMax = Kelto_Vector_2(300.0f, 300.0f);
        for (u32 u = 1; u <= 7; ++u)
            m_axElements[u] = TMAPElement();
    }
    u32 GetLevelHash() override { return uTMAP_LEVEL; }
    Talmor_Actor_GUIElement* GetElement(u32 uIndex) override
    {
        // Uses find, because operator[] would insert a new element for an unknown index where the
        // map should get null.
        auto it = m_axElements.find(uIndex);
        return it == m_axElements.end() ? nullptr : &it->second;
    }
    u32 GetNumObjectiveTargets() override { return m_uObjectiveTargets; }
    void GetObjectiveMarkers(Talmor_Actor_Map_Marker* axMarkers, u32& ruCount, u32 uMax) override
    {
        // Writes one marker at most, even when m_uObjectiveTargets is larger. With 2 targets the
        // map has one marker and one free place, which the start point test uses.
        ruCount = 0;
        if (m_uObjectiveTargets > 0 && uMax > 0)
        {
            axMarkers[0].uGuid = 77;
            axMarkers[0].uIcon = 6;
            ruCount = 1;
        }
    }
    u32 GetNumPlayerSlots() override { return 2; }
    void GetPlayerMarkers(Talmor_Actor_Map_Marker*, u32& ruCount, u32) override { ruCount = 0; }

    std::map<u32, TMAPElement> m_axElements;
    u32 m_uObjectiveTargets = 0;
};

// Builds one blueprint from key and value pairs and hands it to its type's list; nothing here
// frees it afterwards. The blueprint system must be initialised first.
void TMAPAddBlueprint(u32 uType, u32 uHash, const std::vector<std::pair<u32, f32>>& axFloats,
                      const std::vector<std::pair<u32, u32>>& axHashes)
{
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(uType, 4);
    // A failed ASSERT leaves only this helper. The calling MakeMap would carry on and create the
    // map.
    ASSERT_NE(pxType, nullptr);
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(uHash, 0);
    // The table is sized before the adds: the HUD blueprint's five floats give 6, the level
    // blueprint's one hash gives 2.
    pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(axFloats.size() + axHashes.size()) + 1);
    for (const auto& x : axFloats)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = x.first;
        xRecord.m_xValue.SetFloat(x.second);
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    for (const auto& x : axHashes)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = x.first;
        xRecord.m_xValue.SetHash(x.second);
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    pxType->GetBlueprints().Insert(uHash, pxBlueprint);
}

class ActorMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Blueprint_System::Initialise();
        Talmor_Actor_Map::SetWorld(&m_xWorld);
    }
    void TearDown() override
    {
        // The map goes first, while its world and the blueprints still exist. The world pointer is
        // then cleared because m_xWorld dies with the fixture, and the next test would otherwise
        // start with a dangling pointer.
        Talmor_Actor_Map::Destroy();
        Talmor_Actor_Map::SetWorld(nullptr);
        Kelto_Blueprint_System::Shutdown();
    }
    // A map of x 0 to 200 and y 100 (top) to 0, steps of 10.
    Talmor_Actor_Map& MakeMap()
    {
        // The bounds are reached in two steps: the level blueprint's "Map" hash names the HUD
        // blueprint, which holds the numbers. Both have to be in place before Create, which sets
        // the view from them.
        TMAPAddBlueprint(Talmor_Actor_Map::LEVEL_BLUEPRINT_TYPE, uTMAP_LEVEL, {}, {{Kelto_GetHashID("Map"), uTMAP_HUD}});
        TMAPAddBlueprint(Kelto_GetHashID("HUD"), uTMAP_HUD,
                         {{Talmor_Actor_Map::PARAM_TOP_LEFT_X, 0.0f},
                          {Talmor_Actor_Map::PARAM_TOP_LEFT_Y, 100.0f},
                          {Talmor_Actor_Map::PARAM_BOTTOM_RIGHT_X, 200.0f},
                          {Talmor_Actor_Map::PARAM_BOTTOM_RIGHT_Y, 0.0f},
                          {Talmor_Actor_Map::PARAM_ZOOM_DELTA, 10.0f}},
                         {});
        Talmor_Actor_Map::Create();
        return *Talmor_Actor_Map::Get();
    }
    // Takes the edges in the order left, top, right, bottom. Map y grows upwards, so fTop is the
    // larger of the two y values.
    static void ExpectView(const Talmor_Actor_Map& rxMap, f32 fLeft, f32 fTop, f32 fRight, f32 fBottom)
    {
        EXPECT_FLOAT_EQ(fLeft, rxMap.GetViewTopLeft().x);
        EXPECT_FLOAT_EQ(fTop, rxMap.GetViewTopLeft().y);
        EXPECT_FLOAT_EQ(fRight, rxMap.GetViewBottomRight().x);
        EXPECT_FLOAT_EQ(fBottom, rxMap.GetViewBottomRight().y);
    }

    TMAPWorld m_xWorld;
};

TEST_F(ActorMapTest, TheBlueprintGivesTheBoundsAndTheViewStartsAsTheWholeMap)
{
    Talmor_Actor_Map& rxMap = MakeMap();
    ExpectView(rxMap, 0.0f, 100.0f, 200.0f, 0.0f);
    EXPECT_FLOAT_EQ(10.0f, rxMap.GetZoomStep());
    // MakeMap sets only the zoom delta, yet the pan step is 10 as well.
    EXPECT_FLOAT_EQ(10.0f, rxMap.GetPanStep());
    EXPECT_TRUE(rxMap.IsOfficialMap());
    EXPECT_EQ(1u, rxMap.GetMapImageElement());
    // A second Create keeps the map.
    Talmor_Actor_Map* pxFirst = Talmor_Actor_Map::Get();
    Talmor_Actor_Map::Create();
    EXPECT_EQ(pxFirst, Talmor_Actor_Map::Get());
}

TEST_F(ActorMapTest, PanningStopsAtTheMapsEdgesAndMovesBothEdgesInside)
{
    Talmor_Actor_Map& rxMap = MakeMap();
    rxMap.SetView(Kelto_Vector_2(150.0f, 80.0f), Kelto_Vector_2(200.0f, 40.0f));
    // A step would take the right edge from 200 to 210, so neither edge moves and the view keeps
    // its width of 50.
    rxMap.PanRight();
    ExpectView(rxMap, 150.0f, 80.0f, 200.0f, 40.0f);
    rxMap.PanLeft();
    ExpectView(rxMap, 140.0f, 80.0f, 190.0f, 40.0f);
    rxMap.PanUp();
    ExpectView(rxMap, 140.0f, 90.0f, 190.0f, 50.0f);
    rxMap.PanUp();
    ExpectView(rxMap, 140.0f, 100.0f, 190.0f, 60.0f);
    // The top is already at 100; a third step would put it at 110.
    rxMap.PanUp();
    ExpectView(rxMap, 140.0f, 100.0f, 190.0f, 60.0f);
    rxMap.SetView(Kelto_Vector_2(0.0f, 40.0f), Kelto_Vector_2(50.0f, 0.0f));
    rxMap.PanLeft();
    rxMap.PanDown();
    ExpectView(rxMap, 0.0f, 40.0f, 50.0f, 0.0f);
}

TEST_F(ActorMapTest, ZoomingOutPastTheMapKeepsTheViewInsideAndItsProportions)
{
    Talmor_Actor_Map& rxMap = MakeMap();
    // A 60 x 60 view at the map's left edge: zooming out cuts its width only.
    rxMap.SetView(Kelto_Vector_2(0.0f, 80.0f), Kelto_Vector_2(60.0f, 20.0f));
    rxMap.ZoomOut();
    // Ten on each side would give x from -10 to 70. The left edge is held at 0 and the right one
    // ends at 80 instead of 70, so the view is still square, 80 x 80.
    ExpectView(rxMap, 0.0f, 90.0f, 80.0f, 10.0f);
    // At the right edge the left side moves instead.
    rxMap.SetView(Kelto_Vector_2(140.0f, 80.0f), Kelto_Vector_2(200.0f, 20.0f));
    rxMap.ZoomOut();
    ExpectView(rxMap, 120.0f, 90.0f, 200.0f, 10.0f);
    // Cut in height at the top: the bottom moves down.
    rxMap.SetView(Kelto_Vector_2(50.0f, 100.0f), Kelto_Vector_2(90.0f, 60.0f));
    rxMap.ZoomOut();
    // The top would reach 110, so it stays at 100 and the bottom goes to 40 instead of 50. The
    // view is 60 x 60.
    ExpectView(rxMap, 40.0f, 100.0f, 100.0f, 40.0f);
    rxMap.ZoomIn();
    // Zooming in takes 10 off each side of the current view. After a zoom out held at the edge
    // this does not restore the old view: y is now 90 to 50, where it was 100 to 60.
    ExpectView(rxMap, 50.0f, 90.0f, 90.0f, 50.0f);
}

TEST_F(ActorMapTest, AMarkerOnTheViewsEdgeIsDrawnAndOneAHairOutsideIsNot)
{
    Talmor_Actor_Map& rxMap = MakeMap();
    // World x and z become map x and y; the height is not used. nextafter gives the smallest float
    // above 200, so even a tiny tolerance in the edge test would draw the second marker.
    const Kelto_Vector_3 axPositions[] = {{200.0f, 0.0f, 0.0f}, {std::nextafter(200.0f, 300.0f), 0.0f, 50.0f},
                                          {100.0f, 0.0f, 50.0f}};
    // The world reports no objective targets here, so room has to be reserved by hand; a full
    // array refuses further markers.
    rxMap.GetObjectiveMarkers().Reserve(3);
    rxMap.SetObjectivePositions(axPositions, 3);
    // All three are stored, the outside one too. Leaving it out is the work of Render.
    ASSERT_EQ(3u, rxMap.GetObjectiveMarkers().GetSize());
    Talmor_Actor_Map::Render();
    const TMAPElement& rxIcon = m_xWorld.m_axElements[6];
    // An ASSERT, because the lines below index the first two recorded positions.
    ASSERT_EQ(2u, rxIcon.m_uRenders);
    // The corner (200, 0) is the frame's bottom right, less half the icon.
    EXPECT_FLOAT_EQ(295.0f, rxIcon.m_axPositions[0].x);
    EXPECT_FLOAT_EQ(295.0f, rxIcon.m_axPositions[0].y);
    // The point (100, 50) is the middle of the map, so it lands at the frame's middle, 200, less 5
    // for half the icon.
    EXPECT_FLOAT_EQ(195.0f, rxIcon.m_axPositions[1].x);
    EXPECT_FLOAT_EQ(195.0f, rxIcon.m_axPositions[1].y);
    // The picture is cut to the view.
    const TMAPElement& rxImage = m_xWorld.m_axElements[1];
    EXPECT_EQ(1u, rxImage.m_uRenders);
    EXPECT_FLOAT_EQ(0.0f, rxImage.m_xUV0.x);
    EXPECT_FLOAT_EQ(1.0f, rxImage.m_xUV1.x);
}

TEST_F(ActorMapTest, HeadingsTurnTheIcon)
{
    struct Case
    {
        Kelto_Vector_2 xHeading;
        f32 fDegrees;
    };
    // Angles run clockwise from map up. Straight down must come out as -180: EXPECT_NEAR does not
    // wrap, so +180 would fail. The heading of length 2 shows that no unit vector is needed.
    const Case axCases[] = {{{1.0f, 0.0f}, 90.0f}, {{-1.0f, 0.0f}, -90.0f}, {{0.0f, -1.0f}, -180.0f},
                            {{0.0f, 2.0f}, 0.0f}};
    for (const Case& c : axCases)
        EXPECT_NEAR(c.fDegrees, Talmor_Actor_Map::GetIconAngle(c.xHeading) * 180.0f / fTMAP_PI, 1e-3f)
            << c.xHeading.x << ", " << c.xHeading.y;
}

TEST_F(ActorMapTest, StartPointsReplaceAndObjectivePositionsAddWithinTheReservedSize)
{
    // Set before MakeMap, since Create already fetches the objective markers. Two targets make
    // room for two, and the world fills one.
    m_xWorld.m_uObjectiveTargets = 2;
    Talmor_Actor_Map& rxMap = MakeMap();
    ASSERT_EQ(1u, rxMap.GetObjectiveMarkers().GetSize());
    const Talmor_Actor_Map_StartPoint axFirst[] = {{{10.0f, 0.0f, 20.0f}, {1.0f, 0.0f, 0.0f}, 0},
                                                   {{30.0f, 0.0f, 40.0f}, {0.0f, 0.0f, 1.0f}, 1}};
    rxMap.SetStartPoints(axFirst, 2);
    const Talmor_Actor_Map_StartPoint axSecond[] = {{{50.0f, 0.0f, 60.0f}, {0.0f, 0.0f, -1.0f}, 1}};
    rxMap.SetStartPoints(axSecond, 1);
    // One marker, not three: the second call dropped the first two start points.
    ASSERT_EQ(1u, rxMap.GetPlayerMarkers().GetSize());
    EXPECT_EQ(5u, rxMap.GetPlayerMarkers()[0].uIcon);
    EXPECT_FLOAT_EQ(60.0f, rxMap.GetPlayerMarkers()[0].xPosition.y);
    EXPECT_FLOAT_EQ(-1.0f, rxMap.GetPlayerMarkers()[0].xDirection.y);

    // Has to exist before the call that overflows, so that the assert is captured.
    Kelto_TestAssertCapture xAsserts;
    const Kelto_Vector_3 axPositions[] = {{1.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 2.0f}};
    // One marker is there and two are added to an array of two, so one fits and the other raises
    // the assert. The world's marker 77 stays first, and the added one carries the GUID 999.
    rxMap.SetObjectivePositions(axPositions, 2);
    ASSERT_EQ(2u, rxMap.GetObjectiveMarkers().GetSize());
    EXPECT_EQ(77u, rxMap.GetObjectiveMarkers()[0].uGuid);
    EXPECT_EQ(999u, rxMap.GetObjectiveMarkers()[1].uGuid);
    EXPECT_EQ(6u, rxMap.GetObjectiveMarkers()[1].uIcon);
    EXPECT_TRUE(xAsserts.Has("Array size has reached capacity"));
}

TEST_F(ActorMapTest, AMapWithoutItsBlueprintDrawsNothing)
{
    Talmor_Actor_Map::Create();
    Talmor_Actor_Map& rxMap = *Talmor_Actor_Map::Get();
    ExpectView(rxMap, 0.0f, 0.0f, 0.0f, 0.0f);
    rxMap.GetObjectiveMarkers().Reserve(1);
    // The origin lies exactly on the edge of the empty view, and a marker on the edge is normally
    // drawn. That it is not drawn here must therefore come from the map having no bounds.
    const Kelto_Vector_3 xOrigin(0.0f, 0.0f, 0.0f);
    rxMap.SetObjectivePositions(&xOrigin, 1);
    Talmor_Actor_Map::Render();
    EXPECT_EQ(0u, m_xWorld.m_axElements[1].m_uRenders);
    EXPECT_EQ(0u, m_xWorld.m_axElements[6].m_uRenders);
    // Zooming a map of no size changes nothing and makes no NaN.
    rxMap.ZoomOut();
    // A NaN in any edge would fail these comparisons, as NaN equals nothing.
    ExpectView(rxMap, 0.0f, 0.0f, 0.0f, 0.0f);
}
} // namespace
