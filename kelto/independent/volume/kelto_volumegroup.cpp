/*
 * Owns an array of volume pointers, answers point, box, sphere and ray queries over it, and loads
 * and saves it through a chunk stream. A slot may be null, so loops skip empty slots and the other
 * volumes keep their indices. While a loaded tree is present, the point, box and sphere queries go
 * through BeginTreeQuery, the shared s_xTestParams, RunTreeQuery and a static leaf function;
 * otherwise they walk the slots in order. The tree fits only the volumes it was loaded with, so
 * adding, removing or moving volumes through the group drops it and later queries use the walk.
 */
#include "kelto/independent/volume/kelto_volumegroup.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"
#include "kelto/independent/core/maths/kelto_obb.h"

// Carries the arguments and the result of the running tree query, because the leaf functions are
// plain function pointers that receive nothing but a leaf number. One copy serves every group, so
// only one tree query may run at a time across all of them, although the query methods are const.
// A null group pointer means no query is running.
Kelto_VolumeGroup::TestParams Kelto_VolumeGroup::s_xTestParams = {nullptr, nullptr, nullptr, nullptr,
                                                                   nullptr, false,   nullptr};

namespace
{
// The slots are zeroed because a null pointer is what marks an empty slot; AddVolume and the loops
// rely on that. Returns null when out of memory.
Kelto_Volume** AllocateSlots(u32 uCount)
{
    void* pMemory = KELTO_ALLOCATE(sizeof(Kelto_Volume*) * static_cast<std::size_t>(uCount));
    if (pMemory)
        std::memset(pMemory, 0, sizeof(Kelto_Volume*) * static_cast<std::size_t>(uCount));
    return static_cast<Kelto_Volume**>(pMemory);
}

// The new volume holds only its defaults until its own Read fills it. The empty code and unknown
// codes both give null, which Read treats as failure.
Kelto_Volume* CreateVolume(s32 iClassification)
{
    switch (iClassification)
    {
    case KELTO_VOLUME_CLASSIFICATION_CUBOID:
        return KELTO_NEW Kelto_Volume_Cuboid;
    case KELTO_VOLUME_CLASSIFICATION_SPHERE:
        return KELTO_NEW Kelto_Volume_Sphere;
    case KELTO_VOLUME_CLASSIFICATION_CYLINDER:
        return KELTO_NEW Kelto_Volume_Cylinder;
    default:
        return nullptr;
    }
}
} // namespace

Kelto_VolumeGroup::Kelto_VolumeGroup() : m_uNumberOfVolumes(0), m_ppxVolumes(nullptr), m_pxVolumeTree(nullptr) {}

Kelto_VolumeGroup::~Kelto_VolumeGroup()
{
    Clear();
}

// Deleting an empty slot does nothing. Pointer and count are reset together, so a second call,
// such as the destructor after Clear, finds nothing left to free.
void Kelto_VolumeGroup::FreeSlots()
{
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
        delete m_ppxVolumes[u];
    if (m_ppxVolumes)
        KELTO_DEALLOCATE(m_ppxVolumes);
    m_ppxVolumes = nullptr;
    m_uNumberOfVolumes = 0;
}

// Without a tree the queries walk the slots, so dropping it costs speed but changes no answer.
// Call it before any change that the tree's boxes would not follow.
void Kelto_VolumeGroup::DropVolumeTree()
{
    delete m_pxVolumeTree;
    m_pxVolumeTree = nullptr;
}

void Kelto_VolumeGroup::Clear()
{
    FreeSlots();
    DropVolumeTree();
}

// Sets the number of volumes, not just the room for them: the group then has uCount empty slots,
// which AddVolume fills from the front. Existing volumes are never resized or replaced; the call
// is refused instead. A count of 0 returns at once, even on a filled group.
void Kelto_VolumeGroup::SetCapacity(u32 uCount)
{
    if (uCount == 0)
        return;
    if (m_uNumberOfVolumes != 0)
    {
        KELTO_ASSERT(false, "Kelto_VolumeGroup::SetCapactiy can only be called on an empty group");
        return;
    }
    if (m_ppxVolumes)
    {
        KELTO_ASSERT(false, "Kelto_VolumeGroup::SetCapacity can only be called on an empty group");
        return;
    }
    m_ppxVolumes = AllocateSlots(uCount);
    // The count stays 0 if the allocation failed, so no loop runs over a null array.
    if (m_ppxVolumes)
        m_uNumberOfVolumes = uCount;
}

