// The GUI widgets' records on arbitrary bytes, through the object factory with the product's
// classes: the bytes are one child list read into a menu page that is being loaded, so buttons
// (2001), check boxes (2002), sliders (2003), text boxes (2004), groups (2006), animating images
// (2007), progress bars (2008), numeric fields (2009), list-box entries (2011), list boxes (2010,
// with their entry templates and function registries), drop-downs (2013), text list boxes (2005)
// list views (2015, with their views) and grids (2014, with the cells of their template group)
// read their root block, their WIDGET_BASE block, their
// children and their own fields, and join the page's widget lookup. List boxes and text list
// boxes populate from "Fz.Say", which prints its argument (the row index) and so answers every
// row. The tree read is then used as the menus use it: initialised, focused, given input (with a
// cursor and held directions), pressed, sent value notifies with their commands and requests,
// animations played, text entries begun, updated for a few frames (commands against a console
// that holds only this target's own commands), drawn, listed in the debug panel and deleted. No
// read may pass its chunk or leave an object unowned,
// and no press may open, close or wait on a page that is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_console_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_animatingimage.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_button.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_dropdown.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_group.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listbox.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listview.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_progressbar.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_slider.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_textbox.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_textlistbox.h"

namespace
{
kelto_fuzz::TimeSetup* g_pxTime = nullptr;

// Animators' sounds, music and dialogue go nowhere.
class FuzzWidgetAnimatorHooks : public Kelto_GUIMenu_AnimatorHooks
{
public:
    void PlayTriggeredSound(u32, const void*) override {}
    void StopTriggeredSounds(const void*) override {}
    void ActivateMusicTrigger(u32) override {}
    const void* FindDialogueEvent(u32) override { return nullptr; }
    void PlayDialogueEvent(const void*) override {}
};
FuzzWidgetAnimatorHooks* g_pxHooks = nullptr;

// Sliders find no sound event: the sound-event system is not part of this target.
class FuzzSliderSounds : public Kelto_GUIMenu_SliderSoundHooks
{
public:
    Kelto_SoundEvent* FindEvent(u32) override { return nullptr; }
};
FuzzSliderSounds* g_pxSliderSounds = nullptr;
float g_fFuzzVar = 0.0f;

// Each update of the loop below is a frame of its own.
class FuzzFrames : public Kelto_GUIMenu_FrameSource
{
public:
    u32 GetFrameCount() override { return m_uFrame; }
    u64 GetPerformanceTicks() override { return m_uFrame; }
    f32 TicksToSeconds(u64 uTicks) override { return (f32)uTicks; }
    u32 m_uFrame = 1;
};
FuzzFrames* g_pxFrames = nullptr;

bool FzwSay(const char* szText, bool, bool bHelp)
{
    if (!bHelp && *szText)
        Kelto_CommandConsole::Printf("%s", szText);
    return true;
}

void StartWidgetConsole()
{
    Kelto_CommandConsole::SetIOFactory(&kelto_fuzz::CreateConsoleWindow);
    Kelto_CommandConsole::Initialise();
    // Only this target's command: a command named by the input must not touch files or the process.
    Kelto_CommandConsole::RemoveAllCmds();
    Kelto_CommandConsole::AddCmd_String(u"Fz.Say", FzwSay);
    // The variable the value widgets' seeds bind to.
    Kelto_CommandConsole::AddVar_Float(u"Fz.Var", &g_fFuzzVar, 0.0f, 100.0f);
}

// Writers of the data, for the seeds.
void WString(Kelto_Chunk_Stream& s, const char* sz) { s.WriteChunkString(sz, (u32)std::strlen(sz)); }
void WCommand(Kelto_Chunk_Stream& s, const char* szName, const char* szArguments)
{
    s << 0u;
    WString(s, szName);
    WString(s, szArguments);
}
// A root block of version 14 (no conditions, modifiers or animators).
void WRoot(Kelto_Chunk_Stream& s, const char* szName)
{
    s << 14u;
    WString(s, szName);
    s << 1.0f << 1.0f << 1.0f << 1.0f << 5.0f << 6.0f << 0.0f << 0x99u << 0x0020u << 1u << -1 << 0u << 1u;
    s << 0u << 0u << 0u << 0u;
    s << 0u << 0u << 0u;
    s << 0u << 0u << 0u << 0u << 0x5u;
}
void WWidget(Kelto_Chunk_Stream& s, u32 uExit)
{
    s << 3u << uExit << 0u << uExit << 0u;
    WCommand(s, "Fz.Say", "focus");
    WCommand(s, "", "");
    s << (u8)1 << (u8)0;
}
void WSettings(Kelto_Chunk_Stream& s, u32 uHotLink)
{
    s << 2u << 1u << uHotLink << 16u << 0u << 1u;
    WCommand(s, "Fz.Say", "pressed");
}
void Seed(const char* szName, void (*pfnWrite)(Kelto_Chunk_Stream&))
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    pfnWrite(xStream);
    kelto_fuzz::WriteSeed(szName, std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition()));
}

