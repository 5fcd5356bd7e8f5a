/*
 * Keeps a single level map and draws a zoomable, pannable cut of it with icons for tagged targets,
 * objectives and players. Create builds the instance and takes a snapshot of picture, extent and
 * markers through a world object that can be swapped with SetWorld. The zoom and pan steps, also
 * reachable as console commands, only change the view rectangle. Render turns that rectangle into
 * texture coordinates and icon positions, and does not ask for the markers again, so icons stay
 * where their targets were when the map was created.
 */
#include "project/talmor/game/independent/actor/talmor_actor_guimenuelement.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/actor/talmor_actor_map.h"

#include "kelto/independent/core/kelto_texture_management.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"

#include <cmath>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objective.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objectivemarker.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"

namespace
{

// State shared by the static entry points. A null pxMap means no map exists, and a null pxWorld
// means the default world is used.
struct MapStatics
{
    Talmor_Actor_Map* pxMap = nullptr;
    Talmor_Actor_Map_World* pxWorld = nullptr;
};

// The function-local static is built on the first call, so it can be used during start-up whatever
// order other globals are built in.
MapStatics& MS()
{
    static MapStatics s_xStatics;
    return s_xStatics;
}

// The world is looked up anew on each call, so a change made by SetWorld takes effect at the next
// query, even for a map that already exists.
Talmor_Actor_Map_World& MapWorld()
{
    static Talmor_Actor_Map_World s_xWorld;
    return MS().pxWorld ? *MS().pxWorld : s_xWorld;
}

// Covers both a missing element and one of another type, so callers can pass a GetElement result
// straight in before using it.
bool IsElement(const Talmor_Actor_GUIElement* pxElement, u32 uType)
{
    return pxElement && pxElement->GetTypeID() == uType;
}

// A command without parameter acts on its press only, and only while a map exists.
template <void (Talmor_Actor_Map::*pfnStep)()> bool MapCommand(bool bRelease)
{
    Talmor_Actor_Map* pxMap = Talmor_Actor_Map::Get();
    if (!bRelease && pxMap)
        (pxMap->*pfnStep)();
    // The result is true even when a release was ignored or no map exists.
    return true;
}

// Drops the height: world x becomes map x and world z becomes map y, so (3, 7, 12) gives (3, 12).
Kelto_Vector_2 Flat(const Kelto_Vector_3& xVector) { return Kelto_Vector_2(xVector.x, xVector.z); }
} // namespace

// ---------------------------------------------------------------------------
// The default world

u32 Talmor_Actor_Map_World::GetLevelHash() { return Talmor_Settings::GetLevelID(); }

Talmor_Actor_GUIElement* Talmor_Actor_Map_World::GetElement(u32 uIndex)
{
    return Talmor_Actor_GUIMenuElement::Wrap(Talmor_FrontEnd_InGame::GetElement(
        static_cast<s32>(uIndex), static_cast<s32>(Talmor_Actor_Map::MAP_PAGE), false, false));
}

u32 Talmor_Actor_Map_World::GetMapTextureIndex()
{
    // The level's map picture, "\hud\LevelMaps\<level>.tga", named when the level was chosen; none
    // loaded gives texture 0.
    const s32 iIndex = Kelto_Texture_Management::GetTextureIndex(Talmor_PlayerStats::GetLevelMapImageHash());
    return iIndex < 0 ? 0u : static_cast<u32>(iIndex);
}

// An upper limit rather than the number of icons: it counts each marker slot of each active
// objective, filled or not. Initialise sizes its buffer with it.
u32 Talmor_Actor_Map_World::GetNumObjectiveTargets()
{
    return Kelto_ClientEntity_Objective::GetNumActiveObjectives() * Kelto_ClientEntity_Objective::uKELTO_OBJECTIVE_NUM_MARKERS;
}

