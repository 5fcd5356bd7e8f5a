// Vehicle ground following: after the actor move a vehicle's orientation
// follows the ground, by tilting its box to clear the ground best or by
// dropping its hull onto the environment and turning by the contact spin.

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
// The sweep starts s_fLift above the body and covers s_fReach along gravity, so it ends 0.025 -
// 0.01 = 0.015 below the body's own position.
const float s_fReach = 0.025f;
const float s_fLift = 0.01f;
// A sweep stopping short of this counts as touching. A box resting exactly on the ground stops at
// about 0.01, the lift, which leaves 0.005 of tolerance.
const float s_fContactBand = 0.015f;
const float s_fTiltPerStep = 0.005f;
// Sizes a stack array; contacts past this count are left out of the solve.
const u32 s_uMaxSolverEntries = 50;
const float s_fRestingSpeed = 0.0001f;

// One contact prepared for Solve. The target speed is fixed when the entry is made, so impulses
// applied later do not shift the goal.
struct SolverEntry
{
    Kelto_AVector3 m_xArm;
    Kelto_AVector3 m_xNormal;
    float m_fInverseK;
    float m_fTarget;
    float m_fNormalSpeed; // at the time the entry was made
    float m_fRestitution;
};

// The motion that the contact impulses change.
struct SolverBody
{
    // v and w refer to the body's own velocity members, so impulses take effect there at once and
    // nothing is copied back.
    Kelto_AVector3& v;
    Kelto_AVector3& w;
    const Kelto_AMatrix3x3& I;
    float fInverseMass;
    float fRestitution;
    bool bNoBounce;

    SolverEntry MakeEntry(const Kelto_AVector3& r, const Kelto_AVector3& n) const
    {
        SolverEntry xEntry;
        // k is the speed gained along n at arm r per unit of impulse: the linear share plus the
        // share from turning. It is zero for a body that impulses cannot move, and the zero
        // inverse then makes Solve skip the entry.
        const float k = fInverseMass + ((((r ^ n) * I) ^ r).Dot(n));
        xEntry.m_xArm = r;
        xEntry.m_xNormal = n;
        xEntry.m_fInverseK = k != 0.0f ? 1.0f / k : 0.0f;
        const float vn = (v + (w ^ r)).Dot(n);
        // Slow approaches do not bounce.
        xEntry.m_fRestitution = bNoBounce || vn > -0.01f ? 0.0f : fRestitution;
        // A separating contact keeps its speed; an approaching one should leave at its restitution
        // share. With vn = -2 and restitution 0.5 the target is 1, so Solve asks for a change of
        // 3.
        xEntry.m_fTarget = vn >= 0.0f ? vn : -vn * xEntry.m_fRestitution;
        xEntry.m_fNormalSpeed = vn;
        return xEntry;
    }
    void ApplyImpulse(const Kelto_AVector3& r, const Kelto_AVector3& J)
    {
        v += J * fInverseMass;
        w += (r ^ J) * I;
    }
    // One pass for a single entry, else ten; the impulses are not clamped.
    void Solve(const SolverEntry* pxEntries, u32 uEntries)
    {
        // One impulse settles a lone contact. With several, each impulse disturbs the speeds at
        // the others, so the passes repeat to bring them closer to their targets together.
        const u32 uIterations = uEntries == 1 ? 1 : 10;
        for (u32 uIteration = 0; uEntries && uIteration < uIterations; ++uIteration)
        {
            for (u32 i = 0; i < uEntries; ++i)
            {
                const SolverEntry& xEntry = pxEntries[i];
                // Written as a negation so that a NaN is skipped along with zero.
                if (!(xEntry.m_fInverseK > 0.0f))
                    continue;
                // Read afresh, because the impulses of earlier entries have already changed v and
                // w.
                const float vn = (v + (w ^ xEntry.m_xArm)).Dot(xEntry.m_xNormal);
                ApplyImpulse(xEntry.m_xArm, xEntry.m_xNormal * ((xEntry.m_fTarget - vn) * xEntry.m_fInverseK));
            }
        }
    }
    void ZeroSmallSpeeds()
    {
        if (w.Magnitude() < s_fRestingSpeed)
            w.Zero();
        if (v.Magnitude() < s_fRestingSpeed)
            v.Zero();
    }
};
} // namespace

