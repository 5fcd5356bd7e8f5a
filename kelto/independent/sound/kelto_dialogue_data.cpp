/*
 * Owns the dialogue records in four maps keyed by the hash of their names, and holds the logic by
 * which an event picks its lines. Chunk readers create records and level entities look them up
 * through two adapters installed before main. A bit mask in each entry tells which resource banks
 * hold the record; freeing a bank clears bits but deletes nothing. During play, GetNextLine
 * returns the line chosen by the call before, then picks the following one and requests its sound
 * ahead of time. ClearAll ends the life of the records and must release sounds while lines and
 * templates can still be found.
 */
#include "kelto/independent/sound/kelto_dialogue_data.h"

#include <map>
#include <memory>
#include <type_traits>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/sound/kelto_dialogueentity_dialoguesystem.h"
#include "kelto/independent/sound/kelto_audio_buffer.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_dialogue_flowgraph.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// A record and the resource banks it is present in (one bit per bank slot).
template <class T> struct DialogueEntry
{
    // Owned through a pointer, so the raw pointers handed out stay valid as the map grows, until
    // ClearAll or the remaking of a template.
    std::unique_ptr<T> m_px;
    u32 m_uBanks = 0;
};
// Ordered maps keep lookups by hash cheap and the walk order stable.
template <class T> using DialogueMap = std::map<u32, DialogueEntry<T>>;
DialogueMap<Kelto_Dialogue_Event>& Events()
{
    // Built on first call, which lets code that runs before main use the maps whatever the order
    // of static construction. The three maps below do the same.
    static DialogueMap<Kelto_Dialogue_Event> s_xMap;
    return s_xMap;
}
DialogueMap<Kelto_Dialogue_Line>& Lines()
{
    static DialogueMap<Kelto_Dialogue_Line> s_xMap;
    return s_xMap;
}
DialogueMap<Kelto_Dialogue_EventTemplate>& EventTemplates()
{
    static DialogueMap<Kelto_Dialogue_EventTemplate> s_xMap;
    return s_xMap;
}
DialogueMap<Kelto_Dialogue_LineTemplate>& LineTemplates()
{
    static DialogueMap<Kelto_Dialogue_LineTemplate> s_xMap;
    return s_xMap;
}

template <class T> void ForgetBank(DialogueMap<T>& rxMap, u32 uBankMask)
{
    // Drops the bit and leaves the entry in place, even when no bank is left.
    for (auto& rxEntry : rxMap)
        rxEntry.second.m_uBanks &= ~uBankMask;
}

// Hears of a freed bank so that a level read again finds its records as not yet present in its
// new bank. The records themselves stay until the system shuts down: playing dialogue and the
// events' play history outlive a level change.
class BankWatch : public Kelto_ResourceSet
{
public:
    BankWatch() : Kelto_ResourceSet("Dialogue Data") {}
    void GetEfficiencyReport(Kelto_ResourceSet_EfficiencyReport& xReport) const override
    {
        // Reports no buckets and no items, as this set watches banks and holds no resources
        // itself.
        Kelto_ResourceSet_ClassifyBuckets(nullptr, 0, 0, xReport);
    }
    void Verify() const override {}
    void FreeBank(int iBankSlot) override
    {
        const u32 uMask = Kelto_ResourceSet_GetBankMask(iBankSlot);
        ForgetBank(Events(), uMask);
        ForgetBank(Lines(), uMask);
        ForgetBank(EventTemplates(), uMask);
        ForgetBank(LineTemplates(), uMask);
    }
    // Clearing the resource sets leaves the dialogue records alone; ClearAll removes them.
    void Clear() override {}
};

// Uses find and not the index operator, which would insert an entry without a record; the loops in
// ResetPlayHistory and ClearAll dereference the record without a test. The banks are not looked
// at, so a record whose level is gone is still found.
template <class T> T* FindIn(DialogueMap<T>& rxMap, u32 uHash)
{
    typename DialogueMap<T>::iterator it = rxMap.find(uHash);
    return it == rxMap.end() ? nullptr : it->second.m_px.get();
}

// Events and their lines carry what was played, which outlives a level change.
template <class T> struct KeepsPlayHistory : std::false_type {};
template <> struct KeepsPlayHistory<Kelto_Dialogue_Event> : std::true_type {};
template <> struct KeepsPlayHistory<Kelto_Dialogue_Line> : std::true_type {};