// The group takes ownership of the volume. It goes into the first empty slot if there is one, so
// its index need not be the last: with slots 0 and 2 taken out of three, it becomes volume 1 and
// the count stays 3.
void Kelto_VolumeGroup::AddVolume(Kelto_Volume* pxVolume)
{
    KELTO_ASSERT(pxVolume, "Warning: adding a NULL volume");
    DropVolumeTree();
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
    {
        if (!m_ppxVolumes[u])
        {
            m_ppxVolumes[u] = pxVolume;
            return;
        }
    }
    // No slot is free, so the array grows by exactly one and each such call copies all the
    // pointers. Calling SetCapacity first avoids that when the number is known.
    Kelto_Volume** ppxSlots = AllocateSlots(m_uNumberOfVolumes + 1);
    if (!ppxSlots)
    {
        // Ownership has already passed to the group, so the volume is destroyed rather than
        // leaked. The caller gets no result and must not count on the pointer still being valid.
        delete pxVolume;
        return;
    }
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
        ppxSlots[u] = m_ppxVolumes[u];
    ppxSlots[m_uNumberOfVolumes] = pxVolume;
    if (m_ppxVolumes)
        KELTO_DEALLOCATE(m_ppxVolumes);
    // Only the pointers were copied, so the volumes themselves stay at their addresses.
    m_ppxVolumes = ppxSlots;
    ++m_uNumberOfVolumes;
}

// Finds the slot by pointer and leaves the work to RemoveAndDestroyVolumeAt. A pointer that is not
// in the group is not deleted.
void Kelto_VolumeGroup::RemoveAndDestroyVolume(Kelto_Volume* pxVolume)
{
    if (m_uNumberOfVolumes == 0)
    {
        KELTO_ASSERT(false, "Trying to remove a volume from a volume group, but none currently exist!");
        return;
    }
    if (!pxVolume)
    {
        KELTO_ASSERT(false, "Trying to remove a NULL volume, thats kind of pointless");
        return;
    }
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
    {
        if (m_ppxVolumes[u] == pxVolume)
        {
            RemoveAndDestroyVolumeAt(u);
            return;
        }
    }
    KELTO_ASSERT(false, "RemoveAndDestroyVolue: Volume not found");
}

// Closes the gap, so later volumes move down one index: removing 1 from slots 0, 1 and 2 leaves
// the old volume 2 at index 1. Indices kept by callers are stale afterwards.
void Kelto_VolumeGroup::RemoveAndDestroyVolumeAt(u32 uIndex)
{
    if (!(uIndex < m_uNumberOfVolumes))
    {
        KELTO_ASSERT(false, "uIndex < m_uNumberOfVolumes");
        return;
    }
    DropVolumeTree();
    delete m_ppxVolumes[uIndex];
    // Cleared before the allocation below, so that the early return leaves an ordinary empty slot
    // and not a pointer to a deleted volume.
    m_ppxVolumes[uIndex] = nullptr;
    const u32 uRemaining = m_uNumberOfVolumes - 1;
    // Stays null when the last slot goes, which returns the group to the state SetCapacity
    // accepts.
    Kelto_Volume** ppxSlots = nullptr;
    if (uRemaining > 0)
    {
        ppxSlots = AllocateSlots(uRemaining);
        if (!ppxSlots)
        {
            // Out of memory: keep the array with an empty slot where the volume was.
            return;
        }
        u32 uTo = 0;
        for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
            if (u != uIndex)
                ppxSlots[uTo++] = m_ppxVolumes[u];
    }
    KELTO_DEALLOCATE(m_ppxVolumes);
    m_ppxVolumes = ppxSlots;
    m_uNumberOfVolumes = uRemaining;
}

