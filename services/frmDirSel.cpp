/*
 * A dialog for choosing a folder: a drive combo box feeds a list of folders, and double-clicking a
 * row reopens the list at that row's folder. Each row keeps its full path in the item's
 * Qt::UserRole data. SetPath rebuilds the list from the open folder's ancestors, root first,
 * followed by its sub-folders. Init picks a drive by the path's first letter and then opens the
 * path. OK stores the current row's path in m_sDir and sets m_OK; Cancel clears m_OK.
 */
#include "services/frmDirSel.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/controls/RowInView.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/Prompt.h"
#include "services/TrappedSlot.h"

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent) {
  ConnectTrapped(
      this, &QListWidget::itemDoubleClicked, this,
      [this](QListWidgetItem* item) { SetPath(item->data(Qt::UserRole).toString()); },
      QStringLiteral("DirListBox_DblClick"));
}

// Returns false and leaves the rows and path_ unchanged when the path is empty, not a folder or
// unreadable. For example, "C:/data/x" gives the rows "C:/", "  data" and "    x", then x's
// sub-folders indented six spaces, with "x" as the current row.
bool DirListBox::SetPath(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isDir() || !info.isReadable()) return false;
  // One clean absolute form, so the ancestor walk and path_ never carry "." or ".." parts.
  const QString open = QDir::cleanPath(info.absoluteFilePath());
  clear();
  // Ancestors, root first, indented by depth; then the open folder's sub-folders.
  QStringList chain;
  for (QDir d(open);;) {
    chain.prepend(d.absolutePath());
    // Ends the walk at the root, or wherever cdUp fails.
    if (d.isRoot() || !d.cdUp()) break;
  }
  int depth = 0;
  for (const QString& folder : chain) {
    // The root row shows its whole path, since its file name would be empty.
    const QString name = depth == 0 ? folder : QFileInfo(folder).fileName();
    auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
    item->setData(Qt::UserRole, folder);
    ++depth;
  }
  // The last ancestor row is the open folder itself.
  const int openRow = count() - 1;
  const QStringList subs =
      QDir(open).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& sub : subs) {
    auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + sub, this);
    item->setData(Qt::UserRole, QDir(open).filePath(sub));
  }
  // path_ changes only after a successful rebuild.
  path_ = open;
  setCurrentRow(openRow);
  return true;
}

// Gives an empty string for a row that does not exist, such as -1 when no row is current.
QString DirListBox::List(int index) const {
  const QListWidgetItem* entry = item(index);
  return entry != nullptr ? entry->data(Qt::UserRole).toString() : QString();
}

frmDirSel::frmDirSel(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDirSel"));
  setWindowTitle(QStringLiteral("Directory Selection"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  DriveLB = new QComboBox(this);
  DriveLB->setObjectName(QStringLiteral("DriveLB"));
  for (const QFileInfo& drive : QDir::drives()) DriveLB->addItem(drive.absoluteFilePath());
  DirSel = new DirListBox(this);
  DirSel->setObjectName(QStringLiteral("DirSel"));
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);
  lblMsg = ui::PlainLabel(QString(), this);
  lblMsg->setObjectName(QStringLiteral("lblMsg"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Drive:"), this));
  layout->addWidget(DriveLB);
  layout->addWidget(
      new QLabel(QStringLiteral("TIP: Choose drive to view available directories below"), this));
  layout->addWidget(new QLabel(QStringLiteral("Directory:"), this));
  layout->addWidget(DirSel);
  layout->addWidget(
      new QLabel(QStringLiteral("TIP: Double-click on a folder to change directory"), this));
  layout->addWidget(lblMsg);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  layout->addLayout(buttons);

  ConnectTrapped(DriveLB, &QComboBox::currentIndexChanged, this, &frmDirSel::DriveLB_Change,
                 QStringLiteral("frmDirSel_DriveLB_Change"));
  ConnectClicks(this, {{cmdOK, &frmDirSel::cmdOK_Click},
                       {cmdCancel, &frmDirSel::cmdCancel_Click}});
  // The signal was connected after the drives were added, so the first fill needs this explicit
  // call.
  DriveLB_Change();
}

void frmDirSel::Init(const QString& sInitDir) {
  const QString letter = sInitDir.left(1).toUpper();
  for (int i = 0; i < DriveLB->count(); ++i) {
    // Changing the index fills the list with that drive's root first; SetPath below then replaces
    // it, and if SetPath fails the drive's listing stays.
    if (DriveLB->itemText(i).startsWith(letter, Qt::CaseInsensitive)) {
      DriveLB->setCurrentIndex(i);
      break;
    }
  }
  DirSel->SetPath(sInitDir);
}

void frmDirSel::DriveLB_Change() {
  // Shown again first, so a list hidden after an earlier failed drive returns once a drive opens.
  DirSel->setVisible(true);
  if (DriveLB->currentIndex() < 0 || DirSel->SetPath(DriveLB->currentText())) return;
  DirSel->setVisible(false);
  ui::MsgBox(QStringLiteral("Drive is not accessible or does not contain any media!"));
}

void frmDirSel::cmdOK_Click() {
  ctl::ShowRow(*DirSel, DirSel->currentRow());
  m_OK = true;
  m_sDir = DirSel->List(DirSel->currentRow());
  accept();
}

void frmDirSel::cmdCancel_Click() {
  m_OK = false;
  reject();
}
