/*
 * Reads and writes the binary records of the container definitions and answers questions about how
 * the parts link together. A record starts with its own version number; the reader branches on it
 * to accept older layouts, while the writer puts out the newest one. Parts refer to each other by
 * hash, and reading resolves none of these: the queries look them up in Kelto_Container_System
 * when asked, and the collection and the attachment cache part of what they find. The stream has
 * no field tags, so reader and writer must name the same fields in the same order. A reader that
 * returns false leaves the object partly filled and the stream inside the record.
 */
#include "kelto/independent/entity/container/kelto_container.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/kelto_collectionhelper_serialisation.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_container_system.h"

namespace Kelto_CollectionHelper
{
// A stored event is at least its version and two empty class-factory records.
template <> struct ElementStreamSize<Kelto_Event> { static constexpr u32 uMinBytes = 20; };
} // namespace Kelto_CollectionHelper

namespace
{
// Adapter that lets the collection helpers stream events, which have their own read and write
// methods returning success. It keeps a bare pointer to the stream and must not outlive it; in
// this code it lives on the stack for one list.
class EventStreamFunctor
{
public:
    typedef Kelto_Event ValueType;
    typedef Kelto_Chunk_Stream StreamType;

    explicit EventStreamFunctor(Kelto_Chunk_Stream& xStream) : m_pxStream(&xStream) {}
    bool ReadElement(Kelto_Event& xEvent) { return xEvent.ReadFromChunkStream(*m_pxStream); }
    bool WriteElement(const Kelto_Event& xEvent) { return xEvent.WriteToChunkStream(*m_pxStream); }
    Kelto_Chunk_Stream& GetStream() { return *m_pxStream; }

private:
    Kelto_Chunk_Stream* m_pxStream;
};

// Replaces the list's contents: it is cleared first, so reading into a used object does not append
// to the old hashes. False means the list could not be read and the rest of the record cannot be
// trusted to line up.
bool ReadHashList(Kelto_Collection_Vector<u32>& rxList, Kelto_Chunk_Stream& xStream)
{
    rxList.Clear();
    Kelto_CollectionHelper::StreamFunctor<u32> xFunctor(xStream);
    return Kelto_CollectionHelper::ReadFromChunkStream(rxList, xFunctor);
}

void WriteHashList(const Kelto_Collection_Vector<u32>& xList, Kelto_Chunk_Stream& xStream)
{
    Kelto_CollectionHelper::StreamFunctor<u32> xFunctor(xStream);
    Kelto_CollectionHelper::WriteToChunkStream(xList, xFunctor);
}

// Both ends are included. The version is signed, so a corrupt value such as 0xFFFFFFFF arrives as
// -1 and is refused by the lower bound.
bool VersionIn(s32 iVersion, s32 iLowest, s32 iHighest)
{
    return iVersion >= iLowest && iVersion <= iHighest;
}
} // namespace

// ---------------------------------------------------------------------------
// The base

Kelto_Container::Kelto_Container()
    : m_uClassification(0), m_uHash(0), m_uBlueprintHash(0), m_usNumInstances(0), m_usVersionNumber(0)
{
}

Kelto_Container::~Kelto_Container() {}

// A plain container has no fields beyond the base block. Derived classes call ReadBaseBlock
// themselves, since its place in the record differs between them.
bool Kelto_Container::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadBaseBlock(xStream);
}

bool Kelto_Container::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteBaseBlock(xStream);
    return true;
}

// The type that FindBlueprint pairs with m_uBlueprintHash, for a class that does not name one of
// its own.
u32 Kelto_Container::GetBlueprintType() const
{
    return uDEFAULT_BLUEPRINT_TYPE;
}

// One input unless a class says otherwise. An attachment passes the question on to a collection it
// holds.
u32 Kelto_Container::GetNumInputs() const
{
    return 1;
}

bool Kelto_Container::BlocksWaypoints() const
{
    return false;
}

bool Kelto_Container::BlocksWaypointsDirectly() const
{
    return false;
}

bool Kelto_Container::FindsBlockedWaypoints() const
{
    return false;
}

// False at zero, with the count left alone: the field is unsigned, so a decrement there would wrap
// to the largest value instead of going negative.
bool Kelto_Container::DecrementNumInstances()
{
    if (m_usNumInstances == 0)
        return false;
    --m_usNumInstances;
    return true;
}

// Just reports. The caller still has to return false, or it would go on to read fields of a layout
// it does not know.
void Kelto_Container::ReportUnknownVersion(s32 iVersion, const char* szClass)
{
    KELTO_ASSERTF(false, "Unknown chunk version (%d) in %s", (int)iVersion, szClass);
}

// Version 0 holds the container's hash alone; version 1 adds the blueprint hash. The
// classification, instance count and m_usVersionNumber are not in the stream and stay as they
// were.
bool Kelto_Container::ReadBaseBlock(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!VersionIn(iVersion, 0, iBASE_VERSION))
    {
        ReportUnknownVersion(iVersion, "Kelto_Container");
        return false;
    }
    xStream >> m_uHash;
    // Zero stands for "no blueprint", so a version 0 record makes the value getters return their
    // defaults. This also wipes a hash set earlier, which is why records that carry their own
    // blueprint hash apply it after this call.
    m_uBlueprintHash = 0;
    if (iVersion >= 1)
        xStream >> m_uBlueprintHash;
    return true;
}

