/*
 * Works out which context moves an actor can make where it stands (vault, mantle, climb, cover,
 * prone, turret, carried body, silent kill) and starts the chosen one. Refresh copies the actor's
 * position, directions and state into the handler, the tests sweep small probes and body boxes
 * through the physics world, and a test that succeeds leaves a kind, a start position and a start
 * direction in the members. StartMove then turns these into a move-start record that is handled
 * locally first and sent afterwards. The tests share m_xPosition, the test direction and
 * m_usTestFilter, so these must be set before a test runs. Tuning values sit in one static block
 * used by all handlers, with built-in values until LoadParameters has read the blueprint. The y
 * axis points down throughout, so heights are negative y and an upward normal has a negative y.
 */
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"

#include <cmath>

#include <cstring>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/container/talmor_cliententity_container.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_airlock.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_cliententity_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_serverentity_physicsobject.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"

namespace
{
constexpr f32 fDEGREES_TO_RADIANS = 0.017453293f;
// Probes are swept cubes of this half extent rather than true rays, so they go through the same
// movement query, and the same filters, as the body boxes.
constexpr f32 fPROBE_HALF_EXTENT = 0.001f;
// A blocked part shorter than this is no obstacle.
constexpr f32 fNEGLIGIBLE_BLOCK = 0.02f;
// The wished length of one step in FollowGround. The step count is clamped, so real steps differ:
// a length of 3.0 would need 8 steps, gets 5, and each is then 0.6 long.
constexpr f32 fGROUND_STEP = 0.4f;
// Height above the floor below which TestStand does not look, because the lying body already
// occupies that space.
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
// Ground is probed at this distance to both sides of the line the body will lie along, so that the
// two heights also give the sideways tilt. It is the smallest vertical reach of those probes as
// well.
constexpr f32 fGROUND_HALF_SPACING = 0.3f;
constexpr u32 uGROUND_MIN_STEPS = 2;
constexpr u32 uGROUND_MAX_STEPS = 5;
// The room sweeps meet only polygons with this flag clear.
constexpr u16 usROOM_IGNORED_POLYGONS = 4;
// A climb along walkable ground this many times is as far as a sweep goes.
constexpr u32 uMAX_SURFACE_STEPS = 8;
// There are keys for x and z but none for y, so LoadParameters leaves the y of the offsets at the
// zero set by the built-in parameters.
constexpr u32 uAI_OFFSET_X = 0x4488FEC4;
constexpr u32 uAI_OFFSET_Z = 0x4488FEC6;

const Kelto_Bounding_Box s_xBUILT_IN_COVER_BOX(-0.3f, 0.45f, -1.0f, 0.0f, -0.375f, 0.5f);
// Goes with the built-in box. When the level has a crouching descriptor, LoadParameters derives
// the distance from that box instead.
constexpr f32 fBUILT_IN_COVER_DISTANCE = 0.56f;

typedef Talmor_Actor_MoveTestsHandler::Parameters MoveTestParameters;

// Says how a raw table value becomes the value the tests use. Blueprint angles are in degrees and
// some are measured from another reference, for instance between two wall surfaces, while the
// tests compare normals. The conversion is done once at load so that the tests can take the cosine
// directly.
enum MoveTestKind : u8
{
    MOVETEST_FLOAT,
    MOVETEST_DEGREES,
    MOVETEST_DEGREES_FROM_90,
    MOVETEST_DEGREES_FROM_180,
    MOVETEST_INT,
    MOVETEST_HASH,
};

// Ties one blueprint key to one float of the parameters. A new tuning float needs just a row here,
// since reading from the blueprint, falling back and converting are done by one loop over the
// table.
struct MoveTestParameterRow
{
    u32 uKey;
    MoveTestKind eKind;
    // Used when the blueprint exists but lacks this key. It goes through the same angle
    // conversion, so for angle rows it is in degrees in the row's own reference.
    f32 fKeyDefault;
    // Used when there is no blueprint at all. It can differ from the key default: fVaultHeight is
    // 1.0 without a blueprint, but 0.0 with a blueprint that does not name it.
    f32 fBuiltIn;
    f32 MoveTestParameters::*pfTarget;
};

#define MOVETEST_ROW(key, kind, keydefault, builtin, field) {key, kind, keydefault, builtin, &MoveTestParameters::field}
// Angle rows are written as the blueprint has them. fCornerSmallestAngle is 178 between the
// surfaces, stored as 2 degrees between the normals, and fCornerLargestAngle is 135.034, stored as
// 44.966 degrees. A corner therefore has normals whose dot product lies between about 0.7075 and
// 0.9994.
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
// The ray count is an integer with a permitted range, so it is read apart from the float table.
constexpr u32 uKEY_COVER_SEARCH_RAYS = 0xDE718751;
constexpr s32 iBUILT_IN_COVER_SEARCH_RAYS = 8;
constexpr u32 uKEY_AI_OFFSET_A = 0x8318E217;
constexpr u32 uKEY_AI_OFFSET_B = 0xE059C20C;

// Example: a wall angle of 105 of the kind measured from 180 becomes 75 degrees, or 1.309 radians,
// and the value 5 measured from 90 becomes 85 degrees. Plain floats and other kinds come back
// unchanged.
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
        // The two fallbacks are kept apart here: the key default applies inside an existing
        // blueprint, the built-in value only without one.
        const f32 fValue = pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(rxRow.uKey, rxRow.fKeyDefault) : rxRow.fBuiltIn;
        rxOut.*rxRow.pfTarget = MoveTestAngle(rxRow.eKind, fValue);
    }
    s32 iRays = pxBlueprint ? pxBlueprint->GetBlueprintValueInt(uKEY_COVER_SEARCH_RAYS, 0) : iBUILT_IN_COVER_SEARCH_RAYS;
    // No rays would divide the turn between them by zero, and many would run that many sweeps every frame.
    if (iRays < Talmor_Actor_MoveTestsHandler::iMIN_COVER_SEARCH_RAYS ||
        iRays > Talmor_Actor_MoveTestsHandler::iMAX_COVER_SEARCH_RAYS)
    {
        const s32 iClamped = iRays < Talmor_Actor_MoveTestsHandler::iMIN_COVER_SEARCH_RAYS
                                 ? Talmor_Actor_MoveTestsHandler::iMIN_COVER_SEARCH_RAYS
                                 : Talmor_Actor_MoveTestsHandler::iMAX_COVER_SEARCH_RAYS;
        KELTO_ASSERTF(false, "CoverSearchRays %d is out of range, %d rays will be used", static_cast<int>(iRays),
                      static_cast<int>(iClamped));
        iRays = iClamped;
    }
    rxOut.iCoverSearchRays = iRays;
    // Only the hashes of the two offset blueprints are stored here. LoadParameters looks the
    // blueprints up and fills in the offsets.
    rxOut.uAIOffsetBlueprintA = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uKEY_AI_OFFSET_A, 0) : 0;
    rxOut.uAIOffsetBlueprintB = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uKEY_AI_OFFSET_B, 0) : 0;
}

// The complete set of values for running without blueprints. The cover box, cover distance and AI
// offsets are not in the table, so they have to be set here by hand. A new parameter outside the
// table needs a line here too, or it stays at its zero-initialised value.
MoveTestParameters BuiltInMoveTestParameters()
{
    MoveTestParameters x{};
    ReadMoveTestParameters(x, nullptr);
    x.xCoverBox = s_xBUILT_IN_COVER_BOX;
    x.fCoverDistance = fBUILT_IN_COVER_DISTANCE;
    x.xAIOffsetA = x.xAIOffsetB = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    return x;
}

// Built during static initialisation from the table and the cover box above. Statics of one
// translation unit are initialised in the order they are defined, so this definition has to stay
// below the things it reads.
MoveTestParameters s_xMoveTestParameters = BuiltInMoveTestParameters();
Talmor_Actor_MoveTestsHandler::ConsoleValues s_xMoveTestConsole;
// Set at the very end of a successful load. While the blueprint cannot be found it stays false, so
// a later call without bForce tries again.
bool s_bMoveTestParametersLoaded = false;

// Hands out a reference to the shared block, not a copy: a reload or reset changes the values
// behind references that are still held.
const MoveTestParameters& P() { return s_xMoveTestParameters; }

// Turns a height into a world offset. Because y points down, Up(1.5) is (0, -1.5, 0), and a
// negative height goes down, as in Up(-fHalfHeight).
Kelto_Vector_3 Up(f32 fHeight) { return Kelto_Vector_3(0.0f, -fHeight, 0.0f); }
const Kelto_Vector_3 s_xDOWN(0.0f, 1.0f, 0.0f);

// Exact comparison is intended: the tests here read a hit normal of exactly zero as a sweep that
// met nothing.
bool IsZero(const Kelto_Vector_3& x) { return x.x == 0.0f && x.y == 0.0f && x.z == 0.0f; }

// A zero vector stays zero instead of being divided by its own length, so callers can detect a
// missing direction with IsZero.
Kelto_Vector_3 Normalised(Kelto_Vector_3 x)
{
    if (x.MagnitudeSquared() > 0.0f)
        x.Normalise();
    return x;
}

// Drops the vertical part and restores unit length. A vector that points straight up or down has
// no horizontal part and gives zero, which RunCandidateTests takes as having no direction to test.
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

// Callers use column 2 of the result as the direction itself and column 0 as the sideways axis.
Kelto_Matrix_3x3 FromDirection(const Kelto_Vector_3& xDirection)
{
    Kelto_Matrix_3x3 m;
    Kelto_Matrix_3x3::FromDirection(m, xDirection);
    return m;
}

// An upward normal has a negative y, so -y is the cosine of the slope. With the built-in 45
// degrees the limit is 0.7071: a normal with y of -0.9, a slope of about 26 degrees, passes. A
// zero normal, meaning nothing was hit, gives 0 and is not walkable.
bool IsWalkable(const Kelto_Vector_3& xNormal) { return -xNormal.y > std::cos(P().fMaxSlopeAngle); }

// The parts of a query result that the tests need, as plain values. A zero xNormal means nothing
// was met. An iHitHandle of -1 together with a normal means the world itself was hit and not a
// body, and uSurfaceFlags then carries the polygon's flags.
struct MoveTestSweep
{
    f32 fTravelled;
    Kelto_Vector_3 xEnd;
    Kelto_Vector_3 xNormal;
    s32 iHitHandle;
    u32 uSurfaceFlags;
};

MoveTestSweep SweepOf(const Kelto_Physics_MovementQueryResult& xResult)
{
    MoveTestSweep x;
    x.fTravelled = Kelto_Vector_3(xResult.m_xMovement).Magnitude();
    x.xEnd = Kelto_Vector_3(xResult.m_xEndPosition);
    x.xNormal = Kelto_Vector_3(xResult.m_xHitNormal);
    x.iHitHandle = xResult.m_iHitHandle;
    x.uSurfaceFlags = xResult.m_uSurfaceFlags;
    return x;
}

// The common way into the physics query for probes and boxes. The offset of the box centre is part
// of xShape, so xStart is the origin of the actor's frame and not the centre of the box.
// iIgnoreHandle is normally the actor's own body, which would otherwise be the first thing hit.
MoveTestSweep SweepShape(const Kelto_OBB& xShape, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDisplacement,
                         s32 iKind, u16 usIgnoredPolygons, bool bGrid1, bool bGrid2, bool bEnvironment,
                         bool bDynamic, s32 iIgnoreHandle)
{
    Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(xStart), Kelto_AVector3(xDisplacement), xShape, iKind,
                                       usIgnoredPolygons, true, bGrid1, bGrid2, false, bEnvironment, bDynamic,
                                       0xFFFFFFFFu, 0xFFFFFFFFu);
    xQuery.SetIgnoreHandle(iIgnoreHandle);
    const Kelto_Physics_MovementQueryResult xResult(xQuery);
    return SweepOf(xResult);
}

// The game object a hit body belongs to, asked about the ignore flags of the filter; -1 when the body
// is not a game physics object at all.
s32 IgnoreFlagOfBody(s32 iHitHandle, u16 usFilter)
{
    const Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_RigidBodyInstance::FromHandle(iHitHandle);
    if (!pxBody)
        return -1;
    // The guid is looked up among client objects, then server objects, then containers, and the
    // first match answers for the body.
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
    else if (const Talmor_ClientEntity_Container* pxContainer = Talmor_ClientEntity_Container::FindByGUID(uGuid))
    {
        // A container's game block says which of the move tests look through its meshes.
        bMoves = pxContainer->IsIgnoredByMoveTest0x400();
        bCover = pxContainer->IsIgnoredByMoveTest0x4000();
    }
    else
        return -1;
    // The answer is 1 to look through the body or 0 to let it block. It depends on the flags asked
    // for: an object marked to be ignored for cover alone gives 0 when the filter is FILTER_MOVES,
    // so it still blocks a vault. A container has no answer for prone, so it counts as blocking
    // there.
    return ((usFilter & Talmor_Actor_MoveTestsHandler::FILTER_MOVES) && bMoves) ||
           ((usFilter & Talmor_Actor_MoveTestsHandler::FILTER_COVER) && bCover) ||
           ((usFilter & Talmor_Actor_MoveTestsHandler::FILTER_PRONE) && bProne);
}

// Sweeps a cube along the ground: on walkable ground the sweep climbs on along the surface. The length
// not travelled, under 0.02 counted as none.
f32 RoomSweep(s32 iIgnoreHandle, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength,
              bool bStopAtNoProne)
{
    // With the built-in margin of 0.1 the cube is 0.2 wide. It starts with its centre 0.2 above
    // the ground, which leaves 0.1 free underneath, so small bumps do not stop it.
    const f32 fMargin = P().fTestMargin;
    const Kelto_OBB xCube(Kelto_AVector3(fMargin, fMargin, fMargin), Kelto_AVector3(0.0f, 0.0f, 0.0f),
                          Kelto_AMatrix3x3(FromDirection(xDirection)));
    MoveTestSweep x = SweepShape(xCube, xStart + Up(2.0f * fMargin), xDirection * fLength, 1, usROOM_IGNORED_POLYGONS,
                                 true, true, true, true, iIgnoreHandle);
    // Stopping within a centimetre of the full length counts as having arrived. Otherwise the
    // rounding of the sweep would be reported as an obstacle.
    if (x.fTravelled >= fLength - 0.01f)
        return 0.0f;
    f32 fBlocked = fLength - x.fTravelled;
    // Each pass turns the rest of the way along the surface that was hit. Example: of 1.8 metres
    // the first sweep covers 1.2 and meets a ramp, leaving 0.6; the next sweep runs 0.6 up the
    // ramp and nothing is left blocked. A steep surface, or with bStopAtNoProne one on which a
    // body may not lie, ends the climb and leaves the rest blocked.
    for (u32 u = 0; u < uMAX_SURFACE_STEPS && fBlocked > fNEGLIGIBLE_BLOCK && IsWalkable(x.xNormal) &&
                    !(bStopAtNoProne && (x.uSurfaceFlags & Talmor_Actor_MoveTestsHandler::FILTER_PRONE));
         ++u)
    {
        const Kelto_Vector_3 xAlong = FromUpAndForward(x.xNormal, xDirection).GetColumn2();
        // The cube is lifted by the margin before it goes on, or it would start in contact with
        // the surface it just hit and get nowhere.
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
    // Checked before Get is called, for the reason given above. On failure rxBox keeps what it
    // held, so the caller has to go by the return value.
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
    // Rodrigues' rotation formula, with ^ as the cross product. The axis must have unit length.
    // About the up axis (0, -1, 0) a positive quarter turn takes +z to -x; the side vectors of the
    // cover and silent kill code depend on that sense.
    const f32 c = std::cos(fAngle), s = std::sin(fAngle);
    return v * c + (xAxis ^ v) * s + xAxis * (xAxis.Dot(v) * (1.0f - c));
}
} // namespace

// A null actor is accepted: the handler is then left with handle -1 and guid 0, and methods that
// need the actor return early.
Talmor_Actor_MoveTestsHandler::Talmor_Actor_MoveTestsHandler(Talmor_ClientEntity_Actor* pxActor)
    : m_pxActor(pxActor), m_xMoveStartPosition(0.0f, 0.0f, 0.0f), m_xMoveStartDirection(0.0f, 0.0f, 0.0f),
      m_uGrabPointHash(0), m_eContextMove(0), m_eCoverMove(0), m_xCoverMovePosition(0.0f, 0.0f, 0.0f),
      m_xCoverMoveDirection(0.0f, 0.0f, 0.0f), m_xCoverSlideDirection(0.0f, 0.0f, 0.0f), m_iPhysicsHandle(-1),
      m_usTestFilter(0), m_uActorGuid(0), m_xPosition(0.0f, 0.0f, 0.0f), m_xTestDirection(0.0f, 0.0f, 0.0f),
      m_xTestOrientation(Kelto_Maths::IdentityMatrix3x3), m_xMoveInputDirection(0.0f, 0.0f, 0.0f),
      m_xViewDirection(0.0f, 0.0f, 0.0f), m_xFacingDirection(0.0f, 0.0f, 0.0f), m_uStateFlags(4), m_uTestFlags(0),
      m_fCoverPushTime(0.0f), m_axCornerData{}, m_xOwnPlayerSide(pxActor)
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
    // The handle keeps the tests from hitting the actor's own body. Without a body it stays at -1.
    if (pxBody)
        m_iPhysicsHandle = pxBody->GetHandle();
    // Only a player's actor gets a player side. For others the pointer stays null, which is why
    // the code that reads input or shows prompts checks it first.
    if (pxActor->IsPlayer())
        m_pxPlayerSide = &m_xOwnPlayerSide;
}

// Fills the shared block for all handlers, so one successful call is enough. With bForce it reads
// again. The order matters, as the cover distance comes from the box and the offsets come from
// hashes that the table pass has just read.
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
        // The distance from the wall is the body's extent behind its origin plus a centimetre, so
        // the back of the box just clears the wall. A MinZ of -0.375 gives 0.385.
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
        // If an offset blueprint is missing, the offset keeps the value it had before.
        if (const Kelto_Blueprint* pxOffsetBlueprint = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uHash))
        {
            pxOffset->x = pxOffsetBlueprint->GetBlueprintValueFloat(uAI_OFFSET_X, 0.0f);
            pxOffset->z = pxOffsetBlueprint->GetBlueprintValueFloat(uAI_OFFSET_Z, 0.0f);
        }
    }
    // Reached only after the blueprint was found, even when the cover posture or the offset
    // blueprints were not; those fallbacks are final until a forced load.
    s_bMoveTestParametersLoaded = true;
}

// Registers the addresses of the static values, so a change made in the console takes effect at
// the next test without a reload. The dot product limits accept up to 10, yet the dot product of
// two unit vectors stops at 1: a fMaxDeflectionDP above 1 makes TestMovement return 0 for whatever
// it touches.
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

// Reads a test volume from its own blueprint. False means there is no usable box, and the callers
// then treat their move as not possible.
bool Talmor_Actor_MoveTestsHandler::LoadVolumeBox(Kelto_Bounding_Box& rxBox, u32 uHash)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uHash);
    if (!pxBlueprint)
    {
        KELTO_ASSERTF(false, "Could not load volume test params from blueprint, test will fail");
        return false;
    }
    // In the order in which Kelto_Bounding_Box takes its limits: min and max of x, of y and of z.
    const u32 auKeys[6] = {0x47E96FB3, 0x47E96EC5, 0x47E9E412, 0x47E9E324, 0x47EA5871, 0x47EA5783};
    f32 af[6];
    bool bFinite = true;
    for (u32 u = 0; u < 6; ++u)
    {
        af[u] = pxBlueprint->GetBlueprintValueFloat(auKeys[u], 0.0f);
        bFinite = bFinite && std::isfinite(af[u]);
    }
    // Written before the checks, so after a failure rxBox may hold an unusable box and must not be
    // used.
    rxBox = Kelto_Bounding_Box(af[0], af[1], af[2], af[3], af[4], af[5]);
    // A box with a non-finite side would make every test against it come out either way.
    if (!bFinite || (af[0] == 0.0f && af[1] == 0.0f) || (af[2] == 0.0f && af[3] == 0.0f) ||
        (af[4] == 0.0f && af[5] == 0.0f))
    {
        KELTO_ASSERTF(false, "Width and/or height and/or depth of volume test is Zero!!, test will fail");
        return false;
    }
    // Limits that are the wrong way round are reported, but the box is still handed back as
    // loaded.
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

// Clears the loaded flag too, so the next LoadParameters reads the blueprint even without bForce.
void Talmor_Actor_MoveTestsHandler::ResetParameters()
{
    s_xMoveTestParameters = BuiltInMoveTestParameters();
    s_bMoveTestParametersLoaded = false;
}

// Returns the distance from xStart to the first thing that counts, or fNO_HIT. The start offset is
// skipped but is included in the result: with a length of 1.0 and an offset of 0.2 the sweep
// covers 0.8, and a hit after 0.3 of it returns 0.5. Several callers recognise a miss by a plain
// greater-than, so fNO_HIT must stay larger than the lengths used.
f32 Talmor_Actor_MoveTestsHandler::Probe(s32 iIgnoreHandle, u16 usFilter, const Kelto_Vector_3& xStart, f32 fLength,
                                         const Kelto_Vector_3& xDirection, f32 fStartOffset, Kelto_Vector_3* pxNormal)
{
    // The sweep stops at the first thing it meets. If that turns out to be ignored below, the
    // result is a miss; the probe does not go on to what lies behind it.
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
    // Written only for a hit that counts. Callers therefore set their normal beforehand, either to
    // zero to detect a miss or to straight up as a fallback.
    if (pxNormal)
        *pxNormal = x.xNormal;
    return fStartOffset + x.fTravelled;
}

// Looks straight down from fFrom above the point to fTo above it and returns the height of the
// surface over the point. From 1.2 to 0.9, a hit after 0.15 gives 1.05. fFrom has to be the larger
// of the two; heights below the point are negative.
f32 Talmor_Actor_MoveTestsHandler::VerticalProbe(s32 iIgnoreHandle, u16 usFilter, f32 fFrom, f32 fTo,
                                                 const Kelto_Vector_3& xPoint)
{
    const f32 f = Probe(iIgnoreHandle, usFilter, xPoint + Up(fFrom), fFrom - fTo, s_xDOWN, 0.0f, nullptr);
    return f == fNO_HIT ? fNO_HIT : fFrom - f;
}

// True means the box is free. The box stands at xPosition in the given orientation, and the three
// switches choose whether bodies, dynamic bodies and the environment can block it. Many callers
// want the opposite answer, for instance solid ledge under a hand, and so negate the result or
// fail on true.
bool Talmor_Actor_MoveTestsHandler::TestBox(s32 iIgnoreHandle, u16 usFilter, const Kelto_Bounding_Box& xBox,
                                            const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                            bool bBodies, bool bDynamicBodies, bool bEnvironment)
{
    const Kelto_Vector_3 xHalf((xBox.MaxX - xBox.MinX) * 0.5f, (xBox.MaxY - xBox.MinY) * 0.5f,
                               (xBox.MaxZ - xBox.MinZ) * 0.5f);
    const Kelto_Vector_3 xCentre((xBox.MaxX + xBox.MinX) * 0.5f, (xBox.MaxY + xBox.MinY) * 0.5f,
                                 (xBox.MaxZ + xBox.MinZ) * 0.5f);
    // The centre of the box is turned into the world by the same orientation as the box, as its
    // limits are given in the actor's frame and need not lie evenly around the origin.
    const Kelto_OBB xShape(Kelto_AVector3(xHalf), Kelto_AVector3(ToWorld(xOrientation, xCentre)),
                           Kelto_AMatrix3x3(xOrientation));
    // A sweep of one centimetre along the forward axis stands in for an overlap test: a box that
    // starts inside something does not move at all. The filter joins the ignored polygon flags, so
    // marked world polygons are skipped inside the query itself, while bodies have to be asked
    // afterwards.
    const MoveTestSweep x = SweepShape(xShape, xPosition, xOrientation.GetColumn2() * 0.01f, 0,
                                       static_cast<u16>(usIGNORED_POLYGONS | usFilter), bBodies, bDynamicBodies,
                                       bEnvironment, bDynamicBodies, iIgnoreHandle);
    const bool bFree = x.fTravelled != 0.0f;
    if (bBodies && x.iHitHandle != -1)
    {
        // The prone flag is masked out, so an object ignored for prone still blocks a box test. A
        // body to be looked through makes the box count as free. One that is no game physics
        // object blocks only if dynamic bodies were asked for.
        const s32 iIgnored = IgnoreFlagOfBody(x.iHitHandle, usFilter & (FILTER_MOVES | FILTER_COVER));
        if (iIgnored == 1)
            return true;
        if (iIgnored == -1)
            return !bDynamicBodies;
    }
    return bFree;
}

