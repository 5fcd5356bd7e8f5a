/*
 * Declares the data classes for level parts and the shared code that reads and writes their
 * records. A kind's ReadFromChunkStream fills its own fields and relies on Kelto_Container for the
 * base block; the protected templates do this for kinds whose fields sit in one parameter struct,
 * with or without shadow parameters. Collections and attachments tie parts together by storing the
 * hashes of others, so a relation is followed by lookup and not by an owning pointer. Some
 * answers, such as child indices and an attached part's classification, are worked out on demand
 * and kept in mutable fields. Reader and writer must keep the same field order, because records
 * carry no field names.
 */
#ifndef KELTO_CONTAINER_H
#define KELTO_CONTAINER_H

// Container part definitions. A container is a composite level object described in data: a tree
// of typed parts (meshes, sounds, lights, health, physics, forces, constraints, blockers and the
// collections that group them). Each part is one definition read from one "CONA" chunk and kept
// by its name hash in the container system; definitions are shared, read-only data and refer to
// each other only by name hash. Every record begins with the kind's own version and holds the
// base block (version, name hash, blueprint hash) at its end, or for four kinds at its start.

#include "kelto/independent/chunksystem/kelto_chunk_container.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/dynamiclight/kelto_shadowparameters.h"
#include "kelto/independent/entity/particlegenerator/kelto_entity_pfx_effect_data.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

// The values sit in two ranges, engine kinds from 1 and game kinds from 0x8000, so either range
// can grow without renumbering the other.
enum KELTO_CONTAINER_CLASSIFICATION : u32
{
    KeltoContainerClass_None = 0,
    KeltoContainerClass_Mesh = 1,
    KeltoContainerClass_SoundEvent = 2,
    KeltoContainerClass_Collection = 3,
    KeltoContainerClass_Attachment = 4,
    KeltoContainerClass_PFX = 5,
    KeltoContainerClass_Corona = 6,
    KeltoContainerClass_LightShaft = 7,
    KeltoContainerClass_Projector = 8,
    KeltoContainerClass_Photon = 9,
    KeltoContainerClass_Strobe = 10,
    KeltoContainerClass_GraphColour = 11,
    KeltoContainerClass_Health = 12,
    KeltoContainerClass_Physics = 13,
    KeltoContainerClass_Blueprint = 14,
    KeltoContainerClass_RadialForce = 15,
    KeltoContainerClass_LinearForce = 16,
    KeltoContainerClass_TwoBodyConstraint = 17,
    KeltoContainerClass_OneBodyConstraint = 18,
    KeltoContainerClass_WaypointBlocker = 19,
    // Equals the last engine value because counting starts at 1; a table indexed directly by
    // classification needs one more entry, 20, to leave room for None.
    KeltoContainerClass_NumEngineKinds = 19,
    // The game's kinds; 13 fit the registry.
    KeltoContainerClass_GameFirst = 0x8000,
    // Inclusive: 0x800C - 0x8000 is 12, plus one gives the 13 kinds. A loop over the game kinds
    // must include this value.
    KeltoContainerClass_GameLast = 0x800C,
};

// Common base of all part kinds: identity, blueprint link, instance count and the record helpers.
// The virtual questions let callers treat a part without knowing its kind.
class Kelto_Container : public Kelto_Chunk_ContainerDefinition
{
public:
    // The type under which a part's blueprint is looked up.
    static const u32 uDEFAULT_BLUEPRINT_TYPE = 0x08A84412u;
    // Named apart from the iVERSION of the derived kinds, so that both numbers stay reachable
    // inside a kind. The base block can then change its layout without raising each kind's
    // version.
    static const s32 iBASE_VERSION = 1;

    Kelto_Container();
    ~Kelto_Container() override;
    // Deleting the copy here also rules it out for every derived kind, so parts have to be passed
    // by pointer or reference.
    Kelto_Container(const Kelto_Container&) = delete;
    Kelto_Container& operator=(const Kelto_Container&) = delete;

