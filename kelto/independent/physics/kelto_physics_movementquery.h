/*
 * Holds the inputs of a box sweep and declares the types that carry its outcome. A caller fills a
 * query through the constructor and setters, then builds the matching result type from it. The
 * result takes the query by const reference, so every input has to be in place before that. The
 * eight on/off choices share one 16-bit word, which SetOption and HasOption alone touch. The
 * vehicle query adds a pointer to an environment cache and has a result type of its own.
 */
#ifndef KELTO_PHYSICS_MOVEMENTQUERY_H
#define KELTO_PHYSICS_MOVEMENTQUERY_H

// How far a box could move from a start along a displacement before it meets
// the level or a body, and where it ends if it slides along what it met. A
// query reads the environment and the bodies and changes neither. The
// vehicle form sweeps once, without sliding, through the moving body's own
// environment cache.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_obb.h"

// A forward declaration is enough, because this header only stores and returns a pointer to the
// cache.
class Kelto_Physics_EnvironmentCache;

class Kelto_Physics_MovementQuery
{
public:
    // Each option is a single bit, so they combine by OR: actors and environment together give 8 +
    // 16 = 24.
    enum : u16
    {
        OPTION_SINGLE_PASS = 1u << 0,
        OPTION_TEST_OBJECT_GRID_1 = 1u << 1,
        OPTION_TEST_OBJECT_GRID_2 = 1u << 2,
        OPTION_TEST_ACTORS = 1u << 3,
        OPTION_TEST_ENVIRONMENT = 1u << 4,
        OPTION_TEST_DYNAMIC_BODIES = 1u << 5,
        OPTION_ALLOW_RENDER_MESH = 1u << 6,
        OPTION_ONE_SIDED = 1u << 7,
    };

    // Kinds: 0 the box itself, 1 one sphere of its largest half extent, 2 a row of spheres along its long axis.
    Kelto_Physics_MovementQuery(const Kelto_AVector3& xStart, const Kelto_AVector3& xDisplacement,
                                const Kelto_OBB& xShape, s32 iKind, u16 usFlagsToIgnore, bool bSinglePass,
                                bool bTestObjectGrid1, bool bTestObjectGrid2, bool bTestActors, bool bTestEnvironment,
                                bool bTestDynamicBodies, u32 uCollisionCategory, u32 uCollideWithMask);

    void SetStart(const Kelto_AVector3& xStart) { m_xStart = xStart; }
    const Kelto_AVector3& GetStart() const { return m_xStart; }
    void SetDisplacement(const Kelto_AVector3& xDisplacement) { m_xDisplacement = xDisplacement; }
    const Kelto_AVector3& GetDisplacement() const { return m_xDisplacement; }
    void SetShape(const Kelto_OBB& xShape) { m_xShape = xShape; }
    const Kelto_OBB& GetShape() const { return m_xShape; }
    s32 GetKind() const { return m_iKind; }
    void SetFlagsToIgnore(u16 usFlags) { m_usFlagsToIgnore = usFlags; }
    u16 GetFlagsToIgnore() const { return m_usFlagsToIgnore; }
    // Neither ignore handle is a constructor argument, so a caller with a body to leave out has to
    // set it after construction.
    void SetIgnoreHandle(s32 iHandle) { m_iIgnoreHandle = iHandle; }
    s32 GetIgnoreHandle() const { return m_iIgnoreHandle; }
    void SetSecondIgnoreHandle(s32 iHandle) { m_iSecondIgnoreHandle = iHandle; }
    s32 GetSecondIgnoreHandle() const { return m_iSecondIgnoreHandle; }
    void SetCollisionCategory(u32 uBits) { m_uCollisionCategory = uBits; }
    u32 GetCollisionCategory() const { return m_uCollisionCategory; }
    void SetCollideWithMask(u32 uBits) { m_uCollideWithMask = uBits; }
    u32 GetCollideWithMask() const { return m_uCollideWithMask; }

