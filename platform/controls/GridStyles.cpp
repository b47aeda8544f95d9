/*
 * Keeps cell styles as interned tables: each distinct CellStyle gets an id (0 the plain one), each
 * distinct per-row list of style ids by column, a layout, gets an id (0 the empty one), and each
 * row holds a layout id. Edits copy a row's layout, change it, intern the result and point the row
 * at it, so rows sharing a layout share the edit. Edited keeps a small ring of recent edits so
 * that runs of alike rows reuse a result.
 */
#include "platform/controls/GridStyles.h"

#include <algorithm>
#include <functional>

namespace ctl::grid {

size_t GridStyles::LayoutHash::operator()(const Layout& l) const {
  size_t h = 1469598103934665603ULL;
  // Hashes the ids in column order, so layouts that hold the same styles in other columns hash
  // apart.
  for (uint32_t id : l) h = (h ^ id) * 1099511628211ULL;
  return h;
}

size_t GridStyles::StyleHash::operator()(const CellStyle& s) const {
  return (size_t{s.backColor} * 31 + s.foreColor) * 31 + static_cast<size_t>((s.bold + 1) * 7 + s.alignment + 1);
}

GridStyles::GridStyles() { ClearAll(); }

void GridStyles::ClearAll() {
  // Id 0 must stay the plain style and the empty layout: Style falls back to styles_[0], and
  // stripped layouts pad with 0.
  styles_.assign(1, CellStyle{});
  styleIds_.clear();
  styleIds_.emplace(CellStyle{}, 0);
  layouts_.assign(1, Layout{});
  layoutIds_.clear();
  layoutIds_.emplace(Layout{}, 0);
  std::fill(rowLayout_.begin(), rowLayout_.end(), 0);
  // Memo results name layout ids that were just reset, so they are dropped too.
  memo_ = {};
  memoNext_ = 0;
}

const CellStyle& GridStyles::Style(size_t row, size_t col) const {
  const Layout& l = layouts_[rowLayout_[row]];
  // Columns past a layout's end are plain, since InternLayout strips trailing plain entries.
  return col < l.size() ? styles_[l[col]] : styles_[0];
}

bool GridStyles::MayBeBold(size_t col) const {
  return std::any_of(layouts_.begin(), layouts_.end(),
                     [&](const Layout& l) { return col < l.size() && styles_[l[col]].bold == 1; });
}

uint32_t GridStyles::InternStyle(const CellStyle& s) {
  auto [it, added] = styleIds_.emplace(s, static_cast<uint32_t>(styles_.size()));
  if (added) styles_.push_back(s);
  return it->second;
}

uint32_t GridStyles::InternLayout(Layout l) {
  while (!l.empty() && l.back() == 0) l.pop_back();
  auto [it, added] = layoutIds_.emplace(l, static_cast<uint32_t>(layouts_.size()));
  if (added) layouts_.push_back(std::move(l));
  return it->second;
}

// Replaces the layout of rows [r1, r2] by edit(layout); rows sharing a layout share the
// result, so each distinct layout is edited once.
template <typename Edit>
void GridStyles::Rewrite(size_t r1, size_t r2, Edit edit) {
  constexpr uint32_t kNotDone = 0xFFFF'FFFF;
  // Indexed by the old layout ids only; ids interned during the loop never appear in a row not yet
  // visited.
  std::vector<uint32_t> done(layouts_.size(), kNotDone);  // per layout met: its result
  for (size_t r = r1; r <= r2; ++r) {
    uint32_t& result = done[rowLayout_[r]];
    if (result == kNotDone) {
      Layout l = layouts_[rowLayout_[r]];
      edit(l);
      result = InternLayout(std::move(l));
    }
    rowLayout_[r] = result;
  }
}

uint32_t GridStyles::Edited(uint32_t layout, size_t c1, size_t c2, StyleField field, uint32_t value) {
  for (const EditMemo& m : memo_)
    if (m.used && m.layout == layout && m.value == value && m.c1 == c1 && m.c2 == c2 && m.field == field)
      return m.result;
  Layout l = layouts_[layout];
  // New columns start plain (0) up to c2.
  if (l.size() <= c2) l.resize(c2 + 1, 0);
  for (size_t c = c1; c <= c2; ++c) {
    CellStyle s = styles_[l[c]];
    switch (field) {
      case StyleField::BackColor: s.backColor = value; break;
      case StyleField::ForeColor: s.foreColor = value; break;
      case StyleField::Bold: s.bold = value ? 1 : 0; break;
      case StyleField::Alignment: s.alignment = static_cast<int8_t>(value); break;
    }
    l[c] = InternStyle(s);
  }
  // The memo is a ring: the oldest entry is overwritten.
  EditMemo& m = memo_[memoNext_++ % memo_.size()];
  m = {layout, value, c1, c2, field, InternLayout(std::move(l)), true};
  return m.result;
}

void GridStyles::SetBands(size_t r1, size_t r2, size_t c1, size_t c2, StyleField field, uint32_t even, uint32_t odd) {
  if (r1 > r2) return;
  // A run of rows alike (a whole column styled, every other row) is edited once.
  const uint32_t value[2] = {even, odd};
  uint32_t from[2], to[2];
  bool known[2] = {false, false};
  for (size_t r = r1; r <= r2; ++r) {
    const size_t p = r % 2;
    // Per parity, only a change of layout calls Edited: rows 0 to 5 all on layout 0 take two calls
    // (rows 0 and 1), the rest reuse to[p].
    if (!known[p] || rowLayout_[r] != from[p]) {
      known[p] = true;
      from[p] = rowLayout_[r];
      to[p] = Edited(from[p], c1, c2, field, value[p]);
    }
    rowLayout_[r] = to[p];
  }
}

void GridStyles::ClearRange(size_t r1, size_t r2, size_t c1, size_t c2) {
  Rewrite(r1, r2, [&](Layout& l) {
    for (size_t c = c1; c <= c2 && c < l.size(); ++c) l[c] = 0;
  });
}

void GridStyles::TruncateCols(size_t cols) {
  // Without this, size() - 1 would wrap around on an empty grid.
  if (rowLayout_.empty()) return;
  Rewrite(0, rowLayout_.size() - 1, [&](Layout& l) {
    if (l.size() > cols) l.resize(cols);
  });
}

void GridStyles::Permute(size_t first, const BigVector<uint32_t>& order, PermuteRoom& room) {
  // Rows styled alike (all plain, or a whole column styled) stay as they are.
  const auto begin = rowLayout_.begin() + static_cast<ptrdiff_t>(first);
  // When every row in the range has one layout, any order leaves rowLayout_ unchanged.
  if (std::adjacent_find(begin, begin + static_cast<ptrdiff_t>(order.size()), std::not_equal_to<>()) ==
      begin + static_cast<ptrdiff_t>(order.size()))
    return;
  PermuteInto(rowLayout_, first, order, room.narrow);
}

}  // namespace ctl::grid
