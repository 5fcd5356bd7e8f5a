/*
 * Places the camera of one actor frame by frame, in a normal, throw, aim or scope mode. Update
 * reads the actor through a Subject and the physics and clock through a World, turns the view
 * direction into angles, and then runs the blend between two modes, the step of the current mode,
 * or both when the blend ends. Outside the scope a step picks a framing for the actor's stance,
 * builds a wanted position from it, sweeps towards that from a point at the actor and shortens the
 * boom where something is in the way. SetMode starts the blends. The console values, the World
 * pointer and the source of the local camera are shared by all cameras.
 */
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"

#include <unordered_map>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/physics/kelto_physics_placement.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
// Tuning values shared by all cameras. The code reads them through C() when it needs them, so a
// change made in the console shows at the next use.
struct ConsoleItems
{
    bool bAdjustAimForOffset = true;
    bool bUsedEmergedCamForPeek = true;
    f32 fAdjustAimMinRange = 2.0f;
    f32 fNearClipHalfWidth = 0.1f;
    f32 fNearClipHalfHeight = 0.1f;
    f32 fNearClipDepth = 0.5f;
    bool bCameraDebug = false;
    f32 fCollisionRadius = 0.1f;
    f32 fCollisionFloor = 0.3f;
    f32 fCollisionFloorMinRadius = 0.7f;
};

// RegisterConsoleItems gives the console the addresses of these members, so there has to be one
// instance that stays in place for the whole run. As a local static it is also built at first use,
// whatever the start-up order.
ConsoleItems& C()
{
    static ConsoleItems s_x;
    return s_x;
}

// A client actor as the camera sees it.
class ClientActorSubject final : public Talmor_Actor_Camera_Subject
{
public:
    // The getters below use the pointer without a null check, so a view has to be bound before it
    // is asked anything; GameWorld::FindActor does that before it hands one out.
    void Bind(Talmor_ClientEntity_Actor* pxActor) { m_pxActor = pxActor; }
    Kelto_Vector_3 GetPosition() const override { return m_pxActor->GetPosition(); }
    Kelto_Matrix_3x3 GetOrientation() const override { return m_pxActor->GetOrientation(); }
    Kelto_Vector_3 GetVelocity() const override
    {
        Kelto_Vector_3 xVelocity;
        m_pxActor->GetVelocity(xVelocity);
        return xVelocity;
    }
    bool IsCrouching() const override { return m_pxActor->IsCrouching(); }
    bool IsProne() const override { return m_pxActor->IsProne(); }
    bool IsStanding() const override { return m_pxActor->IsStanding(); }
    bool IsIncapacitated() const override { return m_pxActor->IsIncapacitated(); }
    // The actor's move speed is its speed level.
    u32 GetSpeedLevel() const override { return static_cast<u32>(Kelto_Maths::Max(m_pxActor->GetMoveSpeed(), 0)); }
    bool HasMovementState() const override { return m_pxActor->HasMovementState(); }
    u32 GetMovementState(bool bOwnOnly) const override { return m_pxActor->GetMovementState(bOwnOnly); }
    bool IsInCover() const override { return m_pxActor->IsInCover(); }
    bool IsInCoverSide1() const override { return m_pxActor->IsInCoverSide1(); }
    bool IsInCoverSide2() const override { return m_pxActor->IsInCoverSide2(); }
    bool IsEmergingFromCover() const override { return m_pxActor->IsEmergingFromCover(); }
    bool IsPlayingCoverEmergeMove() const override { return m_pxActor->IsPlayingCoverEmergeMove(); }
    // Move kinds 14 and 17.
    bool IsReturningToCover() const override { return m_pxActor->IsPlayingKind14Move(); }
    bool IsFallingOrLanding() const override { return m_pxActor->IsPlayingFallOrImpactMove(); }
    bool IsAimingLowInCover() const override { return m_pxActor->IsAimingLowInCover(); }
    bool IsAimingThrow() const override { return m_pxActor->IsAimingThrow(); }
    bool IsUsingBinoculars() const override { return m_pxActor->IsUsingBinoculars(); }
    bool IsOnTurret() const override { return m_pxActor->IsOnTurret(); }
    u32 GetStateBits() const override { return m_pxActor->GetStateBits(); }
    Kelto_Vector_3 GetViewDirection() const override
    {
        Kelto_Vector_3 xDirection;
        m_pxActor->GetViewDirection(xDirection);
        return xDirection;
    }
    // The current item of the weapons group (the turret's weapon on a turret); only a gun has camera data.
    const Weapon* GetCurrentWeapon() const override
    {
        const Talmor_Inventory_Item* pxItem = m_pxActor->GetCurrentWeapon();
        if (!pxItem)
            return nullptr;
        // Emptied first, so that nothing from the weapon of the last ask lingers in a field the
        // present one leaves out. An item that is not a gun is answered with this emptied record,
        // and its users fall back to their defaults; null is kept for no item at all.
        m_xWeapon = Weapon::None();
        const auto* pxGun = dynamic_cast<const Talmor_InventoryWeapon_RangedWeapon*>(pxItem);
        if (!pxGun)
            return &m_xWeapon;
        typedef Talmor_InventoryWeapon_RangedWeapon Gun;
        Weapon& w = m_xWeapon;
        w.bIsGun = true;
        // The value is taken over only when the getter returns true. A field the gun does not give
        // stays empty, which is how Update and ChooseAim know to use their own fallback.
        f32 f = 0.0f;
        if (pxGun->GetCameraFOV(Gun::CAMERA_FOV_SCOPE_ZOOMED, f))
            w.fScopeFOVZoomed = f;
        if (pxGun->GetCameraFOV(Gun::CAMERA_FOV_SCOPE_UNZOOMED, f))
            w.fScopeFOVUnzoomed = f;
        if (pxGun->GetCameraFOV(Gun::CAMERA_FOV_AIM, f))
            w.fAimFOV = f;
        if (pxGun->GetCameraStartZoom(f))
            w.fStartZoom = f;
        // The index has a fixed meaning in ChooseAim: 0 crouching, 1 emerging from cover, 2 moving
        // while crouched, 3 standing, 4 prone.
        for (u32 u = 0; u < Gun::NUM_CAMERA_AIM_OFFSETS; ++u)
        {
            Kelto_Vector_3 xOffset;
            if (pxGun->GetCameraAimOffset(u, xOffset))
                w.axAimOffsets[u] = xOffset;
        }
        w.xAimTarget = pxGun->GetAimPoint();
        // The pointer leads to this view's own member, so what it shows changes at the next ask on
        // the same view.
        return &w;
    }
    // The move tests found a way out of the cover here to aim from: the cover move they offer is the emerge.
    bool HasEmergeMove() const override
    {
        const Talmor_Actor_MoveTestsHandler* pxTests = m_pxActor->GetMoveTestsHandler();
        return pxTests && pxTests->GetCoverMove() == Talmor_Actor_MoveTestsHandler::eMOVE_COVER_EMERGE;
    }
    // Asked while the cover-emerge move plays: it is anchored where the move tests started it, facing the way
    // they started it.
    bool GetEmergeMoveAnchor(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) const override
    {
        const Talmor_Actor_MoveTestsHandler* pxTests = m_pxActor->GetMoveTestsHandler();
        if (!pxTests)
            return false;
        // A direction too short to normalise gives no facing. The answer is then false with both
        // outputs untouched, and StepNormal goes on with the anchor it had.
        Kelto_Vector_3 xFacing = pxTests->GetMoveStartDirection();
        if (xFacing.Normalise() < 0.00001f)
            return false;
        rxPosition = pxTests->GetMoveStartPosition();
        Kelto_Matrix_3x3::FromDirection(rxOrientation, xFacing);
        return true;
    }
    s32 GetPhysicsHandle() const override { return m_pxActor->GetPhysicsHandle(); }
    f32 GetScopeFOVFactor() const override
    {
        const Talmor_Actor_HUDHandler* pxHUD = m_pxActor->GetHUDHandler();
        return pxHUD ? pxHUD->GetScopeFOVFactor() : 1.0f;
    }

private:
    Talmor_ClientEntity_Actor* m_pxActor = nullptr;
    // Refilled at every ask, as the current item may change between asks.
    mutable Weapon m_xWeapon;
};

// The game's world: the physics queries are the engine's own; actors are the client actors.
class GameWorld final : public Talmor_Actor_Camera_World
{
public:
    Talmor_Actor_Camera_Subject* FindActor(u32 uGuid) override
    {
        Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
        if (!pxActor)
            return nullptr;
        // One view per GUID, rebound at every look-up, so that views of two actors can be held at once.
        ClientActorSubject& rxSubject = m_xSubjects[uGuid];
        rxSubject.Bind(pxActor);
        return &rxSubject;
    }
    // Moves a box along xMovement, passing over the body with the ignored handle, and gives back
    // the movement it managed. That is a vector from the origin, not a position; SweepCamera
    // splits it into a direction and a free distance.
    Kelto_Vector_3 Sweep(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xMovement, f32 fHalfExtent,
                         s32 iIgnoreHandle) override
    {
        // The main and second grids, awake and resting bodies and the static environment.
        Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(xOrigin), Kelto_AVector3(xMovement), Kelto_OBB(fHalfExtent),
                                           1, 0x44, true, true, true, true, true, true, 0xFFFFFFFFu, 0xFFFFFFFFu);
        xQuery.SetOneSided(1);
        xQuery.SetIgnoreHandle(iIgnoreHandle);
        const Kelto_Physics_MovementQueryResult xResult(xQuery);
        return Kelto_Vector_3(xResult.m_xMovement);
    }
    bool CanPlaceBox(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, f32 fHalfWidth,
                     f32 fHalfHeight, f32 fDepth) override
    {
        // The box begins at the given position and reaches forward along its local z, so nothing
        // behind the camera counts. With the console defaults it is 0.2 wide, 0.2 high and 0.5
        // deep.
        const Kelto_CollisionObject_Box xBox(-fHalfWidth, fHalfWidth, -fHalfHeight, fHalfHeight, 0.0f, fDepth);
        Kelto_Physics_EnvironmentCache xCache;
        Kelto_Physics_EnvironmentCacheFeatures xFeatures(xCache);
        // The world and the bodies in it both count: a near plane inside either shows through.
        return Kelto_Physics_Placement::CanPlaceAt(xPosition, xOrientation, xBox, 2, 0xFFFFFFFFu, 0xFFFF, true, true,
                                                   xFeatures);
    }
    f32 GetGameFrameTime() override { return Kelto_Timers::GetGameFrameTime(); }
    f32 GetSyncedTime() override { return Kelto_Timers::GetSyncedTime(); }
    Kelto_Vector_3 GetEngineCameraRight() override
    {
        // The player's camera step makes camera 0 the current one before any game camera updates.
        return Kelto_Camera::GetOrientation().GetColumn0();
    }

private:
    // An unordered_map keeps its elements in place when it grows, so a view handed out earlier
    // stays valid while further actors are looked up. Nothing here erases entries.
    std::unordered_map<u32, ClientActorSubject> m_xSubjects;
};

