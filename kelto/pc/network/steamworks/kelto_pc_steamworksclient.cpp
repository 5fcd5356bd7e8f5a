#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/core/kelto_memheap.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient_internal.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworkscallback.h"

namespace
{

const s32 kiRelationshipFriend = 3;
const s32 kiRelationshipIgnored = 5;
const s32 kiRelationshipIgnoredFriend = 6;
const s32 kiPersonaChangeName = 1;
const u32 kuRemoteFileHeaderSize = 2;

struct Ticket
{
    u64 m_uSteamID = 0;
    Kelto_PC_SteamAuthTicket m_xHandle = 0;
    u8* m_pucBuffer = nullptr;
    u32 m_uSize = 0;
};

struct ReceivedVoice
{
    u32 m_uValue = 0;
    u64 m_uSteamID = 0;
};

Kelto_UnicodeChar s_wszPersonaName[Kelto_PC_SteamworksClient::kuPersonaNameLength] = {};
u8* s_pucVoiceCapture = nullptr;
u32 s_uVoiceRecDataSize = 0;
void* s_pvVoicePlaybackRegion = nullptr;
Kelto_Memheap* s_pxVoicePlaybackMemHeap = nullptr;
u32 s_uLastVoicePoll = 0;
bool s_bVoiceEnabled = false;
bool s_bVoiceCaptured = false;
bool s_bConnectedToServer = false;
Kelto_NetAddress s_xServerAddress;
u16 s_usServerPort = 0;
u8* s_pucAuthBlob = nullptr;
u32 s_uAuthBlobSize = 0;
Kelto_List<ReceivedVoice*> s_xReceivedVoice;
Kelto_List<Ticket*> s_xTickets;
Kelto_PC_SteamworksClient::AuthSucceededCallback s_pfAuthSucceeded = nullptr;
void* s_pvAuthSucceededUser = nullptr;
Kelto_PC_SteamworksClient::AuthFailedCallback s_pfAuthFailed = nullptr;
void* s_pvAuthFailedUser = nullptr;
Kelto_PC_SteamworksClient::ClientHook s_pfClientHook = nullptr;
bool s_bShowClientDebug = false;

Kelto_PC_SteamworksCallback<Kelto_PC_SteamValidateAuthTicketResponse> s_xValidateAuthTicketResponse(
    &Kelto_PC_SteamworksClient::OnValidateAuthTicketResponse);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamP2PSessionRequest> s_xP2PSessionRequest(
    &Kelto_PC_SteamworksClient::OnP2PSessionRequest);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamP2PSessionConnectFail> s_xP2PSessionConnectFail(
    &Kelto_PC_SteamworksClient::OnP2PSessionConnectFail);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamPersonaStateChange> s_xPersonaStateChange(
    &Kelto_PC_SteamworksClient::OnPersonaStateChange);

bool IsClientMode()
{
    KELTO_ASSERT(Kelto_PC_Steamworks::IsClientInitialised(), "Steamworks not initialised");
    return Kelto_PC_Steamworks::IsClientInitialised();
}

// Client mode and a user interface, or null after the report.
Kelto_PC_SteamUserAPI* User()
{
    if (!IsClientMode())
        return nullptr;
    Kelto_PC_SteamUserAPI* pxUser = Kelto_PC_SteamAPI().SteamUser();
    KELTO_ASSERT(pxUser, "No steam user in steamworks");
    return pxUser;
}

Kelto_PC_SteamRemoteStorageAPI* RemoteStorage()
{
    if (!IsClientMode())
        return nullptr;
    Kelto_PC_SteamRemoteStorageAPI* pxStorage = Kelto_PC_SteamAPI().SteamRemoteStorage();
    KELTO_ASSERT(pxStorage, "No remote storage instance in steamworks");
    return pxStorage;
}

void RefreshPersonaName()
{
    Kelto_PC_SteamFriendsAPI* pxFriends = Kelto_PC_SteamAPI().SteamFriends();
    if (!pxFriends)
        return;
    Kelto_StringUtil::UTF8ToWide(pxFriends->GetPersonaName(), s_wszPersonaName,
                                 Kelto_PC_SteamworksClient::kuPersonaNameLength);
}

Kelto_List_Node<Ticket*>* FindTicket(u64 uSteamID)
{
    for (Kelto_List_Node<Ticket*>* pxNode = s_xTickets.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem->m_uSteamID == uSteamID)
            return pxNode;
    return nullptr;
}

void FreeTicketData(Ticket* pxTicket)
{
    if (pxTicket->m_pucBuffer)
        KELTO_DEALLOCATE(pxTicket->m_pucBuffer);
    pxTicket->m_pucBuffer = nullptr;
    pxTicket->m_uSize = 0;
}

void DestroyTicket(Ticket* pxTicket)
{
    FreeTicketData(pxTicket);
    delete pxTicket;
}

// The remote file size for a payload: the smallest multiple of 8 above the payload and its checksum.
u32 RemoteFileSize(u32 uPayload)
{
    return ((uPayload + kuRemoteFileHeaderSize) / 8 + 1) * 8;
}

u16 RemoteChecksum(const u8* pucFile, u32 uFileSize)
{
    return Kelto_NetTransport_System::CalculateChecksum(pucFile + kuRemoteFileHeaderSize,
                                                        uFileSize - kuRemoteFileHeaderSize);
}

// Remote files are enciphered under the built-in key; whoever set another key gets it back.
class BuiltInKey
{
public:
    BuiltInKey()
    {
        Kelto_TEA_GetKey(m_aucPrevious);
        Kelto_TEA_ResetKey();
    }
    ~BuiltInKey() { Kelto_TEA_SetKey(m_aucPrevious, sizeof(m_aucPrevious)); }
    BuiltInKey(const BuiltInKey&) = delete;
    BuiltInKey& operator=(const BuiltInKey&) = delete;

private:
    u8 m_aucPrevious[16];
};

} // namespace

