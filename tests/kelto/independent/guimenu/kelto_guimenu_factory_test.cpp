/*
 * Writes child lists as bytes, has the factory read them into a page, and checks which objects
 * stayed, what was reported and how many bytes were left over. SetUp enters test rows into the
 * allocator table, so the factory makes ReadingGroup objects for four widget types. Each of these
 * reads its root block and then calls the factory again for its own list, so reading recurses
 * through the same code as nesting in the bytes. WriteObject must therefore write its fields in
 * exactly the order the factory and ReadingGroup take them. The rows outlive a test, so TearDown
 * removes them.
 */
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_allocators.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_roottestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Factory Factory;
typedef Kelto_GUIMenu_Allocators Allocators;

// A container of the type the row makes: the root block, then its child list.
class ReadingGroup : public Kelto_TestGUIObject
{
public:
    explicit ReadingGroup(u32 uType) : Kelto_TestGUIObject(uType) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override
    {
        // Stored before reading starts, so a test can see which version from the object's header
        // the factory passed on.
        m_uClassVersion = uVersion;
        // The root block comes first in the bytes. If it is refused, the && leaves the child list
        // untouched, and a refusal in the list becomes this object's own, so an error deep in the
        // tree reaches the outermost call.
        return Kelto_GUIMenu_Root::ReadFromChunkStream(rxStream, pxParent, uVersion) &&
               Factory::ReadContainerParts(rxStream, this);
    }
    u32 m_uClassVersion = 0;
};

// A row takes a function without arguments, so the type cannot be passed in and each type gets a
// function of its own.
Kelto_GUIMenu_Root* MakeGroup()
{
    return KELTO_NEW ReadingGroup(KELTO_GUIMENU_TYPEID_WIDGET_GROUP);
}
Kelto_GUIMenu_Root* MakeCheckBox()
{
    return KELTO_NEW ReadingGroup(KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX);
}
Kelto_GUIMenu_Root* MakeListBox()
{
    return KELTO_NEW ReadingGroup(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX);
}
Kelto_GUIMenu_Root* MakeListBoxEntry()
{
    return KELTO_NEW ReadingGroup(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY);
}

// One object of the stream: header, root block and its child list.
struct ObjectBytes
{
    u32 uType = KELTO_GUIMENU_TYPEID_WIDGET_GROUP;
    u32 uClassVersion = 2;
    // Keeps the pointer and no copy of the text, so names must outlive the description; the tests
    // pass literals.
    const char* szName = "Object";
    std::vector<ObjectBytes> axChildren;
};

// The class version goes before the type, and the child count is written even when it is 0. Each
// child follows as a complete object, which is why the function calls itself.
Kelto_TestBytes WriteObject(const ObjectBytes& rx)
{
    Kelto_TestGUIRootFields f;
    f.szName = rx.szName;
    Kelto_TestBytes x;
    x.U32(rx.uClassVersion).U32(rx.uType).Bytes(Kelto_TestGUIRootBlock(f).Get()).U32((u32)rx.axChildren.size());
    for (const ObjectBytes& rxChild : rx.axChildren)
        x.Bytes(WriteObject(rxChild).Get());
    return x;
}

// A child list of the objects.
Kelto_TestBytes WriteList(const std::vector<ObjectBytes>& ax)
{
    Kelto_TestBytes x;
    x.U32((u32)ax.size());
    for (const ObjectBytes& rx : ax)
        x.Bytes(WriteObject(rx).Get());
    return x;
}

ObjectBytes Object(const char* szName, u32 uType = KELTO_GUIMENU_TYPEID_WIDGET_GROUP, u32 uVersion = 2,
                   std::vector<ObjectBytes> axChildren = {})
{
    ObjectBytes x;
    x.szName = szName;
    x.uType = uType;
    x.uClassVersion = uVersion;
    x.axChildren = std::move(axChildren);
    return x;
}