void Kelto_Container::WriteBaseBlock(Kelto_Chunk_Stream& xStream) const
{
    xStream << iBASE_VERSION << m_uHash << m_uBlueprintHash;
}

// Null when the blueprint system has no entry for the pair of type and hash. The miss is reported
// here and the value getters then fall back to the caller's default, so callers of theirs need no
// check.
const Kelto_Blueprint* Kelto_Container::FindBlueprint() const
{
    const u32 uType = GetBlueprintType();
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uType, m_uBlueprintHash);
    KELTO_ASSERTF(pxBlueprint, "Cannot find blueprint %08X in blueprint-type %08X - using default value.",
                  m_uBlueprintHash, uType);
    return pxBlueprint;
}

f32 Kelto_Container::GetBlueprintFloat(u32 uKeyHash, f32 fDefault) const
{
    // A part without a blueprint is a normal case. Leaving early keeps it from reaching
    // FindBlueprint, which would report a missing blueprint on each query. The bool and integer
    // getters follow the same pattern.
    if (m_uBlueprintHash == 0)
        return fDefault;
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    return pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(uKeyHash, fDefault) : fDefault;
}

bool Kelto_Container::GetBlueprintBool(u32 uKeyHash, bool bDefault) const
{
    if (m_uBlueprintHash == 0)
        return bDefault;
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    return pxBlueprint ? pxBlueprint->GetBlueprintValueBool(uKeyHash, bDefault) : bDefault;
}

u32 Kelto_Container::GetBlueprintU32(u32 uKeyHash, u32 uDefault) const
{
    if (m_uBlueprintHash == 0)
        return uDefault;
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    return pxBlueprint ? pxBlueprint->GetBlueprintValueUInt(uKeyHash, uDefault) : uDefault;
}

// ---------------------------------------------------------------------------
// Collection

Kelto_Container_Collection::Kelto_Container_Collection()
    : m_uCollectionFlags(0), m_iHealthChildIndex(-2), m_iFirstBlueprintChildIndex(-2), m_iLastBlueprintChildIndex(-2)
{
}

// Layout by version: 0 has the child hashes, 1 adds the state machine, 2 stores the children
// through the collection helper and adds the events, 3 adds the extra hashes, 4 puts the flags in
// front of everything. The base block closes each of them.
bool Kelto_Container_Collection::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // -2 means "not worked out yet". The child list is about to change, so indices cached from an
    // earlier list would point at the wrong children.
    m_iHealthChildIndex = m_iFirstBlueprintChildIndex = m_iLastBlueprintChildIndex = -2;
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!VersionIn(iVersion, 0, iVERSION))
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_Collection");
        return false;
    }
    // Older records have no flags word; the member then keeps the value it had, which is 0 on a
    // newly constructed object.
    if (iVersion >= 4)
        xStream >> m_uCollectionFlags;
    if (iVersion <= 1)
    {
        u32 uCount = 0;
        xStream >> uCount;
        // Each child takes four bytes. The product is made in 64 bits because a corrupt count
        // could wrap in 32: 0x40000001 * 4 would become 4 and pass the test, and the Reserve below
        // would then ask for over a billion entries.
        const u32 uBytesLeft = xStream.GetBytesLeft();
        // Nothing is reserved for more children than the chunk holds.
        if ((u64)uCount * 4u > uBytesLeft)
        {
            KELTO_ASSERTF(false, "Kelto_Container_Collection: %u children do not fit the %u bytes left", uCount,
                          uBytesLeft);
            return false;
        }
        m_xChildCollection.Clear();
        m_xChildCollection.Reserve(uCount);
        for (u32 u = 0; u < uCount; ++u)
        {
            u32 uHash = 0;
            xStream >> uHash;
            m_xChildCollection.PushBack(uHash);
        }
    }
    else
    {
        // A list that stops leaves the stream out of step with the rest of the record.
        if (!ReadHashList(m_xChildCollection, xStream))
            return false;
        // Cleared for the same reason as in ReadHashList: a second read must replace the events,
        // not add to them.
        m_xEventCollection.Clear();
        EventStreamFunctor xEvents(xStream);
        if (!Kelto_CollectionHelper::ReadFromChunkStream(m_xEventCollection, xEvents))
            return false;
        if (iVersion >= 3 && !ReadHashList(m_xExtraHashCollection, xStream))
            return false;
    }
    // The state machine follows the lists, so it can only be found once they have been read
    // completely. The version test comes first in the condition, so nothing is consumed for a
    // version 0 record.
    if (iVersion >= 1 && !m_xStateMachine.ReadFromChunkStream(xStream))
        return false;
    return ReadBaseBlock(xStream);
}

// The order mirrors the newest branch of the reader: flags, children, events, extra hashes, state
// machine, base block. A new field needs a higher iVERSION and a version test at the same position
// in the reader.
bool Kelto_Container_Collection::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION << m_uCollectionFlags;
    WriteHashList(m_xChildCollection, xStream);
    EventStreamFunctor xEvents(xStream);
    Kelto_CollectionHelper::WriteToChunkStream(m_xEventCollection, xEvents);
    WriteHashList(m_xExtraHashCollection, xStream);
    m_xStateMachine.WriteToChunkStream(xStream);
    WriteBaseBlock(xStream);
    return true;
}