// Walks along the ground in steps and finds out whether there is ground under the whole length.
// rxStart and rxAxis end at the last step tried, so callers pass copies if they need the
// originals. Step normals are added to rxNormal, which the caller normalises when its walks are
// done. On failure pfRemaining receives the length that was not covered.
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
    // A length of 1.8 needs 4.5 steps, rounded up to 5 of 0.36; a length of 0.5 gives 2 steps of
    // 0.25. Zero still takes 2 steps and so checks the ground at the start.
    u32 uSteps = static_cast<u32>(std::ceil(fLength / fGROUND_STEP));
    uSteps = uSteps < uGROUND_MIN_STEPS ? uGROUND_MIN_STEPS : (uSteps > uGROUND_MAX_STEPS ? uGROUND_MAX_STEPS : uSteps);
    const f32 fStep = fLength / static_cast<f32>(uSteps);
    const f32 fReach = fStep > fGROUND_HALF_SPACING ? fStep : fGROUND_HALF_SPACING;
    const Kelto_Vector_3 xLateral = FromDirection(xTestDirection).GetColumn0();
    // The first axis is kept, since each later axis is that direction laid onto the new ground.
    // Deriving it from the previous step instead would let the line drift sideways on uneven
    // ground.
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
            // A miss is larger than the whole probe length. The remaining length includes the step
            // that failed: with 5 steps of 0.36, a failure at j = 3 leaves 0.72.
            if (f > 2.0f * fReach)
            {
                if (pfRemaining)
                    *pfRemaining = static_cast<f32>(uSteps - j) * fStep;
                return false;
            }
            axHit[u] = xTop + s_xDOWN * f;
        }
        // The next step starts at the mean height of the two sides, so the line follows the ground
        // up and down.
        rxStart.y = (axHit[0].y + axHit[1].y) * 0.5f;
        // The y of the unit vector between the two hits is the sine of the sideways tilt. Turning
        // the mean normal by that angle about the axis lets it follow the ground between the
        // probes, and not just the two polygons that were hit.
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

// Collects the body handle and the polygon flags from the server actor, then runs the test below.
// Without a physics handler it runs with handle -1 and no extra flags.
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

// Finds out where a body that goes down can lie. It tries behind the actor over the whole length
// first, then around the actor's position, then shifted forwards or further back. On success
// rxStart is the shifted position, or zero if no shift is needed. On failure it is left alone.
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

    // Straight up serves as the normal when the short probe finds no ground, because Probe leaves
    // the vector alone on a miss.
    Kelto_Vector_3 E(0.0f, -1.0f, 0.0f);
    Probe(iHandle, 0, c + Up(fMargin), 2.0f * fMargin, s_xDOWN, 0.0f, &E);
    const Kelto_Vector_3 J = FromUpAndForward(E, -l).GetColumn2();

    // s is the shift along the facing direction, v the length to cover behind the actor and w the
    // length in front. A w of zero means that the whole body fits behind.
    f32 w = 0.0f, s = p;
    if (p > 0.0f)
    {
        // Example with a box reaching 0.9 each way, 1.8 long. If 1.3 is blocked, 0.5 is free
        // behind, less than the 0.9 needed: the body moves forward by 0.4 and needs 1.3 in front.
        // If 0.6 is blocked, 1.2 is free, so the body can lie around the actor with 0.9 on each
        // side and no shift.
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
    // The same choice again, now for missing ground in place of missing room. A shift already
    // found above grows by the length without ground; otherwise the split is worked out afresh.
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
            // The ground ends in front, so the body is tried further back by the length that was
            // missing there. The normals of this walk go into a separate vector and do not affect
            // the orientation of the box.
            if (!FollowGround(iHandle, usActorFilter, xStart, xAxis, v + r2, -l, xIgnored, nullptr))
                return false;
            s = -r2;
        }
    }

    // E is the sum of the step normals by now, so it is brought back to unit length before it
    // defines the frame and the lift by the margin.
    E = Normalised(E);
    const Kelto_Matrix_3x3 O = FromUpAndForward(E, l);
    if (!TestBox(iHandle, 0, xProne, c + l * s + E * fMargin, O, true, false, true))
        return false;
    // The body lies where the box was found free: shifted whenever anything pushed it.
    rxStart = s != 0.0f ? c + l * s : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    return true;
}

// Keeps the direction and its orientation together; tests that need the two to differ, such as
// TestLowObstacle, set the members themselves.
void Talmor_Actor_MoveTestsHandler::SetTestDirection(const Kelto_Vector_3& xDirection)
{
    m_xTestDirection = xDirection;
    Kelto_Matrix_3x3::FromDirection(m_xTestOrientation, xDirection);
}

// Has to run before the tests in a frame, as they work from these copies and not from the actor.
// Directions are reduced to the horizontal. The view comes from the camera when there is one,
// otherwise from the body.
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
    // The player's stick says where he is going before the body has got going; without an input handler the
    // body's velocity is all there is.
    Kelto_Vector_3 xStick(0.0f, 0.0f, 0.0f);
    if (m_pxPlayerSide && m_pxPlayerSide->GetMovementInput(xStick))
        m_xMoveInputDirection = Horizontal(ToWorld(xBody, xStick));
    else
    {
        Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
        m_pxActor->GetVelocity(xVelocity);
        m_xMoveInputDirection = Horizontal(xVelocity);
    }
    // Only the bits worked out below are cleared. STATE_IN_COVER and STATE_EMERGING belong to
    // UpdateCoverMovement and have to survive a refresh.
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
    // A run the wall slowed is still tested as the run the player asked for.
    u32 uAsked = 0;
    if (m_pxPlayerSide && m_pxPlayerSide->IsMovementDeflected(uAsked))
        m_uStateFlags |= uAsked & STATE_SPEED_MASK;
    else
        m_uStateFlags |= static_cast<u32>(m_pxActor->GetMoveSpeed()) & STATE_SPEED_MASK;
}

// True when the obstacle is solid on both sides of the line of approach, which rules out poles and
// narrow edges. The probe finds the face first, so that the side boxes can be lined up with it and
// not with the actor's direction.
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
        // The boxes straddle the face: with a depth of 0.25 they start 0.125 in front of it.
        // Without a hit they stay at the full reach in the test orientation.
        Q = m_xPosition + m_xTestDirection * (d - x.fObstacleFaceDepth * 0.5f) + Up(fHeight);
    }
    // With the built-in values the two boxes run from 0.25 to 0.35 on either side of the middle,
    // and both have to be blocked.
    const f32 W = x.fObstacleMinWidth * 0.5f, S = x.fObstacleSideBoxWidth;
    const Kelto_Bounding_Box xRight(W, W + S, -2.0f * x.fTestMargin, 0.0f, 0.0f, x.fObstacleFaceDepth);
    const Kelto_Bounding_Box xLeft(-(W + S), -W, -2.0f * x.fTestMargin, 0.0f, 0.0f, x.fObstacleFaceDepth);
    return !TestBox(xRight, Q, O, true, false, true) && !TestBox(xLeft, Q, O, true, false, true);
}

// Returns the sideways shift that gives a body fExtent of room one way and fExtentBehind the
// other. Example: 0.4 is needed on both sides and a wall stands 0.25 away along xLateral, so the
// shift is 0.17 the other way, two centimetres more than the bare need. If the gap is too narrow
// in total the shift is zero, and the caller's box test has to refuse.
Kelto_Vector_3 Talmor_Actor_MoveTestsHandler::FitLaterally(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xLateral,
                                                           f32 fExtent, f32 fExtentBehind)
{
    const f32 e = Probe(xPoint, fExtent + fExtentBehind, xLateral, 0.0f);
    const f32 d = Probe(xPoint, fExtent + fExtentBehind, -xLateral, 0.0f);
    if (e + d > fExtent + fExtentBehind)
    {
        if (e < fExtent)
        {
            // The variant flag remembers which side was tight. FillStartData uses it to choose
            // between two animation keys for the vault.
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

// Answers how fast the actor may go this way, as a speed level: the level asked for, 1 for slowed,
// or 0 for blocked. The result comes from comparing the movement the query achieved with the one
// wanted.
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
    // With y pointing down, -t.y is positive when the body ended up higher, so this is the height
    // climbed.
    const f32 fDrop = -t.y;
    const Kelto_Vector_3 h = Horizontal(t);
    const f32 fTravelled = t.Magnitude();
    t = Normalised(t);
    // Nothing was touched, so the way is free at the speed asked for.
    if (IsZero(Kelto_Vector_3(xResult.m_xHitNormal)))
        return uSpeedLevel;
    // Two kinds of being stopped: still heading forwards but coming up short of the forward
    // threshold, or getting less far than the deflected threshold in whatever direction.
    if ((t.Dot(xDirection) >= c.fMinDeflectionDPForThreshold && fTravelled < c.fForwardMovementThreshold) ||
        fTravelled < c.fDeflectedMovementThreshold)
        return 0;
    // How much of the horizontal direction is left after sliding along a wall: 1 is straight on, 0
    // is sideways. Below the first limit the way counts as blocked, below the second it is taken
    // slowly.
    const f32 fAlong = h.Dot(xDirection);
    if (fAlong < c.fMaxDeflectionDP)
        return 0;
    if (fAlong < c.fMaxDeflectionDPSlow)
        return 1;
    if (pxDeflected)
        *pxDeflected = t;
    const f32 fSine = fDrop / fTravelled;
    // The sine is clamped because rounding can take the quotient just past 1, where asin has no
    // result. Climbing more steeply than the slope limit slows the actor.
    if (std::asin(fSine > 1.0f ? 1.0f : (fSine < -1.0f ? -1.0f : fSine)) > P().fMaxSlopeAngle)
        return 1;
    // A sprint needs a straighter way than a run, and drops to 1 and not to 2 when it is deflected
    // too far.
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
    // Level 3 means the actor is sprinting already, and then the direction asked for counts.
    // Otherwise the question is whether a sprint could begin the way the body faces.
    const Kelto_Vector_3& xDirection =
        (m_uStateFlags & STATE_SPEED_MASK) == 3 ? m_xMoveInputDirection : m_xFacingDirection;
    return TestMovement(xDirection, 3, P().fSprintTestDistance, nullptr) == 3;
}

// Looks for a surface near a point in front of the actor and returns the place on it together with
// a rotation standing on the surface and facing along the view. The two outputs are written only
// on success.
bool Talmor_Actor_MoveTestsHandler::TestPlacement(s32 iIgnoreHandle, const Kelto_Vector_3& xPosition,
                                                  const Kelto_Vector_3& xViewDirection, Kelto_Vector_3& rxPosition,
                                                  Kelto_Quat& rxRotation, s32 iKind, f32& rfOut, f32 fForward)
{
    rfOut = 0.0f;
    if (iKind < 0 || iKind > 2)
        return false;
    const Kelto_Vector_3 r = xPosition + xViewDirection * fForward;
    const f32 fDrop = 0.5f;
    // The probe starts a quarter metre above the point and ends a quarter metre below it. Unlike
    // the other probes it may also meet the render mesh.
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
    // Example: a surface 0.1 below the point is reached after 0.35, so y becomes r.y - 0.25 +
    // 0.35, which is 0.1 further down.
    rxPosition.y = r.y - fDrop * 0.5f + fTravelled;
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Maths::OrientationFromDirection(xOrientation, Normalised(xNormal), xViewDirection);
    rxRotation = Kelto_Quat(xOrientation);
    return true;
}

// Getting up from prone, to standing or to crouching. The whole posture box above the half metre
// has to be free along the view direction.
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
    // The kind, position and direction are written only once the test has passed, so a failed test
    // does not disturb what is stored.
    m_eContextMove = bStanding ? eMOVE_STAND : eMOVE_CROUCH;
    m_xMoveStartPosition = m_xPosition;
    m_xMoveStartDirection = m_xTestDirection;
    return true;
}

// In a run, level 2, the start takes the direction of movement so that the change of stance does
// not turn the runner. The stored start position is not touched in that case.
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

// Getting up from a crouch. In cover the body's facing is used, because the view can turn away
// from the wall while the body does not.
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

// Succeeds without a room test: going down from standing needs no space that the body does not
// already occupy.
bool Talmor_Actor_MoveTestsHandler::TestCrouch()
{
    SetTestDirection((m_uStateFlags & STATE_IN_COVER) ? m_xFacingDirection : m_xViewDirection);
    m_eContextMove = eMOVE_CROUCH;
    SetUprightStart();
    return true;
}

// ---------------------------------------------------------------------------
// Lying prone and turning

namespace
{
// Surfaces on which a body may not lie prone are looked for on their own: a ray that meets only them.
bool HasNoProneSurface(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDown, f32 fLength)
{
    // Here the flag is the one thing looked for, whereas in Probe the same flag makes a surface
    // count as missing. Together the two can tell a forbidden surface from no ground at all.
    Kelto_LOS_InputData xInput(xFrom, xDown, Kelto_LOS::uNO_ENTITY, fLength, false, 0);
    xInput.Initialise(xFrom, xDown, Kelto_LOS::uNO_ENTITY, fLength, false, 0, Talmor_Actor_MoveTestsHandler::FILTER_PRONE);
    Kelto_LOS_Result xResult;
    xResult.Initialise(fLength);
    return Kelto_LOS::QueryStaticWorld(xInput, xResult) && xResult.m_fDistanceToIntersection <= fLength;
}

// The explicit comparison with fNO_HIT keeps a miss from counting as ground, whatever length is
// asked for.
bool IsGroundUnder(f32 fDistance, f32 fLength) { return fDistance != Talmor_Actor_MoveTestsHandler::fNO_HIT && fDistance <= fLength; }
} // namespace

Kelto_Matrix_3x3 Talmor_Actor_MoveTestsHandler::BodyOrientation() const
{
    return m_pxActor ? m_pxActor->GetOrientation() : FromDirection(m_xFacingDirection);
}

// Lays the body out along d and looks for a place where it has room, ground and a free box. Type 3
// is the body going down incapacitated, which falls backwards; other types are a voluntary prone
// along the view. F and B are the lengths needed ahead and behind, and s is the shift back along
// d, negative for forwards. A player who goes down succeeds even without a place, with
// TEST_NO_PLACEMENT set.
bool Talmor_Actor_MoveTestsHandler::TestProne(u32 uType)
{
    const Parameters& x = P();
    const f32 TM = x.fTestMargin;
    m_uTestFlags &= ~(TEST_PRONE_SHIFTED | TEST_NO_PLACEMENT);
    m_usTestFilter = 0;
    Kelto_Bounding_Box xProne;
    if (!PostureBox(uDESCRIPTOR_PRONE, xProne))
        return false;
    if (m_pxActor)
        if (const Talmor_Inventory_Item* pxWeapon = m_pxActor->GetCurrentWeapon())
            if (pxWeapon->GetItemType() == 5)
                return false;
    const bool bDown = uType == 3;
    // A player's actor goes down where it is even where its body fits nowhere.
    const bool bMayGoAnyway = bDown && m_pxActor && m_pxActor->IsPlayer();
    const bool bInCover = (m_uStateFlags & STATE_HAS_MOVEMENT_STATE) && !(m_uStateFlags & STATE_EMERGING);
    const f32 fMinZ = std::fabs(xProne.MinZ);
    Kelto_Vector_3 P0 = m_xPosition;
    Kelto_Vector_3 d;
    bool bShifted = false;
    if (bDown)
        d = -m_xFacingDirection;
    else
    {
        d = m_xViewDirection;
        if (m_pxActor && m_pxActor->GetGroundType() == 2)
            return false;
        if (bInCover)
        {
            d = -m_xFacingDirection;
            // The body has to come away from the wall until its rear end fits. With an extent of
            // 0.9 behind and a cover distance of 0.385 it moves out by 0.515 plus the margin.
            // bShifted makes sure the new position reaches the start data.
            const f32 fOut = fMinZ - x.fCoverDistance;
            P0 -= d * ((fOut > 0.0f ? fOut : 0.0f) + TM);
            bShifted = true;
        }
    }
    SetTestDirection(d);

    // The ordinary case needs MaxZ ahead and |MinZ| behind the actor. A body going down needs its
    // whole length on one side, and a dive needs its distance on top, so for both of these B is
    // zero.
    f32 F = xProne.MaxZ, B = fMinZ;
    // How far ahead of where it stands the body lands: only a dive that keeps its whole length goes there.
    f32 fDive = 0.0f;
    if (bDown)
    {
        F = xProne.MaxZ - xProne.MinZ;
        B = 0.0f;
    }
    else if ((m_uStateFlags & STATE_STANDING) && (m_uStateFlags & STATE_SPEED_MASK) == 2 &&
             m_xMoveInputDirection.Dot(d) >= 0.7f)
    {
        // Running that way: a dive.
        F = xProne.MaxZ + x.fProneDiveDistance;
        B = 0.0f;
        fDive = x.fProneDiveDistance;
    }

    if (!bDown &&
        !IsGroundUnder(Probe(P0 + Up(0.01f), x.fProneGroundProbeLength, s_xDOWN, 0.0f), x.fProneGroundProbeLength))
        return false;

    // Room ahead: a body that does not reach its full length there lies further back.
    f32 s = 0.0f;
    // Example with extents of 0.9 each way. If 0.3 of the 0.9 ahead is blocked, F is 0.6, the body
    // moves back by 0.3 and needs 1.2 behind. A dive that needs 3.0 and has 1.0 blocked still has
    // 2.0, enough for lying down on the spot, so the dive is dropped and nothing moves.
    const f32 b = RoomSweep(m_iPhysicsHandle, P0, d, F, !bDown);
    if (b > 0.0f)
    {
        m_uTestFlags |= TEST_PRONE_SHIFTED;
        fDive = 0.0f;
        if (xProne.MaxZ <= F - b)
        {
            F = xProne.MaxZ;
            B = fMinZ;
        }
        else
        {
            F -= b;
            s = xProne.MaxZ - F;
            B = fMinZ + s;
            bShifted = true;
        }
    }
    // Room behind: forward when it has not moved back already; squeezed between the two it fits nowhere.
    if (B > 0.0f)
    {
        // Blocked behind, the body may move forward just once, and only if it was not pushed back
        // before. A second push would lead straight back to the first obstacle.
        const f32 b2 = RoomSweep(m_iPhysicsHandle, P0, -d, B, !bDown);
        if (b2 > 0.0f)
        {
            if (s == 0.0f)
            {
                s = -b2;
                F += b2;
                B -= b2;
                bShifted = true;
            }
            else if (bMayGoAnyway)
                m_uTestFlags |= TEST_NO_PLACEMENT;
            else
                return false;
        }
    }

    // From here the ground probes treat surfaces on which a body may not lie as missing ground. A
    // body going down is not held to that.
    if (!bDown)
        m_usTestFilter = FILTER_PRONE;
    Kelto_Vector_3 g(0.0f, -1.0f, 0.0f);
    Probe(P0 + Up(TM), 2.0f * TM, s_xDOWN, 0.0f, &g);
    Kelto_Matrix_3x3 O = FromUpAndForward(g, d);
    Kelto_Vector_3 a = O.GetColumn2();

    // Ground under the body, ahead and behind.
    if (!(m_uTestFlags & TEST_NO_PLACEMENT))
    {
        Kelto_Vector_3 S = P0, A = a;
        f32 fRemaining = 0.0f;
        // Missing ground ahead is handled like missing room ahead: fall back to lying on the spot
        // if that fits, otherwise move back and ask for more length behind. The normals gathered
        // here go into g for the box test.
        if (!FollowGround(m_iPhysicsHandle, m_usTestFilter, S, A, F, d, g, &fRemaining))
        {
            m_uTestFlags |= TEST_PRONE_SHIFTED;
            fDive = 0.0f;
            if (xProne.MaxZ <= F - fRemaining)
            {
                F = xProne.MaxZ;
                B = fMinZ;
                s = 0.0f;
            }
            else
            {
                bShifted = true;
                if (!bDown)
                    fRemaining = xProne.MaxZ - (F - fRemaining);
                s += fRemaining;
                B += fRemaining;
            }
        }
        if (B > 0.0f)
        {
            S = P0;
            // Ground behind. If it ends there, a body that has not been shortened ahead may move
            // forward by the missing length, provided that the ground ahead reaches that much
            // further.
            A = -a;
            f32 fBehind = 0.0f;
            if (!FollowGround(m_iPhysicsHandle, m_usTestFilter, S, A, B, d, g, &fBehind))
            {
                bShifted = true;
                bool bFits = false;
                if (!(m_uTestFlags & TEST_PRONE_SHIFTED))
                {
                    S = P0;
                    A = a;
                    if (FollowGround(m_iPhysicsHandle, m_usTestFilter, S, A, F + fBehind, d, g, nullptr))
                    {
                        s -= fBehind;
                        bFits = true;
                    }
                }
                if (!bFits)
                {
                    if (!bMayGoAnyway)
                        return false;
                    m_uTestFlags |= TEST_NO_PLACEMENT;
                }
            }
        }
    }

    // The body's box where it will lie, on the ground found under it.
    if (!(m_uTestFlags & TEST_NO_PLACEMENT))
    {
        // g is the sum of the normals of the walks, so it needs normalising before it can define
        // the frame.
        g = Normalised(g);
        O = FromUpAndForward(g, d);
        a = O.GetColumn2();
        m_usTestFilter = 0;
        // A body going down lies on its back, facing the way the actor faced.
        const Kelto_Matrix_3x3 xBox = bDown ? FromUpAndForward(g, -d) : O;
        // The box is tested where the body will really lie: moved by the dive or the shift and
        // lifted off the ground by the margin, so that it does not touch the ground it lies on.
        if (!TestBox(xProne, P0 + a * (fDive - s) + g * TM, xBox, true, false, true))
        {
            if (!bMayGoAnyway)
                return false;
            m_uTestFlags |= TEST_NO_PLACEMENT;
        }
    }
    m_usTestFilter = 0;

    // A zero position says that the body was not shifted. A shift, or having no valid placement,
    // stores a real position.
    m_xMoveStartDirection = d;
    if (m_uTestFlags & TEST_NO_PLACEMENT)
        m_xMoveStartPosition = P0;
    else if (bShifted)
        m_xMoveStartPosition = P0 - a * s;
    else
        m_xMoveStartPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (bDown)
    {
        m_eContextMove = eMOVE_INCAPACITATED;
        return true;
    }
    m_eContextMove = eMOVE_PRONE;
    if (bInCover)
    {
        // Out of cover first.
        m_eCoverMove = eMOVE_EXIT_COVER;
        // The cover exit ends at the place found for lying down. UpdateCoverMovement keeps this
        // position while prone is the stance asked for.
        m_xCoverMovePosition = m_xMoveStartPosition;
    }
    return true;
}

// Holds back a crawling body. v is the movement in the body's frame, and its z or x is set to zero
// if the ground on that side is forbidden, too steep or missing. The two axes are judged
// separately, so a body stopped ahead can still crawl sideways.
void Talmor_Actor_MoveTestsHandler::UpdateProneMovement(Kelto_Vector_3& v)
{
    const Parameters& x = P();
    const f32 TM = x.fTestMargin;
    Kelto_Matrix_3x3 O = BodyOrientation();
    const f32 fCosSlope = std::cos(x.fMaxSlopeAngle);
    // The body's down axis against the world's.
    if (O.GetColumn1().y < fCosSlope)
    {
        KELTO_ASSERTF(false, "Prone orientation is beyong the slope angle limit, Verify object/collmesh setup in this area");
        if (m_pxActor && TestStand(false))
            m_pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, false);
    }
    if (v.x == 0.0f && v.z == 0.0f)
        return;
    Kelto_Bounding_Box xProne;
    // Without the prone posture there is no body to crawl with: nothing is held back.
    if (!PostureBox(uDESCRIPTOR_PRONE, xProne))
        return;
    if ((m_uStateFlags & STATE_SPEED_MASK) == 0)
        O = FromUpAndForward(-O.GetColumn1(), m_xViewDirection);
    const Kelto_Vector_3 r = O.GetColumn0(), q = O.GetColumn2(), down = O.GetColumn1();
    const u16 usSavedFilter = m_usTestFilter;
    // The filter is a member shared with other tests, so it is saved and put back at the end. The
    // early returns above come before the change.
    m_usTestFilter = FILTER_PRONE;
    // At the body point (lateral, along): no surface it may not lie on just ahead, and walkable ground
    // under the probe point.
    auto Blocked = [&](f32 fLateral, f32 fEnd, f32 fProbeAlong, f32 fProbeLateral) {
        // Points start a margin above the body's plane, against its down axis, so the probes do
        // not begin inside the ground. The look for a forbidden surface reaches three margins,
        // that is two below the plane.
        const Kelto_Vector_3 xEdge = m_xPosition + r * fLateral + q * fEnd - down * TM;
        if (HasNoProneSurface(xEdge, down, 3.0f * TM))
            return true;
        Kelto_Vector_3 n(0.0f, 0.0f, 0.0f);
        const f32 f = Probe(m_xPosition + r * fProbeLateral + q * fProbeAlong - down * TM, x.fProneGroundProbeLength,
                            down, 0.0f, &n);
        return !IsGroundUnder(f, x.fProneGroundProbeLength) || -n.y < fCosSlope;
    };
    if (v.z != 0.0f)
    {
        const f32 fEnd = v.z > 0.0f ? xProne.MaxZ + TM : xProne.MinZ - TM;
        const f32 fProbe = v.z > 0.0f ? x.fProneHeadOffset + TM : x.fProneFeetOffset - TM;
        // Both corners of the leading end are checked, a margin inside the body's sides, and one
        // bad corner is enough to stop the movement.
        for (f32 fLateral : {xProne.MaxX - TM, xProne.MinX + TM})
            if (Blocked(fLateral, fEnd, fProbe, fLateral))
            {
                v.z = 0.0f;
                break;
            }
    }
    if (v.x != 0.0f)
    {
        const f32 fSide = v.x > 0.0f ? xProne.MaxX + TM : xProne.MinX - TM;
        for (f32 fAlong : {xProne.MaxZ, xProne.MinZ})
            if (Blocked(fSide, fAlong, fAlong, fSide))
            {
                v.x = 0.0f;
                break;
            }
    }
    m_usTestFilter = usSavedFilter;
}

