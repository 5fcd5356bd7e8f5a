/*
 * Registers ragdoll descriptions in a tree keyed by the hash of their name and fills them from a
 * versioned chunk stream. Create adds an empty description and ReadFromChunkStream then fills it
 * through ReadBody, which reads bones, collision objects and joints in that order, checks the
 * indices between them and sorts the joints. A refused body is emptied again, so callers see
 * either a complete description or one with no records. The tree is shared by the static functions
 * and owns the descriptions until DestroyAll deletes them.
 */
#include "kelto/independent/physics/kelto_physics_ragdoll_description.h"

#include <utility>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

namespace
{
typedef Kelto_TemplateTree<u32, Kelto_Physics_Ragdoll_Description*> DescriptionTree;

// Made on first use, so that no description outlives the ragdoll system's shutdown unseen.
DescriptionTree* s_pxDescriptions = nullptr;

DescriptionTree& Descriptions()
{
    if (!s_pxDescriptions)
        s_pxDescriptions = KELTO_NEW DescriptionTree();
    return *s_pxDescriptions;
}

Kelto_ReportLimiter s_xBadDescriptionLimiter;

const float s_fMinimumHalfExtent = 0.01f;

void ReadVector(Kelto_Chunk_Stream& xStream, Kelto_AVector3& v)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    xStream >> x >> y >> z;
    v = Kelto_AVector3(x, y, z);
}

void ReadMatrix(Kelto_Chunk_Stream& xStream, Kelto_AMatrix3x3& m)
{
    Kelto_AVector3 r[3];
    for (Kelto_AVector3& v : r)
        ReadVector(xStream, v);
    m = Kelto_AMatrix3x3(r[0].x, r[0].y, r[0].z, r[1].x, r[1].y, r[1].z, r[2].x, r[2].y, r[2].z);
}

// The fewest bytes a record of the version can take (every string at its shortest, 4 bytes).
u32 MinimumBoneBytes(u32 v)
{
    // A matrix is nine floats (36 bytes), a vector three (12), an index 4. The sum has to follow
    // the reads in ReadBody field by field: a version 19 bone takes at least 36 + 12 + 4 + 4 + 4 =
    // 60 bytes. A sum that is too high would refuse good chunks.
    return 36 + 12 + 4 + (v >= 15 ? 4 : 0) + (v >= 17 ? 4 : 0);
}

u32 MinimumObjectBytes(u32 v)
{
    return 36 + 12 + 12 + 4 + 4 + (v >= 14 ? 4 : 0) + (v >= 19 ? 4 : 0) + (v >= 16 ? 4 : 0);
}

u32 MinimumJointBytes(u32 v)
{
    return (v >= 12 ? 36 : 0) + (v >= 13 ? 36 : 0) + 12 + 12 + 4 + 4 + 4 + (v >= 11 ? 36 + 36 + 1 + 12 : 0) +
           (v >= 16 ? 4 : 0);
}

// Whether uCount records of at least uEach bytes fit in what the stream has left.
bool CountFits(Kelto_Chunk_Stream& xStream, u32 uCount, u32 uEach)
{
    // The product is taken in 64 bits because a corrupt count could wrap it in 32: 0x10000000
    // records of 80 bytes would come out as 0 and pass.
    return static_cast<u64>(uCount) * uEach <= xStream.GetBytesLeft();
}

// A NaN in a makes the comparison false and gives b, so passing the extent first and the minimum
// second turns a NaN extent into the minimum as well.
float Largest(float a, float b)
{
    return a > b ? a : b;
}

// Joints ascend by the smaller of their two part indices, as unsigned values.
u32 JointKey(const Kelto_Physics_Ragdoll_Description::Joint& xJoint)
{
    // uINVALID_INDEX is larger than a real index, so a joint with one open end sorts by its other
    // end (3 and 0x7FFFFFFF give 3), and a joint with two open ends goes last.
    return xJoint.m_uIndexA < xJoint.m_uIndexB ? xJoint.m_uIndexA : xJoint.m_uIndexB;
}