// An index past the end is reported and gives 0 instead of a child's hash.
u32 Kelto_Container_Collection::GetChildHash(u32 uIndex) const
{
    if (uIndex >= m_xChildCollection.GetSize())
    {
        KELTO_ASSERT(false, "Invalid child index");
        return 0;
    }
    return m_xChildCollection[uIndex];
}

// Linear search, so the cost grows with the list for each hash asked about.
bool Kelto_Container_Collection::IsExtraHash(u32 uHash) const
{
    for (u32 u = 0; u < m_xExtraHashCollection.GetSize(); ++u)
        if (m_xExtraHashCollection[u] == uHash)
            return true;
    return false;
}

// Fills three cached indices in one pass; -2 is "not computed" and -1 is "computed, none there".
// With children mesh, health, blueprint, sound, blueprint the result is health 1, first blueprint
// 2, last blueprint 4. The method is const because it changes nothing but the cache.
void Kelto_Container_Collection::ComputeCachedIndices() const
{
    // Once filled, the cache holds until the record is read again, even where the answer was -1.
    if (m_iHealthChildIndex != -2 && m_iFirstBlueprintChildIndex != -2)
        return;
    m_iHealthChildIndex = m_iFirstBlueprintChildIndex = m_iLastBlueprintChildIndex = -1;
    // Child indices stay below 255 (the unique IDs' limit), so they fit the cache.
    for (u32 u = 0; u < m_xChildCollection.GetSize() && u < 0x7FFF; ++u)
    {
        // A child that is not registered is passed over and the result is still cached, so the
        // first query belongs after the children have been loaded.
        const Kelto_Container* pxChild = Kelto_Container_System::FindContainer(m_xChildCollection[u]);
        if (!pxChild)
            continue;
        // With several health children the last one wins, whereas for blueprints both the first
        // and the last are kept.
        if (pxChild->GetClassification() == KeltoContainerClass_Health)
            m_iHealthChildIndex = (s16)u;
        else if (pxChild->GetClassification() == KeltoContainerClass_Blueprint)
        {
            if (m_iFirstBlueprintChildIndex == -1)
                m_iFirstBlueprintChildIndex = (s16)u;
            m_iLastBlueprintChildIndex = (s16)u;
        }
    }
}

s16 Kelto_Container_Collection::GetHealthChildIndex() const
{
    ComputeCachedIndices();
    return m_iHealthChildIndex;
}

// False without a blueprint child, and then the two outputs are not touched. The range includes
// both ends and may contain children of other classes, as in blueprint, sound, blueprint.
bool Kelto_Container_Collection::GetBlueprintChildRange(s16& riFirst, s16& riLast) const
{
    ComputeCachedIndices();
    if (m_iFirstBlueprintChildIndex < 0)
        return false;
    riFirst = m_iFirstBlueprintChildIndex;
    riLast = m_iLastBlueprintChildIndex;
    KELTO_ASSERT((u32)riFirst < m_xChildCollection.GetSize(), "Invalid first blueprint index");
    KELTO_ASSERT(riLast >= 0 && (u32)riLast < m_xChildCollection.GetSize(), "Invalid last blueprint index");
    return true;
}

// Returns the first blueprint child of the given type in child order; a type hash of 0 accepts
// whichever comes first. Null if there is none.
const Kelto_Container_Blueprint* Kelto_Container_Collection::FindBlueprintChild(u32 uBlueprintTypeHash) const
{
    s16 iFirst = 0;
    s16 iLast = 0;
    if (!GetBlueprintChildRange(iFirst, iLast))
        return nullptr;
    for (s32 i = iFirst; i <= iLast && (u32)i < m_xChildCollection.GetSize(); ++i)
    {
        const Kelto_Container* pxChild = Kelto_Container_System::FindContainer(m_xChildCollection[(u32)i]);
        // The range only marks the outermost blueprints, so what lies between must be checked
        // again. This test is also what makes the static_cast below valid.
        if (!pxChild || pxChild->GetClassification() != KeltoContainerClass_Blueprint)
            continue;
        if (uBlueprintTypeHash == 0 || pxChild->GetBlueprintType() == uBlueprintTypeHash)
            return static_cast<const Kelto_Container_Blueprint*>(pxChild);
    }
    return nullptr;
}