void Kelto_PC_SteamworksClient::Initialise()
{
    if (!IsClientMode())
        return;
    RefreshPersonaName();
    s_xValidateAuthTicketResponse.Register(false);
    s_pucVoiceCapture = static_cast<u8*>(KELTO_ALLOCATE(kuVoiceCaptureSize));
    s_pvVoicePlaybackRegion = KELTO_ALLOCATE(kuVoicePlaybackSize);
    s_pxVoicePlaybackMemHeap = new Kelto_Memheap(s_pvVoicePlaybackRegion, kuVoicePlaybackSize);
    if (s_pxVoicePlaybackMemHeap)
        s_pxVoicePlaybackMemHeap->EnableThreadSafety();
    s_xP2PSessionRequest.Register(false);
    s_xP2PSessionConnectFail.Register(false);
    s_xPersonaStateChange.Register(false);
}

void Kelto_PC_SteamworksClient::Update()
{
    if (GetNumPeerConnections() > 0)
        Kelto_PC_SteamworksClient_UpdatePeers();
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    if (Kelto_PC_SteamAPI().SteamUser() && uNow - s_uLastVoicePoll > kuVoicePollMs)
    {
        s_uLastVoicePoll = uNow;
        Kelto_PC_SteamworksClient_CaptureVoice(s_pucVoiceCapture, kuVoiceCaptureSize, s_uVoiceRecDataSize,
                                               s_bVoiceCaptured);
    }
    if (s_bShowClientDebug)
        DrawDebug();
}

void Kelto_PC_SteamworksClient::Shutdown()
{
    FreeAuthBlob();
    ClearReceivedVoice();
    Kelto_PC_SteamworksClient_DestroyPeers();
    while (Ticket* pxTicket = s_xTickets.RemoveHead())
        DestroyTicket(pxTicket);
    if (s_pucVoiceCapture)
        KELTO_DEALLOCATE(s_pucVoiceCapture);
    s_pucVoiceCapture = nullptr;
    s_uVoiceRecDataSize = 0;
    delete s_pxVoicePlaybackMemHeap;
    s_pxVoicePlaybackMemHeap = nullptr;
    if (s_pvVoicePlaybackRegion)
        KELTO_DEALLOCATE(s_pvVoicePlaybackRegion);
    s_pvVoicePlaybackRegion = nullptr;
    for (Kelto_PC_SteamworksCallbackCore* pxCallback :
         {static_cast<Kelto_PC_SteamworksCallbackCore*>(&s_xP2PSessionRequest),
          static_cast<Kelto_PC_SteamworksCallbackCore*>(&s_xP2PSessionConnectFail)})
        if (pxCallback->m_nCallbackFlags & Kelto_PC_SteamCallbackBase::FLAG_REGISTERED)
            pxCallback->Unregister();
}