// Quicksort in place, both bounds inclusive. It is not stable: joints with equal keys may change
// places. The indices are signed because j can step below iLow, to -1 when iLow is 0.
void SortJoints(Kelto_Physics_Ragdoll_Description::Joint* pxJoints, s64 iLow, s64 iHigh)
{
    while (iLow < iHigh)
    {
        // The key is copied, as the swaps below may move the pivot joint. Keys 5, 2, 9, 2 give
        // pivot 2; the first pass leaves 2, 2, 9, 5 with i = 2 and j = 0, and the range 2 to 3 is
        // sorted next.
        const u32 uPivot = JointKey(pxJoints[(iLow + iHigh) / 2]);
        s64 i = iLow, j = iHigh;
        while (i <= j)
        {
            // Neither scan tests the array's ends: the strict comparisons stop at a key equal to
            // the pivot, or at a joint swapped over earlier.
            while (JointKey(pxJoints[i]) < uPivot)
                ++i;
            while (JointKey(pxJoints[j]) > uPivot)
                --j;
            if (i <= j)
            {
                std::swap(pxJoints[i], pxJoints[j]);
                ++i;
                --j;
            }
        }
        // The smaller side recursively, the larger in the loop: the depth stays logarithmic.
        if (j - iLow < iHigh - i)
        {
            SortJoints(pxJoints, iLow, j);
            iLow = i;
        }
        else
        {
            SortJoints(pxJoints, i, iHigh);
            iHigh = j;
        }
    }
}
} // namespace

// Until a collision object index is read the bone is driven by none. Streams below version 15
// leave m_uSecondIndex at this default.
Kelto_Physics_Ragdoll_Description::Bone::Bone()
    : m_xRotation(Kelto_Maths::IdentityAMatrix3x3), m_xOffset(0.0f, 0.0f, 0.0f), m_uCollisionObjectIndex(uINVALID_INDEX),
      m_uSecondIndex(uINVALID_INDEX)
{
}

// The inverse mass of 1 stands for streams below version 14 and the damping of 0.008 for those
// below 19, which do not carry these fields.
Kelto_Physics_Ragdoll_Description::CollisionObject::CollisionObject()
    : m_xRotation(Kelto_Maths::IdentityAMatrix3x3), m_xOffset(0.0f, 0.0f, 0.0f), m_xHalfExtents(0.0f, 0.0f, 0.0f),
      m_xInverseInertia(0.0f, 0.0f, 0.0f), m_uBoneIndex(0), m_iShapeKind(0), m_fInverseMass(1.0f), m_fDamping(0.008f)
{
}

// Kind 0 uses the solid sphere formula with x as the radius, the other kinds that of a solid box.
// With inverse mass 1, a sphere of radius 0.5 gets 2.5 / 0.25 = 10 on each axis; a box of half
// extents 1, 2, 3 gets 3/13, 3/10 and 3/5. The raised extents keep the divisors above zero.
void Kelto_Physics_Ragdoll_Description::CollisionObject::ComputeInverseInertia()
{
    const float hx = Largest(m_xHalfExtents.x, s_fMinimumHalfExtent);
    const float hy = Largest(m_xHalfExtents.y, s_fMinimumHalfExtent);
    const float hz = Largest(m_xHalfExtents.z, s_fMinimumHalfExtent);
    if (m_iShapeKind == 0)
    {
        const float f = 2.5f * m_fInverseMass / (hx * hx);
        m_xInverseInertia = Kelto_AVector3(f, f, f);
        return;
    }
    m_xInverseInertia = Kelto_AVector3(3.0f * m_fInverseMass / (hy * hy + hz * hz),
                                       3.0f * m_fInverseMass / (hx * hx + hz * hz),
                                       3.0f * m_fInverseMass / (hx * hx + hy * hy));
}

// Both ends start invalid, so IsValid is false until indices are read. Streams below version 11
// keep the identity limit frames, the zero limits and the set flag.
Kelto_Physics_Ragdoll_Description::Joint::Joint()
    : m_xReferenceA(Kelto_Maths::IdentityAMatrix3x3), m_xReferenceB(Kelto_Maths::IdentityAMatrix3x3),
      m_xLimitFrameA(Kelto_Maths::IdentityAMatrix3x3), m_xLimitFrameB(Kelto_Maths::IdentityAMatrix3x3),
      m_xAnchorA(0.0f, 0.0f, 0.0f), m_xAnchorB(0.0f, 0.0f, 0.0f), m_uIndexA(uINVALID_INDEX),
      m_uIndexB(uINVALID_INDEX), m_uThirdIndex(uINVALID_INDEX), m_fTwistLimit(0.0f), m_fSwingLimit1(0.0f),
      m_fSwingLimit2(0.0f), m_bFlag(true)
{
}

Kelto_Physics_Ragdoll_Description::Kelto_Physics_Ragdoll_Description()
    : m_uNumBones(0), m_pxBones(nullptr), m_uNumCollisionObjects(0), m_pxCollisionObjects(nullptr), m_uNumJoints(0),
      m_pxJoints(nullptr)
{
}

