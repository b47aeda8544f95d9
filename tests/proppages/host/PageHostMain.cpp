// A small host of the property pages library, written as a host uses it: the library
// loaded by path, each page created by class id through the class factory, sited,
// given a list bar and activated in a window of the host.
//
//   qvpages_host show <library> <page index>   shows one page in a window until closed
//   qvpages_host unload <library> [ignore]     opens a page's help (the library's window,
//       showing the page's topic beside the library), releases the page,
//       unloads the library once DllCanUnloadNow allows it (closing the help window
//       first), or at once with "ignore"; then quits, running the toolkit's shutdown.
//       Exit 0, or 2 when an entry point answered wrongly.
//   qvpages_host closing <library> <folder>   the host empties, deactivates or
//       releases a page from inside its boxes and file dialogs, or before an Apply, and
//       logs what the page did afterwards: the boxes open then close at once, and the
//       page may write nothing to the control or a file, show no box and tell the site
//       nothing. Exit 0, or 2 when it did.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <deque>
#include <functional>
#include <iterator>
#include <string>

#include "platform/automation/ListBarAutomation.h"
#include "platform/com/Loader.h"
#include "platform/com/PageSite.h"
#include "platform/controls/ListBarModel.h"

namespace {

// The class ids of the nine pages, in the library's table order.
constexpr const char* kPageClasses[] = {
    "0DD0BF1B-2263-4E58-9C1D-A354A259D3FB", "0762A943-8032-4D3E-9245-01E970C81C5B",
    "A801BF04-05AF-4B0C-8057-DE3FACD45D85", "05F0C330-900F-412C-AD9D-CF81DC7C8FE1",
    "F5DB32AA-1D1F-44E8-8FC1-951B42182465", "5836132E-46CC-41AA-9587-89A7C281CBFE",
    "0EED4AC1-F32F-456A-BC99-3CA52615BEB6", "9F038329-3782-4EC6-85EF-28E1A8E2CC56",
    "FD542DFE-759E-4AA9-BF69-2CD1319CF6B4"};

int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 2;
}

com::Ref<IPropertyPage> CreatePage(const com::Module& module, int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kPageClasses))) return {};
  auto getClass = module.Function<com::DllGetClassObjectFn>("DllGetClassObject");
  if (!getClass) return {};
  com::Ref<IClassFactory> factory;
  const std::string braced = std::string("{") + kPageClasses[index] + "}";
  const CLSID clsid = com::ParseGuid(braced).value_or(GUID_NULL);
  if (FAILED(getClass(clsid, IID_IClassFactory, factory.OutVoid()))) return {};
  com::Ref<IPropertyPage> page;
  factory->CreateInstance(nullptr, IID_IPropertyPage, page.OutVoid());
  return page;
}

void FillModel(ctl::ListBarModel& model) {
  model.Groups().Add(0, QStringLiteral("products"), QStringLiteral("Products"));
  model.Groups().Add(1, QStringLiteral("reports"), QStringLiteral("Reports"));
  model.Tabs().Add(0, QStringLiteral("stock"), QStringLiteral("Stock"));
  model.Tabs().Add(0, QStringLiteral("orders"), QStringLiteral("Orders"));
}

int Show(const QString& library, int index) {
  com::Module module = com::Module::Load(library);
  if (!module.IsLoaded()) return Fail("library not loadable");
  ctl::ListBarModel model;
  FillModel(model);
  int result = 0;
  {
    ctl::ListBarAutomationHost control(model);
    com::Ref<IPropertyPage> page = CreatePage(module, index);
    if (!page) return Fail("no page");
    auto site = com::Create<com::FakePageSite, IPropertyPageSite>(IID_IPropertyPageSite);
    page->SetPageSite(site.get());
    IUnknown* objects[] = {control.Object()};
    page->SetObjects(1, objects);
    PROPPAGEINFO info;
    if (FAILED(page->GetPageInfo(&info))) return Fail("no page info");
    QWidget frame;
    frame.setWindowTitle(QStringLiteral("Property Pages - ") + QString::fromUtf16(info.pszTitle));
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
    frame.resize(info.size.cx + 24, info.size.cy + 24);
    const RECT rect{12, 12, 12 + info.size.cx, 12 + info.size.cy};
    if (FAILED(page->Activate(&frame, &rect, FALSE))) return Fail("not activated");
    page->Show(SW_SHOW);
    frame.show();
    result = QApplication::exec();
    page->Deactivate();
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
  }
  return result;
}

