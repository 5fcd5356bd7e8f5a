#ifndef TALMOR_MULTIPLAYER_GAMEMESSAGESYSTEM_H
#define TALMOR_MULTIPLAYER_GAMEMESSAGESYSTEM_H

// The short-lived lines of the multiplayer HUD and the lobby frontend: received chat lines
// and, in competitive games, one line per death. They live in small rings, drop out after
// five seconds in a game, and reach the menu scripts through console commands that take an
// index (0 the newest).

#include "kelto/independent/core/kelto_types.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"

struct Kelto_Chat_TextData;
class Kelto_Vector_3;

struct Talmor_GameMessage_Spam
{
    static constexpr u32 TEXT_LENGTH = 71;
    f32 m_fTime = 0.0f;
    Kelto_UnicodeChar m_wszText[TEXT_LENGTH] = {};
};

struct Talmor_GameMessage_Killed
{
    static constexpr u32 NAME_LENGTH = 32;
    static constexpr u32 EXTRA_INFO_LENGTH = 12;
    f32 m_fTime = 0.0f;
    Talmor_IconRect m_xKillerIcon;
    Kelto_UnicodeChar m_wszKillerName[NAME_LENGTH] = {};
    Kelto_UnicodeChar m_wszWeaponName[NAME_LENGTH] = {};
    Talmor_IconRect m_xDeathIcon;
    Talmor_IconRect m_xVictimIcon;
    Kelto_UnicodeChar m_wszVictimName[NAME_LENGTH] = {};
    Kelto_UnicodeChar m_wszExtraInfo[EXTRA_INFO_LENGTH] = {};
};

// One side of a death as the killed line shows it.
struct Talmor_KilledParty
{
    const Kelto_UnicodeChar* wszName = nullptr;
    const Talmor_IconRect* pxIcon = nullptr;
    // Null when the player has no actor.
    const Kelto_Vector_3* pxPosition = nullptr;
    const Kelto_UnicodeChar* wszWeaponName = nullptr;
};

class Talmor_Multiplayer_GameMessageSystem
{
public:
    static constexpr u32 ICON_TEXTURE_HASH = 0xB9C5B2C3;
    static constexpr u32 FRONTEND_LOG_SIZE = 50;
    static constexpr u32 CHAT_LINES = 6;
    static constexpr u32 KILLED_LINES = 8;
    static constexpr f32 LINE_LIFETIME = 5.0f;

    enum DeathKind : u32
    {
        DEATH_OWN_ACTOR = 0,
        DEATH_PROJECTILE = 1,
        DEATH_OWN_PROJECTILE = 2,
        DEATH_OTHER_PLAYER = 6,
        DEATH_TRAP = 7,
        NUM_DEATH_KINDS = 8,
    };

    static void RegisterConsoleCommands();
    static void Initialise();
    static void Shutdown();
    static void Update();
    static bool IsActive();

    static void OnPlayerKilled(u32 uSourceGuid, u32 uVictimGuid);
    static void OnChatLine(const Kelto_Chat_TextData* pxEntry);
    static void AddSpamMessage(const Kelto_UnicodeChar* wszText);
    static void AddKilledMessage(const Talmor_ClientEntity_PlayerInfo* pxKiller,
                                 const Talmor_ClientEntity_PlayerInfo* pxVictim, u32 uKind);
    // pxKiller null: no killer.
    static void AddKilledMessage(const Talmor_KilledParty* pxKiller, const Talmor_KilledParty& rxVictim, u32 uKind);
    static void PushKilledMessage(const Talmor_GameMessage_Killed& rxMessage);

    static const Talmor_IconRect& GetDeathIcon(u32 uKind);
    static const Talmor_IconRect& GetDefaultIcon();

    // The rings of the current mode; null when absent. Index 0 is the newest.
    static u32 GetNumSpamMessages();
    static const Talmor_GameMessage_Spam* GetSpamMessage(u32 uIndex);
    static u32 GetNumKilledMessages();
    static const Talmor_GameMessage_Killed* GetKilledMessage(u32 uIndex);
};

#endif
