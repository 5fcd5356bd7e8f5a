/*
 * Checks that dialogue lines, events, templates and saved in-game state are read in each chunk
 * version and refused when a version or count is out of range. Level data goes through Load, which
 * writes a scratch file and reads it back; saved state is built by InGameChunk and read by
 * ProcessSaved, both in memory. Both paths end in DialogueSystemDouble, which keeps its records
 * between the loads of one test. Tests therefore give versions distinct names, load a line before
 * events that look it up, and empty the active tables before restoring them.
 */
#include "kelto/independent/chunksystem/kelto_chunk_dialogue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_dialoguechunks.h"

namespace
{

// Owns the records the loader asks for: named ones in maps keyed by the hash of the name, active
// ones in two fixed tables indexed by entry. It is installed on construction, and its destructor
// leaves no system installed instead of restoring an earlier one.
class DialogueSystemDouble : public Kelto_Chunk_DialogueSystem
{
public:
    DialogueSystemDouble() { Install(this); }
    ~DialogueSystemDouble() override { Install(nullptr); }

    // Finds the record by the hash of its name, or makes a value-initialised one. The existence
    // test must come before the insertion, or pbExisted would be true for new records too. The map
    // keeps ownership, and the returned pointer stays valid when other names are added.
    template <class T> T* Create(std::map<u32, std::unique_ptr<T>>& rxStore, const char* szName, bool* pbExisted)
    {
        const u32 uKey = Kelto_GetHashID(szName);
        *pbExisted = rxStore.count(uKey) != 0;
        if (!*pbExisted)
            rxStore[uKey] = std::make_unique<T>();
        return rxStore[uKey].get();
    }
    Kelto_Dialogue_Line* CreateLine(const char* szName, bool* pb) override
    {
        Kelto_Dialogue_Line* px = Create(m_xLines, szName, pb);
        // A new line starts with the "Default" template key; a line that already existed keeps the
        // key it has.
        if (!*pb)
            px->m_uLineTemplateKey = Kelto_GetHashID("Default");
        return px;
    }
    Kelto_Dialogue_Event* CreateEvent(const char* szName, bool* pb) override
    {
        Kelto_Dialogue_Event* px = Create(m_xEvents, szName, pb);
        // This value remains when an event below version 6 names a first line that is not loaded,
        // as the "Orphan" event checks.
        if (!*pb)
            px->m_uEventTemplateKey = Kelto_GetHashID("Default");
        return px;
    }
    Kelto_Dialogue_EventTemplate* CreateEventTemplate(const char* szName, bool* pb) override
    {
        return Create(m_xEventTemplates, szName, pb);
    }
    Kelto_Dialogue_LineTemplate* CreateLineTemplate(const char* szName, bool* pb) override
    {
        return Create(m_xLineTemplates, szName, pb);
    }
    // Uses find instead of the index operator, which would insert an empty entry for an unknown
    // key and hide from the caller that the line is not loaded.
    Kelto_Dialogue_Line* FindLine(u32 uKey) override
    {
        auto it = m_xLines.find(uKey);
        return it == m_xLines.end() ? nullptr : it->second.get();
    }
    // Replaces the entry and destroys the record it held, so older pointers to that record become
    // invalid. uEntry goes straight into the array and must be below
    // KELTO_DIALOGUE_MAX_ACTIVE_LINES.
    Kelto_Dialogue_ActiveLine* CreateActiveLine(u32 uEntry, s32 iHandle) override
    {
        m_apxActiveLines[uEntry] = std::make_unique<Kelto_Dialogue_ActiveLine>();
        m_apxActiveLines[uEntry]->m_iHandle = iHandle;
        return m_apxActiveLines[uEntry].get();
    }
    // Works like CreateActiveLine, with KELTO_DIALOGUE_MAX_ACTIVE_EVENTS as the limit for uEntry.
    Kelto_Dialogue_ActiveEvent* CreateActiveEvent(u32 uEntry, s32 iHandle) override
    {
        m_apxActiveEvents[uEntry] = std::make_unique<Kelto_Dialogue_ActiveEvent>();
        m_apxActiveEvents[uEntry]->m_iHandle = iHandle;
        return m_apxActiveEvents[uEntry].get();
    }
    // Appends in entry order, skipping empty entries, lines without m_bSaved and events without
    // m_bActive. The tables keep ownership, so the pointers must be used before an entry is
    // replaced or reset. Entry order decides the order of records in a save, and so where they
    // land when restored.
    void GetSavedState(std::vector<const Kelto_Dialogue_ActiveLine*>& rapxLines,
                       std::vector<const Kelto_Dialogue_ActiveEvent*>& rapxEvents) override
    {
        for (const std::unique_ptr<Kelto_Dialogue_ActiveLine>& p : m_apxActiveLines)
            if (p && p->m_bSaved)
                rapxLines.push_back(p.get());
        for (const std::unique_ptr<Kelto_Dialogue_ActiveEvent>& p : m_apxActiveEvents)
            if (p && p->m_bActive)
                rapxEvents.push_back(p.get());
    }
    // Looks a record up without creating it, so a test can tell a refused chunk (null) from one
    // that made a record with default values.
    template <class T> static const T* At(const std::map<u32, std::unique_ptr<T>>& rx, const char* szName)
    {
        auto it = rx.find(Kelto_GetHashID(szName));
        return it == rx.end() ? nullptr : it->second.get();
    }

