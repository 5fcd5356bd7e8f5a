#ifndef KELTO_PHYSICS_CONSTRAINT_H
#define KELTO_PHYSICS_CONSTRAINT_H

// Constraints: a point of one body pinned to the world (with optional swing
// and twist limits), or a ball joint between two bodies with a swing cone and
// a twist limit. Both break when their anchor moves too fast. The stored ones
// live in two tables addressed by handle; each step the live ones join the
// islands of their bodies and the island solver turns them into rows.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Chunk_Stream;
class Kelto_Physics_RigidBodyInstance;
struct Kelto_Physics_BodyState;
class Kelto_Physics_Solver;
struct Kelto_Physics_Solver_Body;
struct Kelto_Physics_Solver_ConeTwistConstraint;
struct Kelto_Physics_Solver_SingleBodyConstraint;

// The unsigned angle between (x, y) and the positive x axis, in [0, π], without trigonometry; it fades to 0 for
// short vectors and is 0 for the zero vector.
float Kelto_Physics_FastAngle(float y, float x);

// The rows of a ball joint with a swing cone and a twist limit between two bodies, each held at an anchor and a
// frame in its own axes: the anchors pulled together beyond the tolerance, swings and twist past their limits (at
// least π/128) pushed back, softened by "Physics.Solver.RagdollJointAlpha". Stored two-body constraints and ragdoll
// joints share it.
void Kelto_Physics_SetupConeTwistRows(Kelto_Physics_Solver_ConeTwistConstraint& xRow,
                                      Kelto_Physics_Solver_Body* pxSolverA, const Kelto_Physics_BodyState& xA,
                                      const Kelto_AVector3& xLocalAnchorA, const Kelto_AMatrix3x3& xLocalFrameA,
                                      Kelto_Physics_Solver_Body* pxSolverB, const Kelto_Physics_BodyState& xB,
                                      const Kelto_AVector3& xLocalAnchorB, const Kelto_AMatrix3x3& xLocalFrameB,
                                      float fTolerance, float fSwingLimit1, float fSwingLimit2, float fTwistLimit);

class Kelto_Physics_Constraint
{
public:
    enum
    {
        OPTION_BREAKABLE = 0x01,
        OPTION_SWING_LIMIT_1 = 0x02,
        OPTION_SWING_LIMIT_2 = 0x04,
        OPTION_TWIST_LIMIT = 0x08,
        OPTION_ELLIPTIC_CONE = 0x10,
        OPTION_HEALTH = 0x20,
    };
    enum
    {
        STATE_BROKEN = 0x1,
        STATE_VALID = 0x2,
        STATE_PROCESSED = 0x4,
    };

    Kelto_Physics_Constraint();
    virtual ~Kelto_Physics_Constraint() = default;

    void CopyParameters(const Kelto_Physics_Constraint& xOther);
    float GetHealth() const { return m_fHealth; }
    float GetBreakThreshold() const { return m_fBreakThreshold; }
    float GetTolerance() const { return m_fTolerance; }
    float GetSwingLimit1() const { return m_fSwingLimit1; }
    float GetSwingLimit2() const { return m_fSwingLimit2; }
    float GetTwistLimit() const { return m_fTwistLimit; }
    bool IsBroken() const { return (m_uState & STATE_BROKEN) != 0; }
    bool IsValid() const { return (m_uState & STATE_VALID) != 0; }
    bool IsProcessed() const { return (m_uState & STATE_PROCESSED) != 0; }
    void ClearProcessed() { m_uState &= ~static_cast<u32>(STATE_PROCESSED); }

    // The parameter block. A block of another version is reported and refused (false).
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);

    // The body with this handle is going away: every attachment to it is unbound.
    virtual void OnBodyDestroyed(s32 iHandle) = 0;
    virtual void DebugRender() const = 0;

    float m_fHealth;
    float m_fBreakThreshold;
    float m_fReserved;
    float m_fTolerance;
    float m_fSwingLimit1;
    float m_fSwingLimit2;
    float m_fTwistLimit;
    u32 m_uOptions;
    u32 m_uState;

protected:
    // A copy for the tables: the parameters and nothing bound.
    Kelto_Physics_Constraint(const Kelto_Physics_Constraint& xOther);
    Kelto_Physics_Constraint& operator=(const Kelto_Physics_Constraint&) = delete;
    void SetValid(bool bValid);
    void SetProcessed() { m_uState |= STATE_PROCESSED; }
    // The break test on the anchor's velocity (metres per step).
    void TestBreak(const Kelto_AVector3& xVelocity);
};

// Where a constraint holds a body: a frame and an anchor in the body's own space.
class Kelto_Physics_ConstraintBody
{
public:
    Kelto_Physics_ConstraintBody();

