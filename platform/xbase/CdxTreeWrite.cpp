// Changes of one tree: insert with page split, remove with merge of small leaves,
// release of emptied pages to the file's free list and reuse from it (and from the
// tag's own), pages a held run left behind kept for the next one.
#include "platform/xbase/CdxTree.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace xb::cdx {

namespace {
constexpr size_t kUsualDepth = 4;  // levels of a tree of a few million keys

void PutCounter(uint8_t* p, uint32_t v, bool bigEndian) {
  if (bigEndian) PutBE32(p, v);
  else PutLE32(p, v);
}
}  // namespace

Status Tree::WriteFailed() const { return Status::System(Code::kIo, "cannot write " + file_->path()); }

Status Tree::Write(uint32_t page, const std::shared_ptr<Node>& n) {
  uint8_t buf[kPageSize];
  if (n->image.size() == kPageSize) {
    // Its entries as last written (a sibling link or the root mark changed): that page
    // with the fields before the entries put in anew.
    std::memcpy(buf, n->image.data(), kPageSize);
    PutLE16(buf, n->attr);
    PutLE32(buf + 4, n->left);
    PutLE32(buf + 8, n->right);
  } else if (!EncodeNode(*n, filler_, buf)) {
    return Corrupt("a page overflowed while being written");
  }
  return WriteEncoded(page, n, buf);
}

// n is the node the cache holds for page: loaded from it, or cached by Allocate.
Status Tree::WriteEncoded(uint32_t page, const std::shared_ptr<Node>& n, const uint8_t* buf) {
  changed_ = true;
  NoteDeferred(page);
  if (n->leaf()) n->image.assign(buf, buf + kPageSize);
  else n->image.clear();
  if (!file_->WriteAt(page, buf, kPageSize)) {
    n->image.clear();
    return WriteFailed();
  }
  return Status::Ok();
}

Status Tree::PopFree(uint32_t* page) {
  *page = free_;
  if (free_ == kNone) return Status::Ok();
  uint32_t next = kNone;
  const auto known = std::find_if(releasedLinks_.begin(), releasedLinks_.end(),
                                  [&](const auto& r) { return r.first == free_; });
  if (known != releasedLinks_.end()) {
    next = known->second;
    releasedLinks_.erase(known);
  } else {
    uint8_t link[4];
    if (!PageInFile(free_) || !file_->ReadAt(free_, link, sizeof link)) return Corrupt("the free page list is broken");
    next = GetLE32(link);
    if (next == 0) next = kNone;
  }
  if (next != kNone && (!PageInFile(next) || next == free_)) return Corrupt("the free page list is broken");
  free_ = next;
  return Status::Ok();
}

Status Tree::WriteFreeHead() {
  uint8_t head[4];
  PutLE32(head, free_);
  if (!file_->WriteAt(header_ + 4, head, sizeof head)) return WriteFailed();
  diskFree_ = free_;
  return Status::Ok();
}

Status Tree::Allocate(const std::shared_ptr<Node>& node, uint32_t* page, bool pastEnd) {
  const bool held = file_->deferring();
  // A kept or free page taken by held writes is written after the header (which
  // unlinks a free one: DeferredOrder); a new root goes past the end, as that header
  // names it.
  if (held && !pastEnd && TakeKept(page)) {
    newPages_.push_back(*page);
    takenPages_.push_back(*page);
    cache_.Put(*page, node);
    changed_ = true;
    return Status::Ok();
  }
  if (!(held && pastEnd)) {
    // The tag's own list (earlier versions freed pages there), then the file's, whose
    // head is written at once: held, its block goes out first (FlushBatch).
    Status s = PopFree(page);
    if (s.ok() && *page == kNone && fileList_) {
      s = fileList_->PopFree(page);
      if (s.ok() && *page != kNone) s = fileList_->WriteFreeHead();
    }
    if (!s.ok()) return s;
    if (*page != kNone) {
      if (held) {
        newPages_.push_back(*page);
        takenPages_.push_back(*page);
      }
      cache_.Put(*page, node);
      changed_ = true;
      return Status::Ok();
    }
  }
  if (allocEnd_ == 0) {
    const uint64_t size = file_->Size();
    if (size < kHeaderSize) return Status(Code::kIo, "cannot read the size of " + file_->path());
    allocEnd_ = (size + kPageSize - 1) / kPageSize * kPageSize;
  }
  if (allocEnd_ > 0xFFFFFFFFull - 2 * kPageSize) return Status(Code::kIo, file_->path() + " is full");
  *page = uint32_t(allocEnd_);
  allocEnd_ += kPageSize;
  if (held) newPages_.push_back(*page);
  cache_.Put(*page, node);
  return Status::Ok();
}

