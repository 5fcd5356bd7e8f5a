// The GUI menu object factory on arbitrary bytes, as a menu page's data carries its tree: the
// bytes are one child list (a count, then objects with their class version and type ID, root
// block and, for every type here, their own child list) read into a page inside one chunk. The
// types that the target gives allocation rows are the group (2006), the check box (2002), the
// list box (2010, and 2012 through it) and the list-box entry (2011); every other type reads as
// unknown. The tree read is then used as the menus use it: laid out, updated for a few frames
// (display conditions, visibility and update commands against a console that holds only this
// target's own commands and variables, trigger and animator events), searched, copied, renamed
// and reset. No count read may make the reader pass its chunk, allocate beyond what the bytes can
// describe, or recurse without bound; a refused object must leave no object unowned.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_console_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_allocators.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_root.h"

namespace
{
void RecordOutput(const Kelto_UnicodeChar*)
{
}

// An object that reads its root block and its child list, draws nothing and takes its update
// command's output.
class FuzzObject : public Kelto_GUIMenu_Root
{
public:
    explicit FuzzObject(u32 uType) { SetType(uType); }
    void Render(u32) override {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override
    {
        return Kelto_GUIMenu_Root::ReadFromChunkStream(rxStream, pxParent, uVersion) &&
               Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this);
    }
    Kelto_CommandConsole::OutputHook GetCommandOutputCallback() const override { return &RecordOutput; }
    bool GetPageDesignSize(Kelto_Vector_2& rxSize) const override
    {
        rxSize = Kelto_Vector_2(640.0f, 480.0f);
        return GetType() == KELTO_GUIMENU_TYPEID_MENUPAGE;
    }
};

Kelto_GUIMenu_Root* MakeGroup()
{
    return KELTO_NEW FuzzObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP);
}
Kelto_GUIMenu_Root* MakeCheckBox()
{
    return KELTO_NEW FuzzObject(KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX);
}
Kelto_GUIMenu_Root* MakeListBox()
{
    return KELTO_NEW FuzzObject(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX);
}
Kelto_GUIMenu_Root* MakeListBoxEntry()
{
    return KELTO_NEW FuzzObject(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY);
}

// Animators' sounds, music and dialogue only count.
class FuzzAnimatorHooks : public Kelto_GUIMenu_AnimatorHooks
{
public:
    void PlayTriggeredSound(u32, const void*) override { ++m_uCalls; }
    void StopTriggeredSounds(const void*) override { ++m_uCalls; }
    void ActivateMusicTrigger(u32) override { ++m_uCalls; }
    const void* FindDialogueEvent(u32 uHash) override { return (uHash & 1) ? this : nullptr; }
    void PlayDialogueEvent(const void*) override { ++m_uCalls; }
    u32 m_uCalls = 0;
};
FuzzAnimatorHooks* g_pxAnimatorHooks = nullptr;
kelto_fuzz::TimeSetup* g_pxTime = nullptr;

bool FzSay(const char* szText, bool, bool bHelp)
{
    if (!bHelp && *szText)
        Kelto_CommandConsole::Printf("%s", szText);
    return true;
}
bool FzFail(const char*, bool, bool) { return false; }

void StartConsole()
{
    Kelto_CommandConsole::SetIOFactory(&kelto_fuzz::CreateConsoleWindow);
    Kelto_CommandConsole::Initialise();
    // Only this target's commands: a command named by the input must not touch files or the process.
    Kelto_CommandConsole::RemoveAllCmds();
    Kelto_CommandConsole::AddCmd_String(u"Fz.Say", FzSay);
    Kelto_CommandConsole::AddCmd_String(u"Fz.Fail", FzFail);
    static bool s_bVar = false;
    static int s_iVar = 0;
    Kelto_CommandConsole::AddVar_Bool(u"Fz.Bool", &s_bVar);
    Kelto_CommandConsole::AddVar_Int(u"Fz.Int", &s_iVar, -100, 100);
}

// Writers of the data, for the seeds.
void String(Kelto_Chunk_Stream& s, const char* sz) { s.WriteChunkString(sz, (u32)std::strlen(sz)); }
void Command(Kelto_Chunk_Stream& s, const char* szName, const char* szArguments)
{
    s << 0u;
    String(s, szName);
    String(s, szArguments);
}
void Condition(Kelto_Chunk_Stream& s, const char* szVar, const char* szTest)
{
    s << 1u << 0u;
    String(s, szVar);
    Command(s, "", "");
    String(s, szTest);
    s << 1u;
}
// A root block of version 27 with a condition, a modifier, a trigger, both commands and the
// scroll fields.
void RootBlock27(Kelto_Chunk_Stream& s, const char* szName)
{
    s << 27u;
    String(s, szName);
    s << 1.0f << 1.0f << 1.0f << 1.0f << 10.0f << 110.0f << 20.0f << 70.0f << 0x1234u << 0x2u;
    s << 13u << 0u << 0u << 2 << (u8)1 << (u8)2;
    s << 1u << 0u << 1u;
    Condition(s, "Fz.Bool", "0");
    s << (u8)1 << 3u << 1u << 0u << 0u << 2u << 9u << 2u << 7;
    s << (u8)0 << 1u << 5u;
    String(s, "a");
    String(s, "b");
    String(s, "c");
    s << 1u << 1u << 0.5f << 0.5f << (u8)0x9 << 0u;
    s << (u8)1 << 6u << 1u << 27u << 0x340u << 5u << 8u << 9u << (u8)1 << 1u << 0u << 0u;
    s << (u8)1;
    Command(s, "Fz.Say", "");
    Command(s, "Fz.Say", "1");
    s << 3u << 4u << 0.5f << (u8)1;
}
// A root block of version 14 with the legacy anchors and scale flags.
void RootBlock14(Kelto_Chunk_Stream& s, const char* szName)
{
    s << 14u;
    String(s, szName);
    s << 1.0f << 1.0f << 1.0f << 1.0f << 5.0f << 6.0f << 0.0f << 0x99u << 0xC020u << 1u << -1 << 0u << 1u;
    s << 0u << 0u << 0u << 0u;
    s << 0u << 0u << 0u;
    s << 0u << 0u << 0u << 0u << 0x5u;
}
void Object(Kelto_Chunk_Stream& s, u32 uVersion, u32 uType, void (*pfnRoot)(Kelto_Chunk_Stream&, const char*),
            const char* szName, u32 uChildren)
{
    s << uVersion << uType;
    pfnRoot(s, szName);
    s << uChildren;
}
void Seed(const char* szName, void (*pfnWrite)(Kelto_Chunk_Stream&))
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    pfnWrite(xStream);
    kelto_fuzz::WriteSeed(szName, std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition()));
}