// Finds the mesh of a child that is either a mesh itself or an attachment holding one. It looks
// through one attachment only: an attachment that holds another attachment gives false.
bool Kelto_Container_Collection::GetMeshForChild(u32 uIndex, const Kelto_Container_Attachment*& rpxAttachment,
                                                 const Kelto_Container_Mesh*& rpxMesh) const
{
    rpxAttachment = nullptr;
    rpxMesh = nullptr;
    const Kelto_Container* pxPart = Kelto_Container_System::FindContainer(GetChildHash(uIndex));
    if (pxPart && pxPart->GetClassification() == KeltoContainerClass_Attachment)
    {
        // Set before the attached part is known to be a mesh, so after a false result
        // rpxAttachment can still be non-null. Callers that want the mesh must go by the return
        // value or rpxMesh.
        rpxAttachment = static_cast<const Kelto_Container_Attachment*>(pxPart);
        pxPart = Kelto_Container_System::FindContainer(rpxAttachment->m_uAttachedPartHash);
    }
    if (pxPart && pxPart->GetClassification() == KeltoContainerClass_Mesh)
    {
        rpxMesh = static_cast<const Kelto_Container_Mesh*>(pxPart);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Mesh

s32 Kelto_Container_Mesh::ConvertOldAnimationFlags(u32 uOldFlags, bool& rbTween, bool& rbAnimatedTween)
{
    // Moves old flag bits to their present places on top of a fixed base value. Old bits 0, 2 and
    // 9 together (0x205) give 0x0D | 0x10000 | 0x20000 | 0x01C00000 = 0x01C3000D. Other old bits
    // are dropped, apart from 1 and 7, which become the two bools below.
    u32 uFlags = 0x0000000Du;
    if (uOldFlags & (1u << 0))
        uFlags |= 0x00010000u;
    if (uOldFlags & (1u << 2))
        uFlags |= 0x00020000u;
    if (uOldFlags & (1u << 9))
        uFlags |= 0x01C00000u;
    // Bit 1 takes precedence over bit 7, so 0x82 gives a plain tween, and the two bools are not
    // both set here. With neither bit set they keep the values the caller passed in.
    if (uOldFlags & (1u << 1))
    {
        rbTween = true;
        rbAnimatedTween = false;
    }
    else if (uOldFlags & (1u << 7))
    {
        rbAnimatedTween = true;
        rbTween = false;
    }
    return (s32)uFlags;
}

bool Kelto_Container_Mesh::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!VersionIn(iVersion, 0, iVERSION))
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_Mesh");
        return false;
    }
    xStream >> m_uSkinHash >> m_uAnimationHash;
    // Versions 0 to 3 carry the old flag word, and each step appended fields: 1 the floats A and
    // B, 2 the sharing key, 3 the values C and D. Fields a version lacks keep their present
    // values.
    if (iVersion <= 3)
    {
        u32 uOldFlags = 0;
        xStream >> uOldFlags;
        m_iAnimationFlags = ConvertOldAnimationFlags(uOldFlags, m_bTween, m_bAnimatedTween);
        xStream >> m_uWordA >> m_uMeshFlags;
        if (iVersion >= 1)
            xStream >> m_fFloatA >> m_fFloatB;
        if (iVersion >= 2)
            xStream >> m_uAnimationSharingKey;
        if (iVersion >= 3)
            xStream >> m_uValueC >> m_uValueD;
    }
    else
    {
        // From version 4 the animation flags are stored in their present form and the tween bools
        // are fields of their own, so no conversion may be applied here.
        xStream >> m_iAnimationFlags >> m_uWordA >> m_uMeshFlags >> m_bTween >> m_bAnimatedTween >> m_fFloatA >>
            m_fFloatB >> m_uAnimationSharingKey >> m_uValueC >> m_uValueD;
        if (iVersion >= 5)
            xStream >> m_fFloatC;
        if (iVersion >= 6)
            xStream >> m_fFloatD;
    }
    return ReadBaseBlock(xStream);
}

// The order is that of the reader's branch for version 4 and up, with the two later floats at the
// end.
bool Kelto_Container_Mesh::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION << m_uSkinHash << m_uAnimationHash << m_iAnimationFlags << m_uWordA << m_uMeshFlags << m_bTween
            << m_bAnimatedTween << m_fFloatA << m_fFloatB << m_uAnimationSharingKey << m_uValueC << m_uValueD
            << m_fFloatC << m_fFloatD;
    WriteBaseBlock(xStream);
    return true;
}

// ---------------------------------------------------------------------------
// Sound event

bool Kelto_Container_SoundEvent::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!VersionIn(iVersion, 0, iVERSION))
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_SoundEvent");
        return false;
    }
    xStream >> m_uSoundEventHash;
    // A version 0 record has no flags word; reading one anyway would swallow the start of the base
    // block.
    if (iVersion >= 1)
        xStream >> m_uSoundFlags;
    return ReadBaseBlock(xStream);
}

bool Kelto_Container_SoundEvent::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION << m_uSoundEventHash << m_uSoundFlags;
    WriteBaseBlock(xStream);
    return true;
}

// ---------------------------------------------------------------------------
// Attachment

bool Kelto_Container_Attachment::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!VersionIn(iVersion, 0, iVERSION))
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_Attachment");
        return false;
    }
    // Starts from zero because versions 0 and 1 store no flags, and versions 2 and 3 only add
    // single bits to what is there.
    m_uAttachmentFlags = 0;
    xStream >> m_uAttachedPartHash >> m_xOffset >> m_xOrientation;
    if (iVersion == 0)
        m_uMarkerHash = 0;
    else
        xStream >> m_uMarkerHash;
    // These two versions stored the flags as separate bools: version 2 has the physics one,
    // version 3 also the transform switch. Both are folded into the bits that version 4 stores as
    // one word.
    if (iVersion == 2 || iVersion == 3)
    {
        bool bPhysics = false;
        xStream >> bPhysics;
        if (bPhysics)
            m_uAttachmentFlags |= FLAG_ATTACH_TO_PHYSICS_OBJECT;
        if (iVersion == 3)
        {
            bool bSwitch = false;
            xStream >> bSwitch;
            if (bSwitch)
                m_uAttachmentFlags |= FLAG_PHYSICS_TRANSFORM_SWITCH;
        }
        // One or two bools leave the stream at an odd position. The padding after them has to be
        // passed over before the base block can be read.
        xStream.SkipToAlignment();
    }
    else if (iVersion == 4)
        xStream >> m_uAttachmentFlags;
    // The offset flag is derived from the transform on each read, whatever the stored word says,
    // so the two cannot disagree. The comparison is exact: an offset of 0.001 on one axis is
    // enough to set the flag.
    const bool bIdentity = m_xOffset.x == 0.0f && m_xOffset.y == 0.0f && m_xOffset.z == 0.0f &&
                           m_xOrientation.x == 0.0f && m_xOrientation.y == 0.0f && m_xOrientation.z == 0.0f &&
                           m_xOrientation.w == 1.0f;
    if (bIdentity)
        m_uAttachmentFlags &= ~FLAG_HAS_OFFSET;
    else
        m_uAttachmentFlags |= FLAG_HAS_OFFSET;
    // The attached hash may have changed with this read, so the cached classification is dropped
    // and looked up again when next needed.
    m_uAttachedClassification = 0;
    return ReadBaseBlock(xStream);
}

