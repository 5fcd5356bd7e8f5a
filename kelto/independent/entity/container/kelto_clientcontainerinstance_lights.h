/*
 * Ties four kinds of light record to the life cycle of a container part through one template base.
 * The base receives enabling, placement and initialisation from the part tree and hands them to
 * the derived class by a static cast, so the record calls are bound at compile time and need no
 * further virtual methods. The record comes into being on the first Initialise, through
 * CreateLight; switching and moving then act on it. Colour travels the other way: an effect system
 * calls an observer with a record, and the observer carries just the identifier of the part.
 */
#ifndef KELTO_CLIENTCONTAINERINSTANCE_LIGHTS_H
#define KELTO_CLIENTCONTAINERINSTANCE_LIGHTS_H

// The light parts of a container: a corona, a light shaft, a projector and a photon, each one
// record of its effect system placed at the part and configured from the definition. A GraphColour
// sibling tints them: the effect system asks a small callback, which finds the part again by its
// identifier (never by pointer, the part may be gone) and lets it pull the modulation.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"
#include "kelto/independent/specialfx/kelto_lightshaft_system.h"

// Incomplete types are enough in this header because the definitions appear just as references in
// declarations. A source file that reads their fields has to include the full definitions.
class Kelto_Container_Corona;
class Kelto_Container_LightShaft;
class Kelto_Container_Projector;
class Kelto_Container_Photon;
class Kelto_ClientContainerInstance_Corona;
class Kelto_ClientContainerInstance_LightShaft;
class Kelto_ClientContainerInstance_Projector;
class Kelto_ClientContainerInstance_Photon;

// The part of this identifier when it still exists and is of that classification; null otherwise.
Kelto_ClientContainerInstance* Kelto_ContainerLight_Resolve(const Kelto_ContainerInstance_Identifier& xIdentifier,
                                                            u32 uClassification);

// Keeps a copy of the identifier and no link to the part itself, so the observer can outlive the
// part without holding a dangling pointer. The record arrives as an argument, so one update works
// on exactly the record the corona system reported.
class Kelto_ContainerCoronaColourCallback : public Kelto_Corona_Observer
{
public:
    // Explicit, so that an identifier cannot silently turn into an observer where one is expected.
    explicit Kelto_ContainerCoronaColourCallback(const Kelto_ContainerInstance_Identifier& xIdentifier) : m_xIdentifier(xIdentifier) {}
    void OnCoronaVisible(Kelto_Corona& rxCorona) override { UpdateColour(rxCorona); }
    void UpdateColour(Kelto_Corona& rxCorona);
    Kelto_ContainerInstance_Identifier m_xIdentifier;
};

// Another observer type is needed because the shaft system calls a virtual method of its own, with
// its own record type.
class Kelto_ContainerLightShaftColourCallback : public Kelto_LightShaft_Observer
{
public:
    explicit Kelto_ContainerLightShaftColourCallback(const Kelto_ContainerInstance_Identifier& xIdentifier) : m_xIdentifier(xIdentifier) {}
    void OnLightShaftVisible(Kelto_LightShaft& rxShaft) override { UpdateColour(rxShaft); }
    void UpdateColour(Kelto_LightShaft& rxShaft);
    Kelto_ContainerInstance_Identifier m_xIdentifier;
};

// A projector is a photon record too, hence the photon listener as base. It stays apart from the
// photon callback so that the two kinds can have different UpdateColour bodies behind the same
// signature.
class Kelto_ContainerProjectorColourCallback : public Kelto_PhotonListener
{
public:
    explicit Kelto_ContainerProjectorColourCallback(const Kelto_ContainerInstance_Identifier& xIdentifier) : m_xIdentifier(xIdentifier) {}
    // The listener passes a pointer, unlike the corona and shaft observers, so null is filtered
    // out here and UpdateColour can take a reference.
    void OnPhotonUsed(Kelto_Photon* pxPhoton) override { if (pxPhoton) UpdateColour(*pxPhoton); }
    void UpdateColour(Kelto_Photon& rxPhoton);
    Kelto_ContainerInstance_Identifier m_xIdentifier;
};

class Kelto_ContainerPhotonColourCallback : public Kelto_PhotonListener
{
public:
    explicit Kelto_ContainerPhotonColourCallback(const Kelto_ContainerInstance_Identifier& xIdentifier) : m_xIdentifier(xIdentifier) {}
    // The same null filter as in the projector callback: UpdateColour must not be reached without
    // a record, since forming a reference from a null pointer is undefined.
    void OnPhotonUsed(Kelto_Photon* pxPhoton) override { if (pxPhoton) UpdateColour(*pxPhoton); }
    void UpdateColour(Kelto_Photon& rxPhoton);
    Kelto_ContainerInstance_Identifier m_xIdentifier;
};

