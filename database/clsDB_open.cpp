// clsDB: the object's state, the engine, opening one table, opening, creating and
// closing a database folder, the folder checks and the remembered last folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include "database/DbAccess.h"
#include "database/clsDB.h"
#include "database/store/Maintenance.h"
#include "database/store/Products.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"
#include "platform/ui/Prompt.h"
#include "platform/xbase/Engine.h"
#include "platform/xbase/Env.h"
#include "services/clsSystem.h"
#include "services/mdlHelper.h"
#include "services/mdlRegistry.h"

namespace {

// The registry key that holds the last folder that opened: SetLastDBDir writes it, GetLastDBDir
// reads it, and ClearLastDBDir writes an empty value there.
constexpr char kLastDBKey[] = "Software\\Dornvale\\Stovrel\\DB";

// The data files of a database, in the order the folder checks list them.
constexpr const char* kDataFiles[] = {
    "svlprod.dbf", "svlprod.cdx", "svlprod.fpt", "svltran.dbf", "svltran.cdx", "svltran.fpt",
    "svluser.dbf", "svluser.cdx", "svluser.fpt", "svlparam.dbf", "svlparam.cdx", "svlparam.fpt",
    "svlid.dbf", "svlid.cdx", "svlcat.dbf", "svlcat.cdx"};

// Template → data file, in the order a new database is copied.
constexpr const char* kNewDBCopies[][2] = {
    {"svlid.cd_", "svlid.cdx"},       {"svlid.db_", "svlid.dbf"},       {"svlprod.cd_", "svlprod.cdx"},
    {"svlprod.db_", "svlprod.dbf"},   {"svlprod.fp_", "svlprod.fpt"},   {"svltran.cd_", "svltran.cdx"},
    {"svltran.db_", "svltran.dbf"},   {"svltran.fp_", "svltran.fpt"},   {"svlcat.cd_", "svlcat.cdx"},
    {"svlcat.db_", "svlcat.dbf"},     {"svlparam.db_", "svlparam.dbf"}, {"svlparam.cd_", "svlparam.cdx"},
    {"svlparam.fp_", "svlparam.fpt"}, {"svluser.db_", "svluser.dbf"},   {"svluser.cd_", "svluser.cdx"},
    {"svluser.fp_", "svluser.fpt"}};

// Ends the messages of OpenLastDB and DirContainsValidData when a folder cannot be opened,
// pointing to the menus that create or locate a database.
const QString kOpenHelpText = QStringLiteral(
    "If you have not previously created stovrel database, please choose File, New Database... menu or "
    "if you have moved the stovrel database files to another location choose File, Open Database... "
    "menu and select the directory that contains these files.");

// Shorthand for gSystem().LF, used to lay out the lines of the folder-check messages.
QString LF(int n) { return gSystem().LF(n); }

// The data files that exist (wantPresent) or are missing, one name and a line feed each.
QString ListFiles(const QString& sDir, bool wantPresent) {
  QString list;
  // Each name of kDataFiles is kept when its existence matches wantPresent, so an empty result
  // means nothing matched: no file missing for DirContainsValidData, none present for DirIsClean.
  for (const char* name : kDataFiles) {
    const bool present = mdlHelper::HlpFileExists(gSystem().MakePath(sDir, QLatin1String(name)));
    if (present == wantPresent) list += QLatin1String(name) + LF(1);
  }
  return list;
}

// Failures are thrown as rt::VbError rather than returned, and NewDB catches them and shows one
// error box. A missing template names the source; a failed copy names the destination. QFile::copy
// does not overwrite an existing file, which is why NewDB runs DirIsClean first.
void CopyTemplate(const QString& src, const QString& dest) {
  if (!QFile::exists(src)) {
    throw rt::VbError(rt::kErrFileNotFound, rt::App::ProductName(),
                      rt::ErrorDescription(rt::kErrFileNotFound) + QStringLiteral(": ") + src);
  }
  QFile in(src);
  if (!in.copy(dest)) {
    throw rt::VbError(rt::kErrPathFileAccess, rt::App::ProductName(),
                      rt::ErrorDescription(rt::kErrPathFileAccess) + QStringLiteral(": ") + dest);
  }
}

}  // namespace

