// Import Products: the dialog, the checks and preview of clsImportData, and the rows
// added or matched and updated as products.

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/DbAccess.h"
#include "database/clsDB.h"
#include "database/clsProd.h"
#include "database/store/Codes.h"
#include "database/store/Products.h"
#include "database/store/Seek.h"
#include "exchange/CsvNumber.h"
#include "exchange/ExchangeSupport.h"
#include "exchange/ProductCsv.h"
#include "exchange/clsImportData.h"
#include "exchange/frmImportProducts.h"
#include "exchange/ExchangeCommands.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Error.h"
#include "platform/ui/Prompt.h"
#include "services/CsvFile.h"
#include "services/EventPump.h"
#include "services/clsSystem.h"
#include "services/frmProgress.h"

namespace exchange {
namespace {

// Rows added under one hold of the tables' append locks; other users get in between.
constexpr size_t kHeldRows = 256;

// The columns in the order of productcsv::Keywords().
enum Col {
  kName, kPartNo, kLocation, kGroup, kBeginning, kReorderLevel, kReorderQty, kLeadTime, kManuf,
  kVendor, kStdCost, kStdPrice, kCustom1, kCustom2, kCustom3, kCustom4, kNotes, kNone
};

// The list that a column's texts are entries of; nullopt for a column of no list.
std::optional<store::ListType> ListOf(Col col) {
  switch (col) {
    case kLocation: return store::ListType::kLocation;
    case kGroup: return store::ListType::kProductGroup;
    case kManuf: return store::ListType::kManufacturer;
    case kVendor: return store::ListType::kVendor;
    default: return std::nullopt;
  }
}

// The list entries of one import, found or added: a text is looked up once per list,
// after `letGo` (false: the text is not looked up), as the look-up may show a box. A
// text that could not be recorded is not looked up again.
class ListIds {
 public:
  ListIds(ExchangeTables& tables, std::function<bool()> letGo) : tables_(tables), letGo_(std::move(letGo)) {}

  // The entry of the text, added when missing (-1 for an empty text); False when a
  // text could not be recorded (the failure has been reported).
  bool Get(const QString& value, store::ListType type, int32_t& id) {
    QString text = value.trimmed();
    if (text.isEmpty()) {
      id = -1;
      return true;
    }
    const QString key = QString::number(store::Code(type)) + QLatin1Char('|') + store::Upper(text);
    if (const auto it = known_.find(key); it != known_.end()) {
      id = it->second;
      return true;
    }
    if (failed_.contains(key) || !letGo_()) return false;
    id = tables_.ListIdOrAdd(text, type);
    if (id < 1) {
      failed_.insert(key);
      return false;
    }
    known_.emplace(key, id);
    return true;
  }

  // Looks up the list texts of the row's cells; False at the first that could not be
  // recorded.
  bool Take(const CsvRow& row, const std::vector<Col>& cols) {
    const int n = std::min(row.Count(), static_cast<int>(cols.size()) - 1);
    int32_t id = 0;
    for (int i = 1; i <= n; ++i) {
      const std::optional<store::ListType> type = ListOf(cols[static_cast<size_t>(i)]);
      if (type && !Get(row.Value(i), *type, id)) return false;
    }
    return true;
  }

