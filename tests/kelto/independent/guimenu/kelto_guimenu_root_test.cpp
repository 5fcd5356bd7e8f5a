/*
 * Checks what the GUI objects have in common: reading a root block, layout under a parent, path
 * IDs, the child array, visibility, triggers, transitions, commands, copies and debug lines.
 * Objects are built on the stack or from byte blocks, and a child created with new belongs to its
 * parent once it has been added. Animation sequences, trigger hooks and debug hooks are shared by
 * the whole process, so fixtures, helper objects or the test itself put them back. Effects are
 * read from recorded calls, captured reports or the object's state.
 */
#include "kelto/independent/guimenu/kelto_guimenu_root.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_debugdraw_hooks.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_roottestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Root Root;
typedef Kelto_TestGUIRootFields Fields;

// Reads the root block into the object under the parent; answers the reader's result.
bool ReadRoot(Root& rxObject, const Kelto_TestBytes& xBytes, Root* pxParent = nullptr, u32* puLeft = nullptr)
{
    // The version argument stays 0. The version that matters here is the first word of the root
    // block itself. The parent may be null, and the count of bytes left over is optional.
    return Kelto_TestGUIRead(
        xBytes, [&](Kelto_Chunk_Stream& s) { return rxObject.ReadFromChunkStream(s, pxParent, 0); }, puLeft);
}

// A non-looping float sequence of the duration whose trigger list plays it on the event (or
// plays it in reverse), stored under the name.
void MakeSequence(const char* szName, f32 fDuration, u32 eEvent, u32 uActionMask)
{
    // Three values vary between callers: the duration, the event and the action mask, which has
    // one bit per trigger action. The fields must stay in the order the sequence reader takes
    // them.
    Kelto_TestBytes x;
    x.U32(5).U32(0x2).U32(15).S32((s32)KELTO_GUIMENU_ANIMATOR_DATA_TYPE_FLOAT).U32(2);
    x.F32(0.0f).F32(1.0f).F32(0.0f).F32(1.0f);
    x.F32(fDuration).U32(0).Bytes(Kelto_TestGUIVarBlock("").Get()).U8(0);
    x.U8(0).F32(0.0f).U32(0);
    x.U32(6).U32(1).U32(eEvent).U32(uActionMask).U32(0).U32(0).U32(0).U8(0);
    x.U8(0);
    // Not deleted here: animators find the sequence by its name, and the fixture's
    // DeleteAllSequences clears it away.
    Kelto_GUIMenu_Animator_Sequence* px = new Kelto_GUIMenu_Animator_Sequence(szName);
    // A failed ASSERT leaves this helper but not the test that called it, so the sequence name is
    // printed to show which one failed.
    ASSERT_TRUE(Kelto_TestGUIRead(x, [&](Kelto_Chunk_Stream& s) { return px->ReadFromChunkStream(s); })) << szName;
}

void AddAnimator(Root& rxObject, const char* szSequence)
{
    // The animator is a local, so the object must keep a copy. The sequence has to be made first
    // under the same name.
    Kelto_GUIMenu_Animator xAnimator;
    xAnimator.SetSequence(szSequence);
    ASSERT_TRUE(rxObject.AddAnimatorCopy(&xAnimator));
}

// Stands in for the sound, music and dialogue side of triggers and writes each call down as text,
// in the order the calls arrive. It installs itself on construction and clears the hook on
// destruction, so two must not be alive at once: the first one destroyed would switch off the
// other.
class RecordingHooks : public Kelto_GUIMenu_AnimatorHooks
{
public:
    RecordingHooks() { Install(this); }
    ~RecordingHooks() override { Install(nullptr); }
    void PlayTriggeredSound(u32 uHash, const void* pxOwner) override
    {
        // The suffix appears just for the owner a test has named. With m_pxOwner left null, an
        // ordinary owner gives plain text such as "sound 77".
        m_asCalls.push_back("sound " + std::to_string(uHash) + (pxOwner == m_pxOwner ? " by owner" : ""));
    }
    void StopTriggeredSounds(const void*) override { m_asCalls.push_back("stop"); }
    void ActivateMusicTrigger(u32 uHash) override { m_asCalls.push_back("music " + std::to_string(uHash)); }
    // ID 9 is the one event that exists. The hook object serves as its handle, since the caller
    // needs a pointer that is not null; any other ID acts as a failed lookup.
    const void* FindDialogueEvent(u32 uHash) override { return uHash == 9 ? this : nullptr; }
    void PlayDialogueEvent(const void*) override { m_asCalls.push_back("dialogue"); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> as;
        // The swap empties the record, so each Take returns what was recorded since the one
        // before.
        as.swap(m_asCalls);
        return as;
    }
    std::vector<std::string> m_asCalls;
    const void* m_pxOwner = nullptr;
};
} // namespace

class GUIMenuRootTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        // Sequences outlive a test, so they are cleared before as well as after. A leftover of the
        // same name could otherwise change the durations measured here.
        Kelto_GUIMenu_Animator_Sequence::DeleteAllSequences();
    }
    void TearDown() override
    {
        Kelto_GUIMenu_Animator_Sequence::DeleteAllSequences();
        GUIMenuConsoleTest::TearDown();
    }
};