// The solvers measure contact arms from this point. A vehicle actor with half extents (1, 0.5, 2)
// gets the local offset (0, 0.5, 1.5); without the actor state, the flag or a definition the body
// position serves.
void Kelto_Physics_RigidBodyInstance::GetContactReferencePoint(Kelto_AVector3& xPoint)
{
    if (!IsActor() || !HasFlag(KELTO_RB_VEHICLE_MOVEMENT) || !m_pxDefinition)
    {
        xPoint = m_xPosition;
        return;
    }
    UpdateOrigin();
    const Kelto_AVector3 h = GetHalfExtents();
    xPoint = m_xPosition + ToWorld(Kelto_AVector3(0.0f, h.y, h.z * 0.75f));
}

void Kelto_Physics_RigidBodyInstance::FollowGround()
{
    if (Kelto_Physics_System::IsNewVehicleMethod())
        FollowGroundByQueries();
    else
        FollowGroundByContacts();
}

// Sweeps the box along gravity, then tries small tilts and keeps those that let it travel farther.
// The angular velocity is applied once for the whole frame and then cleared, so no spin carries
// into the next call.
void Kelto_Physics_RigidBodyInstance::FollowGroundByQueries()
{
    const float n = Kelto_Physics_System::GetStepsThisFrame();
    const float s = Kelto_Physics_System::GetTimeScale();
    const Kelto_AVector3 g = GetGravityDirection();
    KELTO_ASSERT(GetCollisionProxy() != COLLISION_PROXY_SPHERE, "Vehicle code called with COLLISION_PROXY_SPHERE. Does nothing!");
    KELTO_ASSERT(GetCollisionProxy() != COLLISION_PROXY_POLYGONAL,
                 "Vehicle code called with COLLISION_PROXY_POLYGONAL. Untested!");
    const s32 iKind =
        (m_iCollisionProxy == COLLISION_PROXY_SPHERE || m_iCollisionProxy == COLLISION_PROXY_SPHERES) ? 2 : 0;
    Kelto_AMatrix3x3 xColumns = m_xOrientation;
    xColumns.Transpose();
    // The box is centred on zero and the query carries the position, so after a tilt the box
    // centre is itself the shift to add to m_xPosition.
    const Kelto_OBB xShape(GetHalfExtents(), Kelto_AVector3(0.0f, 0.0f, 0.0f), xColumns);
    const Kelto_Physics_VehicleMovementQuery xQuery(m_xPosition - g * s_fLift, g * s_fReach, xShape, iKind,
                                                    &m_xEnvironmentCache, m_uCollisionCategory, m_uCollideWithMask);
    const Kelto_Physics_VehicleMovementQueryResult xClearance(xQuery);
    float E = xClearance.m_fDistanceMoved;
    // The tilt scales with the frame: 2 steps at time scale 1 give 0.005 * 2 * 1 = 0.01.
    const float a = s_fTiltPerStep * n * s;
    // A sweep of full length met nothing, so there is no ground to tilt against.
    if (E < s_fReach)
    {
        if (HasFlag2(KELTO_RB2_COLLIDE_WITH_ENVIRONMENT) && E > 0.0f && E < s_fContactBand)
            NoteContactNormal(xClearance.m_xHitNormal);
        const Kelto_AVector3 h = GetHalfExtents();
        struct Tilt
        {
            Kelto_Euler_3 xBy;
            Kelto_AVector3 xPivot;
            bool bMovesCentre;
        };
        // Pitch about the box's x axis around a point ahead of the centre, then roll about z around the origin.
        const Tilt axTilts[2][2] = {
            {{Kelto_Euler_3(a, 0.0f, 0.0f), Kelto_AVector3(0.0f, 0.0f, h.z * 0.5f), true},
             {Kelto_Euler_3(-a, 0.0f, 0.0f), Kelto_AVector3(0.0f, 0.0f, h.z * 0.5f), true}},
            {{Kelto_Euler_3(0.0f, 0.0f, a), Kelto_AVector3(0.0f, 0.0f, 0.0f), false},
             {Kelto_Euler_3(0.0f, 0.0f, -a), Kelto_AVector3(0.0f, 0.0f, 0.0f), false}},
        };
        for (const auto& axPair : axTilts)
        {
            float afClearance[2];
            Kelto_AMatrix3x3 axOrientation[2];
            Kelto_AVector3 axShift[2];
            // Both directions are tried on copies; the body stays unchanged until one is chosen.
            for (u32 i = 0; i < 2; ++i)
            {
                Kelto_Physics_VehicleMovementQuery xTilted = xQuery;
                axOrientation[i] = m_xOrientation;
                xTilted.RotateShapeAbout(axOrientation[i], axPair[i].xBy, axPair[i].xPivot);
                axShift[i] = xTilted.GetShape().GetCentre();
                afClearance[i] = Kelto_Physics_VehicleMovementQueryResult(xTilted).m_fDistanceMoved;
            }
            int iTake = -1;
            // A tilt must strictly beat the present clearance, and a tie goes to the first. With E
            // = 0.012, clearances of 0.015 and 0.018 take the second, while two of 0.015 take the
            // first.
            if (afClearance[0] > E && afClearance[1] <= afClearance[0])
                iTake = 0;
            else if (afClearance[1] > E)
                iTake = 1;
            if (iTake < 0)
                continue;
            m_xOrientation = axOrientation[iTake];
            if (axPair[iTake].bMovesCentre)
                m_xPosition += axShift[iTake];
            // Raises the bar, so a roll must improve on what the pitch has already gained.
            E = afClearance[iTake];
        }
    }
    RotateBy(m_xAngularVelocity * (s * n));
    m_xAngularVelocity.Zero();
    UpdateBounds(false);
    ApplyRotationMode();
    UpdateWorldInertia();
}

