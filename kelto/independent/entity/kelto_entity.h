#ifndef KELTO_ENTITY_H
#define KELTO_ENTITY_H

// Every object of a level is an entity: a GUID, a 16-bit classification, a
// blueprint, an activity state (active, frozen) and destruction marking.
// Kelto_Entity_Server is the authoritative half on the server, with the event
// table of level-authored static messages; Kelto_Entity_Client represents it on
// a machine that runs client entities (the dedicated server does) and holds
// Kelto_Entity as a virtual base so that renderable and game client classes
// can share one entity base. Both halves carry the same GUID.
//
// Entities never call each other: they send messages through the network
// system, which hands entity-addressed ones to the entity system's deliveries.
// Marking for destruction only queues: the entity system deletes in its pass.

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/entity/kelto_entity_system.h"

class Kelto_Any_Type;
class Kelto_Blueprint;
class Kelto_Chunk_Stream;
class Kelto_Chunk_Memory_Stream;
class Kelto_Message;
class Kelto_Vector_3;

// One byte of activity state: bit 0 active, bit 1 frozen, nothing else.
typedef u8 Kelto_Entity_StateFlags;
enum : u8
{
    KELTO_ENTITY_STATE_ACTIVE = 1,
    KELTO_ENTITY_STATE_FROZEN = 2,
};

#ifndef KELTO_HASH_ID_UNSET
#define KELTO_HASH_ID_UNSET 0u
#endif

// Receives the properties an entity enumerates.
class Kelto_PropertySink
{
public:
    virtual ~Kelto_PropertySink() {}
    virtual void AddProperty(u32 uPropertyID, const Kelto_Any_Type& xValue, u32 uKind, u32 uAccess,
                             const char* szName, const char* szDescription) = 0;
    // A property read and written under a key. A sink that keeps no keys lists the value alone.
    virtual void AddKeyedProperty(u32 uPropertyID, const Kelto_Any_Type&, const Kelto_Any_Type& xValue, u32 uKind,
                                  u32 uAccess, const char* szName, const char* szDescription, const char*,
                                  const char*)
    {
        AddProperty(uPropertyID, xValue, uKind, uAccess, szName, szDescription);
    }
};

// One property an entity lists, as "Entity.EnumerateProperties" collects it.
struct Kelto_Entity_PropertyRecord
{
    u32 m_uNameHash;
    Kelto_Any_Type m_xValue;
    u32 m_uKind;
    u32 m_uAccess;
    Kelto_String m_xName;
    Kelto_String m_xDescription;
    Kelto_String m_xExtra0;
    Kelto_String m_xExtra1;
};

class Kelto_Entity
{
public:
    enum
    {
        FLAG_MARKED_FOR_DESTRUCTION = 1,
        FLAG_STATE_APPLIED = 2,
        FLAG_HAS_BEEN_SHUTDOWN = 4,
        FLAG_FREEZABLE = 8,
    };
    enum : u32
    {
        PROPERTY_GUID = 0xC49CE204u,
        PROPERTY_CLASSIFICATION = 0xCE76A1A1u,
        PROPERTY_BLUEPRINT = 0x081975DDu,
        PROPERTY_BLUEPRINT_PARAMETER_VALUE = 0x139F0FABu,
        PROPERTY_IS_ACTIVE = 0xB346D520u,
        PROPERTY_IS_FROZEN = 0xBCA068BAu,
        // Answered by derived classes: the blackboard an expression is evaluated against.
        PROPERTY_BLACKBOARD = 0x4D04EFF1u,
    };

    Kelto_Entity(u16 usClassification, u32 uGuid);
    virtual ~Kelto_Entity();
    Kelto_Entity(const Kelto_Entity&) = delete;
    Kelto_Entity& operator=(const Kelto_Entity&) = delete;

