# Builds the Debian package from a copy of the source tree (dpkg-buildpackage writes its
# files beside the tree it builds, so never in the tree itself), then unpacks the package
# into WORK_DIR/root and its control area into WORK_DIR/control for the checks after it.
#   cmake -DSOURCE_DIR=tree -DWORK_DIR=dir [-DJOBS=n] -P build_package.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=tree -DWORK_DIR=dir [-DJOBS=n] -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
if(NOT JOBS)
  set(JOBS 2)
endif()
set(tree ${WORK_DIR}/zorv)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${tree})

# The files git knows of, committed or not, as they are now; without git (or where git
# refuses the tree), all but the build folders.
find_program(GIT git)
set(copied FALSE)
if(GIT AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(
    COMMAND ${GIT} -C ${SOURCE_DIR} ls-files -z --cached --others --exclude-standard
    COMMAND tar -c --null --ignore-failed-read -C ${SOURCE_DIR} -T -
    COMMAND tar -x -C ${tree}
    RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
  if(statuses MATCHES "^0;0;0$")
    set(copied TRUE)
  else()
    message("git could not list the tree (${statuses}), so all of it is copied:\n${errors}")
    file(REMOVE_RECURSE ${tree})
  endif()
endif()
if(NOT copied)
  file(COPY ${SOURCE_DIR}/ DESTINATION ${tree}
    REGEX "/build[^/]*$" EXCLUDE REGEX "/\\.git$" EXCLUDE REGEX "/obj-[^/]*$" EXCLUDE)
endif()

# The copy is made a repository of its own, everything in it staged, so that what the build
# leaves in the tree and .gitignore does not ignore shows up as untracked afterwards.
set(tracked FALSE)
if(GIT)
  execute_process(COMMAND ${GIT} init -q WORKING_DIRECTORY ${tree} RESULT_VARIABLE init_status)
  execute_process(COMMAND ${GIT} add -A WORKING_DIRECTORY ${tree} RESULT_VARIABLE add_status)
  if(init_status EQUAL 0 AND add_status EQUAL 0)
    set(tracked TRUE)
  endif()
endif()

# Unsigned, binary packages only, the build in parallel and without tests.
set(ENV{DEB_BUILD_OPTIONS} "parallel=${JOBS} nocheck")
execute_process(COMMAND dpkg-buildpackage -b -us -uc
  WORKING_DIRECTORY ${tree}
  RESULT_VARIABLE status OUTPUT_FILE ${WORK_DIR}/build.log ERROR_FILE ${WORK_DIR}/build.log)
if(NOT status EQUAL 0)
  file(READ ${WORK_DIR}/build.log log)
  message(FATAL_ERROR "dpkg-buildpackage -b -us -uc failed (${status}):\n${log}")
endif()

if(tracked)
  execute_process(COMMAND ${GIT} status --porcelain --untracked-files=all
    WORKING_DIRECTORY ${tree} OUTPUT_VARIABLE tree_status)
  string(REGEX MATCHALL "\\?\\? [^\n]*" leftovers "${tree_status}")
  if(leftovers)
    list(JOIN leftovers "\n" leftovers)
    message(FATAL_ERROR "the package's build left files in the tree that git does not ignore "
      "(.gitignore):\n${leftovers}")
  endif()
endif()

file(GLOB packages ${WORK_DIR}/zorv_*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package zorv_*.deb in ${WORK_DIR}, found: ${packages}")
endif()
execute_process(COMMAND dpkg-deb -x ${packages} ${WORK_DIR}/root RESULT_VARIABLE unpacked)
execute_process(COMMAND dpkg-deb -e ${packages} ${WORK_DIR}/control RESULT_VARIABLE extracted)
if(NOT unpacked EQUAL 0 OR NOT extracted EQUAL 0)
  message(FATAL_ERROR "dpkg-deb could not unpack ${packages}")
endif()
message("built ${packages}")