// Null means either an index out of range or an empty slot. The group still owns the volume, and
// moving it through this pointer does not drop the tree as the group's own moving methods do.
Kelto_Volume* Kelto_VolumeGroup::GetVolume(u32 uIndex) const
{
    if (!(uIndex < m_uNumberOfVolumes))
    {
        KELTO_ASSERT(false, "uIndex < m_uNumberOfVolumes");
        return nullptr;
    }
    return m_ppxVolumes[uIndex];
}

// Gives a writable pointer into the volume itself, valid only while that volume lives. Writing
// through it bypasses DropVolumeTree.
Kelto_Quat* Kelto_VolumeGroup::GetVolumeOrient(u32 uIndex) const
{
    if (!(uIndex < m_uNumberOfVolumes))
    {
        KELTO_ASSERT(false, "GetVolumeOrient, index out of range");
        return nullptr;
    }
    if (!m_ppxVolumes[uIndex])
    {
        KELTO_ASSERT(false, "GetVolumeOrient, no orient to get");
        return nullptr;
    }
    return m_ppxVolumes[uIndex]->GetOrient();
}

// Makes a deep copy through Clone, so the two groups share no volumes. Empty slots are copied as
// empty, which keeps the indices equal. The source's tree is not copied, so the copy answers by
// walking its slots.
void Kelto_VolumeGroup::CopyFrom(const Kelto_VolumeGroup& xOther)
{
    // Clear below would otherwise destroy the volumes about to be copied.
    if (&xOther == this)
        return;
    KELTO_ASSERT(!m_pxVolumeTree, "Kelto_VolumeGroup::CopyFrom - the destination's volume tree is dropped");
    Clear();
    SetCapacity(xOther.m_uNumberOfVolumes);
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
    {
        const Kelto_Volume* pxSource = xOther.m_ppxVolumes[u];
        if (!pxSource)
            continue;
        m_ppxVolumes[u] = pxSource->Clone();
        KELTO_ASSERT(m_ppxVolumes[u] && m_ppxVolumes[u]->GetClassification() == pxSource->GetClassification(),
                     "Copying volumes, classification mis-match, check code");
    }
}

