# Runs the installed-tree check over a small hand-made tree: program `good` is installed
# correctly, program `bad` has one fault of each kind, and a stray file lies in bin.
# The check must fail, name every fault of `bad`, and find nothing wrong with `good`.
#   cmake -DCHECK_SCRIPT=check_install.cmake -DWORK_DIR=dir -P check_faults.cmake
cmake_minimum_required(VERSION 3.25)

set(root ${WORK_DIR}/root)
set(bin_dir ${root}/usr/bin)
set(applications_dir ${root}/usr/share/applications)
set(icons_dir ${root}/usr/share/icons/hicolor/scalable/apps)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${bin_dir} ${applications_dir} ${icons_dir})

file(WRITE ${bin_dir}/good "#!/bin/sh\n")
file(CHMOD ${bin_dir}/good PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${bin_dir}/stray "")
file(WRITE ${applications_dir}/good.desktop "[Desktop Entry]
Type=Application
Name=good
Comment=A correctly installed program
Exec=good
Icon=good
Terminal=false
Categories=Graphics;2DGraphics;
StartupWMClass=good
")
file(WRITE ${icons_dir}/good.svg
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><circle cx=\"4\" cy=\"4\" r=\"3\"/></svg>\n")

# `bad` has no executable. Its entry lacks the required key Name, so desktop-file-validate
# rejects it.
file(WRITE ${applications_dir}/bad.desktop "[Desktop Entry]
Type=Application
Comment=A program installed with faults
Exec=bad --now
Icon=no-such-icon
Terminal=true
Categories=Utility;
StartupWMClass=Bad
")
file(WRITE ${icons_dir}/bad.svg
  "<svg xmlns=\"http://www.w3.org/2000/svg\"><circle cx=\"4\" cy=\"4\" r=\"3\"></svg>\n")

execute_process(
  COMMAND ${CMAKE_COMMAND} -DPROGRAMS=good,bad -DROOT=${root} -P ${CHECK_SCRIPT}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")

set(failures "")
if(status EQUAL 0)
  list(APPEND failures "the check passed a tree with faults")
endif()
foreach(expected
    "problem: bad: no executable"
    "problem: bad: Exec is 'bad --now', not bad"
    "problem: bad: Exec 'bad --now' names no installed program"
    "problem: bad: Terminal is 'true'"
    "problem: bad: Icon 'no-such-icon' names no installed icon"
    "problem: bad: StartupWMClass is 'Bad'"
    "problem: bad: Categories 'Utility;' lack the main category Graphics"
    "problem: bad: desktop-file-validate rejects"
    "problem: bad: icon [^\n]*/bad.svg is not well-formed XML"
    "problem: stray file [^\n]*/usr/bin/stray")
  if(NOT output MATCHES "${expected}")
    list(APPEND failures "the check did not report: ${expected}")
  endif()
endforeach()
if(output MATCHES "problem: good:")
  list(APPEND failures "the check found a problem with the correctly installed program")
endif()

if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}")
endif()