bool Tree::Taken(uint32_t page) const { return std::find(newPages_.begin(), newPages_.end(), page) != newPages_.end(); }

bool Tree::MaxMoved(const std::vector<PathStep>& path, size_t level, const Node& node) {
  if (level == 0 || node.count() == 0) return false;
  const PathStep& up = path[level - 1];
  return !SameEntry(*up.node, up.child, node, node.count() - 1);
}

Status Tree::MoveForChange(std::vector<PathStep>& path, size_t level, uint32_t* page,
                           const std::shared_ptr<Node>& node) {
  if (!file_->deferring() || level == 0 || Taken(*page)) return Status::Ok();
  const uint32_t old = *page;
  if (Status s = Allocate(node, page); !s.ok()) return s;
  cache_.Erase(old);
  // Changed earlier in this run: it stays as it is on disk until it is released.
  if (!file_->KeepDisk(old, kPageSize)) return WriteFailed();
  orphans_.push_back(old);
  if (node->left != kNone) {
    if (Status s = Relink(node->left, false, *page); !s.ok()) return s;
  }
  if (node->right != kNone) {
    if (Status s = Relink(node->right, true, *page); !s.ok()) return s;
  }
  path[level - 1].node->children[path[level - 1].child] = *page;
  return Status::Ok();
}

Status Tree::ReleaseOrphans() {
  // A handle's first run keeps nothing: it may be its only one (a save opens the
  // table, writes and closes it), and kept pages cost a lock at the close.
  const bool keep = std::exchange(flushedBefore_, true);
  // A new root first: the old one may be among the pages left behind.
  if (root_ != diskRoot_) {
    if (Status s = WriteHeader(); !s.ok()) {
      orphans_.clear();
      Forget();
      return s;
    }
  }
  if (orphans_.empty()) return Status::Ok();
  std::sort(orphans_.begin(), orphans_.end());
  orphans_.erase(std::unique(orphans_.begin(), orphans_.end()), orphans_.end());
  std::erase_if(orphans_, [&](uint32_t page) { return keep && kept_.size() < kKeptPages && Keep(page); });
  const Status s = ReleaseAll(orphans_);
  orphans_.clear();
  return s;
}

Status Tree::ReleaseAll(const std::vector<uint32_t>& pages) {
  if (pages.empty()) return Status::Ok();
  Status s;
  for (const uint32_t page : pages) {
    if (s.ok()) s = Release(page);
  }
  if (s.ok()) s = fileList_ ? fileList_->WriteFreeHead() : WriteHeader();
  if (!s.ok()) {
    Forget();
    if (fileList_) fileList_->Forget();
  }
  return s;
}

bool Tree::Keep(uint32_t page) {
  KeptPage& k = kept_.emplace_back();
  k.page = page;
  if (file_->ReadAt(page, k.bytes.data(), kPageSize)) return true;
  kept_.pop_back();
  return false;
}

bool Tree::TakeKept(uint32_t* page) {
  if (!keptChecked_) {
    uint8_t buf[kPageSize];
    std::erase_if(kept_, [&](const KeptPage& k) {
      return !PageInFile(k.page) || !file_->ReadAt(k.page, buf, kPageSize) ||
             std::memcmp(buf, k.bytes.data(), kPageSize) != 0;
    });
    keptChecked_ = true;
  }
  if (kept_.empty()) return false;
  *page = kept_.back().page;
  kept_.pop_back();
  return true;
}

