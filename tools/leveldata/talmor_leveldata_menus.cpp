// Menus, the HUD's rounds and the loading screen's objectives. The parts it writes, and the levels
// that hold them: MenuPages (TestLevel92); ObjectiveInfo (TestLevel1); HUDRounds (TestLevel92).

#include "tools/leveldata/talmor_leveldata_levels.h"

namespace
{
// What every page chunk ends with after its commands (its flags 0x107, its timings), and the
// chunk's end.
void WriteMenuPageEnd(Kelto_Chunk_Stream& s)
{
    // The casts matter here as much as the values: each operand's type sets how many bytes go into
    // the stream, so turning a (u8)0 into 0u would move everything behind it.
    s << 0x107u;
    s << 0.0f << 0.0f;
    s << (u8)0 << (s32)500 << 0u;
    s << (u8)0 << 0.0f << 0.0f << 0.0f << 0.0f;
    // Both page writers leave their chunk open for this call, so nothing more can be added to the
    // page once it returns.
    s.EndChunk();
}
} // namespace

// Writes the run of fields that pages and widgets share, starting with the name. The caller puts
// its own leading words in front and its type's fields behind. A page passes the hash of its bare
// name as uID, while a widget passes the hash of its whole path, such as page/button.
void Talmor_LevelData_WriteMenuRootBlock(Kelto_Chunk_Stream& s, const char* szName, u32 uID,
                                         f32 fHeight)
{
    s << 27u;
    Talmor_LevelData_WriteMenuString(s, szName);
    s << 1.0f << 1.0f << 1.0f << 1.0f;
    // The edges go out as left, right, top, bottom, the order
    // Talmor_LevelData_WriteMenuElementHead uses too. The list's template passes a height of 20
    // and so gets 0, 640, 0, 20.
    s << 0.0f << 640.0f << 0.0f << fHeight;
    s << uID << 0x2u << 1u;
    s << 0u << 0u << (s32)0;
    s << 1u << 0u << 0u;
    s << (u8)0 << (u8)0 << 0u;
    s << 0u << 0u << 0.0f << 0.0f;
    s << (u8)0 << 0u << (u8)0 << (u8)0;
    s << 1.0f << (u8)0;
}

// Follows the root block of a widget and comes before the widget's child count. Pages do not write
// it. The two empty commands still take up their fields, because a command has no shorter form.
void Talmor_LevelData_WriteMenuWidgetBlock(Kelto_Chunk_Stream& s)
{
    s << 3u << 0u << 0u << 0u << 0u;
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    s << (u8)1 << (u8)0;
}

void Talmor_LevelData_WriteMenuAutoClickButton(Kelto_Chunk_Stream& s)
{
    s << 5u << 2001u;
    // The ID hashes the path from the page down, so renaming either the page or the button changes
    // it.
    const std::string sPath = std::string(TALMOR_LEVELDATA_MENU_PAGE) + "/" + TALMOR_LEVELDATA_MENU_BUTTON;
    Talmor_LevelData_WriteMenuRootBlock(s, TALMOR_LEVELDATA_MENU_BUTTON, Kelto_GetHashID(sPath.c_str()));
    Talmor_LevelData_WriteMenuWidgetBlock(s);
    s << 0u;
    s << (1u | 2u);
    // This hash equals the ID the second page writes for itself, because
    // Talmor_LevelData_WriteMenuPageChunkOf hashes the bare page name.
    // Talmor_LevelData_WriteMenuLevel writes that page as well, which gives the reference its
    // target.
    s << 2u << 1u << Kelto_GetHashID(TALMOR_LEVELDATA_MENU_SECOND_PAGE) << 16u << 0u << 1u;
    Talmor_LevelData_WriteMenuCommand(s, TALMOR_LEVELDATA_MENU_BUTTON_COMMAND, TALMOR_LEVELDATA_MENU_BUTTON_ARGUMENT);
    s << 0.0f << 3.0f;
}

// Adds three elements without a count of their own. TALMOR_LEVELDATA_MENU_MODEL_ELEMENT_COUNT has
// to agree with them, since the count in Talmor_LevelData_WriteMenuPageChildren is written before
// they are.
void Talmor_LevelData_WriteMenuModelElements(Kelto_Chunk_Stream& s)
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

