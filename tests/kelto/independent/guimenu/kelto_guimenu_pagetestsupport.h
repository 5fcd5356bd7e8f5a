#ifndef KELTO_GUIMENU_PAGETESTSUPPORT_H
#define KELTO_GUIMENU_PAGETESTSUPPORT_H

// What the tests of the GUI menu system and its pages share: a render/update list double, the
// system brought up around each test, and a writer of menu page blocks.

#include <algorithm>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_allocators.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_roottestsupport.h"

// The frame count and clock the render/update list and the GUI log read: a test moves them.
class Kelto_TestGUIFrameSource : public Kelto_GUIMenu_FrameSource
{
public:
    u32 GetFrameCount() override { return m_uFrame; }
    u64 GetPerformanceTicks() override { return m_uTicks; }
    // A tick is a millisecond.
    f32 TicksToSeconds(u64 uTicks) override { return (f32)uTicks / 1000.0f; }
    u32 m_uFrame = 1;
    u64 m_uTicks = 0;
};

// The console and the GUI menu system up around each test, with the frame source installed and
// the GUI log recorded.
class GUIMenuSystemTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        m_iScreenWidth = Kelto_GUIMenu_System::GetScreenWidth();
        m_iScreenHeight = Kelto_GUIMenu_System::GetScreenHeight();
        Kelto_GUIMenu_System::SetLoadAudio(false);
        Kelto_GUIMenu_FrameSource::Install(&m_xFrames);
        Kelto_GUIMenu_System::Initialise();
        Kelto_GUIMenu_System::ClearLog();
        Log().clear();
        Kelto_GUIMenu_Menu_Page::SetLogHook(&RecordLog);
        TakeReports();
    }
    void TearDown() override
    {
        Kelto_GUIMenu_System::Shutdown();
        Kelto_GUIMenu_System::ClearLog();
        Kelto_GUIMenu_FrameSource::Install(nullptr);
        Kelto_GUIMenu_Menu_Page::SetLogHook(nullptr);
        Kelto_GUIMenu_Allocators::ClearTestRows();
        Kelto_GUIMenu_System::SetScreenSize(m_iScreenWidth, m_iScreenHeight);
        Kelto_GUIMenu_System::ClearScreenChanged();
        GUIMenuConsoleTest::TearDown();
    }

    // A page of that name, not yet in the table.
    static Kelto_GUIMenu_Menu_Page* NewPage(const char* szName, u32 uFlags = Kelto_GUIMenu_Menu_Page::PAGE_FLAG_DEFAULT)
    {
        Kelto_GUIMenu_Menu_Page* pxPage = KELTO_NEW Kelto_GUIMenu_Menu_Page;
        pxPage->SetName(szName);
        pxPage->UpdatePathHashID();
        pxPage->SetPageFlags(uFlags);
        return pxPage;
    }
    // A page of that name in the table.
    static Kelto_GUIMenu_Menu_Page* LoadPage(const char* szName, u32 uFlags = Kelto_GUIMenu_Menu_Page::PAGE_FLAG_DEFAULT)
    {
        Kelto_GUIMenu_Menu_Page* pxPage = NewPage(szName, uFlags);
        EXPECT_TRUE(Kelto_GUIMenu_System::AddToMenuList(pxPage)) << szName;
        return pxPage;
    }
    static u32 Hash(const char* szName) { return Kelto_GetHashID(szName); }

    // One frame of the menu system: the frame count moves on, then the update runs.
    void Frame(f32 fDeltaTime)
    {
        ++m_xFrames.m_uFrame;
        m_xFrames.m_uTicks += (u64)(fDeltaTime * 1000.0f + 0.5f);
        Kelto_GUIMenu_System::Update(fDeltaTime);
    }
    // The names of the pages with holders, in list order.
    static std::vector<std::string> ListedPages()
    {
        std::vector<std::string> as;
        for (u32 u = 0; u < Kelto_GUIMenu_System::GetRenderUpdateEntryCount(); ++u)
        {
            const Kelto_GUIMenu_RenderUpdateEntry* pxEntry = Kelto_GUIMenu_System::GetRenderUpdateEntry(u);
            if (pxEntry->uCount && pxEntry->pxMenuPage)
                as.push_back(pxEntry->pxMenuPage->GetName().GetString());
        }
        return as;
    }
    // The log lines of the render/update list left out.
    static std::vector<std::string> TakePageLog()
    {
        std::vector<std::string> as;
        for (const std::string& s : TakeLog())
            if (s.find("RenderUpdateList") == std::string::npos)
                as.push_back(s);
        return as;
    }

    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> s_as;
        return s_as;
    }
    static std::vector<std::string> TakeLog()
    {
        std::vector<std::string> as;
        as.swap(Log());
        return as;
    }
    static void RecordLog(const char* szLine) { Log().push_back(szLine); }

    Kelto_TestGUIFrameSource m_xFrames;
    s32 m_iScreenWidth = 0;
    s32 m_iScreenHeight = 0;
};