    std::map<u32, std::unique_ptr<Kelto_Dialogue_Line>> m_xLines;
    std::map<u32, std::unique_ptr<Kelto_Dialogue_Event>> m_xEvents;
    std::map<u32, std::unique_ptr<Kelto_Dialogue_EventTemplate>> m_xEventTemplates;
    std::map<u32, std::unique_ptr<Kelto_Dialogue_LineTemplate>> m_xLineTemplates;
    std::unique_ptr<Kelto_Dialogue_ActiveLine> m_apxActiveLines[KELTO_DIALOGUE_MAX_ACTIVE_LINES];
    std::unique_ptr<Kelto_Dialogue_ActiveEvent> m_apxActiveEvents[KELTO_DIALOGUE_MAX_ACTIVE_EVENTS];
};

// Passes the length without the terminating null.
void Str(Kelto_Chunk_Stream& s, const char* sz)
{
    s.WriteChunkString(sz, (u32)std::strlen(sz));
}

// A line of the version: value 11, template key, sound key 33, flag, values 2 to 4, "Hi".
void WriteLine(Kelto_Chunk_Stream& s, u32 v, const char* szName, u32 uTemplateKey, s32 iCharacters = 3)
{
    // A version 2 body, for example, is name, 11, template key, 33, 44, 0.5 and the subtitle. The
    // optional fields are not in the order in which versions gained them: the flag of version 4
    // comes before the value of version 1.
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'N'), v, 0);
    Str(s, szName);
    s << 11u << uTemplateKey << 33u;
    if (v >= 4)
        s << true;
    if (v >= 3)
        s << 22u;
    if (v >= 1)
        s << 44u;
    if (v >= 2)
        s << 0.5f;
    s << iCharacters;
    // The count of 3 includes the terminating null. With a different count no characters follow,
    // which leaves a chunk that claims text it does not hold.
    if (iCharacters == 3)
        s << u'H' << u'i' << u'\0';
    s.EndChunk();
}

// An event of the version with the given line keys (weights 1, 2...), label "lbl".
void WriteEvent(Kelto_Chunk_Stream& s, u32 v, const char* szName, s32 iType, const std::vector<u32>& auLines,
                u32 uTemplateKey = 0x7E7u)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'E', 'V'), v, 0);
    Str(s, szName);
    s << iType << 2.5f << (u8)70 << (u8)80 << true;
    // Versions 1 to 6 carry an extra block between the flag and the line count. Its last value
    // begins with version 4, so version 3 ends the block after 6 and version 4 after 7.
    if (v >= 1 && v <= 6)
    {
        s << 1u << 5u;
        Str(s, "block");
        s << 0u << 0u << 0u << 0u; // an empty static-message block: versions, flags, count
        s << 6u;
        if (v >= 4)
            s << 7u;
    }
    s << (u32)auLines.size();
    u8 ucWeight = 1;
    for (u32 uKey : auLines)
    {
        s << uKey;
        // The size of a line record changes with the version. Version 0 has key, a zero, value and
        // weight; version 5 adds two zeros and a string; version 9 has key, value, weight and the
        // string.
        if (v < 8)
            s << 0u;
        s << 0.25f << ucWeight++;
        if (v >= 1 && v <= 6)
            s << 0u;
        if (v >= 2 && v <= 6)
            s << 0u;
        if (v >= 3)
            Str(s, "skipped");
    }
    Str(s, "lbl");
    // Version 6 has both the extra block and a template key; the block is gone from version 7 on,
    // the key stays.
    if (v >= 6)
        s << uTemplateKey;
    if (v >= 9)
        s << 1.5f << 3.5f;
    s.EndChunk();
}

class DialogueChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
    {
        return LoadWrittenChunkFile(m_xFolder, fnWrite);
    }

    ScratchFolder m_xFolder;
    DialogueSystemDouble m_xDialogue;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(DialogueChunkTest, LinesOfEveryVersion)
{
    for (u32 v = 0; v <= 4; ++v)
    {
        SCOPED_TRACE(v);
        // A name for each version makes sure the checks look at the record of this load and not at
        // one left by an earlier pass.
        const std::string sName = "Line" + std::to_string(v);
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteLine(s, v, sName.c_str(), 0x1234u); }));
        const Kelto_Dialogue_Line* px = DialogueSystemDouble::At(m_xDialogue.m_xLines, sName.c_str());
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->m_uLineValue, 11u);
        EXPECT_EQ(px->m_uLineTemplateKey, 0x1234u);
        EXPECT_EQ(px->m_uSoundFileKey, 33u);
        // Fields that the version lacks must keep the defaults of a new record: version 2, for
        // example, gives no flag and value 2 as 0, but value 3 as 44 and value 4 as 0.5.
        EXPECT_EQ(px->m_bFlag, v >= 4);
        EXPECT_EQ(px->m_uValue2, v >= 3 ? 22u : 0u);
        EXPECT_EQ(px->m_uValue3, v >= 1 ? 44u : 0u);
        EXPECT_FLOAT_EQ(px->m_fValue4, v >= 2 ? 0.5f : 0.0f);
        EXPECT_EQ(px->m_acSubtitle, (std::vector<char16_t>{u'H', u'i', u'\0'}));
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    // The three bad lines share one file, and Load still succeeds: refusing a chunk does not fail
    // the file. 0x40000000 characters of two bytes would take 2147483648 bytes, one more than a
    // signed 32-bit size can hold.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        WriteLine(s, 5, "Newer", 0);
        WriteLine(s, 4, "Huge", 0, 0x40000000);
        WriteLine(s, 4, "Negative", 0, -2);
    }));
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version 5 for dialogue line"));
    EXPECT_TRUE(m_xAsserts.Has("Dialogue line Huge: 1073741824 characters do not fit"));
    // No record exists, so the version is checked before the dialogue system is asked for a line.
    EXPECT_EQ(DialogueSystemDouble::At(m_xDialogue.m_xLines, "Newer"), nullptr);
}

TEST_F(DialogueChunkTest, EventsOfEveryVersionAndTheirTemplateKey)
{
    // This line must be loaded before the events, since events below version 6 take their template
    // key from it while they are being read.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteLine(s, 4, "First", 0xF1F1u); }));
    for (u32 v = 0; v <= 9; ++v)
    {
        SCOPED_TRACE(v);
        const std::string sName = "Event" + std::to_string(v);
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            // The second key, 0x99, belongs to no loaded line. The event keeps it as it is and
            // nothing is reported.
            WriteEvent(s, v, sName.c_str(), 1, {Kelto_GetHashID("First"), 0x99u});
        }));
        const Kelto_Dialogue_Event* px = DialogueSystemDouble::At(m_xDialogue.m_xEvents, sName.c_str());
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->m_iPlaybackType, 1);
        EXPECT_FLOAT_EQ(px->m_fReplayInterval, 2.5f);
        EXPECT_EQ(px->m_ucPlayChance, 70);
        EXPECT_EQ(px->m_ucValue6, 80);
        EXPECT_TRUE(px->m_bFlag);
        ASSERT_EQ(px->m_axLines.size(), 2u);
        // Checking the second line shows that the first record was read at the right size for this
        // version.
        EXPECT_EQ(px->m_axLines[1].m_uLineKey, 0x99u);
        EXPECT_FLOAT_EQ(px->m_axLines[1].m_fLineValue, 0.25f);
        EXPECT_EQ(px->m_axLines[1].m_ucWeight, 2);
        EXPECT_STREQ(px->m_xLabel.GetString(), "lbl");
        // Before version 6 the template is the first line's line template.
        EXPECT_EQ(px->m_uEventTemplateKey, v >= 6 ? 0x7E7u : 0xF1F1u);
        EXPECT_FLOAT_EQ(px->m_fValue3, v >= 9 ? 3.5f : 0.0f);
        // The event has lines but is of type 1, so no prime search is set up.
        EXPECT_EQ(px->m_uPrimeSearchElements, 0u);
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();

    // A first line that is not loaded leaves "Default".
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteEvent(s, 5, "Orphan", 1, {0x5555u}); }));
    EXPECT_EQ(DialogueSystemDouble::At(m_xDialogue.m_xEvents, "Orphan")->m_uEventTemplateKey, Kelto_GetHashID("Default"));
}

