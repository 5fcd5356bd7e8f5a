#ifndef KELTO_DLC_SYSTEM_H
#define KELTO_DLC_SYSTEM_H

// Downloadable content: the table of game paths that installed packages provide, the
// loading of the content data files under "DLCData\" into their own resource bank,
// and the retail units read from "DLRU" chunks. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_DLC_RetailUnit;
class Kelto_DLC_NamedObjectRegistration;

// A path of the file table: the platform's first word and the package providing it.
struct Kelto_DLC_FileRecord
{
    u32 uValue;
    u32 uContentID;
};

class Kelto_DLC_System
{
public:
    static constexpr u32 RESOURCE_BANK_HASH = 99547;

    static void Initialise();
    static void Shutdown();
    static void ResetForLevel();

    // File table, keyed by the hash ID of a relative path (case and slash kind ignored).
    static void RebuildFileTable();
    static void ClearFileTable();
    // One leading "/" or "\" is skipped.
    static bool IsDLCFile(const char* szPath);
    static bool IsDLCFileHash(u32 uHash);
    static u32 GetFileRecordValue(const char* szPath);
    static const Kelto_DLC_FileRecord* FindDLCFile(const char* szPath);
    // Adds a path's record unless the path is listed already (the first record stays).
    static bool AddFileRecord(u32 uPathHash, const Kelto_DLC_FileRecord& rxRecord);
    static u32 GetNumFileRecords();

    static void LoadResources();
    static void LoadAssets();
    static bool LoadFile(const char* szPath);
    static void OpenStore();

    // Retail units: false when a unit of that blueprint type is listed already.
    static bool AddRetailUnit(Kelto_DLC_RetailUnit* pxUnit);
    static Kelto_DLC_RetailUnit* FindRetailUnit(u32 uBlueprintTypeHash);
    static u32 GetNumRetailUnits();
    static void UnloadNamedObjects();
    static void LoadTextPages();
    static void RegisterRetailUnits();

private:
    friend class Kelto_DLC_RetailUnit;
    friend class Kelto_DLC_NamedObjectRegistration;
    static void UnlinkRetailUnit(Kelto_DLC_RetailUnit* pxUnit);
    static void RunUnloadCallbacks();
    static void LoadFilesWithExtension(const char* szExtension);
};

#endif
