#ifndef TALMOR_LEVELDATA_MENUPAGES_H
#define TALMOR_LEVELDATA_MENUPAGES_H

// The menu level ("TestLevel92"): a menu page "ServerPage" as the editing tool stores it (a
// "UIMP" chunk of a version-15 page, its root block of version 27) whose initialise command
// sets "GUIMenu.RenderDebugBounds" to 1 and whose de-initialise command sets it back to 0; its
// children are the four menu elements (talmor_leveldata_menuelements.h), a path, a video and an
// animation element whose skin the level does not hold, and a selectable button "AutoButton"
// that clicks itself 3 s after the page shows and closes the page as it does: its
// ACCEPT entry opens the second page "ServerPage2" (a page without children or commands) and
// runs "Frontend.Filter.MapIndex 3". A "UITP" chunk names the text page "Menus", which loads
// "Text\Menus_<language code>.klt": the build writes it for English ("en") and for American
// English ("am", the language the server runs in), each holding one "HTXT" page under the hash
// of "Menus". A third page "ServerPage3" holds a list box "GameTypes" of eight entries whose
// template's text element "GameTypeName" is populated by "Frontend.Lobby.PopulateGameTypeList"
// and whose initial and output selection variable is "Frontend.Filter.GameTypeIndex".

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "tools/leveldata/talmor_leveldata_menuelements.h"

static const char* const TALMOR_LEVELDATA_MENU_PAGE = "ServerPage";
static const char* const TALMOR_LEVELDATA_MENU_SECOND_PAGE = "ServerPage2";
static const char* const TALMOR_LEVELDATA_MENU_BUTTON = "AutoButton";
// What the button's ACCEPT entry runs.
static const char* const TALMOR_LEVELDATA_MENU_BUTTON_COMMAND = "Frontend.Filter.MapIndex";
static const char* const TALMOR_LEVELDATA_MENU_BUTTON_ARGUMENT = "3";
static const char* const TALMOR_LEVELDATA_MENU_TEXT_PAGE = "Menus";
// Where the "UITP" chunk's page loads from in English and in American English.
static const char* const TALMOR_LEVELDATA_MENU_TEXT_FILES[] = {"Text/Menus_en.klt", "Text/Menus_am.klt"};
static const char* const TALMOR_LEVELDATA_MENU_TEXT_STRING = "Server page";
static const char* const TALMOR_LEVELDATA_MENU_LIST_PAGE = "ServerPage3";
static const char* const TALMOR_LEVELDATA_MENU_LIST = "GameTypes";
static const char* const TALMOR_LEVELDATA_MENU_LIST_TEMPLATE = "GameTypeEntry";
static const char* const TALMOR_LEVELDATA_MENU_LIST_TEXT = "GameTypeName";
static const char* const TALMOR_LEVELDATA_MENU_LIST_POPULATION = "Frontend.Lobby.PopulateGameTypeList";
static const char* const TALMOR_LEVELDATA_MENU_LIST_VARIABLE = "Frontend.Filter.GameTypeIndex";
// The skin the page's animation element names, which no level holds.
static const char* const TALMOR_LEVELDATA_MENU_MISSING_SKIN = "ServerPageModel";
static const unsigned TALMOR_LEVELDATA_MENU_MODEL_ELEMENT_COUNT = 3;

// The root block of version 27 of an object that shows on a 640 by 480 page: its name, colour,
// rectangle (x0, x1, y0, y1), ID (the hash of its path), flags and translucency, no unused
// bytes, an empty display-condition manager (version 1), no modifiers, no unused records,
// position modes and pivot, size flags, no trigger, no commands, the scroll factor.
inline void Talmor_LevelData_WriteMenuRootBlock(Kelto_Chunk_Stream& s, const char* szName, u32 uID,
                                                f32 fHeight = 480.0f)
{
    s << 27u;
    Talmor_LevelData_WriteMenuString(s, szName);
    s << 1.0f << 1.0f << 1.0f << 1.0f;
    s << 0.0f << 640.0f << 0.0f << fHeight;
    s << uID << 0x2u << 1u;
    s << 0u << 0u << (s32)0;
    s << 1u << 0u << 0u;
    s << (u8)0 << (u8)0 << 0u;
    s << 0u << 0u << 0.0f << 0.0f;
    s << (u8)0 << 0u << (u8)0 << (u8)0;
    s << 1.0f << (u8)0;
}

