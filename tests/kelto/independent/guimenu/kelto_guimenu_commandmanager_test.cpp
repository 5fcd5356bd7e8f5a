/*
 * Checks the command lists that GUI menus run and the button settings that pick a list by input
 * mask. Blocks are built in memory and read into a manager, whose commands then run through test
 * console commands that log their calls; TakeCalls returns that log and TakePlayed the sounds. The
 * tests cover the sound chosen for an outcome, the limits of four, the old and new block layouts,
 * and that a refused block leaves a manager as it was.
 */
#include "kelto/independent/guimenu/kelto_guimenu_commandmanager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_modifier.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_testsupport.h"

namespace
{
// The two IDs differ, so the list of played events tells which outcome was sounded.
const u32 ACCEPT_SOUND = 0xACC0u;
const u32 ERROR_SOUND = 0xE440u;

// A menu object as the command lists see it: its modifiers.
class TestModifierOwner : public Kelto_GUIMenu_ModifierOwner
{
public:
    // Returns the first modifier of the type, or null when there is none. The pointer leads into
    // m_axModifiers and is lost once that vector grows.
    Kelto_GUIMenu_Modifier* FindModifier(u32 eModifyType) override
    {
        for (Kelto_GUIMenu_Modifier& rx : m_axModifiers)
            if (rx.GetModifyType() == eModifyType)
                return &rx;
        return nullptr;
    }
    std::vector<Kelto_GUIMenu_Modifier> m_axModifiers;
};

// The count always matches the list, and uVersion changes only the version word: the commands are
// laid out alike for each version.
Kelto_TestBytes CommandManagerBlock(const std::vector<std::pair<const char*, const char*>>& axCommands, u32 uVersion = 0)
{
    Kelto_TestBytes x;
    x.U32(uVersion).U32((u32)axCommands.size());
    for (const auto& rx : axCommands)
        x.Bytes(Kelto_TestGUICommandBlock(rx.first, rx.second).Get());
    return x;
}

// The old layout: records of an input mask, the unused word and one command.
Kelto_TestBytes OldLayoutBlock(const std::vector<std::pair<u32, const char*>>& axRecords)
{
    // Version 1 selects the old layout. Each record runs the same command, so only the arguments
    // tell them apart, and the unused word is non-zero so that it would show up if it were taken
    // for data.
    Kelto_TestBytes x;
    x.U32(1).U32((u32)axRecords.size());
    for (const auto& rx : axRecords)
        x.U32(rx.first).U32(0xDEADu).Bytes(Kelto_TestGUICommandBlock("GUITest.Record", rx.second).Get());
    return x;
}

// Serves both manager types, which share the name of their read method. Returns what the read
// returned; puLeft, if given, receives the number of bytes left unread.
template <class TManager> bool ReadManager(TManager& rxManager, const Kelto_TestBytes& xBlock, u32* puLeft = nullptr)
{
    return Kelto_TestGUIRead(xBlock, [&](Kelto_Chunk_Stream& s) { return rxManager.ReadFromChunkStream(s); }, puLeft);
}

// Every entry's input mask and its commands' arguments: "16: a b".
std::vector<std::string> Entries(Kelto_GUIMenu_ButtonSettings_Manager& rxManager)
{
    std::vector<std::string> as;
    // Walks the entries in use, not those allocated. The pointers are used unchecked, so the
    // counts of the manager and of its lists must not exceed what was allocated, as is the case
    // after a read.
    for (u32 u = 0; u < rxManager.GetButtonSettingsCount(); ++u)
    {
        Kelto_GUIMenu_ButtonSettings* pxEntry = rxManager.GetButtonSettingsData(u);
        std::string s = std::to_string(pxEntry->GetInputMask()) + ":";
        Kelto_GUIMenu_CommandManager& rxCommands = pxEntry->GetCommands();
        for (u32 v = 0; v < rxCommands.GetActionButtonCount(); ++v)
            s += std::string(" ") + rxCommands.GetActionButtonCommandData(v)->GetArguments().GetString();
        as.push_back(s);
    }
    return as;
}
} // namespace

class GUIMenuCommandTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        // Both IDs must be known events, since playing a type whose event is unknown gives a
        // report and no sound.
        m_xSounds.AddEvent(ACCEPT_SOUND);
        m_xSounds.AddEvent(ERROR_SOUND);
        Kelto_GUIMenu_Audio::SetAudioType(KELTO_GUIMENU_AUDIO_TYPE_ACCEPT, ACCEPT_SOUND);
        Kelto_GUIMenu_Audio::SetAudioType(KELTO_GUIMENU_AUDIO_TYPE_ERROR, ERROR_SOUND);
    }

    Kelto_TestGUIAudioHooks m_xSounds;
};

TEST_F(GUIMenuCommandTest, ACommandListAnswersWithTheSoundOfItsOutcome)
{
    // One success is enough for the accept sound, and the error sound needs every command that ran
    // to fail. Commands without a name are skipped and count as neither, so a list of them is
    // silent. In the modifier's mask only bit 0x2 mutes these sounds: 0x5 is binary 101, which
    // lacks it, so the accept sound plays.
    const struct
    {
        const char* szName;
        std::vector<std::pair<const char*, const char*>> axCommands;
        bool bPlay;
        s32 iSoundMask; // the owner's "Disable Sound Effects", -1 for none
        std::vector<std::string> asRun;
        std::vector<u32> auPlayed;
    } axCases[] = {
        {"one fails, one succeeds", {{"GUITest.Fail", "a"}, {"GUITest.Record", "b"}}, true, -1, {"Fail a", "Record b"},
         {ACCEPT_SOUND}},
        {"all fail", {{"GUITest.Fail", "a"}, {"GUITest.Fail", "b"}}, true, -1, {"Fail a", "Fail b"}, {ERROR_SOUND}},
        {"no names", {{"", "a"}, {"", "b"}}, true, -1, {}, {}},
        {"sounds off", {{"GUITest.Record", "a"}}, false, -1, {"Record a"}, {}},
        {"Disable Sound Effects bit 0x2", {{"GUITest.Record", "a"}}, true, 0x2, {"Record a"}, {}},
        {"Disable Sound Effects other bits", {{"GUITest.Record", "a"}}, true, 0x5, {"Record a"}, {ACCEPT_SOUND}},
    };
    for (const auto& k : axCases)
    {
        Kelto_GUIMenu_CommandManager xCommands;
        ASSERT_TRUE(ReadManager(xCommands, CommandManagerBlock(k.axCommands))) << k.szName;
        TestModifierOwner xOwner;
        // With -1 the owner gets no modifier at all, which covers a lookup that returns null.
        if (k.iSoundMask >= 0)
        {
            Kelto_GUIMenu_Modifier& rx = xOwner.m_axModifiers.emplace_back();
            rx.SetModifyType(KELTO_GUIMENU_MODIFY_TYPE_DISABLE_SOUND_EFFECTS);
            rx.SetIntData(k.iSoundMask);
        }
        // Empties the log, so that the next TakeCalls holds only what this list ran.
        TakeCalls();
        xCommands.ExecuteCommands(k.bPlay, &xOwner);
        EXPECT_EQ(TakeCalls(), k.asRun) << k.szName;
        EXPECT_EQ(m_xSounds.TakePlayed(), k.auPlayed) << k.szName;
    }
}

TEST_F(GUIMenuCommandTest, AValueReplacesEveryCommandsOwnArguments)
{
    Kelto_GUIMenu_CommandManager xCommands;
    ASSERT_TRUE(ReadManager(xCommands, CommandManagerBlock({{"GUITest.Record", "own"}, {"", "x"}, {"GUITest.Fail", "own"}})));
    // The 7 is turned into text and replaces "own" in both named commands; the unnamed one is
    // still skipped. One of the two succeeds, hence the accept sound.
    xCommands.ExecuteCommandsWithValue(7, true);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Record 7", "Fail 7"}));
    EXPECT_EQ(m_xSounds.TakePlayed(), (std::vector<u32>{ACCEPT_SOUND}));
    // The lowest 32-bit integer, written as a difference because 2147483648 does not fit an int
    // before the minus is applied. Its text, at 11 characters, is the longest a value can give.
    xCommands.ExecuteCommandsWithValue(-2147483647 - 1, false);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Record -2147483648", "Fail -2147483648"}));
    EXPECT_TRUE(m_xSounds.TakePlayed().empty());
}