// Puts the tree into one line so that a test can compare it whole: a page holding A with children
// A1 and A2, then B, gives "A(A1 A2) B". An object without children gets no brackets.
std::string Names(const Kelto_GUIMenu_Root& rx)
{
    std::string s;
    for (u32 u = 0; u < rx.GetContainerPartCount(); ++u)
    {
        const Kelto_GUIMenu_Root* px = rx.GetContainerPart(u);
        // The space is left out before the first name; later names are parted by one.
        s += (s.empty() ? "" : " ") + std::string(px->GetName().GetString());
        if (px->GetContainerPartCount())
            s += "(" + Names(*px) + ")";
    }
    return s;
}
} // namespace

class GUIMenuFactoryTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, &MakeGroup);
        Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX, &MakeCheckBox);
        Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX, &MakeListBox);
        Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY, &MakeListBoxEntry);
    }
    void TearDown() override
    {
        // The rows point at functions of this file and the table is shared, so they go before the
        // next test can read through them.
        Allocators::ClearTestRows();
        GUIMenuConsoleTest::TearDown();
    }

    // Reads the list into a page; answers the result and the bytes left unread.
    bool ReadList(ReadingGroup& rxPage, const Kelto_TestBytes& xBytes, u32* puLeft = nullptr)
    {
        return Kelto_TestGUIRead(xBytes, [&](Kelto_Chunk_Stream& s) { return Factory::ReadContainerParts(s, &rxPage); },
                                 puLeft);
    }
};

// Reading stops at the first refused object: what was read before it stays, and its later siblings
// are never reached. In the nested case A2 is refused, so A keeps A1 but gets no A3; A itself
// stays in the page although its read failed, while B after it is not read.
TEST_F(GUIMenuFactoryTest, AnObjectTheReaderRefusesEndsTheListAndKeepsWhatCameBefore)
{
    struct Case
    {
        const char* szName;
        std::vector<ObjectBytes> axObjects;
        bool bResult;
        const char* szKept;
        // Texts that must be found among the reports. A case with an empty list demands that
        // nothing is reported at all.
        std::vector<const char*> aszReports;
    };
    const u32 CHECKBOX = KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX;
    const std::vector<Case> axCases = {
        {"all read", {Object("A", 2006, 2, {Object("A1"), Object("A2")}), Object("B", CHECKBOX, 2)}, true,
         "A(A1 A2) B", {}},
        {"check box of class version 3",
         {Object("A", 2006, 2, {Object("A1")}), Object("B", CHECKBOX, 3), Object("C")}, false, "A(A1)",
         {"Unrecognised GUI Menu ROOT chunk version '3'", "Unknown GUIMenu object type"}},
        {"inside a child list", {Object("A", 2006, 2, {Object("A1"), Object("A2", CHECKBOX, 9), Object("A3")}),
                                 Object("B")},
         false, "A(A1)", {"Unrecognised GUI Menu ROOT chunk version '9'"}},
        {"unknown type", {Object("A"), Object("B", 1500), Object("C")}, false, "A",
         {"Kelto_Chunk_GUIMenu::ReadChunkData - Unknown GUIMenu object type"}},
        {"a widget type without a row", {Object("A"), Object("B", 2999, 1)}, false, "A",
         {"Unknown GUIMenu object type"}},
        {"a page inside a list", {Object("A"), Object("B", KELTO_GUIMENU_TYPEID_MENUPAGE, 1)}, false, "A",
         {"Unknown GUIMenu object type"}},
        {"block kinds are no objects", {Object("A", KELTO_GUIMENU_CHUNK_TYPE_ROOT, 1)}, false, "",
         {"Unknown GUIMenu object type"}},
        {"list boxes take any version", {Object("L", KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX, 1000),
                                         Object("V", KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX_VARIANT, 77)},
         true, "L V", {}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xReports;
        ReadingGroup xPage(KELTO_GUIMENU_TYPEID_MENUPAGE);
        u32 uLeft = 0;
        EXPECT_EQ(ReadList(xPage, WriteList(c.axObjects), &uLeft), c.bResult);
        EXPECT_EQ(Names(xPage), c.szKept);
        // The reader does not skip ahead after a refusal, so bytes are left over exactly in the
        // cases that fail.
        EXPECT_EQ(uLeft > 0, !c.bResult);
        for (const char* sz : c.aszReports)
            EXPECT_TRUE(xReports.Has(sz)) << sz << "\n" << xReports.Text();
        if (c.aszReports.empty())
        {
            EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        }
    }
}

TEST_F(GUIMenuFactoryTest, ObjectsReadTheirClassVersionAndJoinTheirParents)
{
    ReadingGroup xPage(KELTO_GUIMENU_TYPEID_MENUPAGE);
    xPage.SetName("Main");
    std::vector<ObjectBytes> ax;
    // Five children make the array exactly five long, which is the full state the sixth child
    // needs in order to show growth.
    for (const char* sz : {"A", "B", "C", "D", "E"})
        ax.push_back(Object(sz, KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX, 1));
    ASSERT_TRUE(ReadList(xPage, WriteList(ax)));
    ASSERT_EQ(xPage.GetContainerPartCount(), 5u);
    EXPECT_EQ(xPage.GetContainerPartArraySize(), 5u);
    // The cast holds because the check box row of SetUp makes a ReadingGroup.
    const ReadingGroup* pxFirst = static_cast<const ReadingGroup*>(xPage.GetContainerPart(0));
    EXPECT_EQ(pxFirst->GetType(), (u32)KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX);
    EXPECT_EQ(pxFirst->m_uClassVersion, 1u);
    EXPECT_EQ(pxFirst->GetParent(), &xPage);
    // A sixth child grows the array read with five to ten.
    ASSERT_TRUE(xPage.AddToThisContainer(new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "F")));
    EXPECT_EQ(xPage.GetContainerPartArraySize(), 10u);
    EXPECT_EQ(Names(xPage), "A B C D E F");
}