// The fields of a page block after the object header; each version writes the ones it carries.
struct Kelto_TestGUIPageFields
{
    u32 uVersion = 15;
    const char* szName = "Page";
    f32 afRect[4] = {0.0f, 0.0f, 640.0f, 480.0f};
    // Versions below 8.
    f32 afSize[2] = {200.0f, 100.0f};
    // Children: one group each, with its rectangle; or, when given, these records.
    std::vector<Kelto_Rect> axChildren;
    const Kelto_TestBytes* pxChildRecords = nullptr;
    u32 uChildRecordCount = 0;
    std::vector<u32> auInitialWidgets;
    const char* szInit = "";
    const char* szDeInit = "";
    const char* szUpdate = "";
    const char* szBack = "";
    u32 uFlags = 0x107;
    f32 afDesign[2] = {0.0f, 0.0f};
    bool bIsLayer = false;
    s32 iRenderPriority = 500;
    bool bRenderToTarget = false;
};

inline Kelto_TestBytes Kelto_TestGUIPageBlock(const Kelto_TestGUIPageFields& f)
{
    const u32 v = f.uVersion;
    Kelto_TestGUIRootFields xRoot;
    xRoot.szName = f.szName;
    // The editing tool stores each object's ID, the hash of its full path.
    xRoot.uPathHash = Kelto_GetHashID(f.szName);
    std::copy(f.afRect, f.afRect + 4, xRoot.afRect);
    Kelto_TestBytes x;
    x.Bytes(Kelto_TestGUIRootBlock(xRoot).Get());
    if (v < 8)
        x.F32(f.afSize[0]).F32(f.afSize[1]);
    x.U32(f.pxChildRecords ? f.uChildRecordCount : (u32)f.axChildren.size());
    if (f.pxChildRecords)
        x.Bytes(f.pxChildRecords->Get());
    for (size_t u = 0; !f.pxChildRecords && u < f.axChildren.size(); ++u)
    {
        Kelto_TestGUIRootFields xChild;
        static const char* const s_aszNames[] = {"ChildA", "ChildB", "ChildC", "ChildD"};
        xChild.szName = s_aszNames[u % 4];
        xChild.uPathHash = Kelto_GetHashID((std::string(f.szName) + "/" + xChild.szName).c_str());
        const Kelto_Rect& r = f.axChildren[u];
        xChild.afRect[0] = r.x0;
        xChild.afRect[1] = r.y0;
        xChild.afRect[2] = r.x1;
        xChild.afRect[3] = r.y1;
        x.U32(2).U32(KELTO_GUIMENU_TYPEID_WIDGET_GROUP).Bytes(Kelto_TestGUIRootBlock(xChild).Get()).U32(0);
    }
    if (v < 15)
        x.U32(f.auInitialWidgets.empty() ? 0u : f.auInitialWidgets[0]);
    else
    {
        x.U32((u32)f.auInitialWidgets.size());
        for (u32 u : f.auInitialWidgets)
            x.U32(u);
    }
    if (v >= 1)
        x.String("unused");
    if (v >= 2 && v <= 6)
        x.S32(0);
    if (v >= 3)
        x.Bytes(Kelto_TestGUICommandBlock(f.szInit, "").Get()).Bytes(Kelto_TestGUICommandBlock(f.szDeInit, "").Get());
    if (v >= 6)
        x.Bytes(Kelto_TestGUICommandBlock(f.szUpdate, "").Get());
    if (v >= 13)
        x.Bytes(Kelto_TestGUICommandBlock(f.szBack, "").Get());
    if (v >= 4)
        x.U32(f.uFlags);
    if (v >= 10)
        x.F32(f.afDesign[0]).F32(f.afDesign[1]);
    if (v >= 12)
        x.U8(f.bIsLayer ? 1 : 0).S32(f.iRenderPriority).U32(0);
    if (v >= 14)
        x.U8(f.bRenderToTarget ? 1 : 0).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    return x;
}

// A group child whose reader also reads its (empty) child list, as every container does.
class Kelto_TestGUIReadingGroup : public Kelto_TestGUIObject
{
public:
    Kelto_TestGUIReadingGroup() : Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override
    {
        if (!Kelto_GUIMenu_Root::ReadFromChunkStream(rxStream, pxParent, uVersion) ||
            !Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
            return false;
        Kelto_GUIMenu_System::AddWidgetToLoadingPageLookup(this);
        return true;
    }
    static Kelto_GUIMenu_Root* Make() { return KELTO_NEW Kelto_TestGUIReadingGroup; }
};

#endif
