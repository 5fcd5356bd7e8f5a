#ifndef KELTO_ENTITYCLASS_REGISTRY_H
#define KELTO_ENTITYCLASS_REGISTRY_H

// Maps a 16-bit entity classification to the functions that create its
// entities: on the server from a level's entity chunk or at run time, on a
// client from level data or from the creation and update messages the server
// sends. The game's classes register first, and the first registration of a
// classification wins, so the game replaces engine classes by taking their ID.
// Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Entity_Client;
class Kelto_Entity_Server;
class Kelto_Message;

typedef Kelto_Entity_Server* (*Kelto_EntityClass_CreateServerFn)(u32 uGuid);
typedef bool (*Kelto_EntityClass_RegisterUpdateMessageFn)(u16 usMessageID, u16 usClassification);
typedef Kelto_Entity_Client* (*Kelto_EntityClass_CreateFromMessageFn)(Kelto_Message* pxMessage);
typedef Kelto_Entity_Client* (*Kelto_EntityClass_CreateFromChunkFn)(u32 uGuid, Kelto_Chunk_Stream& xStream);

struct Kelto_EntityClass_Server
{
    u32 m_uClassID;
    const char* m_szName;
    Kelto_EntityClass_CreateServerFn m_pfnCreateServer;
    Kelto_EntityClass_RegisterUpdateMessageFn m_pfnRegisterUpdateMessage;
};

struct Kelto_EntityClass_Client
{
    u32 m_uClassID;
    const char* m_szName;
    Kelto_EntityClass_CreateFromMessageFn m_pfnCreateFromUpdateMsg;
    Kelto_EntityClass_CreateFromMessageFn m_pfnCreateFromCreateMsg;
    Kelto_EntityClass_CreateFromChunkFn m_pfnCreateFromChunk;
};

static const u32 uKELTO_MAX_RECENT_GUIDS = 64;

struct Kelto_EntityClass_RecentGuids
{
    u32 m_auGuids[uKELTO_MAX_RECENT_GUIDS];
    u32 m_uNumGuids;
    u32 m_uExpiryTime;
};

class Kelto_EntityClass_Registry
{
public:
    // The engine's classifications are 0 to 97; game classes (0x8000 + m) follow them.
    static const u32 INITIAL_SIZE = 98;
    static const u32 GROWTH = 10;
    static const u32 RECENT_REQUEST_MSECS = 1000;

    static void RegisterAll();
    static bool RegisterServerClass(u32 uClassID, const char* szName, Kelto_EntityClass_CreateServerFn pfnCreate,
                                    Kelto_EntityClass_RegisterUpdateMessageFn pfnRegisterUpdateMessage);
    static bool RegisterClientClass(u32 uClassID, const char* szName,
                                    Kelto_EntityClass_CreateFromMessageFn pfnCreateFromUpdateMsg,
                                    Kelto_EntityClass_CreateFromMessageFn pfnCreateFromCreateMsg,
                                    Kelto_EntityClass_CreateFromChunkFn pfnCreateFromChunk);
    static const Kelto_EntityClass_Server* GetServerClass(u16 usClassification);
    static const Kelto_EntityClass_Client* GetClientClass(u16 usClassification);
    static bool GetClassName(u16 usClassification, const char*& rszName);

    static Kelto_Entity_Server* CreateServerEntity(u16 usClassification, u32 uGuid);
    static Kelto_Entity_Server* CreateServerEntityFromChunk(u16 usClassification, u32 uGuid, Kelto_Chunk_Stream& xStream);
    static Kelto_Entity_Client* CreateClientEntityFromChunk(u16 usClassification, u32 uGuid, Kelto_Chunk_Stream& xStream);
    static bool HandleClientCreationMessage(Kelto_Message* pxMessage);
    static bool RegisterUpdateMessage(u16 usMessageID, u16 usClassification);

    static bool RequestCreateMessageOnce(const Kelto_Message* pxMessage);
    static void ResetRecentCreateRequests();

    static void UnregisterAll();
    static void Shutdown();

    // The length of both arrays, and the slot a classification takes.
    static u32 GetArraySize();
    static u32 GetIndex(u16 usClassification);

    // The game's registration list (defined by the game), run first by RegisterAll.
    static void Project_RegisterClasses();

private:
    static void Grow(u32 uIndex);
    static void RegisterEngineClasses();
};

#endif
