#ifndef KELTO_CHUNK_RESOURCEFILE_H
#define KELTO_CHUNK_RESOURCEFILE_H

// Chunks that describe files rather than game objects, each read from the file handle:
//   "FNFO" versions 0-1, 16-byte header, flag bit 0: the file has a localised companion (its
//          path with the extension replaced by the current language's code), loaded at once;
//          body: a u32, and in version 1 four more bytes;
//   "RSCF" 28-byte header (u32 resource type, u32 subtype, u32 data size); body: the resource
//          name as a chunk string, then its data. Type 6 names a further data file, loaded at
//          once (flag bit 0: localised, its extension replaced by the language code);
//   "RSFL" 20-byte header; the body is skipped.
// And the module-index conversion for data that names environment modules by number.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_types.h"

static const u32 KELTO_CHUNK_FILEINFO_VERSION = 1;

struct Kelto_Chunk_FileInfo
{
    Kelto_Chunk_Header m_xHeader;

    static Kelto_Chunk_FileInfo FromHeader(const u32* puHeader);
    bool Process(s32 iFileHandle) const;
};

enum Kelto_ResourceFileType : u32
{
    KELTO_RESOURCEFILE_PLATFORM = 0,
    KELTO_RESOURCEFILE_UNUSED = 1,
    KELTO_RESOURCEFILE_TEXTURE = 2,
    KELTO_RESOURCEFILE_SOUND = 3,
    KELTO_RESOURCEFILE_SOUND_PROPERTIES = 4,
    KELTO_RESOURCEFILE_SOUND_MAPPING = 5,
    KELTO_RESOURCEFILE_DATA_FILE = 6,
};

struct Kelto_Chunk_ResourceFile
{
    // The names kept: a resource name and a nested data file's name.
    static const u32 NAME_BUFFER = 512;
    static const u32 DATA_FILE_NAME_BUFFER = 200;

    Kelto_Chunk_Header m_xHeader;
    u32 m_uResourceType;
    u32 m_uSubType;
    u32 m_uFileSize;

    static Kelto_Chunk_ResourceFile FromHeader(const u32* puHeader);
    // True for the types read here (a texture, a data file); false for the rest, whose data
    // the loader skips.
    bool Process(s32 iFileHandle) const;
    // Registers one texture with its data (uDataSize bytes at the handle's position), or
    // skips the data when the texture cannot be registered.
    static void AddTexture(s32 iFileHandle, u32 uDataSize, const char* szName, u32 uSubType, u32 uFlags);
};

struct Kelto_Chunk_ResourceFileList
{
    Kelto_Chunk_Header m_xHeader;
    u32 m_uUnused;

    static Kelto_Chunk_ResourceFileList FromHeader(const u32* puHeader);
    bool Process(s32 iFileHandle) const;
};

static_assert(sizeof(Kelto_Chunk_FileInfo) == 16 && sizeof(Kelto_Chunk_ResourceFile) == 28 &&
                  sizeof(Kelto_Chunk_ResourceFileList) == 20,
              "the file chunks' header records are file formats");

// Converts module indices of data exported against another module order. Without a
// conversion table (the program never fills one) indices pass unchanged.
class Kelto_Chunk_ModuleLinking
{
public:
    // The data is valid when its count matches the table's length, or without a table the
    // expected count; answers that validity, which ConvertModuleIndex then follows.
    static bool CheckModuleCount(s32 iCount, s32 iExpectedCount);
    // -1 after a failed check.
    static s32 ConvertModuleIndex(s32 iModuleIndex);
    // Null (or a count of 0) removes the table; the caller keeps the array alive.
    static void SetConversionTable(const s32* piTable, s32 iNumberOfModules);

private:
    static const s32* s_piConversionTable;
    static s32 s_iNumberOfModules;
    static bool s_bConversionValid;
};

#endif
