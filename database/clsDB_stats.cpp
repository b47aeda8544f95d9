// clsDB: stock figures derived from the transactions table, over store::Stock.

#include <QStringList>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "database/DbAccess.h"
#include "database/clsDB.h"
#include "database/store/ReportTables.h"
#include "database/store/Stock.h"
#include "platform/runtime/Error.h"

namespace {

// The Overflow error of products whose figures do not fit, naming them.
store::Status OverflowOf(clsDB& db, std::vector<int32_t> ids) {
  // Taken by value and sorted, so names come in id order whatever order the set or vector had.
  std::sort(ids.begin(), ids.end());
  QStringList names;
  for (const int32_t id : ids) {
    const QString name = db.GetProductName2(id);
    // A product without a name is named by its id.
    names << (name.isEmpty() ? QStringLiteral("the product with id ") + QString::number(id) : name);
  }
  return {store::Failure::kError, rt::kErrOverflow, QStringLiteral("Stovrel"),
          rt::ErrorDescription(rt::kErrOverflow) + QStringLiteral(": the stock figures of ") +
              names.join(QStringLiteral(", ")) +
              QStringLiteral(" are too large to be worked out. Please correct the units or amounts of the "
                             "transactions that made them so large.")};
}

// A product's figures as computed: an Overflow names the product.
bool ReportProductStats(clsDB& db, const store::Status& status, int32_t id) {
  // Only an Overflow is replaced by one naming the product. Other statuses are reported as they
  // came, and the result is whether the status was ok.
  const bool overflow = status.is(store::Failure::kError) && status.code == rt::kErrOverflow;
  dbaccess::Report(overflow ? OverflowOf(db, {id}) : status, "clsDB_GetProductStats");
  return status.ok();
}

// Every product's figures as computed: the products whose figures fail are reported
// once, as a product's own walk reports it.
bool ReportAllProductStats(clsDB& db, const store::Status& status, const std::unordered_set<int32_t>& failed) {
  // The status of the walk is reported first, then all failed products in one Overflow message.
  dbaccess::Report(status, "clsDB_GetAllProductStats");
  if (!failed.empty()) dbaccess::Report(OverflowOf(db, {failed.begin(), failed.end()}), "clsDB_GetAllProductStats");
  return status.ok();
}

store::Stock::Figures FiguresOf(bool unitsOnly) {
  return unitsOnly ? store::Stock::Figures::kUnits : store::Stock::Figures::kAll;
}

}  // namespace

bool clsDB::GetProductStats(clsProductStats& udProductStats, DATA4* tb_tran) {
  const store::Table table = dbaccess::UseTable(tb_tran, TranTable(), *this);
  if (!table.ok()) return false;
  const store::Session session = Session();
  return ReportProductStats(*this, store::Stock(session).ProductStats(udProductStats, table.get()),
                            udProductStats.m_nProductID);
}

bool clsDB::GetProductStats(clsProductStats& udProductStats, const store::ReportTables& tables, bool unitsOnly,
                            StatsFailures& failures) {
  // An Overflow only collects the product's id. Any other failure is counted, and only the first
  // is kept, for one message in ReportStatsFailures.
  const store::Status status = tables.ProductStats(udProductStats, FiguresOf(unitsOnly));
  if (status.is(store::Failure::kError) && status.code == rt::kErrOverflow) {
    failures.overflowed.push_back(udProductStats.m_nProductID);
  } else if (!status.ok()) {
    if (failures.count++ == 0) failures.error = status;
  }
  return status.ok();
}

void clsDB::ReportStatsFailures(const StatsFailures& failures, const QString& shownAs) {
  if (failures.count > 0) {
    store::Status told = failures.error;
    // For example, a count of 1 reads "1 product" and 3 reads "3 products".
    const QString more = QStringLiteral("The stock figures of %1 product%2 could not be worked out: they show as %3.")
                             .arg(failures.count)
                             .arg(failures.count == 1 ? QString() : QStringLiteral("s"), shownAs);
    // The count is added to the kept error's advice only when it is a kError that already has
    // advice.
    if (told.is(store::Failure::kError) && !told.advice.isEmpty()) told.advice += QStringLiteral("\n\n") + more;
    dbaccess::Report(told, "clsDB_GetProductStats");
  }
  if (!failures.overflowed.empty()) dbaccess::Report(OverflowOf(*this, failures.overflowed), "clsDB_GetProductStats");
}

bool clsDB::GetAllProductStats(std::unordered_map<int32_t, clsProductStats>& stats, std::unordered_set<int32_t>& failed,
                               DATA4* tb_tran, bool unitsOnly) {
  // Cleared before the table is checked, so a failure leaves both empty.
  stats.clear();
  failed.clear();
  const store::Table table = dbaccess::UseTable(tb_tran, TranTable(), *this);
  if (!table.ok()) return false;
  const store::Session session = Session();
  return ReportAllProductStats(
      *this, store::Stock(session).AllProductStats(stats, failed, table.get(), FiguresOf(unitsOnly)), failed);
}

bool clsDB::GetAllProductStats(std::unordered_map<int32_t, clsProductStats>& stats, std::unordered_set<int32_t>& failed,
                               const store::ReportTables& tables, bool unitsOnly) {
  stats.clear();
  failed.clear();
  return ReportAllProductStats(*this, tables.AllProductStats(stats, failed, FiguresOf(unitsOnly)), failed);
}

bool clsDB::ProductHasATranType(int32_t nProdId, int32_t udTranType, DATA4* tb_tran) {
  const store::Table table = dbaccess::UseTable(tb_tran, TranTable(), *this);
  if (!table.ok()) return false;
  const store::Session session = Session();
  const store::Result<bool> has = store::Stock(session).ProductHasTranType(nProdId, udTranType, table.get());
  dbaccess::Report(has.status, "clsDB_ProductHasATranType");
  // False both when the query failed and when no such transaction exists.
  return has.ok() && has.value;
}