// Builds the frame the body would have after turning by the angle about its own down axis. A
// positive angle turns forward towards column 0: after a quarter turn, forward is the old column
// 0.
bool Talmor_Actor_MoveTestsHandler::TestProneTurn(f32 fAngle)
{
    const Kelto_Matrix_3x3 O = BodyOrientation();
    const f32 c = std::cos(fAngle), s = std::sin(fAngle);
    const Kelto_Vector_3 r = O.GetColumn0(), q = O.GetColumn2();
    Kelto_Matrix_3x3 xTurned;
    xTurned.SetColumns(r * c - q * s, O.GetColumn1(), q * c + r * s);
    return TestPronePosture(xTurned);
}

// True when the body can lie in the orientation O where it is now. On false, m_eContextMove tells
// what remains: eMOVE_PRONE_EDGE_TURN offers the turn from another position, zero means no turn at
// all. Callers have to look at both.
bool Talmor_Actor_MoveTestsHandler::TestPronePosture(const Kelto_Matrix_3x3& O)
{
    const Parameters& x = P();
    const f32 TM = x.fTestMargin;
    const f32 L = x.fProneGroundProbeLength;
    const u16 usSavedFilter = m_usTestFilter;
    m_usTestFilter = FILTER_PRONE;
    // An edge turn offered for an earlier turn is no offer for this one.
    if (m_eContextMove == eMOVE_PRONE_EDGE_TURN)
        m_eContextMove = 0;
    const Kelto_Vector_3 q = Normalised(O.GetColumn2()), r = O.GetColumn0();
    // The sign of the cross product tells which way the new forward axis lies from the present
    // facing. With the body facing +z, a new axis along -x gives a y of +1.
    const bool bLeft = (q ^ m_xFacingDirection).y > 0.0f;
    Kelto_Bounding_Box xProne(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    if (!PostureBox(uDESCRIPTOR_PRONE, xProne))
    {
        KELTO_ASSERTF(false, "could not get prone posture collision bounding box");
    }
    const f32 fFirstSide = bLeft ? xProne.MinX : xProne.MaxX;
    const f32 fOtherSide = bLeft ? xProne.MaxX : xProne.MinX;
    const Kelto_Vector_3& P0 = m_xPosition;
    auto Ground = [&](const Kelto_Vector_3& xPoint) { return IsGroundUnder(Probe(xPoint + Up(TM), L, s_xDOWN, 0.0f), L); };
    // A surface the body may not lie on at the end of the body, or else no ground under its probe point.
    auto EndFails = [&](f32 fEnd, f32 fProbe, f32 fSide, bool& rbNoProne) {
        // The ray starts one probe length above the body and runs two lengths, so it finds a
        // forbidden surface both on a rise and in a dip.
        rbNoProne = HasNoProneSurface(P0 + q * fEnd + r * fSide + Up(L), s_xDOWN, 2.0f * L);
        return rbNoProne || !Ground(P0 + q * fProbe + r * fSide);
    };
    bool bNoProne = false;
    Kelto_Vector_3 xStart;
    f32 fLastProbe = 0.0f, fLastSide = 0.0f;
    // The head end is tested on the side the turn leads to and the feet end on the opposite side,
    // the two corners that swing out over new ground. Only the first end that fails decides the
    // new position.
    if (EndFails(xProne.MaxZ, x.fProneHeadOffset, fFirstSide, bNoProne))
    {
        const f32 o = (bNoProne ? xProne.MaxZ + TM : x.fProneHeadOffset) + (bLeft ? xProne.MinX : -xProne.MaxX);
        xStart = P0 - q * o;
        fLastProbe = x.fProneFeetOffset;
        fLastSide = fOtherSide;
    }
    else if (EndFails(xProne.MinZ, x.fProneFeetOffset, fOtherSide, bNoProne))
    {
        const f32 o = (bNoProne ? xProne.MinZ - TM : x.fProneFeetOffset) + (bLeft ? xProne.MaxX : -xProne.MinX);
        xStart = P0 - q * o;
        fLastProbe = x.fProneHeadOffset;
        fLastSide = fFirstSide;
    }
    else
    {
        m_usTestFilter = usSavedFilter;
        return true;
    }
    // The body does not fit turned where it lies: turned against the edge it may, from where it ends up.
    m_eContextMove = eMOVE_PRONE_EDGE_TURN;
    m_xMoveStartPosition = xStart;
    if (!Ground(xStart + q * fLastProbe + r * fLastSide))
        m_eContextMove = 0;
    else
    {
        m_xMoveStartDirection = q;
        if (!TestBox(xProne, xStart + Up(TM), O, true, true, true))
            m_eContextMove = 0;
    }
    m_usTestFilter = usSavedFilter;
    return false;
}

// Picks the body turn for an aim that is c radians off the body's forward direction; the result
// keeps the sign of c and zero means no turn. Past the larger fraction of the step an actor on
// foot turns one step, past the smaller one half a step. On a turret these are two steps and one,
// and a third of a step follows once the aim has rested long enough.
f32 Talmor_Actor_MoveTestsHandler::ChooseTurn(f32 c, f32 fStep, bool bTurret, bool bLeftAllowed, bool bRightAllowed,
                                              f32 fIdleTime)
{
    const f32 fAbs = std::fabs(c);
    const f32 fSign = c < 0.0f ? -1.0f : 1.0f;
    if (fAbs > Talmor_Animation_BodyRig::GetStartTurn90Fraction(bTurret) * fStep)
        return fSign * fStep * (bTurret ? 2.0f : 1.0f);
    if (fAbs > Talmor_Animation_BodyRig::GetStartTurn45Fraction(bTurret) * fStep)
    {
        const f32 fFactor = bTurret ? 1.0f : 0.5f;
        // Only towards the side the aim went, and only where the rig has the turn.
        if (c < 0.0f)
            return bLeftAllowed ? -fStep * fFactor : 0.0f;
        return bRightAllowed ? fStep * fFactor : 0.0f;
    }
    if (bTurret && fAbs > Talmor_Animation_BodyRig::GetTurretTurnFraction() * fStep &&
        fIdleTime > Talmor_Animation_BodyRig::GetTurnIdleTime(true))
        return fSign * fStep / 3.0f;
    return 0.0f;
}

// Decides whether the body has to turn to follow the aim w. When the turn is refused, w is set
// back to the present aim, so the aim does not run ahead of a body that cannot follow.
void Talmor_Actor_MoveTestsHandler::UpdateTurn(Kelto_Vector_3& w)
{
    Talmor_Vertebrate_AnimationHandler* pxHandler = m_pxActor ? m_pxActor->GetAnimationHandler() : nullptr;
    Talmor_Animation_BodyRig* pxRig = pxHandler ? pxHandler->GetBodyRig() : nullptr;
    if (!pxRig)
        return;
    Refresh();
    const Kelto_Vector_3 xForward = m_pxActor->GetOrientation().GetColumn2();
    // Yaw is zero along +z and grows towards +x.
    const f32 fYaw = std::atan2(xForward.x, xForward.z);
    // The actor aims through its rig.
    Kelto_Vector_3 a(0.0f, 0.0f, 1.0f);
    pxRig->GetAimDirection(a);

    Talmor_ClientEntity_Turret* pxTurret =
        m_pxActor->IsOnTurret() ? Talmor_ClientEntity_Turret::FindByGUID(m_pxActor->GetMountedTurretGuid()) : nullptr;
    if (pxTurret && !pxTurret->IsDirectionWithinAimLimits(w))
    {
        // Held at the edge of the turret's arcs.
        const Kelto_Matrix_3x3& T = pxTurret->GetOrientation();
        // The dot products with the turret's columns give w in the turret's frame, where yaw and
        // pitch can be clamped separately. With a half yaw range of 45 degrees, an aim 60 degrees
        // to the side is held at 45, and its pitch is kept.
        const Kelto_Vector_3 xLocal(T.GetColumn0().Dot(w), T.GetColumn1().Dot(w), T.GetColumn2().Dot(w));
        const f32 fHalfPitch = pxTurret->GetPitchRange() * 0.5f, fHalfYaw = pxTurret->GetYawRange() * 0.5f;
        f32 fPitch = std::asin(xLocal.y > 1.0f ? 1.0f : (xLocal.y < -1.0f ? -1.0f : xLocal.y));
        f32 fLocalYaw = std::atan2(xLocal.x, xLocal.z);
        fPitch = fPitch > fHalfPitch ? fHalfPitch : (fPitch < -fHalfPitch ? -fHalfPitch : fPitch);
        fLocalYaw = fLocalYaw > fHalfYaw ? fHalfYaw : (fLocalYaw < -fHalfYaw ? -fHalfYaw : fLocalYaw);
        w = ToWorld(T, Kelto_Vector_3(std::cos(fPitch) * std::sin(fLocalYaw), std::sin(fPitch),
                                      std::cos(fPitch) * std::cos(fLocalYaw)));
    }
    if (m_pxActor->IsPlayingMove())
        return;
    const f32 fCos = std::cos(fYaw), fSin = std::sin(fYaw);
    // Takes w into the body's frame by undoing the yaw and reads the angle there. At yaw zero, w
    // along +x gives 90 degrees. Subtracting two yaw angles instead would jump by a full turn near
    // the back.
    const f32 c = std::atan2(w.x * fCos - w.z * fSin, w.x * fSin + w.z * fCos);
    const f32 fStep = pxRig->GetYawRange();
    const f32 fTurn = ChooseTurn(c, fStep, pxTurret != nullptr, pxRig->IsTurnAllowed(false), pxRig->IsTurnAllowed(true),
                                 pxRig->GetIdleTurnTimer() + Kelto_Timers::GetGameFrameTime());
    if (fTurn == 0.0f)
        return;
    if (m_pxActor->IsProne())
    {
        // If the turn does not fit but an edge turn is on offer, that move is started in its
        // place; otherwise the rig's turn is cancelled. The aim goes back in both cases.
        if (!TestProneTurn(fTurn))
        {
            if (m_eContextMove == eMOVE_PRONE_EDGE_TURN)
                StartMove(false);
            else
                pxRig->CancelTurn();
            w = a;
        }
        return;
    }
    // The turn is divided by the step so that TestTurretTurn receives 2, 1 or a third, with sign.
    // The check for zero guards the division.
    if (pxTurret && fStep != 0.0f && !TestTurretTurn(fTurn / fStep))
    {
        pxRig->CancelTurn();
        w = a;
    }
}

// Without a turret or a collision proxy there is nothing to test with, and the turn is refused.
bool Talmor_Actor_MoveTestsHandler::TestTurretTurn(f32 fSteps) const
{
    Talmor_ClientEntity_Turret* pxTurret =
        m_pxActor && m_pxActor->IsOnTurret() ? Talmor_ClientEntity_Turret::FindByGUID(m_pxActor->GetMountedTurretGuid())
                                             : nullptr;
    Kelto_Physics_Object* pxBody = m_pxActor ? m_pxActor->GetPhysicsObject() : nullptr;
    const Kelto_CollisionObject* pxProxy = pxBody ? pxBody->GetCollisionProxyData() : nullptr;
    if (!pxTurret || !pxProxy)
        return false;
    return TestTurretTurn(m_iPhysicsHandle, pxTurret->GetPhysicsHandle(), pxProxy->GetBoundingBox(),
                          m_pxActor->GetOrientation(), m_xPosition, fSteps);
}

bool Talmor_Actor_MoveTestsHandler::TestTurretTurn(s32 iActorHandle, s32 iTurretHandle, const Kelto_Bounding_Box& xProxy,
                                                   const Kelto_Matrix_3x3& O, const Kelto_Vector_3& xPosition,
                                                   f32 fSteps)
{
    // Where the actor's feet go as it walks round with the turret, by the size of the turn.
    const f32 fAbs = std::fabs(fSteps);
    // The offsets match the three turns of a turret from ChooseTurn: two steps move the feet by
    // 0.512 and 0.296, one step by 0.296 and 0.079, and a third of a step by 0.103 and 0.009. A
    // turn to the positive side moves the feet to negative x.
    Kelto_Vector_3 o = fAbs > 1.0f ? Kelto_Vector_3(0.512f, 0.0f, 0.296f)
                                   : (fAbs > 0.5f ? Kelto_Vector_3(0.296f, 0.0f, 0.079f) : Kelto_Vector_3(0.103f, 0.0f, 0.009f));
    if (fSteps > 0.0f)
        o.x = -o.x;
    Kelto_Bounding_Box xBox = xProxy;
    // y points down, so making MaxY smaller lifts the bottom of the box off the ground; otherwise
    // the floor would block the walk.
    xBox.MaxY -= P().fTestMargin;
    const Kelto_Vector_3 xHalf((xBox.MaxX - xBox.MinX) * 0.5f, (xBox.MaxY - xBox.MinY) * 0.5f,
                               (xBox.MaxZ - xBox.MinZ) * 0.5f);
    const Kelto_Vector_3 xCentre((xBox.MaxX + xBox.MinX) * 0.5f, (xBox.MaxY + xBox.MinY) * 0.5f,
                                 (xBox.MaxZ + xBox.MinZ) * 0.5f);
    const Kelto_OBB xShape(Kelto_AVector3(xHalf), Kelto_AVector3(ToWorld(O, xCentre)), Kelto_AMatrix3x3(O));
    Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(xPosition), Kelto_AVector3(ToWorld(O, o)), xShape, 2,
                                       usIGNORED_POLYGONS, true, true, true, false, true, true, 0xFFFFFFFFu,
                                       0xFFFFFFFFu);
    xQuery.SetIgnoreHandle(iActorHandle);
    // The actor stands right against the turret, so the turret is ignored as well, or it would
    // block each of these turns.
    xQuery.SetSecondIgnoreHandle(iTurretHandle);
    const Kelto_Physics_MovementQueryResult xResult(xQuery);
    // Both are needed: the handle reveals a body, the normal also reveals world geometry, which
    // has no handle.
    return xResult.m_iHitHandle == -1 && IsZero(Kelto_Vector_3(xResult.m_xHitNormal));
}

// Finds the wall in front at the given height. The probe starts a little ahead, and the distance
// still counts from the actor's position. The normal also goes into m_xMoveStartDirection, even if
// the test then fails. With the built-in 5 degrees the limit on the normal's y is cos 85, about
// 0.087, so the wall must be close to vertical.
bool Talmor_Actor_MoveTestsHandler::ProbeWall(f32 fHeight, f32& rfDistance, Kelto_Vector_3& rxNormal)
{
    const Parameters& x = P();
    const f32 fLength = x.fObstacleReach + x.fObstacleFaceDepth;
    rxNormal = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    rfDistance = Probe(m_xPosition + Up(fHeight), fLength, m_xTestDirection, fFACE_PROBE_START, &rxNormal);
    m_xMoveStartDirection = rxNormal;
    return rfDistance < fLength && std::fabs(rxNormal.y) <= std::cos(x.fWallNormalMinAngle);
}

// Tests for an obstacle about as high as fVaultHeight and tells a vault from a mantle by what lies
// behind its front face. FILTER_MOVES stays set when it returns; RunCandidateTests resets it.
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
    // Looks down a margin behind the face for the top. With a vault height of 1.0 and a margin of
    // 0.1 the top may lie between 0.9 and 1.2. The form of the check also turns away a miss.
    const f32 top = VerticalProbe(fTopLimit, h, P0 + D * d - n * TM);
    if (!(top >= h && top <= fTopLimit))
        return false;
    // O faces into the obstacle, and L is its sideways axis made horizontal.
    const Kelto_Matrix_3x3 O = FromDirection(-n);
    const Kelto_Vector_3 L = -Horizontal(O.GetColumn0());

    Kelto_Bounding_Box xBox;
    if (!LoadVolumeBox(xBox, uBOX_VAULT_CLEARANCE))
        return false;
    // Just past the greatest depth a vault clears, 0.51 behind the face with the built-in values.
    // If the clearance box is free there, the obstacle ends before it and a vault is tried;
    // otherwise a mantle.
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
        // The bottom of the landing box is lifted to two centimetres above the real top, so the
        // obstacle itself does not block it.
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
            // Two small boxes at half the mantle width to either side, at the height of the top
            // and fMantleDepth in. Both must be blocked, which shows that the top goes on far
            // enough to stand on.
            const f32 fSide = static_cast<f32>(i) * x.fMantleWidth - x.fMantleWidth * 0.5f;
            const Kelto_Bounding_Box xHand(fSide - TM, fSide + TM, -top - TM, -top + TM, x.fMantleDepth - TM,
                                           x.fMantleDepth + TM);
            if (TestBox(xHand, N, O, true, true, true))
                return false;
        }
        if (!LoadVolumeBox(xBox, uBOX_MANTLE))
            return false;
    }
    // The sideways fit is probed a margin beyond the face, at the bottom of the box for a vault
    // and at its top for a mantle.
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
    // The start is raised by what the top is above the nominal height, or lowered if it is below,
    // so that the animation meets the real edge. A top of 1.05 with a vault height of 1.0 raises
    // it by 0.05.
    m_xMoveStartPosition += Up(top - x.fVaultHeight);
    return true;
}

// Tests for pulling up onto a ledge about 2.0 metres high, or 2.5 with bHigh, using the built-in
// heights. The ledge may lie from a margin below that height to a margin above it. The face, the
// space above the ledge, room for the body in front and solid ledge under both hands all have to
// be right.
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
    // The body's box is tested after the sideways fit, at the position where the climb will really
    // start.
    F += xShift;
    if (!TestBox(xBox, F, O, true, true, true))
        return false;
    // Solid ledge under both hands.
    const Kelto_Bounding_Box xHand(-0.02f, 0.02f, -TM * 0.5f, TM * 0.5f, -0.02f, 0.02f);
    const Kelto_Vector_3 xHands = P0 + xShift + D * (d + x.fMantleDepth * 0.5f);
    const f32 fReach = x.fMantleWidth * 0.5f - TM;
    // The hand boxes lie at the height of the ledge, 0.4 to each side with the built-in width and
    // margin. They must be blocked: a free box means there is nothing to hold on to.
    for (f32 fSide : {fReach, -fReach})
    {
        Kelto_Vector_3 Q = xHands + L * fSide;
        Q.y = P0.y - top;
        if (TestBox(xHand, Q, O, true, true, true))
            return false;
    }
    m_eContextMove = bHigh ? eMOVE_CLIMB_UP_HIGH : eMOVE_CLIMB_UP;
    // As with the vault, the start is raised or lowered by the difference between the real edge
    // and the nominal height.
    m_xMoveStartPosition = P0 + D * d + xShift + Up(top - H);
    return true;
}

// ---------------------------------------------------------------------------
// Where the starts go