// One clsDB for the program, made on first use; the engine's repaired callback in EngineEnv
// records into this instance.
clsDB& gDB() {
  static clsDB db;
  return db;
}

// The engine is undone with the object, so a database left open at exit still releases it.
clsDB::~clsDB() { ReleaseEngine(); }

void clsDB::SetLastEngineResult(int rc) { m_engine.Record(rc); }

// Built on each call from the current m_sDBPath, so a Session taken before OpenDB or CloseDB
// changes the path keeps the old folder.
store::Session clsDB::Session() const { return store::Session(m_engine, m_sDBPath, &dbaccess::FileIn); }

void clsDB::ReleaseEngine() {
  // The batch is ended before the engine it was running on is undone.
  EndBatch();
  if (m_engine.code != nullptr) d4initUndo(m_engine.code);
  // Forget the released engine: a table opened on it later would use freed memory.
  m_engine.code = nullptr;
  // Reset with the code so that the next StartEngine begins with no recorded result and no
  // remembered paths.
  m_engine.lastResult = -1;
  m_engine.paths.clear();
}

// An existing file is named as it is spelled on disk, so that every operation (the
// engine's too) finds it and nothing writes a second file beside it.
QString clsDB::DataPath(const char* file) const {
  // Outside a batch, every call looks the name up on disk again. Inside one, the first lookup of
  // each file is stored in m_batch.paths; try_emplace inserts only when the key is new, and added
  // says whether the entry still needs filling.
  if (!InBatch()) return dbaccess::FileIn(m_sDBPath, QLatin1String(file));
  auto [at, added] = m_batch.paths.try_emplace(file);
  if (added) at->second = dbaccess::FileIn(m_sDBPath, QLatin1String(file));
  return at->second;
}

// Files beside the program itself, such as the templates NewDB copies.
QString clsDB::ProgramPath(const char* file) const {
  return gSystem().MakePath(rt::App::Path(), QLatin1String(file));
}

store::Table clsDB::OpenTable(const QString& sTablePath) {
  // Also for tables that do not come from DataPath (those of older layouts).
  QString path = gSystem().ResolvePathCase(sTablePath);
  if (path.isEmpty()) path = sTablePath;
  store::Table tb = store::Table::Open(m_engine, path);
  // The message names the path as the caller gave it. The failed table is still returned, and the
  // caller must check ok().
  if (!tb.ok()) {
    ui::MsgBox(QStringLiteral("Unable to open: ") + store::NotOpenedText(sTablePath, store::FailureOf(m_engine.code, tb.failure().code)), ui::vbCritical);
  }
  return tb;
}

xb::Env& clsDB::EngineEnv() {
  // Made once. Its repaired callback logs each repair and records it under the table's absolute
  // path in gDB().m_repairs, where TakeRepairs and ReIndexFile later pick entries by that same
  // absolute path.
  static xb::Env env = [] {
    xb::Env e;
    e.repaired = [](const std::string& table, const std::string& what) {
      const QString path = QString::fromStdString(table), text = QString::fromStdString(what);
      qWarning().noquote() << path + QStringLiteral(": ") + text;
      gDB().m_repairs.append({QFileInfo(path).absoluteFilePath(), text});
    };
    return e;
  }();
  return env;
}

bool clsDB::StartEngine() {
  // A null engine ends the start with a message. OpenDB and ReIndexFile then give up.
  m_engine.code = d4init_v(&EngineEnv());
  if (m_engine.code == nullptr) {
    ui::MsgBox(QStringLiteral("CODE4 could NOT be initialized!"), ui::vbCritical);
    return false;
  }
  // Each setting's return code is recorded in turn, so m_engine keeps only the result of the last
  // one. A setting that fails does not stop the start.
  SetLastEngineResult(code4accessMode(m_engine.code, 0));
  SetLastEngineResult(code4readOnly(m_engine.code, 0));
  SetLastEngineResult(code4readLock(m_engine.code, 0));
  SetLastEngineResult(code4lockEnforce(m_engine.code, 1));
  SetLastEngineResult(code4lockDelay(m_engine.code, 100));
  SetLastEngineResult(code4lockAttempts(m_engine.code, 10));
  SetLastEngineResult(code4optimizeWrite(m_engine.code, 0));
  return true;
}