TEST_F(GUIMenuCommandTest, CountsAboveFourAreRefusedAndNoListRunsPastItsCommands)
{
    Kelto_GUIMenu_CommandManager xCommands;
    xCommands.AllocateCommands(2);
    xCommands.GetActionButtonCommandData(0);
    xCommands.SetActionButtonCount(2);
    xCommands.GetActionButtonCommandData(0)->SetName(Kelto_String("GUITest.Record"));
    xCommands.GetActionButtonCommandData(1)->SetName(Kelto_String("GUITest.Record"));
    {
        Kelto_TestAssertCapture xReports;
        xCommands.SetActionButtonCount(5);
        EXPECT_TRUE(xReports.Has("Kelto_GUIMenu_CommandManager::SetActionButtonCount - Max allowed action buttons is 4."))
            << xReports.Text();
        // The refused count is dropped rather than cut down to four, so the earlier 2 stands.
        EXPECT_EQ(xCommands.GetActionButtonCount(), 2u);
    }
    // Four are taken, but only the two allocated ever run.
    xCommands.SetActionButtonCount(4);
    EXPECT_EQ(xCommands.GetActionButtonCount(), 4u);
    xCommands.ExecuteCommands(false, nullptr);
    EXPECT_EQ(TakeCalls().size(), 2u);
    Kelto_TestAssertCapture xReports;
    // Index 3 is below the count of 4 but past the two commands allocated, and index 4 is past the
    // count as well. Both give null, so a caller that loops up to the count must check each
    // pointer.
    EXPECT_EQ(xCommands.GetActionButtonCommandData(3), nullptr);
    EXPECT_EQ(xCommands.GetActionButtonCommandData(4), nullptr);
    EXPECT_TRUE(xReports.Has("Kelto_GUIMenu_CommandManager::GetActionButtonCommandData - passed index is invalid.  "
                             "Returning NULL pointer."))
        << xReports.Text();

    // The same limits hold for button settings: with one entry allocated, a count of 4 is taken, 5
    // is refused, and index 2 gives null although it is below the count.
    Kelto_GUIMenu_ButtonSettings_Manager xSettings;
    xSettings.AllocateButtonSettings(1);
    xSettings.SetButtonSettingsCount(4);
    xSettings.SetButtonSettingsCount(5);
    EXPECT_EQ(xSettings.GetButtonSettingsCount(), 4u);
    EXPECT_EQ(xSettings.GetButtonSettingsData(2), nullptr);
    EXPECT_EQ(xSettings.GetButtonSettingsData(4), nullptr);
    EXPECT_TRUE(xReports.Has("Kelto_GUIMenu_ButtonSettings_Manager::GetButtonSettingsData - passed index is invalid.  "
                             "Returning NULL pointer."))
        << xReports.Text();
    // With all bits set the input can't rule out an entry by its mask, so the run goes over a
    // count of 4 with one entry behind it. There is nothing to compare; the call has to return
    // without using a null entry.
    xSettings.ExecuteCommands(0xFFFFFFFFu, true, nullptr);
}

TEST_F(GUIMenuCommandTest, TheOldLayoutGroupsCommandsByInputMask)
{
    // Entries appear in the order in which their masks first occur, and a later record joins its
    // entry even when others lie between: "f" still reaches mask 1 after mask 16 was dropped. A
    // full list drops only its own surplus, so after "e" is refused for mask 2, "f" is still
    // stored under mask 4.
    const struct
    {
        const char* szName;
        std::vector<std::pair<u32, const char*>> axRecords;
        std::vector<std::string> asEntries;
        const char* szReport; // null: none expected
    } axCases[] = {
        {"masks 16, 16, 32", {{16, "a"}, {16, "b"}, {32, "c"}}, {"16: a b", "32: c"}, nullptr},
        {"a fifth mask", {{1, "a"}, {2, "b"}, {4, "c"}, {8, "d"}, {16, "e"}, {1, "f"}}, {"1: a f", "2: b", "4: c", "8: d"},
         "GUIMenu Command Manager: input mask 0x00000010 finds all 4 entries in use; its command is dropped"},
        {"a fifth command of a mask", {{2, "a"}, {2, "b"}, {2, "c"}, {2, "d"}, {2, "e"}, {4, "f"}},
         {"2: a b c d", "4: f"}, "GUIMenu Command Manager: input mask 0x00000002 already has 4 commands; its next one is dropped"},
        {"no records", {}, {}, nullptr},
    };
    for (const auto& k : axCases)
    {
        Kelto_GUIMenu_ButtonSettings_Manager xSettings;
        Kelto_TestAssertCapture xReports;
        // Starts at 1 so that the 0 expected below must come from the read. Dropped records have
        // to be consumed too, or bytes would be left over.
        u32 uLeft = 1;
        EXPECT_TRUE(ReadManager(xSettings, OldLayoutBlock(k.axRecords), &uLeft)) << k.szName;
        EXPECT_EQ(uLeft, 0u) << k.szName;
        EXPECT_EQ(Entries(xSettings), k.asEntries) << k.szName;
        // The old layout allocates four entries whatever the records need, even when there are
        // none.
        EXPECT_EQ(xSettings.GetAllocatedButtonSettingsCount(), 4u) << k.szName;
        if (k.szReport)
            EXPECT_EQ(xReports.Count(k.szReport), 1u) << k.szName << "\n" << xReports.Text();
        else
            EXPECT_EQ(xReports.Count(), 0u) << k.szName << "\n" << xReports.Text();
    }
}

