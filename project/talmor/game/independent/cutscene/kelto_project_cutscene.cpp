/*
 * Supplies the engine's cutscene hooks for this game: the class to create, the default field of
 * view and the subtitle choices. Loading runs the engine's reader first, then takes the extra word
 * of newer data.
 */
#include "project/talmor/game/independent/cutscene/kelto_project_cutscene.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{
const u32 LAST_VERSION_WITHOUT_GAME_WORD = 21;
const f32 DEFAULT_CAMERA_FOV_DEGREES = 46.692f;
const f32 PI = 3.14159265358979f;
} // namespace

Talmor_Cutscene::Talmor_Cutscene(const Kelto_String& xName) : Kelto_Cutscene(xName) {}

Talmor_Cutscene::~Talmor_Cutscene() {}

bool Talmor_Cutscene::ReadFromChunkStream(Kelto_Chunk_Stream& rxBody, u32 uVersion)
{
    if (!Kelto_Cutscene::ReadFromChunkStream(rxBody, uVersion))
        return false;
    // From version 22 on, one more u32 follows the engine's data; reading it moves the stream past
    // it.
    if (uVersion > LAST_VERSION_WITHOUT_GAME_WORD)
    {
        u32 uUnused = 0;
        rxBody >> uUnused;
    }
    return true;
}

// Every cutscene type is the game's one class.
Kelto_Cutscene* Project_CreateCutscene(s32, const Kelto_String& xName) { return KELTO_NEW Talmor_Cutscene(xName); }

// Converts degrees to radians: 46.692 becomes about 0.815.
f32 Project_GetDefaultCameraFOV() { return DEFAULT_CAMERA_FOV_DEGREES * PI / 180.0f; }

bool Project_ShowSubtitleCharacter(const Kelto_UnicodeChar*) { return true; }

u32 Project_GetSubtitleColour() { return 0xFFFFFFFFu; }
