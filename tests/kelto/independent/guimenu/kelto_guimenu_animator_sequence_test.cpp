/*
 * Feeds hand-built byte blocks to the menu animator's sequence reader and checks what comes out.
 * The builders nest: a sequence block goes into a chunk body with its name, and the body goes
 * through a chunk record that parses it and fills a static store looked up by name hash. Because
 * that store outlives a test, the fixture empties it before and after each one. The failure cases
 * pair a malformed body with the exact report expected, while the later tests read or construct
 * sequences directly.
 */
#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/guimenu/kelto_guimenu_modifier.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_testsupport.h"

namespace
{
typedef Kelto_GUIMenu_Animator_Sequence Sequence;

// A sequence block of the version: the frames' keys, then their values (floats), then the
// fields the version carries, with triggers of one entry from version 5.
Kelto_TestBytes SequenceBlock(u32 uVersion, u32 eDataType, const std::vector<f32>& afKeys,
                              const std::vector<f32>& afValues, u32 uFlags = 0, u8 ucLegacy = 1)
{
    Kelto_TestBytes x;
    // Only the number of keys is written, never the number of values, so the caller must pass as
    // many floats as the data type takes per frame: three RGBA keys need twelve, three VECTOR2
    // keys need six. A mismatch shifts every field after it.
    x.U32(uVersion).U32(0x2).U32(KELTO_GUIMENU_MODIFY_TYPE_ALPHA_SCALE).S32((s32)eDataType).U32((u32)afKeys.size());
    for (f32 f : afKeys)
        x.F32(f);
    for (f32 f : afValues)
        x.F32(f);
    // The duration of 2.0 and the later constants (global clock 1, smoothing 0.5, easing 2) are
    // fixed here and checked by value in the tests, so changing one means changing both places.
    x.F32(2.0f).U32(uFlags);
    // The version tests add up: a version 3 block carries the driving variable and the smoothing
    // but ends before easing and triggers, and a version 1 block ends at its flags.
    if (uVersion >= 2)
        x.Bytes(Kelto_TestGUIVarBlock("GUITest.Drive").Get()).U8(1);
    if (uVersion >= 3)
        x.U8(1).F32(0.5f);
    if (uVersion >= 4)
        x.U32(2);
    // A trigger block of version 6 with a single entry, event 3 with action mask 1, and after it
    // the legacy byte that belongs to the sequence.
    if (uVersion >= 5)
        x.U32(6).U32(1).U32(3).U32(1).U32(0).U32(0).U32(0).U8(0).U8(ucLegacy);
    return x;
}

Kelto_TestBytes FloatSequence(u32 uVersion = 5, u32 uFlags = 0, u8 ucLegacy = 1)
{
    return SequenceBlock(uVersion, KELTO_GUIMENU_ANIMATOR_DATA_TYPE_FLOAT, {0.0f, 0.5f}, {1.0f, 3.0f}, uFlags, ucLegacy);
}

// A folder with its sub-folders, each holding one entry.
Kelto_TestBytes Folder(u32 uDepth, u32 uVersion = 0)
{
    Kelto_TestBytes x;
    // Every level announces one sub-folder except the innermost, so Folder(40) is a chain of 41
    // folders. Sub-folders take the default version 0; uVersion marks the outermost only.
    x.U32(uVersion).String("Folder").U32(uDepth > 0 ? 1 : 0).U32(1).U32(0xF01D);
    if (uDepth > 0)
        x.Bytes(Folder(uDepth - 1).Get());
    return x;
}

struct NamedBlock
{
    const char* szName;
    Kelto_TestBytes xBlock;
};

// A "UIAN" chunk's data: the sequences, then for version 1 the folder.
Kelto_TestBytes SequencesChunk(const std::vector<NamedBlock>& axSequences, const Kelto_TestBytes* pxFolder)
{
    Kelto_TestBytes x;
    // The count comes from the vector, so a body whose count disagrees with its contents has to be
    // written out by hand, as one failing case does.
    x.U32((u32)axSequences.size());
    for (const NamedBlock& rx : axSequences)
        x.String(rx.szName).Bytes(rx.xBlock.Get());
    if (pxFolder)
        x.Bytes(pxFolder->Get());
    return x;
}

bool ReadSequencesChunk(const Kelto_TestBytes& xBody, u32 uVersion, u32* puLeft = nullptr)
{
    // Stays false if the callback never runs, so a chunk that is not delivered counts as a failed
    // read.
    bool bResult = false;
    const u32 uLeft = Kelto_TestReadChunk(xBody.AsChunk(KELTO_CHUNK_ID('U', 'I', 'A', 'N'), uVersion, 0),
                                          [&](Kelto_Chunk_Stream& rxStream, const u32* puHeader) {
                                              Kelto_Chunk_GUIMenu_AnimatorSequences xRecord;
                                              // The record is laid over the raw header words, and
                                              // Process then takes the body from the stream. The
                                              // header must therefore be at least as long as the
                                              // record.
                                              std::memcpy(&xRecord, puHeader, sizeof(xRecord));
                                              bResult = xRecord.Process(rxStream);
                                          });
    if (puLeft)
        *puLeft = uLeft;
    return bResult;
}

const Sequence* Find(const char* szName)
{
    return Sequence::FindSequence(Kelto_GetHashID(szName));
}
} // namespace

class GUIMenuSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override { Sequence::DeleteAllSequences(); }
    void TearDown() override { Sequence::DeleteAllSequences(); }
};

TEST_F(GUIMenuSequenceTest, AChunkReadsItsSequencesAndConsumesItsFolders)
{
    const Kelto_TestBytes xFolder = Folder(0);
    // Starts at 1 so that the check for 0 fails if the helper never writes it.
    u32 uLeft = 1;
    ASSERT_TRUE(ReadSequencesChunk(
        SequencesChunk({{"Fade", FloatSequence()},
                        {"Tint", SequenceBlock(4, KELTO_GUIMENU_ANIMATOR_DATA_TYPE_RGBA, {0.0f, 0.25f, 0.75f},
                                               {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1})}},
                       &xFolder),
        1, &uLeft));
    EXPECT_EQ(uLeft, 0u);
    EXPECT_EQ(Sequence::GetSequenceCount(), 2u);
    // Looked up in lower case although it was stored as "Fade": the hash ignores case.
    const Sequence* pxFade = Find("fade");
    ASSERT_NE(pxFade, nullptr);
    EXPECT_EQ(pxFade->GetNumberOfFrames(), 2u);
    EXPECT_EQ(pxFade->GetFrameKey(1), 0.5f);
    EXPECT_EQ(*static_cast<const f32*>(pxFade->GetFrameValue(1)), 3.0f);
    EXPECT_EQ(pxFade->GetDuration(), 2.0f);
    EXPECT_EQ(pxFade->GetEasing(), 2u);
    EXPECT_TRUE(pxFade->UsesGlobalClock());
    EXPECT_EQ(pxFade->GetSmoothingTime(), 0.5f);
    // Event 3 gives back mask 1, the single entry that SequenceBlock writes.
    EXPECT_EQ(const_cast<Sequence*>(pxFade)->GetTriggers().GetActions(3), 1u);
    // The colour track: twelve floats of values and three keys.
    const Sequence* pxTint = Find("Tint");
    ASSERT_NE(pxTint, nullptr);
    EXPECT_EQ(pxTint->GetNumberOfFrames(), 3u);
    EXPECT_EQ(pxTint->GetFrameKey(2), 0.75f);
    const f32* pfLast = static_cast<const f32*>(pxTint->GetFrameValue(2));
    ASSERT_NE(pfLast, nullptr);
    EXPECT_EQ(std::vector<f32>(pfLast, pfLast + 4), (std::vector<f32>{0, 0, 1, 1}));
    // Frames lie four floats apart, so frame 2 starts 2 * 4 = 8 floats after frame 0.
    EXPECT_EQ(static_cast<const f32*>(pxTint->GetFrameValue(2)) - static_cast<const f32*>(pxTint->GetFrameValue(0)), 8);
}

TEST_F(GUIMenuSequenceTest, ANameAlreadyLoadedIsSkippedByteForByte)
{
    ASSERT_TRUE(ReadSequencesChunk(SequencesChunk({{"Fade", FloatSequence()}}, nullptr), 0));
    const Sequence* pxFirst = Find("Fade");
    u32 uLeft = 1;
    ASSERT_TRUE(ReadSequencesChunk(
        SequencesChunk({{"FADE", SequenceBlock(5, KELTO_GUIMENU_ANIMATOR_DATA_TYPE_VECTOR2, {0, 0.5f, 1}, {1, 2, 3, 4, 5, 6})},
                        {"Slide", SequenceBlock(2, KELTO_GUIMENU_ANIMATOR_DATA_TYPE_INT, {0}, {0})}},
                       nullptr),
        0, &uLeft));
    EXPECT_EQ(uLeft, 0u);
    EXPECT_EQ(Find("Fade"), pxFirst);
    EXPECT_EQ(pxFirst->GetNumberOfFrames(), 2u);
    ASSERT_NE(Find("Slide"), nullptr);
    EXPECT_EQ(Find("Slide")->GetDataType(), (u32)KELTO_GUIMENU_ANIMATOR_DATA_TYPE_INT);
}

