// LAN chat datagrams from arbitrary bytes: each input is a run of datagrams
// (source selector byte, size byte, payload) handed to the LAN chat's receive
// step, against a lobby whose members have known identity addresses and ports.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_lobby_support.h"
#include "kelto/independent/network/online/kelto_lan_apis.h"
#include "kelto/independent/network/online/kelto_lobby.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    kelto_fuzz::StartLobbyTarget();
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    kelto_fuzz::LobbyRun xRun(false, 12, 0);
    for (u32 u = 1; u <= 4; ++u)
    {
        Kelto_Lobby_PlayerData xData;
        xData.uClientID = u;
        xData.aucConnectIdentity[0] = (u8)u;
        xData.aucConnectIdentity[12] = 10;
        xData.aucConnectIdentity[15] = (u8)u;
        xData.aucConnectIdentity[16] = (u8)u;
        xData.awcName[0] = u'A';
        xRun.Lobby().AddPlayer(xData);
    }
    size_t uAt = 0;
    while (uAt + 2 <= uSize)
    {
        const u8 ucSource = pucData[uAt];
        const u8 ucSizeByte = pucData[uAt + 1];
        // Sizes around the wire form of every text length, and beyond the record.
        const u32 uPayloadSize = ucSizeByte < 128 ? 32u + 2u * (ucSizeByte % 101) : 300u + ucSizeByte;
        uAt += 2;
        std::vector<u8> aucPayload(pucData + uAt, pucData + (uAt + uPayloadSize <= uSize ? uAt + uPayloadSize : uSize));
        aucPayload.resize(uPayloadSize, 0);
        uAt += uPayloadSize;
        if (ucSource & 0x80)
        {
            // Mostly well-formed heads, so that the text and checksum are reached.
            aucPayload[0] = 0x10;
            aucPayload[1] = 0xF0;
            aucPayload[2] = aucPayload[3] = 0;
        }
        const u32 uMember = (ucSource & 7);
        const Kelto_NetAddress xFrom(0x0000000Au | (uMember << 24));
        Kelto_LAN_Chat::ReceiveDatagram(xFrom, (u16)uMember, aucPayload.data(), (u32)aucPayload.size());
        for (u32 uAge = 0; uAge < KELTO_CHAT_NUM_INCOMING; ++uAge)
            if (const Kelto_Chat_TextData* pxText = Kelto_Chat::GetIncoming(uAge))
                if (pxText->m_wszText[KELTO_CHAT_TEXT_LENGTH - 1] != 0 || pxText->m_bFromServer)
                    __builtin_trap();
    }
    return 0;
}
