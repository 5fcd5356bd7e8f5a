#ifndef KELTO_GUIMENU_WIDGETTESTSUPPORT_H
#define KELTO_GUIMENU_WIDGETTESTSUPPORT_H

// What the widget tests share: a widget class that records its events and notifies, pages of
// widgets in the table and the lookup, the GUI audio types as recorded sounds, and a writer of
// the WIDGET_BASE block.

#include <string>
#include <type_traits>
#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"

// A widget of any widget type ID that records the trigger events it raises and the notifies
// its handlers get.
class Kelto_TestGUIWidget : public Kelto_GUIMenu_Widget_Base
{
public:
    explicit Kelto_TestGUIWidget(const char* szName, u32 uType = 2099)
    {
        SetType(uType);
        SetName(szName);
    }
    void WidgetHook() override {}
    void TriggerEvent(u32 eEvent, bool bRecurse) override
    {
        if (eEvent)
            m_auEvents.push_back(eEvent);
        Kelto_GUIMenu_Widget_Base::TriggerEvent(eEvent, bRecurse);
    }
    bool HandleNotify(Kelto_Message_GUIMenu_Notify* pxNotify) override
    {
        m_asNotifies.push_back(std::to_string(pxNotify->uType) + ":" + std::to_string(pxNotify->uValue2));
        return Kelto_GUIMenu_Widget_Base::HandleNotify(pxNotify);
    }
    bool OnFocusGained(Kelto_Message_GUIMenu_Notify* pxNotify) override
    {
        Kelto_GUIMenu_Widget_Base::OnFocusGained(pxNotify);
        SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSING);
        return true;
    }
    std::vector<u32> TakeEvents()
    {
        std::vector<u32> au;
        au.swap(m_auEvents);
        return au;
    }
    std::vector<std::string> TakeNotifies()
    {
        std::vector<std::string> as;
        as.swap(m_asNotifies);
        return as;
    }
    static Kelto_GUIMenu_Root* Make() { return KELTO_NEW Kelto_TestGUIWidget("Made"); }

    std::vector<u32> m_auEvents;
    std::vector<std::string> m_asNotifies;
};

// The menu system up with the GUI audio types recorded: NAVIGATE 100, ACCEPT 101, BACK 102,
// ERROR 104.
class GUIMenuWidgetTest : public GUIMenuSystemTest
{
protected:
    static constexpr u32 NAVIGATE = 100;
    static constexpr u32 ACCEPT = 101;
    static constexpr u32 BACK = 102;
    static constexpr u32 ERROR = 104;

    void SetUp() override
    {
        GUIMenuSystemTest::SetUp();
        const u32 auTypes[][2] = {{KELTO_GUIMENU_AUDIO_TYPE_NAVIGATE, NAVIGATE},
                                  {KELTO_GUIMENU_AUDIO_TYPE_ACCEPT, ACCEPT},
                                  {KELTO_GUIMENU_AUDIO_TYPE_BACK, BACK},
                                  {KELTO_GUIMENU_AUDIO_TYPE_ERROR, ERROR}};
        for (const auto& r : auTypes)
        {
            Kelto_GUIMenu_Audio::SetAudioType((s32)r[0], r[1]);
            m_xAudio.AddEvent(r[1]);
        }
    }
    void TearDown() override
    {
        Kelto_GUIMenu_Audio::Reset();
        GUIMenuSystemTest::TearDown();
    }

    // A widget on the page, in the lookup under its ID.
    template <class W = Kelto_TestGUIWidget> W* AddWidget(Kelto_GUIMenu_Root* pxParent, const char* szName)
    {
        W* pxWidget = nullptr;
        if constexpr (std::is_constructible_v<W, const char*>)
            pxWidget = new W(szName);
        else
        {
            pxWidget = new W;
            pxWidget->SetName(szName);
        }
        pxParent->AddToThisContainer(pxWidget);
        pxWidget->UpdatePathHashID();
        Kelto_GUIMenu_Root* pxPage = pxWidget->GetMenuPage();
        Kelto_GUIMenu_System::AddWidgetToLookup(pxWidget, static_cast<Kelto_GUIMenu_Menu_Page*>(pxPage));
        return pxWidget;
    }
    static void Silence(Kelto_GUIMenu_Root* pxObject, s32 iMask)
    {
        pxObject->AllocateModifierArraySpace(1);
        pxObject->AddModifier(0xFFFFFFFFu, KELTO_GUIMENU_MODIFY_TYPE_DISABLE_SOUND_EFFECTS, iMask);
    }

    Kelto_TestGUIAudioHooks m_xAudio;
};

// The fields of a WIDGET_BASE block; each version writes the ones it carries.
struct Kelto_TestGUIWidgetFields
{
    u32 uVersion = 3;
    u32 auExits[4] = {0, 0, 0, 0};
    const char* szFocus = "";
    const char* szUnfocus = "";
    bool bSelectable = true;
    bool bAlwaysSelectable = false;
};

inline Kelto_TestBytes Kelto_TestGUIWidgetBlock(const Kelto_TestGUIWidgetFields& f)
{
    Kelto_TestBytes x;
    x.U32(f.uVersion);
    for (u32 uExit : f.auExits)
        x.U32(uExit);
    if (f.uVersion >= 2)
        x.Bytes(Kelto_TestGUICommandBlock(f.szFocus, "").Get()).Bytes(Kelto_TestGUICommandBlock(f.szUnfocus, "").Get());
    if (f.uVersion >= 1)
        x.U8(f.bSelectable ? 1 : 0);
    if (f.uVersion >= 3)
        x.U8(f.bAlwaysSelectable ? 1 : 0);
    return x;
}

// A root block for an object of that name under the page "Page".
inline Kelto_TestBytes Kelto_TestGUIChildRootBlock(const char* szName)
{
    Kelto_TestGUIRootFields xRoot;
    xRoot.szName = szName;
    xRoot.uPathHash = Kelto_GetHashID((std::string("Page/") + szName).c_str());
    return Kelto_TestGUIRootBlock(xRoot);
}

#endif
