#ifndef TALMOR_FRONTEND_INGAME_GAMEOVER_H
#define TALMOR_FRONTEND_INGAME_GAMEOVER_H

// The game-over page after a failed level: its subtitle is the text the mission end stored.

class Talmor_FrontEnd_GameOver
{
public:
    static void RegisterConsoleCommands();
};

#endif
