# The layering check on its probes (fixtures/layering): the build fails naming each use
# against the layering once, with the section of docs/architecture.md that states its
# rule, and only those. Run as:
#   cmake -DSOURCE_DIR=<tree> -DBUILD_DIR=<scratch> -DCHECKER=<check_layering> -P LayeringProbes.cmake

cmake_policy(VERSION 3.25)

set(expected
  # An angled include, and a path relative to the including file.
  "database/store/Scans.cpp: the compiler opened database/clsDB.h (database/store/Angled.h:2: #include <database/clsDB.h>): database/store may not use database"
  "reports/Relative.cpp: the compiler opened platform/xbase/Engine.h (reports/Relative.cpp:1: #include \"../platform/xbase/Engine.h\"): reports may not use platform/xbase"
  # Through a header of an allowed folder.
  "exchange/Export.cpp: the compiler opened platform/xbase/Engine.h (database/store/Session.h:3: #include \"platform/xbase/Engine.h\"): exchange may not use platform/xbase"
  "reports/Filler.cpp: the compiler opened platform/xbase/Engine.h (reports/Filler.cpp:2: #include \"platform/xbase/Engine.h\"): reports may not use platform/xbase"
  # Forms that hide the path from a reader of the text.
  "inventory/Macro.cpp: the compiler opened platform/xbase/Engine.h (inventory/Macro.cpp:2: #include E): inventory may not use platform/xbase"
  "reports/Digraph.cpp: the compiler opened platform/xbase/Engine.h (reports/Digraph.cpp:1: %:include \"platform/xbase/Engine.h\"): reports may not use platform/xbase"
  "exchange/Comment.cpp: the compiler opened platform/xbase/Engine.h (exchange/Comment.cpp:1: #include /* the engine */ \"platform/xbase/Engine.h\"): exchange may not use platform/xbase"
  "reports/Continued.cpp: the compiler opened platform/xbase/Engine.h (reports/Continued.cpp:1: #include \"platform/xbase/Engine.h\"): reports may not use platform/xbase"
  # Files outside the folders' headers: an .inc file, a header kept under resources/ (what
  # a wrong header includes goes with it: one line a wrong include).
  "inventory/Included.cpp: the compiler opened platform/xbase/Engine.h (inventory/Tables.inc:1: #include \"platform/xbase/Engine.h\"): inventory may not use platform/xbase"
  "inventory/Resourced.cpp: the compiler opened resources/Hidden.h (inventory/Resourced.cpp:1: #include \"resources/Hidden.h\"): inventory may not use resources"
  # A call the window declared itself: no header, the linker would resolve it.
  "inventory/frmLookupByPartNo.cpp: uses d4top(DATA4*) of platform/xbase/Engine.cpp: inventory may not use platform/xbase"
  # A way to a file above the engine's file layer, however spelled (the file layer's own
  # pass, and so do memory and text functions).
  "platform/xbase/Table.cpp: uses fstat of the system: platform/xbase may not use it above the file layer"
  "platform/xbase/Scan.cpp: uses fopen of the system: platform/xbase may not use it above the file layer"
  "platform/xbase/Scan.cpp: uses fclose of the system: platform/xbase may not use it above the file layer"
  "platform/xbase/Scan.cpp: uses openat of the system: platform/xbase may not use it above the file layer"
  "platform/xbase/Scan.cpp: uses std::filesystem::status of the system: platform/xbase may not use it above the file layer"
  # In every folder, windows and store included, but in the file layer's own sources
  # (exchange/ProductCsv.cpp) and the tests.
  "inventory/frmPeekStdio.cpp: uses fopen of the system: inventory may not use it above the file layer"
  "reports/PeekStream.cpp: uses std::basic_ifstream<char, std::char_traits<char> >::basic_ifstream of the system: reports may not use it above the file layer"
  "exchange/PeekQt.cpp: uses QFile::exists of the system: exchange may not use it above the file layer"
  # Qt's other calls on a named file: only the Qt calls listed are allowed.
  "inventory/frmPicture.cpp: uses QPicture::save of the system: inventory may not use it above the file layer"
  "reports/Translated.cpp: uses QTranslator::load of the system: reports may not use it above the file layer"
  "exchange/Iconed.cpp: uses QIcon::addFile of the system: exchange may not use it above the file layer"
  "database/store/Sizes.cpp: uses stat of the system: database/store may not use it above the file layer"
  # The engine past its call surface: a header of its internals (and the internals it
  # includes, named with it), a call it does not offer.
  "database/store/Internals.cpp: the compiler opened platform/xbase/EngineState.h (database/store/Internals.cpp:1: #include \"platform/xbase/EngineState.h\"): database/store may use only platform/xbase/Engine.h, platform/xbase/Env.h of platform/xbase"
  "database/store/Notes.cpp: uses xb::engine::WriteNote(DATA4*) of platform/xbase/EngineNote.cpp: database/store may use only platform/xbase/Engine.h, platform/xbase/Env.h of platform/xbase"
  # Folders outside the program's, and the tests.
  "services/Frame.cpp: the compiler opened platform/com/Types.h (services/Frame.cpp:1: #include \"platform/com/Types.h\"): services may not use platform/com"
  "proppages/Page.cpp: the compiler opened services/clsSystem.h (proppages/Page.cpp:2: #include \"services/clsSystem.h\"): proppages may not use services"
  "shell/Hub.cpp: the compiler opened tests/support/TestEnv.h (shell/Hub.cpp:3: #include \"tests/support/TestEnv.h\"): shell may not use tests"
  # The program's own main(), an object of no library.
  "shell/main.cpp: the compiler opened platform/xbase/Engine.h (shell/main.cpp:2: #include \"platform/xbase/Engine.h\"): shell may not use platform/xbase"
  "shell/main.cpp: uses d4top(DATA4*) of platform/xbase/Engine.cpp: shell may not use platform/xbase")

