#ifndef KELTO_COLLECTION_BITSET_H
#define KELTO_COLLECTION_BITSET_H

// Bit sets: flags packed into words, bit i in word i / bits-per-word at
// position i mod bits-per-word from the least significant bit. One template
// over three storage policies:
//   Kelto_BitSet_FixedMemoryPolicy<uBits>   words inside the object
//   Kelto_BitSet_DynamicMemoryPolicy        words from the collection memory policy
//   Kelto_BitSet_WrapperMemoryPolicy<TWord> adopted words (u32 or u8), not owned
// Bits of the last word at or above the size are unused: some operations leave
// them as they are, and comparisons and right shifts ignore them. Shifts move
// by fewer places than a word holds; larger counts leave the set as it is.
// The sets that own their words (fixed and dynamic) also have the free
// operators ~, <<, >>, &, | and ^, which work on a copy.

#include "kelto/independent/collections/kelto_collection.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <u32 uBits>
class Kelto_BitSet_FixedMemoryPolicy : public Kelto_Collection_MemoryPolicy
{
public:
    typedef u32 Word;
    static constexpr bool bOWNS_WORDS = true;
    static constexpr u32 uNUM_WORDS = (uBits + 31) / 32;

    Kelto_BitSet_FixedMemoryPolicy() : Kelto_Collection_MemoryPolicy(nullptr), m_auWords() {}

    u32 GetSize() const { return uBits; }
    u32 GetNumWords() const { return uNUM_WORDS; }
    Word* GetWords() { return m_auWords; }
    const Word* GetWords() const { return m_auWords; }

private:
    Word m_auWords[uNUM_WORDS > 0 ? uNUM_WORDS : 1];
};

class Kelto_BitSet_DynamicMemoryPolicy : public Kelto_Collection_MemoryPolicy
{
public:
    typedef u32 Word;
    static constexpr bool bOWNS_WORDS = true;

    Kelto_BitSet_DynamicMemoryPolicy() : Kelto_Collection_MemoryPolicy(nullptr), m_puStorage(nullptr), m_uSize(0), m_uNumWords(0)
    {
    }
    ~Kelto_BitSet_DynamicMemoryPolicy() { FreeStorage(); }
    Kelto_BitSet_DynamicMemoryPolicy(const Kelto_BitSet_DynamicMemoryPolicy&) = delete;
    Kelto_BitSet_DynamicMemoryPolicy& operator=(const Kelto_BitSet_DynamicMemoryPolicy&) = delete;

    // Grows the storage to hold uBits bits (keeping the old words, the new ones
    // zeroed, when bKeep); the size never decreases. bClear zeroes every word.
    bool Resize(u32 uBits, bool bKeep, bool bClear);
    // Grows the set to uBits bits: the bits it had keep their values, the added ones are clear.
    bool Resize(u32 uBits);
    // Frees the words; the size becomes 0.
    void Destroy() { FreeStorage(); }

    u32 GetSize() const { return m_uSize; }
    u32 GetNumWords() const { return m_uNumWords; }
    Word* GetWords() { return m_puStorage; }
    const Word* GetWords() const { return m_puStorage; }

    // Resizes to the other's size and copies its words; words past the
    // other's are zeroed.
    void AssignFrom(const Kelto_BitSet_DynamicMemoryPolicy& xOther);

protected:
    void FreeStorage();

private:
    Word* m_puStorage;
    u32 m_uSize;
    u32 m_uNumWords;
};

template <class TWord>
class Kelto_BitSet_WrapperMemoryPolicy : public Kelto_Collection_MemoryPolicy
{
public:
    typedef TWord Word;
    static constexpr bool bOWNS_WORDS = false;
    static constexpr u32 uBITS_PER_WORD = static_cast<u32>(sizeof(TWord) * 8);

    Kelto_BitSet_WrapperMemoryPolicy() : Kelto_Collection_MemoryPolicy(nullptr), m_pxStorageArray(nullptr), m_uCapacity(0), m_uNumWords(0) {}
    Kelto_BitSet_WrapperMemoryPolicy(const Kelto_BitSet_WrapperMemoryPolicy&) = delete;

    // Adopts uBits bits of words owned by the caller, which must outlive the set.
    void Wrap(TWord* pxWords, u32 uBits)
    {
        KELTO_ASSERT(m_pxStorageArray == NULL, "Wrapping is called twice");
        m_pxStorageArray = pxWords;
        m_uCapacity = uBits;
        m_uNumWords = static_cast<u32>((static_cast<u64>(uBits) + uBITS_PER_WORD - 1) / uBITS_PER_WORD);
    }