// The WIDGET_BASE block of version 3 that follows a widget's root block: no exits, no focus or
// unfocus command, selectable, not always selectable.
inline void Talmor_LevelData_WriteMenuWidgetBlock(Kelto_Chunk_Stream& s)
{
    s << 3u << 0u << 0u << 0u << 0u;
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    s << (u8)1 << (u8)0;
}

// A button (class version 5, type 2001) under "ServerPage": its root and widget blocks, no
// children, the flags CLOSE_ON_CLICK (1) and AUTO_CLICK (2), the button settings (version 2) of
// one ACCEPT entry (input mask 16) hot-linking "ServerPage2" with one command, no time before it
// is active and its auto-click time.
inline void Talmor_LevelData_WriteMenuAutoClickButton(Kelto_Chunk_Stream& s)
{
    s << 5u << 2001u;
    const std::string sPath = std::string(TALMOR_LEVELDATA_MENU_PAGE) + "/" + TALMOR_LEVELDATA_MENU_BUTTON;
    Talmor_LevelData_WriteMenuRootBlock(s, TALMOR_LEVELDATA_MENU_BUTTON, Kelto_GetHashID(sPath.c_str()));
    Talmor_LevelData_WriteMenuWidgetBlock(s);
    s << 0u;
    s << (1u | 2u);
    s << 2u << 1u << Kelto_GetHashID(TALMOR_LEVELDATA_MENU_SECOND_PAGE) << 16u << 0u << 1u;
    Talmor_LevelData_WriteMenuCommand(s, TALMOR_LEVELDATA_MENU_BUTTON_COMMAND, TALMOR_LEVELDATA_MENU_BUTTON_ARGUMENT);
    s << 0.0f << 3.0f;
}

// A path (class version 1, type 1003) with a two-sample curve block; a video element (version 1,
// type 1006): UVs, texture hash and name, rotation, the video's name, audio track, audio on, not
// looped, the third flag; an animation element (version 5, type 1004) of the missing skin: no
// animation, enabled, field of view, zoom, camera position, model orientation, model position,
// camera orientation, spin, an unused byte, horizontal field of view, not square. Each with an
// empty child list.
inline void Talmor_LevelData_WriteMenuModelElements(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteMenuElementHead(s, 1003, 1, "Route", 0.0f, 140.0f, 100.0f, 20.0f);
    s << 10002u << 1u << 2u << 0.0f << 0.0f << 100.0f << 20.0f;
    s << 0u;
    Talmor_LevelData_WriteMenuElementHead(s, 1006, 1, "Video", 300.0f, 10.0f, 160.0f, 120.0f);
    s << 0.0f << 0.0f << 1.0f << 1.0f << 0u;
    Talmor_LevelData_WriteMenuString(s, "ServerPageVideoTarget");
    s << 0.0f;
    Talmor_LevelData_WriteMenuString(s, "ServerPageVideo");
    s << 0u << (u8)0 << (u8)0 << (u8)0;
    s << 0u;
    Talmor_LevelData_WriteMenuElementHead(s, 1004, 5, "Model", 300.0f, 200.0f, 160.0f, 120.0f);
    s << Kelto_GetHashID(TALMOR_LEVELDATA_MENU_MISSING_SKIN) << 0u << 1u << 0.654f << 1.0f;
    s << 0.0f << 0.0f << -5.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f;
    s << 0.0f << 0.0f << 0.0f << (u8)0 << (u8)0 << (u8)0;
    s << 0u;
}

