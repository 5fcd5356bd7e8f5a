#ifndef KELTO_PHYSICS_SOLVER_H
#define KELTO_PHYSICS_SOLVER_H

// The island solver: one fixed-size block from the platform pool holds a
// 64-byte header, then solver bodies, pair contact rows, single-body contact
// rows, cone-twist rows and single-body constraint rows, each kind packed
// back to back in that order. Twenty sequential-impulse iterations run over
// the rows, without warm starting; the new velocities and a separate position
// and rotation correction are written back to the bodies. Velocities are per
// fixed step. Every write stays inside the block: a body or row that does not
// fit is dropped and reported once per step.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

struct Kelto_Physics_BodyState;
class Kelto_Physics_RigidBodyInstance;
class Kelto_Physics_ContactCluster;
class Kelto_Physics_Island;
class Kelto_Physics_Ragdoll;
class Kelto_Physics_Ragdoll_CollisionObject;

struct Kelto_Physics_Solver_Body
{
    Kelto_AMatrix3x3 m_xInverseInertiaWorld;
    Kelto_AVector3 m_xLinearVelocity;
    Kelto_AVector3 m_xAngularVelocity;
    Kelto_AVector3 m_xPositionCorrection;
    Kelto_AVector3 m_xRotationCorrection;
    float m_fInverseMass;
    float m_fRestitution;
    float m_fFriction;
    Kelto_Physics_BodyState* m_pxParentBody;

    void SetFromRigidBody(Kelto_Physics_RigidBodyInstance* pxInstance);
    void SetFromCollisionObject(Kelto_Physics_Ragdoll_CollisionObject* pxObject);
    void WriteBack() const;
};

struct Kelto_Physics_Solver_Contact
{
    Kelto_AVector3 m_xRA;
    Kelto_AVector3 m_xRB;
    Kelto_AVector3 m_xNormal; // from B to A
    Kelto_AVector3 m_xTangent1;
    Kelto_AVector3 m_xTangent2;
    Kelto_AVector3 m_xRnA;
    Kelto_AVector3 m_xRt1A;
    Kelto_AVector3 m_xRt2A;
    Kelto_AVector3 m_xRnB;
    Kelto_AVector3 m_xRt1B;
    Kelto_AVector3 m_xRt2B;
    float m_fNormalImpulse;
    float m_fPositionImpulse;
    float m_fNormalMass;
    float m_fTangent1Impulse;
    float m_fTangent1Mass;
    float m_fTangent2Impulse;
    float m_fTangent2Mass;
    float m_fPositionBias;
    float m_fRestitutionTarget;
    // How an impulse along one direction changes the relative velocity along a later one: normal on t1,
    // normal on t2, t1 on t2. The friction steps follow the normal step without recomputing it.
    float m_fNormalOnTangent1;
    float m_fNormalOnTangent2;
    float m_fTangent1OnTangent2;
    Kelto_Physics_Solver_Body* m_pxBodyA;
    Kelto_Physics_Solver_Body* m_pxBodyB;

    void Setup(Kelto_Physics_Solver_Body* pxA, const Kelto_AVector3& rA, Kelto_Physics_Solver_Body* pxB,
               const Kelto_AVector3& rB, const Kelto_AVector3& n, float fDepth);
    void SolveVelocity();
    void SolvePosition();
};

struct Kelto_Physics_Solver_SingleBodyContact
{
    enum : u32
    {
        FLAG_SOFT = 1u << 0,
    };

    Kelto_AVector3 m_xR;
    Kelto_AVector3 m_xNormal;
    Kelto_AVector3 m_xTangent1;
    Kelto_AVector3 m_xTangent2;
    Kelto_AVector3 m_xRn;
    Kelto_AVector3 m_xRt1;
    Kelto_AVector3 m_xRt2;
    float m_fNormalImpulse;
    float m_fPositionImpulse;
    float m_fNormalMass;
    float m_fTangent1Impulse;
    float m_fTangent1Mass;
    float m_fTangent2Impulse;
    float m_fTangent2Mass;
    float m_fPositionBias;
    float m_fRestitutionTarget;
    // As for pair contacts: normal on t1, normal on t2, t1 on t2.
    float m_fNormalOnTangent1;
    float m_fNormalOnTangent2;
    float m_fTangent1OnTangent2;
    u32 m_uFlags;
    Kelto_Physics_Solver_Body* m_pxBody;

