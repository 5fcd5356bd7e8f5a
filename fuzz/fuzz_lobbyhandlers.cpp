// The lobby's message handlers from arbitrary bytes: each input is a run of
// messages (message ID byte, size byte, body) handed to the host handler (from
// a joined player's connection) and to a client's handler, chat texts
// included, with the exchange run after each.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_lobby_support.h"
#include "kelto/independent/network/online/kelto_lobby.h"

namespace
{
void Feed(bool bHost, const uint8_t* pucData, size_t uSize)
{
    kelto_fuzz::LobbyRun xRun(bHost, 12, uSize > 0 ? pucData[0] % 5 : 2);
    if (bHost)
        for (u32 u = 1; u <= 3; ++u)
        {
            Kelto_Lobby_ConnectData xConnect;
            xConnect.aucConnectIdentity[0] = (u8)u;
            xConnect.awcName[0] = u'P';
            u8 auc[Kelto_Lobby_ConnectData::kuSize];
            xConnect.Write(auc);
            Kelto_Lobby_System::OnConnectionRequest(Kelto_ReliableSocket_ConnectionID(u), sizeof(auc), auc);
        }
    size_t uAt = 1;
    while (uAt + 2 <= uSize)
    {
        const u8 ucIDByte = pucData[uAt];
        const u16 usID = ucIDByte < 240 ? ucIDByte % 10 : (u16)(9 + ucIDByte);
        static const u32 s_auSizes[] = {72, 36, 152, 56, 4, 100, 4, 64, 42, 232};
        const u8 ucSizeByte = pucData[uAt + 1];
        const u32 uBodySize = ucSizeByte < 200 ? s_auSizes[ucSizeByte % 10] : ucSizeByte - 200u;
        uAt += 2;
        std::vector<u8> aucBody(pucData + uAt, pucData + (uAt + uBodySize <= uSize ? uAt + uBodySize : uSize));
        aucBody.resize(uBodySize, 0);
        uAt += uBodySize;
        if (usID == KELTO_MSG_LOBBY_CHAT_TEXT && aucBody.size() >= 4 && (ucSizeByte & 1))
        {
            aucBody[0] = 0x10;
            aucBody[1] = 0xF0;
        }
        if (bHost)
            Kelto_Lobby_System::HandleHostMessage(Kelto_ReliableSocket_ConnectionID(1 + ucSizeByte % 4), usID,
                                                  (u16)uBodySize, aucBody.data());
        else
            Kelto_Lobby_System::HandleClientMessage(usID, (u16)uBodySize, aucBody.data());
        Kelto_Lobby_System::RunLobbyExchange();
        kelto_fuzz::CheckLobby(xRun.Lobby());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    kelto_fuzz::StartLobbyTarget();
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Feed(true, pucData, uSize);
    Feed(false, pucData, uSize);
    return 0;
}