// "ServerPage"'s child list: the four elements, the three naming the missing skin and the button.
inline void Talmor_LevelData_WriteMenuPageChildren(Kelto_Chunk_Stream& s)
{
    s << TALMOR_LEVELDATA_MENU_ELEMENT_COUNT + TALMOR_LEVELDATA_MENU_MODEL_ELEMENT_COUNT + 1u;
    Talmor_LevelData_WriteMenuElementObjects(s);
    Talmor_LevelData_WriteMenuModelElements(s);
    Talmor_LevelData_WriteMenuAutoClickButton(s);
}

// "ServerPage3"'s child list: a list box (class version 19, type 2010) 480 high without children,
// eight entries, no spacing, no settings, one template (an entry of version 2, 20 high) holding a
// text element (version 12, no text) populated by the lobby's game type list, no visibility
// command, the default repeat delays, no flags, arrows or scroll bar, entries downwards, no
// margins, the flash colour and time, the selection variables, no text effect and no commands.
inline void Talmor_LevelData_WriteMenuListPageChildren(Kelto_Chunk_Stream& s)
{
    const std::string sList = std::string(TALMOR_LEVELDATA_MENU_LIST_PAGE) + "/" + TALMOR_LEVELDATA_MENU_LIST;
    const std::string sTemplate = sList + "/" + TALMOR_LEVELDATA_MENU_LIST_TEMPLATE;
    const std::string sText = sTemplate + "/" + TALMOR_LEVELDATA_MENU_LIST_TEXT;
    s << 1u << 19u << 2010u;
    Talmor_LevelData_WriteMenuRootBlock(s, TALMOR_LEVELDATA_MENU_LIST, Kelto_GetHashID(sList.c_str()));
    Talmor_LevelData_WriteMenuWidgetBlock(s);
    s << 0u << 8u << 0.0f;
    s << 2u << 0u;
    s << 1u << 2u << 2011u;
    Talmor_LevelData_WriteMenuRootBlock(s, TALMOR_LEVELDATA_MENU_LIST_TEMPLATE, Kelto_GetHashID(sTemplate.c_str()), 20.0f);
    Talmor_LevelData_WriteMenuWidgetBlock(s);
    s << 1u;
    Talmor_LevelData_WriteMenuElementHead(s, 1002, 12, TALMOR_LEVELDATA_MENU_LIST_TEXT, 0.0f, 0.0f, 200.0f, 20.0f);
    s << 3347807u << 0u << Kelto_GetHashID("\\fonts\\DefaultFont_14") << 1.0f << 0x8100u << 0.0f << 1.0f << 0.0f
      << 0.0f << 0u;
    s << (u8)0 << (u8)0;
    s << 1u << Kelto_GetHashID(sText.c_str());
    Talmor_LevelData_WriteMenuCommand(s, TALMOR_LEVELDATA_MENU_LIST_POPULATION, "");
    s << Kelto_GetHashID(sText.c_str());
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    s << 0.5f << 0.2f << 0u;
    s << 0u << 0u << 0u;
    s << 0.0f << 1.0f;
    s << 0.0f << 0.0f << 0.0f << 0.0f;
    s << 1.0f << 1.0f << 1.0f << 1.0f << 0.1f;
    s << 0u;
    Talmor_LevelData_WriteMenuString(s, TALMOR_LEVELDATA_MENU_LIST_VARIABLE);
    s << 0u;
    Talmor_LevelData_WriteMenuString(s, TALMOR_LEVELDATA_MENU_LIST_VARIABLE);
    s << 0u;
    Talmor_LevelData_WriteMenuString(s, "");
    s << (u8)0;
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    Talmor_LevelData_WriteMenuCommand(s, "", "");
}