    void Set(const Kelto_AVector3& xWorldPoint, const Kelto_AMatrix3x3& xWorldFrame, s32 iHandle);
    void SetHandle(s32 iHandle);
    s32 GetHandle() const { return m_iBodyHandle; }
    Kelto_Physics_RigidBodyInstance* GetRigidBody() const;
    // The body as the step's update found it, looked up again only in another step or after a rebinding: the
    // island solve asks for it several times.
    Kelto_Physics_RigidBodyInstance* GetStepBody() const;
    bool HasBody() const { return m_iBodyHandle != -1; }
    void AttachToBody(Kelto_Physics_Constraint* pxOwner) const;
    void DetachFromBody(Kelto_Physics_Constraint* pxOwner) const;
    bool IsBodyAsleep() const;
    // The anchor's offset from the body's centre and the attachment frame, both in world space.
    Kelto_AVector3 GetWorldOffset(const Kelto_Physics_BodyState& xBody) const;
    Kelto_AMatrix3x3 GetWorldFrame(const Kelto_Physics_BodyState& xBody) const;

    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);

    Kelto_AMatrix3x3 m_xLocalFrame;
    Kelto_AVector3 m_xLocalAnchor;
    s32 m_iBodyHandle;

private:
    mutable Kelto_Physics_RigidBodyInstance* m_pxStepBody;
    mutable u32 m_uStepBodyStep;
};

class Kelto_Physics_Constraint_OneBody : public Kelto_Physics_Constraint
{
public:
    Kelto_Physics_Constraint_OneBody();
    explicit Kelto_Physics_Constraint_OneBody(Kelto_Chunk_Stream& xStream);
    Kelto_Physics_Constraint_OneBody(const Kelto_Physics_Constraint_OneBody& xOther);
    ~Kelto_Physics_Constraint_OneBody() override;

    void Set(const Kelto_AVector3& xWorldPoint, const Kelto_AMatrix3x3& xWorldFrame, s32 iHandle);
    void Reset(const Kelto_AVector3& xWorldPoint, const Kelto_AMatrix3x3& xWorldFrame);
    void Rebind(s32 iHandle);
    void SetWorldFrame(const Kelto_AVector3& xWorldPoint, const Kelto_AMatrix3x3& xWorldFrame);
    void Update();
    void BuildSolverRows(Kelto_Physics_Solver_SingleBodyConstraint& xRow, Kelto_Physics_Solver_Body* pxBody) const;
    // The same for a body state that is not a stored body's (a ragdoll part).
    void BuildSolverRows(Kelto_Physics_Solver_SingleBodyConstraint& xRow, Kelto_Physics_Solver_Body* pxBody,
                         const Kelto_Physics_BodyState& xBody) const;
    void OnBodyDestroyed(s32 iHandle) override;
    void DebugRender() const override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);

    Kelto_Physics_ConstraintBody m_xBody;
    Kelto_AVector3 m_xWorldAnchor;
    Kelto_AMatrix3x3 m_xWorldFrame;
};

class Kelto_Physics_Constraint_TwoBody : public Kelto_Physics_Constraint
{
public:
    Kelto_Physics_Constraint_TwoBody();
    explicit Kelto_Physics_Constraint_TwoBody(Kelto_Chunk_Stream& xStream);
    Kelto_Physics_Constraint_TwoBody(const Kelto_Physics_Constraint_TwoBody& xOther);
    ~Kelto_Physics_Constraint_TwoBody() override;

    void Set(const Kelto_AVector3& xWorldPoint, const Kelto_AMatrix3x3& xWorldFrame, s32 iHandleA, s32 iHandleB);
    void Reset(const Kelto_AVector3& xWorldPoint, const Kelto_AMatrix3x3& xWorldFrame);
    void SetBodyA(s32 iHandle);
    void SetBodyB(s32 iHandle);
    void Update();
    bool BuildSolverRows(Kelto_Physics_Solver_ConeTwistConstraint& xRow, Kelto_Physics_Solver* pxSolver) const;
    void OnBodyDestroyed(s32 iHandle) override;
    void DebugRender() const override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);

    Kelto_Physics_ConstraintBody m_xBodyA;
    Kelto_Physics_ConstraintBody m_xBodyB;
};

class Kelto_Physics_ConstraintManager
{
public:
    static s32 CreateOneBody(const Kelto_Physics_Constraint_OneBody& xTemplate);
    static s32 CreateTwoBody(const Kelto_Physics_Constraint_TwoBody& xTemplate);
    static bool Destroy(s32 iHandle);
    static Kelto_Physics_Constraint_OneBody* GetOneBody(s32 iHandle);
    static Kelto_Physics_Constraint_TwoBody* GetTwoBody(s32 iHandle);
    static void Initialise();
    static void Shutdown();
    static void Reset();
    static void Update();
    static void DebugRender();
    // Add the number stored, unbroken, and unbroken and not processed.
    static void GetOneBodyCounts(u32& uStored, u32& uUnbroken, u32& uActive);
    static void GetTwoBodyCounts(u32& uStored, u32& uUnbroken, u32& uActive);
};

#endif