bool Kelto_Container_Attachment::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION << m_uAttachedPartHash << m_xOffset << m_xOrientation << m_uMarkerHash << m_uAttachmentFlags;
    WriteBaseBlock(xStream);
    return true;
}

// Zero means that nothing is attached or that the part was not found. A failed lookup is not
// cached: the next call tries again, so a part that is registered later is still picked up.
u32 Kelto_Container_Attachment::GetAttachedClassification() const
{
    if (m_uAttachedPartHash == 0)
        return 0;
    if (m_uAttachedClassification == 0)
    {
        const Kelto_Container* pxAttached = Kelto_Container_System::FindContainer(m_uAttachedPartHash);
        KELTO_ASSERTF(pxAttached, "Container not found (0x%08x)", m_uAttachedPartHash);
        if (pxAttached)
            m_uAttachedClassification = pxAttached->GetClassification();
    }
    return m_uAttachedClassification;
}

// An attached collection's inputs count as the attachment's own; anything else, including nothing
// attached, counts as one input.
u32 Kelto_Container_Attachment::GetNumInputs() const
{
    if (GetAttachedClassification() != KeltoContainerClass_Collection)
        return 1;
    const Kelto_Container* pxCollection = Kelto_Container_System::FindContainer(m_uAttachedPartHash);
    // Still needed after the classification test, since that answer may come from the cache while
    // the lookup here is made afresh.
    if (!pxCollection)
    {
        KELTO_ASSERTF(false, "Container not found (0x%08x)", m_uAttachedPartHash);
        return 1;
    }
    return pxCollection->GetNumInputs();
}

// Places the part in the world from its parent's transform. The offset is in the parent's space:
// with the parent at (10, 0, 0) turned 180 degrees about y, an offset of (1, 0, 0) rotates to (-1,
// 0, 0) and the part lands at (9, 0, 0).
void Kelto_Container_Attachment::GetWorldTransform(const Kelto_Vector_3& xParentPosition,
                                                   const Kelto_Quat& xParentOrientation, Kelto_Vector_3& rxPosition,
                                                   Kelto_Quat& rxOrientation) const
{
    rxPosition = xParentPosition + xParentOrientation.RotateVector(m_xOffset);
    // The absolute flag affects the orientation alone; the position above still turns with the
    // parent. Quaternion products do not commute, so the parent's has to stay on the left.
    rxOrientation = (m_uAttachmentFlags & FLAG_ABSOLUTE_ORIENTATION) ? m_xOrientation : xParentOrientation * m_xOrientation;
}

// ---------------------------------------------------------------------------
// Particle effect

bool Kelto_Container_PFX::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!VersionIn(iVersion, 0, iVERSION))
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_PFX");
        return false;
    }
    // The record carries a placement of its own; the part's instances place the effect.
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation;
    xOrientation.SetIdentity();
    // The placement goes into locals that are dropped afterwards; it is read because its bytes sit
    // in the middle of the record.
    if (!m_xEffectData.Read(xStream, xPosition, xOrientation))
        return false;
    if (iVersion >= 1)
        xStream >> m_uValue;
    if (iVersion >= 2)
        xStream >> m_fValue;
    return ReadBaseBlock(xStream);
}

bool Kelto_Container_PFX::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION;
    // Writes a neutral placement, zero position and identity rotation. The reader discards those
    // values, so a read followed by a write loses nothing the container keeps.
    Kelto_Matrix_3x3 xOrientation;
    xOrientation.SetIdentity();
    m_xEffectData.Write(xStream, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xOrientation);
    xStream << m_uValue << m_fValue;
    WriteBaseBlock(xStream);
    return true;
}

// ---------------------------------------------------------------------------
// Corona and light shaft

bool Kelto_Container_Corona_Param::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // Only the current version is accepted here, unlike the readers that take a range. If this
    // layout changes, the old one needs a branch of its own or existing data stops loading.
    if (iVersion != iVERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d) in Kelto_Container_Corona_Param", (int)iVersion);
        return false;
    }
    xStream >> m_uValue >> m_fValueA >> m_fValueB >> m_xColour >> m_uMode;
    return true;
}

void Kelto_Container_Corona_Param::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION << m_uValue << m_fValueA << m_fValueB << m_xColour << m_uMode;
}

bool Kelto_Container_Corona::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // iVERSION here is the container record's version. The parameter block reads a version of its
    // own, so the two are raised separately.
    return ReadParamRecord(xStream, iVERSION, "Kelto_Container_Corona", m_xParam);
}