// Null means the game's own world, which World() then supplies. A world set from outside stays the
// caller's and has to live as long as it is set.
Talmor_Actor_Camera_World*& WorldPointer()
{
    static Talmor_Actor_Camera_World* s_px = nullptr;
    return s_px;
}

// The game's local camera: the camera of the local player's actor; its partner is the co-op partner's actor.
Talmor_Actor_Camera* GameLocalCamera()
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    const Talmor_ClientEntity_Actor* pxActor =
        pxPlayer ? Talmor_ClientEntity_Actor::FindByGUID(pxPlayer->GetActorGuid()) : nullptr;
    return pxActor ? pxActor->GetCamera() : nullptr;
}

u32 GameOwnActor()
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    return pxPlayer ? pxPlayer->GetActorGuid() : Talmor_Actor_Camera::uOWN_ACTOR;
}

// Without a partner this gives uOWN_ACTOR, which SetCameraOwner turns into the local player's own
// actor when no actor goes by that GUID.
u32 GamePartner()
{
    const Talmor_ClientEntity_PlayerInfo* pxPartner =
        Talmor_ClientEntity_PlayerInfo::FindByGUID(Talmor_Game_Core::GetOtherPlayerGuid());
    return pxPartner ? pxPartner->GetPuppetGUID() : Talmor_Actor_Camera::uOWN_ACTOR;
}

// The initial values are the game's own look-ups, so assigning a fresh LocalSource is enough to
// undo a replacement.
struct LocalSource
{
    Talmor_Actor_Camera* (*pfnCamera)() = &GameLocalCamera;
    u32 (*pfnOwnActor)() = &GameOwnActor;
    u32 (*pfnPartner)() = &GamePartner;
};

LocalSource& Local()
{
    static LocalSource s_x;
    return s_x;
}

Talmor_Actor_Camera* LocalCamera() { return Local().pfnCamera(); }

u32 OwnActorGuid() { return Local().pfnOwnActor(); }

Kelto_Vector_3 Lerp3(const Kelto_Vector_3& a, const Kelto_Vector_3& b, f32 w)
{
    return Kelto_Vector_3(Kelto_Maths::Lerp(a.x, b.x, w), Kelto_Maths::Lerp(a.y, b.y, w), Kelto_Maths::Lerp(a.z, b.z, w));
}

f32 Clamp01(f32 f) { return Kelto_Maths::ClampToRange(f, 0.0f, 1.0f); }

// The rotation about y by the actor's yaw.
Kelto_Matrix_3x3 YawOf(const Talmor_Actor_Camera_Subject& rxActor)
{
    // e13 and e33 are the x and z parts of the forward axis, so their arctangent is the heading,
    // and pitch and roll drop out. An actor facing along x has 1 and 0 there, which gives 90
    // degrees.
    const Kelto_Matrix_3x3 m = rxActor.GetOrientation();
    Kelto_Matrix_3x3 y;
    Kelto_Euler_3(0.0f, Kelto_Maths::ATan2(m.e13, m.e33), 0.0f).ToMatrix(y);
    return y;
}

// The rotation that faces the flattened view direction.
Kelto_Matrix_3x3 FlatFacing(const Kelto_Vector_3& xDirection)
{
    // A view straight up or down has no horizontal part left after flattening. The z axis then
    // stands in, so that FromDirection is not given a zero vector.
    Kelto_Vector_3 v(xDirection.x, 0.0f, xDirection.z);
    if (v.Normalise() < 0.00001f)
        v = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    Kelto_Matrix_3x3 m;
    Kelto_Matrix_3x3::FromDirection(m, v);
    return m;
}

// Adds or takes away one turn at most, so the input has to lie within three half turns of zero. In
// degrees, 200 becomes -160, but 600 would come out as 240. The difference of two wrapped angles,
// as in BlendAngles, fits that range.
f32 WrapPi(f32 f)
{
    if (f > Kelto_Maths::Pi)
        f -= Kelto_Maths::TwoPi;
    else if (f < -Kelto_Maths::Pi)
        f += Kelto_Maths::TwoPi;
    return f;
}

bool Command_SetCameraGuid(unsigned uGuid, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Set the local player camera owner");
        return true;
    }
    Talmor_Actor_Camera* pxCamera = LocalCamera();
    if (bNoParameter)
    {
        if (pxCamera)
            Kelto_CommandConsole::Printf("Local player camera following actor %d",
                                         static_cast<int>(pxCamera->GetActorGuid()));
        return true;
    }
    // With false the camera sits on the given actor without taking over where that actor looks.
    // SetCameraOwner ignores a GUID that no actor has, except uOWN_ACTOR, which brings the camera
    // home.
    if (pxCamera)
        pxCamera->SetCameraOwner(uGuid, false);
    return true;
}

bool Command_UseRemoteCamera(bool bOn, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Set the remote camera active/inactive");
        return true;
    }
    Talmor_Actor_Camera* pxCamera = LocalCamera();
    if (bNoParameter)
    {
        // ON is told from the actor followed, not from a flag, so it is also printed after
        // Player.SetCameraGuid has put the camera on someone else.
        if (pxCamera)
            Kelto_CommandConsole::Printf("Remote camera is %s",
                                         pxCamera->GetActorGuid() == OwnActorGuid() ? "OFF" : "ON");
        return true;
    }
    if (!pxCamera)
        return true;
    if (bOn)
    {
        // With no partner the GUID is uOWN_ACTOR, so switching on leaves the camera with the
        // player's own actor.
        const u32 uPartner = Local().pfnPartner();
        pxCamera->SetCameraOwner(uPartner, true);
    }
    else
        pxCamera->SetCameraOwner(Talmor_Actor_Camera::uOWN_ACTOR, true);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// World and console

void Talmor_Actor_Camera::SetWorld(Talmor_Actor_Camera_World* pxWorld) { WorldPointer() = pxWorld; }

Talmor_Actor_Camera_World& Talmor_Actor_Camera::World()
{
    static GameWorld s_xGame;
    return WorldPointer() ? *WorldPointer() : s_xGame;
}

// A null camera source restores all three look-ups, whatever the other two arguments are. With a
// source given, either of the others may be null and then falls back to the game's own.
void Talmor_Actor_Camera::SetLocalCameraSource(Talmor_Actor_Camera* (*pfnSource)(), u32 (*pfnOwnActor)(),
                                               u32 (*pfnPartner)())
{
    if (!pfnSource)
    {
        Local() = LocalSource();
        return;
    }
    Local().pfnCamera = pfnSource;
    Local().pfnOwnActor = pfnOwnActor ? pfnOwnActor : &GameOwnActor;
    Local().pfnPartner = pfnPartner ? pfnPartner : &GamePartner;
}

void Talmor_Actor_Camera::RegisterConsoleItems()
{
    ConsoleItems& c = C();
    Kelto_CommandConsole::AddCmd_UInt(u"Player.SetCameraGuid", &Command_SetCameraGuid);
    Kelto_CommandConsole::AddCmd_Bool(u"Player.UseRemoteCamera", &Command_UseRemoteCamera);
    Kelto_CommandConsole::AddVar_Bool(u"Player.AdjustAimForOffset", &c.bAdjustAimForOffset);
    Kelto_CommandConsole::AddVar_Bool(u"Player.UsedEmergedCamForPeek", &c.bUsedEmergedCamForPeek);
    Kelto_CommandConsole::AddVar_Float(u"Player.AdjustAimMinRange", &c.fAdjustAimMinRange, 0.0f, 100.0f);
    Kelto_CommandConsole::AddVar_Float(u"Player.NearClipSafety.HalfWidth", &c.fNearClipHalfWidth, 0.0f, 100.0f);
    Kelto_CommandConsole::AddVar_Float(u"Player.NearClipSafety.HalfHeight", &c.fNearClipHalfHeight, 0.0f, 100.0f);
    Kelto_CommandConsole::AddVar_Float(u"Player.NearClipSafety.Depth", &c.fNearClipDepth, 0.0f, 100.0f);
    Kelto_CommandConsole::AddVar_Bool(u"Player.CameraDebug", &c.bCameraDebug);
    Kelto_CommandConsole::AddVar_Float(u"Player.Camera.CollisionRadius", &c.fCollisionRadius, 0.0f, 100.0f);
    Kelto_CommandConsole::AddVar_Float(u"Player.Camera.CollisionFloor", &c.fCollisionFloor, 0.0f, 100.0f);
    Kelto_CommandConsole::AddVar_Float(u"Player.Camera.CollisionFloorMinRadius", &c.fCollisionFloorMinRadius, 0.0f,
                                       100.0f);
}

// ---------------------------------------------------------------------------
// Construction and tuning

Talmor_Actor_Camera_Subject::Weapon Talmor_Actor_Camera_Subject::Weapon::None()
{
    // The optional fields are cleared one by one, so an empty one means that the weapon gives no
    // value, whatever initial values the struct has.
    Weapon x;
    x.fScopeFOVZoomed.reset();
    x.fScopeFOVUnzoomed.reset();
    x.fAimFOV.reset();
    x.fStartZoom.reset();
    for (std::optional<Kelto_Vector_3>& rxOffset : x.axAimOffsets)
        rxOffset.reset();
    x.xAimTarget.reset();
    return x;
}

// Two units are in use: m_fBaseFOV and m_fFOV are in radians, while the scope and aim fields of
// view are in degrees and get converted when they go into m_fFOV. The 46.7 degrees here are about
// 0.815. ReadTuning has to run before the pivot, the offset and the previous field of view are
// copied, as it may replace what they are copied from.
Talmor_Actor_Camera::Talmor_Actor_Camera(u32 uActorGuid)
    : m_uActorGuid(uActorGuid), m_fBaseFOV(46.7f * Kelto_Maths::DegreesToRadians), m_fFOV(m_fBaseFOV)
{
    m_xEmergeAnchorOrientation.SetIdentity();
    m_xOrientation.SetIdentity();
    ReadTuning();
    m_xPivot = m_xPivotStanding;
    m_xCameraOffset = m_xCameraOffsetStanding;
    m_fPreviousFOV = m_fFOV;
}