    // The part record at the kind's current version; the base reads and writes the base block.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    // Kelto_Container_Blueprint overrides this with the type hash from its own record.
    virtual u32 GetBlueprintType() const;
    // Overridden by collections, which ask their state machine, and by attachments.
    virtual u32 GetNumInputs() const;
    // Mesh and WaypointBlocker override this and the next question from their flag words; of the
    // kinds here, Mesh alone overrides FindsBlockedWaypoints.
    virtual bool BlocksWaypoints() const;
    virtual bool BlocksWaypointsDirectly() const;
    virtual bool FindsBlockedWaypoints() const;

    u32 GetClassification() const override { return m_uClassification; }
    // Stored apart from the record's version word: the record templates keep that word in a local
    // variable and do not touch this number.
    void SetDefinitionVersion(u16 usVersion) override { m_usVersionNumber = usVersion; }
    // Set by the registry that created the part.
    void SetClassification(u32 uClassification) { m_uClassification = uClassification; }
    u32 GetHash() const { return m_uHash; }
    void SetHash(u32 uHash) { m_uHash = uHash; }
    u32 GetBlueprintHash() const { return m_uBlueprintHash; }
    void SetBlueprintHash(u32 uHash) { m_uBlueprintHash = uHash; }
    u16 GetVersionNumber() const { return m_usVersionNumber; }
    u16 GetNumInstances() const { return m_usNumInstances; }
    // Pairs with one DecrementNumInstances, whose result tells the caller about a release that had
    // no matching increment.
    void IncrementNumInstances() { ++m_usNumInstances; }
    // False (and the count left at 0) when it is already 0.
    bool DecrementNumInstances();

    // One parameter of the part, overridden by the part's blueprint when it names one.
    f32 GetBlueprintFloat(u32 uKeyHash, f32 fDefault) const;
    bool GetBlueprintBool(u32 uKeyHash, bool bDefault) const;
    u32 GetBlueprintU32(u32 uKeyHash, u32 uDefault) const;

protected:
    // "Unknown chunk version (%d) in <class>"; the record stops there.
    static void ReportUnknownVersion(s32 iVersion, const char* szClass);
    // Has to be called with the stream exactly at the base block. The result must be passed on,
    // since a failure here means the part has no usable identity.
    bool ReadBaseBlock(Kelto_Chunk_Stream& xStream);
    void WriteBaseBlock(Kelto_Chunk_Stream& xStream) const;
    // A record of one version: the version word, the kind's parameter block, then the base block.
    template <class TParam>
    bool ReadParamRecord(Kelto_Chunk_Stream& xStream, s32 iExpectedVersion, const char* szClass, TParam& rxParam)
    {
        // The version is checked before any field is read because the layout of everything behind
        // it depends on it.
        s32 iVersion = 0;
        xStream >> iVersion;
        // Only an exact match passes: with an expected version of 0, a word of 1 is refused and
        // rxParam stays untouched. Raising a kind's version therefore makes its older records
        // unreadable through this template; such a kind needs a reader that branches on the
        // version.
        if (iVersion != iExpectedVersion)
        {
            ReportUnknownVersion(iVersion, szClass);
            return false;
        }
        // The order is fixed by the record, and && stops after a failed parameter block. The
        // stream position would then be unknown, and the base block would be filled from the wrong
        // bytes.
        return rxParam.ReadFromChunkStream(xStream) && ReadBaseBlock(xStream);
    }
    template <class TParam>
    void WriteParamRecord(Kelto_Chunk_Stream& xStream, s32 iVersion, const TParam& rxParam) const
    {
        // Mirrors ReadParamRecord step by step, so iVersion must be the number that the reader
        // expects. The parameter writer returns nothing, so no failure is reported from here.
        xStream << iVersion;
        rxParam.WriteToChunkStream(xStream);
        WriteBaseBlock(xStream);
    }
    // The same with shadow parameters after the kind's own, which records from version 1 on carry.
    template <class TParam, class TShadow>
    bool ReadParamShadowRecord(Kelto_Chunk_Stream& xStream, s32 iNewestVersion, const char* szClass, TParam& rxParam,
                               TShadow& rxShadow)
    {
        s32 iVersion = 0;
        xStream >> iVersion;
        // Accepts a range, unlike ReadParamRecord: with a newest version of 1, both 0 and 1 pass,
        // while 2 and -1 are refused. The lower bound matters because the word is signed.
        if (iVersion < 0 || iVersion > iNewestVersion)
        {
            ReportUnknownVersion(iVersion, szClass);
            return false;
        }
        // The parameter block comes first in every accepted version, so it is read before the
        // version decides about the shadow block.
        if (!rxParam.ReadFromChunkStream(xStream))
            return false;
        // A version 0 record goes straight from the parameters to the base block. The test must
        // come before the read, or the base block's bytes would be consumed as shadow data. For
        // such a record rxShadow keeps the values it had before the call.
        if (iVersion >= 1 && !rxShadow.ReadFromChunkStream(xStream))
            return false;
        return ReadBaseBlock(xStream);
    }
    template <class TParam, class TShadow>
    void WriteParamShadowRecord(Kelto_Chunk_Stream& xStream, s32 iVersion, const TParam& rxParam,
                                const TShadow& rxShadow) const
    {
        // The shadow block is written whatever the version, so iVersion has to be 1 or higher.
        // Under version 0 the reader would take the shadow bytes for the base block.
        xStream << iVersion;
        rxParam.WriteToChunkStream(xStream);
        rxShadow.WriteToChunkStream(xStream);
        WriteBaseBlock(xStream);
    }

private:
    // The class keyword also declares Kelto_Blueprint in the surrounding namespace, which is why
    // this header needs no include for it; a pointer is enough here.
    const class Kelto_Blueprint* FindBlueprint() const;

