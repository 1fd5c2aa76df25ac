# cmake -DCOUNTS=<folder> -DUSE=<folder> -DFROM=<text> -DTO=<text> -P profile_counts.cmake
#
# Copies the count files of a training run from COUNTS to USE, each with FROM in its name replaced
# by TO. USE is made anew, so that no counts are left of an object that the run no longer linked,
# which would disagree with its code.
file(REMOVE_RECURSE ${USE})
file(MAKE_DIRECTORY ${USE})
file(GLOB names RELATIVE ${COUNTS} ${COUNTS}/*.gcda)
if(NOT names)
  message(FATAL_ERROR "The training run left no counts in ${COUNTS}")
endif()
foreach(name ${names})
  string(REPLACE "${FROM}" "${TO}" renamed "${name}")
  file(COPY_FILE ${COUNTS}/${name} ${USE}/${renamed})
endforeach()