// Fills at most uMax entries and sets ruCount to the number written. Objectives that are not ready
// or active, and slots whose marker is not found or inactive, take no entry, so the output has no
// gaps. The direction is left as the caller's marker had it.
void Talmor_Actor_Map_World::GetObjectiveMarkers(Talmor_Actor_Map_Marker* axMarkers, u32& ruCount, u32 uMax)
{
    ruCount = 0;
    const u32 uObjectives = Kelto_ClientEntity_Objective::GetNumActiveObjectives();
    for (u32 u = 0; u < uObjectives; ++u)
    {
        Kelto_ClientEntity_Objective* pxObjective = Kelto_ClientEntity_Objective::GetActiveObjective(u);
        if (!pxObjective || !pxObjective->IsReady() || !pxObjective->IsActive())
            continue;
        for (u32 v = 0; v < Kelto_ClientEntity_Objective::uKELTO_OBJECTIVE_NUM_MARKERS && ruCount < uMax; ++v)
        {
            const u32 uTarget = pxObjective->GetMarkerGuid(v);
            Kelto_ClientEntity_ObjectiveMarker* pxMarker = Kelto_ClientEntity_ObjectiveMarker::FindByGUID(uTarget);
            if (!pxMarker || !pxMarker->IsActive())
                continue;
            u32 uIcon = Talmor_Actor_Map::ICON_OBJECTIVE;
            // An objective that leads from target to target shows only the one it is at.
            if (pxObjective->IsFollowingBreadcrumbs())
            {
                if (uTarget != pxObjective->GetCurrentMarkerGuid())
                    continue;
                uIcon = Talmor_Actor_Map::ICON_CURRENT_TARGET;
            }
            Talmor_Actor_Map_Marker& rxMarker = axMarkers[ruCount++];
            // This is the objective's id, not the marker's, so several entries can carry the same
            // one.
            rxMarker.uGuid = pxObjective->GetGuid();
            rxMarker.uIcon = uIcon;
            rxMarker.xPosition = Flat(pxMarker->GetPosition());
        }
    }
}

// Returns false and leaves both outputs untouched when no actor has this id. The heading is where
// the actor aims, still in three dimensions; the caller flattens it.
bool Talmor_Actor_Map_World::GetActorMarker(u32 uGuid, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxHeading)
{
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    if (!pxActor)
        return false;
    rxPosition = pxActor->GetPosition();
    Kelto_AVector3 xAim(0.0f, 0.0f, 1.0f);
    pxActor->GetAimDirection(xAim);
    rxHeading = Kelto_Vector_3(xAim.x, xAim.y, xAim.z);
    return true;
}

// Same contract as GetActorMarker, but a vehicle's heading comes from its orientation instead of
// an aim.
bool Talmor_Actor_Map_World::GetVehicleMarker(u32 uGuid, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxHeading)
{
    Talmor_ClientEntity_Vehicle* pxVehicle = Talmor_ClientEntity_Vehicle::FindByGUID(uGuid);
    if (!pxVehicle)
        return false;
    rxPosition = pxVehicle->GetPosition();
    rxHeading = pxVehicle->GetOrientation().GetColumn2();
    return true;
}

// An upper limit for GetPlayerMarkers, which skips players without an actor. Outside multiplayer
// the limit of 1 lets only the first player with an actor through.
u32 Talmor_Actor_Map_World::GetNumPlayerSlots()
{
    return Talmor_Settings::IsMultiplayer() ? Talmor_ClientEntity_PlayerInfo::GetList().GetNumEntries() : 1;
}

void Talmor_Actor_Map_World::GetPlayerMarkers(Talmor_Actor_Map_Marker* axMarkers, u32& ruCount, u32 uMax)
{
    ruCount = 0;
    for (Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> it(&Talmor_ClientEntity_PlayerInfo::GetList(), true);
         !it.IsFinished() && ruCount < uMax; it.Next())
    {
        // A player may have no actor at the moment, or one of another type; the cast gives null
        // for both and the player gets no icon.
        Talmor_ClientEntity_Actor* pxActor = dynamic_cast<Talmor_ClientEntity_Actor*>(it.GetCurrent()->GetActor());
        if (!pxActor)
            continue;
        Talmor_Actor_Map_Marker& rxMarker = axMarkers[ruCount++];
        rxMarker.uGuid = pxActor->GetGuid();
        rxMarker.uIcon = static_cast<const Talmor_ClientEntity_Actor*>(pxActor)->IsLocalPlayer()
                             ? Talmor_Actor_Map::ICON_OWN_PLAYER
                             : Talmor_Actor_Map::ICON_OTHER_PLAYER;
        Kelto_AVector3 xAim(0.0f, 0.0f, 1.0f);
        pxActor->GetAimDirection(xAim);
        rxMarker.xDirection = Kelto_Vector_2(xAim.x, xAim.z);
        rxMarker.xPosition = Flat(pxActor->GetPosition());
    }
}

// ---------------------------------------------------------------------------
// Life

