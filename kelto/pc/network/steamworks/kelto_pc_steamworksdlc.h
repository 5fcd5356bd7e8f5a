#ifndef KELTO_PC_STEAMWORKSDLC_H
#define KELTO_PC_STEAMWORKSDLC_H

// Downloadable content installed through the game platform: one folder per content
// application ID, "DLC/<id>/", whose enciphered file list "FileList.dat" names the game
// paths the content provides. The lists fill the content system's file table, and while
// the platform runs every listed path is redirected into its content folder.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_PC_SteamDlcInstalled;

class Kelto_PC_SteamworksDLC
{
public:
    static constexpr u32 MAX_FILELIST_BYTES = 32768;
    // Version word, MD5 digest, application ID and entry count.
    static constexpr u32 FILELIST_HEADER_BYTES = 28;
    static constexpr u32 FILELIST_VERSION = 1;

    static void RegisterInstalledCallback();
    static void UnregisterInstalledCallback();
    static void OnDlcInstalled(Kelto_PC_SteamDlcInstalled* pxNotice);

    // Empties the content system's file table, then reads the list of every content ID.
    static void ReadAllFileLists();
    // One list file; false when it is missing or refused (it then adds nothing).
    static bool ReadFileList(const char* szPath);
    // A whole list file held in memory; the buffer is deciphered in place.
    static bool ReadFileListBytes(u8* pucBytes, u32 uSize, const char* szPath);

    // The path with "\" turned into "/", and in "DLC/<id>/" when a list names it.
    static void RedirectPath(const char* szPath, char* pcOut, u32 uOutSize);

    static u32 GetNumContentIDs();
    static u32 GetContentID(u32 uIndex);
    static bool GetContentFolder(u32 uContentID, char* pcOut, u32 uOutSize);

    static void Update();
    static void Shutdown();
};

#endif