TEST_F(GUIMenuSequenceTest, TheBlocksVersionDecidesItsFieldsAndTheLegacyMode)
{
    const struct
    {
        const char* szName;
        Kelto_TestBytes xBlock;
        u32 uFlags;
        u32 eEasing;
        bool bTriggers;
        bool bLegacy;
    } axCases[] = {
        {"version 0 drops play-to-end", FloatSequence(0, 0x9), 0x1, 0, false, true},
        {"version 5 with legacy byte 0", FloatSequence(5, 0x9, 0), 0x9, 2, true, false},
        {"version 3: no easing, no triggers", FloatSequence(3, 0x2), 0x2, 0, false, true},
        {"version 5 with legacy byte 1", FloatSequence(5, 0, 1), 0, 2, true, true},
    };
    for (const auto& k : axCases)
    {
        // All cases share one name. Without emptying the store, the second would be skipped as
        // already loaded and the checks would see the first one's fields.
        Sequence::DeleteAllSequences();
        u32 uLeft = 1;
        ASSERT_TRUE(ReadSequencesChunk(SequencesChunk({{"Case", k.xBlock}}, nullptr), 0, &uLeft)) << k.szName;
        EXPECT_EQ(uLeft, 0u) << k.szName;
        Sequence* pxSequence = Sequence::FindSequence(Kelto_GetHashID("Case"));
        ASSERT_NE(pxSequence, nullptr) << k.szName;
        EXPECT_EQ(pxSequence->GetFlags(), k.uFlags) << k.szName;
        EXPECT_EQ(pxSequence->GetEasing(), k.eEasing) << k.szName;
        EXPECT_EQ(!pxSequence->GetTriggers().IsEmpty(), k.bTriggers) << k.szName;
        // The mode is static, not part of a sequence. The second case leaves it false, so the
        // third also shows that an older block brings it back to true.
        EXPECT_EQ(Sequence::IsLegacyStateMode(), k.bLegacy) << k.szName;
    }
}

TEST_F(GUIMenuSequenceTest, ChunksThatCannotBeReadFailAndNothingIsReadPastTheirData)
{
    const Kelto_TestBytes xFolderVersion1 = Folder(0, 1);
    const Kelto_TestBytes xDeepFolders = Folder(40);
    // With four bytes per entry, 0x40000000 entries come to 2^32 bytes, which wraps to 0 in 32
    // bits. A size check done in 32-bit arithmetic would let this count through.
    const Kelto_TestBytes xTooManyEntries = Kelto_TestBytes().U32(0).String("F").U32(0).U32(0x40000000u);
    const struct
    {
        const char* szName;
        Kelto_TestBytes xBody;
        u32 uVersion;
        const char* szReport;
    } axCases[] = {
        {"a block of version 6", SequencesChunk({{"Six", FloatSequence(6)}}, nullptr), 0,
         "GUIMenu Animator Sequence version unknown (6 > 5)"},
        {"a folder of version 1", SequencesChunk({}, &xFolderVersion1), 1, "GUIMenu Animator folder version unknown (1 > 0)"},
        {"folders nested too deep", SequencesChunk({}, &xDeepFolders), 1,
         "GUIMenu Animator folder: folders nested deeper than 32"},
        {"folder entries beyond the bytes", SequencesChunk({}, &xTooManyEntries), 1,
         "GUIMenu Animator folder: 1073741824 entries do not fit the 0 bytes left"},
        {"frames beyond the bytes",
         SequencesChunk({{"Many", Kelto_TestBytes().U32(0).U32(2).U32(15).S32(5).U32(0x10000000u).F32(0).F32(1)}}, nullptr), 0,
         "GUIMenu Animator Sequence: 268435456 frames do not fit the 8 bytes left"},
        {"sequences beyond the bytes", Kelto_TestBytes().U32(1000).String("One"), 0,
         "GUIMenu animator sequences: 1000 sequences do not fit the 4 bytes left"},
    };
    for (const auto& k : axCases)
    {
        Sequence::DeleteAllSequences();
        // Must exist before the read, since it catches the reports made while it lives. A new one
        // for each case keeps the cases apart.
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(ReadSequencesChunk(k.xBody, k.uVersion)) << k.szName;
        EXPECT_TRUE(xReports.Has(k.szReport)) << k.szName << "\n" << xReports.Text();
        EXPECT_FALSE(xReports.Has("Unexpected end position")) << k.szName << "\n" << xReports.Text();
    }
    // A large frame count that the bytes hold is reported and read all the same.
    Sequence::DeleteAllSequences();
    Kelto_TestAssertCapture xReports;
    // The same zeros serve as keys and values: an INT frame takes one 32-bit word, so 1024 frames
    // need 8192 bytes, and all of them are present.
    std::vector<f32> afKeys(1024, 0.0f);
    ASSERT_TRUE(ReadSequencesChunk(
        SequencesChunk({{"Long", SequenceBlock(1, KELTO_GUIMENU_ANIMATOR_DATA_TYPE_INT, afKeys, afKeys)}}, nullptr), 0));
    EXPECT_TRUE(xReports.Has("suspiciously-large number of frames")) << xReports.Text();
    EXPECT_EQ(Find("Long")->GetNumberOfFrames(), 1024u);
}

