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
        Kelto_Chunk_CutsceneTarget::Install(nullptr);
        Kelto_Chunk_FMVSubtitlesTarget::Install(nullptr);
    }

    bool FindCutscene(u32 uNameHash) override
    {
        if (m_auStored.count(uNameHash))
            return true;
        for (const std::unique_ptr<Kelto_Cutscene_Record>& px : m_apxCutscenes)
            if (px->m_xName.GetHashID() == uNameHash)
                return true;
        return false;
    }
    bool CreateCutscene(s32, const Kelto_String&, bool* pbGameClass) override
    {
        *pbGameClass = m_bGameClass;
        return m_bMakeCutscenes;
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
    bool CreateEvent(u32 uType, Kelto_Cutscene_Record&) override
    {
        return !m_auRefusedEvents.count(uType) && IsKnownEventType(uType);
    }
    void PrepareTrack(Kelto_CutsceneTrack_Record&) override { ++m_iPreparedTracks; }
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
        static Kelto_Cutscene_Record s_xNone;
        ADD_FAILURE() << "no cutscene " << szName;
        return s_xNone;
    }
    Kelto_CutsceneActor_Record* Actor(const char* szCutscene, size_t uIndex)
    {
        Kelto_Cutscene_Record& rx = Cutscene(szCutscene);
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
};

#endif