// Presses the hull into the ground, lets the contact solver turn that into spin, then undoes the
// move. Only the spin is used to turn the body.
void Kelto_Physics_RigidBodyInstance::FollowGroundByContacts()
{
    const float s = Kelto_Physics_System::GetTimeScale();
    const Kelto_AVector3 g = GetGravityDirection();
    const Kelto_AVector3 h = GetHalfExtents();
    const float G = Kelto_Maths::Max(h.x, h.z);
    // Replaces the old velocity with a slight push along gravity, giving the contacts an approach
    // speed to resist.
    m_xLinearVelocity = g * 0.005f;
    m_xPosition += g * (0.026f * G);
    // Bounds and world vertices must match the lowered position before the detection passes run.
    UpdateBounds(true);
    RefreshWorldVertices();
    DetectVertexEnvironmentContacts();
    DetectEnvironmentVertexContacts();
    DetectEdgeEnvironmentContacts();
    SolveEnvironmentContacts(false);
    Kelto_Physics_ContactCluster::ClearList(m_xContactClusters);
    // Takes back the drop and lifts slightly more: with G = 2 and s = 1 the body goes down 0.052
    // and up 0.053.
    m_xPosition = m_xPosition - g * (0.026f * G + 0.001f * s);
    UpdateBounds(false);
    // Spin about gravity is no part of following the ground.
    m_xAngularVelocity = m_xAngularVelocity - g * m_xAngularVelocity.Dot(g);
    const float fSpin = m_xAngularVelocity.Magnitude();
    // Spin up to 0.0005 is ignored, which also keeps the division by fSpin away from zero. A spin
    // of 0.0105 with G = 1 leaves 0.01, doubled to a turn of 0.02.
    const float w = fSpin - 0.0005f;
    if (w > 0.0f)
        RotateBy(m_xAngularVelocity * (w * Kelto_Maths::Max(2.0f, G * G) / fSpin));
    // The remaining spin is damped but kept, so it feeds into the next call.
    m_xAngularVelocity = m_xAngularVelocity * 0.8f;
    ApplyRotationMode();
    UpdateWorldInertia();
}