namespace
{
Talmor_MoveTests_Outlet s_xNetworkOutlet;
// Null selects the network outlet. Whatever is set here is not owned by this code and has to
// outlive its use.
Talmor_MoveTests_Outlet* s_pxMoveTestsOutlet = nullptr;

constexpr u32 uANIMSET_BLUEPRINT_TYPE = 0x29B7D08B;
constexpr u32 uGRAB_POINT_LIST = 0xFA0690C2;
constexpr u32 uGRAB_POINT_DIGITS = 2;
constexpr u32 uGRAB_POINT_X = 0x4488FEC4;
constexpr u32 uGRAB_POINT_Y = 0x4488FEC5;
constexpr u32 uGRAB_POINT_Z = 0x4488FEC6;
constexpr u32 uDESCRIPTOR_STEALTH_KILL = 0x33E5E679;
constexpr u32 uBOX_DROP_BODY = 0xDD0103BF;
constexpr u32 uBOX_DROP_BODY_ALTERNATIVE = 0xAB1016A8;
constexpr u32 uBOX_DROP_BODY_ALTERNATIVE_ROOM = 0x770F52BC;
constexpr u32 uSTEALTH_KILL_BLUEPRINT_CROUCHED = 0x9B4A7182;
constexpr u32 uSTEALTH_KILL_BLUEPRINT = 0x9356C105;
constexpr u32 uSTEALTH_KILL_FORWARD = 0x175B182A;
constexpr u32 uSTEALTH_KILL_SIDE = 0xE0AE400F;
// The victim's animation says it crouches.
constexpr u32 uCROUCHED_CONTROLLER_FLAG = 1u << 12;
constexpr f32 fSTEALTH_KILL_CROUCHED_HEIGHT = 1.0f;
constexpr f32 fBODY_SEARCH_RADIUS = 2.0f;
constexpr f32 fBODY_MIN_DOT = 0.5f;
constexpr f32 fBODY_GROUND_SEARCH = 1.0f;
constexpr f32 fBODY_NEAR_REACH_SQUARED = 0.25f;
constexpr f32 fRESUSCITATE_HORIZONTAL = 2.0f;
constexpr f32 fRESUSCITATE_HEIGHT = 1.0f;
constexpr f32 fRESUSCITATE_MIN_DOT = 0.5f;
constexpr f32 fRESUSCITATE_EYE_HEIGHT = 0.7f;
constexpr f32 fRESUSCITATE_TARGET_HEIGHT = 0.5f;
constexpr u32 uNO_GUID = KELTO_GUID_UNREGISTERED;

// Each start's move identifier, by the move class it starts.
u32 MoveIdOfKind(Talmor_ContextMove eKind, bool bProneRequested)
{
    const char* szClass = nullptr;
    switch (eKind)
    {
    case 1: szClass = "Talmor_Move_Vault"; break;
    case 2: szClass = "Talmor_Move_MantleOn"; break;
    case 3:
    case 7: szClass = "Talmor_Move_ClimbUp"; break;
    case 4: szClass = bProneRequested ? "Talmor_Move_ToCrouch" : "Talmor_Move_EnterCover"; break;
    case 5: szClass = "Talmor_Move_ExitCover"; break;
    case 8: szClass = "Talmor_Move_ToProne"; break;
    case 9: szClass = "Talmor_Move_ToStand"; break;
    case 10: szClass = "Talmor_Move_ToCrouch"; break;
    case 12: szClass = "Talmor_Move_Cover_CornerTurn"; break;
    case 13: szClass = "Talmor_Move_CoverEmerge"; break;
    case 14: szClass = "Talmor_Move_EnterCover"; break;
    case 18: szClass = "Talmor_Move_ToIncapacitated"; break;
    case 19: szClass = "Talmor_Move_ResuscitationStart"; break;
    case 20: szClass = "Talmor_Move_Mount"; break;
    case 21: szClass = "Talmor_Move_Dismount"; break;
    case 22: szClass = "Talmor_Move_GrabBody"; break;
    case 26: szClass = "Talmor_Move_DropBody"; break;
    case 28: szClass = "Talmor_Move_StealthKill"; break;
    case 29: szClass = "Talmor_Move_Cover_StopAtEnd"; break;
    case 30: szClass = "Talmor_Move_Prone_EdgeTurn"; break;
    case 32: szClass = "Talmor_Move_SearchCorpse"; break;
    case 33: szClass = "Talmor_Move_UseCrate"; break;
    default: return 0;
    }
    return Talmor_GetMoveID(szClass);
}

// Going prone, standing up, crouching and going down incapacitated. These need an animation chosen
// by the stance the actor comes from.
bool IsStanceKind(Talmor_ContextMove eKind) { return eKind == 8 || eKind == 9 || eKind == 10 || eKind == 18; }

// The stance an actor comes from: the one it left when it already has the target stance.
u32 FromStance(const Talmor_Actor_MoveTestsHandler::StanceFacts& x, u32 uTarget)
{
    return x.uStance == uTarget ? x.uPreviousStance : x.uStance;
}

// Gathers what the choice of a stance animation depends on, so that the choice itself works
// without an actor.
Talmor_Actor_MoveTestsHandler::StanceFacts StanceFactsOf(Talmor_ClientEntity_Actor& rxActor,
                                                         const Kelto_Vector_3& xDirection)
{
    Talmor_Actor_MoveTestsHandler::StanceFacts x;
    x.uStance = rxActor.GetStance(false);
    x.uPreviousStance = rxActor.WasCrouching()  ? TALMOR_ACTORSTANCE_CROUCHING
                        : rxActor.WasProne()    ? TALMOR_ACTORSTANCE_PRONE
                        : rxActor.WasStanding() ? TALMOR_ACTORSTANCE_STANDING
                        : rxActor.WasIncapacitated() ? TALMOR_ACTORSTANCE_INCAPACITATED
                                                     : TALMOR_ACTORSTANCE_NONE;
    x.uSpeedLevel = static_cast<u32>(rxActor.GetMoveSpeed());
    Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
    rxActor.GetVelocity(xVelocity);
    const Kelto_Vector_3 xForward = Horizontal(rxActor.GetOrientation().GetColumn2());
    // Moving means faster than 0.01, compared as a square, and roughly forwards: 0.7 is about 45
    // degrees from the body's forward axis. Going sideways or backwards thus picks the animations
    // for a stationary actor.
    x.bMoving = xVelocity.MagnitudeSquared() > 0.0001f && Normalised(xVelocity).Dot(xForward) >= 0.7f;
    const u32 uState = rxActor.GetMovementState(false);
    x.bEmerging = uState == 4 || uState == 5 || uState == 6;
    x.xDirection = xDirection;
    return x;
}
} // namespace

void Talmor_MoveTests_Outlet::HandLocally(Talmor_ClientEntity_Actor& rxActor, Kelto_Message* pxMessage)
{
    rxActor.HandleMessage(pxMessage);
}

// The message is handed over here; SendMoveStart and RequestAIMove do not touch it afterwards.
void Talmor_MoveTests_Outlet::Send(Kelto_Message* pxMessage) { Kelto_Network::SendMessage(pxMessage, true, true); }

// Asked for anew at every start, so a replacement takes effect at once.
Talmor_MoveTests_Outlet& Talmor_MoveTests_Outlet::Get()
{
    return s_pxMoveTestsOutlet ? *s_pxMoveTestsOutlet : s_xNetworkOutlet;
}

void Talmor_MoveTests_Outlet::Set(Talmor_MoveTests_Outlet* pxOutlet) { s_pxMoveTestsOutlet = pxOutlet; }

// ---------------------------------------------------------------------------
// Starts

bool Talmor_Actor_MoveTestsHandler::FillStartData(Talmor_ContextMove eKind, const StartFacts& x,
                                                  Talmor_MoveStartData& rxData, bool& rbGuaranteed)
{
    rbGuaranteed = false;
    const u32 uMove = MoveIdOfKind(eKind, x.bProneRequested);
    if (uMove == 0)
    {
        KELTO_ASSERTF(false, "Requested start of unknown move");
        return false;
    }
    rxData.SetMoveHash(uMove);
    // The test direction is the usual auxiliary vector; kinds 13 and 30 replace it further down.
    rxData.m_xAuxiliaryVector = x.xTestDirection;
    u32& A = rxData.m_uAnimationKey;
    u32& B = rxData.m_uMoveBlueprintHash;
    const bool bInCover = x.bInCover, bRunning = x.bRunning;
    switch (eKind)
    {
    case 1:
        // For a vault the blueprint depends on how the actor arrives: from cover, running or
        // standing. The animation key depends also on the variant flag, which holds the side found
        // tight by FitLaterally.
        B = bInCover ? 0x679A7B6A : (bRunning ? 0x9FF132FE : 0x9E788B94);
        A = (bInCover || bRunning) ? (x.bVariant ? 0xC7ADDD7C : 0x49A25A81) : (x.bVariant ? 0xDFF8F904 : 0xCCD2D71F);
        break;
    case 2:
        A = 0xBF86F17D;
        if (bInCover)
            B = 0x317411CB;
        else if (bRunning)
        {
            B = 0x8A4EED9F;
            A = 0xE7D31E5E;
        }
        else
            B = 0x0FD1C153;
        break;
    case 3:
    case 7:
    {
        const bool bHigh = eKind == 7;
        // A climb asks for the weapon to be stowed. Of the kinds in this switch, only the two
        // climbs do.
        rxData.m_bStowWeapon = true;
        A = bHigh ? 0x3154DA5B : 0xD34B9D5B;
        if (bInCover)
            B = bHigh ? 0xF96344AD : 0x9644E1AD;
        else if (bRunning)
        {
            B = bHigh ? 0xE8D17101 : 0x9B764E01;
            A = bHigh ? 0x774952FC : 0x8A45D05A;
        }
        else
            B = bHigh ? 0x45C8EAB1 : 0x451AEDB1;
        break;
    }
    case 5:
        // With a stance change waiting, the exit from cover carries no animation key of its own.
        if (!x.bStanceRequestPending)
        {
            if (bInCover && x.bEmergeSideways && x.bPushTimeZero)
                A = x.bSecondCoverSide ? 0x566E1C85 : 0x92E9FC98;
            else if (!x.bPlainExitFree)
                A = 0xFC836EEA;
        }
        break;
    case 8:
        A = x.bProneShifted ? (x.bWasCrouching ? 0x772AE7C1 : 0x209AEBDD) : 0;
        break;
    case 13:
        if (bInCover)
            rxData.m_xAuxiliaryVector =
                x.bEmergeSideways ? Kelto_Vector_3(1.0f, 0.0f, 0.0f) : Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        break;
    case 18:
        rxData.m_bNoValidPlacement = x.bNoValidPlacement;
        break;
    case 19:
        A = 0x2A6DE81B;
        break;
    case 20:
        A = 0x892B4CE9;
        rxData.m_uTargetGuid = x.uTargetGuid;
        break;
    case 21:
        A = 0x9E22DD7B;
        break;
    case 22:
        rxData.m_uTargetGuid = x.uTargetGuid;
        B = x.uGrabPointHash;
        // The kinds that name another actor as their target, grabbing, dropping and the silent
        // kill, ask for guaranteed delivery. The position, direction and target have been filled
        // in by then.
        rbGuaranteed = true;
        break;
    case 26:
        rxData.m_uTargetGuid = x.uTargetGuid;
        A = x.bVariant ? 0x38E5BA12 : 0x8E398EB5;
        rbGuaranteed = true;
        break;
    case 28:
        rxData.m_uTargetGuid = x.uTargetGuid;
        // The variant flag of a silent kill means a crouching victim, which has its own animation
        // and blueprint.
        if (x.bVariant)
        {
            A = 0x81CA4C69;
            B = 0x9B4A7182;
        }
        else
        {
            B = 0x9356C105;
            A = 0x5DBB8516;
        }
        rbGuaranteed = true;
        break;
    case 30:
        rxData.m_xAuxiliaryVector = x.xFacing;
        break;
    case 32:
        A = 0x22330324;
        break;
    case 33:
        A = 0xEF57FA9C;
        break;
    default:
        // 4, 9, 10, 12, 14 and 29 carry their identifier only.
        break;
    }
    return true;
}

// Chooses the animation key from the stance the actor comes from, its speed level and whether it
// moves forwards. False says there is no animation for this change, for example from incapacitated
// straight to standing. Kinds without stance animations return true with a key of zero.
bool Talmor_Actor_MoveTestsHandler::ChooseStanceAnimationKey(Talmor_ContextMove eKind, const StanceFacts& x, u32& ruKey)
{
    ruKey = 0;
    const bool bMoving = x.bMoving;
    switch (eKind)
    {
    case 5:
        if (x.bEmerging)
        {
            if (x.uStance == TALMOR_ACTORSTANCE_CROUCHING)
                return false;
            ruKey = 0xCC8ACC4F;
        }
        else if (x.uSpeedLevel == 0 && x.xDirection.z == 0.0f)
            ruKey = 0x31A89E51;
        else if (x.xDirection.z > 0.0f)
            ruKey = 0x5656A6FB;
        else if (x.xDirection.z < 0.0f)
            ruKey = 0x4F83447F;
        else
            ruKey = 0x960F1702;
        return true;
    case 8:
        switch (FromStance(x, TALMOR_ACTORSTANCE_PRONE))
        {
        case TALMOR_ACTORSTANCE_INCAPACITATED: ruKey = 0x083A40F3; break;
        case TALMOR_ACTORSTANCE_CROUCHING: ruKey = (x.uSpeedLevel == 2 && bMoving) ? 0x62CE588F : 0x772AE7C1; break;
        case TALMOR_ACTORSTANCE_STANDING:
            ruKey = (x.uSpeedLevel == 1 && bMoving)   ? 0x4ADB6550
                    : (x.uSpeedLevel >= 2 && bMoving) ? 0x23F47B12
                                                      : 0x209AEBDD;
            break;
        default: return false;
        }
        return true;
    case 9:
        switch (FromStance(x, TALMOR_ACTORSTANCE_STANDING))
        {
        case TALMOR_ACTORSTANCE_PRONE: ruKey = (x.uSpeedLevel == 2 && bMoving) ? 0x87B1AEE4 : 0x995C50B9; break;
        case TALMOR_ACTORSTANCE_CROUCHING: ruKey = (x.uSpeedLevel == 2 && bMoving) ? 0xD25617FA : 0xCC8ACC4F; break;
        default: return false;
        }
        return true;
    case 10:
        switch (FromStance(x, TALMOR_ACTORSTANCE_CROUCHING))
        {
        case TALMOR_ACTORSTANCE_INCAPACITATED: ruKey = 0xEC0625AF; break;
        case TALMOR_ACTORSTANCE_PRONE: ruKey = (x.uSpeedLevel == 2 && bMoving) ? 0x2247575E : 0x28896177; break;
        case TALMOR_ACTORSTANCE_STANDING: ruKey = (x.uSpeedLevel >= 1 && bMoving) ? 0xFD898CF2 : 0xDFBAD805; break;
        default: return false;
        }
        return true;
    // Going down has a key for every stance, as the default covers those not named. This change is
    // never refused here.
    case 18:
        switch (FromStance(x, TALMOR_ACTORSTANCE_INCAPACITATED))
        {
        case TALMOR_ACTORSTANCE_CROUCHING: ruKey = 0x54A31EF9; break;
        case TALMOR_ACTORSTANCE_PRONE: ruKey = 0x6E069963; break;
        default: ruKey = 0xD74B4715; break;
        }
        return true;
    default:
        return true;
    }
}

// Two conditions must hold: there is a key for the change, and the actor's animation set has an
// entry under that key. ruKey is set only if both do. Other kinds pass with a key of zero, since
// they do not depend on it.
bool Talmor_Actor_MoveTestsHandler::IsStanceAnimationAvailable(Talmor_ContextMove eKind,
                                                               Talmor_ClientEntity_Actor* pxActor,
                                                               const Kelto_Vector_3& xDirection, u32& ruKey)
{
    ruKey = 0;
    if (!IsStanceKind(eKind) && eKind != eMOVE_EXIT_COVER)
        return true;
    if (!pxActor)
        return false;
    const Kelto_Blueprint* pxSet = Kelto_Blueprint_System::GetBlueprint(uANIMSET_BLUEPRINT_TYPE, pxActor->GetAnimSetHash());
    if (!pxSet)
        return false;
    u32 uKey = 0;
    if (!ChooseStanceAnimationKey(eKind, StanceFactsOf(*pxActor, xDirection), uKey) || uKey == 0)
        return false;
    if (pxSet->GetBlueprintValueHash(uKey, 0) == 0)
        return false;
    ruKey = uKey;
    return true;
}

Talmor_Actor_MoveTestsHandler::StartFacts Talmor_Actor_MoveTestsHandler::GatherStartFacts() const
{
    StartFacts x;
    x.bInCover = (m_uStateFlags & STATE_HAS_MOVEMENT_STATE) != 0;
    x.bRunning = (m_uStateFlags & STATE_STANDING) && (m_uStateFlags & STATE_SPEED_MASK) == 2;
    x.bVariant = (m_uTestFlags & TEST_VARIANT) != 0;
    x.bProneShifted = (m_uTestFlags & TEST_PRONE_SHIFTED) != 0;
    x.bNoValidPlacement = (m_uTestFlags & TEST_NO_PLACEMENT) != 0;
    x.bEmergeSideways = (m_uTestFlags & TEST_EMERGE_SIDEWAYS) != 0;
    x.bPushTimeZero = m_fCoverPushTime == 0.0f;
    x.uGrabPointHash = m_uGrabPointHash;
    x.xTestDirection = m_xTestDirection;
    x.xFacing = m_xFacingDirection;
    // With an actor present, its live movement state replaces the value of bInCover taken from the
    // flags above.
    if (m_pxActor)
    {
        const u32 uRequest = m_pxActor->GetTransitionStance();
        x.bProneRequested = uRequest == TALMOR_ACTORSTANCE_PRONE;
        x.bStanceRequestPending = uRequest != TALMOR_ACTORSTANCE_NONE;
        x.bWasCrouching = m_pxActor->WasCrouching();
        const u32 uState = m_pxActor->GetMovementState(false);
        x.bSecondCoverSide = uState == 2 || uState == 12;
        x.bInCover = uState != 0;
        // This runs a physics sweep, so it is done for each start, whatever the kind.
        x.bPlainExitFree = IsPlainExitFree();
    }
    return x;
}

// Builds the record, lets the local actor handle it first and sends it afterwards. True means that
// the move has started here, even if nothing could be sent. Used by StartMove, which has prepared
// the start position and direction.
bool Talmor_Actor_MoveTestsHandler::SendMoveStart(Talmor_ContextMove eKind)
{
    if (!m_pxActor)
        return false;
    StartFacts xFacts = GatherStartFacts();
    switch (eKind)
    {
    case eMOVE_MOUNT: xFacts.uTargetGuid = m_pxActor->GetTurretGuid(); break;
    case eMOVE_GRAB_BODY: xFacts.uTargetGuid = m_pxActor->GetCarriedBodyGuid(); break;
    case eMOVE_DROP_BODY: xFacts.uTargetGuid = m_pxActor->GetCarriedBodyGuid(); break;
    case eMOVE_STEALTH_KILL: xFacts.uTargetGuid = m_pxActor->GetStealthKillVictimGuid(); break;
    default: break;
    }
    Talmor_MoveStartData xData;
    xData.Clear();
    xData.m_xStartPosition = m_xMoveStartPosition;
    xData.m_xStartDirection = m_xMoveStartDirection;
    bool bGuaranteed = false;
    if (!FillStartData(eKind, xFacts, xData, bGuaranteed))
        return false;
    // A mounted actor stands, so the stance is changed before the move is handled. In the same way
    // the cover state is cleared before an exit is handled.
    if (eKind == eMOVE_MOUNT && !m_pxActor->IsStanding())
        m_pxActor->ChangeStance(TALMOR_ACTORSTANCE_STANDING, true);
    if (eKind == eMOVE_EXIT_COVER)
        m_pxActor->SetMovementState(0);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, Talmor_MoveStartData::uSIZE, 0);
    if (!pxMessage)
        return false;
    u8* pucData = static_cast<u8*>(pxMessage->GetData());
    xData.Write(pucData);
    const u32 uGuid = m_pxActor->GetGuid();
    pxMessage->SetFromGuid(uGuid);
    pxMessage->SetToGuid(uGuid);
    Talmor_MoveTests_Outlet& rxOutlet = Talmor_MoveTests_Outlet::Get();
    rxOutlet.HandLocally(*m_pxActor, pxMessage);
    if (eKind == eMOVE_GRAB_BODY)
    {
        // The server checks the body is free before anyone else sees the grab, so the others hear of it
        // from the server rather than from this machine.
        u8 aucRecord[Talmor_MoveStartData::uSIZE];
        // pucData points into the message, so the record is copied out before that message is
        // freed.
        std::memcpy(aucRecord, pucData, sizeof(aucRecord));
        Kelto_Network::FreeMessage(pxMessage);
        pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_GRAB_BODY, sizeof(aucRecord), 0);
        if (!pxMessage)
            return true;
        std::memcpy(pxMessage->GetData(), aucRecord, sizeof(aucRecord));
        pxMessage->SetFromGuid(uGuid);
        pxMessage->SetToGuid(uGuid);
    }
    else
    {
        // The copy handled locally has flag 0 unset and the one sent has it set. The record is
        // therefore written into the same message a second time, after the local handling.
        xData.SetFlag0(true);
        xData.Write(pucData);
    }
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    rxOutlet.Send(pxMessage);
    return true;
}

// Starts what the tests have offered. With bFromCover the cover move and its position and
// direction are copied over first. False means that no move started, which includes cases where
// the actor's state was switched directly because no animation is needed. On success both offers
// are cleared, so the same move does not start twice.
bool Talmor_Actor_MoveTestsHandler::StartMove(bool bFromCover)
{
    if (m_eContextMove == 0 && m_eCoverMove == 0)
        return false;
    if (bFromCover)
    {
        m_eContextMove = m_eCoverMove;
        m_xMoveStartPosition = m_xCoverMovePosition;
        m_xMoveStartDirection = m_xCoverMoveDirection;
        // The emerge remembers where it left cover and which way the wall was, to come back to it.
        if (m_eCoverMove == eMOVE_COVER_EMERGE)
        {
            m_xCoverMoveDirection = m_xFacingDirection;
            m_xCoverMovePosition = m_xPosition;
        }
        else
            m_xCoverMovePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }
    const Talmor_ContextMove eKind = m_eContextMove;
    u32 uKey = 0;
    if (IsStanceKind(eKind) && !IsStanceAnimationAvailable(eKind, m_pxActor, Kelto_Vector_3(0.0f, 0.0f, 0.0f), uKey))
        return false;
    if (m_pxActor)
    {
        switch (eKind)
        {
        case eMOVE_EXIT_COVER:
            // Without an animation for the exit, or with the view already pointing out of cover,
            // the state is simply cleared.
            if (!IsStanceAnimationAvailable(eKind, m_pxActor, m_xMoveStartDirection, uKey) || TestEmergeDirection())
            {
                // Leaving cover without a move: the stance asked for meanwhile follows at once.
                m_pxActor->SetMovementState(0);
                const u32 uRequest = m_pxActor->GetTransitionStance();
                if (uRequest != TALMOR_ACTORSTANCE_NONE)
                {
                    // The request is cleared before the stance changes, so that it is not carried
                    // out a second time.
                    m_pxActor->SetTransitionStance(TALMOR_ACTORSTANCE_NONE);
                    m_pxActor->ChangeStance(uRequest, false);
                }
                return false;
            }
            break;
        case eMOVE_COVER_EMERGE:
            if (TestEmergeDirection())
            {
                // Emerging without a move, the view starts from where the body is.
                if (Talmor_Actor_Camera* pxCamera = m_pxActor->GetCamera())
                {
                    pxCamera->SetPosition(m_pxActor->GetPosition());
                    pxCamera->SetOrientation(m_pxActor->GetOrientation());
                }
                m_pxActor->SetMovementState(4);
                return false;
            }
            break;
        case eMOVE_REENTER_COVER:
            if (m_pxActor->GetMovementState(false) == 4 && m_xFacingDirection.Dot(m_xCoverMoveDirection) == 1.0f)
            {
                m_pxActor->SetMovementState(11);
                return false;
            }
            break;
        default:
            // Another move started from outside cover ends the movement state; one that comes from
            // cover keeps it.
            if (!bFromCover)
                m_pxActor->SetMovementState(0);
            break;
        }
    }
    // Only going prone keeps the slope in its direction, as the body lies along the ground. Other
    // moves start level.
    if (eKind != eMOVE_PRONE)
        m_xMoveStartDirection = Horizontal(m_xMoveStartDirection);
    if (!SendMoveStart(eKind))
        return false;
    // This mark keeps UpdateMoveTests from offering or starting something else until the actor
    // clears it.
    m_uTestFlags |= TEST_MOVE_STARTED;
    m_eContextMove = 0;
    m_eCoverMove = 0;
    m_xMoveStartPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (m_pxPlayerSide)
        m_pxPlayerSide->ClearPrompts();
    return true;
}

// Sets up a change of stance without testing for room. The caller still has to call StartMove. A
// waiting cover move is dropped, since the stance is to come first.
void Talmor_Actor_MoveTestsHandler::ForceStanceMove(u32 uStance)
{
    // Indexed by the stance value: 0 crouching, 1 prone, 2 standing, 3 incapacitated. The order
    // must match the stance constants.
    static const Talmor_ContextMove aeKinds[4] = {eMOVE_CROUCH, eMOVE_PRONE, eMOVE_STAND, eMOVE_INCAPACITATED};
    if (uStance > 3)
    {
        KELTO_ASSERTF(false, "Forcing a move stance with invalid stance given as a parameter");
        m_eContextMove = 0;
        return;
    }
    m_xMoveStartPosition = m_xPosition;
    m_xMoveStartDirection = m_xFacingDirection;
    m_eCoverMove = 0;
    m_eContextMove = aeKinds[uStance];
}

// Unlike the other tests this one starts its move itself and returns nothing; UpdateContextMoves
// sees from TEST_MOVE_STARTED whether it did.
void Talmor_Actor_MoveTestsHandler::TestDismount()
{
    if (!m_pxActor || !m_pxActor->IsOnTurret())
        return;
    m_eContextMove = eMOVE_DISMOUNT;
    StartMove(false);
}

// Makes the offer without a test of its own: whoever calls has found the corpse already. Only the
// kind and direction are set, and the start position stays as it was. OfferUseCrate works the same
// way.
bool Talmor_Actor_MoveTestsHandler::OfferSearchCorpse(const Kelto_Vector_3& xDirection)
{
    m_eContextMove = eMOVE_SEARCH_CORPSE;
    m_xMoveStartDirection = xDirection;
    return true;
}

