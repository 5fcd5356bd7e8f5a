#ifndef KELTO_CONTAINERREGISTRY_H
#define KELTO_CONTAINERREGISTRY_H

// Maps a part classification to the functions that make its objects: the definition, the client
// container instance and the server container instance, and holds the creators of the two
// container entities. Engine kinds register at static initialisation without override (the first
// registration wins); the game registers with override to replace engine kinds and adds kinds
// from 0x8000. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Container;
class Kelto_ClientContainerInstance;
class Kelto_ContainerInterface_ClientInstance;
class Kelto_ServerContainerInstance;
class Kelto_ServerContainerInstanceContext;
class Kelto_Entity_Client;
class Kelto_Entity_Server;

class Kelto_ContainerRegistry
{
public:
    static const int iCONTAINER_TYPES_MAX_NUMBER = 32;

    typedef Kelto_Container* (*DefinitionCreator)();
    typedef Kelto_ClientContainerInstance* (*ClientInstanceCreator)(const Kelto_Container* pxDefinition,
                                                                   Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                   Kelto_ClientContainerInstance* pxParent);
    typedef Kelto_ServerContainerInstance* (*ServerInstanceCreator)(const Kelto_Container* pxDefinition,
                                                                   Kelto_ServerContainerInstanceContext* pxContext,
                                                                   Kelto_ServerContainerInstance* pxParent);
    typedef Kelto_Entity_Client* (*ClientEntityCreator)();
    typedef Kelto_Entity_Server* (*ServerEntityCreator)(u32 uArgument);

    // 1 to 19 give 0 to 18, 0x8000 and up 19 on; anything else -1 (reported unless 0).
    static int GetSlot(u32 uClassification);

    static void RegisterContainer(u32 uClassification, DefinitionCreator pfnCreator, bool bOverride);
    static void RegisterClientInstance(u32 uClassification, ClientInstanceCreator pfnCreator, bool bOverride);
    static void RegisterServerInstance(u32 uClassification, ServerInstanceCreator pfnCreator, bool bOverride);
    static void RegisterClientEntity(ClientEntityCreator pfnCreator, bool bOverride);
    static void RegisterServerEntity(ServerEntityCreator pfnCreator, bool bOverride);

    // The new definition with its classification set to the one asked for, or null (reported).
    static Kelto_Container* CreateContainer(u32 uClassification);
    static Kelto_ClientContainerInstance* CreateClientInstance(const Kelto_Container* pxDefinition,
                                                               Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                               Kelto_ClientContainerInstance* pxParent);
    // Null without a report for kinds that have no server instance.
    static Kelto_ServerContainerInstance* CreateServerInstance(const Kelto_Container* pxDefinition,
                                                               Kelto_ServerContainerInstanceContext* pxContext,
                                                               Kelto_ServerContainerInstance* pxParent);
    static Kelto_Entity_Client* CreateClientEntity();
    static Kelto_Entity_Server* CreateServerEntity(u32 uArgument);

    // For tests that put a registration back as it was.
    static DefinitionCreator GetContainerCreator(u32 uClassification);
    static ClientInstanceCreator GetClientInstanceCreator(u32 uClassification);
    static ServerInstanceCreator GetServerInstanceCreator(u32 uClassification);
};

// Registrars: static objects whose construction performs one registration.
template <class T>
class Kelto_ContainerRegistrar_Container
{
public:
    Kelto_ContainerRegistrar_Container(u32 uClassification, bool bOverride)
    {
        Kelto_ContainerRegistry::RegisterContainer(uClassification, &Create, bOverride);
    }
    static Kelto_Container* Create() { return new T; }
};

class Kelto_ContainerRegistrar_ClientInstance
{
public:
    Kelto_ContainerRegistrar_ClientInstance(u32 uClassification, Kelto_ContainerRegistry::ClientInstanceCreator pfn,
                                            bool bOverride)
    {
        Kelto_ContainerRegistry::RegisterClientInstance(uClassification, pfn, bOverride);
    }
};

class Kelto_ContainerRegistrar_ServerInstance
{
public:
    Kelto_ContainerRegistrar_ServerInstance(u32 uClassification, Kelto_ContainerRegistry::ServerInstanceCreator pfn,
                                            bool bOverride)
    {
        Kelto_ContainerRegistry::RegisterServerInstance(uClassification, pfn, bOverride);
    }
};

class Kelto_ContainerRegistrar_ClientEntity
{
public:
    Kelto_ContainerRegistrar_ClientEntity(Kelto_ContainerRegistry::ClientEntityCreator pfn, bool bOverride)
    {
        Kelto_ContainerRegistry::RegisterClientEntity(pfn, bOverride);
    }
};

class Kelto_ContainerRegistrar_ServerEntity
{
public:
    Kelto_ContainerRegistrar_ServerEntity(Kelto_ContainerRegistry::ServerEntityCreator pfn, bool bOverride)
    {
        Kelto_ContainerRegistry::RegisterServerEntity(pfn, bOverride);
    }
};

#endif
