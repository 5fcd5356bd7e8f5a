/*
 * Defines a small polymorphic family for weighing up candidate places or objects, in which one
 * base class carries a type tag and a weight and each subclass adds one test. Items come from
 * Create or Clone, load their settings from a chunk stream, and are then used through the base
 * interface. A choice must run in order: PrepareForScoring, then ScoreNode per candidate, then
 * FinishScoring. Because resolved values live in the item and not in the brain, one brain's choice
 * has to end before another prepares the same item, or the second overwrites values the first
 * still needs.
 */
#ifndef VESK_CHOOSENODE_SCOREITEMS_H
#define VESK_CHOOSENODE_SCOREITEMS_H

// The criteria of node choice. Each item is prepared once per choice for the
// choosing behaviour (it caches the values it resolved in itself, shared by
// every brain that runs the tree), then gives every candidate a raw score: a
// negative score rejects the candidate, any other one is weighted and added
// to the candidate's total. The object-type item does not score: it decides
// what the candidates are and gathers them.

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

// Only pointers and references to these types appear below, so forward declarations are enough and
// the heavier headers stay out of every includer.
class Kelto_Chunk_Stream;
class Kelto_Entity;
class Vesk_Behaviour;

// One gathered candidate. The gatherer sets every field.
struct Vesk_ChooseNode_ObjectData
{
    // A plain pointer: copying or dropping this record neither keeps the entity alive nor frees
    // it.
    Kelto_Entity* m_pxObject;
    // Held by value, so it keeps the place recorded at gathering even if the entity moves while
    // the choice is running.
    Kelto_Vector_3 m_xPosition;
    // Items receive the candidate as const and hand their score back as a return value, so adding
    // up the total here is left to the caller.
    f32 m_fScore;
};

enum VESK_CHOOSENODE_SCOREITEM_TYPE : u32
{
    VESK_CHOOSENODE_SCOREITEM_NODETYPE = 0,
    VESK_CHOOSENODE_SCOREITEM_BLUEPRINT = 1,
    VESK_CHOOSENODE_SCOREITEM_SET = 2,
    VESK_CHOOSENODE_SCOREITEM_LOF = 3,
    VESK_CHOOSENODE_SCOREITEM_RANGE = 4,
    VESK_CHOOSENODE_SCOREITEM_DIRECTION = 5,
    VESK_CHOOSENODE_SCOREITEM_COVERFROM = 6,
    VESK_CHOOSENODE_SCOREITEM_RANDOMREJECTION = 7,
    VESK_CHOOSENODE_SCOREITEM_OBJECTTYPE = 8,
    VESK_CHOOSENODE_SCOREITEM_WAYPOINTZONE = 9,
};

// The values are not contiguous, so they can't serve directly as array indices or loop bounds.
enum VESK_CHOOSENODE_OBJECT_TYPE : u32
{
    VESK_CHOOSENODE_OBJECT_NODE = 2,
    VESK_CHOOSENODE_OBJECT_PHYSICALOBJECT = 4,
};

enum VESK_CHOOSENODE_RANGE_SCHEME : u32
{
    VESK_CHOOSENODE_RANGE_INSIDE = 0,
    VESK_CHOOSENODE_RANGE_NEARER_IS_BETTER = 1,
    VESK_CHOOSENODE_RANGE_FARTHER_IS_BETTER = 2,
    VESK_CHOOSENODE_RANGE_MIDDLE_IS_BEST = 3,
};

class Vesk_ChooseNode_ScoreItem
{
public:
    // With a raw score of one, a passed test adds exactly the item's weight: weight 3 contributes
    // 3.
    static constexpr f32 fPASS = 1.0f;
    static constexpr f32 fREJECT = -1.0f;

    // The game's factory answers first (its own kinds and its subclasses of
    // two framework kinds); null from it falls through to the framework.
    using ProjectFactory = Vesk_ChooseNode_ScoreItem* (*)(u32 uType);
    // The factory is static state shared by all callers of Create, so it must be set before the
    // first item that needs it is created; items that already exist are not affected.
    static void SetProjectFactory(ProjectFactory pfnFactory);
    static ProjectFactory GetProjectFactory();
    static Vesk_ChooseNode_ScoreItem* Create(u32 uType);

    explicit Vesk_ChooseNode_ScoreItem(u32 uType) : m_uType(uType), m_fWeight(1.0f) {}
    // Virtual because items are held and deleted through base pointers, while subclasses own
    // members that need their own destructors.
    virtual ~Vesk_ChooseNode_ScoreItem() {}