bool Talmor_Actor_MoveTestsHandler::OfferUseCrate(const Kelto_Vector_3& xDirection)
{
    m_eContextMove = eMOVE_USE_CRATE;
    m_xMoveStartDirection = xDirection;
    return true;
}

// The target must be within 2 metres horizontally and 1 metre in height, roughly in view and in
// line of sight. bForce drops only the condition about the view.
bool Talmor_Actor_MoveTestsHandler::TestResuscitate(Talmor_ClientEntity_Actor* pxTarget, bool bForce)
{
    if (!pxTarget)
        return false;
    const Kelto_Vector_3 d = pxTarget->GetPosition() - m_xPosition;
    const Kelto_Vector_3 h(d.x, 0.0f, d.z);
    if (std::fabs(d.y) > fRESUSCITATE_HEIGHT || h.Magnitude() > fRESUSCITATE_HORIZONTAL)
        return false;
    // A dot product of 0.5 is 60 degrees to either side. If the actor stands almost exactly over
    // the target there is no usable direction, and the view is not asked about.
    if (!bForce && h.MagnitudeSquared() > 0.00001f && m_xViewDirection.Dot(Normalised(h)) < fRESUSCITATE_MIN_DOT)
        return false;
    const Kelto_Vector_3 xFrom = m_xPosition + Up(fRESUSCITATE_EYE_HEIGHT);
    const Kelto_Vector_3 xTo = pxTarget->GetPosition() + Up(fRESUSCITATE_TARGET_HEIGHT);
    const Kelto_Vector_3 xRay = xTo - xFrom;
    const f32 fLength = xRay.Magnitude();
    if (fLength > 0.0f)
    {
        const Kelto_LOS_InputData xInput(xFrom, Normalised(xRay), m_uActorGuid, fLength);
        const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorldAndEntities(xInput);
        // Hitting the target itself is fine; another entity or the world in between is not. Only
        // this refusal clears an offer made earlier, while the checks above leave it standing.
        if (pxResult && (pxResult->m_bHitWorld ||
                         (pxResult->m_uEntityHit != Kelto_LOS::uNO_ENTITY && pxResult->m_uEntityHit != pxTarget->GetGuid())))
        {
            m_eContextMove = 0;
            return false;
        }
    }
    m_eContextMove = eMOVE_RESUSCITATE;
    return true;
}

// ---------------------------------------------------------------------------
// The scan

void Talmor_Actor_MoveTestsHandler::RunCandidateTests()
{
    // Without a direction, as when the stick is at rest, there is nothing to probe along.
    if (IsZero(m_xTestDirection))
        return;
    // Brings the orientation in line with the direction, because the box tests use one and the
    // probes the other. The tests then run in order of priority, and the first to make an offer
    // keeps the later ones from running. UpdateContextMoves may call this up to three times a
    // frame with different directions.
    SetTestDirection(m_xTestDirection);
    if (m_eContextMove == 0 && !(m_uTestFlags & TEST_SKIP_TURRET))
    {
        m_usTestFilter = 0;
        TestTurretMount();
    }
    if (m_eContextMove == 0 && !(m_uTestFlags & TEST_SKIP_VAULT))
        TestVaultAndMantle();
    if (m_eContextMove == 0 && !(m_uTestFlags & TEST_SKIP_CLIMB))
        TestClimbUp(false);
    if (m_eContextMove == 0 && !(m_uTestFlags & TEST_SKIP_CLIMB))
        TestClimbUp(true);
    // The vault and climb tests leave FILTER_MOVES set, so the filter is cleared for the tests
    // that follow.
    m_usTestFilter = 0;
    if (m_eContextMove == 0 && !(m_uTestFlags & TEST_SKIP_BODY_GRAB))
        TestBodyGrab();
    if (m_eContextMove == 0 && !(m_uTestFlags & TEST_SKIP_STEALTH_KILL))
        TestStealthKill();
}

// The player's scan for one frame: cover first, then the other moves along up to three directions,
// then either a start or the prompts. UpdateMoveTests calls it outside cover and
// UpdateCoverMovement calls it inside, so it has to deal with both.
void Talmor_Actor_MoveTestsHandler::UpdateContextMoves()
{
    if (!m_pxActor || !m_pxActor->IsPlayer())
        return;
    Talmor_MoveTests_PlayerSide* pxSide = m_pxPlayerSide;
    const bool bInput = pxSide && pxSide->HasInputHandler();
    const bool bHasMovementState = m_pxActor->GetMovementState(false) != 0;
    bool bPrompted = true;
    bool bWasExit = false;
    // Out of cover an old cover offer has no meaning. If that offer was the exit, cover is not
    // searched for again this frame, or the actor could go straight back in.
    if (!bHasMovementState)
    {
        bWasExit = m_eCoverMove == eMOVE_EXIT_COVER;
        m_eCoverMove = 0;
    }
    // Without prompting, the moves are tested only while the context control is held.
    if (pxSide && !pxSide->IsContextMovePrompted() && bInput && !pxSide->IsControlHeld(CONTROL_CONTEXT_MOVE))
        bPrompted = false;

    // Cover first: a wall to take cover at is asked for with its own control.
    const bool bCoverHeld = bInput && pxSide->IsControlHeld(CONTROL_COVER);
    const bool bCamera = pxSide && pxSide->HasCamera() && !pxSide->HasSpecialView();
    if ((bCoverHeld || bPrompted) && !bWasExit && !m_pxActor->IsOnTurret() && !(pxSide && pxSide->IsExternallyControlled()))
    {
        SetTestDirection(m_xFacingDirection);
        m_usTestFilter = FILTER_COVER;
        const bool bPronePending = m_pxActor->GetTransitionStance() == TALMOR_ACTORSTANCE_PRONE;
        // TestEnterCover sweeps many rays and stores its offer, so it comes after the cheap
        // checks. If it succeeds with neither the control held nor prone pending, the offer stays
        // in m_eCoverMove for the prompt and is not started.
        if (!bHasMovementState && !m_pxActor->IsCarryingBody() && pxSide && !pxSide->IsItemInUse() &&
            !pxSide->IsAimingThroughSights() && bCamera && TestEnterCover() && (bCoverHeld || bPronePending))
        {
            m_eCoverMove = eMOVE_ENTER_COVER;
            if (m_pxActor->IsProne())
            {
                // The cover is entered once the actor has crouched.
                m_pxActor->SetTransitionStance(TALMOR_ACTORSTANCE_PRONE);
                m_pxActor->RequestCrouchToggle();
            }
            else if (!m_pxActor->IsPlayingStanceChangeMove() || !m_pxActor->WasProne())
            {
                m_pxActor->SetTransitionStance(TALMOR_ACTORSTANCE_NONE);
                StartMove(true);
                bPrompted = false;
            }
        }
    }
    if (bPrompted && (m_pxActor->IsProne() || m_pxActor->GetTransitionStance() != TALMOR_ACTORSTANCE_NONE))
        bPrompted = false;

    m_eContextMove = 0;
    // The skip flags last for one scan. They are set again at once if a busy weapon or a carried
    // body rules these moves out.
    m_uTestFlags &= ~(TEST_SKIP_CLIMB | TEST_SKIP_VAULT | TEST_SKIP_BODY_GRAB | TEST_SKIP_STEALTH_KILL | TEST_SKIP_TURRET);
    if ((pxSide && pxSide->IsWeaponBusy()) || m_pxActor->IsCarryingBody())
        m_uTestFlags |= TEST_SKIP_CLIMB | TEST_SKIP_VAULT | TEST_SKIP_BODY_GRAB | TEST_SKIP_STEALTH_KILL | TEST_SKIP_TURRET;
    m_uTestFlags &= ~TEST_VARIANT;

    SetTestDirection(m_xMoveInputDirection);
    m_usTestFilter = 0;
    if (bPrompted && !m_pxActor->IsOnTurret() && bCamera)
    {
        if (bHasMovementState)
        {
            // In cover the body faces out, so the obstacle to test is behind it.
            SetTestDirection(-m_xFacingDirection);
            m_uTestFlags |= TEST_SKIP_STEALTH_KILL | TEST_SKIP_TURRET;
            RunCandidateTests();
        }
        else if (m_pxActor->IsCarryingBody())
        {
            SetTestDirection(m_xFacingDirection);
            TestDropBody();
        }
        else
        {
            // With the built-in 10 degrees the cosine is 0.985. A further direction is tried only
            // if it differs from the previous one by more than that, since the sweeps would give
            // much the same answer.
            const f32 fSecond = std::cos(P().fSecondDirectionAngle);
            RunCandidateTests();
            if (m_eContextMove == 0)
            {
                const Kelto_Vector_3 xPrevious = m_xMoveInputDirection;
                SetTestDirection(m_xViewDirection);
                if (xPrevious.Dot(m_xViewDirection) < fSecond)
                    RunCandidateTests();
            }
            // The body's own facing is the last choice, and only while standing still.
            if (m_eContextMove == 0 && (m_uStateFlags & STATE_SPEED_MASK) == 0)
            {
                SetTestDirection(m_xFacingDirection);
                if (m_xViewDirection.Dot(m_xFacingDirection) < fSecond)
                    RunCandidateTests();
            }
        }
    }

    // An interaction that has already been found takes the control, so no context move starts and
    // no prompts are shown.
    if (!bInput || pxSide->HasFoundInteraction())
        return;
    bool bStarted = false;
    if (pxSide->IsControlHeld(CONTROL_CONTEXT_MOVE))
    {
        // Grabbing and dropping a body have their own control and are left out here.
        if (m_eContextMove != 0 && m_eContextMove != eMOVE_GRAB_BODY && m_eContextMove != eMOVE_DROP_BODY)
            bStarted = StartMove(false);
        else if (m_eContextMove == 0)
        {
            // TestDismount returns nothing, so the start mark is compared before and after the
            // call.
            const bool bWasStarted = (m_uTestFlags & TEST_MOVE_STARTED) != 0;
            TestDismount();
            bStarted = !bWasStarted && (m_uTestFlags & TEST_MOVE_STARTED) != 0;
        }
    }
    else if (pxSide->IsControlHeld(CONTROL_CARRY_CORPSE) &&
             (m_eContextMove == eMOVE_GRAB_BODY || m_eContextMove == eMOVE_DROP_BODY))
        bStarted = StartMove(false);
    // When a move has started, StartMove has already cleared the prompts.
    if (!bStarted)
        pxSide->ShowPrompts(m_eContextMove, m_eCoverMove);
}

// ---------------------------------------------------------------------------
// AI requests

Kelto_Vector_3 Talmor_Actor_MoveTestsHandler::GetAIOffsetA() { return P().xAIOffsetA; }

Kelto_Vector_3 Talmor_Actor_MoveTestsHandler::GetAIOffsetB() { return P().xAIOffsetB; }

// Starts a move for an AI actor straight away, without the room tests a player's move goes
// through; the AI has to choose a sensible place itself. The record is filled in directly, handled
// locally and then sent, as in SendMoveStart. Players are refused, as are kinds the AI has no use
// for.
bool Talmor_Actor_MoveTestsHandler::RequestAIMove(Talmor_ContextMove eKind, Talmor_ClientEntity_Actor* pxActor,
                                                  u32 uTargetGuid, const Kelto_Vector_3* pxPosition, bool bOffsetA)
{
    if (!pxActor || pxActor->IsPlayer())
        return false;
    const u32 uGuid = pxActor->GetGuid();
    Talmor_MoveStartData xData;
    xData.Clear();
    xData.m_xStartPosition = pxActor->GetPosition();
    xData.m_xStartDirection = pxActor->GetOrientation().GetColumn2();
    switch (eKind)
    {
    case eMOVE_PRONE:
    case eMOVE_STAND:
    case eMOVE_CROUCH:
    case eMOVE_INCAPACITATED:
        if (!IsStanceAnimationAvailable(eKind, pxActor, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xData.m_uAnimationKey))
            return false;
        if (pxPosition)
            xData.m_xStartPosition = *pxPosition;
        break;
    case eMOVE_RESUSCITATE:
        if (pxActor->IsCarryingBody())
            return false;
        xData.m_uAnimationKey = 0x2A6DE81B;
        break;
    case eMOVE_MOUNT:
    {
        Talmor_ClientEntity_Turret* pxTurret = Talmor_ClientEntity_Turret::FindByGUID(uTargetGuid);
        // An actor already on a turret has to dismount first.
        if (!pxTurret || pxActor->IsOnTurret() || uTargetGuid == uGuid)
            return false;
        // The turret is stored on the actor before the message is handled, so the move finds it
        // there. The carried body is stored beforehand in the same way.
        pxActor->SetTurretGuids(uTargetGuid, pxActor->GetMountedTurretGuid());
        xData.m_xStartPosition = pxTurret->GetPosition();
        xData.m_xStartDirection = pxTurret->GetOrientation().GetColumn2();
        xData.m_uAnimationKey = 0x892B4CE9;
        xData.m_uTargetGuid = uTargetGuid;
        break;
    }
    case eMOVE_DISMOUNT:
        xData.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        xData.m_uTargetGuid = uTargetGuid;
        break;
    case eMOVE_GRAB_BODY:
    {
        // A grab of oneself would start a second move inside the actor's own first one.
        Talmor_ClientEntity_Actor* pxBody = Talmor_ClientEntity_Actor::FindByGUID(uTargetGuid);
        if (!pxBody || pxBody == pxActor)
            return false;
        xData.m_xStartDirection = Horizontal(pxBody->GetOrientation().GetColumn2());
        xData.m_xStartPosition = pxBody->GetPosition();
        pxActor->SetCarriedBodyGuid(uTargetGuid);
        // The two offset blueprints describe different sides of a body; bOffsetA says which one
        // the AI walked up to.
        xData.m_uMoveBlueprintHash = bOffsetA ? P().uAIOffsetBlueprintA : P().uAIOffsetBlueprintB;
        xData.m_uTargetGuid = uTargetGuid;
        break;
    }
    case eMOVE_DROP_BODY:
        if (!pxActor->IsCarryingBody() || uTargetGuid == uGuid)
            return false;
        xData.m_uAnimationKey = 0x8E398EB5;
        xData.m_uTargetGuid = uTargetGuid;
        break;
    default:
        KELTO_ASSERTF(false, "AI requested a move it should not have access to!!");
        return false;
    }
    xData.SetMoveHash(MoveIdOfKind(eKind, false));
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, Talmor_MoveStartData::uSIZE, 0);
    if (!pxMessage)
        return false;
    u8* pucData = static_cast<u8*>(pxMessage->GetData());
    xData.Write(pucData);
    pxMessage->SetFromGuid(uGuid);
    pxMessage->SetToGuid(uGuid);
    Talmor_MoveTests_Outlet& rxOutlet = Talmor_MoveTests_Outlet::Get();
    rxOutlet.HandLocally(*pxActor, pxMessage);
    // Flag 0 is set only in the copy that is sent, as in SendMoveStart.
    xData.SetFlag0(true);
    xData.Write(pucData);
    rxOutlet.Send(pxMessage);
    return true;
}

// ---------------------------------------------------------------------------
// Turrets, bodies and silent kills

namespace
{
// The same construction as in TestBox: the middle of the limits, turned into the world, becomes
// the offset of the box from its position.
Kelto_OBB OrientedBox(const Kelto_Bounding_Box& xBox, const Kelto_Matrix_3x3& xOrientation)
{
    const Kelto_Vector_3 xHalf((xBox.MaxX - xBox.MinX) * 0.5f, (xBox.MaxY - xBox.MinY) * 0.5f,
                               (xBox.MaxZ - xBox.MinZ) * 0.5f);
    const Kelto_Vector_3 xCentre((xBox.MaxX + xBox.MinX) * 0.5f, (xBox.MaxY + xBox.MinY) * 0.5f,
                                 (xBox.MaxZ + xBox.MinZ) * 0.5f);
    return Kelto_OBB(Kelto_AVector3(xHalf), Kelto_AVector3(ToWorld(xOrientation, xCentre)),
                     Kelto_AMatrix3x3(xOrientation));
}

// A sweep of every kind of body and the environment, that ignores two handles.
MoveTestSweep SweepAll(const Kelto_OBB& xShape, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDisplacement,
                       s32 iKind, s32 iIgnore, s32 iIgnoreToo, bool bSecondGrid = true)
{
    Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(xStart), Kelto_AVector3(xDisplacement), xShape, iKind,
                                       Talmor_Actor_MoveTestsHandler::usIGNORED_POLYGONS, true, true, bSecondGrid,
                                       false, true, true, 0xFFFFFFFFu, 0xFFFFFFFFu);
    xQuery.SetIgnoreHandle(iIgnore);
    xQuery.SetSecondIgnoreHandle(iIgnoreToo);
    const Kelto_Physics_MovementQueryResult xResult(xQuery);
    return SweepOf(xResult);
}

// -1 for an actor without a physics body. TestStealthKill checks for this, since such a victim
// cannot be ignored by handle.
s32 PhysicsHandleOf(Talmor_ClientEntity_Actor& rxActor)
{
    const Kelto_Physics_Object* pxBody = rxActor.GetPhysicsObject();
    return pxBody ? pxBody->GetHandle() : -1;
}
} // namespace

// Looks for the first free turret that the player stands behind, looks towards and can reach. The
// result does not depend on the test direction, so the skip flag is set in each case where the
// search ends, and a second pass in the same scan does not repeat it.
bool Talmor_Actor_MoveTestsHandler::TestTurretMount()
{
    const Parameters& x = P();
    const f32 fOffset = s_xMoveTestConsole.fTurretTestOffset;
    const f32 fHalf = 2.0f * x.fTestMargin;
    for (Kelto_HashedList_It<Talmor_ClientEntity_Turret> xIt(&Talmor_ClientEntity_Turret::GetList(), true);
         !xIt.IsFinished(); xIt.Next())
    {
        Talmor_ClientEntity_Turret* pxTurret = xIt.GetCurrent();
        if (!pxTurret || pxTurret->IsDead() || pxTurret->GetOccupierGuid() != uNO_GUID)
            continue;
        const Kelto_Vector_3 T = pxTurret->GetPosition();
        const Kelto_Matrix_3x3 xTurretOrientation = pxTurret->GetOrientation();
        const Kelto_Vector_3 f = xTurretOrientation.GetColumn2();
        // g leads to a point slightly in front of the turret and not to its centre, which keeps
        // the direction stable when the player stands very close.
        Kelto_Vector_3 g = T + f * fOffset - m_xPosition;
        const f32 l = g.Magnitude();
        g = Normalised(g);
        // With the built-in angles the way there must be within 30 degrees of the turret's forward
        // axis, which means coming from behind, and within 22.5 degrees of the view.
        if (l > x.fTurretMountDistance + fOffset || g.Dot(f) <= std::cos(x.fTurretFacingAngle) ||
            m_xViewDirection.Dot(g) <= std::cos(x.fTurretApproachAngle))
            continue;
        const s32 iTurretHandle = pxTurret->GetPhysicsHandle();
        // A cube with a half extent of 0.2 at the built-in margin, carried 0.3 above the ground,
        // stops short of the point by the offset. The turret and the actor are ignored; whatever
        // else is met blocks the approach.
        const MoveTestSweep xSweep = SweepAll(Kelto_OBB(fHalf), m_xPosition + Up(fHalf + x.fTestMargin),
                                              g * (l - fOffset), 1, m_iPhysicsHandle, iTurretHandle);
        if (!IsZero(xSweep.xNormal))
            continue;
        // The first turret in reach with a clear approach is the only one that counts.
        Kelto_Bounding_Box xStanding;
        bool bFits = true;
        if (PostureBox(uDESCRIPTOR_STANDING, xStanding))
        {
            // The feet are lifted by the margin, or the floor under the turret would count as an
            // obstacle. Without a standing posture in the level, the room is not tested.
            xStanding.MaxY -= x.fTestMargin;
            const MoveTestSweep xFit = SweepAll(OrientedBox(xStanding, xTurretOrientation), T, f * 0.01f, 0,
                                                m_iPhysicsHandle, iTurretHandle);
            bFits = xFit.fTravelled != 0.0f;
        }
        m_uTestFlags |= TEST_SKIP_TURRET;
        if (!bFits)
            return false;
        m_eContextMove = eMOVE_MOUNT;
        m_xMoveStartPosition = T;
        m_xMoveStartDirection = f;
        if (m_pxActor)
            m_pxActor->SetTurretGuids(pxTurret->GetGuid(), m_pxActor->GetMountedTurretGuid());
        return true;
    }
    m_uTestFlags |= TEST_SKIP_TURRET;
    // With no turret in reach the remembered one is cleared, so a later mount cannot go to an old
    // target.
    if (m_pxActor)
        m_pxActor->SetTurretGuids(uNO_GUID, m_pxActor->GetMountedTurretGuid());
    return false;
}

// Looks for a dead or downed AI body that the player can reach at one of its grab points. The
// points come from the animation set of the player's actor, and without points there is no grab.
// The first body that can be reached wins; it need not be the nearest.
bool Talmor_Actor_MoveTestsHandler::TestBodyGrab()
{
    if (!m_pxActor)
        return false;
    const Parameters& x = P();
    // Cleared first, so that a failed search leaves no body remembered.
    m_pxActor->SetCarriedBodyGuid(uNO_GUID);
    const Kelto_Blueprint* pxSet = Kelto_Blueprint_System::GetBlueprint(uANIMSET_BLUEPRINT_TYPE, m_pxActor->GetAnimSetHash());
    Kelto_Collection_Vector<Kelto_Hash_ID> xPoints;
    if (!pxSet || pxSet->ReadArrayParameter(uGRAB_POINT_LIST, uGRAB_POINT_DIGITS, xPoints) == 0)
        return false;
    const Kelto_Physics_Object* pxOwnBody = m_pxActor->GetPhysicsObject();
    const Kelto_CollisionObject* pxProxy = pxOwnBody ? pxOwnBody->GetCollisionProxyData() : nullptr;
    if (!pxProxy)
        return false;
    const Kelto_OBB xOwnBox = OrientedBox(pxProxy->GetBoundingBox(), m_pxActor->GetOrientation());
    const Kelto_Vector_3 xStart = m_xPosition + Up(x.fTestMargin);
    for (Kelto_HashedList_It<Talmor_ClientEntity_Actor> xIt(&Talmor_ClientEntity_Actor::GetRagdollList(), true);
         !xIt.IsFinished(); xIt.Next())
    {
        Talmor_ClientEntity_Actor* pxBody = xIt.GetCurrent();
        if (!pxBody || pxBody == m_pxActor || !pxBody->IsAI())
            continue;
        Kelto_Vector_3 B = pxBody->GetPosition();
        {
            // The position of a limp body may lie above the ground, so it is lowered onto the
            // world below if that is less than a metre away. Distances and grab points then start
            // from the ground.
            const Kelto_LOS_InputData xInput(B, s_xDOWN, 0, fBODY_GROUND_SEARCH, false, usIGNORED_POLYGONS);
            Kelto_LOS_Result xResult;
            xResult.Initialise(fBODY_GROUND_SEARCH);
            if (Kelto_LOS::QueryStaticWorld(xInput, xResult) && xResult.m_fDistanceToIntersection < fBODY_GROUND_SEARCH)
                B += s_xDOWN * xResult.m_fDistanceToIntersection;
        }
        const Kelto_Vector_3 v = B - m_xPosition;
        if (v.Magnitude() > fBODY_SEARCH_RADIUS || m_xTestDirection.Dot(Horizontal(v)) <= fBODY_MIN_DOT)
            continue;
        const Kelto_Matrix_3x3& xBodyOrientation = pxBody->GetOrientation();
        // The grab frame follows the horizontal part of column 1. For an upright body that axis is
        // vertical and has no such part, so the forward axis is taken.
        Kelto_Vector_3 N(xBodyOrientation.GetColumn1().x, 0.0f, xBodyOrientation.GetColumn1().z);
        if (N.MagnitudeSquared() <= 0.000001f * 0.000001f)
            N = Kelto_Vector_3(xBodyOrientation.GetColumn2().x, 0.0f, xBodyOrientation.GetColumn2().z);
        N = Normalised(N);
        const Kelto_Matrix_3x3 L = FromDirection(N);
        const s32 iBodyHandle = PhysicsHandleOf(*pxBody);
        f32 fBestDirect = 1e30f, fBestNear = 1e30f;
        s32 iDirect = -1, iNear = -1;
        Kelto_Vector_3 xNearOffset(0.0f, 0.0f, 0.0f), xNearReached(0.0f, 0.0f, 0.0f);
        for (u32 i = 0; i < xPoints.GetSize(); ++i)
        {
            const Kelto_Blueprint* pxPoint = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, xPoints[i]);
            if (!pxPoint)
                continue;
            const Kelto_Vector_3 xOffset = ToWorld(L, Kelto_Vector_3(pxPoint->GetBlueprintValueFloat(uGRAB_POINT_X, 0.0f),
                                                                     pxPoint->GetBlueprintValueFloat(uGRAB_POINT_Y, 0.0f),
                                                                     pxPoint->GetBlueprintValueFloat(uGRAB_POINT_Z, 0.0f)));
            const Kelto_Vector_3 G = B + xOffset;
            const f32 fDistance = (G - xStart).MagnitudeSquared();
            // A point no closer than the best one reached exactly cannot improve the choice, and
            // its sweep is saved.
            if (fDistance >= fBestDirect)
                continue;
            // The player's own box slides towards the grab point. Ending within the margin counts
            // as reaching it; ending within half a metre, 0.25 as a square, counts as near.
            const MoveTestSweep xSweep = SweepAll(xOwnBox, xStart, G - xStart, 2, m_iPhysicsHandle, iBodyHandle);
            const f32 fGap = (xSweep.xEnd - G).MagnitudeSquared();
            if (fGap <= x.fTestMargin * x.fTestMargin)
            {
                iDirect = static_cast<s32>(i);
                fBestDirect = fDistance;
            }
            if (fDistance < fBestNear && fGap < fBODY_NEAR_REACH_SQUARED)
            {
                iNear = static_cast<s32>(i);
                fBestNear = fDistance;
                xNearOffset = xOffset;
                // The sweep started a margin above the ground, which is taken off again here.
                xNearReached = xSweep.xEnd + s_xDOWN * x.fTestMargin;
            }
        }
        s32 iChosen = -1;
        // A point that was really reached goes before one that is only near.
        if (iDirect >= 0)
        {
            iChosen = iDirect;
            m_xMoveStartPosition = B;
        }
        else if (iNear >= 0)
        {
            iChosen = iNear;
            // With a near point the start is moved so that the grab point lies where the player's
            // box stopped: from the place reached, the point's offset is taken away again.
            m_xMoveStartPosition = xNearReached - xNearOffset;
        }
        if (iChosen < 0)
            continue;
        m_xMoveStartDirection = N;
        m_uGrabPointHash = xPoints[static_cast<u32>(iChosen)];
        m_pxActor->SetCarriedBodyGuid(pxBody->GetGuid());
        m_eContextMove = eMOVE_GRAB_BODY;
        return true;
    }
    return false;
}