bool clsDB::OpenDB(const QString& sDBPath) {
  gSystem().UnloadAll(QStringLiteral("MAINFORM"));
  // Set before the engine starts, so Session() and the folder checks use the new folder. It stays
  // set when opening fails, which lets CanMaintain still allow a re-index when every data file
  // exists.
  m_sDBPath = sDBPath;
  // An engine still running (a database opened twice) is released first, tables and all.
  if (m_engine.code != nullptr) {
    ReleaseEngine();
    m_bIsOpen = false;
  }
  // The engine's repairs of what a writer stopped part-way left go to the log.
  m_repairs.clear();
  if (!StartEngine()) return false;

  // The session lock is only taken once the files have passed the checks and any upgrade.
  bool ok = CheckFilesAndUpgrade(sDBPath);
  if (ok) {
    // Every copy holds the session lock shared; an upgrade or re-index holds it
    // exclusively, so no copy opens the folder meanwhile.
    const store::Status held = store::HoldSession(Session(), LastIdTable(), false);
    // kLocked means another copy holds the lock exclusively for maintenance. Any other failure
    // goes through dbaccess::Report.
    if (held.is(store::Failure::kLocked)) {
      ui::MsgBox(QStringLiteral("Unable to open: ") + sDBPath +
                     QStringLiteral("\n\nThe database is in use for maintenance (re-indexing or upgrading) by "
                                    "another user. Please try again when it is finished."),
                 ui::vbCritical);
      ok = false;
    } else if (!held.ok()) {
      dbaccess::Report(held, "clsDB_OpenDB");
      ok = false;
    }
  }
  // Any failure releases the engine just started; m_bIsOpen is not set.
  if (!ok) {
    ReleaseEngine();
    return false;
  }
  // Runs only once the shared hold is taken.
  RemoveUnfinishedReceives();
  // It opens; other computers' copies would not see this one's locks.
  const QString localLocks = store::LocalLocksWarning(sDBPath);
  if (!localLocks.isEmpty()) ui::MsgBox(localLocks, ui::vbExclamation);
  // Saved only on success, so OpenLastDB returns to the last folder that actually opened.
  SetLastDBDir(m_sDBPath);
  m_bIsOpen = true;
  return true;
}

void clsDB::RemoveUnfinishedReceives() {
  size_t removed = 0;
  const store::Status status = store::Products(Session()).RemoveOrphanReceives(&removed, false);
  // Another copy adding products: the mark stays for the next open.
  if (!status.is(store::Failure::kLocked)) dbaccess::Report(status, "clsDB_OpenDB");
  // The log line appears only when at least one Receive was removed.
  if (removed > 0) qWarning().noquote() << m_sDBPath + QStringLiteral(": ") + RemovedReceivesText(removed);
}

QString clsDB::RemovedReceivesText(size_t removed) {
  return QStringLiteral("%1 beginning inventory Receive(s) left without their product by an import that was cut "
                        "short were removed.")
      .arg(removed);
}

bool clsDB::CloseDB() {
  if (!m_bIsOpen) return false;
  // Forms are unloaded and the path cleared before the engine goes, so CanMaintain refuses
  // maintenance once nothing is open.
  gSystem().UnloadAll(QStringLiteral("MAINFORM"));
  m_bIsOpen = false;
  m_sDBPath.clear();
  ReleaseEngine();
  return false;
}

bool clsDB::NewDB(const QString& sDBPath) {
  try {
    // Checked first, so no template is copied over an existing data file.
    if (!DirIsClean(sDBPath)) return false;
    // Nothing is written into a folder whose file system grants no locks.
    if (code4locksGranted(QFile::encodeName(sDBPath).constData()) == 0) {
      ui::MsgBox(QStringLiteral("Unable to create a database in: ") +
                     store::FolderText(QDir::cleanPath(sDBPath) + QLatin1Char('/'), reason4noLocks),
                 ui::vbCritical);
      return false;
    }
    // Templates are copied in kNewDBCopies order. A throw part-way leaves the earlier copies in
    // the folder, and a later NewDB on that folder then stops at DirIsClean.
    for (const auto& copy : kNewDBCopies) {
      CopyTemplate(ProgramPath(copy[0]), gSystem().MakePath(sDBPath, QLatin1String(copy[1])));
    }
    return OpenDB(sDBPath);
  } catch (...) {
    // The caught error is trapped first so that rt::Err() describes it for the box.
    rt::TrapError();
    m_bIsOpen = false;
    const rt::ErrObject& e = rt::Err();
    ui::MsgBox(QStringLiteral("Error # ") + QStringLiteral(" %1").arg(e.Number()) +
                   QStringLiteral(" was generated by ") + e.Source() + QStringLiteral("\r") + e.Description(),
               ui::vbCritical, QStringLiteral("Error"), e.HelpFile(), e.HelpContext());
    return false;
  }
}

