/*
 * Builds trigger blocks byte by byte for a chosen version, reads them into a trigger and compares
 * the resulting entries as short text lines. The same bytes also go through the static skipping
 * reader, which has to end at the same place as the full one. Blocks that must be refused are read
 * over a filled trigger, to show that its old list survives. The last two tests ask a trigger for
 * its actions and condition bits, then check the static helpers that split action masks and state
 * words. Conditions depend on a console variable bound to a fixture member, so a test changes
 * their outcome by assigning that member.
 */
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kelto/independent/guimenu/kelto_guimenu_testsupport.h"

namespace
{
// Holds an entry's fields for all versions at once. TriggerBlock writes just those its version
// stores, so a value given for a later version's field never reaches the bytes.
struct TriggerEntryData
{
    u32 eEvent;
    // Bit n stands for action n, so 0x5 means actions 0 and 2. An entry whose mask is 0 is dropped
    // when the block is read.
    u32 uMask;
    u32 uSound;
    u32 uMusic;
    u32 uDialogue;
    bool bConditions; // version 4 and up: the has-conditions byte, then a condition block
};

// A trigger block of the version: the entries' fields as that version stores them.
Kelto_TestBytes TriggerBlock(u32 uVersion, const std::vector<TriggerEntryData>& axEntries)
{
    Kelto_TestBytes x;
    x.U32(uVersion).U32((u32)axEntries.size());
    for (const TriggerEntryData& rx : axEntries)
    {
        x.U32(rx.eEvent).U32(rx.uMask);
        // Fields pile up with the version: event and mask are there from version 0, then come
        // sound, music and dialogue. A version 6 entry without conditions therefore takes 5 * 4 +
        // 1 = 21 bytes.
        if (uVersion >= 1)
            x.U32(rx.uSound);
        if (uVersion >= 2)
            x.U32(rx.uMusic);
        // The dialogue word came later than the condition byte but is stored ahead of it, so this
        // step has to stay above the version 4 one.
        if (uVersion >= 6)
            x.U32(rx.uDialogue);
        if (uVersion >= 4)
        {
            x.U8(rx.bConditions ? 1 : 0);
            // Version 4 stores one bare condition. From version 5 on the same condition sits
            // inside a manager block that carries the AND logic, so the two forms are not
            // interchangeable.
            if (rx.bConditions && uVersion == 4)
                x.Bytes(Kelto_TestGUIConditionBlock("GUITest.Flag", "", "", "1", KELTO_GUIMENU_CONDITION_COMPARISON_EQUAL).Get());
            else if (rx.bConditions)
                x.Bytes(Kelto_TestGUIManagerBlock(KELTO_GUIMENU_CONDITION_LOGIC_AND,
                                                  {Kelto_TestGUIConditionBlock("GUITest.Flag", "", "", "1",
                                                                               KELTO_GUIMENU_CONDITION_COMPARISON_EQUAL)})
                            .Get());
        }
    }
    return x;
}

// Turns each slot into "event mask sound music-or-dialogue", with " cN" added when the entry has a
// condition container. " c0" means an empty container, while no suffix means that GetConditions
// gave null.
std::vector<std::string> TriggerEntries(Kelto_GUIMenu_Trigger& rxTrigger)
{
    std::vector<std::string> as;
    for (u32 u = 0; u < rxTrigger.GetEntryCount(); ++u)
    {
        Kelto_GUIMenu_Trigger_Entry* px = rxTrigger.GetEntry(u);
        as.push_back(std::to_string(px->GetEventType()) + " " + std::to_string(px->GetActionMask()) + " " +
                     std::to_string(px->GetSoundEventID()) + " " + std::to_string(px->GetMusicOrDialogueID()) +
                     (px->GetConditions() ? " c" + std::to_string(px->GetConditions()->GetConditionCount()) : ""));
    }
    return as;
}
} // namespace

class GUIMenuTriggerTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        // The console gets the member's address, so writing m_bFlag is enough to change what a
        // condition on GUITest.Flag sees at its next evaluation.
        Kelto_CommandConsole::AddVar_Bool(u"GUITest.Flag", &m_bFlag);
    }
    bool m_bFlag = true;
};

TEST_F(GUIMenuTriggerTest, BlocksOfEveryVersionFillTheirEntries)
{
    const struct
    {
        const char* szName;
        // Version 2 event numbers are translated while reading: 26 becomes 50, 27 becomes 51, 18
        // becomes 15, 19 becomes 18, 20 becomes 16, and 17 stays. Version 3 keeps 26, which has a
        // condition container, hence its " c0".
        Kelto_TestBytes xBlock;
        // The entry count stays as stored even when entries are dropped. Kept ones move to the
        // front and blank slots fill the end: events 3, 5 and 7 with 5 dropped give 3, 7 and "0 0
        // 0 0".
        std::vector<std::string> asEntries;
        const char* szReport; // null: none expected
    } axCases[] = {
        {"version 2 event 26 is ENTER_ALL_STATES", TriggerBlock(2, {{26, 0x1, 7, 8, 0, false}}), {"50 1 7 8"}, nullptr},
        {"version 2 renumbering", TriggerBlock(2, {{18, 1, 0, 0, 0, false}, {19, 1, 0, 0, 0, false}, {20, 1, 0, 0, 0, false},
                                                    {27, 1, 0, 0, 0, false}, {17, 1, 0, 0, 0, false}}),
         {"15 1 0 0", "18 1 0 0", "16 1 0 0", "51 1 0 0", "17 1 0 0"}, nullptr},
        {"version 3 keeps the old numbers", TriggerBlock(3, {{26, 0x1, 0, 0, 0, false}}), {"26 1 0 0 c0"}, nullptr},
        {"version 6: the dialogue ID takes the shared word", TriggerBlock(6, {{3, 0x280, 0, 5, 9, false}}), {"3 640 0 9"},
         nullptr},
        {"version 3: an entry without actions is dropped", TriggerBlock(3, {{3, 1, 0, 0, 0, false}, {5, 0, 0, 0, 0, false},
                                                                            {7, 4, 0, 0, 0, false}}),
         {"3 1 0 0", "7 4 0 0", "0 0 0 0"}, nullptr},
        {"version 4: one condition for a condition event", TriggerBlock(4, {{25, 1, 0, 0, 0, true}}), {"25 1 0 0 c1"},
         nullptr},
        {"version 4: an entry without actions still carries its condition block",
         TriggerBlock(4, {{25, 0, 0, 0, 0, true}, {27, 1, 0, 0, 0, false}}), {"27 1 0 0 c0", "0 0 0 0"}, nullptr},
        {"version 5: conditions for another event", TriggerBlock(5, {{3, 1, 0, 0, 0, true}}), {"3 1 0 0"},
         "Skipping unexpected condition variable in a GUIMenu trigger"},
    };
    for (const auto& k : axCases)
    {
        // One capture spans the full read and the skip, so an expected report may come from
        // either, and a case that expects none must stay silent in both.
        Kelto_TestAssertCapture xReports;
        Kelto_GUIMenu_Trigger xTrigger;
        // Starts at 1 so that a helper which never wrote the remaining byte count would fail the
        // comparison with 0.
        u32 uLeft = 1;
        EXPECT_TRUE(Kelto_TestGUIRead(k.xBlock, [&](Kelto_Chunk_Stream& s) { return xTrigger.ReadFromChunkStream(s); },
                                      &uLeft))
            << k.szName;
        EXPECT_EQ(uLeft, 0u) << k.szName;
        EXPECT_EQ(TriggerEntries(xTrigger), k.asEntries) << k.szName;
        // The skipping reader takes exactly the same bytes.
        uLeft = 1;
        EXPECT_TRUE(Kelto_TestGUIRead(k.xBlock, [](Kelto_Chunk_Stream& s) { return Kelto_GUIMenu_Trigger::SkipChunkData(s); },
                                      &uLeft))
            << k.szName;
        EXPECT_EQ(uLeft, 0u) << k.szName;
        if (k.szReport)
            EXPECT_TRUE(xReports.Has(k.szReport)) << k.szName << "\n" << xReports.Text();
        else
            EXPECT_EQ(xReports.Count(), 0u) << k.szName << "\n" << xReports.Text();
    }
}