Talmor_Actor_Map::Talmor_Actor_Map()
    : m_uMapTexture(0), m_uMapImageElement(1), m_xUV0(0.0f, 0.0f), m_xUV1(1.0f, 1.0f),
      m_xViewTopLeft(0.0f, 0.0f), m_xViewBottomRight(0.0f, 0.0f), m_xMapTopLeft(0.0f, 0.0f),
      m_xMapBottomRight(0.0f, 0.0f), m_fZoomStep(0.0f), m_fPanStep(0.0f), m_bOfficialMap(true)
{
}

// The pointer is borrowed: it is not deleted here or in Destroy, so the world must outlive its use
// by the map. Set it before Create, since Initialise already reads the level, texture and markers
// through it. Null brings back the default world.
void Talmor_Actor_Map::SetWorld(Talmor_Actor_Map_World* pxWorld) { MS().pxWorld = pxWorld; }

// Does nothing while a map exists, so a fresh snapshot of the markers needs Destroy first.
void Talmor_Actor_Map::Create()
{
    if (MS().pxMap)
        return;
    MS().pxMap = new Talmor_Actor_Map();
    MS().pxMap->Initialise();
}

void Talmor_Actor_Map::Destroy()
{
    Talmor_Actor_Map* pxMap = MS().pxMap;
    if (!pxMap)
        return;
    pxMap->m_xTagMarkers.Destroy();
    pxMap->m_xObjectiveMarkers.Destroy();
    pxMap->m_xPlayerMarkers.Destroy();
    delete pxMap;
    // Without this reset Get would hand out a deleted map and Create would refuse to build a new
    // one. The chosen world is kept for the next map.
    MS().pxMap = nullptr;
}

Talmor_Actor_Map* Talmor_Actor_Map::Get() { return MS().pxMap; }

// The handlers look the map up when they run, so the commands may be registered before Create and
// stay valid across Destroy.
void Talmor_Actor_Map::RegisterConsoleCommands()
{
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Map.ZoomIn", &MapCommand<&Talmor_Actor_Map::ZoomIn>);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Map.ZoomOut", &MapCommand<&Talmor_Actor_Map::ZoomOut>);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Map.PanUp", &MapCommand<&Talmor_Actor_Map::PanUp>);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Map.PanDown", &MapCommand<&Talmor_Actor_Map::PanDown>);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Map.PanLeft", &MapCommand<&Talmor_Actor_Map::PanLeft>);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Map.PanRight", &MapCommand<&Talmor_Actor_Map::PanRight>);
}

// Each marker list is reserved for the largest number it may get, then filled with what the world
// really finds.
void Talmor_Actor_Map::Initialise()
{
    Talmor_Actor_Map_World& w = MapWorld();
    m_uMapTexture = w.GetMapTextureIndex();
    ReadBlueprint();

    const u32 uObjectives = w.GetNumObjectiveTargets();
    m_xObjectiveMarkers.Reserve(uObjectives);
    // With no targets there is no buffer to pass, so the query is skipped and the list stays
    // empty.
    if (uObjectives > 0)
    {
        std::vector<Talmor_Actor_Map_Marker> axFound(uObjectives);
        u32 uFound = 0;
        w.GetObjectiveMarkers(axFound.data(), uFound, uObjectives);
        // The second test keeps the loop inside the buffer even if a replaced world reports more
        // entries than it was given room for.
        for (u32 u = 0; u < uFound && u < uObjectives; ++u)
            m_xObjectiveMarkers.PushBack(axFound[u]);
    }

    m_xTagMarkers.Reserve(GetActorTagList().GetNumEntries() + GetVehicleTagList().GetNumEntries());
    Kelto_Vector_3 xPosition, xHeading;
    for (Kelto_HashedList_It<Talmor_Tag> it(&GetActorTagList(), false); !it.IsFinished(); it.Next())
    {
        const u32 uGuid = it.GetCurrent()->GetTargetGuid();
        // A tag can name a target the world no longer finds; it is left out, so the list may end
        // up shorter than the space reserved.
        if (!w.GetActorMarker(uGuid, xPosition, xHeading))
            continue;
        Talmor_Actor_Map_Marker xMarker;
        xMarker.uGuid = uGuid;
        xMarker.uIcon = ICON_TAG;
        xMarker.xDirection = Flat(xHeading);
        xMarker.xPosition = Flat(xPosition);
        m_xTagMarkers.PushBack(xMarker);
    }
    for (Kelto_HashedList_It<Talmor_Tag> it(&GetVehicleTagList(), false); !it.IsFinished(); it.Next())
    {
        const u32 uGuid = it.GetCurrent()->GetTargetGuid();
        if (!w.GetVehicleMarker(uGuid, xPosition, xHeading))
            continue;
        Talmor_Actor_Map_Marker xMarker;
        xMarker.uGuid = uGuid;
        xMarker.uIcon = ICON_TAG;
        xMarker.xDirection = Flat(xHeading);
        xMarker.xPosition = Flat(xPosition);
        m_xTagMarkers.PushBack(xMarker);
    }

    const u32 uPlayers = w.GetNumPlayerSlots();
    m_xPlayerMarkers.Reserve(uPlayers);
    if (uPlayers > 0)
    {
        std::vector<Talmor_Actor_Map_Marker> axPlayers(uPlayers);
        u32 uFound = 0;
        w.GetPlayerMarkers(axPlayers.data(), uFound, uPlayers);
        for (u32 u = 0; u < uFound && u < uPlayers; ++u)
            m_xPlayerMarkers.PushBack(axPlayers[u]);
    }
}

