/*
 * Holds the rigid bodies in a handle pool and carries them through creation, placement,
 * integration, sleep and release. The definition supplies hull, half extents and centre offset;
 * m_xPosition is the centre, m_xOrigin the point the hull is measured from, and a change to one is
 * carried to the other through the orientation. Integrate applies rest frame motion, damping and
 * acceleration, an optional sweep and then rotation, after which inertia and bounds are rebuilt
 * from the new pose. The physics system holds the list heads and time scale and is told when
 * static bodies change.
 */
#include "kelto/independent/physics/kelto_physics_rigidbody.h"

#include <cmath>
#include <new>

#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_multithread.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/physics/kelto_physics.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/physics/kelto_physics_collisionreport.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/physics/kelto_physics_pairing.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_restframe.h"
#include "kelto/independent/physics/kelto_physics_spherechain.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
typedef Kelto_HandleMemPool<Kelto_Physics_RigidBodyInstance> BodyPool;

// The pool is built on the first call, so its use does not depend on the order in which static
// objects are constructed.
BodyPool& Pool()
{
    static BodyPool s_xPool(8, 0);
    return s_xPool;
}

const float s_fMinimumInertiaExtent = 0.05f;
const float s_fLargeJumpSquared = 66049.0f; // 257 m
const float s_fRestDistance = 0.005f;
// The square of 0.005, compared with a squared angular velocity so that no root is needed.
const float s_fRestAngularSquared = 0.000025f;
const float s_fSleepTime = 0.75f;
const float s_fThinBody = 0.01f;
const float s_fSweepAllowance = 0.01f;
const float s_fCacheMargin = 0.1f;
const float s_fTiltLimit = 0.1950903f; // sine of 11.25 degrees
const u32 s_uFlagsAtConstruction = KELTO_RB_ASLEEP | KELTO_RB_KEEP_SPEED_WHEN_DEFLECTED | KELTO_RB_GRAVITY_ENABLED;
const u32 s_uFlags2AtConstruction =
    KELTO_RB2_COLLIDE_WITH_ENVIRONMENT | KELTO_RB2_USE_CONTACT_SOLVER | KELTO_RB2_KEEP_SPEED_ON_STEEP_SURFACES;

// Built in a register and stored whole: a vector written lane by lane and then read as one waits for the
// lanes to reach memory.
Kelto_AVector3 Row(const Kelto_AMatrix3x3& m, unsigned i)
{
    return Kelto_AVector3::FromLanes(_mm_setr_ps(m.GetElement(i, 0), m.GetElement(i, 1), m.GetElement(i, 2), 0.0f));
}

// The three rows at once, fourth lanes 0, as Row gives them.
struct Rows
{
    __m128 r0, r1, r2;
    explicit Rows(const Kelto_AMatrix3x3& m)
        : r0(m.m_axColumns[0].Load()), r1(m.m_axColumns[1].Load()), r2(m.m_axColumns[2].Load())
    {
        // The matrix is stored by columns. Transposing the three columns with a zero fourth one
        // gives the rows, each with that zero in its last lane; the columns' own fourth lanes end
        // up in r3 and are dropped.
        __m128 r3 = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    }
    // Row 0 · v.x + row 1 · v.y + row 2 · v.z, in that order.
    __m128 Times(const Kelto_AVector3& v) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(r0, _mm_set1_ps(v.x)), _mm_mul_ps(r1, _mm_set1_ps(v.y))),
                          _mm_mul_ps(r2, _mm_set1_ps(v.z)));
    }
};

Kelto_AMatrix3x3 FromRows(const Kelto_AVector3& r0, const Kelto_AVector3& r1, const Kelto_AVector3& r2)
{
    return Kelto_AMatrix3x3(r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z);
}

// v · R with the body's axes as the rows of R.
Kelto_AVector3 LocalToWorld(const Kelto_AVector3& v, const Kelto_AMatrix3x3& m)
{
    return Kelto_AVector3::FromLanes(Rows(m).Times(v));
}

// The rotation matrix of a quaternion with the engine's column convention;
// as a right factor on rows-as-axes matrices it undoes the rotation.
Kelto_AMatrix3x3 ColumnMatrix(const Kelto_Quat& q)
{
    Kelto_Matrix_3x3 m;
    q.ToMatrix(m);
    return Kelto_AMatrix3x3(m);
}

Kelto_AMatrix3x3 Transposed(Kelto_AMatrix3x3 m)
{
    m.Transpose();
    return m;
}

// Row 1 keeps its direction, row 2 loses its part along row 1, and row 0 is thrown away and
// rebuilt as their cross product, so errors gather in rows 0 and 2 and the up axis is favoured.
// With r1 = (0,1,0) and r2 = (0,0.1,1), the dot product 0.1 is taken out, r2 becomes (0,0,1) and
// r0 (1,0,0).
void Orthonormalise(Kelto_AVector3& r0, Kelto_AVector3& r1, Kelto_AVector3& r2)
{
    r1.NormaliseReturningMagnitude();
    r2 = r2 - r1 * r2.Dot(r1);
    r2.NormaliseReturningMagnitude();
    r0 = r1 ^ r2;
}

float Sign(float f) { return f > 0.0f ? 1.0f : (f < 0.0f ? -1.0f : 0.0f); }
} // namespace

Kelto_Physics_RigidBodyInstance::Kelto_Physics_RigidBodyInstance()
    : m_pxNextInstance(nullptr), m_ppxPrevInstanceNextPointer(nullptr), m_pxDefinition(nullptr),
      m_pxWorldVertices(nullptr), m_pxPreviousWorldVertices(nullptr), m_uListSerial(0),
      m_iBodyTreeLeaf(Kelto_Physics_BodyTree::s_iNoLeaf), m_bWorldVerticesDue(false)
{
    // Construct does not touch the cluster list, so its head has to be set here.
    m_xContactClusters.m_pxFirst = nullptr;
    // Construct runs ReleaseOwned, which deletes the definition and both vertex arrays; the
    // initialisers above make those pointers null first.
    Construct(KELTO_INVALID_HANDLE);
}

Kelto_Physics_RigidBodyInstance::~Kelto_Physics_RigidBodyInstance()
{
    Kelto_Physics_ContactCluster::ClearList(m_xContactClusters);
    ReleaseOwned();
}

// Frees what the body owns and nulls the pointers, so a second call does nothing. Construct,
// Destroy and the destructor all rely on that.
void Kelto_Physics_RigidBodyInstance::ReleaseOwned()
{
    delete m_pxDefinition;
    delete[] m_pxWorldVertices;
    delete[] m_pxPreviousWorldVertices;
    m_pxDefinition = nullptr;
    m_pxWorldVertices = nullptr;
    m_pxPreviousWorldVertices = nullptr;
    m_bWorldVerticesDue = false;
}

// Puts a fresh or reused slot into its starting state. The list links, list serial and tree leaf
// are left alone, because Create links the body before calling this.
void Kelto_Physics_RigidBodyInstance::Construct(int iHandle)
{
    m_iHandle = iHandle;
    m_uOwnerGuid = 999;
    m_fInverseMass = 1.0f;
    // Nulled before ClearCollisionReports runs below, so that call finds no entries to hand back
    // to the pools.
    m_pxObjectCollisionReports = nullptr;
    m_pxEnvironmentCollisionReports = nullptr;
    m_pxIsland = nullptr;
    m_pxRestFrame = nullptr;
    const Kelto_AMatrix3x3 xZero(0, 0, 0, 0, 0, 0, 0, 0, 0);
    m_xInverseInertiaWorld = xZero;
    m_xAngularVelocity.Zero();
    m_xLinearVelocity.Zero();
    m_xPosition.Zero();
    m_xPreviousPosition.Zero();
    m_xOrigin.Zero();
    m_xInverseInertiaLocal.Zero();
    m_xStepAcceleration.Zero();
    m_xActorVelocity.Zero();
    m_xBounds = Kelto_Bounding_Box();
    m_xOrientation.SetIdentity();
    ReleaseOwned();
    m_xEnvironmentCache.Reset();
    m_fRestTime = 0.0f;
    m_uFlags = s_uFlagsAtConstruction;
    m_iNoCollisionHandle = KELTO_INVALID_HANDLE;
    m_fGravityScale = 1.0f;
    m_xOwnGravityDirection = Kelto_AVector3(0.0f, 1.0f, 0.0f);
    m_fRestitution = 0.5f;
    m_fFriction = 1.0f;
    m_fLinearKeepFactor = 0.999f;
    m_fAngularKeepFactor = 0.99f;
    // At a time scale of 1 the powers equal the factors, which is why the two pairs hold the same
    // numbers.
    m_fKeepFactorTimeScale = 1.0f;
    m_fLinearKeepPower = 0.999f;
    m_fAngularKeepPower = 0.99f;
    m_iCollisionProxy = COLLISION_PROXY_BOX;
    m_uFlags2 = s_uFlags2AtConstruction;
    m_usSurfaceFlags = 0;
    m_usSurfaceMask = 0;
    ClearCollisionReports();
    KELTO_ASSERT(m_xConstraintList.IsEmpty(), "Code bug: constraint list not empty on object creation");
    m_uCollisionCategory = 0xFFFFFFFFu;
    m_uCollideWithMask = 0xFFFFFFFFu;
}

