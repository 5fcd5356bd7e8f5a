/*
 * Loads game-scene animation templates from chunk data, resolves their entries to animations and
 * answers timing and root-motion questions about the whole sequence. The time queries walk the
 * entries in order, resolve each one against the caller's context query and take its play length
 * off the time that remains. A play length depends on the following entry too, since an animated
 * tween starts before its predecessor ends. Resolved animations are not kept in the template, so
 * related calls must pass the same context to get matching answers.
 */
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"

namespace
{
const u32 uNO_ACTOR_GUID = 999;

// Grows a vector that only Reserve enlarges.
template <class T> bool AppendGrowing(Kelto_Collection_Vector<T>& rxVector, const T& tValue)
{
    // Capacity runs 4, 8, 16 and so on, so a series of appends seldom reserves. When Reserve fails
    // the value is not added and the caller gets false.
    if (rxVector.IsFull() && !rxVector.Reserve(rxVector.GetCapacity() ? rxVector.GetCapacity() * 2 : 4))
        return false;
    return rxVector.PushBack(tValue);
}

// Checks a count against the bytes left before a caller reserves memory or loops by it.
// uMinItemBytes is the smallest size one item can have in the stream, so passing the check does
// not prove that the items fit.
bool ReadCountOf(Kelto_Chunk_Stream& rxStream, u32 uMinItemBytes, u32& ruCount, const char* szWhere)
{
    ruCount = 0;
    if (rxStream.GetBytesLeft() < sizeof(u32))
    {
        KELTO_ASSERTF(false, "%s - the data ends before a count", szWhere);
        return false;
    }
    rxStream >> ruCount;
    // The product needs 64 bits: a count of 0x40000001 with 4-byte items would wrap to 4 in 32
    // bits and pass. On this failure ruCount keeps the rejected value, so callers must go by the
    // return value.
    if ((u64)ruCount * uMinItemBytes > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "%s - a count of %u cannot fit the %u bytes left", szWhere, ruCount,
                      rxStream.GetBytesLeft());
        return false;
    }
    return true;
}

// Builds one report out of several formatted pieces in a fixed buffer. The text stays terminated
// and uUsed never passes 2047, the index of the last byte; further text is cut off.
struct MessageText
{
    char acText[2048];
    u32 uUsed = 0;
    MessageText() { acText[0] = 0; }
    void Append(const char* szFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        if (uUsed + 1 >= sizeof(acText))
            return;
        va_list xArgs;
        va_start(xArgs, szFormat);
        const int iWritten = std::vsnprintf(acText + uUsed, sizeof(acText) - uUsed, szFormat, xArgs);
        va_end(xArgs);
        // vsnprintf returns the length it wanted, not the length it wrote. With 2040 bytes used
        // and 20 more wanted, the sum of 2060 is clamped to 2047, and the next Append returns at
        // once.
        if (iWritten > 0)
            uUsed = std::min<u32>((u32)sizeof(acText) - 1, uUsed + (u32)iWritten);
    }
};

// Data that matches twice stays so every frame for every actor that plays it.
Kelto_ReportLimiter s_xAnimMatchReports;

f32 ClampUnitTime(f32 f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}
} // namespace