void Talmor_Actor_Camera::ReadTuning()
{
    // Goes in two steps: the blueprint names a graph by its hash, and the graph is then fetched by
    // that. A missing blueprint or a zero hash gives null, and GetZoomFOV then uses the zoom
    // uncurved.
    auto Curve = [](u32 uBlueprint) -> const Kelto_Graph<f32>* {
        const Kelto_Blueprint* pxCurve = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uBlueprint);
        const u32 uGraph = pxCurve ? pxCurve->GetBlueprintValueHash(uPARAM_ZOOM_CURVE, 0) : 0;
        return uGraph ? Kelto_Blueprint_System::GetFloatGraph(uBLUEPRINT_TYPE, uGraph) : nullptr;
    };
    // The curves are read ahead of the camera blueprint, so they are set even when that one is
    // missing and the function leaves early with the other members at their initial values.
    m_pxZoomCurve = Curve(uZOOM_CURVE_BLUEPRINT);
    m_pxBinocularsZoomCurve = Curve(uBINOCULARS_ZOOM_CURVE_BLUEPRINT);

    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uCAMERA_BLUEPRINT);
    if (!pxBlueprint)
        return;
    const Kelto_Blueprint& b = *pxBlueprint;
    auto F = [&b](u32 uHash, f32 fDefault) { return b.GetBlueprintValueFloat(uHash, fDefault); };
    // The default applies to each component by itself, so data that gives one axis leaves the
    // other two at their defaults.
    auto V = [&F](Kelto_Vector_3& rx, u32 uX, u32 uY, u32 uZ, const Kelto_Vector_3& xDefault) {
        rx = Kelto_Vector_3(F(uX, xDefault.x), F(uY, xDefault.y), F(uZ, xDefault.z));
    };
    using V3 = Kelto_Vector_3;
    m_fFollowRate = F(0x04C59DCEu, 5.0f);
    m_fBoomCloseInRate = F(0xF5DED538u, 9.0f);
    m_fBoomPullOutRate = F(0x32697FD5u, 1.0f);
    m_fBaseFOV = m_fFOV = F(0xFDBFD523u, 46.7f) * Kelto_Maths::DegreesToRadians;
    // Scaled down to hundredths because StepNormal multiplies by a speed figure that runs from 0
    // to 100. The default 0.2 becomes 0.002 here and comes to 0.2 again at full sprint.
    m_fSprintSwayX = F(0xCD3B2501u, 0.2f) * 0.01f;
    m_fSprintSwayY = F(0xCD3B2502u, 0.2f) * 0.01f;
    m_fSprintSwayZ = F(0xCD3B2503u, 1.0f) * 0.01f;
    m_fSprintFOVAmount = F(0x709A0376u, 0.5f) * 0.01f;
    // Kept as the data has it: the running timer, so it only shortens the first sprint's delay.
    m_fSprintTimer = F(0xE875820Eu, 0.5f);
    m_fSprintFOVRampTime = F(0x44203CA4u, 1.0f);
    m_fZoomRate = F(0xC189FBAAu, 8.0f);
    m_fTransitionTimeDefault = F(0x584E474Cu, m_fTransitionTimeDefault);
    m_fTransitionTimeStill = F(0x8B3163BAu, 0.18f);
    m_fTransitionTimeMoving = F(0x468B2F7Fu, 0.25f);

    V(m_xPivotCrouching, 0xDD43A362u, 0x72285623u, 0x070D08E4u, V3(0.0f, 0.0f, 0.0f));
    V(m_xPivotStanding, 0x8427D192u, 0x787142B1u, 0x6CBAB3D0u, V3(0.0f, 0.0f, 0.0f));
    V(m_xPivotProne, 0x0D948A86u, 0x7575B765u, 0xDD56E444u, V3(0.0f, -0.5f, 0.0f));
    V(m_xPivotCover, 0x8E3F8EA1u, 0x2283FDA2u, 0xB6C86CA3u, V3(0.0f, -2.6f, 0.0f));
    V(m_xPivotTurret, 0x01805072u, 0x95C4BF73u, 0x2A092E74u, V3(0.0f, -2.6f, 0.0f));
    V(m_xPivotAimCrouching, 0xC8ADD6F2u, 0x22894133u, 0x7C64AB74u, V3(0.0f, -1.7f, 0.0f));
    V(m_xPivotAimProne, 0x49B3252Eu, 0xDE97D7EFu, 0x737C8AB0u, V3(0.0f, -1.7f, 0.0f));
    V(m_xPivotIncapacitated, 0x553E5066u, 0xAF19BAA7u, 0x08F524E8u, V3(0.0f, -1.0f, 0.0f));
    // The member is its own default here, so data without these values leaves it as it was. It
    // works because V builds the new vector completely before it assigns it.
    V(m_xPivotThrowStanding, 0x42B48760u, 0x779AC2A1u, 0xAC80FDE2u, m_xPivotThrowStanding);
    V(m_xPivotThrowCrouching, 0x0A184A7Au, 0xEBF61419u, 0xCDD3DDB8u, m_xPivotThrowCrouching);
    V(m_xPivotThrowProne, 0xE8445C64u, 0xD6C762E5u, 0xC54A6966u, m_xPivotThrowProne);
    V(m_xCameraOffsetCrouching, 0x66E242BEu, 0x4874209Du, 0x2A05FE7Cu, V3(0.5f, -1.3f, -2.5f));
    V(m_xCameraOffsetCrouchMoving, 0xBBB2ED4Au, 0xA354C3A9u, 0x8AF69A08u, V3(0.5f, -1.3f, -2.5f));
    V(m_xCameraOffsetStanding, 0x4EC9D6B6u, 0xA8A540F7u, 0x0280AB38u, V3(0.5f, -1.7f, -2.5f));
    V(m_xCameraOffsetProne, 0x6E7D88AAu, 0x5D008F2Bu, 0x4B8395ACu, V3(0.5f, -0.75f, -2.5f));
    V(m_xCameraOffsetCover, 0x4A7654FDu, 0x2C541E9Cu, 0x0E31E83Bu, V3(0.0f, -2.6f, 0.0f));
    V(m_xCameraOffsetTurret, 0xBDB716CEu, 0x9F94E06Du, 0x8172AA0Cu, V3(0.0f, -2.6f, 0.0f));
    // The emerging offset defaults to the crouching one mirrored, so the crouching one is read first.
    V(m_xCameraOffsetAimCrouching, 0x18F5684Eu, 0x00973EADu, 0xE839150Cu, V3(0.0f, -1.7f, 0.0f));
    V(m_xCameraOffsetAimEmerging, 0x49978CD0u, 0x93C92611u, 0xDDFABF52u,
      V3(-m_xCameraOffsetAimCrouching.x, m_xCameraOffsetAimCrouching.y, m_xCameraOffsetAimCrouching.z));
    V(m_xCameraOffsetAimCrouchMoving, 0x3D98CADAu, 0x399A59B9u, 0x359BE898u, V3(0.0f, -1.7f, 0.0f));
    V(m_xCameraOffsetAimStanding, 0x01F3BF26u, 0xCF9E20E7u, 0x9D4882A8u, V3(0.0f, -1.7f, 0.0f));
    V(m_xCameraOffsetAimProne, 0xD351C48Au, 0xB4E3A269u, 0x96758048u, V3(0.0f, -1.7f, 0.0f));
    V(m_xEyeOffsetCrouching, 0x6E65217Cu, 0x3C0F833Du, 0x09B9E4FEu, V3(0.0f, -1.7f, 0.0f));
    V(m_xEyeOffsetProne, 0xF4312838u, 0xB8C30A57u, 0x7D54EC76u, V3(0.0f, -1.7f, 0.0f));
    V(m_xEyeOffsetStanding, 0xC5F944B8u, 0x1FD4AEF9u, 0x79B0193Au, V3(0.0f, -1.7f, 0.0f));
    V(m_xCameraOffsetIncapacitated, 0xA585E1C2u, 0x8D27B821u, 0x74C98E80u, V3(0.5f, -1.3f, -2.5f));
    V(m_xLowAimRaise, 0x79F008DAu, 0x68730F5Bu, 0x56F615DCu, V3(0.0f, -0.25f, 0.5f));
    V(m_xCameraOffsetThrowStanding, 0x776134BCu, 0x7F12DA1Bu, 0x86C47F7Au, m_xCameraOffsetThrowStanding);
    V(m_xCameraOffsetThrowCrouching, 0xFC2B1D9Eu, 0xC9D57F5Fu, 0x977FE120u, m_xCameraOffsetThrowCrouching);
    V(m_xCameraOffsetThrowProne, 0x84B894C0u, 0x494A76DFu, 0x0DDC58FEu, m_xCameraOffsetThrowProne);
    // Likewise the crouch-moving origin defaults to the crouching one as read.
    V(m_xOriginCrouching, 0x290F8A42u, 0xBDF43D03u, 0x52D8EFC4u, V3(0.0f, -1.6f, 0.0f));
    V(m_xOriginCrouchMoving, 0x8F28D2CEu, 0xE9043D0Fu, 0x42DFA750u, m_xOriginCrouching);
    V(m_xOriginStanding, 0x6DD38EB2u, 0x621CFFD1u, 0x566670F0u, V3(0.0f, -2.0f, 0.0f));
    V(m_xOriginProne, 0x834D0FA6u, 0xEB2E3C85u, 0x530F6964u, V3(0.0f, -0.5f, 0.0f));
    V(m_xOriginTurret, 0x42D86F52u, 0xD71CDE53u, 0x6B614D54u, V3(0.0f, -1.6f, 0.0f));
    V(m_xOriginIncapacitated, 0x78FBC746u, 0xD2D73187u, 0x2CB29BC8u, V3(0.0f, -1.6f, 0.0f));
    V(m_xPeekOffsetSide1, 0xB93C31AFu, 0xB93C31B0u, 0xB93C31B1u, V3(-1.0f, 0.0f, 0.234f));
    V(m_xPeekOffsetSide2, 0xC9F78904u, 0xC9F78905u, 0xC9F78906u, V3(1.5f, 0.0f, 0.534f));
    V(m_xSprintCameraOffset, 0xF6765355u, 0xF6765356u, 0xF6765357u, V3(1.0f, -1.0f, -1.0f));
}

