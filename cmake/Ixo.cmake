# Project-wide helpers: every folder builds its library, programs and tests through these,
# so warnings, sanitizers and test registration are the same everywhere.

set(IXO_ALL_LIBRARIES "" CACHE INTERNAL "")
set(IXO_NON_GUI_LIBRARIES "" CACHE INTERNAL "")
set(IXO_ALL_PROGRAMS "" CACHE INTERNAL "")

# _ixo_common_options(target [UNOPTIMISED]): UNOPTIMISED for code built without optimisation in
# every build type (the tests' own code and their precompiled headers' hosts).
function(_ixo_common_options target)
  cmake_parse_arguments(O "UNOPTIMISED" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(IXO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
  # What the libraries of some targets ask for (GMime: large-file interfaces, threads), given to
  # all, so that every target of a kind can read the same precompiled header (cmake/Pch.cmake);
  # a header that still does not fit is read as text, with a warning, not a failure.
  target_compile_definitions(${target} PRIVATE _LARGEFILE64_SOURCE)
  target_compile_options(${target} PRIVATE -pthread)
  # __FILE__ relative to the source tree. GoogleTest's assertions and test registrations carry it
  # and a unity batch includes its sources by their absolute paths, so with the clone's own path
  # in every test batch, a fresh clone found none of them in the compiler cache.
  target_compile_options(${target} PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-error=invalid-pch)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang's -Wall also warns of a virtual function hidden by an overload of a derived class;
    # the code keeps to GCC's set of warnings.
    target_compile_options(${target} PRIVATE -Wno-overloaded-virtual)
  endif()
  if(IXO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${IXO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=${IXO_SANITIZE})
  endif()
  # Debian's hardening flags (what dpkg-buildflags gives a package, with bind-now) for the
  # optimised builds without sanitizers, so the packaged programs are built with them. Fortified
  # functions need the optimiser (without it the C library warns), so unoptimised code goes
  # without them.
  if(NOT IXO_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    if(NOT O_UNOPTIMISED)
      target_compile_definitions(${target} PRIVATE _FORTIFY_SOURCE=2)
    endif()
    target_compile_options(${target} PRIVATE -fstack-protector-strong -Wformat -Werror=format-security)
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endif()
endfunction()

# Unity build: a library's or program's sources are compiled in batches, each batch one
# translation unit, so the headers they share are read and their templates instantiated once per
# batch. A source that cannot share a translation unit with the others of its target is named in
# cmake/NoUnity.cmake and compiled alone.
option(IXO_UNITY "Compile the sources of each library and program in batches (unity build)" ON)
set(IXO_UNITY_BATCH 12 CACHE STRING "Sources per batch of the unity build")
include(${CMAKE_CURRENT_LIST_DIR}/NoUnity.cmake)

function(_ixo_unity target)
  if(NOT IXO_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${IXO_UNITY_BATCH})
  # GCC warns of a class whose member uses a type of an anonymous namespace when the class is
  # not in the main file, which every source of a batch is not; alone each is, and is not warned.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  foreach(f IN LISTS IXO_NO_UNITY_${target})
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${f}")
      message(WARNING "cmake/NoUnity.cmake names ${f} (${target}), which does not exist")
    endif()
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${f} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# Shared libraries for the sanitizer builds: each instrumented library is linked once instead of
# being copied into every one of the three hundred test programs that use it, which were most of
# those builds' link time and disk. The objects are the static build's (position-independent,
# the same flags), so the compiler cache serves both. The packaged programs stay statically linked.
option(IXO_SHARED_LIBRARIES "Build the project's libraries as shared libraries" OFF)

# ixo_add_library(NAME name [GUI] [STATIC] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# The folder holding the CMakeLists.txt is the include root: code includes "QxCommon/LogU.h"
# style paths relative to the source tree. STATIC: static in every build (the test support,
# which holds the tests' main()).
function(ixo_add_library)
  cmake_parse_arguments(A "GUI;STATIC" "NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ixo_add_library: unknown arguments ${A_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT A_NAME)
    message(FATAL_ERROR "ixo_add_library: NAME is required")
  endif()
  if(IXO_SHARED_LIBRARIES AND NOT A_STATIC)
    add_library(${A_NAME} SHARED ${A_SOURCES})
    # No <name>_EXPORTS define: every symbol is visible anyway, and the compile commands stay the
    # static build's.
    set_target_properties(${A_NAME} PROPERTIES DEFINE_SYMBOL "")
  else()
    add_library(${A_NAME} STATIC ${A_SOURCES})
  endif()
  add_library(ixo::${A_NAME} ALIAS ${A_NAME})
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${A_NAME} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  _ixo_common_options(${A_NAME})
  _ixo_unity(${A_NAME})
  if(A_GUI)
    ixo_use_pch(${A_NAME} gui)
  else()
    ixo_use_pch(${A_NAME} core)
  endif()
  set(IXO_ALL_LIBRARIES ${IXO_ALL_LIBRARIES} ${A_NAME} CACHE INTERNAL "")
  if(NOT A_GUI)
    set(IXO_NON_GUI_LIBRARIES ${IXO_NON_GUI_LIBRARIES} ${A_NAME} CACHE INTERNAL "")
  endif()
endfunction()

# ixo_add_program(NAME name SOURCES ... LIBS ...)
function(ixo_add_program)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ixo_add_program: unknown arguments ${A_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  _ixo_needs_moc(moc ${A_SOURCES})
  set_target_properties(${A_NAME} PROPERTIES AUTOMOC ${moc})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  _ixo_common_options(${A_NAME})
  _ixo_unity(${A_NAME})
  ixo_use_pch(${A_NAME} core)
  set(IXO_ALL_PROGRAMS ${IXO_ALL_PROGRAMS} ${A_NAME} CACHE INTERNAL "")
endfunction()

# Whether moc has work in a target of these sources: a Qt object macro in a source or in the
# header beside it. A target without one is built without moc (no scan, no empty moc file).
function(_ixo_needs_moc out)
  foreach(src IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${src}")
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    get_filename_component(dir ${src} DIRECTORY)
    get_filename_component(stem ${src} NAME_WE)
    foreach(f ${src} ${dir}/${stem}.h)
      if(EXISTS ${f})
        file(STRINGS ${f} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_INTERFACES")
        if(hits)
          set(${out} ON PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# ixo_add_test(NAME name SOURCES ... LIBS ... [GUI] [DBUS] [TIMEOUT s] [ENTRIES name filter ...])
# GUI tests get a QApplication (offscreen), the others a QCoreApplication; DBUS tests run
# under their own session bus. With IXO_TEST_PER_PROGRAM, ENTRIES are the program's ctest entries
# (each a GoogleTest filter); without them the program is one entry.
function(ixo_add_test)
  cmake_parse_arguments(A "GUI;DBUS" "NAME;TIMEOUT" "SOURCES;LIBS;ENTRIES" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ixo_add_test: unknown arguments ${A_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT IXO_BUILD_TESTS)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  _ixo_needs_moc(moc ${A_SOURCES})
  set_target_properties(${A_NAME} PROPERTIES AUTOMOC ${moc})
  if(A_GUI)
    target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} ixo::testsupport_gui)
  else()
    target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} ixo::testsupport)
  endif()
  _ixo_common_options(${A_NAME} UNOPTIMISED)
  # A test's own code is optimised less than the code it tests: most of its compile time is the
  # optimiser's, and what is measured and shipped is the libraries'.
  target_compile_options(${A_NAME} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0>)
  if(A_GUI)
    ixo_use_pch(${A_NAME} gui_test)
  else()
    ixo_use_pch(${A_NAME} core_test)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # gtest_discover_tests reads the emulator when it is called, so the bus wrapper comes first.
  if(A_DBUS)
    set_property(TARGET ${A_NAME} PROPERTY CROSSCOMPILING_EMULATOR dbus-run-session --)
  endif()
  if(IXO_TEST_PER_PROGRAM)
    set(run $<TARGET_FILE:${A_NAME}>)
    if(A_DBUS)
      set(run dbus-run-session -- ${run})
    endif()
    if(NOT A_ENTRIES)
      set(A_ENTRIES ${A_NAME} "")
    endif()
    while(A_ENTRIES)
      list(POP_FRONT A_ENTRIES entry filter)
      if(filter)
        add_test(NAME ${entry} COMMAND ${run} --gtest_filter=${filter})
      else()
        add_test(NAME ${entry} COMMAND ${run})
      endif()
      # The whole program's time: a hang guard only.
      set_tests_properties(${entry} PROPERTIES TIMEOUT 1800 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endwhile()
    return()
  endif()
  gtest_discover_tests(${A_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TEST_PREFIX "${A_NAME}.")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Pch.cmake)

# The rooms and what each may link (cmake/Rooms.cmake). Checked at configure time over every
# library's and program's whole link graph, so a link upwards or sideways fails at once. Tests,
# benchmarks and the simulators may link anything.
include(${CMAKE_CURRENT_LIST_DIR}/Rooms.cmake)

# The room of a source folder: the longest room path that is the folder or one of its parents.
function(_ixo_room_of folder out)
  set(best "")
  foreach(rule IN LISTS IXO_ROOMS)
    string(REGEX REPLACE ":.*" "" room "${rule}")
    if(folder STREQUAL room OR folder MATCHES "^${room}/")
      string(LENGTH "${room}" len)
      string(LENGTH "${best}" best_len)
      if(len GREATER best_len)
        set(best "${room}")
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(_ixo_allowed_of room out)
  set(allowed "")
  foreach(rule IN LISTS IXO_ROOMS)
    if(rule MATCHES "^${room}:(.*)$")
      string(REPLACE " " ";" allowed "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# Every project target the target reaches through its link libraries.
function(_ixo_reach target out)
  set(seen ${${out}})
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  if(target IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  set(links "")
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(l ${target} ${prop})
    if(l)
      list(APPEND links ${l})
    endif()
  endforeach()
  foreach(lib IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    string(REGEX REPLACE "^ixo::" "" bare "${lib}")
    if(bare IN_LIST IXO_ALL_LIBRARIES)
      _ixo_reach(${bare} seen)
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(ixo_check_layers)
  # Core libraries must stay headless: the agent's non-GUI rooms run and are tested without widgets.
  foreach(lib IN LISTS IXO_NON_GUI_LIBRARIES)
    if(TARGET ${lib})
      get_target_property(deps ${lib} LINK_LIBRARIES)
      if(deps)
        foreach(dep IN LISTS deps)
          string(REGEX REPLACE "^ixo::" "" bare "${dep}")
          if(dep MATCHES "Qt6?::Widgets"
             OR (bare IN_LIST IXO_ALL_LIBRARIES AND NOT bare IN_LIST IXO_NON_GUI_LIBRARIES))
            message(FATAL_ERROR "${lib} is a headless library but links ${dep}")
          endif()
        endforeach()
      endif()
    endif()
  endforeach()
  # Each room links only the rooms it may use.
  foreach(target IN LISTS IXO_ALL_LIBRARIES IXO_ALL_PROGRAMS)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    _ixo_room_of("${folder}" room)
    if(room STREQUAL "")
      continue()
    endif()
    _ixo_allowed_of("${room}" allowed)
    if(allowed STREQUAL "*")
      continue()
    endif()
    set(reached "")
    _ixo_reach(${target} reached)
    foreach(lib IN LISTS reached)
      if(lib STREQUAL target)
        continue()
      endif()
      get_target_property(libdir ${lib} SOURCE_DIR)
      file(RELATIVE_PATH libfolder ${PROJECT_SOURCE_DIR} ${libdir})
      _ixo_room_of("${libfolder}" libroom)
      if(NOT libroom STREQUAL room AND NOT libroom IN_LIST allowed)
        message(FATAL_ERROR "${target} (room ${room}) reaches ${lib} of room ${libroom}; "
          "${room} may use only: ${allowed} (cmake/Rooms.cmake)")
      endif()
    endforeach()
  endforeach()
  # What platform includes of the foundation: its base headers only.
  file(GLOB_RECURSE platform_sources ${PROJECT_SOURCE_DIR}/platform/*.cpp ${PROJECT_SOURCE_DIR}/platform/*.h)
  foreach(f IN LISTS platform_sources)
    file(STRINGS ${f} includes REGEX "^#include \"QxCommon/")
    foreach(inc IN LISTS includes)
      string(REGEX REPLACE "^#include \"QxCommon/([^\"]*)\".*" "\\1" header "${inc}")
      if(NOT header IN_LIST IXO_FOUNDATION_BASE_HEADERS)
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
        message(FATAL_ERROR "${rel} includes QxCommon/${header}; platform may include only the "
          "foundation's base headers: ${IXO_FOUNDATION_BASE_HEADERS} (cmake/Rooms.cmake)")
      endif()
    endforeach()
  endforeach()
endfunction()

# ixo_add_folder_tests(LIBS ... [GUI] [DBUS] [EXTRA_SOURCES ...] [ALONE name...])
# The tests/*Test.cpp files of the calling folder. With IXO_TEST_BATCHES (the plain and the
# address-sanitizer builds), a folder's test files make one program, named after the folder
# (agent/telephony: agent_telephony_tests), compiled in batches of IXO_TEST_UNITY_BATCH files: a
# test file's own code takes little time to compile, the templates it instantiates (GoogleTest's,
# the standard library's, Qt's) most, and a batch instantiates them once. Its ctest entries are
# "<program>.<suite>.<test>" (with IXO_TEST_PER_PROGRAM, one entry per file). A file named
# in ALONE (its stem) is a program of its own, named after it, as every file is without batches
# (the thread sanitizer's build, which picks its programs by file): the files a folder gives
# definitions, dependencies or links of their own. Each batched file's stem is still a target,
# which builds the folder's program, so an "if(TARGET FooTest)" of such a file finds it and what
# it then asks of it (links, definitions, its program's path) fails at configure time.
# Test files of one folder share their batches: names of their own (fixtures, helpers in an
# anonymous namespace) differ between the files of a folder.
option(IXO_TEST_BATCHES "Compile each folder's test files as one program, in batches" ON)
set(IXO_TEST_UNITY_BATCH 8 CACHE STRING "Test files per batch of a folder's test program")
function(ixo_add_folder_tests)
  cmake_parse_arguments(A "GUI;DBUS" "" "LIBS;EXTRA_SOURCES;ALONE" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ixo_add_folder_tests: unknown arguments ${A_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp)
  set(flags "")
  if(A_GUI)
    list(APPEND flags GUI)
  endif()
  if(A_DBUS)
    list(APPEND flags DBUS)
  endif()
  set(batched "")
  foreach(f IN LISTS test_files)
    get_filename_component(stem ${f} NAME_WE)
    if(IXO_TEST_BATCHES AND NOT stem IN_LIST A_ALONE)
      list(APPEND batched ${f})
    else()
      ixo_add_test(NAME ${stem} SOURCES ${f} ${A_EXTRA_SOURCES} LIBS ${A_LIBS} ${flags})
    endif()
  endforeach()
  foreach(stem IN LISTS A_ALONE)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${stem}.cpp)
      message(FATAL_ERROR "ixo_add_folder_tests: ALONE names ${stem}, which is not a test file here")
    endif()
  endforeach()
  list(LENGTH batched n)
  if(n EQUAL 1)
    get_filename_component(stem ${batched} NAME_WE)
    ixo_add_test(NAME ${stem} SOURCES ${batched} ${A_EXTRA_SOURCES} LIBS ${A_LIBS} ${flags})
  endif()
  if(n LESS 2 OR NOT IXO_BUILD_TESTS)
    return()
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" program "${folder}_tests")
  string(REPLACE "-" "_" program "${program}")
  # Run whole (IXO_TEST_PER_PROGRAM), the program would hold every file's tests in one process:
  # a file's tests that leave process-wide state (factories, settings, published views) as the
  # rest of that file expects would meet another file's. Each file is an entry of its own instead,
  # the program run with a filter of the file's suites, as when each file was a program.
  set(entries "")
  if(IXO_TEST_PER_PROGRAM)
    foreach(f IN LISTS batched)
      get_filename_component(stem ${f} NAME_WE)
      _ixo_file_suites(${f} filter)
      list(APPEND entries ${stem} ${filter})
    endforeach()
  endif()
  ixo_add_test(NAME ${program} SOURCES ${batched} ${A_EXTRA_SOURCES} LIBS ${A_LIBS} ${flags}
    ENTRIES ${entries})
  set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${IXO_TEST_UNITY_BATCH})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # As in the libraries' batches (_ixo_unity): a fixture of an anonymous namespace is the base
    # of its tests' classes, which GCC warns of outside the main file.
    target_compile_options(${program} PRIVATE -Wno-subobject-linkage)
  endif()
  foreach(f IN LISTS batched)
    get_filename_component(stem ${f} NAME_WE)
    add_custom_target(${stem})
    add_dependencies(${stem} ${program})
  endforeach()
endfunction()

# _ixo_file_suites(file out): a GoogleTest filter for the suites the test file defines, typed and
# parameterised ones by their instances' names too ("Suite.*", "Prefix/Suite.*", "Suite/0.*",
# "Prefix/Suite/0.*").
function(_ixo_file_suites file out)
  set(macro "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\([ \t]*([A-Za-z0-9_]+)")
  file(STRINGS ${file} lines REGEX "${macro}")
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "${macro}")
      list(APPEND suites ${CMAKE_MATCH_3})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  if(NOT suites)
    message(FATAL_ERROR "ixo_add_folder_tests: ${file} defines no test suite")
  endif()
  set(filter "")
  foreach(s IN LISTS suites)
    string(APPEND filter "${s}.*:*/${s}.*:${s}/*:*/${s}/*:")
  endforeach()
  string(REGEX REPLACE ":$" "" filter "${filter}")
  set(${out} "${filter}" PARENT_SCOPE)
endfunction()

# Sources of a folder: every .cpp and .h directly in it.
function(ixo_folder_sources out)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# ixo_add_fuzz(NAME name SOURCES ... CORPUS dir [DICT file] [MAX_LEN n] [ASAN_OPTIONS text] [LIBS ...])
# A libFuzzer target, built only in the clang fuzz build that scripts/fuzz configures
# (IXO_FUZZ=ON). Each target compiles the parser it drives itself, so coverage guides the fuzzer
# through that parser and nothing else of its folder has to build with clang. scripts/fuzz finds
# the target, its seed corpus and its dictionary in build-fuzz/fuzz-targets/<name>. ASAN_OPTIONS
# are the sanitizer options the target runs with. (Avoid fast_unwind_on_malloc=0: the slow unwinder
# on every allocation makes a target many times slower.)
function(ixo_add_fuzz)
  cmake_parse_arguments(A "" "NAME;CORPUS;DICT;MAX_LEN;ASAN_OPTIONS" "SOURCES;LIBS" ${ARGN})
  if(NOT (IXO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    return()
  endif()
  if(NOT A_MAX_LEN)
    set(A_MAX_LEN 4096)
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  _ixo_common_options(${A_NAME})
  target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  set(dict "")
  if(A_DICT)
    set(dict ${CMAKE_CURRENT_SOURCE_DIR}/${A_DICT})
  endif()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets/${A_NAME}
    CONTENT "program=$<TARGET_FILE:${A_NAME}>\ncorpus=${CMAKE_CURRENT_SOURCE_DIR}/${A_CORPUS}\ndict=${dict}\nmax_len=${A_MAX_LEN}\nasan_options=${A_ASAN_OPTIONS}\n")
endfunction()

# ixo_build_paths(target MACRO path [MACRO path]...): each MACRO is defined for the target as
# the path relative to the build folder (a program's $<TARGET_FILE:...>, a source folder), which
# the code makes absolute with ixotest::inBuild (testsupport/BuildTree.h). An absolute path in a
# compile command would differ in every clone, and the compiler cache would miss it each time.
function(ixo_build_paths target)
  set(args ${ARGN})
  set(defs "")
  while(args)
    list(POP_FRONT args macro path)
    list(APPEND defs "${macro}=\"$<PATH:RELATIVE_PATH,${path},${PROJECT_BINARY_DIR}>\"")
  endwhile()
  target_compile_definitions(${target} PRIVATE ${defs})
endfunction()

# ixo_place_tones_beside(target): the alert tones the build makes (platform/sound) are copied next
# to the program after each link, where a program run from the build finds them (an installed one
# finds them under the data folders, ${datadir}/ixo).
function(ixo_place_tones_beside target)
  add_dependencies(${target} program_tones)
  foreach(tone IN LISTS IXO_TONES)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${tone} $<TARGET_FILE_DIR:${target}>)
  endforeach()
endfunction()

# ixo_web_engine_tests(test...): tests whose process shows web pages through Qt WebEngine. Its
# Chromium, built without the sanitizer, frees some of its own objects in a page's teardown with
# another size than it allocated them with; with the libraries shared the address sanitizer sees
# those frees and stops the test. These tests run without that one check; every other stays.
function(ixo_web_engine_tests)
  if(NOT IXO_SANITIZE MATCHES "address")
    return()
  endif()
  foreach(t IN LISTS ARGN)
    if(TEST ${t})
      set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0")
    endif()
  endforeach()
endfunction()