TEST_F(GUIMenuTriggerTest, BlocksThatCannotBeReadAreRefusedAndTheListKept)
{
    const struct
    {
        const char* szName;
        // The second block claims 100000 entries with two words behind the count, which are the 8
        // bytes named in its report. The count must be checked against the bytes left before
        // entries are made for it.
        Kelto_TestBytes xBlock;
        const char* szReport;
    } axCases[] = {
        {"version 7", TriggerBlock(7, {}), "GUIMenu Trigge version unknown (7 > 6)"},
        {"more entries than bytes", Kelto_TestBytes().U32(6).U32(100000).U32(1).U32(1),
         "GUIMenu Trigge: 100000 trigger entries do not fit the 8 bytes left"},
    };
    for (const auto& k : axCases)
    {
        Kelto_GUIMenu_Trigger xTrigger;
        // Without an entry already in place, the comparison at the end could not tell a kept list
        // from a cleared one. The capture starts after this read, so it holds just the reports of
        // the refused block.
        ASSERT_TRUE(Kelto_TestGUIRead(TriggerBlock(1, {{3, 1, 0, 0, 0, false}}),
                                      [&](Kelto_Chunk_Stream& s) { return xTrigger.ReadFromChunkStream(s); }));
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(Kelto_TestGUIRead(k.xBlock, [&](Kelto_Chunk_Stream& s) { return xTrigger.ReadFromChunkStream(s); }))
            << k.szName;
        EXPECT_FALSE(Kelto_TestGUIRead(k.xBlock, [](Kelto_Chunk_Stream& s) { return Kelto_GUIMenu_Trigger::SkipChunkData(s); }))
            << k.szName;
        EXPECT_TRUE(xReports.Has(k.szReport)) << k.szName << "\n" << xReports.Text();
        EXPECT_EQ(TriggerEntries(xTrigger), (std::vector<std::string>{"3 1 0 0"})) << k.szName;
    }
}

TEST_F(GUIMenuTriggerTest, ListsAnswerTheirActionsAndConditionBits)
{
    Kelto_GUIMenu_Trigger xEmpty;
    // A trigger without entries still answers with actions: 0x34, which is bits 2, 4 and 5. Once
    // it has entries, an event that none of them names gives 0 instead, as event 4 does below.
    EXPECT_EQ(xEmpty.GetActions(3), Kelto_GUIMenu_Trigger::NO_ENTRIES_ACTIONS);
    EXPECT_EQ(xEmpty.GetActions(3), 0x34u);
    EXPECT_TRUE(xEmpty.IsEmpty());
    EXPECT_EQ(xEmpty.GetConditionBits(), 0u);

    Kelto_GUIMenu_Trigger xTrigger;
    ASSERT_TRUE(Kelto_TestGUIRead(TriggerBlock(5, {{25, 1, 0, 0, 0, false}, {26, 1, 0, 0, 0, true}, {27, 0x40, 0, 0, 0, true},
                                                   {3, 0x5, 0, 0, 0, false}}),
                                  [&](Kelto_Chunk_Stream& s) { return xTrigger.ReadFromChunkStream(s); }));
    EXPECT_EQ(xTrigger.GetActions(3), 0x5u);
    EXPECT_EQ(xTrigger.GetActions(4), 0u);
    EXPECT_TRUE(xTrigger.HasAction(KELTO_GUIMENU_TRIGGER_ACTION_PLAY_SOUND));
    EXPECT_FALSE(xTrigger.HasAction(KELTO_GUIMENU_TRIGGER_ACTION_PLAY_MUSIC));
    // Event 25 has no conditions and counts as met; 26 and 27 ask the flag.
    m_bFlag = true;
    // The entries for events 25, 26 and 27 set bits 0, 1 and 2, giving 0x7. The fourth entry, for
    // event 3, adds no bit although it has actions.
    EXPECT_EQ(xTrigger.GetConditionBits(), 0x7u);
    m_bFlag = false;
    EXPECT_EQ(xTrigger.GetConditionBits(), 0x1u);

    // Copied while the flag is false and asked after it turns true: the copy evaluates its
    // conditions anew instead of keeping the bits the source last gave.
    Kelto_GUIMenu_Trigger xCopy(xTrigger);
    m_bFlag = true;
    EXPECT_EQ(xCopy.GetConditionBits(), 0x7u);
    EXPECT_EQ(TriggerEntries(xCopy), TriggerEntries(xTrigger));
}