u64 Kelto_PC_SteamworksClient::GetSteamID()
{
    Kelto_PC_SteamUserAPI* pxUser = Kelto_PC_SteamAPI().SteamUser();
    return pxUser ? pxUser->GetSteamID() : 0;
}

u64 Kelto_PC_SteamworksClient::GetSteamID64()
{
    return GetSteamID();
}

bool Kelto_PC_SteamworksClient::IsLoggedOn()
{
    Kelto_PC_SteamUserAPI* pxUser = Kelto_PC_SteamAPI().SteamUser();
    return pxUser && pxUser->BLoggedOn();
}

const Kelto_UnicodeChar* Kelto_PC_SteamworksClient::GetPersonaName()
{
    return s_wszPersonaName;
}

bool Kelto_PC_SteamworksClient::IsFriend(u64 uSteamID)
{
    if (!IsClientMode())
        return false;
    Kelto_PC_SteamFriendsAPI* pxFriends = Kelto_PC_SteamAPI().SteamFriends();
    return pxFriends && pxFriends->GetFriendRelationship(uSteamID) == kiRelationshipFriend;
}

bool Kelto_PC_SteamworksClient::IsIgnored(u64 uSteamID)
{
    if (!IsClientMode())
        return false;
    Kelto_PC_SteamFriendsAPI* pxFriends = Kelto_PC_SteamAPI().SteamFriends();
    if (!pxFriends)
        return false;
    const s32 iRelationship = pxFriends->GetFriendRelationship(uSteamID);
    return iRelationship == kiRelationshipIgnored || iRelationship == kiRelationshipIgnoredFriend;
}

bool Kelto_PC_SteamworksClient::ConnectToServer(KELTO_PC_STEAMWORKS_AUTH_LEVEL eAuthLevel,
                                                const Kelto_NetAddress& rxServer, u16 usPort)
{
    Kelto_PC_SteamUserAPI* pxUser = User();
    if (!pxUser)
        return false;
    FreeAuthBlob();
    KELTO_ASSERT(rxServer.m_uSteamID != 0 && rxServer.m_uAddress != 0,
                 "Must provide both steam ID and IP for server connection");
    if (eAuthLevel != KELTO_PC_STEAMWORKS_NO_AUTHENTICATE)
    {
        s_pucAuthBlob = static_cast<u8*>(KELTO_ALLOCATE(kuAuthBlobSize));
        const s32 iSize = pxUser->InitiateGameConnection(s_pucAuthBlob, (s32)kuAuthBlobSize, rxServer.m_uSteamID,
                                                         rxServer.m_uAddress, usPort,
                                                         eAuthLevel == KELTO_PC_STEAMWORKS_AUTHENTICATE_SECURE);
        // What the platform reports beyond the buffer never counts as blob.
        s_uAuthBlobSize = iSize < 0 ? 0 : ((u32)iSize > kuAuthBlobSize ? kuAuthBlobSize : (u32)iSize);
    }
    else
    {
        const s32 iSize = pxUser->InitiateGameConnection(nullptr, 0, 2, rxServer.m_uAddress, usPort, false);
        s_uAuthBlobSize = iSize < 0 ? 0 : (u32)iSize;
    }
    s_bConnectedToServer = true;
    s_xServerAddress = rxServer;
    s_usServerPort = usPort;
    return true;
}

bool Kelto_PC_SteamworksClient::GetAuthBlob(const void** ppvData, u32* puSize)
{
    if (!s_pucAuthBlob || s_uAuthBlobSize == 0)
        return false;
    if (ppvData)
        *ppvData = s_pucAuthBlob;
    if (puSize)
        *puSize = s_uAuthBlobSize;
    return true;
}

void Kelto_PC_SteamworksClient::FreeAuthBlob()
{
    if (s_pucAuthBlob)
        KELTO_DEALLOCATE(s_pucAuthBlob);
    s_pucAuthBlob = nullptr;
    s_uAuthBlobSize = 0;
}