    // Not set by the record templates; it must be set through SetClassification before
    // GetClassification can tell the kind.
    u32 m_uClassification;
    u32 m_uHash;
    u32 m_uBlueprintHash;
    // Counts uses of this shared definition and belongs to the running program; the increment and
    // decrement methods change it through a non-const part.
    u16 m_usNumInstances;
    u16 m_usVersionNumber;
};

// Declared ahead because the collection's methods name these kinds in pointers before their
// definitions appear below.
class Kelto_Container_Attachment;
class Kelto_Container_Mesh;
class Kelto_Container_Blueprint;

// Groups child parts into one composite and adds the events and the state machine that act on
// them. Children are stored as hashes in order, and the cached indices are positions in that
// order.
class Kelto_Container_Collection : public Kelto_Container
{
public:
    static const s32 iVERSION = 4;
    enum : u32
    {
        FLAG_WATCHES_PARENT_STATE = 1u << 0,
        FLAG_STATE_CHANGE_MARKS_WATCHERS = 1u << 1,
    };

    Kelto_Container_Collection();

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    // The inputs belong to the state machine, so a collection's count follows from its states and
    // not from its number of children.
    u32 GetNumInputs() const override { return m_xStateMachine.GetNumInputs(); }

    u32 GetNumChildren() const { return m_xChildCollection.GetSize(); }
    // Gives the child's name hash and not the part itself; the caller still has to look the part
    // up. Valid positions run from 0 to GetNumChildren() - 1.
    u32 GetChildHash(u32 uIndex) const;
    // Signed, so that negative values can stand for a missing child. Check the sign before passing
    // the result to GetChildHash, whose index is unsigned: -1 would turn into 0xFFFFFFFF.
    s16 GetHealthChildIndex() const;
    bool GetBlueprintChildRange(s16& riFirst, s16& riLast) const;
    const Kelto_Container_Blueprint* FindBlueprintChild(u32 uBlueprintTypeHash) const;
    // Both results come back through references to const pointers: the caller gets to see shared
    // definitions and must not delete them.
    bool GetMeshForChild(u32 uIndex, const Kelto_Container_Attachment*& rpxAttachment,
                         const Kelto_Container_Mesh*& rpxMesh) const;