 private:
  ExchangeTables& tables_;
  std::function<bool()> letGo_;
  std::unordered_map<QString, int32_t> known_;
  std::unordered_set<QString> failed_;
};

rt::Currency Number(const QString& value, const rt::LocaleInfo& loc) {
  return ReadCsvNumber(value, loc).value_or(rt::Currency());
}

// Fills the record from the row's cells; cells missing at the end of a short row leave
// their fields as they are. False when a list entry could not be recorded.
bool ReadRow(const CsvRow& row, const std::vector<Col>& cols, const rt::LocaleInfo& loc, ListIds& lists,
             clsProd& p) {
  using store::ListType;
  const int n = std::min(row.Count(), static_cast<int>(cols.size()) - 1);
  for (int i = 1; i <= n; ++i) {
    if (cols[static_cast<size_t>(i)] == kNone) continue;
    const QString v = row.Value(i);
    switch (cols[static_cast<size_t>(i)]) {
      case kName: p.sProdName = v; break;
      case kPartNo: p.sPartNo = v; break;
      case kLeadTime: p.sLeadTime = v; break;
      case kCustom1: p.sCustom1 = v; break;
      case kCustom2: p.sCustom2 = v; break;
      case kCustom3: p.sCustom3 = v; break;
      case kCustom4: p.sCustom4 = v; break;
      case kNotes: p.sNotes = v; break;
      case kLocation: if (!lists.Get(v, ListType::kLocation, p.nLocation)) return false; break;
      case kGroup: if (!lists.Get(v, ListType::kProductGroup, p.nGroup)) return false; break;
      case kManuf: if (!lists.Get(v, ListType::kManufacturer, p.nManuf)) return false; break;
      case kVendor: if (!lists.Get(v, ListType::kVendor, p.nVendor)) return false; break;
      case kBeginning: p.curBeginningInventory = Number(v, loc); break;
      case kReorderLevel: p.curReOrderLevel = Number(v, loc); break;
      case kReorderQty: p.curReOrderQty = Number(v, loc); break;
      case kStdCost: p.curStdCost = Number(v, loc); break;
      case kStdPrice: p.curStdPrice = Number(v, loc); break;
      case kNone: break;
    }
  }
  return true;
}

// The product a row names among the visible products: `id` the product, -1 a new one,
// below -1 one of the run's new products not added yet; `standIn` when found by the
// export's stand-in (the product stays without a part number). A refused row names
// `owner`, the product its part number is, and, for kNeither, `standIn` for the one
// it stands for.
struct RowMatch {
  enum Refusal { kNone, kRename, kNeither };
  int32_t id = -1;
  bool standIn = false;
  Refusal refusal = kNone;
  int32_t owner = 0, standsFor = 0;
};

// A row without a part number names the one visible product of its name. A part number
// names the one visible product that has it (of several, the one of the row's name),
// and stands for the visible product without
// one of the id its stand-in ("G" and the id) gives: where it names one of each, the
// row's name decides (the part number's own product where both have it) and a name
// neither has refuses the row (kNeither). The stand-in alone names its product under
// the product's name only, else the row adds one. A row never renames a product its
// file added, which `ours` tells (kRename).
RowMatch MatchRow(const store::ProductKeys& keys, const clsProd& p, const std::function<bool(int32_t)>& ours) {
  RowMatch match;
  if (p.sPartNo.trimmed().isEmpty()) {
    match.id = keys.Find(store::SearchType::kName, p.sProdName);
    return match;
  }
  int32_t owner = keys.Find(store::SearchType::kPartNo, p.sPartNo);
  if (owner == -1) owner = keys.FindNamed(p.sPartNo, p.sProdName);
  int32_t standIn = productcsv::StandInId(p.sPartNo);
  if (standIn == owner || !keys.WithoutPartNo(standIn)) standIn = -1;
  if (owner != -1 && (keys.Named(owner, p.sProdName) || (standIn == -1 && !ours(owner)))) {
    match.id = owner;
  } else if (standIn != -1 && keys.Named(standIn, p.sProdName)) {
    match.id = standIn;
    match.standIn = true;
  } else if (owner != -1) {
    match = {0, false, standIn == -1 ? RowMatch::kRename : RowMatch::kNeither, owner, standIn};
  }
  return match;
}

// The message of a refused row; `nameOf` names a product.
QString RefusedRow(const CsvRow& row, const clsProd& p, const RowMatch& match,
                   const std::function<QString(int32_t)>& nameOf) {
  const QString partNo = p.sPartNo.trimmed(), named = p.sProdName.trimmed();
  const QString why =
      match.refusal == RowMatch::kRename
          ? QStringLiteral("The part number '%1' is that of the product '%2', which an earlier row of this file "
                           "added; the row's name '%3' would rename it.")
                .arg(partNo, nameOf(match.owner), named)
          : QStringLiteral("The part number '%1' is that of the product '%2' and also stands for the product '%3' "
                           "(ID %4), which has no part number; the row's name '%5' is neither's.")
                .arg(partNo, nameOf(match.owner), nameOf(match.standsFor))
                .arg(match.standsFor)
                .arg(named);
  return QStringLiteral("Row %1: ").arg(row.Line()) + why + QStringLiteral(" The row is not imported.");
}

// The rows' products: the visible products, found in memory as a seek finds them, and
// the run's new products, added together. The rows other users appended are read each
// time the run takes the append locks, so none is appended between that read and the
// run's own appends: a part number another user added is updated, not added again.
// Existing products are rewritten under the hold as well, which goes on.
class RunProducts {
 public:
  RunProducts(ExchangeTables& tables, clsDB& db) : tables_(tables), db_(db) {}

