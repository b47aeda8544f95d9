// Creating, opening and closing a database folder; the folder checks; the remembered
// last folder.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "tests/database/DbTestSupport.h"
#include "tests/database/ProcessTestSupport.h"

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// Sixteen files a database folder must hold. Refusal messages list the files they find in this
// order, not in the order the files were made, and the two svlrepcols catalogue files are never
// among them.
const QStringList kDataFiles = {
    "svlprod.dbf", "svlprod.cdx", "svlprod.fpt", "svltran.dbf", "svltran.cdx", "svltran.fpt",
    "svluser.dbf", "svluser.cdx", "svluser.fpt", "svlparam.dbf", "svlparam.cdx", "svlparam.fpt",
    "svlid.dbf", "svlid.cdx", "svlcat.dbf", "svlcat.cdx"};

// Adds nothing to dbtest::DbTest, which supplies gDB(), OpenNewDatabase, ExpectMsg and prompts.
class OpenTest : public dbtest::DbTest {};

TEST_F(OpenTest, NewDatabaseHasTheDataFilesAndTheCatalogueOpensAndIsRemembered) {
  const QString dir = OpenNewDatabase();
  EXPECT_TRUE(gDB().IsOpen());
  EXPECT_EQ(gDB().DBPath(), dir);
  EXPECT_NE(gDB().CBEngine(), nullptr);
  EXPECT_EQ(gDB().DBVersionInUse(), 6);
  // The new folder must hold exactly these eighteen names: the sixteen data files plus the
  // catalogue's two. Sorting matches the name-ordered listing.
  QStringList expected = kDataFiles;
  expected << "svlrepcols.dbf" << "svlrepcols.cdx";
  expected.sort();
  EXPECT_THAT(QDir(dir).entryList(QDir::Files, QDir::Name), ElementsAreArray(expected));
  EXPECT_EQ(gDB().GetLastDBDir(), dir);
  // Version 6 is reported both as the version in use and as the one stored in the id table.
  EXPECT_EQ(gDB().DBVer(gDB().LastIdTable()), 6);
}

TEST_F(OpenTest, NewDatabaseRefusesAFolderHoldingDataFilesListingThoseInOrder) {
  const QString dir = testenv::NewTempDir();
  // Only two of these three names count. The message below reports svlprod.dbf before svlcat.cdx,
  // following kDataFiles, and leaves out svlrepcols.dbf.
  for (const char* name : {"svlcat.cdx", "svlprod.dbf", "svlrepcols.dbf"}) {
    QFile f(QDir(dir).filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QString text;
  ExpectMsg(&text);
  EXPECT_FALSE(gDB().NewDB(dir));
  EXPECT_EQ(text, QStringLiteral("NEW DATABASE CREATION FAILED!\n\nThe following data files already exist in the "
                                 "directory '") +
                      dir +
                      QStringLiteral("':\n\nsvlprod.dbf\nsvlcat.cdx\n\nPlease select a directory that does not "
                                     "already contain stovrel database or choose File, Open Database... menu to "
                                     "open an existing database."));
  // The refused call adds no files beside the three empty ones.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3);
  EXPECT_FALSE(gDB().IsOpen());
}

// A folder made on another system holds the files under upper-case names.
TEST_F(OpenTest, UpperCaseDataFilesAreOpenedAndNotDuplicatedByNewDB) {
  const QString dir = OpenNewDatabase();
  dbtest::AppendRow(gDB().ProductsTable(), {"rowid", "2001", "partno", "B-1", "prodname", "Bolt"});
  gDB().CloseDB();
  QDir folder(dir);
  // Every file is renamed, the catalogue included. `upper` records the listing so later checks can
  // show that neither NewDB nor OpenDB adds lower-case copies.
  for (const QString& name : folder.entryList(QDir::Files)) ASSERT_TRUE(folder.rename(name, name.toUpper()));
  const QStringList upper = folder.entryList(QDir::Files, QDir::Name);

  QString text;
  ExpectMsg(&text);
  EXPECT_FALSE(gDB().NewDB(dir));
  // All sixteen names appear in the message, in kDataFiles order and lower case, although the
  // folder holds upper-case names. The check for existing files therefore ignores case.
  EXPECT_THAT(text.toStdString(), HasSubstr(("already exist in the directory '" + dir + "':\n\n" +
                                             kDataFiles.join('\n') + "\n\n")
                                                .toStdString()));
  EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), upper);

  ASSERT_TRUE(gDB().OpenDB(dir));
  EXPECT_EQ(dbtest::LiveRows(gDB().ProductsTable()), 1);
  EXPECT_EQ(gDB().DBVer(gDB().LastIdTable()), 6);
  // The table path keeps the case found on disk.
  EXPECT_EQ(gDB().ProductsTable(), dir + QStringLiteral("/SVLPROD.DBF"));
  EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), upper);  // nothing added beside them
}