void Talmor_LevelData_WriteMenuPageChildren(Kelto_Chunk_Stream& s)
{
    // The count precedes the children, and nothing checks it against them. Four element objects,
    // three model elements and the button follow, so the sum has to come to 8.
    s << TALMOR_LEVELDATA_MENU_ELEMENT_COUNT + TALMOR_LEVELDATA_MENU_MODEL_ELEMENT_COUNT + 1u;
    Talmor_LevelData_WriteMenuElementObjects(s);
    Talmor_LevelData_WriteMenuModelElements(s);
    Talmor_LevelData_WriteMenuAutoClickButton(s);
}

void Talmor_LevelData_WriteMenuListPageChildren(Kelto_Chunk_Stream& s)
{
    // The three paths nest: page/list, then /template, then /text. Each is hashed whole, so a
    // change to an outer name changes the IDs of everything inside it.
    const std::string sList = std::string(TALMOR_LEVELDATA_MENU_LIST_PAGE) + "/" + TALMOR_LEVELDATA_MENU_LIST;
    const std::string sTemplate = sList + "/" + TALMOR_LEVELDATA_MENU_LIST_TEMPLATE;
    const std::string sText = sTemplate + "/" + TALMOR_LEVELDATA_MENU_LIST_TEXT;
    // The first word is the page's child count, which a children callback must write itself: this
    // page holds just the list.
    s << 1u << 19u << 2010u;
    Talmor_LevelData_WriteMenuRootBlock(s, TALMOR_LEVELDATA_MENU_LIST, Kelto_GetHashID(sList.c_str()));
    Talmor_LevelData_WriteMenuWidgetBlock(s);
    s << 0u << 8u << 0.0f;
    s << 2u << 0u;
    s << 1u << 2u << 2011u;
    Talmor_LevelData_WriteMenuRootBlock(s, TALMOR_LEVELDATA_MENU_LIST_TEMPLATE, Kelto_GetHashID(sTemplate.c_str()), 20.0f);
    Talmor_LevelData_WriteMenuWidgetBlock(s);
    // The template has one child, the text element written next.
    s << 1u;
    Talmor_LevelData_WriteMenuElementHead(s, 1002, 12, TALMOR_LEVELDATA_MENU_LIST_TEXT, 0.0f, 0.0f, 200.0f, 20.0f);
    s << 3347807u << 0u << Kelto_GetHashID("\\fonts\\DefaultFont_14") << 1.0f << 0x8100u << 0.0f << 1.0f << 0.0f
      << 0.0f << 0u;
    s << (u8)0 << (u8)0;
    // The text is referred to by the hash of its full path. Its own head cannot supply that, as it
    // stores 0 where a root block stores the ID.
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

// Writes a complete page chunk: root block, children, an empty list, a string, four commands and
// the closing fields. A null init or de-init argument means no command at all, so its name is left
// empty along with its argument.
void Talmor_LevelData_WriteMenuPageChunkOf(Kelto_Chunk_Stream& s, const char* szName,
                                           void (*pfnChildren)(Kelto_Chunk_Stream&),
                                           const char* szInitArgument, const char* szDeInitArgument)
{
    s.BeginChunk(KELTO_CHUNK_ID('U', 'I', 'M', 'P'), 0, 0);
    s << 15u << 1u;
    Talmor_LevelData_WriteMenuRootBlock(s, szName, Kelto_GetHashID(szName));
    // A callback writes its child count before the children. Without one, the zero count has to be
    // written here, or the next field would be read as the count.
    if (pfnChildren)
        pfnChildren(s);
    else
        s << 0u;
    // An empty list. Talmor_LevelData_WriteMenuValuePageChunk puts a count of 1 and a widget's
    // hash in this same place.
    s << 0u;
    Talmor_LevelData_WriteMenuString(s, "");
    // The null checks are needed because Talmor_LevelData_WriteMenuString takes the length of
    // whatever it is given.
    Talmor_LevelData_WriteMenuCommand(s, szInitArgument ? "GUIMenu.RenderDebugBounds" : "", szInitArgument ? szInitArgument : "");
    Talmor_LevelData_WriteMenuCommand(s, szDeInitArgument ? "GUIMenu.RenderDebugBounds" : "",
                                      szDeInitArgument ? szDeInitArgument : "");
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    WriteMenuPageEnd(s);
}

void Talmor_LevelData_WriteMenuPageChunk(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteMenuPageChunkOf(s, TALMOR_LEVELDATA_MENU_PAGE, &Talmor_LevelData_WriteMenuPageChildren, "1", "0");
}

void Talmor_LevelData_WriteMenuSecondPageChunk(Kelto_Chunk_Stream& s)
{
    // With no callback and no arguments the page is a bare root with zero children and four empty
    // commands, enough to be the target of the first page's button.
    Talmor_LevelData_WriteMenuPageChunkOf(s, TALMOR_LEVELDATA_MENU_SECOND_PAGE, nullptr, nullptr, nullptr);
}

void Talmor_LevelData_WriteMenuListPageChunk(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteMenuPageChunkOf(s, TALMOR_LEVELDATA_MENU_LIST_PAGE, &Talmor_LevelData_WriteMenuListPageChildren,
                                          nullptr, nullptr);
}

// Declares the text page by name and hash. Talmor_LevelData_BuildMenuTextFile writes the same hash
// in front of its text, so both follow one constant.
void Talmor_LevelData_WriteMenuTextPageChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('U', 'I', 'T', 'P'), 0, 0);
    Talmor_LevelData_WriteMenuString(s, TALMOR_LEVELDATA_MENU_TEXT_PAGE);
    s << Kelto_GetHashID(TALMOR_LEVELDATA_MENU_TEXT_PAGE);
    s.EndChunk();
}

