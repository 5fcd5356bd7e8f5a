#ifndef KELTO_HASHEDLOCALISEDTEXT_H
#define KELTO_HASHEDLOCALISEDTEXT_H

#include "kelto/independent/core/kelto_types.h"

// Page ID of a data file's text without a page ID of its own.
const u32 uKELTO_HASHEDLOCALISEDTEXT_DEFAULT_PAGE_ID = 0x25C2AF8Au;

struct Kelto_HashedLocalisedText_Entry
{
    u32 m_uHashID;
    const Kelto_UnicodeChar* m_wszString;
    Kelto_HashedLocalisedText_Entry* m_pxNext;
};

// One text set in one language: strings placed one after another in the
// page's own storage by the loader, found by hash ID through buckets.
class Kelto_HashedLocalisedText_Page
{
public:
    Kelto_HashedLocalisedText_Page(u32 uNumStrings, u32 uStorageSize);
    ~Kelto_HashedLocalisedText_Page();
    Kelto_HashedLocalisedText_Page(const Kelto_HashedLocalisedText_Page&) = delete;
    Kelto_HashedLocalisedText_Page& operator=(const Kelto_HashedLocalisedText_Page&) = delete;

    void AddString(u32 uHashID, const Kelto_UnicodeChar* wszString);
    const Kelto_UnicodeChar* GetString(u32 uHashID) const;
    bool HasString(u32 uHashID) const;
    const Kelto_UnicodeChar* GetStringByIndex(u32 uIndex) const;
    int GetNumStrings() const { return m_iNumStrings; }

    u32 GetMaxStrings() const { return m_uMaxStrings; }
    u32 GetNumBuckets() const { return m_uNumBuckets; }
    // The loader copies the characters here, each string after the previous one.
    u8* GetStringBuffer() { return m_pcStringBuffer; }
    u32 GetStringBufferSize() const { return m_uStringBufferSize; }

private:
    const Kelto_HashedLocalisedText_Entry* Find(u32 uHashID) const;

    u32 m_uMaxStrings;
    int m_iNumStrings;
    u8* m_pcStringBuffer;
    u32 m_uStringBufferSize;
    Kelto_HashedLocalisedText_Entry* m_pxEntries;
    u32 m_uNumBuckets;
    u32 m_uBucketMask;
    Kelto_HashedLocalisedText_Entry** m_ppxBuckets;
};

// The store of loaded pages, keyed by page ID and released with the
// resource banks the pages were loaded in.
class Kelto_HashedLocalisedText
{
public:
    static Kelto_HashedLocalisedText_Page* AddPage(u32 uPageID, u32 uNumStrings, u32 uStorageSize);
    static const Kelto_UnicodeChar* GetString(u32 uPageID, u32 uHashID);
    static bool HasString(u32 uPageID, u32 uHashID);
    static const Kelto_UnicodeChar* GetStringByIndex(u32 uPageID, u32 uIndex);
    static int GetNumStrings(u32 uPageID);
    static Kelto_HashedLocalisedText_Page* GetPage(u32 uPageID);
    static u32 GetNumPages();
    // The pages in the order of the page table (for searches across every loaded page).
    static Kelto_HashedLocalisedText_Page* GetPageByPosition(u32 uIndex);
    static void Initialise() {}
    static void ReleaseAll();
};

#endif
