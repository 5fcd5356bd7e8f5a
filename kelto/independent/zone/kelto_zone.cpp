/*
 * Loads zones, which are sets of rotated boxes, from a chunk stream and finds the zone that holds
 * a point. A controller reads its zones back to back and then, if stored, one box tree whose
 * leaves number the boxes of all zones consecutively. FindZone can start with the remembered zone,
 * then queries the tree through LeafVisitor, and falls back to a default zone in slot 0.
 * Controller and zones remember their last hit, so lookups change state, and both drop it on
 * reload because it is an index into the old arrays.
 */
#include "kelto/independent/zone/kelto_zone.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_aabb_tree.h"

u32 Kelto_Zone::s_uNextZoneID = 0;

namespace
{
// Bytes of one stored zone box: six floats of box, four of orientation.
const u32 ZONE_BOX_BYTES = 40;
// Bytes of one stored tree node, pad byte aside.
const u32 ZONE_TREE_NODE_BYTES = 11;

// Detects a short read by comparing the bytes consumed since uStart with the expected size, so
// uStart must be taken right before the reads it covers.
bool ReadAll(Kelto_Chunk_Stream& xStream, u32 uStart, u32 uBytes, const char* szWhat)
{
    if (xStream.GetPosition() - uStart == uBytes)
        return true;
    KELTO_ASSERTF(false, "The chunk ends inside the %s", szWhat);
    return false;
}

// Whether the tree query of some controller is running.
bool s_bFindingZone = false;
} // namespace

// ---------------------------------------------------------------------------
// Zone

Kelto_Zone::Kelto_Zone(bool bNoID)
    : m_uID(0), m_iNumberOfVolumes(0), m_pxVolumes(nullptr), m_uFlags(0), m_iCurrentVolume(-1)
{
    // Without an id from the counter m_uID stays 0. The counter also starts at 0, so an id of 0
    // does not mean "no id".
    if (!bNoID)
        m_uID = s_uNextZoneID++;
}

Kelto_Zone::~Kelto_Zone()
{
    FreeVolumes();
}

void Kelto_Zone::FreeVolumes()
{
    delete[] m_pxVolumes;
    m_pxVolumes = nullptr;
    m_iNumberOfVolumes = 0;
    m_iCurrentVolume = -1;
}

bool Kelto_Zone::ReadFromChunkBuffer(const u8* pucBuffer, u32 uSize)
{
    Kelto_Chunk_Memory_Stream xStream(uSize, static_cast<const void*>(pucBuffer));
    return ReadFromChunkStream(xStream);
}

bool Kelto_Zone::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The old boxes go first, so a failed load never leaves them behind. The old id and flags last
    // until the new header has been read completely.
    FreeVolumes();
    u32 uStart = xStream.GetPosition();
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!ReadAll(xStream, uStart, 4, "zone"))
        return false;
    if (iVersion != s_iCHUNKVERSION)
    {
        KELTO_ASSERTF(false, "Kelto_Zone::ReadFromChunkStream - unhandled chunk version (%d)", iVersion);
        return false;
    }
    uStart = xStream.GetPosition();
    u32 uID = 0;
    s32 iCount = 0;
    u32 uFlags = 0;
    xStream >> uID >> iCount >> uFlags;
    if (!ReadAll(xStream, uStart, 12, "zone"))
        return false;
    m_uID = uID;
    m_uFlags = uFlags;
    // Ids handed out later must not meet this one.
    if (uID + 1 > s_uNextZoneID)
        s_uNextZoneID = uID + 1;
    // Checked before allocating, and by division so that a huge count cannot overflow a product.
    // With 100 bytes left, 100 / 40 gives 2, so a count of 3 is refused.
    if (iCount < 0 || static_cast<u32>(iCount) > xStream.GetBytesLeft() / ZONE_BOX_BYTES)
    {
        KELTO_ASSERTF(false, "Zone %u: %d boxes do not fit in the %u bytes left", uID, iCount,
                      xStream.GetBytesLeft());
        return false;
    }
    if (iCount > 0)
    {
        m_pxVolumes = KELTO_NEW Kelto_RotatedBoundingBox[static_cast<u32>(iCount)];
        if (!m_pxVolumes)
            return false;
    }
    // The count follows the complete boxes. If box 2 is cut short, the zone keeps boxes 0 and 1
    // and no query reaches the partly read one.
    for (s32 i = 0; i < iCount; ++i)
    {
        uStart = xStream.GetPosition();
        xStream >> m_pxVolumes[i].m_xBox >> m_pxVolumes[i].m_xOrientation;
        if (!ReadAll(xStream, uStart, ZONE_BOX_BYTES, "zone's boxes"))
        {
            m_iNumberOfVolumes = i;
            return false;
        }
        m_iNumberOfVolumes = i + 1;
    }
    // The string stored after the boxes must be passed over, since the controller reads the next
    // zone from this position.
    xStream.SkipStringObject();
    return true;
}