// The operations every light part overrides in the same way; the kinds fill in the record work.
template <class TRecordOwner>
class Kelto_ClientContainerInstance_LightBase : public Kelto_ClientContainerInstance
{
public:
    using Kelto_ClientContainerInstance::Kelto_ClientContainerInstance;
    // The base handles the change first, so ApplySwitch runs on a part that has already taken it
    // in. The kind gets the new state as an argument as well.
    void SetEnabled(bool bEnabled) override
    {
        Kelto_ClientContainerInstance::SetEnabled(bEnabled);
        static_cast<TRecordOwner*>(this)->ApplySwitch(bEnabled);
    }
    // The order is the reverse of SetEnabled: the record is configured before the base sees the
    // new transform. ApplyDefinition must therefore work from its two arguments and not from a
    // position read back from the part.
    void UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override
    {
        static_cast<TRecordOwner*>(this)->ApplyDefinition(xPosition, xOrientation);
        Kelto_ClientContainerInstance::UpdateTransform(xPosition, xOrientation);
    }
    // Moves the record whether or not the part is under external control. SetTransform then moves
    // it again with the same values when that flag is set, so MoveLight has to tolerate being
    // repeated.
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override
    {
        static_cast<TRecordOwner*>(this)->MoveLight(xPosition, xOrientation);
        SetTransform(xPosition, xOrientation, true);
    }
    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rxContext) override
    {
        // Read before the base call, so that nothing the base does to the flag can change the
        // answer. A part that is initialised again skips CreateLight and keeps the record it has.
        const bool bFirst = !GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_INITIALISED);
        Kelto_ClientContainerInstance::Initialise(pxParent, rxContext);
        if (bFirst)
            static_cast<TRecordOwner*>(this)->CreateLight();
    }
    // An ordinary transform change reaches the record just under external control. Otherwise the
    // light stays where UpdateTransform or Teleport last put it, while the base still takes the
    // new transform.
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotifyParent) override
    {
        if (GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL))
            static_cast<TRecordOwner*>(this)->MoveLight(xPosition, xOrientation);
        Kelto_ClientContainerInstance::SetTransform(xPosition, xOrientation, bNotifyParent);
    }
};

// The class passes itself as the template argument. The static casts in the base rely on this:
// naming another class there would make them undefined.
class Kelto_ClientContainerInstance_Corona : public Kelto_ClientContainerInstance_LightBase<Kelto_ClientContainerInstance_Corona>
{
public:
    // Flags of the corona parameters.
    enum : u32
    {
        FLAG_OPTION_B = 0x1,
        FLAG_SWITCHABLE = 0x4,
        FLAG_GRAPH_COLOUR = 0x8,
        FLAG_GRAPH_INTENSITY = 0x10,
        // Mask of the two graph flags: 0x8 | 0x10 = 0x18. A new graph flag has to be added here as
        // well, or tests against the mask will miss it.
        FLAG_GRAPH_ANY = 0x18,
        FLAG_OPTION_A = 0x20,
    };
    Kelto_ClientContainerInstance_Corona(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
                                         Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance_Corona() override;
    // The four light kinds and the mesh share this signature, so one function pointer type fits
    // them. The result comes back as the base type.
    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);
    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;

