/*
 * Holds the loaded subtitle videos in one hash table and turns a video ID and a time into
 * localised text with a fade. Initialise installs a chunk target, and every table that target
 * receives goes to Replace, which frees the old videos before taking ownership of the new ones.
 * DrawSubtitle joins the time lookup to DrawText, which filters the text and draws it.
 */
#include "kelto/independent/cutscene/kelto_fmvsubtitles.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{
const f32 FADE_TIME = 0.25f;

// Built on the first call, so its use does not depend on the order in which static objects are
// constructed.
Kelto_Collection_HashTable<u32, Kelto_FMVSubtitle_FMV*>& Table()
{
    static Kelto_Collection_HashTable<u32, Kelto_FMVSubtitle_FMV*> s_xTable(Kelto_FMVSubtitles::NUM_BUCKETS);
    return s_xTable;
}

Kelto_FMVSubtitles::FilterHook s_pfnFilter = nullptr;

class ChunkTarget : public Kelto_Chunk_FMVSubtitlesTarget
{
public:
    void ReplaceSubtitles(Kelto_FMVSubtitle_Table xTable) override { Kelto_FMVSubtitles::Replace(std::move(xTable)); }
};
ChunkTarget s_xChunkTarget;
} // namespace

void Kelto_FMVSubtitles::Initialise() { Kelto_Chunk_FMVSubtitlesTarget::Install(&s_xChunkTarget); }

void Kelto_FMVSubtitles::Shutdown()
{
    Clear();
    // A target installed by someone else in the meantime stays in place.
    if (Kelto_Chunk_FMVSubtitlesTarget::GetInstance() == &s_xChunkTarget)
        Kelto_Chunk_FMVSubtitlesTarget::Install(nullptr);
}

void Kelto_FMVSubtitles::Clear()
{
    Kelto_Collection_HashTable<u32, Kelto_FMVSubtitle_FMV*>& rxTable = Table();
    // The table holds owning raw pointers, so the videos are deleted before the entries that lead
    // to them are dropped.
    for (auto it = rxTable.Begin(); it != rxTable.End(); ++it)
        delete *it.GetData();
    rxTable.Clear();
}

void Kelto_FMVSubtitles::Replace(Kelto_FMVSubtitle_Table xTable)
{
    Clear();
    for (std::unique_ptr<Kelto_FMVSubtitle_FMV>& pxVideo : xTable.m_apxVideos)
    {
        // The first video with a given ID wins; a later duplicate stays with its unique_ptr and is
        // freed along with xTable.
        if (!pxVideo || Table().Contains(pxVideo->m_uVideoID))
            continue;
        // Ownership passes only once Insert reports success, so a refused video is still freed.
        if (Table().Insert(pxVideo->m_uVideoID, pxVideo.get()))
            pxVideo.release();
    }
}

u32 Kelto_FMVSubtitles::GetNumberOfVideos() { return Table().GetSize(); }

const Kelto_UnicodeChar* Kelto_FMVSubtitles::GetSubtitle(u32 uVideoID, f32 fTime, f32* pfAlpha)
{
    Kelto_FMVSubtitle_FMV** ppxVideo = Table().Find(uVideoID);
    if (!ppxVideo || !*ppxVideo)
        return nullptr;
    for (const Kelto_FMVSubtitle_Line& rxLine : (*ppxVideo)->m_axLines)
    {
        if (!(rxLine.m_fStartTime < fTime && fTime < rxLine.m_fEndTime))
            continue;
        // Fades in and out over FADE_TIME: a line from 2.0 to 4.0 gives 0.1 / 0.25 = 0.4 at 2.1
        // and is capped at 1 by 3.0. A line shorter than twice FADE_TIME never reaches full alpha.
        if (pfAlpha)
            *pfAlpha = std::min(1.0f, std::min(fTime - rxLine.m_fStartTime, rxLine.m_fEndTime - fTime) / FADE_TIME);
        return Kelto_HashedLocalisedText::GetString(KELTO_FMVSUBTITLES_TEXT_PAGE, rxLine.m_uTextHash);
    }
    return nullptr;
}

void Kelto_FMVSubtitles::DrawSubtitle(u32 uVideoID, f32 fTime)
{
    f32 fAlpha = 1.0f;
    if (const Kelto_UnicodeChar* wszText = GetSubtitle(uVideoID, fTime, &fAlpha))
        DrawText(wszText, fAlpha);
}

void Kelto_FMVSubtitles::DrawText(const Kelto_UnicodeChar* wszText, f32 fAlpha)
{
    if (!wszText)
        return;
    // A leading brace is dropped and lets the text past the filter; other text needs a yes from
    // the hook or, without one, from the project.
    if (wszText[0] == u'}')
        ++wszText;
    else if (!(s_pfnFilter ? s_pfnFilter(wszText) : Project_ShowSubtitleCharacter(wszText)))
        return;
    Talmor_SubtitleRect xRect = {};
    Project_GetSubtitleRect(&xRect);
    const u32 uColour = Project_GetSubtitleColour();
    // The fade scales the colour's own top byte: 0xFF at 0.4 becomes 102, and the low 24 bits are
    // kept.
    const u32 uAlpha = (u32)std::lrintf((f32)(uColour >> 24) * fAlpha) & 0xFFu;
    Kelto_Cutscene_Hooks& rxHooks = Kelto_Cutscene_Hooks::Get();
    rxHooks.DrawText(Project_GetSubtitleFont(), wszText, 0.075f, xRect.fTop, 0.925f, 1.0f, 0.0f, 0.0f, 0.8f,
                     Project_GetSubtitleScale(), (uColour & 0x00FFFFFFu) | (uAlpha << 24), 4u | 0x2181u);
    rxHooks.End2D();
}

void Kelto_FMVSubtitles::SetFilterHook(FilterHook pfnFilter) { s_pfnFilter = pfnFilter; }