// Looks for a standing, living AI soldier that the player can kill silently: close, approached
// from behind, in view, unaware of the player and with a free way to it. A soldier whose animation
// crouches is approached from the front instead. As with the turret, the search runs once per
// scan.
bool Talmor_Actor_MoveTestsHandler::TestStealthKill()
{
    if (!m_pxActor)
        return false;
    const Parameters& x = P();
    const f32 fHalf = 2.0f * x.fTestMargin;
    for (Kelto_HashedList_It<Talmor_ClientEntity_Actor> xIt(&Talmor_ClientEntity_Actor::GetList(), true);
         !xIt.IsFinished(); xIt.Next())
    {
        Talmor_ClientEntity_Actor* pxVictim = xIt.GetCurrent();
        // The actor carries no faction number of its own: the player's side is one, the AI soldiers the other.
        if (!pxVictim || pxVictim == m_pxActor || !pxVictim->IsAI() || m_pxActor->IsAI() || pxVictim->IsDead() ||
            pxVictim->IsInVehicle() || !pxVictim->IsStanding())
            continue;
        const Kelto_Animation* pxAnimation = pxVictim->GetAnimation();
        const bool bCrouched =
            pxAnimation && (pxAnimation->GetControllerData().GetCombinedFlags() & uCROUCHED_CONTROLLER_FLAG) != 0;
        const Kelto_Vector_3 e = pxVictim->GetPosition();
        Kelto_Vector_3 f = e - m_xPosition;
        const f32 l = f.Magnitude();
        f = Normalised(f);
        if (l >= x.fStealthKillDistance)
            continue;
        const Kelto_Matrix_3x3 xVictimOrientation = pxVictim->GetOrientation();
        // m is the direction in which the approach has to go. For an upright victim it is the way
        // he faces, so the actor has to be behind him. For a crouched one it is reversed.
        const Kelto_Vector_3 m = bCrouched ? -xVictimOrientation.GetColumn2() : xVictimOrientation.GetColumn2();
        const Kelto_Vector_3 o = Horizontal(f);
        if (o.Dot(m) <= std::cos(x.fStealthKillFacingAngle) || m_xViewDirection.Dot(o) <= std::cos(x.fStealthKillApproachAngle))
            continue;
        if (!bCrouched && s_xMoveTestConsole.bDoUpperBodySafetyForStealthKill)
        {
            // Without the posture there is nothing to check the upper body with: the victim is passed over.
            Kelto_Bounding_Box xUpper;
            if (!PostureBox(uDESCRIPTOR_STEALTH_KILL, xUpper))
                continue;
            xUpper.MinX -= x.fTestMargin;
            xUpper.MaxX += x.fTestMargin;
            xUpper.MinZ -= x.fTestMargin;
            xUpper.MaxZ += x.fTestMargin;
            // Only the part more than a metre up, with the built-in length, has to be free. The
            // sides were widened by the margin just before.
            xUpper.MaxY = -x.fProneGroundProbeLength;
            if (!TestBox(xUpper, e, xVictimOrientation, true, false, true))
                continue;
        }
        // A victim that already has this actor as its target has noticed it.
        if (pxVictim->GetCurrentAITarget() == m_uActorGuid)
            continue;
        const s32 iVictimHandle = PhysicsHandleOf(*pxVictim);
        // The approach is tested a metre up for a crouched victim; otherwise low down, with the
        // cube's lower side a margin above the ground.
        const f32 fRaise = bCrouched ? fSTEALTH_KILL_CROUCHED_HEIGHT : fHalf + x.fTestMargin;
        const MoveTestSweep xSweep =
            SweepAll(Kelto_OBB(fHalf), m_xPosition + Up(fRaise), f * l, 1, m_iPhysicsHandle, iVictimHandle, false);
        bool bClear = IsZero(xSweep.xNormal);
        // A victim without a handle could not be ignored in the sweep, so the sweep may have hit
        // the victim's own body. The owner of the body that was hit settles that.
        if (!bClear && iVictimHandle < 0 && xSweep.iHitHandle >= 0)
        {
            const Kelto_Physics_RigidBodyInstance* pxHit = Kelto_Physics_RigidBodyInstance::FromHandle(xSweep.iHitHandle);
            bClear = pxHit && pxHit->GetOwnerGuid() == pxVictim->GetGuid();
        }
        if (!bClear)
            continue;
        m_eContextMove = eMOVE_STEALTH_KILL;
        m_xMoveStartDirection = -m;
        m_xMoveStartPosition = e;
        // y points down, so a negative difference means that the victim stands higher than the
        // actor. The start height is then taken from the ground at the place where the animation
        // puts the actor, read from the move's blueprint.
        if (e.y - m_xPosition.y < 0.0f)
        {
            m_xMoveStartPosition.y = m_xPosition.y;
            if (const Kelto_Blueprint* pxMove = Kelto_Blueprint_System::GetBlueprint(
                    uBLUEPRINT_TYPE, bCrouched ? uSTEALTH_KILL_BLUEPRINT_CROUCHED : uSTEALTH_KILL_BLUEPRINT))
            {
                const f32 fProbe = x.fProneGroundProbeLength;
                const Kelto_Vector_3 xSide = RotateAbout(m_xMoveStartDirection, Kelto_Vector_3(0.0f, -1.0f, 0.0f),
                                                         90.0f * fDEGREES_TO_RADIANS);
                const Kelto_Vector_3 xPoint = e + m_xMoveStartDirection * pxMove->GetBlueprintValueFloat(uSTEALTH_KILL_FORWARD, 0.0f) +
                                              xSide * pxMove->GetBlueprintValueFloat(uSTEALTH_KILL_SIDE, 0.0f);
                const f32 h = Probe(xPoint + Up(fProbe * 0.5f), fProbe, s_xDOWN, 0.0f);
                // The probe starts half its length above the victim's level. With a length of 1.0,
                // a hit after 0.6 puts the ground 0.1 below the victim, and y becomes e.y + 0.1. A
                // miss uses the victim's own height.
                m_xMoveStartPosition.y = h != fNO_HIT ? e.y + h - fProbe * 0.5f : e.y;
            }
        }
        m_pxActor->SetStealthKillVictimGuid(pxVictim->GetGuid());
        m_uTestFlags |= TEST_SKIP_STEALTH_KILL;
        if (bCrouched)
            m_uTestFlags |= TEST_VARIANT;
        return true;
    }
    m_pxActor->SetStealthKillVictimGuid(uNO_GUID);
    m_uTestFlags |= TEST_SKIP_STEALTH_KILL;
    return false;
}

// Tries the usual drop first and the alternative after it, which is marked by the variant flag so
// that FillStartData picks the other animation.
bool Talmor_Actor_MoveTestsHandler::TestDropBody()
{
    Kelto_Bounding_Box xBox;
    if (!LoadVolumeBox(xBox, uBOX_DROP_BODY))
        return false;
    if (TestBox(xBox, m_xPosition, m_xTestOrientation, true, true, true))
    {
        m_eContextMove = eMOVE_DROP_BODY;
        return true;
    }
    if (!LoadVolumeBox(xBox, uBOX_DROP_BODY_ALTERNATIVE))
        return false;
    if (!TestBox(xBox, m_xPosition, m_xTestOrientation, true, true, true))
        return false;
    Kelto_Bounding_Box xRoom;
    // Only what moves is tested in the room the alternative drop swings through.
    if (Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uBOX_DROP_BODY_ALTERNATIVE_ROOM) &&
        LoadVolumeBox(xRoom, uBOX_DROP_BODY_ALTERNATIVE_ROOM) &&
        !TestBox(xRoom, m_xPosition, m_xTestOrientation, false, true, false))
        return false;
    m_eContextMove = eMOVE_DROP_BODY;
    m_uTestFlags |= TEST_VARIANT;
    return true;
}

// ---------------------------------------------------------------------------
// Cover

namespace
{
const Kelto_Vector_3 s_xUP(0.0f, -1.0f, 0.0f);

// Turned about the vertical by the angle, as the cover search counts its turns.
Kelto_Vector_3 TurnAboutVertical(const Kelto_Vector_3& v, f32 fRadians) { return RotateAbout(v, s_xUP, fRadians); }

// An airlock between the actor and the wall keeps the actor out of that cover.
bool IsCoverSeparatedByAirlock(const Kelto_Vector_3& xActor, const Kelto_Vector_3& xHit)
{
    // A negative signed distance is inside. An airlock in use keeps an actor inside from taking
    // cover outside; one not in use keeps an actor outside from taking cover inside. Inactive
    // airlocks and those that let players pass do not matter.
    for (Kelto_HashedList_It<Talmor_ClientEntity_Airlock> xIt(&Talmor_ClientEntity_Airlock::GetList(), true);
         !xIt.IsFinished(); xIt.Next())
    {
        Talmor_ClientEntity_Airlock* pxAirlock = xIt.GetCurrent();
        if (!pxAirlock || !pxAirlock->IsActive() || !pxAirlock->BlocksPlayers())
            continue;
        const bool bHitInside = pxAirlock->GetSignedDistance(xHit) < 0.0f;
        const bool bActorInside = pxAirlock->GetSignedDistance(xActor) < 0.0f;
        if (pxAirlock->IsUsed() ? (bActorInside && !bHitInside) : (bHitInside && !bActorInside))
            return true;
    }
    return false;
}
} // namespace

// Writes the view direction and then iRays directions spread over the full circle, fanning out
// from the view to alternating sides. With 8 rays the angles are 0, then -22.5, +22.5, -67.5,
// +67.5, -112.5, +112.5, -157.5 and +157.5 degrees. That makes one more than the ray count, so the
// buffer needs room for it; uMax stops the writing earlier if need be.
u32 Talmor_Actor_MoveTestsHandler::GetCoverSearchDirections(const Kelto_Vector_3& xView, s32 iRays,
                                                            Kelto_Vector_3* pxOut, u32 uMax)
{
    const s32 n = iRays < iMIN_COVER_SEARCH_RAYS ? iMIN_COVER_SEARCH_RAYS
                                                 : (iRays > iMAX_COVER_SEARCH_RAYS ? iMAX_COVER_SEARCH_RAYS : iRays);
    const f32 fStep = 360.0f / static_cast<f32>(n) * fDEGREES_TO_RADIANS;
    u32 uCount = 0;
    if (uCount < uMax)
        pxOut[uCount++] = xView;
    Kelto_Vector_3 d = TurnAboutVertical(xView, -fStep * 0.5f);
    if (uCount < uMax)
        pxOut[uCount++] = d;
    for (s32 i = 1; i < n && uCount < uMax; ++i)
    {
        // Each turn starts from the last direction and not from the view, so the turns grow by a
        // step each time and change sign to reach the other side.
        d = TurnAboutVertical(d, static_cast<f32>((i & 1) ? i : -i) * fStep);
        pxOut[uCount++] = d;
    }
    return uCount;
}

// Checks one wall point for cover and stores it as the offer if it is closer than rfBest, a
// squared distance. Works on a copy of the point, because ValidateCoverSpot may move it even when
// it then refuses.
bool Talmor_Actor_MoveTestsHandler::TryCoverHit(const Kelto_Vector_3& xHit, const Kelto_Vector_3& xNormal, f32& rfBest)
{
    const Parameters& x = P();
    const Kelto_Bounding_Box& xPosture = x.xCoverBox;
    Kelto_Vector_3 K = xHit;
    if (!ValidateCoverSpot(K, xNormal, true))
        return false;
    const f32 fDistance = (K - m_xPosition).MagnitudeSquared();
    if (fDistance >= rfBest)
        return false;
    // The box lies in front of the wall, where the body will be. With the built-in values it is
    // 1.0 wide and reaches from 0.5 above the spot to 0.4 below it, leaving a margin over the
    // ground, as the spot is at half cover height. It ends a centimetre short of the wall.
    const Kelto_Bounding_Box xBox(-x.fCoverSideDistance * 0.5f, x.fCoverSideDistance * 0.5f,
                                  x.fCoverHeight * 0.5f + xPosture.MinY, x.fCoverHeight * 0.5f - x.fTestMargin,
                                  xPosture.MinZ - xPosture.MaxZ, -0.01f);
    if (!TestBox(xBox, K, FromDirection(-xNormal), true, true, true))
        return false;
    rfBest = fDistance;
    m_xCoverMovePosition = K;
    m_xCoverMoveDirection = xNormal;
    m_eCoverMove = eMOVE_ENTER_COVER;
    return true;
}

// Sends rays out from half cover height and takes the first direction that gives a valid spot on
// the ground, so walls near the view go before those behind. On success the cover move, its
// position and its direction, the wall's normal, are set. On failure m_eCoverMove is zero.
bool Talmor_Actor_MoveTestsHandler::TestEnterCover()
{
    const Parameters& x = P();
    m_eCoverMove = 0;
    const f32 fHalfHeight = x.fCoverHeight * 0.5f;
    const Kelto_Vector_3 xStart = m_xPosition + Up(fHalfHeight);
    Kelto_Vector_3 axDirections[iMAX_COVER_SEARCH_RAYS + 1];
    const u32 uCount = GetCoverSearchDirections(m_xViewDirection, x.iCoverSearchRays, axDirections,
                                                static_cast<u32>(iMAX_COVER_SEARCH_RAYS + 1));
    const Kelto_Bounding_Box& xPosture = x.xCoverBox;
    for (u32 u = 0; u < uCount; ++u)
    {
        const Kelto_Vector_3 d = axDirections[u];
        // Rays within half the search angle of the view reach further. With the built-in 180
        // degrees this is the front half circle, at 1.5 metres against 1.0 for the rest.
        const f32 fLength = d.Dot(m_xViewDirection) > std::cos(x.fCoverSearchAngle * 0.5f) ? x.fCoverSearchDistance
                                                                                           : x.fCoverSearchDistanceSide;
        const MoveTestSweep xSweep = SweepShape(Kelto_OBB(fPROBE_HALF_EXTENT), xStart, d * fLength, 1,
                                                usIGNORED_POLYGONS, true, false, true, false, m_iPhysicsHandle);
        const Kelto_Vector_3 n = xSweep.xNormal;
        if (IsZero(n))
            continue;
        // Unequal to zero covers both a body ignored for cover and one that is no game object.
        if (xSweep.iHitHandle != -1 && IgnoreFlagOfBody(xSweep.iHitHandle, FILTER_COVER) != 0)
            continue;
        if (xSweep.iHitHandle == -1 && (xSweep.uSurfaceFlags & FILTER_COVER))
            continue;
        const Kelto_Vector_3 xHit = xSweep.xEnd;
        if (IsCoverSeparatedByAirlock(m_xPosition, xHit))
            continue;
        if (std::fabs(n.y) >= std::cos(x.fWallNormalMinAngle))
            continue;
        f32 fBest = 1e30f;
        bool bFound = false;
        // The ground in front of the wall must lie where a body in cover stands.
        const Kelto_Vector_3 w = xHit + n * x.fCoverDistance;
        Kelto_Vector_3 g(0.0f, 0.0f, 0.0f);
        const f32 fGround = Probe(w, x.fCoverHeight, s_xDOWN, 0.0f, &g);
        // The probe starts at half cover height, so level ground is met after 0.5 of a height of
        // 1.0. Up to a quarter higher or lower is accepted.
        if (fGround < x.fCoverHeight * 0.25f || fGround > x.fCoverHeight * 0.75f)
            g = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        else
        {
            const Kelto_Vector_3 xLateral = FromDirection(n).GetColumn0();
            const f32 fLength0 = g.Magnitude();
            // Removes the part of the ground normal that points along the wall. A slope running
            // along the wall is no hindrance; only one towards or away from it matters for the
            // angle tested next.
            g = Normalised(g - xLateral * g.Dot(xLateral)) * fLength0;
        }
        if (!IsZero(g) && n.Dot(g) < std::cos(x.fCoverWallMinAngle))
        {
            Kelto_Vector_3 K = xHit;
            // The hit is moved to half cover height above the ground that was found, which is the
            // height at which the spot's checks expect it.
            K.y = w.y + fGround - fHalfHeight;
            if (TryCoverHit(K, n, fBest))
                bFound = true;
            else
            {
                const f32 fGlance = d.Dot(n);
                // A dot product between -0.7071 and 0 means that the ray met the wall more than 45
                // degrees off its normal. One more ray, turned by 22.5 degrees, is then tried.
                if (fGlance > -0.7071f && fGlance < 0.0f)
                {
                    // A glancing hit: the wall may face the actor better a little further round.
                    const f32 fSide = (d ^ n).y > 0.0f ? 1.0f : -1.0f;
                    const Kelto_Vector_3 d2 = TurnAboutVertical(d, fSide * 22.5f * fDEGREES_TO_RADIANS);
                    const MoveTestSweep xRetry = SweepShape(Kelto_OBB(fPROBE_HALF_EXTENT), xStart, d2 * fLength, 1,
                                                            usIGNORED_POLYGONS, true, false, true, false,
                                                            m_iPhysicsHandle);
                    if (!IsZero(xRetry.xNormal) && TryCoverHit(xRetry.xEnd, xRetry.xNormal, fBest))
                        bFound = true;
                }
            }
        }
        if (!bFound)
            continue;
        // Onto the ground, out from the wall and sideways by the posture's own offset.
        Kelto_Vector_3 xPlace = m_xCoverMovePosition + Up(-fHalfHeight) + m_xCoverMoveDirection * x.fCoverDistance;
        xPlace += TurnAboutVertical(m_xCoverMoveDirection, -90.0f * fDEGREES_TO_RADIANS) *
                  ((xPosture.MaxX + xPosture.MinX) * 0.5f);
        // The spot can pass the wall checks and still have no usable ground under the body; the
        // search then goes on with the next ray.
        if (!SnapCoverMoveToGround(xPlace, -m_xCoverMoveDirection))
        {
            m_eCoverMove = 0;
            continue;
        }
        m_xCoverMovePosition = xPlace;
        return true;
    }
    m_eCoverMove = 0;
    return false;
}

// Checks that the wall reaches across the whole width of the cover at two heights, and that
// nothing stands in the way at the end away from the actor. K may be moved along the wall to make
// it fit. The repeated call passes bMayShift as false, so there is one shift at most.
bool Talmor_Actor_MoveTestsHandler::ValidateCoverSpot(Kelto_Vector_3& K, const Kelto_Vector_3& n, bool bMayShift)
{
    const Parameters& x = P();
    const f32 TM = x.fTestMargin, S = x.fCoverSideDistance, H = x.fCoverHeight;
    const Kelto_Matrix_3x3 O = FromDirection(n);
    const Kelto_Vector_3 xLateral = O.GetColumn0();
    const f32 afSide[2] = {-S * 0.5f, S * 0.5f - TM};
    // Low boxes H/3 below K, high ones 0.8 H above those.
    const f32 afDown[2] = {H / 3.0f, H / 3.0f - 0.8f * H};
    s32 iFree = -1;
    for (u32 u = 0; u < 4 && iFree < 0; ++u)
    {
        // The lowest bit of u chooses the end and the next bit the height, so both ends are tried
        // low before both are tried high.
        const f32 fX = afSide[u & 1];
        const f32 fY = afDown[u >> 1];
        const Kelto_Bounding_Box xBox(fX, fX + 0.1f, fY - 0.05f, fY + 0.05f, -TM, TM);
        if (TestBox(xBox, K, O, true, false, true))
            iFree = static_cast<s32>(u & 1);
    }
    if (iFree >= 0)
    {
        if (!bMayShift)
            return false;
        // From the free end towards the other: the spot moves until its edge meets the wall's end.
        const Kelto_Vector_3 r = iFree == 0 ? xLateral : -xLateral;
        const Kelto_Vector_3 xEdge = K - r * (S * 0.5f) - n * (TM * 0.5f);
        // The wall's end is looked for at both heights and the larger distance counts, so that the
        // shifted spot is covered low and high. A miss adds no shift.
        f32 fLow = Probe(xEdge + Up(-(H / 3.0f + TM)), S + TM, r, 0.0f);
        f32 fHigh = Probe(xEdge + Up(-(H / 3.0f + TM) + (H - TM)), S + TM, r, 0.0f);
        fLow = fLow == fNO_HIT ? 0.0f : fLow;
        fHigh = fHigh == fNO_HIT ? 0.0f : fHigh;
        K += r * (fLow > fHigh ? fLow : fHigh);
        return ValidateCoverSpot(K, n, false);
    }
    // Covered at both ends: the spot must not run into something at the end away from the actor.
    Kelto_Vector_3 a = xLateral;
    // a is turned to point away from the actor, since the near end has just been passed on the way
    // in.
    if ((K + a - m_xPosition).MagnitudeSquared() < (K - a - m_xPosition).MagnitudeSquared())
        a = -a;
    const f32 fHit = Probe(K - a * TM + n * 0.02f, S * 0.5f, a, 0.0f);
    if (fHit == fNO_HIT)
        return true;
    if (!bMayShift)
        return false;
    K -= a * (fHit - TM);
    return ValidateCoverSpot(K, n, false);
}

