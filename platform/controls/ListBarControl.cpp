/*
 * Keeps a header-button column and a QListWidget in step with the ListBarModel it owns. Each model
 * change arrives through the subscription made in the constructor and resyncs the headers, the
 * items, both or neither. SyncHeaders rebuilds the layout in group order and places the list right
 * under the open group's header. A header click opens its group through the model and emits
 * GroupClick. An item click, or Enter or Space on the current item, emits ItemClick with the key
 * stored in the item's kKeyRole data.
 */
#include "platform/controls/ListBarControl.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QPixmap>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ctl {

namespace {
// Role under which each row holds its model item's key; the click lambda and eventFilter read it
// back.
constexpr int kKeyRole = Qt::UserRole;
// Pixels of margin around the icon and caption, and between them.
constexpr int kPadding = 4;
}  // namespace

// Large items: the icon centred over the caption; small items: the icon left of
// the caption. Items span the list's width and captions wrap at word boundaries.
class ListBarControl::ItemDelegate : public QStyledItemDelegate {
 public:
  // Parented to the list, so Qt deletes the delegate with it.
  explicit ItemDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}
  // Set by SyncItems from the open group's view before the layout is redone; Arrange branches on
  // it.
  bool large = true;

  // Height of an item laid out at the viewport's width. With large icons of 32x32 and one 15 px
  // caption line: icon rows 4..35, caption top 40, bottom 54, hint height 55 + 4 = 59.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect rect(0, 0, std::max(1, list_->viewport()->width()), 0);
    const Layout layout = Arrange(option, index, rect);
    const int bottom = std::max(layout.icon.bottom(), layout.caption.bottom()) + 1;
    return {rect.width(), bottom + kPadding};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Text and icon are blanked so the style paints only the background and hover state; icon and
    // caption are then drawn where Arrange puts them.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.icon = QIcon();
    list_->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, list_);  // hover
    const Layout layout = Arrange(option, index, option.rect);
    index.data(Qt::DecorationRole).value<QIcon>().paint(painter, layout.icon);
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(layout.caption, layout.flags, index.data(Qt::DisplayRole).toString());
    painter->restore();
  }

 private:
  struct Layout {
    QRect icon;
    QRect caption;
    int flags;
  };

  // Fixes the caption's width first, then measures its wrapped height against that width. Small
  // items place the icon last, because it is centred on the caption's final height.
  Layout Arrange(const QStyleOptionViewItem& option, const QModelIndex& index,
                 const QRect& rect) const {
    const QSize iconSize = list_->iconSize();
    const QString caption = index.data(Qt::DisplayRole).toString();
    Layout out;
    if (large) {
      out.flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
      out.icon = QRect(rect.left() + (rect.width() - iconSize.width()) / 2, rect.top() + kPadding,
                       iconSize.width(), iconSize.height());
      out.caption = QRect(rect.left() + kPadding, out.icon.bottom() + 1 + kPadding,
                          std::max(1, rect.width() - 2 * kPadding), 0);
    } else {
      out.flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
      const int left = rect.left() + kPadding + iconSize.width() + kPadding;
      out.caption = QRect(left, rect.top() + kPadding,
                          std::max(1, rect.right() + 1 - kPadding - left), 0);
    }
    // A very tall bounding box, so the measured height of the wrapped caption is not cut short.
    const QRect bounds = option.fontMetrics.boundingRect(
        QRect(0, 0, out.caption.width(), 1 << 16), out.flags, caption);
    // A small caption is at least one icon high, so the row always fits its icon.
    out.caption.setHeight(std::max(bounds.height(), large ? 0 : iconSize.height()));
    if (!large) {
      out.icon = QRect(rect.left() + kPadding,
                       out.caption.top() + (out.caption.height() - iconSize.height()) / 2,
                       iconSize.width(), iconSize.height());
    }
    return out;
  }

  QListWidget* list_;
};

ListBarControl::ListBarControl(QWidget* parent)
    : QWidget(parent),
      layout_(new QVBoxLayout(this)),
      items_(new QListWidget(this)),
      delegate_(new ItemDelegate(items_)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  items_->setObjectName(QStringLiteral("itemList"));
  // Items act like buttons rather than selections; keyboard activation goes through eventFilter.
  items_->setSelectionMode(QAbstractItemView::NoSelection);
  items_->setFocusPolicy(Qt::TabFocus);
  items_->installEventFilter(this);
  items_->setMovement(QListView::Static);
  items_->setResizeMode(QListView::Adjust);
  items_->setFlow(QListView::TopToBottom);
  items_->setWrapping(false);
  items_->setWordWrap(true);
  items_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Shown only while a group is open; SyncHeaders decides.
  items_->setVisible(false);
  items_->setItemDelegate(delegate_);
  connect(items_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const QString key = item->data(kKeyRole).toString();
    emit ItemClick(key);
  });
  // The cookie is what the destructor hands back to Unsubscribe.
  cookie_ = model_.Subscribe([this](ListBarProperty property) { OnModelChanged(property); });
  SyncHeaders();
}

ListBarControl::~ListBarControl() { model_.Unsubscribe(cookie_); }

