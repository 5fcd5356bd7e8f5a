#ifndef KELTO_BLACKBOARD_SYSTEM_H
#define KELTO_BLACKBOARD_SYSTEM_H

// Keeps the blackboard templates of the running program by hash ID and makes
// the blackboards their owners use as copies of them. Templates arrive with
// each level's AI blackboard chunk and stay until the engine shuts down; the
// first template registered under a hash ID is never replaced.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Blackboard;
class Kelto_Chunk_Stream;

class Kelto_Blackboard_System
{
public:
    typedef Kelto_Blackboard_System* (*CreateHook)();

    Kelto_Blackboard_System() {}
    Kelto_Blackboard_System(const Kelto_Blackboard_System&) = delete;
    Kelto_Blackboard_System& operator=(const Kelto_Blackboard_System&) = delete;

    // Reads a template list: u32 version 0, s32 count, that many blackboard records.
    virtual bool ImportFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual ~Kelto_Blackboard_System() {}
    virtual void InitialiseThis() {}
    // Deletes every registered template.
    virtual void ResetThis();
    virtual void ShutdownThis();

    // Makes the instance (the game's object when its hook answers one, else a plain system) and
    // initialises it; the instance lives until Shutdown.
    static void Initialise();
    static void Shutdown();
    static void Reset();
    static Kelto_Blackboard_System* GetInstance();
    // Installs the system object (the game's hook makes it); the one held before is not deleted.
    static void SetInstance(Kelto_Blackboard_System* pxSystem);
    // The game AI's maker of the system object; null, or a null answer, leaves the engine's own.
    static void SetProjectCreateHook(CreateHook pfnCreate);

    // The template now registered under the hash read, or none when the record
    // could not be read (or no blackboard allocated).
    static Kelto_Blackboard* AddBBTemplateFromStream(Kelto_Chunk_Stream& xStream);
    static Kelto_Blackboard* GetBBTemplate(u32 uHashID);
    // A new blackboard owned by the caller, a copy of the template; none when no template has the hash.
    static Kelto_Blackboard* CreateBlackboard(u32 uHashID);
    // The hash ID of a new empty template named prefix.name; 0 when it exists already or the
    // registry refuses it.
    static u32 AddBBTemplate(const char* szPrefix, const char* szName);
    static bool RemoveBBTemplate(u32 uHashID);
    static u32 GetNumBBTemplates();
};

#endif
