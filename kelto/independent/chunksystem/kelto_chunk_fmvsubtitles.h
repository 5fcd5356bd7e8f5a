#ifndef KELTO_CHUNK_FMVSUBTITLES_H
#define KELTO_CHUNK_FMVSUBTITLES_H

// "SUBT" version 1 (read from the file handle; a 16-byte header): the subtitles of videos and
// cutscenes, per video ID a list of lines, each a localised text hash shown between two times.
// A chunk replaces the whole table. The subtitle system is reached through
// Kelto_Chunk_FMVSubtitlesTarget; until it is installed the table read is checked and dropped.

#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

static const u32 KELTO_CHUNK_FMVSUBTITLES_VERSION = 1;

struct Kelto_FMVSubtitle_Line
{
    static constexpr s32 iCURRENT_VERSION = 1;
    // In the subtitle page of the hashed localised text.
    u32 m_uTextHash = 0;
    f32 m_fStartTime = 0.0f;
    f32 m_fEndTime = 0.0f;
};
static_assert(sizeof(Kelto_FMVSubtitle_Line) == 12, "a subtitle line is kept as a 12-byte record");

struct Kelto_FMVSubtitle_FMV
{
    static constexpr s32 iCURRENT_VERSION = 1;
    u32 m_uVideoID = 0;
    // In file order.
    std::vector<Kelto_FMVSubtitle_Line> m_axLines;
};

// The table a chunk builds: one entry per video ID, the first stored one kept.
struct Kelto_FMVSubtitle_Table
{
    std::vector<std::unique_ptr<Kelto_FMVSubtitle_FMV>> m_apxVideos;

    const Kelto_FMVSubtitle_FMV* FindVideo(u32 uVideoID) const;
    // False, the table unchanged, when the ID is already there.
    bool Insert(std::unique_ptr<Kelto_FMVSubtitle_FMV> pxVideo);
};

// What the reader needs of the subtitle system (Kelto_FMVSubtitles::Clear and its table).
class Kelto_Chunk_FMVSubtitlesTarget
{
public:
    virtual ~Kelto_Chunk_FMVSubtitlesTarget() {}
    // Clears the table and takes the chunk's in its place.
    virtual void ReplaceSubtitles(Kelto_FMVSubtitle_Table xTable) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_FMVSubtitlesTarget* pxTarget);
    static Kelto_Chunk_FMVSubtitlesTarget* GetInstance();
};

struct Kelto_Chunk_FMVSubtitles
{
    static constexpr u32 RECORD_SIZE = 16;

    Kelto_Chunk_Header m_xHeader;

    // Reads the body whole; false when a count does not fit the chunk (the table is then left
    // as it was).
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_FMVSubtitles) == 16, "the subtitle header record is 16 bytes of the file");

#endif
