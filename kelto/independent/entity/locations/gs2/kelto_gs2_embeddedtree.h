#ifndef KELTO_GS2_EMBEDDEDTREE_H
#define KELTO_GS2_EMBEDDEDTREE_H

// The behaviour trees that game-scene nodes, attractors and splines may carry
// inside their own chunk, and the relay of game-scene commands to the actors
// that occupy them. An owned tree is named after its entity, registered under
// the unique key of that name while loading, and written back as a tree record.

#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Message;

namespace Kelto_GS2_EmbeddedTree
{
// The tree record of the current form. bKeepStoredKey keeps the key inside the
// record (older chunks); otherwise the tree takes the fresh unique key of the name.
// True with ruKey set to the registered tree's key; false (tree dropped) otherwise.
bool ReadOwnedTree(Kelto_Chunk_Stream& xStream, const char* szName, bool bKeepStoredKey, u32& ruKey);
// The bare parameter tree of the oldest form, adopted by a new tree of that name.
// True with ruKey set when a tree was registered.
bool ReadOldFormTree(Kelto_Chunk_Stream& xStream, const char* szName, u32& ruKey);
// The registered tree's record; with none registered, the report (szReport) and an
// empty record, so that the chunk stays readable.
void WriteOwnedTree(Kelto_Chunk_Stream& xStream, u32 uKey, const char* szReport);
// Offers the message to the parameter nodes of the tree registered under the key.
bool OfferToTree(u32 uKey, Kelto_Message* pxMessage);
// Removes the owned tree from the behaviour-tree system and deletes it.
void ReleaseOwnedTree(u32 uKey);
// Forwards a copy to every GUID of the list, front to back, with guaranteed
// delivery. The walk runs over a copy of the list: delivery is synchronous and a
// receiver may leave (and change the list) while it handles the message.
void ForwardToOccupiers(const Kelto_LinkList<u32>& xOccupiers, const Kelto_Message* pxMessage, u32 uFromGuid);
// Reads an occupier count and that many GUIDs onto the back of the list; a count
// the bytes left cannot hold is reported and nothing is read.
bool ReadOccupiers(Kelto_Chunk_Stream& xStream, Kelto_LinkList<u32>& rxOccupiers, const char* szOwner, u32 uGuid);
void WriteOccupiers(Kelto_Chunk_Stream& xStream, const Kelto_LinkList<u32>& xOccupiers);
// The earliest remaining occupier (the back of the list), or 999.
u32 GetEarliestOccupier(const Kelto_LinkList<u32>& xOccupiers);
} // namespace Kelto_GS2_EmbeddedTree

#endif