TEST_F(GUIMenuRootTest, RootBlocksOfEveryVersionReadTheirFields)
{
    // One block with the values expected after reading it. Flags, size flags and modes can differ
    // from the bytes, because older versions are converted while they are read.
    struct Case
    {
        const char* szName;
        Fields xFields;
        u32 aeModes[2];
        u32 uFlags;
        u32 uSizeFlags;
        u32 uTranslucency;
        u32 uModifiers;
        u32 uConditions;
    };
    auto F = [](u32 v) {
        Fields f;
        f.uVersion = v;
        return f;
    };
    std::vector<Case> axCases;
    {
        // Legacy count and pairs, the translucency mode, rows 9 to 11, one condition, and no
        // modifier count: the block ends there.
        Fields f = F(5);
        // The two legacy entries must be read past but not kept: the expected count of 1 is the
        // bound condition added below.
        f.uLegacyConditions = 2;
        f.uTranslucency = 4;
        f.axConditions = {Kelto_TestGUIConditionBlock("GUITest.Var", "", "", "1", 1)};
        axCases.push_back({"v5", f, {0, 0}, 0x2, 0, 4, 0, 1});
    }
    {
        Fields f = F(5);
        axCases.push_back({"v5 unbound condition dropped", f, {0, 0}, 0x2, 0, 1, 0, 0});
    }
    {
        Fields f = F(6);
        // In a version 6 block flag 0x20 also brings 0x400, so 0x20 becomes 0x420. The version 7
        // case after it keeps 0x20 alone, which fixes the border between the two.
        f.uFlags = 0x20;
        f.uModifiers = 2;
        axCases.push_back({"v6 highlighted also editing", f, {0, 0}, 0x420, 0, 1, 2, 0});
    }
    {
        Fields f = F(7);
        f.uFlags = 0x20;
        axCases.push_back({"v7 highlighted alone", f, {0, 0}, 0x20, 0, 1, 0, 0});
    }
    {
        Fields f = F(14);
        f.uFlags = 0x8000;
        // With flag 0x8000 set, anchor bit 2 gives mode 1 on x; bit 8 in the next case does the
        // same on y.
        f.uAnchorBits = 2;
        axCases.push_back({"v14 anchors", f, {1, 0}, 0x8000, 0, 1, 0, 0});
    }
    {
        Fields f = F(14);
        f.uFlags = 0x8000;
        f.uAnchorBits = 8;
        axCases.push_back({"v14 anchors y", f, {0, 1}, 0x8000, 0, 1, 0, 0});
    }
    {
        Fields f = F(14);
        // Flag 0x4000 is turned into mode 3 on both axes and then taken out, so 0x4002 leaves 0x2.
        f.uFlags = 0x4002;
        axCases.push_back({"v14 legacy scale", f, {3, 3}, 0x2, 0, 1, 0, 0});
    }
    {
        Fields f = F(16);
        // Without 0x10 no conversion takes place: the size flag stays 0x1 and both modes stay 0.
        f.uSizeFlags = 0x1;
        axCases.push_back({"v16 without 0x10 keeps the modes", f, {0, 0}, 0x2, 0x1, 1, 0, 0});
    }
    {
        Fields f = F(16);
        // 0x19 is 0x10 with 0x1 and 0x8. The 0x10 turns those two into mode 3 on x and y and is
        // then removed, leaving 0x9.
        f.uSizeFlags = 0x19;
        axCases.push_back({"v16 with 0x10", f, {3, 3}, 0x2, 0x9, 1, 0, 0});
    }
    {
        Fields f = F(18);
        // 0x10 with 0x2 gives mode 4 on x; the next case, 0x10 with 0x4, gives mode 4 on y. The
        // lower bits stay in the size flags.
        f.uSizeFlags = 0x12;
        axCases.push_back({"v18 size flags", f, {4, 0}, 0x2, 0x2, 1, 0, 0});
    }
    {
        Fields f = F(18);
        f.uSizeFlags = 0x14;
        f.uModifiers = 1;
        axCases.push_back({"v18 height from width", f, {0, 4}, 0x2, 0x4, 1, 1, 0});
    }
    {
        Fields f = F(20);
        // From here the modes come from the block itself. The 0x10 is no longer a request to
        // convert, so 0x13 is kept whole and mode 2 is not overwritten.
        f.uSizeFlags = 0x13;
        f.aePositionModes[0] = 2;
        axCases.push_back({"v20 keeps its modes and size flags", f, {2, 0}, 0x2, 0x13, 1, 0, 0});
    }
    {
        Fields f = F(22);
        // A stored 13 is read as mode 5. The three unused bytes and two unused records leave no
        // trace in the object; the check for leftover bytes proves they were consumed.
        f.uTranslucency = 13;
        f.aucUnusedBytes = {1, 2, 3};
        f.uUnusedRecords = 2;
        axCases.push_back({"v22 translucency 13", f, {0, 0}, 0x2, 0, 5, 0, 0});
    }
    {
        Fields f = F(27);
        f.aePositionModes[0] = 1;
        f.aePositionModes[1] = 2;
        f.uSizeFlags = 0x9;
        f.axConditions = {Kelto_TestGUIConditionBlock("GUITest.Var", "", "", "1", 1),
                          Kelto_TestGUIConditionBlock("GUITest.Var", "", "", "2", 1)};
        axCases.push_back({"v27", f, {1, 2}, 0x2, 0x9, 1, 0, 2});
    }

    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xReports;
        Kelto_TestGUIObject xParent;
        // Created with new because the read hands it to the parent, which owns it from then on.
        Kelto_TestGUIObject* pxObject = new Kelto_TestGUIObject;
        // Starts at 99 so that a 0 afterwards shows the count was really written.
        u32 uLeft = 99;
        EXPECT_TRUE(ReadRoot(*pxObject, Kelto_TestGUIRootBlock(c.xFields), &xParent, &uLeft));
        // Nothing may be left over. In a real container the next object starts where this one
        // ends, so a single unread byte would shift everything after it.
        EXPECT_EQ(uLeft, 0u);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        ASSERT_EQ(xParent.GetContainerPartCount(), 1u);
        EXPECT_EQ(xParent.GetContainerPart(0), pxObject);
        EXPECT_EQ(pxObject->GetParent(), &xParent);
        EXPECT_STREQ(pxObject->GetName().GetString(), "Object");
        EXPECT_EQ(pxObject->GetNameHashID(), Kelto_GetHashID("Object"));
        EXPECT_EQ(pxObject->GetID(), 0x1234u);
        EXPECT_EQ(pxObject->GetColour().g, 0.5f);
        EXPECT_EQ(pxObject->GetPositionMode(0), c.aeModes[0]);
        EXPECT_EQ(pxObject->GetPositionMode(1), c.aeModes[1]);
        EXPECT_EQ(pxObject->GetFlags(), c.uFlags);
        EXPECT_EQ(pxObject->GetSizeFlags(), c.uSizeFlags);
        EXPECT_EQ(pxObject->GetTranslucencyMode(), c.uTranslucency);
        EXPECT_EQ(pxObject->GetModifierCount(), c.uModifiers);
        EXPECT_EQ(pxObject->GetDisplayConditionCount(), c.uConditions);
        const Kelto_Rect& r = pxObject->GetRect();
        // Before version 20 these blocks give a position without a size, so both corners are (10,
        // 20). The later ones also carry the far corner, (110, 70).
        if (c.xFields.uVersion < 20)
            EXPECT_TRUE(r.x0 == 10.0f && r.y0 == 20.0f && r.x1 == 10.0f && r.y1 == 20.0f) << r.x1 << " " << r.y1;
        else
            EXPECT_TRUE(r.x0 == 10.0f && r.y0 == 20.0f && r.x1 == 110.0f && r.y1 == 70.0f) << r.x1 << " " << r.y1;
    }
}

