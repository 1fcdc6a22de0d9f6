# The hardening Debian builds its own packages with: stack protector (strong), fortified libc calls
# (_FORTIFY_SOURCE), RELRO with BIND_NOW, PIE. The flags come from dpkg-buildflags where it exists, so a
# packager's settings (DEB_BUILD_MAINT_OPTIONS, DEB_*FLAGS_APPEND) reach them, and are written out by hand
# elsewhere. Only the hardening is taken: the build type keeps choosing optimisation and debug information.
# Usable from a project and in script mode (the test of these flags compiles a probe with them).

# qx_hardening_flags(<compile var> <fortify var> <link var>): the compiler flags for every build, those that
# need optimisation (glibc warns of _FORTIFY_SOURCE at -O0), and the linker flags.
function(qx_hardening_flags compile_out fortify_out link_out)
  find_program(QX_DPKG_BUILDFLAGS dpkg-buildflags)
  mark_as_advanced(QX_DPKG_BUILDFLAGS)
  set(compile "")
  set(fortify "")
  set(link "")
  if(QX_DPKG_BUILDFLAGS)
    # All of the hardening, nothing of the reproducibility rewriting (file-prefix-map of the working folder);
    # the base "-g -O2" is left to the build type.
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
                ${QX_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(value UNIX_COMMAND "${value}")
      set(${kind} "${value}")
    endforeach()
    list(REMOVE_ITEM CXXFLAGS -g -O2)
    foreach(flag ${CPPFLAGS})
      if(flag MATCHES "^-D_FORTIFY_SOURCE")
        list(APPEND fortify ${flag})
      else()
        list(APPEND compile ${flag})
      endif()
    endforeach()
    list(APPEND compile ${CXXFLAGS})
    set(link ${LDFLAGS})
  else()
    set(compile -fstack-protector-strong -Wformat -Werror=format-security)
    set(fortify -D_FORTIFY_SOURCE=2)
    set(link -Wl,-z,relro -Wl,-z,now)
  endif()
  # A compiler that defines it by default would otherwise warn of the redefinition.
  if(fortify)
    list(PREPEND fortify -U_FORTIFY_SOURCE)
  endif()
  # Older dpkg leaves BIND_NOW to hardening=+bindnow only, which +all includes; a packager's own
  # DEB_BUILD_MAINT_OPTIONS may still have taken it away.
  if(NOT link MATCHES "-z,now")
    list(APPEND link -Wl,-z,now)
  endif()
  if(NOT link MATCHES "-z,relro")
    list(APPEND link -Wl,-z,relro)
  endif()
  set(${compile_out} "${compile}" PARENT_SCOPE)
  set(${fortify_out} "${fortify}" PARENT_SCOPE)
  set(${link_out} "${link}" PARENT_SCOPE)
endfunction()

# qx_harden(): the flags for every target from here down, and position-independent executables (the compiler's
# default on Debian; asked for so that it holds with any compiler).
macro(qx_harden)
  qx_hardening_flags(qx_harden_compile qx_harden_fortify qx_harden_link)
  list(JOIN qx_harden_compile " " qx_harden_compile)
  list(JOIN qx_harden_fortify " " qx_harden_fortify)
  list(JOIN qx_harden_link " " qx_harden_link)
  foreach(lang C CXX)
    string(APPEND CMAKE_${lang}_FLAGS " ${qx_harden_compile}")
    foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
      string(APPEND CMAKE_${lang}_FLAGS_${config} " ${qx_harden_fortify}")
    endforeach()
  endforeach()
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${qx_harden_link}")
  endforeach()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  message(STATUS "Hardening: ${qx_harden_compile}; optimised builds ${qx_harden_fortify}; linking ${qx_harden_link}")
endmacro()
