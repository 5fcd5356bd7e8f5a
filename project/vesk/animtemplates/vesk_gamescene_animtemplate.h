#ifndef VESK_GAMESCENE_ANIMTEMPLATE_H
#define VESK_GAMESCENE_ANIMTEMPLATE_H

// A game-scene animation template: a short scripted performance an AI actor
// plays at a game-scene node or spline. Its entries play one after another,
// each once, a number of times or for a number of seconds; an entry names its
// animation by hash, or carries meta tags that pick the one animation fitting
// them together with the playing actor's context query. A template also links
// fidget templates the sequence player runs alongside, and may have an exit
// entry played when the actor leaves it.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"

class Kelto_Chunk_Stream;
class Kelto_HierarchyAnim;
class Kelto_Matrix_3x3;
class Kelto_MetaTag_Query;
class Vesk_Gamescene_AnimTemplate;

class Vesk_Gamescene_AnimTemplate_Entry
{
public:
    static constexpr f32 fENDLESS = 1e30f;
    static const u32 uNO_OLD_TYPE = 0xFFFFFFFFu;
    static const u32 uHIGHEST_VERSION = 8;

    enum : u32
    {
        FLAG_LOOPING = 1u << 0,
        FLAG_OLD_BLEND_TYPE_1 = 1u << 1,
        FLAG_NEGATED = 1u << 2,
        FLAG_REPEAT_IS_DURATION = 1u << 3,
        FLAG_MIRRORED = 1u << 5,
        FLAG_CONTAINS_ANIM = 1u << 6,
        FLAG_EXTRA_PLAY_FLAGS = 1u << 7,
    };
    enum : u32
    {
        BLEND_NONE = 0,
        BLEND_TWEEN = 1,
        BLEND_ANIMATED_TWEEN = 2,
        BLEND_SECONDARY_TWEEN = 3,
    };

    Vesk_Gamescene_AnimTemplate_Entry();
    virtual ~Vesk_Gamescene_AnimTemplate_Entry();
    Vesk_Gamescene_AnimTemplate_Entry(const Vesk_Gamescene_AnimTemplate_Entry&) = delete;
    Vesk_Gamescene_AnimTemplate_Entry& operator=(const Vesk_Gamescene_AnimTemplate_Entry&) = delete;

    // False when the block was not read to its end (an unknown version, or a count the
    // bytes left cannot hold): the stream no longer stands after a whole block.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Vesk_Gamescene_AnimTemplate* pxTemplate,
                                     u32 uOldType);

    u32 GetAnimHashID() const;
    // 0 when no single animation fits; the GUID (999 without an actor) does not change the answer.
    u32 ResolveAnimHashID(const Kelto_MetaTag_Query& xQuery, u32 uActorGuid) const;
    // Seconds; fENDLESS for an endless loop, 0 when the entry has no animation. Without an
    // animation given, the entry's own is resolved.
    f32 GetPlayLength(const Vesk_Gamescene_AnimTemplate_Entry* pxNext, const Kelto_MetaTag_Query& xQuery,
                      const Kelto_HierarchyAnim* pxAnim) const;
    bool IsEndless() const;
    // The loaded animation the entry resolves to for the context, or null.
    const Kelto_HierarchyAnim* ResolveAnim(const Kelto_MetaTag_Query& xQuery) const;

    u32 GetFlags() const { return m_uFlags; }
    bool HasFlag(u32 uFlag) const { return (m_uFlags & uFlag) != 0; }
    bool IsLooping() const { return HasFlag(FLAG_LOOPING); }
    bool ContainsAnim() const { return HasFlag(FLAG_CONTAINS_ANIM); }
    u32 GetRepeatCount() const { return m_uRepeat; }
    f32 GetRepeatDuration() const;
    u32 GetBlendType() const { return m_uBlendType; }
    f32 GetBlendTime() const { return m_uBlendType == BLEND_NONE ? 0.0f : m_fBlendTime; }
    f32 GetBlendOutTime() const { return m_uBlendType == BLEND_NONE ? 0.0f : m_fBlendOutTime; }
    u32 GetBlendInCurve() const { return m_uBlendInCurve & 3u; }
    u32 GetBlendOutCurve() const { return m_uBlendOutCurve & 3u; }
    f32 GetRandomStartMin() const { return m_fRandomStartMin; }
    f32 GetRandomStartMax() const { return m_fRandomStartMax; }
    u32 GetExtraValue() const { return m_uExtraValue; }
    const Kelto_MetaTag_List& GetTags() const { return m_xTags; }

    // Building in code (tools and tests).
    void SetFlags(u32 uFlags) { m_uFlags = uFlags; }
    void SetAnimHashID(u32 uHash) { m_uAnimHashID = uHash; }
    void SetRepeatCount(u32 uCount) { m_uRepeat = uCount; }
    void SetRepeatDuration(f32 fSeconds);
    void SetBlend(u32 uType, f32 fTime, f32 fOutTime)
    {
        m_uBlendType = uType;
        m_fBlendTime = fTime;
        m_fBlendOutTime = fOutTime;
    }
    void SetRandomStart(f32 fMin, f32 fMax)
    {
        m_fRandomStartMin = fMin;
        m_fRandomStartMax = fMax;
    }
    bool AddTag(u32 uTag);

