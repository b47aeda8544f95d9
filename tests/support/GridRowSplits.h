#pragma once
// Grid tests run at each of several rows per range (rt::TestParallelism): in the caller
// alone (kParallelRowsMin) and with the rows split over ranges of few rows.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/controls/GridMemory.h"
#include "platform/runtime/Parallel.h"

namespace testenv {

// The fixture `Base`, its passes split in ranges of the test's parameter's rows.
template <class Base>
class GridRowSplitTest : public Base, public ::testing::WithParamInterface<size_t> {
  rt::TestParallelism split_{0, GetParam()};
};

inline auto GridRowSplits(std::initializer_list<size_t> rowsMin = {ctl::grid::kParallelRowsMin, 1}) {
  return ::testing::ValuesIn(std::vector<size_t>(rowsMin));
}

inline std::string GridRowSplitName(size_t rowsMin) {
  return rowsMin == ctl::grid::kParallelRowsMin ? "InTheCaller" : "InRangesOf" + std::to_string(rowsMin);
}
inline std::string GridRowSplitTestName(const ::testing::TestParamInfo<size_t>& info) {
  return GridRowSplitName(info.param);
}

}  // namespace testenv
