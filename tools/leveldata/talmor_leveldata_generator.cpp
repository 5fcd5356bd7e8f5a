// Writes the level data the server reads at start-up into a data folder (the server's
// working directory): "DLCData/levels.mdat" with the level metadata and the level file
// "envs/<Environment>/<Mission>.pc" of each level, with the files a level loads from inside it,
// the game's default font file "fonts/dfont.klt" and, for the test levels, the levels that carry
// only a navigation graph of an older version.
//
// Usage: talmor_leveldata_generator [--operator] <data folder>
// --operator writes only the levels an operator hosts; without it every level is written.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"
#include "tools/leveldata/talmor_leveldata_levels.h"

namespace
{
bool WriteFile(const std::filesystem::path& xPath, const std::vector<u8>& aucBytes)
{
    std::error_code xError;
    std::filesystem::create_directories(xPath.parent_path(), xError);
    // Written beside the target and renamed over it, so a server never reads half a file.
    const std::filesystem::path xTemporary = xPath.string() + ".tmp";
    {
        std::ofstream xFile(xTemporary, std::ios::binary | std::ios::trunc);
        xFile.write(reinterpret_cast<const char*>(aucBytes.data()), (std::streamsize)aucBytes.size());
        if (!xFile)
        {
            std::fprintf(stderr, "cannot write %s\n", xTemporary.string().c_str());
            return false;
        }
    }
    std::filesystem::rename(xTemporary, xPath, xError);
    if (xError)
    {
        std::fprintf(stderr, "cannot write %s\n", xPath.string().c_str());
        return false;
    }
    return true;
}

void RemoveFile(const std::filesystem::path& xPath)
{
    std::error_code xError;
    std::filesystem::remove(xPath, xError);
}
} // namespace

int main(int iArgc, char** ppcArgv)
{
    const bool bOperatorLevels = iArgc == 3 && std::strcmp(ppcArgv[1], "--operator") == 0;
    if (iArgc != 2 && !bOperatorLevels)
    {
        std::fprintf(stderr, "usage: %s [--operator] <data folder>\n", ppcArgv[0]);
        return 2;
    }
    const std::filesystem::path xRoot(ppcArgv[iArgc - 1]);
    Kelto_Blueprint_System::Initialise();
    Talmor_LevelData_LoadActorCollisionProxies();
    std::vector<Talmor_LevelData_Level> axLevels = Talmor_LevelData_DefaultLevels();
    if (bOperatorLevels)
    {
        // What an earlier build wrote of the test levels goes: the folder holds what an operator hosts.
        for (const Talmor_LevelData_Level& rxLevel : axLevels)
            if (!rxLevel.bOperator)
            {
                RemoveFile(xRoot / "envs" / rxLevel.sEnvironment / (rxLevel.sMission + ".pc"));
                for (const auto& rxNested : Talmor_LevelData_BuildNestedFiles(rxLevel))
                    RemoveFile(xRoot / rxNested.first);
            }
        for (const auto& rxLevelFile : Talmor_LevelData_BuildNavigationLevelFiles())
            RemoveFile(xRoot / rxLevelFile.first);
        std::erase_if(axLevels, [](const Talmor_LevelData_Level& rxLevel) { return !rxLevel.bOperator; });
    }
    bool bWritten = WriteFile(xRoot / "DLCData" / "levels.mdat", Talmor_LevelData_BuildMetadataFile(axLevels));
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
    {
        bWritten = WriteFile(xRoot / "envs" / rxLevel.sEnvironment / (rxLevel.sMission + ".pc"),
                             Talmor_LevelData_BuildLevelFile(rxLevel)) &&
                   bWritten;
        for (const auto& rxNested : Talmor_LevelData_BuildNestedFiles(rxLevel))
            bWritten = WriteFile(xRoot / rxNested.first, rxNested.second) && bWritten;
    }
    bWritten = WriteFile(xRoot / "fonts" / "dfont.klt", Talmor_LevelData_BuildDefaultFontFile()) && bWritten;
    bWritten = WriteFile(xRoot / "fonts" / "PrimitiveRenderFonts.klt", Talmor_LevelData_BuildPrimitiveRenderFontFile()) &&
               bWritten;
    // The older navigation graphs are test data: no operator hosts them.
    if (!bOperatorLevels)
        for (const auto& rxLevelFile : Talmor_LevelData_BuildNavigationLevelFiles())
            bWritten = WriteFile(xRoot / rxLevelFile.first, rxLevelFile.second) && bWritten;
    Talmor_CollisionDescriptor::Clear();
    Kelto_Blueprint_System::Shutdown();
    return bWritten ? 0 : 1;
}
