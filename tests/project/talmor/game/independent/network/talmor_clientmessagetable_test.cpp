// The client message table: docs/server.md's rows against the rows the gate reads, and the gate at
// the server's handler.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_clientmessagetable.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{
// Gives the root that both docs/server.md and tests/scripts are looked up under. KELTO_SOURCE_DIR
// wins whenever it is set; otherwise the root comes from the path the compiler recorded in
// __FILE__, so a relative path there gives a root relative to the working directory.
std::filesystem::path ClientTableSourceRoot()
{
    if (const char* szRoot = std::getenv("KELTO_SOURCE_DIR"))
        return szRoot;
    // tests/project/talmor/game/independent/network/<this file>
    std::filesystem::path x = std::filesystem::path(__FILE__).parent_path();
    // The first parent_path() gave the network folder. Six more steps go through independent,
    // game, talmor, project and tests to the root, so the count must change if this test moves to
    // another depth.
    for (int i = 0; i < 6; ++i)
        x = x.parent_path();
    return x;
}

// One table row as the document words it, with the cells trimmed but not interpreted apart from
// the id. The line number counts from 1 and serves only to point a failure at its place in the
// document.
struct DocumentedRow
{
    u32 uID = 0;
    std::string sName, sTakenBy, sBacking, sBounds, sTest;
    u32 uLine = 0;
};

std::string TrimCell(const std::string& s, bool bCode)
{
    // Only spaces are trimmed; a tab or a carriage return stays in the cell. A cell of nothing but
    // spaces finds no start and becomes an empty string, which is how a row without bounds is
    // noticed later.
    size_t uStart = s.find_first_not_of(' ');
    size_t uEnd = s.find_last_not_of(' ');
    std::string sCell = uStart == std::string::npos ? std::string() : s.substr(uStart, uEnd - uStart + 1);
    // Strips one pair of backquotes, so `PAUSED` becomes PAUSED. The size check keeps a lone
    // backquote, which is both front and back, from being taken for a pair.
    if (bCode && sCell.size() >= 2 && sCell.front() == '`' && sCell.back() == '`')
        sCell = sCell.substr(1, sCell.size() - 2);
    return sCell;
}

// The rows of the section's one table; a malformed row fails the test where it is.
std::vector<DocumentedRow> ReadDocumentedRows(const std::string& sText)
{
    std::vector<DocumentedRow> axRows;
    std::istringstream xIn(sText);
    std::string sLine;
    bool bInSection = false;
    u32 uLine = 0;
    while (std::getline(xIn, sLine))
    {
        ++uLine;
        // Any second-level heading opens or closes the section, because the flag is set anew from
        // the whole line. A "### " heading does not match the prefix, so it leaves the section
        // open.
        if (sLine.rfind("## ", 0) == 0)
        {
            bInSection = sLine == "## Every message a client can send";
            continue;
        }
        // The prefix also skips the table's header and separator lines. A row that does not begin
        // exactly with "| 0x" is passed over here without a failure, and shows up afterwards as a
        // code row that the document lacks.
        if (!bInSection || sLine.rfind("| 0x", 0) != 0)
            continue;
        std::vector<std::string> asCells;
        std::string sCell;
        // Dropping the leading bar avoids an empty first cell. The closing bar adds none either,
        // since getline yields nothing after a final delimiter: "| a | b |" gives two cells.
        // Anything after the closing bar, even a space, counts as a seventh cell, and a bar inside
        // a cell splits it.
        std::istringstream xCells(sLine.substr(1));
        while (std::getline(xCells, sCell, '|'))
            asCells.push_back(sCell);
        if (asCells.size() != 6)
        {
            ADD_FAILURE() << "docs/server.md line " << uLine << " has " << asCells.size() << " cells, not 6";
            continue;
        }
        DocumentedRow xRow;
        // Base 16 accepts the 0x prefix, so "0x0070" is read as 112. Parsing stops at the first
        // character that is not a hex digit.
        xRow.uID = static_cast<u32>(std::strtoul(TrimCell(asCells[0], false).c_str(), nullptr, 16));
        xRow.sName = TrimCell(asCells[1], true);
        xRow.sTakenBy = TrimCell(asCells[2], false);
        xRow.sBacking = TrimCell(asCells[3], false);
        xRow.sBounds = TrimCell(asCells[4], false);
        xRow.sTest = TrimCell(asCells[5], true);
        xRow.uLine = uLine;
        axRows.push_back(xRow);
    }
    return axRows;
}

