#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_cliententity_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_serverentity_physicsobject.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"

namespace
{
constexpr f32 fDEGREES_TO_RADIANS = 0.017453293f;
constexpr f32 fPROBE_HALF_EXTENT = 0.001f;
// A blocked part shorter than this is no obstacle.
constexpr f32 fNEGLIGIBLE_BLOCK = 0.02f;
constexpr f32 fGROUND_STEP = 0.4f;
constexpr f32 fSTANDING_TEST_FLOOR = 0.5f;
constexpr u32 uBOX_VAULT_CLEARANCE = 0x4FB5DF88;
constexpr u32 uBOX_VAULT_LANDING_RUNNING = 0xE45E0C42;
constexpr u32 uBOX_VAULT_LANDING = 0x3F1A0F83;
constexpr u32 uBOX_MANTLE = 0x6C8BD467;
constexpr u32 uBOX_CLIMB_LEDGE = 0x0ABD79D7;
constexpr u32 uBOX_CLIMB_BODY = 0xF92D4FBE;
constexpr u32 uBOX_CLIMB_BODY_HIGH = 0xC894CCBE;
// Probes for the obstacle's face start this far along, clear of the body.
constexpr f32 fFACE_PROBE_START = 0.2f;
constexpr f32 fGROUND_HALF_SPACING = 0.3f;
constexpr u32 uGROUND_MIN_STEPS = 2;
constexpr u32 uGROUND_MAX_STEPS = 5;
// The room sweeps meet only polygons with this flag clear.
constexpr u16 usROOM_IGNORED_POLYGONS = 4;
// A climb along walkable ground this many times is as far as a sweep goes.
constexpr u32 uMAX_SURFACE_STEPS = 8;
constexpr u32 uAI_OFFSET_X = 0x4488FEC4;
constexpr u32 uAI_OFFSET_Z = 0x4488FEC6;

const Kelto_Bounding_Box s_xBUILT_IN_COVER_BOX(-0.3f, 0.45f, -1.0f, 0.0f, -0.375f, 0.5f);
constexpr f32 fBUILT_IN_COVER_DISTANCE = 0.56f;

typedef Talmor_Actor_MoveTestsHandler::Parameters MoveTestParameters;

enum MoveTestKind : u8
{
    MOVETEST_FLOAT,
    MOVETEST_DEGREES,
    MOVETEST_DEGREES_FROM_90,
    MOVETEST_DEGREES_FROM_180,
    MOVETEST_INT,
    MOVETEST_HASH,
};

struct MoveTestParameterRow
{
    u32 uKey;
    MoveTestKind eKind;
    f32 fKeyDefault;
    f32 fBuiltIn;
    f32 MoveTestParameters::*pfTarget;
};

#define MOVETEST_ROW(key, kind, keydefault, builtin, field) {key, kind, keydefault, builtin, &MoveTestParameters::field}
const MoveTestParameterRow s_axMoveTestRows[] = {
    MOVETEST_ROW(0x0832DE77, MOVETEST_FLOAT, 0.0f, 0.5f, fObstacleMinWidth),
    MOVETEST_ROW(0xC7DA1927, MOVETEST_FLOAT, 0.0f, 0.1f, fObstacleSideBoxWidth),
    MOVETEST_ROW(0xC6CCB624, MOVETEST_FLOAT, 0.0f, 0.25f, fObstacleFaceDepth),
    MOVETEST_ROW(0x0A76A653, MOVETEST_FLOAT, 0.0f, 0.75f, fObstacleReach),
    MOVETEST_ROW(0x2F215C99, MOVETEST_FLOAT, 0.0f, 2.0f, fClimbUpHeight),
    MOVETEST_ROW(0xD1FDCED0, MOVETEST_FLOAT, 0.0f, 2.5f, fClimbUpHighHeight),
    MOVETEST_ROW(0xDCB95A46, MOVETEST_FLOAT, 0.0f, 1.0f, fVaultHeight),
    MOVETEST_ROW(0xF2D41E7A, MOVETEST_FLOAT, 0.0f, 0.3f, fVaultMinDepth),
    MOVETEST_ROW(0x8635EF0C, MOVETEST_FLOAT, 0.0f, 0.5f, fVaultMaxDepth),
    MOVETEST_ROW(0xC12D28FD, MOVETEST_FLOAT, 0.0f, 0.75f, fLowObstacleDepth),
    MOVETEST_ROW(0x30E87953, MOVETEST_FLOAT, 0.0f, 0.25f, fLowObstacleOffset),
    MOVETEST_ROW(0xFC9E45AD, MOVETEST_FLOAT, 0.0f, 1.0f, fMantleDepth),
    MOVETEST_ROW(0xFB90E2AA, MOVETEST_FLOAT, 0.0f, 1.0f, fMantleWidth),
    MOVETEST_ROW(0x7BCD6395, MOVETEST_FLOAT, 0.0f, 0.1f, fTestMargin),
    MOVETEST_ROW(0x0A1461D0, MOVETEST_FLOAT, 0.0f, 1.5f, fCoverSearchDistance),
    MOVETEST_ROW(0x6E61FE9B, MOVETEST_FLOAT, 0.0f, 1.0f, fCoverSearchDistanceSide),
    MOVETEST_ROW(0xDF3109C6, MOVETEST_FLOAT, 0.0f, 0.5f, fCoverExitPushTime),
    MOVETEST_ROW(0xB37DC800, MOVETEST_FLOAT, 0.0f, 1.0f, fCoverHeight),
    MOVETEST_ROW(0x71FA37CD, MOVETEST_FLOAT, 0.0f, 1.0f, fCoverSideDistance),
    MOVETEST_ROW(0x2B1C0125, MOVETEST_FLOAT, 0.0f, 0.34f, fCoverEmergeDistance),
    MOVETEST_ROW(0x8B8138BE, MOVETEST_FLOAT, 1.0f, 0.3f, fCoverEmergeSideOffsetLeft),
    MOVETEST_ROW(0x2709662D, MOVETEST_FLOAT, 1.5f, 0.3f, fCoverEmergeSideOffsetRight),
    MOVETEST_ROW(0x4009FF57, MOVETEST_FLOAT, 0.0f, 2.5f, fSprintTestDistance),
    MOVETEST_ROW(0x81833C4D, MOVETEST_FLOAT, 0.0f, 1.4f, fCrouchingHeight),
    MOVETEST_ROW(0x80B9BB2B, MOVETEST_FLOAT, 0.0f, 1.0f, fProneGroundProbeLength),
    MOVETEST_ROW(0x4ACCEFCA, MOVETEST_FLOAT, 0.0f, 0.9f, fProneHeadOffset),
    MOVETEST_ROW(0xE1C24536, MOVETEST_FLOAT, 0.0f, 1.0f, fProneFeetOffset),
    MOVETEST_ROW(0xAB86DE0E, MOVETEST_FLOAT, 0.0f, 1.5f, fStealthKillDistance),
    MOVETEST_ROW(0x2A0EFA7B, MOVETEST_DEGREES, 0.0f, 45.0f, fStealthKillFacingAngle),
    MOVETEST_ROW(0xCC445FDB, MOVETEST_DEGREES, 0.0f, 45.0f, fStealthKillApproachAngle),
    MOVETEST_ROW(0xFE9D1BB6, MOVETEST_FLOAT, 0.0f, 2.1f, fProneDiveDistance),
    MOVETEST_ROW(0x82CF1CD6, MOVETEST_DEGREES, 0.0f, 10.0f, fSecondDirectionAngle),
    MOVETEST_ROW(0x857488BB, MOVETEST_DEGREES, 0.0f, 45.0f, fMaxSlopeAngle),
    MOVETEST_ROW(0x1E705D08, MOVETEST_DEGREES_FROM_90, 0.0f, 5.0f, fWallNormalMinAngle),
    MOVETEST_ROW(0x456F0463, MOVETEST_DEGREES_FROM_180, 0.0f, 135.034f, fCornerLargestAngle),
    MOVETEST_ROW(0x456F0375, MOVETEST_DEGREES_FROM_180, 0.0f, 178.0f, fCornerSmallestAngle),
    MOVETEST_ROW(0x980F1CB4, MOVETEST_DEGREES_FROM_180, 0.0f, 75.0f, fCornerTurnMaxAngle),
    MOVETEST_ROW(0x7E076694, MOVETEST_DEGREES_FROM_180, 105.0f, 105.0f, fCoverWallMinAngle),
    MOVETEST_ROW(0xFE4693A8, MOVETEST_DEGREES, 0.0f, 180.0f, fCoverSearchAngle),
    MOVETEST_ROW(0x5BC7C4E7, MOVETEST_DEGREES, 0.0f, 30.0f, fCoverForwardInputAngle),
    MOVETEST_ROW(0xAE93778E, MOVETEST_DEGREES, 45.0f, 30.0f, fCoverEmergeAngleLeft),
    MOVETEST_ROW(0x2431DB75, MOVETEST_DEGREES, 45.0f, 30.0f, fCoverEmergeAngleRight),
    MOVETEST_ROW(0x5F54A7E9, MOVETEST_DEGREES, 45.0f, 30.0f, fCoverEmergeSideAngleLeft),
    MOVETEST_ROW(0x8B96B67A, MOVETEST_DEGREES, 45.0f, 30.0f, fCoverEmergeSideAngleRight),
    MOVETEST_ROW(0x570F6C6D, MOVETEST_DEGREES, 0.0f, 10.0f, fCoverSideChangeAngle),
    MOVETEST_ROW(0xB63C5BC6, MOVETEST_FLOAT, 0.0f, 2.5f, fTurretMountDistance),
    MOVETEST_ROW(0xE856E5C3, MOVETEST_DEGREES, 0.0f, 30.0f, fTurretFacingAngle),
    MOVETEST_ROW(0x8A8C4B23, MOVETEST_DEGREES, 0.0f, 22.5f, fTurretApproachAngle),
};
#undef MOVETEST_ROW
constexpr u32 uKEY_COVER_SEARCH_RAYS = 0xDE718751;
constexpr s32 iBUILT_IN_COVER_SEARCH_RAYS = 8;
constexpr u32 uKEY_AI_OFFSET_A = 0x8318E217;
constexpr u32 uKEY_AI_OFFSET_B = 0xE059C20C;

f32 MoveTestAngle(MoveTestKind eKind, f32 fValue)
{
    switch (eKind)
    {
    case MOVETEST_DEGREES:
        return fValue * fDEGREES_TO_RADIANS;
    case MOVETEST_DEGREES_FROM_90:
        return (90.0f - fValue) * fDEGREES_TO_RADIANS;
    case MOVETEST_DEGREES_FROM_180:
        return (180.0f - fValue) * fDEGREES_TO_RADIANS;
    default:
        return fValue;
    }
}

// Every row from the blueprint with its key default, or the built-in values without one.
void ReadMoveTestParameters(MoveTestParameters& rxOut, const Kelto_Blueprint* pxBlueprint)
{
    for (const MoveTestParameterRow& rxRow : s_axMoveTestRows)
    {
        const f32 fValue = pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(rxRow.uKey, rxRow.fKeyDefault) : rxRow.fBuiltIn;
        rxOut.*rxRow.pfTarget = MoveTestAngle(rxRow.eKind, fValue);
    }
    rxOut.iCoverSearchRays =
        pxBlueprint ? pxBlueprint->GetBlueprintValueInt(uKEY_COVER_SEARCH_RAYS, 0) : iBUILT_IN_COVER_SEARCH_RAYS;
    rxOut.uAIOffsetBlueprintA = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uKEY_AI_OFFSET_A, 0) : 0;
    rxOut.uAIOffsetBlueprintB = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uKEY_AI_OFFSET_B, 0) : 0;
}