// Carries over the members listed, line by line. Those not listed keep this camera's own values,
// among them the sprint and pinch timers, the cover flags, the transition's duration and fraction
// and the two flags for following another actor. A new member that should travel with the rest has
// to be added here by hand.
void Talmor_Actor_Camera::CopySettings(const Talmor_Actor_Camera& x)
{
    m_uActorGuid = x.m_uActorGuid;
    m_bSnap = x.m_bSnap;
    m_bInTransition = x.m_bInTransition;
    m_bTransitionStarted = x.m_bTransitionStarted;
    m_uMode = x.m_uMode;
    m_uPreviousMode = x.m_uPreviousMode;
    m_fFollowRate = x.m_fFollowRate;
    m_fBoomCloseInRate = x.m_fBoomCloseInRate;
    m_fBoomPullOutRate = x.m_fBoomPullOutRate;
    m_fBaseFOV = x.m_fBaseFOV;
    m_fFOV = x.m_fFOV;
    m_fBoomLength = x.m_fBoomLength;
    m_fPitchSway = x.m_fPitchSway;
    m_fZoom = x.m_fZoom;
    m_fTransitionTime = x.m_fTransitionTime;
    m_fScopeFOVUnzoomed = x.m_fScopeFOVUnzoomed;
    m_fScopeFOVZoomed = x.m_fScopeFOVZoomed;
    m_fAimFOV = x.m_fAimFOV;
    m_fScopeFOV = x.m_fScopeFOV;
    // Just the pointers are copied, so both cameras evaluate the same curves.
    m_pxZoomCurve = x.m_pxZoomCurve;
    m_pxBinocularsZoomCurve = x.m_pxBinocularsZoomCurve;
    m_xViewDirection = x.m_xViewDirection;
    m_xPreviousViewDirection = x.m_xPreviousViewDirection;
    m_xPivot = x.m_xPivot;
    m_xCameraOffset = x.m_xCameraOffset;
    m_xOrigin = x.m_xOrigin;
    // The tuning vectors, except the throw pivots, throw camera offsets and eye offsets.
    m_xPivotCrouching = x.m_xPivotCrouching;
    m_xPivotStanding = x.m_xPivotStanding;
    m_xPivotFalling = x.m_xPivotFalling;
    m_xPivotProne = x.m_xPivotProne;
    m_xPivotCover = x.m_xPivotCover;
    m_xPivotTurret = x.m_xPivotTurret;
    m_xPivotAimStanding = x.m_xPivotAimStanding;
    m_xPivotAimCrouching = x.m_xPivotAimCrouching;
    m_xPivotAimProne = x.m_xPivotAimProne;
    m_xPivotIncapacitated = x.m_xPivotIncapacitated;
    m_xCameraOffsetCrouching = x.m_xCameraOffsetCrouching;
    m_xCameraOffsetCrouchMoving = x.m_xCameraOffsetCrouchMoving;
    m_xCameraOffsetStanding = x.m_xCameraOffsetStanding;
    m_xCameraOffsetFalling = x.m_xCameraOffsetFalling;
    m_xCameraOffsetProne = x.m_xCameraOffsetProne;
    m_xCameraOffsetCover = x.m_xCameraOffsetCover;
    m_xCameraOffsetTurret = x.m_xCameraOffsetTurret;
    m_xCameraOffsetAimCrouching = x.m_xCameraOffsetAimCrouching;
    m_xCameraOffsetAimEmerging = x.m_xCameraOffsetAimEmerging;
    m_xCameraOffsetAimCrouchMoving = x.m_xCameraOffsetAimCrouchMoving;
    m_xCameraOffsetAimStanding = x.m_xCameraOffsetAimStanding;
    m_xCameraOffsetAimProne = x.m_xCameraOffsetAimProne;
    m_xCameraOffsetIncapacitated = x.m_xCameraOffsetIncapacitated;
    m_xLowAimRaise = x.m_xLowAimRaise;
    m_xOriginCrouching = x.m_xOriginCrouching;
    m_xOriginCrouchMoving = x.m_xOriginCrouchMoving;
    m_xOriginStanding = x.m_xOriginStanding;
    m_xOriginFalling = x.m_xOriginFalling;
    m_xOriginProne = x.m_xOriginProne;
    m_xOriginTurret = x.m_xOriginTurret;
    m_xOriginIncapacitated = x.m_xOriginIncapacitated;
    m_xPeekOffsetSide1 = x.m_xPeekOffsetSide1;
    m_xPeekOffsetSide2 = x.m_xPeekOffsetSide2;
    m_xSprintCameraOffset = x.m_xSprintCameraOffset;
    m_xPosition = x.m_xPosition;
    m_xTransitionStartPosition = x.m_xTransitionStartPosition;
    m_xEmergeAnchorPosition = x.m_xEmergeAnchorPosition;
    m_xEmergeAnchorOrientation = x.m_xEmergeAnchorOrientation;
    m_xAngles = x.m_xAngles;
    m_xOrientation = x.m_xOrientation;
}

// ---------------------------------------------------------------------------
// Small services

void Talmor_Actor_Camera::SetZoom(f32 fZoom, bool bApplyNow)
{
    // Without bApplyNow just the wish is stored, and StepScope eases the scope's field of view
    // towards it. StartTransition applies it at once, so that a scope opens at the weapon's start
    // zoom with no visible drift.
    m_fZoom = fZoom;
    if (bApplyNow)
        m_fScopeFOV = GetZoomFOV();
}

void Talmor_Actor_Camera::SetViewDirection(const Kelto_Vector_3& xDirection)
{
    // While a snap is pending the previous direction is set along with the new one, so the two
    // show no turn between them.
    m_xViewDirection = xDirection;
    if (m_bSnap)
        m_xPreviousViewDirection = xDirection;
}

void Talmor_Actor_Camera::SetViewDirections(const Kelto_Vector_3& xDirection)
{
    m_xViewDirection = xDirection;
    m_xPreviousViewDirection = xDirection;
}

// The anchor is kept until the next call. StepNormal and StepTransition hang the pivot on it while
// the actor goes out of cover or back into it.
void Talmor_Actor_Camera::SetEmergeAnchor(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    m_xEmergeAnchorPosition = xPosition;
    m_xEmergeAnchorOrientation = xOrientation;
}

// An actor with a movement state that is emerging from cover gets the crouching eye height
// whatever its stance, and this is tested first, so it goes before prone too.
Kelto_Vector_3 Talmor_Actor_Camera::EyeOffsetFor(const Talmor_Actor_Camera_Subject& rxActor) const
{
    if (rxActor.IsCrouching() || (rxActor.HasMovementState() && rxActor.IsEmergingFromCover()))
        return m_xEyeOffsetCrouching;
    if (rxActor.IsProne())
        return m_xEyeOffsetProne;
    return m_xEyeOffsetStanding;
}

bool Talmor_Actor_Camera::GetListenerPosition(Kelto_Vector_3& rxPosition) const
{
    if (m_uMode == MODE_SCOPE)
        return false;
    const Talmor_Actor_Camera_Subject* pxActor = World().FindActor(m_uActorGuid);
    if (!pxActor)
        return false;
    // This is the actor's eye, not the camera. In this code a vector times a matrix goes from
    // local to world axes, and a matrix times a vector goes back, as in Update's local offset.
    rxPosition = pxActor->GetPosition() + EyeOffsetFor(*pxActor) * YawOf(*pxActor);
    return true;
}

// Adds an angle on top of the field of view of this moment and lets it fade out evenly. With 5
// degrees over 0.5 seconds, 2.5 degrees are still added when 0.25 seconds are left. Update counts
// the time down in scope mode and drops the pinch in any other; a time of zero is not applied.
void Talmor_Actor_Camera::SetScopePinchFOVAngleAndTime(f32 fAngleDegrees, f32 fTime)
{
    m_fPinchBaseFOV = m_fFOV;
    m_fPinchFOVAngle = fAngleDegrees * Kelto_Maths::DegreesToRadians;
    m_fPinchFOVTimeLeft = m_fPinchFOVTime = fTime;
    KELTO_ASSERT(m_fPinchFOVTime >= 0.0f, "Talmor_Actor_Camera::SetScopePinchFOVAngleAndTime - Scope FOV Pinch Time "
                                          "should be greater than zero, check BP's");
}

// Works on the local player's camera, whichever camera it is called on, and does nothing when
// there is none.
void Talmor_Actor_Camera::SetCameraOwner(u32 uGuid, bool bUseRemote)
{
    Talmor_Actor_Camera* pxCamera = LocalCamera();
    if (!pxCamera)
        return;
    const u32 uOwn = OwnActorGuid();
    // An unknown GUID changes nothing, unless it is uOWN_ACTOR: that one is replaced by the
    // player's own actor, and the remote direction is switched off with it.
    if (!World().FindActor(uGuid))
    {
        if (uGuid != uOWN_ACTOR)
            return;
        uGuid = uOwn;
        bUseRemote = false;
    }
    pxCamera->m_uActorGuid = uGuid;
    // At most one of the two flags can be set. On the own actor both are off; on another actor
    // bUseRemote decides between looking where that actor looks and merely following it. Either of
    // them turns off the aim correction in Update.
    const bool bOther = uGuid != uOwn;
    pxCamera->m_bUseRemoteDirection = bUseRemote && bOther;
    pxCamera->m_bFollowOther = !bUseRemote && bOther;
}

f32 Talmor_Actor_Camera::GetZoomFOV() const
{
    const Talmor_Actor_Camera_Subject* pxActor = World().FindActor(m_uActorGuid);
    f32 z = m_fZoom;
    const Kelto_Graph<f32>* pxCurve =
        (pxActor && pxActor->IsUsingBinoculars()) ? m_pxBinocularsZoomCurve : m_pxZoomCurve;
    // The curve bends the zoom before it is used. Without one the zoom goes in as it is.
    if (pxCurve)
        z = pxCurve->Evaluate(z);
    const f32 fFactor = pxActor ? pxActor->GetScopeFOVFactor() : 1.0f;
    // In degrees: zoom 0 gives the unzoomed value and 1 the zoomed one. With 10 zoomed and 40
    // unzoomed, a zoom of 0.25 gives 10 + 30 * 0.75 = 32.5, which the scope factor then scales.
    return (m_fScopeFOVZoomed + (m_fScopeFOVUnzoomed - m_fScopeFOVZoomed) * (1.0f - z)) * fFactor;
}

// ---------------------------------------------------------------------------
// Collision

void Talmor_Actor_Camera::SweepCamera(const Talmor_Actor_Camera_Subject& rxActor, const Kelto_Vector_3& xOrigin,
                                      const Kelto_Vector_3& xWanted, Kelto_Vector_3& rxDirection,
                                      f32& rfFreeDistance) const
{
    const ConsoleItems& c = C();
    Kelto_Vector_3 q = xWanted;
    // Height grows towards smaller y here, so the floor level lies 0.3 above the actor's position
    // by default, and a wanted point with a larger y is below it.
    const f32 fFloor = rxActor.GetPosition().y - c.fCollisionFloor;
    if (q.y > fFloor)
    {
        // An origin above the floor level means that the boom crosses it and can be cut there.
        // From an origin at or below the level there is no such crossing, so the wanted point just
        // has its height clamped.
        if (xOrigin.y < fFloor)
        {
            // Keep the part of the boom above the floor level.
            const f32 f = (fFloor - xOrigin.y) / (q.y - xOrigin.y);
            // With the actor at height 0, an origin at -1.6, a wanted point at 0.4 and the floor
            // at -0.3, f is 1.3 / 2 = 0.65, and that share of the boom is kept. The divisor cannot
            // be zero, as the floor lies strictly between the two heights.
            Kelto_Vector_3 v = (q - xOrigin) * f;
            if (!rxActor.IsProne())
            {
                // Cutting a steep boom leaves little horizontal distance, which would put the
                // camera right on the actor. The horizontal part is therefore stretched to the
                // minimum, 0.7 by default: 0.35 is doubled. Without a usable horizontal direction
                // it stays as it is, and a prone actor is exempt.
                Kelto_Vector_3 h(v.x, 0.0f, v.z);
                const f32 fLength = h.Magnitude();
                if (fLength < c.fCollisionFloorMinRadius)
                {
                    if (fLength > 0.00001f)
                        h = h * (c.fCollisionFloorMinRadius / fLength);
                    v.x = h.x;
                    v.z = h.z;
                }
            }
            q = xOrigin + v;
        }
        else
            q.y = fFloor;
    }
    // The actor's own body is passed over, or it could stop the boom that starts at it. Normalise
    // turns the movement into a unit direction and returns its former length, the free distance.
    const Kelto_Vector_3 xMoved = World().Sweep(xOrigin, q - xOrigin, c.fCollisionRadius, rxActor.GetPhysicsHandle());
    rxDirection = xMoved;
    rfFreeDistance = rxDirection.Normalise();
}

