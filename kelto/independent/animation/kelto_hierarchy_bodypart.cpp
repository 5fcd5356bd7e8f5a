/*
 * Keeps sets that tie skin hashes to sections with keyed value lists, and answers lookups by skin
 * and section name. One chunk reader copies its whole body into memory, where the nested ReadData
 * methods walk it with one shared cursor; the other runs its file names through the animation
 * tree. WriteData produces the same layout, into a buffer the caller sizes with GetDataSize. The
 * sets and the tree are static, so replacing or clearing them leaves earlier section pointers
 * dangling.
 */
#include "kelto/independent/animation/kelto_hierarchy_bodypart.h"

#include <cstring>

#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/collections/deprecated/kelto_nametree.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformmaths.h"

std::vector<Kelto_Hierarchy_BodyPart_Set> Kelto_Hierarchy_BodyPart_System::s_axSets;

namespace
{

// Both limits are 0 and the header's version word is unsigned, so version 0 alone passes the
// checks in the Process methods.
const u32 KELTO_CHUNK_HIERARCHYBODYPART_VERSION = 0;
const u32 KELTO_CHUNK_DEATHANIMFILENAMES_VERSION = 0;
// The tools never wrote a body-part block this large; a bigger one is refused unread.
const u32 MAX_BODYPART_BYTES = 1u << 24;

// Null before Initialise and after Shutdown, unless GetAnimationTree has made a tree in the
// meantime.
Kelto_NameTree* s_pxAnimationTree = nullptr;
// Never null: SetFileLoader swaps a null argument for the chunk loader, so callers need no check.
Kelto_Hierarchy_BodyPart_System::FileLoader s_pfnLoader = &Kelto_Chunk_LoadFileEx;

// Uses memcpy, so the cursor need not be aligned. With fewer than four bytes left it returns false
// and moves nothing.
bool ReadWord(const u8** ppucCursor, const u8* pucEnd, u32& ruOut)
{
    if (pucEnd - *ppucCursor < 4)
        return false;
    std::memcpy(&ruOut, *ppucCursor, 4);
    *ppucCursor += 4;
    return true;
}

// uMinBytesEach is the smallest stored size of one element, so a count that cannot fit fails
// before any vector is sized by it. With 20 bytes left and 8 bytes each, 2 passes and 3 fails. The
// cursor has passed the count word even when the count is refused.
bool ReadCount(const u8** ppucCursor, const u8* pucEnd, u32 uMinBytesEach, u32& ruCount)
{
    u32 uCount = 0;
    if (!ReadWord(ppucCursor, pucEnd, uCount) || (s32)uCount < 0)
        return false;
    // The product needs 64 bits: 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits and
    // pass.
    if ((u64)uCount * uMinBytesEach > (u64)(pucEnd - *ppucCursor))
        return false;
    ruCount = uCount;
    return true;
}

bool ReadWords(const u8** ppucCursor, const u8* pucEnd, u32 uCount, std::vector<u32>& rauOut)
{
    // Checked again although the count passed ReadCount, because other fields may have used up
    // bytes since then.
    if ((u64)uCount * 4 > (u64)(pucEnd - *ppucCursor))
        return false;
    rauOut.resize(uCount);
    if (uCount)
        std::memcpy(rauOut.data(), *ppucCursor, (size_t)uCount * 4);
    *ppucCursor += (size_t)uCount * 4;
    return true;
}

// The writers have no end pointer; the caller must provide at least GetDataSize bytes.
void WriteWord(u8** ppucCursor, u32 uValue)
{
    std::memcpy(*ppucCursor, &uValue, 4);
    *ppucCursor += 4;
}

// Writes the count only. The elements follow through WriteWordArray, because sections and sets
// store both of their counts ahead of the first array.
void WriteWords(u8** ppucCursor, const std::vector<u32>& auValues)
{
    WriteWord(ppucCursor, (u32)auValues.size());
}

void WriteWordArray(u8** ppucCursor, const std::vector<u32>& auValues)
{
    for (u32 u : auValues)
        WriteWord(ppucCursor, u);
}

} // namespace

bool Kelto_Hierarchy_BodyPart_AnimGroup::ReadData(const u8** ppucCursor, const u8* pucEnd)
{
    u32 uKey = 0, uCount = 0;
    if (!ReadWord(ppucCursor, pucEnd, uKey) || !ReadCount(ppucCursor, pucEnd, 4, uCount))
        return false;
    // The key travels as an unsigned word and is cast back, so a negative key survives writing and
    // reading.
    m_iKeyValue = (s32)uKey;
    return ReadWords(ppucCursor, pucEnd, uCount, m_auIndices);
}