# A folder of this run's own: two runs of the suite at once do not share one.
string(RANDOM LENGTH 8 run)
set(BUILD_DIR ${BUILD_DIR}-${run})
file(REMOVE_RECURSE ${BUILD_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/fixtures/layering -B ${BUILD_DIR} -G Ninja
    -DSTOVREL_SOURCE_DIR=${SOURCE_DIR} -DCHECKER=${CHECKER}
  RESULT_VARIABLE configured OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "The probes did not configure:\n${output}")
endif()
# Every check runs, however many fail.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} -- -k 0
  RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(built EQUAL 0)
  message(FATAL_ERROR "The probes built: the check let them all pass\n${output}")
endif()

string(REPLACE ";" "," output "${output}")
string(REPLACE "\n" ";" lines "${output}")
file(READ ${SOURCE_DIR}/docs/architecture.md page)
set(reported)
set(twice)
set(unstated)
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ ].*: (the compiler opened|uses) .* may (not use|use only) .*) \\(see docs/architecture\\.md, ([^)]+)\\)$")
    set(use "${CMAKE_MATCH_1}")
    string(FIND "${page}" "\n## ${CMAKE_MATCH_4}\n" section)
    if(section EQUAL -1)
      list(APPEND unstated "${line}")
    endif()
    if(use IN_LIST reported)
      list(APPEND twice "${use}")
    endif()
    list(APPEND reported "${use}")
  elseif(line MATCHES "^  [^ ].*: .* use ")
    list(APPEND unstated "${line}")
  endif()
endforeach()
set(missing ${expected})
list(REMOVE_ITEM missing ${reported})
set(unexpected ${reported})
list(REMOVE_ITEM unexpected ${expected})
file(REMOVE_RECURSE ${BUILD_DIR})
if(missing OR unexpected OR twice OR unstated)
  foreach(list missing unexpected twice unstated)
    list(JOIN ${list} "\n  " ${list})
  endforeach()
  message(FATAL_ERROR "Not reported:\n  ${missing}\nReported wrongly:\n  ${unexpected}\nReported more than once:\n  ${twice}\n"
    "Not pointing to a section of docs/architecture.md:\n  ${unstated}\nBuild output:\n${output}")
endif()
