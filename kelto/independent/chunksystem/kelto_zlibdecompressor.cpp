/*
 * Turns a zlib stream from a file or from memory into plain bytes on demand. Both ways of opening
 * fill the header words and call StartStream; Read then alternates between handing out pending
 * bytes, refilling the input and calling inflate. Small reads go through the output buffer, whose
 * unread rest stays in m_xPending for the next call, and large ones bypass it. Opening again
 * closes the previous stream first, and the two buffers are reused until destruction.
 */
#include "kelto/independent/chunksystem/kelto_zlibdecompressor.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

Kelto_ZlibDecompressor::Kelto_ZlibDecompressor()
    : m_pucMemorySource(nullptr), m_iFileHandle(KELTO_INVALID_HANDLE), m_auHeader{0, 0, 0}, m_pucInput(nullptr),
      m_pucOutput(nullptr), m_uCompressedBytesToRead(0), m_bOpen(false)
{
    std::memset(&m_xZlibStream, 0, sizeof(m_xZlibStream));
    m_pucInput = static_cast<u8*>(KELTO_ALLOCATE(KELTO_ZLIB_INPUT_BUFFER_SIZE));
    m_pucOutput = static_cast<u8*>(KELTO_ALLOCATE(KELTO_ZLIB_OUTPUT_BUFFER_SIZE));
}

Kelto_ZlibDecompressor::~Kelto_ZlibDecompressor()
{
    // A stream still running would otherwise keep zlib's state alive.
    Close();
    KELTO_DEALLOCATE(m_pucInput);
    KELTO_DEALLOCATE(m_pucOutput);
}

void Kelto_ZlibDecompressor::Open(s32 iFileHandle)
{
    // Ends a running stream first, because StartStream wipes m_xZlibStream and zlib's state could
    // then no longer be released.
    Close();
    m_pucMemorySource = nullptr;
    m_iFileHandle = iFileHandle;
    u8 aucHeader[KELTO_ZLIB_HEADER_SIZE] = {};
    if (!Kelto_FileAccess::Platform_ReadData(iFileHandle, aucHeader, KELTO_ZLIB_HEADER_SIZE))
        std::memset(aucHeader, 0, sizeof(aucHeader));  // no header: an empty stream
    // Word 1 is the compressed size that limits the input; word 2 is reported but does not limit
    // Read.
    std::memcpy(m_auHeader, aucHeader, sizeof(m_auHeader));
    StartStream();
}

void Kelto_ZlibDecompressor::OpenFromMemory(const void* pHeader, u32 uAvailableBytes)
{
    Close();
    std::memset(m_auHeader, 0, sizeof(m_auHeader));
    if (uAvailableBytes >= KELTO_ZLIB_HEADER_SIZE)
        std::memcpy(m_auHeader, pHeader, sizeof(m_auHeader));
    m_pucMemorySource = static_cast<const u8*>(pHeader) + KELTO_ZLIB_HEADER_SIZE;
    // Set before StartStream, which uses the handle to decide whether compressed bytes are to be
    // fetched from a file.
    m_iFileHandle = KELTO_INVALID_HANDLE;
    StartStream();
    if (!m_bOpen)
        return;
    const u32 uAvailable = uAvailableBytes >= KELTO_ZLIB_HEADER_SIZE ? uAvailableBytes - KELTO_ZLIB_HEADER_SIZE : 0;
    // The stream is read in place, so the caller's memory must stay valid until reading is over.
    m_xZlibStream.next_in = const_cast<Bytef*>(m_pucMemorySource);
    // The smaller bound wins: a header claiming 500 bytes in a 112-byte block gives 100, the bytes
    // behind the header.
    m_xZlibStream.avail_in = m_auHeader[1] < uAvailable ? m_auHeader[1] : uAvailable;
    // With nothing left to fetch, Read stops once the memory is consumed and does not turn to a
    // file.
    m_uCompressedBytesToRead = 0;
}

void Kelto_ZlibDecompressor::StartStream()
{
    m_xPending.m_pucNext = m_pucOutput;
    m_xPending.m_uBytes = 0;
    // Zeroed allocator fields make zlib use its default allocation, and no input is offered yet.
    std::memset(&m_xZlibStream, 0, sizeof(m_xZlibStream));
    m_uCompressedBytesToRead = m_iFileHandle != KELTO_INVALID_HANDLE ? m_auHeader[1] : 0;
    // A zlib-format stream with an 8192-byte window: streams made with a larger window fail.
    if (inflateInit2(&m_xZlibStream, KELTO_ZLIB_WINDOW_BITS) == Z_OK)
    {
        m_bOpen = true;
        return;
    }
    KELTO_ASSERT(0, "Error opening zlib stream for decompression");
    m_bOpen = false;
}

// Ends the inflate state but leaves the file handle open for its owner. The header sizes stay
// readable, and a second call does nothing.
void Kelto_ZlibDecompressor::Close()
{
    if (!m_bOpen)
        return;
    inflateEnd(&m_xZlibStream);
    m_bOpen = false;
    // Nothing is left to read from a closed stream, by any path.
    m_xPending.m_uBytes = 0;
}

