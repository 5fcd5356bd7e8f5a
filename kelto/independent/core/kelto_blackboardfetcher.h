#ifndef KELTO_BLACKBOARDFETCHER_H
#define KELTO_BLACKBOARDFETCHER_H

// The interface through which typed values and expressions find blackboards
// by hash. The blackboard system supplies the fetchers; a typed value only
// owns one and clones it when copied.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Blackboard;

class Kelto_BlackboardFetcher
{
public:
    virtual Kelto_Blackboard* GetBlackboard(u32 uBlackboardHashID) const = 0;
    virtual ~Kelto_BlackboardFetcher() {}
    virtual Kelto_BlackboardFetcher* Clone() const = 0;
};

#endif