void Kelto_Physics_RigidBodyInstance::Initialise()
{
    // The lists are forgotten, and the tree that mirrors the dynamic one with them.
    s_xDynamicBodyTree.Clear();
    Kelto_Physics_System::s_pxDynamicList = nullptr;
    Kelto_Physics_System::s_pxExternallyControlledList = nullptr;
    Kelto_Physics_System::s_pxStaticList = nullptr;
}

void Kelto_Physics_RigidBodyInstance::Shutdown()
{
    KELTO_ASSERT(Kelto_Physics_System::s_pxDynamicList == 0, "Code bug: list error");
    KELTO_ASSERT(Kelto_Physics_System::s_pxExternallyControlledList == 0, "Code bug: list error");
    KELTO_ASSERT(Kelto_Physics_System::s_pxStaticList == 0, "Code bug: list error");
    // Each record's constraint list, contact clusters and environment cache go with its block.
    ClearCollisionReportPools();
    // Comes after the report pools are cleared, because that step still walks the bodies in this
    // pool to null their report pointers.
    Pool().Clear();
    Initialise();
}

void Kelto_Physics_RigidBodyInstance::Reset() { Shutdown(); }

void Kelto_Physics_RigidBodyInstance::RefreshAll()
{
    Kelto_HandleMemPool_Iterator<Kelto_Physics_RigidBodyInstance> xIterator;
    Pool().GetIterator(xIterator);
    for (xIterator.First(); !xIterator.IsFinished(); xIterator.Next())
        xIterator.GetCurrent()->Refresh();
}

// Takes a slot, links it at the head of the given list and resets it. Gives KELTO_INVALID_HANDLE,
// with nothing linked, when no slot can be had.
int Kelto_Physics_RigidBodyInstance::Create(Kelto_Physics_RigidBodyInstance** ppxListHead)
{
    const int iHandle = Pool().AllocateHandle();
    if (iHandle == KELTO_INVALID_HANDLE)
        return KELTO_INVALID_HANDLE;
    Kelto_Physics_RigidBodyInstance* pxInstance = Pool().GetElementFromHandle(iHandle);
    KELTO_ASSERT(pxInstance, "Out of memory?");
    if (!pxInstance)
        return KELTO_INVALID_HANDLE;
    pxInstance->LinkAtHead(ppxListHead);
    pxInstance->Construct(iHandle);
    return iHandle;
}

int Kelto_Physics_RigidBodyInstance::CreateDynamic() { return Create(&Kelto_Physics_System::s_pxDynamicList); }

int Kelto_Physics_RigidBodyInstance::CreateStatic()
{
    const int iHandle = Create(&Kelto_Physics_System::s_pxStaticList);
    if (Kelto_Physics_RigidBodyInstance* pxInstance = iHandle != KELTO_INVALID_HANDLE ? FromHandle(iHandle) : nullptr)
    {
        // Set after Create has returned, since Construct overwrites the flags with their starting
        // value. CreateExternallyControlled follows the same order.
        pxInstance->SetFlag(KELTO_RB_STATIC, true);
        Kelto_Physics_System::SetStaticBodiesChanged();
    }
    return iHandle;
}

int Kelto_Physics_RigidBodyInstance::CreateExternallyControlled()
{
    const int iHandle = Create(&Kelto_Physics_System::s_pxExternallyControlledList);
    if (Kelto_Physics_RigidBodyInstance* pxInstance = iHandle != KELTO_INVALID_HANDLE ? FromHandle(iHandle) : nullptr)
        pxInstance->SetFlag(KELTO_RB_EXTERNALLY_CONTROLLED, true);
    return iHandle;
}

int Kelto_Physics_RigidBodyInstance::CreateDeprecated()
{
    KELTO_ASSERT(false, "Code bug: this method is deprecated");
    return KELTO_INVALID_HANDLE;
}

// Cuts the body's ties to lists, frames, reports, pairings and constraints before its slot is
// freed. An invalid handle, or one that leads to no body, is ignored.
void Kelto_Physics_RigidBodyInstance::Destroy(int iHandle)
{
    if (iHandle == KELTO_INVALID_HANDLE)
        return;
    Kelto_Physics_RigidBodyInstance* pxInstance = FromHandle(iHandle);
    if (!pxInstance)
        return;
    Kelto_Physics_System::OnBodyDestroyed(pxInstance);
    pxInstance->Unlink();
    // An owner detaches from its frame, which may outlive it for the riders; a rider gives back
    // the one reference it holds. ReleaseRestFrame does nothing for an owner, so the two cases
    // need separate calls.
    if (pxInstance->HasFlag(KELTO_RB_OWNS_REST_FRAME))
        pxInstance->DestroyOwnRestFrame();
    else
        pxInstance->ReleaseRestFrame();
    pxInstance->ReturnCollisionReports();
    Kelto_Physics_ContactCluster::ClearList(pxInstance->m_xContactClusters);
    pxInstance->RemovePairings();
    pxInstance->ReleaseOwned();
    if (pxInstance->IsStatic())
        Kelto_Physics_System::SetStaticBodiesChanged();
    // The handle goes to the next body: constraints bound to this one must not hold that body.
    for (auto it = pxInstance->m_xConstraintList.Begin(); it.IsValid(); ++it)
        (*it.GetData())->OnBodyDestroyed(iHandle);
    // Construct asserts that the constraint list is empty when the slot is reused.
    pxInstance->ClearConstraints();
    // The entries go back to the shared pools now rather than when the slot is reused.
    pxInstance->m_xEnvironmentCache.Clear();
    Pool().FreeHandle(iHandle);
}

Kelto_Physics_RigidBodyInstance* Kelto_Physics_RigidBodyInstance::FromHandle(int iHandle)
{
    return Pool().GetElementFromHandle(iHandle);
}

// Inserts the body in constant time. m_ppxPrevInstanceNextPointer holds the address of whatever
// pointer leads to this body, either the list head or the previous body's next field, which lets
// Unlink work without knowing the list.
void Kelto_Physics_RigidBodyInstance::LinkAtHead(Kelto_Physics_RigidBodyInstance** ppxListHead)
{
    static u64 s_uLastListSerial = 0;
    // One counter serves all the lists and its first value is 1. Since bodies join at the head,
    // serials fall along a list, for example 7, 4, 1.
    m_uListSerial = ++s_uLastListSerial;
    Kelto_Physics_Broadphase_NoteBodiesMoved();
    if (*ppxListHead)
        (*ppxListHead)->m_ppxPrevInstanceNextPointer = &m_pxNextInstance;
    m_pxNextInstance = *ppxListHead;
    m_ppxPrevInstanceNextPointer = ppxListHead;
    *ppxListHead = this;
}

void Kelto_Physics_RigidBodyInstance::Unlink()
{
    Kelto_Physics_Broadphase_LeaveBodyTree(this);
    if (m_pxNextInstance)
        m_pxNextInstance->m_ppxPrevInstanceNextPointer = m_ppxPrevInstanceNextPointer;
    KELTO_ASSERT(m_ppxPrevInstanceNextPointer, "Code bug: list error");
    // Writing through the back pointer closes the gap for the head and for a middle body alike.
    if (m_ppxPrevInstanceNextPointer)
        *m_ppxPrevInstanceNextPointer = m_pxNextInstance;
    m_pxNextInstance = nullptr;
    m_ppxPrevInstanceNextPointer = nullptr;
}

// More than a query: a body without a definition is reported and also marked disabled, so the call
// changes state. The assertion's condition is known to be false by the time it is reached.
bool Kelto_Physics_RigidBodyInstance::IsIgnored()
{
    if (m_pxDefinition)
        return false;
    KELTO_ASSERTF(m_pxDefinition,
                  "Rigid body definition not yet set for object with handle 0x%x (entity guid %u). Flagging as ignore.",
                  static_cast<unsigned>(m_iHandle), m_uOwnerGuid);
    SetFlag(KELTO_RB_DISABLED, true);
    return true;
}

void Kelto_Physics_RigidBodyInstance::SetDisabled(bool bDisabled)
{
    SetFlag(KELTO_RB_DISABLED, bDisabled);
    // Disabling drops contacts, cached environment and reports, so nothing from before remains
    // when the body is enabled again. Enabling rebuilds nothing here.
    if (bDisabled)
        Refresh();
    if (IsStatic())
        Kelto_Physics_System::SetStaticBodiesChanged();
}

// ---------------------------------------------------------------------------
// Shape