// Writes the text box and then the check box, the two children that the value page counts before
// calling this.
void Talmor_LevelData_WriteMenuValueWidgets(Kelto_Chunk_Stream& s)
{
    // The trailing slash is part of the prefix, so that adding a widget's name gives the same
    // page/widget path the value page hashes for its list.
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

// Follows the layout of Talmor_LevelData_WriteMenuPageChunkOf field by field, but has an entry in
// the list after the children, which that function leaves empty. A change to the page layout has
// to be made in both.
void Talmor_LevelData_WriteMenuValuePageChunk(Kelto_Chunk_Stream& s)
{
    const char* szName = TALMOR_LEVELDATA_MENU_VALUE_PAGE;
    s.BeginChunk(KELTO_CHUNK_ID('U', 'I', 'M', 'P'), 0, 0);
    s << 15u << 1u;
    Talmor_LevelData_WriteMenuRootBlock(s, szName, Kelto_GetHashID(szName));
    s << 2u;
    Talmor_LevelData_WriteMenuValueWidgets(s);
    // One entry, the text box's hash. It must be built from the same path as the ID in
    // Talmor_LevelData_WriteMenuValueWidgets to refer to that widget.
    s << 1u << Kelto_GetHashID((std::string(szName) + "/" + TALMOR_LEVELDATA_MENU_TEXT_BOX).c_str());
    Talmor_LevelData_WriteMenuString(s, "");
    // Four commands, as many as the other pages write, all empty here.
    for (int i = 0; i < 4; ++i)
        Talmor_LevelData_WriteMenuCommand(s, "", "");
    WriteMenuPageEnd(s);
}

void Talmor_LevelData_WriteMenuLevel(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteMenuPageChunk(s);
    Talmor_LevelData_WriteMenuSecondPageChunk(s);
    Talmor_LevelData_WriteMenuListPageChunk(s);
    Talmor_LevelData_WriteMenuValuePageChunk(s);
    Talmor_LevelData_WriteMenuTextPageChunk(s);
}

// Builds a whole file in memory: an 8-byte tag, one text chunk and a closing zero word outside the
// chunk.
std::vector<u8> Talmor_LevelData_BuildMenuTextFile()
{
    Kelto_Chunk_Memory_Stream s(256, true);
    // Exactly 8 bytes: five letters and three spaces, without the string's terminator.
    s.Write(8, "Kelto   ");
    // Counts the terminator as a character. A text of 4 characters gives 5 here and a size of 10
    // bytes below, at two bytes a character.
    const u32 uLength = (u32)std::strlen(TALMOR_LEVELDATA_MENU_TEXT_STRING) + 1;
    s.BeginChunk(KELTO_CHUNK_ID('H', 'T', 'X', 'T'), 2, 0);
    s << 1u << Kelto_GetHashID(TALMOR_LEVELDATA_MENU_TEXT_PAGE) << uLength * 2;
    s << Kelto_GetHashID(TALMOR_LEVELDATA_MENU_PAGE) << uLength;
    // Each character is widened to 16 bits. The step through u8 keeps one above 0x7F from being
    // sign-extended where char is signed: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (const char* pc = TALMOR_LEVELDATA_MENU_TEXT_STRING; *pc; ++pc)
        s << (u16)(u8)*pc;
    // The terminator that uLength already includes.
    s << (u16)0;
    Talmor_LevelData_WriteMenuString(s, "talmor_leveldata_menupages");
    s << 0u;
    s.EndChunk();
    s << 0u;
    return Talmor_LevelData_Bytes(s);
}

void Talmor_LevelData_WriteMenuString(Kelto_Chunk_Stream& s, const char* sz)
{
    // The length leaves out the terminator. The string must not be null, so callers pass "" where
    // there is no text.
    s.WriteChunkString(sz, (u32)std::strlen(sz));
}

// A command is a zero word and two strings. An empty one still writes all three, which keeps the
// fields after it in their places.
void Talmor_LevelData_WriteMenuCommand(Kelto_Chunk_Stream& s, const char* szName, const char* szArguments)
{
    s << 0u;
    Talmor_LevelData_WriteMenuString(s, szName);
    Talmor_LevelData_WriteMenuString(s, szArguments);
}

// Writes what every element starts with, and the caller must follow it at once with the fields of
// that type. The position and size are turned into edges: 300, 10, 160, 120 is stored as 300, 460,
// 10, 130.
void Talmor_LevelData_WriteMenuElementHead(Kelto_Chunk_Stream& s, u32 uType, u32 uVersion, const char* szName,
                                           float fX, float fY, float fWidth, float fHeight)
{
    // The stream takes the version before the type, the reverse of the parameters: a call with
    // 1003, 1 writes 1, 1003.
    s << uVersion << uType << 27u;
    Talmor_LevelData_WriteMenuString(s, szName);
    s << 1.0f << 1.0f << 1.0f << 1.0f << fX << fX + fWidth << fY << fY + fHeight << 0u << 0x43Fu << 1u;
    // Unused words and bytes, an empty condition list, no modifiers, animators or records.
    s << 0u << 0u << 0 << 1u << 0u << 0u << (u8)0 << (u8)0 << 0u;
    // Position modes, pivot, size flags, an unused word, no trigger, no commands, the scroll.
    s << 0u << 0u << 0.0f << 0.0f << (u8)0 << 0u << (u8)0 << (u8)0 << 1.0f << (u8)0;
    s << 5u << (u8)0;
}

// Writes four elements without a count, so that a caller can put them into a longer list under one
// count of its own.
void Talmor_LevelData_WriteMenuElementObjects(Kelto_Chunk_Stream& s)
{
    // Custom element (1007, version 0): render command, update command.
    Talmor_LevelData_WriteMenuElementHead(s, 1007, 0, "AnimatorInfo", 0.0f, 0.0f, 10.0f, 10.0f);
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    Talmor_LevelData_WriteMenuCommand(s, "GUIMenu.RenderAnimatorInfo", "1");
    s << 0u;
    // Image (1001, version 5): UVs, flags choice, name hash and name, tile, rotation, corners.
    Talmor_LevelData_WriteMenuElementHead(s, 1001, 5, "Picture", 10.0f, 10.0f, 64.0f, 64.0f);
    // The hash comes from the NoExtension function, while the string after it keeps its .tga
    // ending.
    s << 0.0f << 0.0f << 1.0f << 1.0f << (u8)0 << Kelto_GetHashID_NoExtension("\\GUI\\ServerPicture.tga");
    Talmor_LevelData_WriteMenuString(s, "\\GUI\\ServerPicture.tga");
    s << 0u << 0.0f << 0xFFFFFFFFu << 0xFFFFFFFFu << 0xFFFFFFFFu << 0xFFFFFFFFu << 0u;
    // Text (1002, version 12): page, text ID, font hash, scale, flags, scroll rate, line
    // spacing, offsets, the child list, no reveal, no depth-field settings.
    Talmor_LevelData_WriteMenuElementHead(s, 1002, 12, "Caption", 10.0f, 80.0f, 200.0f, 20.0f);
    // The list's template text writes the same body after its head, so a change to the text layout
    // has to be made in both places.
    s << 3347807u << 0u << Kelto_GetHashID("\\fonts\\DefaultFont_14") << 1.0f << 0x8100u << 0.0f << 1.0f << 0.0f
      << 0.0f << 0u;
    s << (u8)0 << (u8)0;
    // Status text (1005, version 5): font hash, scale, flags, the variable, two entries, the
    // child list, no reveal, no depth-field settings.
    Talmor_LevelData_WriteMenuElementHead(s, 1005, 5, "FocusState", 10.0f, 110.0f, 200.0f, 20.0f);
    s << Kelto_GetHashID("\\fonts\\DefaultFont_14") << 1.0f << 0u << 0u;
    Talmor_LevelData_WriteMenuString(s, "GUIMenu.FocusedPage");
    // The number of entries, which must match the two lines below.
    s << 2u;
    s << 1u << 0 << 3347807u << Kelto_GetHashID("NoPage") << 1.0f << 0.0f << 0.0f << 1.0f;
    s << 6u << 0 << 3347807u << Kelto_GetHashID("Page") << 0.0f << 1.0f << 0.0f << 1.0f;
    s << 0u << (u8)0 << (u8)0;
}

// The elements as a list by themselves. The first page calls
// Talmor_LevelData_WriteMenuElementObjects directly instead, because its count covers further
// children.
void Talmor_LevelData_WriteMenuElements(Kelto_Chunk_Stream& s)
{
    s << TALMOR_LEVELDATA_MENU_ELEMENT_COUNT;
    Talmor_LevelData_WriteMenuElementObjects(s);
}

// Pairs each message with the server as its destination, the wave first and the round stats
// second, in the order Talmor_LevelData_WriteHUDRounds writes their triggers.
std::vector<std::pair<u16, u32>> Talmor_LevelData_HUDRoundsBlocks()
{
    return {{(u16)TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION, (u32)KELTO_GUID_SERVER},
            {(u16)TALMOR_MSGID_DISPLAY_ROUND_STATS, (u32)KELTO_GUID_SERVER}};
}

void Talmor_LevelData_WriteHUDRounds(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_HUD_WAVE_TRIGGER_GUID, TALMOR_LEVELDATA_HUD_WAVE_BLOCK,
                                        TALMOR_LEVELDATA_HUD_WAVE_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_HUD_ROUND_STATS_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_HUD_ROUND_STATS_BLOCK, TALMOR_LEVELDATA_HUD_ROUND_STATS_ACTION);
}