// Finds or makes the record for a name. *ppxNew is set just when a record was made in this call,
// so the callers fill in defaults once and leave an existing definition untouched. pbExisted may
// be null.
template <class T>
T* CreateIn(DialogueMap<T>& rxMap, const char* szMapName, const char* szName, bool* pbExisted, T** ppxNew)
{
    const u32 uHash = Kelto_GetHashID(szName ? szName : "");
    const u32 uBankMask = Kelto_ResourceSet_GetBankMask(Kelto_Resource_System::PeekCurrentResourceBank());
    *ppxNew = nullptr;
    // May insert an empty entry; both ways out below leave it with a record.
    DialogueEntry<T>& rxEntry = rxMap[uHash];
    // A template in no bank any more is one its level's freeing would have destroyed: it holds no
    // play history, and the combined template record refuses a name it finds, so it is made anew.
    if (rxEntry.m_px && rxEntry.m_uBanks == 0 && !KeepsPlayHistory<T>::value)
        rxEntry.m_px.reset();
    // Read after the reset above, so a template that was dropped counts as new and gets its
    // defaults again.
    const bool bExisted = rxEntry.m_px != nullptr;
    if (pbExisted)
        *pbExisted = bExisted;
    if (bExisted)
    {
        // The first definition stays; the reader skips the later chunk.
        KELTO_ASSERTF((rxEntry.m_uBanks & uBankMask) == 0,
                      "Resource already present in this Resource Bank for Resource Set %s", szMapName);
        // An event whose bank was freed has no bits left. When its level is read into another
        // bank, the same record is returned with the new bank's bit, its play history intact.
        rxEntry.m_uBanks |= uBankMask;
        return rxEntry.m_px.get();
    }
    rxEntry.m_px.reset(new T);
    rxEntry.m_uBanks = uBankMask;
    *ppxNew = rxEntry.m_px.get();
    return rxEntry.m_px.get();
}

// Follows an event's line key to the line, its template and then the sound buffer. Null comes back
// when a step is missing or the template's m_bFlag is off; callers take that as nothing to load or
// unload.
Kelto_Audio_Buffer* DynamicBuffer(u32 uLineKey)
{
    const Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::FindLine(uLineKey);
    if (!pxLine)
        return nullptr;
    const Kelto_Dialogue_LineTemplate* pxTemplate = Kelto_Dialogue_Data::FindLineTemplate(pxLine->m_uLineTemplateKey);
    if (!pxTemplate || !pxTemplate->m_bFlag)
        return nullptr;
    return Kelto_Audio_System::GetSoundBuffer(pxLine->m_uSoundFileKey);
}

// The chunk readers and the level's dialogue entities reach the records through these.
class ChunkAdapter : public Kelto_Chunk_DialogueSystem
{
public:
    Kelto_Dialogue_Line* CreateLine(const char* szName, bool* pbExisted) override
    {
        return Kelto_Dialogue_Data::CreateLine(szName, pbExisted);
    }
    Kelto_Dialogue_Event* CreateEvent(const char* szName, bool* pbExisted) override
    {
        return Kelto_Dialogue_Data::CreateEvent(szName, pbExisted);
    }
    Kelto_Dialogue_EventTemplate* CreateEventTemplate(const char* szName, bool* pbExisted) override
    {
        return Kelto_Dialogue_Data::CreateEventTemplate(szName, pbExisted);
    }
    Kelto_Dialogue_LineTemplate* CreateLineTemplate(const char* szName, bool* pbExisted) override
    {
        return Kelto_Dialogue_Data::CreateLineTemplate(szName, pbExisted);
    }
    Kelto_Dialogue_Line* FindLine(u32 uKey) override { return Kelto_Dialogue_Data::FindLine(uKey); }
    // Restored playback belongs to Kelto_Dialogue_System and not to the maps here, so both values
    // are passed on unchanged.
    Kelto_Dialogue_ActiveLine* CreateActiveLine(u32 uEntry, s32 iHandle) override
    {
        return Kelto_Dialogue_System::CreateRestoredLine(uEntry, iHandle);
    }
    Kelto_Dialogue_ActiveEvent* CreateActiveEvent(u32 uEntry, s32 iHandle) override
    {
        return Kelto_Dialogue_System::CreateRestoredEvent(uEntry, iHandle);
    }
    void GetSavedState(std::vector<const Kelto_Dialogue_ActiveLine*>& rapxLines,
                       std::vector<const Kelto_Dialogue_ActiveEvent*>& rapxEvents) override
    {
        Kelto_Dialogue_System::GetSavedState(rapxLines, rapxEvents);
    }
    bool ValidateRestored() override { return Kelto_Dialogue_System::ValidateRestoredHandles(); }
};

