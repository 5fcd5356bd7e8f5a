/*
 * Declares the table of animation choices and the entry types that fill it. A lookup goes from a
 * weapon hash to that weapon's block of cell pointers, then by aiming state, move state and speed
 * to one entry, which the caller questions through the base class's virtual getters.
 * HasBlendRegions splits the path: a single-animation entry answers directly, while a blend-region
 * entry leads through GetBlendRegion to a region and on to its animations. Ownership runs down
 * from entry to region to animation, and plain back pointers run up the same chain so that an
 * animation can answer with values held above it.
 */
#ifndef TALMOR_ACTOR_ANIMSTATEDATA_H
#define TALMOR_ACTOR_ANIMSTATEDATA_H

// Which animations an actor plays, per weapon, in each combination of aiming state, move state
// and move speed. Entries come from "pasd" chunks into one process-wide store keyed by the
// weapon's hash; the store owns them and lookups hand out borrowed pointers. An entry is an
// object of a small family made by class hash: single-animation entries, and blend-region
// entries whose regions hold up to five animations picked by angle.

#include "kelto/independent/core/kelto_types.h"

// Forward declarations are enough here: the stream, the factory and the region types are named
// just as pointers or references until their definitions, which also breaks the circle between
// region, entry and region animation.
class Kelto_Chunk_Stream;
template <class TBase> class Kelto_ClassFactory;
class Talmor_Actor_AnimStateData_BlendRegion;
class Talmor_Actor_AnimStateData_BlendRegions;
class Talmor_Actor_AnimStateData_RegionAnim;

// The values are the largest step of the cell index, so reordering them or inserting one moves
// entries to other cells. The END value is the count and no state of its own; the same holds for
// the two enums below.
enum Talmor_AimingState : u32
{
    TALMOR_AIMINGSTATE_AIM = 0,
    TALMOR_AIMINGSTATE_COOK = 1,
    TALMOR_AIMINGSTATE_AIMLOW = 2,
    TALMOR_AIMINGSTATE_NEUTRAL = 3,
    TALMOR_AIMINGSTATE_END = 4,
};

enum Talmor_MoveSpeed : u32
{
    TALMOR_MOVESPEED_IDLE = 0,
    TALMOR_MOVESPEED_SLOW = 1,
    TALMOR_MOVESPEED_MEDIUM = 2,
    TALMOR_MOVESPEED_FAST = 3,
    TALMOR_MOVESPEED_END = 4,
};

// The three cover states are separate rows of the table, so facing left or right in cover can hold
// an entry different from plain cover.
enum Talmor_MoveState : u32
{
    TALMOR_MOVESTATE_STAND = 0,
    TALMOR_MOVESTATE_CROUCH = 1,
    TALMOR_MOVESTATE_PRONE = 2,
    TALMOR_MOVESTATE_COVER = 3,
    TALMOR_MOVESTATE_COVER_FACELEFT = 4,
    TALMOR_MOVESTATE_COVER_FACERIGHT = 5,
    TALMOR_MOVESTATE_INCAPACITATED = 6,
    TALMOR_MOVESTATE_PATROL = 7,
    TALMOR_MOVESTATE_CARRYINGBODY = 8,
    TALMOR_MOVESTATE_BEINGCARRIED = 9,
    TALMOR_MOVESTATE_CROUCHHIGH = 10,
    TALMOR_MOVESTATE_END = 11,
};

static const u32 TALMOR_ACTOR_ANIMSTATEDATA_MAX_BLEND_REGIONS = 4;
// Sizes the three parallel arrays of a region, so a count read from data has to stay at or below 5
// before it is used as an index bound.
static const u32 TALMOR_ACTOR_ANIMSTATEDATA_MAX_ANIMS_PER_REGION = 5;
// Cells of one weapon, indexed aiming x 44 + move state x 4 + move speed.
static const u32 TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS =
    static_cast<u32>(TALMOR_AIMINGSTATE_END) * static_cast<u32>(TALMOR_MOVESTATE_END) * static_cast<u32>(TALMOR_MOVESPEED_END);