TEST_F(GUIMenuCommandTest, ButtonSettingsRunTheEntriesTheirInputSelects)
{
    Kelto_TestBytes xBlock;
    // Version 2 with three entries, each made of a hot link ID, an input mask and a whole command
    // manager block. The nested block has its own version word, here 2 for the first entry and 0
    // for the others.
    xBlock.U32(2).U32(3);
    xBlock.U32(0x1111u).U32(16).Bytes(CommandManagerBlock({{"GUITest.Record", "accept"}}, 2).Get());
    xBlock.U32(0).U32(32).Bytes(CommandManagerBlock({{"GUITest.Fail", "back"}, {"GUITest.Record", "back2"}}).Get());
    xBlock.U32(0).U32(48).Bytes(CommandManagerBlock({}).Get());
    Kelto_GUIMenu_ButtonSettings_Manager xSettings;
    u32 uLeft = 1;
    ASSERT_TRUE(ReadManager(xSettings, xBlock, &uLeft));
    EXPECT_EQ(uLeft, 0u);
    EXPECT_EQ(Entries(xSettings), (std::vector<std::string>{"16: accept", "32: back back2", "48:"}));
    EXPECT_EQ(xSettings.GetButtonSettingsData(0)->GetHotLinkID(), 0x1111u);
    EXPECT_STREQ(xSettings.GetButtonSettingsData(1)->GetInputName(), "Accept");
    EXPECT_EQ(xSettings.FindButtonSettings(32), xSettings.GetButtonSettingsData(1));
    // 33 shares bit 32 with two of the masks and still finds nothing, so the lookup wants the
    // exact mask, unlike Execute below.
    EXPECT_EQ(xSettings.FindButtonSettings(33), nullptr);

    // Input 48 is 16 + 32 and so runs the first two entries, each answering with its own sound.
    // The entry with mask 48 has no commands and adds neither a call nor a sound. 64 shares no bit
    // with any entry.
    const struct
    {
        u32 uInput;
        std::vector<std::string> asRun;
        std::vector<u32> auPlayed;
    } axCases[] = {
        {16, {"Record accept"}, {ACCEPT_SOUND}},
        {32, {"Fail back", "Record back2"}, {ACCEPT_SOUND}},
        {48, {"Record accept", "Fail back", "Record back2"}, {ACCEPT_SOUND, ACCEPT_SOUND}},
        {64, {}, {}},
    };
    for (const auto& k : axCases)
    {
        xSettings.Execute(k.uInput, true, nullptr);
        EXPECT_EQ(TakeCalls(), k.asRun) << k.uInput;
        EXPECT_EQ(m_xSounds.TakePlayed(), k.auPlayed) << k.uInput;
    }
    // The value 3 takes the place of the arguments "back" and "back2".
    xSettings.RunCommands(32, 3, true);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Fail 3", "Record 3"}));

    Kelto_GUIMenu_ButtonSettings_Manager xCopy(xSettings);
    EXPECT_EQ(Entries(xCopy), Entries(xSettings));
    EXPECT_EQ(xCopy.GetButtonSettingsData(0)->GetHotLinkID(), 0x1111u);
}