void Kelto_Hierarchy_BodyPart_AnimGroup::WriteData(u8** ppucCursor) const
{
    WriteWord(ppucCursor, (u32)m_iKeyValue);
    WriteWords(ppucCursor, m_auIndices);
    WriteWordArray(ppucCursor, m_auIndices);
}

// Stored order: ID, name count, group count, name hashes, groups. Each count is tested on its own,
// so 3 names and 2 groups can both pass with 20 bytes left after the counts; the names take 12,
// the first group's header takes 8, and the second group then fails.
bool Kelto_Hierarchy_BodyPart_Section::ReadData(const u8** ppucCursor, const u8* pucEnd)
{
    u32 uID = 0, uNames = 0, uGroups = 0;
    if (!ReadWord(ppucCursor, pucEnd, uID) || !ReadCount(ppucCursor, pucEnd, 4, uNames) ||
        !ReadCount(ppucCursor, pucEnd, 8, uGroups) || !ReadWords(ppucCursor, pucEnd, uNames, m_auNameHashes))
        return false;
    m_iSectionID = (s32)uID;
    // Sized before reading, so after a failure the groups not yet reached remain with key 0 and no
    // indices.
    m_axGroups.resize(uGroups);
    for (Kelto_Hierarchy_BodyPart_AnimGroup& xGroup : m_axGroups)
        if (!xGroup.ReadData(ppucCursor, pucEnd))
            return false;
    return true;
}

void Kelto_Hierarchy_BodyPart_Section::WriteData(u8** ppucCursor) const
{
    WriteWord(ppucCursor, (u32)m_iSectionID);
    WriteWords(ppucCursor, m_auNameHashes);
    WriteWord(ppucCursor, (u32)m_axGroups.size());
    WriteWordArray(ppucCursor, m_auNameHashes);
    for (const Kelto_Hierarchy_BodyPart_AnimGroup& xGroup : m_axGroups)
        xGroup.WriteData(ppucCursor);
}

u32 Kelto_Hierarchy_BodyPart_Section::GetDataSize() const
{
    // ID and two counts make 12 bytes. Two names and one group of three indices give 12 + 8 + 20 =
    // 40.
    u32 uSize = 12 + 4 * (u32)m_auNameHashes.size();
    for (const Kelto_Hierarchy_BodyPart_AnimGroup& xGroup : m_axGroups)
        uSize += xGroup.GetDataSize();
    return uSize;
}

// Stored order: skin count, section count, skin hashes, sections. The 12 is the size of a section
// without names or groups.
bool Kelto_Hierarchy_BodyPart_Set::ReadData(const u8** ppucCursor, const u8* pucEnd)
{
    u32 uSkins = 0, uSections = 0;
    if (!ReadCount(ppucCursor, pucEnd, 4, uSkins) || !ReadCount(ppucCursor, pucEnd, 12, uSections) ||
        !ReadWords(ppucCursor, pucEnd, uSkins, m_auSkinHashes))
        return false;
    m_axSections.resize(uSections);
    for (Kelto_Hierarchy_BodyPart_Section& xSection : m_axSections)
        if (!xSection.ReadData(ppucCursor, pucEnd))
            return false;
    return true;
}

void Kelto_Hierarchy_BodyPart_Set::WriteData(u8** ppucCursor) const
{
    WriteWords(ppucCursor, m_auSkinHashes);
    WriteWord(ppucCursor, (u32)m_axSections.size());
    WriteWordArray(ppucCursor, m_auSkinHashes);
    for (const Kelto_Hierarchy_BodyPart_Section& xSection : m_axSections)
        xSection.WriteData(ppucCursor);
}

u32 Kelto_Hierarchy_BodyPart_Set::GetDataSize() const
{
    // Two counts make 8 bytes, so one skin and a 40-byte section give 52, and a registry holding
    // just that set takes 56.
    u32 uSize = 8 + 4 * (u32)m_auSkinHashes.size();
    for (const Kelto_Hierarchy_BodyPart_Section& xSection : m_axSections)
        uSize += xSection.GetDataSize();
    return uSize;
}

bool Kelto_Hierarchy_BodyPart_System::ReadData(const u8** ppucCursor, const u8* pucEnd)
{
    if (!s_axSets.empty())
    {
        KELTO_ASSERT(false, "Hierarchy body part data already exists");
        Reset();
    }
    u32 uSets = 0;
    if (!ReadCount(ppucCursor, pucEnd, 8, uSets))
    {
        KELTO_ASSERT(false, "Hierarchy body part data holds more sets than bytes");
        return false;
    }
    // The count check limits this reservation: there can be no more sets than an eighth of the
    // remaining bytes.
    s_axSets.reserve(uSets);
    for (u32 u = 0; u < uSets; ++u)
    {
        Kelto_Hierarchy_BodyPart_Set xSet;
        const bool bRead = xSet.ReadData(ppucCursor, pucEnd);
        // Stored before the result is tested, so a set cut short stays in the registry with the
        // part that was read.
        s_axSets.push_back(std::move(xSet));
        if (!bRead)
        {
            KELTO_ASSERT(false, "Hierarchy body part data ends before its counts say");
            return false;
        }
    }
    return true;
}