    u32 GetSize() const { return m_uCapacity; }
    u32 GetNumWords() const { return m_uNumWords; }
    Word* GetWords() { return m_pxStorageArray; }
    const Word* GetWords() const { return m_pxStorageArray; }

    // Only sets of the same size copy.
    bool AssignFrom(const Kelto_BitSet_WrapperMemoryPolicy& xOther)
    {
        if (m_uCapacity != xOther.m_uCapacity)
        {
            KELTO_ASSERT(m_uCapacity == xOther.m_uCapacity, "Only copy between equal size is supported");
            return false;
        }
        return true;
    }

private:
    TWord* m_pxStorageArray;
    u32 m_uCapacity;
    u32 m_uNumWords;
};

template <class TPolicy>
class Kelto_Collection_BitSet_Base : public TPolicy
{
public:
    typedef typename TPolicy::Word Word;
    static constexpr u32 uBITS_PER_WORD = static_cast<u32>(sizeof(Word) * 8);

    // Reads and writes one flag of a set.
    class ElementProxy
    {
    public:
        ElementProxy(Kelto_Collection_BitSet_Base& xSet, u32 uIndex) : m_pxSet(&xSet), m_uIndex(uIndex) {}
        operator bool() const { return m_pxSet->Get(m_uIndex); }
        ElementProxy& operator=(bool bValue)
        {
            m_pxSet->Set(m_uIndex, bValue);
            return *this;
        }
        ElementProxy& operator=(const ElementProxy& xOther) { return *this = static_cast<bool>(xOther); }

    private:
        Kelto_Collection_BitSet_Base* m_pxSet;
        u32 m_uIndex;
    };

    typedef ElementProxy Reference;

    Kelto_Collection_BitSet_Base() = default;

    // A dynamic set of uBits bits, all zero, its words from the given allocator.
    explicit Kelto_Collection_BitSet_Base(u32 uBits, Kelto_CollectionAllocator* pxAllocator = nullptr)
        requires requires(TPolicy& xPolicy) { xPolicy.Resize(0u, false, false); }
    {
        this->SetAllocator(pxAllocator);
        this->Resize(uBits, false, true);
    }

    // A set over uBits bits of the caller's words, which it neither clears nor frees.
    Kelto_Collection_BitSet_Base(Word* pxWords, u32 uBits)
        requires requires(TPolicy& xPolicy, Word* pxStorage) { xPolicy.Wrap(pxStorage, 0u); }
    {
        this->Wrap(pxWords, uBits);
    }

    Kelto_Collection_BitSet_Base(const Kelto_Collection_BitSet_Base& xOther) : TPolicy() { *this = xOther; }

    Kelto_Collection_BitSet_Base& operator=(const Kelto_Collection_BitSet_Base& xOther)
    {
        if (this == &xOther)
            return *this;
        if constexpr (requires(TPolicy& xPolicy) { xPolicy.Resize(0u, false, false); })
        {
            this->AssignFrom(xOther);
        }
        else if constexpr (requires(TPolicy& xPolicy, const TPolicy& xConst) { xPolicy.AssignFrom(xConst); })
        {
            if (!this->AssignFrom(xOther))
                return *this;
            CopyWordsKeepingUnusedBits(xOther);
        }
        else
        {
            for (u32 u = 0; u < this->GetNumWords(); ++u)
                this->GetWords()[u] = xOther.GetWords()[u];
        }
        return *this;
    }

    bool Get(u32 uIndex) const
    {
        KELTO_ASSERT(( uIndex < GetSize() && GetSize() != 0 ), "Kelto_Collection_BitSet_Base::Get illegal index");
        if (uIndex >= GetSize() || this->GetWords() == nullptr)
            return false;
        return ((this->GetWords()[uIndex / uBITS_PER_WORD] >> (uIndex % uBITS_PER_WORD)) & 1u) != 0;
    }

    void Set(u32 uIndex, bool bValue)
    {
        KELTO_ASSERT(( uIndex < GetSize() && GetSize() != 0 ), "Kelto_Collection_BitSet_Base::Set illegal index");
        if (uIndex >= GetSize() || this->GetWords() == nullptr)
            return;
        Word& xWord = this->GetWords()[uIndex / uBITS_PER_WORD];
        const Word xMask = static_cast<Word>(Word(1) << (uIndex % uBITS_PER_WORD));
        xWord = static_cast<Word>((xWord & static_cast<Word>(~xMask)) | (bValue ? xMask : Word(0)));
    }

    ElementProxy operator[](u32 uIndex) { return ElementProxy(*this, uIndex); }
    bool operator[](u32 uIndex) const { return Get(uIndex); }