void Kelto_PC_SteamworksClient::DisconnectFromServer()
{
    if (!s_bConnectedToServer)
        return;
    if (Kelto_PC_SteamUserAPI* pxUser = Kelto_PC_SteamAPI().SteamUser())
        pxUser->TerminateGameConnection(s_xServerAddress.m_uAddress, s_usServerPort);
    s_bConnectedToServer = false;
    s_xServerAddress = Kelto_NetAddress();
    s_usServerPort = 0;
    ClearReceivedVoice();
    FreeAuthBlob();
}

bool Kelto_PC_SteamworksClient::IsConnectedToServer()
{
    return s_bConnectedToServer;
}

Kelto_NetAddress Kelto_PC_SteamworksClient::GetServerAddress()
{
    KELTO_ASSERT(s_bConnectedToServer, "Steamworks client is not connected to a server, cannot return server address");
    return s_bConnectedToServer ? s_xServerAddress : Kelto_NetAddress();
}

u16 Kelto_PC_SteamworksClient::GetServerPort()
{
    KELTO_ASSERT(s_bConnectedToServer, "Steamworks client is not connected to a server, cannot return server address");
    return s_bConnectedToServer ? s_usServerPort : 0;
}

bool Kelto_PC_SteamworksClient::CreateAuthTicket(u64 uSteamID)
{
    Kelto_PC_SteamUserAPI* pxUser = User();
    if (!pxUser)
        return false;
    if (FindTicket(uSteamID))
    {
        KELTO_ASSERT(false, "Trying to establish a connection to a client we already have a ticket for");
        return false;
    }
    Ticket* pxTicket = new Ticket;
    pxTicket->m_uSteamID = uSteamID;
    pxTicket->m_pucBuffer = static_cast<u8*>(KELTO_ALLOCATE(kuTicketSize));
    u32 uSize = 0;
    pxTicket->m_xHandle = pxUser->GetAuthSessionTicket(pxTicket->m_pucBuffer, (s32)kuTicketSize, &uSize);
    pxTicket->m_uSize = uSize > kuTicketSize ? kuTicketSize : uSize;
    if (pxTicket->m_xHandle == 0)
    {
        DestroyTicket(pxTicket);
        return false;
    }
    s_xTickets.AddToList(pxTicket, true);
    return true;
}

bool Kelto_PC_SteamworksClient::GetAuthTicket(u64 uSteamID, const void** ppvData, u32* puSize)
{
    if (!IsClientMode())
        return false;
    Kelto_List_Node<Ticket*>* pxNode = FindTicket(uSteamID);
    if (!pxNode)
        return false;
    if (ppvData)
        *ppvData = pxNode->m_xItem->m_pucBuffer;
    if (puSize)
        *puSize = pxNode->m_xItem->m_uSize;
    return true;
}

void Kelto_PC_SteamworksClient::ReleaseAuthTicketData(u64 uSteamID)
{
    if (Kelto_List_Node<Ticket*>* pxNode = FindTicket(uSteamID))
        FreeTicketData(pxNode->m_xItem);
}

void Kelto_PC_SteamworksClient::CancelAuthTicket(u64 uSteamID)
{
    if (!IsClientMode())
        return;
    Kelto_List_Node<Ticket*>* pxNode = FindTicket(uSteamID);
    if (!pxNode)
        return;
    Ticket* pxTicket = pxNode->m_xItem;
    if (Kelto_PC_SteamUserAPI* pxUser = Kelto_PC_SteamAPI().SteamUser())
        pxUser->CancelAuthTicket(pxTicket->m_xHandle);
    s_xTickets.RemoveNode(pxNode);
    DestroyTicket(pxTicket);
}

bool Kelto_PC_SteamworksClient::BeginAuthSession(const void* pvTicket, u32 uTicketSize, u64 uSteamID)
{
    Kelto_PC_SteamUserAPI* pxUser = User();
    return pxUser && pxUser->BeginAuthSession(pvTicket, (s32)uTicketSize, uSteamID) == 0;
}

