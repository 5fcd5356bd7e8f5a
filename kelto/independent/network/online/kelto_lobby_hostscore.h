/*
 * Declares separate measures behind one interface, each giving a score, and a calculator that
 * holds up to three of them as pointers along with the weights and scale it works with. A caller
 * runs Update and then reads the band and score through getters that only return stored values,
 * both zero at construction. The server list is independent of the scoring: it keeps 64-bit IDs in
 * an array it reaches by pointer and answers whether an ID is in it.
 */
#ifndef KELTO_LOBBY_HOSTSCORE_H
#define KELTO_LOBBY_HOSTSCORE_H

// How good this machine would be as a lobby host (0 to 1, and a band 0 to 10
// that players carry), and the servers whose join failed.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Lobby_HostScoreItem
{
public:
    // Virtual so that deleting an item through a base pointer runs the derived destructor.
    virtual ~Kelto_Lobby_HostScoreItem() = default;
    virtual f32 GetScore() = 0;
    // An item that does not override this reports no change: the completion item inherits it,
    // while the QoS and NAT items replace it.
    virtual bool HasChanged() { return false; }
    virtual void PrintDebug(s32 iX, s32& iLine) { (void)iX, (void)iLine; }
    // The line PrintDebug shows.
    virtual void FormatDebug(char* szOut, u32 uSize) { szOut[0] = uSize ? 0 : szOut[0]; }
};

class Kelto_Lobby_HostScoreItem_Completion : public Kelto_Lobby_HostScoreItem
{
public:
    Kelto_Lobby_HostScoreItem_Completion();
    Kelto_Lobby_HostScoreItem_Completion(f32 fMinimum, f32 fMaximum, f32 fDefault);
    f32 GetScore() override;
    void FormatDebug(char* szOut, u32 uSize) override;
    // The ratio of games completed, when a history is known; the history sets it.
    void SetCompletionRatio(bool bValid, f32 fRatio);

private:
    f32 m_fDefault = 0.0f;
    f32 m_fMinimum = 0.0f;
    f32 m_fMaximum = 0.0f;
    bool m_bValid = false;
    f32 m_fRatio = 0.0f;
};

class Kelto_Lobby_HostScoreItem_QoS : public Kelto_Lobby_HostScoreItem
{
public:
    static const u32 NUM_DEFAULT_BUCKETS = 10;
    static const u32 MAX_BUCKETS = 10;
    Kelto_Lobby_HostScoreItem_QoS();
    Kelto_Lobby_HostScoreItem_QoS(u32 uDefaultBandwidth, const u32* puBuckets, u32 uNumBuckets);
    f32 GetScore() override;
    bool HasChanged() override;
    void FormatDebug(char* szOut, u32 uSize) override;
    // The score of a bandwidth in bits per second.
    f32 ScoreBandwidth(u32 uBitsPerSecond) const;

private:
    u32 m_uRawBandwidth = 0;
    // Has no initialiser, so both constructors must set it, as they must m_uNumBuckets.
    u32 m_uDefaultBandwidth;
    u32 m_auBuckets[MAX_BUCKETS] = {};
    u32 m_uNumBuckets;
};

class Kelto_Lobby_HostScoreItem_NAT : public Kelto_Lobby_HostScoreItem
{
public:
    f32 GetScore() override;
    bool HasChanged() override;
    void FormatDebug(char* szOut, u32 uSize) override;

private:
    f32 m_fCachedScore = 0.0f;
};

class Kelto_Lobby_HostScoreCalculator
{
public:
    static const u32 MAX_ITEMS = 3;
    explicit Kelto_Lobby_HostScoreCalculator(Kelto_Lobby_HostScoreItem* const* ppxItems);
    Kelto_Lobby_HostScoreCalculator(Kelto_Lobby_HostScoreItem* const* ppxItems, f32 fMeanWeight, f32 fMinimumWeight,
                                    f32 fBandScale);
    // True when the band changed.
    bool Update();
    s8 GetBand() const { return m_cBand; }
    f32 GetScore() const { return m_fScore; }
    u8 GetNumItems() const { return m_ucNumItems; }
    void PrintDebug(s32 iX, s32& iLine) const;

private:
    void AddItems(Kelto_Lobby_HostScoreItem* const* ppxItems);
    void Recompute();

    // Raw pointers in a class without a destructor: destroying a calculator does not delete the
    // items, so their creator must release them.
    Kelto_Lobby_HostScoreItem* m_apxItems[MAX_ITEMS] = {};
    s8 m_cBand = 0;
    u8 m_ucNumItems = 0;
    bool m_bDirty = false;
    f32 m_fScore = 0.0f;
    f32 m_fMeanWeight;
    f32 m_fMinimumWeight;
    f32 m_fBandScale;
};

class Kelto_Lobby_ServerBlacklist
{
public:
    explicit Kelto_Lobby_ServerBlacklist(u32 uMaxEntries);
    ~Kelto_Lobby_ServerBlacklist();
    // A member-wise copy would leave two lists pointing at one array, so copying is disabled.
    Kelto_Lobby_ServerBlacklist(const Kelto_Lobby_ServerBlacklist&) = delete;
    Kelto_Lobby_ServerBlacklist& operator=(const Kelto_Lobby_ServerBlacklist&) = delete;

    void Add(u64 uServerID);
    bool Contains(u64 uServerID) const;
    void Print() const;
    u32 GetCount() const { return m_uCount; }

private:
    u32 m_uHead = 8;
    u32 m_uCount = 0;
    u32 m_uCapacity;
    u64* m_puServerIDs;
};

#endif