MoveTestParameters BuiltInMoveTestParameters()
{
    MoveTestParameters x{};
    ReadMoveTestParameters(x, nullptr);
    x.xCoverBox = s_xBUILT_IN_COVER_BOX;
    x.fCoverDistance = fBUILT_IN_COVER_DISTANCE;
    x.xAIOffsetA = x.xAIOffsetB = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    return x;
}

MoveTestParameters s_xMoveTestParameters = BuiltInMoveTestParameters();
Talmor_Actor_MoveTestsHandler::ConsoleValues s_xMoveTestConsole;
bool s_bMoveTestParametersLoaded = false;

const MoveTestParameters& P() { return s_xMoveTestParameters; }

Kelto_Vector_3 Up(f32 fHeight) { return Kelto_Vector_3(0.0f, -fHeight, 0.0f); }
const Kelto_Vector_3 s_xDOWN(0.0f, 1.0f, 0.0f);

bool IsZero(const Kelto_Vector_3& x) { return x.x == 0.0f && x.y == 0.0f && x.z == 0.0f; }

Kelto_Vector_3 Normalised(Kelto_Vector_3 x)
{
    if (x.MagnitudeSquared() > 0.0f)
        x.Normalise();
    return x;
}

Kelto_Vector_3 Horizontal(const Kelto_Vector_3& x) { return Normalised(Kelto_Vector_3(x.x, 0.0f, x.z)); }

// Local to world: the columns of an orientation are the frame's axes.
Kelto_Vector_3 ToWorld(const Kelto_Matrix_3x3& m, const Kelto_Vector_3& v)
{
    return m.GetColumn0() * v.x + m.GetColumn1() * v.y + m.GetColumn2() * v.z;
}

// The frame whose down axis is against the (upward) normal and whose forward is the direction along it.
Kelto_Matrix_3x3 FromUpAndForward(const Kelto_Vector_3& xUp, const Kelto_Vector_3& xForward)
{
    Kelto_Matrix_3x3 m;
    Kelto_Maths::OrientationFromDirection(m, Normalised(xUp), xForward);
    return m;
}

Kelto_Matrix_3x3 FromDirection(const Kelto_Vector_3& xDirection)
{
    Kelto_Matrix_3x3 m;
    Kelto_Matrix_3x3::FromDirection(m, xDirection);
    return m;
}

bool IsWalkable(const Kelto_Vector_3& xNormal) { return -xNormal.y > std::cos(P().fMaxSlopeAngle); }