// Sets K to the height at which the cover box really comes to rest. K is changed only on success.
bool Talmor_Actor_MoveTestsHandler::SnapCoverMoveToGround(Kelto_Vector_3& K, const Kelto_Vector_3& d)
{
    const Parameters& x = P();
    const Kelto_Matrix_3x3 O = FromDirection(d);
    const f32 TM = x.fTestMargin;
    // A free cube at K means that there is nothing within a margin of it, so there is no ground to
    // stand on.
    if (TestBox(Kelto_Bounding_Box(-TM, TM, -TM, TM, -TM, TM), K, O, true, false, true))
        return false;
    const Kelto_OBB xShape = OrientedBox(x.xCoverBox, O);
    const MoveTestSweep xSweep = SweepShape(xShape, K + Up(x.fCoverHeight * 0.5f), s_xDOWN * x.fCoverHeight, 2,
                                            usIGNORED_POLYGONS, true, false, true, false, m_iPhysicsHandle);
    // Travelling nothing means the box started inside something, and travelling the full height
    // means there was no ground. Ground on which a body may not lie prone is refused as well.
    if (xSweep.fTravelled == 0.0f || xSweep.fTravelled >= x.fCoverHeight || (xSweep.uSurfaceFlags & FILTER_PRONE))
        return false;
    // The sweep began half a cover height above K. With a height of 1.0, ground that is 0.05
    // higher than K stops it after 0.45, and y becomes K.y - 0.05.
    K.y = K.y - x.fCoverHeight * 0.5f + xSweep.fTravelled;
    return true;
}

// Returns the movement state for the side of cover the actor should be on, or the present state if
// nothing changes. 12 leads to the left side, state 2; 13 to the right side, state 1; 11 to the
// middle. Without input and outside states 1 and 2 the view decides: off to one side picks that
// side, and within the change angle, 10 degrees built in, it picks the middle.
u32 Talmor_Actor_MoveTestsHandler::ChooseCoverSide(bool bLeft, bool bRight, bool bNoInput)
{
    const u32 uState = m_pxActor ? m_pxActor->GetMovementState(false) : 0;
    const Kelto_Vector_3 c = m_xFacingDirection ^ m_xViewDirection;
    const bool bAligned = std::fabs(m_xFacingDirection.Dot(m_xViewDirection)) > std::cos(P().fCoverSideChangeAngle);
    const bool bInCover = uState == 1 || uState == 2;
    const bool bGoLeft = bLeft || (bNoInput && !bInCover && c.y > 0.0f && !bAligned);
    const bool bGoRight = bRight || (bNoInput && !bInCover && c.y < 0.0f && !bAligned);
    const bool bCentre = bNoInput && !bInCover && bAligned;
    const bool bSide2 = uState == 2 || uState == 12;
    const bool bSide1 = uState == 1 || uState == 13;
    if ((bGoLeft && !bSide2) || (bGoRight && !bSide1) || (bCentre && (uState == 12 || uState == 13)))
        return bGoLeft ? 12u : (bGoRight ? 13u : 11u);
    return uState;
}

// True when the view is already close enough to the body's facing that no emerging move is needed.
// Left and right have their own limits, and coming round the side has another pair.
bool Talmor_Actor_MoveTestsHandler::TestEmergeDirection() const
{
    const Parameters& x = P();
    const Kelto_Vector_3 c = m_xViewDirection ^ m_xFacingDirection;
    const f32 d = m_xViewDirection.Dot(m_xFacingDirection);
    const bool bSideways = (m_uTestFlags & TEST_EMERGE_SIDEWAYS) != 0;
    const f32 fLeft = bSideways ? x.fCoverEmergeSideAngleLeft : x.fCoverEmergeAngleLeft;
    const f32 fRight = bSideways ? x.fCoverEmergeSideAngleRight : x.fCoverEmergeAngleRight;
    return d > std::cos(c.y > 0.0f ? fLeft : fRight);
}

// True when a small cube can go more than a metre straight out from the wall. While emerging, the
// actor is out already.
bool Talmor_Actor_MoveTestsHandler::IsPlainExitFree() const
{
    if (m_uStateFlags & STATE_EMERGING)
        return true;
    const MoveTestSweep xSweep = SweepShape(Kelto_OBB(0.1f), m_xPosition + Up(0.1f), m_xFacingDirection * 1.1f, 1,
                                            usIGNORED_POLYGONS, true, false, true, false, m_iPhysicsHandle);
    return xSweep.fTravelled > 1.0f;
}

// ---------------------------------------------------------------------------
// The actor's frame

namespace
{
constexpr u32 uBOX_LOW_OBSTACLE = 0x3653FA97;
constexpr u32 uTEST_SEARCH_CORPSE = 32;
constexpr u32 uTEST_USE_CRATE = 33;
} // namespace

// Runs once a frame for an actor outside cover. Refresh comes first even when the tests are
// skipped, so the copies stay up to date for others.
void Talmor_Actor_MoveTestsHandler::UpdateMoveTests()
{
    if (!m_pxActor)
        return;
    Refresh();
    // The frame after a start the actor clears the start mark instead.
    if (m_uTestFlags & TEST_MOVE_STARTED)
        return;
    // An actor with a movement state is left to UpdateCoverMovement, which calls
    // UpdateContextMoves itself.
    if ((m_pxActor->IsPlayingMove() && !m_pxActor->IsInteractionAllowedByMove()) || m_pxActor->IsIncapacitated() ||
        m_pxActor->IsFalling() || m_pxActor->GetMovementState(false) != 0)
        return;
    UpdateContextMoves();
}

// Called when a change of stance is wanted; refreshes first because it may come outside the
// frame's own update. On success the tests leave the offer for StartMove. Changes not named here
// need no test and are allowed.
bool Talmor_Actor_MoveTestsHandler::RequestStanceTransition(u32 uFromStance, u32 uToStance)
{
    Refresh();
    if (uFromStance == TALMOR_ACTORSTANCE_PRONE &&
        (uToStance == TALMOR_ACTORSTANCE_CROUCHING || uToStance == TALMOR_ACTORSTANCE_STANDING))
        return TestStand(uToStance == TALMOR_ACTORSTANCE_STANDING);
    if (uFromStance == TALMOR_ACTORSTANCE_CROUCHING && uToStance == TALMOR_ACTORSTANCE_STANDING)
        return TestStandUp();
    if (uFromStance == TALMOR_ACTORSTANCE_STANDING && uToStance == TALMOR_ACTORSTANCE_CROUCHING)
        return TestCrouch();
    if (uToStance == TALMOR_ACTORSTANCE_PRONE)
        return TestProne(1);
    return true;
}

void Talmor_Actor_MoveTestsHandler::RequestMoveTest(u32 uTest, const Kelto_Vector_3& xDirection, bool bCarryOut)
{
    if (uTest == uTEST_SEARCH_CORPSE)
        OfferSearchCorpse(xDirection);
    else if (uTest == uTEST_USE_CRATE)
        OfferUseCrate(xDirection);
    else
        return;
    // The offer alone is enough for a prompt. To carry it out, the directions are refreshed first,
    // as StartMove and the record read them.
    if (bCarryOut)
    {
        Refresh();
        StartMove(false);
    }
}

// Finds out whether there is something low in front that a weapon or body could rest on: high
// enough to touch, with a free box behind its edge and a free strip above it. The result is also
// kept in m_bObstacleToRestOn. No move is offered.
bool Talmor_Actor_MoveTestsHandler::TestLowObstacle()
{
    const Parameters& x = P();
    const f32 TM = x.fTestMargin;
    const Kelto_Vector_3 xSaved = m_xPosition;
    const u16 usSavedFilter = m_usTestFilter;
    m_xTestDirection = m_xViewDirection;
    Kelto_Matrix_3x3::FromDirection(m_xTestOrientation, m_xFacingDirection);
    // The whole test is run from a point shifted to the side. The position and filter are put back
    // at the end, while the test direction and orientation stay changed, so later tests must set
    // their own.
    m_xPosition += m_xTestOrientation.GetColumn0() * x.fLowObstacleOffset;
    m_usTestFilter = 0;
    bool bFound = false;
    const f32 h = x.fVaultHeight - TM;
    const f32 fLength = x.fObstacleReach + x.fObstacleFaceDepth;
    Kelto_Vector_3 n(0.0f, 0.0f, 0.0f);
    f32 d = fNO_HIT;
    // The reach is increased by the side offset here, while the probe for the face keeps its usual
    // length.
    if (!IsZero(m_xTestDirection) && TestObstacleFace(h, x.fObstacleReach + x.fLowObstacleOffset))
        d = Probe(m_xPosition + Up(h), fLength, m_xTestDirection, fFACE_PROBE_START, &n);
    if (d != fNO_HIT && !IsZero(n))
    {
        const Kelto_Vector_3 F = m_xPosition + m_xTestDirection * d;
        const f32 fTopLimit = 2.0f * TM + x.fVaultHeight;
        const f32 top = VerticalProbe(fTopLimit, h, F - n * TM);
        Kelto_Bounding_Box xBox;
        // Without a box of its own the test borrows the vault's clearance.
        const u32 uBox =
            Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uBOX_LOW_OBSTACLE) ? uBOX_LOW_OBSTACLE : uBOX_VAULT_CLEARANCE;
        const Kelto_Matrix_3x3 O = FromDirection(-n);
        // The upper limit on the top also rejects a miss. The box is then tested just past the
        // depth of the obstacle.
        if (top <= fTopLimit && LoadVolumeBox(xBox, uBox) &&
            TestBox(xBox, F - n * (x.fLowObstacleDepth + 0.01f), O, true, false, true))
        {
            const Kelto_Bounding_Box xSlab(-TM, TM, -2.0f * TM, 0.0f, -TM, x.fLowObstacleDepth + TM);
            // A thin slab two centimetres above the edge has to be free along the whole depth.
            bFound = TestBox(xSlab, F + Up(top + 0.02f), O, true, false, true);
        }
    }
    m_xPosition = xSaved;
    m_usTestFilter = usSavedFilter;
    m_bObstacleToRestOn = bFound;
    return bFound;
}

// ---------------------------------------------------------------------------
// The local player's side

bool Talmor_MoveTests_ActorPlayerSide::HasInputHandler() { return m_pxActor && m_pxActor->GetInputHandler(); }

// A control counts as held with a value above zero. As in the other queries here, a missing actor
// or input handler reads as nothing pressed.
bool Talmor_MoveTests_ActorPlayerSide::IsControlHeld(u32 uControl)
{
    const Talmor_Actor_InputHandler* pxInput = m_pxActor ? m_pxActor->GetInputHandler() : nullptr;
    return pxInput && pxInput->GetControlValue(uControl) > 0.0f;
}

bool Talmor_MoveTests_ActorPlayerSide::HasFoundInteraction()
{
    const Talmor_Actor_InputHandler* pxInput = m_pxActor ? m_pxActor->GetInputHandler() : nullptr;
    return pxInput && (pxInput->GetStatusBits() & Talmor_Actor_InputHandler::STATUS_INTERACTION_AVAILABLE);
}

bool Talmor_MoveTests_ActorPlayerSide::IsContextMovePrompted()
{
    return Talmor_Actor_InputHandler::GetConsoleValues().bContextMovePrompted;
}

bool Talmor_MoveTests_ActorPlayerSide::HasCamera() { return m_pxActor && m_pxActor->GetCamera(); }

bool Talmor_MoveTests_ActorPlayerSide::HasSpecialView()
{
    // The actor camera keeps no state word, so no view of it is special.
    return false;
}

bool Talmor_MoveTests_ActorPlayerSide::IsAimingThroughSights()
{
    const Talmor_Actor_InputHandler* pxInput = m_pxActor ? m_pxActor->GetInputHandler() : nullptr;
    return pxInput && (pxInput->IsAimingDownSights() || pxInput->IsScoped());
}

bool Talmor_MoveTests_ActorPlayerSide::IsExternallyControlled()
{
    return m_pxActor && (m_pxActor->GetActorFlags() & Talmor_ClientEntity_Actor::FLAG_PHYSICS_HANDED_TO_SERVER);
}

bool Talmor_MoveTests_ActorPlayerSide::IsItemInUse()
{
    const Talmor_Inventory_Item* pxItem = m_pxActor ? m_pxActor->GetCurrentItem() : nullptr;
    return pxItem && pxItem->IsUsing(false);
}

bool Talmor_MoveTests_ActorPlayerSide::IsWeaponBusy()
{
    const Talmor_Inventory_Item* pxWeapon = m_pxActor ? m_pxActor->GetCurrentWeapon() : nullptr;
    // Busy means neither idle nor in usage type 1.
    return pxWeapon && !pxWeapon->IsIdling(true) && pxWeapon->GetCurrentUsageType() != 1;
}

void Talmor_MoveTests_ActorPlayerSide::ShowPrompts(Talmor_ContextMove eContextMove, Talmor_ContextMove eCoverMove)
{
    Talmor_Actor_HUDHandler::ShowContextMovePrompts(eContextMove, eCoverMove);
}

void Talmor_MoveTests_ActorPlayerSide::ClearPrompts()
{
    // A started move takes its prompt away at once rather than at the next early update.
    Talmor_Actor_HUDPromptHandler::RemovePrompt(Talmor_Actor_HUDHandler::GetLastContextPrompt(),
                                                Talmor_Actor_HUDPromptHandler::OWNER_NONE);
}

u32 Talmor_MoveTests_ActorPlayerSide::GetAimingMode()
{
    const Talmor_Actor_InputHandler* pxInput = m_pxActor ? m_pxActor->GetInputHandler() : nullptr;
    return pxInput ? pxInput->GetAimingType() : Talmor_Actor_InputHandler::AIM_NONE;
}

bool Talmor_MoveTests_ActorPlayerSide::IsReloading()
{
    // The cast gives null for weapons without a magazine to reload, and these are never reloading.
    const auto* pxWeapon =
        m_pxActor ? dynamic_cast<const Talmor_InventoryWeapon_RangedWeapon*>(m_pxActor->GetCurrentWeapon()) : nullptr;
    return pxWeapon && pxWeapon->IsReloading();
}

bool Talmor_MoveTests_ActorPlayerSide::IsCoverControlDisabled()
{
    const Talmor_Actor_InputHandler* pxInput = m_pxActor ? m_pxActor->GetInputHandler() : nullptr;
    return pxInput && pxInput->GetIsControlDisabled(Talmor_Actor_MoveTestsHandler::CONTROL_COVER);
}

// False tells Refresh to fall back on the body's velocity. A stick at rest still returns true,
// with a zero direction.
bool Talmor_MoveTests_ActorPlayerSide::GetMovementInput(Kelto_Vector_3& rxStick)
{
    const Talmor_Actor_InputHandler* pxInput = m_pxActor ? m_pxActor->GetInputHandler() : nullptr;
    if (!pxInput)
        return false;
    rxStick = pxInput->GetMovementInput();
    return true;
}

// The asked level is written only when the function returns true, so the caller's value survives
// otherwise.
bool Talmor_MoveTests_ActorPlayerSide::IsMovementDeflected(u32& ruAskedLevel)
{
    const Talmor_Actor_InputHandler* pxInput = m_pxActor ? m_pxActor->GetInputHandler() : nullptr;
    if (!pxInput || !pxInput->IsMovementDeflected())
        return false;
    ruAskedLevel = pxInput->GetDeflectedSpeedLevel();
    return true;
}

void Talmor_MoveTests_ActorPlayerSide::SetFireReleaseLatch()
{
    if (Talmor_Actor_InputHandler* pxInput = m_pxActor ? m_pxActor->GetInputHandler() : nullptr)
        pxInput->SetFireBlocked();
}

// ---------------------------------------------------------------------------
// Cover movement

namespace
{
// The stick in the cover frame: past these it moves along or away from the wall.
constexpr f32 fCOVER_SIDE_INPUT = 0.3f;
constexpr f32 fCOVER_FORWARD_INPUT = 0.8f;
constexpr f32 fCOVER_RETURN_DISTANCE = 0.5f;
constexpr f32 fEMERGE_SIDE_OFFSET_FIRST = 0.234f;
constexpr f32 fEMERGE_SIDE_OFFSET_SECOND = 0.534f;
} // namespace

// Looks for a way to lean out of cover and offers it as a cover move: first round the end of the
// wall on the actor's side, then over the top. It leaves m_eCoverMove alone if there is neither,
// so the caller has to have cleared it. TEST_EMERGE_SIDEWAYS tells later code which way it was.
void Talmor_Actor_MoveTestsHandler::TestEmerge()
{
    const Parameters& x = P();
    const f32 H = x.fCoverHeight, TM = x.fTestMargin, CD = x.fCoverDistance;
    m_uTestFlags &= ~TEST_EMERGE_SIDEWAYS;
    if (!m_pxActor)
        return;
    const u32 uState = m_pxActor->GetMovementState(false);
    const Kelto_Vector_3& F = m_xFacingDirection;
    const u16 usSaved = m_usTestFilter;
    m_usTestFilter = 0;
    // Round the end of the cover, on the side the actor is on.
    if (uState == 1 || uState == 2)
    {
        // The test orientation faces into the wall, so its sideways axis has to be flipped for the
        // actor in state 2. Each side also has its own offsets.
        Kelto_Vector_3 t = Horizontal(m_xTestOrientation.GetColumn0());
        f32 o = x.fCoverEmergeSideOffsetLeft, k = fEMERGE_SIDE_OFFSET_FIRST;
        if (uState == 2)
        {
            t = -t;
            o = x.fCoverEmergeSideOffsetRight;
            k = fEMERGE_SIDE_OFFSET_SECOND;
        }
        const Kelto_Vector_3 u = t * o + F * k;
        const f32 fLength = u.Magnitude();
        const bool bClearWay = fLength > 0.0f && Probe(m_xPosition + Up(H * 0.5f), fLength, Normalised(u), 0.0f) > fLength;
        // Beside the way out the wall must end: something to come round.
        if (bClearWay && Probe(m_xPosition - F * (1.1f * CD) + t * o + Up(H - TM), o, -t, 0.0f) <= o)
        {
            Kelto_Vector_3 K = m_xPosition + t * o + F * k;
            const Kelto_Matrix_3x3 O = FromDirection(-F);
            Kelto_Bounding_Box xBody = x.xCoverBox;
            xBody.MaxY -= 2.0f * TM;
            const Kelto_Bounding_Box xFeet(x.xCoverBox.MinX + TM, x.xCoverBox.MaxX - TM, -2.0f * TM, 2.0f * TM,
                                           x.xCoverBox.MinZ + TM, x.xCoverBox.MaxZ - TM);
            const f32 fGround = VerticalProbe(H * 0.25f, -H * 0.25f, K);
            // The body must have room where it comes out, the feet must meet something, which is
            // why that box has to be blocked, and there has to be ground within a quarter of the
            // cover height.
            if (TestBox(xBody, K, O, true, true, true) && !TestBox(xFeet, K, O, true, false, true) && fGround != fNO_HIT)
            {
                K.y -= fGround;
                m_eCoverMove = eMOVE_COVER_EMERGE;
                m_xCoverMovePosition = K;
                m_xCoverMoveDirection = -F;
                m_uTestFlags |= TEST_EMERGE_SIDEWAYS;
                m_usTestFilter = usSaved;
                return;
            }
        }
    }
    // Over the top: the space above the wall is free.
    const Kelto_Bounding_Box xOver(-x.fCoverSideDistance * 0.25f, x.fCoverSideDistance * 0.25f, -1.5f * H,
                                   -(H + TM * 0.5f), CD - TM, CD + x.fVaultMaxDepth);
    if (TestBox(xOver, m_xPosition, m_xTestOrientation, true, false, true))
    {
        Kelto_Vector_3 K = m_xPosition + F * x.fCoverEmergeDistance;
        const f32 fGround = VerticalProbe(H * 0.25f, -H * 0.25f, K);
        // VerticalProbe returns a height, which lowers y. Without ground the position keeps the
        // actor's level.
        if (fGround != fNO_HIT)
            K.y -= fGround;
        m_eCoverMove = eMOVE_COVER_EMERGE;
        m_xCoverMovePosition = K;
        m_xCoverMoveDirection = -F;
    }
    m_usTestFilter = usSaved;
}