    const Kelto_Collection_Vector<Kelto_Event>& GetEvents() const { return m_xEventCollection; }
    const Kelto_Collection_Vector<u32>& GetExtraHashes() const { return m_xExtraHashCollection; }
    bool IsExtraHash(u32 uHash) const;
    const Kelto_ContainerStateMachine& GetStateMachine() const { return m_xStateMachine; }
    u32 GetCollectionFlags() const { return m_uCollectionFlags; }
    bool WatchesParentState() const { return (m_uCollectionFlags & FLAG_WATCHES_PARENT_STATE) != 0; }

    // Gives out the list for changing. Fill it before the first query that computes the cached
    // child indices, because this accessor does not set them back to -2.
    Kelto_Collection_Vector<u32>& GetChildren() { return m_xChildCollection; }

private:
    // Const so that the const getters can trigger it on first use; this is also why the index
    // fields are mutable.
    void ComputeCachedIndices() const;

    Kelto_Collection_Vector<Kelto_Event> m_xEventCollection;
    Kelto_Collection_Vector<u32> m_xChildCollection;
    Kelto_Collection_Vector<u32> m_xExtraHashCollection;
    Kelto_ContainerStateMachine m_xStateMachine;
    u32 m_uCollectionFlags;
    // -2: not computed yet; -1: none.
    mutable s16 m_iHealthChildIndex;
    // Uses the same -2 and -1 markers as the health index. Being s16, it can address child
    // positions up to 32767.
    mutable s16 m_iFirstBlueprintChildIndex;
    mutable s16 m_iLastBlueprintChildIndex;
};

// ---------------------------------------------------------------------------
// The other kinds: their fields are the record's, public as in every plain data record.

class Kelto_Container_Mesh : public Kelto_Container
{
public:
    static const s32 iVERSION = 6;
    enum : u32
    {
        // The named bits are part of the stored record, so their positions must not move; the
        // remaining bits of the word are kept without a name here.
        MESHFLAG_REFUSES_DAMAGE = 1u << 7,
        MESHFLAG_BLOCKS_WAYPOINTS = 1u << 16,
        MESHFLAG_FINDS_BLOCKED_WAYPOINTS = 1u << 27,
    };

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool BlocksWaypoints() const override { return (m_uMeshFlags & MESHFLAG_BLOCKS_WAYPOINTS) != 0; }
    // Reads the same bit as BlocksWaypoints, so a mesh that blocks always does so directly. Flags
    // of 0x00018000 answer true to both, the default 0x00008000 false.
    bool BlocksWaypointsDirectly() const override { return (m_uMeshFlags & MESHFLAG_BLOCKS_WAYPOINTS) != 0; }
    bool FindsBlockedWaypoints() const override { return (m_uMeshFlags & MESHFLAG_FINDS_BLOCKED_WAYPOINTS) != 0; }

    // The flags of records before version 4 in today's form, with the blend switches they imply.
    static s32 ConvertOldAnimationFlags(u32 uOldFlags, bool& rbTween, bool& rbAnimatedTween);

    // The initial values here describe a mesh that was built without a record; a field that a
    // reader does not set keeps them.
    u32 m_uSkinHash = 0;
    u32 m_uAnimationHash = 0;
    u32 m_uAnimationSharingKey = 0;
    s32 m_iAnimationFlags = 0x0000000D;
    u32 m_uWordA = 0x60000000u;
    // Only bit 15 is set, which is none of the three named flags: a default mesh accepts damage
    // and neither blocks nor finds blocked waypoints.
    u32 m_uMeshFlags = 0x00008000u;
    u32 m_uValueC = 0xFFFFFFFFu;
    u32 m_uValueD = 0xFFFFFFFFu;
    bool m_bTween = true;
    bool m_bAnimatedTween = false;
    f32 m_fFloatA = 1.0f;
    f32 m_fFloatB = 1.0f;
    f32 m_fFloatC = 0.0f;
    f32 m_fFloatD = 1.0f;
};

