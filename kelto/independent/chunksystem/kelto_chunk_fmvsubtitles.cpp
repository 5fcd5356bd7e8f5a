/*
 * Reads a subtitle chunk into a local table of videos, each with its timed lines, and hands the
 * table over in one move once the whole chunk has been read. The destination is a single installed
 * target, shared through a static pointer. A refused chunk never reaches the target, so an earlier
 * table is not replaced by half of a new one.
 */
#include "kelto/independent/chunksystem/kelto_chunk_fmvsubtitles.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Not owned: an installed target must stay alive until another one, or null, is installed.
Kelto_Chunk_FMVSubtitlesTarget* s_pxTarget = nullptr;

// A video entry is at least its version, ID and line count; a line its four words.
const u32 MINIMUM_VIDEO_BYTES = 12;
const u32 LINE_BYTES = 16;

bool ReadSubtitlesChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_FMVSubtitles xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xSubtitles(KELTO_CHUNK_ID('S', 'U', 'B', 'T'), &ReadSubtitlesChunk);
} // namespace

// Each video has its own allocation, so the pointer stays good when later inserts make the vector
// grow.
const Kelto_FMVSubtitle_FMV* Kelto_FMVSubtitle_Table::FindVideo(u32 uVideoID) const
{
    for (const std::unique_ptr<Kelto_FMVSubtitle_FMV>& pxVideo : m_apxVideos)
        if (pxVideo->m_uVideoID == uVideoID)
            return pxVideo.get();
    return nullptr;
}

bool Kelto_FMVSubtitle_Table::Insert(std::unique_ptr<Kelto_FMVSubtitle_FMV> pxVideo)
{
    // A video refused here is destroyed with the argument, as the caller has already given it up.
    if (!pxVideo || FindVideo(pxVideo->m_uVideoID))
        return false;
    m_apxVideos.push_back(std::move(pxVideo));
    return true;
}

void Kelto_Chunk_FMVSubtitlesTarget::Install(Kelto_Chunk_FMVSubtitlesTarget* pxTarget)
{
    s_pxTarget = pxTarget;
}

Kelto_Chunk_FMVSubtitlesTarget* Kelto_Chunk_FMVSubtitlesTarget::GetInstance()
{
    return s_pxTarget;
}

bool Kelto_Chunk_FMVSubtitles::Process(s32 iFileHandle) const
{
    const s32 Version = (s32)m_xHeader.m_uVersion;
    const s32 iCURRENT_VERSION = (s32)KELTO_CHUNK_FMVSUBTITLES_VERSION;
    KELTO_ASSERT(Version <= iCURRENT_VERSION, "Unknown chunk version for subtitles");
    KELTO_ASSERT(Version >= iCURRENT_VERSION, "FMV subtitle chunks are too old, re-export");

    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, RECORD_SIZE);
    Kelto_FMVSubtitle_Table xTable;
    u32 uVideos = 0;
    xBody >> uVideos;
    // The product needs 64 bits: 400000000 videos at 12 bytes are 4800000000, which in 32 bits
    // would wrap to 505032704 and could pass as a smaller size.
    if ((u64)uVideos * MINIMUM_VIDEO_BYTES > xBody.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Subtitles: %u videos do not fit the %u bytes left", uVideos, xBody.GetBytesLeft());
        return false;
    }
    for (u32 u = 0; u < uVideos; ++u)
    {
        s32 iVersionCheck = 0;
        std::unique_ptr<Kelto_FMVSubtitle_FMV> pxVideo = std::make_unique<Kelto_FMVSubtitle_FMV>();
        u32 uLines = 0;
        xBody >> iVersionCheck >> pxVideo->m_uVideoID >> uLines;
        KELTO_ASSERT(iVersionCheck <= Kelto_FMVSubtitle_FMV::iCURRENT_VERSION, "Unknown subtitle FMV version");
        // Checked before the resize, so memory is taken only for lines the chunk has room for: 100
        // lines need 1600 bytes left.
        if ((u64)uLines * LINE_BYTES > xBody.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "Subtitles: %u lines of video %u do not fit the %u bytes left", uLines,
                          pxVideo->m_uVideoID, xBody.GetBytesLeft());
            return false;
        }
        pxVideo->m_axLines.resize(uLines);
        for (Kelto_FMVSubtitle_Line& rxLine : pxVideo->m_axLines)
        {
            xBody >> iVersionCheck >> rxLine.m_uTextHash >> rxLine.m_fStartTime >> rxLine.m_fEndTime;
            KELTO_ASSERT(iVersionCheck <= Kelto_FMVSubtitle_Line::iCURRENT_VERSION, "Unknown subtitle line version");
        }
        // A repeated ID keeps the lines stored first.
        xTable.Insert(std::move(pxVideo));
    }
    // The reads in the loops are not checked one by one, so this test has to come before the table
    // is handed over.
    if (xBody.HasOverrun())
        return false;
    // The subtitle system clears its table and takes this one; without it the table is dropped.
    if (s_pxTarget)
        s_pxTarget->ReplaceSubtitles(std::move(xTable));
    return true;
}