  // Holds the tables' append locks (the engine keeps them until Add or Release) and
  // reads the products appended since the last call; nothing more while they are held,
  // as no other user appends meanwhile. False when either failed (a lock held by
  // another user is noted for the closing message, any other failure reported with the
  // locks given up).
  bool Hold() {
    if (held_) return true;
    if (!Noted(tables_.HoldAppends())) return false;
    held_ = true;
    if (Current()) return true;
    Release();
    return false;
  }
  bool Held() const { return held_; }
  // Reads the products other users appended since the last call, unless the locks are
  // held; false when that failed (reported).
  bool Current() {
    if (held_ && read_) return true;
    const store::Status read = tables_.ReadAppended(known_);
    read_ = held_ && read.ok();
    if (read.ok()) return true;
    dbaccess::Report(read, "clsProd_LookupProduct");
    return false;
  }
  // Lets other users in; false when what was appended under the hold was not stored.
  bool Release() {
    if (!held_) return true;
    held_ = read_ = false;
    return Noted(tables_.ReleaseAppends());
  }

  // The product the row updates (MatchRow), -1 for a new one; p loses its part number
  // where it is the product's stand-in. A product of the run not added yet is added
  // first (0 when that failed, or when the products could not be read). 0 as well for
  // a refused row, `refusal` set.
  int32_t Matching(clsProd& p, RowMatch& match) {
    const auto ours = [&](int32_t id) { return id < -1 || ours_.contains(id); };
    match = MatchRow(known_, p, ours);
    if (match.id < -1 || match.owner < -1) {
      if (!Add() || !Hold()) {
        match = {};
        return 0;
      }
      match = MatchRow(known_, p, ours);
    }
    if (match.standIn) p.sPartNo.clear();
    return match.id;
  }

  // A new product of the row, added with the others at the next Add.
  void Later(const clsProd& p, int32_t line) {
    known_.Set(Pending(added_.size()), p.sPartNo, p.sProdName, p.bHide);
    added_.push_back(p);
    lines_.push_back(line);
  }

  // Reads the existing product of the row into it: kNotFound when it is no longer stored
  // (forgotten), another failure reported.
  store::Status Load(clsProd& p, int32_t id) {
    const store::Status read = tables_.LoadProduct(p, id);
    if (read.is(store::Failure::kNotFound)) {
      known_.Remove(id);
    } else if (!read.ok()) {
      Report(read, "clsProd_LoadProduct");
    }
    return read;
  }

  // Rewrites the existing product of the row, unless another user changed it since the
  // run read it (kChanged, kNotFound: the run now knows it as stored). Another failure
  // is reported.
  store::Status Update(const clsProd& p) {
    const store::Status status = tables_.UpdateKnown(p, known_, held_);
    if (status.ok()) known_.Set(p.nProdId, p.sPartNo, p.sProdName, p.bHide);
    if (!status.ok() && !status.is(store::Failure::kChanged) && !status.is(store::Failure::kNotFound)) {
      Report(status, "clsProd_SaveProduct", clsProd::LockedText());
    }
    db_.NoteSave(status.failure);  // after the adds of Report, for the closing message
    return status;
  }

