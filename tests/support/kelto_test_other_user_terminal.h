#ifndef KELTO_TEST_OTHER_USER_TERMINAL_H
#define KELTO_TEST_OTHER_USER_TERMINAL_H

// A terminal root made, written by a child that gave up root's rights (as a server run with
// setpriv or sudo -u in root's terminal): the child cannot open the terminal again for writes
// that never wait, and it is not its controlling terminal. Nobody reads the terminal until the
// child reports that it has written everything, so a write that waits for the reader holds the
// child up; the parent is the watchdog that finds it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "kelto/independent/core/kelto_types.h"

class Kelto_TestOtherUserTerminal
{
public:
    // How the child is given the terminal: as the handle Terminal() only, or as its standard
    // error too.
    enum class Use
    {
        Handle,
        StandardError
    };

    Kelto_TestOtherUserTerminal() = default;
    Kelto_TestOtherUserTerminal(const Kelto_TestOtherUserTerminal&) = delete;
    Kelto_TestOtherUserTerminal& operator=(const Kelto_TestOtherUserTerminal&) = delete;
    // A test that ends early leaves no child writing on, and no zombie.
    ~Kelto_TestOtherUserTerminal()
    {
        if (m_iChild > 0)
        {
            kill(m_iChild, SIGKILL);
            waitpid(m_iChild, nullptr, 0);
        }
        for (int iHandle : {m_iMaster, m_iTerminal, m_aiReport[0], m_aiReport[1], m_aiStop[0], m_aiStop[1]})
            if (iHandle >= 0)
                close(iHandle);
    }

    // For the child: the terminal's end it writes to.
    int Terminal() const { return m_iTerminal; }

    // For the child: it has written everything and the parent may read; uReport is handed back
    // by Run.
    void Report(u32 uReport) const
    {
        if (write(m_aiReport[1], &uReport, sizeof(uReport)) != sizeof(uReport))
            _exit(4);
    }

    // For the child, after it reported: whether the parent has read all it wanted. Waits a
    // millisecond at most, so that the child goes on writing while the reader catches up.
    bool StopAsked() const
    {
        pollfd xStop = {m_aiStop[0], POLLIN, 0};
        return poll(&xStop, 1, 1) != 0;
    }

    // Runs pfnChild in a child of user and group 65534 and waits up to 60 s for its report.
    // False when the test ends here: skipped (not root, or no unprivileged user kept from the
    // terminal) or failed (szHeldUp, when no report came in time).
    bool Run(Use eUse, const char* szHeldUp, const std::function<void()>& pfnChild, u32& ruReport)
    {
        Start(eUse, szHeldUp, pfnChild, ruReport);
        return m_bReported;
    }

    // Appends what the terminal shows next, waiting up to 30 s for it; false when nothing more
    // came.
    bool ReadMore(std::string& rsShown) const
    {
        pollfd xRead = {m_iMaster, POLLIN, 0};
        if (poll(&xRead, 1, 30000) != 1)
            return false;
        char acBuffer[4096];
        const ssize_t iBytes = read(m_iMaster, acBuffer, sizeof(acBuffer));
        if (iBytes <= 0)
            return false;
        rsShown.append(acBuffer, static_cast<size_t>(iBytes));
        return true;
    }

    // Takes the first whole line (without its '\n') off rsShown; a line still arriving stays.
    static bool TakeWholeLine(std::string& rsShown, std::string& rsLine)
    {
        const size_t uEnd = rsShown.find('\n');
        if (uEnd == std::string::npos)
            return false;
        rsLine = rsShown.substr(0, uEnd);
        rsShown.erase(0, uEnd + 1);
        return true;
    }

    // Tells the child to end and expects it to end well.
    void Stop()
    {
        ASSERT_EQ(write(m_aiStop[1], "x", 1), 1);
        int iStatus = 0;
        ASSERT_EQ(waitpid(m_iChild, &iStatus, 0), m_iChild);
        m_iChild = -1;
        EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << iStatus;
    }

private:
    void Start(Use eUse, const char* szHeldUp, const std::function<void()>& pfnChild, u32& ruReport)
    {
        if (getuid() != 0)
            GTEST_SKIP() << "only root makes a terminal another user cannot open again";
        m_iMaster = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_iMaster, 0);
        ASSERT_EQ(grantpt(m_iMaster), 0);
        ASSERT_EQ(unlockpt(m_iMaster), 0);
        const std::string sName = ptsname(m_iMaster);
        ASSERT_EQ(chmod(sName.c_str(), 0600), 0);
        m_iTerminal = open(sName.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(m_iTerminal, 0);
        ASSERT_EQ(pipe(m_aiReport), 0);
        ASSERT_EQ(pipe(m_aiStop), 0);
        m_iChild = fork();
        ASSERT_GE(m_iChild, 0);
        if (m_iChild == 0)
        {
            if ((eUse == Use::StandardError && dup2(m_iTerminal, STDERR_FILENO) < 0) || setgid(65534) != 0 ||
                setuid(65534) != 0)
                _exit(3);
            if (open(sName.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK) >= 0)
                _exit(2);
            pfnChild();
            _exit(0);
        }
        // Only the child holds the terminal and the report's end: a child that ends without
        // reporting is seen at once rather than taken for one held up.
        close(m_iTerminal);
        m_iTerminal = -1;
        close(m_aiReport[1]);
        m_aiReport[1] = -1;
        pollfd xReport = {m_aiReport[0], POLLIN, 0};
        if (poll(&xReport, 1, 60000) != 1)
        {
            kill(m_iChild, SIGKILL);
            waitpid(m_iChild, nullptr, 0);
            m_iChild = -1;
            FAIL() << szHeldUp;
        }
        if (read(m_aiReport[0], &ruReport, sizeof(ruReport)) != sizeof(ruReport))
        {
            int iStatus = 0;
            waitpid(m_iChild, &iStatus, 0);
            m_iChild = -1;
            if (WIFEXITED(iStatus) && (WEXITSTATUS(iStatus) == 2 || WEXITSTATUS(iStatus) == 3))
                GTEST_SKIP() << "no unprivileged user kept from the terminal";
            FAIL() << "the child ended with status " << iStatus;
        }
        m_bReported = true;
    }

    int m_iMaster = -1;
    int m_iTerminal = -1;
    int m_aiReport[2] = {-1, -1};
    int m_aiStop[2] = {-1, -1};
    pid_t m_iChild = -1;
    bool m_bReported = false;
};

#endif