// Abstract base of the entries. Its getters answer with neutral defaults, so a caller can ask any
// entry for any value without knowing its class; a subclass overrides just those it has data for.
class Talmor_Actor_AnimStateData
{
public:
    // Has to be overridden by each concrete class, also when it derives from another concrete one.
    // Clone goes by the class's creator, so an inherited hash would select the parent's creator
    // and lose the fields that the subclass adds.
    virtual u32 GetClassHashID() const = 0;
    // A copy of this entry made by the factory's creator of its class; null when none is registered.
    virtual Talmor_Actor_AnimStateData* Clone() const;
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    virtual bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    // Virtual because the store holds entries as base pointers, and deleting a blend-regions entry
    // through one has to reach the destructor that frees its regions.
    virtual ~Talmor_Actor_AnimStateData() {}
    // A blend-regions entry does not override this and so answers 0; its animations are reached
    // through GetBlendRegion.
    virtual u32 GetAnimationHash() const { return 0; }
    virtual f32 GetDurationScale() const { return 1.0f; }
    virtual u32 GetPoseAnimation1Hash() const { return 0; }
    virtual u32 GetPoseAnimation2Hash() const { return 0; }
    virtual f32 GetPoseAnimation2MinTime() const { return 0.0f; }
    // The default range of 0 to 1 holds just for classes without pose times of their own. The
    // single-animation and region classes override both ends.
    virtual f32 GetPoseAnimation2MaxTime() const { return 1.0f; }
    virtual u32 GetRigAnimation1Hash() const { return 0; }
    virtual u32 GetRigAnimation2Hash() const { return 0; }
    virtual u32 GetRigAnimation3Hash() const { return 0; }
    virtual u32 GetFirstValue() const { return 0; }
    virtual u32 GetSecondValue() const { return 0; }
    virtual u32 GetOverlayAnimation1Hash() const { return 0; }
    virtual u32 GetOverlayAnimation2Hash() const { return 0; }
    virtual u32 GetRigAnimation4Hash() const { return 0; }
    virtual u32 GetRigAnimation5Hash() const { return 0; }
    virtual u32 GetRigAnimation6Hash() const { return 0; }
    virtual u32 GetRigAnimation7Hash() const { return 0; }
    virtual u32 GetRigAnimation8Hash() const { return 0; }
    virtual u32 GetRigAnimation9Hash() const { return 0; }
    virtual f32 GetFirstRigAngle() const { return fDEFAULT_RIG_ANGLE; }
    virtual f32 GetSecondRigAngle() const { return fDEFAULT_RIG_ANGLE; }
    virtual u32 GetFidgetTemplate() const { return uNO_FIDGET_TEMPLATE; }
    virtual u32 GetFlinchBlueprintHash() const { return 0; }
    virtual u32 GetRegionsValue() const { return 0; }
    virtual u32 GetNumBlendRegions() const { return 0; }
    // Null whatever the index, in line with the default count of 0, so a loop over
    // GetNumBlendRegions never gets here for a single-animation entry.
    virtual const Talmor_Actor_AnimStateData_BlendRegion* GetBlendRegion(u32 /*uBlendRegion*/) const { return nullptr; }
    virtual bool HasBlendRegions() const = 0;

    // What the class factory asks of a family member.
    u32 GetClassHash() const { return GetClassHashID(); }

    // None is all bits set here, not the 0 that the hash getters give, so a caller has to compare
    // with this constant and must not treat 0 as none.
    static constexpr u32 uNO_FIDGET_TEMPLATE = 0xFFFFFFFFu;
    static constexpr f32 fDEFAULT_RIG_ANGLE = 1.5707964f;

    // The store of weapons.
    typedef Talmor_Actor_AnimStateData* WeaponCells[TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS];
    // The three states are combined into one cell index. For example cook, crouch and slow give 1
    // x 44 + 1 x 4 + 1 = 49, and the highest valid combination gives 3 x 44 + 10 x 4 + 3 = 175,
    // the last of 176 cells.
    static Talmor_Actor_AnimStateData* GetAnimStateData(u32 uWeaponHash, u32 uAimingState, u32 uMoveState,
                                                        u32 uMoveSpeed);
    // The weapon's cells, or null.
    static Talmor_Actor_AnimStateData** FindWeaponData(u32 uWeaponHash);
    // A new weapon's cleared cells, or null (reported by the caller) when the weapon has data already or the
    // store cannot take it now.
    static Talmor_Actor_AnimStateData** AddWeaponData(u32 uWeaponHash);
    // The pointer carries no length: it has to be the start of a full block of
    // TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS cells, as found or added above, and not a pointer to a
    // single cell.
    static void ClearWeaponCells(Talmor_Actor_AnimStateData** ppxCells);
    static void DestroyWeaponCells(Talmor_Actor_AnimStateData** ppxCells);
    static void ClearAllWeaponData();
    static u32 GetNumWeapons();
    // One entry read from its class-factory record, or null.
    static Talmor_Actor_AnimStateData* CreateFromChunkStream(Kelto_Chunk_Stream& rxStream);
    static Kelto_ClassFactory<Talmor_Actor_AnimStateData>& GetClassFactory();