void WriteSeeds()
{
    Seed("tree", [](Kelto_Chunk_Stream& s) {
        s << 2u;
        Object(s, 2, 2006, &RootBlock27, "Options", 2);
        Object(s, 1, 2002, &RootBlock14, "Check", 0);
        Object(s, 9, 2010, &RootBlock27, "List", 1);
        Object(s, 0, 2011, &RootBlock14, "Entry", 0);
        Object(s, 0, 2012, &RootBlock27, "Variant", 0);
    });
    Seed("refused", [](Kelto_Chunk_Stream& s) {
        s << 3u;
        Object(s, 2, 2006, &RootBlock14, "A", 0);
        Object(s, 3, 2002, &RootBlock27, "B", 0);
        Object(s, 0, 2006, &RootBlock27, "C", 0);
    });
}

void Use(Kelto_GUIMenu_Root& rxPage)
{
    rxPage.UpdatePathHashID();
    rxPage.Resize(Kelto_Rect(0.0f, 0.0f, 1280.0f, 720.0f));
    rxPage.Reset();
    for (int i = 0; i < 3; ++i)
        rxPage.Update(0.25f);
    rxPage.RefreshDisplayConditions();
    rxPage.ApplyDisplayConditionsNow();
    (void)rxPage.GetTransitionDuration(Kelto_GUIMenu_Root::PAGE_STATE_OPENING_FORWARDS);
    (void)rxPage.GetStateDuration(2);
    (void)rxPage.FindPartAt(Kelto_Vector_2(50.0f, 50.0f));
    (void)rxPage.FindContainerPartByPathHash(0x1234u);
    (void)rxPage.CountDisplayConditions();
    (void)rxPage.HasElementWithSizeFlags();
    f32 fMin = 0.0f, fMax = 0.0f;
    rxPage.GetScrollExtent(fMin, fMax);
    rxPage.MoveBy(Kelto_Vector_2(3.0f, 4.0f));
    if (Kelto_GUIMenu_Root* pxFirst = rxPage.GetContainerPart(0))
    {
        Kelto_GUIMenu_Root* pxCopy = KELTO_NEW FuzzObject(pxFirst->GetType());
        pxCopy->Copy(pxFirst);
        pxCopy->CopyPart(pxFirst, Kelto_GUIMenu_Root::COPY_PART_ANIMATORS);
        pxCopy->CopyPart(pxFirst, Kelto_GUIMenu_Root::COPY_PART_MODIFIERS);
        pxCopy->CopyPart(pxFirst, Kelto_GUIMenu_Root::COPY_PART_TRIGGER);
        pxCopy->SetName("Copy");
        if (rxPage.AddToThisContainer(pxCopy))
        {
            pxCopy->UpdatePathHashID();
            rxPage.MoveContainerPart(pxCopy, 0);
            rxPage.FitRectToContainerParts();
        }
        else
            delete pxCopy;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    StartConsole();
    g_pxAnimatorHooks = new FuzzAnimatorHooks;
    Kelto_GUIMenu_AnimatorHooks::Install(g_pxAnimatorHooks);
    g_pxTime = new kelto_fuzz::TimeSetup;
    Kelto_GUIMenu_Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, &MakeGroup);
    Kelto_GUIMenu_Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX, &MakeCheckBox);
    Kelto_GUIMenu_Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX, &MakeListBox);
    Kelto_GUIMenu_Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY, &MakeListBoxEntry);
    std::atexit([] {
        Kelto_GUIMenu_Allocators::ClearTestRows();
        Kelto_GUIMenu_AnimatorHooks::Install(nullptr);
        delete g_pxAnimatorHooks;
        delete g_pxTime;
        Kelto_CommandConsole::Shutdown();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& rxStream) {
        FuzzObject xPage(KELTO_GUIMENU_TYPEID_MENUPAGE);
        xPage.SetName("Main");
        xPage.SetRect(Kelto_Rect(0.0f, 0.0f, 640.0f, 480.0f));
        Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, &xPage);
        Use(xPage);
    });
    Kelto_GUIMenu_Animator_Sequence::DeleteAllSequences();
    return 0;
}