    // The option setters take a u32 and look at its lowest bit only: 1 and 3 switch an option on,
    // 0 and 2 switch it off. A masked flag such as 8 must be turned into 0 or 1 before it is
    // passed.
    void SetSinglePass(u32 uOn) { SetOption(OPTION_SINGLE_PASS, uOn); }
    bool IsSinglePass() const { return HasOption(OPTION_SINGLE_PASS); }
    void SetTestObjectGrid1(u32 uOn) { SetOption(OPTION_TEST_OBJECT_GRID_1, uOn); }
    bool GetTestObjectGrid1() const { return HasOption(OPTION_TEST_OBJECT_GRID_1); }
    void SetTestObjectGrid2(u32 uOn) { SetOption(OPTION_TEST_OBJECT_GRID_2, uOn); }
    bool GetTestObjectGrid2() const { return HasOption(OPTION_TEST_OBJECT_GRID_2); }
    void SetTestActors(u32 uOn) { SetOption(OPTION_TEST_ACTORS, uOn); }
    bool GetTestActors() const { return HasOption(OPTION_TEST_ACTORS); }
    void SetTestEnvironment(u32 uOn) { SetOption(OPTION_TEST_ENVIRONMENT, uOn); }
    bool GetTestEnvironment() const { return HasOption(OPTION_TEST_ENVIRONMENT); }
    void SetTestDynamicBodies(u32 uOn) { SetOption(OPTION_TEST_DYNAMIC_BODIES, uOn); }
    bool GetTestDynamicBodies() const { return HasOption(OPTION_TEST_DYNAMIC_BODIES); }
    void SetAllowCollisionsWithRenderMesh(u32 uOn) { SetOption(OPTION_ALLOW_RENDER_MESH, uOn); }
    bool GetAllowCollisionsWithRenderMesh() const { return HasOption(OPTION_ALLOW_RENDER_MESH); }
    void SetOneSided(u32 uOn) { SetOption(OPTION_ONE_SIDED, uOn); }
    bool IsOneSided() const { return HasOption(OPTION_ONE_SIDED); }
    u16 GetOptions() const { return m_usOptions; }

protected:
    void SetOption(u16 usOption, u32 uOn)
    {
        // The arithmetic runs in int after promotion, hence the cast back to u16. Clearing 8 from
        // 24 gives 24 & ~8 = 16, which leaves the other options as they were.
        m_usOptions = static_cast<u16>((uOn & 1u) ? (m_usOptions | usOption) : (m_usOptions & ~usOption));
    }
    bool HasOption(u16 usOption) const { return (m_usOptions & usOption) != 0; }

private:
    Kelto_AVector3 m_xStart;
    Kelto_AVector3 m_xDisplacement;
    Kelto_OBB m_xShape;
    // There is a getter but no setter: the kind is chosen at construction.
    s32 m_iKind;
    s32 m_iIgnoreHandle;
    s32 m_iSecondIgnoreHandle;
    u16 m_usFlagsToIgnore;
    u16 m_usOptions;
    u32 m_uCollisionCategory;
    u32 m_uCollideWithMask;
};

// The constructor takes no option switches and no polygon flags, unlike the base; the inherited
// setters remain available for them.
class Kelto_Physics_VehicleMovementQuery : public Kelto_Physics_MovementQuery
{
public:
    Kelto_Physics_VehicleMovementQuery(const Kelto_AVector3& xStart, const Kelto_AVector3& xDisplacement,
                                       const Kelto_OBB& xShape, s32 iKind, Kelto_Physics_EnvironmentCache* pxCache,
                                       u32 uCollisionCategory, u32 uCollideWithMask);

    // Turns the box about a pivot in its own frame, which keeps its place. The orientation holds the
    // body's axes as rows; the turned one is written back.
    void RotateShapeAbout(Kelto_AMatrix3x3& xOrientation, const Kelto_Euler_3& xRotation, const Kelto_AVector3& xPivot);
    Kelto_Physics_EnvironmentCache* GetEnvironmentCache() const { return m_pxEnvironmentCache; }

private:
    // Borrowed: this class declares no destructor that would free the cache, so the cache must
    // outlive the query.
    Kelto_Physics_EnvironmentCache* m_pxEnvironmentCache;
};

class Kelto_Physics_MovementQueryResult
{
public:
    // Explicit, so a query is never silently converted into a result, which would hide the cost of
    // a sweep.
    explicit Kelto_Physics_MovementQueryResult(const Kelto_Physics_MovementQuery& xQuery);
    ~Kelto_Physics_MovementQueryResult() {}

    Kelto_AVector3 m_xMovement;
    Kelto_AVector3 m_xEndPosition;
    Kelto_AVector3 m_xHitNormal;
    s32 m_iHitHandle;
    u32 m_uSurfaceFlags;
};

// Not derived from the general result: it gives the distance as one number and has no hit handle
// or surface flags.
class Kelto_Physics_VehicleMovementQueryResult
{
public:
    explicit Kelto_Physics_VehicleMovementQueryResult(const Kelto_Physics_VehicleMovementQuery& xQuery);
    ~Kelto_Physics_VehicleMovementQueryResult() {}

    float m_fDistanceMoved;
    Kelto_AVector3 m_xEndPosition;
    Kelto_AVector3 m_xHitNormal;
};

#endif
