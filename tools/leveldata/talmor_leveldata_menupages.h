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
void Talmor_LevelData_WriteMenuRootBlock(Kelto_Chunk_Stream& s, const char* szName, u32 uID,
                                         f32 fHeight = 480.0f);

// The WIDGET_BASE block of version 3 that follows a widget's root block: no exits, no focus or
// unfocus command, selectable, not always selectable.
void Talmor_LevelData_WriteMenuWidgetBlock(Kelto_Chunk_Stream& s);

// A button (class version 5, type 2001) under "ServerPage": its root and widget blocks, no
// children, the flags CLOSE_ON_CLICK (1) and AUTO_CLICK (2), the button settings (version 2) of
// one ACCEPT entry (input mask 16) hot-linking "ServerPage2" with one command, no time before it
// is active and its auto-click time.
void Talmor_LevelData_WriteMenuAutoClickButton(Kelto_Chunk_Stream& s);

// A path (class version 1, type 1003) with a two-sample curve block; a video element (version 1,
// type 1006): UVs, texture hash and name, rotation, the video's name, audio track, audio on, not
// looped, the third flag; an animation element (version 5, type 1004) of the missing skin: no
// animation, enabled, field of view, zoom, camera position, model orientation, model position,
// camera orientation, spin, an unused byte, horizontal field of view, not square. Each with an
// empty child list.
void Talmor_LevelData_WriteMenuModelElements(Kelto_Chunk_Stream& s);

// "ServerPage"'s child list: the four elements, the three naming the missing skin and the button.
void Talmor_LevelData_WriteMenuPageChildren(Kelto_Chunk_Stream& s);

// "ServerPage3"'s child list: a list box (class version 19, type 2010) 480 high without children,
// eight entries, no spacing, no settings, one template (an entry of version 2, 20 high) holding a
// text element (version 12, no text) populated by the lobby's game type list, no visibility
// command, the default repeat delays, no flags, arrows or scroll bar, entries downwards, no
// margins, the flash colour and time, the selection variables, no text effect and no commands.
void Talmor_LevelData_WriteMenuListPageChildren(Kelto_Chunk_Stream& s);

// A "UIMP" chunk: page version and object type 1, then the page's block of version 15: the root
// block, the child list (none without a writer), no initial widget, the unused name, the
// initialise, de-initialise, update and back commands, the default page flags (0x107), no design
// size, not a layer, render priority 500 with no layer pages, not rendered to a target, a clear
// background.
void Talmor_LevelData_WriteMenuPageChunkOf(Kelto_Chunk_Stream& s, const char* szName,
                                           void (*pfnChildren)(Kelto_Chunk_Stream&),
                                           const char* szInitArgument, const char* szDeInitArgument);

// "ServerPage" with its children and its two commands.
void Talmor_LevelData_WriteMenuPageChunk(Kelto_Chunk_Stream& s);

// "ServerPage2": the page the button opens.
void Talmor_LevelData_WriteMenuSecondPageChunk(Kelto_Chunk_Stream& s);

// "ServerPage3": the page of the list box.
void Talmor_LevelData_WriteMenuListPageChunk(Kelto_Chunk_Stream& s);

// The "UITP" chunk: the text page's name and its page ID.
void Talmor_LevelData_WriteMenuTextPageChunk(Kelto_Chunk_Stream& s);

// "ServerPage4", the value widgets' page: a text box "ScoreText" (class version 6, type 2004) as
// its initial widget, entering text on focus, bound to "Frontend.Filter.ScoreLimitText" with the
// accept command "Frontend.Filter.ConsumeScoreLimitText" (no active element, at most 32
// characters, an empty text shown as empty), and a check box "LiveBox" (class version 2, type
// 2002) with the live-value flag (2) bound to the int variable "Frontend.Lobby.TimeLimitSeconds".
static const char* const TALMOR_LEVELDATA_MENU_VALUE_PAGE = "ServerPage4";
static const char* const TALMOR_LEVELDATA_MENU_TEXT_BOX = "ScoreText";
static const char* const TALMOR_LEVELDATA_MENU_CHECK_BOX = "LiveBox";

void Talmor_LevelData_WriteMenuValueWidgets(Kelto_Chunk_Stream& s);

void Talmor_LevelData_WriteMenuValuePageChunk(Kelto_Chunk_Stream& s);

void Talmor_LevelData_WriteMenuLevel(Kelto_Chunk_Stream& s);

// "Text\Menus_<language code>.klt": the file header, one "HTXT" chunk of version 2 (one string, the page ID,
// the buffer size; the string's hash, its length with its zero and its 16-bit characters; the
// source's name and an empty trailing block), the end.
std::vector<u8> Talmor_LevelData_BuildMenuTextFile();

#endif
