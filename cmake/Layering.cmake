# The layering: which folders each folder of the sources may use, held by what the tools
# see (cmake/CheckLayering.cpp): the headers the compiler opened for each object the
# build makes and the symbols each resolves in the other objects.

# The check names the include line that brought in a wrong header by compiling its
# object again through the preprocessor, with the command CMake records.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The folders, lowest first; the longest prefix names a file's folder.
set(STOVREL_FOLDERS
  platform/runtime platform/xbase platform/registry platform/ui platform/ui/testing
  platform/controls platform/com platform/automation proppages services services/testing
  database/store database inventory reports exchange shell tests bench)

# What each folder may use besides itself. The program's folders (services up) use no
# part of the component frame nor QvPages: the program does not link them.
set(program_platform platform/runtime platform/xbase platform/registry platform/ui platform/controls)
set(uses_platform/runtime)
set(uses_platform/xbase platform/runtime)
set(uses_platform/registry platform/runtime)
set(uses_platform/ui platform/runtime platform/xbase platform/registry)
set(uses_platform/controls ${uses_platform/ui} platform/ui)
set(uses_platform/com ${uses_platform/controls} platform/controls)
set(uses_platform/automation ${uses_platform/com} platform/com)
set(uses_proppages ${uses_platform/automation} platform/automation)
set(uses_services ${program_platform})
# The test fakes: only the tests and benchmarks use them, never the program.
set(uses_platform/ui/testing ${uses_platform/ui} platform/ui)
set(uses_services/testing ${uses_services} services platform/ui/testing)
# The store has no user interface: the engine and the runtime only.
set(uses_database/store platform/runtime platform/xbase)
set(uses_database ${program_platform} services database/store)
set(uses_inventory ${uses_database} database)
# The windows' half calls no engine: it reads through the facade and the store.
list(REMOVE_ITEM uses_inventory platform/xbase)
set(uses_reports ${uses_inventory} inventory)
set(uses_exchange ${uses_reports} reports)
set(uses_shell ${uses_exchange} exchange)
# The tests and the benchmarks try every folder.
set(uses_tests ${STOVREL_FOLDERS})
set(uses_bench ${STOVREL_FOLDERS})

# The engine's call surface: the folders that use the engine open of it only these
# headers (and what they include) and use only the symbols they declare; the engine's
# own tests and benchmarks reach its internals.
set(STOVREL_ENGINE_SURFACE platform/xbase/Engine.h platform/xbase/Env.h)
set(STOVREL_ENGINE_SURFACE_SYMBOLS "d4*" "f4*" "code4*" "hold4*" "date4format*" "u4*" "xb::SetEnv*" "xb::GetEnv*" "xb::Env*")
set(STOVREL_ENGINE_INSIDE tests bench)

# The file layer: only these sources reach the file system, each folder's for the reason
# given; every other source reads, writes, maps and stats files through them. An object
# of another source may take from outside the tree (the system, the C and C++ libraries,
# Qt) only what matches a pattern of STOVREL_FILE_LAYER_ALLOWED (demangled; a trailing *
# matches any rest; a thunk goes with its member), so that a new way to a file (a system
# call, stdio, a file stream, std::filesystem, a Qt class or call on files) fails the
# build however it is spelled. The tests and the benchmarks make their own files.
set(STOVREL_FILE_LAYER
  # The CPUs the process may keep busy: its cgroup's quota, read from /proc and /sys.
  platform/runtime/Parallel.cpp
  # The engine's tables: read, mapped and stat'ed through File; the mounts they are on.
  platform/xbase/File.cpp platform/xbase/MappedRegion.cpp platform/xbase/Mounts.cpp
  # The settings registry, kept in files of its folder under a lock.
  platform/registry/HiveStore.cpp
  # The file dialogs (a chosen folder is one), the shipped icons and help pages, printing
  # to a file, the programs the shell starts; the printing fake's recorded files.
  platform/ui/FileDialogs.cpp platform/ui/DialogLook.cpp platform/ui/HelpViewer.cpp platform/ui/Printers.cpp
  platform/ui/Shell.cpp platform/ui/testing/TestPrinting.cpp
  # The grid's large arrays: anonymous memory maps, no file.
  platform/controls/GridMemory.cpp
  # In-process servers: their libraries are loaded by path.
  platform/com/Loader.cpp
  # QvPages: pictures and help pages the user names.
  proppages/Dib.cpp proppages/PictureRef.cpp proppages/PngStrip.cpp proppages/PageHelp.cpp
  # The program's file services (copies, folders, free space), CSV files, grid export,
  # printing to PDF, the folder chooser.
  services/clsSystem_files.cpp services/CsvFile.cpp services/clsSystem_grid.cpp services/clsSystem_print.cpp
  services/frmDirSel.cpp
  # A database's folder: the templates and the sample database it starts from, the
  # copies and backups of opening, upgrading and maintenance.
  database/Templates.cpp database/SampleDatabase.cpp database/clsDB_open.cpp database/clsDB_maint.cpp
  database/clsDB_upgrade.cpp database/clsDB_upgrade_copy.cpp
  # CSV import and export.
  exchange/ProductCsv.cpp exchange/clsExportProducts.cpp
  # The start-up's lock file and settings folder; the tips shipped beside the program.
  shell/mdlSystem.cpp shell/frmTip.cpp)