// Builds an empty message addressed to the server. The caller owns it and must hand it to
// FreeMessage; a test that wants an entity as receiver overwrites the guid afterwards.
Kelto_Message* ClientMessageFrom(u16 usID, s32 iMachine)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
    pxMessage->SetToGuid(KELTO_GUID_SERVER);
    // Machine 0 stands for a message the server made itself: the received-from field is then left
    // as AllocateMessage set it.
    if (iMachine > 0)
        pxMessage->SetReceivedFrom(iMachine);
    return pxMessage;
}
} // namespace

TEST(TalmorClientMessageTable, TheDocumentListsExactlyTheRowsTheGateReads)
{
    const std::filesystem::path xDoc = ClientTableSourceRoot() / "docs" / "server.md";
    std::ifstream xFile(xDoc, std::ios::binary);
    ASSERT_TRUE(xFile.good()) << "no " << xDoc;
    std::ostringstream xText;
    xText << xFile.rdbuf();
    const std::vector<DocumentedRow> axDocumented = ReadDocumentedRows(xText.str());

    u32 uCount = 0;
    const Talmor_ClientMessageTable::Row* pxRows = Talmor_ClientMessageTable::GetRows(uCount);
    // An empty table would let the loops over the code's rows pass without checking anything.
    ASSERT_GT(uCount, 0u);
    std::map<u32, const Talmor_ClientMessageTable::Row*> xCode;
    for (u32 u = 0; u < uCount; ++u)
    {
        // emplace leaves an existing entry alone and returns false in second, so a repeated id is
        // reported and the map keeps the first row.
        EXPECT_TRUE(xCode.emplace(pxRows[u].usID, &pxRows[u]).second) << pxRows[u].szName << " has two rows";
        // Row 0 has no predecessor, and u - 1 would wrap around on the unsigned index.
        if (u > 0)
        {
            EXPECT_LT(pxRows[u - 1].usID, pxRows[u].usID) << pxRows[u].szName << " is out of id order";
        }
        EXPECT_STREQ(Kelto_Network::GetMsgIDName(pxRows[u].usID), pxRows[u].szName);
    }
    std::map<u32, u32> xSeen;
    for (const DocumentedRow& rx : axDocumented)
    {
        SCOPED_TRACE("docs/server.md line " + std::to_string(rx.uLine) + ": " + rx.sName);
        // A missing key starts at 0, so the first row for an id gives 1 and a repeat gives 2.
        // Counting comes before the lookup in the code's rows, so repeats are caught for unknown
        // ids too.
        EXPECT_EQ(++xSeen[rx.uID], 1u) << "a second row for the id";
        auto it = xCode.find(rx.uID);
        if (it == xCode.end())
        {
            ADD_FAILURE() << "the code has no row for 0x" << std::hex << rx.uID;
            continue;
        }
        const Talmor_ClientMessageTable::Row& rxRow = *it->second;
        char szTakers[128];
        // The std::string on the left makes these comparisons go by text, not by pointer. The
        // document must therefore match the code's wording to the letter, including the
        // description of the takers.
        EXPECT_EQ(rx.sName, rxRow.szName);
        EXPECT_EQ(rx.sTakenBy, Talmor_ClientMessageTable::DescribeTakers(rxRow.uTakers, szTakers, sizeof(szTakers)));
        EXPECT_EQ(rx.sBacking, rxRow.szBacking);
        EXPECT_EQ(rx.sTest, rxRow.szTest);
        EXPECT_FALSE(rx.sBounds.empty()) << "a row without its bounds";
    }
    // The loop above finds documented ids that the code lacks; this one finds the reverse. Both
    // are needed for the two lists to be equal.
    for (const auto& [uID, pxRow] : xCode)
        EXPECT_EQ(xSeen.count(uID), 1u) << pxRow->szName << " has no row in docs/server.md";
    // Each row's test exists: a script of tests/scripts, or a suite (or one test of it) of this program.
    const ::testing::UnitTest& rxTests = *::testing::UnitTest::GetInstance();
    for (u32 u = 0; u < uCount; ++u)
    {
        const std::string sTest = pxRows[u].szTest;
        SCOPED_TRACE(std::string(pxRows[u].szName) + ": " + sTest);
        // The size check comes first because size() - 3 would wrap for a shorter name and compare
        // would then throw.
        if (sTest.size() > 3 && sTest.compare(sTest.size() - 3, 3, ".sh") == 0)
        {
            EXPECT_TRUE(std::filesystem::exists(ClientTableSourceRoot() / "tests" / "scripts" / sTest)) << "no such script";
            continue;
        }
        // "Suite.Test" names one test and "Suite" any test of that suite. Without a dot, uDot is
        // npos, so substr(0, uDot) yields the whole string and sName stays empty.
        const size_t uDot = sTest.find('.');
        const std::string sSuite = sTest.substr(0, uDot);
        const std::string sName = uDot == std::string::npos ? std::string() : sTest.substr(uDot + 1);
        bool bFound = false;
        // The total counts include tests that a filter leaves out of this run, so running a single
        // test does not make the others look absent.
        for (int i = 0; i < rxTests.total_test_suite_count() && !bFound; ++i)
        {
            const ::testing::TestSuite& rxSuite = *rxTests.GetTestSuite(i);
            if (sSuite != rxSuite.name())
                continue;
            for (int j = 0; j < rxSuite.total_test_count() && !bFound; ++j)
                bFound = sName.empty() || sName == rxSuite.GetTestInfo(j)->name();
        }
        EXPECT_TRUE(bFound) << "no such test in this program";
    }
}

