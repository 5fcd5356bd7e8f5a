/*
 * Test doubles that stand in for the engine services a vehicle's animation code calls. The effect,
 * camera and attachment doubles each register themselves with their system when constructed and
 * clear the slot when destroyed, so a test holds them as locals that outlive the vehicle using
 * them. Effect calls and texture animation end up in public containers that a test reads back,
 * while the other overrides give fixed answers or do nothing. A test builds its skins and
 * animations by name first and uses the returned hashes, then sets a vehicle's speed, movement
 * mode and turn rate directly instead of replicating them.
 */
#ifndef TALMOR_VEHICLEANIMATION_TEST_SUPPORT_H
#define TALMOR_VEHICLEANIMATION_TEST_SUPPORT_H

// What the vehicle animation tests share: skins and hierarchy animations of the animation system's
// sets, a particle-effect double that records every call, a camera double, attachment systems
// whose skins carry real animations (and record their texture animation), and client vehicles of
// the four kinds whose replicated state a test sets directly.

#include <map>
#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_clientvehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_clientvehicle_passengercar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_clientvehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_clientvehicle_truck.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicle_animationhandler.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicle_ikupdate.h"

namespace talmor_vehicleanimation_test
{
// A hierarchy animation of the given length over three bones.
inline u32 VehicleTestAnim(const char* szName, f32 fLength)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // An animation is filled once per name. A second call with the same name finds its bone
    // animations present and leaves them as they are, so asking for one name with length 1 and
    // then length 2 keeps length 1. Use a new name for a new length.
    if (Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim) && pxAnim->BoneAnims.empty())
    {
        // The bone animations have to exist before GetBoneAnim and SetKeyFrame can address them,
        // so this comes ahead of the loop.
        pxAnim->Initialise(3, fLength, true);
        for (s32 t = 0; t < 4; ++t)
        {
            pxAnim->GetBoneAnim(t)->Initialise(2, false);
            // Each bone gets two keys, at time 0 and time 1, that differ only in y. x holds the
            // bone's index, so bone 2 moves from (2, 0, 0) to (2, 1, 0) and a sampled position
            // tells which bone it came from.
            pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
            pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 1.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
        }
        // Compression works from the key frames set above, so it has to follow the last
        // SetKeyFrame.
        pxAnim->MakeCompressedKeyFrames();
    }
    // The hash depends on the name alone and is returned whether or not the block above ran.
    return Kelto_GetHashID(szName);
}

// Makes the named test skin and returns its hash, the form in which PartSkin takes a skin.
inline u32 VehicleTestSkin(const char* szName, s32 iBones)
{
    Kelto_TestAnimationSkin(szName, iBones);
    return Kelto_GetHashID(szName);
}

// Becomes the active effects object for its lifetime. The slot holds one object and the destructor
// clears it without restoring an earlier one, so keep a single instance alive at a time.
class EffectsDouble : public Talmor_Vehicle_Effects
{
public:
    struct Made
    {
        u32 uHandle;
        u32 uTemplate;
        u32 uFlags;
        u32 uCreator;
        Kelto_Vector_3 xAt;
    };
    EffectsDouble() { Talmor_Vehicle_Effects::Set(this); }
    ~EffectsDouble() override { Talmor_Vehicle_Effects::Set(nullptr); }
    u32 Create(const Kelto_Vector_3& xAt, const Kelto_Matrix_3x3&, u32 uTemplate, u32 uFlags, u32 uCreator) override
    {
        // Handles count up from 100 and are not reused, so a handle in any of the lists identifies
        // one creation, and none of them equals the 0 that Release writes.
        const u32 uHandle = m_uNext++;
        m_axMade.push_back({uHandle, uTemplate, uFlags, uCreator, xAt});
        m_xAlive.insert(uHandle);
        return uHandle;
    }
    // Positions are kept in call order per handle; the orientation is dropped. The handle is not
    // checked against m_xAlive, so a move after a release is recorded as well.
    void Move(u32 uHandle, const Kelto_Vector_3& xAt, const Kelto_Matrix_3x3&) override { m_axMoves[uHandle].push_back(xAt); }
    void Restart(u32 uHandle) override { m_auRestarted.push_back(uHandle); }
    // Stopping does not end the effect's life here: the handle stays in m_xAlive until Release.
    void Stop(u32 uHandle, bool bImmediate) override { m_axStopped.push_back({uHandle, bImmediate}); }
    // The handle is recorded before it is zeroed, because it is the caller's own variable. A
    // release of 0 is recorded too, so m_auReleased also shows releases of a handle already
    // cleared.
    void Release(u32& ruHandle) override
    {
        m_xAlive.erase(ruHandle);
        m_auReleased.push_back(ruHandle);
        ruHandle = 0;
    }
    // Counts creations, not living effects: two made from a template with one since released still
    // give 2.
    u32 CountMade(u32 uTemplate) const
    {
        u32 n = 0;
        for (const Made& x : m_axMade)
            n += x.uTemplate == uTemplate ? 1u : 0u;
        return n;
    }

