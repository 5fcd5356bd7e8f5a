#ifndef TALMOR_FRONTEND_DIFFICULTY_H
#define TALMOR_FRONTEND_DIFFICULTY_H

// The difficulty page: one of the three preset difficulties or a custom mix of AI, weapon
// and tactical difficulty, kept in the profile's set of the current game (single player or
// co-op) and handed to the game settings; its difficulty press starts the game (or, in a
// multiplayer game, moves on to the pre-game page). Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Talmor_FrontEnd_Difficulty
{
public:
    static constexpr u32 EASY = 0x002F6402u;
    static constexpr u32 MEDIUM = 0xBFBE8F75u;
    static constexpr u32 HARD = 0x0030C0EBu;
    static constexpr u32 PAGE_DIFFICULTY = 0xDD627DF8u;
    static constexpr u32 PAGE_AFTER_CUSTOM = 0xC8A2CE56u;
    static constexpr u32 PAGE_PREGAME = 0xE214AF19u;
    static constexpr u32 TEXT_TUTORIAL_QUESTION = 0x045F4763u;
    static constexpr u32 SLIDER_AI = 0x2F165D3Au;
    static constexpr u32 SLIDER_WEAPON = 0x82F166F5u;
    static constexpr u32 SLIDER_TACTICAL = 0x644E2AF5u;
    static constexpr u32 BUTTON_EASY = 0x4C39F923u;
    static constexpr u32 BUTTON_MEDIUM = 0xD2CBDB50u;
    static constexpr u32 BUTTON_HARD = 0x4C64395Au;
    static constexpr u32 BUTTON_CUSTOM_SINGLEPLAYER = 0xB424AEAAu;
    static constexpr u32 BUTTON_CUSTOM_COOP = 0x11C1C7B9u;
    static constexpr u32 TEXTPAGE_MENU = 0x0033155Fu;
    static constexpr u32 TEXT_EASY = 0x643B919Eu;
    static constexpr u32 TEXT_MEDIUM = 0x5175C611u;
    static constexpr u32 TEXT_HARD = 0x643CEE87u;
    // The profile's difficulty slots of one set: overall, AI, weapon, tactical.
    static constexpr u32 SLOT_OVERALL = 0;
    static constexpr u32 SLOT_AI = 1;
    static constexpr u32 SLOT_WEAPON = 2;
    static constexpr u32 SLOT_TACTICAL = 3;
    static constexpr u32 COOP_SET = 4;

    static void RegisterConsoleCommands();

    // Slider position 0, 1, 2 and the preset it stands for.
    static u32 PositionToHash(u32 uPosition);
    static u32 HashToPosition(u32 uHash);
    // The first of the profile's four slots of the current game's set.
    static u32 GetCurrentSetSlot();

    // Plays the selected mission (or the challenge level) as this machine's server.
    static void StartGame();
    // The answers to the tutorial question: tutorials off (yes) or on (no), then the game.
    static void OnTutorialQuestionYes();
    static void OnTutorialQuestionNo();
};

#endif