    static const char* GetMoveStateName(u32 uMoveState, bool bCollapseCoverFacing);
    static const char* GetMoveSpeedName(u32 uMoveSpeed);
    static const char* GetAimingStateName(u32 uAimingState);
    // The dotted name of a state ("Crouch.Move.Slow.Aim"); false, leaving the buffer empty, when it does
    // not fit the size in bytes.
    static bool BuildAnimStateName(char* szBuffer, u32 uBufferSize, u32 uAimingState, u32 uMoveState,
                                   u32 uMoveSpeed);
};

// The fields shared by single animations and the animations of a region. It leaves GetClassHashID
// pure, so it cannot be created by itself.
class Talmor_Actor_AnimStateData_Anim : public Talmor_Actor_AnimStateData
{
public:
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    u32 GetAnimationHash() const override { return m_uAnimationHash; }
    f32 GetDurationScale() const override { return m_fDurationScale; }
    u32 GetFirstValue() const override { return m_uFirstValue; }
    u32 GetSecondValue() const override { return m_uSecondValue; }
    f32 GetFirstRigAngle() const override { return m_fFirstRigAngle; }
    f32 GetSecondRigAngle() const override { return m_fSecondRigAngle; }
    u32 GetFlinchBlueprintHash() const override { return m_uFlinchBlueprintHash; }
    bool HasBlendRegions() const override { return false; }

    // Each level of the hierarchy has a VERSION of its own that hides the one above it. Inside
    // Single the plain name means 1 and not this 2, so a change to the fields of one level belongs
    // with that level's number.
    static constexpr u32 VERSION = 2;

    u32 m_uAnimationHash = 0;
    f32 m_fDurationScale = 1.0f;
    u32 m_uFirstValue = 0;
    u32 m_uSecondValue = 0;
    u32 m_uFlinchBlueprintHash = 0;
    f32 m_fFirstRigAngle = fDEFAULT_RIG_ANGLE;
    f32 m_fSecondRigAngle = fDEFAULT_RIG_ANGLE;
};

// Adds pose, rig and fidget data that the entry holds itself. A region animation has the same
// getters but takes the answers from its owners, which is why these fields are not in the shared
// base.
class Talmor_Actor_AnimStateData_Single : public Talmor_Actor_AnimStateData_Anim
{
public:
    u32 GetClassHashID() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    u32 GetPoseAnimation1Hash() const override { return m_uPoseAnimation1Hash; }
    u32 GetPoseAnimation2Hash() const override { return m_uPoseAnimation2Hash; }
    f32 GetPoseAnimation2MinTime() const override { return m_fPoseAnimation2MinTime; }
    f32 GetPoseAnimation2MaxTime() const override { return m_fPoseAnimation2MaxTime; }
    u32 GetRigAnimation1Hash() const override { return m_auRigAnimationHashes[0]; }
    u32 GetRigAnimation2Hash() const override { return m_auRigAnimationHashes[1]; }
    u32 GetRigAnimation3Hash() const override { return m_auRigAnimationHashes[2]; }
    u32 GetFidgetTemplate() const override { return m_uFidgetTemplate; }

    static constexpr u32 uCLASS_HASH = 0x0F5125B8;
    static constexpr u32 VERSION = 1;

    u32 m_uPoseAnimation1Hash = 0;
    u32 m_uPoseAnimation2Hash = 0;
    // Both times start at 0, so until they are set the entry reports the range 0 to 0 and not the
    // 0 to 1 of the base class.
    f32 m_fPoseAnimation2MinTime = 0.0f;
    f32 m_fPoseAnimation2MaxTime = 0.0f;
    // Getter numbers start at 1 and indices at 0, so rig animation 3 is element 2.
    u32 m_auRigAnimationHashes[3] = {};
    u32 m_uFidgetTemplate = uNO_FIDGET_TEMPLATE;
};

