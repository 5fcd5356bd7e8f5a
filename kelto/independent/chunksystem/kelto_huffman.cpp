/*
 * Packs bytes into a canonical Huffman stream and unpacks them again from memory or from an open
 * file. The compressor counts the bytes, builds a tree, limits its depths to 11 bits and hands
 * codes out by frequency rank, so the package needs only the counts per length and the symbol
 * order. The decompressor takes that package in Open or OpenFromMemory, Reset turns it into a
 * lookup table, and Read then decodes from a bit buffer that FetchWord refills. Both sides step
 * through the codes with the same carry rule, so a change to one must be made to the other.
 */
#include "kelto/independent/chunksystem/kelto_huffman.h"

#include <cstdlib>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

// ---- decompressor ----

Kelto_HuffmanDecompressor::Kelto_HuffmanDecompressor()
    : m_pucMemorySource(nullptr), m_iFileHandle(KELTO_INVALID_HANDLE), m_xPackage(), m_paucTable(nullptr), m_uBits(0),
      m_iBitCount(0), m_uBytesRead(0), m_uStreamLimit(0), m_bExhausted(false)
{
    m_paucTable = static_cast<u8(*)[4]>(KELTO_ALLOCATE(KELTO_HUFFMAN_TABLE_ENTRIES * 4));
    // With the package still all zero, each table entry becomes the end code, so a Read before any
    // Open returns 0.
    Reset();
}

Kelto_HuffmanDecompressor::~Kelto_HuffmanDecompressor()
{
    KELTO_DEALLOCATE(m_paucTable);
}

// The stream is read from the handle piece by piece during Read, so nothing else may move the file
// position between Open and the last Read.
void Kelto_HuffmanDecompressor::Open(s32 iFileHandle)
{
    // FetchWord chooses between memory and file by this pointer alone, so a former memory source
    // must be dropped here.
    m_pucMemorySource = nullptr;
    m_iFileHandle = iFileHandle;
    if (!Kelto_FileAccess::Platform_ReadData(iFileHandle, &m_xPackage, KELTO_HUFFMAN_PACKAGE_SIZE))
        std::memset(&m_xPackage, 0, sizeof(m_xPackage));  // no package: nothing decodes
    m_uStreamLimit = m_xPackage.m_uCompressedDataSize;
    Reset();
}

// Keeps a pointer to the caller's memory, which must outlive the last Read. With fewer than 308
// bytes the package stays zero and the stream limit is 0, so the source pointer is never read.
void Kelto_HuffmanDecompressor::OpenFromMemory(const void* pPackage, u32 uAvailableBytes)
{
    std::memset(&m_xPackage, 0, sizeof(m_xPackage));
    if (uAvailableBytes >= KELTO_HUFFMAN_PACKAGE_SIZE)
        std::memcpy(&m_xPackage, pPackage, KELTO_HUFFMAN_PACKAGE_SIZE);
    m_pucMemorySource = static_cast<const u8*>(pPackage) + KELTO_HUFFMAN_PACKAGE_SIZE;
    m_iFileHandle = KELTO_INVALID_HANDLE;
    const u32 uAvailable = uAvailableBytes >= KELTO_HUFFMAN_PACKAGE_SIZE ? uAvailableBytes - KELTO_HUFFMAN_PACKAGE_SIZE : 0;
    // The smaller of claim and reality wins: with 1000 bytes available and a claimed stream of
    // 5000, the limit is 1000 - 308 = 692.
    m_uStreamLimit = m_xPackage.m_uCompressedDataSize < uAvailable ? m_xPackage.m_uCompressedDataSize : uAvailable;
    Reset();
}