struct MoveTestSweep
{
    f32 fTravelled;
    Kelto_Vector_3 xEnd;
    Kelto_Vector_3 xNormal;
    s32 iHitHandle;
    u32 uSurfaceFlags;
};

MoveTestSweep SweepShape(const Kelto_OBB& xShape, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDisplacement,
                         s32 iKind, u16 usIgnoredPolygons, bool bGrid1, bool bGrid2, bool bEnvironment,
                         bool bDynamic, s32 iIgnoreHandle)
{
    Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(xStart), Kelto_AVector3(xDisplacement), xShape, iKind,
                                       usIgnoredPolygons, true, bGrid1, bGrid2, false, bEnvironment, bDynamic,
                                       0xFFFFFFFFu, 0xFFFFFFFFu);
    xQuery.SetIgnoreHandle(iIgnoreHandle);
    const Kelto_Physics_MovementQueryResult xResult(xQuery);
    MoveTestSweep x;
    x.fTravelled = Kelto_Vector_3(xResult.m_xMovement).Magnitude();
    x.xEnd = Kelto_Vector_3(xResult.m_xEndPosition);
    x.xNormal = Kelto_Vector_3(xResult.m_xHitNormal);
    x.iHitHandle = xResult.m_iHitHandle;
    x.uSurfaceFlags = xResult.m_uSurfaceFlags;
    return x;
}

// The game object a hit body belongs to, asked about the ignore flags of the filter; -1 when the body
// is not a game physics object at all.
s32 IgnoreFlagOfBody(s32 iHitHandle, u16 usFilter)
{
    const Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_RigidBodyInstance::FromHandle(iHitHandle);
    if (!pxBody)
        return -1;
    const u32 uGuid = pxBody->GetOwnerGuid();
    bool bMoves = false, bCover = false, bProne = false;
    if (const Talmor_ClientEntity_PhysicsObject* pxClient = Talmor_ClientEntity_PhysicsObject::FindByGUID(uGuid))
    {
        bMoves = pxClient->IsIgnoredForMoves();
        bCover = pxClient->IsIgnoredForCover();
        bProne = pxClient->IsIgnoredForProne();
    }
    else if (const Talmor_ServerEntity_PhysicsObject* pxServer = Talmor_ServerEntity_PhysicsObject::FindByGUID(uGuid))
    {
        // The server has no client twin of its objects; their own flags say the same.
        bMoves = pxServer->IsIgnoredForMoves();
        bCover = pxServer->IsIgnoredForCover();
        bProne = pxServer->IsIgnoredForProne();
    }
    else
    {
        // Waiting for the client container entity: Talmor_ClientEntity_Container::FindByGUID(), whose
        // IsIgnoredByMoveTest0x400() and IsIgnoredByMoveTest0x4000() answer for containers here.
        return -1;
    }
    return ((usFilter & Talmor_Actor_MoveTestsHandler::FILTER_MOVES) && bMoves) ||
           ((usFilter & Talmor_Actor_MoveTestsHandler::FILTER_COVER) && bCover) ||
           ((usFilter & Talmor_Actor_MoveTestsHandler::FILTER_PRONE) && bProne);
}

// Sweeps a cube along the ground: on walkable ground the sweep climbs on along the surface. The length
// not travelled, under 0.02 counted as none.
f32 RoomSweep(s32 iIgnoreHandle, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength,
              bool bStopAtNoProne)
{
    const f32 fMargin = P().fTestMargin;
    const Kelto_OBB xCube(Kelto_AVector3(fMargin, fMargin, fMargin), Kelto_AVector3(0.0f, 0.0f, 0.0f),
                          Kelto_AMatrix3x3(FromDirection(xDirection)));
    MoveTestSweep x = SweepShape(xCube, xStart + Up(2.0f * fMargin), xDirection * fLength, 1, usROOM_IGNORED_POLYGONS,
                                 true, true, true, true, iIgnoreHandle);
    if (x.fTravelled >= fLength - 0.01f)
        return 0.0f;
    f32 fBlocked = fLength - x.fTravelled;
    for (u32 u = 0; u < uMAX_SURFACE_STEPS && fBlocked > fNEGLIGIBLE_BLOCK && IsWalkable(x.xNormal) &&
                    !(bStopAtNoProne && (x.uSurfaceFlags & Talmor_Actor_MoveTestsHandler::FILTER_PRONE));
         ++u)
    {
        const Kelto_Vector_3 xAlong = FromUpAndForward(x.xNormal, xDirection).GetColumn2();
        x = SweepShape(xCube, x.xEnd + Up(fMargin), xAlong * fBlocked, 1, usROOM_IGNORED_POLYGONS, true, true, true,
                       true, iIgnoreHandle);
        // Up against something the cube cannot climb: it goes no further.
        if (x.fTravelled < 0.001f)
            break;
        fBlocked -= x.fTravelled;
    }
    return fBlocked < fNEGLIGIBLE_BLOCK ? 0.0f : fBlocked;
}

// A posture box of the collision descriptors; false when the level has no such descriptor (the table would
// make one of a stand-in box).
bool PostureBox(u32 uDescriptor, Kelto_Bounding_Box& rxBox)
{
    if (!Kelto_Blueprint_System::GetBlueprint(Talmor_CollisionDescriptor::uBLUEPRINT_TYPE, uDescriptor))
        return false;
    const Talmor_CollisionDescriptor* pxDescriptor = Talmor_CollisionDescriptor::Get(uDescriptor);
    const Kelto_CollisionObject* pxProxy = pxDescriptor ? pxDescriptor->GetProxyData() : nullptr;
    if (!pxProxy)
        return false;
    rxBox = pxProxy->GetBoundingBox();
    return true;
}

// Rotates v about the unit axis by the angle (right-handed).
Kelto_Vector_3 RotateAbout(const Kelto_Vector_3& v, const Kelto_Vector_3& xAxis, f32 fAngle)
{
    const f32 c = std::cos(fAngle), s = std::sin(fAngle);
    return v * c + (xAxis ^ v) * s + xAxis * (xAxis.Dot(v) * (1.0f - c));
}
} // namespace