void Kelto_PC_SteamworksClient::EndAuthSession(u64 uSteamID)
{
    if (Kelto_PC_SteamUserAPI* pxUser = User())
        pxUser->EndAuthSession(uSteamID);
}

void Kelto_PC_SteamworksClient::SetAuthSucceededCallback(AuthSucceededCallback pfCallback, void* pvUser)
{
    s_pfAuthSucceeded = pfCallback;
    s_pvAuthSucceededUser = pvUser;
}

void Kelto_PC_SteamworksClient::SetAuthFailedCallback(AuthFailedCallback pfCallback, void* pvUser)
{
    s_pfAuthFailed = pfCallback;
    s_pvAuthFailedUser = pvUser;
}

void Kelto_PC_SteamworksClient::ClearAuthSucceededCallback(bool bOnlyIfOwner, void* pvUser)
{
    if (!bOnlyIfOwner || pvUser == s_pvAuthSucceededUser)
        SetAuthSucceededCallback(nullptr, nullptr);
}

void Kelto_PC_SteamworksClient::ClearAuthFailedCallback(bool bOnlyIfOwner, void* pvUser)
{
    if (!bOnlyIfOwner || pvUser == s_pvAuthFailedUser)
        SetAuthFailedCallback(nullptr, nullptr);
}

void Kelto_PC_SteamworksClient::StartVoice()
{
    if (!IsClientMode())
        return;
    if (Kelto_PC_SteamFriendsAPI* pxFriends = Kelto_PC_SteamAPI().SteamFriends())
        pxFriends->SetInGameVoiceSpeaking(GetSteamID(), true);
    if (Kelto_PC_SteamUserAPI* pxUser = Kelto_PC_SteamAPI().SteamUser())
        pxUser->StartVoiceRecording();
    s_bVoiceEnabled = true;
}

void Kelto_PC_SteamworksClient::StopVoice()
{
    if (!IsClientMode())
        return;
    if (Kelto_PC_SteamFriendsAPI* pxFriends = Kelto_PC_SteamAPI().SteamFriends())
        pxFriends->SetInGameVoiceSpeaking(GetSteamID(), false);
    if (Kelto_PC_SteamUserAPI* pxUser = Kelto_PC_SteamAPI().SteamUser())
        pxUser->StopVoiceRecording();
    s_bVoiceEnabled = false;
}

bool Kelto_PC_SteamworksClient::IsVoiceEnabled()
{
    return s_bVoiceEnabled;
}

bool Kelto_PC_SteamworksClient::HasCapturedVoice()
{
    return s_bVoiceCaptured;
}

bool Kelto_PC_SteamworksClient::IsPlayerTalking(u64 uSteamID)
{
    if (!IsClientMode())
        return false;
    for (Kelto_List_Node<ReceivedVoice*>* pxNode = s_xReceivedVoice.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem->m_uSteamID == uSteamID)
            return true;
    return false;
}

void Kelto_PC_SteamworksClient::ClearReceivedVoice()
{
    while (ReceivedVoice* pxVoice = s_xReceivedVoice.RemoveHead())
        delete pxVoice;
}

void Kelto_PC_SteamworksClient::FreeVoicePlaybackMemory(void* pvBlock)
{
    KELTO_ASSERT(s_pxVoicePlaybackMemHeap, "No voice heap");
    if (s_pxVoicePlaybackMemHeap)
        s_pxVoicePlaybackMemHeap->Free(pvBlock);
}

u32 Kelto_PC_SteamworksClient::GetRemoteFileSize(const char* szName)
{
    Kelto_PC_SteamRemoteStorageAPI* pxStorage = RemoteStorage();
    if (!pxStorage)
        return 0;
    const s32 iSize = pxStorage->GetFileSize(szName);
    if (iSize < 8 || iSize % 8 != 0)
    {
        KELTO_ASSERT(false, "Steam remote storage file has bad size/alignment");
        return 0;
    }
    return (u32)iSize;
}