void Talmor_Actor_Camera::UpdateBoom(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                     const Kelto_Vector_3& xWanted, f32 fFreeDistance)
{
    // Eases the boom towards the length that is available, quicker when closing in than when
    // pulling out. With a wanted length and a boom of 2.5, 1.5 free, rate 9 and a sixtieth of a
    // second, the weight is 0.15 and the boom goes to 2.35. The 0.05 of slack keeps tiny
    // differences in the sweep from counting as an obstacle.
    const f32 fLength = (xOrigin - xWanted).Magnitude();
    f32 fTarget, fRate;
    if (fFreeDistance < fLength - 0.05f)
    {
        fTarget = fFreeDistance;
        fRate = fFreeDistance < m_fBoomLength ? m_fBoomCloseInRate : m_fBoomPullOutRate;
    }
    else if (fLength > m_fBoomLength)
    {
        fTarget = fLength;
        fRate = m_fBoomPullOutRate;
    }
    else
    {
        // Nothing is in the way and the boom is long enough already, so the wanted point is taken
        // directly and m_fBoomLength keeps its value.
        m_xPosition = xWanted;
        return;
    }
    // The clamp keeps a long frame from carrying the boom past its target.
    const f32 w = Clamp01(World().GetGameFrameTime() * fRate);
    m_fBoomLength = Kelto_Maths::Lerp(m_fBoomLength, fTarget, w);
    m_xPosition = xOrigin + xDirection * m_fBoomLength;
}

bool Talmor_Actor_Camera::GetNearClipDistance(f32& rfDistance)
{
    // Offers a near distance just for a scope view that has finished blending in and has free
    // space in front of it. In the other cases the answer is false and rfDistance is left as it
    // was.
    if (m_uMode != MODE_SCOPE || m_bInTransition)
        return false;
    const ConsoleItems& c = C();
    if (!World().CanPlaceBox(m_xPosition, m_xOrientation, c.fNearClipHalfWidth, c.fNearClipHalfHeight,
                             c.fNearClipDepth))
        return false;
    // How far the scope is zoomed in, from 0 to 1. With 40 unzoomed, 10 zoomed and 25 at present
    // it is 0.5, and the distance becomes 0.3. A weapon with equal values would divide by zero, so
    // it stays at 0 and gets 0.1.
    f32 w = 0.0f;
    if (Kelto_Maths::Abs(m_fScopeFOVZoomed - m_fScopeFOVUnzoomed) > 0.00001f)
        w = Clamp01((m_fScopeFOV - m_fScopeFOVUnzoomed) / (m_fScopeFOVZoomed - m_fScopeFOVUnzoomed));
    rfDistance = Kelto_Maths::Lerp(0.1f, 0.5f, w);
    return true;
}

// ---------------------------------------------------------------------------
// Modes

void Talmor_Actor_Camera::TakeOverTargetAngles()
{
    // Update works out the target angles before any step runs, so the camera turns at once with
    // the view direction; it is the position that lags behind.
    m_xAngles = m_xTargetAngles;
    m_xAngles.ToMatrix(m_xOrientation);
}

void Talmor_Actor_Camera::BlendAngles(const Kelto_Euler_3& xTarget, f32 fWeight)
{
    // Pitch is blended directly, but yaw goes the shorter way round. From 170 to -170 degrees the
    // difference of -340 wraps to 20, so half the weight gives 180 and not 0.
    const f32 w = Clamp01(fWeight);
    m_xAngles.x = Kelto_Maths::Lerp(m_xAngles.x, xTarget.x, w);
    const f32 d = WrapPi(xTarget.y - m_xAngles.y);
    m_xAngles.y = WrapPi(m_xAngles.y + Kelto_Maths::Lerp(0.0f, d, w));
    m_xAngles.ToMatrix(m_xOrientation);
}

void Talmor_Actor_Camera::SetMode(u32 uMode, bool bAnimate)
{
    // Asking for the current mode again must not restart its blend.
    if (uMode == m_uMode)
        return;
    m_uPreviousMode = m_uMode;
    m_uMode = uMode;
    // Normal and throw share StepNormal, which eases between their framings by itself. A change
    // between the two therefore gets a blend only while the actor is aiming a throw; otherwise the
    // mode is switched and nothing more.
    const bool bNormalThrow = (uMode == MODE_NORMAL && m_uPreviousMode == MODE_THROW) ||
                              (uMode == MODE_THROW && m_uPreviousMode == MODE_NORMAL);
    const Talmor_Actor_Camera_Subject* pxActor = World().FindActor(m_uActorGuid);
    if (bNormalThrow && !(pxActor && pxActor->IsAimingThrow()))
        return;
    StartTransition(bAnimate);
}

// Resets the blend and chooses its length; StepTransition does the moving from the next Update on.
// A length of zero, for a change that is not animated, still goes through one StepTransition,
// which then finishes at once.
void Talmor_Actor_Camera::StartTransition(bool bAnimate)
{
    m_bInTransition = true;
    m_bTransitionStarted = true;
    Talmor_Actor_Camera_Subject* pxActor = World().FindActor(m_uActorGuid);
    const bool bMoving = pxActor && pxActor->GetSpeedLevel() > 0;
    if (!bAnimate)
        m_fTransitionDuration = 0.0f;
    else if (m_uMode == MODE_SCOPE)
    {
        const Talmor_Actor_Camera_Subject::Weapon* pxWeapon = pxActor ? pxActor->GetCurrentWeapon() : nullptr;
        if (pxWeapon)
        {
            // Applied at once because StepTransition blends towards m_fScopeFOV, which would
            // otherwise still hold an older zoom.
            if (pxWeapon->fStartZoom)
                SetZoom(*pxWeapon->fStartZoom, true);
            m_fTransitionDuration = bMoving ? m_fTransitionTimeMoving : m_fTransitionTimeStill;
        }
        // The fraction still belongs to the last blend here, which is why it is zeroed at the very
        // end. A moving actor that raises the scope before the aim blend is through counts as
        // coming from the normal mode, so StepTransition starts from the base field of view and
        // swings wider.
        if (m_uPreviousMode == MODE_AIM && m_fTransitionFraction > 0.0f && m_fTransitionFraction < 1.0f && bMoving)
            m_uPreviousMode = MODE_NORMAL;
    }
    else if (m_uPreviousMode == MODE_SCOPE && m_uMode == MODE_AIM)
        m_fTransitionDuration = bMoving ? m_fTransitionTimeMoving : m_fTransitionTimeStill;
    else
        m_fTransitionDuration = m_fTransitionTimeDefault;
    m_fTransitionTime = 0.0f;
    m_fTransitionFraction = 0.0f;
}

// The order matters: the view direction is turned into target angles and the weapon's values are
// refreshed before a step uses them, and the offset, the aim correction and the pinch need the
// position and field of view that the step leaves behind. With no actor nothing changes and the
// camera stays where it was.
void Talmor_Actor_Camera::Update()
{
    Talmor_Actor_Camera_World& rxWorld = World();
    Talmor_Actor_Camera_Subject* pxActor = rxWorld.FindActor(m_uActorGuid);
    if (!pxActor)
        return;
    Talmor_Actor_Camera_Subject& rxActor = *pxActor;
    const f32 fDt = rxWorld.GetGameFrameTime();
    const Kelto_Vector_3 A = rxActor.GetPosition();

    // While a snap is pending the camera looks where the actor faces, in place of any direction
    // set before.
    if (m_bSnap)
        SetViewDirections(YawOf(rxActor).GetColumn2());
    Kelto_Matrix_3x3 xFacing;
    Kelto_Matrix_3x3::FromDirection(xFacing, m_xViewDirection);
    m_xTargetAngles.FromMatrix(xFacing);

    const Talmor_Actor_Camera_Subject::Weapon* pxWeapon = rxActor.GetCurrentWeapon();
    const f32 fBaseDegrees = m_fBaseFOV / Kelto_Maths::DegreesToRadians;
    // Reads one optional field of the weapon, in degrees. No weapon, or a weapon without that
    // field, gives the base field of view.
    auto Degrees = [pxWeapon, fBaseDegrees](std::optional<f32> Talmor_Actor_Camera_Subject::Weapon::*pField) {
        return pxWeapon ? (pxWeapon->*pField).value_or(fBaseDegrees) : fBaseDegrees;
    };
    const f32 fZoomed = Degrees(&Talmor_Actor_Camera_Subject::Weapon::fScopeFOVZoomed);
    const f32 fUnzoomed = Degrees(&Talmor_Actor_Camera_Subject::Weapon::fScopeFOVUnzoomed);
    const f32 fAim = Degrees(&Talmor_Actor_Camera_Subject::Weapon::fAimFOV);
    // Any of the three: a weapon may give one and leave the others at the base.
    if (fZoomed != m_fScopeFOVZoomed || fUnzoomed != m_fScopeFOVUnzoomed || fAim != m_fAimFOV)
    {
        m_fScopeFOVZoomed = fZoomed;
        m_fScopeFOVUnzoomed = fUnzoomed;
        m_fAimFOV = fAim;
        // The present scope value belonged to the former figures, so the scope starts again
        // unzoomed and StepScope eases it to the zoom.
        m_fScopeFOV = m_fScopeFOVUnzoomed;
    }

    if (m_bInTransition)
        StepTransition(rxActor, fDt);
    // Tested again rather than joined by an else, because StepTransition may just have ended the
    // blend. The mode's own step then runs in the same frame.
    if (!m_bInTransition)
    {
        switch (m_uMode)
        {
        case MODE_NORMAL:
        case MODE_THROW:
            StepNormal(rxActor, fDt);
            break;
        case MODE_SCOPE:
            StepScope(rxActor, fDt);
            break;
        case MODE_AIM:
            StepAim(rxActor, fDt);
            break;
        default:
            KELTO_ASSERT(false, "Talmor_Actor_Camera::Update() - Unhandled Camera mode");
            break;
        }
        // Cleared after a mode step and not during a blend, so a snap asked for in the middle of
        // one is still there for the first step after it.
        m_bSnap = false;
    }

    // While the actor works a cover move the reference point stays where it stood.
    const u32 uState = rxActor.GetMovementState(false);
    // The pinned position is refreshed in these states and keeps its last value in the others,
    // ready for the cover moves below.
    if (uState == 1 || uState == 2 || uState == 11 || uState == 12 || uState == 13)
        m_xPinnedActorPosition = A;
    // On the frame the pin is let go, the reference point jumps back to the actor. Last frame's
    // flag lets the aim correction skip that frame, which would otherwise take the jump for a
    // shift of the camera.
    m_bActorPinnedLastFrame = m_bActorPinned;
    m_bActorPinned = false;
    Kelto_Vector_3 xReference = A;
    if (rxActor.IsReturningToCover() || rxActor.IsEmergingFromCover() || rxActor.IsPlayingCoverEmergeMove())
    {
        xReference = m_xPinnedActorPosition;
        m_bActorPinned = true;
    }
    m_xPreviousLocalOffset = m_xLocalOffset;
    // The offset is turned into the camera's own axes, so its change tells how far the camera slid
    // sideways and up or down on the screen.
    m_xLocalOffset = m_xOrientation * (m_xPosition - xReference);
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    // A previous offset of exactly zero is read as no previous frame, so the first real offset
    // does not count as a shift.
    m_xLocalOffsetDelta = m_xPreviousLocalOffset == xZero ? xZero : m_xLocalOffset - m_xPreviousLocalOffset;

    // Keeps the aimed-at point under the view centre while the camera shifts during a zoom change.
    if (C().bAdjustAimForOffset && pxWeapon && pxWeapon->xAimTarget && !m_bFollowOther && !m_bUseRemoteDirection &&
        !(m_xLocalOffsetDelta == xZero) && (m_bActorPinned || !m_bActorPinnedLastFrame) && m_fPreviousFOV != m_fFOV)
    {
        // Turns the shift into an angle by the depth of the target. A slide of 0.1 with the target
        // 10 ahead gives an arcsine of 0.01, a little over half a degree. The lower bound on the
        // range, 2 by default, limits the turn for near targets and also covers one behind the
        // camera, whose depth is negative.
        const Kelto_Vector_3 v = m_xOrientation * (*pxWeapon->xAimTarget - m_xPosition);
        const f32 fRange = v.z > C().fAdjustAimMinRange ? v.z : C().fAdjustAimMinRange;
        const f32 fY = m_xLocalOffsetDelta.y / fRange, fX = m_xLocalOffsetDelta.x / fRange;
        // Larger ratios are left uncorrected. The bound keeps the arcsine within its domain and
        // the turn on each axis below about 45 degrees.
        if (Kelto_Maths::Abs(fY) < 0.7f && Kelto_Maths::Abs(fX) < 0.7f)
        {
            m_xAngles.x += Kelto_Maths::ASin(fY);
            m_xAngles.y -= Kelto_Maths::ASin(fX);
            m_xAngles.ToMatrix(m_xOrientation);
            // The corrected direction is written back, as the next Update builds its angles from
            // it and would undo the turn otherwise.
            m_xViewDirection = m_xOrientation.GetColumn2();
        }
    }

    // Taken before the pinch is added. The pinch then does not look like a zoom change in the next
    // frame and does not set off the aim correction.
    m_fPreviousFOV = m_fFOV;
    // Comes after the step because StepScope writes m_fFOV afresh each frame. The time runs out
    // below zero and the pinch then stops applying; leaving the scope clears it.
    if (m_uMode == MODE_SCOPE)
    {
        m_fPinchFOVTimeLeft -= fDt;
        if (m_fPinchFOVTimeLeft >= 0.0f && m_fPinchFOVTime != 0.0f)
            m_fFOV = m_fPinchFOVAngle * m_fPinchFOVTimeLeft / m_fPinchFOVTime + m_fPinchBaseFOV;
    }
    else
        m_fPinchFOVAngle = m_fPinchFOVTime = m_fPinchFOVTimeLeft = 0.0f;
    // Player.CameraDebug: the debug-drawing hooks are empty on this platform.
}

