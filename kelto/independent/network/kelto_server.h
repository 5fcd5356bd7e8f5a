#ifndef KELTO_SERVER_H
#define KELTO_SERVER_H

// The handler of messages addressed to the server machine, and property access
// by GUID for the value system: the properties of a player's or an entity's
// server object, and two of the server itself (GUID 0).

#include "kelto/independent/core/kelto_types.h"

class Kelto_Any_Type;
class Kelto_Message;
class Kelto_PropertySink;

// The game's property hooks, held by copy. A hook that reports itself empty is not kept.
class Kelto_Server_GetPropertyHook
{
public:
    virtual ~Kelto_Server_GetPropertyHook() {}
    virtual Kelto_Server_GetPropertyHook* Clone() const = 0;
    virtual bool IsEmpty() const { return false; }
    virtual bool Call(u32 uGuid, u32 uPropertyID, Kelto_Any_Type& rxValue, const Kelto_Any_Type& xContext) = 0;
};

class Kelto_Server_SetPropertyHook
{
public:
    virtual ~Kelto_Server_SetPropertyHook() {}
    virtual Kelto_Server_SetPropertyHook* Clone() const = 0;
    virtual bool IsEmpty() const { return false; }
    virtual bool Call(u32 uGuid, u32 uPropertyID, const Kelto_Any_Type& xValue, const Kelto_Any_Type& xContext) = 0;
};

class Kelto_Server_EnumeratePropertiesHook
{
public:
    virtual ~Kelto_Server_EnumeratePropertiesHook() {}
    virtual Kelto_Server_EnumeratePropertiesHook* Clone() const = 0;
    virtual bool IsEmpty() const { return false; }
    virtual void Call(u32 uGuid, Kelto_PropertySink& rxSink) = 0;
};

// Says whether the server takes a message that came from a client machine. The game
// installs one; without it nothing a client sends reaches the handlers this class runs.
using Kelto_Server_ClientMessageGate = bool (*)(const Kelto_Message& rxMessage);

class Kelto_Server
{
public:
    enum : u32
    {
        PROPERTY_TIME_SCALE = 0xE6D744AEu,
        PROPERTY_GAME_TIME = 0x3AD9F98Eu,
    };

    static void HandleMessage(Kelto_Message* pxMessage);
    // Asked for a client's message before this class handles it itself (radial forces, music,
    // reward events, cutscene skips, actions); what the game's handler takes it gates there.
    static void SetClientMessageGate(Kelto_Server_ClientMessageGate pfnGate);
    static u32 GetNumUngatedClientMessages();

    static bool GetProperty(u32 uGuid, u32 uPropertyID, Kelto_Any_Type& rxValue, const Kelto_Any_Type& xContext);
    static bool SetProperty(u32 uGuid, u32 uPropertyID, const Kelto_Any_Type& xValue, const Kelto_Any_Type& xContext);
    static void EnumerateProperties(u32 uGuid, Kelto_PropertySink& rxSink);

    // Null empties the holder.
    static void SetGetPropertyHook(const Kelto_Server_GetPropertyHook* pxHook);
    static void SetSetPropertyHook(const Kelto_Server_SetPropertyHook* pxHook);
    static void SetEnumeratePropertiesHook(const Kelto_Server_EnumeratePropertiesHook* pxHook);

    // The game's own server variables, defined by the game and installed by it as the
    // hooks above: true when the game supplied the value.
    static bool Project_GetVariable(u32 uGuid, u32 uVariableHash, Kelto_Any_Type& rxValue);
    static void Project_EnumerateVariables(u32 uGuid, Kelto_PropertySink& rxSink);
};

#endif