    virtual void MarkForDestruction();
    virtual void PreDestructionShutdown();
    virtual void PostLoadInitialise() {}
    virtual bool HandleMessage(Kelto_Message* pxMessage);
    virtual void Update() {}
    virtual bool IsDuplicateDefinitionAllowed() { return false; }
    virtual bool IsClassification(u16 usClassification) { return m_usClassification == usClassification; }
    virtual bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument);
    virtual bool SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue);
    virtual void EnumerateProperties(Kelto_PropertySink& rxSink);
    virtual void RenderDebugInfo() {}
    virtual bool GetPosition(Kelto_Vector_3&) { return false; }
    virtual void ApplyBlueprint(Kelto_Blueprint*) {}
    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}
    virtual void ApplyActiveState(Kelto_Entity_StateFlags ucState);
    virtual void OnActiveStateChanged(Kelto_Entity_StateFlags ucOld, Kelto_Entity_StateFlags ucNew);
    virtual void ReadFromChunkStream(Kelto_Chunk_Stream&) {}
    virtual void WriteToChunkStream(Kelto_Chunk_Stream&) {}
    virtual void PostCreateInitialise() {}

    u32 GetGuid() const { return m_uGuid; }
    u16 GetClassification() const { return m_usClassification; }
    u32 GetBlueprintHash() const { return m_uBlueprintHashID; }
    void SetBlueprintHash(u32 uHash) { m_uBlueprintHashID = uHash; }
    u32 GetBlueprintTypeHash() const { return m_uBlueprintTypeHashID; }
    void SetBlueprintTypeHash(u32 uHash) { m_uBlueprintTypeHashID = uHash; }

    bool IsActive() const { return m_ucState == KELTO_ENTITY_STATE_ACTIVE && m_ucTemplateState == KELTO_ENTITY_STATE_ACTIVE; }
    bool IsFrozen() const { return ((m_ucState | m_ucTemplateState) & KELTO_ENTITY_STATE_FROZEN) != 0; }
    // In line: every list lookup by GUID asks it of the entity it finds.
    bool IsMarkedForDestruction() const
    {
        return (m_uFlags & FLAG_MARKED_FOR_DESTRUCTION) != 0 || Kelto_Entity_System::IsDestroyingAllEntities();
    }
    bool HasBeenShutdown() const { return (m_uFlags & FLAG_HAS_BEEN_SHUTDOWN) != 0; }
    bool IsFreezable() const { return (m_uFlags & FLAG_FREEZABLE) != 0; }
    bool IsStateApplied() const { return (m_uFlags & FLAG_STATE_APPLIED) != 0; }
    Kelto_Entity_StateFlags GetActiveValue() const { return m_ucState; }
    Kelto_Entity_StateFlags GetTemplateValue() const { return m_ucTemplateState; }
    // The own state as the template state lets it show.
    Kelto_Entity_StateFlags GetEffectiveState() const;

    void SetActive(bool bActive);
    void SetFrozen(bool bFrozen);
    void SetTemplateActive(bool bActive);
    void SetTemplateFrozen(bool bFrozen);
    void SetActiveValue(Kelto_Entity_StateFlags ucState);
    void SetTemplateValue(Kelto_Entity_StateFlags ucState) { m_ucTemplateState = ucState; }

    Kelto_Blueprint* GetBlueprint() const;
    void ApplyOwnBlueprint();

    // Sends from this entity; 999 means this entity itself. Routed (and delivered,
    // synchronously) before it returns; the message is freed.
    bool SendMessage(Kelto_Message* pxMessage, u32 uToGuid);

    // The "All" category of the entity debug renderer.
    static void DoRenderDebugInfo();

protected:
    void SetFreezable(bool bFreezable);
    // For Kelto_Entity_Client, which takes its GUID after the base is built.
    void SetGuidOnce(u32 uGuid) { m_uGuid = uGuid; }
    void SetStateApplied() { m_uFlags |= FLAG_STATE_APPLIED; }
    void SetOwnState(Kelto_Entity_StateFlags ucState) { m_ucState = ucState; }
    bool HandleBaseMessage(Kelto_Message* pxMessage);

private:
    friend class Kelto_Entity_System;
    void ChangeState(Kelto_Entity_StateFlags& rucState, u8 ucBit, bool bSet, bool bMayApplyFirst);

    u32 m_uFlags;
    Kelto_Entity_StateFlags m_ucState;
    Kelto_Entity_StateFlags m_ucTemplateState;
    u16 m_usClassification;
    u32 m_uGuid;
    u32 m_uBlueprintHashID;
    u32 m_uBlueprintTypeHashID;
};

#endif
