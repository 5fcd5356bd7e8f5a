#ifndef KELTO_BLACKBOARDFETCHER_H
#define KELTO_BLACKBOARDFETCHER_H

// The scope through which typed values and expressions find blackboards by
// hash. The blackboard system supplies the fetchers; a typed value only owns
// one and clones it when copied.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Blackboard;

class Kelto_Blackboard_Fetcher
{
public:
    explicit Kelto_Blackboard_Fetcher(u32 uType = 0) : m_uType(uType) {}
    virtual Kelto_Blackboard* Fetch(u32 uBlackboardHashID) const = 0;
    virtual ~Kelto_Blackboard_Fetcher() {}
    virtual Kelto_Blackboard_Fetcher* Clone() const = 0;

    u32 GetType() const { return m_uType; }
    Kelto_Blackboard* GetBlackboard(u32 uBlackboardHashID) const { return Fetch(uBlackboardHashID); }

protected:
    u32 m_uType;
};

typedef Kelto_Blackboard_Fetcher Kelto_BlackboardFetcher;

#endif