bool Kelto_Container_Corona::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteParamRecord(xStream, iVERSION, m_xParam);
    return true;
}

bool Kelto_Container_LightShaft_Param::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!VersionIn(iVersion, 0, iVERSION))
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d) in Kelto_Container_LightShaft_Param", (int)iVersion);
        return false;
    }
    // The ends are stored one after the other, each complete, not field by field across the ends.
    for (End& rxEnd : m_axEnds)
        xStream >> rxEnd.m_fA >> rxEnd.m_fB >> rxEnd.m_xColour >> rxEnd.m_uValue >> rxEnd.m_fC >> rxEnd.m_fD;
    xStream >> m_fE >> m_fF;
    // Version 1 inserted two floats ahead of m_fI, not at the end, so the test has to stay between
    // these reads.
    if (iVersion >= 1)
        xStream >> m_fG >> m_fH;
    xStream >> m_fI;
    // The light shaft embeds a full corona block with its own version number. If that one is
    // refused, the light shaft fails as well.
    return m_xCorona.ReadFromChunkStream(xStream);
}

void Kelto_Container_LightShaft_Param::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION;
    for (const End& rxEnd : m_axEnds)
        xStream << rxEnd.m_fA << rxEnd.m_fB << rxEnd.m_xColour << rxEnd.m_uValue << rxEnd.m_fC << rxEnd.m_fD;
    xStream << m_fE << m_fF << m_fG << m_fH << m_fI;
    m_xCorona.WriteToChunkStream(xStream);
}

bool Kelto_Container_LightShaft::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadParamRecord(xStream, iVERSION, "Kelto_Container_LightShaft", m_xParam);
}

bool Kelto_Container_LightShaft::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteParamRecord(xStream, iVERSION, m_xParam);
    return true;
}

// ---------------------------------------------------------------------------
// Projector and photon

u32 Kelto_Container_Projector_Param::CorrectOldFlags(u32 uFlags)
{
    // Handles the low byte as a number and the rest as bits. Above 6 the whole word is dropped
    // (0x107 gives 0), 2 is kept (0x102 stays 0x102), and the other values clear just the low byte
    // (0x103 gives 0x100).
    const u32 uLowByte = uFlags & 0xFFu;
    if (uLowByte > 6)
        return 0;
    if (uLowByte != 2)
        return uFlags & ~0xFFu;
    return uFlags;
}

bool Kelto_Container_Projector_Param::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!VersionIn(iVersion, 0, iVERSION))
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d) in Kelto_Container_Projector_Param", (int)iVersion);
        return false;
    }
    xStream >> m_uValueA >> m_uValueB;
    for (f32& rf : m_afValues)
        xStream >> rf;
    xStream >> m_fP;
    // Version 0 had one value where there are now two. Copying m_fP gives both the same number and
    // avoids a leftover from an earlier read.
    if (iVersion >= 1)
        xStream >> m_fQ;
    else
        m_fQ = m_fP;
    xStream >> m_fR;
    // Versions 0 and 1 have 24 more bytes at this point that are no longer used. Without the skip
    // the flags and the last two floats would be read from them.
    if (iVersion <= 1)
        xStream.SkipBytes(24);
    xStream >> m_uProjectorFlags >> m_fS >> m_fT;
    // Applies to versions 0 to 2 and must follow the read of the flags. Newer words are taken as
    // stored; correcting them too would clear low bytes that are meant to be there.
    if (iVersion <= 2)
        m_uProjectorFlags = CorrectOldFlags(m_uProjectorFlags);
    return true;
}

void Kelto_Container_Projector_Param::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION << m_uValueA << m_uValueB;
    for (f32 f : m_afValues)
        xStream << f;
    xStream << m_fP << m_fQ << m_fR << m_uProjectorFlags << m_fS << m_fT;
}

bool Kelto_Container_Projector::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Besides its parameters the projector stores a shadow block; the photon record is built the
    // same way.
    return ReadParamShadowRecord(xStream, iVERSION, "Kelto_Container_Projector", m_xParam, m_xShadow);
}

bool Kelto_Container_Projector::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteParamShadowRecord(xStream, iVERSION, m_xParam, m_xShadow);
    return true;
}

bool Kelto_Container_Photon_Param::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion != iVERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d) in Kelto_Container_Photon_Param", (int)iVersion);
        return false;
    }
    for (f32& rf : m_afValuesA)
        xStream >> rf;
    // Box and orientation sit between the first float group and the mixed one. Floats and integers
    // are both four bytes wide, so a swapped pair would still load without an error, just with
    // wrong values.
    xStream >> m_xBox >> m_xOrientation;
    xStream >> m_afValuesB[0] >> m_afValuesB[1] >> m_auValuesC[0] >> m_auValuesC[1];
    xStream >> m_afValuesD[0] >> m_afValuesD[1] >> m_afValuesD[2] >> m_uValueE >> m_afValuesF[0] >> m_afValuesF[1];
    return true;
}

void Kelto_Container_Photon_Param::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION;
    for (f32 f : m_afValuesA)
        xStream << f;
    xStream << m_xBox << m_xOrientation;
    xStream << m_afValuesB[0] << m_afValuesB[1] << m_auValuesC[0] << m_auValuesC[1];
    xStream << m_afValuesD[0] << m_afValuesD[1] << m_afValuesD[2] << m_uValueE << m_afValuesF[0] << m_afValuesF[1];
}

