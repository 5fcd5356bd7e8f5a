#ifndef KELTO_RESOURCESET_H
#define KELTO_RESOURCESET_H

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"

struct Kelto_ResourceSet_EfficiencyReport
{
    u32 m_uLargestBucket;
    u32 m_uSmallestBucket;
    u32 m_uEmptyBuckets;
    u32 m_uVeryLightBuckets;
    u32 m_uLightBuckets;
    u32 m_uAverageBuckets;
    u32 m_uHeavyBuckets;
    u32 m_uVeryHeavyBuckets;
    u32 m_uNumBuckets;
    u32 m_uNumNodes;
    u32 m_uAverageBucketSize;
};

// Bucket classification of the efficiency report from the node count of each bucket.
void Kelto_ResourceSet_ClassifyBuckets(const u32* puBucketSizes, u32 uNumBuckets, u32 uNumNodes,
                                       Kelto_ResourceSet_EfficiencyReport& xReport);

// Bit of a bank slot in a resource's bank mask; with no current bank (-1)
// a resource is marked with bit 31.
inline u32 Kelto_ResourceSet_GetBankMask(int iBankSlot)
{
    return (iBankSlot >= 0 && iBankSlot < 32) ? (1u << iBankSlot) : 0x80000000u;
}

class Kelto_ResourceSet
{
public:
    explicit Kelto_ResourceSet(const char* szName);
    virtual ~Kelto_ResourceSet();
    Kelto_ResourceSet(const Kelto_ResourceSet&) = delete;
    Kelto_ResourceSet& operator=(const Kelto_ResourceSet&) = delete;

    virtual void GetEfficiencyReport(Kelto_ResourceSet_EfficiencyReport& xReport) const = 0;
    virtual void Verify() const = 0;
    virtual void FreeBank(int iBankSlot) = 0;
    virtual void Clear() = 0;

    // "" for a set made without a name.
    const char* GetName() const { return m_xName.GetString() ? m_xName.GetString() : ""; }
    u32 GetNumResources() const { return m_uNumResources; }
    // Storage of the read-only console variable "Memory.ResourceSet.<name>.__Size".
    const u32* GetNumResourcesVariable() const { return &m_uNumResources; }

    // Writes the set's report to the debug output.
    void OutputEfficiencyReport() const;
    // Console command handlers; true asks for the help text only.
    bool Command_OutputEfficiencyReport(bool bHelpOnly) const;
    bool Command_Verify(bool bHelpOnly) const;

    // Smallest d with 2^d >= nodes; 0 for at most one node.
    static u32 GetBinaryTreeDepth(u32 uNumNodes);

protected:
    u32 m_uNumResources;

private:
    Kelto_String m_xName;
};