Status Tree::ReleaseKept() {
  std::vector<uint32_t> pages;
  for (uint32_t page; TakeKept(&page);) pages.push_back(page);
  std::sort(pages.begin(), pages.end());
  return ReleaseAll(pages);
}

Status Tree::Release(uint32_t page) {
  // Onto the file's list, where other programs take pages from.
  Tree& list = fileList_ ? *fileList_ : *this;
  uint8_t buf[kPageSize] = {};
  PutLE32(buf, list.free_);
  changed_ = true;
  if (!file_->WriteAt(page, buf, sizeof buf)) return WriteFailed();
  cache_.Erase(page);
  if (list.releasedLinks_.size() == kKnownLinks) list.releasedLinks_.clear();
  list.releasedLinks_.emplace_back(page, list.free_);
  list.free_ = page;
  return Status::Ok();
}

Status Tree::Relink(uint32_t page, bool setLeft, uint32_t value) {
  std::shared_ptr<Node> n;
  if (Status s = Load(page, &n); !s.ok()) return s;
  if (value != kNone) {
    // A change meets its neighbours here: a link that leads out of the level's order (a
    // loop, a page of another level) is damage, which relinking would spread.
    std::shared_ptr<Node> v;
    if (Status s = Load(value, &v); !s.ok()) return s;
    const Node& lo = setLeft ? *v : *n;
    const Node& hi = setLeft ? *n : *v;
    if (n->leaf() != v->leaf() ||
        (n->leaf() && lo.count() && hi.count() &&
         CompareEntry(lo, lo.count() - 1, hi.key(0), hi.recnos[0]) >= 0)) {
      return Corrupt("page " + std::to_string(page) + " and its neighbour " + std::to_string(value) + " are out of order");
    }
  }
  (setLeft ? n->left : n->right) = value;
  if (file_->deferring()) relinked_.push_back(page);
  return Write(page, n);
}

void Tree::NoteDeferred(uint32_t page) {
  if (file_->deferring()) deferredPages_.push_back(page);
}

Status Tree::DeferredOrder(std::vector<uint64_t>* order) {
  std::sort(deferredPages_.begin(), deferredPages_.end());
  deferredPages_.erase(std::unique(deferredPages_.begin(), deferredPages_.end()), deferredPages_.end());
  // The header first (it unlinks the free pages taken), then those pages: nothing on
  // disk leads to them before the pages ranked below are written. Pages left behind
  // stay as they are on disk.
  order->push_back(header_);
  const auto listed = [](const std::vector<uint32_t>& pages, uint32_t page) {
    return std::find(pages.begin(), pages.end(), page) != pages.end();
  };
  for (const uint32_t page : takenPages_) order->push_back(page);
  std::erase_if(deferredPages_,
                [&](uint32_t page) { return listed(takenPages_, page) || listed(orphans_, page); });
  // One page (an insert into a leaf that kept its greatest entry): nothing to rank.
  if (deferredPages_.size() <= 1) {
    for (const uint32_t page : deferredPages_) order->push_back(page);
    ForgetDeferred();
    return Status::Ok();
  }
  std::vector<Ranked>& ranked = ranked_;  // its room kept for the next change
  ranked.clear();
  for (const uint32_t page : deferredPages_) {
    std::shared_ptr<Node> n;
    if (Status s = Load(page, &n); !s.ok()) return s;
    Ranked r{0, n, page, n->leaf() && std::find(relinked_.begin(), relinked_.end(), page) == relinked_.end()};
    for (std::shared_ptr<Node> down = n; !down->leaf();) {
      if (r.height++ > kMaxDepth || down->count() == 0) return Corrupt("child pages form a loop");
      if (Status s = Load(down->children[0], &down); !s.ok()) return s;
    }
    ranked.push_back(std::move(r));
  }
  ForgetDeferred();
  // Pages written in place keep their greatest entry (one that changes moved to a new
  // page, written before), so a descent finds every entry in any order of them. The
  // order serves the sibling chains: the pages whose links change and the parents
  // first, by greatest entry, a page before its parent, so that the neighbours of a
  // moved page link to it just before the parent that switches to it (a parent and
  // its children's links disagree only between those writes); then the leaves whose
  // entries alone change, in key order. An emptied page first.
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.late != b.late) return b.late;
    const Node &x = *a.node, &y = *b.node;
    if (x.count() == 0 || y.count() == 0) return x.count() < y.count() || (x.count() == y.count() && a.height < b.height);
    if (const int c = CompareEntry(x, x.count() - 1, y.key(y.count() - 1), y.recnos.back()); c != 0) return c < 0;
    return a.height < b.height;
  });
  for (const Ranked& r : ranked) order->push_back(r.page);
  ranked.clear();
  return Status::Ok();
}