// All three events are of type 3 and differ in their line count: one line gives 1 element, two
// give 2, and none leaves the value at 0.
TEST_F(DialogueChunkTest, PrimeSearchOnlyForType3WithLines)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        WriteEvent(s, 9, "One", 3, {1u});
        WriteEvent(s, 9, "None", 3, {});
        WriteEvent(s, 9, "Two", 3, {1u, 2u});
    }));
    EXPECT_EQ(DialogueSystemDouble::At(m_xDialogue.m_xEvents, "One")->m_uPrimeSearchElements, 1u);
    EXPECT_EQ(DialogueSystemDouble::At(m_xDialogue.m_xEvents, "None")->m_uPrimeSearchElements, 0u);
    EXPECT_EQ(DialogueSystemDouble::At(m_xDialogue.m_xEvents, "Two")->m_uPrimeSearchElements, 2u);
}

TEST_F(DialogueChunkTest, TemplatesByVersion)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        for (u32 v = 0; v <= 2; ++v)
        {
            s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'E', 'T'), v, 0);
            Str(s, ("ET" + std::to_string(v)).c_str());
            Str(s, "Voices");
            s << 0.5f << 1.0f << 2.0f << 3.0f << 0x81u << 0x5Eu << 6u;
            // The three trailing values begin with version 2, so "ET0" must read them as 0 while
            // "ET2" ends with 9.
            if (v >= 2)
                s << 7u << 8u << 9u;
            s.EndChunk();
        }
        // Line templates 3 (combined, old order), 7 (combined, new order), 8 and 9 (line only).
        s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'T'), 3, 0);
        Str(s, "LT3");
        Str(s, "Voices");
        // The three bools become flag bits 0x1, 0x2 and 0x4. True, false, true on top of the
        // default bits 0x38 gives 0x3D. The two nines do not reach the line template, whose values
        // stay 2, 2, 2.
        s << 0.5f << 1.0f << 2.0f << 3.0f << true << false << true << 0x5Eu << (u16)9 << (u16)9 << true;
        s.EndChunk();
        s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'T'), 7, 0);
        Str(s, "LT7");
        Str(s, "Voices");
        // Here one flag word, 0x81, replaces the bools. The nines are again not kept; 4, 5 and the
        // final 7 become the values of the line template, with the voice option 6 standing between
        // them.
        s << 0.5f << 1.0f << 2.0f << 3.0f << 0x81u << 0x5Eu << (u16)9 << (u16)9 << true << (u16)4 << (u16)5 << 6u
          << (u16)7;
        s.EndChunk();
        for (u32 v : {8u, 9u})
        {
            s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'T'), v, 0);
            Str(s, ("LT" + std::to_string(v)).c_str());
            s << true << (u16)4 << (u16)5 << (u16)7;
            if (v >= 9)
                s << true;
            s.EndChunk();
        }
        // These two chunks have empty bodies, because the version in the header alone is enough to
        // refuse them.
        s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'E', 'T'), 3, 0);
        s.EndChunk();
        s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'T'), 10, 0);
        s.EndChunk();
    }));
    const Kelto_Dialogue_EventTemplate* pxET2 = DialogueSystemDouble::At(m_xDialogue.m_xEventTemplates, "ET2");
    ASSERT_NE(pxET2, nullptr);
    EXPECT_EQ(pxET2->m_uMixingChannelKey, Kelto_GetHashID("Voices"));
    // The last of the four floats ends up in m_fValue1, so the names do not follow the order in
    // the chunk.
    EXPECT_FLOAT_EQ(pxET2->m_fValue1, 3.0f);
    EXPECT_EQ(pxET2->m_uFlags, 0x81u);
    EXPECT_EQ(pxET2->m_uVoiceOption, 6u);
    EXPECT_EQ(pxET2->m_auValues[2], 9u);
    EXPECT_EQ(DialogueSystemDouble::At(m_xDialogue.m_xEventTemplates, "ET0")->m_auValues[2], 0u);

    // v3: flags 0x1 and 0x4 set, 0x2 cleared, the rest default; u16 values and voice option kept.
    const Kelto_Dialogue_EventTemplate* pxE3 = DialogueSystemDouble::At(m_xDialogue.m_xEventTemplates, "LT3");
    const Kelto_Dialogue_LineTemplate* pxL3 = DialogueSystemDouble::At(m_xDialogue.m_xLineTemplates, "LT3");
    ASSERT_NE(pxE3, nullptr);
    ASSERT_NE(pxL3, nullptr);
    EXPECT_EQ(pxE3->m_uFlags, 0x38u | 0x1u | 0x4u);
    EXPECT_EQ(pxE3->m_uMixerPresetKey, 0x5Eu);
    EXPECT_EQ(pxE3->m_uVoiceOption, 0u);
    EXPECT_TRUE(pxL3->m_bStreamed);
    EXPECT_EQ((std::vector<u16>(pxL3->m_ausValues, pxL3->m_ausValues + 3)), (std::vector<u16>{2, 2, 2}));

    const Kelto_Dialogue_EventTemplate* pxE7 = DialogueSystemDouble::At(m_xDialogue.m_xEventTemplates, "LT7");
    const Kelto_Dialogue_LineTemplate* pxL7 = DialogueSystemDouble::At(m_xDialogue.m_xLineTemplates, "LT7");
    EXPECT_EQ(pxE7->m_uFlags, 0x81u);
    EXPECT_EQ(pxE7->m_uVoiceOption, 6u);
    EXPECT_EQ((std::vector<u16>(pxL7->m_ausValues, pxL7->m_ausValues + 3)), (std::vector<u16>{4, 5, 7}));

    // v8 and v9 make no event template.
    EXPECT_EQ(DialogueSystemDouble::At(m_xDialogue.m_xEventTemplates, "LT8"), nullptr);
    EXPECT_FALSE(DialogueSystemDouble::At(m_xDialogue.m_xLineTemplates, "LT8")->m_bFlag);
    EXPECT_TRUE(DialogueSystemDouble::At(m_xDialogue.m_xLineTemplates, "LT9")->m_bFlag);
    EXPECT_EQ(DialogueSystemDouble::At(m_xDialogue.m_xLineTemplates, "LT9")->m_ausValues[2], 7);

    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version 3 for dialogue event template"));
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version 10 for dialogue line template"));
}

