/*
 * Checks the static table that gives each GUI menu audio type its sound event: filling it from a
 * chunk, playing a type, and refusing types outside it. The table outlives a test, so the fixture
 * fills it with 100 to 105 beforehand and resets it afterwards. Each case then compares the table,
 * the events played and the reports captured with what it expects.
 */
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/kelto/independent/guimenu/kelto_guimenu_testsupport.h"

namespace
{
std::vector<u32> AudioTable()
{
    std::vector<u32> au;
    for (s32 e = 0; e < KELTO_GUIMENU_AUDIO_TYPE_END_OF_LIST; ++e)
        au.push_back(Kelto_GUIMenu_Audio::GetAudioType(e));
    return au;
}

// The count is written as given rather than taken from auIDs, so a block can claim more types than
// it holds.
Kelto_TestBytes AudioChunk(const std::vector<u32>& auIDs, u32 uCount)
{
    Kelto_TestBytes x;
    x.U32(uCount);
    for (u32 u : auIDs)
        x.U32(u);
    return x;
}
} // namespace

class GUIMenuAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_GUIMenu_Audio::Reset();
        // Distinct non-zero values let an entry that was left alone be told from one that was
        // written or reset to 0.
        for (s32 e = 0; e < KELTO_GUIMENU_AUDIO_TYPE_END_OF_LIST; ++e)
            Kelto_GUIMenu_Audio::SetAudioType(e, 100 + (u32)e);
    }
    void TearDown() override { Kelto_GUIMenu_Audio::Reset(); }
};

TEST_F(GUIMenuAudioTest, AChunkSetsTheTypesItReaches)
{
    // The table has six entries. Count 8 fills them and still consumes the two surplus IDs, so
    // nothing is left; count 2 keeps 102 to 105. At 4 bytes an ID, 0x40000001 IDs need 0x100000004
    // bytes, which wraps to 4 in 32 bits, so a wrapped size check would let the count through.
    const struct
    {
        const char* szName;
        Kelto_TestBytes xBody;
        bool bRead;
        std::vector<u32> auTable;
        u32 uLeft;
        const char* szReport; // null: none expected
    } axCases[] = {
        {"count 8", AudioChunk({1, 2, 3, 4, 5, 6, 7, 8}, 8), true, {1, 2, 3, 4, 5, 6}, 0,
         "Kelto_GUIMenu_Audio::ReadFromChunkStream - Too many sound types in GUIMenu audio file."},
        {"count 6", AudioChunk({1, 2, 3, 4, 5, 6}, 6), true, {1, 2, 3, 4, 5, 6}, 0, nullptr},
        {"count 2", AudioChunk({7, 0}, 2), true, {7, 0, 102, 103, 104, 105}, 0, nullptr},
        {"count 0", AudioChunk({}, 0), true, {100, 101, 102, 103, 104, 105}, 0, nullptr},
        {"a count beyond the chunk", AudioChunk({1, 2}, 0x40000001u), false, {100, 101, 102, 103, 104, 105}, 8,
         "GUIMenu audio: 1073741825 sound types do not fit the 8 bytes left"},
        {"no count", Kelto_TestBytes().U16(1), false, {100, 101, 102, 103, 104, 105}, 2,
         "GUIMenu audio: the block is cut short (4 bytes wanted, 2 left)"},
    };
    for (const auto& k : axCases)
    {
        // Runs again for each case, because the table would otherwise still hold what the case
        // before it read.
        SetUp();
        Kelto_TestAssertCapture xReports;
        u32 uLeft = 99;
        EXPECT_EQ(Kelto_TestGUIRead(k.xBody, [](Kelto_Chunk_Stream& s) { return Kelto_GUIMenu_Audio::ReadFromChunkStream(s); },
                                    &uLeft),
                  k.bRead)
            << k.szName;
        EXPECT_EQ(AudioTable(), k.auTable) << k.szName;
        EXPECT_EQ(uLeft, k.uLeft) << k.szName;
        if (k.szReport)
            EXPECT_EQ(xReports.Count(k.szReport), 1u) << k.szName << "\n" << xReports.Text();
        else
            EXPECT_EQ(xReports.Count(), 0u) << k.szName << "\n" << xReports.Text();
    }
}

TEST_F(GUIMenuAudioTest, PlayingATypePlaysItsEventOrReportsWhyNot)
{
    Kelto_TestGUIAudioHooks xSounds;
    xSounds.AddEvent(0xA001u);
    Kelto_GUIMenu_Audio::SetAudioType(KELTO_GUIMENU_AUDIO_TYPE_ACCEPT, 0xA001u);
    // A type whose ID is 0 stays silent without a report, while a non-zero ID with no event behind
    // it, as for type 3, is reported.
    Kelto_GUIMenu_Audio::SetAudioType(2, 0);
    Kelto_GUIMenu_Audio::SetAudioType(3, 0xBAD0u);
    const struct
    {
        s32 eType;
        std::vector<u32> auPlayed;
        const char* szReport; // null: none expected
    } axCases[] = {
        {KELTO_GUIMENU_AUDIO_TYPE_ACCEPT, {0xA001u}, nullptr},
        {2, {}, nullptr},
        {3, {}, "Failed to find sound-event for GUIMenu audio."},
        {6, {}, "Kelto_GUIMenu_Audio::SetAudioType - Invalid GuiMenu Audio Type"},
        {-1, {}, "Kelto_GUIMenu_Audio::SetAudioType - Invalid GuiMenu Audio Type"},
    };
    for (const auto& k : axCases)
    {
        Kelto_TestAssertCapture xReports;
        Kelto_GUIMenu_Audio::PlaySound(k.eType);
        EXPECT_EQ(xSounds.TakePlayed(), k.auPlayed) << k.eType;
        if (k.szReport)
            EXPECT_TRUE(xReports.Has(k.szReport)) << k.eType << "\n" << xReports.Text();
        else
            EXPECT_EQ(xReports.Count(), 0u) << k.eType << "\n" << xReports.Text();
    }
}

TEST_F(GUIMenuAudioTest, TypesOutsideTheTableAreRefusedBySettersAndGetters)
{
    // 6 is the first value past the table; -1 checks the lower bound, which matters because the
    // type is signed.
    for (s32 eType : {6, 7, -1})
    {
        Kelto_TestAssertCapture xReports;
        Kelto_GUIMenu_Audio::SetAudioType(eType, 5);
        EXPECT_EQ(Kelto_GUIMenu_Audio::GetAudioType(eType), 0u) << eType;
        EXPECT_TRUE(xReports.Has("Kelto_GUIMenu_Audio::SetAudioType - Invalid GuiMenu Audio Type")) << eType;
    }
    EXPECT_EQ(AudioTable(), (std::vector<u32>{100, 101, 102, 103, 104, 105}));
    Kelto_GUIMenu_Audio::Reset();
    EXPECT_EQ(AudioTable(), (std::vector<u32>(6, 0)));
}
