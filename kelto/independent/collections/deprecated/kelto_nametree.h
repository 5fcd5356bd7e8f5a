#ifndef KELTO_NAMETREE_H
#define KELTO_NAMETREE_H

// Gives each distinct name a small integer: an unbalanced binary search tree
// of names, compared case-insensitively and, by default, only up to and
// including the last dot of the stored name (so "walk.anm" and "Walk.xyz" are
// one name).

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_HandleList;

struct Kelto_NameTree_Node
{
    explicit Kelto_NameTree_Node(const char* szName, s32 iValue)
        : m_xName(szName), m_iValue(iValue), m_pxSmaller(nullptr), m_pxGreater(nullptr)
    {
    }
    // Made here so that the memory reports know the block by this file and
    // print the node's name beside it.
    static Kelto_NameTree_Node* Create(const char* szName, s32 iValue)
    {
        return KELTO_NEW Kelto_NameTree_Node(szName, iValue);
    }

    // First: the memory reports read the name from the start of the block.
    Kelto_String m_xName;
    s32 m_iValue;
    Kelto_NameTree_Node* m_pxSmaller;
    Kelto_NameTree_Node* m_pxGreater;
};

class Kelto_NameTree
{
public:
    Kelto_NameTree();
    virtual ~Kelto_NameTree();

    Kelto_NameTree(const Kelto_NameTree&) = delete;
    Kelto_NameTree& operator=(const Kelto_NameTree&) = delete;

    // True when the name is present (its value stored through piValue). When
    // absent and bAdd is set, a node is made, its value stored and the result
    // is false; without bAdd nothing is stored.
    bool Find(const char* szText, bool bAdd, s32* piValue);

    // Every node after its subtrees (smaller, then greater).
    void Walk(void (*pfnVisit)(const char* szName, s32 iValue, void* pContext), void* pContext) const;
    // Deletes every node; new names count from 0 again, and a handle list gets its nodes'
    // handles back.
    void Clear();

    void SetIgnoreExtension(bool bIgnore) { m_bIgnoreExtension = bIgnore; }
    bool GetIgnoreExtension() const { return m_bIgnoreExtension; }
    // Values then come from the handle list, which the tree owns from now on.
    void SetHandleList(Kelto_HandleList* pxHandleList);

private:
    void DeleteNodes();
    int CompareName(const Kelto_NameTree_Node* pxNode, const char* szText) const;
    Kelto_NameTree_Node* CreateNode(const char* szText);

    Kelto_NameTree_Node* m_pxRoot;
    Kelto_HandleList* m_pxHandleList;
    s32 m_iNextValue;
    u32 m_uMaxCount;
    bool m_bIgnoreExtension;
};

#endif
