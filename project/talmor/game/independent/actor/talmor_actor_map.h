#ifndef TALMOR_ACTOR_MAP_H
#define TALMOR_ACTOR_MAP_H

// The level map of the loading pages: the level's map picture cut to a view that the player
// pans and zooms, with icons for tagged enemies and vehicles, objective targets and players
// (or, before the level runs, the objective positions and start points the frontend hands
// in). One map at a time; the frontend makes it, draws it every frame and destroys it.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_Actor_GUIElement;

struct Talmor_Actor_Map_Marker
{
    u32 uGuid = 999;
    Kelto_Vector_2 xPosition{0.0f, 0.0f};
    Kelto_Vector_2 xDirection{0.0f, 0.0f};
    u32 uIcon = 0;
    s32 iColour = -1;
};

struct Talmor_Actor_Map_StartPoint
{
    Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 xDirection{0.0f, 0.0f, 1.0f};
    u8 ucFlag = 0;
};

// What the map reaches beyond itself; tests replace it.
class Talmor_Actor_Map_World
{
public:
    virtual ~Talmor_Actor_Map_World() {}
    virtual u32 GetLevelHash();
    // The element of that index on the map page; null when missing.
    virtual Talmor_Actor_GUIElement* GetElement(u32 uIndex);
    virtual u32 GetMapTextureIndex();
    // The markers of the active objectives' targets, and how many the objectives can show.
    virtual u32 GetNumObjectiveTargets();
    virtual void GetObjectiveMarkers(Talmor_Actor_Map_Marker* axMarkers, u32& ruCount, u32 uMax);
    // A tagged actor's or vehicle's place and heading; false when it does not exist.
    virtual bool GetActorMarker(u32 uGuid, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxHeading);
    virtual bool GetVehicleMarker(u32 uGuid, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxHeading);
    // The players' actors: their markers (icon 4 for the local player's, 5 for the others).
    virtual u32 GetNumPlayerSlots();
    virtual void GetPlayerMarkers(Talmor_Actor_Map_Marker* axMarkers, u32& ruCount, u32 uMax);
};

class Talmor_Actor_Map
{
public:
    static constexpr u32 MAP_PAGE = 4;
    static constexpr u32 FRAME_ELEMENT = 0;
    static constexpr u32 ICON_TAG = 3;
    static constexpr u32 ICON_OWN_PLAYER = 4;
    static constexpr u32 ICON_OTHER_PLAYER = 5;
    static constexpr u32 ICON_OBJECTIVE = 6;
    static constexpr u32 ICON_CURRENT_TARGET = 7;
    static constexpr u32 LEVEL_BLUEPRINT_TYPE = 0x85253153;
    static constexpr u32 PARAM_TOP_LEFT_X = 0xADD6100A;
    static constexpr u32 PARAM_TOP_LEFT_Y = 0xADD6100B;
    static constexpr u32 PARAM_BOTTOM_RIGHT_X = 0x817A50BF;
    static constexpr u32 PARAM_BOTTOM_RIGHT_Y = 0x817A50C0;
    static constexpr u32 PARAM_ZOOM_DELTA = 0x62C403C5;
    static constexpr u32 PARAM_OFFICIAL_MAP = 0xA1307D6A;

    typedef Kelto_Collection_Vector<Talmor_Actor_Map_Marker> MarkerList;

    static void SetWorld(Talmor_Actor_Map_World* pxWorld);
    static void Create();
    static void Destroy();
    static Talmor_Actor_Map* Get();
    static void Render();
    static void RegisterConsoleCommands();

    void Initialise();
    void ReadBlueprint();
    void SetObjectivePositions(const Kelto_Vector_3* axPositions, u32 uCount);
    void SetStartPoints(const Talmor_Actor_Map_StartPoint* axPoints, u32 uCount);
    void ZoomIn();
    void ZoomOut();
    void PanUp();
    void PanDown();
    void PanLeft();
    void PanRight();
    void FitView();
    // The mode the page showing the map gives it (the loading screen's 9, the map page's 4); the
    // drawing is the same in every mode.
    void SetMode(s32 iMode) { m_iMode = iMode; }
    s32 GetMode() const { return m_iMode; }
    // The view and the map, for the frontend and tests.
    void SetBounds(const Kelto_Vector_2& xMapTopLeft, const Kelto_Vector_2& xMapBottomRight, f32 fStep);
    void SetView(const Kelto_Vector_2& xTopLeft, const Kelto_Vector_2& xBottomRight);

    const Kelto_Vector_2& GetViewTopLeft() const { return m_xViewTopLeft; }
    const Kelto_Vector_2& GetViewBottomRight() const { return m_xViewBottomRight; }
    const Kelto_Vector_2& GetMapTopLeft() const { return m_xMapTopLeft; }
    const Kelto_Vector_2& GetMapBottomRight() const { return m_xMapBottomRight; }
    const Kelto_Vector_2& GetUV0() const { return m_xUV0; }
    const Kelto_Vector_2& GetUV1() const { return m_xUV1; }
    f32 GetZoomStep() const { return m_fZoomStep; }
    f32 GetPanStep() const { return m_fPanStep; }
    bool IsOfficialMap() const { return m_bOfficialMap; }
    u32 GetMapImageElement() const { return m_uMapImageElement; }
    MarkerList& GetTagMarkers() { return m_xTagMarkers; }
    MarkerList& GetObjectiveMarkers() { return m_xObjectiveMarkers; }
    MarkerList& GetPlayerMarkers() { return m_xPlayerMarkers; }

    // The icon's rotation for a heading in world (x, z): 0 along +z, +90 degrees along +x.
    static f32 GetIconAngle(const Kelto_Vector_2& xHeading);

private:
    Talmor_Actor_Map();
    void DrawMap();
    void DrawMarkers(const MarkerList& rxList);

    MarkerList m_xTagMarkers;
    MarkerList m_xObjectiveMarkers;
    MarkerList m_xPlayerMarkers;
    u32 m_uMapTexture;
    u32 m_uMapImageElement;
    Kelto_Vector_2 m_xUV0;
    Kelto_Vector_2 m_xUV1;
    Kelto_Vector_2 m_xViewTopLeft;
    Kelto_Vector_2 m_xViewBottomRight;
    Kelto_Vector_2 m_xMapTopLeft;
    Kelto_Vector_2 m_xMapBottomRight;
    f32 m_fZoomStep;
    f32 m_fPanStep;
    bool m_bOfficialMap;
    s32 m_iMode = 0;
};

#endif