class EntityAdapter : public Kelto_DialogueEntity_DialogueSystem
{
public:
    const Kelto_DialogueEntity_Event* FindEvent(u32 uEventHash) override
    {
        const Kelto_Dialogue_Event* pxEvent = Kelto_Dialogue_Data::FindEvent(uEventHash);
        if (!pxEvent)
            return nullptr;
        // The view is kept per hash in a map whose nodes do not move, so the returned pointer
        // stays valid. A later call with the same hash rewrites what it points to.
        Kelto_DialogueEntity_Event& rxView = m_xEvents[uEventHash];
        rxView.m_iPlayOrder = pxEvent->m_iPlaybackType;
        rxView.m_fRepeatDelay = pxEvent->m_fReplayInterval;
        rxView.m_ucChance = pxEvent->m_ucPlayChance;
        rxView.m_ucPriority = pxEvent->m_ucValue6;
        // The entity's field receives the key of the event template here.
        rxView.m_uMixerHash = pxEvent->m_uEventTemplateKey;
        // Emptied first, since the view may still hold the lines of an earlier lookup.
        rxView.m_auLineHashes.clear();
        for (const Kelto_Dialogue_EventLine& rxLine : pxEvent->m_axLines)
            rxView.m_auLineHashes.push_back(rxLine.m_uLineKey);
        return &rxView;
    }
    const Kelto_DialogueEntity_Line* FindLine(u32 uLineHash) override
    {
        const Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::FindLine(uLineHash);
        if (!pxLine)
            return nullptr;
        Kelto_DialogueEntity_Line& rxView = m_xLines[uLineHash];
        rxView.m_uHash = uLineHash;
        rxView.m_uSpeakerHash = pxLine->m_uLineValue;
        return &rxView;
    }
    Kelto_FlowGraph* CreateFlowGraph() override
    {
        // Each call makes a new graph and keeps no pointer to it, so its release is up to the
        // caller.
        return KELTO_NEW Kelto_Dialogue_FlowGraph;
    }

private:
    // Views are not erased when records go. The Find methods check the live record first, so a
    // leftover view is not returned.
    std::map<u32, Kelto_DialogueEntity_Event> m_xEvents;
    std::map<u32, Kelto_DialogueEntity_Line> m_xLines;
};

// Installed before main, so that levels load into the maps whether or not the audio
// systems have started.
struct Installer
{
    // The members are constructed before the constructor body passes their addresses on, and they
    // live as long as the program does.
    ChunkAdapter m_xChunk;
    EntityAdapter m_xEntity;
    // Made with the program, as every resource set is, so that its name is no leak at exit.
    BankWatch m_xBanks;
    Installer()
    {
        Kelto_Chunk_DialogueSystem::Install(&m_xChunk);
        Kelto_DialogueEntity_DialogueSystem::Install(&m_xEntity);
    }
};
Installer g_xDialogueInstaller;
} // namespace

Kelto_Dialogue_Event* Kelto_Dialogue_Data::CreateEvent(const char* szName, bool* pbExisted)
{
    Kelto_Dialogue_Event* pxNew = nullptr;
    Kelto_Dialogue_Event* px = CreateIn(Events(), "Dialogue Events", szName, pbExisted, &pxNew);
    if (pxNew)
    {
        pxNew->m_xName = szName;
        pxNew->m_uNameHash = Kelto_GetHashID(szName);
        // The event starts on the default template, so its key is set even if the reader supplies
        // none. An existing event keeps the key it has.
        pxNew->m_uEventTemplateKey = DEFAULT_TEMPLATE_HASH;
    }
    return px;
}

Kelto_Dialogue_Line* Kelto_Dialogue_Data::CreateLine(const char* szName, bool* pbExisted)
{
    Kelto_Dialogue_Line* pxNew = nullptr;
    Kelto_Dialogue_Line* px = CreateIn(Lines(), "Dialogue Lines", szName, pbExisted, &pxNew);
    if (pxNew)
    {
        pxNew->m_xName = szName;
        pxNew->m_uNameHash = Kelto_GetHashID(szName);
        // DynamicBuffer looks the template up through this key, so a new line follows the default
        // template until another key is written.
        pxNew->m_uLineTemplateKey = DEFAULT_TEMPLATE_HASH;
    }
    return px;
}

