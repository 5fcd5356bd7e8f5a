#ifndef KELTO_GUIMENU_VALUEWIDGETTESTSUPPORT_H
#define KELTO_GUIMENU_VALUEWIDGETTESTSUPPORT_H

// What the value widget tests share: the notifies that reach the game's external callback
// recorded as "type:parameter:value", the value-change sound recorded as 103, a page with the
// widget on it, and the console variables the widgets bind to.

#include <string>
#include <vector>

#include "tests/kelto/independent/guimenu/kelto_guimenu_widgettestsupport.h"

class GUIMenuValueWidgetTest : public GUIMenuWidgetTest
{
protected:
    static constexpr u32 VALUE_CHANGE = 103;

    void SetUp() override
    {
        GUIMenuWidgetTest::SetUp();
        Kelto_GUIMenu_Audio::SetAudioType(KELTO_GUIMENU_AUDIO_TYPE_VALUE_CHANGE, VALUE_CHANGE);
        m_xAudio.AddEvent(VALUE_CHANGE);
        External().clear();
        // The menu system forgets it at its next start.
        Kelto_GUIMenu_System::RegisterExternalMessageCallback(&RecordExternal);
        m_pxPage = LoadPage("Page");
    }
    void TearDown() override
    {
        External().clear();
        GUIMenuWidgetTest::TearDown();
    }

    static std::vector<std::string>& External()
    {
        static std::vector<std::string> s_as;
        return s_as;
    }
    static std::vector<std::string> TakeExternal()
    {
        std::vector<std::string> as;
        as.swap(External());
        return as;
    }
    static void RecordExternal(Kelto_Message_GUIMenu_Notify* pxNotify)
    {
        External().push_back(std::to_string(pxNotify->uType) + ":" + std::to_string(pxNotify->uValue) + ":" +
                             std::to_string(pxNotify->uValue2));
    }
    // A notify to the widget from a sender that is not the widget itself.
    static void Notify(Kelto_GUIMenu_Root* pxWidget, u32 uType, u32 uParam, u32 uValue, u32 uSender = 0x1234)
    {
        Kelto_GUIMenu_System::SendNotifyToObject(pxWidget, uSender, uType, uParam, uValue);
    }
    static Kelto_GUIMenu_InputData Input(u32 uBits)
    {
        Kelto_GUIMenu_InputData x;
        x.uInputBits = uBits;
        return x;
    }
    static Kelto_GUIMenu_InputData Cursor(u32 uBits, f32 fX, f32 fY)
    {
        Kelto_GUIMenu_InputData x = Input(uBits);
        x.bHasCursor = true;
        x.xCursor = Kelto_Vector_2(fX, fY);
        return x;
    }

    Kelto_GUIMenu_Menu_Page* m_pxPage = nullptr;
};

#endif