    void SetAll(bool bValue)
    {
        Word* pxWords = this->GetWords();
        const u32 uNumWords = this->GetNumWords();
        if (pxWords == nullptr || uNumWords == 0)
            return;
        const Word xFill = bValue ? static_cast<Word>(~Word(0)) : Word(0);
        for (u32 u = 0; u + 1 < uNumWords; ++u)
            pxWords[u] = xFill;
        const Word xLive = LastWordMask();
        pxWords[uNumWords - 1] = static_cast<Word>((pxWords[uNumWords - 1] & static_cast<Word>(~xLive)) | (xFill & xLive));
    }

    Kelto_Collection_BitSet_Base& operator&=(const Kelto_Collection_BitSet_Base& xOther)
    {
        const u32 uNumWords = CommonWords(xOther);
        for (u32 u = 0; u < uNumWords; ++u)
            this->GetWords()[u] &= xOther.GetWords()[u];
        return *this;
    }
    Kelto_Collection_BitSet_Base& operator|=(const Kelto_Collection_BitSet_Base& xOther)
    {
        const u32 uNumWords = CommonWords(xOther);
        for (u32 u = 0; u < uNumWords; ++u)
            this->GetWords()[u] |= xOther.GetWords()[u];
        return *this;
    }
    Kelto_Collection_BitSet_Base& operator^=(const Kelto_Collection_BitSet_Base& xOther)
    {
        const u32 uNumWords = CommonWords(xOther);
        for (u32 u = 0; u < uNumWords; ++u)
            this->GetWords()[u] ^= xOther.GetWords()[u];
        return *this;
    }

    // Flips every stored bit, the unused ones included.
    void Invert()
    {
        Word* pxWords = this->GetWords();
        if (pxWords == nullptr)
            return;
        for (u32 u = 0; u < this->GetNumWords(); ++u)
            pxWords[u] = static_cast<Word>(~pxWords[u]);
    }

    // Shifts towards higher bits by 0 < n < bits per word; bits leaving the last word are lost.
    Kelto_Collection_BitSet_Base& operator<<=(u32 uShift)
    {
        Word* pxWords = this->GetWords();
        const u32 uNumWords = this->GetNumWords();
        if (uShift == 0 || uShift >= uBITS_PER_WORD || pxWords == nullptr)
            return *this;
        for (u32 u = uNumWords; u-- > 0;)
        {
            const Word xLower = u > 0 ? static_cast<Word>(pxWords[u - 1] >> (uBITS_PER_WORD - uShift)) : Word(0);
            pxWords[u] = static_cast<Word>(static_cast<Word>(pxWords[u] << uShift) | xLower);
        }
        return *this;
    }

    // Shifts towards lower bits by 0 < n < bits per word; the top of the set takes zeros.
    // The unused bits of the last word (an inverted set has them all set) are
    // read as zeros and stay as they are, so they never move into the set.
    Kelto_Collection_BitSet_Base& operator>>=(u32 uShift)
    {
        Word* pxWords = this->GetWords();
        const u32 uNumWords = this->GetNumWords();
        if (uShift == 0 || uShift >= uBITS_PER_WORD || pxWords == nullptr || uNumWords == 0)
            return *this;
        const u32 uLast = uNumWords - 1;
        const Word xLive = LastWordMask();
        const Word xLowMask = static_cast<Word>((Word(1) << uShift) - 1);
        for (u32 u = 0; u < uLast; ++u)
        {
            const Word xNext = u + 1 == uLast ? static_cast<Word>(pxWords[u + 1] & xLive) : pxWords[u + 1];
            const Word xHigher = static_cast<Word>((xNext & xLowMask) << (uBITS_PER_WORD - uShift));
            pxWords[u] = static_cast<Word>((pxWords[u] >> uShift) | xHigher);
        }
        pxWords[uLast] = static_cast<Word>((pxWords[uLast] & static_cast<Word>(~xLive)) |
                                           static_cast<Word>((pxWords[uLast] & xLive) >> uShift));
        return *this;
    }

    // Equal in every live bit; the unused bits of the last word do not count.
    bool operator==(const Kelto_Collection_BitSet_Base& xOther) const
    {
        const u32 uNumWords = this->GetNumWords();
        if (xOther.GetNumWords() != uNumWords)
            return false;
        if (uNumWords == 0)
            return true;
        const Word* pxMine = this->GetWords();
        const Word* pxTheirs = xOther.GetWords();
        for (u32 u = 0; u + 1 < uNumWords; ++u)
        {
            if (pxMine[u] != pxTheirs[u])
                return false;
        }
        const Word xLive = LastWordMask();
        return (pxMine[uNumWords - 1] & xLive) == (pxTheirs[uNumWords - 1] & xLive);
    }
    bool operator!=(const Kelto_Collection_BitSet_Base& xOther) const { return !(*this == xOther); }