// Activation needs a current item. The key press is consumed so the list does not also handle it.
bool ListBarControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == items_ && event->type() == QEvent::KeyPress && items_->currentItem() != nullptr) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      emit ItemClick(items_->currentItem()->data(kKeyRole).toString());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QSize ListBarControl::sizeHint() const { return {140, 360}; }

// A group or current-group change alters which list is open, so both parts resync. Tab and picture
// properties have no widget counterpart here.
void ListBarControl::OnModelChanged(ListBarProperty property) {
  switch (property) {
    case ListBarProperty::Groups:
    case ListBarProperty::CurrentGroup:
      SyncHeaders();
      SyncItems();
      break;
    case ListBarProperty::ListItems:
    case ListBarProperty::LargeIcons:
    case ListBarProperty::SmallIcons:
      SyncItems();
      break;
    case ListBarProperty::Tabs:
    case ListBarProperty::CurrentTab:
    case ListBarProperty::Picture:
    case ListBarProperty::PictureFrames:
      break;
  }
}

// Buttons are trimmed or appended at the end to match the group count. The layout is then emptied
// and refilled in group order. CurrentGroup is 1-based, and 0 means no group is open.
void ListBarControl::SyncHeaders() {
  const auto count = static_cast<size_t>(model_.Groups().Count());
  while (headers_.size() > count) {
    QToolButton* gone = headers_.back();
    headers_.pop_back();
    layout_->removeWidget(gone);
    gone->hide();
    gone->deleteLater();  // it may be the button whose click is being handled
  }
  while (headers_.size() < count) {
    auto* header = new QToolButton(this);
    header->setObjectName(QStringLiteral("groupHeader%1").arg(headers_.size() + 1));
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    header->setCheckable(true);
    header->setFocusPolicy(Qt::TabFocus);
    connect(header, &QToolButton::clicked, this, [this, header] { HeaderClicked(header); });
    headers_.push_back(header);
  }

  while (layout_->count() > 0) delete layout_->takeAt(0);  // the widgets stay
  const int current = model_.CurrentGroup();
  for (size_t i = 0; i < headers_.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    headers_[i]->setText(model_.Groups().Item(index).Caption());
    headers_[i]->setChecked(index == current);
    headers_[i]->show();
    layout_->addWidget(headers_[i]);
    // Stretch factor 1 gives the open list all spare height under its header.
    if (index == current) layout_->addWidget(items_, 1);
  }
  items_->setVisible(current > 0);
  // With no open group, the stretch keeps the headers packed at the top.
  if (current == 0) layout_->addStretch(1);
  // Tab goes down the bar as it is laid out.
  for (int i = 1; i < layout_->count(); ++i) {
    QWidget* before = layout_->itemAt(i - 1)->widget();
    QWidget* after = layout_->itemAt(i)->widget();
    if (before != nullptr && after != nullptr) setTabOrder(before, after);
  }
}

// The button's position gives the 1-based group index. The key is read before the current group is
// changed.
void ListBarControl::HeaderClicked(QToolButton* header) {
  const auto found = std::find(headers_.begin(), headers_.end(), header);
  if (found == headers_.end()) return;
  const int index = static_cast<int>(found - headers_.begin()) + 1;
  const QString key = model_.Groups().Item(index).Key();
  model_.SetCurrentGroup(index);
  SyncHeaders();  // keeps a repeated click on the open header checked
  emit GroupClick(key);
}

QIcon ListBarControl::ItemIcon(int index, ListBarView view) const {
  const ListBarImageList& wanted =
      view == ListBarView::LargeIcons ? model_.LargeIcons() : model_.SmallIcons();
  const ListBarImageList& other =
      view == ListBarView::LargeIcons ? model_.SmallIcons() : model_.LargeIcons();
  for (const ListBarImageList* list : {&wanted, &other}) {
    if (index >= 1 && index <= list->Count()) return QIcon(QPixmap::fromImage(list->Picture(index)));
  }
  return {};
}

// Empties the list when no group is open. Otherwise the delegate's mode and the list's icon size
// follow the open group's view.
void ListBarControl::SyncItems() {
  const int current = model_.CurrentGroup();
  if (current == 0) {
    items_->clear();
    return;
  }
  const ListBarGroup& group = model_.Groups().Item(current);
  const ListBarItems& list = group.ListItems();
  const bool large = group.View() == ListBarView::LargeIcons;
  const ListBarImageList& images = large ? model_.LargeIcons() : model_.SmallIcons();
  delegate_->large = large;
  items_->setIconSize(QSize(images.ImageWidth(), images.ImageHeight()));

  // Items are updated in place when their number holds, so that a caption changed
  // from inside an item's click does not pull the clicked item away.
  if (items_->count() != list.Count()) {
    items_->clear();
    // Blank rows only; the loop below fills every one.
    for (int i = 0; i < list.Count(); ++i) items_->addItem(new QListWidgetItem);
  }
  for (int i = 1; i <= list.Count(); ++i) {
    const ListBarItem& item = list.Item(i);
    // Model items are numbered from 1, widget rows from 0.
    QListWidgetItem* row = items_->item(i - 1);
    row->setText(item.Caption());
    row->setToolTip(item.Text());
    row->setData(kKeyRole, item.Key());
    row->setIcon(ItemIcon(item.Icon(), group.View()));
  }
  items_->doItemsLayout();  // the size of every item may have changed with the view
}

}  // namespace ctl