set(STOVREL_FILE_FREE tests bench)
set(STOVREL_FILE_LAYER_ALLOWED
  # The language's run time: exceptions and unwinding, new and delete, type information.
  "_Unwind_*" "__cxa_*" "__gxx_personality_v0" "operator new*" "operator delete*"
  "typeinfo for *" "typeinfo name for *" "vtable for *" "std::terminate*"
  # The sanitizers' hooks in their builds.
  "__asan_*" "__ubsan_*" "__tsan_*" "__lsan_*" "__sanitizer_*"
  # The C library on memory, text and numbers, the clock and sleeping, the process's ids
  # and CPUs, long jumps, and errno; the stack guard. snprintf writes to memory; none of
  # them names a file.
  memchr memcmp memcpy memmove memset strcmp strncmp strlen strnlen strchr strrchr strtod strtol
  strtoll strtoul strtoull strerror snprintf vsnprintf isalnum isalpha isdigit isspace isxdigit
  toupper tolower pow round lround llround nearbyint trunc floor ceil fmod ldexp frexp fegetround
  fesetround malloc realloc free mallopt malloc_trim time localtime_r gmtime_r clock_gettime
  nanosleep sched_yield getpid getuid geteuid sched_getaffinity __sched_cpucount _setjmp longjmp
  __errno_location __libc_single_threaded __stack_chk_fail
  # What the compiler and the linker call or name: 128-bit arithmetic, thread-local and
  # position-independent data, the shared object's handle, casts.
  __divti3 __modti3 __udivti3 __umodti3 __divmodti4 __udivmodti4 __multi3 __floattidf __floatuntidf __fixdfti
  __fixunsdfti __tls_get_addr _GLOBAL_OFFSET_TABLE_ __dso_handle __dynamic_cast
  # The standard streams (no file can be opened outside the layer to write to instead).
  printf fprintf fwrite fputs puts putchar stdout stderr
  # PNG coding over memory (the caller's read and write functions), the X protocol.
  "png_*" "xcb_*"
  # The threads' locks and waits.
  "pthread_*"
  # The C++ library's containers, strings, number texts, errors, hashes, clocks and threads (its file
  # streams, std::filesystem and the standard streams are not here).
  "std::_Rb_tree_*" "std::__detail::*" "std::_Hash_bytes*" "std::__throw_*" "std::allocator<*"
  "std::__cxx11::basic_string<*" "std::basic_string<*" "std::__cxx11::basic_ostringstream<*"
  "std::__cxx11::basic_stringstream<*" "std::exception*" "std::bad_alloc*" "std::runtime_error*"
  "std::logic_error*" "std::out_of_range*" "std::invalid_argument*" "std::length_error*"
  "std::system_error*" "std::_V2::system_category*" "std::_V2::generic_category*"
  "std::chrono::*" "std::thread::*" "std::this_thread::*" "std::mutex::*" "std::condition_variable::*"
  "std::__once_callable" "std::__once_call" "std::__exception_ptr::*" "std::rethrow_exception*"
  "std::current_exception*" "std::type_info::*" "std::__shared_count*" "std::_Sp_make_shared_tag*"
  "std::random_device::*" "std::to_chars*" "std::from_chars*" std::nothrow
  # Qt, class by class: none of these reads or writes a file by its name (a class that
  # can, QPicture, QTranslator, QMovie, QSettings, QFile and the like, is not here).
  "QAbstractButton::*" "QAbstractItemDelegate::*" "QAbstractItemModel::*" "QAbstractItemView::*"
  "QAbstractNativeEventFilter::*" "QAbstractScrollArea::*" "QAbstractSlider::*" "QAbstractSpinBox::*"
  "QAbstractTableModel::*" "QAbstractTextDocumentLayout::*" "QAction::*" "QApplication::*" "QArrayData::*"
  "QBoxLayout::*" "QBrush::*" "QBuffer::*" "QByteArray::*" "QCalendar::*" "QCalendarWidget::*" "QChar::*"
  "QCheckBox::*" "QClipboard::*" "QCollator::*" "QColor::*" "QColorDialog::*" "QComboBox::*"
  "QCoreApplication::*" "QCursor::*" "QDataStream::*" "QDate::*" "QDateTime::*" "QDebug::*" "QDialog::*"
  "QDialogButtonBox::*" "QDockWidget::*" "QElapsedTimer::*" "QEventPoint::*" "QFont::*" "QFontDialog::*"
  "QFontMetrics::*" "QFontMetricsF::*" "QFocusEvent::*" "QFormLayout::*" "QFrame::*" "QGridLayout::*" "QGroupBox::*"
  "QGuiApplication::*" "QHBoxLayout::*" "QHashSeed::*" "QHeaderView::*" "QInputDialog::*" "QIntValidator::*" "QItemSelection::*"
  "QItemSelectionModel::*" "QKeyEvent::*" "QKeySequence::*" "QLabel::*" "QLayout::*" "QLayoutItem::*"
  "QLineEdit::*" "QListView::*" "QListWidget::*" "QListWidgetItem::*" "QLocale::*" "QMainWindow::*"
  "QMdiArea::*" "QMdiSubWindow::*" "QMenu::*" "QMenuBar::*" "QMessageLogger::*" "QMetaObject::*"
  "QMetaType::*" "QObject::*" "QObjectData::*" "QPageLayout::*" "QPagedPaintDevice::*" "QPaintDevice::*"
  "QPainter::*" "QPalette::*" "QPen::*" "QPersistentModelIndex::*" "QPlainTextEdit::*" "QProgressBar::*"
  "QProxyStyle::*" "QPushButton::*" "QRadioButton::*" "QRect::*" "QRectF::*" "QRegion::*" "QRegularExpression::*"
  "QRegularExpressionMatch::*" "QScreen::*" "QScrollArea::*" "QShortcut::*" "QStackedLayout::*"
  "QStatusBar::*" "QString::*" "QStyle::*" "QStyleOption::*" "QStyleOptionButton::*" "QStyleOptionFocusRect::*"
  "QStyleOptionSpinBox::*" "QStyledItemDelegate::*" "QSysInfo::*" "QTabWidget::*" "QTableView::*"
  "QTextBlock::*" "QTextCursor::*" "QTextDocument::*" "QTextEdit::*" "QTextFormat::*" "QTextLayout::*"
  "QTextLine::*" "QThread::*" "QTime::*" "QTimer::*" "QToolButton::*" "QTreeView::*" "QVBoxLayout::*"
  "QValidator::*" "QVariant::*" "QWidget::*" "QWindow::*" "Qt::*" "QtPrivate::*" "QtSharedPointer::*"
  "operator<<(QDebug*" "operator<<(QDataStream&*" "operator>>(QDataStream&*" "qBadAlloc*" "qDrawShadePanel*"
  "qEnvironmentVariable*" "qFlagLocation*" "qHash*" "qRegisterNormalizedMetaType*" "qt_QMetaEnum_flagDebugOperator*"
  "qt_assert*" "qt_qFindChild*" qt_version_tag "qRegisterResourceData*" "qUnregisterResourceData*"
  # Of Qt's classes that can reach a file by its name, what reaches none: pictures made,
  # drawn and coded in memory, text streamed to the standard streams, printers but their
  # output file, and what only handles names of files.
  "QIcon::QIcon()" "QIcon::QIcon(QIcon const&)" "QIcon::QIcon(QPixmap const&)" "QIcon::~QIcon*" "QIcon::operator*"
  "QIcon::pixmap*" "QIcon::paint*" "operator<<(QDataStream&, QIcon const&)" "operator>>(QDataStream&, QIcon&)"
  "QImage::QImage()" "QImage::QImage(QImage const&)" "QImage::QImage(QSize const&*" "QImage::QImage(int, int*"
  "QImage::~QImage*" "QImage::operator=*" "QImage::bytesPerLine*" "QImage::colorCount*" "QImage::colorTable*"
  "QImage::constBits*" "QImage::constScanLine*" "QImage::convertToFormat*" "QImage::copy*" "QImage::depth*"
  "QImage::fill*" "QImage::format*" "QImage::hasAlphaChannel*" "QImage::height*" "QImage::isNull*"
  "QImage::mirrored_inplace*" "QImage::pixel*" "QImage::reinterpretAsFormat*" "QImage::scaled*"
  "QImage::scanLine*" "QImage::setColorTable*" "QImage::setPixel*" "QImage::size*" "QImage::width*"
  "QPixmap::fromImage*" "QPixmap::toImage*" "QPixmap::~QPixmap*"
  "QPicture::QPicture(QPicture const&)" "QPicture::~QPicture*" "QPicture::boundingRect*"
  "QImageReader::QImageReader(QIODevice*" "QImageReader::~QImageReader*" "QImageReader::read*" "QImageReader::format*"
  "QImageWriter::QImageWriter(QIODevice*" "QImageWriter::~QImageWriter*" "QImageWriter::write*"
  "QTextStream::operator<<*" "QPrinter::abort*" "QPrinter::pageRect*" "QPrinter::paperRect*"
  "QPrinter::printerState*" "QPrinter::resolution*" "QFontDatabase::systemFont*"
  "QDir::toNativeSeparators*" "QDir::fromNativeSeparators*" "QDir::cleanPath*" "QDir::isRelativePath*"
  "QDir::isAbsolutePath*" "QDir::homePath*" "QDir::tempPath*" "QDir::separator*"
  "QFileInfo::QFileInfo(QString const&)" "QFileInfo::~QFileInfo*" "QFileInfo::fileName*" "QFileInfo::baseName*"
  "QFileInfo::completeBaseName*" "QFileInfo::suffix*" "QFileInfo::completeSuffix*" "QFileInfo::path()*"
  "QFileInfo::filePath*" "QFileInfo::absolutePath*" "QFileInfo::absoluteFilePath*" "QFileInfo::isRelative*"
  "QFileInfo::isAbsolute*")

