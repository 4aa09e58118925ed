#include "core/ordering.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "platform/utf8.h"

namespace kelvara {
namespace {

struct Prefix {
  std::string_view text;
  std::size_t chars;
  double offset;
};

// Tested in this order: a longer prefix is tested before the shorter one it begins with.
constexpr std::array<Prefix, 14> kPrefixes = {{
    {"道水", 2, 220'000},
    {"水道", 2, 230'000},
    {"道", 1, 100'000},
    {"水路", 2, 210'000},
    {"水", 1, 200'000},
    {"国道", 2, 300'000},
    {"県道", 2, 400'000},
    {"市道", 2, 500'000},
    {"町道", 2, 510'000},
    {"村道", 2, 520'000},
    {"河川", 2, 600'000},
    {"ため池", 3, 700'000},
    {"白地", 2, 900'000},
    {"無番地", 3, 910'000},
}};

// Halving of the gaps: the quotient rounded to the nearest whole number, halves to even.
std::int32_t halve(std::int32_t n) {
  const std::int32_t q = n / 2;
  return (n % 2 != 0 && q % 2 != 0) ? q + 1 : q;
}

std::string trim_leading_blank(std::string text) {
  if (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

}  // namespace

double compute_sort_key(std::string_view name, std::int32_t regno, bool name_order) {
  if (!name_order) return regno;
  std::string t(name);
  for (const Prefix& prefix : kPrefixes) {
    if (!t.starts_with(prefix.text)) continue;
    std::string_view rest = std::string_view(t).substr(prefix.text.size());
    if (rest.starts_with('-')) rest.remove_prefix(1);
    const double v = leading_number(utf8::take(rest, 30));
    t = trim_leading_blank(number_text(prefix.offset + v));
  }
  double key = 0;
  if (const auto dash = t.find('-'); dash != std::string::npos) {
    const std::string_view tv(t);
    key = 1000 * leading_number(tv.substr(0, dash)) +
          leading_number(utf8::take(tv.substr(dash + 1), 11));
  } else {
    key = 1000 * leading_number(t);
  }
  if (t.find('+') != std::string::npos) key += 99'000'000'000.0;
  return key;
}

void SHELLSORT(SurveyStore& store) {
  const std::int32_t n = store.parcel_count;
  auto& key = store.parcel_sortkey;
  auto& order = store.parcel_order;
  for (std::int32_t gap = halve(n); gap > 0; gap = halve(gap)) {
    std::int32_t limit = n - gap;
    std::int32_t last = 0;
    do {
      last = 0;
      for (std::int32_t i = 1; i <= limit; ++i) {
        const auto a = SurveyStore::idx(i);
        const auto b = SurveyStore::idx(i + gap);
        if (key[a] > key[b]) {
          std::swap(key[a], key[b]);
          std::swap(order[a], order[b]);
          last = i;
        }
      }
      limit = last - gap;
    } while (last != 0);
  }
}

namespace {

void sort_x_index(const SurveyStore& store) {
  store.x_index_ordered = true;
  const std::int32_t n = store.max_point_no;
  if (n < 2) return;
  // Sorting packed pairs gives exactly the exchanges of the two parallel columns, with far
  // fewer cache misses on half a million slots.
  struct Slot {
    float x;
    std::int32_t pt;
  };
  std::vector<Slot> slots(SurveyStore::idx(n) + 1);
  for (std::int32_t i = 1; i <= n; ++i) {
    slots[SurveyStore::idx(i)] =
        Slot{store.xsort_x[SurveyStore::idx(i)], store.xsort_pt[SurveyStore::idx(i)]};
  }
  for (std::int32_t gap = halve(n); gap > 0; gap = halve(gap)) {
    // Walking a = gap+1..n in order visits every chain's elements in chain order, as walking
    // chain by chain does; the chains never touch each other.
    for (std::int32_t a = gap + 1; a <= n; ++a) {
      const Slot moving = slots[SurveyStore::idx(a)];
      std::int32_t b = a - gap;
      // The insertion compares the moving slot with its predecessor in the chain and stops at
      // the first that is not smaller: successive exchanges amount to this shift.
      while (b >= 1 && moving.x > slots[SurveyStore::idx(b)].x) {
        slots[SurveyStore::idx(b + gap)] = slots[SurveyStore::idx(b)];
        b -= gap;
      }
      slots[SurveyStore::idx(b + gap)] = moving;
    }
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    store.xsort_x[SurveyStore::idx(i)] = slots[SurveyStore::idx(i)].x;
    store.xsort_pt[SurveyStore::idx(i)] = slots[SurveyStore::idx(i)].pt;
  }
}

}  // namespace

void SHELLSORTx(SurveyStore& store) { sort_x_index(store); }

void order_x_index(const SurveyStore& store) {
  const std::lock_guard<std::mutex> lock(store.x_index_lock.mutex);
  if (!store.x_index_ordered) sort_x_index(store);
}

}  // namespace kelvara
