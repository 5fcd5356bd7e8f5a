// The lobby host's connection check from arbitrary bytes: each input is a run
// of connection requests (connection ID byte, size byte, body) against one
// dedicated LAN host lobby, with the host's exchange run after each.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_lobby_support.h"
#include "kelto/independent/network/online/kelto_lobby.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    kelto_fuzz::StartLobbyTarget();
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const bool bPassword = uSize > 0 && (pucData[0] & 1);
    Kelto_Lobby_System::SetPassword(bPassword ? u"secret" : u"");
    kelto_fuzz::LobbyRun xRun(true, uSize > 0 ? (pucData[0] >> 1) % 14 : 4, uSize > 1 ? pucData[1] % 6 : 2);
    Kelto_Lobby_System::SetAllowJoinInProgress(uSize > 0 && (pucData[0] & 0x80));
    size_t uAt = 2;
    while (uAt + 2 <= uSize)
    {
        const u32 uID = pucData[uAt];
        // Mostly the sizes the check knows, so that most requests reach its later steps.
        static const u32 s_auSizes[] = {200, 200, 48, 200};
        const u8 ucSizeByte = pucData[uAt + 1];
        const u32 uBodySize = ucSizeByte < 200 ? s_auSizes[ucSizeByte % 4] : ucSizeByte - 200u;
        uAt += 2;
        std::vector<u8> aucBody(pucData + uAt, pucData + (uAt + uBodySize <= uSize ? uAt + uBodySize : uSize));
        aucBody.resize(uBodySize, 0);
        uAt += uBodySize;
        const u32 uReason = Kelto_Lobby_System::OnConnectionRequest(Kelto_ReliableSocket_ConnectionID(uID),
                                                                    (u16)uBodySize, aucBody.data());
        if (uReason > KELTO_RSDR_USER_BLOCKED)
            __builtin_trap();
        if (uReason == KELTO_RSDR_NONE)
            Kelto_Lobby_System::OnClientConnected(Kelto_ReliableSocket_ConnectionID(uID));
        if (ucSizeByte == 255)
            Kelto_Lobby_System::OnClientDisconnected(Kelto_ReliableSocket_ConnectionID(uID), 2);
        Kelto_Lobby_System::RunLobbyExchange();
        kelto_fuzz::CheckLobby(xRun.Lobby());
    }
    Kelto_Lobby_System::SetPassword(u"");
    return 0;
}