Kelto_Physics_Ragdoll_Description::~Kelto_Physics_Ragdoll_Description()
{
    Empty();
}

// Keeps the name and the place in the tree. Pointers and counts are reset because the object lives
// on after a refused read and may be read into again.
void Kelto_Physics_Ragdoll_Description::Empty()
{
    delete[] m_pxBones;
    delete[] m_pxCollisionObjects;
    delete[] m_pxJoints;
    m_pxBones = nullptr;
    m_pxCollisionObjects = nullptr;
    m_pxJoints = nullptr;
    m_uNumBones = 0;
    m_uNumCollisionObjects = 0;
    m_uNumJoints = 0;
}

// The tree owns the result. Two different names with the same hash collide, and the second gets
// null.
Kelto_Physics_Ragdoll_Description* Kelto_Physics_Ragdoll_Description::Create(const Kelto_String& xName)
{
    const u32 uHash = xName.GetHashID();
    DescriptionTree& xTree = Descriptions();
    if (xTree.Find(uHash, false))
        return nullptr;
    Kelto_Physics_Ragdoll_Description* pxDescription = KELTO_NEW Kelto_Physics_Ragdoll_Description();
    if (!xTree.Add(uHash, pxDescription))
    {
        delete pxDescription;
        return nullptr;
    }
    pxDescription->m_xName = xName;
    return pxDescription;
}

// Tests the pointer rather than calling Descriptions(), so a lookup does not create the tree. Find
// yields the address of the stored pointer, hence the second dereference.
Kelto_Physics_Ragdoll_Description* Kelto_Physics_Ragdoll_Description::FindByHashID(u32 uHash)
{
    if (!s_pxDescriptions)
        return nullptr;
    Kelto_Physics_Ragdoll_Description** ppxFound = s_pxDescriptions->Find(uHash, false);
    return ppxFound ? *ppxFound : nullptr;
}

// Pointers handed out by Create or FindByHashID dangle afterwards, so the ragdolls using them have
// to be gone first. The tree pointer is cleared so that a later Create starts a new tree.
void Kelto_Physics_Ragdoll_Description::DestroyAll()
{
    if (!s_pxDescriptions)
        return;
    s_pxDescriptions->Traverse([](u32, Kelto_Physics_Ragdoll_Description** ppxDescription) {
        delete *ppxDescription;
        *ppxDescription = nullptr;
    });
    delete s_pxDescriptions;
    s_pxDescriptions = nullptr;
}

u32 Kelto_Physics_Ragdoll_Description::GetNumRegistered()
{
    return s_pxDescriptions ? static_cast<u32>(s_pxDescriptions->GetNumberOfNodes()) : 0;
}

bool Kelto_Physics_Ragdoll_Description::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    Empty();
    // Nothing of such a body is read, yet the result is true: a caller must cope with success and
    // zero bones.
    if (uVersion < 10)
    {
        KELTO_ASSERT(false, "Old ragdoll description - will skip");
        return true;
    }
    if (ReadBody(xStream, uVersion))
        return true;
    Empty();
    return false;
}

