#ifndef KELTO_TEXTURE_MANAGEMENT_H
#define KELTO_TEXTURE_MANAGEMENT_H

// The table of every texture the engine knows, keyed by the hash of its name without the
// extension (letter case folded, '\' as '/'). Data files, materials, fonts, menus and tiles
// name textures by the index 0..2047 it hands out. Each index carries a load state or the
// resettable group its data was loaded in, a flag word and a data size; level resets and
// resource banks release textures group by group. While a data file loads, its own texture
// numbering converts to indices through the conversion list.
//
// Chunk readers run on the asynchronous loader's thread and the streaming thread reads
// indices, so every operation holds the table's recursive lock, lookups by hash included:
// the balanced tree rotates while the loader inserts.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

static const s32 KELTO_TEXTURE_NONE = -1;
static const s32 KELTO_TEXTURE_MAX_TEXTURES = 2048;

enum Kelto_Texture_State
{
    KELTO_TEXTURE_UNUSED = -1,
    KELTO_TEXTURE_NOT_LOADED = 0,
    KELTO_TEXTURE_LOADED_PERMANENT = 1,
    KELTO_TEXTURE_RESETTABLE_GROUP_COMMON = 2,
    KELTO_TEXTURE_RESETTABLE_GROUP_DEFAULT = 3,
    KELTO_TEXTURE_RESETTABLE_GROUP_CUTSCENE_DATA = 4,
    KELTO_TEXTURE_RESETTABLE_GROUP01 = 5,
    KELTO_TEXTURE_RESETTABLE_GROUP02 = 6,
    KELTO_TEXTURE_RESETTABLE_GROUP03 = 7,
};

class Kelto_Texture_Management
{
public:
    // Life cycle. Initialise starts texture streaming; Shutdown stops it.
    static void Initialise();
    static void Shutdown();
    // Level reset: keeps free indices and group 1, destroys the rest.
    static void ResetAll();
    // A resource bank's release: destroys the textures loaded in that group.
    static void ResetGroup(s32 iGroup);

    // Registers a texture by name: its index (the existing one for a known name), or -1 for
    // an empty name, a full table or a clash of hashes. rbIsNew tells whether it was added.
    static s32 LoadTexture(const char* szName, s32 iGroup, bool& rbIsNew);
    // LoadTexture in the current group.
    static s32 AddTexture(const char* szName, bool& rbIsNew);
    // The index of the texture with that name hash, -1 for none (and for 0).
    static s32 GetTextureIndex(u32 uHash);
    // The name as first given, null for no texture of that index.
    static const char* GetTextureName(s32 iIndex);
    static u32 GetTextureNameHash(s32 iIndex);
    static u32 GetTextureSize(s32 iIndex);
    static void SetTextureSize(s32 iIndex, u32 uBytes);
    static u32 GetTextureFlags(s32 iIndex);
    // -1 (no texture) is ignored; another index outside the table is reported and ignored.
    static void SetTextureFlags(s32 iIndex, u32 uFlags);
    static bool IsTextureLoaded(s32 iIndex);
    // The state or group of an index: KELTO_TEXTURE_UNUSED outside the table.
    static s32 GetTextureState(s32 iIndex);
    // Resource data supplies a registered texture: it joins the current group.
    static void SetTextureLoadedInCurrentGroup(s32 iIndex);
    // aszNames[index] = the name of every texture (the others are left as they are).
    static void GetTextureNames(const char* aszNames[KELTO_TEXTURE_MAX_TEXTURES]);
    static s32 GetTextureCount();
    static void DestroyTexture(s32 iIndex);
    static void DestroyAll();

    static s32 GetCurrentGroup();
    // A change of group first hands the textures registered meanwhile to the platform.
    static void SetCurrentGroup(s32 iGroup);
    // Loads a chunk file with the given group current.
    static bool LoadFileInGroup(const char* szPath, s32 iGroup);
    static void FlushNewTextures();
    // Whether textures were registered since the last flush.
    static bool HasNewTextures();

    // The file-local texture numbers of the data file loading now.
    static void SetConversionListSize(u32 uEntries);
    static s32 LoadTextureWithConversion(const char* szName, s32 iOriginalIndex, s32 iGroup);
    // The texture of a file-local number; -1 without a list or for a number outside it.
    static s32 ConvertIndex(s32 iOriginalIndex);

    // Debugging reports.
    static void DumpTextureReport(const char* szFileName = "TextureReport.txt", const char* szDirectory = "Logfiles\\");
    static void ListGroupTextures(s32 iGroup, Kelto_String& rxList);
    static const char* GetStateName(s32 iState);

    // Installs the texture readers' target (start-up).
    static void InstallChunkTarget();
};

// The name-lookup front that fonts, menus and the game use.
class Kelto_TextureManager
{
public:
    static s32 FindTextureByName(const char* szName);
};

#endif