Talmor_Actor_MoveTestsHandler::Talmor_Actor_MoveTestsHandler(Talmor_ClientEntity_Actor* pxActor)
    : m_pxActor(pxActor), m_xMoveStartPosition(0.0f, 0.0f, 0.0f), m_xMoveStartDirection(0.0f, 0.0f, 0.0f),
      m_uGrabPointHash(0), m_eContextMove(0), m_eCoverMove(0), m_xCoverMovePosition(0.0f, 0.0f, 0.0f),
      m_xCoverMoveDirection(0.0f, 0.0f, 0.0f), m_xCoverSlideDirection(0.0f, 0.0f, 0.0f), m_iPhysicsHandle(-1),
      m_usTestFilter(0), m_uActorGuid(0), m_xPosition(0.0f, 0.0f, 0.0f), m_xTestDirection(0.0f, 0.0f, 0.0f),
      m_xTestOrientation(Kelto_Maths::IdentityMatrix3x3), m_xMoveInputDirection(0.0f, 0.0f, 0.0f),
      m_xViewDirection(0.0f, 0.0f, 0.0f), m_xFacingDirection(0.0f, 0.0f, 0.0f), m_uStateFlags(4), m_uTestFlags(0),
      m_fCoverPushTime(0.0f), m_axCornerData{}
{
    for (CornerData& rxCorner : m_axCornerData)
        rxCorner.xWallAheadNormal = rxCorner.xCornerPosition = rxCorner.xWallBehindNormal = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (!pxActor)
        return;
    m_uActorGuid = pxActor->GetGuid();
    m_usTestFilter = 0;
    // An AI soldier's body is the server actor's; a player's own actor has its own handler.
    Kelto_Physics_Object* pxBody = nullptr;
    if (!pxActor->IsPlayer())
    {
        const Talmor_ServerEntity_Actor* pxServer = Talmor_ServerEntity_Actor::FindByGUID(m_uActorGuid);
        if (pxServer && pxServer->GetPhysicsObjectHandler())
            pxBody = pxServer->GetPhysicsObjectHandler()->GetPhysicsObject();
    }
    else if (Talmor_ClientActor_PhysicsHandler* pxHandler = pxActor->GetPhysicsObjectHandler())
        pxBody = pxHandler->GetPhysicsObject();
    if (pxBody)
        m_iPhysicsHandle = pxBody->GetHandle();
}

void Talmor_Actor_MoveTestsHandler::LoadParameters(bool bForce)
{
    if (s_bMoveTestParametersLoaded && !bForce)
        return;
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uPARAM_BLUEPRINT);
    if (!pxBlueprint)
    {
        KELTO_ASSERTF(false, "Talmor_Actor_MoveTestsHandler: Unable to get ContextMoves_Param blueprint, default "
                             "hardcoded values will be used!");
        return;
    }
    MoveTestParameters& x = s_xMoveTestParameters;
    ReadMoveTestParameters(x, pxBlueprint);

    if (PostureBox(uDESCRIPTOR_CROUCHING, x.xCoverBox))
    {
        x.fCoverDistance = std::fabs(x.xCoverBox.MinZ) + 0.01f;
    }
    else
    {
        x.xCoverBox = s_xBUILT_IN_COVER_BOX;
        x.fCoverDistance = fBUILT_IN_COVER_DISTANCE;
        KELTO_ASSERTF(false, "Talmor_Actor_MoveTestsHandler: Unable to get Actor cover posture, default distance to "
                             "cover will be used");
    }
    for (Kelto_Vector_3* pxOffset : {&x.xAIOffsetA, &x.xAIOffsetB})
    {
        const u32 uHash = pxOffset == &x.xAIOffsetA ? x.uAIOffsetBlueprintA : x.uAIOffsetBlueprintB;
        if (const Kelto_Blueprint* pxOffsetBlueprint = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uHash))
        {
            pxOffset->x = pxOffsetBlueprint->GetBlueprintValueFloat(uAI_OFFSET_X, 0.0f);
            pxOffset->z = pxOffsetBlueprint->GetBlueprintValueFloat(uAI_OFFSET_Z, 0.0f);
        }
    }
    s_bMoveTestParametersLoaded = true;
}

void Talmor_Actor_MoveTestsHandler::RegisterConsoleVariables()
{
    ConsoleValues& c = s_xMoveTestConsole;
    Kelto_CommandConsole::AddVar_Float(u"Talmor.MoveTests.ForwardMovementThreshold", &c.fForwardMovementThreshold, 0.0f,
                                       10.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.MoveTests.MinDeflectionDPForThreshold", &c.fMinDeflectionDPForThreshold,
                                       0.0f, 10.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.MoveTests.DeflectedMovementThreshold", &c.fDeflectedMovementThreshold,
                                       0.0f, 10.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.MoveTests.MinSprintDeflectionDP", &c.fMinSprintDeflectionDP, 0.0f, 10.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.MoveTests.MaxDeflectionDP", &c.fMaxDeflectionDP, 0.0f, 10.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.MoveTests.MaxDeflectionDPSlow", &c.fMaxDeflectionDPSlow, 0.0f, 10.0f);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.MoveTests.DoUpperBodySafetyForStealthKill",
                                      &c.bDoUpperBodySafetyForStealthKill);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.MoveTests.TurretTestOffset", &c.fTurretTestOffset, 0.0f, 1.0f);
}

bool Talmor_Actor_MoveTestsHandler::LoadVolumeBox(Kelto_Bounding_Box& rxBox, u32 uHash)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uHash);
    if (!pxBlueprint)
    {
        KELTO_ASSERTF(false, "Could not load volume test params from blueprint, test will fail");
        return false;
    }
    const u32 auKeys[6] = {0x47E96FB3, 0x47E96EC5, 0x47E9E412, 0x47E9E324, 0x47EA5871, 0x47EA5783};
    f32 af[6];
    bool bFinite = true;
    for (u32 u = 0; u < 6; ++u)
    {
        af[u] = pxBlueprint->GetBlueprintValueFloat(auKeys[u], 0.0f);
        bFinite = bFinite && std::isfinite(af[u]);
    }
    rxBox = Kelto_Bounding_Box(af[0], af[1], af[2], af[3], af[4], af[5]);
    // A box with a non-finite side would make every test against it come out either way.
    if (!bFinite || (af[0] == 0.0f && af[1] == 0.0f) || (af[2] == 0.0f && af[3] == 0.0f) ||
        (af[4] == 0.0f && af[5] == 0.0f))
    {
        KELTO_ASSERTF(false, "Width and/or height and/or depth of volume test is Zero!!, test will fail");
        return false;
    }
    KELTO_ASSERTF(rxBox.MinX < rxBox.MaxX && rxBox.MinY < rxBox.MaxY && rxBox.MinZ < rxBox.MaxZ,
                  "Volume Box %08X, has its dimensions incorrectly set up, this is likely to cause volume tests errors",
                  uHash);
    return true;
}

const Talmor_Actor_MoveTestsHandler::Parameters& Talmor_Actor_MoveTestsHandler::GetParameters()
{
    return s_xMoveTestParameters;
}

Talmor_Actor_MoveTestsHandler::ConsoleValues& Talmor_Actor_MoveTestsHandler::GetConsoleValues()
{
    return s_xMoveTestConsole;
}

bool Talmor_Actor_MoveTestsHandler::AreParametersLoaded() { return s_bMoveTestParametersLoaded; }

void Talmor_Actor_MoveTestsHandler::ResetParameters()
{
    s_xMoveTestParameters = BuiltInMoveTestParameters();
    s_bMoveTestParametersLoaded = false;
}

