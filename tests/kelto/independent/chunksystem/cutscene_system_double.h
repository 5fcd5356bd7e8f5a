/*
 * Records what the cutscene and FMV subtitle chunk readers do, by installing one object as the
 * target of both from construction to destruction. The Create calls answer whether a kind is
 * accepted, and two of them also park an object for the read that follows: CreateCutscene for
 * ReadCutsceneClassWords, CreateEvent for ReadEvent. The records stay with the double, where a
 * test looks them up by cutscene name and index. The public switches and refusal sets affect a
 * load only if they are set before it.
 */
#ifndef CUTSCENE_SYSTEM_DOUBLE_H
#define CUTSCENE_SYSTEM_DOUBLE_H

// Stands in for the cutscene system, its factories and texture management while it lives:
// keeps every cutscene handed to it, finds the names it was told are stored, and refuses the
// kinds a test names.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutsceneevent.h"
#include "kelto/independent/chunksystem/kelto_chunk_fmvsubtitles.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_event.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

class CutsceneSystemDouble : public Kelto_Chunk_CutsceneTarget, public Kelto_Chunk_FMVSubtitlesTarget
{
public:
    CutsceneSystemDouble()
    {
        Kelto_Chunk_CutsceneTarget::Install(this);
        Kelto_Chunk_FMVSubtitlesTarget::Install(this);
    }
    ~CutsceneSystemDouble() override
    {
        // Null goes in rather than whatever target was there before, so a double that ends inside
        // another's lifetime does not put the outer one back.
        Kelto_Chunk_CutsceneTarget::Install(nullptr);
        Kelto_Chunk_FMVSubtitlesTarget::Install(nullptr);
    }

    bool FindCutscene(u32 uNameHash) override
    {
        if (m_auStored.count(uNameHash))
            return true;
        // A cutscene already handed over counts as present too, so a test need not list its hash
        // in m_auStored.
        for (const std::unique_ptr<Kelto_Cutscene_Record>& px : m_apxCutscenes)
            if (px->m_xName.GetHashID() == uNameHash)
                return true;
        return false;
    }
    // The cutscene factory's class (the game's), or the engine's, reads its own words.
    bool CreateCutscene(s32 iType, const Kelto_String& xName) override
    {
        // The class object is made even when m_bMakeCutscenes is false; that switch changes only
        // the answer.
        m_pxClass.reset(m_bGameClass ? Kelto_Cutscene::Create(iType, xName) : KELTO_NEW Kelto_Cutscene(xName));
        return m_bMakeCutscenes;
    }
    bool ReadCutsceneClassWords(Kelto_Chunk_Stream& rxBody, u32 uVersion) override
    {
        // Having no class object counts as success, with nothing read from the body.
        return !m_pxClass || m_pxClass->ReadFromChunkStream(rxBody, uVersion);
    }
    void AddCutscene(std::unique_ptr<Kelto_Cutscene_Record> pxCutscene) override
    {
        m_apxCutscenes.push_back(std::move(pxCutscene));
    }
    void OnCutsceneLoaded(Kelto_Cutscene_Record& rxCutscene) override { m_asLoaded.push_back(rxCutscene.m_xName.GetString()); }
    bool CreateActor(s32 iType, Kelto_Cutscene_Record&) override
    {
        return !m_aiRefusedActors.count(iType) && IsKnownActorType(iType);
    }
    bool CreateAttachment(s32 iType, Kelto_CutsceneActor_Record&) override
    {
        return !m_aiRefusedAttachments.count(iType) && IsKnownAttachmentType(iType);
    }
    // The game's event kinds first, as the cutscene system asks; a game kind reads its chunk.
    bool CreateEvent(u32 uType, Kelto_Cutscene_Record&) override
    {
        // Runs before the refusal check, so each call replaces m_pxGameEvent and an object left
        // from an earlier kind cannot reach ReadEvent.
        m_pxGameEvent.reset(Project_CreateCutsceneEvent((s32)uType, nullptr));
        return !m_auRefusedEvents.count(uType) && (m_pxGameEvent || IsKnownEventType(uType));
    }
    bool ReadEvent(Kelto_Chunk_Stream& rxBody, u32 uVersion, Kelto_Cutscene_Record& rxCutscene,
                   Kelto_CutsceneEvent_Record& rxEvent) override
    {
        // Moving the object out leaves m_pxGameEvent empty, so it serves one read and is freed on
        // return.
        std::unique_ptr<Kelto_Cutscene_Event> pxGame = std::move(m_pxGameEvent);
        return pxGame ? pxGame->ReadFromChunkStream(rxBody, uVersion, rxCutscene, rxEvent)
                      : Kelto_Chunk_CutsceneEvent::ReadBody(rxBody, uVersion, rxCutscene, rxEvent);
    }
    void PrepareTrack(Kelto_CutsceneTrack_Record&) override { ++m_iPreparedTracks; }
    // The offset lets a test tell a converted index from a raw one: 3 becomes 1003.
    s32 ConvertOriginalTextureIndex(s32 iIndex) override { return 1000 + iIndex; }
    void ReplaceSubtitles(Kelto_FMVSubtitle_Table xTable) override
    {
        m_xSubtitles = std::move(xTable);
        ++m_iSubtitleReplacements;
    }

    // The cutscene of that name handed over last; fails the test when there is none.
    Kelto_Cutscene_Record& Cutscene(const char* szName)
    {
        for (auto it = m_apxCutscenes.rbegin(); it != m_apxCutscenes.rend(); ++it)
            if ((*it)->m_xName == szName)
                return **it;
        // ADD_FAILURE does not end the test, so the returned reference still needs a live record;
        // all failed lookups share this one.
        static Kelto_Cutscene_Record s_xNone;
        ADD_FAILURE() << "no cutscene " << szName;
        return s_xNone;
    }
    Kelto_CutsceneActor_Record* Actor(const char* szCutscene, size_t uIndex)
    {
        Kelto_Cutscene_Record& rx = Cutscene(szCutscene);
        // An index past the end gives null without recording a failure, so the caller has to
        // check.
        return uIndex < rx.m_apxActors.size() ? rx.m_apxActors[uIndex].get() : nullptr;
    }
    Kelto_CutsceneEvent_Record* Event(const char* szCutscene, size_t uIndex)
    {
        Kelto_Cutscene_Record& rx = Cutscene(szCutscene);
        return uIndex < rx.m_apxEvents.size() ? rx.m_apxEvents[uIndex].get() : nullptr;
    }

    std::set<u32> m_auStored;
    bool m_bMakeCutscenes = true;
    bool m_bGameClass = true;
    std::set<s32> m_aiRefusedActors;
    std::set<s32> m_aiRefusedAttachments;
    std::set<u32> m_auRefusedEvents;
    std::vector<std::unique_ptr<Kelto_Cutscene_Record>> m_apxCutscenes;
    std::vector<std::string> m_asLoaded;
    int m_iPreparedTracks = 0;
    Kelto_FMVSubtitle_Table m_xSubtitles;
    int m_iSubtitleReplacements = 0;

private:
    std::unique_ptr<Kelto_Cutscene> m_pxClass;
    std::unique_ptr<Kelto_Cutscene_Event> m_pxGameEvent;
};

#endif
