/*
 * Checks that a client gets the same player ID back at every start, from files in numbered slots
 * under the user's data folder. The fixture points XDG_DATA_HOME into a temporary folder, and
 * changing its last part plays another user. Start() stands for one running client: the slot is
 * held while the returned object lives, so the lifetimes of these objects decide which slot the
 * next start takes. The file helpers go round the class to read, damage or block the slots.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "kelto/pc-cli/core/kelto_windows.h"
#include "kelto/pc/network/kelto_platform_keptplayerid.h"

namespace
{
// Points $XDG_DATA_HOME at a temporary folder for one test: the user whose IDs are kept there.
class KeptPlayerID : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char acTemplate[] = "/tmp/kelto_keptid_XXXXXX";
        ASSERT_NE(mkdtemp(acTemplate), nullptr);
        m_sDirectory = acTemplate;
        const char* sz = std::getenv("XDG_DATA_HOME");
        // Kept apart from the text, because an unset variable and an empty one have to be restored
        // differently.
        m_bHadDataHome = sz != nullptr;
        m_sDataHome = sz ? sz : "";
        UseUser("one");
    }
    void TearDown() override
    {
        if (m_bHadDataHome)
            setenv("XDG_DATA_HOME", m_sDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(std::system(("rm -rf '" + m_sDirectory + "'").c_str()), 0);
    }
    void UseUser(const std::string& sUser) { setenv("XDG_DATA_HOME", (m_sDirectory + "/" + sUser).c_str(), 1); }
    // Reads the variable at each call, so the path follows the latest UseUser().
    std::string SlotFile(u32 uSlot) const
    {
        const char* szHome = std::getenv("XDG_DATA_HOME");
        return std::string(szHome) + "/" + KELTO_USER_APPDATA_FOLDER + "/player_id_" + std::to_string(uSlot) + ".txt";
    }
    // Yields an empty string for a file that cannot be opened, which then differs from any Hex()
    // text.
    std::string ReadSlot(u32 uSlot) const
    {
        std::ifstream xIn(SlotFile(uSlot), std::ios::binary);
        std::stringstream xText;
        xText << xIn.rdbuf();
        return xText.str();
    }
    void WriteSlot(u32 uSlot, const std::string& sText) const
    {
        char szPath[KELTO_USER_APPDATA_PATH_LENGTH];
        // An ofstream creates no folders, so this call comes before the write; szPath itself is
        // not used afterwards.
        ASSERT_TRUE(Platform_GetUserAppDataPath(szPath, "x", true));
        std::ofstream(SlotFile(uSlot), std::ios::binary | std::ios::trunc) << sText;
    }
    static std::string Hex(u64 uID)
    {
        // Sixteen digits, the newline and the terminator take 18 of the 20 bytes. The ID
        // 0xeb7000021f5 is padded to "00000eb7000021f5".
        char acText[20];
        std::snprintf(acText, sizeof(acText), "%016llx\n", (unsigned long long)uID);
        return acText;
    }
    // One start of a client: the ID it plays as while the object lives.
    static std::unique_ptr<Kelto_KeptPlayerID> Start()
    {
        auto px = std::make_unique<Kelto_KeptPlayerID>();
        EXPECT_TRUE(px->Take());
        EXPECT_NE(px->GetID(), 0u);
        return px;
    }

    std::string m_sDirectory;
    bool m_bHadDataHome = false;
    std::string m_sDataHome;
};

TEST_F(KeptPlayerID, AClientStartedAgainIsTheSamePlayerAndTwoAtOnceAreTwo)
{
    auto pxFirst = Start();
    EXPECT_EQ(pxFirst->GetSlot(), 0u);
    EXPECT_EQ(ReadSlot(0), Hex(pxFirst->GetID()));
    struct stat xInfo;
    ASSERT_EQ(stat(SlotFile(0).c_str(), &xInfo), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(xInfo.st_mode & 0777, 0600u);
    auto pxSecond = Start();
    EXPECT_EQ(pxSecond->GetSlot(), 1u);
    EXPECT_NE(pxSecond->GetID(), pxFirst->GetID());
    const u64 uFirst = pxFirst->GetID(), uSecond = pxSecond->GetID();

    // Each restarted while the other runs finds its own slot's ID again.
    pxFirst.reset();
    pxFirst = Start();
    EXPECT_EQ(pxFirst->GetSlot(), 0u);
    EXPECT_EQ(pxFirst->GetID(), uFirst);
    // The old object has to go first: with slots 0 and 1 both held, Start() would move on to
    // another slot and another ID.
    pxSecond.reset();
    pxSecond = Start();
    EXPECT_EQ(pxSecond->GetID(), uSecond);
    // Taking again while held answers the same ID, not the next slot.
    EXPECT_TRUE(pxSecond->Take());
    EXPECT_EQ(pxSecond->GetSlot(), 1u);
}

TEST_F(KeptPlayerID, AnotherUserIsAnotherPlayer)
{
    // The temporary object dies at the end of the statement, which gives the slot back before the
    // next start.
    const u64 uOne = Start()->GetID();
    UseUser("two");
    const u64 uTwo = Start()->GetID();
    EXPECT_NE(uOne, uTwo);
    UseUser("one");
    EXPECT_EQ(Start()->GetID(), uOne);
}

TEST_F(KeptPlayerID, AMissingOrDamagedFileGetsANewIDKeptAndAGoodOneIsRead)
{
    struct Case
    {
        // Together the cases pin the accepted form: exactly 16 hex digits in either case, not all
        // zero, followed by one newline at most. The short text has 15 digits and the long one 17.
        // The binary text passes its length of 17 because it begins with a zero byte, where a
        // plain literal would end.
        const char* szName;
        std::string sText;
        u64 uRead; // 0: a new ID is drawn
    } axCases[] = {
        {"empty", "", 0},
        {"not hex", "0123456789abcdeg\n", 0},
        {"cut short", "0123456789abcde\n", 0},
        {"too long", "0123456789abcdef0\n", 0},
        {"all zero", "0000000000000000\n", 0},
        {"binary", std::string("\x00\xff\x10\x80\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 17), 0},
        {"two lines", "0123456789abcdef\n\n", 0},
        {"as written", "0123456789abcdef\n", 0x0123456789abcdefull},
        {"no newline", "00000eb7000021f5", 0x00000eb7000021f5ull},
        {"capitals", "FEDCBA9876543210\n", 0xfedcba9876543210ull},
    };
    for (const Case& rx : axCases)
    {
        SCOPED_TRACE(rx.szName);
        WriteSlot(0, rx.sText);
        u64 uID = 0;
        {
            // Lives in its own block so that slot 0 is free again for the start after it, which
            // must find the ID that was read or newly written.
            auto px = Start();
            uID = px->GetID();
            EXPECT_EQ(px->GetSlot(), 0u);
            if (rx.uRead != 0)
                EXPECT_EQ(uID, rx.uRead);
            else
                EXPECT_EQ(ReadSlot(0), Hex(uID));
        }
        EXPECT_EQ(Start()->GetID(), uID);
    }
    // A removed file is a new player, kept from then on.
    const u64 uBefore = Start()->GetID();
    ASSERT_EQ(std::remove(SlotFile(0).c_str()), 0);
    const u64 uAfter = Start()->GetID();
    EXPECT_NE(uAfter, uBefore);
    EXPECT_EQ(ReadSlot(0), Hex(uAfter));
}

TEST_F(KeptPlayerID, EverySlotHeldOrUnreadableTakesNone)
{
    // A slot whose file cannot be opened is passed over.
    WriteSlot(1, "");
    // A folder in the place of the slot's file cannot be opened for writing. WriteSlot() came
    // first because mkdir makes only the last part of a path.
    ASSERT_EQ(mkdir(SlotFile(0).c_str(), 0700), 0);
    std::unique_ptr<Kelto_KeptPlayerID> apxHeld[Kelto_KeptPlayerID::kuNumSlots];
    // Slot 0 is blocked, so the first client lands in slot 1 and the array fills from there.
    for (u32 u = 1; u < Kelto_KeptPlayerID::kuNumSlots; ++u)
    {
        apxHeld[u] = Start();
        EXPECT_EQ(apxHeld[u]->GetSlot(), u);
    }
    Kelto_KeptPlayerID xNone;
    EXPECT_FALSE(xNone.Take());
    EXPECT_FALSE(xNone.IsHeld());
    EXPECT_EQ(xNone.GetID(), 0u);
}
} // namespace