f32 Talmor_Actor_MoveTestsHandler::Probe(s32 iIgnoreHandle, u16 usFilter, const Kelto_Vector_3& xStart, f32 fLength,
                                         const Kelto_Vector_3& xDirection, f32 fStartOffset, Kelto_Vector_3* pxNormal)
{
    const MoveTestSweep x = SweepShape(Kelto_OBB(fPROBE_HALF_EXTENT), xStart + xDirection * fStartOffset,
                                       xDirection * (fLength - fStartOffset), 1, usIGNORED_POLYGONS, true, false, true,
                                       false, iIgnoreHandle);
    if (IsZero(x.xNormal))
        return fNO_HIT;
    if (x.iHitHandle != -1)
    {
        // Bodies that are not game physics objects never count.
        if (IgnoreFlagOfBody(x.iHitHandle, usFilter) != 0)
            return fNO_HIT;
    }
    else if (x.uSurfaceFlags & usFilter)
        return fNO_HIT;
    if (pxNormal)
        *pxNormal = x.xNormal;
    return fStartOffset + x.fTravelled;
}

f32 Talmor_Actor_MoveTestsHandler::VerticalProbe(s32 iIgnoreHandle, u16 usFilter, f32 fFrom, f32 fTo,
                                                 const Kelto_Vector_3& xPoint)
{
    const f32 f = Probe(iIgnoreHandle, usFilter, xPoint + Up(fFrom), fFrom - fTo, s_xDOWN, 0.0f, nullptr);
    return f == fNO_HIT ? fNO_HIT : fFrom - f;
}

bool Talmor_Actor_MoveTestsHandler::TestBox(s32 iIgnoreHandle, u16 usFilter, const Kelto_Bounding_Box& xBox,
                                            const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                            bool bBodies, bool bDynamicBodies, bool bEnvironment)
{
    const Kelto_Vector_3 xHalf((xBox.MaxX - xBox.MinX) * 0.5f, (xBox.MaxY - xBox.MinY) * 0.5f,
                               (xBox.MaxZ - xBox.MinZ) * 0.5f);
    const Kelto_Vector_3 xCentre((xBox.MaxX + xBox.MinX) * 0.5f, (xBox.MaxY + xBox.MinY) * 0.5f,
                                 (xBox.MaxZ + xBox.MinZ) * 0.5f);
    const Kelto_OBB xShape(Kelto_AVector3(xHalf), Kelto_AVector3(ToWorld(xOrientation, xCentre)),
                           Kelto_AMatrix3x3(xOrientation));
    const MoveTestSweep x = SweepShape(xShape, xPosition, xOrientation.GetColumn2() * 0.01f, 0,
                                       static_cast<u16>(usIGNORED_POLYGONS | usFilter), bBodies, bDynamicBodies,
                                       bEnvironment, bDynamicBodies, iIgnoreHandle);
    const bool bFree = x.fTravelled != 0.0f;
    if (bBodies && x.iHitHandle != -1)
    {
        const s32 iIgnored = IgnoreFlagOfBody(x.iHitHandle, usFilter & (FILTER_MOVES | FILTER_COVER));
        if (iIgnored == 1)
            return true;
        if (iIgnored == -1)
            return !bDynamicBodies;
    }
    return bFree;
}

bool Talmor_Actor_MoveTestsHandler::FollowGround(s32 iIgnoreHandle, u16 usFilter, Kelto_Vector_3& rxStart,
                                                 Kelto_Vector_3& rxAxis, f32 fLength,
                                                 const Kelto_Vector_3& xTestDirection, Kelto_Vector_3& rxNormal,
                                                 f32* pfRemaining)
{
    // The length comes from blueprint values: one that is no length at all has no steps to take.
    if (!std::isfinite(fLength) || fLength < 0.0f)
    {
        static Kelto_ReportLimiter s_xBadLength;
        KELTO_LIMITED_ASSERTF(s_xBadLength, "Ground-follow length %f is not a length, the test fails",
                              static_cast<double>(fLength));
        if (pfRemaining)
            *pfRemaining = 0.0f;
        return false;
    }
    u32 uSteps = static_cast<u32>(std::ceil(fLength / fGROUND_STEP));
    uSteps = uSteps < uGROUND_MIN_STEPS ? uGROUND_MIN_STEPS : (uSteps > uGROUND_MAX_STEPS ? uGROUND_MAX_STEPS : uSteps);
    const f32 fStep = fLength / static_cast<f32>(uSteps);
    const f32 fReach = fStep > fGROUND_HALF_SPACING ? fStep : fGROUND_HALF_SPACING;
    const Kelto_Vector_3 xLateral = FromDirection(xTestDirection).GetColumn0();
    const Kelto_Vector_3 xDirection = rxAxis;
    for (u32 j = 0; j < uSteps; ++j)
    {
        rxStart += rxAxis * fStep;
        Kelto_Vector_3 axHit[2], axNormal[2];
        for (u32 u = 0; u < 2; ++u)
        {
            const Kelto_Vector_3 xTop = rxStart + xLateral * (u == 0 ? -fGROUND_HALF_SPACING : fGROUND_HALF_SPACING) +
                                        Up(fReach);
            const f32 f = Probe(iIgnoreHandle, usFilter, xTop, 2.0f * fReach, s_xDOWN, 0.0f, &axNormal[u]);
            if (f > 2.0f * fReach)
            {
                if (pfRemaining)
                    *pfRemaining = static_cast<f32>(uSteps - j) * fStep;
                return false;
            }
            axHit[u] = xTop + s_xDOWN * f;
        }
        rxStart.y = (axHit[0].y + axHit[1].y) * 0.5f;
        const f32 fTilt = Normalised(axHit[0] - axHit[1]).y;
        const Kelto_Vector_3 xStepNormal =
            RotateAbout(Normalised(axNormal[0] + axNormal[1]), Normalised(rxAxis), std::asin(-fTilt));
        rxAxis = FromUpAndForward(xStepNormal, xDirection).GetColumn2();
        rxNormal += xStepNormal;
    }
    if (pfRemaining)
        *pfRemaining = 0.0f;
    return true;
}

bool Talmor_Actor_MoveTestsHandler::TestIncapacitatedPlacement(Talmor_ServerEntity_Actor* pxActor,
                                                               Kelto_Vector_3& rxStart)
{
    if (!pxActor)
        return false;
    s32 iHandle = -1;
    u16 usActorFilter = 0;
    if (Talmor_Actor_PhysicsObjectHandler* pxHandler = pxActor->GetPhysicsObjectHandler())
    {
        usActorFilter = pxHandler->GetPolygonFlagsToIgnore();
        if (const Kelto_Physics_Object* pxBody = pxHandler->GetPhysicsObject())
            iHandle = pxBody->GetHandle();
    }
    return TestIncapacitatedPlacement(pxActor->GetPosition(), pxActor->GetOrientation(), iHandle, usActorFilter, rxStart);
}

