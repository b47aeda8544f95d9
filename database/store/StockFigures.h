#pragma once
// StockFigures: the stock figures of one product, derived from its transactions by
// Stock::ProductStats (one product) or Stock::AllProductStats (every product in one
// pass). A plain record; a new one holds 0 everywhere.
//
// A transaction's units or unit amount that cannot be read (its stored text is no
// number) is named in `unreadable`, and each figure made from it is marked in
// `uncomputed`: its number is then meaningless and is never shown.

#include <cstdint>
#include <vector>

#include "platform/runtime/Currency.h"

namespace store {

struct StockFigures {
  rt::Currency m_curNumUnitsInStock_Physical;   // received - shrinkage - shipped
  rt::Currency m_curNumUnitsAllocated;
  rt::Currency m_curNumUnitsInStock_Available;  // physical - allocated
  rt::Currency m_curNumUnitsOnOrder;
  rt::Currency m_curAvgCostPerUnit;
  rt::Currency m_curAvgPricePerUnit;
  rt::Currency m_curOnOrderCostActual;
  rt::Currency m_curStkCostAvg;                 // physical x average cost
  rt::Currency m_curStkPriceAvg;                // physical x average price
  int32_t m_nProductID = 0;

  // The figures, as bits of `uncomputed`.
  enum Figure : uint16_t {
    kPhysical = 1 << 0,
    kAllocated = 1 << 1,
    kAvailable = 1 << 2,
    kOnOrder = 1 << 3,
    kAvgCost = 1 << 4,
    kAvgPrice = 1 << 5,
    kOnOrderCost = 1 << 6,
    kStkCostAvg = 1 << 7,
    kStkPriceAvg = 1 << 8,
  };
  uint16_t uncomputed = 0;
  bool Computed(uint16_t figures) const { return (uncomputed & figures) == 0; }
  // A stored value the figures needed and could not read: the transaction and its field.
  struct Unreadable {
    int32_t tranId;
    const char* field;  // "UNITS", "UNITPRC"
    friend bool operator==(const Unreadable&, const Unreadable&) = default;
  };
  std::vector<Unreadable> unreadable;

  // Sets the product id and zeroes the nine figures.
  void Init(int32_t nProductID) {
    *this = StockFigures{};
    m_nProductID = nProductID;
  }

  friend bool operator==(const StockFigures&, const StockFigures&) = default;
};

}  // namespace store