Kelto_Dialogue_EventTemplate* Kelto_Dialogue_Data::CreateEventTemplate(const char* szName, bool* pbExisted)
{
    Kelto_Dialogue_EventTemplate* pxNew = nullptr;
    Kelto_Dialogue_EventTemplate* px = CreateIn(EventTemplates(), "Dialogue Event Templates", szName, pbExisted, &pxNew);
    if (pxNew)
    {
        pxNew->m_xName = szName;
        // A template is identified by m_uKey, the hash it is also stored under, so a key held by
        // an event or line can be passed straight to the Find methods.
        pxNew->m_uKey = Kelto_GetHashID(szName);
    }
    return px;
}

Kelto_Dialogue_LineTemplate* Kelto_Dialogue_Data::CreateLineTemplate(const char* szName, bool* pbExisted)
{
    Kelto_Dialogue_LineTemplate* pxNew = nullptr;
    Kelto_Dialogue_LineTemplate* px = CreateIn(LineTemplates(), "Dialogue Line Templates", szName, pbExisted, &pxNew);
    if (pxNew)
    {
        pxNew->m_xName = szName;
        pxNew->m_uKey = Kelto_GetHashID(szName);
    }
    return px;
}

Kelto_Dialogue_Event* Kelto_Dialogue_Data::FindEvent(u32 uHash) { return FindIn(Events(), uHash); }
Kelto_Dialogue_Line* Kelto_Dialogue_Data::FindLine(u32 uHash) { return FindIn(Lines(), uHash); }
Kelto_Dialogue_EventTemplate* Kelto_Dialogue_Data::FindEventTemplate(u32 uHash) { return FindIn(EventTemplates(), uHash); }
Kelto_Dialogue_LineTemplate* Kelto_Dialogue_Data::FindLineTemplate(u32 uHash) { return FindIn(LineTemplates(), uHash); }

// Marks each event as not yet played. m_iNextLine is left alone, so an event goes on with the line
// already picked and requested. A last time of zero means that an interval of 30 has passed once
// the game time reaches 30.
void Kelto_Dialogue_Data::ResetPlayHistory()
{
    for (auto& rxEntry : Events())
    {
        rxEntry.second.m_px->m_iLastPlayedLine = -1;
        rxEntry.second.m_px->m_fLastPlayTime = 0.0f;
    }
}

// The order matters. Subtitles are ended while their lines exist, and ReleaseLine reaches the
// sound buffer through the line and line template maps, so the maps are emptied last.
void Kelto_Dialogue_Data::ClearAll()
{
    for (auto& rxEntry : Lines())
        Kelto_Dialogue_System::EndSubtitle(rxEntry.second.m_px.get());
    for (auto& rxEntry : Events())
        for (u32 u = 0; u < rxEntry.second.m_px->m_axLines.size(); ++u)
            rxEntry.second.m_px->ReleaseLine(u);
    Events().clear();
    Lines().clear();
    EventTemplates().clear();
    LineTemplates().clear();
}

// The pairs are searched in order and the first match wins if a character appears twice. A missing
// character gives KELTO_DIALOGUE_GUID_NONE.
u32 Kelto_Dialogue_Data::LookupCharacter(const Kelto_Dialogue_CharacterMap& rxMap, u32 uCharacterHash)
{
    for (const std::pair<u32, u32>& rxPair : rxMap)
        if (rxPair.first == uCharacterHash)
            return rxPair.second;
    return KELTO_DIALOGUE_GUID_NONE;
}

// Searches the second half of the pairs, the values LookupCharacter returns, and not the character
// hashes.
bool Kelto_Dialogue_Data::ContainsSpeaker(const Kelto_Dialogue_CharacterMap& rxMap, u32 uSpeakerGuid)
{
    for (const std::pair<u32, u32>& rxPair : rxMap)
        if (rxPair.second == uSpeakerGuid)
            return true;
    return false;
}