class Kelto_Container_SoundEvent : public Kelto_Container
{
public:
    static const s32 iVERSION = 1;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    u32 m_uSoundEventHash = 0;
    u32 m_uSoundFlags = 0;
};

// Places one other part relative to a parent. The attached part is named by hash, so it may be
// loaded later than the attachment.
class Kelto_Container_Attachment : public Kelto_Container
{
public:
    static const s32 iVERSION = 4;
    enum : u32
    {
        // Separate bits that can be combined; the default word of 1 sets this one alone.
        FLAG_HAS_OFFSET = 1u << 0,
        FLAG_ATTACH_TO_PHYSICS_OBJECT = 1u << 1,
        FLAG_PHYSICS_TRANSFORM_SWITCH = 1u << 2,
        FLAG_ABSOLUTE_ORIENTATION = 1u << 3,
    };

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    u32 GetNumInputs() const override;

    // Looked up on first use; 0 while the attached part is not loaded (asked again next time).
    u32 GetAttachedClassification() const;
    bool ShouldAttachToPhysicsObject() const { return (m_uAttachmentFlags & FLAG_ATTACH_TO_PHYSICS_OBJECT) != 0; }
    // The parent's pose comes in as arguments and the result leaves through the last two
    // references. The attachment stores no world pose, so instances with different parents can
    // share it.
    void GetWorldTransform(const Kelto_Vector_3& xParentPosition, const Kelto_Quat& xParentOrientation,
                           Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation) const;

    u32 m_uAttachedPartHash = 0;
    u32 m_uMarkerHash = 0;
    Kelto_Vector_3 m_xOffset = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // The identity rotation, with w last. Together with the zero offset, a default attachment adds
    // no displacement or turn of its own.
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    u32 m_uAttachmentFlags = 1;

private:
    // 0 is also KeltoContainerClass_None, so it can serve as the mark for "not found yet". Once a
    // kind is stored it is not tied to m_uAttachedPartHash any more, so set that hash before the
    // first query.
    mutable u32 m_uAttachedClassification = 0;
};

class Kelto_Container_PFX : public Kelto_Container
{
public:
    static const s32 iVERSION = 2;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_Entity_PFX_EffectData m_xEffectData;
    u32 m_uValue = 0;
    f32 m_fValue = 0.0f;
};

// A plain parameter block and not a part: it has no hash and no base block. This lets the corona
// kind and the light shaft's parameters both hold one.
struct Kelto_Container_Corona_Param
{
    static const s32 iVERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    u32 m_uValue = 0;
    f32 m_fValueA = 1.0f;
    f32 m_fValueB = 2.0f;
    Kelto_RGBA m_xColour = Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f);
    u32 m_uMode = 6;
};

class Kelto_Container_Corona : public Kelto_Container
{
public:
    static const s32 iVERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_Container_Corona_Param m_xParam;
};

struct Kelto_Container_LightShaft_Param
{
    // Counted separately from the kind's version, which is 0 for the light shaft while this block
    // is at 1. A change to these fields belongs to this number.
    static const s32 iVERSION = 1;
    struct End
    {
        f32 m_fA = 0.0f;
        f32 m_fB = 0.0f;
        Kelto_RGBA m_xColour = Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f);
        u32 m_uValue = 0;
        f32 m_fC = 0.0f;
        f32 m_fD = 0.0f;
    };
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    End m_axEnds[2];
    f32 m_fE = 150.0f;
    f32 m_fF = 10.0f;
    f32 m_fG = 0.0f;
    f32 m_fH = 10.0f;
    f32 m_fI = 0.6f;
    // Held by value, so a light shaft has corona settings of its own and does not refer to a
    // corona part.
    Kelto_Container_Corona_Param m_xCorona;
};