namespace
{
// Version 6 mixes the two combined layouts: flags as three bools, as in version 3, but with the
// trailing values that version 7 also has. It makes an event template and a line template of the
// same name.
void WriteLineTemplate6(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'T'), 6, 0);
    Str(s, "Twice");
    Str(s, "Voices");
    s << 0.5f << 1.0f << 2.0f << 3.0f << true << true << true << 0u << (u16)0 << (u16)0 << false << (u16)1 << (u16)1
      << 0u << (u16)1;
    s.EndChunk();
}
} // namespace

TEST_F(DialogueChunkTest, RefusalsOfEventsAndRepeatedTemplates)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        // The body follows the version 9 layout; the number 10 in the header is what gets it
        // refused.
        WriteEvent(s, 10, "Newer", 0, {});
        WriteLineTemplate6(s);
    }));
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version 10 for dialogue event"));
    // Drops the version report, so the report checked next belongs to the second load. The double
    // still holds both templates named "Twice" from the first.
    m_xAsserts.Clear();
    // The event template of that name already exists (the first chunk made both).
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        WriteLineTemplate6(s);
    }));
    EXPECT_TRUE(m_xAsserts.Has("Dialogue event already exists"));
}

namespace
{
// A "DLIG" chunk of the version holding the lines (keys given) and events (keys given).
std::vector<u8> InGameChunk(u32 uVersion, const std::vector<u32>& auLines, const std::vector<u32>& auEvents,
                            s32 iLineCount = 0x7FFFFFFF, u32 uLineRecordVersion = 0)
{
    Kelto_Chunk_Memory_Stream s(256, true);
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'I', 'G'), uVersion, 0);
    // 0x7FFFFFFF: the count of the records written.
    s << (iLineCount != 0x7FFFFFFF ? iLineCount : (s32)auLines.size());
    for (u32 uKey : auLines)
    {
        Kelto_Dialogue_ActiveLine x;
        x.m_uLineKey = uKey;
        x.m_bSaved = true;
        // Each line goes through a stream of its own so that its first four bytes, the record
        // version, can be overwritten before the record is copied into the chunk. This gives a
        // record of another version with an otherwise valid body.
        Kelto_Chunk_Memory_Stream xRecord(64, true);
        x.WriteToChunkStream(xRecord);
        std::memcpy(xRecord.GetBuffer(), &uLineRecordVersion, 4);
        s.Write(xRecord.GetPosition(), xRecord.GetBuffer());
    }
    s << (s32)auEvents.size();
    for (u32 uKey : auEvents)
    {
        Kelto_Dialogue_ActiveEvent x;
        x.m_uEventKey = uKey;
        x.m_bActive = true;
        x.m_pxLine.reset(new Kelto_Dialogue_ActiveLine);
        x.m_pxLine->m_uLineKey = uKey + 1;
        x.m_pxCharacterMap.reset(new std::vector<std::pair<u32, u32>>{{7u, 1001u}});
        x.WriteToChunkStream(s);
    }
    s.EndChunk();
    s << 0u;
    // Copies the bytes out, because the buffer belongs to the local stream.
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