bool Vesk_Gamescene_ReadTagList(Kelto_Chunk_Stream& rxStream, Kelto_MetaTag_List& rxTags, const char* szWhere)
{
    u32 uCount = 0;
    if (!ReadCountOf(rxStream, sizeof(u32), uCount, szWhere))
        return false;
    // Cleared after the count has passed its check, so a bad count leaves the old tags in place.
    // The Reserve below makes room for every tag, which is why the loop ignores what PushBack
    // returns.
    rxTags.Clear();
    if (!rxTags.Reserve(uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uTag = 0;
        rxStream >> uTag;
        rxTags.PushBack(uTag);
    }
    return true;
}

// Puts the required tags first, then the context elements that do not clash with xTags. The two
// lists are separate because a link requires its own tags but filters the context by those of its
// template.
bool Vesk_Gamescene_BuildTaggedQuery(const Kelto_MetaTag_List& xRequired, const Kelto_MetaTag_List& xTags,
                                     const Kelto_MetaTag_Query& xContext, Kelto_MetaTag_Query& rxOut)
{
    // An upper bound, since context elements may still be skipped below. The result can therefore
    // be false although everything kept did fit.
    const u32 uCapacity = xRequired.GetSize() + xContext.uNumElements;
    bool bRoom = true;
    if (uCapacity >= KELTO_METATAG_QUERY_MAX_SIZE)
    {
        KELTO_ASSERTF(false, "KELTO_METATAG_QUERY_MAX_SIZE not big enough for %d elements", (int)uCapacity);
        bRoom = uCapacity <= KELTO_METATAG_QUERY_MAX_SIZE;
    }
    rxOut.uNumElements = 0;
    for (u32 u = 0; u < xRequired.GetSize() && rxOut.uNumElements < KELTO_METATAG_QUERY_MAX_SIZE; ++u)
        rxOut.axElements[rxOut.uNumElements++] =
            Kelto_MetaTag_QueryElement(xRequired[u], Kelto_MetaTag_FallbackModes::MODE_REQUIRED);
    const Kelto_MetaTag_Library& xLibrary = Kelto_MetaTag_Library::GetGlobal();
    for (u32 e = 0; e < xContext.uNumElements && e < KELTO_METATAG_QUERY_MAX_SIZE; ++e)
    {
        const Kelto_MetaTag_QueryElement& xElement = xContext.axElements[e];
        const Kelto_MetaTag* pxContextTag = xLibrary.FindTag(xElement.uTagHash);
        // A context tag equal to, above or below one of xTags in the tag tree gives way, so the
        // entry's or template's own choice wins over the actor's. One tag in xTags that the
        // library does not know drops the whole context. With xTags empty the inner loop never
        // runs and every context element is kept, even one with an unknown tag.
        bool bSkip = false;
        for (u32 t = 0; t < xTags.GetSize() && !bSkip; ++t)
        {
            const Kelto_MetaTag* pxOwnTag = xLibrary.FindTag(xTags[t]);
            bSkip = !pxContextTag || !pxOwnTag || xLibrary.IsSameOrAncestor(*pxContextTag, *pxOwnTag) ||
                    xLibrary.IsSameOrAncestor(*pxOwnTag, *pxContextTag);
        }
        if (bSkip)
            continue;
        if (rxOut.uNumElements >= KELTO_METATAG_QUERY_MAX_SIZE)
            return false;
        rxOut.axElements[rxOut.uNumElements++] = xElement;
    }
    return bRoom;
}

// ---------------------------------------------------------------------------
// Entry

Vesk_Gamescene_AnimTemplate_Entry::Vesk_Gamescene_AnimTemplate_Entry()
    : m_uFlags(FLAG_EXTRA_PLAY_FLAGS),
      m_uRepeat(0),
      m_uBlendType(BLEND_ANIMATED_TWEEN),
      m_fBlendTime(0.2f),
      m_uBlendInCurve(0),
      m_fBlendOutTime(0.0f),
      m_uBlendOutCurve(0),
      m_fRandomStartMin(0.0f),
      m_fRandomStartMax(1.0f),
      m_uAnimHashID(0),
      m_uExtraValue(0)
{
}

Vesk_Gamescene_AnimTemplate_Entry::~Vesk_Gamescene_AnimTemplate_Entry() {}

// Fields appear in the stream by version, and those a version lacks keep the constructor's values.
// A version 4 block, for example, holds flags, repeat, blend type, blend time, animation hash and
// extra value. The order of the reads is the format, so they cannot be rearranged.
bool Vesk_Gamescene_AnimTemplate_Entry::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Vesk_Gamescene_AnimTemplate*,
                                                            u32)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    // The block carries no size by which it could be skipped, so after an unknown version the
    // stream position is of no further use to the caller.
    if (uVersion > uHIGHEST_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Gamescene_AnimTemplate_Entry::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    rxStream >> m_uFlags;
    // The read above replaced the constructor's flags, so the default bit has to be set again for
    // versions that did not store it.
    if (uVersion < 6)
        m_uFlags |= FLAG_EXTRA_PLAY_FLAGS;
    // Before version 3 no repeat is stored: m_uRepeat keeps its initial 0, which makes a looping
    // entry endless. The blend type comes from a flag bit instead.
    if (uVersion >= 3)
        rxStream >> m_uRepeat >> m_uBlendType;
    else
        m_uBlendType = (m_uFlags & FLAG_OLD_BLEND_TYPE_1) ? BLEND_TWEEN : BLEND_ANIMATED_TWEEN;
    if (uVersion >= 1)
        rxStream >> m_fBlendTime;
    if (uVersion >= 8)
        rxStream >> m_uBlendInCurve;
    if (uVersion >= 5)
        rxStream >> m_fBlendOutTime;
    if (uVersion >= 8)
        rxStream >> m_uBlendOutCurve;
    if (uVersion >= 5)
        rxStream >> m_fRandomStartMin >> m_fRandomStartMax;
    rxStream >> m_uAnimHashID >> m_uExtraValue;
    u32 uObsolete = 0;
    // Values no longer used must still be consumed, one in version 3 and two in versions 0 and 1,
    // or the next block would be read from the wrong place.
    if (uVersion == 3)
        rxStream >> uObsolete;
    if (uVersion <= 1)
        rxStream >> uObsolete >> uObsolete;
    bool bWhole = true;
    if (uVersion >= 7)
        bWhole = Vesk_Gamescene_ReadTagList(rxStream, m_xTags, "Vesk_Gamescene_AnimTemplate_Entry::ReadFromChunkStream");
    // These versions have no tags to search by. Without the flag, ResolveAnimHashID would ignore
    // the hash just read and run a tag query.
    if (uVersion <= 1)
        m_uFlags |= FLAG_CONTAINS_ANIM;
    return bWhole;
}