bool clsDB::OpenLastDB() {
  // An empty value means nothing was saved, or that it was cleared.
  const QString sDir = GetLastDBDir();
  if (sDir.isEmpty()) return false;
  // When the folder is gone, the message is shown and the saved value stays as it was.
  if (mdlHelper::HlpDirExists(sDir)) return OpenDB(sDir);
  gSystem().ShowMsg(QStringLiteral("OPEN FAILED!") + LF(2) + QStringLiteral("Directory '") + sDir +
                        QStringLiteral("' does not exist!") + LF(2) + kOpenHelpText,
                    3, -1);
  return false;
}

bool clsDB::DirContainsValidData(const QString& sDir) {
  try {
    // For example, a folder without svlcat.cdx lists only that name and the open is refused.
    const QString missing = ListFiles(sDir, false);
    if (missing.isEmpty()) return true;
    gSystem().ShowMsg(QStringLiteral("OPEN FAILED!") + LF(2) +
                          QStringLiteral("The following data files are missing from the directory '") + sDir +
                          QStringLiteral("':") + LF(2) + missing + LF(1) + kOpenHelpText,
                      3, -1);
    return false;
  } catch (...) {
    dbaccess::ReportTrapped("clsDB_DirContainsValidData");
    return false;
  }
}

bool clsDB::DirIsClean(const QString& sDir) {
  // Any one data file already present refuses the new database and is listed.
  const QString present = ListFiles(sDir, true);
  if (present.isEmpty()) return true;
  gSystem().ShowMsg(QStringLiteral("NEW DATABASE CREATION FAILED!") + LF(2) +
                        QStringLiteral("The following data files already exist in the directory '") + sDir +
                        QStringLiteral("':") + LF(2) + present + LF(1) +
                        QStringLiteral("Please select a directory that does not already contain stovrel "
                                       "database or choose File, Open Database... menu to open an existing "
                                       "database."),
                    3, -1);
  return false;
}

void clsDB::SetLastDBDir(const QString& sDir) {
  mdlRegistry::RegSaveString(QLatin1String(kLastDBKey), sDir, QString());
}

QString clsDB::GetLastDBDir() const {
  QString value;
  // A value that cannot be read is treated like one never saved.
  if (!mdlRegistry::RegGetString(HKEY_CURRENT_USER, QLatin1String(kLastDBKey), QString(), value)) return {};
  return value;
}

void clsDB::ClearLastDBDir() { SetLastDBDir(QString()); }

// Only a suggestion; nothing here creates the folder.
QString clsDB::DBDefaultPath() const { return QDir::homePath() + QStringLiteral("/SVLData"); }

QList<clsDBFile> clsDB::DataFilePaths() const {
  auto make = [](const QString& table, const QString& index, const QString& source) {
    clsDBFile f;
    f.dataFilePath = table;
    f.indexFilePath = index;
    f.cleanIndexPath = source;
    return f;
  };
  // One entry per table, in this order. Each pairs the table with its index and the index template
  // that ReIndexFile copies into the work index; CanMaintain checks every dataFilePath.
  return {make(CategoryTable(), CategoryTableIndex(), CategoryTableIndexSource()),
          make(LastIdTable(), LastIdTableIndex(), LastIdTableIndexSource()),
          make(ParamTable(), ParamTableIndex(), ParamTableIndexSource()),
          make(ProductsTable(), ProductsTableIndex(), ProductsTableIndexSource()),
          make(TranTable(), TranTableIndex(), TranTableIndexSource())};
}
