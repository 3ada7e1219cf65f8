#pragma once

#include <algorithm>
#include <vector>

namespace vesperon::bench
{

// The median of timings taken in one run (0 for none): one slow iteration, when the
// machine was busy with something else, moves it no more than a fast one does.
inline double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;

    std::sort (v.begin(), v.end());
    return v.size() % 2 != 0 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

} // namespace vesperon::bench