protected:
    u32 m_uFlags;
    // A play count, or the bits of a duration in seconds with FLAG_REPEAT_IS_DURATION.
    u32 m_uRepeat;
    u32 m_uBlendType;
    f32 m_fBlendTime;
    u32 m_uBlendInCurve;
    f32 m_fBlendOutTime;
    u32 m_uBlendOutCurve;
    f32 m_fRandomStartMin;
    f32 m_fRandomStartMax;
    u32 m_uAnimHashID;
    u32 m_uExtraValue;
    Kelto_MetaTag_List m_xTags;
};

class Vesk_Gamescene_AnimTemplate
{
public:
    static const u32 uNO_TEMPLATE = 0xFFFFFFFFu;
    static const u32 uHIGHEST_VERSION = 6;
    enum : u32
    {
        TYPE_PLAIN = 0,
        TYPE_FIDGET = 1,
    };

    struct Link
    {
        Kelto_MetaTag_List m_xTags;
        u32 m_uTemplateID = uNO_TEMPLATE;
        bool m_bByID = true;
    };

    Vesk_Gamescene_AnimTemplate();
    virtual ~Vesk_Gamescene_AnimTemplate();
    Vesk_Gamescene_AnimTemplate(const Vesk_Gamescene_AnimTemplate&) = delete;
    Vesk_Gamescene_AnimTemplate& operator=(const Vesk_Gamescene_AnimTemplate&) = delete;

    // False when the block was not read to its end; what was read stays.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uOldType);
    virtual Vesk_Gamescene_AnimTemplate_Entry* CreateEntry();

    u32 GetID() const { return m_uID; }
    u32 GetType() const { return m_uType; }
    // The template system files templates under this list.
    const Kelto_MetaTag_List& GetMetaTagList() const { return m_xTags; }
    u32 GetNumEntries() const { return m_xEntries.GetSize(); }
    Vesk_Gamescene_AnimTemplate_Entry* GetEntry(u32 uIndex) const;
    Vesk_Gamescene_AnimTemplate_Entry* GetFirstEntry() const { return GetEntry(0); }
    Vesk_Gamescene_AnimTemplate_Entry* GetExitEntry() const { return m_pxExitEntry; }
    u32 GetBlueprintHashID() const { return m_uBlueprintHashID; }
    u32 GetNumLinkedTemplates() const { return m_xLinks.GetSize(); }
    const Link* GetLink(u32 uIndex) const { return uIndex < m_xLinks.GetSize() ? &m_xLinks[uIndex] : nullptr; }

    u32 GetLinkedTemplateID(u32 uIndex, const Kelto_MetaTag_Query& xQuery) const;
    // The entry playing rfLocalTime seconds into its animation, fSeconds after the start.
    const Vesk_Gamescene_AnimTemplate_Entry* GetEntryAtTime(f32 fSeconds, const Kelto_MetaTag_Query& xQuery,
                                                            f32& rfLocalTime) const;
    f32 GetTotalLength(const Kelto_MetaTag_Query& xQuery) const;

    // Root motion from the start to fSeconds (fENDLESS: the whole template); false only for
    // the whole of a template that loops endlessly.
    bool AccumulateMovement(f32 fSeconds, const Kelto_MetaTag_Query& xQuery, Kelto_Vector_3& rxTranslation,
                            Kelto_Quat& rxRotation) const;
    bool GetMovement(f32 fSeconds, const Kelto_MetaTag_Query& xQuery, Kelto_Vector_3& rxTranslation,
                     Kelto_Matrix_3x3& rxRotation) const;
    bool GetVelocityAtTime(f32 fSeconds, const Kelto_MetaTag_Query& xQuery, Kelto_Vector_3& rxVelocity) const;
    bool GetAngularVelocityAtTime(f32 fSeconds, const Kelto_MetaTag_Query& xQuery, Kelto_Vector_3& rxAxis,
                                  f32& rfRate) const;

    // Building in code (tools and tests); the template owns what it is given.
    void SetID(u32 uID) { m_uID = uID; }
    void SetBlueprintHashID(u32 uHash) { m_uBlueprintHashID = uHash; }
    bool AddTag(u32 uTag);
    bool AddEntry(Vesk_Gamescene_AnimTemplate_Entry* pxEntry);
    void SetExitEntry(Vesk_Gamescene_AnimTemplate_Entry* pxEntry);
    bool AddLink(const Link& xLink);

protected:
    explicit Vesk_Gamescene_AnimTemplate(u32 uType);

    u32 m_uType;
    u32 m_uID;
    Kelto_MetaTag_List m_xTags;
    Kelto_Collection_Vector<Vesk_Gamescene_AnimTemplate_Entry*> m_xEntries;
    Kelto_Collection_Vector<Link> m_xLinks;
    Vesk_Gamescene_AnimTemplate_Entry* m_pxExitEntry;
    u32 m_uBlueprintHashID;
};

// The caller's context without the elements whose tag is unknown or related (either way) to
// one of xTags, after xRequired as "Required" elements; the query entries and links resolve
// with. False when the capacity of a query is too small for the elements.
bool Vesk_Gamescene_BuildTaggedQuery(const Kelto_MetaTag_List& xRequired, const Kelto_MetaTag_List& xTags,
                                     const Kelto_MetaTag_Query& xContext, Kelto_MetaTag_Query& rxOut);

// Reads a u32 count of u32 tags into the list; false, after a report naming szWhere, when the
// bytes left cannot hold the count.
bool Vesk_Gamescene_ReadTagList(Kelto_Chunk_Stream& rxStream, Kelto_MetaTag_List& rxTags, const char* szWhere);

#endif