    u32 m_uNext = 100;
    std::vector<Made> m_axMade;
    // Indexing this map with a handle that never moved adds an empty list for it; use find or
    // count where the map's size matters.
    std::map<u32, std::vector<Kelto_Vector_3>> m_axMoves;
    std::vector<u32> m_auRestarted;
    std::vector<std::pair<u32, bool>> m_axStopped;
    std::vector<u32> m_auReleased;
    std::set<u32> m_xAlive;
};

// Supplies the IK code with a camera whose position and field of view a test changes between
// updates. Like the effects double it occupies a single slot, which its destructor empties.
class CameraDouble : public Talmor_Vehicle_IKCamera
{
public:
    CameraDouble() { Talmor_Vehicle_IKCamera::Set(this); }
    ~CameraDouble() override { Talmor_Vehicle_IKCamera::Set(nullptr); }
    // Reports a camera on every call, so code run with this double does not take the path for
    // having none.
    bool GetCurrentCamera(Kelto_Vector_3& rxPosition, f32& rfFOV) override
    {
        rxPosition = m_xPosition;
        rfFOV = m_fFOV;
        return true;
    }
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 m_fFOV = 1.0f;
};

// The skin an attachment carries: a real animation of that skin, and the texture animation it was told.
class PartSkin : public Kelto_PhysicalObject_Skin
{
public:
    explicit PartSkin(u32 uSkin) : m_xAnimation(uSkin)
    {
        // The lookup happens once, here. A skin made after this object is not picked up, so call
        // VehicleTestSkin before the attachment is created.
        if (Kelto_Animation_System::FindSkin(uSkin))
            m_xAnimation.SetSkin(uSkin, 0);
    }
    bool HasAnimation() const override { return true; }
    u32 GetAnimID() const override { return 0; }
    f32 GetAnimEndTime() const override { return 0.0f; }
    void SetAnimEndTime(f32) override {}
    void SetSkin(u32, u32) override {}
    void SetAnimation(u32, s32, f32) override {}
    void Play(u32, s32, f32, f32, f32) override {}
    void PlaySimple(u32, s32, f32) override {}
    void SetOwnerGuid(u32) override {}
    void SetTransform(const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override {}
    u32 GetFlags() const override { return 0; }
    void SetFlags(u32) override {}
    // Stored signed, so a sequence passed as 0xFFFFFFFF reads back as -1.
    void SetTextureAnimSequence(u32 u) override { m_aiSequences.push_back((s32)u); }
    void SetTextureAnimSpeed(f32 f) override { m_afSpeeds.push_back(f); }
    Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool, u16, const Kelto_Vector_3&) override { return nullptr; }
    bool AttachBoneRelative(Kelto_PhysicalObject_Skin&, const Kelto_Vector_3&, const Kelto_Quat&, u32) override
    {
        return false;
    }
    bool RemoveAttachedAnimation(Kelto_PhysicalObject_Skin&) override { return false; }
    void GetAnimationWorldTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        rxPosition = m_xAnimation.GetPosition();
        rxOrientation = m_xAnimation.GetOrientation();
    }
    // The animation is a member, so the pointer is valid as long as this PartSkin and must not be
    // deleted by the caller.
    Kelto_Animation* GetAnimationInstance() override { return &m_xAnimation; }

    Kelto_Animation m_xAnimation;
    std::vector<s32> m_aiSequences;
    std::vector<f32> m_afSpeeds;
};