// Valid for entries that name their animation by hash. Entries that carry tags must go through
// ResolveAnimHashID.
u32 Vesk_Gamescene_AnimTemplate_Entry::GetAnimHashID() const
{
    KELTO_ASSERT(ContainsAnim(), "Vesk_Gamescene_AnimTemplate_Entry::GetAnimHashID - we don't contain an anim");
    return m_uAnimHashID;
}

// Copies the bits instead of converting the number: 2.5 seconds is stored as 0x40200000, and
// memcpy reads it back without breaking the aliasing rules.
f32 Vesk_Gamescene_AnimTemplate_Entry::GetRepeatDuration() const
{
    f32 f;
    std::memcpy(&f, &m_uRepeat, sizeof(f));
    return f;
}

// Does not set FLAG_REPEAT_IS_DURATION. Without that flag the bits of 2.5 seconds would be taken
// as 1075838976 plays.
void Vesk_Gamescene_AnimTemplate_Entry::SetRepeatDuration(f32 fSeconds)
{
    std::memcpy(&m_uRepeat, &fSeconds, sizeof(fSeconds));
}

bool Vesk_Gamescene_AnimTemplate_Entry::AddTag(u32 uTag)
{
    return AppendGrowing(m_xTags, uTag);
}

bool Vesk_Gamescene_AnimTemplate_Entry::IsEndless() const
{
    if (!IsLooping())
        return false;
    // Zero means without end in both readings of m_uRepeat. The duration is compared as a float,
    // so negative zero, whose bits are not all zero, counts too.
    return HasFlag(FLAG_REPEAT_IS_DURATION) ? GetRepeatDuration() == 0.0f : m_uRepeat == 0;
}

// Gives the stored hash as it is, or searches by tags on each call. Zero stands for no animation,
// whether nothing matched or too much did.
u32 Vesk_Gamescene_AnimTemplate_Entry::ResolveAnimHashID(const Kelto_MetaTag_Query& xQuery, u32) const
{
    if (ContainsAnim())
        return m_uAnimHashID;
    static const Kelto_MetaTag_List s_xNoTags;
    Kelto_MetaTag_Query xOwn;
    // The entry's tags are both the required elements and the filter, so a related tag in the
    // context cannot contradict them.
    Vesk_Gamescene_BuildTaggedQuery(m_xTags, m_xTags, xQuery, xOwn);
    const Kelto_Collection_Vector<void*>* pxFound = Kelto_Animation_System::FindAnimationByQuery(xOwn);
    if (!pxFound || pxFound->GetSize() == 0)
        return 0;
    // An ambiguous match is treated as no match, since picking the first would make the result
    // depend on the order of the list. The limiter is shared by all entries and is asked before
    // the text is built, so a suppressed report costs little.
    if (pxFound->GetSize() > 1)
    {
        if (s_xAnimMatchReports.Allow())
        {
            MessageText xText;
            Kelto_StringBuffer<256> xQueryText;
            xOwn.AppendToText(xQueryText, &Kelto_MetaTag_Library::GetGlobal());
            xText.Append("We have found %u matches for this query, expecting at most 1.\nQuery: %s\nAnimations found:",
                         pxFound->GetSize(), xQueryText.GetString());
            for (u32 u = 0; u < pxFound->GetSize(); ++u)
                xText.Append("\n\t%s", static_cast<const Kelto_HierarchyAnim*>((*pxFound)[u])->GetName().GetString());
            KELTO_ASSERTF(false, "%s", xText.acText);
        }
        return 0;
    }
    const Kelto_HierarchyAnim* pxAnim = static_cast<const Kelto_HierarchyAnim*>((*pxFound)[0]);
    return pxAnim ? pxAnim->GetHashID() : 0;
}

const Kelto_HierarchyAnim* Vesk_Gamescene_AnimTemplate_Entry::ResolveAnim(const Kelto_MetaTag_Query& xQuery) const
{
    const u32 uHash = ResolveAnimHashID(xQuery, uNO_ACTOR_GUID);
    return uHash ? Kelto_Animation_System::FindHierarchyAnim(uHash) : nullptr;
}