// A "UIMP" chunk: page version and object type 1, then the page's block of version 15: the root
// block, the child list (none without a writer), no initial widget, the unused name, the
// initialise, de-initialise, update and back commands, the default page flags (0x107), no design
// size, not a layer, render priority 500 with no layer pages, not rendered to a target, a clear
// background.
inline void Talmor_LevelData_WriteMenuPageChunkOf(Kelto_Chunk_Stream& s, const char* szName,
                                                  void (*pfnChildren)(Kelto_Chunk_Stream&),
                                                  const char* szInitArgument, const char* szDeInitArgument)
{
    s.BeginChunk(KELTO_CHUNK_ID('U', 'I', 'M', 'P'), 0, 0);
    s << 15u << 1u;
    Talmor_LevelData_WriteMenuRootBlock(s, szName, Kelto_GetHashID(szName));
    if (pfnChildren)
        pfnChildren(s);
    else
        s << 0u;
    s << 0u;
    Talmor_LevelData_WriteMenuString(s, "");
    Talmor_LevelData_WriteMenuCommand(s, szInitArgument ? "GUIMenu.RenderDebugBounds" : "", szInitArgument ? szInitArgument : "");
    Talmor_LevelData_WriteMenuCommand(s, szDeInitArgument ? "GUIMenu.RenderDebugBounds" : "",
                                      szDeInitArgument ? szDeInitArgument : "");
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    s << 0x107u;
    s << 0.0f << 0.0f;
    s << (u8)0 << (s32)500 << 0u;
    s << (u8)0 << 0.0f << 0.0f << 0.0f << 0.0f;
    s.EndChunk();
}

// "ServerPage" with its children and its two commands.
inline void Talmor_LevelData_WriteMenuPageChunk(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteMenuPageChunkOf(s, TALMOR_LEVELDATA_MENU_PAGE, &Talmor_LevelData_WriteMenuPageChildren, "1", "0");
}

// "ServerPage2": the page the button opens.
inline void Talmor_LevelData_WriteMenuSecondPageChunk(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteMenuPageChunkOf(s, TALMOR_LEVELDATA_MENU_SECOND_PAGE, nullptr, nullptr, nullptr);
}

// "ServerPage3": the page of the list box.
inline void Talmor_LevelData_WriteMenuListPageChunk(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteMenuPageChunkOf(s, TALMOR_LEVELDATA_MENU_LIST_PAGE, &Talmor_LevelData_WriteMenuListPageChildren,
                                          nullptr, nullptr);
}

// The "UITP" chunk: the text page's name and its page ID.
inline void Talmor_LevelData_WriteMenuTextPageChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('U', 'I', 'T', 'P'), 0, 0);
    Talmor_LevelData_WriteMenuString(s, TALMOR_LEVELDATA_MENU_TEXT_PAGE);
    s << Kelto_GetHashID(TALMOR_LEVELDATA_MENU_TEXT_PAGE);
    s.EndChunk();
}

// "ServerPage4", the value widgets' page: a text box "ScoreText" (class version 6, type 2004) as
// its initial widget, entering text on focus, bound to "Frontend.Filter.ScoreLimitText" with the
// accept command "Frontend.Filter.ConsumeScoreLimitText" (no active element, at most 32
// characters, an empty text shown as empty), and a check box "LiveBox" (class version 2, type
// 2002) with the live-value flag (2) bound to the int variable "Frontend.Lobby.TimeLimitSeconds".
static const char* const TALMOR_LEVELDATA_MENU_VALUE_PAGE = "ServerPage4";
static const char* const TALMOR_LEVELDATA_MENU_TEXT_BOX = "ScoreText";
static const char* const TALMOR_LEVELDATA_MENU_CHECK_BOX = "LiveBox";

