/*
 * Checks how the network layer turns message IDs into names: the lookup by ID, the hook that
 * supplies the game's own names, and the start-up check that every ID has one.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"

TEST(GameMessageIDs, EveryGameIDHasItsNameAndNoOtherIDIsTouched)
{
    const struct
    {
        u16 usID;
        const char* szName;
    } axCases[] = {
        {0x8000, "TALMOR_MSGID_START_OF_STATIC_MESSAGES"},
        {0x8006, "TALMOR_MSGID_END_LEVEL"},
        {0x8007, "TALMOR_MSGID_INFILTRATE_MODE_UNUSED"},
        {0x8033, "TALMOR_MSGID_END_OF_STATIC_MESSAGES"},
        {0x8085, "TALMOR_MSGID_STOP_DIALOGUE"},
    };
    for (const auto& x : axCases)
        EXPECT_STREQ(Kelto_Network::GetMsgIDName(x.usID), x.szName);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the name begins with the prefix.
    for (u32 uID = 0x8000; uID <= 0x8085; ++uID)
    {
        const std::string sName = Kelto_Network::GetMsgIDName(static_cast<u16>(uID));
        EXPECT_EQ(sName.rfind("TALMOR_MSGID_", 0), 0u) << uID;
    }
    // The hook leaves the result alone for any other ID.
    for (u16 usID : {u16(0x8086), u16(0xFFFF), u16(5)})
    {
        // The pointers are compared, not the text, so even writing an equal string would fail.
        const char* szSentinel = "unchanged";
        const char* szResult = szSentinel;
        Kelto_Network::Project_GetMsgIDDesc(usID, szResult);
        EXPECT_EQ(szResult, szSentinel) << usID;
    }
    EXPECT_STREQ(Kelto_Network::GetMsgIDName(0x8086), "[misc (32902)]");
}

TEST(GameMessageIDs, TheStartUpCheckFindsEveryEngineAndGameIDNamed)
{
    // The capture must exist before the check runs, or its asserts would go unseen.
    Kelto_TestAssertCapture xCapture;
    EXPECT_TRUE(Talmor_CheckMessageIDNames());
    EXPECT_FALSE(xCapture.Has("failed to get description")) << xCapture.Text();
}