// Reads a version, a pair count and then the pairs. Just version 0 is accepted. On failure rxMap
// keeps its old content, but the stream has already moved past what was read.
bool Kelto_Dialogue_Data::ReadCharacterMap(Kelto_Chunk_Stream& rxStream, Kelto_Dialogue_CharacterMap& rxMap)
{
    u32 uVersion = 0;
    u32 uPairs = 0;
    rxStream >> uVersion;
    if (uVersion != 0)
        return false;
    rxStream >> uPairs;
    // Each pair takes 8 bytes. The product is made in 64 bits because 0x20000000 pairs would wrap
    // to 0 in 32 bits and pass the test. Checking before assign also keeps a damaged count from
    // causing a huge allocation.
    if ((u64)uPairs * 8u > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Dialogue character map: %u pairs do not fit the %u bytes left", uPairs,
                      rxStream.GetBytesLeft());
        return false;
    }
    rxMap.assign(uPairs, std::pair<u32, u32>(0, 0));
    for (std::pair<u32, u32>& rxPair : rxMap)
        rxStream >> rxPair.first >> rxPair.second;
    return true;
}

void Kelto_Dialogue_Data::WriteCharacterMap(Kelto_Chunk_Stream& rxStream, const Kelto_Dialogue_CharacterMap& rxMap)
{
    // The layout must match ReadCharacterMap: version 0, the count, then the pairs. Three pairs
    // take 4 + 4 + 24 = 32 bytes.
    rxStream << 0u << (u32)rxMap.size();
    for (const std::pair<u32, u32>& rxPair : rxMap)
        rxStream << rxPair.first << rxPair.second;
}

// ---------------------------------------------------------------------------------------------

u32 Kelto_Dialogue_Line::GetTextLength() const
{
    // Counts elements up to the first zero or the end of the array, so a subtitle without a
    // terminator is handled too.
    u32 u = 0;
    while (u < m_acSubtitle.size() && m_acSubtitle[u] != 0)
        ++u;
    return u;
}

const Kelto_Dialogue_EventLine* Kelto_Dialogue_Event::GetLine(u32 uIndex) const
{
    KELTO_ASSERT(uIndex < m_axLines.size(), "invalid event line index");
    // Where the assertion does not stop the program, a bad index gives null, which callers have to
    // expect.
    return uIndex < m_axLines.size() ? &m_axLines[uIndex] : nullptr;
}

bool Kelto_Dialogue_Event::HasReplayIntervalPassed() const
{
    // The limit is included: last played at 12 with an interval of 5, the event may play again
    // from 17 on.
    return Kelto_Timers::GetGameTime() - m_fLastPlayTime >= m_fReplayInterval;
}

bool Kelto_Dialogue_Event::RollProbability() const
{
    // A certain event draws no random number. Otherwise a chance of 30 passes for rolls 1 to 30
    // out of 100, and a chance of 0 fails because the lowest roll is 1.
    if (m_ucPlayChance == 100)
        return true;
    return (int)m_ucPlayChance >= Kelto_Random::GetInt(1, 100);
}

// Kept apart from GetNextLine, so choosing a line does not by itself start the replay interval.
void Kelto_Dialogue_Event::MarkPlayed()
{
    m_fLastPlayTime = Kelto_Timers::GetGameTime();
}

// Answers whether there is nothing to wait for. An index past the end and a line without a dynamic
// buffer both count as loaded, so an event with no lines passes the test in GetNextLine and is
// caught by the count there.
bool Kelto_Dialogue_Event::IsLineLoaded(u32 uIndex) const
{
    if (uIndex >= m_axLines.size())
        return true;
    const Kelto_Audio_Buffer* pxBuffer = DynamicBuffer(m_axLines[uIndex].m_uLineKey);
    return !pxBuffer || pxBuffer->IsLoaded();
}

void Kelto_Dialogue_Event::RequestLine(u32 uIndex) const
{
    if (uIndex >= m_axLines.size())
        return;
    Kelto_Audio_Buffer* pxBuffer = DynamicBuffer(m_axLines[uIndex].m_uLineKey);
    // Buffers not flagged for dynamic load are left alone; ReleaseLine makes the same test, so the
    // two act on the same set.
    if (pxBuffer && pxBuffer->IsFlaggedForDynamicLoad())
        pxBuffer->DynamicLoad();
}

void Kelto_Dialogue_Event::ReleaseLine(u32 uIndex) const
{
    if (uIndex >= m_axLines.size())
        return;
    Kelto_Audio_Buffer* pxBuffer = DynamicBuffer(m_axLines[uIndex].m_uLineKey);
    if (pxBuffer && pxBuffer->IsFlaggedForDynamicLoad())
        pxBuffer->DynamicUnload();
}