// Goes from the level's blueprint to the "HUD" blueprint named by its "Map" value. If either is
// missing, the extent keeps the zeros from the constructor, and Render draws nothing until
// SetBounds and the view supply a real size.
void Talmor_Actor_Map::ReadBlueprint()
{
    const Kelto_Blueprint* pxLevel = Kelto_Blueprint_System::GetBlueprint(LEVEL_BLUEPRINT_TYPE, MapWorld().GetLevelHash());
    if (!pxLevel)
        return;
    const u32 uMap = pxLevel->GetBlueprintValueHash(Kelto_GetHashID("Map"), 0);
    const Kelto_Blueprint* pxMap = Kelto_Blueprint_System::GetBlueprint(Kelto_GetHashID("HUD"), uMap);
    if (!pxMap)
        return;
    m_xMapTopLeft = Kelto_Vector_2(pxMap->GetBlueprintValueFloat(PARAM_TOP_LEFT_X, 0.0f),
                                   pxMap->GetBlueprintValueFloat(PARAM_TOP_LEFT_Y, 0.0f));
    m_xMapBottomRight = Kelto_Vector_2(pxMap->GetBlueprintValueFloat(PARAM_BOTTOM_RIGHT_X, 0.0f),
                                       pxMap->GetBlueprintValueFloat(PARAM_BOTTOM_RIGHT_Y, 0.0f));
    // The view starts as the whole map.
    m_xViewTopLeft = m_xMapTopLeft;
    m_xViewBottomRight = m_xMapBottomRight;
    // One blueprint value serves as both steps, in map units, with 10 as the default.
    m_fZoomStep = m_fPanStep = pxMap->GetBlueprintValueFloat(PARAM_ZOOM_DELTA, 10.0f);
    m_bOfficialMap = pxMap->GetBlueprintValueBool(PARAM_OFFICIAL_MAP, true);
    // This element shows the picture and also supplies the rotation that DrawMarkers applies to
    // the icon positions.
    m_uMapImageElement = m_bOfficialMap ? 1 : 2;
}

// Also resets the view to the whole map, so a SetView meant to last must come afterwards.
void Talmor_Actor_Map::SetBounds(const Kelto_Vector_2& xMapTopLeft, const Kelto_Vector_2& xMapBottomRight, f32 fStep)
{
    m_xMapTopLeft = m_xViewTopLeft = xMapTopLeft;
    m_xMapBottomRight = m_xViewBottomRight = xMapBottomRight;
    m_fZoomStep = m_fPanStep = fStep;
}

// Takes the corners as given, without FitView, so the caller must keep them inside the map and
// pass a top y larger than the bottom y.
void Talmor_Actor_Map::SetView(const Kelto_Vector_2& xTopLeft, const Kelto_Vector_2& xBottomRight)
{
    m_xViewTopLeft = xTopLeft;
    m_xViewBottomRight = xBottomRight;
}

// Appends to the objectives already in the list, whereas SetStartPoints replaces its list.
void Talmor_Actor_Map::SetObjectivePositions(const Kelto_Vector_3* axPositions, u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
    {
        Talmor_Actor_Map_Marker xMarker;
        xMarker.uIcon = ICON_OBJECTIVE;
        xMarker.xPosition = Flat(axPositions[u]);
        m_xObjectiveMarkers.PushBack(xMarker);
    }
}

