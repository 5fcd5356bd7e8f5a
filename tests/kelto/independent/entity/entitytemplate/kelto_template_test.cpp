/*
 * Exercises the template entity, which passes activation, freezing and destruction on to its
 * member entities and turns numbered inputs and outputs into message blocks. A test fills a
 * Layout, TemplateChunk writes it in the version asked for and MakeTemplate loads it, so old and
 * damaged chunks come from the same writer as current ones. Effects are read from two logs:
 * TakeBlocks gives the blocks sent since it was last called, and TemplateSeen holds the messages
 * that reached members. Tests empty both between steps, so that a check sees one action only.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/entity/entitytemplate/kelto_serverentity_template.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
const u32 TEMPLATE = 26000;
const u32 M1 = 26101, M2 = 26102, PROXY = 26200;
typedef Kelto_ServerEntity_Template Template;

// The number a message asks for and the block sent in answer. Numbers may repeat within a list;
// the first entry wins.
struct Entry
{
    u32 uID;
    u16 usBlock;
};

// The defaults describe a valid, active version 15 template with nothing in it, so a test sets
// only what it is about.
struct Layout
{
    u32 uVersion = 15;
    s32 iMaster = 1;
    std::vector<Entry> axInputs;
    std::vector<Entry> axOutputs;
    std::vector<u32> auMembers;
    u32 uFlags = 0;
    s32 iToolsBytes = 0;
    std::vector<u32> auInitial;
    bool bActive = true;
    // Counts written in place of the real ones when set.
    s32 iInputCount = -2;
    // 0xFFFFFFFF here and -2 above mean "not set". The input count cannot use -1 for that, because
    // a chunk with a count of -1 is one of the damaged cases.
    u32 uMemberCount = 0xFFFFFFFF;
};

// Events 0 and 1 and the template's own 351 and 352 bound to blocks 0 to 3.
void TemplateServerPart(Kelto_Chunk_Stream& x, bool bActive)
{
    // The closing 4 is the number of event and block pairs that follow.
    x << (s32)6 << 0u << 0u << (u8)(bActive ? 1 : 0) << (u8)1 << true << (s32)4;
    // Events 0 and 351 fire when the template is switched on, 1 and 352 when it is switched off.
    // That is why the tests expect blocks {0, 2} and {1, 3}.
    x << (u16)0 << (u16)0 << (u16)1 << (u16)1 << (u16)351 << (u16)2 << (u16)352 << (u16)3;
}

// Parts a version does not have are left out: the server part starts at 6, members at 8, flags and
// initial inputs at 9 and the placement at 14. The order has to match the reader's, as nothing in
// the chunk names its parts.
std::vector<u8> TemplateChunk(const Layout& l)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << l.uVersion << l.iMaster;
        auto Entries = [&](const std::vector<Entry>& ax, s32 iCount) {
            // A forced count replaces only the number; the real entries still follow it.
            x << (iCount == -2 ? (s32)ax.size() : iCount);
            for (const Entry& e : ax)
            {
                x << e.uID << e.usBlock;
                // Versions below 9 carry two more bytes per entry. The odd value shows up in the
                // next field if a reader does not skip them.
                if (l.uVersion < 9)
                    x << (u16)0xBEEF;
            }
        };
        Entries(l.axInputs, l.iInputCount);
        Entries(l.axOutputs, -2);
        if (l.uVersion >= 8)
        {
            x << (l.uMemberCount == 0xFFFFFFFF ? (u32)l.auMembers.size() : l.uMemberCount);
            for (u32 u : l.auMembers)
                x << u;
        }
        if (l.uVersion >= 9)
            x << l.uFlags;
        x << l.iToolsBytes;
        // A negative size writes no filler, since the loop never runs, but the negative number
        // itself is in the chunk.
        for (s32 i = 0; i < l.iToolsBytes; ++i)
            x << (u8)0xAA;
        if (l.uVersion >= 14)
        {
            x << 1.0f << 2.0f << 3.0f;
            // Not symmetric, with e12 = 1 and e21 = -1, so rows and columns swapped by mistake
            // would be noticed.
            for (f32 f : {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
                x << f;
        }
        if (l.uVersion >= 9)
        {
            x << (u32)l.auInitial.size();
            for (u32 u : l.auInitial)
                x << u;
        }
        if (l.uVersion >= 6)
            TemplateServerPart(x, l.bActive);
        // A mark behind the template's data. A reader that consumed the right number of bytes
        // finds it next.
        x << 0xFEEDu;
    });
}

Template* MakeTemplate(const Layout& l, u32 uGuid = TEMPLATE)
{
    Template* px = static_cast<Template*>(Template::Create(uGuid));
    Read(*px, TemplateChunk(l));
    px->PostLoadInitialise();
    return px;
}

std::vector<SeenMessage>& TemplateSeen()
{
    static std::vector<SeenMessage> s_ax;
    return s_ax;
}

TestServerEntity* Member(u32 uGuid)
{
    TestServerEntity* px = new TestServerEntity(KeltoEntityClass_TimeTrigger, uGuid);
    // The callback captures nothing and writes to the one shared log, which therefore also shows
    // the order in which several members were reached.
    px->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) { TemplateSeen().push_back(See(pxMessage)); };
    px->PostLoadInitialise();
    return px;
}

// The sender is fixed at 4321, so a test can tell a message passed on under its sender's guid from
// one the template sends as its own. uSize is given apart from the words so that a message can be
// shorter than its handler needs.
void SendWords(u16 usID, u32 uTo, const std::vector<u32>& au, u32 uSize)
{
    kelto_network_test::SendWords(usID, uTo, 4321, au, uSize);
}

class TemplateTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        // The log is static and outlives a test, so it may still hold messages from the one
        // before.
        TemplateSeen().clear();
    }
    void TearDown() override
    {
        // The entities go while the base fixture is still set up.
        Kelto_Entity_System::DestroyAllEntities();
        TriggerFixture::TearDown();
    }
};
} // namespace

TEST_F(TemplateTest, NumberedInputsAndOutputsSendTheFirstMatch)
{
    Layout l;
    // Number 5 appears twice, and block 2 must never be sent for it. It is also an output with
    // another block, while 7 is an input only, so the two lists have to be searched apart.
    l.axInputs = {{5, 0}, {7, 1}, {5, 2}};
    l.axOutputs = {{5, 3}, {8, 4}};
    Template* px = MakeTemplate(l);
    // Discards blocks sent during loading.
    TakeBlocks();
    struct Case
    {
        u16 usID;
        u32 uNumber;
        std::vector<u16> ausBlocks;
    } axCases[] = {
        {KELTO_MSG_TEMPLATE_TRIGGERINPUT, 5, {0}},
        {KELTO_MSG_TEMPLATE_TRIGGERINPUT, 7, {1}},
        {KELTO_MSG_TEMPLATE_TRIGGERINPUT, 9, {}},
        {KELTO_MSG_TEMPLATE_TRIGGEROUTPUT, 5, {3}},
        {KELTO_MSG_TEMPLATE_TRIGGEROUTPUT, 8, {4}},
        {KELTO_MSG_TEMPLATE_TRIGGEROUTPUT, 7, {}},
    };
    for (const Case& c : axCases)
    {
        SendWords(c.usID, TEMPLATE, {c.uNumber}, 4);
        EXPECT_EQ(TakeBlocks(), c.ausBlocks) << c.usID << " " << c.uNumber;
    }
    Kelto_TestAssertCapture xCapture;
    // The word is there but the message claims only 2 bytes, so the handler has to refuse it by
    // size and send nothing.
    SendWords(KELTO_MSG_TEMPLATE_TRIGGERINPUT, TEMPLATE, {5}, 2);
    EXPECT_TRUE(xCapture.Has("2 bytes of data, 4 needed")) << xCapture.Text();
    SendWords(KELTO_MSG_TEMPLATE_TRIGGEROUTPUT, TEMPLATE, {}, 0);
    EXPECT_TRUE(TakeBlocks().empty());

    // "Position" is answered from the placement.
    Kelto_Any_Type xValue;
    Kelto_Vector_3 xPosition;
    ASSERT_TRUE(px->GetProperty(0x02A6AF24, xValue, Kelto_Any_Type()));
    ASSERT_TRUE(xValue.GetValue(xPosition));
    EXPECT_EQ(xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
}

TEST_F(TemplateTest, InitialInputsGoOutOnceOnTheFirstActiveUpdate)
{
    Layout l;
    l.axInputs = {{5, 0}, {7, 1}};
    // The reverse of the input list. Blocks 1 and then 0 are expected, so the initial list decides
    // the order.
    l.auInitial = {7, 5};
    Template* px = MakeTemplate(l);
    TakeBlocks();
    EXPECT_TRUE(px->IsInUpdatableList());
    Pass();
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{1, 0}));
    EXPECT_EQ(px->GetFlags() & Template::FLAG_INITIAL_INPUTS_FIRED, (u32)Template::FLAG_INITIAL_INPUTS_FIRED);
    // Only the waiting inputs kept it in the list; once they are sent it needs no more updates.
    EXPECT_FALSE(px->IsInUpdatableList());
    Pass();
    EXPECT_TRUE(TakeBlocks().empty());

    // Saved and loaded again: the fired bit keeps them from going out twice.
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    Template* pxLoaded = static_cast<Template*>(Template::Create(TEMPLATE + 1));
    Read(*pxLoaded, auc);
    pxLoaded->PostLoadInitialise();
    EXPECT_FALSE(pxLoaded->IsInUpdatableList());
    Pass();
    EXPECT_TRUE(TakeBlocks().empty());

    // An inactive template waits until it is switched on.
    l.bActive = false;
    Template* pxWaiting = MakeTemplate(l, TEMPLATE + 2);
    Pass();
    EXPECT_TRUE(TakeBlocks().empty());
    pxWaiting->SetActive(true);
    // Switching on sends blocks 0 and 2 for its events. They are thrown away here so that the next
    // check sees the initial inputs alone.
    TakeBlocks();
    Pass();
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{1, 0}));
}

TEST_F(TemplateTest, ActivationAndFreezingReachTheMembersWhoKeepTheirOwnState)
{
    TestServerEntity* pxOne = Member(M1);
    TestServerEntity* pxTwo = Member(M2);
    pxTwo->SetFreezable(false);
    Layout l;
    // No entity has the guid 31999; the walk over the members has to pass it and still reach M2.
    l.auMembers = {M1, 31999, M2};
    Template* px = MakeTemplate(l);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{}));
    EXPECT_TRUE(pxOne->IsActive() && pxTwo->IsActive());

    px->SetActive(false);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{1, 3}));
    EXPECT_FALSE(pxOne->IsActive());
    EXPECT_FALSE(pxTwo->IsActive());
    // A member holds its own state and, apart from it, the one its template imposes, and is active
    // only while both say so. Switching the template off leaves the first untouched, which is how
    // the member finds its way back.
    EXPECT_EQ(pxOne->GetActiveValue(), (u8)KELTO_ENTITY_STATE_ACTIVE);
    px->SetActive(true);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0, 2}));
    EXPECT_TRUE(pxOne->IsActive() && pxTwo->IsActive());
    // A member switched off by itself stays off when the template comes back.
    pxTwo->SetActive(false);
    px->SetActive(false);
    px->SetActive(true);
    EXPECT_TRUE(pxOne->IsActive());
    EXPECT_FALSE(pxTwo->IsActive());
    // Back on, so that its not being frozen below comes from the freezable setting alone.
    pxTwo->SetActive(true);

    // Freezing reaches only freezable members.
    px->SetFrozen(true);
    EXPECT_TRUE(pxOne->IsFrozen());
    EXPECT_FALSE(pxTwo->IsFrozen());
    px->SetFrozen(false);
    EXPECT_FALSE(pxOne->IsFrozen());
    TakeBlocks();

    // Activation and freezing in one step: only the freezing is passed on.
    px->OnActiveStateChanged(KELTO_ENTITY_STATE_ACTIVE, KELTO_ENTITY_STATE_FROZEN);
    EXPECT_TRUE(pxOne->IsFrozen());
    // The template value is a set of bits. The first member gains the frozen bit and keeps the
    // active one; the second cannot be frozen and keeps the active bit alone.
    EXPECT_EQ(pxOne->GetTemplateValue(), (u8)(KELTO_ENTITY_STATE_ACTIVE | KELTO_ENTITY_STATE_FROZEN));
    EXPECT_EQ(pxTwo->GetTemplateValue(), (u8)KELTO_ENTITY_STATE_ACTIVE);
}

TEST_F(TemplateTest, ATemplateInactiveAtLoadLeavesItsMembersAlone)
{
    TestServerEntity* pxOne = Member(M1);
    Layout l;
    l.auMembers = {M1};
    l.bActive = false;
    Template* px = MakeTemplate(l);
    EXPECT_FALSE(px->IsActive());
    // Loading does not push the template's state onto its members; they stay as they are until it
    // changes.
    EXPECT_TRUE(pxOne->IsActive());
    EXPECT_EQ(pxOne->GetTemplateValue(), (u8)KELTO_ENTITY_STATE_ACTIVE);
    TakeBlocks();
    px->SetActive(true);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0, 2}));
    // This is a change while running, so unlike the inactive state at load it does reach the
    // member.
    px->SetActive(false);
    EXPECT_FALSE(pxOne->IsActive());
}

TEST_F(TemplateTest, DestructionAndProxyRelays)
{
    Member(M1);
    Member(M2);
    Member(PROXY);
    Layout l;
    l.auMembers = {M1, M2};
    Template* px = MakeTemplate(l);

    // The second word names the proxy to be told. With no registered one there is nobody to send
    // to, and the request ends quietly.
    SendWords(KELTO_MSG_TEMPLATEPROXY_ADDTARGET, TEMPLATE, {M1, KELTO_GUID_UNREGISTERED}, 8);
    EXPECT_TRUE(TemplateSeen().empty());
    struct Case
    {
        u16 usRelay;
        u16 usSent;
    } axCases[] = {
        {KELTO_MSG_TEMPLATEPROXY_ADDTARGET, KELTO_MSG_PROXY_ADDTARGET},
        {KELTO_MSG_TEMPLATEPROXY_REMOVETARGET, KELTO_MSG_PROXY_REMOVETARGET},
        {KELTO_MSG_TEMPLATEPROXY_SETTARGET, KELTO_MSG_PROXY_SETTARGET},
    };
    for (const Case& c : axCases)
    {
        // The second word picks the receiver and only the first is passed on, so PROXY gets {M2}.
        // The template is the sender, not 4321, and PROXY need not be one of its members.
        SendWords(c.usRelay, TEMPLATE, {M2, PROXY}, 8);
        ASSERT_EQ(TemplateSeen().size(), 1u) << c.usRelay;
        EXPECT_EQ(TemplateSeen()[0].usID, c.usSent);
        EXPECT_EQ(TemplateSeen()[0].uTo, PROXY);
        EXPECT_EQ(TemplateSeen()[0].uFrom, TEMPLATE);
        EXPECT_EQ(TemplateSeen()[0].auWords, (std::vector<u32>{M2}));
        TemplateSeen().clear();
    }
    Kelto_TestAssertCapture xCapture;
    SendWords(KELTO_MSG_TEMPLATEPROXY_SETTARGET, TEMPLATE, {M2}, 4);
    EXPECT_TRUE(xCapture.Has("4 bytes of data, 8 needed")) << xCapture.Text();
    EXPECT_TRUE(TemplateSeen().empty());

    SendWords(KELTO_MSG_DESTRUCT, TEMPLATE, {}, 0);
    EXPECT_TRUE(px->IsMarkedForDestruction());
    // One message for each member, in list order; PROXY is not a member and gets none.
    ASSERT_EQ(TemplateSeen().size(), 2u);
    EXPECT_EQ(TemplateSeen()[0].uTo, M1);
    EXPECT_EQ(TemplateSeen()[1].uTo, M2);
    for (const SeenMessage& x : TemplateSeen())
    {
        EXPECT_EQ(x.usID, KELTO_MSG_DESTRUCT);
        // Destruction goes on under the guid of whoever asked for it, unlike the proxy relays.
        EXPECT_EQ(x.uFrom, 4321u);
    }
    // Marked for destruction: everything else is ignored.
    TemplateSeen().clear();
    SendWords(KELTO_MSG_TEMPLATEPROXY_ADDTARGET, TEMPLATE, {M2, PROXY}, 8);
    EXPECT_TRUE(TemplateSeen().empty());
}

TEST_F(TemplateTest, TemplateChunksOldNewAndDamaged)
{
    // Version 8: 2 skipped bytes per entry and no references, members, no flags, skipped
    // tools data, the placement at the origin, no initial inputs, the server-entity part.
    Layout l8;
    l8.uVersion = 8;
    l8.axInputs = {{5, 1}};
    l8.axOutputs = {{6, 2}, {7, 3}};
    l8.auMembers = {M1, M2};
    l8.iToolsBytes = 3;
    // A value other than 1, to show that it too makes the template a master.
    l8.iMaster = 7;
    const std::vector<u8> auc8 = TemplateChunk(l8);
    // Built directly and read from a stream held here, so that the reading position can be checked
    // afterwards.
    Template xOld(KeltoEntityClass_Template, TEMPLATE + 50);
    Kelto_Chunk_Memory_Stream xStream((u32)auc8.size(), (const void*)auc8.data());
    xOld.ReadFromChunkStream(xStream);
    u32 uNext = 0;
    xStream >> uNext;
    EXPECT_EQ(uNext, 0xFEEDu);
    EXPECT_TRUE(xOld.IsMaster());
    ASSERT_EQ(xOld.GetNumInputs(), 1);
    EXPECT_EQ(xOld.GetInput(0).m_uID, 5u);
    // The chunk does hold block 1, but references this old are not taken over.
    EXPECT_FALSE(xOld.GetInput(0).m_xBlock.IsSet());
    ASSERT_EQ(xOld.GetNumOutputs(), 2);
    EXPECT_EQ(xOld.GetOutput(1).m_uID, 7u);
    ASSERT_EQ(xOld.GetNumMembers(), 2u);
    EXPECT_EQ(xOld.GetMember(1), M2);
    EXPECT_EQ(xOld.GetFlags(), 0u);
    EXPECT_EQ(xOld.GetPositionRef(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // Without a stored placement the orientation is the identity. The writer's own matrix would
    // give 0 for e11 and 1 for e12.
    EXPECT_EQ(xOld.GetOrientationRef().e11, 1.0f);
    EXPECT_EQ(xOld.GetOrientationRef().e12, 0.0f);
    EXPECT_EQ(xOld.GetNumInputsToTrigger(), 0u);
    EXPECT_EQ(xOld.GetNumEvents(), 4);
    EXPECT_FALSE(xOld.IsInUpdatableList());

    // Version 15 written and read back; version 13 drops the references.
    Layout l;
    l.axInputs = {{5, 1}};
    l.axOutputs = {{6, 2}};
    l.auMembers = {M1};
    l.uFlags = Template::FLAG_KEPT;
    l.auInitial = {5};
    Template* px = MakeTemplate(l);
    EXPECT_EQ(px->GetOrientationRef().e12, 1.0f);
    const std::vector<u8> aucWritten = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    // Saving uses the current version, which stands first in the chunk.
    EXPECT_EQ(*(const u32*)aucWritten.data(), 15u);
    Template* pxCopy = static_cast<Template*>(Template::Create(TEMPLATE + 3));
    Read(*pxCopy, aucWritten);
    EXPECT_TRUE(pxCopy->IsMaster());
    EXPECT_EQ(pxCopy->GetInput(0).m_xBlock.m_usIndex, 1u);
    EXPECT_EQ(pxCopy->GetOutput(0).m_uID, 6u);
    EXPECT_EQ(pxCopy->GetMember(0), M1);
    EXPECT_EQ(pxCopy->GetFlags(), (u32)Template::FLAG_KEPT);
    EXPECT_EQ(pxCopy->GetPositionRef(), Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(pxCopy->GetOrientationRef().e21, -1.0f);
    EXPECT_EQ(pxCopy->GetInputToTrigger(0), 5u);
    EXPECT_EQ(pxCopy->GetNumEvents(), 4);
    Layout l13 = l;
    l13.uVersion = 13;
    Template* px13 = MakeTemplate(l13, TEMPLATE + 1);
    EXPECT_TRUE(px13->GetInput(0).m_xBlock.IsSet());
    // The chunks for 12 and 13 differ in nothing but the version number. The block is set at 13
    // and dropped at 12, so references count from 13 on, while the initial input is still read at
    // 12.
    l13.uVersion = 12;
    Template* px12 = MakeTemplate(l13, TEMPLATE + 2);
    EXPECT_FALSE(px12->GetInput(0).m_xBlock.IsSet());
    EXPECT_EQ(px12->GetNumInputsToTrigger(), 1u);

    // Counts that do not fit, negative counts and sizes, and a newer version are refused.
    Kelto_TestAssertCapture xCapture;
    struct Case
    {
        Layout l;
        const char* szReport;
    } axCases[5];
    axCases[0].l.iInputCount = -1;
    axCases[0].szReport = "-1 inputs or outputs do not fit";
    // Far more entries than the remaining bytes could hold, so the count has to be checked against
    // the stream before anything is read.
    axCases[1].l.iInputCount = 100000;
    axCases[1].szReport = "100000 inputs or outputs do not fit";
    // At 4 bytes each, 0x40000001 members take 0x100000004 bytes, which wraps to 4 in 32 bits. One
    // real member of 4 bytes is written, so a check on the wrapped product would let the count
    // pass.
    axCases[2].l.uMemberCount = 0x40000001;
    axCases[2].szReport = "1073741825 members do not fit";
    axCases[3].l.iToolsBytes = -4;
    axCases[3].szReport = "-4 bytes of tools data refused";
    axCases[4].l.uVersion = 16;
    axCases[4].szReport = "Unknown chunk version for template";
    u32 uGuid = TEMPLATE + 10;
    for (Case& c : axCases)
    {
        c.l.auMembers = {M1};
        Template* pxBad = static_cast<Template*>(Template::Create(uGuid++));
        std::vector<u8> auc = TemplateChunk(c.l);
        Read(*pxBad, auc);
        // One capture gathers the reports of all the cases, so each case needs a text of its own
        // to look for.
        EXPECT_TRUE(xCapture.Has(c.szReport)) << c.szReport << ": " << xCapture.Text();
        EXPECT_EQ(pxBad->GetNumInputsToTrigger(), 0u) << c.szReport;
    }
}