    // Public because the template base, which is no friend of this class, calls CreateLight,
    // ApplyDefinition, MoveLight and ApplySwitch through its static cast.
    void CreateLight();
    void DestroyLight();
    void ApplyDefinition(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void MoveLight(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void ApplySwitch(bool bEnabled);
    void UpdateFromGraphColour(Kelto_Corona& rxCorona);
    s32 GetCoronaHandle() const { return m_iCoronaHandle; }
    Kelto_ContainerCoronaColourCallback* GetColourCallback() const { return m_pxColourCallback; }

private:
    const Kelto_Container_Corona& GetCorona() const;
    // The corona is kept as a number, where the other three kinds keep a pointer to their record.
    // Code that needs the corona itself has to look it up through its system.
    s32 m_iCoronaHandle;
    // A raw pointer: nothing in the declaration frees it, so its lifetime must be managed by the
    // method bodies.
    Kelto_ContainerCoronaColourCallback* m_pxColourCallback;
};

class Kelto_ClientContainerInstance_LightShaft
    : public Kelto_ClientContainerInstance_LightBase<Kelto_ClientContainerInstance_LightShaft>
{
public:
    Kelto_ClientContainerInstance_LightShaft(const Kelto_Container* pxDefinition,
                                             Kelto_ContainerInterface_ClientInstance* pxInterface,
                                             Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance_LightShaft() override;
    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);
    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;

    void CreateLight();
    void DestroyLight();
    void ApplyDefinition(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void MoveLight(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void ApplySwitch(bool bEnabled);
    void UpdateFromGraphColour(Kelto_LightShaft& rxLightShaft);
    Kelto_LightShaft* GetLightShaft() const { return m_pxLightShaft; }
    Kelto_ContainerLightShaftColourCallback* GetColourCallback() const { return m_pxColourCallback; }

private:
    const Kelto_Container_LightShaft& GetDefinitionShaft() const;
    u32 GetFlags() const;
    Kelto_LightShaft* m_pxLightShaft;
    Kelto_ContainerLightShaftColourCallback* m_pxColourCallback;
};

class Kelto_ClientContainerInstance_Projector
    : public Kelto_ClientContainerInstance_LightBase<Kelto_ClientContainerInstance_Projector>
{
public:
    enum : u32
    {
        FLAG_CONE = 0x2,
        FLAG_PARALLEL = 0x100,
        FLAG_SWITCHABLE = 0x800,
        FLAG_GRAPH_COLOUR = 0x1000,
        FLAG_GRAPH_CONE = 0x2000,
        FLAG_GRAPH_INTENSITY = 0x4000,
        // Mask of the three graph flags: 0x1000 | 0x2000 | 0x4000 = 0x7000.
        FLAG_GRAPH_ANY = 0x7000,
    };
    // 150 degrees.
    static constexpr f32 fMAX_CONE_ANGLE = 2.6179939f;

    Kelto_ClientContainerInstance_Projector(const Kelto_Container* pxDefinition,
                                            Kelto_ContainerInterface_ClientInstance* pxInterface,
                                            Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance_Projector() override;
    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);
    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;

    void CreateLight();
    void DestroyLight();
    void ApplyDefinition(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void MoveLight(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void ApplySwitch(bool bEnabled);
    // Takes the record the listener was called with, so the modulation goes to the light in use
    // without a second lookup.
    void UpdateFromGraphColour(Kelto_Photon& rxProjector);
    Kelto_Photon* GetProjector() const { return m_pxProjector; }
    Kelto_ContainerProjectorColourCallback* GetColourCallback() const { return m_pxColourCallback; }

private:
    const Kelto_Container_Projector& GetProjectorDefinition() const;
    u32 GetFlags() const;
    Kelto_Photon* m_pxProjector;
    Kelto_ContainerProjectorColourCallback* m_pxColourCallback;
};

class Kelto_ClientContainerInstance_Photon : public Kelto_ClientContainerInstance_LightBase<Kelto_ClientContainerInstance_Photon>
{
public:
    enum : u32
    {
        FLAG_BOX_CLIP = 0x1,
        FLAG_SPOT = 0x4,
        FLAG_SWITCHABLE = 0x8,
        FLAG_GRAPH_COLOUR = 0x10,
        FLAG_GRAPH_RANGE = 0x20,
        FLAG_GRAPH_INTENSITY = 0x40,
        // Mask of the three graph flags: 0x10 | 0x20 | 0x40 = 0x70. The bits differ from those of
        // the projector, although both kinds use photon records, so the flags of one class must
        // not be tested on the other.
        FLAG_GRAPH_ANY = 0x70,
    };
    Kelto_ClientContainerInstance_Photon(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
                                         Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance_Photon() override;
    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);
    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;

    void CreateLight();
    void DestroyLight();
    void ApplyDefinition(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void MoveLight(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void ApplySwitch(bool bEnabled);
    void UpdateFromGraphColour(Kelto_Photon& rxPhoton);
    Kelto_Photon* GetPhoton() const { return m_pxPhoton; }
    Kelto_ContainerPhotonColourCallback* GetColourCallback() const { return m_pxColourCallback; }

private:
    const Kelto_Container_Photon& GetPhotonDefinition() const;
    u32 GetFlags() const;
    Kelto_Photon* m_pxPhoton;
    Kelto_ContainerPhotonColourCallback* m_pxColourCallback;
};

#endif