// The report is a warning and no refusal: the read still answers true and the entry joins the
// page. Class version 40 shows that this type is not held to a low version limit.
TEST_F(GUIMenuFactoryTest, AListBoxEntryIsReportedAndStillMade)
{
    Kelto_TestAssertCapture xReports;
    ReadingGroup xPage(KELTO_GUIMENU_TYPEID_MENUPAGE);
    ASSERT_TRUE(ReadList(xPage, WriteList({Object("Entry", KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY, 40)})));
    EXPECT_TRUE(xReports.Has("LISTBOX ENTRIES SHOULD NOT BE PART OF A CONTAINER GROUP!")) << xReports.Text();
    ASSERT_EQ(xPage.GetContainerPartCount(), 1u);
    EXPECT_EQ(xPage.GetContainerPart(0)->GetType(), (u32)KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY);
}

TEST_F(GUIMenuFactoryTest, ChildListsTheBytesCannotHoldOrNestedTooDeepAreRefused)
{
    struct Case
    {
        const char* szName;
        Kelto_TestBytes xBytes;
        const char* szReport;
        u32 uArraySize;
    };
    // One more than the largest count allowed, with no object bytes after it: the count alone must
    // be refused.
    Kelto_TestBytes xAboveSixteenBits;
    xAboveSixteenBits.U32(0x10000);
    // Claims three children but carries the bytes of one. The count is checked against the
    // remaining bytes before the array is made, so the expected array size is 0.
    Kelto_TestBytes xBeyondTheBytes;
    xBeyondTheBytes.U32(3).Bytes(WriteObject(Object("A")).Get());
    // An object that ends before the scroll fields of its root block.
    std::vector<u8> auCutShort = WriteList({Object("A")}).Get();
    // The last 4 bytes are the object's own child count; the 3 taken besides cut into the end of
    // its root block.
    auCutShort.resize(auCutShort.size() - 4 - 3);
    // MAX_NESTING + 1 lists inside each other: the page's, one per level and the leaf's.
    ObjectBytes xDeep = Object("Leaf");
    // With a limit of 32 the loop adds 31 levels. Together with the page's list and the empty list
    // of the leaf that makes 33, one too many.
    for (u32 u = 0; u + 1 < Factory::MAX_NESTING; ++u)
        xDeep = Object("Level", KELTO_GUIMENU_TYPEID_WIDGET_GROUP, 2, {xDeep});
    std::vector<Case> axCases = {
        {"a count above 65535", xAboveSixteenBits, "65536 children (at most 65535)", 0},
        {"a count the bytes cannot hold", xBeyondTheBytes, "3 children do not fit", 0},
        {"nested too deep", WriteList({xDeep}), "nested deeper than 32 lists", 1},
        {"an object cut short", Kelto_TestBytes().Bytes(auCutShort), "GUI Menu ROOT: the block is cut short", 1},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xReports;
        ReadingGroup xPage(KELTO_GUIMENU_TYPEID_MENUPAGE);
        EXPECT_FALSE(ReadList(xPage, c.xBytes));
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        // Tells a refused count from a refused object: a bad count leaves the array at 0, while a
        // good count of 1 has already made room when the object inside fails.
        EXPECT_EQ(xPage.GetContainerPartArraySize(), c.uArraySize);
    }
    // One level less is read whole.
    ObjectBytes xDeepest = Object("Leaf");
    // Thirty levels, the page's list and the leaf's list make 32, the deepest nesting still
    // accepted.
    for (u32 u = 0; u + 2 < Factory::MAX_NESTING; ++u)
        xDeepest = Object("Level", KELTO_GUIMENU_TYPEID_WIDGET_GROUP, 2, {xDeepest});
    ReadingGroup xPage(KELTO_GUIMENU_TYPEID_MENUPAGE);
    EXPECT_TRUE(ReadList(xPage, WriteList({xDeepest})));
}