// The game state, relay budgets and refusal counters are reached through static calls and outlive
// a test. The tests below therefore start from a known state and compare counter differences, not
// absolute values.
class TalmorClientMessageTableGate : public kelto_network_test::NetworkFixture
{
protected:
    // In play with whole relay budgets, whatever a test before left: after the level's end the gate
    // takes less, and a spent budget refuses relays.
    void SetUp() override
    {
        kelto_network_test::NetworkFixture::SetUp();
        Talmor_Multiplayer_Game::Initialise();
        Talmor_ClientMessages::ResetRelayBudgets();
    }
};

// The server's handler reads the server rows (through the game's gate, which then asks what each
// row's sender check asks): a row that is not the server's, or none, is dropped and noted.
TEST_F(TalmorClientMessageTableGate, TheServersHandlerTakesFromAClientOnlyWhatItsRowGivesIt)
{
    ASSERT_TRUE(StartServer(true));
    {
        Kelto_TestAssertCapture xQuiet;
        // Puts player 1001 on machine 1, so the sender guid and the receiving machine used in the
        // cases belong together.
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        Kelto_Network::AddPlayerToMachine(1001, 1);
    }
    const struct
    {
        const char* szName;
        u16 usID;
        s32 iMachine;  // 0: the server's own message
        bool bTaken;
    } axCases[] = {
        {"a pause, a server row", TALMOR_MSGID_PAUSED, 1, true},
        {"a trail, a server row", TALMOR_MSGID_ENTITYDAMAGE_TRAIL, 1, true},
        {"a weapon switch, the own actor's row only", TALMOR_MSGID_INVENTORY_CHANGE_ITEM, 1, false},
        {"a removal, a row that is not taken", TALMOR_MSGID_INVENTORY_REMOVE_ITEM, 1, false},
        {"a player's leaving, which only the transport tells", KELTO_MSG_PLAYERDISCONNECTED, 1, false},
        {"a forced state, no row", TALMOR_MSGID_FORCE_STATE, 1, false},
        {"a forced state the server made itself", TALMOR_MSGID_FORCE_STATE, 0, true},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Message* pxMessage = ClientMessageFrom(x.usID, x.iMachine);
        // The sender guid is the same in every case, including the server's own. The two forced
        // states thus differ only in the received-from machine, and that alone turns the refusal
        // into acceptance.
        pxMessage->SetFromGuid(1001);
        // The counter keeps growing, so the value from before the call is kept. The gate is asked
        // once per message, and a refusal must raise the count by exactly one.
        const u32 uRefused = Talmor_ClientMessages::GetNumRefused();
        {
            Kelto_TestAssertCapture xQuiet;
            EXPECT_EQ(Talmor_ClientMessages::IsTakenByServer(*pxMessage), x.bTaken);
        }
        EXPECT_EQ(Talmor_ClientMessages::GetNumRefused() - uRefused, x.bTaken ? 0u : 1u) << "a refusal is noted";
        Kelto_Network::FreeMessage(pxMessage);
    }
}