u32 Kelto_ZlibDecompressor::Read(void* pDestination, u32 uBytes)
{
    if (uBytes == 0)
        return 0;
    if (!m_bOpen)
    {
        KELTO_ASSERT(0, "Zlib stream not open - can't decompress anything");
        return 0;
    }

    u8* pucDestination = static_cast<u8*>(pDestination);
    u32 uRemaining = uBytes;
    bool bDirect = false;
    // Each pass delivers pending bytes, then inflates more. Read(100) on a fresh stream may fill
    // the 16384-byte buffer, copy 100 on the next pass and leave 16284 pending.
    for (;;)
    {
        if (!bDirect)
        {
            if (m_xPending.m_uBytes)
            {
                const u32 uCopy = m_xPending.m_uBytes < uRemaining ? m_xPending.m_uBytes : uRemaining;
                std::memcpy(pucDestination, m_xPending.m_pucNext, uCopy);
                pucDestination += uCopy;
                m_xPending.m_pucNext += uCopy;
                m_xPending.m_uBytes -= uCopy;
                uRemaining -= uCopy;
                if (uRemaining == 0)
                    return uBytes;
            }
            // The pending bytes are used up here, so the output buffer may be overwritten. With
            // 300 pending, a read of 40000 copies those and inflates the other 39700 directly.
            if (uRemaining <= KELTO_ZLIB_OUTPUT_BUFFER_SIZE)
            {
                m_xZlibStream.next_out = m_pucOutput;
                m_xZlibStream.avail_out = KELTO_ZLIB_OUTPUT_BUFFER_SIZE;
            }
            else
            {
                // Large reads inflate straight into the caller's memory.
                m_xZlibStream.next_out = pucDestination;
                m_xZlibStream.avail_out = uRemaining;
                // Stays set for the rest of the call: zlib advances next_out itself, and setting
                // it again would break the sequence.
                bDirect = true;
            }
        }
        else
        {
            uRemaining = m_xZlibStream.avail_out;
        }

        // Refilled when fully consumed, since new data overwrites the input buffer. A compressed
        // size of 20000 arrives as 8192, 8192 and 3616 bytes.
        if (m_xZlibStream.avail_in == 0)
        {
            const u32 uChunk = m_uCompressedBytesToRead < KELTO_ZLIB_INPUT_BUFFER_SIZE ? m_uCompressedBytesToRead
                                                                                     : KELTO_ZLIB_INPUT_BUFFER_SIZE;
            if (uChunk == 0)
                return uBytes - uRemaining;
            KELTO_ASSERT(m_iFileHandle != KELTO_INVALID_HANDLE, "");
            if (m_iFileHandle == KELTO_INVALID_HANDLE ||
                !Kelto_FileAccess::Platform_ReadData(m_iFileHandle, m_pucInput, uChunk))
            {
                KELTO_ASSERTF(0, "Error reading file for decompression\nFile : %s",
                              Kelto_FileAccess::GetFileName(m_iFileHandle));
                return uBytes - uRemaining;
            }
            m_uCompressedBytesToRead -= uChunk;
            m_xZlibStream.next_in = m_pucInput;
            m_xZlibStream.avail_in = uChunk;
        }

        // Kept to tell whether this call produced anything, which decides below if a finished
        // stream has more to deliver.
        const uInt uRoomBefore = m_xZlibStream.avail_out;
        const int iResult = inflate(&m_xZlibStream, Z_NO_FLUSH);
        const u32 uProduced = uRoomBefore - m_xZlibStream.avail_out;
        if (bDirect)
            uRemaining = m_xZlibStream.avail_out;
        if (iResult != Z_OK && iResult != Z_STREAM_END)
        {
            KELTO_ASSERT(0, "Error decompressing");
            // Bytes in the output buffer have not been counted as delivered and are dropped; bytes
            // inflated directly are already in the caller's memory and count in the result.
            if (!bDirect)
            {
                m_xPending.m_pucNext = m_pucOutput;
                m_xPending.m_uBytes = 0;
            }
            return uBytes - uRemaining;
        }
        // An end that still produced bytes goes on, so that those are delivered first.
        if (iResult == Z_STREAM_END && uProduced == 0)
            return uBytes - uRemaining;
        KELTO_ASSERT(m_xZlibStream.avail_in == 0 || m_xZlibStream.avail_out == 0,
                     "Zlib decompression not behaving as I'm expecting");
        if (bDirect)
        {
            if (m_xZlibStream.avail_out == 0)
                return uBytes;
            continue;
        }
        // The new bytes become pending, and the next pass copies them out.
        m_xPending.m_pucNext = m_pucOutput;
        m_xPending.m_uBytes = KELTO_ZLIB_OUTPUT_BUFFER_SIZE - m_xZlibStream.avail_out;
    }
}