int Unload(const QString& library, bool ignoreAnswer) {
  com::Module module = com::Module::Load(library);
  if (!module.IsLoaded()) return Fail("library not loadable");
  auto canUnload = module.Function<com::DllCanUnloadNowFn>("DllCanUnloadNow");
  {
    ctl::ListBarModel model;
    FillModel(model);
    ctl::ListBarAutomationHost control(model);
    com::Ref<IPropertyPage> page = CreatePage(module, 7);
    if (!page) return Fail("no page");
    IUnknown* objects[] = {control.Object()};
    page->SetObjects(1, objects);
    if (page->Help(nullptr) != S_OK) return Fail("help not shown");
    page->SetObjects(0, nullptr);
  }
  QApplication::processEvents();
  // The library's own help window, on the Tabs page's topic beside the library.
  QWidget* help = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == QLatin1String("HelpViewer") && window->isVisible()) help = window;
  if (!help) return Fail("no help window");
  if (help->windowTitle() != QLatin1String("QVProp Help")) return Fail("help window not the library's");
  auto* text = help->findChild<QTextBrowser*>(QStringLiteral("txtHelp"));
  const QString beside = QFileInfo(library).absolutePath() + QStringLiteral("/help/800.html");
  if (!text || QFileInfo(text->source().toLocalFile()).absoluteFilePath() != beside)
    return Fail("help not found beside the library");
  if (!ignoreAnswer) {
    if (canUnload() != S_FALSE) return Fail("unloadable while its help window is open");
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (canUnload() != S_OK) return Fail("not unloadable after its help window closed");
  }
  module = com::Module();
  // The host goes on: events are processed and the application ends.
  QApplication::processEvents();
  return 0;
}

}  // namespace

// One page in a host window, its boxes and file dialogs answered as they open: each
// runs the next step, which may make the host's call before answering.
class Scenario {
 public:
  enum class Call { kEmpty, kDeactivate, kLastRelease };

