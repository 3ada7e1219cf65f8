#pragma once

#include <cstdint>

// The catalogue of the files compiled into the module. The data is reachable only
// through the lookups: by resource name here, by file name through the AssetStore.
namespace vesperon::EmbeddedResources
{
constexpr int resourceCount = 29;

// Parallel lists in catalogue order: position i of one names the same file as
// position i of the other.
extern const char* const resourceNames[resourceCount];
extern const char* const fileNames[resourceCount];

// The bytes of the entry whose resource name hashes like resourceNameUTF8, and its
// size; null and 0 for a null or empty name or one whose hash matches no entry.
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);

// h = h * 31 + c over the name's bytes taken as signed chars, wrapping in 32 bits.
constexpr std::int32_t hashName (const char* name)
{
    std::uint32_t h = 0;
    for (; *name != 0; ++name)
        h = h * 31u + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (*name)));
    return static_cast<std::int32_t> (h);
}

struct Entry
{
    std::int32_t hash;
    const unsigned char* data;
    int size;
};

extern const Entry entries[resourceCount];
}
