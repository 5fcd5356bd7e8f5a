#ifndef KELTO_GUIMENU_TEXTTESTSUPPORT_H
#define KELTO_GUIMENU_TEXTTESTSUPPORT_H

// What the tests of menu texts share: a loaded test font whose printable characters are all 10
// pixels wide and 10 high, a recorder of the prints menu texts make (with the depth-field
// settings current at each), and localised text pages.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/guimenu/kelto_guimenu_statustext.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_elementtestsupport.h"

static const char* const KELTO_TEST_GUI_FONT = "GUITestFont";
static const char* const KELTO_TEST_GUI_DF_FONT = "GUITestDFFont";

// Adds a font of that name (its depth-field flag as asked, its glyphs of that width) to the font
// system; its handle.
inline s32 Kelto_TestGUIAddFont(const char* szName, bool bDepthField, f32 fGlyphWidth = 10.0f)
{
    Kelto_Font* pxFont = new Kelto_Font;
    std::strncpy(pxFont->m_szFileName, szName, sizeof(pxFont->m_szFileName) - 1);
    pxFont->m_fHeight = 10.0f;
    pxFont->m_bFlag = bDepthField;
    Kelto_Font_GlyphPage xPage;
    xPage.m_cFirst = 0x20;
    xPage.m_cLast = 0x7E;
    xPage.m_uTextureWidth = 1024;
    xPage.m_uTextureHeight = 16;
    for (u32 c = 0x20; c <= 0x7E; ++c)
    {
        Kelto_Font_CharData xGlyph;
        xGlyph.m_fWidth = fGlyphWidth;
        xGlyph.m_uCharacter = (u16)c;
        xPage.m_axGlyphs.push_back(xGlyph);
    }
    pxFont->m_axPages.push_back(xPage);
    Kelto_Font_System::AddFont(pxFont);
    return Kelto_Font_System::FindFontInternal(szName);
}

inline std::u16string Kelto_TestGUIWide(const char* sz)
{
    std::u16string s;
    for (; *sz; ++sz)
        s += (char16_t)(u8)*sz;
    return s;
}

// Every print a menu text makes while it lives.
class Kelto_TestGUITextPrints : public Kelto_GUIMenu_TextHooks
{
public:
    struct Printed
    {
        std::string sText;
        Kelto_GUIMenu_TextPrint xPrint;
        Kelto_Font_DFSettings xCurrentDF;
        s32 iFont;
        s32 iDrawMode;
    };
    Kelto_TestGUITextPrints() { Install(this); }
    ~Kelto_TestGUITextPrints() override { Install(nullptr); }
    void Print(const Kelto_GUIMenu_TextPrint& rx) override
    {
        std::string s;
        for (const Kelto_UnicodeChar* pw = rx.wszText; pw && *pw; ++pw)
            s += (char)*pw;
        const s32 iMode = Kelto_Font_System::SetTextDrawMode(0);
        Kelto_Font_System::SetTextDrawMode(iMode);
        m_axPrints.push_back({s, rx, Kelto_Font_DFSettings::GetCurrent(), Kelto_Font_System::GetCurrentFontHandle(), iMode});
    }
    std::vector<Printed> Take()
    {
        std::vector<Printed> ax;
        ax.swap(m_axPrints);
        return ax;
    }
    std::vector<std::string> TakeTexts()
    {
        std::vector<std::string> as;
        for (const Printed& rx : Take())
            as.push_back(rx.sText);
        return as;
    }
    std::vector<Printed> m_axPrints;
};

// A localised text page of the texts (name hash -> text), held in the page's own storage.
inline void Kelto_TestGUIAddTextPage(u32 uPageID, const std::vector<std::pair<u32, const char*>>& axTexts)
{
    Kelto_HashedLocalisedText_Page* pxPage = Kelto_HashedLocalisedText::AddPage(uPageID, (u32)axTexts.size() + 1, 4096);
    ASSERT_TRUE(pxPage);
    Kelto_UnicodeChar* pwc = reinterpret_cast<Kelto_UnicodeChar*>(pxPage->GetStringBuffer());
    for (const std::pair<u32, const char*>& rx : axTexts)
    {
        const std::u16string s = Kelto_TestGUIWide(rx.second);
        std::memcpy(pwc, s.c_str(), (s.size() + 1) * sizeof(Kelto_UnicodeChar));
        pxPage->AddString(rx.first, pwc);
        pwc += s.size() + 1;
    }
}

// The systems localised text pages live in, for the life of a test.
class Kelto_TestGUITextSystems
{
public:
    Kelto_TestGUITextSystems()
    {
        Kelto_FileAccess::Initialise();
        Kelto_Resource_System::Initialise();
    }
    ~Kelto_TestGUITextSystems()
    {
        Kelto_HashedLocalisedText::ReleaseAll();
        Kelto_Resource_System::Shutdown();
        Kelto_FileAccess::Shutdown();
    }
    Kelto_TestGUITextSystems(const Kelto_TestGUITextSystems&) = delete;
    Kelto_TestGUITextSystems& operator=(const Kelto_TestGUITextSystems&) = delete;
};

#endif