    // False when the block was refused or the stream ran short.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    // Must write the same fields in the same order as ReadFromChunkStream expects, so change the
    // two together.
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    // The default has nothing to resolve and reports success. The node-type and object-type items
    // rely on it, as their settings are plain values rather than meta values.
    virtual bool PrepareForScoring(Vesk_Behaviour*) { return true; }
    // None of the item classes below overrides this; it is a hook for subclasses that must release
    // something after a choice.
    virtual void FinishScoring() {}
    // The caller owns the returned item. Each override copies its own exact class, cached values
    // included, so a further subclass must override Clone again; otherwise its copy would be cut
    // down to the parent class and lose its added fields and overrides.
    virtual Vesk_ChooseNode_ScoreItem* Clone() const = 0;
    // Returns the unweighted score. Callers go through ScoreNode so that the weight is applied
    // exactly once.
    virtual f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) = 0;

    u32 GetType() const { return m_uType; }
    f32 GetWeight() const { return m_fWeight; }
    void SetWeight(f32 fWeight) { m_fWeight = fWeight; }
    // The sign of a rejection survives only a positive weight: -1 at weight 2.5 gives -2.5, still
    // negative, but at weight 0 it gives -0.0, which does not compare below zero, and a negative
    // weight would turn it into a positive score.
    f32 ScoreNode(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate)
    {
        return ScoreNodeInternal(pxBehaviour, xCandidate) * m_fWeight;
    }

    // The smallest block any item writes (its own version and the base block
    // with an empty string): what a count read from data is checked against.
    static constexpr u32 uMIN_BLOCK_BYTES = 4 + 4 + 4 + 4 + 4;

protected:
    u32 m_uType;
    f32 m_fWeight;
};

