/*
 * Keeps boards, entities and server properties in plain maps, so a test can fill them, run an
 * expression and then read the stored values or the call log back. Constructing FakeServices puts
 * it behind the global service interface; from then on the code under test reaches the maps
 * through the overrides. Boards cross that interface as opaque handles, which FakeBlackboard::From
 * turns back. A failed lookup returns false or null and leaves the output value as it was.
 */
#ifndef EXPRESSION_TEST_SERVICES_H
#define EXPRESSION_TEST_SERVICES_H

// A stand-in for the systems expressions and flow graphs reach: blackboards
// (opaque handles to FakeBlackboard), server entities with properties, the
// server's property service and static message blocks. Installed for the
// lifetime of the object.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_blackboardfetcher.h"
#include "kelto/independent/core/kelto_hashid.h"

struct FakeBlackboard
{
    u32 uHashID = 0;
    std::string sName;
    std::map<u32, std::pair<std::string, Kelto_Any_Type>> axVariables;
    FakeBlackboard* pxParent = nullptr;

    // Writes to this board alone and replaces an existing entry whatever its kind; the kind check
    // sits in FakeServices::SetVariableValue.
    void Set(const char* szName, const Kelto_Any_Type& xValue)
    {
        axVariables[Kelto_GetHashID(szName)] = {szName, xValue};
    }
    // Searches this board first and then up the parent chain, so a variable here hides one with
    // the same hash in a parent. The pointer leads into the map and holds until that entry is
    // erased.
    const Kelto_Any_Type* Find(u32 uHash) const
    {
        for (const FakeBlackboard* p = this; p; p = p->pxParent)
        {
            auto it = p->axVariables.find(uHash);
            if (it != p->axVariables.end())
                return &it->second.second;
        }
        return nullptr;
    }
    // The handle is the same address under another type, so it must go back through From before a
    // member is used.
    Kelto_Blackboard* Handle() { return reinterpret_cast<Kelto_Blackboard*>(this); }
    static FakeBlackboard* From(const Kelto_Blackboard* p)
    {
        return reinterpret_cast<FakeBlackboard*>(const_cast<Kelto_Blackboard*>(p));
    }
};

// Finds the blackboards of a fixed list by hash.
class FakeFetcher : public Kelto_BlackboardFetcher
{
public:
    explicit FakeFetcher(std::vector<FakeBlackboard*> axBoards) : m_axBoards(std::move(axBoards)) {}
    // The first match in list order wins; null means that no listed board has the hash.
    Kelto_Blackboard* Fetch(u32 uHash) const override
    {
        for (FakeBlackboard* p : m_axBoards)
            if (p->uHashID == uHash)
                return p->Handle();
        return nullptr;
    }
    // The copy has its own list but points at the same boards, which must outlive both fetchers.
    Kelto_BlackboardFetcher* Clone() const override { return new FakeFetcher(m_axBoards); }

private:
    std::vector<FakeBlackboard*> m_axBoards;
};

class FakeServices : public Kelto_Any_ExpressionServices
{
public:
    FakeServices() { Install(this); }
    ~FakeServices() override
    {
        // Uninstalls first, so the global pointer does not outlast the object, then frees the
        // boards that DestroyBlackboard has not taken off the list.
        Install(nullptr);
        for (FakeBlackboard* p : m_axCreated)
            delete p;
    }

    bool GetVariableValue(Kelto_Blackboard* pxBoard, u32 uHash, Kelto_Any_Type& rxOut) override
    {
        const Kelto_Any_Type* p = FakeBlackboard::From(pxBoard)->Find(uHash);
        if (!p)
            return false;
        rxOut = *p;
        return true;
    }
    bool SetVariableValue(Kelto_Blackboard* pxBoard, u32 uHash, const Kelto_Any_Type& xValue) override
    {
        // The variable is changed in place on the board where it was found, which can be a parent.
        // A missing variable or a value of another kind is refused, so turning a Float into an Int
        // has to happen before this call.
        Kelto_Any_Type* p = const_cast<Kelto_Any_Type*>(FakeBlackboard::From(pxBoard)->Find(uHash));
        if (!p || p->GetType() != xValue.GetType())
            return false;
        *p = xValue;
        return true;
    }
    const char* GetBlackboardName(Kelto_Blackboard* pxBoard) override { return FakeBlackboard::From(pxBoard)->sName.c_str(); }
    const char* GetVariableName(Kelto_Blackboard* pxBoard, u32 uHash) override
    {
        for (FakeBlackboard* p = FakeBlackboard::From(pxBoard); p; p = p->pxParent)
        {
            auto it = p->axVariables.find(uHash);
            if (it != p->axVariables.end())
                return it->second.first.c_str();
        }
        return nullptr;
    }

