#include "EmbeddedResources.h"

namespace vesperon::EmbeddedResources
{
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes)
{
    dataSizeInBytes = 0;

    if (resourceNameUTF8 == nullptr || *resourceNameUTF8 == 0)
        return nullptr;

    // The hashes of the catalogue are distinct, so the hash alone picks the entry.
    const auto h = hashName (resourceNameUTF8);

    for (const auto& e : entries)
    {
        if (e.hash == h)
        {
            dataSizeInBytes = e.size;
            return reinterpret_cast<const char*> (e.data);
        }
    }

    return nullptr;
}
}