inline void Talmor_LevelData_WriteMenuValueWidgets(Kelto_Chunk_Stream& s)
{
    const std::string sPage = std::string(TALMOR_LEVELDATA_MENU_VALUE_PAGE) + "/";
    s << 6u << 2004u;
    Talmor_LevelData_WriteMenuRootBlock(s, TALMOR_LEVELDATA_MENU_TEXT_BOX, Kelto_GetHashID((sPage + TALMOR_LEVELDATA_MENU_TEXT_BOX).c_str()));
    Talmor_LevelData_WriteMenuWidgetBlock(s);
    s << 0u << 0u << 32u << (u8)0 << (u8)1;
    s << 0u;
    Talmor_LevelData_WriteMenuString(s, "Frontend.Filter.ScoreLimitText");
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    Talmor_LevelData_WriteMenuCommand(s, "Frontend.Filter.ConsumeScoreLimitText", "");
    s << (u8)0 << (u8)0 << (u8)0 << (u8)1 << (u8)0 << (u8)0 << (u8)0;
    s << 2u << 2002u;
    Talmor_LevelData_WriteMenuRootBlock(s, TALMOR_LEVELDATA_MENU_CHECK_BOX, Kelto_GetHashID((sPage + TALMOR_LEVELDATA_MENU_CHECK_BOX).c_str()));
    Talmor_LevelData_WriteMenuWidgetBlock(s);
    s << 0u << 0u;
    Talmor_LevelData_WriteMenuString(s, "Frontend.Lobby.TimeLimitSeconds");
    s << 2u;
}

inline void Talmor_LevelData_WriteMenuValuePageChunk(Kelto_Chunk_Stream& s)
{
    const char* szName = TALMOR_LEVELDATA_MENU_VALUE_PAGE;
    s.BeginChunk(KELTO_CHUNK_ID('U', 'I', 'M', 'P'), 0, 0);
    s << 15u << 1u;
    Talmor_LevelData_WriteMenuRootBlock(s, szName, Kelto_GetHashID(szName));
    s << 2u;
    Talmor_LevelData_WriteMenuValueWidgets(s);
    s << 1u << Kelto_GetHashID((std::string(szName) + "/" + TALMOR_LEVELDATA_MENU_TEXT_BOX).c_str());
    Talmor_LevelData_WriteMenuString(s, "");
    for (int i = 0; i < 4; ++i)
        Talmor_LevelData_WriteMenuCommand(s, "", "");
    s << 0x107u;
    s << 0.0f << 0.0f;
    s << (u8)0 << (s32)500 << 0u;
    s << (u8)0 << 0.0f << 0.0f << 0.0f << 0.0f;
    s.EndChunk();
}

inline void Talmor_LevelData_WriteMenuLevel(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteMenuPageChunk(s);
    Talmor_LevelData_WriteMenuSecondPageChunk(s);
    Talmor_LevelData_WriteMenuListPageChunk(s);
    Talmor_LevelData_WriteMenuValuePageChunk(s);
    Talmor_LevelData_WriteMenuTextPageChunk(s);
}

// "Text\Menus_<language code>.klt": the file header, one "HTXT" chunk of version 2 (one string, the page ID,
// the buffer size; the string's hash, its length with its zero and its 16-bit characters; the
// source's name and an empty trailing block), the end.
inline std::vector<u8> Talmor_LevelData_BuildMenuTextFile()
{
    Kelto_Chunk_Memory_Stream s(256, true);
    s.Write(8, "Kelto   ");
    const u32 uLength = (u32)std::strlen(TALMOR_LEVELDATA_MENU_TEXT_STRING) + 1;
    s.BeginChunk(KELTO_CHUNK_ID('H', 'T', 'X', 'T'), 2, 0);
    s << 1u << Kelto_GetHashID(TALMOR_LEVELDATA_MENU_TEXT_PAGE) << uLength * 2;
    s << Kelto_GetHashID(TALMOR_LEVELDATA_MENU_PAGE) << uLength;
    for (const char* pc = TALMOR_LEVELDATA_MENU_TEXT_STRING; *pc; ++pc)
        s << (u16)(u8)*pc;
    s << (u16)0;
    Talmor_LevelData_WriteMenuString(s, "talmor_leveldata_menupages");
    s << 0u;
    s.EndChunk();
    s << 0u;
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

#endif