  Scenario(const com::Module& module, int index, QString folder) : folder_(std::move(folder)) {
    FillModel(model_);
    page_ = CreatePage(module, index);
    if (!page_) return;
    page_->SetPageSite(site_.get());
    IUnknown* objects[] = {control_.Object()};
    page_->SetObjects(1, objects);
    frame_.resize(480, 280);
    const RECT rect{0, 0, 480, 280};
    if (FAILED(page_->Activate(&frame_, &rect, FALSE))) page_ = {};
    frame_.show();
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }
  ~Scenario() {
    if (!page_) return;
    page_->Deactivate();
    page_->SetObjects(0, nullptr);
    page_->SetPageSite(nullptr);
  }
  bool Opened() const { return static_cast<bool>(page_); }
  ctl::ListBarModel& Model() { return model_; }
  IPropertyPage* Page() { return page_.get(); }
  QString Path(const char* name) const { return folder_ + QLatin1Char('/') + QLatin1String(name); }
  // A picture file of the folder.
  QString Picture(const char* name, QRgb colour) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    image.save(Path(name), "BMP");
    return Path(name);
  }

  // The next box or dialog: the host's call (unless none), which is to close every box,
  // then `answer` to what is still open.
  void Then(std::optional<Call> call, std::function<void(QWidget*)> answer) {
    steps_.push_back([this, call, answer = std::move(answer)](QWidget* modal) {
      if (call) {
        HostCalls(*call);
        if (QApplication::activeModalWidget()) leftOpen_ = true;
      }
      if (modal->isVisible()) answer(modal);
    });
  }
  static std::function<void(QWidget*)> Choose(const QString& path) {
    return [path](QWidget* modal) {
      auto* files = qobject_cast<QFileDialog*>(modal);
      if (!files) return static_cast<QDialog*>(modal)->reject();
      files->selectFile(path);
      QTimer::singleShot(0, files, [files] { static_cast<QDialog*>(files)->accept(); });
    };
  }
  static void Ok(QWidget* modal) { static_cast<QDialog*>(modal)->done(1); }
  void Click(const char* id) {
    if (auto* button = frame_.findChild<QPushButton*>(QLatin1String(id)); button && button->isEnabled())
      button->click();
  }
  void Insert(const QString& picture) {
    Then(std::nullopt, Choose(picture));
    Click("1006");
  }
  void Key(const char* key) {
    if (auto* edit = frame_.findChild<QLineEdit*>(QStringLiteral("1037"))) {
      edit->setText(QLatin1String(key));
      emit edit->returnPressed();
    }
  }
  void HostCalls(Call call) {
    written_ = Written();
    boxes_ = shown_;
    told_ = Site().statusChanges.size();
    // The last Release comes alone, as the page's one reference going.
    if (call == Call::kEmpty)
      page_->SetObjects(0, nullptr);
    else if (call == Call::kDeactivate)
      page_->Deactivate();
    else
      page_.Detach()->Release();
  }
  // After the host's event loop ran: what the page did since the host's call.
  QString Since() {
    for (int i = 0; i < 3; ++i) {
      QApplication::sendPostedEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString faults;
    if (Written() != written_) faults += QStringLiteral(" written (%1 -> %2);").arg(written_, Written());
    if (shown_ != boxes_) faults += QStringLiteral(" %1 box(es) shown;").arg(shown_ - boxes_);
    if (Site().statusChanges.size() != told_) faults += QStringLiteral(" the site told;");
    if (leftOpen_) faults += QStringLiteral(" a box left open;");
    return faults;
  }

 private:
  com::FakePageSite& Site() { return *static_cast<com::FakePageSite*>(site_.get()); }
  // The control's pictures and the folder's PNG files with their sizes.
  QString Written() {
    QStringList keys;
    for (int i = 1; i <= model_.LargeIcons().Count(); ++i) keys << QLatin1Char('"') + model_.LargeIcons().Key(i) + QLatin1Char('"');
    QStringList files;
    for (const QFileInfo& file : QDir(folder_).entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
      files << file.fileName() + QLatin1Char(':') + QString::number(file.size());
    return QStringLiteral("picture %1 of %2 frames, images [%3], files [%4]")
        .arg(model_.Picture().cacheKey())
        .arg(model_.PictureFrames())
        .arg(keys.join(QStringLiteral(", ")), files.join(QStringLiteral(", ")));
  }
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == last_) return;
    last_ = modal;
    ++shown_;
    if (steps_.empty()) return static_cast<QDialog*>(modal)->reject();
    const auto step = std::move(steps_.front());
    steps_.pop_front();
    step(modal);
  }

  QString folder_;
  ctl::ListBarModel model_;
  ctl::ListBarAutomationHost control_{model_};
  com::Ref<IPropertyPage> page_;
  com::Ref<IPropertyPageSite> site_ = com::Create<com::FakePageSite, IPropertyPageSite>(IID_IPropertyPageSite);
  QWidget frame_;
  QTimer timer_;
  QPointer<QWidget> last_;
  std::deque<std::function<void(QWidget*)>> steps_;
  int shown_ = 0;
  bool leftOpen_ = false;
  QString written_;
  int boxes_ = 0;
  size_t told_ = 0;
};