    void Setup(Kelto_Physics_Solver_Body* pxBody, const Kelto_AVector3& r, const Kelto_AVector3& n, float fDepth);
    void SolveVelocity();
    void SolvePosition();
};

// A joint between two bodies: the anchors held together per world axis, up to three angular limits.
struct Kelto_Physics_Solver_ConeTwistConstraint
{
    Kelto_AVector3 m_axMA[3];
    Kelto_AVector3 m_axMB[3];
    Kelto_AVector3 m_xRA;
    Kelto_AVector3 m_xRB;
    Kelto_AVector3 m_xError;
    Kelto_AVector3 m_axLimitAxes[3];
    float m_fMassX;
    float m_fMassY;
    float m_fMassZ;
    float m_afTarget[3];
    float m_afImpulse[3];
    float m_afLimitMass[3];
    Kelto_Physics_Solver_Body* m_pxBodyA;
    Kelto_Physics_Solver_Body* m_pxBodyB;
    u32 m_uFlags; // bits 0, 1, 2: limit 1, 2, 3 active

    void Prepare();
    void Solve(float fLinPosition, float fLinVelocity, float fAngPosition, float fAngVelocity);
};

struct Kelto_Physics_Solver_SingleBodyConstraint
{
    Kelto_AVector3 m_axM[3];
    Kelto_AVector3 m_xR;
    Kelto_AVector3 m_xError;
    Kelto_AVector3 m_axLimitAxes[3];
    float m_fMassX;
    float m_fMassY;
    float m_fMassZ;
    float m_afTarget[3];
    float m_afImpulse[3];
    float m_afLimitMass[3];
    Kelto_Physics_Solver_Body* m_pxBody;
    u32 m_uFlags;

    void Prepare();
    void Solve();
};

class Kelto_Physics_Solver
{
public:
    static const u32 s_uHeaderSize = 64;

    static void Initialise();
    static void Reset() {}
    static void Shutdown();
    static void PreUpdate();
    static void PreStep();
    static void PostStep();
    static void PostUpdate();

    // The island task's callback: packs the island into a block, solves it and gives the block back.
    static void SolveIsland(Kelto_Physics_Island* pxIsland);
    // One ragdoll on its own: its parts, their environment contacts, its joints and its constraint list.
    static void SolveRagdoll(Kelto_Physics_Ragdoll* pxRagdoll);
    // The header placed at the start of a block of Platform_GetSolverBufferSize bytes, every count zero.
    static Kelto_Physics_Solver* Begin(void* pBlock);