// Serves both the normal and the throw mode. It picks a camera offset c, a pivot t, a sweep origin
// u and, beside cover, a peek shift p for the actor's stance, eases the members towards c, t and
// u, and from them builds the wanted position and the point to sweep from.
void Talmor_Actor_Camera::StepNormal(Talmor_Actor_Camera_Subject& rxActor, f32 fDt)
{
    const ConsoleItems& cv = C();
    // The target angles were already built in Update, so this direction turns the camera from the
    // next frame on, while the flat facing further down uses it right away.
    if (m_bUseRemoteDirection)
        m_xViewDirection = rxActor.GetViewDirection();
    TakeOverTargetAngles();
    // At the default rate of 5 a frame of a sixtieth covers about 8 percent of the way left. From
    // 0.2 seconds on, the clamp makes it the whole way.
    const f32 w = Clamp01(m_fFollowRate * fDt);
    const Talmor_Actor_Camera_Subject::Weapon* pxWeapon = rxActor.GetCurrentWeapon();
    // The framing beside cover is built on the aim offsets, so the gun's first two are needed here
    // as well. An offset the gun lacks keeps the value the member had.
    if (pxWeapon && pxWeapon->bIsGun)
    {
        m_xCameraOffsetAimCrouching = pxWeapon->axAimOffsets[0].value_or(m_xCameraOffsetAimCrouching);
        m_xCameraOffsetAimEmerging = pxWeapon->axAimOffsets[1].value_or(m_xCameraOffsetAimEmerging);
    }
    const u32 uState = rxActor.GetMovementState(false);
    // The flags are noted while the actor comes out of cover and then kept, since the way back
    // reads them and neither branch runs then.
    if (rxActor.IsEmergingFromCover())
    {
        m_bEmergeSide1 = uState == 6;
        m_bEmergeOverTop = uState == 4;
    }
    else if (rxActor.IsPlayingCoverEmergeMove())
    {
        // Own state 1 gives side 1 and own state 2 the other side, both with the over-the-top flag
        // off.
        const u32 s = rxActor.GetMovementState(true);
        m_bEmergeSide1 = s == 1 || s == 6;
        m_bEmergeOverTop = s != 1 && s != 2;
    }
    // m_bWasReturningToCover is last frame's answer, stored further down. It holds the cover
    // framing for one more frame after the return move ends.
    const bool bEmerging = m_bWasReturningToCover || rxActor.IsReturningToCover() || rxActor.IsEmergingFromCover() ||
                           rxActor.IsPlayingCoverEmergeMove();

    Kelto_Vector_3 c, t, u, p(0.0f, 0.0f, 0.0f);
    bool bPeeking = false;
    // The first case that fits wins, so an actor on a turret gets the turret framing even if it
    // also counts as prone or in cover.
    if (rxActor.IsOnTurret())
        c = m_xCameraOffsetTurret, t = m_xPivotTurret, u = m_xOriginTurret;
    else if (rxActor.IsProne())
        c = m_xCameraOffsetProne, t = m_xPivotProne, u = m_xOriginProne;
    else if ((rxActor.IsInCover() && rxActor.HasEmergeMove()) || (bEmerging && !m_bEmergeOverTop))
    {
        u = m_xOriginCrouching;
        const bool bSide2 = rxActor.IsInCoverSide2() || (bEmerging && !m_bEmergeSide1);
        const bool bSide1 = rxActor.IsInCoverSide1() || (bEmerging && m_bEmergeSide1);
        if (cv.bUsedEmergedCamForPeek)
        {
            // Neither side: the aim crouching framing with no shift.
            c = m_xCameraOffsetAimCrouching, t = m_xPivotAimCrouching;
            // Side 2 is tested first and so wins when both sides hold.
            if (bSide2)
            {
                // The shift is added to offset and pivot alike. Their difference, the boom from
                // the pivot, stays the same, and the framing moves as a whole: by default 1.5 to
                // the side and 0.534 forward.
                bPeeking = true;
                p = m_xPeekOffsetSide2;
                c = m_xCameraOffsetAimEmerging + p, t = m_xPivotAimCrouching + p;
            }
            else if (bSide1)
            {
                bPeeking = true;
                p = m_xPeekOffsetSide1;
                c = m_xCameraOffsetAimCrouching + p, t = m_xPivotAimCrouching + p;
            }
        }
        else
        {
            // The cover framing is stored for one side; the other side is its mirror image in x.
            c = m_xCameraOffsetCover, t = m_xPivotCover;
            if (bSide2)
                c.x = -c.x, t.x = -t.x;
        }
    }
    else if (!rxActor.HasMovementState() || rxActor.IsAimingThrow())
    {
        if (rxActor.IsFallingOrLanding())
        {
            // Camera, pivot and origin get the same height, so during a fall the offset from the
            // pivot has no vertical part of its own.
            m_xCameraOffsetFalling.y = m_xPivotFalling.y = m_xOriginFalling.y = m_fFallPivotHeight;
            c = m_xCameraOffsetFalling, t = m_xPivotFalling, u = m_xOriginFalling;
        }
        else if (rxActor.IsIncapacitated())
            c = m_xCameraOffsetIncapacitated, t = m_xPivotIncapacitated, u = m_xOriginIncapacitated;
        else if (rxActor.IsCrouching())
        {
            // State bits equal to 2 count as moving even at speed level 0.
            const bool bMoving = rxActor.GetSpeedLevel() > 0 || rxActor.GetStateBits() == 2;
            c = bMoving ? m_xCameraOffsetCrouchMoving : m_xCameraOffsetCrouching;
            t = m_xPivotCrouching;
            u = bMoving ? m_xOriginCrouchMoving : m_xOriginCrouching;
        }
        else
            c = m_xCameraOffsetStanding, t = m_xPivotStanding, u = m_xOriginStanding;
    }
    else
    {
        // Reached with a movement state that none of the cases above took, such as coming out over
        // the top. The low-aim raise lifts the camera by 0.25 and moves it 0.5 forward by default.
        u = m_xOriginCrouching, c = m_xCameraOffsetAimCrouching, t = m_xPivotAimCrouching;
        if (rxActor.IsAimingLowInCover())
            c += m_xLowAimRaise;
    }

    if (m_uMode == MODE_THROW)
    {
        if (rxActor.IsStanding())
            c = m_xCameraOffsetThrowStanding, t = m_xPivotThrowStanding, u = m_xOriginStanding;
        else if (rxActor.IsProne())
            c = m_xCameraOffsetThrowProne, t = m_xPivotThrowProne, u = m_xOriginProne;
        else if (rxActor.IsEmergingFromCover())
            c = m_xCameraOffsetThrowCrouching, t = m_xPivotThrowCrouching;
        else
        {
            // Adds the step from the plain crouching framing to the throwing one instead of
            // replacing c and t, so a moving or peeking variant chosen above keeps its own share.
            // From plain crouching the result is exactly the throw framing.
            c += m_xCameraOffsetThrowCrouching - m_xCameraOffsetCrouching;
            t += m_xPivotThrowCrouching - m_xPivotCrouching;
        }
    }

    // Refreshed while the move plays, so that the anchor is in place for the emerging and
    // returning phases that follow. When the actor has no anchor to give, the last one stays.
    if (rxActor.IsPlayingCoverEmergeMove())
    {
        Kelto_Vector_3 xAnchor;
        Kelto_Matrix_3x3 xAnchorOrientation;
        if (rxActor.GetEmergeMoveAnchor(xAnchor, xAnchorOrientation))
            SetEmergeAnchor(xAnchor, xAnchorOrientation);
    }

    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    if (rxActor.GetSpeedLevel() == 3)
    {
        Kelto_Vector_3 xVelocity = rxActor.GetVelocity();
        f32 s = xVelocity.Magnitude();
        if (s > m_fSprintSpeedMax)
            s = m_fSprintSpeedMax;
        if (s > m_fSprintSpeedMin)
        {
            // How far the speed lies between the two limits, from 0 to 100. With limits of 4 and
            // 6, a speed of 5 gives 50.
            const f32 k = (s - m_fSprintSpeedMin) * 100.0f / (m_fSprintSpeedMax - m_fSprintSpeedMin);
            // The synced time makes one and a half swings a second. The sideways part follows the
            // sine, while the vertical one follows its absolute value and so rises twice per
            // swing, upwards because y is negative. The pull backwards is steady and grows with
            // the speed.
            const f32 fPhase = World().GetSyncedTime() * 1.5f * Kelto_Maths::TwoPi;
            const f32 fSin = Kelto_Maths::Sin(fPhase);
            const Kelto_Vector_3 xBob(-m_fSprintSwayX * k * fSin, -m_fSprintSwayY * k * Kelto_Maths::Abs(fSin),
                                      -m_fSprintSwayZ * k);
            m_fSprintTimer += fDt;
            f32 fOffset = 0.0f;
            // The widening waits for the delay and then grows evenly. By default it ends at 0.005
            // * 100 = 0.5 radians after a ramp of one second, and a quarter of the way in it is
            // 0.125.
            if (m_fSprintTimer > m_fSprintFOVDelay)
            {
                m_fSprintFOVRampTimer = Kelto_Maths::Min(m_fSprintFOVRampTimer + fDt, m_fSprintFOVRampTime);
                fOffset = m_fSprintFOVAmount * 100.0f / m_fSprintFOVRampTime * m_fSprintFOVRampTimer;
            }
            // Last frame's share is taken out before the new one goes in, or the widening would
            // add up from frame to frame.
            m_fFOV = m_fFOV - m_fSprintFOVOffset + fOffset;
            m_fSprintFOVOffset = fOffset;
            // The bob is handled the same way: the last one is removed, the bare offset is eased,
            // and the new one is put on top. Pivot and origin are not eased during the sprint and
            // keep their values.
            m_xCameraOffset = Lerp3(m_xCameraOffset - m_xBobOffset, m_xSprintCameraOffset, w) + xBob;
            m_xBobOffset = xBob;
        }
    }
    else
    {
        m_xCameraOffset = Lerp3(m_xCameraOffset, c, w);
        m_xPivot = Lerp3(m_xPivot, t, w);
        m_xOrigin = Lerp3(m_xOrigin, u, w);
        // The last bob is still contained in m_xCameraOffset and fades with the easing above, so
        // it is merely forgotten here. Taking it out at once would make the camera jump.
        m_xBobOffset = xZero;
        if (m_fSprintFOVOffset > 0.0f)
        {
            // Narrows by half a radian per second, so the full default widening is gone after one
            // second. The difference is negative and is applied to m_fFOV as well, to keep the two
            // in step.
            const f32 fOffset = Kelto_Maths::Max(m_fSprintFOVOffset - 0.5f * fDt, 0.0f);
            m_fFOV += fOffset - m_fSprintFOVOffset;
            m_fSprintFOVOffset = fOffset;
        }
        // The timers start over once the widening is completely gone. A sprint resumed before that
        // carries on with its ramp and does not wait for the delay again.
        if (m_fSprintFOVOffset <= 0.0f)
            m_fSprintTimer = m_fSprintFOVRampTimer = 0.0f;
    }
    m_bWasReturningToCover = rxActor.IsReturningToCover();

    const Kelto_Vector_3 A = rxActor.GetPosition();
    const Kelto_Matrix_3x3 Y = YawOf(rxActor);
    const Kelto_Matrix_3x3 Fy = FlatFacing(m_xViewDirection);
    Kelto_Vector_3 P = A + m_xPivot * Y;
    // During a sideways exit from cover or the way back, the pivot hangs on the stored anchor, so
    // the actor's own movement and turning in the move do not carry the camera along.
    if (bEmerging && !m_bEmergeOverTop && m_uMode != MODE_THROW)
        P = m_xEmergeAnchorPosition + m_xPivot * m_xEmergeAnchorOrientation;
    // Raises or lowers the camera with the pitch: nothing at a level view, half of m_fPitchSway at
    // 30 degrees.
    Kelto_Vector_3 xSwayed = m_xCameraOffset;
    xSwayed.y += m_fPitchSway * Kelto_Maths::Sin(m_xAngles.x);
    // The pivot turns with the actor's yaw, the rest of the offset with the camera. With the
    // default standing values, a zero pivot and (0.5, -1.7, -2.5), a level view puts the camera
    // 0.5 to the right, 1.7 up and 2.5 behind the actor.
    const Kelto_Vector_3 D = P + (xSwayed - m_xPivot) * m_xOrientation;
    if (m_bSnap)
        m_xPosition = D;
    // The origin turns with the flattened view and not with its pitch, so looking up or down does
    // not move the start of the sweep.
    Kelto_Vector_3 O = A + m_xOrigin * Fy;
    if (bPeeking)
    {
        // The origin gets the same peek shift as the pivot, taken from the anchor during a cover
        // move and from the actor otherwise, so that the boom starts beside the cover too.
        if (rxActor.IsReturningToCover() || rxActor.IsPlayingCoverEmergeMove() || rxActor.IsEmergingFromCover())
            O = (m_xEmergeAnchorPosition + p * m_xEmergeAnchorOrientation) + m_xOrigin * Fy;
        else
            O = (A + p * Y) + m_xOrigin * Fy;
    }
    Kelto_Vector_3 xDirection;
    f32 fFree = 0.0f;
    SweepCamera(rxActor, O, D, xDirection, fFree);
    UpdateBoom(O, xDirection, D, fFree);
}

