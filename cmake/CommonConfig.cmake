# Flags every target of the project shares: link vexmar_flags and nothing else is needed.
add_library(vexmar_flags INTERFACE)
target_compile_features(vexmar_flags INTERFACE cxx_std_20)
target_compile_options(vexmar_flags INTERFACE -Wall -Wextra)
target_compile_definitions(vexmar_flags INTERFACE
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)

set(VEXMAR_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (ASan+UBSan) or 'thread' (TSan)")
if(VEXMAR_SANITIZE STREQUAL "address")
    target_compile_options(vexmar_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    target_link_options(vexmar_flags INTERFACE -fsanitize=address,undefined)
elseif(VEXMAR_SANITIZE STREQUAL "thread")
    target_compile_options(vexmar_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(vexmar_flags INTERFACE -fsanitize=thread)
elseif(NOT VEXMAR_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VEXMAR_SANITIZE must be empty, 'address' or 'thread'")
endif()

# The hardening Debian's dpkg-buildflags gives packaged programs: fortified libc calls, the
# strong stack protector, position-independent executables, and a read-only relocation table
# bound at start-up. Both programs carry the raw-socket capability, which is reason enough.
# Sanitizer builds leave them out (fortified calls hide errors from AddressSanitizer).
if(VEXMAR_SANITIZE STREQUAL "")
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    target_compile_options(vexmar_flags INTERFACE -fstack-protector-strong -fstack-clash-protection)
    target_compile_definitions(vexmar_flags INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    target_link_options(vexmar_flags INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