Status Tree::WriteHeader() {
  // Held writes go out with the header first (it unlinks the free pages they take),
  // so it keeps naming the root on disk: a new root may lead to pages written after
  // it. The new root is named once they are all written (ReleaseOrphans).
  const uint32_t root = file_->deferring() ? diskRoot_ : root_;
  uint8_t h[12];
  PutLE32(h, root);
  PutLE32(h + 4, free_);
  PutCounter(h + 8, counter_ + 1, bigEndianCounter_);
  if (!file_->WriteAt(header_, h, sizeof h)) return WriteFailed();
  ++counter_;
  diskRoot_ = root;
  diskFree_ = free_;
  return Status::Ok();
}

Status Tree::Replace(uint32_t root) {
  CheckState st;
  const bool sound = Walk(&st).ok();
  std::vector<uint32_t> old;
  for (const auto& level : sound ? st.levels : decltype(st.levels){}) {
    for (const auto& l : level) old.push_back(l.page);
  }
  DropCache();
  allocEnd_ = 0;
  root_ = root;
  if (!sound) free_ = kNone;
  if (Status s = WriteHeader(); !s.ok()) return s;
  std::sort(old.begin(), old.end());
  return ReleaseAll(old);
}

Status Tree::BumpCounter() {
  uint8_t c[4];
  PutCounter(c, counter_ + 1, bigEndianCounter_);
  if (!file_->WriteThrough(header_ + 8, c, sizeof c)) return WriteFailed();
  ++counter_;
  return Status::Ok();
}

Status Tree::FinishChange(Status s) {
  allocEnd_ = 0;
  Status h;
  if (changed_) {
    changed_ = false;
    gen_ = ++*gens_;
    // The pages released are written: the file's list may name them now.
    if (fileList_ && fileList_->free_ != fileList_->diskFree_) h = fileList_->WriteFreeHead();
    if (h.ok() && (!held_ || root_ != diskRoot_ || free_ != diskFree_)) h = WriteHeader();
  }
  if (!s.ok() || !h.ok()) {
    // Pages in memory may differ from the file now: read everything again next time.
    DropCache();
    loaded_ = false;
  }
  return s.ok() ? h : s;
}

// The node at depth level changed; make each parent's entry for it its greatest entry,
// as far up as the greatest entry changes. The parents are written one after another,
// bottom up; those that follow each other in the file (the upper levels of a rebuilt
// tree) go in one write.
Status Tree::FixSeparators(std::vector<PathStep>& path, size_t level, const Node& changed) {
  std::vector<uint8_t>& run = separatorRun_;  // its room kept for the next change
  run.clear();
  uint32_t runStart = 0;
  const auto writeRun = [&] {
    if (run.empty() || file_->WriteAt(runStart, run.data(), run.size())) return Status::Ok();
    return WriteFailed();
  };
  const Node* c = &changed;
  for (size_t i = level; i-- > 0;) {
    if (c->count() == 0) break;
    Node& p = *path[i].node;
    const size_t ci = path[i].child, last = c->count() - 1;
    if (SameEntry(p, ci, *c, last)) break;
    p.SetEntry(ci, c->key(last), c->recnos[last]);
    const bool moved = ci + 1 == p.count();  // p's greatest entry: its parent's changes too
    if (moved && i > 0 && file_->deferring()) {
      if (Status s = writeRun(); !s.ok()) return s;
      run.clear();
      if (Status s = MoveForChange(path, i, &path[i].page, path[i].node); !s.ok()) return s;
    }
    uint8_t buf[kPageSize];
    if (!EncodeNode(p, filler_, buf)) {
      writeRun();
      return Corrupt("a page overflowed while being written");
    }
    changed_ = true;
    p.image.clear();
    NoteDeferred(path[i].page);
    if (!run.empty() && path[i].page != runStart + run.size()) {
      if (Status s = writeRun(); !s.ok()) return s;
      run.clear();
    }
    if (run.empty()) runStart = path[i].page;
    run.insert(run.end(), buf, buf + kPageSize);
    if (!moved) break;
    c = &p;
  }
  return writeRun();
}