int Closing(const QString& library, const QString& folder) {
  com::Module module = com::Module::Load(library);
  if (!module.IsLoaded()) return Fail("library not loadable");
  using Call = Scenario::Call;
  struct Case {
    const char* name;
    int page;
    bool inserted;  // a picture first
    std::function<HRESULT(Scenario&)> run;  // an Apply's answer, or S_FALSE
  };
  // A picture browsed, then the host's call inside the Save dialog.
  const auto saveAs = [](Call call) {
    return [call](Scenario& s) {
      s.Then(std::nullopt, Scenario::Choose(s.Picture("a.bmp", 0xffff0000)));
      s.Click("1012");
      s.Then(call, Scenario::Choose(s.Path("saved.png")));
      s.Click("1039");
      return S_FALSE;
    };
  };
  // SetObjects(0) with a picture inserted, then Apply.
  const auto emptied = [](Scenario& s) { s.HostCalls(Call::kEmpty); return s.Page()->Apply(); };
  const Case cases[] = {
      {"Images: three pictures applied, the first Add refused, the last Release inside its box", 4, true,
       [](Scenario& s) {
         s.Key("a");
         s.Insert(s.Picture("b.bmp", 0xff00ff00));
         s.Insert(s.Picture("c.bmp", 0xff0000ff));
         // The key is taken once the page has cleared the list.
         bool taken = false;
         s.Model().Subscribe([&s, &taken](ctl::ListBarProperty property) {
           ctl::ListBarImageList& icons = s.Model().LargeIcons();
           if (property == ctl::ListBarProperty::LargeIcons && icons.Count() == 0 && !std::exchange(taken, true))
             icons.Add(QStringLiteral("a"), QImage(16, 16, QImage::Format_RGB32));
         });
         s.Then(Call::kLastRelease, Scenario::Ok);
         return s.Page()->Apply();
       }},
      {"Images: the last Release inside Export's file dialog, then a name", 4, true,
       [](Scenario& s) {
         s.Then(Call::kLastRelease, Scenario::Choose(s.Path("export.png")));
         s.Click("1015");
         return S_FALSE;
       }},
      {"Images: the last Release inside Export's question whether to replace a file, inside its file dialog", 4, true,
       [](Scenario& s) {
         s.Then(std::nullopt, Scenario::Choose(s.Picture("export.png", 0xff00ff00)));
         s.Then(Call::kLastRelease, Scenario::Ok);
         s.Click("1015");
         return S_FALSE;
       }},
      {"Images: SetObjects(0) with a picture inserted, then Apply", 4, true, emptied},
      {"Animation Builder: SetObjects(0) with a frame inserted, then Apply", 2, true, emptied},
      {"PNG Generator: Deactivate inside the Save dialog, then a name", 5, false, saveAs(Call::kDeactivate)},
      {"PNG Generator: the last Release inside the Save dialog, then a name", 5, false, saveAs(Call::kLastRelease)},
      {"PNG Generator: SetObjects(0) inside the Save dialog, then a name", 5, false, saveAs(Call::kEmpty)},
  };
  int result = 0;
  int n = 0;
  for (const Case& c : cases) {
    const QString dir = folder + QStringLiteral("/case-") + QString::number(++n);
    QDir().mkpath(dir);
    Scenario s(module, c.page, dir);
    if (!s.Opened()) return Fail("page not opened");
    if (c.inserted) s.Insert(s.Picture("a.bmp", 0xffff0000));
    const HRESULT applied = c.run(s);
    QString faults = s.Since();
    if (applied == S_OK) faults += QStringLiteral(" Apply answered S_OK;");
    QString line = applied == S_FALSE ? QString()
                                      : QStringLiteral("Apply 0x%1, ").arg(static_cast<uint32_t>(applied), 8, 16, QLatin1Char('0'));
    line += faults.isEmpty() ? QStringLiteral("no box left open, nothing written, shown or told")
                             : QStringLiteral("FAULT:") + faults;
    std::printf("%s: %s\n", c.name, qPrintable(line));
    std::fflush(stdout);
    if (!faults.isEmpty()) result = 2;
  }
  return result;
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() >= 4 && args[1] == QLatin1String("show")) return Show(args[2], args[3].toInt());
  if (args.size() >= 4 && args[1] == QLatin1String("closing")) return Closing(args[2], args[3]);
  if (args.size() >= 3 && args[1] == QLatin1String("unload"))
    return Unload(args[2], args.size() > 3 && args[3] == QLatin1String("ignore"));
  return Fail("usage: qvpages_host show <library> <index> | unload <library> [ignore] | closing <library> <folder>");
}