// Gives the aim framing as bare targets: c for the camera offset, u for the sweep origin, t for
// the pivot. StepAim eases towards c and u, while StepTransition uses c and t and drops u. The
// weapon's offsets are also stored in the members on the way, where they stay after the weapon is
// put away.
void Talmor_Actor_Camera::ChooseAim(Talmor_Actor_Camera_Subject& rxActor, Kelto_Vector_3& c, Kelto_Vector_3& u,
                                    Kelto_Vector_3& t)
{
    if (const Talmor_Actor_Camera_Subject::Weapon* pxWeapon = rxActor.GetCurrentWeapon())
    {
        // This order has to match the one in which GetCurrentWeapon fills axAimOffsets. An offset
        // the weapon does not give leaves its member alone.
        Kelto_Vector_3* const apxOffsets[5] = {&m_xCameraOffsetAimCrouching, &m_xCameraOffsetAimEmerging,
                                               &m_xCameraOffsetAimCrouchMoving, &m_xCameraOffsetAimStanding,
                                               &m_xCameraOffsetAimProne};
        // The loop's u is a counter of its own and hides the parameter of the same name.
        for (u32 u = 0; u < 5; ++u)
            *apxOffsets[u] = pxWeapon->axAimOffsets[u].value_or(*apxOffsets[u]);
    }
    const bool bEmergeInCover = rxActor.HasMovementState() && rxActor.IsEmergingFromCover();
    if (rxActor.IsCrouching() || bEmergeInCover)
    {
        const bool bMoving =
            rxActor.GetSpeedLevel() > 0 || (rxActor.GetStateBits() == 2 && !rxActor.IsAimingLowInCover());
        // States 6 and 4 are the ones StepNormal notes as side 1 and over the top. Both stay with
        // the crouching offset, and the emerging one serves the remaining exits.
        const u32 uState = rxActor.GetMovementState(false);
        if (bMoving)
            c = m_xCameraOffsetAimCrouchMoving;
        else if (rxActor.IsEmergingFromCover() && uState != 6 && uState != 4)
            c = m_xCameraOffsetAimEmerging;
        else
            c = m_xCameraOffsetAimCrouching;
        u = bMoving ? m_xOriginCrouchMoving : m_xOriginCrouching;
        t = m_xPivotAimCrouching;
    }
    else if (rxActor.IsProne())
        c = m_xCameraOffsetAimProne, u = m_xOriginProne, t = m_xPivotAimProne;
    else
        c = m_xCameraOffsetAimStanding, u = m_xOriginStanding, t = m_xPivotAimStanding;
    // Comes last, on top of whichever stance was chosen.
    if (rxActor.IsAimingLowInCover())
        c += m_xLowAimRaise;
}

void Talmor_Actor_Camera::StepAim(Talmor_Actor_Camera_Subject& rxActor, f32 fDt)
{
    Kelto_Vector_3 c, u, t;
    ChooseAim(rxActor, c, u, t);
    TakeOverTargetAngles();
    const f32 w = Clamp01(m_fFollowRate * fDt);
    // Mirrors offset and origin, so the sweep starts on the same side as the camera. As the
    // swapped values are targets for the easing, the camera glides across to the other shoulder.
    // With a movement state the swap does not apply.
    if (m_bShoulderSwap && !rxActor.HasMovementState())
        c.x = -c.x, u.x = -u.x;
    m_xCameraOffset = Lerp3(m_xCameraOffset, c, w);
    m_xOrigin = Lerp3(m_xOrigin, u, w);
    const Kelto_Vector_3 A = rxActor.GetPosition();
    // The pivot is used as chosen, without easing and without touching m_xPivot.
    const Kelto_Vector_3 P = A + t * YawOf(rxActor);
    const Kelto_Vector_3 D = P + (m_xCameraOffset - t) * m_xOrientation;
    const Kelto_Vector_3 O = A + m_xOrigin * FlatFacing(m_xViewDirection);
    Kelto_Vector_3 xDirection;
    f32 fFree = 0.0f;
    SweepCamera(rxActor, O, D, xDirection, fFree);
    UpdateBoom(O, xDirection, D, fFree);
    // Set outright, because StepTransition has already blended the field of view to this value.
    m_fFOV = m_fAimFOV * Kelto_Maths::DegreesToRadians;
    // With m_fFOV overwritten, the sprint widening is no longer in it. A remainder kept here would
    // later be subtracted by StepNormal from a value that does not contain it.
    m_fSprintFOVOffset = m_fSprintTimer = m_fSprintFOVRampTimer = 0.0f;
}

void Talmor_Actor_Camera::StepScope(Talmor_Actor_Camera_Subject& rxActor, f32 fDt)
{
    const Kelto_Vector_3 A = rxActor.GetPosition();
    // The scope looks from the actor's eye, so there is no boom and no sweep. In this mode
    // m_xCameraOffset is the offset from the actor itself, and the easing below shows in the
    // position from the next frame on.
    m_xPosition = A + m_xCameraOffset * FlatFacing(m_xViewDirection);
    TakeOverTargetAngles();
    const f32 w = Clamp01(m_fFollowRate * fDt);
    Kelto_Vector_3 e = EyeOffsetFor(rxActor);
    if (rxActor.IsAimingLowInCover())
        e += m_xLowAimRaise;
    m_xCameraOffset = Lerp3(m_xCameraOffset, e, w);
    // Follows the zoom in degrees. At the default rate of 8 a frame of a sixtieth covers about 13
    // percent of what is left.
    m_fScopeFOV = Kelto_Maths::Lerp(m_fScopeFOV, GetZoomFOV(), Clamp01(fDt * m_fZoomRate));
    m_fFOV = m_fScopeFOV * Kelto_Maths::DegreesToRadians;
    m_fSprintFOVOffset = m_fSprintTimer = m_fSprintFOVRampTimer = 0.0f;
}