// Builds the table from the counts and rewinds the decoding state. A memory stream can be decoded
// again after it, while a file handle is not moved back. With counts of one 1-bit and two 2-bit
// codes, the counter runs 0, 1, 3: the first fills the even entries, the second 1, 5, 9 and so on,
// the third 3, 7, 11 and so on, and the next carry completes the code.
void Kelto_HuffmanDecompressor::Reset()
{
    // Codes a damaged package leaves undefined decode as the end code and stop decoding.
    for (u32 u = 0; u < KELTO_HUFFMAN_TABLE_ENTRIES; ++u)
    {
        m_paucTable[u][0] = KELTO_HUFFMAN_END_LENGTH;
        m_paucTable[u][1] = 0;
        m_paucTable[u][2] = 0;
        m_paucTable[u][3] = 0;
    }
    // The code counter holds the code's bits in stream order: bit 0 is its first bit.
    u32 uCode = 0;
    // Symbols are stored from least to most frequent and codes are built from short to long, so
    // the symbols are taken from the back.
    s32 iSymbol = 255;
    bool bComplete = false;
    for (u32 uLength = 1; uLength <= KELTO_HUFFMAN_MAX_CODE_LENGTH && !bComplete; ++uLength)
    {
        const s32 iCount = m_xPackage.m_aiCodeCounts[uLength - 1];
        for (s32 i = 0; i < iCount && !bComplete; ++i)
        {
            u8 ucLength = (u8)uLength;
            u8 ucSymbol = 0;
            // Once all 256 symbols are used up, further codes are given the end length.
            if (iSymbol >= 0)
                ucSymbol = m_xPackage.m_aucSymbols[iSymbol--];
            else
                ucLength = KELTO_HUFFMAN_END_LENGTH;
            // The bits above the code belong to whatever follows it, so the entry is repeated for
            // all their values: 1024 times for a 1-bit code, once for an 11-bit code.
            for (u32 uIndex = uCode; uIndex < KELTO_HUFFMAN_TABLE_ENTRIES; uIndex += 1u << uLength)
            {
                m_paucTable[uIndex][0] = ucLength;
                m_paucTable[uIndex][1] = ucSymbol;
            }
            // Next canonical code: add one at the code's last bit, carrying towards its first.
            s32 iBit = (s32)uLength - 1;
            while (iBit >= 0 && (uCode & (1u << iBit)))
            {
                uCode &= ~(1u << iBit);
                --iBit;
            }
            // A carry out of the first bit means every bit pattern is taken. Counts that go on
            // beyond this are ignored, which also bounds the loop for absurd values.
            if (iBit < 0)
                bComplete = true;
            else
                uCode |= 1u << iBit;
        }
    }
    m_uBits = 0;
    m_iBitCount = 0;
    m_uBytesRead = 0;
    m_bExhausted = false;
}

// Appends 32 bits above those still buffered. Read calls it with at most 10 bits left, so the
// 64-bit buffer never holds more than 42.
bool Kelto_HuffmanDecompressor::FetchWord()
{
    u32 uWord = 0;
    if (m_uBytesRead < m_uStreamLimit)
    {
        const u32 uLeft = m_uStreamLimit - m_uBytesRead;
        // The last word may be short, and its missing high bytes stay zero. The counter still
        // advances by 4, which is enough to end the less-than test above.
        const u32 uBytes = uLeft < 4 ? uLeft : 4;
        if (m_pucMemorySource)
            std::memcpy(&uWord, m_pucMemorySource + m_uBytesRead, uBytes);
        else if (!Kelto_FileAccess::Platform_ReadData(m_iFileHandle, &uWord, uBytes))
        {
            // The file ends inside the stream.
            m_uStreamLimit = m_uBytesRead;
            uWord = 0;
        }
        m_uBytesRead += 4;
    }
    else if (!m_bExhausted)
    {
        // One word of zeros past the end is normal: lookups see 11 bits ahead.
        m_bExhausted = true;
        m_uBytesRead += 4;
    }
    else
    {
        // A second word past the end: the stream is shorter than its codes need. Decoding stops.
        KELTO_ASSERT(m_uBytesRead == m_xPackage.m_uCompressedDataSize, "");
        return false;
    }
    m_uBits |= (u64)uWord << m_iBitCount;
    m_iBitCount += 32;
    return true;
}