TEST_F(TalmorClientMessageTableGate, AnEntityTakesFromAClientOnlyWhatARowGivesItsKind)
{
    ASSERT_TRUE(StartServer(true));
    // From here the entity system asks the table before an actor sees a client's message. The
    // setting is global to the entity system and is withdrawn at the end of the test.
    Kelto_Entity_System::SetClientMessageList(&Talmor_ClientMessageTable::AdmitsToEntity);
    const u32 uActor = 30500;
    Talmor_ServerEntity_Actor::Create(uActor);
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActor);
    ASSERT_NE(pxActor, nullptr);
    const struct
    {
        const char* szName;
        u16 usID;
        bool bPassesTheTable;  // the actor's own rule still judges what passes
    } axCases[] = {
        {"a hit claim, an own-actor row", TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM, true},
        {"a weapon switch, an own-actor row", TALMOR_MSGID_INVENTORY_CHANGE_ITEM, true},
        {"a near miss, an actor row", TALMOR_MSGID_NEAR_MISS_MESSAGE, true},
        {"a pause, the server's row only", TALMOR_MSGID_PAUSED, false},
        {"a trigger, a trigger's row", KELTO_MSG_TRIGGER, false},
        {"a removal, a row that is not taken", TALMOR_MSGID_INVENTORY_REMOVE_ITEM, false},
        {"a forced state, no row", TALMOR_MSGID_FORCE_STATE, false},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Message* pxMessage = ClientMessageFrom(x.usID, 1);
        pxMessage->SetToGuid(uActor);
        // This is the table's own counter, separate from the one the server's handler raises.
        // Delivery is judged by it alone: a message the actor itself turns down after the table
        // let it through must leave it unchanged.
        const u32 uRefused = Talmor_ClientMessageTable::GetNumRefused();
        {
            Kelto_TestAssertCapture xQuiet;
            Kelto_Entity_System::DeliverToServerEntity(pxMessage);
        }
        EXPECT_EQ(Talmor_ClientMessageTable::GetNumRefused() - uRefused, x.bPassesTheTable ? 0u : 1u);
        Kelto_Network::FreeMessage(pxMessage);
    }

    // A create request is answered to its sender: only the sending machine's own player may ask.
    {
        // The deliveries above ran without registering a machine. The requests below need one,
        // since the accepted case depends on player 1001 belonging to machine 1.
        Kelto_TestAssertCapture xQuiet;
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        Kelto_Network::AddPlayerToMachine(1001, 1);
    }
    const struct
    {
        const char* szName;
        u32 uFrom;
        bool bPassesTheTable;
    } axRequests[] = {
        {"the machine's own player", 1001, true},
        {"no player", KELTO_GUID_UNREGISTERED, false},
        {"an entity", uActor, false},
    };
    // The three requests differ only in the sender's guid. The actor's guid belongs to an existing
    // entity and is still refused, so existing is not enough to be a valid sender.
    for (const auto& x : axRequests)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Message* pxMessage = ClientMessageFrom(KELTO_MSG_CLIENT_REQUESTCREATEMSG, 1);
        pxMessage->SetToGuid(uActor);
        pxMessage->SetFromGuid(x.uFrom);
        const u32 uRefused = Talmor_ClientMessageTable::GetNumRefused();
        {
            Kelto_TestAssertCapture xQuiet;
            // The gate is asked directly instead of through delivery, so its answer can be checked
            // along with the counter.
            EXPECT_EQ(Talmor_ClientMessageTable::AdmitsToEntity(*pxMessage, *pxActor), x.bPassesTheTable);
        }
        EXPECT_EQ(Talmor_ClientMessageTable::GetNumRefused() - uRefused, x.bPassesTheTable ? 0u : 1u);
        Kelto_Network::FreeMessage(pxMessage);
    }
    Kelto_Entity_System::SetClientMessageList(nullptr);
}