void Kelto_Physics_RigidBodyInstance::ComputeWorldVerticesAt(const Kelto_Physics_RigidBodyDefinition* pxDefinition,
                                                             const Kelto_AMatrix3x3& xOrientation,
                                                             const Kelto_AVector3& xOrigin, Kelto_AVector3* pxOut)
{
    // A missing output, definition or hull leaves everything untouched. Otherwise pxOut needs room
    // for m_uNumVertices entries, each of them a hull vertex turned by the orientation and then
    // shifted by the origin, not by the centre.
    if (!pxOut || !pxDefinition || !pxDefinition->m_pxHull)
        return;
    const Kelto_Physics_RigidBodyHull& xHull = *pxDefinition->m_pxHull;
    // Read once: the output could alias the body as far as the compiler knows.
    const Rows xRows(xOrientation);
    const __m128 xOriginLanes = xOrigin.Load();
    for (u32 i = 0; i < xHull.m_uNumVertices; ++i)
        pxOut[i].Store(_mm_add_ps(xRows.Times(xHull.m_pxVertices[i]), xOriginLanes));
}

void Kelto_Physics_RigidBodyInstance::ComputeWorldVertices(Kelto_AVector3* pxOut) const
{
    ComputeWorldVerticesAt(m_pxDefinition, m_xOrientation, m_xOrigin, pxOut);
}

void Kelto_Physics_RigidBodyInstance::RefreshWorldVertices()
{
    // Cancels any pending pose; otherwise the next read through WorldVertices would overwrite
    // these vertices with older ones.
    m_bWorldVerticesDue = false;
    ComputeWorldVertices(m_pxWorldVertices);
}

// Puts off the vertex work until someone reads the vertices. The pose is copied because
// orientation and origin may change before that read, and the vertices must match the pose at the
// time of this call.
void Kelto_Physics_RigidBodyInstance::NoteWorldVerticesDue()
{
    m_bWorldVerticesDue = true;
    m_xDueOrientation = m_xOrientation;
    m_xDueOrigin = m_xOrigin;
}

// The first read after NoteWorldVerticesDue fills the array from the saved pose, and later reads
// return it as it stands. Code that needs the vertices should come through here rather than use
// the pointer directly, or it may see an older pose. The result is null when the body has no hull
// vertices.
Kelto_AVector3* Kelto_Physics_RigidBodyInstance::WorldVertices() const
{
    if (m_bWorldVerticesDue)
    {
        m_bWorldVerticesDue = false;
        ComputeWorldVerticesAt(m_pxDefinition, m_xDueOrientation, m_xDueOrigin, m_pxWorldVertices);
    }
    return m_pxWorldVertices;
}

// Rebuilds all that depends on the shape, and expects m_pxDefinition to be in place already. The
// origin and orientation are kept and the centre is derived from them. With a null definition the
// vertex arrays go, the local inertia becomes zero and the bounds are reset.
void Kelto_Physics_RigidBodyInstance::SetDefinition()
{
    if (IsStatic())
        Kelto_Physics_System::SetStaticBodiesChanged();
    Kelto_Physics_ContactCluster::ClearList(m_xContactClusters);
    delete[] m_pxWorldVertices;
    delete[] m_pxPreviousWorldVertices;
    m_pxWorldVertices = nullptr;
    m_pxPreviousWorldVertices = nullptr;
    m_bWorldVerticesDue = false;
    if (m_pxDefinition)
    {
        // With origin (10,0,0), centre offset (0,1,0) and no rotation, the centre is (10,1,0).
        m_xPosition = m_xOrigin + LocalToWorld(m_pxDefinition->m_xCentreOffset, m_xOrientation);
        m_xPreviousPosition = m_xPosition;
        if (m_pxDefinition->m_pxHull && m_pxDefinition->m_pxHull->m_uNumVertices)
        {
            const u32 uVertices = m_pxDefinition->m_pxHull->m_uNumVertices;
            m_pxWorldVertices = KELTO_NEW Kelto_AVector3[uVertices];
            m_pxPreviousWorldVertices = KELTO_NEW Kelto_AVector3[uVertices];
            RefreshWorldVertices();
            // Both arrays start from the same pose, as both positions do, so a new shape shows no
            // motion before its first step.
            ComputeWorldVertices(m_pxPreviousWorldVertices);
        }
    }
    m_xEnvironmentCache.Clear();
    UpdateInertia();
    UpdateBounds(false);
}

Kelto_AVector3 Kelto_Physics_RigidBodyInstance::GetHalfExtents() const
{
    if (!m_pxDefinition)
        return Kelto_AVector3(0.0f, 0.0f, 0.0f);
    return Kelto_AVector3(m_pxDefinition->m_fHalfExtentX, m_pxDefinition->m_fHalfExtentY, m_pxDefinition->m_fHalfExtentZ);
}

// Builds a box around the shape at both the previous and the current centre, so it covers the step
// just made. With the centre's x going from 0 to 5 and an extent of 1, the x range is -1 to 6. The
// environment cache is brought up to date only on request.
void Kelto_Physics_RigidBodyInstance::UpdateBounds(bool bRefreshCache)
{
    Kelto_Physics_Broadphase_NoteBodiesMoved();
    if (!m_pxDefinition)
    {
        m_xBounds = Kelto_Bounding_Box();
        return;
    }
    const Kelto_AVector3 h = GetHalfExtents();
    Kelto_Vector_3 e;
    if (m_iCollisionProxy == COLLISION_PROXY_SPHERE || m_iCollisionProxy == COLLISION_PROXY_SPHERES)
    {
        // The largest half extent is used in every direction, so these bounds do not depend on the
        // orientation.
        const float r = m_pxDefinition->GetLargestHalfExtent();
        e = Kelto_Vector_3(r, r, r);
    }
    else
    {
        // Integrate moves the centre and turns the body without touching the origin; here the
        // origin catches up.
        UpdateOrigin();
        const Kelto_AMatrix3x3& R = m_xOrientation;
        // A world extent is the sum of each half extent times the size of its axis's part in that
        // direction. Half extents (1,2,3) turned by 90 degrees about z give (2,1,3).
        for (unsigned j = 0; j < 3; ++j)
            e[j] = Kelto_Maths::Abs(R.GetElement(0, j)) * h.x + Kelto_Maths::Abs(R.GetElement(1, j)) * h.y +
                   Kelto_Maths::Abs(R.GetElement(2, j)) * h.z;
    }
    const Kelto_Vector_3 c(m_xPosition);
    const Kelto_Vector_3 p(m_xPreviousPosition);
    m_xBounds = Kelto_Bounding_Box(Kelto_Maths::Min(c.x, p.x) - e.x, Kelto_Maths::Max(c.x, p.x) + e.x,
                                   Kelto_Maths::Min(c.y, p.y) - e.y, Kelto_Maths::Max(c.y, p.y) + e.y,
                                   Kelto_Maths::Min(c.z, p.z) - e.z, Kelto_Maths::Max(c.z, p.z) + e.z);
    if (bRefreshCache)
        m_xEnvironmentCache.Update(m_xBounds, s_fCacheMargin);
}

// Finds the points of the body lying furthest against d, which must be a unit vector for the radii
// and thresholds to hold. The count is 1 for a sphere or corner, 2 for an edge and 4 for a face,
// so pxPoints needs room for four.
u32 Kelto_Physics_RigidBodyInstance::GetSupportPoints(const Kelto_AVector3& d, Kelto_AVector3* pxPoints) const
{
    const Kelto_AVector3 h = GetHalfExtents();
    if (m_iCollisionProxy == COLLISION_PROXY_SPHERE)
    {
        const float r = m_pxDefinition ? m_pxDefinition->GetLargestHalfExtent() : 0.0f;
        pxPoints[0] = m_xPosition - d * r;
        return 1;
    }
    if (m_iCollisionProxy == COLLISION_PROXY_SPHERES)
    {
        // The long axis and its half length; the radius is the larger of the other two.
        unsigned uAxis = 2;
        // On a tie the later axis wins: equal x and y pick y, and three equal extents pick z.
        if (h.x > h.y && h.x > h.z)
            uAxis = 0;
        else if (h.y >= h.x && h.y > h.z)
            uAxis = 1;
        const float afH[3] = {h.x, h.y, h.z};
        const float l = afH[uAxis];
        const float r = Kelto_Maths::Max(afH[(uAxis + 1) % 3], afH[(uAxis + 2) % 3]);
        const Kelto_AVector3 a = Row(m_xOrientation, uAxis);
        const float fSide = a.Dot(d) < 0.0f ? 1.0f : -1.0f;
        // The end sphere's centre lies l - r along the axis, on the end pointing against d. With
        // half extents (1,1,3) the axis is z, l is 3 and r is 1, so that centre is 2 from the
        // body's centre. A level axis takes the negative end.
        pxPoints[0] = m_xPosition - d * r + a * ((l - r) * fSide);
        return 1;
    }
    const Kelto_AVector3 r0 = Row(m_xOrientation, 0);
    const Kelto_AVector3 r1 = Row(m_xOrientation, 1);
    const Kelto_AVector3 r2 = Row(m_xOrientation, 2);
    const float kx = -d.Dot(r0);
    const float ky = -d.Dot(r1);
    const float kz = -d.Dot(r2);
    const Kelto_AVector3 ax = r0 * h.x;
    const Kelto_AVector3 ay = r1 * h.y;
    const Kelto_AVector3 az = r2 * h.z;
    const Kelto_AVector3& c = m_xPosition;
    // A cosine above 0.9999 means the face is square to d within about 0.8 degrees; a cosine below
    // 0.0026 means the edge is at right angles to it within about 0.15 degrees.
    const float fFace = 0.9999f;
    const float fEdge = 0.0026f;
    // Faces: the face centre plus the two other axes.
    const Kelto_AVector3* apxAxes[3] = {&ax, &ay, &az};
    const float afK[3] = {kx, ky, kz};
    // Faces have to be tried before edges: when one axis lines up with d the other two are nearly
    // at right angles to it, and the edge test could match and return two points instead of four.
    for (unsigned i = 0; i < 3; ++i)
    {
        if (Kelto_Maths::Abs(afK[i]) > fFace)
        {
            const Kelto_AVector3 f = c + *apxAxes[i] * Sign(afK[i]);
            const Kelto_AVector3& u = *apxAxes[(i + 1) % 3];
            const Kelto_AVector3& v = *apxAxes[(i + 2) % 3];
            // The corners go round the face in order, so neighbours in the array share an edge.
            // For d = (0,1,0), no rotation and half extents (1,2,3), the face centre is 2 below
            // the body's centre.
            pxPoints[0] = f + u + v;
            pxPoints[1] = f + u - v;
            pxPoints[2] = f - u - v;
            pxPoints[3] = f - u + v;
            return 4;
        }
    }
    for (unsigned i = 0; i < 3; ++i)
    {
        if (Kelto_Maths::Abs(afK[i]) < fEdge)
        {
            const unsigned j = (i + 1) % 3;
            const unsigned k = (i + 2) % 3;
            const Kelto_AVector3 m = c + *apxAxes[j] * Sign(afK[j]) + *apxAxes[k] * Sign(afK[k]);
            pxPoints[0] = m + *apxAxes[i];
            pxPoints[1] = m - *apxAxes[i];
            return 2;
        }
    }
    pxPoints[0] = c + ax * Sign(kx) + ay * Sign(ky) + az * Sign(kz);
    return 1;
}