// A plain tween plays before the animation and lengthens the entry, while an animated tween of the
// next entry overlaps this one's end and shortens it. Three plays of a 2 second animation with a
// 0.2 second tween, followed by an animated tween of 0.5, give 6 + 0.2 - 0.5 = 5.7 seconds. A long
// overlap can make the result zero or negative, so callers test for a length above zero.
f32 Vesk_Gamescene_AnimTemplate_Entry::GetPlayLength(const Vesk_Gamescene_AnimTemplate_Entry* pxNext,
                                                     const Kelto_MetaTag_Query& xQuery,
                                                     const Kelto_HierarchyAnim* pxAnim) const
{
    if (!pxAnim)
        pxAnim = ResolveAnim(xQuery);
    if (!pxAnim)
        return 0.0f;
    f32 fLength;
    if (IsLooping())
    {
        // Returned before any blend time is applied, because callers compare the result with
        // fENDLESS for equality.
        if (IsEndless())
            return fENDLESS;
        fLength = HasFlag(FLAG_REPEAT_IS_DURATION) ? GetRepeatDuration() : pxAnim->GetLength() * (f32)m_uRepeat;
    }
    else
    {
        fLength = pxAnim->GetLength();
    }
    if (m_uBlendType == BLEND_TWEEN)
        fLength += GetBlendTime();
    if (pxNext && pxNext->GetBlendType() == BLEND_ANIMATED_TWEEN)
        fLength -= pxNext->GetBlendTime();
    return fLength;
}

// ---------------------------------------------------------------------------
// Template

Vesk_Gamescene_AnimTemplate::Vesk_Gamescene_AnimTemplate() : Vesk_Gamescene_AnimTemplate(TYPE_PLAIN) {}

Vesk_Gamescene_AnimTemplate::Vesk_Gamescene_AnimTemplate(u32 uType)
    : m_uType(uType), m_uID(uNO_TEMPLATE), m_pxExitEntry(nullptr), m_uBlueprintHashID(0)
{
}

// The template owns its entries and its exit entry; the virtual destructor of the entry class lets
// derived entries be deleted here.
Vesk_Gamescene_AnimTemplate::~Vesk_Gamescene_AnimTemplate()
{
    m_xTags.Clear();
    for (u32 u = 0; u < m_xEntries.GetSize(); ++u)
        delete m_xEntries[u];
    m_xEntries.Clear();
    m_xLinks.Clear();
    delete m_pxExitEntry;
    m_pxExitEntry = nullptr;
}

// A derived template overrides this to have ReadFromChunkStream fill its own entry class. The
// entry must come from new, because the template releases it with delete, and null reports that
// memory ran out.
Vesk_Gamescene_AnimTemplate_Entry* Vesk_Gamescene_AnimTemplate::CreateEntry()
{
    return new (std::nothrow) Vesk_Gamescene_AnimTemplate_Entry;
}

Vesk_Gamescene_AnimTemplate_Entry* Vesk_Gamescene_AnimTemplate::GetEntry(u32 uIndex) const
{
    return uIndex < m_xEntries.GetSize() ? m_xEntries[uIndex] : nullptr;
}

bool Vesk_Gamescene_AnimTemplate::AddTag(u32 uTag)
{
    return AppendGrowing(m_xTags, uTag);
}

// Takes ownership even when it fails: after false the entry has been deleted and the caller must
// not touch it. Null is refused.
bool Vesk_Gamescene_AnimTemplate::AddEntry(Vesk_Gamescene_AnimTemplate_Entry* pxEntry)
{
    if (pxEntry && AppendGrowing(m_xEntries, pxEntry))
        return true;
    delete pxEntry;
    return false;
}

// Takes ownership and deletes the previous exit entry first, so the new one must be a different
// object. Null removes the exit entry.
void Vesk_Gamescene_AnimTemplate::SetExitEntry(Vesk_Gamescene_AnimTemplate_Entry* pxEntry)
{
    delete m_pxExitEntry;
    m_pxExitEntry = pxEntry;
}

bool Vesk_Gamescene_AnimTemplate::AddLink(const Link& xLink)
{
    return AppendGrowing(m_xLinks, xLink);
}

