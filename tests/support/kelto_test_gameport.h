#ifndef KELTO_TEST_GAMEPORT_H
#define KELTO_TEST_GAMEPORT_H

// A UDP game port of the test's own for the network transport. Without one, a test that
// hosts binds the LAN port (3658), which a lobby made before the transport's socket pins
// with no fallback, and which the tests of LAN discovery and of the port fallback hold on
// purpose while other tests run beside them. The port is claimed as the script tests claim
// theirs (tests/scripts/lib/server_answers.sh): from the same range below the kernel's
// ephemeral ports, with a lock on its own file in /tmp/talmor_udp_ports held for the
// claim's lifetime, and only while nothing has it bound.

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "kelto/independent/network/kelto_nettransport_system.h"

class Kelto_TestGamePort
{
public:
    // Claims a port and gives it to the transport; 0 (and the transport untouched) when
    // none could be claimed.
    Kelto_TestGamePort()
    {
        std::string sFolder = "/tmp/talmor_udp_ports";
        ::mkdir(sFolder.c_str(), 01777);
        if (::access(sFolder.c_str(), W_OK) != 0)
            sFolder = "/tmp";
        std::random_device xSeed;
        std::mt19937 xRandom(xSeed());
        for (u32 uTry = 0; uTry < 200 && m_usPort == 0; ++uTry)
        {
            const u16 usPort = static_cast<u16>(FIRST_PORT + xRandom() % PORT_COUNT);
            const std::string sLock = sFolder + "/" + std::to_string(usPort) + ".lock";
            const int iLock = ::open(sLock.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            if (iLock < 0)
                continue;
            if (::flock(iLock, LOCK_EX | LOCK_NB) == 0 && IsFree(usPort))
            {
                m_iLock = iLock;
                m_usPort = usPort;
            }
            else
                ::close(iLock);
        }
        if (m_usPort)
            Kelto_NetTransport_System::SetPort(m_usPort);
    }
    // The transport goes back to the default port and its fallback for the next test.
    ~Kelto_TestGamePort()
    {
        if (!m_usPort)
            return;
        Kelto_NetTransport_System::SetKeepPort(false, 0);
        Kelto_NetTransport_System::SetLocalPort(0);
        ::close(m_iLock);
    }
    Kelto_TestGamePort(const Kelto_TestGamePort&) = delete;
    Kelto_TestGamePort& operator=(const Kelto_TestGamePort&) = delete;

    u16 GetPort() const { return m_usPort; }

private:
    static constexpr u16 FIRST_PORT = 28100;
    static constexpr u16 PORT_COUNT = 4600;

    // Whether a UDP socket on any address may bind the port now.
    static bool IsFree(u16 usPort)
    {
        const int iSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (iSocket < 0)
            return false;
        sockaddr_in xAddress{};
        xAddress.sin_family = AF_INET;
        xAddress.sin_addr.s_addr = htonl(INADDR_ANY);
        xAddress.sin_port = htons(usPort);
        const bool bFree = ::bind(iSocket, reinterpret_cast<const sockaddr*>(&xAddress), sizeof(xAddress)) == 0;
        ::close(iSocket);
        return bFree;
    }

    int m_iLock = -1;
    u16 m_usPort = 0;
};

#endif
