/*
 * Tests the menu element base class and the custom element built on it: reading their blocks,
 * drawing, page notifications, copying and the console commands of a custom element. Two test
 * doubles stand in for real objects, one recording draws and notifications, the other answering a
 * notification as told. Blocks are built as bytes, read through the real readers, and checked both
 * for the fields set and for the bytes left over. Custom elements also share one static "current
 * element" pointer, which the last test follows up to the deletion of the element.
 */
#include "kelto/independent/guimenu/kelto_guimenu_element.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_custom.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_elementtestsupport.h"

namespace
{
// An element that records its draws and the page notifications it sees, and answers them as told.
class RecordingElement : public Kelto_GUIMenu_Element_Base
{
public:
    explicit RecordingElement(const char* szName = "Element", bool bHandles = false) : m_bHandles(bHandles)
    {
        SetType(KELTO_GUIMENU_TYPEID_ELEMENT_PATH);
        SetName(szName);
    }
    using Kelto_GUIMenu_Element_Base::Render;
    // The one-argument Render of the base ends up here with the state and the screen rectangle it
    // worked out. The using line above is needed because this override would otherwise hide that
    // overload.
    void Render(u32 uState, const Kelto_Rect& xRect) override
    {
        m_auDrawn.push_back(uState);
        m_xDrawnRect = xRect;
    }
    // Records the notification before answering, so a test sees that it arrived even when the
    // answer is false or is ignored by the caller.
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify*) override
    {
        m_asSeen.push_back("init");
        return m_bHandles;
    }
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*) override
    {
        m_asSeen.push_back("deinit");
        return m_bHandles;
    }
    void SetScreenRectForTest(const Kelto_Rect& xRect) { SetScreenRect(xRect); }
    RecordingElement* AddRecordingChild(const char* szName, bool bHandles = false)
    {
        RecordingElement* px = new RecordingElement(szName, bHandles);
        AddToThisContainer(px);
        return px;
    }

    bool m_bHandles;
    std::vector<u32> m_auDrawn;
    Kelto_Rect m_xDrawnRect = Kelto_Rect(0, 0, 0, 0);
    std::vector<std::string> m_asSeen;
};

// A child that answers notifications as told and records that it saw one.
class AnsweringChild : public Kelto_TestGUIObject
{
public:
    explicit AnsweringChild(bool bAnswer) : m_bAnswer(bAnswer) {}
    // Replaces the whole notification handling, so the answer goes straight back to the parent and
    // m_uSeen counts how often the parent asked.
    bool Whisper(Kelto_Message_GUIMenu_Notify*) override
    {
        ++m_uSeen;
        return m_bAnswer;
    }
    bool m_bAnswer;
    u32 m_uSeen = 0;
};

Kelto_Message_GUIMenu_Notify Notify(u32 uType)
{
    Kelto_Message_GUIMenu_Notify x;
    x.uType = uType;
    return x;
}
} // namespace

class GUIMenuElementTest : public GUIMenuConsoleTest
{
};