// Returns the line to play now, or -1, and prepares the one after it. With three lines and
// playback type 1 the calls return 0, 1, 2, 0, each having requested the next line in advance. It
// changes the event's state, so call it once per playback.
s32 Kelto_Dialogue_Event::GetNextLine()
{
    s32 iChosen = 0;
    if (m_iLastPlayedLine == -1 && m_iNextLine == -1)
    {
        if (!IsLineLoaded(0))
        {
            KELTO_ASSERT(false, "Attempting to play dialogue event but the first line is not loaded. (Dynamic load flag code error)");
            return -1;
        }
    }
    else
    {
        iChosen = m_iNextLine;
        if (iChosen < 0 || !IsLineLoaded((u32)iChosen))
        {
            if (!IsLineLoaded(0))
            {
                KELTO_ASSERT(false, "Attempting to play dialogue event but the first line is not loaded. (Dynamic load flag code error)");
                return -1;
            }
            iChosen = 0;
        }
    }
    if (m_iLastPlayedLine >= 0)
        ReleaseLine((u32)m_iLastPlayedLine);

    const s32 iCount = (s32)m_axLines.size();
    s32 iFollowing = -1;
    if (iCount == 0)
        KELTO_ASSERTF(false, "No items to play in dialogue event %s", m_xName.GetString());
    else
    {
        switch (m_iPlaybackType)
        {
        case 1:
            iFollowing = (iChosen + 1) % iCount;
            break;
        case 2:
        {
            s32 iSum = 0;
            for (const Kelto_Dialogue_EventLine& rxLine : m_axLines)
                iSum += rxLine.m_ucWeight;
            // Without weights, each line has the same chance.
            if (iSum == 0)
                iFollowing = Kelto_Random::GetInt(0, iCount - 1);
            else
            {
                s32 iRoll = Kelto_Random::GetIntInRange(0, iSum - 1);
                for (s32 i = 0; i < iCount && iFollowing < 0; ++i)
                {
                    iRoll -= m_axLines[(u32)i].m_ucWeight;
                    if (iRoll < 0)
                        iFollowing = i;
                }
                if (iFollowing < 0)
                {
                    KELTO_ASSERT(false, "Error picking random playable");
                    iFollowing = 0;
                }
            }
            break;
        }
        case 3:
            if (iCount == 1)
                iFollowing = 0;
            else
            {
                // Older readers leave only the element count; the search is made when first needed.
                if (!m_pxPrimeSearch && m_uPrimeSearchElements != 0)
                    m_pxPrimeSearch = std::make_shared<Kelto_PrimeSearch>((int)m_uPrimeSearchElements);
                if (!m_pxPrimeSearch)
                {
                    KELTO_ASSERT(false, "no object to choose cdplayer-style random item");
                    iFollowing = 0;
                }
                else
                {
                    // The search keeps its place between calls. Once it reports that it is done,
                    // it is reset to begin a new round before the next item is taken.
                    if (m_pxPrimeSearch->IsDone())
                        m_pxPrimeSearch->Reset();
                    iFollowing = m_pxPrimeSearch->GetNext();
                    if (iFollowing < 0)
                        iFollowing = 0;
                }
            }
            break;
        case 0:
            iFollowing = 0;
            break;
        default:
            KELTO_ASSERT(false, "function not valid for this playback type");
            iFollowing = 0;
            break;
        }
    }
    // Stays -1 for an event without lines, so nothing is requested.
    m_iNextLine = iFollowing;
    if (iFollowing >= 0)
        RequestLine((u32)iFollowing);
    m_iLastPlayedLine = iChosen;
    // iChosen is 0 for an empty event too, so the count decides whether there is a line to report.
    return iCount == 0 ? -1 : iChosen;
}

// Looks the mixer up on first use and keeps the pointer, so later calls skip the search. A key of
// 0 means that no mixer is named.
const void* Kelto_Dialogue_EventTemplate::GetMixingChannel()
{
    if (m_pxMixingChannel)
        return m_pxMixingChannel;
    if (m_uMixingChannelKey == 0)
        return nullptr;
    m_pxMixingChannel = Kelto_Sound_Mixer_System::FindMixer(m_uMixingChannelKey);
    if (!m_pxMixingChannel)
    {
        KELTO_ASSERTF(false, "Failed to get mixer %s for dialogue template %s", m_xMixingChannelName.GetString(),
                      m_xName.GetString());
        // Forgetting the key makes later calls return null at once, so the failed search and its
        // assertion are not repeated for this template.
        m_uMixingChannelKey = 0;
    }
    return m_pxMixingChannel;
}