bool Vesk_Gamescene_AnimTemplate::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uOldType)
{
    static const char* const szWHERE = "Vesk_Gamescene_AnimTemplate::ReadFromChunkStream";
    // When an old type is given, one extra word stands before the version and has to be passed
    // over.
    if (uOldType != Vesk_Gamescene_AnimTemplate_Entry::uNO_OLD_TYPE)
    {
        u32 uSkipped = 0;
        rxStream >> uSkipped;
    }
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion > uHIGHEST_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Gamescene_AnimTemplate::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (uVersion < 2)
    {
        KELTO_ASSERTF(false, "Very old chunk version (%u). This may still be handled in tools.", uVersion);
        return false;
    }
    KELTO_ASSERTF(uOldType == 0xffffffff,
                  "Vesk_Gamescene_AnimTemplate::ReadFromChunkStream - latest chunk version shouldn't need any "
                  "conversion");
    rxStream >> m_uID;
    rxStream.SkipStringObject();
    if (uVersion >= 4 && !Vesk_Gamescene_ReadTagList(rxStream, m_xTags, szWHERE))
        return false;

    // Every entry block holds at least its version.
    u32 uCount = 0;
    // Reserving for the whole count here means that AddEntry does not have to grow the vector
    // inside the loop.
    if (!ReadCountOf(rxStream, sizeof(u32), uCount, szWHERE) || !m_xEntries.Reserve(uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        Vesk_Gamescene_AnimTemplate_Entry* pxEntry = CreateEntry();
        if (!pxEntry)
            continue;
        const bool bWhole = pxEntry->ReadFromChunkStream(rxStream, this, Vesk_Gamescene_AnimTemplate_Entry::uNO_OLD_TYPE);
        // Handed over before bWhole is tested, so that a partly read entry is owned by the
        // template and released with it.
        AddEntry(pxEntry);
        if (!bWhole)
            return false;
    }

    // A version-2 link is its ID; later links hold at least their flag byte.
    if (!ReadCountOf(rxStream, uVersion == 2 ? sizeof(u32) : sizeof(u8), uCount, szWHERE) ||
        !m_xLinks.Reserve(uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        Link xLink;
        if (uVersion == 2)
        {
            rxStream >> xLink.m_uTemplateID;
            // Empty links of version 2 are dropped, so there can be fewer links than the count
            // said, and later ones move down an index. The default m_bByID of true already suits
            // this version.
            if (xLink.m_uTemplateID == uNO_TEMPLATE)
                continue;
        }
        else
        {
            // From version 3 on, the flag byte decides what follows: a template ID, or a tag list
            // to be resolved when the link is used.
            rxStream >> xLink.m_bByID;
            if (xLink.m_bByID)
                rxStream >> xLink.m_uTemplateID;
            else if (!Vesk_Gamescene_ReadTagList(rxStream, xLink.m_xTags, szWHERE))
                return false;
        }
        AddLink(xLink);
    }

    if (uVersion >= 5)
    {
        bool bHasExit = false;
        rxStream >> bHasExit;
        if (bHasExit)
        {
            Vesk_Gamescene_AnimTemplate_Entry* pxEntry = CreateEntry();
            if (pxEntry)
            {
                const bool bWhole =
                    pxEntry->ReadFromChunkStream(rxStream, this, Vesk_Gamescene_AnimTemplate_Entry::uNO_OLD_TYPE);
                // As with the other entries, ownership passes before the result is tested.
                SetExitEntry(pxEntry);
                if (!bWhole)
                    return false;
            }
        }
    }
    if (uVersion >= 6)
        rxStream >> m_uBlueprintHashID;
    return true;
}

// A link by ID returns the stored number without checking that such a template exists. A link by
// tags is searched for on each call, so its answer can vary with the context.
u32 Vesk_Gamescene_AnimTemplate::GetLinkedTemplateID(u32 uIndex, const Kelto_MetaTag_Query& xQuery) const
{
    if (uIndex >= m_xLinks.GetSize())
    {
        KELTO_ASSERT(false, "Index out of range");
        return uNO_TEMPLATE;
    }
    const Link& xLink = m_xLinks[uIndex];
    if (xLink.m_bByID)
        return xLink.m_uTemplateID;
    Kelto_MetaTag_Query xOwn;
    // The link's tags are required, but the context is filtered by this template's own tags, not
    // by those of the link.
    Vesk_Gamescene_BuildTaggedQuery(xLink.m_xTags, m_xTags, xQuery, xOwn);
    return Vesk_Gamescene_AnimTemplate_System::FindTemplateID(xOwn);
}

// Walks the entries and takes off each play length until the time falls inside one. Take a 2
// second animation, then a 3 second one with a 0.5 second plain tween: at 4 seconds, 2 remain for
// the second entry, whose length is 3.5, and taking off the tween gives a local time of 1.5.
const Vesk_Gamescene_AnimTemplate_Entry* Vesk_Gamescene_AnimTemplate::GetEntryAtTime(f32 fSeconds,
                                                                                      const Kelto_MetaTag_Query& xQuery,
                                                                                      f32& rfLocalTime) const
{
    rfLocalTime = 0.0f;
    f32 t = fSeconds;
    const u32 uCount = m_xEntries.GetSize();
    for (u32 u = 0; u < uCount; ++u)
    {
        const Vesk_Gamescene_AnimTemplate_Entry* pxEntry = m_xEntries[u];
        const Vesk_Gamescene_AnimTemplate_Entry* pxNext = u + 1 < uCount ? m_xEntries[u + 1] : nullptr;
        // Reached with a start time of zero or less, and then at the first entry, since the time
        // left stays positive after that. The entry is returned without being resolved, so callers
        // must still check that it has an animation.
        if (t <= 0.0f)
        {
            rfLocalTime = 0.0f;
            return pxEntry;
        }
        const Kelto_HierarchyAnim* pxAnim = pxEntry->ResolveAnim(xQuery);
        // Entries without a usable animation take no time. The negated comparison also rejects a
        // length that is not a number.
        if (!pxAnim || !(pxAnim->GetLength() > 0.0f))
            continue;
        const f32 fLength = pxEntry->GetPlayLength(pxNext, xQuery, pxAnim);
        if (!(fLength > 0.0f))
            continue;
        if (t <= fLength)
        {
            f32 lt = t;
            // During the tween lt is negative and the local time below is held at 0, the
            // animation's first moment.
            if (u > 0 && pxEntry->GetBlendType() == Vesk_Gamescene_AnimTemplate_Entry::BLEND_TWEEN)
                lt -= pxEntry->GetBlendTime();
            // fmod folds repeated plays into one: 5 seconds into a loop of a 2 second animation
            // gives 1.
            rfLocalTime = (lt > 0.0f && lt < Vesk_Gamescene_AnimTemplate_Entry::fENDLESS)
                              ? std::fmod(lt, pxAnim->GetLength())
                              : 0.0f;
            return pxEntry;
        }
        // Past the end, the last entry is returned with its full play length, not folded into one
        // cycle; the velocity methods clamp it to the animation's end.
        if (!pxNext)
        {
            rfLocalTime = fLength;
            return pxEntry;
        }
        t -= fLength;
    }
    // Reached when there are no entries, or when time remains and the last entry was skipped.
    rfLocalTime = 0.0f;
    return nullptr;
}

// Adds up the same play lengths the time queries use, so overlaps are already taken off: 2 seconds
// and then 3 with an animated tween of 0.5 total 1.5 + 3 = 4.5. One endless entry makes the whole
// template endless.
f32 Vesk_Gamescene_AnimTemplate::GetTotalLength(const Kelto_MetaTag_Query& xQuery) const
{
    f32 fTotal = 0.0f;
    const u32 uCount = m_xEntries.GetSize();
    for (u32 u = 0; u < uCount; ++u)
    {
        const Vesk_Gamescene_AnimTemplate_Entry* pxNext = u + 1 < uCount ? m_xEntries[u + 1] : nullptr;
        const f32 fLength = m_xEntries[u]->GetPlayLength(pxNext, xQuery, nullptr);
        if (fLength == Vesk_Gamescene_AnimTemplate_Entry::fENDLESS)
            return Vesk_Gamescene_AnimTemplate_Entry::fENDLESS;
        if (fLength > 0.0f)
            fTotal += fLength;
    }
    return fTotal;
}

// ---------------------------------------------------------------------------
// Root motion

namespace
{
// A rotation or a sum of rotations, as a 3x3 matrix built from the quaternion's own rotation
// of the axes.
struct CycleMatrix
{
    // Indexed by row, then column. A sum of rotations is in general not a rotation, which is why a
    // quaternion cannot hold it.
    f32 m[3][3];
    static CycleMatrix Zero()
    {
        CycleMatrix x;
        for (auto& r : x.m)
            r[0] = r[1] = r[2] = 0.0f;
        return x;
    }
    static CycleMatrix Of(const Kelto_Quat& q)
    {
        CycleMatrix x;
        // The images of the three axes are the columns of the matrix, so Apply turns a vector just
        // as the quaternion does.
        const Kelto_Vector_3 axColumns[3] = {q.RotateVector(Kelto_Vector_3(1.0f, 0.0f, 0.0f)),
                                              q.RotateVector(Kelto_Vector_3(0.0f, 1.0f, 0.0f)),
                                              q.RotateVector(Kelto_Vector_3(0.0f, 0.0f, 1.0f))};
        for (int c = 0; c < 3; ++c)
        {
            x.m[0][c] = axColumns[c].x;
            x.m[1][c] = axColumns[c].y;
            x.m[2][c] = axColumns[c].z;
        }
        return x;
    }
    CycleMatrix operator*(const CycleMatrix& b) const
    {
        CycleMatrix x = Zero();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k)
                    x.m[r][c] += m[r][k] * b.m[k][c];
        return x;
    }
    CycleMatrix operator+(const CycleMatrix& b) const
    {
        CycleMatrix x;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                x.m[r][c] = m[r][c] + b.m[r][c];
        return x;
    }
    Kelto_Vector_3 Apply(const Kelto_Vector_3& v) const
    {
        return Kelto_Vector_3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                              m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    }
};

// n whole cycles of a loop whose cycle moves the root by d and turns it by q: each cycle adds
// its translation turned by the rotation so far, then turns. Their sum is found by doubling, so
// a long loop costs as little as a short one.
void AddWholeCycles(u64 n, const Kelto_Vector_3& d, const Kelto_Quat& q, Kelto_Vector_3& rxTranslation,
                    Kelto_Quat& rxRotation)
{
    // For a block of m cycles: its turn (quaternion and matrix) and the sum of the turns before
    // each of its cycles.
    Kelto_Quat xBlockTurn = q;
    CycleMatrix xBlockMatrix = CycleMatrix::Of(q);
    CycleMatrix xBlockSum = CycleMatrix::Of(Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f));
    Kelto_Quat xTurn(0.0f, 0.0f, 0.0f, 1.0f);
    CycleMatrix xMatrix = CycleMatrix::Of(xTurn);
    CycleMatrix xSum = CycleMatrix::Zero();
    for (; n; n >>= 1)
    {
        if (n & 1)
        {
            // The sum must use the turn reached before this block, so it comes ahead of the update
            // of xMatrix.
            xSum = xSum + xMatrix * xBlockSum;
            xMatrix = xMatrix * xBlockMatrix;
            xTurn = xBlockTurn * xTurn;
        }
        // Uses xBlockMatrix before it is squared: the second half of the doubled block starts
        // after the turn of the first half.
        xBlockSum = xBlockSum + xBlockMatrix * xBlockSum;
        xBlockMatrix = xBlockMatrix * xBlockMatrix;
        xBlockTurn = xBlockTurn * xBlockTurn;
    }
    // The turn gathered from earlier entries is applied to d before the cycles' own turns.
    // rxRotation is updated last, because this line needs its old value.
    rxTranslation = rxTranslation + xSum.Apply(rxRotation.RotateVector(d));
    rxRotation = xTurn * rxRotation;
}

// Adds the movement of one animation from its start to the fraction u, turned by the rotation so
// far. The translation comes first because the segment begins before its own turn. An animation
// that yields no root delta adds nothing.
void AddRootSegment(const Kelto_HierarchyAnim& xAnim, f32 u, Kelto_Vector_3& rxTranslation, Kelto_Quat& rxRotation)
{
    Kelto_Vector_3 d;
    Kelto_Quat q;
    if (!xAnim.GetRootDelta(ClampUnitTime(u), &d, &q, false))
        return;
    rxTranslation = rxTranslation + rxRotation.RotateVector(d);
    rxRotation = q * rxRotation;
}
} // namespace

