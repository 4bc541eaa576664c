# CPack's External generator, packaging with zsfx: `cpack -G External` writes
# <CPACK_PACKAGE_NAME>-<CPACK_PACKAGE_VERSION>-setup.exe, a self-extracting installer of the
# project's install tree, beside the other packages. In the project's CMakeLists.txt:
#
#   set(CPACK_EXTERNAL_ENABLE_STAGING ON)
#   set(CPACK_EXTERNAL_PACKAGE_SCRIPT /usr/share/zsfx/cmake/zsfx-cpack.cmake)
#   set(CPACK_ZSFX_DESTINATION "My App")
#   set(CPACK_ZSFX_PROGRAM bin/myapp.exe)
#   include(CPack)
#
# What becomes which option of `zsfx make`:
#   CPACK_PACKAGE_NAME        --title
#   CPACK_ZSFX_DESTINATION    --dest (relative: below the folder the installer starts in,
#                             unless CPACK_ZSFX_OPTIONS holds --program-files)
#   CPACK_ZSFX_PROGRAM        --run, a file of the install tree started after the install
#   CPACK_ZSFX_SHORTCUT       --shortcut-target
#   CPACK_ZSFX_LANGUAGE       --lang (ja, en or auto)
#   CPACK_ZSFX_STUB           --stub (default: the stub zsfx finds itself)
#   CPACK_ZSFX_OPTIONS        any further options, a list (--program-files;--startmenu;on)
#   CPACK_ZSFX_ZSFX           the zsfx program (default: zsfx on the PATH)
# and, where the zsfx at hand knows the option (its usage names it), for the record an
# install keeps of itself:
#   CPACK_PACKAGE_VERSION     --app-version
#   CPACK_PACKAGE_VENDOR      --publisher
#   CPACK_ZSFX_APP_ID         --app-id
#   CPACK_ZSFX_UNINSTALL      --uninstall, when true
# A variable that is not set gives no option.

if(NOT CPACK_TEMPORARY_DIRECTORY OR NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "zsfx-cpack: no staged install tree; set CPACK_EXTERNAL_ENABLE_STAGING to ON")
endif()

if(CPACK_ZSFX_ZSFX)
  set(zsfx "${CPACK_ZSFX_ZSFX}")
else()
  find_program(zsfx NAMES zsfx)
  if(NOT zsfx)
    message(FATAL_ERROR "zsfx-cpack: zsfx is not on the PATH; set CPACK_ZSFX_ZSFX to the program")
  endif()
endif()

# The tree as it would be installed, without the install prefix.
set(from "${CPACK_TEMPORARY_DIRECTORY}")
if(CPACK_PACKAGING_INSTALL_PREFIX AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/")
  string(APPEND from "${CPACK_PACKAGING_INSTALL_PREFIX}")
endif()

set(setup "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-setup.exe")
set(arguments make -o "${setup}" --from "${from}" --title "${CPACK_PACKAGE_NAME}")
foreach(pair DESTINATION:--dest PROGRAM:--run SHORTCUT:--shortcut-target LANGUAGE:--lang STUB:--stub)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 option)
  if(DEFINED CPACK_ZSFX_${name} AND NOT CPACK_ZSFX_${name} STREQUAL "")
    list(APPEND arguments ${option} "${CPACK_ZSFX_${name}}")
  endif()
endforeach()

# The options of the install record, passed only to a zsfx that has them: an older one
# would refuse the unknown option and make nothing.
execute_process(COMMAND "${zsfx}" --help OUTPUT_VARIABLE usage ERROR_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zsfx-cpack: ${zsfx} --help failed (${status})")
endif()
foreach(pair PACKAGE_VERSION:--app-version PACKAGE_VENDOR:--publisher ZSFX_APP_ID:--app-id)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 option)
  if(DEFINED CPACK_${name} AND NOT CPACK_${name} STREQUAL "")
    string(FIND "${usage}" "${option} " known)
    if(known GREATER_EQUAL 0)
      list(APPEND arguments ${option} "${CPACK_${name}}")
    endif()
  endif()
endforeach()
if(CPACK_ZSFX_UNINSTALL)
  string(FIND "${usage}" "--uninstall" known)
  if(known GREATER_EQUAL 0)
    list(APPEND arguments --uninstall)
  else()
    message(WARNING "zsfx-cpack: ${zsfx} cannot make an uninstaller; CPACK_ZSFX_UNINSTALL is left out")
  endif()
endif()
list(APPEND arguments ${CPACK_ZSFX_OPTIONS})

# No progress line: CPack collects the output.
execute_process(COMMAND "${zsfx}" ${arguments} --quiet RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zsfx-cpack: zsfx make failed (exit status ${status}); nothing was written")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${setup}")