class Vesk_ChooseNode_ScoreItem_NodeType : public Vesk_ChooseNode_ScoreItem
{
public:
    // Each item class numbers its own block layout separately, so a layout change raises the
    // version of that class alone.
    static const u32 uCHUNK_VERSION = 0;
    Vesk_ChooseNode_ScoreItem_NodeType() : Vesk_ChooseNode_ScoreItem(VESK_CHOOSENODE_SCOREITEM_NODETYPE) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Vesk_ChooseNode_ScoreItem_NodeType(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    u32 m_uNodeType = 56;
};

class Vesk_ChooseNode_ScoreItem_Blueprint : public Vesk_ChooseNode_ScoreItem
{
public:
    static const u32 uCHUNK_VERSION = 0;
    Vesk_ChooseNode_ScoreItem_Blueprint() : Vesk_ChooseNode_ScoreItem(VESK_CHOOSENODE_SCOREITEM_BLUEPRINT) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool PrepareForScoring(Vesk_Behaviour* pxBehaviour) override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Vesk_ChooseNode_ScoreItem_Blueprint(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    // The setting as authored; it is resolved for the choosing behaviour, so the same item can
    // give different brains different blueprints.
    Vesk_MetaValue m_xBlueprint;
    Kelto_Any_Blueprint m_xCachedBlueprint;
};

class Vesk_ChooseNode_ScoreItem_Set : public Vesk_ChooseNode_ScoreItem
{
public:
    static const u32 uCHUNK_VERSION = 0;
    Vesk_ChooseNode_ScoreItem_Set() : Vesk_ChooseNode_ScoreItem(VESK_CHOOSENODE_SCOREITEM_SET) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool PrepareForScoring(Vesk_Behaviour* pxBehaviour) override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Vesk_ChooseNode_ScoreItem_Set(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    bool m_bInSet = true;
    Vesk_MetaValue m_xObject;
    // This starting value means nothing for a choice until PrepareForScoring has run.
    u32 m_uCachedGUID = 999;
};

class Vesk_ChooseNode_ScoreItem_LOF : public Vesk_ChooseNode_ScoreItem
{
public:
    static const u32 uCHUNK_VERSION = 0;
    Vesk_ChooseNode_ScoreItem_LOF() : Vesk_ChooseNode_ScoreItem(VESK_CHOOSENODE_SCOREITEM_LOF) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool PrepareForScoring(Vesk_Behaviour* pxBehaviour) override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Vesk_ChooseNode_ScoreItem_LOF(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    bool m_bHasLineOfFire = false;
    Vesk_MetaValue m_xTargetPosition;
    // Starts at 65535, not at the u32 maximum, so code testing for the initial value must compare
    // with 0xFFFF.
    u32 m_uCachedTargetWaypoint = 0xFFFF;
};

class Vesk_ChooseNode_ScoreItem_Range : public Vesk_ChooseNode_ScoreItem
{
public:
    static const u32 uCHUNK_VERSION = 0;
    Vesk_ChooseNode_ScoreItem_Range() : Vesk_ChooseNode_ScoreItem(VESK_CHOOSENODE_SCOREITEM_RANGE) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool PrepareForScoring(Vesk_Behaviour* pxBehaviour) override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Vesk_ChooseNode_ScoreItem_Range(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    // Kept as a plain u32, so it can hold a number outside the four schemes; code that switches on
    // it needs an answer for that case.
    u32 m_uScheme = VESK_CHOOSENODE_RANGE_INSIDE;
    Vesk_MetaValue m_xMinRange;
    Vesk_MetaValue m_xMaxRange;
    Vesk_MetaValue m_xPosition;
    // The limits and the centre are resolved together once per choice, so every candidate is
    // measured against the same range even if the underlying values change meanwhile.
    f32 m_fCachedMinimum = 0.0f;
    f32 m_fCachedMaximum = 20.0f;
    Kelto_Vector_3 m_xCachedPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

class Vesk_ChooseNode_ScoreItem_Direction : public Vesk_ChooseNode_ScoreItem
{
public:
    static const u32 uCHUNK_VERSION = 1;
    Vesk_ChooseNode_ScoreItem_Direction();
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool PrepareForScoring(Vesk_Behaviour* pxBehaviour) override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Vesk_ChooseNode_ScoreItem_Direction(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    Vesk_MetaValue m_xOrigin;
    Vesk_MetaValue m_xDirectionStart;
    Vesk_MetaValue m_xDirectionEnd;
    Vesk_MetaValue m_xAngle;
    Vesk_MetaValue m_xMaxAngle;
    Kelto_Vector_3 m_xCachedOrigin = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // Starts as the zero vector, which has no direction, so no angle can be measured against it
    // before preparation.
    Kelto_Vector_3 m_xCachedDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 m_fCachedPreferred = 0.0f;
    f32 m_fCachedSpread = 0.0f;
    f32 m_fCachedMaximum = 180.0f;
};

class Vesk_ChooseNode_ScoreItem_CoverFrom : public Vesk_ChooseNode_ScoreItem
{
public:
    static const u32 uCHUNK_VERSION = 1;
    Vesk_ChooseNode_ScoreItem_CoverFrom() : Vesk_ChooseNode_ScoreItem(VESK_CHOOSENODE_SCOREITEM_COVERFROM) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool PrepareForScoring(Vesk_Behaviour* pxBehaviour) override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Vesk_ChooseNode_ScoreItem_CoverFrom(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    Vesk_MetaValue m_xTargetPosition;
    // A plain flag and not a meta value, so it is the same for every brain that uses this item.
    bool m_bMustSeePosition = false;
    Kelto_Vector_3 m_xCachedPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

class Vesk_ChooseNode_ScoreItem_RandomRejection : public Vesk_ChooseNode_ScoreItem
{
public:
    static const u32 uCHUNK_VERSION = 0;
    Vesk_ChooseNode_ScoreItem_RandomRejection() : Vesk_ChooseNode_ScoreItem(VESK_CHOOSENODE_SCOREITEM_RANDOMREJECTION)
    {
    }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool PrepareForScoring(Vesk_Behaviour* pxBehaviour) override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Vesk_ChooseNode_ScoreItem_RandomRejection(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    Vesk_MetaValue m_xRejectionChance;
    // Resolved once per choice, so all candidates of that choice face the same chance.
    f32 m_fCachedProbability = 0.0f;
};

class Vesk_ChooseNode_ScoreItem_ObjectType : public Vesk_ChooseNode_ScoreItem
{
public:
    static const u32 uCHUNK_VERSION = 2;
    Vesk_ChooseNode_ScoreItem_ObjectType() : Vesk_ChooseNode_ScoreItem(VESK_CHOOSENODE_SCOREITEM_OBJECTTYPE) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Vesk_ChooseNode_ScoreItem_ObjectType(*this); }
    // Zero times any finite weight is still zero and is not negative, so this item neither changes
    // a total nor rejects a candidate, and it can sit in the same list as the scoring items.
    f32 ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData&) override { return 0.0f; }

    virtual u16 GetObjectClassification() const;
    virtual u32 GetMaxObjectCount() const;
    // Appends candidates from index ruCount on, never past uMax.
    virtual void BuildObjectDataList(Vesk_Behaviour* pxBehaviour, f32 fRange, const Kelto_Vector_3& xPosition,
                                     Vesk_ChooseNode_ObjectData* pxData, u32& ruCount, u32 uMax) const;

    u32 m_uObjectType = VESK_CHOOSENODE_OBJECT_NODE;
    bool m_bIncludeOccupied = false;
};

class Vesk_ChooseNode_ScoreItem_WaypointZone : public Vesk_ChooseNode_ScoreItem
{
public:
    static const u32 uCHUNK_VERSION = 0;
    Vesk_ChooseNode_ScoreItem_WaypointZone() : Vesk_ChooseNode_ScoreItem(VESK_CHOOSENODE_SCOREITEM_WAYPOINTZONE) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool PrepareForScoring(Vesk_Behaviour* pxBehaviour) override;
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new Vesk_ChooseNode_ScoreItem_WaypointZone(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour* pxBehaviour, const Vesk_ChooseNode_ObjectData& xCandidate) override;

    // A meta value to be resolved, unlike the candidate's field of the same name, which is already
    // a vector.
    Vesk_MetaValue m_xPosition;
    // The zone is looked up once in preparation and reused for each candidate; as with the
    // line-of-fire item, the starting value is 0xFFFF in a 32-bit field.
    u32 m_uCachedZone = 0xFFFF;
};

#endif