void Kelto_Hierarchy_BodyPart_System::WriteData(u8** ppucCursor)
{
    WriteWord(ppucCursor, (u32)s_axSets.size());
    for (const Kelto_Hierarchy_BodyPart_Set& xSet : s_axSets)
        xSet.WriteData(ppucCursor);
}

u32 Kelto_Hierarchy_BodyPart_System::GetDataSize()
{
    u32 uSize = 4;
    for (const Kelto_Hierarchy_BodyPart_Set& xSet : s_axSets)
        uSize += xSet.GetDataSize();
    return uSize;
}

// Can be called again: the former tree is deleted first, which invalidates pointers obtained from
// GetAnimationTree.
void Kelto_Hierarchy_BodyPart_System::Initialise()
{
    s_axSets.clear();
    delete s_pxAnimationTree;
    s_pxAnimationTree = new Kelto_NameTree();
}

void Kelto_Hierarchy_BodyPart_System::Shutdown()
{
    s_axSets.clear();
    delete s_pxAnimationTree;
    s_pxAnimationTree = nullptr;
}

// Unlike Shutdown this keeps the tree object, so pointers to it stay valid while its names go.
void Kelto_Hierarchy_BodyPart_System::Reset()
{
    s_axSets.clear();
    if (s_pxAnimationTree)
        s_pxAnimationTree->Clear();
}

Kelto_NameTree* Kelto_Hierarchy_BodyPart_System::GetAnimationTree()
{
    if (!s_pxAnimationTree)
        s_pxAnimationTree = new Kelto_NameTree();
    return s_pxAnimationTree;
}

// Matches by hash alone and returns a pointer into s_axSets, good only until the sets are next
// changed. A section may carry several names; one match is enough.
const Kelto_Hierarchy_BodyPart_Section* Kelto_Hierarchy_BodyPart_System::FindSection(u32 uSkinHash,
                                                                                     const char* szSectionName)
{
    const u32 uNameHash = Kelto_GetHashID(szSectionName);
    for (const Kelto_Hierarchy_BodyPart_Set& xSet : s_axSets)
    {
        bool bUsesSkin = false;
        for (u32 uHash : xSet.m_auSkinHashes)
            bUsesSkin = bUsesSkin || uHash == uSkinHash;
        if (!bUsesSkin)
            continue;
        // Only the first set that lists the skin counts.
        for (const Kelto_Hierarchy_BodyPart_Section& xSection : xSet.m_axSections)
            for (u32 uHash : xSection.m_auNameHashes)
                if (uHash == uNameHash)
                    return &xSection;
        return nullptr;
    }
    return nullptr;
}

s32 Kelto_Hierarchy_BodyPart_System::GetBodyPartID(const Kelto_Hierarchy* pxSkin, const char* szSectionName)
{
    KELTO_ASSERT(pxSkin, "pxSkin");
    if (!pxSkin)
        return -1;
    return GetBodyPartID(pxSkin->GetHashID(), szSectionName);
}

s32 Kelto_Hierarchy_BodyPart_System::GetBodyPartID(u32 uSkinHash, const char* szSectionName)
{
    const Kelto_Hierarchy_BodyPart_Section* pxSection = FindSection(uSkinHash, szSectionName);
    return pxSection ? pxSection->m_iSectionID : -1;
}

s32 Kelto_Hierarchy_BodyPart_System::GetRandomValue(const Kelto_Hierarchy* pxSkin, const char* szSectionName, s32 iKey)
{
    KELTO_ASSERT(pxSkin, "pxSkin");
    if (!pxSkin)
        return 0;
    return GetRandomValue(pxSkin->GetHashID(), szSectionName, iKey);
}

s32 Kelto_Hierarchy_BodyPart_System::GetRandomValue(u32 uSkinHash, const char* szSectionName, s32 iKey)
{
    KELTO_ASSERT(szSectionName, "pszSectionName");
    if (!szSectionName)
        return 0;
    const Kelto_Hierarchy_BodyPart_Section* pxSection = FindSection(uSkinHash, szSectionName);
    if (!pxSection)
        return 0;
    // The first group with the key decides, even when a later group repeats the key.
    for (const Kelto_Hierarchy_BodyPart_AnimGroup& xGroup : pxSection->m_axGroups)
        if (xGroup.m_iKeyValue == iKey)
        {
            // Returns before the draw, so an empty group does not advance the random generator,
            // and the modulo below never divides by zero.
            if (xGroup.m_auIndices.empty())
                return 0;
            const u32 uRandom = Kelto_Random::GetIntU();
            return (s32)xGroup.m_auIndices[uRandom % xGroup.m_auIndices.size()];
        }
    return 0;
}