class Talmor_Actor_AnimStateData_SingleRig : public Talmor_Actor_AnimStateData_Single
{
public:
    u32 GetClassHashID() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    u32 GetRigAnimation4Hash() const override { return m_auMoreRigAnimationHashes[0]; }
    u32 GetRigAnimation5Hash() const override { return m_auMoreRigAnimationHashes[1]; }
    u32 GetRigAnimation6Hash() const override { return m_auMoreRigAnimationHashes[2]; }
    u32 GetRigAnimation7Hash() const override { return m_auMoreRigAnimationHashes[3]; }
    u32 GetRigAnimation8Hash() const override { return m_auMoreRigAnimationHashes[4]; }
    u32 GetRigAnimation9Hash() const override { return m_auMoreRigAnimationHashes[5]; }

    static constexpr u32 uCLASS_HASH = 0xAA26D04F;
    static constexpr u32 VERSION = 1;

    // Continues the parent's three hashes: rig animation n is element n - 4, so number 4 is
    // element 0 and number 9 is element 5. The other classes answer 0 for these six.
    u32 m_auMoreRigAnimationHashes[6] = {};
};

// One animation of a blend region: its own animation fields, the rest from its region and entry.
class Talmor_Actor_AnimStateData_RegionAnim : public Talmor_Actor_AnimStateData_Anim
{
public:
    explicit Talmor_Actor_AnimStateData_RegionAnim(const Talmor_Actor_AnimStateData_BlendRegion* pxRegion)
        : m_pxRegion(pxRegion)
    {
    }
    u32 GetClassHashID() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    // These getters are declared without bodies because the region type is still incomplete at
    // this point, so its fields cannot be read here.
    u32 GetPoseAnimation1Hash() const override;
    u32 GetPoseAnimation2Hash() const override;
    f32 GetPoseAnimation2MinTime() const override;
    f32 GetPoseAnimation2MaxTime() const override;
    u32 GetRigAnimation1Hash() const override;
    u32 GetRigAnimation2Hash() const override;
    u32 GetRigAnimation3Hash() const override;
    u32 GetOverlayAnimation1Hash() const override;
    u32 GetOverlayAnimation2Hash() const override;
    // A region has no fidget template field, so the answer has to come from the entry, two steps
    // up through GetRegion and GetOwner.
    u32 GetFidgetTemplate() const override;

    const Talmor_Actor_AnimStateData_BlendRegion* GetRegion() const { return m_pxRegion; }

    static constexpr u32 uCLASS_HASH = 0x5DA18984;
    static constexpr u32 VERSION = 0;

private:
    // Borrowed, and the region has to outlive the animation. The implicit copy constructor would
    // keep this pointer, leaving a copied animation tied to the source's region, so a copy for
    // another region needs the pointer set anew.
    const Talmor_Actor_AnimStateData_BlendRegion* m_pxRegion;
};

// A plain record owned by its blend-regions entry; its animations are owned by it.
class Talmor_Actor_AnimStateData_BlendRegion
{
public:
    explicit Talmor_Actor_AnimStateData_BlendRegion(const Talmor_Actor_AnimStateData_BlendRegions* pxOwner)
        : m_pxOwner(pxOwner)
    {
    }
    ~Talmor_Actor_AnimStateData_BlendRegion();
    // Copying is deleted because a memberwise copy would share the raw animation pointers and keep
    // the old owner. CloneFor is the way to copy, as it is told the new owner.
    Talmor_Actor_AnimStateData_BlendRegion(const Talmor_Actor_AnimStateData_BlendRegion&) = delete;
    Talmor_Actor_AnimStateData_BlendRegion& operator=(const Talmor_Actor_AnimStateData_BlendRegion&) = delete;
    // A copy with animations of its own, owned by another entry.
    Talmor_Actor_AnimStateData_BlendRegion* CloneFor(const Talmor_Actor_AnimStateData_BlendRegions* pxOwner) const;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