// Starts from zero movement and adds the entries in order until the time is used up; a time past
// the end gives the movement of the whole template. After false, the outputs hold the movement of
// the entries before the endless one.
bool Vesk_Gamescene_AnimTemplate::AccumulateMovement(f32 fSeconds, const Kelto_MetaTag_Query& xQuery,
                                                     Kelto_Vector_3& rxTranslation, Kelto_Quat& rxRotation) const
{
    rxTranslation = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    rxRotation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    f32 t = fSeconds;
    const u32 uCount = m_xEntries.GetSize();
    for (u32 u = 0; u < uCount; ++u)
    {
        const Vesk_Gamescene_AnimTemplate_Entry* pxEntry = m_xEntries[u];
        const Vesk_Gamescene_AnimTemplate_Entry* pxNext = u + 1 < uCount ? m_xEntries[u + 1] : nullptr;
        const Kelto_HierarchyAnim* pxAnim = pxEntry->ResolveAnim(xQuery);
        if (!pxAnim)
            continue;
        const f32 a = pxAnim->GetLength();
        if (!(a > 0.0f))
            continue;
        f32 fLength = pxEntry->GetPlayLength(pxNext, xQuery, pxAnim);
        if (!(fLength > 0.0f))
            continue;
        if (t <= 0.0f)
            return true;
        const bool bLeadIn = u > 0 && pxEntry->GetBlendType() == Vesk_Gamescene_AnimTemplate_Entry::BLEND_TWEEN;
        if (pxEntry->IsLooping())
        {
            // An endless loop has no total movement, but a smaller time still has an answer, so
            // only a request for the whole template fails.
            if (pxEntry->IsEndless() && t == Vesk_Gamescene_AnimTemplate_Entry::fENDLESS)
                return false;
            if (bLeadIn)
                t -= pxEntry->GetBlendTime();
            // Whole cycles, counted at once: a float time far beyond the animation's length no
            // longer shrinks by one length per cycle.
            if (t >= a && fLength >= a)
            {
                // With a = 2, three plays (6 seconds) and t = 10, this counts 3 cycles and leaves
                // t = 4 for the next entry. With t = 5 it counts 2 cycles and leaves 1 second, a
                // segment of 0.5. Doubles keep the remainders accurate for large counts.
                const f64 fCycles = std::floor((f64)std::min(t, fLength) / (f64)a);
                // The cap keeps the conversion to an integer in range when an endless loop is
                // asked about a huge time.
                const u64 uCycles = fCycles < 1e15 ? (u64)fCycles : (u64)1e15;
                t = (f32)((f64)t - (f64)uCycles * a);
                fLength = (f32)((f64)fLength - (f64)uCycles * a);
                Kelto_Vector_3 d;
                Kelto_Quat q;
                if (pxAnim->GetRootDelta(1.0f, &d, &q, false))
                    AddWholeCycles(uCycles, d, q, rxTranslation, rxRotation);
            }
            // Within the lead-in t is negative: nothing is added, and the next playable entry ends
            // the walk.
            if (t >= 0.0f && fLength >= 0.0f)
            {
                const f32 fPart = std::min(t, fLength);
                AddRootSegment(*pxAnim, fPart / a, rxTranslation, rxRotation);
                t -= fPart;
            }
        }
        else
        {
            // The segment is not cut at fLength, so both entries move the root while they overlap.
            // For a 2 second animation followed by an animated tween of 0.5, t = 1.75 adds 0.875
            // of this one, then goes 0.25 seconds into the next.
            const f32 lt = bLeadIn ? t - pxEntry->GetBlendTime() : t;
            AddRootSegment(*pxAnim, lt / a, rxTranslation, rxRotation);
            t -= fLength;
        }
    }
    return true;
}