void WriteSeeds()
{
    Seed("buttons", [](Kelto_Chunk_Stream& s) {
        s << 2u;
        // A group (version 2) holding an auto-clicking button (version 5) that hot-links its page.
        s << 2u << 2006u;
        WRoot(s, "Group");
        WWidget(s, 0);
        s << 7u << (u8)1 << 1u;
        s << 5u << 2001u;
        WRoot(s, "Button");
        WWidget(s, 0x99u);
        s << 0u << 0x3u;
        WSettings(s, 0x99u);
        s << 0.0f << 0.0f;
        // A version-4 button with an old hot link and a hot-key mask.
        s << 4u << 2001u;
        WRoot(s, "Old");
        WWidget(s, 0);
        s << 0u << 0x1234u << 0x21u << 2u << 0u << 1.0f << 0.5f << 0x4000u << 0u;
    });
    Seed("listbox", [](Kelto_Chunk_Stream& s) {
        // A list box (version 19) of three entries, one template with a text child populated by
        // "Fz.Say", wrapping, its selection kept in no variable.
        s << 1u << 19u << 2010u;
        WRoot(s, "List");
        WWidget(s, 0);
        s << 0u << 3u << 2.0f << 2u << 0u;
        s << 1u << 2u << 2011u;
        WRoot(s, "Row");
        WWidget(s, 0);
        s << 0u;
        s << 1u << 0x1234u;
        WCommand(s, "Fz.Say", "");
        s << 0x1234u;
        WCommand(s, "", "");
        s << 0.5f << 0.2f << 1u << 0u << 0u << 0u << 0.0f << 1.0f << 0.0f << 0.0f << 0.0f << 0.0f;
        s << 1.0f << 1.0f << 1.0f << 1.0f << 0.1f;
        for (int i = 0; i < 3; ++i)
        {
            s << 0u;
            WString(s, "");
        }
        s << (u8)0;
        WCommand(s, "", "");
        WCommand(s, "", "");
        WCommand(s, "", "");
    });
    Seed("textlistbox", [](Kelto_Chunk_Stream& s) {
        // A text list box (version 10) of up to four lines from "Fz.Say", two shown.
        s << 1u << 10u << 2005u;
        WRoot(s, "Lines");
        WWidget(s, 0);
        s << 0u << 4u << 2u;
        WString(s, "Font");
        s << 1.0f << 0u << 2u << 0u;
        WCommand(s, "Fz.Say", "");
        s << 0u << 0u << 1.0f << 1.0f << 1.0f << 1.0f << 0.1f << 0.5f << 0.2f << 0.0f << 0u;
        WString(s, "");
        s << 0u;
    });
    Seed("listview", [](Kelto_Chunk_Stream& s) {
        // A list view (version 2) of five items cloned from a group, in a grid view of 2 x 2
        // visible cells and 3 columns.
        s << 1u << 2u << 2015u;
        WRoot(s, "Items");
        WWidget(s, 0);
        s << 1u << 2u << 2006u;
        WRoot(s, "Cell");
        WWidget(s, 0);
        s << 0u << (u8)0 << 0u;
        s << 5 << 3u << 2 << 2 << 3;
    });
    Seed("grid", [](Kelto_Chunk_Stream& s) {
        // A grid (version 1) of 3 x 2 cells capped at 5, from a group marked as its template,
        // remembering its place, each row shifted by 4.
        s << 1u << 1u << 2014u;
        WRoot(s, "Grid");
        WWidget(s, 0);
        s << 1u << 2u << 2006u;
        WRoot(s, "Cell");
        WWidget(s, 0);
        s << 0u << (u8)1 << 0u;
        s << 3u << 2u << (u8)1 << (u8)1 << 4.0f << 0.0f << 0u << 0u << 5 << (u8)1 << 2u << 0u;
    });
    Seed("values", [](Kelto_Chunk_Stream& s) {
        s << 6u;
        s << 2u << 2002u;
        WRoot(s, "Check");
        WWidget(s, 0);
        s << 0u << 0u;
        WString(s, "Fz.Var");
        s << 3u;
        s << 4u << 2009u;
        WRoot(s, "Number");
        WWidget(s, 0);
        s << 0u << 10.0f << 0.0f << 3.0f << 1.0f << 1.0f << 1.0f << 1.0f << 0.1f << 1u << 2u << 0u << 0u << 0u;
        s << 0u;
        WString(s, "Fz.Var");
        s << 0.5f << 0.2f << 7u;
        s << 3u << 2003u;
        WRoot(s, "Slider");
        WWidget(s, 0);
        s << 0u << 0u << 10u << 0u << 7u << 0u;
        WString(s, "Fz.Var");
        s << 6u << 2004u;
        WRoot(s, "Text");
        WWidget(s, 0);
        s << 0u << 0u << 16u << (u8)1 << (u8)0 << 0u;
        WString(s, "Fz.Var");
        WCommand(s, "Fz.Say", "cancel");
        WCommand(s, "Fz.Say", "accept");
        s << (u8)0 << (u8)0 << (u8)1 << (u8)1 << (u8)1 << (u8)0 << (u8)1;
        s << 0u << 2007u;
        WRoot(s, "Anim");
        WWidget(s, 0);
        s << 0u << 0u << 1u << 10.0f << (u16)3 << (u16)3 << 0u << 1u << 2u;
        s << 1u << 2008u;
        WRoot(s, "Bar");
        WWidget(s, 0);
        s << 0u << 200.0f << 0.0f << 10.0f << 0u;
        WString(s, "Fz.Var");
        for (int i = 0; i < 4; ++i)
            s << 0u << 2u << 1u;
    });
    Seed("entry", [](Kelto_Chunk_Stream& s) {
        s << 1u << 1u << 2011u;
        WRoot(s, "Entry");
        WWidget(s, 0);
        s << 1u << 0u << 2006u;
        WRoot(s, "Cell");
        s << 0u << 0u << 0u << 0u << 0u << 0u;
    });
}