bool Kelto_Container_Photon::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadParamShadowRecord(xStream, iVERSION, "Kelto_Container_Photon", m_xParam, m_xShadow);
}

bool Kelto_Container_Photon::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteParamShadowRecord(xStream, iVERSION, m_xParam, m_xShadow);
    return true;
}

// ---------------------------------------------------------------------------
// Strobe and colour graph

bool Kelto_Container_Strobe::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // There is one strobe layout, so an exact match is required; the values that follow are a
    // fixed-length array without a count.
    if (iVersion != iVERSION)
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_Strobe");
        return false;
    }
    for (f32& rf : m_afValues)
        xStream >> rf;
    return ReadBaseBlock(xStream);
}

bool Kelto_Container_Strobe::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION;
    for (f32 f : m_afValues)
        xStream << f;
    WriteBaseBlock(xStream);
    return true;
}

bool Kelto_Container_GraphColour_Param::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion != iVERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d) in Kelto_Container_GraphColour_Param", (int)iVersion);
        return false;
    }
    xStream >> m_uValue >> m_fValue;
    // The curves must be read in the order they were written, colour first. If the colour curve
    // fails, the scalar curve is not attempted, as its start in the stream is then unknown.
    return m_xColourCurve.ReadFromChunkStream(xStream) && m_xScalarCurve.ReadFromChunkStream(xStream);
}

void Kelto_Container_GraphColour_Param::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION << m_uValue << m_fValue;
    m_xColourCurve.WriteToChunkStream(xStream);
    m_xScalarCurve.WriteToChunkStream(xStream);
}

bool Kelto_Container_GraphColour::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadParamRecord(xStream, iVERSION, "Kelto_Container_GraphColour", m_xParam);
}

bool Kelto_Container_GraphColour::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteParamRecord(xStream, iVERSION, m_xParam);
    return true;
}

// ---------------------------------------------------------------------------
// Health and physics

bool Kelto_Container_Health::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!VersionIn(iVersion, 0, iVERSION))
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_Health");
        return false;
    }
    xStream >> m_fInitialHealth >> m_fMaximumHealth;
    // Version 0 has no such value and gets 1.0. Setting it before the test, instead of relying on
    // the constructor, also covers an object that is read a second time.
    m_fDamagePassThrough = 1.0f;
    if (iVersion >= 1)
        xStream >> m_fDamagePassThrough;
    return ReadBaseBlock(xStream);
}

bool Kelto_Container_Health::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION << m_fInitialHealth << m_fMaximumHealth << m_fDamagePassThrough;
    WriteBaseBlock(xStream);
    return true;
}

bool Kelto_Container_Physics_Param::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion != iVERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d) in Kelto_Container_Physics_Param", (int)iVersion);
        return false;
    }
    // Six floats in a fixed order and no check on their ranges: zero or negative values reach the
    // users of the block as stored.
    xStream >> m_fGravityScale >> m_fElasticity >> m_fFriction >> m_fDrag >> m_fAngularDrag >> m_fMass;
    return true;
}

void Kelto_Container_Physics_Param::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION << m_fGravityScale << m_fElasticity << m_fFriction << m_fDrag << m_fAngularDrag << m_fMass;
}

bool Kelto_Container_Physics::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadParamRecord(xStream, iVERSION, "Kelto_Container_Physics", m_xParam);
}

bool Kelto_Container_Physics::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteParamRecord(xStream, iVERSION, m_xParam);
    return true;
}

// ---------------------------------------------------------------------------
// Blueprint and forces

bool Kelto_Container_Blueprint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!VersionIn(iVersion, 0, iVERSION))
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_Blueprint");
        return false;
    }
    xStream >> m_uBlueprintTypeHash;
    // The first records kept the blueprint hash among their own fields.
    u32 uOwnBlueprintHash = 0;
    // The local must be read here, where its bytes are, but cannot be applied yet, because the
    // base block that follows overwrites the member.
    if (iVersion == 0)
        xStream >> uOwnBlueprintHash;
    if (!ReadBaseBlock(xStream))
        return false;
    // Has to come after ReadBaseBlock, which sets the blueprint hash to zero or to the base
    // block's own value. Set any earlier, the hash of a version 0 record would be lost.
    if (iVersion == 0)
        SetBlueprintHash(uOwnBlueprintHash);
    return true;
}

bool Kelto_Container_Blueprint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION << m_uBlueprintTypeHash;
    WriteBaseBlock(xStream);
    return true;
}

// Layout after the force word: version 0 has a blueprint hash, 1 has the hash and float A, 2 has
// float A only, 3 has floats A and B. From version 2 the blueprint hash comes from the base block
// alone.
bool Kelto_Container_RadialForce::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!VersionIn(iVersion, 0, iVERSION))
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_RadialForce");
        return false;
    }
    xStream >> m_uForceWord;
    u32 uOwnBlueprintHash = 0;
    if (iVersion <= 1)
        xStream >> uOwnBlueprintHash;
    if (iVersion >= 1)
        xStream >> m_fFloatA;
    if (iVersion >= 3)
        xStream >> m_fFloatB;
    if (!ReadBaseBlock(xStream))
        return false;
    // Same order rule as in the blueprint container, here for versions 0 and 1.
    if (iVersion <= 1)
        SetBlueprintHash(uOwnBlueprintHash);
    return true;
}