void Talmor_Actor_Map::SetStartPoints(const Talmor_Actor_Map_StartPoint* axPoints, u32 uCount)
{
    m_xPlayerMarkers.Clear();
    for (u32 u = 0; u < uCount; ++u)
    {
        Talmor_Actor_Map_Marker xMarker;
        // A zero flag gives the own player's icon, any other value that of another player.
        xMarker.uIcon = axPoints[u].ucFlag ? ICON_OTHER_PLAYER : ICON_OWN_PLAYER;
        xMarker.xDirection = Flat(axPoints[u].xDirection);
        xMarker.xPosition = Flat(axPoints[u].xPosition);
        m_xPlayerMarkers.PushBack(xMarker);
    }
}

// ---------------------------------------------------------------------------
// The view (y grows upwards: top > bottom)

void Talmor_Actor_Map::ZoomIn()
{
    m_xViewTopLeft.x += m_fZoomStep;
    m_xViewTopLeft.y -= m_fZoomStep;
    m_xViewBottomRight.x -= m_fZoomStep;
    m_xViewBottomRight.y += m_fZoomStep;
    FitView();
}

// Growing can push the view over an edge of the map, and FitView then pulls it back.
void Talmor_Actor_Map::ZoomOut()
{
    m_xViewTopLeft.x -= m_fZoomStep;
    m_xViewTopLeft.y += m_fZoomStep;
    m_xViewBottomRight.x += m_fZoomStep;
    m_xViewBottomRight.y -= m_fZoomStep;
    FitView();
}

// A step that would cross the edge is taken back whole, not shortened. With the map's top at 100,
// the view's top at 95 and a step of 10, the top reaches 105 and returns to 95. The view's size
// never changes here, and the other three pans work the same way.
void Talmor_Actor_Map::PanUp()
{
    m_xViewTopLeft.y += m_fPanStep;
    m_xViewBottomRight.y += m_fPanStep;
    if (m_xViewTopLeft.y > m_xMapTopLeft.y)
    {
        m_xViewTopLeft.y -= m_fPanStep;
        m_xViewBottomRight.y -= m_fPanStep;
    }
}

void Talmor_Actor_Map::PanDown()
{
    m_xViewTopLeft.y -= m_fPanStep;
    m_xViewBottomRight.y -= m_fPanStep;
    // Because y grows upwards, leaving the map at the bottom means falling below its bottom y.
    if (m_xViewBottomRight.y < m_xMapBottomRight.y)
    {
        m_xViewTopLeft.y += m_fPanStep;
        m_xViewBottomRight.y += m_fPanStep;
    }
}

void Talmor_Actor_Map::PanLeft()
{
    m_xViewTopLeft.x -= m_fPanStep;
    m_xViewBottomRight.x -= m_fPanStep;
    if (m_xViewTopLeft.x < m_xMapTopLeft.x)
    {
        m_xViewTopLeft.x += m_fPanStep;
        m_xViewBottomRight.x += m_fPanStep;
    }
}

void Talmor_Actor_Map::PanRight()
{
    m_xViewTopLeft.x += m_fPanStep;
    m_xViewBottomRight.x += m_fPanStep;
    if (m_xViewBottomRight.x > m_xMapBottomRight.x)
    {
        m_xViewTopLeft.x -= m_fPanStep;
        m_xViewBottomRight.x -= m_fPanStep;
    }
}

