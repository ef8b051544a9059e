# Precompiled headers shared by every target: the standard library, Qt and GoogleTest are parsed
# once per build instead of once per source file. Four hosts, one per kind of target: headless
# or widgets, library or test. A target takes its kind's host with REUSE_FROM, so the whole
# build compiles four headers, not one per target.
#
# GCC uses a precompiled header only when the macros it tests are defined alike; where they are
# not (a target with a feature macro of its own, say), the compiler reads the headers as text,
# which is slower but the same. Only GCC builds use them (the clang fuzz build does not).
#
# The compiler cache cannot hash a precompiled header (GCC does not write the same bytes twice),
# so each host has a key beside it (<header>.gch.sum) naming what the header was made from:
# the compiler, the flags (all but the clone's own path in -fmacro-prefix-map), the header list and
# the Qt and GoogleTest versions. ccache hashes that key instead (pch_external_checksum), and a new
# clone hits what an earlier one cached.

option(IXO_PCH "Share precompiled headers of Qt, the standard library and GoogleTest (GCC)" ON)

set(_ixo_pch_std <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <functional> <map>
  <memory> <mutex> <optional> <set> <string> <thread> <utility> <vector>)
set(_ixo_pch_core <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QHash> <QList> <QObject> <QPointer> <QRegularExpression> <QString> <QStringList>
  <QTemporaryDir> <QTimer> <QUrl> <QVariant>)
set(_ixo_pch_gui <QAction> <QApplication> <QCheckBox> <QComboBox> <QHBoxLayout> <QImage>
  <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMouseEvent> <QPainter> <QPixmap> <QPlainTextEdit>
  <QPushButton> <QScreen> <QStyle> <QTabWidget> <QToolButton> <QVBoxLayout> <QWidget>)
set(_ixo_pch_test <gtest/gtest.h>)

set(_ixo_pch_versions "")
find_program(_ixo_dpkg_query dpkg-query)
if(_ixo_dpkg_query)
  execute_process(COMMAND ${_ixo_dpkg_query} -W -f=\${Package}=\${Version}\n
      libgtest-dev qt6-base-dev libstdc++-12-dev
    OUTPUT_VARIABLE _ixo_pch_versions ERROR_QUIET)
endif()

# _ixo_pch_host(kind): the host of one kind (core, gui, core_test, gui_test).
function(_ixo_pch_host kind)
  set(host ixo_pch_${kind})
  set(dir ${PROJECT_BINARY_DIR}/pch)
  file(WRITE ${dir}/${kind}.cpp "// The precompiled header's own source: it compiles nothing.\n")
  add_library(${host} STATIC ${dir}/${kind}.cpp)
  set_target_properties(${host} PROPERTIES AUTOMOC OFF)
  set(headers ${_ixo_pch_std} ${_ixo_pch_core})
  set(libs Qt6::Core)
  if(kind MATCHES "^gui")
    list(APPEND headers ${_ixo_pch_gui})
    list(APPEND libs Qt6::Gui Qt6::Widgets)
  endif()
  if(kind MATCHES "_test$")
    list(APPEND headers ${_ixo_pch_test})
    list(APPEND libs GTest::gtest)
  endif()
  target_link_libraries(${host} PRIVATE ${libs})
  # The tests' own code is built without optimisation (cmake/Ixo.cmake), and GCC takes a
  # precompiled header only from a compile with the same optimisation and macros.
  if(kind MATCHES "_test$")
    _ixo_common_options(${host} UNOPTIMISED)
    target_compile_options(${host} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0>)
  else()
    _ixo_common_options(${host})
  endif()
  target_precompile_headers(${host} PRIVATE ${headers})
  # Written when the build is generated, so it is there before any target reads the header.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${host}.dir/cmake_pch.hxx.gch.sum CONTENT
"compiler=${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}
flags=${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}
options=$<FILTER:$<TARGET_PROPERTY:${host},COMPILE_OPTIONS>,EXCLUDE,^-fmacro-prefix-map=>
definitions=$<TARGET_PROPERTY:${host},COMPILE_DEFINITIONS>
libraries=${libs}
headers=${headers}
qt=${Qt6_VERSION}
${_ixo_pch_versions}")
endfunction()

if(IXO_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(IXO_PCH_ACTIVE ON)
  _ixo_pch_host(core)
  _ixo_pch_host(gui)
  if(IXO_BUILD_TESTS)
    _ixo_pch_host(core_test)
    _ixo_pch_host(gui_test)
  endif()
else()
  set(IXO_PCH_ACTIVE OFF)
endif()

# ixo_use_pch(target kind): the target reads the headers of its kind's host.
# The target's moc file goes without it: most targets' is empty, and reading the header would
# cost it seconds.
function(ixo_use_pch target kind)
  if(IXO_PCH_ACTIVE AND TARGET ixo_pch_${kind})
    target_precompile_headers(${target} REUSE_FROM ixo_pch_${kind})
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