// A hashed dictionary from hash ID to an owned resource. Each bucket keeps
// its nodes in strictly ascending key order.
template <typename T, u32 uNUM_BUCKETS> class Kelto_HashedResourceSet : public Kelto_ResourceSet
{
    static_assert(uNUM_BUCKETS > 0 && (uNUM_BUCKETS & (uNUM_BUCKETS - 1)) == 0, "bucket count must be a power of two");

public:
    explicit Kelto_HashedResourceSet(const char* szName) : Kelto_ResourceSet(szName)
    {
        for (u32 i = 0; i < uNUM_BUCKETS; ++i)
            m_apxBuckets[i] = nullptr;
    }
    ~Kelto_HashedResourceSet() override { Clear(); }

    static u32 GetBucketFromKey(u32 uKey) { return uKey & (uNUM_BUCKETS - 1); }

    bool AddResource(u32 xKey, T* pxResource, bool bAssertIfAlreadyInBank)
    {
        const u32 uBankMask = Kelto_ResourceSet_GetBankMask(Kelto_Resource_System::GetCurrentResourceBank());
        const u32 uBucket = GetBucketFromKey(xKey);
        Node* pxPrevious = nullptr;
        Node* pxResourceNode = m_apxBuckets[uBucket];
        while (pxResourceNode && pxResourceNode->m_xKey < xKey)
        {
            pxPrevious = pxResourceNode;
            pxResourceNode = pxResourceNode->m_pxNext;
        }
        if (pxResourceNode && pxResourceNode->m_xKey == xKey)
        {
            KELTO_ASSERTF((pxResourceNode->m_uBanks & uBankMask) == 0 || !bAssertIfAlreadyInBank,
                          "Resource already present in this Resource Bank for Resource Set %s", GetName());
            pxResourceNode->m_uBanks |= uBankMask;
            if (pxResource != pxResourceNode->m_pxResource)
                delete pxResource;
            return true;
        }
        Node* pxNode = KELTO_NEW Node;
        if (!pxNode)
            return false;
        pxNode->m_xKey = xKey;
        pxNode->m_uBanks = uBankMask;
        pxNode->m_pxResource = pxResource;
        pxNode->m_pxNext = pxResourceNode;
        if (pxPrevious)
            pxPrevious->m_pxNext = pxNode;
        else
            m_apxBuckets[uBucket] = pxNode;
        ++m_uNumResources;
        KELTO_ASSERT(GetResource(xKey) == pxResource, "Internal Error");
        return true;
    }

    T* GetResource(u32 xKey) const
    {
        const Node* pxNode = m_apxBuckets[GetBucketFromKey(xKey)];
        while (pxNode && pxNode->m_xKey < xKey)
            pxNode = pxNode->m_pxNext;
        return (pxNode && pxNode->m_xKey == xKey) ? pxNode->m_pxResource : nullptr;
    }

    // Puts a new resource in place of the one a key holds, keeping the node and its banks; the old
    // resource goes back to the caller. Null (and nothing changed) when the key is absent.
    T* ReplaceResource(u32 xKey, T* pxResource)
    {
        Node* pxNode = m_apxBuckets[GetBucketFromKey(xKey)];
        while (pxNode && pxNode->m_xKey < xKey)
            pxNode = pxNode->m_pxNext;
        if (!pxNode || pxNode->m_xKey != xKey)
            return nullptr;
        T* pxOld = pxNode->m_pxResource;
        pxNode->m_pxResource = pxResource;
        return pxOld;
    }

    // The resource at position uIndex in table order (buckets ascending, each chain in
    // order), null past the end.
    T* GetResourceByPosition(u32 uIndex) const
    {
        for (u32 uBucket = 0; uBucket < uNUM_BUCKETS; ++uBucket)
            for (const Node* pxNode = m_apxBuckets[uBucket]; pxNode; pxNode = pxNode->m_pxNext)
                if (uIndex-- == 0)
                    return pxNode->m_pxResource;
        return nullptr;
    }

    void FreeBank(int iBankSlot) override
    {
        const u32 uBankMask = Kelto_ResourceSet_GetBankMask(iBankSlot);
        for (u32 uBucket = 0; uBucket < uNUM_BUCKETS; ++uBucket)
        {
            Node** ppxLink = &m_apxBuckets[uBucket];
            while (Node* pxNode = *ppxLink)
            {
                pxNode->m_uBanks &= ~uBankMask;
                if (pxNode->m_uBanks == 0)
                {
                    *ppxLink = pxNode->m_pxNext;
                    --m_uNumResources;
                    delete pxNode->m_pxResource;
                    delete pxNode;
                }
                else
                {
                    ppxLink = &pxNode->m_pxNext;
                }
            }
        }
    }

    void Clear() override
    {
        for (u32 uBucket = 0; uBucket < uNUM_BUCKETS; ++uBucket)
        {
            while (Node* pxNode = m_apxBuckets[uBucket])
            {
                m_apxBuckets[uBucket] = pxNode->m_pxNext;
                delete pxNode->m_pxResource;
                delete pxNode;
            }
        }
        m_uNumResources = 0;
    }

    void GetEfficiencyReport(Kelto_ResourceSet_EfficiencyReport& xReport) const override
    {
        u32 auSizes[uNUM_BUCKETS];
        for (u32 uBucket = 0; uBucket < uNUM_BUCKETS; ++uBucket)
        {
            u32 uCount = 0;
            for (const Node* pxNode = m_apxBuckets[uBucket]; pxNode; pxNode = pxNode->m_pxNext)
                ++uCount;
            auSizes[uBucket] = uCount;
        }
        Kelto_ResourceSet_ClassifyBuckets(auSizes, uNUM_BUCKETS, m_uNumResources, xReport);
    }

    void Verify() const override
    {
        u32 uTotalCount = 0;
        for (u32 uBucket = 0; uBucket < uNUM_BUCKETS; ++uBucket)
        {
            for (const Node* pxResource = m_apxBuckets[uBucket]; pxResource; pxResource = pxResource->m_pxNext)
            {
                KELTO_ASSERT(GetBucketFromKey(pxResource->m_xKey) == uBucket, "");
                KELTO_ASSERT(!pxResource->m_pxNext || pxResource->m_pxNext->m_xKey > pxResource->m_xKey, "");
                ++uTotalCount;
            }
        }
        KELTO_ASSERT(uTotalCount == m_uNumResources, "");
    }

    // For the checks of tests and of Verify's callers.
    bool IsConsistent() const
    {
        u32 uTotalCount = 0;
        for (u32 uBucket = 0; uBucket < uNUM_BUCKETS; ++uBucket)
        {
            for (const Node* pxNode = m_apxBuckets[uBucket]; pxNode; pxNode = pxNode->m_pxNext, ++uTotalCount)
            {
                if (GetBucketFromKey(pxNode->m_xKey) != uBucket || (pxNode->m_pxNext && pxNode->m_pxNext->m_xKey <= pxNode->m_xKey))
                    return false;
            }
        }
        return uTotalCount == m_uNumResources;
    }

    u32 GetBanksOfResource(u32 xKey) const
    {
        const Node* pxNode = m_apxBuckets[GetBucketFromKey(xKey)];
        while (pxNode && pxNode->m_xKey < xKey)
            pxNode = pxNode->m_pxNext;
        return (pxNode && pxNode->m_xKey == xKey) ? pxNode->m_uBanks : 0u;
    }

private:
    struct Node
    {
        u32 m_xKey;
        u32 m_uBanks;
        T* m_pxResource;
        Node* m_pxNext;
    };

    Node* m_apxBuckets[uNUM_BUCKETS];
};

#endif