class Kelto_Container_LightShaft : public Kelto_Container
{
public:
    static const s32 iVERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_Container_LightShaft_Param m_xParam;
};

struct Kelto_Container_Projector_Param
{
    static const s32 iVERSION = 3;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    // Records before version 3 kept flag values that mean nothing now.
    static u32 CorrectOldFlags(u32 uFlags);

    u32 m_uValueA = 0;
    u32 m_uValueB = 0;
    f32 m_afValues[14] = {};
    f32 m_fP = 0.0f;
    f32 m_fQ = 0.0f;
    f32 m_fR = 0.0f;
    // Has to hold the current meaning of the bits; flags from an older block go through
    // CorrectOldFlags, which returns the corrected word and changes nothing itself.
    u32 m_uProjectorFlags = 0;
    f32 m_fS = 0.0f;
    f32 m_fT = 0.0f;
};

class Kelto_Container_Projector : public Kelto_Container
{
public:
    static const s32 iVERSION = 1;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_Container_Projector_Param m_xParam;
    // Kept beside the parameters and not inside them, as it is a block of its own in the record.
    // It keeps its initial state when the record has none.
    Kelto_ShadowParameters m_xShadow;
};

struct Kelto_Container_Photon_Param
{
    static const s32 iVERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    f32 m_afValuesA[4] = {};
    Kelto_Bounding_Box m_xBox;
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    f32 m_afValuesB[2] = {};
    u32 m_auValuesC[2] = {};
    f32 m_afValuesD[3] = {};
    u32 m_uValueE = 0;
    f32 m_afValuesF[2] = {};
};

class Kelto_Container_Photon : public Kelto_Container
{
public:
    static const s32 iVERSION = 1;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_Container_Photon_Param m_xParam;
    // Separate from the parameters for the same reason as in the projector.
    Kelto_ShadowParameters m_xShadow;
};