TEST_F(OpenTest, AFolderMissingOneFileIsRefusedAndKeepsItsPath) {
  const QString dir = OpenNewDatabase();
  gDB().CloseDB();
  // Losing one memo file is enough for OpenDB to refuse the folder.
  ASSERT_TRUE(QFile::remove(QDir(dir).filePath(QStringLiteral("svluser.fpt"))));
  QString text;
  ExpectMsg(&text);
  EXPECT_FALSE(gDB().OpenDB(dir));
  EXPECT_EQ(text, QStringLiteral("OPEN FAILED!\n\nThe following data files are missing from the directory '") + dir +
                      QStringLiteral("':\n\nsvluser.fpt\n\nIf you have not previously created stovrel database, "
                                     "please choose File, New Database... menu or if you have moved the stovrel "
                                     "database files to another location choose File, Open Database... menu and "
                                     "select the directory that contains these files."));
  EXPECT_FALSE(gDB().IsOpen());
  // After the refusal the path stays set, no engine exists, and the last engine result is -1.
  EXPECT_EQ(gDB().DBPath(), dir);
  EXPECT_EQ(gDB().CBEngine(), nullptr);
  EXPECT_EQ(gDB().LastEngineResult(), -1);
  // Closing a closed database changes nothing.
  EXPECT_FALSE(gDB().CloseDB());
  EXPECT_EQ(gDB().DBPath(), dir);
}

// Removing svlrepcols.dbf still leaves a valid folder; OpenDB writes the file again.
TEST_F(OpenTest, TheCatalogueIsNeitherRequiredNorReportedButRestoredOnOpen) {
  const QString dir = OpenNewDatabase();
  gDB().CloseDB();
  ASSERT_TRUE(QFile::remove(QDir(dir).filePath(QStringLiteral("svlrepcols.dbf"))));
  EXPECT_TRUE(gDB().DirContainsValidData(dir));
  EXPECT_TRUE(gDB().OpenDB(dir));
  EXPECT_TRUE(QFile::exists(QDir(dir).filePath(QStringLiteral("svlrepcols.dbf"))));
}

TEST_F(OpenTest, LastFolderIsReopenedAndAMissingOneIsReportedAndKept) {
  gDB().ClearLastDBDir();
  EXPECT_FALSE(gDB().OpenLastDB());  // nothing remembered: no message

  const QString dir = OpenNewDatabase();
  gDB().CloseDB();
  EXPECT_FALSE(gDB().IsOpen());
  EXPECT_TRUE(gDB().DBPath().isEmpty());
  EXPECT_TRUE(gDB().OpenLastDB());
  EXPECT_EQ(gDB().DBPath(), dir);
  gDB().CloseDB();

  // A folder that was never created stands for a moved database.
  const QString gone = dir + QStringLiteral("-moved");
  gDB().SetLastDBDir(gone);
  QString text;
  ExpectMsg(&text);
  EXPECT_FALSE(gDB().OpenLastDB());
  EXPECT_THAT(text.toStdString(), HasSubstr(("OPEN FAILED!\n\nDirectory '" + gone + "' does not exist!\n\n").toStdString()));
  // The failed OpenLastDB keeps the missing folder remembered.
  EXPECT_EQ(gDB().GetLastDBDir(), gone);
}