TEST_F(GUIMenuRootTest, TheLastFieldsOfARootBlockBindTriggerCommandsAndScroll)
{
    // Declared before the object, so the hooks are still installed while the object is destroyed.
    RecordingHooks xHooks;
    Fields f;
    f.bTrigger = true;
    f.bCommands = true;
    f.szUpdateCommand = "GUITest.Record";
    f.szVisibilityCommand = "GUITest.Say";
    f.uUpdateArgument = 3;
    f.uVisibilityArgument = 4;
    f.fScrollFactor = 0.5f;
    f.bFollowsScroll = true;
    Kelto_TestGUIObject xObject;
    ASSERT_TRUE(ReadRoot(xObject, Kelto_TestGUIRootBlock(f)));
    ASSERT_NE(xObject.GetTrigger(), nullptr);
    ASSERT_NE(xObject.GetUpdateCommand(), nullptr);
    EXPECT_STREQ(xObject.GetUpdateCommand()->GetName().GetString(), "GUITest.Record");
    EXPECT_STREQ(xObject.GetVisibilityCommand()->GetName().GetString(), "GUITest.Say");
    EXPECT_EQ(xObject.GetUpdateArgument(), 3u);
    EXPECT_EQ(xObject.GetVisibilityArgument(), 4u);
    EXPECT_EQ(xObject.GetScrollFactor(), 0.5f);
    EXPECT_TRUE(xObject.FollowsPageScroll());
    // The trigger read plays sound 5 when the object is shown.
    xHooks.m_pxOwner = &xObject;
    // The false keeps the event on this object, which is enough because the trigger is its own.
    xObject.TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_SHOWN, false);
    EXPECT_EQ(xHooks.Take(), std::vector<std::string>({"sound 5 by owner"}));
}