bool Kelto_Hierarchy_BodyPart_System::IsSafeFileName(const char* szName)
{
    if (!szName || !szName[0])
        return false;
    if (szName[0] == '/' || szName[0] == '\\')
        return false;
    // A drive letter makes a name absolute where the data was written.
    if (((szName[0] >= 'A' && szName[0] <= 'Z') || (szName[0] >= 'a' && szName[0] <= 'z')) && szName[1] == ':')
        return false;
    // Walks the name part by part, with both slashes as separators. Only a part that is exactly
    // two dots is refused: "a/../b" fails while "a..b" and ".../b" pass.
    const char* szPart = szName;
    for (;;)
    {
        const char* szEnd = szPart;
        while (*szEnd && *szEnd != '/' && *szEnd != '\\')
            ++szEnd;
        if (szEnd - szPart == 2 && szPart[0] == '.' && szPart[1] == '.')
            return false;
        if (!*szEnd)
            return true;
        szPart = szEnd + 1;
    }
}

void Kelto_Hierarchy_BodyPart_System::SetFileLoader(FileLoader pfnLoader)
{
    s_pfnLoader = pfnLoader ? pfnLoader : &Kelto_Chunk_LoadFileEx;
}

void Kelto_Hierarchy_BodyPart_System::LoadAnimationFiles()
{
    // Reads the pointer directly rather than through GetAnimationTree, so calling this without a
    // tree is reported instead of creating an empty one.
    KELTO_ASSERT(s_pxAnimationTree, "s_pxAnimationTree");
    if (!s_pxAnimationTree)
        return;
    s_pxAnimationTree->Walk(
        [](const char* szName, s32, void*)
        {
            if (!IsSafeFileName(szName))
            {
                KELTO_ASSERTF(false, "Animation file '%s' refused: names must stay below the data folder", szName);
                return;
            }
            s_pfnLoader(szName, false);
        },
        nullptr);
}

// Returns true on every path, so the result does not tell whether data was stored. An oversized or
// short body returns before ReadData and leaves the existing sets alone.
bool Kelto_Chunk_HierarchyBodyPart::Process(const u32* puHeader, s32 iFileHandle)
{
    KELTO_ASSERT(puHeader[2] <= KELTO_CHUNK_HIERARCHYBODYPART_VERSION, "Unknown chunk version");
    const u32 uSize = Kelto_Chunk_Body_Stream::GetBodyBytes(puHeader, HEADER_SIZE);
    if (uSize > MAX_BODYPART_BYTES)
    {
        KELTO_ASSERTF(false, "Hierarchy body part chunk of %u bytes refused", uSize);
        return true;
    }
    std::vector<u8> aucBuffer(uSize);
    Kelto_Chunk_Body_Stream xBody(iFileHandle, uSize);
    if (uSize && xBody.Read(uSize, aucBuffer.data()) != uSize)
        return true;
    const u8* pucCursor = aucBuffer.data();
    // The result can be ignored here since ReadData reports its own failures. The check after it
    // also catches surplus bytes behind the last set.
    Kelto_Hierarchy_BodyPart_System::ReadData(&pucCursor, aucBuffer.data() + uSize);
    KELTO_ASSERT(pucCursor - aucBuffer.data() == (std::ptrdiff_t)uSize, "pcChunkBufferCopy-pcChunkBuffer == iSize");
    return true;
}

bool Kelto_Chunk_DeathAnimFileNames::Process(const u32* puHeader, s32 iFileHandle)
{
    KELTO_ASSERT(puHeader[2] <= KELTO_CHUNK_DEATHANIMFILENAMES_VERSION, "Unknown chunk version");
    // Fetched through the accessor, which makes the tree if needed, so this chunk may arrive
    // before Initialise.
    Kelto_NameTree* pxTree = Kelto_Hierarchy_BodyPart_System::GetAnimationTree();
    KELTO_ASSERT(pxTree, "pxTree");
    s32 iCount = 0;
    std::memcpy(&iCount, &puHeader[4], 4);
    Kelto_Chunk_Body_Stream xBody(iFileHandle, puHeader, HEADER_SIZE);
    // The count comes from the header's fifth word. A negative one runs no pass, and one that is
    // too large stops when fewer than four body bytes remain.
    for (s32 i = 0; pxTree && i < iCount && xBody.GetBytesLeft() >= 4; ++i)
    {
        char acName[512];
        xBody.ReadString(acName, sizeof(acName));
        s32 iValue = 0;
        pxTree->Find(acName, true, &iValue);
    }
    return true;
}
