#ifndef KELTO_CONTAINERANIMATIONLINK_H
#define KELTO_CONTAINERANIMATIONLINK_H

// What a client container entity remembers of every child animation it carries (a physical
// object hung on one of its meshes), so that the link is made again whenever the instance tree
// is destroyed and rebuilt. A bone link names the mesh by unique ID and a node of its skin; a
// marker link names a marker point and keeps the attachment the child owns, which is attached
// again to whichever mesh has the marker. The entity's link operations live with these records
// (kelto_containeranimationlink.cpp). Main thread only.

#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Animation;
class Kelto_AnimationAttachment;

struct Kelto_ContainerAnimationLink
{
    static constexpr u32 uNO_UNIQUE_ID = 0xFFFFFFFFu;

    // Not owned: the child's own animation, the key of the list.
    Kelto_Animation* m_pxChildAnimation = nullptr;
    // Offset from the node (bone links); zero and identity for marker links.
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    // A node of skin 0 of the mesh animation; -1 for marker links.
    s32 m_iNodeIndex = -1;
    // The mesh that holds a bone link, moved along when a relink finds another; -1 for marker links.
    u32 m_uUniqueID = uNO_UNIQUE_ID;
    u32 m_uMarkerHash = 0;
    // Owned by the child, never by the record.
    Kelto_AnimationAttachment* m_pxAttachment = nullptr;

    bool IsMarkerLink() const { return m_uMarkerHash != 0 && m_pxAttachment != nullptr; }
    bool operator==(const Kelto_ContainerAnimationLink& x) const { return m_pxChildAnimation == x.m_pxChildAnimation; }

    static Kelto_ContainerAnimationLink Bone(Kelto_Animation* pxChild, const Kelto_Vector_3& xPosition,
                                             const Kelto_Quat& xOrientation, s32 iNodeIndex, u32 uUniqueID);
    static Kelto_ContainerAnimationLink Marker(Kelto_Animation* pxChild, u32 uMarkerHash,
                                               Kelto_AnimationAttachment* pxAttachment);
};

// The records of one entity, newest first; the list owns them.
class Kelto_ContainerAnimationLinks
{
public:
    using List = Kelto_Collection_LinkedList<Kelto_ContainerAnimationLink>;

    void AddToHead(const Kelto_ContainerAnimationLink& xLink) { m_xList.PushFront(xLink); }
    // The first record of the child; false when there is none.
    bool Remove(const Kelto_Animation* pxChild);
    Kelto_ContainerAnimationLink* Find(const Kelto_Animation* pxChild) const;
    u32 GetCount() const { return m_xList.GetSize(); }
    void Clear() { m_xList.Clear(); }
    // Every record in list order; the call must not add or remove records.
    template <class F> void ForEach(F&& f)
    {
        for (List::Iterator it = m_xList.Begin(); it.IsValid(); ++it)
            f(*it.GetData());
    }

private:
    List m_xList;
};

#endif