// docs/server.md's paragraph on the level's end names exactly the ids the gate still takes then.
TEST(TalmorClientMessageTable, TheDocumentNamesTheIdsTakenAfterTheLevelsEnd)
{
    const std::filesystem::path xDoc = ClientTableSourceRoot() / "docs" / "server.md";
    std::ifstream xFile(xDoc, std::ios::binary);
    ASSERT_TRUE(xFile.good()) << "no " << xDoc;
    std::string sLine, sParagraph;
    bool bIn = false;
    while (std::getline(xFile, sLine))
    {
        // The flag is updated before the append, so the opening line is included and the blank
        // line that ends the paragraph is not. A line holding only spaces does not end it.
        bIn = bIn ? !sLine.empty() : sLine.rfind("Once the level has ended", 0) == 0;
        if (bIn)
            sParagraph += sLine + " ";
    }
    ASSERT_FALSE(sParagraph.empty()) << "no paragraph on what is taken after the level's end";
    std::set<u32> xDocumented;
    // Only ids written with four uppercase digits are found; one in lower-case letters would be
    // missing from the set. The group holds the digits without the prefix.
    const std::regex xId("0x([0-9A-F]{4})");
    for (auto it = std::sregex_iterator(sParagraph.begin(), sParagraph.end(), xId); it != std::sregex_iterator(); ++it)
        xDocumented.insert(static_cast<u32>(std::strtoul((*it)[1].str().c_str(), nullptr, 16)));
    u32 uCount = 0;
    const u16* pusIds = Talmor_ClientMessageTable::GetIdsTakenAfterTheEnd(uCount);
    std::set<u32> xCode;
    for (u32 u = 0; u < uCount; ++u)
    {
        // The list taken after the end only narrows the table, so an id in it must also have a row
        // there.
        EXPECT_NE(Talmor_ClientMessageTable::Find(pusIds[u]), nullptr) << "0x" << std::hex << pusIds[u] << " has no row";
        if (u > 0)
        {
            EXPECT_LT(pusIds[u - 1], pusIds[u]) << "out of id order";
        }
        xCode.insert(pusIds[u]);
    }
    // Equality fails on an id missing from either side. Naming an id twice in the paragraph does
    // no harm, as the set keeps it once.
    EXPECT_EQ(xDocumented, xCode);
}