bool Kelto_Container_RadialForce::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION << m_uForceWord << m_fFloatA << m_fFloatB;
    WriteBaseBlock(xStream);
    return true;
}

bool Kelto_Container_LinearForce::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // In this record the base block comes right after the version, ahead of the class's own
    // fields. The version is checked afterwards, so the container's hash is already filled in when
    // an unknown version is refused.
    if (!ReadBaseBlock(xStream))
        return false;
    if (iVersion != iVERSION)
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_LinearForce");
        return false;
    }
    xStream >> m_uValue >> m_fValueA >> m_fValueB >> m_fValueC;
    return m_xVolumes.Read(xStream);
}

bool Kelto_Container_LinearForce::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION;
    // Must stay directly behind the version to match the reader; moving it to the end, as in the
    // other force record, would make the data unreadable.
    WriteBaseBlock(xStream);
    xStream << m_uValue << m_fValueA << m_fValueB << m_fValueC;
    m_xVolumes.Write(xStream, false);
    return true;
}

// ---------------------------------------------------------------------------
// Constraints and waypoint blockers

bool Kelto_Container_Constraint_Param::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion != iVERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d) in Kelto_Container_Constraint_Param", (int)iVersion);
        return false;
    }
    for (f32& rf : m_afValues)
        xStream >> rf;
    xStream >> m_uConstraintFlags;
    return true;
}

void Kelto_Container_Constraint_Param::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION;
    for (f32 f : m_afValues)
        xStream << f;
    // Names each set bit that is outside uDEFINED_FLAGS. The loop does not mask anything: the word
    // below is written as it stands.
    for (u32 uBit = 0; uBit < 32; ++uBit)
        KELTO_ASSERTF(!(m_uConstraintFlags & (1u << uBit)) || (uDEFINED_FLAGS & (1u << uBit)),
                      "Constraint flag bit %u is not defined", uBit);
    xStream << m_uConstraintFlags;
}

// Translates the stored values into the description: slot 0 takes fBreakValue, slot 1 the stored
// value 1, slot 2 is zero, and slots 3 to 6 the stored values 2 to 5. The stored value 0 is not
// used here, so a caller that wants it has to pass it as fBreakValue. A null description is
// ignored.
void Kelto_Container_Constraint_Param::FillConstraintDescription(Kelto_Container_ConstraintDescription* pxDescription,
                                                                 f32 fBreakValue) const
{
    if (!pxDescription)
        return;
    pxDescription->m_uFlags = m_uConstraintFlags;
    // A negative break value selects another mode: the slot becomes 0, bit 0 is set and bit 1
    // cleared, so flags 0x6 become 0x5. A value of exactly 0 is not negative and leaves the flags
    // alone.
    if (fBreakValue < 0.0f)
    {
        pxDescription->m_afValues[0] = 0.0f;
        pxDescription->m_uFlags = (pxDescription->m_uFlags | 1u) & ~2u;
    }
    else
        pxDescription->m_afValues[0] = fBreakValue;
    pxDescription->m_afValues[1] = m_afValues[1];
    pxDescription->m_afValues[2] = 0.0f;
    // The target index is one higher than the source because slot 2 has no stored counterpart; the
    // description therefore needs at least seven values.
    for (u32 u = 2; u < 6; ++u)
        pxDescription->m_afValues[u + 1] = m_afValues[u];
}

bool Kelto_Container_TwoBodyConstraint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!ReadBaseBlock(xStream))
        return false;
    if (iVersion != iVERSION)
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_TwoBodyConstraint");
        return false;
    }
    // The bodies are kept as hashes and not looked up here, so this read does not depend on
    // whether they are loaded.
    xStream >> m_uFirstBodyHash >> m_uSecondBodyHash;
    return m_xParam.ReadFromChunkStream(xStream);
}

bool Kelto_Container_TwoBodyConstraint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION;
    WriteBaseBlock(xStream);
    xStream << m_uFirstBodyHash << m_uSecondBodyHash;
    m_xParam.WriteToChunkStream(xStream);
    return true;
}

// Same layout as the two-body record with one body hash in place of two: version, base block,
// hash, then the parameter block with its own version.
bool Kelto_Container_OneBodyConstraint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!ReadBaseBlock(xStream))
        return false;
    if (iVersion != iVERSION)
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_OneBodyConstraint");
        return false;
    }
    xStream >> m_uBodyHash;
    return m_xParam.ReadFromChunkStream(xStream);
}

bool Kelto_Container_OneBodyConstraint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION;
    WriteBaseBlock(xStream);
    xStream << m_uBodyHash;
    // The parameter block ends the record, and its undefined-flag report applies to this
    // constraint as well.
    m_xParam.WriteToChunkStream(xStream);
    return true;
}

// Follows the order of the linear force: version, base block, own word, volumes. The result of the
// volume read is the result of the whole record.
bool Kelto_Container_WaypointBlocker::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (!ReadBaseBlock(xStream))
        return false;
    if (iVersion != iVERSION)
    {
        ReportUnknownVersion(iVersion, "Kelto_Container_WaypointBlocker");
        return false;
    }
    xStream >> m_uBlockerFlags;
    return m_xVolumes.Read(xStream);
}

bool Kelto_Container_WaypointBlocker::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iVERSION;
    WriteBaseBlock(xStream);
    xStream << m_uBlockerFlags;
    m_xVolumes.Write(xStream, false);
    return true;
}