bool Kelto_Zone::ContainsPoint(const Kelto_Vector_3& xPoint)
{
    if (!IsActive())
        return false;
    // The box that matched last is tried first and left out of the loop below. A miss leaves the
    // remembered index unchanged.
    const s32 iCurrent = m_iCurrentVolume;
    if (iCurrent >= 0 && iCurrent < m_iNumberOfVolumes && m_pxVolumes[iCurrent].ContainsPoint(xPoint))
        return true;
    for (s32 i = 0; i < m_iNumberOfVolumes; ++i)
    {
        if (i != iCurrent && m_pxVolumes[i].ContainsPoint(xPoint))
        {
            m_iCurrentVolume = i;
            return true;
        }
    }
    return false;
}

bool Kelto_Zone::ContainsPointInVolume(const Kelto_Vector_3& xPoint, s32 iVolumeIndex)
{
    if (!IsActive())
        return false;
    if (!(iVolumeIndex >= 0 && iVolumeIndex < m_iNumberOfVolumes))
    {
        KELTO_ASSERT(false, "iVolumeIndex>=0 && iVolumeIndex< m_iNumberOfVolumes");
        return false;
    }
    if (!m_pxVolumes[iVolumeIndex].ContainsPoint(xPoint))
        return false;
    // A hit through the tree also becomes the starting box for the next ContainsPoint.
    m_iCurrentVolume = iVolumeIndex;
    return true;
}

float Kelto_Zone::GetVolumeSize(s32 iVolumeIndex) const
{
    if (!(iVolumeIndex >= 0 && iVolumeIndex < m_iNumberOfVolumes))
    {
        KELTO_ASSERT(false, "iVolumeIndex>=0 && iVolumeIndex < m_iNumberOfVolumes");
        return 0.0f;
    }
    return m_pxVolumes[iVolumeIndex].m_xBox.GetVolume();
}

// ---------------------------------------------------------------------------
// Controller

// The per-leaf test of FindZone. Leaf n is box n of all zones' boxes taken
// in zone order.
class Kelto_Zone_Controller::LeafVisitor : public Kelto_AABB_Tree::Visitor
{
public:
    LeafVisitor(Kelto_Zone_Controller& xController, const Kelto_Vector_3& xPoint)
        : m_xController(xController), m_xPoint(xPoint), m_bByPriority(xController.ChooseByPriority()), m_iChosen(-1),
          m_fBestPriority(0.0f)
    {
    }