// Decodes one byte per table lookup. Unused bits stay buffered, so successive calls continue where
// the last one stopped. An end code is not consumed, so later calls return 0 until the next Reset.
s32 Kelto_HuffmanDecompressor::Read(void* pDestination, s32 iBytes)
{
    if (iBytes <= 0)
        return 0;
    u8* pucOut = static_cast<u8*>(pDestination);
    s32 iDecoded = 0;
    while (iDecoded < iBytes)
    {
        // A failed refill does not end decoding while bits remain, because they may still hold
        // whole short codes.
        if (m_iBitCount < (s32)KELTO_HUFFMAN_MAX_CODE_LENGTH && !FetchWord() && m_iBitCount == 0)
            break;
        const u8* pucEntry = m_paucTable[m_uBits & (KELTO_HUFFMAN_TABLE_ENTRIES - 1)];
        const s32 iLength = pucEntry[0];
        // With fewer than 11 bits left the lookup index is filled up with zeros, so an entry
        // longer than the bits really held is no valid match.
        if (iLength == KELTO_HUFFMAN_END_LENGTH || iLength > m_iBitCount)
            break;
        pucOut[iDecoded++] = pucEntry[1];
        m_uBits >>= iLength;
        m_iBitCount -= iLength;
    }
    return iDecoded;
}

// ---- compressor ----

namespace
{

struct HuffmanSymbolRecord
{
    s32 iSymbol;
    u32 uCount;
};

struct HuffmanTreeNode
{
    s32 iLeft, iRight, iParent;
    u32 uWeight;
};

struct HuffmanCodeRecord
{
    u32 uLength;
    u32 uCode;  // bits in stream order
};

// Ties are settled by symbol, so the order is total and the output does not depend on how qsort
// treats equal elements.
int CompareRecords(const void* pA, const void* pB)
{
    const HuffmanSymbolRecord* pxA = static_cast<const HuffmanSymbolRecord*>(pA);
    const HuffmanSymbolRecord* pxB = static_cast<const HuffmanSymbolRecord*>(pB);
    if (pxA->uCount != pxB->uCount)
        return pxA->uCount < pxB->uCount ? -1 : 1;
    return pxA->iSymbol < pxB->iSymbol ? -1 : (pxA->iSymbol > pxB->iSymbol ? 1 : 0);
}

const u32 HUFFMAN_RECORDS = 257;
// 257 leaves need 256 joins, which makes 513 nodes.
const u32 HUFFMAN_NODES = 2 * HUFFMAN_RECORDS;
// Code space is measured in table entries: a code of n bits takes 2048 >> n of them, and a
// complete code takes exactly 2048.
const s32 HUFFMAN_GOAL = (s32)KELTO_HUFFMAN_TABLE_ENTRIES;

// Lengths of codes from the leaf depths, limited to 11 bits so that the code is complete.
void LimitCodeLengths(s32* aiLengthCounts)
{
    s32 iSum = 0;
    s32 iItems = 0;
    for (u32 i = 0; i <= KELTO_HUFFMAN_MAX_CODE_LENGTH; ++i)
    {
        iSum += aiLengthCounts[i] * (HUFFMAN_GOAL >> i);
        iItems += aiLengthCounts[i];
    }
    KELTO_ASSERT(iItems <= HUFFMAN_GOAL, "");
    // Leaves clamped to 11 bits can claim more than the whole table. Lengthening a code from i to
    // 11 bits frees 2^(11 - i) - 1 entries. With 5 entries too many and two 10-bit codes, both
    // move and free 2, then one 9-bit code moves and frees the last 3.
    while (iSum > HUFFMAN_GOAL)
    {
        for (s32 i = (s32)KELTO_HUFFMAN_MAX_CODE_LENGTH - 1; i >= 1 && iSum > HUFFMAN_GOAL; --i)
        {
            if (aiLengthCounts[i] <= 0)
                continue;
            const s32 iCost = (1 << (KELTO_HUFFMAN_MAX_CODE_LENGTH - i)) - 1;
            // Rounded up, so the last move may free more than needed; the loop below spends the
            // surplus.
            s32 iMove = (iSum - HUFFMAN_GOAL + iCost - 1) / iCost;
            if (iMove > aiLengthCounts[i])
                iMove = aiLengthCounts[i];
            aiLengthCounts[i] -= iMove;
            aiLengthCounts[KELTO_HUFFMAN_MAX_CODE_LENGTH] += iMove;
            iSum -= iCost * iMove;
        }
    }
    // Shortens codes with the entries left over. With a slack of 1, the only affordable move is
    // one code from 11 to 10 bits.
    s32 iSlack = HUFFMAN_GOAL - iSum;
    for (u32 i = 1; i <= KELTO_HUFFMAN_MAX_CODE_LENGTH && iSlack > 0; ++i)
    {
        for (u32 j = i + 1; j <= KELTO_HUFFMAN_MAX_CODE_LENGTH; ++j)
        {
            const s32 iCost = (1 << (KELTO_HUFFMAN_MAX_CODE_LENGTH - i)) - (1 << (KELTO_HUFFMAN_MAX_CODE_LENGTH - j));
            // The cost grows with j, so no longer code can be afforded either.
            if (iSlack < iCost)
                break;
            if (aiLengthCounts[j] > 0)
            {
                s32 iMove = iSlack / iCost;
                if (iMove > aiLengthCounts[j])
                    iMove = aiLengthCounts[j];
                aiLengthCounts[j] -= iMove;
                aiLengthCounts[i] += iMove;
                iSlack -= iCost * iMove;
            }
        }
    }
}

} // namespace

