/*
 * Drives the project's hooks for the command console and the debug variable browser through
 * replaceable input sources. The fixture installs two functions that report typed characters and
 * control values from static variables, which the tests change before calling the hooks or
 * updating the console. The console runs on a display double whose fields show what was drawn or
 * raised. Because the sources, the factory and the console are static, SetUp puts them in a known
 * state and TearDown takes them out again.
 */
#include "project/talmor/game/independent/core/profile/talmor_consolehooks.h"

#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_debugvariablesystem.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{
// Held in a function so that the source below, a plain function pointer without a context
// argument, can reach it. It outlives a test, so SetUp clears it.
std::u16string& HooksTyped()
{
    static std::u16string s_ws;
    return s_ws;
}
// Gives null and a count of 0 when nothing is typed. Otherwise the pointer leads into the static
// string and holds only until that string is next changed.
const Kelto_UnicodeChar* HooksTypedSource(u32* puCount)
{
    *puCount = static_cast<u32>(HooksTyped().size());
    return HooksTyped().empty() ? nullptr : HooksTyped().c_str();
}

u32& HooksPressingActor()
{
    // 999 matches neither of the players made below (5000 and 5001), so at first nobody presses
    // anything.
    static u32 s_u = 999;
    return s_u;
}
f32 HooksControlSource(const Talmor_Player& rxPlayer, u32 uControl)
{
    return rxPlayer.GetActorGuid() == HooksPressingActor() && uControl == 17 ? 1.0f : 0.0f;
}

// A console on a display double that reads no keys itself and can be raised, with the typed
// characters and the players' controls of the test's own.
class ConsoleHooksTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // If the server does not start, the rest of SetUp and the test body are skipped, but
        // TearDown still runs.
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_TestConsoleIO::NextSettings() = Kelto_TestConsoleIO::Settings();
        Kelto_TestConsoleIO::NextSettings().bKeyInput = false;
        Kelto_TestConsoleIO::NextSettings().bCanRaise = true;
        // The settings and the factory have to be in place before Initialise, after which the
        // tests find the display through Current().
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        HooksTyped().clear();
        HooksPressingActor() = 999;
        Talmor_ConsoleHooks::SetTypedCharactersSource(&HooksTypedSource);
        Talmor_ConsoleHooks::SetControlValueSource(&HooksControlSource);
    }
    void TearDown() override
    {
        Talmor_ConsoleHooks::SetTypedCharactersSource(nullptr);
        Talmor_ConsoleHooks::SetControlValueSource(nullptr);
        // The console shuts down while its factory is still set, and the entities go before the
        // network fixture is taken down.
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        Kelto_TestConsoleIO::NextSettings() = Kelto_TestConsoleIO::Settings();
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        NetworkFixture::TearDown();
    }
};
} // namespace

TEST_F(ConsoleHooksTest, TheToggleKeyIsABackQuoteAmongThisFramesTypedCharacters)
{
    struct Row
    {
        const char* szName;
        std::u16string wsTyped;
        bool bPressed;
    };
    const Row axRows[] = {
        {"nothing typed", u"", false},
        {"a back-quote alone", u"`", true},
        {"a back-quote among others", u"aB`c", true},
        {"other characters", u"~'@A", false},
    };
    for (const Row& r : axRows)
    {
        SCOPED_TRACE(r.szName);
        HooksTyped() = r.wsTyped;
        EXPECT_EQ(Kelto_CommandConsole::Project_IsToggleKeyPressed(), r.bPressed);
    }
    // The platform's own source, put back, reports no typed characters on this server.
    Talmor_ConsoleHooks::SetTypedCharactersSource(nullptr);
    EXPECT_FALSE(Kelto_CommandConsole::Project_IsToggleKeyPressed());
}

TEST_F(ConsoleHooksTest, TheToggleKeyOpensAndClosesTheConsoleAndOpeningSetsItsColours)
{
    EXPECT_TRUE(Kelto_CommandConsole::Project_CanClose());
    // A display that can hide the console starts with it closed.
    ASSERT_FALSE(Kelto_CommandConsole::IsDown());
    Kelto_TestConsoleIO* pxIO = Kelto_TestConsoleIO::Current();
    ASSERT_NE(pxIO, nullptr);
    Kelto_CommandConsole::Update();
    EXPECT_FALSE(Kelto_CommandConsole::IsDown()) << "no key, no change";
    // The colours are set on opening, so an update that leaves the console closed must not have
    // touched them.
    EXPECT_EQ(pxIO->m_uBackgroundColour, 0u);

    HooksTyped() = u"`";
    Kelto_CommandConsole::Update();
    EXPECT_TRUE(Kelto_CommandConsole::IsDown()) << "opened by the key";
    EXPECT_TRUE(pxIO->m_bDown);
    EXPECT_EQ(pxIO->m_uBackgroundColour, 0xC0202020u);
    EXPECT_EQ(pxIO->m_uTextColour, 0xFFFFFFFFu);

    // The typed text still holds the back-quote, so this second update counts as another press and
    // closes the console.
    Kelto_CommandConsole::Update();
    EXPECT_FALSE(Kelto_CommandConsole::IsDown()) << "closed by the key";
    EXPECT_FALSE(pxIO->m_bDown);

    // Cleared first, so that the colour found afterwards can only come from this direct call.
    pxIO->m_uBackgroundColour = 0;
    EXPECT_TRUE(Kelto_CommandConsole::Project_OnOpen());
    EXPECT_EQ(pxIO->m_uBackgroundColour, 0xC0202020u);
}

TEST_F(ConsoleHooksTest, TheBrowserOpensWhenSomeLocalPlayerPressesControl17)
{
    EXPECT_FALSE(Kelto_DebugVariableSystem::Project_ShouldOpen()) << "no players";
    // Constructing a player is enough for the hook to find it; the test adds it to no list.
    Talmor_Player* pxFirst = new Talmor_Player();
    pxFirst->SetActorGuid(5000);
    Talmor_Player* pxSecond = new Talmor_Player();
    pxSecond->SetActorGuid(5001);
    EXPECT_FALSE(Kelto_DebugVariableSystem::Project_ShouldOpen()) << "nobody presses it";
    // The second player is chosen because a check of the first player alone would miss it.
    HooksPressingActor() = 5001;
    EXPECT_TRUE(Kelto_DebugVariableSystem::Project_ShouldOpen()) << "the second player presses it";
    // A player without an input handler (the game's own source) presses nothing.
    Talmor_ConsoleHooks::SetControlValueSource(nullptr);
    EXPECT_FALSE(Kelto_DebugVariableSystem::Project_ShouldOpen());
    delete pxFirst;
    delete pxSecond;
}