    bool ServerEntityExists(u32 uGUID) override { return m_axEntities.count(uGUID) != 0; }
    bool GetEntityProperty(u32 uGUID, u32 uHash, Kelto_Any_Type& rxValue, const Kelto_Any_Type& xArgument) override
    {
        // Logged before the lookup, so failed calls show up too. The argument is also kept at this
        // point: a test can see what was asked even when no entity answered.
        m_axCalls.push_back("entity get " + std::to_string(uGUID));
        m_xLastArgument = xArgument;
        auto it = m_axEntities.find(uGUID);
        if (it == m_axEntities.end())
            return false;
        auto itProperty = it->second.find(uHash);
        if (itProperty == it->second.end())
            return false;
        rxValue = itProperty->second;
        return true;
    }
    bool SetEntityProperty(u32 uGUID, u32 uHash, const Kelto_Any_Type& xValue, const Kelto_Any_Type&) override
    {
        m_axCalls.push_back("entity set " + std::to_string(uGUID));
        auto it = m_axEntities.find(uGUID);
        // The property must exist already. Its kind is not compared, so the new value may change
        // it.
        if (it == m_axEntities.end() || !it->second.count(uHash))
            return false;
        it->second[uHash] = xValue;
        return true;
    }
    bool GetServerProperty(u32 uGUID, u32 uHash, Kelto_Any_Type& rxValue, const Kelto_Any_Type&) override
    {
        m_axCalls.push_back("server get " + std::to_string(uGUID));
        auto it = m_axServer.find({uGUID, uHash});
        if (it == m_axServer.end())
            return false;
        rxValue = it->second;
        return true;
    }
    bool SetServerProperty(u32 uGUID, u32 uHash, const Kelto_Any_Type& xValue, const Kelto_Any_Type&) override
    {
        m_axCalls.push_back("server set " + std::to_string(uGUID));
        auto it = m_axServer.find({uGUID, uHash});
        if (it == m_axServer.end())
            return false;
        it->second = xValue;
        return true;
    }

    // A blackboard's chunk form here: its hash and one Int variable "count".
    Kelto_Blackboard* CreateBlackboard() override
    {
        FakeBlackboard* p = new FakeBlackboard;
        m_axCreated.push_back(p);
        return p->Handle();
    }
    void DestroyBlackboard(Kelto_Blackboard* pxBoard) override
    {
        FakeBlackboard* p = FakeBlackboard::From(pxBoard);
        // A board that CreateBlackboard did not make, such as one living in a fixture, is counted
        // but not deleted. The loop returns right after the erase, because the iterator is invalid
        // from then on.
        for (auto it = m_axCreated.begin(); it != m_axCreated.end(); ++it)
            if (*it == p)
            {
                m_axCreated.erase(it);
                delete p;
                ++m_uDestroyed;
                return;
            }
        ++m_uDestroyed;
    }
    bool ReadBlackboard(Kelto_Blackboard* pxBoard, Kelto_Chunk_Stream& xStream) override
    {
        FakeBlackboard* p = FakeBlackboard::From(pxBoard);
        s32 iCount = 0;
        // The order must match WriteBlackboard: hash first, then count.
        xStream >> p->uHashID >> iCount;
        p->Set("count", Kelto_Any_Type(iCount));
        return true;
    }
    void WriteBlackboard(const Kelto_Blackboard* pxBoard, Kelto_Chunk_Stream& xStream) override
    {
        const FakeBlackboard* p = FakeBlackboard::From(pxBoard);
        s32 iCount = 0;
        // With no "count" on the board or its parents a 0 is written, so the record has the same
        // fields either way.
        if (const Kelto_Any_Type* pxCount = p->Find(Kelto_GetHashID("count")))
            pxCount->GetValue(iCount);
        xStream << p->uHashID << iCount;
    }
    u32 GetBlackboardHashID(const Kelto_Blackboard* pxBoard) override { return FakeBlackboard::From(pxBoard)->uHashID; }

    void SendStaticMessageBlock(u16 usBlock, u32 uSender, f32 fDelay) override
    {
        // Nothing is delivered; a test reads block, sender and the latest delay from the fields.
        m_axSent.push_back({usBlock, uSender});
        m_fLastDelay = fDelay;
    }

    // Entity GUID, then property hash. Naming a GUID with operator[] is enough to make that entity
    // exist.
    std::map<u32, std::map<u32, Kelto_Any_Type>> m_axEntities;
    // Keyed by GUID and property hash together. SetServerProperty adds no entries, so a test must
    // create them first.
    std::map<std::pair<u32, u32>, Kelto_Any_Type> m_axServer;
    // Property reads and writes in call order; blackboard access is not logged.
    std::vector<std::string> m_axCalls;
    std::vector<std::pair<u16, u32>> m_axSent;
    // Boards owned by this object until DestroyBlackboard removes them.
    std::vector<FakeBlackboard*> m_axCreated;
    Kelto_Any_Type m_xLastArgument;
    f32 m_fLastDelay = -1.0f;
    u32 m_uDestroyed = 0;
};

#endif