// On failure neither the package nor the stream position is written, though bytes further on in
// the buffer may already be overwritten.
bool Kelto_Huffman_Compress(const void* pData, u32 uSize, u32* puTotalSize, Kelto_Chunk_Memory_Stream& xStream)
{
    HuffmanSymbolRecord* pxRecords =
        static_cast<HuffmanSymbolRecord*>(KELTO_ALLOCATE(sizeof(HuffmanSymbolRecord) * HUFFMAN_RECORDS));
    HuffmanTreeNode* pxNodes = static_cast<HuffmanTreeNode*>(KELTO_ALLOCATE(sizeof(HuffmanTreeNode) * HUFFMAN_NODES));
    s32* aiLengthCounts = static_cast<s32*>(KELTO_ALLOCATE(sizeof(s32) * (KELTO_HUFFMAN_MAX_CODE_LENGTH + 1)));
    HuffmanCodeRecord* pxCodes =
        static_cast<HuffmanCodeRecord*>(KELTO_ALLOCATE(sizeof(HuffmanCodeRecord) * HUFFMAN_RECORDS));
    auto FreeWorkAreas = [&]() {
        KELTO_DEALLOCATE(pxRecords);
        KELTO_DEALLOCATE(pxNodes);
        KELTO_DEALLOCATE(aiLengthCounts);
        KELTO_DEALLOCATE(pxCodes);
    };
    if (!pxRecords || !pxNodes || !aiLengthCounts || !pxCodes)
    {
        FreeWorkAreas();
        return false;
    }

    // Byte frequencies; record 256 is the end symbol.
    for (u32 u = 0; u < HUFFMAN_RECORDS; ++u)
        pxRecords[u] = {(s32)u, 0};
    const u8* pucData = static_cast<const u8*>(pData);
    for (u32 u = 0; u < uSize; ++u)
        ++pxRecords[pucData[u]].uCount;
    std::qsort(pxRecords, HUFFMAN_RECORDS, sizeof(HuffmanSymbolRecord), CompareRecords);

    // Tree: leaves 0..256 in sorted order; the two lightest entries of the queue are joined
    // and the new node goes behind every entry of a weight not above its own.
    s32 aiQueue[HUFFMAN_RECORDS];
    for (u32 u = 0; u < HUFFMAN_RECORDS; ++u)
    {
        // Bytes that never occur keep their leaf with weight 0, so all 257 records get a code,
        // even for empty data.
        pxNodes[u] = {-1, -1, -1, pxRecords[u].uCount};
        aiQueue[u] = (s32)u;
    }
    u32 uHead = 0;
    u32 uTail = HUFFMAN_RECORDS;
    u32 uNextNode = HUFFMAN_RECORDS;
    for (u32 uJoin = 0; uJoin < HUFFMAN_RECORDS - 1; ++uJoin)
    {
        const s32 iLeft = aiQueue[uHead];
        const s32 iRight = aiQueue[uHead + 1];
        uHead += 2;
        const s32 iNode = (s32)uNextNode++;
        pxNodes[iNode] = {iLeft, iRight, -1, pxNodes[iLeft].uWeight + pxNodes[iRight].uWeight};
        pxNodes[iLeft].iParent = iNode;
        pxNodes[iRight].iParent = iNode;
        // Finds the first entry heavier than the new node. Going behind equal weights keeps the
        // tree shallow. For weights 1, 1, 2, 3 the joined 2 lands between the old 2 and the 3.
        u32 uLow = uHead, uHigh = uTail;
        while (uLow < uHigh)
        {
            const u32 uMid = (uLow + uHigh) / 2;
            if (pxNodes[aiQueue[uMid]].uWeight <= pxNodes[iNode].uWeight)
                uLow = uMid + 1;
            else
                uHigh = uMid;
        }
        // The queue only shrinks from the front, so there is room to shift back by one.
        --uHead;
        for (u32 u = uHead; u < uLow - 1; ++u)
            aiQueue[u] = aiQueue[u + 1];
        aiQueue[uLow - 1] = iNode;
    }

    std::memset(aiLengthCounts, 0, sizeof(s32) * (KELTO_HUFFMAN_MAX_CODE_LENGTH + 1));
    // Only the number of leaves per depth is kept. Which record gets which length is decided later
    // by its rank, so the limiter may shift counts freely.
    for (u32 u = 0; u < HUFFMAN_RECORDS; ++u)
    {
        u32 uDepth = 0;
        for (s32 i = pxNodes[u].iParent; i >= 0; i = pxNodes[i].iParent)
            ++uDepth;
        if (uDepth > KELTO_HUFFMAN_MAX_CODE_LENGTH)
            uDepth = KELTO_HUFFMAN_MAX_CODE_LENGTH;
        ++aiLengthCounts[uDepth];
    }
    LimitCodeLengths(aiLengthCounts);

    // Canonical codes, shortest to the most frequent records (record 256 first).
    std::memset(pxCodes, 0, sizeof(HuffmanCodeRecord) * HUFFMAN_RECORDS);
    // Codes are assigned by rank but looked up by byte value while encoding, hence this second
    // table.
    HuffmanCodeRecord axBySymbol[HUFFMAN_RECORDS] = {};
    {
        u32 uCode = 0;
        s32 iRecord = (s32)HUFFMAN_RECORDS - 1;
        bool bComplete = false;
        for (u32 uLength = 1; uLength <= KELTO_HUFFMAN_MAX_CODE_LENGTH && !bComplete; ++uLength)
        {
            for (s32 i = 0; i < aiLengthCounts[uLength] && !bComplete && iRecord >= 0; ++i)
            {
                pxCodes[iRecord] = {uLength, uCode};
                axBySymbol[pxRecords[iRecord].iSymbol] = pxCodes[iRecord];
                --iRecord;
                // The same carry as in Reset, which rebuilds these codes from the counts alone.
                s32 iBit = (s32)uLength - 1;
                while (iBit >= 0 && (uCode & (1u << iBit)))
                {
                    uCode &= ~(1u << iBit);
                    --iBit;
                }
                if (iBit < 0)
                    bComplete = true;
                else
                    uCode |= 1u << iBit;
            }
        }
    }

    // The bit stream goes straight into the stream's buffer, 308 bytes past its position.
    const u64 uStart = (u64)xStream.GetPosition() + KELTO_HUFFMAN_PACKAGE_SIZE;
    const u64 uCapacity = xStream.GetMemorySize();
    u8* pucBuffer = xStream.GetBuffer();
    u64 uOffset = uStart;
    u64 uBits = 0;
    u32 uBitCount = 0;
    bool bFits = uStart <= uCapacity;
    for (u32 u = 0; u <= uSize && bFits; ++u)
    {
        // Every data byte, then the end symbol; each code starts with its first bit.
        const HuffmanCodeRecord& xCode = axBySymbol[u < uSize ? pucData[u] : 256];
        uBits |= (u64)xCode.uCode << uBitCount;
        uBitCount += xCode.uLength;
        const bool bLast = u == uSize;
        // At most 31 bits are carried over and 11 added, so the buffer cannot overflow. After the
        // last symbol the rest is flushed in whole words: 40 remaining bits become two words, the
        // second padded with zeros.
        while (uBitCount >= 32 || (bLast && uBitCount > 0))
        {
            if (uOffset + 4 > uCapacity)
            {
                bFits = false;
                break;
            }
            const u32 uWord = (u32)uBits;
            std::memcpy(pucBuffer + uOffset, &uWord, 4);
            uOffset += 4;
            uBits >>= 32;
            uBitCount = uBitCount > 32 ? uBitCount - 32 : 0;
        }
    }
    if (!bFits)
    {
        FreeWorkAreas();
        return false;
    }

    const u32 uStreamBytes = (u32)(uOffset - uStart);
    // Written last, once the stream size is known. The fields take 4 + 4 + 44 + 256 = 308 bytes
    // and fill exactly the gap left before the bit stream.
    xStream << uStreamBytes << uSize;
    for (u32 i = 1; i <= KELTO_HUFFMAN_MAX_CODE_LENGTH; ++i)
        xStream << (s32)aiLengthCounts[i];
    for (u32 u = 1; u < HUFFMAN_RECORDS; ++u)
        xStream << (u8)pxRecords[u].iSymbol;
    if (puTotalSize)
        *puTotalSize = uStreamBytes + KELTO_HUFFMAN_FILE_HEADER_SIZE;
    FreeWorkAreas();
    return true;
}

