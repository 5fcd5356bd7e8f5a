/*
 * Names are kept in an unbalanced binary search tree, each with a number that is either a running
 * count or a handle from an optional handle list. Find walks down by CompareName and, on request,
 * hangs a new node from CreateNode on the empty link where the search ended. The order depends on
 * m_bIgnoreExtension, so that setting must not change while the tree holds names. Depth can equal
 * the number of names, which is why the tree is walked and freed with loops.
 */
#include "kelto/independent/collections/deprecated/kelto_nametree.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

Kelto_NameTree::Kelto_NameTree()
    : m_pxRoot(nullptr), m_pxHandleList(nullptr), m_iNextValue(0), m_uMaxCount(0x7FFFFFFF), m_bIgnoreExtension(true)
{
}

Kelto_NameTree::~Kelto_NameTree()
{
    // The nodes go first because DeleteNodes hands their handles back to the list deleted next.
    DeleteNodes();
    delete m_pxHandleList;
}

void Kelto_NameTree::DeleteNodes()
{
    // Names added in sorted order make a long chain: no recursion.
    Kelto_NameTree_Node* pxNode = m_pxRoot;
    while (pxNode)
    {
        if (pxNode->m_pxSmaller)
        {
            // Rotate the smaller child up so the chain can be freed from the top.
            Kelto_NameTree_Node* pxSmaller = pxNode->m_pxSmaller;
            // For C with smaller child B, B's greater subtree moves under C and C becomes B's
            // greater child. Each turn puts one more node on the greater chain, so the loop ends,
            // and nodes are freed in ascending order.
            pxNode->m_pxSmaller = pxSmaller->m_pxGreater;
            pxSmaller->m_pxGreater = pxNode;
            pxNode = pxSmaller;
        }
        else
        {
            Kelto_NameTree_Node* pxGreater = pxNode->m_pxGreater;
            if (m_pxHandleList && m_pxHandleList->IsActiveHandle(pxNode->m_iValue))
                m_pxHandleList->FreeHandle(pxNode->m_iValue);
            delete pxNode;
            pxNode = pxGreater;
        }
    }
    m_pxRoot = nullptr;
}

void Kelto_NameTree::Clear()
{
    DeleteNodes();
    // Numbering can restart at 0 because no node is left holding an old value; the handle list is
    // kept.
    m_iNextValue = 0;
}

void Kelto_NameTree::Walk(void (*pfnVisit)(const char* szName, s32 iValue, void* pContext), void* pContext) const
{
    if (!pfnVisit)
        return;
    // An explicit stack: a tree filled in sorted order is one long chain.
    struct Entry
    {
        const Kelto_NameTree_Node* m_pxNode;
        bool m_bChildrenDone;
    };
    std::vector<Entry> axStack;
    if (m_pxRoot)
        axStack.push_back({m_pxRoot, false});
    while (!axStack.empty())
    {
        Entry& rxTop = axStack.back();
        const Kelto_NameTree_Node* pxNode = rxTop.m_pxNode;
        if (rxTop.m_bChildrenDone)
        {
            // A node is visited after both its subtrees: root M with children C and T gives C, T,
            // M.
            axStack.pop_back();
            pfnVisit(pxNode->m_xName.GetString() ? pxNode->m_xName.GetString() : "", pxNode->m_iValue, pContext);
            continue;
        }
        // The flag is set before the pushes, since push_back may move the entries and leave rxTop
        // dangling.
        rxTop.m_bChildrenDone = true;
        // Pushed greater first so that the smaller subtree is visited first.
        if (pxNode->m_pxGreater)
            axStack.push_back({pxNode->m_pxGreater, false});
        if (pxNode->m_pxSmaller)
            axStack.push_back({pxNode->m_pxSmaller, false});
    }
}

void Kelto_NameTree::SetHandleList(Kelto_HandleList* pxHandleList)
{
    // The tree owns the list it is given and deletes the one it replaces; passing the same list
    // again must not delete it.
    if (pxHandleList != m_pxHandleList)
        delete m_pxHandleList;
    m_pxHandleList = pxHandleList;
}

int Kelto_NameTree::CompareName(const Kelto_NameTree_Node* pxNode, const char* szText) const
{
    if (!m_bIgnoreExtension)
        return pxNode->m_xName.Compare(szText, true);
    const char* szName = pxNode->m_xName.GetString();
    if (!szName)
        szName = "";
    // The stored name sets the length compared, up to and including its last dot. A stored
    // "door.tga" compares 5 characters, so "DOOR.dds" matches and "doorway.dds" does not.
    const char* szDot = std::strrchr(szName, '.');
    if (szDot)
        return strncasecmp(szName, szText, static_cast<size_t>(szDot - szName) + 1);
    return strcasecmp(szName, szText);
}

Kelto_NameTree_Node* Kelto_NameTree::CreateNode(const char* szText)
{
    // The counter advances even when a handle replaces the value.
    s32 iValue = m_iNextValue++;
    if (m_pxHandleList)
    {
        int iHandle = KELTO_INVALID_HANDLE;
        const bool success = m_pxHandleList->AllocateHandle(iHandle);
        KELTO_ASSERT(success, "No more space!");
        iValue = iHandle;
    }
    return Kelto_NameTree_Node::Create(szText, iValue);
}

bool Kelto_NameTree::Find(const char* szText, bool bAdd, s32* piValue)
{
    if (!szText)
        szText = "";
    // Holding the address of the link, not the node, lets the root and child positions be filled
    // by the same assignment.
    Kelto_NameTree_Node** ppxLink = &m_pxRoot;
    while (*ppxLink)
    {
        Kelto_NameTree_Node* pxNode = *ppxLink;
        const int iCompare = CompareName(pxNode, szText);
        if (iCompare == 0)
        {
            if (piValue)
                *piValue = pxNode->m_iValue;
            return true;
        }
        // A negative result means the stored name sorts before the text, so the search goes to the
        // greater side.
        ppxLink = iCompare < 0 ? &pxNode->m_pxGreater : &pxNode->m_pxSmaller;
    }
    // A name that was absent gives false even when it is added; piValue then receives the new
    // number, and without bAdd it is left untouched.
    if (!bAdd)
        return false;
    *ppxLink = CreateNode(szText);
    if (piValue)
        *piValue = (*ppxLink)->m_iValue;
    return false;
}
