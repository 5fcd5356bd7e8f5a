#ifndef KELTO_AABB_TREE_H
#define KELTO_AABB_TREE_H

// Read-only binary box tree over objects 0 .. N - 1, stored compactly: each
// inner node holds its two child boxes as 6 bytes quantised against the
// parent's decoded box, so a tree costs 12 bytes per object plus the root box.
// A query keeps its parameters in the tree: one query per tree at a time.

#include "kelto/independent/core/maths/kelto_bounding_box.h"

class Kelto_Chunk_Stream;

// Stored format: the same 12 bytes in memory, in a raw file and, field by
// field, in a chunk stream (little-endian).
struct Kelto_AABB_Tree_Node
{
    enum : u8
    {
        FLAG_CHILD_A_IS_OBJECT = 0x40,
        FLAG_CHILD_B_IS_OBJECT = 0x80,
    };

    // qMinX, qMinY, qMinZ, qMaxX, qMaxY, qMaxZ. Face bit k (0-5) set: child A
    // takes the quantised value on that face and child B the parent's.
    u8 m_aucQuantised[6];
    u16 m_uChildA;
    u16 m_uChildB;
    u8 m_ucFlags;
    u8 m_ucPadding;

    bool IsChildAObject() const { return (m_ucFlags & FLAG_CHILD_A_IS_OBJECT) != 0; }
    bool IsChildBObject() const { return (m_ucFlags & FLAG_CHILD_B_IS_OBJECT) != 0; }

    // The decoded boxes always contain the exact child boxes.
    void DecodeChildBoxes(const Kelto_Bounding_Box& xParent, Kelto_Bounding_Box& xA, Kelto_Bounding_Box& xB) const
    {
        DecodeAxis(xParent.MinX, xParent.MaxX, 0, xA.MinX, xA.MaxX, xB.MinX, xB.MaxX);
        DecodeAxis(xParent.MinY, xParent.MaxY, 1, xA.MinY, xA.MaxY, xB.MinY, xB.MaxY);
        DecodeAxis(xParent.MinZ, xParent.MaxZ, 2, xA.MinZ, xA.MaxZ, xB.MinZ, xB.MaxZ);
    }

    // False when the stream ran out.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

private:
    void DecodeAxis(float fMin, float fMax, int k, float& fAMin, float& fAMax, float& fBMin, float& fBMax) const
    {
        const float fStep = (fMax - fMin) * (1.0f / 128.0f);
        const float fQMin = fMin + static_cast<float>(m_aucQuantised[k]) * fStep;
        const float fQMax = fMax - static_cast<float>(m_aucQuantised[k + 3]) * fStep;
        if (m_ucFlags & (1u << k))
        {
            fAMin = fQMin;
            fBMin = fMin;
        }
        else
        {
            fAMin = fMin;
            fBMin = fQMin;
        }
        if (m_ucFlags & (1u << (k + 3)))
        {
            fAMax = fQMax;
            fBMax = fMax;
        }
        else
        {
            fAMax = fMax;
            fBMax = fQMax;
        }
    }
};
static_assert(sizeof(Kelto_AABB_Tree_Node) == 12, "AABB tree node is a 12-byte stored record");

class Kelto_AABB_Tree
{
public:
    typedef bool (*ObjectCallback)(int iObject);
    typedef bool (*LeafBoxCallback)(const Kelto_Bounding_Box* pxBox);
    // Fills the boxes; returns true when it also filled the centres.
    typedef bool (*FillCallback)(int iNumObjs, Kelto_Bounding_Box* pxBoxes, Kelto_Vector_3* pxCentres);

    class Visitor
    {
    public:
        virtual ~Visitor() {}
        // False stops the query.
        virtual bool VisitObject(int iObject) = 0;
    };

    // Object and node indices are 16-bit.
    static const u32 MAX_OBJECTS = 65536;

    Kelto_AABB_Tree();
    ~Kelto_AABB_Tree();
    Kelto_AABB_Tree(const Kelto_AABB_Tree&) = delete;
    Kelto_AABB_Tree& operator=(const Kelto_AABB_Tree&) = delete;

    // Every object whose decoded box meets xBox (touching counts); false when
    // the callback stopped the query.
    bool QueryBox(const Kelto_Bounding_Box& xBox, ObjectCallback pfnCallback);
    bool QueryBoxVisitor(const Kelto_Bounding_Box& xBox, Visitor& xVisitor);

    // Objects whose decoded boxes the ray meets within fRange, nearer boxes
    // first; the callback may shorten fRange. False when stopped.
    bool QueryRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, float& fRange,
                  ObjectCallback pfnCallback);

    void EnumerateLeafBoxes(LeafBoxCallback pfnCallback);

    // Null after reporting a count outside 1 .. 65535.
    static Kelto_AABB_Tree* Build(int iNumObjs, FillCallback pfnFill);
    // A raw tree (root box, then count - 1 nodes) from a file; null when the
    // schema is too new, the count is bad, the file is short or the nodes are damaged.
    static Kelto_AABB_Tree* Load(u32 uSchemaVersion, s32 iFileHandle, int iNumObjs);

    // The owner's chunk part after the object count: the root box, then
    // count - 1 nodes. A damaged tree is refused (false) and left empty.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uNumberOfObjects);

    void DeleteNodes();

    u32 GetNumberOfObjects() const { return m_uNumberOfObjects; }
    u32 GetNumberOfNodes() const { return m_uNumberOfObjects > 0 ? m_uNumberOfObjects - 1 : 0; }
    const Kelto_AABB_Tree_Node* GetNodes() const { return m_pxNodes; }
    const Kelto_Bounding_Box& GetRootBox() const { return m_xRootBox; }

private:
    struct StackEntry;

    // Checks every link of the node array against the counts and sizes the
    // traversal stack to the tree's depth.
    bool PrepareNodes(u32 uNumberOfObjects);
    bool RunBoxQuery();
    bool ReportObject(int iObject);

    Kelto_AABB_Tree_Node* m_pxNodes;
    Kelto_Bounding_Box m_xRootBox;
    ObjectCallback m_pfnBoxCallback;
    const Kelto_Bounding_Box* m_pxQueryBox;
    float* m_pfMaxDistance;
    const Kelto_Vector_3* m_pxRayOrigin;
    const Kelto_Vector_3* m_pxRayDirection;
    Kelto_Vector_3 m_xInverseDirection;
    ObjectCallback m_pfnRayCallback;
    LeafBoxCallback m_pfnLeafBoxCallback;
    Visitor* m_pxVisitor;
    u32 m_uNumberOfObjects;
    // Deep enough for the longest root-to-leaf path, so queries never allocate.
    StackEntry* m_pxStack;
    u32 m_uStackCapacity;
};

#endif
