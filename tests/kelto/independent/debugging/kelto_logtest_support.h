#ifndef KELTO_LOGTEST_SUPPORT_H
#define KELTO_LOGTEST_SUPPORT_H

// Points the log directory at a fresh temporary folder for one test and
// closes the files the test opened there, so tests neither see each other's
// logs nor use up the manager's 32 records.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_logfilemanager.h"

class Kelto_TempLogDirectory
{
public:
    Kelto_TempLogDirectory()
    {
        char szTemplate[] = "/tmp/kelto_logtest_XXXXXX";
        const char* szDirectory = mkdtemp(szTemplate);
        m_sDirectory = szDirectory ? szDirectory : "/tmp";
        m_sPrevious = Kelto_LogFile_GetDirectory();
        Kelto_LogFile_SetDirectory(m_sDirectory.c_str(), false);
    }
    ~Kelto_TempLogDirectory()
    {
        for (const char* szName : {"Assert!.txt", "debugger_output.txt"})
            CloseIfOpened(szName);
        for (const std::string& rsName : m_asExtra)
            CloseIfOpened(rsName.c_str());
        Kelto_LogFile_SetDirectory(m_sPrevious.c_str(), false);
        std::string sCommand = "rm -rf '" + m_sDirectory + "'";
        (void)std::system(sCommand.c_str());
    }
    // A file the test writes besides the assertion log and the debug output.
    void Track(const char* szName) { m_asExtra.push_back(szName); }
    std::string PathOf(const char* szName) const { return m_sDirectory + "/" + szName; }
    std::string Read(const char* szName) const
    {
        std::ifstream xFile(PathOf(szName), std::ios::binary);
        std::stringstream xText;
        xText << xFile.rdbuf();
        return xText.str();
    }
    bool Exists(const char* szName) const
    {
        struct stat xStat;
        return stat(PathOf(szName).c_str(), &xStat) == 0;
    }
    const std::string& GetDirectory() const { return m_sDirectory; }

private:
    void CloseIfOpened(const char* szName)
    {
        // A file that exists in the fresh folder was opened by the manager.
        if (Exists(szName))
            Kelto_LogFile_Manager::GetInstance().Close((std::string("logfiles\\") + szName).c_str());
    }
    std::string m_sDirectory;
    std::string m_sPrevious;
    std::vector<std::string> m_asExtra;
};

inline int Kelto_Occurrences(const std::string& rsText, const std::string& rsPart)
{
    int iCount = 0;
    for (std::size_t i = rsText.find(rsPart); i != std::string::npos; i = rsText.find(rsPart, i + 1))
        ++iCount;
    return iCount;
}

#endif