# stovrel_layering_check(NAME <name> CHECKER <program or target> TARGETS <target> ...
#                        [STAMP <variable>] [BESIDE <name>])
# A target layering_<name> of the default build that fails when an object of the targets
# opened a header, or uses a symbol of another of their objects, of a folder its own may
# not use or past the engine's call surface, or when an object outside the file layer
# takes from outside the tree what the file layer's lists do not allow. It runs again
# whenever an object changes. STAMP names a variable set to the file it makes when all
# is well (a link may wait for it). BESIDE names another check of the default build
# whose objects this one leaves to it to report, so that each wrong use is printed once.
function(stovrel_layering_check)
  cmake_parse_arguments(ARG "" "NAME;CHECKER;STAMP;BESIDE" "TARGETS" ${ARGN})
  if(NOT CMAKE_GENERATOR MATCHES "Ninja")
    message(FATAL_ERROR "The layering check reads Ninja's dependency log: configure with -G Ninja")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/layering)
  set(table "")
  foreach(folder IN LISTS STOVREL_FOLDERS)
    string(JOIN " " uses ${uses_${folder}})
    string(APPEND table "${folder} ${uses}\n")
  endforeach()
  string(JOIN " " layer ${STOVREL_FILE_LAYER})
  string(JOIN " " free ${STOVREL_FILE_FREE})
  string(JOIN " " surface ${STOVREL_ENGINE_SURFACE})
  string(JOIN " " inside ${STOVREL_ENGINE_INSIDE})
  string(APPEND table "!file-layer ${layer}\n!file-free ${free}\n!surface ${surface}\n!inside ${inside}\n")
  foreach(pattern IN LISTS STOVREL_FILE_LAYER_ALLOWED)
    string(APPEND table "!file-allowed ${pattern}\n")
  endforeach()
  foreach(pattern IN LISTS STOVREL_ENGINE_SURFACE_SYMBOLS)
    string(APPEND table "!surface-symbol ${pattern}\n")
  endforeach()
  file(GENERATE OUTPUT ${dir}/${ARG_NAME}-table.txt CONTENT "${table}")
  set(objects "")
  set(depends "")
  foreach(target IN LISTS ARG_TARGETS)
    string(APPEND objects "$<JOIN:$<TARGET_OBJECTS:${target}>,\n>\n")
    list(APPEND depends $<TARGET_OBJECTS:${target}>)
  endforeach()
  file(GENERATE OUTPUT ${dir}/${ARG_NAME}-objects.txt CONTENT "${objects}")
  set(stamp ${dir}/${ARG_NAME}.stamp)
  set(beside "")
  if(ARG_BESIDE)
    set(beside ${dir}/${ARG_BESIDE}-objects.txt)
  endif()
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${ARG_CHECKER} ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${dir}/${ARG_NAME}-table.txt ${dir}/${ARG_NAME}-objects.txt
      ${CMAKE_NM} ${beside}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ARG_CHECKER} ${depends} ${dir}/${ARG_NAME}-table.txt ${dir}/${ARG_NAME}-objects.txt ${beside}
    COMMENT "Checking the objects of ${ARG_NAME} against the layering"
    VERBATIM)
  add_custom_target(layering_${ARG_NAME} ALL DEPENDS ${stamp})
  if(ARG_STAMP)
    set(${ARG_STAMP} ${stamp} PARENT_SCOPE)
  endif()
endfunction()

# The targets with objects of `dir` and the folders below it, into `out`.
function(stovrel_object_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    stovrel_object_targets(below ${sub})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
