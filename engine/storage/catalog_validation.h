// Whether the index file of a saved catalog is sound, before any of its links is followed.
#ifndef ENGINE_STORAGE_CATALOG_VALIDATION_H_
#define ENGINE_STORAGE_CATALOG_VALIDATION_H_

#include <cstdint>
#include <functional>
#include <vector>

// `words` is the whole index file; `entry_reads` tells whether the entry archived at a data offset
// reads. Sound means: nodes and runs tile the file exactly, the first node is the only root,
// every link names a node, every entry reads, no position reaches itself through next and
// first-child links, links do not multiply a walk beyond a small factor of the entries, and each
// node's parent word names the entry whose child chain holds it, so walking up always ends at the
// root.
bool IsSoundCatalogIndex(const std::vector<std::int32_t>& words,
                         const std::function<bool(std::int32_t)>& entry_reads);

#endif  // ENGINE_STORAGE_CATALOG_VALIDATION_H_
