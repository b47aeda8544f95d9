#pragma once
// clsProductStats: the stock figures of one product as clsDB::GetProductStats and
// clsDB::GetAllProductStats hand them out; the record itself is the store's.

#include "database/store/StockFigures.h"

using clsProductStats = store::StockFigures;

// The text shown, printed and exported in place of a stored value that cannot be read,
// and in place of a figure that cannot be worked out.
inline constexpr const char* kUnreadableText = "(cannot be read)";
inline constexpr const char* kUncomputedText = "(cannot be computed)";