// Projects the body as an oriented box, whatever its collision proxy. The axis should be of unit
// length, or both results scale with it. With half extents (1,2,3), no rotation and the axis
// (0,1,0), the radius is 2.
void Kelto_Physics_RigidBodyInstance::GetProjection(const Kelto_AVector3& xAxis, float& fCentre, float& fRadius) const
{
    const Kelto_AVector3 h = GetHalfExtents();
    fCentre = m_xPosition.Dot(xAxis);
    fRadius = h.x * Kelto_Maths::Abs(xAxis.Dot(Row(m_xOrientation, 0))) +
              h.y * Kelto_Maths::Abs(xAxis.Dot(Row(m_xOrientation, 1))) +
              h.z * Kelto_Maths::Abs(xAxis.Dot(Row(m_xOrientation, 2)));
}

void Kelto_Physics_RigidBodyInstance::GetProjectionInterval(const Kelto_AVector3& xAxis, float& fMin, float& fMax) const
{
    float fCentre, fRadius;
    GetProjection(xAxis, fCentre, fRadius);
    fMin = fCentre - fRadius;
    fMax = fCentre + fRadius;
}

// Gives the longest axis scaled to its half length, or zero for a body that is not a box or has no
// definition. Ties go to the earlier axis, so (1,2,2) gives row 1 times 2.
Kelto_AVector3 Kelto_Physics_RigidBodyInstance::GetLongestAxis() const
{
    if (m_iCollisionProxy != COLLISION_PROXY_BOX || !m_pxDefinition)
        return Kelto_AVector3(0.0f, 0.0f, 0.0f);
    const Kelto_AVector3 h = GetHalfExtents();
    if (h.x >= h.y && h.x >= h.z)
        return Row(m_xOrientation, 0) * h.x;
    if (h.y >= h.z)
        return Row(m_xOrientation, 1) * h.y;
    return Row(m_xOrientation, 2) * h.z;
}

// Returns how far the body may travel along xDirection, which Integrate uses as its step length. A
// definition is required. The bounds are left covering the whole sweep, and Integrate replaces
// them through UpdateBounds when the move is done.
float Kelto_Physics_RigidBodyInstance::SweepSphereSet(const Kelto_AVector3& xDirection, float fLength,
                                                      Kelto_Physics_CCDCollision& xCollision, u32& uCollisions)
{
    Kelto_Bounding_Box xSweep{Kelto_Vector_3(m_xPosition)};
    xSweep.Enclose(Kelto_Vector_3(m_xPosition + xDirection * fLength));
    xSweep.Grow(m_pxDefinition->GetLargestHalfExtent());
    m_xBounds = xSweep;
    Kelto_Physics_Broadphase_NoteBodiesMoved();
    // The spheres are swept only against features in this cache, so it must cover the whole path
    // before the sweep starts.
    m_xEnvironmentCache.Update(m_xBounds, s_fCacheMargin);
    Kelto_Physics_SphereChain xSpheres;
    xSpheres.BuildFromBody(*this);
    return xSpheres.SweepAgainstEnvironmentForBody(
        xDirection, fLength, Kelto_Physics_EnvironmentCacheFeatures(m_xEnvironmentCache), xCollision, uCollisions);
}

Kelto_AVector3 Kelto_Physics_RigidBodyInstance::ToWorld(const Kelto_AVector3& xLocal) const
{
    return LocalToWorld(xLocal, m_xOrientation);
}

u32 Kelto_Physics_RigidBodyInstance::GetNumHullVertices() const
{
    return m_pxDefinition && m_pxDefinition->m_pxHull ? m_pxDefinition->m_pxHull->m_uNumVertices : 0;
}
// The indexed hull getters read through definition and hull without a test. Callers keep the index
// below the matching count, which is 0 when either is absent.
const Kelto_AVector3& Kelto_Physics_RigidBodyInstance::GetHullVertex(u32 i) const
{
    return m_pxDefinition->m_pxHull->m_pxVertices[i];
}
const Kelto_AVector3& Kelto_Physics_RigidBodyInstance::GetHullVertexNormal(u32 i) const
{
    return m_pxDefinition->m_pxHull->m_pxVertexNormals[i];
}
u32 Kelto_Physics_RigidBodyInstance::GetNumHullEdges() const
{
    return m_pxDefinition && m_pxDefinition->m_pxHull ? m_pxDefinition->m_pxHull->m_uNumEdges : 0;
}
const Kelto_Physics_RigidBodyHull_Edge& Kelto_Physics_RigidBodyInstance::GetHullEdge(u32 i) const
{
    return m_pxDefinition->m_pxHull->m_pxEdges[i];
}
u32 Kelto_Physics_RigidBodyInstance::GetNumHullTriangles() const
{
    return m_pxDefinition && m_pxDefinition->m_pxHull ? m_pxDefinition->m_pxHull->m_uNumTriangles : 0;
}
Kelto_AVector3 Kelto_Physics_RigidBodyInstance::GetHullFaceNormal(u32 uTriangle) const
{
    // A normal is a direction, so it is turned but not shifted by the origin.
    return LocalToWorld(m_pxDefinition->m_pxHull->m_pxTriangleNormals[uTriangle], m_xOrientation);
}
const Kelto_AVector3& Kelto_Physics_RigidBodyInstance::GetHullFaceCorner(u32 uTriangle, u32 uCorner) const
{
    // Three indices belong to each triangle, so corner 1 of triangle 2 is entry 7. The returned
    // reference points into the vertex array and dies when SetDefinition or ReleaseOwned frees
    // that array.
    return WorldVertices()[m_pxDefinition->m_pxHull->m_pusTriangleIndices[uTriangle * 3 + uCorner]];
}

// ---------------------------------------------------------------------------
// Mass and inertia

void Kelto_Physics_RigidBodyInstance::SetInverseMass(float fInvMass)
{
    // Zero is reported here but passes the test below and is stored.
    KELTO_ASSERTF(fInvMass > 0.0f,
                  "Setting rigid body instance (belonging to entity %d) mass to infinite. There should no longer be any "
                  "reason to do this.",
                  static_cast<int>(m_uOwnerGuid));
    // Save blocks carry the value: a negative or NaN one is not kept.
    if (fInvMass >= 0.0f)
        m_fInverseMass = fInvMass;
    UpdateInertia();
}

// With bRespectKind set, static and externally controlled bodies count as infinitely heavy and
// give 0; without it the stored value comes back for any kind.
float Kelto_Physics_RigidBodyInstance::GetInverseMass(bool bRespectKind) const
{
    if (bRespectKind && (IsStatic() || IsExternallyControlled()))
        return 0.0f;
    return m_fInverseMass;
}

