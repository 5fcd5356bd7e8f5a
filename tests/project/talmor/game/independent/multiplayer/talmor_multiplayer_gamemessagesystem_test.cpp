/*
 * Checks the in-game message lists from outside: chat lines and kill notices go in through the
 * system's own calls and are read back through its getters or through console commands whose
 * printed lines are compared. The fixture brings up a console with test IO, resets the core state
 * and sets the synced time, which both stamps entries and decides when Update drops them. The
 * tests call Initialise themselves, because one needs another core state before it and one runs
 * commands before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamemessagesystem.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
typedef Talmor_Multiplayer_GameMessageSystem System;

// The console calls back through a plain function with no context argument, so the printed lines
// have to be collected in storage that KeepLine can reach on its own.
std::vector<std::u16string>& ConsoleLines()
{
    static std::vector<std::u16string> s_as;
    return s_as;
}
void KeepLine(const Kelto_UnicodeChar* wsz) { ConsoleLines().push_back(wsz); }

struct CommandRun
{
    bool bResult;
    std::vector<std::u16string> asLines;
};

class GameMessageSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Talmor_Core::ResetState();
        Kelto_Chat::Reset();
        // Starts the clock away from zero, since an entry stamped at time 0 is refused when it is
        // read.
        At(10.0f);
    }
    void TearDown() override
    {
        System::Shutdown();
        Talmor_Core::ResetState();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
    }
    static void At(f32 fTime) { Kelto_Timers::UpdateSyncedTime(fTime, 0.0f, true); }
    // Returns the result with a copy of the printed lines, so a later command does not alter an
    // earlier run. The result starts false, so a line that leaves it unwritten counts as refused.
    static CommandRun Line(const char16_t* wszLine)
    {
        ConsoleLines().clear();
        bool bResult = false;
        Kelto_CommandConsole::ExecuteLineAllAccess(wszLine, &bResult, KeepLine);
        return {bResult, ConsoleLines()};
    }
    static CommandRun Spam(u32 uIndex)
    {
        return Line((u"Multiplayer.GetSpamMessageByIndex " + Kelto_ToWide(std::to_string(uIndex))).c_str());
    }
    static void Chat(const char16_t* wszName, const char16_t* wszText)
    {
        Kelto_Chat_TextData xData;
        Kelto_StringUtil::Copy_Wide(xData.m_wszSenderName, wszName, KELTO_CHAT_NAME_LENGTH);
        Kelto_StringUtil::Copy_Wide(xData.m_wszText, wszText, KELTO_CHAT_TEXT_LENGTH);
        System::OnChatLine(&xData);
    }
    Kelto_TestClock m_xClock;
};

TEST_F(GameMessageSystemTest, SevenChatLinesKeepTheSixNewestUntilTheyExpire)
{
    System::Initialise();
    for (u32 u = 1; u <= 7; ++u)
    {
        // Gives line n the stamp 10 + 0.1n, so the seven lines run from 10.1 to 10.7 and expire
        // one at a time.
        At(10.0f + 0.1f * static_cast<f32>(u));
        Chat(u"Ann", Kelto_ToWide("line " + std::to_string(u)).c_str());
    }
    const struct
    {
        u32 uIndex;
        bool bResult;
        std::u16string sLine;
    } axCases[] = {{0, true, u"Ann: line 7"}, {5, true, u"Ann: line 2"}, {6, false, u""}};
    for (const auto& c : axCases)
    {
        const CommandRun x = Spam(c.uIndex);
        EXPECT_EQ(x.bResult, c.bResult) << c.uIndex;
        EXPECT_EQ(x.asLines, c.bResult ? std::vector<std::u16string>{c.sLine} : std::vector<std::u16string>{})
            << c.uIndex;
    }

    // Line 2 was added at 10.2: still there at 15.2, gone at the first update after.
    At(15.2f);
    System::Update();
    EXPECT_EQ(System::GetNumSpamMessages(), 6u);
    At(15.25f);
    System::Update();
    EXPECT_EQ(System::GetNumSpamMessages(), 5u);
    EXPECT_EQ(Spam(4).asLines, std::vector<std::u16string>{u"Ann: line 3"});
    At(30.0f);
    System::Update();
    EXPECT_EQ(System::GetNumSpamMessages(), 0u);
}

TEST_F(GameMessageSystemTest, OutsideTextIsOnlyAValueAndIsCutToTheLine)
{
    System::Initialise();
    // Name and text both hold format specifiers, which must come out as they went in; used as a
    // format string, either would ask for arguments that do not exist.
    Chat(u"%s%n", u"100% %s %d");
    EXPECT_EQ(Spam(0).asLines, std::vector<std::u16string>{u"%s%n: 100% %s %d"});

    const std::u16string sLong(200, u'x');
    Chat(u"Bob", sLong.c_str());
    const std::vector<std::u16string> asLines = Spam(0).asLines;
    ASSERT_EQ(asLines.size(), 1u);
    // "Bob: " takes 5 of the 70 characters, so 65 of the 200 x's are left.
    EXPECT_EQ(asLines[0], u"Bob: " + std::u16string(70 - 5, u'x')) << "70 characters and the terminator";
}

TEST_F(GameMessageSystemTest, TheFrontendLogKeepsFiftyLinesWithoutExpiry)
{
    // Set before Initialise, which has to see the frontend state to give the longer list.
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
    System::Initialise();
    EXPECT_EQ(System::GetNumKilledMessages(), 0u);
    for (u32 u = 1; u <= 52; ++u)
        Chat(u"Ann", Kelto_ToWide(std::to_string(u)).c_str());
    At(500.0f);
    System::Update();
    EXPECT_EQ(System::GetNumSpamMessages(), 50u);
    EXPECT_EQ(Spam(49).asLines, std::vector<std::u16string>{u"Ann: 3"});
}

TEST_F(GameMessageSystemTest, CommandsWithoutAnIndexPrintHelpAndRefuseOutsideTheData)
{
    // Registers the commands without initialising the system, so that the first refusal below
    // comes from the inactive system and not from an unknown command.
    System::RegisterConsoleCommands();
    const CommandRun xHelp = Line(u"Multiplayer.GetSpamMessageByIndex");
    EXPECT_TRUE(xHelp.bResult);
    EXPECT_EQ(xHelp.asLines,
              std::vector<std::u16string>{u"Returns the spam message based on the index passed into the spam message list"});
    EXPECT_TRUE(Line(u"Talmor.Chat.KilledMessageHasExtraInfo").bResult);

    EXPECT_FALSE(Spam(0).bResult) << "not active";
    System::Initialise();
    System::RegisterConsoleCommands();
    EXPECT_FALSE(Spam(0).bResult) << "no entries";

    // An entry stamped at time 0 is reported and refused.
    At(0.0f);
    Chat(u"Ann", u"early");
    // Capturing starts after the line is added, so the report can only come from reading it back.
    Kelto_TestAssertCapture xReports;
    const CommandRun x = Spam(0);
    EXPECT_FALSE(x.bResult);
    EXPECT_TRUE(x.asLines.empty());
    EXPECT_TRUE(xReports.Has("Expired message got sorted into this list, shouldn't be happening"));
}

TEST_F(GameMessageSystemTest, KilledMessagesCarryTheKindsIconAndTheDistance)
{
    System::Initialise();
    struct Case
    {
        u32 uKind;
        f32 afIcon[4];
    };
    // Apart from kind 9, whose rectangle is all zero though it still names the icon texture, each
    // icon here is a cell a quarter wide and an eighth high. Kind 7 is in column 1, row 3: 0.25
    // across and 3 x 0.125 = 0.375 down.
    const Case axKinds[] = {
        {0, {0.0f, 0.0f, 0.25f, 0.125f}},   {1, {0.25f, 0.25f, 0.5f, 0.375f}}, {2, {0.0f, 0.125f, 0.25f, 0.25f}},
        {6, {0.0f, 0.625f, 0.25f, 0.75f}},  {7, {0.25f, 0.375f, 0.5f, 0.5f}},  {9, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : axKinds)
    {
        const Talmor_IconRect& rxIcon = System::GetDeathIcon(c.uKind);
        EXPECT_EQ(rxIcon.m_uTextureId, System::ICON_TEXTURE_HASH) << c.uKind;
        for (u32 u = 0; u < 4; ++u)
            EXPECT_EQ(rxIcon.m_afRect[u], c.afIcon[u]) << c.uKind << " corner " << u;
    }

    // xNear makes a 3-4-5 triangle with xHere, so it is exactly 5.0 m away. The float nearest to
    // 123456789 is 123456792, and its text is cut after 11 characters, just behind the decimal
    // point.
    const Kelto_Vector_3 xHere(0.0f, 0.0f, 0.0f), xNear(3.0f, 4.0f, 0.0f), xFar(123456789.0f, 0.0f, 0.0f);
    Talmor_IconRect xKillerIcon;
    xKillerIcon.m_uTextureId = 77;
    // Kind 6 shows a distance when the killer stands away from the victim, but none at the same
    // spot. Kind 7 shows none even at 5 m, and the killer without a position gives none either.
    const struct
    {
        const Kelto_Vector_3* pxKillerAt;
        u32 uKind;
        const char16_t* wszExtra;
        const char16_t* wszHasExtra;
    } axCases[] = {
        {&xNear, 6, u"(5.0m)", u"1"},
        {&xFar, 6, u"(123456792.", u"1"},
        {&xNear, 7, u"", u"0"},
        {&xHere, 6, u"", u"0"},
        {nullptr, 1, u"", u"0"},
    };
    for (const auto& c : axCases)
    {
        Talmor_KilledParty xKiller;
        xKiller.wszName = u"Killer";
        xKiller.pxIcon = &xKillerIcon;
        xKiller.pxPosition = c.pxKillerAt;
        xKiller.wszWeaponName = u"Rifle";
        Talmor_KilledParty xVictim;
        xVictim.wszName = u"Victim";
        xVictim.pxPosition = &xHere;
        System::AddKilledMessage(&xKiller, xVictim, c.uKind);
        const Talmor_GameMessage_Killed* pxEntry = System::GetKilledMessage(0);
        ASSERT_NE(pxEntry, nullptr);
        EXPECT_EQ(std::u16string(pxEntry->m_wszExtraInfo), c.wszExtra) << c.uKind;
        EXPECT_EQ(Line(u"Talmor.Chat.KilledMessageHasExtraInfo 0").asLines, std::vector<std::u16string>{c.wszHasExtra});
        EXPECT_EQ(pxEntry->m_xKillerIcon.m_uTextureId, 77u);
        EXPECT_EQ(pxEntry->m_xVictimIcon.m_uTextureId, System::GetDefaultIcon().m_uTextureId) << "no icon given";
        EXPECT_EQ(pxEntry->m_xDeathIcon.m_afRect[1], System::GetDeathIcon(c.uKind).m_afRect[1]);
    }
    const struct
    {
        const char16_t* wszCommand;
        const char16_t* wszLine;
    } axTexts[] = {
        {u"Talmor.Chat.KilledMessageKillerName 0", u"Killer"},
        {u"Talmor.Chat.KilledMessageWeaponName 0", u"Rifle"},
        {u"Talmor.Chat.KilledMessageVictimName 0", u"Victim"},
        {u"Talmor.Chat.KilledMessageVictimName 4", u"Victim"},
    };
    for (const auto& c : axTexts)
    {
        const CommandRun x = Line(c.wszCommand);
        EXPECT_TRUE(x.bResult);
        EXPECT_EQ(x.asLines, std::vector<std::u16string>{c.wszLine});
    }
    // The five cases above added five entries, so index 4 is the last valid one.
    EXPECT_FALSE(Line(u"Talmor.Chat.KilledMessageVictimName 5").bResult);

    // A suicide: no killer, so no distance, and no killer name or weapon.
    Talmor_KilledParty xVictim;
    xVictim.wszName = u"Victim";
    xVictim.pxPosition = &xHere;
    System::AddKilledMessage(nullptr, xVictim, System::DEATH_OWN_ACTOR);
    EXPECT_EQ(Line(u"Talmor.Chat.KilledMessageHasExtraInfo 0").asLines, std::vector<std::u16string>{u"0"});
    EXPECT_EQ(Line(u"Talmor.Chat.KilledMessageKillerName 0").asLines, std::vector<std::u16string>{u""});
    EXPECT_EQ(System::GetKilledMessage(0)->m_xKillerIcon.m_uTextureId, System::ICON_TEXTURE_HASH);

    // Eight are kept; they expire like the chat lines.
    for (u32 u = 0; u < 5; ++u)
        System::AddKilledMessage(nullptr, xVictim, System::DEATH_OWN_ACTOR);
    // Five cases, one suicide and five more make eleven entries, of which the newest eight stay.
    // All were stamped 10.0, so at 15.5 they are past the five seconds.
    EXPECT_EQ(System::GetNumKilledMessages(), System::KILLED_LINES);
    At(15.5f);
    System::Update();
    EXPECT_EQ(System::GetNumKilledMessages(), 0u);
}
} // namespace