bool Talmor_Actor_MoveTestsHandler::TestIncapacitatedPlacement(const Kelto_Vector_3& xPosition,
                                                               const Kelto_Matrix_3x3& xOrientation, s32 iHandle,
                                                               u16 usActorFilter, Kelto_Vector_3& rxStart)
{
    Kelto_Bounding_Box xProne;
    if (!PostureBox(uDESCRIPTOR_PRONE, xProne))
        return false;
    const f32 fMargin = P().fTestMargin;
    const f32 fMinZ = std::fabs(xProne.MinZ);
    const Kelto_Vector_3 c = xPosition;
    const Kelto_Vector_3 l = Horizontal(xOrientation.GetColumn2());

    // The body lies behind the actor: how much of its length is blocked there.
    f32 v = xProne.MaxZ - xProne.MinZ;
    const f32 p = RoomSweep(iHandle, c, -l, v, false);

    Kelto_Vector_3 E(0.0f, -1.0f, 0.0f);
    Probe(iHandle, 0, c + Up(fMargin), 2.0f * fMargin, s_xDOWN, 0.0f, &E);
    const Kelto_Vector_3 J = FromUpAndForward(E, -l).GetColumn2();

    f32 w = 0.0f, s = p;
    if (p > 0.0f)
    {
        if (fMinZ > v - p)
        {
            v -= p;
            s = fMinZ - v;
            w = xProne.MaxZ + s;
        }
        else
        {
            v = fMinZ;
            w = xProne.MaxZ;
            s = 0.0f;
        }
    }

    Kelto_Vector_3 xStart = c, xAxis = J;
    f32 r = 0.0f;
    const bool bBackFailed = !FollowGround(iHandle, usActorFilter, xStart, xAxis, v, -l, E, &r);
    if (bBackFailed)
    {
        if (fMinZ > v - r)
        {
            if (s != 0.0f)
            {
                s += r;
                w += r;
            }
            else
            {
                v -= r;
                s = fMinZ - v;
                w = xProne.MaxZ + r;
            }
        }
        else
        {
            v = fMinZ;
            w = xProne.MaxZ;
            s = 0.0f;
        }
    }

    // The whole body lies behind the actor, on ground all the way.
    if (w == 0.0f)
    {
        rxStart = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return true;
    }
    {
        xStart = c;
        xAxis = -J;
        f32 r2 = 0.0f;
        if (!FollowGround(iHandle, usActorFilter, xStart, xAxis, w, l, E, &r2))
        {
            // With no ground under either end the body has nowhere to lie.
            if (bBackFailed)
                return false;
            xStart = c;
            xAxis = J;
            Kelto_Vector_3 xIgnored(0.0f, 0.0f, 0.0f);
            if (!FollowGround(iHandle, usActorFilter, xStart, xAxis, v + r2, -l, xIgnored, nullptr))
                return false;
            s = -r2;
        }
    }

    E = Normalised(E);
    const Kelto_Matrix_3x3 O = FromUpAndForward(E, l);
    if (!TestBox(iHandle, 0, xProne, c + l * s + E * fMargin, O, true, false, true))
        return false;
    // The body lies where the box was found free: shifted whenever anything pushed it.
    rxStart = s != 0.0f ? c + l * s : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    return true;
}

void Talmor_Actor_MoveTestsHandler::SetTestDirection(const Kelto_Vector_3& xDirection)
{
    m_xTestDirection = xDirection;
    Kelto_Matrix_3x3::FromDirection(m_xTestOrientation, xDirection);
}

void Talmor_Actor_MoveTestsHandler::Refresh()
{
    if (!m_pxActor)
        return;
    Kelto_Matrix_3x3 xView = m_pxActor->GetOrientation();
    if (m_pxActor->GetCamera())
    {
        Kelto_Vector_3 xCameraPosition;
        m_pxActor->GetCameraPlacement(xCameraPosition, xView);
    }
    m_xViewDirection = Horizontal(xView.GetColumn2());
    const Kelto_Matrix_3x3& xBody = m_pxActor->GetOrientation();
    m_xFacingDirection = Horizontal(xBody.GetColumn2());
    // Waiting for the input handler: Talmor_Actor_InputHandler::GetMovementInput(), the raw stick turned by the
    // body's orientation, and Talmor_Actor_InputHandler::IsMovementDeflected() with the level it asked for; until
    // then the body's velocity and the actor's own speed level stand for them.
    Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
    m_pxActor->GetVelocity(xVelocity);
    m_xMoveInputDirection = Horizontal(xVelocity);
    m_uStateFlags &= ~(STATE_HAS_MOVEMENT_STATE | STATE_PRONE | STATE_CROUCHING | STATE_STANDING | STATE_SPEED_MASK);
    if (m_pxActor->GetMovementState(false) != 0)
        m_uStateFlags |= STATE_HAS_MOVEMENT_STATE;
    if (m_pxActor->IsProne())
        m_uStateFlags |= STATE_PRONE;
    if (m_pxActor->IsCrouching())
        m_uStateFlags |= STATE_CROUCHING;
    if (m_pxActor->IsStanding())
        m_uStateFlags |= STATE_STANDING;
    m_xPosition = m_pxActor->GetPosition();
    m_uStateFlags |= static_cast<u32>(m_pxActor->GetMoveSpeed()) & STATE_SPEED_MASK;
}

bool Talmor_Actor_MoveTestsHandler::TestObstacleFace(f32 fHeight, f32 fReach) const
{
    const Parameters& x = P();
    Kelto_Vector_3 n(0.0f, 0.0f, 0.0f);
    const f32 d = Probe(m_xPosition + Up(fHeight), fReach + x.fObstacleFaceDepth, m_xTestDirection, 0.0f, &n);
    Kelto_Matrix_3x3 O = m_xTestOrientation;
    Kelto_Vector_3 Q = m_xPosition + m_xTestDirection * fReach + Up(fHeight);
    if (d < fReach + x.fObstacleFaceDepth && !IsZero(n))
    {
        O = FromDirection(-n);
        Q = m_xPosition + m_xTestDirection * (d - x.fObstacleFaceDepth * 0.5f) + Up(fHeight);
    }
    const f32 W = x.fObstacleMinWidth * 0.5f, S = x.fObstacleSideBoxWidth;
    const Kelto_Bounding_Box xRight(W, W + S, -2.0f * x.fTestMargin, 0.0f, 0.0f, x.fObstacleFaceDepth);
    const Kelto_Bounding_Box xLeft(-(W + S), -W, -2.0f * x.fTestMargin, 0.0f, 0.0f, x.fObstacleFaceDepth);
    return !TestBox(xRight, Q, O, true, false, true) && !TestBox(xLeft, Q, O, true, false, true);
}