    u32 GetSize() const { return TPolicy::GetSize(); }
    u32 GetNumWords() const { return TPolicy::GetNumWords(); }
    u32 GetBitsPerWord() const { return uBITS_PER_WORD; }

private:
    // The live bits of the last word (all of it when the size fills it).
    Word LastWordMask() const
    {
        const u32 uLiveBits = GetSize() % uBITS_PER_WORD;
        return uLiveBits == 0 ? static_cast<Word>(~Word(0)) : static_cast<Word>((Word(1) << uLiveBits) - 1);
    }

    // Word-wise combination reads no word the other set does not have.
    u32 CommonWords(const Kelto_Collection_BitSet_Base& xOther) const
    {
        if (this->GetWords() == nullptr || xOther.GetWords() == nullptr)
            return 0;
        return this->GetNumWords() < xOther.GetNumWords() ? this->GetNumWords() : xOther.GetNumWords();
    }

    void CopyWordsKeepingUnusedBits(const Kelto_Collection_BitSet_Base& xOther)
    {
        const u32 uNumWords = this->GetNumWords();
        Word* pxWords = this->GetWords();
        if (uNumWords == 0 || pxWords == nullptr || xOther.GetWords() == nullptr)
            return;
        for (u32 u = 0; u + 1 < uNumWords; ++u)
            pxWords[u] = xOther.GetWords()[u];
        const Word xLive = LastWordMask();
        pxWords[uNumWords - 1] = static_cast<Word>((pxWords[uNumWords - 1] & static_cast<Word>(~xLive)) |
                                                   (xOther.GetWords()[uNumWords - 1] & xLive));
    }
};

template <class TPolicy>
    requires TPolicy::bOWNS_WORDS
Kelto_Collection_BitSet_Base<TPolicy> operator~(const Kelto_Collection_BitSet_Base<TPolicy>& xSet)
{
    Kelto_Collection_BitSet_Base<TPolicy> xResult(xSet);
    xResult.Invert();
    return xResult;
}

template <class TPolicy>
    requires TPolicy::bOWNS_WORDS
Kelto_Collection_BitSet_Base<TPolicy> operator<<(const Kelto_Collection_BitSet_Base<TPolicy>& xSet, u32 uShift)
{
    Kelto_Collection_BitSet_Base<TPolicy> xResult(xSet);
    xResult <<= uShift;
    return xResult;
}

template <class TPolicy>
    requires TPolicy::bOWNS_WORDS
Kelto_Collection_BitSet_Base<TPolicy> operator>>(const Kelto_Collection_BitSet_Base<TPolicy>& xSet, u32 uShift)
{
    Kelto_Collection_BitSet_Base<TPolicy> xResult(xSet);
    xResult >>= uShift;
    return xResult;
}

template <class TPolicy>
    requires TPolicy::bOWNS_WORDS
Kelto_Collection_BitSet_Base<TPolicy> operator&(const Kelto_Collection_BitSet_Base<TPolicy>& xLeft,
                                                const Kelto_Collection_BitSet_Base<TPolicy>& xRight)
{
    Kelto_Collection_BitSet_Base<TPolicy> xResult(xLeft);
    xResult &= xRight;
    return xResult;
}

template <class TPolicy>
    requires TPolicy::bOWNS_WORDS
Kelto_Collection_BitSet_Base<TPolicy> operator|(const Kelto_Collection_BitSet_Base<TPolicy>& xLeft,
                                                const Kelto_Collection_BitSet_Base<TPolicy>& xRight)
{
    Kelto_Collection_BitSet_Base<TPolicy> xResult(xLeft);
    xResult |= xRight;
    return xResult;
}

template <class TPolicy>
    requires TPolicy::bOWNS_WORDS
Kelto_Collection_BitSet_Base<TPolicy> operator^(const Kelto_Collection_BitSet_Base<TPolicy>& xLeft,
                                                const Kelto_Collection_BitSet_Base<TPolicy>& xRight)
{
    Kelto_Collection_BitSet_Base<TPolicy> xResult(xLeft);
    xResult ^= xRight;
    return xResult;
}

template <u32 uBits>
using Kelto_Collection_BitSet_Fixed = Kelto_Collection_BitSet_Base<Kelto_BitSet_FixedMemoryPolicy<uBits>>;
typedef Kelto_Collection_BitSet_Base<Kelto_BitSet_DynamicMemoryPolicy> Kelto_Collection_BitSet_Dynamic;
template <class TWord>
using Kelto_Collection_BitSet_Wrapper = Kelto_Collection_BitSet_Base<Kelto_BitSet_WrapperMemoryPolicy<TWord>>;

#endif