TEST_F(OpenTest, OpenTableOfAMissingFileShowsOneBoxAndTheNextOpenWorks) {
  OpenNewDatabase();
  // No file is ever created at this path.
  const QString missing = gDB().DBPath() + QStringLiteral("/nothere.dbf");
  prompts->Expect(QStringLiteral("Unable to open: ") + missing);
  EXPECT_FALSE(gDB().OpenTable(missing).ok());
  EXPECT_EQ(prompts->Last().icon, ui::vbCritical);
  // After the single critical box, a normal OpenTable still yields a usable handle.
  const store::Table table = gDB().OpenTable(gDB().ProductsTable());
  DATA4* tb = table.get();
  ASSERT_NE(tb, nullptr);
}

// Files the user may only read: one box names the folder and that the database needs
// write access to it, or, in a folder the user may write, the table file and that it
// may only be read; no second box claims the folder holds no version. Root may write
// anyway, so the open runs as an ordinary user in a child process.
TEST_F(OpenTest, AReadOnlyFolderOrTableFileIsNamedInOneBoxSayingItNeedsWriteAccess) {
  const QString dir = OpenNewDatabase();
  const QString version = gDB().LastIdTable();
  gDB().CloseDB();
  // Every file is made 0444 before both cases; only the folder's mode differs. At 0555 the box
  // names the folder. At 0777 it names the version table (LastIdTable) as the file that may only
  // be read.
  struct Case {
    const char* what;
    int folderMode;
    QString shown;
  } cases[] = {
      {"a folder that may only be read", 0555,
       dir + QStringLiteral("\n\nThe database needs write access to its folder, and this folder may only be read. Use "
                            "a folder you may write to, or ask whoever looks after it for write access.")},
      {"a table file that may only be read", 0777,
       version + QStringLiteral("\n\nThis table file may only be read, and the database needs to write it. Allow "
                                "writing it (or ask whoever looks after the folder to), then try again.")},
  };
  for (const QString& name : QDir(dir).entryList(QDir::Files)) {
    ASSERT_EQ(chmod(QFile::encodeName(dir + QLatin1Char('/') + name).constData(), 0444), 0);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TempRoot is made read-only as well in each case.
    ASSERT_EQ(chmod(QFile::encodeName(testenv::TempRoot()).constData(), 0555), 0);
    ASSERT_EQ(chmod(QFile::encodeName(dir).constData(), static_cast<mode_t>(c.folderMode)), 0);
    // Runs the open as an ordinary user in a child and returns its exit code and the box text
    // shown there. The child exits 4 if OpenDB succeeded and 0 if it was refused.
    const auto [code, shown] = AsOrdinaryUser([&] {
      prompts->ExpectContaining(QStringLiteral("Unable to open: "));
      return gDB().OpenDB(dir) ? 4 : 0;
    });
    // Modes are restored before the expectations, so a failing case still leaves both folders
    // writable for the next case and for cleanup.
    for (const QString& folder : {testenv::TempRoot(), dir}) chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown, QStringLiteral("Unable to open: ") + c.shown);
  }
  // The version table lies directly in the database folder, so the second case's message names a
  // file inside dir.
  EXPECT_TRUE(version.startsWith(dir + QLatin1Char('/')));
}

// A folder whose file system grants no locks: one box names it and says so. The open
// runs in a child under a preloaded library that refuses every lock (NoLocksChild).
TEST_F(OpenTest, AFolderGrantingNoLocksIsNamedInOneBoxSayingSo) {
  // Runs only OpenTest.NoLocksChild under NETMOUNT_SHIM in "nolock" mode. Exit code 0 means every
  // check in the child passed.
  EXPECT_EQ(proctest::Wait(proctest::RunTestUnder(NETMOUNT_SHIM, "nolock", "OpenTest.NoLocksChild")), 0);
}