// The root part sets the rectangle (10, 20, 500, 600). Versions 0 to 2 replace its far corner by
// position plus size: 10 + 100 = 110 and 20 + 50 = 70. Versions 4 and 5 keep the authored one, and
// 5 adds the clip flag.
TEST_F(GUIMenuElementTest, TheElementBlockOfEachVersionGivesItsFields)
{
    struct Case
    {
        const char* szName;
        Kelto_TestGUIElementFields xFields;
        u32 uParentType;
        bool bResult;
        Kelto_Rect xRect;
        u8 ucSizeFlags;
        u8 ucParentSizeFlags;
        bool bClip;
        const char* szReport;
    };
    const u32 GROUP = KELTO_GUIMENU_TYPEID_WIDGET_GROUP;
    const u32 PAGE = KELTO_GUIMENU_TYPEID_MENUPAGE;
    // Builds the version-specific fields of a row; the size byte and the clip flag default to zero
    // and false, so a row names only what it tests.
    auto F = [](u32 v, u8 ucByte = 0, bool bClip = false) {
        Kelto_TestGUIElementFields f;
        f.uVersion = v;
        f.ucSizeByte = ucByte;
        f.bClip = bClip;
        return f;
    };
    const Kelto_Rect xAuthored(10, 20, 500, 600);
    const std::vector<Case> axCases = {
        {"v0 width and height", F(0), GROUP, true, Kelto_Rect(10, 20, 110, 70), 0, 0, false, nullptr},
        {"v1 bit 0 gives 9 to the element and a group parent", F(1, 1), GROUP, true, Kelto_Rect(10, 20, 110, 70), 9,
         9, false, nullptr},
        {"v1 under a page leaves the page alone", F(1, 1), PAGE, true, Kelto_Rect(10, 20, 110, 70), 9, 0, false,
         nullptr},
        {"v2 keeps its byte, the parent gets 9", F(2, 4), GROUP, true, Kelto_Rect(10, 20, 110, 70), 4, 9, false,
         nullptr},
        {"v1 without bit 0", F(1, 0), GROUP, true, Kelto_Rect(10, 20, 110, 70), 0, 0, false, nullptr},
        {"v4 reads no size and no clip flag", F(4), GROUP, true, xAuthored, 0, 0, false, nullptr},
        {"v5 reads the clip flag", F(5, 0, true), GROUP, true, xAuthored, 0, 0, true, nullptr},
        {"v6 is refused", F(6), GROUP, false, xAuthored, 0, 0, false, "Unrecognised GUI Menu ROOT chunk version '6'"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestGUIRootFields xRoot;
        xRoot.afRect[0] = 10, xRoot.afRect[1] = 20, xRoot.afRect[2] = 500, xRoot.afRect[3] = 600;
        Kelto_TestGUIObject xParent(c.uParentType, "Parent");
        // Not deleted here: the read attaches the element to the parent passed in. That holds for
        // the refused version as well, since the check on the parent's first part covers every
        // row.
        RecordingElement* px = new RecordingElement;
        Kelto_TestAssertCapture xAsserts;
        // A start value that no correct read leaves behind, so a count that was never written
        // would be noticed.
        u32 uLeft = 99;
        // A word after the block shows where the reader stopped.
        const bool bResult = Kelto_TestGUIRead(Kelto_TestGUIElementHead(xRoot, c.xFields).U32(0xABCD),
                                               [&](Kelto_Chunk_Stream& s) { return px->ReadFromChunkStream(s, &xParent, 0); },
                                               &uLeft);
        EXPECT_EQ(bResult, c.bResult);
        ASSERT_EQ(xParent.GetContainerPart(0), px);
        EXPECT_EQ(px->GetRect().x0, c.xRect.x0);
        EXPECT_EQ(px->GetRect().y0, c.xRect.y0);
        EXPECT_EQ(px->GetRect().x1, c.xRect.x1);
        EXPECT_EQ(px->GetRect().y1, c.xRect.y1);
        EXPECT_EQ(px->GetSizeFlags(), c.ucSizeFlags);
        EXPECT_EQ(xParent.GetSizeFlags(), c.ucParentSizeFlags);
        EXPECT_EQ(px->IsClippedToParent(), c.bClip);
        if (c.bResult)
        {
            // Four bytes are the extra word, so the reader took exactly its block. A refused block
            // is not read to its end, and its remainder is not checked.
            EXPECT_EQ(uLeft, 4u);
        }
        if (c.szReport)
            EXPECT_TRUE(xAsserts.Has(c.szReport));
        else
            EXPECT_EQ(xAsserts.Count(), 0u);
    }
}

TEST_F(GUIMenuElementTest, AHiddenElementDrawsNothingButPageNotificationsStillReachItAndItsChildren)
{
    RecordingElement xElement("Hidden");
    RecordingElement* pxChild = xElement.AddRecordingChild("Child");
    xElement.SetScreenRectForTest(Kelto_Rect(1, 2, 3, 4));
    xElement.SetRenderFlags(0x1000);

    xElement.Render(0x2);
    ASSERT_EQ(xElement.m_auDrawn.size(), 1u);
    // The element's own render flags are merged into the state of the draw: 0x1000 and 0x2 give
    // 0x1002.
    EXPECT_EQ(xElement.m_auDrawn[0], 0x1002u);
    EXPECT_EQ(xElement.m_xDrawnRect.x1, 3.0f);

    xElement.SetFlag(Kelto_GUIMenu_Root::FLAG_HIDDEN, true);
    xElement.Render(0x2);
    EXPECT_EQ(xElement.m_auDrawn.size(), 1u);

    // Types compare in their low 16 bits; other types are not the element's.
    Kelto_Message_GUIMenu_Notify xInit = Notify(0x10007), xDeInit = Notify(8), xOther = Notify(4);
    // 0x10007 has 7 in its low 16 bits and arrives as a page init, 8 arrives as a deinit, and 4
    // reaches neither handler. All three return false because neither the element nor its child
    // claims to handle them.
    EXPECT_FALSE(xElement.Whisper(&xInit));
    EXPECT_FALSE(xElement.Whisper(&xDeInit));
    EXPECT_FALSE(xElement.Whisper(&xOther));
    EXPECT_EQ(xElement.m_asSeen, (std::vector<std::string>{"init", "deinit"}));
    EXPECT_EQ(pxChild->m_asSeen, (std::vector<std::string>{"init", "deinit"}));
}

// The element handles the notification first, then asks its children in order. The second child
// answers true, which ends the walk and becomes the result, so the third is not asked.
TEST_F(GUIMenuElementTest, WhisperStopsAtTheFirstChildThatHandlesTheNotification)
{
    RecordingElement xElement("Parent", true);
    AnsweringChild* apx[3] = {new AnsweringChild(false), new AnsweringChild(true), new AnsweringChild(true)};
    for (AnsweringChild* px : apx)
        xElement.AddToThisContainer(px);
    Kelto_Message_GUIMenu_Notify x = Notify(7);
    // The element's own answer does not stop the notification.
    EXPECT_TRUE(xElement.Whisper(&x));
    EXPECT_EQ(xElement.m_asSeen.size(), 1u);
    EXPECT_EQ(apx[0]->m_uSeen, 1u);
    EXPECT_EQ(apx[1]->m_uSeen, 1u);
    EXPECT_EQ(apx[2]->m_uSeen, 0u);

    // A leaf element that handles a notification itself does not answer for its parent.
    RecordingElement xLeaf("Leaf", true);
    // With no children there is nobody whose answer could count, so the result is false although
    // the leaf's own handler returned true.
    EXPECT_FALSE(xLeaf.Whisper(&x));
    EXPECT_EQ(xLeaf.m_asSeen.size(), 1u);
}

TEST_F(GUIMenuElementTest, ResetAndCopyCarryTheClipFlagButNotTheRenderFlags)
{
    RecordingElement xSource, xCopy;
    xSource.SetClipToParent(true);
    xSource.SetRenderFlags(0x800);
    xCopy.Copy(&xSource);
    EXPECT_TRUE(xCopy.IsClippedToParent());
    EXPECT_EQ(xCopy.GetRenderFlags(), 0u);
    // All seven bits of the mask have to be set in the copy, not just some of them.
    EXPECT_EQ(xCopy.GetFlags() & 0x43Fu, 0x43Fu);
    xSource.Reset();
    EXPECT_FALSE(xSource.IsClippedToParent());
    EXPECT_EQ(xSource.GetRenderFlags(), 0u);
}

TEST_F(GUIMenuElementTest, ACustomElementRunsItsUpdateCommandEveryFrameAndItsRenderCommandAtEveryDraw)
{
    // Read through the factory as a page's child: element block, render and update commands.
    Kelto_TestGUIObject axPages[2] = {Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_MENUPAGE, "Page"),
                                      Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_MENUPAGE, "Page")};
    u32 uPage = 0;
    // Each call reads into the next page of the array, so two calls are the limit. The render
    // command comes before the update command in the block, and no byte may be left at the end.
    auto ReadCustom = [&](const char* szRender, const char* szUpdate) {
        Kelto_TestGUIObject& xPage = axPages[uPage++];
        Kelto_TestBytes x;
        x.U32(1)
            .Bytes(Kelto_TestGUIObjectHeader(KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM, 0).Get())
            .Bytes(Kelto_TestGUIElementHead().Get())
            .Bytes(Kelto_TestGUICommandBlock(szRender, "drawn").Get())
            .Bytes(Kelto_TestGUICommandBlock(szUpdate, "ticked").Get())
            .U32(0);
        u32 uLeft = 99;
        EXPECT_TRUE(Kelto_TestGUIRead(x, [&](Kelto_Chunk_Stream& s) { return Kelto_GUIMenu_Factory::ReadContainerParts(s, &xPage); },
                                      &uLeft));
        EXPECT_EQ(uLeft, 0u);
        Kelto_GUIMenu_Root* px = xPage.GetContainerPart(xPage.GetContainerPartCount() - 1);
        // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and
        // cannot be used in a lambda that returns one. The callers assert on the pointer instead.
        EXPECT_TRUE(px && px->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM);
        return static_cast<Kelto_GUIMenu_Element_Custom*>(px);
    };

    Kelto_GUIMenu_Element_Custom* pxUpdating = ReadCustom("", "GUITest.Record");
    ASSERT_TRUE(pxUpdating);
    pxUpdating->Update(0.25f);
    pxUpdating->Update(0.5f);
    pxUpdating->Render(0x2);
    // Two updates give two runs, and the draw adds none because the render command has no name.
    // The frame time kept is that of the last update.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Record ticked", "Record ticked"}));
    EXPECT_EQ(pxUpdating->GetLastFrameTime(), 0.5f);
    EXPECT_EQ(Kelto_GUIMenu_Element_Custom::GetCurrentCustomElement(), pxUpdating);

    Kelto_GUIMenu_Element_Custom* pxDrawing = ReadCustom("GUITest.Record", "");
    ASSERT_TRUE(pxDrawing);
    pxDrawing->Update(0.25f);
    pxDrawing->Render(0x2);
    pxDrawing->SetFlag(Kelto_GUIMenu_Root::FLAG_HIDDEN, true);
    pxDrawing->Render(0x8);
    // Unlike the plain element above, a hidden custom element still runs its render command, so
    // both draws are recorded and the last state is 0x8. Its update command has no name, and the
    // frame time stays 0 in spite of the update.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Record drawn", "Record drawn"}));
    EXPECT_EQ(pxDrawing->GetLastRenderState(), 0x8u);
    EXPECT_EQ(pxDrawing->GetLastFrameTime(), 0.0f);
    EXPECT_EQ(Kelto_GUIMenu_Element_Custom::GetCurrentCustomElement(), pxDrawing);

    // Copies carry no commands.
    Kelto_GUIMenu_Element_Custom xCopy;
    xCopy.Copy(pxDrawing);
    xCopy.Update(0.1f);
    xCopy.Render(0x2);
    EXPECT_TRUE(TakeCalls().empty());

    // The page still holds the element, so it has to be taken out before the delete; otherwise the
    // page would keep a pointer to freed memory.
    axPages[1].RemoveFromContainer(pxDrawing);
    delete pxDrawing;
    // The static pointer must not outlive the element it names, so it is null after the deletion.
    EXPECT_EQ(Kelto_GUIMenu_Element_Custom::GetCurrentCustomElement(), nullptr);
}