// Joins a PartSkin to its parent in name only: linking flips a flag and moves nothing. It holds a
// plain pointer and does not delete the skin.
class PartCarrier : public Kelto_PhysicalObject_AnimationAttachment
{
public:
    explicit PartCarrier(PartSkin* pxSkin) : m_pxSkin(pxSkin) {}
    void SetID(u32) override {}
    // The single = is meant: it sets the flag and returns true, so linking succeeds for any parent
    // and bone.
    bool Link(Kelto_PhysicalObject_Skin&, u32) override { return m_bLinked = true; }
    void Unlink() override { m_bLinked = false; }
    bool IsLinked() const override { return m_bLinked; }
    bool IsLineTested() const override { return false; }
    void SetLineTested(bool) override {}
    Kelto_PhysicalObject_Skin* GetChildAnimation() override { return m_pxSkin; }
    PartSkin* m_pxSkin;
    bool m_bLinked = false;
};

// Every skin attachment carries a PartSkin of its skin.
class PartSystems : public Kelto_PhysicalObject_AttachmentSystems
{
public:
    PartSystems() { Kelto_PhysicalObject_AttachmentManager::SetSystems(this); }
    ~PartSystems() override { Kelto_PhysicalObject_AttachmentManager::SetSystems(nullptr); }
    Kelto_PhysicalObject_AnimationAttachment* CreateContainerInstanceAttachment(u32, const Kelto_PhysicalObject_InputState&,
                                                                             u32) override
    {
        return nullptr;
    }
    Kelto_PhysicalObject_Skin* CreateAnimation(u32 uSkin) override { return new PartSkin(uSkin); }
    Kelto_PhysicalObject_AnimationAttachment* CreateAnimationAttachment(Kelto_PhysicalObject_Skin& rxAnimation) override
    {
        // The cast is unchecked and holds because CreateAnimation above makes nothing but
        // PartSkins. Handing in another kind of skin would be undefined behaviour.
        return new PartCarrier(static_cast<PartSkin*>(&rxAnimation));
    }
    void SetSkinElementEnabled(Kelto_PhysicalObject_Skin&, s32, bool) override {}
    bool IsSkinElementEnabled(Kelto_PhysicalObject_Skin&, s32) override { return false; }
    u32 GetFirstSkin(Kelto_PhysicalObject_Skin&) override { return 0; }
    bool GetMarkerPointTransform(Kelto_PhysicalObject_Skin&, u32, Kelto_Vector_3&, Kelto_Quat&) override { return false; }
    u32 CreateServerContainer(u32, const Kelto_PhysicalObject_InputState&, const Kelto_Vector_3&, const Kelto_Quat&,
                              const Kelto_Vector_3&) override
    {
        // The same number for each container, so a test cannot tell two containers apart by it.
        return 999;
    }
    void WakeContainerParts(u32) override {}
    void SetContainerNoCollisionHandle(u32, s32) override {}
};

// A client vehicle of a kind whose replicated state the test sets.
template <class T, u16 usClass> class Driven : public T
{
public:
    // Kelto_Entity and Kelto_ClientEntity_PhysicalObject are virtual bases, so this most derived
    // class must construct them itself; the arguments T's constructors pass to them are ignored.
    // All three must get the same class.
    Driven() : Kelto_Entity(usClass, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClass), T(usClass, true) {}
    // Overwrites all three values on every call. Leaving out the turn rate sets it to 0, so
    // Drive(5, mode) after Drive(5, mode, 0.3f) drives straight again.
    void Drive(f32 fSpeed, u32 uMode, f32 fTurnRate = 0.0f)
    {
        this->m_fVelocity = fSpeed;
        this->m_eMovementMode = uMode;
        this->m_fAngVelocity = fTurnRate;
    }
    void SetDestroyed(bool b) { this->m_bIsDestroyed = b; }
};
// Each alias must pair the vehicle type with its own entity class, since the compiler accepts a
// mismatched pair.
typedef Driven<Talmor_ClientVehicle_Truck, TALMOR_ENTITYCLASS_TRUCK> TestTruck;
typedef Driven<Talmor_ClientVehicle_PassengerCar, TALMOR_ENTITYCLASS_PASSENGERCAR> TestCar;
typedef Driven<Talmor_ClientVehicle_ArmouredCar, TALMOR_ENTITYCLASS_ARMOUREDCAR> TestArmouredCar;
typedef Driven<Talmor_ClientVehicle_Tank, TALMOR_ENTITYCLASS_TANK> TestTank;
} // namespace talmor_vehicleanimation_test

#endif
