# A release built by GCC is optimised with a profile of the module at work. A second build of the
# module, the trainee, in profile/build, counts how often each of its branches is taken while
# tools/training/train.py runs it through the training client. Its objects lie at the same paths
# under their build as the release's under its own, and both read the same headers, so that the
# compiler finds each function's counts again when it builds the release's objects from them. The
# counts steer the inlining, the layout and the split of hot and cold code; they never change what
# the code does.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND NOT XELVANTIS_SANITIZE AND NOT XELVANTIS_FUZZ AND NOT XELVANTIS_TRAINEE)
  set(profile_guided_default ON)
else()
  set(profile_guided_default OFF)
endif()
option(XELVANTIS_PROFILE_GUIDED "Optimise the module with a profile of its training run"
       ${profile_guided_default})

set(XELVANTIS_PROFILE ${PROJECT_BINARY_DIR}/profile)

if(XELVANTIS_TRAINEE)
  # This is the trainee's own build: XELVANTIS_TRAINEE names the folder for its counts. Its link
  # needs no optimisation across files, which would only slow it. Its warnings are those of the
  # release's build, which stops on them where it should.
  set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
  # Nor may the compiler cache hand it the counting code of another checkout, whose counts would
  # go to the other's folder.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${XELVANTIS_WHOLE_PATHS_LAUNCHER})
  add_compile_options(-fprofile-generate=${XELVANTIS_TRAINEE} -fprofile-update=prefer-atomic)
  add_link_options(-fprofile-generate)
  set(XELVANTIS_LTO_LINK -fno-lto)
endif()

# xelvantis_profile_guided(<module> <layer>...)
#
# Builds the trainee of <module>, trains it through both builds of the training client, and builds
# <module> and each <layer> from the counts.
function(xelvantis_profile_guided module)
  set(targets ${module} ${ARGN})
  include(ExternalProject)
  set(trainee ${XELVANTIS_PROFILE}/build)
  set(counts ${XELVANTIS_PROFILE}/counts)
  set(use ${XELVANTIS_PROFILE}/use)
  get_target_property(suffix ${module} SUFFIX)
  set(trained_module ${trainee}/lib/${module}${suffix})
  ExternalProject_Add(${module}-trainee
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${trainee}
    # Compiled as the release is, but for the counting code.
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
               -DCMAKE_C_FLAGS=${CMAKE_C_FLAGS} -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
               -DPython3_EXECUTABLE=${Python3_EXECUTABLE} -DXELVANTIS_TESTS=OFF
               -DXELVANTIS_PROFILE_GUIDED=OFF -DXELVANTIS_TRAINEE=${counts}
               -DXELVANTIS_INCLUDE=${XELVANTIS_INCLUDE} --log-level=WARNING
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${trainee} --target ${module}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${trained_module}
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)

  # The counts are renamed from the trainee's objects to the release's, whose paths differ only by
  # the build folder. The compiler writes each count file under the whole path of its object,
  # with "#" for "/".
  string(REPLACE "/" "#" from ${trainee})
  string(REPLACE "/" "#" to ${PROJECT_BINARY_DIR})
  add_custom_command(
    OUTPUT ${XELVANTIS_PROFILE}/trained
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${counts}
    COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${trainee}/lib
            ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/training/train.py
            $<TARGET_FILE:training-client> $<TARGET_FILE:training-client-classic>
    COMMAND ${CMAKE_COMMAND} -DCOUNTS=${counts} -DUSE=${use} -DFROM=${from} -DTO=${to}
            -P ${PROJECT_SOURCE_DIR}/cmake/profile_counts.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${XELVANTIS_PROFILE}/trained
    DEPENDS ${trained_module} training-client training-client-classic
            ${PROJECT_SOURCE_DIR}/tools/training/train.py
            ${PROJECT_SOURCE_DIR}/cmake/profile_counts.cmake
    COMMENT "Training the module for its profile"
    VERBATIM)
  add_custom_target(${module}-profile DEPENDS ${XELVANTIS_PROFILE}/trained)
  add_dependencies(${module}-profile ${module}-trainee)

  foreach(target ${targets})
    # Their objects wait for the training. A function that the training never ran is optimised as
    # if there were no profile, and not as if it were never run. Should a function's counts not
    # match its code, a warning says so and the function is built without them: a build from a
    # profile is only ever slower for it, never wrong.
    add_dependencies(${target} ${module}-profile)
    target_compile_options(${target} PRIVATE -fprofile-use=${use} -fprofile-partial-training
                           -Wno-missing-profile -Wno-error=coverage-mismatch)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
                          "${XELVANTIS_WHOLE_PATHS_LAUNCHER}")
  endforeach()
endfunction()