TEST_F(OpenTest, NoLocksChild) {
  // Does its work only when STOVREL_NETSHIM is "nolock"; otherwise it skips and names the test
  // that launches it.
  if (qEnvironmentVariable("STOVREL_NETSHIM") != QLatin1String("nolock")) GTEST_SKIP() << "run by AFolderGrantingNoLocksIsNamedInOneBoxSayingSo";
  const QString dir = testenv::NewTempDir(QStringLiteral("db"));
  prompts->ExpectContaining(QStringLiteral("Unable to create a database in: "));
  EXPECT_FALSE(gDB().NewDB(dir));
  // Exactly one box is shown, naming the folder and the lack of locks.
  EXPECT_EQ(prompts->Texts(), QStringList{QStringLiteral("Unable to create a database in: ") + dir +
                                          QStringLiteral("\n\nThe file system of this folder grants no locks, which "
                                                         "the program needs to keep several users' changes apart. Use "
                                                         "a folder on a local disk, or on a share whose server grants "
                                                         "locks.")});
  // Hidden files are counted too. The folder must stay empty, so the lock failure is met before
  // anything is written.
  EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
      << "nothing written";
}

TEST_F(OpenTest, NewDatabaseWithATemplateMissingShowsTheErrorAndKeepsTheCopies) {
  // The program folder gets only three templates. NewDB copies them into dir as .cdx and .dbf,
  // then fails on a template it cannot find.
  const QString programDir = testenv::NewTempDir(QStringLiteral("prog"));
  for (const char* name : {"svlid.cd_", "svlid.db_", "svlprod.cd_"}) {
    ASSERT_TRUE(QFile::copy(rt::App::Path() + QLatin1Char('/') + QLatin1String(name),
                            programDir + QLatin1Char('/') + QLatin1String(name)));
  }
  rt::App::SetPath(programDir);
  const QString dir = testenv::NewTempDir();
  prompts->ExpectContaining(QStringLiteral(" was generated by "));
  EXPECT_FALSE(gDB().NewDB(dir));
  EXPECT_EQ(prompts->Last().title, QStringLiteral("Error"));
  // The box is titled Error and carries error number 53 from Stovrel.
  EXPECT_THAT(prompts->Last().text.toStdString(), HasSubstr("Error #  53 was generated by Stovrel\r"));
  // The copies already made are left in dir after the failure.
  EXPECT_THAT(QDir(dir).entryList(QDir::Files), ElementsAreArray({"svlid.cdx", "svlid.dbf", "svlprod.cdx"}));
  EXPECT_FALSE(gDB().IsOpen());
}

TEST_F(OpenTest, ADatabaseOfAnotherVersionIsRefused) {
  const QString dir = OpenNewDatabase();
  // Storing version 7 makes the next OpenDB refuse the folder with a message naming that version.
  ASSERT_TRUE(gDB().SetDBVer(7));
  gDB().CloseDB();
  prompts->ExpectContaining(QStringLiteral("version 7"));
  EXPECT_FALSE(gDB().OpenDB(dir));
  EXPECT_FALSE(gDB().IsOpen());
}

TEST_F(OpenTest, PathsAndDataFilesFollowTheFolders) {
  OpenNewDatabase();
  // The program path is changed after opening. Clean index paths follow it, while data and index
  // paths follow DBPath.
  rt::App::SetPath(QStringLiteral("/opt/stovrel"));
  const QString db = gDB().DBPath();
  const QList<clsDBFile> files = gDB().DataFilePaths();
  // Five entries, sorted by table name; svluser is not among them, and none has a clean data path.
  ASSERT_EQ(files.size(), 5);
  const char* tables[] = {"svlcat", "svlid", "svlparam", "svlprod", "svltran"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(files[i].dataFilePath, db + "/" + tables[i] + ".dbf");
    EXPECT_EQ(files[i].indexFilePath, db + "/" + tables[i] + ".cdx");
    EXPECT_EQ(files[i].cleanIndexPath, QStringLiteral("/opt/stovrel/") + tables[i] + ".cd_");
    EXPECT_TRUE(files[i].cleanDataPath.isEmpty());
  }
  EXPECT_EQ(gDB().RptColTable(), db + "/svlrepcols.dbf");
  // The default path is SVLData under the home folder, whatever database is open.
  EXPECT_EQ(gDB().DBDefaultPath(), QDir::homePath() + QStringLiteral("/SVLData"));
}

}  // namespace