Status Tree::SplitAndWrite(std::vector<PathStep>& path, size_t level, uint32_t page,
                           const std::shared_ptr<Node>& node, bool leftHeavy) {
  Node& n = *node;
  const size_t k = n.leaf() ? LeafSplitPoint(n, filler_, leftHeavy)
                            : (leftHeavy ? n.count() - 1 : n.count() / 2);
  if (k == 0 || k >= n.count()) return Corrupt("a page cannot be split");
  auto right = std::make_shared<Node>();
  right->attr = uint16_t(n.attr & ~kAttrRoot);
  right->keyLen = keyLen_;
  n.MoveTail(k, right.get());
  uint32_t rightPage;
  if (Status s = Allocate(right, &rightPage); !s.ok()) return s;
  // Held writes leave a page that is on disk as it is: its first half goes to a new
  // page too, and the parent's one write routes to both halves in place of it. A
  // descent then meets the page whole, or both halves; never a separator that a half
  // left behind (other programs refuse those), nor entries it cannot reach.
  const uint32_t old = page;
  if (file_->deferring() && !Taken(page)) {
    if (Status s = Allocate(node, &page); !s.ok()) return s;
    cache_.Erase(old);
    // Changed earlier in this batch: it stays as it is on disk until it is released.
    if (!file_->KeepDisk(old, kPageSize)) return WriteFailed();
    orphans_.push_back(old);
    if (n.left != kNone) {
      if (Status s = Relink(n.left, false, page); !s.ok()) return s;
    }
  }
  right->left = page;
  right->right = n.right;
  if (n.right != kNone) {
    if (Status s = Relink(n.right, true, rightPage); !s.ok()) return s;
  }
  n.right = rightPage;
  n.attr = uint16_t(n.attr & ~kAttrRoot);
  if (Status s = Write(page, node); !s.ok()) return s;
  if (Status s = Write(rightPage, right); !s.ok()) return s;

  if (level == 0) {  // the root split: a new root above the two halves
    auto root = std::make_shared<Node>();
    root->attr = kAttrRoot;
    root->keyLen = keyLen_;
    root->Insert(0, n.key(n.count() - 1), n.recnos.back(), page);
    root->Insert(1, right->key(right->count() - 1), right->recnos.back(), rightPage);
    uint32_t rootPage;
    if (Status s = Allocate(root, &rootPage, true); !s.ok()) return s;
    if (Status s = Write(rootPage, root); !s.ok()) return s;
    root_ = rootPage;
    return Status::Ok();
  }
  PathStep& up = path[level - 1];
  Node& p = *up.node;
  p.SetEntry(up.child, n.key(n.count() - 1), n.recnos.back());
  p.children[up.child] = page;
  p.Insert(up.child + 1, right->key(right->count() - 1), right->recnos.back(), rightPage);
  const bool atEnd = up.child + 2 == p.count();
  if (p.count() > InteriorCapacity(keyLen_)) return SplitAndWrite(path, level - 1, up.page, up.node, atEnd);
  if (MaxMoved(path, level - 1, p)) {
    if (Status s = MoveForChange(path, level - 1, &up.page, up.node); !s.ok()) return s;
  }
  if (Status s = Write(up.page, up.node); !s.ok()) return s;
  return FixSeparators(path, level - 1, p);
}