void Talmor_LevelData_WriteObjectiveInfoChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('o', 'i', 'n', 'f'), 2, 0);
    // The 3 is the number of objectives and has to match the loop's bound.
    s << 3u << TALMOR_LEVELDATA_OBJECTIVES_REVEALED;
    for (u32 u = 0; u < 3; ++u)
    {
        const u32 uKey = TALMOR_LEVELDATA_OBJECTIVE_KEYS[u];
        // The third word is derived from the key: a key of 2 gives 0x0B1EC702. Only the middle
        // objective gets a 4 as its last word.
        s << uKey << 0x0033155Fu << (0x0B1EC700u + uKey) << (u == 1 ? 4u : 0u);
        // Only the middle objective has positions. The others store a zero count with no
        // coordinates behind it.
        const u32 uPositions = u == 1 ? TALMOR_LEVELDATA_OBJECTIVE_POSITIONS : 0u;
        s << uPositions;
        // The positions run along x one unit apart: (0, 0, 10), (1, 0, 10) and so on.
        for (u32 p = 0; p < uPositions; ++p)
            s << (f32)p << 0.0f << 10.0f;
    }
    s << 2u;
    // The multiplication binds tighter than <<, so player 1 writes 2, 0, 0, 0, 0, 1 and then its
    // index 1.
    for (u32 uPlayer = 0; uPlayer < 2; ++uPlayer)
        s << (f32)uPlayer * 2.0f << 0.0f << 0.0f << 0.0f << 0.0f << 1.0f << uPlayer;
    s.EndChunk();
}
