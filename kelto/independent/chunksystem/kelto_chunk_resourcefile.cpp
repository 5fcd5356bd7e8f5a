/*
 * Reads the chunks that describe a resource file, carry a resource inside it or name further
 * files. Registered callbacks copy the header into a record, whose Process reads the body through
 * a stream limited to the chunk's size. Two paths start a nested load: the localised companion of
 * the current file, and a data file named by a chunk. Textures are registered by name, while their
 * data is skipped or left to a platform hook. Module index conversion stands apart and works on
 * static state shared by its three methods.
 */
#include "kelto/independent/chunksystem/kelto_chunk_resourcefile.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_localisedtext.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/pc-cli/rendering/kelto_platform_scenehooks.h"

namespace
{

// Copies the full size of the record, so puHeader must hold the record's own fields as well as the
// common header.
template <class TRecord> TRecord RecordFromHeader(const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool ReadFileInfo(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_FileInfo::FromHeader(puHeader).Process(iFileHandle);
}
bool ReadResourceFile(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_ResourceFile::FromHeader(puHeader).Process(iFileHandle);
}
bool ReadResourceFileList(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_ResourceFileList::FromHeader(puHeader).Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xFileInfo(KELTO_CHUNK_ID('F', 'N', 'F', 'O'), &ReadFileInfo);
const Kelto_Chunk_ReaderRegistrar g_xResourceFile(KELTO_CHUNK_ID('R', 'S', 'C', 'F'), &ReadResourceFile);
const Kelto_Chunk_ReaderRegistrar g_xResourceFileList(KELTO_CHUNK_ID('R', 'S', 'F', 'L'), &ReadResourceFileList);

// The signed comparison gives an empty body for a negative size or one smaller than the record,
// where a plain unsigned subtraction would wrap to a huge count. With a 16-byte record, size 12
// gives 0 and size 24 gives 8.
u32 BodyBytes(const Kelto_Chunk_Header& rxHeader, u32 uRecordBytes)
{
    return rxHeader.m_iSize > (s32)uRecordBytes ? static_cast<u32>(rxHeader.m_iSize) - uRecordBytes : 0;
}

// The two failures are kept apart because a missing extension is an ordinary case that is passed
// over quietly, while a path that is too long gets reported.
enum LocaliseResult
{
    LOCALISE_NO_EXTENSION,
    LOCALISE_DONE,
    LOCALISE_TOO_LONG,
};

// Replaces the extension of the path's file name (the text after its last '.') by the
// current language's code; a name without one gains '.' and the code when bAppend is set.
// The path is unchanged unless the result fits uCapacity with its zero.
LocaliseResult LocalisePath(char* szPath, u32 uCapacity, bool bAppend)
{
    const size_t uLength = std::strlen(szPath);
    // Starts at the terminating zero, which is where the '.' goes when a name without an extension
    // gains one.
    size_t uDot = uLength;
    bool bHasExtension = false;
    // Only the file name's own '.': one in a folder name ("./levels/a") is no extension.
    for (size_t u = uLength; u-- > 0;)
    {
        if (szPath[u] == '/' || szPath[u] == '\\')
            break;
        if (szPath[u] == '.')
        {
            uDot = u;
            bHasExtension = true;
            break;
        }
    }
    if (!bHasExtension && !bAppend)
        return LOCALISE_NO_EXTENSION;
    const char* szCode = Kelto_LocalisedText::GetCurrentLanguageCode();
    const size_t uCodeLength = std::strlen(szCode);
    // Counts the '.' and the terminating zero. For "a/b.dat" and a two-letter code the dot is at
    // 3, so 3 + 1 + 2 + 1 = 7 bytes are needed. Testing before the first write is what keeps the
    // path unchanged on failure.
    if (uDot + 1 + uCodeLength + 1 > uCapacity)
        return LOCALISE_TOO_LONG;
    szPath[uDot] = '.';
    // The code's own zero is copied too, which cuts off the rest of a longer old extension.
    std::memcpy(szPath + uDot + 1, szCode, uCodeLength + 1);
    return LOCALISE_DONE;
}

void LoadLocalisedCompanion(s32 iFileHandle)
{
    char acLocalisedFilename[KELTO_FILEACCESS_NAME_LENGTH];
    const char* szFilename = Kelto_FileAccess::GetFileName(iFileHandle);
    // The file layer keeps 255 characters of a name: a name that long may have lost its end.
    if (std::strlen(szFilename) + 1 >= sizeof(acLocalisedFilename))
    {
        KELTO_ASSERTF(false, "The path of %s is too long to name its localised file; none is loaded", szFilename);
        return;
    }
    std::strcpy(acLocalisedFilename, szFilename);
    // Nothing is appended here, so a file without an extension has no companion and the function
    // ends without a message.
    const LocaliseResult eResult = LocalisePath(acLocalisedFilename, sizeof(acLocalisedFilename), false);
    if (eResult == LOCALISE_TOO_LONG)
    {
        KELTO_ASSERTF(false, "The localised file of %s would have a path too long; none is loaded", szFilename);
        return;
    }
    // A localised file naming itself, as its own information chunk does, loads nothing.
    if (eResult == LOCALISE_DONE && std::strcmp(acLocalisedFilename, szFilename) != 0)
        Kelto_Chunk_LoadFile(acLocalisedFilename);
}

void LoadDataFile(s32 iFileHandle, const char* szName, bool bLocalised)
{
    char acFilename[Kelto_Chunk_ResourceFile::DATA_FILE_NAME_BUFFER];
    if (std::strlen(szName) >= sizeof(acFilename))
    {
        KELTO_ASSERTF(false, "Resource file: the data file name %s is too long; it is not loaded", szName);
        return;
    }
    std::strcpy(acFilename, szName);
    // Works on the local copy before the language code goes in, so LocalisePath measures the path
    // as this call leaves it.
    Kelto_Chunk_MatchPathToLoadingFile(iFileHandle, acFilename);
    // With bAppend set, a name without an extension is localised too: with the code "en",
    // "levels/a" becomes "levels/a.en".
    if (bLocalised && LocalisePath(acFilename, sizeof(acFilename), true) == LOCALISE_TOO_LONG)
    {
        KELTO_ASSERTF(false, "Resource file: the localised name of data file %s is too long; it is not loaded", szName);
        return;
    }
    // Whatever the nested load gives, this chunk was read; its loader reports its own failures.
    Kelto_Chunk_LoadFile(acFilename);
}

} // namespace

Kelto_Chunk_FileInfo Kelto_Chunk_FileInfo::FromHeader(const u32* puHeader)
{
    return RecordFromHeader<Kelto_Chunk_FileInfo>(puHeader);
}

bool Kelto_Chunk_FileInfo::Process(s32 iFileHandle) const
{
    KELTO_ASSERT(m_xHeader.m_uVersion <= KELTO_CHUNK_FILEINFO_VERSION, "Unknown chunk version");
    // Bit 0 asks for the localised companion. It is loaded before this chunk's body is read, and
    // so ahead of the chunks that follow in this file.
    if (m_xHeader.m_uFlags & 1)
        LoadLocalisedCompanion(iFileHandle);
    Kelto_Chunk_Body_Stream xBody(iFileHandle, BodyBytes(m_xHeader, sizeof(*this)));
    u32 uUnused = 0;
    xBody >> uUnused;
    if (m_xHeader.m_uVersion >= 1)
        xBody.Skip(4);
    return true;
}

Kelto_Chunk_ResourceFile Kelto_Chunk_ResourceFile::FromHeader(const u32* puHeader)
{
    return RecordFromHeader<Kelto_Chunk_ResourceFile>(puHeader);
}

bool Kelto_Chunk_ResourceFile::Process(s32 iFileHandle) const
{
    Kelto_Chunk_Body_Stream xBody(iFileHandle, BodyBytes(m_xHeader, sizeof(*this)));
    char acName[NAME_BUFFER];
    // Ended beforehand so that the messages below have a valid string even if no name is read.
    acName[0] = 0;
    xBody.ReadString(acName, sizeof(acName));
    // Load tracing ("resourcefile loaded: ..." to loads.txt) has no switch here and stays off.

    switch (m_uResourceType)
    {
    case KELTO_RESOURCEFILE_PLATFORM:
        // The platform's resource loader reads nothing on this platform.
        return false;
    case KELTO_RESOURCEFILE_UNUSED:
        return false;
    case KELTO_RESOURCEFILE_TEXTURE:
        // An empty texture is reported but counts as read, since there is no data to step over.
        if (m_uFileSize == 0)
        {
            KELTO_ASSERTF(false, "Resource file texture %s is of 0 size.", acName);
            return true;
        }
        // The size is held against what the chunk has left after the name, because AddTexture
        // moves the file handle directly and xBody's limit does not apply there.
        if (m_uFileSize > xBody.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "Resource file texture %s: %u bytes of data do not fit the %u bytes left of the chunk",
                          acName, m_uFileSize, xBody.GetBytesLeft());
            return false;
        }
        AddTexture(iFileHandle, m_uFileSize, acName, m_uSubType, m_xHeader.m_uFlags);
        return true;
    case KELTO_RESOURCEFILE_SOUND:
        // The audio system's resource loader (Kelto_Audio_System::LoadResource) reads nothing
        // on this platform and answers false.
        return false;
    case KELTO_RESOURCEFILE_SOUND_PROPERTIES:
        KELTO_ASSERT(false, "Sound properties chunks are obsolete");
        return false;
    case KELTO_RESOURCEFILE_SOUND_MAPPING:
        KELTO_ASSERT(false, "Sound mapping chunks are obsolete");
        return false;
    case KELTO_RESOURCEFILE_DATA_FILE:
        LoadDataFile(iFileHandle, acName, (m_xHeader.m_uFlags & 1) != 0);
        return true;
    default:
        KELTO_ASSERT(false, "Unknown Resource Type");
        return false;
    }
}

// Both early returns skip the texture's bytes on the file handle, and the last path hands them to
// the platform hook. A new early return must skip them too, or the data would be read as whatever
// comes next.
void Kelto_Chunk_ResourceFile::AddTexture(s32 iFileHandle, u32 uDataSize, const char* szName, u32 uSubType, u32 uFlags)
{
    const char* szTrimmed = szName;
    while (*szTrimmed == ' ' || *szTrimmed == '\t')
        ++szTrimmed;
    // The texture's name follows a 9-character prefix; a name no longer than that names none.
    bool bIsNew = false;
    // Leading blanks are not counted. Ten characters leave a one-character texture name, and nine
    // or fewer go straight to the failure below.
    const s32 iTexture =
        std::strlen(szTrimmed) > 9 ? Kelto_Texture_Management::AddTexture(szTrimmed + 9, bIsNew) : KELTO_TEXTURE_NONE;
    if (iTexture == KELTO_TEXTURE_NONE)
    {
        KELTO_ASSERTF(false, "Failed to add texture \"%s\" from resource-file.", szName);
        Kelto_FileAccess::Skip(iFileHandle, (s32)uDataSize, false);
        return;
    }
    // Combined with the flags already set, so a known texture keeps its own. This comes before the
    // loaded test so that it also applies when the data is then skipped.
    if (uSubType != 0)
        Kelto_Texture_Management::SetTextureFlags(iTexture, Kelto_Texture_Management::GetTextureFlags(iTexture) | uSubType);
    if (Kelto_Texture_Management::IsTextureLoaded(iTexture))
    {
        Kelto_FileAccess::Skip(iFileHandle, (s32)uDataSize, false);
        return;
    }
    Kelto_Texture_Management::SetTextureLoadedInCurrentGroup(iTexture);
    Platform_SkipTextureDataHook(iFileHandle, uDataSize, iTexture, uFlags);
    Kelto_Texture_Management::SetTextureSize(iTexture, uDataSize);
}

Kelto_Chunk_ResourceFileList Kelto_Chunk_ResourceFileList::FromHeader(const u32* puHeader)
{
    return RecordFromHeader<Kelto_Chunk_ResourceFileList>(puHeader);
}

bool Kelto_Chunk_ResourceFileList::Process(s32 iFileHandle) const
{
    Kelto_Chunk_Body_Stream xBody(iFileHandle, BodyBytes(m_xHeader, sizeof(*this)));
    // The whole list is passed over in one step, so nothing here depends on its layout.
    xBody.Skip(xBody.GetBytesLeft());
    return true;
}

// Borrowed from the caller of SetConversionTable, who must keep the table alive while it is set.
const s32* Kelto_Chunk_ModuleLinking::s_piConversionTable = nullptr;
s32 Kelto_Chunk_ModuleLinking::s_iNumberOfModules = 0;
// Holds the result of the latest CheckModuleCount; it starts true, so indices can be converted
// before any check.
bool Kelto_Chunk_ModuleLinking::s_bConversionValid = true;

// With a table set, the count must equal the table's size and iExpectedCount is ignored. The
// outcome is remembered: after a mismatch ConvertModuleIndex answers -1 for every index until a
// later check succeeds.
bool Kelto_Chunk_ModuleLinking::CheckModuleCount(s32 iCount, s32 iExpectedCount)
{
    if (!s_piConversionTable)
    {
        s_bConversionValid = iCount == iExpectedCount;
        KELTO_ASSERT(s_bConversionValid, "Unexpected number of modules");
    }
    else
    {
        s_bConversionValid = iCount == s_iNumberOfModules;
        KELTO_ASSERT(s_bConversionValid, "Module index conversion data not valid.");
    }
    return s_bConversionValid;
}

s32 Kelto_Chunk_ModuleLinking::ConvertModuleIndex(s32 iModuleIndex)
{
    if (!s_bConversionValid)
        return -1;
    // The unsigned cast handles negative indices together with those above 0xFFFF: -1 becomes
    // 0xFFFFFFFF and is returned as it is. What gets past this line is 0 to 65535, so only the
    // upper bound is left to test.
    if (static_cast<u32>(iModuleIndex) > 0xFFFF || !s_piConversionTable)
        return iModuleIndex;
    if (iModuleIndex >= s_iNumberOfModules)
    {
        // Outside the table there is nothing to convert to: no module.
        KELTO_ASSERT(false, "Module index out of range");
        return -1;
    }
    return s_piConversionTable[iModuleIndex];
}

void Kelto_Chunk_ModuleLinking::SetConversionTable(const s32* piTable, s32 iNumberOfModules)
{
    // A null table and a count of 0 or less both mean no table. Pointer and count are cleared
    // together, which lets the other methods test the pointer alone.
    const bool bTable = piTable && iNumberOfModules > 0;
    s_piConversionTable = bTable ? piTable : nullptr;
    s_iNumberOfModules = bTable ? iNumberOfModules : 0;
}