bool Vesk_Gamescene_AnimTemplate::GetMovement(f32 fSeconds, const Kelto_MetaTag_Query& xQuery,
                                              Kelto_Vector_3& rxTranslation, Kelto_Matrix_3x3& rxRotation) const
{
    Kelto_Quat xRotation;
    // On failure rxRotation is left as it was, but rxTranslation has already been overwritten.
    if (!AccumulateMovement(fSeconds, xQuery, rxTranslation, xRotation))
        return false;
    xRotation.ToMatrix(rxRotation);
    return true;
}

bool Vesk_Gamescene_AnimTemplate::GetVelocityAtTime(f32 fSeconds, const Kelto_MetaTag_Query& xQuery,
                                                    Kelto_Vector_3& rxVelocity) const
{
    f32 fLocal = 0.0f;
    const Vesk_Gamescene_AnimTemplate_Entry* pxEntry = GetEntryAtTime(fSeconds, xQuery, fLocal);
    if (!pxEntry)
        return false;
    // Resolved again because GetEntryAtTime can return the first entry at time zero without
    // looking at its animation. For the same reason a zero length is handled below.
    const Kelto_HierarchyAnim* pxAnim = pxEntry->ResolveAnim(xQuery);
    if (!pxAnim)
        return false;
    const f32 fLength = pxAnim->GetLength();
    if (fLength == 0.0f)
    {
        rxVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return true;
    }
    if (fLocal < 0.0f)
        return false;
    // The clamp turns a time past the end into the animation's last moment: a local time of 6 in a
    // 2 second animation gives 3, clamped to 1.
    return pxAnim->GetRootVelocity(nullptr, ClampUnitTime(fLocal / fLength), fLength, &rxVelocity,
                                   pxEntry->HasFlag(Vesk_Gamescene_AnimTemplate_Entry::FLAG_MIRRORED),
                                   pxEntry->HasFlag(Vesk_Gamescene_AnimTemplate_Entry::FLAG_NEGATED));
}