    static Kelto_Physics_Solver_Body* FindBody(Kelto_Physics_Solver* pxSolver, Kelto_Physics_RigidBodyInstance* pxObject,
                                               bool bAdd);
    // The solver body of a ragdoll part: null (reported) when it has none and none is to be added.
    static Kelto_Physics_Solver_Body* FindBody(Kelto_Physics_Solver* pxSolver,
                                               Kelto_Physics_Ragdoll_CollisionObject* pxObject, bool bAdd);
    static void AddRagdollObjectContact(Kelto_Physics_Solver* pxSolver, Kelto_Physics_Ragdoll_CollisionObject* pxObject,
                                        const Kelto_AVector3& rObject, Kelto_Physics_RigidBodyInstance* pxBody,
                                        const Kelto_AVector3& rBody, const Kelto_AVector3& n, float fDepth);
    static void AddRagdollRagdollContact(Kelto_Physics_Solver* pxSolver, Kelto_Physics_Ragdoll_CollisionObject* pxA,
                                         const Kelto_AVector3& rA, Kelto_Physics_Ragdoll_CollisionObject* pxB,
                                         const Kelto_AVector3& rB, const Kelto_AVector3& n, float fDepth);
    // Soft single-body rows for every environment contact of the part.
    static void AddRagdollEnvironmentContacts(Kelto_Physics_Solver* pxSolver,
                                              Kelto_Physics_Ragdoll_CollisionObject* pxObject,
                                              Kelto_Physics_Solver_Body* pxBody);
    static void AddContact(Kelto_Physics_Solver* pxSolver, Kelto_Physics_RigidBodyInstance* pxP, const Kelto_AVector3& rP,
                           Kelto_Physics_RigidBodyInstance* pxQ, const Kelto_AVector3& rQ, const Kelto_AVector3& n,
                           float fDepth);
    static void AddEnvironmentContacts(Kelto_Physics_Solver* pxSolver, Kelto_Physics_RigidBodyInstance* pxInstance,
                                       Kelto_Physics_Solver_Body* pxBody, const Kelto_Physics_ContactCluster& xCluster);
    // Room for one more row of the kind that comes next; null, reported once per step, when the block is full.
    static Kelto_Physics_Solver_ConeTwistConstraint* AppendConeTwistConstraint(Kelto_Physics_Solver* pxSolver);
    static Kelto_Physics_Solver_SingleBodyConstraint* AppendSingleBodyConstraint(Kelto_Physics_Solver* pxSolver);
    static void Finalise(Kelto_Physics_Solver* pxSolver);
    static void Solve(Kelto_Physics_Solver* pxSolver);
    static void MoveBodyState(Kelto_Physics_BodyState* pxState, const Kelto_AVector3& xDisplacement,
                              const Kelto_AVector3& xRotation);

    // The bytes of rows (the header not counted), and whether the three-quarter budget is spent.
    u32 GetDataSize() const;
    static u32 GetBudget();
    bool IsOverBudget() const { return GetDataSize() > GetBudget(); }

    Kelto_Physics_Solver_Body* GetBodies() const;
    Kelto_Physics_Solver_Contact* GetPairContacts() const;
    Kelto_Physics_Solver_SingleBodyContact* GetSingleBodyContacts() const;
    Kelto_Physics_Solver_ConeTwistConstraint* GetConeTwistConstraints() const;
    Kelto_Physics_Solver_SingleBodyConstraint* GetSingleBodyConstraints() const;

    u32 m_uNumberOfBodies;
    u32 m_uNumberOfPairContacts;
    u32 m_uNumberOfSingleBodyContacts;
    u32 m_uNumberOfConeTwistConstraints;
    u32 m_uNumberOfSingleBodyConstraints;
    u32 m_uDataSize;
    unsigned char* m_pucRows;

private:
    // A pair row between two solver bodies; nothing when there is no room.
    static void AddPairRow(Kelto_Physics_Solver* pxSolver, Kelto_Physics_Solver_Body* pxA, const Kelto_AVector3& rA,
                           Kelto_Physics_Solver_Body* pxB, const Kelto_AVector3& rB, const Kelto_AVector3& n,
                           float fDepth);
    static void AddRagdollBodies(Kelto_Physics_Solver* pxSolver, Kelto_Physics_Ragdoll* pxRagdoll);
    static void AddRagdollEnvironmentRows(Kelto_Physics_Solver* pxSolver, Kelto_Physics_Ragdoll* pxRagdoll);
    static void AddRagdollJointRows(Kelto_Physics_Solver* pxSolver, Kelto_Physics_Ragdoll* pxRagdoll);
    static void AddRagdollConstraintRows(Kelto_Physics_Solver* pxSolver, Kelto_Physics_Ragdoll* pxRagdoll);
    // The next free byte, or null (reported) when uBytes more would pass the end of the block.
    void* Reserve(u32 uBytes);
    unsigned char* GetRowStart() const;
};

#endif
