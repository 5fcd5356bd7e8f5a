#ifndef KELTO_ANYTYPE_POOLKEEPER_H
#define KELTO_ANYTYPE_POOLKEEPER_H

// While one lives, every pool of variant holders (kelto_anytype.h) keeps a block although no
// value may be held, so that code making and dropping one value at a time (a property read each
// frame) does not take a block from the allocator and give it back each time. The first keeper
// holds one element of each pool and the last one returns them; thread-safe. Memory stays bounded
// (one block a pool), and once the last keeper has gone an emptied pool holds nothing again.

class Kelto_Any_PoolKeeper
{
public:
    Kelto_Any_PoolKeeper();
    Kelto_Any_PoolKeeper(const Kelto_Any_PoolKeeper&) : Kelto_Any_PoolKeeper() {}
    Kelto_Any_PoolKeeper& operator=(const Kelto_Any_PoolKeeper&) { return *this; }
    ~Kelto_Any_PoolKeeper();
};

#endif