// Fields are read strictly in stream order, as a missed or extra read would shift everything after
// it. On false the arrays may be partly filled; ReadFromChunkStream clears them.
bool Kelto_Physics_Ragdoll_Description::ReadBody(Kelto_Chunk_Stream& xStream, u32 v)
{
    auto Refuse = [this](const char* szWhat) {
        KELTO_LIMITED_ASSERTF(s_xBadDescriptionLimiter, "Ragdoll description '%s' refused: %s", m_xName.GetString(),
                              szWhat);
        return false;
    };

    u32 uCount = 0;
    xStream >> uCount;
    // Checked before the allocation, so a corrupt count cannot ask for a huge array.
    if (!CountFits(xStream, uCount, MinimumBoneBytes(v)))
        return Refuse("more bones than the chunk holds");
    m_pxBones = KELTO_NEW Bone[uCount ? uCount : 1];
    m_uNumBones = uCount;
    for (u32 i = 0; i < m_uNumBones; ++i)
    {
        Bone& xBone = m_pxBones[i];
        ReadMatrix(xStream, xBone.m_xRotation);
        ReadVector(xStream, xBone.m_xOffset);
        xStream >> xBone.m_uCollisionObjectIndex;
        if (v >= 15)
            xStream >> xBone.m_uSecondIndex;
        // The string is not kept, but has to be passed over for the next bone to start at the
        // right byte.
        if (v >= 17)
            xStream.SkipStringObject();
    }

    uCount = 0;
    xStream >> uCount;
    if (!CountFits(xStream, uCount, MinimumObjectBytes(v)))
        return Refuse("more collision objects than the chunk holds");
    m_pxCollisionObjects = KELTO_NEW CollisionObject[uCount ? uCount : 1];
    m_uNumCollisionObjects = uCount;
    for (u32 i = 0; i < m_uNumCollisionObjects; ++i)
    {
        CollisionObject& xObject = m_pxCollisionObjects[i];
        ReadMatrix(xStream, xObject.m_xRotation);
        ReadVector(xStream, xObject.m_xOffset);
        ReadVector(xStream, xObject.m_xHalfExtents);
        xStream >> xObject.m_uBoneIndex >> xObject.m_iShapeKind;
        // These tests follow the order in the stream, not that of the versions: the damping of
        // version 19 lies before the string of version 16.
        if (v >= 14)
            xStream >> xObject.m_fInverseMass;
        if (v >= 19)
            xStream >> xObject.m_fDamping;
        if (v >= 16)
            xStream.SkipStringObject();
        // Needs the extents, the shape kind and the inverse mass, so it comes after they are read.
        xObject.ComputeInverseInertia();
    }

    uCount = 0;
    xStream >> uCount;
    if (!CountFits(xStream, uCount, MinimumJointBytes(v)))
        return Refuse("more joints than the chunk holds");
    m_pxJoints = KELTO_NEW Joint[uCount ? uCount : 1];
    m_uNumJoints = uCount;
    for (u32 i = 0; i < m_uNumJoints; ++i)
    {
        Joint& xJoint = m_pxJoints[i];
        if (v >= 12)
        {
            ReadMatrix(xStream, xJoint.m_xReferenceA);
            // Version 12 stores one matrix for both sides; from 13 on a second one replaces this
            // copy.
            xJoint.m_xReferenceB = xJoint.m_xReferenceA;
        }
        if (v >= 13)
            ReadMatrix(xStream, xJoint.m_xReferenceB);
        ReadVector(xStream, xJoint.m_xAnchorA);
        ReadVector(xStream, xJoint.m_xAnchorB);
        xStream >> xJoint.m_uIndexA >> xJoint.m_uIndexB >> xJoint.m_uThirdIndex;
        if (v >= 11)
        {
            ReadMatrix(xStream, xJoint.m_xLimitFrameA);
            ReadMatrix(xStream, xJoint.m_xLimitFrameB);
            // One byte in the stream, matching the 1 in MinimumJointBytes; any non-zero value
            // counts as true.
            u8 ucFlag = 1;
            xStream >> ucFlag;
            xJoint.m_bFlag = ucFlag != 0;
            xStream >> xJoint.m_fTwistLimit >> xJoint.m_fSwingLimit1 >> xJoint.m_fSwingLimit2;
        }
        if (v >= 16)
            xStream.SkipStringObject();
    }
    if (v >= 17)
        xStream.SkipStringObject();
    if (v >= 18)
        xStream.SkipStringObject();

    // Every index the ragdoll follows must name a record that exists (or be one of the two markers).
    for (u32 i = 0; i < m_uNumBones; ++i)
    {
        const u32 k = m_pxBones[i].m_uCollisionObjectIndex;
        // This can be tested only now, since bones come before the objects they name. With 5
        // objects, 4 passes and 5 is refused.
        if (k >= m_uNumCollisionObjects && k != uINVALID_INDEX && k != uPARENT_RELATIVE_INDEX)
            return Refuse("a bone names a collision object that does not exist");
    }
    for (u32 i = 0; i < m_uNumCollisionObjects; ++i)
    {
        // No marker is allowed here: each object needs a real bone, so objects without any bones
        // are refused.
        if (m_pxCollisionObjects[i].m_uBoneIndex >= m_uNumBones)
            return Refuse("a collision object names a bone that does not exist");
    }
    for (u32 i = 0; i < m_uNumJoints; ++i)
    {
        const Joint& xJoint = m_pxJoints[i];
        // A joint end may be open, but uPARENT_RELATIVE_INDEX has a meaning for bones only and is
        // refused.
        if ((xJoint.m_uIndexA >= m_uNumCollisionObjects && xJoint.m_uIndexA != uINVALID_INDEX) ||
            (xJoint.m_uIndexB >= m_uNumCollisionObjects && xJoint.m_uIndexB != uINVALID_INDEX))
            return Refuse("a joint names a collision object that does not exist");
    }
    // From here on GetJoint(i) follows the sorted order, not that of the stream.
    if (m_uNumJoints > 1)
        SortJoints(m_pxJoints, 0, static_cast<s64>(m_uNumJoints) - 1);
    return true;
}