bool Kelto_Huffman_CompressToMemory(const void* pData, u32 uSize, u8** ppucOut, u32* puTotalSize,
                                    bool bSwapEndianness)
{
    *ppucOut = nullptr;
    if (uSize > 0xFFFFFFFFu - KELTO_HUFFMAN_FILE_HEADER_SIZE)
        return false;
    // The magic and the package use up the extra 316 bytes, so the bit stream may be no larger
    // than the input. Data that does not shrink enough makes the call return false, as does empty
    // input, whose single code already needs a 4-byte word.
    const u32 uBufferSize = uSize + KELTO_HUFFMAN_FILE_HEADER_SIZE;
    u8* pucBuffer = static_cast<u8*>(KELTO_ALLOCATE(uBufferSize));
    if (!pucBuffer)
        return false;
    bool bDone = false;
    u32 uTotal = 0;
    {
        Kelto_Chunk_Memory_Stream xStream(uBufferSize, (void*)pucBuffer);
        KELTO_ASSERT(!bSwapEndianness, "Not supported outside tools builds.");
        xStream.Write(8, "KeltoCmp");
        bDone = Kelto_Huffman_Compress(pData, uSize, &uTotal, xStream);
    }
    if (!bDone)
    {
        KELTO_DEALLOCATE(pucBuffer);
        return false;
    }
    *ppucOut = pucBuffer;
    if (puTotalSize)
        *puTotalSize = uTotal;
    return true;
}