void UseTree(Kelto_GUIMenu_Root* pxObject, u32 uDepth, u32 uSalt)
{
    if (!pxObject || uDepth > 40)
        return;
    if (Kelto_GUIMenu_Widget_Base* pxWidget = dynamic_cast<Kelto_GUIMenu_Widget_Base*>(pxObject))
    {
        Kelto_GUIMenu_System::SendNotifyToObject(pxWidget, 0, KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, uSalt);
        Kelto_GUIMenu_InputData xInput;
        xInput.uInputBits = uSalt;
        (void)pxWidget->HandleInput(&xInput);
        for (u32 u = 0; u < 5; ++u)
            (void)pxWidget->GetNavExitID(u);
        (void)pxWidget->Navigate(uSalt);
        if (Kelto_GUIMenu_Widget_Button* pxButton = dynamic_cast<Kelto_GUIMenu_Widget_Button*>(pxWidget))
            pxButton->Press(KELTO_GUIMENU_INPUT_ACCEPT);
        if (Kelto_GUIMenu_Widget_Group* pxGroup = dynamic_cast<Kelto_GUIMenu_Widget_Group*>(pxWidget))
            (void)pxGroup->FindDefaultFocusWidget();
        if (Kelto_GUIMenu_Widget_ListBox* pxList = dynamic_cast<Kelto_GUIMenu_Widget_ListBox*>(pxWidget))
        {
            for (u32 u = 0; u < pxList->GetChildCount(); ++u)
                (void)pxList->GetChild(u);
            (void)pxList->GetContentBounds();
            pxList->SetSelectedIndex(uSalt % 7u);
        }
        if (Kelto_GUIMenu_Widget_DropDown* pxDrop = dynamic_cast<Kelto_GUIMenu_Widget_DropDown*>(pxWidget))
            pxDrop->SetListOpen((uSalt & 2) != 0);
        if (Kelto_GUIMenu_Widget_ListView* pxItems = dynamic_cast<Kelto_GUIMenu_Widget_ListView*>(pxWidget))
        {
            pxItems->TriggerEvent(15 + uSalt % 9u, true);
            pxItems->SetSelectedIndex((s32)(uSalt % 9u) - 1);
        }
        if (Kelto_GUIMenu_Widget_TextListBox* pxLines = dynamic_cast<Kelto_GUIMenu_Widget_TextListBox*>(pxWidget))
            pxLines->SetSelectedIndex(uSalt % 5u, (uSalt & 4) != 0);
        // The value widgets: held directions and a cursor, value notifies with a command in the
        // type word's upper half, a request, animations and text entries.
        xInput.uInputBits = uSalt | (uSalt << 13);
        xInput.bHasCursor = (uSalt & 1) != 0;
        xInput.xCursor = Kelto_Vector_2((f32)(uSalt % 1280u), (f32)(uSalt % 720u));
        (void)pxWidget->HandleInput(&xInput);
        Kelto_GUIMenu_System::SendNotifyToObject(pxWidget, uSalt, KELTO_GUIMENU_NOTIFY_VALUE_CHANGED | ((uSalt & 7u) << 16),
                                                 pxWidget->GetType(), uSalt * 2654435761u);
        Kelto_GUIMenu_System::SendNotifyToObject(pxWidget, 0x1234u, KELTO_GUIMENU_NOTIFY_VALUE_REQUEST, 0, 0);
        if (Kelto_GUIMenu_Widget_AnimatingImage* pxAnim = dynamic_cast<Kelto_GUIMenu_Widget_AnimatingImage*>(pxWidget))
        {
            pxAnim->SetFPSScale((f32)(uSalt & 3u));
            pxAnim->PlayReverse(uSalt & 3u, (u16)((uSalt >> 2) & 3u), (u16)(uSalt >> 4));
        }
        if (Kelto_GUIMenu_Widget_TextBox* pxText = dynamic_cast<Kelto_GUIMenu_Widget_TextBox*>(pxWidget))
            pxText->BeginTextEntry();
        if (Kelto_GUIMenu_Widget_ProgressBar* pxBar = dynamic_cast<Kelto_GUIMenu_Widget_ProgressBar*>(pxWidget))
            if (pxBar->GetContainerPartCount())
                pxBar->SetActiveOverlayImage(uSalt & 7u, pxBar->GetContainerPart(0)->GetID(), uSalt & 7u, uSalt & 1u);
        if (Kelto_GUIMenu_Widget_Slider* pxSlider = dynamic_cast<Kelto_GUIMenu_Widget_Slider*>(pxWidget))
            pxSlider->DragTo(xInput.xCursor);
        Kelto_Rect xClip;
        (void)pxWidget->GetClipRect(xClip);
        Kelto_GUIMenu_System::SendNotifyToObject(pxWidget, 0, KELTO_GUIMENU_NOTIFY_SET_ENABLED, 0, uSalt & 1);
    }
    for (u32 u = 0; u < pxObject->GetContainerPartCount(); ++u)
        UseTree(pxObject->GetContainerPart(u), uDepth + 1, uSalt * 31u + u);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    StartWidgetConsole();
    g_pxHooks = new FuzzWidgetAnimatorHooks;
    Kelto_GUIMenu_AnimatorHooks::Install(g_pxHooks);
    g_pxSliderSounds = new FuzzSliderSounds;
    Kelto_GUIMenu_SliderSoundHooks::Install(g_pxSliderSounds);
    g_pxTime = new kelto_fuzz::TimeSetup;
    g_pxFrames = new FuzzFrames;
    Kelto_GUIMenu_FrameSource::Install(g_pxFrames);
    Kelto_GUIMenu_System::SetLoadAudio(false);
    Kelto_GUIMenu_System::Initialise();
    std::atexit([] {
        Kelto_GUIMenu_System::Shutdown();
        Kelto_GUIMenu_AnimatorHooks::Install(nullptr);
        Kelto_GUIMenu_SliderSoundHooks::Install(nullptr);
        delete g_pxSliderSounds;
        Kelto_GUIMenu_FrameSource::Install(nullptr);
        delete g_pxFrames;
        delete g_pxHooks;
        delete g_pxTime;
        Kelto_CommandConsole::Shutdown();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Kelto_GUIMenu_Menu_Page* pxPage = KELTO_NEW Kelto_GUIMenu_Menu_Page;
    pxPage->SetName("Main");
    pxPage->UpdatePathHashID();
    pxPage->SetRect(Kelto_Rect(0.0f, 0.0f, 640.0f, 480.0f));
    Kelto_GUIMenu_System::AddToMenuList(pxPage);
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& rxStream) {
        Kelto_GUIMenu_System::SetLoadingPage(pxPage);
        Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, pxPage);
        Kelto_GUIMenu_System::SetLoadingPage(nullptr);
    });
    pxPage->Resize(Kelto_Rect(0.0f, 0.0f, 1280.0f, 720.0f));
    Kelto_GUIMenu_System::OpenMenuPage(pxPage->GetID(), true, false);
    for (int i = 0; i < 3; ++i)
    {
        ++g_pxFrames->m_uFrame;
        Kelto_GUIMenu_System::Update(0.25f);
        UseTree(pxPage, 0, (u32)(uSize * 2654435761u) + (u32)i);
    }
    pxPage->Render(0xFFFFFFFFu);
    Kelto_GUIMenu_System::RenderPageList(false);
    // Whatever the presses opened or closed, every page goes with the menus' reset.
    Kelto_GUIMenu_System::Reset();
    Kelto_GUIMenu_Animator_Sequence::DeleteAllSequences();
    return 0;
}
