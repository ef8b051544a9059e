# Project-wide helpers: every folder builds its library, programs and tests through these,
# so warnings, sanitizers and test registration are the same everywhere.

set(IXO_ALL_LIBRARIES "" CACHE INTERNAL "")
set(IXO_NON_GUI_LIBRARIES "" CACHE INTERNAL "")

function(_ixo_common_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(IXO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
  if(IXO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${IXO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=${IXO_SANITIZE})
  endif()
endfunction()

# ixo_add_library(NAME name [GUI] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# The folder holding the CMakeLists.txt is the include root: code includes "QxCommon/LogU.h"
# style paths relative to the source tree.
function(ixo_add_library)
  cmake_parse_arguments(A "GUI" "NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ixo_add_library: unknown arguments ${A_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT A_NAME)
    message(FATAL_ERROR "ixo_add_library: NAME is required")
  endif()
  add_library(${A_NAME} STATIC ${A_SOURCES})
  add_library(ixo::${A_NAME} ALIAS ${A_NAME})
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${A_NAME} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  _ixo_common_options(${A_NAME})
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
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  _ixo_common_options(${A_NAME})
endfunction()

# ixo_add_test(NAME name SOURCES ... LIBS ... [GUI] [DBUS] [PROPERTIES ...])
# GUI tests get a QApplication (offscreen), the others a QCoreApplication; DBUS tests run
# under their own session bus.
function(ixo_add_test)
  cmake_parse_arguments(A "GUI;DBUS" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ixo_add_test: unknown arguments ${A_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT IXO_BUILD_TESTS)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} ixo::testsupport_gui)
  else()
    target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} ixo::testsupport)
  endif()
  _ixo_common_options(${A_NAME})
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
    add_test(NAME ${A_NAME} COMMAND ${run})
    # The whole program's time: a hang guard only.
    set_tests_properties(${A_NAME} PROPERTIES TIMEOUT 1800 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    return()
  endif()
  gtest_discover_tests(${A_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TEST_PREFIX "${A_NAME}.")
endfunction()

# Core libraries must stay headless: the agent core runs and is tested without widgets.
function(ixo_check_layers)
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
endfunction()

# ixo_add_folder_tests(LIBS ... [GUI] [DBUS])
# One test executable per tests/*Test.cpp file of the calling folder, named after the file, so a
# folder's test files build and fail on their own.
function(ixo_add_folder_tests)
  cmake_parse_arguments(A "GUI;DBUS" "" "LIBS;EXTRA_SOURCES" ${ARGN})
  file(GLOB test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp)
  foreach(f IN LISTS test_files)
    get_filename_component(stem ${f} NAME_WE)
    set(flags "")
    if(A_GUI)
      list(APPEND flags GUI)
    endif()
    if(A_DBUS)
      list(APPEND flags DBUS)
    endif()
    ixo_add_test(NAME ${stem} SOURCES ${f} ${A_EXTRA_SOURCES} LIBS ${A_LIBS} ${flags})
  endforeach()
endfunction()

# Sources of a folder: every .cpp and .h directly in it.
function(ixo_folder_sources out)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# ixo_add_fuzz(NAME name SOURCES ... CORPUS dir [DICT file] [MAX_LEN n] [LIBS ...])
# A libFuzzer target, built only in the clang fuzz build that scripts/fuzz configures
# (IXO_FUZZ=ON). Each target compiles the parser it drives itself, so coverage guides the fuzzer
# through that parser and nothing else of its folder has to build with clang. scripts/fuzz finds
# the target, its seed corpus and its dictionary in build-fuzz/fuzz-targets/<name>.
function(ixo_add_fuzz)
  cmake_parse_arguments(A "" "NAME;CORPUS;DICT;MAX_LEN" "SOURCES;LIBS" ${ARGN})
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
    CONTENT "program=$<TARGET_FILE:${A_NAME}>\ncorpus=${CMAKE_CURRENT_SOURCE_DIR}/${A_CORPUS}\ndict=${dict}\nmax_len=${A_MAX_LEN}\n")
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