  // Adds the new products of the run; false when one could not be stored: the import
  // stops at its row (Stopped), the products of the rows before it stored.
  // The tables' append locks are given up.
  bool Add() {
    if (added_.empty()) return stopped_ == 0;
    held_ = read_ = false;
    const size_t stored = tables_.AddProducts(added_);
    stored_ += static_cast<int32_t>(stored);
    for (size_t i = 0; i < stored; ++i) ours_.insert(added_[i].nProdId);
    if (stored < added_.size()) stopped_ = lines_[stored];
    for (size_t i = 0; i < added_.size(); ++i) known_.Remove(Pending(i));
    added_.clear();
    lines_.clear();
    return stopped_ == 0;
  }

  // Shows why the row is not imported, the new products of the rows before added.
  void Refuse(const CsvRow& row, const clsProd& p, const RowMatch& match) {
    Add();
    Release();
    const QString text = RefusedRow(row, p, match, [&](int32_t id) {
      QString name, partNo;
      return tables_.ProductName(id, name, partNo) ? name : QString();
    });
    ui::MsgBox(text, ui::vbExclamation, rt::App::ProductName());
  }

  int32_t Stored() const { return stored_; }
  int32_t Stopped() const { return stopped_; }

 private:
  // A box is shown with the locks given up, the new products of the rows before added.
  void Report(const store::Status& status, const char* label, const QString& lockedMessage = {}) {
    Add();
    Release();
    dbaccess::Report(status, label, lockedMessage);
  }

  // The id under which a product not added yet is found: below -1.
  static int32_t Pending(size_t i) { return -2 - static_cast<int32_t>(i); }

  bool Noted(const store::Status& status) {
    if (status.ok()) return true;
    db_.NoteSave(status.failure);
    if (!status.is(store::Failure::kLocked)) dbaccess::Report(status, "frmMain_ImportProductsFromFile");
    return false;
  }

