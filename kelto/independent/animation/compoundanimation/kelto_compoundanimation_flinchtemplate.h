#ifndef KELTO_COMPOUNDANIMATION_FLINCHTEMPLATE_H
#define KELTO_COMPOUNDANIMATION_FLINCHTEMPLATE_H

// Hierarchy animations chosen by direction: entries of an angle range (radians) and the
// animations to draw from when a hit comes from within it.

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation.h"

struct Kelto_CompoundAnimation_FlinchTemplate_Entry
{
    Kelto_CompoundAnimation_FlinchTemplate_Entry() {}
    float m_fMinAngle = 0.0f;
    // Not above the minimum: the range runs through angle 0.
    float m_fMaxAngle = 0.0f;
    Kelto_Collection_Vector<u32> m_xAnimations;
    bool operator==(const Kelto_CompoundAnimation_FlinchTemplate_Entry& x) const;
};

namespace Kelto_CollectionHelper
{
// Version, two angles, an empty animation collection.
template <> struct ElementStreamSize<Kelto_CompoundAnimation_FlinchTemplate_Entry>
{
    static constexpr u32 uMinBytes = 20;
};
} // namespace Kelto_CollectionHelper

class Kelto_CompoundAnimation_FlinchTemplate : public Kelto_CompoundAnimation
{
public:
    static constexpr u32 CLASS_HASH_ID = 0xCC998397;
    typedef Kelto_Collection_Vector<Kelto_CompoundAnimation_FlinchTemplate_Entry> EntryList;

    Kelto_CompoundAnimation_FlinchTemplate();
    Kelto_CompoundAnimation_FlinchTemplate(const Kelto_CompoundAnimation_FlinchTemplate& xOther);
    ~Kelto_CompoundAnimation_FlinchTemplate() override;

    u32 GetClassHashID() const override { return CLASS_HASH_ID; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    // The flinch for a hit from straight ahead.
    u32 GetAnimationHashID() const override { return FindAnimation(0.0f); }
    bool ReservedOperation(void* pArgument) override;

    // The first entry whose range holds the angle and that has animations decides; with more
    // than one animation, one is drawn from the global generator. 0 when no entry does.
    u32 FindAnimation(float fAngle) const;

    const EntryList& GetEntries() const { return m_xEntries; }
    EntryList& GetEntries() { return m_xEntries; }

private:
    EntryList m_xEntries;
};

#endif