// Follows the same steps as GetVelocityAtTime, so both describe the same entry at the same local
// time.
bool Vesk_Gamescene_AnimTemplate::GetAngularVelocityAtTime(f32 fSeconds, const Kelto_MetaTag_Query& xQuery,
                                                           Kelto_Vector_3& rxAxis, f32& rfRate) const
{
    f32 fLocal = 0.0f;
    const Vesk_Gamescene_AnimTemplate_Entry* pxEntry = GetEntryAtTime(fSeconds, xQuery, fLocal);
    if (!pxEntry)
        return false;
    const Kelto_HierarchyAnim* pxAnim = pxEntry->ResolveAnim(xQuery);
    if (!pxAnim)
        return false;
    const f32 fLength = pxAnim->GetLength();
    if (fLength == 0.0f)
    {
        // With a rate of 0 the axis has no effect, but callers still receive one of unit length.
        rxAxis = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
        rfRate = 0.0f;
        return true;
    }
    if (fLocal < 0.0f)
        return false;
    return pxAnim->GetRootAngularVelocity(ClampUnitTime(fLocal / fLength), fLength, &rxAxis, &rfRate,
                                          pxEntry->HasFlag(Vesk_Gamescene_AnimTemplate_Entry::FLAG_MIRRORED),
                                          pxEntry->HasFlag(Vesk_Gamescene_AnimTemplate_Entry::FLAG_NEGATED));
}