// Derives the inverse inertia about the body's own axes, then the world form. It has to run again
// after a change of mass, definition, collision proxy or the flags that make a body static or
// externally controlled.
void Kelto_Physics_RigidBodyInstance::UpdateInertia()
{
    if (!m_pxDefinition)
    {
        m_xInverseInertiaLocal.Zero();
    }
    else
    {
        const float fInvMass = GetInverseMass(true);
        if (m_iCollisionProxy == COLLISION_PROXY_SPHERE)
        {
            const float r = Kelto_Maths::Max(m_pxDefinition->GetLargestHalfExtent(), s_fMinimumInertiaExtent);
            // A solid sphere has inertia 2/5 m r², so the inverse is 2.5 times the inverse mass
            // over r².
            const float f = 2.5f * fInvMass / (r * r);
            m_xInverseInertiaLocal = Kelto_AVector3(f, f, f);
        }
        else
        {
            // The lower bound of 0.05 keeps a flat or empty shape from dividing by zero; at an
            // inverse mass of 1 no component can exceed 3 / 0.005 = 600.
            const float hx = Kelto_Maths::Max(m_pxDefinition->m_fHalfExtentX, s_fMinimumInertiaExtent);
            const float hy = Kelto_Maths::Max(m_pxDefinition->m_fHalfExtentY, s_fMinimumInertiaExtent);
            const float hz = Kelto_Maths::Max(m_pxDefinition->m_fHalfExtentZ, s_fMinimumInertiaExtent);
            // A solid box has inertia m/3 times the sum of the squares of the two other half
            // extents. For inverse mass 1 and half extents (1,2,3) this gives 3/13, 3/10 and 3/5.
            m_xInverseInertiaLocal = Kelto_AVector3(3.0f * fInvMass / (hy * hy + hz * hz),
                                                    3.0f * fInvMass / (hx * hx + hz * hz),
                                                    3.0f * fInvMass / (hx * hx + hy * hy));
        }
    }
    UpdateWorldInertia();
}