// Reads one chunk the way saved state is read: the ID, then the 16-byte header, which is copied
// over the chunk object, then Process for the body. False means that the header could not be read
// or that Process refused the body. The stream reads straight from the caller's vector.
bool ProcessSaved(const std::vector<u8>& auc)
{
    Kelto_Chunk_Memory_Stream xRead((u32)auc.size(), (const void*)auc.data());
    Kelto_Chunk_Dialogue_InGame xHeader;
    u32 auHeader[4];
    if (!xRead.GetNewChunkID(auHeader) || !xRead.GetNewChunkHeader(auHeader, 16))
        return false;
    std::memcpy(&xHeader, auHeader, 16);
    const bool bResult = xHeader.Process(xRead);
    // Called after a refusal too, with the result passed on, so that the stream knows how the body
    // ended.
    xRead.EndChunkRead(bResult);
    return bResult;
}
} // namespace

// Entries are filled downwards: two lines go to entries 1 and 0, and a single event goes to entry
// 0.
TEST_F(DialogueChunkTest, InGameLinesAndEventsFillTheTablesFromTheTop)
{
    EXPECT_TRUE(ProcessSaved(InGameChunk(2, {0xA1u, 0xA2u}, {0xE1u})));
    ASSERT_TRUE(m_xDialogue.m_apxActiveLines[1]);
    ASSERT_TRUE(m_xDialogue.m_apxActiveLines[0]);
    // The first record into entry 1, the second into entry 0; each resumes.
    EXPECT_EQ(m_xDialogue.m_apxActiveLines[1]->m_uLineKey, 0xA1u);
    EXPECT_EQ(m_xDialogue.m_apxActiveLines[0]->m_uLineKey, 0xA2u);
    EXPECT_EQ(m_xDialogue.m_apxActiveLines[0]->m_iState, 4);
    ASSERT_TRUE(m_xDialogue.m_apxActiveEvents[0]);
    EXPECT_EQ(m_xDialogue.m_apxActiveEvents[0]->m_uEventKey, 0xE1u);
    ASSERT_TRUE(m_xDialogue.m_apxActiveEvents[0]->m_pxLine);
    // 0xE1 + 1, as InGameChunk writes it for the line inside the event.
    EXPECT_EQ(m_xDialogue.m_apxActiveEvents[0]->m_pxLine->m_uLineKey, 0xE2u);
    ASSERT_TRUE(m_xDialogue.m_apxActiveEvents[0]->m_pxCharacterMap);
    EXPECT_EQ(m_xDialogue.m_apxActiveEvents[0]->m_pxCharacterMap->at(0).second, 1001u);

    // Written back through the save loader, the tables come back the same.
    Kelto_Chunk_Memory_Stream xWritten(256, true);
    // Write collects the lines from entry 0 upwards, so 0xA2 is written first and, with filling
    // from the top, comes back in entry 1. A save followed by a load thus reverses the order of
    // the lines.
    Kelto_Chunk_Dialogue_InGame::Write(xWritten);
    xWritten << 0u;
    // Without these resets the old records could satisfy the checks even if nothing was restored.
    m_xDialogue.m_apxActiveLines[0].reset();
    m_xDialogue.m_apxActiveLines[1].reset();
    EXPECT_TRUE(ProcessSaved(std::vector<u8>(xWritten.GetBuffer(), xWritten.GetBuffer() + xWritten.GetPosition())));
    ASSERT_TRUE(m_xDialogue.m_apxActiveLines[1]);
    EXPECT_EQ(m_xDialogue.m_apxActiveLines[1]->m_uLineKey, 0xA2u);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(DialogueChunkTest, InGameRefusals)
{
    struct Case
    {
        std::vector<u8> auc;
        const char* szReport;
    };
    // The first two cases fail on the chunk version, the next three on a count. -1 - 0x7FFFFFFF is
    // the smallest signed 32-bit value, -2147483648. Too many events are reported with the same
    // text as too many lines. The last case has a valid chunk around a line record of version 1
    // and expects no particular report.
    const Case axCases[] = {
        {InGameChunk(1, {}, {}), "In-game dialogue chunk is too old, ignoring"},
        {InGameChunk(3, {}, {}), "Unknown chunk version 3 for dialogue in-game state"},
        // Counts beyond the tables, or negative, are refused before anything is made.
        {InGameChunk(2, {1u}, {}, 7), "Too many lines!"},
        {InGameChunk(2, {}, {}, -1 - 0x7FFFFFFF), "Too many lines!"},
        {InGameChunk(2, {}, {1u, 2u, 3u, 4u, 5u}), "Too many lines!"},
        {InGameChunk(2, {1u}, {}, 0x7FFFFFFF, 1u), nullptr},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szReport ? c.szReport : "record version 1");
        m_xAsserts.Clear();
        // Empties the event table so that an event found afterwards must come from the current
        // case.
        for (std::unique_ptr<Kelto_Dialogue_ActiveEvent>& p : m_xDialogue.m_apxActiveEvents)
            p.reset();
        EXPECT_FALSE(ProcessSaved(c.auc));
        // The table checks are tied to cases with a report. The record version is found while
        // records are being read, when entries may already have been made.
        if (c.szReport)
        {
            EXPECT_TRUE(m_xAsserts.Has(c.szReport)) << m_xAsserts.Text();
            EXPECT_FALSE(m_xDialogue.m_apxActiveEvents[0]);
            EXPECT_FALSE(m_xDialogue.m_apxActiveLines[6 - 1]);
        }
    }
}