class Kelto_Container_Strobe : public Kelto_Container
{
public:
    static const s32 iVERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // Kept directly in the part without a parameter struct, so the record templates, which call
    // ReadFromChunkStream on a block, cannot be used for it.
    f32 m_afValues[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

struct Kelto_Container_GraphColour_Param
{
    static const s32 iVERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    u32 m_uValue = 8;
    f32 m_fValue = 10.0f;
    // Two separate curves, one giving a colour and one a single number; neither has to have the
    // same points as the other.
    Kelto_Graph<Kelto_RGBA> m_xColourCurve;
    Kelto_Graph<float> m_xScalarCurve;
};

class Kelto_Container_GraphColour : public Kelto_Container
{
public:
    static const s32 iVERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_Container_GraphColour_Param m_xParam;
};

class Kelto_Container_Health : public Kelto_Container
{
public:
    static const s32 iVERSION = 1;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // Start and limit are separate fields, so a part can begin damaged, for example at 40 of 100.
    // The defaults begin at full health.
    f32 m_fInitialHealth = 100.0f;
    f32 m_fMaximumHealth = 100.0f;
    f32 m_fDamagePassThrough = 1.0f;
};

struct Kelto_Container_Physics_Param
{
    static const s32 iVERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    // 1 / mass, or 10 for a mass that is not positive.
    f32 GetInverseMass() const { return m_fMass > 0.0f ? 1.0f / m_fMass : 10.0f; }

    f32 m_fGravityScale = 1.0f;
    f32 m_fElasticity = 0.5f;
    f32 m_fFriction = 1.0f;
    // Comes to about 0.00099999 in single precision, not exactly 0.001f. Replacing the subtraction
    // by the rounded literal would slightly change the default; the same holds for the angular
    // value below.
    f32 m_fDrag = 1.0f - 0.999f;
    f32 m_fAngularDrag = 1.0f - 0.99f;
    // A mass of 4 gives an inverse of 0.25. A mass of 0 or less gives 10, the same as a mass of
    // 0.1, so it acts as a light body and not as an immovable one, and nothing is divided by zero.
    f32 m_fMass = 1.0f;
};

class Kelto_Container_Physics : public Kelto_Container
{
public:
    static const s32 iVERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_Container_Physics_Param m_xParam;
};

class Kelto_Container_Blueprint : public Kelto_Container
{
public:
    static const s32 iVERSION = 1;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    // Answers with the type from the record, so different blueprint parts can be told apart by
    // type though they share one classification.
    u32 GetBlueprintType() const override { return m_uBlueprintTypeHash; }

    u32 m_uBlueprintTypeHash = 0;
};

class Kelto_Container_RadialForce : public Kelto_Container
{
public:
    static const s32 iVERSION = 3;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    u32 m_uForceWord = 0;
    f32 m_fFloatA = 0.0f;
    f32 m_fFloatB = 0.0f;
};

class Kelto_Container_LinearForce : public Kelto_Container
{
public:
    static const s32 iVERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    u32 m_uValue = 0;
    f32 m_fValueA = 0.0f;
    f32 m_fValueB = 0.1f;
    f32 m_fValueC = 5.0f;
    // The volumes are a member of the force itself and are not named through a part hash.
    Kelto_VolumeGroup m_xVolumes;
};

// A physics constraint description as the constraint parameters fill it.
struct Kelto_Container_ConstraintDescription
{
    // One slot more than the six values of Kelto_Container_Constraint_Param, whose fill method
    // also takes a break value from the caller.
    f32 m_afValues[7] = {};
    u32 m_uFlags = 0;
};

struct Kelto_Container_Constraint_Param
{
    static const s32 iVERSION = 0;
    // Covers bits 0 to 6. Masking a word of 0x85 with it leaves 0x05, because bit 7 has no
    // meaning.
    static const u32 uDEFINED_FLAGS = 0x7Fu;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    // Const, with the break value passed in, so one shared definition can fill descriptions that
    // break at different values.
    void FillConstraintDescription(Kelto_Container_ConstraintDescription* pxDescription, f32 fBreakValue) const;

    // The last three start at pi. The values are told apart by position alone, so their order must
    // not change.
    f32 m_afValues[6] = {0.0f, 20.0f, 0.001f, 3.1415927f, 3.1415927f, 3.1415927f};
    u32 m_uConstraintFlags = 0;
};

// Holds what the two constraint kinds share. It has no classification, version or record methods
// of its own; the derived kinds supply these and add the bodies.
class Kelto_Container_Constraint : public Kelto_Container
{
public:
    Kelto_Container_Constraint_Param m_xParam;
};

class Kelto_Container_TwoBodyConstraint : public Kelto_Container_Constraint
{
public:
    static const s32 iVERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // The bodies are given by hash, and first and second are separate roles in the record, so the
    // two must not be swapped.
    u32 m_uFirstBodyHash = 0;
    u32 m_uSecondBodyHash = 0;
};

class Kelto_Container_OneBodyConstraint : public Kelto_Container_Constraint
{
public:
    static const s32 iVERSION = 0;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    u32 m_uBodyHash = 0;
};

class Kelto_Container_WaypointBlocker : public Kelto_Container
{
public:
    static const s32 iVERSION = 0;
    enum : u32
    {
        // This is bit 1, not bit 0: a flag word of 2 makes the part block, a word of 1 does not.
        BLOCKERFLAG_DIRECT = 1u << 1,
    };
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    // Forwards to the direct test so that the two answers cannot differ. With the default flags of
    // 0 both are false, so a blocker has no effect on waypoints until its flag is set.
    bool BlocksWaypoints() const override { return BlocksWaypointsDirectly(); }
    bool BlocksWaypointsDirectly() const override { return (m_uBlockerFlags & BLOCKERFLAG_DIRECT) != 0; }

    u32 m_uBlockerFlags = 0;
    Kelto_VolumeGroup m_xVolumes;
};

#endif
