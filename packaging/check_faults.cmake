# Runs the installed-tree check over a small hand-made tree and control area: program `good`
# is installed correctly, program `bad` has one fault of each kind, a stray file lies in
# bin, and the control area has a maintainer script and lacks the shared libraries.
# The check must fail, name every fault, and find nothing wrong with `good`. Then the
# Build-Depends check over lists that differ, and the smoke test over programs that fail.
#   cmake -DCHECK_SCRIPT=check_install.cmake -DDEPENDS_SCRIPT=check_build_depends.cmake
#     -DSMOKE_SCRIPT=debian/tests/smoke -DWORK_DIR=dir -P check_faults.cmake
cmake_minimum_required(VERSION 3.25)

set(root ${WORK_DIR}/root)
set(bin_dir ${root}/usr/bin)
set(applications_dir ${root}/usr/share/applications)
set(icons_dir ${root}/usr/share/icons/hicolor/scalable/apps)
set(man_dir ${root}/usr/share/man/man1)
set(metainfo_dir ${root}/usr/share/metainfo)
set(control ${WORK_DIR}/control)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${bin_dir} ${applications_dir} ${icons_dir} ${man_dir} ${metainfo_dir} ${control})

# Writes a manual page compressed, as installed.
function(write_page name text)
  file(WRITE ${man_dir}/${name}.1 "${text}")
  execute_process(COMMAND gzip -9 -n ${man_dir}/${name}.1 RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${man_dir}/${name}.1")
  endif()
endfunction()

file(WRITE ${bin_dir}/good "#!/bin/sh\n")
file(CHMOD ${bin_dir}/good PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${bin_dir}/stray "")
file(WRITE ${applications_dir}/good.desktop "[Desktop Entry]
Type=Application
Name=good
Comment=A correctly installed program. Warning: good flashes the screen.
Exec=good
Icon=good
Terminal=false
Categories=Graphics;2DGraphics;
StartupWMClass=good
")
file(WRITE ${icons_dir}/good.svg
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><circle cx=\"4\" cy=\"4\" r=\"3\"/></svg>\n")

write_page(good [[.TH GOOD 1 2026-01-01 "good 1" "test programs"
.SH NAME
good \- a correctly installed program
.SH DESCRIPTION
It does nothing.
.SH WARNING
good flashes the screen.
.SH SEE ALSO
.BR bad (1)
]])
file(WRITE ${metainfo_dir}/org.example.good.metainfo.xml [[<?xml version="1.0" encoding="UTF-8"?>
<component type="desktop-application">
  <id>org.example.good</id>
  <metadata_license>MIT</metadata_license>
  <project_license>MIT</project_license>
  <name>good</name>
  <summary>A correctly installed program</summary>
  <description><p>It does nothing at all. It is the correctly installed program of a test, whose metainfo the validator must find nothing to say about.</p><p>Warning: good flashes the screen.</p></description>
  <launchable type="desktop-id">good.desktop</launchable>
  <url type="homepage">https://www.example.org/good/</url>
  <developer_name>The developers of good</developer_name>
  <content_rating type="oars-1.1"/>
  <releases><release version="1" date="2026-01-01"/></releases>
</component>
]])
file(WRITE ${control}/control "Package: pkg\nVersion: 1\nDepends: libc6 (>= 2.34), libfltk-images1.3 (>= 1.3.3)\n")
file(WRITE ${control}/postinst "#!/bin/sh\n")

# `bad` has no executable, a manual page with an unknown request, a warning that neither its
# entry nor its metainfo gives, and no SEE ALSO, and a metainfo without summary. Its entry
# lacks the required key Name, so desktop-file-validate rejects it.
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

write_page(bad [[.TH BAD 1 2026-01-01 "bad 1" "test programs"
.SH NAME
bad \- a program installed with faults
.SH DESCRIPTION
.XX an unknown request
.SH WARNING
bad flashes the screen.
]])

file(WRITE ${metainfo_dir}/org.example.bad.metainfo.xml [[<?xml version="1.0" encoding="UTF-8"?>
<component type="desktop-application">
  <id>org.example.bad</id>
  <metadata_license>MIT</metadata_license>
  <name>bad</name>
  <description><p>It flashes nothing.</p></description>
  <launchable type="desktop-id">bad.desktop</launchable>
</component>
]])

# Both are screensavers too: `good` with its entry, its link among the hacks and its
# description; `bad` with an entry that runs it without --root and lacks the warning, no link,
# and a description of another saver.
set(savers_dir ${applications_dir}/screensavers)
set(hacks_dir ${root}/usr/libexec/xscreensaver)
set(saver_config_dir ${root}/usr/share/xscreensaver/config)
file(MAKE_DIRECTORY ${savers_dir} ${hacks_dir} ${saver_config_dir})
file(WRITE ${savers_dir}/good.desktop "[Desktop Entry]
Type=Application
Name=good
Comment=Warning: good flashes the screen. A correctly installed saver
Exec=good --root
TryExec=good
Terminal=false
Categories=Screensaver;
OnlyShowIn=MATE;
")
file(CREATE_LINK ../../bin/good ${hacks_dir}/good SYMBOLIC)
file(WRITE ${saver_config_dir}/good.xml [[<?xml version="1.0" encoding="UTF-8"?>
<screensaver name="good" _label="good">
  <command arg="--root"/>
  <_description>It does nothing.

Warning: good flashes
  the screen.</_description>
</screensaver>
]])
file(WRITE ${savers_dir}/bad.desktop "[Desktop Entry]
Type=Application
Name=bad
Comment=A saver installed with faults
Exec=bad
TryExec=bad
Terminal=false
Categories=Screensaver;
OnlyShowIn=MATE;
")
file(WRITE ${saver_config_dir}/bad.xml [[<?xml version="1.0" encoding="UTF-8"?>
<screensaver name="other" _label="bad">
  <command arg="--root"/>
  <_description>It flashes nothing.</_description>
</screensaver>
]])

execute_process(
  COMMAND ${CMAKE_COMMAND} -DPROGRAMS=good,bad -DSAVERS=good,bad -DROOT=${root} -DCONTROL=${control} -P ${CHECK_SCRIPT}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")

set(failures "")

# Adds to `failures` each pattern that `output` of `check` does not match.
function(expect_reported check output)
  foreach(expected IN LISTS ARGN)
    if(NOT output MATCHES "${expected}")
      list(APPEND failures "${check} did not report: ${expected}")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

if(status EQUAL 0)
  list(APPEND failures "the check passed a tree with faults")
endif()
expect_reported("the installed-tree check" "${output}"
    "problem: bad: no executable"
    "problem: bad: Exec is 'bad --now', not bad"
    "problem: bad: Exec 'bad --now' names no installed program"
    "problem: bad: Terminal is 'true'"
    "problem: bad: Icon 'no-such-icon' names no installed icon"
    "problem: bad: StartupWMClass is 'Bad'"
    "problem: bad: Categories 'Utility;' lack the main category Graphics"
    "problem: bad: desktop-file-validate rejects"
    "problem: bad: icon [^\n]*/bad.svg is not well-formed XML"
    "problem: bad: manual page [^\n]*/bad.1.gz renders with warnings"
    "problem: bad: manual page [^\n]*/bad.1.gz does not name good\\(1\\) under SEE ALSO"
    "problem: bad: the desktop entry's Comment lacks the manual page's warning 'bad flashes the screen.'"
    "problem: bad: the metainfo's description lacks the manual page's warning 'bad flashes the screen.'"
    "problem: appstreamcli validate-tree rejects"
    "E: org.example.bad:[^\n]*summary-missing"
    "problem: stray file [^\n]*/usr/bin/stray"
    "problem: the package does not depend on libfltk1.3"
    "problem: the package does not depend on libstdc\\+\\+6"
    "problem: the package has a postinst file"
    "problem: bad: the screensaver entry's Exec is 'bad', not 'bad --root'"
    "problem: bad: the screensaver entry's Comment lacks the manual page's warning 'bad flashes the screen.'"
    "problem: bad: no link [^\n]*/usr/libexec/xscreensaver/bad"
    "problem: bad: the xscreensaver description [^\n]*/bad.xml says 'screensaver other --root'")
if(output MATCHES "problem: good:|org.example.good")
  list(APPEND failures "the check found a problem with the correctly installed program")
endif()

# A package table and a control file that differ both ways; build-essential and
# debhelper-compat are no difference.
file(WRITE ${WORK_DIR}/packages "# step package needed by
build   build-essential  the compiler
build   cmake            the build
build   libonly-dev      a library the control file lacks
test    libtest-dev      a test step package, not a build dependency
")
file(WRITE ${WORK_DIR}/debian-control "Source: pkg
Build-Depends: debhelper-compat (= 13),
 cmake (>= 3.25),
 libextra-dev [amd64],
Standards-Version: 4.6.2
")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DPACKAGES=${WORK_DIR}/packages -DCONTROL=${WORK_DIR}/debian-control
    -P ${DEPENDS_SCRIPT}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(status EQUAL 0)
  list(APPEND failures "the Build-Depends check passed lists that differ")
endif()
string(REGEX REPLACE "[ \n]+" " " output "${output}")
expect_reported("the Build-Depends check" "${output}"
    "libonly-dev is in the build step of [^ ]*packages but not in the Build-Depends"
    "libextra-dev is in the Build-Depends of [^ ]*debian-control but not in the build step")
if(output MATCHES "build-essential|debhelper|cmake is|libtest-dev")
  list(APPEND failures "the Build-Depends check reported a package that is no difference")
endif()

# The smoke test over a tree without menu entries, and over one whose program ends at once,
# with status 3, before any window.
foreach(case empty ends)
  set(smoke_root ${WORK_DIR}/smoke-${case})
  file(MAKE_DIRECTORY ${smoke_root}/usr/bin ${smoke_root}/usr/share/applications)
  if(case STREQUAL "ends")
    file(WRITE ${smoke_root}/usr/share/applications/zorv2.desktop "[Desktop Entry]\n")
    file(WRITE ${smoke_root}/usr/bin/zorv2 "#!/bin/sh\nexit 3\n")
    file(CHMOD ${smoke_root}/usr/bin/zorv2 PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endif()
  execute_process(COMMAND ${SMOKE_SCRIPT} ${smoke_root}
    RESULT_VARIABLE status OUTPUT_VARIABLE smoke_${case} ERROR_VARIABLE smoke_${case})
  message("${smoke_${case}}")
  if(status EQUAL 0)
    list(APPEND failures "the smoke test passed the tree '${case}'")
  endif()
endforeach()
expect_reported("the smoke test" "${smoke_empty}" "smoke: no menu entries in [^\n]*smoke-empty")
expect_reported("the smoke test" "${smoke_ends}"
    "smoke: zorv2: ended with status 3 before its window was mapped")

if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}")
endif()