// Turns the local inverse inertia into world axes, so it has to follow each change of orientation.
// A zero matrix means that no torque can turn the body; actors get one too, unless they have
// vehicle movement.
void Kelto_Physics_RigidBodyInstance::UpdateWorldInertia()
{
    if (IsStatic() || IsExternallyControlled() || (IsActor() && !HasFlag(KELTO_RB_VEHICLE_MOVEMENT)))
    {
        m_xInverseInertiaWorld = Kelto_AMatrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    // Rᵀ · diag(d) · R: the sum of d_i times the outer product of row i with itself.
    const float afD[3] = {m_xInverseInertiaLocal.x, m_xInverseInertiaLocal.y, m_xInverseInertiaLocal.z};
    float af[9] = {};
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            for (unsigned k = 0; k < 3; ++k)
                af[j * 3 + k] += afD[i] * m_xOrientation.GetElement(i, j) * m_xOrientation.GetElement(i, k);
    m_xInverseInertiaWorld = Kelto_AMatrix3x3(af[0], af[1], af[2], af[3], af[4], af[5], af[6], af[7], af[8]);
}

// ---------------------------------------------------------------------------
// Velocities, damping, gravity

void Kelto_Physics_RigidBodyInstance::GetVelocities(Kelto_AVector3& xLinear, Kelto_AVector3& xAngular) const
{
    xLinear = m_xLinearVelocity;
    xAngular = m_xAngularVelocity;
}

// Sets both velocities without waking the body or resetting its rest time; a caller that needs it
// awake calls Wake as well.
void Kelto_Physics_RigidBodyInstance::SetVelocities(const Kelto_AVector3& xLinear, const Kelto_AVector3& xAngular)
{
    m_xLinearVelocity = xLinear;
    m_xAngularVelocity = xAngular;
}

void Kelto_Physics_RigidBodyInstance::ResetMotion()
{
    m_xLinearVelocity.Zero();
    m_xAngularVelocity.Zero();
    m_xActorVelocity.Zero();
}

Kelto_AVector3 Kelto_Physics_RigidBodyInstance::GetPointVelocity(const Kelto_AVector3& xPoint) const
{
    // The angular part is the cross product of spin and offset: a spin of (0,1,0) at offset
    // (1,0,0) adds (0,0,-1).
    return m_xLinearVelocity + (m_xAngularVelocity ^ (xPoint - m_xPosition));
}

// Both powers follow the one remembered factor, so both are brought to it.
void Kelto_Physics_RigidBodyInstance::ComputeKeepPowers(float fTimeScale)
{
    m_fKeepFactorTimeScale = fTimeScale;
    // Raising to the time scale makes damping follow elapsed time: a factor of 0.99 at scale 2
    // gives 0.9801, the same as two steps at scale 1.
    m_fLinearKeepPower = std::pow(m_fLinearKeepFactor, fTimeScale);
    m_fAngularKeepPower = std::pow(m_fAngularKeepFactor, fTimeScale);
}

void Kelto_Physics_RigidBodyInstance::SetLinearKeepFactor(float fFactor)
{
    m_fLinearKeepFactor = fFactor;
    ComputeKeepPowers(Kelto_Physics_System::GetTimeScale());
}

void Kelto_Physics_RigidBodyInstance::SetAngularKeepFactor(float fFactor)
{
    m_fAngularKeepFactor = fFactor;
    ComputeKeepPowers(Kelto_Physics_System::GetTimeScale());
}

void Kelto_Physics_RigidBodyInstance::UpdateKeepPowers()
{
    const float s = Kelto_Physics_System::GetTimeScale();
    // The powers are worked out again only when the time scale has really changed, which spares
    // two pow calls per body in an ordinary step.
    if (Kelto_Maths::Abs(s - m_fKeepFactorTimeScale) > 0.00001f)
        ComputeKeepPowers(s);
}

// Stores a unit vector, but GetGravityDirection uses it only while KELTO_RB_OWN_GRAVITY_DIRECTION
// is set.
void Kelto_Physics_RigidBodyInstance::SetOwnGravityDirection(const Kelto_AVector3& xDirection)
{
    m_xOwnGravityDirection = xDirection;
    m_xOwnGravityDirection.NormaliseReturningMagnitude();
}

const Kelto_AVector3& Kelto_Physics_RigidBodyInstance::GetGravityDirection() const
{
    return HasFlag(KELTO_RB_OWN_GRAVITY_DIRECTION) ? m_xOwnGravityDirection : Kelto_Physics_System::GetGravityDirection();
}

// ---------------------------------------------------------------------------
// Placement

namespace
{
// The class name of the entity that owns a body, for reports.
const char* OwnerClassificationName(u32 uOwnerGuid)
{
    if (uOwnerGuid == KELTO_GUID_UNREGISTERED)
        return "unknown";
    // The server's entities are searched first, then the client's. The result is not null on any
    // path, so it can go straight into a formatted message.
    const Kelto_Entity* pxOwner = Kelto_Entity_System::FindServerEntity(uOwnerGuid, false);
    if (!pxOwner)
        pxOwner = Kelto_Entity_System::FindClientEntity(uOwnerGuid, false);
    const char* szName = pxOwner ? Kelto_Network::GetEntityClassificationName(pxOwner->GetClassification()) : nullptr;
    return szName ? szName : "unknown";
}
} // namespace

// Moves the body so that its origin lies at xOrigin and keeps the old centre as the previous
// position, so the move counts as motion and the bounds span it. TeleportPosition is the variant
// that shows no motion. Without a definition only the origin is stored, and SetDefinition derives
// the centre from it later.
void Kelto_Physics_RigidBodyInstance::SetPosition(const Kelto_AVector3& xOrigin)
{
    NotifyPlaced();
    m_xOrigin = xOrigin;
    if (!m_pxDefinition)
        return;
    m_xPreviousPosition = m_xPosition;
    PlaceCentreAtOrigin();
    if ((m_xPosition - m_xPreviousPosition).MagnitudeSquared() >= s_fLargeJumpSquared)
    {
        const char* szClassification = OwnerClassificationName(m_uOwnerGuid);
        KELTO_ASSERTF(false,
                      "Code Bug: Object was just moved across a very large distance via SetPosition(). \nEntity guid is "
                      "%d.Classification %s\n Old centre of mass = %.02f,%.02f,%.02f\nNew centre of mass = "
                      "%.02f,%.02f,%.02f",
                      static_cast<int>(m_uOwnerGuid), szClassification, static_cast<double>(m_xPreviousPosition.x),
                      static_cast<double>(m_xPreviousPosition.y), static_cast<double>(m_xPreviousPosition.z),
                      static_cast<double>(m_xPosition.x), static_cast<double>(m_xPosition.y),
                      static_cast<double>(m_xPosition.z));
        // After a jump of 257 units or more the previous centre is dropped, or the bounds would
        // stretch over the whole distance.
        m_xPreviousPosition = m_xPosition;
    }
    UpdateBounds(false);
}

// Prepares the rest of the system for a placement by kind: static bodies are flagged as changed,
// externally controlled ones are woken, and others lose the contacts, cache and pairings of the
// old place. That last group is not woken here.
void Kelto_Physics_RigidBodyInstance::NotifyPlaced()
{
    if (IsStatic())
        Kelto_Physics_System::SetStaticBodiesChanged();
    else if (IsExternallyControlled())
        Wake();
    else
    {
        Refresh();
        RemovePairings();
    }
}

// Needs a definition. The world vertices are rebuilt at once from the new origin, and only for the
// box proxy.
void Kelto_Physics_RigidBodyInstance::PlaceCentreAtOrigin()
{
    m_xPosition = m_xOrigin + LocalToWorld(m_pxDefinition->m_xCentreOffset, m_xOrientation);
    if (m_iCollisionProxy == COLLISION_PROXY_BOX)
        RefreshWorldVertices();
}

void Kelto_Physics_RigidBodyInstance::TeleportPosition(const Kelto_AVector3& xOrigin)
{
    // A repeated placement at the same origin returns early, so contacts and cached environment
    // survive a caller that sets it each frame.
    if (xOrigin == m_xOrigin)
        return;
    NotifyPlaced();
    m_xOrigin = xOrigin;
    if (!m_pxDefinition)
        return;
    PlaceCentreAtOrigin();
    m_xPreviousPosition = m_xPosition;
    UpdateBounds(false);
}

// Turns the body about its centre when bKeepCentre is set, so that the origin swings round it, and
// about its origin otherwise, so that the centre swings. Velocities are left as they were.
void Kelto_Physics_RigidBodyInstance::SetOrientation(const Kelto_AMatrix3x3& xOrientation, bool bKeepCentre)
{
    if (IsStatic())
        Kelto_Physics_System::SetStaticBodiesChanged();
    else if (IsExternallyControlled())
        Wake();
    if (!m_pxDefinition)
    {
        // Without a shape there is no centre: only the orientation changes.
        m_xOrientation = xOrientation;
        UpdateWorldInertia();
        return;
    }
    if (bKeepCentre)
    {
        m_xOrientation = xOrientation;
        UpdateOrigin();
    }
    else
    {
        // The origin has to be read with the old orientation; after the next line the same sum
        // would give a different point.
        UpdateOrigin();
        m_xOrientation = xOrientation;
        const Kelto_AVector3 xCentre = m_xOrigin + LocalToWorld(m_pxDefinition->m_xCentreOffset, m_xOrientation);
        // The previous centre shifts by the same amount, so the turn adds nothing to the distance
        // moved this step. With origin (0,0,0) and offset (0,1,0), a turn taking local y to world
        // x moves the centre from (0,1,0) to (1,0,0) and the previous centre by (1,-1,0).
        m_xPreviousPosition += xCentre - m_xPosition;
        m_xPosition = xCentre;
    }
    // Comes after both branches because it saves the pose, and the origin is settled only then.
    if (m_iCollisionProxy == COLLISION_PROXY_BOX)
        NoteWorldVerticesDue();
    UpdateWorldInertia();
    UpdateBounds(false);
}

void Kelto_Physics_RigidBodyInstance::UpdateOrigin()
{
    if (m_pxDefinition)
        m_xOrigin = m_xPosition - LocalToWorld(m_pxDefinition->m_xCentreOffset, m_xOrientation);
}

// ---------------------------------------------------------------------------
// Upkeep

void Kelto_Physics_RigidBodyInstance::Refresh()
{
    Kelto_Physics_ContactCluster::ClearList(m_xContactClusters);
    m_xEnvironmentCache.Clear();
    ClearCollisionReports();
}

void Kelto_Physics_RigidBodyInstance::ClearCollisionReports()
{
    ReturnCollisionReports();
    // Clearing the mark lets the next environment contact send an effect again.
    SetFlag(KELTO_RB_ENVIRONMENT_EFFECT_SENT, false);
}

void Kelto_Physics_RigidBodyInstance::RemovePairings()
{
    Kelto_Physics_PairingList::RemoveBody(this);
}

void Kelto_Physics_RigidBodyInstance::AddConstraint(Kelto_Physics_Constraint* pxConstraint)
{
    m_xConstraintList.PushBack(pxConstraint);
}

void Kelto_Physics_RigidBodyInstance::RemoveConstraint(Kelto_Physics_Constraint* pxConstraint)
{
    const bool bIsInList = m_xConstraintList.Remove(pxConstraint);
    KELTO_ASSERT(bIsInList, "Attempting to erase element that is not in this list");
}

void Kelto_Physics_RigidBodyInstance::ClearConstraints() { m_xConstraintList.Clear(); }

void Kelto_Physics_RigidBodyInstance::ClearConstraintSleepMarks()
{
    for (auto it = m_xConstraintList.Begin(); it.IsValid(); ++it)
        (*it.GetData())->ClearProcessed();
}

// ---------------------------------------------------------------------------
// Sleep

void Kelto_Physics_RigidBodyInstance::Wake()
{
    if (IsStatic())
        return;
    SetFlag(KELTO_RB_ASLEEP, false);
    // The timer restarts, so a woken body must lie still for the full 0.75 seconds before it may
    // sleep again.
    m_fRestTime = 0.0f;
    ClearConstraintSleepMarks();
}

// A body with a rest frame, as rider or as owner, stays awake however still it is, and so does one
// touched by an awake body. Otherwise the rest time decides.
bool Kelto_Physics_RigidBodyInstance::MustStayAwake() const
{
    if (IsStatic())
        return false;
    return m_pxRestFrame != nullptr || HasFlag(KELTO_RB_TOUCHED_BY_AWAKE_BODY) || m_fRestTime < s_fSleepTime;
}

void Kelto_Physics_RigidBodyInstance::UpdateSleep()
{
    if (IsAsleep())
        return;
    const float s = Kelto_Physics_System::GetTimeScale();
    // The distance moved in a step shrinks with the time scale, so the limit does too: 0.005 at
    // scale 1, 0.0025 at scale 0.5. Angular velocity is a rate and is compared unscaled.
    const float fDistance = s_fRestDistance * s;
    if ((m_xPosition - m_xPreviousPosition).MagnitudeSquared() < fDistance * fDistance &&
        m_xAngularVelocity.MagnitudeSquared() < s_fRestAngularSquared)
    {
        // Adds scaled time, so at a fixed step of 1/60 second and scale 1 a still body needs about
        // 45 steps to reach 0.75.
        m_fRestTime += Kelto_Physics_System::GetFixedTimeStep() * s;
        SetFlag(KELTO_RB_AT_REST, true);
    }
    else
    {
        m_fRestTime = 0.0f;
        SetFlag(KELTO_RB_AT_REST, false);
    }
    if (!MustStayAwake())
    {
        // The small velocities still present are removed, so the body does not set off with them
        // when it is woken.
        ResetMotion();
        Refresh();
        SetFlag(KELTO_RB_ASLEEP, true);
    }
    if (!IsAsleep() && HasConstraints())
        ClearConstraintSleepMarks();
}

// ---------------------------------------------------------------------------
// Motion

void Kelto_Physics_RigidBodyInstance::TranslateAndRotate(const Kelto_AVector3& xDisplacement,
                                                         const Kelto_AVector3& xRotation)
{
    // Changes centre and orientation only. Previous position, origin, world inertia and bounds
    // stay as they were, so the caller has to bring them up to date.
    m_xPosition += xDisplacement;
    RotateBy(xRotation);
}

// Adds the cross product of xTheta with each axis and then squares the axes up again. This is
// exact only for small angles: the axes turn by the arctangent of the angle, so 0.1 gives about
// 0.0997 but 1 only about 0.785.
void Kelto_Physics_RigidBodyInstance::RotateBy(const Kelto_AVector3& xTheta)
{
    Kelto_AVector3 r0 = Row(m_xOrientation, 0);
    Kelto_AVector3 r1 = Row(m_xOrientation, 1);
    Kelto_AVector3 r2 = Row(m_xOrientation, 2);
    r0 += xTheta ^ r0;
    r1 += xTheta ^ r1;
    r2 += xTheta ^ r2;
    Orthonormalise(r0, r1, r2);
    m_xOrientation = FromRows(r0, r1, r2);
}

// Holds the orientation to the body's rotation mode. The flags are tried in turn and the first one
// set decides, so a later mode has no effect beside an earlier one. Integrate calls this after
// RotateBy and before the world inertia is rebuilt.
void Kelto_Physics_RigidBodyInstance::ApplyRotationMode()
{
    if (HasFlag(KELTO_RB_FIXED_ROTATION))
    {
        m_xOrientation.SetIdentity();
        return;
    }
    if (HasFlag(KELTO_RB_KEEP_UPRIGHT))
    {
        const Kelto_AVector3 xUp(0.0f, 1.0f, 0.0f);
        // The heading comes from the forward axis flattened onto the ground plane. If that axis
        // points straight up or down nothing is left of it, and the side axis, which is then
        // level, supplies the heading.
        Kelto_AVector3 f = Row(m_xOrientation, 2);
        f.y = 0.0f;
        Kelto_AVector3 x;
        if (f.NormaliseReturningMagnitude() > 0.0f)
        {
            x = xUp ^ f;
        }
        else
        {
            x = Row(m_xOrientation, 0);
            x.y = 0.0f;
            x.NormaliseReturningMagnitude();
            f = x ^ xUp;
        }
        m_xOrientation = FromRows(x, xUp, f);
        return;
    }
    if (HasFlag(KELTO_RB_LIMITED_TILT))
    {
        Kelto_Quat q;
        q.RotationFromAToBAligned(Kelto_AVector3(0.0f, 1.0f, 0.0f), Row(m_xOrientation, 1));
        // Each component is clamped alone and w is rebuilt so that the quaternion keeps unit
        // length. A tilt of 40 degrees about x has x = 0.342, is cut to 0.195 with w about 0.981,
        // and so becomes 22.5 degrees.
        Kelto_Quat xLimited(Kelto_Maths::ClampToRange(q.x, -s_fTiltLimit, s_fTiltLimit),
                            Kelto_Maths::ClampToRange(q.y, -s_fTiltLimit, s_fTiltLimit),
                            Kelto_Maths::ClampToRange(q.z, -s_fTiltLimit, s_fTiltLimit), 0.0f);
        xLimited.w = std::sqrt(Kelto_Maths::Max(0.0f, 1.0f - xLimited.x * xLimited.x - xLimited.y * xLimited.y -
                                                          xLimited.z * xLimited.z));
        // Undo the whole tilt, then apply the limited one.
        m_xOrientation = Kelto_Physics::Multiply(Kelto_Physics::Multiply(m_xOrientation, ColumnMatrix(q)),
                                                 Transposed(ColumnMatrix(xLimited)));
        return;
    }
    if (HasFlag(KELTO_RB_VEHICLE_MOVEMENT) && Kelto_Physics_System::IsNewVehicleMethod())
    {
        const Kelto_AVector3& g = Kelto_Physics_System::GetGravityDirection();
        const Kelto_AVector3 xUp = Row(m_xOrientation, 1);
        const float c = xUp.Dot(g);
        // Nothing happens while the up axis is within 60 degrees of the gravity direction, where
        // the cosine is at least 0.5. The negated test also returns on NaN.
        if (!(c < 0.5f))
            return;
        Kelto_Quat q;
        q.RotationFromAToBAligned(g, xUp);
        Kelto_AVector3 a(q.x, q.y, q.z);
        if (a.NormaliseReturningMagnitude() == 0.0f)
            return;
        const float fSteps = Kelto_Physics_System::GetTimeScale() * Kelto_Physics_System::GetStepsThisFrame();
        // Turns by at most 0.006 per step, and by less near the limit: (0.5 - c) / 0.866 estimates
        // the angle left, 0.866 being the sine of 60 degrees. For one step, c = 0.4 allows the
        // full 0.006, while c = 0.499 allows about 0.0012.
        const float fAngle = Kelto_Maths::ClampToRange(0.006f * fSteps, 0.0f, (0.5f - c) / 0.866f);
        // For so small an angle, half the angle stands in for its sine, and w is rebuilt to match.
        const Kelto_AVector3 v = a * (fAngle * 0.5f);
        const Kelto_Quat p(v.x, v.y, v.z, std::sqrt(Kelto_Maths::Max(0.0f, 1.0f - v.MagnitudeSquared())));
        // Turns the body's up axis back towards the gravity direction.
        m_xOrientation = Kelto_Physics::Multiply(m_xOrientation, ColumnMatrix(p));
    }
}

void Kelto_Physics_RigidBodyInstance::ClearFrameContactFlags()
{
    // Contact flags gather over all the sub-steps of a frame, so they are cleared only in the
    // first.
    if (!Kelto_Physics_System::IsFirstSubStep())
        return;
    // Read before the clear below, so that the last frame's ground contact survives as
    // KELTO_RB_HAD_GROUND_CONTACT.
    const bool bHadGround = HasFlag(KELTO_RB_GROUND_CONTACT);
    SetFlag(KELTO_RB_TOUCHED_ANYTHING | KELTO_RB_TOUCHED_BODY | KELTO_RB_ON_GROUND | KELTO_RB_GROUND_CONTACT, false);
    SetFlag(KELTO_RB_HAD_GROUND_CONTACT, bHadGround);
}

// Advances the body by one step. An externally controlled body only has its previous vertices,
// contact flags and bounds renewed, since its pose is set from elsewhere; a body without a
// definition is skipped.
void Kelto_Physics_RigidBodyInstance::Integrate()
{
    if (!m_pxDefinition)
        return;
    // Taken before anything moves, so the array holds the pose at the start of the step.
    ComputeWorldVertices(m_pxPreviousWorldVertices);
    ClearFrameContactFlags();
    if (!IsExternallyControlled())
    {
        ApplyRestFrameMotion();
        UpdateKeepPowers();
        const float s = Kelto_Physics_System::GetTimeScale();
        // Velocity is a distance per step at time scale 1, not per second. A speed of 10 with
        // power 0.999 and acceleration 0.2 becomes 10.19 at scale 1.
        m_xLinearVelocity = m_xLinearVelocity * m_fLinearKeepPower + m_xStepAcceleration * s;
        m_xAngularVelocity = m_xAngularVelocity * m_fAngularKeepPower;

        const Kelto_AVector3 d = m_xLinearVelocity * s;
        const float L = d.Magnitude();
        // A body that does not move gets a zero direction instead of a division by zero.
        const Kelto_AVector3 n = L > 0.0f ? d * (1.0f / L) : Kelto_AVector3(0.0f, 0.0f, 0.0f);
        const float e = m_pxDefinition->GetSmallestHalfExtent();
        const bool bThin = e < s_fThinBody;
        // The sweep is skipped while the step is no longer than the smallest half extent: at half
        // extent 0.5 a step of 0.3 moves freely and one of 0.8 is swept. A thin body has threshold
        // 0, so any movement is swept.
        const float fThreshold = bThin ? 0.0f : e;
        float a = L;
        if (HasFlag2(KELTO_RB2_COLLIDE_WITH_ENVIRONMENT) && fThreshold < L)
        {
            Kelto_Physics_CCDCollision xCollision;
            u32 uCollisions = 0;
            a = SweepSphereSet(n, L, xCollision, uCollisions);
            // A body that is not thin may go 0.01 beyond the swept distance, but not beyond the
            // step itself. A hit within that last 0.01 therefore leaves a equal to L and sets no
            // touch flag.
            a = Kelto_Maths::Min(a + (bThin ? 0.0f : s_fSweepAllowance), L);
            if (a < L)
                SetFlag(KELTO_RB_TOUCHED_ANYTHING, true);
        }
        // Taken after the rest frame has carried the body, so the distance moved this step leaves
        // the ride out and a rider can still count as at rest.
        m_xPreviousPosition = m_xPosition;
        m_xPosition += n * a;

        RotateBy(m_xAngularVelocity * s);
        ApplyRotationMode();
        UpdateWorldInertia();
    }
    UpdateBounds(false);
}

// ---------------------------------------------------------------------------
// Rest frames

void Kelto_Physics_RigidBodyInstance::SetOwnRestFrame(bool bOwn)
{
    const bool bOwns = HasFlag(KELTO_RB_OWNS_REST_FRAME);
    if (bOwn && !bOwns)
    {
        // The reference to another body's frame goes back before ownership is marked, because
        // ReleaseRestFrame does nothing once that flag is set.
        ReleaseRestFrame();
        CreateOwnRestFrame();
    }
    else if (!bOwn && bOwns)
    {
        DestroyOwnRestFrame();
    }
}

void Kelto_Physics_RigidBodyInstance::CreateOwnRestFrame()
{
    // On failure the body still counts as an owner, of no frame.
    m_pxRestFrame = Kelto_Physics_RestFrame::Create(this);
    SetFlag(KELTO_RB_OWNS_REST_FRAME, true);
}

// Also works for an owner whose frame could not be created, as DetachOwner accepts null.
void Kelto_Physics_RigidBodyInstance::DestroyOwnRestFrame()
{
    // The frame lives on while bodies still rest in it; the frame update deletes it after.
    Kelto_Physics_RestFrame::DetachOwner(m_pxRestFrame);
    m_pxRestFrame = nullptr;
    SetFlag(KELTO_RB_OWNS_REST_FRAME, false);
}

// One reference is held for as long as the pointer leads to another body's frame. Attaching to the
// same frame again returns early, which leaves the count steady, and null simply lets go.
void Kelto_Physics_RigidBodyInstance::AttachToRestFrame(Kelto_Physics_RestFrame* pxFrame)
{
    if (pxFrame == m_pxRestFrame)
        return;
    ReleaseRestFrame();
    if (pxFrame)
        pxFrame->AddReference();
    m_pxRestFrame = pxFrame;
}

// An owner holds no counted reference to its frame, so there is nothing to give back and its
// pointer stays.
void Kelto_Physics_RigidBodyInstance::ReleaseRestFrame()
{
    if (!m_pxRestFrame || HasFlag(KELTO_RB_OWNS_REST_FRAME))
        return;
    m_pxRestFrame->RemoveReference();
    m_pxRestFrame = nullptr;
}

void Kelto_Physics_RigidBodyInstance::ApplyRestFrameMotion()
{
    if (!m_pxRestFrame || HasFlag(KELTO_RB_OWNS_REST_FRAME))
        return;
    // The frame holds the motion of a whole frame, so it is applied in the first sub-step only;
    // repeating it would carry the body too far.
    if (Kelto_Physics_System::IsFirstSubStep())
    {
        m_xPosition = m_pxRestFrame->TransformPoint(m_xPosition);
        m_xOrientation = m_pxRestFrame->TransformOrientation(m_xOrientation);
    }
    // The ride lasts for one use: the body has to be attached again before it can be carried
    // further.
    ReleaseRestFrame();
}

Kelto_Physics_RestFrame* Kelto_Physics_RigidBodyInstance::GetOwnRestFrame() const
{
    return HasFlag(KELTO_RB_OWNS_REST_FRAME) ? m_pxRestFrame : nullptr;
}

bool Kelto_Physics_RigidBodyInstance::HasRestFrameFrom(const Kelto_Physics_RigidBodyInstance* pxOtherInstance) const
{
    KELTO_ASSERT(pxOtherInstance, "Kelto_Physics_RigidBodyInstance::HasRestFrameFrom - other instance is null");
    if (!pxOtherInstance)
        return false;
    if (pxOtherInstance == this)
        return HasFlag(KELTO_RB_OWNS_REST_FRAME) && m_pxRestFrame;
    if (HasFlag(KELTO_RB_OWNS_REST_FRAME) || !m_pxRestFrame)
        return false;
    // The other body may own no frame and give null, but the pointer compared with it is known to
    // be set here, so null does not match.
    return pxOtherInstance->GetOwnRestFrame() == m_pxRestFrame;
}

bool Kelto_Physics_RigidBodyInstance::HasMatchingRestFrame(const Kelto_Physics_RestFrame* pxRestFrame) const
{
    KELTO_ASSERT(pxRestFrame, "Kelto_Physics_RigidBodyInstance::HasMatchingRestFrame - rest frame is null");
    return pxRestFrame && pxRestFrame == m_pxRestFrame;
}

void Kelto_Physics_RigidBodyInstance::GetRestFrameVelocity(Kelto_Vector_3& xVelocity) const
{
    if (m_pxRestFrame)
        xVelocity = m_pxRestFrame->GetVelocity();
    else
        xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Collision reports

namespace
{
// An actor move appends to its obstacle's list from another island's task.
Kelto_Mutex& ReportListMutex()
{
    static Kelto_Mutex s_xMutex;
    return s_xMutex;
}
} // namespace

// Marks the touch for every caller, but keeps a report only for non-static bodies that asked for
// one, and only one per other body. Running out of pool memory loses the report and nothing else.
void Kelto_Physics_RigidBodyInstance::AddObjectCollisionReport(const Kelto_Physics_RigidBodyInstance& xOther)
{
    SetFlag(KELTO_RB_TOUCHED_ANYTHING | KELTO_RB_TOUCHED_BODY, true);
    if (!HasFlag(KELTO_RB_REPORT_OBJECT_COLLISIONS) || IsStatic())
        return;
    // Held over both the search and the insertion, so two tasks cannot each miss the other's entry
    // and add the same body twice.
    Kelto_MutexLock xLock(ReportListMutex());
    for (const Kelto_Physics_ObjectCollisionReport* pxReport = m_pxObjectCollisionReports; pxReport;
         pxReport = pxReport->m_pxNextReport)
    {
        if (pxReport->m_iHandle == xOther.m_iHandle)
            return;
    }
    void* pMem = Kelto_Physics_ObjectCollisionReport::Pool().Allocate();
    KELTO_ASSERT(pMem, "Code bug: out of memory?");
    if (!pMem)
        return;
    Kelto_Physics_ObjectCollisionReport* pxReport = new (pMem) Kelto_Physics_ObjectCollisionReport;
    // Handle and guid are copied rather than a pointer kept, so the report can still be read after
    // the other body is gone.
    pxReport->m_iHandle = xOther.m_iHandle;
    pxReport->m_uOwnerGuid = xOther.m_uOwnerGuid;
    pxReport->m_pxNextReport = m_pxObjectCollisionReports;
    m_pxObjectCollisionReports = pxReport;
}

void Kelto_Physics_RigidBodyInstance::AddEnvironmentCollisionReport(u32 uPolygonId, const Kelto_AVector3& xNormal,
                                                                    const Kelto_AVector3& xPoint)
{
    SetFlag(KELTO_RB_TOUCHED_ANYTHING, true);
    if (IsStatic())
        return;
    // One effect goes out until ClearCollisionReports resets the mark, however many polygons are
    // touched.
    if (HasFlag(KELTO_RB_ENVIRONMENT_COLLISION_EFFECTS) && !HasFlag(KELTO_RB_ENVIRONMENT_EFFECT_SENT))
    {
        SetFlag(KELTO_RB_ENVIRONMENT_EFFECT_SENT, true);
        // Distance over step time gives a velocity per second: 0.1 in a step of 0.02 is 5. For an
        // actor whose movement covered 4 steps, the line below brings that to 1.25.
        Kelto_AVector3 xVelocity = (m_xPosition - m_xPreviousPosition) * (1.0f / Kelto_Physics_System::GetFixedTimeStep());
        // An actor's centre moved over the whole frame, not one step.
        if (IsActor() && Kelto_Physics_System::GetStepsThisFrame() > 0.0f)
            xVelocity = xVelocity * (1.0f / Kelto_Physics_System::GetStepsThisFrame());
        Kelto_Physics_CollisionFXReport::AddEnvironmentReport(xPoint, xVelocity, xNormal, m_uOwnerGuid, m_iHandle,
                                                              uPolygonId);
    }
    if (!HasFlag(KELTO_RB_REPORT_ENVIRONMENT_COLLISIONS))
        return;
    // One report per polygon is kept, with the normal of its first contact; later contacts with
    // the same polygon are dropped.
    for (const Kelto_Physics_EnvironmentCollisionReport* pxReport = m_pxEnvironmentCollisionReports; pxReport;
         pxReport = pxReport->m_pxNextReport)
    {
        if (pxReport->m_uPolygonId == uPolygonId)
            return;
    }
    void* pMem = Kelto_Physics_EnvironmentCollisionReport::Pool().Allocate();
    KELTO_ASSERT(pMem, "Code bug: out of memory?");
    if (!pMem)
        return;
    Kelto_Physics_EnvironmentCollisionReport* pxReport = new (pMem) Kelto_Physics_EnvironmentCollisionReport;
    pxReport->m_xNormal = xNormal;
    pxReport->m_uPolygonId = uPolygonId;
    pxReport->m_pxNextReport = m_pxEnvironmentCollisionReports;
    m_pxEnvironmentCollisionReports = pxReport;
}

void Kelto_Physics_RigidBodyInstance::ReturnCollisionReports()
{
    // A body without reports returns before the lock is taken.
    if (!m_pxObjectCollisionReports && !m_pxEnvironmentCollisionReports)
        return;
    Kelto_MutexLock xLock(ReportListMutex());
    while (Kelto_Physics_ObjectCollisionReport* pxReport = m_pxObjectCollisionReports)
    {
        // The head moves on before the entry is returned, because the link to the next one lies
        // inside it.
        m_pxObjectCollisionReports = pxReport->m_pxNextReport;
        Kelto_Physics_ObjectCollisionReport::Pool().Deallocate(pxReport);
    }
    while (Kelto_Physics_EnvironmentCollisionReport* pxReport = m_pxEnvironmentCollisionReports)
    {
        m_pxEnvironmentCollisionReports = pxReport->m_pxNextReport;
        Kelto_Physics_EnvironmentCollisionReport::Pool().Deallocate(pxReport);
    }
}

namespace
{
// A frame's count of entries changes little from one frame to the next: a block unused for a
// second of frames goes back.
const u32 REPORT_BLOCK_FRAMES_KEPT = 60;
} // namespace

void Kelto_Physics_RigidBodyInstance::ClearCollisionReportPools()
{
    // The bodies let go of their entries first, or they would keep pointers into blocks that the
    // pools release next. ReturnCollisionReportsToPools keeps the same order but holds on to
    // recently used blocks.
    ForgetCollisionReportLists();
    Kelto_Physics_ObjectCollisionReport::Pool().ReleaseAll();
    Kelto_Physics_EnvironmentCollisionReport::Pool().ReleaseAll();
}

void Kelto_Physics_RigidBodyInstance::ReturnCollisionReportsToPools()
{
    ForgetCollisionReportLists();
    Kelto_Physics_ObjectCollisionReport::Pool().ReturnAll(REPORT_BLOCK_FRAMES_KEPT);
    Kelto_Physics_EnvironmentCollisionReport::Pool().ReturnAll(REPORT_BLOCK_FRAMES_KEPT);
}

void Kelto_Physics_RigidBodyInstance::ForgetCollisionReportLists()
{
    // Runs every frame with every entry out: the lists let go of their entries and the pools
    // take them all back at once, rather than each under the pool's lock. The lists are the
    // entries' only holders.
    Kelto_HandleMemPool_Iterator<Kelto_Physics_RigidBodyInstance> xIterator;
    // Walks the pool rather than the three body lists, so bodies of all kinds are reached in one
    // pass.
    Pool().GetIterator(xIterator);
    {
        Kelto_MutexLock xLock(ReportListMutex());
        for (xIterator.First(); !xIterator.IsFinished(); xIterator.Next())
        {
            Kelto_Physics_RigidBodyInstance* pxBody = xIterator.GetCurrent();
            pxBody->m_pxObjectCollisionReports = nullptr;
            pxBody->m_pxEnvironmentCollisionReports = nullptr;
        }
    }
}