bool Kelto_PC_SteamworksClient::WriteRemoteFile(const void* pvData, u32 uSize, const char* szName)
{
    Kelto_PC_SteamRemoteStorageAPI* pxStorage = RemoteStorage();
    if (!pxStorage || (uSize > 0 && !pvData))
        return false;
    const u32 uFileSize = RemoteFileSize(uSize);
    std::vector<u8> aucFile(uFileSize, 0);
    if (uSize > 0)
        std::memcpy(aucFile.data() + kuRemoteFileHeaderSize, pvData, uSize);
    const u16 usChecksum = RemoteChecksum(aucFile.data(), uFileSize);
    aucFile[0] = (u8)usChecksum;
    aucFile[1] = (u8)(usChecksum >> 8);
    {
        BuiltInKey xKey;
        Kelto_TEA_Encrypt(aucFile.data(), uFileSize, false);
    }
    return pxStorage->FileWrite(szName, aucFile.data(), (s32)uFileSize);
}

bool Kelto_PC_SteamworksClient::ReadRemoteFile(void* pvDest, u32 uSize, const char* szName)
{
    Kelto_PC_SteamRemoteStorageAPI* pxStorage = RemoteStorage();
    if (!pxStorage)
        return false;
    const s32 iFileSize = pxStorage->GetFileSize(szName);
    if (iFileSize == 0)
        return false;
    if (iFileSize < 8 || iFileSize % 8 != 0)
    {
        KELTO_ASSERT(false, "Steam remote storage file has bad size/alignment");
        return false;
    }
    const u32 uFileSize = (u32)iFileSize;
    if (uFileSize - kuRemoteFileHeaderSize < uSize)
    {
        KELTO_ASSERT(false, "Steam remote storage file is smaller than the data size required");
        return false;
    }
    std::vector<u8> aucFile(uFileSize, 0);
    if (pxStorage->FileRead(szName, aucFile.data(), (s32)uFileSize) < iFileSize)
        return false;
    {
        BuiltInKey xKey;
        Kelto_TEA_Decrypt(aucFile.data(), uFileSize);
    }
    const u16 usStored = (u16)(aucFile[0] | (aucFile[1] << 8));
    if (usStored != RemoteChecksum(aucFile.data(), uFileSize))
    {
        KELTO_ASSERT(false, "Steam remote storage file checksum is wrong");
        return false;
    }
    if (uSize > 0 && pvDest)
        std::memcpy(pvDest, aucFile.data() + kuRemoteFileHeaderSize, uSize);
    return true;
}

bool Kelto_PC_SteamworksClient::RemoteFileExists(const char* szName)
{
    Kelto_PC_SteamRemoteStorageAPI* pxStorage = RemoteStorage();
    return pxStorage && pxStorage->FileExists(szName);
}

void Kelto_PC_SteamworksClient::SetClientHook(ClientHook pfHook)
{
    s_pfClientHook = pfHook;
}

void Kelto_PC_SteamworksClient::ClearClientHook()
{
    s_pfClientHook = nullptr;
}

u32 Kelto_PC_SteamworksClient::CallClientHook(u32 uA, u32 uB)
{
    return s_pfClientHook ? s_pfClientHook(uA, uB) : 0;
}

void Kelto_PC_SteamworksClient::RegisterConsoleVars()
{
    Kelto_CommandConsole::AddVar_Bool(u"Network.Steam.ShowClientDebug", &s_bShowClientDebug);
}

void Kelto_PC_SteamworksClient::OnValidateAuthTicketResponse(Kelto_PC_SteamValidateAuthTicketResponse* pxNotice)
{
    if (!pxNotice)
        return;
    const u64 uSteamID = pxNotice->m_uSteamID;
    if (pxNotice->m_iAuthSessionResponse == 0)
    {
        if (s_pfAuthSucceeded)
            s_pfAuthSucceeded((u32)uSteamID, (u32)(uSteamID >> 32), s_pvAuthSucceededUser);
    }
    else if (s_pfAuthFailed)
        s_pfAuthFailed((u32)uSteamID, (u32)(uSteamID >> 32), pxNotice->m_iAuthSessionResponse, s_pvAuthFailedUser);
}

void Kelto_PC_SteamworksClient::OnPersonaStateChange(Kelto_PC_SteamPersonaStateChange* pxNotice)
{
    // Only a change of the name alone, and only the local user's.
    if (pxNotice && pxNotice->m_iChangeFlags == kiPersonaChangeName && pxNotice->m_uSteamID == GetSteamID())
        RefreshPersonaName();
}
