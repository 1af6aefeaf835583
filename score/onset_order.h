#pragma once
// Notes by onset, and within one onset by a second key: what one stable sort on (onset, key) gives,
// in linear time for notes that already come by onset (as every reader and fingering makes them).
#include <algorithm>

namespace fretwright::score {

template <class Iterator, class Less>
void sort_by_onset_then(Iterator first, Iterator last, Less less) {
  const auto by_onset = [](const auto& a, const auto& b) { return a.onset < b.onset; };
  if (!std::is_sorted(first, last, by_onset)) {
    std::stable_sort(first, last,
                     [&](const auto& a, const auto& b) { return a.onset != b.onset ? a.onset < b.onset : less(a, b); });
    return;
  }
  while (first != last) {
    Iterator end = first + 1;
    while (end != last && end->onset == first->onset) ++end;
    if (end - first > 1 && !std::is_sorted(first, end, less)) std::stable_sort(first, end, less);
    first = end;
  }
}

}  // namespace fretwright::score
