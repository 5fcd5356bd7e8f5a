#ifndef TALMOR_CHEAT_SYSTEM_H
#define TALMOR_CHEAT_SYSTEM_H

// The game's test switches: eight named on/off cheats, each a bool console variable
// "Cheat.<group>.<name>" whose storage is the cheat's value byte, so a console line, a
// configuration file or a menu switches it at once. Gameplay code asks IsCheatOn with the
// hash ID of the name; nothing is notified of a change.
//
// The registry lives only while a game runs: the game's loading state runs Initialise right
// after the level reset that starts it, and the game core's shutdown runs Shutdown (which takes
// the console variables away with the bytes) before the level reset that ends it. Between the
// two, the "Update Cheats" step runs Update each frame. Every value starts at 0 in every game.
//
// Main thread only; no lock. IsCheatOn is a search by halving over at most 16 sorted entries and
// allocates nothing.

#include "kelto/independent/core/kelto_types.h"

class Talmor_Cheat_System
{
public:
    // The hash IDs of the eight console names (Kelto_GetHashID, so letter case does not count).
    static constexpr u32 uCHEAT_GLOBAL_KILLALL = 0x0C096CB3u;          // "Cheat.Global.KillAll"
    static constexpr u32 uCHEAT_GLOBAL_KILLALLFOREVER = 0x80D32554u;   // "Cheat.Global.KillAllForever"
    static constexpr u32 uCHEAT_PLAYER_IMMUNITYTODAMAGE = 0xBCF30A48u; // "Cheat.Player.ImmunityToDamage"
    static constexpr u32 uCHEAT_PLAYER_INFINITEAMMO = 0x748AC734u;     // "Cheat.Player.InfiniteAmmo"
    static constexpr u32 uCHEAT_PLAYER_SILENTFOOTSTEPS = 0x16635532u;  // "Cheat.Player.SilentFootsteps"
    static constexpr u32 uCHEAT_PLAYER_INVISIBLE = 0xB902289Bu;        // "Cheat.Player.Invisible"
    static constexpr u32 uCHEAT_PLAYER_SHOWCOORDINATES = 0x745C0D4Cu;  // "Cheat.Player.ShowCoordinates"
    static constexpr u32 uCHEAT_AI_IMMUNITYTODAMAGE = 0xEA392A61u;     // "Cheat.AI.ImmunityToDamage"

    static constexpr u32 uMAX_CHEATS = 16;
    static constexpr u32 uNUM_GAME_CHEATS = 8;
    // The longest console name a cheat may have, terminator included.
    static constexpr u32 uMAX_NAME_LENGTH = 64;
    // The attacker of the kill-all damage when there is no local player.
    static constexpr u32 uNO_ATTACKER_GUID = 999u;
    static constexpr f32 fKILL_ALL_DAMAGE = 1000.0f;

    // The console names in registration order.
    static const Kelto_UnicodeChar* const s_awszGAME_CHEAT_NAMES[uNUM_GAME_CHEATS];

    // Reserves the 16 entries and registers the eight cheats, all off, with the console's
    // level lifetime and the operator's access.
    static void Initialise();
    // Adds one cheat bound to a new bool console variable of the name. True when it was
    // registered with its variable. False, with a report, for a key or console name already
    // there ("Cheat registered twice or duplicate names"), a full registry ("Too many cheats!";
    // nothing registered), a name too long for the registry, or a console that refuses the
    // variable ("Failed to add console var for cheat": the cheat stays registered, off, and no
    // console line can switch it).
    static bool RegisterCheat(u32 uKey, const Kelto_UnicodeChar* wszName, u8 ucInitial);
    // The cheat's value: 1 on, 0 off or when no cheat has the key (also outside a game).
    static u8 IsCheatOn(u32 uKey);
    // Any non-zero value switches the cheat on (stored as 1: the byte is a bool variable's
    // storage). Does nothing for an unknown key.
    static void SetCheat(u32 uKey, u8 ucValue);
    // The per-frame step: the two kill-all cheats ("Cheat.Global.KillAll" goes back to 0).
    static void Update();
    // Hands a request of 1000 damage to every living, active, hostile AI actor.
    static void KillAllEnemies();
    // Removes the cheats' console variables, frees the value bytes and releases the registry's
    // storage (capacity back to 0).
    static void Shutdown();

    // The registry's entries and reserved storage, for checks.
    static u32 GetNumCheats();
    static u32 GetCapacity();
    // The key of the entry at the index in key order; 0 past the end.
    static u32 GetKeyAt(u32 uIndex);
};

#endif
