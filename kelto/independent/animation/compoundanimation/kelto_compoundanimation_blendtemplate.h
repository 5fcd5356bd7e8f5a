#ifndef KELTO_COMPOUNDANIMATION_BLENDTEMPLATE_H
#define KELTO_COMPOUNDANIMATION_BLENDTEMPLATE_H

// Hierarchy animations laid out by float keys: entries, each with two values of its own and a
// list of (key, animation) pairs. The values and the trailing value are kept for whoever blends
// with them; the kind itself only looks keys up.

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation.h"

struct Kelto_CompoundAnimation_BlendTemplate_Key
{
    float m_fKey = 0.0f;
    u32 m_uAnimation = 0;
    bool operator==(const Kelto_CompoundAnimation_BlendTemplate_Key& x) const
    {
        return m_fKey == x.m_fKey && m_uAnimation == x.m_uAnimation;
    }
};

struct Kelto_CompoundAnimation_BlendTemplate_Entry
{
    Kelto_CompoundAnimation_BlendTemplate_Entry() {}
    float m_fFirstValue = 0.0f;
    float m_fSecondValue = 0.0f;
    Kelto_Collection_Vector<Kelto_CompoundAnimation_BlendTemplate_Key> m_xKeys;
    bool operator==(const Kelto_CompoundAnimation_BlendTemplate_Entry& x) const;
};

namespace Kelto_CollectionHelper
{
// Version, key, animation.
template <> struct ElementStreamSize<Kelto_CompoundAnimation_BlendTemplate_Key>
{
    static constexpr u32 uMinBytes = 12;
};
// Version, two values, an empty key collection.
template <> struct ElementStreamSize<Kelto_CompoundAnimation_BlendTemplate_Entry>
{
    static constexpr u32 uMinBytes = 20;
};
} // namespace Kelto_CollectionHelper

class Kelto_CompoundAnimation_BlendTemplate : public Kelto_CompoundAnimation
{
public:
    static constexpr u32 CLASS_HASH_ID = 0x44F3E7F8;
    static constexpr float DEFAULT_TRAILING_VALUE = 0.2f;
    typedef Kelto_Collection_Vector<Kelto_CompoundAnimation_BlendTemplate_Entry> EntryList;

    Kelto_CompoundAnimation_BlendTemplate();
    Kelto_CompoundAnimation_BlendTemplate(const Kelto_CompoundAnimation_BlendTemplate& xOther);
    ~Kelto_CompoundAnimation_BlendTemplate() override;

    u32 GetClassHashID() const override { return CLASS_HASH_ID; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    // The first key of the first entry; 0 when there is none.
    u32 GetAnimationHashID() const override;
    bool ReservedOperation(void* pArgument) override;

    // The animation of the first key equal to the given one (exactly); 0 when none is.
    u32 FindAnimation(float fKey) const;

    const EntryList& GetEntries() const { return m_xEntries; }
    EntryList& GetEntries() { return m_xEntries; }
    float GetTrailingValue() const { return m_fTrailingValue; }
    void SetTrailingValue(float f) { m_fTrailingValue = f; }

private:
    EntryList m_xEntries;
    float m_fTrailingValue;
};

#endif