    bool VisitObject(int iObject) override
    {
        // The cast keeps the low 16 bits, so an index that arrives sign-extended, such as -25536,
        // becomes 40000 and n is never negative.
        s32 n = static_cast<s32>(static_cast<u16>(iObject));
        // Turns the leaf number into a zone and a box by subtracting box counts. With zones of 3,
        // 2 and 4 boxes, leaf 4 becomes 4 - 3 = 1 and first tests box 1 of the second zone. An
        // empty slot counts as 0 boxes, so it is always passed over before pxZone is used.
        for (s32 z = 0; z < m_xController.m_iNumberOfZones; ++z)
        {
            Kelto_Zone* pxZone = m_xController.m_ppxZones[z];
            const s32 iBoxes = pxZone ? pxZone->GetNumberOfVolumes() : 0;
            if (n >= iBoxes)
            {
                n -= iBoxes;
                continue;
            }
            // Outside: a later zone's box n may hold the point too.
            if (!pxZone->ContainsPointInVolume(m_xPoint, n))
                continue;
            // Without priorities the first hit settles the choice; this is the one path that
            // returns false.
            if (!m_bByPriority)
            {
                m_iChosen = z;
                return false;
            }
            const float fPriority = pxZone->GetVolumePriority(n);
            // Testing m_iChosen lets the first hit win even with a negative priority. The strict
            // comparison keeps the earlier visited zone on a tie: priorities 2, 5, 5 choose the
            // second.
            if (m_iChosen < 0 || fPriority > m_fBestPriority)
            {
                m_iChosen = z;
                m_fBestPriority = fPriority;
            }
            return true;
        }
        return true;
    }

    s32 GetChosen() const { return m_iChosen; }

private:
    Kelto_Zone_Controller& m_xController;
    const Kelto_Vector_3& m_xPoint;
    bool m_bByPriority;
    s32 m_iChosen;
    float m_fBestPriority;
};

Kelto_Zone_Controller::Kelto_Zone_Controller()
    : m_iNumberOfZones(0), m_ppxZones(nullptr), m_iNumberOfLeaves(0), m_pxZoneTree(nullptr), m_iCurrentZone(-1)
{
}

Kelto_Zone_Controller::~Kelto_Zone_Controller()
{
    Clear();
}

void Kelto_Zone_Controller::Clear()
{
    // The controller owns its zones. Slots may be null, which delete accepts.
    for (s32 i = 0; i < m_iNumberOfZones; ++i)
        delete m_ppxZones[i];
    delete[] m_ppxZones;
    m_ppxZones = nullptr;
    m_iNumberOfZones = 0;
    delete m_pxZoneTree;
    m_pxZoneTree = nullptr;
    m_iNumberOfLeaves = 0;
    m_iCurrentZone = -1;
}

void Kelto_Zone_Controller::Reset()
{
    Clear();
}

bool Kelto_Zone_Controller::ReadFromChunkBuffer(const u8* pucBuffer, u32 uSize)
{
    Kelto_Chunk_Memory_Stream xStream(uSize, static_cast<const void*>(pucBuffer));
    return ReadFromChunkStream(xStream);
}

bool Kelto_Zone_Controller::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Clear();
    u32 uStart = xStream.GetPosition();
    s32 iVersion = 0;
    s32 iZones = 0;
    xStream >> iVersion >> iZones;
    if (!ReadAll(xStream, uStart, 8, "zone controller"))
        return false;
    if (iVersion > KELTO_ZONE_CONTROLLER_VERSION)
        KELTO_ASSERTF(false, "Unknown chunk version %d in Kelto_Zone_Controller", iVersion);
    // Every zone starts with its version word.
    if (iZones < 0 || static_cast<u32>(iZones) > xStream.GetBytesLeft() / 4)
    {
        KELTO_ASSERTF(false, "Zone controller: %d zones do not fit in the %u bytes left", iZones,
                      xStream.GetBytesLeft());
        return false;
    }
    if (iZones > 0)
    {
        m_ppxZones = KELTO_NEW Kelto_Zone*[static_cast<u32>(iZones)];
        if (!m_ppxZones)
            return false;
        // A zone that cannot be created leaves its slot null, and the lookups test for that.
        for (s32 i = 0; i < iZones; ++i)
            m_ppxZones[i] = nullptr;
    }
    for (s32 i = 0; i < iZones; ++i)
    {
        Kelto_Zone* pxZone = CreateZone(true);
        // Raised before the zone is read, so Clear also deletes a zone whose read fails.
        m_iNumberOfZones = i + 1;
        if (!pxZone)
        {
            KELTO_ASSERT(false, "m_ppxZones[i]");
            continue;
        }
        m_ppxZones[i] = pxZone;
        if (!pxZone->ReadFromChunkStream(xStream))
            return false;
    }
    // Such data ends after the zones and still counts as loaded. FindZone has no linear search, so
    // without a tree it can return only the remembered or the default zone.
    if (iVersion <= 0)
    {
        KELTO_ASSERT(false,
                     "Loading an old version of an Kelto_Zone_Controller. The level will need to be re-exported");
        return true;
    }
    uStart = xStream.GetPosition();
    s32 iLeaves = 0;
    xStream >> iLeaves;
    if (!ReadAll(xStream, uStart, 4, "zone controller"))
        return false;
    if (iLeaves == 0)
        return true;
    // The leaf count is at least 1 when the size is computed, so the subtraction cannot wrap.
    // Three leaves need 24 + 2 * 11 = 46 bytes. The 64-bit arithmetic matters for large counts:
    // 400000000 leaves would exceed 32 bits.
    if (iLeaves < 0 || 24 + (static_cast<u64>(iLeaves) - 1) * ZONE_TREE_NODE_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Zone controller: a tree of %d leaves does not fit in the %u bytes left",
                      iLeaves, xStream.GetBytesLeft());
        return false;
    }
    // The tree reaches the member only after a complete read. On failure the zones stay loaded
    // without a tree, although the result is false.
    Kelto_AABB_Tree* pxTree = KELTO_NEW Kelto_AABB_Tree;
    if (!pxTree)
        return false;
    if (!pxTree->ReadFromChunkStream(xStream, static_cast<u32>(iLeaves)))
    {
        delete pxTree;
        return false;
    }
    m_pxZoneTree = pxTree;
    m_iNumberOfLeaves = iLeaves;
    return true;
}

