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

class Kelto_Server
{
public:
    enum : u32
    {
        PROPERTY_TIME_SCALE = 0xE6D744AEu,
        PROPERTY_GAME_TIME = 0x3AD9F98Eu,
    };

    static void HandleMessage(Kelto_Message* pxMessage);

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