Kelto_Vector_3 Talmor_Actor_MoveTestsHandler::FitLaterally(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xLateral,
                                                           f32 fExtent, f32 fExtentBehind)
{
    const f32 e = Probe(xPoint, fExtent + fExtentBehind, xLateral, 0.0f);
    const f32 d = Probe(xPoint, fExtent + fExtentBehind, -xLateral, 0.0f);
    if (e + d > fExtent + fExtentBehind)
    {
        if (e < fExtent)
        {
            m_uTestFlags &= ~TEST_VARIANT;
            return -xLateral * (fExtent - e + 0.02f);
        }
        if (d < fExtentBehind)
        {
            m_uTestFlags |= TEST_VARIANT;
            return xLateral * (fExtentBehind - d + 0.02f);
        }
    }
    return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

u32 Talmor_Actor_MoveTestsHandler::TestMovement(s32 iIgnoreHandle, const Kelto_Bounding_Box& xProxy,
                                                const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xPosition,
                                                const Kelto_Vector_3& xDirection, u32 uSpeedLevel, f32 fLength,
                                                Kelto_Vector_3* pxDeflected)
{
    const ConsoleValues& c = s_xMoveTestConsole;
    const Kelto_Vector_3 xHalf((xProxy.MaxX - xProxy.MinX) * 0.5f, (xProxy.MaxY - xProxy.MinY) * 0.5f,
                               (xProxy.MaxZ - xProxy.MinZ) * 0.5f);
    const Kelto_Vector_3 xCentre((xProxy.MaxX + xProxy.MinX) * 0.5f, (xProxy.MaxY + xProxy.MinY) * 0.5f,
                                 (xProxy.MaxZ + xProxy.MinZ) * 0.5f);
    const Kelto_OBB xShape(Kelto_AVector3(xHalf), Kelto_AVector3(ToWorld(xOrientation, xCentre)),
                           Kelto_AMatrix3x3(xOrientation));
    // The body slides along what it meets: where it gets to says how freely it can go.
    Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(xPosition), Kelto_AVector3(xDirection * fLength), xShape, 2,
                                       usIGNORED_POLYGONS, false, true, true, false, true, false, 0xFFFFFFFFu,
                                       0xFFFFFFFFu);
    xQuery.SetOneSided(1);
    xQuery.SetIgnoreHandle(iIgnoreHandle);
    const Kelto_Physics_MovementQueryResult xResult(xQuery);
    Kelto_Vector_3 t(xResult.m_xMovement);
    const f32 fDrop = -t.y;
    const Kelto_Vector_3 h = Horizontal(t);
    const f32 fTravelled = t.Magnitude();
    t = Normalised(t);
    if (IsZero(Kelto_Vector_3(xResult.m_xHitNormal)))
        return uSpeedLevel;
    if ((t.Dot(xDirection) >= c.fMinDeflectionDPForThreshold && fTravelled < c.fForwardMovementThreshold) ||
        fTravelled < c.fDeflectedMovementThreshold)
        return 0;
    const f32 fAlong = h.Dot(xDirection);
    if (fAlong < c.fMaxDeflectionDP)
        return 0;
    if (fAlong < c.fMaxDeflectionDPSlow)
        return 1;
    if (pxDeflected)
        *pxDeflected = t;
    const f32 fSine = fDrop / fTravelled;
    if (std::asin(fSine > 1.0f ? 1.0f : (fSine < -1.0f ? -1.0f : fSine)) > P().fMaxSlopeAngle)
        return 1;
    if (uSpeedLevel == 3 && fAlong < c.fMinSprintDeflectionDP)
        return 1;
    return uSpeedLevel;
}

u32 Talmor_Actor_MoveTestsHandler::TestMovement(const Kelto_Vector_3& xDirection, u32 uSpeedLevel, f32 fLength,
                                                Kelto_Vector_3* pxDeflected) const
{
    Kelto_Physics_Object* pxBody = m_pxActor ? m_pxActor->GetPhysicsObject() : nullptr;
    const Kelto_CollisionObject* pxProxy = pxBody ? pxBody->GetCollisionProxyData() : nullptr;
    if (!pxProxy)
        return 0;
    return TestMovement(m_iPhysicsHandle, pxProxy->GetBoundingBox(), m_pxActor->GetOrientation(), m_xPosition,
                        xDirection, uSpeedLevel, fLength, pxDeflected);
}

bool Talmor_Actor_MoveTestsHandler::CanSprint() const
{
    const Kelto_Vector_3& xDirection =
        (m_uStateFlags & STATE_SPEED_MASK) == 3 ? m_xMoveInputDirection : m_xFacingDirection;
    return TestMovement(xDirection, 3, P().fSprintTestDistance, nullptr) == 3;
}

bool Talmor_Actor_MoveTestsHandler::TestPlacement(s32 iIgnoreHandle, const Kelto_Vector_3& xPosition,
                                                  const Kelto_Vector_3& xViewDirection, Kelto_Vector_3& rxPosition,
                                                  Kelto_Quat& rxRotation, s32 iKind, f32& rfOut, f32 fForward)
{
    rfOut = 0.0f;
    if (iKind < 0 || iKind > 2)
        return false;
    const Kelto_Vector_3 r = xPosition + xViewDirection * fForward;
    const f32 fDrop = 0.5f;
    Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(r + Up(fDrop * 0.5f)), Kelto_AVector3(s_xDOWN * fDrop),
                                       Kelto_OBB(fPROBE_HALF_EXTENT), 1, 2, true, true, false, false, true, false,
                                       0xFFFFFFFFu, 0xFFFFFFFFu);
    xQuery.SetAllowCollisionsWithRenderMesh(1);
    xQuery.SetIgnoreHandle(iIgnoreHandle);
    const Kelto_Physics_MovementQueryResult xResult(xQuery);
    const Kelto_Vector_3 xNormal(xResult.m_xHitNormal);
    const f32 fTravelled = Kelto_Vector_3(xResult.m_xMovement).Magnitude();
    if (IsZero(xNormal) || fTravelled >= fDrop)
        return false;
    rxPosition = r;
    rxPosition.y = r.y - fDrop * 0.5f + fTravelled;
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Maths::OrientationFromDirection(xOrientation, Normalised(xNormal), xViewDirection);
    rxRotation = Kelto_Quat(xOrientation);
    return true;
}

bool Talmor_Actor_MoveTestsHandler::TestStand(bool bStanding)
{
    SetTestDirection(m_xViewDirection);
    Kelto_Bounding_Box xBox;
    if (!PostureBox(bStanding ? uDESCRIPTOR_STANDING : uDESCRIPTOR_CROUCHING, xBox))
        return false;
    // What lies within half a metre of the floor the prone body already clears.
    xBox.MaxY = -fSTANDING_TEST_FLOOR;
    if (!TestBox(xBox, m_xPosition, m_xTestOrientation, true, false, true))
        return false;
    m_eContextMove = bStanding ? eMOVE_STAND : eMOVE_CROUCH;
    m_xMoveStartPosition = m_xPosition;
    m_xMoveStartDirection = m_xTestDirection;
    return true;
}

void Talmor_Actor_MoveTestsHandler::SetUprightStart()
{
    if ((m_uStateFlags & STATE_SPEED_MASK) == 2)
        m_xMoveStartDirection = Normalised(m_xMoveInputDirection);
    else
    {
        m_xMoveStartPosition = m_xPosition;
        m_xMoveStartDirection = m_xTestDirection;
    }
}

bool Talmor_Actor_MoveTestsHandler::TestStandUp()
{
    SetTestDirection((m_uStateFlags & STATE_IN_COVER) ? m_xFacingDirection : m_xViewDirection);
    Kelto_Bounding_Box xBox;
    if (!PostureBox(uDESCRIPTOR_STANDING, xBox))
        return false;
    // A crouched body already clears what is below its own height.
    xBox.MaxY = P().fTestMargin - P().fCrouchingHeight;
    if (!TestBox(xBox, m_xPosition, m_xTestOrientation, true, false, true))
        return false;
    m_eContextMove = eMOVE_STAND;
    SetUprightStart();
    return true;
}

bool Talmor_Actor_MoveTestsHandler::TestCrouch()
{
    SetTestDirection((m_uStateFlags & STATE_IN_COVER) ? m_xFacingDirection : m_xViewDirection);
    m_eContextMove = eMOVE_CROUCH;
    SetUprightStart();
    return true;
}

