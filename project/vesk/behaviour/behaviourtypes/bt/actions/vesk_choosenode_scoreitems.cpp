/*
 * Gathers candidates for node choice and judges them, one rule per item. PrepareForScoring
 * resolves an item's meta values for a behaviour into cached members, and ScoreNodeInternal judges
 * candidates by those caches, so a successful prepare for the same behaviour must come first and
 * two behaviours must not interleave on one item. Range and Direction can give graded scores; the
 * other scoring rules give fPASS or fREJECT. The ObjectType item fills the candidate array. In the
 * stream an item is its own version, the base block, then its own fields, and the writers follow
 * the newest layout.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_scoreitems.h"

#include <cmath>

#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_ai_navvertex.h"
#include "kelto/independent/ai/kelto_navigation_params.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviour/vesk_behaviour.h"
#include "project/vesk/core/vesk_brain.h"

namespace
{
Vesk_ChooseNode_ScoreItem::ProjectFactory s_pfnProjectFactory = nullptr;

constexpr f32 fPI = 3.14159265358979323846f;
constexpr f32 fMIN_LENGTH = 0.0001f;

bool ResolveFloat(const Vesk_MetaValue& xMeta, Vesk_Behaviour* pxBehaviour, f32& rfValue)
{
    return xMeta.GetValueAs(pxBehaviour, rfValue);
}

bool ResolveVector(const Vesk_MetaValue& xMeta, Vesk_Behaviour* pxBehaviour, Kelto_Vector_3& rxValue)
{
    return xMeta.GetValueAs(pxBehaviour, rxValue);
}

f32 PassIf(bool bPass) { return bPass ? Vesk_ChooseNode_ScoreItem::fPASS : Vesk_ChooseNode_ScoreItem::fREJECT; }

// A meta value record refused or cut short leaves the stream out of step: the caller stops.
bool ReadMeta(Kelto_Chunk_Stream& xStream, Vesk_MetaValue& rxValue) { return rxValue.ReadFromChunkStream(xStream); }

// Hands the version back even when it refuses it. With a newest of 0 only a stored 0 is accepted.
bool ReadOwnVersion(Kelto_Chunk_Stream& xStream, const char* szClass, u32 uNewest, u32& ruVersion)
{
    xStream >> ruVersion;
    if (ruVersion <= uNewest)
        return true;
    KELTO_ASSERTF(false, "%s::ReadFromChunkStream - unhandled chunk version (%u)", szClass, ruVersion);
    return false;
}
} // namespace

void Vesk_ChooseNode_ScoreItem::SetProjectFactory(ProjectFactory pfnFactory) { s_pfnProjectFactory = pfnFactory; }

Vesk_ChooseNode_ScoreItem::ProjectFactory Vesk_ChooseNode_ScoreItem::GetProjectFactory() { return s_pfnProjectFactory; }

// A project can replace a type as well as add one, because its factory is asked before the switch.
Vesk_ChooseNode_ScoreItem* Vesk_ChooseNode_ScoreItem::Create(u32 uType)
{
    if (s_pfnProjectFactory)
        if (Vesk_ChooseNode_ScoreItem* pxItem = s_pfnProjectFactory(uType))
            return pxItem;
    switch (uType)
    {
    case VESK_CHOOSENODE_SCOREITEM_NODETYPE: return new Vesk_ChooseNode_ScoreItem_NodeType;
    case VESK_CHOOSENODE_SCOREITEM_BLUEPRINT: return new Vesk_ChooseNode_ScoreItem_Blueprint;
    case VESK_CHOOSENODE_SCOREITEM_SET: return new Vesk_ChooseNode_ScoreItem_Set;
    case VESK_CHOOSENODE_SCOREITEM_LOF: return new Vesk_ChooseNode_ScoreItem_LOF;
    case VESK_CHOOSENODE_SCOREITEM_RANGE: return new Vesk_ChooseNode_ScoreItem_Range;
    case VESK_CHOOSENODE_SCOREITEM_DIRECTION: return new Vesk_ChooseNode_ScoreItem_Direction;
    case VESK_CHOOSENODE_SCOREITEM_COVERFROM: return new Vesk_ChooseNode_ScoreItem_CoverFrom;
    case VESK_CHOOSENODE_SCOREITEM_RANDOMREJECTION: return new Vesk_ChooseNode_ScoreItem_RandomRejection;
    case VESK_CHOOSENODE_SCOREITEM_OBJECTTYPE: return new Vesk_ChooseNode_ScoreItem_ObjectType;
    case VESK_CHOOSENODE_SCOREITEM_WAYPOINTZONE: return new Vesk_ChooseNode_ScoreItem_WaypointZone;
    default:
        KELTO_ASSERTF(false, "Vesk_ChooseNode_ScoreItem::Create - unhandled score item type (%u)", uType);
        return nullptr;
    }
}

bool Vesk_ChooseNode_ScoreItem::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The base block is a version, a type word, a weight and a name string. Derived readers call
    // this right after taking their own version word.
    u32 uVersion = 0;
    if (!ReadOwnVersion(xStream, "Vesk_ChooseNode_ScoreItem", 0, uVersion))
        return false;
    // The type word repeats what the item's class is. Taken as read, a different word would make
    // the item write itself under a type whose reader then reads its block out of step.
    u32 uStoredType = m_uType;
    xStream >> uStoredType;
    KELTO_ASSERTF(uStoredType == m_uType,
                  "Vesk_ChooseNode_ScoreItem::ReadFromChunkStream - stored type %u is not the item's type %u",
                  uStoredType, m_uType);
    xStream >> m_fWeight;
    // What the data tools keep in the name is of no use here.
    xStream.SkipStringObject();
    return true;
}

void Vesk_ChooseNode_ScoreItem::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << u32(0) << m_uType << m_fWeight;
    // The reader skips a string object at this place, so one must be written even though the name
    // is not kept; leaving it out would shift every field that follows.
    xStream.WriteStringObject(Kelto_String());
}

// ---------------------------------------------------------------- NodeType

bool Vesk_ChooseNode_ScoreItem_NodeType::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // The call is qualified to run the base reader; an unqualified one would come back to this
    // override and never end. The base block is consumed before the version is judged, and a
    // refused item leaves its own fields unread.
    const bool bBase = Vesk_ChooseNode_ScoreItem::ReadFromChunkStream(xStream);
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_ChooseNode_ScoreItem_NodeType::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!bBase)
        return false;
    xStream >> m_uNodeType;
    return true;
}

void Vesk_ChooseNode_ScoreItem_NodeType::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem::WriteToChunkStream(xStream);
    xStream << m_uNodeType;
}

// The number is stored wider than the classification test takes it, so only its low 16 bits count.
f32 Vesk_ChooseNode_ScoreItem_NodeType::ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData& xCandidate)
{
    return PassIf(xCandidate.m_pxObject->IsClassification(static_cast<u16>(m_uNodeType)));
}

// ---------------------------------------------------------------- Blueprint

bool Vesk_ChooseNode_ScoreItem_Blueprint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    const bool bBase = Vesk_ChooseNode_ScoreItem::ReadFromChunkStream(xStream);
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_ChooseNode_ScoreItem_Blueprint::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    return bBase && ReadMeta(xStream, m_xBlueprint);
}

void Vesk_ChooseNode_ScoreItem_Blueprint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem::WriteToChunkStream(xStream);
    m_xBlueprint.WriteToChunkStream(xStream);
}

// Fails when the meta value does not resolve for this behaviour, or when it holds something that
// cannot be read as a blueprint.
bool Vesk_ChooseNode_ScoreItem_Blueprint::PrepareForScoring(Vesk_Behaviour* pxBehaviour)
{
    Kelto_Any_Type xValue;
    return m_xBlueprint.GetValue(pxBehaviour, xValue, Kelto_Any_Type()) && xValue.GetValue(m_xCachedBlueprint);
}

// Both hashes must agree: an equal blueprint hash under another blueprint type does not pass.
f32 Vesk_ChooseNode_ScoreItem_Blueprint::ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData& xCandidate)
{
    return PassIf(xCandidate.m_pxObject->GetBlueprintTypeHash() == m_xCachedBlueprint.m_uTypeHashID &&
                  xCandidate.m_pxObject->GetBlueprintHash() == m_xCachedBlueprint.m_uBlueprintHashID);
}

// ---------------------------------------------------------------- Set

bool Vesk_ChooseNode_ScoreItem_Set::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    const bool bBase = Vesk_ChooseNode_ScoreItem::ReadFromChunkStream(xStream);
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_ChooseNode_ScoreItem_Set::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!bBase)
        return false;
    xStream >> m_bInSet;
    return ReadMeta(xStream, m_xObject);
}

void Vesk_ChooseNode_ScoreItem_Set::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem::WriteToChunkStream(xStream);
    xStream << m_bInSet;
    m_xObject.WriteToChunkStream(xStream);
}

bool Vesk_ChooseNode_ScoreItem_Set::PrepareForScoring(Vesk_Behaviour* pxBehaviour)
{
    Kelto_Any_Type xValue;
    Kelto_Any_Object xObject;
    if (!m_xObject.GetValue(pxBehaviour, xValue, Kelto_Any_Type()) || !xValue.GetValue(xObject))
        return false;
    // Only the GUID is kept, not a pointer, so scoring does not depend on the object still
    // existing.
    m_uCachedGUID = xObject.m_uGuid;
    return true;
}

f32 Vesk_ChooseNode_ScoreItem_Set::ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData& xCandidate)
{
    const bool bSame = xCandidate.m_pxObject->GetGuid() == m_uCachedGUID;
    // With the flag set, only the object with the cached GUID passes; with it clear, everything
    // but that object does. For a cached GUID of 7 and a clear flag, candidate 7 is rejected and
    // candidate 8 passes.
    return PassIf(m_bInSet ? bSame : !bSame);
}

// ---------------------------------------------------------------- LOF

bool Vesk_ChooseNode_ScoreItem_LOF::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    const bool bBase = Vesk_ChooseNode_ScoreItem::ReadFromChunkStream(xStream);
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_ChooseNode_ScoreItem_LOF::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!bBase)
        return false;
    xStream >> m_bHasLineOfFire;
    return ReadMeta(xStream, m_xTargetPosition);
}

void Vesk_ChooseNode_ScoreItem_LOF::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem::WriteToChunkStream(xStream);
    xStream << m_bHasLineOfFire;
    m_xTargetPosition.WriteToChunkStream(xStream);
}

bool Vesk_ChooseNode_ScoreItem_LOF::PrepareForScoring(Vesk_Behaviour* pxBehaviour)
{
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
    if (!ResolveVector(m_xTargetPosition, pxBehaviour, xTarget))
        return false;
    // Line of fire is looked up between waypoints, so the target position is reduced to its
    // nearest one. This search and the one in ScoreNodeInternal use the same default parameters,
    // not the brain's own.
    m_uCachedTargetWaypoint =
        Kelto_AI_Navigation_System::GetNearestWaypointID(xTarget, Kelto_Navigation::s_xDefaultTestParams);
    // Without a target waypoint there is no pair to look up, so the preparation fails.
    return m_uCachedTargetWaypoint != KELTO_INVALID_WAYPOINT_ID;
}

f32 Vesk_ChooseNode_ScoreItem_LOF::ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData& xCandidate)
{
    const u16 usWaypoint =
        Kelto_AI_Navigation_System::GetNearestWaypointID(xCandidate.m_xPosition, Kelto_Navigation::s_xDefaultTestParams);
    // A candidate with no waypoint is rejected whichever way the flag is set.
    if (usWaypoint == KELTO_INVALID_WAYPOINT_ID)
        return fREJECT;
    // When there is no line of fire data, every pair counts as clear: an item that wants a line of
    // fire then passes each candidate with a waypoint, and one that wants none rejects them all.
    bool bClear = true;
    if (const Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance())
        bClear = !pxLOF->IsLineOfFireBlocked(usWaypoint, static_cast<u16>(m_uCachedTargetWaypoint));
    return PassIf(bClear == m_bHasLineOfFire);
}

// ---------------------------------------------------------------- Range

bool Vesk_ChooseNode_ScoreItem_Range::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    const bool bBase = Vesk_ChooseNode_ScoreItem::ReadFromChunkStream(xStream);
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_ChooseNode_ScoreItem_Range::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!bBase)
        return false;
    xStream >> m_uScheme;
    // The three records are read in the order they are written, and the first failure stops the
    // rest, since the stream is then out of step.
    return ReadMeta(xStream, m_xMinRange) && ReadMeta(xStream, m_xMaxRange) && ReadMeta(xStream, m_xPosition);
}

void Vesk_ChooseNode_ScoreItem_Range::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem::WriteToChunkStream(xStream);
    xStream << m_uScheme;
    m_xMinRange.WriteToChunkStream(xStream);
    m_xMaxRange.WriteToChunkStream(xStream);
    m_xPosition.WriteToChunkStream(xStream);
}

bool Vesk_ChooseNode_ScoreItem_Range::PrepareForScoring(Vesk_Behaviour* pxBehaviour)
{
    bool bOk = ResolveFloat(m_xMinRange, pxBehaviour, m_fCachedMinimum);
    // The call stands before bOk so that the short circuit cannot skip it when the minimum has
    // failed.
    bOk = ResolveFloat(m_xMaxRange, pxBehaviour, m_fCachedMaximum) && bOk;
    // Reversed ends are put in order, so 30 and 10 work as 10 and 30. ScoreNodeInternal relies on
    // this for its span and its bounds.
    if (bOk && m_fCachedMinimum > m_fCachedMaximum)
        std::swap(m_fCachedMinimum, m_fCachedMaximum);
    return ResolveVector(m_xPosition, pxBehaviour, m_xCachedPosition) && bOk;
}

// Gives pass or reject for the inside scheme, and a graded score within the range for the others.
// With a range of 10 to 30 and a distance of 15, fT is 0.25: the nearer scheme gives 0.75, the
// farther one 0.25, and the middle one 1 - 2 x 0.25 = 0.5.
f32 Vesk_ChooseNode_ScoreItem_Range::ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData& xCandidate)
{
    const f32 fDistance = (xCandidate.m_xPosition - m_xCachedPosition).Magnitude();
    const f32 fSpan = m_fCachedMaximum - m_fCachedMinimum;
    // A local copy, so that falling back to the inside scheme for an unknown number leaves the
    // stored value, which WriteToChunkStream saves, as it was read.
    u32 uScheme = m_uScheme;
    if (uScheme > VESK_CHOOSENODE_RANGE_MIDDLE_IS_BEST)
    {
        KELTO_ASSERTF(false, "Vesk_ChooseNode_ScoreItem_Range::ScoreNodeInternal - unhandled scheme (%u)", uScheme);
        uScheme = VESK_CHOOSENODE_RANGE_INSIDE;
    }
    if (uScheme == VESK_CHOOSENODE_RANGE_INSIDE)
        return PassIf(m_fCachedMinimum <= fDistance && fDistance <= m_fCachedMaximum);
    // Equal ends leave nothing to divide by, so only the exact distance passes.
    if (fSpan <= 0.0f)
        return PassIf(fDistance == m_fCachedMinimum);
    const f32 fT = (fDistance - m_fCachedMinimum) / fSpan;
    // Written as a negated test so that an fT that is no number is rejected too.
    if (!(fT >= 0.0f && fT <= 1.0f))
        return fREJECT;
    switch (uScheme)
    {
    case VESK_CHOOSENODE_RANGE_NEARER_IS_BETTER: return 1.0f - fT;
    case VESK_CHOOSENODE_RANGE_FARTHER_IS_BETTER: return fT;
    default: return 1.0f - 2.0f * std::fabs(fT - 0.5f);
    }
}

// ---------------------------------------------------------------- Direction

Vesk_ChooseNode_ScoreItem_Direction::Vesk_ChooseNode_ScoreItem_Direction()
    : Vesk_ChooseNode_ScoreItem(VESK_CHOOSENODE_SCOREITEM_DIRECTION)
{
    // Data of version 0 stores no maximum angle, so this 180, which allows every direction, stays
    // in force for it.
    m_xMaxAngle.SetConstant(180.0f);
}

bool Vesk_ChooseNode_ScoreItem_Direction::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!xReader.ReadVersion(uCHUNK_VERSION, 0xFFFFFFFFu))
        KELTO_ASSERTF(false, "Vesk_ChooseNode_ScoreItem_Direction::ReadFromChunkStream - unhandled chunk version (%u)",
                      xReader.GetVersion());
    // A newer block is still read as the newest known one.
    if (!Vesk_ChooseNode_ScoreItem::ReadFromChunkStream(xStream))
        return false;
    if (!ReadMeta(xStream, m_xOrigin) || !ReadMeta(xStream, m_xDirectionStart) ||
        !ReadMeta(xStream, m_xDirectionEnd) || !ReadMeta(xStream, m_xAngle))
        return false;
    // The version test comes first: the oldest layout ends before the maximum angle, and reading
    // on would take bytes that belong to whatever follows.
    return xReader.GetVersion() < 1 || ReadMeta(xStream, m_xMaxAngle);
}

void Vesk_ChooseNode_ScoreItem_Direction::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem::WriteToChunkStream(xStream);
    m_xOrigin.WriteToChunkStream(xStream);
    m_xDirectionStart.WriteToChunkStream(xStream);
    m_xDirectionEnd.WriteToChunkStream(xStream);
    m_xAngle.WriteToChunkStream(xStream);
    m_xMaxAngle.WriteToChunkStream(xStream);
}

bool Vesk_ChooseNode_ScoreItem_Direction::PrepareForScoring(Vesk_Behaviour* pxBehaviour)
{
    m_xCachedOrigin = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (!ResolveVector(m_xOrigin, pxBehaviour, m_xCachedOrigin))
        return false;
    Kelto_Vector_3 xStart(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xEnd(0.0f, 0.0f, 0.0f);
    if (!ResolveVector(m_xDirectionStart, pxBehaviour, xStart) || !ResolveVector(m_xDirectionEnd, pxBehaviour, xEnd))
        return false;
    // Only the difference of start and end matters. The origin is a separate value, so candidates
    // can be judged from another place than where the direction was measured.
    m_xCachedDirection = xEnd - xStart;
    // Start and end points that coincide give no direction. The negated comparison also catches a
    // length that is no number.
    if (!(m_xCachedDirection.Normalise() >= fMIN_LENGTH))
        return false;
    f32 fPreferred = 0.0f;
    f32 fMaximum = 180.0f;
    if (!ResolveFloat(m_xAngle, pxBehaviour, fPreferred) || !ResolveFloat(m_xMaxAngle, pxBehaviour, fMaximum))
        return false;
    // The maximum is clamped first because it bounds the preferred angle: a preferred 120 degrees
    // with a maximum of 90 becomes 90.
    m_fCachedMaximum = Kelto_Maths::ClampToRange(fMaximum * (fPI / 180.0f), 0.0f, fPI);
    m_fCachedPreferred = Kelto_Maths::ClampToRange(fPreferred * (fPI / 180.0f), 0.0f, m_fCachedMaximum);
    // The largest distance an allowed angle can have from the preferred one, which keeps the score
    // between 0 and 1. With 45 degrees preferred and 180 allowed the spread is 135: straight ahead
    // scores about 0.67, 45 degrees scores 1 and 180 degrees scores 0.
    m_fCachedSpread = m_fCachedPreferred >= m_fCachedMaximum * 0.5f ? m_fCachedPreferred
                                                                   : m_fCachedMaximum - m_fCachedPreferred;
    return true;
}

f32 Vesk_ChooseNode_ScoreItem_Direction::ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData& xCandidate)
{
    Kelto_Vector_3 xTo = xCandidate.m_xPosition - m_xCachedOrigin;
    // A candidate on the origin lies in no direction, so it gets 0 before an angle is worked out.
    if (!(xTo.Normalise() >= fMIN_LENGTH))
        return 0.0f;
    // Rounding can put the dot product of two unit vectors just past 1, and acos of that is no
    // number: the candidate straight ahead would be rejected.
    const f32 fDot = Kelto_Maths::ClampToRange(xTo.Dot(m_xCachedDirection), -1.0f, 1.0f);
    // The angle lies between 0 and pi and has no sign, so candidates to the left and right of the
    // direction, or above and below it, score alike.
    const f32 fAngle = std::acos(fDot);
    if (fAngle > m_fCachedMaximum)
        return fREJECT;
    // With a maximum of 0 the spread is 0 too: 0 / 0 straight ahead is no number, a rejection.
    return 1.0f - std::fabs(m_fCachedPreferred - fAngle) / m_fCachedSpread;
}

// ---------------------------------------------------------------- CoverFrom

bool Vesk_ChooseNode_ScoreItem_CoverFrom::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    const bool bBase = Vesk_ChooseNode_ScoreItem::ReadFromChunkStream(xStream);
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_ChooseNode_ScoreItem_CoverFrom::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!bBase || !ReadMeta(xStream, m_xTargetPosition))
        return false;
    // Version 0 ends after the target position; the flag then keeps the value it had.
    if (uVersion >= 1)
        xStream >> m_bMustSeePosition;
    return true;
}

void Vesk_ChooseNode_ScoreItem_CoverFrom::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem::WriteToChunkStream(xStream);
    m_xTargetPosition.WriteToChunkStream(xStream);
    xStream << m_bMustSeePosition;
}

bool Vesk_ChooseNode_ScoreItem_CoverFrom::PrepareForScoring(Vesk_Behaviour* pxBehaviour)
{
    return ResolveVector(m_xTargetPosition, pxBehaviour, m_xCachedPosition);
}

f32 Vesk_ChooseNode_ScoreItem_CoverFrom::ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData& xCandidate)
{
    // Looks the cover point up by GUID instead of casting the candidate, so another kind of object
    // can be passed in: it finds no cover point and is rejected.
    Kelto_ServerNode_Coverpoint* pxCover = Kelto_ServerNode_Coverpoint::FindCoverpoint(xCandidate.m_pxObject->GetGuid());
    if (!pxCover)
        return fREJECT;
    // With the flag set the point must both give cover from the position and be able to see it;
    // otherwise cover alone is enough.
    return PassIf(m_bMustSeePosition ? pxCover->ProvidesCoverFromAndCanSeePosition(m_xCachedPosition)
                                     : pxCover->ProvidesCoverFrom(m_xCachedPosition));
}

// ---------------------------------------------------------------- RandomRejection

bool Vesk_ChooseNode_ScoreItem_RandomRejection::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    const bool bBase = Vesk_ChooseNode_ScoreItem::ReadFromChunkStream(xStream);
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false,
                      "Vesk_ChooseNode_ScoreItem_RandomRejection::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    return bBase && ReadMeta(xStream, m_xRejectionChance);
}

void Vesk_ChooseNode_ScoreItem_RandomRejection::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem::WriteToChunkStream(xStream);
    m_xRejectionChance.WriteToChunkStream(xStream);
}

bool Vesk_ChooseNode_ScoreItem_RandomRejection::PrepareForScoring(Vesk_Behaviour* pxBehaviour)
{
    // Cleared first so that a failed resolve does not leave the chance of an earlier run in the
    // cache.
    m_fCachedProbability = 0.0f;
    if (!ResolveFloat(m_xRejectionChance, pxBehaviour, m_fCachedProbability))
        return false;
    // Values outside the range are pulled to the nearest end: 1.5 becomes 1 and -0.2 becomes 0.
    if (!(m_fCachedProbability > 0.0f && m_fCachedProbability < 1.0f))
        m_fCachedProbability = Kelto_Maths::ClampToRange(m_fCachedProbability, 0.0f, 1.0f);
    return true;
}

f32 Vesk_ChooseNode_ScoreItem_RandomRejection::ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData&)
{
    // Each candidate gets its own draw. At a chance of 0.25 a draw of 0.1 or of exactly 0.25
    // rejects, and 0.3 passes.
    return PassIf(!(Kelto_Random::GetFloat() <= m_fCachedProbability));
}

// ---------------------------------------------------------------- ObjectType

bool Vesk_ChooseNode_ScoreItem_ObjectType::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // A newer version is refused here, while Direction and WaypointZone read it as the newest one
    // they know.
    if (!xReader.ReadVersion(uCHUNK_VERSION, 0xFFFFFFFFu))
    {
        KELTO_ASSERTF(false, "Vesk_ChooseNode_ScoreItem_ObjectType::ReadFromChunkStream - unhandled chunk version (%u)",
                      xReader.GetVersion());
        return false;
    }
    if (!Vesk_ChooseNode_ScoreItem::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_uObjectType;
    // Stored from version 2 on. Older data gets false, which leaves occupied nodes out.
    xReader.ReadBoolIfVersionOrDefault(2, m_bIncludeOccupied, false);
    // The oldest data named location nodes 0.
    if (xReader.GetVersion() == 0 && m_uObjectType == 0)
        m_uObjectType = VESK_CHOOSENODE_OBJECT_NODE;
    return true;
}

void Vesk_ChooseNode_ScoreItem_ObjectType::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem::WriteToChunkStream(xStream);
    xStream << m_uObjectType << m_bIncludeOccupied;
}

// A type that is neither case asserts and gives 0. GetMaxObjectCount and BuildObjectDataList
// switch on the same member, so a new object type needs a case in all three.
u16 Vesk_ChooseNode_ScoreItem_ObjectType::GetObjectClassification() const
{
    switch (m_uObjectType)
    {
    case VESK_CHOOSENODE_OBJECT_NODE: return KeltoEntityClass_Node;
    case VESK_CHOOSENODE_OBJECT_PHYSICALOBJECT: return KeltoEntityClass_PhysicalObject;
    default:
        KELTO_ASSERT(false, "Vesk_ChooseNode_ScoreItem_ObjectType::GetObjectClassification - unhandled object type");
        return 0;
    }
}

// Counts the whole population of the type, without regard to the range, activity and occupancy
// that BuildObjectDataList filters by.
u32 Vesk_ChooseNode_ScoreItem_ObjectType::GetMaxObjectCount() const
{
    switch (m_uObjectType)
    {
    case VESK_CHOOSENODE_OBJECT_NODE: return Kelto_ServerEntity_Node::GetList().GetNumEntries();
    case VESK_CHOOSENODE_OBJECT_PHYSICALOBJECT:
    {
        const Kelto_HashedList<Kelto_ServerEntity_PhysicalObject>* pxObjects = Kelto_ServerEntity_PhysicalObject::GetRegistry();
        return pxObjects ? pxObjects->GetNumEntries() : 0;
    }
    default:
        KELTO_ASSERT(false, "Vesk_ChooseNode_ScoreItem_ObjectType::GetMaxObjectCount - unhandled object type");
        return 0;
    }
}

// Appends records from index ruCount on and does not reset the count: the caller sets it first and
// provides room for uMax records. Scores start at 0, and an unknown type adds nothing.
void Vesk_ChooseNode_ScoreItem_ObjectType::BuildObjectDataList(Vesk_Behaviour*, f32 fRange,
                                                               const Kelto_Vector_3& xPosition,
                                                               Vesk_ChooseNode_ObjectData* pxData, u32& ruCount,
                                                               u32 uMax) const
{
    switch (m_uObjectType)
    {
    case VESK_CHOOSENODE_OBJECT_NODE:
        Kelto_ServerEntity_Node::FindAllInRange(xPosition, fRange, [&](Kelto_ServerEntity_Node* const& pxNode) {
            // The callback returns nothing that could end the search, so once the array is full it
            // turns away each further node.
            if (ruCount >= uMax || !pxNode->IsActive() || pxNode->IsMarkedForDestruction())
                return;
            // Occupancy concerns nodes alone; the physical object branch does not look at this
            // flag.
            if (!m_bIncludeOccupied && !pxNode->IsFree())
                return;
            Vesk_ChooseNode_ObjectData& rxRecord = pxData[ruCount++];
            rxRecord.m_pxObject = pxNode;
            rxRecord.m_xPosition = pxNode->GetPosition();
            rxRecord.m_fScore = 0.0f;
        });
        return;
    case VESK_CHOOSENODE_OBJECT_PHYSICALOBJECT:
    {
        Kelto_HashedList<Kelto_ServerEntity_PhysicalObject>* pxObjects = Kelto_ServerEntity_PhysicalObject::GetRegistry();
        if (!pxObjects)
            return;
        const f32 fRangeSquared = fRange * fRange;
        // The count is tested along with the iterator, so the walk over the registry ends as soon
        // as the array is full.
        for (Kelto_HashedList_It<Kelto_ServerEntity_PhysicalObject> it(pxObjects, true); !it.IsFinished() && ruCount < uMax;
             it.Next())
        {
            Kelto_ServerEntity_PhysicalObject* pxObject = it.GetCurrent();
            if (!pxObject->IsActive() || pxObject->IsMarkedForDestruction())
                continue;
            const Kelto_Vector_3 xAt = pxObject->GetPosition();
            // An object exactly at the range is kept. Squared lengths are compared so that no root
            // is needed per object.
            if ((xAt - xPosition).MagnitudeSquared() > fRangeSquared)
                continue;
            Vesk_ChooseNode_ObjectData& rxRecord = pxData[ruCount++];
            rxRecord.m_pxObject = pxObject;
            rxRecord.m_xPosition = xAt;
            rxRecord.m_fScore = 0.0f;
        }
        return;
    }
    default:
        KELTO_ASSERT(false, "Vesk_ChooseNode_ScoreItem_ObjectType::BuildObjectDataList - unhandled object type");
        return;
    }
}

// ---------------------------------------------------------------- WaypointZone

bool Vesk_ChooseNode_ScoreItem_WaypointZone::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!xReader.ReadVersion(uCHUNK_VERSION, 0xFFFFFFFFu))
        KELTO_ASSERTF(false,
                      "Vesk_ChooseNode_ScoreItem_WaypointZone::ReadFromChunkStream - unhandled chunk version (%u)",
                      xReader.GetVersion());
    return Vesk_ChooseNode_ScoreItem::ReadFromChunkStream(xStream) && ReadMeta(xStream, m_xPosition);
}

void Vesk_ChooseNode_ScoreItem_WaypointZone::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem::WriteToChunkStream(xStream);
    m_xPosition.WriteToChunkStream(xStream);
}

namespace
{
// The zone of the waypoint nearest the position that the behaviour's brain accepts; false when none.
// A waypoint's zone is its group.
bool NearestWaypointZone(Vesk_Behaviour* pxBehaviour, const Kelto_Vector_3& xPosition, u32& ruZone)
{
    Vesk_Brain* pxBrain = pxBehaviour ? pxBehaviour->GetBrain() : nullptr;
    // The brain's own parameters decide which waypoints count, so one position can give different
    // zones to different brains.
    const Kelto_Navigation::TestParams& rxParams =
        pxBrain ? pxBrain->GetPathSearchParameters() : Kelto_Navigation::s_xDefaultTestParams;
    const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetNearestWaypoint(xPosition, rxParams);
    if (!pxWaypoint)
        return false;
    ruZone = pxWaypoint->GetGroupID();
    return true;
}
} // namespace

bool Vesk_ChooseNode_ScoreItem_WaypointZone::PrepareForScoring(Vesk_Behaviour* pxBehaviour)
{
    m_uCachedZone = 0xFFFF;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    if (!ResolveVector(m_xPosition, pxBehaviour, xPosition))
        return false;
    return NearestWaypointZone(pxBehaviour, xPosition, m_uCachedZone);
}

// Looks up a waypoint for every candidate with the behaviour's brain, so it must be given the
// behaviour that PrepareForScoring had; otherwise the two zones could come from different waypoint
// rules.
f32 Vesk_ChooseNode_ScoreItem_WaypointZone::ScoreNodeInternal(Vesk_Behaviour* pxBehaviour,
                                                             const Vesk_ChooseNode_ObjectData& xCandidate)
{
    u32 uZone = 0xFFFF;
    // A candidate without a waypoint is rejected by the first test, before its placeholder zone
    // can be compared.
    return NearestWaypointZone(pxBehaviour, xCandidate.m_xPosition, uZone) && uZone == m_uCachedZone ? fPASS : fREJECT;
}