    // The index of an animation is the same for its angle, its value and its object, and has to be
    // below GetNumAnims.
    f32 GetAnimAngle(u32 uAnimItr) const;
    u32 GetAnimValue(u32 uAnimItr) const;
    const Talmor_Actor_AnimStateData_RegionAnim* GetAnim(u32 uAnimItr) const;
    u32 GetNumAnims() const { return m_uNumAnims; }
    f32 GetTweenStartAngle() const { return m_fTweenStartAngle; }
    f32 GetTweenEndAngle() const { return m_fTweenEndAngle; }
    const Talmor_Actor_AnimStateData_BlendRegions* GetOwner() const { return m_pxOwner; }

    static constexpr u32 VERSION = 0;
    // The fixed fields of a region's body; each animation adds its angle, value and body.
    static constexpr u32 uMIN_BODY_BYTES = 52;
    static constexpr u32 uMIN_ANIM_BYTES = 20;

    // Borrowed back pointer to the entry that owns this region. It is fixed by the constructor, so
    // a region cannot simply be moved to another entry.
    const Talmor_Actor_AnimStateData_BlendRegions* m_pxOwner;
    f32 m_fTweenStartAngle = 0.0f;
    f32 m_fTweenEndAngle = 0.0f;
    u32 m_uNumAnims = 0;
    f32 m_afAnimAngles[TALMOR_ACTOR_ANIMSTATEDATA_MAX_ANIMS_PER_REGION] = {};
    u32 m_auAnimValues[TALMOR_ACTOR_ANIMSTATEDATA_MAX_ANIMS_PER_REGION] = {};
    // Owning pointers, parallel to the angles and values above. Slots start out null, so a region
    // that holds fewer than five animations has no stray pointers in the rest.
    Talmor_Actor_AnimStateData_RegionAnim* m_apxAnims[TALMOR_ACTOR_ANIMSTATEDATA_MAX_ANIMS_PER_REGION] = {};
    u32 m_uPoseAnimation1Hash = 0;
    u32 m_uPoseAnimation2Hash = 0;
    f32 m_fPoseAnimation2MinTime = 0.0f;
    f32 m_fPoseAnimation2MaxTime = 0.0f;
    u32 m_auRigAnimationHashes[3] = {};
    // Overlay animations exist just at region level: a region animation has getters for them,
    // while single-animation entries keep the base answer of 0.
    u32 m_auOverlayAnimationHashes[2] = {};
};

// Answers for the whole cell with the fidget template and the regions. What depends on an
// animation, such as its hash or duration scale, keeps the base default here and has to be asked
// of a region's animation.
class Talmor_Actor_AnimStateData_BlendRegions : public Talmor_Actor_AnimStateData
{
public:
    // Written out because declaring the copy constructor below removes the implicit default
    // constructor.
    Talmor_Actor_AnimStateData_BlendRegions() {}
    // The copy gets regions and region animations of its own: shared ones would be deleted twice.
    Talmor_Actor_AnimStateData_BlendRegions(const Talmor_Actor_AnimStateData_BlendRegions& xSource);
    Talmor_Actor_AnimStateData_BlendRegions& operator=(const Talmor_Actor_AnimStateData_BlendRegions&) = delete;
    ~Talmor_Actor_AnimStateData_BlendRegions() override;

    u32 GetClassHashID() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    u32 GetFidgetTemplate() const override { return m_uFidgetTemplate; }
    u32 GetRegionsValue() const override { return m_uRegionsValue; }
    u32 GetNumBlendRegions() const override { return m_uNumBlendRegions; }
    const Talmor_Actor_AnimStateData_BlendRegion* GetBlendRegion(u32 uBlendRegion) const override;
    bool HasBlendRegions() const override { return true; }

    static constexpr u32 uCLASS_HASH = 0x59952F0F;
    static constexpr u32 VERSION = 1;

    u32 m_uRegionsValue = 0;
    u32 m_uNumBlendRegions = 0;
    // Owning pointers, of which the first m_uNumBlendRegions are in use. Each region points back
    // to this object, so the regions cannot be handed to another entry by copying the pointers.
    Talmor_Actor_AnimStateData_BlendRegion* m_apxRegions[TALMOR_ACTOR_ANIMSTATEDATA_MAX_BLEND_REGIONS] = {};
    u32 m_uFidgetTemplate = uNO_FIDGET_TEMPLATE;

private:
    void DeleteRegions();
};

#endif
