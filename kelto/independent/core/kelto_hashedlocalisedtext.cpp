/*
 * Keeps loaded text pages in one file-level table keyed by page ID, and finds strings inside a
 * page by hash ID or by load order. A loader calls AddPage, writes the characters into the page's
 * string buffer and registers each one with AddString. The static methods then look up the page
 * and pass the query on to it. A page is sized once, in its constructor, and does not grow
 * afterwards.
 */
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Page sizes come from data files; a count past this is not a text page.
const u32 uMAX_STRINGS_PER_PAGE = 0x01000000u;

// Shared by all the static methods below. Once AddResource accepts a page, the table is
// responsible for it and callers only borrow the pointer.
Kelto_HashedResourceSet<Kelto_HashedLocalisedText_Page, 16> s_xPages("Hashed-Localised Text");
} // namespace

Kelto_HashedLocalisedText_Page::Kelto_HashedLocalisedText_Page(u32 uNumStrings, u32 uStorageSize)
    : m_uMaxStrings(0),
      m_iNumStrings(0),
      m_pcStringBuffer(nullptr),
      m_uStringBufferSize(0),
      m_pxEntries(nullptr),
      m_uNumBuckets(0),
      m_uBucketMask(0),
      m_ppxBuckets(nullptr)
{
    // Besides rejecting bad data, the limit keeps the doubling below from overflowing: a count
    // above 0x80000000 would shift uNumBuckets to 0 and the loop would not end.
    if (uNumStrings == 0 || uNumStrings > uMAX_STRINGS_PER_PAGE)
        return;
    // The bucket count is the first power of two not below the string count, so a mask can replace
    // a division. 5 strings give 8 buckets and mask 7, and hash 0x1D then lands in bucket 5.
    u32 uNumBuckets = 1;
    while (uNumBuckets < uNumStrings)
        uNumBuckets <<= 1;
    m_pxEntries = KELTO_NEW Kelto_HashedLocalisedText_Entry[uNumStrings];
    m_ppxBuckets = KELTO_NEW Kelto_HashedLocalisedText_Entry*[uNumBuckets];
    m_pcStringBuffer = KELTO_NEW u8[uStorageSize ? uStorageSize : 1];
    // The page gets all three arrays or none. Null arrays and a maximum of 0 mark a page without
    // storage, which AddString and the lookups test for.
    if (!m_pxEntries || !m_ppxBuckets || !m_pcStringBuffer)
    {
        delete[] m_pxEntries;
        delete[] m_ppxBuckets;
        delete[] m_pcStringBuffer;
        m_pxEntries = nullptr;
        m_ppxBuckets = nullptr;
        m_pcStringBuffer = nullptr;
        return;
    }
    std::memset(m_pxEntries, 0, sizeof(Kelto_HashedLocalisedText_Entry) * uNumStrings);
    // Null heads are what end the chain walk in Find, so the buckets must be cleared before the
    // first AddString.
    std::memset(m_ppxBuckets, 0, sizeof(Kelto_HashedLocalisedText_Entry*) * uNumBuckets);
    m_uMaxStrings = uNumStrings;
    m_uStringBufferSize = uStorageSize;
    m_uNumBuckets = uNumBuckets;
    m_uBucketMask = uNumBuckets - 1;
}

Kelto_HashedLocalisedText_Page::~Kelto_HashedLocalisedText_Page()
{
    // Pointers handed out earlier to strings in m_pcStringBuffer become invalid here.
    delete[] m_pxEntries;
    delete[] m_ppxBuckets;
    delete[] m_pcStringBuffer;
}

void Kelto_HashedLocalisedText_Page::AddString(u32 uHashID, const Kelto_UnicodeChar* wszString)
{
    KELTO_ASSERT(wszString, "");
    if (!m_pxEntries || !m_ppxBuckets)
    {
        KELTO_ASSERT(0, "No storage space for strings");
        return;
    }
    if (static_cast<u32>(m_iNumStrings) >= m_uMaxStrings)
    {
        KELTO_ASSERT(0, "Not enough space was allocated for strings");
        return;
    }
    // Entries fill the array in load order, which is the order GetStringByIndex exposes. Only the
    // pointer is kept, so the characters must live as long as the page.
    Kelto_HashedLocalisedText_Entry& xEntry = m_pxEntries[m_iNumStrings++];
    xEntry.m_uHashID = uHashID;
    xEntry.m_wszString = wszString;
    // A reference to the bucket's head, so the last line updates the table itself. New entries go
    // in front: if a hash ID is added twice, Find returns the later string, while both still count
    // and stay reachable by index.
    Kelto_HashedLocalisedText_Entry*& pxHead = m_ppxBuckets[uHashID & m_uBucketMask];
    xEntry.m_pxNext = pxHead;
    pxHead = &xEntry;
}

const Kelto_HashedLocalisedText_Entry* Kelto_HashedLocalisedText_Page::Find(u32 uHashID) const
{
    // Needs allocated buckets; GetString and HasString check that first. Different IDs can share a
    // bucket, so the full ID is compared.
    for (const Kelto_HashedLocalisedText_Entry* pxEntry = m_ppxBuckets[uHashID & m_uBucketMask]; pxEntry; pxEntry = pxEntry->m_pxNext)
    {
        if (pxEntry->m_uHashID == uHashID)
            return pxEntry;
    }
    return nullptr;
}