Status Tree::Insert(const uint8_t* key, uint32_t recno, bool unique) {
  if (unique) {
    Pos p;
    if (Status s = Seek({key, keyLen_, 0, false}, &p); !s.ok()) return s;
    if (p.valid() && std::memcmp(p.leaf->key(p.index), key, keyLen_) == 0) {
      return Status(Code::kInvalid, "the key is already in the unique tag");
    }
  }
  // The path's room is kept for the next change; its nodes are let go on return.
  std::vector<PathStep>& path = path_;
  const struct LetGo {
    std::vector<PathStep>& path;
    ~LetGo() { path.clear(); }
  } letGo{path};
  path.clear();
  path.reserve(kUsualDepth);
  Pos leaf;
  if (Status s = Descend({key, keyLen_, recno, false}, &path, &leaf); !s.ok()) return s;
  Node& n = *leaf.leaf;
  if (leaf.index < n.count() && CompareEntry(n, leaf.index, key, recno) == 0) {
    return Status(Code::kInvalid, "the entry is already in the tag");
  }
  // The page as last written, if known, gives the bytes of the entries that stay as they were.
  std::vector<uint8_t> before;
  before.swap(n.image);
  n.Insert(leaf.index, key, recno, 0);
  const bool atEnd = leaf.index + 1 == n.count();
  Status s;
  // Encoding fails exactly when the entries do not fit one page.
  uint8_t buf[kPageSize];
  const bool fits = (before.size() == kPageSize && EncodeLeafInsert(n, leaf.index, before.data(), filler_, buf)) ||
                    EncodeNode(n, filler_, buf);
  n.image.swap(before);  // its storage, for the page written next
  n.image.clear();
  if (fits) {
    if (MaxMoved(path, path.size(), n)) s = MoveForChange(path, path.size(), &leaf.page, leaf.leaf);
    if (s.ok()) s = WriteEncoded(leaf.page, leaf.leaf, buf);
    if (s.ok()) s = FixSeparators(path, path.size(), n);
  } else {
    s = SplitAndWrite(path, path.size(), leaf.page, leaf.leaf, atEnd);
  }
  return FinishChange(s);
}

Status Tree::LinkPast(const Node& n) {
  if (n.left != kNone) {
    if (Status s = Relink(n.left, false, n.right); !s.ok()) return s;
  }
  if (n.right == kNone) return Status::Ok();
  return Relink(n.right, true, n.left);
}

Status Tree::Unlink(uint32_t page, const Node& n) {
  if (Status s = LinkPast(n); !s.ok()) return s;
  return Release(page);
}

// The node at depth level (not the root) has no entries left: drop its entry from the
// parent, and the parent's in turn when it empties. Freed, with the separators above
// fixed; or, with detach, its neighbours only linked past it: the page is neither
// written nor given to the free list, so a reader that reached it before the parent's
// write finds its old entries and links there (unused until the index is rebuilt).
Status Tree::DropEmpty(std::vector<PathStep>& path, size_t level, uint32_t page, const Node& n, bool detach) {
  if (Status s = detach ? LinkPast(n) : Unlink(page, n); !s.ok()) return s;
  if (detach) {
    cache_.Erase(page);
    if (!file_->KeepDisk(page, kPageSize)) return WriteFailed();
    orphans_.push_back(page);
  }
  PathStep& up = path[level - 1];
  Node& p = *up.node;
  p.Erase(up.child);
  if (p.count() == 0) {
    if (level - 1 > 0) return DropEmpty(path, level - 1, up.page, p, detach);
    p.attr = kAttrRoot | kAttrLeaf;  // the tree is empty: the root is an empty leaf
    p.children.clear();
    return Write(up.page, up.node);
  }
  if (detach && MaxMoved(path, level - 1, p)) {
    if (Status s = MoveForChange(path, level - 1, &up.page, up.node); !s.ok()) return s;
  }
  if (Status s = Write(up.page, up.node); !s.ok()) return s;
  return FixSeparators(path, level - 1, p);
}