TEST_F(DialogueChunkTest, WithoutADialogueSystemNothingIsSavedAndChunksStillRead)
{
    // From here on the loader has no place to store anything, yet it must still step over each
    // field of a body, or the length check would report it.
    Kelto_Chunk_DialogueSystem::Install(nullptr);
    Kelto_Chunk_Memory_Stream xStream(64, true);
    Kelto_Chunk_Dialogue_InGame::Write(xStream);
    // With no system to ask for state, not even an empty chunk is written.
    EXPECT_EQ(xStream.GetPosition(), 0u);
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        for (u32 v = 0; v <= 4; ++v)
            WriteLine(s, v, "L", 1u);
        for (u32 v = 0; v <= 9; ++v)
            WriteEvent(s, v, "E", 3, {1u, 2u});
    }));
    // Reading saved state counts as a success here, although its line and event are dropped.
    EXPECT_TRUE(ProcessSaved(InGameChunk(2, {1u}, {2u})));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    // Puts the fixture's double back as the installed system before the test ends.
    Kelto_Chunk_DialogueSystem::Install(&m_xDialogue);
}

TEST_F(DialogueChunkTest, GeneratedChunksOfEveryVersionReadWhole)
{
    // The chunks come from the level data tool instead of the helpers above, so this checks that
    // the tool's layouts and the loader agree.
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteDialogueChunks(s); }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    EXPECT_EQ(m_xDialogue.m_xLines.size(), 5u);
    EXPECT_EQ(m_xDialogue.m_xEvents.size(), 10u);
    // Line templates 0 to 7 bring an event template of their name.
    EXPECT_EQ(m_xDialogue.m_xEventTemplates.size(), 3u + 8u);
    EXPECT_EQ(m_xDialogue.m_xLineTemplates.size(), 10u);
    const Kelto_Dialogue_Event* pxEvent = DialogueSystemDouble::At(m_xDialogue.m_xEvents, "Event9");
    ASSERT_NE(pxEvent, nullptr);
    ASSERT_EQ(pxEvent->m_axLines.size(), 2u);
    EXPECT_STREQ(pxEvent->m_xLabel.GetString(), "label");
    EXPECT_EQ(pxEvent->m_uPrimeSearchElements, 2u);
    EXPECT_EQ(DialogueSystemDouble::At(m_xDialogue.m_xEvents, "Event5")->m_uEventTemplateKey, 0x1234u)
        << "the first line's line template";
    EXPECT_EQ(DialogueSystemDouble::At(m_xDialogue.m_xLineTemplates, "LineTemplate6")->m_ausValues[2], 7);
    EXPECT_EQ(DialogueSystemDouble::At(m_xDialogue.m_xLines, "Line4")->m_acSubtitle.size(), 3u);

    // The damaged line is the one report of the damaged chunks that is dialogue's.
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteDialogueLine(s, 5, "NewerLine"); }));
    // Exactly one report also means that the refused body was skipped without a second complaint
    // about its length.
    EXPECT_EQ(m_xAsserts.Count(), 1u) << m_xAsserts.Text();
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version 5 for dialogue line"));
}