// Reads a bare run of cuboids, a box and then an orientation each, with no header, versions or
// classification codes; the caller supplies the count. The group must be empty. A failure part way
// keeps the cuboids already read and leaves the other slots empty.
bool Kelto_VolumeGroup::ReadCuboids(Kelto_Chunk_Stream& xStream, u32 uCount)
{
    if (m_uNumberOfVolumes != 0 || m_ppxVolumes)
    {
        // Changes nothing here, since the group already has slots; it is called for the assertion
        // it raises.
        SetCapacity(uCount);
        return false;
    }
    // Each cuboid takes 40 bytes, so 100 bytes left allow 2 and a count of 3 is refused. Dividing
    // the bytes instead of multiplying the count avoids overflow, and a corrupt count is caught
    // before anything is allocated.
    if (uCount > xStream.GetBytesLeft() / 40)
    {
        KELTO_ASSERTF(false, "Volume group: %u cuboids do not fit in the %u bytes left", uCount,
                      xStream.GetBytesLeft());
        return false;
    }
    SetCapacity(uCount);
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
    {
        const u32 uStart = xStream.GetPosition();
        Kelto_Bounding_Box xBox;
        Kelto_Quat xOrient;
        xStream >> xBox >> xOrient;
        // The stream position shows whether the whole cuboid was there: a short read moves it by
        // less than 40.
        if (xStream.GetPosition() - uStart != 40)
        {
            KELTO_ASSERTF(false, "Volume group: the chunk ends inside cuboid %u", u);
            return false;
        }
        m_ppxVolumes[u] = KELTO_NEW Kelto_Volume_Cuboid(xBox, xOrient);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reading and writing

bool Kelto_VolumeGroup::Read(Kelto_Chunk_Stream& xStream)
{
    // The old contents go first, so even a failed read loses them. A failure later on leaves the
    // volumes read so far in their slots, and the result must be checked before the group is used
    // as complete.
    Clear();
    const u32 uStart = xStream.GetPosition();
    u32 uVersion = 0;
    xStream >> uVersion;
    if (xStream.GetPosition() - uStart != 4)
    {
        KELTO_ASSERTF(false, "Volume group: the chunk ends inside the header");
        return false;
    }
    // Older versions are accepted and handled below; only newer ones are refused.
    if (uVersion > s_uCHUNKVERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version loading Kelto_VolumeGroup");
        return false;
    }
    u32 uFlags = 0;
    u32 uCount = 0;
    const u32 uHeaderStart = xStream.GetPosition();
    // Version 0 has no flags word, so its remaining header is 4 bytes instead of 8. The flags then
    // stay 0 and no tree is looked for.
    if (uVersion >= 1)
        xStream >> uFlags;
    xStream >> uCount;
    if (xStream.GetPosition() - uHeaderStart != (uVersion >= 1 ? 8u : 4u))
    {
        KELTO_ASSERTF(false, "Volume group: the chunk ends inside the header");
        return false;
    }
    // Every slot takes at least its classification code.
    if (uCount > xStream.GetBytesLeft() / 4)
    {
        KELTO_ASSERTF(false, "Volume group: %u volumes do not fit in the %u bytes left", uCount,
                      xStream.GetBytesLeft());
        return false;
    }
    SetCapacity(uCount);
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
    {
        const u32 uCodeStart = xStream.GetPosition();
        // Starts at an invalid code, so a value the stream did not fill in cannot pass for a real
        // class.
        s32 iClassification = -1;
        xStream >> iClassification;
        if (xStream.GetPosition() - uCodeStart != 4)
        {
            KELTO_ASSERTF(false, "Volume group: the chunk ends before volume %u", u);
            return false;
        }
        if (iClassification < 0 || iClassification >= KELTO_VOLUME_CLASSIFICATION_NUMBEROFCLASSES)
        {
            KELTO_ASSERTF(false, "Kelto_VolumeGroup::Read from Chunk Stream, unknown volume type");
            return false;
        }
        if (iClassification == KELTO_VOLUME_CLASSIFICATION_EMPTY)
        {
            // The slot stays null but is still counted, so the volumes after it keep the indices
            // that the tree's leaves refer to.
            KELTO_ASSERTF(false, "Bad volume classifiction, did you set it in your constructor?");
            continue;
        }
        Kelto_Volume* pxVolume = CreateVolume(iClassification);
        if (!pxVolume)
            return false;
        // The volume reads its own version and fields; the code in front was consumed above
        // because it decides which class to create.
        if (!pxVolume->Read(xStream))
        {
            // Its fields are only the defaults: an empty slot says less that is wrong.
            delete pxVolume;
            return false;
        }
        m_ppxVolumes[u] = pxVolume;
    }
    // The tree follows the last volume in the chunk, so it can be read only after every volume has
    // taken its exact bytes.
    if (uFlags & FLAG_HAS_VOLUME_TREE)
    {
        Kelto_LBAABB_RunTimeTree* pxTree = KELTO_NEW Kelto_LBAABB_RunTimeTree;
        if (!pxTree)
            return false;
        if (!pxTree->ReadFromChunkStream(xStream))
        {
            delete pxTree;
            return false;
        }
        // Leaf i answers for slot i: a tree over some other number of leaves
        // would name slots that do not exist or skip some that do.
        const u64 uLeaves = static_cast<u64>(pxTree->GetNumberOfNodes()) + 1;
        // A binary tree with n inner nodes has n + 1 leaves, so 7 nodes fit 8 volumes. The sum is
        // taken in 64 bits so that the largest 32-bit node count cannot wrap to 0.
        if (uLeaves != m_uNumberOfVolumes)
        {
            KELTO_ASSERTF(false, "Volume group: a volume tree of %llu leaves for %u volumes is dropped",
                          static_cast<unsigned long long>(uLeaves), m_uNumberOfVolumes);
            delete pxTree;
            // The volumes are complete, so the read still succeeds and queries walk the slots.
            return true;
        }
        // Level groups are queried many times a frame (triggers, effect and
        // camera volumes): their boxes are decoded once here.
        pxTree->DecodeAllBoxes();
        m_pxVolumeTree = pxTree;
    }
    return true;
}

// Mirrors Read: version, flags, count, then a code and the volume's data for each slot, then the
// tree. The parameter only feeds the assertion; whether a tree is written depends on the group
// holding one, and the flag and the data at the end test the same pointer.
void Kelto_VolumeGroup::Write(Kelto_Chunk_Stream& xStream, bool bAddLBAABBTree) const
{
    KELTO_ASSERT(!bAddLBAABBTree, "Cannot add LBAABB tree to volume group outside tools");
    xStream << static_cast<unsigned int>(s_uCHUNKVERSION);
    xStream << static_cast<unsigned int>(m_pxVolumeTree ? FLAG_HAS_VOLUME_TREE : 0u);
    xStream << static_cast<unsigned int>(m_uNumberOfVolumes);
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
    {
        const Kelto_Volume* pxVolume = m_ppxVolumes[u];
        if (!pxVolume)
        {
            // An empty slot is written as its code alone, with no data behind it, so the number of
            // entries still matches the count.
            xStream << static_cast<int>(KELTO_VOLUME_CLASSIFICATION_EMPTY);
            continue;
        }
        xStream << static_cast<int>(pxVolume->GetClassification());
        pxVolume->Write(xStream);
    }
    if (m_pxVolumeTree)
        m_pxVolumeTree->WriteToChunkStream(xStream, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
}

// ---------------------------------------------------------------------------
// Tree queries

bool Kelto_VolumeGroup::BeginTreeQuery() const
{
    // A nested query, for example from a ContainsPoint callback, is refused before it touches the
    // outer query's parameters. The nested caller then reports no hit. Groups without a tree do
    // not come through here and can be queried at any time.
    if (s_xTestParams.m_pxGroup)
    {
        KELTO_ASSERT(false, "Volume group query started inside another one; tree queries are not re-entrant");
        return false;
    }
    s_xTestParams = TestParams{this, nullptr, nullptr, nullptr, nullptr, false, nullptr};
    return true;
}

// Needs a tree and a successful BeginTreeQuery. Only the group pointer is cleared afterwards,
// which lets the next query start; the found flag survives for the caller to read.
void Kelto_VolumeGroup::RunTreeQuery(const Kelto_Bounding_Box& xQuery, bool (*pfnLeaf)(u32)) const
{
    m_pxVolumeTree->QueryBox(xQuery, pfnLeaf, 0);
    s_xTestParams.m_pxGroup = nullptr;
}

// Leaf i stands for slot i. The range check and the null result for an empty slot let the leaf
// functions skip such leaves.
Kelto_Volume* Kelto_VolumeGroup::GetLeafVolume(u32 uLeaf)
{
    const Kelto_VolumeGroup* pxGroup = s_xTestParams.m_pxGroup;
    if (!pxGroup || uLeaf >= pxGroup->m_uNumberOfVolumes)
        return nullptr;
    return pxGroup->m_ppxVolumes[uLeaf];
}

// The tree only picks candidates by box; the volume's own test decides here. Like the other leaf
// functions it returns true on every path, so a hit shows only in the found flag.
bool Kelto_VolumeGroup::LeafContainsPoint(u32 uLeaf)
{
    // Without a callback one hit settles the answer. With one, the search goes on so that every
    // volume holding the point is reported.
    if (s_xTestParams.m_bFound && !s_xTestParams.m_pfnCallback)
        return true;
    const Kelto_Volume* pxVolume = GetLeafVolume(uLeaf);
    if (!pxVolume || !pxVolume->ContainsPoint(*s_xTestParams.m_pxPosition))
        return true;
    if (s_xTestParams.m_pfnCallback)
        s_xTestParams.m_pfnCallback(uLeaf);
    s_xTestParams.m_bFound = true;
    return true;
}

bool Kelto_VolumeGroup::LeafIntersectsBoundingBox(u32 uLeaf)
{
    if (s_xTestParams.m_bFound)
        return true;
    const Kelto_Volume* pxVolume = GetLeafVolume(uLeaf);
    if (pxVolume)
        s_xTestParams.m_bFound = pxVolume->IntersectsBoundingBox(*s_xTestParams.m_pxBB);
    return true;
}

bool Kelto_VolumeGroup::LeafIntersectsOBB(u32 uLeaf)
{
    if (s_xTestParams.m_bFound)
        return true;
    const Kelto_Volume* pxVolume = GetLeafVolume(uLeaf);
    if (pxVolume)
        s_xTestParams.m_bFound = pxVolume->IntersectsOBB(*s_xTestParams.m_pxOBB);
    return true;
}

// The radius pointer refers to the caller's variable, so each hit narrows the test for the leaves
// after it. From a radius of 5, a volume at distance 3 brings it to 3; one at distance 4 is then
// no hit, while one at 2 brings it to 2.
bool Kelto_VolumeGroup::LeafIntersectsSphere(u32 uLeaf)
{
    // A radius of 0 still finds the volume holding the centre; only after a
    // hit has brought it to 0 is there nothing left to learn.
    if (s_xTestParams.m_bFound && *s_xTestParams.m_pfRadius <= 0.0f)
        return true;
    const Kelto_Volume* pxVolume = GetLeafVolume(uLeaf);
    if (pxVolume && pxVolume->IntersectsSphere(*s_xTestParams.m_pxPosition, *s_xTestParams.m_pfRadius))
        s_xTestParams.m_bFound = true;
    return true;
}

// ---------------------------------------------------------------------------
// Queries

bool Kelto_VolumeGroup::ContainsPoint(const Kelto_Vector_3& xPoint) const
{
    if (m_pxVolumeTree)
    {
        if (!BeginTreeQuery())
            return false;
        s_xTestParams.m_pxPosition = &xPoint;
        // The query box is built from the point alone, so the tree has to offer only leaves whose
        // boxes reach that point.
        RunTreeQuery(Kelto_Bounding_Box(xPoint), &LeafContainsPoint);
        return s_xTestParams.m_bFound;
    }
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
        if (m_ppxVolumes[u] && m_ppxVolumes[u]->ContainsPoint(xPoint))
            return true;
    return false;
}

// Calls back with the slot index of each volume that holds the point. The callback must not add,
// remove or move volumes, since that would delete the tree or array being walked.
bool Kelto_VolumeGroup::ContainsPoint(const Kelto_Vector_3& xPoint, VolumeCallback pfnCallback) const
{
    if (!pfnCallback)
    {
        KELTO_ASSERT(false, "Must provide a callback");
        return ContainsPoint(xPoint);
    }
    if (m_pxVolumeTree)
    {
        if (!BeginTreeQuery())
            return false;
        s_xTestParams.m_pxPosition = &xPoint;
        s_xTestParams.m_pfnCallback = pfnCallback;
        RunTreeQuery(Kelto_Bounding_Box(xPoint), &LeafContainsPoint);
        return s_xTestParams.m_bFound;
    }
    bool bFound = false;
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
    {
        if (m_ppxVolumes[u] && m_ppxVolumes[u]->ContainsPoint(xPoint))
        {
            pfnCallback(u);
            bFound = true;
        }
    }
    return bFound;
}

bool Kelto_VolumeGroup::IntersectsBoundingBox(const Kelto_Bounding_Box& xBox) const
{
    if (m_pxVolumeTree)
    {
        if (!BeginTreeQuery())
            return false;
        s_xTestParams.m_pxBB = &xBox;
        RunTreeQuery(xBox, &LeafIntersectsBoundingBox);
        return s_xTestParams.m_bFound;
    }
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
        if (m_ppxVolumes[u] && m_ppxVolumes[u]->IntersectsBoundingBox(xBox))
            return true;
    return false;
}

bool Kelto_VolumeGroup::IntersectsOBB(const Kelto_OBB& xBox) const
{
    if (m_pxVolumeTree)
    {
        if (!BeginTreeQuery())
            return false;
        s_xTestParams.m_pxOBB = &xBox;
        // The tree is searched with an axis-aligned box, so the turned box is first enclosed in
        // one. That can bring in extra candidates, which the exact test in the leaf rejects.
        Kelto_Bounding_Box xQuery;
        xBox.GetBounds(xQuery);
        RunTreeQuery(xQuery, &LeafIntersectsOBB);
        return s_xTestParams.m_bFound;
    }
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
        if (m_ppxVolumes[u] && m_ppxVolumes[u]->IntersectsOBB(xBox))
            return true;
    return false;
}

// The radius is both input and output: after a hit it holds the distance to the nearest volume, 0
// when the centre is inside one. Callers that need the original radius must keep a copy.
bool Kelto_VolumeGroup::IntersectsSphere(const Kelto_Vector_3& xCentre, float& fRadius) const
{
    if (fRadius < 0.0f)
    {
        KELTO_ASSERT(false, "Radius must be non-negative.");
        return false;
    }
    if (m_pxVolumeTree)
    {
        if (!BeginTreeQuery())
            return false;
        s_xTestParams.m_pxPosition = &xCentre;
        s_xTestParams.m_pfRadius = &fRadius;
        Kelto_Bounding_Box xQuery(xCentre);
        // Grown by the starting radius, before any leaf shrinks it. The box keeps that size, and
        // later leaves are narrowed only by their own test.
        xQuery.Grow(fRadius);
        RunTreeQuery(xQuery, &LeafIntersectsSphere);
        return s_xTestParams.m_bFound;
    }
    bool bFound = false;
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
    {
        if (m_ppxVolumes[u] && m_ppxVolumes[u]->IntersectsSphere(xCentre, fRadius))
        {
            bFound = true;
            // No volume can be nearer than 0, so the rest need no test.
            if (fRadius == 0.0f)
                break;
        }
    }
    return bFound;
}

// Keeps the hit with the smallest distance over all slots, without using the tree: hits at 7, 3
// and 5 give 3. The distance is in multiples of the direction's length. The outputs are written
// only on a hit.
bool Kelto_VolumeGroup::IntersectsRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                      float* pfDistance, Kelto_Vector_3* pxHit, bool* pbStartedInside,
                                      Kelto_Vector_3* pxNormal) const
{
    float fBest = 1.0e30f;
    bool bHit = false;
    bool bInside = false;
    Kelto_Vector_3 xBestNormal(0.0f, 0.0f, 0.0f);
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
    {
        const Kelto_Volume* pxVolume = m_ppxVolumes[u];
        if (!pxVolume)
            continue;
        float fDistance = 0.0f;
        bool bStartedInside = false;
        Kelto_Vector_3 xNormal;
        // No hit point is asked of the volumes, because it is worked out once at the end from the
        // best distance. The normal is requested only if the caller wants it.
        if (!pxVolume->IntersectsRay(xOrigin, xDirection, &fDistance, nullptr, &bStartedInside,
                                     pxNormal ? &xNormal : nullptr))
            continue;
        bHit = true;
        if (fDistance < fBest)
        {
            fBest = fDistance;
            if (pxNormal)
                xBestNormal = xNormal;
        }
        if (bStartedInside)
        {
            bInside = true;
            // A volume the ray starts in reports distance 0, which nothing can beat.
            break;
        }
    }
    if (!bHit)
        return false;
    if (pfDistance)
        *pfDistance = fBest;
    if (pbStartedInside)
        *pbStartedInside = bInside;
    if (pxHit)
        *pxHit = xOrigin + xDirection * fBest;
    if (pxNormal)
        *pxNormal = xBestNormal;
    return true;
}

void Kelto_VolumeGroup::GetBoundingBox(Kelto_Bounding_Box& xOut) const
{
    // Enclose only widens the box, so it has to start empty. A group with no volumes returns it
    // that way.
    xOut.SetEmpty();
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
    {
        if (!m_ppxVolumes[u])
            continue;
        Kelto_Bounding_Box xBox;
        m_ppxVolumes[u]->GetBoundingBox(xBox);
        xOut.Enclose(xBox);
    }
}

// Negative inside, positive outside. Inside overlapping volumes the largest depth counts, not the
// distance to the outline of their union: depths of 2 and 5 give -5. Outside, the nearest surface
// counts.
float Kelto_VolumeGroup::GetSignedDistance(const Kelto_Vector_3& xPoint) const
{
    if (ContainsPoint(xPoint))
    {
        float fDeepest = 0.0f;
        for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
        {
            const Kelto_Volume* pxVolume = m_ppxVolumes[u];
            if (pxVolume && pxVolume->ContainsPoint(xPoint))
                fDeepest = Kelto_Maths::Max(fDeepest, pxVolume->GetDistanceToSurface(xPoint));
        }
        return -fDeepest;
    }
    // Also the result for a group without volumes, so callers should read a value this large as
    // nothing near.
    float fNearest = 1.0e30f;
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
        if (m_ppxVolumes[u])
            fNearest = Kelto_Maths::Min(fNearest, m_ppxVolumes[u]->GetDistanceToSurface(xPoint));
    return fNearest;
}

// ---------------------------------------------------------------------------
// Moving

void Kelto_VolumeGroup::Translate(const Kelto_Vector_3& xOffset)
{
    DropVolumeTree();
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
        if (m_ppxVolumes[u])
            m_ppxVolumes[u]->Translate(xOffset);
}

// Turns each volume about the same pivot, so their arrangement relative to each other is kept.
void Kelto_VolumeGroup::RotateAboutPoint(const Kelto_Vector_3& xPivot, const Kelto_Matrix_3x3& xRotation)
{
    DropVolumeTree();
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
        if (m_ppxVolumes[u])
            m_ppxVolumes[u]->RotateAboutPoint(xPivot, xRotation);
}

void Kelto_VolumeGroup::Transform(const Kelto_Quat& xRotation, const Kelto_Vector_3& xOffset)
{
    DropVolumeTree();
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
        if (m_ppxVolumes[u])
            m_ppxVolumes[u]->Transform(xRotation, xOffset);
}

void Kelto_VolumeGroup::TransformByMatrix(const Kelto_Matrix_3x3& xRotation, const Kelto_Vector_3& xOffset)
{
    // Converted once here, so every volume is turned by the same quaternion.
    Transform(Kelto_Quat(xRotation), xOffset);
}

// Carries the volumes along with an object that moves from one placement to another, keeping their
// place relative to it.
void Kelto_VolumeGroup::Reposition(const Kelto_Vector_3& xOldPosition, const Kelto_Vector_3& xNewPosition,
                                   const Kelto_Matrix_3x3& xOldOrientation, const Kelto_Matrix_3x3& xNewOrientation)
{
    // Has to come first: it brings the object's reference point to the new position, which then
    // serves as pivot for both turns. From (1,0,0) to (4,0,0), a volume at (2,0,0) goes to
    // (5,0,0), still 1 away from the pivot.
    Translate(xNewPosition - xOldPosition);
    Kelto_Matrix_3x3 xUndo = xOldOrientation;
    // The transpose undoes a matrix only if it is a pure rotation, so the old orientation must
    // carry no scale. Undoing it before applying the new one leaves just the difference between
    // the two.
    xUndo.Transpose();
    RotateAboutPoint(xNewPosition, xUndo);
    RotateAboutPoint(xNewPosition, xNewOrientation);
}

int Kelto_VolumeGroup::RenderDebugLines(u32 uARGB, Kelto_DebugLineRender& xLines) const
{
    int iLines = 0;
    for (u32 u = 0; u < m_uNumberOfVolumes; ++u)
        if (m_ppxVolumes[u])
            iLines += m_ppxVolumes[u]->RenderDebugLines(uARGB, xLines);
    return iLines;
}
