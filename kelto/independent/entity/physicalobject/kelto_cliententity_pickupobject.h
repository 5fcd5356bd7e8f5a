#ifndef KELTO_CLIENTENTITY_PICKUPOBJECT_H
#define KELTO_CLIENTENTITY_PICKUPOBJECT_H

// The client half of a pickup, mixed into the game's client pickup class with
// the client physical object as a virtual base. It shows the replicated
// collected state (hidden, or switched through its container instance), plays
// the idle, collect and respawn effects its blueprint names, creates the
// attachments its blueprint lists, and sits in a tree of every client pickup
// that the game searches with a box. Main thread only.

#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"

class Kelto_Chunk_Stream;

// The container instance that shows a pickup (the container system's wrapper).
class Kelto_PickupObject_ContainerWrapper
{
public:
    virtual ~Kelto_PickupObject_ContainerWrapper() {}
    virtual bool HasInstance() const = 0;
    virtual void GetDefaultInputState(Kelto_PhysicalObject_InputState& rxState) const = 0;
    virtual void SetInputState(const Kelto_PhysicalObject_InputState& xState) = 0;
    // Brings the instance up to date (unlinked objects get skin flag 0x2000000).
    virtual void Update() = 0;
    virtual void Render(u32 uOptionA, u32 uOptionB) = 0;
    // Shows the container with that input state; with bReplaceSkin it takes the place of the
    // object's own skin. Nothing when it shows one already.
    virtual void Create(u32, const Kelto_PhysicalObject_InputState&, bool) {}
};

// Particle effects as pickups play them; handle 0 is none.
class Kelto_PickupObject_Effects
{
public:
    virtual ~Kelto_PickupObject_Effects() {}
    virtual u32 CreateWithDirection(u32 uTemplateHash, const Kelto_Vector_3& xPosition,
                                    const Kelto_Vector_3& xDirection, u32 uEffectFlags, u32 uCreatorGuid) = 0;
    virtual void StopEffect(u32 uHandle, bool bStopEmitting) = 0;
};

class Kelto_ClientEntity_PickupObject : public virtual Kelto_ClientEntity_PhysicalObject
{
public:
    typedef Kelto_DynamicBVHOf<Kelto_ClientEntity_PickupObject> Tree;
    typedef Kelto_PickupObject_ContainerWrapper* (*ContainerWrapperFactory)(Kelto_ClientEntity_PhysicalObject& rxOwner);

    static constexpr u32 uPICKUPS_TYPE_HASH = 0xDD8C4577u;
    static constexpr u32 uCONTAINER_KEY = 0xE7814C81u;
    static constexpr u32 uATTACHMENT_TYPE_KEY = 0xB14A15CFu;
    static constexpr u32 uIDLE_EFFECT_KEY = 0xD180E532u;
    static constexpr u32 uCOLLECT_EFFECT_KEY = 0x62358047u;
    static constexpr u32 uRESPAWN_EFFECT_KEY = 0x485710BDu;
    static constexpr u32 uCOLLECTED_INPUT = 0xB76E9DAAu;
    static constexpr u32 uEFFECT_FLAGS = 15;
    enum : u32
    {
        STATE_COLLECTED = 0x1,
    };

    explicit Kelto_ClientEntity_PickupObject(u16 usClassification);
    ~Kelto_ClientEntity_PickupObject() override;

    // The particle-effect system and the maker of container wrappers; none: nothing is played or shown.
    static void SetEffects(Kelto_PickupObject_Effects* pxEffects);
    static void SetContainerWrapperFactory(ContainerWrapperFactory pfnFactory);

    // Own operations, in slot order.
    virtual void ReadPickupState(Kelto_Chunk_Stream& xStream);
    virtual void SetAvailableInputState();
    virtual void SetCollectedInputState();
    virtual void GetDefaultInputState(Kelto_PhysicalObject_InputState& rxState);
    virtual bool ShouldCreateAttachment(u32) { return true; }

    // Entity operations.
    bool HandleMessage(Kelto_Message*) override { return false; }
    void Update() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void PostCreateInitialise() override;
    void Render() override;

    void ApplyPickupState(u32 uState);
    u32 GetPickupState() const { return m_uPickupState; }
    bool IsCollected() const { return (m_uPickupState & STATE_COLLECTED) != 0; }
    u32 GetContainerDefinition() const { return m_uContainerDefinition; }
    u32 GetIdleEffect() const { return m_uIdleEffect; }
    Kelto_PickupObject_ContainerWrapper* GetContainerWrapper() const { return m_pxContainerWrapper; }
    bool HasContainerInstance() const { return m_pxContainerWrapper && m_pxContainerWrapper->HasInstance(); }

    static Kelto_HashedList<Kelto_ClientEntity_PickupObject>* GetRegistry();
    // The tree over the registry, brought up to date.
    static Tree& GetTree();
    static void ClearTree();

private:
    // The effect named by the blueprint parameter, pointing down; 0 when none was made.
    u32 PlayBlueprintEffect(u32 uParameterHash);
    void StopIdleEffect();

    Kelto_PickupObject_ContainerWrapper* m_pxContainerWrapper;
    u32 m_uContainerDefinition;
    u32 m_uIdleEffect;
    u32 m_uPickupState;
};

#endif