TEST(GUIMenuTriggerActions, ActionsPopInAscendingOrderAndStatesMapToEvents)
{
    u32 uMask = 0x5;
    // The mask is passed by reference and loses the bit that was answered: 0x5 gives 0, then 2,
    // and then 10, which means that nothing is left.
    EXPECT_EQ(Kelto_GUIMenu_Trigger::PopNextAction(uMask), 0u);
    EXPECT_EQ(Kelto_GUIMenu_Trigger::PopNextAction(uMask), 2u);
    EXPECT_EQ(Kelto_GUIMenu_Trigger::PopNextAction(uMask), 10u);
    // Bit 10 has the same number as the "nothing left" answer, so it is never popped as an action
    // and stays in the mask. A loop over actions must stop on 10 and not wait for the mask to
    // become 0.
    uMask = 0x400;
    EXPECT_EQ(Kelto_GUIMenu_Trigger::PopNextAction(uMask), 10u);
    EXPECT_EQ(uMask, 0x400u);

    const struct
    {
        u32 uWord;
        u32 eEnter;
        u32 eExit;
        // The state bits still to be handled after the answered event. 0x6 holds two states: the
        // call answers for 0x2 with events 3 and 4 and leaves 0x4 for another call. The full word
        // 0x43F is answered at once by 50 and 51.
        u32 uRest;
    } axCases[] = {{0x43F, 50, 51, 0}, {0x43F | 0x2000, 50, 51, 0x2000}, {0x6, 3, 4, 0x4}, {0x2000, 15, 16, 0},
                   {0x800, 48, 46, 0}, {0x1000, 49, 47, 0}, {0x40, 0, 0, 0x77}};
    for (const auto& k : axCases)
    {
        // An arbitrary starting value that shows whether the output was written. For the unknown
        // word 0x40 the event is 0 and 0x77 must remain.
        u32 uRest = 0x77;
        EXPECT_EQ(Kelto_GUIMenu_Trigger::GetEnterEvent(k.uWord, uRest), k.eEnter) << k.uWord;
        EXPECT_EQ(uRest, k.uRest) << k.uWord;
        uRest = 0x77;
        EXPECT_EQ(Kelto_GUIMenu_Trigger::GetExitEvent(k.uWord, uRest), k.eExit) << k.uWord;
    }

    Kelto_GUIMenu_Trigger_Entry xEntry;
    xEntry.SetEventType(26);
    ASSERT_NE(xEntry.GetConditions(), nullptr);
    // The event type decides whether an entry has a condition container, so after a type change
    // the conditions have to be fetched again and may be null.
    xEntry.SetEventType(3);
    EXPECT_EQ(xEntry.GetConditions(), nullptr);
    xEntry.SetActionBit(KELTO_GUIMENU_TRIGGER_ACTION_RESET);
    EXPECT_TRUE(xEntry.HasActionBit(5));
    xEntry.ClearActionBit(5);
    EXPECT_EQ(xEntry.GetActionMask(), 0u);
}