// Solves the contacts of the whole cluster list together, without friction. Actors lacking the
// vehicle flag are left alone.
void Kelto_Physics_RigidBodyInstance::SolveEnvironmentContacts(bool bNoBounce)
{
    if (IsActor() && !HasFlag(KELTO_RB_VEHICLE_MOVEMENT))
        return;
    Kelto_AVector3 p0;
    GetContactReferencePoint(p0);
    SolverBody xBody{m_xLinearVelocity, m_xAngularVelocity, m_xInverseInertiaWorld, GetInverseMass(true),
                     m_fRestitution, bNoBounce};
    SolverEntry axEntries[s_uMaxSolverEntries];
    u32 uEntries = 0;
    for (const Kelto_Physics_ContactCluster* pxCluster = m_xContactClusters.m_pxFirst;
         pxCluster && uEntries < s_uMaxSolverEntries; pxCluster = pxCluster->m_pxNext)
    {
        // Entries are made before any impulse is applied, so their targets rest on the same
        // starting velocities.
        for (u32 i = 0; i < pxCluster->m_uNumberOfContacts && uEntries < s_uMaxSolverEntries; ++i)
            axEntries[uEntries++] = xBody.MakeEntry(pxCluster->m_axContacts[i] - p0, pxCluster->m_xNormal);
    }
    xBody.Solve(axEntries, uEntries);
    xBody.ZeroSmallSpeeds();
}

// Handles one cluster: normal impulses first, then a single friction impulse at the centre of the
// approaching contacts.
void Kelto_Physics_RigidBodyInstance::SolveEnvironmentContactsWithFriction(const Kelto_Physics_ContactCluster& xCluster,
                                                                           bool bNoBounce)
{
    if (IsActor() && !HasFlag(KELTO_RB_VEHICLE_MOVEMENT))
        return;
    Kelto_AVector3 p0;
    GetContactReferencePoint(p0);
    SolverBody xBody{m_xLinearVelocity, m_xAngularVelocity, m_xInverseInertiaWorld, GetInverseMass(true),
                     m_fRestitution, bNoBounce};
    const Kelto_AVector3& n = xCluster.m_xNormal;
    SolverEntry axEntries[Kelto_Physics_ContactCluster::MAX_CONTACTS] = {};
    const u32 uEntries = xCluster.m_uNumberOfContacts;
    float fNormalSum = 0.0f;
    u32 uApproaching = 0;
    Kelto_AVector3 xCentroid(0.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < uEntries; ++i)
    {
        axEntries[i] = xBody.MakeEntry(xCluster.m_axContacts[i] - p0, n);
        if (axEntries[i].m_fNormalSpeed < 0.0f)
        {
            // The impulse this contact would need on its own. An approach speed of 2, restitution
            // 0.5 and inverse k 0.4 give 2 * 1.5 * 0.4 = 1.2; the average of these limits the
            // friction below.
            fNormalSum += -axEntries[i].m_fNormalSpeed * (1.0f + axEntries[i].m_fRestitution) * axEntries[i].m_fInverseK;
            xCentroid += xCluster.m_axContacts[i];
            ++uApproaching;
        }
    }
    xBody.Solve(axEntries, uEntries);
    if (uApproaching)
    {
        const float fNormalImpulse = fNormalSum / static_cast<float>(uApproaching);
        xCentroid = xCentroid * (1.0f / static_cast<float>(uApproaching));
        // Taken after the normal solve, so friction acts on the slip that is left. Removing the
        // part along n keeps it in the contact plane.
        Kelto_AVector3 xSlip = m_xLinearVelocity + (m_xAngularVelocity ^ (xCentroid - m_xPosition));
        xSlip = xSlip - n * xSlip.Dot(n);
        const float fSlip = xSlip.NormaliseReturningMagnitude();
        if (fSlip > s_fRestingSpeed)
        {
            const Kelto_AVector3 r = xCentroid - p0;
            const float kt = GetInverseMass(true) + ((((r ^ xSlip) * m_xInverseInertiaWorld) ^ r).Dot(xSlip));
            // Friction stops the slip at most, and never exceeds the friction coefficient times
            // the normal impulse. Slip 0.6 with kt 1.5 needs 0.4, but friction 0.5 on an impulse
            // of 0.6 allows just 0.3.
            const float fFriction =
                Kelto_Maths::Min(kt != 0.0f ? fSlip / kt : 0.0f, m_fFriction * Kelto_Maths::Abs(fNormalImpulse));
            xBody.ApplyImpulse(r, xSlip * -fFriction);
            // Damps spin about the normal by at most a tenth; a friction of 0.5 removes 5 percent.
            m_xAngularVelocity =
                m_xAngularVelocity - n * (m_xAngularVelocity.Dot(n) * Kelto_Maths::Min(m_fFriction, 1.0f) * 0.1f);
        }
    }
    xBody.ZeroSmallSpeeds();
}