// Joins a small leaf with its right neighbour under the same parent when both fit one page.
Status Tree::MergeRight(std::vector<PathStep>& path, const Pos& leaf) {
  PathStep& up = path.back();
  Node& p = *up.node;
  if (up.child + 1 >= p.count()) return Status::Ok();
  const uint32_t rightPage = p.children[up.child + 1];
  std::shared_ptr<Node> right;
  if (Status s = Load(rightPage, &right); !s.ok()) return s;
  if (!right->leaf() || right->left != leaf.page) return Corrupt("leaf links disagree");
  Node joined = *leaf.leaf;
  Node tail = *right;
  tail.MoveTail(0, &joined);
  if (LeafBytes(joined, 0, joined.count(), filler_) > kPageSize) return Status::Ok();
  joined.right = right->right;
  *leaf.leaf = std::move(joined);
  if (Status s = Unlink(rightPage, *right); !s.ok()) return s;
  // Unlink pointed the left neighbour (this leaf) past the freed page in the cache
  // copy; keep the merged entries and that link.
  leaf.leaf->right = right->right;
  p.Erase(up.child + 1);
  const Node& n = *leaf.leaf;
  p.SetEntry(up.child, n.key(n.count() - 1), n.recnos.back());
  if (Status s = Write(leaf.page, leaf.leaf); !s.ok()) return s;
  if (Status s = Write(up.page, up.node); !s.ok()) return s;
  return FixSeparators(path, path.size() - 1, p);
}

Status Tree::CollapseRoot() {
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) return Corrupt("child pages form a loop");
    std::shared_ptr<Node> root;
    if (Status s = Load(root_, &root); !s.ok()) return s;
    if (root->leaf() || root->count() != 1) return Status::Ok();
    const uint32_t childPage = root->children[0];
    std::shared_ptr<Node> child;
    if (Status s = Load(childPage, &child); !s.ok()) return s;
    child->attr |= kAttrRoot;
    child->left = child->right = kNone;
    if (Status s = Write(childPage, child); !s.ok()) return s;
    if (Status s = Release(root_); !s.ok()) return s;
    root_ = childPage;
  }
}

Status Tree::Remove(const uint8_t* key, uint32_t recno) {
  std::vector<PathStep> path;
  path.reserve(kUsualDepth);
  Pos leaf;
  if (Status s = Descend({key, keyLen_, recno, false}, &path, &leaf); !s.ok()) return s;
  Node& n = *leaf.leaf;
  if (leaf.index >= n.count() || CompareEntry(n, leaf.index, key, recno) != 0) {
    return Status(Code::kNotFound, "the entry is not in the tag");
  }
  n.Erase(leaf.index);
  Status s;
  if (file_->deferring()) {
    // Held writes: a leaf whose greatest entry goes moves to another page (its parent's
    // one write switches to it), an emptied one is detached, nothing is merged; the
    // pages left behind are released after the flush.
    if (n.count() == 0 && !path.empty()) {
      s = DropEmpty(path, path.size(), leaf.page, n, true);
    } else {
      if (MaxMoved(path, path.size(), n)) s = MoveForChange(path, path.size(), &leaf.page, leaf.leaf);
      if (s.ok()) s = Write(leaf.page, leaf.leaf);
      if (s.ok()) s = FixSeparators(path, path.size(), n);
    }
    return FinishChange(s);
  }
  if (n.count() == 0 && !path.empty()) {
    s = DropEmpty(path, path.size(), leaf.page, n, false);
  } else {
    s = Write(leaf.page, leaf.leaf);
    if (s.ok()) s = FixSeparators(path, path.size(), n);
    if (s.ok() && !path.empty() && LeafBytes(n, 0, n.count(), filler_) <= kPageSize / 3) {
      s = MergeRight(path, leaf);
    }
  }
  if (s.ok()) s = CollapseRoot();
  return FinishChange(s);
}

}  // namespace xb::cdx