TEST_F(GUIMenuFactoryTest, TypeNamesAndHighestVersions)
{
    struct Case
    {
        u32 uType;
        const char* szName;
        u32 uHighest;
    };
    const std::vector<Case> axCases = {
        {1, "KELTO_GUIMENU_TYPEID_MENUPAGE", 15},
        {1002, "KELTO_GUIMENU_TYPEID_ELEMENT_TEXT", 12},
        {1007, "KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM", 0},
        {2002, "KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX", 2},
        {2005, "KELTO_GUIMENU_TYPEID_WIDGET_TEXTLISTBOX", 10},
        {2010, "KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX", Factory::ANY_VERSION},
        {2012, "unknown", Factory::ANY_VERSION},
        {2015, "KELTO_GUIMENU_TYPEID_WIDGET_LISTVIEW", Factory::ANY_VERSION},
        {10001, "KELTO_GUIMENU_CHUNK_TYPE_ROOT", 0},
        {10003, "KELTO_GUIMENU_CHUNK_TYPE_WIDGET_BASE", 0},
        {0, "unknown", 0},
        {1008, "unknown", 0},
        {2016, "unknown", 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uType);
        EXPECT_STREQ(Factory::GetTypeName(c.uType), c.szName);
        u32 uHighest = 0;
        // Having a name is not enough to be an object: the types from 10001 on are block kinds,
        // which have a name but no highest version. Type 2012 is the reverse, without a name but
        // with a version limit, and so is tested for separately.
        const bool bKnownObject = c.uType < 10000 && std::string(c.szName) != "unknown";
        EXPECT_EQ(Factory::GetHighestVersion(c.uType, uHighest), bKnownObject || c.uType == 2012);
        // The highest version is compared just where the call is expected to answer true; the
        // other rows carry 0 as a filler.
        if (bKnownObject || c.uType == 2012)
        {
            EXPECT_EQ(uHighest, c.uHighest);
        }
    }
}