// The cover update for a frame. In turn it deals with a move still playing, leaving cover, pushing
// away from the wall, coming out to aim or going back, changing sides, corners and the wall's end,
// and last the slide itself. v comes in as the stick and is set to zero if the actor must not
// slide. A permitted slide leaves its direction in m_xCoverSlideDirection.
void Talmor_Actor_MoveTestsHandler::UpdateCoverMovement(Kelto_Vector_3& v, bool bFire, bool bCover, bool bFast,
                                                        f32 fFrameTime)
{
    Talmor_MoveTests_PlayerSide* pxSide = m_pxPlayerSide;
    if (!m_pxActor || !pxSide || !pxSide->HasInputHandler())
        return;
    const Parameters& x = P();
    const bool bNoInput = v.MagnitudeSquared() < 0.01f;
    const u32 uState = m_pxActor->GetMovementState(false);
    const bool bInCover = uState == 1 || uState == 2;
    const bool bEmerging = uState == 4 || uState == 5 || uState == 6;
    const bool bFirstEmerge = uState == 4 && !pxSide->IsThrowReady();
    // These three flags are rebuilt from the actor's state, as Refresh leaves them alone.
    m_uStateFlags &= ~(STATE_IN_COVER | STATE_EMERGING | STATE_FIRST_EMERGE_NOT_THROWING);
    m_uStateFlags |= (bInCover ? STATE_IN_COVER : 0u) | (bEmerging ? STATE_EMERGING : 0u) |
                     (bFirstEmerge ? STATE_FIRST_EMERGE_NOT_THROWING : 0u);
    m_xCoverSlideDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (!bInCover)
        m_uTestFlags &= ~TEST_EMERGE_SIDEWAYS;
    // Coming out to aim the body keeps the wall's direction.
    if (bFirstEmerge)
        m_xFacingDirection = m_xCoverMoveDirection;
    SetTestDirection(-m_xFacingDirection);

    // The stick in the cover frame: +z into the wall, x along it.
    Kelto_Vector_3 r(0.0f, 0.0f, 0.0f);
    if (!bNoInput)
    {
        // The stick is relative to the view, so it is taken into the world first and then into the
        // frame of the wall.
        const Kelto_Vector_3 w = ToWorld(FromDirection(m_xViewDirection), Kelto_Vector_3(v.x, 0.0f, v.z));
        const Kelto_Matrix_3x3& O = bFirstEmerge ? m_xTestOrientation : m_pxActor->GetOrientation();
        r = Kelto_Vector_3(O.GetColumn0().Dot(w), O.GetColumn1().Dot(w), O.GetColumn2().Dot(w));
        // The actor's body faces out from the wall, whereas the test orientation faces into it.
        // The sign change gives both the same meaning: +z into the wall.
        if (!bFirstEmerge)
            r = -r;
    }
    const Kelto_Vector_3 s = Normalised(r);
    const f32 fForward = std::cos(x.fCoverForwardInputAngle);
    // Into or away from the wall needs the stick within 30 degrees of that axis and pushed past
    // 0.8. Left and right need just 0.3, but only if neither of the former applies.
    const bool bIntoWall = s.z > fForward && r.z > fCOVER_FORWARD_INPUT;
    const bool bAway = s.z < -fForward && r.z < -fCOVER_FORWARD_INPUT;
    const bool bLeft = !bIntoWall && !bAway && r.x < -fCOVER_SIDE_INPUT;
    const bool bRight = !bIntoWall && !bAway && r.x > fCOVER_SIDE_INPUT;

    m_eContextMove = 0;
    m_eCoverMove = 0;
    if ((m_pxActor->IsPlayingMove() && !m_pxActor->IsInteractionAllowedByMove()) || (m_uTestFlags & TEST_MOVE_STARTED))
    {
        m_uTestFlags &= ~TEST_CORNER_APPROVED;
        if (m_pxActor->IsPlayingExitCoverMove())
            m_uTestFlags &= ~(TEST_CORNER_RIGHT | TEST_CORNER_LEFT);
        const bool bEntering = m_pxActor->IsPlayingEnterCoverMove() || m_pxActor->IsPlayingKind14Move();
        // While the actor emerges or enters cover, the cover control cancels. While it enters, the
        // stick or view may already choose the side. In the other cases a move that is playing is
        // left alone.
        u32 uNew = uState;
        if ((m_pxActor->IsPlayingCoverEmergeMove() || bEntering) && bCover)
            uNew = 0;
        else if (bEntering && uState != 9)
        {
            m_xFacingDirection = m_xCoverMoveDirection;
            uNew = ChooseCoverSide(bLeft, bRight, bNoInput);
        }
        else
            return;
        if (uNew != uState)
            m_pxActor->SetMovementState(uNew);
        return;
    }

    // Leaving cover: asked for, a stance change waiting, sprinting, or firing from behind the wall.
    const bool bCoverDisabled = pxSide->IsCoverControlDisabled();
    const bool bStancePending = m_pxActor->GetTransitionStance() != TALMOR_ACTORSTANCE_NONE;
    if ((bCover || bStancePending || bFast || (bFire && !bEmerging)) && !bCoverDisabled)
    {
        m_eCoverMove = eMOVE_EXIT_COVER;
        m_xCoverMoveDirection = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        // On the way to prone, TestProne has stored where the body will lie, and the exit must
        // lead there. In the other cases no particular place is wanted.
        if (m_pxActor->GetTransitionStance() != TALMOR_ACTORSTANCE_PRONE)
            m_xCoverMovePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        // Firing was what brought the actor out, so the fire control is blocked until released if
        // the view does not yet point out of cover.
        if (bFire && !TestEmergeDirection())
            pxSide->SetFireReleaseLatch();
        StartMove(true);
        v = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }

    const bool bPrompted = pxSide->IsContextMovePrompted();
    if (pxSide->IsControlHeld(CONTROL_CONTEXT_MOVE) || bPrompted)
        UpdateContextMoves();
    if (!bPrompted || (m_uTestFlags & TEST_MOVE_STARTED))
    {
        if (bInCover || bEmerging || (m_uTestFlags & TEST_MOVE_STARTED))
            v = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }

    // Pushing away from the wall long enough leaves it that way.
    m_usTestFilter = FILTER_COVER;
    SetTestDirection(-m_xFacingDirection);
    // The time starts again as soon as the push stops, so only an unbroken push of more than half
    // a second, with the built-in value, leaves cover.
    if (bNoInput || bEmerging || bCoverDisabled || !bAway)
        m_fCoverPushTime = 0.0f;
    else
        m_fCoverPushTime += fFrameTime;
    if (m_fCoverPushTime > x.fCoverExitPushTime)
    {
        m_eCoverMove = eMOVE_EXIT_COVER;
        m_xCoverMoveDirection = s;
        m_xCoverMovePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        StartMove(true);
        m_fCoverPushTime = 0.0f;
        v = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }

    // Coming out to aim, and going back.
    const u32 uAim = pxSide->GetAimingMode();
    // Aiming modes 0 and 1 do not bring the actor out; the others and a throw that is ready do.
    const bool bWantsAim = (uAim != 0 && uAim != 1) || pxSide->IsThrowReady();
    const bool bReloading = pxSide->IsReloading();
    if (!bEmerging && (bWantsAim || bPrompted))
    {
        TestEmerge();
        // TestEmerge has to run first, as it sets the sideways flag that decides which limits are
        // used here. A view that already points outwards may emerge even if no offer was found.
        if (TestEmergeDirection() && bWantsAim && !bReloading)
        {
            m_eCoverMove = eMOVE_COVER_EMERGE;
            m_xCoverMoveDirection = -m_xFacingDirection;
            StartMove(true);
            return;
        }
        if (m_eCoverMove != 0 && bWantsAim && !bReloading)
        {
            StartMove(true);
            return;
        }
        // In aiming mode 4 with no way of leaning out, the actor leaves cover altogether.
        if (m_eCoverMove == 0 && uAim == 4 && !bReloading)
        {
            m_eCoverMove = eMOVE_EXIT_COVER;
            m_xCoverMoveDirection = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
            StartMove(true);
            v = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
            return;
        }
    }
    else if (bEmerging && (!bWantsAim || bReloading))
    {
        Talmor_ContextMove eBack = eMOVE_REENTER_COVER;
        if (bFirstEmerge && (m_xPosition - m_xCoverMovePosition).Magnitude() >= fCOVER_RETURN_DISTANCE)
        {
            // Moved off the spot: the wall is looked for again behind the view.
            const Kelto_Vector_3 xView = m_xViewDirection;
            // TestEnterCover searches along the view, so the view is reversed for the call and put
            // back directly afterwards. Without a wall the actor leaves cover.
            m_xViewDirection = -xView;
            eBack = TestEnterCover() ? eMOVE_REENTER_COVER : eMOVE_EXIT_COVER;
            m_xViewDirection = xView;
            m_xFacingDirection = Horizontal(m_pxActor->GetOrientation().GetColumn2());
        }
        else
        {
            // Something that moves may have come between the actor and the wall.
            const Kelto_OBB xShape = OrientedBox(x.xCoverBox, FromDirection(m_xCoverMoveDirection));
            // Tests the box at the remembered cover position against moving bodies only; the wall
            // itself would otherwise be found at once. A body in the way turns the return into an
            // exit.
            Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(m_xCoverMovePosition),
                                               Kelto_AVector3(m_xCoverMoveDirection * 0.01f), xShape, 0,
                                               usIGNORED_POLYGONS, true, false, true, false, false, true, 0xFFFFFFFFu,
                                               0xFFFFFFFFu);
            xQuery.SetIgnoreHandle(m_iPhysicsHandle);
            const Kelto_Physics_MovementQueryResult xResult(xQuery);
            if (xResult.m_iHitHandle != -1)
                eBack = eMOVE_EXIT_COVER;
        }
        m_eCoverMove = eBack;
        StartMove(true);
        v = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }

    // Sliding along the wall.
    if (bEmerging && !bFirstEmerge)
        return;
    if (!bFirstEmerge)
    {
        // A change of side also withdraws an approved corner, because that approval was for the
        // end on the other side.
        const u32 uSide = ChooseCoverSide(bLeft, bRight, bNoInput);
        if (uSide != uState)
        {
            m_pxActor->SetMovementState(uSide);
            m_uStateFlags |= STATE_COVER_SIDE_CHANGED;
            m_uTestFlags &= ~TEST_CORNER_APPROVED;
        }
    }
    // Along the wall; the orientation stays the one facing into it, which the probes beside are built in.
    const Kelto_Vector_3 xAlong = Horizontal(m_xTestOrientation.GetColumn0());
    m_xTestDirection = bLeft ? -xAlong : xAlong;
    pxSide->ShowPrompts(m_eContextMove, m_eCoverMove);
    const f32 H = x.fCoverHeight, TM = x.fTestMargin, CD = x.fCoverDistance, S = x.fCoverSideDistance;
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    const bool bSideChanged = (m_uStateFlags & STATE_COVER_SIDE_CHANGED) != 0;
    if (bLeft || bRight || bSideChanged)
    {
        if (bFirstEmerge)
        {
            // Back to the cover distance from the wall the actor came out from.
            const f32 d = Probe(m_xPosition + Up(H * 0.5f), 1.5f * CD, -m_xCoverMoveDirection, 0.0f);
            if (d != fNO_HIT)
                m_xPosition -= m_xCoverMoveDirection * (d - CD);
        }
        m_uStateFlags &= ~STATE_COVER_SIDE_CHANGED;
        if (bLeft || bRight)
        {
            const u32 uNow = m_pxActor->GetMovementState(false);
            if ((m_uStateFlags & STATE_IN_COVER) &&
                ((bRight && (uNow == 1 || uNow == 13)) || (bLeft && (uNow == 2 || uNow == 12))))
            {
                v = xZero;
                return;
            }
            m_usTestFilter = FILTER_COVER | FILTER_COVER_SLIDE;
            // FILTER_COVER_SLIDE joins the filter just for this test. It stops the slide by itself
            // if a wall stands in the way.
            TestCornerTurn(r, v);
            m_usTestFilter = FILTER_COVER;
        }
    }
    if (m_eCoverMove == eMOVE_CORNER_TURN || IsZero(r))
    {
        v = xZero;
        // A turn found at the corner starts at once. Otherwise there is no sideways input left,
        // and the state settles on the side last asked for.
        if (m_eCoverMove == eMOVE_CORNER_TURN)
            StartMove(true);
        else if (!bFirstEmerge && (bLeft || bRight))
            m_pxActor->SetMovementState(bRight ? 1u : 2u);
        return;
    }

    // Ground beside: the actor slides only over ground it can stand on.
    m_usTestFilter = FILTER_COVER | FILTER_PRONE;
    Kelto_Vector_3 J = m_xPosition + m_xTestDirection * S;
    const f32 h = H + TM;
    Kelto_Vector_3 g(0.0f, 0.0f, 0.0f);
    const f32 fGround = Probe(J + Up(h), 2.0f * h, s_xDOWN, 0.0f, &g);
    // No ground, or ground steeper than the slope limit, at the next spot stops the slide. A
    // missed probe leaves g at zero.
    if (fGround == fNO_HIT || !(std::fabs(g.y) > std::cos(x.fMaxSlopeAngle)))
    {
        v = xZero;
        m_usTestFilter = FILTER_COVER;
        return;
    }
    {
        const Kelto_Vector_3 xLateral = m_xTestOrientation.GetColumn0();
        const f32 fLength = g.Magnitude();
        // As in TestEnterCover, the slope along the wall is taken out, so only the angle between
        // wall and ground is judged.
        const Kelto_Vector_3 g2 = Normalised(g - xLateral * g.Dot(xLateral)) * fLength;
        if (!((-m_xTestOrientation.GetColumn2()).Dot(g2) < std::cos(x.fCoverWallMinAngle)))
        {
            v = xZero;
            m_usTestFilter = FILTER_COVER;
            return;
        }
    }
    J += s_xDOWN * (fGround - S);

    m_usTestFilter = FILTER_COVER;
    const u32 uSideState = bRight ? 1u : 2u;
    // Two cases: no corner is known on this side yet, and the wall ahead has to be examined; or
    // one was recorded earlier and the actor may have arrived at it.
    if (!HasCornerRecord(bRight))
    {
        if (!(m_uTestFlags & TEST_CORNER_APPROVED))
        {
            // Small boxes just inside the wall's face at the next spot, near the top and at a
            // quarter of the height. A free box means that the wall does not cover that part
            // there.
            const Kelto_Vector_3 U = J - m_xFacingDirection * (CD - 0.02f);
            const f32 fMinX = bRight ? 0.0f : -TM, fMaxX = bRight ? TM : 0.0f;
            const Kelto_Bounding_Box xTop(fMinX, fMaxX, -H - TM, -H + TM, -TM, TM);
            const Kelto_Bounding_Box xLow(fMinX, fMaxX, -H * 0.25f - TM, -H * 0.25f + TM, -TM, TM);
            const bool bTopFree = TestBox(xTop, U, m_xTestOrientation, true, false, true);
            const bool bLowFree = TestBox(xLow, U, m_xTestOrientation, true, false, true);
            if (bTopFree || bLowFree)
            {
                // Wall at one height but not at the other is the end of the cover. With the wall
                // missing at both heights it may also bend away, which is examined below.
                if (!(bTopFree && bLowFree) || bFirstEmerge)
                {
                    if (!bFirstEmerge)
                    {
                        m_pxActor->SetMovementState(uSideState);
                        TestStopAtEnd(false, bTopFree, bLowFree, bRight);
                    }
                    v = xZero;
                    return;
                }
                Kelto_Vector_3 m1(0.0f, 0.0f, 0.0f);
                const f32 fWall = Probe(m_xPosition - m_xFacingDirection * CD + m_xTestDirection * S + Up(H * 0.5f),
                                        2.0f * TM, -m_xFacingDirection, 0.0f, &m1);
                bool bStop = true;
                if (fWall <= 2.0f * TM && std::fabs(m1.y) < std::cos(x.fWallNormalMinAngle))
                {
                    Kelto_Vector_3 m2(0.0f, 0.0f, 0.0f);
                    Probe(m_xPosition - m_xFacingDirection * (CD - TM) + Up(H * 0.5f), 2.0f * TM, -m_xFacingDirection,
                          0.0f, &m2);
                    const f32 c = m2.Dot(m1);
                    // Compares the wall beside with the wall behind the actor. With the built-in
                    // angles a bend between 2 and about 45 degrees is approved, so that the slide
                    // can follow it in the next frames without asking again. A sharper one is
                    // treated as an end, and an almost straight wall goes on.
                    if (c >= std::cos(x.fCornerLargestAngle) && c < std::cos(x.fCornerSmallestAngle))
                    {
                        m_uTestFlags |= TEST_CORNER_APPROVED;
                        bStop = false;
                    }
                    else
                        bStop = c < std::cos(x.fCornerLargestAngle);
                }
                if (bStop)
                {
                    m_pxActor->SetMovementState(uSideState);
                    TestStopAtEnd(false, true, true, bRight);
                    v = xZero;
                    return;
                }
            }
            else
            {
                m_usTestFilter = FILTER_COVER | FILTER_PRONE;
                const Kelto_Bounding_Box xCube(-TM, TM, -TM, TM, -TM, TM);
                // The wall is there. If the space at ground level is free, the ground falls away
                // and the slide ends here.
                const bool bNothingUnder = TestBox(xCube, J, m_xTestOrientation, true, false, true);
                m_usTestFilter = FILTER_COVER;
                if (bNothingUnder)
                {
                    if (!bFirstEmerge)
                    {
                        m_pxActor->SetMovementState(uSideState);
                        TestStopAtEnd(true, false, false, bRight);
                    }
                    v = xZero;
                    return;
                }
                if (bFirstEmerge)
                {
                    const Kelto_Bounding_Box xOver(-S * 0.25f, S * 0.25f, -1.5f * H, -(H + TM * 0.5f), CD - TM,
                                                   CD + x.fVaultMaxDepth);
                    // Having emerged over the top, the actor may only move on while the space
                    // above the wall stays free.
                    if (!TestBox(xOver, m_xPosition + m_xTestDirection * TM, m_xTestOrientation, true, false, true))
                    {
                        v = xZero;
                        return;
                    }
                }
                else if (!TestInsideCorner(r, v))
                    return;
            }
        }
    }
    else
    {
        // The corner found at this end before: when the wall behind is the corner's, the turn goes in there.
        CornerData& rxCorner = m_axCornerData[bRight ? 0 : 1];
        // Index 0 is the record for the right and 1 for the left. The wall directly behind the
        // actor is compared with the recorded one, and a dot product above 0.9999 means that the
        // actor has reached it.
        Kelto_Vector_3 m(0.0f, 0.0f, 0.0f);
        Probe(m_xPosition + Up(H * 0.5f), S, -m_xFacingDirection, 0.0f, &m);
        m_xCoverMoveDirection = rxCorner.xWallAheadNormal;
        // The record holds a point on the wall at half cover height, so it is taken down to the
        // ground and out by the cover distance.
        m_xCoverMovePosition = rxCorner.xCornerPosition + Up(-H * 0.5f) + rxCorner.xWallAheadNormal * CD;
        if (m_xCoverMoveDirection.Dot(m) > 0.9999f)
        {
            m_eCoverMove = eMOVE_CORNER_TURN;
            Kelto_Vector_3 K = m_xCoverMovePosition;
            if (SnapCoverMoveToGround(K, m_xCoverMoveDirection))
            {
                m_xCoverMovePosition = K;
                StartMove(true);
            }
            v = xZero;
            // Records are used once. Both are dropped, since after the turn the ends of the wall
            // lie elsewhere.
            m_uTestFlags &= ~(TEST_CORNER_RIGHT | TEST_CORNER_LEFT);
            return;
        }
    }
    // Only here is the slide permitted: the direction is published and v is left as it came.
    if (bLeft || bRight)
        m_xCoverSlideDirection = m_xTestDirection;
    else
        v = xZero;
}

// Stops the actor with its body just inside the wall's end. The flags tell at which heights the
// wall or ground was missing, and the end is looked for by probing back from beyond it at those
// heights. False means that no end was found, the actor is already there, or the spot has no
// usable ground.
bool Talmor_Actor_MoveTestsHandler::TestStopAtEnd(bool bGroundFree, bool bTopFree, bool bLowFree, bool bRight)
{
    const Parameters& x = P();
    const f32 H = x.fCoverHeight, TM = x.fTestMargin, CD = x.fCoverDistance, S = x.fCoverSideDistance;
    m_uStateFlags |= STATE_IN_COVER;
    const Kelto_Vector_3 B = m_xPosition + m_xTestDirection * (S + TM);
    const Kelto_Vector_3 xBack = B - m_xFacingDirection * (CD + TM);
    f32 d = fNO_HIT;
    auto Nearest = [&](const Kelto_Vector_3& xFrom) {
        // Keeps the shortest distance, which belongs to the part of the wall that reaches
        // furthest, as the probes come from outside.
        const f32 f = Probe(xFrom, S, -m_xTestDirection, 0.0f);
        d = f < d ? f : d;
    };
    if (bTopFree)
        Nearest(xBack + Up(H - TM));
    if (bLowFree)
        Nearest(xBack + Up(H * 0.25f));
    if (bGroundFree)
        Nearest(B + Up(-TM));
    if (d == fNO_HIT)
        return false;
    const Kelto_Bounding_Box& xPosture = x.xCoverBox;
    // With a side distance of 1.0, a margin of 0.1 and a hit after 0.6, the end is 0.5 along. The
    // body's extent on that side is then taken off, so that it does not stick out.
    Kelto_Vector_3 K = m_xPosition + m_xTestDirection * (S + TM - d);
    K -= m_xTestDirection * (bRight ? std::fabs(xPosture.MinX) : std::fabs(xPosture.MaxX));
    if ((K - m_xPosition).Magnitude() < TM)
        return false;
    m_xPosition = K;
    m_xCoverMoveDirection = m_xTestDirection;
    m_eCoverMove = eMOVE_STOP_AT_END;
    // The actor keeps facing out from the wall while it stops.
    if (!SnapCoverMoveToGround(K, m_xFacingDirection))
    {
        m_eCoverMove = 0;
        return false;
    }
    m_xCoverMovePosition = K;
    StartMove(true);
    // After stopping, the way round the end is looked for at once, so the offer is there for the
    // next aim.
    TestEmerge();
    return true;
}

// Looks for a wall that stands across the slide and offers to turn onto it. v is set to zero as
// soon as there is such a wall, whether or not the turn is possible. Success shows in
// m_eCoverMove, which the caller reads instead of the result.
bool Talmor_Actor_MoveTestsHandler::TestCornerTurn(const Kelto_Vector_3& xInput, Kelto_Vector_3& v)
{
    const Parameters& x = P();
    const f32 H = x.fCoverHeight, CD = x.fCoverDistance, S = x.fCoverSideDistance;
    // Starts just in front of the wall behind, at half cover height, so that low or thin obstacles
    // further out are not met.
    const Kelto_Vector_3 P0 = m_xPosition - m_xFacingDirection * (0.95f * CD) + Up(H * 0.5f);
    Kelto_Vector_3 n(0.0f, 0.0f, 0.0f);
    const f32 c = Probe(P0, S, m_xTestDirection, 0.0f, &n);
    m_eCoverMove = 0;
    if (c == fNO_HIT || c > S)
        return false;
    v = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (m_uStateFlags & STATE_FIRST_EMERGE_NOT_THROWING)
        return false;
    Kelto_Vector_3 b(0.0f, 0.0f, 0.0f);
    Probe(P0, 0.1f * CD, -m_xFacingDirection, 0.0f, &b);
    // With the built-in 75 degrees between the surfaces the normals may be up to 105 degrees
    // apart, and the new wall has to be near vertical as well.
    if (n.Dot(b) < std::cos(x.fCornerTurnMaxAngle) || std::fabs(n.y) > std::cos(x.fWallNormalMinAngle))
        return false;
    Kelto_Vector_3 t = FromDirection(n).GetColumn0();
    if (xInput.x > 0.0f)
        t = -t;
    const f32 w = xInput.x > 0.0f ? std::fabs(x.xCoverBox.MaxX) : std::fabs(x.xCoverBox.MinX);
    // The spot on the new wall lies the body's extent away from the corner, so the body fits into
    // the corner without entering the old wall. ValidateCoverSpot may move it; if it then lies
    // closer than 0.375 of the side distance to the corner, there is no room for the turn.
    Kelto_Vector_3 K = P0 + m_xTestDirection * c + t * w;
    if (!ValidateCoverSpot(K, n, true) || (K - P0).Dot(t) <= 0.375f * S)
        return false;
    // Down to the ground and out from the new wall by the cover distance, then settled onto the
    // real ground.
    K += Up(-H * 0.5f) + n * CD;
    m_usTestFilter = FILTER_COVER;
    if (!SnapCoverMoveToGround(K, n))
        return false;
    m_xCoverMoveDirection = n;
    m_xCoverMovePosition = K;
    m_eCoverMove = eMOVE_CORNER_TURN;
    return true;
}

// Examines the wall at the next spot of the slide. True lets the slide go on: either the wall is
// straight, or it bends and the corner is recorded for UpdateCoverMovement to turn at later. On
// false v is zero and the approval of the corner is withdrawn.
bool Talmor_Actor_MoveTestsHandler::TestInsideCorner(const Kelto_Vector_3& xInput, Kelto_Vector_3& v)
{
    const Parameters& x = P();
    const f32 H = x.fCoverHeight, TM = x.fTestMargin, CD = x.fCoverDistance, S = x.fCoverSideDistance;
    const Kelto_Vector_3 xS =
        m_xPosition - m_xFacingDirection * (0.9f * CD) + m_xTestDirection * (0.7f * S) + Up(H * 0.5f);
    Kelto_Vector_3 n1(0.0f, 0.0f, 0.0f), n2(0.0f, 0.0f, 0.0f);
    const f32 d = Probe(xS, S, -m_xFacingDirection, 0.0f, &n1);
    bool bRecorded = false;
    if (d != fNO_HIT)
    {
        Probe(m_xPosition + Up(H * 0.5f), CD + TM, -m_xFacingDirection, 0.0f, &n2);
        const f32 c = n1.Dot(n2);
        // The same flat wall goes on ahead: no corner, the slide goes on.
        if (c >= std::cos(x.fCornerSmallestAngle))
            return true;
        if (c >= std::cos(x.fCornerLargestAngle) && c < std::cos(x.fCornerSmallestAngle) &&
            std::fabs(n1.y) < std::cos(x.fWallNormalMinAngle))
        {
            const u32 uState = m_pxActor ? m_pxActor->GetMovementState(false) : 0;
            const f32 fHalf = (uState == 1 || uState == 13) ? std::fabs(x.xCoverBox.MaxX) : std::fabs(x.xCoverBox.MinX);
            const Kelto_Vector_3 xColumn = FromDirection(n1).GetColumn0();
            // The point on the new wall is moved by the body's extent on the leading side, so that
            // the body lies against the new wall and not across the bend.
            Kelto_Vector_3 K = xS - m_xFacingDirection * d + (xInput.x > 0.0f ? -xColumn : xColumn) * fHalf;
            if (ValidateCoverSpot(K, n1, true))
            {
                const u32 uIndex = xInput.x > 0.0f ? 0 : 1;
                m_axCornerData[uIndex].xWallAheadNormal = n1;
                m_axCornerData[uIndex].xCornerPosition = K;
                m_axCornerData[uIndex].xWallBehindNormal = n2;
                // The flag is what makes the record valid, so it is set together with it.
                // UpdateCoverMovement clears both flags after a turn.
                m_uTestFlags |= uIndex == 0 ? TEST_CORNER_RIGHT : TEST_CORNER_LEFT;
                bRecorded = true;
            }
        }
    }
    if (!bRecorded)
    {
        v = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_uTestFlags &= ~TEST_CORNER_APPROVED;
    }
    return bRecorded;
}