// Clamps each side to the map, then restores the side length that lost more, so that a zoom near
// an edge slides the view instead of squashing it. The proportions kept are those after the zoom
// step, not those before it.
void Talmor_Actor_Map::FitView()
{
    // Size before clamping. The y part is negative in a normal view because the top is larger than
    // the bottom, and so are the ratios below.
    const Kelto_Vector_2 xS0(m_xViewBottomRight.x - m_xViewTopLeft.x, m_xViewBottomRight.y - m_xViewTopLeft.y);
    if (m_xViewTopLeft.x < m_xMapTopLeft.x)
        m_xViewTopLeft.x = m_xMapTopLeft.x;
    if (m_xViewBottomRight.x > m_xMapBottomRight.x)
        m_xViewBottomRight.x = m_xMapBottomRight.x;
    if (m_xViewTopLeft.y > m_xMapTopLeft.y)
        m_xViewTopLeft.y = m_xMapTopLeft.y;
    if (m_xViewBottomRight.y < m_xMapBottomRight.y)
        m_xViewBottomRight.y = m_xMapBottomRight.y;
    const Kelto_Vector_2 xS1(m_xViewBottomRight.x - m_xViewTopLeft.x, m_xViewBottomRight.y - m_xViewTopLeft.y);
    // A view without width has no proportions to keep.
    if (xS0.x == 0.0f || xS1.x == 0.0f)
        return;
    const f32 fK0 = xS0.y / xS0.x;
    const f32 fK1 = xS1.y / xS1.x;
    // Both ratios are negative, so a larger fK1 means height was lost. If the top is not on the
    // map's edge, the bottom was the side cut, and the top is moved up from it; subtracting the
    // negative xS0.y adds the height.
    if (fK1 > fK0)
    {
        if (m_xViewTopLeft.y != m_xMapTopLeft.y)
            m_xViewTopLeft.y = m_xMapBottomRight.y - xS0.y;
        else
            m_xViewBottomRight.y = m_xMapTopLeft.y + xS0.y;
    }
    else if (fK1 < fK0)
    {
        // Here width was lost. On a map from x 0 to 100, a view of x -5 to 65 and y 75 to 5 is cut
        // to x 0 to 65, so the ratio goes from -1 to about -1.08. The left side sits on the edge,
        // so the right side becomes 0 + 70 and the width is 70 again.
        if (m_xViewTopLeft.x != m_xMapTopLeft.x)
            m_xViewTopLeft.x = m_xMapBottomRight.x - xS0.x;
        else
            m_xViewBottomRight.x = m_xMapTopLeft.x + xS0.x;
    }
}

// ---------------------------------------------------------------------------
// Drawing

f32 Talmor_Actor_Map::GetIconAngle(const Kelto_Vector_2& xHeading)
{
    Kelto_Vector_2 xG = xHeading;
    const f32 fLength = std::sqrt(xG.x * xG.x + xG.y * xG.y);
    // A zero heading is not divided by its length; its cosine stays 0 and the result is -pi/2.
    if (fLength > 0.0f)
        xG = Kelto_Vector_2(xG.x / fLength, xG.y / fLength);
    f32 fCos = xG.y;
    // Rounding can leave the normalised value slightly outside -1 to 1, where acos would return
    // NaN.
    fCos = fCos < -1.0f ? -1.0f : (fCos > 1.0f ? 1.0f : fCos);
    const f32 fAngle = std::acos(fCos);
    // The cosine is the same for left and right, so the sign has to come from x.
    return -xG.x >= 0.0f ? -fAngle : fAngle;
}

void Talmor_Actor_Map::Render()
{
    Talmor_Actor_Map* pxMap = MS().pxMap;
    if (!pxMap)
        return;
    // A map without a level or "Map" blueprint has no extent to cut a picture or place an icon in.
    const Kelto_Vector_2 xMapSize(pxMap->m_xMapBottomRight.x - pxMap->m_xMapTopLeft.x,
                                  pxMap->m_xMapBottomRight.y - pxMap->m_xMapTopLeft.y);
    // The view is tested for zero size as well as the map, since DrawMarkers divides by the view's
    // size and DrawMap by the map's.
    const Kelto_Vector_2 xViewSize(pxMap->m_xViewBottomRight.x - pxMap->m_xViewTopLeft.x,
                                   pxMap->m_xViewBottomRight.y - pxMap->m_xViewTopLeft.y);
    if (xMapSize.x == 0.0f || xMapSize.y == 0.0f || xViewSize.x == 0.0f || xViewSize.y == 0.0f)
        return;
    // The picture goes first because the icons belong on top of it; the players come last, after
    // tags and objectives.
    pxMap->DrawMap();
    pxMap->DrawMarkers(pxMap->m_xTagMarkers);
    pxMap->DrawMarkers(pxMap->m_xObjectiveMarkers);
    pxMap->DrawMarkers(pxMap->m_xPlayerMarkers);
}