bool Talmor_Actor_MoveTestsHandler::ProbeWall(f32 fHeight, f32& rfDistance, Kelto_Vector_3& rxNormal)
{
    const Parameters& x = P();
    const f32 fLength = x.fObstacleReach + x.fObstacleFaceDepth;
    rxNormal = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    rfDistance = Probe(m_xPosition + Up(fHeight), fLength, m_xTestDirection, fFACE_PROBE_START, &rxNormal);
    m_xMoveStartDirection = rxNormal;
    return rfDistance < fLength && std::fabs(rxNormal.y) <= std::cos(x.fWallNormalMinAngle);
}

bool Talmor_Actor_MoveTestsHandler::TestVaultAndMantle()
{
    const Parameters& x = P();
    const f32 TM = x.fTestMargin;
    m_usTestFilter = FILTER_MOVES;
    const f32 h = x.fVaultHeight - TM;
    f32 d = 0.0f;
    Kelto_Vector_3 n;
    if (!TestObstacleFace(h, x.fObstacleReach) || !ProbeWall(h, d, n))
        return false;
    const Kelto_Vector_3& P0 = m_xPosition;
    const Kelto_Vector_3& D = m_xTestDirection;
    const f32 fTopLimit = 2.0f * TM + x.fVaultHeight;
    const f32 top = VerticalProbe(fTopLimit, h, P0 + D * d - n * TM);
    if (!(top >= h && top <= fTopLimit))
        return false;
    const Kelto_Matrix_3x3 O = FromDirection(-n);
    const Kelto_Vector_3 L = -Horizontal(O.GetColumn0());

    Kelto_Bounding_Box xBox;
    if (!LoadVolumeBox(xBox, uBOX_VAULT_CLEARANCE))
        return false;
    Kelto_Vector_3 N = P0 + D * d - n * (x.fVaultMaxDepth + 0.01f);
    const bool bVault = TestBox(xBox, N, O, true, true, true);
    f32 r = 0.0f;
    Talmor_ContextMove eKind = eMOVE_MANTLE;
    if (bVault)
    {
        // The far side must come back within the depths a vault can clear.
        r = Probe(N + Up(h), x.fVaultMaxDepth - x.fVaultMinDepth + TM, n, 0.0f);
        if (r > x.fVaultMaxDepth - x.fVaultMinDepth + 0.02f)
            return false;
        const bool bRunningOrInCover =
            ((m_uStateFlags & STATE_STANDING) && (m_uStateFlags & STATE_SPEED_MASK) == 2) ||
            (m_uStateFlags & STATE_IN_COVER);
        if (!LoadVolumeBox(xBox, bRunningOrInCover ? uBOX_VAULT_LANDING_RUNNING : uBOX_VAULT_LANDING))
            return false;
        xBox.MaxY = -top - 0.02f;
        N = P0 + D * d;
        eKind = eMOVE_VAULT;
    }
    else
    {
        // A top to mantle onto reaches MantleDepth in on both sides.
        N = P0 + D * d;
        for (u32 i = 0; i < 2; ++i)
        {
            const f32 fSide = static_cast<f32>(i) * x.fMantleWidth - x.fMantleWidth * 0.5f;
            const Kelto_Bounding_Box xHand(fSide - TM, fSide + TM, -top - TM, -top + TM, x.fMantleDepth - TM,
                                           x.fMantleDepth + TM);
            if (TestBox(xHand, N, O, true, true, true))
                return false;
        }
        if (!LoadVolumeBox(xBox, uBOX_MANTLE))
            return false;
    }
    const Kelto_Vector_3 xFitPoint =
        N - n * TM + Kelto_Vector_3(0.0f, eKind == eMOVE_VAULT ? xBox.MaxY : xBox.MinY, 0.0f);
    const Kelto_Vector_3 xShift = FitLaterally(xFitPoint, L, -xBox.MinX, xBox.MaxX);
    N += xShift;
    if (!TestBox(xBox, N, O, true, true, true))
        return false;
    m_eContextMove = eKind;
    m_xMoveStartPosition = P0 + xShift + D * d;
    if (eKind == eMOVE_VAULT)
        m_xMoveStartPosition += n * ((r - 0.01f) * 0.5f);
    else
        m_uTestFlags |= TEST_SKIP_CLIMB;
    m_xMoveStartPosition += Up(top - x.fVaultHeight);
    return true;
}

bool Talmor_Actor_MoveTestsHandler::TestClimbUp(bool bHigh)
{
    const Parameters& x = P();
    const f32 TM = x.fTestMargin;
    m_usTestFilter = FILTER_MOVES;
    const f32 H = bHigh ? x.fClimbUpHighHeight : x.fClimbUpHeight;
    const f32 h = H - TM;
    f32 d = 0.0f;
    Kelto_Vector_3 n;
    if (!TestObstacleFace(h, x.fObstacleReach) || !ProbeWall(h, d, n))
        return false;
    const Kelto_Vector_3& P0 = m_xPosition;
    const Kelto_Vector_3& D = m_xTestDirection;
    const Kelto_Matrix_3x3 O = FromDirection(-n);
    const Kelto_Vector_3 L = -Horizontal(O.GetColumn0());
    Kelto_Vector_3 F = P0 + D * d;
    const f32 top = VerticalProbe(2.0f * TM + h, h, F + D * TM);
    if (!(top >= h && top <= 2.0f * TM + h))
        return false;
    // The high climb is not tried once the low one got this far.
    m_uTestFlags |= TEST_SKIP_CLIMB;
    Kelto_Bounding_Box xBox;
    if (!LoadVolumeBox(xBox, uBOX_CLIMB_LEDGE) || !TestBox(xBox, F + Up(top), O, true, false, true))
        return false;
    if (!LoadVolumeBox(xBox, bHigh ? uBOX_CLIMB_BODY_HIGH : uBOX_CLIMB_BODY))
        return false;
    const Kelto_Vector_3 xShift =
        FitLaterally(F - n * TM + Kelto_Vector_3(0.0f, xBox.MaxY, 0.0f), L, -xBox.MinX, xBox.MaxX);
    F += xShift;
    if (!TestBox(xBox, F, O, true, true, true))
        return false;
    // Solid ledge under both hands.
    const Kelto_Bounding_Box xHand(-0.02f, 0.02f, -TM * 0.5f, TM * 0.5f, -0.02f, 0.02f);
    const Kelto_Vector_3 xHands = P0 + xShift + D * (d + x.fMantleDepth * 0.5f);
    const f32 fReach = x.fMantleWidth * 0.5f - TM;
    for (f32 fSide : {fReach, -fReach})
    {
        Kelto_Vector_3 Q = xHands + L * fSide;
        Q.y = P0.y - top;
        if (TestBox(xHand, Q, O, true, true, true))
            return false;
    }
    m_eContextMove = bHigh ? eMOVE_CLIMB_UP_HIGH : eMOVE_CLIMB_UP;
    m_xMoveStartPosition = P0 + D * d + xShift + Up(top - H);
    return true;
}