// Blends the camera from where the previous mode had it to where the current mode wants it. The
// end point is worked out anew each frame, so the blend still lands correctly when the actor moves
// or changes stance on the way.
void Talmor_Actor_Camera::StepTransition(Talmor_Actor_Camera_Subject& rxActor, f32 fDt)
{
    const ConsoleItems& cv = C();
    const Kelto_Vector_3 A = rxActor.GetPosition();
    const Kelto_Matrix_3x3 Y = YawOf(rxActor);
    const bool bCrouch = rxActor.IsCrouching(), bProne = rxActor.IsProne();
    const bool bEmergeInCover = rxActor.IsEmergingFromCover() && rxActor.HasMovementState();
    const bool bReturning = rxActor.IsReturningToCover();
    // The swing is for an actor that raises the scope while neither crouching, prone nor emerging
    // from cover.
    const bool bSwing = !bCrouch && !bProne && !bEmergeInCover && m_uMode == MODE_SCOPE;

    switch (m_uPreviousMode)
    {
    case MODE_NORMAL:
    case MODE_THROW:
        // The start is taken once, on the first step. In later frames m_xPosition has already been
        // moved by the blend itself.
        if (m_bTransitionStarted)
            m_xTransitionStartPosition = m_xPosition;
        m_fTransitionStartFOV = m_fBaseFOV;
        break;
    case MODE_SCOPE:
    {
        // From the scope the start is rebuilt each frame, 0.3 behind the eye against the view, so
        // it travels along with the actor.
        Kelto_Vector_3 xBack = m_xViewDirection;
        xBack.Normalise();
        m_xTransitionStartPosition = A + EyeOffsetFor(rxActor) * Y - xBack * 0.3f;
        m_fTransitionStartFOV = m_fScopeFOV * Kelto_Maths::DegreesToRadians;
        break;
    }
    case MODE_AIM:
        if (m_bTransitionStarted)
            m_xTransitionStartPosition = m_xPosition;
        m_fTransitionStartFOV = m_fAimFOV * Kelto_Maths::DegreesToRadians;
        break;
    default:
        KELTO_ASSERT(0, "unhandled case");
        break;
    }

    Kelto_Vector_3 c(0.0f, 0.0f, 0.0f), t(0.0f, 0.0f, 0.0f);
    f32 fEndFOV = m_fBaseFOV;
    // c and t are stored in m_xCameraOffset and m_xPivot below, and StepNormal eases on from there
    // once the blend is over. A framing changed in one of the mode steps therefore needs a look
    // here too, or the camera drifts after the blend.
    switch (m_uMode)
    {
    case MODE_NORMAL:
        // The plain stance framing applies unless the actor is emerging from cover or going back.
        // An exit over the top gets it as well when peek framing is switched off in the console.
        if ((!bEmergeInCover && !bReturning) || (m_bEmergeOverTop && !cv.bUsedEmergedCamForPeek))
        {
            if (bCrouch)
            {
                const bool bMoving = rxActor.GetSpeedLevel() > 0 || rxActor.GetStateBits() == 2;
                c = bMoving ? m_xCameraOffsetCrouchMoving : m_xCameraOffsetCrouching;
                t = m_xPivotCrouching;
            }
            else if (bProne)
                c = m_xCameraOffsetProne, t = m_xPivotProne;
            else
                c = m_xCameraOffsetStanding, t = m_xPivotStanding;
        }
        else if (!cv.bUsedEmergedCamForPeek)
        {
            c = m_xCameraOffsetCover, t = m_xPivotCover;
            if ((rxActor.IsEmergingFromCover() || bReturning) && !m_bEmergeSide1)
                c.x = -c.x, t.x = -t.x;
        }
        else if (m_bEmergeSide1)
            c = m_xCameraOffsetAimCrouching + m_xPeekOffsetSide1, t = m_xPivotAimCrouching + m_xPeekOffsetSide1;
        else if (m_bEmergeOverTop)
        {
            // Over the top there is no side to lean to, so the aim framing goes without a peek
            // shift.
            c = m_xCameraOffsetAimCrouching;
            if (rxActor.IsAimingLowInCover())
                c += m_xLowAimRaise;
            t = m_xPivotAimCrouching;
        }
        else
            c = m_xCameraOffsetAimEmerging + m_xPeekOffsetSide2, t = m_xPivotAimCrouching + m_xPeekOffsetSide2;
        break;
    case MODE_SCOPE:
        // The pivot stays zero, which makes the eye offset count from the actor's position
        // directly.
        c = EyeOffsetFor(rxActor);
        if (rxActor.IsAimingLowInCover())
            c += m_xLowAimRaise;
        fEndFOV = m_fScopeFOV * Kelto_Maths::DegreesToRadians;
        break;
    case MODE_AIM:
    {
        // Needed for the call and not used after it: m_xOrigin keeps the value of the previous
        // mode throughout the blend.
        Kelto_Vector_3 u;
        ChooseAim(rxActor, c, u, t);
        fEndFOV = m_fAimFOV * Kelto_Maths::DegreesToRadians;
        break;
    }
    case MODE_THROW:
        if (rxActor.IsStanding())
            c = m_xCameraOffsetThrowStanding, t = m_xPivotThrowStanding;
        else if (bProne)
            c = m_xCameraOffsetThrowProne, t = m_xPivotThrowProne;
        else
            c = m_xCameraOffsetThrowCrouching, t = m_xPivotThrowCrouching;
        break;
    default:
        break;
    }
    if (m_bShoulderSwap && !rxActor.HasMovementState() && m_uMode == MODE_AIM)
        c.x = -c.x, t.x = -t.x;

    // Stored without easing, as the blend works on the position itself.
    m_xCameraOffset = c;
    m_xPivot = t;
    TakeOverTargetAngles();

    // The pitch sway is left out for the scope and aim modes, whose own steps do not have it
    // either.
    Kelto_Vector_3 xSwayed = c;
    if (m_uMode == MODE_NORMAL || (m_uMode == MODE_THROW && !rxActor.IsAimingThrow()))
        xSwayed.y += m_fPitchSway * Kelto_Maths::Sin(m_xAngles.x);
    Kelto_Vector_3 P = A + t * Y;
    if ((bEmergeInCover || bReturning) && m_uMode == MODE_NORMAL && !m_bEmergeOverTop)
        P = m_xEmergeAnchorPosition + t * m_xEmergeAnchorOrientation;
    const Kelto_Vector_3 T = P + (xSwayed - t) * m_xOrientation;

    m_fTransitionTime += fDt;
    // A blend of 0.25 seconds is at 0.4 after 0.1 seconds. A length of practically zero counts as
    // finished and avoids the division.
    f32 f = m_fTransitionDuration > 0.00001f ? Clamp01(m_fTransitionTime / m_fTransitionDuration) : 1.0f;
    const Kelto_Vector_3 O = A + m_xOrigin * FlatFacing(m_xViewDirection);
    f32 fFOV;
    Kelto_Vector_3 xDirection;
    f32 fFree = 0.0f;
    if (m_uPreviousMode == MODE_SCOPE && m_uMode == MODE_NORMAL)
    {
        // Leaving the scope for the normal mode is a cut and not a blend: the camera goes straight
        // to the end point and the transition ends in this step.
        f = 1.0f;
        fFOV = fEndFOV;
        m_xPosition = T;
        SweepCamera(rxActor, O, T, xDirection, fFree);
        m_fBoomLength = (O - T).Magnitude();
        // Pulled in at once if something is in the way: with a length of 3 and 1.8 free, the
        // camera sits at 1.8. The boom takes the same value, so that UpdateBoom eases out from
        // there.
        if (fFree < m_fBoomLength - 0.05f)
        {
            m_xPosition = O + xDirection * fFree;
            m_fBoomLength = fFree;
        }
    }
    else
    {
        m_xPosition = Lerp3(m_xTransitionStartPosition, T, f);
        if (bSwing)
        {
            // The camera's right axis, made horizontal, tells whether the actor is moving sideways
            // across the view.
            Kelto_Vector_3 R = World().GetEngineCameraRight();
            R.y = 0.0f;
            const bool bVertical = R.ApproximatelyEquals(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
            KELTO_ASSERT(false == bVertical, "The camera's right vector was straight up");
            Kelto_Vector_3 V = rxActor.GetVelocity();
            V.Normalise();
            // Standing still or moving exactly along the view gives zero here and no swing.
            // Otherwise the camera swings along the actor's horizontal direction of movement.
            if (Kelto_Maths::Abs(R.Dot(V)) > 0.0f)
            {
                // The velocity has unit length by now, so this is the reach of the swing: at most
                // 0.5, or 0.1 when coming from aiming.
                const f32 fScale = m_uPreviousMode == MODE_AIM ? 0.1f : 0.5f;
                const Kelto_Vector_3 xSwing(V.x * fScale, 0.0f, V.z * fScale);
                const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
                // Rises to the full swing at the middle of the blend and falls again: half at
                // 0.25, full at 0.5, half at 0.75. At both ends it is zero, so start and end point
                // stay exact.
                m_xPosition += f <= 0.5f ? Lerp3(xZero, xSwing, Clamp01(f / 0.5f))
                                         : Lerp3(xSwing, xZero, Clamp01((f - 0.5f) / 0.5f));
            }
        }
        // Swept after the swing is added, so the swing cannot carry the camera through a wall
        // unseen.
        SweepCamera(rxActor, O, m_xPosition, xDirection, fFree);
        m_fBoomLength = Kelto_Maths::Lerp(m_fBoomLength, (O - T).Magnitude(), f);
        // The blended position stands unless the boom is longer than the free distance. In that
        // case it is cut at once, without the easing of UpdateBoom.
        if (m_fBoomLength > fFree)
        {
            m_xPosition = O + xDirection * fFree;
            m_fBoomLength = fFree;
        }
        fFOV = Kelto_Maths::Lerp(m_fTransitionStartFOV, fEndFOV, f);
    }
    // Kept so that StartTransition can tell a blend that was broken off from one that was
    // finished.
    m_fTransitionFraction = f;
    m_fFOV = fFOV;
    if (f >= 1.0f)
    {
        // Once this is cleared, Update runs the mode's own step in the same frame.
        m_bInTransition = false;
        if (m_uMode == MODE_SCOPE)
        {
            // The blend turned the eye offset with the full view, pitch included, while StepScope
            // turns it with the flat facing. Offset and position are put into that form before
            // StepScope takes over.
            m_xCameraOffset = EyeOffsetFor(rxActor);
            if (rxActor.IsAimingLowInCover())
                m_xCameraOffset += m_xLowAimRaise;
            m_xPosition = A + m_xCameraOffset * FlatFacing(m_xViewDirection);
        }
    }
    // Marks the first step as done, so the start position taken above is kept for the rest of the
    // blend.
    m_bTransitionStarted = false;
}