// The output pointer is set whenever the buffer was allocated, even if decoding stops early. The
// caller must compare the result with the expected size and free the buffer in either case.
u32 Kelto_Huffman_DecompressToMemory(const void* pPackage, u32 uAvailableBytes, u8** ppucOut)
{
    *ppucOut = nullptr;
    Kelto_HuffmanDecompressor* pxDecompressor = KELTO_NEW Kelto_HuffmanDecompressor;
    if (!pxDecompressor)
        return 0;
    pxDecompressor->OpenFromMemory(pPackage, uAvailableBytes);
    const u32 uSize = pxDecompressor->GetUncompressedSize();
    u32 uDecoded = 0;
    // A stream of n bytes decodes to at most 32 n bytes: never allocate more than that.
    const u64 uBound = ((u64)uAvailableBytes + 4) * 32;
    // Read takes a signed count, hence the limit of 0x7FFFFFFF.
    if (uSize && uSize <= 0x7FFFFFFFu && uSize <= uBound)
    {
        u8* pucOut = static_cast<u8*>(KELTO_ALLOCATE(uSize));
        if (pucOut)
        {
            uDecoded = (u32)pxDecompressor->Read(pucOut, (s32)uSize);
            *ppucOut = pucOut;
        }
    }
    delete pxDecompressor;
    return uDecoded;
}