  ExchangeTables& tables_;
  clsDB& db_;
  store::ProductKeys known_;
  std::vector<clsProd> added_;
  std::vector<int32_t> lines_;  // each new product's line
  std::unordered_set<int32_t> ours_;  // the products the run added
  int32_t stored_ = 0;          // new products stored
  int32_t stopped_ = 0;
  bool held_ = false;  // the append locks
  bool read_ = false;  // what was appended before they were taken
};

}  // namespace

bool CheckRowMatches(const CsvFile& file, const QStringList& headings, QString& errors) {
  ExchangeTables tables(gDB());
  if (!HoldTable(tables, ExchangeTables::Which::kProducts, QStringLiteral("Unable to open Products table!"))) return false;
  store::ProductKeys keys;
  if (const store::Status read = tables.ReadAppended(keys); !read.ok()) {
    dbaccess::Report(read, "clsProd_LookupProduct");
    return false;
  }
  const qsizetype nameAt = headings.indexOf(productcsv::Keywords()[kName]);
  const qsizetype partNoAt = headings.indexOf(productcsv::Keywords()[kPartNo]);
  // The rows' products as the import leaves them: the new ones under ids below -1.
  std::unordered_map<int32_t, QString> names;
  int32_t added = -1;
  const auto nameOf = [&](int32_t id) {
    if (const auto at = names.find(id); at != names.end()) return at->second;
    QString name, partNo;
    return tables.ProductName(id, name, partNo) ? name : QString();
  };
  bool passed = true;
  for (const CsvRow& row : file.Rows()) {
    clsProd p;
    if (nameAt > 0) p.sProdName = row.Value(static_cast<int>(nameAt));
    if (partNoAt > 0) p.sPartNo = row.Value(static_cast<int>(partNoAt));
    const RowMatch match = MatchRow(keys, p, [](int32_t id) { return id < -1; });
    if (match.refusal != RowMatch::kNone) {
      errors += RefusedRow(row, p, match, nameOf) + gSystem().CRLF(1);
      passed = false;
      continue;
    }
    const int32_t id = match.id == -1 ? --added : match.id;
    keys.Set(id, match.standIn ? QString() : p.sPartNo, p.sProdName, false);
    names[id] = p.sProdName.trimmed();
  }
  return passed;
}

bool ImportProductsFromFile(const CsvFile& file, const QStringList& headings, int32_t& count,
                            int32_t& stoppedRow, size_t* removed) {
  const int32_t lines = count;
  count = 0;
  stoppedRow = 0;
  clsSystem& sys = gSystem();
  clsDB& db = gDB();
  QPointer<frmProgress> dlg;
  try {
    const auto removeDlg = sys.WaitDlgRemoveOnExit(dlg);
    sys.WaitDlgShow(dlg, QStringLiteral("Import Data"), QStringLiteral("Integrating data. Please wait..."), true, false);
    const clsDB::Batch batch(db);
    ExchangeTables tables(db);
    if (!HoldProductRun(tables)) return false;
    const size_t orphans = tables.RemoveOrphanReceives();
    if (removed != nullptr) *removed = orphans;
    std::vector<Col> cols(static_cast<size_t>(std::max<qsizetype>(headings.size(), 1)), kNone);
    for (qsizetype i = 1; i < headings.size(); ++i) {
      const qsizetype at = productcsv::Keywords().indexOf(headings[i]);
      if (at >= 0) cols[static_cast<size_t>(i)] = static_cast<Col>(at);
    }
    const int columns = static_cast<int>(cols.size()) - 1;
    const rt::LocaleInfo loc = rt::LocaleInfo::Current();
    EventPump pump;
    clsProd p;
    RunProducts products(tables, db);
    // A list text met for the first time is looked up (or added) with the locks given
    // up, the new products of the rows before added first: its failure may show a box.
    ListIds lists(tables, [&] { return products.Add() && products.Release(); });
    int32_t updated = 0;
    enum class Outcome { kLater, kUpdated, kFailed };
    // A row whose product another user changed meanwhile is matched again, a bounded
    // number of times.
    constexpr int kMatches = 4;
    const auto importRow = [&](const CsvRow& row) {
      for (int attempt = 1; attempt <= kMatches; ++attempt) {
        p.Init();
        // The row's list entries are known first. A row of an existing product is matched
        // with the locks as they are; a new product's only under them, so that no other
        // user adds it meanwhile.
        if (!ReadRow(row, cols, loc, lists, p) || !products.Current()) break;
        RowMatch match;
        int32_t id = products.Matching(p, match);
        if (id == -1 && !products.Held()) {
          if (!products.Hold()) break;
          id = products.Matching(p, match);
        }
        if (match.refusal != RowMatch::kNone) {
          products.Refuse(row, p, match);
          break;
        }
        if (id < 0) {
          products.Later(p, row.Line());
          return Outcome::kLater;
        }
        // A short row changes only the fields it has cells for: the missing ones keep
        // what the product holds. An existing product keeps its stock: no beginning
        // inventory for it. It is read and written with the locks as they are.
        const bool noPartNo = p.sPartNo.isEmpty();
        if (id == 0) break;
        if (row.Count() < columns) {
          const store::Status read = products.Load(p, id);
          if (read.is(store::Failure::kNotFound)) continue;
          if (!read.ok() || !ReadRow(row, cols, loc, lists, p)) break;
        }
        if (noPartNo) p.sPartNo.clear();
        p.nProdId = id;
        const store::Status status = products.Update(p);
        if (status.ok()) return Outcome::kUpdated;
        if (!status.is(store::Failure::kChanged) && !status.is(store::Failure::kNotFound)) break;
      }
      return Outcome::kFailed;
    };
    // New rows are appended under a hold of the tables' append locks, given up now and
    // then for other users. The list texts of the rows up to the next such break are
    // looked up before it, with the locks given up, so that no new text cuts the hold
    // short; the first that cannot be recorded stops the look-ahead, its row then fails.
    const std::vector<CsvRow>& rows = file.Rows();
    size_t listed = 0;  // the rows whose list texts are known
    const auto listAhead = [&](size_t from) {
      for (const size_t to = std::min(rows.size(), from + kHeldRows); listed < to; ++listed) {
        if (!lists.Take(rows[listed], cols)) {
          listed = rows.size();
          break;
        }
      }
    };
    listAhead(0);
    size_t heldRows = 0;
    for (size_t at = 0; at < rows.size(); ++at) {
      const CsvRow& row = rows[at];
      if (pump.Due() || ++heldRows == kHeldRows) {
        if (!products.Add() || !products.Release()) {
          stoppedRow = products.Stopped() != 0 ? products.Stopped() : row.Line();
          break;
        }
        heldRows = 0;
        listAhead(at);
        sys.WaitDlgUpdate(dlg, ProgressPercent(row.Line(), lines));
        QCoreApplication::processEvents();
      }
      const Outcome outcome = importRow(row);
      if (outcome == Outcome::kFailed) {
        if (products.Add()) stoppedRow = row.Line();
        break;
      }
      if (outcome == Outcome::kUpdated) ++updated;
    }
    products.Add();
    products.Release();
    if (stoppedRow == 0) stoppedRow = products.Stopped();
    count = updated + products.Stored();
  } catch (...) {
    rt::TrapError();
    sys.ShowError(QStringLiteral("frmMain_ImportProductsFromFile"));
    return false;
  }
  return true;
}

void ImportProducts() {
  if (Busy()) return;
  gSystem().UnloadAll(QStringLiteral("MAINFORM"));
  ImportProductsHelper();
}

void ImportProductsHelper() {
  const BusyGuard busy;
  if (!busy.Acquired() || !gDB().IsOpen()) return;
  clsSystem& sys = gSystem();
  // Kept after Cancel, so the next import shows the same file name.
  static QPointer<frmImportProducts> kept;
  try {
    rt::Collection columns;
    productcsv::SetupColumns(columns);
    bool bContinue = true;
    QStringList headings;
    QString errors;
    int32_t count = 0;
    int32_t stoppedRow = 0;
    size_t removed = 0;
    QString path;
    std::optional<clsImportData> data;
    // Cancel while the file is read or checked shows the dialog again.
    const std::optional<bool> checked = RunKeptChecked(kept, [](frmImportProducts&) {}, [&](frmImportProducts& dlg) {
      path = dlg.txtImportFile->text();
      QCoreApplication::processEvents();
      data.emplace();
      const bool passed = data->ValidateCols(path, columns, headings, errors) &&
                          data->ValidateRows(path, columns, headings, errors, count) &&
                          CheckRowMatches(data->File(), headings, errors);
      return !passed && data->Cancelled() ? std::nullopt : std::optional<bool>(passed);
    });
    if (!checked) return;
    bool ok = *checked;
    QCoreApplication::processEvents();
    if (ok) {
      data->PreviewData(path, columns, headings, count, bContinue);
      if (bContinue) ok = ImportProductsFromFile(data->File(), headings, count, stoppedRow, &removed);
    }
    const QString n = QString::number(count);
    const QString repaired = removed == 0 ? QString() : u' ' + clsDB::RemovedReceivesText(removed);
    if (!bContinue) {
      Inform(QStringLiteral("Import cancelled by the user!"));
    } else if (ok && stoppedRow == 0) {
      Inform(QStringLiteral("Imported ") + n +
             QStringLiteral(" Products! These products will now appear on the 'Current Inventory' screen.") + repaired);
    } else if (ok) {
      ui::MsgBox(QStringLiteral("Imported ") + n + QStringLiteral(" of ") +
                     QString::number(data->File().Rows().size()) + QStringLiteral(" Products! Row ") +
                     QString::number(stoppedRow) +
                     QStringLiteral(" could not be saved, so the import stopped there: that row and the rows "
                                    "after it were not imported.") +
                     (gDB().LastSaveFailure() == store::Failure::kLocked
                          ? QStringLiteral(" The table was in use by another user: try the import again in a moment.")
                          : QString()) +
                     repaired,
                 ui::vbExclamation, rt::App::ProductName());
    } else {
      sys.ShowMsg(QStringLiteral("IMPORT FAILED FROM FILE ") + path + QStringLiteral("!") + sys.CRLF(2) + errors, 3, -1);
    }
  } catch (...) {
    rt::TrapError();
    delete kept.data();
    sys.ShowError(QStringLiteral("ImportProductsHelper()"));
  }
}

}  // namespace exchange