Kelto_Zone* Kelto_Zone_Controller::GetZone(s32 iIndex) const
{
    if (!(iIndex >= 0 && iIndex < m_iNumberOfZones))
    {
        KELTO_ASSERT(false, "Invalid zone index");
        return nullptr;
    }
    // May be null even for a valid index, when the slot is empty.
    return m_ppxZones[iIndex];
}

Kelto_Zone* Kelto_Zone_Controller::GetZoneByID(u32 uID) const
{
    // With duplicate ids the zone in the lowest slot is returned.
    for (s32 i = 0; i < m_iNumberOfZones; ++i)
        if (m_ppxZones[i] && m_ppxZones[i]->GetID() == uID)
            return m_ppxZones[i];
    return nullptr;
}

Kelto_Zone* Kelto_Zone_Controller::FindZone(const Kelto_Vector_3& xPoint)
{
    // When this check is enabled, a point still inside the remembered zone stays with it, even if
    // an overlapping zone has a higher priority.
    if (CheckCurrentZoneFirst() && m_iCurrentZone >= 0 && m_iCurrentZone < m_iNumberOfZones)
    {
        Kelto_Zone* pxCurrent = m_ppxZones[m_iCurrentZone];
        if (pxCurrent && pxCurrent->ContainsPoint(xPoint))
            return pxCurrent;
    }
    if (m_pxZoneTree)
    {
        // The flag is shared by all controllers. A refused call returns null, just as when no zone
        // is found.
        if (s_bFindingZone)
        {
            KELTO_ASSERT(false, "FindZone started inside another one; zone queries are not re-entrant");
            return nullptr;
        }
        s_bFindingZone = true;
        LeafVisitor xVisitor(*this, xPoint);
        // The tree only proposes leaves; the visitor tests the rotated boxes themselves.
        m_pxZoneTree->QueryBoxVisitor(Kelto_Bounding_Box(xPoint), xVisitor);
        s_bFindingZone = false;
        if (xVisitor.GetChosen() >= 0)
        {
            m_iCurrentZone = xVisitor.GetChosen();
            return m_ppxZones[m_iCurrentZone];
        }
    }
    // The default zone is returned without a containment or activity test, and m_iCurrentZone
    // keeps the last zone found.
    if (m_iNumberOfZones > 0 && m_ppxZones[0] && m_ppxZones[0]->IsDefaultZone())
        return m_ppxZones[0];
    return nullptr;
}