void Talmor_Actor_Map::DrawMap()
{
    Talmor_Actor_GUIElement* pxImage = MapWorld().GetElement(m_uMapImageElement);
    if (!IsElement(pxImage, Talmor_Actor_GUIElement::TYPEID_IMAGE))
        return;
    const Kelto_Vector_2 xSize(m_xMapBottomRight.x - m_xMapTopLeft.x, m_xMapBottomRight.y - m_xMapTopLeft.y);
    // Dividing by the negative height turns upward map y into a v that is 0 at the top and 1 at
    // the bottom. For a map from (0, 100) to (200, 0) and a view from (50, 75) to (150, 25), the
    // corners become (0.25, 0.25) and (0.75, 0.75).
    m_xUV0 = Kelto_Vector_2((m_xViewTopLeft.x - m_xMapTopLeft.x) / xSize.x, (m_xViewTopLeft.y - m_xMapTopLeft.y) / xSize.y);
    m_xUV1 = Kelto_Vector_2((m_xViewBottomRight.x - m_xMapTopLeft.x) / xSize.x,
                            (m_xViewBottomRight.y - m_xMapTopLeft.y) / xSize.y);
    pxImage->SetUV(m_xUV0, m_xUV1);
    pxImage->SetTexture(m_uMapTexture);
    pxImage->Render();
}

// Markers with the same icon share one element, which is moved, turned, coloured and rendered for
// each in turn. Render therefore has to come before the next marker changes the element.
void Talmor_Actor_Map::DrawMarkers(const MarkerList& rxList)
{
    Talmor_Actor_Map_World& w = MapWorld();
    for (u32 u = 0; u < rxList.GetSize(); ++u)
    {
        const Talmor_Actor_Map_Marker& rxMarker = rxList[u];
        const Kelto_Vector_2& xP = rxMarker.xPosition;
        // Only the marker's point is tested, not the icon's size. A point exactly on the edge is
        // still drawn.
        if (xP.x < m_xViewTopLeft.x || xP.x > m_xViewBottomRight.x || xP.y < m_xViewBottomRight.y ||
            xP.y > m_xViewTopLeft.y)
            continue;
        Talmor_Actor_GUIElement* pxFrame = w.GetElement(FRAME_ELEMENT);
        Talmor_Actor_GUIElement* pxImage = w.GetElement(m_uMapImageElement);
        Talmor_Actor_GUIElement* pxIcon = w.GetElement(rxMarker.uIcon);
        // One unsuitable element skips just this marker; others with a different icon may still be
        // drawn.
        if (!IsElement(pxFrame, Talmor_Actor_GUIElement::TYPEID_CUSTOM) ||
            !IsElement(pxImage, Talmor_Actor_GUIElement::TYPEID_IMAGE) ||
            !IsElement(pxIcon, Talmor_Actor_GUIElement::TYPEID_IMAGE))
            continue;
        // Position as a fraction of the view, from (0, 0) at the top left to (1, 1) at the bottom
        // right.
        const Kelto_Vector_2 xF((xP.x - m_xViewTopLeft.x) / (m_xViewBottomRight.x - m_xViewTopLeft.x),
                                (xP.y - m_xViewTopLeft.y) / (m_xViewBottomRight.y - m_xViewTopLeft.y));
        Kelto_Vector_2 xMin, xMax;
        pxFrame->GetRect(xMin, xMax);
        const Kelto_Vector_2 xCentre((xMin.x + xMax.x) * 0.5f, (xMin.y + xMax.y) * 0.5f);
        // Offset from the frame's centre, because the rotation below turns about that centre. For
        // a frame from (100, 100) to (300, 200) and a fraction of (0.25, 0.25), the offset is
        // (-50, -25).
        const f32 fDx = xMin.x + (xMax.x - xMin.x) * xF.x - xCentre.x;
        const f32 fDy = xMin.y + (xMax.y - xMin.y) * xF.y - xCentre.y;
        const f32 fA = pxImage->GetRotation();
        // Turns the offset by the picture's rotation so that icons stay on their place in a
        // rotated map. An offset of (-50, -25) about the centre (200, 150) lands on (150, 125)
        // without rotation and on (225, 100) at pi/2.
        Kelto_Vector_2 xScreen(xCentre.x + fDx * std::cos(fA) - fDy * std::sin(fA),
                               xCentre.y + fDx * std::sin(fA) + fDy * std::cos(fA));
        // Taking off half the icon's size puts its middle, not its corner, on the point.
        xScreen.x -= pxIcon->GetWidth() * 0.5f;
        xScreen.y -= pxIcon->GetHeight() * 0.5f;
        pxIcon->SetPosition(xScreen);
        pxIcon->SetRotation(GetIconAngle(rxMarker.xDirection));
        pxIcon->SetColour(rxMarker.iColour);
        pxIcon->Render();
    }
}