TEST_F(DialogueChunkTest, InGameStateGoesThroughAWholeSaveBlock)
{
    // Fills the tables from a known chunk first, because the save takes its content from whatever
    // the installed system holds.
    ASSERT_TRUE(ProcessSaved(InGameChunk(2, {0xA1u, 0xA2u}, {0xE1u})));
    Kelto_SaveBlock xBlock;
    ASSERT_TRUE(Kelto_LoadAndSave::Save(&xBlock));
    // Both tables are emptied between Save and Load, so the records checked below must come from
    // the save block.
    for (std::unique_ptr<Kelto_Dialogue_ActiveLine>& p : m_xDialogue.m_apxActiveLines)
        p.reset();
    for (std::unique_ptr<Kelto_Dialogue_ActiveEvent>& p : m_xDialogue.m_apxActiveEvents)
        p.reset();
    ASSERT_TRUE(Kelto_LoadAndSave::Load(&xBlock, false));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    // Saved in table order (A2 in entry 0, A1 in entry 1) and restored from the top again.
    ASSERT_TRUE(m_xDialogue.m_apxActiveLines[0] && m_xDialogue.m_apxActiveLines[1]);
    EXPECT_EQ(m_xDialogue.m_apxActiveLines[1]->m_uLineKey, 0xA2u);
    EXPECT_EQ(m_xDialogue.m_apxActiveLines[0]->m_uLineKey, 0xA1u);
    ASSERT_TRUE(m_xDialogue.m_apxActiveEvents[0]);
    EXPECT_EQ(m_xDialogue.m_apxActiveEvents[0]->m_uEventKey, 0xE1u);
}

TEST_F(DialogueChunkTest, EventLineAndCharacterMapCountsMustFitTheBytesLeft)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'E', 'V'), 9, 0);
        Str(s, "Greedy");
        // The body ends right after the count of 268435456 lines, so not even one line record
        // follows.
        s << (s32)3 << 2.5f << (u8)70 << (u8)80 << true << 0x10000000u;
        s.EndChunk();
    }));
    EXPECT_TRUE(m_xAsserts.Has("Dialogue event Greedy: 268435456 lines do not fit")) << m_xAsserts.Text();
    const Kelto_Dialogue_Event* px = DialogueSystemDouble::At(m_xDialogue.m_xEvents, "Greedy");
    // Accepts both outcomes: the event was never made, or it was made and has no lines.
    EXPECT_TRUE(!px || px->m_axLines.empty());

    // An active event whose character map claims more pairs than the chunk holds.
    Kelto_Chunk_Memory_Stream s(128, true);
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'I', 'G'), 2, 0);
    s << (s32)0 << (s32)1;
    // The last value is the pair count, 268435456. The 16 bytes written after it would hold two
    // pairs of two 32-bit keys, so the count has to be checked against the bytes left before
    // memory is set aside for it.
    s << 0u << false << 0xE1u << (s32)-1 << 0.0f << 999u << true << 0u << 0x10000000u;
    s << 0u << 0u << 0u << 0u; // enough bytes for one event record, not for its pairs
    s.EndChunk();
    s << 0u;
    m_xAsserts.Clear();
    EXPECT_FALSE(ProcessSaved(std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition())));
    EXPECT_TRUE(m_xAsserts.Has("pairs do not fit")) << m_xAsserts.Text();
}
