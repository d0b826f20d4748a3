// Doubles to integers with defined results for every input: times read from
// damaged files can be far outside any integer range, and casting such a
// double is undefined behaviour. NaN gives 0; values beyond the range give
// its nearest end.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace media {

namespace detail {
template <typename Int>
Int Saturate(double value)
{
    // The largest double below 2^63 (or 2^31) is exact; compare against the
    // powers of two, which are exact doubles, not against max().
    constexpr double kTop = double(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
    if (std::isnan(value))
        return 0;
    if (value >= kTop)
        return std::numeric_limits<Int>::max();
    if (value < -kTop)
        return std::numeric_limits<Int>::min();
    return Int(value);
}
} // namespace detail

inline int64_t RoundToInt64(double value) { return detail::Saturate<int64_t>(std::round(value)); }
inline int64_t CeilToInt64(double value) { return detail::Saturate<int64_t>(std::ceil(value)); }
inline int64_t FloorToInt64(double value) { return detail::Saturate<int64_t>(std::floor(value)); }
inline int RoundToInt(double value) { return detail::Saturate<int>(std::round(value)); }
inline int CeilToInt(double value) { return detail::Saturate<int>(std::ceil(value)); }
// Counts written into files as unsigned (edit-list durations): below 0
// gives 0.
inline uint64_t FloorToUint64(double value)
{
    constexpr double kTop = 18446744073709551616.0; // 2^64, exact
    if (!(value > 0))
        return 0; // NaN too
    return value >= kTop ? std::numeric_limits<uint64_t>::max() : uint64_t(std::floor(value));
}

// Sums and differences of times that may have saturated: the nearest end
// of the range where the exact result leaves it (signed overflow is
// undefined behaviour as well).
inline int64_t AddSaturated(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
inline int64_t SubtractSaturated(int64_t a, int64_t b)
{
    int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

} // namespace media