TEST_F(GUIMenuRootTest, RootBlocksThatCannotBeReadAreRefusedWithAReport)
{
    // bAdded tells whether the object had reached the parent before the read failed, and so who
    // has to delete it.
    struct Case
    {
        const char* szName;
        Kelto_TestBytes xBytes;
        const char* szReport;
        bool bAdded;
    };
    Fields xV28;
    // One above 27, the highest version the reading test above uses.
    xV28.uVersion = 28;
    Kelto_TestBytes xHugeLegacy = Kelto_TestBytes().U32(10).String("Object");
    for (int i = 0; i < 4; ++i)
        xHugeLegacy.F32(1.0f);
    // Claims 0x10000000 legacy entries with no byte behind the count. The reader has to compare
    // the count with what is left before it reads or allocates.
    xHugeLegacy.F32(0).F32(0).F32(0).U32(0).U32(0).U32(0x10000000);
    Kelto_TestBytes xRow12 = Kelto_TestBytes().U32(22).String("Object");
    for (int i = 0; i < 8; ++i)
        xRow12.F32(1.0f);
    // Copied before either tail is added, so the two blocks differ just in what follows the common
    // start.
    Kelto_TestBytes xRow12Negative = xRow12;
    // Path hash, flags, no legacy conditions, translucency, the two unused words, the byte count.
    xRow12.U32(0).U32(0).U32(0).U32(1).U32(0).U32(0).S32(1000).U8(1);
    // Read as unsigned, -4 would be 4294967292. The report must show it as a negative count.
    xRow12Negative.U32(0).U32(0).U32(0).U32(1).U32(0).U32(0).S32(-4).U32(0);
    // Row 17 of a version-13 block: a record count the bytes left cannot hold.
    Fields xRecords;
    xRecords.uVersion = 13;
    xRecords.uUnusedRecords = 1;
    Kelto_TestBytes xRow17 = Kelto_TestGUIRootBlock(xRecords);
    std::vector<u8> auRow17 = xRow17.Get();
    // The block ends with the count and its one record (a word and three strings of 4 bytes).
    const std::size_t uCountAt = auRow17.size() - 16 - 4;
    // With the low byte stored first, the fourth byte is the highest: a count of 1 becomes
    // 0x40000001 while the bytes for one record stay in place.
    auRow17[uCountAt + 3] = 0x40;
    Fields xShort;
    std::vector<u8> auShort = Kelto_TestGUIRootBlock(xShort).Get();
    // Dropping three bytes cuts into the end of the block, long after the object has been given to
    // its parent.
    auShort.resize(auShort.size() - 3);
    std::vector<Case> axCases = {
        {"version 28", Kelto_TestGUIRootBlock(xV28), "Unrecognised GUI Menu ROOT chunk version '28'", true},
        {"legacy condition count", xHugeLegacy, "legacy display conditions do not fit", false},
        {"row 12 byte count", xRow12, "unused bytes do not fit", false},
        {"row 12 negative byte count", xRow12Negative, "a byte count of -4", false},
        {"row 17 record count", Kelto_TestBytes().Bytes(auRow17), "unused records do not fit", false},
        {"cut short after the hand-over", Kelto_TestBytes().Bytes(auShort), "cut short", true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xReports;
        Kelto_TestGUIObject xParent;
        Kelto_TestGUIObject* pxObject = new Kelto_TestGUIObject;
        EXPECT_FALSE(ReadRoot(*pxObject, c.xBytes, &xParent));
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        EXPECT_EQ(xParent.GetContainerPartCount(), c.bAdded ? 1u : 0u);
        // Before the hand-over the object still belongs to the test. Afterwards the parent deletes
        // it, and a second delete here would free it twice.
        if (!c.bAdded)
            delete pxObject;
    }
    // The refused version keeps the defaults.
    Kelto_TestAssertCapture xReports;
    Kelto_TestGUIObject xObject;
    EXPECT_FALSE(ReadRoot(xObject, Kelto_TestGUIRootBlock(xV28)));
    // Read without a parent this time. Colour 1 instead of the block's 0.5, and ID 0 instead of
    // 0x1234, show that the refusal comes before these fields are stored.
    EXPECT_EQ(xObject.GetTranslucencyMode(), 1u);
    EXPECT_EQ(xObject.GetColour().g, 1.0f);
    EXPECT_EQ(xObject.GetID(), 0u);
}

TEST_F(GUIMenuRootTest, ChildrenAreLaidOutByTheirPositionModesPivotsAndSizeFlags)
{
    // The modes work on the pivot's position, one per axis: 0 keeps it, 1 keeps its distance from
    // the parent's centre, 2 from the far edge, 3 scales by the same axis's ratio and 4 by the
    // other's. Size flags then act apart from that: 0x1 and 0x2 scale the width by the x or y
    // ratio, 0x4 and 0x8 the height by the x or y ratio.
    struct Case
    {
        const char* szName;
        u32 aeModes[2];
        Kelto_Vector_2 xPivot;
        u8 ucSizeFlags;
        Kelto_Rect xChild;
        Kelto_Rect xParentScreen;
        Kelto_Rect xExpected;
    };
    // The parent is authored 100 x 50 at (0, 0).
    const std::vector<Case> axCases = {
        {"keep", {0, 0}, {0, 0}, 0, {10, 10, 30, 20}, {0, 0, 200, 100}, {10, 10, 30, 20}},
        {"centre both, pivot at the middle, parent doubled", {1, 1}, {0.5f, 0.5f}, 0, {40, 20, 60, 30},
         {0, 0, 200, 100}, {90, 45, 110, 55}},
        {"far edge", {2, 2}, {0, 0}, 0, {80, 40, 90, 45}, {0, 0, 200, 100}, {180, 90, 190, 95}},
        {"scale x by q.x 2 doubles the pivot's distance", {3, 0}, {0, 0}, 0, {20, 10, 30, 20}, {0, 0, 200, 50},
         {40, 10, 50, 20}},
        {"scale x by q.y", {4, 0}, {0, 0}, 0, {20, 10, 30, 20}, {0, 0, 100, 150}, {60, 10, 70, 20}},
        {"scale y by q.x", {0, 4}, {0, 0}, 0, {20, 10, 30, 20}, {0, 0, 200, 50}, {20, 20, 30, 30}},
        {"width and height follow their ratios", {0, 0}, {0, 0}, 0x9, {0, 0, 10, 10}, {0, 0, 200, 150},
         {0, 0, 20, 30}},
        {"width follows the height ratio", {0, 0}, {0, 0}, 0x2, {0, 0, 10, 10}, {0, 0, 200, 150}, {0, 0, 30, 10}},
        {"flag 1 wins over 2, 8 over 4", {0, 0}, {0, 0}, 0xF, {0, 0, 10, 10}, {0, 0, 200, 150}, {0, 0, 20, 30}},
        {"offset by the parent's top-left", {0, 0}, {0, 0}, 0, {10, 10, 30, 20}, {5, 7, 105, 57}, {15, 17, 35, 27}},
        {"unknown mode keeps the coordinate", {9, 0}, {0, 0}, 0, {10, 10, 30, 20}, {0, 0, 200, 100},
         {10, 10, 30, 20}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xReports;
        Kelto_TestGUIObject xParent(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Parent");
        xParent.SetRect(Kelto_Rect(0, 0, 100, 50));
        Kelto_TestGUIObject* pxChild = xParent.AddChild("Child", c.xChild);
        pxChild->SetPositionMode(0, c.aeModes[0]);
        pxChild->SetPositionMode(1, c.aeModes[1]);
        pxChild->SetPivot(c.xPivot);
        pxChild->SetSizeFlag(c.ucSizeFlags, true);
        // The ratios are screen size over authored size. A parent of 200 x 150 gives 2 and 3, so a
        // 10 x 10 child with flags 0x9 becomes 20 x 30. For the far edge, a child at x 80 lies 20
        // short of 100 and lands at 180 when the parent is 200 wide; its own width stays 10.
        xParent.Resize(c.xParentScreen);
        const Kelto_Rect& r = pxChild->GetScreenRect();
        EXPECT_FLOAT_EQ(r.x0, c.xExpected.x0);
        EXPECT_FLOAT_EQ(r.y0, c.xExpected.y0);
        EXPECT_FLOAT_EQ(r.x1, c.xExpected.x1);
        EXPECT_FLOAT_EQ(r.y1, c.xExpected.y1);
        // Mode 9 is the one case expected to report. The others must not, so the test compares
        // both ways.
        EXPECT_EQ(xReports.Has("unhandled guimenu pos mode"), c.aeModes[0] == 9);
    }
}

TEST_F(GUIMenuRootTest, APageDesignSizeScalesItsChildrenAndALoneObjectLaysOutAlone)
{
    // A page authored 100 x 100 designed for 200 x 200, shown at 200 x 200: its children's
    // rectangles scale with the design.
    Kelto_TestGUIObject xPage(KELTO_GUIMENU_TYPEID_MENUPAGE, "Main");
    xPage.SetRect(Kelto_Rect(0, 0, 100, 100));
    xPage.m_xDesignSize = Kelto_Vector_2(200, 200);
    Kelto_TestGUIObject* pxChild = xPage.AddChild("Box", Kelto_Rect(10, 10, 20, 30));
    // Design 200 over authored 100 gives a factor of 2. It applies to the child's whole rectangle,
    // size included, without any size flag or position mode: (10, 10, 20, 30) becomes (20, 20, 40,
    // 60).
    xPage.Resize(Kelto_Rect(0, 0, 200, 200));
    EXPECT_EQ(pxChild->GetMenuPage(), &xPage);
    const Kelto_Rect& r = pxChild->GetScreenRect();
    EXPECT_FLOAT_EQ(r.x0, 20.0f);
    EXPECT_FLOAT_EQ(r.y0, 20.0f);
    EXPECT_FLOAT_EQ(r.x1, 40.0f);
    EXPECT_FLOAT_EQ(r.y1, 60.0f);

    // Without children: only its own rectangle, and nothing is found at a point inside it.
    Kelto_TestGUIObject xAlone(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Alone");
    xAlone.SetRect(Kelto_Rect(0, 0, 10, 10));
    xAlone.Resize(Kelto_Rect(5, 5, 25, 25));
    EXPECT_FLOAT_EQ(xAlone.GetScreenRect().x1, 25.0f);
    // The point is the top right corner itself, so the edges count as inside.
    EXPECT_TRUE(xAlone.IsInside(Kelto_Vector_2(25, 5)));
    // The search looks among the children and does not offer the object itself, although the point
    // lies within it.
    EXPECT_EQ(xAlone.FindPartAt(Kelto_Vector_2(10, 10)), nullptr);
    EXPECT_EQ(xAlone.GetMenuPage(), nullptr);
}

TEST_F(GUIMenuRootTest, TheIDIsTheHashOfTheFullPathAndRenamingUpdatesTheSubtree)
{
    Kelto_TestGUIObject xPage(KELTO_GUIMENU_TYPEID_MENUPAGE, "Main");
    Kelto_TestGUIObject* pxGroup = xPage.AddChild("Options");
    Kelto_TestGUIObject* pxBack = pxGroup->AddChild("Back");
    // Run once the tree is complete, from the top: a child's path starts with its parent's, so the
    // IDs below depend on the names above.
    xPage.UpdatePathHashID();
    EXPECT_STREQ(pxBack->GetFullPathName().GetString(), "Main/Options/Back");
    EXPECT_EQ(pxBack->GetID(), Kelto_GetHashID("Main/Options/Back"));
    EXPECT_EQ(xPage.GetID(), Kelto_GetHashID("Main"));
    EXPECT_EQ(xPage.FindContainerPartByPathHash(Kelto_GetHashID("Main/Options/Back")), pxBack);
    // The false looks at direct children alone, and Back is one level further down. With true the
    // search goes through the subtree.
    EXPECT_EQ(xPage.FindContainerPartByNameHash(Kelto_GetHashID("Back"), false), nullptr);
    EXPECT_EQ(xPage.FindContainerPartByNameHash(Kelto_GetHashID("Back"), true), pxBack);

    // The first hash update was recorded too, so both lists are emptied to leave just what the
    // rename causes.
    xPage.m_auChildHashChanges.clear();
    pxGroup->m_auChildHashChanges.clear();
    pxGroup->SetName("Settings");
    pxGroup->UpdatePathHashID();
    EXPECT_EQ(pxBack->GetID(), Kelto_GetHashID("Main/Settings/Back"));
    // Each parent hears about its direct child: the page gets Options turning into Settings, and
    // the group gets Back. The page's single entry shows that Back's change is not passed further
    // up.
    ASSERT_EQ(xPage.m_auChildHashChanges.size(), 1u);
    EXPECT_EQ(xPage.m_auChildHashChanges[0].uOld, Kelto_GetHashID("Main/Options"));
    EXPECT_EQ(xPage.m_auChildHashChanges[0].uNew, Kelto_GetHashID("Main/Settings"));
    ASSERT_EQ(pxGroup->m_auChildHashChanges.size(), 1u);
    EXPECT_EQ(pxGroup->m_auChildHashChanges[0].uNew, Kelto_GetHashID("Main/Settings/Back"));
    // An unchanged ID tells nobody.
    pxGroup->UpdatePathHashID();
    EXPECT_EQ(xPage.m_auChildHashChanges.size(), 1u);
}

TEST_F(GUIMenuRootTest, AFullChildArrayGrowsByFiveAndASecondAllocationIsIgnored)
{
    Kelto_TestGUIObject xParent(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Parent");
    ASSERT_TRUE(xParent.AllocateContainerArraySpace(5));
    std::vector<Root*> apxChildren;
    for (int i = 0; i < 6; ++i)
        apxChildren.push_back(xParent.AddChild(("Child" + std::to_string(i)).c_str()));
    EXPECT_EQ(xParent.GetContainerPartCount(), 6u);
    // The sixth child finds five slots full, and five more are added: 10. The pointers and their
    // order survive the move to the larger array.
    EXPECT_EQ(xParent.GetContainerPartArraySize(), 10u);
    for (u32 u = 0; u < 6; ++u)
        EXPECT_EQ(xParent.GetContainerPart(u), apxChildren[u]);
    EXPECT_EQ(xParent.GetContainerPart(6), nullptr);
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(xParent.AllocateContainerArraySpace(20));
        EXPECT_TRUE(xReports.Has("container array is already allocated.  Ignoring new request.")) << xReports.Text();
        EXPECT_EQ(xParent.GetContainerPartArraySize(), 10u);
        EXPECT_EQ(xParent.GetContainerPart(5), apxChildren[5]);
    }
    // Order is kept by removal and moves.
    ASSERT_TRUE(xParent.RemoveFromContainer(apxChildren[1]));
    EXPECT_EQ(xParent.GetContainerPart(1), apxChildren[2]);
    ASSERT_TRUE(xParent.MoveContainerPart(apxChildren[5], 0));
    EXPECT_EQ(xParent.GetContainerPart(0), apxChildren[5]);
    EXPECT_EQ(xParent.GetContainerPart(1), apxChildren[0]);
    EXPECT_EQ(xParent.GetContainerPart(4), apxChildren[4]);
    // Child 1 is no longer in this container, so there is nothing to move. Removal also gave it
    // back to the test, which therefore deletes it.
    EXPECT_FALSE(xParent.MoveContainerPart(apxChildren[1], 0));
    delete apxChildren[1];
    // A count above what 16 bits hold is refused, not wrapped.
    Kelto_TestAssertCapture xReports;
    Kelto_TestGUIObject xOther;
    // 0x10005 is 65541, and cut to 16 bits it would be 5: a small array that looks like success
    // while the caller expects far more room.
    EXPECT_FALSE(xOther.AllocateContainerArraySpace(0x10005));
    EXPECT_EQ(xOther.GetContainerPartArraySize(), 0u);
    EXPECT_TRUE(xReports.Has("65535")) << xReports.Text();
}

TEST_F(GUIMenuRootTest, AVisibilityCommandShowsOrHidesTheObject)
{
    struct Case
    {
        const char* szOutput;
        bool bHidden;
        bool bReported;
    };
    const std::vector<Case> axCases = {
        {"1", false, false},
        {"10", false, false},
        {"0", true, false},
        {"yes", true, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szOutput);
        Kelto_TestAssertCapture xReports;
        Kelto_TestGUIObject xObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Object");
        // GUITest.Say gives its argument back as output, so each case chooses the text the object
        // gets as its answer. Text that is not a number hides the object and is reported.
        xObject.SetVisibilityCommand("GUITest.Say", c.szOutput);
        xObject.Update(0.1f);
        EXPECT_EQ(xObject.IsFlagSet(Root::FLAG_HIDDEN), c.bHidden);
        EXPECT_EQ(xObject.IsFlagSet(Root::FLAG_DISPLAY_CONDITIONS_FAILED), c.bHidden);
        // The report is the fixed text alone: the command's output is no part of it.
        EXPECT_EQ(xReports.Count(), c.bReported ? 1u : 0u) << xReports.Text();
        for (const auto& rxReport : xReports.Reports())
            EXPECT_EQ(rxReport.sMessage, "unhandled data from visibility command");
        // The current command object is set just while a command runs. A pointer left behind could
        // refer to an object that has since been destroyed.
        EXPECT_EQ(Root::GetCurrentCommandObject(), nullptr);
    }
    // The argument is the visibility argument as a number when the command has no text.
    Kelto_TestGUIObject xObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Object");
    xObject.SetVisibilityCommand("GUITest.Say", "");
    xObject.SetVisibilityArgument(1);
    // Drops the calls recorded by the cases above, so that the next list holds this one command.
    TakeCalls();
    xObject.Update(0.1f);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>({"Say 1"}));
    EXPECT_FALSE(xObject.IsFlagSet(Root::FLAG_HIDDEN));
}

TEST_F(GUIMenuRootTest, HidingWaitsForTheHideAnimationsOfTheSubtree)
{
    MakeSequence("Fade", 0.5f, KELTO_GUIMENU_TRIGGER_EVENT_HIDDEN, 1u << KELTO_GUIMENU_TRIGGER_ACTION_PLAY);
    MakeSequence("Show", 0.5f, KELTO_GUIMENU_TRIGGER_EVENT_SHOWN, 1u << KELTO_GUIMENU_TRIGGER_ACTION_PLAY);

    // Hidden by its visibility command "0" after the 0.5 s of its child's event-21 animation.
    Kelto_TestGUIObject xObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Object");
    xObject.SetVisibilityCommand("GUITest.Say", "0");
    Kelto_TestGUIObject* pxChild = xObject.AddChild("Child");
    // Room is made before the animators are added, one for the hide event and one for the show
    // event. Just the first may count towards hiding.
    pxChild->AllocateAnimatorArraySpace(2);
    AddAnimator(*pxChild, "Fade");
    AddAnimator(*pxChild, "Show");
    // The parent has no animator of its own; the 0.5 s come from its child.
    EXPECT_FLOAT_EQ(xObject.GetEventDuration(KELTO_GUIMENU_TRIGGER_EVENT_HIDDEN), 0.5f);
    // Three updates of 0.2 s follow. At 0.2 and 0.4 the 0.5 s are not over, so the failed state is
    // set while the object is still shown; at 0.6 it is hidden.
    xObject.Update(0.2f);
    EXPECT_TRUE(xObject.IsFlagSet(Root::FLAG_DISPLAY_CONDITIONS_FAILED));
    EXPECT_FALSE(xObject.IsFlagSet(Root::FLAG_HIDDEN));
    EXPECT_TRUE(pxChild->GetAnimator(0)->IsPlaying());
    xObject.Update(0.2f);
    EXPECT_FALSE(xObject.IsFlagSet(Root::FLAG_HIDDEN));
    xObject.Update(0.2f);
    EXPECT_TRUE(xObject.IsFlagSet(Root::FLAG_HIDDEN));
    // Once the object is hidden its subtree adds no time, even though the animator is still there.
    EXPECT_EQ(xObject.GetEventDuration(KELTO_GUIMENU_TRIGGER_EVENT_HIDDEN), 0.0f);

    // Without such an animator: hidden on the frame the conditions fail.
    Kelto_TestGUIObject xPlain(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Plain");
    // Disabling the conditions makes them fail, a direct way to hide the object without a command.
    xPlain.GetDisplayConditions().SetDisabled(true);
    xPlain.Update(0.01f);
    EXPECT_TRUE(xPlain.IsFlagSet(Root::FLAG_HIDDEN));
    // Shown again when they hold.
    xPlain.GetDisplayConditions().SetDisabled(false);
    xPlain.Update(0.01f);
    EXPECT_FALSE(xPlain.IsFlagSet(Root::FLAG_HIDDEN | Root::FLAG_DISPLAY_CONDITIONS_FAILED));

    // Applied now: hidden at once, the hide animation on its last frame (a reversed one on its first).
    MakeSequence("Back", 0.5f, KELTO_GUIMENU_TRIGGER_EVENT_HIDDEN, 1u << KELTO_GUIMENU_TRIGGER_ACTION_PLAY_REVERSE);
    Kelto_TestGUIObject xNow(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Now");
    xNow.AllocateAnimatorArraySpace(2);
    AddAnimator(xNow, "Fade");
    AddAnimator(xNow, "Back");
    // Moved to 0.3 s beforehand; otherwise the 0 expected at the end could simply be the starting
    // value.
    xNow.GetAnimator(1)->SetTime(0.3f);
    xNow.GetDisplayConditions().SetDisabled(true);
    xNow.ApplyDisplayConditionsNow();
    EXPECT_TRUE(xNow.IsFlagSet(Root::FLAG_HIDDEN));
    // No waiting time may remain, or a later update could carry on a transition that has already
    // been applied.
    EXPECT_EQ(xNow.GetDisplayTransitionTime(), 0.0f);
    EXPECT_FLOAT_EQ(xNow.GetAnimator(0)->GetTime(), 0.5f);
    EXPECT_FLOAT_EQ(xNow.GetAnimator(1)->GetTime(), 0.0f);
}

TEST_F(GUIMenuRootTest, ARisingConditionBitRaisesItsEventOnce)
{
    RecordingHooks xHooks;
    Kelto_TestGUIObject xObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Object");
    Kelto_TestGUIObject* pxChild = xObject.AddChild("Child");
    // The child holds the trigger while the test updates the parent, so the event has to be raised
    // from the parent's update down.
    pxChild->GetOrCreateTrigger().Allocate(1);
    Kelto_GUIMenu_Trigger_Entry* pxEntry = pxChild->GetTrigger()->GetEntry(0);
    // The entry listens for the third condition event, and its own conditions decide when that one
    // is raised. Disabled, they count as not met, which gives the quiet start below.
    pxEntry->SetEventType(KELTO_GUIMENU_TRIGGER_EVENT_CONDITION_1 + 2);
    pxEntry->SetActionBit(KELTO_GUIMENU_TRIGGER_ACTION_PLAY_SOUND);
    pxEntry->SetSoundEventID(77);
    pxEntry->GetConditions()->SetDisabled(true);

    xObject.Update(0.1f);
    EXPECT_TRUE(xHooks.Take().empty());
    pxEntry->GetConditions()->SetDisabled(false);
    xObject.Update(0.1f);
    EXPECT_EQ(xHooks.Take(), std::vector<std::string>({"sound 77"}));
    // The conditions still hold, but nothing has changed since the last update, so the sound must
    // not play again on every frame.
    xObject.Update(0.1f);
    EXPECT_TRUE(xHooks.Take().empty());
    // Cleared and set again: once more.
    pxEntry->GetConditions()->SetDisabled(true);
    // This update is needed for the object to see the conditions unmet. Without it there would be
    // no new change from unmet to met.
    xObject.Update(0.1f);
    pxEntry->GetConditions()->SetDisabled(false);
    xObject.Update(0.1f);
    EXPECT_EQ(xHooks.Take(), std::vector<std::string>({"sound 77"}));
}

TEST_F(GUIMenuRootTest, TriggerEventsTakeTheListsActions)
{
    RecordingHooks xHooks;
    Kelto_TestGUIObject xObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Object");
    Kelto_TestGUIObject* pxChild = xObject.AddChild("Child");
    Kelto_GUIMenu_Trigger& rxTrigger = pxChild->GetOrCreateTrigger();
    rxTrigger.Allocate(2);
    rxTrigger.GetEntry(0)->SetEventType(KELTO_GUIMENU_TRIGGER_EVENT_SHOWN);
    // Three actions on one entry. The calls come out as music, stop, dialogue, although the mask
    // is written in another order.
    rxTrigger.GetEntry(0)->SetActionMask((1u << KELTO_GUIMENU_TRIGGER_ACTION_PLAY_MUSIC) |
                                         (1u << KELTO_GUIMENU_TRIGGER_ACTION_STOP_SOUNDS) |
                                         (1u << KELTO_GUIMENU_TRIGGER_ACTION_PLAY_DIALOGUE));
    // Music and dialogue share this ID. 9 is the dialogue event the recording hooks know, while
    // the 8 used below makes the lookup fail.
    rxTrigger.GetEntry(0)->SetMusicOrDialogueID(9);
    rxTrigger.GetEntry(1)->SetEventType(KELTO_GUIMENU_TRIGGER_EVENT_HIDDEN);
    rxTrigger.GetEntry(1)->SetActionBit(KELTO_GUIMENU_TRIGGER_ACTION_PLAY_DIALOGUE);
    rxTrigger.GetEntry(1)->SetMusicOrDialogueID(8);

    // The trigger sits on the child, so without passing the event on nothing happens; the same
    // call with true reaches it.
    xObject.TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_SHOWN, false);
    EXPECT_TRUE(xHooks.Take().empty());
    xObject.TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_SHOWN, true);
    EXPECT_EQ(xHooks.Take(), std::vector<std::string>({"music 9", "stop", "dialogue"}));
    Kelto_TestAssertCapture xReports;
    xObject.TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_HIDDEN, true);
    // A failed lookup is reported and nothing is played: the null result never reaches
    // PlayDialogueEvent.
    EXPECT_TRUE(xHooks.Take().empty());
    EXPECT_TRUE(xReports.Has("Failed to find dialogue event 0x8 in gui menu trigger")) << xReports.Text();
}

TEST_F(GUIMenuRootTest, TransitionDurationsFollowThePageStatesEvents)
{
    MakeSequence("Open", 0.75f, KELTO_GUIMENU_TRIGGER_EVENT_PAGE_OPENING_FORWARDS,
                 1u << KELTO_GUIMENU_TRIGGER_ACTION_PLAY);
    Kelto_TestGUIObject xPage(KELTO_GUIMENU_TYPEID_MENUPAGE, "Main");
    Kelto_TestGUIObject* pxChild = xPage.AddChild("Child");
    pxChild->AllocateAnimatorArraySpace(1);
    AddAnimator(*pxChild, "Open");
    pxChild->GetAnimator(0)->SetStartDelay(0.25f);
    // The start delay counts: 0.25 + 0.75 is 1.0. Closing has no animator listening for its event
    // and so takes no time.
    EXPECT_FLOAT_EQ(xPage.GetTransitionDuration(Root::PAGE_STATE_OPENING_FORWARDS), 1.0f);
    EXPECT_EQ(xPage.GetTransitionDuration(Root::PAGE_STATE_CLOSING_FORWARDS), 0.0f);
    // State 2 answers the same 1.0 s as the opening constant above, and state 4 has nothing to
    // play.
    EXPECT_FLOAT_EQ(xPage.GetStateDuration(2), 1.0f);
    EXPECT_EQ(xPage.GetStateDuration(4), 0.0f);
    {
        Kelto_TestAssertCapture xReports;
        // An unknown state is reported and answered with 0, so a caller waiting on it does not
        // wait at all.
        EXPECT_EQ(xPage.GetTransitionDuration(0x60000), 0.0f);
        EXPECT_TRUE(xReports.Has("Unknown Transition state passed to Kelto_GUIMenu_Root::GetTransitionDuration"))
            << xReports.Text();
    }
    // A closing page neither runs its objects' display conditions nor their update commands.
    xPage.m_uPageState = Root::PAGE_STATE_CLOSING_BACKWARDS;
    pxChild->GetDisplayConditions().SetDisabled(true);
    EXPECT_TRUE(pxChild->IsPageClosing());
    // The conditions would fail, but on a closing page they are not looked at, and the failed flag
    // stays clear. With the page state back at 0 the same call sets it.
    EXPECT_FALSE(pxChild->UpdateDisplayConditions(true));
    EXPECT_FALSE(pxChild->IsFlagSet(Root::FLAG_DISPLAY_CONDITIONS_FAILED));
    xPage.m_uPageState = 0;
    EXPECT_TRUE(pxChild->UpdateDisplayConditions(true));
    EXPECT_TRUE(pxChild->IsFlagSet(Root::FLAG_DISPLAY_CONDITIONS_FAILED));
}

namespace
{
// At file scope because the output hook is a plain function and cannot carry a test's locals. The
// two lists grow together, one entry per call.
std::vector<std::string> s_asOutput;
std::vector<Root*> s_apxOutputObjects;
void RecordOutput(const Kelto_UnicodeChar* wszLine)
{
    std::string s;
    // A null line is recorded as an empty string. The cast drops the upper part of wide
    // characters, which is enough for the plain text used here.
    for (; wszLine && *wszLine; ++wszLine)
        s += (char)*wszLine;
    s_asOutput.push_back(s);
    // Taken during the call, because the current object is cleared again once the command is done.
    s_apxOutputObjects.push_back(Root::GetCurrentCommandObject());
}

// A text-like object: it takes its update command's output.
class OutputObject : public Kelto_TestGUIObject
{
public:
    // Handing out a callback is what makes the object run its update command at all; the plain
    // test object below shows the other case.
    Kelto_CommandConsole::OutputHook GetCommandOutputCallback() const override { return &RecordOutput; }
};
} // namespace

TEST_F(GUIMenuRootTest, TheUpdateCommandRunsForObjectsThatTakeItsOutput)
{
    s_asOutput.clear();
    s_apxOutputObjects.clear();
    OutputObject xObject;
    xObject.SetUpdateCommand("GUITest.Say", "");
    // The command has no argument text, so the number is passed instead and comes back as "42".
    xObject.SetUpdateArgument(42);
    xObject.Update(0.1f);
    EXPECT_EQ(s_asOutput, std::vector<std::string>({"42"}));
    EXPECT_EQ(s_apxOutputObjects, std::vector<Root*>({&xObject}));
    EXPECT_TRUE(xObject.GetLastUpdateResult());
    EXPECT_EQ(Root::GetCurrentCommandObject(), nullptr);

    // A failing command: its result kept, and the callback called once with no text.
    s_asOutput.clear();
    xObject.SetUpdateCommand("GUITest.Fail", "x");
    xObject.Update(0.1f);
    // A failing command still produces one call with empty text, so an object that shows the
    // output does not keep the old value.
    EXPECT_EQ(s_asOutput, std::vector<std::string>({""}));
    EXPECT_FALSE(xObject.GetLastUpdateResult());

    // The root takes no output, so its command does not run.
    Kelto_TestGUIObject xPlain;
    xPlain.SetUpdateCommand("GUITest.Record", "y");
    TakeCalls();
    xPlain.Update(0.1f);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(GUIMenuRootTest, CopiesTakeTheSourcesPartsAndADifferentTypeIsReported)
{
    Kelto_TestGUIObject xSource(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Source");
    xSource.SetRect(Kelto_Rect(1, 2, 3, 4));
    // Red is in the top byte and alpha in the lowest: 0xFF000080 reads back as red 1 and alpha 128
    // / 255.
    xSource.SetColour(0xFF000080u);
    xSource.SetFlag(0x83, true);
    xSource.SetPositionMode(0, 2);
    xSource.SetPivot(Kelto_Vector_2(0.5f, 0.25f));
    xSource.SetSizeFlag(0x9, true);
    xSource.AllocateModifierArraySpace(2);
    ASSERT_TRUE(xSource.AddModifier(2, KELTO_GUIMENU_MODIFY_TYPE_ALPHA_SCALE, 0.5f));
    xSource.SetUpdateCommand("GUITest.Record", "a");
    xSource.SetScrollFactor(2.0f);

    Kelto_TestGUIObject xCopy(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Copy");
    xCopy.Copy(&xSource);
    EXPECT_EQ(xCopy.GetRect().x1, 3.0f);
    EXPECT_EQ(xCopy.GetColour().r, 1.0f);
    EXPECT_FLOAT_EQ(xCopy.GetColour().a, 128.0f / 255.0f);
    EXPECT_EQ(xCopy.GetFlags(), 0x83u);
    EXPECT_EQ(xCopy.GetPositionMode(0), 2u);
    EXPECT_EQ(xCopy.GetSizeFlags(), 0x9u);
    // Room for two was made but one modifier was added, and the copy counts those in use. It is a
    // separate object, so editing one side does not change the other.
    ASSERT_EQ(xCopy.GetModifierCount(), 1u);
    EXPECT_NE(xCopy.GetModifier(0), xSource.GetModifier(0));
    EXPECT_EQ(xCopy.FindModifier(KELTO_GUIMENU_MODIFY_TYPE_ALPHA_SCALE)->GetFloatData(), 0.5f);
    EXPECT_STREQ(xCopy.GetUpdateCommand()->GetArguments().GetString(), "a");
    EXPECT_EQ(xCopy.GetScrollFactor(), 2.0f);
    // A copy keeps its own name.
    EXPECT_STREQ(xCopy.GetName().GetString(), "Copy");

    // Geometry alone carries the state bits and 0x40, 0x80, but not the others.
    Kelto_TestGUIObject xGeometry;
    xGeometry.SetFlag(0x200000, true);
    xSource.SetFlag(0x1000, true);
    xGeometry.CopyPart(&xSource, Root::COPY_PART_GEOMETRY);
    // 0x200000 was already on the target and stays, 0x83 comes from the source, and the source's
    // 0x1000 is left behind: together 0x200083.
    EXPECT_EQ(xGeometry.GetFlags(), 0x200083u);
    EXPECT_EQ(xGeometry.GetPivot().y, 0.25f);
    EXPECT_EQ(xGeometry.GetModifierCount(), 0u);

    Kelto_TestAssertCapture xReports;
    Kelto_TestGUIObject xOther(KELTO_GUIMENU_TYPEID_WIDGET_BUTTON, "Other");
    xOther.Copy(&xSource);
    EXPECT_TRUE(xReports.Has("Copy source (2006) should have the same type identifier as this (2001)"));
    // The type mismatch is reported but does not stop the copy; the shared parts, such as the
    // rectangle, still arrive.
    EXPECT_EQ(xOther.GetRect().x1, 3.0f);
}

namespace
{
std::vector<std::string> g_asBoundsLines;
void HearBoundsLine(const Kelto_Vector_2& a, const Kelto_Vector_2& b, u32 uARGB)
{
    char ac[96];
    // %g prints 100.0f as 100, which keeps the expected lines short. The colour is written as
    // eight hex digits.
    std::snprintf(ac, sizeof(ac), "%g,%g-%g,%g %08x", a.x, a.y, b.x, b.y, uARGB);
    g_asBoundsLines.push_back(ac);
}
// An object whose screen rectangle the test sets.
class BoundedObject : public Kelto_TestGUIObject
{
public:
    // Sets the rectangle directly, so no layout has to run and the drawn numbers are exactly those
    // given here.
    explicit BoundedObject(const Kelto_Rect& xRect) { SetScreenRect(xRect); }
};
} // namespace

// The bounds are the four edges of each object's screen rectangle through the platform's debug
// line hook, the children's only when asked.
TEST_F(GUIMenuRootTest, DebugBoundsDrawTheScreenRectanglesEdgesAndTheChildrensWhenAsked)
{
    // Just the line hook is filled in, as it is the one the bounds go through.
    const Kelto_DebugDrawHooks xHooks = {nullptr, nullptr, nullptr, &HearBoundsLine, nullptr, nullptr};
    Kelto_DebugDraw_SetHooks(&xHooks);
    BoundedObject xParent(Kelto_Rect(0.0f, 0.0f, 100.0f, 50.0f));
    BoundedObject* pxChild = new BoundedObject(Kelto_Rect(10.0f, 20.0f, 30.0f, 40.0f));
    ASSERT_TRUE(xParent.AddToThisContainer(pxChild));
    // The edges run top, right, bottom, left, each starting where the last one ended, so the four
    // lines close the rectangle.
    const std::vector<std::string> asParent = {"0,0-100,0 ffffffff", "100,0-100,50 ffffffff", "100,50-0,50 ffffffff",
                                               "0,50-0,0 ffffffff"};
    const std::vector<std::string> asChild = {"10,20-30,20 ffffffff", "30,20-30,40 ffffffff", "30,40-10,40 ffffffff",
                                              "10,40-10,20 ffffffff"};
    g_asBoundsLines.clear();
    xParent.RenderDebugBounds(false);
    EXPECT_EQ(asParent, g_asBoundsLines);
    g_asBoundsLines.clear();
    xParent.RenderDebugBounds(true);
    std::vector<std::string> asBoth = asParent;
    // The parent's four lines come before the child's, so the comparison checks the drawing order
    // as well.
    asBoth.insert(asBoth.end(), asChild.begin(), asChild.end());
    EXPECT_EQ(asBoth, g_asBoundsLines);
    // The hooks are shared by the process and xHooks is a local, so they are taken out before the
    // test returns.
    Kelto_DebugDraw_SetHooks(nullptr);
}
