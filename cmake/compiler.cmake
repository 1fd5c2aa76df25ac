# How every target of the project is compiled and linked.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
# A call into another library (the C library, Python) reads its address from the GOT itself
# rather than jumping through a PLT stub: each stub is one more line of code to fetch, which the
# engine behind the client library has pushed out of the cache again by the next select.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG -fno-plt")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG -fno-plt")
# For a debugger: nothing optimised away, every line where it stands.
set(CMAKE_CXX_FLAGS_DEBUG "-O0 -g")
set(CMAKE_C_FLAGS_DEBUG "-O0 -g")

# A release links the module with optimisation across its files. With the tests, the objects keep
# their machine code as well, so that the tests' programs and the examples link them as they are,
# without that slow step. They ask for it with XELVANTIS_PLAIN_LINK: otherwise the linker, seeing
# the code kept for the optimisation, would run it for each of them all the same. Without the
# tests only the module links the layers, and their objects hold only what its link reads, which
# compiles faster.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-flto=auto)
  if(XELVANTIS_TESTS)
    add_compile_options(-ffat-lto-objects)
  endif()
  set(XELVANTIS_LTO_LINK -flto=auto)
  set(XELVANTIS_PLAIN_LINK -fno-lto)
endif()

set(CMAKE_COMPILE_WARNING_AS_ERROR ON)
add_compile_options(-Wall -Wextra -ffunction-sections -fdata-sections)
add_link_options(LINKER:--gc-sections)

# GCC 12 reports an impossible overlap inside std::string concatenation (GCC bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

# GCC 14, when the link inlines a std::u16string's constructor from a short literal into another
# file, reports a read past the literal on the branch for long strings, which its length rules out.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 14)
  add_link_options(-Wno-stringop-overread)
endif()

if(XELVANTIS_SANITIZE)
  # Without its runtime every link would fail; say which package brings it instead.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fsanitize=${XELVANTIS_SANITIZE})
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=${XELVANTIS_SANITIZE})
  check_cxx_source_compiles("int main() { return 0; }" XELVANTIS_SANITIZER_RUNTIME)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT XELVANTIS_SANITIZER_RUNTIME)
    unset(XELVANTIS_SANITIZER_RUNTIME CACHE) # so that installing it is enough
    string(REGEX MATCH "^[0-9]+" major ${CMAKE_CXX_COMPILER_VERSION})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      set(runtime "libclang-rt-${major}-dev")
    else()
      set(runtime "libasan8, libubsan1 and libtsan2 (with libgcc-${major}-dev)")
    endif()
    message(FATAL_ERROR "Cannot link with -fsanitize=${XELVANTIS_SANITIZE}: "
                        "the sanitizer runtime is missing; install ${runtime}")
  endif()
  add_compile_options(-O1 -g1 -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS
                      -fsanitize=${XELVANTIS_SANITIZE} -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${XELVANTIS_SANITIZE})
  # Instrumented code makes this analysis unreliable; the release build still runs it.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endif()

# What no input steers counts for no fuzz target's coverage. The compiler cache does not read the
# list, so its digest joins the command line.
if(XELVANTIS_FUZZ)
  set(coverage_ignored ${PROJECT_SOURCE_DIR}/tests/fuzz/coverage_ignore.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${coverage_ignored})
  file(MD5 ${coverage_ignored} digest)
  add_compile_options(-fsanitize-coverage-ignorelist=${coverage_ignored}
                      -DXELVANTIS_COVERAGE_IGNORED=${digest})
endif()

find_program(CCACHE ccache)
if(CCACHE)
  # Paths relative to the checkout let several checkouts share one cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

find_package(Threads REQUIRED)

# xelvantis_code_order(<target> <list>)
#
# Lays the functions that <list> names, one symbol a line ("#" starts a comment), first in the code
# of the target, in that order, with a copy of the linker's own script that places them. A select by
# key runs some 130 of the module's functions, spread over 870 KiB in 73 pages as the link falls
# out; next to each other they take 68 KiB in a row, which the processor fetches ahead, and the
# select runs 3 to 4% quicker. bench/hot_functions.py writes the list from a profile; a function
# that it names and the module lacks is left out, and the others keep the linker's own order.
function(xelvantis_code_order target list)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  # The script that the linker would use for the same link, which it prints between two rules.
  separate_arguments(flags NATIVE_COMMAND "${CMAKE_MODULE_LINKER_FLAGS}")
  set(probe ${CMAKE_CURRENT_BINARY_DIR}/code_order_probe)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} -shared -x c++ /dev/null -Wl,--verbose
                          -o ${probe}.so
                  OUTPUT_VARIABLE printed ERROR_QUIET RESULT_VARIABLE failed)
  file(REMOVE ${probe}.so)
  set(rule "==================================================\n")
  set(hot "*(.text.hot .text.hot.*)\n")
  string(FIND "${printed}" "${rule}" start)
  string(FIND "${printed}" "${rule}" end REVERSE)
  string(FIND "${printed}" "${hot}" at)
  if(failed OR start EQUAL end OR at EQUAL -1)
    message(STATUS "The linker prints no script with a place for hot code: "
                   "${target}'s functions stay in its own order")
    return()
  endif()
  string(LENGTH "${rule}" length)
  math(EXPR start "${start} + ${length}")
  math(EXPR length "${end} - ${start}")
  string(SUBSTRING "${printed}" ${start} ${length} script)
  file(STRINGS ${list} names REGEX "^[^#]")
  list(TRANSFORM names PREPEND "    *(.text.")
  list(TRANSFORM names APPEND ")\n")
  string(JOIN "" placed ${names})
  string(REPLACE "${hot}" "${hot}${placed}" script "${script}")
  file(WRITE ${probe}.ld "${script}")
  file(COPY_FILE ${probe}.ld ${CMAKE_CURRENT_BINARY_DIR}/code_order.ld ONLY_IF_DIFFERENT)
  # Optimised across files, each function is a section of its own only when the link asks too.
  target_link_options(${target} PRIVATE -ffunction-sections
                      LINKER:-T,${CMAKE_CURRENT_BINARY_DIR}/code_order.ld)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_CURRENT_BINARY_DIR}/code_order.ld)
endfunction()