// After END_LEVEL a client's message is taken only when the end's screens or the next level need it;
// the rest are dropped at both gates without a note, as an honest client sends them until it hears
// of the end. Before the end the same messages pass.
TEST_F(TalmorClientMessageTableGate, AfterTheLevelsEndOnlyWhatTheEndNeedsIsTaken)
{
    ASSERT_TRUE(StartServer(true));
    {
        Kelto_TestAssertCapture xQuiet;
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        Kelto_Network::AddPlayerToMachine(1001, 1);
    }
    const u32 uActor = 30500;
    Talmor_ServerEntity_Actor::Create(uActor);
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActor);
    ASSERT_NE(pxActor, nullptr);
    Talmor_Server::ResetState();
    const struct
    {
        const char* szName;
        u16 usID;
        bool bToActor;
        std::vector<u8> aucData;
        bool bHolding;         // the server holds loadouts for the next level
        bool bTakenAfterTheEnd;
    } axCases[] = {
        {"a level action", KELTO_MSG_TRIGGER_ACTION, false, {0x70, 0x00, 0xa7, 0x51}, false, false},
        {"a trail", TALMOR_MSGID_ENTITYDAMAGE_TRAIL, false, {}, false, false},
        {"a cutscene skip", KELTO_MSG_SKIP_CUTSCENES, false, {}, false, false},
        {"a pickup", TALMOR_MSGID_PICKUP_ACQUIRED, true, {}, false, false},
        {"a weapon switch", TALMOR_MSGID_INVENTORY_CHANGE_ITEM, true, {}, false, false},
        {"a near miss", TALMOR_MSGID_NEAR_MISS_MESSAGE, true, {}, false, false},
        {"a pause, which its handler refuses with a line", TALMOR_MSGID_PAUSED, false, {}, false, true},
        {"the next level's question", TALMOR_MSGID_ACTION_QUERY, false, {0}, false, true},
        {"a create request", KELTO_MSG_CLIENT_REQUESTCREATEMSG, true, {}, false, true},
        {"a loadout for the level that ended", TALMOR_MSGID_LOADOUT_CONFIRM, false, {}, false, false},
        {"a loadout held for the next level", TALMOR_MSGID_LOADOUT_CONFIRM, false, {}, true, true},
    };
    // Each of the 11 cases runs in play and then after the end, 22 runs in all. The in-play pass
    // shows that a later drop comes from the end and not from a badly built message.
    for (const bool bEnded : {false, true})
        for (const auto& x : axCases)
        {
            SCOPED_TRACE(std::string(x.szName) + (bEnded ? ", after the end" : ", in play"));
            // Puts the game back in play for each run; without it, the ending set by one run would
            // carry into the next.
            Talmor_Multiplayer_Game::Initialise();
            if (bEnded)
                Talmor_Multiplayer_Game::SetMatchEnding();
            // The last two cases send the same loadout message and differ only in this call, which
            // decides whether it is taken after the end.
            if (x.bHolding)
                Talmor_Server::HoldLoadoutConfirmations(false);
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(x.usID, static_cast<u32>(x.aucData.size()), 0,
                                                                      x.aucData.empty() ? nullptr : x.aucData.data());
            pxMessage->SetToGuid(x.bToActor ? uActor : static_cast<u32>(KELTO_GUID_SERVER));
            pxMessage->SetFromGuid(1001);
            pxMessage->SetReceivedFrom(1);
            // A case goes to one of two gates, each with its own counter. Their sum catches a note
            // from either.
            const u32 uRefused = Talmor_ClientMessages::GetNumRefused() + Talmor_ClientMessageTable::GetNumRefused();
            bool bTaken = false;
            {
                Kelto_TestAssertCapture xQuiet;
                bTaken = x.bToActor ? Talmor_ClientMessageTable::AdmitsToEntity(*pxMessage, *pxActor)
                                    : Talmor_ClientMessages::IsTakenByServer(*pxMessage);
            }
            const u32 uNoted =
                Talmor_ClientMessages::GetNumRefused() + Talmor_ClientMessageTable::GetNumRefused() - uRefused;
            if (bEnded)
            {
                EXPECT_EQ(bTaken, x.bTakenAfterTheEnd);
                // Only dropped messages must leave the counters alone; for those taken, the answer
                // itself is the whole check.
                if (!x.bTakenAfterTheEnd)
                {
                    EXPECT_EQ(uNoted, 0u) << "dropped unnoted";
                }
            }
            else
            {
                EXPECT_TRUE(bTaken) << "in play the gate takes it";
            }
            Kelto_Network::FreeMessage(pxMessage);
            // Clears the held loadouts, so that the last case of the first pass does not affect
            // the second.
            Talmor_Server::ResetState();
        }
    // Leaves the game in play, since the last pass ended with the match ending.
    Talmor_Multiplayer_Game::Initialise();
}