TEST_F(GUIMenuCommandTest, AddingToAManagerWhoseEntriesAreAllInUseIsRefused)
{
    Kelto_GUIMenu_ButtonSettings_Manager xSettings;
    xSettings.AllocateButtonSettings(2);
    // Allocating only makes room. The count of entries in use starts at 0 and grows with each
    // AddButtonSettings.
    EXPECT_EQ(xSettings.GetButtonSettingsCount(), 0u);
    EXPECT_NE(xSettings.AddButtonSettings(1), nullptr);
    EXPECT_NE(xSettings.AddButtonSettings(2), nullptr);
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(xSettings.AddButtonSettings(4), nullptr);
    EXPECT_TRUE(xReports.Has("Kelto_GUIMenu_ButtonSettings_Manager::AddButtonSettings - all 2 entries are in use"))
        << xReports.Text();
    EXPECT_EQ(xSettings.GetButtonSettingsCount(), 2u);
    // A second allocation keeps the entries there are.
    xSettings.AllocateButtonSettings(4);
    EXPECT_EQ(xSettings.GetAllocatedButtonSettingsCount(), 2u);
    EXPECT_EQ(xSettings.GetButtonSettingsData(1)->GetInputMask(), 2u);
}

TEST_F(GUIMenuCommandTest, ManagerBlocksThatCannotBeReadAreRefusedAndTheManagerKept)
{
    // bSettings chooses which manager reads the block. An entry takes at least 16 bytes (ID, mask,
    // version, count), so 0x10000000 entries need 2^32 bytes, which wraps to 0 in 32 bits and
    // would pass a wrapped size check. For the old layout one record of 20 bytes is present (mask,
    // unused word, 12-byte command) where two are claimed.
    const struct
    {
        const char* szName;
        bool bSettings;
        Kelto_TestBytes xBlock;
        const char* szReport;
    } axCases[] = {
        {"command manager version 3", false, CommandManagerBlock({{"GUITest.Record", "new"}}, 3),
         "GUIMenu Command Manager version unknown (3 > 2)"},
        {"button settings version 3", true, Kelto_TestBytes().U32(3).U32(0), "GUIMenu Command Manager version unknown (3 > 2)"},
        {"more commands than bytes", false, Kelto_TestBytes().U32(0).U32(100).Bytes(Kelto_TestGUICommandBlock("a", "b").Get()),
         "GUIMenu Command Manager: 100 commands do not fit the 12 bytes left"},
        {"more entries than bytes", true, Kelto_TestBytes().U32(0).U32(0x10000000u).U32(0).U32(16).U32(0).U32(0),
         "GUIMenu Command Manager: 268435456 button settings do not fit the 16 bytes left"},
        {"more old records than bytes", true, Kelto_TestBytes().U32(1).U32(2).U32(16).U32(0).Bytes(Kelto_TestGUICommandBlock("a", "b").Get()),
         "GUIMenu Command Manager: 2 records do not fit the 20 bytes left"},
        {"a command of version 1", false, Kelto_TestBytes().U32(0).U32(1).Bytes(Kelto_TestGUICommandBlock("a", "b", 1).Get()),
         "GUIMenu Console Command version unknown (1 > 0)"},
    };
    for (const auto& k : axCases)
    {
        Kelto_GUIMenu_CommandManager xCommands;
        // Both managers first hold "old", so a failed read that had already changed something
        // would show. The command of version 1 tests this hardest, as its error comes only after a
        // valid header and count.
        ASSERT_TRUE(ReadManager(xCommands, CommandManagerBlock({{"GUITest.Record", "old"}})));
        Kelto_GUIMenu_ButtonSettings_Manager xSettings;
        ASSERT_TRUE(ReadManager(xSettings, OldLayoutBlock({{16, "old"}})));
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(k.bSettings ? ReadManager(xSettings, k.xBlock) : ReadManager(xCommands, k.xBlock)) << k.szName;
        EXPECT_TRUE(xReports.Has(k.szReport)) << k.szName << "\n" << xReports.Text();
        EXPECT_EQ(Entries(xSettings), (std::vector<std::string>{"16: old"})) << k.szName;
        // Stops the test here if the list was emptied, because the next line uses command 0
        // without a null check.
        ASSERT_EQ(xCommands.GetActionButtonCount(), 1u) << k.szName;
        EXPECT_STREQ(xCommands.GetActionButtonCommandData(0)->GetArguments().GetString(), "old") << k.szName;
    }
}
