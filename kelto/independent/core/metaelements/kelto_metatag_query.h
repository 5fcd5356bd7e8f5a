#ifndef KELTO_METATAG_QUERY_H
#define KELTO_METATAG_QUERY_H

// A request for a resource by tags: up to 16 elements, each a tag and how far
// it may fall back along its ancestors when no resource carries it.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_MetaTag_Library;
struct Kelto_MetaTag_AncestorsEntry;

static const u32 KELTO_METATAG_QUERY_MAX_SIZE = 16;

namespace Kelto_MetaTag_FallbackModes
{
enum Kelto_MetaTag_FallbackMode : u32
{
    // Only the tag itself.
    MODE_REQUIRED = 0,
    // The tag, its ancestors up to the root, then no tag.
    MODE_FALLBACK = 1,
    // The tag and its ancestors up to the root.
    MODE_FALLBACK_TO_ROOT = 2,
    // The tag, then no tag.
    MODE_FALLBACK_TO_NO_TAG = 3,
    // A new element's mode: evaluated as MODE_REQUIRED after a report.
    MODE_UNSET = 4,
};
} // namespace Kelto_MetaTag_FallbackModes

struct Kelto_MetaTag_QueryElement
{
    Kelto_MetaTag_QueryElement() : uTagHash(0), uFallbackMode(Kelto_MetaTag_FallbackModes::MODE_UNSET) {}
    Kelto_MetaTag_QueryElement(u32 uTag, u32 uMode) : uTagHash(uTag), uFallbackMode(uMode) {}
    bool operator==(const Kelto_MetaTag_QueryElement& o) const
    {
        return uTagHash == o.uTagHash && uFallbackMode == o.uFallbackMode;
    }
    u32 uTagHash;
    u32 uFallbackMode;
};

class Kelto_MetaTag_Query
{
public:
    Kelto_MetaTag_Query() : uNumElements(0) {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    // "<name or hash: mode>" per element, joined by " / "; cut at the buffer's end.
    void AppendToText(Kelto_StringBuffer<256>& rxOut, const Kelto_MetaTag_Library* pxLibrary) const;

    bool operator==(const Kelto_MetaTag_Query& xOther) const;
    bool operator!=(const Kelto_MetaTag_Query& xOther) const { return !(*this == xOther); }

    static const char* GetModeName(u32 uMode);

    u32 uNumElements;
    Kelto_MetaTag_QueryElement axElements[KELTO_METATAG_QUERY_MAX_SIZE];
};

// One element's cursor along its tag's ancestors while a query is evaluated.
class MetaTagQueryData
{
public:
    MetaTagQueryData() : m_pxEntry(nullptr), m_uMode(0), m_uStart(0), m_uLimit(0), m_uCurrent(0) {}

    // False when the element can give no usable position.
    bool Initialise(const Kelto_MetaTag_AncestorsEntry& xEntry, u32 uMode);
    // The tag of the current position, 0 for no tag.
    u32 GetCurrentTag() const;
    bool Advance();
    void Reset() { m_uCurrent = m_uStart; }

private:
    bool IsUsable(u32 uPosition) const;
    u32 FindUsable(u32 uFrom) const;

    const Kelto_MetaTag_AncestorsEntry* m_pxEntry;
    u32 m_uMode;
    u32 m_uStart;
    u32 m_uLimit;
    u32 m_uCurrent;
};

#endif