TEST_F(GUIMenuSequenceTest, FramesOutsideTheTrackAreReportedAndNothingIsReadForThem)
{
    ASSERT_TRUE(ReadSequencesChunk(SequencesChunk({{"Fade", FloatSequence()},
                                                   {"Empty", SequenceBlock(5, KELTO_GUIMENU_ANIMATOR_DATA_TYPE_FLOAT, {}, {})},
                                                   {"Odd", SequenceBlock(1, 9, {0.0f, 1.0f}, {})}},
                                                  nullptr),
                                   0));
    const struct
    {
        const char* szName;
        // "Fade" has frames 0 and 1, so 2 is the first one outside. 0xFFFFFFFF catches a check
        // written as uFrame + 1, which would wrap to 0.
        u32 uFrame;
    } axCases[] = {{"Fade", 2}, {"Empty", 0}, {"Fade", 0xFFFFFFFFu}};
    for (const auto& k : axCases)
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Find(k.szName)->GetFrameKey(k.uFrame), 0.0f) << k.szName;
        EXPECT_EQ(Find(k.szName)->GetFrameValue(k.uFrame), nullptr) << k.szName;
        EXPECT_TRUE(xReports.Has("invalid frame")) << k.szName;
    }
    // A data type no track has: its keys are read, no values, and its frames give none.
    const Sequence* pxOdd = Find("Odd");
    ASSERT_NE(pxOdd, nullptr);
    EXPECT_EQ(pxOdd->GetFrameKey(1), 1.0f);
    EXPECT_EQ(pxOdd->GetFrameValue(1), nullptr);
}

TEST_F(GUIMenuSequenceTest, ASecondSequenceOfOneNameLeavesTheFirstInTheStore)
{
    // Construction alone enters the sequence in the store, and the delete below takes it out
    // again.
    Sequence* pxFirst = new Sequence("Twice");
    {
        Kelto_TestAssertCapture xReports;
        Sequence xSecond("twice");
        EXPECT_TRUE(xReports.Has("Sequence already exists in tree")) << xReports.Text();
        EXPECT_EQ(Sequence::FindSequence(Kelto_GetHashID("Twice")), pxFirst);
    }
    // The refused one's end took nothing from the store.
    EXPECT_EQ(Sequence::FindSequence(Kelto_GetHashID("Twice")), pxFirst);
    delete pxFirst;
    EXPECT_EQ(Sequence::FindSequence(Kelto_GetHashID("Twice")), nullptr);
}

TEST_F(GUIMenuSequenceTest, ASequenceReadOverTakesTheNewTrack)
{
    Sequence* pxSequence = new Sequence("Again");
    ASSERT_TRUE(Kelto_TestGUIRead(FloatSequence(), [&](Kelto_Chunk_Stream& s) { return pxSequence->ReadFromChunkStream(s); }));
    // Created after the first read, so the "already set up" report can only come from the second.
    Kelto_TestAssertCapture xReports;
    ASSERT_TRUE(Kelto_TestGUIRead(SequenceBlock(5, KELTO_GUIMENU_ANIMATOR_DATA_TYPE_VECTOR2, {0, 0.5f, 1}, {1, 2, 3, 4, 5, 6}),
                                  [&](Kelto_Chunk_Stream& s) { return pxSequence->ReadFromChunkStream(s); }));
    EXPECT_TRUE(xReports.Has("already set up")) << xReports.Text();
    EXPECT_EQ(pxSequence->GetNumberOfFrames(), 3u);
    // Frame 2 of the new track holds the pair {5, 6}; the old track had only two frames of one
    // float.
    EXPECT_EQ(static_cast<const f32*>(pxSequence->GetFrameValue(2))[1], 6.0f);
    Sequence::AdvanceGlobalClock(0.25f);
    // The clock is static and may already hold time from earlier tests, so only a lower bound can
    // be checked.
    EXPECT_GE(Sequence::GetGlobalClock(), 0.25f);
}
