# The hardening Debian builds with, for every target: fortified libc calls,
# stack protector and stack clash protection, control-flow protection where
# the target has it, position-independent executables, and relocations made
# read-only and bound at start. The sanitizer builds go without: they
# instrument the same calls themselves.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(DOMAVEX_HARDENING "Build with Debian's hardening flags" ON)

if(DOMAVEX_HARDENING AND NOT DOMAVEX_SANITIZE AND NOT DOMAVEX_TSAN)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  check_pie_supported()
  # Fortify works only when optimising, and a compiler that defines it
  # already would warn about the redefinition.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "DOMAVEX_HAS${flag}" supported)
    check_cxx_compiler_flag(${flag} ${supported})
    if(${supported})
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