const Kelto_UnicodeChar* Kelto_HashedLocalisedText_Page::GetString(u32 uHashID) const
{
    // Hash ID 0 stands for no text and gives null without a report, unlike an ID that is missing.
    if (uHashID == 0)
        return nullptr;
    if (!m_ppxBuckets)
    {
        KELTO_ASSERT(0, "Hash table for hashed localised text page not allocated");
        return nullptr;
    }
    const Kelto_HashedLocalisedText_Entry* pxEntry = Find(uHashID);
    KELTO_ASSERTF(pxEntry, "Failed to find string for hash ID 0x%x", uHashID);
    return pxEntry ? pxEntry->m_wszString : nullptr;
}

bool Kelto_HashedLocalisedText_Page::HasString(u32 uHashID) const
{
    // Asks the same question as GetString without reporting a missing string, so it suits optional
    // text.
    return m_ppxBuckets && Find(uHashID) != nullptr;
}

const Kelto_UnicodeChar* Kelto_HashedLocalisedText_Page::GetStringByIndex(u32 uIndex) const
{
    if (!m_pxEntries)
    {
        KELTO_ASSERT(0, "No strings loaded");
        return nullptr;
    }
    KELTO_ASSERT(uIndex < static_cast<u_int>(m_iNumStrings), "GetStringByIndex: out of range index");
    if (uIndex >= static_cast<u_int>(m_iNumStrings))
        return nullptr;
    return m_pxEntries[uIndex].m_wszString;
}

// ---------------------------------------------------------------------------
// Kelto_HashedLocalisedText

Kelto_HashedLocalisedText_Page* Kelto_HashedLocalisedText::AddPage(u32 uPageID, u32 uNumStrings, u32 uStorageSize)
{
    if (uNumStrings == 0)
        return nullptr;
    Kelto_HashedLocalisedText_Page* pxPage = KELTO_NEW Kelto_HashedLocalisedText_Page(uNumStrings, uStorageSize);
    if (!pxPage)
        return nullptr;
    // Must be read before AddResource, because after a successful call the ID is held in either
    // case.
    const bool bAlreadyHeld = s_xPages.GetResource(uPageID) != nullptr;
    if (!s_xPages.AddResource(uPageID, pxPage, true))
    {
        KELTO_ASSERT(0, "Error adding page to hashed localised text tree");
        // A refused page was not taken over by the table, so it is freed here.
        delete pxPage;
        return nullptr;
    }
    // The held page gained the current bank and the new one was deleted:
    // the loader skips the data.
    if (bAlreadyHeld)
        return nullptr;
    return pxPage;
}

const Kelto_UnicodeChar* Kelto_HashedLocalisedText::GetString(u32 uPageID, u32 uHashID)
{
    // Zero IDs are quiet; a page that is not loaded is reported.
    if (uPageID == 0 || uHashID == 0)
        return nullptr;
    const Kelto_HashedLocalisedText_Page* pxPage = s_xPages.GetResource(uPageID);
    if (!pxPage)
    {
        KELTO_ASSERTF(0, "No hashed localised text with page ID 0x%08x has been loaded", uPageID);
        return nullptr;
    }
    return pxPage->GetString(uHashID);
}

bool Kelto_HashedLocalisedText::HasString(u32 uPageID, u32 uHashID)
{
    const Kelto_HashedLocalisedText_Page* pxPage = s_xPages.GetResource(uPageID);
    return pxPage && pxPage->HasString(uHashID);
}

const Kelto_UnicodeChar* Kelto_HashedLocalisedText::GetStringByIndex(u32 uPageID, u32 uIndex)
{
    const Kelto_HashedLocalisedText_Page* pxPage = s_xPages.GetResource(uPageID);
    if (!pxPage)
    {
        KELTO_ASSERT(0, "No hashed localised text with that page ID has been loaded");
        return nullptr;
    }
    return pxPage->GetStringByIndex(uIndex);
}

int Kelto_HashedLocalisedText::GetNumStrings(u32 uPageID)
{
    // A result of 0 can mean an unloaded page, which is reported, or a page with no strings added
    // yet.
    const Kelto_HashedLocalisedText_Page* pxPage = s_xPages.GetResource(uPageID);
    if (!pxPage)
    {
        KELTO_ASSERTF(0, "No hashed localised text with page ID 0x%08X has been loaded", uPageID);
        return 0;
    }
    return pxPage->GetNumStrings();
}

Kelto_HashedLocalisedText_Page* Kelto_HashedLocalisedText::GetPage(u32 uPageID)
{
    return s_xPages.GetResource(uPageID);
}

u32 Kelto_HashedLocalisedText::GetNumPages()
{
    return s_xPages.GetNumResources();
}

Kelto_HashedLocalisedText_Page* Kelto_HashedLocalisedText::GetPageByPosition(u32 uIndex)
{
    // Pairs with GetNumPages: walk positions 0 to GetNumPages() - 1.
    return s_xPages.GetResourceByPosition(uIndex);
}

void Kelto_HashedLocalisedText::ReleaseAll()
{
    s_xPages.Clear();
}
